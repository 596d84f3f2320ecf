#include "libgui/widgets/boundedscrollarea.h"

#include <QApplication>
#include <QScrollBar>

BoundedScrollArea::BoundedScrollArea(QWidget *parent)
    : QScrollArea(parent),
      m_limit(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // Whatever brings the focus to a field out of view (Tab from the buttons below, a
    // mnemonic, a page shown with its first field) scrolls it into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && widget() && widget()->isAncestorOf(now))
            ensureWidgetVisible(now);
    });
}

void BoundedScrollArea::setLimit(const QSize &limit)
{
    if (limit == m_limit)
        return;
    m_limit = limit;
    updateGeometry();
}

// The size asked for the widget's: with room for a scroll bar across the way that is cut,
// so that what is cut scrolls only that way; at most the limit.
QSize BoundedScrollArea::bounded(const QSize &wanted) const
{
    const int frame = 2 * frameWidth();
    QSize size = wanted + QSize(frame, frame);
    const bool cutHeight = size.height() > m_limit.height();
    const bool cutWidth = size.width() > m_limit.width();
    if (cutHeight && verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        size.rwidth() += verticalScrollBar()->sizeHint().width();
    if (cutWidth && horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        size.rheight() += horizontalScrollBar()->sizeHint().height();
    return size.boundedTo(m_limit);
}

QSize BoundedScrollArea::sizeHint() const
{
    const QWidget *content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    return bounded(
        content->sizeHint().expandedTo(content->minimumSizeHint()).expandedTo(content->minimumSize()));
}

QSize BoundedScrollArea::minimumSizeHint() const
{
    const QWidget *content = widget();
    if (!content)
        return QScrollArea::minimumSizeHint();
    return bounded(content->minimumSizeHint().expandedTo(content->minimumSize()));
}

bool BoundedScrollArea::hasHeightForWidth() const
{
    return widget() && widget()->hasHeightForWidth();
}

int BoundedScrollArea::heightForWidth(int width) const
{
    const QWidget *content = widget();
    if (!content)
        return -1;
    const int frame = 2 * frameWidth();
    const int height = content->heightForWidth(width - frame);
    if (height < 0)
        return -1;
    int wanted = qMax(height, content->minimumSizeHint().height()) + frame;
    // Cut across, the widget scrolls across too.
    if (content->minimumSizeHint().width() + frame > width
        && horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        wanted += horizontalScrollBar()->sizeHint().height();
    return qMin(wanted, m_limit.height());
}

bool BoundedScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // The widget's sizes are the area's: a page built when first shown, or a message that
    // grew, reaches the window's layout as it would without the area.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
