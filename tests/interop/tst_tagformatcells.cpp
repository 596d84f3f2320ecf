// Every cell of the tag-format table (which tag types a save writes, keeps or removes) on a
// file of each type that offers it: a title-only save with the cell at Write, Keep and
// Remove, the rest at their defaults, and what the file holds afterwards read by mutagen and
// exiftool.

#include <QtTest>

#include "libcore/log/exception.h"
#include "libcore/text/resourcepackage.h"
#include "libcore/text/textcatalogue.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/support_bytebuilder.h"
#include "libtagging/support_codecheaders.h"
#include "support_interop.h"

#include "shared/support_skip.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

Q_DECLARE_METATYPE(QList<TagTypeOption>)

using namespace interop;

namespace {

const QString oldTitle = QStringLiteral("Old title");
const QString newTitle = QStringLiteral("New title");

// The title each tag type holds, by our tag type id; a tag type that is absent, or holds no
// title, has no entry. Mutagen reads the ID3, APE, Vorbis, ASF and MP4 tags, exiftool the
// Lyrics3 tag, RIFF INFO and the AIFF text chunks, which mutagen does not read.
const char *const titlesScript = R"PY(
import sys, json
import mutagen
from mutagen.apev2 import APEv2
from mutagen.id3 import ID3
from mutagen.id3._id3v1 import find_id3v1
container = sys.argv[1]
def text(value):
    if isinstance(value, list):
        value = value[0] if value else ''
    return str(getattr(value, 'value', value))
def titles(path):
    out = {}
    try:
        if container in ('wav', 'aiff'):
            tags = mutagen.File(path).tags
        else:
            tags = ID3(path, load_v1=False)
        if tags is not None:
            out['3'] = str(tags['TIT2'].text[0]) if 'TIT2' in tags else ''
    except mutagen.MutagenError:
        pass
    with open(path, 'rb') as f:
        frames, offset = find_id3v1(f)
    if frames is not None:
        out['2'] = str(frames['TIT2'].text[0]) if 'TIT2' in frames else ''
    try:
        ape = APEv2(path)
        out['5'] = str(ape['Title']) if 'Title' in ape else ''
    except mutagen.MutagenError:
        pass
    if container in ('ogg', 'flac', 'spx', 'wma', 'm4a'):
        f = mutagen.File(path)
        key = {'wma': 'Title', 'm4a': '\xa9nam'}.get(container, 'title')
        if f.tags is not None and len(f.tags.keys()):
            out[{'wma': '7', 'm4a': '8'}.get(container, '6')] = text(f.tags[key]) if key in f.tags else ''
    return out
print(json.dumps({path: titles(path) for path in sys.argv[2:]}))
)PY";

// By path, the titles of files of one container; read in one run of each reader.
QMap<QString, QMap<int, QString>> titlesOf(const QStringList &paths, const QString &container,
                                           QString *errors)
{
    QMap<QString, QMap<int, QString>> result;
    QByteArray out;
    QByteArray err;
    if (!run(python, QStringList{"-c", titlesScript, container} + paths, &out, &err)) {
        *errors += QStringLiteral("mutagen failed: ") + QString::fromUtf8(err);
        return result;
    }
    const QJsonObject files = QJsonDocument::fromJson(out).object();
    for (auto file = files.begin(); file != files.end(); ++file) {
        const QJsonObject object = file.value().toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            result[file.key()].insert(it.key().toInt(), it.value().toString());
    }
    // Only these hold what exiftool is asked for; it refuses some of the others.
    if (container != QLatin1String("mpeg") && container != QLatin1String("wav")
        && container != QLatin1String("aiff"))
        return result;
    if (!run(QStringLiteral("exiftool"), QStringList{"-j", "-G1", "-a"} + paths, &out, &err)) {
        *errors += QStringLiteral("exiftool failed: ") + QString::fromUtf8(err);
        return result;
    }
    const QList<std::pair<int, QString>> groups{{TagType::Lyrics3, QStringLiteral("Lyrics3:")},
                                                {TagType::RiffInfo, QStringLiteral("RIFF:")},
                                                {TagType::Aiff, QStringLiteral("AIFF:")}};
    const QStringList textKeys{QStringLiteral("Title"), QStringLiteral("Name"),
                               QStringLiteral("ExtendedTrackTitle")};
    for (const QJsonValue &file : QJsonDocument::fromJson(out).array()) {
        const QJsonObject info = file.toObject();
        const QString path = info.value(QStringLiteral("SourceFile")).toString();
        for (const auto &[tagType, group] : groups) {
            for (const QString &key : textKeys) {
                if (info.contains(group + key))
                    result[path].insert(tagType, info.value(group + key).toVariant().toString());
            }
        }
    }
    return result;
}

