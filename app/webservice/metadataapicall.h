#pragma once

#include <QDomElement>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include "app/webservice/dbalbumimage.h"
#include "app/webservice/serverapicall.h"

class ArtworkTagItem;
class ProgressObject;

// The base of the calls that identify files: sends the user's identification preferences
// with every request, so that the service shapes dates and artist names the way the user
// configured.
class MetadataApiCall : public ServerApiCall
{
    Q_OBJECT
public:
    // The artwork of the request that was sent under `key`; none in this base.
    virtual ArtworkTagItem *requestArtwork(const QString &key) const;
    // How the images a reply names are fetched when its artwork is read: after
    // downloadImages, from what it kept (never the network); before, empty: from the network
    // (fetchReplyImage).
    ReplyImageFetch imageFetch() const;
    // Why the images that downloadImages could not get failed, each reason once, in order;
    // empty after a cancel.
    QStringList imageFailures() const { return m_imageFailures; }

protected:
    MetadataApiCall(const QString &callId, QObject *parent);

    // Fetches the images that reading the artwork of the elements would fetch, each address
    // once, in the calling thread; cancelling `cancel` ends a download at once and starts no
    // other. Only the images chosen are kept: a reply may offer many large candidates, and the
    // choice made again without the others comes out the same.
    void downloadImages(const QList<QDomElement> &elements, const ProgressObject *cancel);

private:
    QHash<QString, CodedImage> m_images; // by address; an empty image: the fetch failed
    QStringList m_imageFailures;
    bool m_imagesDownloaded = false;
};

// The reasons of failed images as they are told: the first MaximumShownImageFailures, then a
// line that counts the others.
constexpr int MaximumShownImageFailures = 3;
QStringList imageFailureLines(const QStringList &reasons);

enum MetadataApiCallTextId : quint32 {
    ImagesLeftOutTextId = 0x5f0c3a71u,    // [count] of images beyond those told one by one
    ImagesLeftOutOneTextId = 0x8e41d2b6u, // the same for one
};

// Appends <x k="code"/> naming an item type without values.
void addItemTypeElement(QDomElement parent, int itemType);
// Appends one <m k="code" .../> per value worth sending: DbAlbumImage values as images with
// their variants, anything else as text (values blank after trimming are skipped).
void addImageElement(QDomElement parent, int itemType, const QVariantList &values);
