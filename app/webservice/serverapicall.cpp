/*
 * Builds a call's XML request, posts it and turns the reply's status into a normal return or an
 * exception. The constructor lays out the document, subclasses add to its settings and data
 * elements, and send() keeps the parsed reply for replyData(). The end time of the previous
 * exchange and the time limit scale are shared by all calls. send() also notes whether a failure
 * may pass, and executeWithRetry() reads that note to decide between another attempt and passing
 * the exception on.
 */
#include "app/webservice/serverapicall.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>

#include "app/services/preferredlocale.h"
#include "app/webservice/replyreading.h"
#include "app/webservice/serviceendpoint.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/net/extnetworkreply.h"
#include "libcore/net/extnetworkrequest.h"
#include "libcore/net/network.h"
#include "libcore/platform/platformidentity.h"
#include "libcore/progress/combinedprogressobject.h"
#include "libcore/xml/xmlutil.h"
#include "libcore/xml/xpath.h"

namespace {

// Shared by the calls of every thread, so it must be read and written atomically.
std::atomic<qint64> g_previousCallEnd{0};
// Multiplies the limit of each exchange; it is kept above 0 by setTimeLimitScale().
std::atomic<double> g_timeLimitScale{1.0};

bool anyCanceled(const ProgressObject *a, const ProgressObject *b)
{
    return (a && a->isCanceled()) || (b && b->isCanceled());
}

// Sleeps ms milliseconds, or less once either object is cancelled: a cancelled run must not
// wait out a pause before it can end.
void pauseUnlessCanceled(qint64 ms, const ProgressObject *a, const ProgressObject *b)
{
    // The longest sleep between two looks at the cancel state, and so about the longest delay
    // before a cancel is noticed. A pause of 50 ms sleeps in slices of about 20, 20 and 10.
    constexpr qint64 SliceMs = 20;
    QElapsedTimer clock;
    clock.start();
    // The rest is measured by the clock and not counted in slices, so sleeps that run long do not
    // add up. A zero or negative pause returns at once.
    for (qint64 left = ms; left > 0 && !anyCanceled(a, b); left = ms - clock.elapsed())
        QThread::msleep(static_cast<unsigned long>(qMin(left, SliceMs)));
}

} // namespace

ServerApiCall::ServerApiCall(const QString &callId, QObject *parent)
    : QObject(parent),
      m_request(createXmlDocument(QStringLiteral("r"), QStringLiteral("1.0"), QStringLiteral("UTF-8")))
{
    // The four children c, a, s and d must exist before a subclass constructor runs, because
    // addSetting() and requestData() look up s and d by path.
    QDomElement root = m_request.documentElement();
    QDomElement client = appendXmlElement(root, QStringLiteral("c"));
    client.setAttribute(QStringLiteral("v"), QCoreApplication::applicationVersion());
    client.setAttribute(QStringLiteral("o"), osName());
    QDomElement call = appendXmlElement(root, QStringLiteral("a"));
    call.setAttribute(QStringLiteral("i"), callId);
    call.setAttribute(QStringLiteral("v"), QString::number(ApiVersion));
    appendXmlElement(root, QStringLiteral("s"));
    appendXmlElement(root, QStringLiteral("d"));
    addSetting(QStringLiteral("ploc"), preferredLocale().bcp47Name());
}

ServerApiCall::~ServerApiCall() = default;

QString ServerApiCall::callId() const
{
    // The id is kept in the request document alone and is read back from it.
    return xmlNodeText(xpathSelect(m_request, QStringLiteral("r/a/@i")).value(0));
}

qint64 ServerApiCall::previousCallEndTime()
{
    return g_previousCallEnd.load();
}

void ServerApiCall::setPreviousCallEndTime(qint64 msecsSinceEpoch)
{
    g_previousCallEnd.store(msecsSinceEpoch);
}

void ServerApiCall::setTimeLimitScale(double scale)
{
    // A scale of 0 or below falls back to 1.0, which leaves the limits as the calls state them.
    g_timeLimitScale.store(scale > 0 ? scale : 1.0);
}

double ServerApiCall::timeLimitScale()
{
    return g_timeLimitScale.load();
}

void ServerApiCall::addSetting(const QString &name, const QString &value)
{
    // An empty value is not sent, so the service sees no element for that setting.
    if (value.isEmpty())
        return;
    appendXmlTextElement(firstXmlElement(m_request, QStringLiteral("r/s")), name, value);
}

QDomElement ServerApiCall::requestData() const
{
    return firstXmlElement(m_request, QStringLiteral("r/d"));
}

QDomElement ServerApiCall::replyData() const
{
    // Null when no reply has been parsed yet or the reply has no data element; callers test for
    // that.
    return firstXmlElement(m_reply, QStringLiteral("r/d"));
}

