/*
 * Tests AiffStreamIo on forms built in memory: how it splits a file into chunks, which tags and
 * audio properties it reads, and what bytes it leaves after a write or a removal. The helpers in
 * the unnamed namespace build up from one padded chunk to the form around several. Layouts are
 * compared as one line of text made by describeForm(). Write tests feed the result back through
 * the reader or cut single chunks out of it, so they check both the layout and the stored bytes.
 */
#include <QtTest>

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libtagging/aiff/aiffstreamio.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "support_bytebuilder.h"

#include <QTimeZone>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace {

// An IFF chunk: id, big-endian payload size, payload. An odd payload gets a zero byte behind it so
// that the next chunk starts at an even offset; the size field does not count that byte. "abc"
// gives size 3 and 12 bytes in all.
QByteArray chunk(const QByteArray &id, const QByteArray &payload)
{
    QByteArray b = id + be32(quint32(payload.size())) + payload;
    if (payload.size() & 1)
        b += '\0';
    return b;
}

// The size field counts the four type bytes and the body, but not the first eight bytes. An empty
// body gives size 4 in a form of 12 bytes.
QByteArray form(const QByteArray &body, const QByteArray &type = "AIFF")
{
    return "FORM" + be32(quint32(4 + body.size())) + type + body;
}

// The sample rate as the ten-byte extended float that a common chunk holds, made by the stream's
// own writer.
QByteArray extended(double value)
{
    IoStream s(QIODevice::ReadWrite);
    s.writeExtended(value, true);
    return s.data();
}

// Without a compression the payload is 2 + 4 + 2 + 10 = 18 bytes, so the chunk takes 26. A
// compression is the four-character type followed by its name as a length byte and text, padded by
// the caller.
QByteArray comm(quint16 channels = 2, quint32 frames = 10, quint16 bits = 16,
                const QByteArray &rate = extended(44100), const QByteArray &compression = {})
{
    return chunk("COMM", be16(channels) + be32(frames) + be16(bits) + rate + compression);
}

// Two zero 32-bit fields, offset and block size, come before the samples. So the samples start 16
// bytes into the chunk, and the chunk is 16 bytes longer than they are.
QByteArray ssnd(const QByteArray &samples)
{
    return chunk("SSND", be32(0) + be32(0) + samples);
}

QByteArray samples(int size)
{
    QByteArray b(size, '\0');
    // The letters A to S in turn, so samples moved by fewer than 19 bytes no longer compare equal.
    for (int i = 0; i < size; ++i)
        b[i] = char('A' + i % 19);
    return b;
}

struct Comment {
    quint32 time;
    quint16 marker;
    QByteArray text;
};

// The payload is a count and then, for each comment, time, marker, text length and text. An odd
// text is padded inside the payload, and its length field leaves the pad out. One comment "c"
// makes 2 + 8 + 1 + 1 = 12 bytes.
QByteArray comt(const QList<Comment> &comments)
{
    QByteArray b = be16(quint16(comments.size()));
    for (const Comment &c : comments) {
        b += be32(c.time) + be16(c.marker) + be16(quint16(c.text.size())) + c.text;
        if (c.text.size() & 1)
            b += '\0';
    }
    return chunk("COMT", b);
}

// The form's chunks as "id@offset+size" ("~" for a chunk left in the stream).
QString describeForm(const QByteArray &bytes)
{
    // The sizes printed include the 8-byte chunk header but no pad byte, so an odd size is
    // followed by a gap of one before the next offset.
    IoStream stream(bytes, QIODevice::ReadOnly);
    QObject parent;
    AiffStreamIo::checkHeader(&stream);
    // The header check has read from the stream, and parsing has to begin at the form itself.
    stream.seek(0);
    QStringList parts;
    for (const AiffChunk *top : AiffStreamIo::parseChunks(&stream, stream.size(), &parent)) {
        QString s = top->id + QString::number(top->offset) + "+" + QString::number(top->size);
        QStringList children;
        for (const IffChunk *c : top->children)
            children.append(c->id + QString::number(c->offset) + "+" + QString::number(c->size)
                            + (c->loaded ? "" : "~"));
        if (!children.isEmpty())
            s += "{" + children.join(' ') + "}";
        parts.append(s);
    }
    return parts.join(' ');
}

