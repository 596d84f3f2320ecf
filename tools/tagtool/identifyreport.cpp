/*
 * Works in two steps: parse() sorts the command line into a service address, readable paths and
 * raw-byte paths, and run() loads them, has a worker thread identify the files and hands one JSON
 * object per file to the print function. Two results of that thread feed each object: its findings
 * and its update operation. The order counts: the service address is set before the window and the
 * thread exist, and both results are read only after a run that did not fail.
 */
#include "tools/tagtool/identifyreport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include "app/identification/idartistname.h"
#include "app/identification/idmainhandlerthread.h"
#include "app/identification/idsegment.h"
#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/modeldatatype.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelupdateoperation.h"
#include "app/shell/headlessmainwindow.h"
#include "app/webservice/serviceendpoint.h"
#include "libcore/io/folderwalk.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/settings/settingsstore.h"
#include "libgui/progress/progressdialog.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "tools/tagtool/tagreport.h"
#include "tools/tagtool/tagtooltextids.h"
#include "tools/tagtool/toolloading.h"

#include <algorithm>
#include <memory>

namespace {
// Names of the identification fields and of the confidence classes, as scripts read them.
const char *const FieldNames[] = {"",           "artist",     "album",     "title",      "trackNumber",
                                  "trackCount", "discNumber", "discCount", "releaseDate"};
const char *const ConfidenceNames[] = {"", "rejected", "weak", "strong"};
const char *const GroupTypeNames[] = {"oneArtistAlbum", "variousArtistsAlbum", "unrelatedFiles"};

QJsonValue fieldValue(int field, const QVariant &value)
{
    if (field == IdField::Artist)
        return IdArtistName::fromVariant(value).toString(false);
    // canConvert() is also true for a string, so the type check is what keeps a title "1999" as
    // text instead of the number 1999.
    if (value.canConvert<int>()
        && (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong))
        return value.toInt();
    return value.toString();
}

QJsonObject identified(const IdFileFindings &findings)
{
    QJsonObject result;
    for (auto it = findings.values.cbegin(); it != findings.values.cend(); ++it) {
        // The key is used as an index into FieldNames, so one beyond its ends must not get
        // through; a new field needs a name there and a new bound here.
        if (it.key() <= IdField::None || it.key() > IdField::ReleaseDate)
            continue;
        // A field without a recorded confidence reads as 0 and is printed as null, as is anything
        // outside 1 to 3; a 3 gives "strong".
        const int confidence = findings.valueConfidences.value(it.key());
        result.insert(QLatin1String(FieldNames[it.key()]),
                      QJsonObject{{QStringLiteral("value"), fieldValue(it.key(), it.value())},
                                  {QStringLiteral("confidence"),
                                   confidence >= 1 && confidence <= 3
                                       ? QJsonValue(QLatin1String(ConfidenceNames[confidence]))
                                       : QJsonValue(QJsonValue::Null)}});
    }
    return result;
}

QJsonValue group(const IdFileFindings &findings)
{
    if (findings.albumGroup < 0)
        return QJsonValue::Null;
    // A type with a name prints as text, 1 as "variousArtistsAlbum"; any other, say 5, prints as
    // the bare number, so it is not lost.
    const int type = findings.albumGroupType;
    return QJsonObject{
        {QStringLiteral("index"), findings.albumGroup},
        {QStringLiteral("type"),
         type >= 0 && type <= 2 ? QJsonValue(QLatin1String(GroupTypeNames[type])) : QJsonValue(type)},
        {QStringLiteral("artist"), findings.albumGroupArtist},
        {QStringLiteral("album"), findings.albumGroupAlbum}};
}

// The item types whose values the update changes, with the values it gives them.
QJsonObject working(const ModelUpdateOperation *operation, AudioFile *file)
{
    const auto copies = operation->tagCopies().value(file);
    if (!copies.working)
        return {};
    const QJsonObject before = TagReport::itemsByType(operation->snapshotOf(file));
    const QJsonObject after = TagReport::itemsByType(copies.working);
    // Keys of both sides are needed: one found only before is an item removed, one found only
    // after is an item added.
    QStringList keys = before.keys() + after.keys();
    keys.removeDuplicates();
    QJsonObject result;
    for (const QString &key : std::as_const(keys)) {
        // A missing key reads as undefined, which a QJsonObject does not store, so a removed item
        // is written as an empty array: before {"X": ["a"]} and after {} give {"X": []}.
        if (before.value(key) != after.value(key))
            result.insert(key, after.value(key).isUndefined() ? QJsonValue(QJsonArray()) : after.value(key));
    }
    return result;
}
} // namespace

