/*
 * Builds the tag editors of whole item categories, lays them out in tabs, hands them the selected
 * files and collects their changes. addCategory() files each editor under both its category and
 * its tab; loading goes through loadEditors(), and applyTo() writes the modified editors into an
 * operation. When only the current tab is loaded, setSelection() marks the other tabs stale and
 * loadTab() fills them once they are shown. Categories have to be added before a selection is set,
 * as a selection is not passed on to editors added later.
 */
#include "app/tageditors/multitageditorwidget.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/operations/audiofileselection.h"
#include "app/tageditors/linetageditorwidget.h"
#include "app/tageditors/tageditorwidget.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/tagitem.h"

namespace {

// Editors too large for a grid row get a tab of their own.
bool hasOwnTab(int itemType)
{
    switch (itemType) {
    case TagItemType::Artwork:
    case TagItemType::DiscToc:
    case TagItemType::EncapsulatedObject:
    case TagItemType::EventTiming:
    case TagItemType::InvolvedPeopleList:
    case TagItemType::Lyrics:
    case TagItemType::Private:
    case TagItemType::SynchronizedLyrics:
    case TagItemType::UserDefinedLink:
    case TagItemType::UserDefinedText:
        return true;
    default:
        return false;
    }
}

// A count shares the row of its number; -1 for item types that lead their own row.
int rowLeadOf(int itemType)
{
    switch (itemType) {
    case TagItemType::TrackCount:
        return TagItemType::TrackNumber;
    case TagItemType::DiscCount:
        return TagItemType::DiscNumber;
    case TagItemType::MovementCount:
        return TagItemType::MovementNumber;
    default:
        return -1;
    }
}

// Number types whose row a count may join; loadEditors() leaves the button column of these editors
// at its own width.
bool isRowLead(int itemType)
{
    return itemType == TagItemType::TrackNumber || itemType == TagItemType::DiscNumber
        || itemType == TagItemType::MovementNumber;
}

// Height of the grid's row 0, which stays empty because the editors start at row 1.
constexpr int GridTopSpacing = 20;

} // namespace

MultiTagEditorWidget::MultiTagEditorWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabWidget = new QTabWidget(this);
    tabWidget->setBackgroundRole(QPalette::Base);
    layout->addWidget(tabWidget);
    // Adding the first tab emits this signal too; loadTab() then finds no stale mark and does
    // nothing.
    connect(tabWidget, &QTabWidget::currentChanged, this, &MultiTagEditorWidget::loadTab);
}

// The tab widget comes to own the area, the area its content, and the content the layout. The grid
// passes through here while still empty: widgets put into it later become children of the content
// by way of the layout. The returned area is the tab's page and serves as its key in editorsByTab
// and m_staleTabs.
QScrollArea *MultiTagEditorWidget::addTab(QLayout *layout, const QString &title)
{
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    area->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setLayout(layout);
    area->setWidget(content);
    tabWidget->addTab(area, title);
    return area;
}

QScrollArea *MultiTagEditorWidget::addEditorTab(QWidget *editor, const QString &title)
{
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    // Aligned to the top, the editor is not stretched to the full height of the tab.
    layout->addWidget(editor, 0, Qt::AlignTop);
    return addTab(layout, title);
}

