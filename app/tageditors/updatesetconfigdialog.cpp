/*
 * Wraps the list editor for update sets in a dialog and makes OK a two-step save. The constructor
 * loads the list into the editor; accept() has the editor store it and then writes the settings
 * file, and closes the dialog only after both went through. Failures arrive as exceptions and are
 * shown from a local log buffer, by the main window if there is one and otherwise by a message
 * dialog over this one.
 */
#include "app/tageditors/updatesetconfigdialog.h"

#include "app/settings/updatesetlistsettingeditorwidget.h"
#include "app/services/settingsfile.h"
#include "app/services/iappmainwindow.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/logviews/logmessagedialog.h"

UpdateSetConfigDialog::UpdateSetConfigDialog(QWidget *parent, Qt::WindowFlags flags)
    : CommonDialog(parent, flags)
{
    static const QIcon icon = loadIcon(QStringLiteral("editTag"));
    setWindowIcon(icon);
    setWindowTitle(upperCaseFirst(textForId(UpdateSetConfigTitleTextId)));
    listEditor = new UpdateSetListSettingEditorWidget;
    setContentWidget(listEditor);
    listEditor->load();
    listEditor->setFocus(Qt::OtherFocusReason);
    updateDialogGui();
}

QSize UpdateSetConfigDialog::sizeHint() const
{
    return {800, 600};
}

// Adds the same hint on every call and leaves the valid flag at its default, so the contents of
// the list play no part here.
ValidationResult UpdateSetConfigDialog::validate()
{
    ValidationResult result;
    result.messages.append({Info, upperCaseFirst(textForId(UpdateSetConfigInfoTextId))});
    return result;
}

void UpdateSetConfigDialog::accept()
{
    // Declared before the try block because the handler reads the messages it holds.
    BufferedLogger logger;
    IAppMainWindow *window = IAppMainWindow::instance();
    try {
        // Must come before saveFile, which would otherwise write the settings without the edited
        // list. A failed save does not undo this step.
        listEditor->store();
        const QString path = window ? window->settingsFilePath() : ::settingsFilePath();
        if (path.isEmpty())
            throw Exception(UpdateSetsNotSavedTextId);
        SettingsStore::saveFile(path);
    } catch (const Exception &) {
        // The general message is added only if the buffer does not hold it yet, so the user does
        // not read it twice.
        if (!logger.containsCode(UpdateSetsNotSavedTextId))
            Logger::error(UpdateSetsNotSavedTextId);
        if (window)
            window->showLogMessages(&logger);
        else
            showLogMessageDialog(&logger, this);
        return;
    }
    QDialog::accept();
}
