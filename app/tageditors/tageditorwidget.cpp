/*
 * Keeps the factories of the tag editors and the shared editing state behind them. setSelection
 * loads a range of values of one item type; until something changes, rows read straight from the
 * files' tags. The first change to a file gives it a list in m_changedItems, commitInput writes
 * the inputs into items the editor owns, and applyTo puts copies of them into the working tags of
 * an operation. m_loadedRows links the visible rows to the loaded positions and must change
 * together with those lists. Editing start and end arrive as events, which event() checks against
 * the visits the event filter tracks.
 */
#include "app/tageditors/tageditorwidget.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>

#include "app/operations/modelupdateoperation.h"
#include "app/tageditors/tageditorregistration.h"
#include "app/tageditors/tageditorwidgeteventfilter.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/editing/tageditorregistry.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

namespace {

struct FactoryRegistries {
    QHash<int, TagEditorWidget::AbstractFactory *> byItemType;
    QHash<int, TagEditorWidget::AbstractFactory *> byDataType;
};

FactoryRegistries &registries()
{
    static FactoryRegistries instance;
    return instance;
}

// Placeholders shown in narrow inputs would be cut off; those stay empty instead.
constexpr int PlaceholderMinimumWidth = 99;

QString placeholderText()
{
    return upperCaseFirst(textForId(MixedValuesTextId));
}

// The files of a selection in the order of its map. The editors of a dock get the same
// selection one after the other: they share one list instead of a copy each.
QList<AudioFile *> filesOf(const AudioFileSelection &selection)
{
    // The static copy keeps the map's shared data alive, so no other map can turn up at the same
    // address and pass for it. A selection that changes its map detaches from the copy and fails
    // the check, which rebuilds the list.
    static QHash<AudioFile *, QSet<ModelDataType>> lastMap;
    static QList<AudioFile *> lastFiles;
    if (!selection.dataTypesByFile().isSharedWith(lastMap)) {
        lastMap = selection.dataTypesByFile();
        lastFiles = lastMap.keys();
    }
    return lastFiles;
}

// Whether two selections hold the same files. The editors of a dock ask it one after the
// other for the same two selections: the answer is kept for the next.
bool haveSameFiles(const AudioFileSelection &a, const AudioFileSelection &b)
{
    const auto &mapA = a.dataTypesByFile();
    const auto &mapB = b.dataTypesByFile();
    if (mapA.isSharedWith(mapB))
        return true;
    if (mapA.size() != mapB.size())
        return false;
    static QHash<AudioFile *, QSet<ModelDataType>> lastA;
    static QHash<AudioFile *, QSet<ModelDataType>> lastB;
    static bool lastResult = false;
    if (mapA.isSharedWith(lastA) && mapB.isSharedWith(lastB))
        return lastResult;
    lastA = mapA;
    lastB = mapB;
    // The sizes are equal at this point, so finding each file of a in b proves the sets equal. The
    // data types stored with the files are not compared.
    lastResult =
        std::all_of(mapA.keyBegin(), mapA.keyEnd(), [&](AudioFile *file) { return mapB.contains(file); });
    return lastResult;
}

} // namespace

bool TagEditorWidget::AbstractFactory::isAvailable(int mode) const
{
    if (mode == InlineMode)
        return inlineEditor;
    if (mode == DockMode)
        return dockEditor;
    return true;
}

void TagEditorWidget::registerTagEditorFactory(bool byItemType, int key, AbstractFactory *factory,
                                               bool inlineEditor, bool dockEditor)
{
    factory->inlineEditor = inlineEditor;
    factory->dockEditor = dockEditor;
    auto &registry = byItemType ? registries().byItemType : registries().byDataType;
    if (registry.contains(key))
        return;
    registry.insert(key, factory);
    QList<int> modes{SingleValueMode, AppendMode, MultiValueMode};
    if (inlineEditor)
        modes.prepend(InlineMode);
    if (dockEditor)
        modes.append(DockMode);
    if (byItemType)
        TagEditorRegistry::registerItemTypeEditor(key, modes);
    else
        TagEditorRegistry::registerDataTypeEditor(key, modes);
}

TagEditorWidget::AbstractFactory *TagEditorWidget::findFactory(int itemType)
{
    registerTagEditors();
    const FactoryRegistries &r = registries();
    // An editor made for the item type wins over the general one for its data type; with neither
    // the result is null.
    if (AbstractFactory *factory = r.byItemType.value(itemType))
        return factory;
    return r.byDataType.value(TagItem::dataTypeOf(itemType));
}

