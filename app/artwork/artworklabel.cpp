/*
 * Shows a picture within the label, or a text with the reason why it cannot, and turns mouse input
 * into signals. setImage() works with the label's size at the moment of the call, so a resize
 * needs another call to fit the picture anew.
 */
#include "app/artwork/artworklabel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>

#include "app/artwork/artworkrecoding.h"
#include "app/artwork/artworktextids.h"
#include "libcore/image/scaleddecoding.h"
#include "libcore/log/exception.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

ArtworkLabel::ArtworkLabel(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
}

void ArtworkLabel::setImage(const CodedImage &image)
{
    // Clears the margins of the previous picture, which would otherwise squeeze a text shown
    // instead.
    setContentsMargins(0, 0, 0, 0);
    if (image.isEmpty()) {
        clear();
        return;
    }
    // Decoded at the size shown: a large picture takes a fraction of its whole decoding, and
    // one of more pixels than can be decoded whole still shows.
    QImage pixels;
    try {
        pixels = decodedWithin(image, size());
    } catch (const Exception &) {
        // Logged where it was thrown.
    }
    if (pixels.isNull()) {
        setText(upperCaseFirst(textForId(ArtworkNotShownTextId).arg(undecodableReason(image))));
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(pixels);
    // Only ever shrinks; a smaller picture keeps its size.
    if (pixmap.width() > width() || pixmap.height() > height())
        pixmap = pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int freeWidth = qMax(0, width() - pixmap.width());
    const int freeHeight = qMax(0, height() - pixmap.height());
    // The right and bottom sides take the odd pixel: 5 free pixels become 2 and 3.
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
    // After the signal, further moves are ignored until the next left press, so each press starts
    // at most one drag.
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
