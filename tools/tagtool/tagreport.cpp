#include "tools/tagtool/tagreport.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QIODevice>

#include "libcore/image/filepicture.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "tools/tagtool/toolloading.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/disctoctagitem.h"
#include "libtagging/model/encapsulatedobjecttagitem.h"
#include "libtagging/model/eventtimingtagitem.h"
#include "libtagging/model/fileidentifiertagitem.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/lyricstagitem.h"
#include "libtagging/model/privatetagitem.h"
#include "libtagging/model/unknowndatatagitem.h"
#include "libtagging/model/unknownstringtagitem.h"
#include "libtagging/model/userdefinedlinktagitem.h"
#include "libtagging/model/userdefinedtexttagitem.h"
#include "libtagging/model/volumeadjustmenttagitem.h"
#include "tools/tagtool/tagtooltextids.h"

#include <array>

namespace {
const QString StorageFormat = QStringLiteral("[data]");

// The storage text; the display text of the coded items (a language, country or script),
// which have no storage text.
QString valueText(const TagItem *item)
{
    const QString stored = item->toString(StorageFormat);
    return stored.isEmpty() ? item->toString() : stored;
}

// The SHA-1 of an item's bytes, in hex. The files of an album mostly hold one cover, which the
// picture pool hands to all of them as one shared array: its hash is worked out once. The last
// few arrays are held with their hashes, so that their memory holds the same bytes while they
// are compared by address.
QString sha1Hex(const QByteArray &bytes)
{
    struct Known {
        QByteArray bytes;
        QString hash;
    };
    constexpr size_t Kept = 4;
    thread_local std::array<Known, Kept> known;
    thread_local size_t next = 0;
    for (const Known &entry : known) {
        if (!bytes.isEmpty() && entry.bytes.constData() == bytes.constData()
            && entry.bytes.size() == bytes.size())
            return entry.hash;
    }
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    known[next++ % Kept] = {bytes, hash};
    return hash;
}
} // namespace

QJsonObject TagReport::read(const QString &path, const QString &walkTop)
{
    // The report hashes every picture at once: they are read with their bytes.
    FilePictureCapture::Suspension withBytes;
    QJsonObject report;
    report.insert(QStringLiteral("path"), path);
    QJsonValue error = QJsonValue::Null;
    // The file resolves its name in every message; an absolute one is resolved once.
    AudioFile file(QFileInfo(path).absoluteFilePath());
    if (!walkTop.isEmpty())
        file.stream()->setWalkTop(QDir(walkTop).absolutePath());
    report.insert(QStringLiteral("fileType"),
                  file.typeRecord() ? QJsonValue(FileType::typeName(file.fileType())) : QJsonValue::Null);
    // A pipe or a device named like an audio file is named, never opened for reading.
    try {
        requireRegularFile(file.filePath());
    } catch (const Exception &e) {
        report.insert(QStringLiteral("properties"), QJsonObject{{QStringLiteral("valid"), false}});
        report.insert(QStringLiteral("tags"), QJsonObject());
        report.insert(QStringLiteral("merged"), QJsonObject());
        report.insert(QStringLiteral("error"), e.message());
        return report;
    }
    try {
        file.readTags(0);
        // What was read is reported, and so is what was not: no save writes such a file.
        if (!file.isReadWhole())
            error = file.readDamage().text();
    } catch (const Exception &e) {
        error = e.message();
    }
    try {
        report.insert(QStringLiteral("properties"), properties(file));
    } catch (const Exception &e) {
        report.insert(QStringLiteral("properties"), QJsonObject{{QStringLiteral("valid"), false}});
        if (error.isNull())
            error = e.message();
    }
    QJsonObject tags;
    for (auto it = file.tags().constBegin(); it != file.tags().constEnd(); ++it) {
        if (it.key() != 0)
            tags.insert(AudioTag::tagTypeKey(it.key()), itemList(it.value()));
    }
    report.insert(QStringLiteral("tags"), tags);
    report.insert(QStringLiteral("merged"), itemsByType(file.combinedTag()));
    report.insert(QStringLiteral("error"), error);
    return report;
}

QStringList TagReport::audioFilesUnder(const QString &folder)
{
    // Absolute paths: a relative one would have every file's name resolved against the
    // working folder anew each time it is used.
    qsizetype undecodable = 0;
    const QStringList paths = listFiles(QDir(folder).absolutePath(), FileType::fileDialogFilters(),
                                        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name | QDir::IgnoreCase, true, true, nullptr, &undecodable);
    // Audio files without a name a text gives back are logged by the walk, not missed.
    if (paths.isEmpty() && undecodable == 0)
        throw Exception(TagToolNoAudioFilesTextId, {QDir::toNativeSeparators(folder)}, false);
    return paths;
}

