/*
 * Turns paths into name levels and name levels into parts that can be assigned to tag items.
 * fileNameLevels() lists the levels innermost first, while expressions and parts run outermost
 * first, so splitting and matching walk one of the two lists backwards. Patterns and match
 * expressions are cut into one expression per level and then applied by matchNameLevels(); a split
 * expression goes straight to splitNameLevels(). The automatic way uses no expressions and reads
 * the segments of temporary identification objects. Nothing is kept between calls.
 */
#include "app/dialogs/filenamesplitting.h"

#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QRegularExpression>

#include "app/identification/idaudiofile.h"
#include "app/identification/stages/groupbysegmentation.h"
#include "app/identification/stages/normalizeidstrings.h"
#include "app/identification/idsegment.h"
#include "app/identification/idtexttests.h"
#include "app/model/modeldatatype.h"
#include "app/tagscript/scriptvariables.h"
#include "libcore/io/paths.h"
#include "libcore/text/codepointiterator.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/tagitem.h"

namespace {

// Split and match expressions are greedy, Unicode-aware and case sensitive, and "." takes any
// character: a name may hold a line break, which must not end a value.
QRegularExpression nameExpression(const QString &pattern)
{
    return QRegularExpression(pattern,
                              QRegularExpression::UseUnicodePropertiesOption
                                  | QRegularExpression::DotMatchesEverythingOption);
}

// Splitting never looks further up than three folders above the file.
constexpr int SplitLevelCount = 4;

} // namespace

QStringList fileNameLevels(const QString &path)
{
    QStringList levels = path.split(u'/', Qt::SkipEmptyParts);
    // An empty path, or one of slashes alone, has no last component for last() to change.
    if (levels.isEmpty())
        return levels;
    // Only the last component loses a suffix: "/Music/Live.2/01.Intro.flac" gives "01.Intro",
    // "Live.2", "Music". The reversal puts the base name at index 0, the numbering that match
    // failures use.
    levels.last() = QFileInfo(withoutTrailingSlash(levels.last())).completeBaseName();
    std::reverse(levels.begin(), levels.end());
    return levels;
}

QString separatorExpression(const QString &separator)
{
    if (separator.isEmpty())
        return QString();
    QString escaped = separator;
    // The backslash has to be doubled first; done later, it would double the backslashes added for
    // the other characters. The text "-]" ends as "[\-\]]".
    escaped.replace(u'\\', QLatin1String("\\\\"));
    escaped.replace(u'-', QLatin1String("\\-"));
    escaped.replace(u'^', QLatin1String("\\^"));
    escaped.replace(u'[', QLatin1String("\\["));
    escaped.replace(u']', QLatin1String("\\]"));
    return u'[' + escaped + u']';
}

QStringList splitNameLevels(const QStringList &levels, const QString &expression)
{
    const QRegularExpression re = nameExpression(expression);
    // An empty expression is valid and would match between all characters, so it is ruled out
    // separately from isValid().
    const bool splits = !expression.isEmpty() && re.isValid();
    QStringList parts;
    const int used = int(qMin<qsizetype>(levels.size(), SplitLevelCount));
    // With five levels used is 4, and the loop takes levels 3, 2, 1 and 0, which puts the parts of
    // the base name last.
    for (int level = used - 1; level >= 0; --level) {
        // Empty parts are kept so that later ones hold their position: "a--b" split at "-" gives
        // "a", "" and "b".
        if (splits)
            parts += levels.at(level).split(re, Qt::KeepEmptyParts);
        else
            parts.append(levels.at(level));
    }
    return parts;
}

// Scans with two states: each percent sign switches between literal text and the name of a
// variable.
FileNamePattern fileNamePattern(const QString &pattern)
{
    FileNamePattern result;
    bool inVariable = false;
    QString name;
    QString level;
    CodePointIterator it(pattern);
    while (it.hasNext()) {
        const CodePoint c = it.next();
        if (c.value() == '%') {
            if (!inVariable) {
                inVariable = true;
                name.clear();
                continue;
            }
            inVariable = false;
            const ModelDataType type = variableNames().value(name.toLower());
            // Only a variable that names a tag item gets a group, which keeps itemTypes and the
            // capture groups in step. Integer items take digits alone, possibly none. "%%" has an
            // empty name and becomes ".*".
            if (!name.isEmpty() && type.isTagItem()) {
                result.itemTypes.append(type.id);
                level += TagItem::dataTypeOf(type.id) == TagItemDataType::Integer ? QLatin1String("(\\d*)")
                                                                                  : QLatin1String("(.*)");
            } else {
                level += QLatin1String(".*");
            }
        } else if (inVariable) {
            name += c.toString();
        } else if (c.value() == '/' || c.value() == '\\') {
            result.levelExpressions.append(level);
            level.clear();
        } else {
            // Escaped, so that a "." or "(" in the pattern stands for itself and cannot add a
            // group without an item type.
            level += QRegularExpression::escape(c.toString());
        }
    }
    // The last level has no separator after it. An empty pattern therefore gives one empty
    // expression.
    result.levelExpressions.append(level);
    return result;
}

