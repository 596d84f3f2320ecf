#pragma once

#include "libtagging/model/tagitem.h"

// Base of the items that hold one fraction (the rating).
class FloatingPointTagItem : public TagItem
{
public:
    using ValueArg = double;

    explicit FloatingPointTagItem(QObject *parent = nullptr);
    explicit FloatingPointTagItem(double value, QObject *parent = nullptr);

    bool equals(const TagItem *other) const override;
    bool isTextual() const override;
    // Fixed-point text: 2 decimals for the empty format, 6 for "[data]", n for a format
    // that reads as a number n other than 0.
    QString toString(const QString &format = QString()) const override;
    bool isPlainValue() const override;
    QVariant toVariant() const override;
    // Any variant that converts to a number; a rating is kept within 0 to 1.
    bool fromVariant(const QVariant &value) override;
    int dataType() const override;

    // The whole number 0 to steps that a format with steps + 1 rating values stores for
    // rating: the nearest one that reads back as the same number of stars (a quarter of
    // the scale each, counted down), so a rating set by stars keeps them through a save and
    // a stored value read and written again stays the same.
    static int ratingOnScale(double rating, int steps);

    double value = 0.0;
    // Whose rating this is (the e-mail address of an ID3v2 popularimeter, by which a player
    // finds its own); empty for none. Not part of the value.
    QString owner;
    // The play counter that popularimeter holds beside the rating, 0 for none. It belongs to
    // that frame, not to the file's own play count. Not part of the value.
    quint64 counter = 0;

protected:
    void copyFields(const FloatingPointTagItem &other)
    {
        value = other.value;
        owner = other.owner;
        counter = other.counter;
    }
};
