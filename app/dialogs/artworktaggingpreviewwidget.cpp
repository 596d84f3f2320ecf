/*
 * Previews what a change does to the artwork of each file under the chosen merge mode.
 * setOperation() supplies the files, setupGui() works out the columns, and updateGui() fills the
 * cells. A column stands for one image slot, a picture type repeated as often as the fullest file
 * needs. Another merge mode can change the number of slots and so rebuilds the table, while the
 * controls of the preview table only refill it. The operation receives the mode in applyChoice().
 */
#include "app/dialogs/artworktaggingpreviewwidget.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMap>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/modeldatatypetreeview.h"
#include "app/dialogs/taggingpreviewtablewidget.h"
#include "app/dialogs/taggingpreviewwidget.h"
#include "app/model/datatypevalues.h"
#include "app/operations/modelupdateoperation.h"
#include "libcore/io/paths.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libgui/tables/exttablewidget.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"

namespace {

constexpr int RowHeight = 32;
// The order is significant: mergeMode() returns the button's index plus one, so the first entry is
// mode 1.
constexpr quint32 ModeTextIds[4] = {MergeReplaceTextId, MergeLargerImagesTextId, MergeKeepExistingTextId,
                                    MergeAddImagesTextId};

// Returns -1 for items that are not artwork, which the callers use to skip them.
int pictureTypeOf(const TagItem *item)
{
    const auto *artwork = dynamic_cast<const ArtworkTagItem *>(item);
    return artwork ? artwork->pictureType : -1;
}

// Raises each picture type's count to the number of images of that type in the list.
void collectMaxCounts(const QList<TagItem *> &items, QMap<int, int> &counts)
{
    // Counted for this list alone before comparing, because counts holds a maximum and not a sum:
    // two images of a type in one file and three in the next make 3, not 5.
    QMap<int, int> own;
    for (const TagItem *item : items) {
        const int type = pictureTypeOf(item);
        if (type >= 0)
            ++own[type];
    }
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        counts[it.key()] = std::max(counts.value(it.key()), it.value());
}

} // namespace

ArtworkTaggingPreviewWidget::ArtworkTaggingPreviewWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    auto *modeBox = new QGroupBox(upperCaseFirst(textForId(TaggingPreviewArtworkModeTextId)));
    auto *modeLayout = new QVBoxLayout(modeBox);
    for (int i = 0; i < 4; ++i) {
        modeButtons[i] = new QRadioButton(upperCaseFirst(textForId(ModeTextIds[i])));
        modeLayout->addWidget(modeButtons[i]);
        connect(modeButtons[i], &QRadioButton::clicked, this, &ArtworkTaggingPreviewWidget::setupGui);
    }
    // setChecked() does not emit clicked(), so this does not run setupGui().
    modeButtons[0]->setChecked(true);
    modeLayout->addStretch();
    layout->addWidget(modeBox);
    previewTable = new TaggingPreviewTableWidget;
    previewTable->table->verticalHeader()->setDefaultSectionSize(RowHeight);
    layout->addWidget(previewTable, 1);
    connect(previewTable, &TaggingPreviewTableWidget::previewChanged, this,
            &ArtworkTaggingPreviewWidget::updateGui);
}

// Keeps the pointer for all later refreshes. With null the table stays as it is and the refresh
// methods return early.
void ArtworkTaggingPreviewWidget::setOperation(ModelUpdateOperation *newOperation)
{
    operation = newOperation;
    if (!operation)
        return;
    files = previewFilesOf(operation);
    setupGui();
}

// Modes count from 1; 0 means that no button is checked.
int ArtworkTaggingPreviewWidget::mergeMode() const
{
    for (int i = 0; i < 4; ++i) {
        if (modeButtons[i]->isChecked())
            return i + 1;
    }
    return 0;
}

void ArtworkTaggingPreviewWidget::applyChoice()
{
    if (operation)
        operation->applyMergeMode(ModelDataType(ModelDataType::CategoryTagItem, ArtworkTagItem::Type),
                                  mergeMode());
}

// Tells which image of its type a column shows, by counting equal types to its left: for columns
// 3, 3, 4 the results are 0, 1, 0.
int ArtworkTaggingPreviewWidget::columnOccurrence(int column) const
{
    if (column < 0 || column >= columns.size())
        return 0;
    return int(std::count(columns.cbegin(), columns.cbegin() + column, columns.at(column)));
}

