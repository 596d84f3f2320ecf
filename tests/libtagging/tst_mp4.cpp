/*
 * Checks reading, rewriting and tag conversion of MP4 files on byte arrays built in memory.
 * Builder functions assemble nested boxes, Mp4StreamIo parses or rewrites them through an
 * IoStream, and helpers turn the outcome into short texts or layout numbers that are compared with
 * literals. Sizes and offsets in those literals follow from the builders, so changing a builder
 * changes many expected values. A stream has to be put back to its start between a read or write
 * and the next call on it. Expected failures are compared by the code of the thrown Exception.
 */
#include <QtTest>

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/lyricstagitem.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/datetimetagitem.h"
#include "libtagging/model/disctoctagitem.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/releasecountrytagitem.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/unknownmp4stringtagitem.h"
#include "libtagging/model/userdefinedtexttagitem.h"
#include "libtagging/mp4/mp4box.h"
#include "libtagging/mp4/mp4streamio.h"
#include "support_bytebuilder.h"

#include <QtEndian>

namespace {

// The size field counts its own four bytes and the four of the type, so an empty box has size 8
// and box("mdat", "m") starts with 00 00 00 09. The type has to be four bytes long, or the fixed 8
// no longer matches the bytes produced.
QByteArray box(const QByteArray &type, const QByteArray &payload = {})
{
    return be32(quint32(8 + payload.size())) + type + payload;
}

// A 32-bit size of 1 announces that the real size follows the type as 64 bits, which makes the
// header 16 bytes long. largeBox("abcd", "xyz") therefore takes 19 bytes and stores 19 in the wide
// field.
QByteArray largeBox(const QByteArray &type, const QByteArray &payload)
{
    return be32(1) + type + be64(quint64(16 + payload.size())) + payload;
}

// With a brand of four characters the payload is 4 + 4 + 8 = 16 bytes and the box 24. The number
// 24 stands in many tests as the place where the next box begins, so the length must not change.
QByteArray ftyp(const QByteArray &brand = "M4A ")
{
    return box("ftyp", brand + be32(0) + "M4A mp42");
}

// The payload is 8 + 8 + 10 = 26 bytes and the box 34, numbers that return in the expected trees
// and in the offset of the item list. QByteArray(8, '\0') is used because a string literal would
// end at its first zero.
QByteArray handler()
{
    return box("hdlr", QByteArray(8, '\0') + "mdirappl" + QByteArray(10, '\0'));
}

// The data box starts with four bytes of indicator and four zero bytes, so a value begins at byte
// 8 of its payload. Both headers and these eight bytes add 24 to the value: the title "abc" gives
// a 27-byte item holding a 19-byte data box.
QByteArray item(const QByteArray &type, const QByteArray &value, quint32 indicator = 1)
{
    return box(type, box("data", be32(indicator) + be32(0) + value));
}

// The payload has four zero bytes, the entry count at byte 4 and the entries from byte 8, the
// positions inspect() reads. Entries take eight bytes in a "co64" table and four in any other,
// where the cast drops the upper half of a larger value.
QByteArray table(const QByteArray &type, const QList<quint64> &entries)
{
    QByteArray payload = be32(0) + be32(quint32(entries.size()));
    for (quint64 e : entries)
        payload += type == "co64" ? be64(e) : be32(quint32(e));
    return box(type, payload);
}

// The nesting matches the path "moov.trak.mdia.minf.stbl" once the result is put into a moov box;
// the tests look up the chunk offset tables along that path.
QByteArray track(const QByteArray &tables)
{
    return box("trak", box("mdia", box("minf", box("stbl", tables))));
}

// The tree as text: type, "~" for a box left in the stream, its size, ":" and the length
// of its data, children in braces.
QString describe(const QList<Mp4Box *> &boxes)
{
    // Works depth first and prints the size stored in the box, not one summed up from the
    // children. After boxes were removed the old size is still shown, and a box that has not been
    // laid out shows -1.
    QStringList parts;
    for (const Mp4Box *b : boxes) {
        QString s = b->type + (b->loaded ? "" : "~") + QString::number(b->size);
        if (!b->data.isEmpty())
            s += ":" + QString::number(b->data.size());
        if (!b->children.isEmpty())
            s += "{" + describe(b->children) + "}";
        parts << s;
    }
    return parts.join(' ');
}

// The boxes belong to the local parent object and go away with it on return, so the text has to be
// complete before that. The null string says that the parsed range is the top level of a file;
// rewrite() passes "ilst" there to have its bytes taken as items.
QString parseDescription(const QByteArray &bytes)
{
    IoStream stream(bytes, QIODevice::ReadOnly);
    QObject parent;
    return describe(Mp4StreamIo::parseBoxes(&stream, stream.size(), QString(), &parent));
}

// A small MP4 file: ftyp, moov (a track whose chunk offsets point at bytes 0, 10 and 20 of
// the media payload, then udta.meta.ilst with the items and an optional free box), mdat.
struct Sample {
    // Raw bytes of the item boxes, placed into ilst as they are; empty gives a file with an empty
    // item list.
    QByteArray items;
    // The value includes the 8-byte header, so a size from 8 upwards is matched exactly by a
    // payload of metaFree - 8 bytes.
    int metaFree = 0; // size of a free box after ilst; 0 for none
    // Decides whether a growing moov can push the media data back; with the media in front, the
    // chunk offsets do not depend on the size of moov.
    bool moovFirst = true;
    // Thirty bytes in three runs of ten, so offsets 0, 10 and 20 hit '0', 'a' and 'K', and a plain
    // mdat box is 38 bytes long.
    QByteArray media = QByteArray("0123456789abcdefghijKLMNOPQRST");
    bool wideTable = false;
    bool largeMediaHeader = false;

    QByteArray build() const
    {
        // Builds moov for a given start of the media payload. The captured fields decide the table
        // type and the padding, while the argument changes the entry values alone, so the size of
        // the result is the same for any start.
        const auto moovWith = [&](qint64 payloadStart) {
            const QList<quint64> entries = {quint64(payloadStart), quint64(payloadStart + 10),
                                            quint64(payloadStart + 20)};
            QByteArray meta = be32(0) + handler() + box("ilst", items);
            QByteArray udta = box("meta", meta);
            if (metaFree)
                udta = box("meta", meta + box("free", QByteArray(metaFree - 8, 'x')));
            return box("moov", track(table(wideTable ? "co64" : "stco", entries)) + box("udta", udta));
        };
        const QByteArray mdat = largeMediaHeader ? largeBox("mdat", media) : box("mdat", media);
        const int header = largeMediaHeader ? 16 : 8;
        if (moovFirst) {
            // The offsets inside moov depend on where the media begins, which depends on the size
            // of moov. Building it once with start 0 gives that size, as entries have a fixed
            // width; the second build then gets the true start, 24 + moovSize + 8 with a plain
            // media header.
            const qint64 moovSize = moovWith(0).size();
            return ftyp() + moovWith(24 + moovSize + header) + mdat;
        }
        // With the media in front its payload starts at 24 + 8 = 32, or at 40 behind a 16-byte
        // header, whatever moov holds.
        return ftyp() + mdat + moovWith(24 + header);
    }
};

struct Layout {
    // Position of the header of the first mdat box, not of its payload; -1 remains when the file
    // has no such box.
    qint64 mediaOffset = -1;
    QByteArray media;
    QList<qint64> chunkOffsets; // relative to the media payload
    QString tree;
};

// Reduces a file to what a rewrite must preserve: the media bytes and where the chunk offsets
// point within them. The offsets are made relative to the payload, so a file whose media moved by
// any distance still gives 0, 10, 20 when its table was adjusted correctly. With several mdat
// boxes the first is the one measured.
Layout inspect(const QByteArray &bytes)
{
    Layout layout;
    IoStream stream(bytes, QIODevice::ReadOnly);
    QObject parent;
    auto *root = new Mp4Box(QString(), QByteArray(), &parent);
    root->appendChildren(Mp4StreamIo::parseBoxes(&stream, stream.size(), QString(), &parent));
    layout.tree = describe(root->children);
    const QList<Mp4Box *> media = Mp4StreamIo::findBoxes(root, "mdat");
    if (media.isEmpty())
        return layout;
    const Mp4Box *mdat = media.first();
    layout.mediaOffset = mdat->offset;
    // The header size is taken from the parsed box because it may be 8 or 16 bytes; a fixed 8
    // would shift all results for a file with a wide media header.
    const qint64 payload = mdat->offset + mdat->headerSize;
    layout.media = bytes.mid(payload, mdat->size - mdat->headerSize);
    for (const char *path : {"moov.trak.mdia.minf.stbl.stco", "moov.trak.mdia.minf.stbl.co64"}) {
        for (const Mp4Box *t : Mp4StreamIo::findBoxes(root, path)) {
            const bool wide = t->type == "co64";
            // The data of a table still has its four leading bytes, so the count is read at 4 and
            // the entries start at 8. In a wide table entry 1 is at 8 + 8 = 16, in a narrow one at
            // 12.
            const quint32 count = qFromBigEndian<quint32>(t->data.constData() + 4);
            for (quint32 i = 0; i < count; ++i) {
                const char *p = t->data.constData() + 8 + i * (wide ? 8 : 4);
                const qint64 e = wide ? qint64(qFromBigEndian<quint64>(p)) : qFromBigEndian<quint32>(p);
                layout.chunkOffsets << e - payload;
            }
        }
    }
    return layout;
}

// Rewrites bytes with a new item list holding the given raw item boxes (none: the tag is
// removed).
QByteArray rewrite(const QByteArray &bytes, const QList<QByteArray> &items, bool removeTag = false,
                   Mp4Settings settings = Mp4Settings())
{
    IoStream stream(bytes, QIODevice::ReadWrite);
    std::function<void(Mp4Box *)> fill;
    if (!removeTag) {
        // The items are parsed as content of "ilst", since in that place the parser loads boxes
        // and splits them into data boxes; even a free box gets children there. The list is passed
        // as the parent, so the new boxes outlive the local stream they were read from.
        fill = [&](Mp4Box *list) {
            for (const QByteArray &i : items) {
                IoStream in(i, QIODevice::ReadOnly);
                list->appendChildren(Mp4StreamIo::parseBoxes(&in, in.size(), "ilst", list));
            }
        };
    }
    Mp4StreamIo::rewriteFile(&stream, settings, fill);
    return stream.data();
}

// Returns 0 when nothing was thrown, which lets test rows state success and failure in one column.
// Exceptions of other types are not caught here and end the test function as unexpected ones.
quint32 codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.code;
    }
    return 0;
}

// The item list starts at byte 24 + 8 + 8 + 8 + 4 + 34 = 86, and the file ends with a 9-byte mdat
// box. There is no track and so no chunk offset table, which lets a save move the media freely.
QByteArray fileWithItems(const QByteArray &items)
{
    return ftyp() + box("moov", box("udta", box("meta", be32(0) + handler() + box("ilst", items))))
        + box("mdat", "m");
}

// A null mean leaves the mean box out, whereas an empty but non-null one would write a mean box
// without text. The name list may be empty or hold several names, to produce the irregular boxes
// the reader has to cope with.
QByteArray freeform(const QByteArray &mean, const QList<QByteArray> &names, const QByteArray &value)
{
    QByteArray payload;
    if (!mean.isNull())
        payload += box("mean", be32(0) + mean);
    for (const QByteArray &n : names)
        payload += box("name", be32(0) + n);
    return box("----", payload + box("data", be32(1) + be32(0) + value));
}

// "type:value" of every item of the MP4 tag read from bytes.
QStringList itemsOf(const QByteArray &bytes)
{
    IoStream stream(bytes, QIODevice::ReadOnly);
    QObject parent;
    QStringList result;
    for (const AudioTag *tag : Mp4StreamIo::instance()->readTags(&stream, {}, nullptr, &parent)) {
        for (const TagItem *i : tag->itemList()) {
            QString text = i->toString("[data]");
            if (i->type() == TagItemType::UnknownMp4Data)
                text = static_cast<const UnknownDataTagItem *>(i)->name + "="
                    + static_cast<const UnknownDataTagItem *>(i)->data.toHex();
            else if (i->type() == TagItemType::UnknownMp4String) {
                const auto *u = static_cast<const UnknownMp4StringTagItem *>(i);
                // Box type, mean and freeform name are separated by bars. An item from a mean of
                // "com.apple.iTunes" or from a box without one shows nothing between the bars, one
                // from "org.example" shows that name.
                text = u->name + "|" + u->mean + "|" + u->freeformName + "=" + u->value;
            } else if (i->type() == TagItemType::UserDefinedText)
                text = static_cast<const UserDefinedTextTagItem *>(i)->description + "=" + text;
            result << QString::number(i->type()) + ":" + text;
        }
    }
    return result;
}

