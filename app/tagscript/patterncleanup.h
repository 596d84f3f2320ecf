#pragma once

#include <QString>

// Repairs what empty values leave in a naming pattern's result: runs of hyphens or
// underscores, empty brackets, runs of white space, and separators at the ends (and, for a
// folder path, around each '/').
QString cleanUpPatternResult(const QString &text, bool trimAroundSlashes);

// Whether a file name (without suffix) or folder level made by a pattern can be used: one
// that is empty, blank or only dots once made file-name safe ("." and ".." among them) would
// make a hidden file, an empty folder level or a step out of its folder.
bool isUsablePatternName(const QString &name);
// The '/'-separated levels of a folder made by a pattern, each made file-name safe, without
// the levels that are not usable; never begins or ends with '/'.
QString usablePatternFolder(const QString &folder);
