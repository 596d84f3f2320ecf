/*
 * Runs real requests through sendNetworkRequest and downloadData against a TestHttpServer and
 * checks what the caller gets as well as what the server saw. A test first sets the server's
 * handler, then sends, then compares the reply's status, data and error texts with the server's
 * record of requests and closed connections. Synchronous calls run an event loop while they wait,
 * so timers started before the call fire during it, and several tests cancel or sample progress
 * that way. Server and logger are replaced before a test function or data row runs, so counts and
 * the last warning belong to the current case alone.
 */
#include <QtTest>

#include <QBuffer>
#include <QResource>
#include <QSslConfiguration>
#include <QThread>

#include "libcore/io/iostream.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/net/extnetworkaccessmanager.h"
#include "libcore/net/extnetworkreply.h"
#include "libcore/net/extnetworkrequest.h"
#include "libcore/net/network.h"
#include "libcore/progress/combinedprogressobject.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "shared/support_httpserver.h"

using Response = TestHttpServer::Response;
using Request = TestHttpServer::Request;

namespace {
// The location goes into the header exactly as given. A relative one such as "b" therefore reaches
// the client unresolved, which is what the redirect tests need.
Response redirectTo(const QByteArray &location, int status = 302)
{
    Response r;
    r.status = status;
    r.headers = {{"Location", location}};
    return r;
}

// Leaves the status at the Response default, which the tests count on being a success. Callers
// that need an error set the status afterwards.
Response body(const QByteArray &bytes)
{
    Response r;
    r.body = bytes;
    return r;
}

// Keeps the order of arrival, so a comparison with a list checks the sequence of requests as well
// as their number.
QStringList paths(const TestHttpServer &server)
{
    QStringList list;
    for (const Request &r : server.requests)
        list.append(QString::fromLatin1(r.path));
    return list;
}
} // namespace

// Qt Test runs the private slots in the order of declaration, and a slot named like a test with
// "_data" added supplies its rows.
class TestNetwork : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void setBody();
    void operations_data();
    void operations();
    void invalidOperation();
    void errorStatus_data();
    void errorStatus();
    void connectionRefused();
    void inactivityTimeout_data();
    void inactivityTimeout();
    void deadlineEndsTrickle();
    void progressCountsBytes();
    void cancelAbortsRequest();
    void failedSinkWriteFails();
    void bodyOverLimitFails_data();
    void bodyOverLimitFails();
    void otherSinks();
    void asynchronous();
    void oneRequestAtATime();

    void downloadFollowsRedirects_data();
    void downloadFollowsRedirects();
    void downloadRedirectLoop_data();
    void downloadRedirectLoop();
    void downloadRedirectLimit();
    void downloadErrorStatus();
    void downloadEndsWithoutAnswer_data();
    void downloadEndsWithoutAnswer();

    void extraRootsKeepSystemRoots();
    void untrustedCertificate();

private:
    // Child of the test object, but normally deleted by init(), which makes a new one. Handlers
    // and counts do not carry over to the next case.
    TestHttpServer *m_server = nullptr;
    BufferedLogger *m_logger = nullptr;
};

void TestNetwork::initTestCase()
{
    // If this fails, Qt Test runs none of the test functions, because a failed initTestCase ends
    // the run.
    QVERIFY(QResource::registerResource(QStringLiteral("libcore.rcc"), QStringLiteral("/libcore")));
    // The texts are entered with a small first letter, while the tests expect "No answer in time"
    // and "Longer than ...". This way they also check that the reply capitalises the start of an
    // error text.
    TextTable::table().insert(NetworkTimeoutTextId, QStringLiteral("no answer in time"));
    TextTable::table().insert(NetworkSinkWriteFailedTextId, QStringLiteral("cannot store: %1"));
    TextTable::table().insert(NetworkReplyTooLargeTextId, QStringLiteral("longer than %1"));
    TextTable::table().insert(NetworkDeadlineTextId, QStringLiteral("not all within %1 s"));
}

// Qt Test calls this before a test function, and again before a further data row of the same
// function, so rows cannot see one another's requests.
void TestNetwork::init()
{
    delete m_server;
    m_server = new TestHttpServer(this);
    QVERIFY(m_server->start());
    // On the first call the pointer is still null, and deleting null does nothing.
    delete m_logger;
    m_logger = new BufferedLogger(this);
    // Without registration the warnings logged by downloads would not reach this logger, and the
    // checks on lastWarning() would have nothing to look at.
    m_logger->setRegistered(true);
}

