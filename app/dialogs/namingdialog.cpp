/*
 * Shows a pattern editor above a preview of the names it leads to, and gives subclasses the steps
 * to compute, check and finish a run. A change in the editor reaches updateGui(), which restarts
 * m_previewTimer, and the timeout calls the virtual updatePreview(). runBesideWindow() lets the
 * work fill the findings in m_found, and finishValidation() turns them into messages. OK stays
 * disabled while the timer or the work runs. For the run itself, closeForRun() saves and closes
 * the dialog, and finishRun() applies the operation and logs one summary.
 */
#include "app/dialogs/namingdialog.h"

#include <QApplication>
#include <QPointer>
#include <QDir>
#include <QThread>

#include <limits>
#include <memory>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/dialogs/combinedpatterneditorwidget.h"
#include "app/dialogs/filesystempreviewwidget.h"
#include "app/dialogs/namingtargets.h"
#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/filesystemoperation.h"
#include "app/operations/operation.h"
#include "app/operations/operationqueue.h"
#include "app/services/iappmainwindow.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/io/paths.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/progress/dialogsizehints.h"
#include "libgui/progress/progressdialog.h"

using namespace NamingTargets;

namespace {

// The pause after the last change of the pattern before the preview is computed again.
constexpr int PreviewDelayMs = 150;
// How often the dialog looks whether work left running still changes any of its files.
constexpr int LeftWorkPollMs = 200;

} // namespace

// The editor and the preview are put into layouts of this dialog, become its children and are
// deleted with it.
NamingDialog::NamingDialog(CombinedPatternEditorWidget *editor, const QString &iconName, const QString &title,
                           quint32 groupTextId, quint32 explanationTextId, QWidget *parent,
                           Qt::WindowFlags flags)
    : CommonDialog(parent, flags),
      m_editor(editor),
      m_preview(new FileSystemPreviewWidget)
{
    // Each change starts the pause anew: changes at 0, 100 and 200 ms give a single preview at
    // about 350 ms.
    m_previewTimer.setSingleShot(true);
    auto *layout = new QVBoxLayout;
    setContentLayout(layout);
    setWindowIcon(loadIcon(iconName));
    setWindowTitle(title);
    escapeMode = EscapeAsks;

    auto *patternGroup = new QGroupBox(upperCaseFirst(textForId(groupTextId)));
    auto *patternLayout = new QVBoxLayout(patternGroup);
    patternLayout->setAlignment(Qt::AlignTop);
    auto *explanation = new QLabel(upperCaseFirst(textForId(explanationTextId)));
    explanation->setWordWrap(true);
    patternLayout->addWidget(explanation);
    patternLayout->addSpacing(14);
    m_editor->setMinimumWidth(400);
    connect(m_editor, &CombinedPatternEditorWidget::patternChanged, this, &NamingDialog::updateGui);
    patternLayout->addWidget(m_editor);
    layout->addWidget(patternGroup);

    auto *previewGroup = new QGroupBox(upperCaseFirst(textForId(PreviewTitleTextId)));
    auto *previewLayout = new QVBoxLayout(previewGroup);
    m_preview->setMinimumSize(400, 400);
    previewLayout->addWidget(m_preview);
    layout->addWidget(previewGroup);

    // The slot is virtual: the first timeout comes after the subclass is complete.
    connect(&m_previewTimer, &QTimer::timeout, this, &NamingDialog::updatePreview);
    m_previewTimer.start(PreviewDelayMs);
    // Only the interval is set here; updateDialogButtons() starts and stops this timer as
    // m_changing fills and empties.
    m_changingPoll.setInterval(LeftWorkPollMs);
    connect(&m_changingPoll, &QTimer::timeout, this, [this] {
        // Asks about the files noted by the last validation. During a computation the refresh
        // waits, since finishValidation() would then only mark the result invalid.
        if (!m_computing && filesChangedByLeftWork(m_changing).isEmpty())
            updateDialogGui();
    });
}

NamingDialog::~NamingDialog() = default;

QSize NamingDialog::sizeHint() const
{
    return wideDialogSizeHint();
}

// The first entry is the mode, then one entry follows for each level. The null character keeps the
// parts apart: without it the parts "a", "b" and the single part "ab" would compare equal, and a
// change from one to the other would go unnoticed.
QStringList NamingDialog::editedState() const
{
    const NamingPattern pattern = m_editor->pattern();
    QStringList state{pattern.isSimple ? QStringLiteral("simple") : QStringLiteral("advanced")};
    for (const QStringList &level : pattern.levels)
        state.append(level.join(QChar(0)));
    return state;
}

