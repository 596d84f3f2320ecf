#include "libtagging/model/audiofile.h"

#include "libcore/io/fileversion.h"
#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/storedtags.h"
#include "libtagging/model/tagitem.h"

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
        return argInPlace(text, visibleName(files.first()->fileName()));
    }
    QString text = textForId(AudioFileCountCaptionTextId);
    return argInt(text, int(files.size()));
}

bool AudioFile::changedOnDisk() const
{
    if (!m_diskState)
        return false;
    const std::optional<FileState> now = fileState(filePath());
    return now && compareVersions(*now, *m_diskState) == FileVersion::Changed;
}

std::optional<FileState> AudioFile::readAgainAsRead() const
{
    const std::optional<FileState> now = fileState(filePath());
    if (!m_diskState || !now || compareVersions(*now, *m_diskState) != FileVersion::Unsure)
        return std::nullopt;
    AudioFile again(filePath());
    try {
        again.readTags(0, true);
    } catch (const Exception &) {
        return std::nullopt;
    }
    if (!again.isReadWhole() || !again.diskState() || *again.diskState() != *now)
        return std::nullopt;
    const TagsByType &before = tags();
    const TagsByType &after = again.tags();
    // The combined tag aside, which a copy of the stored tags does not hold.
    QList<int> typesBefore = before.keys();
    QList<int> typesAfter = after.keys();
    typesBefore.removeAll(0);
    typesAfter.removeAll(0);
    if (typesBefore != typesAfter)
        return std::nullopt;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() == 0)
            continue;
        const AudioTag *tagNow = after.value(it.key());
        if (!it.value() || !tagNow) {
            if (it.value() != tagNow)
                return std::nullopt;
            continue;
        }
        const QList<TagItem *> &items = it.value()->itemList();
        const QList<TagItem *> &itemsNow = tagNow->itemList();
        if (items.size() != itemsNow.size())
            return std::nullopt;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (!items.at(i)->equals(itemsNow.at(i)))
                return std::nullopt;
        }
    }
    return now;
}

AudioFile *AudioFile::storedTagsCopy() const
{
    auto *copy = new AudioFile(filePath());
    for (auto it = tags().cbegin(); it != tags().cend(); ++it) {
        if (it.key() != 0 && it.value())
            copy->setTag(it.value()->clone(), it.key());
    }
    copy->m_diskState = m_diskState;
    return copy;
}

AudioFile *AudioFile::workingCopy() const
{
    auto *copy = new AudioFile(filePath());
    // A file that a walk found is saved the way the walk reached it.
    copy->stream()->setWalkTop(stream()->walkTop());
    copy->setFormat(typeRecord(), looseTagIo());
    copy->taggingSettings = taggingSettings;
    copy->m_id3v2Descriptions = id3v2Descriptions();
    copy->m_textSpan = m_textSpan;
    copy->m_diskState = m_diskState;
    copy->m_readDamage = m_readDamage;
    if (const AudioTag *combined = combinedTag())
        copy->setTag(combined->clone(), 0);
    return copy;
}

namespace {
// The value with memory of its own, not shared with what another thread read.
QVariant ownValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QByteArray(bytes.constData(), bytes.size());
    }
    case QMetaType::QString: {
        const QString text = value.toString();
        return QString(text.constData(), text.size());
    }
    case QMetaType::QStringList: {
        QStringList texts;
        for (const QString &text : value.toStringList())
            texts.append(QString(text.constData(), text.size()));
        return texts;
    }
    default:
        return value;
    }
}
// The record of where the written tag lies, in the held tag, with memory of its own. It is
// taken value by value into the map there, equal values left as they are: a new map beside
// the old one at every save left the old one's memory as holes among what the files keep.
void takeTagInfo(AudioTag *held, const AudioTag *written)
{
    if (!written->tagInfo()) {
        held->setTagInfo(nullptr);
        return;
    }
    if (!held->tagInfo())
        held->setTagInfo(new TagInfo);
    TagInfoValues &values = held->tagInfo()->values;
    const TagInfoValues &now = written->tagInfo()->values;
    for (auto it = values.begin(); it != values.end();)
        it = now.contains(it.key()) ? std::next(it) : values.erase(it);
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const auto there = values.find(it.key());
        if (there == values.end())
            values.insert(it.key(), ownValue(it.value()));
        else if (there->metaType() != it.value().metaType() || *there != it.value())
            *there = ownValue(it.value());
    }
}
} // namespace