void TestNetwork::setBody()
{
    ExtNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1/")));
    request.setBody("12345");
    QCOMPARE(request.request.header(QNetworkRequest::ContentLengthHeader).toInt(), 5);
    // An empty body after a filled one must remove the length header, not leave the old 5 or write
    // a 0. Both the parsed header and the raw one are checked for that.
    request.setBody(QByteArray());
    QVERIFY(!request.request.header(QNetworkRequest::ContentLengthHeader).isValid());
    QVERIFY(!request.request.hasRawHeader("Content-Length"));
    QVERIFY(request.body.isEmpty());
}

void TestNetwork::operations_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("sent");
    // The enum values are cast to int because the column is declared as int, and Qt Test matches
    // the column types at run time.
    QTest::newRow("head") << int(HeadOperation) << QByteArray("HEAD") << QByteArray();
    QTest::newRow("get") << int(GetOperation) << QByteArray("GET") << QByteArray();
    QTest::newRow("put") << int(PutOperation) << QByteArray("PUT") << QByteArray("<a/>");
    QTest::newRow("post") << int(PostOperation) << QByteArray("POST") << QByteArray("<b>x</b>");
    QTest::newRow("delete") << int(DeleteOperation) << QByteArray("DELETE") << QByteArray();
}

void TestNetwork::operations()
{
    QFETCH(int, operation);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, sent);
    m_server->handler = [](const Request &) { return body("answer"); };
    ExtNetworkRequest request(m_server->url(QStringLiteral("/op")));
    request.request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml"));
    // Also called with an empty body for HEAD, GET and DELETE, so these rows show that doing so
    // does not disturb a request without content.
    request.setBody(sent);
    QObject parent;
    // The request is synchronous unless told otherwise, so the reply is already finished when the
    // call returns and can be checked directly.
    ExtNetworkReply *reply = sendNetworkRequest(operation, request, &parent);
    QCOMPARE(reply->parent(), &parent);
    // The status is 0 while a request runs, 1 after success and 2 after failure. The other tests
    // rely on the same three numbers.
    QCOMPARE(reply->status(), 1);
    QVERIFY(reply->errorStrings().isEmpty());
    QCOMPARE(m_server->requests.size(), 1);
    QCOMPARE(m_server->requests[0].method, method);
    QCOMPARE(m_server->requests[0].path, QByteArray("/op"));
    QCOMPARE(m_server->requests[0].body, sent);
    // The handler gives the same answer to every method, but an HTTP reply to HEAD carries no
    // content, so the data must be empty there.
    QCOMPARE(reply->data(), method == "HEAD" ? QByteArray() : QByteArray("answer"));
}

void TestNetwork::invalidOperation()
{
    QObject parent;
    // Both numbers lie outside the operations that are accepted. The caller still gets a reply
    // object in the failed state, not a null pointer, but one with no QNetworkReply behind it.
    for (int operation : {0, 6}) {
        ExtNetworkReply *reply =
            sendNetworkRequest(operation, ExtNetworkRequest(m_server->url(QStringLiteral("/"))), &parent);
        QCOMPARE(reply->status(), 2);
        QVERIFY(!reply->reply());
        QVERIFY(reply->data().isEmpty());
    }
    // The refusal has to come before anything is sent, so the server must have seen nothing.
    QVERIFY(m_server->requests.isEmpty());
}

void TestNetwork::errorStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("mayPass"); // another try may succeed
    QTest::newRow("not found") << 404 << int(QNetworkReply::ContentNotFoundError) << false;
    QTest::newRow("forbidden") << 403 << int(QNetworkReply::ContentAccessDenied) << false;
    QTest::newRow("server error") << 500 << int(QNetworkReply::InternalServerError) << true;
    QTest::newRow("unavailable") << 503 << int(QNetworkReply::ServiceUnavailableError) << true;
}

void TestNetwork::errorStatus()
{
    QFETCH(int, status);
    QFETCH(int, code);
    // The status is captured by value. The handler stays in the server until it is replaced,
    // possibly after this function's locals are gone.
    m_server->handler = [status](const Request &) {
        Response r = body("error page");
        r.status = status;
        return r;
    };
    QObject parent;
    ExtNetworkReply *reply = sendNetworkRequest(
        GetOperation, ExtNetworkRequest(m_server->url(QStringLiteral("/missing"))), &parent);
    QCOMPARE(reply->status(), 2);
    QCOMPARE(int(reply->errorCode()), code);
    // Exactly one text is expected, the one from Qt. The server's "error page" content must not
    // turn up among the error texts.
    QCOMPARE(reply->errorStrings(), QStringList{reply->reply()->errorString()});
    // QTEST compares with the column "mayPass" of the current row, which is why that column is not
    // fetched above.
    QTEST(mayPassOnRetry(reply->errorCode()), "mayPass");
}

