/*
 * Checks how ASF files are parsed, how tags and audio properties are read from them and how tags
 * are written back, mostly on small files put together in memory. Builder functions nest:
 * descriptors and records go into list objects, those into a header or its extension, and a data
 * object follows. AsfStreamIo reads or writes those bytes, and the outcome is flattened into short
 * strings or raw bytes that are compared with the expected ones. The data-driven tests keep their
 * cases in a function ending in _data, which has to agree with its test in column names and types.
 * The lookup tables for language, country and script codes are registered once, before the first
 * test runs. Two tests use temporary files on disk, and one of them runs ffmpeg.
 */
#include <QtTest>

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libtagging/asf/asfattribute.h"
#include "libtagging/asf/asfobject.h"
#include "libtagging/asf/asfstreamio.h"
#include "libtagging/asf/asfattributetable.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audioproperties.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/disctoctagitem.h"
#include "libtagging/model/languagetagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/readdamage.h"
#include "libtagging/model/releasecountrytagitem.h"
#include "libtagging/model/scripttagitem.h"
#include "libtagging/model/synchronizedlyricstagitem.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/unknownasfdatatagitem.h"
#include "libtagging/model/unknownasfstringtagitem.h"
#include "libtagging/model/userdefinedlinktagitem.h"
#include "libtagging/model/userdefinedtexttagitem.h"
#include "libcore/locale/localetables.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/text/stringutils.h"

#include "support_bytebuilder.h"
#include "support_tags.h"
#include "shared/support_skip.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The false asks IoStream for little-endian order, which for a GUID reverses the bytes inside its
// first three groups and leaves the last eight bytes in sequence. guidByteOrder pins this against
// a literal, since the builders below depend on it.
QByteArray guidBytes(const QUuid &guid)
{
    IoStream s(QIODevice::ReadWrite);
    s.writeUuid(guid, false);
    return s.data();
}

// One object: GUID, size (stored as given, or the real one), payload.
QByteArray object(const QUuid &guid, const QByteArray &payload, qint64 storedSize = -1)
{
    // The size field counts its own object header: 16 bytes of GUID plus 8 of size, so 24 more
    // than the payload. A payload of 6 bytes gives 30. Passing a storedSize of 0 or more puts a
    // false size in the file without changing the payload, which the damage tests use; a negative
    // one means the true size.
    return guidBytes(guid) + le64(storedSize >= 0 ? storedSize : payload.size() + 24) + payload;
}

// Six bytes of own data stand before the children: a 32-bit child count and two fixed bytes. The
// first child therefore starts 30 bytes into the file when the header comes first, a figure that
// readTagsOrderAndInfo relies on. The count is taken from the list, so it fits unless a test
// patches the bytes afterwards.
QByteArray header(const QList<QByteArray> &children)
{
    return object(AsfObject::headerGuid(),
                  ByteBuilder().le32(children.size()).u8(1).u8(2).raw(children.join()));
}

// The own data here is 22 bytes: a GUID of 16, a 16-bit number and a 32-bit length of the
// children. That length repeats what the object size already implies, so both have to change when
// a child is removed or added. An empty list gives a length of 0 and an object of 46 bytes.
QByteArray extension(const QList<QByteArray> &children)
{
    const QByteArray body = children.join();
    return object(AsfObject::headerExtensionGuid(),
                  ByteBuilder()
                      .raw(guidBytes(QUuid(QStringLiteral("ABD3D211-A9BA-11CF-8EE6-00C00C205365"))))
                      .le16(6)
                      .le32(body.size())
                      .raw(body));
}

// The payload is plain zero bytes, because the tests that use this builder look at sizes and
// positions. Where the audio content is compared after a save, most tests use asfFile, which fills
// it with a pattern.
QByteArray dataObject(qint64 payloadSize)
{
    return object(AsfObject::dataGuid(), QByteArray(payloadSize, '\0'));
}

// The play duration lies at payload byte 40 and the preroll at byte 56, so both are complete only
// with 64 bytes or more. padTo and left together bring the payload to exactly ownSize: the default
// 80 adds a tail of 16 bytes, while 63 cuts off the last byte of the preroll. The duration is in
// units of 100 ns, the preroll in milliseconds.
QByteArray fileProperties(quint64 playDuration100ns, quint64 prerollMs, int ownSize = 80)
{
    return object(AsfObject::filePropertiesGuid(),
                  ByteBuilder()
                      .zeros(40)
                      .raw(le64(playDuration100ns))
                      .zeros(8)
                      .raw(le64(prerollMs))
                      .padTo(ownSize)
                      .bytes.left(ownSize));
}

// The audio format block starts at payload byte 54. The type GUID has already used 16 of these
// bytes, hence the zeros of 54 - 16 = 38. Behind the format tag, channels, sample rate and byte
// rate come three fixed 16-bit values, which make the block 18 bytes long.
QByteArray streamProperties(const QUuid &type, quint16 formatTag, quint16 channels, quint32 rate,
                            quint32 bytesPerSecond)
{
    return object(AsfObject::streamPropertiesGuid(),
                  ByteBuilder()
                      .raw(guidBytes(type))
                      .zeros(54 - 16)
                      .le16(formatTag)
                      .le16(channels)
                      .le32(rate)
                      .le32(bytesPerSecond)
                      .le16(4)
                      .le16(16)
                      .le16(0));
}

// One record, announced by a count of 1: a 16-bit stream number, then the bitrate in bits per
// second. audioPropertiesShortField builds the same object without its last four bytes.
QByteArray bitrateProperties(quint32 bitrate)
{
    return object(AsfObject::streamBitratePropertiesGuid(), ByteBuilder().le16(1).le16(1).le32(bitrate));
}

// Turns a thrown Exception into its code so that a test can compare it. A result of 0 means that
// the call returned normally. Exceptions of other types are not caught here and leave the test
// function.
quint32 codeOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Exception &e) {
        return e.code;
    }
    return 0;
}

using ItemValues = QList<QPair<int, QVariant>>;

// A media type other than audio, for the case in which the first stream is not the one with sound.
const QUuid videoMedia(QStringLiteral("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B"));

// UTF-16LE with the NUL, as ASF stores names and texts.
QByteArray utf16(const QString &text)
{
    // Each UTF-16 unit is written low byte first, whatever the byte order of the machine: "A"
    // becomes 41 00 00 00. An empty text still gives the two bytes of the NUL, which differs from
    // an empty QByteArray with length 0; several tests use both forms on purpose.
    QByteArray bytes;
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes + QByteArray(2, '\0');
}

// The layout of an entry in the extended content description: name length, name, type, value
// length, value. Lengths are in bytes with the NUL counted, so "AB" has a name length of 6. The
// value length has 16 bits, so a value above 65,535 bytes cannot be expressed here and has to go
// into a record.
QByteArray descriptor(const QString &name, int type, const QByteArray &value)
{
    return ByteBuilder().le16(utf16(name).size()).raw(utf16(name)).le16(type).le16(value.size()).raw(value);
}

// The layout of an entry in the metadata and metadata library objects. Unlike in a descriptor, the
// fixed fields come first, 12 bytes in all, and name and value follow together. A record adds a
// language index and a stream number, and its value length has 32 bits.
QByteArray record(int language, int stream, const QString &name, int type, const QByteArray &value)
{
    return ByteBuilder()
        .le16(language)
        .le16(stream)
        .le16(utf16(name).size())
        .le16(type)
        .le32(value.size())
        .raw(utf16(name))
        .raw(value);
}

// The 16-bit entry count comes from the list itself. The same frame serves descriptors and
// records; the caller must pass entries of the layout that belongs to the GUID.
QByteArray listObject(const QUuid &guid, const QList<QByteArray> &entries)
{
    return object(guid, ByteBuilder().le16(entries.size()).raw(entries.join()));
}

QByteArray contentDescription(const QList<QByteArray> &texts)
{
    ByteBuilder b;
    for (const QByteArray &t : texts)
        b.le16(t.size());
    for (const QByteArray &t : texts)
        b.raw(t);
    return object(AsfObject::contentDescriptionGuid(), b);
}

// A small file: header with file properties, the given objects and an extension holding
// the given extension objects, then a data object.
QByteArray asfFile(const QList<QByteArray> &objects, const QList<QByteArray> &extensionObjects = {},
                   qint64 audio = 100)
{
    // A pattern instead of zeros, so that audio which was moved, cut or overwritten by a save
    // shows up in a comparison. As 7 is odd, the low byte of i * 7 runs through 256 different
    // values before it repeats.
    QByteArray audioBytes(audio, '\0');
    for (qint64 i = 0; i < audio; ++i)
        audioBytes[i] = char(i * 7);
    // The order is fixed: file properties, the given objects, then the extension. Tests compute
    // offsets from it. The extension is added even when it has no children, because a save into a
    // header without one is refused, as writeKeepsOtherTagTypes shows.
    return header(QList<QByteArray>{fileProperties(1000000, 0)} + objects
                  + QList<QByteArray>{extension(extensionObjects)})
        + object(AsfObject::dataGuid(), audioBytes);
}

// One line per item with every field that the ASF mapping carries.
QString summary(const TagItem *item)
{
    // The line starts with the item type's number, so "1:Album" is an album item. The casts are
    // tried from top to bottom and the first that fits decides; a class tested behind its own base
    // class would get the base's line.
    const QString type = QString::number(item->type()) + u':';
    // The format is name=hex/type/number1/number2, for example "110:Foo=07000000/3/0/0". The raw
    // bytes appear in hex, so that a lost or changed byte becomes visible.
    if (const auto *u = dynamic_cast<const UnknownAsfDataTagItem *>(item))
        return type
            + QStringLiteral("%1=%2/%3/%4/%5")
                  .arg(u->name, QString::fromLatin1(u->data.toHex()))
                  .arg(u->asfDataType)
                  .arg(u->number1)
                  .arg(u->number2);
    if (const auto *u = dynamic_cast<const UnknownAsfStringTagItem *>(item))
        return type + QStringLiteral("%1=%2/%3/%4").arg(u->name, u->value).arg(u->number1).arg(u->number2);
    // Picture type, description and image bytes in hex: "16:3/desc/616263" is a picture of type 3
    // with the bytes "abc". An empty description leaves two slashes side by side.
    if (const auto *a = dynamic_cast<const ArtworkTagItem *>(item))
        return type
            + QStringLiteral("%1/%2/%3")
                  .arg(a->pictureType)
                  .arg(a->description, QString::fromLatin1(a->image().bytes().toHex()));
    // The lines are listed in the order in which the item holds them, so this text also shows
    // whether they were sorted: "102:1/d/one@1000/two@2000".
    if (const auto *l = dynamic_cast<const SynchronizedLyricsTagItem *>(item)) {
        QString text = type + QStringLiteral("%1/%2").arg(l->contentType).arg(l->description);
        for (const SynchronizedLyricsLine &line : l->lines)
            text += QStringLiteral("/%1@%2").arg(line.text).arg(line.time);
        return text;
    }
    // The language is part of the line, because a comment read from ASF gets one though the file
    // stores none: "21:Note//eng" has an empty description and the language eng.
    if (const auto *c = dynamic_cast<const CommentTagItem *>(item))
        return type + QStringLiteral("%1/%2/%3").arg(c->value, c->description, c->language.iso639_2T);
    if (const auto *t = dynamic_cast<const UserDefinedTextTagItem *>(item))
        return type + t->description + u'=' + t->value;
    if (const auto *t = dynamic_cast<const UserDefinedLinkTagItem *>(item))
        return type + t->description + u'=' + t->value;
    // Code-like items are printed in one fixed form each, so that a comparison does not depend on
    // how the file spelled them. A table of contents read as "3A98", for instance, appears as
    // "3a98".
    if (const auto *t = dynamic_cast<const DiscTocTagItem *>(item))
        return type + t->toText(DiscTocTextForm::HexTrackList);
    if (const auto *t = dynamic_cast<const LanguageTagItem *>(item))
        return type + t->toString(QStringLiteral("ISO_639_1"));
    if (const auto *t = dynamic_cast<const ReleaseCountryTagItem *>(item))
        return type + t->toString(QStringLiteral("ISO_3166_1_A2"));
    if (const auto *t = dynamic_cast<const ScriptTagItem *>(item))
        return type + t->toString(QStringLiteral("ISO_15924"));
    return type + item->toString(QStringLiteral("[data]"));
}

// A null tag gives an empty list, so a file without a tag can be compared like the others. The
// result does not tell a missing tag from one without items; tests that care check the pointer
// first.
QStringList summaries(const AudioTag *tag)
{
    QStringList list;
    if (tag) {
        for (const TagItem *item : tag->itemList())
            list.append(summary(item));
    }
    return list;
}

// Runs one attribute through the reader without a file around it. The stream is empty, so what the
// items hold has to come from the attribute's own value.
QStringList readAttributeItems(const AsfAttribute &attribute)
{
    IoStream stream(QByteArray(), QIODevice::ReadOnly);
    AudioTag tag;
    AsfStreamIo::readAttribute(&stream, attribute, &tag);
    return summaries(&tag);
}

// The attributes of one descriptor list: name, type and value in hex.
QStringList describeDescriptors(const QList<QByteArray> &descriptors)
{
    QStringList list;
    for (const QByteArray &d : descriptors) {
        IoStream s(d, QIODevice::ReadOnly);
        const int nameLength = s.readUInt16(false);
        const QByteArray name = s.readBytes(nameLength);
        const int type = s.readUInt16(false);
        // The inner call reads the length and moves the stream on, after which the outer one takes
        // that many bytes. Reading the fields in another order would shift everything behind them.
        const QByteArray value = s.readBytes(s.readUInt16(false));
        // The length is halved to get characters and lowered by one for the NUL: 6 bytes are 3
        // units, so 2 characters. The name length must therefore include the NUL, as in
        // descriptors made from a proper name.
        QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t *>(name.constData()), nameLength / 2 - 1);
        list.append(QStringLiteral("%1:%2:%3").arg(text).arg(type).arg(QString::fromLatin1(value.toHex())));
    }
    return list;
}

// The list without repeats, each at its first place. A lone artist is written under both of
// its names and read twice; the file's merged tag shows it once.
QStringList distinct(QStringList list)
{
    // The list is taken by value, so the caller's copy keeps its repeats.
    list.removeDuplicates();
    return list;
}

