#include "libcore/util/base64.h"

#include <array>

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Twelve bits at a time: the two characters of each 12-bit value.
using PairTable = std::array<std::array<char, 2>, 4096>;

const PairTable &pairTable()
{
    static const PairTable table = [] {
        PairTable t{};
        for (int i = 0; i < 4096; ++i)
            t[i] = {alphabet[i >> 6], alphabet[i & 0x3F]};
        return t;
    }();
    return table;
}

// The 6-bit value of each character, -1 outside both alphabets ("+" and "-" read as 62,
// "/" and "_" as 63).
using DigitTable = std::array<qint8, 256>;

constexpr DigitTable digitTable()
{
    DigitTable t{};
    for (int i = 0; i < 256; ++i)
        t[i] = -1;
    for (int i = 0; i < 64; ++i)
        t[uchar(alphabet[i])] = qint8(i);
    t[uchar('-')] = 62;
    t[uchar('_')] = 63;
    return t;
}

constexpr DigitTable digits = digitTable();

// The same values shifted to their place in a group of four characters; any character
// outside the alphabets sets the top bit of the group.
using QuadTable = std::array<std::array<quint32, 256>, 4>;

constexpr quint32 invalidQuad = 0x80000000u;

constexpr QuadTable quadTable()
{
    QuadTable t{};
    for (int place = 0; place < 4; ++place) {
        for (int c = 0; c < 256; ++c)
            t[place][c] = digits[c] < 0 ? invalidQuad : quint32(digits[c]) << (18 - 6 * place);
    }
    return t;
}

constexpr QuadTable quads = quadTable();

bool isPercentPadding(const uchar *p, const uchar *end)
{
    return end - p >= 3 && p[0] == '%' && p[1] == '3' && (p[2] == 'D' || p[2] == 'd');
}

} // namespace

char *writeBase64(const char *bytes, qsizetype size, char *out)
{
    const PairTable &pairs = pairTable();
    const auto *p = reinterpret_cast<const uchar *>(bytes);
    const uchar *const end = p + size - size % 3;
    for (; p != end; p += 3) {
        const quint32 group = quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2];
        const auto &high = pairs[group >> 12];
        const auto &low = pairs[group & 0xFFF];
        out[0] = high[0];
        out[1] = high[1];
        out[2] = low[0];
        out[3] = low[1];
        out += 4;
    }
    switch (size % 3) {
    case 1:
        out[0] = alphabet[p[0] >> 2];
        out[1] = alphabet[(p[0] & 0x03) << 4];
        out[2] = '=';
        out[3] = '=';
        out += 4;
        break;
    case 2:
        out[0] = alphabet[p[0] >> 2];
        out[1] = alphabet[(p[0] & 0x03) << 4 | p[1] >> 4];
        out[2] = alphabet[(p[1] & 0x0F) << 2];
        out[3] = '=';
        out += 4;
        break;
    default:
        break;
    }
    return out;
}

QByteArray toBase64(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QByteArray();
    QByteArray text(base64Size(bytes.size()), Qt::Uninitialized);
    writeBase64(bytes.constData(), bytes.size(), text.data());
    return text;
}

QString toBase64String(const QByteArray &bytes)
{
    return QString::fromLatin1(toBase64(bytes));
}

QByteArray fromBase64Url(const QString &text)
{
    return fromBase64Url(text.toLatin1());
}

QByteArray fromBase64Url(const QByteArray &text)
{
    return fromBase64Url(text.constData(), text.size());
}

QByteArray fromBase64Url(const char *text, qsizetype size)
{
    if (size <= 0)
        return QByteArray();
    QByteArray bytes(size / 4 * 3 + 3, Qt::Uninitialized);
    char *out = bytes.data();
    const auto *p = reinterpret_cast<const uchar *>(text);
    const uchar *const end = p + size;
    // Whole groups of four characters of the alphabet go three bytes at a time; anything
    // else (padding, a line break, a character outside the alphabets) goes a character at a
    // time until the bits line up again.
    quint32 bits = 0;
    int bitCount = 0;
    while (p != end) {
        if (bitCount == 0) {
            while (end - p >= 4) {
                const quint32 group = quads[0][p[0]] | quads[1][p[1]] | quads[2][p[2]] | quads[3][p[3]];
                if (group & invalidQuad)
                    break;
                out[0] = char(group >> 16);
                out[1] = char(group >> 8);
                out[2] = char(group);
                out += 3;
                p += 4;
            }
            if (p == end)
                break;
        }
        if (*p == '%' && isPercentPadding(p, end)) {
            p += 3;
            continue;
        }
        const qint8 digit = digits[*p++];
        if (digit < 0)
            continue;
        bits = bits << 6 | quint32(digit);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            *out++ = char(bits >> bitCount);
            bits &= (1u << bitCount) - 1;
        }
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}
