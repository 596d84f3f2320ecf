// After a save the program shows the file's stored tags as the save read them back (or kept
// them); whatever that takes, they must be what a new read of the file finds: every tag and
// item, each value, each picture's bytes from where the file holds them now, and the records
// of where and how each tag is stored.

#include <QtTest>

#include <QTemporaryDir>

#include <memory>

#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/taggingsettings.h"
#include "shared/support_tools.h"

namespace {
const QString python = QStringLiteral("/usr/bin/python3");

// Tags as another tagger leaves them: python3-mutagen writes them after the encoder. MP3: an
// ID3v2 tag of the version given, with texts, a comment, lyrics, a user text and a cover; with
// "beside", an APE tag and an ID3v1 tag behind the audio too. FLAC and Ogg: a Vorbis comment
// with the same and a picture.
const char *const tagScript = R"PY(
import sys, base64
from mutagen.flac import FLAC, Picture
from mutagen.oggvorbis import OggVorbis
from mutagen.id3 import ID3, APIC, TIT2, TPE1, TALB, TRCK, COMM, USLT, TXXX
from mutagen.apev2 import APEv2
path, version, beside, cover = sys.argv[1], int(sys.argv[2]), sys.argv[3] == '1', base64.b64decode(sys.argv[4])
if path.endswith('.mp3'):
    tags = ID3()
    tags.add(TIT2(encoding=1, text='A title'))
    tags.add(TPE1(encoding=1, text=['An artist']))
    tags.add(TALB(encoding=1, text='An album'))
    tags.add(TRCK(encoding=0, text='3/12'))
    tags.add(COMM(encoding=1, lang='eng', desc='', text='A comment'))
    tags.add(USLT(encoding=1, lang='eng', desc='', text='Line one\nLine two'))
    tags.add(TXXX(encoding=1, desc='MOOD', text='Calm'))
    tags.add(APIC(encoding=0, mime='image/png', type=3, desc='front', data=cover))
    tags.save(path, v2_version=version, v1=2 if beside else 0)
    if beside:
        ape = APEv2()
        ape['Title'] = 'A title'
        ape['Conductor'] = 'A conductor'
        ape.save(path)
else:
    f = FLAC(path) if path.endswith('.flac') else OggVorbis(path)
    f['TITLE'] = 'A title'
    f['ARTIST'] = ['An artist', 'Another artist']
    f['ALBUM'] = 'An album'
    f['TRACKNUMBER'] = '3'
    f['COMMENT'] = 'A comment'
    f['LYRICS'] = 'Line one\nLine two'
    f['MOOD'] = 'Calm'
    p = Picture()
    p.type, p.mime, p.desc, p.data, p.width, p.height, p.depth = 3, 'image/png', 'front', cover, 96, 96, 24
    if path.endswith('.flac'):
        f.add_picture(p)
    else:
        f['METADATA_BLOCK_PICTURE'] = [base64.b64encode(p.write()).decode('ascii')]
    f.save()
)PY";

// The encoded file with its tags, its cover an image of 27 KiB (past the size a read takes
// apart from its tag); empty when a tool is missing.
QString makeFile(const QTemporaryDir &dir, const QString &name, int id3Version, bool beside)
{
    const QString path = dir.filePath(name);
    if (!encodeTone(path))
        return QString();
    const QStringList arguments{"-c",
                                QString::fromLatin1(tagScript),
                                path,
                                QString::number(id3Version),
                                beside ? "1" : "0",
                                QString::fromLatin1(noisePng(96, 7).toBase64())};
    return run(python, arguments) ? path : QString();
}

// What the program knows of a stored tag, one line per fact: its items as texts, each picture
// with its kind, description, size and the digest of the bytes read from the file now, and
// the values of its record but the raw bytes.
QStringList facts(const AudioTag *tag)
{
    QStringList lines;
    for (const TagItem *item : tag->itemList()) {
        lines.append(
            QStringLiteral("%1: %2").arg(item->type()).arg(item->toString(QStringLiteral("[data]"))));
        if (item->type() != TagItemType::Artwork)
            continue;
        const auto *artwork = static_cast<const ArtworkTagItem *>(item);
        const CodedImage &image = artwork->image();
        lines.append(
            QStringLiteral("  picture %1 '%2' %3 bytes, read as %4 %5x%6x%7/%8 (%9) %10, read now %11")
                .arg(artwork->pictureType)
                .arg(artwork->description)
                .arg(image.size())
                .arg(artwork->readMimeType)
                .arg(artwork->readSize.width)
                .arg(artwork->readSize.height)
                .arg(artwork->readSize.depth)
                .arg(artwork->readSize.colours)
                .arg(artwork->readSize.read)
                .arg(artwork->readFormatCode)
                .arg(QString::number(qHashBits(image.bytes().constData(), size_t(image.size())), 16)));
    }
    if (const TagInfo *info = tag->tagInfo()) {
        for (auto it = info->values.cbegin(); it != info->values.cend(); ++it) {
            if (it.key() == TagInfo::RawDataKey)
                continue;
            lines.append(QStringLiteral("  info %1 = %2").arg(it.key()).arg(QDebug::toString(*it)));
        }
    }
    return lines;
}

