#include <QtTest>

#include <QBuffer>
#include <QTemporaryDir>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

#include "libcore/image/filepicture.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/filetree.h"
#include "libcore/log/exception.h"
#include "libcore/util/checksum.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"
#include "shared/support_tools.h"

namespace {
const QString python = QStringLiteral("/usr/bin/python3");

// mutagen stores the pictures (type, mime, base64 bytes; ...) in the file, as another tagger
// would: ID3v2.3 or 2.4 for MP3, PICTURE blocks for FLAC, Base64 fields for Ogg, "covr" for M4A.
const char *mutagenPictures = R"(
import sys, base64
from mutagen.flac import FLAC, Picture
from mutagen.oggvorbis import OggVorbis
from mutagen.id3 import ID3, APIC, TIT2
from mutagen.mp4 import MP4, MP4Cover
path, version = sys.argv[1], int(sys.argv[2])
pictures = [(int(t), m, base64.b64decode(d)) for t, m, d in (p.split(':') for p in sys.argv[3:])]
if path.endswith('.mp3'):
    tags = ID3()
    tags.add(TIT2(encoding=3, text='A title'))
    for t, m, d in pictures:
        tags.add(APIC(encoding=3, mime=m, type=t, desc=str(t), data=d))
    tags.save(path, v2_version=version)
elif path.endswith('.m4a'):
    f = MP4(path)
    f['covr'] = [MP4Cover(d, imageformat=MP4Cover.FORMAT_PNG) for t, m, d in pictures]
    f.save()
else:
    f = FLAC(path) if path.endswith('.flac') else OggVorbis(path)
    blocks = []
    for t, m, d in pictures:
        p = Picture()
        p.type, p.mime, p.desc, p.data = t, m, str(t), d
        blocks.append(p)
    if path.endswith('.flac'):
        f.clear_pictures()
        for p in blocks:
            f.add_picture(p)
    else:
        f['metadata_block_picture'] = [base64.b64encode(p.write()).decode('ascii') for p in blocks]
    f.save()
)";

// An encoded file of the suffix with the pictures (type, bytes) stored by mutagen; empty when a
// tool is missing.
QString makeFile(const QTemporaryDir &dir, const QString &name, int id3Version,
                 const QList<std::pair<int, QByteArray>> &pictures)
{
    const QString path = dir.filePath(name);
    if (!encodeTone(path))
        return QString();
    QStringList arguments{"-c", QString::fromLatin1(mutagenPictures), path, QString::number(id3Version)};
    for (const auto &[type, bytes] : pictures)
        arguments.append(
            QStringLiteral("%1:image/png:%2").arg(type).arg(QString::fromLatin1(bytes.toBase64())));
    return run(python, arguments) ? path : QString();
}

QList<ArtworkTagItem *> artworkOf(const AudioTag *tag)
{
    QList<ArtworkTagItem *> items;
    for (TagItem *item : tag->items(TagItemType::Artwork))
        items.append(static_cast<ArtworkTagItem *>(item));
    return items;
}

// Loads the file and saves it once, so that its tags are laid out as this program writes them,
// with room to change; the dates of tagging stay out of the saves.
void loadAndSaveOnce(AudioFile &file)
{
    file.taggingSettings.edit().updateTaggingDate = false;
    file.noteDiskState();
    file.readTags();
    file.tag(0)->setItemValue(TitleTagItem::Type, QStringLiteral("A first title"));
    file.writeTags();
    file.noteDiskState();
}

// The picture of the type among the items, or null.
const ArtworkTagItem *ofType(const QList<ArtworkTagItem *> &items, int type)
{
    for (const ArtworkTagItem *item : items) {
        if (item->pictureType == type)
            return item;
    }
    return nullptr;
}

// The files the pictures' change listener was told of.
QStringList &changedFiles()
{
    static QStringList files;
    return files;
}

void noteChange(const QString &path)
{
    changedFiles().append(path);
}

// Writes the bytes over the file's at the offset and puts its modification time back, as a
// program that hides its edit would.
bool overwriteKeepingTime(const QString &path, qint64 offset, const QByteArray &bytes)
{
    struct stat before { };
    if (::stat(QFile::encodeName(path).constData(), &before) != 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

quint32 codeOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const Exception &e) {
        return e.code;
    }
    return 0;
}

