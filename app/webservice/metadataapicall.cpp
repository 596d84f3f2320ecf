/*
 * Prepares the requests of the identifying calls and manages the images that their replies name.
 * The constructor puts the identification settings into the request. downloadImages() then runs
 * the artwork choice once over the reply with real downloads, and imageFetch() lets a later
 * reading repeat that choice from the kept images. Both work on the same address table, in which
 * an empty image marks a failed download. The free functions write item types and values into a
 * request and shorten a list of failure reasons.
 */
#include "app/webservice/metadataapicall.h"

#include <QSet>

#include "app/artwork/artworkpreparation.h"
#include "app/webservice/dbalbumimage.h"
#include "app/webservice/lookupresults.h"
#include "app/webservice/serverfields.h"
#include "libcore/log/exception.h"
#include "libcore/progress/progressobject.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/counttext.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/xml/xmlutil.h"

namespace {

// An unset option is sent as "0" and not left out, because addSetting() drops empty values.
QString flag(const char *key)
{
    return SettingsStore::boolValue(QLatin1String(key)) ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

MetadataApiCall::MetadataApiCall(const QString &callId, QObject *parent)
    : ServerApiCall(callId, parent)
{
    // The settings are read once, at construction; a change made afterwards does not reach this
    // call's request.
    addSetting(QStringLiteral("ord"), flag("identification/originalReleaseDate"));
    addSetting(QStringLiteral("lan"), flag("identification/localizeArtistNames"));
    addSetting(QStringLiteral("lsan"), flag("identification/localizeSpecialArtistNames"));
    // An empty format is not sent at all, since addSetting() skips it.
    addSetting(QStringLiteral("anf"),
               SettingsStore::value(QStringLiteral("identification/artistNameFormat")));
    addSetting(QStringLiteral("sanf"),
               SettingsStore::value(QStringLiteral("identification/sortableArtistNameFormat")));
    addSetting(QStringLiteral("sanc"), flag("identification/standardizeArtistNameChanges"));
    addSetting(QStringLiteral("rcan"), flag("identification/removeContributingArtistNames"));
    addSetting(QStringLiteral("cpc"), flag("identification/considerPreferredCountry"));
}

ArtworkTagItem *MetadataApiCall::requestArtwork(const QString &key) const
{
    Q_UNUSED(key)
    return nullptr;
}

void MetadataApiCall::downloadImages(const QList<QDomElement> &elements, const ProgressObject *cancel)
{
    // Everything from an earlier run goes first, and the flag is down while downloading, so
    // imageFetch() hands out no half-filled table.
    m_images.clear();
    m_imageFailures.clear();
    m_imagesDownloaded = false;
    const auto canceled = [cancel] { return cancel && cancel->isCanceled(); };
    const ReplyImageFetch fetch = [this, cancel, &canceled](const QString &url) {
        // An address already in the table is answered without the network; an empty entry repeats
        // the failure quietly, so that its reason is not told twice.
        if (const auto it = m_images.constFind(url); it != m_images.cend()) {
            if (it->isEmpty())
                throw Exception::quiet(); // told when it failed
            return *it;
        }
        if (canceled())
            throw Exception::quiet();
        try {
            const CodedImage image = fetchReplyImage(url, cancel);
            m_images.insert(url, image);
            return image;
        } catch (const Exception &e) {
            // The empty entry must be stored before rethrowing, or the next candidate with this
            // address would start the same download again.
            m_images.insert(url, CodedImage());
            addImageFailure(m_imageFailures, e, cancel);
            throw;
        }
    };
    // The same choice as reading the artwork makes, so that it finds every image it asks for
    // (a dropped address reads as no image).
    QSet<QString> chosen;
    for (const QDomElement &element : elements) {
        if (canceled())
            break;
        // The items exist just to drive the choice; they die with this object at the end of each
        // round, while the images stay in m_images.
        QObject owner; // the items made here are dropped
        selectLookupArtwork(downloadableAlbumImages(element), &owner, fetch, &chosen);
        // Dropping the images that were not chosen after each element keeps memory low. Failed
        // addresses stay, so that later elements and the later reading know about them. erase()
        // returns the next entry, hence no increment in that branch.
        for (auto it = m_images.begin(); it != m_images.end();) {
            if (!it->isEmpty() && !chosen.contains(it.key()))
                it = m_images.erase(it);
            else
                ++it;
        }
    }
    // After a cancel the table may be incomplete, so it is not offered through imageFetch(), and
    // the failures gathered so far are forgotten.
    m_imagesDownloaded = !canceled();
    if (!m_imagesDownloaded)
        m_imageFailures.clear();
}

ReplyImageFetch MetadataApiCall::imageFetch() const
{
    // An empty function tells the reader to fetch from the network itself.
    if (!m_imagesDownloaded)
        return {};
    // The function reads this call's table when it is run, not a copy, so the call must outlive
    // it.
    return [this](const QString &url) {
        const auto it = m_images.constFind(url);
        if (it == m_images.cend())
            return CodedImage(); // not chosen, or never reached
        if (it->isEmpty())
            throw Exception::quiet(); // a failure was told when it happened
        return *it;
    };
}

QStringList imageFailureLines(const QStringList &reasons)
{
    // Five reasons give the first three and a line counting 2 more; three or fewer come back
    // unchanged, without a counting line.
    QStringList lines = reasons.mid(0, MaximumShownImageFailures);
    if (const qsizetype more = reasons.size() - lines.size(); more > 0)
        lines.append(upperCaseFirst(textForCount(more, ImagesLeftOutOneTextId, ImagesLeftOutTextId).arg(more)));
    return lines;
}

void addItemTypeElement(QDomElement parent, int itemType)
{
    appendXmlElement(parent, QStringLiteral("x"))
        .setAttribute(QStringLiteral("k"), QString::number(serverFieldOf(itemType)));
}

void addImageElement(QDomElement parent, int itemType, const QVariantList &values)
{
    const QString code = QString::number(serverFieldOf(itemType));
    for (const QVariant &value : values) {
        // An image value becomes an m element holding one a element, with an i element per
        // variant. Empty texts are left out, and width and height are written together or not at
        // all.
        if (value.metaType() == QMetaType::fromType<DbAlbumImage>()) {
            const DbAlbumImage image = value.value<DbAlbumImage>();
            QDomElement m = appendXmlElement(parent, QStringLiteral("m"));
            m.setAttribute(QStringLiteral("k"), code);
            QDomElement a = appendXmlElement(m, QStringLiteral("a"));
            a.setAttribute(QStringLiteral("t"), QString::number(image.type));
            const QString comment = image.comment.trimmed();
            if (!comment.isEmpty())
                a.setAttribute(QStringLiteral("c"), comment);
            for (const DbAlbumImageVariant &variant : image.variants) {
                QDomElement i = appendXmlElement(a, QStringLiteral("i"));
                if (!variant.url.isEmpty())
                    i.setAttribute(QStringLiteral("u"), variant.url);
                if (!variant.detail.isEmpty())
                    i.setAttribute(QStringLiteral("d"), variant.detail);
                if (!variant.key.isEmpty())
                    i.setAttribute(QStringLiteral("i"), variant.key);
                if (variant.isSized()) {
                    i.setAttribute(QStringLiteral("w"), QString::number(variant.width));
                    i.setAttribute(QStringLiteral("h"), QString::number(variant.height));
                }
            }
            continue;
        }
        const QString text = value.toString();
        // Trimming serves the test alone: a text with spaces around it is sent with them.
        if (text.trimmed().isEmpty())
            continue;
        QDomElement m = appendXmlElement(parent, QStringLiteral("m"));
        m.setAttribute(QStringLiteral("k"), code);
        m.setAttribute(QStringLiteral("v"), text);
    }
}
