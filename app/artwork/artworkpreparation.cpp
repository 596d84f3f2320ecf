/*
 * Turns the pictures of a lookup result into artwork items according to the settings.
 * selectLookupArtwork() walks through the configured types and, given a preferred size, through
 * the providers, until createArtworkItemsForImages() yields something for the type. That function
 * downloads, drops all but the largest where one is enough, and sends the rest through
 * prepareArtworkImage() if reprocessing is switched on. Settings are read anew on each call, so a
 * change counts from the next call on.
 */
#include "app/artwork/artworkpreparation.h"

#include <algorithm>
#include <cstdlib>

#include "app/webservice/dbalbumimage.h"
#include "libcore/image/scaleddecoding.h"
#include "libcore/log/exception.h"
#include "libcore/settings/settingsstore.h"
#include "libgui/settings/enumsettingeditorwidget.h"
#include "libtagging/model/artworktagitem.h"

namespace {
// Of leaflet pages every image is kept; of the other types one.
constexpr int LeafletType = 3;
} // namespace

QSize artworkPreferredSize()
{
    // Text that is not a number reads as 0 and so gives the invalid size too. Callers test with
    // isValid() before they rely on it.
    const int side = SettingsStore::value(QStringLiteral("artwork/size/preferredSize")).trimmed().toInt();
    return side < 1 ? QSize(-1, -1) : QSize(side, side);
}

QStringList artworkDownloadProviders()
{
    QStringList providers;
    for (const QVariant &value :
         EnumSettingEditorWidget::settingValues(QStringLiteral("artwork/download/providers"), true))
        providers.append(value.toString());
    return providers;
}

QList<int> artworkDownloadTypes()
{
    QList<int> types;
    for (const QVariant &value :
         EnumSettingEditorWidget::settingValues(QStringLiteral("artwork/download/types"), true))
        types.append(value.toInt()); // 0 for text
    return types;
}

