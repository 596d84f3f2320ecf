#pragma once

#include "app/tageditors/linetageditorwidget.h"

// Ratings as five stars with a button that clears them (which removes the rating on commit).
class RatingTagEditorWidget : public LineTagEditorWidget
{
    Q_OBJECT
public:
    explicit RatingTagEditorWidget(int mode, QWidget *parent = nullptr);

protected:
    QWidget *createInputWidget(QWidget *parent) override;
    QList<QWidget *> createInputButtons(QWidget *input, QWidget *parent) override;
    void setInputItems(QWidget *input, const QList<TagItem *> &items, bool uniform) override;
    bool isInputEmpty(QWidget *input) const override;
    void writeInput(TagItem *item, QWidget *input) override;
    // The stars: each format stores a rating on a scale of its own (1-255, 1-5, 1-100), so one
    // rating reads back as slightly different fractions.
    QVariant comparedValue(const TagItem *item) const override;
};
