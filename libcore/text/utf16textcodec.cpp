/*
 * Converts between QString and UTF-16 bytes. Decoding settles the byte order once through
 * isBigEndian(), then swaps or copies the whole text and checks its surrogates; odd-sized or
 * malformed data is handed, unchanged, to the base class loop, which calls back into
 * scanCodePoint() for each character. Encoding takes its order from encodesBigEndian(), so
 * subclasses change the order by overriding those two methods. The instance holds no state, and
 * positions and limits are counted in bytes, not units.
 */
#include "libcore/text/utf16textcodec.h"

#include <QtEndian>

#include "libcore/text/stringutils.h"

Utf16TextCodec *Utf16TextCodec::instance()
{
    // Never deleted, so the pointer stays valid even while static objects are being destroyed.
    static Utf16TextCodec *const codec = new Utf16TextCodec;
    return codec;
}

QByteArray Utf16TextCodec::bom() const
{
    // Asks the virtual encodesBigEndian(), so a subclass with a fixed order gets the matching mark
    // without overriding this.
    return encodesBigEndian() ? QByteArrayLiteral("\xFE\xFF") : QByteArrayLiteral("\xFF\xFE");
}

QByteArray Utf16TextCodec::terminator() const
{
    // The literal macro takes its length from the array, so both zero bytes count; a plain C
    // string would end at the first.
    return QByteArrayLiteral("\x00\x00");
}

int Utf16TextCodec::unitSize() const
{
    return 2;
}

int Utf16TextCodec::mib() const
{
    return 1015;
}

QString Utf16TextCodec::name() const
{
    return QStringLiteral("UTF-16");
}

bool Utf16TextCodec::isBigEndian(const QByteArray &data) const
{
    if (data.startsWith("\xFE\xFF"))
        return true;
    if (data.startsWith("\xFF\xFE"))
        return false;
    // Without a mark, only the answer 1014, which is the little-endian codec's mib(), means little
    // endian; any other answer falls to big endian.
    return detectByteOrder(data, 1015) != 1014;
}

bool Utf16TextCodec::encodesBigEndian() const
{
    return true;
}

namespace {
// The index counts units, not bytes, and the caller must make sure that both bytes exist.
inline char16_t unitAt(const uchar *bytes, qsizetype index, bool bigEndian)
{
    const uchar a = bytes[2 * index];
    const uchar b = bytes[2 * index + 1];
    return bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
}

// Whether unit index of count starts a well-formed character: anything but a surrogate,
// or a high surrogate followed by a low one.
inline bool surrogatesPair(const uchar *bytes, qsizetype count, qsizetype index, char16_t unit,
                           bool bigEndian)
{
    // canDecode() passes only surrogates, so a unit below 0xDC00 is a high one here, and it still
    // needs a unit after it.
    if (unit >= 0xDC00 || index + 1 >= count)
        return false;
    const char16_t second = unitAt(bytes, index + 1, bigEndian);
    return second >= 0xDC00 && second <= 0xDFFF;
}

const uchar *bytesOf(const QByteArray &data)
{
    return reinterpret_cast<const uchar *>(data.constData());
}
} // namespace

// Every character is its own units, an unpaired surrogate included: the text is copied in the
// byte order written, cut before a character that would not fit whole.
QByteArray Utf16TextCodec::encodeText(const QString &text, int maxBytes, int) const
{
    const auto *const units = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype n = text.size();
    // An odd limit rounds down: with maxBytes 5, two units or four bytes remain. A negative limit
    // means no limit. Inside this branch n ends up below the text's size, so looking at units[n]
    // stays within the text.
    if (maxBytes >= 0 && n > maxBytes / 2) {
        n = maxBytes / 2;
        // Not half a pair.
        if (n > 0 && QChar::isHighSurrogate(units[n - 1]) && QChar::isLowSurrogate(units[n]))
            --n;
    }
    QByteArray result(2 * n, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(result.data());
    if (encodesBigEndian())
        qToBigEndian<quint16>(units, n, out);
    else
        qToLittleEndian<quint16>(units, n, out);
    return result;
}

// Well-formed data, the usual case, is its own units in the host's order; anything else
// takes the general loop, which logs and substitutes.
QString Utf16TextCodec::decodeText(const QByteArray &data, bool stopAtNul, int errorMode) const
{
    // An odd byte cannot form a unit, so the general loop takes over and reports it, unless it
    // stops at a NUL first.
    if (data.size() % 2 != 0)
        return UtfTextCodec::decodeText(data, stopAtNul, errorMode);
    const qsizetype count = data.size() / 2;
    QString result(count, Qt::Uninitialized);
    char16_t *const out = reinterpret_cast<char16_t *>(result.data());
    // The whole text swapped or copied at once, then checked.
    if (isBigEndian(data))
        qFromBigEndian<quint16>(data.constData(), count, out);
    else
        qFromLittleEndian<quint16>(data.constData(), count, out);
    qsizetype length = count;
    // Cutting at the NUL before the surrogate check keeps malformed units behind it from forcing
    // the slow path.
    if (stopAtNul) {
        const qsizetype nul = QStringView(out, count).indexOf(u'\0');
        if (nul >= 0)
            length = nul;
    }
    // Surrogates only in pairs, a high one first.
    for (qsizetype i = indexOfSurrogate(out, length); i < length;
         i += indexOfSurrogate(out + i, length - i)) {
        // Compared with length rather than count, so a high surrogate right before the terminating
        // NUL is unpaired. The general loop starts again from the raw data, and the partial result
        // is dropped.
        if (out[i] >= 0xDC00 || i + 1 >= length || !QChar::isLowSurrogate(out[i + 1]))
            return UtfTextCodec::decodeText(data, stopAtNul, errorMode);
        i += 2;
    }
    result.truncate(length);
    // The units are already in host order, so a mark of either byte order shows up as U+FEFF. Only
    // one is removed.
    if (result.startsWith(QChar(0xFEFF)))
        result.remove(0, 1);
    return result;
}

bool Utf16TextCodec::canDecode(const QByteArray &data) const
{
    // Unlike decodeText(), this has no NUL stop: the whole data must be well formed.
    if (data.size() % 2 != 0)
        return false;
    const bool bigEndian = isBigEndian(data);
    const uchar *const bytes = bytesOf(data);
    const qsizetype count = data.size() / 2;
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = unitAt(bytes, i, bigEndian);
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            if (!surrogatesPair(bytes, count, i, unit, bigEndian))
                return false;
            // Skips the low surrogate just checked, which would otherwise be taken for a lone one.
            ++i;
        }
    }
    return true;
}

