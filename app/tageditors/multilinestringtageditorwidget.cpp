/*
 * Supplies the line editor with inputs for texts of several lines: a one-line edit in InlineMode,
 * otherwise a text box. Loading and reading tell the two apart by the widget's type, and only the
 * one-line edit needs its line breaks converted. inputText is the single way back from widget to
 * value, so the empty test and the written value agree on what the input holds.
 */
#include "app/tageditors/multilinestringtageditorwidget.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

#include "libgui/edits/extlineedit.h"
#include "libtagging/model/stringtagitem.h"

namespace {

constexpr int TextBoxMinimumHeight = 120;
constexpr int TextBoxMaximumHeight = 350;

// Tab and Shift+Tab move the focus out of a text box, as out of every other field (a tab
// typed by mistake would go unseen into the value); Ctrl+Tab types a tab.
class TabKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers must be exactly Ctrl, so plain Tab goes on to the box and moves the focus.
        if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::ControlModifier)
            return false;
        // Taken here before the tab widget around the box turns the page.
        key->accept();
        // One key stroke can arrive first as ShortcutOverride and then as KeyPress. Accepting the
        // first keeps a shortcut from taking the key; inserting only on the second avoids two
        // tabs.
        if (event->type() == QEvent::KeyPress)
            static_cast<QPlainTextEdit *>(watched)->insertPlainText(QStringLiteral("\t"));
        return true;
    }
};

} // namespace

MultiLineStringTagEditorWidget::MultiLineStringTagEditorWidget(int itemType, int mode, QWidget *parent)
    : LineTagEditorWidget(itemType, mode, parent)
{
}

// "a\nb" becomes a, U+23CE, b: one character for one, so the length stays the same.
QString MultiLineStringTagEditorWidget::toOneLine(const QString &text)
{
    QString line = text;
    return line.replace(QChar(u'\n'), LineBreakSymbol);
}

QString MultiLineStringTagEditorWidget::fromOneLine(const QString &line)
{
    QString text = line;
    return text.replace(LineBreakSymbol, QChar(u'\n'));
}

QWidget *MultiLineStringTagEditorWidget::createInputWidget(QWidget *parent)
{
    // Return finishes the one-line edit through onReturnPressed; in the text box it has to start a
    // new line, so nothing is connected there.
    if (mode() == InlineMode) {
        auto *edit = new ExtLineEdit(parent);
        connect(edit, &QLineEdit::returnPressed, this, &MultiLineStringTagEditorWidget::onReturnPressed);
        connect(edit, &QLineEdit::textChanged, this, &MultiLineStringTagEditorWidget::onInputChanged);
        return edit;
    }
    auto *box = new QPlainTextEdit(parent);
    box->setMinimumHeight(TextBoxMinimumHeight);
    box->setMaximumHeight(TextBoxMaximumHeight);
    box->setTabChangesFocus(true);
    // The filter is a child of the box and is destroyed with it. It casts what it watches to
    // QPlainTextEdit, so install it on nothing else.
    box->installEventFilter(new TabKeys(box));
    connect(box, &QPlainTextEdit::textChanged, this, &MultiLineStringTagEditorWidget::onInputChanged);
    return box;
}

void MultiLineStringTagEditorWidget::setInputItems(QWidget *input, const QList<TagItem *> &items,
                                                   bool uniform)
{
    const TagItem *first = items.value(0);
    // Differing values, or a list without items, for which value(0) gives null, load as an empty
    // text.
    const QString text = uniform && first ? first->toString() : QString();
    if (auto *edit = qobject_cast<QLineEdit *>(input))
        edit->setText(toOneLine(text));
    else
        static_cast<QPlainTextEdit *>(input)->setPlainText(text);
}

QString MultiLineStringTagEditorWidget::inputText(const QWidget *input) const
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(input))
        return fromOneLine(edit->text());
    // The text box gives line feeds between its paragraphs.
    return static_cast<const QPlainTextEdit *>(input)->toPlainText();
}

bool MultiLineStringTagEditorWidget::isInputEmpty(QWidget *input) const
{
    // Spaces and line breaks alone count as empty, though writeInput stores the text untrimmed.
    return inputText(input).trimmed().isEmpty();
}

void MultiLineStringTagEditorWidget::writeInput(TagItem *item, QWidget *input)
{
    if (auto *string = dynamic_cast<StringTagItem *>(item))
        string->value = inputText(input);
}
