#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// The entries of a folder as QDir lists them by default ("." and ".." counted, hidden and
// system entries left out), shared by the files one thread reads in a batch. Loading a folder
// reads each of its files in turn, and every read looks at the files beside it; while a Scope
// lives on the thread, a folder is listed once and later reads in the batch take that listing.
// Without a Scope every call lists the folder anew, so a file added between two reads is
// always seen by the next one outside a batch. Only the last few folders are kept, so memory
// does not grow with the number of folders read. Threads that read one batch together (the
// readers of a load take neighbouring files in turn) share one set of listings, or each would
// list every folder.
class FolderListingCache
{
public:
    class Shared;
    struct Listing {
        // Entries counted, up to the limit plus one.
        int count = 0;
        // Names of the entries; empty when the count passed the limit.
        QStringList names;
    };

    // Shares listings on the calling thread while it lives; nested scopes share the outer one.
    class Scope
    {
    public:
        Scope();
        // Takes the listings shared by the threads of one batch (see share()); nested in a
        // scope of this thread, it shares the outer one.
        explicit Scope(const std::shared_ptr<Shared> &shared);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        bool m_owner = false;
    };

    // Listings for the scopes of the given number of threads that read one batch together.
    static std::shared_ptr<Shared> share(int threads);

    // Lists the folder, stopping once more than limit entries are seen; a folder that cannot
    // be listed has no entries.
    static Listing list(const QString &folder, int limit);
    // Whether the folder is met here for the first time in the batch of the threads that share
    // the active scope's listings; always true outside a scope. For work done once per folder
    // and batch.
    static bool firstVisit(const QString &folder);
};
