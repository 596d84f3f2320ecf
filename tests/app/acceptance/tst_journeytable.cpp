#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/iaudiofilemodel.h"
#include "app/model/datatypevalues.h"
#include "app/model/modeldatatype.h"
#include "app/tagscript/scriptvariables.h"
#include "libcore/settings/settingsstore.h"
#include "libtagging/model/audiofile.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/audiofiletableview.h"
#include "app/shell/displayfilterdockwidget.h"
#include "app/shell/findreplacedockwidget.h"
#include "app/shell/logdockwidget.h"
#include "app/shell/multitageditordockwidget.h"
#include "app/shell/tageditordockwidget.h"
#include "app/shell/windowkeyboard.h"
#include "app/tageditors/tageditorwidget.h"
#include "libgui/widgets/exttreewidget.h"
#include "shared/support_skip.h"

namespace {
const bool ownHome = useOwnJourneyHome();

} // namespace

using namespace journeykeys;

// The file table by keyboard: cell after cell edited in place by Tab and Shift+Tab and the
// values found on disk; F6 through what can be seen of the docks, whichever of their tabs is
// in front; a filter chosen in the browse tree shown beside the file count and cleared by
// keyboard.
class TestJourneyTable : public QObject
{
    Q_OBJECT
    AppMainWindow *window = nullptr;
    QTemporaryDir scratch;
    QString folder;

    AudioFileTableView *table() const { return window->tableView(); }
    QAbstractItemModel *items() const { return window->model()->itemModel(); }

    // The cell's open in-place editor, or null.
    TagEditorWidget *editorAt(const QModelIndex &cell) const
    {
        return qobject_cast<TagEditorWidget *>(table()->indexWidget(cell));
    }

