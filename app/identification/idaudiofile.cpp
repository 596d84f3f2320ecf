/*
 * Gathers the texts that describe one audio file and holds what later steps find out about it. The
 * constructor does all the reading: the base name, then up to three folders above it, then the tag
 * values, each stored as a string list under a kind number. Whether a folder counts as an artist
 * or album candidate depends on the collection roots and sub-folder counts, which a scope object
 * on the same thread can share between files. Segments, groups and results handed over later
 * become QObject children of the file.
 */
#include "app/identification/idaudiofile.h"

#include "app/identification/idinterpretationresult.h"
#include "app/identification/idsegment.h"
#include "app/identification/idsegmentgroup.h"
#include "app/identification/idstringlist.h"
#include "app/identification/idtexttests.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {
enum : int {
    MaxFolderLevels = 3,
    // A folder with more sub-folders than this is a collection, not an artist or album.
    MaxSubfolders = 20,
};

// The innermost live scope of this thread, or null. Being per thread, it needs no lock.
thread_local IdAudioFile::FolderScope *currentFolderScope = nullptr;

bool listsManySubfolders(const QString &folder)
{
    try {
        return listDirectory(folder, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                             QDir::Unsorted, false, false)
                   .size()
            > MaxSubfolders;
    } catch (const Exception &) {
        // A folder that cannot be listed is not taken for a collection, so its name is still used.
        return false;
    }
}

// Within a scope the first answer for a folder is kept, so sub-folders added or removed meanwhile
// go unnoticed until the scope ends.
bool hasManySubfolders(const QString &folder)
{
    if (!currentFolderScope)
        return listsManySubfolders(folder);
    const auto known = currentFolderScope->manySubfolders.constFind(folder);
    if (known != currentFolderScope->manySubfolders.cend())
        return *known;
    const bool many = listsManySubfolders(folder);
    currentFolderScope->manySubfolders.insert(folder, many);
    return many;
}
} // namespace

// Scopes nest: the new one starts with its own empty cache and hides the outer one until it is
// destroyed. They must therefore end in reverse order, on the thread that made them.
IdAudioFile::FolderScope::FolderScope()
    : m_outer(currentFolderScope)
{
    const QString music = musicFolder();
    if (!music.isEmpty())
        collectionRoots.insert(music);
    currentFolderScope = this;
}

IdAudioFile::FolderScope::~FolderScope()
{
    currentFolderScope = m_outer;
}

QString IdAudioFile::musicFolder()
{
    // Qt reads XDG's user-dirs file and falls back to ~/Music.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return folder.isEmpty() ? folder : QDir::cleanPath(folder);
}

IdAudioFile::IdAudioFile(AudioFile *file, QObject *parent)
    : QObject(parent),
      m_audioFile(file)
{
    const QString path = withoutTrailingSlash(file->filePath());
    // The kind numbers here and below have to match the SourceKind values the scoring uses.
    addStringList({QFileInfo(path).completeBaseName()}, 1);

    QStringList folders;
    QString folder = path;
    // Outside a run's scope the music folder is looked up once per process.
    static const QSet<QString> musicOnly{musicFolder()};
    const QSet<QString> &roots = currentFolderScope ? currentFolderScope->collectionRoots : musicOnly;
    // Walks upwards, nearest folder first. With ~/Music as root, ~/Music/Lumens/Dawn/01.flac gives
    // "Dawn" and "Lumens", then stops.
    for (int level = 0; level < MaxFolderLevels; ++level) {
        folder = parentPath(folder);
        // The sub-folder test stands last because it may have to list the directory; a hit ends
        // the walk, so nothing above a collection is read either.
        if (folder.isEmpty() || roots.contains(QDir::cleanPath(folder)) || hasManySubfolders(folder))
            break;
        const QString name = fileName(withoutTrailingSlash(folder));
        if (name.isEmpty() || isRootPath(folder))
            break;
        folders.append(name);
    }
    addStringList(folders, 0);

    m_tag = file->combinedTag();
    if (m_tag) {
        addTagValues(TagItemType::Artist, 2);
        addTagValues(TagItemType::Album, 3);
        addTagValues(TagItemType::Title, 4);
        addTagValues(TagItemType::TrackNumber, 5);
        addTagValues(TagItemType::DiscNumber, 6);
        addTagValues(TagItemType::ReleaseDate, 7);
    }
}

IdAudioFile::~IdAudioFile()
{
    // Only the string lists are deleted here; the segments, groups and results go with the QObject
    // children.
    qDeleteAll(m_stringLists);
}

IdStringList *IdAudioFile::stringList(int kind) const
{
    for (IdStringList *list : m_stringLists) {
        if (list->kind() == kind)
            return list;
    }
    return nullptr;
}

void IdAudioFile::setValue(int field, const QVariant &value)
{
    if (!value.isValid()) {
        m_values.remove(field);
        m_valueConfidences.remove(field);
        return;
    }
    // Leaves an earlier confidence in place; a caller whose new value deserves another one has to
    // set it as well.
    m_values.insert(field, value);
}

void IdAudioFile::setValueConfidence(int field, int confidence)
{
    if (confidence == 0)
        m_valueConfidences.remove(field);
    else
        m_valueConfidences.insert(field, confidence);
}

void IdAudioFile::addStringList(const QStringList &texts, int kind)
{
    // An empty list is not stored, so stringList() returns null for a kind without texts.
    if (texts.isEmpty())
        return;
    QStringList cleaned;
    cleaned.reserve(texts.size());
    for (const QString &text : texts)
        cleaned.append(replaceLetterOInNumbers(normalizeUnderscores(text)));
    m_stringLists.append(new IdStringList(cleaned, kind, this));
}

// Needs a non-null m_tag. A tag may hold several items of one type; each non-blank one becomes a
// text of its own in the same list.
void IdAudioFile::addTagValues(int itemType, int kind)
{
    QStringList texts;
    for (const TagItem *item : m_tag->items(itemType)) {
        const QString text = item->toString(QString()).trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    addStringList(texts, kind);
}

void IdAudioFile::setSegments(const QList<IdSegment *> &segments)
{
    // The entries must not be null here, whereas the groups and results below may contain null.
    m_segments = segments;
    for (IdSegment *segment : segments)
        segment->setParent(this);
}

void IdAudioFile::setSegmentGroups(const QList<IdSegmentGroup *> &groups)
{
    m_segmentGroups = groups;
    for (IdSegmentGroup *group : groups) {
        if (group)
            group->setParent(this);
    }
}

void IdAudioFile::setResults(const QMap<int, IdInterpretationResult *> &results)
{
    m_results = results;
    for (IdInterpretationResult *result : results) {
        if (result)
            result->setParent(this);
    }
}
