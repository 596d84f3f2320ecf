/*
 * Turns the naming pattern into a new path for each selected file, previews the paths and, on
 * accept, hands the moves to an operation. updatePreview and accept both go through
 * computeTargets, which parses the pattern, evaluates it beside the window and leaves the paths in
 * m_targets, the file order in m_order and the paths to colour in m_found. Accept computes again
 * instead of reusing the previewed paths, because the disk may have changed since. Both callers
 * check computing() first, so that two computations never fill these members at once.
 */
#include "app/dialogs/renamedialog.h"

#include <QFileInfo>

#include <memory>
#include <optional>

#include "app/dialogs/filepatterneditorwidget.h"
#include "app/dialogs/filesystempreviewwidget.h"
#include "app/dialogs/namingtargets.h"
#include "app/operations/audiofileselection.h"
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

// The constructor loads the pattern under this key and accept saves it there, so both must use the
// same one.
const QString patternKey = QStringLiteral("renameDialog/pattern");

} // namespace

RenameDialog::RenameDialog(QWidget *parent, Qt::WindowFlags flags)
    : NamingDialog(new FilePatternEditorWidget, QStringLiteral("rename"),
                   upperCaseFirst(textForId(RenameTitleTextId)), RenamePatternGroupTextId,
                   RenameExplanationTextId, parent, flags)
{
    // The stored pattern goes in first, so that the GUI update after it already sees it.
    patternEditor()->setPattern(loadNamingPattern(patternKey));
    updateDialogGui();
}

RenameDialog::~RenameDialog() = default;

FilePatternEditorWidget *RenameDialog::patternEditor() const
{
    // The cast is unchecked. It holds because the constructor gives the base a
    // FilePatternEditorWidget; another editor there would make it undefined behaviour.
    return static_cast<FilePatternEditorWidget *>(combinedEditor());
}

QString RenameDialog::patternText() const
{
    // The base has to be named, as this class's own patternText hides the one that takes an
    // argument.
    return NamingDialog::patternText(QString());
}

// Evaluates the script, trims the result if asked, rejects an unusable name and only then adds the
// suffix, so the check sees the pattern's text alone. An empty return means that the pattern gives
// no name: computeTargets then keeps the path and renamedFileName the old file name.
QString RenameDialog::targetPath(AudioFile *file, const QString &path, TsExpression *expression,
                                 bool withFolder, bool trim, bool *shortened)
{
    QString name = evaluateToFileName(expression, file);
    if (trim)
        name = cleanUpPatternResult(name, false);
    // A name that comes out empty, blank or only dots would hide the file: there is none.
    if (!isUsablePatternName(name))
        return QString();
    // The slash goes first because QFileInfo sees an empty file name, and so no suffix, in a path
    // that ends in one. Only the part after the last dot counts: "a.tar.gz" gives "gz".
    const QString suffix = QFileInfo(withoutTrailingSlash(path)).suffix();
    name = patternFileName(name, suffix, shortened);
    return withFolder ? withTrailingSlash(parentPath(path)) + name : name;
}

QString RenameDialog::renamedFileName(AudioFile *file, const QString &path, TsExpression *expression, bool trim)
{
    const QString name = targetPath(file, path, expression, false, trim);
    return name.isEmpty() ? fileName(path) : name;
}

