/*
 * Makes real MP3 and FLAC fixtures, reads them back apart from their tags, and lets a test stop
 * work in the middle. encodeAudio turns seeded noise into a file, makeTaggedFile tags a copy of
 * it, and audioPayload and decodedAudioMd5 show whether the audio stayed the same afterwards. Two
 * of the loggers count messages of one code and act on the nth, by cancelling a progress or
 * killing the process; killedInChild runs such work in a fork so that the test itself lives on.
 * loadLibraryTestEnvironment has to run before trashedFilesFolder, which reads a variable it sets.
 */
#include "app/library/support_library.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

#include "libcore/log/exception.h"
#include "libcore/progress/progressobject.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/resourcepackage.h"
#include "libcore/text/textcatalogue.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "libtagging/support_tools.h"

void loadLibraryTestEnvironment()
{
    // Registered first, because the settings defaults below are read from a ":/" resource path.
    registerResourceFiles({QStringLiteral("libcore.rcc"), QStringLiteral("libgui.rcc"),
                           QStringLiteral("libtagging.rcc"), QStringLiteral("melotaxonic.rcc")});
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    TextCatalogue::applyLanguage(english, english);
    SettingsStore::loadDefaultsFile(QStringLiteral(":/melotaxonic/settings/defaults.xml"));
    SettingsStore::reset();
    // Second copies go to the desktop's trash: the test's own, inside its space.
    static QTemporaryDir home;
    // The folder is static, so it outlives this call and goes at exit; a second call sets the same
    // paths again.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("share"))));
    QDir().mkpath(home.filePath(QStringLiteral("share")));
    // The records of library moves and the journals of saves too: what one test leaves is
    // read by no other.
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.filePath(QStringLiteral("state"))));
}

QString trashedFilesFolder()
{
    return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Trash/files");
}

QString encodeAudio(const QString &folder, const QString &suffix, quint32 seed, int tenths)
{
    // Tenths of a second of quiet noise, 16-bit mono at 44.1 kHz.
    QByteArray samples(qsizetype(44100) / 10 * 2 * tenths, '\0');
    // A fixed seed gives the same samples on every run.
    QRandomGenerator random(seed);
    for (qsizetype i = 0; i < samples.size(); i += 2) {
        // bounded(2000) gives 0 to 1999, so samples lie between -1000 and 999. The low byte goes
        // first, as both encoders are told: -2 is 0xFFFE and is stored as FE FF.
        const qint16 value = qint16(int(random.bounded(2000)) - 1000);
        samples[i] = char(value & 0xFF);
        samples[i + 1] = char((value >> 8) & 0xFF);
    }
    const QString raw = QDir(folder).filePath(QStringLiteral("noise%1.raw").arg(seed));
    QFile file(raw);
    if (!file.open(QIODevice::WriteOnly) || file.write(samples) != samples.size())
        return {};
    file.close();
    // The length is in the name unless it is one tenth: seed 7 gives noise7.mp3, or noise7-30.mp3
    // for three seconds, so lengths do not overwrite each other.
    const QString out = QDir(folder).filePath(
        tenths == 1 ? QStringLiteral("noise%1.%2").arg(seed).arg(suffix)
                    : QStringLiteral("noise%1-%2.%3").arg(seed).arg(tenths).arg(suffix));
    // Stays false for a suffix other than mp3 and flac, which then gives an empty path.
    bool ok = false;
    if (suffix == QLatin1String("mp3")) {
        ok = run(QStringLiteral("lame"),
                 {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "-m", "m", "--signed", "--little-endian",
                  "-b", "32", "--noreplaygain", "-t", raw, out});
    } else if (suffix == QLatin1String("flac")) {
        ok = run(QStringLiteral("flac"),
                 {"--silent", "-f", "--force-raw-format", "--endian=little", "--sign=signed", "--channels=1",
                  "--bps=16", "--sample-rate=44100", raw, "-o", out});
    }
    QFile::remove(raw);
    return ok ? out : QString();
}

bool makeTaggedFile(const QString &encoded, const QString &path, const QMap<int, QVariant> &tags)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy does not overwrite, so an earlier fixture at the path has to go first.
    QFile::remove(path);
    if (!QFile::copy(encoded, path))
        return false;
    // A copy takes over the permissions of its source; these make it writable for its owner
    // whatever the source had.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    try {
        AudioFile file(path);
        // The file holds the tags given and nothing else: a tagging date of the moment of
        // writing would tell two fixtures apart when they are written a second apart.
        file.taggingSettings.edit().updateTaggingDate = false;
        auto *tag = new AudioTag;
        for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
            TagItem *item = TagItem::create(it.key(), tag);
            if (!item || !item->fromVariant(it.value()))
                return false;
            tag->addItem(item);
        }
        file.setTag(tag, 0);
        file.writeTags(0);
    } catch (const Exception &) {
        return false;
    }
    return true;
}

