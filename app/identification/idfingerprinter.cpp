/*
 * Runs an external calculator over a list of audio files, several processes at a time, and
 * collects a duration and a fingerprint for each file that yields both. A process is a reusable
 * slot whose Run holds an index into m_paths, or a negative number when idle. Process signals
 * merely queue dispatchWork, which harvests ended runs and starts the next files, while checkRuns
 * kills overdue ones. Set the options first, then call startProcesses and waitForFinished, whose
 * event loop drives the work, and read the results last.
 */
#include "app/identification/idfingerprinter.h"
#include "app/identification/identificationtextids.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include "app/identification/idaudiofile.h"
#include "libcore/io/paths.h"
#include "libcore/log/logger.h"
#include "libcore/platform/platformservices.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/text/utf8textcodec.h"
#include "libtagging/model/audiofile.h"

#include <cmath>
#include <limits>

namespace {
// How often the wait looks at the clock and at the cancel state.
constexpr int CheckIntervalMs = 50;
// How much of the calculator's standard error is kept for the log.
constexpr qsizetype MaxErrorOutputBytes = 4096;
constexpr qsizetype MaxErrorMessageLength = 300;

QStringList pathsOf(const QList<IdAudioFile *> &files)
{
    QStringList paths;
    for (const IdAudioFile *file : files)
        paths.append(file->audioFile()->filePath());
    return paths;
}

// The last line the calculator wrote to standard error, for the log.
QString lastErrorLine(const QByteArray &errorOutput)
{
    const QStringList lines = QString::fromUtf8(errorOutput)
                                  .split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    // Searches from the end, because the last line that is not blank is the one wanted.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty())
            return line.left(MaxErrorMessageLength);
    }
    return QString();
}
} // namespace

// Reads KEY=value lines and ignores the rest. A repeated key overwrites the earlier value, and
// output that cannot be decoded gives an empty result.
IdFingerprintResult parseFingerprintOutput(const QByteArray &output)
{
    IdFingerprintResult result;
    const Utf8TextCodec *codec = Utf8TextCodec::instance();
    if (!codec->canDecode(output))
        return result;
    const QString text = codec->decodeOrNull(output);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QStringView key = QStringView(line).left(equals);
        // Splits at the first equals sign only, so "FINGERPRINT=AB=" keeps "AB=" as its value.
        const QString value = line.mid(equals + 1);
        if (key == u"DURATION") {
            bool ok = false;
            // "180" gives 180000 ms. The largest accepted value is 2147483 seconds, as one more
            // would overflow the int once multiplied; "180.5" is no integer and gives 0.
            const qlonglong seconds = value.toLongLong(&ok, 10);
            // A number that is no duration (negative, or too large for milliseconds) reads as none.
            result.durationMs = ok && seconds >= 0 && seconds <= std::numeric_limits<int>::max() / 1000
                ? int(seconds * 1000)
                : 0;
        } else if (key == u"FINGERPRINT") {
            result.fingerprint = value;
        }
    }
    return result;
}

// Stricter than the line format: the output must hold exactly one JSON object, blank lines aside.
// Any other line, or a second object, voids the whole output.
IdFingerprintResult parseWholeAudioOutput(const QByteArray &output)
{
    const Utf8TextCodec *codec = Utf8TextCodec::instance();
    if (!codec->canDecode(output))
        return {};
    QJsonObject object;
    int objects = 0;
    for (const QByteArray &line : output.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (!document.isObject())
            return {};
        object = document.object();
        ++objects;
    }
    const QJsonValue duration = object.value(QLatin1String("duration"));
    const QJsonValue fingerprint = object.value(QLatin1String("fingerprint"));
    // Also covers empty output, where no object was counted and both values are undefined.
    if (objects != 1 || !duration.isDouble() || !fingerprint.isString())
        return {};
    // Hundredths of a second, kept exactly as milliseconds.
    const double ms = duration.toDouble() * 1000;
    // Stated as a negated range so that a value failing every comparison, such as NaN, is refused
    // too.
    if (!(ms >= 0 && ms <= std::numeric_limits<int>::max()))
        return {};
    // Rounds because a product like 12.34 * 1000 may land just below 12340, and plain truncation
    // would then lose a millisecond.
    return IdFingerprintResult{int(std::llround(ms)), fingerprint.toString()};
}

QString fingerprintCalculatorPath()
{
    // Looks beside the application's executable and not on the search path.
    return withTrailingSlash(QCoreApplication::applicationDirPath()) + QStringLiteral("fp.calc");
}

// Blocks until the work is done or canceled. Files whose run gave no complete result are absent
// from the map.
QMap<IdAudioFile *, IdFingerprintResult> fingerprintFiles(const QList<IdAudioFile *> &files,
                                                          LinearProgressObject *progress)
{
    IdFingerprinter fingerprinter(files, progress);
    fingerprinter.startProcesses();
    fingerprinter.waitForFinished();
    return fingerprinter.results();
}

