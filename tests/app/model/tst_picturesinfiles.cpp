/*
 * Checks that a cover embedded in one audio file can be pasted into another although a loaded tag
 * keeps the place of the picture's bytes rather than the bytes. The helpers build real MP3 files
 * with external tools and read pictures back through a fresh AudioFile, so results are judged by
 * what is on disk. The tests open a folder in a TestMainWindow and change the source file behind
 * or through the program. They then look at what the table shows, or paste, save, undo and redo
 * through the operation queue. The picture cache is trimmed before a test, because cached bytes
 * would hide a failed read.
 */
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/extmimedata.h"
#include "app/model/mimedataentry.h"
#include "app/model/modeldatatype.h"
#include "app/model/support_loading.h"
#include "app/model/support_model.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/movefilesoperation.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "libcore/image/filepicture.h"
#include "libcore/io/filetree.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/settings/settingsstore.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "shared/support_skip.h"
#include "shared/support_tools.h"

namespace {
// One interpreter serves both the mutagen check in initTestCase() and the tagging in mp3(), so the
// check holds for the later runs.
const QString python = QStringLiteral("/usr/bin/python3");

// The seed has to give the same bytes on each call: changedFileIsReadAgainAndNamed() builds
// cover(2) a second time and compares it with what was read from disk.
QByteArray cover(quint32 seed)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    noiseImage(120, seed).save(&buffer, "PNG");
    return bytes;
}

// An MP3 made by lame, with the picture (if any) stored by mutagen; empty when a tool is missing.
QString mp3(const QTemporaryDir &dir, const QString &name, const QByteArray &picture)
{
    // The tone is written once per temporary folder and reused, so two files made in the same
    // folder differ in their tags and not in their sound.
    const QString wave = dir.filePath("tone.wav");
    if (!QFileInfo::exists(wave) && !writeToneWav(wave))
        return QString();
    const QString path = dir.filePath(name);
    if (!hasTool("lame") || !run("lame", {"--quiet", "-b", "64", wave, path}))
        return QString();
    // Without a picture the file stays as lame wrote it, which gives the paste a target that has
    // no cover yet.
    if (picture.isEmpty())
        return path;
    // The picture travels as base64 because a process argument is text and raw PNG bytes contain
    // zeros. The tag is built from nothing and saved as ID3v2.3.
    const bool stored = run(python,
                            {"-c",
                             "import sys, base64\n"
                             "from mutagen.id3 import ID3, APIC\n"
                             "t = ID3()\n"
                             "t.add(APIC(encoding=3, mime='image/png', type=3, desc='', "
                             "data=base64.b64decode(sys.argv[2])))\n"
                             "t.save(sys.argv[1], v2_version=3)\n",
                             path, QString::fromLatin1(picture.toBase64())});
    return stored ? path : QString();
}

// The picture the file holds on disk, read anew; empty for none.
QByteArray pictureOnDisk(const QString &path)
{
    // A new AudioFile takes nothing from the objects the window has loaded, so a value that was
    // changed in memory but not saved can't pass for one on disk.
    AudioFile file(path);
    file.readTags();
    const AudioTag *tag = file.tag(0);
    const TagItem *item = tag ? tag->item(TagItemType::Artwork) : nullptr;
    return item ? static_cast<const ArtworkTagItem *>(item)->image().bytes() : QByteArray();
}

// Compares the bare file name without its folder, so the files of one test need different names
// even in different folders. Gives null when none matches, which callers check before use.
AudioFile *fileNamed(TestMainWindow &window, const QString &name)
{
    for (AudioFile *file : window.store()->loadedFiles()) {
        if (file->fileName() == name)
            return file;
    }
    return nullptr;
}

const ModelDataType artwork(TagItemType::Artwork);
} // namespace

class TestPicturesInFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        loadModelTexts();
        SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
        // Tested once up front, so that an empty path from mp3() later can be put down to lame, as
        // the skip messages there do.
        if (!run(python, {"-c", "import mutagen"}))
            MELO_SKIP_TOOL("python3-mutagen is not installed (scripts/setup installs it)");
    }
    void init() { FilePictures::trimCache(true); }

    // A cover of one file, shown, copied and pasted into another, then saved there, whatever
    // happened to the first file in between; undo and redo of the paste reach the disk with the
    // next saves. A first file changed by another program fails the save, which writes nothing.
    void copiedCoverReachesTheOtherFile_data()
    {
        // "meanwhile" picks the branch run between copy and paste, and "saved" is the result
        // expected of saving the target. Just the row where other bytes take the cover's place
        // expects a failure.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("saved");
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("first file saved, its cover moved") << "save" << true;
        QTest::newRow("first file renamed") << "rename" << true;
        QTest::newRow("first file's folder moved") << "move folder" << true;
        QTest::newRow("first file removed") << "remove" << true;
        QTest::newRow("first file changed by another program") << "change" << false;
    }
    void copiedCoverReachesTheOtherFile()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("album"));
        QVERIFY(QDir(dir.path()).mkpath("other"));
        const QByteArray front = cover(1);
        const QString first = mp3(dir, "album/first.mp3", front);
        const QString second = mp3(dir, "other/second.mp3", QByteArray());
        if (first.isEmpty() || second.isEmpty())
            MELO_SKIP_TOOL("lame is not installed (scripts/setup installs it)");

        TestMainWindow window;
        openPaths({dir.path()}, true);
        AudioFile *source = fileNamed(window, "first.mp3");
        AudioFile *target = fileNamed(window, "second.mp3");
        QVERIFY(source && target);
        // Loaded, the picture keeps where its bytes are, not the bytes; the table shows it.
        const auto *loaded = static_cast<const ArtworkTagItem *>(source->tag(0)->item(TagItemType::Artwork));
        QVERIFY(loaded->image().filePicture());
        QVERIFY(!loaded->image().filePicture()->isHeld());
        // Asking for the display value makes the picture be read once before the copy, as it would
        // be for a user who sees the cover in the table.
        QCOMPARE(window.store()->data(source, artwork, Qt::DisplayRole).value<QImage>().isNull(), false);

        // The entry is made before the source changes and used after it, so whatever it remembers
        // about the picture has to outlast the rename, move or removal below.
        ExtMimeData copied(window.store()->createMimeDataEntry(source, artwork, nullptr));
        QVERIFY(copied.entry());

        if (meanwhile == u"save") {
            auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
            // A title of 3000 characters makes the tag grow, so saving the source puts the cover
            // at another offset than the one noted when the file was loaded.
            update->workingTag(source)->setItemValue(TagItemType::Title, QString(3000, u'x'));
            window.operationQueue()->apply(update);
            QVERIFY(saveAudioFiles({source}, false));
        } else if (meanwhile == u"rename") {
            auto *rename = new MoveFilesOperation(AudioFileSelection(window.model()));
            rename->addMove(source, new AudioFile(dir.filePath("album/renamed.mp3")));
            window.operationQueue()->apply(rename);
            QVERIFY(QFileInfo::exists(dir.filePath("album/renamed.mp3")));
        } else if (meanwhile == u"move folder") {
            // Moves the folder directly, without an operation on the queue, unlike the rename
            // above.
            movePath(dir.filePath("album"), dir.filePath("moved"));
        } else if (meanwhile == u"remove") {
            removePath(first);
        } else if (meanwhile == u"change") {
            // Encodes the same path again with the cover of seed 2, so the file still exists but
            // the copied picture's bytes are no longer in it.
            QVERIFY(!mp3(dir, "album/first.mp3", cover(2)).isEmpty());
        }
        // Drops what the display above may have left in the cache; otherwise the paste could
        // succeed on remembered bytes and the change to the source would go untested.
        FilePictures::trimCache(true);

        auto *paste = new ModelUpdateOperation(AudioFileSelection(window.model()));
        paste->workingTag(target)->setItems(TagItemType::Artwork,
                                            copied.entry()->createTagItems(TagItemType::Artwork, nullptr));
        window.operationQueue()->apply(paste);
        // Taken after the paste was applied but before the save, so the comparison below shows
        // both that the paste alone left the file as it was and that the failed save wrote
        // nothing.
        const QByteArray untouched = fileBytes(second);
        QCOMPARE(saveAudioFiles({target}, false), saved);
        if (!saved) {
            QCOMPARE(fileBytes(second), untouched);
            const QList<LogMessage> shown = shownWith(window, FilePictureChangedTextId);
            QVERIFY(!shown.isEmpty());
            return;
        }
        QCOMPARE(pictureOnDisk(second), front);

        // Undo changes the tag in memory; the file follows with the next save, which is why each
        // step here is saved before the disk is read.
        window.operationQueue()->undo();
        QVERIFY(saveAudioFiles({target}, false));
        QVERIFY(pictureOnDisk(second).isEmpty());
        window.operationQueue()->redo();
        QVERIFY(saveAudioFiles({target}, false));
        QCOMPARE(pictureOnDisk(second), front);
        // Trimmed once more, so the picture the target shows at the end can't come from bytes
        // cached during the saves.
        FilePictures::trimCache(true);
        const auto *shown = static_cast<const ArtworkTagItem *>(target->tag(0)->item(TagItemType::Artwork));
        QCOMPARE(shown->image().bytes(), front);
    }

    // A loaded file whose picture another program changed before it was first shown: the
    // picture shows nothing rather than other bytes, and the file is read again and named; what
    // it holds now is what its cells are measured against.
    void changedFileIsReadAgainAndNamed()
    {
        QTemporaryDir dir;
        const QString path = mp3(dir, "song.mp3", cover(1));
        if (path.isEmpty())
            MELO_SKIP_TOOL("lame is not installed (scripts/setup installs it)");
        TestMainWindow window;
        openPaths({dir.path()}, true);
        AudioFile *file = fileNamed(window, "song.mp3");
        QVERIFY(file);
        // The file is replaced after loading but before its picture was first asked for, so the
        // place noted at load now belongs to a file with other contents.
        QVERIFY(QFile::remove(path));
        QVERIFY(!mp3(dir, "song.mp3", cover(2)).isEmpty());

        // Has to exist before the display value is requested, since that request is what discovers
        // the change.
        BufferedLogger logger;
        const QImage shown = window.store()->data(file, artwork, Qt::DisplayRole).value<QImage>();
        QVERIFY(shown.isNull());
        const auto named = [&] {
            const QList<LogMessage> messages = logger.messages();
            return std::any_of(messages.cbegin(), messages.cend(), [&](const LogMessage &message) {
                return message.code == PictureFileChangedTextId
                    && message.arguments.value(0).toString() == QDir::toNativeSeparators(path);
            });
        };
        // The message comes some time after data() returns, so the check runs the event loop and
        // tries again for up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(named(), 20000);
        const AudioTag *onDisk = window.modifiedSelectionTracker()->savedTag(file);
        QVERIFY(onDisk);
        const auto *saved = static_cast<const ArtworkTagItem *>(onDisk->item(TagItemType::Artwork));
        QVERIFY(saved);
        QCOMPARE(saved->image().bytes(), cover(2));
        // The loaded tag still refers to the cover of seed 1 while the saved one holds that of
        // seed 2, so the file counts as modified.
        QVERIFY(window.modifiedSelectionTracker()->modifiedSelection().dataTypesByFile().contains(file));
    }
};

QTEST_MAIN(TestPicturesInFiles)
#include "tst_picturesinfiles.moc"
