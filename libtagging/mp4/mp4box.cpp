/*
 * Holds the box tree through editing, layout and writing. A loaded box is written from its data,
 * tail and children, while an unloaded one gets only a new header around a payload that already
 * lies in the output. Edits come first; then layout gives each box its new offset, size and header
 * length; then write goes through the tree in the same order and refuses a box whose position
 * differs from the one laid out. An edit after layout therefore needs another layout.
 */
#include "libtagging/mp4/mp4box.h"

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/util/threads.h"

#include <QtEndian>

Mp4Box::Mp4Box(const QString &type, const QByteArray &data, QObject *parent)
    : QObject(parent),
      type(type),
      data(data)
{
    // Boxes are parented and re-parented by the hundred while a file is parsed; nothing
    // listens for the child events that would cost.
    muteChildEvents(this);
}

Mp4Box::Mp4Box(const QString &type, const QByteArray &data, bool loaded, qint64 offset, qint64 size,
               int headerSize, QObject *parent)
    : QObject(parent),
      offset(offset),
      size(size),
      headerSize(headerSize),
      type(type),
      data(data),
      loaded(loaded)
{
    muteChildEvents(this);
}

void Mp4Box::setData(const QByteArray &bytes)
{
    if (!loaded)
        return;
    // Only the change in data is added, as size also counts the header, tail and children.
    size += bytes.size() - data.size();
    data = bytes;
}

void Mp4Box::appendChild(Mp4Box *box)
{
    box->setParent(this);
    children.append(box);
}

void Mp4Box::insertChild(int index, Mp4Box *box)
{
    box->setParent(this);
    children.insert(index, box);
}

void Mp4Box::appendChildren(const QList<Mp4Box *> &boxes)
{
    for (Mp4Box *box : boxes)
        appendChild(box);
}

void Mp4Box::removeChild(int index)
{
    Q_ASSERT(index >= 0 && index < children.size());
    // Taken out of the list before it is deleted, so that children never holds a dangling pointer.
    delete children.takeAt(index);
}

qint64 Mp4Box::layout(qint64 &position)
{
    newOffset = position;
    if (!loaded) {
        // The payload stays as it is; the header keeps the form it was read with, and only
        // a payload too long for the short form forces the long one.
        const qint64 payload = payloadSize();
        newHeaderSize = headerSize == 16 || payload + 8 >= largeSizeLimit ? 16 : 8;
        size = payload + newHeaderSize;
        position += size;
        return size;
    }
    newHeaderSize = 8;
    size = data.size() + tail.size() + 8;
    position += size;
    for (Mp4Box *child : std::as_const(children))
        size += child->layout(position);
    // The longer header moves everything behind it by 8 bytes, so the children are laid out a
    // second time from the corrected position. Their sizes do not depend on the position and stay
    // valid.
    if (size >= largeSizeLimit) {
        newHeaderSize = 16;
        size += 8;
        position = newOffset + 16 + data.size() + tail.size();
        for (Mp4Box *child : std::as_const(children))
            child->layout(position);
    }
    return size;
}

void Mp4Box::loadData(IoStream *stream)
{
    const qint64 payload = size - headerSize;
    if (payload > maximumLoadSize)
        throw Exception(PayloadTooLarge, {stream->displayName(), size, offset});
    stream->seek(offset + headerSize);
    data = stream->readBytes(payload);
    // Set only after the read succeeded; a failed one leaves the box referring to its payload in
    // the stream.
    loaded = true;
}

QByteArray Mp4Box::headerBytes() const
{
    QByteArray header;
    appendHeader(header);
    return header;
}

void Mp4Box::appendHeader(QByteArray &out) const
{
    const int length = newHeaderSize >= 0 ? newHeaderSize : (size >= largeSizeLimit ? 16 : 8);
    char header[16] = {};
    // A size field of 1 tells readers that the real size follows the type as 64 bits.
    qToBigEndian<quint32>(length == 16 ? 1 : quint32(size), header);
    // The type's characters as Latin-1 bytes, as many as it has up to four.
    const qsizetype count = qMin<qsizetype>(type.size(), 4);
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = type.at(i).unicode();
        header[4 + i] = c < 0x100 ? char(c) : '?';
    }
    if (length == 16)
        qToBigEndian<quint64>(quint64(size), header + 8);
    out.append(header, length);
}

void Mp4Box::write(IoStream *stream) const
{
    const qint64 position = stream->pos();
    if (position != newOffset)
        throw Exception(WrongWritePosition, {stream->displayName(), type, position, newOffset});
    stream->writeBytes(headerBytes());
    if (!loaded) {
        // Steps over the payload so that the next box finds the stream at its own offset.
        stream->seek(position + size);
        return;
    }
    stream->writeBytes(data);
    stream->writeBytes(tail);
    for (const Mp4Box *child : children)
        child->write(stream);
}