QStringList matchExpressionLevels(const QString &expression)
{
    QStringList levels;
    QString level;
    bool escaped = false;
    // Counts open brackets of all three kinds without telling them apart. In "a/[/]b" the first
    // slash ends a level at depth 0, and the second stays in the text at depth 1.
    int depth = 0;
    CodePointIterator it(expression);
    while (it.hasNext()) {
        const CodePoint c = it.next();
        const quint32 v = c.value();
        if (escaped) {
            escaped = false;
            // An escaped backslash outside brackets is the path separator of the expression.
            if (depth == 0 && v == '\\') {
                levels.append(level);
                level.clear();
            } else {
                // Other escapes keep their backslash. An escaped bracket ends up here too and so
                // leaves depth alone.
                level += u'\\' + c.toString();
            }
        } else if (v == '\\') {
            escaped = true;
        } else if (v == '/' && depth == 0) {
            levels.append(level);
            level.clear();
        } else {
            if (v == '(' || v == '[' || v == '{')
                ++depth;
            else if ((v == ')' || v == ']' || v == '}') && depth > 0)
                --depth;
            level += c.toString();
        }
    }
    levels.append(level);
    return levels;
}

QStringList matchNameLevels(const QStringList &levels, const QStringList &levelExpressions,
                            NameMatchFailure *failure)
{
    if (failure)
        *failure = NameMatchFailure();
    QList<QRegularExpression> expressions;
    // Reversed so that index j means the same level in expressions and in levels, with 0 for the
    // base name. All are compiled before any name is matched, so the outcome for an invalid one
    // does not depend on the names.
    for (auto it = levelExpressions.crbegin(); it != levelExpressions.crend(); ++it) {
        expressions.append(nameExpression(*it));
        if (!expressions.last().isValid())
            return QStringList();
    }
    QList<QStringList> perLevel;
    for (int j = 0; j < expressions.size(); ++j) {
        // Two expressions against a path with only a base name stop here at j = 1.
        if (j >= levels.size()) {
            if (failure)
                *failure = {NameMatchFailure::MissingLevel, j};
            return QStringList();
        }
        const QRegularExpression &re = expressions.at(j);
        // The expression is not anchored, so it may match anywhere within the level.
        const QRegularExpressionMatch match = re.match(levels.at(j));
        if (!match.hasMatch()) {
            if (failure)
                *failure = {NameMatchFailure::NoMatch, j};
            return QStringList();
        }
        QStringList captures;
        // Runs to the group count of the expression, not of the match: a group that took no part
        // adds an empty text, and the captures after it keep their position.
        for (int group = 1; group <= re.captureCount(); ++group)
            captures.append(match.captured(group));
        perLevel.append(captures);
    }
    QStringList parts;
    // Matching went from the base name outwards; going backwards restores the order in which the
    // groups were written.
    for (auto it = perLevel.crbegin(); it != perLevel.crend(); ++it)
        parts += *it;
    return parts;
}

QList<QStringList> automaticFileNameParts(const QList<AudioFile *> &files)
{
    // Parent of the identification objects made below, which go with it on return. Only their
    // texts leave the function.
    QObject owner;
    QList<IdAudioFile *> idFiles;
    idFiles.reserve(files.size());
    QHash<QString, QList<IdAudioFile *>> filesByFolder;
    // Keeps the folders in the order of their first file, since a hash has no order to rely on.
    QStringList folders;
    for (AudioFile *file : files) {
        auto *idFile = new IdAudioFile(file, &owner);
        idFiles.append(idFile);
        const QString folder = parentPath(withoutTrailingSlash(file->filePath()));
        auto it = filesByFolder.find(folder);
        if (it == filesByFolder.end()) {
            folders.append(folder);
            it = filesByFolder.insert(folder, {});
        }
        it->append(idFile);
    }
    for (const QString &folder : std::as_const(folders)) {
        // The call matters for its effect on the objects of the group, whose segments are read
        // below.
        const QList<IdAudioFile *> &group = filesByFolder[folder];
        normalizeIdStrings(group, groupBySegmentation(group, &owner));
    }

    QList<QStringList> result;
    result.reserve(files.size());
    for (const IdAudioFile *file : std::as_const(idFiles)) {
        // The folder list runs from the parent outwards; the parts run from the outermost
        // folder in, each folder's segments left to right.
        QList<const IdSegment *> folderSegments;
        for (const IdSegment *segment : file->segments()) {
            if (segment->sourceKind() == 0)
                folderSegments.append(segment);
        }
        // A higher string index lies further out. The sort must be stable to keep segments of one
        // folder in order: indexes 0, 0, 1 become 1, 0, 0.
        std::stable_sort(folderSegments.begin(), folderSegments.end(),
                         [](const IdSegment *a, const IdSegment *b) {
                             return a->indexOfString() > b->indexOfString();
                         });
        QStringList parts;
        for (const IdSegment *segment : std::as_const(folderSegments))
            parts.append(trimSpacesAndDashes(segment->text()));
        for (const IdSegment *segment : file->segments()) {
            if (segment->sourceKind() == 1)
                parts.append(trimSpacesAndDashes(segment->text()));
        }
        // A file without segments still adds an empty list, so result and files share their
        // indexes.
        result.append(parts);
    }
    return result;
}

int trimFileNameParts(QList<QStringList> &parts)
{
    // Files with 2, 5 and 0 parts give 5. A part that trimming leaves empty is kept and counted.
    int count = 0;
    for (QStringList &fileParts : parts) {
        for (QString &part : fileParts)
            part = part.trimmed();
        count = qMax(count, int(fileParts.size()));
    }
    return count;
}