// The item boxes of a file: "type text" for text items, "---- name=text" for freeform ones.
QStringList itemsOfFile(const QByteArray &bytes)
{
    IoStream in(bytes, QIODevice::ReadOnly);
    QObject parent;
    Mp4Box root{QString(), QByteArray()};
    root.appendChildren(Mp4StreamIo::parseBoxes(&in, in.size(), QString(), &parent));
    QStringList result;
    for (const Mp4Box *list : Mp4StreamIo::findBoxes(&root, "moov.udta.meta.ilst")) {
        for (const Mp4Box *i : list->children) {
            QString name;
            QString text;
            for (const Mp4Box *c : i->children) {
                if (c->type == "name")
                    name = QString::fromUtf8(c->data.mid(4));
                else if (c->type == "data")
                    text = QString::fromUtf8(c->data.mid(8));
            }
            // The null check tells an item without a name box from one with it; a freeform box is
            // thereby listed as "---- X=x" and a title as "nam" text behind its sign. The mean is
            // not shown.
            result << i->type + " " + (name.isNull() ? text : name + "=" + text);
        }
    }
    return result;
}

// The one tag of the stream's file, null for none or several; the stream stands at its start
// again, ready for the write.
AudioTag *theTag(IoStream &stream, QObject *parent)
{
    const QList<AudioTag *> tags = Mp4StreamIo::instance()->readTags(&stream, {}, nullptr, parent);
    stream.seek(0);
    return tags.size() == 1 ? tags.first() : nullptr;
}

// The item boxes written for tag, each as its type and the hex bytes of its payload.
QStringList writtenItems(const AudioTag *tag, const TaggingSettings *settings = nullptr)
{
    // The stream is local and writable; its bytes are parsed again through a second, read-only one
    // that starts at 0, which saves moving the first back.
    IoStream stream(fileWithItems({}), QIODevice::ReadWrite);
    Mp4StreamIo::instance()->writeTags(&stream, tag, {}, settings);
    IoStream in(stream.data(), QIODevice::ReadOnly);
    QObject parent;
    Mp4Box root{QString(), QByteArray()};
    root.appendChildren(Mp4StreamIo::parseBoxes(&in, in.size(), QString(), &parent));
    QStringList result;
    for (const Mp4Box *b : Mp4StreamIo::findBoxes(&root, "moov.udta.meta.ilst"))
        for (const Mp4Box *i : b->children) {
            QStringList parts;
            for (const Mp4Box *c : i->children)
                parts << c->type + "=" + c->data.toHex();
            result << i->type + " " + parts.join(' ');
        }
    return result;
}

// An audio specific config from (value, bit count) fields, most significant bit first.
QByteArray bits(const QList<QPair<quint32, int>> &fields)
{
    QByteArray out;
    int used = 0;
    for (const auto &[value, count] : fields) {
        for (int i = count - 1; i >= 0; --i) {
            // A new byte is begun when the count of used bits reaches a multiple of eight, before
            // the bit is set, so out has a last byte for the line that follows and an empty field
            // list returns an empty array.
            if (used % 8 == 0)
                out.append('\0');
            if ((value >> i) & 1)
                out[out.size() - 1] = char(out.at(out.size() - 1) | (0x80 >> (used % 8)));
            ++used;
        }
    }
    return out;
}

// Nests three descriptors, each a tag byte, a length byte and its content: 3 around 4 around 5. A
// length byte carries seven bits of length in this format, so contents must stay below 128 bytes.
// With a two-byte config the inner content is 17 bytes, the outer 22 and the box 36.
QByteArray esds(quint32 maximum, quint32 average, const QByteArray &config)
{
    // The length 5 is given because the literal contains zero bytes. With the two rates the fixed
    // part is 13 bytes long.
    QByteArray decoder = QByteArray("\x40\x15\0\0\0", 5) + be32(maximum) + be32(average);
    // A null config drops the innermost descriptor altogether, for the case where the decoder
    // gives no details.
    if (!config.isNull())
        decoder += "\x05" + QByteArray(1, char(config.size())) + config;
    const QByteArray es =
        be16(1) + QByteArray(1, '\0') + "\x04" + QByteArray(1, char(decoder.size())) + decoder;
    return box("esds", be32(0) + "\x03" + QByteArray(1, char(es.size())) + es);
}

// A file with one track holding the sample entry, a media header of timeScale and units
// (none when timeScale is negative) and a time-to-sample table.
QByteArray audioFile(const QByteArray &entry, qint64 timeScale, quint32 units, const QByteArray &stts)
{
    QByteArray mdia;
    // The time scale and the length in units follow three zero fields. A time scale of 0 still
    // writes the box, which is a different case from leaving it out with a negative value.
    if (timeScale >= 0)
        mdia += box("mdhd", be32(0) + be32(0) + be32(0) + be32(quint32(timeScale)) + be32(units) + be32(0));
    mdia += box("minf", box("stbl", box("stsd", be32(0) + be32(1) + entry) + stts));
    return ftyp()
        + box("moov", box("trak", box("mdia", box("hdlr", "vide"))) + box("trak", box("mdia", mdia)))
        + box("mdat", QByteArray(1000, 'x')) + box("mdat", QByteArray(984, 'y'));
}

// The fixed part is 28 bytes: the channel count at byte 16, the rate at byte 24, children behind.
// The rate is the whole part of a 16.16 number and so must not exceed 65535; 44100 fits, while a
// higher rate has to come from the decoder config.
QByteArray sampleEntry(const QByteArray &type, int channels, int rate, const QByteArray &children = {})
{
    return box(type,
               QByteArray(16, '\0') + be16(quint16(channels)) + QByteArray(6, '\0') + be16(quint16(rate))
                   + be16(0) + children);
}

