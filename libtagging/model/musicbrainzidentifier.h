#pragma once

#include <QString>

// Identifiers of the metadata service as files hold them: other programs store some in braces
// or with blanks, which the file keeps; the service knows them bare.
namespace MusicBrainzIdentifier {

// The identifier item types that other programs store in braces at times.
bool isBracedType(int itemType);
// The text as the service knows it: trimmed, and for the braced types without one opening
// and one closing brace; any other item type's text only trimmed.
QString bare(int itemType, const QString &text);

} // namespace MusicBrainzIdentifier
