/*
 * Shows what an addition would do to the library's folder tree and lets the user change the
 * library, its naming patterns and the options. A new plan is made by recreatePreview, which runs
 * the worker thread and hands the plan and the path lists to the wizard. updateGui then draws
 * them, copies the check boxes into the wizard's addOptions and counts the files with missing
 * tags. validate builds its warnings from that count and the plan, so updateGui must have run
 * after a change of plan.
 */
#include "app/library/addtolibrarypreviewpage.h"

#include <QCheckBox>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/dialogs/filesystempreviewwidget.h"
#include "app/library/addtolibrarycreatepreviewthread.h"
#include "app/library/addtolibrarywizard.h"
#include "app/library/libraryeditordialog.h"
#include "app/library/musiclibraryprocessingdata.h"
#include "app/model/audiofileloading.h"
#include "app/settings/librarylistwidget.h"
#include "app/services/iappmainwindow.h"
#include "libcore/text/counttext.h"
#include "libcore/io/paths.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/xml/xmlutil.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/progress/progressdialog.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

namespace {

// Both keys are read in createGui and written in storeOptions, as the texts "true" and "false".
const QString RelatedFilesKey = QStringLiteral("addToLibraryWizard/considerRelatedFiles");
const QString RemoveEmptyFoldersKey = QStringLiteral("addToLibraryWizard/removeEmptyFolders");

// Gives the fallback when the stored text is no color Qt can read: "#ff0000" gives red, while a
// misspelled name gives the fallback.
QColor colorSetting(const QString &key, const QColor &fallback)
{
    const QColor color = QColor::fromString(SettingsStore::value(key));
    return color.isValid() ? color : fallback;
}

// A small dialog holding only the list of libraries.
class LibraryChoiceDialog : public CommonDialog
{
public:
    // The caller reads the list's current library after exec(), so the dialog must still exist
    // then. A double click on a library accepts the dialog at once.
    explicit LibraryChoiceDialog(QWidget *parent)
        : CommonDialog(parent)
    {
        setWindowIcon(loadIcon(QStringLiteral("folder")));
        setWindowTitle(upperCaseFirst(textForId(SelectLibraryTitleTextId)));
        setSizeFixed(true);
        list = new LibraryListWidget();
        setContentWidget(list);
        list->setFocus();
        connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    }

    LibraryListWidget *list;
};

} // namespace

AddToLibraryPreviewPage::AddToLibraryPreviewPage(AddToLibraryWizard *wizard, QWidget *parent)
    : CommonDialogPage(parent),
      wizard(wizard)
{
    // The widgets must exist before updateGui, which reads the check boxes. It also reads the
    // wizard's library, plan and preview result, so these must be set or null by the time the page
    // is constructed.
    createGui();
    updateGui();
}

