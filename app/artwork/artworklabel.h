#pragma once

#include <QLabel>
#include <QPoint>

#include "libcore/image/codedimage.h"

// The artwork editor's image: scaled down to fit and centred; reports double clicks and
// the start of a drag.
class ArtworkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ArtworkLabel(QWidget *parent = nullptr);

    void setImage(const CodedImage &image);

Q_SIGNALS:
    void doubleClicked();
    void dragStarted();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_dragging = false;
    QPoint m_pressPosition;
};