// Call it once per category: a second call would build new editors and replace the category's
// entry, so isModified() and applyTo() would miss the first set. Large editors get a tab each; the
// others share one grid tab, which is made when the first of them turns up, so a category of large
// editors alone has no grid.
void MultiTagEditorWidget::addCategory(int category)
{
    QList<TagEditorWidget *> created;
    QList<QScrollArea *> areas;
    QGridLayout *grid = nullptr;
    QScrollArea *gridArea = nullptr;
    // The row of each item type that leads one, so that a count can find the row of its number.
    QMap<int, QHBoxLayout *> rowLayouts;
    int r = 1;
    for (int type : TagItem::typesOfCategory(category)) {
        const int mode = TagEditorWidget::isMultiValueItemType(type) ? TagEditorWidget::MultiValueMode
                                                                     : TagEditorWidget::SingleValueMode;
        TagEditorWidget *editor = TagEditorWidget::createEditor(type, mode, this);
        if (!editor)
            continue;
        connect(editor, &TagEditorWidget::editingFinished, this, &MultiTagEditorWidget::editingFinished);
        connect(editor, &TagEditorWidget::editingCanceled, this, &MultiTagEditorWidget::editingCanceled);
        created.append(editor);
        if (hasOwnTab(type)) {
            const QString title = type == TagItemType::InvolvedPeopleList ? textForId(InvolvedPeopleTabTextId)
                                                                          : TagItem::typeName(type);
            areas.append(addEditorTab(editor, upperCaseFirst(title)));
            editorsByTab[areas.last()].append(editor);
            continue;
        }
        if (!grid) {
            grid = new QGridLayout;
            grid->setAlignment(Qt::AlignTop);
            grid->setRowMinimumHeight(0, GridTopSpacing);
            gridArea = addTab(grid, upperCaseFirst(TagItem::categoryName(category)));
            areas.append(gridArea);
        }
        editorsByTab[gridArea].append(editor);
        const int lead = rowLeadOf(type);
        // A count joins only if its number came earlier in the list and got an editor: TrackNumber
        // opens a row, and TrackCount then adds a separator and its own editor to it. Otherwise
        // the count falls through to a labelled row of its own.
        if (lead >= 0 && rowLayouts.contains(lead)) {
            QHBoxLayout *row = rowLayouts.value(lead);
            row->addWidget(new QLabel(textForId(NumberCountSeparatorTextId)));
            row->addWidget(editor);
            continue;
        }
        auto *label = new QLabel(upperCaseFirst(TagItem::typeName(type)));
        grid->addWidget(label, r, 0, Qt::AlignRight | Qt::AlignTop);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(editor);
        grid->addLayout(row, r, 1, Qt::AlignTop);
        rowLayouts.insert(type, row);
        ++r;
        // Labels one point smaller than the application's font, with a little room.
        setStyleSheet(QStringLiteral("QLabel { margin: 1px; font-size: %1pt; }")
                          .arg(QApplication::font().pointSize() - 1));
    }
    for (QScrollArea *area : std::as_const(areas)) {
        // Measured after the loop, when the tabs hold all their editors. The scroll bar's width is
        // added so that the content still fits across once a vertical bar takes its share.
        const int width = area->widget()->minimumSizeHint().width();
        area->widget()->setMinimumWidth(width);
        area->setMinimumWidth(width + area->verticalScrollBar()->sizeHint().width());
    }
    editors += created;
    editorsByCategory.insert(category, created);
}

// By default all categories load at once. Otherwise only the current tab loads, and the selection
// is kept for the tabs shown later.
void MultiTagEditorWidget::setSelection(const AudioFileSelection &selection)
{
    if (!m_loadsCurrentTabOnly) {
        for (auto it = editorsByCategory.constBegin(); it != editorsByCategory.constEnd(); ++it)
            setCategorySelection(it.key(), selection);
        return;
    }
    m_selection = selection;
    QWidget *current = tabWidget->currentWidget();
    const AudioFileSelection none(selection.model());
    for (auto it = editorsByTab.constBegin(); it != editorsByTab.constEnd(); ++it) {
        if (it.key() == current)
            continue;
        m_staleTabs.insert(it.key());
        // The items an editor holds may go with the next update of their files: editors of
        // the other tabs let go of them now rather than when their tab is shown.
        for (TagEditorWidget *editor : it.value()) {
            if (!editor->selection().isEmpty())
                editor->setSelection(none, -1, -1);
        }
    }
    // The current tab is loaded right below, so no mark may remain that would make loadTab() load
    // it again. Without tabs, current is null, its group is empty and nothing loads.
    m_staleTabs.remove(current);
    loadEditors(editorsByTab.value(current), selection);
}

