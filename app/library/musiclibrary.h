#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QObject>
#include <QString>
#include <QStringList>

#include "app/library/duplicateresolutioncondition.h"
#include "app/tagscript/librarynamingsettings.h"
#include "libtagging/model/taggingsettings.h"

class AudioFile;
class MusicLibraryProcessingData;
class ProgressObject;

enum MusicLibraryTextId : quint32 {
    UnknownLibraryTypeTextId = 0x62ab1031u, // [type]
    // How the warnings below name a library: [its name, its place in the list, from 1]; [its
    // place] where it has no name.
    LibraryEntryTextId = 2985209487u,        // "\"%1\" (entry %2 of the music library list)"
    LibraryEntryUnnamedTextId = 412937943u,  // "without a name (entry %1 of the music library list)"
    // [library, its setting (relative key), the value, the value used]
    LibraryValueNotUsedTextId = 2972967691u, // "the music library %1: its setting %2 holds "%3", which ..."
    // [library, its number, the number it gets]
    LibraryIdTakenTextId = 2127341968u, // "the music library %1 has the number %2, which an earlier ..."
    // [library, the type]
    LibraryTypeNotKnownTextId = 1147765080u, // "the music library %1 is of the type "%2", which ..."
    // [library, the folder]
    LibraryFolderNotFullTextId = 3310117676u, // "the music library %1 has "%2" as its folder, which is not ..."
    // [key, the value, the value used]
    NextLibraryIdTooLowTextId = 2315035876u, // "the setting %1 holds "%2", which is not above ..."
};

// The three choices of one addition to a library.
struct LibraryAddOptions {
    bool move = true;
    bool includeRelatedFiles = true;
    // Honoured only when moving.
    bool removeEmptyFolders = true;
};

// What one addition did, for its summary: new files placed, left where they were or failed;
// files (new or already in the library) put into the duplicates folder or moved to the trash.
struct LibraryAddReport {
    int placed = 0;
    // Of those placed, the files that got a numbered name because another recording has
    // theirs.
    int numbered = 0;
    int setAside = 0;
    // Of those set aside, the losing files that the action would have deleted but whose audio
    // was not proven the same as their kept file's.
    int notProven = 0;
    // Of those set aside, the files proven second copies that no trash could take.
    int notTrashed = 0;
    // Native paths of the second copies moved to the trash (none is deleted for good).
    QStringList deleted;
    // The trash (native, its top folder) each of those went to.
    QHash<QString, QString> trashOf;
    int kept = 0;
    int failed = 0;
    // Native paths of the files (or copies) that arrived where they went, in the library or the
    // duplicates folder, but whose tags could not be written there. Counted with the outcome
    // they had, not as failed.
    QStringList untagged;
    // The files that are not where the file list has them and that the run could not finish:
    // each with the path it is at now, so that the list can follow it.
    QList<QPair<AudioFile *, QString>> movedAway;
};

// The choices of removing files from a library.
struct RemoveOptions {
    bool removeRelatedFiles = false;
    bool removeEmptyFolders = false;
};

// A named folder tree into which audio files are filed by naming patterns, with its duplicate
// rules. The process-wide registry of libraries (static members) holds the stored ones; their
// definitions live only in the settings store.
class MusicLibrary : public QObject
{
    Q_OBJECT
public:
    explicit MusicLibrary(QObject *parent = nullptr);
    ~MusicLibrary() override;

    // Reads or writes every field but the tagging settings below the key (no trailing slash).
    virtual void load(const QString &key);
    virtual void save(const QString &key) const;
    virtual QString type() const = 0;
    // Carries out a prepared plan; returns the planned files that were handled without error.
    virtual QList<AudioFile *> addFiles(MusicLibraryProcessingData *data, const LibraryAddOptions &options,
                                        ProgressObject *progress) = 0;
    virtual QList<AudioFile *> addFilesWithDefaultOptions(MusicLibraryProcessingData *data,
                                                          ProgressObject *progress) = 0;
    // Deletes the files; returns those whose deletion succeeded.
    virtual QList<AudioFile *> removeFiles(const QList<AudioFile *> &files, RemoveOptions options,
                                           ProgressObject *progress) = 0;

    // A copy of the record (id included, tagging settings included) for a worker thread, so
    // that the thread never reads an object the GUI may edit.
    virtual MusicLibrary *clone(QObject *parent) const = 0;
    // Copies every field of the other record; conditions are copied, not shared.
    void assign(const MusicLibrary &other);
    // Whether the path lies in the folder below the root where losing duplicates are put,
    // also when reached through a link to the library or to that folder.
    bool isInDuplicateFolder(const QString &path) const;
    // That folder, without a trailing slash; the root when no subfolder is set.
    QString duplicateFolder() const;

    // The registry.
    static QMap<int, MusicLibrary *> &libraries();
    // Forgets the records read, so that the next call of libraries() reads the settings store
    // again: after the store's whole document was replaced (an import of the settings). Only
    // while no dialog or thread holds a record of the registry.
    static void reloadLibraries();
    // Puts right what the stored entries of the libraries hold that the program cannot use, each
    // value named in a warning with its library and what is used instead (what loading an entry
    // reads of it, where that is usable): an entry without a type is a folder library; a number
    // that is no whole number above 0, or that an earlier entry has, is replaced by a new one,
    // and "libraries/nextId" is kept above every number; a flag or a strategy that is none of
    // its values reads as off. With `nameKept`, also the values left as they are: a library of
    // a type the program does not know (not listed) and one whose folder is no full path
    // (nothing is added to it). Forgets the records read where it changed an entry. Answers how
    // many values it named.
    static int checkStoredEntries(bool nameKept);
    static MusicLibrary *defaultLibrary();
    static void setDefaultLibrary(MusicLibrary *library);
    static QString settingsKey(int id);
    void store();
    void unregister(QObject *newParent);
    void resetToDefaults();

    int id = -1;
    QString name;
    QString rootPath;
    LibraryNamingSettings singleArtistAlbumsPattern;
    LibraryNamingSettings variousArtistAlbumsPattern;
    LibraryNamingSettings nonAlbumTracksPattern;
    bool retagFiles = true;
    TaggingSettings taggingSettings;
    int duplicateDetectionStrategy = 0;
    // Owned: deleted with the record or when replaced.
    QList<DuplicateResolutionCondition *> duplicateResolutionConditions;
    int duplicateResolutionStrategy = 0;
    QString duplicateSubfolder;
    // Filled by each addFiles.
    LibraryAddReport addReport;

private:
    void clearConditions();
};
