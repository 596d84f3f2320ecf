/*
 * Applies the tree's defaults once, in the constructor, so a caller may still change them
 * afterwards.
 */
#include "libgui/widgets/exttreewidget.h"

#include <QHeaderView>

ExtTreeWidget::ExtTreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    header()->hide();
    header()->setSectionsMovable(false);
    header()->setHighlightSections(false);
    // The view then takes one row's height for all rows, which spares it measuring each item.
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}
