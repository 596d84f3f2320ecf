/*
 * Shows a grid of file types against tag types and lets the user step the mode of each enabled
 * cell. The enabled flag, set once in setupTable() from the file types' defaults, decides whether
 * a cell takes part: reading, writing, clicking and cursor movement all test it. The mode itself
 * lives in the item's UserRole data, while icon and tool tip only mirror it. load() fills the
 * cells through setCellMode(), clicks and keys change them through onItemClicked(), and store()
 * reads them back. fileTypes and tagTypes translate between grid positions and type numbers, so
 * their order must match the rows and columns.
 */
#include "app/settings/taggingformatssettingeditorwidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>
#include <QLabel>
#include <QVBoxLayout>

#include "app/settings/settingstextids.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/itemviews/extitemdelegate.h"
#include "libgui/layout/layoututil.h"
#include "libgui/tables/exttablewidget.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/taggingsettings.h"

namespace {

constexpr int FirstTagType = 2; // Id3v1; the combined view and plain tags have no column
constexpr int LastTagType = 10; // Aiff
// Ids 1 to 16 without 15 make 15 rows; tag types 2 to 10 make 9 columns.
constexpr int MaxFileType = 16;
constexpr int UnregisteredFileType = 15;
constexpr int HeaderLineWidth = 50;
// The least column width while fitting to the labels, and later the upper limit of the header's
// minimum width.
constexpr int FittedSectionWidth = 70;

struct Mode {
    const char *icon;
    quint32 textId;
};

// Indexed by the mode number a cell holds: 0 writes, 1 keeps, 2 removes. A further entry also
// needs the bounds 2 and 3 changed in the constructor, setCellMode() and onItemClicked().
constexpr Mode Modes[] = {
    {"check", WriteModeTextId},
    {"tag", KeepModeTextId},
    {"remove", RemoveModeTextId},
};

// Accepts null, so callers can pass on the result of cell() or table->item() unchecked.
bool isEnabledCell(const QTableWidgetItem *item)
{
    return item && item->flags().testFlag(Qt::ItemIsEnabled);
}

QString modeText(int mode)
{
    return upperCaseFirst(textForId(Modes[mode].textId));
}

// The label is made without a parent; it gets one when the constructor adds the legend to the
// widget's layout.
QLabel *legendLabel(int mode)
{
    QString text = QStringLiteral("= %1");
    argInPlace(text, modeText(mode));
    return new QLabel(text);
}

} // namespace

TaggingFormatsSettingEditorWidget::TaggingFormatsSettingEditorWidget(const QString &key, QWidget *parent)
    : SettingEditorWidget(key, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table = new ExtTableWidget(this);
    layout->addWidget(table);
    setupTable();
    auto *legend = new QHBoxLayout();
    for (int mode = 0; mode < 3; ++mode) {
        legend->addWidget(
            createIconLabel(loadIcon(QLatin1String(Modes[mode].icon)), defaultIconSize(), this));
        legend->addWidget(legendLabel(mode));
        // Stretches go between the three pairs and not after the last, so the legend spans the
        // full width.
        if (mode < 2)
            legend->addStretch();
    }
    layout->addLayout(legend);
}