// Every attribute a file holds, in the order it is read: the filled fields of the content
// description, the descriptors, then the library records (marked so); values over 64 bytes
// as their length.
QStringList writtenAttributes(const QByteArray &file)
{
    // Looks at the bytes of a saved file without the mapping from names to items. A test can so
    // tell where a value was stored, which readTag does not show. The parsed objects are used only
    // while the local parent exists.
    IoStream stream(file, QIODevice::ReadOnly);
    QObject parent;
    const QList<AsfObject *> objects = AsfStreamIo::parseObjects(&stream, stream.size(), -1, &parent);
    // 64 bytes still appear in hex, 65 become "<65 bytes>". A title of 40,000 characters is then
    // "<80002 bytes>" instead of a line of 160,004 hex digits.
    const auto value = [](const QByteArray &bytes) {
        return bytes.size() > 64 ? QStringLiteral("<%1 bytes>").arg(bytes.size())
                                 : QString::fromLatin1(bytes.toHex());
    };
    QStringList list;
    for (const AsfObject *object : AsfObject::findAll(objects, AsfObject::contentDescriptionGuid())) {
        IoStream data(object->data, QIODevice::ReadOnly);
        // All five lengths have to be read before the first text, because they stand together at
        // the start of the object.
        int lengths[5];
        for (int &length : lengths)
            length = data.readUInt16(false);
        static const char *const names[] = {"Title", "Author", "Copyright", "Description", "Rating"};
        for (int i = 0; i < 5; ++i) {
            const QByteArray text = data.readBytes(lengths[i]);
            // A field of length 0 is left out. A field that holds just a NUL has two bytes and
            // would be listed as "0000".
            if (!text.isEmpty())
                list.append(QStringLiteral("content description %1:%2").arg(names[i], value(text)));
        }
    }
    // The outer loop fixes the order of the result: descriptors come before library records even
    // if the library object lies earlier in the file. Expected lists in the tests are written in
    // this order.
    for (const QUuid &guid :
         {AsfObject::extendedContentDescriptionGuid(), AsfObject::metadataLibraryGuid()}) {
        for (const AsfObject *object : AsfObject::findAll(objects, guid)) {
            IoStream data(object->data, QIODevice::ReadOnly);
            const int count = data.readUInt16(false);
            for (int i = 0; i < count; ++i) {
                const bool library = guid == AsfObject::metadataLibraryGuid();
                // The two objects store their entries in different layouts, so the reading
                // function has to match the GUID. Each call advances the stream to the next entry.
                const AsfAttribute a =
                    library ? AsfStreamIo::readRecord(&data) : AsfStreamIo::readDescriptor(&data);
                // The parts are joined with colons, as in "library Title:0:5500...";
                // valuesKeptAsRead takes the text before the first colon as the name. A test name
                // with a colon in it would break that comparison.
                list.append(QStringLiteral("%1%2:%3:%4")
                                .arg(library ? QStringLiteral("library ") : QString(), a.name)
                                .arg(a.valueType)
                                .arg(value(a.value)));
            }
        }
    }
    return list;
}

// Reads the file's tag; null when there is none.
AudioTag *readTag(const QByteArray &bytes, QObject *parent)
{
    // The stream ends with this function while the tag lives on with the given parent, so the tag
    // may be used for as long as that parent exists. The empty list of tag types does not exclude
    // ASF, unlike a list that names other types alone.
    IoStream stream(bytes, QIODevice::ReadOnly);
    const QList<AudioTag *> tags = AsfStreamIo::instance()->readTags(&stream, {}, nullptr, parent);
    return tags.isEmpty() ? nullptr : tags.first();
}

// Works on a copy of the bytes and returns the result, so a test can still compare it with the
// original. A null tag removes the tag objects instead of writing new ones.
QByteArray writeTag(const QByteArray &bytes, const AudioTag *tag, const TaggingSettings *settings = nullptr)
{
    IoStream stream(bytes, QIODevice::ReadWrite);
    AsfStreamIo::instance()->writeTags(&stream, tag, {}, settings);
    return stream.data();
}

// The children of the file's header object, as GUIDs with sizes.
QList<QPair<QUuid, qint64>> headerChildren(const QByteArray &bytes)
{
    // Lists only the direct children, so objects inside the extension do not appear. The first
    // object has to exist, or first() fails. An empty padding object at the end is dropped by the
    // parser and is missing here too, which writePadding takes into account.
    IoStream stream(bytes, QIODevice::ReadOnly);
    QObject parent;
    const QList<AsfObject *> objects = AsfStreamIo::parseObjects(&stream, stream.size(), -1, &parent);
    QList<QPair<QUuid, qint64>> list;
    for (const AsfObject *child : objects.first()->children)
        list.append({child->guid, child->size});
    return list;
}

qint64 headerSizeOf(const QByteArray &bytes)
{
    // Reads the size field that follows the 16-byte GUID, so the header has to start at byte 0.
    // Since the size counts the whole object, mid() from this value gives everything behind the
    // header; tests use that to check that the audio stayed as it was.
    return qFromLittleEndian<qint64>(bytes.constData() + 16);
}

} // namespace

// Needed so that the type can be a column of test data, as QFETCH and addColumn store values in
// Qt's meta-type system. The macro has to stand at global scope, outside the unnamed namespace
// above.
Q_DECLARE_METATYPE(AsfAttribute)
using TagFiller = std::function<void(AudioTag *)>;
// Lets a data row carry a function that fills or changes a tag. A default-made TagFiller is empty
// and has to be tested before it is called.
Q_DECLARE_METATYPE(TagFiller)

class TestAsf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the tests, and a failure here keeps the tests from running.
    // The resource file has to lie beside the test program.
    void initTestCase()
    {
        // Language, country and script codes are looked up in the tables of the core package.
        QVERIFY(QResource::registerResource(QCoreApplication::applicationDirPath() + "/libcore.rcc",
                                            QStringLiteral(":/libcore")));
    }

    // Qt Test runs these slots in the order of declaration. A slot ending in _data is no test of
    // its own; it is called first to supply the rows for the slot with the same name.
    void guidByteOrder();
    void parseAndWriteBack();
    void parseDamaged_data();
    void parseDamaged();
    void updateSizeNeedsOwnData();
    void parseCutsAndSkips();
    void removeAllFixesCount();
    void audioProperties_data();
    void audioProperties();
    void audioPropertiesShortField();
    void addAttribute_data();
    void addAttribute();
    void tagTypesWithoutAsf();
    void realFile();

    void readTagsOrderAndInfo();
    void readTagsNothing_data();
    void readTagsNothing();
    void readTagsDamagedRecord();
    void readAttribute_data();
    void readAttribute();
    void readAttributeWarnings_data();
    void readAttributeWarnings();
    void mappingTableKeys();
    void addItemAttributes_data();
    void addItemAttributes();
    void ratingRoundTrip();
    void encodingTimeIgnoresLocalZone();
    void writeRules_data();
    void writeRules();
    void writeReadRoundTrip();
    void writeRemovesTagObjects();
    void writePadding_data();
    void writePadding();
    void writeRefusesOversizedAttribute();
    void writeKeepsOtherTagTypes();
    void valuesKeptAsRead_data();
    void valuesKeptAsRead();
    void valuesOfOtherNames_data();
    void valuesOfOtherNames();
    void contentDescriptionWritten_data();
    void contentDescriptionWritten();
    void contentDescriptionBesideDescriptors_data();
    void contentDescriptionBesideDescriptors();
    void contentDescriptionOutsideHeader();
    void filesOfTheOldWriter();
    void containerEnd_data();
    void containerEnd();
    void audioFileLooseTags_data();
    void audioFileLooseTags();
};

// The expected bytes are written out as a literal, because the other tests build their input
// through the same IoStream call. A wrong byte order in that call could otherwise hide, with
// builder and reader sharing the mistake.
void TestAsf::guidByteOrder()
{
    QCOMPARE(guidBytes(AsfObject::headerGuid()), QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C"));
}

// Covers the plain way through the parser: a header with nested objects, a data object behind it,
// and the same bytes again after writing.
void TestAsf::parseAndWriteBack()
{
    // The lengths are 2, 0, 0, 0, 0, so the title is a single NUL and the other fields are absent.
    const QByteArray content =
        object(AsfObject::contentDescriptionGuid(), ByteBuilder().le16(2).zeros(8).le16(0));
    const QByteArray library = object(AsfObject::metadataLibraryGuid(), ByteBuilder().le16(0));
    const QByteArray head = header({fileProperties(1, 2), content, extension({library})});
    IoStream stream(head + dataObject(100), QIODevice::ReadOnly);
    QObject parent;
    const QList<AsfObject *> objects = AsfStreamIo::parseObjects(&stream, stream.size(), -1, &parent);
    AsfStreamIo::checkHeader(&stream, objects);
    QCOMPARE(objects.size(), 2);
    QCOMPARE(objects.at(0)->children.size(), 3);
    QCOMPARE(objects.at(1)->guid, AsfObject::dataGuid());
    // Offsets count from the start of the stream, so the data object begins where the header ends.
    QCOMPARE(objects.at(1)->offset, head.size());
    // dataSize leaves out the 24 bytes of GUID and size: the object has 124 bytes, its payload
    // 100.
    QCOMPARE(objects.at(1)->dataSize, 100);
    // The audio payload is not loaded into memory; only its position and size are known after
    // parsing.
    QVERIFY(objects.at(1)->data.isEmpty());

    // The library object nested in the extension is found from the top.
    const QList<AsfObject *> found = AsfObject::findAll(objects, AsfObject::metadataLibraryGuid());
    // findAll also descends into children, here two levels down: header, extension, library.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->data, QByteArray(2, '\0'));

    // With nothing changed, working out the sizes again has to give the old total, and the output
    // must equal the input byte for byte.
    IoStream out(QIODevice::ReadWrite);
    QCOMPARE(objects.first()->updateSize(&out), head.size());
    objects.first()->write(&out);
    QCOMPARE(out.data(), head);
}

void TestAsf::parseDamaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<qint64>("length"); // -1: the stream size

    // 24 bytes are a GUID and a size field with no room for a payload. The expected code says that
    // no header object was found.
    QTest::newRow("shorter than an object")
        << QByteArray(24, 'x') << quint32(AsfObject::NoHeaderObject) << qint64(-1);
    QTest::newRow("first object not the header") << object(AsfObject::dataGuid(), QByteArray(8, '\0'))
                                                 << quint32(AsfObject::NoHeaderObject) << qint64(-1);
    // 23 is one less than the 24 bytes which the GUID and size field take themselves, so no valid
    // object can have this size.
    QTest::newRow("size below header") << object(AsfObject::headerGuid(), QByteArray(6, '\0'), 23)
                                       << quint32(AsfObject::SizeBelowHeader) << qint64(-1);
    // The size of 128 MiB + 25 less the 24 header bytes leaves a payload one byte above 128 MiB.
    // The length given to the parser is 256 MiB, because a claim past the end is otherwise cut to
    // the bytes at hand and the limit would not be reached.
    QTest::newRow("payload above 128 MiB")
        << object(AsfObject::paddingGuid(), QByteArray(8, '\0'), 128 * 1024 * 1024 + 25)
        << quint32(AsfObject::PayloadTooLarge) << qint64(256) * 1024 * 1024;
    // Each object claims to hold the rest of the file, so only a cap stops the descent.
    QByteArray nested;
    // One level takes 30 bytes: 16 of GUID, 8 of size and 6 of own data. 100,000 levels make
    // 3,000,000 bytes, a small file with a very deep nesting.
    for (int i = 0; i < 100000; ++i)
        nested += guidBytes(AsfObject::headerGuid()) + le64(quint64(-1)) + QByteArray(6, '\0');
    QTest::newRow("headers nested without end")
        << nested << quint32(AsfObject::NestedTooDeeply) << qint64(-1);
}

void TestAsf::parseDamaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, code);
    QFETCH(qint64, length);
    IoStream stream(bytes, QIODevice::ReadOnly);
    QObject parent;
    // Parsing and the header check run inside the same call, so a row does not say which of the
    // two refuses the file. If neither throws, codeOf gives 0 and the comparison fails.
    const quint32 got = codeOf([&] {
        const QList<AsfObject *> objects =
            AsfStreamIo::parseObjects(&stream, length < 0 ? stream.size() : length, -1, &parent);
        AsfStreamIo::checkHeader(&stream, objects);
    });
    QCOMPARE(got, code);
}

void TestAsf::updateSizeNeedsOwnData()
{
    // An extension cut inside its own data parses, but its size field cannot be rewritten.
    IoStream stream(header({object(AsfObject::headerExtensionGuid(), QByteArray(10, '\0'))}),
                    QIODevice::ReadOnly);
    // An extension has 22 bytes of own data, the last four being the length of its children. With
    // 10 bytes the object ends before that field: parsing keeps what is there, but updateSize has
    // no place for the new length and throws.
    QObject parent;
    const QList<AsfObject *> objects = AsfStreamIo::parseObjects(&stream, stream.size(), -1, &parent);
    QCOMPARE(objects.first()->children.first()->data.size(), 10);
    QCOMPARE(codeOf([&] { objects.first()->updateSize(&stream); }), quint32(AsfObject::ExtensionWithoutData));
}

void TestAsf::parseCutsAndSkips()
{
    // Header claims 1000 bytes more than the file has; an empty padding object at the end.
    const QByteArray title = object(AsfObject::contentDescriptionGuid(), QByteArray(10, 'a'));
    const QByteArray padding = object(AsfObject::paddingGuid(), QByteArray());
    QByteArray bytes = header({title, padding});
    // Overwrites the size field at byte 16 after the header was built. The file has 30 + 34 + 24 =
    // 88 bytes, so the header now claims 1,088.
    qToLittleEndian(quint64(bytes.size() + 1000), bytes.data() + 16);
    IoStream stream(bytes, QIODevice::ReadOnly);
    QObject parent;
    const QList<AsfObject *> objects = AsfStreamIo::parseObjects(&stream, stream.size(), -1, &parent);
    QCOMPARE(objects.size(), 1);
    // The claim is cut to the bytes that exist, 88 here, instead of the file being refused.
    QCOMPARE(objects.first()->size, bytes.size());
    // Though the count field says 2, one child remains: the padding object of 24 bytes without a
    // payload is not kept.
    QCOMPARE(objects.first()->children.size(), 1);
    QCOMPARE(objects.first()->children.first()->guid, AsfObject::contentDescriptionGuid());
}