// The whole file after writing the tag; an empty type list sets no limit to certain tag types, and
// a null tag writes none.
QByteArray written(const QByteArray &file, const AudioTag *tag, const QList<int> &types = {})
{
    IoStream stream(file, QIODevice::ReadWrite);
    AiffStreamIo::instance()->writeTags(&stream, tag, types, nullptr);
    return stream.data();
}

// Items of all tags found, joined in the order the reader gives them. The default asks for the
// text chunks alone; pass an empty list to see the ID3v2 items too.
QStringList readItems(const QByteArray &file, const QList<int> &types = {TagType::Aiff})
{
    IoStream stream(file, QIODevice::ReadOnly);
    QObject parent;
    QStringList result;
    for (const AudioTag *tag : AiffStreamIo::instance()->readTags(&stream, types, nullptr, &parent)) {
        for (const TagItem *item : tag->itemList())
            result.append(QStringLiteral("%1:%2").arg(item->type()).arg(item->toString()));
    }
    return result;
}

// The data of the first chunk of the form with the id.
QByteArray chunkData(const QByteArray &file, const QString &id)
{
    IoStream stream(file, QIODevice::ReadOnly);
    QObject parent;
    const QList<AiffChunk *> chunks = AiffStreamIo::parseChunks(&stream, stream.size(), &parent);
    // Looks only inside the first top-level chunk, so the file must hold a form. Ids are compared
    // with their case, and an id that is not there gives an empty array, just like an empty chunk
    // does.
    for (const IffChunk *c : chunks.first()->children) {
        if (c->id == id)
            return c->data;
    }
    return {};
}

// The code of the exception that the call throws, or 0 when it returns normally. The tables use 0
// for "accepted". Other exception types pass through and fail the test.
quint32 exceptionCode(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.code;
    }
    return 0;
}

// The tag behind the layout tests. Its chunks have fixed sizes: COMT 8 + 2 + 18 + 14 = 42, NAME 8
// + 5 = 13 and ANNO 8 + 10 = 18. The ten bytes of ANNO are the first comment with its line break
// stored as one carriage return. Changing a text here shifts the offsets in writeLayouts_data().
AudioTag *titleAndComments(QObject *parent)
{
    auto *tag = new AudioTag(parent);
    tag->addItem(new TitleTagItem("Title"));
    tag->addItem(new CommentTagItem("first\r\nline", ""));
    tag->addItem(new CommentTagItem("second", ""));
    return tag;
}

} // namespace