void ServerApiCall::send(CombinedProgressObject *progress, int timeoutMs)
{
    // Reset at the start, so that an exception from a later step is not judged by an earlier
    // attempt's note.
    m_failureMayPass = false;
    const QString id = callId();
    // Checked first: without a usable address nothing may go out, not even after a pause.
    const QUrl endpoint = serviceEndpoint(id);

    // The wall clock can be set back, which would make the difference negative; clamping it to 0
    // keeps the pause from growing beyond MinimumCallSpacingMs.
    const qint64 elapsed = qMax<qint64>(0, QDateTime::currentMSecsSinceEpoch() - g_previousCallEnd.load());
    pauseUnlessCanceled(MinimumCallSpacingMs - elapsed, progress, m_cancel);
    if (anyCanceled(progress, m_cancel))
        throw Exception::quiet(); // nothing goes out after a cancel

    ExtNetworkRequest request(endpoint);
    request.setBody(xmlToByteArray(m_request, true));
    request.request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QStringLiteral("application/xml; charset=UTF-8"));
    // The service answers at its own address; a redirect is not followed but fails the call.
    request.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
    // One limit for the whole exchange: silence and a reply that trickles in end it alike.
    const int limitMs = qMax(1, int(double(timeoutMs) * g_timeLimitScale.load()));
    // With a timeout of 15000 and a scale of 2.0 both limits are 30000 ms. The lower bound of 1
    // keeps a tiny scale from rounding the limit down to 0.
    request.timeoutMs = limitMs;
    request.deadlineMs = limitMs;
    request.progress = progress;
    request.cancel = m_cancel;
    request.maximumSize = MaximumReplySize;

    QByteArray body;
    {
        QObject replies; // the reply goes with it, however this block is left
        ExtNetworkReply *reply = sendNetworkRequest(PostOperation, request, &replies);
        // Stored before the outcome is examined, so failed exchanges count for the spacing too.
        g_previousCallEnd.store(QDateTime::currentMSecsSinceEpoch());
        // Tested before the general failure, so that an oversized reply gets its own message and
        // is not marked as worth a retry.
        if (reply->exceededMaximumSize())
            throw Exception(ServerCallReplyTooLargeTextId, {id, MaximumReplySize});
        if (reply->status() != ExtNetworkReply::Succeeded) {
            m_failureMayPass = mayPassOnRetry(reply->errorCode());
            throw Exception(ServerCallTransportFailedTextId,
                            {id, reply->errorStrings().join(QStringLiteral(" | "))});
        }
        // A redirect can arrive as a successful exchange, because it is not followed; it has to be
        // caught before the body is parsed.
        const QVariant target = reply->reply()->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (target.isValid()) {
            // Not followed (it could lead anywhere, a local file too), and no XML to read.
            throw Exception(ServerCallRedirectedTextId, {id, endpoint.resolved(target.toUrl()).toString()});
        }
        body = reply->data();
    }

    m_reply = parseXmlBytes(body);

    const QDomElement status = firstXmlElement(m_reply, QStringLiteral("r/s"));
    bool tIsNumber = false;
    // This number is just logged on success; an unreadable one becomes 0 and does not fail the
    // call.
    int t = status.attribute(QStringLiteral("t")).toInt(&tIsNumber, 10);
    if (!tIsNumber)
        t = 0;
    bool cIsNumber = false;
    // The outcome: 0 returns, 1 is an error with a code, 2 is a failure. Another number, or a
    // missing one, ends in the invalid status exception below.
    const int c = status.attribute(QStringLiteral("c")).toInt(&cIsNumber, 10);
    if (cIsNumber && c == 0) {
        Logger::info(ServerCallSucceededTextId, {id, t});
        return;
    }
    if (cIsNumber && c == 1) {
        const QString e = status.attribute(QStringLiteral("e"));
        bool eIsNumber = false;
        // The code is hexadecimal. One that cannot be read is still reported as it came, but
        // cannot count as busy.
        const uint code = e.toUInt(&eIsNumber, 16);
        if (eIsNumber && code == ServiceBusyErrorCode) {
            m_failureMayPass = true;
            throw Exception(ServerCallBusyTextId, {id});
        }
        throw Exception(ServerCallErrorTextId, {id, e});
    }
    if (cIsNumber && c == 2)
        throw Exception(ServerCallFailureTextId, {id});
    throw Exception(ServerCallInvalidStatusTextId, {id});
}

// Returns normally after a cancel as well, so the caller must look at its cancel state before
// using the results.
void executeWithRetry(ServerApiCall *call, CombinedProgressObject *progress, int busyPauseMs,
                      const ProgressObject *cancel)
{
    call->setCancel(cancel);
    // Three attempts in all. An answer that the service is busy raises this to ten for the rest of
    // the run, other failures included.
    int limit = 3;
    for (int attempt = 1;; ++attempt) {
        if (anyCanceled(progress, cancel))
            return;
        try {
            call->execute(progress);
            return;
        } catch (const Exception &e) {
            if (anyCanceled(progress, cancel))
                return; // the failure is the cancel's own
            // The limit is tested before a busy answer can raise it, so the raise needs a busy
            // answer on attempt 1 or 2. Exceptions thrown after a successful send() are passed on
            // at once, as the note is then false.
            if (!call->lastFailureMayPass() || attempt >= limit)
                throw;
            if (e.code == ServerCallBusyTextId) {
                // Only a busy answer waits here; other passing failures go straight to the next
                // attempt, where send() keeps its usual spacing.
                pauseUnlessCanceled(busyPauseMs, progress, cancel);
                limit = 10;
            }
        }
    }
}
