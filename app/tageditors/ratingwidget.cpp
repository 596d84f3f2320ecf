/*
 * Shows a rating as a row of star labels and lets mouse and keyboard change it. Clicks arrive
 * through an event filter on the labels and keys through keyPressEvent(); the resulting
 * setRating() or clearRating() stores the state, redraws the stars and emits ratingChanged().
 * Drawing relies on fullStars() alone, which also covers the unrated and the disabled state.
 */
#include "app/tageditors/ratingwidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "libgui/icons/icons.h"

namespace {

constexpr int StarCount = 5;
constexpr int StarSize = 16;
// Room round the stars for the focus frame, which the stars would cover.
constexpr int FocusMargin = 2;

} // namespace

RatingWidget::RatingWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(FocusMargin, FocusMargin, FocusMargin, FocusMargin);
    for (int i = 0; i < StarCount; ++i) {
        auto *label = new QLabel(this);
        layout->addWidget(label, 0);
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        m_starLabels.append(label);
    }
    layout->addStretch(0);
    setFocusPolicy(Qt::StrongFocus);
    updateStars();
}

// The value is not clamped, so callers must keep it within 0.0 to 1.0. The signal is emitted for
// values set by code and for unchanged ones too.
void RatingWidget::setRating(double value)
{
    m_hasRating = true;
    m_rating = value;
    updateStars();
    Q_EMIT ratingChanged();
}

void RatingWidget::clearRating()
{
    m_hasRating = false;
    m_rating = 0.0;
    updateStars();
    Q_EMIT ratingChanged();
}

// With five stars, 0.5 gives int(4 * 0.5) + 1 = 3, and only 1.0 gives 5. Star index 3 stands for
// 0.75, which gives 4 full stars, so a chosen star is always the last full one.
int RatingWidget::fullStars() const
{
    if (!isEnabled() || !m_hasRating)
        return 0;
    // 0.0 is a rating too, shown as one star; 0.2 still one, 0.99 four.
    return int((m_starLabels.size() - 1) * m_rating) + 1;
}

void RatingWidget::updateStars()
{
    static const QIcon full = loadIcon(QStringLiteral("fullStar"));
    static const QIcon empty = loadIcon(QStringLiteral("emptyStar"));
    const int n = fullStars();
    for (int i = 0; i < m_starLabels.size(); ++i)
        m_starLabels.at(i)->setPixmap((i < n ? full : empty).pixmap(StarSize, StarSize));
}

bool RatingWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (isEnabled() && event->type() == QEvent::MouseButtonPress) {
        // The lookup compares addresses only: an object that is not a star gives -1 and is passed
        // over. A press on the fourth star, index 3, sets 3 / 4 = 0.75.
        const int index = int(m_starLabels.indexOf(static_cast<QLabel *>(watched)));
        if (index >= 0)
            setRating(double(index) / double(m_starLabels.size() - 1));
    }
    return false;
}

void RatingWidget::changeEvent(QEvent *event)
{
    // Only the drawing depends on the enabled state; the stored rating survives, and enabling
    // brings its stars back.
    if (event->type() == QEvent::EnabledChange)
        updateStars();
    QWidget::changeEvent(event);
}

void RatingWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!hasFocus() || m_starLabels.isEmpty())
        return;
    // Unites the labels' rectangles so that the frame leaves out the stretch to their right.
    QRect stars;
    for (const QLabel *label : std::as_const(m_starLabels))
        stars |= label->geometry();
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = stars.adjusted(-FocusMargin, -FocusMargin, FocusMargin, FocusMargin) & rect();
    option.backgroundColor = palette().color(backgroundRole());
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void RatingWidget::keyPressEvent(QKeyEvent *event)
{
    const int last = int(m_starLabels.size()) - 1;
    // Unrated counts as star -1, so Right and Left both start at star 0. With three full stars,
    // star is 2: Right chooses 3, a rating of 0.75, and Left chooses 1, a rating of 0.25.
    const int star = m_hasRating ? fullStars() - 1 : -1;
    int chosen = -2;
    switch (event->key()) {
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
    case Qt::Key_5:
        chosen = event->key() - Qt::Key_1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Plus:
        chosen = qMin(last, star + 1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Minus:
        chosen = qMax(0, star - 1);
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        clearRating();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Matters for the digit keys if StarCount is ever below 5: a digit without a star is then left
    // unhandled.
    if (chosen > last) {
        QWidget::keyPressEvent(event);
        return;
    }
    setRating(double(chosen) / double(last));
}