QMap<QString, IdFingerprintResult> fingerprintWholeAudio(const QStringList &paths,
                                                         LinearProgressObject *progress)
{
    IdFingerprinter fingerprinter(paths, progress);
    fingerprinter.setQuiet(true);
    // Must be set before work is dispatched: the flag picks both the calculator's arguments and
    // the parser, and the two have to agree.
    fingerprinter.setWholeAudio(true);
    fingerprinter.startProcesses();
    fingerprinter.waitForFinished();
    return fingerprinter.resultsByPath();
}

IdFingerprinter::IdFingerprinter(const QList<IdAudioFile *> &files, LinearProgressObject *progress,
                                 QObject *parent)
    : IdFingerprinter(pathsOf(files), progress, parent)
{
    // Runs parallel to m_paths, so one index serves both lists. With the path constructor it stays
    // empty.
    m_files = files;
}

IdFingerprinter::IdFingerprinter(const QStringList &paths, LinearProgressObject *progress, QObject *parent)
    : QObject(parent),
      m_paths(paths),
      m_progress(progress),
      m_calculatorPath(fingerprintCalculatorPath())
{
    // Queues indexes instead of paths. dispatchWork takes them from the end, so the last file
    // starts first.
    for (int i = 0; i < int(paths.size()); ++i)
        m_pendingFiles.append(i);
    m_clock.start();
    if (m_progress)
        m_progress->setMaximum(int(paths.size()));
}

IdFingerprinter::~IdFingerprinter()
{
    // Stops the calculators while m_processes still exists. Left to the QObject base class, the
    // child processes would be deleted after the members were gone.
    stopRuns();
    // The processes go before the bookkeeping their signals would reach.
    for (QProcess *process : m_processes.keys()) {
        process->disconnect(this);
        delete process;
    }
}

void IdFingerprinter::startProcesses()
{
    // Starts no more processes than there are files: 3 files on 8 threads give 3, and an empty
    // list gives none.
    const qsizetype count =
        std::min<qsizetype>(std::max(1, QThread::idealThreadCount()), m_pendingFiles.size());
    for (qsizetype i = 0; i < count; ++i) {
        auto *process = new QProcess(this);
        // A process that fails to start emits this signal but not finished. Without it the slot
        // would stay occupied and the wait would not end.
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError) {
            auto it = m_processes.find(process);
            if (it != m_processes.end() && it->file >= 0)
                it->failed = true;
            onProcessChanged();
        });
        connect(process, &QProcess::finished, this, &IdFingerprinter::onProcessChanged);
        // A calculator that floods its output is no calculator: stop it before it fills the memory.
        connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
            // Standard output stays unread until finishRun, so bytesAvailable measures what the
            // run has written so far.
            auto it = m_processes.find(process);
            if (it != m_processes.end() && it->file >= 0 && !it->outputTooLong
                && process->bytesAvailable() > MaxOutputBytes) {
                it->outputTooLong = true;
                process->kill();
            }
        });
        connect(process, &QProcess::readyReadStandardError, this, [this, process] {
            auto it = m_processes.find(process);
            // Reads the data even if the process is not in the map, so that it does not pile up.
            // Of a long error output only the tail is kept.
            const QByteArray data = process->readAllStandardError();
            if (it == m_processes.end())
                return;
            it->errorOutput += data;
            if (it->errorOutput.size() > MaxErrorOutputBytes)
                it->errorOutput = it->errorOutput.right(MaxErrorOutputBytes);
        });
        m_processes.insert(process, Run());
        // The first of these queued calls already fills all idle processes; the others find them
        // running and pass over them.
        QTimer::singleShot(0, this, &IdFingerprinter::dispatchWork);
    }
}

void IdFingerprinter::onProcessChanged()
{
    // Deferred so that the process is not read or restarted from inside its own signal. A crash
    // emits two signals and so queues two calls, but the second finds the run already harvested.
    QTimer::singleShot(0, this, &IdFingerprinter::dispatchWork);
}

void IdFingerprinter::dispatchWork()
{
    // Calls queued before a cancel can still arrive and must not start anything.
    if (m_canceled)
        return;
    for (auto it = m_processes.begin(); it != m_processes.end(); ++it) {
        QProcess *process = it.key();
        Run &run = it.value();
        if (process->state() != QProcess::NotRunning)
            continue;
        if (run.file >= 0) {
            // Progress counts ended runs, so a failed file advances it as well.
            finishRun(process, run);
            if (m_progress)
                m_progress->advance(1);
        }
        // Clears the flags and error text of the last file. When nothing is pending, this also
        // leaves the slot idle, which isDone waits for.
        run = Run();
        if (m_pendingFiles.isEmpty())
            continue;
        // The file is set before the start because the error handler marks a run as failed only
        // when it has one.
        run.file = m_pendingFiles.takeLast();
        run.startedMs = m_clock.elapsed();
        const QString &path = m_paths.at(run.file);
        if (!m_quiet)
            Logger::info(FingerprintStartedTextId, {QDir::toNativeSeparators(path)});
        // Output left from the previous file must not run into this one's.
        if (process->isOpen()) {
            process->readAllStandardOutput();
            process->readAllStandardError();
        }
        startProcess(process, m_calculatorPath,
                     m_wholeAudio ? QStringList{QStringLiteral("--whole"), path} : QStringList{path},
                     QIODevice::ReadOnly);
    }
}

