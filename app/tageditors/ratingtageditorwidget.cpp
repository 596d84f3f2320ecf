/*
 * Fits a star widget into the steps of a line editor: the input is made and wired to
 * onInputChanged(), filled from the loaded items, tested for emptiness and written back to an
 * item. The stars hold a rating as a fraction from 0.0 to 1.0, while comparedValue() reduces
 * stored ratings to whole steps.
 */
#include "app/tageditors/ratingtageditorwidget.h"

#include <QToolButton>

#include "app/tageditors/ratingwidget.h"
#include "libgui/icons/icons.h"
#include "libtagging/model/floatingpointtagitem.h"

RatingTagEditorWidget::RatingTagEditorWidget(int mode, QWidget *parent)
    : LineTagEditorWidget(TagItemType::Rating, mode, parent)
{
}

QWidget *RatingTagEditorWidget::createInputWidget(QWidget *parent)
{
    auto *stars = new RatingWidget(parent);
    connect(stars, &RatingWidget::ratingChanged, this, &RatingTagEditorWidget::onInputChanged);
    return stars;
}

QList<QWidget *> RatingTagEditorWidget::createInputButtons(QWidget *input, QWidget *parent)
{
    static const QIcon icon = loadIcon(QStringLiteral("remove"));
    auto *button = new QToolButton(parent);
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setToolTip(rowToolTip(RemoveRowTextId));
    connect(button, &QToolButton::clicked, static_cast<RatingWidget *>(input), &RatingWidget::clearRating);
    return {button};
}

void RatingTagEditorWidget::setInputItems(QWidget *input, const QList<TagItem *> &items, bool uniform)
{
    auto *stars = static_cast<RatingWidget *>(input);
    // value(0) gives null for an empty list and the cast passes null on, so having no items ends
    // in cleared stars.
    const auto *item = dynamic_cast<const FloatingPointTagItem *>(items.value(0));
    if (uniform && item && item->type() == TagItemType::Rating)
        stars->setRating(item->value);
    else
        stars->clearRating();
}

bool RatingTagEditorWidget::isInputEmpty(QWidget *input) const
{
    // Asks whether there is a rating, not how high it is: 0.0 is a rating and must not count as
    // empty.
    return !static_cast<const RatingWidget *>(input)->hasRating();
}

void RatingTagEditorWidget::writeInput(TagItem *item, QWidget *input)
{
    item->fromVariant(QVariant(static_cast<const RatingWidget *>(input)->rating()));
}

QVariant RatingTagEditorWidget::comparedValue(const TagItem *item) const
{
    const auto *rating = dynamic_cast<const FloatingPointTagItem *>(item);
    if (!rating)
        return LineTagEditorWidget::comparedValue(item);
    // Fractions that land on the same step compare as equal, so small differences between formats
    // do not count as different ratings.
    return FloatingPointTagItem::ratingOnScale(rating->value, 4) + 1;
}