void TestNetwork::connectionRefused()
{
    // The address is taken while the server still listens, because it contains the port. After
    // close() nothing accepts connections on that port, and the attempt is refused.
    const QUrl url = m_server->url(QStringLiteral("/"));
    m_server->close();
    QObject parent;
    ExtNetworkReply *reply = sendNetworkRequest(GetOperation, ExtNetworkRequest(url), &parent);
    QCOMPARE(reply->status(), 2);
    QCOMPARE(reply->errorCode(), QNetworkReply::ConnectionRefusedError);
    QCOMPARE(reply->errorStrings().size(), 1);
    QVERIFY(mayPassOnRetry(reply->errorCode()));
    // Trying again makes sense after a refused connection, but not after a cancel, which is the
    // caller's wish, nor after a failed TLS handshake, which would fail the same way.
    QVERIFY(!mayPassOnRetry(QNetworkReply::OperationCanceledError));
    QVERIFY(!mayPassOnRetry(QNetworkReply::SslHandshakeFailedError));
}

void TestNetwork::inactivityTimeout_data()
{
    QTest::addColumn<int>("chunks");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("status");
    // Eight parts 100 ms apart take far longer than the 350 ms time-out, but none of the
    // gaps does.
    QTest::newRow("silent server") << 1 << true << 2;
    QTest::newRow("slow but steady") << 8 << false << 1;
}

void TestNetwork::inactivityTimeout()
{
    QFETCH(int, chunks);
    QFETCH(bool, silent);
    QFETCH(int, status);
    m_server->handler = [=](const Request &) {
        Response r = body("0123456789abcdef");
        r.silent = silent;
        r.chunks = chunks;
        r.chunkIntervalMs = 100;
        return r;
    };
    ExtNetworkRequest request(m_server->url(QStringLiteral("/slow")));
    // Counts the time without new data, not the whole duration. Arriving data starts it again, so
    // a reply may take longer than 350 ms in total.
    request.timeoutMs = 350;
    QObject parent;
    QElapsedTimer clock;
    clock.start();
    ExtNetworkReply *reply = sendNetworkRequest(GetOperation, request, &parent);
    QCOMPARE(reply->status(), status);
    if (status == 2) {
        QCOMPARE(reply->errorCode(), QNetworkReply::TimeoutError);
        QCOMPARE(reply->errorStrings(), QStringList{QStringLiteral("No answer in time")});
        // The bound is far above 350 ms, so a slow machine does not fail the test while an ignored
        // time-out still does.
        QVERIFY(clock.elapsed() < 3000);
        // The request is dropped, not left running behind the caller.
        QVERIFY(reply->reply()->isFinished());
        // The server learns of the closed connection through its own events, which need the event
        // loop. The macro keeps running it until the count is right or 2 s have passed.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->closedConnections, 1, 2000);
    } else {
        QCOMPARE(reply->data(), QByteArray("0123456789abcdef"));
        // Eight parts have seven gaps of 100 ms, so the reply needs at least 700 ms. That is twice
        // the time-out, which proves the time-out was restarted on the way.
        QVERIFY(clock.elapsed() >= 700);
    }
}

