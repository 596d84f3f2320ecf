/*
 * Measures search and replace over made-up tagged files that exist only as objects, so no disk
 * access enters the times. The files are derived from their index alone, which makes the match
 * counts repeatable and lets them be checked against expected numbers. One store sits under a
 * model and a proxy, and the queries and the search handler all work through that proxy. The steps
 * share this data and their order matters: both counting searches come before the first
 * replacement, and the handler's search before its own replacement.
 */
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include "app/dialogs/findreplacequery.h"
#include "app/model/audiofilemodel.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/audiofileproxymodel.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/search/searchhandler.h"
#include "app/search/searchquery.h"
#include "app/search/searchresult.h"
#include "bench/benchoptions.h"
#include "bench/search/searchbenchtextids.h"
#include "libcore/log/exception.h"
#include "libcore/platform/platformservices.h"
#include "libcore/text/formatting.h"
#include "libcore/text/resourcepackage.h"
#include "app/shell/applicationresources.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/taginfo.h"

// search [--files N] [--passes N]
// Loads N files (10,000 by default) held in memory into the file table with 20 columns and
// runs find all for a wildcard and for a regular expression over every cell, then replace
// all of the regular expression's matches as one update; see README, "Performance". Each
// find all is timed as the best of the passes. Last, the find and replace dialog's queries
// through the search handler: find all of a wildcard, then replace all of it with the update
// applied through the undo queue.
namespace {
// Fourteen tag fields and six file properties. The cell totals are computed from this list's size,
// so a change here alters the cells per second and possibly the match counts too.
const QList<ModelDataType> &columns()
{
    using T = TagItemType::Id;
    static const QList<ModelDataType> types{
        ModelDataType(T::Title),
        ModelDataType(T::Artist),
        ModelDataType(T::Album),
        ModelDataType(T::AlbumArtist),
        ModelDataType(T::Genre),
        ModelDataType(T::Composer),
        ModelDataType(T::Conductor),
        ModelDataType(T::Lyricist),
        ModelDataType(T::RecordLabel),
        ModelDataType(T::Copyright),
        ModelDataType(T::TrackNumber),
        ModelDataType(T::TrackCount),
        ModelDataType(T::DiscNumber),
        ModelDataType(T::Subtitle),
        ModelDataType(FileProperty::fileName),
        ModelDataType(FileProperty::fileNameWithoutSuffix),
        ModelDataType(FileProperty::fileSuffix),
        ModelDataType(FileProperty::folderPath),
        ModelDataType(FileProperty::folderName),
        ModelDataType(FileProperty::parentFolderName),
    };
    return types;
}

// Builds one file whose values depend only on i, twelve files to an album. For i = 1200 the album
// is 100 and the artist 100 % 97 = 3, giving "/music/Artist 3/Album 100/1200.mp3".
AudioFile *makeFile(int i)
{
    const int album = i / 12;
    auto *file =
        new AudioFile(QStringLiteral("/music/Artist %1/Album %2/%3.mp3").arg(album % 97).arg(album).arg(i));
    auto *tag = new AudioTag;
    using T = TagItemType::Id;
    // Every title contains "Mix" and no other value made here does, so the first wildcard has one
    // cell per file to find. The accented letters keep the text from being pure ASCII.
    tag->addItemValue(T::Title, QStringLiteral("Song %1 (Extended Mix) \u00e9t\u00e9").arg(i));
    tag->addItemValue(T::Artist, QStringLiteral("Artist %1 & The Band/Ensemble").arg(album % 97));
    tag->addItemValue(T::Album, QStringLiteral("Album Number %1: Live at the Apollo").arg(album));
    // Two files in three get no album artist, so the search also meets cells without a value.
    if (i % 3 == 0)
        tag->addItemValue(T::AlbumArtist, QStringLiteral("Various Artists"));
    tag->addItemValue(T::Genre, QStringLiteral("Rock"));
    tag->addItemValue(T::Composer, QStringLiteral("Composer %1").arg(i % 31));
    tag->addItemValue(T::Conductor, QStringLiteral("Conductor %1").arg(i % 17));
    tag->addItemValue(T::Lyricist, QStringLiteral("Lyricist %1").arg(i % 13));
    tag->addItemValue(T::RecordLabel, QStringLiteral("Label %1 Records").arg(album % 11));
    tag->addItemValue(T::Copyright, QStringLiteral("(C) %1 Label").arg(1960 + album % 60));
    // Track numbers run from 1 to 12 within an album: i = 25 is in album 2 as track 2.
    tag->addItemValue(T::TrackNumber, i % 12 + 1);
    tag->addItemValue(T::TrackCount, 12);
    tag->addItemValue(T::DiscNumber, 1 + i % 2);
    tag->addItemValue(T::Subtitle, QStringLiteral("Live Version"));
    file->setTag(tag, TagType::Combined);
    return file;
}

// The best time of the passes of a find all; the number of matching cells.
double timeFindAll(SearchQuery &query, int passes, int *found)
{
    // Zero means that no time has been taken yet. With passes below 1 the loop would not run,
    // leaving *found untouched and the result 0.
    double best = 0;
    for (int pass = 0; pass < passes; ++pass) {
        QElapsedTimer timer;
        timer.start();
        *found = query.run();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (best == 0 || seconds < best)
            best = seconds;
    }
    return best;
}
} // namespace

