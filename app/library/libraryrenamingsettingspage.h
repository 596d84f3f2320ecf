/*
 * Declares a settings page that edits one LibraryNamingSettings member of a MusicLibrary, the
 * member being chosen by a pointer to member so that one class serves several layouts. The three
 * subclasses take only a library and a parent, so their constructors have to supply the field, the
 * title and the description to the base. The editor pointers start out null, so code that uses
 * them must run after the widgets were created.
 */
#pragma once

#include "app/library/libraryeditordialogpage.h"
#include "app/tagscript/librarynamingsettings.h"

class ExtLineEdit;
class FilePatternEditorWidget;
class FolderPatternEditorWidget;
class QCheckBox;

// The fixed quint32 base gives room for ids above 0x7fffffff, such as 0xd4283b4a.
enum LibraryRenamingTextId : quint32 {
    AlbumRenamingTitleTextId = 0x3affbe56u,
    CompilationRenamingTitleTextId = 0x1c12fc55u,
    TracksRenamingTitleTextId = 0x2e975b15u,
    AlbumRenamingDescriptionTextId = 0x146d0f1bu,
    CompilationRenamingDescriptionTextId = 0xd4283b4au,
    TracksRenamingDescriptionTextId = 0x50c74a0bu,
    RenamingHeadingTextId = 0xaa5c3f5du,
    FileNameSectionTextId = 0x43a46c25u,
    FileNameDescriptionTextId = 0x8e358aa4u,
    SubfolderOptionTextId = 0x19df588fu,
    FoldersSectionTextId = 0x27aee9dfu,
    FoldersDescriptionTextId = 0x1248b63eu,
    EmptyFilePatternTextId = 0x9a72a9a0u,
    AbsoluteSubfolderTextId = 0x3a4adc90u,
    // LibraryTaggingSettingsPage::validate() shows this text as well, so a change of its wording
    // has to fit both pages.
    ExistingLibraryPatternNoteTextId = 0xaf2cf222u,
};

// One of a library's three naming layouts: a file pattern, an optional subfolder and a
// folder pattern shown after the root.
class LibraryRenamingSettingsPage : public LibraryEditorDialogPage
{
    Q_OBJECT
public:
    LibraryRenamingSettingsPage(MusicLibrary *library, LibraryNamingSettings MusicLibrary::*field,
                                quint32 titleId, quint32 descriptionId, QWidget *parent = nullptr);

    void setupGui() override;
    void loadFromLibrary() override;
    void storeToLibrary() override;
    ValidationResult validate() override;

    void setNamingSettings(const LibraryNamingSettings &settings);
    LibraryNamingSettings namingSettings() const;
    QString subfolderPath() const;

    QString rootPath;
    FilePatternEditorWidget *filePatternEditor = nullptr;
    QCheckBox *subfolderCheckBox = nullptr;
    ExtLineEdit *subfolderEdit = nullptr;
    FolderPatternEditorWidget *folderPatternEditor = nullptr;

public Q_SLOTS:
    void onRootPathChanged(const QString &rootPath);

protected Q_SLOTS:
    void updateGui();

private:
    // Names a member, not an address: it yields settings only when applied to a library object, so
    // it stays valid whichever record the page edits.
    LibraryNamingSettings MusicLibrary::*m_field;
    quint32 m_descriptionId;
};

class LibraryAlbumRenamingSettingsPage : public LibraryRenamingSettingsPage
{
    Q_OBJECT
public:
    explicit LibraryAlbumRenamingSettingsPage(MusicLibrary *library, QWidget *parent = nullptr);
};

class LibraryCompilationRenamingSettingsPage : public LibraryRenamingSettingsPage
{
    Q_OBJECT
public:
    explicit LibraryCompilationRenamingSettingsPage(MusicLibrary *library, QWidget *parent = nullptr);
};

class LibraryTracksRenamingSettingsPage : public LibraryRenamingSettingsPage
{
    Q_OBJECT
public:
    explicit LibraryTracksRenamingSettingsPage(MusicLibrary *library, QWidget *parent = nullptr);
};
