// A save through a text encoding that cannot hold a value names each such value, whether the
// user changed it or not, once, with what was written instead.

#include <QtTest>

#include "libcore/log/bufferedlogger.h"
#include "libcore/log/logmessage.h"
#include "libcore/text/resourcepackage.h"
#include "libcore/text/textcatalogue.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/lossytextlog.h"
#include "libtagging/model/lyricstagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/taggingsettings.h"
#include "support_bytebuilder.h"

#include <QTemporaryDir>

namespace {

// Builds a small AIFF file in memory. COMM announces 2 channels, 10 sample frames and 16 bits, so
// SSND has to carry 10 * 2 * 2 = 40 bytes after its two 32-bit words. The FORM size counts the
// letters "AIFF" plus the chunks: 4 + 82 = 86.
QByteArray aiffFile()
{
    // Sizes are big-endian. No pad byte follows an odd payload, so payloads must have an even
    // length, as the 18 and 48 bytes below do.
    const auto chunk = [](const QByteArray &id, const QByteArray &payload) {
        return id + be32(quint32(payload.size())) + payload;
    };
    // 44100 Hz as an 80-bit extended number.
    const QByteArray rate = QByteArray::fromHex("400EAC44000000000000");
    const QByteArray body = chunk("COMM", be16(2) + be32(10) + be16(16) + rate)
        + chunk("SSND", be32(0) + be32(0) + QByteArray(40, 'a'));
    return "FORM" + be32(quint32(4 + body.size())) + "AIFF" + body;
}

QByteArray waveFile()
{
    // The values must agree: 2 channels of 16 bits make blocks of 4 bytes, and 44100 * 4 = 176400
    // bytes a second.
    const QByteArray format = ByteBuilder().le16(1).le16(2).le32(44100).le32(176400).le16(4).le16(16).bytes;
    const QByteArray body = "WAVE" + ByteBuilder().ascii("fmt ").le32(16).raw(format).bytes
        + ByteBuilder().ascii("data").le32(40).raw(QByteArray(40, 'a')).bytes;
    // No extra 4 is added as in aiffFile(), because body already starts with "WAVE".
    return "RIFF" + ByteBuilder().le32(quint32(body.size())).bytes + body;
}

// MPEG-1 layer 3, 128 kbit/s, 44100 Hz: frames of 417 bytes.
QByteArray mpegFile()
{
    // 144 * 128000 / 44100 is 417.96, and a frame without padding drops the fraction. With another
    // length the next header would not stand where a reader looks for it.
    return ByteBuilder().be32(0xFFFB9000).padTo(417).bytes.repeated(8);
}

// Each of the four texts has a character outside ISO 8859-1, so none passes through that encoding
// unchanged.
const QString title = QString::fromUtf8("\u00c6nima \u03a9");
// The space is the one character here that ISO 8859-1 can hold, so it is all that remains of the
// value when written, which namedOnce() checks.
const QString artist = QString::fromUtf8("\u0411\u044c\u043e\u0440\u043a \u03a9");
const QString album = QString::fromUtf8("Caf\u00e9 \u2615 M\u00fcller");
const QString lyrics = QString::fromUtf8("line one\n\u0441\u0442\u0440\u043e\u043a\u0430 two");

} // namespace

