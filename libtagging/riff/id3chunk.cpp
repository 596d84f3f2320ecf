/*
 * Carries an ID3v2 tag in and out of a chunk's data by wrapping the bytes in a memory stream and
 * leaving the tag format to Id3v2TagIo. Reading detects the tag first, then parses it and moves
 * its recorded offsets to file positions. Rendering returns the bytes for the caller to store.
 */
#include "libtagging/riff/id3chunk.h"

#include "libcore/io/iostream.h"
#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/readdamage.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/taginfo.h"

AudioTag *Id3Chunk::read(const QByteArray &data, qint64 dataOffset, IoStream *file,
                         const TaggingSettings *settings, QObject *parent)
{
    IoStream buffer(data, QIODevice::ReadOnly);
    buffer.setName(file->name());
    QObject local;
    TagInfo *info = Id3v2TagIo::instance()->detect(&buffer, true, &local);
    if (!info) {
        // A tag whose header says more than the chunk holds is no business of the chunk's
        // own: it was cut.
        if (data.startsWith("ID3"))
            ReadDamage::note(Id3v2TagIo::TagPastEnd, {file->displayName(), dataOffset});
        return nullptr;
    }
    buffer.seek(info->values.value(TagInfo::DataOffsetKey).toLongLong());
    AudioTag *tag = Id3v2TagIo::instance()->read(&buffer, info, settings, parent);
    // So far offsets count from the start of data; with data at 5000 in the file, offset 10
    // becomes 5010.
    tag->tagInfo()->shiftOffsets(dataOffset);
    return tag;
}

// Makes the same detection as read but adds no damage note itself, so a cut tag just gives false.
bool Id3Chunk::holdsTag(const QByteArray &data, IoStream *file)
{
    IoStream buffer(data, QIODevice::ReadOnly);
    buffer.setName(file->name());
    QObject local;
    return Id3v2TagIo::instance()->detect(&buffer, true, &local) != nullptr;
}

QByteArray Id3Chunk::render(IoStream *file, const AudioTag *tag, int version, int textEncoding,
                            const TaggingSettings *save, const QByteArray &replaced)
{
    TaggingSettings settings;
    if (save) {
        settings.multiArtistsInExtraField = save->multiArtistsInExtraField;
        settings.id3v2.storedDescriptions = save->id3v2.storedDescriptions;
    }
    // Version and encoding come from the arguments, even where save holds others.
    settings.id3v2.version = version;
    settings.id3v2.textEncoding = textEncoding;
    settings.id3v2.useUnsync = false;
    settings.id3v2.preferredPaddingSize = 0;
    settings.id3v2.maximumPaddingSize = 1;
    settings.id3v2.availableSize = 0;
    // Wraps the replaced chunk's data so that storedTexts can read the old tag from position 0; by
    // default there are no bytes in it.
    IoStream old(replaced, QIODevice::ReadOnly);
    old.setName(file->name());
    IoStream buffer(QIODevice::ReadWrite);
    buffer.setName(file->name());
    return Id3v2TagIo::tagBytesReplacing(&buffer, tag, settings.id3v2, settings.multiArtistsInExtraField,
                                         Id3v2TagIo::storedTexts(&old, 0), save);
}
