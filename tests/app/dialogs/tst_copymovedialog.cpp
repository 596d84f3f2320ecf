/*
 * Runs the copy and move dialog on real files in a temporary folder and compares what it promises
 * with what it does. The usual path is to load files with tags, select them, give the dialog a
 * root and a folder pattern, read the preview, then call accept() and check the disk, the table
 * and the reported messages. The dialog's constructor takes just a copy-or-move flag, so the files
 * reach it through shared state and are loaded and selected before it is built. Process-wide
 * settings, case rules and transfer hooks are set or reset around the tests so that one does not
 * leak into the next.
 */
#include <atomic>
#include <cerrno>
#include <optional>

#include <sys/stat.h>

#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include "app/dialogs/copymovedialog.h"
#include "app/dialogs/filesystempreviewwidget.h"
#include "app/dialogs/folderpatterneditorwidget.h"
#include "app/dialogs/namingtargets.h"
#include "app/dialogs/support_dialogs.h"
#include "app/model/audiofilemodeldata.h"
#include "app/operations/operationqueue.h"
#include "app/operations/filesystemoperation.h"
#include "libcore/io/filetransfer.h"
#include "libcore/io/filetree.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/dialogs/commondialog.h"
#include "libgui/progress/progressdialog.h"
#include "shared/support_modal.h"
#include "libcore/settings/settingsstore.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_casefolding.h"

namespace {

// Makes one folder level from each string, as a one-element list: {"%artist%", "%album%"} gives
// two nested levels. An empty list gives no levels, which puts the files directly into the root.
NamingPattern folders(const QStringList &levels)
{
    NamingPattern pattern;
    pattern.isSimple = false;
    for (const QString &level : levels)
        pattern.levels.append(QStringList{level});
    return pattern;
}

// A file that cannot be opened yields a marker instead of empty bytes, so it cannot pass for an
// empty file. Two such files would still compare equal, so the tests check the disk listing before
// they compare contents.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class tst_CopyMoveDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { loadDialogTestPackages(); }
    // Qt Test calls this before each test function and again before each data row, so no row
    // depends on a setting that an earlier one left behind.
    void init()
    {
        SettingsStore::setValue(QStringLiteral("fileNaming/trimSeparators"), QStringLiteral("true"));
    }

    // Folders from tags stay below the root, whatever the values hold.
    void targets_data()
    {
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QStringList>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two levels") << "Art" << QStringList{"%artist%", "%title%"} << "Art/T/a.mp3";
        QTest::newRow("empty pattern") << "Art" << QStringList{} << "a.mp3";
        // A level that comes out empty is dropped and the next one moves up, so the title folder
        // lies directly below the root.
        QTest::newRow("empty value") << "" << QStringList{"%artist%", "%title%"} << "T/a.mp3";
        // The slash inside a value is removed and does not split the level in two: AC/DC becomes
        // the single folder ACDC.
        QTest::newRow("slash in value") << "AC/DC" << QStringList{"%artist%"} << "ACDC/a.mp3";
        // Used as a folder name, this value would lead out of the root, so the level is dropped
        // like an empty one. The rows with blanks and dots below end the same way, since nothing
        // usable remains of them.
        QTest::newRow("dot dot") << ".." << QStringList{"%artist%", "%title%"} << "T/a.mp3";
        QTest::newRow("blank value") << "   " << QStringList{"%artist%", "%title%"} << "T/a.mp3";
        QTest::newRow("dots only") << "..." << QStringList{"%artist%", "%title%"} << "T/a.mp3";
        QTest::newRow("dots and blanks") << ". . " << QStringList{"%artist%", "%title%"} << "T/a.mp3";
        // The climb upwards sits in the pattern's quoted text here, not in a tag, so the cleaning
        // has to cover literals as well as values.
        QTest::newRow("dot dot in literal") << "x" << QStringList{"'../..'", "%artist%"} << "x/a.mp3";
        // Refused characters are taken out one by one and the rest is kept, so a:b*? leaves ab.
        QTest::newRow("refused characters") << "a:b*?" << QStringList{"%artist%"} << "ab/a.mp3";
    }

