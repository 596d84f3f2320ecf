/*
 * Runs prepareArtworkImage over generated gradient images under different artwork settings, and
 * checks the size, the format, whether the coded bytes were left alone, and which source pixel
 * came out at the top left. The settings live in the shared SettingsStore, so init puts it into a
 * known state before each test and each data row, and a row names just the keys it changes. Two
 * further tests cover a forced JPEG quality and input that cannot be decoded.
 */
#include <QImage>
#include <QTest>

#include "app/artwork/artworkpreparation.h"
#include "libcore/image/codedimage.h"
#include "libcore/settings/settingsstore.h"

namespace {
// Red counts the column and green the row, so that a crop shows where it started.
CodedImage gradient(int width, int height, const QString &format)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 0));
    }
    return CodedImage(image, format);
}
} // namespace

class TestArtworkPreparation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // QTest calls init before every data row too, so a setting made by one row cannot reach
        // the next.
        SettingsStore::reset();
        set("artwork/size/preferredSize", "500");
        set("artwork/size/forceSquare", "false");
        set("artwork/size/distort", "false");
        set("artwork/size/forcePreferredSize", "false");
        set("artwork/format/forcedFormat", "");
        set("artwork/format/forcedQuality", "-1");
    }

    void prepare_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("settings"); // key=value pairs
        QTest::addColumn<QSize>("expected");
        QTest::addColumn<QString>("expectedFormat");
        QTest::addColumn<bool>("sameBytes");
        QTest::addColumn<QPoint>("origin"); // where the result's first pixel came from

        const QStringList square{"artwork/size/forceSquare=true"};
        const QStringList none;
        const QPoint start(0, 0);
        QTest::newRow("nothing to do keeps the bytes")
            << QSize(300, 200) << "PNG" << square << QSize(300, 200) << "PNG" << true << start;
        // 1000 - 950 leaves 50 spare columns; half of them go on the left, so the first pixel has
        // red 25.
        QTest::newRow("wide crop from the middle")
            << QSize(1000, 950) << "PNG" << square << QSize(950, 950) << "PNG" << false << QPoint(25, 0);
        QTest::newRow("tall crop from the middle")
            << QSize(950, 1000) << "PNG" << square << QSize(950, 950) << "PNG" << false << QPoint(0, 25);
        // 51 of 1000 pixels is 5.1 %, just over the limit, so the bytes stay.
        QTest::newRow("more than 5 % off square stays")
            << QSize(1000, 949) << "PNG" << square << QSize(1000, 949) << "PNG" << true << start;
        // 1 of 20 pixels is 5 %, so the limit itself still counts. Half of one spare column rounds
        // down to 0, hence the start at column 0.
        QTest::newRow("exactly 5 % is squared")
            << QSize(20, 19) << "PNG" << square << QSize(19, 19) << "PNG" << false << start;
        // 5 % of 19 is less than one pixel, so a difference of 2 is too much.
        QTest::newRow("no tolerance for a small image")
            << QSize(19, 17) << "PNG" << square << QSize(19, 17) << "PNG" << true << start;
        QTest::newRow("square forcing off")
            << QSize(1000, 950) << "PNG" << none << QSize(1000, 950) << "PNG" << true << start;
        // Stretching cuts nothing off: 960 rows become 1000 and the corner pixel stays.
        QTest::newRow("distorted to the longer side")
            << QSize(1000, 960) << "PNG"
            << QStringList{"artwork/size/forceSquare=true", "artwork/size/distort=true"} << QSize(1000, 1000)
            << "PNG" << false << start;
        // The limit is the 500 from init; 800 * 500 / 1200 is 333.3, giving 333.
        const QStringList shrink{"artwork/size/forcePreferredSize=true"};
        QTest::newRow("shrunk keeping the aspect")
            << QSize(1200, 800) << "PNG" << shrink << QSize(500, 333) << "PNG" << false << start;
        QTest::newRow("smaller image never enlarged")
            << QSize(400, 300) << "PNG" << shrink << QSize(400, 300) << "PNG" << true << start;
        QTest::newRow("preferred size 0 disables the limit")
            << QSize(1200, 800) << "PNG"
            << QStringList{"artwork/size/forcePreferredSize=true", "artwork/size/preferredSize=0"}
            << QSize(1200, 800) << "PNG" << true << start;
        QTest::newRow("preferred size no number disables the limit")
            << QSize(1200, 800) << "PNG"
            << QStringList{"artwork/size/forcePreferredSize=true", "artwork/size/preferredSize=big"}
            << QSize(1200, 800) << "PNG" << true << start;
        // The order matters: squaring first gives 960x960 and then 500x500, while shrinking first
        // would give 500x480 and a square of 480.
        QTest::newRow("square then shrunk")
            << QSize(1000, 960) << "PNG"
            << QStringList{"artwork/size/forceSquare=true", "artwork/size/forcePreferredSize=true"}
            << QSize(500, 500) << "PNG" << false << QPoint(-1, -1);
        // JPEG is lossy, so the corner colour is no exact position; the origin of -1 skips that
        // check.
        QTest::newRow("JPEG kept as it is")
            << QSize(64, 48) << "JPEG" << none << QSize(64, 48) << "JPEG" << true << QPoint(-1, -1);
        QTest::newRow("JPEG forced to PNG")
            << QSize(64, 48) << "JPEG" << QStringList{"artwork/format/forcedFormat=PNG"} << QSize(64, 48)
            << "PNG" << false << QPoint(-1, -1);
        QTest::newRow("forced format the image has keeps the bytes")
            << QSize(64, 48) << "PNG" << QStringList{"artwork/format/forcedFormat=PNG"} << QSize(64, 48)
            << "PNG" << true << start;
    }
    void prepare()
    {
        QFETCH(QSize, source);
        QFETCH(QString, format);
        QFETCH(QStringList, settings);
        QFETCH(QSize, expected);
        QFETCH(QString, expectedFormat);
        QFETCH(bool, sameBytes);
        QFETCH(QPoint, origin);
        // Only the first equals sign separates, so a value may hold further ones.
        for (const QString &setting : std::as_const(settings))
            set(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        const CodedImage image = gradient(source.width(), source.height(), format);
        QCOMPARE(image.format, format);

        const CodedImage prepared = prepareArtworkImage(image);
        QCOMPARE(QSize(prepared.width, prepared.height), expected);
        QCOMPARE(prepared.format, expectedFormat);
        // Works both ways: a row with false fails if the bytes come back unchanged.
        QCOMPARE(prepared.bytes() == image.bytes(), sameBytes);
        if (origin.x() >= 0) {
            const QRgb first = prepared.image().pixel(0, 0);
            QCOMPARE(QPoint(qRed(first), qGreen(first)), origin);
        }
    }

    void forcedQuality()
    {
        const CodedImage image = gradient(64, 48, QStringLiteral("JPEG"));
        set("artwork/format/forcedQuality", "20");
        const CodedImage prepared = prepareArtworkImage(image);
        QCOMPARE(prepared.format, QStringLiteral("JPEG"));
        // Neither size nor format changes here, so the forced quality alone has to cause the new
        // coding.
        QVERIFY(prepared.bytes() != image.bytes());
        QVERIFY(prepared.bytes().size() < image.bytes().size());
    }

    void undecodableGivesEmpty()
    {
        QVERIFY(prepareArtworkImage(CodedImage(QByteArray("not an image"))).isEmpty());
        QVERIFY(prepareArtworkImage(CodedImage()).isEmpty());
    }

private:
    static void set(const QString &key, const QString &value)
    {
        // A failed QVERIFY leaves only this helper; the test is marked as failed but runs on.
        QVERIFY(SettingsStore::setValue(key, value));
    }
    static void set(const char *key, const char *value)
    {
        set(QString::fromLatin1(key), QString::fromLatin1(value));
    }
};

QTEST_GUILESS_MAIN(TestArtworkPreparation)
#include "tst_artworkpreparation.moc"
