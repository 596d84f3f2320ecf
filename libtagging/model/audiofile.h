#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "libcore/io/fileinfo.h"
#include "libtagging/model/audiostream.h"

enum AudioFileTextId : quint32 {
    AudioFileOneFileCaptionTextId = 1713776559u, // "%1"
    AudioFileCountCaptionTextId = 42080409u,     // "%1 files"
};

// An audio stream over a file path; the file is opened only while it is read or written.
class AudioFile : public AudioStream
{
    Q_OBJECT
public:
    explicit AudioFile(const QString &path, QObject *parent = nullptr);

    // Whether a registered file type (the record of unsupported formats included) has the
    // path's suffix.
    static bool isSupported(const QString &path);
    // "name" for one file, "n files" otherwise.
    static QString filesCaption(const QList<AudioFile *> &files);

    // The file on disk as it was when its tags were last read (the file opened for reading,
    // not what its path named before or after) or written; nothing before. A save writes only a
    // file that is still that one, so that tags read from one file never land in another put
    // in its place.
    // Noting the state after a save whose new file waited for its batch says that it is in
    // place now (see settlePictures).
    std::optional<FileState> diskState() const override { return m_diskState; }
    void setDiskState(const std::optional<FileState> &state)
    {
        m_diskState = state;
        settlePictures();
    }
    // Notes the file at the path as it is now, where its tags are not read again.
    void noteDiskState()
    {
        m_diskState = fileState(filePath());
        settlePictures();
    }
    // Whether the file at the path is no longer the one noted (replaced, truncated, grown or
    // rewritten by another program). False when nothing was noted, and when nothing is there
    // any more: writing reports that itself.
    bool changedOnDisk() const;

    // The file at the path read again, where its state tells only that a share numbered it anew
    // and its times are whole seconds, which cannot tell it from another file put in its place
    // (compareVersions is Unsure): it is the one read when it holds the stored tags this object
    // read, item for item (the combined tag aside: it holds what was set since). Its state then;
    // nothing otherwise. Only reads this object.
    std::optional<FileState> readAgainAsRead() const;
    // A new object over the same path, holding copies of the stored tags (not the combined tag)
    // and the state on disk: what readAgainAsRead() needs, for another thread, while this one
    // may change or go. Only reads this object.
    AudioFile *storedTagsCopy() const;

    // A new object over the same path and format, holding a copy of the combined tag and of
    // what the write takes from the tags as read (the texts before earlier saves, the ID3v2
    // descriptions), nothing else: a save writes it in a worker thread while this one stays as
    // the window shows it. Only reads this object.
    AudioFile *workingCopy() const;
    // Takes over what a save made of the working copy, in this object's thread once the copy
    // is there too: the combined tag's items as written and read back, the stored tags as the
    // file holds them now, the texts its tags held before, the options and the state of the
    // file written. The copy keeps what is left. The texts the save replaced, as the writer
    // made them, go to `released` when given, for the caller to free once every file of the
    // save took its values: freed in between, their memory would come back as that of what
    // the next file keeps, each block holding a page of the writer's heap. With `keepCombined`
    // the combined tag keeps its items (values set after the save took its copy).
    void adoptSave(const AudioFile *copy, QList<EarlierTexts::Texts> *released = nullptr, bool keepCombined = false);
    // Takes over the file as the other object holds it, as from a save: the other is the one
    // the program moved this file from, which was saved, edited or read anew since. The
    // combined tag stays the same object (the undo history refers to it) and takes the other's
    // items; the other is left as it is.
    void takeOverFile(const AudioFile *other);

protected:
    void diskStateRenewed(const FileState &state) override { m_diskState = state; }

private:
    std::optional<FileState> m_diskState;
};
