#pragma once

#include <QByteArray>
#include <QString>

// Standard Base64 with "+", "/" and "=" padding, no line breaks.
QString toBase64String(const QByteArray &bytes);
QByteArray toBase64(const QByteArray &bytes);
// The length of the Base64 text of size bytes.
constexpr qsizetype base64Size(qsizetype size)
{
    return (size + 2) / 3 * 4;
}
// Writes the Base64 text of the bytes at out, which has room for base64Size(size) bytes;
// answers the end of what it wrote.
char *writeBase64(const char *bytes, qsizetype size, char *out);

// Decodes both the standard and the URL-safe alphabet; padding may be missing or
// arrive percent-encoded ("%3D"), and characters outside the alphabet are skipped.
QByteArray fromBase64Url(const QString &text);
// The same for text already in single bytes (Latin-1 or ASCII).
QByteArray fromBase64Url(const QByteArray &text);
QByteArray fromBase64Url(const char *text, qsizetype size);
