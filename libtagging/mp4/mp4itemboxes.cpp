// Mp4StreamIo: builders of item boxes, the children of a new "ilst".

#include "libcore/log/exception.h"
#include "libcore/text/utf8textcodec.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/integertagitem.h"
#include "libtagging/mp4/mp4box.h"
#include "libtagging/mp4/mp4streamio.h"

#include <QtEndian>

// Puts the 8-byte header before the value: a zero version byte, the 24-bit type indicator and four
// zero bytes of locale. Indicator 21 gives 00 00 00 15 00 00 00 00. The mask keeps the version at
// zero, without which readDataBox would not interpret the value.
Mp4Box *Mp4StreamIo::makeDataBox(const QByteArray &value, quint32 typeIndicator, QObject *parent)
{
    QByteArray payload(8, '\0');
    qToBigEndian<quint32>(typeIndicator & 0xFFFFFF, payload.data());
    payload += value;
    return new Mp4Box(QStringLiteral("data"), payload, parent);
}

// Indicator 1 marks the value as UTF-8 text; a maxBytes of -1 writes the text whole.
Mp4Box *Mp4StreamIo::makeTextBox(const QString &type, const QString &text, int maxBytes, QObject *parent)
{
    // Line ends as the text has them: those read are written back as they were stored.
    const QByteArray bytes = Utf8TextCodec::instance()->encode(text, -1, maxBytes, false, false, 0);
    auto *box = new Mp4Box(type, QByteArray());
    box->appendChild(makeDataBox(bytes, 1, nullptr));
    box->setParent(parent);
    return box;
}

// Only the low byte is stored: 256 would be written as 0.
Mp4Box *Mp4StreamIo::makeInt8Box(const QString &type, int value, QObject *parent)
{
    auto *box = new Mp4Box(type, QByteArray());
    box->appendChild(makeDataBox(QByteArray(1, char(value & 0xFF)), 21, nullptr));
    box->setParent(parent);
    return box;
}

// Stores the low 16 bits, high byte first: 300 becomes 01 2C, and 65537 would become 1.
Mp4Box *Mp4StreamIo::makeInt16Box(const QString &type, int value, QObject *parent)
{
    QByteArray bytes(2, '\0');
    qToBigEndian<quint16>(quint16(value & 0xFFFF), bytes.data());
    auto *box = new Mp4Box(type, QByteArray());
    box->appendChild(makeDataBox(bytes, 21, nullptr));
    box->setParent(parent);
    return box;
}

// Writes number and total as 16-bit fields at offsets 2 and 4; a missing one stays 0. Track 3 of
// 12 with length 8 gives 00 00 00 03 00 0C 00 00, and length 6 ends behind the total.
Mp4Box *Mp4StreamIo::makeNumberPairBox(const QString &type, const IntegerTagItem *number,
                                       const IntegerTagItem *total, int length, QObject *parent)
{
    if (!number && !total)
        throw Exception(NumberPairEmpty, {type});
    // At least 6 bytes, so that both fields fit whatever length is asked for; the surplus is cut
    // off afterwards.
    QByteArray block(qMax(length, 6), '\0');
    if (number)
        qToBigEndian<quint16>(quint16(number->value & 0xFFFF), block.data() + 2);
    if (total)
        qToBigEndian<quint16>(quint16(total->value & 0xFFFF), block.data() + 4);
    block.truncate(length);
    auto *box = new Mp4Box(type, QByteArray());
    box->appendChild(makeDataBox(block, 0, nullptr));
    box->setParent(parent);
    return box;
}

namespace {

const std::pair<quint32, const char *> pictureIndicators[] = {
    {12, "image/gif"},
    {13, "image/jpeg"},
    {14, "image/png"},
    {27, "image/bmp"},
};

} // namespace

QString Mp4StreamIo::pictureMimeType(quint32 indicator)
{
    for (const auto &[code, mimeType] : pictureIndicators) {
        if (code == indicator)
            return QString::fromLatin1(mimeType);
    }
    return QString();
}

quint32 Mp4StreamIo::pictureIndicator(const QString &mimeType)
{
    for (const auto &[code, name] : pictureIndicators) {
        if (mimeType == QLatin1String(name))
            return code;
    }
    // 0 is in no row of the table, so makeArtworkBox can take it as "no match" and try the next
    // source.
    return 0;
}

Mp4Box *Mp4StreamIo::makeArtworkBox(const QString &type, const QList<TagItem *> &items, QObject *parent)
{
    // Owns the unfinished box, so that the exception below frees it with its children.
    QObject local;
    auto *box = new Mp4Box(type, QByteArray(), &local);
    for (const TagItem *item : items) {
        if (item->type() != TagItemType::Artwork)
            continue;
        const auto *artwork = static_cast<const ArtworkTagItem *>(item);
        const CodedImage &image = artwork->image();
        if (image.isEmpty())
            continue;
        // A picture as it was read keeps its indicator; another takes the one of its format,
        // or for bytes of no format known here the one of the MIME type they were read with.
        quint32 indicator = quint32(artwork->readFormatCode);
        if (artwork->readFormatCode < 0) {
            indicator = pictureIndicator(image.mimeType());
            if (indicator == 0)
                indicator = pictureIndicator(artwork->readMimeType);
            // With no format known from either MIME type, the picture is marked as PNG.
            if (indicator == 0)
                indicator = 14;
        }
        // The picture's bytes stay shared with the item until they are written.
        Mp4Box *data = makeDataBox(QByteArray(), indicator, nullptr);
        data->tail = image.bytes();
        box->appendChild(data);
    }
    if (box->children.isEmpty())
        throw Exception(NoArtworkData, {type});
    // Moves the box away from local, which would otherwise delete it on return. With a null parent
    // it belongs to the caller.
    box->setParent(parent);
    return box;
}
