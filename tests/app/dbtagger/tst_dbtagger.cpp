/*
 * Drives the tagging wizard from input page to applied tags against a scripted metadata service,
 * and tests track assignment, image choice and the album model apart from it. A wizard test
 * scripts replies by call id, loads files into a LoadedFiles, opens the wizard with startWizard,
 * then clicks on and waits until the page that a lookup leads to is current. Replies have to be
 * scripted before the click that starts the lookup, and a handler for a modal dialog has to be
 * registered before the action that opens it. The service in m_service is shared by the helpers
 * and the tests but made anew for each test or data row, so recorded calls and replies do not
 * carry over.
 */
#include <QtTest>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include <sys/stat.h>

#include "app/dbtagger/dbalbummodel.h"
#include "app/dbtagger/dbtaggerassignmentpage.h"
#include "app/dbtagger/dbtaggerimagepreviewpage.h"
#include "app/dbtagger/dbtaggerimageselectionpage.h"
#include "app/dbtagger/dbtaggerinputpage.h"
#include "app/dbtagger/dbtaggernoresultpage.h"
#include "app/dbtagger/dbtaggerpreviewpage.h"
#include "app/dbtagger/dbtaggerselectionpage.h"
#include "app/dbtagger/dbtaggertextids.h"
#include "app/dbtagger/dbtaggertoomanyresultspage.h"
#include "app/dbtagger/dbtaggerwizard.h"
#include "app/dbtagger/support_dbtagger.h"
#include "app/dialogs/artworktaggingpreviewwidget.h"
#include "app/dialogs/support_dialogs.h"
#include "app/dialogs/taggingpreviewwidget.h"
#include "app/operations/operationqueue.h"
#include "app/webservice/dbalbum.h"
#include "app/webservice/serverapicall.h"
#include "app/webservice/serviceendpoint.h"
#include "app/webservice/dbtrack.h"
#include "libcore/image/webimagecache.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/net/extnetworkreply.h"
#include "libcore/net/network.h"
#include "libcore/progress/progressthread.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/dialogs/commondialogerrorpage.h"
#include "libgui/dialogs/commondialogprogresspage.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/logviews/logmessagewidget.h"
#include "libgui/progress/progressdialog.h"
#include "libgui/tables/exttablewidget.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_modal.h"
#include "shared/support_pipewatchdog.h"

using Items = QList<QPair<int, QVariant>>;

namespace {

// Builds a file whose tag exists only in memory. An empty item list gives a file with no tag at
// all, not one with an empty tag; the by-position rows of assignmentPasses use this.
AudioFile *memoryFile(const QString &path, const Items &items, QObject *parent)
{
    auto *file = new AudioFile(path, parent);
    if (!items.isEmpty()) {
        auto *tag = new AudioTag;
        for (const auto &[type, value] : items)
            tag->addItem(makeModelItem(type, value));
        file->setTag(tag, 0);
    }
    return file;
}

// Turns an assignment into text that can be compared with a literal list and printed on failure. A
// null track becomes "-" instead of being left out, so entry i still belongs to file i: track 102
// followed by no track gives "102", "-".
QStringList trackNames(const QList<DbTrack *> &tracks)
{
    QStringList names;
    for (const DbTrack *track : tracks)
        names.append(track ? QString::number(track->id) : QStringLiteral("-"));
    return names;
}

// A file without a combined tag gives an empty string instead of a null access, so a missing tag
// and a missing title look the same to the caller.
QString titleOf(AudioFile *file)
{
    return file->combinedTag() ? file->combinedTag()->itemText(TagItemType::Title) : QString();
}

// The wizard's buttons, which only derived classes see.
struct WizardButtons : DbTaggerWizard {
    // The language grants access to a protected member when its pointer is formed through the
    // derived class. The resulting pointer still has the type of the class that declares the
    // button, so it applies to a plain wizard without a cast, and no WizardButtons object is
    // needed.
    static QPushButton *next(DbTaggerWizard *wizard) { return wizard->*(&WizardButtons::nextButton); }
    // Overloads like this one spare the tests a get(); ownership stays with the caller's
    // unique_ptr.
    static QPushButton *next(const std::unique_ptr<DbTaggerWizard> &wizard) { return next(wizard.get()); }
    static QPushButton *back(DbTaggerWizard *wizard) { return wizard->*(&WizardButtons::backButton); }
    static QPushButton *back(const std::unique_ptr<DbTaggerWizard> &wizard) { return back(wizard.get()); }
    static QPushButton *ok(DbTaggerWizard *wizard) { return wizard->*(&WizardButtons::okButton); }
    static QPushButton *ok(const std::unique_ptr<DbTaggerWizard> &wizard) { return ok(wizard.get()); }
    static QPushButton *cancel(DbTaggerWizard *wizard) { return wizard->*(&WizardButtons::cancelButton); }
    static QPushButton *cancel(const std::unique_ptr<DbTaggerWizard> &wizard) { return cancel(wizard.get()); }
};

// A value of the service that looks like markup: bold text, a picture read from a local path
// and a link.
QString markupNaming(const QString &path)
{
    // The text is returned raw, with its angle brackets and quotes. Whoever puts it into an XML
    // reply must escape it first, as repliesShowing does.
    return QStringLiteral("<b>BOLD</b><img src=\"%1\"><a href=\"http://x/\">link</a>").arg(path);
}

// An album search and a release group lookup whose every shown value is `value`; the group
// has two releases, so that the versions link is offered.
QPair<TestMetadataService::Reply, TestMetadataService::Reply> repliesShowing(const QString &value)
{
    // Without the escaping, the quotes in the value would end the attribute and its tags would
    // become elements of the reply. The XML parser turns the entities back, so the wizard receives
    // the value itself.
    const QString v = value.toHtmlEscaped();
    // One arg call fills every %1 in the string, so the artist and the group show the same value.
    const TestMetadataService::Reply search = okReply(
        QStringLiteral("<tmr>0</tmr><a i=\"5\" n=\"%1\" p=\"1\"/>"
                       "<rg i=\"11\" n=\"%1\" t=\"1\" s=\"1\" y=\"2001\" a=\"%1\" ai=\"5\"/>")
            .arg(v));
    QString releases = QStringLiteral("<ac i=\"1\" n=\"%1\"/>").arg(v);
    // Makes two releases that differ only in their date. The first arg replaces each %1, the
    // second then replaces %2 with i + 1 after the fixed "200", which gives 2001 and 2002.
    for (int i = 0; i < 2; ++i)
        releases += QStringLiteral("<r n=\"%1\" s=\"1\" ac=\"1\"><e c=\"%1\" d=\"200%2\"/>"
                                   "<m p=\"1\" f=\"1\" n=\"%1\"><t i=\"101\" n=\"%1\" p=\"1\" l=\"180000\" ac=\"1\"/></m></r>")
                        .arg(v)
                        .arg(i + 1);
    return {search, okReply(releases)};
}

// Gives null for a modal of another class, the wizard itself among them. The handlers passed to
// onNextModal use that to return false and wait for the right dialog.
ProgressDialog *progressDialogOf(QWidget *modal)
{
    return qobject_cast<ProgressDialog *>(modal);
}

// The one button a progress dialog shows: Cancel.
QPushButton *visibleButton(QWidget *dialog)
{
    // The search goes through the whole widget tree and skips hidden buttons. A button counts as
    // visible only while its dialog is shown, so callers check the dialog's isVisible first;
    // otherwise they would get null here.
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->isVisible())
            return button;
    }
    return nullptr;
}

} // namespace

// Qt Test finds the private slots through the meta-object: initTestCase runs once at the start,
// init and cleanup run around each test or data row, and a slot ending in _data fills the table
// for the test of the same name. The helpers stand outside the slots section.
class TestDbTagger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void assignmentPasses_data();
    void assignmentPasses();
    void bestImage_data();
    void bestImage();
    void albumModelRows();
    void inputValidation_data();
    void inputValidation();
    void albumFlowAppliesOneUndoStep_data();
    void albumFlowAppliesOneUndoStep();
    void releaseWithOtherTrackCount();
    void deadEnds_data();
    void deadEnds();
    void failingLookupShowsErrorPage_data();
    void failingLookupShowsErrorPage();
    void cancelDuringSlowLookup_data();
    void cancelDuringSlowLookup();
    void serviceMarkupShownAsText_data();
    void serviceMarkupShownAsText();
    void releaseLookupCanceled_data();
    void releaseLookupCanceled();
    void releaseLookupFailureTold_data();
    void releaseLookupFailureTold();
    void albumArtworkFetchedInWorker_data();
    void albumArtworkFetchedInWorker();
    void artworkFlow();
    void artworkNothingChosenAppliesNothing();
    void artworkCandidatesCapped();
    void artworkDownloadFailuresTold();
    void releaseDurationsOutOfRange();
    void releaseLookupRetriedAfterCancel();

