/*
 * Reduces an identifier text to its bare form, with the item type deciding whether braces are
 * taken off as well as blanks.
 */
#include "libtagging/model/musicbrainzidentifier.h"

#include "libtagging/model/tagitem.h"

namespace MusicBrainzIdentifier {

bool isBracedType(int itemType)
{
    using namespace TagItemType;
    switch (itemType) {
    case AlbumArtistMbid:
    case AlbumMbid:
    case ArtistMbid:
    case OriginalAlbumMbid:
    case OriginalArtistMbid:
    case RecordingMbid:
    case ReleaseGroupMbid:
    case TrackMbid:
    case WorkMbid:
        return true;
    default:
        return false;
    }
}

QString bare(int itemType, const QString &text)
{
    QString value = text.trimmed();
    if (!isBracedType(itemType))
        return value;
    // Each brace goes on its own, so "{abc" and "{abc}" both give "abc"; blanks inside the braces
    // stay, since trimming came first.
    if (value.startsWith(QLatin1Char('{')))
        value.remove(0, 1);
    if (value.endsWith(QLatin1Char('}')))
        value.chop(1);
    return value;
}

} // namespace MusicBrainzIdentifier
