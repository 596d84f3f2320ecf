/*
 * Finds, reads and writes the Lyrics3 text block at the end of a stream. detect takes the stream's
 * position as the tag's end and works backwards from it, recording offsets and data size; read
 * then walks the data forwards and turns the fields it keeps into tag items. render does the
 * reverse, collecting the fields in memory first because the size written behind them counts their
 * bytes. parseLyrics turns [mm:ss] stamps into milliseconds on the way in, and render turns these
 * back into stamps.
 */
#include "libtagging/plain/lyrics3tagio.h"

#include "libcore/io/iostream.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/text/asciitextcodec.h"
#include "libcore/text/latin1textcodec.h"
#include "libcore/text/textcodec.h"
#include "libcore/text/utf8textcodec.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/readdamage.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/lyricstagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/synchronizedlyricstagitem.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/unchangedfields.h"

#include <algorithm>
#include <memory>

namespace {

const QByteArray beginMarker("LYRICSBEGIN");
// Version 1 states no size, so detect searches this many bytes before the tag's end for the begin
// marker; a tag that starts further back is not found.
constexpr int version1Window = 5120;

// A decimal number with spaces allowed around it; ok false for anything else.
int decimal(const QByteArray &text, bool *ok)
{
    // toInt alone would accept a sign, so the loop lets only digits through. Blank text passes the
    // loop but still fails in toInt, which gives ok false and 0.
    const QByteArray trimmed = text.trimmed();
    for (char c : trimmed) {
        if (c < '0' || c > '9') {
            *ok = false;
            return 0;
        }
    }
    return trimmed.toInt(ok);
}

// raw is the whole tag from begin marker to trailer, and SizeKey covers all of it. The data offset
// and size leave out the marker, the trailer and, in version 2, the six size digits.
TagInfo *newInfo(QObject *parent, const QByteArray &raw, qint64 offset, int dataSize, int version)
{
    auto *info = new TagInfo(parent);
    info->values.insert(TagInfo::TagTypeKey, int(TagType::Lyrics3));
    info->values.insert(TagInfo::RawDataKey, raw);
    info->values.insert(TagInfo::OffsetKey, offset);
    info->values.insert(TagInfo::SizeKey, int(raw.size()));
    info->values.insert(TagInfo::DataOffsetKey, offset + beginMarker.size());
    info->values.insert(TagInfo::DataSizeKey, dataSize);
    info->values.insert(TagInfo::PrependedKey, false);
    info->values.insert(TagInfo::VersionKey, version);
    return info;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

Lyrics3TagIo *Lyrics3TagIo::instance()
{
    static Lyrics3TagIo *const io = new Lyrics3TagIo();
    return io;
}

int Lyrics3TagIo::tagType() const
{
    return TagType::Lyrics3;
}

bool Lyrics3TagIo::isPrepended() const
{
    return false;
}

TagInfo *Lyrics3TagIo::detect(IoStream *stream, bool atStart, QObject *parent)
{
    const qint64 end = stream->pos();
    if (atStart || end <= 8)
        return nullptr;
    const QByteArray trailer = stream->readBytesAt(end - 9, 9);
    if (trailer == "LYRICSEND") {
        const qint64 n = end > version1Window - 1 ? version1Window : end;
        const QByteArray region = stream->readBytesAt(end - n, n);
        // The first marker in the window counts, so the record takes in everything from there to
        // the trailer. The 20 taken off below are the 11 bytes of LYRICSBEGIN and the 9 of
        // LYRICSEND.
        const qsizetype index = region.indexOf(beginMarker);
        if (index < 0)
            return nullptr;
        const QByteArray raw = region.mid(index);
        return newInfo(parent, raw, end - raw.size(), int(raw.size()) - 20, 1);
    }
    if (trailer != "LYRICS200" || end < 15)
        return nullptr;
    try {
        bool ok = false;
        // The six digits count from the begin marker to the last field, without themselves or the
        // trailer, hence the 15 added back. With end 1000 and size 50 the tag starts at 935, is 65
        // bytes long and holds 39 bytes of fields. A number that does not parse gives 0, which the
        // minimum of 11 rejects, so ok needs no look.
        const qint64 size = decimal(stream->readBytesAt(end - 15, 6), &ok);
        const qint64 offset = end - size - 15;
        if (offset < 0 || size < beginMarker.size())
            return nullptr;
        if (stream->readBytesAt(offset, beginMarker.size()) != beginMarker)
            return nullptr;
        return newInfo(parent, stream->readBytesAt(offset, size + 15), offset, int(size) - beginMarker.size(),
                       2);
    } catch (const Exception &) {
        // A failed read of the size or the data counts as no tag.
        return nullptr;
    }
}

// Reads from the current position without seeking, so the stream must stand just behind the begin
// marker, at DataOffsetKey. The data size in info sets the end; without one, version 2 gives a tag
// with no items.
AudioTag *Lyrics3TagIo::read(IoStream *stream, TagInfo *info, const TaggingSettings *, QObject *parent)
{
    if (!info || info->values.value(TagInfo::TagTypeKey).toInt() != TagType::Lyrics3)
        throw Exception(NoLyrics3TagInfo, {stream->displayName()});
    // The tag and its items are created under this local object, so an exception in a damaged
    // field frees the half-built tag; setParent at the end hands the finished one over.
    QObject local;
    auto *tag = new AudioTag(&local);
    tag->setTagInfo(info);
    const QVariant dataSize = info->values.value(TagInfo::DataSizeKey);
    const int version = info->values.value(TagInfo::VersionKey).toInt();
    if (version == 1) {
        // Version 1 text is ISO 8859-1: a guess could take its bytes for another encoding
        // they are not valid in and lose them.
        const QString text = stream->readText(Latin1TextCodec::instance(), TextLengthPrefix::None, -1,
                                              dataSize.isValid() ? qMax(0, dataSize.toInt()) : -1, true);
        if (TagItem *item = parseLyrics(text, &local))
            tag->addItem(item);
    } else if (version == 2) {
        const qint64 end = dataSize.isValid() ? stream->pos() + dataSize.toInt() : stream->pos() - 1;
        // A field starts with eight bytes, three of id and five of decimal size; a shorter rest
        // cannot hold one and is ignored.
        while (stream->pos() + 8 <= end) {
            const QString id = stream->readText(Latin1TextCodec::instance(), TextLengthPrefix::None, 3, 3);
            const QString lowerId = id.toLower();
            bool ok = false;
            qint64 size = decimal(stream->readBytes(5), &ok);
            if (!ok)
                throw Exception(BadFieldSize, {stream->displayName(), stream->pos()});
            if (size > end - stream->pos()) {
                // The field's rest, and the fields behind it, are not there to read.
                ReadDamage::note(FieldPastEnd, {stream->displayName(), id, stream->pos() - 8});
                // With 20 bytes left and a stated size of 30, the 20 are still read as the field's
                // text, and the loop then stops at end.
                size = end - stream->pos();
            }
            const QByteArray bytes = stream->readBytes(size);
            IoStream field(bytes, QIODevice::ReadOnly);
            const QString text =
                size > 0 ? field.readText(nullptr, TextLengthPrefix::None, -1, int(size)) : QString();
            if (text.trimmed().isEmpty())
                continue;
            // Ids match in either case, but an unknown one is kept as it was spelled, for render
            // to write back. IND is dropped, since render works it out again from the lyrics.
            if (lowerId == QLatin1String("eal")) {
                tag->addItem(new AlbumTagItem(text, &local));
            } else if (lowerId == QLatin1String("ear")) {
                tag->addItem(new ArtistTagItem(text, &local));
            } else if (lowerId == QLatin1String("inf")) {
                tag->addItem(new CommentTagItem(text, QString(), &local));
            } else if (lowerId == QLatin1String("aut")) {
                tag->addItem(new LyricistTagItem(text, &local));
            } else if (lowerId == QLatin1String("ett")) {
                tag->addItem(new TitleTagItem(text, &local));
            } else if (lowerId == QLatin1String("lyr")) {
                if (TagItem *item = parseLyrics(text, &local))
                    tag->addItem(item);
            } else if (lowerId == QLatin1String("ind")) {
            } else if (lowerId == QLatin1String("img")) {
                for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                    const QStringList parts = line.split(QStringLiteral("||"));
                    const QString path = fromNativeSeparators(parts.first());
                    const QString description = parts.size() >= 2 ? parts[1] : QString();
                    // The item reads the file only inside the audio file's folder.
                    tag->addItem(new ArtworkTagItem(stream->name(), path, ArtworkTagItem::FrontCover,
                                                    description, &local));
                }
            } else {
                tag->addItem(new UnknownLyrics3StringTagItem(id, text, &local));
            }
        }
    }
    tag->setParent(parent);
    return tag;
}

namespace {

// The minutes or seconds of a time stamp: two digits, or a digit beside a space. A sign makes
// it no stamp: "[00:-1]" is text, as no time before the start can be written.
int stampNumber(QStringView two, bool *ok)
{
    const bool digitsOrSpaces =
        std::all_of(two.cbegin(), two.cend(), [](QChar c) { return (c >= u'0' && c <= u'9') || c == u' '; });
    if (!digitsOrSpaces) {
        *ok = false;
        return 0;
    }
    // Two spaces trim to nothing, which toInt refuses, so such a stamp stays text; a 5 with a
    // space on either side gives 5.
    return two.trimmed().toInt(ok, 10);
}

} // namespace

TagItem *Lyrics3TagIo::parseLyrics(const QString &text, QObject *parent)
{
    QList<SynchronizedLyricsLine> lines;
    QList<int> pending;
    QString current;
    // Gives the text collected so far to each waiting stamp, or time 0 to text in front of the
    // first stamp. In "[00:10][01:05]la" the text is still empty at the second stamp, so both wait
    // and la becomes two lines, at 10000 and 65000 ms.
    auto flush = [&] {
        const QString trimmed = current.trimmed();
        if (!trimmed.isEmpty()) {
            if (pending.isEmpty())
                lines.append({trimmed, 0});
            for (int time : std::as_const(pending))
                lines.append({trimmed, time});
            // Stamps are cleared only once text has used them; blanks or a line break between two
            // stamps leave the first waiting for the next text.
            pending.clear();
        }
        current.clear();
    };
    for (qsizetype i = 0; i < text.size();) {
        // A stamp is exactly seven characters, and the length check keeps text[i + 6] inside the
        // text. A bracket that fails a test is added as ordinary text.
        if (i + 6 < text.size() && text[i] == u'[' && text[i + 3] == u':' && text[i + 6] == u']') {
            bool okMinutes = false;
            bool okSeconds = false;
            const int minutes = stampNumber(QStringView(text).mid(i + 1, 2), &okMinutes);
            const int seconds = stampNumber(QStringView(text).mid(i + 4, 2), &okSeconds);
            if (okMinutes && okSeconds) {
                // Flush before appending, as the text so far belongs to the earlier stamps.
                // Seconds above 59 are accepted: [00:75] gives 75000 ms, which render writes as
                // [01:15].
                flush();
                pending.append(minutes * 60000 + seconds * 1000);
                i += 7;
                continue;
            }
        }
        current.append(text[i]);
        ++i;
    }
    // Text without one valid stamp becomes plain lyrics. This must come before flush, which would
    // turn it into a line at time 0.
    if (!current.trimmed().isEmpty() && pending.isEmpty() && lines.isEmpty())
        return new LyricsTagItem(current.trimmed(), QString(), parent);
    flush();
    if (lines.isEmpty())
        return nullptr;
    // Lines of one time keep the order of the text, so that writing them back changes nothing.
    std::stable_sort(
        lines.begin(), lines.end(),
        [](const SynchronizedLyricsLine &a, const SynchronizedLyricsLine &b) { return a.time < b.time; });
    return new SynchronizedLyricsTagItem(QString(), 1, lines, parent);
}

void Lyrics3TagIo::render(IoStream *out, const AudioTag *tag, const TaggingSettings *)
{
    // Each field holds one value: of one nobody changed, the one this tag held. The pictures
    // are the tag's own, which a save of a changed one marks.
    QObject scratch;
    const AudioTag *values = UnchangedFields::withStoredValuesFirst(tag, TagType::Lyrics3,
                                                 {TagItemType::Album, TagItemType::Artist, TagItemType::Comment,
                                                  TagItemType::Lyricist, TagItemType::Title, TagItemType::Lyrics},
                                                 &scratch);
    QString lyrics;
    bool timed = false;
    if (const auto *sync =
            static_cast<const SynchronizedLyricsTagItem *>(tag->item(TagItemType::SynchronizedLyrics))) {
        for (const SynchronizedLyricsLine &line : sync->lines) {
            // Two digits of minutes end at 99:59, which is 5999000 ms; a later time is written as
            // that and a negative one as 00:00. Fractions of a second are cut, so 12999 becomes
            // [00:12].
            const int time = qBound(0, line.time, 5999000);
            lyrics += QLatin1Char('[') + twoDigits(time / 60000) + QLatin1Char(':')
                + twoDigits(time / 1000 % 60) + QLatin1Char(']') + line.text + QLatin1Char('\n');
        }
        if (lyrics.trimmed().isEmpty())
            lyrics.clear();
        else
            timed = true;
    }
    // Plain lyrics are used only when there are no timed lines.
    if (lyrics.isEmpty()) {
        lyrics = values->itemText(TagItemType::Lyrics);
        if (lyrics.trimmed().isEmpty())
            lyrics.clear();
    }

    IoStream fields(QIODevice::ReadWrite);
    fields.writeBytes(beginMarker);
    // The first digit tells that there are lyrics, the second that they have stamps, so the lyrics
    // must be chosen before this field is written.
    writeField(&fields, QStringLiteral("IND"),
               lyrics.isEmpty() ? QStringLiteral("000")
                                : (timed ? QStringLiteral("110") : QStringLiteral("100")));
    writeItemField(&fields, QStringLiteral("EAL"), values, TagItemType::Album);
    writeItemField(&fields, QStringLiteral("EAR"), values, TagItemType::Artist);
    writeItemField(&fields, QStringLiteral("INF"), values, TagItemType::Comment);
    writeItemField(&fields, QStringLiteral("AUT"), values, TagItemType::Lyricist);
    writeField(&fields, QStringLiteral("LYR"), lyrics);
    writeItemField(&fields, QStringLiteral("ETT"), values, TagItemType::Title);
    QString images;
    for (TagItem *item : tag->items(TagItemType::Artwork)) {
        auto *artwork = static_cast<ArtworkTagItem *>(item);
        if (artwork->linkedFile().isEmpty())
            continue;
        // Only a picture the user changed is written to its file, inside the folder; when
        // it cannot be, the save fails rather than link a file without it.
        if (artwork->isModified())
            artwork->saveLinkedFileForTag(out->name());
        images +=
            artwork->linkedFile() + QStringLiteral("||") + artwork->description + QStringLiteral("||\n");
    }
    writeField(&fields, QStringLiteral("IMG"), images.trimmed());
    for (TagItem *item : tag->items(TagItemType::UnknownLyrics3String)) {
        const auto *unknown = static_cast<const UnknownLyrics3StringTagItem *>(item);
        writeField(&fields, unknown->name, unknown->value);
    }
    // The size includes the begin marker, as detect expects. A tag with only IND has 11 + 11
    // bytes, so it ends in 000022LYRICS200 and is 37 bytes long. No byte has gone to out before
    // the check, so a tag that is too large leaves it as it was.
    const qint64 size = fields.size();
    if (size > MaxTagSize)
        throw Exception(TagTooLarge, {out->displayName(), size});
    out->writeBytes(fields.data());
    out->writeBytes(QStringLiteral("%1").arg(size, 6, 10, QLatin1Char('0')).toLatin1());
    out->writeBytes("LYRICS200");
}

void Lyrics3TagIo::writeField(IoStream *out, const QString &id, const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    const QString crlf = convertLineEndings(text, LineEnding::CrLf);
    // The field has no encoding mark and the reader guesses it: ISO 8859-1 only where the
    // guess reads it back (many line breaks can make such bytes look like UTF-16).
    // Our encoder, unlike Qt's, writes a lone surrogate read from the tag back as its bytes.
    QByteArray bytes = Utf8TextCodec::instance()->encodeOrEmpty(crlf);
    if (Latin1TextCodec::instance()->canEncode(crlf)) {
        const QByteArray latin1 = crlf.toLatin1();
        if (TextCodec::guessReadsBack(latin1, crlf))
            bytes = latin1;
    }
    // A sixth size digit would run into the text and misplace the fields behind it, so a longer
    // field is left out whole.
    if (bytes.size() > MaxFieldSize)
        return;
    writeFieldBytes(out, id, bytes);
}

// Writes one field: ETT with the text Song becomes ETT00004Song. The id is cut or filled with zero
// bytes to exactly three; the caller must keep bytes within MaxFieldSize.
void Lyrics3TagIo::writeFieldBytes(IoStream *out, const QString &id, const QByteArray &bytes)
{
    QByteArray idBytes = id.left(3).toLatin1();
    idBytes.resize(3, '\0');
    out->writeBytes(idBytes);
    out->writeBytes(QStringLiteral("%1").arg(bytes.size(), 5, 10, QLatin1Char('0')).toLatin1());
    out->writeBytes(bytes);
}

void Lyrics3TagIo::writeItemField(IoStream *out, const QString &id, const AudioTag *tag, int itemType)
{
    if (const TagItem *item = tag->item(itemType))
        writeField(out, id, item->toString());
}

QList<int> Lyrics3TagIo::supportedItemTypes() const
{
    // These are the types render looks up; a field added there and in read needs its type here
    // too.
    static const QList<int> types{TagItemType::Album,    TagItemType::Artist,
                                  TagItemType::Artwork,  TagItemType::Comment,
                                  TagItemType::Lyricist, TagItemType::SynchronizedLyrics,
                                  TagItemType::Title,    TagItemType::UnknownLyrics3String,
                                  TagItemType::Lyrics};
    return types;
}
