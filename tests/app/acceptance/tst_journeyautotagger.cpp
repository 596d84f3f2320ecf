#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <optional>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/commands/fileactions.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/audiofiletableview.h"
#include "app/webservice/support_testservice.h"
#include "libcore/settings/settingsstore.h"
#include "libgui/progress/progressdialog.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_skip.h"
#include "shared/support_taggedalbum.h"

namespace {
const bool ownHome = useOwnJourneyHome();

// The key under which mutagen reads each file's title.
QString titleKey(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".mp3")))
        return QStringLiteral("TIT2");
    if (fileName.endsWith(QLatin1String(".m4a")))
        return QStringLiteral("\u00a9nam");
    return QStringLiteral("title");
}
} // namespace

// The automatic tagger over an album tagged well by hand, one file of each common format,
// against a service that confirms the files' values but two titles: after the tagger and a
// save, the two titles it gave anew are in the identification's letter case (its words
// written with capitals kept), and every other value reads back as it was, byte for byte:
// comments, lyrics, web addresses, ReplayGain texts, encoders and the names with capitals.
class TestJourneyAutoTagger : public QObject
{
    Q_OBJECT
    AppMainWindow *window = nullptr;
    // The waits for dialogs that the test function started end with it.
    std::optional<ModalWaitScope> waits;
    QTemporaryDir scratch;

    QToolButton *quickAccessButton(QAction *action) const
    {
        for (QToolButton *button : window->findChildren<QToolButton *>()) {
            if (button->defaultAction() == action && button->isVisible())
                return button;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(ownHome);
        window = startJourneyProgram(qobject_cast<Application *>(qApp));
        QVERIFY(window);
    }

    void init() { waits.emplace(); }
    void cleanup() { waits.reset(); }

    void journey()
    {
        if (const QString missing = missingTaggedAlbumTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        const QString folder = scratch.filePath(QStringLiteral("Music/") + taggedAlbumFolderName());
        QVERIFY(makeTaggedAlbum(folder));
        const QList<TaggedAlbumTrack> &tracks = taggedAlbumTracks();
        QList<QMap<QString, QString>> before;
        for (const TaggedAlbumTrack &track : tracks) {
            QString error;
            before.append(mutagenTagValues(QDir(folder).filePath(track.fileName), &error));
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }

        TestMetadataService *service = startTestService(this);
        QVERIFY(service);
        int lookups = 0;
        service->server.handler = [&lookups](const TestHttpServer::Request &request) {
            if (!request.body.contains("\"677aff2d\""))
                return okReply();
            ++lookups;
            TestMetadataService::Reply reply = rawReply(taggedAlbumLookupReply(request.body));
            reply.headers = {{"Content-Type", "application/xml; charset=UTF-8"}};
            return reply;
        };
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("true"));
        SettingsStore::setValue(QStringLiteral("showHints/showAddToLibraryHint"), QStringLiteral("false"));

        QVERIFY(addFolderThroughDialog(window, folder, int(tracks.size())));
        AudioFileTableView *table = window->tableView();
        table->setFocus();
        QTest::keySequence(table, QKeySequence::SelectAll);
        QTRY_COMPARE(window->selectionFileCount(), int(tracks.size()));
        const qsizetype steps = window->operationQueue()->undoStack().size();

        // The tagger from the quick-access bar, under its progress dialog.
        QToolButton *autoTag = quickAccessButton(FileActions::autoTagAction());
        QVERIFY(autoTag);
        QVERIFY(autoTag->isEnabled());
        QStringList shown;
        QTimer watcher;
        watcher.setInterval(20);
        QPointer<QDialog> closed;
        // What the run shows besides its progress (a report of errors) is noted and closed.
        connect(&watcher, &QTimer::timeout, this, [&shown, &closed] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog == closed || qobject_cast<ProgressDialog *>(dialog))
                return;
            shown.append(QString::fromLatin1(dialog->metaObject()->className()));
            closed = dialog;
            dialog->reject();
        });
        watcher.start();
        QTest::mouseClick(autoTag, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(window->operationQueue()->undoStack().size(), steps + 1, 240000);
        watcher.stop();
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u',')));
        QCOMPARE(lookups, 1);

        // Saved as the user saves, the whole selection at once.
        QVERIFY(focusJourneyWindow(window));
        table->setFocus();
        QStringList report;
        acceptNextLogDialog(&report);
        QTest::keySequence(table, QKeySequence::Save);
        QTRY_VERIFY_WITH_TIMEOUT(window->modifiedSelectionTracker()->modifiedSelection().isEmpty(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!report.isEmpty(), 60000);
        QTRY_VERIFY(!QApplication::activeModalWidget());

        const QStringList styled{"", "Whole Lotta Rosie (Live at the BBC)", "", "High Voltage (BBC Session)"};
        for (qsizetype i = 0; i < tracks.size(); ++i) {
            QString error;
            const QString path = QDir(folder).filePath(tracks.at(i).fileName);
            QMap<QString, QString> expected = before.at(i);
            if (!styled.at(i).isEmpty())
                expected.insert(titleKey(path), styled.at(i));
            // What every save of Vorbis comments adds: the vendor as an encoder field, the track
            // count under its second name.
            if (expected.contains(QStringLiteral("vendor")) && !styled.at(i).isEmpty()) {
                if (!expected.contains(QStringLiteral("encoder")))
                    expected.insert(QStringLiteral("encoder"), expected.value(QStringLiteral("vendor")));
                expected.insert(QStringLiteral("totaltracks"), expected.value(QStringLiteral("tracktotal")));
            }
            const QMap<QString, QString> after = mutagenTagValues(path, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                QVERIFY2(
                    after.value(it.key()) == it.value(),
                    qPrintable(QStringLiteral("%1: %2 is \"%3\", was \"%4\"")
                                   .arg(tracks.at(i).fileName, it.key(), after.value(it.key()), it.value())));
            QStringList added;
            for (auto it = after.cbegin(); it != after.cend(); ++it) {
                if (!expected.contains(it.key()))
                    added.append(it.key() + u'=' + it.value());
            }
            QVERIFY2(added.isEmpty(), qPrintable(tracks.at(i).fileName + u' ' + added.join(u',')));
        }
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("false"));
        delete service;
    }
};

MELO_ACCEPTANCE_MAIN_WITH(Application, TestJourneyAutoTagger)
#include "tst_journeyautotagger.moc"
