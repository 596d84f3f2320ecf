/*
 * Builds small RIFF, RIFX and AIFF files byte by byte, runs them through the readers and writers
 * of the tagging library, and compares the outcome with exact offsets, sizes and bytes. The
 * helpers at the top form two chains: chunk, list and riff assemble input from the inside out,
 * while parsed, written, items and exceptionCode turn results into text, bytes or a number that
 * can be compared in one step. The tests then go from parsing and layout through the INFO list and
 * the rewriting of whole files to the audio properties. Test functions with a partner ending in
 * _data run once for each row that partner adds, so the row and its columns must match what the
 * test fetches. Chunk trees are written in the notation of describeTree, where a size includes the
 * 8 header bytes but not the pad byte.
 */
#include <QtTest>

#include "libcore/io/iostream.h"
#include "libcore/locale/localetables.h"
#include "libcore/log/exception.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/languagetagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/aiff/aiffstreamio.h"
#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/riff/id3chunk.h"
#include "libtagging/riff/riffstreamio.h"

#include "support_tags.h"
#include "support_bytebuilder.h"

#include <QtEndian>

// Needed because buildInfo_data has a column of this type, and Qt Test moves column values through
// the meta-type system.
Q_DECLARE_METATYPE(QList<TagItem *>)

namespace {

// A chunk with its pad byte; withPad false leaves an odd payload unpadded, as some writers do.
QByteArray chunk(const QByteArray &id, const QByteArray &payload, bool withPad = true)
{
    // The size field counts the payload alone. The 8 header bytes and the pad byte stay out of it,
    // so "xyz" gets size 3 although the chunk takes up 12 bytes.
    QByteArray b = id + le32(quint32(payload.size())) + payload;
    if (withPad && (payload.size() & 1))
        b += '\0';
    return b;
}

// A list is a chunk whose payload starts with a four-byte type, so its first sub-chunk begins 12
// bytes behind the start of the list.
QByteArray list(const QByteArray &type, const QByteArray &body)
{
    return chunk("LIST", type + body);
}

// The outer size covers the form type and the body: an empty body gives 4, and the first chunk of
// a body lands at offset 12. It is computed from the bytes passed in, so tests that need a wrong
// outer size build the header by hand.
QByteArray riff(const QByteArray &body, const QByteArray &form = "WAVE")
{
    return "RIFF" + le32(quint32(4 + body.size())) + form + body;
}

// The fields that depend on each other are derived here: with the defaults the byte rate is 44100
// * 2 * 16 / 8 = 176400 and the block size 2 * 16 / 8 = 4. The payload is 16 bytes, so the chunk
// takes 24 and what follows it in a plain file starts at offset 36.
QByteArray fmtPcm(quint16 channels = 2, quint32 rate = 44100, quint16 bits = 16)
{
    return chunk("fmt ",
                 le16(1) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8)
                     + le16(channels * bits / 8) + le16(bits));
}

// The pattern runs from 'a' to 'w' and repeats after 23 bytes, so audio data that was shifted, cut
// or copied from a wrong place no longer compares equal, which a block of zeros would hide.
QByteArray audio(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char('a' + i % 23);
    return b;
}

// The tree as text: id, "~" for a chunk left in the stream, offset, "+" size, children in
// braces.
QString describeTree(const QList<IffChunk *> &chunks)
{
    // Works recursively, one call for each nesting level, and joins siblings with a space. An INFO
    // list with one title therefore reads "LIST36+22{INAM48+10}".
    QStringList parts;
    for (const IffChunk *c : chunks) {
        QString s =
            c->id + QString::number(c->offset) + "+" + QString::number(c->size) + (c->loaded ? "" : "~");
        if (!c->children.isEmpty())
            s += "{" + describeTree(c->children) + "}";
        parts.append(s);
    }
    return parts.join(' ');
}

// The byte order comes from the header check, which moves the stream, hence the rewind before
// parsing. The chunks belong to the local parent and are gone on return, so the text must be made
// from them before that.
QString parsed(const QByteArray &bytes)
{
    IoStream stream(bytes, QIODevice::ReadOnly);
    QObject parent;
    const bool littleEndian = RiffStreamIo::checkHeader(&stream);
    stream.seek(0);
    const QList<RiffChunk *> chunks =
        RiffStreamIo::parseChunks(&stream, stream.size(), littleEndian, &parent);
    return describeTree(QList<IffChunk *>(chunks.cbegin(), chunks.cend()));
}

// Saves into an in-memory copy and returns the result, leaving the argument as it was; a test can
// therefore compare before and after or feed the result in again. With types left empty both an
// INFO list and an id3 chunk are written, and a null tag removes the tags, as the settings test
// uses it.
QByteArray written(const QByteArray &file, const AudioTag *tag, const QList<int> &types = {},
                   const TaggingSettings *settings = nullptr)
{
    IoStream stream(file, QIODevice::ReadWrite);
    RiffStreamIo::instance()->writeTags(&stream, tag, types, settings);
    return stream.data();
}

// Items as "type:text", unknown items as "type:key=value" with data in hex.
QStringList items(const AudioTag *tag)
{
    // The two unknown kinds are told apart by number, 118 for raw data and 119 for a string,
    // because their names must show in the result as well. Languages are printed as three-letter
    // codes, so "de" in a file appears as "55:deu".
    QStringList result;
    for (const TagItem *item : tag->itemList()) {
        if (item->type() == TagItemType::UnknownRiffData) {
            const auto *u = static_cast<const UnknownDataTagItem *>(item);
            result.append(QStringLiteral("118:%1=%2").arg(u->name, QString::fromLatin1(u->data.toHex())));
        } else if (item->type() == TagItemType::UnknownRiffString) {
            const auto *u = static_cast<const UnknownStringTagItem *>(item);
            result.append(QStringLiteral("119:%1=%2").arg(u->name, u->value));
        } else if (item->type() == TagItemType::Language) {
            result.append(QStringLiteral("55:") + item->toString(QStringLiteral("ISO_639_2_T")));
        } else {
            result.append(
                QStringLiteral("%1:%2").arg(item->type()).arg(item->toString(QStringLiteral("[data]"))));
        }
    }
    return result;
}

// Returns null when the reader gives no INFO tag, so callers check before use. The tag is handed
// to the parent passed in and outlives the stream, which ends with this function.
AudioTag *readInfoTag(const QByteArray &file, QObject *parent)
{
    IoStream stream(file, QIODevice::ReadOnly);
    const QList<AudioTag *> tags =
        RiffStreamIo::instance()->readTags(&stream, {TagType::RiffInfo}, nullptr, parent);
    return tags.isEmpty() ? nullptr : tags.first();
}

// Returns 0 when nothing was thrown, which lets a table of errors hold rows that must succeed.
// Only the library's Exception is caught; another type goes on to Qt Test.
quint32 exceptionCode(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.code;
    }
    return 0;
}

} // namespace

