/*
 * Turns a reply element into tag items and writes them into a tag. Field codes lead to item types:
 * readAlbumData makes new items from the "m" children, and readTrackData copies the group's items
 * that the "x" children refer to. applyResultToTag joins both under a temporary owner, holds back
 * dates that would lose detail, replaces the tag's items type by type and finally removes answered
 * types that got no value. Unknown codes and refused values are logged and skipped, so one bad
 * field does not stop the others.
 */
#include "app/webservice/lookupresults.h"

#include <QObject>
#include <QSet>

#include <algorithm>

#include "app/artwork/artworkpreparation.h"
#include "app/webservice/dbalbumimage.h"
#include "app/webservice/metadataapicall.h"
#include "app/webservice/replyreading.h"
#include "app/webservice/serverfields.h"
#include "libcore/log/logger.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/datetimetagitem.h"
#include "libtagging/model/involvedpeoplelisttagitem.h"
#include "libtagging/model/userdefinedlinktagitem.h"
#include "libtagging/model/userdefinedtexttagitem.h"

namespace {

// The item type of a field code text; -1 for a text that is no known code.
int itemTypeOfCode(const QString &text, int *code)
{
    bool ok = false;
    *code = text.toInt(&ok, 10);
    // The range test must come before at(), which needs an index inside the list; the code comes
    // from the reply and can be any number.
    if (!ok || *code < 0 || *code >= itemTypeForServerField().size())
        return -1;
    return itemTypeForServerField().at(*code);
}

bool isMusicianCredit(int code)
{
    // These field codes file a person as a musician in the people list; the other credit codes
    // make an involvement.
    return code == 66 || code == 90 || code == 100 || code == 132;
}

} // namespace

QList<DbAlbumImage> downloadableAlbumImages(const QDomElement &element, bool *tooMany)
{
    QList<DbAlbumImage> downloadable;
    if (tooMany)
        *tooMany = false;
    for (const QDomElement &m : childXmlElements(element, QStringLiteral("m"))) {
        int code = 0;
        if (itemTypeOfCode(m.attribute(QStringLiteral("k")), &code) != ArtworkTagItem::Type)
            continue;
        const DbAlbumImage image = readAlbumImage(m.firstChildElement(QStringLiteral("a")));
        // One variant with an address and neither key nor detail is enough. A variant with a key
        // stands for artwork the request sent, which readAlbumData copies instead of fetching.
        const bool canDownload =
            std::any_of(image.variants.cbegin(), image.variants.cend(), [](const auto &variant) {
                return variant.key.isEmpty() && variant.detail.isEmpty() && !variant.url.isEmpty();
            });
        if (!canDownload)
            continue;
        // Tested before appending, so exactly 100 downloadable candidates leave tooMany false and
        // the 101st sets it. Candidates skipped above do not count towards the limit.
        if (downloadable.size() == MaxDownloadableImages) {
            if (tooMany)
                *tooMany = true;
            break;
        }
        downloadable.append(image);
    }
    return downloadable;
}

LookupResultMap readAlbumData(const MetadataApiCall *call, const QDomElement &element, bool imagesAllowed,
                              QObject *owner)
{
    LookupResultMap result;
    auto *people = new InvolvedPeopleListTagItem(owner);
    for (const QDomElement &m : childXmlElements(element, QStringLiteral("m"))) {
        const QString k = m.attribute(QStringLiteral("k"));
        const QString v = m.attribute(QStringLiteral("v"));
        int code = 0;
        const int type = itemTypeOfCode(k, &code);
        if (type < 0) {
            Logger::error(LookupValueCodeUnknownTextId, {k});
            continue;
        }
        if (type == ArtworkTagItem::Type) {
            const DbAlbumImage image = readAlbumImage(m.firstChildElement(QStringLiteral("a")));
            for (const DbAlbumImageVariant &variant : image.variants) {
                if (variant.key.isEmpty())
                    continue;
                // The clone belongs to the owner, so a tag can take it while the call keeps its
                // own item. Without a call or a matching item nothing is added, and no empty entry
                // appears in the result.
                if (const ArtworkTagItem *sent = call ? call->requestArtwork(variant.key) : nullptr)
                    result[type].append(sent->clone(owner));
            }
        } else if (type == InvolvedPeopleListTagItem::Type) {
            // Several codes share this item type, so the type alone does not tell the role;
            // linkTypeName gets it from the code and the value. Links and user texts below work
            // the same way.
            const LinkTypeName link = linkTypeName(code, v);
            people->people.append(InvolvedPerson(isMusicianCredit(code) ? InvolvedPerson::Musician
                                                                        : InvolvedPerson::Involvement,
                                                 link.value, link.name));
        } else if (type == UserDefinedLinkTagItem::Type) {
            const LinkTypeName link = linkTypeName(code, v);
            result[type].append(new UserDefinedLinkTagItem(link.value, link.name, owner));
        } else if (type == UserDefinedTextTagItem::Type) {
            const LinkTypeName link = linkTypeName(code, v);
            result[type].append(new UserDefinedTextTagItem(link.value, link.name, owner));
        } else {
            TagItem *item = TagItem::create(type, owner);
            // A type that create makes no item for and a value the item refuses end in the same
            // branch, since deleting null does nothing.
            if (item && item->fromVariant(v)) {
                result[type].append(item);
            } else {
                Logger::error(LookupValueRefusedTextId, {TagItem::typeName(type), v});
                delete item;
            }
        }
    }
    bool tooManyImages = false;
    const QList<DbAlbumImage> downloadable = downloadableAlbumImages(element, &tooManyImages);
    if (tooManyImages)
        Logger::warning(LookupTooManyImagesTextId, {MaxDownloadableImages});
    // This runs after the loop, so downloaded artwork follows the copies of artwork the request
    // sent.
    if (imagesAllowed && !downloadable.isEmpty()) {
        for (ArtworkTagItem *item :
             selectLookupArtwork(downloadable, owner, call ? call->imageFetch() : ReplyImageFetch()))
            result[ArtworkTagItem::Type].append(item);
    }
    // An empty people list must stay out of the result, or applyResultToTag would write it over
    // the people the tag holds.
    if (!people->people.isEmpty())
        result[InvolvedPeopleListTagItem::Type].append(people);
    else
        delete people;
    return result;
}

