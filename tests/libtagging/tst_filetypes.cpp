/*
 * Checks the table of audio file types and the stream class built on it: detection by name, the
 * readers, codec and tag options of a record, type names, and how a stream stores and owns its
 * tags. initTestCase comes first because the name checks need the global text table it fills.
 * Functions ending in _data supply rows that QtTest feeds one by one to the function of the same
 * name. The paths under /music need not exist, since a suffix settles the type before a device is
 * opened.
 */
#include <QtTest>

#include <QXmlStreamReader>

#include "libcore/io/iostream.h"
#include "libcore/log/logger.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiostream.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/plain/freestreamio.h"
#include "libtagging/xiph/flacstreamio.h"
#include "libtagging/xiph/oggstreamio.h"
#include "libtagging/xiph/speexstreamio.h"

namespace {

// Registers itself when built, so a test creates it before the calls whose messages it wants to
// see. Messages stay in order of arrival, which lets a test check their number, code, level and
// arguments afterwards.
class CollectingLogger : public Logger
{
public:
    CollectingLogger() { setRegistered(true); }
    void log(const LogMessage &message) override { messages.append(message); }
    QList<LogMessage> messages;
};

// The display names come from our own text fragment, so a missing entry shows here.
void loadTextFragment(const QString &path)
{
    QFile file(path);
    // A failing QVERIFY2 leaves only this helper, not its caller, but it marks the running
    // function as failed. As that is initTestCase, QtTest then skips the tests.
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    QXmlStreamReader xml(&file);
    // An id holds for the texts after it until the next id element, so the fragment must place
    // each id before its tr.
    quint32 id = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"id")
            id = xml.readElementText().toUInt();
        else if (xml.name() == u"tr")
            TextTable::table().insert(id, xml.readElementText());
    }
    // atEnd() is also true after a parse error, so a broken fragment ends the loop quietly and
    // shows only here.
    QVERIFY(!xml.hasError());
}

// Builds a tag whose info names its type, which is what addTag files it by. With no parent given,
// nobody owns the tag until a stream takes it.
AudioTag *tagOfType(int tagType, QObject *parent = nullptr)
{
    auto *tag = new AudioTag(parent);
    auto *info = new TagInfo;
    info->values.insert(TagInfo::TagTypeKey, tagType);
    tag->setTagInfo(info);
    return tag;
}

} // namespace

