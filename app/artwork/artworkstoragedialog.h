#pragma once

#include "libgui/dialogs/commondialog.h"

class ArtworkTagEditorWidget;
class AudioFile;
class ExtLineEdit;
class QRadioButton;
class QToolButton;

// Chooses where the artwork of the editor's current row lives in every selected file: in the
// tag, in an image file (a relative path means one file per audio-file folder, an absolute
// one a file shared by all), or, where the files differ, as each file has it. Sets only the
// row's linked file; the image files are written when the tags are saved.
class ArtworkStorageDialog : public CommonDialog
{
    Q_OBJECT
public:
    ArtworkStorageDialog(ArtworkTagEditorWidget *editor, Qt::WindowFlags flags = {});

    ValidationResult validate() override;
    QPushButton *acceptButton() const { return okButton; }

    int storageMode = 1; // 0 mixed, 1 every image in the tag, 2 every image in a linked file
    QString formatSuffix;
    bool identicalImages = true;
    bool sameImagePerFolder = true;
    // The files with a picture in the row held in tags that cannot link an image file (MP4,
    // ASF): choosing an image file leaves their pictures in the tags, which is said.
    QList<AudioFile *> unlinkableFiles;

    QRadioButton *keepButton = nullptr;
    QRadioButton *tagButton = nullptr;
    QRadioButton *fileButton = nullptr;
    ExtLineEdit *pathEdit = nullptr;
    QToolButton *browseButton = nullptr;
    QToolButton *editButton = nullptr;
    QToolButton *undoButton = nullptr;

public Q_SLOTS:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void updateGui();
    void onEditUndoButtonClicked();
    void onBrowseButtonClicked();

private:
    void computeStorageMode();
    void computeFormatSuffix();
    void computeIdenticalImages();
    void computeSameImagePerFolder();
    void computeUnlinkableFiles();
    QString unlinkableMessage() const;
    QString commonFolder() const;
    QString enteredPath() const;
    // The linked path that accepting stores: relative where it can be, with the suffix.
    QString linkToStore() const;
    // A file with artwork in the row whose save would refuse the link, or null.
    AudioFile *fileRefusingLink(const QString &link) const;

    ArtworkTagEditorWidget *m_editor;
    bool m_messageRoomReserved = false;
};