QMap<int, QString> titles(const QString &path, const QString &container, QString *errors)
{
    return titlesOf({path}, container, errors).value(path);
}

// One file type of the table: how a file of it is made (a Debian encoder, or the bytes of a
// codec header where Debian has none) and the container name the readers go by.
struct FileKind {
    int fileType;
    const char *name;
    const char *suffix;
    QStringList make;
    QByteArray header;
};

QList<FileKind> fileKinds()
{
    const auto ffmpeg = [](const QStringList &codec) {
        return QStringList{"ffmpeg", "-v", "error", "-i", "{src}"} + codec + QStringList{"{out}"};
    };
    return {
        {1, "mpeg", "mp3", {"lame", "--silent", "{src}", "{out}"}, {}},
        {2, "ogg", "ogg", {"oggenc", "-Q", "-o", "{out}", "{src}"}, {}},
        {3, "flac", "flac", {"flac", "-s", "-o", "{out}", "{src}"}, {}},
        {4, "spx", "spx", {"speexenc", "{speech}", "{out}"}, {}},
        {5, "wma", "wma", ffmpeg({"-c:a", "wmav2"}), {}},
        {6, "m4a", "m4a", ffmpeg({"-c:a", "aac"}), {}},
        {7, "ape", "ape", {}, monkeysNew(3990, 52, 2000, 73728, 1000, 10).leftJustified(4096, '\0')},
        {8, "mpc", "mpc", {"mpcenc", "--silent", "{src}", "{out}"}, {}},
        {9, "wv", "wv", {"wavpack", "-q", "{src}", "-o", "{out}"}, {}},
        {10, "ofr", "ofr", {}, optimFrogHeader().leftJustified(4096, '\0')},
        {11,
         "tak",
         "tak",
         {},
         ByteBuilder()
             .ascii("tBaK")
             .raw(takStreamInfo(88200, 44100 - 6000, 8, 1, false))
             .u8(0)
             .padTo(4096)
             .bytes},
        {12, "tta", "tta", ffmpeg({"-c:a", "tta"}), {}},
        {13, "wav", "wav", ffmpeg({"-c:a", "pcm_s16le"}), {}},
        {14, "aiff", "aiff", ffmpeg({"-c:a", "pcm_s16be"}), {}},
        {16, "aac", "aac", ffmpeg({"-c:a", "aac", "-f", "adts"}), {}},
    };
}

// Another tagger's tag put on the file: an APE tag at its end, an ID3v2 tag in front.
const char *const apeScript = R"PY(
import sys
from mutagen.apev2 import APEv2
t = APEv2()
t['Title'] = sys.argv[2]
t.save(sys.argv[1])
)PY";

const char *const id3Script = R"PY(
import sys
from mutagen.id3 import ID3, TIT2
t = ID3()
t.add(TIT2(encoding=3, text=sys.argv[2]))
t.save(sys.argv[1])
)PY";

// The top-level boxes of an MP4 file, the item list and every "free" box, by their path.
const char *const boxesScript = R"PY(
import sys
from mutagen.mp4 import Atoms
def walk(atoms, prefix):
    for atom in atoms:
        path = prefix + atom.name.decode('latin-1')
        if not prefix or atom.name in (b'free', b'ilst'):
            print(path)
        if atom.children:
            walk(atom.children, path + '.')
walk(Atoms(open(sys.argv[1], 'rb')).atoms, '')
)PY";