CodedImage prepareArtworkImage(const CodedImage &image)
{
    // The steps work on decoded pixels in a fixed order, squaring before shrinking, and encode
    // once at the end. The changed flag records whether the pixels still match the original bytes.
    const QSize preferred = artworkPreferredSize();
    const bool shrink =
        preferred.isValid() && SettingsStore::boolValue(QStringLiteral("artwork/size/forcePreferredSize"));
    QImage pixels;
    bool changed = false;
    try {
        pixels = image.decoded();
        // A picture of more pixels than can be decoded whole is decoded at the preferred size,
        // where it is to be shrunk into it; otherwise it is kept as it is.
        if (pixels.isNull() && image.width > 0 && image.height > 0) {
            if (!shrink)
                return image;
            // From here on the pixels are a reduced copy, so changed has to be set even if no
            // later step touches them.
            pixels = decodedAt(image, sizeWithin(image, preferred));
            if (pixels.isNull())
                return image;
            changed = true;
        }
    } catch (const Exception &) {
        // A picture whose file no longer holds it stays as it is: a save of it says so.
        return image;
    }
    // The empty result makes createArtworkItemsForImages() leave the picture out.
    if (pixels.isNull() || pixels.width() == 0 || pixels.height() == 0)
        return CodedImage();

    // A nearly square picture (sides within 5 % of the longer one) is made exactly square;
    // a clearly oblong one, a booklet spread say, stays as it is.
    const int width = pixels.width();
    const int height = pixels.height();
    if (width != height && SettingsStore::boolValue(QStringLiteral("artwork/size/forceSquare"))) {
        const int longer = std::max(width, height);
        const int difference = std::abs(width - height);
        // For 1000 x 960 the limit is 50 and the difference 40, so the picture is made square;
        // 1000 x 940 differs by 60 and stays oblong.
        if (difference <= longer * 5 / 100) {
            if (SettingsStore::boolValue(QStringLiteral("artwork/size/distort"))) {
                pixels = pixels.scaled(longer, longer, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            } else if (width < height) {
                // Cuts the longer side evenly at both ends: 960 x 1000 loses 20 rows at the top
                // and 20 at the bottom, which leaves 960 x 960.
                pixels = pixels.copy(0, difference / 2, width, width);
            } else {
                pixels = pixels.copy(difference / 2, 0, height, height);
            }
            changed = true;
        }
    }

    // One side over the limit is enough. With 500 preferred, 1200 x 900 becomes 500 x 375; a
    // smaller picture is not enlarged.
    if (shrink && (pixels.width() > preferred.width() || pixels.height() > preferred.height())) {
        pixels = pixels.scaled(preferred, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        changed = true;
    }

    // An empty setting forces no format, and -1 below forces no quality; the picture's own values
    // then apply.
    QString format = SettingsStore::value(QStringLiteral("artwork/format/forcedFormat")).trimmed();
    if (format.isEmpty())
        format = image.format;
    int quality = SettingsStore::value(QStringLiteral("artwork/format/forcedQuality")).trimmed().toInt();
    if (quality == -1)
        quality = image.quality;
    // An image that needs nothing keeps its bytes: re-encoding would only lose quality.
    if (!changed && format == image.format && quality == image.quality)
        return image;
    return CodedImage(pixels, format, quality);
}

QList<ArtworkTagItem *> createArtworkItemsForImages(const QList<DbAlbumImage> &images, int type,
                                                    const QString &provider, const QSize &wanted,
                                                    QObject *parent, const ReplyImageFetch &fetch,
                                                    QSet<QString> *chosen)
{
    QList<ArtworkTagItem *> items;
    if (images.isEmpty())
        return items;
    // A negative wanted size, as passed by the fallback in selectLookupArtwork(), turns the early
    // stop off, so every matching picture is downloaded and compared.
    const bool stopAtFit = type != LeafletType && wanted.width() >= 0 && wanted.height() >= 0;
    // Both lists run parallel to images. Entries skipped or failed stay empty, and the last loop
    // can take type, comment and address by the same index.
    QList<CodedImage> downloaded(images.size());
    QStringList urls(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const DbAlbumImage &image = images.at(i);
        if (image.type != type || (!provider.isEmpty() && image.provider != provider))
            continue;
        try {
            downloaded[i] = image.download(wanted, fetch, &urls[i]);
        } catch (const Exception &) {
            continue; // logged; the other images may still come
        }
        const CodedImage &got = downloaded.at(i);
        // One side reaching the wanted size is enough: with 500 x 500 wanted, a picture of 500 x
        // 380 ends the downloads.
        if (stopAtFit && !got.isEmpty() && (got.width >= wanted.width() || got.height >= wanted.height()))
            break;
    }
    if (type != LeafletType) {
        // Leaves one picture at most by emptying the losers in place. With areas 4, 9 and 9 the
        // second replaces the first and the third is emptied, since a tie keeps the earlier one.
        qsizetype best = -1;
        for (qsizetype i = 0; i < downloaded.size(); ++i) {
            if (downloaded.at(i).isEmpty())
                continue;
            // Computed in 64 bits, because the product of two large sides can exceed an int: 50000
            // x 50000 is 2.5 billion.
            const qint64 area = qint64(downloaded.at(i).width) * downloaded.at(i).height;
            if (best < 0) {
                best = i;
            } else if (area > qint64(downloaded.at(best).width) * downloaded.at(best).height) {
                downloaded[best] = CodedImage();
                best = i;
            } else {
                downloaded[i] = CodedImage();
            }
        }
    }
    const bool prepare = SettingsStore::boolValue(QStringLiteral("artwork/reprocess/download"));
    for (qsizetype i = 0; i < downloaded.size(); ++i) {
        if (downloaded.at(i).isEmpty())
            continue;
        // Noted before the preparation, so the address is in the set even if the picture then
        // comes back empty.
        if (chosen)
            chosen->insert(urls.at(i));
        const CodedImage image = prepare ? prepareArtworkImage(downloaded.at(i)) : downloaded.at(i);
        if (image.isEmpty())
            continue;
        items.append(new ArtworkTagItem(image, images.at(i).pictureType(), images.at(i).comment, parent));
    }
    return items;
}

QList<ArtworkTagItem *> selectLookupArtwork(const QList<DbAlbumImage> &images, QObject *parent,
                                            const ReplyImageFetch &fetch, QSet<QString> *chosen)
{
    QList<ArtworkTagItem *> items;
    if (images.isEmpty())
        return items;
    const QSize preferred = artworkPreferredSize();
    QStringList providers = artworkDownloadProviders();
    // Providers that occur in the result but not in the setting are added once each behind the
    // configured ones, so their pictures get a turn as well.
    for (const DbAlbumImage &image : images) {
        if (!providers.contains(image.provider))
            providers.append(image.provider);
    }
    for (const int type : artworkDownloadTypes()) {
        QList<ArtworkTagItem *> found;
        // Without a preferred size the providers have no precedence, and the call below compares
        // the pictures of all of them.
        if (preferred.isValid()) {
            for (const QString &provider : std::as_const(providers)) {
                found = createArtworkItemsForImages(images, type, provider, preferred, parent, fetch, chosen);
                if (!found.isEmpty())
                    break;
            }
        }
        // With a preferred size this is reached only after every provider has yielded nothing for
        // the type. It tries once more with no provider filter and no size to stop at.
        if (found.isEmpty())
            found = createArtworkItemsForImages(images, type, QString(), QSize(-1, -1), parent, fetch, chosen);
        items.append(found);
    }
    return items;
}
