#include "app/model/audiofilewriterthread.h"

#include <QDir>
#include <QScopedPointer>

#include <algorithm>

#include "app/model/datatypevalues.h"
#include "libcore/io/folderlistingcache.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/progress/linearprogressobject.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "libtagging/model/taggingsettings.h"

namespace {

// Whether the file holds the value as it was set, as far as the table tells them apart:
// pictures by their bytes and picture type, other items by value or else by the text the
// table shows for them (a rating's stars, for a format that keeps fewer steps).
bool holdsValue(const TagItem *set, const TagItem *held)
{
    if (set->type() == TagItemType::Artwork) {
        const auto *a = static_cast<const ArtworkTagItem *>(set);
        const auto *b = static_cast<const ArtworkTagItem *>(held);
        return a->image().data == b->image().data && a->pictureType == b->pictureType;
    }
    if (set->equals(held))
        return true;
    const QVariant shown = tagItemValue(*set, Qt::DisplayRole);
    return !shown.toString().isEmpty() && shown == tagItemValue(*held, Qt::DisplayRole);
}

// Lets the combined tag show what the file holds: the items of each type whose values differ
// are replaced by the items read back. Answers the types of which a value set is not held.
QList<int> takeWhatTheFileHolds(AudioTag *tag, const AudioTag *held, bool automaticTaggingDate)
{
    QList<int> types;
    for (int type : tag->itemTypes())
        types.append(type);
    if (held) {
        for (int type : held->itemTypes())
            types.append(type);
    }
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());

    QList<int> unstored;
    for (int type : std::as_const(types)) {
        const QList<TagItem *> set = tag->items(type);
        const QList<TagItem *> read = held ? held->items(type) : QList<TagItem *>();
        bool lost = false;
        for (const TagItem *item : set) {
            const bool found = std::any_of(read.begin(), read.end(),
                                           [item](const TagItem *other) { return holdsValue(item, other); });
            if (!found && !item->isEmpty())
                lost = true;
        }
        if (!lost && set.size() == read.size())
            continue;
        // The tagging date is set by the save itself, not by the user.
        if (lost && !(automaticTaggingDate && type == TagItemType::TaggingDate))
            unstored.append(type);
        QList<TagItem *> copies;
        for (const TagItem *item : read)
            copies.append(item->clone());
        tag->setItems(type, copies);
    }
    return unstored;
}

} // namespace

void AudioFileWriterThread::showWhatTheFileHolds(AudioFile *file, bool automaticTaggingDate)
{
    AudioTag *tag = file->combinedTag();
    if (!tag)
        return;
    try {
        const QScopedPointer<AudioTag> held(file->readBackCombinedTag());
        const QList<int> unstored = takeWhatTheFileHolds(tag, held.data(), automaticTaggingDate);
        if (!unstored.isEmpty())
            unstoredItemTypes.insert(file, unstored);
    } catch (const Exception &) {
        // Saved all the same; the table shows what was set until the file is read again.
    }
}

AudioFileWriterThread::AudioFileWriterThread(const QList<AudioFile *> &files, QObject *parent)
    : ProgressThread(parent),
      audioFiles(files),
      progress(new LinearProgressObject)
{
    progressObject()->addChild(progress, 1.0, true);
    progress->setMaximum(int(files.size()));
}

AudioFileWriterThread::~AudioFileWriterThread()
{
    cancelAndWait();
}

void AudioFileWriterThread::run()
{
    static const QString group = QStringLiteral("tagging");
    const TaggingSettings settings = TaggingSettings::load(group);
    // Reading back looks at the pictures beside each file, as loading does: a folder is listed
    // once per batch. Saving adds no file there but the linked pictures a tag holds itself.
    FolderListingCache::Scope batch;
    for (AudioFile *file : std::as_const(audioFiles)) {
        bool saved = false;
        try {
            file->taggingSettings = settings;
            file->writeTags(0);
            savedAudioFiles.append(file);
            saved = true;
        } catch (const Exception &) {
            Logger::error(FileNotSavedTextId, {QDir::toNativeSeparators(file->filePath())});
        }
        if (saved)
            showWhatTheFileHolds(file, settings.updateTaggingDate);
        if (progress->isCanceled())
            return;
        progress->advance(1);
    }
    progressObject()->finish();
}