void TaggingFormatsSettingEditorWidget::setupTable()
{
    // The keyboard reaches every cell as the mouse does: Tab into the table, the arrows from
    // cell to cell, Space or F2 steps the current one.
    table->setFocusPolicy(Qt::StrongFocus);
    // Tab leaves the table for the next widget instead of walking through the cells, which the
    // arrows do.
    table->setTabKeyNavigation(false);
    table->installEventFilter(this);
    // setItemDelegate() does not take ownership, so the table is made the delegate's parent to
    // have it deleted.
    auto *delegate = new ExtItemDelegate(table);
    delegate->decorationPosition = QStyleOptionViewItem::Top;
    delegate->decorationAlignment = Qt::AlignCenter;
    table->setItemDelegate(delegate);

    QStringList rowLabels;
    for (int id = 1; id <= MaxFileType; ++id) {
        // From here on a row is not simply the id minus one: ids 1 to 14 take rows 0 to 13, but 16
        // takes row 14. That is why cell() searches fileTypes.
        if (id == UnregisteredFileType)
            continue;
        fileTypes.append(id);
        rowLabels.append(upperCaseFirst(FileType::typeName(id)));
    }
    table->setRowCount(int(fileTypes.size()));
    table->setVerticalHeaderLabels(rowLabels);
    table->verticalHeader()->show();

    QStringList columnLabels;
    const QFontMetrics metrics(table->horizontalHeader()->font());
    for (int tagType = FirstTagType; tagType <= LastTagType; ++tagType) {
        tagTypes.append(tagType);
        // A label wrapped into the four lines a, b, c, d ends up as a on the first line and "b c
        // d" on the second.
        QString label = wrapText(upperCaseFirst(AudioTag::tagTypeName(tagType)), metrics, HeaderLineWidth);
        // At most two lines: the last breaks go back to spaces.
        while (label.count(QLatin1Char('\n')) >= 2)
            label[label.lastIndexOf(QLatin1Char('\n'))] = QLatin1Char(' ');
        columnLabels.append(label);
    }
    table->setColumnCount(int(tagTypes.size()));
    table->setHorizontalHeaderLabels(columnLabels);
    QHeaderView *header = table->horizontalHeader();
    header->show();
    // Set before the columns are fitted, so that the recorded widths respect it.
    header->setMinimumSectionSize(FittedSectionWidth);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setStretchLastSection(false);
    fitViewColumnsToContents(table);
    for (int column = 0; column < table->columnCount(); ++column)
        m_fittedWidths.append(table->columnWidth(column));
    // The viewport is watched for its size, as its width already leaves out the row labels and a
    // vertical scroll bar. The fitted widths are recorded by now, which fitColumnsToViewport()
    // depends on.
    table->viewport()->installEventFilter(this);

    const QBrush greyed(table->palette().color(QPalette::Disabled, QPalette::Base), Qt::SolidPattern);
    for (int row = 0; row < fileTypes.size(); ++row) {
        QList<int> carried;
        for (const TagTypeOption &option : FileType::defaultTagTypeOptions(fileTypes.at(row)))
            carried.append(option.tagType);
        for (int column = 0; column < tagTypes.size(); ++column) {
            auto *item = new QTableWidgetItem();
            table->setItem(row, column, item);
            if (carried.contains(tagTypes.at(column))) {
                // Enabled is the only flag, so cells can be neither selected nor edited as text.
                // It has to be set before setCellMode(), which ignores a cell that is not enabled.
                item->setFlags(Qt::ItemIsEnabled);
                setCellMode(item, TagTypeMode::Keep);
            } else {
                item->setFlags(Qt::NoItemFlags);
                item->setBackground(greyed);
            }
        }
    }
    connect(table, &QTableWidget::itemClicked, this, &TaggingFormatsSettingEditorWidget::onItemClicked);
    // F2 arrives through this signal and Space through eventFilter(); both end in the same slot as
    // a click.
    connect(table, &ExtTableWidget::itemEditKeyPressed, this,
            &TaggingFormatsSettingEditorWidget::onItemClicked);
}

bool TaggingFormatsSettingEditorWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is acted on but not consumed: control goes on to the base class filter below.
    if (watched == table->viewport() && event->type() == QEvent::Resize)
        fitColumnsToViewport();
    if (watched != table || event->type() != QEvent::KeyPress)
        return SettingEditorWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Key combinations are left to the table. The keypad flag is let through because arrows on the
    // numeric pad carry it.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    const QModelIndex current = table->currentIndex();
    switch (key->key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
        if (current.isValid())
            onItemClicked(table->item(current.row(), current.column()));
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Without a current cell the search starts at x -1, y 0, so Right tries index 0 * 9 - 1 +
        // 1 = 0 first, the top left cell.
        const QPoint next = nextEnabledCell(
            current.isValid() ? QPoint(current.column(), current.row()) : QPoint(-1, 0), key->key());
        // NoUpdate moves the current cell without touching the selection. The key counts as
        // handled even when there is nowhere to go.
        if (next.x() >= 0)
            table->setCurrentCell(next.y(), next.x(), QItemSelectionModel::NoUpdate);
        return true;
    }
    default:
        return false;
    }
}

// The columns keep the widths fitted to their labels; where the table is narrower than they
// are together (a small screen, a large font), they give up what their labels and icons do
// not need, in proportion, before the table scrolls across.
void TaggingFormatsSettingEditorWidget::fitColumnsToViewport()
{
    QHeaderView *header = table->horizontalHeader();
    const int columns = int(m_fittedWidths.size());
    if (columns == 0)
        return;
    // The labels' own widths, not held up by the least width of a section.
    header->setMinimumSectionSize(1);
    const int icon =
        defaultIconSize() + 2 * table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 2;
    QList<int> needed;
    int fitted = 0;
    int least = 0;
    for (int column = 0; column < columns; ++column) {
        // A column needs room for its label or its icon, whichever is wider, but never counts as
        // needing more than its fitted width. This keeps the slack below from going negative.
        needed.append(qMin(m_fittedWidths.at(column), qMax(header->sectionSizeHint(column), icon)));
        fitted += m_fittedWidths.at(column);
        least += needed.last();
    }
    // The minimum must not exceed the smallest need, or the header would widen that column again.
    // columns is not 0 here, so there is a smallest entry.
    header->setMinimumSectionSize(
        qMin(FittedSectionWidth, *std::min_element(needed.cbegin(), needed.cend())));
    // What the labels do not need is shared out in proportion to it.
    const int slack = fitted - least;
    // Say two columns are fitted to 70 and 100 and need 40 and 70: least is 110 and slack 60. A
    // viewport of 140 leaves spare 30, so each gets 30 * 30 / 60 = 15 extra, giving 55 and 85. At
    // 300 spare stops at 60 and the fitted widths return; at 90 it is 0 and the table scrolls.
    const int spare = qBound(0, table->viewport()->width() - least, slack);
    for (int column = 0; column < columns; ++column) {
        // Division rounds down, so the columns can fall a few pixels short of the viewport but not
        // overrun it through rounding. Zero slack would divide by zero, hence the test.
        const int extra = slack > 0 ? (m_fittedWidths.at(column) - needed.at(column)) * spare / slack : 0;
        table->setColumnWidth(column, needed.at(column) + extra);
    }
}

