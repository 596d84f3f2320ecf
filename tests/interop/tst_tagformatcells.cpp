// Every cell of the tag-format table (which tag types a save writes, keeps or removes) on a
// file of each type that offers it: a title-only save with the cell at Write, Keep and
// Remove, the rest at their defaults, and what the file holds afterwards read by mutagen and
// exiftool.

#include <QtTest>

#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/text/resourcepackage.h"
#include "libcore/text/textcatalogue.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiostream.h"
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

const char *const id3v1Script = R"PY(
import sys
title = sys.argv[2].encode('latin-1')
with open(sys.argv[1], 'ab') as f:
    f.write(b'TAG' + title.ljust(30, b'\0') + bytes(94) + b'\xff')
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

// Every tag of a file by where it stands, each as key -> texts: "id3" the ID3v2 tag (the chunk
// of a Wave or AIFF file), "v1" the ID3v1 tag, "ape" the APE tag, "main" the container's own.
const char *const tagsScript = R"PY(
import sys, json
import mutagen
from mutagen.apev2 import APEv2
from mutagen.id3 import ID3
from mutagen.id3._id3v1 import find_id3v1
def texts(v):
    if hasattr(v, 'text'):
        return [str(t) for t in v.text]
    if type(v).__name__ == 'APETextValue':
        return list(v)
    if isinstance(v, list):
        return [x for i in v for x in texts(i)]
    if isinstance(v, tuple):
        return ['/'.join(str(x) for x in v)]
    if hasattr(v, 'value') and not isinstance(v, (str, bytes)):
        return [str(v.value)]
    return [str(v)]
def items(tags):
    out = {}
    if tags is not None:
        pairs = tags.items() if hasattr(tags, 'items') else list(tags)
        for k, v in pairs:
            out.setdefault(k.replace('\0', ''), []).extend(texts(v))
    return out
path, container = sys.argv[1], sys.argv[2]
out = {}
try:
    if container in ('wav', 'aiff'):
        tags = mutagen.File(path).tags
        if tags is not None:
            out['id3'] = items(tags)
    else:
        out['id3'] = items(ID3(path, load_v1=False))
except mutagen.MutagenError:
    pass
with open(path, 'rb') as f:
    frames, offset = find_id3v1(f)
if frames is not None:
    out['v1'] = items(frames)
try:
    out['ape'] = items(APEv2(path))
except mutagen.MutagenError:
    pass
if container not in ('mpeg', 'wav', 'aiff'):
    f = mutagen.File(path)
    if f is not None:
        out['main'] = items(f.tags)
print(json.dumps(out))
)PY";

// The first text of each key of each tag of tagsScript, as "tag|key" -> text.
QMap<QString, QString> firstTexts(const QString &path, const QString &container, QString *errors)
{
    QByteArray out;
    QByteArray err;
    if (!run(python, {"-c", tagsScript, path, container}, &out, &err)) {
        *errors += QStringLiteral("mutagen failed: ") + QString::fromUtf8(err);
        return {};
    }
    QMap<QString, QString> result;
    const QJsonObject tags = QJsonDocument::fromJson(out).object();
    for (auto tag = tags.begin(); tag != tags.end(); ++tag) {
        const QJsonObject keys = tag.value().toObject();
        for (auto it = keys.begin(); it != keys.end(); ++it)
            result.insert(tag.key() + u'|' + it.key(), it.value().toArray().at(0).toString());
    }
    return result;
}

// Tags that another program put around a file: an ID3v2 tag in front, an APE tag behind, two
// ID3v2 tags one after the other in front.
const char *const frontId3Script = R"PY(
import sys
from mutagen.id3 import ID3, TIT2, TALB
t = ID3()
t.add(TIT2(encoding=3, text='Id3 title'))
t.add(TALB(encoding=3, text='Id3 Album'))
t.save(sys.argv[1])
)PY";

