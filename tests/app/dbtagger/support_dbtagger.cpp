/*
 * Builds canned service replies and a hand-made album as input for the database tagger's tests.
 * The reply builders join XML fragments into a string and hand it to okReply. Titles and album
 * names are escaped on the way, while search groups and image candidates go in as given and must
 * already be valid markup. releaseReply and makeAlbum number discs and tracks alike, so the same
 * media lists give matching ids in both.
 */
#include "app/dbtagger/support_dbtagger.h"

#include "app/webservice/dbalbum.h"
#include "app/webservice/dbmedium.h"
#include "app/webservice/dbtrack.h"

TestMetadataService::Reply albumSearchReply(const QStringList &groups, bool tooMany)
{
    QString data = tooMany ? QStringLiteral("<tmr>1</tmr>") : QStringLiteral("<tmr>0</tmr>");
    data += QStringLiteral("<a i=\"5\" n=\"Ann\" p=\"1\"/>");
    for (const QString &group : groups)
        data += group;
    return okReply(data);
}

TestMetadataService::Reply releaseReply(const QString &title, const QList<QStringList> &media)
{
    QString data =
        QStringLiteral("<ac i=\"1\" n=\"Ann\"/><r n=\"%1\" s=\"1\" ac=\"1\"><e c=\"DE\" d=\"2001\"/>")
            .arg(title.toHtmlEscaped());
    for (int disc = 0; disc < media.size(); ++disc) {
        data += QStringLiteral("<m p=\"%1\" f=\"1\">").arg(disc + 1);
        // The second track of disc 1 gets 100 * 1 + 1 + 1 = 102 and the first of disc 2 gets 201.
        // Ids stay unique up to 100 tracks a disc.
        for (int number = 0; number < media[disc].size(); ++number)
            data += QStringLiteral("<t i=\"%1\" n=\"%2\" p=\"%3\" l=\"180000\" ac=\"1\"/>")
                        .arg(100 * (disc + 1) + number + 1)
                        .arg(media[disc][number].toHtmlEscaped())
                        .arg(number + 1);
        data += QStringLiteral("</m>");
    }
    data += QStringLiteral("</r>");
    return okReply(data);
}

TestMetadataService::Reply trackReply(const QList<QPair<int, QString>> &titles, const QString &album)
{
    QString data = QStringLiteral("<g><m k=\"1\" v=\"%1\"/>").arg(album.toHtmlEscaped());
    for (const auto &[id, title] : titles)
        data += QStringLiteral("<t i=\"%1\"><m k=\"140\" v=\"%2\"/><x k=\"1\"/></t>")
                    .arg(id)
                    .arg(title.toHtmlEscaped());
    data += QStringLiteral("</g>");
    return okReply(data);
}

TestMetadataService::Reply imageSearchReply(const TestMetadataService &service, const QStringList &candidates)
{
    QString data;
    for (const QString &candidate : candidates) {
        const QStringList parts = candidate.split(QLatin1Char('|'));
        // value() yields an empty string for a part that is left out, so a short candidate works.
        // The path "/a" appears as "a" in the c attribute, without its first character, but goes
        // whole into the address.
        data += QStringLiteral("<a t=\"%1\" p=\"%2\" c=\"%3\" d=\"%4\"><i u=\"%5\"/></a>")
                    .arg(parts.value(0), parts.value(1), parts.value(2).mid(1), parts.value(3),
                         service.url(parts.value(2)));
    }
    return okReply(data);
}

QByteArray brokenImageBytes()
{
    // Everything up to the pixel data stays, so the size reads; the pixel data is garbage.
    const QByteArray bytes = imageBytes(64, 64);
    // Skips the four letters of the chunk name. Everything after them is overwritten to the end,
    // and the total length stays the same.
    const qsizetype data = bytes.indexOf("IDAT") + 4;
    return bytes.left(data) + QByteArray(bytes.size() - data, char(0x5a));
}

DbAlbum *makeAlbum(const QList<QStringList> &media, QObject *parent)
{
    // The album is the parent of its media and each medium that of its tracks, so deleting the
    // album frees them all.
    auto *album = new DbAlbum(parent);
    album->title = QStringLiteral("Album");
    QList<DbMedium *> list;
    for (int disc = 0; disc < media.size(); ++disc) {
        auto *medium = new DbMedium(album);
        medium->position = disc + 1;
        QList<DbTrack *> tracks;
        for (int number = 0; number < media[disc].size(); ++number) {
            auto *track = new DbTrack(medium);
            track->id = 100 * (disc + 1) + number + 1;
            track->position = number + 1;
            track->title = media[disc][number];
            tracks.append(track);
        }
        medium->setTracks(tracks);
        list.append(medium);
    }
    album->setMedia(list);
    return album;
}
