/*
 * Starts network operations under one process-wide lock and, for synchronous requests, runs a
 * local event loop until the reply ends or is cancelled. sendNetworkRequest picks the sink, wraps
 * the Qt reply with its limits and hands it back; an asynchronous one comes back while it may
 * still be running, with the lock released. downloadData repeats synchronous GETs through it,
 * following redirects itself, and holds the lock for the whole chain. Failures there are logged
 * and thrown, while a cancel throws quietly.
 */
#include "libcore/net/network.h"

#include <QEventLoop>
#include <QList>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QUrl>

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/net/extnetworkaccessmanager.h"
#include "libcore/net/extnetworkreply.h"
#include "libcore/net/extnetworkrequest.h"
#include "libcore/progress/combinedprogressobject.h"

std::recursive_mutex &networkMutex()
{
    // Recursive because downloadData holds it while sendNetworkRequest, and then the manager's
    // instance(), lock it again on the same thread.
    static std::recursive_mutex mutex;
    return mutex;
}

namespace {

QNetworkReply *startOperation(int operation, const ExtNetworkRequest &request)
{
    ExtNetworkAccessManager *manager = ExtNetworkAccessManager::instance();
    switch (operation) {
    case HeadOperation:
        return manager->head(request.request);
    case GetOperation:
        return manager->get(request.request);
    case PutOperation:
        return manager->put(request.request, request.body);
    case PostOperation:
        return manager->post(request.request, request.body);
    case DeleteOperation:
        return manager->deleteResource(request.request);
    default:
        // The wrapper takes null as a failed reply, so an unknown operation ends without a wait.
        return nullptr;
    }
}

void waitForReply(ExtNetworkReply *reply, const QList<const ProgressObject *> &cancels)
{
    // A reply that has already ended may signal no more, and the loop would then never quit.
    if (reply->status() != ExtNetworkReply::Running)
        return;
    QEventLoop loop;
    QObject::connect(reply, &ExtNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &ExtNetworkReply::error, &loop, &QEventLoop::quit);
    for (const ProgressObject *cancel : cancels) {
        if (!cancel)
            continue;
        // Queued when another thread cancels: the loop is quit from its own thread.
        QObject::connect(cancel, &ProgressObject::progressCanceled, &loop, &QEventLoop::quit);
        // Checked after connecting, so a cancel that comes between the two steps is not lost; one
        // made earlier sends no new signal.
        if (cancel->isCanceled())
            return;
    }
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

ExtNetworkReply *sendNetworkRequest(int operation, const ExtNetworkRequest &request, QObject *parent)
{
    QMutexLocker lock(&networkMutex());
    QNetworkReply *wrapped = startOperation(operation, request);

    IoStream *sink = nullptr;
    bool ownSink = false;
    if (wrapped) {
        if (request.sinkKind == MemorySink) {
            sink = new IoStream(QIODevice::ReadWrite);
            ownSink = true;
        } else if (request.sinkKind == CallerSink) {
            sink = request.sink;
        }
    }
    auto *reply =
        new ExtNetworkReply(wrapped, request.timeoutMs, sink, request.progress, parent, request.deadlineMs);
    reply->setMaximumSize(request.maximumSize);
    // The sink has to exist before the reply that writes to it, so ownership is handed over only
    // here.
    if (ownSink)
        sink->setParent(reply);

    if (request.synchronous && wrapped) {
        // Still running after the wait means it was cancelled; the abort turns the status to
        // Failed.
        waitForReply(reply, {request.progress, request.cancel});
        // A cancelled wait must not leave the request running behind the caller's back.
        if (reply->status() == ExtNetworkReply::Running)
            reply->abort(QNetworkReply::OperationCanceledError);
    }
    return reply;
}

bool mayPassOnRetry(QNetworkReply::NetworkError code)
{
    // For example, HTTP 503 gives true and 404 false; a cancelled request or an oversized body
    // also gives false.
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

QByteArray downloadData(const QString &url, qint64 maximumSize, const ProgressObject *cancel)
{
    const auto canceled = [cancel] { return cancel && cancel->isCanceled(); };
    QMutexLocker lock(&networkMutex());
    // Parent of each reply, so the last one is freed on return and on every throw.
    QObject replies;
    QUrl current(url);
    QList<QUrl> requested;
    int redirects = 0;
    for (;;) {
        if (canceled())
            throw Exception::quiet(); // the user ended it: nothing failed
        ExtNetworkRequest request(current);
        // Size and deadline apply to each request, not to the chain: two redirects may take up to
        // three deadlines.
        request.maximumSize = maximumSize;
        request.deadlineMs = DownloadDeadlineMs;
        request.cancel = cancel;
        ExtNetworkReply *reply = sendNetworkRequest(GetOperation, request, &replies);
        requested.append(current);
        if (reply->status() != ExtNetworkReply::Succeeded) {
            // A cancel during the wait also shows up as a failed reply, so it is told apart before
            // anything is logged.
            if (canceled())
                throw Exception::quiet();
            const QVariantList arguments{url, reply->errorStrings().join(QStringLiteral(" | "))};
            Logger::warning(DownloadFailedWarningId, arguments);
            throw Exception(DownloadFailedTextId, arguments, false);
        }
        const QVariant target = reply->reply()->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (!target.isValid())
            return reply->data();

        // A relative target is resolved against the URL just requested: "c" from path /a/b becomes
        // /a/c.
        const QUrl next = current.resolved(target.toUrl());
        // The list already holds the current URL, so a page redirecting to itself is caught too.
        if (requested.contains(next)) {
            const QVariantList arguments{url, next.toString()};
            Logger::warning(RedirectLoopWarningId, arguments);
            throw Exception(RedirectLoopTextId, arguments, false);
        }
        // With a limit of 3, the third redirect is followed and the fourth throws.
        if (++redirects > MaxRedirects) {
            const QVariantList arguments{url, MaxRedirects};
            Logger::warning(TooManyRedirectsWarningId, arguments);
            throw Exception(TooManyRedirectsTextId, arguments, false);
        }
        current = next;
        delete reply; // one finished reply at a time, not the whole chain
    }
}