bool TagEditorWidget::hasEditor(int itemType, int mode)
{
    const AbstractFactory *factory = findFactory(itemType);
    return factory && factory->isAvailable(mode);
}

TagEditorWidget *TagEditorWidget::createEditor(int itemType, int mode, QWidget *parent)
{
    if (!hasEditor(itemType, mode))
        return nullptr;
    TagEditorWidget *editor = findFactory(itemType)->create(itemType, mode, parent);
    editor->updateGui();
    return editor;
}

bool TagEditorWidget::isMultiValueItemType(int itemType)
{
    switch (itemType) {
    case TagItemType::AlbumArtist:
    case TagItemType::AlbumArtistSortName:
    case TagItemType::Artist:
    case TagItemType::ArtistSortName:
    case TagItemType::Artwork:
    case TagItemType::Comment:
    case TagItemType::EncapsulatedObject:
    case TagItemType::Genre:
    case TagItemType::Language:
    case TagItemType::Mood:
    case TagItemType::OriginalArtist:
    case TagItemType::Private:
    case TagItemType::UserDefinedLink:
    case TagItemType::UserDefinedText:
        return true;
    default:
        return false;
    }
}

int TagEditorWidget::maxItemCount(int itemType, const AudioFileSelection &selection)
{
    int result = 0;
    for (AudioFile *file : filesOf(selection)) {
        if (const AudioTag *tag = file->combinedTag())
            result = qMax(result, tag->itemCount(itemType));
    }
    return result;
}

// Prepares an input for a single value or marks it as mixed. Enabling discards what a text input
// held, so a caller that has a value must write it afterwards.
void TagEditorWidget::setInputWidgetEnabled(QWidget *input, bool enabled)
{
    if (!input)
        return;
    input->setEnabled(enabled);
    const QString placeholder = placeholderText();
    if (auto *label = qobject_cast<QLabel *>(input)) {
        label->setText(enabled ? QString() : placeholder);
    } else if (auto *lineEdit = qobject_cast<QLineEdit *>(input)) {
        lineEdit->setText(!enabled && lineEdit->maximumWidth() > PlaceholderMinimumWidth ? placeholder
                                                                                         : QString());
    } else if (auto *combo = qobject_cast<QComboBox *>(input)) {
        if (QLineEdit *edit = combo->lineEdit())
            edit->setText(!enabled && combo->maximumWidth() > PlaceholderMinimumWidth ? placeholder
                                                                                      : QString());
        else
            combo->setCurrentIndex(enabled ? 0 : -1);
    } else if (auto *spinBox = qobject_cast<QSpinBox *>(input)) {
        if (enabled) {
            spinBox->setSpecialValueText(QString());
        } else {
            spinBox->setSpecialValueText(placeholder);
            // A spin box shows its special text only at its minimum, so the value has to go there.
            spinBox->setValue(spinBox->minimum());
            // A spin box is sized for its numbers: widen it so the placeholder is not cut off
            // (room for the frame and the arrow buttons besides the text).
            const int wanted = spinBox->fontMetrics().horizontalAdvance(placeholder)
                + spinBox->style()->pixelMetric(QStyle::PM_SpinBoxFrameWidth) * 2 + 2 * spinBox->height() / 3
                + 8;
            // A placeholder of 80 pixels with a frame of 2 and a height of 24 needs 80 + 4 + 16 +
            // 8 = 108. The upper bound keeps the minimum width from passing the maximum.
            if (spinBox->maximumWidth() > PlaceholderMinimumWidth && spinBox->minimumWidth() < wanted)
                spinBox->setMinimumWidth(qMin(wanted, spinBox->maximumWidth()));
        }
    } else if (auto *plainText = qobject_cast<QPlainTextEdit *>(input)) {
        if (!enabled && plainText->maximumWidth() > PlaceholderMinimumWidth)
            plainText->setPlainText(placeholder);
        else
            plainText->clear();
    } else if (auto *checkBox = qobject_cast<QCheckBox *>(input)) {
        checkBox->setCheckState(enabled ? Qt::Unchecked : Qt::PartiallyChecked);
    } else if (auto *table = qobject_cast<QTableWidget *>(input)) {
        if (enabled) {
            table->setRowCount(0);
        } else {
            table->setRowCount(1);
            for (int column = 0; column < table->columnCount(); ++column)
                table->setItem(0, column, new QTableWidgetItem(placeholder));
        }
    }
}

QEvent::Type TagEditorWidget::editingStartedEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

QEvent::Type TagEditorWidget::editingFinishedEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

TagEditorWidget::TagEditorWidget(int itemType, int mode, QWidget *parent)
    : QWidget(parent),
      m_itemType(itemType),
      m_mode(mode)
{
    gridLayout = new QGridLayout(this);
    gridLayout->setContentsMargins(0, 0, 0, 0);
}

