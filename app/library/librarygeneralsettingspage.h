#pragma once

#include "app/library/libraryeditordialogpage.h"

class ExtLineEdit;
class QLabel;
class QRadioButton;

enum LibraryGeneralPageTextId : quint32 {
    NewLibraryGeneralTitleTextId = 0xe38faa7fu,
    LibraryGeneralTitleTextId = 0x9fcdc338u,
    LibraryNameDescriptionTextId = 0x55d21839u,
    BrowseRootFolderTextId = 0xaa03fdcfu,
    MoveLibraryFilesTextId = 0x882894bcu,
    KeepLibraryFilesTextId = 0x68c5fdc1u,
    LibraryRootDescriptionTextId = 0x593274c7u,
    RelocationChoiceTextId = 0x01d0480eu, // [native old root, native new root]
    EmptyLibraryNameTextId = 0xc0bfc065u,
    EmptyFolderTextId = 0xe7cca2eeu,
    BadLibraryRootTextId = 0xa715f27fu,
    RootFolderNotEmptyTextId = 0x5e7a139du,
    RootFolderCreatedTextId = 0x28c040b1u,
    NewLibraryNoteTextId = 0xb34ceeecu,
    RootInOtherLibraryTextId = 0xf111024au, // [library name, native root of that library]
    RootHoldsOtherLibraryTextId = 0xf113e6cau, // [library name, native root of that library]
    RelocationQuestionTextId = 0xad3c4157u,    // [file count, native old root, native new root]
    RelocationQuestionOneTextId = 0x5100c8a6u, // the same for one
};

// A library's name and root folder. A changed root of a library that holds files offers to
// move the files to the new root; the choice counts whichever page is on screen when the
// host is accepted. A new library may not lie in another library's folder.
class LibraryGeneralSettingsPage : public LibraryEditorDialogPage
{
    Q_OBJECT
public:
    explicit LibraryGeneralSettingsPage(MusicLibrary *library, QWidget *parent = nullptr);

    void setupGui() override;
    void loadFromLibrary() override;
    void storeToLibrary() override;
    ValidationResult validate() override;

    // The root edit's text trimmed, with '/' separators and no trailing '/'.
    QString rootPathText() const;
    bool rootChanged() const;
    // Whether the move choice is offered for the root now entered: only for a registered
    // library, since a new one has no files of its own to move.
    bool relocationOffered() const;
    // For a new library or a changed root: a registered library whose folder overlaps the
    // root now entered (holds it, is it, or lies inside it), else null; inside says whether
    // the root lies in that library's folder (or is it).
    MusicLibrary *libraryOverlappingRoot(bool *inside = nullptr) const;
    // Asks before the library's files are moved to the new root.
    bool confirmRelocation(const QString &newRoot);

    ExtLineEdit *nameEdit = nullptr;
    ExtLineEdit *rootPathEdit = nullptr;
    QRadioButton *moveFilesButton = nullptr;
    QLabel *relocationLabel = nullptr;
    QRadioButton *keepFilesButton = nullptr;

Q_SIGNALS:
    void rootPathChanged(const QString &rootPath);

private Q_SLOTS:
    void updateGui();
    void onBrowseButtonClicked();

private:
    void applyRootPath();
};
