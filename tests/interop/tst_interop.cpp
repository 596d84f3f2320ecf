// One table of tag values written to every format a Debian tool can make: the tool's own tags
// read by us, ours read back by mutagen, ffprobe and kid3-cli, kid3-cli's read by us, the audio
// untouched, a second save a no-op. A new format is a new row of formatRows().

#include <QtTest>

#include "libcore/image/codedimage.h"
#include "libcore/util/partialdatetime.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/taginfo.h"
#include "support_interop.h"

#include "shared/support_skip.h"

#include <QTemporaryDir>

#include <algorithm>

using namespace interop;

namespace {

enum Field { Title, Album, Artists, Comment, Track, Disc, Date, Cover };
const QList<Field> allFields{Title, Album, Artists, Comment, Track, Disc, Date, Cover};

QString fieldName(Field field)
{
    static const char *const names[] = {"title", "album", "artists", "comment",
                                        "track", "disc",  "date",    "cover"};
    return QString::fromLatin1(names[field]);
}

using Values = QMap<Field, QStringList>;

// The picture the tools put in; ours is another, so a kept old picture shows.
const QByteArray &toolCover()
{
    static const QByteArray bytes = pngImage(1);
    return bytes;
}

const QByteArray &tableCover()
{
    static const QByteArray bytes = pngImage(2);
    return bytes;
}

// The values we write into every format.
Values tableValues()
{
    return {
        {Title, {QStringLiteral("Plain ASCII title")}},
        {Album, {QString::fromUtf8("Caf\u00e9 M\u00fcller: \u00d1and\u00fa a\u00f1os")}},
        {Artists, {QString::fromUtf8("\u5742\u672c\u9f8d\u4e00"), QStringLiteral("Ana Torroja")}},
        {Comment, {QString::fromUtf8("Loud \U0001F3B5 and proud \U0001F600")}},
        {Track, {QStringLiteral("3/12")}},
        {Disc, {QStringLiteral("1/2")}},
        {Date, {QStringLiteral("2024-05-17")}},
        {Cover, {pictureKey(tableCover())}},
    };
}

// The values the tools write, plain ASCII so that every tool can take them.
Values toolValues()
{
    return {
        {Title, {QStringLiteral("Tool title")}},    {Album, {QStringLiteral("Tool album")}},
        {Artists, {QStringLiteral("Tool artist")}}, {Comment, {QStringLiteral("Tool comment")}},
        {Track, {QStringLiteral("5/9")}},           {Disc, {QStringLiteral("2/3")}},
        {Date, {QStringLiteral("2021")}},           {Cover, {pictureKey(toolCover())}},
    };
}

// What a format does with a value it cannot hold as given.
enum class Reduction { Dropped, NumberOnly, YearOnly, FirstOnly };

struct Limit {
    Field field;
    Reduction how;
    const char *reason;
};

QStringList reduce(const QStringList &values, Reduction how)
{
    QStringList result;
    switch (how) {
    case Reduction::Dropped:
        break;
    case Reduction::NumberOnly:
        for (const QString &value : values)
            result.append(value.section(QLatin1Char('/'), 0, 0));
        break;
    case Reduction::YearOnly:
        for (const QString &value : values)
            result.append(value.left(4));
        break;
    case Reduction::FirstOnly:
        result = values.mid(0, 1);
        break;
    }
    return result;
}

Values held(Values values, const QList<Limit> &limits)
{
    for (const Limit &limit : limits)
        values[limit.field] = reduce(values.value(limit.field), limit.how);
    return values;
}

// How mutagen and ffprobe present the tags a row writes.
enum class Family { Id3, Id3v1, Ape, FlacVorbis, OggVorbis, Mp4, RiffInfo, Asf, None };

// One value as another reader must show it; an empty list means the key must be absent.
struct Expect {
    Field field;
    QString key;
    QStringList values;
};

QStringList one(const Values &v, Field field)
{
    return v.value(field).mid(0, 1);
}

QStringList part(const Values &v, Field field, int n)
{
    QStringList result;
    for (const QString &value : v.value(field)) {
        if (!value.section('/', n, n).isEmpty())
            result.append(value.section('/', n, n));
    }
    return result;
}

QStringList year(const Values &v)
{
    return reduce(v.value(Date), Reduction::YearOnly);
}

// What mutagen must show, under its own key names.
QList<Expect> mutagenExpected(Family family, const Values &v, int id3v2Version)
{
    switch (family) {
    case Family::Id3:
        // Extra artists go in a user text, below version 2.4 as one value joined by slashes; the
        // comment has no description, and the code of an unknown language.
        return {{Title, "TIT2", v[Title]},
                {Album, "TALB", v[Album]},
                {Artists, "TPE1", one(v, Artists)},
                {Artists, "TXXX:Artists",
                 id3v2Version == 4 || v[Artists].isEmpty() ? v[Artists] : QStringList{v[Artists].join(u'/')}},
                {Comment, "COMM::XXX", v[Comment]},
                {Track, "TRCK", v[Track]},
                {Disc, "TPOS", v[Disc]},
                {Date, "TDRC", v[Date]},
                {Cover, "APIC:", v[Cover]}};
    case Family::Id3v1:
        return {{Title, "TIT2", v[Title]},          {Album, "TALB", v[Album]},
                {Artists, "TPE1", one(v, Artists)}, {Comment, "COMM:ID3v1 Comment:eng", v[Comment]},
                {Track, "TRCK", part(v, Track, 0)}, {Date, "TDRC", year(v)}};
    case Family::Ape:
        return {{Title, "Title", v[Title]},
                {Album, "Album", v[Album]},
                {Artists, "Artist", one(v, Artists)},
                {Artists, "Artists", v[Artists]},
                {Comment, "Comment", v[Comment]},
                {Track, "Track", v[Track]},
                // Under the key the file held it under ("Disc"), as every value
                {Disc, "Disc", v[Disc]},
                {Date, "Year", v[Date]},
                {Cover, "Cover Art (Front)", v[Cover]}};
    case Family::FlacVorbis:
    case Family::OggVorbis:
        return {{Title, "title", v[Title]},
                {Album, "album", v[Album]},
                {Artists, "artist", one(v, Artists)},
                {Artists, "artists", v[Artists]},
                {Comment, "comment", v[Comment]},
                {Track, "tracknumber", part(v, Track, 0)},
                {Track, "tracktotal", part(v, Track, 1)},
                {Disc, "discnumber", part(v, Disc, 0)},
                {Disc, "disctotal", part(v, Disc, 1)},
                {Date, "date", v[Date]},
                {Cover, family == Family::FlacVorbis ? "pictures" : "metadata_block_picture", v[Cover]}};
    case Family::Mp4:
        return {{Title, "\u00a9nam", v[Title]},
                {Album, "\u00a9alb", v[Album]},
                {Artists, "\u00a9ART", one(v, Artists)},
                {Artists, "----:com.apple.iTunes:ARTISTS", v[Artists]},
                {Comment, "\u00a9cmt", v[Comment]},
                {Track, "trkn", v[Track]},
                {Disc, "disk", v[Disc]},
                {Date, "\u00a9day", v[Date]},
                {Cover, "covr", v[Cover]}};
    case Family::Asf:
        return {{Title, "Title", v[Title]},           {Album, "WM/AlbumTitle", v[Album]},
                {Artists, "Author", one(v, Artists)}, {Artists, "WM/ARTISTS", v[Artists]},
                {Comment, "Description", v[Comment]}, {Track, "WM/TrackNumber", v[Track]},
                {Disc, "WM/PartOfSet", v[Disc]},      {Date, "WM/Year", v[Date]},
                {Cover, "WM/Picture", v[Cover]}};
    case Family::RiffInfo:
    case Family::None:
        return {};
    }
    return {};
}

// What ffprobe must show, under ffmpeg's tag names; pictures are counted apart.
QList<Expect> probeExpected(Family family, const Values &v)
{
    const QList<Expect> common{{Title, "title", one(v, Title)},
                               {Album, "album", one(v, Album)},
                               {Artists, "artist", one(v, Artists)},
                               {Comment, "comment", one(v, Comment)}};
    switch (family) {
    case Family::Id3:
    case Family::Mp4:
    case Family::Asf:
        return common
            + QList<Expect>{
                {Track, "track", one(v, Track)}, {Disc, "disc", one(v, Disc)}, {Date, "date", one(v, Date)}};
    case Family::Id3v1:
        return common + QList<Expect>{{Track, "track", part(v, Track, 0)}, {Date, "date", year(v)}};
    case Family::RiffInfo:
        // ITRK holds the number, IFRM the count.
        return common
            + QList<Expect>{{Track, "track", part(v, Track, 0)},
                            {Track, "ifrm", part(v, Track, 1)},
                            {Date, "date", one(v, Date)}};
    case Family::FlacVorbis:
    case Family::OggVorbis:
        return common
            + QList<Expect>{{Track, "track", part(v, Track, 0)},
                            {Track, "tracktotal", part(v, Track, 1)},
                            {Disc, "disc", part(v, Disc, 0)},
                            {Disc, "disctotal", part(v, Disc, 1)},
                            {Date, "date", one(v, Date)}};
    case Family::Ape:
        // ffmpeg keeps the APE key names it does not know.
        return common
            + QList<Expect>{{Track, "track", one(v, Track)},
                            {Disc, "disc", one(v, Disc)},
                            {Date, "year", one(v, Date)}};
    case Family::None:
        return {};
    }
    return {};
}

enum class Reader { Mutagen, Ffprobe, Kid3 };

// A value another reader cannot show as we wrote it, with the reason; it is not compared.
struct Blind {
    Reader reader;
    Field field;
    const char *reason;
};

// Reasons shared by several rows.
const char *const ffmpegId3v1Utf8 = "ffmpeg takes ID3v1 texts for UTF-8, so Latin-1 texts come out mangled";
const char *const kid3InfoUtf8 = "kid3-cli takes RIFF INFO texts for UTF-8; ours are Latin-1 where they fit";
const char *const ffmpegInfoUtf8 = "ffmpeg takes RIFF INFO texts for UTF-8; ours are Latin-1 where they fit";
const char *const kid3Id3v1Latin1 =
    "ID3v1 texts that do not fit Latin-1 are written as UTF-8 (the default ID3v1 encoding), which kid3-cli "
    "shows as Latin-1";
const char *const mutagenId3v1Latin1 =
    "ID3v1 texts that do not fit Latin-1 are written as UTF-8 (the default ID3v1 encoding), which mutagen "
    "shows as Latin-1";

// The fields kid3-cli reads and writes, under its names.
const QList<QPair<Field, QString>> kid3Fields{
    {Title, "title"}, {Artists, "artist"}, {Album, "album"}, {Track, "track"}};

// The values kid3-cli writes into a copy of a row's file.
Values kid3Values()
{
    return {{Title, {QStringLiteral("Kid3 title")}},
            {Artists, {QStringLiteral("Kid3 artist")}},
            {Album, {QStringLiteral("Kid3 album")}},
            {Track, {QStringLiteral("7/10")}}};
}

// How kid3-cli sees a row's file.
struct Kid3View {
    // kid3's tag number of the tag the row writes: "1" ID3v1, "2" the main tag, "3" the APE tag
    // of MPEG audio or RIFF INFO.
    const char *tag = "2";
    // Values kid3-cli shows otherwise than we wrote them, with the reason.
    QList<Limit> limits;
    // Values kid3-cli writes that we read otherwise, with the reason; both sides are compared
    // as reduced.
    QList<Limit> written;
    // Why kid3-cli does not open the file at all, for a container it does not support.
    const char *unopened = nullptr;
};

// kid3-cli rewrites the item list in the order of the box names, the freeform ARTISTS box
// before the artist's; the names of the ARTISTS box are read behind the artist's, so the first
// artist we show is kid3-cli's.
const Kid3View kid3Mp4{"2", {}, {}};

// kid3-cli's view of the Vorbis comment rows.
const Kid3View kid3Vorbis{
    "2",
    {{Track, Reduction::NumberOnly, "kid3-cli shows TRACKNUMBER alone; our count is in TRACKTOTAL"}},
    {{Track, Reduction::NumberOnly,
      "kid3-cli writes \"n/m\" into TRACKNUMBER and leaves TRACKTOTAL as it was, which we read as the "
      "count"}}};

struct FormatRow {
    const char *name;
    const char *suffix;
    // Commands run in order; {src}, {speech}, {cover} and {out} are replaced by paths.
    QList<QStringList> make;
    // The tool's values (toolValues) that we must read from the file it made.
    QList<Field> toolFields;
    // The tag types we write and remove; empty for the file type's defaults.
    QList<TagTypeOption> written;
    int id3v2Version;
    Family mutagen;
    MutagenView view;
    Family probe;
    // Values the format cannot hold as given, with the reason.
    QList<Limit> limits;
    // Values another reader cannot show, with the reason.
    QList<Blind> blind;
    Kid3View kid3 = {};
};

TagTypeOption write(int tagType)
{
    return {tagType, TagTypeMode::Write};
}

TagTypeOption remove(int tagType)
{
    return {tagType, TagTypeMode::Remove};
}

// Mutagen as the tagging tool where the encoder writes no tags of the kind the row checks.
const char *const mutagenApeScript = R"PY(
import sys
from mutagen.apev2 import APEv2
t = APEv2()
t['Title'] = 'Tool title'; t['Artist'] = 'Tool artist'; t['Album'] = 'Tool album'
t['Track'] = '5/9'; t['Year'] = '2021'; t['Comment'] = 'Tool comment'; t['Disc'] = '2/3'
t.save(sys.argv[1])
)PY";

