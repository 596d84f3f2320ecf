/*
 * Pairs a tree of pages with the page area of the common dialog and keeps the two in step.
 * setPages() fills the tree and the map from items to pages. A new current item leads through
 * onCurrentItemChanged() to setCurrentPage(), while showPage() works the other way and selects the
 * item of the page shown.
 */
#include "libgui/dialogs/treeviewdialog.h"

#include <QScrollArea>
#include <QTabWidget>

#include "libcore/platform/platformidentity.h"
#include "libgui/icons/icons.h"
#include "libgui/progress/dialogsizehints.h"
#include "libgui/widgets/exttreewidget.h"

TreeViewDialog::TreeViewDialog(QWidget *parent, Qt::WindowFlags flags)
    : CommonDialog(parent, flags)
{
    treeWidget = new ExtTreeWidget();
    setSideWidget(treeWidget);
    treeWidget->setMinimumWidth(250);
    static const QSize iconSize(defaultIconSize(), defaultIconSize());
    treeWidget->setIconSize(iconSize);
    connect(treeWidget, &QTreeWidget::currentItemChanged, this, &TreeViewDialog::onCurrentItemChanged);
}

void TreeViewDialog::setTreeIconSize(const QSize &size)
{
    treeWidget->setIconSize(size);
}

QWidget *TreeViewDialog::createPageWidget(CommonDialogPage *page)
{
    // A page with a frame of its own goes in bare; any other sits in a scroll area inside a widget
    // with a single tab, which carries the page's icon and title.
    if (page->usesOwnFrame())
        return page;
    static const bool mac = platformId() == PlatformMac;
    auto *tabs = new QTabWidget();
    tabs->setStyleSheet(QStringLiteral("QTabBar { font-size: 10pt; font-weight: bold; }"));
    if (!mac)
        tabs->setBackgroundRole(QPalette::Base);
    auto *area = new QScrollArea();
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
    area->setFrameStyle(0);
    area->setWidget(page);
    tabs->addTab(area, page->icon, page->title);
    return tabs;
}

void TreeViewDialog::showPage(CommonDialogPage *page, CommonDialogPage::UpdateReason reason)
{
    CommonDialog::showPage(page, reason);
    QTreeWidgetItem *item = nullptr;
    // The map is keyed by item, so the item of a page has to be searched for. A page without one
    // leaves item null, and the tree then has no current item.
    for (auto it = itemPages.constBegin(); it != itemPages.constEnd(); ++it) {
        if (it.value() == page) {
            item = it.key();
            break;
        }
    }
    // If this changes the current item, onCurrentItemChanged() runs and calls setCurrentPage() for
    // the page just shown, with Direct as the reason.
    treeWidget->setCurrentItem(item);
}

// Walks depth first, each parent before its children. The contains check keeps a page that is
// reached twice from being validated twice.
void TreeViewDialog::collectPages(const QList<CommonDialogPage *> &list, QList<CommonDialogPage *> &into)
{
    for (CommonDialogPage *page : list) {
        if (into.contains(page))
            continue;
        into.append(page);
        collectPages(page->childPages, into);
    }
}

ValidationResult TreeViewDialog::validate()
{
    ValidationResult result;
    CommonDialogPage *current = currentPage();
    QList<CommonDialogPage *> all;
    collectPages(pages(), all);
    for (CommonDialogPage *page : std::as_const(all)) {
        // A page that was not built yet has no input to judge, so it cannot keep the dialog from
        // being accepted.
        if (!page->isInitialized())
            continue;
        const ValidationResult pageResult = page->validate();
        // Validity counts for each initialized page, but messages are filtered: if another page
        // returns a warning and an error and is invalid, the result is invalid and lists only the
        // error.
        result.valid = result.valid && pageResult.valid;
        for (const ValidationMessage &message : pageResult.messages) {
            if (page == current)
                result.messages.append(message);
            else if (message.level == Error)
                result.messages.append(
                    ValidationMessage(Error, QStringLiteral("%1: %2").arg(page->title, message.text)));
        }
    }
    return result;
}

void TreeViewDialog::setPages(const QList<CommonDialogPage *> &list)
{
    CommonDialog::setPages(list);
    {
        // Clearing the tree changes its current item; no page is shown for that.
        const QSignalBlocker blocker(treeWidget);
        treeWidget->clear();
        // clear() has deleted the items, so the keys of the map would dangle if it were not
        // emptied along with the tree.
        itemPages.clear();
    }
    for (CommonDialogPage *page : list)
        addPageItem(page, treeWidget->invisibleRootItem());
    treeWidget->expandAll();
    // The blocker is gone by now, so choosing the first item emits currentItemChanged and opens
    // its page.
    if (treeWidget->topLevelItemCount() > 0)
        treeWidget->setCurrentItem(treeWidget->topLevelItem(0));
}

void TreeViewDialog::addPageItem(CommonDialogPage *page, QTreeWidgetItem *parent)
{
    // Constructing an item with a parent appends it there, so the tree follows the order of the
    // page lists.
    auto *item = new QTreeWidgetItem(parent, QStringList(page->title));
    if (!page->icon.isNull())
        item->setIcon(0, page->icon);
    itemPages.insert(item, page);
    for (CommonDialogPage *child : std::as_const(page->childPages))
        addPageItem(child, item);
}

void TreeViewDialog::onCurrentItemChanged()
{
    // The lookup gives null when the tree has no current item, and the dialog then stays on its
    // page.
    CommonDialogPage *page = itemPages.value(treeWidget->currentItem());
    if (page)
        setCurrentPage(page, CommonDialogPage::Direct);
}

QSize TreeViewDialog::sizeHint() const
{
    return largeDialogSizeHint();
}
