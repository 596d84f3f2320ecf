#include "tools/tagtool/tagreport.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QIODevice>

#include "libcore/image/filepicture.h"
#include "libcore/io/folderwalk.h"
#include "libcore/log/exception.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/disctoctagitem.h"
#include "libtagging/model/encapsulatedobjecttagitem.h"
#include "libtagging/model/eventtimingtagitem.h"
#include "libtagging/model/fileidentifiertagitem.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/privatetagitem.h"
#include "libtagging/model/unknowndatatagitem.h"
#include "libtagging/model/volumeadjustmenttagitem.h"
#include "tools/tagtool/tagtooltextids.h"

namespace {
const QString StorageFormat = QStringLiteral("[data]");
}

QJsonObject TagReport::read(const QString &path)
{
    // The report hashes every picture at once: they are read with their bytes.
    FilePictureCapture::Suspension withBytes;
    QJsonObject report;
    report.insert(QStringLiteral("path"), path);
    QJsonValue error = QJsonValue::Null;
    // The file resolves its name in every message; an absolute one is resolved once.
    AudioFile file(QFileInfo(path).absoluteFilePath());
    report.insert(QStringLiteral("fileType"),
                  file.typeRecord() ? QJsonValue(FileType::typeName(file.fileType())) : QJsonValue::Null);
    try {
        file.readTags(0);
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
    const QStringList paths = listFiles(QDir(folder).absolutePath(), FileType::fileDialogFilters(),
                                        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name | QDir::IgnoreCase, true, true);
    if (paths.isEmpty())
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

QJsonObject TagReport::itemsByType(const AudioTag *tag)
{
    QJsonObject result;
    if (!tag)
        return result;
    // Gathered first: taking an array out of the object and putting it back copies it each time.
    QMap<QString, QJsonArray> byType;
    for (const TagItem *entry : tag->itemList()) {
        if (entry->isTextual()) {
            byType[TagItem::typeKey(entry->type())].append(entry->toString(StorageFormat));
            continue;
        }
        byType[TagItem::typeKey(entry->type())].append(item(entry));
    }
    for (auto it = byType.cbegin(); it != byType.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

QJsonObject TagReport::item(const TagItem *item)
{
    QJsonObject result{{QStringLiteral("item"), TagItem::typeKey(item->type())}};
    if (item->isTextual()) {
        result.insert(QStringLiteral("value"), item->toString(StorageFormat));
        return result;
    }
    const QByteArray bytes = content(item);
    result.insert(QStringLiteral("size"), bytes.size());
    result.insert(QStringLiteral("sha1"),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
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
