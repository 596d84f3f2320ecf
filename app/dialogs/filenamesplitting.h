#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class AudioFile;

// How the file tagger cuts file and folder names into parts.
namespace FileNameSplitMethod {
enum Id : int {
    Automatic = 0,       // the identification engine's segments of the names
    Separator = 1,       // at every character of a separator text
    Pattern = 2,         // a naming pattern whose variables capture the parts
    SplitExpression = 3, // at every match of a regular expression
    MatchExpression = 4, // the captures of one regular expression per folder level
};
}

// The tag item type of a pattern part that names none.
constexpr int UnassignedItemType = 126;

// A naming pattern as one regular expression per folder level (outermost first) and the
// tag item type of each capture, from left to right across the levels.
struct FileNamePattern {
    QStringList levelExpressions;
    QList<int> itemTypes;
};

// The name levels of a path: the base name without its last suffix, then the parent folder,
// the grandparent, and so on up to the first folder below the root.
QStringList fileNameLevels(const QString &path);

// The separator text as a character class: each of its characters separates on its own.
// An empty text gives an empty expression (nothing splits).
QString separatorExpression(const QString &separator);

// The parts of one file's name levels split at the expression: levels 0 to 3 as far as the
// file has them, outermost first. An empty or invalid expression keeps every level whole.
QStringList splitNameLevels(const QStringList &levels, const QString &expression);

// The pattern's text cut into per-level expressions; "/" and "\" outside a variable end a
// level, a variable naming a tag item becomes a capture, any other variable ".*".
FileNamePattern fileNamePattern(const QString &pattern);

// A regular expression cut into one expression per folder level at "/" and at an escaped
// backslash, outside brackets.
QStringList matchExpressionLevels(const QString &expression);

// Why a file's name gave no parts under a pattern or match expression.
struct NameMatchFailure {
    enum Kind : int {
        None = 0,         // every level matched
        MissingLevel = 1, // the file has fewer name levels than the expression
        NoMatch = 2,      // a name level does not match its expression
    };
    Kind kind = None;
    int level = -1; // the name level at fault (0 the base name)
};

// The captures of the level expressions (outermost first) in the name levels, outermost
// level first. Unless every level expression finds its name level and matches it, the file
// gets nothing and `failure` (when given) says why: parts taken from the levels that did
// match would land under the wrong items. An invalid expression gives nothing, with no failure.
QStringList matchNameLevels(const QStringList &levels, const QStringList &levelExpressions,
                            NameMatchFailure *failure = nullptr);

// The automatic parts of every file: the identification engine's folder segments (outermost
// folder first, each folder's segments in their order), then its base-name segments, each
// trimmed of blanks and dashes. The engine runs over the files of each folder on their own,
// as identification does, so that what else is selected never changes how a name is cut.
QList<QStringList> automaticFileNameParts(const QList<AudioFile *> &files);

// Every part trimmed; returns the largest number of parts of any file.
int trimFileNameParts(QList<QStringList> &parts);
