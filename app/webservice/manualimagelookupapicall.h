#pragma once

#include "app/webservice/dbimagelookupresult.h"
#include "app/webservice/manuallookupquery.h"
#include "app/webservice/serverapicall.h"

enum ManualImageLookupApiCallTextId : quint32 {
    ManualImageLookupImagesFailedTextId = 0x3c1d84a5u, // [call id, the reasons, one a line]
};

// Searches artwork by artist, release and track title, then downloads a first set of the
// candidates: the preferred ones, or every one when none of those gave an image.
class ManualImageLookupApiCall : public ServerApiCall
{
    Q_OBJECT
public:
    static constexpr int TimeoutMs = 15000;

    explicit ManualImageLookupApiCall(const ManualLookupQuery &query, QObject *parent = nullptr);
    // A given progress object gets two children: the exchange and the downloads. Throws
    // ManualImageLookupImagesFailedTextId when the service offered images and none could be
    // fetched.
    void execute(CombinedProgressObject *progress) override;

    QString artist;
    QString release;
    QString title;
    DbImageLookupResult result;
};