TagEditorWidget::~TagEditorWidget() = default;

void TagEditorWidget::setSelection(const AudioFileSelection &selection, int first, int count)
{
    m_selection = selection;
    // With both defaults, files with 2 and 5 values start at position 5 in AppendMode, behind the
    // fullest file, and load nothing. In MultiValueMode they load 5 rows from 0, or 3 when first
    // is 2. InlineMode and SingleValueMode load one row even if no file has a value.
    if (first == -1)
        first = m_mode == AppendMode ? maxItemCount(m_itemType, selection) : 0;
    first = qMax(0, first);
    if (m_mode == InlineMode || m_mode == SingleValueMode)
        count = 1;
    else if (m_mode == AppendMode)
        count = 0;
    else if (count == -1)
        count = qMax(0, maxItemCount(m_itemType, selection) - first);
    count = qMax(0, count);
    m_first = first;
    m_count = count;
    m_rowCount = count;

    // This also empties m_files and m_loadedRows, so it has to come before they are filled;
    // earlier edits not yet applied are dropped here.
    clearItems();
    m_files = filesOf(selection);
    for (int row = 0; row < count; ++row)
        m_loadedRows.append(row);
    updateGui();
    // Reset after updateGui, so marks set while the inputs are filled do not count as the user's.
    m_touched = false;
    m_loadKept = false;
    m_keptThroughDockEdit = false;
}

// Tells whether the loaded rows may survive a model update that changed the given item types. They
// may not if this editor's type is among them or it holds changed items. An editor that was
// touched or is the current one keeps its rows only while s_dockEdits is above zero.
bool TagEditorWidget::keepLoadAcrossUpdate(const QSet<int> &changedItemTypes)
{
    const bool untouched = !m_touched && TagEditorWidgetEventFilter::instance()->currentTagEditor() != this;
    m_loadKept = !m_selection.isEmpty() && !changedItemTypes.contains(m_itemType) && m_changedItems.isEmpty()
        && (untouched || s_dockEdits > 0);
    m_keptThroughDockEdit = m_loadKept && !untouched;
    return m_loadKept;
}

// Takes over a new selection without loading it again if keepLoadAcrossUpdate allowed it and the
// files are the same. The permission is used up by the call, except after a dock edit. On false
// the selection and rows are unchanged.
bool TagEditorWidget::resumeKeptLoad(const AudioFileSelection &selection)
{
    const bool kept = m_loadKept && (!m_touched || m_keptThroughDockEdit) && m_changedItems.isEmpty();
    const bool throughDockEdit = m_keptThroughDockEdit;
    m_loadKept = false;
    m_keptThroughDockEdit = false;
    if (!kept || selection.isEmpty() || !haveSameFiles(m_selection, selection))
        return false;
    m_selection = selection;
    m_files = filesOf(selection);
    // The selection that follows an edit may come more than once (from the model and from
    // the table): what the user opened stays until an update changes more.
    m_loadKept = m_keptThroughDockEdit = throughDockEdit;
    return true;
}

void TagEditorWidget::clearItems()
{
    for (const QList<TagItem *> &items : std::as_const(m_changedItems)) {
        for (TagItem *item : items) {
            // The lists mix the editor's clones with items that belong to a tag; deleting the
            // latter would damage the tag.
            if (ownsItem(item))
                delete item;
        }
    }
    m_changedItems.clear();
    m_loadedRows.clear();
    m_files.clear();
}

const TagItem *TagEditorWidget::loadedItem(AudioFile *file, int row) const
{
    return m_selection.dataTypesByFile().contains(file) ? tagItemAtRow(file, row) : nullptr;
}

// Translates a row to a position in the tag. With m_first 2 and m_loadedRows 0, -1, 1, row 2 is
// the value at position 3, while row 1 was inserted later and has no loaded value.
const TagItem *TagEditorWidget::tagItemAtRow(AudioFile *file, int row) const
{
    if (row < 0 || row >= m_loadedRows.size() || m_loadedRows.at(row) < 0)
        return nullptr;
    const AudioTag *tag = file->combinedTag();
    return tag ? tag->item(m_itemType, m_first + m_loadedRows.at(row)) : nullptr;
}

TagItem *TagEditorWidget::workingItem(AudioFile *file, int row) const
{
    if (row < 0 || row >= m_loadedRows.size())
        return nullptr;
    const auto changed = m_changedItems.constFind(file);
    // Once a file has a list, it decides alone: a null entry means the value is gone or not yet
    // entered, and the tag is not asked again.
    if (changed != m_changedItems.constEnd())
        return changed->value(row);
    // Unchanged entries are the tag's items, which the editor never changes.
    return const_cast<TagItem *>(loadedItem(file, row));
}