class TestFileTypes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // MELO_SOURCE_DIR must be a string literal set by the build, because it is joined to the
        // path at compile time.
        loadTextFragment(QStringLiteral(MELO_SOURCE_DIR "/libtagging/resources/text/filetypes.xml"));
    }

    void detectBySuffix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id"); // -1: no type
        QTest::newRow("upper case") << "/music/Song.MP3" << 1;
        QTest::newRow("lower case") << "/music/song.mp3" << 1;
        QTest::newRow("mixed case") << "/music/song.Mp3" << 1;
        // Only the text after the last dot is looked up: here "bak", which no record lists, so the
        // "mp3" before it has no effect.
        QTest::newRow("last suffix counts") << "/music/song.mp3.bak" << -1;
        QTest::newRow("flac") << "/music/track.flac" << 3;
        QTest::newRow("speex") << "/music/track.spx" << 4;
        QTest::newRow("suffix with plus") << "/music/a.mp+" << 8;
        QTest::newRow("aac after aiff") << "/music/a.aacp" << 16;
        // Id 0 is a real record and differs from finding nothing, which is why a missing type is
        // written as -1.
        QTest::newRow("unsupported record") << "/music/clip.mid" << 0;
        QTest::newRow("no dot") << "/music/README" << -1;
        // The dot must belong to the file name itself; the folder a.mp3 does not turn README into
        // an MP3 file.
        QTest::newRow("dot only in a folder") << "/music/a.mp3/README" << -1;
        QTest::newRow("trailing dot") << "/music/song." << -1;
    }
    void detectBySuffix()
    {
        QFETCH(QString, name);
        QFETCH(int, id);
        IoStream stream(name);
        const FileType *type = FileType::detect(&stream);
        QCOMPARE(type ? type->id : -1, id);
        // The device stays closed in the rows without a suffix too, as there is no signature to
        // look for in the content.
        QVERIFY(!stream.device()->isOpen());
        // This compares addresses: detect must hand out the registry's own entry, just as byId
        // does.
        if (type)
            QCOMPARE(type, FileType::byId(id));
    }

    // Without a suffix the content is consulted; every record lacks a signature, so nothing
    // is found, and the device ends as it began.
    void detectWithoutSuffixLeavesDeviceAsFound_data()
    {
        QTest::addColumn<bool>("openBefore");
        QTest::newRow("closed") << false;
        QTest::newRow("open") << true;
    }
    void detectWithoutSuffixLeavesDeviceAsFound()
    {
        QFETCH(bool, openBefore);
        // The length is given because the literal holds zero bytes; without it the array would end
        // after the first four bytes.
        IoStream memory(QByteArray("ID3\x03\x00\x00\x00\x00\x00\x00", 10));
        if (openBefore)
            memory.open(QIODevice::ReadOnly);
        QCOMPARE(FileType::detect(&memory), nullptr);
        QCOMPARE(memory.device()->isOpen(), openBefore);

        QTemporaryDir dir;
        QFile readme(dir.filePath("README"));
        QVERIFY(readme.open(QIODevice::WriteOnly));
        // Even a genuine FLAC signature is not recognised here, because no record has one to match
        // it with.
        readme.write("fLaC");
        // Closing flushes the bytes to disk, so the second device below sees the whole content.
        readme.close();
        IoStream file(readme.fileName());
        if (openBefore)
            file.open(QIODevice::ReadOnly);
        QCOMPARE(FileType::detect(&file), nullptr);
        QCOMPARE(file.device()->isOpen(), openBefore);

        // Nothing to compare against, so a file that is not there is not even opened.
        CollectingLogger logger;
        IoStream missing(dir.filePath("gone"));
        QCOMPARE(FileType::detect(&missing), nullptr);
        QVERIFY(!missing.device()->isOpen());
        QVERIFY(logger.messages.isEmpty());
    }

    void readersAndCodecs()
    {
        // Lists are compared in order, so swapping two readers in a record fails here. Ids 3 and 4
        // share the Ogg reader, which comes second for the one and first for the other.
        const FileType *flac = FileType::byId(3);
        QVERIFY(flac);
        QCOMPARE(flac->streamIos,
                 (QList<IAudioStreamIo *>{FlacStreamIo::instance(), OggStreamIo::instance()}));
        const FileType *speex = FileType::byId(4);
        QCOMPARE(speex->streamIos,
                 (QList<IAudioStreamIo *>{OggStreamIo::instance(), SpeexStreamIo::instance()}));
        const FileType *unsupported = FileType::byId(0);
        QVERIFY(unsupported);
        QCOMPARE(unsupported->streamIos, QList<IAudioStreamIo *>{FreeStreamIo::instance()});
        // A record may lack a codec: 0 and 16 have none while 1 has one, so a caller must test
        // codecIo before using it.
        QCOMPARE(unsupported->codecIo, nullptr);
        QVERIFY(unsupported->tagTypeOptions.isEmpty());
        QVERIFY(FileType::byId(1)->codecIo);
        QCOMPARE(FileType::byId(16)->codecIo, nullptr);
        // byId gives the registry's own entry, not a copy.
        for (const FileType &type : FileType::all())
            QCOMPARE(FileType::byId(type.id), &type);
    }

    void registryShape()
    {
        QList<int> ids;
        for (const FileType &type : FileType::all()) {
            ids << type.id;
            // detectWithoutSuffixLeavesDeviceAsFound rests on this. Once a record gains a
            // signature, content can be recognised and the expectations there must change as well.
            QVERIFY(type.magic.isEmpty());
            QVERIFY(!type.streamIos.isEmpty());
            // The set starts empty for each record, so a tag type may occur in several records but
            // only once within one.
            QSet<int> tagTypes;
            for (const TagTypeOption &option : type.tagTypeOptions) {
                QVERIFY2(!tagTypes.contains(option.tagType), "a tag type listed twice");
                tagTypes << option.tagType;
            }
            // The stored form is lower case, while detectBySuffix expects MP3 and Mp3 to match as
            // well, so a capital here would break that pairing.
            for (const QString &suffix : type.suffixes)
                QCOMPARE(suffix, suffix.toLower());
        }
        // Order is part of the check: 15 has no record, and 0 comes last.
        QCOMPARE(ids, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 0}));

        const QStringList suffixes = FileType::allSuffixes();
        // Positions 34 to 45 are the last 12 of these 46 suffixes, so adding a suffix to a record
        // means changing the numbers here too.
        QCOMPARE(suffixes.size(), 46);
        QCOMPARE(suffixes.mid(0, 4), (QStringList{"mp1", "mp2", "mp3", "ogg"}));
        QCOMPARE(
            suffixes.mid(34),
            (QStringList{"raw", "pcm", "mid", "kar", "shn", "ra", "amr", "ac3", "dts", "au", "snd", "vqf"}));
        // The set drops duplicates; equal sizes show that no suffix is claimed by two records.
        QCOMPARE(QSet<QString>(suffixes.begin(), suffixes.end()).size(), suffixes.size());
    }

    void defaultOptions_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("mode"); // -1: all modes
        QTest::addColumn<QList<int>>("tagTypes");
        QTest::newRow("mpeg removes")
            << 1 << int(TagTypeMode::Remove) << QList<int>{TagType::Lyrics3, TagType::Ape};
        QTest::newRow("mpeg keeps nothing") << 1 << int(TagTypeMode::Keep) << QList<int>{};
        QTest::newRow("mpeg writes") << 1 << int(TagTypeMode::Write)
                                     << QList<int>{TagType::Id3v1, TagType::Id3v2};
        QTest::newRow("wave, all") << 13 << -1 << QList<int>{TagType::RiffInfo, TagType::Id3v2};
        QTest::newRow("tak, all") << 11 << -1 << QList<int>{TagType::Ape};
        QTest::newRow("unsupported, all") << 0 << -1 << QList<int>{};
        // Id 15 has a name but no record, and 99 has neither. Both give empty lists rather than an
        // error.
        QTest::newRow("no record for 15") << 15 << -1 << QList<int>{};
        QTest::newRow("unknown id") << 99 << int(TagTypeMode::Write) << QList<int>{};
    }
    void defaultOptions()
    {
        QFETCH(int, id);
        QFETCH(int, mode);
        QFETCH(QList<int>, tagTypes);
        // A mode of -1 picks the functions that do not filter by mode; the types and the full
        // options must then agree in number.
        if (mode < 0) {
            QCOMPARE(FileType::defaultTagTypes(id), tagTypes);
            QCOMPARE(FileType::defaultTagTypeOptions(id).size(), tagTypes.size());
        } else {
            QCOMPARE(FileType::defaultTagTypesWithMode(id, mode), tagTypes);
        }
    }

    void typeNames()
    {
        QSet<QString> names;
        for (int id = 0; id <= 16; ++id) {
            const QString name = FileType::typeName(id);
            QVERIFY2(!name.isEmpty(), qPrintable(QString::number(id)));
            names << name;
        }
        // Ids 0 to 16 must give 17 different names; two ids sharing a text would make the set
        // smaller.
        QCOMPARE(names.size(), 17);
        // A name does not depend on a record: 15 has the first without the second.
        QCOMPARE(FileType::byId(15), nullptr);
        QCOMPARE(FileType::typeName(15), textForId(1138239104));
        QVERIFY(FileType::typeName(17).isEmpty());
        QVERIFY(FileType::typeName(-1).isEmpty());
    }

    void streamTypeSlot()
    {
        CollectingLogger logger;
        AudioStream unsupported(new IoStream(QStringLiteral("/music/clip.mid")));
        // fileType() is 0 here and for the untyped stream below as well; only typeRecord() tells
        // an unsupported type from none at all.
        QVERIFY(unsupported.typeRecord());
        QCOMPARE(unsupported.fileType(), 0);
        QCOMPARE(unsupported.filePath(), QStringLiteral("/music/clip.mid"));
        QCOMPARE(unsupported.stream()->parent(), &unsupported);
        QVERIFY(logger.messages.isEmpty());

        // Bytes in memory have neither path nor suffix, so no record is found and one warning
        // names the stream by its display name.
        auto *memory = new IoStream(QByteArray("abc"));
        AudioStream untyped(memory);
        QCOMPARE(untyped.typeRecord(), nullptr);
        QCOMPARE(untyped.fileType(), 0);
        QVERIFY(untyped.filePath().isEmpty());
        QCOMPARE(logger.messages.size(), 1);
        QCOMPARE(logger.messages.first().code, quint32(AudioStreamNoFileTypeTextId));
        QCOMPARE(logger.messages.first().level, Warning);
        QCOMPARE(logger.messages.first().arguments, QVariantList{memory->displayName()});
    }

    void setTagRemovesAndReplaces()
    {
        AudioStream stream(new IoStream(QStringLiteral("/music/a.mp3")));
        // A QPointer turns null when its object is destroyed, which is how this test sees whether
        // setTag deleted a tag or kept it.
        QPointer<AudioTag> id3v1 = tagOfType(TagType::Id3v1);
        QPointer<AudioTag> id3v2 = tagOfType(TagType::Id3v2);
        stream.setTag(id3v1, TagType::Id3v1);
        stream.setTag(id3v2, TagType::Id3v2);
        QCOMPARE(id3v1->parent(), &stream);

        stream.setTag(nullptr, TagType::Ape); // nothing stored under it
        QCOMPARE(stream.tags().keys(), (QList<int>{TagType::Id3v1, TagType::Id3v2}));

        stream.setTag(id3v2, TagType::Id3v2); // the same tag again stays alive
        QVERIFY(id3v2);
        QCOMPARE(stream.tags().value(TagType::Id3v2), id3v2.data());

        // This tag has no TagInfo, so its key can come only from the type passed to setTag.
        QPointer<AudioTag> replacement = new AudioTag;
        stream.setTag(replacement, TagType::Id3v2);
        QVERIFY(!id3v2);
        QCOMPARE(stream.tags().value(TagType::Id3v2), replacement.data());

        stream.setTag(nullptr, TagType::Id3v1);
        QVERIFY(!id3v1);
        QCOMPARE(stream.tags().keys(), QList<int>{TagType::Id3v2});

        stream.setTag(tagOfType(TagType::Id3v1), TagType::Id3v1);
        // A null tag under Combined clears all types at once and deletes the tags, the new Id3v1
        // one and the replacement alike.
        stream.setTag(nullptr, TagType::Combined);
        QVERIFY(stream.tags().isEmpty());
        QVERIFY(!replacement);
    }

    void tagCreatesOnDemand()
    {
        AudioStream stream(new IoStream(QStringLiteral("/music/a.mp3")));
        AudioTag *created = stream.tag(TagType::Id3v2);
        QVERIFY(created);
        QCOMPARE(created->parent(), &stream);
        // The second call finds the tag made by the first; a fresh one here would lose edits made
        // in between.
        QCOMPARE(stream.tag(TagType::Id3v2), created);
        QCOMPARE(stream.tags().size(), 1);
    }

    void addTagKeepsTheEarlierOne()
    {
        AudioStream stream(new IoStream(QStringLiteral("/music/a.mp3")));
        QPointer<AudioTag> first = tagOfType(TagType::Id3v2);
        QPointer<AudioTag> second = tagOfType(TagType::Id3v2);
        stream.addTag(first, false);
        // The later tag takes over the entry, yet the first is not deleted: it remains a child of
        // the stream, unlike a tag replaced through setTag.
        stream.addTag(second, true);
        QCOMPARE(stream.tags().keys(), QList<int>{TagType::Id3v2});
        QCOMPARE(stream.tags().value(TagType::Id3v2), second.data());
        QVERIFY(first);
        QCOMPARE(first->parent(), &stream);

        auto *withoutInfo = new AudioTag;
        stream.addTag(withoutInfo, false);
        // Without a TagInfo there is no type to file the tag under, so it lands under Unknown.
        QCOMPARE(stream.tags().value(TagType::Unknown), withoutInfo);
    }
};

QTEST_GUILESS_MAIN(TestFileTypes)
#include "tst_filetypes.moc"