// Records message codes from construction to destruction. It has to be created before the call
// under test and stay in scope until the codes are checked.
class CollectingLogger : public Logger
{
public:
    CollectingLogger() { setRegistered(true); }
    ~CollectingLogger() override { setRegistered(false); }
    void log(const LogMessage &message) override { codes.append(message.code); }
    QList<quint32> codes;
};

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot named with the ending
// _data fills the table for the slot without it, which then runs once per row and reads the
// columns with QFETCH by name and type.
class TestMp4 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs ahead of the test functions, and a failure here keeps them from running. The resource
    // file has to lie in the directory of the test program.
    void initTestCase()
    {
        // Languages are looked up in the tables of the core package.
        QVERIFY(QResource::registerResource(QCoreApplication::applicationDirPath() + "/libcore.rcc",
                                            QStringLiteral(":/libcore")));
    }

    // Box tree

    void parseKinds()
    {
        // Shows which boxes are opened. The first moov covers the metadata path, where meta and
        // its four leading bytes come before the children and a free box inside ilst is split like
        // an item. The second covers a track, where stsd has eight leading bytes and mp4a 28
        // before theirs. The three boxes at the end stay in the stream.
        const QByteArray bytes = ftyp()
            + box("moov",
                  box("udta",
                      box("meta",
                          be32(0) + handler()
                              + box("ilst",
                                    item("\xA9nam", "abc")
                                        + box("free", box("data", be32(1) + be32(0) + "x"))))))
            + box("moov",
                  track(box("stsd", be32(0) + be32(1) + box("mp4a", QByteArray(28, 'a') + box("esds", "e")))))
            + box("mdat", "media") + box("free", "ff") + box("skip", "s");
        // The sizes add up from the inside: ilst is 8 + 27 + 25 = 60, meta 8 + 4 + 34 + 60 = 106,
        // udta 114, moov 122. A difference in one inner box shows in all boxes around it.
        QCOMPARE(parseDescription(bytes),
                 QString("ftyp24:16 moov122{udta114{meta106:4{hdlr34:26 ilst60{\u00A9nam27{data19:11} "
                         "free25{data17:9}}}}} "
                         "moov101{trak93{mdia85{minf77{stbl69{stsd61:8{mp4a45:28{esds9:1}}}}}}} "
                         "mdat~13 free~10 skip~9"));
    }

    void parseRanges_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("tree");
        // A size of 0 is resolved to the bytes that are left, here 8 + 5 = 13, so the box does not
        // appear with the 0 it was stored with.
        QTest::newRow("size 0 runs to the end") << box("ftyp") + be32(0) + "mdat" + "12345"
                                                << "ftyp8 mdat~13";
        // The child claims 100 bytes but its parent ends after 18, so it is reduced to 10 with two
        // bytes of data. The free box behind shows that parsing goes on at the end of the parent
        // and not at the end the child claimed.
        QTest::newRow("child past its parent is cut")
            << box("moov", be32(100) + "abcd" + "xy") + box("free") << "moov18{abcd10:2} free~8";
        // Seven bytes cannot hold a header and are passed over without an error.
        QTest::newRow("fewer than 8 bytes left") << box("ftyp") + "1234567"
                                                 << "ftyp8";
        QTest::newRow("large size without its 8 bytes") << box("ftyp") + be32(1) + "mdat" + "1234567"
                                                        << "ftyp8";
        QTest::newRow("large size header") << largeBox("abcd", "xyz") + box("free") << "abcd19:3 free~8";
        // The meta box has two bytes where four leading bytes are expected. They become its data,
        // no children are looked for, and nothing is read past the end of the box.
        QTest::newRow("prefix longer than the box") << box("moov", box("meta", "ab")) << "moov18{meta10:2}";
        // Elsewhere a free box stays in the stream unread; within the item list it is loaded,
        // because other content may be found in it. The sizes are 17 for data, 25 for free and 33
        // for ilst.
        QTest::newRow("free inside ilst holds items")
            << box("ilst", box("free", box("data", "12345678z"))) << "ilst33{free25{data17:9}}";
    }
    void parseRanges()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, tree);
        QCOMPARE(parseDescription(bytes), tree);
    }

    // Sizes that would stall or reverse the parser, and runaway nesting, are refused.
    void parseHostile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("code");
        // A size of 4 would set the next position inside the header just read.
        QTest::newRow("size below the header")
            << box("ftyp") + be32(4) + "abcd" + QByteArray(8, 'x') << quint32(Mp4StreamIo::BoxSizeTooSmall);
        // The wide header takes 16 bytes by itself, so 15 is one below the smallest possible size.
        QTest::newRow("large size below its header")
            << be32(1) + "abcd" + be64(15) + QByteArray(8, 'x') << quint32(Mp4StreamIo::BoxSizeTooSmall);
        // As a signed 64-bit number this size is -16 and would lead backwards in the file; it is
        // reported like any other size that is too small.
        QTest::newRow("negative large size") << be32(1) + "abcd" + be64(quint64(-16)) + QByteArray(8, 'x')
                                             << quint32(Mp4StreamIo::BoxSizeTooSmall);
        // The limit lies between the two rows: 40 moov boxes around a free box are refused, 30 are
        // read. Since the parser descends once per level, a limit keeps a small crafted nesting
        // from using up the stack.
        QByteArray deep = box("free");
        for (int i = 0; i < 40; ++i)
            deep = box("moov", deep);
        QTest::newRow("nesting without end") << deep << quint32(Mp4StreamIo::NestingTooDeep);
        QByteArray fine = box("free");
        for (int i = 0; i < 30; ++i)
            fine = box("moov", fine);
        QTest::newRow("deep but allowed") << fine << quint32(0);
    }
    void parseHostile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, code);
        QCOMPARE(codeOf([&] { parseDescription(bytes); }), code);
    }

    // A path is compared by whole type names and with regard to case: "moo" finds nothing and
    // "id32" is left out of a search for "ID32". Slash and dot both separate the parts. Matches
    // come from all branches in the order of the file, here from three udta boxes in two moov
    // boxes.
    void findBoxes()
    {
        const QByteArray bytes =
            box("moov", box("udta", box("ID32", "a")) + box("udta", box("id32", "b") + box("ID32", "c")))
            + box("moov", box("udta", box("ID32", "d")));
        IoStream stream(bytes, QIODevice::ReadOnly);
        QObject parent;
        Mp4Box root{QString(), QByteArray()};
        root.appendChildren(Mp4StreamIo::parseBoxes(&stream, stream.size(), QString(), &parent));
        QVERIFY(Mp4StreamIo::findBoxes(&root, "moo").isEmpty());
        QCOMPARE(Mp4StreamIo::findBoxes(&root, "moov").size(), 2);
        QStringList found;
        for (const Mp4Box *b : Mp4StreamIo::findBoxes(&root, "moov/udta/ID32"))
            found << QString::fromLatin1(b->data);
        QCOMPARE(found, QStringList({"a", "c", "d"}));
        // Removing takes the boxes out of the tree without recounting the sizes: the first udta
        // still shows 17 although it is empty now. New sizes come about in layout().
        Mp4StreamIo::removeBoxes(&root, Mp4StreamIo::findBoxes(&root, "moov.udta.ID32"));
        QCOMPARE(describe(root.children), QString("moov51{udta17 udta26{id329:1}} moov25{udta17}"));
    }

    void layoutAndWrite()
    {
        // A loaded box reaching 2^32 bytes needs the 16-byte header; one byte less does not.
        for (const qint64 payload : {Mp4Box::largeSizeLimit - 8 - 8 - 1, Mp4Box::largeSizeLimit - 8 - 8}) {
            Mp4Box parent("moov", QByteArray());
            parent.appendChild(new Mp4Box("mdat", QByteArray(), false, 100, payload + 8, 8));
            qint64 position = 0;
            // position goes in as the start and comes out as the end. Starting at 0, it must equal
            // the returned size.
            const qint64 size = parent.layout(position);
            QCOMPARE(position, size);
            const bool large = payload + 16 >= Mp4Box::largeSizeLimit;
            // Reaching the limit adds 8 bytes, so the size becomes 2^32 + 8 and the child starts
            // at 16 instead of 8. The child itself is 8 bytes below the limit and keeps its short
            // header.
            QCOMPARE(size, payload + 16 + (large ? 8 : 0));
            QCOMPARE(parent.children.first()->newOffset, large ? 16 : 8);
            QCOMPARE(parent.headerBytes(),
                     large ? be32(1) + "moov" + be64(quint64(size)) : be32(quint32(size)) + "moov");
        }

        // This box stands for bytes that are still in the stream. Setting data on it has no
        // effect: the size stays 20 and no data is held.
        Mp4Box free("free", QByteArray(), false, 0, 20, 8);
        free.setData("abc");
        QCOMPARE(free.size, 20);
        QVERIFY(free.data.isEmpty());

        QObject owner;
        // A free box cannot be smaller than its header, so 8 gives one without content and 7 is
        // refused.
        const Mp4Box *empty = Mp4StreamIo::makeFreeBox(8, &owner);
        QCOMPARE(empty->size, 8);
        QVERIFY(empty->data.isEmpty());
        QCOMPARE(codeOf([] { Mp4StreamIo::makeFreeBox(7, nullptr); }), quint32(Mp4Box::InvalidFreeBoxSize));

        Mp4Box moov("moov", "ab");
        moov.appendChild(new Mp4Box("free", QByteArray(2, 'z')));
        qint64 position = 0;
        // layout() has to run before write(), as it sets the positions and sizes the header is
        // written from. The data of moov, "ab", goes in front of its children.
        moov.layout(position);
        IoStream out(QIODevice::ReadWrite);
        moov.write(&out);
        QCOMPARE(out.data(), box("moov", "ab" + box("free", "zz")));
        // Laid out from 0, written elsewhere: refused before anything is written.
        IoStream shifted(QByteArray(4, '\0'), QIODevice::ReadWrite);
        shifted.seek(4);
        QCOMPARE(codeOf([&] { moov.write(&shifted); }), quint32(Mp4Box::WrongWritePosition));
        QCOMPARE(shifted.size(), 4);
    }

    // File structure

    void checkFileType_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("code");
        QTest::newRow("M4A") << ftyp("M4A ") << quint32(0);
        QTest::newRow("isom") << ftyp("isom") << quint32(0);
        QTest::newRow("lower case m4a") << ftyp("m4a ") << quint32(Mp4StreamIo::UnknownBrand);
        // The brand that counts is the main one at the start of the box. A known brand among the
        // compatible ones behind it does not help, and the comparison respects case, as the row
        // before shows.
        QTest::newRow("compatible brand only")
            << box("ftyp", "qt  " + be32(0) + "M4A ") << quint32(Mp4StreamIo::UnknownBrand);
        QTest::newRow("no ftyp") << box("moov") << quint32(Mp4StreamIo::NoFileTypeBox);
    }
    void checkFileType()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, code);
        IoStream stream(bytes, QIODevice::ReadOnly);
        QObject parent;
        Mp4Box root{QString(), QByteArray()};
        root.appendChildren(Mp4StreamIo::parseBoxes(&stream, stream.size(), QString(), &parent));
        QCOMPARE(codeOf([&] { Mp4StreamIo::checkFileType(&stream, &root); }), code);
    }

    // Creates the missing tail of a path and reports by how many bytes the file grows. The part
    // that exists is reused, and a meta box made on the way gets its four leading bytes and a
    // handler box, though the path names no handler.
    void createBoxPath()
    {
        IoStream stream(QIODevice::ReadWrite);
        Mp4Box root{QString(), QByteArray()};
        root.appendChild(new Mp4Box("moov", QByteArray()));
        int added = -1;
        Mp4Box *list = Mp4StreamIo::createBoxPath(&stream, &root, "moov.udta.meta.ilst", added);
        QCOMPARE(list->type, QString("ilst"));
        // The sum is udta 8, meta 12, handler 34 and ilst 8, thus 62. The moov box existed before
        // and is not counted.
        QCOMPARE(added, 8 + 12 + 34 + 8);
        QCOMPARE(describe(root.children), QString("moov-1{udta-1{meta-1:4{hdlr-1:26 ilst-1}}}"));
        // A path that is there in full is an error and not a silent success, so callers have to
        // search first. A path of one part is refused before that, as it names no parent to create
        // in.
        QCOMPARE(codeOf([&] { Mp4StreamIo::createBoxPath(&stream, &root, "moov.udta", added); }),
                 quint32(Mp4StreamIo::BoxPathExists));
        QCOMPARE(codeOf([&] { Mp4StreamIo::createBoxPath(&stream, &root, "moo", added); }),
                 quint32(Mp4StreamIo::BoxPathTooShort));
    }

    // Rewriting: where padding goes, when the media data moves, and that its chunk offsets
    // keep pointing at the same bytes.
    void padding_data()
    {
        QTest::addColumn<int>("metaFree");
        QTest::addColumn<int>("growth");
        QTest::addColumn<int>("preferred");
        QTest::addColumn<bool>("mediaStays");
        QTest::addColumn<int>("newFree"); // size of the free box in meta after writing, 0 none
        // The leftover is the old free box minus the growth: 2048 - 100 = 1948. It is kept as the
        // new free box when it is a valid size, and the media data does not have to move.
        QTest::newRow("growth within the padding") << 2048 << 100 << 2048 << true << 1948;
        // With a leftover of 0 the free box disappears and the media still stays, since nothing is
        // between ilst and the end of moov any more.
        QTest::newRow("exactly the free space") << 2048 << 2048 << 2048 << true << 0;
        QTest::newRow("no change") << 2048 << 0 << 2048 << true << 2048;
        QTest::newRow("shrinking grows the padding") << 2048 << -40 << 2048 << true << 2088;
        // 2048 - 2044 = 4 bytes are too few for a header and cannot stay unused either, so the
        // media moves and the preferred padding is put in.
        QTest::newRow("leftover too small for a box") << 2048 << 2044 << 2048 << false << 2048;
        // The maximum is not set by the test and comes from the default settings. The row above
        // that leaves 2088 bytes is accepted, 9000 is not, so the default has to lie between them.
        QTest::newRow("leftover above the maximum") << 9000 << 0 << 2048 << false << 2048;
        QTest::newRow("more than the free space") << 2048 << 3000 << 2048 << false << 2048;
        // A preferred size of 0 means no free box at all, unlike 3 in the next row, which is
        // raised to 8.
        QTest::newRow("more, no preferred padding") << 2048 << 3000 << 0 << false << 0;
        // A free box is at least its header: a smaller preferred size gives an empty box.
        QTest::newRow("more, preferred below a box") << 2048 << 3000 << 3 << false << 8;
        QTest::newRow("leftover too small, preferred below a box") << 2048 << 2044 << 7 << false << 8;
        QTest::newRow("no free space at all") << 0 << 10 << 2048 << false << 2048;
    }
    // Replaces a title of 100 letters by one of 100 + growth letters. Other letters are used for
    // the new text, so leftovers of the old one would show up in the second save or in the tree.
    void padding()
    {
        QFETCH(int, metaFree);
        QFETCH(int, growth);
        QFETCH(int, preferred);
        QFETCH(bool, mediaStays);
        QFETCH(int, newFree);
        Sample sample;
        sample.items = item("\xA9nam", QByteArray(100, 't'));
        sample.metaFree = metaFree;
        const QByteArray before = sample.build();
        const Layout old = inspect(before);
        Mp4Settings settings;
        settings.preferredPaddingSize = preferred;
        const QByteArray after =
            rewrite(before, {item("\xA9nam", QByteArray(100 + growth, 'n'))}, false, settings);
        const Layout now = inspect(after);
        // Compares the positions of the media box before and after. Equality is required for rows
        // where it stays, and a difference for rows where it moves: both a needless and a missing
        // move fail.
        QVERIFY2((now.mediaOffset == old.mediaOffset) == mediaStays, qPrintable(old.tree + "\n" + now.tree));
        QCOMPARE(now.media, sample.media);
        QCOMPARE(now.chunkOffsets, QList<qint64>({0, 10, 20}));
        // The four numbers are the sizes of ilst, item and data box and the length of the data.
        // For a growth of 100 the text is ilst232, the item 224, data216:208, then free~1948.
        // Without a free box the four closing braces prove that ilst is the last box in meta.
        QVERIFY2(now.tree.contains(newFree ? QString("ilst%1{\u00A9nam%2{data%3:%4}} free~%5")
                                                 .arg(100 + growth + 32)
                                                 .arg(100 + growth + 24)
                                                 .arg(100 + growth + 16)
                                                 .arg(100 + growth + 8)
                                                 .arg(newFree)
                                           : QString("ilst%1{\u00A9nam%2{data%3:%4}}}}")
                                                 .arg(100 + growth + 32)
                                                 .arg(100 + growth + 24)
                                                 .arg(100 + growth + 16)
                                                 .arg(100 + growth + 8)),
                 qPrintable(now.tree));
        // The file has to end right behind the media payload, so no old bytes remain at the end
        // when the content became shorter or moved.
        QCOMPARE(after.size(), now.mediaOffset + 8 + sample.media.size());
        // A second save of the same items changes nothing.
        QCOMPARE(rewrite(after, {item("\xA9nam", QByteArray(100 + growth, 'n'))}, false, settings), after);
    }

    void moovAfterMedia()
    {
        Sample sample;
        sample.moovFirst = false;
        sample.items = item("\xA9nam", "old");
        // Free boxes before the media data become one box of their total size there.
        QByteArray before = sample.build();
        // The two boxes take 16 and 12 bytes and are inserted behind ftyp, at byte 24. This shifts
        // the media without changing the table, so the chunk offsets are compared in the second
        // half, where the file is used as built.
        before.insert(24, box("free", "12345678") + box("free", "abcd"));
        const QByteArray after = rewrite(before, {item("\xA9nam", QByteArray(500, 'n'))});
        const Layout now = inspect(after);
        // The merged box of 28 bytes keeps the media at 24 + 28 = 52, although moov behind it grew
        // by almost 500 bytes. What follows the media can grow without moving it.
        QCOMPARE(now.mediaOffset, 24 + 28);
        QVERIFY2(now.tree.startsWith("ftyp24:16 free~28 mdat~38 moov"), qPrintable(now.tree));
        QCOMPARE(now.media, sample.media);
        QVERIFY2(!now.tree.contains("free2048"), qPrintable(now.tree));

        // Without free space in front nothing is inserted.
        const QByteArray plain = sample.build();
        // Here moov is last and the media directly behind ftyp, so there is no room to keep and
        // none is made; the media must still start at 24.
        const Layout plainNow = inspect(rewrite(plain, {item("\xA9nam", QByteArray(500, 'n'))}));
        QVERIFY2(plainNow.tree.startsWith("ftyp24:16 mdat~38 moov"), qPrintable(plainNow.tree));
        QCOMPARE(plainNow.chunkOffsets, QList<qint64>({0, 10, 20}));
    }

    void removeTag()
    {
        Sample sample;
        sample.items = item("\xA9nam", QByteArray(200, 't'));
        sample.metaFree = 100;
        const QByteArray before = sample.build();
        const Layout old = inspect(before);
        const QByteArray after = rewrite(before, {}, true);
        const Layout now = inspect(after);
        // The freed bytes stand before the media data as one top-level free box.
        QCOMPARE(now.mediaOffset, old.mediaOffset);
        // The item box takes 224 bytes and ilst 232; with the free box of 100 that gives 332. The
        // braces before it close meta, udta and moov: the handler and the boxes around it stay,
        // and just the list and its padding are turned into free space.
        QVERIFY2(now.tree.contains("}}} free~332 mdat"), qPrintable(now.tree));
        QVERIFY(!now.tree.contains("ilst"));
        QCOMPARE(now.chunkOffsets, QList<qint64>({0, 10, 20}));
    }

    void withoutMediaOrMoov()
    {
        // No media data: no padding, and the file ends after the last box.
        const QByteArray noMedia = ftyp()
            + box("moov",
                  box("udta",
                      box("meta",
                          be32(0) + handler() + box("ilst", item("\xA9nam", "a"))
                              + box("free", QByteArray(92, '\0')))))
            + box("free", "tail");
        const QByteArray after = rewrite(noMedia, {item("\xA9nam", "b")});
        QCOMPARE(
            after,
            ftyp()
                + box("moov",
                      box("udta", box("meta", be32(0) + handler() + box("ilst", item("\xA9nam", "b"))))));
    }

    // A file without a movie box, or whose top-level boxes claim more than the file holds (cut
    // short), is refused as it is, before a byte changes: removing tags too.
    void incompleteFileRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("code");
        const QByteArray moov =
            box("moov", box("udta", box("meta", be32(0) + handler() + box("ilst", item("\xA9nam", "a")))));
        // Taking three bytes off the end leaves the last box with a size that claims three more
        // than the file has. The lambda takes its argument by value, so the array passed in stays
        // whole.
        const auto cut = [](QByteArray bytes) {
            bytes.chop(3);
            return bytes;
        };
        // This file is complete in itself; it is refused because there is nowhere to put a tag.
        QTest::newRow("no movie box") << ftyp() + box("mdat", "data") << quint32(Mp4StreamIo::NoMovieBox);
        QTest::newRow("media cut short")
            << cut(ftyp() + moov + box("mdat", "sound data")) << quint32(Mp4StreamIo::BoxCutShort);
        QTest::newRow("media of 64-bit size cut short")
            << cut(ftyp() + moov + largeBox("mdat", "sound data")) << quint32(Mp4StreamIo::BoxCutShort);
        QTest::newRow("movie box cut short")
            << cut(ftyp() + box("mdat", "sound data") + moov) << quint32(Mp4StreamIo::BoxCutShort);
    }
    void incompleteFileRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, code);
        AudioTag tag;
        tag.addItem(new TitleTagItem(QStringLiteral("b")));
        // A null tag asks for removal. Both kinds of call get a stream of their own and must leave
        // the bytes as they were, so the check has to come before the first write.
        for (const AudioTag *written : {&tag, static_cast<AudioTag *>(nullptr)}) {
            IoStream stream(bytes, QIODevice::ReadWrite);
            QCOMPARE(codeOf([&] { Mp4StreamIo::instance()->writeTags(&stream, written, {}, nullptr); }),
                     code);
            QCOMPARE(stream.data(), bytes);
        }
    }

    // Each chunk offset moves with the media box that held it as parsed, once, whatever
    // the number of media boxes that move.
    void severalMediaBoxes()
    {
        const QByteArray mediaA = "AAAAAAAAAA";
        const QByteArray mediaB = "BBBBBBBBBBBBBBBBBBBB";
        // Layout: ftyp(24) moov(...) mdat A, mdat B; entries at the start of each payload and
        // one just before B's header (inside A).
        const auto build = [&](qint64 moovSize) {
            const qint64 a = 24 + moovSize + 8;
            const qint64 b = a + mediaA.size() + 8;
            const QByteArray moov = box("moov",
                                        track(table("stco", {quint64(a), quint64(a + 9), quint64(b)})
                                              + table("co64", {quint64(b + 19)}))
                                            + box("udta", box("meta", be32(0) + handler() + box("ilst"))));
            return ftyp() + moov + box("mdat", mediaA) + box("mdat", mediaB);
        };
        // The first call finds the size of moov: total minus ftyp (24), box A (18) and box B (28).
        // It does not depend on the entries, so the second call places them correctly.
        const QByteArray before = build(build(0).size() - 24 - (8 + mediaA.size()) - (8 + mediaB.size()));
        // There is no padding in this file, so a title of 5000 letters moves both media boxes and
        // two shifts have to be kept apart for the table entries.
        const QByteArray after = rewrite(before, {item("\xA9nam", QByteArray(5000, 'n'))});
        IoStream stream(after, QIODevice::ReadOnly);
        QObject parent;
        Mp4Box root{QString(), QByteArray()};
        root.appendChildren(Mp4StreamIo::parseBoxes(&stream, stream.size(), QString(), &parent));
        const QList<Mp4Box *> media = Mp4StreamIo::findBoxes(&root, "mdat");
        QCOMPARE(media.size(), 2);
        const QByteArray stco = Mp4StreamIo::findBoxes(&root, "moov.trak.mdia.minf.stbl.stco").first()->data;
        const QByteArray co64 = Mp4StreamIo::findBoxes(&root, "moov.trak.mdia.minf.stbl.co64").first()->data;
        // Checked against the letter as well as the number, so the entry is known to hit the
        // content and not merely to agree with a computed offset.
        QCOMPARE(after.at(qFromBigEndian<quint32>(stco.constData() + 8)), 'A');
        QCOMPARE(qFromBigEndian<quint32>(stco.constData() + 8), quint32(media.at(0)->offset + 8));
        QCOMPARE(qFromBigEndian<quint32>(stco.constData() + 12), quint32(media.at(0)->offset + 8 + 9));
        QCOMPARE(qFromBigEndian<quint32>(stco.constData() + 16), quint32(media.at(1)->offset + 8));
        QCOMPARE(qFromBigEndian<quint64>(co64.constData() + 8), quint64(media.at(1)->offset + 8 + 19));
        QCOMPARE(after.mid(media.at(0)->offset + 8, 10), mediaA);
        QCOMPARE(after.mid(media.at(1)->offset + 8, 20), mediaB);
    }

    void largeMediaHeaderKept()
    {
        Sample sample;
        sample.largeMediaHeader = true;
        sample.wideTable = true;
        const QByteArray before = sample.build();
        // The media box is 46 bytes long and would fit a short header. Changing the header would
        // move the payload relative to the box and alter more than the position, so the size field
        // of 1 has to be found again at the new place.
        const QByteArray after = rewrite(before, {item("\xA9nam", QByteArray(3000, 'n'))});
        const Layout now = inspect(after);
        QVERIFY(now.mediaOffset != inspect(before).mediaOffset);
        QCOMPARE(after.mid(now.mediaOffset, 8), be32(1) + "mdat");
        QCOMPARE(now.media, sample.media);
        QCOMPARE(now.chunkOffsets, QList<qint64>({0, 10, 20}));
        QCOMPARE(after.size(), now.mediaOffset + 16 + sample.media.size());
    }

    // A free box that is not removed (inside a track) and has to move gets its header
    // written and its payload cleared.
    void movedFreeBoxInTrack()
    {
        const QByteArray stale(40, 's');
        const auto build = [&](qint64 payloadStart) {
            // The top-level free box gives 16 bytes that the rewrite can take up. The free box
            // within the track is not the padding of the tag, and its 40 bytes of "s" are old
            // content that must not be carried along.
            return ftyp() + box("free", "12345678")
                + box("moov",
                      box("trak",
                          box("free", stale)
                              + box("mdia", box("minf", box("stbl", table("stco", {quint64(payloadStart)})))))
                          + box("udta", box("meta", be32(0) + handler() + box("ilst"))))
                + box("mdat", "media");
        };
        // The payload is the last five bytes of the file, so its start is the total size minus 5.
        const QByteArray before = build(build(0).size() - 5);
        const QByteArray after = rewrite(before, {item("\xA9nam", "x")});
        const int at = after.indexOf("free", 24);
        QVERIFY(at > 0);
        // The search starts behind ftyp and finds the first free box left, and the size field is
        // four bytes before the name. The comparison fails if the 16-byte box is still in front,
        // if the header was not written, or if a byte of the old content remains.
        QCOMPARE(after.mid(at - 4, 8 + 40), box("free", QByteArray(40, '\0')));
        const Layout now = inspect(after);
        QCOMPARE(now.media, QByteArray("media"));
        QCOMPARE(now.chunkOffsets, QList<qint64>({0}));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("growth");
        QTest::addColumn<quint32>("code");
        // The padding is 8 + 92 = 100 bytes. Fragments carry positions outside the tables this
        // code adjusts, so such a file may be changed as long as the media stays: a growth of 50
        // fits, 200 does not.
        const QByteArray fragmented = ftyp()
            + box("moov",
                  box("mvex", "x")
                      + box(
                          "udta",
                          box("meta", be32(0) + handler() + box("ilst") + box("free", QByteArray(92, '\0')))))
            + box("moof", "fragment") + box("mdat", "media");
        QTest::newRow("fragmented, fits the padding") << fragmented << 50 << quint32(0);
        QTest::newRow("fragmented, data would move")
            << fragmented << 200 << quint32(Mp4StreamIo::FragmentedDataMoves);
        // The count says 3 but one entry follows. With a growth of 30 and no padding the table has
        // to be adjusted, and reading three entries would go past its data.
        QByteArray shortTable =
            ftyp() + box("moov", track(box("stco", be32(0) + be32(3) + be32(1)))) + box("mdat", "m");
        QTest::newRow("chunk offset table too short")
            << shortTable << 30 << quint32(Mp4StreamIo::ChunkOffsetTableShort);
    }
    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, growth);
        QFETCH(quint32, code);
        IoStream stream(bytes, QIODevice::ReadWrite);
        const quint32 thrown = codeOf([&] {
            // growth is the size of the whole new item box, 24 of which are headers and the
            // indicator: 50 gives a text of 26 letters. A growth of 0 would leave the list empty.
            Mp4StreamIo::rewriteFile(&stream, Mp4Settings(), [&](Mp4Box *list) {
                if (growth)
                    list->appendChild(Mp4StreamIo::makeTextBox(QString::fromLatin1("\xA9nam"),
                                                               QString(growth - 24, 'g'), -1, nullptr));
            });
        });
        QCOMPARE(thrown, code);
        // After a refusal the stream must hold its old bytes, so the obstacles are found before
        // anything is written.
        if (code)
            QCOMPARE(stream.data(), bytes);
    }

    void chunkOffsetOverflow()
    {
        // The media data sits right behind moov; an entry into it near 2^32 cannot move.
        const QByteArray bytes =
            ftyp() + box("moov", track(table("stco", {quint64(0xFFFFFFFF)}))) + box("mdat", "m");
        IoStream stream(bytes, QIODevice::ReadWrite);
        // The media box is made by hand, because the position needed is far behind the real file.
        // It covers 0xFFFFFFF0 to 0x10000000F, which includes the entry 0xFFFFFFFF.
        Mp4Box media("mdat", QByteArray(), false, 0xFFFFFFF0, 0x20, 8);
        Mp4Box root{QString(), QByteArray()};
        IoStream in(bytes, QIODevice::ReadOnly);
        QObject parent;
        root.appendChildren(Mp4StreamIo::parseBoxes(&in, in.size(), QString(), &parent));
        // The new position is 8 higher, so the entry would become 0x100000007 and no longer fit
        // into 32 bits. The fields are set directly in place of a layout() call.
        media.newOffset = 0xFFFFFFF8;
        media.newHeaderSize = 8;
        QCOMPARE(codeOf([&] { Mp4StreamIo::shiftChunkOffsets(&stream, &root, {&media}); }),
                 quint32(Mp4StreamIo::ChunkOffsetOutOfRange));
    }

    // The media data moves through the stream in bounded blocks: a file stream with a tiny
    // block size gives the same bytes as a memory rewrite.
    void blockMoveOnFile()
    {
        Sample sample;
        sample.media = QByteArray();
        // The letters repeat after 26, so a block of 97 bytes that is lost or written twice shifts
        // the pattern and is noticed: 97 is no multiple of 26.
        for (int i = 0; i < 5000; ++i)
            sample.media += char('a' + i % 26);
        sample.items = item("\xA9nam", "x");
        const QByteArray before = sample.build();
        const QByteArray expected = rewrite(before, {item("\xA9nam", QByteArray(4000, 'n'))});
        QTemporaryDir dir;
        const QString path = dir.filePath("a.m4a");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        {
            // At least 52 blocks are needed for 5000 bytes. The scopes matter: the file is closed
            // before the stream opens it, and the stream is gone, with its data written, before
            // the file is read back.
            IoStream stream(path, QIODevice::ReadWrite);
            stream.setBlockSize(97);
            Mp4StreamIo::rewriteFile(&stream, Mp4Settings(), [](Mp4Box *list) {
                list->appendChild(Mp4StreamIo::makeTextBox(QString::fromLatin1("\xA9nam"), QString(4000, 'n'),
                                                           -1, nullptr));
            });
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        QCOMPARE(written, expected);
        QCOMPARE(inspect(expected).media, sample.media);
    }

    // Item list

    void readItems_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("title") << item("\xA9nam", "abc") << QStringList{"104:abc"};
        // Several data boxes in one item give several tag items in their order, and not one joined
        // text.
        QTest::newRow("two data boxes")
            << box("\xA9nam", box("data", be32(1) + be32(0) + "a") + box("data", be32(1) + be32(0) + "b"))
            << QStringList{"104:a", "104:b"};
        QTest::newRow("only spaces") << item("\xA9nam", "  ") << QStringList{};
        QTest::newRow("data box without value")
            << box("\xA9nam", box("data", be32(1) + be32(0))) << QStringList{};
        // The first byte of the data is a version, and 1 is not understood. The item is then kept
        // as unknown data with all of its bytes, the letter included, instead of being read as
        // text.
        QTest::newRow("version 1") << box("\xA9nam", box("data", be32(0x01000001) + be32(0) + "x"))
                                   << QStringList{"116:\u00A9nam=010000010000000078"};
        // The value has four 16-bit fields, with the number in the second and the count in the
        // third. They become two items, type 108 for the number and 106 for the count.
        QTest::newRow("track pair") << item("trkn", be16(0) + be16(5) + be16(12) + be16(0), 0)
                                    << QStringList{"108:5", "106:12"};
        QTest::newRow("track count only")
            << item("trkn", be16(0) + be16(0) + be16(12) + be16(0), 0) << QStringList{"106:12"};
        // Numbers that give no item, or none that writes them again, stay as they were stored.
        QTest::newRow("track pair too short kept") << item("trkn", be16(0) + be16(5) + "\x00", 0)
                                                   << QStringList{"116:trkn=000000000000000000000005"};
        QTest::newRow("disc pair") << item("disk", be16(0) + be16(1) + be16(2), 21)
                                   << QStringList{"30:1", "28:2"};
        // Genre numbers start at 1 here, so 1 is the first name of the list. 0 and 300 lie outside
        // it, and 200 has no name in it; all three are kept in their stored form.
        QTest::newRow("genre 1") << item("gnre", be16(1), 0) << QStringList{"48:Blues"};
        QTest::newRow("genre 0 and 300 kept")
            << item("gnre", be16(0), 0) + item("gnre", be16(300), 0)
            << QStringList{"116:gnre=00000000000000000000", "116:gnre=0000000000000000012c"};
        QTest::newRow("genre without name kept")
            << item("gnre", be16(200), 0) << QStringList{"116:gnre=000000000000000000c8"};
        // Stored ratings run from 1 to 100 and are mapped to 0.0 to 1.0 by (stored - 1) / 99. The
        // values 0 and 101 have no place on that scale.
        QTest::newRow("rating ends, numbers beyond kept")
            << item("rate", be16(1), 21) + item("rate", be16(100), 21) + item("rate", be16(0), 21)
                + item("rate", be16(101), 21)
            << QStringList{"87:0.000000", "87:1.000000", "116:rate=00000015000000000000",
                           "116:rate=00000015000000000065"};
        // 2 means clean and gives the item value 0, 1 means explicit and gives 1. Turning 0 or 4
        // into either would change the file at the next save.
        QTest::newRow("clean and explicit, none and 4 kept")
            << item("rtng", "\x02", 21) + item("rtng", QByteArray(1, '\0'), 21) + item("rtng", "\x01", 21)
                + item("rtng", "\x04", 21)
            << QStringList{"40:0", "116:rtng=000000150000000000", "40:1", "116:rtng=000000150000000004"};
        // Writing this flag takes one byte, so a two-byte value could not be written back as it
        // was and is kept raw; a tempo of 0 gives no item.
        QTest::newRow("tempo 0 and a wide flag kept")
            << item("tmpo", be16(0), 21) + item("cpil", be16(1), 21)
            << QStringList{"116:tmpo=00000015000000000000", "116:cpil=00000015000000000001"};
        // The indicator 1 marks text, so the box is not taken for a picture but kept as an unknown
        // text under its box type.
        QTest::newRow("picture box as text") << item("covr", "abc") << QStringList{"117:covr||=abc"};
        QTest::newRow("unknown number box")
            << item("xyzw", be16(7), 21) << QStringList{"116:xyzw=00000015000000000007"};
        QTest::newRow("freeform with iTunes mean")
            << freeform("com.apple.iTunes", {"MusicBrainz Album Id"}, "id") << QStringList{"5:id"};
        // Upper case and underscores in the name lead to the same item type as the spelling with
        // spaces, and the missing mean does not matter.
        QTest::newRow("freeform without mean, other spelling")
            << freeform(QByteArray(), {"MUSICBRAINZ_ALBUM_ID"}, "id") << QStringList{"5:id"};
        QTest::newRow("freeform of another program")
            << freeform("org.example", {"Thing"}, "v") << QStringList{"117:----|org.example|Thing=v"};
        // The value is taken once for each name, so one box results in two items of different
        // types.
        QTest::newRow("freeform with two names")
            << freeform("com.apple.iTunes", {"MOOD", "Label"}, "v") << QStringList{"62:v", "91:v"};
        QTest::newRow("freeform without name") << freeform("com.apple.iTunes", {}, "v") << QStringList{};
        // A name under this mean that belongs to no item type becomes a user defined text (121)
        // with the name as its description, whereas one under another mean stays an unknown text
        // (117).
        QTest::newRow("freeform of no item type")
            << freeform("com.apple.iTunes", {"My Field!"}, "v") << QStringList{"121:My Field!=v"};
        // As text, the pair is split at the slash into the same two item types that the binary
        // track box gives.
        QTest::newRow("freeform track number")
            << freeform("com.apple.iTunes", {"TRACKNUMBER"}, "3/9") << QStringList{"108:3", "106:9"};
        // The sign and "day" are separate literals because the compiler would read the letters d
        // and a as further hex digits of the escape. The zone is not part of the value the item
        // shows.
        QTest::newRow("date with zone") << item("\xA9"
                                                "day",
                                                "2011-02-03T04:05:06Z")
                                        << QStringList{"94:2011-02-03T04:05:06"};
    }
    void readItems()
    {
        QFETCH(QByteArray, items);
        QFETCH(QStringList, expected);
        QStringList got = itemsOf(fileWithItems(items));
        QCOMPARE(got, expected);
    }

    void writeItems()
    {
        // The items are added in mixed order and come out sorted by item type: disc 30, explicit
        // 40, rating 87, date 94, title 104, track 106 and 108, unknown data 116. A new item type
        // therefore changes the place of its box by its number.
        AudioTag tag;
        tag.addItem(new TitleTagItem("abc"));
        tag.addItem(new TrackNumberTagItem(5));
        tag.addItem(new TrackCountTagItem(12));
        tag.addItem(new DiscNumberTagItem(1));
        tag.addItem(new RatingTagItem(0.5));
        tag.addItem(new ExplicitContentTagItem(false));
        tag.addItem(new BpmTagItem(300));
        tag.addItem(new ReleaseDateTagItem(PartialDateTime(2011, 2)));
        tag.addItem(new ReleaseCountryTagItem(CountryInfo("DE", "DEU", "Germany", 0)));
        tag.addItem(new UnknownMp4DataTagItem("xyzw", QByteArray::fromHex("0100000100000000ff")));
        const QStringList written = writtenItems(&tag);
        // Some values traced: 300 is 012c; the rating 0.5 is 0.5 * 99 + 1 = 50.5, rounded to 51 or
        // 33 in hex; not explicit is written as 2. The disc pair takes 6 bytes and the track pair
        // 8. The country is written under two freeform names, and the date with the parts it has,
        // year and month.
        QCOMPARE(written,
                 QStringList({
                     "tmpo data=0000001500000000012c",
                     "disk data=0000000000000000000000010000",
                     "rtng data=000000150000000002",
                     "rate data=00000015000000000033", // 0.5: 51, which reads back as three stars
                     "---- mean=00000000636f6d2e6170706c652e6954756e6573 "
                     "name=000000004d75736963427261696e7a20416c62756d2052656c6561736520436f756e747279 "
                     "data=00000001000000004445",
                     "---- mean=00000000636f6d2e6170706c652e6954756e6573 name=00000000436f756e747279 "
                     "data=00000001000000004445",
                     "\u00A9day data=0000000100000000323031312d3032",
                     "\u00A9nam data=0000000100000000616263",
                     "trkn data=000000000000000000000005000c0000",
                     "xyzw data=0100000100000000ff",
                 }));
    }

    // Every stored rating survives a read and a write unchanged.
    void ratingRoundTrip()
    {
        // Covers the whole stored range. For 51 the item value is 50 / 99 = 0.50505..., which is
        // not exact in floating point, so the writer has to round; cutting off could give the
        // number below.
        for (int stored = 1; stored <= 100; ++stored) {
            const QStringList read = itemsOf(fileWithItems(item("rate", be16(quint16(stored)), 21)));
            QCOMPARE(read.size(), 1);
            AudioTag tag;
            tag.addItem(new RatingTagItem((stored - 1) / 99.0));
            QCOMPARE(writtenItems(&tag),
                     QStringList{"rate data=0000001500000000" + be16(quint16(stored)).toHex()});
        }
    }

    void textLimits()
    {
        AudioTag tag;
        // The one-byte "a" puts the two-byte letters on odd positions: a cut at an even byte count
        // would split a letter.
        const QString longTitle = QString("a") + QString(150, QChar(0x00E9)); // 301 bytes in UTF-8
        tag.addItem(new TitleTagItem(longTitle));
        tag.addItem(new LyricsTagItem(longTitle + "\r\nend", QString()));
        tag.addItem(new UnknownMp4StringTagItem("abcd", longTitle));
        const QStringList written = writtenItems(&tag);
        QCOMPARE(written.size(), 3);
        // Takes what follows the last equals sign, decodes the hex and skips the eight bytes
        // before the text. This fits items with one data box.
        const auto value = [](const QString &line) {
            return QByteArray::fromHex(line.section('=', -1).toLatin1()).mid(8);
        };
        // Every text whole, longer than 255 bytes as other taggers write them. Written by item
        // type: lyrics, title, unknown text.
        // Line breaks as the text has them.
        QCOMPARE(value(written.at(0)), (longTitle + "\r\nend").toUtf8());
        QCOMPARE(value(written.at(1)), longTitle.toUtf8());
        QCOMPARE(value(written.at(2)), longTitle.toUtf8());
    }

    void artists_data()
    {
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QStringList>("art");   // texts of the "©ART" boxes
        QTest::addColumn<QStringList>("extra"); // the "data" texts of the "ARTISTS" box, one box
        // The first artist is the joint text and goes to the usual box alone; the two others share
        // one freeform box with a data box each.
        QTest::newRow("joint text first")
            << QStringList{"A & B", "A", "B"} << QStringList{"A & B"} << QStringList{"A|B"};
        // One artist is not written twice.
        QTest::newRow("single artist") << QStringList{"A"} << QStringList{"A"} << QStringList{};
    }
    void artists()
    {
        QFETCH(QStringList, artists);
        QFETCH(QStringList, art);
        QFETCH(QStringList, extra);
        AudioTag tag;
        for (const QString &a : artists)
            tag.addItem(new ArtistTagItem(a));
        // The default settings put further artists in the extra field.
        QStringList gotArt, gotExtra;
        const QStringList written = writtenItems(&tag);
        // A line has a part for each inner box. Mean and name do not start with "data=" and are
        // passed over; the rest is decoded and sorted by whether the line is a freeform box.
        for (const QString &line : written) {
            QStringList texts;
            for (const QString &part : line.split(' ')) {
                if (part.startsWith("data="))
                    texts << QString::fromUtf8(QByteArray::fromHex(part.mid(5).toLatin1()).mid(8));
            }
            (line.startsWith("----") ? gotExtra : gotArt) << texts.join('|');
        }
        QCOMPARE(gotArt, art);
        QCOMPARE(gotExtra, extra);
    }

    // Values of one freeform name share one box, a "data" box each, whatever item holds them.
    void freeformValuesShareOneBox()
    {
        AudioTag tag;
        // The value comes first and the name second. The two values of X are separated by one of
        // Y, so grouping must go by name and not by neighbourhood.
        tag.addItem(new UserDefinedTextTagItem("1", "X"));
        tag.addItem(new UserDefinedTextTagItem("3", "Y"));
        tag.addItem(new UserDefinedTextTagItem("2", "X"));
        tag.addItem(new UnknownMp4StringTagItem("----", "a", "org.example", "N"));
        tag.addItem(new UnknownMp4StringTagItem("----", "b", "org.example", "N"));
        // An unknown data item carries mean and name in its own name, separated by colons, and the
        // indicator in the first eight bytes of its data. Both values must still end up in one box
        // with mean and name split again.
        tag.addItem(
            new UnknownMp4DataTagItem("----:org.example:B", QByteArray::fromHex("0000000000000000ff")));
        tag.addItem(
            new UnknownMp4DataTagItem("----:org.example:B", QByteArray::fromHex("0000000000000000ee")));
        QStringList boxes;
        for (const QString &line : writtenItems(&tag)) {
            QStringList parts;
            // The first part is the box type and is cut off. Data payloads lose their eight
            // leading bytes, mean and name their four; 61 and 62 in the expected texts are the
            // letters "a" and "b".
            for (const QString &part : line.split(' ').mid(1)) {
                const QByteArray payload = QByteArray::fromHex(part.section('=', 1).toLatin1());
                parts << part.section('=', 0, 0) + "="
                        + (part.startsWith("data") ? payload.mid(8).toHex()
                                                   : QString::fromUtf8(payload.mid(4)));
            }
            boxes << line.section(' ', 0, 0) + " " + parts.join(' ');
        }
        QCOMPARE(boxes,
                 QStringList({"---- mean=org.example name=B data=ff data=ee",
                              "---- mean=org.example name=N data=61 data=62",
                              "---- mean=com.apple.iTunes name=X data=31 data=32",
                              "---- mean=com.apple.iTunes name=Y data=33"}));
    }

    void artwork()
    {
        // Makes a tiny real picture in the given format, so that the format can be recognised from
        // its bytes. The buffer writes into the local array that is returned.
        const auto encoded = [](const char *format) {
            QImage image(2, 2, QImage::Format_RGB32);
            image.fill(Qt::red);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return bytes;
        };
        const QByteArray png = encoded("PNG");
        const QByteArray jpeg = encoded("JPG");
        // Nothing but the signature is real here; recognising a GIF takes no more than that.
        const QByteArray gif = "GIF89a" + QByteArray(20, '\1');
        AudioTag tag;
        // The first picture is empty and gets no data box. The other three share one picture box
        // in the order they were added: 0d, 0e and 0c are the indicators 13, 14 and 12.
        tag.addItem(new ArtworkTagItem(CodedImage(QByteArray()), 3, QString()));
        tag.addItem(new ArtworkTagItem(CodedImage(jpeg), 3, QString()));
        tag.addItem(new ArtworkTagItem(CodedImage(png), 3, QString()));
        tag.addItem(new ArtworkTagItem(CodedImage(gif), 3, QString()));
        tag.addItem(new TitleTagItem("t"));
        // A new picture box goes behind the other new items, as stores write it.
        // Each new picture under its format's indicator: GIF 12, JPEG 13, PNG 14, BMP 27.
        QCOMPARE(writtenItems(&tag),
                 QStringList({"\u00A9nam data=000000010000000074",
                              "covr data=0000000d00000000" + jpeg.toHex() + " data=0000000e00000000"
                                  + png.toHex() + " data=0000000c00000000" + gif.toHex()}));

        // A cover of any indicator is read as the picture its bytes are, and written back with
        // its own indicator while it stays as it was; changed, it takes its format's.
        const QByteArray bmp = encoded("BMP");
        // Two rows agree with the format and three do not: PNG under 13, JPEG under 0 and under
        // 14. The bytes decide the format, and the wrong indicator must survive as long as the
        // picture is untouched.
        const struct {
            QByteArray bytes;
            quint32 indicator;
            const char *format;
        } covers[] = {
            {gif, 12, "GIF"}, {bmp, 27, "BMP"}, {png, 13, "PNG"}, {jpeg, 0, "JPEG"}, {jpeg, 14, "JPEG"}};
        for (const auto &cover : covers) {
            IoStream stream(
                fileWithItems(item("\xA9gen", "Rock") + item("covr", cover.bytes, cover.indicator)),
                QIODevice::ReadOnly);
            QObject parent;
            const QList<AudioTag *> tags = Mp4StreamIo::instance()->readTags(&stream, {}, nullptr, &parent);
            QCOMPARE(tags.size(), 1);
            const QList<TagItem *> pictures = tags.first()->items(TagItemType::Artwork);
            QCOMPARE(pictures.size(), 1);
            auto *picture = static_cast<ArtworkTagItem *>(pictures.first());
            QCOMPARE(picture->image().format, QString::fromLatin1(cover.format));
            const QByteArray kept = be32(cover.indicator).toHex() + "00000000" + cover.bytes.toHex();
            QCOMPARE(writtenItems(tags.first()).last(), QString::fromLatin1("covr data=" + kept));
            // One more byte makes it a different picture of the same format, which is enough to
            // lose the stored indicator. The first 18 characters are "covr data=" and the eight
            // hex digits of the indicator.
            picture->setImage(CodedImage(cover.bytes + QByteArray(1, '\0')));
            const quint32 own = Mp4StreamIo::pictureIndicator(picture->image().mimeType());
            QCOMPARE(writtenItems(tags.first()).last().left(18),
                     QString::fromLatin1("covr data=" + be32(own).toHex()));
        }
        // Bytes of no picture under an indicator of none stay unknown data.
        QCOMPARE(itemsOf(fileWithItems(item("covr", "abc", 0))),
                 QStringList{QString::fromLatin1("116:covr=" + (be32(0) + be32(0) + "abc").toHex())});

        // Only empty pictures: no picture box, the other items are written.
        AudioTag empty;
        empty.addItem(new ArtworkTagItem(CodedImage(QByteArray()), 3, QString()));
        empty.addItem(new TitleTagItem("t"));
        QCOMPARE(writtenItems(&empty), QStringList{"\u00A9nam data=000000010000000074"});
        // The box builder itself refuses an empty list, so the writer has to leave it uncalled
        // when there is no picture with content.
        QCOMPARE(codeOf([] { Mp4StreamIo::makeArtworkBox("covr", {}, nullptr); }),
                 quint32(Mp4StreamIo::NoArtworkData));
    }

    // A save replaces the item list without reading its pictures, but for a blank value among
    // them, which goes back to its place: the pictures then compare whole.
    void picturesOfTheReplacedList_data()
    {
        QTest::addColumn<QList<QByteArray>>("values"); // the payloads of the picture item
        // Pictures of a few kilobytes: a signature and bytes that are no blanks.
        const auto picture = [](const QByteArray &signature, int size) {
            QByteArray bytes = signature;
            quint32 seed = 1;
            while (bytes.size() < size) {
                seed = seed * 1664525u + 1013904223u;
                bytes.append(char(seed >> 24));
            }
            return bytes;
        };
        const QByteArray jpeg = be32(13) + be32(0) + picture("\xFF\xD8\xFF\xE0", 3000);
        const QByteArray png = be32(14) + be32(0) + picture("\x89PNG\r\n\x1A\n", 5000);
        const QByteArray blank = be32(1) + be32(0) + " ";
        QTest::newRow("pictures") << QList<QByteArray>{jpeg, png};
        QTest::newRow("a blank between pictures") << QList<QByteArray>{jpeg, blank, png};
        QTest::newRow("a blank behind them") << QList<QByteArray>{jpeg, png, blank};
        // This blank value has the payload length of the JPEG, 8 + 3000 bytes. The size alone
        // cannot tell which of the two the tag holds, so the contents have to be compared.
        QTest::newRow("a blank as large as a picture")
            << QList<QByteArray>{jpeg, be32(1) + be32(0) + QByteArray(3000, ' '), png};
    }
    // Reading gives no item for a blank value, so the tag knows just the pictures. The blank has
    // to be recovered from the old list at its old position, and the written payloads must equal
    // the input one by one, indicators included.
    void picturesOfTheReplacedList()
    {
        QFETCH(QList<QByteArray>, values);
        QByteArray payload;
        for (const QByteArray &value : std::as_const(values))
            payload += box("data", value);
        const QByteArray bytes = fileWithItems(item("\xA9nam", "Title") + box("covr", payload));
        IoStream stream(bytes, QIODevice::ReadWrite);
        QObject parent;
        AudioTag *tag = theTag(stream, &parent);
        QVERIFY(tag);
        Mp4StreamIo::instance()->writeTags(&stream, tag, {}, nullptr);
        IoStream in(stream.data(), QIODevice::ReadOnly);
        Mp4Box root{QString(), QByteArray()};
        root.appendChildren(Mp4StreamIo::parseBoxes(&in, in.size(), QString(), &parent));
        QList<QByteArray> written;
        for (const Mp4Box *picture : Mp4StreamIo::findBoxes(&root, "moov.udta.meta.ilst.covr"))
            for (const Mp4Box *data : picture->children)
                written.append(data->data);
        QCOMPARE(written, values);
    }

    // A save keeps the order of the items the list held (players read meaning into it: one
    // gives the gapless trim of "iTunSMPB" to the stream made last, a cover stream when the
    // picture stands first); new items follow, a new picture behind every freeform item.
    void itemOrderKept_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<QString>("genre");    // the genre set, none when null
        QTest::addColumn<QList<int>>("added"); // item types added: a comment, a picture, a user text
        QTest::addColumn<QStringList>("expected");
        const QByteArray smpb = freeform("com.apple.iTunes", {"iTunSMPB"}, " 00000000 00000840");
        // The bytes are not valid UTF-8. Both the expected text and the one read from the file are
        // decoded the same way, so the replaced characters still match.
        const QByteArray cover = item("covr", "\x89PNG\r\n\x1A\n....", 14);
        const QByteArray title = item("\xA9nam", "T");
        const QByteArray genre = item("\xA9gen", "Rock");
        // The changed genre takes the place of the old one. Sorted by item type or put at the end,
        // it would have changed the order of the others.
        QTest::newRow("genre changed, the picture last")
            << title + genre + smpb + cover << "Jazz" << QList<int>{}
            << QStringList{"\u00A9nam T", "\u00A9gen Jazz", "---- iTunSMPB= 00000000 00000840",
                           "covr \x89PNG\r\n\x1A\n...."};
        QTest::newRow("the picture first, as another writer held it")
            << cover + smpb + genre << "Jazz" << QList<int>{}
            << QStringList{"covr \x89PNG\r\n\x1A\n....", "---- iTunSMPB= 00000000 00000840",
                           "\u00A9gen Jazz"};
        // There is no place to take over, so the new item goes behind those the list held.
        QTest::newRow("genre added to a list without one")
            << smpb + title << "Jazz" << QList<int>{}
            << QStringList{"---- iTunSMPB= 00000000 00000840", "\u00A9nam T", "\u00A9gen Jazz"};
        QTest::newRow("genre removed")
            << title + genre + smpb + cover << "" << QList<int>{}
            << QStringList{"\u00A9nam T", "---- iTunSMPB= 00000000 00000840", "covr \x89PNG\r\n\x1A\n...."};
        // Added as picture, user text and comment, they are written as comment, user text and
        // picture: by item type, with the picture held back to the end. The two items from the
        // file stay in front.
        QTest::newRow("new picture behind a new freeform item")
            << title + smpb << QString()
            << QList<int>{TagItemType::Artwork, TagItemType::UserDefinedText, TagItemType::Comment}
            << QStringList{"\u00A9nam T", "---- iTunSMPB= 00000000 00000840", "\u00A9cmt c", "---- X=x",
                           "covr \x89PNG\r\n\x1A\n...."};
        // The two genre boxes have another item between them. They must not be joined or moved
        // together, because their values did not change.
        QTest::newRow("boxes of one type apart, one more added")
            << genre + title + item("\xA9gen", "Pop") << QString() << QList<int>{TagItemType::Comment}
            << QStringList{"\u00A9gen Rock", "\u00A9nam T", "\u00A9gen Pop", "\u00A9cmt c"};
    }
    void itemOrderKept()
    {
        QFETCH(QByteArray, items);
        QFETCH(QString, genre);
        QFETCH(QList<int>, added);
        QFETCH(QStringList, expected);
        IoStream stream(fileWithItems(items), QIODevice::ReadWrite);
        QObject parent;
        AudioTag *tag = theTag(stream, &parent);
        QVERIFY(tag);
        // A null text leaves the genre alone and an empty one removes it, so the two must not be
        // confused; in the rows QString() stands for the first and "" for the second.
        if (!genre.isNull())
            tag->setItemValues(TagItemType::Genre, genre.isEmpty() ? QVariantList{} : QVariantList{genre},
                               false);
        for (int type : std::as_const(added)) {
            if (type == TagItemType::Artwork)
                tag->addItem(
                    new ArtworkTagItem(CodedImage(QByteArray("\x89PNG\r\n\x1A\n....")), 3, QString()));
            else if (type == TagItemType::UserDefinedText)
                tag->addItem(new UserDefinedTextTagItem("x", "X"));
            else
                tag->addItem(new CommentTagItem("c", QString(), LanguageInfo()));
        }
        Mp4StreamIo::instance()->writeTags(&stream, tag, {}, nullptr);
        QCOMPARE(itemsOfFile(stream.data()), expected);
    }

    // A date saved again unchanged keeps the text it was read in; a changed one is written in
    // the form of the format.
    void unchangedDateKeepsItsText()
    {
        const QByteArray bytes = fileWithItems(item("\xA9"
                                                    "day",
                                                    "2011-06-27T07:00:00Z"));
        IoStream stream(bytes, QIODevice::ReadWrite);
        QObject parent;
        AudioTag *tag = theTag(stream, &parent);
        QVERIFY(tag);
        Mp4StreamIo::instance()->writeTags(&stream, tag, {}, nullptr);
        QCOMPARE(itemsOfFile(stream.data()), QStringList{"\u00A9day 2011-06-27T07:00:00Z"});

        // The new value goes down to the hour and has no minutes, so a text built from it is
        // shorter than the one read and has no zone sign.
        static_cast<DateTimeTagItem *>(tag->item(TagItemType::ReleaseDate))->value =
            PartialDateTime(QStringLiteral("2011-06-27T08"), QStringLiteral("yyyy-MM-ddThh"));
        // The first save moved the position in the stream. The second works on the file as it was
        // saved, whose list still held the old date text.
        stream.seek(0);
        Mp4StreamIo::instance()->writeTags(&stream, tag, {}, nullptr);
        QCOMPARE(itemsOfFile(stream.data()), QStringList{"\u00A9day 2011-06-27T08"});
    }

    // A date given back after a save in between (an undo) takes the text the list held it in
    // before that save, handed on as the texts the save replaced; another date does not.
    void earlierDateKeepsItsText()
    {
        IoStream stream(fileWithItems(item("\xA9"
                                           "day",
                                           "2011-06-27T07:00:00Z")),
                        QIODevice::ReadWrite);
        QObject parent;
        AudioTag *tag = theTag(stream, &parent);
        QVERIFY(tag);
        auto *date = static_cast<DateTimeTagItem *>(tag->item(TagItemType::ReleaseDate));
        // A copy is needed, since the value in the item is overwritten before the first save. It
        // is given back later to play the undo.
        const PartialDateTime read = date->value;
        date->value = PartialDateTime(2010, 1, 2);
        QList<std::pair<QString, QString>> replaced;
        TaggingSettings settings;
        // The writer fills the list through this pointer, so the list has to exist for as long as
        // the settings are used in a save.
        settings.replacedTexts = &replaced;
        Mp4StreamIo::instance()->writeTags(&stream, tag, {}, &settings);
        QCOMPARE(itemsOfFile(stream.data()), QStringList{"\u00A9day 2010-01-02"});

        settings.earlierTexts = {replaced};
        // The date read first matches an earlier text and gets it back with its time and zone
        // sign. The second pair is the same day without a time; that is another value, so it is
        // written in its own form and not replaced by the longer text.
        for (const auto &[value, expected] :
             {std::pair(read, QStringLiteral("2011-06-27T07:00:00Z")),
              std::pair(PartialDateTime(2011, 6, 27), QStringLiteral("2011-06-27"))}) {
            date->value = value;
            stream.seek(0);
            Mp4StreamIo::instance()->writeTags(&stream, tag, {}, &settings);
            QCOMPARE(itemsOfFile(stream.data()), QStringList{"\u00A9day " + expected});
        }
    }

    // Data the reading could not take beside a value of its key stays when that value is written
    // again as it was read, though its bytes change (text with a byte that is no UTF-8), and goes
    // when the value is set anew.
    void unreadDataBesideUnchangedValue()
    {
        // The indicator 0x100 is not that of text, so this data box becomes an unknown item beside
        // the title. The second box holds a byte that is no UTF-8, which is lost in reading and
        // leaves "AB".
        const QByteArray unread = be32(0x100) + be32(0) + "Title";
        const QByteArray bytes = fileWithItems(box("\xA9nam",
                                                   box("data", unread)
                                                       + box("data",
                                                             be32(1) + be32(0)
                                                                 + "A\xD6"
                                                                   "B")));
        QStringList read = itemsOf(bytes);
        read.sort();
        QCOMPARE(read, QStringList({"104:AB", "116:\u00A9nam=" + unread.toHex()}));
        IoStream stream(bytes, QIODevice::ReadWrite);
        QObject parent;
        AudioTag *tag = theTag(stream, &parent);
        QVERIFY(tag);
        Mp4StreamIo::instance()->writeTags(&stream, tag, {}, nullptr);
        QStringList written = itemsOf(stream.data());
        // Sorted on both sides, since the check is about which items survive and not about their
        // order.
        written.sort();
        QCOMPARE(written, read);

        // The title is now a new value, so the data that stood beside the old one goes with it.
        // The call returns a negative number when nothing could be set.
        QVERIFY(tag->setItemValue(TagItemType::Title, QStringLiteral("New")) >= 0);
        stream.seek(0);
        Mp4StreamIo::instance()->writeTags(&stream, tag, {}, nullptr);
        QCOMPARE(itemsOf(stream.data()), QStringList{"104:New"});
    }

    void tableOfContents()
    {
        // Read from its freeform entry; the track number rides along in an entry of its own.
        CollectingLogger logger;
        QObject parent;
        // The first part of the text is the disc id in hex, 1a2b. The text counts two tracks, with
        // the values 0 and 16384, while the item holds three entries.
        QByteArray bytes =
            fileWithItems(freeform("com.apple.iTunes", {"iTunes_CDDB_1"}, "1a2b+36864+2+0+16384")
                          + item("trkn", be16(0) + be16(5) + be16(0) + be16(0), 0));
        IoStream stream(bytes, QIODevice::ReadWrite);
        QList<AudioTag *> tags = Mp4StreamIo::instance()->readTags(&stream, {}, nullptr, &parent);
        QCOMPARE(tags.size(), 1);
        const auto *toc = static_cast<const DiscTocTagItem *>(tags.first()->item(DiscTocTagItem::Type));
        QVERIFY(toc);
        QCOMPARE(toc->discId, quint64(0x1a2b));
        QCOMPARE(toc->tracks.size(), 3);
        QVERIFY(logger.codes.isEmpty());

        stream.seek(0);
        Mp4StreamIo::instance()->writeTags(&stream, tags.first(), {}, nullptr);
        QStringList freeformTexts;
        // Cutting five characters removes "---- " and leaves name and value. The second entry is
        // made from track number 5 of the tag and was not in the file before.
        for (const QString &line : itemsOfFile(stream.data()))
            if (line.startsWith("----"))
                freeformTexts << line.mid(5);
        QCOMPARE(freeformTexts,
                 QStringList({"iTunes_CDDB_1=1a2b+36864+2+0+16384", "iTunes_CDDB_TrackNumber=5"}));

        // Text that is no table of contents: a warning, and the entry is kept under its name.
        bytes = fileWithItems(freeform("com.apple.iTunes", {"iTunes_CDDB_1"}, "not a toc"));
        QCOMPARE(itemsOf(bytes), QStringList{"117:----||iTunes_CDDB_1=not a toc"});
        QVERIFY(logger.codes.contains(quint32(Mp4StreamIo::DiscTocUnreadable)));
        IoStream kept(bytes, QIODevice::ReadWrite);
        tags = Mp4StreamIo::instance()->readTags(&kept, {}, nullptr, &parent);
        kept.seek(0);
        Mp4StreamIo::instance()->writeTags(&kept, tags.first(), {}, nullptr);
        QCOMPARE(itemsOfFile(kept.data()), QStringList{"---- iTunes_CDDB_1=not a toc"});
    }

    // The format has no language: comments and lyrics are read as English.
    void commentLanguage()
    {
        IoStream stream(fileWithItems(item("\xA9"
                                           "cmt",
                                           "c")
                                      + item("\xA9lyr", "l")),
                        QIODevice::ReadOnly);
        QObject parent;
        const QList<AudioTag *> tags = Mp4StreamIo::instance()->readTags(&stream, {}, nullptr, &parent);
        QCOMPARE(tags.size(), 1);
        const auto *comment = static_cast<const CommentTagItem *>(tags.first()->item(CommentTagItem::Type));
        const auto *lyrics = static_cast<const LyricsTagItem *>(tags.first()->item(LyricsTagItem::Type));
        QVERIFY(comment && lyrics);
        QCOMPARE(comment->language.iso639_2B, QStringLiteral("eng"));
        QCOMPARE(lyrics->language.iso639_2B, QStringLiteral("eng"));
    }

    // ID3v2 tags in "ID32" boxes are read as tags of their own and dropped when the file
    // is written.
    void id3Boxes()
    {
        // The frame has a header of 10 bytes and 10 bytes of content: one for the encoding and
        // nine for the text. The tag size of ID3v2.4 uses seven bits per byte; for 20 this is the
        // same as a plain number, which is why be32() will do below 128.
        const QByteArray frame = QByteArray("TIT2") + be32(10) + QByteArray(2, '\0') + "\x03id3 title";
        const QByteArray id3 = QByteArray("ID3\x04\0\0", 6) + be32(quint32(frame.size())) + frame;
        const QByteArray id32 = box("ID32", be32(0) + be16(0x15C7) + id3);
        const auto fileWith = [&](const QByteArray &metaTail) {
            return ftyp()
                + box("moov",
                      box("udta",
                          box("meta",
                              be32(0) + handler() + box("ilst", item("\xA9nam", "mp4 title")) + metaTail)))
                + box("mdat", "m");
        };
        // The second box has no ID3 tag inside. It yields no tag in reading, yet it is dropped
        // with the other one when the file is written.
        const QByteArray bytes = fileWith(id32 + box("ID32", be32(0) + be16(0) + "no tag here"));
        IoStream stream(bytes, QIODevice::ReadWrite);
        QObject parent;
        const QList<AudioTag *> tags = Mp4StreamIo::instance()->readTags(&stream, {}, nullptr, &parent);
        QCOMPARE(tags.size(), 2);
        QCOMPARE(tags[0]->tagType(), int(TagType::Mp4));
        QCOMPARE(tags[1]->tagType(), int(TagType::Id3v2));
        QCOMPARE(tags[1]->itemText(TagItemType::Title), QStringLiteral("id3 title"));
        QCOMPARE(tags[1]->parent(), &parent);
        // File positions: the box's payload, past version, flags and language.
        const qint64 boxOffset = bytes.indexOf("ID32") - 4;
        // Eight bytes of box header and six of the box's own fields come before the tag; the
        // offset has to point to the letters "ID3".
        QCOMPARE(tags[1]->tagInfo()->offset(), boxOffset + 8 + 6);
        QVERIFY(tags[1]->tagInfo()->isPrepended());

        // Without media data the tag is neither in front nor behind.
        IoStream noMedia(bytes.left(bytes.size() - 9), QIODevice::ReadOnly);
        const QList<AudioTag *> noMediaTags =
            Mp4StreamIo::instance()->readTags(&noMedia, {}, nullptr, &parent);
        QCOMPARE(noMediaTags.size(), 2);
        QVERIFY(!noMediaTags[1]->tagInfo()->values.contains(TagInfo::PrependedKey));

        stream.seek(0);
        // Writing the MP4 tag alone must remove both ID32 boxes, and the following read then finds
        // one tag.
        Mp4StreamIo::instance()->writeTags(&stream, tags[0], {}, nullptr);
        QVERIFY(!stream.data().contains("ID32"));
        stream.seek(0);
        QCOMPARE(Mp4StreamIo::instance()->readTags(&stream, {}, nullptr, &parent).size(), 1);
    }

    // A count without a number at its place is written in a pair whose number is 0, which
    // reads back as the count alone.
    void countsWithoutNumbers()
    {
        AudioTag tag;
        tag.addItem(new TrackCountTagItem(12));
        // Numbers and counts are paired in their order: disc 1 gets the count 2. The count 3 finds
        // no number left and is written with 0 in its place. Its box comes first, before the pair
        // with the number, and the list read back has the same order.
        tag.addItem(new DiscNumberTagItem(1));
        tag.addItem(new DiscCountTagItem(2));
        tag.addItem(new DiscCountTagItem(3));
        QCOMPARE(
            writtenItems(&tag),
            QStringList({"disk data=0000000000000000000000000003", "disk data=0000000000000000000000010002",
                         "trkn data=000000000000000000000000000c0000"}));
        IoStream stream(fileWithItems({}), QIODevice::ReadWrite);
        Mp4StreamIo::instance()->writeTags(&stream, &tag, {}, nullptr);
        QCOMPARE(itemsOf(stream.data()), QStringList({"28:3", "30:1", "28:2", "106:12"}));
    }

    // A freeform box whose value is not text keeps its mean and name through a save.
    void freeformWithData()
    {
        const QByteArray binary = box("----",
                                      box("mean", be32(0) + "org.example") + box("name", be32(0) + "Bin")
                                          + box("data", be32(0) + be32(0) + "\x01\x02"));
        const QByteArray bytes = fileWithItems(binary);
        // Mean and name are joined into the name of the unknown item, with the indicator 0 kept at
        // the front of the data. The save must take them apart again so that the box comes back
        // byte for byte.
        QCOMPARE(itemsOf(bytes), QStringList{"116:----:org.example:Bin=00000000000000000102"});
        IoStream stream(bytes, QIODevice::ReadWrite);
        QObject parent;
        const QList<AudioTag *> tags = Mp4StreamIo::instance()->readTags(&stream, {}, nullptr, &parent);
        stream.seek(0);
        Mp4StreamIo::instance()->writeTags(&stream, tags.first(), {}, nullptr);
        QVERIFY(stream.data().contains(binary));
    }

    void builders()
    {
        QObject parent;
        // The numbers carry the indicator 21, hex 15, and four zero bytes before the value: two
        // bytes for 300, one for the flag.
        QCOMPARE(Mp4StreamIo::makeInt16Box("tmpo", 300, &parent)->children.first()->data.toHex(),
                 QByteArray("0000001500000000012c"));
        QCOMPARE(Mp4StreamIo::makeInt8Box("cpil", 1, &parent)->children.first()->data.toHex(),
                 QByteArray("000000150000000001"));
        TrackCountTagItem total(9);
        // A missing number is written as 0 before the count 9. The argument 8 is the length of the
        // value, which a disc pair has at 6. With neither number nor count there is nothing to
        // write and the builder throws.
        QCOMPARE(Mp4StreamIo::makeNumberPairBox("trkn", nullptr, &total, 8, &parent)
                     ->children.first()
                     ->data.toHex(),
                 QByteArray("00000000000000000000000000090000"));
        QCOMPARE(codeOf([&] { Mp4StreamIo::makeNumberPairBox("trkn", nullptr, nullptr, 8, &parent); }),
                 quint32(Mp4StreamIo::NumberPairEmpty));
        // The freeform box: mean, name, data.
        const Mp4Box *freeformBox = Mp4StreamIo::makeFreeformBox("MOOD", "calm", &parent);
        QStringList types;
        for (const Mp4Box *c : freeformBox->children)
            types << c->type;
        QCOMPARE(types, QStringList({"mean", "name", "data"}));
    }

    // Through the reader and writer: what a read gives is written back the same.
    void roundTrip()
    {
        const QByteArray items = item("\xA9nam", "Title")
            + item("\xA9"
                   "ART",
                   "A")
            + freeform("com.apple.iTunes", {"ARTISTS"}, "A")
            + freeform("com.apple.iTunes", {"MusicBrainz Album Id"}, "id")
            + freeform("org.example", {"Thing"}, "v")
            + item("trkn", be16(0) + be16(5) + be16(12) + be16(0), 0)
            + box("xyzw", box("data", be32(0x01000001) + be32(0) + "x"));
        const QByteArray bytes = fileWithItems(items);
        IoStream stream(bytes, QIODevice::ReadWrite);
        QObject parent;
        const QList<AudioTag *> tags = Mp4StreamIo::instance()->readTags(&stream, {}, nullptr, &parent);
        QCOMPARE(tags.size(), 1);
        const TagInfo *info = tags.first()->tagInfo();
        QCOMPARE(info->tagType(), int(TagType::Mp4));
        // This is the position of the ilst header: ftyp 24, three headers of 8 for moov, udta and
        // meta, its four leading bytes and the handler of 34, thus 86. The size likewise includes
        // the 8 bytes of the header.
        QCOMPARE(info->offset(), 24 + 8 + 8 + 8 + 4 + 34);
        QCOMPARE(info->size(), 8 + items.size());
        QVERIFY(info->isPrepended());
        stream.seek(0);
        Mp4StreamIo::instance()->writeTags(&stream, tags.first(), {}, nullptr);
        // The writer groups the boxes by item type.
        QStringList before = itemsOf(bytes);
        QStringList after = itemsOf(stream.data());
        before.sort();
        after.sort();
        QCOMPARE(after, before);
        const QByteArray once = stream.data();
        stream.seek(0);
        // A second save of the same tag must give the same bytes, so padding and order have
        // settled after the first.
        Mp4StreamIo::instance()->writeTags(&stream, tags.first(), {}, nullptr);
        QCOMPARE(stream.data(), once);
        // Another tag type asked for: nothing is read or written.
        stream.seek(0);
        // The list restricts the call to the named tag types, and an empty one means no
        // restriction. Even a null tag, which otherwise removes, must leave the MP4 tag alone when
        // another type is named.
        QVERIFY(Mp4StreamIo::instance()->readTags(&stream, {3}, nullptr, &parent).isEmpty());
        Mp4StreamIo::instance()->writeTags(&stream, nullptr, {3}, nullptr);
        QCOMPARE(stream.data(), once);
        // Removing the tag leaves no items.
        stream.seek(0);
        Mp4StreamIo::instance()->removeTags(&stream, {}, nullptr);
        QVERIFY(itemsOf(stream.data()).isEmpty());
    }

    void audioProperties_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>(
            "expected"); // codec name/full name/codec/compression/rate/channels/bitrate/type/duration
        // One entry of 100 samples with 1024 units each, 102400 in all; this serves as the length
        // when the media header gives none.
        const QByteArray stts = box("stts", be32(0) + be32(1) + be32(100) + be32(1024));
        // The media header says 441000 units at 44100 per second, so these rows last 10000 ms.
        // Equal maximum and average rates give the bitrate type 0.
        const auto aac = [&](const QByteArray &config, quint32 maximum = 128000, quint32 average = 128000) {
            return audioFile(sampleEntry("mp4a", 2, 44100, esds(maximum, average, config)), 44100, 441000,
                             stts);
        };
        QTest::newRow("AAC LC") << aac(bits({{2, 5}, {4, 4}, {2, 4}}))
                                << "AAC/Advanced Audio Coding Low Complexity/5/0/44100/2/128000/0/10000";
        // The config names frequency index 6, 24000, and one channel. These win over the 44100 and
        // 2 of the sample entry, and the doubled output rate of the format is not applied.
        QTest::newRow("high efficiency keeps the core rate")
            << aac(bits({{5, 5}, {6, 4}, {1, 4}}))
            << "AAC/Advanced Audio Coding High Efficiency/5/0/24000/1/128000/0/10000";
        // An object type of 31 means that six more bits follow, to which 32 is added. Type 34 is
        // written as 31 and then 2, and turns the codec into MP3 although the entry is called
        // mp4a.
        QTest::newRow("MP3 inside") << aac(bits({{31, 5}, {34 - 32, 6}, {3, 4}, {2, 4}}))
                                    << "MP3/MPEG-1 Layer 3/15/2/48000/2/128000/0/10000";
        // Both escapes at once: 32 + 10 gives object type 42, and frequency index 15 is followed
        // by the rate itself in 24 bits. Channel configuration 7 stands for eight channels.
        QTest::newRow("escaped object type")
            << aac(bits({{31, 5}, {10, 6}, {15, 4}, {96000, 24}, {7, 4}}))
            << "USAC/Unified Speech and Audio Coding/15/2/96000/8/128000/0/10000";
        // Index 13 names no rate, so that of the sample entry is used. The channel configuration 0
        // is valid and is reported as it is, not replaced by the 2 of the entry.
        QTest::newRow("reserved frequency index, no channels")
            << aac(bits({{2, 5}, {13, 4}, {0, 4}}))
            << "AAC/Advanced Audio Coding Low Complexity/5/0/44100/0/128000/0/10000";
        // Without an average the bitrate comes from the media size: 2000 bytes are 16000 bits,
        // over 10 seconds 1600.
        QTest::newRow("average 0: variable, computed")
            << aac(bits({{2, 5}, {4, 4}, {2, 4}}), 0, 0)
            << "AAC/Advanced Audio Coding Low Complexity/5/0/44100/2/1600/1/10000";
        QTest::newRow("maximum 0: type unknown")
            << aac(bits({{2, 5}, {4, 4}, {2, 4}}), 0, 96000)
            << "AAC/Advanced Audio Coding Low Complexity/5/0/44100/2/96000/2/10000";
        QTest::newRow("no decoder specific info") << aac(QByteArray()) << "//15/2/44100/2/128000/0/10000";
        // There is no media header, so the time comes from the samples: 102400 / 44100 is 2321 ms,
        // cut off. The bitrate follows as 16000 / 2.321 = 6893, with type 2 as its kind is not
        // known.
        QTest::newRow("ALAC, duration from the samples")
            << audioFile(sampleEntry("alac", 2, 44100, box("alac", "cfg")), -1, 0, stts)
            << "ALAC/Apple Lossless Audio Codec/6/1/44100/2/6893/2/2321";
        // A time scale of 0 cannot be divided by, so the 5 units are ignored. The sample duration
        // is 0 too, and the 500 samples count as one unit each: 500 / 1000 gives 500 ms and 16000
        // / 0.5 gives 32000.
        QTest::newRow("time scale 0, delta 0 counts samples")
            << audioFile(sampleEntry("alac", 1, 1000, {}), 0, 5,
                         box("stts", be32(0) + be32(1) + be32(500) + be32(0)))
            << "ALAC/Apple Lossless Audio Codec/6/1/1000/1/32000/2/500";
        // A video entry gives no codec, rate or duration, but the result still counts as valid and
        // has its file and audio size.
        QTest::newRow("no audio entry")
            << audioFile(sampleEntry("avc1", 2, 44100), 44100, 441000, stts) << "//15/2/0/0/0/2/0";
    }
    void audioProperties()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        IoStream stream(bytes, QIODevice::ReadOnly);
        const AudioProperties p = Mp4StreamIo::instance()->readAudioProperties(&stream, nullptr);
        QVERIFY(p.valid);
        QCOMPARE(p.container, 2);
        QCOMPARE(p.fileSize, bytes.size());
        // Both mdat boxes with their headers, 1008 + 992; the value is the same for all rows, as
        // audioFile() writes the same media each time.
        QCOMPARE(p.audioSize, 2000);
        QCOMPARE(QStringList({p.codecName, p.codecFullName, QString::number(p.codec),
                              QString::number(p.compression), QString::number(p.sampleRate),
                              QString::number(p.channels), QString::number(p.bitrate),
                              QString::number(p.bitrateType), QString::number(p.duration)})
                     .join('/'),
                 expected);
    }
};

// Creates an application object without a graphical part, which initTestCase() needs for the
// program directory. The moc file is included below because the class with Q_OBJECT is defined in
// a source file and not in a header.
QTEST_GUILESS_MAIN(TestMp4)
#include "tst_mp4.moc"