bool MultiTagEditorWidget::releaseItems(const QSet<int> &changedItemTypes)
{
    const AudioFileSelection none(m_selection.model());
    // A stale tab shown before the next selection arrives now loads this empty one instead of
    // files whose tags have been replaced.
    m_selection = none;
    bool holdsFiles = false;
    for (TagEditorWidget *editor : std::as_const(editors)) {
        if (editor->selection().isEmpty())
            continue;
        if (editor->keepLoadAcrossUpdate(changedItemTypes))
            holdsFiles = true;
        else
            editor->setSelection(none, -1, -1);
    }
    return holdsFiles;
}

void MultiTagEditorWidget::loadTab(int index)
{
    QWidget *tab = tabWidget->widget(index);
    // remove() tests and clears the mark in one step, so a tab loads once per selection however
    // often it is shown. The index is -1 when no tab is left, which gives a null tab.
    if (tab && m_staleTabs.remove(tab))
        loadEditors(editorsByTab.value(tab), m_selection);
}

// Loads the category's editors at once, in hidden tabs too, and changes neither m_selection nor
// the stale marks.
void MultiTagEditorWidget::setCategorySelection(int category, const AudioFileSelection &selection)
{
    loadEditors(editorsByCategory.value(category), selection);
}

// Works in two passes because the widest button column is known only after the whole group has
// loaded. If the line editors report widths of 24, 48 and 24, each of them that is not a row lead
// is then given 48; a row lead still counts towards the maximum.
void MultiTagEditorWidget::loadEditors(const QList<TagEditorWidget *> &group,
                                       const AudioFileSelection &selection)
{
    int width = 0;
    for (TagEditorWidget *editor : group) {
        // An update that changed other fields left the editor as a new load would make it.
        if (!editor->resumeKeptLoad(selection))
            editor->setSelection(selection, -1, -1);
        if (auto *line = qobject_cast<LineTagEditorWidget *>(editor))
            width = qMax(width, line->buttonColumnWidth());
    }
    for (TagEditorWidget *editor : group) {
        auto *line = qobject_cast<LineTagEditorWidget *>(editor);
        if (line && !isRowLead(editor->itemType()))
            line->setButtonColumnWidth(width);
    }
}

bool MultiTagEditorWidget::isModified()
{
    for (auto it = editorsByCategory.constBegin(); it != editorsByCategory.constEnd(); ++it) {
        if (isCategoryModified(it.key()))
            return true;
    }
    return false;
}

// Stops at the first editor, in the order of creation, that refuses its input, so the user deals
// with one problem at a time.
bool MultiTagEditorWidget::explainRefusedInput()
{
    for (TagEditorWidget *editor : std::as_const(editors)) {
        if (!editor->refusedInput())
            continue;
        for (int i = 0; i < tabWidget->count(); ++i) {
            // The editor lies somewhere inside the scroll area that is the tab's page, so the tab
            // is found by ancestry and not by comparing pointers.
            if (tabWidget->widget(i)->isAncestorOf(editor))
                tabWidget->setCurrentIndex(i);
        }
        return editor->explainRefusedInput();
    }
    return false;
}

bool MultiTagEditorWidget::isCategoryModified(int category)
{
    for (TagEditorWidget *editor : editorsByCategory.value(category)) {
        if (editor->isModified())
            return true;
    }
    return false;
}

void MultiTagEditorWidget::applyTo(ModelUpdateOperation *operation)
{
    for (auto it = editorsByCategory.constBegin(); it != editorsByCategory.constEnd(); ++it)
        applyCategoryTo(it.key(), operation);
}

void MultiTagEditorWidget::applyCategoryTo(int category, ModelUpdateOperation *operation)
{
    for (TagEditorWidget *editor : editorsByCategory.value(category)) {
        if (editor->isModified())
            editor->applyTo(operation);
    }
}
