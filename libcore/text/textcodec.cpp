/*
 * Builds size limits, padding, marks and failure handling around the virtual encodeText and
 * decodeText, and guesses the byte order of UTF-16 or UTF-32 data. encode and decode pass
 * exceptions on, while encodeOrEmpty and decodeOrNull turn an Exception into an empty or null
 * result. The byte order guess decodes the data both ways through decodeOrNull and compares
 * statistics of the two texts. The one piece of shared state is the atomic replacement character,
 * which decodeFailure reads in Substitute mode.
 */
#include "libcore/text/textcodec.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include <QList>

#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/text/codepointiterator.h"
#include "libcore/text/utf16betextcodec.h"
#include "libcore/text/utf16letextcodec.h"
#include "libcore/text/utf32betextcodec.h"
#include "libcore/text/utf32letextcodec.h"

namespace {

// Set before worker threads start, read from any thread.
std::atomic<quint32> replacement{0};

struct ByteOrderMeasures {
    qint64 variance = 0;
    double spread = 0.0;
    // Distance of the total of trailing zero bits from n. Random bits average one trailing zero
    // per value with a variance of 2, so n values give about n, with a standard deviation of
    // sqrt(2n), kept in spread: 10 for n = 50.
    qint64 zeroDeviation = 0;
};

ByteOrderMeasures measure(const QString &text)
{
    QList<quint32> values;
    // The UTF-16 length is an upper bound, as a surrogate pair yields one value.
    values.reserve(text.size());
    CodePointIterator it(text);
    while (it.position < text.size())
        values.append(it.next().value());

    ByteOrderMeasures m;
    const qint64 n = values.size();
    m.spread = std::sqrt(2.0 * double(n));
    // Without values there is no mean, and the divisions by n below would divide by zero.
    if (n == 0) {
        m.zeroDeviation = 0;
        return m;
    }
    qint64 sum = 0;
    qint64 zeroBits = 0;
    for (quint32 v : values) {
        sum += v;
        // Swapped bytes show up here: 0x0041 adds 0, but read the other way round it is 0x4100 and
        // adds 8. Zero has no set bit and counts as the full 32.
        zeroBits += v == 0 ? 32 : std::countr_zero(v);
    }
    const qint64 mean = sum / n;
    // Squares of code point distances reach 2^40 each: a 128-bit sum cannot overflow on
    // long data, and the mean of the squares fits 64 bits again.
    __int128 squares = 0;
    for (quint32 v : values) {
        const qint64 d = qint64(v) - mean;
        squares += __int128(d * d);
    }
    m.variance = qint64(squares / n);
    m.zeroDeviation = n > zeroBits ? n - zeroBits : zeroBits - n;
    return m;
}
} // namespace

TextCodec::~TextCodec() = default;

QByteArray TextCodec::encode(const QString &text, int fixedSize, int maxSize, bool withBom,
                             bool withTerminator, int errorMode) const
{
    if (fixedSize < 0)
        fixedSize = -1;
    if (maxSize < 0)
        maxSize = -1;
    // The maximum wins over the padding: fixedSize 10 with maxSize 8 pads to 8 only.
    if (fixedSize != -1 && maxSize != -1 && maxSize < fixedSize)
        fixedSize = maxSize;

    const QByteArray mark = withBom ? bom() : QByteArray();
    const QByteArray end = withTerminator ? terminator() : QByteArray();
    const int overhead = int(mark.size() + end.size());
    if (maxSize != -1) {
        // Mark and terminator are never cut: if they don't fit together, the result is maxSize
        // zero bytes without either.
        if (overhead > maxSize)
            return QByteArray(maxSize, '\0');
        // encodeText gets what is left: of 10 bytes, a 2-byte mark and a 2-byte terminator leave 6
        // for the text.
        maxSize -= overhead;
    }

    QByteArray encoded = encodeText(text, maxSize, errorMode);
    if (mark.isEmpty() && end.isEmpty() && encoded.size() >= fixedSize)
        return encoded;
    QByteArray result;
    result.reserve(qMax<qsizetype>(mark.size() + encoded.size() + end.size(), fixedSize));
    result += mark;
    result += encoded;
    result += end;
    if (fixedSize != -1 && result.size() < fixedSize)
        result.append(fixedSize - result.size(), '\0');
    return result;
}

QByteArray TextCodec::encodeOrEmpty(const QString &text) const
{
    try {
        return encode(text, -1, -1, false, false, CodecErrorMode::Skip);
    } catch (const Exception &) {
        return QByteArray();
    }
}

