#include "app/dialogs/copymovedialog.h"

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <optional>

#include "app/dialogs/filesystempreviewwidget.h"
#include "app/dialogs/folderpatterneditorwidget.h"
#include "app/dialogs/namingtargets.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/compoundoperation.h"
#include "app/operations/filesystemoperation.h"
#include "app/operations/movefilesoperation.h"
#include "app/operations/operationqueue.h"
#include "app/services/iappmainwindow.h"
#include "app/tagscript/namingpattern.h"
#include "app/tagscript/patterncleanup.h"
#include "app/tagscript/scriptvariables.h"
#include "app/tagscript/tagscript.h"
#include "libcore/text/counttext.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/io/paths.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/textmatching.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiofile.h"

using namespace NamingTargets;

namespace {

const QString pathKeyName = QStringLiteral("copyMoveDialog/path");
const QString patternKeyName = QStringLiteral("copyMoveDialog/pattern");

} // namespace

CopyMoveDialog::CopyMoveDialog(bool copy, QWidget *parent, Qt::WindowFlags flags)
    : NamingDialog(new FolderPatternEditorWidget(true),
                   copy ? QStringLiteral("copyToFolder") : QStringLiteral("moveToFolder"),
                   upperCaseFirst(textForId(copy ? CopyTitleTextId : MoveTitleTextId)),
                   CopyMovePatternGroupTextId, CopyMoveExplanationTextId, parent, flags),
      m_copy(copy)
{
    patternEditor()->setRootPath(SettingsStore::value(pathKeyName));
    patternEditor()->setPattern(loadNamingPattern(patternKeyName));
    updateDialogGui();
}

CopyMoveDialog::~CopyMoveDialog() = default;

FolderPatternEditorWidget *CopyMoveDialog::patternEditor() const
{
    return static_cast<FolderPatternEditorWidget *>(combinedEditor());
}

QStringList CopyMoveDialog::editedState() const
{
    return NamingDialog::editedState() << patternEditor()->rootPath();
}

QString CopyMoveDialog::patternText() const
{
    return NamingDialog::patternText(QStringLiteral("/"));
}

QString CopyMoveDialog::targetFolder(AudioFile *file, TsExpression *expression, const QString &root,
                                     bool *shortened)
{
    QString folder = evaluateToFileName(expression, file);
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    folder = withoutTrailingSlash(folder);
    if (SettingsStore::boolValue(QStringLiteral("fileNaming/trimSeparators")))
        folder = cleanUpPatternResult(folder, true);
    // Values like ".." must not lead out of the root folder, a level that comes out empty,
    // blank or only dots is left out, and none is hidden or too long.
    folder = usablePatternFolder(folder, shortened);
    if (!root.isEmpty())
        folder = withTrailingSlash(root) + folder;
    return sanitizePath(folder);
}

QHash<AudioFile *, QString> CopyMoveDialog::computeTargets(bool withRoot, bool *canceled)
{
    // The computation owns all it uses: it may be left running behind the dialog.
    const auto parent = std::make_shared<QObject>();
    TsExpression *expression = parseTagScript(patternText(), parent.get());
    resetScriptCounters();
    startComputation();
    m_order = filesInOrder(currentSelection());
    const QString root = patternEditor()->rootPath();
    const QString prefix = withRoot ? QString() : withTrailingSlash(root);
    const QString targetRoot = withRoot ? root : QString();
    struct Computed {
        QHash<AudioFile *, QString> result;
        std::optional<Exception> failure;
        // Whether the root exists, for the validation, is asked with the targets.
        bool rootFound = true;
    };
    const auto computed = std::make_shared<Computed>();
    m_found.rules = std::make_unique<FolderCaseRules>();
    // The disk is asked beside the window: a share may answer slowly.
    const WorkOutcome outcome = runBesideWindow(
        [parent, expression, files = m_order, copy = m_copy, root, prefix, targetRoot,
         computed](NamingFindings &found, LinearProgressObject *counter) {
            // Its own numbering: one left running never counts in another's.
            const ScriptCounterScope numbering;
            if (isAbsolutePath(root))
                computed->rootFound = QFileInfo::exists(withoutTrailingSlash(root));
            try {
                targetsOnDisk(files, copy, expression, prefix, root, targetRoot, found, counter, &computed->result);
            } catch (const Exception &e) {
                computed->failure = e;
            }
        },
        m_order.size(), m_order);
    if (canceled)
        *canceled = outcome != WorkOutcome::Finished;
    // Left running, it found nothing that counts.
    if (outcome == WorkOutcome::LeftRunning)
        return {};
    if (outcome == WorkOutcome::Finished) {
        m_rootAsked = root;
        m_rootFound = computed->rootFound;
    }
    if (computed->failure)
        throw *computed->failure;
    return computed->result;
}

