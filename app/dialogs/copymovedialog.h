#pragma once

#include <QHash>
#include <QStringList>

#include "app/dialogs/namingdialog.h"

class AudioFile;
class FolderPatternEditorWidget;
class LinearProgressObject;
class TsExpression;

enum CopyMoveDialogTextId : quint32 {
    CopyTitleTextId = 3007092600u,
    MoveTitleTextId = 2750810058u,
    CopyMovePatternGroupTextId = 1370950716u,
    CopyMoveExplanationTextId = 3166108915u,
    CopyMoveNoRootTextId = 3888947950u,
    CopyMoveRelativeRootTextId = 2803233407u,
    CopyMoveMissingRootTextId = 683688113u,
    CopyingTextId = 781022047u,
    CopiesNotListedTextId = 2267769213u,
    CopyMoveTargetsFailedTextId = 2630775631u,
    CopyMoveSettingsNotSavedTextId = 3284173464u,
    CopyDescriptionTextId = 271144011u,     // [number of files]
    CopyDescriptionOneTextId = 1856459781u, // the same for one: "copy %1 file"
    MoveDescriptionTextId = 2273706524u,    // [number of files]
    MoveDescriptionOneTextId = 4006380653u, // the same for one: "move %1 file"
    CopyDoneTextId = 2326139884u,           // [number of files]
    CopyDoneOneTextId = 3709202733u,        // the same for one: "%1 file was copied."
    MoveDoneTextId = 3331423784u,           // [number of files]
    MoveDoneOneTextId = 4276559634u,        // the same for one: "%1 file was moved."
    CopyFailedTextId = 3052735486u,         // [files copied, number of files]
    MoveFailedTextId = 511612662u,          // [files moved, number of files]
    CopyNoneDoneTextId = 1673921084u,    // [number of files]
    CopyNoneDoneOneTextId = 3310587216u, // the same for one: "%1 file could not be copied."
    MoveNoneDoneTextId = 2495310618u,    // [number of files]
    MoveNoneDoneOneTextId = 611853047u,  // the same for one: "%1 file could not be moved."
    CopySourceMissingTextId = 4031178254u, // [native path]
    MoveSourceMissingTextId = 1946507733u, // [native path]
    MoveDoneSomeStayedTextId = 2939695735u, // [moved count, count of files that stayed]
    MoveCanceledTextId = 1451228261u,       // [number of files moved before the cancel]
    CopyCanceledTextId = 639219971u,        // [number of files copied before the cancel]
    // The same where one file's move or copy still waits for the disk: [number done, native path]
    MoveCanceledWaitingTextId = 3724065040u,
    CopyCanceledWaitingTextId = 1274844822u,
};

// Copies or moves the selected files into folders below a root folder, by a folder
// pattern, with a preview; one undoable step. Moved files keep their rows under their new
// paths; copies are not loaded.
class CopyMoveDialog : public NamingDialog
{
    Q_OBJECT
public:
    CopyMoveDialog(bool copy, QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~CopyMoveDialog() override;

    ValidationResult validate() override;

    FolderPatternEditorWidget *patternEditor() const;
    QStringList previewPaths() const { return m_previewPaths; }
    // Target of each selected file: full paths with withRoot, else relative to the root.
    // Throws when the pattern does not parse. A computation the user cancelled sets canceled,
    // if given, and answers what it found.
    QHash<AudioFile *, QString> computeTargets(bool withRoot, bool *canceled = nullptr);

public Q_SLOTS:
    void accept() override;

protected:
    QStringList editedState() const override;

private:
    void updatePreview() override;
    QString patternText() const;
    // shortened: set when a level was cut to fit the file system.
    // root: the root folder when withRoot, else nothing.
    static QString targetFolder(AudioFile *file, TsExpression *expression, const QString &root,
                                bool *shortened = nullptr);

    // The part of computeTargets that asks the disk, beside the window: the target of each of
    // the files (below prefix), until the counter, if given, is cancelled. root: the root
    // folder; targetRoot: the root before each target, or nothing. Touches nothing of the dialog.
    static void targetsOnDisk(const QList<AudioFile *> &files, bool copy, TsExpression *expression,
                              const QString &prefix, const QString &root, const QString &targetRoot,
                              NamingFindings &found, LinearProgressObject *counter,
                              QHash<AudioFile *, QString> *targets);

    bool m_copy;
    // The root the last computation looked for, and whether it found it: the validation asks
    // no disk, which a share may keep waiting.
    QString m_rootAsked;
    bool m_rootFound = true;
    QStringList m_previewPaths;
    QList<AudioFile *> m_order;
};