const char *const mutagenWaveId3Script = R"PY(
import sys
from mutagen.wave import WAVE
from mutagen.id3 import TIT2, TPE1, TALB, TRCK, TPOS, TDRC, COMM, APIC
f = WAVE(sys.argv[1])
f.add_tags()
for frame in (TIT2(encoding=3, text='Tool title'), TPE1(encoding=3, text='Tool artist'),
              TALB(encoding=3, text='Tool album'), TRCK(encoding=3, text='5/9'), TPOS(encoding=3, text='2/3'),
              TDRC(encoding=3, text='2021'), COMM(encoding=3, lang='eng', desc='', text='Tool comment'),
              APIC(encoding=3, mime='image/png', type=3, desc='', data=open(sys.argv[2], 'rb').read())):
    f.tags.add(frame)
f.save()
)PY";

QStringList ffmpegTags()
{
    return {"-metadata",        "title=Tool title", "-metadata", "artist=Tool artist",  "-metadata",
            "album=Tool album", "-metadata",        "track=5/9", "-metadata",           "date=2021",
            "-metadata",        "disc=2/3",         "-metadata", "comment=Tool comment"};
}

QStringList ffmpegWithCover(const QStringList &codec)
{
    return QStringList{"ffmpeg", "-v", "error", "-i", "{src}", "-i", "{cover}", "-map", "0:a", "-map", "1:v"}
    + codec + QStringList{"-c:v",         "copy",          "-disposition:v",
                          "attached_pic", "-metadata:s:v", "comment=Cover (front)"}
    + ffmpegTags() + QStringList{"{out}"};
}

