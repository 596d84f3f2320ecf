#include "app/library/addtolibraryworkerthread.h"

#include <QDir>

#include <algorithm>

#include "app/library/addtolibrarywizard.h"
#include "app/library/musiclibraryprocessingdata.h"
#include "app/services/iappmainwindow.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/io/paths.h"
#include "libcore/log/logger.h"
#include "libcore/text/counttext.h"
#include "libcore/text/texttable.h"

namespace {

int selectionFileCount()
{
    IAppMainWindow *window = IAppMainWindow::instance();
    return window ? window->selectionFileCount() : 0;
}

struct NamedSummaryTexts {
    quint32 one;
    quint32 many;
    quint32 countOne;
    quint32 countMany;
};

// The files of one outcome, as many whole paths as a summary shows and the argument's limit
// leaves room for beside the other outcomes' text; the details name every one. The texts may
// take a place after the paths (the trash they went to).
QString namedSummary(const QStringList &paths, const NamedSummaryTexts &texts, qsizetype othersLength,
                     const QString &where = QString())
{
    const qsizetype count = paths.size();
    for (qsizetype named = std::min<qsizetype>(count, AddToLibraryWizard::NamedDeletionsMax); named > 0;
         --named) {
        QString names = paths.mid(0, named).join(QStringLiteral("; "));
        if (named < count)
            names = textForId(MoreDeletedTextId).arg(names, QString::number(count - named));
        QString text = textForCount(count, texts.one, texts.many).arg(QString::number(count), names);
        if (!where.isEmpty())
            text = text.arg(where);
        if (othersLength + text.size() <= LogMessage::MaxArgumentLength)
            return text;
    }
    const QString text = textForCount(count, texts.countOne, texts.countMany).arg(count);
    return where.isEmpty() ? text : text.arg(where);
}

// The files that went to the trash, grouped by the trash they went to, in the order first used.
QList<std::pair<QString, QStringList>> byTrash(const LibraryAddReport &report)
{
    QList<std::pair<QString, QStringList>> groups;
    for (const QString &path : report.deleted) {
        const QString trash = report.trashOf.value(path);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&trash](const auto &entry) { return entry.first == trash; });
        if (group == groups.end())
            groups.append({trash, {path}});
        else
            group->second.append(path);
    }
    return groups;
}

// Each outcome of an addition besides the files placed, in the words of its summary.
QString outcomes(const LibraryAddReport &report, const QString &duplicateFolder)
{
    // Each outcome that happened, so that the summary never claims more than was done.
    QStringList others;
    if (report.numbered > 0)
        others.append(textForCount(report.numbered, NumberedSummaryOneTextId, NumberedSummaryTextId)
                          .arg(report.numbered));
    // Logged as a message's argument: the log marks what nobody sees in the folder's name.
    if (report.setAside > 0)
        others.append(textForCount(report.setAside, SetAsideSummaryOneTextId, SetAsideSummaryTextId)
                          .arg(QString::number(report.setAside), QDir::toNativeSeparators(duplicateFolder)));
    // Why files that were to be deleted were set aside: one sentence, whose counts add up
    // to those set aside under "delete it".
    const QString notProven =
        textForCount(report.notProven, NotProvenPartOneTextId, NotProvenPartTextId).arg(report.notProven);
    const QString notTrashed =
        textForCount(report.notTrashed, NotTrashedPartOneTextId, NotTrashedPartTextId).arg(report.notTrashed);
    if (report.notProven > 0 && report.notTrashed > 0)
        others.append(textForId(SetAsideReasonsTextId).arg(notProven, notTrashed));
    else if (report.notProven > 0)
        others.append(textForCount(report.notProven, NotProvenSummaryOneTextId, NotProvenSummaryTextId)
                          .arg(report.notProven));
    else if (report.notTrashed > 0)
        others.append(textForCount(report.notTrashed, NotTrashedSummaryOneTextId, NotTrashedSummaryTextId)
                          .arg(report.notTrashed));
    const qsizetype deletedAt = others.size();
    if (report.kept > 0)
        others.append(textForCount(report.kept, KeptSummaryOneTextId, KeptSummaryTextId).arg(report.kept));
    if (report.failed > 0)
        others.append(textForCount(report.failed, FailedSummaryOneTextId, FailedSummaryTextId).arg(report.failed));
    // Named where they are, which the paths of the lists share out between them.
    const QList<std::pair<QString, QStringList>> trashes = byTrash(report);
    const qsizetype named = trashes.size() + (report.untagged.isEmpty() ? 0 : 1);
    if (!report.untagged.isEmpty()) {
        const qsizetype room = others.join(QLatin1Char(' ')).size() + 1;
        others.append(namedSummary(
            report.untagged,
            {UntaggedSummaryOneTextId, UntaggedSummaryTextId, CountUntaggedOneTextId, CountUntaggedTextId},
            room + (LogMessage::MaxArgumentLength - room) / named * (named - 1)));
    }
    for (qsizetype i = 0; i < trashes.size(); ++i) {
        const qsizetype room = others.join(QLatin1Char(' ')).size() + 1;
        const qsizetype left = named - 1 - (report.untagged.isEmpty() ? 0 : 1) - i;
        others.insert(deletedAt + i,
                      namedSummary(trashes.at(i).second,
                                   {DeletedSummaryOneTextId, DeletedSummaryTextId, CountDeletedOneTextId,
                                    CountDeletedTextId},
                                   room + (LogMessage::MaxArgumentLength - room) / (left + 1) * left,
                                   trashes.at(i).first));
    }
    return others.join(QLatin1Char(' '));
}

} // namespace

