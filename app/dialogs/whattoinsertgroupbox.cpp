/*
 * Turns the checked radio button into the text for one cell. updateGui enables the inputs of the
 * checked choice and announces the change, and textToInsert reads the same buttons to pick its
 * source, with the offsets selecting a clipboard cell or a counter value. validate is meant to
 * come first, since it reports clipboard contents and selection shapes that textToInsert does not
 * question. A pattern that fails or a clipboard without an entry yields an empty text.
 */
#include "app/dialogs/whattoinsertgroupbox.h"

#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/advancedpatterneditorwidget.h"
#include "app/dialogs/simplepatterneditorwidget.h"
#include "app/model/extmimedata.h"
#include "app/model/mimedataentry.h"
#include "app/tagscript/tagscript.h"
#include "libcore/log/exception.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/itemviews/selectiongeometry.h"
#include "libgui/layout/layoututil.h"
#include "libgui/numbers/extspinbox.h"
#include "libtagging/model/tagitem.h"

namespace {

QRadioButton *addRadioButton(QVBoxLayout *layout, quint32 textId, QWidget *box)
{
    // Radio buttons with the same parent exclude each other, so checking one unchecks the rest
    // without a button group.
    auto *button = new QRadioButton(upperCaseFirst(textForId(textId)), box);
    layout->addWidget(button);
    // The box is a plain QWidget here, so the slot is looked up by name at run time, and renaming
    // updateGui would break this without a compile error. clicked reports user clicks but not
    // setChecked, so code that checks a button has to call updateGui itself.
    QObject::connect(button, SIGNAL(clicked(bool)), box, SLOT(updateGui()));
    return button;
}

void addIndented(QVBoxLayout *layout, QWidget *widget)
{
    auto *indent = new QVBoxLayout;
    indent->setContentsMargins(radioButtonIndent());
    indent->addWidget(widget);
    layout->addLayout(indent);
}

ExtSpinBox *addCounterRow(QGridLayout *grid, int row, quint32 textId, int minimum, int maximum, int value,
                          QWidget *box)
{
    grid->addWidget(new QLabel(upperCaseFirst(textForId(textId)), box), row, 0);
    auto *spinBox = new ExtSpinBox(box);
    // The range comes before the value, because a spin box clamps a value to the range it has at
    // that moment.
    spinBox->setRange(minimum, maximum);
    spinBox->setValue(value);
    grid->addWidget(spinBox, row, 1);
    return spinBox;
}

} // namespace

WhatToInsertGroupBox::WhatToInsertGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
    setTitle(upperCaseFirst(textForId(WhatToInsertTitleTextId)));
    auto *layout = new QVBoxLayout(this);

    textButton = addRadioButton(layout, InsertTextTextId, this);
    textButton->setChecked(true);
    textEdit = new ExtLineEdit(this);
    addIndented(layout, textEdit);

    simplePatternButton = addRadioButton(layout, InsertSimplePatternTextId, this);
    simplePatternEditor = new SimplePatternEditorWidget(false, this);
    simplePatternEditor->addRow();
    addIndented(layout, simplePatternEditor);

    advancedPatternButton = addRadioButton(layout, InsertAdvancedPatternTextId, this);
    advancedPatternEditor = new AdvancedPatternEditorWidget(false, this);
    advancedPatternEditor->addRow();
    addIndented(layout, advancedPatternEditor);

    clipboardButton = addRadioButton(layout, InsertClipboardTextId, this);

    counterButton = addRadioButton(layout, InsertCounterTextId, this);
    auto *grid = new QGridLayout;
    grid->setAlignment(Qt::AlignLeft);
    grid->setContentsMargins(radioButtonIndent());
    // The full int range allows negative starts and, with a negative step, counting down.
    const int intMin = std::numeric_limits<int>::min(), intMax = std::numeric_limits<int>::max();
    counterStartSpinBox = addCounterRow(grid, 0, CounterStartTextId, intMin, intMax, 1, this);
    counterStepSpinBox = addCounterRow(grid, 1, CounterStepTextId, intMin, intMax, 1, this);
    counterDigitsSpinBox = addCounterRow(grid, 2, CounterDigitsTextId, 1, 10, 2, this);
    layout->addLayout(grid);

    // Comes last because it sets the state of the inputs created above.
    updateGui();
}

WhatToInsertGroupBox::~WhatToInsertGroupBox() = default;

void WhatToInsertGroupBox::updateGui()
{
    textEdit->setEnabled(textButton->isChecked());
    simplePatternEditor->setEnabled(simplePatternButton->isChecked());
    advancedPatternEditor->setEnabled(advancedPatternButton->isChecked());
    const bool counter = counterButton->isChecked();
    counterStartSpinBox->setEnabled(counter);
    counterStepSpinBox->setEnabled(counter);
    counterDigitsSpinBox->setEnabled(counter);
    // Emitted on every call, even if the choice is the same as before.
    Q_EMIT insertModeChanged();
}

bool WhatToInsertGroupBox::insertsClipboardText() const
{
    return clipboardButton->isChecked();
}