void CopyMoveDialog::targetsOnDisk(const QList<AudioFile *> &files, bool copy, TsExpression *expression,
                                   const QString &prefix, const QString &root, const QString &targetRoot,
                                   NamingFindings &found, LinearProgressObject *counter,
                                   QHash<AudioFile *, QString> *targets)
{
    QHash<AudioFile *, QString> &result = *targets;
    // Each folder compares names by its own file system's rule, asked once per computation.
    FolderCaseRules &rules = *found.rules;
    QSet<QString> taken;
    // Where folders fold case, a level is spelt as the disk holds it, or as this run first spelt
    // it: the disk would put every spelling into that one folder, and the preview and the
    // report show it so. By the key of the level's full path.
    QHash<QString, QString> spellings;
    const qsizetype rootLevels = withTrailingSlash(root).split(QLatin1Char('/')).size() - 1;
    const auto spelt = [&](const QString &folder) {
        const QString full = prefix + folder;
        QStringList levels = full.split(QLatin1Char('/'));
        for (qsizetype i = rootLevels; i < levels.size(); ++i) {
            if (levels.at(i).isEmpty())
                continue;
            const QString level = levels.mid(0, i + 1).join(QLatin1Char('/'));
            const QString key = rules.key(level);
            auto it = spellings.constFind(key);
            if (it == spellings.cend())
                it = spellings.insert(key, rules.storedName(level));
            if (*it != levels.at(i) && found.respelt.first.isEmpty()) {
                found.respelt.first = level;
                found.respelt.second = withTrailingSlash(parentPath(level)) + *it;
            }
            levels[i] = *it;
        }
        return levels.join(QLatin1Char('/')).mid(prefix.size());
    };
    for (AudioFile *file : files) {
        if (counter && counter->isCanceled())
            return;
        bool shortened = false;
        const QString folder = spelt(targetFolder(file, expression, targetRoot, &shortened));
        const QString name = QFileInfo(withoutTrailingSlash(file->filePath())).fileName();
        const QString base = folder.isEmpty() ? name : withTrailingSlash(folder) + name;
        // A copy never lands on an existing file, not even its own source.
        const FreeName free = freeName(base, prefix, file->filePath(), !copy, taken, rules);
        result.insert(file, free.candidate);
        if (shortened)
            found.shortenedPaths.insert(free.candidate);
        if (free.number > 1) {
            found.highlightedPaths.insert(base);
            found.highlightedPaths.insert(free.candidate);
        }
        const QString full = prefix + free.candidate;
        // A move onto itself needs nothing of its folder.
        if (copy || full != file->filePath())
            found.checkTargetFolder(full, free.candidate, rules);
        taken.insert(free.key);
        if (counter)
            counter->advance(1);
    }
}

void CopyMoveDialog::updatePreview()
{
    // Asked again while the last computation is under way: once it has ended.
    if (computing()) {
        previewTimer()->start();
        return;
    }
    m_previewPaths.clear();
    preview()->clear();
    try {
        bool canceled = false;
        const QHash<AudioFile *, QString> targets = computeTargets(false, &canceled);
        // A computation the user cancelled shows nothing.
        if (canceled) {
            updateDialogGui();
            return;
        }
        for (AudioFile *file : std::as_const(m_order))
            m_previewPaths.append(targets.value(file));
        preview()->setPaths(m_previewPaths, patternEditor()->rootPath(), std::move(m_found.rules));
        FileSystemPreviewWidget::clearItemColors(preview()->invisibleRootItem());
        for (const QString &path : std::as_const(m_found.shortenedPaths))
            preview()->setPathColor(path, shortenedNameColor());
        for (const QString &path : std::as_const(m_found.highlightedPaths))
            preview()->setPathColor(path, collisionColor());
        for (const QString &path : std::as_const(m_found.blockedPaths))
            preview()->setPathColor(path, blockedColor());
    } catch (const Exception &) {
        // The validation reports the pattern.
    }
    updateDialogGui();
}

ValidationResult CopyMoveDialog::validate()
{
    ValidationResult result;
    const QString root = patternEditor()->rootPath();
    if (root.isEmpty())
        result.messages.append(ValidationMessage(Error, upperCaseFirst(textForId(CopyMoveNoRootTextId))));
    else if (!isAbsolutePath(root))
        result.messages.append(
            ValidationMessage(Error, upperCaseFirst(textForId(CopyMoveRelativeRootTextId))));
    else if (root == m_rootAsked && !m_rootFound)
        result.messages.append(ValidationMessage(Info, upperCaseFirst(textForId(CopyMoveMissingRootTextId))));
    try {
        QObject parent;
        parseTagScript(patternText(), &parent);
    } catch (const Exception &e) {
        result.messages.append(ValidationMessage(Error, e.message()));
    }
    finishValidation(result, m_copy ? quint32(CopyingTextId) : quint32(RenamingOrMovingTextId),
                     m_copy ? quint32(CopiesNotListedTextId) : quint32(NewPathsShownTextId), m_order);
    return result;
}