    void targets()
    {
        QFETCH(QString, artist);
        QFETCH(QStringList, pattern);
        QFETCH(QString, expected);
        LoadedFiles files;
        AudioFile *file =
            files.add(QStringLiteral("a.mp3"),
                      {{TagItemType::Title, QStringLiteral("T")}, {TagItemType::Artist, artist}});
        files.selectAll();
        // True makes the dialog copy and false makes it move. The computed paths are the same for
        // this test, as nothing occupies the target names.
        CopyMoveDialog dialog(true);
        dialog.patternEditor()->setRootPath(files.path(QStringLiteral("root")));
        dialog.patternEditor()->setPattern(folders(pattern));
        // With false the target is relative to the root, with true it is the full path. Both forms
        // have to come from the same cleaned levels, hence the one expected value for the two
        // checks.
        QCOMPARE(dialog.computeTargets(false).value(file), expected);
        QCOMPARE(dialog.computeTargets(true).value(file), files.path(QStringLiteral("root/") + expected));
    }

    // Untagged files go straight below the root: no empty or hidden folder level on the way.
    void untaggedFiles()
    {
        LoadedFiles files;
        files.add(QStringLiteral("src/a.mp3"), {});
        // The artist is present but cleans to nothing, so this file has to end up beside the one
        // that has no tags at all.
        files.add(QStringLiteral("src/b.mp3"), {{TagItemType::Artist, QStringLiteral("..")}});
        files.selectAll();
        CopyMoveDialog dialog(false);
        dialog.patternEditor()->setRootPath(files.path(QStringLiteral("root")));
        dialog.patternEditor()->setPattern(folders({"%artist%", "%album%"}));
        // Calling accept() directly does the work of the OK button without showing the dialog. The
        // checks that follow rely on the move being finished when it returns.
        dialog.accept();
        // The listing covers the whole temporary folder, so it also proves that nothing stayed
        // behind in src.
        QCOMPARE(files.disk(), (QStringList{"root/a.mp3", "root/b.mp3"}));
        QCOMPARE(files.table(), (QStringList{"root/a.mp3", "root/b.mp3"}));
    }

    // Where a level of the target exists as a file, the preview marks the files meant for it
    // and warns, naming the level; the run moves the others, and its failure names the
    // system's reason.
    void blockedTargets()
    {
        LoadedFiles files;
        files.add(QStringLiteral("src/a.mp3"),
                  {{TagItemType::Artist, QStringLiteral("Collide")}, {TagItemType::Album, QStringLiteral("Same Name")}});
        files.add(QStringLiteral("src/b.mp3"),
                  {{TagItemType::Artist, QStringLiteral("Free")}, {TagItemType::Album, QStringLiteral("Album")}});
        files.selectAll();
        QVERIFY(QDir().mkpath(files.path(QStringLiteral("root"))));
        // An empty file takes the name that the artist level needs as a folder, so no folder can
        // be made there and Same Name below it is out of reach.
        QFile level(files.path(QStringLiteral("root/Collide")));
        QVERIFY(level.open(QIODevice::WriteOnly));
        level.close();

        CopyMoveDialog dialog(false);
        dialog.patternEditor()->setRootPath(files.path(QStringLiteral("root")));
        dialog.patternEditor()->setPattern(folders({"%artist%", "%album%"}));
        // The slot is called by name and, since the dialog lives in this thread, runs before the
        // call returns. The blocked paths and the tree read below are therefore up to date.
        QMetaObject::invokeMethod(&dialog, "updatePreview");
        QCOMPARE(dialog.blockedPaths(), QSet<QString>{"Collide/Same Name/a.mp3"});
        const QList<QTreeWidgetItem *> found = dialog.preview()->findItems(QStringLiteral("a.mp3"), Qt::MatchRecursive);
        // Checked first because first() on an empty list is undefined.
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first()->background(0).color(), NamingTargets::blockedColor());
        const ValidationResult validation = dialog.validate();
        // A blocked file gives a warning, not an error: the dialog stays valid so that accept()
        // can still move the other files.
        QVERIFY(validation.valid);
        const QString native = QDir::toNativeSeparators(files.path(QStringLiteral("root/Collide")));
        QVERIFY(std::any_of(validation.messages.cbegin(), validation.messages.cend(), [&](const ValidationMessage &m) {
            return m.level == Warning && m.text.contains(native);
        }));

