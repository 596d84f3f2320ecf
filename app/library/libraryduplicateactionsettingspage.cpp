/*
 * Lets the user choose what happens to duplicates in a library and which subfolder takes the ones
 * set aside. The widgets are built in setupGui, filled from the library in loadFromLibrary and
 * written back in storeToLibrary. In between, the radio buttons and the line edit hold the state,
 * and selectedAction and subfolderText are the way the other methods read it. The chosen action
 * decides both whether the subfolder can be edited and whether it is validated, so the action
 * numbers must agree in updateGui and validate.
 */
#include "app/library/libraryduplicateactionsettingspage.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/library/librarygeneralsettingspage.h"
#include "app/library/libraryrenamingsettingspage.h"
#include "app/library/musiclibrary.h"
#include "libcore/io/paths.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/buttons/wordwrappedbutton.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/icons/icons.h"

LibraryDuplicateActionSettingsPage::LibraryDuplicateActionSettingsPage(MusicLibrary *library, QWidget *parent)
    : LibraryEditorDialogPage(library, parent),
      rootPath(library->rootPath)
{
    setTitle(upperCaseFirst(textForId(DuplicateActionTitleTextId)));
}

void LibraryDuplicateActionSettingsPage::setupGui()
{
    auto *actions = new QWidget();
    auto *actionLayout = new QVBoxLayout(actions);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    for (int strategy = 0; strategy < 4; ++strategy) {
        // The long action names wrap instead of widening the page past the editor.
        auto *button = new ExtRadioButton(upperCaseFirst(duplicateActionName(strategy)), actions);
        button->setWordWrap(true);
        // The strategy number travels with the button, so loading and reading a choice do not
        // depend on the button's place in the list.
        button->setProperty("value", strategy);
        connect(button, &QRadioButton::clicked, this, &LibraryDuplicateActionSettingsPage::updateGui);
        actionButtons.append(button);
        actionLayout->addWidget(button);
    }
    addSection(actions, upperCaseFirst(textForId(DuplicateActionTitleTextId)),
               upperCaseFirst(textForId(DuplicateActionDescriptionTextId)));

    auto *folders = new QWidget();
    auto *folderLayout = new QVBoxLayout(folders);
    const QPixmap folder = loadIcon(QStringLiteral("folder")).pixmap(16, 16);
    auto *rootRow = new QHBoxLayout();
    rootRow->setAlignment(Qt::AlignLeft);
    auto *rootIcon = new QLabel(folders);
    rootIcon->setPixmap(folder);
    rootPathLabel = new QLabel(folders);
    // Plain text keeps a path that contains markup characters from being rendered as rich text.
    rootPathLabel->setTextFormat(Qt::PlainText);
    rootRow->addWidget(rootIcon);
    rootRow->addWidget(rootPathLabel);
    auto *subRow = new QHBoxLayout();
    subRow->setAlignment(Qt::AlignLeft);
    subRow->addSpacing(14);
    auto *subIcon = new QLabel(folders);
    subIcon->setPixmap(folder);
    duplicateSubfolderEdit = new ExtLineEdit(folders);
    subRow->addWidget(subIcon);
    subRow->addWidget(duplicateSubfolderEdit);
    folderLayout->addLayout(rootRow);
    folderLayout->addLayout(subRow);
    // textEdited fires for typing but not for setText, so loading a library does not trigger this
    // refresh; loadFromLibrary calls updateGui itself.
    connect(duplicateSubfolderEdit, &QLineEdit::textEdited, this, &CommonDialogPage::updateDialogGui);
    addSection(folders, upperCaseFirst(textForId(DuplicateFolderTitleTextId)),
               upperCaseFirst(textForId(DuplicateFolderDescriptionTextId)));
    pageLayout->addStretch(1);
}

// A stored strategy outside 0 to 3 matches no button, so all end up unchecked and selectedAction
// then returns 4. Neither setChecked nor setText triggers the connected signals, hence the
// explicit updateGui at the end.
void LibraryDuplicateActionSettingsPage::loadFromLibrary()
{
    for (QRadioButton *button : std::as_const(actionButtons)) {
        // Exclusive buttons cannot all be cleared one by one.
        button->setAutoExclusive(false);
        button->setChecked(button->property("value").toInt() == library->duplicateResolutionStrategy);
        button->setAutoExclusive(true);
    }
    duplicateSubfolderEdit->setText(QDir::toNativeSeparators(library->duplicateSubfolder));
    updateGui();
}

int LibraryDuplicateActionSettingsPage::selectedAction() const
{
    for (QRadioButton *button : actionButtons) {
        if (button->isChecked())
            return button->property("value").toInt();
    }
    // 4 stands for no button checked. It lies just past the values 0 to 3 that the buttons carry,
    // and storeToLibrary writes it like any other choice.
    return 4;
}

QString LibraryDuplicateActionSettingsPage::subfolderText() const
{
    QString text = duplicateSubfolderEdit->text().trimmed();
    // Backslashes become slashes before the trailing one is cut, so "Doubles\Old\" turns into
    // "Doubles/Old/" and then "Doubles/Old". Validation and storing both use this form.
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return withoutTrailingSlash(text);
}

void LibraryDuplicateActionSettingsPage::storeToLibrary()
{
    library->duplicateResolutionStrategy = selectedAction();
    library->duplicateSubfolder = subfolderText();
}

void LibraryDuplicateActionSettingsPage::onRootPathChanged(const QString &path)
{
    // The path is kept even when updateGui returns early, so a later call can still show it.
    rootPath = path;
    updateGui();
}

void LibraryDuplicateActionSettingsPage::updateGui()
{
    if (!initialized || !rootPathLabel)
        return;
    rootPathLabel->setText(visiblePath(rootPath));
    const int action = selectedAction();
    // "Delete it" sets aside there what it may not delete.
    duplicateSubfolderEdit->setEnabled(action == 1 || action == 2 || action == 3);
    Q_EMIT updateDialogGui();
}

ValidationResult LibraryDuplicateActionSettingsPage::validate()
{
    ValidationResult result;
    // Without the line edit there is no input to judge, so the result is returned as it was
    // created.
    if (!duplicateSubfolderEdit)
        return result;
    const int action = selectedAction();
    if (action == 1 || action == 2 || action == 3) {
        const QString subfolder = subfolderText();
        // The subfolder is only checked for actions that use it, since its edit is disabled for
        // the others. An empty name and an absolute path each make the page invalid, with a
        // message of their own.
        if (subfolder.isEmpty() || isAbsolutePath(subfolder)) {
            result.valid = false;
            result.messages.append(
                ValidationMessage(Error,
                                  upperCaseFirst(textForId(subfolder.isEmpty() ? EmptyFolderTextId
                                                                               : AbsoluteSubfolderTextId))));
        }
    }
    // Only a warning: it leaves the validity as it is, so deletion can still be chosen.
    if (action == 3)
        result.messages.append(
            ValidationMessage(Warning, upperCaseFirst(textForId(DuplicatesDeletedWarningTextId))));
    return result;
}
