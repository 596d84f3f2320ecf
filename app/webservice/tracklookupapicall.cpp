/*
 * Requests tracks by id, then writes the reply into the tags filed under those ids. Call execute()
 * or fetch() first, since applyResults() reads the reply they leave behind; fetch() also downloads
 * the images beforehand.
 */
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
    // For ids 7 and 12 the group "g" holds two "t" elements, with "i" set to 7 and 12.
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
    // Read once for the whole group and then applied with each track's own element.
    const LookupResultMap groupItems = readAlbumData(this, group, imagesAllowed, &owner);
    for (const QDomElement &track : childXmlElements(group, QStringLiteral("t"))) {
        const QString text = track.attribute(QStringLiteral("i"));
        bool ok = false;
        const qint32 id = text.toInt(&ok, 10);
        // One unreadable id costs only its own track; the others are still applied.
        if (!ok) {
            Logger::error(TrackLookupIdUnreadableTextId, {text});
            continue;
        }
        // Several files may be assigned to one track, so each tag under the id is filled. An id
        // without tags gives an empty range.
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
    // Throws when the exchange fails, so no image is requested without a valid reply.
    execute(parts.exchange);
    if (imagesAllowed) {
        // The group's images, then those of the requested tracks, as applyResults reads them.
        const QDomElement group = replyData().firstChildElement(QStringLiteral("g"));
        QList<QDomElement> elements{group};
        for (const QDomElement &track : childXmlElements(group, QStringLiteral("t"))) {
            bool ok = false;
            const qint32 id = track.attribute(QStringLiteral("i")).toInt(&ok, 10);
            // Tracks that were not requested, or whose id is unreadable, add no downloads.
            if (ok && trackIds.contains(id))
                elements.append(track);
        }
        downloadImages(elements, progress);
    }
    // The work part can be null, hence the test; otherwise it is finished even when images are not
    // allowed.
    if (parts.work)
        parts.work->finish();
}