void TestAsf::removeAllFixesCount()
{
    // The same kind of object lies once in the header and once inside the extension, so removal
    // has to work on both levels. A padding object stands on each level as well and must survive.
    const QByteArray content = object(AsfObject::contentDescriptionGuid(), ByteBuilder().zeros(10));
    const QByteArray keep = object(AsfObject::paddingGuid(), QByteArray(3, 'p'));
    const QByteArray ext = extension({content, keep});
    IoStream stream(header({content, ext, keep}), QIODevice::ReadOnly);
    QObject parent;
    QList<AsfObject *> objects = AsfStreamIo::parseObjects(&stream, stream.size(), -1, &parent);
    AsfObject::removeAll(objects, AsfObject::contentDescriptionGuid());
    QVERIFY(AsfObject::findAll(objects, AsfObject::contentDescriptionGuid()).isEmpty());
    QCOMPARE(AsfObject::findAll(objects, AsfObject::paddingGuid()).size(), 2);

    IoStream out(QIODevice::ReadWrite);
    // updateSize comes before write, so that the new sizes are in place when the bytes go out. The
    // extension's child length falls from 34 + 27 = 61 to 27, and the header's count from 3 to 2.
    objects.first()->updateSize(&out);
    objects.first()->write(&out);
    // The expected bytes are built from scratch without the removed objects, which checks the
    // sizes, the count and the extension's length field together.
    QCOMPARE(out.data(), header({extension({keep}), keep}));
}

void TestAsf::audioProperties_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Durations are in milliseconds and bitrates in bits per second, while the builders take 100
    // ns units and bytes per second.
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("bitrate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("bitrateType");
    QTest::addColumn<QString>("codecFullName");

    const QUuid audio = AsfObject::audioMediaGuid();
    // 300,000,000 units of 100 ns are 30,000 ms; less the preroll of 3,000 ms that leaves 27,000.
    // The bitrate is 16,000 bytes per second times 8, so 128,000.
    QTest::newRow("duration less preroll, wma2")
        << header({fileProperties(300000000, 3000), streamProperties(audio, 0x161, 2, 44100, 16000)})
            + dataObject(10)
        << 27000 << 128000 << 2 << 44100 << int(AudioCodec::Wma) << int(CompressionType::Lossy)
        << int(BitrateType::Variable) << QStringLiteral("Windows Media Audio version 2");
    // No object states a duration here: 480,000 bytes are 3,840,000 bits, which last 30 s at
    // 128,000 bits per second.
    QTest::newRow("duration from bitrate and audio size")
        << header({bitrateProperties(128000)}) + dataObject(480000) << 30000 << 128000 << 0 << 0
        << int(AudioCodec::Wma) << int(CompressionType::Unknown) << int(BitrateType::Variable) << QString();
    // The opposite case, with a byte rate of 0: 3,840,000 bits in 30 s give 128,000 bits per
    // second.
    QTest::newRow("bitrate from audio size and duration")
        << header({fileProperties(300000000, 0), streamProperties(audio, 0x162, 1, 48000, 0)})
            + dataObject(480000)
        << 30000 << 128000 << 1 << 48000 << int(AudioCodec::Wma) << int(CompressionType::Lossy)
        << int(BitrateType::Variable) << QStringLiteral("Windows Media Audio Professional");
    // The audio stream behind the video stream is not used; channels, rate and bitrate stay 0. The
    // video row carries audio-like numbers, so reading them by mistake would show.
    QTest::newRow("video stream first")
        << header({streamProperties(videoMedia, 0x161, 2, 44100, 16000),
                   streamProperties(audio, 0x161, 2, 44100, 16000)})
        << 0 << 0 << 0 << 0 << int(AudioCodec::Wma) << int(CompressionType::Unknown)
        << int(BitrateType::Variable) << QString();
    // 100,000 bytes per second are 800,000 bits. No file properties and no data object exist, so
    // the duration stays 0.
    QTest::newRow("lossless") << header({streamProperties(audio, 0x163, 2, 96000, 100000)}) << 0 << 800000
                              << 2 << 96000 << int(AudioCodec::Wma) << int(CompressionType::Lossless)
                              << int(BitrateType::Variable) << QStringLiteral("Windows Media Audio Lossless");
    // Format tag 1 is the one row whose codec is not Wma and whose bitrate counts as constant:
    // 32,000 times 8 gives 256,000.
    QTest::newRow("pcm") << header({streamProperties(audio, 1, 2, 8000, 32000)}) << 0 << 256000 << 2 << 8000
                         << int(AudioCodec::Pcm) << int(CompressionType::Lossless)
                         << int(BitrateType::Constant) << QStringLiteral("Pulse Code Modulation");
    // With 63 bytes the preroll, at bytes 56 to 63, lacks its last byte, so the object's duration
    // of 30 s is not used. The extended stream properties give 5,000 - 1,000 = 4,000 ms instead.
    QTest::newRow("short file properties use the stream times")
        << header({fileProperties(300000000, 0, 63),
                   object(AsfObject::extendedStreamPropertiesGuid(), le64(1000) + le64(5000))})
        << 4000 << 0 << 0 << 0 << int(AudioCodec::Wma) << int(CompressionType::Unknown)
        << int(BitrateType::Variable) << QString();
    // Damaged values: a preroll longer than the play, an end before the start, a byte rate
    // whose bits do not fit an int. None may go negative or overflow.
    QTest::newRow("preroll above play duration")
        << header({fileProperties(10000000, 5000), bitrateProperties(64000)}) + dataObject(8000) << 1000
        << 64000 << 0 << 0 << int(AudioCodec::Wma) << int(CompressionType::Unknown)
        << int(BitrateType::Variable) << QString();
    // 1,000 - 5,000 would be negative; the duration is expected to be 0.
    QTest::newRow("stream end before start")
        << header({object(AsfObject::extendedStreamPropertiesGuid(), le64(5000) + le64(1000))}) << 0 << 0 << 0
        << 0 << int(AudioCodec::Wma) << int(CompressionType::Unknown) << int(BitrateType::Variable)
        << QString();
    // 0xFFFFFFFF times 8 needs 35 bits. Bitrate and sample rate are both expected to stop at the
    // largest int, 2,147,483,647, rather than wrap around.
    QTest::newRow("huge byte rate") << header({streamProperties(audio, 0x160, 2, 0xFFFFFFFF, 0xFFFFFFFF)})
                                    << 0 << std::numeric_limits<int>::max() << 2
                                    << std::numeric_limits<int>::max() << int(AudioCodec::Wma)
                                    << int(CompressionType::Lossy) << int(BitrateType::Variable)
                                    << QStringLiteral("Windows Media Audio version 1");
}

void TestAsf::audioProperties()
{
    QFETCH(QByteArray, bytes);
    IoStream stream(bytes, QIODevice::ReadOnly);
    const AudioProperties p = AsfStreamIo::instance()->readAudioProperties(&stream, nullptr);
    // The properties count as valid in every row, including those where most values are unknown
    // and stay 0.
    QVERIFY(p.valid);
    QCOMPARE(p.container, int(AudioContainer::Asf));
    QTEST(p.duration, "duration");
    QTEST(p.bitrate, "bitrate");
    QTEST(p.channels, "channels");
    QTEST(p.sampleRate, "sampleRate");
    QTEST(p.codec, "codec");
    QTEST(p.compression, "compression");
    QTEST(p.bitrateType, "bitrateType");
    QTEST(p.codecFullName, "codecFullName");
    // The file size covers the whole stream, header included, not just the audio payload.
    QCOMPARE(p.fileSize, bytes.size());
    // The bit depth stays 0 for each row, also where a stream format block is present.
    QCOMPARE(p.bitsPerSample, 0);
}

void TestAsf::audioPropertiesShortField()
{
    // A record count without the record: the short read fails the call.
    IoStream stream(header({object(AsfObject::streamBitratePropertiesGuid(), ByteBuilder().le16(1).le16(1))}),
                    QIODevice::ReadOnly);
    QCOMPARE(codeOf([&] { AsfStreamIo::instance()->readAudioProperties(&stream, nullptr); }),
             quint32(IoStreamReadBytesShortTextId));
    // The exact code does not matter for bytes that are no ASF at all; the test only asks that the
    // call throws instead of returning empty properties.
    IoStream notAsf(QByteArray(100, 'x'), QIODevice::ReadOnly);
    QVERIFY(codeOf([&] { AsfStreamIo::instance()->readAudioProperties(&notAsf, nullptr); }) != 0);
}

void TestAsf::addAttribute_data()
{
    // The members of an attribute are name, value, type, language index and stream number. In each
    // row one of the two byte columns is empty, which means that nothing is expected in that list.
    QTest::addColumn<AsfAttribute>("attribute");
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<QByteArray>("record");

    const QByteArray nameAb = QByteArray::fromHex("410042000000"); // "AB" in UTF-16LE with NUL
    // The value is "x" with its NUL, 4 bytes. Language and stream are both 0 and the value is
    // short, so the smaller descriptor suffices.
    QTest::newRow("text descriptor")
        << AsfAttribute{QStringLiteral("AB"), QByteArray::fromHex("78000000"),
                        AsfAttributeType::UnicodeString, 0, 0}
        << ByteBuilder().le16(6).raw(nameAb).le16(0).le16(4).raw(QByteArray::fromHex("78000000")).bytes
        << QByteArray();
    // A flag of the descriptor's width goes as it is; one of a record's width takes the
    // descriptor's, true or false.
    QTest::newRow("bool descriptor as it is")
        << AsfAttribute{QStringLiteral("AB"), QByteArray::fromHex("00000002"), AsfAttributeType::Bool, 0, 0}
        << ByteBuilder().le16(6).raw(nameAb).le16(2).le16(4).raw(QByteArray::fromHex("00000002")).bytes
        << QByteArray();
    // 00 02 is the two-byte form that a record uses. It is not zero, so it becomes the four-byte
    // 01 00 00 00.
    QTest::newRow("bool of a record's width normalised")
        << AsfAttribute{QStringLiteral("AB"), QByteArray::fromHex("0002"), AsfAttributeType::Bool, 0, 0}
        << ByteBuilder().le16(6).raw(nameAb).le16(2).le16(4).raw(QByteArray::fromHex("01000000")).bytes
        << QByteArray();
    // A flag without bytes counts as false and is filled up to four zero bytes.
    QTest::newRow("empty bool is false")
        << AsfAttribute{QStringLiteral("AB"), QByteArray(), AsfAttributeType::Bool, 0, 0}
        << ByteBuilder().le16(6).raw(nameAb).le16(2).le16(4).zeros(4).bytes << QByteArray();
    // "3/-2" typed as a flag: the reader keeps it unread, and so does the writer.
    const QByteArray notANumber = QByteArray::fromHex("33002f002d0032000000");
    // Ten bytes are the width of neither form of a flag, so they are not turned into true or
    // false.
    QTest::newRow("bool of no number's size kept")
        << AsfAttribute{QStringLiteral("AB"), notANumber, AsfAttributeType::Bool, 0, 0}
        << ByteBuilder().le16(6).raw(nameAb).le16(2).le16(10).raw(notANumber).bytes << QByteArray();
    QTest::newRow("bool of one byte kept")
        << AsfAttribute{QStringLiteral("AB"), QByteArray::fromHex("07"), AsfAttributeType::Bool, 0, 0}
        << ByteBuilder().le16(6).raw(nameAb).le16(2).le16(1).raw(QByteArray::fromHex("07")).bytes
        << QByteArray();
    // A descriptor has no field for a stream number, so a value that belongs to stream 1 would
    // lose it there. The record stores language 0 and stream 1 in its first four bytes.
    QTest::newRow("stream number needs a record")
        << AsfAttribute{QStringLiteral("AB"), QByteArray::fromHex("78000000"),
                        AsfAttributeType::UnicodeString, 0, 1}
        << QByteArray()
        << ByteBuilder()
               .le16(0)
               .le16(1)
               .le16(6)
               .le16(0)
               .le32(4)
               .raw(nameAb)
               .raw(QByteArray::fromHex("78000000"))
               .bytes;
    // The language index 2 forces a record, and the four-byte flag is shortened to the record's
    // two: 01 00 00 00 becomes 01 00.
    QTest::newRow("bool record has two bytes")
        << AsfAttribute{QStringLiteral("AB"), QByteArray::fromHex("01000000"), AsfAttributeType::Bool, 2, 0}
        << QByteArray()
        << ByteBuilder()
               .le16(2)
               .le16(0)
               .le16(6)
               .le16(2)
               .le32(2)
               .raw(nameAb)
               .raw(QByteArray::fromHex("0100"))
               .bytes;
    const QByteArray guid = guidBytes(AsfObject::headerGuid());
    // Type 6 goes into a record even though language and stream are 0 and its 16 bytes would fit a
    // descriptor.
    QTest::newRow("guid needs a record")
        << AsfAttribute{QStringLiteral("AB"), guid, AsfAttributeType::Guid, 0, 0} << QByteArray()
        << ByteBuilder().le16(0).le16(0).le16(6).le16(6).le32(16).raw(nameAb).raw(guid).bytes;
    // 70,000 is more than the 65,535 that a 16-bit length can hold; the record's 32-bit length
    // takes it.
    const QByteArray big(70000, 'b');
    QTest::newRow("value past 64 KiB needs a record")
        << AsfAttribute{QStringLiteral("AB"), big, AsfAttributeType::ByteArray, 0, 0} << QByteArray()
        << ByteBuilder().le16(0).le16(0).le16(6).le16(1).le32(70000).raw(nameAb).raw(big).bytes;
}

void TestAsf::addAttribute()
{
    QFETCH(AsfAttribute, attribute);
    QFETCH(QByteArray, descriptor);
    QFETCH(QByteArray, record);
    QList<QByteArray> descriptors;
    QList<QByteArray> records;
    // The same attribute twice is stored once.
    AsfStreamIo::addAttribute(attribute, descriptors, records);
    AsfStreamIo::addAttribute(attribute, descriptors, records);
    // An empty column has to become an empty list. A list holding one empty entry would be a
    // different result.
    QCOMPARE(descriptors, descriptor.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{descriptor});
    QCOMPARE(records, record.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{record});
}

void TestAsf::tagTypesWithoutAsf()
{
    IoStream stream(QByteArray(100, 'x'), QIODevice::ReadOnly);
    QObject parent;
    // 100 bytes of x are no ASF file, so parsing them would fail. Both calls have to end on the
    // list of types alone, and on a read-only stream the removal cannot write either.
    QVERIFY(AsfStreamIo::instance()->readTags(&stream, {TagType::Id3v2}, nullptr, &parent).isEmpty());
    AsfStreamIo::instance()->removeTags(&stream, {TagType::Id3v2}, nullptr);
}