void AddToLibraryPreviewPage::createGui()
{
    setTitle(wizard->windowTitle());
    auto *grid = new QGridLayout(this);

    auto *libraryGroup = new QGroupBox(upperCaseFirst(textForId(PreviewLibraryGroupTextId)), this);
    auto *libraryLayout = new QHBoxLayout(libraryGroup);
    libraryLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *iconLabel = new QLabel(libraryGroup);
    iconLabel->setPixmap(loadIcon(QStringLiteral("folder")).pixmap(32, 32, QIcon::Normal, QIcon::Off));
    libraryLabel = new QLabel(libraryGroup);
    libraryLabel->setTextFormat(Qt::RichText);
    libraryLabel->setContextMenuPolicy(Qt::NoContextMenu);
    // Mouse and keyboard can follow the links but not select the text. A followed link arrives as
    // linkActivated with its href, which onLibraryLabelLinkActivated compares.
    libraryLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    libraryLayout->addWidget(iconLabel);
    libraryLayout->addWidget(libraryLabel, 1);

    auto *optionsGroup = new QGroupBox(upperCaseFirst(textForId(PreviewOptionsGroupTextId)), this);
    auto *optionsLayout = new QVBoxLayout(optionsGroup);
    optionsLayout->setAlignment(Qt::AlignTop);
    relatedFilesCheckBox = new QCheckBox(upperCaseFirst(textForId(RelatedFilesOptionTextId)), optionsGroup);
    relatedFilesCheckBox->setChecked(SettingsStore::boolValue(RelatedFilesKey));
    removeEmptyFoldersCheckBox =
        new QCheckBox(upperCaseFirst(textForId(RemoveEmptyFoldersOptionTextId)), optionsGroup);
    removeEmptyFoldersCheckBox->setChecked(SettingsStore::boolValue(RemoveEmptyFoldersKey));
    // Highlighting starts switched on each time; unlike the two options above it is neither read
    // from nor written to the settings.
    highlightCheckBox = new QCheckBox(upperCaseFirst(textForId(HighlightNewPathsTextId)), optionsGroup);
    highlightCheckBox->setChecked(true);
    optionsLayout->addWidget(relatedFilesCheckBox);
    optionsLayout->addWidget(removeEmptyFoldersCheckBox);
    optionsLayout->addWidget(highlightCheckBox);

    auto *previewGroup = new QGroupBox(upperCaseFirst(textForId(PreviewTreeGroupTextId)), this);
    auto *previewLayout = new QVBoxLayout(previewGroup);
    previewWidget = new FileSystemPreviewWidget(previewGroup);
    previewLayout->addWidget(previewWidget);

    duplicatesGroupBox = new QGroupBox(upperCaseFirst(textForId(DuplicatesFoundTextId)), this);
    auto *duplicatesLayout = new QVBoxLayout(duplicatesGroupBox);
    reviewDuplicatesCheckBox =
        new QCheckBox(upperCaseFirst(textForId(ReviewDuplicatesTextId)), duplicatesGroupBox);
    duplicatesLayout->addWidget(reviewDuplicatesCheckBox);
    // Stays hidden until updateGui finds duplicate groups in the plan.
    duplicatesGroupBox->hide();

    grid->addWidget(libraryGroup, 0, 0);
    grid->addWidget(optionsGroup, 0, 1);
    grid->addWidget(previewGroup, 1, 0, 1, 2);
    grid->addWidget(duplicatesGroupBox, 2, 0, 1, 2);
    // The row of the preview tree takes all the spare height.
    grid->setRowStretch(1, 1);

    // clicked is sent for the user's clicks but not for setChecked, so setting a box from code
    // does not redraw the page.
    for (QCheckBox *box :
         {relatedFilesCheckBox, removeEmptyFoldersCheckBox, highlightCheckBox, reviewDuplicatesCheckBox})
        connect(box, &QCheckBox::clicked, this, &AddToLibraryPreviewPage::updateGui);
    connect(libraryLabel, &QLabel::linkActivated, this,
            &AddToLibraryPreviewPage::onLibraryLabelLinkActivated);
}

ValidationResult AddToLibraryPreviewPage::validate()
{
    ValidationResult result;
    if (const QString root = rootNotFolderWarning(); !root.isEmpty())
        result.messages.append(ValidationMessage(Warning, root));
    if (const QString missing = missingTagWarning(); !missing.isEmpty())
        result.messages.append(ValidationMessage(Warning, missing));
    if (const QString deletions = wizard->deletionNote(); !deletions.isEmpty())
        result.messages.append(ValidationMessage(Warning, deletions));
    return result;
}

// Builds the warning from up to three sentences: how many files lack tags and where they would go,
// what moving does to their folders, and the advice to identify them first. Returns an empty text
// when there is no such file, no plan or no library.
QString AddToLibraryPreviewPage::missingTagWarning() const
{
    MusicLibraryProcessingData *data = wizard->processingData;
    if (missingTagCount <= 0 || !data || !wizard->library)
        return QString();
    // Their names in the library come from the tags they have: files of ripped albums without
    // tags go where the patterns put a file without artist and album, the root as a rule.
    const QString root = withTrailingSlash(wizard->library->rootPath);
    // A set, so that ten files bound for one folder count as one folder. With more than one folder
    // only their number is named.
    QSet<QString> folders;
    for (AudioFile *file : std::as_const(data->incompleteFiles))
        folders.insert(withTrailingSlash(parentPath(data->targetPaths.value(file))));
    QString where;
    if (folders.size() > 1) {
        where = textForId(UntaggedToFoldersTextId).arg(folders.size());
    } else {
        // Both paths end in a slash, so that "/music2/" is not taken for a folder below "/music/".
        // With the root "/music/" and the folder "/music/Unknown/" the text names "Unknown"; the
        // root itself leaves nothing and gets its own sentence, and a folder outside the root is
        // named in full.
        const QString folder = folders.isEmpty() ? root : *folders.cbegin();
        const QString below =
            folder.startsWith(root) ? withoutTrailingSlash(folder.mid(root.size())) : folder;
        where = below.isEmpty() ? textForId(UntaggedToRootTextId)
                                : textForId(UntaggedToFolderTextId).arg(visiblePath(below));
    }
    const int n = missingTagCount;
    QStringList sentences{upperCaseFirst(
        textForCount(n, MissingTagsWarningOneTextId, MissingTagsWarningTextId).arg(n).arg(where))};
    // Emptied folders are removed only when files are moved, and the box can still be ticked while
    // it is hidden for a copy, so both are checked.
    if (wizard->moveFiles && removeEmptyFoldersCheckBox->isChecked())
        sentences.append(textForCount(n, UntaggedFoldersRemovedOneTextId, UntaggedFoldersRemovedTextId));
    sentences.append(textForCount(n, IdentifyUntaggedFirstOneTextId, IdentifyUntaggedFirstTextId)
                         .arg(textForId(AutoTagActionTextId)));
    return sentences.join(QLatin1Char(' '));
}

