/*
 * Builds a window whose whole content is the library list editor, with one visible button to close
 * it. The constructor relabels the OK button, hides Cancel and sets up the editor before it
 * refreshes the dialog state.
 */
#include "app/library/libraryconfigdialog.h"

#include "app/library/addnewlibrarypages.h"
#include "app/settings/librarylistsettingeditorwidget.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"

LibraryConfigDialog::LibraryConfigDialog(QWidget *parent, Qt::WindowFlags flags)
    : CommonDialog(parent, flags)
{
    setWindowIcon(loadIcon(QStringLiteral("folder")));
    setWindowTitle(upperCaseFirst(textForId(LibraryConfigTitleTextId)));
    okButton->setText(upperCaseFirst(textForId(LibraryConfigCloseTextId)));
    cancelButton->hide();
    listEditor = new LibraryListSettingEditorWidget();
    setContentWidget(listEditor);
    listEditor->setFocus(Qt::OtherFocusReason);
    updateDialogGui();
}

QSize LibraryConfigDialog::sizeHint() const
{
    return QSize(750, 550);
}

// Adds one informational message, the welcome text and the note joined by a space, and leaves the
// result's validity at its default.
ValidationResult LibraryConfigDialog::validate()
{
    ValidationResult result;
    result.messages.append(
        ValidationMessage(Info,
                          upperCaseFirst(textForId(NewLibraryWelcomeTextId) + QLatin1Char(' ')
                                         + textForId(LibraryConfigNoteTextId))));
    return result;
}