    void focusWindow()
    {
        QVERIFY(focusJourneyWindow(window));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(ownHome);
        if (const QString missing = missingJourneyTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        window = startJourneyProgram(qobject_cast<Application *>(qApp));
        QVERIFY(window);
        folder = scratch.filePath(QStringLiteral("Table"));
        QVERIFY(makeJourneyFiles(
            folder, {{"1.mp3", "One", "1", "Old", "Ann"}, {"2.flac", "Two", "2", "Old", "Bob"}}));
        QVERIFY(addFolderThroughDialog(window, folder, 2));
    }

    // F2 on the track number, then Tab through every editable column of the default layout
    // in the order they stand, typing into each; Shift+Tab goes back cell by cell. What was
    // typed is on disk after saving, each value in its own field.
    void tabAcrossDefaultColumns()
    {
        const QList<ModelDataType> columns = window->model()->dataTypes();
        const QList<ModelDataType> defaults{
            ModelDataType(FileProperty::fileName),     ModelDataType(TagItemType::TrackNumber),
            ModelDataType(TagItemType::Title),         ModelDataType(TagItemType::Artist),
            ModelDataType(TagItemType::Album),         ModelDataType(TagItemType::AlbumArtist),
            ModelDataType(TagItemType::ReleaseDate),   ModelDataType(TagItemType::Genre),
            ModelDataType(AudioProperty::playDuration)};
        QCOMPARE(columns, defaults);
        struct Typed {
            TagItemType::Id type;
            QString keys;
            QString mutagenKey;
            QString onDisk;
        };
        const QList<Typed> typed{
            {TagItemType::TrackNumber, "7", "tracknumber", "7"},
            {TagItemType::Title, "KB Title", "title", "KB Title"},
            {TagItemType::Artist, "KB Artist One", "artist", "KB Artist One"},
            {TagItemType::Album, "KB Album", "album", "KB Album"},
            {TagItemType::AlbumArtist, "KB Album Artist", "albumartist", "KB Album Artist"},
            {TagItemType::ReleaseDate, "2001", "date", "2001"},
            {TagItemType::Genre, "Country", "genre", "Country"},
        };

        focusWindow();
        table()->setFocus();
        QTRY_COMPARE(focus(), table());
        // The first row is the MP3 (sorted by file name); its track number by the arrow keys.
        key(Qt::Key_Home, Qt::ControlModifier);
        key(Qt::Key_Right);
        QCOMPARE(table()->currentIndex(), items()->index(0, 1));
        QCOMPARE(items()->index(0, 0).data().toString(), QStringLiteral("1.mp3"));

        key(Qt::Key_F2);
        for (qsizetype i = 0; i < typed.size(); ++i) {
            const QModelIndex cell = items()->index(0, int(columns.indexOf(ModelDataType(typed.at(i).type))));
            QTRY_VERIFY2(editorAt(cell),
                         qPrintable(QStringLiteral("no editor on column %1").arg(cell.column())));
            QCOMPARE(table()->currentIndex(), cell);
            QTRY_VERIFY(editorAt(cell)->isAncestorOf(focus()));
            key(Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(focus(), typed.at(i).keys);
            key(Qt::Key_Tab);
        }
        // Past the genre: the play duration and the next row's file name are no tags; its
        // track number is.
        const QModelIndex nextName = items()->index(1, 1);
        QTRY_VERIFY(editorAt(nextName));
        QCOMPARE(table()->currentIndex(), nextName);
        QTRY_VERIFY(editorAt(nextName)->isAncestorOf(focus()));
        // Back by Shift+Tab, cell by cell, each showing what was typed there.
        key(Qt::Key_Tab, Qt::ShiftModifier);
        for (qsizetype i = typed.size() - 1; i >= 0; --i) {
            const QModelIndex cell = items()->index(0, int(columns.indexOf(ModelDataType(typed.at(i).type))));
            QTRY_VERIFY2(editorAt(cell),
                         qPrintable(QStringLiteral("no editor on column %1").arg(cell.column())));
            QCOMPARE(table()->currentIndex(), cell);
            QCOMPARE(cell.data().toString(), typed.at(i).onDisk);
            if (i > 0)
                key(Qt::Key_Tab, Qt::ShiftModifier);
        }
        // Escape in the title's editor ends the walk.
        key(Qt::Key_Tab);
        const QModelIndex title = items()->index(0, int(columns.indexOf(ModelDataType(TagItemType::Title))));
        QTRY_VERIFY(editorAt(title));
        QTRY_VERIFY(editorAt(title)->isAncestorOf(focus()));
        // The first Escape may close the list of earlier values instead.
        for (int i = 0; i < 2 && editorAt(title); ++i) {
            key(Qt::Key_Escape);
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(!editorAt(title));
        QTRY_COMPARE(focus(), table());

        // The second file kept its values.
        QCOMPARE(items()->index(1, int(columns.indexOf(ModelDataType(TagItemType::Title)))).data().toString(),
                 QStringLiteral("Two"));

        // Every file saved by keys; the MP3 holds each typed value in its own field.
        key(Qt::Key_A, Qt::ControlModifier);
        acceptNextLogDialog();
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(window->modifiedSelectionTracker()->modifiedSelection().isEmpty(), 30000);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QStringList keys;
        QStringList expected;
        for (const Typed &t : typed) {
            keys.append(t.mutagenKey);
            expected.append(t.onDisk);
        }
        QString error;
        QCOMPARE(mutagenValues(QDir(folder).filePath(QStringLiteral("1.mp3")), keys, &error), expected);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QStringList second = mutagenValues(QDir(folder).filePath(QStringLiteral("2.flac")),
                                                 {"title", "artist", "genre"}, &error);
        QCOMPARE(second, QStringList({"Two", "Bob", "<none>"}));
    }

    // F6 visits the table and the docks that can be seen: of two docks in one place the one
    // whose tab is in front, never the one behind it, whichever that is.
    void f6WithEachDockTab_data()
    {
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("behind");
        QTest::newRow("tags in front of browse") << "MultiTagEditorDockWidget"
                                                 << "DisplayFilterDockWidget";
        QTest::newRow("browse in front of tags") << "DisplayFilterDockWidget"
                                                 << "MultiTagEditorDockWidget";
        QTest::newRow("log in front of find results") << "LogDockWidget"
                                                      << "FindReplaceDockWidget";
        QTest::newRow("find results in front of log") << "FindReplaceDockWidget"
                                                      << "LogDockWidget";
    }

    void f6WithEachDockTab()
    {
        QFETCH(QString, front);
        QFETCH(QString, behind);
        auto *frontDock = window->findChild<QDockWidget *>(front);
        auto *behindDock = window->findChild<QDockWidget *>(behind);
        QVERIFY(frontDock && behindDock);
        frontDock->show();
        behindDock->show();
        QVERIFY(window->tabifiedDockWidgets(frontDock).contains(behindDock));
        focusWindow();
        QVERIFY(clickDockTab(window, frontDock));
        QTRY_VERIFY(!behindDock->visibleRegion().isEmpty() || !frontDock->visibleRegion().isEmpty());
        QTRY_VERIFY(behindDock->visibleRegion().isEmpty());
        table()->setFocus();
        QTRY_COMPARE(focus(), table());

        WindowKeyboard *keyboard = window->windowKeyboard();
        QList<QWidget *> visited;
        for (int i = 0; i < 10; ++i) {
            key(Qt::Key_F6);
            QWidget *region = keyboard->regionOf(focus());
            QVERIFY2(region, focus() ? focus()->metaObject()->className() : "no focus");
            if (region == table())
                break;
            visited.append(region);
            // What has the keyboard can be seen.
            QVERIFY2(!focus()->visibleRegion().isEmpty(), focus()->metaObject()->className());
        }
        QCOMPARE(keyboard->regionOf(focus()), table());
        QVERIFY(visited.contains(frontDock));
        QVERIFY(!visited.contains(behindDock));
        // Shift+F6 goes back through the same parts.
        QList<QWidget *> backward;
        for (qsizetype i = 0; i < visited.size(); ++i) {
            key(Qt::Key_F6, Qt::ShiftModifier);
            backward.prepend(keyboard->regionOf(focus()));
        }
        QCOMPARE(backward, visited);
        table()->setFocus();
    }

    // A node picked in the browse tree by the arrow keys narrows the table; the status bar
    // says so beside the selection count, and its button, reached by F6, shows every file
    // again.
    void browseFilterShownAndCleared()
    {
        DisplayFilterDockWidget *browse = window->displayFilterDock();
        browse->show();
        focusWindow();
        QVERIFY(clickDockTab(window, browse));
        QLabel *filter = window->displayFilterLabel();
        QToolButton *showAll = window->showAllFilesButton();
        QVERIFY(filter && showAll);
        QVERIFY2(!filter->isVisible(), qPrintable(filter->text()));
        QVERIFY(!showAll->isVisible());

        table()->setFocus();
        WindowKeyboard *keyboard = window->windowKeyboard();
        for (int i = 0; i < 8 && keyboard->regionOf(focus()) != browse; ++i)
            key(Qt::Key_F6);
        QCOMPARE(keyboard->regionOf(focus()), browse);
        QCOMPARE(focus(), browse->tree);
        // The tree: all files, the tracks by artist (no album has four files); Bob's FLAC.
        QTreeWidgetItem *bob = nullptr;
        for (int i = 0; i < 6 && !bob; ++i) {
            key(Qt::Key_Down);
            QTreeWidgetItem *current = browse->tree->currentItem();
            if (current && current->text(0) == QLatin1String("Bob"))
                bob = current;
        }
        QVERIFY(bob);
        QCOMPARE(items()->rowCount(), 1);
        QTRY_VERIFY(filter->isVisible());
        QCOMPARE(filter->text(), QStringLiteral("1 of 2 files shown: Bob"));
        QVERIFY(showAll->isVisible());
        QVERIFY(!showAll->text().isEmpty());
        saveJourneyPictures(window, QStringLiteral("journey-table-filter"));

        // The status bar is the next part after the docks.
        for (int i = 0; i < 8 && focus() != showAll; ++i)
            key(Qt::Key_F6);
        QCOMPARE(focus(), showAll);
        key(Qt::Key_Space);
        QTRY_COMPARE(items()->rowCount(), 2);
        QTRY_VERIFY(!filter->isVisible());
        QVERIFY(!showAll->isVisible());
        QCOMPARE(browse->currentPath(), QStringList{AudioFileModelData::rootName()});
        QTRY_COMPARE(focus(), table());
        // Without a filter the status bar is no stop of F6.
        QVERIFY(!keyboard->focusRegions().contains(window->statusBar()));
    }

    // Every column of file and audio properties the column settings offer has a name of its
    // own there and, kept from the last start (the setting read again), shows a value in each row of FLAC files of three
    // sizes and sorts the rows by it, both ways; the file size as the file system says.
    void propertyColumnsShownAndSorted_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("id");
        for (const ModelDataType &type : dataTypesOfCategories(
                 {ModelDataType::CategoryFileProperty, ModelDataType::CategoryAudioProperty})) {
            const QByteArray name = dataTypeNames().value(type).toLatin1();
            QTest::newRow(name.constData()) << int(type.category) << type.id;
        }
    }

    void propertyColumnsShownAndSorted()
    {
        QFETCH(int, category);
        QFETCH(int, id);
        const ModelDataType type(ModelDataType::Category(category), id);
        // The column is found by its name among every one offered: a tag field of the same
        // name (the size a tag states, mostly empty) would be taken for it.
        for (const ModelDataType &other : allDataTypes()) {
            QVERIFY2(other == type || dataTypeDisplayName(other) != dataTypeDisplayName(type),
                     qPrintable(dataTypeDisplayName(type)));
        }
        SettingsStore::remove(QStringLiteral("appMainWindow/columns/column"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column"), QStringLiteral("fileName"),
                                0);
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column"), dataTypeNames().value(type),
                                1);
        window->onSettingsChanged();
        QCOMPARE(window->model()->dataTypes(),
                 QList<ModelDataType>({ModelDataType(FileProperty::fileName), type}));
        const QString sizes = scratch.filePath(QStringLiteral("Sizes"));
        if (!QFileInfo::exists(sizes)) {
            // Three FLAC files whose sizes differ by their titles' lengths.
            QVERIFY(makeJourneyFiles(sizes,
                                     {{"a.flac", QString(3000, u'x'), "1", "Sizes", "Cy"},
                                      {"b.flac", "Short", "2", "Sizes", "Cy"},
                                      {"c.flac", QString(900, u'y'), "3", "Sizes", "Cy"}}));
            window->displayFilterDock()->setPath({AudioFileModelData::rootName()});
            const int before = int(window->model()->audioFiles().size());
            QVERIFY(addFolderThroughDialog(window, sizes, before + 3));
        }

        // The rows of the FLAC files, by file name.
        const auto rowsOfSizes = [&] {
            QList<int> rows;
            for (int row = 0; row < items()->rowCount(); ++row) {
                if (window->model()->audioFile(items()->index(row, 0))->filePath().startsWith(sizes))
                    rows.append(row);
            }
            return rows;
        };
        QList<int> rows = rowsOfSizes();
        QCOMPARE(rows.size(), 3);
        for (int row : std::as_const(rows)) {
            const QString shown = items()->index(row, 1).data().toString();
            QVERIFY2(!shown.isEmpty(), qPrintable(items()->index(row, 0).data().toString()));
        }
        QHeaderView *header = table()->horizontalHeader();
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            header->setSortIndicator(1, order);
            QCoreApplication::processEvents();
            rows = rowsOfSizes();
            QVariantList values;
            for (int row : std::as_const(rows))
                values.append(items()->index(row, 1).data(SortValueRole));
            for (qsizetype i = 1; i < values.size(); ++i) {
                const QPartialOrdering c = QVariant::compare(values.at(i - 1), values.at(i));
                QVERIFY2(order == Qt::AscendingOrder ? c != QPartialOrdering::Greater
                                                     : c != QPartialOrdering::Less,
                         qPrintable(QStringLiteral("%1 then %2")
                                        .arg(values.at(i - 1).toString(), values.at(i).toString())));
            }
            if (type == ModelDataType(FileProperty::fileSize)) {
                QStringList names;
                for (int row : std::as_const(rows))
                    names.append(items()->index(row, 0).data().toString());
                QCOMPARE(names,
                         order == Qt::AscendingOrder ? QStringList({"b.flac", "c.flac", "a.flac"})
                                                     : QStringList({"a.flac", "c.flac", "b.flac"}));
                // As the file information dialog says it: the size in bytes, formatted.
                const QModelIndex first = items()->index(rows.first(), 1);
                const qint64 bytes = QFileInfo(window->model()->audioFile(first)->filePath()).size();
                QCOMPARE(first.data(RawValueRole).toLongLong(), bytes);
            }
        }
        header->setSortIndicator(0, Qt::AscendingOrder);
    }
};

MELO_ACCEPTANCE_MAIN_WITH(Application, TestJourneyTable)
#include "tst_journeytable.moc"