// Looks upwards from the library's root for the first entry that exists and returns a warning if
// it is not a folder. With the root "/data/music/new" and a plain file "/data/music", the first
// step finds nothing and the second names "/data/music". A root that is not an absolute path is
// not judged.
QString AddToLibraryPreviewPage::rootNotFolderWarning() const
{
    if (!wizard->library || !isAbsolutePath(wizard->library->rootPath))
        return QString();
    // The nearest entry that exists on the way to the root must be a folder.
    for (QString path = wizard->library->rootPath; !path.isEmpty(); path = parentPath(path)) {
        const QFileInfo entry(path);
        // exists() follows links and is false for a link without a target. Such a link still
        // occupies the name, so it ends the search and is reported, whereas a link to a folder
        // passes isDir() below.
        if (!entry.exists() && !entry.isSymLink())
            continue;
        if (entry.isDir())
            return QString();
        return upperCaseFirst(
            textForId(RootNotFolderTextId)
                .arg(visiblePath(wizard->library->rootPath), visiblePath(path)));
    }
    // Nothing on the way exists, so there is no entry to name and no warning.
    return QString();
}

void AddToLibraryPreviewPage::updatePage(CommonDialogPage::UpdateReason)
{
    updateGui();
}

bool AddToLibraryPreviewPage::reviewDuplicates() const
{
    // isVisibleTo tells whether the box would show if this page did, so the answer also holds
    // while another page is in front. A tick left from an earlier plan does not count once the
    // group is hidden for want of duplicates. The cast is needed because isVisibleTo takes a
    // non-const widget.
    return reviewDuplicatesCheckBox->isVisibleTo(const_cast<AddToLibraryPreviewPage *>(this))
        && !duplicatesGroupBox->isHidden() && reviewDuplicatesCheckBox->isChecked();
}

void AddToLibraryPreviewPage::updateGui()
{
    MusicLibrary *library = wizard->library;
    // Hiding the box does not untick it: its state is still copied into addOptions below.
    removeEmptyFoldersCheckBox->setVisible(wizard->moveFiles);
    if (library) {
        // The name and the path are escaped, because the label reads rich text and a library
        // called "A & B <new>" would otherwise be taken for markup. All six values go into one
        // arg() call, so a "%2" inside a library's name is not replaced by a later value.
        const QString html =
            QStringLiteral("<b>%1:</b> %2<br/><b>%3:</b> <small>%4</small><br/><a "
                           "href='changeDestFolder'>%5</a><br/><a href='changeNamePattern'>%6</a>")
                .arg(upperCaseFirst(textForId(LibraryNameLabelTextId)), escapeXml(library->name),
                     upperCaseFirst(textForId(LibraryRootLabelTextId)),
                     escapeXml(visiblePath(library->rootPath)),
                     upperCaseFirst(textForId(ChangeLibraryLinkTextId)),
                     upperCaseFirst(textForId(ChangeNamingLinkTextId)));
        libraryLabel->setText(html);
        // The related files have a list of their own, so ticking the box redraws the tree from the
        // result at hand without a new run of the thread.
        QStringList paths = wizard->previewResult.libraryPaths;
        if (relatedFilesCheckBox->isChecked())
            paths += wizard->previewResult.relatedPaths;
        previewWidget->setPaths(paths, library->rootPath);
        // Cleared even when highlighting is off, so that unticking the box takes away the colors
        // set earlier.
        FileSystemPreviewWidget::clearItemColors(previewWidget->invisibleRootItem());
        if (highlightCheckBox->isChecked()) {
            const QColor deleted = colorSetting(QStringLiteral("colors/deleted"), QColor(0xbd, 0xbd, 0xbd));
            const QColor added = colorSetting(QStringLiteral("colors/modified"), QColor(0xff, 0xcd, 0xd2));
            // The deleted paths come first and the new ones second, so a path in both lists is
            // given the color for new paths last.
            for (const QString &path : std::as_const(wizard->previewResult.deletedPaths))
                previewWidget->setPathColor(path, deleted);
            for (const QString &path : std::as_const(wizard->previewResult.newPaths))
                previewWidget->setPathColor(path, added);
        }
    } else {
        libraryLabel->clear();
        previewWidget->clear();
    }
    // Copied on each call, with or without a library. Clicks on the check boxes lead here too,
    // which keeps the wizard's options in step with them.
    wizard->addOptions.move = wizard->moveFiles;
    wizard->addOptions.includeRelatedFiles = relatedFilesCheckBox->isChecked();
    wizard->addOptions.removeEmptyFolders = removeEmptyFoldersCheckBox->isChecked();

    // Reset first, so that without a plan the count is 0 and missingTagWarning stays silent. It is
    // settled before the signals below, so a receiver that validates the page sees the new count.
    missingTagCount = 0;
    if (MusicLibraryProcessingData *data = wizard->processingData) {
        duplicatesGroupBox->setVisible(!data->duplicateGroups.isEmpty());
        missingTagCount = int(data->incompleteFiles.size());
    } else {
        duplicatesGroupBox->hide();
    }
    Q_EMIT updateDialogButtons();
    Q_EMIT updateDialogGui();
}