IdentifyReport IdentifyReport::parse(const QStringList &options, const QStringList &paths,
                                     const QList<QByteArray> &pathBytes)
{
    IdentifyReport result;
    // The bound leaves out a last option with no value after it, and the extra ++i steps over the
    // value; with --service given twice the later one wins.
    for (qsizetype i = 0; i + 1 < options.size(); ++i) {
        if (options.at(i) == u"--service")
            result.service = options.at(++i);
    }
    if (paths.isEmpty())
        throw Exception(TagToolNoPathsTextId, {}, false);
    const QByteArray here = QFile::encodeName(QDir::currentPath()) + '/';
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QByteArray &bytes = pathBytes.value(i);
        if (isFaithfulName(bytes))
            result.paths.append(paths.at(i));
        else
            result.undecodablePaths.append(bytes.startsWith('/') ? bytes : here + bytes);
    }
    return result;
}

bool IdentifyReport::run(const std::function<void(const QJsonObject &)> &print) const
{
    // An empty address leaves the setting as it is; the same test turns the online lookup off
    // further down.
    if (!service.isEmpty())
        SettingsStore::setValue(QLatin1String(ServiceEndpointSettingsKey), service);
    HeadlessMainWindow window;
    window.showsHints = false;
    QStringList absolutePaths;
    for (const QString &path : paths)
        absolutePaths.append(QDir(path).absolutePath());
    const ToolLoad load = ToolLoad::run(
        window, [&] { openPaths(absolutePaths, true, undecodablePaths); }, paths.join(u' '));
    const QList<AudioFile *> &files = load.files;
    // Not fatal: the files that did load are still identified, and the return value tells of the
    // problems.
    printProblems(load.problems);

    // Every tag cell of every file, as when the whole table is selected.
    AudioFileSelection selection(window.model());
    selection.insert(files, dataTypesOfCategories({ModelDataType::CategoryTagItem}));
    auto thread = std::make_unique<IdMainHandlerThread>(selection);
    thread->setOnlineLookup(!service.isEmpty());
    thread->setCollectsFindings(true);
    // What the run logs (a lookup that failed, and why) is the cause of a failure.
    BufferedLogger runLog;
    // Built as a value for the callers to throw; runLog begins after the load, so the load's
    // problems printed above do not come twice.
    const auto failed = [&runLog] {
        QList<LogMessage> causes = runLog.messages();
        causes.removeIf([](const LogMessage &message) {
            return message.level != LogLevel::Error && message.level != LogLevel::Warning;
        });
        printProblems(causes);
        return Exception(IdentificationFailedTextId, {}, false);
    };
    if (!runProgressThread(thread.get(), false)) {
        // A canceled thread deletes itself; nothing cancels it here, but never touch it then.
        // One that could not be had is still ours, and the log says why.
        if (!thread->failedToStart())
            (void)thread.release();
        throw failed();
    }
    // The operation is owned here from now on; a run that ended well but made none counts as
    // failed too.
    std::unique_ptr<ModelUpdateOperation> operation(thread->takeResult(nullptr));
    if (!operation)
        throw failed();

    for (AudioFile *file : std::as_const(files)) {
        const IdFileFindings findings = thread->findings().value(file);
        print(QJsonObject{{QStringLiteral("path"), file->filePath()},
                          {QStringLiteral("onlineLookup"), !service.isEmpty()},
                          {QStringLiteral("identified"), identified(findings)},
                          {QStringLiteral("group"), group(findings)},
                          {QStringLiteral("working"), working(operation.get(), file)}});
    }
    return load.problems.isEmpty();
}
