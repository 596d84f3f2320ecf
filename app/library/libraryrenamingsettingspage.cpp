/*
 * Edits one set of naming rules of a library: a file pattern, a folder pattern and an optional
 * subfolder below the root. A pointer to a MusicLibrary member, passed in by the small derived
 * pages at the end, selects the settings that are loaded and stored, so those pages share all the
 * logic. Loading fills the widgets, user edits refresh the folder editor's root and the dialog,
 * and storing reads the widgets back into the same member. validate() judges the widgets' current
 * state, not what the library holds.
 */
#include "app/library/libraryrenamingsettingspage.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/dialogs/filepatterneditorwidget.h"
#include "app/dialogs/folderpatterneditorwidget.h"
#include "app/library/librarygeneralsettingspage.h"
#include "app/library/musiclibrary.h"
#include "app/tagscript/tagscript.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/edits/extlineedit.h"

// rootPath starts as a copy of the library's root and then follows onRootPathChanged(), so the
// page can work with a root that the library does not have yet. The description id is kept because
// setupGui() needs it later.
LibraryRenamingSettingsPage::LibraryRenamingSettingsPage(MusicLibrary *library,
                                                         LibraryNamingSettings MusicLibrary::*field,
                                                         quint32 titleId, quint32 descriptionId,
                                                         QWidget *parent)
    : LibraryEditorDialogPage(library, parent),
      rootPath(library->rootPath),
      m_field(field),
      m_descriptionId(descriptionId)
{
    setTitle(upperCaseFirst(textForId(titleId)));
}

void LibraryRenamingSettingsPage::setupGui()
{
    addSection(nullptr, upperCaseFirst(textForId(RenamingHeadingTextId)),
               upperCaseFirst(textForId(m_descriptionId)));

    auto *fileWidget = new QWidget();
    auto *fileLayout = new QVBoxLayout(fileWidget);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addSpacing(14);
    filePatternEditor = new FilePatternEditorWidget();
    fileLayout->addWidget(filePatternEditor);
    // The file pattern does not affect the folder editor's root, so its changes go straight to the
    // dialog; the subfolder controls below go through updateGui(), which works out that root
    // first.
    connect(filePatternEditor, &CombinedPatternEditorWidget::patternChanged, this,
            &CommonDialogPage::updateDialogGui);
    addSection(fileWidget, upperCaseFirst(textForId(FileNameSectionTextId)),
               upperCaseFirst(textForId(FileNameDescriptionTextId)));

    auto *folderWidget = new QWidget();
    auto *folderLayout = new QVBoxLayout(folderWidget);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->addSpacing(14);
    auto *row = new QHBoxLayout();
    subfolderCheckBox = new QCheckBox(upperCaseFirst(textForId(SubfolderOptionTextId)), folderWidget);
    subfolderEdit = new ExtLineEdit(folderWidget);
    row->addWidget(subfolderCheckBox);
    row->addWidget(subfolderEdit, 1);
    folderLayout->addLayout(row);
    folderLayout->addSpacing(14);
    folderPatternEditor = new FolderPatternEditorWidget(false);
    folderLayout->addWidget(folderPatternEditor);
    // A folder pattern that does not parse must keep OK disabled as well.
    connect(folderPatternEditor, &CombinedPatternEditorWidget::patternChanged, this,
            &CommonDialogPage::updateDialogGui);
    // clicked and textEdited are emitted for user input only, not for setChecked() or setText(),
    // so setNamingSettings() can fill the widgets without an update at each step and calls
    // updateGui() once at the end.
    connect(subfolderCheckBox, &QCheckBox::clicked, this, &LibraryRenamingSettingsPage::updateGui);
    connect(subfolderEdit, &QLineEdit::textEdited, this, &LibraryRenamingSettingsPage::updateGui);
    addSection(folderWidget, upperCaseFirst(textForId(FoldersSectionTextId)),
               upperCaseFirst(textForId(FoldersDescriptionTextId)));
    pageLayout->addStretch(1);
}

void LibraryRenamingSettingsPage::loadFromLibrary()
{
    setNamingSettings(library->*m_field);
}

void LibraryRenamingSettingsPage::storeToLibrary()
{
    library->*m_field = namingSettings();
}

void LibraryRenamingSettingsPage::setNamingSettings(const LibraryNamingSettings &settings)
{
    // The check box has no setting of its own: a subfolder path that is not empty means ticked.
    // Storing with the box unticked therefore clears the path.
    subfolderCheckBox->setChecked(!settings.subfolderPath.isEmpty());
    subfolderEdit->setText(QDir::toNativeSeparators(settings.subfolderPath));
    folderPatternEditor->setPattern(settings.folder);
    filePatternEditor->setPattern(settings.file);
    updateGui();
}

