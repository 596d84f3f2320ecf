/*
 * Merges the node trees of the added browsables into one tree widget and keeps a single current
 * path in step between the tree and its sources. A new current item runs through
 * onCurrentItemChanged to the browsables and out as pathChanged, while a source's own change comes
 * in through setPath. When a source reports new data, updateTree rebuilds all items, and
 * itemsByPath is the index that finds an item again by its path.
 */
#include "app/shell/displayfilterdockwidget.h"

#include "app/model/browsingnode.h"
#include "app/model/ibrowsable.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/dockinputkeeper.h"
#include "app/shell/shelltextids.h"
#include "libgui/icons/icons.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/widgets/exttreewidget.h"

namespace {
QStringList itemPath(const QTreeWidgetItem *item)
{
    return item ? item->data(0, Qt::UserRole).toStringList() : QStringList();
}
} // namespace

DisplayFilterDockWidget::DisplayFilterDockWidget(QWidget *parent)
    : ExtDockWidget(parent)
{
    setWindowTitle(upperCaseFirst(textForId(DisplayFilterDockTitleTextId)));
    setMinimumSize(200, 50);
    setFeatures(DockWidgetClosable | DockWidgetMovable);
    static const QIcon titleIcon = loadIcon(QStringLiteral("folder"));
    icon = titleIcon;
    // QMainWindow::saveState and restoreState tell docks apart by object name.
    setObjectName(QString::fromLatin1(metaObject()->className()));
    tree = new ExtTreeWidget(this);
    setWidget(tree);
    tree->setIconSize(QSize(defaultIconSize(), defaultIconSize()));
    connect(tree, &QTreeWidget::currentItemChanged, this, &DisplayFilterDockWidget::onCurrentItemChanged);
}

void DisplayFilterDockWidget::addBrowsable(IBrowsable *browsable)
{
    // The tree is not rebuilt here: the new source's nodes show after the next updateTree().
    m_browsables.append(browsable);
    QObject *object = browsable->browsableObject();
    connect(object, SIGNAL(dataChanged()), this, SLOT(updateTree()));
    connect(object, SIGNAL(pathChanged(QStringList)), this, SLOT(setPath(QStringList)));
}

void DisplayFilterDockWidget::setVisible(bool visible)
{
    ExtDockWidget::setVisible(visible);
    updateMainWindowActions();
}

bool DisplayFilterDockWidget::event(QEvent *event)
{
    // Delete, paste and the like typed in the tree act there, never on the table's cells.
    return DockInputKeeper::keepTableCommandKey(event) || ExtDockWidget::event(event);
}

void DisplayFilterDockWidget::onCurrentItemChanged()
{
    if (m_updating)
        return;
    const QStringList path = itemPath(tree->currentItem());
    if (path == m_currentPath)
        return;
    // Stored before the sources are told: a source that answers with its own pathChanged ends in
    // setPath with an equal path, which returns at once instead of looping.
    m_currentPath = path;
    for (IBrowsable *browsable : std::as_const(m_browsables))
        browsable->setPath(m_currentPath);
    Q_EMIT pathChanged(m_currentPath);
}

bool DisplayFilterDockWidget::setPath(const QStringList &path)
{
    if (path == m_currentPath)
        return true;
    if (path.isEmpty()) {
        tree->setCurrentItem(nullptr);
        m_currentPath.clear();
        return true;
    }
    QTreeWidgetItem *item = itemsByPath.value(path);
    if (!item)
        return false;
    // This fires onCurrentItemChanged at once, which passes the path on to the sources unless
    // updateTree is running.
    tree->setCurrentItem(item);
    m_currentPath = path;
    return true;
}

void DisplayFilterDockWidget::updateTree()
{
    // Clearing the tree can change its current item. Without this flag onCurrentItemChanged would
    // take that for a choice and send an empty path to the sources.
    m_updating = true;
    // Nodes are expanded unless the user collapsed them: only those are remembered.
    QSet<QStringList> collapsed;
    for (auto it = itemsByPath.cbegin(); it != itemsByPath.cend(); ++it) {
        if (it.value()->childCount() > 0 && !it.value()->isExpanded())
            collapsed.insert(it.key());
    }

    setUpdatesEnabled(false);
    // Deletes the items, so the pointers in itemsByPath dangle until the next line drops them. The
    // collapsed paths had to be read before.
    tree->clear();
    itemsByPath.clear();
    // Each top-level branch is built apart and goes into the tree whole: one insertion for
    // the tree instead of one per node (thousands of albums).
    QList<QTreeWidgetItem *> topLevel;
    for (IBrowsable *browsable : std::as_const(m_browsables)) {
        for (BrowsingNode *node : browsable->rootNodes())
            topLevel.append(createItem(node));
    }
    tree->addTopLevelItems(topLevel);
    // Nodes new since the last build stay expanded.
    tree->expandAll();
    for (const QStringList &path : std::as_const(collapsed)) {
        if (QTreeWidgetItem *item = itemsByPath.value(path))
            item->setExpanded(false);
    }

    const QStringList path = m_currentPath;
    // The reset makes the next call do its work: with m_currentPath unchanged, setPath would
    // return early and leave the new tree without a current item.
    setPath(QStringList());
    setPath(path);
    m_updating = false;
    setUpdatesEnabled(true);
}

QTreeWidgetItem *DisplayFilterDockWidget::createItem(BrowsingNode *node)
{
    auto *item = new QTreeWidgetItem(0);
    item->setText(0, node->displayText());
    item->setIcon(0, node->icon());
    const QStringList path = node->path();
    item->setData(0, Qt::UserRole, path);
    // Where two nodes have the same path, the one built last is the one found by it.
    itemsByPath.insert(path, item);
    for (BrowsingNode *child : node->children())
        item->addChild(createItem(child));
    return item;
}