// Data that keeps coming a little at a time never lets the inactivity time-out fire; the
// deadline ends the request all the same, and the connection with it.
void TestNetwork::deadlineEndsTrickle()
{
    m_server->handler = [](const Request &) {
        Response r = body(QByteArray(40, 'x'));
        // Forty parts 100 ms apart would take about 3.9 s. The gaps stay below the 350 ms
        // time-out, so the deadline of 800 ms is what ends the request.
        r.chunks = 40;
        r.chunkIntervalMs = 100;
        return r;
    };
    ExtNetworkRequest request(m_server->url(QStringLiteral("/trickle")));
    request.timeoutMs = 350;
    request.deadlineMs = 800;
    // The time counts against the deadline and goes on as data arrives: half-way through, the
    // progress says so, not "nearly done" after the first bytes.
    CombinedProgressObject progress;
    request.progress = &progress;
    // Stays at -1 if the timer never fires during the request, and the range check below then
    // fails.
    double halfWay = -1;
    // 400 ms is half of the 800 ms deadline. The timer fires inside the event loop of the
    // synchronous call, while both captured locals are still alive.
    QTimer::singleShot(400, [&progress, &halfWay] { halfWay = progress.progress(); });
    QObject parent;
    QElapsedTimer clock;
    clock.start();
    ExtNetworkReply *reply = sendNetworkRequest(GetOperation, request, &parent);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(halfWay > 0.1 && halfWay < 0.5, QByteArray::number(halfWay));
    // The same request object is used again below, and that second request is not meant to report
    // to this progress object.
    request.progress = nullptr;
    QCOMPARE(reply->status(), 2);
    QCOMPARE(reply->errorCode(), QNetworkReply::TimeoutError);
    // The deadline of 800 ms appears in the text as whole seconds, hence 1 and not 0.
    QCOMPARE(reply->errorStrings(), QStringList{QStringLiteral("Not all within 1 s")});
    // The lower bound is a little under 800 ms because a timer may fire slightly early. The upper
    // one stays well below the 3.9 s the full reply would need.
    QVERIFY2(elapsed >= 750 && elapsed < 2500, QByteArray::number(elapsed));
    QVERIFY(reply->reply()->isFinished());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->closedConnections, 1, 2000);

    // A reply complete before its deadline is not touched by it afterwards.
    m_server->handler = [](const Request &) { return body("quick"); };
    request.request.setUrl(m_server->url(QStringLiteral("/quick")));
    request.deadlineMs = 200;
    ExtNetworkReply *quick = sendNetworkRequest(GetOperation, request, &parent);
    // Waits past the 200 ms deadline with the event loop running. A deadline timer left active
    // after the reply finished would fire here and spoil its status.
    QTest::qWait(300);
    QCOMPARE(quick->status(), 1);
    QCOMPARE(quick->data(), QByteArray("quick"));
}

void TestNetwork::progressCountsBytes()
{
    const QByteArray bytes(3000, 'x');
    // Captures by reference, which works because the handler is called during the request below,
    // while the bytes still exist.
    m_server->handler = [&](const Request &) {
        Response r = body(bytes);
        r.chunks = 3;
        r.chunkIntervalMs = 30;
        return r;
    };
    CombinedProgressObject progress;
    ExtNetworkRequest request(m_server->url(QStringLiteral("/big")));
    request.progress = &progress;
    QObject parent;
    ExtNetworkReply *reply = sendNetworkRequest(GetOperation, request, &parent);
    QCOMPARE(reply->status(), 1);
    QCOMPARE(reply->data(), bytes);
    // The request adds two children to the caller's progress object. The second counts the
    // received bytes, and both must end finished or the caller's display would never complete.
    QCOMPARE(progress.childCount(), 2);
    QVERIFY(progress.isFinished());
    QVERIFY(progress.child(0)->isFinished());
    auto *received = qobject_cast<LinearProgressObject *>(progress.child(1));
    QVERIFY(received);
    // Maximum and value are both the body size in bytes: three parts of a 3000-byte body must add
    // up to 3000, not count as three steps.
    QCOMPARE(received->maximum(), 3000);
    QCOMPARE(received->value(), 3000);
}

void TestNetwork::cancelAbortsRequest()
{
    m_server->handler = [](const Request &) {
        Response r;
        r.silent = true;
        return r;
    };
    CombinedProgressObject progress;
    ExtNetworkRequest request(m_server->url(QStringLiteral("/never")));
    // Much longer than the 5 s allowed below, so an early end can come from the cancel and not
    // from the time-out.
    request.timeoutMs = 20000;
    request.progress = &progress;
    // Started before the blocking call on purpose: its event loop delivers the timer, and cancel()
    // then runs in the middle of the wait.
    QTimer::singleShot(100, &progress, &ProgressObject::cancel);
    QObject parent;
    QElapsedTimer clock;
    clock.start();
    ExtNetworkReply *reply = sendNetworkRequest(GetOperation, request, &parent);
    QVERIFY(clock.elapsed() < 5000);
    // The request ends with the wait: it fails and its connection is closed.
    QCOMPARE(reply->status(), 2);
    // The error code tells a cancel apart from a time-out, which reports TimeoutError. Callers
    // need the difference, since mayPassOnRetry refuses a cancel.
    QCOMPARE(reply->errorCode(), QNetworkReply::OperationCanceledError);
    QVERIFY(reply->reply()->isFinished());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->closedConnections, 1, 2000);
}