private:
    DbTaggerWizard *startWizard(int mode, LoadedFiles &files);
    void clickNext(DbTaggerWizard *wizard);

    // Set by init and deleted by cleanup, so it may be used only between the two.
    TestMetadataService *m_service = nullptr;
};

void TestDbTagger::initTestCase()
{
    // An exception must not travel through the test framework's call of this slot. QFAIL turns it
    // into a failure that carries the message, and a failed initTestCase keeps the tests from
    // running without their packages.
    try {
        loadDialogTestPackages();
    } catch (const Exception &e) {
        QFAIL(qPrintable(e.message()));
    }
    registerWebServiceMetaTypes();
    QCoreApplication::setApplicationVersion(QStringLiteral("3.4.7"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("example.org"));
}

void TestDbTagger::init()
{
    // Values that an earlier row stored, such as the preferred artwork size, are dropped before
    // the defaults are read in. The endpoint variable is removed before the service starts, so one
    // set in the shell that runs the tests is not in force then.
    SettingsStore::reset();
    qunsetenv(ServiceEndpointEnvironmentVariable);
    // MELO_SOURCE_DIR has to expand to a string literal, because the compiler joins it with the
    // text that follows. The defaults thus come from the source tree and not from an installed
    // copy.
    SettingsStore::loadDefaultsFile(QStringLiteral(MELO_SOURCE_DIR "/app/resources/settings/defaults.xml"));
    m_service = startTestService(this);
    // A failure in init stops the test body from running, which would otherwise use a null
    // service.
    QVERIFY(m_service);
}

void TestDbTagger::cleanup()
{
    // By now the locals of the test are gone, so a wizard held in a unique_ptr has been destroyed
    // before the service that its lookups talk to.
    delete m_service;
    m_service = nullptr;
}

// Mode 0 opens the album flow and mode 1 the artwork flow. The files are selected before the
// wizard is made, since it takes its input texts from them: inputValidation finds the artist
// filled in as soon as this returns. The caller owns the wizard and declares `files` before it, so
// that the files outlive it.
DbTaggerWizard *TestDbTagger::startWizard(int mode, LoadedFiles &files)
{
    files.selectAll();
    auto *wizard = new DbTaggerWizard(mode);
    wizard->show();
    return wizard;
}

// A click on a hidden or disabled button would do nothing, and the test would fail much later on a
// time-out; the checks put the failure where it arises. By default QVERIFY returns only from this
// helper, so the caller runs on with the test already marked as failed.
void TestDbTagger::clickNext(DbTaggerWizard *wizard)
{
    QVERIFY(WizardButtons::next(wizard)->isVisible());
    QVERIFY(WizardButtons::next(wizard)->isEnabled());
    QTest::mouseClick(WizardButtons::next(wizard), Qt::LeftButton);
}

void TestDbTagger::assignmentPasses_data()
{
    // The expected ids belong to the album that assignmentPasses builds: the first medium has
    // Intro 101, Second 102 and Third 103, the second has Intro 201 and Fifth 202. Each entry of
    // "files" holds the tag items of one file.
    QTest::addColumn<QList<Items>>("files");
    QTest::addColumn<QStringList>("tracks"); // track ids per file, "-" for none
    using T = QPair<int, QVariant>;
    const int disc = TagItemType::DiscNumber;
    const int number = TagItemType::TrackNumber;
    const int title = TagItemType::Title;
    // Intro is the first track on both media, so only the disc number leads to 201 and not to 101.
    QTest::newRow("disc, number and title")
        << QList<Items>{{T(disc, 2), T(number, 1), T(title, "Intro")}} << QStringList{"201"};
    // Both media have a track number 2, but only 102 is also called Second.
    QTest::newRow("number and title without disc")
        << QList<Items>{{T(number, 2), T(title, "Second")}} << QStringList{"102"};
    // The title lacks one letter and still finds Second: titles are compared by likeness, not for
    // equality.
    QTest::newRow("similar title alone") << QList<Items>{{T(title, "secnd")}} << QStringList{"102"};
    // Only the first medium has a third track, so the number alone is enough for 103. The other
    // file is placed by its title.
    QTest::newRow("number alone without title")
        << QList<Items>{{T(number, 3)}, {T(title, "Fifth")}} << QStringList{"103", "202"};
    // Intro fits 101 and 201 alike, and the file gets neither instead of the first one found. It
    // isn't filled by position either, since the other file has a match.
    QTest::newRow("same title on two media stays open")
        << QList<Items>{{T(title, "Intro")}, {T(title, "Second")}} << QStringList{"-", "102"};
    // A matching number does not outweigh a title that clearly differs, so the file is left for
    // the user to place.
    QTest::newRow("number matches, title differs: stays open")
        << QList<Items>{{T(number, 1), T(title, "Something else entirely")}, {T(title, "Third")}}
        << QStringList{"-", "103"};
    // With nothing to compare, the files take the tracks in order; the last two of the five tracks
    // stay unused.
    QTest::newRow("no tags: by position") << QList<Items>{{}, {}, {}} << QStringList{"101", "102", "103"};
    // Counting by position runs on from the first medium into the second. The sixth file finds no
    // sixth track and stays empty.
    QTest::newRow("more files than tracks: by position")
        << QList<Items>{{}, {}, {}, {}, {}, {}} << QStringList{"101", "102", "103", "201", "202", "-"};
}

void TestDbTagger::assignmentPasses()
{
    QFETCH(QList<Items>, files);
    // Owns the album and the files and deletes them when the test returns, also after a failed
    // check.
    QObject parent;
    DbAlbum *album = makeAlbum({{"Intro", "Second", "Third"}, {"Intro", "Fifth"}}, &parent);
    QList<AudioFile *> audioFiles;
    for (int i = 0; i < files.size(); ++i)
        audioFiles.append(memoryFile(QStringLiteral("/music/%1.mp3").arg(i), files[i], &parent));
    // The assignment is a static function of the page, so it can be tested with files and an album
    // alone, without a wizard or a service.
    QTEST(trackNames(DbTaggerAssignmentPage::assignTracks(audioFiles, album)), "tracks");
}

void TestDbTagger::bestImage_data()
{
    // The rows pin down an order of rules. With a preferred size, an image that reaches it beats
    // one that does not, then the earlier provider in the list wins, then the earlier candidate.
    // With size 0 the larger area comes first, then the provider, then the earlier candidate. The
    // flags in "checked" stand in the order of the candidates.
    QTest::addColumn<int>("preferredSize");
    QTest::addColumn<QString>("providers");
    QTest::addColumn<QStringList>("candidates"); // "type provider width height"
    QTest::addColumn<QList<bool>>("checked");
    // Provider B is listed first, yet its 300 pixels fall short of 500 while A's 600 reach it.
    QTest::newRow("reaching the size beats the provider")
        << 500 << "B,A" << QStringList{"1 A 600 600", "1 B 300 300"} << QList<bool>{true, false};
    // 500 counts as reaching 500, so both qualify and B wins by its place in the list, although
    // its image is smaller.
    QTest::newRow("both reach: provider order")
        << 500 << "B,A" << QStringList{"1 A 600 600", "1 B 500 500"} << QList<bool>{false, true};
    // Beyond the preferred size more pixels bring no advantage: 900 does not beat the earlier 500.
    QTest::newRow("both reach, same provider: earlier")
        << 500 << "A" << QStringList{"1 A 500 500", "1 A 900 900"} << QList<bool>{true, false};
    // One side is enough: a height of 1000 reaches 500 though the width is only 300, while 400 by
    // 400 reaches it on neither side.
    QTest::newRow("height alone reaches")
        << 500 << "" << QStringList{"1 A 400 400", "1 A 300 1000"} << QList<bool>{false, true};
    // 400 by 300 is 120000 pixels against 90000, and area is compared before the provider, so A
    // wins although only B is listed.
    QTest::newRow("no size: larger area")
        << 0 << "B" << QStringList{"1 B 300 300", "1 A 400 300"} << QList<bool>{false, true};
    QTest::newRow("no size, equal areas: provider")
        << 0 << "B,A" << QStringList{"1 A 300 300", "1 B 300 300"} << QList<bool>{false, true};
    // Neither A nor B is in the list, so neither is favoured and the first candidate is kept.
    QTest::newRow("unknown providers tie: earliest")
        << 0 << "X" << QStringList{"1 A 300 300", "1 B 300 300"} << QList<bool>{true, false};
    // The choice is made within each type number: 7 and 2 have one candidate each and keep it, and
    // of the two of type 8 the 300 by 300 image wins over 200 by 200. Types 7 and 8 do not compete
    // with each other, even where they lead to one picture type.
    QTest::newRow("one choice per image type, shared picture type")
        << 0 << "" << QStringList{"7 A 100 100", "8 A 200 200", "8 A 300 300", "2 A 100 100"}
        << QList<bool>{true, false, true, true};
}

void TestDbTagger::bestImage()
{
    QFETCH(int, preferredSize);
    QFETCH(QString, providers);
    QFETCH(QStringList, candidates);
    // The settings have to be in place before setLookupResult, which makes the choice that the
    // test reads.
    SettingsStore::setValue(QStringLiteral("artwork/size/preferredSize"), QString::number(preferredSize));
    SettingsStore::setValue(QStringLiteral("artwork/download/providers"), providers);
    DbTaggerImageResult result;
    for (const QString &candidate : candidates) {
        // "1 A 600 600" splits into type 1, provider A, width 600 and height 600.
        const QStringList parts = candidate.split(QLatin1Char(' '));
        DbImageLookupEntry entry;
        // The address stays empty because nothing is fetched: the coded bytes go straight into
        // `downloaded`, as if the download had already ended.
        entry.image = DbAlbumImage(parts[0].toInt(), parts[1], QString());
        entry.downloaded = CodedImage(imageBytes(parts[2].toInt(), parts[3].toInt()));
        result.images.entries.append(entry);
    }
    // The page works without a wizard here, which keeps the test to the choice alone.
    DbTaggerImageSelectionPage page(nullptr);
    page.setLookupResult(result);
    QTEST(page.checkedFlags, "checked");
}

void TestDbTagger::albumModelRows()
{
    QObject parent;
    DbAlbum *album = makeAlbum({{"One", "Two"}, {"Three"}}, &parent);
    DbAlbum *other = makeAlbum({{"Else"}}, &parent);
    // The flag asks for the leading empty entry, which stands for "no track". The model made
    // further down with false and no album has no rows at all.
    DbAlbumModel model(album, true, nullptr);
    QCOMPARE(model.rowCount(), 2); // the empty entry and the release
    // Row 0 is the empty entry, so the release is row 1; its children are the two media.
    const QModelIndex release = model.index(1, 0);
    QCOMPARE(model.rowCount(release), 2);
    // The two media must be told apart by their text, or the user could not see to which one a
    // track belongs.
    QVERIFY(model.index(0, 0, release).data().toString() != model.index(1, 0, release).data().toString());
    // Only track rows carry an object. The release and the empty entry give null, so a caller can
    // tell that no track is chosen.
    QVERIFY(!model.objectAt(release));
    QVERIFY(!model.objectAt(model.index(0, 0)));
    // tracks() runs through the media in order: One, Two, then Three as the first track of the
    // second medium, hence index 2.
    const DbTrack *three = album->tracks().at(2);
    // indexOf takes a pointer to a non-const track, while the loop of the album hands out const
    // ones; hence the cast.
    const QModelIndex threeIndex = model.indexOf(const_cast<DbTrack *>(three));
    QCOMPARE(threeIndex.column(), 1);
    QCOMPARE(threeIndex.data().toString(), QStringLiteral("Three"));
    // The object belongs to the whole row, so a click in column 3 finds the same track as one on
    // the title in column 1.
    QCOMPARE(model.objectAt(threeIndex.siblingAtColumn(3)), three);
    // Null leads to the empty entry, the counterpart of objectAt giving null for it. A track of
    // another album gives an invalid index, not some row of this one.
    QCOMPARE(model.indexOf(nullptr), model.index(0, 0));
    QVERIFY(!model.indexOf(other->tracks().first()).isValid());
    DbAlbumModel empty(nullptr, false, nullptr);
    // Without an album the model still has its four columns, so a view can show its header.
    QCOMPARE(empty.rowCount(), 0);
    QCOMPARE(empty.columnCount(), 4);
}

void TestDbTagger::inputValidation_data()
{
    // The three fields are artist, album and title, in that order. Mode 0 accepts one filled
    // field; mode 1 needs the artist together with another field. Spaces do not count as filled.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("valid");
    QTest::newRow("album: spaces only") << 0 << QStringList{" ", "  ", ""} << false;
    QTest::newRow("album: title only") << 0 << QStringList{"", "", "Song"} << true;
    QTest::newRow("artwork: artist and title") << 1 << QStringList{"Ann", "", "Song"} << true;
    QTest::newRow("artwork: album and title, no artist") << 1 << QStringList{"", "First", "Song"} << false;
    QTest::newRow("artwork: artist alone") << 1 << QStringList{"Ann", "", ""} << false;
}

void TestDbTagger::inputValidation()
{
    QFETCH(int, mode);
    QFETCH(QStringList, fields);
    LoadedFiles files;
    // The file loaded first has the artist that sorts last, so finding Ann in the field shows that
    // sorting decides and not the order of loading.
    files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, "Bob"}, {TagItemType::Title, "X"}});
    files.add(QStringLiteral("b.mp3"), {{TagItemType::Artist, "Ann"}, {TagItemType::Title, "Y"}});
    std::unique_ptr<DbTaggerWizard> wizard(startWizard(mode, files));
    // Two files with different artists: the one that sorts first; no title for two files.
    QCOMPARE(wizard->inputPage->artistEdit->text(), QStringLiteral("Ann"));
    QCOMPARE(wizard->inputPage->titleEdit->text(), QString());
    // The artist field already holds Ann, and typed keys would be added to it. The other two
    // fields start empty: the files have no album, and their titles differ.
    wizard->inputPage->artistEdit->clear();
    // Typing sends real key events, so the field reports an edit by the user, which setText does
    // not do.
    QTest::keyClicks(wizard->inputPage->artistEdit, fields[0]);
    QTest::keyClicks(wizard->inputPage->releaseEdit, fields[1]);
    QTest::keyClicks(wizard->inputPage->titleEdit, fields[2]);
    QTEST(WizardButtons::next(wizard)->isEnabled(), "valid");
}

