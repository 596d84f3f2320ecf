#pragma once

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

// Pictures that tests make byte by byte: of more pixels than Qt's image reader decodes whole
// (its allocation limit, 128 MiB of pixels), made without holding their pixels, a flat grey
// colour JPEG, as a sleeve scanned at high resolution, and a flat black PNG; and a GIF, which
// Qt reads but cannot write.

namespace testpictures {

inline QByteArray segment(quint8 marker, const QByteArray &payload)
{
    QByteArray bytes("\xFF");
    bytes.append(char(marker));
    const quint16 length = quint16(payload.size() + 2);
    bytes.append(char(length >> 8)).append(char(length & 0xFF));
    return bytes + payload;
}

// A baseline YCbCr JPEG of the size (multiples of 16), grey: every block is the code of a
// zero difference of its DC and the end of block, each one bit long, so that the scan is all
// zero bytes.
inline QByteArray greyJpeg(int width, int height)
{
    QByteArray bytes("\xFF\xD8");
    bytes += segment(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1'));
    QByteArray frame(1, char(8));
    frame.append(char(height >> 8)).append(char(height & 0xFF));
    frame.append(char(width >> 8)).append(char(width & 0xFF));
    frame.append(char(3));
    frame.append("\x01\x22\x00\x02\x11\x00\x03\x11\x00", 9);
    bytes += segment(0xC0, frame);
    // One code of one bit each: DC difference category 0, and the end of block.
    QByteArray table(1, char(0x00));
    table.append(char(1)).append(QByteArray(15, '\0')).append(char(0));
    bytes += segment(0xC4, table);
    table[0] = char(0x10);
    bytes += segment(0xC4, table);
    bytes += segment(0xDA, QByteArray("\x03\x01\x00\x02\x00\x03\x00\x00\x3F\x00", 10));
    // Six blocks of two bits a macroblock of 16 x 16.
    const qint64 bits = qint64(width / 16) * (height / 16) * 6 * 2;
    bytes += QByteArray(int((bits + 7) / 8), '\0');
    return bytes + QByteArray("\xFF\xD9", 2);
}

inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(
        quint32(::crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
        crc.data());
    return chunk + body + crc;
}

// An 8-bit RGB PNG of the size, black, its rows deflated as they are made.
inline QByteArray blackPng(int width, int height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8;
    header[9] = 2;
    z_stream z{};
    deflateInit(&z, 1);
    const QByteArray row(1 + width * 3, '\0');
    QByteArray compressed;
    char out[65536];
    for (int y = 0; y < height; ++y) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef *>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            compressed.append(out, qsizetype(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", compressed)
        + pngChunk("IEND", QByteArray());
}

// A GIF of the size in one colour of a four-colour palette: each pixel a code of its own, a
// clear code after every second one, so that the code width stays at three bits.
inline QByteArray flatGif(int width, int height, quint8 red, quint8 green, quint8 blue)
{
    QByteArray bytes("GIF89a");
    bytes.append(char(width & 0xFF)).append(char(width >> 8));
    bytes.append(char(height & 0xFF)).append(char(height >> 8));
    bytes.append(char(0x81)).append(char(0)).append(char(0)); // a global table of four colours
    bytes.append(char(red)).append(char(green)).append(char(blue));
    bytes.append(QByteArray(9, '\0'));
    bytes.append(',').append(QByteArray(4, '\0'));
    bytes.append(char(width & 0xFF)).append(char(width >> 8));
    bytes.append(char(height & 0xFF)).append(char(height >> 8));
    bytes.append(char(0)).append(char(2)); // no local table; minimum code size 2
    QByteArray codes;
    quint32 buffer = 0;
    int used = 0;
    const auto put = [&](quint32 code) {
        buffer |= code << used;
        used += 3;
        while (used >= 8) {
            codes.append(char(buffer & 0xFF));
            buffer >>= 8;
            used -= 8;
        }
    };
    const qint64 pixels = qint64(width) * height;
    for (qint64 i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            put(4);
        put(0);
    }
    put(5);
    if (used > 0)
        codes.append(char(buffer & 0xFF));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        bytes.append(char(block.size())).append(block);
    }
    return bytes.append(char(0)).append(';');
}

} // namespace testpictures
