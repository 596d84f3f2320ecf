/*
 * Drives the fingerprint-and-lookup stage against a test service and checks both ends of it: the
 * requests the service received and the working copies left in the result operation. A test builds
 * in-memory files and groups, gives the service its replies, calls fingerprintAndLookup and then
 * reads m_service->calls or fetched and the operation's tags. The replies have to be in place
 * before that call, because the stage only returns once it has finished, failed or been cancelled.
 * Service and settings are renewed for each test row, while the temporary directory is shared by
 * the whole run.
 */
#include <QtTest>

#include <QMutex>
#include <sys/stat.h>

#include "app/identification/idaudiofile.h"
#include "app/identification/idaudiofilegroup.h"
#include "app/identification/stages/fingerprintandlookup.h"
#include "app/identification/idsegment.h"
#include "app/operations/modelupdateoperation.h"
#include "app/webservice/autolookupapicall.h"
#include "app/webservice/dbalbumimage.h"
#include "app/webservice/support_testservice.h"
#include "libcore/image/webimagecache.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/progress/combinedprogressobject.h"
#include "libcore/settings/settingsstore.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/support_tools.h"
#include "support_identification.h"
#include "shared/support_skip.h"

namespace {

using Values = QList<QPair<int, QVariant>>;
// Key under which script() sets the replies to lookup calls. lookupFails combines it with queue():
// the queued reply answers the first group, the scripted ones the second.
const QString AutoLookupId = QStringLiteral("677aff2d");

// Registers itself on construction, so it has to exist before the code whose errors are to be
// counted. The lock keeps codes consistent when messages arrive from more than one thread.
class ErrorCollector : public Logger
{
public:
    ErrorCollector() { setRegistered(true); }
    void log(const LogMessage &message) override
    {
        QMutexLocker lock(&mutex);
        if (message.level == LogLevel::Error)
            codes.append(message.code);
    }
    QMutex mutex;
    QList<quint32> codes;
};

// Both values the lookup needs, so that no calculator runs for the file.
const Values Printed{{TagItemType::PlayDuration, 180000}, {TagItemType::Fingerprint, "AQAAprint"}};

// Builds a file purely in memory: the path is stored but nothing is read from it here. The title
// goes into the view and not into the tag, so the tag's own title stays empty and a title found in
// a working copy must have come from a reply.
IdAudioFile *idFile(QObject *owner, const QString &path, const Values &tagValues,
                    const QString &title = QString())
{
    auto *file = new AudioFile(path, owner);
    // Without values the file gets no tag at all, which differs from an empty tag. The missing and
    // the hanging file of the fingerprinting tests are built this way.
    if (!tagValues.isEmpty()) {
        auto *tag = new AudioTag;
        for (const auto &[type, value] : tagValues)
            tag->addItemValue(type, value);
        // Tests that look at the original tag read index 0 again, so the position matters.
        file->setTag(tag, 0);
    }
    auto *view = new IdAudioFile(file, owner);
    if (!title.isEmpty())
        view->setValue(IdField::Title, title);
    return view;
}

// A count of 2 gives /nonexistent/0.mp3 with title t0 and /nonexistent/1.mp3 with title t1. The
// paths need not exist as long as the values make a calculator run unnecessary, which the default
// does.
QList<IdAudioFile *> idFiles(QObject *owner, int count, const Values &tagValues = Printed)
{
    QList<IdAudioFile *> files;
    for (int i = 0; i < count; ++i)
        files.append(idFile(owner, QStringLiteral("/nonexistent/%1.mp3").arg(i), tagValues,
                            QStringLiteral("t%1").arg(i)));
    return files;
}

// Selects every file of the group. A test that needs an unselected file, as groupsInTurn does, has
// to build its group directly.
IdAudioFileGroup *group(const QList<IdAudioFile *> &files, int type, QObject *owner)
{
    return new IdAudioFileGroup(files, QSet<IdAudioFile *>(files.cbegin(), files.cend()), type, owner);
}

// A reply that gives each of n files the title "<prefix><index>".
TestMetadataService::Reply titles(int n, const QString &prefix)
{
    // The position of an f element decides which file of the group it answers for. For titles(2,
    // "b") the reply is one g with two f elements holding b0 and b1 under key 140, the title.
    QString data = QStringLiteral("<g>");
    for (int i = 0; i < n; ++i)
        data += QStringLiteral("<f><m k='140' v='%1%2'/></f>").arg(prefix).arg(i);
    return okReply(data + QStringLiteral("</g>"));
}

// Looks in tagCopies first, so a file the stage never wrote to is told apart from one whose
// working copy has an empty title.
QString workingTitle(ModelUpdateOperation &operation, IdAudioFile *file)
{
    if (!operation.tagCopies().contains(file->audioFile()))
        return QStringLiteral("<untouched>");
    return operation.workingTag(file->audioFile())->itemText(TagItemType::Title);
}

// The values a request sent for one file, "code=value" in order.
QStringList sentValues(const TestMetadataService::Call &call, int fileIndex)
{
    // Looks at the first g of the request only, which suffices because each call carries one
    // group. An index past the last file ends in a null element and gives an empty list, the same
    // result as a file that was sent without values.
    QDomElement f =
        call.document.documentElement().firstChildElement("d").firstChildElement("g").firstChildElement("f");
    for (int i = 0; i < fileIndex; ++i)
        f = f.nextSiblingElement("f");
    QStringList values;
    for (QDomElement m = f.firstChildElement("m"); !m.isNull(); m = m.nextSiblingElement("m"))
        values.append(m.attribute("k") + "=" + m.attribute("v"));
    return values;
}

// A few seconds of a tone with some noise: enough for the calculator to find a fingerprint.
bool makeAudio(const QString &path)
{
    // Mixes two generated inputs of 8 seconds each into one channel. The duration expected in
    // fingerprinting, 8000, depends on this length, so both have to change together.
    return run(QStringLiteral("ffmpeg"),
               {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=220:duration=8,volume=0.5", "-f",
                "lavfi", "-i", "anoisesrc=d=8:a=0.05", "-filter_complex", "amix=inputs=2", "-ac", "1", path});
}

} // namespace