// By mouse, and by keyboard alone: Return clicks Next on each page and OK on the last.
void TestDbTagger::albumFlowAppliesOneUndoStep_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::newRow("mouse") << false;
    QTest::newRow("keyboard") << true;
}

void TestDbTagger::albumFlowAppliesOneUndoStep()
{
    QFETCH(bool, keyboard);
    LoadedFiles files;
    // The files stand in the opposite order of the release's tracks, so an assignment by position
    // would give 101, 102 and fail the comparison below.
    AudioFile *a =
        files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, "Ann"}, {TagItemType::Title, "Two"}});
    AudioFile *b =
        files.add(QStringLiteral("b.mp3"), {{TagItemType::Artist, "Ann"}, {TagItemType::Title, "One"}});
    // The flow makes three scripted calls: the search, the releases of the group found, and the
    // lookup of the assigned tracks.
    m_service->script(
        AlbumSearchCall,
        {albumSearchReply({"<rg i=\"11\" n=\"First\" t=\"1\" s=\"1\" y=\"2001\" a=\"Ann\" ai=\"5\"/>"})});
    m_service->script(ReleaseGroupCall, {releaseReply(QStringLiteral("First"), {{"One", "Two"}})});
    // The lookup gives other titles than the release does, so the final titles show that the
    // values written come from this reply.
    m_service->script(TrackLookupCall,
                      {trackReply({{101, "One (remastered)"}, {102, "Two (remastered)"}}, "First")});
    // Loading the files has already left entries in the undo stack, so the test compares with the
    // size before the wizard.
    const int undoBefore = files.window.operationQueue()->undoStack().size();
    std::unique_ptr<DbTaggerWizard> wizard(startWizard(0, files));
    // Moves the wizard on by one page. The mouse takes Next where it is shown and otherwise OK.
    // The keyboard sends Return to whatever has the focus, so a page that opens with the focus on
    // a widget that swallows Return fails the test.
    const auto forward = [&wizard, keyboard] {
        if (!keyboard) {
            QPushButton *button = WizardButtons::next(wizard)->isVisible() ? WizardButtons::next(wizard)
                                                                           : WizardButtons::ok(wizard);
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : wizard.get(), Qt::Key_Return);
    };
    // Without an active window focusWidget gives null, and the keys would go to the wizard itself
    // instead of to the widget the user would be in.
    if (keyboard) {
        wizard->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(wizard.get()));
    }
    QCOMPARE(wizard->inputPage->artistEdit->text(), QStringLiteral("Ann"));
    forward();
    QTRY_COMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->selectionPage));
    QVERIFY(wizard->selectionPage->currentAlbum());
    QCOMPARE(wizard->selectionPage->currentAlbum()->title, QStringLiteral("First"));
    // The query reached the service as typed.
    QCOMPARE(m_service->calls.size(), 3); // ping, search, release group
    // Call 0 is the ping, so the search is call 1. The typed artist is read from its request
    // document to show that it went out unchanged.
    QCOMPARE(m_service->calls.at(1).callId, AlbumSearchCall);
    QCOMPARE(m_service->calls.at(1)
                 .document.documentElement()
                 .firstChildElement("d")
                 .firstChildElement("a")
                 .text(),
             QStringLiteral("Ann"));
    forward();
    QCOMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->assignmentPage));
    QCOMPARE(trackNames(wizard->assignmentPage->assignments), (QStringList{"102", "101"})); // by title
    forward();
    // Compared at once and not with a waiting macro: the track lookup has to be over by the time
    // the click returns.
    QCOMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->previewPage));
    QCOMPARE(wizard->previewPage->previewWidget->previewFiles().size(), 2);
    QVERIFY(WizardButtons::ok(wizard)->isVisible());
    forward();
    QCOMPARE(wizard->result(), int(QDialog::Accepted));
    // Two files change, but they make a single step, so that one undo takes back the whole wizard.
    QCOMPARE(files.window.operationQueue()->undoStack().size(), undoBefore + 1);
    QCOMPARE(titleOf(a), QStringLiteral("Two (remastered)"));
    QCOMPARE(titleOf(b), QStringLiteral("One (remastered)"));
    QCOMPARE(a->combinedTag()->itemText(TagItemType::Album), QStringLiteral("First"));
    files.window.operationQueue()->undo();
    QCOMPARE(titleOf(a), QStringLiteral("Two"));
    QCOMPARE(titleOf(b), QStringLiteral("One"));
    // The album was not in the tag before, so undo has to remove the item and not leave an empty
    // one.
    QVERIFY(!a->combinedTag()->contains(TagItemType::Album));
}