// Every stored tag by type (the combined one apart).
QMap<int, QStringList> storedFacts(const AudioStream &stream)
{
    QMap<int, QStringList> result;
    for (auto it = stream.tags().cbegin(); it != stream.tags().cend(); ++it) {
        if (it.key() != 0 && it.value())
            result.insert(it.key(), facts(it.value()));
    }
    return result;
}

void compareFacts(const QMap<int, QStringList> &shown, const QMap<int, QStringList> &fresh)
{
    QCOMPARE(shown.keys(), fresh.keys());
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
        QCOMPARE(shown.value(it.key()), it.value());
}

} // namespace

class TestSaveReadBack : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (!QFile::exists(python) || !run(python, {"-c", "import mutagen"}))
            MELO_SKIP_TOOL("python3-mutagen is not installed (scripts/setup installs it)");
    }

    void shownAsReadAgain_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id3Version");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<int>("apeMode");

        const int remove = int(TagTypeMode::Remove);
        QTest::newRow("MP3, ID3v2.3") << "v23.mp3" << 3 << false << remove;
        QTest::newRow("MP3, ID3v2.4") << "v24.mp3" << 4 << false << remove;
        // The APE tag goes at the first save, its values into the ID3 tags.
        QTest::newRow("MP3 with ID3v1 and APE, APE removed") << "apegone.mp3" << 3 << true << remove;
        // The APE tag stays beside the tags written, with the value they have no field for.
        QTest::newRow("MP3 with ID3v1 and APE, APE kept")
            << "apekept.mp3" << 4 << true << int(TagTypeMode::Keep);
        QTest::newRow("FLAC") << "a.flac" << 3 << false << remove;
        QTest::newRow("Ogg Vorbis") << "a.ogg" << 3 << false << remove;
    }

    // The first change moves the audio of a file without room in its tags, the second fits in
    // place; a new picture, an album and a removed comment, then the album alone.
    void shownAsReadAgain()
    {
        QFETCH(QString, name);
        QFETCH(int, id3Version);
        QFETCH(bool, beside);
        QFETCH(int, apeMode);

        const QString path = makeFile(m_dir, name, id3Version, beside);
        if (path.isEmpty())
            MELO_SKIP_TOOL("an encoder or python3-mutagen is missing (scripts/setup installs them)");

        AudioFile file(path);
        {
            TaggingSettings &settings = file.taggingSettings.edit();
            settings.id3v2.version = id3Version;
            QList<TagTypeOption> &mp3 = settings.writtenTagTypes[1];
            for (TagTypeOption &option : mp3) {
                if (option.tagType == TagType::Ape)
                    option.mode = apeMode;
            }
        }
        file.noteDiskState();
        file.readTags();
        QVERIFY(file.tag(0));
        if (beside)
            QVERIFY(file.tags().contains(TagType::Ape));

        const auto save = [&file](const std::function<void(AudioTag *)> &change) {
            change(file.tag(0));
            const std::unique_ptr<AudioFile> copy(file.workingCopy());
            copy->writeTags(0);
            const QMap<int, QStringList> readBack = storedFacts(*copy);
            std::unique_ptr<AudioTag> combined(copy->readBackCombinedTag());
            file.adoptSave(copy.get());
            file.noteDiskState();

            AudioFile fresh(file.filePath());
            fresh.taggingSettings = file.taggingSettings;
            fresh.readTags();
            const QMap<int, QStringList> again = storedFacts(fresh);
            compareFacts(readBack, again);
            if (QTest::currentTestFailed())
                return;
            compareFacts(storedFacts(file), again);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(combined);
            QCOMPARE(facts(combined.get()), facts(fresh.tag(0)));
        };

        save([](AudioTag *tag) {
            tag->setItemValue(TagItemType::Album, QStringLiteral("A longer album name than before"));
            tag->removeItems(TagItemType::Comment);
            tag->addItem(new ArtworkTagItem(CodedImage(noisePng(40, 11)), 4, QStringLiteral("back")));
        });
        if (QTest::currentTestFailed())
            return;
        save([](AudioTag *tag) {
            tag->setItemValue(TagItemType::Album, QStringLiteral("A longer album name than after"));
        });
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSaveReadBack)
#include "tst_savereadback.moc"
