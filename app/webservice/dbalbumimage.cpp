/*
 * Reads artwork candidates from reply elements, picks the variant that suits a wanted size and
 * fetches it. The choosing methods work with indexes into variants and return -1 where nothing
 * fits, so an index must be checked before use. download moves from one index to a larger variant
 * until an image is big enough, with the largest variant as its last resort. Without a caller's
 * own fetch it goes through fetchReplyImage, which refuses an address before the image cache sees
 * it.
 */
#include "app/webservice/dbalbumimage.h"

#include <QUrl>

#include "app/webservice/replyreading.h"
#include "libcore/image/webimagecache.h"
#include "libcore/log/exception.h"
#include "libcore/progress/progressobject.h"
#include "libcore/text/texttable.h"
#include "libcore/util/variants.h"
#include "libcore/xml/xpath.h"

namespace {

struct ImageTypeRow {
    int code;
    quint32 textId;
    int pictureType;
};

constexpr ImageTypeRow ImageTypes[] = {
    {1, 0xe3ab0ec6u, 3},  {2, 0x6e3d88c1u, 4},  {3, 0xac62c69bu, 5},  {4, 0x2d82a924u, 6},
    {5, 0x27d56b04u, 0},  {6, 0x6c33f334u, 0},  {7, 0x8b36d885u, 0},  {8, 0xad43614cu, 0},
    {9, 0xecab86efu, 0},  {10, 0x99d542cau, 0}, {11, 0x43bd0d85u, 0}, {12, 0x8acacb9au, 0},
    {13, 0x7991a4c1u, 0},
};

// Gives null for a code outside the table; pictureType turns that into 0 and albumImageTypeName
// into an empty text.
const ImageTypeRow *imageTypeRow(int code)
{
    for (const ImageTypeRow &row : ImageTypes) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

bool isTooSmall(const CodedImage &image)
{
    // One short side is enough: with a minimum of 32, an image of 500 x 31 is too small.
    return image.width < DbAlbumImage::MinimumSide || image.height < DbAlbumImage::MinimumSide;
}

} // namespace

DbAlbumImage::DbAlbumImage(int type, const QString &provider, const QString &comment)
    : type(type),
      provider(provider),
      comment(comment)
{
}

bool DbAlbumImage::operator==(const DbAlbumImage &other) const
{
    // The variants compare in order, so the same ones listed in another order make two candidates
    // differ.
    return type == other.type && provider == other.provider && comment == other.comment
        && preferred == other.preferred && variants == other.variants;
}

int DbAlbumImage::pictureType() const
{
    const ImageTypeRow *row = imageTypeRow(type);
    return row ? row->pictureType : 0;
}

int DbAlbumImage::firstUnsizedVariant() const
{
    for (int i = 0; i < variants.size(); ++i) {
        if (!variants[i].isSized())
            return i;
    }
    return -1;
}

int DbAlbumImage::smallestCoveringVariant(const QSize &wanted) const
{
    if (wanted.width() < 0 || wanted.height() < 0)
        return -1;
    int best = -1;
    for (int i = 0; i < variants.size(); ++i) {
        const DbAlbumImageVariant &v = variants[i];
        // A variant is passed over only when both sides fall short: for a wanted 500 x 500, one of
        // 600 x 400 still counts as covering.
        if (!v.isSized() || (v.width < wanted.width() && v.height < wanted.height()))
            continue;
        if (best == -1 || v.area() < variants[best].area())
            best = i;
    }
    return best;
}

int DbAlbumImage::largestVariant() const
{
    // An unsized variant wins over sized ones of whatever area. Past this test every variant has a
    // size, so area() never multiplies the -1 placeholders.
    const int unsized = firstUnsizedVariant();
    if (unsized != -1)
        return unsized;
    int best = -1;
    for (int i = 0; i < variants.size(); ++i) {
        if (best == -1 || variants[i].area() > variants[best].area())
            best = i;
    }
    return best;
}

int DbAlbumImage::variantForSize(const QSize &wanted) const
{
    // A default QSize has sides of -1, so passing one asks for the largest variant.
    if (wanted.width() < 0 || wanted.height() < 0)
        return largestVariant();
    const int covering = smallestCoveringVariant(wanted);
    // When the sized variants are all too small, the result is an unsized one or -1, not the
    // largest sized one; download handles that case after its loop.
    return covering != -1 ? covering : firstUnsizedVariant();
}

CodedImage DbAlbumImage::download(const QSize &wanted, const ReplyImageFetch &fetch, QString *url) const
{
    // The default fetch passes no cancel object, so a caller that wants to cancel must supply a
    // fetch of its own, as DbImageLookupResult does.
    const ReplyImageFetch get = fetch ? fetch : [](const QString &url) { return fetchReplyImage(url); };
    QSize size = wanted;
    // Remembering only the last variant is not enough: an unsized and a sized variant that
    // both give tiny or broken images would send the choice back and forth for ever.
    QList<int> tried;
    for (;;) {
        const int i = variantForSize(size);
        if (i == -1 || tried.contains(i))
            break;
        tried.append(i);
        const DbAlbumImageVariant &variant = variants[i];
        // An exception from the fetch leaves download at once, without trying another variant.
        const CodedImage image = get(variant.url);
        // One more than this variant on both sides rules it out of the next choice. Wanting 500 x
        // 500 from variants of 600 and 1200 picks 600; if that image is only 400 wide and high,
        // the next size is 601 x 601 and 1200 follows. After an unsized variant the next size is 0
        // x 0, which leads to the smallest sized one.
        const QSize next(variant.width + 1, variant.height + 1);
        if (isTooSmall(image)) {
            size = next;
            continue;
        }
        // One side reaching the size is enough, as in smallestCoveringVariant. An unsized variant
        // cannot be compared beforehand, so its image is taken at whatever size it has above the
        // minimum.
        if (image.width >= size.width() || image.height >= size.height() || !variant.isSized()) {
            if (url)
                *url = variant.url;
            return image;
        }
        size = next; // smaller than wanted: go on with a variant larger than this one
    }
    // No image met the size, so the largest variant is accepted even if it is smaller than wanted;
    // only MinimumSide still applies.
    const int largest = largestVariant();
    if (largest == -1)
        return CodedImage();
    const CodedImage image = get(variants[largest].url);
    if (isTooSmall(image))
        return CodedImage();
    if (url)
        *url = variants[largest].url;
    return image;
}

QString albumImageTypeName(int code)
{
    const ImageTypeRow *row = imageTypeRow(code);
    return row ? textForId(row->textId) : QString();
}

DbAlbumImage readAlbumImage(const QDomNode &element)
{
    DbAlbumImage image;
    image.type = replyAttribute(element, QStringLiteral("t")).toInt(); // 0 when not a number
    image.provider = replyAttribute(element, QStringLiteral("p"));
    image.comment = replyAttribute(element, QStringLiteral("c"));
    image.preferred = replyAttribute(element, QStringLiteral("d")) == QLatin1String("1");
    for (const QDomNode &node : xpathSelect(element, QStringLiteral("i"))) {
        DbAlbumImageVariant variant;
        variant.url = replyAttribute(node, QStringLiteral("u"));
        variant.detail = replyAttribute(node, QStringLiteral("d"));
        variant.key = replyAttribute(node, QStringLiteral("i"));
        bool widthOk = false;
        bool heightOk = false;
        const int width = replyAttribute(node, QStringLiteral("w")).toInt(&widthOk, 10);
        const int height = replyAttribute(node, QStringLiteral("h")).toInt(&heightOk, 10);
        // Both numbers must be readable: a width of 600 without a height leaves both at -1, and
        // the variant counts as unsized.
        if (widthOk && heightOk) {
            variant.width = width;
            variant.height = height;
        }
        image.variants.append(variant);
    }
    return image;
}

CodedImage fetchReplyImage(const QString &url, const ProgressObject *cancel)
{
    // A reply may name any address; only web addresses are fetched, never local files or
    // other schemes that the network layer would also understand.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    // A relative address such as "cover.jpg" has no scheme or host and is refused here too.
    if (!parsed.isValid() || parsed.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw Exception(ImageAddressRefusedTextId, {url});
    return WebImageCache::image(url, cancel);
}

void addImageFailure(QStringList &reasons, const Exception &e, const ProgressObject *cancel)
{
    // Code 0 marks the quiet exception, and a null cancel counts as not cancelled.
    if (e.code != 0 && !(cancel && cancel->isCanceled()) && !reasons.contains(e.message()))
        reasons.append(e.message());
}

void registerWebServiceMetaTypes()
{
    const int id = qRegisterMetaType<DbAlbumImage>("DbAlbumImage");
    // The comparator gets untyped pointers; the casts hold because it is registered under the id
    // of DbAlbumImage alone.
    registerVariantComparator(id, [](const void *a, const void *b) {
        return *static_cast<const DbAlbumImage *>(a) == *static_cast<const DbAlbumImage *>(b);
    });
}
