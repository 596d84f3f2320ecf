#pragma once

#include <QHash>
#include <QList>
#include <QMultiMap>
#include <QStringList>

#include "app/webservice/metadataapicall.h"

class AudioTag;

enum TrackLookupApiCallTextId : quint32 {
    TrackLookupIdUnreadableTextId = 3793964610u, // 0xe2234e42 [i]
};

// Fetches the full tag data of tracks the user picked by their service ids, and writes it
// into the tags of the files assigned to each track.
class TrackLookupApiCall : public MetadataApiCall
{
    Q_OBJECT
public:
    static constexpr int TimeoutMs = 15000;

    explicit TrackLookupApiCall(const QList<qint32> &trackIds, QObject *parent = nullptr);
    void execute(CombinedProgressObject *progress) override;

    // Every tag under a track's id gets the track's items; item types the reply leaves out
    // stay as they are. Artwork is downloaded only when images are allowed.
    void applyResults(const QMultiMap<qint32, AudioTag *> &tags, bool imagesAllowed);

    // The exchange and then, when images are allowed, the images that applyResults would
    // fetch for the requested tracks, each address once, all in the calling thread: half the
    // progress each, and its cancel ends a download at once. applyResults then takes the
    // images from here and never waits for the network.
    void fetch(CombinedProgressObject *progress, bool imagesAllowed);

    const QList<qint32> trackIds;
};
