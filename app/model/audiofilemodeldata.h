#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include "app/model/ibrowsable.h"
#include "app/model/modeldatatype.h"
#include "libtagging/model/audiofile.h"

class AudioFileBrowsingNode;
class AudioTag;
class MimeDataEntry;
class OperationQueue;

enum AudioFileModelDataTextId : quint32 {
    AllFilesNodeTextId = 1925312643u,
    SingleArtistNodeTextId = 2406904854u,
    VariousArtistsNodeTextId = 265179038u,
    TracksNodeTextId = 323501504u,
    TagCountMismatch = 2057917385u, // [files, tags]
    FileNotInStore = 2230731389u,   // [native path]
};

// The one owner of every opened audio file: the files it owns (loaded, or removed but kept
// while an undoable operation refers to them), the loaded ones, the displayed ones (those of
// the browse node chosen by the browse path), a cache of cell values and the browse tree.
// Model operations change it only through addAudioFiles, replaceTags and removeAudioFiles.
// GUI thread only.
class AudioFileModelData : public QObject, public IBrowsable
{
    Q_OBJECT
public:
    // The name of the root node, first in every browse path.
    static QString rootName() { return QStringLiteral("AudioFileModelData"); }

    explicit AudioFileModelData(QObject *parent = nullptr);
    ~AudioFileModelData() override;

    QSet<AudioFile *> loadedFiles() const { return m_loadedFiles; }
    QList<AudioFile *> displayedFiles() const { return m_displayedFiles; }
    // The table asks these for every cell it lays out or paints: no copy of the list each time.
    qsizetype displayedFileCount() const { return m_displayedFiles.size(); }
    AudioFile *displayedFile(qsizetype row) const { return m_displayedFiles.value(row); }
    QSet<AudioFile *> ownedFiles() const { return m_ownedFiles; }
    AudioFileBrowsingNode *rootNode() const { return m_rootNode; }

    QObject *browsableObject() override { return this; }
    QList<BrowsingNode *> rootNodes() const override;
    QStringList path() const override { return m_browsePath; }
    bool setPath(const QStringList &path) override;

    // How many files' cells each of the cache's two generations holds (see m_cellCache).
    static constexpr qsizetype CachedFilesPerGeneration = 1024;

    // Roles display, RawValueRole and SortValueRole, computed once and then served from the
    // cache; display texts have their line feeds shown as U+23CE and are cut at 128 code points.
    QVariant data(AudioFile *file, const ModelDataType &dataType, int role);
    // What copying one cell puts on the clipboard, owned by the caller; null when nothing.
    MimeDataEntry *createMimeDataEntry(AudioFile *file, const ModelDataType &dataType, QObject *parent);

    void addAudioFiles(const QList<AudioFile *> &files);
    // Gives file i a copy of tag i as its combined tag (a null tag removes all its tags) and
    // drops the cached cells of those files and data types; the browse tree is rebuilt only
    // when one of them is a type grouping looks at. Throws when the lists differ in
    // length or a file is not this store's, before anything changes.
    void replaceTags(const QList<AudioFile *> &files, const QList<AudioTag *> &tags,
                     const QList<ModelDataType> &dataTypes);
    // The same, handing tag i itself over to file i instead of a copy; tags then holds the
    // files' previous combined tags (null for none), owned by the caller and without a parent.
    // A tag the file holds already stays; the caller gets a copy of it.
    void exchangeTags(const QList<AudioFile *> &files, QList<AudioTag *> &tags,
                      const QList<ModelDataType> &dataTypes);
    void removeAudioFiles(const QList<AudioFile *> &files);
    // The files are about to take what their saves made of them: the items of their combined
    // tags are replaced, those of the data types given with other values. Announced as a
    // replacement of their combined tags, so that no one keeps hold of the items.
    void audioFilesAboutToBeWritten(const QList<AudioFile *> &files,
                                    const QList<ModelDataType> &changedTypes);
    // The files were written to disk: their cells (sizes, dates, what writing made of their
    // tags, those of the data types given with other values) are computed again and shown.
    void audioFilesWritten(const QList<AudioFile *> &files, const QList<ModelDataType> &changedTypes = {});
    // Files a worker still works on (a save left running after a cancel): none of them is
    // released until as many releases as holds came for it.
    void holdAudioFiles(const QList<AudioFile *> &files);
    void releaseHeldAudioFiles(const QList<AudioFile *> &files);
    // Deletes the owned files that are neither loaded, referenced nor held.
    void releaseUnusedAudioFiles(const QSet<AudioFile *> &referencedFiles);
    // The same with the files that an undoable or redoable operation of the queue refers to.
    void releaseUnusedAudioFiles(const OperationQueue *queue);

