/*
 * Tests three web service calls (a text search for artists and album groups, a lookup of one
 * group's releases, and an image search with downloads) against a local scripted service. A test
 * scripts a reply, runs execute() on a call object and then compares the records built from the
 * XML, who owns them, the progress and the requests the service saw. The service is made anew for
 * every test function and data row, and replies have to be set before execute(). Failure cases
 * check that an exception comes out and that no half-built records stay behind.
 */
#include <QtTest>

#include <QPointer>

#include "app/webservice/dbalbum.h"
#include "app/webservice/dbalbumgroup.h"
#include "app/webservice/dbartist.h"
#include "app/webservice/dbmedium.h"
#include "app/webservice/dbtrack.h"
#include "app/webservice/manualimagelookupapicall.h"
#include "app/webservice/manuallookupapicall.h"
#include "app/webservice/releasegrouplookupapicall.h"
#include "libcore/image/webimagecache.h"
#include "libcore/log/exception.h"
#include "libcore/progress/combinedprogressobject.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/settings/settingsstore.h"
#include "support_testservice.h"

using Reply = TestMetadataService::Reply;
using Files = QHash<QString, TestMetadataService::Reply>;

namespace {

// Renders each child of the request's <d> element as "tag=text", in document order, so a whole
// request can be compared as one list. Without a <d> the element is null, the loop doesn't run and
// the list is empty, which looks the same as an empty <d>.
QStringList dataChildren(const QDomDocument &document)
{
    QStringList children;
    const QDomElement d = document.documentElement().firstChildElement(QStringLiteral("d"));
    for (QDomElement child = d.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        children.append(child.tagName() + QLatin1Char('=') + child.text());
    return children;
}

QStringList names(const QList<DbArtist *> &artists)
{
    QStringList list;
    for (const DbArtist *artist : artists)
        list.append(artist->name);
    return list;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests. A slot ending in
// _data fills the table for the test of the same name, which then runs once per row.
class TestManualLookups : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void searchRequest_data();
    void searchRequest();
    void albumSearchReply();
    void albumSearchTooManyResults_data();
    void albumSearchTooManyResults();
    void albumSearchFailureCreatesNothing();
    void releaseGroupLookup();
    void releaseGroupLookupFailureKeepsGroup();
    void imageSearch_data();
    void imageSearch();
    void imageSearchProgress();
    void imageSearchStopsWhenCanceled();

private:
    // Valid only between init() and cleanup(); null outside a running test.
    TestMetadataService *m_service = nullptr;
};

void TestManualLookups::initTestCase()
{
    initWebServiceTest();
}

// Runs before each test function and again before each data row. The settings, the previous call's
// end time and the image cache are reached through static functions and don't go away with the
// service object, so they are reset here to keep one test from influencing the next.
void TestManualLookups::init()
{
    SettingsStore::reset();
    m_service = new TestMetadataService(this);
    QVERIFY(m_service->start());
    // Comes after start(), so the endpoint is only switched to a service that is known to be
    // running.
    m_service->useAsEndpoint();
    ServerApiCall::setPreviousCallEndTime(0);
    // The image tests compare the exact list of paths fetched; a picture still cached from an
    // earlier row could shorten that list.
    WebImageCache::clear();
}

// Deleting the service also takes it off this object's list of children, so the parent won't
// delete it a second time. Without this, one service per row would pile up until the test object
// is destroyed.
void TestManualLookups::cleanup()
{
    delete m_service;
    m_service = nullptr;
}

void TestManualLookups::searchRequest_data()
{
    QTest::addColumn<QStringList>("query");
    QTest::addColumn<QStringList>("data");
    // An empty search field yields no element at all, rather than an empty one: three strings go
    // in and only "a=Ann" comes out. Each row needs exactly three strings, since the test reads
    // them by index.
    QTest::newRow("artist only") << QStringList{"Ann", "", ""} << QStringList{"a=Ann"};
    // The spaces around "Song" have to survive into the request; the text is not trimmed.
    QTest::newRow("everything") << QStringList{"Ann", "First", " Song "}
                                << QStringList{"a=Ann", "r=First", "t= Song "};
    QTest::newRow("nothing") << QStringList{"", "", ""} << QStringList();
}

// Both searches take the same query and must produce the same data elements; only the call id
// tells them apart. Nothing is sent, the request documents are just built and read.
void TestManualLookups::searchRequest()
{
    QFETCH(QStringList, query);
    QFETCH(QStringList, data);
    const ManualLookupQuery lookup{query[0], query[1], query[2], nullptr};
    ManualLookupApiCall albums(lookup);
    QCOMPARE(albums.callId(), QStringLiteral("267fd81c"));
    QCOMPARE(dataChildren(albums.requestDocument()), data);
    ManualImageLookupApiCall images(lookup);
    QCOMPARE(images.callId(), QStringLiteral("75e5f6f5"));
    QCOMPARE(dataChildren(images.requestDocument()), data);
}

// Feeds one reply with complete, broken and missing attributes. Artists come first in it and
// groups then refer to them by id in "ai", so the ids chosen here decide what the groups are
// expected to resolve to.
void TestManualLookups::albumSearchReply()
{
    m_service->script(QStringLiteral("267fd81c"),
                      {okReply("<tmr>0</tmr>"
                               "<a i=\"5\" n=\"Ann\" c=\"singer\" p=\"2\"/><a i=\"7\" n=\"First seven\"/><a "
                               "i=\"7\" n=\"Second seven\"/><a i=\"x\" n=\"No id\"/>"
                               "<rg i=\"11\" n=\"Title\" t=\"1\" ct=\"2,x,,7\" s=\"1\" y=\"2001-03\" a=\"Ann "
                               "and co\" ai=\"3,5,7,5\"/>"
                               "<rg i=\"12\" t=\"x\" s=\"y\" y=\"31/12/2020\" ai=\"x,,0\"/>"
                               "<rg/>")});
    QObject results;
    // The last member of the query is the QObject that becomes the parent of the created records;
    // the child counts below rely on it.
    ManualLookupApiCall call({QStringLiteral("Ann"), QString(), QString(), &results});
    call.execute(nullptr);
    QVERIFY(!call.tooManyResults);
    QCOMPARE(names(call.artists), (QStringList{"Ann", "First seven", "Second seven", "No id"}));
    const DbArtist *ann = call.artists.first();
    QCOMPARE(ann->id, 5);
    QCOMPARE(ann->comment, QStringLiteral("singer"));
    QCOMPARE(ann->priority, 2);
    // The unreadable id "x" becomes 0, which makes this artist the one that a reference to id 0
    // finds further down.
    QCOMPARE(call.artists.at(3)->id, 0);

    QCOMPARE(call.groups.size(), 3);
    const DbAlbumGroup *group = call.groups.at(0);
    QCOMPARE(group->id, 11);
    QCOMPARE(group->title, QStringLiteral("Title"));
    QCOMPARE(group->primaryType, 1);
    // From "2,x,,7" the unreadable and the empty part are dropped, not turned into 0.
    QCOMPARE(group->secondaryTypes, (QList<int>{2, 7}));
    QCOMPARE(group->status, 1);
    QCOMPARE(group->firstReleaseDate, PartialDateTime(2001, 3));
    QCOMPARE(group->artistCredit, QStringLiteral("Ann and co"));
    // Unknown ids are skipped, a repeated id finds the later artist, order and repeats stay.
    QCOMPARE(names(group->artists), (QStringList{"Ann", "Second seven", "Ann"}));
    QCOMPARE(call.groups.at(1)->primaryType, 0);
    QCOMPARE(call.groups.at(1)->status, 0);
    // Of "x,,0" only the literal 0 counts. If the unreadable parts were read as 0 too, the name
    // would appear three times.
    QCOMPARE(names(call.groups.at(1)->artists), QStringList{"No id"});
    // A date only where the text is one whole: not the day 20 of no year.
    QCOMPARE(call.groups.at(1)->firstReleaseDate, PartialDateTime());
    // A missing type and an unreadable one differ: <rg/> without "t" gets 11, while t="x" above
    // gets 0.
    QCOMPARE(call.groups.at(2)->primaryType, 11);
    QCOMPARE(call.groups.at(2)->firstReleaseDate, PartialDateTime());
    QVERIFY(call.groups.at(2)->artists.isEmpty());
    // Four artists and three groups, all direct children of the given parent.
    QCOMPARE(results.children().size(), 7);
    for (QObject *child : results.children())
        QCOMPARE(child->parent(), &results);

    // A second run starts with empty lists; the first run's records stay with their parent.
    m_service->script(QStringLiteral("267fd81c"), {okReply(QStringLiteral("<a i=\"1\" n=\"Other\"/>"))});
    call.execute(nullptr);
    QCOMPARE(names(call.artists), QStringList{"Other"});
    QVERIFY(call.groups.isEmpty());
    // The seven records of the first run plus the one new artist.
    QCOMPARE(results.children().size(), 8);
}

void TestManualLookups::albumSearchTooManyResults_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("tooMany");
    QTest::addColumn<int>("groups");
    QTest::newRow("too many") << "<tmr>1</tmr><rg i=\"1\"/>" << true << 0;
    QTest::newRow("not too many") << "<tmr>0</tmr><rg i=\"1\"/>" << false << 1;
    // The flag is compared as plain text, so the leading space in " 1" makes it count as not set
    // and the group is read as usual.
    QTest::newRow("text must be exact") << "<tmr> 1</tmr><rg i=\"1\"/>" << false << 1;
    QTest::newRow("no data element") << "" << false << 0;
}

// When the flag is set, the groups in the same reply are ignored: the first row sends one <rg> and
// expects none. The row with empty data sends a successful reply without a data element, which
// must give an empty result, not an error.
void TestManualLookups::albumSearchTooManyResults()
{
    QFETCH(QString, data);
    QFETCH(bool, tooMany);
    QFETCH(int, groups);
    // queue() takes no call id, unlike script(); that is enough here because the test makes a
    // single call.
    m_service->queue({data.isEmpty() ? rawReply("<r><s c=\"0\"/></r>") : okReply(data)});
    QObject results;
    ManualLookupApiCall call({QString(), QStringLiteral("x"), QString(), &results});
    CombinedProgressObject progress;
    call.execute(&progress);
    QCOMPARE(call.tooManyResults, tooMany);
    QCOMPARE(call.groups.size(), groups);
    QCOMPARE(progress.childCount(), 2);
    // Progress has to reach its end even when the results are dropped or there was nothing to
    // read.
    QVERIFY(progress.isFinished());
}

// The reply has a status other than 0 but still carries a group. The empty lists afterwards show
// that the status is checked before any record is created.
void TestManualLookups::albumSearchFailureCreatesNothing()
{
    m_service->queue({serviceReply(QStringLiteral("c=\"2\""), QStringLiteral("<rg i=\"1\"/>"))});
    QObject results;
    ManualLookupApiCall call({QStringLiteral("Ann"), QString(), QString(), &results});
    QVERIFY_THROWS_EXCEPTION(Exception, call.execute(nullptr));
    QVERIFY(results.children().isEmpty());
    QVERIFY(call.groups.isEmpty());
}

// The reply starts with a table of <ac> credits that releases and tracks refer to by id. The three
// releases cover the cases for event dates: some events dated, none readable, and no events at
// all.
void TestManualLookups::releaseGroupLookup()
{
    DbAlbumGroup group;
    group.id = 4711;
    // Set before the call because it is the fallback date for releases that have no readable date
    // of their own.
    group.firstReleaseDate = PartialDateTime(2000, 5);
    m_service->script(
        QStringLiteral("b38ea9cf"),
        {okReply(""
                 "<ac i=\"0\" n=\"Various\"/><ac i=\"1\" n=\"Ann\"/><ac i=\"1\" n=\"Ann &amp; Bob\"/>"
                 "<r n=\"First\" s=\"1\" ac=\"1\">"
                 "          <e c=\"DE\" d=\"1999-01-01T00:00:00:000\"/><e c=\"GB\"/>"
                 "          <m n=\"\" p=\"1\" f=\"1\"><t i=\"100\" n=\"One\" p=\"1\" l=\"200000\" "
                 "ac=\"1\"/><t i=\"101\" n=\"Two\" p=\"2\"/></m>"
                 "          <m p=\"2\"/>"
                 "          <a t=\"1\" p=\"prov\" d=\"1\"><i u=\"http://h/a.jpg\" w=\"500\" "
                 "h=\"500\"/></a><a t=\"2\"/>"
                 "</r>"
                 "<r n=\"Second\" ac=\"9\"><e c=\"DE\"/><e c=\"GB\" d=\"x\"/><e c=\"US\" "
                 "d=\"31/12/2020\"/></r>"
                 "<r n=\"Third\"/>")});
    ReleaseGroupLookupApiCall call(&group);
    QCOMPARE(dataChildren(call.requestDocument()), QStringList{"i=4711"});
    call.execute(nullptr);
    QCOMPARE(m_service->calls.first().callId, QStringLiteral("b38ea9cf"));

    QCOMPARE(group.albums.size(), 3);
    const DbAlbum *first = group.albums.at(0);
    QCOMPARE(first->group, &group);
    QCOMPARE(first->parent(), &group);
    QCOMPARE(first->title, QStringLiteral("First"));
    QCOMPARE(first->status, 1);
    // Id 1 occurs twice in the credit table and the later entry wins. The &amp; in the XML arrives
    // as a plain ampersand.
    QCOMPARE(first->artistCredit, QStringLiteral("Ann & Bob"));
    // DE has a readable date, so GB without one stays empty; the group's date is not filled in as
    // soon as one event is dated.
    QCOMPARE(first->releaseEvents,
             (QMap<QString, PartialDateTime>{{"DE", PartialDateTime(1999, 1, 1, 0, 0, 0, 0)},
                                             {"GB", PartialDateTime()}}));
    QCOMPARE(first->media.size(), 2);
    const DbMedium *disc = first->media.at(0);
    QCOMPARE(disc->album, first);
    QCOMPARE(disc->format, 1);
    QCOMPARE(disc->position, 1);
    QCOMPARE(first->media.at(1)->format, 0);
    QCOMPARE(disc->tracks.size(), 2);
    const DbTrack *one = disc->tracks.at(0);
    QCOMPARE(one->medium, disc);
    // Tracks belong to their medium, as releases belong to the group, so deleting the owner
    // deletes them as well.
    QCOMPARE(one->parent(), disc);
    QCOMPARE(one->id, 100);
    QCOMPARE(one->title, QStringLiteral("One"));
    QCOMPARE(one->position, 1);
    QCOMPARE(one->length, 200000);
    QCOMPARE(one->artistCredit, QStringLiteral("Ann & Bob"));
    QCOMPARE(disc->tracks.at(1)->length, 0);
    QCOMPARE(disc->tracks.at(1)->artistCredit, QStringLiteral("Various")); // no "ac" reads as id 0
    QCOMPARE(first->images.size(), 2);
    QCOMPARE(first->images.at(0).provider, QStringLiteral("prov"));
    QVERIFY(first->images.at(0).preferred);
    QCOMPARE(first->images.at(0).variants.first().width, 500);
    // The second <a> has no <i> inside and is still kept as an image.
    QCOMPARE(first->images.at(1).type, 2);

    const DbAlbum *second = group.albums.at(1);
    // Credit id 9 is not in the table, which leaves the text empty and is no error.
    QCOMPARE(second->artistCredit, QString());
    // No event here has a usable date: one is missing, "x" is unreadable and "31/12/2020" is in a
    // form that isn't accepted. All three countries then get the group's date.
    QCOMPARE(
        second->releaseEvents,
        (QMap<QString, PartialDateTime>{
            {"DE", group.firstReleaseDate}, {"GB", group.firstReleaseDate}, {"US", group.firstReleaseDate}}));
    // A release without events gets a single entry with an empty country and the group's date, so
    // the map is not left empty.
    QCOMPARE(group.albums.at(2)->releaseEvents,
             (QMap<QString, PartialDateTime>{{"", group.firstReleaseDate}}));

    // Looking up again replaces the list; the earlier releases stay children of the group.
    QPointer<DbAlbum> old = group.albums.first();
    m_service->script(QStringLiteral("b38ea9cf"), {okReply()});
    call.execute(nullptr);
    QVERIFY(group.albums.isEmpty());
    // A QPointer turns null when its object is destroyed, so this fails if the second lookup
    // deletes the earlier release.
    QVERIFY(old);
}

// The body would be a valid reply with one release; only the HTTP status 500 is wrong. The list
// must still hold the old album, and a child count of 1 shows that no new release was created and
// left under the group.
void TestManualLookups::releaseGroupLookupFailureKeepsGroup()
{
    DbAlbumGroup group;
    auto *album = new DbAlbum(&group);
    group.setAlbums({album});
    m_service->queue({httpReply(500, okReply(QStringLiteral("<r n=\"x\"/>")).body)});
    ReleaseGroupLookupApiCall call(&group);
    QVERIFY_THROWS_EXCEPTION(Exception, call.execute(nullptr));
    QCOMPARE(group.albums, QList<DbAlbum *>{album});
    QCOMPARE(group.children().size(), 1);
}

// Each row gives the reply, the files the service can deliver and the outcome. "fetched" is in
// order of request, while "downloaded" follows the order of the candidates in the reply. A path
// that is not in the files makes that download fail.
void TestManualLookups::imageSearch_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("fetched");
    QTest::addColumn<QList<bool>>("downloaded"); // per entry; no entries when empty
    QTest::addColumn<bool>("tooMany");
    QTest::addColumn<quint32>("error"); // 0 for none
    const QString candidates = QStringLiteral(
        "<a t=\"1\"><i u=\"%1/a\"/></a><a t=\"2\" d=\"1\"><i u=\"%1/b\"/></a><a t=\"3\"><i u=\"%1/c\"/></a>");
    const Reply picture = rawReply(imageBytes(64, 64));
    // Only the candidate with d="1" is requested. Once it succeeds the other two stay in the
    // result as entries without a picture.
    QTest::newRow("preferred one downloaded")
        << candidates << Files{{"/a", picture}, {"/b", picture}, {"/c", picture}} << QStringList{"/b"}
        << QList<bool>{false, true, false} << false << 0u;
    // The preferred /b is tried first and fails, then the rest follow in reply order, giving /b,
    // /a, /c. The failed one is not tried again.
    QTest::newRow("preferred one failing: the others")
        << candidates << Files{{"/a", picture}, {"/c", picture}} << QStringList{"/b", "/a", "/c"}
        << QList<bool>{true, false, true} << false << 0u;
    // A picture that arrives but is only 20 by 20 counts as a failed download and leads to the
    // same fallback.
    QTest::newRow("preferred one too small: the others")
        << candidates << Files{{"/a", picture}, {"/b", rawReply(imageBytes(20, 20))}, {"/c", picture}}
        << QStringList{"/b", "/a", "/c"} << QList<bool>{true, false, true} << false << 0u;
    // With no preferred candidate, the pass over all of them is the first one. The file: address
    // keeps its place in the entries but gets no picture, hence true, false, true.
    QTest::newRow("none preferred: all") << QStringLiteral(
        "<a><i u=\"%1/a\"/></a><a><i u=\"file:///etc/hostname\"/></a><a><i u=\"%1/c\"/></a>")
                                         << Files{{"/a", picture}, {"/c", picture}} << QStringList{"/a", "/c"}
                                         << QList<bool>{true, false, true} << false << 0u;
    // Images were offered and none came: that is an error with the reasons, not "nothing found".
    QTest::newRow("every download failing: told")
        << candidates << Files() << QStringList{"/b", "/a", "/c"} << QList<bool>() << false
        << quint32(ManualImageLookupImagesFailedTextId);
    // With the flag set the candidates are dropped: no entries and no requests, although /b could
    // be delivered.
    QTest::newRow("too many results") << QStringLiteral("<tmr>1</tmr>") + candidates << Files{{"/b", picture}}
                                      << QStringList() << QList<bool>() << true << 0u;
    // Nothing offered means an empty result with error 0, unlike the row where candidates exist
    // and all of them fail.
    QTest::newRow("no candidates") << QString() << Files() << QStringList() << QList<bool>() << false << 0u;
}