void TestAsf::realFile()
{
    // The other tests parse files that the builders make. This one takes a file from another
    // program, so an error shared by builders and reader would show up here.
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        MELO_SKIP_TOOL("ffmpeg is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.wma"));
    QProcess p;
    p.start(ffmpeg,
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
             QStringLiteral("-i"), QStringLiteral("sine=d=1"), QStringLiteral("-c:a"),
             QStringLiteral("wmav2"), path});
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    IoStream stream(path, QIODevice::ReadOnly);
    const AudioProperties props = AsfStreamIo::instance()->readAudioProperties(&stream, nullptr);
    QCOMPARE(props.codecFullName, QStringLiteral("Windows Media Audio version 2"));
    QCOMPARE(props.sampleRate, 44100);
    QCOMPARE(props.channels, 1);
    // A tolerance of 100 ms around the one second of tone, because an encoder works in whole
    // frames and the stored duration need not be exact.
    QVERIFY2(qAbs(props.duration - 1000) <= 100, qPrintable(QString::number(props.duration)));
    QVERIFY(props.bitrate > 0);
    // The audio is a part of the file, as the header takes space in front of it.
    QVERIFY(props.audioSize > 0 && props.audioSize < props.fileSize);
}

void TestAsf::readTagsOrderAndInfo()
{
    // The file stores the descriptors before the content description, while the expected list has
    // them the other way round. The order of the items is thus set by the reader, not by the file.
    const QByteArray ecd =
        listObject(AsfObject::extendedContentDescriptionGuid(),
                   {descriptor("WM/AlbumTitle", 0, utf16("Album")), descriptor("Unmapped", 0, utf16("x"))});
    const QByteArray metadata =
        listObject(AsfObject::metadataGuid(), {record(0, 0, "WM/TrackNumber", 3, le32(5))});
    const QByteArray cd =
        contentDescription({utf16(" T "), utf16("Art"), utf16("  "), utf16("Note"), utf16("r")});
    const QByteArray branding =
        object(AsfObject::contentBrandingGuid(),
               ByteBuilder().le32(1).le32(3).ascii("PNG").le32(2).ascii("ab").le32(8).ascii("http://c"));
    // This record has language index 1, but the genre item shows no trace of it. An unmapped name
    // would keep the number.
    const QByteArray library =
        listObject(AsfObject::metadataLibraryGuid(), {record(1, 0, "WM/Genre", 0, utf16("Rock"))});
    // The library object inside the extension is read after the metadata object that follows it.
    const QByteArray file = asfFile({ecd, cd, branding, metadata}, {library});
    QObject parent;
    const AudioTag *tag = readTag(file, &parent);
    QVERIFY(tag);
    // The content description comes first, its rating text kept as an unknown attribute, then
    // the descriptors, which hold the first value of a name, then the records.
    QCOMPARE(summaries(tag),
             (QStringList{"104: T ", "11:Art", "21:Note//eng", "111:Rating=r/0/0", "1:Album",
                          "111:Unmapped=x/0/0", "108:5", "48:Rock", "16:6//504e47", "26:http://c"}));
    // The tag belongs to the parent handed in, so the caller must not delete it on its own while
    // that parent lives.
    QCOMPARE(tag->parent(), &parent);
    const TagInfo *info = tag->tagInfo();
    QCOMPARE(info->tagType(), int(TagType::Asf));
    const qint64 firstOffset = 30 + 24 + 80; // header own data, file properties
    // The offset is that of the first tag object: 30 + 24 + 80 = 134, where the descriptors start.
    QCOMPARE(info->values.value(TagInfo::OffsetKey).toLongLong(), firstOffset);
    // The size is the sum of the five objects that hold tag values. The library object counts
    // although it lies inside the extension, while the extension itself does not.
    QCOMPARE(info->size(), ecd.size() + cd.size() + branding.size() + metadata.size() + library.size());
    QCOMPARE(info->values.value(TagInfo::PrependedKey), QVariant(true));
    // No copy of the objects stays with the file: it would hold the pictures among them.
    QVERIFY(!info->values.contains(TagInfo::RawDataKey));
    QVERIFY(!info->values.contains(TagInfo::DataOffsetKey));

    // Behind a loose tag the file is read from the stream's position to its end.
    IoStream behind(QByteArray(10, 'j') + file, QIODevice::ReadOnly);
    // Reading starts where the stream stands, so the seek decides what is taken for the header. At
    // position 0 the first bytes would be the filler.
    behind.seek(10);
    const QList<AudioTag *> shifted = AsfStreamIo::instance()->readTags(&behind, {}, nullptr, &parent);
    QCOMPARE(shifted.size(), 1);
    // Offsets stay relative to the stream and not to the ASF file, so the filler's 10 bytes are
    // added.
    QCOMPARE(shifted.first()->tagInfo()->offset(), firstOffset + 10);
    // Needed again before the next call, because reading the tags has moved the stream and the
    // properties are read from the current position too.
    behind.seek(10);
    QCOMPARE(AsfStreamIo::instance()->readAudioProperties(&behind, nullptr).audioSize, 100);

    // Without a data object there is no statement about the tag's place.
    QByteArray noData = header({ecd});
    const AudioTag *headerOnly = readTag(noData, &parent);
    QVERIFY(headerOnly);
    QVERIFY(!headerOnly->tagInfo()->values.contains(TagInfo::PrependedKey));
}

void TestAsf::readTagsNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("no tag objects") << asfFile({}) << QStringList();
    // Covers the forms of nothing: spaces, a lone NUL, a field of length 0 and white space with a
    // line end. None of them makes an item.
    QTest::newRow("blank content description")
        << asfFile({contentDescription({utf16("  "), utf16(""), QByteArray(), utf16(" \n"), utf16(" ")})})
        << QStringList();
    // The copyright address is taken even when empty.
    QTest::newRow("branding without banner")
        << asfFile({object(AsfObject::contentBrandingGuid(), ByteBuilder().le32(0).le32(0).le32(0).le32(0))})
        << QStringList{"26:"};
    // A text of one space and a picture attribute without bytes are both dropped; neither is kept
    // as an unknown attribute.
    QTest::newRow("blank and empty values") << asfFile(
        {listObject(AsfObject::extendedContentDescriptionGuid(),
                    {descriptor("WM/AlbumTitle", 0, utf16(" ")), descriptor("WM/Picture", 1, QByteArray())})})
                                            << QStringList();
}

void TestAsf::readTagsNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, items);
    QObject parent;
    QCOMPARE(summaries(readTag(file, &parent)), items);
}

void TestAsf::readTagsDamagedRecord()
{
    // A value that runs past its object is not read beyond it: the values before it are read,
    // and the object is named as damaged.
    const QByteArray title = descriptor("WM/AlbumTitle", 0, utf16("Album"));
    // The record claims 1,000 bytes of value, but the object ends after the name.
    const QByteArray metadata =
        object(AsfObject::metadataGuid(),
               ByteBuilder().le16(1).le16(0).le16(0).le16(4).le16(3).le32(1000).raw(utf16("A")));
    // The count promises three descriptors. The first is whole; the second starts with a name
    // length of 65,535 and nothing behind it.
    const QByteArray ecd =
        object(AsfObject::extendedContentDescriptionGuid(), ByteBuilder().le16(3).raw(title).le16(0xFFFF));
    // The image length is 100 with 8 bytes left in the object.
    const QByteArray banner =
        object(AsfObject::contentBrandingGuid(), ByteBuilder().le32(1).le32(100).le32(0).le32(0));
    for (const QByteArray &damaged : {metadata, ecd, banner}) {
        QObject parent;
        // The scope is opened before the read, so that damage found during it is noted here. Being
        // inside the loop, it starts empty for each file.
        ReadDamage::Scope damage;
        AudioTag *tag = readTag(asfFile({damaged}), &parent);
        QVERIFY(damage.damaged());
        QCOMPARE(damage.notes().first().code, quint32(AsfObject::ObjectCutShort));
        // Only the descriptor list has a whole value in front of its damage, so only there is the
        // album expected. For the other two files the tag may be null, which the first condition
        // covers.
        QCOMPARE(tag ? tag->itemTexts(TagItemType::Album) : QStringList(),
                 damaged == ecd ? QStringList{"Album"} : QStringList());
    }
}

void TestAsf::readAttribute_data()
{
    QTest::addColumn<AsfAttribute>("attribute");
    QTest::addColumn<QStringList>("items");

    // Builds a text attribute the way the file would hold it, in UTF-16 with the NUL. The three
    // helpers after it do the same for 32-bit numbers, 64-bit numbers and byte arrays.
    const auto text = [](const char *name, const QString &value, int language = 0, int stream = 0) {
        return AsfAttribute{QString::fromUtf8(name), utf16(value), AsfAttributeType::UnicodeString, language,
                            stream};
    };
    const auto dword = [](const char *name, quint32 value) {
        return AsfAttribute{QString::fromUtf8(name), le32(value), AsfAttributeType::DWord, 0, 0};
    };
    const auto qword = [](const char *name, quint64 value) {
        return AsfAttribute{QString::fromUtf8(name), le64(value), AsfAttributeType::QWord, 0, 0};
    };
    const auto bytes = [](const char *name, const QByteArray &value) {
        return AsfAttribute{QString::fromUtf8(name), value, AsfAttributeType::ByteArray, 0, 0};
    };

    // This row and the next two show that names are matched by letters and digits alone, without
    // regard to case: "WM/ALBUMTITLE", "wm/AlbumTitle" and "WM AlbumTitle" lead to the same item.
    QTest::newRow("name in capitals") << text("WM/ALBUMTITLE", "A") << QStringList{"1:A"};
    QTest::newRow("name in other case") << text("wm/AlbumTitle", "A") << QStringList{"1:A"};
    QTest::newRow("name with a space") << text("WM AlbumTitle", "A") << QStringList{"1:A"};
    QTest::newRow("id3 frame name") << text("ID3/TALB", "A") << QStringList{"1:A"};
    // The line end CR LF of the file becomes a single LF in the item, while the spaces at both
    // ends stay.
    QTest::newRow("text kept untrimmed") << text("Title", " A\r\nB ") << QStringList{"104: A\nB "};
    QTest::newRow("text of spaces") << text("Title", "   ") << QStringList();
    // Language 2 and stream 3 are kept with the unknown value, because a save needs them to write
    // the same record again.
    QTest::newRow("unmapped text keeps its record")
        << text("Foo/Bar", "x", 2, 3) << QStringList{"111:Foo/Bar=x/2/3"};
    QTest::newRow("several artists") << text("WM/ARTISTS", "B") << QStringList{"11:B"};
    QTest::newRow("comment") << text("WM/Comments", "Hi") << QStringList{"21:Hi//eng"};
    // A number in brackets is a code from the ID3 genre list, 17 being Rock. The next rows add the
    // special code RX and free text behind the codes, and show that other words in brackets leave
    // the text whole.
    QTest::newRow("genre codes") << text("WM/Genre", "(17)") << QStringList{"48:Rock"};
    QTest::newRow("genre codes and a refinement")
        << text("WM/Genre", "(17)(RX)Live") << QStringList{"48:Rock", "48:Remix", "48:Live"};
    QTest::newRow("genre with words in brackets")
        << text("WM/Genre", "Rock (live) (1999)") << QStringList{"48:Rock (live) (1999)"};
    QTest::newRow("language") << text("WM/Language", "en") << QStringList{"55:en"};
    // A text that a typed item cannot express is not dropped: it becomes an unknown attribute
    // under its own name. The same holds for the tempo and the track number further down.
    QTest::newRow("unknown language kept")
        << text("WM/Language", "Klingonish") << QStringList{"111:WM/Language=Klingonish/0/0"};
    QTest::newRow("country") << text("WM/Country", "DE") << QStringList{"93:DE"};
    QTest::newRow("script") << text("WM/Script", "Latn") << QStringList{"99:Latn"};
    QTest::newRow("bpm") << text("WM/BeatsPerMinute", "120") << QStringList{"19:120"};
    QTest::newRow("bpm not a number kept")
        << text("WM/BeatsPerMinute", "fast") << QStringList{"111:WM/BeatsPerMinute=fast/0/0"};
    // One attribute gives two items: the number before the slash and the count behind it.
    QTest::newRow("track pair") << text("WM/TrackNumber", "3/12") << QStringList{"108:3", "106:12"};
    QTest::newRow("track text not a number kept")
        << text("WM/TrackNumber", "A side") << QStringList{"111:WM/TrackNumber=A side/0/0"};
    // WM/Track counts from 0 and the item from 1, so 4 becomes 5. WM/TrackNumber needs no such
    // step. The row with a DWORD checks the same for the numeric form.
    QTest::newRow("track from zero as text") << text("WM/Track", "4") << QStringList{"108:5"};
    QTest::newRow("disc pair") << text("WM/PartOfSet", "1/2") << QStringList{"30:1", "28:2"};
    QTest::newRow("track count text") << text("WM/TrackTotal", "9") << QStringList{"106:9"};
    QTest::newRow("year") << text("WM/Year", "2004") << QStringList{"94:2004"};
    QTest::newRow("original time") << text("WM/OriginalReleaseTime", "2001-02-03 04:05:06:007")
                                   << QStringList{"71:2001-02-03T04:05:06:007"};
    // The word "explicit" anywhere in the text, in any case, sets the flag; another rating text
    // such as "Clean" gives a flag of 0 rather than no item.
    QTest::newRow("explicit") << text("WM/ParentalRating", "Explicit Lyrics") << QStringList{"40:1"};
    QTest::newRow("explicit in any case")
        << text("WM/ParentalRating", "has EXPLICIT words") << QStringList{"40:1"};
    QTest::newRow("not explicit") << text("WM/ParentalRating", "Clean") << QStringList{"40:0"};
    QTest::newRow("toc as text") << text("WM/MCDI", "2+96+3A98+5D5C") << QStringList{"32:2+96+3a98+5d5c"};

    QTest::newRow("track number") << dword("WM/TrackNumber", 5) << QStringList{"108:5"};
    QTest::newRow("track from zero") << dword("WM/Track", 4) << QStringList{"108:5"};
    QTest::newRow("disc total") << dword("WM/DiscTotal", 3) << QStringList{"28:3"};
    // A stored 0 yields no item at all. From 1 to 99 the rating is (n - 1) / 98: 1 gives 0, 50
    // gives 49 / 98 = 0.5 and 99 gives 1. Larger numbers stop at 1, and a negative one is ignored.
    QTest::newRow("rating 0") << dword("WM/SharedUserRating", 0) << QStringList();
    QTest::newRow("rating 1") << dword("WM/SharedUserRating", 1) << QStringList{"87:0.000000"};
    QTest::newRow("rating 50") << dword("WM/SharedUserRating", 50) << QStringList{"87:0.500000"};
    QTest::newRow("rating 99") << dword("WM/SharedUserRating", 99) << QStringList{"87:1.000000"};
    QTest::newRow("rating 255") << dword("WM/SharedUserRating", 255) << QStringList{"87:1.000000"};
    QTest::newRow("rating negative") << qword("WM/SharedUserRating", quint64(-5)) << QStringList();
    // The unit is 100 ns, so 1,234,567,890 divided by 10,000 is 123,456.789; the part below a
    // millisecond is cut off.
    QTest::newRow("duration") << qword("Duration", 1234567890) << QStringList{"77:123456"};
    QTest::newRow("file size") << qword("FileSize", 4000) << QStringList{"44:4000"};
    // The count starts at the beginning of 1601 and also runs in units of 100 ns.
    QTest::newRow("encoding time origin")
        << qword("WM/EncodingTime", 0) << QStringList{"37:1601-01-01T00:00:00:000"};
    QTest::newRow("encoding time") << qword("WM/EncodingTime", 132332224890100000ULL)
                                   << QStringList{"37:2020-05-06T07:08:09:010"};
    // A flag with two bytes, the width of a record, is understood as well as one with four.
    QTest::newRow("compilation word")
        << AsfAttribute{"WM/IsCompilation", QByteArray::fromHex("0100"), AsfAttributeType::Bool, 0, 0}
        << QStringList{"72:1"};
    // The name is known but has no item, and it is not kept as an unknown attribute either.
    QTest::newRow("levels ignored") << dword("AverageLevel", 7) << QStringList();
    // Three bytes are no width of a number, so the bytes are kept raw with their type instead of
    // being read as 5.
    QTest::newRow("three-byte number")
        << AsfAttribute{"WM/TrackNumber", QByteArray::fromHex("050000"), AsfAttributeType::DWord, 0, 0}
        << QStringList{"110:WM/TrackNumber=050000/3/0/0"};
    // Without bytes there is nothing to keep, so an empty number and an empty GUID leave no item,
    // in contrast to the odd-sized value above.
    QTest::newRow("empty number") << AsfAttribute{"Foo", QByteArray(), AsfAttributeType::DWord, 0, 0}
                                  << QStringList();
    QTest::newRow("empty guid") << AsfAttribute{"Foo", QByteArray(), AsfAttributeType::Guid, 0, 1}
                                << QStringList();
    QTest::newRow("unmapped number") << dword("Foo", 7) << QStringList{"110:Foo=07000000/3/0/0"};
    QTest::newRow("guid") << AsfAttribute{"WM/MediaClassPrimaryID", QByteArray(16, 'g'),
                                          AsfAttributeType::Guid, 0, 1}
                          << QStringList{"110:WM/MediaClassPrimaryID=67676767676767676767676767676767/6/0/1"};
    // A type number outside the known ones still keeps its bytes and the number itself, so it can
    // be written back.
    QTest::newRow("unknown type") << AsfAttribute{"X", QByteArray("ab"), 9, 0, 0}
                                  << QStringList{"110:X=6162/9/0/0"};

    // The picture layout: a type byte, the 32-bit image length, then the image format and the
    // description, each with its NUL, and last the image bytes.
    const QByteArray picture =
        ByteBuilder().u8(3).le32(3).raw(utf16("image/png")).raw(utf16("desc")).ascii("abc");
    QTest::newRow("picture") << bytes("WM/Picture", picture) << QStringList{"16:3/desc/616263"};
    QTest::newRow("picture under id3 name") << bytes("ID3/APIC", picture) << QStringList{"16:3/desc/616263"};
    QTest::newRow("banner") << bytes("BannerImageData", "abc") << QStringList{"16:6//616263"};
    // Two bytes end inside the 32-bit length, so the picture cannot be taken apart and its bytes
    // are kept as an unknown attribute.
    QTest::newRow("picture too short")
        << bytes("WM/Picture", QByteArray::fromHex("0301")) << QStringList{"110:WM/Picture=0301/1/0/0"};
    // The lines are stored out of order on purpose, 2,000 before 1,000, to show that the reader
    // sorts them by time.
    const QByteArray lyrics = ByteBuilder()
                                  .u8(0)
                                  .u8(1)
                                  .le32(0)
                                  .raw(utf16("d"))
                                  .raw(utf16("two"))
                                  .le32(2000)
                                  .raw(utf16("one"))
                                  .le32(1000);
    QTest::newRow("synchronised lyrics sorted")
        << bytes("WM/Lyrics_Synchronised", lyrics) << QStringList{"102:1/d/one@1000/two@2000"};
    // Without the last two bytes, the time of the second line is incomplete. The whole attribute
    // is then kept raw, rather than the lines that could still be read.
    QTest::newRow("synchronised lyrics cut in a line")
        << bytes("WM/Lyrics_Synchronised", lyrics.left(lyrics.size() - 2))
        << QStringList{"110:WM/Lyrics_Synchronised="
                       + QString::fromLatin1(lyrics.left(lyrics.size() - 2).toHex()) + "/1/0/0"};
    // Name and value stand one behind the other in a single byte array, divided by the NUL of the
    // first.
    QTest::newRow("user text") << bytes("WM/Text", utf16("key") + utf16("value"))
                               << QStringList{"121:key=value"};
    QTest::newRow("user link") << bytes("WM/UserWebURL", utf16("site") + utf16("http://x"))
                               << QStringList{"120:site=http://x"};
    // Other writers put the text form into a byte array.
    QTest::newRow("toc text in bytes")
        << bytes("WM/MCDI", utf16("2+96+3A98+5D5C")) << QStringList{"32:2+96+3a98+5d5c"};
    QTest::newRow("unmapped bytes") << bytes("Foo", "ab") << QStringList{"110:Foo=6162/1/0/0"};
}

