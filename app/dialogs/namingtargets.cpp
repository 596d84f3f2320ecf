#include "app/dialogs/namingtargets.h"

#include <QColor>
#include <QFileInfo>

#include "app/model/audiofileloading.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/services/iappmainwindow.h"
#include "app/tagscript/patterncleanup.h"
#include "libcore/text/counttext.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/iostream.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/io/paths.h"
#include "libcore/text/formatting.h"
#include "libcore/text/textmatching.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"

namespace NamingTargets {

AudioFileSelection currentSelection()
{
    IAppMainWindow *window = IAppMainWindow::instance();
    return window && window->selection() ? *window->selection() : AudioFileSelection();
}

QColor collisionColor()
{
    return QColor(254, 243, 218);
}

QColor keptNameColor()
{
    return QColor(250, 222, 222);
}

QColor shortenedNameColor()
{
    return QColor(222, 232, 252);
}

QColor blockedColor()
{
    return QColor(255, 205, 205);
}

QList<QPair<AudioFile *, QString>> filesWithPaths(const AudioFileSelection &selection)
{
    QList<QPair<AudioFile *, QString>> files;
    const QHash<AudioFile *, QSet<ModelDataType>> &byFile = selection.dataTypesByFile();
    files.reserve(byFile.size());
    for (auto it = byFile.cbegin(); it != byFile.cend(); ++it)
        files.append({it.key(), it.key()->filePath()});
    // Plain comparison: locale-aware collation is slow for thousands of files and can call
    // different paths equal.
    std::stable_sort(files.begin(), files.end(),
                     [](const auto &a, const auto &b) { return a.second < b.second; });
    return files;
}

QList<AudioFile *> filesInOrder(const AudioFileSelection &selection)
{
    QList<AudioFile *> files;
    for (const auto &entry : filesWithPaths(selection))
        files.append(entry.first);
    return files;
}

QString numberedCandidate(const QString &base, int i)
{
    if (i <= 1)
        return base;
    const QString stemPath = removeSuffix(base);
    const qsizetype slash = stemPath.lastIndexOf(QLatin1Char('/'));
    const QString tail =
        QStringLiteral(" (%1).%2").arg(QString::number(i), QFileInfo(withoutTrailingSlash(base)).suffix());
    // The number must not push a name that just fits past the file system's limit.
    return stemPath.left(slash + 1) + fitFileNameBytes(stemPath.mid(slash + 1), tail.toUtf8().size()) + tail;
}

FreeName freeName(const QString &base, const QString &prefix, const QString &source, bool sourceMayStay,
                  const QSet<QString> &taken, FolderCaseRules &rules)
{
    FreeName name;
    for (;; ++name.number) {
        name.candidate = numberedCandidate(base, name.number);
        const QString full = withoutTrailingSlash(prefix + name.candidate);
        name.key = rules.key(full);
        if (taken.contains(name.key))
            continue;
        if (!rules.exists(full) || (sourceMayStay && rules.isFreeFor(full, source)))
            return name;
    }
}

int commonPrefixLength(const QList<QStringList> &lists, FolderCaseRules &rules)
{
    if (lists.isEmpty())
        return 0;
    const QStringList &first = lists.first();
    int count = 0;
    for (;;) {
        QString folder = first.mid(0, count).join(QLatin1Char('/'));
        if (count > 0 && folder.isEmpty())
            folder = QStringLiteral("/");
        const Qt::CaseSensitivity sensitivity = count > 0 ? rules.sensitivity(folder) : Qt::CaseSensitive;
        for (const QStringList &list : lists) {
            if (list.size() <= count + 1 || !equalStrings(list.at(count), first.at(count), sensitivity))
                return count;
        }
        ++count;
    }
}

AudioFile *cloneAt(AudioFile *file, const QString &path)
{
    auto *copy = new AudioFile(path);
    // Where the move puts it, the file is reached from the top it had where that holds the new
    // path, else from the root: never through a link another user put on the way since.
    const QString top = file->stream()->walkTop();
    copy->stream()->setWalkTop(isBelowFolder(top, absolutePath(path)) ? top : QStringLiteral("/"));
    // The same audio under another name: measured again, it would be read through the disk
    // in the window's thread (a slow share) as its row is shown.
    copy->takeAudioProperties(*file);
    const TagsByType &tags = file->tags();
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
        if (it.value())
            copy->setTag(it.value()->clone(copy), it.key());
    }
    return copy;
}

bool saveModifiedFirst(const QList<AudioFile *> &files, const QString &title)
{
    Q_UNUSED(title)
    IAppMainWindow *window = IAppMainWindow::instance();
    if (!window || !window->modifiedSelectionTracker())
        return true;
    const AudioFileSelection modifiedSelection = window->modifiedSelectionTracker()->modifiedSelection();
    const QHash<AudioFile *, QSet<ModelDataType>> &modified = modifiedSelection.dataTypesByFile();
    QList<AudioFile *> unsaved;
    for (AudioFile *file : files) {
        if (modified.contains(file))
            unsaved.append(file);
    }
    if (unsaved.isEmpty())
        return true;
    const QString question =
        upperCaseFirst(textForCount(unsaved.size(), SaveFirstQuestionOneTextId, SaveFirstQuestionTextId)
                           .arg(QString::number(unsaved.size())));
    if (window->askQuestion(question, QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Save)
        != QMessageBox::Save)
        return false;
    // A failed or cancelled save shows its own report.
    return saveAudioFiles(unsaved, false);
}

} // namespace NamingTargets
