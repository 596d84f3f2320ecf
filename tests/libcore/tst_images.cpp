/*
 * Checks that CodedImage reports the right size, format, depth and quality for encoded bytes,
 * re-encodes them on request, and shares equal bytes through a pool. Fixtures run one way:
 * pixels() draws a small picture, encoded() turns it into a file format, and tests cut or patch
 * those bytes before building a CodedImage. For damaged headers and for depth the expected values
 * come from QImageReader and QImage at run time, not from constants. The pool is state shared by
 * the whole process, so tests that count its entries first release unused ones and then compare
 * with that starting count.
 */
#include <QtTest>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <memory>

#include "libcore/image/codedimage.h"
#include "libcore/util/byteview.h"
#include "libcore/util/variants.h"

namespace {

// The default 3 by 2 size is what the property tests expect back; unequal sides expose swapped
// width and height. One pixel differs from the fill, so the picture is not a single flat colour.
QImage pixels(int width = 3, int height = 2)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.setPixel(0, 0, qRgb(200, 10, 10));
    return image;
}

// Encodes pixels() in memory. A format that Qt cannot write here ends the whole run through
// qFatal, since no test could go on without its fixture.
QByteArray encoded(const char *format, int width = 3, int height = 2)
{
    QByteArray bytes;
    // The buffer writes straight into bytes, so the array is complete at the return without
    // closing the buffer first.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!pixels(width, height).save(&buffer, format))
        qFatal("cannot encode a %s fixture", format);
    return bytes;
}