TagItem *TagEditorWidget::selectedFileItem(AudioFile *file, int row) const
{
    if (!m_changedItems.isEmpty())
        return workingItem(file, row);
    return const_cast<TagItem *>(tagItemAtRow(file, row));
}

QList<TagItem *> &TagEditorWidget::changedItems(AudioFile *file)
{
    auto changed = m_changedItems.find(file);
    if (changed == m_changedItems.end()) {
        // The list is complete before it enters the hash, because workingItem looks there first
        // and would otherwise find the unfinished list. The returned reference is good only until
        // the next insertion.
        QList<TagItem *> items;
        items.reserve(m_loadedRows.size());
        for (int row = 0; row < m_loadedRows.size(); ++row)
            items.append(workingItem(file, row));
        changed = m_changedItems.insert(file, items);
    }
    return *changed;
}

void TagEditorWidget::setWorkingItem(AudioFile *file, int row, TagItem *item)
{
    QList<TagItem *> &items = changedItems(file);
    if (row >= 0 && row < items.size())
        items[row] = item;
}

QList<TagItem *> TagEditorWidget::itemsAtRow(int row) const
{
    QList<TagItem *> result;
    result.reserve(m_files.size());
    for (AudioFile *file : m_files)
        result.append(selectedFileItem(file, row));
    return result;
}

bool TagEditorWidget::ownsItem(const TagItem *item) const
{
    return item && item->parent() == this;
}

// Moves the inputs' content into the working items, for modified rows only. An item of the tag is
// cloned before it is written, so the files keep their values until applyTo; an emptied row
// becomes a null entry.
void TagEditorWidget::commitInput()
{
    markTouched();
    readInputValues();
    for (AudioFile *file : std::as_const(m_files)) {
        for (int i = 0; i < m_loadedRows.size(); ++i) {
            if (!isRowModified(file, i))
                continue;
            TagItem *item = workingItem(file, i);
            if (!isRowEmpty(file, i)) {
                if (!item) {
                    item = TagItem::create(m_itemType, this);
                    if (!item)
                        continue;
                } else if (!ownsItem(item)) {
                    item = item->clone(this);
                }
                writeRow(item, file, i);
                setWorkingItem(file, i, item);
            } else if (item) {
                // The entry is cleared before the item is deleted, so no list points to a deleted
                // item.
                setWorkingItem(file, i, nullptr);
                if (ownsItem(item))
                    delete item;
            }
        }
    }
}

// Compares the non-null entries with the tag's values one after the other. With A, B, C loaded and
// B emptied, C is compared with B and the file counts as modified. With C emptied instead, both
// comparisons match, and the check at the end finds 3 values where 2 are left.
bool TagEditorWidget::isFileModified(AudioFile *file) const
{
    const AudioTag *tag = file->combinedTag();
    int i = m_first;
    for (int row = 0; row < m_loadedRows.size(); ++row) {
        const TagItem *entry = workingItem(file, row);
        if (!entry)
            continue;
        if (!tag)
            return true;
        const TagItem *existing = tag->item(m_itemType, i);
        if (!existing || isItemChanged(entry, existing))
            return true;
        ++i;
    }
    if (!tag)
        return false;
    // A value that is no longer there was removed.
    return i < m_first + m_count && tag->itemCount(m_itemType) > i;
}

bool TagEditorWidget::isItemChanged(const TagItem *entry, const TagItem *existing) const
{
    return !entry->equals(existing);
}

// Not a mere query: it commits the inputs first, so working items may be created or deleted.
bool TagEditorWidget::isModified()
{
    commitInput();
    for (AudioFile *file : std::as_const(m_files)) {
        if (isFileModified(file))
            return true;
    }
    return false;
}

void TagEditorWidget::applyTo(ModelUpdateOperation *operation)
{
    commitInput();
    for (AudioFile *file : std::as_const(m_files)) {
        // Files the edit leaves as they are get no working tag, so nothing of theirs changes.
        if (!isFileModified(file))
            continue;
        AudioTag *tag = operation->workingTag(file);
        // Backwards, so a removal does not shift the positions still to be removed. m_count can
        // come from the fullest file, so n may lie behind this file's last value.
        for (int n = m_first + m_count - 1; n >= m_first; --n)
            tag->removeItem(m_itemType, n);
        // Counts only the values written, so emptied rows leave no gap. With A, B, C, D in the
        // tag, m_first 1, m_count 2 and X as the only entry, the result is A, X, D.
        int i = m_first;
        for (int row = 0; row < m_loadedRows.size(); ++row) {
            const TagItem *entry = workingItem(file, row);
            if (!entry)
                continue;
            // Copies: the editor keeps its own items, so no host reaches an item the tag owns.
            tag->insertItem(entry->clone(), i);
            ++i;
        }
    }
    operation->setDescription(m_description);
}