void TestAsf::readAttribute()
{
    QFETCH(AsfAttribute, attribute);
    QFETCH(QStringList, items);
    QCOMPARE(readAttributeItems(attribute), items);
}

void TestAsf::readAttributeWarnings_data()
{
    QTest::addColumn<AsfAttribute>("attribute");
    QTest::addColumn<quint32>("warning");

    // A well-formed picture whose image length is 0 and that ends after the description.
    const QByteArray emptyPicture = ByteBuilder().u8(3).le32(0).raw(utf16("image/png")).raw(utf16("d"));
    QTest::newRow("picture without image")
        << AsfAttribute{"WM/Picture", emptyPicture, AsfAttributeType::ByteArray, 0, 0}
        << quint32(AsfStreamIo::PictureWithoutImage);
    // Each of these two rows has its own warning, depending on whether the table of contents came
    // as bytes or as text.
    QTest::newRow("unreadable binary toc")
        << AsfAttribute{"WM/MCDI", QByteArray::fromHex("ff00ff00ff"), AsfAttributeType::ByteArray, 0, 0}
        << quint32(AsfStreamIo::BinaryTocUnreadable);
    QTest::newRow("unreadable text toc")
        << AsfAttribute{"WM/MCDI", utf16("not a toc"), AsfAttributeType::UnicodeString, 0, 0}
        << quint32(AsfStreamIo::TextTocUnreadable);
}

void TestAsf::readAttributeWarnings()
{
    // The value is warned about and kept whole, so that a save writes it back.
    QFETCH(AsfAttribute, attribute);
    QFETCH(quint32, warning);
    // The logger has to exist before the read, so that the warning lands in it.
    BufferedLogger log;
    IoStream stream(QByteArray(), QIODevice::ReadOnly);
    AudioTag tag;
    AsfStreamIo::readAttribute(&stream, attribute, &tag);
    QVERIFY(log.containsCode(warning));
    QCOMPARE(tag.itemList().size(), 1);
    QList<QByteArray> descriptors;
    QList<QByteArray> records;
    // Writes the kept item back through the function for unknown attributes and compares it with
    // storing the original attribute directly. Equal bytes show that nothing was lost on the way
    // through the item.
    AsfStreamIo::addUnknownAttributes(tag.itemList(), descriptors, records);
    QList<QByteArray> expected;
    AsfStreamIo::addAttribute(attribute, expected, records);
    QCOMPARE(descriptors, expected);
}

void TestAsf::mappingTableKeys()
{
    // Keys are unique per branch, every mapped type is supported, and every written name
    // reads back into its own row.
    QSet<QString> seen[3];
    const QList<int> supported = AsfStreamIo::instance()->supportedItemTypes();
    // A fixed count that has to be changed together with the mapping table when a type is added or
    // dropped.
    QCOMPARE(supported.size(), 91);
    QVERIFY(std::is_sorted(supported.begin(), supported.end()));
    for (const AsfAttributeRow &row : AsfAttributeTable::rows()) {
        QVERIFY2(supported.contains(row.itemType), qPrintable(QString::number(row.itemType)));
        const QStringList *branches[3] = {&row.textKeys, &row.binaryKeys, &row.numberKeys};
        for (int b = 0; b < 3; ++b) {
            for (const QString &key : *branches[b]) {
                QVERIFY2(!seen[b].contains(key), qPrintable(key));
                seen[b].insert(key);
            }
        }
        for (const AsfAttributeName &name : row.written) {
            const QString key = alphanumericKey(name.name);
            // The lookup tries text, then binary, then number keys, as a written name may belong
            // to a row that is read in one form only. The first row found has to be of the same
            // item type.
            const AsfAttributeRow *back = AsfAttributeTable::rowForTextKey(key);
            if (!back)
                back = AsfAttributeTable::rowForBinaryKey(key);
            if (!back)
                back = AsfAttributeTable::rowForNumberKey(key);
            QVERIFY2(back && back->itemType == row.itemType, qPrintable(name.name));
        }
    }
}

void TestAsf::addItemAttributes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("attributes");

    const auto hex = [](const QByteArray &b) { return QString::fromLatin1(b.toHex()); };
    // The reverse of the reading: a single LF goes out as CR LF.
    QTest::newRow("text with line ends") << int(TagItemType::Title) << QVariant("a\nb") << QString()
                                         << QStringList{"N:0:" + hex(utf16("a\r\nb"))};
    // An empty text is still written, as the two bytes of its NUL.
    QTest::newRow("empty text") << int(TagItemType::Title) << QVariant("") << QString()
                                << QStringList{"N:0:0000"};
    // The rating is stored as r * 98 + 1, so 0 becomes 1, 0.5 becomes 50 (hex 32) and 1 becomes 99
    // (hex 63). A stored 0 would be read as no rating.
    QTest::newRow("rating 0") << int(TagItemType::Rating) << QVariant(0.0) << QString()
                              << QStringList{"N:3:01000000"};
    QTest::newRow("rating half") << int(TagItemType::Rating) << QVariant(0.5) << QString()
                                 << QStringList{"N:3:32000000"};
    QTest::newRow("rating 1") << int(TagItemType::Rating) << QVariant(1.0) << QString()
                              << QStringList{"N:3:63000000"};
    // 123,456 ms times 10,000 gives 1,234,560,000 units of 100 ns.
    QTest::newRow("duration") << int(TagItemType::PlayDuration) << QVariant(123456) << QString()
                              << QStringList{"N:4:" + hex(le64(1234560000))};
    QTest::newRow("file size") << int(TagItemType::FileSize) << QVariant(4000) << QString()
                               << QStringList{"N:4:" + hex(le64(4000))};
    QTest::newRow("encoding time origin")
        << int(TagItemType::EncodingDate) << QVariant::fromValue(PartialDateTime(1601, 1, 1, 0, 0, 0, 0))
        << QString() << QStringList{"N:4:" + hex(le64(0))};
    // Missing parts count as their smallest value: the year 2020 alone is stored as the first of
    // January at midnight.
    QTest::newRow("encoding time year only")
        << int(TagItemType::EncodingDate) << QVariant::fromValue(PartialDateTime(2020)) << QString()
        << QStringList{"N:4:" + hex(le64(132223104000000000ULL))};
    // The stored count begins in 1601, so an earlier date has no place and no attribute is made.
    QTest::newRow("encoding time before 1601")
        << int(TagItemType::EncodingDate) << QVariant::fromValue(PartialDateTime(1500)) << QString()
        << QStringList();
    QTest::newRow("compilation") << int(TagItemType::PartOfCompilation) << QVariant(true) << QString()
                                 << QStringList{"N:2:01000000"};
    QTest::newRow("explicit") << int(TagItemType::ExplicitContent) << QVariant(true) << QString()
                              << QStringList{"N:0:" + hex(utf16("Explicit Lyrics"))};
    // A flag of false leaves nothing in the file; only true has a text to store.
    QTest::newRow("not explicit") << int(TagItemType::ExplicitContent) << QVariant(false) << QString()
                                  << QStringList();
    // The format column names the code to write: the item holds "eng", the file gets "en".
    QTest::newRow("language code") << int(TagItemType::Language) << QVariant("eng")
                                   << QStringLiteral("ISO_639_1") << QStringList{"N:0:" + hex(utf16("en"))};
    // Nothing empty stands in for a language without a two-letter code.
    QTest::newRow("language without two-letter code")
        << int(TagItemType::Language) << QVariant("haw") << QStringLiteral("ISO_639_1") << QStringList();
    QTest::newRow("year format") << int(TagItemType::ReleaseDate)
                                 << QVariant::fromValue(PartialDateTime(2004, 5, 6)) << QStringLiteral("yyyy")
                                 << QStringList{"N:0:" + hex(utf16("2004"))};
}

void TestAsf::addItemAttributes()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QStringList, attributes);
    QObject parent;
    TagItem *item = makeItem(type, value, &parent);
    QVERIFY(item);
    QList<QByteArray> descriptors;
    QList<QByteArray> records;
    AsfStreamIo::addItemAttributes({item}, QStringLiteral("N"), descriptors, records, format);
    QCOMPARE(describeDescriptors(descriptors), attributes);
    // The values here are short and have neither language nor stream, so none of them may end up
    // among the records.
    QVERIFY(records.isEmpty());
}

void TestAsf::ratingRoundTrip()
{
    // Every stored rating reads and writes back as itself, so saves do not wear it down.
    for (quint32 stored = 1; stored <= 99; ++stored) {
        // For a stored 28 the item holds 27 / 98, and writing has to come back to exactly 28 in
        // spite of the rounding in a double. The loop starts at 1, because 0 gives no item to
        // write.
        IoStream stream(QByteArray(), QIODevice::ReadOnly);
        AudioTag tag;
        AsfStreamIo::readAttribute(
            &stream, {"WM/SharedUserRating", le32(stored), AsfAttributeType::DWord, 0, 0}, &tag);
        QList<QByteArray> descriptors;
        QList<QByteArray> records;
        AsfStreamIo::addItemAttributes(tag.itemList(), "WM/SharedUserRating", descriptors, records);
        QCOMPARE(describeDescriptors(descriptors),
                 QStringList{"WM/SharedUserRating:3:" + QString::fromLatin1(le32(stored).toHex())});
    }
}

