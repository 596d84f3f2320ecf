#pragma once

#include <QByteArray>
#include <QString>

// The yardstick the read and save benchmarks run beside the program: the same work done
// through TagLib, a C++ tag library, on the same files in the same process.
namespace TagLibPeer {
// Reads the file's tags (every field, as a property map) and audio properties.
// False when TagLib cannot open it.
bool read(const QString &path);
// The same read, as a line of text: the path, each field's values and the length and bitrate,
// as a command-line reader prints them. Empty when TagLib cannot open the file.
QByteArray readLine(const QString &path);
// Sets one field (a TagLib property name such as "ALBUM") and saves the file.
bool setAndSave(const QString &path, const char *field, const QString &value);
} // namespace TagLibPeer