QStringList boxes(const QString &path)
{
    QByteArray out;
    if (!run(python, {"-c", boxesScript, path}, &out))
        return {QStringLiteral("<failed>")};
    return QString::fromLatin1(out).split(u'\n', Qt::SkipEmptyParts);
}

QString modeName(int mode)
{
    static const char *const names[] = {"write", "keep", "remove"};
    return QString::fromLatin1(names[mode]);
}

// Saves the title alone with the settings, as an edit in the program does.
void saveTitle(const QString &path, const QString &title, const TaggingSettings &settings)
{
    AudioFile file(path);
    file.readTags(0, true);
    file.tag(0)->removeItems(TitleTagItem::Type);
    file.tag(0)->addItem(new TitleTagItem(title));
    file.taggingSettings = settings;
    file.writeTags(0);
}

} // namespace

class TestTagFormatCells : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_source;
    QString m_speech;
    // By file type: the file holding every tag type of its row, each with the old title.
    QMap<int, QString> m_start;
    QString m_missing;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (qEnvironmentVariableIsSet("MELO_KEEP_INTEROP_FILES")) {
            m_dir.setAutoRemove(false);
            qInfo() << "files kept in" << m_dir.path();
        }
        // The names of tag types in the rows and messages.
        registerResourceFiles({QStringLiteral("libcore.rcc"), QStringLiteral("libtagging.rcc")});
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        TextCatalogue::applyLanguage(english, english);
        QStringList tools{QStringLiteral("ffmpeg"), QStringLiteral("exiftool")};
        for (const FileKind &kind : fileKinds()) {
            if (!kind.make.isEmpty() && !tools.contains(kind.make.first()))
                tools.append(kind.make.first());
        }
        for (const QString &tool : tools) {
            if (!hasTool(tool))
                m_missing += tool + QLatin1Char(' ');
        }
        if (!hasMutagen())
            m_missing += QStringLiteral("python3-mutagen");
        if (!m_missing.isEmpty())
            return;
        m_source = m_dir.filePath(QStringLiteral("source.wav"));
        m_speech = m_dir.filePath(QStringLiteral("speech.wav"));
        QVERIFY(run("ffmpeg",
                    {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.3", "-ac", "2", "-ar",
                     "44100", m_source}));
        QVERIFY(run("ffmpeg", {"-v", "error", "-i", m_source, "-ac", "1", "-ar", "16000", m_speech}));
    }

    void init()
    {
        if (!m_missing.isEmpty())
            MELO_SKIP_TOOL(QStringLiteral("not installed (scripts/setup installs them): ") + m_missing);
    }

    void cells_data()
    {
        QTest::addColumn<int>("kind");
        const QList<FileKind> kinds = fileKinds();
        for (int k = 0; k < kinds.size(); ++k)
            QTest::newRow(kinds.at(k).name) << k;
    }

    // Each cell of the file type's row at Write, Keep and Remove, the others at their
    // defaults: the cell's mode decides alone what becomes of its tag type (written with the
    // new title, kept with the old one, or gone), and the save goes through whatever the
    // others do. The readers go over the row's files at once.
    void cells()
    {
        QFETCH(int, kind);
        const FileKind fileKind = fileKinds().at(kind);
        const QString container = QString::fromLatin1(fileKind.name);
        const QString start = startFile(fileKind);
        QVERIFY(!start.isEmpty());

        struct Cell {
            int tagType;
            int mode;
            QString path;
        };
        QList<Cell> cells;
        QStringList problems;
        for (const TagTypeOption &option : FileType::defaultTagTypeOptions(fileKind.fileType)) {
            for (int mode : {TagTypeMode::Write, TagTypeMode::Keep, TagTypeMode::Remove}) {
                const Cell cell{option.tagType, mode,
                                m_dir.filePath(QStringLiteral("%1-%2-%3.%4")
                                                   .arg(container)
                                                   .arg(option.tagType)
                                                   .arg(mode)
                                                   .arg(QString::fromLatin1(fileKind.suffix)))};
                const QString name = AudioTag::tagTypeName(cell.tagType) + u' ' + modeName(mode);
                QFile::remove(cell.path);
                QVERIFY(QFile::copy(start, cell.path));
                TaggingSettings settings;
                for (TagTypeOption &other : settings.writtenTagTypes[fileKind.fileType]) {
                    if (other.tagType == cell.tagType)
                        other.mode = mode;
                }
                try {
                    saveTitle(cell.path, newTitle, settings);
                    cells.append(cell);
                } catch (const Exception &e) {
                    problems.append(QStringLiteral("%1: the save failed: %2").arg(name, e.message()));
                }
            }
        }
        QStringList paths;
        for (const Cell &cell : std::as_const(cells))
            paths.append(cell.path);
        QString errors;
        const QMap<QString, QMap<int, QString>> found = titlesOf(paths, container, &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        for (const Cell &cell : std::as_const(cells)) {
            const QMap<int, QString> held = found.value(cell.path);
            // A Vorbis comment removed leaves a header without fields, which the codec needs.
            const bool right = cell.mode == TagTypeMode::Write ? held.value(cell.tagType) == newTitle
                : cell.mode == TagTypeMode::Keep               ? held.value(cell.tagType) == oldTitle
                                                               : !held.contains(cell.tagType);
            if (!right)
                problems.append(
                    QStringLiteral("%1 %2: tags found: %3")
                        .arg(AudioTag::tagTypeName(cell.tagType), modeName(cell.mode), describe(held)));
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // What a default save removes besides the user's change, as the README lists it: the
    // tag goes, its title is found in the tag that takes its values.
    void defaultSaveRemovals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<TagTypeOption>>("written");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("taker");
        const auto kindOf = [](int fileType) {
            const QList<FileKind> kinds = fileKinds();
            for (int k = 0; k < kinds.size(); ++k) {
                if (kinds.at(k).fileType == fileType)
                    return k;
            }
            return -1;
        };
        using namespace TagType;
        const QList<TagTypeOption> none;
        QTest::newRow("mp3, Lyrics3v2") << kindOf(1) << QString()
                                        << QList<TagTypeOption>{{Id3v1, TagTypeMode::Write},
                                                                {Id3v2, TagTypeMode::Remove},
                                                                {Lyrics3, TagTypeMode::Write},
                                                                {Ape, TagTypeMode::Remove}}
                                        << int(Lyrics3) << int(Id3v2);
        QTest::newRow("mp3, APE") << kindOf(1) << QString::fromLatin1(apeScript) << none << int(Ape)
                                  << int(Id3v2);
        QTest::newRow("flac, ID3v2 in front")
            << kindOf(3) << QString::fromLatin1(id3Script) << none << int(Id3v2) << int(VorbisComment);
        QTest::newRow("tta, APE") << kindOf(12) << QString::fromLatin1(apeScript) << none << int(Ape)
                                  << int(Id3v2);
        for (int fileType : {7, 8, 9, 10}) {
            QTest::newRow(qPrintable(fileKinds().at(kindOf(fileType)).name + QStringLiteral(", ID3v1")))
                << kindOf(fileType) << QString()
                << QList<TagTypeOption>{{Id3v1, TagTypeMode::Write}, {Ape, TagTypeMode::Remove}} << int(Id3v1)
                << int(Ape);
        }
    }

    void defaultSaveRemovals()
    {
        QFETCH(int, kind);
        QFETCH(QString, script);
        QFETCH(QList<TagTypeOption>, written);
        QFETCH(int, removed);
        QFETCH(int, taker);
        const FileKind fileKind = fileKinds().at(kind);
        const QString container = QString::fromLatin1(fileKind.name);
        const QString path = m_dir.filePath(QStringLiteral("default-%1-%2.%3")
                                                .arg(container)
                                                .arg(removed)
                                                .arg(QString::fromLatin1(fileKind.suffix)));
        QVERIFY(makeFile(fileKind, path));
        if (!script.isEmpty()) {
            QByteArray errors;
            QVERIFY2(run(python, {"-c", script, path, oldTitle}, nullptr, &errors), errors.constData());
        } else {
            TaggingSettings settings;
            settings.writtenTagTypes[fileKind.fileType] = written;
            saveTitle(path, oldTitle, settings);
        }
        QString errors;
        QMap<int, QString> held = titles(path, container, &errors);
        QVERIFY2(held.value(removed) == oldTitle && !held.contains(taker),
                 qPrintable(describe(held) + errors));
        {
            AudioFile file(path);
            file.readTags(0, true);
            file.tag(0)->removeItems(GenreTagItem::Type);
            file.tag(0)->addItem(new GenreTagItem(QStringLiteral("Jazz")));
            file.writeTags(0);
        }
        held = titles(path, container, &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        QVERIFY2(!held.contains(removed), qPrintable(describe(held)));
        QVERIFY2(held.value(taker) == oldTitle, qPrintable(describe(held)));
    }

    // An M4A file's top-level "free" box goes; the padding is a "free" box in the item
    // list's "meta" box.
    void defaultSaveDropsTopLevelFreeBox()
    {
        const QString path = m_dir.filePath(QStringLiteral("default-free.m4a"));
        QVERIFY(
            run("ffmpeg", {"-v", "error", "-i", m_source, "-c:a", "aac", "-movflags", "+faststart", path}));
        QCOMPARE(boxes(path), QStringList({"ftyp", "moov", "moov.udta.meta.ilst", "free", "mdat"}));
        {
            AudioFile file(path);
            file.readTags(0, true);
            file.tag(0)->addItem(new GenreTagItem(QStringLiteral("Jazz")));
            file.writeTags(0);
        }
        QCOMPARE(boxes(path),
                 QStringList({"ftyp", "moov", "moov.udta.meta.ilst", "moov.udta.meta.free", "mdat"}));
    }

private:
    static QString describe(const QMap<int, QString> &held)
    {
        QStringList parts;
        for (auto it = held.begin(); it != held.end(); ++it)
            parts.append(QStringLiteral("%1=\"%2\"").arg(AudioTag::tagTypeName(it.key()), it.value()));
        return parts.join(QStringLiteral(", "));
    }

    // A file of the kind without tags of ours: the encoder's, or the codec header's bytes.
    bool makeFile(const FileKind &kind, const QString &path) const
    {
        if (kind.make.isEmpty()) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(kind.header) == kind.header.size();
        }
        QStringList command;
        for (QString part : kind.make)
            command.append(part.replace(QLatin1String("{src}"), m_source)
                               .replace(QLatin1String("{speech}"), m_speech)
                               .replace(QLatin1String("{out}"), path));
        QByteArray errors;
        if (!run(command.first(), command.mid(1), nullptr, &errors)) {
            qWarning() << command.first() << "failed:" << errors;
            return false;
        }
        return true;
    }

    // The file of the kind with every tag type of its row, each holding the old title, made
    // once; checked by the readers so that Keep and Remove have something to act on.
    QString startFile(const FileKind &kind)
    {
        if (m_start.contains(kind.fileType))
            return m_start.value(kind.fileType);
        const QString path =
            m_dir.filePath(QStringLiteral("start-%1.%2")
                               .arg(QString::fromLatin1(kind.name), QString::fromLatin1(kind.suffix)));
        if (!makeFile(kind, path))
            return {};
        TaggingSettings settings;
        for (TagTypeOption &option : settings.writtenTagTypes[kind.fileType])
            option.mode = TagTypeMode::Write;
        saveTitle(path, oldTitle, settings);
        QString errors;
        const QMap<int, QString> held = titles(path, QString::fromLatin1(kind.name), &errors);
        for (const TagTypeOption &option : settings.writtenTagTypes.value(kind.fileType)) {
            if (held.value(option.tagType) != oldTitle) {
                qWarning() << "the start file lacks" << AudioTag::tagTypeName(option.tagType)
                           << describe(held) << errors;
                return {};
            }
        }
        m_start.insert(kind.fileType, path);
        return path;
    }
};

QTEST_GUILESS_MAIN(TestTagFormatCells)
#include "tst_tagformatcells.moc"
