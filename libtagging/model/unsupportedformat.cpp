/*
 * Turns a stream into the unsupported-format exception, with an empty name for null.
 */
#include "libtagging/model/unsupportedformat.h"

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"

void throwUnsupportedFormat(IoStream *stream)
{
    throw Exception(FormatNotSupportedTextId, {stream ? stream->displayName() : QString()});
}
