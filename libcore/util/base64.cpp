#include "libcore/util/base64.h"

QString toBase64String(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray fromBase64Url(const QString &text)
{
    return fromBase64Url(text.toLatin1());
}

QByteArray fromBase64Url(const QByteArray &text)
{
    // The standard alphabet, the common case, decodes without a copy of the text.
    if (!text.contains('-') && !text.contains('_') && !text.contains('%'))
        return QByteArray::fromBase64(text);
    QByteArray data = text;
    data.replace('-', '+');
    data.replace('_', '/');
    data.replace("%3d", "=");
    data.replace("%3D", "=");
    return QByteArray::fromBase64(data);
}