QString WhatToInsertGroupBox::patternScript() const
{
    // The advanced editor is the fallback, so the result is meaningful only while one of the two
    // pattern buttons is checked. The cast gives both branches a common type.
    const PatternEditorWidget *editor = simplePatternButton->isChecked()
        ? static_cast<const PatternEditorWidget *>(simplePatternEditor)
        : advancedPatternEditor;
    QString script;
    for (const QStringList &level : editor->pattern().levels)
        script += level.join(QString());
    return script;
}

// The magnitude is computed unsigned because negating the lowest qint64 would overflow. The digits
// are a minimum width: -5 with 3 digits gives "-005", while 1234 with 2 digits stays "1234".
QString WhatToInsertGroupBox::counterText(qint64 value, int digits)
{
    // QString::arg would pad "-1" to "0-1"; the sign goes first and only the digits are padded.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    const QString text = QString::number(magnitude).rightJustified(qMax(0, digits), u'0');
    return value < 0 ? u'-' + text : text;
}

QString WhatToInsertGroupBox::clipboardTextAt(const QMimeData *clipboard, int rowOffset, int columnOffset)
{
    const auto *data = qobject_cast<const ExtMimeData *>(clipboard);
    // Clipboard data of another class, or without an entry, gives no text here.
    if (!data || !data->entry())
        return QString();
    const MimeDataEntry *entry = data->entry();
    const int rows = entry->rows(), columns = entry->columns();
    // An entry without a grid is itself the source, whatever the offsets are.
    if (rows > 0 && columns > 0) {
        // Cells are numbered row by row and both offsets wrap around. In a grid of 2 rows and 3
        // columns, row offset 3 and column offset 4 give 3 * 1 + 1 = 4, the middle cell of the
        // second row.
        const qint64 index = qint64(columns) * (rowOffset % qMax(rows, 1)) + columnOffset % qMax(columns, 1);
        entry = entry->entry(int(index));
        if (!entry)
            return QString();
    }
    return entry->data(MimeFormat::PlainText, 0).toString();
}

QString WhatToInsertGroupBox::textToInsert(AudioFile *file, const QMimeData *clipboard, int rowOffset,
                                           int columnOffset) const
{
    if (simplePatternButton->isChecked() || advancedPatternButton->isChecked()) {
        try {
            // Owns the parsed script, which is evaluated before the owner goes out of scope. The
            // pattern is parsed anew for each cell.
            QObject owner;
            return evaluateToText(parseTagScript(patternScript(), &owner), file);
        } catch (const Exception &) {
            return QString();
        }
    }
    if (clipboardButton->isChecked())
        return clipboardTextAt(clipboard, rowOffset, columnOffset);
    if (counterButton->isChecked()) {
        // Widened before multiplying, since a large step times the row could exceed an int. Start
        // 1 and step 5 give 16 at row offset 3. The column offset plays no part.
        const qint64 value =
            qint64(counterStartSpinBox->value()) + qint64(rowOffset) * counterStepSpinBox->value();
        return counterText(value, counterDigitsSpinBox->value());
    }
    // Typed text is the remaining choice and is the same for each cell.
    return textEdit->text();
}

QList<ValidationMessage> WhatToInsertGroupBox::validate(const QItemSelection &cells,
                                                        const QMimeData *clipboard) const
{
    QList<ValidationMessage> messages;
    const auto error = [&messages](quint32 textId) {
        messages.append(ValidationMessage(LogLevel::Error, upperCaseFirst(textForId(textId))));
    };
    if (clipboardButton->isChecked()) {
        const auto *data = qobject_cast<const ExtMimeData *>(clipboard);
        if (!clipboard) {
            error(NoClipboardTextTextId);
        } else if (clipboard->hasFormat(MimeFormat::ExtendedData) && data && data->entry()
                   && data->entry()->rows() * data->entry()->columns() < 2) {
            // Artwork on the clipboard is no text to insert.
            bool artwork = false;
            // Only an entry with fewer than two grid cells gets this far. The items are created
            // just to see whether there are any and die with their owner; an exception counts as
            // no artwork.
            try {
                QObject owner;
                artwork = !data->entry()->createTagItems(TagItemType::Artwork, &owner).isEmpty();
            } catch (const Exception &) {
            }
            if (artwork)
                error(NoClipboardTextTextId);
        } else if (!clipboard->hasFormat(MimeFormat::ExtendedData) && clipboard->hasImage()) {
            error(NoClipboardTextTextId);
        }
        // Checked only if the contents raised no error. A single text fits scattered cells because
        // its offsets wrap to the same entry, but a larger grid needs one rectangle for the
        // offsets to address its cells.
        if (messages.isEmpty() && data && data->entry() && !isRectangularSelection(cells)
            && (data->entry()->rows() > 1 || data->entry()->columns() > 1))
            error(ClipboardNeedsRectangleTextId);
    } else if (counterButton->isChecked()) {
        // The counter depends on the row offset alone, so a second column would repeat the numbers
        // and a separate range would start them again.
        if (!isRectangularSelection(cells) || selectionBoundingRect(cells).width() != 1)
            error(CounterNeedsColumnTextId);
    }
    // Typed text and patterns get no messages, so a pattern is not parsed here.
    return messages;
}
