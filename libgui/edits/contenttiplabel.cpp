/*
 * Keeps one label for the whole process and drives it through static calls that all reach it by
 * instance(). A call with text sets the text, the owner and the key handling, then places the
 * label and shows it; an empty text hides it. From then on the event filter, installed on the
 * application and on the owner, decides when the label moves, hides or takes a key. Hiding leaves
 * the owner and the text in place, so the next call starts from them.
 */
#include "libgui/edits/contenttiplabel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

// On a screen from (0, 0) of 1000 by 800, a tip of 200 by 100 for the point (900, 750) passes both
// far edges: x becomes 900 - 200 - 4 = 696 and y becomes 750 - 100 - 24 = 626. The edges are
// computed as left plus width because QRect::right() is one pixel less.
QPoint contentTipPosition(const QPoint &p, const QSize &size, const QRect &screen)
{
    int x = p.x();
    int y = p.y();
    const int w = size.width();
    const int h = size.height();
    if (p.x() + w > screen.left() + screen.width())
        x = p.x() - w - 4;
    if (p.y() + h > screen.top() + screen.height())
        y = p.y() - h - 24;
    if (y < screen.top())
        y = screen.top();
    if (x + w > screen.left() + screen.width())
        x = screen.left() + screen.width() - w;
    // Checked after the right edge, so a tip wider than the screen starts at its left edge and the
    // beginning of each line stays visible.
    if (x < screen.left())
        x = screen.left();
    if (y + h > screen.top() + screen.height())
        y = screen.top() + screen.height() - h;
    return QPoint(x, y);
}

ContentTipLabel::ContentTipLabel()
    : QLabel(nullptr, Qt::ToolTip | Qt::BypassGraphicsProxyWidget)
{
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    ensurePolished();
    setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
    setFrameStyle(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft);
    setIndent(1);
    // Focus changes and key presses can go to any object of the application, not just the owner.
    qApp->installEventFilter(this);
    // The style gives the opacity as 0 to 255; the divisor is floating point so that values below
    // 255 don't become 0.
    setWindowOpacity(style()->styleHint(QStyle::SH_ToolTipLabel_Opacity, nullptr, this) / 255.0);
}

ContentTipLabel *ContentTipLabel::instance()
{
    // Created on first use and kept for the process; the pointer forgets a label that the
    // application deleted on its way out.
    static QPointer<ContentTipLabel> label;
    if (!label)
        label = new ContentTipLabel();
    return label;
}

void ContentTipLabel::showTip(QWidget *owner, const QPoint &globalPos, const QString &text,
                              bool interceptKeys)
{
    ContentTipLabel *label = instance();
    if (text.isEmpty()) {
        label->hide();
        return;
    }
    // The text comes before placeAt, which needs the size that setTipText computes.
    label->setTipText(text);
    label->setOwner(owner);
    label->setInterceptKeys(interceptKeys);
    label->placeAt(globalPos);
    if (label->isHidden())
        label->show();
}

void ContentTipLabel::showTip(const QPoint &globalPos, const QString &text, bool interceptKeys)
{
    showTip(nullptr, globalPos, text, interceptKeys);
}

void ContentTipLabel::showTipBelow(QWidget *widget, const QString &text, bool interceptKeys)
{
    showTip(widget, widget->mapToGlobal(QPoint(0, widget->height())), text, interceptKeys);
}

void ContentTipLabel::hideTip()
{
    // The empty text takes the hiding branch, which ignores the other arguments.
    showTip(nullptr, QPoint(0, 0), QString(), false);
}

bool ContentTipLabel::isTipVisible()
{
    return instance()->isVisible();
}

QString ContentTipLabel::tipText()
{
    return instance()->text();
}

void ContentTipLabel::setTipText(const QString &newText)
{
    if (newText == text())
        return;
    // Only rich text wraps; plain text keeps its own line breaks.
    setWordWrap(Qt::mightBeRichText(newText));
    setText(newText);
    const QFontMetrics metrics(font());
    const int extra = metrics.descent() == 2 && metrics.ascent() >= 11 ? 1 : 0;
    resize(sizeHint() + QSize(extra, extra));
}

void ContentTipLabel::setOwner(QWidget *widget)
{
    // Returning here for the same owner avoids a second connection to its destroyed signal.
    if (widget == owner)
        return;
    if (owner) {
        owner->removeEventFilter(this);
        disconnect(owner, &QObject::destroyed, this, &ContentTipLabel::onDestroyed);
    }
    if (widget) {
        widget->installEventFilter(this);
        connect(widget, &QObject::destroyed, this, &ContentTipLabel::onDestroyed);
    }
    owner = widget;
}

void ContentTipLabel::setInterceptKeys(bool intercept)
{
    interceptKeys = intercept;
}

void ContentTipLabel::placeAt(const QPoint &globalPos)
{
    QScreen *screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, the area is exactly the tip's size at the point, so the tip stays
    // there unmoved.
    const QRect area = screen ? screen->availableGeometry() : QRect(globalPos, size());
    move(contentTipPosition(globalPos, size(), area));
}

void ContentTipLabel::onDestroyed(QObject *obj)
{
    // The filter dereferences owner on later moves, so the pointer must not outlive the widget.
    if (obj == owner)
        owner = nullptr;
}

bool ContentTipLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (!isVisible())
        return false;
    switch (event->type()) {
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
        hide();
        break;
    case QEvent::Move:
        // The application's filter also sees objects that aren't widgets, for which the cast would
        // be invalid.
        if (owner && watched->isWidgetType()) {
            auto *moved = static_cast<QWidget *>(watched);
            // A widget gets no Move event of its own when a parent moves, so moves of its
            // ancestors up to the window count too. The tip then goes to the owner's lower left
            // corner, whatever point it was first shown at.
            if (moved == owner || (moved->window() == owner->window() && moved->isAncestorOf(owner)))
                placeAt(owner->mapToGlobal(QPoint(0, owner->height())));
        }
        break;
    case QEvent::KeyPress:
        if (interceptKeys) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                hide();
                // Returning true stops the key here, so the focused widget doesn't also act on it.
                return true;
            }
        }
        break;
    default:
        break;
    }
    return false;
}

void ContentTipLabel::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before QLabel paints, since a widget can have only one
        // active painter at a time.
        QPainter painter(this);
        QStyleOptionFrame option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_PanelTipLabel, &option, &painter, this);
    }
    QLabel::paintEvent(event);
}

void ContentTipLabel::resizeEvent(QResizeEvent *event)
{
    QStyleHintReturnMask mask;
    QStyleOption option;
    option.initFrom(this);
    // The mask depends on the label's size, so it is asked for again at each resize; a style
    // without one returns false.
    if (style()->styleHint(QStyle::SH_ToolTip_Mask, &option, this, &mask))
        setMask(mask.region);
    QWidget::resizeEvent(event);
}
