#include <QtTest>

#include <QBuffer>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "libcore/image/codedimage.h"
#include "libcore/image/filepicture.h"
#include "libcore/io/filetree.h"
#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/util/byteview.h"
#include "libcore/util/checksum.h"

namespace {

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Noise, so that the bytes are as long as a picture's and differ from row to row.
    quint32 state = quint32(width * 7919 + height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, state >> 8);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The picture as one whose bytes lie at the offset of the file.
std::shared_ptr<FilePicture> inFile(const QString &path, qint64 offset, const QByteArray &bytes)
{
    return FilePicture::create(QDir::cleanPath(path), FilePicture::Kind::Range, offset,
                               FilePicture::propertiesOf(CodedImage(bytes)));
}

// The code of the exception bytes() throws, 0 when the bytes come and equal the expected ones.
quint32 readCode(const FilePicture &picture, const QByteArray &expected)
{
    try {
        return picture.bytes() == expected ? 0 : 1;
    } catch (const Exception &e) {
        return e.code;
    }
}

const QByteArray head("HEAD-OF-THE-FILE");
const QByteArray tail("TAIL");

} // namespace

class TestFilePictures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { FilePictures::trimCache(true); }

    // The digest follows the bytes in every lane and tail, wherever they lie in memory.
    void digestTellsBytesApart()
    {
        QCOMPARE(fastDigest(QByteArrayView()), Q_UINT64_C(0xEF46DB3751D8E999));
        QCOMPARE(fastDigest(QByteArrayView("a", 1)), Q_UINT64_C(0xD24EC4F1A98C6E5B));
        for (const int size : {1, 3, 4, 7, 8, 12, 31, 32, 33, 63, 64, 65, 100}) {
            QByteArray bytes(size + 1, Qt::Uninitialized);
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = char(i * 37 + size);
            const quint64 aligned = fastDigest(bytes.constData(), size);
            QCOMPARE(fastDigest(bytes.constData() + 1, size) == aligned, false);
            const QByteArray moved = QByteArray(bytes.constData(), size).prepend('x');
            QCOMPARE(fastDigest(moved.constData() + 1, size), aligned);
            for (int i = 0; i < size; ++i) {
                QByteArray changed(bytes.constData(), size);
                changed[i] = char(changed[i] ^ 0x40);
                QVERIFY2(fastDigest(changed) != aligned,
                         qPrintable(QStringLiteral("size %1, byte %2").arg(size).arg(i)));
            }
        }
    }

    // A picture's bytes are read again from its place, and never other bytes than those
    // loaded: a file changed since gives the coded error, a file the program moved is followed.
    void bytesComeFromTheFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<quint32>("code");
        QTest::newRow("unchanged") << "" << 0u;
        QTest::newRow("same size, other picture") << "rewrite" << quint32(FilePictureChangedTextId);
        QTest::newRow("bytes moved by a longer head") << "shift" << quint32(FilePictureChangedTextId);
        QTest::newRow("cut inside the picture") << "truncate" << quint32(FilePictureChangedTextId);
        QTest::newRow("removed") << "remove" << quint32(FilePictureChangedTextId);
        QTest::newRow("moved by the program") << "move" << 0u;
        QTest::newRow("moved with its folder") << "move folder" << 0u;
        QTest::newRow("moved behind the program's back")
            << "move quietly" << quint32(FilePictureChangedTextId);
    }
    void bytesComeFromTheFile()
    {
        QFETCH(QString, change);
        QFETCH(quint32, code);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("album"));
        const QString path = dir.filePath("album/song.mp3");
        const QByteArray picture = png(40, 30);
        write(path, head + picture + tail);
        const std::shared_ptr<FilePicture> inTheFile = inFile(path, head.size(), picture);
        QCOMPARE(inTheFile->bytes(), picture);
        // What was read is cached; a change of the file must show.
        FilePictures::trimCache(true);

        const QByteArray other = png(30, 40);
        if (change == u"rewrite") {
            write(path, head + other.left(picture.size()).leftJustified(picture.size(), 'x') + tail);
        } else if (change == u"shift") {
            write(path, head + "more" + picture + tail);
        } else if (change == u"truncate") {
            QVERIFY(QFile::resize(path, head.size() + picture.size() / 2));
        } else if (change == u"remove") {
            QVERIFY(QFile::remove(path));
        } else if (change == u"move") {
            movePath(path, dir.filePath("album/renamed.mp3"));
            QCOMPARE(inTheFile->path(), QDir::cleanPath(dir.filePath("album/renamed.mp3")));
        } else if (change == u"move folder") {
            movePath(dir.filePath("album"), dir.filePath("moved"));
            QCOMPARE(inTheFile->path(), QDir::cleanPath(dir.filePath("moved/song.mp3")));
        } else if (change == u"move quietly") {
            QVERIFY(QFile::rename(path, dir.filePath("album/renamed.mp3")));
        }
        QCOMPARE(readCode(*inTheFile, picture), code);
        QVERIFY(!inTheFile->isHeld());
    }

    // A save writing over the file holds every picture first; once the new content is in
    // place, those it holds follow it, the others keep their bytes, also with the file gone.
    // A save that fails leaves every picture where it was.
    void rewriteKeepsWhatTheNewFileLoses()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("song.flac");
        const QByteArray front = png(40, 30);
        const QByteArray back = png(20, 20);
        write(path, head + front + back + tail);
        const auto frontInFile = inFile(path, head.size(), front);
        const auto backInFile = inFile(path, head.size() + front.size(), back);
        const CodedImage shown(frontInFile);

        {
            FilePictureRewrite failed(path);
            QVERIFY(frontInFile->isHeld());
            QVERIFY(backInFile->isHeld());
        }
        QVERIFY(!frontInFile->isHeld());
        QVERIFY(!backInFile->isHeld());

        {
            FilePictureRewrite rewrite(path);
            // The new content: a longer head, the front cover moved, the back cover dropped.
            const QByteArray newHead = head + "with a longer tag";
            write(path, newHead + front + tail);
            FilePicture::Properties properties = frontInFile->properties();
            rewrite.addNew(FilePicture::create(QDir::cleanPath(path), FilePicture::Kind::Range,
                                               newHead.size(), properties, front));
            QCOMPARE(frontInFile->bytes(), front); // held meanwhile
            rewrite.finish();
        }
        FilePictures::trimCache(true);
        QVERIFY(!frontInFile->isHeld());
        QCOMPARE(shown.bytes(), front); // read from its new place
        QVERIFY(backInFile->isHeld());
        QVERIFY(QFile::remove(path));
        QCOMPARE(backInFile->bytes(), back);
        // Bytes still cached are the picture's own; past the cache the file is asked.
        FilePictures::trimCache(true);
        QCOMPARE(readCode(*frontInFile, front), quint32(FilePictureChangedTextId));
    }

    // A picture sliced out of a large read of the file is found where it lies; bytes changed in
    // place after their read (an unsynchronised tag) are not trusted to lie where they were read.
    void captureFindsThePicturesPlace_data()
    {
        QTest::addColumn<bool>("changedInPlace");
        QTest::newRow("slice of the read") << false;
        QTest::newRow("read changed in place") << true;
    }
    void captureFindsThePicturesPlace()
    {
        QFETCH(bool, changedInPlace);
        QTemporaryDir dir;
        const QString path = dir.filePath("song.mp3");
        const QByteArray picture = png(120, 90);
        QVERIFY(picture.size() > IoStreamReadObserver::MinimumSize);
        write(path, head + picture + tail);
        IoStream stream(path);
        stream.open(QIODevice::ReadOnly);
        FilePictureCapture capture(&stream);
        QByteArray read = stream.readBytesAt(0, head.size() + picture.size());
        if (changedInPlace) {
            // The picture's bytes end up one byte nearer the start, as a removal of a byte does.
            char *bytes = read.data();
            std::memmove(bytes + head.size() - 1, bytes + head.size(), size_t(picture.size()));
        }
        const qsizetype at = changedInPlace ? head.size() - 1 : head.size();
        CodedImage image(sharedBytes(read, at, picture.size()));
        QVERIFY(!image.filePicture());
        image = capture.reference(image);
        read.clear();
        QVERIFY(image.filePicture());
        QCOMPARE(image.width, 120);
        QCOMPARE(image.size(), picture.size());
        // Without a reader of tags, a picture that must be found by one cannot be read.
        QCOMPARE(readCode(*image.filePicture(), picture),
                 changedInPlace ? quint32(FilePictureChangedTextId) : 0u);
    }

    // Equal bytes are equal pictures whether they are held or in a file; one whose file lost it
    // shows nothing and says why.
    void equalityAndShowing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("song.ogg");
        const QByteArray picture = png(40, 30);
        write(path, head + picture + tail);
        const CodedImage inTheFile(inFile(path, head.size(), picture));
        const CodedImage held(picture);
        QVERIFY(inTheFile == held);
        QVERIFY(held == inTheFile);
        QVERIFY(inTheFile != CodedImage(png(30, 40)));
        QCOMPARE(qHash(inTheFile), qHash(held));
        QCOMPARE(inTheFile.image().size(), QSize(40, 30));
        QVERIFY(QFile::remove(path));
        FilePictures::trimCache(true);
        QVERIFY(inTheFile.image().isNull());
        CodedImage converted = inTheFile;
        QVERIFY_THROWS_EXCEPTION(Exception, converted.convert(QStringLiteral("JPEG"), 80));
        QVERIFY(converted == held); // not emptied
    }

    // The bytes read again are kept within the limit, least recently used first; equal pictures of
    // several files share them.
    void cacheStaysWithinItsLimit()
    {
        QTemporaryDir dir;
        const QByteArray a = png(60, 60);
        const QByteArray b = png(61, 60);
        write(dir.filePath("a.mp3"), a);
        write(dir.filePath("b.mp3"), b);
        write(dir.filePath("c.mp3"), a);
        const auto pa = inFile(dir.filePath("a.mp3"), 0, a);
        const auto pb = inFile(dir.filePath("b.mp3"), 0, b);
        const auto pc = inFile(dir.filePath("c.mp3"), 0, a);
        const qint64 limit = FilePictures::cacheLimit();
        FilePictures::setCacheLimit(a.size() + b.size() / 2);
        QCOMPARE(pa->bytes(), a);
        QCOMPARE(FilePictures::cachedBytes(), a.size());
        QVERIFY(QFile::remove(dir.filePath("c.mp3")));
        QCOMPARE(pc->bytes(), a); // the same picture, cached
        QCOMPARE(pb->bytes(), b);
        QCOMPARE(FilePictures::cachedBytes(), b.size()); // a went first
        QCOMPARE(readCode(*pc, a), quint32(FilePictureChangedTextId));
        FilePictures::setCacheLimit(limit);
    }
};

QTEST_GUILESS_MAIN(TestFilePictures)
#include "tst_filepictures.moc"
