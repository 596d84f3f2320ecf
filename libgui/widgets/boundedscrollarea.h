#pragma once

#include <QScrollArea>

// A frameless scroll area that asks for the sizes its widget asks for, up to a limit: a
// widget taller or wider than the limit scrolls instead of pushing the window past the
// screen. It resizes its widget and takes no keyboard focus of its own.
class BoundedScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit BoundedScrollArea(QWidget *parent = nullptr);

    // Unbounded until set.
    QSize limit() const { return m_limit; }
    void setLimit(const QSize &limit);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The widget's, up to the limit: wrapped texts get the height their width needs, as
    // they would without the area.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSize bounded(const QSize &wanted) const;

    QSize m_limit;
};