void TestDbTagger::releaseWithOtherTrackCount()
{
    LoadedFiles files;
    // Neither title nor track number is given, so the files are placed by position and the third
    // track stays unused.
    files.add(QStringLiteral("1.mp3"), {{TagItemType::Artist, "Ann"}});
    files.add(QStringLiteral("2.mp3"), {{TagItemType::Artist, "Ann"}});
    m_service->script(AlbumSearchCall,
                      {albumSearchReply({"<rg i=\"11\" n=\"First\" t=\"1\" s=\"1\" ai=\"5\"/>"})});
    m_service->script(ReleaseGroupCall, {releaseReply(QStringLiteral("First"), {{"One", "Two", "Three"}})});
    std::unique_ptr<DbTaggerWizard> wizard(startWizard(0, files));
    clickNext(wizard.get());
    QTRY_COMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->selectionPage));
    clickNext(wizard.get());
    DbTaggerAssignmentPage *page = wizard->assignmentPage;
    QCOMPARE(trackNames(page->assignments), (QStringList{"101", "102"}));
    // Move the first file's track down: the block shifts along the files.
    page->assignmentTable->setCurrentCell(0, 1);
    // The first file's track has nowhere to go upwards.
    QVERIFY(!page->upButton->isEnabled());
    QVERIFY(page->downButton->isEnabled());
    QTest::mouseClick(page->downButton, Qt::LeftButton);
    QCOMPARE(trackNames(page->assignments), (QStringList{"102", "101"}));
    // The selection follows the moved track to its new row, so pressing the button again would
    // move the same track further.
    QCOMPARE(page->assignmentTable->currentRow(), 1);
    // Acts on the current row, which is row 1 since the move; only that file loses its track.
    QTest::mouseClick(page->removeButton, Qt::LeftButton);
    QCOMPARE(trackNames(page->assignments), (QStringList{"102", "-"}));
    QVERIFY(WizardButtons::next(wizard)->isEnabled());
    page->assignmentTable->setCurrentCell(0, 2);
    QTest::mouseClick(page->removeButton, Qt::LeftButton);
    QVERIFY(!WizardButtons::next(wizard)->isEnabled()); // nothing assigned: no way on
    // Back to the selection and forward with the same release keeps the user's choice.
    QTest::mouseClick(WizardButtons::back(wizard), Qt::LeftButton);
    // A fresh assignment would give 101, 102 again. The two empty places show that coming back
    // with the same release does not run it a second time.
    clickNext(wizard.get());
    QCOMPARE(trackNames(page->assignments), (QStringList{"-", "-"}));
}

void TestDbTagger::deadEnds_data()
{
    QTest::addColumn<TestMetadataService::Reply>("reply");
    QTest::addColumn<bool>("tooMany");
    QTest::newRow("no result") << albumSearchReply({}) << false;
    // The reply carries a usable group, but its flag for too many results wins: the wizard goes to
    // the dead end and does not offer the group.
    QTest::newRow("too many, with groups")
        << albumSearchReply({"<rg i=\"11\" n=\"First\" t=\"1\" s=\"1\" ai=\"5\"/>"}, true) << true;
}

void TestDbTagger::deadEnds()
{
    QFETCH(TestMetadataService::Reply, reply);
    QFETCH(bool, tooMany);
    LoadedFiles files;
    files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, "Ann"}});
    // Only the search is scripted, as neither dead end gets as far as asking for releases.
    m_service->script(AlbumSearchCall, {reply});
    std::unique_ptr<DbTaggerWizard> wizard(startWizard(0, files));
    clickNext(wizard.get());
    // The two pages have different classes, and the conditional operator needs one common type for
    // both branches.
    CommonDialogPage *deadEnd = tooMany ? static_cast<CommonDialogPage *>(wizard->tooManyResultsPage)
                                        : static_cast<CommonDialogPage *>(wizard->noResultPage);
    QTRY_COMPARE(wizard->currentPage(), deadEnd);
    QVERIFY(!WizardButtons::next(wizard)->isEnabled());
    QTest::mouseClick(WizardButtons::back(wizard), Qt::LeftButton);
    QCOMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->inputPage));
    // Going back keeps the input, so the user can narrow or correct the words instead of typing
    // them again.
    QCOMPARE(wizard->inputPage->artistEdit->text(), QStringLiteral("Ann"));
}

void TestDbTagger::failingLookupShowsErrorPage_data()
{
    // "failing" is the id of the call that gets the bad reply; the calls before it go through.
    QTest::addColumn<QString>("failing");
    QTest::addColumn<TestMetadataService::Reply>("reply");
    QTest::newRow("busy search") << AlbumSearchCall << busyReply();
    // The document breaks off inside a tag, so the parser cannot finish it although its status
    // looked fine.
    QTest::newRow("malformed search") << AlbumSearchCall << rawReply("<r><s c=\"0\"/><d><rg");
    // The padding alone has the largest size allowed, so the tags around it push the reply over
    // the limit. The document is well formed, which leaves its size as the reason to fail.
    QTest::newRow("oversized search")
        << AlbumSearchCall
        << rawReply("<r><s c=\"0\"/><d>" + QByteArray(ServerApiCall::MaximumReplySize, ' ') + "</d></r>");
    // The ping comes before the search, so the search is never sent and needs no reply.
    QTest::newRow("service unreachable") << PingCall << httpReply(500);
}

void TestDbTagger::failingLookupShowsErrorPage()
{
    QFETCH(QString, failing);
    QFETCH(TestMetadataService::Reply, reply);
    LoadedFiles files;
    files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, "Ann"}});
    m_service->script(failing, {reply});
    std::unique_ptr<DbTaggerWizard> wizard(startWizard(0, files));
    clickNext(wizard.get());
    QTRY_COMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->errorPage));
    QVERIFY(!wizard->logger->messages().isEmpty());
    // An unreachable service has its own message, which tells the user that the words typed were
    // not the cause.
    if (failing == PingCall)
        QCOMPARE(wizard->logger->messages().last().code, quint32(DbTaggerServerUnreachableTextId));
    // The failed lookup was started from the input page, so Back leads there and skips the
    // progress page.
    QTest::mouseClick(WizardButtons::back(wizard), Qt::LeftButton);
    QCOMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->inputPage));
}

// Cancel (the button or Escape) during a slow search goes back to the input page with the
// words typed; closing the window closes the wizard. Neither waits for the search, which is
// left to end alone and applies nothing.
void TestDbTagger::cancelDuringSlowLookup_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("closing the window") << "close";
}

