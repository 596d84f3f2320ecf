#include <QtTest>

#include "libcore/io/filereplacement.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/iaudiostreamio.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/taginfo.h"

#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// The code a scripted failure carries. It lets a test tell a reader's own exception, passed on
// unchanged, from one that AudioFile raises itself.
const quint32 StandInFailure = 4000000001u;
// Cast so that both sides of QCOMPARE have the type of Exception::code.
const quint32 DeviceOpenFailure = quint32(IoStreamOpenFailedTextId);

// Keeps just the codes of the messages, in order of arrival. It registers itself on construction,
// so an instance hears what is logged from then on; init makes a new one for each test.
class CollectingLogger : public Logger
{
public:
    CollectingLogger() { setRegistered(true); }
    void log(const LogMessage &message) override { codes.append(message.code); }
    QList<quint32> codes;
};

// Writes the list the way the journal shows it: {6, 3} gives "[6,3]" and an empty list, which asks
// for every type, gives "[]". The order is kept, as tests check it.
QString typeList(const QList<int> &types)
{
    QStringList parts;
    for (int type : types)
        parts.append(QString::number(type));
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// One tag as a reader finds it: its type, where it stands and one title.
struct TagSpec {
    int tagType = TagType::Id3v2;
    // An empty title makes a tag without items.
    QString title;
    bool prepended = false;
    // Negative means not recorded, since 0 is a real offset: that of a tag at the very start.
    qint64 offset = -1;
    int size = -1;
};

// Builds what a real reader would return. AudioFile takes the place and size of a tag from its
// TagInfo, so these values decide where the container readers start.
AudioTag *makeTag(const TagSpec &spec, QObject *parent)
{
    auto *tag = new AudioTag(parent);
    auto *info = new TagInfo;
    info->values.insert(TagInfo::TagTypeKey, spec.tagType);
    info->values.insert(TagInfo::PrependedKey, spec.prepended);
    // Left out when negative, so the tag then has no such entry at all, as opposed to one with a
    // false number.
    if (spec.offset >= 0)
        info->values.insert(TagInfo::OffsetKey, spec.offset);
    if (spec.size >= 0)
        info->values.insert(TagInfo::SizeKey, spec.size);
    tag->setTagInfo(info);
    if (!spec.title.isEmpty())
        tag->addItem(new TitleTagItem(spec.title));
    return tag;
}

// A stand-in container reader that follows a script and writes every call into a shared
// journal as "name.operation@position types". A failing call first moves the stream, so
// that the caller has to place the next reader itself.
class ScriptedStreamIo : public IAudioStreamIo
{
public:
    // The journal is borrowed and must outlive the reader. Sharing one between several readers is
    // what puts their calls into a single order.
    ScriptedStreamIo(const QString &name, QStringList *journal)
        : name(name),
          journal(journal)
    {
    }

    QList<AudioTag *> readTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings,
                               QObject *parent) override
    {
        // Noted before the scripted failure, here and in the other calls, so a call that throws
        // appears in the journal as well.
        note(QStringLiteral("readTags"), stream, typeList(tagTypes));
        checkSettings(settings);
        failIf(failRead, stream);
        // New tags are made on each call, so changing the script between two reads changes what
        // the second one finds.
        QList<AudioTag *> result;
        for (const TagSpec &spec : std::as_const(tags))
            result.append(makeTag(spec, parent));
        return result;
    }
    void writeTags(IoStream *stream, const AudioTag *tag, const QList<int> &tagTypes,
                   const TaggingSettings *) override
    {
        note(QStringLiteral("writeTags"), stream, typeList(tagTypes));
        // Stored before the call may fail. It stays empty when the tag is null or when writeTags
        // is never called, which the empty-tag row of writeOrderAndLists uses.
        writtenTitle = tag ? tag->itemText(TagItemType::Title) : QString();
        failIf(failWrite, stream);
    }
    void removeTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *) override
    {
        note(QStringLiteral("removeTags"), stream, typeList(tagTypes));
        failIf(failRemove, stream);
    }
    AudioProperties readAudioProperties(IoStream *stream, ICodecIo *) override
    {
        note(QStringLiteral("readAudioProperties"), stream, QString());
        failIf(failProperties, stream);
        AudioProperties properties;
        // Invalid properties without an exception are the second way in which a reader can fail to
        // measure; audioPropertiesNotFound uses both.
        properties.valid = validProperties;
        properties.duration = duration;
        return properties;
    }
    QList<int> supportedItemTypes() const override { return {}; }

    QString name;
    QStringList *journal;
    QList<TagSpec> tags;
    // The four switches hold until a test resets them, so a reader can fail in one step and work
    // in the next.
    bool failRead = false;
    bool failWrite = false;
    bool failRemove = false;
    bool failProperties = false;
    bool validProperties = true;
    int duration = 1000;
    QString writtenTitle;
    // Null turns the check of the settings off.
    const TaggingSettings *expectedSettings = nullptr;

