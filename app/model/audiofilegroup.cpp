/*
 * Sorts audio files into albums, compilations and loose tracks by four tag fields. Both public
 * createGroups overloads turn their input into file and tag pairs for the private one, which puts
 * each file into an album bucket, a compilation bucket or the leftovers. Buckets that are too
 * small are then emptied into the leftovers, so the leftovers can be grouped by artist only after
 * both bucket passes. The fields read by groupingKey and those listed in groupsByItemType must
 * stay the same.
 */
#include "app/model/audiofilegroup.h"

#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"

namespace {

QString firstText(const AudioTag *tag, int itemType)
{
    return tag->itemText(itemType, 0).trimmed();
}

// What grouping looks at in a tag, found in one walk over its items: the browse tree is
// rebuilt for every change of the table, over every loaded file.
struct GroupingKey {
    QString album;
    QString albumArtist;
    QString artist;
    bool compilation = false;
};

// The tag must not be null; createGroups sorts out files without one beforehand.
GroupingKey groupingKey(const AudioTag *tag)
{
    // The walk only notes pointers to the tag's own items, so text is converted for at most one
    // item of each type.
    const TagItem *album = nullptr;
    const TagItem *albumArtist = nullptr;
    const TagItem *artist = nullptr;
    const TagItem *compilation = nullptr;
    const QList<TagItem *> &items = tag->itemList();
    const QVarLengthArray<int, 12> &types = tag->itemTypes();
    // The two lists run in parallel: types[i] is the type of items[i].
    for (qsizetype i = 0; i < items.size(); ++i) {
        const TagItem *item = items.at(i);
        switch (types[i]) {
        case TagItemType::Album:
            // The first item of a type wins: with artists "A" and "B" in that order, "A" is kept.
            album = album ? album : item;
            break;
        case TagItemType::AlbumArtist:
            albumArtist = albumArtist ? albumArtist : item;
            break;
        case TagItemType::Artist:
            artist = artist ? artist : item;
            break;
        case TagItemType::PartOfCompilation:
            compilation = compilation ? compilation : item;
            break;
        default:
            break;
        }
    }
    GroupingKey key;
    if (album)
        key.album = album->toString().trimmed();
    if (albumArtist)
        key.albumArtist = albumArtist->toString().trimmed();
    if (artist)
        key.artist = artist->toString().trimmed();
    // A tag without the item counts as no compilation.
    key.compilation = compilation && compilation->toVariant().toBool();
    return key;
}

} // namespace

bool AudioFileGroup::groupsByItemType(int itemType)
{
    // The types groupingKey reads.
    switch (itemType) {
    case TagItemType::Album:
    case TagItemType::AlbumArtist:
    case TagItemType::Artist:
    case TagItemType::PartOfCompilation:
        return true;
    default:
        return false;
    }
}

AudioFileGroup::AudioFileGroup(const QList<AudioFile *> &files, int kind, const QString &artist,
                               const QString &album, QObject *parent)
    : QObject(parent),
      m_files(files),
      m_kind(kind),
      m_artist(artist),
      m_album(album)
{
}

QList<AudioFileGroup *> AudioFileGroup::createGroups(const QList<AudioFile *> &files, QObject *parent)
{
    QList<QPair<AudioFile *, AudioTag *>> tags;
    tags.reserve(files.size());
    for (AudioFile *file : files)
        tags.append({file, file->combinedTag()});
    return createGroups(tags, parent);
}

QList<AudioFileGroup *> AudioFileGroup::createGroups(const QHash<AudioFile *, AudioTag *> &tags,
                                                     QObject *parent)
{
    QList<QPair<AudioFile *, AudioTag *>> list;
    list.reserve(tags.size());
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        list.append({it.key(), it.value()});
    return createGroups(list, parent);
}

QList<AudioFileGroup *> AudioFileGroup::createGroups(const QList<QPair<AudioFile *, AudioTag *>> &tags,
                                                     QObject *parent)
{
    QHash<QString, QHash<QString, QList<AudioFile *>>> albums;
    QHash<QString, QList<AudioFile *>> compilations;
    QList<QPair<AudioFile *, AudioTag *>> leftovers;
    // Buckets hold files alone, so this finds the tag again when a small bucket is broken up.
    QHash<AudioFile *, AudioTag *> tagOf;

    for (const auto &[file, tag] : tags) {
        tagOf.insert(file, tag);
        if (!tag) {
            leftovers.append({file, tag});
            continue;
        }
        const GroupingKey key = groupingKey(tag);
        if (key.album.isEmpty()) {
            leftovers.append({file, tag});
            continue;
        }
        // Compilations are keyed by album title alone, since their tracks have differing artists;
        // two of the same title share one bucket.
        if (key.compilation) {
            compilations[key.album].append(file);
            continue;
        }
        // The album artist comes first so that guest artists don't split an album: tracks by "X"
        // and "X with Y" whose album artist is "X" both land under "X".
        const QString &artist = key.albumArtist.isEmpty() ? key.artist : key.albumArtist;
        if (artist.isEmpty()) {
            leftovers.append({file, tag});
            continue;
        }
        albums[artist][key.album].append(file);
    }

    QList<AudioFileGroup *> result;
    const auto leave = [&](const QList<AudioFile *> &files) {
        for (AudioFile *file : files)
            leftovers.append({file, tagOf.value(file)});
    };
    for (auto artist = albums.cbegin(); artist != albums.cend(); ++artist) {
        for (auto album = artist->cbegin(); album != artist->cend(); ++album) {
            // Three files of one album become loose tracks, four make an album group.
            if (album->size() < MinimumAlbumSize)
                leave(*album);
            else
                result.append(new AudioFileGroup(*album, AlbumKind, artist.key(), album.key(), parent));
        }
    }
    for (auto album = compilations.cbegin(); album != compilations.cend(); ++album) {
        if (album->size() < MinimumAlbumSize)
            leave(*album);
        else
            result.append(new AudioFileGroup(*album, CompilationKind, QString(), album.key(), parent));
    }

    // Loose tracks by artist, in the order the files were met.
    QHash<QString, QList<AudioFile *>> tracks;
    // QHash iterates in no dependable order, so the order in which artists first appear is kept
    // apart.
    QList<QString> artistOrder;
    for (const auto &[file, tag] : std::as_const(leftovers)) {
        // Only the track artist counts here, even for files bucketed by album artist before. Files
        // without a tag share the empty name with those whose artist is blank.
        const QString artist = tag ? firstText(tag, TagItemType::Artist) : QString();
        auto it = tracks.find(artist);
        if (it == tracks.end()) {
            it = tracks.insert(artist, {});
            artistOrder.append(artist);
        }
        it->append(file);
    }
    for (const QString &artist : std::as_const(artistOrder))
        result.append(new AudioFileGroup(tracks.value(artist), TracksKind, artist, QString(), parent));
    return result;
}
