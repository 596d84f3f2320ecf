/*
 * Maps ID3v2 frame ids, user text and link descriptions and involvement roles to item types
 * through five constant tables, and answers lookups for both reading and writing. Each table is
 * copied once into a static list whose address never changes, and frameToRead relies on that
 * address to choose a prebuilt index. A read lookup gives one row or null, a write lookup gives a
 * list that may be empty or hold several rows. The iTunesTags setting filters frames in both
 * directions and keys on writing, but not keys on reading. Results point into the lists, so
 * callers must not delete them.
 */
#include "libtagging/id3/id3v2frametable.h"

#include "libtagging/model/tagitem.h"

#include "libtagging/id3/id3v2frameidtable.h"

namespace {
using T = Id3v2FrameTable;
using namespace TagItemType;

// TIT1 has two rows that exclude each other. With iTunes tags it is Work, and Grouping is written
// to GRP1; without them it is Grouping, and Work is written as the user text "Work". GRP1 is read
// as Grouping under both settings. The Date rows are all Read, so framesToWrite finds nothing for
// their item types. The last column is 0 except in NumberPair rows, where it names the type of the
// second number: TRCK gives TrackNumber and TrackCount.
const T::FrameRow textFrameRows[] = {
    {"TALB", Album, T::Text, T::Both, T::Always, 0},
    {"TBPM", Bpm, T::Number, T::Both, T::Always, 0},
    {"TCAT", PodcastCategory, T::Text, T::Both, T::Always, 0},
    {"TCMP", PartOfCompilation, T::Flag, T::Read, T::Always, 0},
    {"TCOM", Composer, T::Text, T::Both, T::Always, 0},
    {"TCON", Genre, T::Genres, T::Both, T::Always, 0},
    {"TCOP", Copyright, T::Text, T::Both, T::Always, 0},
    {"TDEN", EncodingDate, T::Date, T::Read, T::Always, 0},
    {"TDES", Description, T::Text, T::Both, T::Always, 0},
    {"TDLY", PlaybackDelay, T::Number, T::Both, T::Always, 0},
    {"TDOR", OriginalReleaseDate, T::Date, T::Read, T::Always, 0},
    {"TDRC", ReleaseDate, T::Date, T::Read, T::Always, 0},
    {"TDRL", ReleaseDate, T::Date, T::Read, T::Always, 0},
    {"XDOR", ReleaseDate, T::Date, T::Read, T::Always, 0},
    {"TDTG", TaggingDate, T::Date, T::Read, T::Always, 0},
    {"TENC", EncodedBy, T::Text, T::Both, T::Always, 0},
    {"TEXT", Lyricist, T::Text, T::Both, T::Always, 0},
    {"TFLT", FileType, T::FileType, T::Both, T::Always, 0},
    {"TGID", PodcastGuid, T::Text, T::Both, T::Always, 0},
    {"TIT1", Work, T::Text, T::Both, T::OnlyITunes, 0},
    {"TIT1", Grouping, T::Text, T::Both, T::NotITunes, 0},
    {"GRP1", Grouping, T::Text, T::Read, T::Always, 0},
    {"GRP1", Grouping, T::Text, T::Write, T::OnlyITunes, 0},
    {"TIT2", Title, T::Text, T::Both, T::Always, 0},
    {"TIT3", Subtitle, T::Text, T::Both, T::Always, 0},
    {"TKEY", InitialKey, T::Text, T::Both, T::Always, 0},
    {"TKWD", PodcastKeywords, T::Text, T::Both, T::Always, 0},
    {"TLAN", Language, T::Text, T::Both, T::Always, 0},
    {"TLEN", PlayDuration, T::Number, T::Both, T::Always, 0},
    {"TMED", MediaType, T::MediaType, T::Both, T::Always, 0},
    {"TMOO", Mood, T::Text, T::Both, T::Always, 0},
    {"MVNM", Movement, T::Text, T::Both, T::Always, 0},
    {"MVIN", MovementNumber, T::NumberPair, T::Both, T::Always, MovementCount},
    {"TOAL", OriginalAlbum, T::Text, T::Both, T::Always, 0},
    {"TOFN", FileName, T::Text, T::Both, T::Always, 0},
    {"TOLY", OriginalLyricist, T::Text, T::Both, T::Always, 0},
    {"TOPE", OriginalArtist, T::Text, T::Both, T::Always, 0},
    {"TOWN", FileOwner, T::Text, T::Both, T::Always, 0},
    {"TPE1", Artist, T::Text, T::Both, T::Always, 0},
    {"TPE2", AlbumArtist, T::Text, T::Both, T::Always, 0},
    {"TPE3", Conductor, T::Text, T::Both, T::Always, 0},
    {"TPE4", Remixer, T::Text, T::Both, T::Always, 0},
    {"TPOS", DiscNumber, T::NumberPair, T::Both, T::Always, DiscCount},
    {"TPRO", PhonographicCopyright, T::Text, T::Both, T::Always, 0},
    {"TPUB", RecordLabel, T::Text, T::Both, T::Always, 0},
    {"TRCK", TrackNumber, T::NumberPair, T::Both, T::Always, TrackCount},
    {"TRSN", RadioStationName, T::Text, T::Both, T::Always, 0},
    {"TRSO", RadioStationOwner, T::Text, T::Both, T::Always, 0},
    {"TSIZ", FileSize, T::Number, T::Both, T::Always, 0},
    {"TSO2", AlbumArtistSortName, T::Text, T::Both, T::Always, 0},
    {"TSOA", AlbumSortName, T::Text, T::Both, T::Always, 0},
    {"XSOA", AlbumSortName, T::Text, T::Read, T::Always, 0},
    {"TSOC", ComposerSortName, T::Text, T::Both, T::Always, 0},
    {"TSOP", ArtistSortName, T::Text, T::Both, T::Always, 0},
    {"XSOP", ArtistSortName, T::Text, T::Read, T::Always, 0},
    {"TSOT", TitleSortName, T::Text, T::Both, T::Always, 0},
    {"XSOT", TitleSortName, T::Text, T::Read, T::Always, 0},
    {"TSRC", Isrc, T::Text, T::Both, T::Always, 0},
    {"TSSE", Encoder, T::Text, T::Both, T::Always, 0},
    {"TSST", DiscSubtitle, T::Text, T::Both, T::Always, 0},
};

const T::FrameRow urlFrameRows[] = {
    {"WCOM", CommercialWebsiteUrl, T::Text, T::Both, T::Always, 0},
    {"WCOP", Copyright, T::Text, T::Both, T::Always, 0},
    {"WFED", PodcastUrl, T::Text, T::Both, T::Always, 0},
    {"WOAF", SongWebsiteUrl, T::Text, T::Both, T::Always, 0},
    {"WOAR", ArtistWebsiteUrl, T::Text, T::Both, T::Always, 0},
    {"WOAS", AudioSourceWebsiteUrl, T::Text, T::Both, T::Always, 0},
    {"WORS", RadioStationWebsiteUrl, T::Text, T::Both, T::Always, 0},
    {"WPAY", PaymentWebsiteUrl, T::Text, T::Both, T::Always, 0},
    {"WPUB", RecordLabelWebsiteUrl, T::Text, T::Both, T::Always, 0},
};

// Keys are compared exactly as spelled here, so a lookup has to pass the description already
// reduced to lower case letters and digits. A row with a null description must stay Read, because
// keysToWrite hands its rows out as ones that have a written form. ReleaseCountry has two rows for
// both directions, so writing it gives two descriptions, the MusicBrainz one first.
const T::KeyRow userTextRows[] = {
    {"acoustidfingerprint", false, Fingerprint, T::Text, T::Both, "Acoustid Fingerprint", T::Always},
    {"acoustidid", false, AcoustId, T::Text, T::Both, "Acoustid Id", T::Always},
    {"albumartist", false, AlbumArtist, T::Text, T::Read, nullptr, T::Always},
    {"albumartistsort", true, AlbumArtistSortName, T::Text, T::Read, nullptr, T::Always},
    {"artists", false, Artist, T::Text, T::Read, nullptr, T::Always},
    {"asin", false, AmazonAsin, T::Text, T::Both, "ASIN", T::Always},
    {"barcode", false, Barcode, T::Text, T::Both, "BARCODE", T::Always},
    {"catalognumber", false, CatalogNumber, T::Text, T::Both, "CATALOGNUMBER", T::Always},
    {"composersort", true, ComposerSortName, T::Text, T::Read, nullptr, T::Always},
    {"license", false, License, T::Text, T::Read, nullptr, T::Always},
    {"mood", false, Mood, T::Text, T::Read, nullptr, T::Always},
    {"musicbrainzalbumartistid", false, AlbumArtistMbid, T::Text, T::Both, "MusicBrainz Album Artist Id",
     T::Always},
    {"musicbrainzalbumid", false, AlbumMbid, T::Text, T::Both, "MusicBrainz Album Id", T::Always},
    {"musicbrainzalbumreleasecountry", false, ReleaseCountry, T::Country, T::Both,
     "MusicBrainz Album Release Country", T::Always},
    {"country", false, ReleaseCountry, T::Country, T::Both, "Country", T::Always},
    {"musicbrainzalbumstatus", false, ReleaseStatus, T::Text, T::Both, "MusicBrainz Album Status", T::Always},
    {"musicbrainzalbumtype", false, ReleaseType, T::Text, T::Both, "MusicBrainz Album Type", T::Always},
    {"musicbrainzartistid", false, ArtistMbid, T::Text, T::Both, "MusicBrainz Artist Id", T::Always},
    {"musicbrainzdiscid", false, DiscIdMusicBrainz, T::Text, T::Both, "MusicBrainz Disc Id", T::Always},
    {"musicbrainzoriginalalbumid", false, OriginalAlbumMbid, T::Text, T::Both,
     "MusicBrainz Original Album Id", T::Always},
    {"musicbrainzoriginalartistid", false, OriginalArtistMbid, T::Text, T::Both,
     "MusicBrainz Original Artist Id", T::Always},
    {"musicbrainzreleasegroupid", false, ReleaseGroupMbid, T::Text, T::Both, "MusicBrainz Release Group Id",
     T::Always},
    {"musicbrainzreleasetrackid", false, TrackMbid, T::Text, T::Both, "MusicBrainz Release Track Id",
     T::Always},
    {"musicbrainzworkid", false, WorkMbid, T::Text, T::Both, "MusicBrainz Work Id", T::Always},
    {"script", false, Script, T::Text, T::Both, "SCRIPT", T::Always},
    {"setsubtitle", false, DiscSubtitle, T::Text, T::Read, nullptr, T::Always},
    {"showmovement", false, IsClassicalMusic, T::Flag, T::Read, nullptr, T::Always},
    {"isclassical", false, IsClassicalMusic, T::Flag, T::Read, nullptr, T::Always},
    {"totaldiscs", false, DiscCount, T::Number, T::Read, nullptr, T::Always},
    {"totaltracks", false, TrackCount, T::Number, T::Read, nullptr, T::Always},
    {"work", false, Work, T::Text, T::Both, "Work", T::NotITunes},
    {"writer", false, Writer, T::Text, T::Read, nullptr, T::Always},
    {"songwriter", false, Writer, T::Text, T::Read, nullptr, T::Always},
};

// A written description has to reduce to a key that is read as the same type, or the link would
// not come back: "OFFICIAL_RELEASE" becomes "officialrelease". The keys beginning with "url" are
// further spellings accepted on reading.
const T::KeyRow userLinkRows[] = {
    {"officialrelease", false, AlbumWebsiteUrl, T::Text, T::Both, "OFFICIAL_RELEASE", T::Always},
    {"urlofficialreleasesite", false, AlbumWebsiteUrl, T::Text, T::Read, nullptr, T::Always},
    {"wikipediaartist", false, ArtistWikipediaUrl, T::Text, T::Both, "WIKIPEDIA_ARTIST", T::Always},
    {"urlwikipediaartistsite", false, ArtistWikipediaUrl, T::Text, T::Read, nullptr, T::Always},
    {"wikipediarelease", false, AlbumWikipediaUrl, T::Text, T::Both, "WIKIPEDIA_RELEASE", T::Always},
    {"urlwikipediareleasesite", false, AlbumWikipediaUrl, T::Text, T::Read, nullptr, T::Always},
};

// Composer, Conductor, Lyricist and Remixer are only read from roles, since the text frames TCOM,
// TPE3, TEXT and TPE4 write them. Arranger, MixDj, Engineer, Mixer, Producer and Writer have no
// text frame row, so this is the table that writes them.
const T::KeyRow roleRows[] = {
    {"arranger", false, Arranger, T::Text, T::Both, "arranger", T::Always},
    {"composer", false, Composer, T::Text, T::Read, nullptr, T::Always},
    {"conductor", false, Conductor, T::Text, T::Read, nullptr, T::Always},
    {"director", false, Conductor, T::Text, T::Read, nullptr, T::Always},
    {"maestro", false, Conductor, T::Text, T::Read, nullptr, T::Always},
    {"djmix", false, MixDj, T::Text, T::Both, "DJ-mix", T::Always},
    {"mixdj", false, MixDj, T::Text, T::Read, nullptr, T::Always},
    {"engineer", false, Engineer, T::Text, T::Both, "engineer", T::Always},
    {"lyricist", false, Lyricist, T::Text, T::Read, nullptr, T::Always},
    {"lyrics", false, Lyricist, T::Text, T::Read, nullptr, T::Always},
    {"texter", false, Lyricist, T::Text, T::Read, nullptr, T::Always},
    {"mix", false, Mixer, T::Text, T::Both, "mix", T::Always},
    {"mixer", false, Mixer, T::Text, T::Read, nullptr, T::Always},
    {"producer", false, Producer, T::Text, T::Both, "producer", T::Always},
    {"remix", false, Remixer, T::Text, T::Read, nullptr, T::Always},
    {"remixer", false, Remixer, T::Text, T::Read, nullptr, T::Always},
    {"writer", false, Writer, T::Text, T::Both, "writer", T::Always},
    {"songwriter", false, Writer, T::Text, T::Read, nullptr, T::Always},
};

// The row count N is deduced from the array, so adding a table row needs no count to be updated.
// The copied rows still point at the string literals, which live as long as the program.
template<class Row, size_t N>
QList<Row> toList(const Row (&rows)[N])
{
    return QList<Row>(rows, rows + N);
}

bool applies(int iTunes, bool iTunesTags)
{
    // An OnlyITunes row needs the setting on and a NotITunes row needs it off. For NotITunes with
    // iTunesTags false the comparison is false == false, so the row applies; with true it is false
    // == true, and it does not.
    return iTunes == T::Always || (iTunes == T::OnlyITunes) == iTunesTags;
}
} // namespace

