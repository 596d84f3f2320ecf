#pragma once

#include <QHash>

#include "app/dialogs/namingdialog.h"

class AudioFile;
class FilePatternEditorWidget;
class TsExpression;

enum RenameDialogTextId : quint32 {
    RenameTitleTextId = 3900564924u,
    RenamePatternGroupTextId = 240579382u,
    RenameExplanationTextId = 220427745u,
    RenameEmptyPatternTextId = 2591205792u,
    RenameTargetsFailedTextId = 2615107809u,
    RenameSettingsNotSavedTextId = 2233113661u,
    RenameDescriptionTextId = 3595233709u,   // [number of files]
    RenameDescriptionOneTextId = 244281033u, // the same for one: "rename %1 file"
    RenameDoneTextId = 927130744u,           // [number of files]
    RenameDoneOneTextId = 2067891411u,       // the same for one: "%1 file was renamed."
    RenameFailedTextId = 214367429u,        // [files renamed, number of files]
    RenameDoneSomeKeptTextId = 1408335611u, // [renamed count, count of files that kept their names]
    RenameNoneDoneTextId = 2740159362u,     // [number of files]
    RenameNoneDoneOneTextId = 1186722915u,  // the same for one: "%1 file could not be renamed."
    RenameCanceledTextId = 2294709629u,     // [number of files renamed before the cancel]
    // The same where one file's rename still waits for the disk: [number renamed, native path]
    RenameCanceledWaitingTextId = 3253091259u,
};

// Renames the selected files inside their own folders by a file-name pattern, with a
// preview of the new names; one undoable step that also carries the rows of the file list.
class RenameDialog : public NamingDialog
{
    Q_OBJECT
public:
    explicit RenameDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~RenameDialog() override;

    ValidationResult validate() override;

    FilePatternEditorWidget *patternEditor() const;
    // The full target path of each selected file, as the last computation left it.
    const QHash<AudioFile *, QString> &targets() const { return m_targets; }
    // The name the rename gives the file at the path by the pattern, before a name taken by
    // another file is numbered: the pattern's name made usable, with the file's suffix, or
    // the file's own name when the pattern makes none. trim as in targetPath.
    static QString renamedFileName(AudioFile *file, const QString &path, TsExpression *expression, bool trim);

public Q_SLOTS:
    void accept() override;

private:
    void updatePreview() override;
    QString patternText() const;
    // trim: whether separators left at the ends are cut (read once per computation);
    // shortened: set when the name was cut to fit the file system.
    static QString targetPath(AudioFile *file, const QString &path, TsExpression *expression, bool withFolder,
                              bool trim, bool *shortened = nullptr);
    // Throws when the pattern does not parse; the targets then stay as they were. False when
    // the user cancelled it.
    bool computeTargets();

    QHash<AudioFile *, QString> m_targets;
    // The selected files in the order in which their targets were chosen.
    QList<AudioFile *> m_order;
};
