#pragma once

#include <QList>

#include "libgui/dialogs/commondialogpage.h"

class AudioFile;
class DbAlbum;
class DbTaggerAssignmentDelegate;
class DbTaggerWizard;
class DbTrack;
class ExtTableWidget;
class ModelUpdateOperation;
class TrackLookupApiCall;
class QToolButton;

// Album mode: one row per selected file with the track of the release assigned to it,
// proposed from the files' tags and corrected by the user.
class DbTaggerAssignmentPage : public CommonDialogPage
{
    Q_OBJECT
public:
    DbTaggerAssignmentPage(DbTaggerWizard *wizard, QWidget *parent = nullptr);

    void setAlbum(DbAlbum *release);
    ValidationResult validate() override;
    // The service ids of the tracks assigned to a file, each once.
    QList<qint32> assignedTrackIds() const;
    // The tag change of the assigned tracks, with the data that `call`, a track lookup of
    // assignedTrackIds() already made, gives for each, with the artwork it names when images
    // are allowed. Files without a track are left alone.
    ModelUpdateOperation *createOperation(TrackLookupApiCall *call, bool imagesAllowed, QObject *parent);

    // The proposal for the files (in order): four passes over disc number, track number and
    // title, then, when nothing matched, the tracks by position.
    static QList<DbTrack *> assignTracks(const QList<AudioFile *> &files, const DbAlbum *release);

    DbTaggerWizard *wizard;
    DbAlbum *album = nullptr;
    bool updatingGui = false;
    QList<DbTrack *> assignments;
    ExtTableWidget *assignmentTable = nullptr;
    DbTaggerAssignmentDelegate *delegate = nullptr;
    QToolButton *editButton = nullptr;
    QToolButton *removeButton = nullptr;
    QToolButton *upButton = nullptr;
    QToolButton *downButton = nullptr;

public Q_SLOTS:
    void updateGui();
    void onEditorClosed();
    void onEditButtonClicked();
    void onRemoveButtonClicked();
    void onUpButtonClicked();
    void onDownButtonClicked();

private:
    void fillRow(int row);
    void swapRows(int a, int b);
    void moveSelection(int offset);
};