QStringList ffmpegPlain(const QStringList &codec)
{
    return QStringList{"ffmpeg", "-v", "error", "-i", "{src}"} + codec + ffmpegTags() + QStringList{"{out}"};
}

QStringList flacTags()
{
    return {"-T",
            "TITLE=Tool title",
            "-T",
            "ARTIST=Tool artist",
            "-T",
            "ALBUM=Tool album",
            "-T",
            "TRACKNUMBER=5",
            "-T",
            "TRACKTOTAL=9",
            "-T",
            "DATE=2021",
            "-T",
            "DISCNUMBER=2",
            "-T",
            "DISCTOTAL=3",
            "-T",
            "COMMENT=Tool comment",
            "--picture={cover}"};
}

const QList<Field> allToolTexts{Title, Artists, Album, Comment, Track, Disc, Date};

QList<FormatRow> formatRows()
{
    using namespace TagType;
    const QList<Field> withCover = allToolTexts + QList<Field>{Cover};
    // ID3v1 texts are 30 bytes (the comment 28 beside a track number): the table's texts fit.
    const QList<Limit> id3v1Limits{
        {Artists, Reduction::FirstOnly, "ID3v1 has one artist field"},
        {Track, Reduction::NumberOnly, "ID3v1.1 keeps the track number in one byte, without the count"},
        {Disc, Reduction::Dropped, "ID3v1 has no disc field"},
        {Date, Reduction::YearOnly, "ID3v1 keeps a four-digit year"},
        {Cover, Reduction::Dropped, "ID3v1 holds no pictures"},
    };
    return {
        // lame's picture has the type "other", so only the texts are compared.
        {"mp3 id3v2.3",
         "mp3",
         {{"lame",       "--silent", "--tt", "Tool title", "--ta",  "Tool artist", "--tl",
           "Tool album", "--tn",     "5/9",  "--ty",       "2021",  "--tc",        "Tool comment",
           "--tv",       "TPOS=2/3", "--ti", "{cover}",    "{src}", "{out}"}},
         allToolTexts,
         {},
         3,
         Family::Id3,
         MutagenView::File,
         Family::Id3,
         {},
         {}},
        {"mp3 id3v2.4",
         "mp3",
         {ffmpegWithCover({"-c:a", "libmp3lame", "-id3v2_version", "4"})},
         // ffmpeg writes the comment as a user text "comment", not as a comment frame.
         {Title, Artists, Album, Track, Disc, Date, Cover},
         {write(Id3v2), remove(Id3v1)},
         4,
         Family::Id3,
         MutagenView::File,
         Family::Id3,
         {},
         {}},
        {"mp3 ape",
         "mp3",
         {{"lame", "--silent", "{src}", "{out}"}, {python, "-c", mutagenApeScript, "{out}"}},
         allToolTexts,
         {write(Ape), remove(Id3v1), remove(Id3v2)},
         0,
         Family::Ape,
         MutagenView::Ape,
         Family::None,
         {},
         {{Reader::Ffprobe, Cover, "ffmpeg reads no APE tag behind MPEG audio"}},
         {.tag = "3"}},
        {"mp3 id3v1",
         "mp3",
         {{"lame", "--silent", "--id3v1-only", "--tt", "Tool title", "--ta", "Tool artist", "--tl",
           "Tool album", "--tn", "5", "--ty", "2021", "--tc", "Tool comment", "{src}", "{out}"}},
         {Title, Artists, Album, Comment, Track, Date},
         {write(Id3v1), remove(Id3v2)},
         0,
         Family::Id3v1,
         MutagenView::File,
         Family::Id3v1,
         id3v1Limits,
         {{Reader::Mutagen, Artists, mutagenId3v1Latin1},
          {Reader::Mutagen, Comment, mutagenId3v1Latin1},
          {Reader::Ffprobe, Album, ffmpegId3v1Utf8},
          {Reader::Kid3, Artists, kid3Id3v1Latin1}},
         {.tag = "1"}},
        {"flac",
         "flac",
         {QStringList{"flac", "-s"} + flacTags() + QStringList{"-o", "{out}", "{src}"}},
         withCover,
         {},
         0,
         Family::FlacVorbis,
         MutagenView::File,
         Family::FlacVorbis,
         {},
         {},
         kid3Vorbis},
        {"ogg flac",
         "oga",
         {QStringList{"flac", "-s", "--ogg"} + flacTags() + QStringList{"-o", "{out}", "{src}"}},
         withCover,
         {},
         0,
         Family::OggVorbis,
         MutagenView::File,
         Family::OggVorbis,
         {},
         // The picture is a FLAC PICTURE block, as in native FLAC, not a field of the comment.
         {{Reader::Mutagen, Cover, "mutagen shows no pictures of Ogg FLAC"},
          {Reader::Ffprobe, Cover, "ffmpeg shows no pictures of Ogg FLAC"}},
         kid3Vorbis},
        {"ogg vorbis",
         "ogg",
         {{"oggenc", "-Q",           "-t", "Tool title",  "-a",   "Tool artist",
           "-l",     "Tool album",   "-N", "5",           "-c",   "TRACKTOTAL=9",
           "-c",     "DISCNUMBER=2", "-c", "DISCTOTAL=3", "-c",   "COMMENT=Tool comment",
           "-d",     "2021",         "-o", "{out}",       "{src}"}},
         allToolTexts,
         {},
         0,
         Family::OggVorbis,
         MutagenView::File,
         Family::OggVorbis,
         {},
         {},
         kid3Vorbis},
        {"opus",
         "opus",
         {{"opusenc",       "--quiet",
           "--title",       "Tool title",
           "--artist",      "Tool artist",
           "--album",       "Tool album",
           "--tracknumber", "5",
           "--comment",     "TRACKTOTAL=9",
           "--comment",     "DISCNUMBER=2/3",
           "--comment",     "COMMENT=Tool comment",
           "--date",        "2021",
           "--picture",     "{cover}",
           "{src}",         "{out}"}},
         withCover,
         {},
         0,
         Family::OggVorbis,
         MutagenView::File,
         Family::OggVorbis,
         {},
         {},
         kid3Vorbis},
        // speexenc's --author fills AUTHOR, which names the lyricist, so the artist goes in by name.
        {"speex",
         "spx",
         {{"speexenc",
           "--title",
           "Tool title",
           "--comment",
           "ARTIST=Tool artist",
           "--comment",
           "ALBUM=Tool album",
           "--comment",
           "TRACKNUMBER=5",
           "--comment",
           "TRACKTOTAL=9",
           "--comment",
           "DATE=2021",
           "--comment",
           "DISCNUMBER=2",
           "--comment",
           "DISCTOTAL=3",
           "--comment",
           "COMMENT=Tool comment",
           "{speech}",
           "{out}"}},
         allToolTexts,
         {},
         0,
         Family::OggVorbis,
         MutagenView::File,
         Family::OggVorbis,
         {},
         {},
         kid3Vorbis},
        {"m4a aac",
         "m4a",
         {ffmpegWithCover({"-c:a", "aac"})},
         withCover,
         {},
         0,
         Family::Mp4,
         MutagenView::File,
         Family::Mp4,
         {},
         {},
         kid3Mp4},
        {"m4a alac",
         "m4a",
         {ffmpegWithCover({"-c:a", "alac"})},
         withCover,
         {},
         0,
         Family::Mp4,
         MutagenView::File,
         Family::Mp4,
         {},
         {},
         kid3Mp4},
        // mutagen reads no RIFF INFO.
        {"wave riff info",
         "wav",
         {ffmpegPlain({"-c:a", "pcm_s16le"})},
         {Title, Artists, Album, Comment, Track, Date},
         {write(RiffInfo), remove(Id3v2)},
         0,
         Family::None,
         MutagenView::File,
         Family::RiffInfo,
         {{Artists, Reduction::FirstOnly, "RIFF INFO has one artist field"},
          {Disc, Reduction::Dropped, "RIFF INFO has no disc field"},
          {Cover, Reduction::Dropped, "RIFF INFO holds no pictures"}},
         {{Reader::Ffprobe, Album, ffmpegInfoUtf8}, {Reader::Kid3, Album, kid3InfoUtf8}},
         {"3",
          {{Track, Reduction::NumberOnly, "kid3-cli shows the number alone; our count is in IFRM"}},
          {{Track, Reduction::NumberOnly,
            "kid3-cli writes \"n/m\" into IPRT and leaves ITRK and IFRM as they were, which we read as the "
            "count"}}}},
        // The defaults: RIFF INFO and an id3 chunk. ffmpeg shows the INFO texts over the id3 chunk's.
        {"wave info and id3",
         "wav",
         {{"ffmpeg", "-v", "error", "-i", "{src}", "-c:a", "pcm_s16le", "{out}"},
          {python, "-c", mutagenWaveId3Script, "{out}", "{cover}"}},
         withCover,
         {},
         3,
         Family::Id3,
         MutagenView::File,
         Family::RiffInfo,
         {},
         {{Reader::Ffprobe, Album, ffmpegInfoUtf8}}},
        {"aiff",
         "aiff",
         // ffmpeg writes the comment as a user text "comment", not as a comment frame.
         {ffmpegPlain({"-c:a", "pcm_s16be", "-write_id3v2", "1"})},
         {Title, Artists, Album, Track, Disc, Date},
         {},
         3,
         Family::Id3,
         MutagenView::File,
         Family::Id3,
         {},
         {}},
        // AIFF-C with float samples, the same tags as AIFF.
        {"aifc",
         "aifc",
         {ffmpegPlain({"-c:a", "pcm_f32be", "-write_id3v2", "1"})},
         {Title, Artists, Album, Track, Disc, Date},
         {},
         3,
         Family::Id3,
         MutagenView::File,
         Family::Id3,
         {},
         {},
         {.unopened = "kid3-cli does not open .aifc files: it shows no tag in them and writes none"}},
        {"wavpack",
         "wv",
         {{"wavpack",
           "-q",
           "-w",
           "Title=Tool title",
           "-w",
           "Artist=Tool artist",
           "-w",
           "Album=Tool album",
           "-w",
           "Track=5/9",
           "-w",
           "Year=2021",
           "-w",
           "Comment=Tool comment",
           "-w",
           "Disc=2/3",
           "--write-binary-tag",
           "Cover Art (Front)=@{cover}",
           "{src}",
           "-o",
           "{out}"}},
         withCover,
         {},
         0,
         Family::Ape,
         MutagenView::File,
         Family::Ape,
         {},
         {}},
        {"musepack",
         "mpc",
         {{"mpcenc", "--silent", "--tag", "Title=Tool title", "--tag", "Artist=Tool artist", "--tag",
           "Album=Tool album", "--tag", "Track=5/9", "--tag", "Year=2021", "--tag", "Comment=Tool comment",
           "--tag", "Disc=2/3", "{src}", "{out}"}},
         allToolTexts,
         {},
         0,
         Family::Ape,
         MutagenView::File,
         Family::Ape,
         {},
         {}},
        // ffmpeg puts an APE tag behind TrueAudio, naming the year "date", a key APE readers do not
        // know; ours are ID3v2 and ID3v1 tags, and the APE tag goes. ffmpeg prefers the ID3v1 tag.
        {"trueaudio",
         "tta",
         {ffmpegPlain({"-c:a", "tta"})},
         {Title, Artists, Album, Comment, Track, Disc},
         {},
         3,
         Family::Id3,
         MutagenView::File,
         Family::Id3v1,
         {},
         {{Reader::Ffprobe, Album, ffmpegId3v1Utf8}}},
        // ffmpeg keeps the date in an attribute "date" of its own, which we leave as it is.
        {"wma",
         "wma",
         {ffmpegPlain({"-c:a", "wmav2"})},
         {Title, Artists, Album, Comment, Track, Disc},
         {},
         0,
         Family::Asf,
         MutagenView::File,
         Family::Asf,
         {{Date, Reduction::YearOnly, "WM/Year holds the year"}},
         {{Reader::Ffprobe, Date, "ffmpeg shows the tool's own \"date\" attribute over WM/Year"}}},
    };
}