void TestAsf::encodingTimeIgnoresLocalZone()
{
    // The stored time counts in UTC whatever zone the machine is in.
    const QByteArray oldZone = qgetenv("TZ");
    // New York is hours behind UTC, so a conversion through local time would shift the result.
    // tzset makes the C library take up the changed variable.
    qputenv("TZ", "America/New_York");
    tzset();
    IoStream stream(QByteArray(), QIODevice::ReadOnly);
    AudioTag tag;
    AsfStreamIo::readAttribute(
        &stream, {"WM/EncodingTime", le64(132332224890100000ULL), AsfAttributeType::QWord, 0, 0}, &tag);
    QList<QByteArray> descriptors;
    QList<QByteArray> records;
    AsfStreamIo::addItemAttributes(tag.itemList(), "T", descriptors, records);
    // The zone is put back before the comparisons, since a failing QCOMPARE leaves the function at
    // once and the following tests would run in the wrong zone.
    qputenv("TZ", oldZone);
    tzset();
    QCOMPARE(summaries(&tag), QStringList{"37:2020-05-06T07:08:09:010"});
    QCOMPARE(describeDescriptors(descriptors),
             QStringList{"T:4:" + QString::fromLatin1(le64(132332224890100000ULL).toHex())});
}

void TestAsf::writeRules_data()
{
    QTest::addColumn<ItemValues>("items");
    QTest::addColumn<bool>("countsSeparately");
    QTest::addColumn<bool>("artistsInExtraField");
    QTest::addColumn<QStringList>("attributes");

    using Items = ItemValues;
    // Both helpers build lines in the form of writtenAttributes: this one for a text stored as
    // descriptor (type 0), the next for a field of the content description.
    const auto t = [](const char *name, const QString &text) {
        return QString::fromLatin1(name) + ":0:" + QString::fromLatin1(utf16(text).toHex());
    };
    const auto cd = [](const char *name, const QString &text) {
        return QStringLiteral("content description %1:%2")
            .arg(name, QString::fromLatin1(utf16(text).toHex()));
    };
    // Without a disc count the disc number stands alone as "1", with no slash behind it.
    QTest::newRow("track and disc pairs")
        << Items{{TagItemType::TrackNumber, 3}, {TagItemType::TrackCount, 12}, {TagItemType::DiscNumber, 1}}
        << false << true << QStringList{t("WM/PartOfSet", "1"), t("WM/TrackNumber", "3/12")};
    // With the setting on, number and count go into two attributes instead of one "3/12".
    QTest::newRow("counts separately")
        << Items{{TagItemType::TrackNumber, 3}, {TagItemType::TrackCount, 12}} << true << true
        << QStringList{t("WM/TrackTotal", "12"), t("WM/TrackNumber", "3")};
    // The first artist goes into the Author field and the further ones under WM/ARTISTS. In the
    // next row the setting is off, and the second artist becomes a library record named Author.
    QTest::newRow("artists in extra field")
        << Items{{TagItemType::Artist, "A & B"}, {TagItemType::Artist, "A"}, {TagItemType::Artist, "B"}}
        << false << true << QStringList{cd("Author", "A & B"), t("WM/ARTISTS", "A"), t("WM/ARTISTS", "B")};
    QTest::newRow("artists all in author")
        << Items{{TagItemType::Artist, "A"}, {TagItemType::Artist, "B"}} << false << false
        << QStringList{cd("Author", "A"), "library " + t("Author", "B")};
    QTest::newRow("copyright text and address")
        << Items{{TagItemType::Copyright, "http://c.example"}, {TagItemType::Copyright, "(c) 2004"}} << false
        << true << QStringList{cd("Copyright", "(c) 2004"), t("CopyrightURL", "http://c.example")};
    // One item is written under two names, as the year alone and as the full date.
    QTest::newRow("original date twice")
        << Items{{TagItemType::OriginalReleaseDate, QVariant::fromValue(PartialDateTime(2001, 2, 3))}}
        << false << true
        << QStringList{t("WM/OriginalReleaseYear", "2001"), t("WM/OriginalReleaseTime", "2001-02-03")};
    QTest::newRow("country under both names")
        << Items{{TagItemType::ReleaseCountry, "DE"}} << false << true
        << QStringList{t("MusicBrainz/Album Release Country", "DE"), t("WM/Country", "DE")};
    QTest::newRow("language code") << Items{{TagItemType::Language, "deu"}} << false << true
                                   << QStringList{t("WM/Language", "de")};
    // Types that the mapping does not know are left out without an error.
    QTest::newRow("types without a mapping")
        << Items{{TagItemType::Movement, "M"}, {TagItemType::PlayCount, 3}} << false << true << QStringList();
}

void TestAsf::writeRules()
{
    QFETCH(ItemValues, items);
    QFETCH(bool, countsSeparately);
    QFETCH(bool, artistsInExtraField);
    QFETCH(QStringList, attributes);
    AudioTag tag;
    for (const auto &pair : items) {
        // Code items hold their record, not only the code.
        TagItem *item = pair.first == TagItemType::ReleaseCountry
            ? new ReleaseCountryTagItem(countryByCode(pair.second.toString()))
            : pair.first == TagItemType::Language
            ? new LanguageTagItem(languageByCode(pair.second.toString()))
            : makeItem(pair.first, pair.second);
        QVERIFY(item);
        tag.addItem(item);
    }
    // The settings start from the defaults, so that a row changes just the two options under test.
    TaggingSettings settings = TaggingSettings::defaults();
    settings.asf.writeCountSeparately = countsSeparately;
    settings.multiArtistsInExtraField = artistsInExtraField;
    QCOMPARE(writtenAttributes(writeTag(asfFile({}), &tag, &settings)), attributes);
}

void TestAsf::writeReadRoundTrip()
{
    QObject parent;
    AudioTag tag;
    tag.addItem(new TitleTagItem("Title\nline"));
    tag.addItem(new ArtistTagItem("A & B"));
    tag.addItem(new ArtistTagItem("A"));
    tag.addItem(new ArtistTagItem("B"));
    tag.addItem(new CommentTagItem("Note", QString(), languageByCode("eng")));
    tag.addItem(new CopyrightTagItem("(c) 2004"));
    tag.addItem(new CopyrightTagItem("https://c.example"));
    tag.addItem(new TrackNumberTagItem(3));
    tag.addItem(new TrackCountTagItem(12));
    tag.addItem(new DiscNumberTagItem(1));
    tag.addItem(new ReleaseDateTagItem(PartialDateTime(2004)));
    tag.addItem(new EncodingDateTagItem(PartialDateTime(2020, 5, 6, 7, 8, 9, 10)));
    // 27 / 98 is the value a stored 28 reads as, so the item compares equal after the round trip.
    // A rating off this scale would come back slightly changed.
    tag.addItem(new RatingTagItem(double(27) / 98.0));
    tag.addItem(new PartOfCompilationTagItem(true));
    tag.addItem(new PlayDurationTagItem(123456));
    tag.addItem(new LanguageTagItem(languageByCode("fr")));
    tag.addItem(new ScriptTagItem(scriptByCode("Latn")));
    tag.addItem(new GenreTagItem("Jazz"));
    tag.addItem(new ArtworkTagItem(CodedImage(QByteArray("picture bytes")), 4, "back"));
    tag.addItem(new SynchronizedLyricsTagItem("d", 1, {{"one", 1000}, {"two", 2000}}));
    tag.addItem(new UserDefinedTextTagItem("value", "key"));
    tag.addItem(new UserDefinedLinkTagItem("http://x", "site"));
    // Together with the next lines this covers the reasons for a library record: a stream number,
    // the type Guid and a value above 64 KiB. The Word value needs none of these and stays a
    // descriptor.
    tag.addItem(new UnknownAsfStringTagItem("Foo/Text", "t", 0, 2));
    tag.addItem(new UnknownAsfDataTagItem("Foo/Guid", QByteArray(16, 'g'), AsfAttributeType::Guid, 0, 0));
    tag.addItem(
        new UnknownAsfDataTagItem("Foo/Word", QByteArray::fromHex("0700"), AsfAttributeType::Word, 0, 0));
    tag.addItem(
        new UnknownAsfDataTagItem("Foo/Big", QByteArray(70000, 'b'), AsfAttributeType::ByteArray, 0, 0));
    DiscTocTagItem *toc = DiscTocTagItem::parseText("2+96+3A98+5D5C");
    tag.addItem(toc);

    const QByteArray original = asfFile({});
    const QByteArray written = writeTag(original, &tag);
    // The audio behind the header is untouched.
    QCOMPARE(written.mid(headerSizeOf(written)), original.mid(headerSizeOf(original)));
    const AudioTag *read = readTag(written, &parent);
    QVERIFY(read);
    QStringList expected;
    for (const TagItem *item : tag.itemList())
        expected.append(summary(item));
    QStringList got = summaries(read);
    // Pairs come back as pairs, counts after their numbers; compare as sets of lines.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    QCOMPARE(got, expected);

    // The Guid value, the stream number and the long value went to the library object.
    IoStream stream(written, QIODevice::ReadOnly);
    QObject tree;
    const QList<AsfObject *> objects = AsfStreamIo::parseObjects(&stream, stream.size(), -1, &tree);
    const QList<AsfObject *> library = AsfObject::findAll(objects, AsfObject::metadataLibraryGuid());
    QCOMPARE(library.size(), 1);
    // The object's data begins with its 16-bit entry count. Three means that the other items
    // fitted elsewhere.
    QCOMPARE(qFromLittleEndian<quint16>(library.first()->data.constData()), quint16(3));

    // A second save with the same tag changes nothing.
    QCOMPARE(writeTag(written, read), written);
}

void TestAsf::writeRemovesTagObjects()
{
    // The file holds each kind of tag object once, with padding both in the header and in the
    // extension.
    const QByteArray cd = contentDescription({utf16("T"), utf16("A"), utf16("C"), utf16("D"), utf16("")});
    const QByteArray ecd =
        listObject(AsfObject::extendedContentDescriptionGuid(), {descriptor("WM/Mood", 0, utf16("m"))});
    const QByteArray metadata = listObject(AsfObject::metadataGuid(), {record(0, 1, "X", 0, utf16("x"))});
    const QByteArray branding =
        object(AsfObject::contentBrandingGuid(), ByteBuilder().le32(0).le32(0).le32(0).le32(0));
    const QByteArray library =
        listObject(AsfObject::metadataLibraryGuid(), {record(1, 0, "Y", 0, utf16("y"))});
    const QByteArray padding = object(AsfObject::paddingGuid(), QByteArray(100, '\0'));
    const QByteArray original = asfFile({cd, ecd, metadata, branding, padding}, {library, padding});

    // Reading and writing back moves everything into the content description and the two
    // attribute objects.
    QObject parent;
    const AudioTag *tag = readTag(original, &parent);
    const QByteArray rewritten = writeTag(original, tag);
    // The header keeps its size, because the padding takes up the difference between the old and
    // the new tag objects.
    QCOMPARE(rewritten.size(), original.size());
    const AudioTag *again = readTag(rewritten, &parent);
    // Every item comes back but the branding object's empty copyright address.
    QStringList expected = summaries(tag);
    expected.removeAll(QStringLiteral("26:"));
    QCOMPARE(summaries(again), expected);
    const QList<QPair<QUuid, qint64>> children = headerChildren(rewritten);
    // Five children remain: metadata and branding are gone, and the new tag objects stand behind
    // the extension with the padding last.
    QCOMPARE(children.size(), 5);
    QCOMPARE(children.at(0).first, AsfObject::filePropertiesGuid());
    QCOMPARE(children.at(1).first, AsfObject::headerExtensionGuid());
    QCOMPARE(children.at(2).first, AsfObject::contentDescriptionGuid());
    QCOMPARE(children.at(3).first, AsfObject::extendedContentDescriptionGuid());
    QCOMPARE(children.at(4).first, AsfObject::paddingGuid());

    // Removing leaves none of the tag objects, and the header keeps its size.
    const QByteArray removed = writeTag(original, nullptr);
    QCOMPARE(removed.size(), original.size());
    QVERIFY(!readTag(removed, &parent));
    IoStream stream(removed, QIODevice::ReadOnly);
    QObject tree;
    const QList<AsfObject *> objects = AsfStreamIo::parseObjects(&stream, stream.size(), -1, &tree);
    for (const QUuid &guid :
         {AsfObject::contentDescriptionGuid(), AsfObject::extendedContentDescriptionGuid(),
          AsfObject::metadataGuid(), AsfObject::contentBrandingGuid(), AsfObject::metadataLibraryGuid()})
        QVERIFY(AsfObject::findAll(objects, guid).isEmpty());
    // The two padding objects of the original have become one.
    QCOMPARE(AsfObject::findAll(objects, AsfObject::paddingGuid()).size(), 1);
    // The file properties go back as they were read, file size field included.
    QCOMPARE(AsfObject::findAll(objects, AsfObject::filePropertiesGuid()).first()->data,
             fileProperties(1000000, 0).mid(24));
}

void TestAsf::writePadding_data()
{
    QTest::addColumn<int>("oldPadding");  // padding object in the old header, 0: none
    QTest::addColumn<int>("titleLength"); // characters of the title written
    QTest::addColumn<int>("preferred");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("newPadding"); // expected padding object size, 0: none
    QTest::addColumn<bool>("sameSize");  // the header keeps its old size

    // The title takes 2 * (n + 1) bytes in a content description of 24 + 10 more: 56 bytes
    // for 10 characters.
    QTest::newRow("fits the old padding") << 1000 << 10 << 2048 << 8192 << 1000 - 56 << true;
    // 80 - 56 leaves 24 bytes, just enough for a padding object with no payload.
    QTest::newRow("leaves exactly a padding header") << 80 << 10 << 2048 << 8192 << 24 << true;
    // 9,000 - 56 = 8,944 is above the maximum of 8,192, so the padding shrinks to the preferred
    // 2,048 and the header gets smaller.
    QTest::newRow("leftover above the maximum") << 9000 << 10 << 2048 << 8192 << 2048 << false;
    QTest::newRow("grows") << 0 << 10 << 2048 << 8192 << 2048 << false;
    // 70 - 56 leaves 14 bytes, too few for the 24 that a padding object needs at least. The header
    // therefore has to grow and gets the preferred padding anew.
    QTest::newRow("smaller by less than a padding header") << 70 << 10 << 2048 << 8192 << 2048 << false;
    // The title uses up the old padding to the last byte, so no padding object is needed.
    QTest::newRow("exactly the same size") << 56 << 10 << 2048 << 8192 << 0 << true;
    QTest::newRow("no reserve wanted") << 0 << 10 << 0 << 8192 << 0 << false;
    // A reserve below the smallest padding object is rounded up to it.
    QTest::newRow("reserve below a padding header") << 0 << 10 << 10 << 8192 << 24 << false;
}