bool RenameDialog::computeTargets()
{
    // The computation owns all it uses: it may be left running behind the dialog.
    const auto parent = std::make_shared<QObject>();
    // Parsing may throw, so it comes before the members are cleared. The expression hangs on
    // parent, which the lambda captures as well; without that the raw pointer would dangle in work
    // that outlives this call.
    TsExpression *expression = parseTagScript(patternText(), parent.get());
    resetScriptCounters();
    m_targets.clear();
    m_order.clear();
    startComputation();
    const QList<QPair<AudioFile *, QString>> files = filesWithPaths(currentSelection());
    QList<AudioFile *> read;
    read.reserve(files.size());
    for (const auto &entry : files)
        read.append(entry.first);
    // Read once here, so that all files of one run are treated alike.
    const bool trim = SettingsStore::boolValue(QStringLiteral("fileNaming/trimSeparators"));
    // Results are gathered apart from the members, because the work may outlive this call. They
    // reach m_targets and m_order only once it has ended.
    struct Computed {
        QHash<AudioFile *, QString> targets;
        QList<AudioFile *> order;
        std::optional<Exception> failure;
    };
    const auto computed = std::make_shared<Computed>();
    // Each folder compares names by its own file system's rule, asked once per computation.
    // The disk is asked beside the window: a share may answer slowly.
    m_found.rules = std::make_unique<FolderCaseRules>();
    const WorkOutcome outcome = runBesideWindow(
        [parent, expression, files, trim, computed](NamingFindings &found, LinearProgressObject *counter) {
            // Its own numbering: one left running never counts in another's.
            const ScriptCounterScope numbering;
            FolderCaseRules &rules = *found.rules;
            // Keys of the paths already given out in this run. They are made by the folder's rule,
            // so names that differ in case only collide where the folder ignores case.
            QSet<QString> taken;
            taken.reserve(files.size());
            computed->order.reserve(files.size());
            computed->targets.reserve(files.size());
            try {
                for (const auto &[file, path] : files) {
                    // Stopping here leaves the results of the files handled so far and nothing for
                    // the rest.
                    if (counter && counter->isCanceled())
                        return;
                    // Appended before the evaluation, which may throw: after a failure the last
                    // file in the order has no target.
                    computed->order.append(file);
                    bool shortened = false;
                    const QString wanted = targetPath(file, path, expression, true, trim, &shortened);
                    if (wanted.isEmpty()) {
                        // Without a name from the pattern the file keeps its own.
                        computed->targets.insert(file, path);
                        found.keptPaths.insert(path);
                        // A kept name counts as taken too. If one file keeps "a.flac", a later
                        // file whose pattern gives the same path must get another name.
                        taken.insert(rules.key(path));
                    } else {
                        // The file's own path is free for it: a name that stays, or changes case only.
                        const FreeName name = freeName(wanted, QString(), path, true, taken, rules);
                        computed->targets.insert(file, name.candidate);
                        if (shortened)
                            found.shortenedPaths.insert(name.candidate);
                        // A number above 1 means the wanted path was not free. Both that path and
                        // the numbered one are marked, so the preview can colour both sides of the
                        // collision.
                        if (name.number > 1) {
                            found.highlightedPaths.insert(wanted);
                            found.highlightedPaths.insert(name.candidate);
                        }
                        // A name that stays needs nothing of its folder.
                        if (name.candidate != path)
                            found.checkTargetFolder(name.candidate, name.candidate, rules);
                        taken.insert(name.key);
                    }
                    if (counter)
                        counter->advance(1);
                }
            } catch (const Exception &e) {
                // Carried out by value and thrown again on the calling side, where both callers of
                // computeTargets catch it.
                computed->failure = e;
            }
        },
        files.size(), read);
    // Left running, it found nothing that counts.
    if (outcome == WorkOutcome::LeftRunning)
        return false;
    // Moving out of computed is right only here, past the LeftRunning return: until then the work
    // may still be writing to it.
    m_targets = std::move(computed->targets);
    m_order = std::move(computed->order);
    if (computed->failure)
        throw *computed->failure;
    // A cancelled run returns false although m_targets may already hold some of the files, so
    // callers must go by the result and not by the hash.
    return outcome == WorkOutcome::Finished;
}

