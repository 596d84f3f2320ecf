#pragma once

#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/model/involvedperson.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

class AudioTag;
class IoStream;
class TagItem;

// Builds the frames of one tag: item type by item type in ascending id, then the involved
// people, the user texts and the user links gathered on the way. One writer per render.
class Id3v2FrameWriter
{
public:
    // storedTexts: the text frames of the tag the frames replace, then of the tags the file held
    // before it, newest first (Id3v2TagIo::storedTexts, textVersions).
    Id3v2FrameWriter(IoStream *out, const AudioTag *tag, const Id3v2Settings *settings,
                     bool multiArtistsInExtraField,
                     const QList<QHash<QString, QStringList>> &storedTexts = {});
    ~Id3v2FrameWriter();

    // Every frame, without header or padding, behind `offset` zero bytes, in an array with
    // room for a tag of `capacity` bytes where its padding would fit the settings. An item type whose frames fail is left out from
    // the failure on; the rest of the tag is written. An unknown frame too large for the
    // version's frame size throws UnknownFrameTooLarge instead.
    QByteArray renderFrames(qsizetype offset = 0, qint64 capacity = 0);
    // From now on the images of the pictures are left out of the frames renderFrames gives
    // (their frames' headers count them): each is listed with where it goes, so that a save
    // writes it as it is. Not for frames that are unsynchronised.
    void leavePicturesOut() { m_picturesLeftOut = true; }
    // The images left out, each behind the byte of the frames it follows, in order.
    struct LeftOut {
        qsizetype at = 0;
        QByteArray bytes;
    };
    const QList<LeftOut> &leftOut() const { return m_leftOut; }
    // The stored texts of the artists user text, whatever its description's spelling.
    static inline const QString ArtistsText = QStringLiteral("TXXX:artists");
    // Whether a stored text of the frame (a version 2.3 id, or "TXXX:" and a key as
    // Id3v2TagIo::storedTexts gives them) can be written in place of another text of the same
    // value: "03/12" for "3/12". Texts of other frames are kept only where they are written anyway.
    static bool hasTextForms(const QString &frameId, const Id3v2Settings *settings);
    // The texts of each text frame as the writer made them of its values, before a stored form
    // took their place; frames written more than once are left out. A replaced frame that held
    // just these needs no keeping: a later write makes them again.
    QHash<QString, QStringList> ownTexts() const;

    // The versions of stored texts a frame keeps the form of, where the texts the writer made
    // itself are noted, and the texts of frames kept as read that a frame of their id takes in.
    struct TextForms {
        const QList<QHash<QString, QStringList>> *versions = nullptr;
        QHash<QString, QStringList> *own = nullptr;
        QSet<QString> *repeated = nullptr;
        QHash<QString, QStringList> *kept = nullptr;
    };

private:
    void writeItemType(int itemType, const QList<TagItem *> &items);
    void writeTableRows(int itemType, const QList<TagItem *> &items);
    void writeReleaseDate(const QList<TagItem *> &items);
    void writeArtwork(const QList<TagItem *> &items);
    void writeTextWithLanguage(const QString &frameId, const QString &language, const QString &description,
                               const QStringList &texts);
    void writeUnknownFrame(const QString &frameId, const QByteArray &data, const Id3v2FrameFlags &flags);
    void writeDeferred();
    // A fresh frame body named after the output, line breaks pinned to LF.
    IoStream *newBody();
    // About the size of the frames: their pictures, kept frames and long texts.
    qint64 estimatedSize() const;
    // The description of a user text or link of the same key as the replaced tag spelt it;
    // empty when it held none.
    QString storedDescription(const QString &description) const;
    // The stored spelling of the description, else the description as given.
    QString writtenDescription(const QString &description) const;
    // The artists user text as the tag the save replaces held it in one text where that reads
    // back as these names beside the artist frame written, else as the newest tag the file held
    // before held it so; else the texts made of them. A save that leaves the artists keeps the
    // "A/B" of a tag another tagger turned into 2.4, and an undo after a save gets it back.
    QStringList artistsTextAsRead(const QStringList &names, const QStringList &texts) const;

    IoStream *m_out;
    const AudioTag *m_tag;
    const Id3v2Settings *m_s;
    bool m_multiArtistsInExtraField;
    QByteArray m_frames;
    bool m_picturesLeftOut = false;
    QList<LeftOut> m_leftOut;
    IoStream *m_body = nullptr;
    QList<InvolvedPerson> m_people;
    QList<StringPair> m_userTexts;
    QList<StringPair> m_userLinks;
    // The description of the artists user text written, and the names of the artist frame: in
    // versions before 2.4 the text's names are joined by "/" only where they read back so.
    QString m_artistsDescription;
    QStringList m_artistTexts;
    // The owners whose popularimeter a rating wrote: an unrated one kept as read with the
    // same owner would be a second frame of that owner.
    QSet<QString> m_ratingOwners;
    QList<QHash<QString, QStringList>> m_storedTexts;
    QHash<QString, QStringList> m_ownTexts;
    QSet<QString> m_repeatedFrames;
    // The texts of the text frames kept as read, by id, until a frame of that id is written:
    // it holds them behind its own values, so that no id is written twice.
    QHash<QString, QStringList> m_keptTexts;
    const TextForms m_forms{&m_storedTexts, &m_ownTexts, &m_repeatedFrames, &m_keptTexts};
    const TextForms m_keptOnly{nullptr, nullptr, nullptr, &m_keptTexts};
};