// The list is built on the first call and the same object is returned from then on. Returning a
// copy instead would make frameToRead miss its index.
const QList<Id3v2FrameTable::FrameRow> &Id3v2FrameTable::textFrames()
{
    static const QList<FrameRow> rows = toList(textFrameRows);
    return rows;
}

const QList<Id3v2FrameTable::FrameRow> &Id3v2FrameTable::urlFrames()
{
    static const QList<FrameRow> rows = toList(urlFrameRows);
    return rows;
}

const QList<Id3v2FrameTable::KeyRow> &Id3v2FrameTable::userTexts()
{
    static const QList<KeyRow> rows = toList(userTextRows);
    return rows;
}

const QList<Id3v2FrameTable::KeyRow> &Id3v2FrameTable::userLinks()
{
    static const QList<KeyRow> rows = toList(userLinkRows);
    return rows;
}

const QList<Id3v2FrameTable::KeyRow> &Id3v2FrameTable::roles()
{
    static const QList<KeyRow> rows = toList(roleRows);
    return rows;
}

namespace {
// The first row for reading each frame id under either iTunesTags setting, so that a frame
// read looks its row up instead of comparing ids row by row.
struct FrameIndex {
    // Identifies the list by address and is not owned; the list must outlive the index.
    const QList<Id3v2FrameTable::FrameRow> *rows;
    // Positions in rows by frame key: element 0 for iTunesTags false, element 1 for true.
    FrameKeyMap<qsizetype> first[2];
};

// Goes through the rows once and enters each readable one under every setting it applies to: GRP1
// lands in both maps, the Work row of TIT1 only in the second. In the present tables no id is
// entered twice in the same map, so a new Read row should not repeat an id under a setting that
// already has it.
FrameIndex indexOf(const QList<Id3v2FrameTable::FrameRow> &rows)
{
    FrameIndex index{&rows, {}};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Id3v2FrameTable::FrameRow &row = rows.at(i);
        // Skipping write rows keeps the second GRP1 row from competing with the one for reading.
        if (!(row.direction & T::Read))
            continue;
        for (const bool iTunesTags : {false, true}) {
            if (applies(row.iTunes, iTunesTags))
                index.first[iTunesTags].insert(frameKey(row.frameId), i);
        }
    }
    // Both maps are finished after the last insert and before any lookup.
    for (FrameKeyMap<qsizetype> &first : index.first)
        first.finish();
    return index;
}
} // namespace

