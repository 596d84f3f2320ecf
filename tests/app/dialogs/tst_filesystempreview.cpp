/*
 * Checks the preview tree that is built from relative file paths. setPaths turns the paths into
 * nested folder and file items, below a root item if a root is given, and setPathColor then
 * colours the leaf of one path, so it has to come second. Most tests turn the tree into indented
 * lines with dump, which compares nesting, order and colour in one go. The case tests also replace
 * the rule for upper and lower case in folder names.
 */
#include <QScopeGuard>
#include <QTest>

#include "app/dialogs/filesystempreviewwidget.h"
#include "app/dialogs/support_dialogs.h"
#include "libcore/io/foldercaserules.h"

namespace {

// The tree as indented lines, "*" marking coloured items.
QStringList dump(QTreeWidgetItem *item, int depth = 0)
{
    QStringList lines;
    // The item passed in is not listed itself, so the invisible root puts the top-level items at
    // depth 0.
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        lines.append(QString(depth * 2, QLatin1Char(' ')) + child->text(0)
                     + (child->data(0, Qt::BackgroundRole).isValid() ? QStringLiteral(" *") : QString()));
        // Children follow their parent directly, two spaces further in.
        lines += dump(child, depth + 1);
    }
    return lines;
}

} // namespace

class tst_FileSystemPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { loadDialogTestPackages(); }

    void tree_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QStringList>("expected");
        // Items come out sorted on each level, whatever the input order: "a.mp3" before the folder
        // "b", and "1.mp3" before "2.mp3".
        QTest::newRow("root item") << QStringList{"b/2.mp3", "a.mp3", "b/1.mp3"} << "/music"
                                   << QStringList{"/music", "  a.mp3", "  b", "    1.mp3", "    2.mp3"};
        QTest::newRow("empty root") << QStringList{"x/a.mp3", "y/b.mp3"} << ""
                                    << QStringList{"x", "  a.mp3", "y", "  b.mp3"};
        // The doubled slashes add no nameless folders, and the empty path adds no item.
        QTest::newRow("empty parts dropped")
            << QStringList{"//x//a.mp3", ""} << "" << QStringList{"x", "  a.mp3"};
    }

    void tree()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, root);
        QFETCH(QStringList, expected);
        FileSystemPreviewWidget preview;
        preview.setPaths(paths, root);
        QCOMPARE(dump(preview.invisibleRootItem()), expected);
    }

    void colours()
    {
        FileSystemPreviewWidget preview;
        preview.setPaths({"a/1.mp3", "a/2.mp3", "b/3.mp3"}, QStringLiteral("/r"));
        preview.setPathColor(QStringLiteral("a/2.mp3"), QColor(254, 243, 218));
        // A path that is not in the tree colours nothing and creates no item.
        preview.setPathColor(QStringLiteral("nowhere/9.mp3"), Qt::red);
        QCOMPARE(dump(preview.invisibleRootItem()),
                 (QStringList{"/r", "  a", "    1.mp3", "    2.mp3 *", "  b", "    3.mp3"}));
        // The second file in folder "a", below the root item. The pointer is used again after the
        // next setPaths, so it also relies on the tree not being rebuilt.
        QTreeWidgetItem *leaf = preview.topLevelItem(0)->child(0)->child(1);
        QCOMPARE(leaf->foreground(0).color(), QColor(Qt::black));
        // The same input again keeps the tree and its colours.
        preview.setPaths({"a/1.mp3", "a/2.mp3", "b/3.mp3"}, QStringLiteral("/r"));
        QVERIFY(leaf->data(0, Qt::BackgroundRole).isValid());
        FileSystemPreviewWidget::clearItemColors(preview.invisibleRootItem());
        QVERIFY(!dump(preview.invisibleRootItem()).join(QString()).contains(QLatin1Char('*')));
    }

    // Names fold case where the folder holding them does (a stand-in folds below "/stick"):
    // folders that differ only in case share the first one's item, and a path in other case
    // colours its leaf; beside it, on a disk that keeps case, they stay apart.
    void caseOfFolders_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QStringList>("expected");
        // On "/stick", "rock/b.mp3" joins the "Rock" item and "ROCK/A.MP3" finds its leaf. On
        // "/disk" there are two folder items and the colour finds none.
        QTest::newRow("folding") << "/stick"
                                 << QStringList{"/stick", "  Rock", "    a.mp3 *", "    b.mp3", "  twin.mp3"};
        QTest::newRow("keeping") << "/disk"
                                 << QStringList{"/disk", "  Rock", "    a.mp3", "  rock", "    b.mp3", "  twin.mp3"};
    }

    void caseOfFolders()
    {
        QFETCH(QString, root);
        QFETCH(QStringList, expected);
        // The rule is shared by the whole process, so it must not outlive this test.
        FolderCaseRules::setStandIn([](const QString &folder) {
            return folder.startsWith(QLatin1String("/stick")) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        });
        // Runs on each way out, including the early return of a failed QCOMPARE.
        const auto restore = qScopeGuard([] { FolderCaseRules::setStandIn({}); });
        FileSystemPreviewWidget preview;
        preview.setPaths({"Rock/a.mp3", "rock/b.mp3", "twin.mp3"}, root);
        preview.setPathColor(QStringLiteral("ROCK/A.MP3"), QColor(254, 243, 218));
        QCOMPARE(dump(preview.invisibleRootItem()), expected);
    }

    void icons()
    {
        FileSystemPreviewWidget preview;
        preview.setPaths({"a.mp3", "b.jpg", "c.txt"}, QString());
        QCOMPARE(preview.topLevelItemCount(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!preview.topLevelItem(i)->icon(0).isNull());
        // The cache key identifies the icon's contents, so the audio file and the text file do not
        // share an icon.
        QVERIFY(preview.topLevelItem(0)->icon(0).cacheKey() != preview.topLevelItem(2)->icon(0).cacheKey());
    }

    // Above 100 paths only folders that hold folders are open.
    void largeTreesOpenFoldersOnly()
    {
        // 101 paths are just over the limit. They spread over album0 to album2 below one artist
        // folder.
        QStringList paths;
        for (int i = 0; i < 101; ++i)
            paths.append(QStringLiteral("artist/album%1/%2.mp3").arg(i % 3).arg(i));
        FileSystemPreviewWidget preview;
        preview.setPaths(paths, QStringLiteral("/r"));
        QTreeWidgetItem *root = preview.topLevelItem(0);
        QVERIFY(root->isExpanded());
        QVERIFY(root->child(0)->isExpanded());
        // The first album holds only files and stays closed, while the root and the artist folder,
        // which hold folders, are open.
        QVERIFY(!root->child(0)->child(0)->isExpanded());
    }
};

QTEST_MAIN(tst_FileSystemPreview)
#include "tst_filesystempreview.moc"
