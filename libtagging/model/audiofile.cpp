#include "libtagging/model/audiofile.h"

#include "libcore/io/iostream.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/storedtags.h"

AudioFile::AudioFile(const QString &path, QObject *parent)
    : AudioStream(new IoStream(path), parent)
{
}

bool AudioFile::isSupported(const QString &path)
{
    IoStream stream(path);
    return FileType::detect(&stream) != nullptr;
}

QString AudioFile::filesCaption(const QList<AudioFile *> &files)
{
    if (files.size() == 1) {
        QString text = textForId(AudioFileOneFileCaptionTextId);
        return argInPlace(text, files.first()->fileName());
    }
    QString text = textForId(AudioFileCountCaptionTextId);
    return argInt(text, int(files.size()));
}

bool AudioFile::changedOnDisk() const
{
    if (!m_diskState)
        return false;
    const std::optional<FileState> now = fileState(filePath());
    return now && *now != *m_diskState;
}

AudioFile *AudioFile::workingCopy() const
{
    auto *copy = new AudioFile(filePath());
    copy->setFormat(typeRecord(), looseTagIo());
    copy->taggingSettings = taggingSettings;
    copy->m_id3v2Descriptions = id3v2Descriptions();
    copy->m_diskState = m_diskState;
    if (const AudioTag *combined = combinedTag())
        copy->setTag(combined->clone(), 0);
    return copy;
}

void AudioFile::adoptSave(AudioFile *copy)
{
    if (!copy || copy == this)
        return;
    // The combined tag stays the same object: the table, the editors and the record of what
    // was saved hold on to it. It keeps its own items where they are as written: what the
    // writer made lies among what it freed, and kept it would hold that memory too.
    AudioTag *combined = combinedTag();
    if (const AudioTag *written = copy->combinedTag(); combined && written)
        combined->matchItems(written);
    // The stored tags of each format go; views may still hold them until the event loop runs.
    for (AudioTag *tag : takeStoredTags(m_tags))
        tag->deleteLater();
    const AudioTag *copyCombined = copy->combinedTag();
    for (auto it = copy->m_tags.begin(); it != copy->m_tags.end();) {
        if (it.key() == 0 || !it.value() || it.value() == copyCombined) {
            ++it;
            continue;
        }
        it.value()->setParent(this);
        m_tags.insert(it.key(), it.value());
        it = copy->m_tags.erase(it);
    }
    taggingSettings = copy->taggingSettings;
    m_diskState = copy->m_diskState;
}