private:
    // Makes one journal entry, such as "first.readTags@12 [3]". The position is taken from the
    // device at the moment of the call, so it shows where the caller placed the stream. A null
    // types text leaves the last part out, as in "first.readAudioProperties@16".
    void note(const QString &operation, IoStream *stream, const QString &types)
    {
        QString entry = QStringLiteral("%1.%2@%3").arg(name, operation).arg(stream->device()->pos());
        if (!types.isEmpty())
            entry += QLatin1Char(' ') + types;
        journal->append(entry);
    }
    // Compares addresses, not contents: the reader has to get the very record the file holds. The
    // exception is of another type than Exception, so it cannot be taken for a scripted failure.
    void checkSettings(const TaggingSettings *settings) const
    {
        if (expectedSettings && settings != expectedSettings)
            throw std::logic_error("the reader was not given the stream's settings");
    }
    static void failIf(bool fail, IoStream *stream)
    {
        if (!fail)
            return;
        // Moves away from the place the reader was given, as a real reader does before it gives
        // up. With front tags ending at 16, a caller that did not seek again would show the next
        // reader at 3.
        if (stream->device()->size() > 3)
            stream->seek(3);
        throw Exception(StandInFailure, {}, false);
    }
};

} // namespace

class TestAudioFile : public QObject
{
    Q_OBJECT

private:
    // A new folder for each test, removed with its files in cleanup.
    QTemporaryDir *m_dir = nullptr;
    // Declared before the readers that point to it, so it is destroyed after them.
    QStringList m_journal;
    std::unique_ptr<ScriptedStreamIo> m_loose;
    std::unique_ptr<ScriptedStreamIo> m_first;
    std::unique_ptr<ScriptedStreamIo> m_second;
    // Refers to the readers by plain pointers, and an AudioFile refers to it in turn.
    std::unique_ptr<FileType> m_type;
    CollectingLogger *m_logger = nullptr;

    QString filePath(const QString &name) const { return m_dir->filePath(name); }

    // Gives the full path, or an empty text when the file could not be written completely. The 64
    // default bytes leave room for the scripted tags, for instance one of 8 bytes at offset 56.
    QString makeFile(const QString &name, const QByteArray &bytes = QByteArray(64, 'a'))
    {
        QFile file(filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return file.fileName();
    }

    // A file whose type reads its container with the two scripted readers and whose loose
    // tags the scripted loose-tag reader finds.
    std::unique_ptr<AudioFile> standInFile(const QList<TagTypeOption> &options = {},
                                           const QString &name = QStringLiteral("song.flac"))
    {
        // The file is written first, so that it exists when the AudioFile is constructed.
        makeFile(name);
        // Replaces the type of an earlier call, which would leave an earlier file with a dangling
        // pointer, so a test calls this once. The two readers are listed in the order in which
        // they are to be tried.
        m_type = std::make_unique<FileType>(3, QStringList{QStringLiteral("flac")}, QByteArray(),
                                            QList<IAudioStreamIo *>{m_first.get(), m_second.get()}, options,
                                            nullptr);
        auto file = std::make_unique<AudioFile>(filePath(name));
        // Puts the scripted readers in place of what the suffix had chosen.
        file->setFormat(m_type.get(), m_loose.get());
        // The written types are looked up by the file type's number, the same 3 as above. Setting
        // them on the file keeps the tests independent of the defaults.
        file->taggingSettings.edit().writtenTagTypes.insert(3, options);
        return file;
    }

    // One text for each tag, as "type:title|title". Key 0 is the merged tag; the others are tag
    // types, here 2 for Id3v1, 3 for Id3v2, 5 for Ape and 6 for VorbisComment.
    static QStringList tagTitles(const AudioStream &stream)
    {
        QStringList result;
        for (auto it = stream.tags().cbegin(); it != stream.tags().cend(); ++it)
            result.append(
                QStringLiteral("%1:%2").arg(it.key()).arg((*it)->itemTexts(TagItemType::Title).join('|')));
        return result;
    }

    static bool isOpen(const AudioStream &stream) { return stream.stream()->device()->isOpen(); }

private Q_SLOTS:
    // Runs before each test and gives it new readers with no failures and no tags set. The
    // previous FileType is gone by then, so nothing refers to the readers replaced here.
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        m_journal.clear();
        m_loose = std::make_unique<ScriptedStreamIo>(QStringLiteral("loose"), &m_journal);
        m_first = std::make_unique<ScriptedStreamIo>(QStringLiteral("first"), &m_journal);
        m_second = std::make_unique<ScriptedStreamIo>(QStringLiteral("second"), &m_journal);
        m_logger = new CollectingLogger;
    }
    // Runs after each test, failed ones too. Deleting the logger keeps messages of later tests out
    // of it; the locals of the test, its AudioFile among them, are gone already when the type is
    // reset.
    void cleanup()
    {
        delete m_logger;
        m_logger = nullptr;
        delete m_dir;
        m_dir = nullptr;
        m_type.reset();
    }