void IdFingerprinter::finishRun(QProcess *process, Run &run)
{
    const QString native = QDir::toNativeSeparators(m_paths.at(run.file));
    // A calculator that never started has no output to read.
    const QByteArray output = process->isOpen() ? process->readAllStandardOutput() : QByteArray();
    if (process->isOpen())
        run.errorOutput += process->readAllStandardError();
    // A run without a result: said once, unless the caller runs quietly.
    const auto fail = [this](quint32 code, const QVariantList &arguments) {
        if (!m_quiet)
            Logger::error(code, arguments);
    };
    // The order of the checks matters: a killed process also counts as crashed, so the two reasons
    // for killing it are tested before the general failure. The limit is rounded up to whole
    // seconds, 1500 ms being logged as 2.
    if (run.timedOut) {
        fail(FingerprintTimedOutTextId, {native, (m_timeoutMs + 999) / 1000});
        return;
    }
    if (run.outputTooLong) {
        fail(FingerprintOutputTooLongTextId, {native, MaxOutputBytes});
        return;
    }
    if (run.failed || process->exitStatus() != QProcess::NormalExit) {
        fail(FingerprintFailedTextId, {native, process->errorString()});
        return;
    }
    // The exit code says little (the calculator ends with 3 after a valid run of a short
    // file); only a duration and a fingerprint make a result the lookup can send.
    const IdFingerprintResult result =
        m_wholeAudio ? parseWholeAudioOutput(output) : parseFingerprintOutput(output);
    if (!result.isComplete()) {
        const QString message = lastErrorLine(run.errorOutput);
        if (message.isEmpty())
            fail(FingerprintMissingTextId, {native, process->exitCode()});
        else
            fail(FingerprintMissingMessageTextId, {native, process->exitCode(), message});
        return;
    }
    // A path listed twice ends up as one entry here, while m_results keeps one per file object.
    m_pathResults.insert(m_paths.at(run.file), result);
    if (run.file < m_files.size())
        m_results.insert(m_files.at(run.file), result);
}

void IdFingerprinter::checkRuns()
{
    const qint64 now = m_clock.elapsed();
    for (auto it = m_processes.begin(); it != m_processes.end(); ++it) {
        Run &run = it.value();
        // Skips idle slots, runs already killed, and processes that have ended and just wait for
        // dispatchWork.
        if (run.file < 0 || run.timedOut || it.key()->state() == QProcess::NotRunning)
            continue;
        if (now - run.startedMs > m_timeoutMs) {
            // Marks the run before the kill, so that finishRun reports a timeout. The slot is
            // freed later, when the end of the process triggers dispatchWork.
            run.timedOut = true;
            it.key()->kill();
        }
    }
}

bool IdFingerprinter::isDone() const
{
    if (!m_pendingFiles.isEmpty())
        return false;
    // An empty queue is not enough: a run that is going, or has ended but is not yet harvested,
    // still holds its file.
    for (const Run &run : m_processes) {
        if (run.file >= 0)
            return false;
    }
    return true;
}

void IdFingerprinter::waitForFinished()
{
    if (!m_processes.isEmpty()) {
        // The ticks wake the wait so that hung runs and Cancel are seen without any other event.
        QTimer ticker;
        ticker.setInterval(CheckIntervalMs);
        connect(&ticker, &QTimer::timeout, this, &IdFingerprinter::checkRuns);
        ticker.start();
        QEventLoop loop;
        while (!isDone()) {
            if (m_progress && m_progress->isCanceled()) {
                // Set before stopRuns, whose waits can emit signals that queue further dispatches.
                // Results gathered up to here are kept.
                m_canceled = true;
                stopRuns();
                break;
            }
            // Sleeps until an event arrives, at the latest the next tick, and leaves user input
            // unprocessed.
            loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
        }
    }
    if (m_progress)
        m_progress->finish();
}

void IdFingerprinter::stopRuns()
{
    for (auto it = m_processes.begin(); it != m_processes.end(); ++it) {
        QProcess *process = it.key();
        // Gives up the file before the kill, so the signal handlers ignore this run and it is not
        // harvested as a failure.
        it->file = -1;
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // Bounds the wait to five seconds per process, so that one that will not die cannot
            // block for good.
            process->waitForFinished(5000);
        }
    }
    // Without this, isDone would stay false after a cancel.
    m_pendingFiles.clear();
}