void TestDbTagger::cancelDuringSlowLookup()
{
    QFETCH(QString, how);
    LoadedFiles files;
    files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, "Ann"}});
    // The reply takes 2.5 s, well over the 1 s allowed below, so a cancel that waited for the
    // search would fail the test.
    m_service->script(
        AlbumSearchCall,
        {delayedReply(2500, albumSearchReply({"<rg i=\"11\" n=\"First\" t=\"1\" s=\"1\" ai=\"5\"/>"}))});
    // The pointer turns null if the wizard is deleted by someone else, and the delete at the end
    // is then harmless.
    QPointer<DbTaggerWizard> wizard = startWizard(0, files);
    wizard->inputPage->releaseEdit->setText(QStringLiteral("First Words"));
    clickNext(wizard);
    QTRY_COMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->progressPage));
    // Taken while the search still runs, because the page lets go of it on cancel. The pointer
    // turns null when the thread object is destroyed, which is how the test learns that the
    // abandoned search has ended.
    QPointer<ProgressThread> thread = wizard->progressPage->thread.data();
    QVERIFY(thread && thread->isRunning());
    QVERIFY(WizardButtons::cancel(wizard)->isVisible());
    // The click, the key and close() act before they return, so the time measured around them is
    // how long the user would be held up.
    QElapsedTimer timer;
    timer.start();
    if (how == QLatin1String("cancel"))
        QTest::mouseClick(WizardButtons::cancel(wizard), Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(wizard, Qt::Key_Escape);
    else
        wizard->close();
    QVERIFY(timer.elapsed() < 1000);
    if (how == QLatin1String("close")) {
        // Closing hides the wizard and rejects it but does not delete it, so its result can still
        // be read.
        QVERIFY(!wizard->isVisible());
        QCOMPARE(wizard->result(), int(QDialog::Rejected));
    } else {
        QVERIFY(wizard->isVisible());
        QCOMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->inputPage));
        QCOMPARE(wizard->inputPage->releaseEdit->text(), QStringLiteral("First Words"));
        // The abandoned search's end reaches the wizard no more.
        QTRY_VERIFY_WITH_TIMEOUT(!thread, 10000);
        QCOMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->inputPage));
    }
    delete wizard; // as the opener does; the search goes on without it
    // After closing the window the search may still be running here. Waiting for its end keeps it
    // from outliving the files and the service of this test.
    QTRY_VERIFY_WITH_TIMEOUT(!thread, 10000);
    QCOMPARE(files.window.operationQueue()->undoStack().size(), 1); // only the loading
}

// Every value of the service is shown as text, markup and all: nothing is rendered, no local
// file is read because a value names it as a picture (a pipe would hang the window, a large
// picture would grow it), and the wizard keeps its size. The error page shows the service's
// error text as text too.
void TestDbTagger::serviceMarkupShownAsText_data()
{
    QTest::addColumn<bool>("pipe");
    QTest::newRow("a pipe named as a picture") << true;
    QTest::newRow("a large local picture") << false;
}

void TestDbTagger::serviceMarkupShownAsText()
{
    QFETCH(bool, pipe);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    if (pipe) {
        // Opening a pipe for reading blocks until someone opens it for writing, so any attempt to
        // load it as a picture would stop the window.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A real picture of 600 by 600: if a label rendered it, the size checks below would
        // notice.
        file.write(imageBytes(600, 600));
    }
    // Frees the window, should it open the pipe, long after the test has failed its clock.
    PipeWatchdog watchdog(path, 15000);
    const QString value = markupNaming(path);
    const auto [search, releases] = repliesShowing(value);
    m_service->script(AlbumSearchCall, {search});
    m_service->script(ReleaseGroupCall, {releases});
    // The markup stands in the error attribute of a failing reply, escaped for the XML like the
    // other values.
    m_service->script(TrackLookupCall, {serviceReply(QStringLiteral("c=\"1\" e=\"%1\"").arg(value.toHtmlEscaped()))});
    LoadedFiles files;
    files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, "Ann"}});
    std::unique_ptr<DbTaggerWizard> wizard(startWizard(0, files));
    // The window has to be on the screen before it is measured and painted.
    QVERIFY(QTest::qWaitForWindowExposed(wizard.get()));
    const int screenHeight = wizard->screen()->availableGeometry().height();
    QElapsedTimer clock;
    clock.start();
    clickNext(wizard.get());
    QTRY_COMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->selectionPage));
    DbTaggerSelectionPage *page = wizard->selectionPage;
    QVERIFY(page->currentAlbum());
    // Painting forces the labels to lay out and draw their text, the point at which a rendered
    // value would load its picture.
    QVERIFY(wizard->grab().width() > 0); // painted, as the user sees it
    // The limit of 10 s lies below the watchdog's 15 s, so a window held up by the pipe fails here
    // even though the watchdog frees it later.
    QVERIFY2(clock.elapsed() < 10000, QByteArray::number(clock.elapsed()));
    QVERIFY2(wizard->minimumSizeHint().height() <= screenHeight,
             qPrintable(QString::number(wizard->minimumSizeHint().height())));
    // Artist and album show the value itself.
    for (int row : {0, 1}) {
        QLabel *label = page->detailLabels.at(row);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY2(label->text().contains(value), qPrintable(label->text()));
        // A line or two of plain text stays far below 200 pixels, whereas the 600 pixel picture
        // would exceed it.
        QVERIFY(label->sizeHint().height() < 200);
    }
    QCOMPARE(page->albumTable->item(0, 2)->text(), value);
    QCOMPARE(page->filterList->currentItem()->text(), value);
    // The versions dialog names the group as text.
    bool versionsChecked = false;
    // Registered before the link is activated, because the versions dialog is modal and the signal
    // returns only once it is closed. That is also why versionsChecked can be read right after the
    // emit. The handler has to close the dialog, or the test would not go on.
    onNextModal([&](QWidget *modal) {
        const QList<QLabel *> labels = modal->findChildren<QLabel *>();
        for (QLabel *label : labels) {
            if (label->text().contains(QStringLiteral("BOLD"))) {
                versionsChecked = label->textFormat() == Qt::PlainText && label->text().contains(value);
                break;
            }
        }
        QTest::keyClick(modal, Qt::Key_Escape);
        return true;
    });
    QVERIFY(page->versionLink->isVisible());
    // The signal is sent directly, so the test does not depend on where the link is drawn.
    Q_EMIT page->versionLink->linkActivated(QStringLiteral("."));
    QVERIFY(versionsChecked);
    // The track lookup fails with an error code made of markup: the error page quotes it.
    clickNext(wizard.get());
    QCOMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->assignmentPage));
    clickNext(wizard.get());
    QTRY_COMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->errorPage));
    // The label holds zero-width spaces as places to break long words; they are taken out so that
    // the text can be searched as a whole.
    const QString shown = wizard->errorPage->messageWidget->textLabel->text().remove(QChar(0x200B));
    // This label shows rich text, so the value has to appear in it in escaped form. The labels of
    // the selection page are plain text and hold the raw value.
    QVERIFY2(shown.contains(value.toHtmlEscaped()), qPrintable(shown));
    QVERIFY(wizard->grab().width() > 0);
    QVERIFY(wizard->minimumSizeHint().height() <= screenHeight);
    QVERIFY2(!watchdog.stop(), "the window opened the pipe that a value named");
}

// The releases of a group are fetched in a worker under a progress dialog: the window keeps
// answering while the service stays silent, and Cancel (the button or Escape) ends the wait
// at once; the page says that the releases were not fetched.
void TestDbTagger::releaseLookupCanceled_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

void TestDbTagger::releaseLookupCanceled()
{
    QFETCH(bool, escape);
    // A silent reply is never answered, so the lookup can end only by the cancel or by its time
    // limit.
    TestMetadataService::Reply silent;
    silent.silent = true;
    m_service->script(AlbumSearchCall,
                      {albumSearchReply({"<rg i=\"11\" n=\"First\" t=\"1\" s=\"1\" ai=\"5\"/>"})});
    m_service->script(ReleaseGroupCall, {silent});
    LoadedFiles files;
    files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, "Ann"}});
    std::unique_ptr<DbTaggerWizard> wizard(startWizard(0, files));
    QElapsedTimer canceledAt;
    bool sawProgress = false;
    onNextModal([&](QWidget *modal) {
        ProgressDialog *dialog = progressDialogOf(modal);
        // The ping and the search pass quickly; the release lookup is the one that waits.
        if (!dialog || m_service->calls.size() < 3 || !dialog->isVisible())
            return false;
        sawProgress = true;
        // The timer also serves as a flag: it is valid only once started, so the test waits on it
        // to know that the cancel was sent.
        canceledAt.start();
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(visibleButton(dialog), Qt::LeftButton);
        return true;
    });
    clickNext(wizard.get());
    QTRY_VERIFY_WITH_TIMEOUT(canceledAt.isValid(), 10000);
    // The progress dialog has to be gone. The wizard may be modal itself, so it is accepted as the
    // active modal widget.
    QTRY_VERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == wizard.get());
    QVERIFY2(canceledAt.elapsed() < 1000, QByteArray::number(canceledAt.elapsed()));
    QVERIFY(sawProgress);
    // The last call shows that the cancel hit the release lookup and not an earlier one.
    QCOMPARE(m_service->calls.last().callId, ReleaseGroupCall);
    QCOMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->selectionPage));
    QVERIFY(!wizard->selectionPage->currentAlbum());
    // The page names the group whose releases are missing, instead of staying blank.
    QCOMPARE(wizard->selectionPage->placeholder->text(),
             upperCaseFirst(textForId(DbTaggerReleasesCanceledTextId).arg(QStringLiteral("First"))));
    QVERIFY(!WizardButtons::next(wizard)->isEnabled());
    QVERIFY(wizard->isVisible());
}