QString TextCodec::decode(const QByteArray &data, int maxLength, bool stopAtNul, int errorMode) const
{
    QString text = maxLength >= 0 && maxLength < data.size()
        ? decodeText(data.left(maxLength), stopAtNul, errorMode)
        : decodeText(data, stopAtNul, errorMode);
    // A null result is reserved for failure (decodeOrNull), so empty text is never null.
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

QString TextCodec::decodeOrNull(const QByteArray &data) const
{
    try {
        return decode(data, -1, false, CodecErrorMode::Skip);
    } catch (const Exception &) {
        return QString();
    }
}

bool TextCodec::canEncode(const QString &text) const
{
    // Stops at the first character the codec refuses; empty text is encodable.
    CodePointIterator it(text);
    while (it.position < text.size()) {
        if (!canEncodeCodePoint(it.next()))
            return false;
    }
    return true;
}

void TextCodec::setReplacementCharacter(CodePoint codePoint)
{
    if (codePoint.value() >= 128) {
        Logger::warning(TextCodecReplacementRefusedTextId, {codePoint.value()});
        return;
    }
    // Relaxed order is enough because the value stands alone: no other data is published with it.
    replacement.store(codePoint.value(), std::memory_order_relaxed);
}

CodePoint TextCodec::replacementCharacter()
{
    return CodePoint(replacement.load(std::memory_order_relaxed));
}

int TextCodec::detectByteOrder(const QByteArray &data, int mib)
{
    if (data.isEmpty())
        return 0;
    QList<TextCodec *> candidates;
    if (mib == 1015)
        candidates = {Utf16BeTextCodec::instance(), Utf16LeTextCodec::instance()};
    else if (mib == 1017)
        candidates = {Utf32BeTextCodec::instance(), Utf32LeTextCodec::instance()};
    else
        return 0;
    // A reading that cannot decode the data drops out first, so a sole survivor wins without
    // statistics.
    candidates.removeIf([&](TextCodec *codec) { return !codec->canDecode(data); });
    if (candidates.isEmpty())
        return 0;
    if (candidates.size() == 1)
        return candidates.first()->mib();

    QList<ByteOrderMeasures> measures;
    for (TextCodec *codec : candidates)
        measures.append(measure(codec->decodeOrNull(data)));
    for (qsizetype l = 0; l < candidates.size(); ++l) {
        bool byVariance = true;
        bool byZeros = true;
        for (qsizetype k = 0; k < candidates.size(); ++k) {
            if (k == l)
                continue;
            // The variance must be more than nine times smaller, a spread under a third: 100 wins
            // against 901 but not against 900.
            if (!(9 * measures[l].variance < measures[k].variance))
                byVariance = false;
            // The lead must exceed two standard deviations: with spread 10, a deviation of 5 wins
            // only against one above 25.
            if (!(double(measures[l].zeroDeviation) + 2.0 * measures[l].spread
                  < double(measures[k].zeroDeviation)))
                byZeros = false;
        }
        // Either test suffices. Should each reading win one of them, the big-endian one is
        // returned, being first in the list.
        if (byVariance || byZeros)
            return candidates[l]->mib();
    }
    return 0;
}

void TextCodec::useUtf8ForCStrings()
{
}

qsizetype TextCodec::asciiPrefix(const QByteArray &data, bool stopAtNul)
{
    const auto *const bytes = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype size = data.size();
    qsizetype i = 0;
    // Eight bytes at a time while none has its high bit set (nor is zero, with stopAtNul).
    constexpr quint64 highBits = 0x8080808080808080ull;
    constexpr quint64 lowBits = 0x0101010101010101ull;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        // Copying avoids an unaligned read. Byte order doesn't matter, since the test only asks
        // whether some byte in the word matches.
        std::memcpy(&word, bytes + i, sizeof word);
        // Subtracting 1 from a zero byte sets its high bit while ~word has it set too; 0x41 gives
        // 0x40 and stays clear. A borrow can only mislead above a real zero byte, so the yes or no
        // stays right.
        if ((word & highBits) != 0 || (stopAtNul && ((word - lowBits) & ~word & highBits) != 0))
            break;
    }
    // Finds the exact end inside the word that broke the loop, or walks the last bytes that fill
    // no word.
    while (i < size && bytes[i] < 0x80 && (bytes[i] != 0 || !stopAtNul))
        ++i;
    return i;
}

// The caller owns out, length and warned: out needs room for one more unit, and warned must live
// as long as the text for the warning to come once.
void TextCodec::decodeFailure(const QByteArray &data, int errorMode, quint32 failedId, quint32 substitutedId,
                              char16_t *out, qsizetype &length, bool &warned) const
{
    if (errorMode == CodecErrorMode::Throw)
        throw Exception(failedId, {data, name(), mib()});
    if (errorMode != CodecErrorMode::Substitute)
        return;
    // Always below 128, so one unit.
    out[length++] = char16_t(replacementCharacter().value());
    if (!warned) {
        Logger::warning(substitutedId, {data, name(), mib()});
        warned = true;
    }
}