void AudioFile::takeOverFile(const AudioFile *other)
{
    if (!other || other == this)
        return;
    const AudioTag *theirs = other->combinedTag();
    if (AudioTag *mine = combinedTag(); mine && !theirs) {
        // Emptied in place rather than deleted: the undo history may hold it.
        const AudioTag none;
        mine->matchItems(&none);
    } else if (!mine && theirs) {
        setTag(theirs->clone(), 0);
    }
    adoptSave(other);
}

void AudioFile::adoptSave(const AudioFile *copy, QList<EarlierTexts::Texts> *released, bool keepCombined)
{
    if (!copy || copy == this)
        return;
    // The combined tag stays the same object: the table, the editors and the record of what
    // was saved hold on to it. It keeps its own items where they are as written: what the
    // writer made lies among what it freed, and kept it would hold that memory too.
    AudioTag *combined = combinedTag();
    if (const AudioTag *written = copy->combinedTag(); combined && written && !keepCombined)
        combined->matchItems(written);
    // The stored tags of each format take what the file holds now in place, as the combined
    // tag does: replaced whole, their memory would leave holes among what the file keeps.
    const AudioTag *copyCombined = copy->combinedTag();
    TagsByType now;
    for (auto it = copy->m_tags.cbegin(); it != copy->m_tags.cend(); ++it) {
        if (it.key() != 0 && it.value() && it.value() != copyCombined)
            now.insert(it.key(), it.value());
    }
    for (auto it = m_tags.begin(); it != m_tags.end();) {
        AudioTag *held = it.value();
        if (it.key() == 0 || !held || held == combined) {
            ++it;
            continue;
        }
        const AudioTag *written = now.value(it.key());
        if (!written) {
            // Views may still hold it until the event loop runs.
            held->deleteLater();
            it = m_tags.erase(it);
            continue;
        }
        held->matchItems(written);
        takeTagInfo(held, written);
        ++it;
    }
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (!m_tags.contains(it.key())) {
            auto *tag = new AudioTag(this);
            tag->matchItems(it.value());
            takeTagInfo(tag, it.value());
            m_tags.insert(it.key(), tag);
        }
    }
    // The options as the save wrote with them, in one record of this thread for the files of the
    // save: the writer's own record would keep a block of its heap.
    if (!(*taggingSettings == *copy->taggingSettings)) {
        thread_local SharedTaggingSettings adopted;
        if (!(*adopted == *copy->taggingSettings))
            adopted = *copy->taggingSettings;
        taggingSettings = adopted;
    }
    // The span the save ended keeps the texts it replaced, and a new one begins, which the
    // combined tag as saved holds alone: all with memory of this thread, shared with the other
    // files where equal, so that the writer's heap goes back whole.
    if (m_textSpan && m_textSpan != copy->m_textSpan) {
        if (released)
            released->append(m_textSpan->texts);
        m_textSpan->texts = EarlierTexts::interned(m_textSpan->texts);
    }
    const EarlierTexts::SpanPointer begun(new EarlierTexts::Span);
    if (combined) {
        EarlierTexts spans = copyCombined ? copyCombined->earlierTexts() : combined->earlierTexts();
        spans.replace(copy->m_textSpan.data(), begun);
        spans.add(begun);
        combined->earlierTexts() = spans;
    }
    m_textSpan = begun;
    m_diskState = copy->m_diskState;
}