// A release lookup that fails is told: the error page says why, and back on the selection
// page the details say that the releases could not be fetched. The limits are made short.
void TestDbTagger::releaseLookupFailureTold_data()
{
    QTest::addColumn<TestMetadataService::Reply>("reply");
    QTest::addColumn<QString>("reason"); // a part of the message
    TestMetadataService::Reply silent;
    silent.silent = true;
    QTest::newRow("no answer") << silent << upperCaseFirst(textForId(NetworkTimeoutTextId));
    // One chunk for each byte, 100 ms apart: a body of 100 bytes would take 10 s. The connection
    // is never quiet for long, so a limit on silence does not catch it; only the limit on the
    // whole time does.
    TestMetadataService::Reply drip = releaseReply(QStringLiteral("First"), {{"One"}});
    drip.chunks = int(drip.body.size());
    drip.chunkIntervalMs = 100;
    // Keeps the text before the first placeholder, so the test need not know the value that is
    // filled in.
    QTest::newRow("a byte at a time") << drip << upperCaseFirst(textForId(NetworkDeadlineTextId).section(QLatin1Char('%'), 0, 0));
    // The redirect points away from the network to a local file. It has to fail as an error whose
    // message names the target.
    TestMetadataService::Reply redirect = httpReply(301);
    redirect.headers = {{"Location", "file:///etc/passwd"}};
    QTest::newRow("a redirect") << redirect << QStringLiteral("file:///etc/passwd");
}

void TestDbTagger::releaseLookupFailureTold()
{
    QFETCH(TestMetadataService::Reply, reply);
    QFETCH(QString, reason);
    // A release lookup waits 1.5 s in all, silent or not; the ping before it 0.5 s.
    ServerApiCall::setTimeLimitScale(0.1);
    // The scale is shared by all calls of the program. The guard sets it back even when a failed
    // check leaves the test early, or later tests would run with the short limits.
    const auto restore = qScopeGuard([] { ServerApiCall::setTimeLimitScale(1); });
    m_service->script(AlbumSearchCall,
                      {albumSearchReply({"<rg i=\"11\" n=\"First\" t=\"1\" s=\"1\" ai=\"5\"/>"})});
    m_service->script(ReleaseGroupCall, {reply});
    LoadedFiles files;
    files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, "Ann"}});
    std::unique_ptr<DbTaggerWizard> wizard(startWizard(0, files));
    clickNext(wizard.get());
    QTRY_COMPARE_WITH_TIMEOUT(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->errorPage), 10000);
    const QString shown = wizard->errorPage->messageWidget->textLabel->text().remove(QChar(0x200B));
    QVERIFY2(shown.contains(reason.toHtmlEscaped()), qPrintable(shown));
    // The release lookup belongs to the selection page, so Back leads there and not to the input
    // page, as it does after a failed search.
    QTest::mouseClick(WizardButtons::back(wizard), Qt::LeftButton);
    QCOMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->selectionPage));
    const QString details = wizard->selectionPage->placeholder->text();
    // The reason is filled in as empty, so what remains is the beginning of the expected text; the
    // reason itself is looked for separately.
    QVERIFY2(details.startsWith(upperCaseFirst(fillPlaceholders(textForId(DbTaggerReleasesFailedTextId), {"First", ""}))),
             qPrintable(details));
    // The placeholder is compared with the raw reason, the error page above with the escaped one.
    QVERIFY2(details.contains(reason), qPrintable(details));
    QVERIFY(wizard->selectionPage->placeholder->isVisible());
    QVERIFY(!WizardButtons::next(wizard)->isEnabled());
}

// With artwork download on, the images a track lookup names are fetched in the worker too,
// under the same progress dialog: the window keeps answering while the image server stays
// silent, and Cancel or Escape ends the wait at once, back on the assignment page with nothing
// made. An image that fails is told under the preview, which keeps the track's values and the
// images that came; an address the reply names twice is fetched (and told) once. A server
// that keeps the lookup's connection alive and never answers the image request sent on it
// fails that image by the time-out.
void TestDbTagger::albumArtworkFetchedInWorker_data()
{
    QTest::addColumn<int>("end"); // 0: the images come; 1: Cancel; 2: Escape; 3: kept alive
    QTest::newRow("served") << 0;
    QTest::newRow("silent, Cancel") << 1;
    QTest::newRow("silent, Escape") << 2;
    QTest::newRow("no answer on a kept-alive connection") << 3;
}

void TestDbTagger::albumArtworkFetchedInWorker()
{
    QFETCH(int, end);
    // Turns downloading on for type 1 alone and sets no preferred size, so the size of the image
    // plays no part.
    SettingsStore::setValue(QStringLiteral("artwork/download/enabled"), QStringLiteral("true"));
    SettingsStore::setValue(QStringLiteral("artwork/download/types"), QStringLiteral("1"));
    SettingsStore::setValue(QStringLiteral("artwork/size/preferredSize"), QStringLiteral("0"));
    const bool canceled = end == 1 || end == 2;
    TestMetadataService::Reply silent;
    silent.silent = true;
    m_service->files = {{"/cover", canceled ? silent : rawReply(imageBytes(300, 300))},
                        {"/missing", httpReply(404)}};
    // Both addresses are filled in by a single call, so a percent sign in the first cannot be
    // taken for a placeholder of the second.
    const QString images = QStringLiteral("<m k=\"19\"><a t=\"1\"><i u=\"%1\"/></a></m>"
                                          "<m k=\"19\"><a t=\"1\"><i u=\"%2\"/></a></m>")
                               .arg(m_service->url("/missing"), m_service->url("/cover"));
    m_service->script(AlbumSearchCall,
                      {albumSearchReply({"<rg i=\"11\" n=\"First\" t=\"1\" s=\"1\" ai=\"5\"/>"})});
    m_service->script(ReleaseGroupCall, {releaseReply(QStringLiteral("First"), {{"One"}})});
    // The image list is put in twice, once for the album and once for the track, so each address
    // is named twice. The counts of one request further down show that it is fetched only once.
    TestMetadataService::Reply lookup =
        okReply("<g><m k=\"1\" v=\"First\"/>" + images + "<t i=\"101\"><m k=\"140\" v=\"One\"/>" + images
                + "<x k=\"1\"/></t></g>");
    lookup.keepAlive = end == 3;
    m_service->script(TrackLookupCall, {lookup});
    LoadedFiles files;
    AudioFile *a =
        files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, "Ann"}, {TagItemType::Title, "Eins"}});
    std::unique_ptr<DbTaggerWizard> wizard(startWizard(0, files));
    clickNext(wizard.get());
    QTRY_COMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->selectionPage));
    clickNext(wizard.get());
    QCOMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->assignmentPage));

    // Counts the GET requests that reached the server for a path, whatever became of their
    // answers.
    const auto requested = [this](const QByteArray &path) {
        return std::count_if(
            m_service->server.requests.cbegin(), m_service->server.requests.cend(),
            [&path](const TestHttpServer::Request &r) { return r.method == "GET" && r.path == path; });
    };
    int ticks = 0;
    QTimer timer;
    // The timer fires only while the window's event loop runs, so the number of ticks shows
    // whether the window stayed responsive.
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(20);
    int ticksAtWait = -1;
    QElapsedTimer canceledAt;
    if (canceled) {
        onNextModal([&](QWidget *modal) {
            ProgressDialog *dialog = progressDialogOf(modal);
            // Waits until the cover has been asked for; a cancel before that would hit the track
            // lookup and not the download.
            if (!dialog || !dialog->isVisible() || requested("/cover") == 0)
                return false;
            // The handler is asked again and again. The first time the download waits it notes the
            // tick count, and it cancels only five ticks later, after about 100 ms at 20 ms each.
            if (ticksAtWait < 0)
                ticksAtWait = ticks;
            if (ticks < ticksAtWait + 5) // the window's own timers run on while it waits
                return false;
            canceledAt.start();
            if (end == 2)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(visibleButton(dialog), Qt::LeftButton);
            return true;
        });
    }
    clickNext(wizard.get());
    if (canceled) {
        QTRY_VERIFY_WITH_TIMEOUT(canceledAt.isValid(), 15000);
        QTRY_VERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == wizard.get());
        QVERIFY2(canceledAt.elapsed() < 1000, QByteArray::number(canceledAt.elapsed()));
        QCOMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->assignmentPage));
        // No operation may have been prepared, or a later OK could apply half of a cancelled
        // lookup.
        QVERIFY(!wizard->previewPage->takeOperation());
        QVERIFY(wizard->isVisible());
        // The cancelled image is not asked for again.
        QCOMPARE(requested("/cover"), 1);
        // The download itself ended with the cancel: its connection is closed.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->server.inFlight, 0, 1000);
        // The file has neither artwork nor a new title: the values that the lookup had already
        // brought are dropped along with the image.
        QVERIFY(a->combinedTag()->items(TagItemType::Artwork).isEmpty());
        QCOMPARE(a->combinedTag()->itemText(TagItemType::Title), QStringLiteral("Eins"));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->previewPage),
                              20000);
    // 100 ticks of 20 ms are at least two seconds of running event loop, which a window blocked
    // during the wait would not reach.
    if (end == 3) // the window's timers ran all through the wait for the time-out
        QVERIFY2(ticks > 100, QByteArray::number(ticks));
    QCOMPARE(requested("/cover"), 1);
    QCOMPARE(requested("/missing"), 1);
    // The missing image is named twice but may give only one warning.
    int failures = 0;
    for (const LogMessage &message : wizard->logger->messages())
        failures += message.code == DownloadFailedWarningId ? 1 : 0;
    QCOMPARE(failures, 1);
    // Told under the page, the address wrapped where it must.
    const QString missing = m_service->url("/missing");
    QString told;
    // The warning is found by its text among the visible labels, so the test does not depend on
    // which label shows it.
    for (const QLabel *label : wizard->findChildren<QLabel *>()) {
        const QString text = label->text().remove(QChar(0x200B));
        if (label->isVisible() && text.contains(missing))
            told = text;
    }
    // The same image fails for different reasons: no answer at all on the kept connection, a 404
    // otherwise. The casts give both branches of the conditional one type.
    const QString reason =
        upperCaseFirst(textForId(end == 3 ? quint32(NetworkTimeoutTextId) : quint32(DownloadFailedTextId))
                           .section(QLatin1Char('%'), 0, 0));
    QVERIFY2(told.contains(reason.toHtmlEscaped()), qPrintable(told));
    QVERIFY(WizardButtons::ok(wizard)->isEnabled());
    QTest::mouseClick(WizardButtons::ok(wizard), Qt::LeftButton);
    QCOMPARE(a->combinedTag()->itemText(TagItemType::Title), QStringLiteral("One"));
    QCOMPARE(a->combinedTag()->itemText(TagItemType::Album), QStringLiteral("First"));
    const QList<TagItem *> artwork = a->combinedTag()->items(TagItemType::Artwork);
    // The cover came although the other image failed, and it is stored once. Image type 1 becomes
    // picture type 3, the front cover in common tag formats.
    QCOMPARE(artwork.size(), 1);
    QCOMPARE(static_cast<ArtworkTagItem *>(artwork[0])->pictureType, 3);
    QCOMPARE(static_cast<ArtworkTagItem *>(artwork[0])->image().width, 300);
}

