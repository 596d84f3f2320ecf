/*
 * Fetches the images of search candidates one at a time and keeps each beside its candidate, with
 * tryDownload turning the exceptions of download into reasons in failures.
 */
#include "app/webservice/dbimagelookupresult.h"

#include "app/artwork/artworkpreparation.h"
#include "libcore/log/exception.h"
#include "libcore/settings/settingsstore.h"

int DbImageLookupResult::downloadedCount() const
{
    int count = 0;
    for (const DbImageLookupEntry &entry : entries) {
        if (!entry.downloaded.isEmpty())
            ++count;
    }
    return count;
}

void DbImageLookupResult::download(int index, const ProgressObject *cancel)
{
    if (index < 0 || index >= entries.size() || !entries[index].downloaded.isEmpty())
        return;
    CodedImage image = entries[index].image.download(
        artworkPreferredSize(), [cancel](const QString &url) { return fetchReplyImage(url, cancel); });
    // The entry is filled only after this step, so an exception from the fetch leaves it empty and
    // a later call can try again.
    if (SettingsStore::boolValue(QStringLiteral("artwork/reprocess/download")))
        image = prepareArtworkImage(image);
    entries[index].downloaded = image;
}

bool DbImageLookupResult::tryDownload(int index, const ProgressObject *cancel)
{
    try {
        download(index, cancel);
    } catch (const Exception &e) {
        addImageFailure(failures, e, cancel);
    }
    // The entry itself is checked, because download also returns without an exception for an index
    // out of range or when no usable image came.
    return index >= 0 && index < entries.size() && !entries[index].downloaded.isEmpty();
}
