#include "libgui/edits/datetimeeditor.h"

#include <QKeyEvent>

#include "libgui/edits/contenttiplabel.h"
#include "libgui/edits/datetimevalidator.h"

namespace {

const QString &shortFormat()
{
    static const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    return format;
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
    validator->clearRefusal();
    validator->setTyping(typing);
    ExtLineEdit::keyPressEvent(event);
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