void TestDbTagger::artworkFlow()
{
    LoadedFiles files;
    AudioFile *a =
        files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, "Ann"}, {TagItemType::Album, "First"}});
    files.add(QStringLiteral("b.mp3"), {{TagItemType::Artist, "Ann"}, {TagItemType::Album, "First"}});
    SettingsStore::setValue(QStringLiteral("artwork/size/preferredSize"), QStringLiteral("0"));
    // Two images are delivered in full but cannot be kept: one does not decode and the other is
    // 20001 pixels wide.
    m_service->files = {
        {"/front", rawReply(imageBytes(300, 300))}, {"/small", rawReply(imageBytes(100, 100))},
        {"/back", rawReply(imageBytes(200, 200))},  {"/broken", rawReply(brokenImageBytes())},
        {"/huge", rawReply(imageBytes(20001, 40))}, {"/later", rawReply(imageBytes(120, 120))}};
    // An entry reads type, provider, path and whether the image is preferred. The preferred ones
    // are downloaded during the search; /later is marked 0 and is only offered.
    m_service->script(ImageSearchCall,
                      {imageSearchReply(*m_service,
                                        {"1|A|/front|1", "1|A|/small|1", "2|A|/back|1", "2|A|/broken|1",
                                         "1|A|/huge|1", "4|A|/later|0"})});
    std::unique_ptr<DbTaggerWizard> wizard(startWizard(1, files));
    QCOMPARE(wizard->inputPage->releaseEdit->text(), QStringLiteral("First"));
    clickNext(wizard.get());
    QTRY_COMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->imageSelectionPage));
    DbTaggerImageSelectionPage *page = wizard->imageSelectionPage;
    // The broken and the oversized image both came through the download and are not kept,
    // each with a warning naming it; front and back covers get a tab each.
    QVERIFY(page->lookupResult.images.entries[3].downloaded.isEmpty());
    QVERIFY(page->lookupResult.images.entries[4].downloaded.isEmpty());
    QStringList skipped;
    for (const LogMessage &message : wizard->logger->messages()) {
        if (message.code == DbTaggerImageSkippedTextId) {
            QCOMPARE(message.level, Warning);
            skipped.append(message.arguments.value(1).toString());
        }
    }
    // Sorted so that the order in which the downloads ended does not matter.
    skipped.sort();
    QCOMPARE(skipped, (QStringList{"broken", "huge"}));
    QCOMPARE(page->tabWidget->count(), 2);
    // Of the front covers the one of 300 pixels beats the one of 100, and /back is the only usable
    // one of its type. The entries without data are never preselected.
    QCOMPARE(page->checkedFlags, (QList<bool>{true, false, true, false, false, false}));
    // The link is there for /later, which was not fetched.
    QVERIFY(page->downloadLabel->isVisibleTo(page));
    // Clicking twice restores the choice; once leaves the small front cover checked too.
    auto *list = qobject_cast<QListWidget *>(page->tabWidget->widget(0));
    QVERIFY(list);
    // Only /front and /small are listed. /huge has the same type, but without data there is
    // nothing to show.
    QCOMPARE(list->count(), 2);
    page->onItemClicked(list->item(1));
    page->onItemClicked(list->item(1));
    QCOMPARE(page->checkedFlags.at(1), false);
    clickNext(wizard.get());
    QCOMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->imagePreviewPage));
    QTest::mouseClick(WizardButtons::ok(wizard), Qt::LeftButton);
    // One picture for each checked image: types 1 and 2 become picture types 3 and 4, front and
    // back cover.
    const QList<TagItem *> artwork = a->combinedTag()->items(TagItemType::Artwork);
    QCOMPARE(artwork.size(), 2);
    QCOMPARE(static_cast<ArtworkTagItem *>(artwork[0])->pictureType, 3);
    QCOMPARE(static_cast<ArtworkTagItem *>(artwork[1])->pictureType, 4);
}

void TestDbTagger::artworkNothingChosenAppliesNothing()
{
    LoadedFiles files;
    AudioFile *a =
        files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, "Ann"}, {TagItemType::Album, "First"}});
    m_service->files = {{"/front", rawReply(imageBytes(300, 300))}};
    m_service->script(ImageSearchCall, {imageSearchReply(*m_service, {"1|A|/front|1"})});
    std::unique_ptr<DbTaggerWizard> wizard(startWizard(1, files));
    clickNext(wizard.get());
    QTRY_COMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->imageSelectionPage));
    DbTaggerImageSelectionPage *page = wizard->imageSelectionPage;
    // With the image chosen the preview shows the change; going back and leaving it out shows
    // none, and OK then changes nothing.
    clickNext(wizard.get());
    QCOMPARE(wizard->imagePreviewPage->previewWidget->previewFiles().size(), 1);
    QTest::mouseClick(WizardButtons::back(wizard), Qt::LeftButton);
    auto *list = qobject_cast<QListWidget *>(page->tabWidget->widget(0));
    QVERIFY(list);
    // The only image was preselected, so one click leaves nothing chosen. Next stays open all the
    // same.
    page->onItemClicked(list->item(0));
    clickNext(wizard.get());
    QVERIFY(!wizard->imagePreviewPage->previewWidget->isVisibleTo(wizard->imagePreviewPage));
    // Counted right before OK, so that the step from loading the files is left out.
    const qsizetype undoSteps = files.window.operationQueue()->undoStack().size();
    QTest::mouseClick(WizardButtons::ok(wizard), Qt::LeftButton);
    // The wizard ends as accepted even though nothing changes; an empty operation would leave an
    // undo step without effect.
    QCOMPARE(wizard->result(), int(QDialog::Accepted));
    QCOMPARE(files.window.operationQueue()->undoStack().size(), undoSteps);
    QVERIFY(!a->combinedTag()->contains(TagItemType::Artwork));
}