void TestManualLookups::imageSearch()
{
    QFETCH(QString, data);
    QFETCH(Files, files);
    QFETCH(QList<bool>, downloaded);
    QFETCH(bool, tooMany);
    const QString base = m_service->url(QString());
    // The service's address is only known at run time, so the rows hold %1 in its place. replace()
    // also suits the row without any %1, where arg() would print a warning.
    m_service->script(QStringLiteral("75e5f6f5"), {okReply(data.replace(QStringLiteral("%1"), base))});
    m_service->files = files;
    ManualImageLookupApiCall call({QStringLiteral("Ann"), QStringLiteral("First"), QString(), nullptr});
    quint32 thrown = 0;
    try {
        call.execute(nullptr);
    } catch (const Exception &e) {
        // The loop below expects all three addresses in the message, so another row that ends in
        // an exception has to offer /a, /b and /c and have them all fail.
        thrown = e.code;
        // Each failed address is named.
        for (const QString &path : {"/a", "/b", "/c"})
            QVERIFY2(e.message().contains(m_service->url(path)), qPrintable(e.message()));
    }
    // QTEST compares with the column of that name in the current row. A call that doesn't throw
    // leaves 0, so an unexpected exception and a missing one are both caught here.
    QTEST(thrown, "error");
    QTEST(m_service->fetched, "fetched");
    // After an exception there is no result to look at; the error and the requests have already
    // been compared.
    if (thrown)
        return;
    QCOMPARE(call.result.tooManyResults, tooMany);
    // Has to come before the loop: a mismatch ends the test here, so the index below stays within
    // the entries.
    QCOMPARE(call.result.entries.size(), downloaded.size());
    for (int i = 0; i < downloaded.size(); ++i)
        QCOMPARE(!call.result.entries[i].downloaded.isEmpty(), downloaded[i]);
    QCOMPARE(call.result.downloadedCount(), int(downloaded.count(true)));
}

