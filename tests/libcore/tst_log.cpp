/*
 * Checks how messages are built from catalogue texts, turned into log lines and dispatched to the
 * registered loggers. Many tests put a logger on the stack, send messages through the static
 * Logger functions and then inspect what arrived. The text table and the set of registered loggers
 * are shared by the whole process, so initTestCase has to fill the table first, and a logger must
 * go away with its test or later messages would reach it too. Expected texts, times and codes are
 * fixed, apart from a few checks that compare buffer addresses to tell a shared string from a
 * copy.
 */
#include <QtTest>

#include <QBuffer>
#include <QTemporaryDir>
#include <QThread>

#include <time.h>

#include "libcore/log/bufferedlogger.h"
#include "libcore/log/consolelogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/filelogger.h"
#include "libcore/log/logger.h"
#include "libcore/log/streamlogger.h"
#include "libcore/text/texttable.h"

namespace {
// Its text has one placeholder, so a test can show it filled as well as left open.
const quint32 OpenCode = 4001;
const quint32 DiskFullCode = 779133706; // 2e70a30a

// Records which logger saw which message, to check the order of dispatch.
class TracingLogger : public Logger
{
public:
    TracingLogger(QString name, QStringList *trace)
        : m_name(std::move(name)),
          m_trace(trace)
    {
        // Registered in the body, after the initialisers have set both members, because from here
        // on a dispatched message can call log().
        setRegistered(true);
    }
    void log(const LogMessage &message) override
    {
        // Takes m_text rather than text(), so the tests feed it free-text messages: "1" seen by
        // logger "a" becomes "a:1".
        m_trace->append(m_name + QLatin1Char(':') + message.m_text);
    }

private:
    QString m_name;
    // Borrowed from the test. The list has to be declared before the loggers so that it outlives
    // them.
    QStringList *m_trace;
};

// Gives a message a known time. The result matches the printed local time only because
// initTestCase sets the zone to UTC.
qint64 utcMs(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
}

// Returns a marker instead of an empty string when the file cannot be opened, so a comparison
// tells a missing file from an empty one.
QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(f.readAll());
}
} // namespace

