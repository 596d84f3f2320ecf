#include <cerrno>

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
#include "libcore/io/filetree.h"
#include "libcore/settings/settingsstore.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_casefolding.h"

namespace {

NamingPattern folders(const QStringList &levels)
{
    NamingPattern pattern;
    pattern.isSimple = false;
    for (const QString &level : levels)
        pattern.levels.append(QStringList{level});
    return pattern;
}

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
        QTest::newRow("empty value") << "" << QStringList{"%artist%", "%title%"} << "T/a.mp3";
        QTest::newRow("slash in value") << "AC/DC" << QStringList{"%artist%"} << "ACDC/a.mp3";
        QTest::newRow("dot dot") << ".." << QStringList{"%artist%", "%title%"} << "T/a.mp3";
        QTest::newRow("blank value") << "   " << QStringList{"%artist%", "%title%"} << "T/a.mp3";
        QTest::newRow("dots only") << "..." << QStringList{"%artist%", "%title%"} << "T/a.mp3";
        QTest::newRow("dots and blanks") << ". . " << QStringList{"%artist%", "%title%"} << "T/a.mp3";
        QTest::newRow("dot dot in literal") << "x" << QStringList{"'../..'", "%artist%"} << "x/a.mp3";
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
        CopyMoveDialog dialog(true);
        dialog.patternEditor()->setRootPath(files.path(QStringLiteral("root")));
        dialog.patternEditor()->setPattern(folders(pattern));
        QCOMPARE(dialog.computeTargets(false).value(file), expected);
        QCOMPARE(dialog.computeTargets(true).value(file), files.path(QStringLiteral("root/") + expected));
    }

    // Untagged files go straight below the root: no empty or hidden folder level on the way.
    void untaggedFiles()
    {
        LoadedFiles files;
        files.add(QStringLiteral("src/a.mp3"), {});
        files.add(QStringLiteral("src/b.mp3"), {{TagItemType::Artist, QStringLiteral("..")}});
        files.selectAll();
        CopyMoveDialog dialog(false);
        dialog.patternEditor()->setRootPath(files.path(QStringLiteral("root")));
        dialog.patternEditor()->setPattern(folders({"%artist%", "%album%"}));
        dialog.accept();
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
        QFile level(files.path(QStringLiteral("root/Collide")));
        QVERIFY(level.open(QIODevice::WriteOnly));
        level.close();

        CopyMoveDialog dialog(false);
        dialog.patternEditor()->setRootPath(files.path(QStringLiteral("root")));
        dialog.patternEditor()->setPattern(folders({"%artist%", "%album%"}));
        QMetaObject::invokeMethod(&dialog, "updatePreview");
        QCOMPARE(dialog.blockedPaths(), QSet<QString>{"Collide/Same Name/a.mp3"});
        const QList<QTreeWidgetItem *> found = dialog.preview()->findItems(QStringLiteral("a.mp3"), Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first()->background(0).color(), NamingTargets::blockedColor());
        const ValidationResult validation = dialog.validate();
        QVERIFY(validation.valid);
        const QString native = QDir::toNativeSeparators(files.path(QStringLiteral("root/Collide")));
        QVERIFY(std::any_of(validation.messages.cbegin(), validation.messages.cend(), [&](const ValidationMessage &m) {
            return m.level == Warning && m.text.contains(native);
        }));

        dialog.accept();
        QCOMPARE(files.disk(), (QStringList{"root/Collide", "root/Free/Album/b.mp3", "src/a.mp3"}));
        const QList<LogMessage> &shown = files.window.shownMessages.last();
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
        CaseFoldingMount mount(files.path(QStringLiteral("stick")));
        if (!mount.isMounted())
            QSKIP(qPrintable(mount.whyNot()));
        files.add(QStringLiteral("one/Twin.mp3"), {});
        files.add(QStringLiteral("three/Twin (2).mp3"), {});
        files.add(QStringLiteral("two/twin.mp3"), {});
        files.selectAll();

        CopyMoveDialog dialog(false);
        dialog.patternEditor()->setRootPath(files.path(QStringLiteral("stick")));
        dialog.patternEditor()->setPattern(folders({}));
        QMetaObject::invokeMethod(&dialog, "updatePreview");
        QStringList previewed = dialog.preview()->paths();
        previewed.sort();
        const QStringList moved{"Twin (2).mp3", "Twin.mp3", "twin (3).mp3"};
        QCOMPARE(previewed, moved);
        QCOMPARE(dialog.highlightedPaths(), (QSet<QString>{"twin.mp3", "twin (3).mp3"}));
        for (const QString &name : {QStringLiteral("Twin.mp3"), QStringLiteral("twin (3).mp3")}) {
            const QList<QTreeWidgetItem *> found = dialog.preview()->findItems(name, Qt::MatchRecursive);
            QCOMPARE(found.size(), 1);
            QCOMPARE(found.first()->background(0).color(), NamingTargets::collisionColor());
        }

        dialog.accept();
        QCOMPARE(files.window.shownMessages.last().last().code, quint32(MoveDoneTextId));
        QStringList stored = QDir(files.path(QStringLiteral("stick"))).entryList(QDir::Files);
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
        copy.patternEditor()->setRootPath(files.folder());
        copy.patternEditor()->setPattern(folders({}));
        QCOMPARE(copy.computeTargets(false).value(file), QStringLiteral("a (2).mp3"));
        QCOMPARE(copy.highlightedPaths(), (QSet<QString>{"a.mp3", "a (2).mp3"}));

        CopyMoveDialog move(false);
        move.patternEditor()->setRootPath(files.folder());
        move.patternEditor()->setPattern(folders({}));
        QCOMPARE(move.computeTargets(false).value(file), QStringLiteral("a.mp3"));
        move.accept();
        QCOMPARE(files.disk(), QStringList{"a.mp3"});
        QCOMPARE(files.table(), QStringList{"a.mp3"});
        QCOMPARE(files.window.shownMessages.last().last().code, quint32(MoveDoneOneTextId));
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
        const QByteArray before = bytesOf(files.path(QStringLiteral("src/a.mp3")));
        CopyMoveDialog dialog(false);
        dialog.patternEditor()->setRootPath(files.path(QStringLiteral("new/deep")));
        dialog.patternEditor()->setPattern(folders({"%artist%", "%album%"}));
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
        QVERIFY(!QFileInfo::exists(files.path(QStringLiteral("new"))));
        QCOMPARE(bytesOf(files.path(original.first())), before);
        files.window.operationQueue()->redo();
        QCOMPARE(files.disk(), moved);
        QCOMPARE(files.table(), moved);
    }

    void copyLeavesTable()
    {
        LoadedFiles files;
        files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, QStringLiteral("X")}});
        files.add(QStringLiteral("b.mp3"), {{TagItemType::Artist, QStringLiteral("X")}});
        files.selectAll();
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
        const QString longName(300, QLatin1Char('x'));
        files.add(QStringLiteral("a.mp3"), {{TagItemType::Artist, longName}});
        files.add(QStringLiteral("b.mp3"), {{TagItemType::Artist, QStringLiteral("...And Justice")}});
        files.selectAll();
        const QByteArray before = bytesOf(files.path(QStringLiteral("a.mp3")));
        CopyMoveDialog dialog(false);
        dialog.patternEditor()->setRootPath(files.path(QStringLiteral("out")));
        dialog.patternEditor()->setPattern(folders({"%artist%"}));
        QMetaObject::invokeMethod(&dialog, "updatePreview");
        const QString cut = longName.left(255) + QStringLiteral("/a.mp3");
        QCOMPARE(dialog.previewPaths(), (QStringList{cut, "And Justice/b.mp3"}));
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
        for (int i = 0; i < vanished; ++i)
            QVERIFY(QFile::remove(files.path(QStringLiteral("src/%1.mp3").arg(names.at(i)))));
        QVERIFY(QDir().mkpath(files.path(QStringLiteral("out"))));
        CopyMoveDialog dialog(false);
        dialog.patternEditor()->setRootPath(files.path(QStringLiteral("out")));
        dialog.patternEditor()->setPattern(folders({"%artist%", "%album%"}));
        dialog.accept();
        QCOMPARE(files.disk(), disk);
        // No folder left behind for a file that did not move.
        QStringList folders;
        QDirIterator it(files.path(QStringLiteral("out")), QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            folders.append(QDir(files.path(QStringLiteral("out"))).relativeFilePath(it.next()));
        folders.sort();
        QCOMPARE(folders, vanished == 4 ? QStringList{} : (QStringList{"D", "D/Four"}));
        const QList<LogMessage> &shown = files.window.shownMessages.last();
        QCOMPARE(std::count_if(shown.cbegin(), shown.cend(),
                               [](const LogMessage &m) { return m.code == MoveSourceMissingTextId; }),
                 vanished);
        QCOMPARE(shown.last().code, summary);
        if (summary == MoveNoneDoneTextId)
            QCOMPARE(shown.last().arguments, QVariantList{4});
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
        LoadedFiles files;
        CopyMoveDialog dialog(true);
        dialog.patternEditor()->setRootPath(root);
        dialog.patternEditor()->setPattern(folders({"%artist%"}));
        QCOMPARE(dialog.validate().valid, valid);
        dialog.patternEditor()->setPattern(folders({"$upper("}));
        QVERIFY(!dialog.validate().valid);
    }
};

QTEST_MAIN(tst_CopyMoveDialog)
#include "tst_copymovedialog.moc"