// Most rows carry one or two tag types, so the arrows do not stop at greyed cells: left and
// right go to the previous or next enabled cell in reading order, up and down to the nearest
// one in the column, or else to the nearest one of the next row that has any. Where there is
// none the cursor stays (x is -1).
QPoint TaggingFormatsSettingEditorWidget::nextEnabledCell(const QPoint &from, int key) const
{
    const int rows = table->rowCount();
    const int columns = table->columnCount();
    const auto enabled = [this](int row, int column) { return isEnabledCell(table->item(row, column)); };
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const int step = key == Qt::Key_Right ? 1 : -1;
        // Cells are numbered row by row, so the search runs on across row ends: with 9 columns,
        // Right from column 8 of row 0 tries index 9, which is column 0 of row 1.
        for (int at = from.y() * columns + from.x() + step; at >= 0 && at < rows * columns; at += step) {
            if (enabled(at / columns, at % columns))
                return QPoint(at % columns, at / columns);
        }
        return QPoint(-1, -1);
    }
    const int step = key == Qt::Key_Down ? 1 : -1;
    const int column = qMax(0, from.x());
    // The whole column is searched first, even past rows that have enabled cells elsewhere; the
    // second pass runs only when the column has none in this direction.
    for (int row = from.y() + step; row >= 0 && row < rows; row += step) {
        if (enabled(row, column))
            return QPoint(column, row);
    }
    for (int row = from.y() + step; row >= 0 && row < rows; row += step) {
        for (int distance = 1; distance < columns; ++distance) {
            // The left neighbour is tried first and so wins a tie: from column 4 the order is 3,
            // 5, 2, 6.
            for (int candidate : {column - distance, column + distance}) {
                if (candidate >= 0 && candidate < columns && enabled(row, candidate))
                    return QPoint(candidate, row);
            }
        }
    }
    return QPoint(-1, -1);
}

int TaggingFormatsSettingEditorWidget::cellMode(const QTableWidgetItem *item)
{
    if (!isEnabledCell(item))
        return TagTypeMode::Keep;
    return item->data(Qt::UserRole).toInt();
}

void TaggingFormatsSettingEditorWidget::setCellMode(QTableWidgetItem *item, int mode)
{
    if (!isEnabledCell(item))
        return;
    // Stored before the range check, so a mode outside 0 to 2 is still handed back by store()
    // unchanged.
    item->setData(Qt::UserRole, mode);
    // A mode this editor never writes keeps the look it had.
    if (mode < 0 || mode > 2)
        return;
    item->setData(Qt::DecorationRole, loadIcon(QLatin1String(Modes[mode].icon)));
    item->setToolTip(modeText(mode));
}

// Gives null for a type without a row or column; load() relies on setCellMode() ignoring that.
QTableWidgetItem *TaggingFormatsSettingEditorWidget::cell(int fileType, int tagType) const
{
    const int row = int(fileTypes.indexOf(fileType));
    const int column = int(tagTypes.indexOf(tagType));
    if (row < 0 || column < 0)
        return nullptr;
    return table->item(row, column);
}

void TaggingFormatsSettingEditorWidget::onItemClicked(QTableWidgetItem *item)
{
    if (!isEnabledCell(item))
        return;
    const int mode = cellMode(item);
    if (mode < 0 || mode > 2)
        return;
    // Steps 0 to 1, 1 to 2 and 2 back to 0.
    setCellMode(item, (mode + 1) % 3);
    Q_EMIT valueChanged();
}

// Cells the loaded options do not mention keep their present mode. setCellMode() sends no signal,
// so valueChanged() goes out once, after the last cell.
void TaggingFormatsSettingEditorWidget::load()
{
    const TaggingSettings::TagTypeOptions options = TaggingSettings::loadWrittenTagTypes(key());
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        for (const TagTypeOption &option : it.value())
            setCellMode(cell(it.key(), option.tagType), option.mode);
    }
    Q_EMIT valueChanged();
}

void TaggingFormatsSettingEditorWidget::store()
{
    TaggingSettings::TagTypeOptions options;
    for (int row = 0; row < fileTypes.size(); ++row) {
        for (int column = 0; column < tagTypes.size(); ++column) {
            const QTableWidgetItem *item = table->item(row, column);
            // Every enabled cell is passed on, whether or not it differs from the default; a row
            // without one gets no entry.
            if (isEnabledCell(item))
                options[fileTypes.at(row)].append(TagTypeOption{tagTypes.at(column), cellMode(item)});
        }
    }
    TaggingSettings::saveWrittenTagTypes(options, key());
}