// Puts the two options into the settings store and then writes the settings file. If the writing
// throws, the error is logged and the caller goes on; the store has the new values by then.
// Without a main window there is no file path to ask for, and only the store changes.
void AddToLibraryPreviewPage::storeOptions()
{
    SettingsStore::setValue(RelatedFilesKey,
                            relatedFilesCheckBox->isChecked() ? QStringLiteral("true")
                                                              : QStringLiteral("false"));
    SettingsStore::setValue(RemoveEmptyFoldersKey,
                            removeEmptyFoldersCheckBox->isChecked() ? QStringLiteral("true")
                                                                    : QStringLiteral("false"));
    try {
        if (IAppMainWindow *window = IAppMainWindow::instance())
            SettingsStore::saveFile(window->settingsFilePath());
    } catch (const Exception &) {
        Logger::error(PreviewOptionsNotSavedTextId);
    }
}

void AddToLibraryPreviewPage::onLibraryLabelLinkActivated(const QString &link)
{
    // The two names are the href values that updateGui puts into the label; any other link does
    // nothing.
    try {
        if (link == QLatin1String("changeDestFolder"))
            chooseLibrary();
        else if (link == QLatin1String("changeNamePattern"))
            editNamingPatterns();
    } catch (const Exception &) {
        // Already logged; the page stays as it was.
    }
    sendMouseMoveEvent(libraryLabel);
}

void AddToLibraryPreviewPage::chooseLibrary()
{
    LibraryChoiceDialog dialog(this);
    dialog.list->setCurrentLibrary(wizard->library);
    if (dialog.exec() != QDialog::Accepted)
        return;
    MusicLibrary *chosen = dialog.list->currentLibrary();
    // Choosing the library already in use needs no new plan, so the present preview stays.
    if (chosen == wizard->library)
        return;
    // The wizard's library must be changed before recreatePreview, which plans for that one. If
    // the run does not finish, the former library is put back, so that it still fits the plan and
    // the paths on show.
    MusicLibrary *previous = wizard->library;
    wizard->library = chosen;
    if (!recreatePreview())
        wizard->library = previous;
}

void AddToLibraryPreviewPage::editNamingPatterns()
{
    if (!wizard->library)
        return;
    LibraryEditorDialog dialog(wizard->library, this);
    dialog.setCurrentPage(QStringLiteral("renamingPage"), CommonDialogPage::Direct);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The library and the options are stored before the new preview is made, so a cancelled
    // preview does not undo the accepted edit.
    wizard->library->store();
    storeOptions();
    recreatePreview();
}

// Plans anew for the wizard's library and returns whether the run finished; only then are the plan
// and the lists replaced. After a cancelled run, just the queued calls between threads are
// delivered while waiting: a call the worker waits for can complete, but the queued deletion of
// the thread is not carried out meanwhile.
bool AddToLibraryPreviewPage::recreatePreview()
{
    // Parent of the thread: if the thread is still its child when this method ends, it is deleted
    // along with it.
    QObject owner;
    BufferedLogger log;
    auto *thread = new AddToLibraryCreatePreviewThread(wizard->library, &owner);
    thread->progressObject()->setStatusText(upperCaseFirst(textForId(CreatingPreviewTextId)));
    const bool finished = runProgressThread(thread, true, this);
    if (thread->failedToStart()) {
        // Nothing was looked at: the preview stays as it was, and the user learns why.
        showLogMessageDialog(&log, this);
    } else if (!finished) {
        // The runner detached it; its deletion is only queued. It reads the loaded files,
        // which must not go while it runs: it is waited for here, or, stuck in a call on a
        // share that does not answer, left to end by itself with the files held.
        thread->stopOrLeave([] { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); });
    } else {
        // The wizard becomes the plan's parent here, before the thread goes, so that the plan
        // outlives the thread. Both the plan and the result must be in place before updateGui,
        // which draws from the two together.
        wizard->setProcessingData(thread->takeProcessingData(wizard));
        wizard->previewResult = thread->takeResult();
        updateGui();
        Q_EMIT updateDialogGui();
    }
    // False makes chooseLibrary return to the former library.
    return finished;
}
