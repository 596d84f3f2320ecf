/*
 * Holds track and album gains and peaks, and converts them from and to text. Reading has two
 * forms: parseValue throws when there is no number, while readReplayGain returns false and leaves
 * the caller's value alone. Writing goes through one helper that never loses precision.
 */
#include "libtagging/model/volumeadjustmenttagitem.h"

#include "libcore/log/exception.h"
#include "libcore/log/logger.h"

#include <QLocale>

#include <cmath>

namespace {

// With two decimals, -7.03 gives "-7.03", which reads back equal and is used; -7.0312 also gives
// "-7.03", which differs, so the shortest exact form "-7.0312" is returned.
QString numberText(double value, int decimals)
{
    const QString usual = QString::number(value, 'f', decimals);
    if (usual.toDouble() == value)
        return usual;
    // Fixed notation throughout: readers of these texts do not all take an exponent.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}
} // namespace

VolumeAdjustmentTagItem::VolumeAdjustmentTagItem(QObject *parent)
    : TagItem(parent)
{
}

VolumeAdjustmentTagItem::VolumeAdjustmentTagItem(double trackGain, double trackPeak, double albumGain,
                                                 double albumPeak, QObject *parent)
    : TagItem(parent),
      trackGain(trackGain),
      trackPeak(trackPeak),
      albumGain(albumGain),
      albumPeak(albumPeak)
{
}

double VolumeAdjustmentTagItem::parseValue(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    // For "-7.03 dB" the scan stops at the space with end at 5, leaving "-7.03" to convert.
    while (end < trimmed.size() && QStringView(u"0123456789.,+-").contains(trimmed.at(end)))
        ++end;
    bool ok = false;
    const double number = trimmed.left(end).toDouble(&ok);
    if (ok)
        return number;
    Logger::warning(VolumeAdjustmentNoNumberTextId, {text});
    throw Exception::quiet();
}

bool VolumeAdjustmentTagItem::readReplayGain(const QString &text, bool gain, double *value)
{
    QStringView number = QStringView(text).trimmed();
    // Trimmed again because a space may stand before the unit; a peak keeps its ending and so
    // fails to convert.
    if (gain && number.endsWith(u"dB", Qt::CaseInsensitive))
        number = number.chopped(2).trimmed();
    bool ok = false;
    const double read = number.toDouble(&ok);
    if (!ok || !std::isfinite(read) || read == 0.0)
        return false;
    *value = read;
    return true;
}

QString VolumeAdjustmentTagItem::gainText(double gain)
{
    return numberText(gain, 2) + QStringLiteral(" dB");
}

QString VolumeAdjustmentTagItem::peakText(double peak)
{
    return numberText(peak, 6);
}

TagItem *VolumeAdjustmentTagItem::clone(QObject *parent) const
{
    return new VolumeAdjustmentTagItem(trackGain, trackPeak, albumGain, albumPeak, parent);
}

bool VolumeAdjustmentTagItem::equals(const TagItem *other) const
{
    // Compares the numbers exactly, with no tolerance.
    if (!other || other->type() != Type)
        return false;
    const auto *o = static_cast<const VolumeAdjustmentTagItem *>(other);
    return o->trackGain == trackGain && o->trackPeak == trackPeak && o->albumGain == albumGain
        && o->albumPeak == albumPeak;
}

int VolumeAdjustmentTagItem::type() const
{
    return Type;
}
