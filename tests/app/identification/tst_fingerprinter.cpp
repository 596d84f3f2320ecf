/*
 * Checks the fingerprint runner at three levels: parsing output bytes, running small shell scripts
 * in place of the calculator, and running the real tools when they are installed. A run test wraps
 * paths in views, gives them to the runner, waits for the end, and then compares results, progress
 * and logged messages. The message collector must exist before the run starts, or early messages
 * are lost. Scripts, pid files and audio are kept in one temporary folder shared by the test
 * methods.
 */
#include <QtTest>

#include <csignal>

#include "app/identification/idaudiofile.h"
#include "app/identification/identificationtextids.h"
#include "app/identification/idfingerprinter.h"
#include "libcore/log/logger.h"
#include "libcore/progress/linearprogressobject.h"
#include "libtagging/model/audiofile.h"

#include "libtagging/support_tools.h"
#include "support_identification.h"
#include "shared/support_skip.h"

// Test data columns store their values by meta type, so addColumn and QFETCH need this
// declaration.
Q_DECLARE_METATYPE(IdFingerprintResult)

namespace {
// Typed as quint32 because a data row accepts only values of exactly its column's type, and the
// error column is quint32.
constexpr quint32 FailedCode = FingerprintFailedTextId;
constexpr quint32 StartedCode = FingerprintStartedTextId;
constexpr quint32 MissingCode = FingerprintMissingTextId;
constexpr quint32 MissingWithMessageCode = FingerprintMissingMessageTextId;
constexpr quint32 TimedOutCode = FingerprintTimedOutTextId;
constexpr quint32 OutputTooLongCode = FingerprintOutputTooLongTextId;

// Keeps every message, from whichever thread it comes.
class MessageCollector : public Logger
{
public:
    // Registers on construction, so create the collector ahead of the run whose messages are
    // wanted.
    MessageCollector() { setRegistered(true); }
    void log(const LogMessage &message) override
    {
        // Only writing is locked. The reading methods take no lock, so call them once the run has
        // ended and no thread still logs.
        QMutexLocker lock(&m_mutex);
        messages.append(message);
    }
    QList<LogMessage> withLevel(LogLevel level) const
    {
        QList<LogMessage> result;
        for (const LogMessage &message : messages) {
            if (message.level == level)
                result.append(message);
        }
        return result;
    }
    QList<quint32> errorCodes() const
    {
        QList<quint32> codes;
        for (const LogMessage &message : withLevel(LogLevel::Error))
            codes.append(message.code);
        return codes;
    }
    QList<LogMessage> messages;
};

// A fake calculator: a shell script with the body given.
QString writeCalculator(const QString &path, const QString &body)
{
    // Returns an empty path when the script cannot be opened or written, which callers can check
    // before starting a run.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body.toUtf8() + "\n") < 0)
        return QString();
    // Closing flushes the script, and Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    // A newly created file has no execute permission, so the script could not be started without
    // this.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The files carry no tags, since the artist list is empty. The paths need not exist for the
// scripts, which use them only as text.
QList<IdAudioFile *> viewsOf(const QStringList &paths, QObject *owner)
{
    QList<IdAudioFile *> views;
    for (const QString &path : paths)
        views.append(new IdAudioFile(fakeAudioFile(path, {}, owner), owner));
    return views;
}

// Looks up the pid a script wrote in /proc, so it works on Linux. A missing pid file counts as no
// process, which also covers a calculator that was never started.
bool processExists(const QString &pidFile)
{
    QFile file(pidFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(file.readAll().trimmed().toInt()));
}

// Eight seconds of a melody with some noise, 44.1 kHz mono 16-bit little-endian: enough
// for the real calculator to find a fingerprint.
QByteArray melodyPcm()
{
    // 8 seconds at 44100 samples make 352,800 samples, or 705,600 bytes at two bytes each.
    constexpr int rate = 44100;
    QByteArray pcm;
    pcm.reserve(rate * 8 * 2);
    // The fixed seed gives the same noise, and so the same audio, in every run.
    QRandomGenerator random(7);
    for (int i = 0; i < rate * 8; ++i) {
        const double t = double(i) / rate;
        // The pitch changes every quarter second through 220, 440, 660, 880 and 1100 Hz: at t =
        // 0.25 the factor is 2, and at t = 1.25 it is back to 1.
        const double frequency = 220.0 * (1 + int(t * 4) % 5);
        // The second sine lies at one and a half times the pitch. The peaks add up to at most 0.4
        // + 0.2 + 0.05 = 0.65, so the scaled sample stays within 16 bits.
        const double value = 0.4 * std::sin(2 * M_PI * frequency * t)
            + 0.2 * std::sin(3 * M_PI * frequency * t) + 0.1 * (random.generateDouble() - 0.5);
        const qint16 sample = qint16(value * 32767);
        // The low byte goes first whatever the machine's byte order, matching the little-endian
        // option given to flac later.
        pcm.append(char(sample & 0xff));
        pcm.append(char((sample >> 8) & 0xff));
    }
    return pcm;
}
} // namespace

// The fingerprint calculator runner: its reading of the calculator's output, and runs
// against fake calculators and the real one.
class TestFingerprinter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        setUpIdentificationTests();
        // The later tests write into this folder; a failure here makes Qt Test skip them all.
        QVERIFY(m_dir.isValid());
    }

    void parseOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<IdFingerprintResult>("expected");
        // Seconds become milliseconds, so 215 gives 215000, and the CR must not end up in the
        // fingerprint.
        QTest::newRow("CR LF") << QByteArray("DURATION=215\r\nFINGERPRINT=abc\r\n")
                               << IdFingerprintResult{215000, "abc"};
        // A lone CR separates lines too, the unknown FILE key is ignored, and the last line counts
        // without a line end.
        QTest::newRow("CR only, no last line end")
            << QByteArray("FILE=x.mp3\rDURATION=4\rFINGERPRINT=AQAB") << IdFingerprintResult{4000, "AQAB"};
        // Only the first = splits key from value; the remaining ones belong to the fingerprint.
        QTest::newRow("= inside the value")
            << QByteArray("DURATION=1\nFINGERPRINT=a=b==\n") << IdFingerprintResult{1000, "a=b=="};
        // "3:35" is not a whole number, so the duration is 0 while the fingerprint is still kept.
        // The run test below shows that such a pair is not accepted as a result.
        QTest::newRow("minutes and seconds")
            << QByteArray("DURATION=3:35\nFINGERPRINT=abc\n") << IdFingerprintResult{0, "abc"};
        // Keys must match exactly: different case, a leading space or a space before the = makes
        // them unknown keys.
        QTest::newRow("keys in lower case or padded")
            << QByteArray("duration=215\n DURATION=9\nFINGERPRINT =x\nfingerprint=abc\n")
            << IdFingerprintResult{};
        QTest::newRow("last of a repeated key")
            << QByteArray("DURATION=1\nDURATION=2\nFINGERPRINT=a\nFINGERPRINT=b\n")
            << IdFingerprintResult{2000, "b"};
        QTest::newRow("negative duration")
            << QByteArray("DURATION=-5\nFINGERPRINT=a\n") << IdFingerprintResult{0, "a"};
        // 2147484 seconds would be 2147484000 ms, above the 32-bit limit of 2147483647. The next
        // row, 2147483 seconds, still fits as 2147483000 ms.
        QTest::newRow("duration past the milliseconds' range")
            << QByteArray("DURATION=2147484\nFINGERPRINT=a\n") << IdFingerprintResult{0, "a"};
        QTest::newRow("largest duration")
            << QByteArray("DURATION=2147483\n") << IdFingerprintResult{2147483000, ""};
        QTest::newRow("lines without =")
            << QByteArray("ERROR\nDURATION\n\nFINGERPRINT=f\n") << IdFingerprintResult{0, "f"};
        // One invalid byte sequence discards the whole output, including the readable duration
        // line.
        QTest::newRow("not UTF-8") << QByteArray("DURATION=5\nFINGERPRINT=ab\xff\xfe\n")
                                   << IdFingerprintResult{};
        QTest::newRow("empty") << QByteArray() << IdFingerprintResult{};
    }

    void parseOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(IdFingerprintResult, expected);
        const IdFingerprintResult result = parseFingerprintOutput(output);
        // Comparing field by field makes a failure show which value differs.
        QCOMPARE(result.durationMs, expected.durationMs);
        QCOMPARE(result.fingerprint, expected.fingerprint);
    }

    // The output over the whole audio: one JSON object, its duration to the hundredth of a
    // second; audio cut into parts, or anything but such an object, gives nothing.
    void parseWholeAudioOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<IdFingerprintResult>("expected");
        QTest::newRow("one part") << QByteArray(
            R"({"timestamp": 0.00, "duration": 124.94, "fingerprint": "AQAD"})"
            "\n") << IdFingerprintResult{124940, "AQAD"};
        // Two objects on two lines are not one JSON document, so neither part is used, not even
        // the first.
        QTest::newRow("two parts") << QByteArray(R"({"duration": 1.00, "fingerprint": "A"})"
                                                 "\n"
                                                 R"({"duration": 2.00, "fingerprint": "B"})")
                                   << IdFingerprintResult{};
        QTest::newRow("text lines") << QByteArray("DURATION=4\nFINGERPRINT=AQAB\n") << IdFingerprintResult{};
        // A duration in quotes is a string and is not converted to a number.
        QTest::newRow("duration as text")
            << QByteArray(R"({"duration": "4", "fingerprint": "A"})") << IdFingerprintResult{};
        QTest::newRow("negative duration")
            << QByteArray(R"({"duration": -1, "fingerprint": "A"})") << IdFingerprintResult{};
        // 3e6 seconds are 3000000000 ms, too many for 32 bits. Unlike the text format, where a bad
        // duration leaves the fingerprint, here it voids the whole result.
        QTest::newRow("past the milliseconds' range")
            << QByteArray(R"({"duration": 3e6, "fingerprint": "A"})") << IdFingerprintResult{};
        QTest::newRow("empty") << QByteArray() << IdFingerprintResult{};
    }
    void parseWholeAudioOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(IdFingerprintResult, expected);
        // The leading :: reaches the parser, because inside the class the plain name means this
        // test method.
        QCOMPARE(::parseWholeAudioOutput(output), expected);
    }

    // One file against a fake calculator: a run gives a result only when it exited normally
    // with a duration and a fingerprint, whatever its exit code; anything else is logged.
    void fakeCalculator_data()
    {
        QTest::addColumn<QString>("script"); // empty: no calculator at all
        QTest::addColumn<bool>("hasResult");
        QTest::addColumn<IdFingerprintResult>("result");
        QTest::addColumn<quint32>("error"); // 0: none

        // The doubled backslashes leave \r and \n for the shell's printf to turn into real line
        // ends.
        QTest::newRow("canned output, CR LF") << "printf 'DURATION=215\\r\\nFINGERPRINT=abc\\r\\n'" << true
                                              << IdFingerprintResult{215000, "abc"} << 0u;
        // Complete output counts despite the exit code, and the text on stderr neither enters the
        // result nor causes an error message.
        QTest::newRow("exit code 3 after a valid run") << "echo DURATION=2; echo FINGERPRINT=AQAA=x=; echo "
                                                          "'ERROR: Error decoding audio frame' >&2; exit 3"
                                                       << true << IdFingerprintResult{2000, "AQAA=x="} << 0u;
        // What the script writes to stderr selects the code with a message, and the test body
        // looks for that text in the logged arguments.
        QTest::newRow("exit code 2 without output")
            << "echo 'ERROR: Could not open the input file' >&2; exit 2" << false << IdFingerprintResult{}
            << MissingWithMessageCode;
        QTest::newRow("no fingerprint")
            << "echo DURATION=215" << false << IdFingerprintResult{} << MissingCode;
        QTest::newRow("no duration") << "echo FINGERPRINT=abc" << false << IdFingerprintResult{}
                                     << MissingCode;
        // Zero stands for no duration, so this ends like a missing line even though a fingerprint
        // was printed.
        QTest::newRow("duration 0") << "echo DURATION=0; echo FINGERPRINT=abc" << false
                                    << IdFingerprintResult{} << MissingCode;
        QTest::newRow("unreadable duration")
            << "echo DURATION=3:35; echo FINGERPRINT=abc" << false << IdFingerprintResult{} << MissingCode;
        // The shell sends the signal to itself through $$, so both values are printed but the exit
        // is not normal, and the output is discarded.
        QTest::newRow("crash after its output") << "echo DURATION=215; echo FINGERPRINT=abc; kill -SEGV $$"
                                                << false << IdFingerprintResult{} << FailedCode;
        // exec replaces the shell with sleep, so killing the started process ends the sleep as
        // well and leaves no child behind.
        QTest::newRow("hang") << "exec sleep 30" << false << IdFingerprintResult{} << TimedOutCode;
        // The output limit is expected to strike before the 500 ms time-out does; otherwise the
        // logged code would be the other one.
        QTest::newRow("endless output")
            << "exec yes DURATION=1" << false << IdFingerprintResult{} << OutputTooLongCode;
        QTest::newRow("calculator missing") << QString() << false << IdFingerprintResult{} << FailedCode;
    }

    void fakeCalculator()
    {
        QFETCH(QString, script);
        QFETCH(bool, hasResult);
        QFETCH(IdFingerprintResult, result);
        QFETCH(quint32, error);

        // An empty script selects a path in a folder that is not there, so starting the calculator
        // fails.
        const QString calculator = script.isEmpty() ? m_dir.filePath("missing/fp.calc")
                                                    : writeCalculator(m_dir.filePath("fake.sh"), script);
        QVERIFY(!calculator.isEmpty());
        QObject owner;
        const QList<IdAudioFile *> files = viewsOf({"/music/Album/01 Song.mp3"}, &owner);
        LinearProgressObject progress;
        MessageCollector messages;
        QElapsedTimer clock;
        clock.start();
        IdFingerprinter fingerprinter(files, &progress);
        fingerprinter.setCalculatorPath(calculator);
        // Short enough to keep the hang row quick. Like the path, it is set before startProcesses
        // so that it applies to the run.
        fingerprinter.setTimeout(500);
        fingerprinter.startProcesses();
        fingerprinter.waitForFinished();

        // Ten seconds is well above the 500 ms time-out and well below the script's 30 seconds of
        // sleep, so waiting for the sleep to end would fail here.
        QVERIFY2(clock.elapsed() < 10000, "a hung calculator held the run");
        // A failed file has no entry at all, rather than an entry with an empty result.
        QCOMPARE(fingerprinter.results().contains(files.first()), hasResult);
        if (hasResult)
            QCOMPARE(fingerprinter.results().value(files.first()), result);
        // Compares the full list, so a failure logged twice is caught as well as one not logged.
        QCOMPARE(messages.errorCodes(), error ? QList<quint32>{error} : QList<quint32>{});
        for (const LogMessage &message : messages.withLevel(LogLevel::Error))
            QCOMPARE(message.arguments.value(0).toString(), QStringLiteral("/music/Album/01 Song.mp3"));
        if (error == MissingWithMessageCode)
            QCOMPARE(messages.withLevel(LogLevel::Error).first().arguments.value(2).toString(),
                     QStringLiteral("ERROR: Could not open the input file"));
        // A file counts as done whether it succeeded or failed, so progress reaches its end in
        // each row.
        QCOMPARE(progress.value(), 1);
        QVERIFY(progress.isFinished());
        // Killing a process for its time-out or its long output must not look like a cancel by the
        // user.
        QVERIFY(!fingerprinter.wasCanceled());
    }

    // Eight files on reused processes in a worker thread that has no event loop of its own:
    // the last file starts first, every file gets its own output, a failing file does not stop
    // the others, and the results are taken after the thread has ended.
    void manyFilesInAWorkerThread()
    {
        // The script echoes the file's own name as its fingerprint, so "4 song.mp3" yields "4
        // song" and results swapped between reused processes would show. A name with "bad" exits
        // with 2 and prints nothing.
        const QString calculator =
            writeCalculator(m_dir.filePath("echo.sh"),
                            "case \"$1\" in *bad*) exit 2;; esac\n"
                            "echo DURATION=7; echo \"FINGERPRINT=$(basename \"$1\" .mp3)\"");
        QObject owner;
        QStringList paths;
        for (int i = 1; i <= 8; ++i)
            paths.append(QStringLiteral("/music/Album/%1 %2.mp3").arg(i).arg(i == 3 ? "bad" : "song"));
        const QList<IdAudioFile *> files = viewsOf(paths, &owner);
        LinearProgressObject progress;
        MessageCollector messages;

        // Declared outside the thread and filled before the runner goes out of scope there.
        // Reading it is sound only after wait has returned.
        QMap<IdAudioFile *, IdFingerprintResult> results;
        QScopedPointer<QThread> thread(QThread::create([&] {
            IdFingerprinter fingerprinter(files, &progress);
            fingerprinter.setCalculatorPath(calculator);
            fingerprinter.startProcesses();
            fingerprinter.waitForFinished();
            results = fingerprinter.results();
        }));
        thread->start();
        QVERIFY(thread->wait(60000));

        QCOMPARE(results.size(), 7);
        for (int i = 0; i < 8; ++i) {
            // Index 2 is the third file, the one named "bad", which leaves seven results of eight.
            if (i == 2) {
                QVERIFY(!results.contains(files.at(i)));
                continue;
            }
            QCOMPARE(results.value(files.at(i)),
                     (IdFingerprintResult{7000, QStringLiteral("%1 song").arg(i + 1)}));
        }
        // The failing file is announced like the others, hence eight messages; the first names the
        // last path.
        const QList<LogMessage> started = messages.withLevel(LogLevel::Info);
        QCOMPARE(started.size(), 8);
        QCOMPARE(started.first().code, StartedCode);
        QCOMPARE(started.first().arguments.value(0).toString(), paths.last());
        // The script left stderr empty, so the code without a message is expected, and only once.
        QCOMPARE(messages.errorCodes(), QList<quint32>{MissingCode});
        QCOMPARE(progress.maximum(), 8);
        QCOMPARE(progress.value(), 8);
        QVERIFY(progress.isFinished());
    }

    // Cancel from the GUI thread reaches a worker that waits for hung calculators: the runs are
    // killed at once, long before their time-out, and nothing is logged as a failure.
    void cancelWhileWaiting()
    {
        // The shell writes its pid before exec, and exec keeps that pid, so the file names the
        // sleeping process itself. For "/music/b.mp3" the pid file is pid.b.mp3.
        const QString calculator = writeCalculator(m_dir.filePath("hang.sh"),
                                                   QStringLiteral("echo $$ > \"%1/pid.$(basename \"$1\")\"\n"
                                                                  "exec sleep 60")
                                                       .arg(m_dir.path()));
        QObject owner;
        const QList<IdAudioFile *> files = viewsOf({"/music/a.mp3", "/music/b.mp3"}, &owner);
        LinearProgressObject progress;
        MessageCollector messages;
        bool canceled = false;
        // Starts at -1 so that a thread that never got to set it is not mistaken for a run with no
        // results.
        int resultCount = -1;
        QScopedPointer<QThread> thread(QThread::create([&] {
            IdFingerprinter fingerprinter(files, &progress);
            fingerprinter.setCalculatorPath(calculator);
            fingerprinter.startProcesses();
            fingerprinter.waitForFinished();
            canceled = fingerprinter.wasCanceled();
            resultCount = int(fingerprinter.results().size());
        }));
        QElapsedTimer clock;
        clock.start();
        thread->start();
        // Both calculators run (one when the machine has a single core).
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dir.filePath("pid.b.mp3")), 10000);
        // Waiting for the pid file first makes sure a calculator is really running when the cancel
        // arrives. The test waits for b because the last file starts first.
        progress.cancel();
        QVERIFY(thread->wait(10000));
        // The bound is far below the 60 seconds the scripts sleep, so the run cannot have ended by
        // itself.
        QVERIFY(clock.elapsed() < 20000);
        QVERIFY(canceled);
        QCOMPARE(resultCount, 0);
        QVERIFY(!processExists(m_dir.filePath("pid.b.mp3")));
        // With a single core this file may never have started; its pid file is then missing and
        // the check still holds.
        QVERIFY(!processExists(m_dir.filePath("pid.a.mp3")));
        QVERIFY(messages.errorCodes().isEmpty());
    }

    void noFiles()
    {
        LinearProgressObject progress;
        // A maximum left from earlier shows that an empty run resets it to 0 and still reports
        // itself finished.
        progress.setMaximum(5);
        QVERIFY(fingerprintFiles({}, &progress).isEmpty());
        QCOMPARE(progress.maximum(), 0);
        QVERIFY(progress.isFinished());
    }

    // The launcher beside the program runs the real calculator: a FLAC file made by flac (its
    // name starting with "-", which only "--" keeps from reading as an option) gets a result
    // although fpcalc ends with exit code 3; a file it cannot read (exit code 2) gets none.
    void realCalculator()
    {
        if (!hasTool("fpcalc") || !hasTool("flac"))
            MELO_SKIP_TOOL("fpcalc or flac is not installed (scripts/setup installs them)");
        QVERIFY(QFileInfo(fingerprintCalculatorPath()).isExecutable());
        const QString folder = m_dir.filePath("real");
        QVERIFY(QDir().mkpath(folder));
        const QString raw = folder + "/melody.raw";
        QFile rawFile(raw);
        QVERIFY(rawFile.open(QIODevice::WriteOnly));
        rawFile.write(melodyPcm());
        rawFile.close();
        const QString flac = folder + "/-v melody.flac";
        // Raw samples have no header, so these options must describe exactly what melodyPcm
        // writes. A different rate or width would also change the 8000 ms expected below.
        QVERIFY(run("flac",
                    {"--silent", "--force-raw-format", "--endian=little", "--sign=signed", "--channels=1",
                     "--bps=16", "--sample-rate=44100", "-o", flac, raw}));
        const QString broken = folder + "/broken.mp3";
        QFile brokenFile(broken);
        QVERIFY(brokenFile.open(QIODevice::WriteOnly));
        // Plain repeated letters are not audio, so the calculator can open the file but finds
        // nothing to decode.
        brokenFile.write(QByteArray(4096, 'x'));
        brokenFile.close();

        QObject owner;
        const QList<IdAudioFile *> files = viewsOf({flac, broken}, &owner);
        MessageCollector messages;
        // Passing null runs without a progress object.
        const QMap<IdAudioFile *, IdFingerprintResult> results = fingerprintFiles(files, nullptr);
        QCOMPARE(results.size(), 1);
        const IdFingerprintResult result = results.value(files.first());
        // 352,800 samples at 44100 per second are exactly 8 seconds.
        QCOMPARE(result.durationMs, 8000);
        QVERIFY2(result.fingerprint.size() > 20 && result.fingerprint.startsWith("AQAA"),
                 qPrintable(result.fingerprint));
        const QList<LogMessage> errors = messages.withLevel(LogLevel::Error);
        // The good file logs no error even if its run ends with a nonzero exit code, so the single
        // message belongs to the broken one.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().code, MissingWithMessageCode);
        QCOMPARE(errors.first().arguments.value(0).toString(), broken);
        // The second argument carries the calculator's exit code.
        QCOMPARE(errors.first().arguments.value(1).toInt(), 2);

        // Over the whole audio: the duration as decoded, quietly nothing for the broken file.
        messages.messages.clear();
        // Results are keyed by path here, not by view. The messages were cleared just before, so
        // the last check sees this run alone.
        const QMap<QString, IdFingerprintResult> whole = fingerprintWholeAudio({flac, broken}, nullptr);
        QCOMPARE(whole.keys(), QStringList{flac});
        QCOMPARE(whole.value(flac).durationMs, 8000);
        QVERIFY(whole.value(flac).fingerprint.startsWith("AQAA"));
        QVERIFY(messages.withLevel(LogLevel::Error).isEmpty());
    }

private:
    // Holds everything the tests write and is deleted with the test object. The fakeCalculator
    // rows overwrite the same fake.sh one after another.
    QTemporaryDir m_dir;
};

// Creates a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestFingerprinter)
#include "tst_fingerprinter.moc"
