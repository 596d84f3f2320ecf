#pragma once

#include <QList>

#include "app/dbtagger/dbtaggerresults.h"
#include "libgui/dialogs/commondialogpage.h"

class DbAlbum;
class DbAlbumGroup;
class DbArtist;
class DbTaggerWizard;
class ExtTableWidget;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QStackedLayout;
class QTreeView;

// Album mode: the release groups found, narrowed by artist and to official albums; the
// releases of the current group are fetched on demand and the best one for the number of
// selected files is proposed, with its details and tracks and a dialog of all versions.
class DbTaggerSelectionPage : public CommonDialogPage
{
    Q_OBJECT
public:
    DbTaggerSelectionPage(DbTaggerWizard *wizard, QWidget *parent = nullptr);

    void setLookupResult(const DbTaggerAlbumResult &result);
    DbAlbum *currentAlbum() const { return album; }
    ValidationResult validate() override;

    DbTaggerWizard *wizard;
    QList<DbAlbumGroup *> albumGroups;
    QList<DbArtist *> artists;
    DbAlbumGroup *currentGroup = nullptr;
    DbAlbum *album = nullptr;
    bool officialOnlyState = true;
    bool updatingFilter = false;
    QListWidget *filterList = nullptr;
    QListWidgetItem *severalArtistsEntry = nullptr;
    ExtTableWidget *albumTable = nullptr;
    QCheckBox *officialOnlyBox = nullptr;
    QStackedLayout *detailsLayout = nullptr;
    QLabel *placeholder = nullptr; // says why no release is shown
    QLabel *retryLink = nullptr;   // shown after a cancelled fetch of the releases
    QList<QLabel *> detailLabels; // artist, album, format, track count, date, countries, type
    QLabel *versionLink = nullptr;
    QTreeView *trackTree = nullptr;

Q_SIGNALS:
    void albumGroupLookupError();

public Q_SLOTS:
    void onFilterChanged();
    void onCurrentAlbumChanged();
    void onAlbumVersionLinkClicked();

private:
    void rebuildFilterList();
    void fillAlbumTable(bool defaultSort);
    void setCurrentGroup(DbAlbumGroup *group);
    void setAlbum(DbAlbum *release);
    void updateDetails();
    void refreshTrackTree();
};
