#pragma once

#include "libcore/text/utftextcodec.h"

enum Utf16TextCodecTextId : quint32 {
    Utf16TruncatedTextId = 3352801596u, // "%2 text (MIB %3) ends inside a code unit at byte %4: %1"
    Utf16LoneLowSurrogateTextId =
        1583559992u, // "low surrogate without a high surrogate in %2 text (MIB %3) at byte %4: %1"
    Utf16UnpairedHighSurrogateTextId =
        3015353096u, // "high surrogate without a low surrogate in %2 text (MIB %3) at byte %4: %1"
};

// UTF-16 that reads the byte order from the mark, or guesses it from the data, and writes
// big endian.
class Utf16TextCodec : public UtfTextCodec
{
public:
    static Utf16TextCodec *instance();

    QByteArray bom() const override;
    QByteArray terminator() const override;
    int unitSize() const override;
    int mib() const override;
    QString name() const override;

    QByteArray encodeText(const QString &text, int maxBytes, int errorMode) const override;
    QString decodeText(const QByteArray &data, bool stopAtNul, int errorMode) const override;
    bool canDecode(const QByteArray &data) const override;

    bool isBigEndian(const QByteArray &data) const override;
    bool encodesBigEndian() const override;
    bool scanCodePoint(const QByteArray &data, int &position, bool bigEndian, CodePoint &codePoint,
                       Failure &failure) const override;
    quint32 readUnit(const QByteArray &data, int &position, bool bigEndian, bool reportErrors) const override;
    bool encodeCodePoint(QByteArray &out, CodePoint codePoint, bool bigEndian, int maxBytes) const override;
    void appendUnit(QByteArray &out, quint32 unit, bool bigEndian) const override;

protected:
    Utf16TextCodec() = default;
};
