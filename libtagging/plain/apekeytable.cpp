/*
 * Maps between tag item types and APE tag field keys through one constant table. Each row joins an
 * item type to one key in its display spelling and to the normalised spellings recognised on
 * reading. One lookup goes from a normalised key to its row through a hash built from the table on
 * first use, the other scans the table for an item type. Both return pointers into the same static
 * list, so callers do not own the rows and must not delete them.
 */
#include "libtagging/plain/apekeytable.h"

#include "libtagging/model/tagitem.h"

#include <QHash>

namespace ApeKeyTable {

using namespace TagItemType;

// The list is built on the first call, which C++ makes safe when several threads arrive at once,
// and stays unchanged until the program ends. Row addresses handed out by the lookups therefore
// stay valid.
const QList<ApeKeyRow> &rows()
{
    // Read keys are in lower case without blanks or underscores: "Record Date" is matched as
    // "recorddate". Wherever a row has both, its read keys include the normalised form of its own
    // key, so a field stored under that key leads back to the same item type; a new row should
    // keep this. An empty key, as for DiscCount, means the type has no single key of its own, and
    // an empty read list, as for DiscToc, means no key leads to the row. VolumeAdjustment has four
    // read keys but no key, so its row alone does not tell which of them matched.
    static const QList<ApeKeyRow> table{
        {AcoustId, "ACOUSTID_ID", {"acoustidid"}},
        {Album, "Album", {"album"}},
        {AlbumArtist, "ALBUMARTIST", {"albumartist"}},
        {AlbumArtistMbid, "MUSICBRAINZ_ALBUMARTISTID", {"musicbrainzalbumartistid"}},
        {AlbumArtistSortName, "ALBUMARTISTSORT", {"albumartistsort"}},
        {AlbumMbid, "MUSICBRAINZ_ALBUMID", {"musicbrainzalbumid"}},
        {AlbumSortName, "ALBUMSORT", {"albumsort"}},
        {AlbumWebsiteUrl, "URL_OFFICIAL_RELEASE_SITE", {"urlofficialreleasesite"}},
        {AlbumWikipediaUrl, "URL_WIKIPEDIA_RELEASE_SITE", {"urlwikipediareleasesite"}},
        {AmazonAsin, "ASIN", {"asin"}},
        {Arranger, "Arranger", {"arranger"}},
        {Artist, "Artist", {"artist", "artists"}},
        {ArtistMbid, "MUSICBRAINZ_ARTISTID", {"musicbrainzartistid"}},
        {ArtistSortName, "ARTISTSORT", {"artistsort"}},
        {ArtistWebsiteUrl, "URL_OFFICIAL_ARTIST_SITE", {"urlofficialartistsite", "weblink"}},
        {ArtistWikipediaUrl, "URL_WIKIPEDIA_ARTIST_SITE", {"urlwikipediaartistsite"}},
        {Artwork, "Picture", {"picture"}},
        {Barcode, "Barcode", {"barcode"}},
        {Bpm, "BPM", {"bpm", "beatsperminute"}},
        {CatalogNumber, "CatalogNumber", {"catalognumber"}},
        {Comment, "Comment", {"comment"}},
        {Composer, "Composer", {"composer"}},
        {ComposerSortName, "COMPOSERSORT", {"composersort"}},
        {Conductor, "Conductor", {"conductor"}},
        {Copyright, "Copyright", {"copyright"}},
        {DiscCount, "", {}},
        {DiscIdMusicBrainz, "MUSICBRAINZ_DISCID", {"musicbrainzdiscid"}},
        {DiscNumber, "DISCNUMBER", {"disc", "discnumber"}},
        {DiscSubtitle, "DiscSubtitle", {"discsubtitle"}},
        {DiscToc, "_cdtoc", {}},
        {EncodedBy, "EncodedBy", {"encodedby"}},
        {Encoder, "Encoder", {"encoder"}},
        {EncoderSettings, "EncoderSettings", {"encodersettings"}},
        {Engineer, "Engineer", {"engineer"}},
        {FileName, "File", {"file"}},
        {Fingerprint, "ACOUSTID_FINGERPRINT", {"acoustidfingerprint"}},
        {Genre, "Genre", {"genre"}},
        {Grouping, "Grouping", {"grouping"}},
        {InitialKey, "Key", {"key", "initialkey"}},
        {InvolvedPeopleList, "Performer", {"performer"}},
        {Isrc, "ISRC", {"isrc"}},
        {Language, "Language", {"language"}},
        {License, "LICENSE", {"license"}},
        {Lyricist, "Lyricist", {"lyricist", "author"}},
        {Lyrics, "Lyrics", {"lyrics"}},
        {MediaType, "Media", {"media"}},
        {MixDj, "DJMixer", {"djmixer"}},
        {Mixer, "Mixer", {"mixer"}},
        {Mood, "Mood", {"mood"}},
        {OriginalAlbum, "ORIGINALALBUM", {"originalalbum", "debutalbum"}},
        {OriginalAlbumMbid, "MUSICBRAINZ_ORIGINALALBUMID", {"musicbrainzoriginalalbumid"}},
        {OriginalArtist, "ORIGINALARTIST", {"originalartist"}},
        {OriginalArtistMbid, "MUSICBRAINZ_ORIGINALARTISTID", {"musicbrainzoriginalartistid"}},
        {OriginalLyricist, "ORIGINALLYRICIST", {"originallyricist"}},
        {OriginalReleaseDate, "ORIGINALDATE", {"originaldate", "originalyear"}},
        {PartOfCompilation, "Compilation", {"compilation"}},
        {PhonographicCopyright, "Publicationright", {"publicationright"}},
        {Producer, "Producer", {"producer"}},
        {RecordingDate, "Record Date", {"recorddate"}},
        {RecordingLocation, "Record Location", {"recordlocation", "recordinglocation"}},
        {RecordingMbid, "MUSICBRAINZ_TRACKID", {"musicbrainztrackid"}},
        {RecordLabel, "Label", {"label", "publisher"}},
        {ReleaseCountry, "RELEASECOUNTRY", {"releasecountry", "country"}},
        {ReleaseDate, "Year", {"year"}},
        {ReleaseGroupMbid, "MUSICBRAINZ_RELEASEGROUPID", {"musicbrainzreleasegroupid"}},
        {ReleaseStatus, "MUSICBRAINZ_ALBUMSTATUS", {"musicbrainzalbumstatus"}},
        {ReleaseType, "MUSICBRAINZ_ALBUMTYPE", {"musicbrainzalbumtype"}},
        {Remixer, "MixArtist", {"mixartist"}},
        {Script, "Script", {"script"}},
        {Subtitle, "Subtitle", {"subtitle"}},
        {Title, "Title", {"title"}},
        {TitleSortName, "TITLESORT", {"titlesort"}},
        {TrackCount, "", {}},
        {TrackMbid, "MUSICBRAINZ_RELEASETRACKID", {"musicbrainzreleasetrackid"}},
        {TrackNumber, "Track", {"track", "tracknumber"}},
        {UnknownApeData, "", {}},
        {UserDefinedLink, "", {}},
        {UserDefinedText, "", {}},
        {VolumeAdjustment,
         "",
         {"replaygainalbumgain", "replaygainalbumpeak", "replaygaintrackgain", "replaygaintrackpeak"}},
        {Work, "WORK", {"work"}},
        {WorkMbid, "MUSICBRAINZ_WORKID", {"musicbrainzworkid"}},
        {Writer, "Writer", {"writer"}},
    };
    return table;
}

// The comparison is exact, so the caller must normalise first: "artists" finds the Artist row,
// "Artists" finds nothing.
const ApeKeyRow *rowForReadKey(const QString &normalisedKey)
{
    // The hash stores addresses of rows rather than copies, which works because the table behind
    // them is never changed.
    static const QHash<QString, const ApeKeyRow *> byKey = [] {
        QHash<QString, const ApeKeyRow *> map;
        for (const ApeKeyRow &row : rows()) {
            // Several spellings can lead to one row, as "bpm" and "beatsperminute" do. A spelling
            // must appear in one row only, since a later insert would silently replace the earlier
            // one.
            for (const QString &key : row.readKeys)
                map.insert(key, &row);
        }
        return map;
    }();
    // An unknown key gives a null pointer, the default value for the hash's pointer type, so
    // callers must check before using the row.
    return byKey.value(normalisedKey);
}

// A row that is found may still have an empty key, as for TrackCount, so a non-null result does
// not prove that the type has a field name.
const ApeKeyRow *rowForItemType(int itemType)
{
    // A linear scan in table order; with one row per item type, the order of the rows does not
    // affect the result.
    for (const ApeKeyRow &row : rows()) {
        if (row.itemType == itemType)
            return &row;
    }
    return nullptr;
}

} // namespace ApeKeyTable
