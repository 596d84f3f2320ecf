#include "libgui/edits/datetimeeditor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include "libcore/text/formatting.h"
#include "libcore/text/stringutils.h"
#include "libcore/text/texttable.h"
#include "libgui/edits/contenttiplabel.h"
#include "libgui/edits/datetimevalidator.h"

namespace {

const QString &shortFormat()
{
    static const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    return format;
}

// The frame's length, "____-__-__ __:__:__".
constexpr qsizetype FrameLength = 19;
// A text that arrived is named in the tip by its start where it is longer.
constexpr qsizetype ShownTextLength = 40;

// The field's own frame as a copy from it holds it ("2019-05-__ __:__:__") reads as the
// value it shows: its blank fields at the end are left out. Any other text stays as it is.
QString withoutBlankEnd(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() != FrameLength || !trimmed.contains(u'_'))
        return text;
    qsizetype end = trimmed.size();
    while (end > 0 && QStringView(u"_-: ").contains(trimmed.at(end - 1)))
        --end;
    return trimmed.left(end);
}

// The text as the tip names it: its start, every hidden character shown, escaped for the
// tip's rich text.
QString shownText(const QString &text)
{
    return visibleName(shortenedText(text, ShownTextLength)).toHtmlEscaped();
}

} // namespace

DateTimeEditor::DateTimeEditor(QWidget *parent)
    : ExtLineEdit(parent)
{
    validator = new DateTimeValidator(this);
    setValidator(validator);
    connect(this, &QLineEdit::cursorPositionChanged, this, &DateTimeEditor::onCursorPositionChanged);
    connect(this, &ExtLineEdit::focusReceived, this, &DateTimeEditor::onFocusReceived);
    connect(this, &ExtLineEdit::focusLost, this, &DateTimeEditor::onFocusLost);
}

PartialDateTime DateTimeEditor::value() const
{
    // While idle the validator is off and knows nothing of values set since: the shown
    // short form is the value.
    return validator->isActive() ? validator->value() : DateTimeValidator::valueOf(text());
}

void DateTimeEditor::setValue(const PartialDateTime &value)
{
    // A refusal keeps the frame after the focus has gone; the value set ends both.
    const bool refused = isRefused();
    refusedStart = -1;
    heldValue = value;
    validator->setKeepsText(false);
    if (refused && !hasFocus())
        setEditing(false);
    setText(value.toString(shortFormat()));
}

bool DateTimeEditor::isRefused() const
{
    // Also a text typed part-way into a date that does not exist ("2016" typed over to "2026"
    // under February 29) and not checked as a whole yet.
    return refusedStart >= 0
        || (validator->isActive() && !inputMask().isEmpty()
            && DateTimeValidator::impossibleFieldStart(displayText()) >= 0);
}