// Qt Test calls the private slots in the order of their declaration, initTestCase before the
// others. A slot ending in _data supplies the rows for the slot of the same name without the
// suffix.
class TestLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The log line shows local time; pin it.
        qputenv("TZ", "UTC");
        // Makes the C library take up the changed TZ even if it has read the zone before.
        tzset();
        // The texts are stored in lower case on purpose: the tests expect "Cannot open" and "Disk
        // full", which shows that the first letter is raised when a message is made.
        TextTable::table().insert(OpenCode, QStringLiteral("cannot open %1"));
        TextTable::table().insert(DiskFullCode, QStringLiteral("disk full"));
    }

    // --- exceptions and log messages

    void exceptionLogsItselfOnce()
    {
        BufferedLogger first;
        BufferedLogger second;
        // The last argument asks the constructor to log. Both buffers are already registered at
        // this point, so each must hold exactly one record afterwards.
        Exception e(OpenCode, {QStringLiteral("/a/b.mp3")}, true);
        QVERIFY(e.logged);
        QCOMPARE(e.message(), QStringLiteral("Cannot open /a/b.mp3"));
        for (const BufferedLogger *logger : {&first, &second}) {
            QCOMPARE(logger->messages().size(), 1);
            const LogMessage m = logger->lastMessage();
            QCOMPARE(m.code, OpenCode);
            QCOMPARE(m.level, Error);
            QCOMPARE(m.arguments, QVariantList{QStringLiteral("/a/b.mp3")});
            QCOMPARE(m.text(), QStringLiteral("Cannot open /a/b.mp3"));
        }
        // With false nothing is dispatched, so the count in the first buffer stays at 1.
        Exception quiet(OpenCode, {}, false);
        QVERIFY(!quiet.logged);
        QCOMPARE(first.messages().size(), 1);
    }

    void messageText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("expected");
        // The capital letter comes from the argument here. Raising the first letter before filling
        // would look at "%" and leave "abc files".
        QTest::newRow("capitalised after filling") << "%1 files" << QVariantList{"abc"} << "Abc files";
        QTest::newRow("missing argument stays") << "%1 and %2" << QVariantList{"x"} << "X and %2";
        QTest::newRow("surplus ignored") << "%1 and %2" << QVariantList{"x", "y", "z"} << "X and y";
        // Both places take argument 1. "b" has no placeholder of its own and is dropped.
        QTest::newRow("same placeholder twice") << "%1 or %1" << QVariantList{"a", "b"} << "A or a";
        QTest::newRow("numbers and flags")
            << "%1 of %2: %3" << QVariantList{3, qint64(10), true} << "3 of 10: true";
        QTest::newRow("no placeholders") << "done" << QVariantList{"x"} << "Done";
        // An argument holding "%2" is not filled again by the next argument.
        QTest::newRow("url with escaped slash")
            << "cannot fetch %1 (%2)" << QVariantList{"http://h/a%2Fb", "timeout"}
            << "Cannot fetch http://h/a%2Fb (timeout)";
        // Filling one argument after the other would first give "100%2: %2" and then "100x: x".
        // The expected text shows that the placeholders are replaced in a single pass.
        QTest::newRow("argument with its own number") << "%1: %2" << QVariantList{"100%2", "x"} << "100%2: x";
        QTest::newRow("numbered out of order") << "%2 before %1" << QVariantList{"a", "b"} << "B before a";
    }

    void messageText()
    {
        QFETCH(QString, text);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, expected);
        // A code of its own, so that inserting the row's text does not replace one of the texts
        // set up in initTestCase.
        const quint32 code = 4100;
        TextTable::table().insert(code, text);
        // The exception and the log message must give the same text for the same code and
        // arguments, so each row checks both.
        QCOMPARE(Exception(code, arguments, false).message(), expected);
        QCOMPARE(LogMessage(code, Info, arguments).text(), expected);
        TextTable::table().remove(code);
    }

    void messageWithoutText()
    {
        // Code 4999 is not in the table. The result is an empty text, not the bare code or the
        // arguments.
        QCOMPARE(Exception(4999, {QStringLiteral("x")}, false).message(), QString());
        QCOMPARE(LogMessage(4999, Warning, {QStringLiteral("x")}).text(), QString());
        QCOMPARE(LogMessage(QString(), NoLevel).text(), QString());
        QCOMPARE(LogMessage().level, NoLevel);
        QCOMPARE(LogMessage(QStringLiteral("free text"), Info).text(), QStringLiteral("free text"));
        // NoLevel hides even a catalogued text.
        QCOMPARE(LogMessage(OpenCode, NoLevel, {QStringLiteral("x")}).text(), QString());
    }

    void argumentsAreCut()
    {
        // Texts hold every path whole (one past 4,096 bytes too); a longer one is cut at a whole
        // character and marked. Bytes are cut at 1024.
        constexpr qsizetype limit = 32768;
        // The slash and 4999 letters make 5000 characters, well below the limit, so this path has
        // to come back whole.
        const QString path5000 = QStringLiteral("/") + QString(4999, QLatin1Char('p'));
        // One character too long. The cut keeps 32767 characters and adds the ellipsis, so the
        // result is exactly as long as the limit.
        const QString longText(limit + 1, QLatin1Char('x'));
        const QString exact(limit, QLatin1Char('y'));
        // The note sign takes two UTF-16 units, so the text has 32766 + 4 = 32770 units. Keeping
        // 32767 would split the first pair, therefore 32766 are kept and the ellipsis makes 32767,
        // one less than the limit.
        const QString pairAtCut =
            QString(limit - 2, QLatin1Char('z')) + QStringLiteral("\U0001F3B5\U0001F3B5");
        const QByteArray bytes5000(5000, 'b');
        // The position in this list is the index used in the checks below.
        const LogMessage m(OpenCode, Info, {longText, exact, bytes5000, 123456, path5000, pairAtCut});
        QCOMPARE(m.arguments.at(0).typeId(), int(QMetaType::QString));
        QCOMPARE(m.arguments.at(0).toString(), longText.left(limit - 1) + QChar(0x2026));
        QCOMPARE(m.arguments.at(1).toString(), exact);
        // The type is checked as well as the content, because a byte array turned into a string
        // could still compare equal after conversion.
        QCOMPARE(m.arguments.at(2).typeId(), int(QMetaType::QByteArray));
        QCOMPARE(m.arguments.at(2).toByteArray(), bytes5000.left(1024));
        QCOMPARE(m.arguments.at(3), QVariant(123456));
        QCOMPARE(m.arguments.at(4).toString(), path5000);
        QCOMPARE(m.arguments.at(5).toString(), pairAtCut.left(limit - 2) + QChar(0x2026));

        // The exception keeps what the thrower gave; only its log record is flattened and cut.
        BufferedLogger logger;
        const QVariantList inner{longText, QStringLiteral("b")};
        Exception e(OpenCode, {QVariant(inner)}, true);
        QCOMPARE(e.arguments, QVariantList{QVariant(inner)});
        QCOMPARE(logger.lastMessage().arguments.size(), 2);
        // The cut applies after flattening: the long text was inside the inner list and is still
        // shortened to the limit.
        QCOMPARE(logger.lastMessage().arguments.at(0).toString().size(), limit);
    }

    void flattenArguments_data()
    {
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QVariantList>("expected");
        const QVariantList ab{"a", "b"};
        QTest::newRow("single list") << QVariantList{QVariant(ab)} << ab;
        // A second argument beside the list prevents flattening, since only a list standing alone
        // is taken as the argument list.
        QTest::newRow("list and more") << QVariantList{QVariant(ab), "c"} << QVariantList{QVariant(ab), "c"};
        QTest::newRow("empty") << QVariantList{} << QVariantList{};
        // Three levels become two: [[["a"]]] turns into [["a"]], not into ["a"].
        QTest::newRow("one level only") << QVariantList{QVariant(QVariantList{QVariant(QVariantList{"a"})})}
                                        << QVariantList{QVariant(QVariantList{"a"})};
        QTest::newRow("single text") << QVariantList{"a"} << QVariantList{"a"};
    }

    void flattenArguments()
    {
        QFETCH(QVariantList, arguments);
        QFETCH(QVariantList, expected);
        // The leading colons are needed because this slot has the same name and would hide the
        // free function.
        QCOMPARE(::flattenArguments(arguments), expected);
    }

    void staticLoggingFunctions()
    {
        BufferedLogger logger;
        Logger::info(OpenCode, {QStringLiteral("i")});
        // The single nested list is flattened on the way, so the record holds two arguments.
        Logger::warning(OpenCode, {QVariant(QVariantList{"w1", "w2"})});
        // Without arguments the placeholder stays in the text, as checked below.
        Logger::error(OpenCode);
        const QList<LogMessage> m = logger.messages();
        QCOMPARE(m.size(), 3);
        QCOMPARE(m.at(0).level, Info);
        QCOMPARE(m.at(1).level, Warning);
        QCOMPARE(m.at(1).arguments, (QVariantList{"w1", "w2"}));
        QCOMPARE(m.at(2).level, Error);
        QCOMPARE(m.at(2).text(), QStringLiteral("Cannot open %1"));
        QVERIFY(m.at(0).time <= m.at(2).time);
        // The minute of tolerance only has to show that the time is the current one in
        // milliseconds; a tight bound could fail on a busy machine.
        QVERIFY(qAbs(m.at(0).time - QDateTime::currentMSecsSinceEpoch()) < 60000);
    }

    // --- the log line

    void formatLogLine_data()
    {
        QTest::addColumn<bool>("time");
        QTest::addColumn<bool>("code");
        QTest::addColumn<bool>("level");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all") << true << true << true
                             << "[2024-01-02 03:04:05.006] [2e70a30a] [WARNING] Disk full";
        QTest::newRow("no time") << false << true << true << "[2e70a30a] [WARNING] Disk full";
        QTest::newRow("no code") << true << false << true << "[2024-01-02 03:04:05.006] [WARNING] Disk full";
        QTest::newRow("no level") << true << true << false
                                  << "[2024-01-02 03:04:05.006] [2e70a30a] Disk full";
        // With every part switched off no bracket and no leading space may remain.
        QTest::newRow("text alone") << false << false << false << "Disk full";
    }

    void formatLogLine()
    {
        QFETCH(bool, time);
        QFETCH(bool, code);
        QFETCH(bool, level);
        QFETCH(QString, expected);
        LogMessage m(DiskFullCode, Warning, {});
        // Replaces the time set when the message was made, which would differ from run to run.
        m.time = utcMs(2024, 1, 2, 3, 4, 5, 6);
        QCOMPARE(::formatLogLine(m, time, code, level), expected);
    }

    void formatLogLineLevelsAndCodes()
    {
        // A free text carries code 0, which is printed with leading zeros to eight digits.
        LogMessage m(QStringLiteral("free text"), Info);
        m.time = utcMs(1999, 12, 31, 23, 59, 59, 999);
        QCOMPARE(::formatLogLine(m, true, true, true),
                 QStringLiteral("[1999-12-31 23:59:59.999] [00000000] [INFO] free text"));
        m.level = Error;
        QCOMPARE(::formatLogLine(m, false, true, true), QStringLiteral("[00000000] [ERROR] free text"));
        m.level = Question;
        QCOMPARE(::formatLogLine(m, false, false, true), QStringLiteral("[QUESTION] free text"));
        // NoLevel empties the whole line, the time and the code included, even if all parts are
        // asked for.
        m.level = NoLevel;
        QCOMPARE(::formatLogLine(m, true, true, true), QString());
        // The largest 32-bit code must print as unsigned. It has no text in the table, so the line
        // ends after the code and its space.
        LogMessage high(0xFFFFFFFFu, Info, {});
        QCOMPARE(::formatLogLine(high, false, true, false), QStringLiteral("[ffffffff] "));
    }

    void streamLoggerWritesLines()
    {
        // Created on the heap because the logger becomes its parent and deletes it.
        auto *buffer = new QBuffer;
        buffer->open(QIODevice::WriteOnly);
        StreamLogger logger(buffer);
        // This logger does not register itself, so the test passes messages straight to log().
        QVERIFY(!logger.isRegistered());
        QCOMPARE(logger.device(), buffer);
        QCOMPARE(buffer->parent(), &logger);
        // The time of the messages made below is not fixed, so it must be left out for the output
        // to be comparable.
        logger.setShowTimestamp(false);

        LogMessage m(DiskFullCode, Warning, {});
        logger.log(m);
        logger.setShowCode(false);
        logger.setShowLevel(false);
        // Both "\r\n" and a lone "\r" become one "\n", so the text gives the three lines a, b and
        // c.
        logger.log(LogMessage(QStringLiteral("a\r\nb\rc"), Info));
        logger.log(LogMessage(QStringLiteral("\u00e9"), Info));
        // An empty message still writes its line end, hence the second "\n" at the end of the
        // expected output.
        logger.log(LogMessage());
        QCOMPARE(QString::fromUtf8(buffer->data()),
                 QStringLiteral("[2e70a30a] [WARNING] Disk full\na\nb\nc\n\u00e9\n\n"));

        // Replacing the device deletes the old one; the same device again changes nothing.
        QPointer<QBuffer> old(buffer);
        auto *next = new QBuffer;
        logger.setDevice(next);
        // The pointer turns null on destruction. No event loop runs in between, so this also shows
        // that the old device is deleted at once and not by deleteLater.
        QVERIFY(old.isNull());
        // If this were treated as a replacement, the logger would delete the device it goes on
        // using.
        logger.setDevice(next);
        QCOMPARE(logger.device(), next);
        logger.setDevice(nullptr);
        logger.log(m); // no device: nothing happens
    }

    // --- file and console loggers

    void fileLoggerAppends()
    {
        // Declared before the logger, so the folder is removed only after the logger has been
        // destroyed.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run.log"));
        {
            // The inner scope closes this file before the logger opens it; the old line must
            // survive as the first one.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old line\n");
        }
        {
            FileLogger logger(path);
            QVERIFY(logger.isRegistered());
            QCOMPARE(logger.fileName(), path);
            LogMessage m(DiskFullCode, Warning, {});
            m.time = utcMs(2024, 1, 2, 3, 4, 5, 6);
            Logger::logToAll(m);
            // The switches apply from the next message on. The line already written keeps its time
            // and code.
            logger.setShowTimestamp(false);
            logger.setShowCode(false);
            Logger::logToAll(LogMessage(QStringLiteral("a\r\nb"), Error));
            // Flushed after every line: complete on disk before the logger goes.
            QCOMPARE(readAll(path),
                     QStringLiteral("old line\n[2024-01-02 03:04:05.006] [2e70a30a] [WARNING] Disk full\n"
                                    "[ERROR] a\nb\n"));
        }
        // The logger is gone by now. Its destruction must have taken it out of the dispatch, so
        // this message leaves the file as it was.
        Logger::logToAll(LogMessage(QStringLiteral("after"), Info));
        QVERIFY(!readAll(path).contains(QStringLiteral("after")));
    }

    void fileLoggerWithoutFile()
    {
        QTemporaryDir dir;
        // The folder does not exist and is not created, so the file cannot be opened. The logger
        // is registered all the same, with no name and no device.
        FileLogger logger(dir.filePath(QStringLiteral("missing/folder/run.log")));
        QVERIFY(logger.isRegistered());
        QVERIFY(logger.fileName().isEmpty());
        QVERIFY(!logger.device());
        // Dispatch reaches the logger without a device and must pass quietly, without creating the
        // file.
        Logger::info(DiskFullCode);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing/folder/run.log"))));

        // A failed switch keeps the file in use.
        const QString good = dir.filePath(QStringLiteral("good.log"));
        // A logger that started without a file can still be given one later.
        logger.setFileName(good);
        QCOMPARE(logger.fileName(), good);
        logger.setFileName(dir.filePath(QStringLiteral("missing/other.log")));
        QCOMPARE(logger.fileName(), good);
        logger.setShowTimestamp(false);
        Logger::info(DiskFullCode);
        QCOMPARE(readAll(good), QStringLiteral("[2e70a30a] [INFO] Disk full\n"));
    }

    void consoleLogger()
    {
        auto *logger = new ConsoleLogger;
        QVERIFY(logger->isRegistered());
        auto *file = qobject_cast<QFile *>(logger->device());
        QVERIFY(file);
        // Descriptor 1 is standard output.
        QCOMPARE(file->handle(), 1);
        QPointer<QIODevice> device(file);
        delete logger;
        QVERIFY(device.isNull());
    }

    // --- registration and dispatch

    void registration()
    {
        QStringList trace;
        {
            TracingLogger a(QStringLiteral("a"), &trace);
            TracingLogger b(QStringLiteral("b"), &trace);
            a.setRegistered(true); // twice: still once, and stays first
            Logger::logToAll(LogMessage(QStringLiteral("1"), Info));
            QCOMPARE(trace, (QStringList{"a:1", "b:1"}));

            // Repeating the call must do no harm, just like registering twice above.
            a.setRegistered(false);
            a.setRegistered(false);
            QVERIFY(!a.isRegistered());
            a.setRegistered(true); // re-registered: now after b
            trace.clear();
            Logger::logToAll(LogMessage(QStringLiteral("2"), Info));
            QCOMPARE(trace, (QStringList{"b:2", "a:2"}));
        }
        trace.clear();
        Logger::logToAll(LogMessage(QStringLiteral("3"), Info));
        // Both loggers left the dispatch when their scope ended, so nothing may write to the list
        // any more.
        QVERIFY(trace.isEmpty());
    }

    void stackedBufferedLoggers()
    {
        // The outer buffer keeps receiving while the inner one lives, so it ends with 1, 2 and 3,
        // and the inner one has only 2.
        BufferedLogger outer;
        Logger::info(1);
        {
            BufferedLogger inner;
            Logger::warning(2);
            QCOMPARE(inner.messages().size(), 1);
            QVERIFY(inner.containsCode(2));
            QVERIFY(!inner.containsCode(1));
        }
        Logger::error(3);
        QCOMPARE(outer.messages().size(), 3);
        QCOMPARE(outer.messages().at(2).code, 3u);
    }

    void dispatchFromThreads()
    {
        BufferedLogger a;
        BufferedLogger b;
        const int threads = 4;
        const int perThread = 200;
        QList<QThread *> workers;
        for (int t = 0; t < threads; ++t) {
            // The loop variable is captured by value, because the thread may run after it has
            // changed. With 200 messages per thread and steps of 1000 the codes do not overlap:
            // thread 2 logs 2000 to 2199.
            workers.append(QThread::create([t] {
                for (int i = 0; i < perThread; ++i)
                    Logger::info(quint32(t * 1000 + i));
            }));
            workers.last()->start();
        }
        for (QThread *w : workers) {
            QVERIFY(w->wait(30000));
            delete w;
        }
        // Read after all workers have ended, so no message can arrive between the two copies.
        const QList<LogMessage> ma = a.messages();
        const QList<LogMessage> mb = b.messages();
        QCOMPARE(ma.size(), threads * perThread);
        QCOMPARE(mb.size(), ma.size());
        for (int i = 0; i < ma.size(); ++i)
            QCOMPARE(ma.at(i).code, mb.at(i).code); // one dispatch at a time: the same order everywhere
    }

    // Late messages (of a thread marked late, or logged within a late scope) reach only the
    // loggers of the whole run and the late work's own log, which nothing else reaches; an
    // operation's logger never sees them, while the others' messages still reach both.
    void lateMessagesReachOnlyTheRun()
    {
        BufferedLogger run;
        run.setTakesLateMessages(true);
        BufferedLogger operation;
        // With false it stays out of the normal dispatch, so it misses 5 and 6 and gets only what
        // is logged with it named as the late log.
        BufferedLogger own(nullptr, false);
        QThread *worker = QThread::create([] {
            Logger::error(1);
        });
        // Marked before the start, so that even the first message of the thread counts as late.
        Logger::setLateThread(worker, true, &own);
        worker->start();
        QVERIFY(worker->wait(30000));
        // The mark is removed while the pointer is still valid, before the thread object is
        // deleted.
        Logger::setLateThread(worker, false);
        delete worker;
        {
            const Logger::LateScope late(&own);
            Logger::info(2);
            // A scope inside it without a log of its own keeps the enclosing one.
            const Logger::LateScope inner;
            Logger::info(3);
        }
        {
            // Late without a log of its own and with no scope around it, so message 4 reaches the
            // run alone.
            const Logger::LateScope late;
            Logger::info(4);
        }
        Logger::info(5);
        // This thread was never marked, so its message is an ordinary one and reaches the
        // operation as well.
        QThread *other = QThread::create([] { Logger::warning(6); });
        other->start();
        QVERIFY(other->wait(30000));
        delete other;
        const auto codes = [](const BufferedLogger &logger) {
            QList<quint32> list;
            for (const LogMessage &message : logger.messages())
                list.append(message.code);
            return list;
        };
        QCOMPARE(codes(run), (QList<quint32>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(codes(operation), (QList<quint32>{5, 6}));
        QCOMPARE(codes(own), (QList<quint32>{1, 2, 3}));
        // The only error logged was message 1, which was late. The operation finds none and
        // returns a message with code 0.
        QVERIFY(!operation.lastError().code);
    }

    // A message a worker made is kept as a copy of the logger's own thread once that thread
    // takes the messages over; those of the logger's own thread stay as they are.
    void workersMessagesTakenOver()
    {
        BufferedLogger logger;
        // Built at run time so that the text has a buffer of its own, whose address shows later
        // whether it was copied.
        const QString own = QStringLiteral("own %1").arg(1);
        Logger::info(1, {own});
        const QChar *workerText = nullptr;
        QThread *worker = QThread::create([&workerText] {
            const QString path = QStringLiteral("/music/%1.mp3").arg(7);
            // Only the address is kept for comparison. The string ends with the lambda, while the
            // logged message still shares its buffer.
            workerText = path.constData();
            // Text, bytes, a list and a number are mixed so that the copy is checked for each of
            // these types.
            Logger::warning(2, {path, QByteArray("bytes"), QStringList{QStringLiteral("a")}, 3});
            Logger::info(3, {QStringLiteral("second %1").arg(2)});
        });
        worker->start();
        QVERIFY(worker->wait(30000));
        delete worker;
        // Before the takeover the record still shares the worker's buffer.
        QCOMPARE(logger.messages().at(1).arguments.at(0).toString().constData(), workerText);

        Logger::takeOverMessagesOfThread();
        Logger::info(4);
        const QList<LogMessage> messages = logger.messages();
        QCOMPARE(messages.size(), 4);
        QCOMPARE(messages.at(0).arguments.at(0).toString().constData(), own.constData());
        QCOMPARE(messages.at(1).level, Warning);
        QCOMPARE(messages.at(1).code, 2u);
        QCOMPARE(messages.at(1).arguments,
                 (QVariantList{QStringLiteral("/music/7.mp3"), QByteArray("bytes"),
                               QStringList{QStringLiteral("a")}, 3}));
        // Equal content at another address: the text is now a copy and no longer the worker's
        // buffer.
        QVERIFY(messages.at(1).arguments.at(0).toString().constData() != workerText);
        QCOMPARE(messages.at(2).arguments, QVariantList{QStringLiteral("second 2")});
        QCOMPARE(messages.at(3).code, 4u);
        QCOMPARE(logger.lastWarning().code, 2u);
    }

    // A long run logs the same names again and again (each read and save of a file): the
    // messages that say the same share one copy of what they say, in arrival order whichever
    // thread logged them, and so do two logs of one thread (the run's and the window's).
    void equalMessagesShareTheirTexts()
    {
        BufferedLogger runLog;
        BufferedLogger logger;
        // Each call builds a new string, so equal addresses below can only come from the logger
        // sharing its texts.
        const auto name = [](int n) { return QStringLiteral("/music/%1.mp3").arg(n); };
        Logger::info(5, {name(1)});
        QThread *worker = QThread::create([&] {
            Logger::info(5, {name(1)});
            Logger::info(6, {name(1)});
        });
        worker->start();
        QVERIFY(worker->wait(30000));
        delete worker;
        Logger::warning(5, {name(1)});
        Logger::info(5, {name(1)});
        Logger::info(5, {name(2)});
        const QList<LogMessage> messages = logger.messages();
        QCOMPARE(messages.size(), 6);
        QList<quint32> codes;
        for (const LogMessage &m : messages)
            codes.append(m.code);
        QCOMPARE(codes, (QList<quint32>{5, 5, 6, 5, 5, 5}));
        // The address stays valid after the temporary string is gone, because the messages list
        // holds the same buffer.
        const auto text = [&](int i) { return messages.at(i).arguments.at(0).toString().constData(); };
        QCOMPARE(text(1), text(0));
        QCOMPARE(text(4), text(0));
        QCOMPARE(messages.at(3).level, Warning);
        QCOMPARE(messages.at(4).level, Info);
        QCOMPARE(messages.at(5).arguments.at(0).toString(), name(2));
        QVERIFY(messages.at(0).time <= messages.at(5).time);
        // Of the six messages the oldest four go. The remaining two both have code 5, so code 6,
        // which was third, is no longer found.
        logger.setMaxCount(2);
        QCOMPARE(logger.messages().size(), 2);
        QCOMPARE(logger.messages().at(1).arguments.at(0).toString(), name(2));
        QVERIFY(!logger.containsCode(6));
        QVERIFY(logger.containsCode(5));

        const QList<LogMessage> run = runLog.messages();
        QCOMPARE(run.size(), 6);
        QCOMPARE(run.at(1).arguments.at(0).toString().constData(), text(1));
        QCOMPARE(run.at(2).code, 6u);
        // A message without a code keeps its text, and no argument besides.
        Logger::logToAll(LogMessage(QStringLiteral("free %1").arg(1), Warning));
        // The argument reads the same as the free text just before it. The two records must stay
        // apart: one keeps it as text with code 0, the other as an argument of code 3.
        Logger::logToAll(LogMessage(3, Warning, {QStringLiteral("free 1")}));
        QCOMPARE(runLog.messages().at(6).text(), QStringLiteral("free 1"));
        QCOMPARE(runLog.messages().at(6).code, 0u);
        QVERIFY(runLog.messages().at(6).arguments.isEmpty());
        QCOMPARE(runLog.messages().at(7).arguments, QVariantList{QStringLiteral("free 1")});
        QCOMPARE(runLog.lastWarning().code, 3u);
    }

    // --- buffered logger queries

    void bufferedQueries()
    {
        BufferedLogger logger;
        // With nothing to return, the queries give a default message, recognised by NoLevel.
        QCOMPARE(logger.lastMessage().level, NoLevel);
        QCOMPARE(logger.lastErrorOrWarning().level, NoLevel);
        QVERIFY(!logger.containsLevel(Info));

        Logger::info(10);
        Logger::info(11);
        QCOMPARE(logger.lastErrorOrWarning().level, NoLevel);
        QCOMPARE(logger.lastMessage().code, 11u);

        Logger::warning(20);
        Logger::error(30);
        Logger::warning(21);
        Logger::info(12);
        // The latest arrival counts, not the most severe level: warning 21 came after error 30.
        QCOMPARE(logger.lastErrorOrWarning().code, 21u);
        QCOMPARE(logger.lastError().code, 30u);
        QCOMPARE(logger.lastWarning().code, 21u);
        // The order within the given set has no effect; info 12 arrived after error 30.
        QCOMPARE(logger.lastMessageOfLevels({Info, Error}).code, 12u);
        QCOMPARE(logger.lastMessageOfLevels({Question}).level, NoLevel);
        QVERIFY(logger.containsCode(30));
        QVERIFY(!logger.containsCode(31));
        QVERIFY(logger.containsLevel(Error));
        QVERIFY(!logger.containsLevel(Question));
        QCOMPARE(logger.messages().size(), 6);
    }

    void bufferedBoundAndSignal()
    {
        BufferedLogger logger;
        QSignalSpy spy(&logger, &BufferedLogger::changed);
        logger.clear(); // even when empty
        QCOMPARE(spy.count(), 1);
        // A maximum of -1 means no bound, as the end of this test shows again.
        QCOMPARE(logger.maxCount(), -1);

        for (quint32 c = 1; c <= 5; ++c)
            Logger::info(c);
        // One signal from clear() and one for each of the five messages.
        QCOMPARE(spy.count(), 6);
        // Drops messages 1 and 2 but signals once for the whole cut.
        logger.setMaxCount(3);
        QCOMPARE(spy.count(), 7);
        QCOMPARE(logger.messages().size(), 3);
        QCOMPARE(logger.messages().first().code, 3u);
        logger.setMaxCount(3); // unchanged: no signal
        QCOMPARE(spy.count(), 7);
        // The buffer is full, so adding 6 pushes out 3 and leaves 4, 5 and 6.
        Logger::info(6);
        QCOMPARE(logger.messages().size(), 3);
        QCOMPARE(logger.messages().first().code, 4u);
        // Zero is a real bound that keeps nothing, unlike -1.
        logger.setMaxCount(0);
        QVERIFY(logger.messages().isEmpty());
        logger.setMaxCount(-1);
        Logger::info(7);
        Logger::info(8);
        QCOMPARE(logger.messages().size(), 2);
        logger.clear();
        QVERIFY(logger.messages().isEmpty());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The include after it is
// required because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
