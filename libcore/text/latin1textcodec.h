#pragma once

#include "libcore/text/textcodec.h"

enum Latin1TextCodecTextId : quint32 {
    Latin1EncodeSubstitutedTextId =
        3166407768u, // ""%1" has characters that %2 (MIB %3) cannot encode; they were replaced"
    Latin1EncodeFailedTextId = 3975512898u,      // "cannot encode "%1" in %2 (MIB %3)"
    Latin1DecodeSubstitutedTextId = 3834884178u, // "undecodable bytes in %2 text (MIB %3) were replaced: %1"
    Latin1DecodeFailedTextId = 551212856u,       // "cannot decode %2 text (MIB %3): %1"
};

// ISO 8859-1: every byte is the code point of the same value.
class Latin1TextCodec : public TextCodec
{
public:
    static Latin1TextCodec *instance();

    QByteArray encodeText(const QString &text, int maxBytes, int errorMode) const override;
    QString decodeText(const QByteArray &data, bool stopAtNul, int errorMode) const override;
    QByteArray bom() const override;
    QByteArray terminator() const override;
    int unitSize() const override;
    int mib() const override;
    QString name() const override;
    bool canDecode(const QByteArray &data) const override;
    bool canDecodeAt(const QByteArray &data, int position) const override;
    bool canEncodeCodePoint(CodePoint codePoint) const override;

protected:
    Latin1TextCodec() = default;
};
