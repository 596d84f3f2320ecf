#include "app/artwork/artworklabel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>

ArtworkLabel::ArtworkLabel(QWidget *parent)
    : QLabel(parent)
{
}

void ArtworkLabel::setImage(const CodedImage &image)
{
    if (image.isEmpty()) {
        clear();
        setContentsMargins(0, 0, 0, 0);
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(image.image());
    if (pixmap.width() > width() || pixmap.height() > height())
        pixmap = pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int freeWidth = qMax(0, width() - pixmap.width());
    const int freeHeight = qMax(0, height() - pixmap.height());
    setContentsMargins(freeWidth / 2, freeHeight / 2, freeWidth - freeWidth / 2, freeHeight - freeHeight / 2);
    setPixmap(pixmap);
}

void ArtworkLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        m_pressPosition = event->position().toPoint();
    }
}

void ArtworkLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - m_pressPosition).manhattanLength()
        >= QApplication::startDragDistance()) {
        m_dragging = true;
        Q_EMIT dragStarted();
    }
}

void ArtworkLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    Q_EMIT doubleClicked();
}