void TestAsf::writePadding()
{
    QFETCH(int, oldPadding);
    QFETCH(int, titleLength);
    QFETCH(int, preferred);
    QFETCH(int, maximum);
    QFETCH(int, newPadding);
    QFETCH(bool, sameSize);

    // oldPadding counts the whole object, so its own 24 bytes are taken off to get the payload. A
    // row must give either 0 or at least 24.
    const QByteArray original = asfFile(
        oldPadding ? QList<QByteArray>{object(AsfObject::paddingGuid(), QByteArray(oldPadding - 24, '\0'))}
                   : QList<QByteArray>{});
    AudioTag tag;
    tag.addItem(new TitleTagItem(QString(titleLength, u'x')));
    TaggingSettings settings = TaggingSettings::defaults();
    settings.asf.preferredPaddingSize = preferred;
    settings.asf.maximumPaddingSize = maximum;
    const QByteArray written = writeTag(original, &tag, &settings);

    // The size the new header would have without padding: the old one less its padding, plus a
    // content description of 24 + 10 bytes and the title with its NUL at two bytes a character.
    const qint64 bare = headerSizeOf(original) - oldPadding + 24 + 10 + 2 * (titleLength + 1);
    QCOMPARE(headerSizeOf(written), bare + newPadding);
    QCOMPARE(headerSizeOf(written) == headerSizeOf(original), sameSize);
    QCOMPARE(written.mid(headerSizeOf(written)), original.mid(headerSizeOf(original)));
    const QList<QPair<QUuid, qint64>> children = headerChildren(written);
    // A padding object of exactly 24 bytes has no payload and is not among the parsed children, so
    // only larger ones can be checked here.
    if (newPadding > 24) {
        QCOMPARE(children.last().first, AsfObject::paddingGuid());
        QCOMPARE(children.last().second, qint64(newPadding));
    }
    // The child count is the 32-bit number at byte 24, right behind GUID and size. It includes the
    // empty padding object that the parser leaves out, hence the extra 1 when newPadding is 24.
    QCOMPARE(qFromLittleEndian<quint32>(written.constData() + 24),
             quint32(children.size() + (newPadding == 24)));
    QObject parent;
    QCOMPARE(readTag(written, &parent)->itemText(TagItemType::Title), QString(titleLength, u'x'));
}

void TestAsf::writeRefusesOversizedAttribute()
{
    // A name longer than its 16-bit length field is refused before anything is written.
    const QByteArray original = asfFile({});
    AudioTag tag;
    tag.addItem(new TitleTagItem("kept"));
    // 40,000 characters take 80,002 bytes with the NUL. The name length has 16 bits in a record as
    // well, so there is no other place for this attribute.
    tag.addItem(new UnknownAsfStringTagItem(QString(40000, u'n'), "v", 0, 0));
    IoStream stream(original, QIODevice::ReadWrite);
    QCOMPARE(codeOf([&] { AsfStreamIo::instance()->writeTags(&stream, &tag, {}, nullptr); }),
             quint32(AsfStreamIo::AttributeTooLarge));
    // The title alone could have been stored, yet the file is unchanged: one attribute that does
    // not fit stops the whole save.
    QCOMPARE(stream.data(), original);

    QList<QByteArray> descriptors;
    QList<QByteArray> records;
    // The language index of 70,000 does not fit its 16-bit field either and is refused with the
    // same code.
    QCOMPARE(codeOf([&] {
                 AsfStreamIo::addAttribute({"n", "v", AsfAttributeType::ByteArray, 70000, 0}, descriptors,
                                           records);
             }),
             quint32(AsfStreamIo::AttributeTooLarge));
}

void TestAsf::writeKeepsOtherTagTypes()
{
    // A list without ASF leaves even a file that is no ASF alone; a header without an
    // extension cannot take the tag.
    IoStream notAsf(QByteArray(100, 'x'), QIODevice::ReadWrite);
    AudioTag tag;
    tag.addItem(new TitleTagItem("t"));
    // With neither of the listed types being ASF, the bytes are not even looked at: parsing them
    // as ASF would fail.
    AsfStreamIo::instance()->writeTags(&notAsf, &tag, {TagType::Id3v2, TagType::Ape}, nullptr);
    QCOMPARE(notAsf.data(), QByteArray(100, 'x'));
    IoStream noExtension(header({fileProperties(1, 0)}) + dataObject(10), QIODevice::ReadWrite);
    QCOMPARE(codeOf([&] { AsfStreamIo::instance()->writeTags(&noExtension, &tag, {}, nullptr); }),
             quint32(AsfStreamIo::NoHeaderToWrite));
}

// A save of another value stores every typed value as it was read, whatever its item keeps
// of it; a value the user changed is written from the item.
void TestAsf::valuesKeptAsRead_data()
{
    QTest::addColumn<QByteArray>("entry"); // a descriptor, or "library" and a record
    QTest::addColumn<TagFiller>("change");
    QTest::addColumn<QString>("written"); // the attribute of the entry's name after the save

    const auto hex = [](const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex()); };
    // An empty function stands for no change besides the genre, which the test itself sets in each
    // row.
    const TagFiller genreOnly;
    // The last digit is a single unit of 100 ns. An item that keeps milliseconds cannot hold it,
    // so the row fails if the value is rebuilt from the item.
    const QByteArray time = le64(132537600000000001ULL);
    QTest::newRow("QWORD time to the 100 ns")
        << descriptor("WM/EncodingTime", 4, time) << genreOnly << "WM/EncodingTime:4:" + hex(time);
    // The new time is one millisecond after the start of the count, which is 10,000 units. The old
    // value must not win over the user's.
    QTest::newRow("QWORD time changed by the user")
        << descriptor("WM/EncodingTime", 4, time) << TagFiller([](AudioTag *tag) {
               tag->setItemValues(TagItemType::EncodingDate,
                                  {QVariant::fromValue(PartialDateTime(1601, 1, 1, 0, 0, 0, 1))}, false);
           })
        << "WM/EncodingTime:4:" + hex(le64(10000));
    // Rebuilt from the item's 123,456 ms this would be 1,234,560,000 and the last digits would be
    // lost.
    QTest::newRow("QWORD duration below the millisecond")
        << descriptor("Duration", 4, le64(1234567891)) << genreOnly << "Duration:4:" + hex(le64(1234567891));
    QTest::newRow("QWORD file size past 32 bits") << descriptor("FileSize", 4, le64(5000000000ULL))
                                                  << genreOnly << "FileSize:4:" + hex(le64(5000000000ULL));
    // 100 reads as the full rating of 1, which alone would be written as 99.
    QTest::newRow("DWORD rating above the scale")
        << descriptor("WM/SharedUserRating", 3, le32(100)) << genreOnly << "WM/SharedUserRating:3:64000000";
    // The type is kept too: a flag stored as a 32-bit number does not turn into a flag of type 2.
    QTest::newRow("DWORD flag") << descriptor("WM/IsCompilation", 3, le32(1)) << genreOnly
                                << "WM/IsCompilation:3:01000000";
    QTest::newRow("BOOL flag of another true value")
        << descriptor("WM/IsCompilation", 2, le32(0xFFFFFFFF)) << genreOnly << "WM/IsCompilation:2:ffffffff";
    // Stream number 1 keeps the value in the library, where the flag stays two bytes wide and
    // retains its 02.
    QTest::newRow("BOOL record of another true value")
        << "library" + record(0, 1, "WM/IsCompilation", 2, QByteArray::fromHex("0200")) << genreOnly
        << "library WM/IsCompilation:2:0200";
    // Changed to false, the flag is written in the plain form of four zero bytes, and nothing of
    // the old ff bytes remains.
    QTest::newRow("BOOL flag changed by the user")
        << descriptor("WM/IsCompilation", 2, le32(0xFFFFFFFF)) << TagFiller([](AudioTag *tag) {
               tag->setItemValues(TagItemType::PartOfCompilation, {false}, false);
           })
        << "WM/IsCompilation:2:00000000";
    const QByteArray guid = QByteArray::fromHex("bc7d60d1231ce34eb6c3ffb4bd45c3e2");
    QTest::newRow("GUID") << "library" + record(0, 0, "WM/MediaClassPrimaryID", 6, guid) << genreOnly
                          << "library WM/MediaClassPrimaryID:6:" + hex(guid);
    // A table of contents as a player writes it: text in a byte array, upper-case digits.
    const QByteArray toc = utf16("4+96+5CD5+92CF+C8A2+FE2B");
    QTest::newRow("table of contents as text in a byte array")
        << descriptor("WM/MCDI", 1, toc) << genreOnly << "WM/MCDI:1:" + hex(toc);
    const QByteArray binary = QByteArray::fromHex("001a0102"
                                                  "0010010000000000"
                                                  "0010020000001000"
                                                  "0010aa0000003000");
    QTest::newRow("table of contents in its binary form")
        << descriptor("WM/MCDI", 1, binary) << genreOnly << "WM/MCDI:1:" + hex(binary);
    // The new table is written as text with lower-case digits, but still with type 1, the byte
    // array in which the old value was stored.
    QTest::newRow("table of contents changed by the user")
        << descriptor("WM/MCDI", 1, toc) << TagFiller([](AudioTag *tag) {
               tag->setItems(TagItemType::DiscToc, {DiscTocTagItem::parseText("2+96+3A98+5D5C")});
           })
        << "WM/MCDI:1:" + hex(utf16("2+96+3a98+5d5c"));
}

void TestAsf::valuesKeptAsRead()
{
    QFETCH(QByteArray, entry);
    QFETCH(TagFiller, change);
    QFETCH(QString, written);
    // The marker is 7 characters long and is cut off with mid(7) before the record goes into the
    // library object.
    const bool library = entry.startsWith("library");
    const QByteArray genre = descriptor("WM/Genre", 0, utf16("Rock"));
    const QByteArray file = library
        ? asfFile({listObject(AsfObject::extendedContentDescriptionGuid(), {genre})},
                  {listObject(AsfObject::metadataLibraryGuid(), {entry.mid(7)})})
        : asfFile({listObject(AsfObject::extendedContentDescriptionGuid(), {entry, genre})});
    QObject parent;
    AudioTag *tag = readTag(file, &parent);
    QVERIFY(tag);
    // The changed genre makes this a save with a real difference, while the value under test is
    // left alone unless the row changes it.
    tag->setItemValues(TagItemType::Genre, {QStringLiteral("Jazz")}, false);
    if (change)
        change(tag);
    const QByteArray saved = writeTag(file, tag);
    // The name includes the "library " mark where there is one, so a value that moved from one
    // object to the other would not be found here.
    const QString name = written.section(u':', 0, 0);
    QStringList attributes;
    for (const QString &attribute : writtenAttributes(saved)) {
        if (attribute.section(u':', 0, 0) == name)
            attributes.append(attribute);
    }
    // Exactly one attribute may carry the name; a second copy beside the kept one would fail as
    // well.
    QCOMPARE(attributes, QStringList{written});
    // Saved again without a change, nothing moves.
    QCOMPARE(writeTag(saved, readTag(saved, &parent)), saved);
}

void TestAsf::valuesOfOtherNames_data()
{
    QTest::addColumn<QList<QByteArray>>("descriptors");
    QTest::addColumn<QStringList>("written"); // besides the genre, in any order

    const auto t = [](const char *name, const QString &text) {
        return QStringLiteral("%1:0:%2").arg(name, QString::fromLatin1(utf16(text).toHex()));
    };
    // "3/-2" typed as a flag, which the reading cannot take.
    const QByteArray notANumber = QByteArray::fromHex("33002f002d0032000000");
    const QString unread = "WM/TrackNumber:2:" + QString::fromLatin1(notANumber.toHex());
    // The number from ID3/TRCK is written as WM/TrackNumber, the very name that the unread value
    // holds. Both must stand there afterwards, with neither pushing the other out.
    QTest::newRow("unread value beside a number read under another name")
        << QList<QByteArray>{descriptor("ID3/TRCK", 0, utf16("5")),
                             descriptor("WM/TrackNumber", 2, notANumber)}
        << QStringList{t("WM/TrackNumber", "5"), unread};
    // The item holds the number 5, but the text "05" comes back with its zero and with the odd
    // spelling of its name.
    QTest::newRow("number under another spelling of the name, unread value beside")
        << QList<QByteArray>{descriptor("WM/TraCkNumber", 0, utf16("05")),
                             descriptor("WM/TrackNumber", 2, notANumber)}
        << QStringList{t("WM/TraCkNumber", "05"), unread};
    // The names differ only in case. The first title moves to the content description, and the
    // second stays a descriptor under its own spelling.
    QTest::newRow("second title under its lower-case name")
        << QList<QByteArray>{descriptor("Title", 0, utf16("Released")),
                             descriptor("title", 0, utf16("Working"))}
        << QStringList{"content description Title:" + QString::fromLatin1(utf16("Released").toHex()),
                       t("title", "Working")};
}

// A save of another value keeps each unchanged value under the name it was read under, and the
// values of a name the reading could not take beside one read under another name.
void TestAsf::valuesOfOtherNames()
{
    QFETCH(QList<QByteArray>, descriptors);
    QFETCH(QStringList, written);
    const QByteArray file =
        asfFile({listObject(AsfObject::extendedContentDescriptionGuid(),
                            descriptors + QList<QByteArray>{descriptor("WM/Genre", 0, utf16("Rock"))})});
    QObject parent;
    AudioTag *tag = readTag(file, &parent);
    QVERIFY(tag);
    tag->setItemValues(TagItemType::Genre, {QStringLiteral("Jazz")}, false);
    const QByteArray saved = writeTag(file, tag);
    QStringList attributes = writtenAttributes(saved);
    // The genre has to be there in its new value; it is taken out so that the remainder can be
    // compared with the row.
    QVERIFY(attributes.removeOne("WM/Genre:0:" + QString::fromLatin1(utf16("Jazz").toHex())));
    attributes.sort();
    written.sort();
    QCOMPARE(attributes, written);
}