TagItem *ArtworkTaggingPreviewWidget::nthOfPictureType(const QList<TagItem *> &items, int pictureType, int n)
{
    for (TagItem *item : items) {
        // n is only decremented on a matching type, because && skips the right side otherwise.
        // With n = 1 the first match is passed over and the second returned; with too few matches
        // the result is null.
        if (pictureTypeOf(item) == pictureType && n-- == 0)
            return item;
    }
    return nullptr;
}

void ArtworkTaggingPreviewWidget::beforeAndAfter(AudioFile *file, QList<TagItem *> &before,
                                                 QList<TagItem *> &after) const
{
    // Only files with a tag copy in the operation have a separate before and after. For the others
    // both lists hold the same pointers, so updateGui() finds no change.
    if (operation->tagCopies().contains(file)) {
        before = operation->snapshotItems(file, ArtworkTagItem::Type);
        after = operation->mergedItems(file, ArtworkTagItem::Type, mergeMode());
    } else {
        const AudioTag *tag = file->combinedTag();
        before = tag ? tag->items(ArtworkTagItem::Type) : QList<TagItem *>();
        after = before;
    }
}

void ArtworkTaggingPreviewWidget::setupGui()
{
    if (!operation)
        return;
    // Both states are counted, so switching between old and new never needs other columns: a file
    // with one cover before and two after gets two.
    QMap<int, int> counts;
    for (AudioFile *file : std::as_const(files)) {
        QList<TagItem *> before, after;
        beforeAndAfter(file, before, after);
        collectMaxCounts(before, counts);
        collectMaxCounts(after, counts);
    }
    columns.clear();
    for (int type : ArtworkTagItem::pictureTypeOrder()) {
        for (int i = 0; i < counts.value(type); ++i)
            columns.append(type);
    }

    ExtTableWidget *table = previewTable->table;
    table->clear();
    table->setRowCount(int(files.size()));
    // One more column for the file name in front and one with an empty header at the end.
    table->setColumnCount(int(columns.size()) + 2);
    QStringList labels{upperCaseFirst(textForId(TaggingPreviewFileColumnTextId))};
    for (int type : std::as_const(columns))
        labels.append(upperCaseFirst(ArtworkTagItem::pictureTypeName(type)));
    labels.append(QString());
    table->setHorizontalHeaderLabels(labels);
    static const QIcon icon = loadIcon(QStringLiteral("audioFile"));
    for (int row = 0; row < files.size(); ++row) {
        // The slash is removed first because QFileInfo::fileName() is empty for a path that ends
        // in one.
        table->setItem(row, 0,
                       new QTableWidgetItem(
                           icon, visibleName(QFileInfo(withoutTrailingSlash(files.at(row)->filePath())).fileName())));
    }
    updateGui();
}

void ArtworkTaggingPreviewWidget::updateGui()
{
    if (!operation)
        return;
    const QBrush brush = modifiedCellBrush();
    const bool showNew = previewTable->showNewButton->isChecked();
    const bool highlight = previewTable->highlightBox->isChecked();
    ExtTableWidget *table = previewTable->table;
    for (int row = 0; row < files.size(); ++row) {
        QList<TagItem *> before, after;
        beforeAndAfter(files.at(row), before, after);
        for (int column = 0; column < columns.size(); ++column) {
            const int type = columns.at(column);
            const int n = columnOccurrence(column);
            TagItem *old = nthOfPictureType(before, type, n);
            TagItem *now = nthOfPictureType(after, type, n);
            bool isChanged;
            // The same pointer is unchanged without comparing contents, and a copy with equal
            // contents does not count as a change either. An image missing afterwards is a change
            // only if there was one before.
            if (now)
                isChanged = now != old && (!old || !now->equals(old));
            else
                isChanged = old != nullptr;
            // Unchanged cells show the old image in both views. A removed image gives null in the
            // new view, hence an empty cell.
            const TagItem *shown = isChanged && showNew ? now : old;
            QTableWidgetItem *item = table->item(row, column + 1);
            // Cells are created on the first fill and reused by later refreshes.
            if (!item) {
                item = new QTableWidgetItem;
                table->setItem(row, column + 1, item);
            }
            // Both roles are written every time, with an empty QVariant where nothing applies, so
            // that a reused cell loses its earlier text or highlight.
            item->setData(Qt::DisplayRole, shown ? tagItemValue(*shown, Qt::DisplayRole) : QVariant());
            item->setData(Qt::BackgroundRole, isChanged && highlight ? QVariant(brush) : QVariant());
        }
    }
    // Comes last, as the widths depend on the texts just set.
    fitViewColumnsToContents(table);
}
