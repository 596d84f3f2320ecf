#pragma once

#include <QList>
#include <QStringList>

#include "app/webservice/dbalbumimage.h"

// One candidate of an image search and, once fetched, its image.
struct DbImageLookupEntry {
    DbAlbumImage image;
    CodedImage downloaded; // empty until downloaded
};

class ProgressObject;

// The candidates of a manual image search.
class DbImageLookupResult
{
public:
    int downloadedCount() const;
    // Downloads entry `index` at the preferred artwork size unless it has its image already;
    // throws what DbAlbumImage::download throws. An index out of range does nothing.
    // Cancelling `cancel` ends the download at once.
    void download(int index, const ProgressObject *cancel = nullptr);
    // download, with a failure's reason added to failures instead of thrown (none for a
    // cancel); true when the entry has its image.
    bool tryDownload(int index, const ProgressObject *cancel = nullptr);

    bool tooManyResults = false;
    QList<DbImageLookupEntry> entries;
    // Why downloads failed, each reason once, in order.
    QStringList failures;
};
