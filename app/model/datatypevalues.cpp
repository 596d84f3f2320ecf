/*
 * Turns what a file, its tag and its audio stream report into the value of one table cell.
 * dataTypeValue picks the source by the category of the data type and hands on to the tag, file or
 * audio function. These fetch a raw variant, and formatValue then returns it raw, as display text
 * or picture, or as a sort key, guided by the type's ValueFormat; file paths, and names shown to
 * the user, bypass it. An invalid variant stands for missing data all along the path, and a caught
 * Exception ends as one too. Nothing is cached here, so each call asks its source again.
 */
#include "app/model/datatypevalues.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

#include "libcore/image/codedimage.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/util/partialdatetime.h"
#include "libcore/util/variants.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"

namespace {

const QString DisplayDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz");
// Year first and zero-padded, so that comparing two texts gives their order in time: 2009-12-31
// sorts before 2010-01-02.
const QString SortDateTimeFormat = QStringLiteral("yyyy-MM-ddThh:mm:ss:zzz");
constexpr int ThumbnailSize = 32;

// Chooses the largest prefix that leaves a number of at least 1: 44100 gives k = 44.1 and m =
// 0.0441 and takes the k branch, 2822400 gives m = 2.8224 and takes the M branch, 800 stays as it
// is. The number fills the first placeholder and leaves the second for the translated unit, which
// is why the prefix stands directly before it.
QString sampleRateText(int hertz)
{
    const double k = hertz / 1000.0;
    const double m = k / 1000.0;
    QString text;
    if (m >= 1) {
        text = QStringLiteral("%L1 M%2");
        argDouble(text, m, 0, 2);
    } else if (k >= 1) {
        text = QStringLiteral("%L1 k%2");
        argDouble(text, k, 0, 1);
    } else {
        text = QStringLiteral("%L1 %2");
        argInt(text, hertz);
    }
    return argInPlace(text, textForId(HertzUnitTextId));
}

// Cuts four times the rating down to a whole number and adds one: 0 gives one star, 0.5 gives 2 +
// 1 = 3 and 1.0 gives five. A count of zero or less, as for -0.5, gives an empty text.
QString ratingStars(double rating)
{
    const int stars = int(4 * rating) + 1;
    return stars > 0 ? QString(stars, QChar(0x2605)) : QString();
}

// Dispatches on the type held by the variant first and on the format second. A format that does
// not suit a picture or a number gives an invalid variant, while types not named here fall through
// to their plain text.
QVariant displayValue(const QVariant &value, ValueFormat format)
{
    const int type = value.typeId();
    if (type == qMetaTypeId<CodedImage>()) {
        const QImage image = value.value<CodedImage>().image();
        // Fits the picture into the square without distorting it: 600 x 300 pixels become 32 x 16.
        if (format == ImageFormat)
            return image.scaled(ThumbnailSize, ThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (format == PlainFormat)
            return image;
        return QVariant();
    }
    // The three Qt date and time types below are wrapped in PartialDateTime as well, so one
    // formatter writes them all; a pure date or time gets only its own part of the pattern.
    if (type == qMetaTypeId<PartialDateTime>())
        return value.value<PartialDateTime>().toString(DisplayDateTimeFormat);
    if (type == QMetaType::QDateTime)
        return PartialDateTime(value.toDateTime()).toString(DisplayDateTimeFormat);
    if (type == QMetaType::QDate)
        return PartialDateTime(value.toDate()).toString(QStringLiteral("yyyy-MM-dd"));
    if (type == QMetaType::QTime)
        return PartialDateTime(value.toTime()).toString(QStringLiteral("hh:mm:ss:zzz"));
    if (isIntegerVariant(value)) {
        switch (format) {
        case PlainFormat:
            return value.toString();
        case ByteSizeFormat:
            // Read as 64 bits because a size may pass the int limit of 2147483647, which a file of
            // 2 GiB already does.
            return formatByteSize(value.toLongLong(), true);
        case BitrateFormat:
            return formatBitrate(value.toInt());
        case DurationFormat:
            return formatDuration(value.toInt(), false);
        case SampleRateFormat:
            return sampleRateText(value.toInt());
        default:
            return QVariant();
        }
    }
    if (type == QMetaType::Double || type == QMetaType::Float) {
        if (format == PlainFormat)
            return value.toString();
        if (format == RatingFormat)
            return ratingStars(value.toDouble());
        return QVariant();
    }
    return value.toString();
}

// Builds a key whose byte order is the sort order: size in the first eight bytes, digest in the
// last eight, so the digest decides only between pictures of equal size. Big-endian matters: 300
// (01 2C) must come after 255 (00 FF), and with the low byte first it would come before. No
// picture gives an empty key, which precedes every other.
QByteArray imageSortKey(const CodedImage &image)
{
    if (image.isEmpty())
        return QByteArray();
    QByteArray key(16, Qt::Uninitialized);
    qToBigEndian(quint64(image.size()), key.data());
    qToBigEndian(image.headDigest(), key.data() + 8);
    return key;
}

QVariant sortValue(const QVariant &value)
{
    // Pictures by their size, equal ones side by side, none first: a sort reads no picture.
    if (value.typeId() == qMetaTypeId<CodedImage>())
        return imageSortKey(value.value<CodedImage>());
    if (value.typeId() == qMetaTypeId<PartialDateTime>())
        return value.value<PartialDateTime>().toString(SortDateTimeFormat);
    return value;
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The raw value of a file property; throws what the file system questions throw.
QVariant rawFileProperty(const QString &path, FileProperty::Id property)
{
    // The file path itself has no case here, as filePropertyValue answers it beforehand.
    switch (property) {
    case FileProperty::fileName:
        // QFileInfo reports an empty file name for a path that ends in a slash, hence the trimming
        // here and in the next two cases.
        return QFileInfo(withoutTrailingSlash(path)).fileName();
    case FileProperty::fileNameWithoutSuffix:
        return QFileInfo(withoutTrailingSlash(path)).completeBaseName();
    case FileProperty::fileSuffix:
        // The text after the last dot, matching the name without suffix: a name
        // "01. Intro.mp3" has the suffix "mp3".
        return QFileInfo(withoutTrailingSlash(path)).suffix();
    case FileProperty::folderPath:
        return nativePath(parentPath(path));
    case FileProperty::folderName:
        return parentFolderName(path);
    case FileProperty::parentFolderPath:
        // Applying parentPath twice climbs from the file to its folder and on to the folder above.
        return nativePath(parentPath(parentPath(path)));
    case FileProperty::parentFolderName:
        return parentFolderName(parentPath(path));
    case FileProperty::fileSize:
        return fileSize(path);
    case FileProperty::fileDateCreated:
        return creationTime(path);
    case FileProperty::fileDateModified:
        return modificationTime(path);
    default:
        return QVariant();
    }
}

// Zero counts as unknown and becomes an invalid variant, which leaves the cell empty instead of
// showing 0.
QVariant positiveOrNothing(int value)
{
    return value != 0 ? QVariant(value) : QVariant();
}

QVariant textOrNothing(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant rawAudioProperty(const AudioProperties &p, AudioProperty::Id property)
{
    switch (property) {
    case AudioProperty::audioChannels:
        return positiveOrNothing(p.channels);
    case AudioProperty::audioBitrate:
        return positiveOrNothing(p.bitrate);
    case AudioProperty::audioBitrateType:
        return upperCaseFirst(AudioProperties::bitrateTypeName(p.bitrateType));
    case AudioProperty::audioSampleRate:
        return positiveOrNothing(p.sampleRate);
    case AudioProperty::audioSampleSize:
        return positiveOrNothing(p.bitsPerSample);
    case AudioProperty::playDuration:
        return positiveOrNothing(p.duration);
    case AudioProperty::audioSize:
        return p.audioSize;
    case AudioProperty::audioMetaDataSize:
        // Everything in the file that is not audio: 5000000 bytes with 4800000 of audio leave
        // 200000.
        return p.fileSize - p.audioSize;
    case AudioProperty::audioContainer:
        return upperCaseFirst(AudioProperties::containerName(p.container));
    case AudioProperty::audioCodec:
        return textOrNothing(p.codecName);
    case AudioProperty::audioCodecFullName:
        return textOrNothing(p.codecFullName);
    case AudioProperty::audioIsLossy:
        return upperCaseFirst(AudioProperties::compressionName(p.compression));
    default:
        return QVariant();
    }
}

} // namespace

// A new data type whose raw value needs a unit, stars or a thumbnail must get its case here;
// without one it is shown as plain text.
ValueFormat valueFormat(const ModelDataType &type)
{
    switch (type.category) {
    case ModelDataType::CategoryTagItem:
        if (type.id == TagItemType::Rating)
            return RatingFormat;
        if (type.id == TagItemType::Artwork)
            return ImageFormat;
        return PlainFormat;
    case ModelDataType::CategoryFileProperty:
        return type.id == FileProperty::fileSize ? ByteSizeFormat : PlainFormat;
    case ModelDataType::CategoryAudioProperty:
        switch (type.id) {
        case AudioProperty::audioSize:
        case AudioProperty::audioMetaDataSize:
            return ByteSizeFormat;
        case AudioProperty::audioBitrate:
            return BitrateFormat;
        case AudioProperty::playDuration:
            return DurationFormat;
        case AudioProperty::audioSampleRate:
            return SampleRateFormat;
        default:
            return PlainFormat;
        }
    default:
        return PlainFormat;
    }
}

QVariant formatValue(const QVariant &value, int role, ValueFormat format)
{
    // Must come first: displayValue and sortValue rely on a valid variant, and an invalid one
    // would otherwise turn into an empty text.
    if (role == RawValueRole || !value.isValid())
        return value;
    if (role == Qt::DisplayRole)
        return displayValue(value, format);
    if (role == SortValueRole)
        return sortValue(value);
    return QVariant();
}

QVariant tagItemValue(const TagItem &item, int role)
{
    const ValueFormat format = valueFormat(ModelDataType(ModelDataType::CategoryTagItem, item.type()));
    QVariant value;
    // Only the display of textual items takes the item's own text; raw and sort roles ask for the
    // typed variant. An item that meets neither condition leaves the value invalid.
    if (role == Qt::DisplayRole && format == PlainFormat && item.isTextual())
        value = item.toString(QString());
    else if (item.isPlainValue())
        value = item.toVariant();
    return formatValue(value, role, format);
}

QVariant filePropertyValue(const QString &path, FileProperty::Id property, int role)
{
    // Names and paths are shown with the characters nobody sees marked; their values, which
    // patterns, searches and copies take, stay as they are.
    if (property == FileProperty::filePath)
        return role == Qt::DisplayRole ? visiblePath(path) : nativePath(path);
    QVariant value;
    // Sizes and dates are asked of the file system, so a file that has vanished may raise here;
    // its cell is then empty.
    try {
        value = rawFileProperty(path, property);
    } catch (const Exception &) {
        return QVariant(); // logged where it was raised
    }
    // Returns at once because the text is already in its final form; sizes and dates go on to
    // formatValue.
    if (role == Qt::DisplayRole && value.typeId() == QMetaType::QString)
        return visibleName(value.toString());
    return formatValue(value, role, valueFormat(ModelDataType(property)));
}

QVariant audioPropertyValue(const AudioProperties &properties, AudioProperty::Id property, int role)
{
    // Checked up front since the size properties have no zero filter of their own and would show a
    // number for a file that was not read.
    if (!properties.valid)
        return QVariant();
    return formatValue(rawAudioProperty(properties, property), role, valueFormat(ModelDataType(property)));
}

QVariant dataTypeValue(AudioFile *file, const ModelDataType &type, int role)
{
    if (!file)
        return QVariant();
    try {
        switch (type.category) {
        case ModelDataType::CategoryTagItem: {
            const AudioTag *tag = file->combinedTag();
            // The combined tag may be null and may lack the type; both end in an empty cell.
            const TagItem *item = tag ? tag->item(type.id, 0) : nullptr;
            return item ? tagItemValue(*item, role) : QVariant();
        }
        case ModelDataType::CategoryFileProperty:
            return filePropertyValue(file->filePath(), FileProperty::Id(type.id), role);
        case ModelDataType::CategoryAudioProperty:
            return audioPropertyValue(file->audioProperties(), AudioProperty::Id(type.id), role);
        default:
            return QVariant();
        }
    } catch (const Exception &) {
        return QVariant(); // logged where it was raised
    }
}
