/*
 * Edits a library's name and root folder, and on storing either moves the library's files to the
 * new root or only switches the root. rootPathText() gives the one normalised form of the entered
 * folder, on which the checks, the signals and the storing are based. Each edit runs updateGui(),
 * which offers the choice between moving and keeping the files and announces a usable root to
 * other pages. An id of -1 marks a library that is not registered yet, for which no move is
 * offered.
 */
#include "app/library/librarygeneralsettingspage.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/library/addtolibrarypreviewpage.h"
#include "app/library/libraryrelocationrecovery.h"
#include "app/library/libraryrelocationthread.h"
#include "app/library/musiclibrary.h"
#include "app/services/iappmainwindow.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/filetree.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/paths.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/text/counttext.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/progress/progressdialog.h"

namespace {

// The main window may not exist, in which case the messages go to a dialog of their own above the
// page's window.
void showLog(BufferedLogger *logger, QWidget *page)
{
    if (IAppMainWindow *window = IAppMainWindow::instance())
        window->showLogMessages(logger);
    else
        showLogMessageDialog(logger, page->window());
}

} // namespace

LibraryGeneralSettingsPage::LibraryGeneralSettingsPage(MusicLibrary *library, QWidget *parent)
    : LibraryEditorDialogPage(library, parent)
{
    setTitle(upperCaseFirst(
        textForId(library->id == -1 ? NewLibraryGeneralTitleTextId : LibraryGeneralTitleTextId)));
}

void LibraryGeneralSettingsPage::setupGui()
{
    auto *nameWidget = new QWidget();
    auto *nameLayout = new QHBoxLayout(nameWidget);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameEdit = new ExtLineEdit(nameWidget);
    nameLayout->addWidget(nameEdit);
    // Connected before the folder widgets exist, which works because no text is set until
    // loadFromLibrary() runs.
    connect(nameEdit, &QLineEdit::textChanged, this, &LibraryGeneralSettingsPage::updateGui);
    addSection(nameWidget, upperCaseFirst(textForId(LibraryNameLabelTextId)),
               upperCaseFirst(textForId(LibraryNameDescriptionTextId)));

    auto *rootWidget = new QWidget();
    auto *rootLayout = new QVBoxLayout(rootWidget);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout();
    rootPathEdit = new ExtLineEdit(rootWidget);
    auto *browseButton = new QToolButton(rootWidget);
    browseButton->setIcon(loadIcon(QStringLiteral("open")));
    browseButton->setToolTip(upperCaseFirst(textForId(BrowseRootFolderTextId)));
    row->addWidget(rootPathEdit);
    row->addWidget(browseButton);
    rootLayout->addLayout(row);
    rootLayout->addSpacing(14);
    moveFilesButton = new QRadioButton(upperCaseFirst(textForId(MoveLibraryFilesTextId)), rootWidget);
    // Moving is the preset choice. applyRootPath() reads this button even if the user never looked
    // at it, so the preset decides what happens then. Both radio buttons have the same parent,
    // which makes them exclude each other.
    moveFilesButton->setChecked(true);
    moveFilesButton->hide();
    relocationLabel = new QLabel(rootWidget);
    // Plain text, so that a folder name with markup characters is shown as it is.
    relocationLabel->setTextFormat(Qt::PlainText);
    relocationLabel->setWordWrap(true);
    relocationLabel->setContentsMargins(radioButtonIndent());
    relocationLabel->hide();
    keepFilesButton = new QRadioButton(upperCaseFirst(textForId(KeepLibraryFilesTextId)), rootWidget);
    keepFilesButton->hide();
    rootLayout->addWidget(moveFilesButton);
    rootLayout->addWidget(relocationLabel);
    rootLayout->addWidget(keepFilesButton);
    connect(rootPathEdit, &QLineEdit::textChanged, this, &LibraryGeneralSettingsPage::updateGui);
    connect(browseButton, &QToolButton::clicked, this, &LibraryGeneralSettingsPage::onBrowseButtonClicked);
    addSection(rootWidget, upperCaseFirst(textForId(LibraryRootLabelTextId)),
               upperCaseFirst(textForId(LibraryRootDescriptionTextId)));
    pageLayout->addStretch(1);
}

void LibraryGeneralSettingsPage::loadFromLibrary()
{
    // Setting the name already runs updateGui() while the folder field is still empty, so nothing
    // is offered or announced at that point. Setting the folder runs it again and announces the
    // stored root.
    nameEdit->setText(library->name);
    rootPathEdit->setText(QDir::toNativeSeparators(library->rootPath));
}

