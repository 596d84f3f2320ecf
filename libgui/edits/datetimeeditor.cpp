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
    validator->setKeepsText(false);
    if (refused && !hasFocus())
        setEditing(false);
    setText(value.toString(shortFormat()));
}

void DateTimeEditor::keyPressEvent(QKeyEvent *event)
{
    // What was refused is corrected first (deleted, or selected and typed over): a key typed on
    // would land in the refused field, the rest of a date typed on ("-40" after "2003-13") in
    // the field before it.
    const QString typed = event->text();
    const bool typing = !typed.isEmpty() && typed.at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool finishing = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (finishing)
        checkWhole();
    if (isRefused()
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || (typing && !hasSelectedText()))) {
        showRefusal();
        event->accept();
        return;
    }
    validator->clearRefusal();
    validator->setTyping(typing);
    ExtLineEdit::keyPressEvent(event);
    validator->setTyping(false);
    if (!validator->isActive())
        return;
    if (!takeRefusal() && isRefused() && validator->lastAcceptedText().left(refusedStart + 2) != refusedFields) {
        refusedStart = -1;
        validator->setKeepsText(false);
    }
}

bool DateTimeEditor::takeRefusal()
{
    if (validator->refusedFieldStart() < 0)
        return false;
    refusedStart = validator->refusedFieldStart();
    // The fields up to the refused one as they stay, the refused key undone (a year or
    // month typed may be what made the day impossible), kept as typed until one changes.
    refusedFields = validator->lastAcceptedText().left(refusedStart + 2);
    refusal = validator->refusalText();
    validator->clearRefusal();
    validator->setKeepsText(true);
    showRefusal();
    return true;
}

void DateTimeEditor::checkWhole()
{
    // A month or year typed part-way over a day it may not have is checked as a whole once the
    // typing stops there: the impossible date is refused and kept for correction.
    if (!validator->isActive() || isRefused())
        return;
    QString shown = displayText();
    int pos = cursorPosition();
    validator->clearRefusal();
    if (validator->validate(shown, pos) == QValidator::Invalid)
        takeRefusal();
    validator->clearRefusal();
}

void DateTimeEditor::showRefusal()
{
    ContentTipLabel::showTipBelow(this, refusal, tipInterceptsKeys);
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
        const bool refused = isRefused();
        validator->clearRefusal();
        insert(QString());
        if (refused || !takeRefusal())
            validator->clearRefusal();
    }
    ContentTipLabel::showTipBelow(this, validator->hintText(newPos), tipInterceptsKeys);
}

void DateTimeEditor::onFocusReceived()
{
    // Back in a field that kept what it refused: its frame and text are still in place.
    if (!inputMask().isEmpty())
        return;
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