AddToLibraryWorkerThread::AddToLibraryWorkerThread(const MusicLibrary *library,
                                                   MusicLibraryProcessingData *data,
                                                   const LibraryAddOptions &options, QObject *parent)
    : AddToLibraryWorkerThread(library, data, options, selectionFileCount(), parent)
{
}

AddToLibraryWorkerThread::AddToLibraryWorkerThread(const MusicLibrary *library,
                                                   MusicLibraryProcessingData *data,
                                                   const LibraryAddOptions &options, int selectedFileCount,
                                                   QObject *parent)
    : ProgressThread(parent),
      m_data(data),
      m_options(options),
      m_selectedFileCount(selectedFileCount)
{
    if (library)
        m_library = library->clone(this);
}

AddToLibraryWorkerThread::~AddToLibraryWorkerThread()
{
    cancelAndWait();
}

void AddToLibraryWorkerThread::run()
{
    // The run's checks of names ask each folder for its rule for case once.
    FolderCaseRules::Scope caseRules;
    if (!m_library || !m_data) {
        progressObject()->finish();
        return;
    }
    addedFiles = m_library->addFiles(m_data, m_options, progressObject());
    movedFiles = m_library->addReport.movedAway;
    // Looked at here, beside the window: the library may lie on a share that answers slowly.
    for (const auto &[file, path] : std::as_const(movedFiles))
        movedStates.insert(path, fileState(path));
    const int n = m_selectedFileCount;
    report = m_library->addReport;
    // Selected files the plan did not hold stay where they are.
    report.kept += std::max(0, n - int(m_data->files.size()));
    if (progressObject()->isCanceled()) {
        // Each file is at its source or complete at its target; the per-file messages say
        // which, and this one what was done before the cancel took effect.
        const QString others = outcomes(report, m_library->duplicateFolder());
        if (others.isEmpty())
            Logger::warning(AdditionCancelledTextId, {report.placed, n});
        else
            Logger::warning(AdditionCancelledOutcomesTextId, {report.placed, n, others});
        return;
    }
    const bool onlyPlaced = report.setAside == 0 && report.deleted.isEmpty() && report.kept == 0
        && report.numbered == 0 && report.untagged.isEmpty();
    if (report.failed == 0 && onlyPlaced && report.placed == n) {
        Logger::info(countTextId(n, AllFilesAddedOneTextId, AllFilesAddedTextId), {n});
    } else if (n > 0 && report.failed >= n) {
        Logger::error(countTextId(n, NoFileAddedOneTextId, NoFileAddedTextId), {n});
    } else {
        const LogLevel level = report.failed == 0 && report.untagged.isEmpty() ? Info
            : report.failed < n                                                ? Warning
                                                                               : Error;
        Logger::logToAll(LogMessage(AdditionSummaryTextId, level,
                                    {report.placed, n, outcomes(report, m_library->duplicateFolder())}));
    }
    progressObject()->finish();
}
