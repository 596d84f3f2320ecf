/*
 * Turns a search by artist, release and title into records, and holds the helpers that the artwork
 * search shares with it. The constructor writes the search texts into the request. execute() sends
 * it, checks the reply for a flag that too many were found, then reads artists before groups,
 * because groups name their artists by id. The records hang on the result parent, while the call's
 * lists only point to them.
 */
#include "app/webservice/manuallookupapicall.h"

#include <QHash>

#include "app/webservice/dbalbumgroup.h"
#include "app/webservice/dbartist.h"
#include "app/webservice/replyreading.h"
#include "libcore/progress/combinedprogressobject.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/xml/xmlutil.h"
#include "libcore/xml/xpath.h"

// The element is taken by value, but a QDomElement is a handle to a shared node, so what is
// appended here lands in the caller's request document.
void addManualLookupData(QDomElement data, const QString &artist, const QString &release,
                         const QString &title)
{
    if (!artist.isEmpty())
        appendXmlTextElement(data, QStringLiteral("a"), artist);
    if (!release.isEmpty())
        appendXmlTextElement(data, QStringLiteral("r"), release);
    if (!title.isEmpty())
        appendXmlTextElement(data, QStringLiteral("t"), title);
}

namespace {

// The artists of a comma-separated list of ids, in its order; unknown ids are skipped.
QList<DbArtist *> artistsByIds(const QString &text, const QHash<int, DbArtist *> &artists)
{
    // With "3,8,5" and no artist 8 in the hash, the list holds artists 3 and 5. The null that
    // value() gives for an unknown id is what skips it.
    QList<DbArtist *> list;
    for (int id : parseIntList(text)) {
        if (DbArtist *artist = artists.value(id))
            list.append(artist);
    }
    return list;
}

} // namespace

SplitProgress splitProgress(CombinedProgressObject *progress, QObject *owner)
{
    SplitProgress parts;
    // Both parts stay null here, so callers must test the work part before they use it.
    if (!progress)
        return parts;
    // The owner is a local object of the calling execute(), which frees the parts if something
    // throws before they are adopted.
    parts.exchange = new CombinedProgressObject(owner);
    parts.work = new LinearProgressObject(owner);
    progress->addChild(parts.exchange, 0.5, true);
    progress->addChild(parts.work, 0.5, true);
    return parts;
}

bool hasTooManyResults(const QDomElement &data)
{
    // Just the text "1" in the tmr element counts; a missing element or another text means that
    // the search was not cut off.
    return !data.isNull()
        && xmlNodeText(xpathSelect(data, QStringLiteral("tmr/text()")).value(0)) == QLatin1String("1");
}

ManualLookupApiCall::ManualLookupApiCall(const ManualLookupQuery &query, QObject *parent)
    : ServerApiCall(QStringLiteral("267fd81c"), parent),
      artist(query.artist),
      release(query.release),
      title(query.title),
      resultParent(query.resultParent)
{
    addManualLookupData(requestData(), artist, release, title);
}

void ManualLookupApiCall::execute(CombinedProgressObject *progress)
{
    QObject run; // owns the progress children until they are adopted
    // The results of an earlier run are reset before sending, so a call that throws leaves empty
    // lists. Clearing drops the pointers and deletes no record.
    tooManyResults = false;
    artists.clear();
    groups.clear();

    const SplitProgress parts = splitProgress(progress, &run);
    LinearProgressObject *reading = parts.work;
    send(parts.exchange, TimeoutMs);

    const QDomElement data = replyData();
    tooManyResults = hasTooManyResults(data);
    // Nothing is read in either case, and the progress is still finished, so that the caller's
    // display does not stop halfway.
    if (tooManyResults || data.isNull()) {
        if (progress)
            progress->finish();
        return;
    }
    const XmlNodeList artistElements = xpathSelect(data, QStringLiteral("a"));
    const XmlNodeList groupElements = xpathSelect(data, QStringLiteral("rg"));
    // One step per record of either kind: 4 artists and 25 groups make a maximum of 29.
    if (reading)
        reading->setMaximum(int(artistElements.size() + groupElements.size()));

    // Filled completely before the first group is read, since a group's artists are looked up in
    // it.
    QHash<int, DbArtist *> artistsById;
    for (const QDomNode &element : artistElements) {
        auto *artist = new DbArtist(resultParent);
        artist->id = replyNumber(element, QStringLiteral("i"));
        artist->name = replyAttribute(element, QStringLiteral("n"));
        artist->comment = replyAttribute(element, QStringLiteral("c"));
        artist->priority = replyNumber(element, QStringLiteral("p"));
        artists.append(artist);
        artistsById.insert(artist->id, artist); // a repeated id: the later artist is found
        if (reading)
            reading->advance(1);
    }
    for (const QDomNode &element : groupElements) {
        auto *group = new DbAlbumGroup(resultParent);
        group->id = replyNumber(element, QStringLiteral("i"));
        group->title = replyAttribute(element, QStringLiteral("n"));
        const QString primaryType = replyAttribute(element, QStringLiteral("t"));
        // A missing type is kept apart from type 0, which replyNumber could not do, as it reads a
        // missing attribute as 0.
        group->primaryType = primaryType.isEmpty() ? NoPrimaryType : primaryType.toInt();
        group->secondaryTypes = parseIntList(replyAttribute(element, QStringLiteral("ct")));
        group->status = replyNumber(element, QStringLiteral("s"));
        group->firstReleaseDate =
            PartialDateTime::fromWholeText(replyAttribute(element, QStringLiteral("y")),
                                           PartialDateTime::storageFormat());
        group->artistCredit = replyAttribute(element, QStringLiteral("a"));
        group->artists = artistsByIds(replyAttribute(element, QStringLiteral("ai")), artistsById);
        groups.append(group);
        if (reading)
            reading->advance(1);
    }
    if (progress)
        progress->finish();
}