// The two built-in frame lists are answered from an index, any other list by a scan with the same
// conditions. The row returned lies inside rows, so it is valid only as long as that list is alive
// and unchanged.
const Id3v2FrameTable::FrameRow *Id3v2FrameTable::frameToRead(const QList<FrameRow> &rows,
                                                              const QString &frameId, bool iTunesTags)
{
    // Built on the first call, whichever list that call asks for; calling the accessors here makes
    // sure both lists exist by then.
    static const FrameIndex indexes[] = {indexOf(textFrames()), indexOf(urlFrames())};
    for (const FrameIndex &index : indexes) {
        // Compares addresses, not contents: a copy of a built-in list takes the scan below.
        if (index.rows == &rows) {
            const qsizetype *found = index.first[iTunesTags ? 1 : 0].find(frameKey(frameId));
            // A miss is final and needs no scan, since the index covers every readable row of this
            // list.
            return found ? &rows.at(*found) : nullptr;
        }
    }
    for (const FrameRow &row : rows) {
        if ((row.direction & Read) && applies(row.iTunes, iTunesTags)
            && frameId == QLatin1String(row.frameId))
            return &row;
    }
    return nullptr;
}

// Takes no iTunesTags, so the "work" row is read under either setting although it is written only
// without iTunes tags. The first match wins, which matters when a prefix row is added: it hides
// later rows whose keys begin with its own.
const Id3v2FrameTable::KeyRow *Id3v2FrameTable::keyToRead(const QList<KeyRow> &rows, const QString &key)
{
    for (const KeyRow &row : rows) {
        if (!(row.direction & Read))
            continue;
        const QLatin1String k(row.key);
        // "albumartistsortorder" matches the prefix row "albumartistsort", while "albumartist"
        // matches only its own exact row.
        if (row.prefix ? key.startsWith(k) : key == k)
            return &row;
    }
    return nullptr;
}

