#pragma once

#include <QHash>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "libcore/io/fileinfo.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/io/halfdonerenames.h"
#include "libgui/dialogs/commondialog.h"
#include "libgui/progress/progressdialog.h"

class AudioFile;
class BufferedLogger;
class CombinedPatternEditorWidget;
class FileSystemOperation;
class FileSystemPreviewWidget;
class LinearProgressObject;
class Operation;

// What a computation of the targets finds beside the window, its own until it has ended.
struct NamingFindings {
    // The paths involved in collisions, of files that keep their names because the pattern
    // gives them none, whose names were cut to fit the file system, and of files whose target
    // folder cannot take them.
    QSet<QString> highlightedPaths;
    QSet<QString> keptPaths;
    QSet<QString> shortenedPaths;
    QSet<QString> blockedPaths;
    // The first folder the disk spells otherwise than the pattern: as the pattern spells it,
    // and as the preview shows it.
    QPair<QString, QString> respelt;
    // The rules the computation asked the disk with, for the preview.
    std::unique_ptr<FolderCaseRules> rules;
    // The program's own renames that had stopped half-done, ended before the look at the targets.
    QList<HalfDoneRenames::Ended> endedRenames;
    // The obstacles: by folder key, and the first of each kind.
    QHash<QString, FolderObstacle> obstacles;
    FolderObstacle levelObstacle;
    FolderObstacle writeObstacle;

    // Notes what stands in the way of the target's folder (each folder asked once per
    // computation); shown is the target as the preview shows it.
    void checkTargetFolder(const QString &target, const QString &shown, FolderCaseRules &folderRules);
};

// The frame of the dialogs that place files by a naming pattern: the pattern group with
// its explanation above a preview of the resulting tree, refreshed a moment after the
// pattern stops changing, and the common end of a run.
class NamingDialog : public CommonDialog
{
    Q_OBJECT
public:
    ~NamingDialog() override;

    QSize sizeHint() const override;

    FileSystemPreviewWidget *preview() const { return m_preview; }
    QTimer *previewTimer() { return &m_previewTimer; }
    // The paths involved in collisions, as the last computation left them.
    const QSet<QString> &highlightedPaths() const { return m_found.highlightedPaths; }
    // The paths of files that keep their names because the pattern gives them none.
    const QSet<QString> &keptPaths() const { return m_found.keptPaths; }
    // The paths whose names were cut to fit the file system, as the preview shows them.
    const QSet<QString> &shortenedPaths() const { return m_found.shortenedPaths; }
    // The paths of files whose target folder cannot take them, as the preview shows them.
    const QSet<QString> &blockedPaths() const { return m_found.blockedPaths; }

protected:
    // The dialog owns the editor; the preview refreshes on its own once the subclass is built.
    NamingDialog(CombinedPatternEditorWidget *editor, const QString &iconName, const QString &title,
                 quint32 groupTextId, quint32 explanationTextId, QWidget *parent, Qt::WindowFlags flags);

    // Forgets what the last computation of the targets found.
    void startComputation();
    // Runs work that asks the disk (a computation of the targets, a run's checks) beside the
    // window, under a progress over this dialog: the counter of `steps` steps, whose cancel it
    // heeds between two files, and the findings, which it has until it ends. Without a window,
    // here. Meanwhile the preview waits and the dialog neither validates nor runs. The program's
    // own renames that stopped half-done are ended first (a name one left would take a target),
    // and the rows of their files take what that change of the program's made of them.
    // The work owns all else it touches: cancelled while it waits for the disk (a share that does
    // not answer, or answers each call late), it is left to end by itself, the files it reads
    // held until then, and the findings start anew, empty. Work for which no thread could be had
    // ran not at all, and the window says why.
    WorkOutcome runBesideWindow(const std::function<void(NamingFindings &found, LinearProgressObject *counter)> &work,
                                qsizetype steps, const QList<AudioFile *> &files);
    bool computing() const { return m_computing; }
    // What the last computation of the targets found.
    NamingFindings m_found;
    // The pattern's levels, each trimmed and followed by levelSeparator.
    QString patternText(const QString &levelSeparator) const;
    // Appends the collision, kept-name and shortened-name warnings and the effect note, and
    // marks the result invalid when any message is an error. While work a Cancel left running
    // may still change any of the files, OK waits, says why, and comes back once it has ended.
    void finishValidation(ValidationResult &result, quint32 whatTextId, quint32 followsTextId,
                          const QList<AudioFile *> &files) const;
    // After the targets are known: asks to save the files' edits first (false: the user
    // declined, or the save failed or was cancelled, and the dialog stays, OK as validated
    // again), then closes the dialog and stores the pattern settings (storeSettings), saving the
    // settings file.
    bool closeForRun(const QList<AudioFile *> &files, BufferedLogger &logger, quint32 settingsFailedTextId,
                     const std::function<void()> &storeSettings);
    // Names each target that is no longer the one the preview showed (another program took
    // that name since), as the run uses it.
    static void reportTargetsTaken(const QList<AudioFile *> &files, const QHash<AudioFile *, QString> &shown,
                                   const QHash<AudioFile *, QString> &used);
    // The summaries of a run.
    struct RunTexts {
        quint32 done;         // [number of files]
        quint32 someFailed;   // [files done, number of files]
        quint32 noneDone;     // [number of files]
        quint32 someKept = 0; // [changed count, kept count]: replaces done when files kept their names
        quint32 canceled = 0; // [count of files done]: the user cancelled the run between two files
        // [count of files done, native path]: cancelled while one file's step waits for the disk
        quint32 canceledWaiting = 0;
    };
    // Applies the run's operation through the undo queue (an operation without a step is
    // dropped) and reports how it went: the files whose copy or move in fileSystem failed and
    // the `skipped` ones left out before the run count as not done.
    void finishRun(Operation *operation, FileSystemOperation *fileSystem, BufferedLogger &logger,
                   qsizetype fileCount, const RunTexts &texts, qsizetype keptCount = 0, qsizetype skipped = 0);

    CombinedPatternEditorWidget *combinedEditor() const { return m_editor; }
    // What the user can edit in the dialog, for telling whether Escape would lose anything.
    virtual QStringList editedState() const;
    bool hasChanges() const override;
    void showEvent(QShowEvent *event) override;

protected Q_SLOTS:
    void updateGui();
    virtual void updatePreview() = 0;
    // OK waits while a preview is due: it would run what the preview has not shown yet.
    void updateDialogButtons() override;

private:
    CombinedPatternEditorWidget *m_editor;
    FileSystemPreviewWidget *m_preview;
    QTimer m_previewTimer;
    bool m_computing = false;
    // editedState() as the dialog was first shown.
    std::optional<QStringList> m_shownState;
    // The files that work left running may still change, as the last validation found them;
    // looked at again every moment while there are any.
    mutable QList<AudioFile *> m_changing;
    QTimer m_changingPoll;
};