        dialog.accept();
        // The obstacle is still there as a plain file, a.mp3 has not left its source folder, and
        // b.mp3 was moved although a file before it failed.
        QCOMPARE(files.disk(), (QStringList{"root/Collide", "root/Free/Album/b.mp3", "src/a.mp3"}));
        const QList<LogMessage> &shown = files.window.shownMessages.last();
        // The second argument of the message carries the system's text. ENOTDIR is the expected
        // error because a component of the path exists but is a file.
        QVERIFY(std::any_of(shown.cbegin(), shown.cend(), [](const LogMessage &m) {
            return m.code == TreeMakeFolderFailedTextId && m.arguments.value(1).toString() == qt_error_string(ENOTDIR);
        }));
    }

    // Moving into a FAT or exFAT image, as onto a USB stick: names that differ only in case
    // meet there, so the third file is numbered past both others and marked with the one it
    // met, and every move goes through.
    void caseFoldingTarget()
    {
        LoadedFiles files;
        // Declared after the files so that it is destroyed before them, while the folder that
        // holds the mount point still exists.
        CaseFoldingMount mount(files.path(QStringLiteral("stick")));
        if (!mount.isMounted())
            QSKIP(qPrintable(mount.whyNot()));
        // On a folding disk, Twin.mp3 and Twin (2).mp3 keep their names. Then twin.mp3 meets the
        // first, finds number 2 taken by the second, and becomes twin (3).mp3 in its own spelling.
        files.add(QStringLiteral("one/Twin.mp3"), {});
        files.add(QStringLiteral("three/Twin (2).mp3"), {});
        files.add(QStringLiteral("two/twin.mp3"), {});
        files.selectAll();

        CopyMoveDialog dialog(false);
        dialog.patternEditor()->setRootPath(files.path(QStringLiteral("stick")));
        dialog.patternEditor()->setPattern(folders({}));
        QMetaObject::invokeMethod(&dialog, "updatePreview");
        QStringList previewed = dialog.preview()->paths();
        // Sorting goes by character code: capitals come before small letters and a blank before a
        // dot, which gives the order of the list below.
        previewed.sort();
        const QStringList moved{"Twin (2).mp3", "Twin.mp3", "twin (3).mp3"};
        QCOMPARE(previewed, moved);
        // The set names the occupied target as twin.mp3 while its row in the tree reads Twin.mp3.
        // A plain comparison of the two would miss that row, so the loop below checks that both
        // rows really are coloured.
        QCOMPARE(dialog.highlightedPaths(), (QSet<QString>{"twin.mp3", "twin (3).mp3"}));
        for (const QString &name : {QStringLiteral("Twin.mp3"), QStringLiteral("twin (3).mp3")}) {
            const QList<QTreeWidgetItem *> found = dialog.preview()->findItems(name, Qt::MatchRecursive);
            QCOMPARE(found.size(), 1);
            QCOMPARE(found.first()->background(0).color(), NamingTargets::collisionColor());
        }

        dialog.accept();
        // The last message of the last report is the summary of the run.
        QCOMPARE(files.window.shownMessages.last().last().code, quint32(MoveDoneTextId));
        QStringList stored = QDir(files.path(QStringLiteral("stick"))).entryList(QDir::Files);
        // QDir sorts without regard to case by default, so the names are sorted again to match the
        // expected order.
        stored.sort();
        QCOMPARE(stored, moved);
    }

    // Copying into the file's own folder numbers the copy; moving there keeps the name and is
    // a successful no-op.
    void ownFolder()
    {
        LoadedFiles files;
        AudioFile *file = files.add(QStringLiteral("a.mp3"), {});
        files.selectAll();
        CopyMoveDialog copy(true);
        // The root is the folder the file already lies in, so the file itself occupies its target
        // name.
        copy.patternEditor()->setRootPath(files.folder());
        copy.patternEditor()->setPattern(folders({}));
        QCOMPARE(copy.computeTargets(false).value(file), QStringLiteral("a (2).mp3"));
        // Both sides of the collision are marked: the name that was taken and the numbered one
        // given instead.
        QCOMPARE(copy.highlightedPaths(), (QSet<QString>{"a.mp3", "a (2).mp3"}));

        CopyMoveDialog move(false);
        move.patternEditor()->setRootPath(files.folder());
        move.patternEditor()->setPattern(folders({}));
        // When moving, the file's present place does not count as occupied, or it would be renamed
        // to a (2).mp3 for no reason.
        QCOMPARE(move.computeTargets(false).value(file), QStringLiteral("a.mp3"));
        move.accept();
        QCOMPARE(files.disk(), QStringList{"a.mp3"});
        QCOMPARE(files.table(), QStringList{"a.mp3"});
        // Not counted as moved.
        QCOMPARE(files.window.shownMessages.last().last().code, quint32(MoveDoneSomeStayedTextId));
        // The arguments are the number moved and the number that stayed: none and one.
        QCOMPARE(files.window.shownMessages.last().last().arguments, (QVariantList{0, 1}));
    }

    // A level whose folder exists in another letter case: where the folder folds case (exFAT,
    // or a stand-in rule) the disk puts the files into the folder it has, and the preview and
    // the report show that folder; spellings new to the disk take the first one of the run.
    // Where it keeps case, a new folder is made, as the preview shows.
    void folderInOtherCase_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<QStringList>("stored");
        // The tag ABBA goes into the existing folder abba. Queen and QUEEN are both new to the
        // disk, so they share the spelling of x.mp3, which comes first.
        const QStringList folded{"Queen/x.mp3", "Queen/y.mp3", "abba/abba.mp3"};
        QTest::newRow("exFAT") << "exfat" << folded;
        QTest::newRow("stand-in rule") << "stand-in" << folded;
        QTest::newRow("keeping case") << "keeping" << QStringList{"ABBA/abba.mp3", "QUEEN/y.mp3", "Queen/x.mp3"};
    }

    void folderInOtherCase()
    {
        QFETCH(QString, disk);
        QFETCH(QStringList, stored);
        LoadedFiles files;
        // Left empty in the rows that need no mount. Like the mount in the test above, it is
        // destroyed before the files.
        std::optional<CaseFoldingMount> mount;
        QString below; // the root relative to the files' folder, with a slash
        if (disk == QLatin1String("exfat")) {
            mount.emplace(files.path(QStringLiteral("stick")));
            if (!mount->isMounted())
                QSKIP(qPrintable(mount->whyNot()));
            below = QStringLiteral("stick/");
        } else if (disk == QLatin1String("stand-in")) {
            const QString folder = files.folder();
            // The rule folds case for the files' folder and what lies below it. The added slash
            // keeps out neighbours that merely begin with the same name, as /tmp/ab would
            // otherwise match /tmp/abc. The folder is captured by value because the rule outlives
            // this block.
            FolderCaseRules::setStandIn([folder](const QString &path) {
                return path == folder || path.startsWith(folder + QLatin1Char('/')) ? Qt::CaseInsensitive
                                                                                  : Qt::CaseSensitive;
            });
        }
        // A failing QCOMPARE returns from the function at once, so the rule is taken back by a
        // guard instead of by a last statement. Left in place, it would change the rows that
        // follow.
        const auto restore = qScopeGuard([] { FolderCaseRules::setStandIn({}); });
        // Takes off the closing slash: stick/ below the files' folder becomes the mount point
        // itself. With an empty prefix this relies on path() still ending in a slash.
        const QString root = files.path(below).chopped(1);
        // This file already lies in abba and its tag asks for ABBA, so where case is folded it
        // stays where it is.
        files.add(below + QLatin1String("abba/abba.mp3"), {{TagItemType::Artist, QStringLiteral("ABBA")}});
        files.add(below + QLatin1String("in/x.mp3"), {{TagItemType::Artist, QStringLiteral("Queen")}});
        // Has to be added after x.mp3, since the first spelling of the run decides the folder's
        // name.
        files.add(below + QLatin1String("in/y.mp3"), {{TagItemType::Artist, QStringLiteral("QUEEN")}});
        files.selectAll();

        CopyMoveDialog dialog(false);
        dialog.patternEditor()->setRootPath(root);
        dialog.patternEditor()->setPattern(folders({"%artist%"}));
        QMetaObject::invokeMethod(&dialog, "updatePreview");
        QStringList shown = dialog.preview()->paths();
        shown.sort();
        QCOMPARE(shown, stored);
        // The dialog says why a level is spelt otherwise than the pattern gives it.
        QStringList notes;
        for (const ValidationMessage &message : dialog.validate().messages) {
            // The note is recognised by a word of its English text, so rewording that message
            // means changing this line too.
            if (message.level == Info && message.text.contains(QStringLiteral("capital")))
                notes.append(message.text);
        }
        if (stored.contains(QStringLiteral("abba/abba.mp3"))) {
            // One note is expected, for ABBA against abba. Queen and QUEEN give none, because
            // neither spelling was on the disk beforehand.
            QCOMPARE(notes.size(), 1);
            QVERIFY2(notes.first().contains(QDir::toNativeSeparators(root + QStringLiteral("/ABBA")))
                         && notes.first().contains(QDir::toNativeSeparators(root + QStringLiteral("/abba"))),
                     qPrintable(notes.first()));
        } else {
            QCOMPARE(notes, QStringList());
        }
        dialog.accept();
        QStringList expected;
        for (const QString &path : stored)
            expected.append(below + path);
        QCOMPARE(files.disk(), expected);
        QCOMPARE(files.table(), expected);
        // The report names where each file went, as the disk has it.
        for (const LogMessage &message : files.window.shownMessages.last()) {
            if (message.code == FsMovedTextId) {
                // The second argument of the message is the target in native separators. It is
                // turned back and made relative to the root so that it can be looked up in the
                // expected paths.
                const QString target = QDir::fromNativeSeparators(message.arguments.value(1).toString());
                QVERIFY2(stored.contains(QDir(root).relativeFilePath(target)), qPrintable(target));
            }
        }
        files.window.operationQueue()->undo();
        QCOMPARE(files.disk(), (QStringList{below + "abba/abba.mp3", below + "in/x.mp3", below + "in/y.mp3"}));
        QCOMPARE(files.table(), files.disk());
    }

    // A long move shows its progress, the window keeps answering, and Cancel stops it between
    // two files: those moved stay moved, the others where they were, the table follows the
    // disk, the report says so, and undo takes back exactly what was moved. The files go to
    // another disk, each held up a moment once copied.
    void longMoveShowsProgressAndCancels()
    {
        // A move within one file system is a mere rename. A target in /dev/shm, usually held in
        // memory and separate from the temporary folder, forces the contents to be copied, which
        // takes the steps the hook waits for.
        QTemporaryDir other(QStringLiteral("/dev/shm/melo-move-XXXXXX"));
        struct stat here {};
        struct stat there {};
        LoadedFiles files;
        // The order matters: the path of the second folder is examined after its creation is known
        // to have worked. Equal device numbers mean one file system, where the test would have
        // nothing to slow down.
        if (!other.isValid() || ::stat(QFile::encodeName(files.folder()).constData(), &here) != 0
            || ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
            QSKIP("no second file system: /dev/shm is missing or on the file system of the temporary folder");
        constexpr int Count = 30;
        for (int i = 0; i < Count; ++i)
            files.add(QStringLiteral("src/%1.mp3").arg(i, 2, 10, QLatin1Char('0')), {});
        files.selectAll();
        // Atomic because the hook may count on a different thread from the one that reads the
        // number.
        std::atomic<int> copied{0};
        // Each file is held for 40 ms after its contents are written, so all 30 would take at
        // least 1.2 seconds, long enough to cancel midway.
        setTransferStepHook([&copied](TransferStep step, const QString &) {
            if (step == TransferStep::Written) {
                ++copied;
                QThread::msleep(40);
            }
        });
        // The hook refers to a local counter. The guard is declared after that counter and so
        // clears the hook before the counter goes away, also when a check fails early.
        const auto restore = qScopeGuard([] { setTransferStepHook({}); });

        CopyMoveDialog dialog(false);
        dialog.patternEditor()->setRootPath(other.path());
        dialog.patternEditor()->setPattern(folders({}));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QPushButton *ok = nullptr;
        for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
            // The button is found by its caption, built from the same text id and capitalised, so
            // it does not depend on the wording.
            if (button->text() == upperCaseFirst(textForId(CommonDialogOkTextId)))
                ok = button;
        }
        QVERIFY(ok);
        // Waits with the event loop running, as the button may become enabled some time after the
        // window appears. A click on a disabled button would do nothing.
        QTRY_VERIFY(ok->isEnabled());

        // Counts while the move runs: the window's event loop keeps turning.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        bool progressShown = false;
        int copiedAtCancel = 0;
        // Answering false puts the cancel off until the progress dialog is up and five files are
        // written, so that there is something to keep and something left to stop.
        onNextModal([&](QWidget *modal) {
            auto *progress = qobject_cast<ProgressDialog *>(modal);
            if (!progress || copied < 5)
                return false;
            // Read before the key press, since the dialog may be gone after it.
            progressShown = progress->isVisible() && progress->progressBar->value() > 0
                && !progress->statusLabel->text().isEmpty();
            copiedAtCancel = copied;
            QTest::keyClick(progress, Qt::Key_Escape);
            return true;
        });
        // The click returns once the run is over, with the handler above having been called
        // meanwhile, so the results can be read straight afterwards.
        QTest::mouseClick(ok, Qt::LeftButton);
        ticker.stop();
        QVERIFY(progressShown);
        // Five written files mean at least four full pauses, or 160 ms, enough for about sixteen
        // ticks of the 10 ms timer. Asking for three leaves room on a busy machine, while a frozen
        // window would give next to none.
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        QStringList moved = QDir(other.path()).entryList(QDir::Files);
        // The file being held when the cancel came is counted as copied but may not be finished,
        // so one fewer is allowed: with five copied, at least four were moved. Fewer than 30 shows
        // that the run was cut short.
        QVERIFY2(moved.size() >= copiedAtCancel - 1 && moved.size() < Count, qPrintable(moved.join(QLatin1Char(' '))));
        QStringList left = QDir(files.path(QStringLiteral("src"))).entryList(QDir::Files);
        // The two folders together hold exactly the files there were, so none was lost and none
        // exists in both places.
        QCOMPARE(moved.size() + left.size(), Count);
        // The rows follow the disk.
        QCOMPARE(files.table().size(), Count);
        // A row whose file is not at its stored path ends in this mark, so a row that did not
        // follow its file would show here.
        for (const QString &path : files.table())
            QVERIFY2(!path.endsWith(QLatin1String("(missing)")), qPrintable(path));
        const LogMessage summary = files.window.shownMessages.last().last();
        QCOMPARE(summary.code, quint32(MoveCanceledTextId));
        // The reported number has to equal the files found on the other disk, not those the hook
        // counted.
        QCOMPARE(summary.arguments, QVariantList{int(moved.size())});

        files.window.operationQueue()->undo();
        QCOMPARE(QDir(other.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(files.path(QStringLiteral("src"))).entryList(QDir::Files).size(), Count);
    }

    // Moving into a missing root three levels deep: the folders are created, the table
    // follows, undo puts every file back byte for byte and removes the folders.
    void moveUndoRedo()
    {
        LoadedFiles files;
        files.add(QStringLiteral("src/a.mp3"),
                  {{TagItemType::Artist, QStringLiteral("X")}, {TagItemType::Album, QStringLiteral("One")}});
        files.add(QStringLiteral("src/b.mp3"),
                  {{TagItemType::Artist, QStringLiteral("X")}, {TagItemType::Album, QStringLiteral("One")}});
        files.add(QStringLiteral("src/c.mp3"),
                  {{TagItemType::Artist, QStringLiteral("Y")}, {TagItemType::Album, QStringLiteral("Two")}});
        files.selectAll();
        // Read before anything moves, to be compared with the file both at its target and after
        // the undo.
        const QByteArray before = bytesOf(files.path(QStringLiteral("src/a.mp3")));
        CopyMoveDialog dialog(false);
        dialog.patternEditor()->setRootPath(files.path(QStringLiteral("new/deep")));
        dialog.patternEditor()->setPattern(folders({"%artist%", "%album%"}));
        // The preview's computation looks for the root.
        QMetaObject::invokeMethod(&dialog, "updatePreview");
        bool missingRootNoted = false;
        for (const ValidationMessage &message : dialog.validate().messages)
            missingRootNoted = missingRootNoted || message.text.contains(QStringLiteral("created"));
        QVERIFY(missingRootNoted);
        QVERIFY(dialog.validate().valid);
        dialog.accept();
        const QStringList moved{"new/deep/X/One/a.mp3", "new/deep/X/One/b.mp3", "new/deep/Y/Two/c.mp3"};
        QCOMPARE(files.disk(), moved);
        QCOMPARE(files.table(), moved);
        QCOMPARE(bytesOf(files.path(moved.first())), before);

        files.window.operationQueue()->undo();
        const QStringList original{"src/a.mp3", "src/b.mp3", "src/c.mp3"};
        QCOMPARE(files.disk(), original);
        QCOMPARE(files.table(), original);
        // Undo removes the created part of the root as well, up to its topmost folder, and not
        // just the artist and album levels.
        QVERIFY(!QFileInfo::exists(files.path(QStringLiteral("new"))));
        QCOMPARE(bytesOf(files.path(original.first())), before);
        // The undo took the folders away, so redo has to create them again before it can move the
        // files.
        files.window.operationQueue()->redo();
        QCOMPARE(files.disk(), moved);
        QCOMPARE(files.table(), moved);
    }

    // A copy leaves the table on the originals, goes round a name that is taken, and on undo
    // removes its own copies while the file that was there before stays untouched.
    void copyLeavesTable()
    {
        LoadedFiles files;
        files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, QStringLiteral("X")}});
        files.add(QStringLiteral("b.mp3"), {{TagItemType::Artist, QStringLiteral("X")}});
        files.selectAll();
        // Made beforehand because opening a file for writing does not create its folder.
        QDir().mkpath(files.path(QStringLiteral("out/X")));
        QFile occupied(files.path(QStringLiteral("out/X/a.mp3")));
        QVERIFY(occupied.open(QIODevice::WriteOnly));
        occupied.write("someone else's");
        occupied.close();
        CopyMoveDialog dialog(true);
        dialog.patternEditor()->setRootPath(files.path(QStringLiteral("out")));
        dialog.patternEditor()->setPattern(folders({"%artist%"}));
        QMetaObject::invokeMethod(&dialog, "updatePreview");
        QCOMPARE(dialog.previewPaths(), (QStringList{"X/a (2).mp3", "X/b.mp3"}));
        // Any background will do here. An item that was never marked has no brush.
        QVERIFY(dialog.preview()
                    ->findItems(QStringLiteral("a (2).mp3"), Qt::MatchRecursive)
                    .first()
                    ->background(0)
                    .style()
                != Qt::NoBrush);
        dialog.accept();
        QCOMPARE(files.table(), (QStringList{"a.mp3", "b.mp3"}));
        QCOMPARE(files.disk(),
                 (QStringList{"a.mp3", "b.mp3", "out/X/a (2).mp3", "out/X/a.mp3", "out/X/b.mp3"}));
        QCOMPARE(bytesOf(files.path(QStringLiteral("out/X/a.mp3"))), QByteArray("someone else's"));
        // The new name must not change which contents were copied: the numbered file holds the
        // bytes of a.mp3, not those of the file it gave way to.
        QCOMPARE(bytesOf(files.path(QStringLiteral("out/X/a (2).mp3"))),
                 bytesOf(files.path(QStringLiteral("a.mp3"))));
        files.window.operationQueue()->undo();
        QCOMPARE(files.disk(), (QStringList{"a.mp3", "b.mp3", "out/X/a.mp3"}));
    }

    // A folder name too long for the file system is cut to fit and marked; a dot-leading
    // one loses its dots. Nothing fails.
    void longAndHiddenFolders()
    {
        LoadedFiles files;
        // Longer than the 255 bytes that common file systems allow for one name.
        const QString longName(300, QLatin1Char('x'));
        files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, longName}});
        files.add(QStringLiteral("b.mp3"), {{TagItemType::Artist, QStringLiteral("...And Justice")}});
        files.selectAll();
        const QByteArray before = bytesOf(files.path(QStringLiteral("a.mp3")));
        CopyMoveDialog dialog(false);
        dialog.patternEditor()->setRootPath(files.path(QStringLiteral("out")));
        dialog.patternEditor()->setPattern(folders({"%artist%"}));
        QMetaObject::invokeMethod(&dialog, "updatePreview");
        // Each x takes one byte, so 255 characters are also 255 bytes. Names with other letters
        // would reach the limit sooner.
        const QString cut = longName.left(255) + QStringLiteral("/a.mp3");
        QCOMPARE(dialog.previewPaths(), (QStringList{cut, "And Justice/b.mp3"}));
        // Losing the leading dots does not count as shortening, so And Justice is not in the set.
        QCOMPARE(dialog.shortenedPaths(), QSet<QString>{cut});
        QCOMPARE(dialog.preview()->findItems(QStringLiteral("a.mp3"), Qt::MatchRecursive).first()->background(0).color(),
                 NamingTargets::shortenedNameColor());
        dialog.accept();
        QCOMPARE(files.disk(), (QStringList{"out/And Justice/b.mp3", QStringLiteral("out/") + cut}));
        QCOMPARE(bytesOf(files.path(QStringLiteral("out/") + cut)), before);
        QCOMPARE(files.window.shownMessages.last().last().code, quint32(MoveDoneTextId));
    }

    // Sources that vanished before the run: no folder is made for them, each is named, and
    // the summary counts right: none moved, or not every one.
    void vanishedSources_data()
    {
        QTest::addColumn<int>("vanished");
        QTest::addColumn<QStringList>("disk");
        QTest::addColumn<quint32>("summary");
        // The numbers say how many files are deleted, starting from a.mp3. With three gone, d.mp3
        // is the one left to move.
        QTest::newRow("all") << 4 << QStringList{} << quint32(MoveNoneDoneTextId);
        QTest::newRow("some") << 3 << QStringList{"out/D/Four/d.mp3"} << quint32(MoveFailedTextId);
    }
    void vanishedSources()
    {
        QFETCH(int, vanished);
        QFETCH(QStringList, disk);
        QFETCH(quint32, summary);
        LoadedFiles files;
        const QStringList names{"a", "b", "c", "d"};
        const QStringList albums{"One", "Two", "Three", "Four"};
        for (int i = 0; i < names.size(); ++i)
            files.add(QStringLiteral("src/%1.mp3").arg(names.at(i)),
                      {{TagItemType::Artist, names.at(i).toUpper()}, {TagItemType::Album, albums.at(i)}});
        files.selectAll();
        // Deleted after loading and selecting, so the dialog still holds them as files to be
        // moved.
        for (int i = 0; i < vanished; ++i)
            QVERIFY(QFile::remove(files.path(QStringLiteral("src/%1.mp3").arg(names.at(i)))));
        // The root exists already, so any folder found below it later was made by the run.
        QVERIFY(QDir().mkpath(files.path(QStringLiteral("out"))));
        CopyMoveDialog dialog(false);
        dialog.patternEditor()->setRootPath(files.path(QStringLiteral("out")));
        dialog.patternEditor()->setPattern(folders({"%artist%", "%album%"}));
        dialog.accept();
        QCOMPARE(files.disk(), disk);
        // No folder left behind for a file that did not move.
        QStringList folders;
        // The disk listing above names files and would not show an empty folder, so the folders
        // are gathered separately.
        QDirIterator it(files.path(QStringLiteral("out")), QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            folders.append(QDir(files.path(QStringLiteral("out"))).relativeFilePath(it.next()));
        folders.sort();
        QCOMPARE(folders, vanished == 4 ? QStringList{} : (QStringList{"D", "D/Four"}));
        const QList<LogMessage> &shown = files.window.shownMessages.last();
        // One message for each missing file, so a single message for the lot would not pass.
        QCOMPARE(std::count_if(shown.cbegin(), shown.cend(),
                               [](const LogMessage &m) { return m.code == MoveSourceMissingTextId; }),
                 vanished);
        QCOMPARE(shown.last().code, summary);
        // When nothing was moved the summary carries the total alone, otherwise the number moved
        // and the total: 1 of 4.
        QCOMPARE(shown.last().arguments, summary == MoveNoneDoneTextId ? QVariantList{4} : QVariantList({1, 4}));
    }

    void rootValidation_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("relative") << "music/new" << false;
        QTest::newRow("absolute") << "/tmp" << true;
    }

    void rootValidation()
    {
        QFETCH(QString, root);
        QFETCH(bool, valid);
        // No files are added, so the outcome rests on the root and the pattern.
        LoadedFiles files;
        CopyMoveDialog dialog(true);
        dialog.patternEditor()->setRootPath(root);
        dialog.patternEditor()->setPattern(folders({"%artist%"}));
        QCOMPARE(dialog.validate().valid, valid);
        // The bracket is never closed, so the pattern cannot be parsed. In the row with the
        // absolute root, this shows that a bad pattern alone is enough to refuse.
        dialog.patternEditor()->setPattern(folders({"$upper("}));
        QVERIFY(!dialog.validate().valid);
    }
};

// Supplies main() with an application object, which the widgets need. The generated code is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(tst_CopyMoveDialog)
#include "tst_copymovedialog.moc"
