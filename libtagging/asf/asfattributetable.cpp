/*
 * Holds the mapping between item types and ASF attributes as a constant table and answers lookups
 * in both directions. Going from an item type, rowForItemType scans the table for the row with the
 * names, formats and rule to write. Going from an attribute key, the three public key lookups pass
 * through rowForKey, which searches one hash per value branch. Those hashes are built from the
 * table on the first key lookup and hold pointers into it, so table and hashes live as statics and
 * stay unchanged until the program ends. Callers share these rows and get null when nothing
 * matches.
 */
#include "libtagging/asf/asfattributetable.h"

#include "libtagging/model/tagitem.h"

#include <QHash>

#include <array>

namespace AsfAttributeTable {

using namespace TagItemType;

namespace {

// Builds one written name of a row. Both arguments are read as Latin-1, so a name with other
// characters would come out garbled. Leaving out the format gives an empty one, as for names whose
// value needs no special text form.
AsfAttributeName text(const char *name, const char *format = "")
{
    return {QString::fromLatin1(name), QString::fromLatin1(format)};
}

} // namespace

// The list is built on the first call and returned by reference each time, so pointers to its rows
// stay valid. The fields of a row are item type, written names, write rule, then text, binary and
// number keys. A key is the attribute name in lower case without punctuation: "WM/AlbumTitle" is
// read back through "wmalbumtitle". When adding a written name, also list its key under the branch
// its value is read from, or the lookup won't find it. Rows such as TrackNumber repeat their keys
// under text and number because the value may arrive as either.
const QList<AsfAttributeRow> &rows()
{
    // clang-format off
    static const QList<AsfAttributeRow> table{
        {AcoustId, {text("Acoustid/Id")}, AsfWriteRule::Plain, {"acoustidid"}, {}, {}},
        {Album, {text("WM/AlbumTitle")}, AsfWriteRule::Plain, {"wmalbumtitle", "id3talb"}, {}, {}},
        {AlbumArtist, {text("WM/AlbumArtist")}, AsfWriteRule::Plain, {"wmalbumartist", "id3tpe2"}, {}, {}},
        {AlbumArtistMbid, {text("MusicBrainz/Album Artist Id")}, AsfWriteRule::Plain, {"musicbrainzalbumartistid"}, {}, {}},
        {AlbumArtistSortName, {text("WM/AlbumArtistSortOrder")}, AsfWriteRule::Plain, {"wmalbumartistsortorder", "id3tso2"}, {}, {}},
        {AlbumMbid, {text("MusicBrainz/Album Id")}, AsfWriteRule::Plain, {"musicbrainzalbumid"}, {}, {}},
        {AlbumSortName, {text("WM/AlbumSortOrder")}, AsfWriteRule::Plain, {"wmalbumsortorder", "id3tsoa"}, {}, {}},
        {AlbumWebsiteUrl, {text("WM/OfficialReleaseUrl")}, AsfWriteRule::Plain, {"wmofficialreleaseurl"}, {}, {}},
        {AlbumWikipediaUrl, {text("WM/WikipediaReleaseUrl")}, AsfWriteRule::Plain, {"wmwikipediareleaseurl"}, {}, {}},
        {AmazonAsin, {text("ASIN")}, AsfWriteRule::Plain, {"asin", "wmasin"}, {}, {}},
        {Arranger, {text("WM/Arranger")}, AsfWriteRule::Plain, {"wmarranger"}, {}, {}},
        {Artist, {text("Author"), text("WM/ARTISTS")}, AsfWriteRule::Artists, {"author", "id3tpe1", "wmartists"}, {}, {}},
        {ArtistMbid, {text("MusicBrainz/Artist Id")}, AsfWriteRule::Plain, {"musicbrainzartistid"}, {}, {}},
        {ArtistSortName, {text("WM/ArtistSortOrder")}, AsfWriteRule::Plain, {"wmartistsortorder", "id3tsop"}, {}, {}},
        {ArtistWebsiteUrl, {text("WM/AuthorURL")}, AsfWriteRule::Plain, {"wmauthorurl", "id3woar"}, {}, {}},
        {ArtistWikipediaUrl, {text("WM/WikipediaArtistUrl")}, AsfWriteRule::Plain, {"wmwikipediaartisturl"}, {}, {}},
        {Artwork, {text("WM/Picture")}, AsfWriteRule::Plain, {}, {"wmpicture", "id3apic", "bannerimagedata"}, {}},
        {AudioSourceWebsiteUrl, {text("WM/AudioSourceURL")}, AsfWriteRule::Plain, {"wmaudiosourceurl", "id3woas"}, {}, {}},
        {Barcode, {text("WM/Barcode")}, AsfWriteRule::Plain, {"wmbarcode"}, {}, {}},
        {Bpm, {text("WM/BeatsPerMinute")}, AsfWriteRule::Plain, {"wmbeatsperminute", "id3tbpm"}, {}, {}},
        {CatalogNumber, {text("WM/CatalogNo")}, AsfWriteRule::Plain, {"wmcatalogno"}, {}, {}},
        {Comment, {text("Description")}, AsfWriteRule::Plain, {"description", "wmcomments", "id3comm"}, {}, {}},
        {CommercialWebsiteUrl, {text("WM/PromotionURL")}, AsfWriteRule::Plain, {"wmpromotionurl", "id3wcom"}, {}, {}},
        {Composer, {text("WM/Composer")}, AsfWriteRule::Plain, {"wmcomposer", "id3tcom"}, {}, {}},
        {ComposerSortName, {text("WM/ComposerSortOrder")}, AsfWriteRule::Plain, {"wmcomposersortorder", "id3tsoc"}, {}, {}},
        {Conductor, {text("WM/Conductor")}, AsfWriteRule::Plain, {"wmconductor", "id3tpe3"}, {}, {}},
        {Copyright, {text("Copyright"), text("CopyrightURL")}, AsfWriteRule::Copyright,
         {"copyright", "id3tcop", "copyrighturl", "id3wcop"}, {}, {}},
        {DiscCount, {text("WM/DiscTotal")}, AsfWriteRule::Count, {"wmdisctotal"}, {}, {"wmdisctotal"}},
        {DiscIdMusicBrainz, {text("MusicBrainz/Disc Id")}, AsfWriteRule::Plain, {"musicbrainzdiscid"}, {}, {}},
        {DiscNumber, {text("WM/PartOfSet")}, AsfWriteRule::NumberPair, {"wmpartofset", "id3tpos"}, {}, {"wmpartofset", "id3tpos"}},
        {DiscSubtitle, {text("WM/SetSubTitle")}, AsfWriteRule::Plain, {"wmsetsubtitle", "id3tsst"}, {}, {}},
        {DiscToc, {text("WM/MCDI")}, AsfWriteRule::Plain, {"wmmcdi"}, {"wmmcdi"}, {}},
        {EncodedBy, {text("WM/EncodedBy")}, AsfWriteRule::Plain, {"wmencodedby", "id3tenc"}, {}, {}},
        {Encoder, {text("WM/ToolName")}, AsfWriteRule::Plain, {"wmtoolname", "id3tsse"}, {}, {}},
        {EncoderSettings, {text("WM/EncodingSettings")}, AsfWriteRule::Plain, {"wmencodingsettings"}, {}, {}},
        {EncodingDate, {text("WM/EncodingTime")}, AsfWriteRule::Plain, {}, {}, {"wmencodingtime", "id3tden"}},
        {Engineer, {text("WM/Engineer")}, AsfWriteRule::Plain, {"wmengineer"}, {}, {}},
        {ExplicitContent, {text("WM/ParentalRating")}, AsfWriteRule::Plain, {"wmparentalrating"}, {}, {}},
        {FileName, {text("WM/OriginalFilename")}, AsfWriteRule::Plain, {"wmoriginalfilename", "id3tofn"}, {}, {}},
        {FileSize, {text("FileSize")}, AsfWriteRule::Plain, {}, {}, {"filesize", "id3tsiz"}},
        {Fingerprint, {text("Acoustid/Fingerprint")}, AsfWriteRule::Plain, {"acoustidfingerprint"}, {}, {}},
        {Genre, {text("WM/Genre")}, AsfWriteRule::Plain, {"wmgenre", "wmgenreid", "id3tcon"}, {}, {}},
        {Grouping, {text("WM/ContentGroupDescription")}, AsfWriteRule::Plain, {"wmcontentgroupdescription", "id3tit1"}, {}, {}},
        {InitialKey, {text("WM/InitialKey")}, AsfWriteRule::Plain, {"wminitialkey", "id3tkey"}, {}, {}},
        {Isrc, {text("WM/ISRC")}, AsfWriteRule::Plain, {"wmisrc", "id3tsrc"}, {}, {}},
        {Language, {text("WM/Language", "ISO_639_1")}, AsfWriteRule::Plain, {"wmlanguage", "id3tlan"}, {}, {}},
        {License, {text("LICENSE")}, AsfWriteRule::Plain, {"license"}, {}, {}},
        {Lyricist, {text("WM/Writer")}, AsfWriteRule::Plain, {"wmwriter", "id3text"}, {}, {}},
        {Lyrics, {text("WM/Lyrics")}, AsfWriteRule::Plain, {"wmlyrics", "id3uslt"}, {}, {}},
        {MediaType, {text("WM/Media")}, AsfWriteRule::Plain, {"wmmedia", "id3tmed"}, {}, {}},
        {MixDj, {text("WM/DJMixer")}, AsfWriteRule::Plain, {"wmdjmixer"}, {}, {}},
        {Mixer, {text("WM/Mixer")}, AsfWriteRule::Plain, {"wmmixer"}, {}, {}},
        {Mood, {text("WM/Mood")}, AsfWriteRule::Plain, {"wmmood", "id3tmoo"}, {}, {}},
        {OriginalAlbum, {text("WM/OriginalAlbumTitle")}, AsfWriteRule::Plain, {"wmoriginalalbumtitle", "id3toal"}, {}, {}},
        {OriginalAlbumMbid, {text("MusicBrainz/Original Album Id")}, AsfWriteRule::Plain, {"musicbrainzoriginalalbumid"}, {}, {}},
        {OriginalArtist, {text("WM/OriginalArtist")}, AsfWriteRule::Plain, {"wmoriginalartist", "id3tope"}, {}, {}},
        {OriginalArtistMbid, {text("MusicBrainz/Original Artist Id")}, AsfWriteRule::Plain, {"musicbrainzoriginalartistid"}, {}, {}},
        {OriginalLyricist, {text("WM/OriginalLyricist")}, AsfWriteRule::Plain, {"wmoriginallyricist", "id3toly"}, {}, {}},
        {OriginalReleaseDate, {text("WM/OriginalReleaseYear", "yyyy"), text("WM/OriginalReleaseTime")}, AsfWriteRule::Plain,
         {"wmoriginalreleaseyear", "wmoriginalreleasetime", "id3tory"}, {}, {}},
        {PartOfCompilation, {text("WM/IsCompilation")}, AsfWriteRule::Plain, {}, {}, {"wmiscompilation", "id3tcmp"}},
        {PlaybackDelay, {text("WM/PlaylistDelay")}, AsfWriteRule::Plain, {"wmplaylistdelay", "id3tdly"}, {}, {}},
        {PlayDuration, {text("Duration")}, AsfWriteRule::Plain, {}, {}, {"duration", "id3tlen"}},
        {Producer, {text("WM/Producer")}, AsfWriteRule::Plain, {"wmproducer", "id3tpro"}, {}, {}},
        {RadioStationName, {text("WM/RadioStationName")}, AsfWriteRule::Plain, {"wmradiostationname", "id3trsn"}, {}, {}},
        {RadioStationOwner, {text("WM/RadioStationOwner")}, AsfWriteRule::Plain, {"wmradiostationowner", "id3trso"}, {}, {}},
        {Rating, {text("WM/SharedUserRating")}, AsfWriteRule::Plain, {}, {}, {"wmshareduserrating"}},
        {RecordingMbid, {text("MusicBrainz/Track Id")}, AsfWriteRule::Plain, {"musicbrainztrackid"}, {}, {}},
        {RecordLabel, {text("WM/Publisher")}, AsfWriteRule::Plain, {"wmpublisher", "id3tpub"}, {}, {}},
        {ReleaseCountry,
         {text("MusicBrainz/Album Release Country", "ISO_3166_1_A2"), text("WM/Country", "ISO_3166_1_A2")}, AsfWriteRule::Plain,
         {"musicbrainzalbumreleasecountry", "wmcountry"}, {}, {}},
        {ReleaseDate, {text("WM/Year", "yyyy")}, AsfWriteRule::Plain, {"wmyear", "id3tyer"}, {}, {}},
        {ReleaseGroupMbid, {text("MusicBrainz/Release Group Id")}, AsfWriteRule::Plain, {"musicbrainzreleasegroupid"}, {}, {}},
        {ReleaseStatus, {text("MusicBrainz/Album Status")}, AsfWriteRule::Plain, {"musicbrainzalbumstatus"}, {}, {}},
        {ReleaseType, {text("MusicBrainz/Album Type")}, AsfWriteRule::Plain, {"musicbrainzalbumtype"}, {}, {}},
        {Remixer, {text("WM/ModifiedBy")}, AsfWriteRule::Plain, {"wmmodifiedby", "id3tpe4"}, {}, {}},
        {Script, {text("WM/Script", "ISO_15924")}, AsfWriteRule::Plain, {"wmscript"}, {}, {}},
        {SongWebsiteUrl, {text("WM/AudioFileURL")}, AsfWriteRule::Plain, {"wmaudiofileurl", "id3woaf"}, {}, {}},
        {Subtitle, {text("WM/SubTitle")}, AsfWriteRule::Plain, {"wmsubtitle", "id3tit3"}, {}, {}},
        {SynchronizedLyrics, {text("WM/Lyrics_Synchronised")}, AsfWriteRule::Plain, {}, {"wmlyricssynchronised", "id3sylt"}, {}},
        {Title, {text("Title")}, AsfWriteRule::Plain, {"title", "id3tit2"}, {}, {}},
        {TitleSortName, {text("WM/TitleSortOrder")}, AsfWriteRule::Plain, {"wmtitlesortorder", "id3tsot"}, {}, {}},
        {TrackCount, {text("WM/TrackTotal")}, AsfWriteRule::Count, {"wmtracktotal"}, {}, {"wmtracktotal"}},
        {TrackMbid, {text("MusicBrainz/Release Track Id")}, AsfWriteRule::Plain, {"musicbrainzreleasetrackid"}, {}, {}},
        {TrackNumber, {text("WM/TrackNumber")}, AsfWriteRule::NumberPair, {"wmtracknumber", "id3trck", "wmtrack"}, {},
         {"wmtracknumber", "id3trck", "wmtrack"}},
        {UserDefinedLink, {text("WM/UserWebURL")}, AsfWriteRule::Plain, {}, {"wmuserweburl", "id3wxxx"}, {}},
        {UserDefinedText, {text("WM/Text")}, AsfWriteRule::Plain, {}, {"wmtext", "id3txxx"}, {}},
        {Work, {text("WM/Work")}, AsfWriteRule::Plain, {"wmwork"}, {}, {}},
        {WorkMbid, {text("MusicBrainz/Work Id")}, AsfWriteRule::Plain, {"musicbrainzworkid"}, {}, {}},
        {Writer, {text("WM/MusicWriter")}, AsfWriteRule::Plain, {"wmmusicwriter"}, {}, {}},
    };
    // clang-format on
    return table;
}

namespace {

// The values are used directly as indexes into the array of hashes in rowForKey. They must stay
// consecutive from 0, and a new branch also needs a larger array and its own fill loop there.
enum Branch { TextBranch, BinaryBranch, NumberBranch };

// Finds the row that lists the key under the given branch. The same key can have different results
// per branch: "wmdisctotal" gives the DiscCount row for text and for numbers, but null for binary
// values. Matching is exact, so the key must already be in its lower-case, punctuation-free form.
const AsfAttributeRow *rowForKey(Branch branch, const QString &key)
{
    // The lambda runs once, on the first lookup of whatever branch, and fills all the hashes
    // together. Initialisation of a local static is thread-safe, and later calls only read the
    // finished hashes.
    static const std::array<QHash<QString, const AsfAttributeRow *>, 3> index = [] {
        std::array<QHash<QString, const AsfAttributeRow *>, 3> maps;
        for (const AsfAttributeRow &row : rows()) {
            // Inserting replaces an earlier entry with the same key. If two rows listed one key
            // under the same branch, the later row would win without notice, so keep keys unique
            // within a branch. Sharing a key across branches is fine, since each has its own hash.
            for (const QString &k : row.textKeys)
                maps[TextBranch].insert(k, &row);
            for (const QString &k : row.binaryKeys)
                maps[BinaryBranch].insert(k, &row);
            for (const QString &k : row.numberKeys)
                maps[NumberBranch].insert(k, &row);
        }
        // The stored pointers refer to elements of the static list, not to anything inside this
        // lambda, so they remain good after it returns.
        return maps;
    }();
    // Using value() with a default leaves the constant hash untouched and turns an unknown key
    // into null.
    return index[branch].value(key, nullptr);
}

} // namespace

// Used for the writing direction, where the item type is known and the names are wanted. The
// result points into the static table, so the caller must not delete it, and it is null for a type
// without a row.
const AsfAttributeRow *rowForItemType(int itemType)
{
    // A plain scan is enough for a table this small, and it doesn't depend on the rows being
    // sorted. If a type had two rows, the first would be returned, whereas the key hashes would
    // keep the last.
    for (const AsfAttributeRow &row : rows()) {
        if (row.itemType == itemType)
            return &row;
    }
    return nullptr;
}

// For values that arrive as text. "wmyear" leads to the ReleaseDate row, while "wmpicture" gives
// null here because it is listed as a binary key only.
const AsfAttributeRow *rowForTextKey(const QString &key)
{
    return rowForKey(TextBranch, key);
}

// For values that arrive as raw bytes. "wmmcdi" is found here and in the text branch as well, and
// both lead to the DiscToc row.
const AsfAttributeRow *rowForBinaryKey(const QString &key)
{
    return rowForKey(BinaryBranch, key);
}

// For values that arrive as numbers. Null covers two cases, a key that is unknown and one that
// ignoredNumberKeys() lists, so a caller that treats them differently has to check that list too.
const AsfAttributeRow *rowForNumberKey(const QString &key)
{
    return rowForKey(NumberBranch, key);
}

// These keys have no row in the table, so without this list they would look the same as unknown
// numeric attributes. Entries use the same lower-case, punctuation-free form as the row keys.
const QStringList &ignoredNumberKeys()
{
    static const QStringList keys{QStringLiteral("averagelevel"), QStringLiteral("peakvalue")};
    return keys;
}

} // namespace AsfAttributeTable