void DateTimeEditor::keyPressEvent(QKeyEvent *event)
{
    // A paste is taken whole or not at all: laid into the frame digit by digit, "05/06/07"
    // would be the year 506.
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        takeWholeText(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    // What was refused stays as typed, and so do the keys typed after it, each in its own
    // field: nothing typed is lost, and nothing is padded into another date. The field is a
    // date again once every field is possible, and Escape gives back the value held before.
    const QString typed = event->text();
    const bool typing = !typed.isEmpty() && typed.at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool finishing = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (finishing)
        checkWhole();
    if (isRefused() && finishing) {
        showRefusal();
        event->accept();
        return;
    }
    if (isRefused() && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Whoever ends the edit (a dock, a dialog, the table) gets the key as well.
        setValue(heldValue);
        ContentTipLabel::hideTip();
        event->ignore();
        return;
    }
    editAsTyped(typing, [&] { ExtLineEdit::keyPressEvent(event); });
}

void DateTimeEditor::editAsTyped(bool typing, const std::function<void()> &edit)
{
    validator->clearRefusal();
    validator->setTyping(typing);
    edit();
    validator->setTyping(false);
    if (!validator->isActive())
        return;
    if (!takeRefusal() && refusedStart >= 0
        && DateTimeValidator::impossibleFieldStart(displayText()) < 0) {
        refusedStart = -1;
        validator->setKeepsText(false);
        ContentTipLabel::showTipBelow(this, validator->hintText(cursorPosition()), tipInterceptsKeys);
    }
}

void DateTimeEditor::inputMethodEvent(QInputMethodEvent *event)
{
    // One character committed is a key typed; more is a text that arrives whole.
    const QString committed = event->commitString();
    if (committed.size() <= 1 || isReadOnly()) {
        editAsTyped(!committed.isEmpty(), [&] { ExtLineEdit::inputMethodEvent(event); });
        return;
    }
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    ExtLineEdit::inputMethodEvent(&composing);
    takeWholeText(committed);
    event->accept();
}

void DateTimeEditor::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    // Its Paste is a paste as the key's. Qt connects it by name.
    for (QAction *action : menu->actions()) {
        if (disconnect(action, SIGNAL(triggered()), this, SLOT(paste()))
            || disconnect(action, &QAction::triggered, this, &QLineEdit::paste))
            connect(action, &QAction::triggered, this,
                    [this] { takeWholeText(QGuiApplication::clipboard()->text()); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void DateTimeEditor::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the system's selection, where it has one.
    if (event->button() == Qt::MiddleButton && !isReadOnly()
        && QGuiApplication::clipboard()->supportsSelection()) {
        takeWholeText(QGuiApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    ExtLineEdit::mouseReleaseEvent(event);
}

void DateTimeEditor::dragMoveEvent(QDragMoveEvent *event)
{
    // A drop is taken in the field being edited, which a window behind others cannot give
    // it: there the field takes no drop.
    if (!isActiveWindow()) {
        event->ignore();
        return;
    }
    ExtLineEdit::dragMoveEvent(event);
}

void DateTimeEditor::dropEvent(QDropEvent *event)
{
    const QString text = event->mimeData()->text();
    if (!text.isNull() && !isReadOnly() && isActiveWindow())
        setFocus(Qt::MouseFocusReason);
    // Not taken, the drop leaves its source as it was.
    if (text.isNull() || !hasFocus() || !takeWholeText(text)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

bool DateTimeEditor::takeWholeText(const QString &text)
{
    // An empty clipboard pastes nothing. Only a field being edited takes a text: its frame,
    // its tip and the ways out of it are in place then.
    if (text.isEmpty() || isReadOnly() || !validator->isActive() || inputMask().isEmpty())
        return false;
    const QString read = withoutBlankEnd(text);
    const PartialDateTime value = PartialDateTime::fromWholeText(read, shortFormat());
    if (value.isValid() || read.isEmpty()) {
        // The whole value is replaced, what was refused in it too, as typing it would.
        refusedStart = -1;
        validator->setKeepsText(false);
        editAsTyped(false, [&] {
            selectAll();
            insert(value.toString(shortFormat()));
        });
        ContentTipLabel::showTipBelow(this, validator->hintText(cursorPosition()), tipInterceptsKeys);
        return true;
    }
    // Of a date's form with a part that does not exist ("2021-02-30"), that part is named.
    const PartialDateTime parts = PartialDateTime::partsOfWholeText(read, shortFormat());
    const QStringList part = parts == PartialDateTime()
        ? QStringList()
        : DateTimeValidator::impossibleField(parts.toString(shortFormat()));
    // The form kept on one line: non-breaking hyphens and spaces.
    const QString why = part.isEmpty()
        ? fillPlaceholders(textForId(DateTimePasteNotADateTextId),
                           {shownText(text), QStringLiteral("<nobr>YYYY\u2011MM\u2011DD hh:mm:ss</nobr>")})
        : fillPlaceholders(textForId(DateTimePastePartRefusedTextId), QStringList{shownText(text)} + part);
    const QString held = heldText();
    ContentTipLabel::showTipBelow(this, upperCaseFirst(why) + QLatin1String("<br>") + held,
                                  tipInterceptsKeys && !isRefused());
    return false;
}

QString DateTimeEditor::heldText()
{
    checkWhole();
    if (refusedStart >= 0)
        return refusal;
    if (const QStringList part =
            isRefused() ? DateTimeValidator::impossibleField(displayText()) : QStringList();
        !part.isEmpty())
        return upperCaseFirst(fillPlaceholders(textForId(DateTimeRefusedTextId), part));
    const PartialDateTime held = value();
    if (held == PartialDateTime())
        return upperCaseFirst(textForId(DateTimeFieldStaysEmptyTextId));
    return upperCaseFirst(
        fillPlaceholders(textForId(DateTimeFieldKeepsTextId), {held.toString(shortFormat())}));
}

bool DateTimeEditor::takeRefusal()
{
    if (validator->refusedFieldStart() < 0)
        return false;
    refusedStart = validator->refusedFieldStart();
    refusal = validator->refusalText();
    validator->clearRefusal();
    // Nothing is padded or blanked while the text holds what was refused.
    validator->setKeepsText(true);
    showRefusal();
    return true;
}

void DateTimeEditor::checkWhole()
{
    // A month or year typed part-way over a day it may not have is checked as a whole once the
    // typing stops there: the impossible date is refused and kept for correction.
    if (!validator->isActive() || refusedStart >= 0)
        return;
    QString shown = displayText();
    int pos = cursorPosition();
    validator->clearRefusal();
    validator->validate(shown, pos);
    takeRefusal();
    validator->clearRefusal();
}

void DateTimeEditor::showRefusal()
{
    checkWhole();
    // Never taking Escape: it gives back the value held before.
    ContentTipLabel::showTipBelow(this, refusal, false);
}

void DateTimeEditor::setEditing(bool editing)
{
    validator->setActive(editing);
    if (editing) {
        setInputMask(QStringLiteral("0000-00-00 00:00:00;_"));
    } else {
        setInputMask(QString());
        setText(validator->value().toString(shortFormat()));
    }
}

void DateTimeEditor::onCursorPositionChanged(int, int newPos)
{
    if (!hasFocus())
        return;
    // A selection may reach past the typed part (select all, Shift+End), so that it can be
    // deleted or typed over as in any line edit; only a lone cursor is held back.
    const int limit = validator->lastEditablePosition();
    if (limit < newPos && !hasSelectedText()) {
        setCursorPosition(limit);
        return;
    }
    // Re-validates with the new cursor, so the field just left is padded or blanked.
    if (!hasSelectedText()) {
        const bool refused = refusedStart >= 0;
        validator->clearRefusal();
        insert(QString());
        if (refused || !takeRefusal())
            validator->clearRefusal();
    }
    // While the text holds what was refused, the tip keeps saying why (with the field's range).
    if (refusedStart >= 0)
        showRefusal();
    else
        ContentTipLabel::showTipBelow(this, validator->hintText(newPos), tipInterceptsKeys && !isRefused());
}

void DateTimeEditor::onFocusReceived()
{
    // Back in a field that kept what it refused: its frame and text are still in place.
    if (!inputMask().isEmpty())
        return;
    heldValue = value();
    setEditing(true);
}

void DateTimeEditor::onFocusLost()
{
    // What was refused stays as it was typed, for correction: the short form would pad the
    // half-typed field into another date.
    checkWhole();
    if (isRefused())
        return;
    setEditing(false);
}
