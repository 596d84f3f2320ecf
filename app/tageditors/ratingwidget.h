#pragma once

#include <QList>
#include <QWidget>

class QLabel;

// Five clickable stars for a rating of 0.0 to 1.0: the n-th star (0-based) stands for n / 4.
// Unrated, and whenever disabled, all stars are empty. Knows nothing of tags.
class RatingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RatingWidget(QWidget *parent = nullptr);

    bool hasRating() const { return m_hasRating; }
    double rating() const { return m_rating; }
    void setRating(double value);
    // How many stars are full.
    int fullStars() const;
    const QList<QLabel *> &starLabels() const { return m_starLabels; }

    bool eventFilter(QObject *watched, QEvent *event) override;

public Q_SLOTS:
    void clearRating();

Q_SIGNALS:
    void ratingChanged();

protected:
    void changeEvent(QEvent *event) override;
    // The keyboard's way: 1 to 5 choose a star, Left and Right (or - and +) step by one,
    // Delete and Backspace clear.
    void keyPressEvent(QKeyEvent *event) override;
    // The style's focus frame round the stars: nothing else shows where the keyboard is.
    void paintEvent(QPaintEvent *event) override;

private:
    void updateStars();

    bool m_hasRating = false;
    double m_rating = 0.0;
    QList<QLabel *> m_starLabels;
};