QStringList expand(const QStringList &command, const QMap<QString, QString> &paths)
{
    QStringList result;
    for (QString part : command) {
        for (auto it = paths.begin(); it != paths.end(); ++it)
            part.replace(it.key(), it.value());
        result.append(part);
    }
    return result;
}

// The table's values as our merged tag holds them.
Values readValues(const AudioTag *tag)
{
    using namespace TagItemType;
    Values v;
    v[Field::Title] = tag->itemTexts(TagItemType::Title);
    v[Field::Album] = tag->itemTexts(TagItemType::Album);
    v[Field::Artists] = tag->itemTexts(Artist);
    v[Field::Comment] = tag->itemTexts(TagItemType::Comment);
    v[Field::Track] = tag->numberPairTexts(TrackNumber, TrackCount);
    v[Field::Disc] = tag->numberPairTexts(DiscNumber, DiscCount);
    v[Field::Date] = tag->itemTexts(ReleaseDate, QStringLiteral("yyyy-MM-dd"));
    for (const ArtworkTagItem *item : tag->artworkOfPictureType(ArtworkTagItem::FrontCover))
        v[Field::Cover].append(pictureKey(item->image().bytes()));
    return v;
}

// Replaces the items of the table's types, as an edit in the program does.
void applyTable(AudioTag *tag)
{
    using namespace TagItemType;
    const Values v = tableValues();
    for (int type : {int(TagItemType::Title), int(TagItemType::Album), int(Artist), int(TagItemType::Comment),
                     int(TrackNumber), int(TrackCount), int(DiscNumber), int(DiscCount), int(ReleaseDate),
                     int(ArtworkTagItem::Type)})
        tag->removeItems(type);
    tag->addItem(new TitleTagItem(v[Field::Title].first()));
    tag->addItem(new AlbumTagItem(v[Field::Album].first()));
    for (const QString &artist : v[Field::Artists])
        tag->addItem(new ArtistTagItem(artist));
    tag->addItem(new CommentTagItem(v[Field::Comment].first(), QString()));
    tag->addNumberPair(v[Field::Track].first(), TrackNumber, TrackCount);
    tag->addNumberPair(v[Field::Disc].first(), DiscNumber, DiscCount);
    tag->addItem(new ReleaseDateTagItem(PartialDateTime(2024, 5, 17)));
    tag->addItem(new ArtworkTagItem(CodedImage(tableCover()), ArtworkTagItem::FrontCover, QString()));
}

