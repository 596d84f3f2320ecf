/*
 * Lets the user manage the music libraries from a list with a column of buttons. Each command
 * works on the list's current library, or on a new one from the wizard, changes the registered
 * libraries and then calls refresh(). That saves the settings file, rebuilds the list from the
 * registry and sets the buttons to match, in this order. A cancelled dialog or a missing current
 * library ends a command before it changes anything.
 */
#include "app/settings/librarylistsettingeditorwidget.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/library/addnewlibrarywizard.h"
#include "app/library/fsmusiclibrary.h"
#include "app/library/libraryeditordialog.h"
#include "app/settings/librarylistwidget.h"
#include "app/services/iappmainwindow.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/logviews/logmessagedialog.h"

namespace {

QToolButton *toolButton(const QString &icon, quint32 toolTip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(loadIcon(icon));
    button->setIconSize(QSize(defaultIconSize(), defaultIconSize()));
    button->setToolTip(upperCaseFirst(textForId(toolTip)));
    return button;
}

} // namespace

LibraryListSettingEditorWidget::LibraryListSettingEditorWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    listWidget = new LibraryListWidget(this);
    // Focus given to this widget goes on to the list, so the keyboard works on the rows at once.
    setFocusProxy(listWidget);
    layout->addWidget(listWidget);
    auto *buttons = new QVBoxLayout();
    buttons->setAlignment(Qt::AlignTop);
    addButton = toolButton(QStringLiteral("add"), AddLibraryTextId, this);
    editButton = toolButton(QStringLiteral("edit"), EditLibraryTextId, this);
    removeButton = toolButton(QStringLiteral("remove"), RemoveLibraryTextId, this);
    defaultButton = toolButton(QStringLiteral("check"), DefaultLibraryTextId, this);
    // A checkable button flips its own check mark on a click, before the slot runs. The mark is
    // therefore provisional until updateGui() sets it from the registry.
    defaultButton->setCheckable(true);
    for (QToolButton *button : {addButton, editButton, removeButton, defaultButton})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(listWidget, &QListWidget::currentRowChanged, this, &LibraryListSettingEditorWidget::updateGui);
    connect(listWidget, &QListWidget::itemDoubleClicked, this,
            &LibraryListSettingEditorWidget::onEditButtonClicked);
    connect(addButton, &QToolButton::clicked, this, &LibraryListSettingEditorWidget::onAddButtonClicked);
    connect(editButton, &QToolButton::clicked, this, &LibraryListSettingEditorWidget::onEditButtonClicked);
    connect(removeButton, &QToolButton::clicked, this,
            &LibraryListSettingEditorWidget::onRemoveButtonClicked);
    connect(defaultButton, &QToolButton::clicked, this,
            &LibraryListSettingEditorWidget::onToggleDefaultButtonClicked);
    listWidget->reload();
    updateGui();
}

// With no current library, edit, remove and default are disabled and the check mark is cleared;
// adding stays possible. Otherwise the mark tells whether the current library is the default one.
void LibraryListSettingEditorWidget::updateGui()
{
    MusicLibrary *current = listWidget->currentLibrary();
    editButton->setEnabled(current);
    removeButton->setEnabled(current);
    defaultButton->setEnabled(current);
    defaultButton->setChecked(current && current == MusicLibrary::defaultLibrary());
}

void LibraryListSettingEditorWidget::refresh()
{
    // A failed save is reported inside this call and does not throw an Exception further, so the
    // list is still rebuilt from the registry, which already holds the change.
    saveSettingsFile();
    listWidget->reload();
    updateGui();
}

void LibraryListSettingEditorWidget::onAddButtonClicked()
{
    AddNewLibraryWizard wizard(this);
    if (wizard.exec() != QDialog::Accepted)
        return;
    // The library has to be stored before refresh(), which saves the settings and reads the
    // registry again.
    wizard.library->store();
    refresh();
    // The reload keeps the earlier library current where it can, so moving to the last row has to
    // come after it.
    listWidget->setCurrentRow(listWidget->count() - 1);
    updateGui();
}

void LibraryListSettingEditorWidget::onEditButtonClicked()
{
    // A double click on a row arrives here as well as the button, so the null test cannot rely on
    // the button being disabled.
    MusicLibrary *library = listWidget->currentLibrary();
    if (!library)
        return;
    LibraryEditorDialog dialog(library, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    library->store();
    refresh();
}

void LibraryListSettingEditorWidget::onRemoveButtonClicked()
{
    const QString question = upperCaseFirst(textForId(RemoveLibraryQuestionTextId));
    // The main window asks the question where there is one; otherwise a plain message box over
    // this widget does, with the same buttons and Yes as the default.
    IAppMainWindow *window = IAppMainWindow::instance();
    const QMessageBox::StandardButton answer = window
        ? window->askQuestion(question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        : QMessageBox::question(this, this->window()->windowTitle(), question,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Read after the answer, so the command applies to the library that is current at that moment,
    // and to none when no row is.
    MusicLibrary *library = listWidget->currentLibrary();
    if (answer != QMessageBox::Yes || !library)
        return;
    // An object made a child of this local one is deleted when the function returns. That is after
    // refresh(), so the list has dropped its old pointers by then.
    QObject trash;
    library->unregister(&trash);
    refresh();
}

void LibraryListSettingEditorWidget::onToggleDefaultButtonClicked()
{
    MusicLibrary *library = listWidget->currentLibrary();
    if (!library)
        return;
    // A second click on the default library passes null, which leaves no default instead of
    // choosing another.
    MusicLibrary::setDefaultLibrary(library == MusicLibrary::defaultLibrary() ? nullptr : library);
    refresh();
}

void LibraryListSettingEditorWidget::saveSettingsFile()
{
    // Declared outside the try block so that it still exists in the handler, which passes it on to
    // be shown.
    BufferedLogger logger;
    try {
        // The path comes from the main window, so without one nothing is written and the change
        // stays in memory.
        if (IAppMainWindow *window = IAppMainWindow::instance())
            SettingsStore::saveFile(window->settingsFilePath());
    } catch (const Exception &) {
        Logger::error(LibrarySettingsNotSavedTextId);
        if (IAppMainWindow *window = IAppMainWindow::instance())
            window->showLogMessages(&logger);
        else
            showLogMessageDialog(&logger, this);
    }
}
