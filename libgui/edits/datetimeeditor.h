#pragma once

#include "libcore/util/partialdatetime.h"
#include "libgui/edits/extlineedit.h"

class DateTimeValidator;

// A line edit for partial dates and times. While focused it shows the frame
// "____-__-__ __:__:__", guides the typing field by field and names the field at the cursor
// in a tip; without the focus it shows the value cut at its first unknown part.
class DateTimeEditor : public ExtLineEdit
{
    Q_OBJECT
public:
    explicit DateTimeEditor(QWidget *parent = nullptr);

    PartialDateTime value() const;
    void setValue(const PartialDateTime &value);
    // Whether Escape, Return and Enter close the tip and are swallowed by it.
    void setTipInterceptsKeys(bool intercept) { tipInterceptsKeys = intercept; }
    // A key typed would have made a field impossible ("13" as the month, "30" as February's
    // day, a year under February 29 that has none): the tip said why, and until the user
    // changes that field or one before it the text is no date to take: Return and the keys
    // that would type on say so again instead (typing over a selection corrects). A value set
    // ends it.
    bool isRefused() const { return refusedStart >= 0; }
    // Says in the tip why the text was refused, as Return does.
    void showRefusal();

protected:
    void keyPressEvent(QKeyEvent *event) override;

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
    void setEditing(bool editing);

    bool tipInterceptsKeys = true;
    int refusedStart = -1;
    QString refusedFields;
    QString refusal;
};