// Before the first show there is no state to compare with, and the answer is true.
bool NamingDialog::hasChanges() const
{
    return !m_shownState || editedState() != *m_shownState;
}

void NamingDialog::showEvent(QShowEvent *event)
{
    // The subclass has loaded the stored pattern by now; a later show keeps the first state.
    if (!m_shownState)
        m_shownState = editedState();
    CommonDialog::showEvent(event);
}

void NamingDialog::updateGui()
{
    m_previewTimer.start(PreviewDelayMs);
    // What a computation under way finds is validated once it ends.
    if (!m_computing)
        updateDialogGui();
}

void NamingDialog::updateDialogButtons()
{
    // The base class decides first. What follows only takes OK away, so in the other order the
    // base class could enable it again.
    CommonDialog::updateDialogButtons();
    if (m_previewTimer.isActive() || m_computing)
        okButton->setEnabled(false);
    // A poll already running is left alone: a restart would put off its timeout, and calls coming
    // closer together than the interval would keep it from ever firing.
    if (m_changing.isEmpty())
        m_changingPoll.stop();
    else if (!m_changingPoll.isActive())
        m_changingPoll.start();
}

// Without a main window or a QApplication, or on a thread other than the application's, the work
// runs in place and gets a null counter, which it has to accept. Otherwise it runs with a progress
// display and may outlast this call, so it must not rely on anything that ends with the dialog.
WorkOutcome NamingDialog::runBesideWindow(const std::function<void(NamingFindings &, LinearProgressObject *)> &work,
                                          qsizetype steps, const QList<AudioFile *> &files)
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    IAppMainWindow *window = IAppMainWindow::instance();
    if (!window || !application || QThread::currentThread() != application->thread()) {
        m_found.endedRenames = HalfDoneRenames::endAll();
        work(m_found, nullptr);
        followEndedRenames(m_found.endedRenames);
        return WorkOutcome::Finished;
    }
    // Raised before the wait, so that updateGui(), updateDialogButtons() and finishValidation()
    // hold back if they are called during it.
    m_computing = true;
    okButton->setEnabled(false);
    // The work fills this shared object instead of m_found. Work left running can thus go on
    // writing while the dialog uses fresh findings of its own.
    const auto found = std::make_shared<NamingFindings>(std::move(m_found));
    m_found = NamingFindings();
    IAudioFileModel *model = window->model();
    const QPointer<AudioFileModelData> store = model ? model->modelData() : nullptr;
    const auto held = std::make_shared<bool>(false);
    BufferedLogger log;
    // The step count is cut to the range of int: 3000000000 becomes 2147483647 instead of wrapping
    // to a negative number. The progress display belongs to this dialog only while the dialog is
    // visible.
    const WorkOutcome outcome = runOwnedWorkWithProgress(
        [work, found](ProgressObject *, LinearProgressObject *counter) {
            found->endedRenames = HalfDoneRenames::endAll();
            work(*found, counter);
        },
        int(std::min<qsizetype>(steps, std::numeric_limits<int>::max())),
        upperCaseFirst(textForId(LookingAtTargetsTextId)), isVisible() ? this : window->dialogParent(),
        [store, files, held](const std::shared_ptr<BufferedLogger> &) {
            // The flag is set once the files have been held, so nothing is released here that was
            // not held. The store is a QPointer and reads as null if the model data has been
            // deleted by then.
            if (store && *held)
                store->releaseHeldAudioFiles(files);
        });
    if (outcome == WorkOutcome::LeftRunning) {
        // Its findings stay its own; the files it reads stay while it may read them.
        if (store) {
            store->holdAudioFiles(files);
            *held = true;
        }
    } else if (outcome == WorkOutcome::NotStarted) {
        // Not a cancel of the user's: nothing was looked at, and the user learns why.
        m_found = std::move(*found);
        window->showLogMessages(&log);
    } else {
        m_found = std::move(*found);
        followEndedRenames(m_found.endedRenames);
    }
    // Has to be cleared before updateDialogButtons(), which disables OK as long as it is set.
    m_computing = false;
    // OK as the last validation left it: a run cancelled before it began keeps the dialog.
    updateDialogButtons();
    return outcome;
}