// The columns name, id3Version and change, with a row for each change in an ID3v2.3 and an
// ID3v2.4 MP3 file and in a FLAC file.
void addChangeRows(std::initializer_list<const char *> changes)
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id3Version");
    QTest::addColumn<QString>("change");
    const QList<std::pair<QString, int>> files{{"song.mp3", 3}, {"song.mp3", 4}, {"song.flac", 0}};
    for (const auto &[name, version] : files) {
        const QString format = version ? QStringLiteral("ID3v2.%1").arg(version) : QStringLiteral("FLAC");
        for (const char *change : changes)
            QTest::addRow("%s, %s", qPrintable(format), change)
                << name << version << QString::fromLatin1(change);
    }
}
} // namespace

class TestFilePictures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { FilePictures::trimCache(true); }

    // What a read keeps of a picture is where its bytes lie, for every format and form (a slice
    // of the tag, a picture copied out of it for being small, one in Base64 over Ogg pages).
    // After a save that moves the front cover and drops the back cover, the tag held before the
    // save (as undo holds it) still gives both: the front cover from its new place, the back
    // cover from memory.
    void picturesStayInTheirFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id3Version");
        QTest::newRow("MP3, ID3v2.3") << "song.mp3" << 3;
        QTest::newRow("MP3, ID3v2.4") << "song.mp3" << 4;
        QTest::newRow("FLAC") << "song.flac" << 0;
        QTest::newRow("Ogg Vorbis") << "song.ogg" << 0;
        QTest::newRow("M4A") << "song.m4a" << 0;
    }
    void picturesStayInTheirFile()
    {
        QFETCH(QString, name);
        QFETCH(int, id3Version);
        if (!run(python, {"-c", "import mutagen"}))
            MELO_SKIP_TOOL("python3-mutagen is not installed (scripts/setup installs it)");
        QTemporaryDir dir;
        const QByteArray front = noisePng(160, 1); // a slice of the tag's bytes
        const QByteArray back = noisePng(12, 2);   // copied out of it
        QVERIFY(front.size() > 20000 && back.size() < 4000);
        const bool m4a = name.endsWith(u"m4a");
        const QString path = makeFile(dir, name, id3Version, {{3, front}, {4, back}});
        if (path.isEmpty())
            MELO_SKIP_TOOL("an encoder is not installed (scripts/setup installs them)");

        AudioFile file(path);
        file.taggingSettings.edit().updateTaggingDate = false;
        file.noteDiskState();
        file.readTags();
        const QList<ArtworkTagItem *> read = artworkOf(file.tag(0));
        QCOMPARE(read.size(), 2);
        const int frontType = 3;
        const int backType = m4a ? 3 : 4; // MP4 keeps no picture types
        const ArtworkTagItem *readFront = m4a ? read.at(0) : ofType(read, frontType);
        const ArtworkTagItem *readBack = m4a ? read.at(1) : ofType(read, backType);
        QVERIFY(readFront && readBack);
        for (const ArtworkTagItem *item : read)
            QVERIFY(item->image().filePicture());
        QCOMPARE(readFront->image().width, 160);
        QCOMPARE(readFront->image().bytes(), front);
        QCOMPARE(readBack->image().bytes(), back);

        // As undo keeps it: the tag before the change.
        const std::unique_ptr<AudioTag> before(file.tag(0)->clone());
        file.tag(0)->setItemValue(TitleTagItem::Type, QString(3000, u'x')); // the pictures move
        const QList<ArtworkTagItem *> items = artworkOf(file.tag(0));
        file.tag(0)->removeItem(m4a ? items.at(1) : const_cast<ArtworkTagItem *>(ofType(items, backType)));
        file.writeTags();

        FilePictures::trimCache(true);
        const QList<ArtworkTagItem *> kept = artworkOf(before.get());
        const ArtworkTagItem *keptFront = m4a ? kept.at(0) : ofType(kept, frontType);
        const ArtworkTagItem *keptBack = m4a ? kept.at(1) : ofType(kept, backType);
        QVERIFY(!keptFront->image().filePicture()->isHeld());
        QCOMPARE(keptFront->image().bytes(), front);
        QVERIFY(keptBack->image().filePicture()->isHeld());
        QCOMPARE(keptBack->image().bytes(), back);

        AudioFile again(path);
        again.readTags();
        const QList<ArtworkTagItem *> onDisk = artworkOf(again.tag(0));
        QCOMPARE(onDisk.size(), 1);
        QCOMPARE(onDisk.at(0)->image().bytes(), front);
        QVERIFY(onDisk.at(0)->image() == keptFront->image());
    }

    // Large pictures one after another (a front and a back cover): each is read later as
    // loaded, also the one whose frame follows an image left unread.
    void largePicturesInARow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id3Version");
        QTest::newRow("MP3, ID3v2.3") << "song.mp3" << 3;
        QTest::newRow("MP3, ID3v2.4") << "song.mp3" << 4;
        QTest::newRow("FLAC") << "song.flac" << 0;
    }
    void largePicturesInARow()
    {
        QFETCH(QString, name);
        QFETCH(int, id3Version);
        if (!run(python, {"-c", "import mutagen"}))
            MELO_SKIP_TOOL("python3-mutagen is not installed (scripts/setup installs it)");
        QTemporaryDir dir;
        const QByteArray front = noisePng(160, 1);
        const QByteArray back = noisePng(160, 3);
        const QString path = makeFile(dir, name, id3Version, {{3, front}, {4, back}});
        if (path.isEmpty())
            MELO_SKIP_TOOL("an encoder is not installed (scripts/setup installs them)");
        AudioFile file(path);
        file.readTags();
        const QList<ArtworkTagItem *> read = artworkOf(file.tag(0));
        QCOMPARE(read.size(), 2);
        QVERIFY(!ofType(read, 4)->image().filePicture()->isHeld());
        QCOMPARE(ofType(read, 3)->image().bytes(), front);
        QCOMPARE(ofType(read, 4)->image().bytes(), back);
    }

    // A large picture is not read when its file is: its bytes are read when asked for, and are
    // those loaded; a file changed since (by another program, even one that puts its time back,
    // cut, or replaced) gives no bytes but the picture's error, and the program is told of it
    // to read the file again. A rename by the program is no change.
    void pictureReadLaterIsTheOneLoaded_data()
    {
        addChangeRows({"none", "renamed by the program", "picture replaced", "bytes changed, time put back",
                       "file cut", "file replaced"});
    }
    void pictureReadLaterIsTheOneLoaded()
    {
        QFETCH(QString, name);
        QFETCH(int, id3Version);
        QFETCH(QString, change);
        if (!run(python, {"-c", "import mutagen"}))
            MELO_SKIP_TOOL("python3-mutagen is not installed (scripts/setup installs it)");
        QTemporaryDir dir;
        const QByteArray front = noisePng(160, 1);
        const QByteArray other = noisePng(160, 5);
        QVERIFY(front.size() > 3 * 4096);
        // The back cover is the same picture, as collections often have it.
        QString path = makeFile(dir, name, id3Version, {{3, front}, {4, front}});
        if (path.isEmpty())
            MELO_SKIP_TOOL("an encoder is not installed (scripts/setup installs them)");

        FilePictures::setChangeListener(&noteChange);
        changedFiles().clear();
        AudioFile file(path);
        file.noteDiskState();
        file.readTags();
        const auto *item = static_cast<const ArtworkTagItem *>(file.tag(0)->item(TagItemType::Artwork));
        QVERIFY(item);
        const std::shared_ptr<FilePicture> &picture = item->image().filePicture();
        QVERIFY(picture);
        // Known without its bytes: what the table shows, not the digest of them all. The two
        // covers are told apart by their types, without reading either.
        QVERIFY(!picture->knownDigest());
        const QList<ArtworkTagItem *> covers = artworkOf(file.tag(0));
        QCOMPARE(covers.size(), 2);
        QVERIFY(covers.at(0)->pictureType != covers.at(1)->pictureType);
        QVERIFY(!covers.at(1)->image().filePicture()->knownDigest());
        QCOMPARE(item->image().width, 160);
        QCOMPARE(item->image().size(), front.size());

        const qint64 at = fileBytes(path).indexOf(front);
        QVERIFY(at > 0);
        if (change == u"renamed by the program") {
            const QString renamed = dir.filePath("renamed." + QFileInfo(name).suffix());
            movePath(path, renamed);
            path = renamed;
        } else if (change == u"picture replaced") {
            // Made anew by the encoders, which write no file over another.
            QVERIFY(QFile::remove(path));
            QVERIFY(!makeFile(dir, name, id3Version, {{3, other}}).isEmpty());
        } else if (change == u"bytes changed, time put back") {
            // Past the head the reader read, the file as long and as old as before.
            QVERIFY(overwriteKeepingTime(path, at + front.size() - 100, QByteArray(50, 'x')));
        } else if (change == u"file cut") {
            QVERIFY(QFile::resize(path, at + front.size() / 2));
        } else if (change == u"file replaced") {
            // Another file of the same length and time, put in its place.
            const QByteArray bytes = fileBytes(path);
            const QString beside = dir.filePath("beside");
            QByteArray replaced = bytes;
            replaced.replace(at + 5000, 10, "0123456789");
            QFile out(beside);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(replaced) == replaced.size());
            out.close();
            struct stat before { };
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
            const timespec times[2] = {before.st_atim, before.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(beside).constData(), times, 0), 0);
            QVERIFY(QFile::rename(beside, path) || (QFile::remove(path) && QFile::rename(beside, path)));
        }

        const bool unchanged = change == u"none" || change == u"renamed by the program";
        if (unchanged) {
            QCOMPARE(item->image().bytes(), front);
            QVERIFY(picture->knownDigest());
            QVERIFY(changedFiles().isEmpty());
        } else {
            QCOMPARE(codeOf([&] { item->image().bytes(); }), quint32(FilePictureChangedTextId));
            QCOMPARE(changedFiles(), QStringList{QDir::cleanPath(path)});
            // Asked again, it is not looked for again, and told once.
            QCOMPARE(codeOf([&] { item->image().bytes(); }), quint32(FilePictureChangedTextId));
            QCOMPARE(changedFiles().size(), 1);
        }
        FilePictures::setChangeListener(nullptr);
    }

    // A save takes the pictures of its file from the file as it opened it, not from a reading
    // of its own: the pictures it writes back are byte for byte those loaded, and a file another
    // program changed since the load is named and left as it was.
    void saveOfAChangedFileNamesIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id3Version");
        QTest::addColumn<QString>("change");
        for (const auto &[name, version] :
             QList<std::pair<QString, int>>{{"song.mp3", 3}, {"song.flac", 0}}) {
            for (const char *change : {"none", "picture replaced", "bytes changed, time put back"})
                QTest::addRow("%s, %s", version ? "ID3v2.3" : "FLAC", change)
                    << name << version << QString::fromLatin1(change);
        }
    }
    void saveOfAChangedFileNamesIt()
    {
        QFETCH(QString, name);
        QFETCH(int, id3Version);
        QFETCH(QString, change);
        if (!run(python, {"-c", "import mutagen"}))
            MELO_SKIP_TOOL("python3-mutagen is not installed (scripts/setup installs it)");
        QTemporaryDir dir;
        const QByteArray front = noisePng(160, 1);
        const QByteArray back = noisePng(150, 2);
        const QString path = makeFile(dir, name, id3Version, {{3, front}, {4, back}});
        if (path.isEmpty())
            MELO_SKIP_TOOL("an encoder is not installed (scripts/setup installs them)");
        FilePictures::setChangeListener(&noteChange);
        changedFiles().clear();
        AudioFile file(path);
        file.taggingSettings.edit().updateTaggingDate = false;
        file.readTags();
        QVERIFY(!artworkOf(file.tag(0)).first()->image().filePicture()->knownDigest());
        const qint64 at = fileBytes(path).indexOf(back);
        QVERIFY(at > 0);
        if (change == u"picture replaced") {
            QVERIFY(QFile::remove(path));
            QVERIFY(!makeFile(dir, name, id3Version, {{3, front}, {4, noisePng(150, 5)}}).isEmpty());
        } else if (change == u"bytes changed, time put back") {
            QVERIFY(overwriteKeepingTime(path, at + back.size() - 100, QByteArray(50, 'x')));
        }
        const QByteArray before = fileBytes(path);

        file.tag(0)->setItemValue(TitleTagItem::Type, QStringLiteral("Another title"));
        if (change == u"none") {
            file.writeTags();
            QVERIFY(changedFiles().isEmpty());
            AudioFile saved(path);
            saved.readTags();
            QCOMPARE(saved.tag(0)->itemValue(TitleTagItem::Type).toString(), QStringLiteral("Another title"));
            const QList<ArtworkTagItem *> pictures = artworkOf(saved.tag(0));
            QCOMPARE(pictures.size(), 2);
            QCOMPARE(ofType(pictures, 3)->image().bytes(), front);
            QCOMPARE(ofType(pictures, 4)->image().bytes(), back);
        } else {
            QVariantList named;
            try {
                file.writeTags();
            } catch (const Exception &e) {
                QCOMPARE(e.code, quint32(FileReplacementChangedTextId));
                named = e.arguments;
            }
            QCOMPARE(named.value(0).toString(), QDir::toNativeSeparators(path));
            QCOMPARE(fileBytes(path), before);
        }
        FilePictures::setChangeListener(nullptr);
    }

    // A save in a batch reads back the pictures it wrote, each with the digest of its own bytes:
    // one it held before writing (whose digest it takes over, not makes again) whether it stays
    // where it was or moves to another picture's place, or one the user gave it.
    void saveReadsBackThePicturesItWrote_data()
    {
        addChangeRows({"title changed", "covers swapped", "front replaced"});
    }
    void saveReadsBackThePicturesItWrote()
    {
        QFETCH(QString, name);
        QFETCH(int, id3Version);
        QFETCH(QString, change);
        if (!run(python, {"-c", "import mutagen"}))
            MELO_SKIP_TOOL("python3-mutagen is not installed (scripts/setup installs it)");
        QTemporaryDir dir;
        // The front cover is most of the file, which a save then holds whole and shares; the
        // other picture starts as the front does and is as long.
        const QByteArray front = noisePng(170, 1);
        const QByteArray back = noisePng(40, 2);
        QByteArray other = front;
        other[front.size() / 2] = char(other.at(front.size() / 2) ^ 0x5a);
        const QString path = makeFile(dir, name, id3Version, {{3, front}, {4, back}});
        if (path.isEmpty())
            MELO_SKIP_TOOL("an encoder is not installed (scripts/setup installs them)");
        AudioFile file(path);
        loadAndSaveOnce(file);
        QList<ArtworkTagItem *> items = artworkOf(file.tag(0));
        QCOMPARE(items.size(), 2);
        ArtworkTagItem *frontItem = items.at(0)->pictureType == 3 ? items.at(0) : items.at(1);
        ArtworkTagItem *backItem = frontItem == items.at(0) ? items.at(1) : items.at(0);
        QByteArray expectedFront = front;
        QByteArray expectedBack = back;
        file.tag(0)->setItemValue(TitleTagItem::Type, QStringLiteral("Another title"));
        if (change == u"covers swapped") {
            const CodedImage frontImage = frontItem->image();
            frontItem->setImage(backItem->image());
            backItem->setImage(frontImage);
            std::swap(expectedFront, expectedBack);
        } else if (change == u"front replaced") {
            frontItem->setImage(CodedImage(other));
            expectedFront = other;
        }
        {
            ReplacementBatch batch;
            file.writeTags();
            QVERIFY(batch.commit().isEmpty());
        }
        file.noteDiskState();

        // What the program shows of the file now, and what the file holds.
        AudioFile saved(path);
        saved.readTags();
        for (AudioFile *shown : {&file, &saved}) {
            const QList<ArtworkTagItem *> pictures = artworkOf(shown->tag(0));
            QCOMPARE(pictures.size(), 2);
            for (const auto &[type, bytes] : {std::pair(3, expectedFront), std::pair(4, expectedBack)}) {
                const CodedImage &image = ofType(pictures, type)->image();
                QCOMPARE(image.bytes(), bytes);
                QCOMPARE(image.digest(), fastDigest(bytes));
                QCOMPARE(image.headDigest(), fastDigest(QByteArrayView(bytes).first(CodedImage::HeadSize)));
            }
        }
    }

    // A save in a batch that leaves a picture where it lay lets go of its bytes before the batch
    // writes the file: until then and after, it is read from the file as the picture loaded. A
    // file another program changed meanwhile is refused by the batch, and its picture then gives
    // the picture's error, never the other bytes.
    void pictureThatStaysIsReadFromTheFile_data()
    {
        addChangeRows({"none", "picture changed before the batch, time put back"});
    }
    void pictureThatStaysIsReadFromTheFile()
    {
        QFETCH(QString, name);
        QFETCH(int, id3Version);
        QFETCH(QString, change);
        if (!run(python, {"-c", "import mutagen"}))
            MELO_SKIP_TOOL("python3-mutagen is not installed (scripts/setup installs it)");
        QTemporaryDir dir;
        const QByteArray front = noisePng(170, 1);
        const QString path = makeFile(dir, name, id3Version, {{3, front}});
        if (path.isEmpty())
            MELO_SKIP_TOOL("an encoder is not installed (scripts/setup installs them)");
        AudioFile file(path);
        loadAndSaveOnce(file);

        file.tag(0)->setItemValue(TitleTagItem::Type, QStringLiteral("Another title"));
        ReplacementBatch batch;
        file.writeTags();
        const QList<ArtworkTagItem *> items = artworkOf(file.tag(0));
        QCOMPARE(items.size(), 1);
        const CodedImage image = items.first()->image();
        QVERIFY(image.filePicture());
        QVERIFY(!image.filePicture()->isHeld());
        QCOMPARE(image.bytes(), front);
        const qint64 at = fileBytes(path).indexOf(front);
        QVERIFY(at > 0);
        if (change != u"none")
            QVERIFY(overwriteKeepingTime(path, at + front.size() - 100, QByteArray(50, 'x')));
        const QByteArray before = fileBytes(path);
        const QList<std::pair<QString, Exception>> failed = batch.commit();
        FilePictures::trimCache(true);
        if (change == u"none") {
            QVERIFY(failed.isEmpty());
            file.noteDiskState();
            QCOMPARE(image.bytes(), front);
            AudioFile saved(path);
            saved.readTags();
            QCOMPARE(saved.tag(0)->itemValue(TitleTagItem::Type).toString(), QStringLiteral("Another title"));
            QCOMPARE(artworkOf(saved.tag(0)).first()->image().bytes(), front);
        } else {
            QCOMPARE(failed.size(), 1);
            QCOMPARE(failed.first().second.code, quint32(FileReplacementChangedTextId));
            QCOMPARE(fileBytes(path), before);
            QCOMPARE(codeOf([&] { image.bytes(); }), quint32(FilePictureChangedTextId));
        }
    }

    // A picture taken from another file is read from it when saved; once that file changed, the
    // save fails with the picture's error and leaves the file it would have written as it was.
    void pictureFromAChangedFileFailsTheSave()
    {
        if (!run(python, {"-c", "import mutagen"}))
            MELO_SKIP_TOOL("python3-mutagen is not installed (scripts/setup installs it)");
        QTemporaryDir dir;
        const QByteArray cover = noisePng(100, 3);
        const QString source = makeFile(dir, "source.mp3", 3, {{3, cover}});
        const QString target = makeFile(dir, "target.flac", 0, {});
        if (source.isEmpty() || target.isEmpty())
            MELO_SKIP_TOOL("an encoder is not installed (scripts/setup installs them)");

        AudioFile from(source);
        from.readTags();
        AudioFile to(target);
        to.taggingSettings.edit().updateTaggingDate = false;
        to.noteDiskState();
        to.readTags();
        to.tag(0)->addItem(from.tag(0)->item(TagItemType::Artwork)->clone());
        const QByteArray untouched = fileBytes(target);
        QVERIFY(!makeFile(dir, "source.mp3", 3, {{3, noisePng(100, 4)}}).isEmpty());

        QCOMPARE(codeOf([&] { to.writeTags(); }), quint32(FilePictureChangedTextId));
        QCOMPARE(fileBytes(target), untouched);
        // Read again, the same picture reaches the file.
        AudioFile fresh(source);
        fresh.readTags();
        to.tag(0)->removeItems(TagItemType::Artwork);
        to.tag(0)->addItem(fresh.tag(0)->item(TagItemType::Artwork)->clone());
        to.writeTags();
        AudioFile saved(target);
        saved.readTags();
        QCOMPARE(static_cast<ArtworkTagItem *>(saved.tag(0)->item(TagItemType::Artwork))->image().bytes(),
                 noisePng(100, 4));
    }
};

QTEST_GUILESS_MAIN(TestFilePictures)
#include "tst_filepictures.moc"
