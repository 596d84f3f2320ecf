#pragma once

#include "libtagging/model/itagio.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TagItem;

// The APE tag, versions 1 and 2 (written as 2, with header and footer), at either end of a
// stream. A stateless singleton, shared by every thread.
class ApeTagIo : public ITagIo
{
public:
    enum ApeTagIoTextId : quint32 {
        NoApeTagInfo = 1759112433u,   // "no APE tag information to read: %1"
        BadContentType = 4093768473u, // "APE item content type %1 is unknown"
        EmptyCoverArt = 1069951286u,  // "APE cover art item without image kept as unknown data: %1"
        BadDiscToc = 119920529u,      // "APE table of contents item cannot be read, kept as unknown data: %1"
        ItemPastEnd = 2330951842u,    // "APE item at offset %2 runs past the end of the tag: %1"
        // "APE tag counts %2 items but holds %3: %1"
        ItemCountPastItems = 737979174u,
    };
    enum ContentType { Text = 0, Binary = 1, Link = 2 };
    static constexpr int HeaderSize = 32;

    static ApeTagIo *instance();

    int tagType() const override;
    bool isPrepended() const override;
    TagInfo *detect(IoStream *stream, bool atStart, QObject *parent) override;
    AudioTag *read(IoStream *stream, TagInfo *info, const TaggingSettings *settings,
                   QObject *parent) override;
    void render(IoStream *out, const AudioTag *tag, const TaggingSettings *settings) override;
    QList<int> supportedItemTypes() const override;
    // Renders the tag that replaces the given one (or null): its values that the save did
    // not change keep the text form they had there.
    void renderReplacing(IoStream *out, const AudioTag *tag, const TaggingSettings *settings,
                         const TagInfo *replaced);

    // The name its texts go under among those of a file's other tags
    // (TaggingSettings::reportReplacedTexts).
    static QString tagName() { return QStringLiteral("APE"); }

    // The texts of the replay gain items of a tag's bytes (TagInfo::RawDataKey), by the
    // alphanumericKey of their keys; empty when the bytes are no tag.
    static QHash<QString, QStringList> replayGainTexts(const QByteArray &raw);

    // Item encoders: each appends one complete item.
    static void renderItem(QList<QByteArray> &items, const QString &key, const QByteArray &value,
                           int contentType);
    static void renderTextItem(QList<QByteArray> &items, const QString &key, const QStringList &texts,
                               bool link);
    static void renderSingleText(QList<QByteArray> &items, const QString &key, const QString &text,
                                 bool link);
    static void renderItemList(QList<QByteArray> &items, const QString &key,
                               const QList<TagItem *> &tagItems);

private:
    ApeTagIo() = default;
    ~ApeTagIo() override = default;
};
