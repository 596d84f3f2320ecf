#pragma once

#include "libcore/util/partialdatetime.h"
#include "libgui/edits/extlineedit.h"

#include <functional>

class DateTimeValidator;

enum DateTimeEditorTextId : quint32 {
    DateTimePasteNotADateTextId = 3840246725u,    // [the text] [the form of a date]
    DateTimePastePartRefusedTextId = 3551832440u, // [the text] [the digits refused] [the field's range]
    DateTimeFieldKeepsTextId = 2255126872u,       // [the value kept]
    DateTimeFieldStaysEmptyTextId = 3727419408u,
};

// A line edit for partial dates and times. While focused it shows the frame
// "____-__-__ __:__:__", guides the typing field by field and names the field at the cursor
// in a tip; without the focus it shows the value cut at its first unknown part. A text that
// arrives whole (pasted by key, menu or middle button, dropped, committed by an input
// method) becomes the value only where it reads whole as a date the field shows ("2019",
// "2019-05-06 10:30", the field's own frame); otherwise the tip says why and what the field
// holds, and the field keeps it.
class DateTimeEditor : public ExtLineEdit
{
    Q_OBJECT
public:
    explicit DateTimeEditor(QWidget *parent = nullptr);

    PartialDateTime value() const;
    void setValue(const PartialDateTime &value);
    // Whether Escape, Return and Enter close the tip and are swallowed by it.
    void setTipInterceptsKeys(bool intercept) { tipInterceptsKeys = intercept; }
    // A key typed made a field impossible ("13" as the month, "30" as February's day, a year
    // under February 29 that has none): the tip said why, and the text, kept as typed, is no
    // date to take until every field is possible again. Return and every way out of the field
    // say so again; Escape gives back the value held before (set, or held when the focus came).
    // A value set ends it.
    bool isRefused() const;
    // Says in the tip why the text was refused, as Return does.
    void showRefusal();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    DateTimeValidator *validator;

private Q_SLOTS:
    void onCursorPositionChanged(int oldPos, int newPos);
    void onFocusReceived();
    void onFocusLost();

private:
    // Takes the refusal the validator made, if any: the text stays as it was accepted last,
    // for correction, and the tip says why. False when there was none.
    bool takeRefusal();
    // Checks the text as a whole, as the editor leaves it.
    void checkWhole();
    // Runs an edit of the line edit's own (a key, a character an input method commits) and
    // takes what it leaves: a refusal is said, a refusal corrected ends.
    void editAsTyped(bool typing, const std::function<void()> &edit);
    // A text that arrives whole, while the field is edited: see the class. True when taken.
    bool takeWholeText(const QString &text);
    // What the field holds now, as a refusal of a text that arrived names it.
    QString heldText();
    void setEditing(bool editing);

    bool tipInterceptsKeys = true;
    int refusedStart = -1;
    QString refusal;
    PartialDateTime heldValue;
};