namespace {

// Reads a 24-bit big-endian number: 00 10 00 gives 4096. The casts to quint8 keep bytes from 0x80
// up from turning negative. The caller sees to it that three bytes are there.
quint32 be24(const QByteArray &bytes, qsizetype at)
{
    return (quint32(quint8(bytes[at])) << 16) | (quint32(quint8(bytes[at + 1])) << 8)
        | quint32(quint8(bytes[at + 2]));
}

} // namespace

QByteArray audioPayload(const QString &path)
{
    const QByteArray bytes = fileBytes(path);
    if (bytes.startsWith("fLaC")) {
        qsizetype at = 4;
        while (at + 4 <= bytes.size()) {
            // A FLAC block header is four bytes: the top bit marks the last block, and the other
            // three bytes give the length without the header. A first block of 34 bytes moves the
            // position from 4 to 42.
            const bool last = quint8(bytes[at]) & 0x80;
            at += 4 + be24(bytes, at + 1);
            if (last)
                break;
        }
        return bytes.mid(at);
    }
    qsizetype start = 0;
    if (bytes.startsWith("ID3") && bytes.size() >= 10) {
        // ID3v2 sizes use seven bits a byte: 00 00 02 01 is 2 * 128 + 1 = 257. The size leaves out
        // the 10-byte header, and the footer that flag 0x10 announces.
        const quint32 size = (quint32(bytes[6] & 0x7F) << 21) | (quint32(bytes[7] & 0x7F) << 14)
            | (quint32(bytes[8] & 0x7F) << 7) | quint32(bytes[9] & 0x7F);
        start = 10 + size + ((bytes[5] & 0x10) ? 10 : 0);
    }
    qsizetype end = bytes.size();
    if (end - start >= 128 && bytes.mid(end - 128, 3) == "TAG")
        end -= 128;
    // Padding of the ID3v2 tag is not audio.
    while (start < end && bytes[start] == '\0')
        ++start;
    return bytes.mid(start, end - start);
}

QByteArray decodedAudioMd5(const QString &path)
{
    // Decoding is what makes the tests slow: files whose audio bytes (and, for FLAC, stream
    // information) are the same decode the same, once per process.
    static QHash<QByteArray, QByteArray> decoded;
    const QByteArray bytes = fileBytes(path);
    // The first 42 bytes of a FLAC file are its marker, a block header and the stream information,
    // which audioPayload leaves out. The header's last-block bit is among them, so a change there
    // costs only another decoding.
    const QByteArray key = QCryptographicHash::hash((bytes.startsWith("fLaC") ? bytes.left(42) : QByteArray())
                                                        + audioPayload(path),
                                                    QCryptographicHash::Sha256);
    if (const auto it = decoded.constFind(key); it != decoded.cend())
        return *it;
    const QByteArray output =
        outputOf(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-"}).trimmed();
    const QByteArray md5 = output.startsWith("MD5=") ? output.mid(4) : QByteArray();
    // A failed decoding is not kept, so the next call tries again.
    if (!md5.isEmpty())
        decoded.insert(key, md5);
    return md5;
}

QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Hidden files are listed too, so a leftover dot file shows in a comparison; an empty folder
    // does not.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

QMap<QString, QByteArray> bytesBelow(const QString &folder)
{
    QMap<QString, QByteArray> bytes;
    for (const QString &relative : filesBelow(folder)) {
        QFile file(folder + QLatin1Char('/') + relative);
        // A file that cannot be opened is still entered, with the same empty bytes as an empty
        // file.
        bytes.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return bytes;
}

QStringList mutagenTags(const QString &path)
{
    const QByteArray output = outputOf(QStringLiteral("/usr/bin/python3"),
                                       {"-c",
                                        "import sys, mutagen\n"
                                        "f = mutagen.File(sys.argv[1], easy=True)\n"
                                        "for k in sorted((f.tags or {}).keys()):\n"
                                        "    print('%s=%s' % (k, '/'.join(f.tags[k])))\n",
                                        path});
    QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

QList<quint32> CollectingLogger::codes() const
{
    QList<quint32> result;
    for (const LogMessage &message : messages)
        result.append(message.code);
    return result;
}

int CollectingLogger::count(quint32 code) const
{
    return int(codes().count(code));
}

void LibraryCancellingLogger::log(const LogMessage &message)
{
    // The count moves only on the wanted code, and the equality makes it act once: with nth 2 the
    // third message does nothing.
    if (message.code == m_code && ++m_seen == m_nth)
        m_progress->cancel();
}

void KillingLogger::log(const LogMessage &message)
{
    // SIGKILL cannot be caught, so no destructor or cleanup runs and the files stay as the work
    // left them.
    if (message.code == m_code && ++m_seen == m_nth)
        ::kill(::getpid(), SIGKILL);
}

bool killedInChild(const std::function<void()> &work)
{
    // Text still buffered would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Work that returns ends in _exit, which skips static destructors: the child must not
        // delete the temporary home it shares with the parent.
        work();
        _exit(0);
    }
    // A failed fork, a normal end and a death by another signal all give false.
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status)
        && WTERMSIG(status) == SIGKILL;
}