void TestNetwork::failedSinkWriteFails()
{
    m_server->handler = [](const Request &) { return body("payload"); };
    QBuffer buffer;
    // Open for reading alone, so writes to the buffer fail. The server's answer itself is fine,
    // and the failure comes entirely from storing it.
    buffer.open(QIODevice::ReadOnly);
    IoStream sink(&buffer);
    ExtNetworkRequest request(m_server->url(QStringLiteral("/data")));
    request.sinkKind = CallerSink;
    request.sink = &sink;
    QObject parent;
    ExtNetworkReply *reply = sendNetworkRequest(GetOperation, request, &parent);
    QCOMPARE(reply->status(), 2);
    QCOMPARE(reply->errorCode(), QNetworkReply::UnknownContentError);
    // Only the start is compared, because the rest is the reason filled in for %1. value(0) gives
    // an empty string for an empty list, so a missing text fails the check and does not crash.
    QVERIFY(reply->errorStrings().value(0).startsWith(QStringLiteral("Cannot store: ")));
}

void TestNetwork::bodyOverLimitFails_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("chunks");
    QTest::addColumn<int>("status");
    // The limit itself is still allowed: 1000 bytes pass with a limit of 1000 and fail with 999. A
    // limit of -1 turns the check off.
    QTest::newRow("at the limit") << qint64(1000) << 1 << 1;
    QTest::newRow("one byte over") << qint64(999) << 1 << 2;
    // The parts can each be below 600 bytes while their sum is not. With four equal parts of 250
    // the total goes 250, 500, 750, so the limit is passed at the third one, and what came before
    // has to be counted too.
    QTest::newRow("over in a later part") << qint64(600) << 4 << 2;
    QTest::newRow("no limit") << qint64(-1) << 1 << 1;
}

void TestNetwork::bodyOverLimitFails()
{
    QFETCH(qint64, limit);
    QFETCH(int, chunks);
    QFETCH(int, status);
    m_server->handler = [chunks](const Request &) {
        Response r = body(QByteArray(1000, 'x'));
        r.chunks = chunks;
        r.chunkIntervalMs = 20;
        return r;
    };
    ExtNetworkRequest request(m_server->url(QStringLiteral("/big")));
    request.maximumSize = limit;
    QObject parent;
    ExtNetworkReply *reply = sendNetworkRequest(GetOperation, request, &parent);
    QCOMPARE(reply->status(), status);
    if (status == 2) {
        QCOMPARE(reply->errorCode(), QNetworkReply::UnknownContentError);
        QCOMPARE(reply->errorStrings().value(0), QStringLiteral("Longer than %1").arg(limit));
        // Even a failed reply must not hold more than the limit. The check has to come before the
        // data is stored, not after.
        QVERIFY(reply->data().size() <= limit);
    } else {
        QCOMPARE(reply->data().size(), 1000);
    }
}

void TestNetwork::otherSinks()
{
    m_server->handler = [](const Request &) { return body("payload"); };
    QObject parent;

    ExtNetworkRequest none(m_server->url(QStringLiteral("/none")));
    none.sinkKind = NoSink;
    ExtNetworkReply *reply = sendNetworkRequest(GetOperation, none, &parent);
    QCOMPARE(reply->status(), 1);
    // Without a sink there is no stream to read from, and data() must then return an empty array
    // and not reach through a null pointer.
    QVERIFY(!reply->sink());
    QVERIFY(reply->data().isEmpty());

    IoStream mine(QByteArray("head:"), QIODevice::ReadWrite);
    // The reply is written from the stream's current position. "head:" has 5 bytes, so position 5
    // appends. From position 0 the 7 bytes of "payload" would overwrite it.
    mine.device()->seek(5);
    ExtNetworkRequest caller(m_server->url(QStringLiteral("/mine")));
    caller.sinkKind = CallerSink;
    caller.sink = &mine;
    reply = sendNetworkRequest(GetOperation, caller, &parent);
    QCOMPARE(reply->status(), 1);
    // The reply uses the very stream it was given, not a copy of it, and does not take ownership.
    QCOMPARE(reply->sink(), &mine);
    QCOMPARE(mine.data(), QByteArray("head:payload"));
    delete reply;
    QCOMPARE(mine.data(), QByteArray("head:payload")); // the caller's stream stays
}