const char *const frontId3PrivateScript = R"PY(
import sys
from mutagen.id3 import ID3, TIT2, TALB, PRIV
t = ID3()
t.add(TIT2(encoding=3, text='Id3 title'))
t.add(TALB(encoding=3, text='Id3 Album'))
t.add(PRIV(owner='melo.test', data=b'private'))
t.save(sys.argv[1], v2_version=3)
)PY";

const char *const apeBehindScript = R"PY(
import sys
from mutagen.apev2 import APEv2
t = APEv2()
t['Title'] = 'Ape title'
t['Album Artist'] = 'Ape Album Artist'
t.save(sys.argv[1])
)PY";

const char *const twoId3Script = R"PY(
import sys
from mutagen.id3 import ID3, COMM, TRCK, TIT2
def tag(frames, name):
    open(name, 'wb').close()
    t = ID3()
    for frame in frames:
        t.add(frame)
    t.save(name, v2_version=3, padding=lambda info: 0)
    return open(name, 'rb').read()
first = tag([COMM(encoding=3, lang='eng', desc='', text='First comment'), TRCK(encoding=3, text='3/12')],
            sys.argv[1] + '.first')
second = tag([TIT2(encoding=3, text='Second title')], sys.argv[1] + '.second')
audio = open(sys.argv[1], 'rb').read()
open(sys.argv[1], 'wb').write(first + second + audio)
)PY";

// An ID3v1 tag as another program appends it.
QByteArray id3v1Tag(const QByteArray &title, const QByteArray &artist)
{
    const auto field = [](QByteArray text, int width) {
        text.resize(width, '\0');
        return text;
    };
    return "TAG" + field(title, 30) + field(artist, 30) + field({}, 30) + field("1999", 4) + field({}, 30)
        + char(255);
}

bool appendBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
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

// The genre alone set and saved with the default settings.
void saveGenre(const QString &path)
{
    AudioFile file(path);
    file.readTags(0, true);
    file.tag(0)->removeItems(GenreTagItem::Type);
    file.tag(0)->addItem(new GenreTagItem(QStringLiteral("Jazz")));
    file.writeTags(0);
}

