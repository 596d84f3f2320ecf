#include "app/webservice/tracklookupapicall.h"

#include "app/artwork/artworkpreparation.h"
#include "app/webservice/lookupresults.h"
#include "app/webservice/manuallookupapicall.h"
#include "app/webservice/replyreading.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/progress/combinedprogressobject.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/xml/xmlutil.h"

TrackLookupApiCall::TrackLookupApiCall(const QList<qint32> &trackIds, QObject *parent)
    : MetadataApiCall(QStringLiteral("251c1a89"), parent),
      trackIds(trackIds)
{
    QDomElement group = appendXmlElement(requestData(), QStringLiteral("g"));
    for (const qint32 id : trackIds)
        appendXmlElement(group, QStringLiteral("t")).setAttribute(QStringLiteral("i"), QString::number(id));
}

void TrackLookupApiCall::execute(CombinedProgressObject *progress)
{
    send(progress, TimeoutMs);
}

void TrackLookupApiCall::applyResults(const QMultiMap<qint32, AudioTag *> &tags, bool imagesAllowed)
{
    const QDomElement group = replyData().firstChildElement(QStringLiteral("g"));
    QObject owner;
    const LookupResultMap groupItems = readAlbumData(this, group, imagesAllowed, &owner);
    for (const QDomElement &track : childXmlElements(group, QStringLiteral("t"))) {
        const QString text = track.attribute(QStringLiteral("i"));
        bool ok = false;
        const qint32 id = text.toInt(&ok, 10);
        if (!ok) {
            Logger::error(TrackLookupIdUnreadableTextId, {text});
            continue;
        }
        const auto [first, last] = tags.equal_range(id);
        for (auto it = first; it != last; ++it)
            applyResultToTag(this, track, groupItems, imagesAllowed, it.value());
    }
}

void TrackLookupApiCall::fetch(CombinedProgressObject *progress, bool imagesAllowed)
{
    QObject run; // owns the progress parts until they are adopted
    // Split, so that the end of the exchange does not finish the caller's progress (and close
    // its dialog) while the images are still to come.
    const SplitProgress parts = splitProgress(progress, &run);
    execute(parts.exchange);
    if (imagesAllowed)
        downloadImages(progress);
    if (parts.work)
        parts.work->finish();
}

void TrackLookupApiCall::downloadImages(const ProgressObject *cancel)
{
    m_images.clear();
    m_imageFailures.clear();
    m_imagesDownloaded = false;
    const auto canceled = [cancel] { return cancel && cancel->isCanceled(); };
    const ReplyImageFetch fetch = [this, cancel, &canceled](const QString &url) {
        if (const auto it = m_images.constFind(url); it != m_images.cend()) {
            if (it->isEmpty())
                throw Exception::quiet(); // told when it failed
            return *it;
        }
        if (canceled())
            throw Exception::quiet();
        try {
            const CodedImage image = fetchReplyImage(url, cancel);
            m_images.insert(url, image);
            return image;
        } catch (const Exception &e) {
            m_images.insert(url, CodedImage());
            if (e.code != 0 && !canceled() && !m_imageFailures.contains(e.message()))
                m_imageFailures.append(e.message());
            throw;
        }
    };
    // The same choice as applyResults makes, so that it finds every image it asks for. Only the
    // images chosen are kept: a reply may offer many large candidates, and the choice made
    // again without the others comes out the same (a dropped address reads as no image).
    QSet<QString> chosen;
    const auto choose = [&](const QDomElement &element) {
        QObject owner; // the items made here are dropped
        selectLookupArtwork(downloadableAlbumImages(element), &owner, fetch, &chosen);
        for (auto it = m_images.begin(); it != m_images.end();) {
            if (!it->isEmpty() && !chosen.contains(it.key()))
                it = m_images.erase(it);
            else
                ++it;
        }
    };
    const QDomElement group = replyData().firstChildElement(QStringLiteral("g"));
    choose(group);
    for (const QDomElement &track : childXmlElements(group, QStringLiteral("t"))) {
        if (canceled())
            break;
        bool ok = false;
        const qint32 id = track.attribute(QStringLiteral("i")).toInt(&ok, 10);
        if (ok && trackIds.contains(id))
            choose(track);
    }
    m_imagesDownloaded = !canceled();
    if (!m_imagesDownloaded)
        m_imageFailures.clear();
}

ReplyImageFetch TrackLookupApiCall::imageFetch() const
{
    if (!m_imagesDownloaded)
        return {};
    return [this](const QString &url) {
        const auto it = m_images.constFind(url);
        if (it == m_images.cend())
            return CodedImage(); // not chosen, or never reached
        if (it->isEmpty())
            throw Exception::quiet(); // a failure was told when it happened
        return *it;
    };
}