// The separator follows each level, the last one too: the levels "a", "b" and "c" alone, with "/"
// as separator, give "ab/c/". Spaces are trimmed at the ends of a level, not between its parts.
QString NamingDialog::patternText(const QString &levelSeparator) const
{
    QString text;
    for (const QStringList &level : m_editor->pattern().levels)
        text += level.join(QString()).trimmed() + levelSeparator;
    return text;
}

// Findings also hold the folder obstacles already looked up, so starting afresh makes
// checkTargetFolder() ask about each folder again instead of using an old answer.
void NamingDialog::startComputation()
{
    m_found = NamingFindings();
}

// Looks at the folder that is to contain the target and notes what stands in the way. The answer
// is kept under the folder's key even when it is None, so 500 targets in one folder cost one call
// of folderObstacle(). The trailing slash goes first, so a target written with or without it asks
// about the same folder.
void NamingFindings::checkTargetFolder(const QString &target, const QString &shown, FolderCaseRules &folderRules)
{
    const QString folder = parentPath(withoutTrailingSlash(target));
    const QString key = folderRules.key(folder);
    auto it = obstacles.constFind(key);
    if (it == obstacles.cend())
        it = obstacles.insert(key, folderObstacle(folder));
    if (it->kind == FolderObstacle::None)
        return;
    blockedPaths.insert(shown);
    // Only the first obstacle of each of the two groups is kept, because finishValidation() shows
    // one message for each; blockedPaths still collects all the targets concerned.
    FolderObstacle &first = it->kind == FolderObstacle::LevelNotAFolder ? levelObstacle : writeObstacle;
    if (first.kind == FolderObstacle::None)
        first = *it;
}

// Adds messages to the result and may set valid to false, but never to true, so a refusal by the
// caller stands. The message on the effect of the run comes last and is added whether or not there
// are findings.
void NamingDialog::finishValidation(ValidationResult &result, quint32 whatTextId, quint32 followsTextId,
                                    const QList<AudioFile *> &files) const
{
    // The findings are being made beside the window: they are validated once they are complete.
    if (m_computing) {
        result.valid = false;
        return;
    }
    // Kept beyond this call: updateDialogButtons() runs the poll as long as the list has entries,
    // and the poll asks about these files.
    m_changing = filesChangedByLeftWork(files);
    if (!m_changing.isEmpty())
        result.messages.append(ValidationMessage(
            Error, upperCaseFirst(fillPlaceholders(textForId(FilesChangedByLeftWorkTextId),
                                                   {QString::number(m_changing.size())}))));
    if (!m_found.highlightedPaths.isEmpty())
        result.messages.append(ValidationMessage(Warning, upperCaseFirst(textForId(CollisionWarningTextId))));
    if (!m_found.keptPaths.isEmpty())
        result.messages.append(ValidationMessage(Warning, upperCaseFirst(textForId(NoNameWarningTextId))));
    if (!m_found.shortenedPaths.isEmpty())
        result.messages.append(ValidationMessage(Warning, upperCaseFirst(textForId(ShortenedWarningTextId))));
    if (!m_found.respelt.first.isEmpty())
        result.messages.append(ValidationMessage(
            Info,
            upperCaseFirst(fillPlaceholders(
                textForId(RespeltFolderInformationTextId),
                {visiblePath(m_found.respelt.first), visiblePath(m_found.respelt.second)}))));
    if (m_found.levelObstacle.kind != FolderObstacle::None)
        result.messages.append(ValidationMessage(
            Warning, upperCaseFirst(fillPlaceholders(textForId(LevelNotAFolderWarningTextId),
                                                     {visiblePath(m_found.levelObstacle.path)}))));
    if (m_found.writeObstacle.kind != FolderObstacle::None)
        result.messages.append(ValidationMessage(
            Warning, upperCaseFirst(fillPlaceholders(
                         textForId(FolderNotWritableWarningTextId),
                         {visiblePath(m_found.writeObstacle.path), m_found.writeObstacle.reason}))));
    result.messages.append(ValidationMessage(
        Info,
        upperCaseFirst(
            textForId(EffectInformationTextId).arg(textForId(whatTextId), textForId(followsTextId)))));
    // Messages the caller had added before are looked at as well. Of those added here, only the
    // one on files still being changed is an Error; warnings and information leave valid as it is.
    for (const ValidationMessage &message : std::as_const(result.messages)) {
        if (message.level == Error)
            result.valid = false;
    }
}

