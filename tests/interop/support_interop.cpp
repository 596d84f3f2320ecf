/*
 * Starts external programs and turns what they print into values that the interoperability tests
 * can compare. Every call ends in runIn, which enforces the time limits and judges the exit; run
 * passes the test's own environment and runKid3 a private home. On top of these, the mutagen and
 * ffprobe readers parse JSON, the audio hashes come from ffmpeg, and the kid3 functions build
 * command lists and match the printed lines to fields by position. Most failures come back as
 * data, under a "<failed>" key or text, so that a failing comparison shows the program's own
 * message.
 */
#include "support_interop.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

namespace interop {

namespace {

// Prints one JSON object of key -> list of texts. Pictures, binary APE values and MP4 covers
// become "picture:<md5 of the image bytes>"; ID3 frames give their texts, MP4 pairs "n/m".
const char *const mutagenScript = R"PY(
import sys, json, hashlib, base64
import mutagen
from mutagen.id3 import Frame
from mutagen.apev2 import APEv2

def picture(data):
    return 'picture:' + hashlib.md5(data).hexdigest()

def texts(key, value):
    if isinstance(value, Frame):
        if key.startswith('APIC'):
            return [picture(value.data)]
        if hasattr(value, 'text'):
            return [str(t) for t in value.text]
        return [str(value)]
    if isinstance(value, list):
        return [t for v in value for t in texts(key, v)]
    if isinstance(value, tuple):
        return ['/'.join(str(x) for x in value)]
    kind = type(value).__name__
    if kind == 'MP4Cover':
        return [picture(bytes(value))]
    if kind == 'MP4FreeForm':
        return [bytes(value).decode('utf-8', 'replace')]
    if kind == 'APETextValue':
        return list(value)
    if kind == 'APEBinaryValue':
        data = value.value
        return [picture(data[data.index(b'\0') + 1:] if b'\0' in data else data)]
    if kind == 'ASFByteArrayAttribute' and key == 'WM/Picture':
        data = value.value
        # type, size, mime and description as UTF-16 strings ending in two zero bytes
        at = 5
        for _ in range(2):
            while data[at:at + 2] != b'\0\0':
                at += 2
            at += 2
        return [picture(data[at:])]
    if kind.startswith('ASF'):
        return [str(value.value)]
    if key.lower() == 'metadata_block_picture':
        from mutagen.flac import Picture
        return [picture(Picture(base64.b64decode(value)).data)]
    return [str(value)]

path, view = sys.argv[1], sys.argv[2]
tags = None
pictures = []
if view == 'ape':
    try:
        tags = APEv2(path)
    except mutagen.MutagenError:
        tags = None
else:
    f = mutagen.File(path)
    if f is not None:
        tags = f.tags
        pictures = getattr(f, 'pictures', None) or []
out = {}
if tags is not None:
    pairs = tags.items() if hasattr(tags, 'items') else list(tags)
    for key, value in pairs:
        # A comment frame without a language has NULs in its key.
        out.setdefault(key.replace('\0', ''), []).extend(texts(key, value))
for p in pictures:
    out.setdefault('pictures', []).append(picture(p.data))
print(json.dumps(out, ensure_ascii=True, sort_keys=True))
)PY";

// Runs the program to its end in the environment, or in the test's own when it is empty.
bool runIn(const QProcessEnvironment &environment, const QString &program, const QStringList &arguments,
           QByteArray *out, QByteArray *errors)
{
    QProcess process;
    // A QProcess given no environment inherits that of the test, which is what run relies on.
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Fails for a program that is missing or cannot be executed; out and errors are then left as
    // they were.
    if (!process.waitForStarted(10000))
        return false;
    // While waiting, QProcess collects both output channels, so a program that prints a lot does
    // not block on a full pipe.
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to be gone, so that the QProcess is not destroyed while its
        // program still runs.
        process.waitForFinished(5000);
        return false;
    }
    // Both channels are handed over before the exit is judged, so a caller also gets the messages
    // of a program that failed.
    if (out)
        *out = process.readAllStandardOutput();
    if (errors)
        *errors = process.readAllStandardError();
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The get commands are issued in this order and kid3Parsed assigns the printed lines by the same
// order. The list's size is also the number of lines expected.
const QStringList kid3Fields{QStringLiteral("title"), QStringLiteral("artist"), QStringLiteral("album"),
                             QStringLiteral("track")};

} // namespace

bool runKid3(const QStringList &commands, const QStringList &paths, QByteArray *out, QByteArray *errors)
{
    // Made on the first call and shared by the later ones; the folder is removed when the program
    // ends.
    static QTemporaryDir home;
    // Starts from the full environment, since PATH is still needed to find kid3-cli.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    // Set besides HOME, because a value inherited from the user would take precedence over the one
    // derived from HOME.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    QStringList arguments;
    // Each command needs a "-c" of its own, and the files follow last: two commands and one file
    // give -c A -c B file.
    for (const QString &command : commands)
        arguments << QStringLiteral("-c") << command;
    return runIn(environment, QStringLiteral("kid3-cli"), arguments + paths, out, errors);
}