int main(int argc, char *argv[])
{
    // As the program: freed buffers of covers stay with the allocator.
    keepFreedMemoryForReuse();
    QCoreApplication application(argc, argv);
    try {
        registerApplicationResources({QStringLiteral("bench_search.rcc")});
    } catch (const Exception &e) {
        return Bench::fail(e.message());
    }

    int fileCount = 10000;
    int passes = 3;
    QStringList arguments = application.arguments().mid(1);
    Bench::Expectations expected;
    // The expectations take their own arguments out of the list first, so that readFilesAndPasses
    // sees only the rest.
    if (!expected.take(arguments) || !readFilesAndPasses(arguments, fileCount, passes))
        return Bench::fail(textForId(SearchBenchUsageTextId));

    try {
        // Each object holds a pointer to the one before it. Destruction runs in reverse, so the
        // proxy goes before the model and the model before the store.
        AudioFileModelData store;
        AudioFileModel model(&store);
        AudioFileProxyModel proxy(&model);
        model.setDataTypes(columns());
        QList<AudioFile *> files;
        files.reserve(fileCount);
        for (int i = 0; i < fileCount; ++i)
            files.append(makeFile(i));
        // Straight into the store: selecting 10,000 inserted rows in the proxy is a load of
        // its own, not the search's.
        store.addAudioFiles(files);

        // Widened before multiplying so that the product is 64-bit; the defaults give 10,000 x 20
        // = 200,000 cells.
        const qint64 cells = qint64(fileCount) * columns().size();
        std::printf("files: %d, columns: %lld, cells: %lld, passes: %d\n", fileCount,
                    qint64(columns().size()), cells, passes);
        SearchScope scope(&proxy);
        scope.setAllFiles({});

        SearchQuery wildcard(
            SearchPattern(QStringLiteral("*Mix*"), SearchPattern::Wildcard, Qt::CaseInsensitive), scope,
            ComparisonOperator::Contains);
        int found = 0;
        double seconds = timeFindAll(wildcard, passes, &found);
        std::printf("find all, wildcard '*Mix*': %d cells found, %.4f s, %.0f cells/s\n", found, seconds,
                    seconds > 0 ? double(cells) / seconds : 0.0);
        expected.check("wildcard-found", found);

        SearchQuery expression(SearchPattern(QStringLiteral("\\b(Live|Label) (\\w+)"),
                                             SearchPattern::RegularExpression, Qt::CaseSensitive),
                               scope, ComparisonOperator::Contains);
        // Swaps the two words: "Label 3 Records" becomes "3 Label Records", and "Live Version"
        // becomes "Version Live".
        expression.setReplacementText(QStringLiteral("\\2 \\1"));
        seconds = timeFindAll(expression, passes, &found);
        std::printf(
            "find all, regular expression '\\b(Live|Label) (\\w+)': %d cells found, %.4f s, %.0f cells/s\n",
            found, seconds, seconds > 0 ? double(cells) / seconds : 0.0);
        expected.check("expression-found", found);

        QElapsedTimer timer;
        timer.start();
        // The time covers building the update, filling it and applying it. It is applied directly
        // instead of being handed to an undo queue, so it is deleted here.
        auto *update = new ModelUpdateOperation(AudioFileSelection(&proxy), &store);
        const int replaced = expression.replaceAll(update);
        update->apply();
        seconds = double(timer.nsecsElapsed()) / 1e9;
        std::printf("replace all: %d cells replaced, %.4f s, %.0f cells/s\n", replaced, seconds,
                    seconds > 0 ? double(replaced) / seconds : 0.0);
        expected.check("replaced", replaced);
        delete update;

        // The dialog's road: its options make the query, the handler finds and replaces.
        OperationQueue queue;
        SearchHandler handler(&proxy, &queue);
        FindReplaceOptions options;
        // The replacement above matched nothing in the titles, so each still holds "Extended Mix"
        // for this query to find.
        options.findText = QStringLiteral("*Extended Mix*");
        options.wildcards = true;
        options.replacementText = QStringLiteral("Radio Edit");
        double searchSeconds = 0;
        for (int pass = 0; pass < passes; ++pass) {
            // The query is built anew for each pass before the timer starts, so only the search
            // itself is measured.
            handler.setQuery(options.buildQuery(&proxy, AudioFileSelection(&proxy), nullptr, nullptr));
            timer.start();
            found = handler.findAll();
            seconds = double(timer.nsecsElapsed()) / 1e9;
            if (searchSeconds == 0 || seconds < searchSeconds)
                searchSeconds = seconds;
        }
        std::printf("dialog query, find all '%s': %d cells found, %.4f s\n", qPrintable(options.findText),
                    found, searchSeconds);
        // The handler's current query was built without this option, so a new one has to be built
        // and set before replacing.
        options.replaces = true;
        handler.setQuery(options.buildQuery(&proxy, AudioFileSelection(&proxy), nullptr, nullptr));
        // Timed once, not as the best of several passes, because the replacement removes the text
        // it looks for. A find all of 0.2 s and a replacement of 0.5 s print as 2.50 x.
        timer.start();
        const int dialogReplaced = handler.replaceAll();
        seconds = double(timer.nsecsElapsed()) / 1e9;
        std::printf(
            "dialog query, replace all with the update applied: %d cells replaced, %.4f s, %.2f x the "
            "find all\n",
            dialogReplaced, seconds, searchSeconds > 0 ? seconds / searchSeconds : 0.0);
    } catch (const Exception &e) {
        return Bench::fail(e.message());
    }
    // Only match and replacement counts were given to the expectations, never times, so a slow run
    // does not count as a failed check.
    return expected.exitCode();
}
