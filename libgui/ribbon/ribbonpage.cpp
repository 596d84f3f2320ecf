/*
 * Keeps the groups in one row and fits them to the page width by collapsing and expanding them.
 * The row layout holds the order of the groups and ends in a stretch item, which counts and insert
 * positions leave out. A resize compares the new width with the size hint and uses collapsedGroups
 * as a stack, so a group that leaves the row must leave that list too.
 */
#include "libgui/ribbon/ribbonpage.h"

#include <QHBoxLayout>
#include <QResizeEvent>

#include "libgui/ribbon/ribbongroup.h"

RibbonPage::RibbonPage(const QString &title, QWidget *parent)
    : QWidget(parent),
      m_title(title)
{
    rowLayout = new QHBoxLayout(this);
    rowLayout->setContentsMargins(3, 3, 3, 3);
    rowLayout->setSpacing(3);
    rowLayout->addStretch(0);
}

int RibbonPage::groupCount() const
{
    return rowLayout->count() - 1;
}

RibbonGroup *RibbonPage::group(int index) const
{
    if (index < 0 || index >= groupCount())
        return nullptr;
    return qobject_cast<RibbonGroup *>(rowLayout->itemAt(index)->widget());
}

void RibbonPage::addGroup(RibbonGroup *group)
{
    rowLayout->insertWidget(groupCount(), group, 0);
    updateMinimumWidth();
}

void RibbonPage::insertGroup(int index, RibbonGroup *group)
{
    if (index >= 0 && index < groupCount()) {
        rowLayout->insertWidget(index, group, 0);
        updateMinimumWidth();
    } else {
        addGroup(group);
    }
}

void RibbonPage::removeGroup(int index)
{
    if (index < 0 || index >= groupCount())
        return;
    RibbonGroup *removed = group(index);
    delete rowLayout->takeAt(index);
    // A pointer left in this list would let a later resize expand a group that is no longer in the
    // row.
    collapsedGroups.removeAll(removed);
    updateMinimumWidth();
}

void RibbonPage::updateMinimumWidth()
{
    // Swaps each group's current width for its collapsed one: a hint of 500 with groups of 200 and
    // 280 that can go down to 80 and 100 gives 500 - 120 - 180 = 200.
    int width = sizeHint().width();
    for (int i = 0; i < groupCount(); ++i) {
        if (RibbonGroup *g = group(i))
            width += g->minimumWidth() - g->sizeHint().width();
    }
    setMinimumWidth(width);
}

void RibbonPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    int spare = event->size().width() - sizeHint().width();
    while (spare < 0) {
        RibbonGroup *narrowest = nullptr;
        for (int i = 0; i < groupCount(); ++i) {
            RibbonGroup *g = group(i);
            if (g && g->shrinkableWidth() > 0
                && (!narrowest || g->geometry().width() < narrowest->geometry().width()))
                narrowest = g;
        }
        if (!narrowest)
            return;
        // Read before collapse(), because the call changes what the group can still give.
        spare += narrowest->shrinkableWidth();
        narrowest->collapse();
        collapsedGroups.append(narrowest);
    }
    while (spare > 0 && !collapsedGroups.isEmpty()) {
        RibbonGroup *last = collapsedGroups.last();
        if (last->expandableWidth() > spare)
            return;
        collapsedGroups.removeLast();
        spare -= last->expandableWidth();
        last->expand();
    }
}