// Returns false, with the dialog still open and no settings stored, when the modified files were
// not saved first. After true the dialog is closed and the caller can start the run.
bool NamingDialog::closeForRun(const QList<AudioFile *> &files, BufferedLogger &logger,
                               quint32 settingsFailedTextId, const std::function<void()> &storeSettings)
{
    if (!saveModifiedFirst(files, windowTitle())) {
        // A save cancelled may go on with some of the files: OK waits for it, and says so.
        updateDialogGui();
        return false;
    }
    // The qualified call runs QDialog's own accept() and no override, which could lead back here.
    QDialog::accept();
    storeSettings();
    // Written after storeSettings(), so that the file includes what it stored. An Exception from
    // the write is logged and does not stop the run; without a main window no file is written.
    try {
        if (IAppMainWindow *window = IAppMainWindow::instance())
            SettingsStore::saveFile(window->settingsFilePath());
    } catch (const Exception &) {
        Logger::error(settingsFailedTextId);
    }
    logger.clear();
    return true;
}

// Compares cleaned paths, so "a//b" and "a/b" count as the same target and give no warning. A file
// missing from either hash yields an empty path and is passed over.
void NamingDialog::reportTargetsTaken(const QList<AudioFile *> &files,
                                      const QHash<AudioFile *, QString> &shown,
                                      const QHash<AudioFile *, QString> &used)
{
    for (AudioFile *file : files) {
        const QString before = QDir::cleanPath(shown.value(file));
        const QString now = QDir::cleanPath(used.value(file));
        if (!before.isEmpty() && !now.isEmpty() && before != now)
            Logger::warning(TargetTakenMeanwhileTextId,
                            {QDir::toNativeSeparators(before), QDir::toNativeSeparators(now)});
    }
}

// Takes over the operation, which is either handed to the queue or deleted here, so the caller
// must not use it afterwards. fileSystem may be null, which counts as nothing planned.
void NamingDialog::finishRun(Operation *operation, FileSystemOperation *fileSystem, BufferedLogger &logger,
                             qsizetype fileCount, const RunTexts &texts, qsizetype keptCount, qsizetype skipped)
{
    IAppMainWindow *window = IAppMainWindow::instance();
    // Read before the operation is applied, when it is the planned number; the same call
    // afterwards gives the number done.
    const qsizetype planned = fileSystem ? fileSystem->fileCount() : 0;
    qsizetype failed = skipped;
    bool canceled = false;
    qsizetype done = 0;
    // One box for the run: the failures of its steps and the run's own summary together.
    if (window && window->operationQueue() && fileSystem && !fileSystem->actions().isEmpty()) {
        window->operationQueue()->applyReportedByCaller(operation);
        done = fileSystem->fileCount();
        // With 1 file skipped, 9 planned and 6 done, failed becomes 1 + 3 = 4.
        failed += planned - done;
        canceled = fileSystem->wasCanceled();
        // Undo takes back what was done, and says so.
        if (canceled)
            operation->recount(done);
    } else {
        // Nothing to do on disk: no undo step that does nothing.
        delete operation;
    }

    // One text is chosen, and the order decides: a cancel goes before errors, and a cancel text
    // whose id is 0 is passed over. After a delete above, canceled is still false, so fileSystem
    // is not touched again. With 10 files, 3 of them kept and no error logged, someKept gets 7 and
    // 3. With an error logged, 4 failed of 10 and 6 done, someFailed gets 6 and 10.
    const int n = int(fileCount);
    // A step left waiting for the disk is named: until it ends, the disk may show it made.
    if (canceled && texts.canceledWaiting && !fileSystem->leftRunningPath().isEmpty())
        Logger::logToAll(LogMessage(texts.canceledWaiting, Warning,
                                    {int(done), QDir::toNativeSeparators(fileSystem->leftRunningPath())}));
    else if (canceled && texts.canceled)
        Logger::logToAll(LogMessage(texts.canceled, Warning, {int(done)}));
    else if (logger.lastError().level == NoLevel && keptCount > 0 && texts.someKept)
        Logger::logToAll(LogMessage(texts.someKept, Info, {int(fileCount - keptCount), int(keptCount)}));
    else if (logger.lastError().level == NoLevel)
        Logger::logToAll(LogMessage(texts.done, Info, {n}));
    else if (failed >= fileCount)
        Logger::logToAll(LogMessage(texts.noneDone, Error, {n}));
    else
        Logger::logToAll(LogMessage(texts.someFailed, Error, {int(done), n}));
    // Comes after the summary is logged, so the box can include it. Without a window the summary
    // is logged but no box appears.
    if (window)
        window->showLogMessages(&logger);
}