LibraryNamingSettings LibraryRenamingSettingsPage::namingSettings() const
{
    LibraryNamingSettings settings;
    settings.subfolderPath = subfolderPath();
    settings.folder = folderPatternEditor->pattern();
    settings.file = filePatternEditor->pattern();
    return settings;
}

QString LibraryRenamingSettingsPage::subfolderPath() const
{
    if (!subfolderCheckBox || !subfolderCheckBox->isChecked())
        return QString();
    QString text = subfolderEdit->text().trimmed();
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return withoutTrailingSlash(text);
}

void LibraryRenamingSettingsPage::onRootPathChanged(const QString &path)
{
    // Kept even when updateGui() returns early, so the next update uses the new root. The library
    // itself is not changed here.
    rootPath = path;
    updateGui();
}

void LibraryRenamingSettingsPage::updateGui()
{
    // Calls can come before the widgets exist, and the lines below would then use null pointers.
    if (!initialized || !subfolderCheckBox)
        return;
    subfolderEdit->setEnabled(subfolderCheckBox->isChecked());
    QString base = rootPath;
    const QString subfolder = subfolderPath();
    // With root "/music" and subfolder "Albums" the folder editor gets "/music/Albums". An
    // absolute subfolder is not appended, as it would make no sensible path; the plain root is
    // used and validate() reports the error.
    if (!subfolder.isEmpty() && !isAbsolutePath(subfolder))
        base = withoutTrailingSlash(withTrailingSlash(rootPath) + subfolder);
    folderPatternEditor->setRootPath(base);
    Q_EMIT updateDialogGui();
}

// Collects all messages instead of stopping at the first. Only an Error makes the result invalid;
// an Info message is shown without blocking. The checks on the widget pointers let it run before
// setupGui().
ValidationResult LibraryRenamingSettingsPage::validate()
{
    ValidationResult result;
    auto add = [&result](int level, quint32 id) {
        result.messages.append(ValidationMessage(level, upperCaseFirst(textForId(id))));
        if (level == Error)
            result.valid = false;
    };
    if (filePatternEditor) {
        const NamingPattern file = filePatternEditor->pattern();
        // The parts of the first level are joined before the test, so a pattern made only of
        // blanks counts as empty too.
        if (file.levels.isEmpty() || file.levels.first().join(QString()).trimmed().isEmpty())
            add(Error, EmptyFilePatternTextId);
    }
    // The subfolder matters only while the box is ticked; it then has to be non-empty and relative
    // to the library's root.
    if (subfolderCheckBox && subfolderCheckBox->isChecked()) {
        const QString subfolder = subfolderPath();
        if (subfolder.isEmpty())
            add(Error, EmptyFolderTextId);
        else if (isAbsolutePath(subfolder))
            add(Error, AbsoluteSubfolderTextId);
    }
    if (filePatternEditor && folderPatternEditor) {
        // A pattern that does not parse would place no file of its layout: say why now.
        const LibraryNamingSettings settings = namingSettings();
        // Each text has its own try block, so an error in the file pattern does not hide one in
        // the folder pattern.
        for (const QString &text : {settings.filePatternText(), settings.folderPatternText()}) {
            try {
                // Parent for whatever the parser creates, gone at the end of each pass; only
                // whether parsing throws is of interest here.
                QObject parent;
                parseTagScript(text, &parent);
            } catch (const Exception &e) {
                result.messages.append(ValidationMessage(Error, e.message()));
                result.valid = false;
            }
        }
    }
    // An id of -1 stands for a library without an id yet, which gets no such note.
    if (library->id != -1)
        add(Info, ExistingLibraryPatternNoteTextId);
    return result;
}

// Adds no behaviour of its own; another page of this kind needs only a further
// LibraryNamingSettings member and its two texts.
LibraryAlbumRenamingSettingsPage::LibraryAlbumRenamingSettingsPage(MusicLibrary *library, QWidget *parent)
    : LibraryRenamingSettingsPage(library, &MusicLibrary::singleArtistAlbumsPattern, AlbumRenamingTitleTextId,
                                  AlbumRenamingDescriptionTextId, parent)
{
}

LibraryCompilationRenamingSettingsPage::LibraryCompilationRenamingSettingsPage(MusicLibrary *library,
                                                                               QWidget *parent)
    : LibraryRenamingSettingsPage(library, &MusicLibrary::variousArtistAlbumsPattern,
                                  CompilationRenamingTitleTextId, CompilationRenamingDescriptionTextId,
                                  parent)
{
}

// Loads and stores nonAlbumTracksPattern alone, so it does not touch the settings of the two pages
// above.
LibraryTracksRenamingSettingsPage::LibraryTracksRenamingSettingsPage(MusicLibrary *library, QWidget *parent)
    : LibraryRenamingSettingsPage(library, &MusicLibrary::nonAlbumTracksPattern, TracksRenamingTitleTextId,
                                  TracksRenamingDescriptionTextId, parent)
{
}