QString LibraryGeneralSettingsPage::rootPathText() const
{
    // Before setupGui() there is no field to read, so the stored root stands in and the checks
    // also work on a page that was never shown.
    if (!rootPathEdit)
        return library->rootPath;
    QString text = rootPathEdit->text().trimmed();
    // A backslash is read as a separator, which accepts the native form shown by
    // loadFromLibrary(). For example " /music/lib/ " gives /music/lib.
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return withoutTrailingSlash(text);
}

bool LibraryGeneralSettingsPage::rootChanged() const
{
    // Both sides lose a trailing slash first, so /music/lib/ as the stored root and /music/lib as
    // the entered one count as unchanged.
    return !isSamePath(withoutTrailingSlash(rootPathText()), withoutTrailingSlash(library->rootPath));
}

bool LibraryGeneralSettingsPage::relocationOffered() const
{
    // A new library's root still holds the template's folder, which may well be another
    // library's: its files are not this library's to move.
    if (library->id == -1)
        return false;
    // An empty, relative or top level folder is no place to move to, and with an unchanged root
    // there is nothing to move.
    const QString newRoot = rootPathText();
    if (newRoot.isEmpty() || isRootPath(newRoot) || !isAbsolutePath(newRoot) || !rootChanged())
        return false;
    const QString oldRoot = library->rootPath;
    // The choice only makes sense when the old root still exists and holds something.
    return !oldRoot.isEmpty() && isDirectory(oldRoot) && !isEmptyDirectory(oldRoot);
}

MusicLibrary *LibraryGeneralSettingsPage::libraryOverlappingRoot(bool *inside) const
{
    // A registered library keeps the root it has, even where it overlaps another.
    if (library->id != -1 && !rootChanged())
        return nullptr;
    // An unusable root is left to validate(), which has its own messages for it.
    const QString root = rootPathText();
    if (root.isEmpty() || !isAbsolutePath(root) || isRootPath(root))
        return nullptr;
    for (MusicLibrary *other : std::as_const(MusicLibrary::libraries())) {
        // The library being edited may be a copy of a registered one, so it is recognised by its
        // id as well as by its address. For a new library the ids are not compared, as -1
        // identifies nothing. Libraries without an absolute root cannot be compared.
        if (other == library || (library->id != -1 && other->id == library->id) || other->rootPath.isEmpty()
            || !isAbsolutePath(other->rootPath))
            continue;
        const QString otherRoot = withoutTrailingSlash(other->rootPath);
        // With another library at /music/a, the root /music/a/new sets inside to true, while
        // /music sets it to false. Equal folders count as inside. The first overlap found is
        // returned, and inside is left untouched when there is none.
        const bool within = isSamePath(root, otherRoot) || isPathInside(root, otherRoot);
        if (within || isPathInside(otherRoot, root)) {
            if (inside)
                *inside = within;
            return other;
        }
    }
    return nullptr;
}

void LibraryGeneralSettingsPage::updateGui()
{
    Q_EMIT updateDialogGui();
    const QString newRoot = rootPathText();
    // While the field holds an unusable path the other pages are not told, so they keep the last
    // usable root.
    const bool announce = !newRoot.isEmpty() && !isRootPath(newRoot) && isAbsolutePath(newRoot);
    const bool offer = relocationOffered();
    // The label is filled only when it is about to be shown; otherwise it keeps its old text and
    // is hidden below.
    if (offer)
        relocationLabel->setText(upperCaseFirst(
            textForId(RelocationChoiceTextId)
                .arg(visiblePath(library->rootPath), visiblePath(newRoot))));
    moveFilesButton->setVisible(offer);
    relocationLabel->setVisible(offer);
    keepFilesButton->setVisible(offer);
    if (announce)
        Q_EMIT rootPathChanged(newRoot);
}

void LibraryGeneralSettingsPage::onBrowseButtonClicked()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), rootPathText());
    // An empty result means the selection was cancelled, and the field keeps its text.
    if (!folder.isEmpty())
        rootPathEdit->setText(QDir::toNativeSeparators(folder));
}