// The online lookup stage: fingerprints what lacks one, asks the loopback service about each
// album group and writes the answers into the working copies of the result operation.
class TestOnlineLookup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all tests. The directory is checked here because later tests put audio
    // files and a fifo into it without checking again.
    void initTestCase()
    {
        setUpIdentificationTests();
        registerWebServiceMetaTypes();
        QVERIFY(m_dir.isValid());
    }

    // Runs before every data row too, so artwork settings made by one row cannot reach the next,
    // and calls, fetched and the replies start out fresh.
    void init()
    {
        SettingsStore::reset();
        m_service = startTestService(this);
        QVERIFY(m_service);
    }

    void cleanup()
    {
        // Some tests replace the server's handler with a lambda that refers to their local
        // variables, so the service must not live on to take a request of a later test.
        delete m_service;
        m_service = nullptr;
    }

    // With nothing to do the stage still has to finish its progress, otherwise whoever waits for
    // it would wait for ever.
    void noGroups()
    {
        CombinedProgressObject progress;
        ModelUpdateOperation operation{AudioFileSelection()};
        fingerprintAndLookup({}, &progress, &operation);
        QVERIFY(progress.isFinished());
        QVERIFY(m_service->calls.isEmpty());
    }

    // One call per group, in order; each group's answer reaches its selected files only.
    void groupsInTurn()
    {
        QObject owner;
        const QList<IdAudioFile *> album = idFiles(&owner, 2);
        IdAudioFile *context = idFile(&owner, "/nonexistent/context.mp3", Printed);
        IdAudioFile *single = idFile(&owner, "/nonexistent/single.mp3", Printed);
        // Three files, of which two are selected: the context file belongs to the album for the
        // lookup but is not to be changed.
        auto *albumGroup = new IdAudioFileGroup(album + QList<IdAudioFile *>{context}, {album[0], album[1]},
                                                IdAudioFileGroup::OneArtistAlbum, &owner);
        // The first reply needs three answers, since the number must match all files of the group
        // and not just the selected ones. "album 2" is meant for the context file and must not be
        // written anywhere.
        m_service->queue({titles(3, "album "), titles(1, "single ")});
        CombinedProgressObject progress;
        ModelUpdateOperation operation{AudioFileSelection()};
        fingerprintAndLookup({albumGroup, group({single}, IdAudioFileGroup::UnrelatedFiles, &owner)},
                             &progress, &operation);

        QCOMPARE(m_service->calls.size(), 2);
        QCOMPARE(workingTitle(operation, album[0]), QStringLiteral("album 0"));
        QCOMPARE(workingTitle(operation, album[1]), QStringLiteral("album 1"));
        QCOMPARE(workingTitle(operation, context), QStringLiteral("<untouched>"));
        QCOMPARE(workingTitle(operation, single), QStringLiteral("single 0"));
        // Files with both values start no calculator; the tag's values go to the service.
        QVERIFY(sentValues(m_service->calls[1], 0).contains("60=AQAAprint"));
        QVERIFY(sentValues(m_service->calls[1], 0).contains("105=180000"));
        QVERIFY(progress.isFinished());
        // With two groups and no file to fingerprint, the stage adds two children to the progress.
        QCOMPARE(progress.childCount(), 2);
        // Nothing of the lookup reaches the files themselves.
        QCOMPARE(single->audioFile()->tags().value(0)->itemText(TagItemType::Title), QString());
    }

    // Only files without a duration or a fingerprint are fingerprinted; a calculator run that
    // gives no fingerprint leaves the tag's own duration to be sent, never a duration of 0.
    void fingerprinting()
    {
        if (!hasTool("fpcalc") || !hasTool("ffmpeg"))
            MELO_SKIP_TOOL("fpcalc and ffmpeg are needed");
        const QString audio = m_dir.filePath("tone.mp3");
        QVERIFY(makeAudio(audio));
        ErrorCollector log;
        QObject owner;
        // Has the same audio as the next file but complete values. If it were calculated after
        // all, its duration would be 8000 instead of 180000 and the request would show it.
        IdAudioFile *printed = idFile(&owner, audio, Printed);
        // One missing value is enough for a calculator run, and the result then replaces the
        // existing fingerprint as well as supplying the duration.
        IdAudioFile *noDuration = idFile(&owner, audio, {{TagItemType::Fingerprint, "stale"}});
        // Too short for a fingerprint: the calculator ends with an error and no result.
        IdAudioFile *tooShort = idFile(&owner, QStringLiteral(MELO_FIXTURES "/plain/cbr-info.mp3"),
                                       {{TagItemType::PlayDuration, 5000}});
        // Has neither a tag nor audio on disk, so nothing can be sent for it. It still keeps its
        // place as the fourth file, which is why four answers are queued.
        IdAudioFile *missing = idFile(&owner, m_dir.filePath("missing.mp3"), {});
        m_service->queue({titles(4, "t")});
        ModelUpdateOperation operation{AudioFileSelection()};
        fingerprintAndLookup(
            {group({printed, noDuration, tooShort, missing}, IdAudioFileGroup::UnrelatedFiles, &owner)},
            nullptr, &operation);

        QCOMPARE(m_service->calls.size(), 1);
        const TestMetadataService::Call &call = m_service->calls.first();
        // The request puts the fingerprint before the duration, although Printed lists them the
        // other way round.
        QCOMPARE(sentValues(call, 0), (QStringList{"60=AQAAprint", "105=180000"}));
        const QStringList calculated = sentValues(call, 1);
        QCOMPARE(calculated.size(), 2);
        // Only the start is compared, because the rest of the fingerprint depends on the encoded
        // audio. The next check makes sure the old value is gone.
        QVERIFY(calculated[0].startsWith("60=AQ"));
        QVERIFY(calculated[0] != "60=stale");
        // The tone lasts 8 seconds, so the duration is sent in milliseconds, the unit the tag
        // values use as well.
        QCOMPARE(calculated[1], QStringLiteral("105=8000"));
        QCOMPARE(sentValues(call, 2), QStringList{"105=5000"});
        QCOMPARE(sentValues(call, 3), QStringList());
        QCOMPARE(log.codes.size(), 2); // both failed runs are logged
        // The fingerprints travel in the request only.
        QVERIFY(!operation.workingTag(noDuration->audioFile())->contains(TagItemType::Fingerprint));
    }

    // The calls column counts requests for the second group only; the test adds the one for the
    // first group.
    void lookupFails_data()
    {
        QTest::addColumn<QList<TestMetadataService::Reply>>("replies");
        QTest::addColumn<quint32>("error"); // 0 for none
        QTest::addColumn<int>("calls");
        // A busy reply is the case that is tried again and then succeeds: one busy call plus one
        // answered call make 2, and no error is thrown.
        QTest::newRow("busy, then an answer")
            << QList<TestMetadataService::Reply>{busyReply(), titles(1, "b")} << 0u << 2;
        QTest::newRow("refused at once") << QList<TestMetadataService::Reply>{serviceReply("c='2'")}
                                         << quint32(ServerCallFailureTextId) << 1;
        QTest::newRow("an error, not tried again")
            << QList<TestMetadataService::Reply>{serviceReply("c='1' e='5'")}
            << quint32(ServerCallErrorTextId) << 1;
        // The single scripted reply serves all three attempts. Unlike an error stated by the
        // service itself, a failed transfer is repeated before the stage gives up.
        QTest::newRow("a server failure three times")
            << QList<TestMetadataService::Reply>{httpReply(503)} << quint32(ServerCallTransportFailedTextId) << 3;
        // Two answers for a group of one file cannot be assigned by position, so the whole reply
        // is rejected and even the first answer is not used.
        QTest::newRow("answers for another number of files")
            << QList<TestMetadataService::Reply>{titles(2, "b")} << quint32(AutoLookupFileCountOneTextId)
            << 1;
    }

    // A lookup that fails for good ends the stage with its error: the groups before it keep
    // their results (the run discards them all), the failing group gets none.
    void lookupFails()
    {
        QFETCH(QList<TestMetadataService::Reply>, replies);
        QFETCH(quint32, error);
        QFETCH(int, calls);
        QObject owner;
        IdAudioFile *first = idFile(&owner, "/nonexistent/a.mp3", Printed);
        IdAudioFile *second = idFile(&owner, "/nonexistent/b.mp3", Printed);
        // Answers the first group, so that the scripted replies start with the second one. Without
        // it the failure would hit the first group and there would be no earlier result to check.
        m_service->queue({titles(1, "a")});
        m_service->script(AutoLookupId, replies);
        ModelUpdateOperation operation{AudioFileSelection()};
        CombinedProgressObject progress;
        // Stays 0 if the stage returns normally, which matches the rows that expect no error.
        quint32 thrown = 0;
        try {
            fingerprintAndLookup({group({first}, 2, &owner), group({second}, 2, &owner)}, &progress,
                                 &operation);
        } catch (const Exception &e) {
            thrown = e.code;
        }
        QCOMPARE(thrown, error);
        // For the row with three server failures this is 1 + 3 = 4 requests, for the busy row 1 +
        // 2 = 3.
        QCOMPARE(m_service->calls.size(), 1 + calls);
        QCOMPARE(workingTitle(operation, first), QStringLiteral("a0"));
        QCOMPARE(workingTitle(operation, second),
                 error ? QStringLiteral("<untouched>") : QStringLiteral("b0"));
    }

    // Cancelled while the service answers the second group: the first group's results stay,
    // the second's are not written, and the stage does not finish its progress.
    void cancelDuringLookup()
    {
        QObject owner;
        IdAudioFile *first = idFile(&owner, "/nonexistent/a.mp3", Printed);
        IdAudioFile *second = idFile(&owner, "/nonexistent/b.mp3", Printed);
        IdAudioFile *third = idFile(&owner, "/nonexistent/c.mp3", Printed);
        m_service->queue({titles(1, "a"), titles(1, "b"), titles(1, "c")});
        CombinedProgressObject progress;
        // The original handler is kept because it still has to record the request and produce the
        // queued reply; the replacement only adds the cancel.
        auto answer = m_service->server.handler;
        m_service->server.handler = [&](const TestHttpServer::Request &request) {
            // The current request is not yet recorded at this point, so a size of 1 means that the
            // second group is being asked. Its answer is still sent, which shows that the stage
            // drops a reply arriving after the cancel.
            if (m_service->calls.size() == 1)
                progress.cancel();
            return answer(request);
        };
        ModelUpdateOperation operation{AudioFileSelection()};
        fingerprintAndLookup(
            {group({first}, 2, &owner), group({second}, 2, &owner), group({third}, 2, &owner)}, &progress,
            &operation);
        // The third group has a reply waiting but must not be asked for.
        QCOMPARE(m_service->calls.size(), 2);
        QCOMPARE(workingTitle(operation, first), QStringLiteral("a0"));
        QCOMPARE(workingTitle(operation, second), QStringLiteral("<untouched>"));
        QCOMPARE(workingTitle(operation, third), QStringLiteral("<untouched>"));
        QVERIFY(progress.isCanceled());
    }

    // A calculator that never ends is stopped by Cancel: the stage returns without asking the
    // service and without a calculator left running.
    void cancelDuringFingerprinting()
    {
        if (!hasTool("fpcalc"))
            MELO_SKIP_TOOL("fpcalc is needed");
        const QString fifo = m_dir.filePath("never.mp3"); // opening it waits for a writer for ever
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QObject owner;
        IdAudioFile *hanging = idFile(&owner, fifo, {});
        CombinedProgressObject progress;
        // The timer belongs to this thread, the one the stage is about to occupy. It can fire only
        // because the stage keeps processing events while it waits for the calculator.
        QTimer::singleShot(300, &progress, &CombinedProgressObject::cancel);
        ModelUpdateOperation operation{AudioFileSelection()};
        QElapsedTimer clock;
        clock.start();
        fingerprintAndLookup({group({hanging}, 2, &owner)}, &progress, &operation);
        // The cancel comes after 0.3 seconds, so the limit leaves ample room for a slow machine
        // and still catches a stage that waits for the calculator by itself.
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(m_service->calls.isEmpty());
        QVERIFY(operation.tagCopies().isEmpty());
        // Searches whole command lines for the fifo's path, which a calculator started for this
        // file would have among its arguments. No output means no such process is left.
        QCOMPARE(outputOf("pgrep", {"-f", fifo}), QByteArray());
    }

    // In the identification's worker thread: the calculator and the service are reached from
    // there, and the operation with everything the stage put into it moves to the GUI thread
    // once the worker is done.
    void inWorkerThread()
    {
        QObject owner;
        IdAudioFile *known = idFile(&owner, "/nonexistent/a.mp3", Printed);
        // The file does not exist, so its calculator run fails inside the worker and the tag's
        // duration of 7000 is what gets sent.
        IdAudioFile *unknown =
            idFile(&owner, m_dir.filePath("absent.mp3"), {{TagItemType::PlayDuration, 7000}});
        IdAudioFileGroup *files = group({known, unknown}, 2, &owner);
        m_service->queue({titles(2, "w")});
        QThread *gui = QThread::currentThread();
        ModelUpdateOperation *result = nullptr;
        QThread *worker = QThread::create([&] {
            auto *operation = new ModelUpdateOperation(AudioFileSelection());
            CombinedProgressObject progress;
            fingerprintAndLookup({files}, &progress, operation);
            // Has to happen in the worker: Qt lets an object be pushed to another thread only from
            // the thread it currently lives in.
            operation->moveToThread(gui);
            result = operation;
        });
        worker->start();
        // Keeps this thread's events running while it waits. The service was started here, so
        // simply blocking until the worker ends could leave the worker waiting for a reply.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 30000);
        // Only allowed once the thread has finished, since destroying a running QThread aborts the
        // program.
        delete worker;
        QVERIFY(result);
        // Takes ownership, so the operation is freed even if one of the following checks leaves
        // the function early.
        QScopedPointer<ModelUpdateOperation> operation(result);
        QCOMPARE(operation->thread(), gui);
        AudioTag *tag = operation->workingTag(unknown->audioFile());
        QCOMPARE(tag->thread(), gui);
        // moveToThread takes only children along. The tag and its items are checked separately,
        // because one created without a parent in the operation would stay behind in the ended
        // worker thread.
        QCOMPARE(tag->item(TagItemType::Title)->thread(), gui);
        QCOMPARE(tag->itemText(TagItemType::Title), QStringLiteral("w1"));
        QCOMPARE(sentValues(m_service->calls.first(), 1), QStringList{"105=7000"});
    }

    // The limit of 250 files concerns the unrelated type only: 251 files of type 2 get no image,
    // 251 of type 0 do. In the last row the setting alone prevents the download, as 3 files are
    // far below the limit.
    void artworkDownload_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("unrelated files, 250 in all") << 2 << 250 << true << true;
        QTest::newRow("unrelated files, 251 in all") << 2 << 251 << true << false;
        QTest::newRow("an album, 251 in all") << 0 << 251 << true << true;
        QTest::newRow("download switched off") << 1 << 3 << false << false;
    }

    void artworkDownload()
    {
        QFETCH(int, type);
        QFETCH(int, files);
        QFETCH(bool, enabled);
        SettingsStore::setValue(QStringLiteral("artwork/download/enabled"), enabled ? "1" : "0");
        // Matches t='1' of the image in the reply, so the type filter lets it through and only the
        // rows' own conditions decide.
        SettingsStore::setValue(QStringLiteral("artwork/download/types"), QStringLiteral("1"));
        m_service->files = {{"/cover", rawReply(imageBytes(64, 64))}};
        // The image is given once for the group, and each file has just an x element with the same
        // key 19. The check on the last file shows that the group's artwork reaches it that way.
        QString data =
            QStringLiteral("<g><m k='19'><a t='1'><i u='%1/cover'/></a></m>").arg(m_service->url(QString()));
        for (int i = 0; i < files; ++i)
            data += QStringLiteral("<f><x k='19'/></f>");
        m_service->queue({okReply(data + "</g>")});
        QObject owner;
        const QList<IdAudioFile *> views = idFiles(&owner, files);
        ModelUpdateOperation operation{AudioFileSelection()};
        fingerprintAndLookup({group(views, type, &owner)}, nullptr, &operation);
        // Compares with the row's column of that name. Request and tag are checked separately, so
        // neither a needless download nor a fetched but unused image goes unnoticed.
        QTEST(!m_service->fetched.isEmpty(), "fetched");
        QTEST(operation.workingTag(views.last()->audioFile())->contains(TagItemType::Artwork), "fetched");
    }

    // A reply that gives the release date as a year alone leaves a whole date of that year as
    // the file holds it, in each format's own field; a whole date replaces a year alone, and a
    // year replaces the date of another year; a reply without a date takes the file's away.
    void releaseDateOfReply_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected");
        QTest::newRow("MP3, a year over a whole date") << "a.mp3"
                                                       << "1981-11-23"
                                                       << "1981"
                                                       << "1981-11-23";
        QTest::newRow("FLAC, a year over a whole date") << "b.flac"
                                                        << "1992-03-17"
                                                        << "1992"
                                                        << "1992-03-17";
        QTest::newRow("Ogg, a year over a whole date") << "c.ogg"
                                                       << "1992-03-17"
                                                       << "1992"
                                                       << "1992-03-17";
        QTest::newRow("M4A, a year over a whole date") << "d.m4a"
                                                       << "1999-06-12"
                                                       << "1999"
                                                       << "1999-06-12";
        QTest::newRow("MP3, a whole date over a year") << "e.mp3"
                                                       << "1981"
                                                       << "1981-11-23"
                                                       << "1981-11-23";
        // Here the years differ, so keeping the held date would contradict the reply: 1992-03-17
        // becomes 1993 and the old month and day are dropped with it.
        QTest::newRow("FLAC, a year over a date of another year") << "f.flac"
                                                                  << "1992-03-17"
                                                                  << "1993"
                                                                  << "1993";
        // A file's values the reply leaves out go, as before.
        QTest::newRow("Ogg, no date in the reply") << "g.ogg"
                                                   << "1992-03-17" << QString() << QString();
    }

    void releaseDateOfReply()
    {
        QFETCH(QString, name);
        QFETCH(QString, held);
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        const QString path = m_dir.filePath(name);
        // Each row needs the encoder for its own extension, so a missing one skips just that row.
        if (!encodeTone(path))
            MELO_SKIP_TOOL("the encoder of " + name + " is missing (scripts/setup installs it)");
        // The date as other taggers store it: TDRC, DATE, the day atom.
        const QString set = name.endsWith(u".mp3")
            ? QStringLiteral("from mutagen.id3 import TDRC\nf.tags.add(TDRC(encoding=3, text=[date]))\n")
            : name.endsWith(u".m4a") ? QStringLiteral("f['\\xa9day'] = [date]\n")
                                     : QStringLiteral("f['DATE'] = [date]\n");
        QByteArray errors;
        // Another library writes the date, so the test covers reading a foreign file and not only
        // what the program itself stored. A freshly encoded file may have no tags, hence the
        // add_tags step before the assignment.
        QVERIFY2(run(QStringLiteral("/usr/bin/python3"),
                     {"-c",
                      "import sys, mutagen\nf = mutagen.File(sys.argv[1])\ndate = sys.argv[2]\n"
                      "if f.tags is None:\n    f.add_tags()\n"
                          + set + "f.save()\n",
                      path, held},
                     nullptr, &errors),
                 errors.constData());
        QObject owner;
        auto *file = new AudioFile(path, &owner);
        file->readTags();
        QVERIFY(file->tag(0));
        // Makes sure the date was read as written. Otherwise a wrong result after the lookup could
        // come from reading and not from merging.
        QCOMPARE(file->tag(0)->itemTexts(TagItemType::ReleaseDate), QStringList{held});
        // Added to the tag in memory after reading; the encoded file holds neither value and would
        // otherwise be fingerprinted.
        for (const auto &[type, value] : Printed)
            file->tag(0)->addItemValue(type, value);
        auto *view = new IdAudioFile(file, &owner);
        view->setValue(IdField::Title, QStringLiteral("t0"));
        // An empty reply column leaves the element out entirely instead of sending an empty date.
        const QString date = reply.isEmpty() ? QString() : QStringLiteral("<m k='124' v='%1'/>").arg(reply);
        m_service->queue({okReply("<g><f><m k='140' v='Title'/>" + date + "</f></g>")});
        ModelUpdateOperation operation{AudioFileSelection()};
        fingerprintAndLookup({group({view}, 0, &owner)}, nullptr, &operation);
        QCOMPARE(m_service->calls.size(), 1);
        // A removed date must leave no item at all, so the expectation is an empty list and not a
        // list with one empty text.
        const QStringList dates = expected.isEmpty() ? QStringList() : QStringList{expected};
        QCOMPARE(operation.workingTag(file)->itemTexts(TagItemType::ReleaseDate), dates);
        QCOMPARE(operation.workingTag(file)->itemText(TagItemType::Title), QStringLiteral("Title"));
    }

    // A cancel during the pause after a busy reply ends it at once: the lookup is not asked
    // again (the busy reply has finished the lookup's own progress; the cancel still counts).
    void cancelDuringBusyPause()
    {
        QObject owner;
        const QList<IdAudioFile *> views = idFiles(&owner, 1);
        // The second reply is there to expose a repeated request: it would raise the number of
        // calls to 2 and write a title.
        m_service->script(AutoLookupId, {busyReply(), titles(1, "a")});
        CombinedProgressObject progress;
        // Cancels from a second thread, so it does not depend on this one processing events. The
        // delay gives the busy reply time to arrive, so that the cancel falls into the pause.
        QThread *canceller = QThread::create([&progress] {
            QThread::msleep(1500);
            progress.cancel();
        });
        canceller->start();
        ModelUpdateOperation operation{AudioFileSelection()};
        QElapsedTimer clock;
        clock.start();
        fingerprintAndLookup({group(views, 2, &owner)}, &progress, &operation);
        // Taken before waiting for the other thread, so that only the stage's own time is
        // measured.
        const qint64 elapsed = clock.elapsed();
        // The thread refers to the local progress object and has to end before that goes out of
        // scope. The checks follow afterwards because a failing one returns from the function at
        // once.
        canceller->wait();
        delete canceller;
        // The cancel comes after 1.5 seconds; a stage that sat out the pause would need at least
        // BusyPauseMs.
        QVERIFY2(elapsed < BusyPauseMs / 2, QByteArray::number(elapsed));
        QCOMPARE(m_service->calls.size(), 1);
        QVERIFY(operation.tagCopies().isEmpty());
    }

    // Artwork is fetched before the values are applied: an image that cannot be fetched is
    // left out with its reason (a missing one, one cut at the size limit), the values go in.
    void artworkFailuresCollected()
    {
        SettingsStore::setValue(QStringLiteral("artwork/download/enabled"), QStringLiteral("1"));
        SettingsStore::setValue(QStringLiteral("artwork/download/types"), QStringLiteral("1"));
        // The second body is 1024 bytes over the limit, so it is the size and not a failed request
        // that rules it out.
        m_service->files = {{"/missing", httpReply(404)},
                            {"/huge", rawReply(QByteArray(WebImageCache::MaximumImageSize + 1024, 'x'))}};
        // One image belongs to the group and one to the file itself, so a failure is reported for
        // both places.
        m_service->queue({okReply(QStringLiteral("<g><m k='19'><a t='1'><i u='%1'/></a></m>"
                                                 "<f><m k='140' v='Title'/><m k='19'><a t='1'><i u='%2'/></a></m></f></g>")
                                      .arg(m_service->url("/missing"), m_service->url("/huge")))});
        QObject owner;
        const QList<IdAudioFile *> views = idFiles(&owner, 1);
        ModelUpdateOperation operation{AudioFileSelection()};
        QStringList failures;
        CombinedProgressObject progress;
        fingerprintAndLookup({group(views, 0, &owner)}, &progress, &operation, &failures);
        QCOMPARE(failures.size(), 2);
        QVERIFY2(failures.join(u'\n').contains(m_service->url("/missing")), qPrintable(failures.join(u'\n')));
        // The message for the oversized image names the limit, which tells it from the one for the
        // missing image.
        QVERIFY2(failures.join(u'\n').contains(QString::number(WebImageCache::MaximumImageSize)),
                 qPrintable(failures.join(u'\n')));
        AudioTag *tag = operation.workingTag(views.first()->audioFile());
        QCOMPARE(tag->itemText(TagItemType::Title), QStringLiteral("Title"));
        QVERIFY(!tag->contains(TagItemType::Artwork));
    }

    // A cancel during an image download ends it at once, and no other image is asked for.
    void cancelDuringImageDownload()
    {
        SettingsStore::setValue(QStringLiteral("artwork/download/enabled"), QStringLiteral("1"));
        SettingsStore::setValue(QStringLiteral("artwork/download/types"), QStringLiteral("1"));
        // The downloads have to stay open until the cancel, so that the test does not depend on
        // how fast an image arrives.
        TestMetadataService::Reply silent;
        silent.silent = true;
        m_service->files = {{"/first", silent}, {"/second", silent}};
        m_service->queue({okReply(QStringLiteral("<g><m k='19'><a t='1'><i u='%1'/></a></m>"
                                                 "<f><m k='140' v='Title'/><m k='19'><a t='1'><i u='%2'/></a></m></f></g>")
                                      .arg(m_service->url("/first"), m_service->url("/second")))});
        CombinedProgressObject progress;
        auto answer = m_service->server.handler;
        m_service->server.handler = [&](const TestHttpServer::Request &request) {
            // Starts the countdown only when the image request has arrived, so the cancel hits the
            // download and not the lookup before it.
            if (request.path == "/first")
                QTimer::singleShot(200, &progress, &ProgressObject::cancel);
            return answer(request);
        };
        QObject owner;
        const QList<IdAudioFile *> views = idFiles(&owner, 1);
        ModelUpdateOperation operation{AudioFileSelection()};
        QStringList failures;
        QElapsedTimer clock;
        clock.start();
        fingerprintAndLookup({group(views, 0, &owner)}, &progress, &operation, &failures);
        QVERIFY2(clock.elapsed() < 3000, QByteArray::number(clock.elapsed()));
        QCOMPARE(m_service->fetched, QStringList{"/first"});
        QVERIFY(failures.isEmpty()); // a cancel is no failure to tell
        // The title had already been received, but values are applied only after the artwork step,
        // so a cancel there leaves no working copy.
        QVERIFY(operation.tagCopies().isEmpty());
        // The server learns of the dropped connection through its events, so the check has to
        // allow it some time.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->server.inFlight, 0, 1000);
    }

private:
    // Shared by all tests, so file names must not collide. missing.mp3 and absent.mp3 in
    // particular must never be created, because tests rely on their absence.
    QTemporaryDir m_dir;
    TestMetadataService *m_service = nullptr;
};

QTEST_MAIN(TestOnlineLookup)
#include "tst_onlinelookup.moc"