TaggingSettings settingsFor(const FormatRow &row, int fileType)
{
    TaggingSettings settings;
    if (!row.written.isEmpty())
        settings.writtenTagTypes[fileType] = row.written;
    if (row.id3v2Version)
        settings.id3v2.version = row.id3v2Version;
    return settings;
}

QStringList compareValues(const QString &what, const Values &expected, const Values &actual,
                          const QList<Field> &fields)
{
    QStringList problems;
    for (Field field : fields) {
        if (expected.value(field) != actual.value(field))
            problems.append(QStringLiteral("%1 %2: expected [%3], got [%4]")
                                .arg(what, fieldName(field), expected.value(field).join(" | "),
                                     actual.value(field).join(" | ")));
    }
    return problems;
}

QString describeTypes(const QList<int> &tagTypes)
{
    QStringList names;
    for (int tagType : tagTypes)
        names.append(QString::number(tagType));
    return names.join(QLatin1Char(','));
}

QString describe(const QMap<QString, QStringList> &tags)
{
    QStringList lines;
    for (auto it = tags.begin(); it != tags.end(); ++it)
        lines.append(it.key() + QStringLiteral("=") + it.value().join(" | "));
    return lines.join(QStringLiteral("; "));
}

} // namespace

// The copy of the file that kid3-cli writes its values into; empty when it cannot be made.
QString kid3CopyOf(const QString &path)
{
    const QFileInfo info(path);
    const QString copy =
        info.dir().filePath(info.completeBaseName() + QStringLiteral("-kid3.") + info.suffix());
    QFile::remove(copy);
    return QFile::copy(path, copy) ? copy : QString();
}

