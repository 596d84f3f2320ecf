#pragma once

#include <QList>
#include <QString>

#include "app/webservice/support_testservice.h"

class AudioFile;
class DbAlbum;
class QObject;

// The call ids of the database tagger's requests.
inline const QString PingCall = QStringLiteral("5d81fc49");
inline const QString AlbumSearchCall = QStringLiteral("267fd81c");
inline const QString ReleaseGroupCall = QStringLiteral("b38ea9cf");
inline const QString TrackLookupCall = QStringLiteral("251c1a89");
inline const QString ImageSearchCall = QStringLiteral("75e5f6f5");

// An album search that found one artist and the groups "<rg .../>" given (official albums of
// that artist unless the attributes say otherwise).
TestMetadataService::Reply albumSearchReply(const QStringList &groups, bool tooMany = false);
// A release group lookup with one release whose media hold the track titles; track ids are
// 100 * disc + number.
TestMetadataService::Reply releaseReply(const QString &title, const QList<QStringList> &media);
// A track lookup giving each id the title and the album.
TestMetadataService::Reply trackReply(const QList<QPair<int, QString>> &titles, const QString &album);
// An image search: each candidate "type|provider|path|preferred" fetched from the service.
TestMetadataService::Reply imageSearchReply(const TestMetadataService &service,
                                            const QStringList &candidates);
// Bytes that claim to be a PNG but do not decode.
QByteArray brokenImageBytes();

// A release built by hand: media of track titles, numbered from 1, ids 100 * disc + number.
DbAlbum *makeAlbum(const QList<QStringList> &media, QObject *parent);