void TestNetwork::asynchronous()
{
    m_server->handler = [](const Request &) { return body("later"); };
    ExtNetworkRequest request(m_server->url(QStringLiteral("/async")));
    request.synchronous = false;
    QObject parent;
    ExtNetworkReply *reply = sendNetworkRequest(GetOperation, request, &parent);
    // Nothing has been processed yet, as the answer needs the event loop, which has not run since
    // the call.
    QCOMPARE(reply->status(), 0);
    // The spy is connected after sending, which is early enough: the signal can come only once
    // wait() runs the event loop.
    QSignalSpy finished(reply, &ExtNetworkReply::finished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(reply->status(), 1);
    QCOMPARE(reply->data(), QByteArray("later"));
}

void TestNetwork::oneRequestAtATime()
{
    // Each answer takes 200 ms; requests from three threads must still reach the server
    // one after another.
    m_server->handler = [](const Request &) {
        Response r = body("ab");
        r.chunks = 2;
        r.chunkIntervalMs = 100;
        return r;
    };
    QList<QThread *> threads;
    QAtomicInt succeeded = 0;
    for (int i = 0; i < 3; ++i) {
        const QUrl url = m_server->url(QStringLiteral("/t%1").arg(i));
        // The address is copied into the lambda because the loop variable ends before the thread
        // runs. The counter is shared by reference and is atomic, since three threads raise it.
        threads.append(QThread::create([url, &succeeded] {
            // No parent is passed, because a QObject cannot have a parent living in another
            // thread. The thread therefore deletes its reply itself.
            ExtNetworkReply *reply = sendNetworkRequest(GetOperation, ExtNetworkRequest(url), nullptr);
            if (reply->status() == 1 && reply->data() == "ab")
                ++succeeded;
            delete reply;
        }));
    }
    for (QThread *t : threads)
        t->start();
    // Polls with the event loop running and does not call QThread::wait(). The server belongs to
    // this thread and could not answer while it is blocked.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(threads.begin(), threads.end(), [](QThread *t) { return t->isFinished(); }), 10000);
    qDeleteAll(threads);
    // Acquire: the threads ended unseen by the thread sanitizer (inside QThread).
    QCOMPARE(succeeded.loadAcquire(), 3);
    QCOMPARE(m_server->requests.size(), 3);
    // The server counts how many requests are open at the same moment. A value of 2 would mean
    // that two threads got through together.
    QCOMPARE(m_server->maxInFlight, 1);
}

void TestNetwork::downloadFollowsRedirects_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("landing");
    // The rows are resolved against "/dir/start" by the usual URL rules: "end" replaces the last
    // segment and gives "/dir/end", while "../top/end?x=1" goes up one folder and keeps its query.
    QTest::newRow("absolute path") << QByteArray("/end") << QStringLiteral("/end");
    QTest::newRow("relative to the folder") << QByteArray("end") << QStringLiteral("/dir/end");
    QTest::newRow("parent folder") << QByteArray("../top/end?x=1") << QStringLiteral("/top/end?x=1");
    // The location is left empty because a full address contains the port, which is known only
    // once the server for this row runs. The test fills it in.
    QTest::newRow("full url") << QByteArray() << QStringLiteral("/full");
}

void TestNetwork::downloadFollowsRedirects()
{
    QFETCH(QByteArray, location);
    QFETCH(QString, landing);
    if (location.isEmpty())
        location = m_server->url(landing).toEncoded();
    m_server->handler = [&](const Request &r) {
        // Uses 301, while the other redirect tests take the default 302, so both statuses are seen
        // to be followed.
        if (r.path == "/dir/start")
            return redirectTo(location, 301);
        // Echoes the path as the server received it, query included, so the data itself proves
        // where the download ended.
        return body("landed at " + r.path);
    };
    const QByteArray data = downloadData(m_server->url(QStringLiteral("/dir/start")).toString());
    QCOMPARE(data, "landed at " + landing.toLatin1());
    QCOMPARE(paths(*m_server), (QStringList{QStringLiteral("/dir/start"), landing}));
}

void TestNetwork::downloadRedirectLoop_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("requests");
    // "/a" sends the relative "b", which resolves to "/b", and that leads back to "/a". The loop
    // is noticed before "/a" is asked again, so two requests are made. "/self" needs one.
    QTest::newRow("a to b to a") << QStringLiteral("/a") << 2;
    QTest::newRow("to itself") << QStringLiteral("/self") << 1;
}

void TestNetwork::downloadRedirectLoop()
{
    QFETCH(QString, start);
    QFETCH(int, requests);
    m_server->handler = [](const Request &r) {
        if (r.path == "/a")
            return redirectTo("b");
        if (r.path == "/b")
            return redirectTo("/a");
        return redirectTo("/self");
    };
    const QString url = m_server->url(start).toString();
    try {
        downloadData(url);
        // Reached only if the download returned normally. QFAIL records the failure and leaves the
        // function.
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.code, quint32(RedirectLoopTextId));
        // Both arguments are the same here because the address that repeats is the one the
        // download started from.
        QCOMPARE(e.arguments, (QVariantList{url, url}));
        // The download has logged its own warning, checked below, but does not mark the exception
        // as logged. Whoever catches it can still report it.
        QVERIFY(!e.logged);
    }
    QCOMPARE(m_server->requests.size(), requests);
    QCOMPARE(m_logger->lastWarning().code, quint32(RedirectLoopWarningId));
}

