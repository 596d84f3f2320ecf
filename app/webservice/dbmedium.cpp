/*
 * Adopts a medium's tracks and builds its display name from format, position and title.
 */
#include "app/webservice/dbmedium.h"

#include "app/webservice/dbtrack.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

void DbMedium::setTracks(const QList<DbTrack *> &list)
{
    tracks = list;
    for (DbTrack *track : list)
        track->setParent(this);
}

QString DbMedium::displayName() const
{
    // Without a format the name starts with the disc text, not the "none" text of the format
    // table. Position 2 and title "Live" then add " 2: Live".
    const QString name =
        upperCaseFirst(format == NoMediumFormat ? textForId(DiscTextId) : mediumFormatName(format));
    const QString suffix = title.isEmpty() ? QString() : QStringLiteral(": ") + title;
    return upperCaseFirst(
        fillPlaceholders(QStringLiteral("%1 %2%3"), {name, QString::number(position), suffix}));
}
