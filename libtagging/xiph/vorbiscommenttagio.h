#pragma once

#include "libtagging/model/itagio.h"
#include "libtagging/xiph/vorbiscommentsettings.h"

#include <QStringList>

class TagItem;

// The Vorbis comment: a vendor string and "NAME=value" fields, as Vorbis, Opus and Speex
// carry it in their comment packet and FLAC in its comment block. The stream handed in
// stands at the vendor length; whatever precedes the comment is the container's business.
// A stateless singleton, shared by every thread.
class VorbisCommentTagIo : public ITagIo
{
public:
    enum VorbisCommentTagIoTextId : quint32 {
        CoverArtWithoutData =
            1022884645u, // "Vorbis comment cover art field without picture data kept as text: %1"
        UnreadableDiscToc =
            1778999169u, // "Vorbis comment CD table of contents cannot be read, kept as text: %1"
        LengthPastEnd =
            2286742016u, // "Vorbis comment length %2 at offset %3 runs past the end of the data: %1"
        CountPastEnd =
            3087204153u, // "Vorbis comment count %2 at offset %3 runs past the end of the data: %1"
    };

    static VorbisCommentTagIo *instance();

    int tagType() const override;
    bool isPrepended() const override;
    TagInfo *detect(IoStream *stream, bool atStart, QObject *parent) override;
    AudioTag *read(IoStream *stream, TagInfo *info, const TaggingSettings *settings,
                   QObject *parent) override;
    void render(IoStream *out, const AudioTag *tag, const TaggingSettings *settings) override;
    QList<int> supportedItemTypes() const override;

    // Writes the comment with the given comment settings: the stream writers choose the
    // vendor, the picture form and the framing byte for their container.
    void renderComment(IoStream *out, const AudioTag *tag, const VorbisCommentSettings &settings,
                       bool multiArtistsInExtraField);
    // The same in one buffer sized in advance, behind the prefix; name is the file's, for
    // messages and linked pictures.
    QByteArray renderComment(const QString &name, const QByteArray &prefix, const AudioTag *tag,
                             const VorbisCommentSettings &settings, bool multiArtistsInExtraField);

    // Moves the stream from the vendor length to the end of the comment (and its framing
    // byte when the settings have one); returns the bytes passed. Throws when a length runs
    // past the data.
    int skipCommentPacket(IoStream *stream, const VorbisCommentSettings &settings);
    QString readVendorString(IoStream *stream);
    // The fields of a comment (its bytes from the vendor length on) as name and value; as
    // many as can be read.
    static QList<std::pair<QString, QString>> storedFields(const QByteArray &comment);
    // The comment settings of a write take the fields of the comment it replaces
    // (storedFields) and those the file held before (earlierFields, from the tagging
    // settings). A write of a tag hands on (TaggingSettings::replacedTexts) those of the
    // replaced fields a later write can use: texts in another form than the writer makes of
    // their values, and the fields of names that held a blank.
    static void takeStoredFields(VorbisCommentSettings &comment, const QByteArray &replaced,
                                 const TaggingSettings &settings, bool writesTag);

    static VorbisCommentSettings loadSettings(const QString &group);
    static void saveSettings(const VorbisCommentSettings &settings, const QString &group);

    // One "name=value" text per item whose value text is not blank.
    static void appendFieldTexts(QStringList &texts, const QString &name, const QList<TagItem *> &items);
    // The text an item is written with.
    static QString fieldValue(const TagItem *item);

private:
    VorbisCommentTagIo() = default;
    ~VorbisCommentTagIo() override = default;
};
