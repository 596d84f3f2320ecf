#pragma once

#include <QtGlobal>

class IoStream;

enum UnsupportedFormatTextId : quint32 {
    FormatNotSupportedTextId = 3163611307u, // "reading and writing this format is not supported yet: %1"
};

// Throws the Exception for a stream whose format this build cannot read or write yet.
[[noreturn]] void throwUnsupportedFormat(IoStream *stream);