QJsonObject TagReport::properties(AudioFile &file)
{
    const AudioProperties p = file.audioProperties();
    return QJsonObject{
        {QStringLiteral("valid"), p.valid},
        {QStringLiteral("durationMs"), p.duration},
        {QStringLiteral("sampleRate"), p.sampleRate},
        {QStringLiteral("channels"), p.channels},
        {QStringLiteral("bitsPerSample"), p.bitsPerSample},
        {QStringLiteral("bitrate"), p.bitrate},
        {QStringLiteral("bitrateType"), AudioProperties::bitrateTypeName(p.bitrateType)},
        {QStringLiteral("codec"), p.codecName},
        {QStringLiteral("container"), AudioProperties::containerName(p.container)},
    };
}

QJsonArray TagReport::itemList(const AudioTag *tag)
{
    QJsonArray list;
    if (tag) {
        for (const TagItem *entry : tag->itemList())
            list.append(item(entry));
    }
    return list;
}

QJsonObject TagReport::itemsByType(const AudioTag *tag, bool withPictures)
{
    QJsonObject result;
    if (!tag)
        return result;
    // Gathered first: taking an array out of the object and putting it back copies it each time.
    QMap<QString, QJsonArray> byType;
    for (const TagItem *entry : tag->itemList()) {
        if (!withPictures && entry->type() == ArtworkTagItem::Type)
            continue;
        byType[TagItem::typeKey(entry->type())].append(value(entry));
    }
    for (auto it = byType.cbegin(); it != byType.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

QJsonValue TagReport::value(const TagItem *item)
{
    if (item->isTextual())
        return valueText(item);
    return TagReport::item(item);
}

QString TagReport::key(const TagItem *item)
{
    if (const auto *text = dynamic_cast<const UserDefinedTextTagItem *>(item))
        return text->description;
    if (const auto *link = dynamic_cast<const UserDefinedLinkTagItem *>(item))
        return link->description;
    if (const auto *comment = dynamic_cast<const CommentTagItem *>(item))
        return comment->language.iso639_2B + QLatin1Char(':') + comment->description;
    if (const auto *lyrics = dynamic_cast<const LyricsTagItem *>(item))
        return lyrics->language.iso639_2B + QLatin1Char(':') + lyrics->description;
    if (const auto *artwork = dynamic_cast<const ArtworkTagItem *>(item))
        return QString::number(artwork->pictureType) + QLatin1Char(':') + artwork->description;
    // Two owners' equal data are two items.
    if (const auto *identifier = dynamic_cast<const FileIdentifierTagItem *>(item))
        return identifier->owner;
    if (const auto *data = dynamic_cast<const PrivateTagItem *>(item))
        return data->owner;
    if (const auto *unknown = dynamic_cast<const UnknownStringTagItem *>(item))
        return unknown->name;
    if (const auto *unknown = dynamic_cast<const UnknownDataTagItem *>(item))
        return unknown->name;
    return QString();
}

QJsonObject TagReport::item(const TagItem *item)
{
    QJsonObject result{{QStringLiteral("item"), TagItem::typeKey(item->type())}};
    const QString name = key(item);
    if (!name.isNull())
        result.insert(QStringLiteral("key"), name);
    if (item->isTextual()) {
        result.insert(QStringLiteral("value"), valueText(item));
        return result;
    }
    const QByteArray bytes = content(item);
    result.insert(QStringLiteral("size"), bytes.size());
    result.insert(QStringLiteral("sha1"), sha1Hex(bytes));
    return result;
}

QByteArray TagReport::content(const TagItem *item)
{
    if (const auto *artwork = dynamic_cast<const ArtworkTagItem *>(item))
        return artwork->image().bytes();
    if (const auto *unknown = dynamic_cast<const UnknownDataTagItem *>(item))
        return unknown->data;
    if (const auto *object = dynamic_cast<const EncapsulatedObjectTagItem *>(item))
        return object->data;
    if (const auto *identifier = dynamic_cast<const FileIdentifierTagItem *>(item))
        return identifier->identifier;
    if (const auto *priv = dynamic_cast<const PrivateTagItem *>(item))
        return priv->data;
    if (const auto *toc = dynamic_cast<const DiscTocTagItem *>(item))
        return toc->toBinary();
    // The rest hold numbers only; their bytes are a fixed serialisation of those.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    if (const auto *timing = dynamic_cast<const EventTimingTagItem *>(item)) {
        for (const TimedEvent &event : timing->events)
            out << event.time << event.type;
    } else if (const auto *volume = dynamic_cast<const VolumeAdjustmentTagItem *>(item)) {
        out << volume->trackGain << volume->trackPeak << volume->albumGain << volume->albumPeak;
    }
    return bytes;
}
