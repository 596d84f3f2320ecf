/*
 * Declares one class for both homes of Speex audio. The overloads that take headerPackets serve
 * Ogg and exchange packets with the container; their namesakes without it work on the stream
 * itself from its position on. Both sets read the header through the same static method, so a
 * change to it reaches both.
 */
#pragma once

#include "libtagging/model/iaudiostreamio.h"
#include "libtagging/model/ioggaudiostreamio.h"
#include "libtagging/xiph/speexsettings.h"

#include <QString>

// Raw Speex streams (the 80-byte Speex header, the comment, then the audio), and Speex
// inside Ogg.
// A stateless singleton, shared by every thread.
class SpeexStreamIo : public IAudioStreamIo, public IOggAudioStreamIo
{
public:
    static SpeexStreamIo *instance();

    QList<AudioTag *> readTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings,
                               QObject *parent) override;
    // Replaces the comment inside the stream, so the audio behind it moves when the length
    // changes; the position must be on the magic.
    void writeTags(IoStream *stream, const AudioTag *tag, const QList<int> &tagTypes,
                   const TaggingSettings *settings) override;
    void removeTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings) override;
    AudioProperties readAudioProperties(IoStream *stream, ICodecIo *codecIo) override;
    QList<int> supportedItemTypes() const override;

    QList<AudioTag *> readTags(IoStream *stream, const QList<QByteArray> &headerPackets,
                               const QList<int> &tagTypes, const TaggingSettings *settings,
                               QObject *parent) override;
    // Hands the new comment back as headerPackets[1].
    void writeTags(IoStream *stream, QList<QByteArray> &headerPackets, const AudioTag *tag,
                   const QList<int> &tagTypes, const TaggingSettings *settings) override;
    void removeTags(IoStream *stream, QList<QByteArray> &headerPackets, const QList<int> &tagTypes,
                    const TaggingSettings *settings) override;
    AudioProperties readAudioProperties(const QList<QByteArray> &headerPackets, qint64 fileSize,
                                        qint64 audioSize) override;
    QByteArray magic() const override;
    bool isHeaderPage(int packetsBefore, const OggPage *page) const override;

    enum SpeexStreamIoTextId : quint32 {
        // Thrown when the eight magic bytes are not at the stream position; %1 is the stream's
        // display name.
        NoSignature = 177353772u, // "no Speex header: %1"
    };
    // In a bare stream the comment begins this many bytes after the start of the magic; in Ogg the
    // header is a packet of its own.
    static constexpr int HeaderSize = 80;

    // The properties of the Speex header at the stream position.
    static AudioProperties readHeader(IoStream *stream, qint64 fileSize, qint64 audioSize);

    static SpeexSettings loadSettings(const QString &group);
    static void saveSettings(const SpeexSettings &settings, const QString &group);

private:
    SpeexStreamIo() = default;
    ~SpeexStreamIo() override = default;
};
