/*
 * Builds real audio files with chosen tags for the model tests. A file starts as a fixture copied
 * into the factory's temporary folder, then receives a tag made in memory from type and value
 * pairs. The copies live no longer than the factory, so it has to outlive their use.
 */
#include "app/model/support_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "app/shell/applicationresources.h"
#include "libcore/text/resourcepackage.h"
#include "libcore/text/textcatalogue.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

namespace {
// The fixtures folder of the source tree.
QString fixturesFolder()
{
    // MELO_FIXTURES must expand to a string literal, because it is joined to the slash at compile
    // time.
    return QStringLiteral(MELO_FIXTURES "/");
}
} // namespace

void loadModelTexts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    registerApplicationResources();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    TextCatalogue::applyLanguage(english, english);
}

TagItem *makeModelItem(int itemType, const QVariant &value, QObject *parent)
{
    TagItem *item = TagItem::create(itemType, parent);
    // A failed conversion deletes the item here, so no half-filled item stays behind with the
    // parent.
    if (item && !item->fromVariant(value)) {
        delete item;
        return nullptr;
    }
    return item;
}

AudioFileFactory::AudioFileFactory() = default;

QString AudioFileFactory::copyFixture(const QString &relativePath, const QString &fixture)
{
    const QString path = m_dir.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy refuses to overwrite, so an earlier copy at the same path has to go first.
    QFile::remove(path);
    QFile::copy(fixturesFolder() + fixture, path);
    // The copy takes over the fixture's permissions; a read-only source tree would otherwise give
    // a file that tests cannot rewrite.
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

AudioFile *AudioFileFactory::create(const QString &relativePath, const QList<QPair<int, QVariant>> &items,
                                    QObject *parent)
{
    auto *file = new AudioFile(copyFixture(relativePath), parent);
    if (!items.isEmpty()) {
        auto *tag = new AudioTag;
        for (const auto &[type, value] : items) {
            // A value that does not convert is skipped without a word, and the tag simply lacks
            // that item.
            if (TagItem *item = makeModelItem(type, value))
                tag->addItem(item);
        }
        file->setTag(tag, 0);
    }
    return file;
}

AudioFile *AudioFileFactory::album(const QString &relativePath, const QString &artist,
                                   const QString &albumArtist, const QString &album, bool compilation,
                                   QObject *parent)
{
    // baseName() stops at the first dot: "Artist/01. Intro.mp3" gets the title "01".
    QList<QPair<int, QVariant>> items{{TagItemType::Title, QFileInfo(relativePath).baseName()}};
    if (!artist.isEmpty())
        items.append({TagItemType::Artist, artist});
    if (!albumArtist.isEmpty())
        items.append({TagItemType::AlbumArtist, albumArtist});
    if (!album.isEmpty())
        items.append({TagItemType::Album, album});
    if (compilation)
        items.append({TagItemType::PartOfCompilation, true});
    return create(relativePath, items, parent);
}