// A search with more candidates than a page can offer keeps the first ones and says so.
void TestDbTagger::artworkCandidatesCapped()
{
    LoadedFiles files;
    files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, "Ann"}, {TagItemType::Album, "First"}});
    m_service->files = {{"/front", rawReply(imageBytes(300, 300))}};
    // Two more than the limit, so the numbers kept and found differ in the message.
    const int found = DbTaggerImageSelectionPage::MaximumCandidates + 2;
    // Only the first is preferred, so the search downloads only that one.
    QStringList candidates{"1|A|/front|1"};
    while (candidates.size() < found)
        candidates.append(QStringLiteral("2|A|/front|0"));
    m_service->script(ImageSearchCall, {imageSearchReply(*m_service, candidates)});
    std::unique_ptr<DbTaggerWizard> wizard(startWizard(1, files));
    clickNext(wizard.get());
    QTRY_COMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->imageSelectionPage));
    DbTaggerImageSelectionPage *page = wizard->imageSelectionPage;
    // The flags and the entries are cut to the same length, as they are matched by position.
    QCOMPARE(page->lookupResult.images.entries.size(), DbTaggerImageSelectionPage::MaximumCandidates);
    QCOMPARE(page->checkedFlags.size(), DbTaggerImageSelectionPage::MaximumCandidates);
    QList<QVariantList> dropped;
    for (const LogMessage &message : wizard->logger->messages()) {
        if (message.code == DbTaggerCandidatesDroppedTextId) {
            // Dropping candidates is no failure, so it is told as information and not as a
            // warning.
            QCOMPARE(message.level, Info);
            dropped.append(message.arguments);
        }
    }
    QCOMPARE(dropped.size(), 1);
    // The message carries the number kept first and the number found second.
    QCOMPARE(dropped.first(), (QVariantList{DbTaggerImageSelectionPage::MaximumCandidates, found}));
}

// Images the service offers that cannot be fetched are told with their reasons: a search
// whose every image fails lands on the error page, not on "nothing found"; the "download
// them" link that fails again says why under the page.
void TestDbTagger::artworkDownloadFailuresTold()
{
    const TestMetadataService::Reply failing = httpReply(404);
    const QString reason = textForId(DownloadFailedTextId).section(u'%', 0, 0);
    LoadedFiles files;
    files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, "Ann"}, {TagItemType::Album, "First"}});
    m_service->files = {{"/front", failing}, {"/back", failing}, {"/good", rawReply(imageBytes(300, 300))}};
    // The two replies serve the two searches in order: in the first no image can be fetched, in
    // the second only the front cover can.
    m_service->script(ImageSearchCall, {imageSearchReply(*m_service, {"1|A|/front|1", "2|A|/back|0"}),
                                        imageSearchReply(*m_service, {"1|A|/good|1", "2|A|/back|0"})});
    std::unique_ptr<DbTaggerWizard> wizard(startWizard(1, files));
    clickNext(wizard.get());
    QTRY_COMPARE_WITH_TIMEOUT(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->errorPage), 20000);
    QString shown = wizard->errorPage->messageWidget->textLabel->text().remove(QChar(0x200B));
    // Both images, each with its reason.
    QVERIFY2(shown.contains(reason.toHtmlEscaped(), Qt::CaseInsensitive), qPrintable(shown));
    QVERIFY2(shown.contains(m_service->url("/front")) && shown.contains(m_service->url("/back")), qPrintable(shown));

    // Again: the front cover comes, the back cover is offered for download and fails again.
    QTest::mouseClick(WizardButtons::back(wizard), Qt::LeftButton);
    QCOMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->inputPage));
    clickNext(wizard.get());
    QTRY_COMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->imageSelectionPage));
    DbTaggerImageSelectionPage *page = wizard->imageSelectionPage;
    QVERIFY(page->downloadLabel->isVisible());
    // Looks for the reason in any visible label. It is called once before the link is used and
    // again after it, so the text has to come from the second failure.
    const auto toldUnderPage = [&wizard, &reason] {
        for (const QLabel *label : wizard->findChildren<QLabel *>()) {
            const QString text = label->text().remove(QChar(0x200B));
            if (label->isVisible() && text.contains(reason.toHtmlEscaped(), Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    // Nothing may be left over from the error of the first search.
    QVERIFY(!toldUnderPage());
    // The first search has already asked for /back, so the test counts from here and expects
    // exactly one more request.
    const int fetchedBefore = int(m_service->fetched.count(QStringLiteral("/back")));
    Q_EMIT page->downloadLabel->linkActivated(QStringLiteral("."));
    QTRY_COMPARE(int(m_service->fetched.count(QStringLiteral("/back"))), fetchedBefore + 1);
    QTRY_VERIFY(toldUnderPage());
    // The image is still missing, so the link stays for another try.
    QVERIFY(page->downloadLabel->isVisible());
    QVERIFY(WizardButtons::next(wizard)->isEnabled()); // a warning holds nothing back
}

// Lengths the service gives that are negative or beyond a day are shown as none.
void TestDbTagger::releaseDurationsOutOfRange()
{
    m_service->script(AlbumSearchCall,
                      {albumSearchReply({"<rg i=\"11\" n=\"First\" t=\"1\" s=\"1\" ai=\"5\"/>"})});
    // The lengths are in milliseconds. 2147483647 is the largest int, nearly 25 days, and 180000
    // is three minutes.
    m_service->script(ReleaseGroupCall,
                      {okReply("<ac i=\"1\" n=\"Ann\"/><r n=\"First\" s=\"1\" ac=\"1\"><e c=\"DE\" d=\"2001\"/>"
                               "<m p=\"1\" f=\"1\"><t i=\"101\" n=\"Neg\" p=\"1\" l=\"-128843000\" ac=\"1\"/>"
                               "<t i=\"102\" n=\"Huge\" p=\"2\" l=\"2147483647\" ac=\"1\"/>"
                               "<t i=\"103\" n=\"Fine\" p=\"3\" l=\"180000\" ac=\"1\"/></m></r>")});
    LoadedFiles files;
    files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, "Ann"}});
    std::unique_ptr<DbTaggerWizard> wizard(startWizard(0, files));
    clickNext(wizard.get());
    QTRY_COMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->selectionPage));
    const DbAlbum *album = wizard->selectionPage->currentAlbum();
    QVERIFY(album);
    QStringList lengths;
    for (const DbTrack *track : album->tracks())
        lengths.append(trackDurationText(track->length));
    QCOMPARE(lengths, (QStringList{QString(), QString(), trackDurationText(180000)}));
    // Makes sure that the text compared above is not empty, or the valid length would pass as
    // "none" as well.
    QVERIFY(!trackDurationText(180000).isEmpty());
}

// After a cancelled fetch of the releases the page offers to fetch them again, there.
void TestDbTagger::releaseLookupRetriedAfterCancel()
{
    TestMetadataService::Reply silent;
    silent.silent = true;
    m_service->script(AlbumSearchCall,
                      {albumSearchReply({"<rg i=\"11\" n=\"First\" t=\"1\" s=\"1\" ai=\"5\"/>"})});
    // The first reply stays silent until the cancel; the second answers the retry.
    m_service->script(ReleaseGroupCall, {silent, releaseReply(QStringLiteral("First"), {{"One"}})});
    LoadedFiles files;
    files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, "Ann"}});
    std::unique_ptr<DbTaggerWizard> wizard(startWizard(0, files));
    onNextModal([this](QWidget *modal) {
        ProgressDialog *dialog = progressDialogOf(modal);
        // Two calls, the ping and the search, come first. Escape before the third would cancel the
        // search, and the page with the link would not appear.
        if (!dialog || m_service->calls.size() < 3 || !dialog->isVisible())
            return false;
        QTest::keyClick(dialog, Qt::Key_Escape);
        return true;
    });
    clickNext(wizard.get());
    DbTaggerSelectionPage *page = wizard->selectionPage;
    QTRY_VERIFY_WITH_TIMEOUT(page->retryLink->isVisible(), 10000);
    // The link is used only after the progress dialog has gone, since the retry opens one of its
    // own.
    QTRY_VERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == wizard.get());
    QVERIFY(!page->currentAlbum());
    // The link is reached by the keyboard too.
    QVERIFY(page->retryLink->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
    Q_EMIT page->retryLink->linkActivated(QStringLiteral("."));
    // The retry works in place: the album appears on the same page and the link goes away, without
    // going back to the search.
    QTRY_VERIFY(page->currentAlbum());
    QVERIFY(!page->retryLink->isVisible());
    QCOMPARE(m_service->calls.last().callId, ReleaseGroupCall);
    QVERIFY(WizardButtons::next(wizard)->isEnabled());
}

// Makes the QApplication that the widgets need and runs the slots. The moc output is included last
// because it needs the complete class, which is declared in a source file and not in a header.
QTEST_MAIN(TestDbTagger)
#include "tst_dbtagger.moc"