// The QFile destructor closes and flushes the file at the return, so a caller can read the path at
// once. The file lasts as long as dir, which deletes its folder when destroyed.
QString writeTemp(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// its namesake, which then runs once per row.
class TestImages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Two separately read copies of one file end up in one buffer; the pool lets go of it
    // only once nothing else holds it.
    void identicalBytesShareOneBuffer()
    {
        QTemporaryDir dir;
        const QString path = writeTemp(dir, "cover.png", encoded("PNG", 17, 5));
        // Drops entries left by earlier tests; otherwise a later release would remove them too and
        // the count could fall below before.
        CodedImage::releaseUnusedData();
        const qsizetype before = CodedImage::pooledDataCount();
        QByteArray kept;
        {
            const CodedImage a(path);
            const CodedImage b(path);
            // Shows that the file was really read, so the pointer comparison below is not between
            // two empty arrays.
            QCOMPARE(a.width, 17);
            QCOMPARE(a.bytes().constData(), b.bytes().constData());
            // This constructor of QByteArray copies the bytes to a new allocation, so the pointer
            // match that follows proves sharing by content. Three images then add one entry, not
            // three.
            const CodedImage c{QByteArray(a.bytes().constData(), a.bytes().size())};
            QCOMPARE(c.bytes().constData(), a.bytes().constData());
            QCOMPARE(CodedImage::pooledDataCount(), before + 1);
            CodedImage::releaseUnusedData();
            QCOMPARE(CodedImage::pooledDataCount(), before + 1); // still held by the images
            // An implicitly shared copy: it refers to the same buffer and outlives a, b and c,
            // which end with this block.
            kept = a.bytes();
        }
        CodedImage::releaseUnusedData();
        QCOMPARE(CodedImage::pooledDataCount(), before + 1); // still held by a caller's copy
        kept.clear();
        QCOMPARE(CodedImage::pooledDataCount(), before + 1); // stays until the next release
        CodedImage::releaseUnusedData();
        QCOMPARE(CodedImage::pooledDataCount(), before);
    }

    // Two pictures sliced out of one tag's buffer hold it together: the pool lets go of both
    // once nothing else holds either, and of neither before.
    void slicesOfOneBufferLeaveThePoolTogether()
    {
        CodedImage::releaseUnusedData();
        const qsizetype before = CodedImage::pooledDataCount();
        // The two pictures have swapped sides, so a width of 31 or 7 tells which slice an image
        // was made from.
        const QByteArray front = encoded("PNG", 31, 7);
        const QByteArray back = encoded("PNG", 7, 31);
        {
            QByteArray tag = front + back;
            // Held by pointer so that each image can be destroyed at its own moment.
            auto first = std::make_unique<CodedImage>(sharedBytes(tag, 0, front.size()));
            auto second = std::make_unique<CodedImage>(sharedBytes(tag, front.size()));
            // Gives up the test's own reference; from here the images, not this variable, must
            // keep the bytes alive.
            tag.clear();
            QCOMPARE(first->width, 31);
            QCOMPARE(second->width, 7);
            QCOMPARE(CodedImage::pooledDataCount(), before + 2);
            first.reset();
            CodedImage::releaseUnusedData();
            QCOMPARE(CodedImage::pooledDataCount(), before + 2); // the back cover holds the buffer
            second.reset();
        }
        CodedImage::releaseUnusedData();
        QCOMPARE(CodedImage::pooledDataCount(), before);
    }

    void differentBytesAreNotShared()
    {
        // Both images live until the end of the test, so different addresses mean two buffers
        // present at once.
        const CodedImage a(encoded("PNG", 4, 4));
        const CodedImage b(encoded("PNG", 4, 5));
        QVERIFY(a.bytes().constData() != b.bytes().constData());
    }

    void emptyImage()
    {
        // Braces are needed: with parentheses this line would declare a function instead of an
        // image.
        const CodedImage image{QByteArray()};
        QCOMPARE(image.width, -1);
        QCOMPARE(image.height, -1);
        QVERIFY(image.format.isNull());
        QCOMPARE(image.quality, -1);
        QCOMPARE(image.mimeType(), QString("image"));
        QVERIFY(image.suffix().isEmpty());
        QVERIFY(image.image().isNull());
        // A path that cannot be read yields an empty image and no exception.
        const CodedImage unreadable(QStringLiteral("/nonexistent/folder/cover.jpg"));
        QVERIFY(unreadable.isEmpty());
        QVERIFY(unreadable.format.isNull());
    }

    void propertiesFromBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("formatCode");
        QTest::newRow("png") << encoded("PNG") << "PNG"
                             << "png"
                             << "image/png"
                             << "PNG";
        // JPEG is the row where the names part: the format is "JPEG", but the suffix is "jpg" and
        // the format code "JPG".
        QTest::newRow("jpeg") << encoded("JPEG") << "JPEG"
                              << "jpg"
                              << "image/jpeg"
                              << "JPG";
        QTest::newRow("bmp") << encoded("BMP") << "BMP"
                             << "bmp"
                             << "image/bmp"
                             << "BMP";
        QTest::newRow("webp") << encoded("WEBP") << "WEBP"
                              << "webp"
                              << "image/webp"
                              << "WEBP";
    }

    // Damaged bytes (cut inside their header) still name their format by their signature;
    // bytes of no known format name none.
    void formatFromSignature_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("format");
        for (const char *format : {"JPEG", "PNG", "GIF", "BMP", "TIFF", "WEBP", "ICO"}) {
            // The GIF start is written by hand because Qt has no GIF writer. The explicit length
            // 10 keeps its zero bytes, where a plain C string would end; 20 bytes of padding bring
            // it to the 30 that are kept below.
            const QByteArray whole = format == QByteArray("GIF")
                ? QByteArray("GIF89a\x03\x00\x02\x00", 10) + QByteArray(20, '\xFF')
                : encoded(format);
            // For PNG, 30 bytes end inside the header chunk: the 8-byte signature and the 25-byte
            // chunk would need 33.
            QTest::addRow("%s", format) << whole.left(30) << format;
        }
        QTest::newRow("no image") << QByteArray("just some text that is no image") << QString();
    }
    void formatFromSignature()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, format);
        const CodedImage image(bytes);
        QCOMPARE(image.format, format);
        // Compares two conditions, so it checks both directions: the bare "image" type appears
        // exactly when no format was recognised.
        QCOMPARE(image.mimeType() == QLatin1String("image"), format.isEmpty());
    }
    void propertiesFromBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, format);
        const CodedImage image(bytes);
        QCOMPARE(image.width, 3);
        QCOMPARE(image.height, 2);
        QCOMPARE(image.format, format);
        // QTEST compares with the current row's column of that name, so these three need no
        // QFETCH.
        QTEST(image.suffix(), "suffix");
        QTEST(image.mimeType(), "mimeType");
        QTEST(image.formatCode(), "formatCode");
        QCOMPARE(image.image().size(), QSize(3, 2));
    }

    // The size read from a JPEG's or PNG's header is the image reader's, also for bytes
    // damaged in or after the header.
    void headerSizeAsTheReaderSees_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // 321 does not fit in one byte, so a reader that used just half of the two-byte width
        // field would fail here.
        const QByteArray jpeg = encoded("JPEG", 321, 123);
        QByteArray progressive;
        {
            QBuffer buffer(&progressive);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "JPEG");
            // Progressive files mark their frame header with FF C2, not the FF C0 of baseline
            // files, so the size has to be found under both.
            writer.setProgressiveScanWrite(true);
            QVERIFY(writer.write(pixels(40, 70)));
        }
        const QByteArray png = encoded("PNG", 77, 9);
        QTest::newRow("jpeg") << jpeg;
        QTest::newRow("progressive jpeg") << progressive;
        QTest::newRow("grey jpeg") << [] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            pixels(5, 6).convertToFormat(QImage::Format_Grayscale8).save(&buffer, "JPEG");
            return bytes;
        }();
        // FF DA starts the scan; what stays before it includes the frame header with the size, but
        // no pixel data.
        QTest::newRow("jpeg cut before its scan") << jpeg.left(jpeg.indexOf("\xFF\xDA"));
        QTest::newRow("jpeg cut in a segment") << jpeg.left(40);
        QByteArray badLength = jpeg;
        // Bytes 4 and 5 hold the length of the first segment, after the start marker and the
        // segment's own marker. The length counts its own two bytes, so 1 is impossible. Writing
        // through operator[] detaches the copy and leaves jpeg intact for the next rows.
        badLength[4] = '\0';
        badLength[5] = '\1';
        QTest::newRow("jpeg segment length 1") << badLength;
        QByteArray lossless = jpeg;
        // Changes the second marker byte from C0 to C3, which announces a lossless frame; the size
        // fields stay as they were.
        lossless[lossless.indexOf("\xFF\xC0") + 1] = '\xC3';
        QTest::newRow("lossless jpeg") << lossless;
        QByteArray twelveBits = jpeg;
        // Offset 4 skips the two marker bytes and the two length bytes and lands on the sample
        // precision, normally 8.
        twelveBits[twelveBits.indexOf("\xFF\xC0") + 4] = 12;
        QTest::newRow("12-bit jpeg") << twelveBits;
        QByteArray noWidth = jpeg;
        const qsizetype frame = noWidth.indexOf("\xFF\xC0");
        // In the frame header the precision is at offset 4, the height at 5 and 6, and the width
        // at 7 and 8.
        noWidth[frame + 7] = 0;
        noWidth[frame + 8] = 0;
        QTest::newRow("jpeg of width 0") << noWidth;
        QTest::newRow("png") << png;
        // The width occupies bytes 16 to 19 and the height 20 to 23, so this cut keeps the width
        // and loses the height.
        QTest::newRow("png cut in its header") << png.left(20);
        QByteArray badChecksum = png;
        // The header chunk's data ends at byte 28 and its checksum starts at 29. Flipping one bit
        // is certain to make it wrong.
        badChecksum[29] = char(badChecksum[29] ^ 1);
        QTest::newRow("png header checksum wrong") << badChecksum;
        QByteArray badDepth = png;
        // Byte 24 follows width and height and holds the bit depth; PNG allows 1, 2, 4, 8 and 16.
        // The checksum no longer matches either.
        badDepth[24] = 3;
        QTest::newRow("png bit depth 3") << badDepth;
    }
    void headerSizeAsTheReaderSees()
    {
        QFETCH(QByteArray, bytes);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize expected = reader.size();
        const CodedImage image(bytes);
        // An invalid size from the reader becomes -1 by -1, as CodedImage reports an unknown size.
        // QSize counts 0 as valid, so a reader's 0 would have to be matched as it is.
        QCOMPARE(QSize(image.width, image.height), expected.isValid() ? expected : QSize(-1, -1));
    }

    // The depth and palette size a FLAC picture block records are the decoded image's, also
    // where a JPEG's header gives them without decoding.
    void depthAsTheDecoderGives_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray jpeg = encoded("JPEG", 31, 17);
        QTest::newRow("jpeg") << jpeg;
        QTest::newRow("grey jpeg") << [] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            pixels(5, 6).convertToFormat(QImage::Format_Grayscale8).save(&buffer, "JPEG");
            return bytes;
        }();
        QTest::newRow("jpeg cut in its scan") << jpeg.left(jpeg.size() - 20);
        // FF D9 is the end marker: the file is closed properly but holds no pixel data.
        QTest::newRow("jpeg without a scan") << jpeg.left(jpeg.indexOf("\xFF\xDA")) + QByteArray("\xFF\xD9");
        QTest::newRow("png") << encoded("PNG", 7, 3);
        // Has a palette, so this row expects a colour count other than 0.
        QTest::newRow("indexed png") << [] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            pixels(4, 4).convertToFormat(QImage::Format_Indexed8).save(&buffer, "PNG");
            return bytes;
        }();
        QTest::newRow("no image") << QByteArray("not a picture at all");
    }
    void depthAsTheDecoderGives()
    {
        QFETCH(QByteArray, bytes);
        QImage decoded;
        // Where decoding fails, decoded stays null and both of its counts are 0, which depth()
        // must then return too.
        decoded.loadFromData(bytes);
        const CodedImage::Depth depth = CodedImage(bytes).depth();
        // Bit planes are not stored bits: a colour JPEG decodes to RGB32, which has 24 planes in
        // 32 bits, and a grey one has 8.
        QCOMPARE(depth.bitPlanes, decoded.bitPlaneCount());
        QCOMPARE(depth.colours, decoded.colorCount());
    }

    void setFormatReencodes()
    {
        CodedImage image(encoded("JPEG"));
        image.setFormat("PNG");
        QCOMPARE(image.format, QString("PNG"));
        QCOMPARE(image.suffix(), QString("png"));
        QCOMPARE(image.formatCode(), QString("PNG"));
        // Looks at the bytes themselves, since a changed format name alone would satisfy the
        // checks above.
        QVERIFY(image.bytes().startsWith("\x89PNG"));
        QCOMPARE(image.image().size(), QSize(3, 2));
    }

    // The reader names the format of the new bytes; a JPEG quality that the reader cannot
    // report is kept.
    void encodeWithFormatName_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("format");
        QTest::newRow("JPG") << "JPG"
                             << "JPEG";
        QTest::newRow("jpeg") << "jpeg"
                              << "JPEG";
        QTest::newRow("none means JPEG") << ""
                                         << "JPEG";
        QTest::newRow("png") << "png"
                             << "PNG";
    }
    void encodeWithFormatName()
    {
        QFETCH(QString, requested);
        QFETCH(QString, format);
        const CodedImage image(pixels(), requested, 90);
        QCOMPARE(image.format, format);
        QCOMPARE(image.suffix(), format == "JPEG" ? QString("jpg") : QString("png"));
        // Quality is checked for JPEG rows alone; the png row makes no statement about it.
        if (format == "JPEG")
            QCOMPARE(image.quality, 90);
    }

    void failedEncodingLeavesEmptyImage_data()
    {
        QTest::addColumn<QImage>("source");
        QTest::addColumn<QString>("format");
        QTest::newRow("null image") << QImage() << "PNG";
        QTest::newRow("no writer for the format") << pixels() << "XYZ";
    }
    void failedEncodingLeavesEmptyImage()
    {
        QFETCH(QImage, source);
        QFETCH(QString, format);
        // Starts from a valid picture, so the checks show that a failed setImage() drops the old
        // bytes, format and size, and does not take over the quality 80 either.
        CodedImage image(encoded("PNG"));
        image.setImage(source, format, 80);
        QVERIFY(image.isEmpty());
        QVERIFY(image.format.isNull());
        QCOMPARE(image.quality, -1);
        QCOMPARE(image.width, -1);
    }

    void bytesThatAreNoImageKeepTheFormat()
    {
        CodedImage image(encoded("PNG"));
        image.setData("not a picture at all");
        QCOMPARE(image.width, -1);
        QCOMPARE(image.height, -1);
        // The earlier format survives because the new bytes name none; an image constructed
        // directly from such text has no format. Unlike after a failed setImage(), the bytes are
        // kept.
        QCOMPARE(image.format, QString("PNG"));
        QCOMPARE(image.bytes(), QByteArray("not a picture at all"));
        QVERIFY(image.image().isNull());
    }

    void variantsCompareBytesOnly()
    {
        const QByteArray bytes = encoded("JPEG");
        const CodedImage plain(bytes);
        QCOMPARE(plain.quality, -1);
        CodedImage rated(pixels(), "PNG", 80);
        rated.setData(QByteArray(bytes)); // the JPEG reader has a quality option: 80 is kept
        QCOMPARE(rated.quality, 80);
        const QVariant a = QVariant::fromValue(plain);
        const QVariant b = QVariant::fromValue(rated);
        const QVariant other = QVariant::fromValue(CodedImage(pixels(), "JPEG", 40));
        // The two hold the same JPEG bytes but differ in quality, -1 against 80, and still compare
        // equal.
        QVERIFY(a == b);
        QVERIFY(a != other);
        // The same pairs are compared again through variantsEqual(), which must agree with
        // QVariant's own operator.
        installVariantHandler(true);
        QVERIFY(variantsEqual(a, b));
        QVERIFY(!variantsEqual(a, other));
        installVariantHandler(false);
        QCOMPARE(QMetaType::fromName("CodedImage"), QMetaType::fromType<CodedImage>());
    }

    void preferredWriterFormats()
    {
        const QStringList preferred = preferredImageWriterFormats();
        QStringList expected;
        // The order of this list matters, as the lists are compared element by element. Formats
        // without an installed writer are left out, so the test does not depend on optional
        // plugins; JPEG and PNG are demanded separately below.
        for (const QString name : {"JPEG", "PNG", "TIFF", "GIF", "BMP"})
            if (supportedImageWriterFormats().contains(name, Qt::CaseInsensitive))
                expected << name;
        QCOMPARE(preferred, expected);
        QVERIFY(preferred.contains("JPEG") && preferred.contains("PNG"));
        QVERIFY(supportedImageReaderFormats().contains("png"));
    }
};

// Runs with a QCoreApplication: QImage and its readers and writers work without a window system.
QTEST_GUILESS_MAIN(TestImages)
#include "tst_images.moc"