ValidationResult LibraryGeneralSettingsPage::validate()
{
    ValidationResult result;
    // Only an error makes the page invalid; warnings and notes are shown but do not block.
    auto add = [&result](int level, quint32 id) {
        result.messages.append(ValidationMessage(level, upperCaseFirst(textForId(id))));
        if (level == Error)
            result.valid = false;
    };
    // The name is checked only once its field exists; an unshown page keeps the library's name.
    if (nameEdit && nameEdit->text().trimmed().isEmpty())
        add(Error, EmptyLibraryNameTextId);
    const QString root = rootPathText();
    if (root.isEmpty()) {
        add(Error, EmptyFolderTextId);
    } else if (isRootPath(root) || !isAbsolutePath(root)) {
        // Checked before the existence test, because a relative path would be looked up from the
        // program's current folder.
        add(Error, BadLibraryRootTextId);
    } else if (QFileInfo::exists(root)) {
        // A filled folder is worth a warning only when it is newly chosen; the library's present
        // root is expected to hold files.
        if (rootChanged() && isDirectory(root) && !isEmptyDirectory(root))
            add(Warning, RootFolderNotEmptyTextId);
    } else {
        add(Info, RootFolderCreatedTextId);
    }
    bool inside = false;
    // The message needs the other library's name and folder, which add() cannot insert, so valid
    // has to be cleared by hand here.
    if (const MusicLibrary *other = libraryOverlappingRoot(&inside)) {
        // Either library's duplicate actions and additions would move and delete the other's
        // files.
        result.messages.append(ValidationMessage(
            Error, upperCaseFirst(textForId(inside ? RootInOtherLibraryTextId : RootHoldsOtherLibraryTextId)
                                      .arg(other->name, visiblePath(other->rootPath)))));
        result.valid = false;
    }
    if (library->id == -1)
        add(Info, NewLibraryNoteTextId);
    return result;
}

void LibraryGeneralSettingsPage::storeToLibrary()
{
    // The name is read from its field without a check, so the page must be initialised. It is
    // stored before the root because applyRootPath() passes the library's name on to the
    // relocation, and it stays stored even when the move is declined.
    library->name = nameEdit->text();
    applyRootPath();
}

bool LibraryGeneralSettingsPage::confirmRelocation(const QString &newRoot)
{
    qsizetype count = 0;
    // The number is only there for the question. If the folder cannot be listed it stays 0 and the
    // user is asked all the same.
    try {
        count = listDirectory(library->rootPath, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDir::NoSort, true, false)
                    .size();
    } catch (const Exception &) {
    }
    const QString question =
        upperCaseFirst(textForCount(count, RelocationQuestionOneTextId, RelocationQuestionTextId)
                           .arg(QString::number(count), visiblePath(library->rootPath),
                                visiblePath(newRoot)));
    IAppMainWindow *window = IAppMainWindow::instance();
    const QMessageBox::StandardButton answer = window
        ? window->askQuestion(question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        : QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}

// Ends in one of three ways: the move is declined and the root stays, the files are moved and the
// root follows them, or only the root is switched. The last case covers the choice to keep the
// files, a new library, an old root that is missing or empty, and an unchanged root.
void LibraryGeneralSettingsPage::applyRootPath()
{
    BufferedLogger logger;
    QObject owner;
    const QString newRoot = rootPathText();
    try {
        // The offered choice counts whether or not the page is on screen now: in a wizard or
        // on another page of the dialog it would otherwise switch the root and leave the
        // files behind.
        if (relocationOffered() && moveFilesButton->isChecked()) {
            if (!confirmRelocation(newRoot))
                return;
            auto *thread = new LibraryRelocationThread(library->rootPath, newRoot, &owner);
            // The id and name are set before the thread is run; the name is already the one just
            // entered.
            thread->libraryId = library->id;
            thread->libraryName = library->name;
            const bool finished = runProgressThread(thread, true, parentWidget());
            // A cancelled run moves back what it had moved before it ends: wait for it (its
            // deletion is only queued), so that the library's root is where its files are when
            // this returns, also when the cancel came after the last file.
            if (!finished)
                thread->wait();
            // The settings follow the files at once; until they do, the move's record lets the
            // next start finish it.
            if ((finished || thread->relocated) && storeLibraryRoot(library, newRoot))
                thread->record.remove();
            // What moved, as an addition shows it.
            showLog(&logger, this);
            return;
        }
        // The folder is created first, so that if this throws, the library keeps its old root.
        makePath(newRoot);
        library->rootPath = newRoot;
    } catch (const Exception &) {
        showLog(&logger, this);
    }
}
