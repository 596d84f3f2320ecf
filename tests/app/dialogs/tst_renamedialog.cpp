/*
 * Checks renaming audio files from a tag pattern against real files on disk. A typical test fills
 * a LoadedFiles fixture, selects its files, builds a RenameDialog on that selection and sets a
 * pattern through script(). It then reads the proposed names and marks after computePreview(), or
 * calls accept() and compares the disk listing, the table and the messages the fixture's window
 * recorded. Several tests go on to undo and redo through the window's operation queue and compare
 * again. The order matters: files are added and selected before the dialog is built, and the state
 * to compare with is captured before accept().
 */
#include <optional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>
#include <QTest>

#include <unistd.h>

#include "app/dialogs/advancedpatterneditorwidget.h"
#include "app/dialogs/filepatterneditorwidget.h"
#include "app/dialogs/filesystempreviewwidget.h"
#include "app/dialogs/namingtargets.h"
#include "app/dialogs/renamedialog.h"
#include "app/operations/compoundoperation.h"
#include "app/operations/filesystemoperation.h"
#include "app/dialogs/support_dialogs.h"
#include "app/model/audiofilemodeldata.h"
#include "app/operations/operationqueue.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/dialogs/commondialog.h"
#include "libgui/edits/contentassistlineedit.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_casefolding.h"
#include "shared/support_modal.h"

namespace {

// Wraps the text as the single entry of a single level and turns isSimple off, so the tests hand
// the dialog pattern source such as "%title%" directly.
NamingPattern script(const QString &text)
{
    NamingPattern pattern;
    pattern.isSimple = false;
    pattern.levels = {{text}};
    return pattern;
}

// Reads the whole file so that contents can be compared before and after a rename. A file that
// can't be opened yields a marker instead of an empty array, so a lost file is not mistaken for an
// empty one. Two unreadable files would still compare equal, so take the first reading while the
// file is known to exist.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Calls the slot by name through the meta-object system, which works whatever its C++ access
// level. Dialog and test share a thread, so the call is direct and the results can be read as soon
// as it returns, without waiting for the typing delay. The name is looked up at run time: renaming
// the slot will not break the build here.
void computePreview(RenameDialog &dialog)
{
    QMetaObject::invokeMethod(&dialog, "updatePreview");
}

// Runs action on the next message box once it is up.
void whenMessageBox(const std::function<void(QMessageBox *)> &action)
{
    // The modal's type is checked before action runs, so a dialog of another kind is turned down
    // with false. Install this before the key press or click that raises the box: a modal box runs
    // its own event loop inside that call, and the test's next statement is not reached until the
    // box is answered.
    onNextModal([action](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return false;
        action(box);
        return true;
    });
}

} // namespace