void RenameDialog::updatePreview()
{
    bool ok = false;
    // Asked again while the last computation is under way: once it has ended.
    if (computing()) {
        previewTimer()->start();
        return;
    }
    try {
        // A computation the user cancelled shows nothing.
        ok = computeTargets() && !m_targets.isEmpty() && !patternText().isEmpty();
    } catch (const Exception &) {
        // A pattern that does not parse just empties the preview here; validate() parses it again
        // to get the message.
        ok = false;
    }
    if (!ok) {
        preview()->clear();
    } else {
        // Each path is cut into its parts: "/music/a/x.flac" gives "", "music", "a" and "x.flac".
        QList<QStringList> lists;
        lists.reserve(m_order.size());
        for (AudioFile *file : std::as_const(m_order))
            lists.append(m_targets.value(file).split(QLatin1Char('/')));
        // The folders' rules as the computation asked them; what is left to ask, beside the
        // window too.
        if (!m_found.rules)
            m_found.rules = std::make_unique<FolderCaseRules>();
        // Shared with the lambda, so the int still exists if the work is left running. The start
        // value 0 means no common root, and the full paths are then shown.
        const auto prefix = std::make_shared<int>(0);
        runBesideWindow([lists, prefix](NamingFindings &found, LinearProgressObject *) {
            *prefix = commonPrefixLength(lists, *found.rules);
        }, 1, m_order);
        // Checked once more, since the run may leave m_found without rules and setPaths is about
        // to be given them.
        if (!m_found.rules)
            m_found.rules = std::make_unique<FolderCaseRules>();
        const int n = *prefix;
        // For "/music/a/x.flac" and "/music/a/y.flac" with n = 3, the root is "/music/a" and the
        // paths below it are "x.flac" and "y.flac". first() needs a non-empty list, which the
        // m_targets test in ok ensures.
        const QString root = lists.first().mid(0, n).join(QLatin1Char('/'));
        // Cuts a found path exactly as the shown paths are cut; otherwise setPathColor would be
        // given a path the preview does not have.
        const auto relative = [n](const QString &path) {
            return path.split(QLatin1Char('/')).mid(n).join(QLatin1Char('/'));
        };
        QStringList paths;
        paths.reserve(lists.size());
        for (const QStringList &list : std::as_const(lists))
            paths.append(list.mid(n).join(QLatin1Char('/')));
        // The rules are moved out, so m_found.rules is null from here on; computeTargets makes new
        // ones for the next run.
        preview()->setPaths(paths, root, std::move(m_found.rules));
        FileSystemPreviewWidget::clearItemColors(preview()->invisibleRootItem());
        // A path may be in several sets, as one both shortened and numbered is, so the order of
        // these loops matters; blocked paths come last.
        for (const QString &path : std::as_const(m_found.shortenedPaths))
            preview()->setPathColor(relative(path), shortenedNameColor());
        for (const QString &path : std::as_const(m_found.highlightedPaths))
            preview()->setPathColor(relative(path), collisionColor());
        for (const QString &path : std::as_const(m_found.keptPaths))
            preview()->setPathColor(relative(path), keptNameColor());
        for (const QString &path : std::as_const(m_found.blockedPaths))
            preview()->setPathColor(relative(path), blockedColor());
    }
    updateDialogGui();
}

ValidationResult RenameDialog::validate()
{
    ValidationResult result;
    const QString text = patternText();
    if (!text.isEmpty()) {
        try {
            // Parsed only to see whether it throws; the expression goes with this local parent.
            QObject parent;
            parseTagScript(text, &parent);
        } catch (const Exception &e) {
            result.messages.append(ValidationMessage(Error, e.message()));
        }
    } else {
        result.messages.append(ValidationMessage(Error, upperCaseFirst(textForId(RenameEmptyPatternTextId))));
    }
    finishValidation(result, RenamingOrMovingTextId, NewPathsShownTextId, m_order);
    return result;
}

void RenameDialog::accept()
{
    IAppMainWindow *window = IAppMainWindow::instance();
    BufferedLogger logger;
    // The targets as the preview showed them, to name those another program took since.
    const QHash<AudioFile *, QString> shown = m_targets;
    // A second computation would fill the same members as the running one, so this accept is
    // dropped and the dialog stays open.
    if (computing())
        return;
    try {
        // Cancelled: the dialog stays.
        if (!computeTargets())
            return;
    } catch (const Exception &) {
        Logger::error(RenameTargetsFailedTextId);
        if (window)
            window->showLogMessages(&logger);
        return;
    }
    // Nothing is moved if closeForRun returns false. The lambda stores the pattern that the next
    // dialog starts with.
    if (!closeForRun(m_order, logger, RenameSettingsNotSavedTextId,
                     [this] { saveNamingPattern(patternEditor()->pattern(), patternKey); }))
        return;
    reportTargetsTaken(m_order, shown, m_targets);

    const AudioFileSelection selection = currentSelection();
    auto *operation = new MoveFilesOperation(selection);
    qsizetype kept = 0;
    for (AudioFile *file : std::as_const(m_order)) {
        const QString target = m_targets.value(file);
        // A name that stays is no step: the file and its row are left alone, and the report
        // does not count it as renamed.
        if (target.isEmpty() || target == file->filePath()) {
            ++kept;
            continue;
        }
        operation->addMove(file, cloneAt(file, target));
    }
    // n counts the kept files too. With 10 files of which 3 keep their names, n is 10, kept is 3
    // and the operation holds 7 moves.
    const qsizetype n = m_order.size();
    operation->setCountedDescription(RenameDescriptionOneTextId, RenameDescriptionTextId, n);
    finishRun(operation, operation->fileSystemOperation(), logger, n,
              {countTextId(n, RenameDoneOneTextId, RenameDoneTextId), RenameFailedTextId,
               countTextId(n, RenameNoneDoneOneTextId, RenameNoneDoneTextId), RenameDoneSomeKeptTextId,
               RenameCanceledTextId, RenameCanceledWaitingTextId},
              kept);
}
