#pragma once

#include <QString>

// Repairs what empty values leave in a naming pattern's result: runs of hyphens or
// underscores, empty brackets, runs of white space, and separators at the ends (and, for a
// folder path, around each '/').
QString cleanUpPatternResult(const QString &text, bool trimAroundSlashes);

// The longest file or folder name the file systems take, in bytes of its UTF-8 form.
constexpr qsizetype MaxFileNameBytes = 255;

// Whether a file name (without suffix) or folder level made by a pattern can be used: one
// that is empty, blank or only dots once made file-name safe ("." and ".." among them) would
// make a hidden file, an empty folder level or a step out of its folder.
bool isUsablePatternName(const QString &name);
// A name or folder level made by a pattern as it goes to disk: file-name safe, without
// control characters or the bidirectional controls that change how it reads, without the
// leading dots that would hide it, and cut at a whole character so that it fits the file
// system with `reservedBytes` more after it. `shortened` (when given) is set when it was cut.
QString usablePatternLevel(const QString &name, qsizetype reservedBytes = 0, bool *shortened = nullptr);
// "name.suffix" (just the name without a suffix) from a pattern's name: the name as
// usablePatternLevel makes it, cut so that the whole fits.
QString patternFileName(const QString &name, const QString &suffix, bool *shortened = nullptr);
// The '/'-separated levels of a folder made by a pattern, each made as usablePatternLevel
// makes it, without the levels that are not usable; never begins or ends with '/'.
QString usablePatternFolder(const QString &folder, bool *shortened = nullptr);
// The stem cut at a whole character so that its UTF-8 form and `reservedBytes` more fit a
// file name; trailing white space and dots that a cut lays bare go too. Unchanged when it
// fits, or when the reserve alone leaves no room.
QString fitFileNameBytes(const QString &stem, qsizetype reservedBytes, bool *shortened = nullptr);