class TestLossyTexts : public QObject
{
    Q_OBJECT
private:
    // Shared by the rows. Each writes a file named after its data tag, so the tags must differ and
    // hold no slash.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        registerResourceFiles({QStringLiteral("libcore.rcc"), QStringLiteral("libtagging.rcc")});
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        TextCatalogue::applyLanguage(english, english);
    }

    // The setting column picks the branch in namedOnce() that changes the settings, and named
    // lists the values the second save must report. The first save must report none, whatever the
    // row.
    void namedOnce_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("tagName");
        QTest::addColumn<QStringList>("named");
        const QStringList all{title, artist, album, lyrics};
        QTest::newRow("aiff, ID3v2.2 in ISO 8859-1") << aiffFile() << "aiff"
                                                     << "aiff"
                                                     << "ID3v2.2" << all;
        QTest::newRow("wave, ID3v2.2 in ISO 8859-1") << waveFile() << "wav"
                                                     << "riff"
                                                     << "ID3v2.2" << all;
        QTest::newRow("mp3, ID3v2.2 in ISO 8859-1") << mpegFile() << "mp3"
                                                    << "id3v2"
                                                    << "ID3v2.2" << all;
        // ID3v1 has no lyrics field.
        QTest::newRow("mp3, ID3v1 in ISO 8859-1") << mpegFile() << "mp3"
                                                  << "id3v1"
                                                  << "ID3v1" << QStringList{title, artist, album};
        // An empty setting leaves the settings as constructed, so this row shows that no message
        // comes when the encodings can hold the texts.
        QTest::newRow("mp3, the default encodings")
            << mpegFile() << "mp3" << QString() << QString() << QStringList();
    }

    // A file saved with the default encodings holds every value; saved again with the genre
    // alone changed, through an encoding that cannot hold them, it names each value it could
    // not write as it was, once, with what was written.
    void namedOnce()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, suffix);
        QFETCH(QString, setting);
        QFETCH(QString, tagName);
        QFETCH(QStringList, named);
        const QString path = m_dir.filePath(QStringLiteral("%1.%2").arg(QTest::currentDataTag()).arg(suffix));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        TaggingSettings settings;
        if (setting == QLatin1String("aiff")) {
            settings.aiff.id3Version = 2;
            settings.aiff.id3TextEncoding = 0;
        } else if (setting == QLatin1String("riff")) {
            settings.riff.id3Version = 2;
            settings.riff.id3TextEncoding = 0;
        } else if (setting == QLatin1String("id3v2")) {
            settings.id3v2.version = 2;
            settings.id3v2.textEncoding = 0;
        } else if (setting == QLatin1String("id3v1")) {
            settings.id3v1.textEncoding = 0;
            // ID3v1 is the one type of these four that is still written, so no other of them can
            // add messages of its own.
            settings.writtenTagTypes[1] = {{TagType::Id3v1, TagTypeMode::Write},
                                           {TagType::Id3v2, TagTypeMode::Remove},
                                           {TagType::Lyrics3, TagTypeMode::Remove},
                                           {TagType::Ape, TagTypeMode::Remove}};
        }
        // Each pass opens the file anew, so the second works on what the first wrote to disk and
        // not on items left in memory.
        for (int save = 0; save < 2; ++save) {
            AudioFile audio(path);
            audio.readTags(0, true);
            AudioTag *tag = audio.tag(0);
            if (save == 0) {
                tag->addItem(new TitleTagItem(title));
                tag->addItem(new ArtistTagItem(artist));
                tag->addItem(new AlbumTagItem(album));
                tag->addItem(new LyricsTagItem(lyrics, QString()));
            }
            // Replacing the genre changes the tag while the four texts stay untouched in the
            // second pass. "Genre 0" and "Genre 1" are ASCII, so they are never lost.
            tag->removeItems(GenreTagItem::Type);
            tag->addItem(new GenreTagItem(QStringLiteral("Genre %1").arg(save)));
            if (save == 1)
                audio.taggingSettings = settings;
            // Created after the tags are read, so messages from reading cannot mix in.
            BufferedLogger logger;
            audio.writeTags(0);
            QStringList texts;
            for (const LogMessage &message : logger.messages()) {
                if (message.code != LossyTextLog::TextNotHeldTextId)
                    continue;
                QCOMPARE(message.level, Warning);
                // Argument 1 is the tag, 2 the encoding, 3 the value as it was and 4 what was
                // written for it.
                QCOMPARE(message.arguments.value(1).toString(), tagName);
                QCOMPARE(message.arguments.value(2).toString(), QStringLiteral("ISO 8859-1"));
                if (message.arguments.value(3).toString() == artist)
                    QCOMPARE(message.arguments.value(4).toString(), QStringLiteral(" "));
                texts.append(message.arguments.value(3).toString());
            }
            // Sorting makes the order of the messages irrelevant but keeps duplicates, so a value
            // reported twice makes the lists differ.
            QStringList expected = save == 1 ? named : QStringList();
            expected.sort();
            texts.sort();
            QCOMPARE(texts, expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestLossyTexts)
#include "tst_lossytexts.moc"
