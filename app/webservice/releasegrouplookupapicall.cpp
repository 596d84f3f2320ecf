/*
 * Reads the releases of one group out of a reply and builds them as a tree of records. execute()
 * is fetch() followed by fillGroup(), which first collects the artist credits and then reads
 * release by release, each going down through its media to their tracks. Every record is created
 * as a child of the one above it, so the group owns the whole tree. Releases and tracks name their
 * credit by id, which is why the credit table must be complete before the first release is read.
 */
#include "app/webservice/releasegrouplookupapicall.h"

#include <QHash>

#include "app/webservice/dbalbum.h"
#include "app/webservice/dbalbumgroup.h"
#include "app/webservice/dbmedium.h"
#include "app/webservice/dbtrack.h"
#include "app/webservice/replyreading.h"
#include "libcore/xml/xmlutil.h"
#include "libcore/xml/xpath.h"

namespace {

using Credits = QHash<int, QString>;

// A missing reference reads as id 0; an id that is not in the table gives an empty text.
QString creditText(const QDomNode &element, const Credits &credits)
{
    return credits.value(replyNumber(element, QStringLiteral("ac")));
}

// Every release gets at least one event; events without any usable date take the group's.
QMap<QString, PartialDateTime> readReleaseEvents(const QDomNode &release, const DbAlbumGroup &group)
{
    // Keyed by the event's c attribute: a second event with the same key replaces the first.
    QMap<QString, PartialDateTime> events;
    bool anyValid = false;
    for (const QDomNode &element : xpathSelect(release, QStringLiteral("e"))) {
        const PartialDateTime date =
            PartialDateTime::fromWholeText(replyAttribute(element, QStringLiteral("d")),
                                           PartialDateTime::storageFormat());
        anyValid = anyValid || date.isValid();
        events.insert(replyAttribute(element, QStringLiteral("c")), date);
    }
    // One usable date is enough to leave the others as they are: with a dated event and an undated
    // one, the undated one stays undated. When none is usable, each event gets the group's date.
    if (!anyValid) {
        // A release without events gets one under a null key, which stands for no country code
        // given.
        if (events.isEmpty())
            events.insert(QString(), group.firstReleaseDate);
        for (PartialDateTime &date : events)
            date = group.firstReleaseDate;
    }
    return events;
}

// Credit id -> credit text; a repeated id takes the later text.
Credits readArtistCredits(const QDomElement &data)
{
    // Built once per reply and passed down by reference to every reader below.
    Credits credits;
    for (const QDomNode &element : xpathSelect(data, QStringLiteral("ac")))
        credits.insert(replyNumber(element, QStringLiteral("i")),
                       replyAttribute(element, QStringLiteral("n")));
    return credits;
}

// The medium is both the QObject parent, which deletes the track, and the plain back pointer that
// the track keeps.
DbTrack *readTrack(const QDomNode &element, DbMedium *medium, const Credits &credits)
{
    auto *track = new DbTrack(medium);
    track->medium = medium;
    track->id = replyNumber(element, QStringLiteral("i"));
    track->title = replyAttribute(element, QStringLiteral("n"));
    track->position = replyNumber(element, QStringLiteral("p"));
    // A negative or impossibly long length is no length at all.
    const int length = replyNumber(element, QStringLiteral("l"));
    track->length = length > 0 && length <= DbTrack::MaximumLengthMs ? length : 0;
    track->artistCredit = creditText(element, credits);
    return track;
}

DbMedium *readMedium(const QDomNode &element, DbAlbum *album, const Credits &credits)
{
    auto *medium = new DbMedium(album);
    medium->album = album;
    medium->title = replyAttribute(element, QStringLiteral("n"));
    medium->position = replyNumber(element, QStringLiteral("p"));
    medium->format = replyNumber(element, QStringLiteral("f")); // 0 when missing
    // The tracks are gathered in document order and handed over in one call, once all are read;
    // readRelease() does the same with its media.
    QList<DbTrack *> tracks;
    for (const QDomNode &trackElement : xpathSelect(element, QStringLiteral("t")))
        tracks.append(readTrack(trackElement, medium, credits));
    medium->setTracks(tracks);
    return medium;
}

DbAlbum *readRelease(const QDomNode &element, DbAlbumGroup *group, const Credits &credits)
{
    // The album is a child of the group from its creation on, so this must run in the group's
    // thread.
    auto *album = new DbAlbum(group);
    album->group = group;
    album->title = replyAttribute(element, QStringLiteral("n"));
    album->status = replyNumber(element, QStringLiteral("s"));
    // The group is passed along because its first release date stands in when the release has no
    // usable date.
    album->releaseEvents = readReleaseEvents(element, *group);
    album->artistCredit = creditText(element, credits);
    QList<DbMedium *> media;
    for (const QDomNode &mediumElement : xpathSelect(element, QStringLiteral("m")))
        media.append(readMedium(mediumElement, album, credits));
    album->setMedia(media);
    for (const QDomNode &imageElement : xpathSelect(element, QStringLiteral("a")))
        album->images.append(readAlbumImage(imageElement));
    return album;
}

} // namespace

ReleaseGroupLookupApiCall::ReleaseGroupLookupApiCall(DbAlbumGroup *group, QObject *parent)
    : ServerApiCall(QStringLiteral("b38ea9cf"), parent),
      group(group)
{
    // The id is fixed in the request here. Without a group 0 is sent, and fillGroup() then does
    // nothing.
    appendXmlTextElement(requestData(), QStringLiteral("i"), QString::number(group ? group->id : 0));
}

void ReleaseGroupLookupApiCall::execute(CombinedProgressObject *progress)
{
    // An exception from the exchange leaves before fillGroup(), so a failed call does not touch
    // the group.
    fetch(progress);
    fillGroup();
}

void ReleaseGroupLookupApiCall::fetch(CombinedProgressObject *progress)
{
    send(progress, TimeoutMs);
}

void ReleaseGroupLookupApiCall::fillGroup()
{
    if (!group)
        return;
    // Needs a fetch() that has returned: the data comes from the reply that send() stored.
    const QDomElement data = replyData();
    const Credits credits = readArtistCredits(data);
    // The group receives its releases in one step, after the last of them has been read
    // completely.
    QList<DbAlbum *> albums;
    for (const QDomNode &element : xpathSelect(data, QStringLiteral("r")))
        albums.append(readRelease(element, group, credits));
    group->setAlbums(albums);
}