void CopyMoveDialog::accept()
{
    IAppMainWindow *window = IAppMainWindow::instance();
    BufferedLogger logger;
    // The targets as the preview showed them, to name those another program took since.
    QHash<AudioFile *, QString> shown;
    for (qsizetype i = 0; i < m_order.size() && i < m_previewPaths.size(); ++i)
        shown.insert(m_order.at(i), withTrailingSlash(patternEditor()->rootPath()) + m_previewPaths.at(i));
    QHash<AudioFile *, QString> targets;
    if (computing())
        return;
    try {
        bool canceled = false;
        targets = computeTargets(true, &canceled);
        // Cancelled: the dialog stays.
        if (canceled)
            return;
    } catch (const Exception &) {
        Logger::error(CopyMoveTargetsFailedTextId);
        if (window)
            window->showLogMessages(&logger);
        return;
    }
    if (!closeForRun(m_order, logger, CopyMoveSettingsNotSavedTextId, [this] {
            SettingsStore::setValue(pathKeyName, patternEditor()->rootPath());
            saveNamingPattern(patternEditor()->pattern(), patternKeyName);
        }))
        return;
    reportTargetsTaken(m_order, shown, targets);

    const AudioFileSelection selection = currentSelection();
    CompoundOperation *operation = nullptr;
    FileSystemOperation *fileSystem = nullptr;
    MoveFilesOperation *move = nullptr;
    if (m_copy) {
        operation = new CompoundOperation;
        fileSystem = new FileSystemOperation;
        operation->addOperation(fileSystem);
    } else {
        move = new MoveFilesOperation(selection);
        operation = move;
        fileSystem = move->fileSystemOperation();
    }
    // What the steps need of the disk is asked beside the window; the steps are made here,
    // with the new files, which belong to this thread. The check owns all it uses: it may be
    // left running after a cancel.
    struct Planned {
        AudioFile *file;
        QString target;
        QStringList folders; // to be made first, outermost first
    };
    struct Plan {
        QList<Planned> planned;
        qsizetype vanished = 0;
        qsizetype stayed = 0;
    };
    const auto plan = std::make_shared<Plan>();
    const WorkOutcome checked = runBesideWindow(
        [plan, files = m_order, targets, copy = m_copy](NamingFindings &, LinearProgressObject *counter) {
            QSet<QString> createdFolders;
            FolderCaseRules rules;
            for (AudioFile *file : files) {
                if (counter && counter->isCanceled())
                    return;
                if (counter)
                    counter->advance(1);
                const QString target = targets.value(file);
                if (target.isEmpty())
                    continue;
                // A move onto itself is no step: the file and its row stay as they are, and the
                // report does not count it as moved.
                if (!copy && target == file->filePath()) {
                    ++plan->stayed;
                    continue;
                }
                // A file gone from disk meanwhile has nothing to carry: no folder is made for it.
                const QFileInfo source(withoutTrailingSlash(file->filePath()));
                if (!source.exists() && !source.isSymLink()) {
                    Logger::error(copy ? CopySourceMissingTextId : MoveSourceMissingTextId,
                                  {QDir::toNativeSeparators(file->filePath())});
                    ++plan->vanished;
                    continue;
                }
                Planned step{file, target, {}};
                const QString folder = parentPath(target);
                for (qsizetype slash = folder.indexOf(QLatin1Char('/'));;
                     slash = folder.indexOf(QLatin1Char('/'), slash + 1)) {
                    const QString prefix = withTrailingSlash(slash < 0 ? folder : folder.left(slash));
                    const QString key = rules.key(prefix);
                    if (!withoutTrailingSlash(prefix).isEmpty() && !isRootPath(prefix)
                        && !createdFolders.contains(key) && !rules.exists(prefix)) {
                        step.folders.append(prefix);
                        createdFolders.insert(key);
                    }
                    if (slash < 0)
                        break;
                }
                plan->planned.append(step);
            }
        },
        m_order.size(), m_order);
    // Cancelled before anything was done.
    if (checked != WorkOutcome::Finished) {
        delete operation;
        return;
    }
    const QList<Planned> &planned = plan->planned;
    const qsizetype vanished = plan->vanished;
    const qsizetype stayed = plan->stayed;
    for (const Planned &step : std::as_const(planned)) {
        for (const QString &folder : step.folders)
            fileSystem->addCreateFolder(folder);
        if (m_copy)
            fileSystem->addCopyFile(step.file->filePath(), step.target);
        else
            move->addMove(step.file, cloneAt(step.file, step.target));
    }
    const qsizetype n = m_order.size();
    if (m_copy)
        operation->setCountedDescription(CopyDescriptionOneTextId, CopyDescriptionTextId, n);
    else
        operation->setCountedDescription(MoveDescriptionOneTextId, MoveDescriptionTextId, n);
    const RunTexts texts = m_copy ? RunTexts{countTextId(n, CopyDoneOneTextId, CopyDoneTextId), CopyFailedTextId,
                                             countTextId(n, CopyNoneDoneOneTextId, CopyNoneDoneTextId), 0,
                                             CopyCanceledTextId, CopyCanceledWaitingTextId}
                                  : RunTexts{countTextId(n, MoveDoneOneTextId, MoveDoneTextId), MoveFailedTextId,
                                             countTextId(n, MoveNoneDoneOneTextId, MoveNoneDoneTextId),
                                             MoveDoneSomeStayedTextId, MoveCanceledTextId, MoveCanceledWaitingTextId};
    finishRun(operation, fileSystem, logger, n, texts, stayed, vanished);
}