    bool isValidPath(const QStringList &path) const;
    void setDisplayedFiles(const QList<AudioFile *> &files);
    void updateDisplayedFiles();
    // The deepest node whose files are exactly the given ones; children searched first.
    static AudioFileBrowsingNode *findNodeOfFiles(AudioFileBrowsingNode *node,
                                                  const QSet<AudioFile *> &files);
    void updatePathFromDisplayedFiles();
    // Rebuilds the browse tree from the loaded files' tags.
    void updateBrowsingNodes();

Q_SIGNALS:
    void dataChanged() override;
    void pathChanged(const QStringList &path) override;
    void displayedFilesAboutToBeChanged();
    void displayedFilesChanged();
    void audioFileLoaded(AudioFile *audioFile);
    void audioFileAboutToBeDeleted(AudioFile *audioFile);
    // Once before the files of one release are deleted (each is also announced on its own),
    // for listeners that drop many files faster in one pass.
    void audioFilesAboutToBeDeleted(const QSet<AudioFile *> &audioFiles);
    // The file's combined tag was replaced; the previous one (null when it had none) is not
    // the listener's: one that wants to keep it keeps a copy. Announced for each file once
    // every file of the replacement took its new tag.
    void combinedTagReplaced(AudioFile *audioFile, AudioTag *previous);
    // Once before the combined tags of the files are replaced (each replacement is also
    // announced on its own; a save replaces their items alone), with the data types whose
    // cells change: a listener that shows other fields of the files need not read them again.
    void combinedTagsAboutToBeReplaced(const QList<AudioFile *> &audioFiles,
                                       const QList<ModelDataType> &dataTypes);
    // After audioFilesWritten: the written files' cells are to be shown anew.
    void audioFilesRewritten(const QList<AudioFile *> &audioFiles);

private:
    // The cache is kept per file, so that dropping one file's cells touches no other's. It
    // is bounded: files are cached in two generations of at most CachedFilesPerGeneration
    // each; when the newer one is full it becomes the older one and the oldest is dropped,
    // and a file found in the older one moves to the newer. What is on screen stays cached,
    // while a walk over every row (copying all cells) keeps only the last files' cells.
    struct CellKey {
        ModelDataType dataType;
        int role = 0;
        bool operator==(const CellKey &other) const
        {
            return dataType == other.dataType && role == other.role;
        }
    };

    AudioFileBrowsingNode *findNode(const QStringList &path) const;

    QSet<AudioFile *> m_ownedFiles;
    QHash<AudioFile *, int> m_heldFiles;
    QSet<AudioFile *> m_loadedFiles;
    QList<AudioFile *> m_displayedFiles;
    struct Cell {
        CellKey key;
        QVariant value;
    };
    // A file has a few cells (a column and role each): a short list searched in order holds
    // them in a fraction of the memory of a hash per file.
    using FileCells = QList<Cell>;
    // The cells of the file, moved into the newer generation (made when missing).
    FileCells &cachedCells(AudioFile *file);
    void dropCachedCells(AudioFile *file);
    // What replacing tags shares: the checks before and the cells and tree after.
    void checkTagReplacement(const QList<AudioFile *> &files, const QList<AudioTag *> &tags) const;
    void tagsReplaced(const QList<AudioFile *> &files, const QList<ModelDataType> &dataTypes);

    QHash<AudioFile *, FileCells> m_cellCache;
    QHash<AudioFile *, FileCells> m_olderCellCache;
    AudioFileBrowsingNode *m_rootNode = nullptr;
    QStringList m_browsePath;
};
