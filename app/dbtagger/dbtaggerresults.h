#pragma once

#include <QList>

#include "app/webservice/dbimagelookupresult.h"

class DbAlbumGroup;
class DbArtist;

// What an album search found; the records belong to whoever took the result.
struct DbTaggerAlbumResult {
    bool tooManyResults = false;
    QList<DbArtist *> artists;
    QList<DbAlbumGroup *> albumGroups;
};

// What an artwork search found.
struct DbTaggerImageResult {
    bool tooManyResults = false;
    DbImageLookupResult images;
};