void TestNetwork::downloadRedirectLimit()
{
    // "/hop/n" redirects to "/hop/n-1"; "/hop/0" answers.
    m_server->handler = [](const Request &r) {
        // "/hop/" has 5 characters, so mid(5) of "/hop/12" is "12".
        const int n = r.path.mid(5).toInt();
        if (n == 0)
            return body("arrived");
        return redirectTo("/hop/" + QByteArray::number(n - 1));
    };
    // Starting at "/hop/n" takes n redirects and n + 1 requests. With n equal to MaxRedirects the
    // limit is reached exactly, and that must still succeed.
    QCOMPARE(downloadData(m_server->url(QStringLiteral("/hop/%1").arg(MaxRedirects)).toString()),
             QByteArray("arrived"));
    // Drops the requests of the successful download, so that the count at the end covers the
    // failing one alone.
    m_server->requests.clear();

    const QString url = m_server->url(QStringLiteral("/hop/%1").arg(MaxRedirects + 1)).toString();
    try {
        downloadData(url);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.code, quint32(TooManyRedirectsTextId));
        QCOMPARE(e.arguments, (QVariantList{url, MaxRedirects}));
    }
    // The redirect over the limit is received but not followed. With a limit of 3, for example,
    // "/hop/4" to "/hop/1" are asked, which is 4 requests, and "/hop/0" never is.
    QCOMPARE(m_server->requests.size(), MaxRedirects + 1);
    QCOMPARE(m_logger->lastWarning().code, quint32(TooManyRedirectsWarningId));
}

void TestNetwork::downloadErrorStatus()
{
    m_server->handler = [](const Request &r) {
        if (r.path == "/moved")
            return redirectTo("/gone");
        Response response;
        response.status = 410;
        return response;
    };
    const QString url = m_server->url(QStringLiteral("/moved")).toString();
    try {
        downloadData(url);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.code, quint32(DownloadFailedTextId));
        QCOMPARE(e.arguments.size(), 2);
        // The first argument is the address the caller asked for, the second the details with the
        // address that really failed. After a redirect these differ, and both are needed to find
        // the cause.
        QCOMPARE(e.arguments[0].toString(), url);
        QVERIFY(e.arguments[1].toString().contains(m_server->url(QStringLiteral("/gone")).toString()));
        QVERIFY(!e.logged);
        const LogMessage warning = m_logger->lastWarning();
        QCOMPARE(warning.code, quint32(DownloadFailedWarningId));
        // Log and exception carry the same arguments, so the entry in the log can be matched with
        // what the user is told.
        QCOMPARE(warning.arguments, e.arguments);
    }
}

// A server that never answers, also one that keeps a connection alive and then never answers
// the next request on it: a cancel ends the download at once, quietly, and closes the
// connection; without one the time-out ends it and the failure is told.
void TestNetwork::downloadEndsWithoutAnswer_data()
{
    QTest::addColumn<bool>("keptAlive");
    QTest::addColumn<int>("cancelMs"); // -1: never; 0: before the download starts
    QTest::newRow("silent, cancelled") << false << 200;
    QTest::newRow("cancelled before it starts") << false << 0;
    QTest::newRow("kept alive, cancelled") << true << 200;
    QTest::newRow("kept alive, no answer") << true << -1;
}