// The class has no data members: each test builds its own input, so tests can be run singly or in
// another order. The one thing they share is the resource registered in initTestCase, which Qt
// Test calls before the first of them.
class TestRiff : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Language codes come from the core package beside the executable.
        QVERIFY(QResource::registerResource(QCoreApplication::applicationDirPath() + "/libcore.rcc",
                                            QStringLiteral(":/libcore")));
    }

    // Chunk tree

    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("tree");

        const QByteArray data = chunk("data", "abcd");
        // The offsets add up as 12 for the header, 24 for "fmt ", 12 + 10 for the list, 12 for the
        // data and 10 for JUNK, 80 in total. The list and its title are loaded, whereas data and
        // JUNK are left in the stream and carry the "~".
        QTest::newRow("kinds") << riff(fmtPcm() + list("INFO", chunk("INAM", "ab")) + data
                                       + chunk("JUNK", "xy"))
                               << "RIFF0+80{fmt 12+24 LIST36+22{INAM48+10} data58+12~ JUNK70+10~}";
        // "abcd" has size 8 + 3 = 11 and ends at 23; its pad byte moves the data chunk to 24.
        QTest::newRow("odd chunk padded")
            << riff(chunk("abcd", "xyz") + data) << "RIFF0+36{abcd12+11 data24+12~}";
        // The pad bytes of the last sub-chunk and of the list are missing, the list's size
        // counts without them: the chunks behind the list must still be found.
        QTest::newRow("odd sub-chunk unpadded at list end")
            << riff(chunk("LIST", "INFO" + chunk("INAM", "abcde", false), false) + chunk("ICMT", "x") + data)
            << "RIFF0+59{LIST12+25{INAM24+13} ICMT37+9 data47+12~}";
        // INAM ends at 24 + 11 = 35, and IART starts right there instead of at 36. The reader has
        // to notice that the byte at the odd end is already part of the next id.
        QTest::newRow("odd sub-chunk unpadded inside list")
            << riff(list("INFO", chunk("INAM", "abc", false) + chunk("IART", "xy")) + data)
            << "RIFF0+58{LIST12+33{INAM24+11 IART35+10} data46+12~}";
        // The data chunk lies behind the RIFF chunk, which ends at 36, and so becomes a second
        // top-level chunk. Its claim of 1000 bytes is cut to the 4 that the stream still has,
        // giving 8 + 4 = 12.
        QTest::newRow("size past container cut")
            << riff(fmtPcm()).append("data" + le32(1000) + "abcd") << "RIFF0+36{fmt 12+24} data36+12~";
        // The replacement applies to the LIST chunk before it is wrapped, so offset 16 is the size
        // field of INAM: 8 for the list header, 4 for the type, 4 for the id. Its claim of 500
        // bytes is cut at the end of the list, which leaves 2 bytes of text and a size of 10.
        QTest::newRow("list past its container cut")
            << riff(chunk("LIST", "INFO" + chunk("INAM", "ab")).replace(16, 4, le32(500)))
            << "RIFF0+34{LIST12+22{INAM24+10}}";
        // Seven bytes are one too few for a chunk header, so they yield no chunk and no error.
        QTest::newRow("trailing bytes") << riff(data) + "1234567"
                                        << "RIFF0+24{data12+12~}";
        // Two bytes cannot hold a four-byte list type. The list stays in the tree without
        // children, and the data chunk behind it is still found at 12 + 10 = 22.
        QTest::newRow("list too short for a type")
            << riff(chunk("LIST", "ab") + data) << "RIFF0+34{LIST12+10 data22+12~}";
    }

    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, tree);
        QCOMPARE(parsed(bytes), tree);
    }

    void bigEndian()
    {
        // The format fields spell out the same values as fmtPcm with its defaults, with the high
        // byte first. The last byte, 16, completes the two-byte sample size and is appended apart
        // from the hex text.
        QByteArray body =
            "fmt " + be32(16) + QByteArray::fromHex("000100020000ac440002b110000400") + QByteArray(1, 16);
        // An odd payload with its pad byte: the chunk has size 13 but takes 14 bytes, so the file
        // ends at 36 + 14 = 50.
        body += "data" + be32(5) + "abcde" + '\0';
        const QByteArray file = "RIFX" + be32(quint32(4 + body.size())) + "WAVE" + body;
        QCOMPARE(parsed(file), QStringLiteral("RIFX0+50{fmt 12+24 data36+13~}"));

        auto title = makeTag(-1, {new TitleTagItem("x")});
        const QByteArray out = written(file, title);
        delete title;
        // A save must keep the byte order of the file: the new outer size is big-endian too, and
        // counts the file without its first 8 bytes.
        QCOMPARE(out.mid(4, 4), be32(quint32(out.size() - 8)));
        // The tags follow the audio data, the list at 50 and the id3 chunk at 72. The latter has
        // the odd size 31 and ends at 103, and its pad byte brings the container to 104.
        QCOMPARE(parsed(out),
                 QStringLiteral("RIFX0+104{fmt 12+24 data36+13~ LIST50+22{INAM62+10} id3 72+31}"));
        IoStream stream(out, QIODevice::ReadOnly);
        const AudioProperties p = RiffStreamIo::instance()->readAudioProperties(&stream, nullptr);
        QCOMPARE(p.channels, 2);
        QCOMPARE(p.sampleRate, 44100);
        QCOMPARE(p.bitsPerSample, 16);
        // The audio size is the payload as the size field states it, without header or pad byte.
        QCOMPARE(p.audioSize, 5);
    }

    void headerErrors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("code");
        // Starts from a header that would be a WAVE file and changes just the first four bytes, so
        // the id alone causes the refusal.
        QTest::newRow("not riff") << QByteArray("RIFFxxxxWAVE").replace(0, 4, "FORM")
                                  << quint32(RiffStreamIo::NotRiff);
        QTest::newRow("wrong form") << riff({}, "AVI ") << quint32(RiffStreamIo::WrongForm);
        QTest::newRow("no chunks") << riff({}) << quint32(RiffStreamIo::NoChunksToRead);
        // The code in this row serves as a marker: the test asks for some exception here and not
        // for this particular one.
        QTest::newRow("truncated header") << QByteArray("RIFF") << quint32(IoStreamReadBytesShortTextId);
    }

    void headerErrors()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, code);
        IoStream stream(bytes, QIODevice::ReadOnly);
        QObject parent;
        // An empty list of types selects the tags of both kinds. The header is checked before tags
        // are looked for, so these errors do not depend on the selection.
        const quint32 thrown =
            exceptionCode([&] { RiffStreamIo::instance()->readTags(&stream, {}, nullptr, &parent); });
        if (code == quint32(IoStreamReadBytesShortTextId))
            QVERIFY(thrown != 0);
        else
            QCOMPARE(thrown, code);
    }

    void hostileSizes()
    {
        // Lists nested deeper than any real file are refused instead of recursed into.
        QByteArray nested = chunk("abcd", "x");
        // Each turn wraps what exists so far, which ends in 40 lists around one small chunk.
        for (int i = 0; i < 40; ++i)
            nested = list("adtl", nested);
        QCOMPARE(exceptionCode([&] { parsed(riff(nested)); }), quint32(IffChunk::NestedTooDeeply));

        // A chunk read into memory may hold 128 MiB, not a byte more; the check comes before
        // any allocation (a sparse file).
        QTemporaryDir dir;
        QFile file(dir.filePath("big.wav"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 payload = IffChunk::maximumLoadSize + 1;
        // Writes 20 bytes, the RIFF header and the header of an empty chunk. The resize then adds
        // the payload without writing it, after which both size fields still hold the small values
        // and are patched below.
        file.write(riff(chunk("abcd", {})));
        file.resize(file.size() + payload);
        // The chunk starts at 12, so its size field is at 16. The outer field at 4 has to grow as
        // well, otherwise the chunk would be cut at the end of its container and stay below the
        // limit.
        file.seek(16);
        file.write(le32(quint32(payload)));
        file.seek(4);
        file.write(le32(quint32(file.size() - 8)));
        // The file is closed first so that buffered writes reach the disk before the stream opens
        // it by name.
        file.close();
        IoStream stream(file.fileName(), QIODevice::ReadOnly);
        QObject parent;
        QCOMPARE(exceptionCode([&] { RiffStreamIo::parseChunks(&stream, stream.size(), true, &parent); }),
                 quint32(RiffChunk::ChunkTooLarge));
    }

    void layout()
    {
        QObject parent;
        RiffChunk *info = RiffStreamIo::createInfoList(&parent);
        info->appendChild(RiffStreamIo::createTextChunk("INAM", "abcd", info));
        info->appendChild(RiffStreamIo::createTextChunk("IART", "a", info));
        qint64 position = 100;
        // The list needs 12 bytes, "abcd" with its closing zero 8 + 5 and a pad byte, and "a" with
        // its zero 8 + 2. The position is passed by reference and moves on by the same 36 bytes,
        // which lets a caller lay out several chunks in a row.
        QCOMPARE(info->layout(position), qint64(12 + 14 + 10));
        QCOMPARE(position, qint64(136));
        QCOMPARE(info->child(0)->size, qint64(13)); // odd: the pad byte is not part of size
        // The list was placed at 100, so its first child follows the 12 bytes of list header and
        // type at 112. The second comes after 14 bytes, pad byte included.
        QCOMPARE(info->child(0)->newOffset, qint64(112));
        QCOMPARE(info->child(1)->newOffset, qint64(126));

        // The requested size is that of the whole chunk. Eight bytes are just the header, the
        // smallest padding possible; a smaller gap cannot be expressed, and an odd one would break
        // the alignment of the chunks behind it.
        QCOMPARE(RiffStreamIo::createJunkChunk(8, &parent)->data.size(), 0);
        QCOMPARE(exceptionCode([&] { RiffStreamIo::createJunkChunk(9, &parent); }),
                 quint32(RiffStreamIo::InvalidJunkSize));
        QCOMPARE(exceptionCode([&] { RiffStreamIo::createJunkChunk(6, &parent); }),
                 quint32(RiffStreamIo::InvalidJunkSize));
    }

    // A chunk size past 32 bits would wrap; the rewrite refuses before touching the stream.
    void sizeFieldOverflow()
    {
        const QByteArray file = riff(fmtPcm() + chunk("data", "abcd"));
        IoStream stream(file, QIODevice::ReadWrite);
        QObject parent;
        QList<RiffChunk *> chunks = RiffStreamIo::parseChunks(&stream, stream.size(), true, &parent);
        // Child 0 is the format chunk and child 1 the audio data.
        RiffChunk *data = chunks.first()->child(1);
        // The data chunk's own size still fits its field. The outer one does not: with 4 bytes of
        // form type, 24 of format chunk and 8 of data header it comes to 16 above the maximum.
        data->dataSize = IffChunk::maximumSizeField - 20;
        QCOMPARE(
            exceptionCode([&] { IffChunk::rewrite(RiffChunk::format(), &stream, chunks.first(), 0, false); }),
            quint32(IffChunk::SizeFieldOverflow));
        // The bytes must be the same as before the call, which shows that sizes are checked before
        // the first write.
        QCOMPARE(stream.data(), file);
    }

    // INFO list

    void readInfo_data()
    {
        QTest::addColumn<QByteArray>("subChunks");
        QTest::addColumn<QStringList>("expected");

        // The literal turns into a byte array up to its first zero, so INAM holds the five bytes
        // of "Title" without a pad byte. IART directly behind it must still be found.
        QTest::newRow("texts") << chunk("INAM", "Title\0", false) + chunk("IART", "Artist")
                + chunk("ICMT", "c")
                               << QStringList{"104:Title", "11:Artist", "21:c"};
        // The encoding is settled for each value separately. The first is not valid UTF-8 and is
        // read as Windows-1252, where 0x80 is the euro sign; the second is valid UTF-8 and gives
        // two Greek letters from four bytes.
        QTest::newRow("windows-1252 and utf-8")
            << chunk("INAM", "Caf\xe9 \x80") + chunk("IART", "\xce\xb1\xce\xb2")
            << QStringList{"104:Caf\u00e9 \u20ac", "11:\u03b1\u03b2"};
        // The length is passed because the conversion from a plain literal would stop at the zero
        // and leave nothing behind it to ignore.
        QTest::newRow("text ends at zero")
            << chunk("IART", QByteArray("abc\0junk", 8)) << QStringList{"11:abc"};
        // Spaces, zeros under a known id and zeros under an unknown id all give no item.
        QTest::newRow("blank values")
            << chunk("INAM", "   ") + chunk("IART", QByteArray(4, '\0')) + chunk("abcd", QByteArray(3, '\0'))
            << QStringList{};
        QTest::newRow("lower-case id") << chunk("inam", "t") << QStringList{"104:t"};
        // One ITRK value splits into a track number and a track count. IFRM adds its own count,
        // and the reader keeps both instead of merging equal values.
        QTest::newRow("track pair and count")
            << chunk("ITRK", "3/12") + chunk("IFRM", "12") << QStringList{"108:3", "106:12", "106:12"};
        // Both ids lead to the track number. A write uses ITRK for a new value, as buildInfo_data
        // shows.
        QTest::newRow("track aliases")
            << chunk("IPRT", "4") + chunk("TRCK", "5") << QStringList{"108:4", "108:5"};
        QTest::newRow("date") << chunk("ICRD", "2001-05-06") << QStringList{"94:2001-05-06"};
        QTest::newRow("language") << chunk("ILNG", "de") << QStringList{"55:deu"};
        // IXYZ comes back as a string item and abcd as raw data, shown in hex: 72 61 77 is "raw".
        QTest::newRow("unknown ids") << chunk("IXYZ", "val") + chunk("abcd", "raw")
                                     << QStringList{"119:IXYZ=val", "118:abcd=726177"};
        // Values that are no number, date or language stay as they were read.
        QTest::newRow("unconvertible values")
            << chunk("IFRM", "ten") + chunk("ICRD", "summer") + chunk("ILNG", "zzz") + chunk("ITRK", "A1")
            << QStringList{"119:IFRM=ten", "119:ICRD=summer", "119:ILNG=zzz", "119:ITRK=A1"};
        QTest::newRow("unreadable table of contents")
            << chunk("ITOC", "garbage") << QStringList{"118:ITOC=67617262616765"};
        // A CR LF pair becomes one line feed and not two, and a lone CR becomes one as well.
        QTest::newRow("line breaks") << chunk("ICMT", "a\r\nb\rc") << QStringList{"21:a\nb\nc"};
    }

    void readInfo()
    {
        QFETCH(QByteArray, subChunks);
        QFETCH(QStringList, expected);
        QObject parent;
        const AudioTag *tag =
            readInfoTag(riff(fmtPcm() + list("INFO", subChunks) + chunk("data", "ab")), &parent);
        // A missing tag and a tag without items count as the same here, since the rows with blank
        // values care only about the items.
        QCOMPARE(tag ? items(tag) : QStringList(), expected);
    }

    void infoTagRecord()
    {
        // Two INFO lists, one on either side of the audio data, are read into a single tag with
        // the items in file order.
        const QByteArray file =
            riff(list("INFO", chunk("INAM", "a")) + chunk("data", "ab") + list("INFO", chunk("IART", "b")));
        QObject parent;
        const AudioTag *tag = readInfoTag(file, &parent);
        QVERIFY(tag);
        QCOMPARE(items(tag), (QStringList{"104:a", "11:b"}));
        const TagInfo *info = tag->tagInfo();
        QCOMPARE(info->tagType(), int(TagType::RiffInfo));
        // The raw data joins what each list holds outside its sub-chunks, here the type "INFO"
        // twice.
        QCOMPARE(info->values.value(TagInfo::RawDataKey).toByteArray(), QByteArray("INFOINFO"));
        // The offset is that of the first list, while the size sums up both: 12 + 8 + 1 and a pad
        // byte make 22 each. The range from offset to offset plus size thus does not describe one
        // block in the file.
        QCOMPARE(info->offset(), qint64(12));
        QCOMPARE(info->size(), 22 + 22);
        QCOMPARE(info->isPrepended(), true);

        // Without audio data there is no "prepended" to tell.
        const AudioTag *noData = readInfoTag(riff(list("INFO", chunk("INAM", "a"))), &parent);
        QVERIFY(!noData->tagInfo()->values.contains(TagInfo::PrependedKey));
    }

    void buildInfo_data()
    {
        QTest::addColumn<QList<TagItem *>>("tagItems");
        QTest::addColumn<QByteArray>("subChunks");

        QTest::newRow("empty") << QList<TagItem *>{} << QByteArray();
        // The items are added as title, album, artist but written as album, artist, title. Texts
        // get a closing zero, which counts in the size: "al" gives 3 bytes and then a pad byte.
        QTest::newRow("order by item type")
            << QList<TagItem *>{new TitleTagItem("t"), new AlbumTagItem("al"), new ArtistTagItem("ar")}
            << chunk("IPRD", QByteArray("al\0", 3)) + chunk("IART", QByteArray("ar\0", 3))
                + chunk("INAM", QByteArray("t\0", 2));
        // Both special characters exist in Windows-1252, so one byte each is enough and the value
        // takes 7 bytes with its zero.
        QTest::newRow("windows-1252")
            << QList<TagItem *>{new TitleTagItem(QString::fromUtf8("Caf\u00e9 \u20ac"))}
            << chunk("INAM", QByteArray("Caf\xe9 \x80\0", 7));
        // Alpha has no place in Windows-1252, so the whole value goes to UTF-8, including the
        // first letter, which would have fitted in one byte.
        QTest::newRow("utf-8 when needed")
            << QList<TagItem *>{new TitleTagItem(QString::fromUtf8("\u00e9\u03b1"))}
            << chunk("INAM", QByteArray("\xc3\xa9\xce\xb1\0", 5));
        QTest::newRow("line breaks as CR LF")
            << QList<TagItem *>{new CommentTagItem("a\nb", "")} << chunk("ICMT", QByteArray("a\r\nb\0", 5));
        // The list has one title entry, so the second title is dropped on a save.
        QTest::newRow("first item only") << QList<TagItem *>{new TitleTagItem("one"), new TitleTagItem("two")}
                                         << chunk("INAM", QByteArray("one\0", 4));
        // A title of spaces writes no entry at all. An unknown string that is empty is treated
        // differently and keeps its entry, see the last row.
        QTest::newRow("blank value") << QList<TagItem *>{new TitleTagItem("  ")} << QByteArray();
        QTest::newRow("year only") << QList<TagItem *>{new ReleaseDateTagItem(PartialDateTime(1999))}
                                   << chunk("ICRD", QByteArray("1999\0", 5));
        // The language is written as the three-letter code "deu" although it was looked up as
        // "de". Track number and count go into separate entries and not into one "3/9".
        QTest::newRow("numbers and language")
            << QList<TagItem *>{new TrackNumberTagItem(3), new TrackCountTagItem(9),
                                new LanguageTagItem(languageByCode("de"))}
            << chunk("ILNG", QByteArray("deu\0", 4)) + chunk("IFRM", QByteArray("9\0", 2))
                + chunk("ITRK", QByteArray("3\0", 2));
        // The unknown string gets a closing zero, so an empty one becomes a payload of one zero
        // byte. Raw data is written byte for byte without an addition.
        QTest::newRow("unknown items") << QList<TagItem *>{new UnknownRiffStringTagItem("ixyz", ""),
                                                           new UnknownRiffDataTagItem("abcd", "\x01\x02\x03")}
                                       << chunk("abcd", "\x01\x02\x03") + chunk("ixyz", QByteArray(1, '\0'));
    }

    void buildInfo()
    {
        QFETCH(QList<TagItem *>, tagItems);
        QFETCH(QByteArray, subChunks);
        AudioTag tag;
        for (TagItem *item : tagItems)
            tag.addItem(item);
        const QByteArray file = riff(fmtPcm() + chunk("data", "ab"));
        // With only the INFO type selected no id3 chunk appears. The list is written behind the
        // audio data even when it has no entries, as a bare 12-byte list.
        QCOMPARE(written(file, &tag, {TagType::RiffInfo}),
                 riff(fmtPcm() + chunk("data", "ab") + list("INFO", subChunks)));
    }

    void infoRoundTrip()
    {
        AudioTag tag;
        tag.addItem(new TitleTagItem(QString::fromUtf8("T\u00eftle\nline")));
        tag.addItem(new ArtistTagItem(QString::fromUtf8("\u03a3")));
        tag.addItem(new TrackNumberTagItem(2));
        tag.addItem(new TrackCountTagItem(10));
        tag.addItem(new ReleaseDateTagItem(PartialDateTime(2020, 2, 29)));
        tag.addItem(new UnknownRiffStringTagItem("ISBJ", "subject"));
        // Windows-1252 bytes that the reader's guess would take for UTF-16 ("\xf8\r\n#").
        tag.addItem(new CommentTagItem(QString::fromUtf8("\u00f8\n#"), QString()));
        QByteArray file = written(riff(fmtPcm() + chunk("data", "abc")), &tag);
        // Saves the same tag over its own output, so the values also pass through the path that
        // compares them with entries already in the file.
        file = written(file, &tag); // a second save keeps everything in place
        QObject parent;
        const AudioTag *read = readInfoTag(file, &parent);
        QVERIFY(read);
        // The expected order is by item type number, not the order in which the items were added.
        QCOMPARE(items(read),
                 (QStringList{"11:\u03a3", "21:\u00f8\n#", "94:2020-02-29", "104:T\u00eftle\nline", "106:10",
                              "108:2", "119:ISBJ=subject"}));
    }

    // Writing the file

    void writeLayouts_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QString>("after");

        const QByteArray fmt = fmtPcm();
        // An odd payload, so the chunk has size 109 and takes 110 bytes. This is the step between
        // the data chunk and the first tag behind it in the rows below.
        const QByteArray data = chunk("data", audio(101));
        // An INFO list of 200 bytes in front of the audio data becomes 200 bytes of padding.
        const QByteArray info200 = list("INFO", chunk("ICMT", QByteArray(180, 'c')));
        // The audio data stays at 236 and none of it has to be moved. The new list starts at 236 +
        // 110 = 346, and the id3 chunk with its pad byte ends the file at 400.
        QTest::newRow("padding keeps audio in place")
            << riff(fmt + info200 + data) << QList<int>{}
            << "RIFF0+400{fmt 12+24 JUNK36+200~ data236+109~ LIST346+22{INAM358+10} id3 368+31}";
        // 12 bytes of list header and type, 8 of sub-chunk header and 9980 of text make 10000,
        // more than the writer accepts as padding by default. The data chunk therefore moves from
        // 10036 to 36.
        const QByteArray info10000 = list("INFO", chunk("ICMT", QByteArray(9980, 'c')));
        QTest::newRow("too much to pad: audio moves")
            << riff(fmt + info10000 + data) << QList<int>{}
            << "RIFF0+200{fmt 12+24 data36+109~ LIST146+22{INAM158+10} id3 168+31}";
        // What lies behind the audio can be replaced without moving it, so no padding is left and
        // the result equals that of the row before.
        QTest::newRow("list behind the audio")
            << riff(fmt + data + info200) << QList<int>{}
            << "RIFF0+200{fmt 12+24 data36+109~ LIST146+22{INAM158+10} id3 168+31}";
        // JUNK takes 18 bytes and "PAD " 10 with its pad byte. Together they become one JUNK chunk
        // of 28, and the audio data stays at 64.
        QTest::newRow("padding chunks merged")
            << riff(fmt + chunk("JUNK", QByteArray(10, 'j')) + chunk("PAD ", "p") + data) << QList<int>{}
            << "RIFF0+228{fmt 12+24 JUNK36+28~ data64+109~ LIST174+22{INAM186+10} id3 196+31}";
        // With only the ID3v2 type selected the INFO list stays as it is. The 18 bytes of padding
        // in front of the audio also remain, which keeps the data chunk at 254.
        QTest::newRow("id3 only keeps the list but drops padding")
            << riff(fmt + info200 + chunk("JUNK", QByteArray(10, 'j')) + data) << QList<int>{TagType::Id3v2}
            << "RIFF0+396{fmt 12+24 LIST36+200{ICMT48+188} JUNK236+18~ data254+109~ id3 364+31}";
        // Without audio data nothing has to stay in place, so the new list directly takes the
        // position of the old one and no padding is written.
        QTest::newRow("no audio data")
            << riff(fmt + info200) << QList<int>{} << "RIFF0+90{fmt 12+24 LIST36+22{INAM48+10} id3 58+31}";
        // The chunk behind the container moves along to its new end at 200. The three bytes after
        // it are too few for a chunk header and are not written again.
        QTest::newRow("chunks after the riff chunk kept, trailing bytes dropped")
            << riff(fmt + data) + chunk("abcd", "xy") + "123" << QList<int>{}
            << "RIFF0+200{fmt 12+24 data36+109~ LIST146+22{INAM158+10} id3 168+31} abcd200+10";
        // The last sub-chunk of the list has no pad byte: the audio data behind the list
        // must come through whole.
        QTest::newRow("unpadded sub-chunk")
            << riff(fmt + chunk("LIST", "INFO" + chunk("INAM", "abc", false), false) + chunk("ICMT", "x")
                    + data)
            << QList<int>{}
            << "RIFF0+234{fmt 12+24 ICMT36+9 JUNK46+24~ data70+109~ LIST180+22{INAM192+10} id3 202+31}";
    }

    void writeLayouts()
    {
        QFETCH(QByteArray, before);
        QFETCH(QList<int>, types);
        QFETCH(QString, after);
        AudioTag tag;
        tag.addItem(new TitleTagItem("x"));
        const QByteArray out = written(before, &tag, types);
        QCOMPARE(parsed(out), after);
        // Compared with "at most", not "equal", because one row has a chunk behind the container.
        const int riffEnd = 8 + qFromLittleEndian<quint32>(out.constData() + 4);
        QVERIFY(riffEnd <= out.size());
        const int dataAt = out.indexOf("data");
        // The search gives -1 for the row without audio data. Elsewhere the samples start 8 bytes
        // behind the id and must be the same bytes wherever the chunk ended up.
        if (dataAt > 0)
            QCOMPARE(out.mid(dataAt + 8, 101), audio(101));
        // A second save changes nothing.
        QCOMPARE(written(out, &tag, types), out);
    }

    // The entries whose values a save writes again stay as they were, in their order; a
    // changed value takes its old entry's place, in the list's own form.
    void unchangedInfoStays_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("entries");
        // These values differ from what a fresh write would produce: IPRT instead of ITRK, a
        // leading zero in the track number, a time with the date, and an order that is not by item
        // type. Rewritten entries would therefore show up at once.
        const QStringList kept{"IPRT=01/12", "ICRD=2011-06-27T07:00:00Z", "INAM=Title", "IART=A"};
        QTest::newRow("no change") << "Title" << kept;
        QTest::newRow("the title changed")
            << "New" << QStringList{"IPRT=01/12", "ICRD=2011-06-27T07:00:00Z", "INAM=New", "IART=A"};
    }
    void unchangedInfoStays()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, entries);
        const QByteArray info = chunk("IPRT", "01/12") + chunk("ICRD", "2011-06-27T07:00:00Z")
            + chunk("INAM", "Title") + chunk("IART", "A");
        const QByteArray file = riff(fmtPcm() + list("INFO", info) + chunk("data", audio(101)));
        IoStream stream(file, QIODevice::ReadOnly);
        QObject parent;
        const QList<AudioTag *> tags = RiffStreamIo::instance()->readTags(&stream, {TagType::RiffInfo}, nullptr, &parent);
        QCOMPARE(tags.size(), 1);
        // Setting the title to the value it already has must count as no change, which the first
        // row checks.
        tags.first()->setItemValue(TagItemType::Title, title);
        const QByteArray out = written(file, tags.first(), {TagType::RiffInfo});
        // An unchanged tag must give the same file to the byte, which is stricter than the
        // comparison of entries below: it also covers missing closing zeros, padding and the place
        // of the list.
        if (title == u"Title")
            QCOMPARE(out, file);
        IoStream in(out, QIODevice::ReadOnly);
        QStringList read;
        for (const IffChunk *top : RiffStreamIo::parseChunks(&in, in.size(), true, &parent)) {
            for (const IffChunk *child : top->children) {
                if (child->id == u"LIST") {
                    // Cuts each value at its first zero, so entries kept from the file and entries
                    // written with a closing zero compare alike.
                    for (const IffChunk *entry : child->children)
                        read << entry->id + "=" + QString::fromLatin1(entry->data).section(QChar(0), 0, 0);
                }
            }
        }
        QCOMPARE(read, entries);
    }

    void removeTags()
    {
        const QByteArray file = riff(fmtPcm() + list("INFO", chunk("INAM", "t")) + chunk("data", "ab"));
        IoStream stream(file, QIODevice::ReadWrite);
        RiffStreamIo::instance()->removeTags(&stream, {}, nullptr);
        // The list took 12 + 8 + 2 = 22 bytes. The padding chunk fills the same space with an
        // 8-byte header and 14 zeros, so the audio data keeps its offset.
        QCOMPARE(stream.data(), riff(fmtPcm() + chunk("JUNK", QByteArray(14, '\0')) + chunk("data", "ab")));

        // A list selecting neither tag type leaves the stream alone.
        IoStream untouched(file, QIODevice::ReadOnly);
        RiffStreamIo::instance()->removeTags(&untouched, {TagType::Ape}, nullptr);
        QObject parent;
        // Selecting a tag type that this format does not handle gives an empty list, not an error.
        QVERIFY(RiffStreamIo::instance()->readTags(&untouched, {TagType::Ape}, nullptr, &parent).isEmpty());
    }

    // The audio data moves through bounded block moves on a file.
    void movesAudioOnFile()
    {
        const QByteArray samples = audio(5000);
        // The list of 9020 bytes is too large to turn into padding, which forces the audio data
        // forward from 9056 to 36.
        const QByteArray before =
            riff(fmtPcm() + list("INFO", chunk("ICMT", QByteArray(9000, 'c'))) + chunk("data", samples));
        QTemporaryDir dir;
        const QString path = dir.filePath("a.wav");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        AudioTag tag;
        tag.addItem(new TitleTagItem("x"));
        {
            IoStream stream(path, QIODevice::ReadWrite);
            // A small odd block size makes the move take more than fifty steps. As 97 is not a
            // multiple of the 23-byte pattern, a block that is lost, doubled or out of order
            // changes the samples.
            stream.setBlockSize(97);
            RiffStreamIo::instance()->writeTags(&stream, &tag, {TagType::RiffInfo}, nullptr);
        }
        // The stream has been closed by the end of its scope, so the file is read back as it was
        // left on disk. It must equal the save made in memory with the default block size, and
        // that in turn the expected bytes.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), written(before, &tag, {TagType::RiffInfo}));
        QCOMPARE(written(before, &tag, {TagType::RiffInfo}),
                 riff(fmtPcm() + chunk("data", samples) + list("INFO", chunk("INAM", QByteArray("x\0", 2)))));
    }

    // Writers that count a shorter chunk in front than they write (a 16-byte "fmt " beside one
    // of 18 or 40 bytes, a LIST before the data left out) give the outer container a size that
    // ends inside its last chunk. Two saves keep every data byte, and the container then holds
    // all of its chunks; AIFF's FORM the same.
    void tooSmallOuterSizeKeepsTheData_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("data");
        const QByteArray samples = audio(17640);
        const QByteArray pcm = fmtPcm(1, 44100, 16);
        // Drops the 8-byte header of the plain chunk, appends two zero bytes to its payload and
        // wraps the result again, so that the size field reads 18.
        const QByteArray pcm18 = chunk("fmt ", pcm.mid(8) + le16(0));
        // Takes over the 14 bytes behind the format tag, from offset 8 + 2 on, and puts the
        // extension after them: 2 + 14 + 2 + 2 + 4 + 16 = 40 bytes.
        const QByteArray extensible = chunk("fmt ",
                                            le16(0xFFFE) + pcm.mid(10, 14) + le16(22) + le16(16) + le32(4)
                                                + QByteArray::fromHex("0100000000001000800000aa00389b71"));
        // The outer size 36 + samples is right for a 24-byte format chunk followed directly by the
        // data. It falls short by 2 bytes in the first row, by 24 in the second and by 28 in the
        // third, where the list takes 12 + 8 + 7 and a pad byte.
        const auto shortRiff = [&](const QByteArray &body) {
            return "RIFF" + le32(quint32(36 + samples.size())) + "WAVE" + body;
        };
        QTest::newRow("WAV, fmt of 18 bytes")
            << "a.wav" << shortRiff(pcm18 + chunk("data", samples)) << chunk("data", samples);
        QTest::newRow("WAV, fmt of 40 bytes")
            << "a.wav" << shortRiff(extensible + chunk("data", samples)) << chunk("data", samples);
        QTest::newRow("WAV, LIST before the data")
            << "a.wav"
            << shortRiff(pcm + list("INFO", chunk("ISFT", QByteArray("writer\0", 7)))
                         + chunk("data", samples))
            << chunk("data", samples);
        // A FORM counting an 18-byte COMM beside one of 38 (an AIFC's compression name).
        const QByteArray sound = be32(0) + be32(0) + samples;
        QByteArray comm = "COMM" + be32(18) + be16(1) + be32(quint32(samples.size() / 2)) + be16(16)
            + QByteArray::fromHex("400EAC44000000000000");
        // Keeps the id and the 18 payload bytes of the short chunk and appends the compression
        // type, a length byte and the 14-letter name with a zero: 18 + 4 + 1 + 14 + 1 = 38.
        QByteArray aifc = comm.left(4) + be32(38) + comm.mid(8) + "NONE" + char(14) + "not compressed" + '\0';
        const QByteArray ssnd = "SSND" + be32(quint32(sound.size())) + sound;
        const QByteArray fver = "FVER" + be32(4) + be32(0xA2805140);
        // The sum behind FORM has 26 bytes for a COMM of 18, but 46 are written, so the container
        // ends 20 bytes before its last chunk does.
        QTest::newRow("AIFC, COMM of 38 bytes")
            << "a.aifc"
            << QByteArray("FORM" + be32(quint32(4 + 12 + 26 + 8 + sound.size())) + "AIFC" + fver + aifc
                          + ssnd)
            << ssnd;
    }
    void tooSmallOuterSizeKeepsTheData()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, data);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
        }
        // The second round works on the output of the first. A container size that one save had
        // left too small would cost data in the next, and the longer title also makes the tags
        // grow.
        for (const QString &title : {QStringLiteral("First"), QStringLiteral("A longer second title")}) {
            AudioFile audioFile(path);
            audioFile.taggingSettings.edit().updateTaggingDate = false;
            audioFile.readTags();
            audioFile.tag(0)->setItemValue(TitleTagItem::Type, title);
            audioFile.writeTags();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            // Searches for the whole chunk with its header, so the data's size field must have
            // survived along with the samples.
            QVERIFY2(bytes.contains(data), qPrintable(title));
            // The outer size counts every byte of the file: its chunks, the data's among them.
            const bool big = bytes.startsWith("FORM");
            const qint64 outer = big ? qFromBigEndian<quint32>(bytes.constData() + 4)
                                     : qFromLittleEndian<quint32>(bytes.constData() + 4);
            QCOMPARE(outer + 8, qint64(bytes.size()));
            AudioFile reread(path);
            reread.readTags();
            QCOMPARE(reread.tag(0)->itemValue(TitleTagItem::Type).toString(), title);
        }
    }

    // A container of odd size written without its pad byte, with a tag right behind it: the
    // byte behind the container is its pad byte only when it is zero or no loose tag starts
    // there. A rewrite keeps everything behind the container as it was; AIFF's FORM the same.
    void bytesBehindAnOddContainer_data()
    {
        QTest::addColumn<bool>("aiff");
        QTest::addColumn<QByteArray>("behind");
        QTest::addColumn<bool>("padded");

        // Puts together the 128 bytes of an ID3v1 tag: 3 + 30 for the title, 60 for artist and an
        // empty album, 4 for the year, zeros up to 127 and a last byte for the genre.
        QByteArray id3v1 = "TAG" + QByteArray("Titl").leftJustified(30, '\0')
            + QByteArray("Artist").leftJustified(60, '\0') + "1999";
        id3v1 = id3v1.leftJustified(127, '\0') + char(12);
        // A bare APE tag header of 32 bytes with no items behind it; the name at its start is what
        // marks a loose tag here.
        const QByteArray ape =
            QByteArray("APETAGEX") + le32(2000) + le32(32) + le32(0) + le32(0) + QByteArray(8, '\0');
        // The last header byte gives a size of 10, matched by the ten zeros that follow. The
        // length is passed because the header itself contains zeros.
        const QByteArray id3v2 = QByteArray("ID3\x04\0\0\0\0\0\x0a", 10) + QByteArray(10, '\0');
        for (const bool aiff : {false, true}) {
            const char *name = aiff ? "AIFF" : "WAV";
            QTest::addRow("%s, zero pad byte, ID3v1", name) << aiff << '\0' + id3v1 << true;
            QTest::addRow("%s, ID3v1 at the unpadded end", name) << aiff << id3v1 << false;
            QTest::addRow("%s, APE at the unpadded end", name) << aiff << ape << false;
            QTest::addRow("%s, ID3v2 at the unpadded end", name) << aiff << id3v2 << false;
            // The byte is not zero, yet no tag starts there either, so it still counts as the pad
            // byte of the container and is not kept.
            QTest::addRow("%s, other pad byte", name) << aiff << QByteArray("x12345678") << true;
        }
    }
    void bytesBehindAnOddContainer()
    {
        QFETCH(bool, aiff);
        QFETCH(QByteArray, behind);
        QFETCH(bool, padded);
        const QByteArray samples = audio(801);
        QByteArray container;
        if (aiff) {
            const QByteArray body = "COMM" + be32(18) + be16(1) + be32(801) + be16(8)
                + QByteArray::fromHex("400BFA00000000000000") + "SSND" + be32(8 + 801) + be32(0) + be32(0)
                + samples;
            container = "FORM" + be32(quint32(4 + body.size())) + "AIFF" + body;
        } else {
            container = riff(fmtPcm(1, 8000, 8) + chunk("data", samples, false));
        }
        // Guards the premise of the test: the 801 samples must leave the container with an odd
        // length, otherwise there would be no pad byte to decide on.
        QVERIFY(container.size() & 1);
        const QByteArray file = container + behind;
        IAudioStreamIo *io = aiff ? static_cast<IAudioStreamIo *>(AiffStreamIo::instance())
                                  : static_cast<IAudioStreamIo *>(RiffStreamIo::instance());
        IoStream stream(file, QIODevice::ReadWrite);
        // The end includes the pad byte if there is one. For the WAV rows the container has 12 +
        // 24 + 8 + 801 = 845 bytes, so the answer is 846 or 845.
        QCOMPARE(io->containerEnd(&stream), qint64(container.size() + (padded ? 1 : 0)));

        AudioTag tag;
        tag.addItem(new TitleTagItem(QStringLiteral("Saved")));
        stream.seek(0);
        io->writeTags(&stream, &tag, {}, nullptr);
        const QByteArray saved = stream.data();
        // A pad byte belongs to the container and is not part of what must survive behind it.
        const QByteArray kept = padded ? behind.mid(1) : behind;
        QVERIFY(saved.endsWith(kept));
        QVERIFY(saved.contains(samples));
        const qint64 outer = aiff ? qFromBigEndian<quint32>(saved.constData() + 4)
                                  : qFromLittleEndian<quint32>(saved.constData() + 4);
        // The container and the kept bytes must add up to the whole file. This fails if the old
        // pad byte were left between them or if the outer size counted the loose tag.
        QCOMPARE(outer + 8 + kept.size(), qint64(saved.size()));
        QObject parent;
        stream.seek(0);
        const QList<AudioTag *> tags = io->readTags(&stream, {}, nullptr, &parent);
        QVERIFY(!tags.isEmpty());
        QCOMPARE(tags.first()->itemText(TitleTagItem::Type), QStringLiteral("Saved"));
    }

    void behindAnId3v2TagInFront()
    {
        // Some taggers put an ID3v2 tag in front of the RIFF header.
        const QByteArray frame =
            QByteArray("TIT2") + be32(6) + QByteArray(2, '\0') + QByteArray("\0Front", 6);
        // The tag size takes 7 bits in each of its four bytes. The frame has 16 bytes, which fits
        // in the last one, so a single char is enough.
        const QByteArray id3 = QByteArray("ID3\x03\0\0\0\0\0", 9) + char(frame.size()) + frame;
        const QByteArray samples = audio(4410);
        const QByteArray wave =
            riff(fmtPcm() + list("INFO", chunk("IART", QByteArray("Inside\0", 7))) + chunk("data", samples));
        QTemporaryDir dir;
        const QString path = dir.filePath("a.wav");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(id3 + wave);
        }
        {
            AudioFile file(path);
            file.readTags(0);
            // After reading, the tags are looked up by their type; after the save below, index 0
            // holds the values of both.
            QCOMPARE(file.tags().value(TagType::Id3v2)->itemText(TitleTagItem::Type),
                     QStringLiteral("Front"));
            QCOMPARE(file.tags().value(TagType::RiffInfo)->itemText(ArtistTagItem::Type),
                     QStringLiteral("Inside"));
            const AudioProperties properties = file.audioProperties();
            // The properties must describe the audio of the RIFF part, although the file does not
            // begin with its header.
            QCOMPARE(properties.audioSize, qint64(samples.size()));
            QCOMPARE(properties.sampleRate, 44100);
            file.writeTags(0);
        }
        // Saving moves the front tag's values into the file's own tags.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        QVERIFY(saved.startsWith("RIFF"));
        QVERIFY(saved.contains(samples));
        AudioFile again(path);
        again.readTags(0);
        QCOMPARE(again.tags().value(0)->itemText(TitleTagItem::Type), QStringLiteral("Front"));
        QCOMPARE(again.tags().value(0)->itemText(ArtistTagItem::Type), QStringLiteral("Inside"));
    }

    // Audio properties

    // The ID3v2 tag of a RIFF or AIFF file: a value an undo gave back after a save keeps the
    // text the tag held it in, which the save reported as a text it replaced.
    void id3ChunkKeepsEarlierTexts()
    {
        // The size 7 covers the encoding byte, five characters and the closing zero. The three
        // zeros in front of the text are two flag bytes and that encoding byte.
        const QByteArray frame = QByteArray("TRCK") + be32(7) + QByteArray(3, '\0') + "01/12" + '\0';
        const QByteArray original = QByteArray("ID3\x03\0\0", 6) + be32(quint32(frame.size())) + frame;
        IoStream file(QIODevice::ReadWrite);
        QObject parent;
        AudioTag *tag = Id3Chunk::read(original, 0, &file, nullptr, &parent);
        QVERIFY(tag);
        // Reads the stored text and not the parsed number, since "01/12" and "1/12" give the same
        // track and could not be told apart otherwise.
        const auto trackText = [](const QByteArray &bytes) {
            IoStream in(bytes, QIODevice::ReadOnly);
            return Id3v2TagIo::storedTexts(&in, 0).value("TRCK");
        };
        // The track is unchanged against the bytes passed as the existing tag, so its text keeps
        // the leading zero.
        QCOMPARE(trackText(Id3Chunk::render(&file, tag, 3, 6, nullptr, original)), QStringList{"01/12"});
        TaggingSettings save;
        QList<std::pair<QString, QString>> reported;
        // The save writes the texts it replaces into this list, which must therefore outlive the
        // render call.
        save.replacedTexts = &reported;
        AudioTag other;
        other.setItemValue(TagItemType::TrackNumber, 7);
        const QByteArray between = Id3Chunk::render(&file, &other, 3, 6, &save, original);
        // The existing tag now holds track 7, so the text "01/12" is no longer found there and the
        // value is written in its plain form.
        QCOMPARE(trackText(Id3Chunk::render(&file, tag, 3, 6, nullptr, between)), QStringList{"1/12"});
        TaggingSettings next;
        next.earlierTexts = {reported};
        // With the earlier texts handed in, the same value gets its old spelling back, although
        // the tag being replaced does not contain it.
        QCOMPARE(trackText(Id3Chunk::render(&file, tag, 4, 6, &next, between)), QStringList{"01/12"});
    }

    void audioProperties_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<qint64>>("expected"); // channels, rate, bits, duration, bitrate, audio size
        QTest::addColumn<int>("codec");

        // 1764000 bytes at 176400 bytes per second last exactly 10000 ms, and 176400 * 8 gives the
        // bitrate 1411200.
        const QByteArray data = chunk("data", QByteArray(1764000, '\0'));
        QTest::newRow("pcm") << riff(fmtPcm() + data) << QList<qint64>{2, 44100, 16, 10000, 1411200, 1764000}
                             << int(AudioCodec::Pcm);
        // With 0 bits the byte rate in the chunk is 0 as well. Duration and bitrate are then
        // reported as 0, so the reader must not divide by the rate, and the audio size is still
        // known.
        QTest::newRow("pcm without bits")
            << riff(fmtPcm(2, 44100, 0) + data) << QList<qint64>{2, 44100, 0, 0, 0, 1764000}
            << int(AudioCodec::Pcm);
        // A missing data chunk is no error: the format values are filled in, and duration, bitrate
        // and audio size are 0.
        QTest::newRow("pcm without audio")
            << riff(fmtPcm()) << QList<qint64>{2, 44100, 16, 0, 0, 0} << int(AudioCodec::Pcm);
        const QByteArray extensible = chunk("fmt ",
                                            le16(0xFFFE) + le16(2) + le32(48000) + le32(192000) + le16(4)
                                                + le16(16) + le16(22) + QByteArray(22, '\0'));
        // The format tag is not the one for PCM, so the codec stays unknown and the sample size is
        // reported as 0 although the chunk says 16. Duration and bitrate come from the byte rate:
        // 96000 / 192000 s is 500 ms, and 192000 * 8 is 1536000.
        QTest::newRow("extensible") << riff(extensible + chunk("data", QByteArray(96000, '\0')))
                                    << QList<qint64>{2, 48000, 0, 500, 1536000, 96000}
                                    << int(AudioCodec::Unknown);
        // A huge rate is clamped, not wrapped into a negative number.
        QTest::newRow("huge rate") << riff(
            chunk("fmt ", le16(3) + le16(1) + le32(0xFFFFFFFF) + le32(0xFFFFFFFF) + le32(0))
            + chunk("data", "ab")) << QList<qint64>{1, 2147483647, 0, 0, 2147483647, 2}
                                   << int(AudioCodec::Unknown);
    }

    void audioProperties()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<qint64>, expected);
        QFETCH(int, codec);
        IoStream stream(file, QIODevice::ReadOnly);
        const AudioProperties p = RiffStreamIo::instance()->readAudioProperties(&stream, nullptr);
        QVERIFY(p.valid);
        // The expected numbers are listed in this order in the rows; both sides are lists of
        // qint64 so that one comparison covers six fields of different types.
        QCOMPARE(
            (QList<qint64>{p.channels, p.sampleRate, p.bitsPerSample, p.duration, p.bitrate, p.audioSize}),
            expected);
        QCOMPARE(p.codec, codec);
        QCOMPARE(p.container, int(AudioContainer::Riff));
        QCOMPARE(p.fileSize, qint64(file.size()));
    }

    void audioPropertyErrors_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<quint32>("code");
        const QByteArray fmt16 = le16(1) + le16(2) + le32(44100) + le32(176400) + le16(4) + le16(16);
        // Code 0 stands for no exception. The row also shows that a format chunk of exactly the
        // minimum length is enough without audio data.
        QTest::newRow("16 bytes accepted") << riff(chunk("fmt ", fmt16)) << quint32(0);
        QTest::newRow("15 bytes") << riff(chunk("fmt ", fmt16.left(15)))
                                  << quint32(RiffStreamIo::FormatChunkTooShort);
        QTest::newRow("no format") << riff(chunk("data", "ab")) << quint32(RiffStreamIo::NoFormatChunk);
        // An empty container has its own code here, different from the one readTags throws for the
        // same bytes.
        QTest::newRow("no chunks") << riff({}) << quint32(RiffStreamIo::NoChunksForProperties);
    }

    void audioPropertyErrors()
    {
        QFETCH(QByteArray, file);
        QFETCH(quint32, code);
        IoStream stream(file, QIODevice::ReadOnly);
        QCOMPARE(exceptionCode([&] { RiffStreamIo::instance()->readAudioProperties(&stream, nullptr); }),
                 code);
    }
    void id3Chunks()
    {
        QObject parent;
        AudioTag tag;
        tag.addItem(new TitleTagItem("id3 title"));
        IoStream scratch(QIODevice::ReadWrite);
        // The scratch stream lets a chunk be made without a file. The chunk belongs to the parent,
        // while its data is copied out for use in the files below.
        const QByteArray id3 = RiffStreamIo::createId3Chunk(&scratch, &tag, RiffSettings(), &parent)->data;
        QVERIFY(id3.startsWith("ID3\x03"));

        // Any chunk whose id starts with "id3" holds a tag when its data starts with one.
        const QByteArray file =
            riff(fmtPcm() + chunk("ID32", id3) + chunk("id3x", "no tag") + chunk("data", "ab"));
        IoStream stream(file, QIODevice::ReadOnly);
        const QList<AudioTag *> tags =
            RiffStreamIo::instance()->readTags(&stream, {TagType::Id3v2}, nullptr, &parent);
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags.first()->itemText(TagItemType::Title), QStringLiteral("id3 title"));
        // The offset is that of the tag itself, not of its chunk: ID32 starts at 36 and its data 8
        // bytes later.
        QCOMPARE(tags.first()->tagInfo()->offset(), qint64(44));
        QCOMPARE(tags.first()->tagInfo()->isPrepended(), true);

        AudioTag replacement;
        replacement.addItem(new TitleTagItem("new"));
        const QByteArray out = written(file, &replacement, {TagType::Id3v2});
        const int id3Size =
            RiffStreamIo::createId3Chunk(&scratch, &replacement, RiffSettings(), &parent)->data.size();
        // The chunk without a tag is kept and moves up to 36. Padding of the size of the removed
        // ID32 chunk follows it, so the audio data stays at 58 plus the padded tag length, where
        // it was before.
        QCOMPARE(parsed(out),
                 QStringLiteral("RIFF0+%1{fmt 12+24 id3x36+14 JUNK50+%2~ data%3+10~ id3 %4+%5}")
                     .arg(out.size())
                     .arg(8 + id3.size() + (id3.size() & 1))
                     .arg(58 + id3.size() + (id3.size() & 1))
                     .arg(68 + id3.size() + (id3.size() & 1))
                     .arg(8 + id3Size));
        IoStream again(out, QIODevice::ReadOnly);
        const QList<AudioTag *> reread = RiffStreamIo::instance()->readTags(&again, {}, nullptr, &parent);
        // The old tag is gone and not merely joined by the new one, even though its chunk had a
        // different id from the one now written.
        QCOMPARE(reread.size(), 1);
        QCOMPARE(reread.first()->itemText(TagItemType::Title), QStringLiteral("new"));
    }

    void settings()
    {
        TaggingSettings s;
        // The list in front of the audio would otherwise become 22 bytes of JUNK, as in
        // removeTags. A null tag has nothing to write, so this save is a plain removal.
        s.riff.maximumPaddingSize = 0;
        // Without room for padding the audio data moves forward.
        const QByteArray file = riff(fmtPcm() + list("INFO", chunk("INAM", "t")) + chunk("data", "ab"));
        QCOMPARE(written(file, nullptr, {}, &s), riff(fmtPcm() + chunk("data", "ab")));
    }
};

// Creates the main function with a QCoreApplication and no GUI. The application object must exist
// before initTestCase asks for the program's directory. The moc output is included below because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestRiff)
#include "tst_riff.moc"
