/*
 * Checks how artwork items tied to picture files get their picture type from the file name, and
 * when a changed picture is written to its linked file. Qt Test calls a slot ending in _data first
 * and then runs the slot of the same name once per row, fetching the columns by name. The tests
 * share no fields: each run builds its own temporary folder, acts on artwork items there and
 * compares the files on disk with the expected bytes. The save tests also follow the modified
 * flag, which has to outlive a failed write so that a retry still has something to save.
 */
#include <QtTest>

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/plain/apetagio.h"
#include "libtagging/plain/lyrics3tagio.h"

#include <QTemporaryDir>

namespace {

// A failed check here returns from this helper only; the calling test is marked as failed but
// carries on.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

// The marker keeps a file that cannot be opened apart from an empty one, and the save table uses
// the same text for "nothing written".
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestLinkedArtwork : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pictureTypeFromName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pictureType");
        QTest::newRow("front") << "front.jpg" << 3;
        QTest::newRow("back") << "back.png" << 4;
        QTest::newRow("back anywhere in the name") << "backdrop.jpg" << 4;
        QTest::newRow("back wins over cover") << "Cover Back.jpg" << 4;
        QTest::newRow("folder, any case") << "My FOLDER.jpg" << 3;
        QTest::newRow("albumart") << "AlbumArtSmall.jpg" << 3;
        QTest::newRow("cover wins over disc") << "disc cover.jpg" << 3;
        QTest::newRow("disc word") << "disc.jpg" << 6;
        // The space ends the word here, while in "cd1" the digit continues it, so that row expects
        // the front type 3.
        QTest::newRow("cd word") << "CD 2.png" << 6;
        QTest::newRow("cd joined to a number") << "cd1.jpg" << 3;
        QTest::newRow("disc inside a word") << "discography.jpg" << 3;
        QTest::newRow("anything else") << "scan.jpg" << 3;
    }
    void pictureTypeFromName()
    {
        QFETCH(QString, name);
        QFETCH(int, pictureType);
        QTemporaryDir dir;
        // These bytes are no real image, so the type has to come from the name.
        writeFile(dir.filePath(name), "picture");
        QObject owner;
        const QList<ArtworkTagItem *> items = ArtworkTagItem::folderArtwork(dir.path(), &owner);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0]->pictureType, pictureType);
        QCOMPARE(items[0]->linkedFile(), name);
        QCOMPARE(items[0]->image().bytes(), QByteArray("picture"));
    }

    // The tag formats that keep a path to the picture write the picture to that file only
    // when the user changed it, and only inside the audio file's folder: an untouched link
    // never recreates or overwrites a file, and a link out of the folder writes nothing.
    void formatsSaveOnlyChangedPictures_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QByteArray>("written");
        // Three rows per format, nine in all; the char pointer is stored as the QString that the
        // column declares.
        for (const char *format : {"ID3v2", "APE", "Lyrics3"}) {
            QTest::addRow("%s, untouched", format)
                << format << "cover.jpg" << false << QByteArray("<missing>");
            QTest::addRow("%s, changed", format) << format << "cover.jpg" << true << QByteArray("new");
            QTest::addRow("%s, changed, out of the folder", format)
                << format << "../cover.jpg" << true << QByteArray("<missing>");
        }
    }
    void formatsSaveOnlyChangedPictures()
    {
        QFETCH(QString, format);
        QFETCH(QString, link);
        QFETCH(bool, changed);
        QFETCH(QByteArray, written);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("album"));
        const QString song = dir.filePath("album/song.mp3");
        writeFile(dir.filePath("album/cover.jpg"), "old");
        AudioTag tag;
        auto *item = new ArtworkTagItem(song, link, 3, QString());
        tag.addItem(item);
        // The picture exists only while the item is built. With it gone, a file found at that path
        // afterwards must have been written by the render.
        QVERIFY(QFile::remove(dir.filePath("album/cover.jpg")));
        if (changed)
            item->setImage(CodedImage(QByteArray("new")));

        // The casts give the branches of the conditional one common type.
        ITagIo *io = format == "ID3v2" ? static_cast<ITagIo *>(Id3v2TagIo::instance())
            : format == "APE"          ? static_cast<ITagIo *>(ApeTagIo::instance())
                                       : static_cast<ITagIo *>(Lyrics3TagIo::instance());
        IoStream out(QIODevice::ReadWrite);
        // The stream carries the song's path although no song file is ever created; the rendered
        // bytes are read from out.data().
        out.setName(song);
        // A changed picture that cannot be written fails the tag: it would link a file
        // without the picture.
        const bool fails = changed && written == "<missing>";
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(Exception, io->render(&out, &tag, nullptr));
        } else {
            io->render(&out, &tag, nullptr);
            QVERIFY(out.data().contains(link.toUtf8()));
        }
        // For "../cover.jpg" the path "album/../cover.jpg" collapses to "cover.jpg" beside the
        // album folder, still inside the temporary folder.
        QCOMPARE(contents(QDir::cleanPath(dir.filePath("album/" + link))), written);
        // Untouched items were never modified and a successful write clears the flag, so it
        // remains set only in the rows that throw.
        QCOMPARE(item->isModified(), fails);
    }

    void failedSaveStaysModified()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("cover.jpg"), "old");
        ArtworkTagItem item(dir.path(), QStringLiteral("cover.jpg"), 3, QString());
        item.setImage(CodedImage(QByteArray("new")));
        // The write needs a folder that does not exist, so it fails.
        item.setLinkedFile(QStringLiteral("missing/cover.jpg"));
        QVERIFY_THROWS_EXCEPTION(Exception, item.saveLinkedFile(dir.path()));
        QVERIFY(item.isModified());
        // The failed save must not create the folder on its own.
        QVERIFY(!QFileInfo::exists(dir.filePath("missing")));

        // Once the write can succeed, the retry writes and clears the flag.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("missing")));
        item.saveLinkedFile(dir.path());
        QVERIFY(!item.isModified());
        QCOMPARE(contents(dir.filePath("missing/cover.jpg")), QByteArray("new"));
        // Relinking moves the target: the file linked when the picture was changed keeps its
        // bytes.
        QCOMPARE(contents(dir.filePath("cover.jpg")), QByteArray("old"));
        // Nothing is left behind by the write but the file.
        QCOMPARE(
            QDir(dir.filePath("missing")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("cover.jpg")});
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestLinkedArtwork)
#include "tst_linkedartwork.moc"