void TestAsf::contentDescriptionWritten_data()
{
    QTest::addColumn<TagFiller>("fill");
    QTest::addColumn<QStringList>("attributes");

    const auto hex = [](const QString &text) { return QString::fromLatin1(utf16(text).toHex()); };
    const auto cd = [&](const char *name, const QString &text) {
        return QStringLiteral("content description %1:%2").arg(name, hex(text));
    };
    const auto t = [&](const char *name, const QString &text) {
        return QStringLiteral("%1:0:%2").arg(name, hex(text));
    };

    QTest::newRow("the five values") << TagFiller([](AudioTag *tag) {
        tag->addItem(new TitleTagItem("T"));
        tag->addItem(new ArtistTagItem("A"));
        tag->addItem(new CopyrightTagItem("(c) C"));
        tag->addItem(new CommentTagItem("N", QString(), languageByCode("eng")));
        tag->addItem(new AlbumTagItem("L"));
        tag->addItem(new UnknownAsfStringTagItem("Rating", "R", 0, 0));
    }) << QStringList{cd("Title", "T"),       cd("Author", "A"), cd("Copyright", "(c) C"),
                      cd("Description", "N"), cd("Rating", "R"), t("WM/AlbumTitle", "L")};
    // The reader takes the content description first, then the library records.
    QTest::newRow("further values behind the first") << TagFiller([](AudioTag *tag) {
        tag->addItem(new TitleTagItem("One"));
        tag->addItem(new TitleTagItem("Two"));
        tag->addItem(new TitleTagItem("Three"));
    }) << QStringList{cd("Title", "One"), "library " + t("Title", "Two"), "library " + t("Title", "Three")};
    // 40,000 characters take 80,002 bytes, more than a 16-bit length holds; the short title
    // follows the long one into the library, as readers take descriptors first.
    QTest::newRow("a title too long for the object") << TagFiller([](AudioTag *tag) {
        tag->addItem(new TitleTagItem(QString(40000, u'x')));
        tag->addItem(new TitleTagItem("short"));
        tag->addItem(new ArtistTagItem("A"));
    }) << QStringList{cd("Author", "A"), "library Title:0:<80002 bytes>", "library " + t("Title", "short")};
    // The field takes only a text named exactly Rating without a stream number. Here the first has
    // stream 1, the second another spelling and the third another type, so the field stays empty.
    QTest::newRow("rating texts that are not the field") << TagFiller([](AudioTag *tag) {
        tag->addItem(new UnknownAsfStringTagItem("Rating", "s", 0, 1));
        tag->addItem(new UnknownAsfStringTagItem("rating", "r", 0, 0));
        tag->addItem(
            new UnknownAsfDataTagItem("Rating", QByteArray("\x01\x00", 2), AsfAttributeType::Word, 0, 0));
    }) << QStringList{"Rating:5:0100", "library " + t("Rating", "s"), "library " + t("rating", "r")};
    QTest::newRow("nothing of the five")
        << TagFiller([](AudioTag *tag) { tag->addItem(new AlbumTagItem("L")); })
        << QStringList{t("WM/AlbumTitle", "L")};
}

void TestAsf::contentDescriptionWritten()
{
    QFETCH(TagFiller, fill);
    QFETCH(QStringList, attributes);
    AudioTag tag;
    fill(&tag);
    const QByteArray written = writeTag(asfFile({}), &tag);
    QCOMPARE(writtenAttributes(written), attributes);
    // Every value comes back, in its order among those of its type.
    QObject parent;
    const AudioTag *read = readTag(written, &parent);
    QVERIFY(read);
    // Compared type by type, because the order between different types may change with the place
    // where each value is stored.
    for (int type : tag.itemsByType().keys())
        QCOMPARE(distinct(read->itemTexts(type)), tag.itemTexts(type));
    QCOMPARE(writeTag(written, read), written);
}

void TestAsf::contentDescriptionBesideDescriptors_data()
{
    QTest::addColumn<QList<QByteArray>>("texts");   // the content description's five texts
    QTest::addColumn<QList<QByteArray>>("entries"); // descriptors, then library records
    QTest::addColumn<QStringList>("items");

    const QByteArray none;
    // Fills one of the five fields by its index, 0 for the title up to 4 for the rating, and
    // leaves the others at length 0.
    const auto cd = [&](int field, const QString &text) {
        QList<QByteArray> texts(5, none);
        texts[field] = utf16(text);
        return texts;
    };
    const QByteArray lib = "library";
    // A value of one of the description's names stands beside its value, whatever the case of
    // its name: another tagger that changed the title of a file holding it twice left two.
    QTest::newRow("a second title in lower case")
        << cd(0, "New") << QList<QByteArray>{descriptor("title", 0, utf16("Old"))}
        << QStringList{"104:New", "104:Old"};
    // Reading does not merge equal values: the author appears twice in the list, and the
    // comparison after the save removes repeats on both sides.
    QTest::newRow("the same value twice")
        << cd(1, "A") << QList<QByteArray>{descriptor("Author", 0, utf16("A"))}
        << QStringList{"11:A", "11:A"};
    QTest::newRow("upper case") << cd(3, "N") << QList<QByteArray>{descriptor("DESCRIPTION", 0, utf16("Old"))}
                                << QStringList{"21:N//eng", "21:Old//eng"};
    QTest::newRow("rating") << cd(4, "R") << QList<QByteArray>{descriptor("Rating", 0, utf16("Old"))}
                            << QStringList{"111:Rating=R/0/0", "111:Rating=Old/0/0"};
    // A field with just a space counts as absent, so the title comes from the descriptor and
    // appears behind the author.
    QTest::newRow("a blank field leaves the descriptor")
        << QList<QByteArray>{utf16(" "), utf16("A"), none, none, none}
        << QList<QByteArray>{descriptor("Title", 0, utf16("T"))} << QStringList{"11:A", "104:T"};
    // A byte array under the name Title is no text for the title item, so it is kept raw beside
    // it.
    QTest::newRow("a descriptor of another type")
        << cd(0, "T") << QList<QByteArray>{descriptor("Title", 1, "\x01")}
        << QStringList{"104:T", "110:Title=01/1/0/0"};
    QTest::newRow("another name of the item")
        << cd(1, "A") << QList<QByteArray>{descriptor("ID3/TPE1", 0, utf16("B"))}
        << QStringList{"11:A", "11:B"};
    // Further values, as the writer stores them.
    QTest::newRow("a library record of the name")
        << cd(0, "T") << QList<QByteArray>{lib + record(0, 0, "Title", 0, utf16("U"))}
        << QStringList{"104:T", "104:U"};
}

void TestAsf::contentDescriptionBesideDescriptors()
{
    QFETCH(QList<QByteArray>, texts);
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QStringList, items);
    QList<QByteArray> descriptors;
    QList<QByteArray> records;
    for (const QByteArray &entry : entries) {
        // Sorts the entries by their marker: library entries lose the 7 characters in front, the
        // others are descriptors as they are.
        if (entry.startsWith("library"))
            records.append(entry.mid(7));
        else
            descriptors.append(entry);
    }
    // The list objects are added only when they have entries, so the file contains no empty ones.
    QList<QByteArray> objects{contentDescription(texts)};
    if (!descriptors.isEmpty())
        objects.append(listObject(AsfObject::extendedContentDescriptionGuid(), descriptors));
    const QByteArray file =
        asfFile(objects,
                records.isEmpty() ? QList<QByteArray>{}
                                  : QList<QByteArray>{listObject(AsfObject::metadataLibraryGuid(), records)});
    QObject parent;
    const AudioTag *tag = readTag(file, &parent);
    QCOMPARE(summaries(tag), items);
    // A save keeps every value shown, and nothing else.
    const QByteArray written = writeTag(file, tag);
    // Order and repeats may differ after the save, so both lists are reduced to distinct lines and
    // sorted.
    QStringList again = distinct(summaries(readTag(written, &parent)));
    QStringList sorted = distinct(items);
    std::sort(again.begin(), again.end());
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(again, sorted);
}

void TestAsf::contentDescriptionOutsideHeader()
{
    // A save rewrites the header alone: an object behind it stays as it is, so it cannot
    // stand for the values the header holds (found by the ASF fuzz round trip).
    const QByteArray stray = contentDescription({utf16("S"), utf16(""), utf16(""), utf16(""), utf16("")});
    const QByteArray file = asfFile({listObject(AsfObject::extendedContentDescriptionGuid(),
                                                {descriptor("Title", 0, utf16("T"))})})
        + stray;
    QObject parent;
    const AudioTag *tag = readTag(file, &parent);
    // The stray object is read like one in the header, and its title even comes before that of the
    // descriptor.
    QCOMPARE(summaries(tag), (QStringList{"104:S", "104:T"}));
    const QByteArray written = writeTag(file, tag);
    QVERIFY(written.endsWith(stray));
    // The save puts S into the header as the first title, while the stray object still holds it
    // too. It is therefore read twice, and distinct leaves one.
    QCOMPARE(distinct(summaries(readTag(written, &parent))), (QStringList{"104:S", "104:T"}));
}

void TestAsf::filesOfTheOldWriter()
{
    // Before the content description was written, every value was a descriptor, further
    // values too, and a value over 64 KiB a library record.
    const QByteArray longTitle = utf16(QString(40000, u'x'));
    const QByteArray ecd = listObject(
        AsfObject::extendedContentDescriptionGuid(),
        {descriptor("Title", 0, utf16("T")), descriptor("Author", 0, utf16("A1")),
         descriptor("Author", 0, utf16("A2")), descriptor("Copyright", 0, utf16("(c) C")),
         descriptor("CopyrightURL", 0, utf16("http://c")), descriptor("Description", 0, utf16("N")),
         descriptor("WM/AlbumTitle", 0, utf16("L")), descriptor("Rating", 0, utf16("R"))});
    const QByteArray library =
        listObject(AsfObject::metadataLibraryGuid(), {record(0, 0, "Title", 0, longTitle)});
    // The extension lies before the descriptors here, unlike in asfFile, so the test also shows
    // that the place in the file does not set the reading order.
    const QByteArray file = header({fileProperties(1000000, 0), extension({library}), ecd,
                                    object(AsfObject::paddingGuid(), QByteArray(2024, '\0'))})
        + dataObject(100);
    // Read as other readers take them: the descriptors before the library records.
    const QStringList expected{"104:T",
                               "11:A1",
                               "11:A2",
                               "26:(c) C",
                               "26:http://c",
                               "21:N//eng",
                               "1:L",
                               "111:Rating=R/0/0",
                               "104:" + QString(40000, u'x')};
    QObject parent;
    const AudioTag *tag = readTag(file, &parent);
    QCOMPARE(summaries(tag), expected);

    // Saved again, each type's values keep their order.
    TaggingSettings settings = TaggingSettings::defaults();
    // With this setting off, both artists are stored under the name Author and keep their order.
    settings.multiArtistsInExtraField = false;
    const AudioTag *again = readTag(writeTag(file, tag, &settings), &parent);
    QVERIFY(again);
    // Only the read side is freed of repeats, so the old file's own values must not contain any.
    for (int type : tag->itemsByType().keys())
        QCOMPARE(distinct(again->itemTexts(type)), tag->itemTexts(type));
}

void TestAsf::containerEnd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("start");
    QTest::addColumn<qint64>("end");

    const QByteArray file = asfFile({});
    const QByteArray id3v1 = "TAG" + QByteArray(125, 'x');
    // An object of a further kind behind the data object. It belongs to the container, so the end
    // lies behind it.
    const QByteArray index =
        object(QUuid(QStringLiteral("33000890-E5B1-11CF-89F4-00A0C90349CB")), QByteArray(30, 'i'));
    QTest::newRow("header and data") << file << 0 << qint64(file.size());
    QTest::newRow("tag behind") << file + id3v1 << 0 << qint64(file.size());
    // The end is behind the 54 bytes of the index object but before the 128 bytes of the tag,
    // which is no ASF object.
    QTest::newRow("index behind the data") << file + index + id3v1 << 0 << qint64(file.size() + index.size());
    // The result is a position in the stream, so the 10 bytes in front are part of it.
    QTest::newRow("behind a loose tag in front")
        << QByteArray(10, 'j') + file + id3v1 << 10 << qint64(10 + file.size());
    // A cut file claims its whole declared length, so nothing at its end is taken for a tag.
    QTest::newRow("data past the end") << file.left(file.size() - 20) << 0 << qint64(file.size());
    // The bytes at the start position are no ASF header, and the ASF file further on is not
    // searched for: the result is -1.
    QTest::newRow("not asf") << id3v1 + file << 0 << qint64(-1);
}

void TestAsf::containerEnd()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, start);
    QFETCH(qint64, end);
    IoStream stream(bytes, QIODevice::ReadOnly);
    // The position decides where the container is expected to begin, as it does for reading tags.
    stream.seek(start);
    QCOMPARE(AsfStreamIo::instance()->containerEnd(&stream), end);
}

void TestAsf::audioFileLooseTags_data()
{
    QTest::addColumn<QByteArray>("audio");
    QTest::addColumn<QByteArray>("behind");
    QTest::addColumn<bool>("looseTag");

    // 128 bytes in total: the mark TAG, a title filled up to 30 bytes, zeros up to byte 127 and
    // one last byte of 255.
    const QByteArray id3v1 =
        ("TAG" + QByteArray("Loose title").leftJustified(30, '\0')).leftJustified(127, '\0') + char(255);
    QTest::newRow("id3v1 behind the file") << QByteArray(200, 'a') << id3v1 << true;
    // Audio whose last bytes look like a tag is no tag: it lies inside the data object.
    QTest::newRow("tag-like audio") << QByteArray(200, 'a') + id3v1 << QByteArray() << false;
}

void TestAsf::audioFileLooseTags()
{
    QFETCH(QByteArray, audio);
    QFETCH(QByteArray, behind);
    QFETCH(bool, looseTag);
    const QByteArray asf =
        header({fileProperties(1000000, 0), extension({})}) + object(AsfObject::dataGuid(), audio);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("loose.wma"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(asf + behind);
    // Closed before AudioFile opens the same path, so that the bytes have reached the file.
    out.close();
    {
        // The inner block ends the life of this AudioFile before the test reads the file again.
        AudioFile file(path);
        file.readTags(0, true);
        QCOMPARE(file.tags().contains(TagType::Id3v1), looseTag);
        AudioTag *tag = file.tag(0);
        // A file in which no tag was found gives a null pointer. An empty tag is then set and
        // fetched back from the file object, so the code below works for both rows.
        if (!tag) {
            file.setTag(new AudioTag, 0);
            tag = file.tag(0);
        }
        // The old title is removed first; otherwise the new one would stand behind it as a second
        // value.
        tag->removeItems(TagItemType::Title);
        tag->addItem(new TitleTagItem(QStringLiteral("Saved")));
        file.writeTags(0);
    }
    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray written = in.readAll();
    // The loose tag is gone, the data object is whole.
    QCOMPARE(written.mid(headerSizeOf(written)), asf.mid(headerSizeOf(asf)));
    AudioFile reread(path);
    reread.readTags(0, true);
    QVERIFY(!reread.tags().contains(TagType::Id3v1));
    QCOMPARE(reread.tags().value(TagType::Asf)->itemText(TagItemType::Title), QStringLiteral("Saved"));
}

// The tests need no window system, but applicationDirPath in initTestCase needs an application
// object, which this macro creates. The moc include after it is required because the class with
// Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestAsf)
#include "tst_asf.moc"