// The values kid3-cli writes, by its names.
QMap<QString, QString> kid3Written()
{
    QMap<QString, QString> values;
    for (const auto &[field, name] : kid3Fields)
        values.insert(name, kid3Values().value(field).first());
    return values;
}

// kid3-cli's values written into the copy of the file, as we read them: the first of each field.
QStringList kid3Round(const FormatRow &row, const QString &copy, bool written, const QString &errors)
{
    if (copy.isEmpty())
        return {QStringLiteral("kid3-cli: cannot copy the file")};
    if (!written)
        return {QStringLiteral("kid3-cli could not write: ") + errors};
    AudioFile file(copy);
    file.readTags(0, true);
    Values read = readValues(file.tag(0));
    for (auto it = read.begin(); it != read.end(); ++it)
        it.value() = it.value().mid(0, 1);
    QList<Field> fields;
    for (const auto &[field, name] : kid3Fields)
        fields.append(field);
    return compareValues(QStringLiteral("kid3-cli's tags read by us:"),
                         held(held(kid3Values(), row.limits), row.kid3.written), held(read, row.kid3.written),
                         fields);
}

class TestInterop : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_source;
    QString m_speech;
    QString m_cover;
    // What each format row saved, for the list of deliberate differences.
    QMap<QString, QString> m_saved;
    QMap<QString, QMap<QString, QStringList>> m_mutagen;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Without ffmpeg the rows skip (or fail) on their own.
        if (!hasTool(QStringLiteral("ffmpeg")) || !hasTool(QStringLiteral("ffprobe")))
            return;
        m_source = m_dir.filePath(QStringLiteral("source.wav"));
        m_speech = m_dir.filePath(QStringLiteral("speech.wav"));
        // Away from the audio files: a picture beside them would join their tags as folder artwork.
        m_cover = m_dir.filePath(QStringLiteral("cover.png"));
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("files")));
        if (qEnvironmentVariableIsSet("MELO_KEEP_INTEROP_FILES")) {
            m_dir.setAutoRemove(false);
            qInfo() << "files kept in" << m_dir.path();
        }
        QVERIFY(run("ffmpeg",
                    {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-ac", "2", "-ar",
                     "44100", m_source}));
        QVERIFY(run("ffmpeg", {"-v", "error", "-i", m_source, "-ac", "1", "-ar", "16000", m_speech}));
        QFile cover(m_cover);
        QVERIFY(cover.open(QIODevice::WriteOnly));
        cover.write(toolCover());
    }

    void formats_data()
    {
        QTest::addColumn<int>("index");
        const QList<FormatRow> rows = formatRows();
        for (int i = 0; i < rows.size(); ++i)
            QTest::newRow(rows[i].name) << i;
    }

    void formats()
    {
        QFETCH(int, index);
        const FormatRow row = formatRows().at(index);

        if (m_source.isEmpty())
            MELO_SKIP_TOOL("ffmpeg is not installed (scripts/setup installs it): no files to test with");
        for (const QStringList &command : row.make) {
            if (command.first() == python ? !hasMutagen() : !hasTool(command.first()))
                MELO_SKIP_TOOL(
                    QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(command.first()));
        }
        if (!hasMutagen())
            MELO_SKIP_TOOL("python3-mutagen is not installed (scripts/setup installs it)");
        // Without kid3-cli the other readers still check the row; the skip comes at the end.
        const bool kid3 = hasKid3();

        const QString path = m_dir.filePath(
            QStringLiteral("files/%1.%2")
                .arg(QString::fromLatin1(row.name).replace(' ', '-'), QString::fromLatin1(row.suffix)));
        const QMap<QString, QString> paths{
            {"{src}", m_source}, {"{speech}", m_speech}, {"{cover}", m_cover}, {"{out}", path}};
        for (const QStringList &command : row.make) {
            const QStringList full = expand(command, paths);
            QByteArray errors;
            QVERIFY2(run(full.first(), full.mid(1), nullptr, &errors),
                     qPrintable(full.first() + QStringLiteral(" failed: ") + QString::fromUtf8(errors)));
        }
        // The file as the tool made it, decoded with ours at the end by one run of the decoder.
        const QString made = m_dir.filePath(
            QStringLiteral("files/%1-made.%2")
                .arg(QString::fromLatin1(row.name).replace(' ', '-'), QString::fromLatin1(row.suffix)));
        QFile::remove(made);
        QVERIFY(QFile::copy(path, made));

        // The tool's tags, read by us.
        QStringList problems;
        TaggingSettings settings;
        {
            AudioFile file(path);
            file.readTags(0, true);
            problems += compareValues(QStringLiteral("tool tags read by us:"), held(toolValues(), row.limits),
                                      readValues(file.tag(0)), row.toolFields);
            settings = settingsFor(row, file.fileType());
            applyTable(file.tag(0));
            file.taggingSettings = settings;
            file.writeTags(0);
        }
        const Values expected = held(tableValues(), row.limits);

        // Ours, read back by us, by mutagen and by ffprobe.
        {
            AudioFile file(path);
            file.readTags(0, true);
            problems += compareValues(QStringLiteral("ours read by us:"), expected, readValues(file.tag(0)),
                                      allFields);
            // Exactly the tag types written are there: the tool's others were removed or replaced.
            QList<int> wanted;
            for (const TagTypeOption &option : settings.writtenTagTypes.value(file.fileType())) {
                if (option.mode == TagTypeMode::Write)
                    wanted.append(option.tagType);
            }
            QList<int> present = file.tags().keys();
            present.removeAll(0);
            std::sort(wanted.begin(), wanted.end());
            if (present != wanted)
                problems.append(QStringLiteral("tag types after our save: expected %1, got %2")
                                    .arg(describeTypes(wanted), describeTypes(present)));
        }
        const auto isBlind = [&row](Reader reader, Field field) {
            return std::any_of(row.blind.begin(), row.blind.end(),
                               [&](const Blind &b) { return b.reader == reader && b.field == field; });
        };
        QMap<QString, QStringList> mutagen;
        if (row.mutagen != Family::None) {
            mutagen = mutagenTags(path, row.view);
            // Mutagen's APE keys keep the case they were written in; APE keys are compared without it.
            QMap<QString, QString> keys;
            for (auto it = mutagen.begin(); it != mutagen.end(); ++it)
                keys.insert(it.key().toLower(), it.key());
            if (mutagen.contains(QStringLiteral("<failed>")))
                problems.append(QStringLiteral("mutagen failed: ")
                                + mutagen.value(QStringLiteral("<failed>")).join(' '));
            for (const Expect &e : mutagenExpected(row.mutagen, expected, row.id3v2Version)) {
                if (isBlind(Reader::Mutagen, e.field))
                    continue;
                const QStringList actual = mutagen.value(keys.value(e.key.toLower(), e.key));
                if (actual != e.values)
                    problems.append(QStringLiteral("mutagen %1: expected [%2], got [%3]")
                                        .arg(e.key, e.values.join(" | "), actual.join(" | ")));
            }
        }
        ProbeResult probe;
        if (row.probe != Family::None) {
            probe = ffprobe(path);
            if (!probe.ok)
                problems.append(QStringLiteral("ffprobe failed"));
            for (const Expect &e : probeExpected(row.probe, expected)) {
                if (isBlind(Reader::Ffprobe, e.field))
                    continue;
                const QString actual = probe.tags.value(e.key);
                if (actual != e.values.value(0))
                    problems.append(QStringLiteral("ffprobe %1: expected [%2], got [%3]")
                                        .arg(e.key, e.values.value(0), actual));
            }
            const int pictures = expected.value(Cover).size();
            if (!isBlind(Reader::Ffprobe, Cover) && probe.attachedPictures != pictures)
                problems.append(QStringLiteral("ffprobe pictures: expected %1, got %2")
                                    .arg(pictures)
                                    .arg(probe.attachedPictures));
        }

        // The audio is untouched, and a save without a change is a no-op.
        const QStringList md5s = audioMd5s({made, path});
        const QString &md5 = md5s.at(0);
        QVERIFY2(md5.startsWith(QLatin1String("MD5=")), qPrintable(md5));
        const QString &md5After = md5s.at(1);
        if (md5After != md5)
            problems.append(QStringLiteral("audio changed: %1 -> %2").arg(md5, md5After));
        const QByteArray saved = fileBytes(path);
        {
            AudioFile file(path);
            file.readTags(0, true);
            file.taggingSettings = settings;
            file.taggingSettings.edit().updateTaggingDate = false;
            file.writeTags(0);
        }
        if (fileBytes(path) != saved) {
            problems.append(QStringLiteral("a second save without change altered the file"));
            if (!m_dir.autoRemove()) {
                QFile first(path + QStringLiteral(".first"));
                if (first.open(QIODevice::WriteOnly))
                    first.write(saved);
            }
        }

        // Ours read by kid3-cli, and kid3-cli's, written into a copy, read by us; one run of
        // kid3-cli does both.
        if (kid3 && !row.kid3.unopened) {
            const Values shownExpected = held(expected, row.kid3.limits);
            const QString tag = QString::fromLatin1(row.kid3.tag);
            const QString copy = kid3CopyOf(path);
            bool written = false;
            QString errors;
            const QMap<QString, QString> shown = copy.isEmpty()
                ? kid3Tags(path, tag)
                : kid3TagsThenWrite(path, tag, copy, kid3Written(), &written, &errors);
            if (shown.contains(QStringLiteral("<failed>")))
                problems.append(QStringLiteral("kid3-cli failed: ")
                                + shown.value(QStringLiteral("<failed>")));
            for (const auto &[field, name] : kid3Fields) {
                if (isBlind(Reader::Kid3, field))
                    continue;
                const QString wanted = shownExpected.value(field).value(0);
                if (shown.value(name) != wanted)
                    problems.append(QStringLiteral("kid3-cli %1: expected [%2], got [%3]")
                                        .arg(name, wanted, shown.value(name)));
            }
            problems += kid3Round(row, copy, written, errors);
        }

        m_saved.insert(QString::fromLatin1(row.name), path);
        m_mutagen.insert(QString::fromLatin1(row.name), mutagen);
        if (!problems.isEmpty())
            qWarning().noquote() << "mutagen:" << describe(mutagen) << "\nffprobe:" << probe.tags;
        QVERIFY2(problems.isEmpty(),
                 qPrintable(QStringLiteral("\n  ") + problems.join(QStringLiteral("\n  "))));
        if (!kid3)
            MELO_SKIP_TOOL("kid3-cli is not installed (scripts/setup installs it); the other readers agreed");
    }

    // Where this system writes differently from other taggers, on purpose: the one list, each
    // with its reason, checked on the files the format rows saved. "raw" looks at the bytes.
    void deliberateDifferences_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("reason");

        const QString artist = tableValues().value(Artists).first();
        QTest::newRow("ID3v1: text beyond Latin-1 is stored as UTF-8")
            << "mp3 id3v1"
            << "TPE1" << QRegularExpression::escape(QString::fromLatin1(artist.toUtf8()))
            << "the default ID3v1 encoding keeps Latin-1 where a text fits and UTF-8 otherwise instead of "
               "losing "
               "characters; mutagen takes ID3v1 for Latin-1 (ffmpeg takes it for UTF-8 and mangles Latin-1)";
        QTest::newRow("ID3v2: every save stamps the tagging date")
            << "mp3 id3v2.4"
            << "TDTG"
            << R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)"
            << "updateTaggingDate is on by default; the save without a change turns it off";
        QTest::newRow("ID3v2: time stamps end with the seconds")
            << "mp3 id3v2.3"
            << "raw"
            << R"(TDTG.{7}\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\x00)"
            << "an ID3v2 time stamp holds no milliseconds";
        QTest::newRow("ID3v2: a comment without a language has the code XXX")
            << "mp3 id3v2.3"
            << "raw"
            << R"(COMM.{7}XXX)"
            << "the item holds no language; XXX is ID3's code for an unknown one, as lyrics have it";
        QTest::newRow("artists: the first in the artist field, all in an extra one")
            << "flac"
            << "artists" << QStringLiteral("^%1 \\| Ana Torroja$").arg(artist)
            << "multiArtistsInExtraField is on by default: readers of one artist field get one name";
        QTest::newRow("Vorbis comments: counts under both spellings")
            << "flac"
            << "totaltracks"
            << "^12$"
            << "readers know TRACKTOTAL or TOTALTRACKS, not always both";
        QTest::newRow("ASF: track and count as one text")
            << "wma"
            << "WM/TrackNumber"
            << "^3/12$"
            << "writeCountSeparately is off by default; readers wanting a number take the part before the "
               "slash";
        QTest::newRow("AIFF: the first comment also as ANNO")
            << "aiff"
            << "raw"
            << R"(ANNO.{4}Loud)"
            << "ANNO is the text chunk most AIFF readers show";
    }

    void deliberateDifferences()
    {
        QFETCH(QString, format);
        QFETCH(QString, key);
        QFETCH(QString, pattern);
        QFETCH(QString, reason);
        if (!m_saved.contains(format))
            MELO_SKIP_TOOL(QStringLiteral("the row %1 did not run: a tool it needs is missing").arg(format));
        const QString actual = key == QLatin1String("raw")
            ? QString::fromLatin1(fileBytes(m_saved.value(format)))
            : m_mutagen.value(format).value(key).join(" | ");
        const QRegularExpression re(pattern,
                                    QRegularExpression::DotMatchesEverythingOption
                                        | QRegularExpression::UseUnicodePropertiesOption);
        QVERIFY2(re.isValid(), qPrintable(re.errorString()));
        QVERIFY2(
            re.match(actual).hasMatch(),
            qPrintable(QStringLiteral("%1 (%2): %3").arg(key, reason, key == "raw" ? QString() : actual)));
    }
};

QTEST_GUILESS_MAIN(TestInterop)
#include "tst_interop.moc"