void TestManualLookups::imageSearchProgress()
{
    const QString base = m_service->url(QString());
    m_service->script(
        QStringLiteral("75e5f6f5"),
        {okReply(QStringLiteral(
                     "<a d=\"1\"><i u=\"%1/a\"/></a><a d=\"1\"><i u=\"%1/b\"/></a><a><i u=\"%1/c\"/></a>")
                     .arg(base))});
    // Only /b can be delivered, so of the two preferred candidates /a fails and /b succeeds. That
    // one success is enough to leave /c alone.
    m_service->files = {{"/b", rawReply(imageBytes(40, 40))}};
    CombinedProgressObject progress;
    ManualImageLookupApiCall call({QStringLiteral("Ann"), QString(), QString(), nullptr});
    call.execute(&progress);
    QCOMPARE(progress.childCount(), 2);
    // The first pass counts only the successful preferred download, of two (and the end).
    const auto *downloads = qobject_cast<LinearProgressObject *>(progress.child(1));
    QVERIFY(downloads);
    // Two preferred downloads plus one step for the end. The failed /a adds nothing, which leaves
    // the value at 1.
    QCOMPARE(downloads->maximum(), 3);
    QCOMPARE(downloads->value(), 1);
    // The whole counts as finished although the downloads' value stopped at 1 of 3.
    QVERIFY(progress.isFinished());
    QCOMPARE(call.result.downloadedCount(), 1);
}