// Qt Test runs the private slots as tests and feeds those with a matching _data slot one row at a
// time. A failed QCOMPARE or QVERIFY returns from the slot at once, so clean-up has to sit in
// destructors or scope guards. Locals are destroyed in reverse order, which is why LoadedFiles is
// declared before the dialog that works on its files.
class tst_RenameDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { loadDialogTestPackages(); }
    // Runs before each test and each data row, so the expectations about trimmed separators don't
    // depend on a setting left by an earlier run. Rows such as "separators trimmed" rely on this
    // value.
    void init()
    {
        SettingsStore::setValue(QStringLiteral("fileNaming/trimSeparators"), QStringLiteral("true"));
    }

    // Names from tags: what file systems refuse is dropped, the suffix stays.
    void names_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        // The columns are the title tag, the pattern and the file name expected for a file that
        // starts as a.mp3. Where a.mp3 is expected, the pattern usually left nothing usable and
        // the file keeps its name; "name stays" is the exception.
        QTest::newRow("plain") << "Song"
                               << "%title%"
                               << "Song.mp3";
        QTest::newRow("slash in value") << "AC/DC"
                                        << "%title%"
                                        << "ACDC.mp3";
        QTest::newRow("backslash in value") << "a\\b"
                                            << "%title%"
                                            << "ab.mp3";
        QTest::newRow("dots") << ".."
                              << "%title%"
                              << "a.mp3";
        QTest::newRow("dots only") << "..."
                                   << "%title%"
                                   << "a.mp3";
        QTest::newRow("blank") << "   "
                               << "%title%"
                               << "a.mp3";
        // Seven of the characters go (: ? * < > | and the double quote) and the letters between
        // them close up, which leaves abcd.
        QTest::newRow("refused characters") << "a:b?c*<d>|\""
                                            << "%title%"
                                            << "abcd.mp3";
        QTest::newRow("empty value") << ""
                                     << "%title%"
                                     << "a.mp3";
        // The title and the literal give ". - ". Once dots, blanks and the separator are gone
        // nothing is left, so the file falls back to its own name.
        QTest::newRow("dots and separators") << "."
                                             << "%title% - "
                                             << "a.mp3";
        // The empty title leaves " - x"; the separator now stands at the start, is trimmed, and x
        // remains.
        QTest::newRow("separators trimmed") << ""
                                            << "%title% - x"
                                            << "x.mp3";
        // A slash is dropped from literal text as well as from tag values: 'a/' followed by t
        // gives at.mp3, not a file t.mp3 in a folder a.
        QTest::newRow("slash in literal") << "t"
                                          << "'a/'%title%"
                                          << "at.mp3";
        // Here the pattern does produce the name a, the same as the current one. names() uses this
        // row to tell a name that happens to match from a name kept for want of a better one.
        QTest::newRow("name stays") << "a"
                                    << "%title%"
                                    << "a.mp3";
        QTest::newRow("leading dots") << "...And Justice for All"
                                      << "%title%"
                                      << "And Justice for All.mp3";
    }

    // Runs one row through the preview without renaming anything: the target is looked up by the
    // AudioFile pointer and compared as a full path in the fixture's folder.
    void names()
    {
        QFETCH(QString, title);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        LoadedFiles files;
        AudioFile *file = files.add(QStringLiteral("a.mp3"), {{TagItemType::Title, title}});
        files.selectAll();
        RenameDialog dialog;
        dialog.patternEditor()->setPattern(script(pattern));
        computePreview(dialog);
        QCOMPARE(dialog.targets().value(file), files.path(expected));
        // With a single file there is nothing to collide with, so a highlighted path would mean
        // that the file clashed with itself.
        QVERIFY(dialog.highlightedPaths().isEmpty());
        // A file that gets no name from the pattern keeps its own, and the dialog says so.
        QCOMPARE(dialog.keptPaths().contains(file->filePath()),
                 title != QLatin1String("a") && expected == "a.mp3");
    }

    // Untagged files and a ".." title under the default pattern: they keep their names, the
    // preview marks them, the validation says why, and the summary counts them.
    void filesWithoutName()
    {
        LoadedFiles files;
        AudioFile *untagged = files.add(QStringLiteral("one.mp3"), {});
        files.add(QStringLiteral("two.mp3"), {});
        files.add(QStringLiteral("three.mp3"), {{TagItemType::Title, QStringLiteral("..")}});
        files.add(QStringLiteral("four.mp3"), {{TagItemType::Title, QStringLiteral("Song")}});
        files.selectAll();
        RenameDialog dialog;
        // With no track number the separator comes first and is trimmed, so four.mp3 becomes
        // Song.mp3. The two untagged files give just " - " and the third gives " - ..", and none
        // of these leaves a name.
        dialog.patternEditor()->setPattern(script(QStringLiteral("%trackNumber% - %title%")));
        computePreview(dialog);
        // A file without a name is still in the target map, mapped to its own path, so code that
        // reads the map finds an entry for it.
        QCOMPARE(dialog.targets().value(untagged), untagged->filePath());
        QCOMPARE(dialog.keptPaths().size(), 3);
        const QList<QTreeWidgetItem *> found =
            dialog.preview()->findItems(QStringLiteral("one.mp3"), Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first()->background(0).color(), NamingTargets::keptNameColor());
        bool warned = false;
        for (const ValidationMessage &message : dialog.validate().messages)
            warned = warned || (message.level == Warning && message.text.contains(QStringLiteral("no name")));
        QVERIFY(warned);
        // The warning informs but does not block: the result stays valid, and accept() below goes
        // ahead with the one file that has a name.
        QVERIFY(dialog.validate().valid);

        const QByteArray before = bytesOf(untagged->filePath());
        dialog.accept();
        // Capitals sort before small letters in this listing, so Song.mp3 comes first. Expected
        // lists throughout these tests are written in that order.
        QCOMPARE(files.disk(), (QStringList{"Song.mp3", "one.mp3", "three.mp3", "two.mp3"}));
        QCOMPARE(bytesOf(files.path(QStringLiteral("one.mp3"))), before);
        // shownMessages holds one list of messages per box shown. The summary is the last message
        // of the last box, after any reports about single files.
        const LogMessage summary = files.window.shownMessages.last().last();
        QCOMPARE(summary.code, quint32(RenameDoneSomeKeptTextId));
        // One file renamed and three kept, in that order.
        QCOMPARE(summary.arguments, (QVariantList{1, 3}));
    }

    // Two files that want one name, and a name taken by a file that is not renamed.
    void collisions()
    {
        LoadedFiles files;
        files.add(QStringLiteral("a.mp3"), {{TagItemType::Title, QStringLiteral("x")}});
        AudioFile *b = files.add(QStringLiteral("b.mp3"), {{TagItemType::Title, QStringLiteral("x")}});
        AudioFile *c = files.add(QStringLiteral("c.mp3"), {{TagItemType::Title, QStringLiteral("other")}});
        files.selectAll();
        *files.window.selection() = AudioFileSelection(files.window.model());
        files.window.selection()->insert({files.window.store()->loadedFiles().values()},
                                         {ModelDataType(1, 1)});
        // This file is written straight to disk and never added to the fixture. That is why the
        // disk listings below have four names and the table three, and why the rename must go
        // round it without touching it.
        QFile occupied(files.path(QStringLiteral("other.mp3")));
        QVERIFY(occupied.open(QIODevice::WriteOnly));
        occupied.write("not an mp3");
        occupied.close();

        RenameDialog dialog;
        dialog.patternEditor()->setPattern(script(QStringLiteral("%title%")));
        computePreview(dialog);
        // a.mp3 is handled first and gets x.mp3, so b.mp3, with the same title, gets the number.
        // c.mp3 is numbered although no other selected file wants its name, because other.mp3
        // already exists on disk.
        QCOMPARE(dialog.targets().value(b), files.path(QStringLiteral("x (2).mp3")));
        QCOMPARE(dialog.targets().value(c), files.path(QStringLiteral("other (2).mp3")));
        // Three files are renamed but four paths are marked, so the marks are not confined to the
        // new names.
        QCOMPARE(dialog.highlightedPaths().size(), 4);
        // Highlighted in the preview, and the validation warns.
        const QList<QTreeWidgetItem *> found =
            dialog.preview()->findItems(QStringLiteral("x (2).mp3"), Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        // The shade is spelled out here, while caseFoldingFolder() asks
        // NamingTargets::collisionColor(). A change of that colour has to be carried over to this
        // line.
        QCOMPARE(found.first()->background(0).color(), QColor(254, 243, 218));
        bool warned = false;
        for (const ValidationMessage &message : dialog.validate().messages)
            warned = warned || message.level == Warning;
        QVERIFY(warned);

        // b.mp3 is the file to follow, as it ends up with a number: its bytes must turn up under x
        // (2).mp3, which shows that the two files with equal titles were not swapped or merged.
        const QByteArray before = bytesOf(files.path(QStringLiteral("b.mp3")));
        dialog.accept();
        QCOMPARE(files.disk(), (QStringList{"other (2).mp3", "other.mp3", "x (2).mp3", "x.mp3"}));
        QCOMPARE(bytesOf(files.path(QStringLiteral("other.mp3"))), QByteArray("not an mp3"));
        QCOMPARE(files.table(), (QStringList{"other (2).mp3", "x (2).mp3", "x.mp3"}));
        QCOMPARE(bytesOf(files.path(QStringLiteral("x (2).mp3"))), before);
        // A rename that goes through brings up a single box, and its last message is the plain
        // success text because all three names changed.
        QCOMPARE(files.window.shownMessages.size(), 1);
        QCOMPARE(files.window.shownMessages.last().last().code, quint32(RenameDoneTextId));

        // Undo and redo: every file back where it was, byte for byte, the table with it.
        files.window.operationQueue()->undo();
        QCOMPARE(files.disk(), (QStringList{"a.mp3", "b.mp3", "c.mp3", "other.mp3"}));
        QCOMPARE(files.table(), (QStringList{"a.mp3", "b.mp3", "c.mp3"}));
        QCOMPARE(bytesOf(files.path(QStringLiteral("b.mp3"))), before);
        files.window.operationQueue()->redo();
        QCOMPARE(files.table(), (QStringList{"other (2).mp3", "x (2).mp3", "x.mp3"}));
        QCOMPARE(bytesOf(files.path(QStringLiteral("x (2).mp3"))), before);
    }

    // The new file carries the old one's tags.
    void tagsTravel()
    {
        LoadedFiles files;
        files.add(
            QStringLiteral("a.mp3"),
            {{TagItemType::Title, QStringLiteral("New")}, {TagItemType::Artist, QStringLiteral("Art")}});
        files.selectAll();
        RenameDialog dialog;
        dialog.patternEditor()->setPattern(script(QStringLiteral("%artist% - %title%")));
        // The test does not ask for a preview first, so accept() has to arrive at the new names
        // without computePreview().
        dialog.accept();
        const QList<AudioFile *> loaded = files.window.store()->loadedFiles().values();
        // Checked before first() is called below, which must not be used on an empty list. It also
        // shows that the old entry was not left beside the new one.
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(QFileInfo(loaded.first()->filePath()).fileName(), QStringLiteral("Art - New.mp3"));
        // value(0) gives a null pointer when there is no tag. This check ends the test before the
        // next line would dereference it.
        QVERIFY(loaded.first()->tags().value(0));
        QCOMPARE(loaded.first()->tags().value(0)->items(TagItemType::Artist).size(), 1);
    }

    // A name that stays is a successful no-op; a case-only change is a real rename.
    void sameNameAndCase()
    {
        LoadedFiles files;
        AudioFile *same =
            files.add(QStringLiteral("Same.mp3"), {{TagItemType::Title, QStringLiteral("Same")}});
        files.add(QStringLiteral("case.mp3"), {{TagItemType::Title, QStringLiteral("Case")}});
        files.selectAll();
        RenameDialog dialog;
        dialog.patternEditor()->setPattern(script(QStringLiteral("%title%")));
        dialog.accept();
        // The listing shows the stored spelling, so Case.mp3 proves that the change of case
        // reached the disk and was not dismissed as the same name.
        QCOMPARE(files.disk(), (QStringList{"Case.mp3", "Same.mp3"}));
        QCOMPARE(files.table(), (QStringList{"Case.mp3", "Same.mp3"}));
        // Looked up by pointer: the file whose name stays keeps its AudioFile object in the store.
        QVERIFY(files.window.store()->loadedFiles().contains(same));
        // Only the name that changed counts as renamed.
        QCOMPARE(files.window.shownMessages.last().last().code, quint32(RenameDoneSomeKeptTextId));
        QCOMPARE(files.window.shownMessages.last().last().arguments, (QVariantList{1, 1}));
        files.window.operationQueue()->undo();
        QCOMPARE(files.disk(), (QStringList{"Same.mp3", "case.mp3"}));
    }

    // Names longer than the file system takes are cut at a whole character before the
    // suffix, marked in the preview and named in a warning; the rename then succeeds, also
    // for a number that a collision adds, and undo and redo go through.
    void longNames()
    {
        LoadedFiles files;
        const QString ascii(300, QLatin1Char('x'));
        const QString accented = QString::fromUtf8("\xC3\xA9").repeated(200); // 400 bytes
        AudioFile *a = files.add(QStringLiteral("a.mp3"), {{TagItemType::Title, ascii}});
        AudioFile *b = files.add(QStringLiteral("b.mp3"), {{TagItemType::Title, accented}});
        AudioFile *c = files.add(QStringLiteral("c.mp3"), {{TagItemType::Title, ascii}});
        files.selectAll();
        const QByteArray before = bytesOf(b->filePath());
        RenameDialog dialog;
        dialog.patternEditor()->setPattern(script(QStringLiteral("%title%")));
        computePreview(dialog);
        // The limit is 255 bytes for the whole name. The suffix .mp3 takes 4, which leaves 251
        // one-byte letters.
        const QString asciiName = ascii.left(251) + QStringLiteral(".mp3");
        // The accented letter takes two bytes in UTF-8: 125 of them and the suffix make 254 bytes,
        // while 126 would make 256. One byte stays unused because half a character can't be kept.
        const QString accentedName = accented.left(125) + QStringLiteral(".mp3");
        // The number has to fit too: " (2).mp3" is 8 bytes, so the text is cut to 247 letters.
        // Adding the number to a name already cut to 251 would give 259 bytes.
        const QString numberedName = ascii.left(247) + QStringLiteral(" (2).mp3");
        QCOMPARE(dialog.targets().value(a), files.path(asciiName));
        QCOMPARE(dialog.targets().value(b), files.path(accentedName));
        QCOMPARE(dialog.targets().value(c), files.path(numberedName));
        QCOMPARE(dialog.shortenedPaths(), (QSet<QString>{files.path(asciiName), files.path(accentedName),
                                                         files.path(numberedName)}));
        const QList<QTreeWidgetItem *> found = dialog.preview()->findItems(accentedName, Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first()->background(0).color(), NamingTargets::shortenedNameColor());
        bool warned = false;
        for (const ValidationMessage &message : dialog.validate().messages)
            warned = warned || (message.level == Warning && message.text.contains(QStringLiteral("shortened")));
        QVERIFY(warned);

        dialog.accept();
        // In listing order: the first two names agree for 247 letters, then the blank before (2)
        // sorts before another x. The accented letter sorts after x.
        const QStringList renamed{numberedName, asciiName, accentedName};
        QCOMPARE(files.disk(), renamed);
        QCOMPARE(files.table(), renamed);
        // Counts UTF-8 bytes, not QString characters, because the limit of 255 applies to the
        // encoded name.
        for (const QString &name : renamed)
            QVERIFY(name.toUtf8().size() <= 255);
        QCOMPARE(bytesOf(files.path(accentedName)), before);
        // Shortening does not count as keeping a name: all three files were renamed, so the
        // summary is the plain success text.
        QCOMPARE(files.window.shownMessages.last().last().code, quint32(RenameDoneTextId));
        files.window.operationQueue()->undo();
        QCOMPARE(files.disk(), (QStringList{"a.mp3", "b.mp3", "c.mp3"}));
        files.window.operationQueue()->redo();
        QCOMPARE(files.disk(), renamed);
        QCOMPARE(bytesOf(files.path(accentedName)), before);
    }

    // A step that fails (its file vanished) is reported; the other files are renamed and the
    // table follows the disk. Undo and redo say that they did nothing for that file.
    void failingStep()
    {
        LoadedFiles files;
        files.add(QStringLiteral("a.mp3"), {{TagItemType::Title, QStringLiteral("gone")}});
        files.add(QStringLiteral("b.mp3"), {{TagItemType::Title, QStringLiteral("fine")}});
        files.selectAll();
        // Removed after loading, so the model still lists a.mp3 and the dialog still plans its
        // rename. The failure shows up when the step is carried out.
        QVERIFY(QFile::remove(files.path(QStringLiteral("a.mp3"))));
        RenameDialog dialog;
        dialog.patternEditor()->setPattern(script(QStringLiteral("%title%")));
        // Counted beforehand so that the check after accept() measures just the boxes this rename
        // adds.
        const qsizetype boxes = files.window.shownMessages.size();
        dialog.accept();
        // One box for the one failure: the step's reason and the rename's summary together.
        QCOMPARE(files.window.shownMessages.size(), boxes + 1);
        QVERIFY(
            std::any_of(files.window.shownMessages.last().cbegin(), files.window.shownMessages.last().cend(),
                        [](const LogMessage &message) { return message.code == CompoundApplyFailedTextId; }));
        // b.mp3 is renamed although the step for a.mp3 failed: one failure neither stops the other
        // steps nor rolls them back.
        QCOMPARE(files.disk(), (QStringList{"fine.mp3"}));
        QCOMPARE(files.table(), (QStringList{"a.mp3 (missing)", "fine.mp3"}));
        QCOMPARE(files.window.shownMessages.last().last().code, quint32(RenameFailedTextId));
        // Besides the file that failed, the summary counts those renamed.
        QCOMPARE(files.window.shownMessages.last().last().arguments, QVariantList({1, 2}));

        // Looks in the newest box at the time of the call, so the same check serves after undo and
        // again after redo. Code, level and path must match in a single message; a skipped step
        // for another file would not do.
        const auto skipped = [&files] {
            const QList<LogMessage> &shown = files.window.shownMessages.last();
            return std::any_of(shown.cbegin(), shown.cend(), [&files](const LogMessage &message) {
                return message.code == FsStepSkippedTextId && message.level == Warning
                    && message.arguments.value(0).toString() == files.path(QStringLiteral("a.mp3"));
            });
        };
        files.window.operationQueue()->undo();
        QCOMPARE(files.table(), (QStringList{"a.mp3 (missing)", "b.mp3"}));
        QVERIFY(skipped());
        // skipped() alone could be satisfied by the box left over from undo. The count taken here
        // proves that redo brought up a box of its own.
        const qsizetype afterUndo = files.window.shownMessages.size();
        files.window.operationQueue()->redo();
        QCOMPARE(files.window.shownMessages.size(), afterUndo + 1);
        QVERIFY(skipped());
        QCOMPARE(files.table(), (QStringList{"a.mp3 (missing)", "fine.mp3"}));
    }

    // Another program takes a name after the preview showed it: the file gets the next free
    // name, and the report says which and why.
    void targetTakenAfterPreview()
    {
        LoadedFiles files;
        files.add(QStringLiteral("a.mp3"), {{TagItemType::Title, QStringLiteral("song")}});
        files.add(QStringLiteral("b.mp3"), {{TagItemType::Title, QStringLiteral("other")}});
        files.selectAll();
        RenameDialog dialog;
        dialog.patternEditor()->setPattern(script(QStringLiteral("%title%")));
        // The preview has to come before the other file is written; otherwise song.mp3 would be
        // numbered from the start and there would be no later change to report.
        computePreview(dialog);
        QStringList shown = dialog.preview()->paths();
        // Sorted because this check is about which names are shown, not about their order in the
        // tree.
        shown.sort();
        QCOMPARE(shown, (QStringList{"other.mp3", "song.mp3"}));
        {
            // The inner block destroys the QFile before accept() runs, which flushes and closes
            // it, so the rename meets a finished file.
            QFile other(files.path(QStringLiteral("song.mp3")));
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("another program's");
        }
        dialog.accept();
        QCOMPARE(files.disk(), (QStringList{"other.mp3", "song (2).mp3", "song.mp3"}));
        // The foreign content must survive under its own name; a rename that replaced it would
        // lose another program's data.
        QCOMPARE(bytesOf(files.path(QStringLiteral("song.mp3"))), QByteArray("another program's"));
        const QList<LogMessage> &report = files.window.shownMessages.last();
        const auto taken = std::find_if(report.cbegin(), report.cend(), [](const LogMessage &message) {
            return message.code == NamingTargets::TargetTakenMeanwhileTextId;
        });
        // Has to pass before the iterator is dereferenced below, as end() points at no message.
        QVERIFY(taken != report.cend());
        QCOMPARE(taken->level, Warning);
        // First the path the preview promised, then the one the file really got, both with the
        // platform's separators.
        QCOMPARE(taken->arguments,
                 (QVariantList{QDir::toNativeSeparators(files.path(QStringLiteral("song.mp3"))),
                               QDir::toNativeSeparators(files.path(QStringLiteral("song (2).mp3")))}));
    }

    // When no file could be renamed, the summary says so instead of "not every file".
    void noneRenamed()
    {
        LoadedFiles files;
        files.add(QStringLiteral("a.mp3"), {{TagItemType::Title, QStringLiteral("x")}});
        files.add(QStringLiteral("b.mp3"), {{TagItemType::Title, QStringLiteral("y")}});
        files.selectAll();
        // With both files gone from disk, neither step can succeed, which sets this apart from
        // failingStep(), where one of two does.
        QVERIFY(QFile::remove(files.path(QStringLiteral("a.mp3"))));
        QVERIFY(QFile::remove(files.path(QStringLiteral("b.mp3"))));
        RenameDialog dialog;
        dialog.patternEditor()->setPattern(script(QStringLiteral("%title%")));
        dialog.accept();
        const LogMessage summary = files.window.shownMessages.last().last();
        QCOMPARE(summary.code, quint32(RenameNoneDoneTextId));
        // The one argument is 2, the number of selected files, none of which could be renamed.
        QCOMPARE(summary.arguments, QVariantList{2});
    }

    // Follows one dialog through a broken, an empty and a usable pattern. The answer from
    // validate() must track the current pattern, so an earlier error must not stick.
    void validation()
    {
        LoadedFiles files;
        files.add(QStringLiteral("a.mp3"), {});
        files.selectAll();
        RenameDialog dialog;
        // The function call is never closed, so the pattern can't be parsed. The preview then
        // stays empty and shows no names worked out from half a pattern.
        dialog.patternEditor()->setPattern(script(QStringLiteral("$upper(")));
        QVERIFY(!dialog.validate().valid);
        computePreview(dialog);
        QCOMPARE(dialog.preview()->topLevelItemCount(), 0);
        dialog.patternEditor()->setPattern(script(QString()));
        QVERIFY(!dialog.validate().valid);
        dialog.patternEditor()->setPattern(script(QStringLiteral("%title%")));
        // The file has no title, so this pattern gives it no name, yet the pattern itself is
        // valid. A missing name leads to a kept name, not to an error.
        QVERIFY(dialog.validate().valid);
    }

    // The preview follows typing 150 ms after the last key.
    void previewFollowsTyping()
    {
        LoadedFiles files;
        files.add(QStringLiteral("a.mp3"), {{TagItemType::Title, QStringLiteral("T")}});
        files.selectAll();
        RenameDialog dialog;
        dialog.patternEditor()->setPattern(script(QStringLiteral("%title%")));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Waits for the first preview to appear, so that the change after typing is measured from
        // a known state.
        QTRY_COMPARE(dialog.preview()->paths(), QStringList{"T.mp3"});
        ContentAssistLineEdit *edit = dialog.patternEditor()->advancedEditor()->lineEdits().first();
        edit->setFocus();
        // The cursor goes to the end so that the typed letter lands behind the closing percent
        // sign. The pattern becomes %title%x, and the title T gives Tx.mp3.
        edit->setCursorPosition(edit->text().size());
        QTest::keyClicks(edit, QStringLiteral("x"));
        edit->hideContentAssist();
        // Checked straight after the key without waiting: the old name must still be there while
        // the timer runs. The waiting comparison further down then sees the new one.
        QCOMPARE(dialog.preview()->paths(), QStringList{"T.mp3"});
        QVERIFY(dialog.previewTimer()->isActive());
        QCOMPARE(dialog.previewTimer()->interval(), 150);
        QTRY_COMPARE(dialog.preview()->paths(), QStringList{"Tx.mp3"});
        dialog.hide();
    }

    // Escape asks before closing only when the pattern was changed since the dialog opened.
    void escapeAsks()
    {
        LoadedFiles files;
        {
            // In a block of its own so that this dialog is destroyed before the second one is
            // opened.
            RenameDialog unchanged;
            unchanged.show();
            QVERIFY(QTest::qWaitForWindowExposed(&unchanged));
            // A question would come up within the key press: the watch ends with its first look.
            bool asked = false;
            onNextModal(
                [&asked](QWidget *modal) {
                    auto *box = qobject_cast<QMessageBox *>(modal);
                    if (!box)
                        return false;
                    asked = true;
                    // Should a question come up against expectation, it is answered, because an
                    // open modal box would otherwise hold up the key press below and the test
                    // would hang instead of failing.
                    box->button(QMessageBox::No)->click();
                    return true;
                },
                0);
            QTest::keyClick(&unchanged, Qt::Key_Escape);
            // Gives the watch time to run out while asked, which it captures by reference, still
            // exists.
            QTest::qWait(60);
            QVERIFY(!asked);
            QVERIFY(!unchanged.isVisible());
            QCOMPARE(unchanged.result(), int(QDialog::Rejected));
        }
        RenameDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Changed after the dialog is shown, so the pattern differs from the one it opened with. A
        // change made through setPattern() counts just as typing does.
        dialog.patternEditor()->setPattern(script(QStringLiteral("%title% x")));
        // Each of these calls answers one box. No must leave the dialog open, and a second handler
        // is installed before Escape is pressed again.
        whenMessageBox([](QMessageBox *box) { box->button(QMessageBox::No)->click(); });
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        whenMessageBox([](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // A name that differs from the file's own only in case is no clash with itself, also
    // where the file system finds the file under either case (another name of the same file
    // stands in for such a file system here): no number is added.
    void caseOnlyIsNoClash()
    {
        LoadedFiles files;
        AudioFile *file = files.add(QStringLiteral("2 - song one.mp3"), {{TagItemType::Title, QStringLiteral("Song One")}});
        const QString other = QFileInfo(file->filePath()).absolutePath() + QStringLiteral("/2 - Song One.mp3");
        // A hard link makes both names lead to the same file, so the target exists before the
        // rename, as it would on a disk that ignores case. A check that merely asks whether the
        // target exists would number the file; it has to recognise that the target is the file
        // itself. link() returns 0 on success, and the temporary byte arrays live until the call
        // is over.
        QCOMPARE(::link(QFile::encodeName(file->filePath()).constData(), QFile::encodeName(other).constData()), 0);
        files.selectAll();
        RenameDialog dialog;
        dialog.patternEditor()->setPattern(script(QStringLiteral("2 - %title%")));
        computePreview(dialog);
        QCOMPARE(dialog.preview()->paths(), QStringList{"2 - Song One.mp3"});
        QVERIFY(dialog.highlightedPaths().isEmpty());
    }

    // Where the folder folds case (a stand-in here), names that differ only in case collide
    // and are numbered past each other, and a file's own name in other case is no clash:
    // every collision is marked, and the renames go through and back.
    void caseFoldingFolder_data()
    {
        QTest::addColumn<bool>("folding");
        QTest::addColumn<QStringList>("renamed");
        QTest::addColumn<int>("highlighted");
        // With folding, twin clashes with Twin.mp3, and twin (2) with Twin (2).mp3, so the third
        // file gets (3). Four paths are marked in all.
        QTest::newRow("folding") << true
                                 << QStringList{"Dancing Queen.mp3", "Twin (2).mp3", "Twin.mp3", "twin (3).mp3"} << 4;
        // Without folding, twin.mp3 is a name of its own and just the two files titled Twin
        // collide. The test folder's own file system must keep Twin.mp3 and twin.mp3 apart for
        // this row.
        QTest::newRow("keeping") << false
                                 << QStringList{"Dancing Queen.mp3", "Twin (2).mp3", "Twin.mp3", "twin.mp3"} << 2;
    }

    // The same four files run under both rules, so a difference between the rows comes from the
    // folder's case rule alone.
    void caseFoldingFolder()
    {
        QFETCH(bool, folding);
        QFETCH(QStringList, renamed);
        QFETCH(int, highlighted);
        LoadedFiles files;
        files.add(QStringLiteral("a.mp3"), {{TagItemType::Title, QStringLiteral("Twin")}});
        files.add(QStringLiteral("b.mp3"), {{TagItemType::Title, QStringLiteral("Twin")}});
        files.add(QStringLiteral("c.mp3"), {{TagItemType::Title, QStringLiteral("twin")}});
        AudioFile *queen =
            files.add(QStringLiteral("dancing queen.mp3"), {{TagItemType::Title, QStringLiteral("Dancing Queen")}});
        files.selectAll();
        const QString folder = files.folder();
        FolderCaseRules::setStandIn([folder, folding](const QString &path) {
            return folding && (path == folder || path.startsWith(folder + QLatin1Char('/'))) ? Qt::CaseInsensitive
                                                                                          : Qt::CaseSensitive;
        });
        const auto restore = qScopeGuard([] { FolderCaseRules::setStandIn({}); });
        const QByteArray before = bytesOf(queen->filePath());

        RenameDialog dialog;
        dialog.patternEditor()->setPattern(script(QStringLiteral("%title%")));
        computePreview(dialog);
        QStringList previewed = dialog.preview()->paths();
        previewed.sort();
        QCOMPARE(previewed, renamed);
        QCOMPARE(dialog.highlightedPaths().size(), highlighted);
        // dancing queen.mp3 differs from its new name in case alone, so even in the folding row it
        // collides with nothing but itself and must stay unmarked.
        QVERIFY(!dialog.highlightedPaths().contains(files.path(QStringLiteral("Dancing Queen.mp3"))));
        // Both sides of the collision are coloured, including the file that got the plain name
        // without a number.
        for (const QString &name : {QStringLiteral("Twin.mp3"), QStringLiteral("Twin (2).mp3")}) {
            const QList<QTreeWidgetItem *> found = dialog.preview()->findItems(name, Qt::MatchRecursive);
            QCOMPARE(found.size(), 1);
            QCOMPARE(found.first()->background(0).color(), NamingTargets::collisionColor());
        }

        dialog.accept();
        QCOMPARE(files.disk(), renamed);
        QCOMPARE(bytesOf(files.path(QStringLiteral("Dancing Queen.mp3"))), before);
        QCOMPARE(files.window.shownMessages.last().last().code, quint32(RenameDoneTextId));
        files.window.operationQueue()->undo();
        QCOMPARE(files.disk(), (QStringList{"a.mp3", "b.mp3", "c.mp3", "dancing queen.mp3"}));
    }

    // On a FAT or exFAT image, as on a USB stick: names in upper case are case-only renames
    // of the files themselves, with no number and no warning; the two files whose titles
    // differ only in case are numbered; undo gives every file its name back.
    void caseFoldingFileSystem()
    {
        LoadedFiles files;
        // Declared after files, so it is destroyed first: the image is released before the fixture
        // whose folder contains it.
        CaseFoldingMount mount(files.path(QStringLiteral("stick")));
        // Where no such image can be mounted the test is skipped with the reason, not failed.
        if (!mount.isMounted())
            QSKIP(qPrintable(mount.whyNot()));
        files.add(QStringLiteral("stick/Dancing Queen.mp3"), {{TagItemType::Title, QStringLiteral("Dancing Queen")}});
        files.add(QStringLiteral("stick/Waterloo.mp3"), {{TagItemType::Title, QStringLiteral("Waterloo")}});
        files.add(QStringLiteral("stick/Twin.mp3"), {{TagItemType::Title, QStringLiteral("Twin")}});
        // The title twin becomes TWIN and meets the TWIN.mp3 that the file before it asks for, so
        // this one gets the number.
        files.add(QStringLiteral("stick/x.mp3"), {{TagItemType::Title, QStringLiteral("twin")}});
        files.selectAll();
        const QByteArray before = bytesOf(files.path(QStringLiteral("stick/Dancing Queen.mp3")));

        RenameDialog dialog;
        // The function changes the title alone; the suffix is added afterwards and stays in small
        // letters.
        dialog.patternEditor()->setPattern(script(QStringLiteral("$upper(%title%)")));
        computePreview(dialog);
        QStringList previewed = dialog.preview()->paths();
        previewed.sort();
        const QStringList renamed{"DANCING QUEEN.mp3", "TWIN (2).mp3", "TWIN.mp3", "WATERLOO.mp3"};
        QCOMPARE(previewed, renamed);
        QCOMPARE(dialog.highlightedPaths(),
                 (QSet<QString>{files.path(QStringLiteral("stick/TWIN.mp3")), files.path(QStringLiteral("stick/TWIN (2).mp3"))}));

        dialog.accept();
        QCOMPARE(files.window.shownMessages.last().last().code, quint32(RenameDoneTextId));
        // The folder is listed because the stored spelling matters here. On a file system that
        // ignores case, opening either spelling finds the file, so bytesOf() could not tell
        // whether the case had changed.
        QStringList stored = QDir(files.path(QStringLiteral("stick"))).entryList(QDir::Files);
        stored.sort();
        QCOMPARE(stored, renamed);
        QCOMPARE(bytesOf(files.path(QStringLiteral("stick/DANCING QUEEN.mp3"))), before);
        files.window.operationQueue()->undo();
        stored = QDir(files.path(QStringLiteral("stick"))).entryList(QDir::Files);
        stored.sort();
        QCOMPARE(stored, (QStringList{"Dancing Queen.mp3", "Twin.mp3", "Waterloo.mp3", "x.mp3"}));
    }

    // A name that differs only in case from another file's, in letters our rule folds and the
    // disk keeps apart (exFAT), or under a stand-in rule on a disk that keeps case, is that
    // file's: the renamed file is numbered past it, the other keeps its name, nothing is
    // replaced, the report counts only the changed name, and undo gives every name back.
    void otherFileInOtherCase_data()
    {
        QTest::addColumn<bool>("exfat");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::newRow("stand-in rule") << false << QStringLiteral("SONG") << QStringLiteral("song");
        QTest::newRow("exFAT, sharp s") << true << QStringLiteral("GRO\u1E9E") << QStringLiteral("gro\u00DF");
        QTest::newRow("exFAT, Georgian") << true << QStringLiteral("\u1C90") << QStringLiteral("\u10D0");
        QTest::newRow("exFAT, Cherokee") << true << QStringLiteral("\u13A0") << QStringLiteral("\uAB70");
        // These letters lie outside the Basic Multilingual Plane and take two UTF-16 units each,
        // so folding one QChar at a time would not match them.
        QTest::newRow("exFAT, Deseret") << true << QString::fromUcs4(U"\U00010400") << QString::fromUcs4(U"\U00010428");
    }

    // The first file's title asks for the name that the second file already bears. Unlike in
    // collisions(), coming first does not win the plain name: a file that keeps its name has the
    // prior claim.
    void otherFileInOtherCase()
    {
        QFETCH(bool, exfat);
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        LoadedFiles files;
        // Optional because just the exFAT rows mount an image, yet the mount has to last until the
        // end of the function, beyond the block that creates it.
        std::optional<CaseFoldingMount> mount;
        QString below;
        if (exfat) {
            mount.emplace(files.path(QStringLiteral("stick")));
            if (!mount->isMounted())
                QSKIP(qPrintable(mount->whyNot()));
            below = QStringLiteral("stick/");
        } else {
            const QString folder = files.folder();
            FolderCaseRules::setStandIn([folder](const QString &path) {
                return path == folder || path.startsWith(folder + QLatin1Char('/')) ? Qt::CaseInsensitive
                                                                                  : Qt::CaseSensitive;
            });
        }
        const auto restore = qScopeGuard([] { FolderCaseRules::setStandIn({}); });
        const QString mp3 = QStringLiteral(".mp3");
        files.add(below + upper + mp3, {{TagItemType::Title, lower}});
        // Asked between the two add() calls: if the second name already leads to the first file,
        // adding it would not give two separate files, and the case under test could not arise.
        if (QFileInfo::exists(files.path(below + lower + mp3)))
            QSKIP("this disk takes the two names for one");
        files.add(below + lower + mp3, {{TagItemType::Title, lower}});
        files.selectAll();

        RenameDialog dialog;
        dialog.patternEditor()->setPattern(script(QStringLiteral("%title%")));
        computePreview(dialog);
        QStringList previewed = dialog.preview()->paths();
        previewed.sort();
        // The blank before (2) sorts before the dot of the suffix, so the numbered name comes
        // first.
        const QStringList renamed{lower + QStringLiteral(" (2).mp3"), lower + mp3};
        QCOMPARE(previewed, renamed);
        QCOMPARE(dialog.highlightedPaths().size(), 2);
        dialog.accept();
        QCOMPARE(files.disk(), (QStringList{below + renamed.at(0), below + renamed.at(1)}));
        const LogMessage summary = files.window.shownMessages.last().last();
        QCOMPARE(summary.code, quint32(RenameDoneSomeKeptTextId));
        // One file renamed, one kept. The second file's target equals its current name, so it is
        // not counted as renamed.
        QCOMPARE(summary.arguments, (QVariantList{1, 1}));
        files.window.operationQueue()->undo();
        QStringList original{below + upper + mp3, below + lower + mp3};
        // Sorted at run time because the order depends on the script: SONG comes before song, but
        // the Georgian capital has the higher code point and comes after its small letter.
        original.sort();
        QCOMPARE(files.disk(), original);
        QCOMPARE(files.table(), original);
    }

    // OK offers to save unsaved changes first; cancelling leaves everything as it was, OK
    // enabled again.
    void saveFirst()
    {
        LoadedFiles files;
        AudioFile *file = files.add(QStringLiteral("a.mp3"), {{TagItemType::Title, QStringLiteral("T")}});
        files.selectAll();
        files.modify(file, QStringLiteral("Changed"));
        // Sets the reply the fixture's window gives when asked. It has to be in place before the
        // click, as the question comes up inside it.
        files.window.answer = QMessageBox::Cancel;
        RenameDialog dialog;
        dialog.patternEditor()->setPattern(script(QStringLiteral("%title%")));
        dialog.show();
        const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
        // The button is found by its translated caption, put together from the same text id, so
        // the test holds for any loaded language. The iterator points into buttons, which must
        // live as long as it is used.
        const auto ok = std::find_if(buttons.cbegin(), buttons.cend(), [](QPushButton *button) {
            return button->text() == upperCaseFirst(textForId(CommonDialogOkTextId));
        });
        QVERIFY(ok != buttons.cend());
        // Waits, because the button may not be enabled until events have been processed after the
        // dialog is shown.
        QTRY_VERIFY((*ok)->isEnabled());
        QTest::mouseClick(*ok, Qt::LeftButton);
        QCOMPARE(files.window.questions.size(), 1);
        // One file was modified, and the question is expected to carry that number.
        QVERIFY(files.window.questions.first().contains(QLatin1Char('1')));
        QVERIFY(dialog.isVisible());
        QCOMPARE(files.disk(), QStringList{"a.mp3"});
        // Cancelling must leave the dialog usable, so that the user can save and press OK again
        // without reopening it.
        QVERIFY((*ok)->isEnabled());
        dialog.hide();
    }
};

// Supplies main() with an application object, which the widgets need. The .moc include after it is
// required because a class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(tst_RenameDialog)
#include "tst_renamedialog.moc"