QString firstValue(const AudioTag *tag, int itemType)
{
    const TagItem *item = tag ? tag->item(itemType) : nullptr;
    return item ? item->toString() : QString();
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
        // Another program's tag behind a container goes, its values into the container's tags.
        for (const auto &[fileType, taker] :
             {std::pair{2, VorbisComment}, std::pair{3, VorbisComment}, std::pair{5, Asf}, std::pair{6, Mp4},
              std::pair{13, Id3v2}, std::pair{14, Id3v2}}) {
            QTest::newRow(
                qPrintable(fileKinds().at(kindOf(fileType)).name + QStringLiteral(", ID3v1 behind")))
                << kindOf(fileType) << QString::fromLatin1(id3v1Script) << none << int(Id3v1) << int(taker);
        }
        QTest::newRow("flac, APE behind")
            << kindOf(3) << QString::fromLatin1(apeScript) << none << int(Ape) << int(VorbisComment);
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
        QVERIFY2(held.value(removed) == oldTitle && held.value(taker) != oldTitle,
                 qPrintable(describe(held) + errors));
        saveGenre(path);
        held = titles(path, container, &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        QVERIFY2(!held.contains(removed), qPrintable(describe(held)));
        QVERIFY2(held.value(taker) == oldTitle, qPrintable(describe(held)));
    }

    // A tag with room for one title (an AIFF text chunk, a Wave file's INFO list, ID3v1) beside
    // one that holds another: the title typed replaces the first one shown, and the tag of one
    // value takes it, whatever the other tag holds and whatever the row's other cells say. A
    // save of the genre alone leaves each tag the title it held.
    void oneValueTagsTakeTheFirst_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("home");
        QTest::addColumn<QList<TagTypeOption>>("written");
        QTest::addColumn<bool>("typed");
        using namespace TagType;
        const QList<TagTypeOption> defaults;
        const QList<TagTypeOption> aiffAlone{{Aiff, TagTypeMode::Write}, {Id3v2, TagTypeMode::Remove}};
        const QList<TagTypeOption> infoAlone{{RiffInfo, TagTypeMode::Write}, {Id3v2, TagTypeMode::Remove}};
        for (const bool typed : {true, false}) {
            const char *saved = typed ? "title typed" : "genre saved";
            QTest::addRow("aiff text chunk, %s", saved) << kindOf(14) << int(Aiff) << defaults << typed;
            QTest::addRow("aiff text chunk, ID3v2 removed, %s", saved)
                << kindOf(14) << int(Aiff) << aiffAlone << typed;
            QTest::addRow("wav INFO, %s", saved) << kindOf(13) << int(RiffInfo) << defaults << typed;
            QTest::addRow("wav INFO, ID3v2 removed, %s", saved)
                << kindOf(13) << int(RiffInfo) << infoAlone << typed;
            QTest::addRow("mp3 ID3v1, %s", saved) << kindOf(1) << int(Id3v1) << defaults << typed;
        }
    }

    void oneValueTagsTakeTheFirst()
    {
        QFETCH(int, kind);
        QFETCH(int, home);
        QFETCH(QList<TagTypeOption>, written);
        QFETCH(bool, typed);
        const FileKind fileKind = fileKinds().at(kind);
        const QString container = QString::fromLatin1(fileKind.name);
        const QString path = m_dir.filePath(QStringLiteral("first-%1-%2-%3-%4.%5")
                                                .arg(container)
                                                .arg(home)
                                                .arg(written.size())
                                                .arg(int(typed))
                                                .arg(QString::fromLatin1(fileKind.suffix)));
        QVERIFY(makeFile(fileKind, path));
        // The tag of one value holds the old title, the ID3v2 tag another.
        const QString otherTitle = QStringLiteral("Other title");
        TaggingSettings all;
        for (TagTypeOption &option : all.writtenTagTypes[fileKind.fileType])
            option.mode = TagTypeMode::Write;
        saveTitle(path, oldTitle, all);
        TaggingSettings homeKept = all;
        for (TagTypeOption &option : homeKept.writtenTagTypes[fileKind.fileType]) {
            if (option.tagType == home)
                option.mode = TagTypeMode::Keep;
        }
        saveTitle(path, otherTitle, homeKept);
        QString errors;
        QMap<int, QString> held = titles(path, container, &errors);
        QVERIFY2(held.value(home) == oldTitle && held.value(TagType::Id3v2) == otherTitle,
                 qPrintable(describe(held) + errors));

        {
            AudioFile file(path);
            file.readTags(0, true);
            QCOMPARE(file.tag(0)->items(TitleTagItem::Type).size(), 2);
            if (typed)
                QCOMPARE(file.tag(0)->setItemValue(TitleTagItem::Type, newTitle, 0), 0);
            else
                QVERIFY(file.tag(0)->setItemValue(GenreTagItem::Type, QStringLiteral("Jazz")) >= 0);
            if (!written.isEmpty())
                file.taggingSettings.edit().writtenTagTypes[fileKind.fileType] = written;
            file.writeTags(0);
        }
        held = titles(path, container, &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        QVERIFY2(held.value(home) == (typed ? newTitle : oldTitle), qPrintable(describe(held)));
        // An ID3v2 tag written holds the title typed first, or the one it held.
        QVERIFY2(!held.contains(TagType::Id3v2) || held.value(TagType::Id3v2) == (typed ? newTitle : otherTitle),
                 qPrintable(describe(held)));
        AudioFile again(path);
        again.readTags(0, true);
        QCOMPARE(firstValue(again.tag(0), TitleTagItem::Type),
                 typed || !held.contains(TagType::Id3v2) ? (typed ? newTitle : oldTitle) : otherTitle);
    }

    // Another program's ID3v1 tag behind a container: the container's values come first, so a
    // save of another field leaves its fields of one value as they were; the ID3v1 tag's
    // values go in after the container's, and it goes.
    void ownTagFirst_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("artistKey");
        QTest::newRow("m4a") << kindOf(6) << QStringLiteral("main|\u00a9ART");
        QTest::newRow("wma") << kindOf(5) << "main|Author";
        QTest::newRow("flac") << kindOf(3) << "main|artist";
        QTest::newRow("ogg") << kindOf(2) << "main|artist";
        QTest::newRow("wav") << kindOf(13) << "id3|TPE1";
        QTest::newRow("aiff") << kindOf(14) << "id3|TPE1";
    }

    void ownTagFirst()
    {
        QFETCH(int, kind);
        QFETCH(QString, artistKey);
        const FileKind fileKind = fileKinds().at(kind);
        const QString container = QString::fromLatin1(fileKind.name);
        const QString path =
            m_dir.filePath(QStringLiteral("own-first.%1").arg(QString::fromLatin1(fileKind.suffix)));
        QFile::remove(path);
        QVERIFY(makeFile(fileKind, path));
        const QString ownTitle = QStringLiteral("Own title");
        const QString ownArtist = QStringLiteral("Own artist");
        {
            AudioFile file(path);
            file.readTags(0, true);
            file.tag(0)->addItem(new TitleTagItem(ownTitle));
            file.tag(0)->addItem(new ArtistTagItem(ownArtist));
            file.writeTags(0);
        }
        QVERIFY(appendBytes(path, id3v1Tag("V1 title", "V1 artist")));
        {
            AudioFile file(path);
            file.readTags(0, true);
            QCOMPARE(file.tag(0)->items(TitleTagItem::Type).size(), 2);
            QCOMPARE(firstValue(file.tag(0), TitleTagItem::Type), ownTitle);
            QCOMPARE(firstValue(file.tag(0), ArtistTagItem::Type), ownArtist);
        }
        saveGenre(path);
        QString errors;
        const QMap<QString, QString> tags = firstTexts(path, container, &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        QCOMPARE(tags.value(artistKey), ownArtist);
        QVERIFY(!tags.contains(QStringLiteral("v1|TIT2")));
        AudioFile again(path);
        again.readTags(0, true);
        QCOMPARE(firstValue(again.tag(0), TitleTagItem::Type), ownTitle);
        QCOMPARE(firstValue(again.tag(0), ArtistTagItem::Type), ownArtist);
        QStringList titles;
        for (const TagItem *item : again.tag(0)->items(TitleTagItem::Type))
            titles.append(item->toString());
        QVERIFY2(titles.contains(QStringLiteral("V1 title")), qPrintable(titles.join(u'/')));
    }

    // A save with a title typed removes another program's loose tag only where the tags written
    // take its values; otherwise the tag stays holding only the values that have no field in
    // them, unchanged, and the log says which way it went.
    // Expected: "tag|key=text" for the first text read after the save, "tag|key=" for none.
    void looseTags_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<TagTypeOption>>("written");
        QTest::addColumn<QStringList>("expected");
        // What the log says of the loose tags: "kept", "removed", or nothing (the file's own).
        QTest::addColumn<QString>("logged");
        using namespace TagType;
        const QList<TagTypeOption> defaults;
        const QString frontId3 = QString::fromLatin1(frontId3Script);
        const QString apeBehind = QString::fromLatin1(apeBehindScript);
        QTest::newRow("flac, ID3v2 in front, written")
            << kindOf(3) << frontId3 << defaults
            << QStringList{"id3|TALB=", "main|album=Id3 Album", "main|title=" + newTitle} << "removed";
        QTest::newRow("flac, ID3v2 in front, Vorbis comment kept")
            << kindOf(3) << frontId3 << QList<TagTypeOption>{{VorbisComment, TagTypeMode::Keep}}
            << QStringList{"id3|TALB=Id3 Album", "id3|TIT2="} << "kept";
        QTest::newRow("flac, ID3v2 in front, Vorbis comment removed")
            << kindOf(3) << frontId3 << QList<TagTypeOption>{{VorbisComment, TagTypeMode::Remove}}
            << QStringList{"id3|TALB=Id3 Album", "main|album="} << "kept";
        QTest::newRow("wav, APE behind, written")
            << kindOf(13) << apeBehind << defaults
            << QStringList{"ape|Title=", "id3|TPE2=Ape Album Artist", "id3|TIT2=" + newTitle} << "removed";
        // INFO has no album artist.
        QTest::newRow("wav, APE behind, INFO alone")
            << kindOf(13) << apeBehind
            << QList<TagTypeOption>{{RiffInfo, TagTypeMode::Write}, {Id3v2, TagTypeMode::Remove}}
            << QStringList{"ape|Album Artist=Ape Album Artist", "ape|Title=", "id3|TPE2="} << "kept";
        // A Vorbis comment has no field for a private frame.
        QTest::newRow("flac, ID3v2 in front with a private frame, written")
            << kindOf(3) << QString::fromLatin1(frontId3PrivateScript) << defaults
            << QStringList{"id3|PRIV:melo.test:private=PRIV(owner='melo.test', data=b'private')", "id3|TALB=",
                           "id3|TIT2=", "main|album=Id3 Album", "main|title=" + newTitle}
            << "kept";
        QTest::newRow("mp3, two ID3v2 tags in front")
            << kindOf(1) << QString::fromLatin1(twoId3Script) << defaults
            << QStringList{"id3|COMM::eng=First comment", "id3|TRCK=3/12", "id3|TIT2=" + newTitle} << "";
        QTest::newRow("flac, two ID3v2 tags in front")
            << kindOf(3) << QString::fromLatin1(twoId3Script) << defaults
            << QStringList{"id3|TIT2=", "main|comment=First comment", "main|title=" + newTitle} << "removed";
    }

    void looseTags()
    {
        QFETCH(int, kind);
        QFETCH(QString, script);
        QFETCH(QList<TagTypeOption>, written);
        QFETCH(QStringList, expected);
        QFETCH(QString, logged);
        const FileKind fileKind = fileKinds().at(kind);
        const QString container = QString::fromLatin1(fileKind.name);
        const QString path =
            m_dir.filePath(QStringLiteral("loose.%1").arg(QString::fromLatin1(fileKind.suffix)));
        QFile::remove(path);
        QVERIFY(makeFile(fileKind, path));
        QByteArray errors;
        QVERIFY2(run(python, {"-c", script, path}, nullptr, &errors), errors.constData());
        const QString audio = audioMd5(path);

        BufferedLogger logger;
        {
            AudioFile file(path);
            file.readTags(0, true);
            QVERIFY(file.tag(0));
            QVERIFY(file.tag(0)->setItemValue(TitleTagItem::Type, newTitle, 0) >= 0);
            if (!written.isEmpty())
                file.taggingSettings.edit().writtenTagTypes[fileKind.fileType] = written;
            file.writeTags(0);
        }
        QString readErrors;
        const QMap<QString, QString> tags = firstTexts(path, container, &readErrors);
        QVERIFY2(readErrors.isEmpty(), qPrintable(readErrors));
        QStringList found;
        for (const QString &entry : std::as_const(expected)) {
            const QString key = entry.section(u'=', 0, 0);
            found.append(key + u'=' + tags.value(key));
        }
        QCOMPARE(found, expected);
        QCOMPARE(logger.containsCode(AudioStreamLooseTagKeptTextId), logged == QLatin1String("kept"));
        QCOMPARE(logger.containsCode(AudioStreamLooseTagRemovedTextId), logged == QLatin1String("removed"));
        QCOMPARE(audioMd5(path), audio);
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
    static int kindOf(int fileType)
    {
        const QList<FileKind> kinds = fileKinds();
        for (int k = 0; k < kinds.size(); ++k) {
            if (kinds.at(k).fileType == fileType)
                return k;
        }
        return -1;
    }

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
