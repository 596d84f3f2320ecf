#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "app/library/audioproof.h"

class AudioFile;
class DuplicateGroup;
class LinearProgressObject;
class MusicLibrary;
class ProgressObject;
struct DuplicateSet;

enum MusicLibraryProcessingTextId : quint32 {
    LibraryRootNotAbsoluteTextId = 0x1bf78a44u, // [library name, native root path]
};

// The plan of one addition of audio files to a library, worked out before anything on disk
// changes: the target of every file, the related files travelling with them and the
// duplicates among the new files and the library's files.
class MusicLibraryProcessingData : public QObject
{
    Q_OBJECT
public:
    MusicLibraryProcessingData(const QList<AudioFile *> &files, QObject *parent = nullptr);

    // Fills every member; stops after a stage when the progress was cancelled.
    void prepare(MusicLibrary *library, ProgressObject *progress);
    void computeTargets(MusicLibrary *library, ProgressObject *progress);
    void collectRelatedFiles(ProgressObject *progress);
    void detectDuplicates(MusicLibrary *library, ProgressObject *progress);

    bool isDiscardedDuplicate(AudioFile *file) const;
    bool isDiscardedDuplicate(const QString &path) const;
    QList<AudioFile *> duplicatesOf(AudioFile *file) const;
    // The targets without the files that lose as duplicates.
    QMap<AudioFile *, QString> effectiveTargets() const;
    // The paths of the files that carrying out the plan deletes with the library's duplicate
    // action: library files that lose against a new file and, when moving, new files that
    // lose, each only when its audio is proven the same as its kept file's. Follows the kept
    // files as they are now.
    QStringList plannedDeletions(const MusicLibrary *library, bool move) const;
    // The paths of the files that carrying out the plan puts into the library's duplicates
    // folder by its duplicate action: losing files, new ones (copied there when copying) and
    // library files that lose against a new file; under "delete it" those not proven copies of
    // their kept file. Those proven but without a trash are not among them.
    QStringList plannedSetAside(const MusicLibrary *library, bool move) const;
    // Proves which files of each duplicate set not proven yet hold the same audio, so that a
    // losing file may be deleted when it holds its kept file's audio, whichever file is kept.
    void proveAudio(ProgressObject *progress);
    // Whether the losing file may be deleted: its audio is proven the same as its set's kept
    // file's, and neither was changed since they were measured.
    bool isProvenDuplicate(AudioFile *file) const;
    // The files of the duplicate sets that are not planned: those already in the library.
    QList<AudioFile *> libraryFiles() const;

    // The suffixes of related files (covers, cue sheets, logs), from "relatedFiles/suffix".
    static QStringList relatedFileSuffixes();

    // Not owned: they belong to the file list.
    QList<AudioFile *> files;
    QMap<AudioFile *, QString> targetPaths;
    QMap<QString, QString> relatedFiles;
    // Children of the plan.
    QList<DuplicateGroup *> duplicateGroups;
    // Planned files whose target is not made of their own tags alone (a field the patterns
    // need has no value), in planning order: they are never duplicates, and a taken target
    // gives them the next free numbered name.
    QList<AudioFile *> incompleteFiles;
    // Those of them that keep their own file name because the pattern gave them none.
    QList<AudioFile *> ownNameFiles;
    // Planned files that got a numbered name because another recording has theirs.
    QList<AudioFile *> separatedFiles;
    // Files left out of the plan because they are another entry (a link, a hard link) of a
    // file that the plan or the library holds: never a duplicate of it, they stay where they
    // are. The path of that other entry.
    QHash<AudioFile *, QString> sameFiles;
    AudioProof audioProof;

private:
    // The recordings among the files of one name and its numbered siblings that meet a new
    // file, one set each; gives the new files of a recording the name it has in the library,
    // and numbers those of a recording that cannot have the name. plannedBases holds every
    // planned target without its suffix, under the file system's case rule; baseTaken tells
    // whether a library file has that name (without suffix).
    QList<DuplicateSet> splitByRecording(const DuplicateSet &set, const QString &base,
                                         QSet<QString> &plannedBases,
                                         const std::function<bool(const QString &)> &baseTaken);
    const DuplicateSet *setOf(AudioFile *file) const;
    void indexSets();
    // Leaves out of the plan each planned file that is one file with a planned file before it
    // (a file before the links to it); the file kept in the plan is named in sameFiles.
    void leaveOutSameFiles();
    // One entry per file among the files of a set, library files first, then files before
    // links; the planned entries dropped leave the plan.
    QList<AudioFile *> oneEntryPerFile(const QList<AudioFile *> &files);

    QSet<AudioFile *> m_incomplete;
    // The name the patterns give, without its suffix, of each planned file that keeps the
    // numbered name it has in the library.
    QHash<AudioFile *, QString> m_nameBases;
    // Built once the groups are complete, so that lookups stay cheap for large additions: the
    // set of each file, and of each path under the file system's case rule.
    QHash<AudioFile *, const DuplicateSet *> m_setByFile;
    QHash<QString, const DuplicateSet *> m_setByPath;
};