bool Utf16TextCodec::scanCodePoint(const QByteArray &data, int &position, bool bigEndian,
                                   CodePoint &codePoint, Failure &failure) const
{
    // On each failure position stays where it was; the base class loop relies on this when it
    // steps over one unit itself.
    if (position < 0 || data.size() - position < 2) {
        failure = {Utf16TruncatedTextId, position};
        return false;
    }
    const uchar *const bytes = bytesOf(data) + position;
    // Here k is a byte offset from position, so the second unit is unit(2).
    const auto unit = [&](int k) {
        return bigEndian ? quint32((bytes[k] << 8) | bytes[k + 1]) : quint32((bytes[k + 1] << 8) | bytes[k]);
    };
    const quint32 first = unit(0);
    if (first < 0xD800 || first > 0xDFFF) {
        codePoint = CodePoint(first);
        position += 2;
        return true;
    }
    if (first >= 0xDC00) {
        failure = {Utf16LoneLowSurrogateTextId, position};
        return false;
    }
    if (data.size() - position < 4) {
        // Reports the place where the low surrogate should begin, which can be the very end of the
        // data.
        failure = {Utf16TruncatedTextId, position + 2};
        return false;
    }
    const quint32 second = unit(2);
    if (second < 0xDC00 || second > 0xDFFF) {
        failure = {Utf16UnpairedHighSurrogateTextId, position};
        return false;
    }
    // Each surrogate carries ten bits: D83D gives 0x3D and DE00 gives 0x200, so 0x10000 + 0xF600
    // is U+1F600.
    codePoint = CodePoint(0x10000 + (((first & 0x3FF) << 10) | (second & 0x3FF)));
    position += 4;
    return true;
}

quint32 Utf16TextCodec::readUnit(const QByteArray &data, int &position, bool bigEndian,
                                 bool reportErrors) const
{
    // fail() throws in both modes, so the reads below are never reached without two bytes.
    // Surrogates are returned as plain units.
    if (position < 0 || data.size() - position < 2)
        fail(Utf16TruncatedTextId, data, position, reportErrors);
    const quint32 a = quint8(data.at(position));
    const quint32 b = quint8(data.at(position + 1));
    position += 2;
    return bigEndian ? (a << 8) | b : (b << 8) | a;
}

bool Utf16TextCodec::encodeCodePoint(QByteArray &out, CodePoint codePoint, bool bigEndian, int maxBytes) const
{
    const quint32 v = codePoint.value();
    // A lone surrogate value also goes this way and is written as a single unit.
    if (v <= 0xFFFF) {
        if (!fits(out, 2, maxBytes))
            return false;
        appendUnit(out, v, bigEndian);
        return true;
    }
    // Room for both units is checked before either is appended, so the output never ends in half a
    // pair.
    if (!fits(out, 4, maxBytes))
        return false;
    // The reverse of scanCodePoint(): U+1F600 less 0x10000 is 0xF600, giving D83D and DE00.
    appendUnit(out, 0xD800 + ((v - 0x10000) >> 10), bigEndian);
    appendUnit(out, 0xDC00 + ((v - 0x10000) & 0x3FF), bigEndian);
    return true;
}

void Utf16TextCodec::appendUnit(QByteArray &out, quint32 unit, bool bigEndian) const
{
    const char high = char(quint8(unit >> 8));
    const char low = char(quint8(unit));
    if (bigEndian) {
        out.append(high);
        out.append(low);
    } else {
        out.append(low);
        out.append(high);
    }
}