    void readOrderAndMergedTag()
    {
        auto file = standInFile();
        // The two front tags touch: 0 to 10 and 10 to 16, so the container begins at 16. The tag
        // at 56 is not prepended and does not move that start.
        m_loose->tags = {{TagType::Id3v2, QStringLiteral("Front"), true, 0, 10},
                         {TagType::Ape, QStringLiteral("Second front"), true, 10, 6},
                         {TagType::Id3v1, QStringLiteral("Back"), false, 56, 8}};
        m_loose->expectedSettings = file->taggingSettings.get();
        m_first->failRead = true;
        m_second->tags = {{TagType::VorbisComment, QStringLiteral("Inside")}};
        file->readTags(0, true);

        // Loose tags read once for every type, then each container reader from the end of
        // the front tags, whatever the failed one did to the position; the audio properties
        // are measured from there while the file is open.
        QCOMPARE(m_journal,
                 (QStringList{"loose.readTags@0 []", "first.readTags@16 []", "second.readTags@16 []",
                              "first.readAudioProperties@16"}));
        // The merged tag takes the container's values first and then those of the loose tags in
        // the order they were found; each tag is also kept under its own type.
        QCOMPARE(tagTitles(*file),
                 (QStringList{"0:Inside|Front|Second front|Back", "2:Back", "3:Front", "5:Second front",
                              "6:Inside"}));
        QVERIFY(!isOpen(*file));
        QCOMPARE(m_logger->codes.first(), quint32(AudioStreamReadingTagsTextId));
        // With the journal emptied, any new entry would mean that the audio was measured a second
        // time.
        m_journal.clear();
        QCOMPARE(file->audioProperties().duration, 1000);
        QVERIFY(m_journal.isEmpty());
    }

    // A failure to measure during readTags does not fail the read and is not remembered as a
    // result. The later call starts over, reading the loose tags to find where the container
    // begins and trying both readers again.
    void failedMeasuringWhileReadingIsLeftToAudioProperties()
    {
        auto file = standInFile();
        m_first->failProperties = true;
        m_second->failProperties = true;
        file->readTags(0, true);
        m_second->failProperties = false;
        // Differs from the default of 1000, so the result tells which reader it came from.
        m_second->duration = 4321;
        m_journal.clear();
        QCOMPARE(file->audioProperties().duration, 4321);
        QCOMPARE(m_journal,
                 (QStringList{"loose.readTags@0 []", "first.readAudioProperties@0",
                              "second.readAudioProperties@0"}));
    }

    void readOneType()
    {
        auto file = standInFile();
        m_loose->tags = {{TagType::Id3v2, QStringLiteral("Front"), true, 0, 10},
                         {TagType::Id3v1, QStringLiteral("Back"), false, 56, 8}};
        // The first read fills all tags and measures the audio, which is why the second journal
        // has no readAudioProperties entry.
        m_first->tags = {{TagType::VorbisComment, QStringLiteral("Inside")}};
        file->readTags(0, true);
        m_first->tags.clear();
        // The front tag grows from 10 to 12 bytes; the container reader has to start at the new
        // end, 12, although the other loose tags found are dropped.
        m_loose->tags = {{TagType::Id3v2, QStringLiteral("New front"), true, 0, 12},
                         {TagType::Id3v1, QStringLiteral("New back"), false, 56, 8}};
        m_journal.clear();
        file->readTags(TagType::Id3v2, true);

        // Loose tags are still read for every type, but only the requested one is stored;
        // the merged tag stays as it was.
        QCOMPARE(m_journal, (QStringList{"loose.readTags@0 []", "first.readTags@12 [3]"}));
        // Only entry 3 is new. "Back" and the merged titles are still those of the first read.
        QCOMPARE(tagTitles(*file), (QStringList{"0:Inside|Front|Back", "2:Back", "3:New front", "6:Inside"}));
    }

    // When each container reader fails, the caller gets one exception of AudioFile's own. The
    // loose tags found before it stay stored, but no merged tag is made.
    void noReaderSucceeds()
    {
        auto file = standInFile();
        m_loose->tags = {{TagType::Id3v2, QStringLiteral("Front"), true, 0, 10}};
        m_first->failRead = true;
        m_second->failRead = true;
        try {
            file->readTags(0, true);
            QFAIL("no reader succeeded, yet readTags returned");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(AudioStreamNoTagReaderTextId));
        }
        QVERIFY(!isOpen(*file));
        QCOMPARE(tagTitles(*file), QStringList{"3:Front"});