void TestNetwork::downloadEndsWithoutAnswer()
{
    QFETCH(bool, keptAlive);
    QFETCH(int, cancelMs);
    m_server->handler = [](const Request &r) {
        Response response = body("one");
        // Only "/first" keeps its connection open. "/second" is not marked silent here: it goes
        // unanswered because the server does not reply to a further request on a connection kept
        // alive.
        response.keepAlive = r.path == "/first";
        response.silent = r.path == "/never";
        return response;
    };
    const QString path = keptAlive ? QStringLiteral("/second") : QStringLiteral("/never");
    if (keptAlive) {
        QCOMPARE(downloadData(m_server->url(QStringLiteral("/first")).toString()), QByteArray("one"));
        // The connection has to be still open at this point, otherwise the next download would use
        // a new one and the row would not test the reused connection.
        QCOMPARE(m_server->closedConnections, 0);
    }
    CombinedProgressObject cancel;
    // Cancelled before the call, so downloadData has to look at the state when it starts. Waiting
    // for a change of state would miss it.
    if (cancelMs == 0)
        cancel.cancel();
    else if (cancelMs > 0)
        QTimer::singleShot(cancelMs, &cancel, &ProgressObject::cancel);
    QElapsedTimer clock;
    clock.start();
    try {
        downloadData(m_server->url(path).toString(), -1, &cancel);
        QFAIL("no exception");
    } catch (const Exception &e) {
        const qint64 elapsed = clock.elapsed();
        if (cancelMs >= 0) {
            QVERIFY2(elapsed < 2000, QByteArray::number(elapsed));
            // Code 0 marks an exception without a message, which is how a cancel is told apart
            // from a failure. No warning may be logged either, as the user asked for the end.
            QCOMPARE(e.code, 0u);
            QVERIFY(!e.logged);
            QCOMPARE(m_logger->lastWarning().code, 0u);
        } else {
            // The test sets no time-out, so the download's own one decides. This row therefore
            // takes at least nine seconds to run.
            QVERIFY2(elapsed >= 9000 && elapsed < 20000, QByteArray::number(elapsed));
            QCOMPARE(e.code, quint32(DownloadFailedTextId));
            QVERIFY2(e.arguments.value(1).toString().contains(QStringLiteral("No answer in time")),
                     qPrintable(e.arguments.value(1).toString()));
            QCOMPARE(m_logger->lastWarning().code, quint32(DownloadFailedWarningId));
        }
    }
    // No request was sent, so there is no connection whose closing could be awaited below.
    if (cancelMs == 0) {
        QCOMPARE(m_server->requests.size(), 0);
        return;
    }
    // The request did reach the server (on the connection kept alive), which left it unanswered.
    QCOMPARE(m_server->requests.size(), keptAlive ? 2 : 1);
    QCOMPARE(m_server->requests.last().path, path.toLatin1());
    // One closed connection is right for both cases, since "/first" and "/second" shared theirs.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->closedConnections, 1, 2000);
}

void TestNetwork::extraRootsKeepSystemRoots()
{
    // Called for its side effect: creating the manager puts the extra roots into the default TLS
    // configuration. Read before this call, the configuration might not have them yet.
    ExtNetworkAccessManager::instance();
    const QList<QSslCertificate> roots = QSslConfiguration::defaultConfiguration().caCertificates();
    for (const QString &path : ExtNetworkAccessManager::extraCaCertificatePaths()) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        // Compares whole certificates, so a different root with the same name would not pass.
        QVERIFY(roots.contains(QSslCertificate(file.readAll(), QSsl::Pem)));
    }
    // Adding roots must not cost the system's own.
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    // Has to come before first() and last(), which must not be called on an empty list.
    QVERIFY(!system.isEmpty());
    QVERIFY(roots.contains(system.first()));
    QVERIFY(roots.contains(system.last()));
}

void TestNetwork::untrustedCertificate()
{
    QSslCertificate certificate;
    QSslKey key;
    // A set-up that fails is a failure: a skip would hide a broken check of trust.
    QVERIFY2(makeTestCertificate(certificate, key), "openssl could not make a certificate");
    // A separate server, because the one from init() was started without a certificate and speaks
    // plain HTTP.
    TestHttpServer tls;
    QVERIFY(tls.start(certificate, key));
    tls.handler = [](const Request &) { return body("secret"); };
    QObject parent;
    ExtNetworkReply *reply =
        sendNetworkRequest(GetOperation, ExtNetworkRequest(tls.url(QStringLiteral("/"))), &parent);
    QCOMPARE(reply->status(), 2);
    QCOMPARE(reply->errorCode(), QNetworkReply::SslHandshakeFailedError);
    // The reply's own text first; each reason once in all (the reply's text may quote it
    // already), and no cipher details.
    const QStringList texts = reply->errorStrings();
    const QString joined = texts.join(QLatin1Char('\n'));
    QCOMPARE(texts.first(), reply->reply()->errorString());
    // Takes the expected reason from Qt itself, so the test does not depend on the exact wording.
    const QString reason = QSslError(QSslError::SelfSignedCertificate).errorString();
    QVERIFY2(joined.contains(reason), qPrintable(joined));
    // First and last position are equal when the reason occurs once. They would be equal for a
    // text without it too, both being -1, which is why contains() is checked before.
    QVERIFY2(joined.indexOf(reason) == joined.lastIndexOf(reason), qPrintable(joined));
    QVERIFY2(!joined.contains(QStringLiteral("Cipher"), Qt::CaseInsensitive), qPrintable(joined));
    // The handshake fails before any HTTP is sent, so neither the address nor a body may have
    // reached the untrusted server.
    QVERIFY(tls.requests.isEmpty());
}

// Gives the tests a QCoreApplication without a GUI, which is enough for the event loop that
// networking and timers need.
QTEST_GUILESS_MAIN(TestNetwork)
#include "tst_network.moc"
