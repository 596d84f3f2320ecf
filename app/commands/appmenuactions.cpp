/*
 * Builds the application's menu tree and carries out the commands in it. The actions are
 * function-local statics, created on the first request and shared afterwards, while the
 * constructor sorts them into untitled groups and connects each one to a slot of the tree. The
 * slots look up the main window when they run and use it as the parent of their dialogs. Export
 * and import also share one path: choose a file, normalise its path, run the transfer, then show
 * the log.
 */
#include "app/commands/appmenuactions.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "app/commands/settingstransfer.h"
#include "app/library/libraryconfigdialog.h"
#include "app/settings/settingsdialog.h"
#include "app/settings/settingstextids.h"
#include "app/shell/aboutdialog.h"
#include "app/shell/application.h"
#include "app/services/iappmainwindow.h"
#include "app/shell/startupwizard.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/platform/platformidentity.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/logviews/logmessagedialog.h"

namespace {

QString text(quint32 id)
{
    return upperCaseFirst(textForId(id));
}

// Null while no main window is registered; dialogs then open without a parent. The lookup is
// repeated for each command, so a window registered after the tree was built is still found.
QWidget *mainWindow()
{
    IAppMainWindow *window = IAppMainWindow::instance();
    return window ? window->dialogParent() : nullptr;
}

QString settingsFilter()
{
    // Qt's file dialog takes the pattern from the parentheses: a text of "Settings" gives
    // "Settings (*.xml)".
    return QStringLiteral("%1 (*.xml)").arg(text(SettingsFileFilterTextId));
}

ActionTree *group(QObject *parent)
{
    return new ActionTree(QString(), parent);
}

} // namespace

QAction *AppMenuActions::exitAction()
{
    // The initialiser runs once, on the first call. Texts and icon are looked up only then, so the
    // text table must be ready before anyone asks for an action. The same holds for the other
    // actions below.
    static QAction *const action =
        createRoleAction(QAction::QuitRole, loadIcon(QStringLiteral("exit")), text(ExitActionTextId),
                         text(ExitWhatsThisTextId), QKeySequence::Quit);
    return action;
}

QAction *AppMenuActions::editLibrariesAction()
{
    static QAction *const action =
        createAction(loadIcon(QStringLiteral("folder")), text(EditLibrariesActionTextId), QString());
    return action;
}

QAction *AppMenuActions::settingsAction()
{
    static QAction *const action =
        createRoleAction(QAction::PreferencesRole, loadIcon(QStringLiteral("settings")),
                         text(SettingsDialogTitleTextId), QString(), QKeySequence::Preferences);
    return action;
}

QAction *AppMenuActions::importSettingsAction()
{
    static QAction *const action = createAction(QIcon(), text(ImportSettingsTextId), QString());
    return action;
}

QAction *AppMenuActions::exportSettingsAction()
{
    static QAction *const action = createAction(QIcon(), text(ExportSettingsTextId), QString());
    return action;
}

QAction *AppMenuActions::startupWizardAction()
{
    static QAction *const action = createAction(QIcon(), text(StartupWizardActionTextId), QString());
    return action;
}

QAction *AppMenuActions::aboutAction()
{
    static QAction *const action = createRoleAction(QAction::AboutRole, AboutDialog::informationIcon(),
                                                    AboutDialog::titleText(), QString());
    return action;
}

AppMenuActions::FileChooser &AppMenuActions::fileChooser()
{
    // Handed out by reference, so assigning to it replaces the chooser for both export and import
    // until the process ends.
    static FileChooser chooser = [](bool save, QWidget *parent, const QString &caption,
                                    const QString &filter) {
        return save ? QFileDialog::getSaveFileName(parent, caption, QString(), filter)
                    : QFileDialog::getOpenFileName(parent, caption, QString(), filter);
    };
    return chooser;
}

AppMenuActions::AppMenuActions(QObject *parent)
    : ActionTree(QCoreApplication::applicationName(), parent)
{
    applicationMenu = true;
    // The groups belong to the window like the tree; a tree without parent keeps them itself.
    QObject *owner = parent ? parent : this;
    ActionTree *libraries = group(owner);
    libraries->addAction(editLibrariesAction(), this, SLOT(onEditLibraries()));
    childTrees.append(libraries);
    ActionTree *settings = group(owner);
    settings->addAction(settingsAction(), this, SLOT(onShowSettings()));
    // With platform id 1 the group holds the settings command alone; the two transfer actions are
    // then not created here.
    if (platformId() != 1) {
        settings->addAction(importSettingsAction(), this, SLOT(onImportSettings()));
        settings->addAction(exportSettingsAction(), this, SLOT(onExportSettings()));
    }
    childTrees.append(settings);
    ActionTree *wizard = group(owner);
    wizard->addAction(startupWizardAction(), this, SLOT(onStartupWizard()));
    childTrees.append(wizard);
    ActionTree *about = group(owner);
    about->addAction(aboutAction(), this, SLOT(onAbout()));
    childTrees.append(about);
    ActionTree *exit = group(owner);
    exit->addAction(exitAction(), this, SLOT(onExit()));
    childTrees.append(exit);
}

void AppMenuActions::onEditLibraries()
{
    LibraryConfigDialog dialog(mainWindow());
    dialog.exec();
}

void AppMenuActions::onShowSettings()
{
    runSettingsDialog(mainWindow());
}

void AppMenuActions::onExportSettings()
{
    const QString path = SettingsTransfer::normalizedPath(
        fileChooser()(true, mainWindow(), text(ExportSettingsTextId), settingsFilter()));
    // Cancelling ends here, before a logger exists, so no log dialog appears.
    if (path.isEmpty())
        return;
    // Must be constructed before the transfer, because the dialog afterwards shows this logger.
    BufferedLogger logger;
    SettingsTransfer::exportSettings(path);
    showLogMessageDialog(&logger, mainWindow());
}

void AppMenuActions::onImportSettings()
{
    const QString path = SettingsTransfer::normalizedPath(
        fileChooser()(false, mainWindow(), text(ImportSettingsTextId), settingsFilter()));
    if (path.isEmpty())
        return;
    QWidget *window = mainWindow();
    // Yes is the default button, so pressing Enter confirms the import. Without a main window the
    // title is empty.
    const QMessageBox::StandardButton answer = QMessageBox::question(
        window, window ? window->windowTitle() : QString(), text(ImportSettingsQuestionTextId),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Testing for Yes makes every other way of leaving the box a refusal, with no settings
    // touched.
    if (answer != QMessageBox::Yes)
        return;
    BufferedLogger logger;
    IAppMainWindow *owner = IAppMainWindow::instance();
    // The main window's own settings path has priority. The free function supplies the target when
    // there is no window or its path is empty.
    const QString settingsPath =
        owner && !owner->settingsFilePath().isEmpty() ? owner->settingsFilePath() : settingsFilePath();
    SettingsTransfer::importSettings(path, settingsPath);
    showLogMessageDialog(&logger, window);
}

void AppMenuActions::onStartupWizard()
{
    StartupWizard wizard(mainWindow());
    wizard.exec();
}

void AppMenuActions::onAbout()
{
    AboutDialog dialog(mainWindow());
    dialog.exec();
}

void AppMenuActions::onExit()
{
    // Closing goes through the window's close event, which the window can refuse; nothing here
    // quits the application directly. Without a window the command does nothing.
    if (QWidget *window = mainWindow())
        window->close();
}