bool run(const QString &program, const QStringList &arguments, QByteArray *out, QByteArray *errors)
{
    return runIn(QProcessEnvironment(), program, arguments, out, errors);
}

bool hasTool(const QString &program)
{
    // A name with a slash is tested as a file, as for the python path; a bare name such as "lame"
    // is searched for on PATH.
    if (program.contains(QLatin1Char('/')))
        return QFileInfo(program).isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool hasMutagen()
{
    // Python is started for this check once per test program, and not at all when the interpreter
    // is missing.
    static const bool present = hasTool(python) && run(python, {"-c", "import mutagen"});
    return present;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened and an empty file both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString audioMd5(const QString &path)
{
    QByteArray out;
    QByteArray errors;
    // Mapping only the audio streams keeps embedded covers out of the hash, and hashing decoded
    // samples makes it independent of the tags around them.
    if (!run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-"}, &out,
             &errors))
        return QStringLiteral("<failed> ") + QString::fromUtf8(errors);
    return QString::fromLatin1(out).trimmed();
}

QStringList audioMd5s(const QStringList &paths)
{
    QStringList arguments{"-v", "error"};
    for (const QString &path : paths)
        arguments << QStringLiteral("-i") << path;
    // Each file gets an output of its own on stdout. For two files the arguments end in -map 0:a
    // -f md5 - -map 1:a -f md5 -, which should print two lines.
    for (qsizetype i = 0; i < paths.size(); ++i)
        arguments << QStringLiteral("-map") << QStringLiteral("%1:a").arg(i) << QStringLiteral("-f")
                  << QStringLiteral("md5") << QStringLiteral("-");
    QByteArray out;
    if (run(QStringLiteral("ffmpeg"), arguments, &out)) {
        const QStringList lines = QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The shared run counts only if it gave exactly one hash per file; otherwise the lines
        // could not be matched to the paths.
        if (lines.size() == paths.size()
            && std::all_of(lines.cbegin(), lines.cend(),
                           [](const QString &line) { return line.startsWith(QLatin1String("MD5=")); }))
            return lines;
    }
    // One bad file fails the shared run, so each is decoded alone and only the bad ones give a
    // "<failed>" text.
    QStringList each;
    for (const QString &path : paths)
        each.append(audioMd5(path));
    return each;
}

QString pictureKey(const QByteArray &bytes)
{
    // Must stay the same text as picture() in the script above, prefix and lower-case hex
    // included, or equal images would compare as different.
    return QStringLiteral("picture:")
        + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QMap<QString, QStringList> mutagenTags(const QString &path, MutagenView view)
{
    QByteArray out;
    QByteArray errors;
    const QString viewName = view == MutagenView::Ape ? QStringLiteral("ape") : QStringLiteral("file");
    // After "-c" and the script, python passes the remaining arguments on as sys.argv[1] and
    // sys.argv[2], the path and the view.
    if (!run(python, {"-c", mutagenScript, path, viewName}, &out, &errors))
        return {{QStringLiteral("<failed>"), {QString::fromUtf8(errors)}}};
    QMap<QString, QStringList> result;
    // Output that is not a JSON object gives an empty map here, the same as a file without tags.
    const QJsonObject object = QJsonDocument::fromJson(out).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        QStringList values;
        for (const QJsonValue &value : it.value().toArray())
            values.append(value.toString());
        result.insert(it.key(), values);
    }
    return result;
}

ProbeResult ffprobe(const QString &path)
{
    // Until ok is set at the end, an empty result means that ffprobe failed and not that the file
    // has no tags.
    ProbeResult result;
    QByteArray out;
    if (!run(QStringLiteral("ffprobe"),
             {"-v", "error", "-show_entries",
              "format_tags:stream_tags:stream=codec_type:stream_disposition=attached_pic", "-of", "json",
              path},
             &out))
        return result;
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    // Names are lower-cased and a later insert replaces an earlier one: a TITLE of an audio stream
    // overrides a title of the container, which is added first.
    auto addTags = [&result](const QJsonObject &tags) {
        for (auto it = tags.begin(); it != tags.end(); ++it)
            result.tags.insert(it.key().toLower(), it.value().toString());
    };
    addTags(root.value("format").toObject().value("tags").toObject());
    for (const QJsonValue &stream : root.value("streams").toArray()) {
        const QJsonObject object = stream.toObject();
        // Cover streams are only counted. Their own tags stay out, since a title given to the
        // picture would replace that of the audio.
        if (object.value("disposition").toObject().value("attached_pic").toInt() == 1)
            ++result.attachedPictures;
        else if (object.value("codec_type").toString() == QLatin1String("audio"))
            addTags(object.value("tags").toObject());
    }
    result.ok = true;
    return result;
}

QByteArray pngImage(int seed)
{
    // The seed shifts red by 7 and green by 1 per step, modulo 256. With seed 1 the pixel at x 2,
    // y 3 is (69, 88, 30); seeds 256 apart give the same image.
    QImage image(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, qRgb((x * 31 + seed * 7) % 256, (y * 29 + seed) % 256, (x * y * 5) % 256));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool hasKid3()
{
    return hasTool(QStringLiteral("kid3-cli"));
}

namespace {
// One command per field, such as "get title 2" for tag "2".
QStringList kid3GetCommands(const QString &tag)
{
    QStringList commands;
    for (const QString &field : kid3Fields)
        commands.append(QStringLiteral("get %1 %2").arg(field, tag));
    return commands;
}

// kid3-cli's own quoting: single quotes, a quote inside escaped with a backslash.
QString kid3Quoted(QString text)
{
    // Backslashes are doubled first; in the other order, those added before quotes would be
    // doubled too. The text it's becomes 'it\'s'.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return u'\'' + text + u'\'';
}

QStringList kid3SetCommands(const QString &tag, const QMap<QString, QString> &values)
{
    QStringList commands;
    // The map yields its keys in alphabetical order, so album is set before title. Only the value
    // is quoted; the field name goes in as it is.
    for (auto it = values.begin(); it != values.end(); ++it)
        commands.append(QStringLiteral("set %1 %2 %3").arg(it.key(), kid3Quoted(it.value()), tag));
    return commands;
}

QMap<QString, QString> kid3Parsed(const QByteArray &out)
{
    // One line per field while the tag exists, none at all when it does not.
    QStringList lines = QString::fromUtf8(out).split(QLatin1Char('\n'));
    // The final line break leaves an empty last piece: four printed lines split into five. Empty
    // output splits into one empty piece, so last() is valid there too.
    if (lines.last().isEmpty())
        lines.removeLast();
    QMap<QString, QString> result;
    if (lines.isEmpty())
        return result;
    // A value holding a line break would print a fifth line and shift the fields after it, so
    // another count is reported instead of guessed at.
    if (lines.size() != kid3Fields.size())
        return {{QStringLiteral("<failed>"), QStringLiteral("unexpected output: ") + QString::fromUtf8(out)}};
    for (int i = 0; i < kid3Fields.size(); ++i) {
        // A field that is empty in an existing tag gets no key, so it looks the same as one of a
        // missing tag.
        if (!lines.at(i).isEmpty())
            result.insert(kid3Fields.at(i), lines.at(i));
    }
    return result;
}
} // namespace

QMap<QString, QString> kid3Tags(const QString &path, const QString &tag)
{
    QByteArray out;
    QByteArray errors;
    if (!runKid3(kid3GetCommands(tag), {path}, &out, &errors))
        return {{QStringLiteral("<failed>"), QString::fromUtf8(errors)}};
    return kid3Parsed(out);
}

QMap<QString, QString> kid3TagsThenWrite(const QString &path, const QString &tag, const QString &other,
                                         const QMap<QString, QString> &values, bool *written, QString *errors)
{
    // The selection decides which file a command acts on: the reads run on path alone, then the
    // writes on other alone. Paths are quoted because they may hold spaces. Only the reads may
    // print, as kid3Parsed counts every line.
    const QStringList commands =
        QStringList{QStringLiteral("select none"), QStringLiteral("select ") + kid3Quoted(path)}
        + kid3GetCommands(tag)
        + QStringList{QStringLiteral("select none"), QStringLiteral("select ") + kid3Quoted(other)}
        + kid3SetCommands(tag, values);
    QByteArray out;
    if (runKid3(commands, {path, other}, &out, nullptr)) {
        *written = true;
        // Reached with written already true, even if the output then parses to a "<failed>" entry;
        // errors is left untouched.
        return kid3Parsed(out);
    }
    // Each alone, so that each failure is told as it is.
    const QMap<QString, QString> shown = kid3Tags(path, tag);
    *written = kid3Write(other, tag, values, errors);
    return shown;
}

bool kid3Write(const QString &path, const QString &tag, const QMap<QString, QString> &values, QString *errors)
{
    QByteArray out;
    QByteArray err;
    if (runKid3(kid3SetCommands(tag, values), {path}, &out, &err))
        return true;
    // Both channels are joined, so the message is kept whichever one kid3-cli used. On success
    // errors keeps its old content.
    if (errors)
        *errors = QString::fromUtf8(out + err);
    return false;
}

} // namespace interop
