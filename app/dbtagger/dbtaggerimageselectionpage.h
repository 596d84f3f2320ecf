#pragma once

#include <QList>
#include <QPixmap>

#include "app/dbtagger/dbtaggerresults.h"
#include "libgui/dialogs/commondialogpage.h"

class ArtworkTagItem;
class DbTaggerWizard;
class ModelUpdateOperation;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QTabWidget;

// Artwork mode: the downloaded candidates as thumbnails, one tab per picture type, the best
// one of each image type checked in advance; a link downloads the candidates still missing.
class DbTaggerImageSelectionPage : public CommonDialogPage
{
    Q_OBJECT
public:
    // At most this many candidates of one search are offered, and no image wider or higher
    // than MaximumImageSide pixels is kept.
    static constexpr int MaximumCandidates = 60;
    static constexpr int MaximumImageSide = 10000;
    static constexpr int ThumbnailSide = 250;
    static constexpr int ThumbnailMargin = 25;

    DbTaggerImageSelectionPage(DbTaggerWizard *wizard, QWidget *parent = nullptr);

    void setLookupResult(const DbTaggerImageResult &result);
    // Why the images of the last "download them" failed, as warnings under the page.
    ValidationResult validate() override;
    // The artwork of every file of the wizard replaced by the checked images; null when none
    // is checked.
    ModelUpdateOperation *createOperation(QObject *parent);

    // Drops entry i's image when it does not decode or is too large, with a warning; true
    // when it was dropped.
    static bool dropUnusableImage(DbImageLookupResult &images, int i);

    void updateDownloadLabel();
    QList<int> candidatesOfPictureType(int pictureType) const;
    ArtworkTagItem *createArtworkItem(int index, QObject *parent) const;
    int providerRank(int index) const;
    bool isBetterCandidate(int a, int b) const;
    void selectBestCandidates();
    static QPixmap thumbnail(const QByteArray &bytes, bool checked);
    QListWidget *createCandidateList(const QList<int> &indexes);
    void rebuildTabs();

    DbTaggerWizard *wizard;
    DbTaggerImageResult lookupResult;
    QList<bool> checkedFlags;
    QTabWidget *tabWidget = nullptr;
    QLabel *downloadLabel = nullptr;

public Q_SLOTS:
    void onItemClicked(QListWidgetItem *item);
    void onDownloadLinkClicked();

private:
    QString caption(int index) const;
};
