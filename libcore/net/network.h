#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QMutex>
#include <QString>

#include <mutex>

class ExtNetworkReply;
class ExtNetworkRequest;
class ProgressObject;

enum NetworkOperation : int {
    HeadOperation = 1,
    GetOperation = 2,
    PutOperation = 3,
    PostOperation = 4,
    DeleteOperation = 5,
};

enum NetworkTextId : quint32 {
    DownloadFailedWarningId = 3662285311u,  // [url, errors]
    DownloadFailedTextId = 529499620u,      // [url, errors]
    RedirectLoopWarningId = 3735948572u,    // [url, repeated url]
    RedirectLoopTextId = 3221849545u,       // [url, repeated url]
    TooManyRedirectsWarningId = 614978579u, // [url, limit]
    TooManyRedirectsTextId = 1221605359u,   // [url, limit]
};

// downloadData holds the network lock across a whole redirect chain; a longer chain fails.
constexpr int MaxRedirects = 10;
// How long one download of downloadData may take in all, however steadily data arrives.
constexpr int DownloadDeadlineMs = 60000;

// Serialises every request of the process, from its start until its reply is complete.
std::recursive_mutex &networkMutex();

// Sends one request through the calling thread's manager. Network failures never throw:
// the reply's status and error texts tell the outcome. A synchronous request waits in a
// local event loop that ignores user input; when its progress object or its cancel object is
// cancelled, the request is aborted and the reply fails with QNetworkReply::OperationCanceledError.
// An operation outside NetworkOperation gives a reply without a wrapped reply (failed).
ExtNetworkReply *sendNetworkRequest(int operation, const ExtNetworkRequest &request, QObject *parent);

// Whether a request that failed with `code` may succeed when sent again: time-outs, refused
// or dropped connections and the server's own failures (5xx). A redirect, an answer that is
// too large or unreadable, a refused certificate or a cancel stay as they are.
bool mayPassOnRetry(QNetworkReply::NetworkError code);

// The body of a Get of the URL after following redirects (relative ones against the URL
// that was asked for); throws a coded Exception on failure, a redirect loop or too many
// redirects. A body longer than maximumSize bytes (unless -1) fails like a transport error.
// Cancelling `cancel` (from any thread) ends the download at once; it then throws a quiet
// Exception and logs nothing.
QByteArray downloadData(const QString &url, qint64 maximumSize = -1, const ProgressObject *cancel = nullptr);
