#pragma once

#include "libtagging/model/itagio.h"

#include <QByteArray>
#include <QString>

class TagItem;

// The Lyrics3 tag at the end of a stream, in front of an ID3v1 tag: version 1 is read,
// version 2 read and written. A stateless singleton, shared by every thread.
class Lyrics3TagIo : public ITagIo
{
public:
    enum Lyrics3TagIoTextId : quint32 {
        NoLyrics3TagInfo = 3212038499u, // "no Lyrics3 tag information to read: %1"
        BadFieldSize = 255260532u,      // "Lyrics3 field size is not a number (before byte %2): %1"
        // The fields do not fit the six digits of the tag size.
        TagTooLarge = 1575525030u,  // "Lyrics3 tag of %2 bytes is too large (at most 999999): %1"
        FieldPastEnd = 3945276318u, // "Lyrics3 field "%2" at %3 runs past the end of the tag: %1"
    };
    static constexpr int MaxFieldSize = 99999;
    static constexpr int MaxTagSize = 999999;

    static Lyrics3TagIo *instance();

    int tagType() const override;
    bool isPrepended() const override;
    TagInfo *detect(IoStream *stream, bool atStart, QObject *parent) override;
    AudioTag *read(IoStream *stream, TagInfo *info, const TaggingSettings *settings,
                   QObject *parent) override;
    void render(IoStream *out, const AudioTag *tag, const TaggingSettings *settings) override;
    QList<int> supportedItemTypes() const override;

    // A lyrics item of text without time stamps, a synchronized one of text with them, or
    // null when no line has text.
    static TagItem *parseLyrics(const QString &text, QObject *parent);
    static void writeField(IoStream *out, const QString &id, const QString &text);
    static void writeFieldBytes(IoStream *out, const QString &id, const QByteArray &bytes);
    static void writeItemField(IoStream *out, const QString &id, const AudioTag *tag, int itemType);

private:
    Lyrics3TagIo() = default;
    ~Lyrics3TagIo() override = default;
};