// Grouping gives GRP1 with iTunes tags and TIT1 without. The result is empty for types that are
// only read, such as ReleaseDate, and for counts such as TrackCount, which a caller reaches
// through the countType of the TRCK row.
QList<const Id3v2FrameTable::FrameRow *> Id3v2FrameTable::framesToWrite(const QList<FrameRow> &rows,
                                                                        int itemType, bool iTunesTags)
{
    QList<const FrameRow *> result;
    for (const FrameRow &row : rows) {
        if ((row.direction & Write) && row.itemType == itemType && applies(row.iTunes, iTunesTags))
            result.append(&row);
    }
    return result;
}

// Work gives an empty list with iTunes tags, because TIT1 holds it then. The caller has to handle
// several rows as well, as ReleaseCountry has two.
QList<const Id3v2FrameTable::KeyRow *> Id3v2FrameTable::keysToWrite(const QList<KeyRow> &rows, int itemType,
                                                                    bool iTunesTags)
{
    QList<const KeyRow *> result;
    for (const KeyRow &row : rows) {
        if ((row.direction & Write) && row.itemType == itemType && applies(row.iTunes, iTunesTags))
            result.append(&row);
    }
    return result;
}

// The mood row of the user texts is Read, so keysToWrite never offers it and this is where a
// writer gets the description. What is written under "MOOD" is read back through the key "mood".
QString Id3v2FrameTable::userTextBefore24(QStringView frameId)
{
    return frameKey(frameId) == frameKey("TMOO") ? QStringLiteral("MOOD") : QString();
}
