#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

class AudioFile;
class AudioFileSelection;
class FolderCaseRules;
class QWidget;

// What the rename and the copy-and-move dialogs share: the files they work on, how a taken
// name is numbered, and the offer to save unsaved changes first.
namespace NamingTargets {

// The colour of entries that were numbered because of a collision.
QColor collisionColor();
// The colour of files that keep their names because the pattern gives them none.
QColor keptNameColor();
// The colour of names cut to fit the file system.
QColor shortenedNameColor();
// The colour of files whose target folder cannot take them.
QColor blockedColor();

// A copy of the main window's current selection (empty without a main window).
AudioFileSelection currentSelection();

// The files of the selection, each once, by path: the order decides which of two files
// that want one name keeps it, so it must not depend on a hash's order.
QList<AudioFile *> filesInOrder(const AudioFileSelection &selection);
// The same with each file's path, which is slow to ask for again and again.
QList<QPair<AudioFile *, QString>> filesWithPaths(const AudioFileSelection &selection);

// base for i 1, else "base-without-suffix (i).suffix", the name cut to fit the file system.
QString numberedCandidate(const QString &base, int i);

// The first numbered form of base that is free, and its number: its key (by the rules of the
// folders it lies in) is not taken, and nothing on disk answers to prefix + candidate but,
// where the file may keep its place, the file at source itself (its name in other case too,
// where the disk says it is the same entry).
struct FreeName {
    QString candidate;
    QString key;
    int number = 1;
};
FreeName freeName(const QString &base, const QString &prefix, const QString &source, bool sourceMayStay,
                  const QSet<QString> &taken, FolderCaseRules &rules);

// Parts shared from the start by every list, never a list's last part (the file name); each
// part compared by the rule of the folder the parts before it make.
int commonPrefixLength(const QList<QStringList> &lists, FolderCaseRules &rules);

// A new file at the path carrying copies of the old file's tags and its audio properties as
// measured, reached from the old file's top where that holds the path, else from the root;
// touches no disk.
AudioFile *cloneAt(AudioFile *file, const QString &path);

// Offers to save the files among `files` that have unsaved changes. False when the user
// declined (nothing shown), or the save failed or was cancelled (the save showed its report).
bool saveModifiedFirst(const QList<AudioFile *> &files, const QString &title);

// The dialogs' texts shared by both.
enum TextId : quint32 {
    CollisionWarningTextId = 720077022u,
    EffectInformationTextId = 960272412u, // [what is done, what follows]
    RenamingOrMovingTextId = 3121334915u,
    NewPathsShownTextId = 1825531769u,
    SaveFirstQuestionTextId = 1885837078u, // [number of files]
    SaveFirstQuestionOneTextId =
        410061175u, // the same for one: "%1 of the selected files has unsaved changes. Save it first?"
    PreviewTitleTextId = 473477883u,
    NoNameWarningTextId = 2946120513u,
    ShortenedWarningTextId = 3581920647u,
    LevelNotAFolderWarningTextId = 1768231402u, // [the level]
    FolderNotWritableWarningTextId = 166906832u, // [the folder, the system's reason]
    RespeltFolderInformationTextId = 3628548606u, // [the folder as the pattern spells it, as the disk does]
    TargetTakenMeanwhileTextId = 4186021256u,     // [the target the preview showed, the one used]
    LookingAtTargetsTextId = 2731960458u,         // the progress's status while the disk is asked
    // [number of files]: "%1 of the selected files may still be changed by work ... OK waits ..."
    FilesChangedByLeftWorkTextId = 1721312857u,
};

} // namespace NamingTargets