// Qt Test runs each slot as a test and feeds it the rows of the slot with the same name plus
// "_data".
class TestAiff : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("tree");
        // SSND has 8 + 8 + 3 = 19 bytes and ends at 67, so the next chunk starts at 68 behind a
        // pad byte. The lower-case "form" inside the form is listed as an ordinary child and not
        // opened. The sound data is left in the stream.
        QTest::newRow("kinds") << form(comm() + chunk("JUNK", "ab") + ssnd("xyz") + chunk("form", "AIFFab"))
                               << "FORM0+82{COMM12+26 JUNK38+10 SSND48+19~ form68+14}";
        // The size field claims 1000 bytes, but the form is cut to the 50 that the stream has, and
        // the chunks inside are still found.
        QTest::newRow("form larger than the file")
            << form(comm() + chunk("NAME", "abcd")).replace(4, 4, be32(1000))
            << "FORM0+50{COMM12+26 NAME38+12}";
    }

    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, tree);
        QCOMPARE(describeForm(bytes), tree);
    }

    void headerCheck_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("code");
        // The length is passed because the literal holds zero bytes, which would otherwise end it
        // after "FORM".
        QTest::newRow("13 bytes") << QByteArray("FORM\0\0\0\5AIFFx", 13) << quint32(0);
        // With an empty body this is just 12 bytes, the shortest header accepted.
        QTest::newRow("aifc") << form({}, "AIFC") << quint32(0);
        QTest::newRow("11 bytes") << QByteArray("FORM\0\0\0\3AIF", 11)
                                  << quint32(AiffStreamIo::StreamTooShort);
        QTest::newRow("not form") << form({}).replace(0, 4, "RIFF") << quint32(AiffStreamIo::NotForm);
        QTest::newRow("lower-case type") << form({}, "aiff") << quint32(AiffStreamIo::WrongFormType);
    }

    void headerCheck()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, code);
        IoStream stream(bytes, QIODevice::ReadOnly);
        QCOMPARE(exceptionCode([&] { AiffStreamIo::checkHeader(&stream); }), code);
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no tag chunks") << comm() + ssnd("ab") << QStringList{};
        // Carriage returns in a chunk become line feeds in the item, and the bytes are decoded as
        // UTF-8. Items come in the order of their chunks.
        QTest::newRow("text chunks") << comm() + chunk("NAME", "T\xc3\xadtle") + chunk("AUTH", "A")
                + chunk("(c) ", "C") + chunk("ANNO", "a\rb")
                + ssnd("ab") << QStringList{"104:T\u00edtle", "11:A", "26:C", "21:a\nb"};
        QTest::newRow("lower-case ids")
            << comm() + chunk("name", "t") + chunk("auth", "a") << QStringList{"104:t", "11:a"};
        QTest::newRow("text ends at zero")
            << comm() + chunk("NAME", QByteArray("t\0x", 3)) << QStringList{"104:t"};
        // A comment with a marker other than 0 belongs to a place in the sound and is not read as
        // a tag comment.
        QTest::newRow("comments") << comm() + comt({{0, 0, "one"}, {0, 3, "on marker"}, {0, 0, "two"}})
                + ssnd("ab") << QStringList{"21:one", "21:two"};
        // The count promises more than the chunk holds: what was read stays, and the chunks
        // behind are read.
        QTest::newRow("damaged comments") << comm()
                + chunk("COMT", be16(3) + be32(0) + be16(0) + be16(1) + "x" + '\0' + be32(0))
                + chunk("NAME", "t") << QStringList{"21:x", "104:t"};
    }

    void read()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        QCOMPARE(readItems(form(body)), expected);
    }

    // The record spans two text chunks. NAME starts at 12 + 26 + 18 = 56, behind the sound.
    void tagRecord()
    {
        const QByteArray file = form(comm() + ssnd("ab") + chunk("NAME", "abc") + comt({{0, 0, "c"}}));
        IoStream stream(file, QIODevice::ReadOnly);
        QObject parent;
        const QList<AudioTag *> tags = AiffStreamIo::instance()->readTags(&stream, {}, nullptr, &parent);
        QCOMPARE(tags.size(), 1);
        const TagInfo *info = tags.first()->tagInfo();
        QCOMPARE(info->tagType(), int(TagType::Aiff));
        QCOMPARE(info->offset(), qint64(56));
        // NAME with 8 + 3 bytes and COMT with 8 + 12; the pad byte between them is not counted.
        QCOMPARE(info->size(), 11 + 20);
        // The raw data is the payloads joined, without chunk headers or the pad byte behind "abc".
        QCOMPARE(info->values.value(TagInfo::RawDataKey).toByteArray(),
                 "abc" + be16(1) + be32(0) + be16(0) + be16(1) + "c" + '\0');
        QCOMPARE(info->isPrepended(), false);
    }

    // Each row gives the chunks before the write, the tag types to write and the expected layout.
    // The sound chunk takes 8 + 8 + 99 = 115 bytes and one pad byte, so what follows it starts 116
    // bytes later.
    void writeLayouts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QString>("after");

        const QByteArray sound = ssnd(samples(99));
        // The sound ends at 38 + 116 = 154, where the new chunks begin.
        QTest::newRow("new chunks behind the sound")
            << comm() + sound << QList<int>{}
            << "FORM0+296{COMM12+26 SSND38+115~ COMT154+42 NAME196+13 ANNO210+18 ID3 228+68}";
        // The old NAME takes 108 bytes and ANNO 9 plus a pad byte. One JUNK chunk of 118 bytes
        // fills that gap, and SSND stays at 156.
        QTest::newRow("padding keeps the sound in place")
            << comm() + chunk("NAME", QByteArray(100, 'n')) + chunk("ANNO", "x") + sound << QList<int>{}
            << "FORM0+414{COMM12+26 JUNK38+118 SSND156+115~ COMT272+42 NAME314+13 ANNO328+18 ID3 346+68}";
        // Here the old title would leave a gap of 9008 bytes. No padding is written, and the sound
        // moves up to 38.
        QTest::newRow("too much to pad: the sound moves")
            << comm() + chunk("NAME", QByteArray(9000, 'n')) + sound << QList<int>{}
            << "FORM0+296{COMM12+26 SSND38+115~ COMT154+42 NAME196+13 ANNO210+18 ID3 228+68}";
        // JUNK with "data" in it survives. PAD with six zeros (14 bytes) and the empty VOID (8
        // bytes) are merged into one JUNK of 22, which keeps SSND at 72.
        QTest::newRow("padding with data kept, zero padding dropped")
            << comm() + chunk("JUNK", "data") + chunk("PAD ", QByteArray(6, '\0')) + chunk("VOID", {}) + sound
            << QList<int>{}
            << "FORM0+330{COMM12+26 JUNK38+12 JUNK50+22 SSND72+115~ COMT188+42 NAME230+13 ANNO244+18 ID3 "
               "262+68}";
        // A title in a lower-case chunk is replaced like any other, so a deleted or changed
        // title does not come back.
        QTest::newRow("lower-case text chunk replaced")
            << comm() + sound + chunk("name", "old") << QList<int>{}
            << "FORM0+296{COMM12+26 SSND38+115~ COMT154+42 NAME196+13 ANNO210+18 ID3 228+68}";
        // Only the new ID3 chunk is added, behind the sound; the old title and comment keep their
        // places.
        QTest::newRow("id3 only leaves the text chunks")
            << comm() + chunk("NAME", "old") + comt({{0, 0, "c"}}) + sound << QList<int>{TagType::Id3v2}
            << "FORM0+254{COMM12+26 NAME38+11 COMT50+20 SSND70+115~ ID3 186+68}";
        // The ID3 chunk survives although its content is no tag, since the types name the text
        // chunks alone.
        QTest::newRow("aiff only leaves other id3 chunks")
            << comm() + chunk("ID3 ", "not a tag") + sound << QList<int>{TagType::Aiff}
            << "FORM0+246{COMM12+26 ID3 38+17 SSND56+115~ COMT172+42 NAME214+13 ANNO228+18}";
    }

    void writeLayouts()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<int>, types);
        QFETCH(QString, after);
        QObject parent;
        const QByteArray out = written(form(body), titleAndComments(&parent), types);
        QCOMPARE(describeForm(out), after);
        // The form's size has to follow the new length, less the eight bytes of id and size.
        QCOMPARE(qFromBigEndian<quint32>(out.constData() + 4), quint32(out.size() - 8));
        const int soundAt = out.indexOf("SSND");
        // The samples begin 16 bytes into the sound chunk, and must be the same wherever it ended
        // up.
        QCOMPARE(out.mid(soundAt + 16, 99), samples(99));
    }

    void writtenTexts()
    {
        QObject parent;
        const QByteArray out = written(form(comm() + ssnd("ab")), titleAndComments(&parent));
        QCOMPARE(chunkData(out, "NAME"), QByteArray("Title"));
        QCOMPARE(chunkData(out, "ANNO"), QByteArray("first\rline"));
        const QByteArray comments = chunkData(out, "COMT");
        QCOMPARE(comments.left(2), be16(2));
        // A record is time (4 bytes), marker (2), length (2) and text. The first starts at 2, so
        // its marker is at 6. The second starts at 2 + 8 + 10 = 20 and its marker is at 24. The
        // times are left out here because they come from the clock.
        QCOMPARE(comments.mid(6, 14), be16(0) + be16(10) + "first\rline");
        QCOMPARE(comments.mid(24), be16(0) + be16(6) + "second");
        const qint64 stamp = qFromBigEndian<quint32>(comments.constData() + 2);
        const qint64 now = AiffStreamIo::timeStamp(QDateTime::currentDateTimeUtc());
        // A minute of slack covers the time between the write and this check.
        QVERIFY(qAbs(now - stamp) < 60);
        // The first comment is read twice, since it is stored both in COMT and in ANNO.
        QCOMPARE(readItems(out), (QStringList{"21:first\nline", "21:second", "104:Title", "21:first\nline"}));
    }

    void markerComments()
    {
        const QByteArray file = form(comm() + comt({{7, 3, "marked"}, {0, 0, "plain"}}) + ssnd("ab"));
        QObject parent;
        auto *tag = new AudioTag(&parent);
        tag->addItem(new CommentTagItem("new", ""));
        const QByteArray out = written(file, tag);
        const QByteArray comments = chunkData(out, "COMT");
        // Still two comments: the marker comment stays with its time of 7, and "new" takes the
        // place of "plain".
        QCOMPARE(comments.left(2), be16(2));
        QCOMPARE(comments.mid(2, 14), be32(7) + be16(3) + be16(6) + "marked");
        // The second record starts at 2 + 14 = 16, so its marker is at 20. The text of three bytes
        // is padded, with the length still 3.
        QCOMPARE(comments.mid(20), be16(0) + be16(3) + "new" + '\0');

        // Removing the tag keeps the marker comment, and nothing else.
        IoStream stream(out, QIODevice::ReadWrite);
        AiffStreamIo::instance()->removeTags(&stream, {}, nullptr);
        QCOMPARE(chunkData(stream.data(), "COMT"), be16(1) + be32(7) + be16(3) + be16(6) + "marked");
        QVERIFY(readItems(stream.data()).isEmpty());

        // Writing no tag removes the only comment. Its chunk of 8 + 2 + 8 + 6 = 24 bytes turns
        // into padding of the same size, so the sound stays at 62.
        const QByteArray plain = written(form(comm() + comt({{0, 0, "plain"}}) + ssnd("ab")), nullptr);
        QCOMPARE(describeForm(plain), QStringLiteral("FORM0+80{COMM12+26 JUNK38+24 SSND62+18~}"));
    }

    // A comment written again unchanged keeps its time stamp; a new or changed one gets the
    // time of the save. A save without a change so leaves the file as it was.
    void unchangedCommentKeepsStamp()
    {
        const QByteArray file =
            form(comm() + comt({{1234, 0, "first\rline"}, {99, 0, "old text"}}) + ssnd("ab"));
        QObject parent;
        auto *tag = new AudioTag(&parent);
        // The break is "\r\n" here and "\r" in the file. The two count as the same text, so the
        // stamp 1234 is kept.
        tag->addItem(new CommentTagItem("first\r\nline", ""));
        tag->addItem(new CommentTagItem("new text", ""));
        const QByteArray comments = chunkData(written(file, tag), "COMT");
        QCOMPARE(comments.mid(0, 20), be16(2) + be32(1234) + be16(0) + be16(10) + "first\rline");
        QCOMPARE(comments.mid(24, 12), be16(0) + be16(8) + "new text");
        // The second record starts at 20. Its text differs from "old text", so it must not inherit
        // the stamp 99.
        const qint64 stamp = qFromBigEndian<quint32>(comments.constData() + 20);
        QVERIFY(qAbs(AiffStreamIo::timeStamp(QDateTime::currentDateTimeUtc()) - stamp) < 60);
    }

    // A save keeps the chunks whose values it writes again as they were, in their order; a
    // new comment joins the first comment chunk, which is written again.
    void unchangedChunksStay_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("comments");
        QTest::newRow("no change") << ""
                                   << "" << QStringList{"21:one", "21:two", "21:three", "21:four", "21:five"};
        // The new comment needs 8 + 3 + 1 = 12 bytes, so COMT grows from 48 to 60 and goes behind
        // the sound. The ANNO chunks move up, and the 48 bytes freed become padding that holds
        // SSND at 110. The comments are then read in the new chunk order, "four" first.
        QTest::newRow("a comment added")
            << "+new"
            << "FORM0+188{COMM12+26 ANNO38+12 ANNO50+12 JUNK62+48 SSND110+18~ COMT128+60}"
            << QStringList{"21:four", "21:five", "21:one", "21:two", "21:three", "21:new"};
        // Only the annotation goes, so COMT stays as it was and 12 bytes of padding take the place
        // of "four".
        QTest::newRow("an annotation's comment removed")
            << "-four"
            << "FORM0+128{COMM12+26 COMT38+48 ANNO86+12 JUNK98+12 SSND110+18~}"
            << QStringList{"21:one", "21:two", "21:three", "21:five"};
        // COMT is written again without the 12 bytes of "two", which gives 36.
        QTest::newRow("a comment chunk's comment removed")
            << "-two"
            << "FORM0+164{COMM12+26 ANNO38+12 ANNO50+12 JUNK62+48 SSND110+18~ COMT128+36}"
            << QStringList{"21:four", "21:five", "21:one", "21:three"};
    }

    void unchangedChunksStay()
    {
        QFETCH(QString, change);
        QFETCH(QString, after);
        QFETCH(QStringList, comments);
        const QByteArray file = form(comm() + comt({{1000, 0, "one"}, {1001, 0, "two"}, {1002, 0, "three"}})
                                     + chunk("ANNO", "four") + chunk("ANNO", "five") + ssnd("ab"));
        IoStream stream(file, QIODevice::ReadOnly);
        QObject parent;
        // Starts from what the reader returns, so that the tag differs from the file by the one
        // change alone.
        const QList<AudioTag *> tags =
            AiffStreamIo::instance()->readTags(&stream, {TagType::Aiff}, nullptr, &parent);
        QCOMPARE(tags.size(), 1);
        AudioTag *tag = tags.first();
        if (change.startsWith('+'))
            tag->addItem(new CommentTagItem(change.mid(1), ""));
        for (TagItem *item : tag->items(TagItemType::Comment)) {
            if (change.startsWith('-') && item->toString() == change.mid(1))
                tag->removeItem(item);
        }
        const QByteArray out = written(file, tag, {TagType::Aiff});
        if (after.isEmpty())
            QCOMPARE(out, file);
        else
            QCOMPARE(describeForm(out), after);
        QCOMPARE(readItems(out), comments);
        // Kept comments keep their time stamps.
        const QByteArray stamps = chunkData(out, "COMT");
        // The first record is still "one" in every row, and its time follows the two-byte count.
        QCOMPARE(stamps.mid(2, 4), be32(1000));
    }

    void timeStamps_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<quint32>("stamp");
        QTest::newRow("epoch") << QDateTime(QDate(1904, 1, 1), QTime(0, 0), QTimeZone::utc()) << quint32(0);
        // Stamps count seconds from 1904: 24107 days up to 1970, times 86400, is 2082844800.
        QTest::newRow("1970") << QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc())
                              << quint32(2082844800);
        QTest::newRow("other zone counted in UTC")
            << QDateTime(QDate(1970, 1, 1), QTime(2, 0), QTimeZone(7200)) << quint32(2082844800);
        // This moment is 2^32 seconds after the start of 1904, one more than 32 bits can hold.
        QTest::newRow("wraps after 2040")
            << QDateTime(QDate(2040, 2, 6), QTime(6, 28, 16), QTimeZone::utc()) << quint32(0);
    }

    void timeStamps()
    {
        QFETCH(QDateTime, time);
        QFETCH(quint32, stamp);
        QCOMPARE(AiffStreamIo::timeStamp(time), stamp);
    }

    void audioProperties_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<qint64>>("expected"); // channels, rate, bits, duration, bitrate, audio size
        QTest::addColumn<QString>("codec");          // codec id, name, full name, bitrate type, compression

        const QString pcm = "14/PCM/Pulse Code Modulation/0/1";
        // 441000 frames at 44100 Hz last 10000 ms. The audio size counts the two fields ahead of
        // the samples, 1764000 + 8, and the bitrate follows from it: 1764008 * 8 / 10 = 1411206
        // after cutting the fraction.
        QTest::newRow("pcm") << comm(2, 441000, 16) + ssnd(QByteArray(1764000, '\0'))
                             << QList<qint64>{2, 44100, 16, 10000, 1411206, 1764008} << pcm;
        // There is no sound chunk here, so audio size and bitrate are 0, while the duration still
        // comes from the common chunk.
        QTest::newRow("sowt in lower case") << comm(2, 44100, 16, extended(44100), "sowt" + QByteArray(2, 0))
                                            << QList<qint64>{2, 44100, 16, 1000, 0, 0} << pcm;
        // 100 frames at 8000 Hz are 12.5 ms, cut to 12. The bitrate uses the cut value: 12 bytes
        // are 96 bits, and 96 * 1000 / 12 = 8000.
        QTest::newRow("floating point")
            << comm(1, 100, 32, extended(8000), "fl32" + QByteArray(2, 0)) + ssnd("abcd")
            << QList<qint64>{1, 8000, 32, 12, 8000, 12}
            << "14/PCM/Pulse Code Modulation (floating point)/0/1";
        // The byte 5 is the length of the name "IMA 4", which is reported as both the short and
        // the full codec name.
        QTest::newRow("compressed") << comm(1, 8000, 4, extended(8000), "ima4" + QByteArray(1, 5) + "IMA 4")
                                    << QList<qint64>{1, 8000, 4, 1000, 0, 0} << "15/IMA 4/IMA 4/2/0";
        // 1000 * 6 = 6000 frames at 22254.5 Hz last 269 ms; the rate itself is cut to a whole
        // number.
        QTest::newRow("mac3 frames count six")
            << comm(1, 1000, 8, extended(22254.5454), "MAC3" + QByteArray(1, 1) + "M")
            << QList<qint64>{1, 22254, 8, 269, 0, 0} << "15/M/M/2/0";
        // Without a rate there is no duration, and with neither there is no bitrate; neither case
        // may end in a division by zero.
        QTest::newRow("rate 0") << comm(1, 1000, 8, extended(0)) + ssnd("ab")
                                << QList<qint64>{1, 0, 8, 0, 0, 10} << pcm;
        // An infinite rate is clamped; not-a-number is no rate at all.
        const QByteArray infinity = QByteArray::fromHex("7fff8000000000000000");
        const QByteArray nan = QByteArray::fromHex("7fffc000000000000000");
        // The clamp value is the largest int, and at that rate 1000 frames last less than a
        // millisecond.
        QTest::newRow("infinite rate")
            << comm(1, 1000, 8, infinity) << QList<qint64>{1, 2147483647, 8, 0, 0, 0} << pcm;
        QTest::newRow("nan rate") << comm(1, 1000, 8, nan) << QList<qint64>{1, 0, 8, 0, 0, 0} << pcm;
    }

    void audioProperties()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<qint64>, expected);
        QFETCH(QString, codec);
        // AIFC is used for plain PCM as well, so the codec comes from the common chunk and not
        // from the form type.
        const QByteArray file = form(body, "AIFC");
        IoStream stream(file, QIODevice::ReadOnly);
        const AudioProperties p = AiffStreamIo::instance()->readAudioProperties(&stream, nullptr);
        QVERIFY(p.valid);
        QCOMPARE(p.container, int(AudioContainer::Aiff));
        QCOMPARE(p.fileSize, qint64(file.size()));
        QCOMPARE(
            (QList<qint64>{p.channels, p.sampleRate, p.bitsPerSample, p.duration, p.bitrate, p.audioSize}),
            expected);
        QCOMPARE(QStringList({QString::number(p.codec), p.codecName, p.codecFullName,
                              QString::number(p.bitrateType), QString::number(p.compression)})
                     .join('/'),
                 codec);
    }

    void audioPropertyErrors_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<quint32>("code");
        QTest::newRow("no chunks") << form({}) << quint32(AiffStreamIo::NoChunksForProperties);
        QTest::newRow("no common chunk") << form(ssnd("ab")) << quint32(AiffStreamIo::NoCommonChunk);
        // One byte short of the 18 that the fixed fields need.
        QTest::newRow("common chunk of 17 bytes")
            << form(chunk("COMM", QByteArray(17, '\1'))) << quint32(AiffStreamIo::CommonChunkTooShort);
    }

    void audioPropertyErrors()
    {
        QFETCH(QByteArray, file);
        QFETCH(quint32, code);
        IoStream stream(file, QIODevice::ReadOnly);
        QCOMPARE(exceptionCode([&] { AiffStreamIo::instance()->readAudioProperties(&stream, nullptr); }),
                 code);
    }

    void id3Chunk()
    {
        QObject parent;
        AudioTag tag;
        tag.addItem(new TitleTagItem("id3 title"));
        IoStream scratch(QIODevice::ReadWrite);
        // The payload alone is taken, so that it can be wrapped under the lower-case id "id3 "
        // below. "ID3x" shares three letters with it and must neither be read nor replaced.
        const QByteArray id3 = AiffStreamIo::makeId3Chunk(&scratch, &tag, AiffSettings(), &parent)->data;
        const QByteArray file = form(comm() + ssnd("ab") + chunk("id3 ", id3) + chunk("ID3x", "none"));
        QCOMPARE(readItems(file, {TagType::Id3v2}), QStringList{"104:id3 title"});

        // Writing only the text chunks leaves the ID3v2 chunk; writing ID3v2 replaces it.
        AudioTag replacement;
        replacement.addItem(new TitleTagItem("new"));
        const QByteArray textsOnly = written(file, &replacement, {TagType::Aiff});
        // The text chunk's title is listed first and the untouched ID3v2 title second.
        QCOMPARE(readItems(textsOnly, {}), (QStringList{"104:new", "104:id3 title"}));
        const QByteArray both = written(textsOnly, &replacement);
        // With no limit on the types both places get the new title, and none of the old ID3v2
        // title is left.
        QCOMPARE(readItems(both, {}), (QStringList{"104:new", "104:new"}));
        QVERIFY(describeForm(both).contains("ID3x"));
        QCOMPARE(qFromBigEndian<quint32>(both.constData() + 4), quint32(both.size() - 8));
    }

    void tagErrors()
    {
        const QByteArray empty = form({});
        IoStream stream(empty, QIODevice::ReadWrite);
        QObject parent;
        QCOMPARE(exceptionCode([&] { AiffStreamIo::instance()->readTags(&stream, {}, nullptr, &parent); }),
                 quint32(AiffStreamIo::NoChunksToRead));
        stream.seek(0);
        QCOMPARE(exceptionCode([&] { AiffStreamIo::instance()->writeTags(&stream, nullptr, {}, nullptr); }),
                 quint32(AiffStreamIo::NoChunksToWrite));
        // The write has to fail before it changes the stream.
        QCOMPARE(stream.data(), empty);
        stream.seek(0);
        // When no type asked for belongs in an AIFF file, the result is empty and there is no
        // exception, even though this form has no chunks.
        QVERIFY(AiffStreamIo::instance()->readTags(&stream, {TagType::Ape}, nullptr, &parent).isEmpty());
    }
};

// A QCoreApplication is enough for these tests, so they run without a display.
QTEST_GUILESS_MAIN(TestAiff)
#include "tst_aiff.moc"
