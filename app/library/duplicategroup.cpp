/*
 * Holds the sets of one group and answers from each set's kept file whether a file would be
 * dropped. Until a set has a kept file, nothing in it counts as discarded.
 */
#include "app/library/duplicategroup.h"

#include "libcore/io/fileinfo.h"
#include "libcore/io/foldercaserules.h"
#include "libtagging/model/audiofile.h"

DuplicateGroup::DuplicateGroup(QObject *parent)
    : QObject(parent)
{
}

DuplicateGroup::~DuplicateGroup()
{
    // Frees the sets only; the audio files they point to are left alone.
    qDeleteAll(sets);
}

QIcon DuplicateGroup::icon() const
{
    return QIcon();
}

bool DuplicateGroup::isDiscarded(AudioFile *file) const
{
    for (const DuplicateSet *set : sets) {
        if (set->files.contains(file))
            return set->keptFile && set->keptFile != file;
    }
    return false;
}

bool DuplicateGroup::isDiscarded(const QString &path) const
{
    for (const DuplicateSet *set : sets) {
        for (AudioFile *file : set->files) {
            if (isSamePath(file->filePath(), path))
                return set->keptFile && set->keptFile != file;
        }
    }
    return false;
}
