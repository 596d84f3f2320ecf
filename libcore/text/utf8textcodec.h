#pragma once

#include "libcore/text/utftextcodec.h"

enum Utf8TextCodecTextId : quint32 {
    Utf8TruncatedTextId = 2427866541u, // "%2 text (MIB %3) ends inside a character, byte %4 is missing: %1"
    Utf8InvalidLeadByteTextId = 3262159497u, // "invalid lead byte in %2 text (MIB %3) at byte %4: %1"
    Utf8InvalidFollowingByteTextId =
        2579736446u, // "invalid continuation byte in %2 text (MIB %3), character at byte %4: %1"
    Utf8OverlongOrTooLargeTextId =
        4078928843u, // "overlong or out-of-range character in %2 text (MIB %3) at byte %4: %1"
};

class Utf8TextCodec : public UtfTextCodec
{
public:
    static Utf8TextCodec *instance();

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
    Utf8TextCodec() = default;
};
