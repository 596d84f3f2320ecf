#pragma once

#include "app/webservice/serverapicall.h"

class DbAlbumGroup;

// Fetches the releases of a release group, with their events, media, tracks and artwork
// candidates, and fills the group with them.
class ReleaseGroupLookupApiCall : public ServerApiCall
{
    Q_OBJECT
public:
    static constexpr int TimeoutMs = 15000;

    explicit ReleaseGroupLookupApiCall(DbAlbumGroup *group, QObject *parent = nullptr);
    // fetch(), then fillGroup().
    void execute(CombinedProgressObject *progress) override;

    // The exchange alone; it may run in a worker thread, since it makes no records.
    void fetch(CombinedProgressObject *progress);
    // Fills the group from the fetched reply, in the group's thread (the records become
    // its children).
    void fillGroup();

    DbAlbumGroup *group = nullptr; // not owned
};
