#pragma once

#include "libcore/text/utftextcodec.h"

enum Utf32TextCodecTextId : quint32 {
    Utf32TruncatedTextId = 3212027392u, // "%2 text (MIB %3) ends inside a code unit at byte %4: %1"
    Utf32TooLargeTextId = 2086498038u,  // "value beyond U+10FFFF in %2 text (MIB %3) at byte %4: %1"
};

// UTF-32 that reads the byte order from the mark, or guesses it from the data, and writes
// big endian.
class Utf32TextCodec : public UtfTextCodec
{
public:
    static Utf32TextCodec *instance();

    QByteArray bom() const override;
    QByteArray terminator() const override;
    int unitSize() const override;
    int mib() const override;
    QString name() const override;

    bool isBigEndian(const QByteArray &data) const override;
    bool encodesBigEndian() const override;
    bool scanCodePoint(const QByteArray &data, int &position, bool bigEndian, CodePoint &codePoint,
                       Failure &failure) const override;
    quint32 readUnit(const QByteArray &data, int &position, bool bigEndian, bool reportErrors) const override;
    bool encodeCodePoint(QByteArray &out, CodePoint codePoint, bool bigEndian, int maxBytes) const override;
    void appendUnit(QByteArray &out, quint32 unit, bool bigEndian) const override;

protected:
    Utf32TextCodec() = default;
};