        // The device was closed, so the next read opens it again.
        m_second->failRead = false;
        file->readTags(0, true);
        // The second reader succeeds without a tag, which is enough: the merged tag then consists
        // of the loose one alone.
        QCOMPARE(tagTitles(*file), (QStringList{"0:Front", "3:Front"}));
    }

    // A failing loose-tag reader, unlike a failing container reader, has no successor, so its
    // exception reaches the caller unchanged and no container reader runs. Either way the device
    // must be closed, or the next open would fail.
    void failingLooseTagReaderClosesTheFile()
    {
        auto file = standInFile();
        m_loose->failRead = true;
        try {
            file->readTags(0, true);
            QFAIL("the loose-tag reader's failure was swallowed");
        } catch (const Exception &e) {
            QCOMPARE(e.code, StandInFailure);
        }
        QVERIFY(!isOpen(*file));
        QCOMPARE(m_journal, QStringList{"loose.readTags@0 []"});

        m_loose->failRead = false;
        // Now the loose tags can be read but not removed, so the save stops before any container
        // writer is called.
        m_loose->failRemove = true;
        QVERIFY_THROWS_EXCEPTION(Exception, file->writeTags(0));
        QVERIFY(!isOpen(*file));

        m_loose->failRemove = false;
        file->readTags(0, true);
        QVERIFY(!isOpen(*file));
    }

    // When the loose-tag reader is also the type's only container reader, it is called once for
    // both roles. It starts at 0 although the front tag has 10 bytes, since it handles that tag
    // itself.
    void typeThatReadsLooseTagsItself()
    {
        makeFile(QStringLiteral("song.mp3"));
        // Declared before the file, which keeps a plain pointer to it, and so destroyed after it.
        FileType type(1, {QStringLiteral("mp3")}, QByteArray(), {m_loose.get()}, {}, nullptr);
        AudioFile file(filePath(QStringLiteral("song.mp3")));
        file.setFormat(&type, m_loose.get());
        m_loose->tags = {{TagType::Id3v2, QStringLiteral("Front"), true, 0, 10}};
        file.readTags(0, true);
        QCOMPARE(m_journal, (QStringList{"loose.readTags@0 []", "loose.readAudioProperties@0"}));
        file.taggingSettings.edit().writtenTagTypes[1] = {{TagType::Id3v2, TagTypeMode::Write}};
        m_journal.clear();
        // No loose.removeTags comes before the write: this writer deals with the loose tags
        // itself.
        file.writeTags(0);
        // The save reads back what the file holds now.
        QCOMPARE(m_journal, (QStringList{"loose.writeTags@0 [3]", "loose.readTags@0 []"}));
    }

    // An unknown suffix is logged on construction but is no error yet. Reading, writing and
    // measuring each raise their own code once they find no reader to use.
    void withoutFileType()
    {
        const QString path = makeFile(QStringLiteral("song.xyz"));
        AudioFile file(path);
        QCOMPARE(m_logger->codes, QList<quint32>{AudioStreamNoFileTypeTextId});
        QCOMPARE(file.typeRecord(), nullptr);
        QCOMPARE(file.fileType(), 0);
        QVERIFY(!AudioFile::isSupported(path));

        // Still no type, but now a loose-tag reader, so the tag in front is found and kept even
        // though readTags throws.
        file.setFormat(nullptr, m_loose.get());
        m_loose->tags = {{TagType::Id3v2, QStringLiteral("Front"), true, 0, 10}};
        try {
            file.readTags(0, true);
            QFAIL("read without a reader");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(AudioStreamNoTagReaderTextId));
        }
        QCOMPARE(tagTitles(file), QStringList{"3:Front"});

        // Without a writer the loose tags are not stripped: the file is not touched.
        m_journal.clear();
        try {
            file.writeTags(0);
            QFAIL("written without a writer");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(AudioStreamNoTagWriterTextId));
        }
        QVERIFY(m_journal.isEmpty());
        QVERIFY(!isOpen(file));

        try {
            file.audioProperties();
            QFAIL("measured without a reader");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(AudioStreamNoAudioPropertiesTextId));
        }
        // Measuring gives up before the loose tags are read, since there is no reader that could
        // use the start position.
        QVERIFY(m_journal.isEmpty());
    }

    void folderArtwork()
    {
        auto file = standInFile();
        // The length counts the three bytes FF D8 FF, with which JPEG data starts, and the 14
        // characters after them. The space after the last escape matters: a hex digit there would
        // be taken into it.
        const QByteArray picture("\xFF\xD8\xFF picture bytes", 17);
        makeFile(QStringLiteral("cover.jpg"), picture);
        makeFile(QStringLiteral("copy.jpg"), picture);
        // A file that is no picture, to show that it is passed over: the count below stays at 2.
        makeFile(QStringLiteral("notes.txt"), "text");
        file->readTags(0, true);
        // No tag anywhere, yet the pictures beside the file make a merged tag; identical
        // pictures are not compared with each other.
        QVERIFY(file->tags().contains(0));
        QCOMPARE(file->tags().value(0)->items(TagItemType::Artwork).size(), 2);

        // A picture the tag already holds (same bytes) is not added again.
        AudioTag tag;
        // Holds the same bytes as cover.jpg and copy.jpg, so neither is added; only back.png is
        // new, which makes two pictures with the new one last.
        tag.addItem(new ArtworkTagItem(CodedImage(picture), 0, QStringLiteral("held")));
        makeFile(QStringLiteral("back.png"), "other bytes");
        file->addFolderArtwork(&tag);
        const QList<TagItem *> artwork = tag.items(TagItemType::Artwork);
        QCOMPARE(artwork.size(), 2);
        QCOMPARE(static_cast<ArtworkTagItem *>(artwork.at(1))->image().bytes(), QByteArray("other bytes"));
    }

    // The counterpart to the folder with pictures: reading succeeds, yet with no values from any
    // source there is no entry 0 either.
    void noArtworkMeansNoMergedTag()
    {
        auto file = standInFile();
        file->readTags(0, true);
        QVERIFY(file->tags().isEmpty());
    }

    // The two rows stand on either side of the limit: a folder with 100 entries is still searched
    // for pictures, one with 101 is not.
    void artworkFolderSize_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("pictures");
        QTest::newRow("100 entries") << 100 << 1;
        QTest::newRow("101 entries") << 101 << 0;
    }
    void artworkFolderSize()
    {
        QFETCH(int, entries);
        QFETCH(int, pictures);
        auto file = standInFile();
        makeFile(QStringLiteral("cover.jpg"), "picture");
        // Counts what is there already, so the loop adds just the difference and the folder ends
        // up with the exact number of entries.
        const int present = entryCount(m_dir->path());
        for (int i = present; i < entries; ++i)
            QVERIFY(!makeFile(QStringLiteral("f%1.txt").arg(i)).isEmpty());
        AudioTag tag;
        file->addFolderArtwork(&tag);
        QCOMPARE(tag.items(TagItemType::Artwork).size(), pictures);
    }

    // The numbers in the journal are tag types: 6 and 3 are to be written, in the order of the
    // options and not by number, and 5 is to be removed. Id3v1, type 2, is set to Keep and so
    // appears in neither list.
    void writeOrderAndLists_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("firstFails");
        QTest::addColumn<QStringList>("journal");
        // The loose tags are read to tell whether the tags written take their values.
        const QStringList remove{"loose.readTags@0 []", "loose.removeTags@0 []"};
        // After the save, the stored tags are read back as the file holds them now.
        const QStringList readBack{"loose.readTags@0 []", "first.readTags@0 []"};
        QTest::newRow("tag with items")
            << "Title" << false
            << remove + QStringList{"first.writeTags@0 [6,3]", "first.removeTags@0 [5]"} + readBack;
        // After the first writer fails, the second gets the same write list and also does the
        // removal, so one writer carries out the whole save.
        QTest::newRow("first writer fails") << "Title" << true
                                            << remove
                + QStringList{"first.writeTags@0 [6,3]", "second.writeTags@0 [6,3]",
                              "second.removeTags@0 [5]"}
                + readBack;
        // A tag without items is not written. Its types join the removal list instead, giving
        // [6,3,5] in a single call.
        QTest::newRow("empty tag") << "" << false
                                   << remove + QStringList{"first.removeTags@0 [6,3,5]"} + readBack;
    }
    void writeOrderAndLists()
    {
        QFETCH(QString, title);
        QFETCH(bool, firstFails);
        QFETCH(QStringList, journal);
        auto file = standInFile({{TagType::VorbisComment, TagTypeMode::Write},
                                 {TagType::Id3v1, TagTypeMode::Keep},
                                 {TagType::Id3v2, TagTypeMode::Write},
                                 {TagType::Ape, TagTypeMode::Remove}});
        // Nothing has been read, so tag(0) provides an empty merged tag to fill. The row without a
        // title does not ask for it.
        if (!title.isEmpty())
            file->tag(0)->addItem(new TitleTagItem(title));
        m_first->failWrite = firstFails;
        file->writeTags(0);
        QCOMPARE(m_journal, journal);
        // Looks at the writer that finished the save. For the empty tag writeTags was never called
        // and the text is empty too, so the comparison holds.
        QCOMPARE((firstFails ? m_second : m_first)->writtenTitle, title);
        QVERIFY(!isOpen(*file));
        QCOMPARE(m_logger->codes.first(), quint32(AudioStreamWritingTagsTextId));
    }

    // Asking for one type goes past the options: Id3v2 is written although only VorbisComment is
    // listed there, and nothing is read back afterwards.
    void writeOneType()
    {
        auto file = standInFile({{TagType::VorbisComment, TagTypeMode::Write}});
        file->tag(TagType::Id3v2)->addItem(new TitleTagItem(QStringLiteral("x")));
        file->taggingSettings.edit().updateTaggingDate = false;
        file->writeTags(TagType::Id3v2);
        QCOMPARE(m_journal,
                 (QStringList{"loose.readTags@0 []", "loose.removeTags@0 []", "first.writeTags@0 [3]"}));
        m_journal.clear();
        // There is no Ape tag in memory, so saving that type means removing it from the file.
        file->writeTags(TagType::Ape);
        QCOMPARE(m_journal,
                 (QStringList{"loose.readTags@0 []", "loose.removeTags@0 []", "first.removeTags@0 [5]"}));
    }

    // A writer counts as successful only when both its steps work. The first fails while writing;
    // the second writes, but then fails while removing, and no third is left.
    void noWriterSucceeds()
    {
        auto file = standInFile({{TagType::VorbisComment, TagTypeMode::Write}});
        file->tag(0)->addItem(new TitleTagItem(QStringLiteral("x")));
        m_first->failWrite = true;
        m_second->failRemove = true;
        // Without a type to remove, removeTags would not be called and the second writer would
        // succeed.
        file->taggingSettings.edit().writtenTagTypes[3].append({TagType::Ape, TagTypeMode::Remove});
        try {
            file->writeTags(0);
            QFAIL("no writer succeeded, yet writeTags returned");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(AudioStreamNoTagWriterTextId));
        }
        QVERIFY(!isOpen(*file));
    }

    // A save stamps the first tagging date with the current time and leaves further ones alone.
    void taggingDate()
    {
        auto file = standInFile({{TagType::VorbisComment, TagTypeMode::Write}});
        AudioTag *tag = file->tag(0);
        tag->addItem(new TitleTagItem(QStringLiteral("x")));
        tag->addItem(new TaggingDateTagItem(PartialDateTime(2001, 1, 1)));
        tag->addItem(new TaggingDateTagItem(PartialDateTime(2002, 2, 2)));
        // Taken before the save, so the stamped year cannot be smaller, even when the year changes
        // during the test.
        const QDateTime before = QDateTime::currentDateTime();
        file->writeTags(0);
        const QList<TagItem *> dates = tag->items(TagItemType::TaggingDate);
        QCOMPARE(dates.size(), 2);
        const PartialDateTime stamped = static_cast<DateTimeTagItem *>(dates.at(0))->value;
        // A millisecond part shows that a full time was stored, not only a date.
        QVERIFY(stamped.msec() >= 0);
        QVERIFY(stamped.year() >= before.date().year());
        QCOMPARE(dates.at(1)->toString(), QStringLiteral("2002-02-02"));

        file->taggingSettings.edit().updateTaggingDate = false;
        auto *kept = new TaggingDateTagItem(PartialDateTime(1999));
        // Takes the place of the date stamped by the first save. With stamping switched off it
        // must come out as the bare year it was given.
        tag->replaceItem(kept, 0);
        file->writeTags(0);
        QCOMPARE(tag->item(TagItemType::TaggingDate, 0)->toString(), QStringLiteral("1999"));
    }

    void writingAVanishedFile()
    {
        auto file = standInFile({{TagType::VorbisComment, TagTypeMode::Write}});
        file->tag(0)->addItem(new TitleTagItem(QStringLiteral("x")));
        QVERIFY(QFile::remove(filePath(QStringLiteral("song.flac"))));
        try {
            file->writeTags(0);
            QFAIL("wrote a file that is gone");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(AudioStreamFileGoneTextId));
        }
        QVERIFY(m_journal.isEmpty());
        // Opening a missing file for writing would create it, so the check for its existence has
        // to come before the open.
        QVERIFY(!QFile::exists(filePath(QStringLiteral("song.flac"))));
    }

    // The mode column is what the file must have after the failed save: 0440 is readable by owner
    // and group, and 0640 has the owner's write permission added. A file changed on disk is
    // refused before its permissions are touched, so it keeps 0440 even with the update option on.
    void writeProtectedFile_data()
    {
        QTest::addColumn<bool>("update");
        // Whether another program changed the file after it was loaded.
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("mode");
        QTest::addColumn<quint32>("code");
        QTest::newRow("left alone") << false << false << 0440 << quint32(DeviceOpenFailure);
        QTest::newRow("owner may write") << true << false << 0640 << quint32(DeviceOpenFailure);
        QTest::newRow("changed since loaded") << true << true << 0440 << quint32(FileReplacementChangedTextId);
        QTest::newRow("changed, left alone") << false << true << 0440 << quint32(FileReplacementChangedTextId);
    }
    void writeProtectedFile()
    {
        QFETCH(bool, update);
        QFETCH(bool, changed);
        QFETCH(int, mode);
        QFETCH(quint32, code);
        auto file = standInFile({{TagType::VorbisComment, TagTypeMode::Write}});
        file->tag(0)->addItem(new TitleTagItem(QStringLiteral("x")));
        file->taggingSettings.edit().updateWriteProtectedFiles = update;
        const QString path = filePath(QStringLiteral("song.flac"));
        // Corresponds to mode 0440.
        const auto readOnly = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup;
        // Write-protected when it was loaded; a change of its permissions since is a change.
        if (!changed)
            QVERIFY(QFile::setPermissions(path, readOnly));
        // Takes the present state of the file as the loaded one. In the changed rows the bytes are
        // appended after this, so the file no longer matches it.
        file->noteDiskState();
        if (changed) {
            QFile other(path);
            QVERIFY(other.open(QIODevice::Append));
            QCOMPARE(other.write("more"), qint64(4));
            // Done after the write, because a read-only file could not be opened for appending.
            QVERIFY(QFile::setPermissions(path, readOnly));
        }
        // Held open, the stream cannot be probed for writing even where the process may
        // write any file, so the permission step runs; the open for writing then fails.
        file->stream()->open(QIODevice::ReadOnly);
        try {
            file->writeTags(0);
            QFAIL("wrote through a device that was open already");
        } catch (const Exception &e) {
            QCOMPARE(e.code, code);
        }
        // Closed by hand since the test opened it; the second save below needs to open the device
        // itself.
        file->stream()->device()->close();
        // The keyword struct is needed because a function has the same name.
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        // The mask drops the file type bits and leaves the permissions.
        QCOMPARE(int(status.st_mode & 0777), mode);
        QCOMPARE(m_logger->codes.contains(AudioStreamMakingWritableTextId), update && !changed);
        QVERIFY(m_journal.isEmpty());
        // The program's own change of the permissions is noted though the save failed: the
        // next save writes the file instead of finding it changed on disk.
        if (update && !changed) {
            try {
                file->writeTags(0);
            } catch (const Exception &e) {
                QFAIL(qPrintable(QStringLiteral("the next save failed: %1").arg(e.code)));
            }
            QVERIFY(!m_journal.isEmpty());
        }
    }

    void audioPropertiesOrderAndCache()
    {
        auto file = standInFile();
        m_loose->tags = {{TagType::Id3v2, QStringLiteral("Front"), true, 0, 10}};
        m_first->failProperties = true;
        // The first reader throws, so 4321 can only come from the second.
        m_second->duration = 4321;
        const AudioProperties properties = file->audioProperties();
        QCOMPARE(properties.duration, 4321);
        // Measured from where the container begins, behind the loose tags in front.
        QCOMPARE(m_journal,
                 (QStringList{"loose.readTags@0 []", "first.readAudioProperties@10",
                              "second.readAudioProperties@10"}));
        QVERIFY(!isOpen(*file));
        QCOMPARE(m_logger->codes, QList<quint32>{AudioStreamMeasuringAudioTextId});

        // Cached: no message, no reader, no open.
        m_journal.clear();
        m_logger->codes.clear();
        // Opening an open device fails, so a call that succeeds now cannot have tried to open it.
        file->stream()->open(QIODevice::ReadOnly);
        QCOMPARE(file->audioProperties().duration, 4321);
        QVERIFY(m_journal.isEmpty());
        QVERIFY(m_logger->codes.isEmpty());
    }

    // Invalid properties are treated like an exception: the next reader is tried, and when none is
    // left the call throws.
    void audioPropertiesNotFound()
    {
        auto file = standInFile();
        m_first->validProperties = false;
        m_second->failProperties = true;
        try {
            file->audioProperties();
            QFAIL("invalid properties accepted");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(AudioStreamNoAudioPropertiesTextId));
        }
        QVERIFY(!isOpen(*file));

        // Until one call succeeds, every call measures again.
        m_second->failProperties = false;
        m_journal.clear();
        // The first reader still returns invalid properties, so the second one supplies the
        // default of 1000, and both appear in the journal again.
        QCOMPARE(file->audioProperties().duration, 1000);
        QCOMPARE(m_journal,
                 (QStringList{"loose.readTags@0 []", "first.readAudioProperties@0",
                              "second.readAudioProperties@0"}));
    }

    // The loose tags are read here only to find the start of the container. When that fails,
    // measuring goes on from 0, whereas readTags passes the same failure on.
    void audioPropertiesDespiteFailingLooseTags()
    {
        auto file = standInFile();
        m_loose->failRead = true;
        QCOMPARE(file->audioProperties().duration, 1000);
        QCOMPARE(m_journal, (QStringList{"loose.readTags@0 []", "first.readAudioProperties@0"}));
    }

    // The files of a load, and the working copies a save writes, hold one record of options; a
    // change of one file's options is that file's alone, and what a save wrote with stays with
    // the files it saved, in one record for them all.
    void settingsSharedUntilChanged()
    {
        AudioFile one(makeFile(QStringLiteral("one.mp3")));
        AudioFile two(makeFile(QStringLiteral("two.mp3")));
        // Compares the addresses: the two files hold one record, not two equal ones.
        QCOMPARE(one.taggingSettings.get(), two.taggingSettings.get());
        QCOMPARE(*one.taggingSettings, TaggingSettings::defaults());

        std::unique_ptr<AudioFile> copy(one.workingCopy());
        QCOMPARE(copy->taggingSettings.get(), one.taggingSettings.get());
        // The record is shared at this point, so edit gives the copy a record of its own before
        // changing it; both originals keep the old values.
        copy->taggingSettings.edit().updateTaggingDate = false;
        copy->taggingSettings.edit().id3v2.version = 4;
        QVERIFY(copy->taggingSettings.get() != one.taggingSettings.get());
        QVERIFY(one.taggingSettings->updateTaggingDate);
        QCOMPARE(two.taggingSettings->id3v2.version, 3);

        // A copy that is the record's only holder changes it in place.
        const TaggingSettings *own = copy->taggingSettings.get();
        copy->taggingSettings.edit().id3v2.version = 2;
        QCOMPARE(copy->taggingSettings.get(), own);

        std::unique_ptr<AudioFile> secondCopy(two.workingCopy());
        // Assigns the values, so the two working copies have equal options when they are adopted.
        secondCopy->taggingSettings = *copy->taggingSettings;
        // Adopting equal options one after the other leaves both files with one common record,
        // which is not that of either copy; a later edit of a copy therefore cannot reach the
        // saved files.
        one.adoptSave(copy.get());
        two.adoptSave(secondCopy.get());
        QCOMPARE(*one.taggingSettings, *copy->taggingSettings);
        QVERIFY(!one.taggingSettings->updateTaggingDate);
        QCOMPARE(one.taggingSettings.get(), two.taggingSettings.get());
        QVERIFY(one.taggingSettings.get() != copy->taggingSettings.get());
        QVERIFY(one.taggingSettings.get() != secondCopy->taggingSettings.get());

        // The defaults again for one of them: the other keeps the options it was saved with.
        two.taggingSettings = TaggingSettings::defaults();
        // Giving one file the defaults replaced its hold on the record and did not change the
        // record, so the other still has version 2.
        QVERIFY(!one.taggingSettings->updateTaggingDate);
        QCOMPARE(one.taggingSettings->id3v2.version, 2);
    }

    // The suffix is compared without regard to case, and a name without a dot has none, so "mp3"
    // alone is not supported.
    void supportedAndCaptions()
    {
        QVERIFY(AudioFile::isSupported(filePath(QStringLiteral("a.ac3"))));
        QVERIFY(AudioFile::isSupported(filePath(QStringLiteral("a.MP3"))));
        QVERIFY(!AudioFile::isSupported(filePath(QStringLiteral("a.xyz"))));
        QVERIFY(!AudioFile::isSupported(filePath(QStringLiteral("mp3"))));

        // The captions are set here so that the comparisons do not depend on the texts of a
        // language.
        TextTable::table().insert(AudioFileOneFileCaptionTextId, QStringLiteral("file %1"));
        TextTable::table().insert(AudioFileCountCaptionTextId, QStringLiteral("%1 files"));
        // These files are never created; a name is enough to construct an AudioFile and to ask for
        // its caption.
        AudioFile one(filePath(QStringLiteral("One.mp3")));
        AudioFile two(filePath(QStringLiteral("Two.mp3")));
        // One file is named, while any other number, 0 included, is counted.
        QCOMPARE(AudioFile::filesCaption({}), QStringLiteral("0 files"));
        QCOMPARE(AudioFile::filesCaption({&one}), QStringLiteral("file One.mp3"));
        QCOMPARE(AudioFile::filesCaption({&one, &two}), QStringLiteral("2 files"));
        QCOMPARE(one.fileName(), QStringLiteral("One.mp3"));

        const QStringList filters = FileType::fileDialogFilters();
        // One pattern for each suffix. The checks of the first, the last and "*.mp+" pin the order
        // and show that a plus sign is taken over as it is.
        QCOMPARE(filters.size(), FileType::allSuffixes().size());
        QCOMPARE(filters.first(), QStringLiteral("*.mp1"));
        QVERIFY(filters.contains(QStringLiteral("*.mp+")));
        QCOMPARE(filters.last(), QStringLiteral("*.vqf"));
    }
};

QTEST_GUILESS_MAIN(TestAudioFile)
#include "tst_audiofile.moc"