LookupResultMap readTrackData(const QDomElement &element, const LookupResultMap &group, QObject *owner)
{
    LookupResultMap result;
    for (const QDomElement &x : childXmlElements(element, QStringLiteral("x"))) {
        const QString k = x.attribute(QStringLiteral("k"));
        int code = 0;
        const int type = itemTypeOfCode(k, &code);
        if (type < 0) {
            Logger::error(LookupReferenceCodeUnknownTextId, {k});
            continue;
        }
        // Several codes name one item type (the kinds of link, the roles of credits), and a
        // reply may repeat a reference: the group's items are copied once all the same.
        if (result.contains(type))
            continue;
        // The entry is made even when the group has no items of the type. applyResultToTag then
        // sees an empty list, writes nothing for it and removes the type only if it is among the
        // answered ones.
        QList<TagItem *> &copies = result[type];
        // Copies are needed because a tag takes its items, while the group's must remain for other
        // elements that refer to them.
        for (const TagItem *item : group.value(type))
            copies.append(item->clone(owner));
    }
    return result;
}

void applyResultToTag(const MetadataApiCall *call, const QDomElement &element, const LookupResultMap &group,
                      bool imagesAllowed, AudioTag *tag, const QList<int> &answered)
{
    QObject owner; // whatever no tag takes goes with it
    LookupResultMap values = readAlbumData(call, element, imagesAllowed, &owner);
    const LookupResultMap references = readTrackData(element, group, &owner);
    for (auto it = references.cbegin(); it != references.cend(); ++it)
        values[it.key()].append(it.value());
    QSet<int> heldDates;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int type = it.key();
        QList<TagItem *> &items = it.value();
        if (TagItem::dataTypeOf(type) == TagItemDataType::DateTime) {
            // A year alone must not overwrite the full date the tag knows already.
            const QList<TagItem *> existing = tag->items(type);
            // Noted before the filter, to tell a type whose dates were all held back from one that
            // had no items to begin with.
            const bool replied = !items.isEmpty();
            // Going backwards, removeAt does not shift the items still to be checked.
            for (qsizetype i = items.size() - 1; i >= 0; --i) {
                const auto *date = dynamic_cast<const DateTimeTagItem *>(items.at(i));
                const bool coarser =
                    date && std::any_of(existing.cbegin(), existing.cend(), [date](const TagItem *present) {
                        const auto *known = dynamic_cast<const DateTimeTagItem *>(present);
                        // With 1999-04-12 in the tag, a reply of 1999 contains it and is dropped,
                        // while a reply of 2000 does not and replaces it. One such date in the tag
                        // is enough.
                        return known && date->value.contains(known->value);
                    });
                // This only takes the item off the list; it still belongs to the owner and is
                // destroyed with it.
                if (coarser)
                    items.removeAt(i);
            }
            // If a reply gives only 1999 for the date above, the list is now empty; without this
            // mark the last loop would take an answered type for one without a value and remove
            // the full date.
            if (items.isEmpty() && replied)
                heldDates.insert(type);
        }
        // Empty lists are left alone here, so removing items is up to the last loop and limited to
        // the answered types.
        if (!items.isEmpty())
            tag->setItems(type, items);
    }
    // A type the element gives only a coarser date of keeps the date the tag holds.
    for (const int type : answered) {
        // value() gives an empty list for a type without an entry, so a missing type and an empty
        // one are treated alike. With the default empty answered list nothing is removed.
        if (values.value(type).isEmpty() && !heldDates.contains(type))
            tag->removeItems(type);
    }
}