// Cancels during the first of two downloads. The call must return early without an exception,
// request nothing more and report no picture.
void TestManualLookups::imageSearchStopsWhenCanceled()
{
    const QString base = m_service->url(QString());
    m_service->script(QStringLiteral("75e5f6f5"),
                      {okReply(QStringLiteral("<a><i u=\"%1/a\"/></a><a><i u=\"%1/b\"/></a>").arg(base))});
    // /a takes three seconds while /b would come at once, so a search that carried on after the
    // cancel would show up as a request for /b.
    m_service->files = {{"/a", delayedReply(3000, rawReply(imageBytes(40, 40)))},
                        {"/b", rawReply(imageBytes(40, 40))}};
    CombinedProgressObject progress;
    ManualImageLookupApiCall call({QStringLiteral("Ann"), QString(), QString(), nullptr});
    // The timer belongs to this thread, so it can only fire if execute() keeps processing events
    // while it waits.
    QTimer::singleShot(200, &progress, &ProgressObject::cancel); // while the first image comes
    QElapsedTimer clock;
    clock.start();
    call.execute(&progress);
    // The download under way ends with the cancel, not when its image would have come.
    QVERIFY2(clock.elapsed() < 2000, QByteArray::number(clock.elapsed()));
    QCOMPARE(m_service->fetched, QStringList{"/a"});
    QCOMPARE(call.result.downloadedCount(), 0);
}

// Creates a QCoreApplication, which provides the event handling without needing a display. The
// .moc include after it is required because the class with Q_OBJECT is defined in this source
// file.
QTEST_GUILESS_MAIN(TestManualLookups)
#include "tst_manuallookups.moc"