bool TagEditorWidget::event(QEvent *event)
{
    if (event->type() != editingStartedEventType() && event->type() != editingFinishedEventType())
        return QWidget::event(event);
    // An event that carries no visit gives null here and skips the visit checks below.
    const auto *visit = dynamic_cast<const VisitEvent *>(event);
    TagEditorWidgetEventFilter *filter = TagEditorWidgetEventFilter::instance();
    if (event->type() == editingStartedEventType()) {
        // The user may have left again before it came.
        if (visit && !filter->isCurrentVisit(this, visit->visit))
            return true;
        markTouched();
        onEditingStarted(event);
        return true;
    }
    if (visit) {
        // Posted as the user left. The visit's edit may be in already (a command, a new
        // selection, the end of an editor left before), or the user has come back and the
        // visit goes on: what was typed then is applied when the user leaves again.
        if (!filter->isLeftVisit(this, visit->visit))
            return true;
        // The editors of the docks left before this one end first.
        if (m_mode != InlineMode && !isApplyingDockEdit()) {
            filter->finishLeftEditors();
            return true;
        }
        filter->forgetLeftVisit(this, visit->visit);
    }
    finishEditing(event);
    return true;
}

QWidget *TagEditorWidget::refusedInput() const
{
    return nullptr;
}

void TagEditorWidget::showInputRefusal(QWidget *input)
{
    Q_UNUSED(input)
}

bool TagEditorWidget::explainRefusedInput()
{
    QWidget *input = refusedInput();
    if (!input)
        return false;
    input->setFocus(Qt::OtherFocusReason);
    showInputRefusal(input);
    return true;
}

bool TagEditorWidget::openMixedRowAt(QWidget *widget)
{
    Q_UNUSED(widget)
    return false;
}

// Emits the signal from the event loop, after the current handler has returned. If the editor is
// deleted before that, Qt drops the call.
void TagEditorWidget::finishEditingLater()
{
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT editingFinished(this); }, Qt::QueuedConnection);
}

void TagEditorWidget::updateGui()
{
    setEnabled(!m_selection.isEmpty());
}

void TagEditorWidget::insertRow(const TagItem *item, int row)
{
    markTouched();
    row = qBound(0, row, int(m_loadedRows.size()));
    // A row with a value gives every file an entry of its own.
    if (item) {
        // Must run while m_loadedRows still has its old length, from which changedItems sizes a
        // new list; the loop below then adds the entry to each.
        for (AudioFile *file : std::as_const(m_files))
            changedItems(file);
    }
    for (QList<TagItem *> &items : m_changedItems)
        items.insert(row, item ? item->clone(this) : nullptr);
    // The -1 marks a row without a loaded value. m_count stays as it is, because applyTo needs the
    // number of positions loaded at first.
    m_loadedRows.insert(row, -1);
    ++m_rowCount;
}

void TagEditorWidget::onRowMoved(int from, int to)
{
    markTouched();
    if (from < 0 || from >= m_loadedRows.size() || to < 0 || to >= m_loadedRows.size())
        return;
    for (QList<TagItem *> &items : m_changedItems)
        items.move(from, to);
    // Files without a list follow through this mapping: 0, 1, 2 becomes 1, 2, 0 when row 0 moves
    // to 2.
    m_loadedRows.move(from, to);
}

void TagEditorWidget::onRowRemoved(int row)
{
    markTouched();
    if (row >= 0 && row < m_loadedRows.size()) {
        for (QList<TagItem *> &items : m_changedItems) {
            TagItem *item = items.takeAt(row);
            if (ownsItem(item))
                delete item;
        }
        // The removed value leaves the mapping, while m_count still covers its position: applyTo
        // clears the whole loaded range and writes back the remaining rows.
        m_loadedRows.removeAt(row);
    }
    m_rowCount = qMax(0, m_rowCount - 1);
}

// Does nothing here; commitInput calls it before it looks at the rows.
void TagEditorWidget::readInputValues()
{
}

void TagEditorWidget::onEditingStarted(QEvent *event)
{
    Q_UNUSED(event)
}

void TagEditorWidget::finishEditing(QEvent *event)
{
    Q_UNUSED(event)
    Q_EMIT editingFinished(this);
}
