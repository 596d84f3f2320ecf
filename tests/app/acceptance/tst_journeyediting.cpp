#include <cstdio>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/commands/editactions.h"
#include "app/commands/fileactions.h"
#include "app/model/iaudiofilemodel.h"
#include "app/model/modeldatatype.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/audiofiletableview.h"
#include "app/shell/displayfilterdockwidget.h"
#include "app/shell/multitageditordockwidget.h"
#include "app/shell/support_shell.h"
#include "shared/support_modal.h"
#include "app/tageditors/linetageditorwidget.h"
#include "app/tageditors/multitageditorwidget.h"
#include "app/tageditors/tageditorwidget.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/dialogs/commondialog.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/widgets/exttreewidget.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_filedialog.h"
#include "shared/support_tools.h"

// Journeys through the program's window on a real X server, started by the program's own
// start-up (a user who has been through the start-up wizard before): a folder with
// sub-folders added and narrowed with the display filter; a title edited in place, undone,
// redone and saved; the artist of three files set at once in the tag editor dock. The files
// are made by Debian's encoders and read back by python3-mutagen. The journeys follow each
// other on the same window and files, as one user's session.
namespace {

// One album of four tracks per artist (the display filter groups an album from four files
// on), and a loose track of a third artist.
struct Track {
    const char *path;
    const char *artist;
    const char *album;
    const char *title;
    const char *number;
};
const Track Tracks[] = {
    {"Alpha/First Light/01 Dawn.mp3", "Alpha", "First Light", "Dawn", "1"},
    {"Alpha/First Light/02 Noon.flac", "Alpha", "First Light", "Noon", "2"},
    {"Alpha/First Light/03 Dusk.ogg", "Alpha", "First Light", "Dusk", "3"},
    {"Alpha/First Light/04 Night.mp3", "Alpha", "First Light", "Night", "4"},
    {"Beta/Second Wind/01 Gale.flac", "Beta", "Second Wind", "Gale", "1"},
    {"Beta/Second Wind/02 Breeze.ogg", "Beta", "Second Wind", "Breeze", "2"},
    {"Beta/Second Wind/03 Calm.mp3", "Beta", "Second Wind", "Calm", "3"},
    {"Beta/Second Wind/04 Storm.flac", "Beta", "Second Wind", "Storm", "4"},
    {"Loose/Alone.ogg", "Gamma", "", "Alone", ""},
};
constexpr int TrackCount = int(std::size(Tracks));

bool encode(const QString &wav, const QString &path, const Track &track)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString artist = QString::fromUtf8(track.artist);
    const QString album = QString::fromUtf8(track.album);
    const QString title = QString::fromUtf8(track.title);
    const QString number = QString::fromUtf8(track.number);
    QStringList arguments;
    if (path.endsWith(QLatin1String(".mp3"))) {
        arguments = {"--quiet", "--ta", artist, "--tt", title};
        if (!album.isEmpty())
            arguments << "--tl" << album << "--tn" << number;
        return run(QStringLiteral("lame"), arguments << wav << path);
    }
    if (path.endsWith(QLatin1String(".flac"))) {
        arguments = {"--silent", "-T", "ARTIST=" + artist, "-T", "TITLE=" + title};
        if (!album.isEmpty())
            arguments << "-T"
                      << "ALBUM=" + album << "-T"
                      << "TRACKNUMBER=" + number;
        return run(QStringLiteral("flac"), arguments << "-o" << path << wav);
    }
    arguments = {"--quiet", "-a", artist, "-t", title};
    if (!album.isEmpty())
        arguments << "-l" << album << "-N" << number;
    return run(QStringLiteral("oggenc"), arguments << "-o" << path << wav);
}

// The easy tags of the files as python3-mutagen reads them, by path; empty when it can't.
QJsonObject mutagenTags(const QStringList &paths, QString *error)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"),
                             QStringLiteral("import sys,json,mutagen\n"
                                            "print(json.dumps({p: dict(mutagen.File(p, easy=True) or {}) "
                                            "for p in sys.argv[1:]}))")}
                     + paths);
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        *error = QString::fromLocal8Bit(python.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

QString firstValue(const QJsonObject &tags, const QString &path, const char *key)
{
    return tags.value(path).toObject().value(QLatin1String(key)).toArray().first().toString();
}

// Reads the report of the next save and closes it with OK, as the user does; a progress
// dialog on the way is left to run.
void closeNextSaveReport(QStringList *reports)
{
    onNextModal([reports](QWidget *modal) {
        auto *dialog = qobject_cast<LogMessageDialog *>(modal);
        if (!dialog)
            return false;
        reports->append(dialog->textLabel->text());
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->isVisible()
                && button->text().remove(u'&') == upperCaseFirst(textForId(CommonDialogOkTextId))) {
                QTest::mouseClick(button, Qt::LeftButton);
                return true;
            }
        }
        reports->append(QStringLiteral("no OK button"));
        dialog->reject();
        return true;
    });
}

void clickCell(QTableView *view, const QModelIndex &cell, Qt::KeyboardModifiers modifiers = {})
{
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(cell).center());
}

void clickTreeItem(QTreeWidget *tree, QTreeWidgetItem *item)
{
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// The visible tool button of the action (the ribbon's quick-access bar, a ribbon page or a
// tool bar), or null.
QToolButton *visibleButtonOf(QWidget *window, QAction *action)
{
    for (QToolButton *button : window->findChildren<QToolButton *>()) {
        if (button->defaultAction() == action && button->isVisible())
            return button;
    }
    return nullptr;
}

} // namespace

class TestJourneyEditing : public QObject
{
    Q_OBJECT
    QTemporaryDir scratch;
    QString music;

    static AppMainWindow *window() { return AppMainWindow::existingInstance(); }
    static QAbstractItemModel *items() { return window()->model()->itemModel(); }
    static AudioFileTableView *table() { return window()->tableView(); }

    static int column(TagItemType::Id itemType)
    {
        return int(window()->model()->dataTypes().indexOf(ModelDataType(itemType)));
    }

    static QString path(const Track &track) { return QString::fromUtf8(track.path); }

    QString filePath(const Track &track) const { return music + u'/' + path(track); }

    // The table's row of the file, -1 when the table doesn't show it.
    int rowOf(const Track &track) const
    {
        const QList<AudioFile *> files = window()->model()->audioFiles();
        for (int row = 0; row < files.size(); ++row) {
            if (files.at(row)->filePath() == filePath(track))
                return row;
        }
        return -1;
    }

    QModelIndex cellOf(const Track &track, TagItemType::Id itemType) const
    {
        return items()->index(rowOf(track), column(itemType));
    }

    QStringList columnTexts(TagItemType::Id itemType) const
    {
        QStringList texts;
        for (int row = 0; row < items()->rowCount(); ++row)
            texts.append(items()->index(row, column(itemType)).data().toString());
        return texts;
    }

    static QString statusText() { return window()->selectionCountLabel()->text(); }

    // The colour the table paints at the right end of the cell, where no text reaches.
    static QColor paintedColor(const QModelIndex &cell)
    {
        // A small table may have scrolled the cell away when another one was clicked.
        table()->scrollTo(cell);
        table()->viewport()->repaint();
        const QRect rect = table()->visualRect(cell);
        return table()->viewport()->grab().toImage().pixelColor(rect.right() - 3, rect.center().y());
    }

    static QColor modifiedColor()
    {
        return QColor::fromString(SettingsStore::value(QStringLiteral("colors/modified")));
    }

    // Why the journeys cannot run here: an encoder missing; empty when all are there.
    static QString missingTool()
    {
        for (const char *tool : {"lame", "flac", "oggenc"}) {
            if (!hasTool(QLatin1String(tool)))
                return QStringLiteral("%1 is missing").arg(QLatin1String(tool));
        }
        return QString();
    }

    // The music folder made once, and the window holding its files.
    bool loadMusic()
    {
        if (music.isEmpty()) {
            const QString wav = scratch.filePath(QStringLiteral("tone.wav"));
            if (!writeToneWav(wav))
                return false;
            const QString folder = scratch.filePath(QStringLiteral("Music"));
            for (const Track &track : Tracks) {
                if (!encode(wav, folder + u'/' + path(track), track))
                    return false;
            }
            music = folder;
        }
        if (items()->rowCount() == 0) {
            answerNextFileDialog(music);
            dismissNextAutoTaggerHint();
            FileActions::addSubfolderAction()->trigger();
        }
        return QTest::qWaitFor([] { return items()->rowCount() == TrackCount; }, 20000);
    }

    // python3-mutagen's reading of every file; the reason in `error` when it fails.
    QJsonObject readBack(QString *error)
    {
        QStringList paths;
        for (const Track &track : Tracks)
            paths.append(filePath(track));
        return mutagenTags(paths, error);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(window());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QVERIFY(!QApplication::activeModalWidget());
        // Shortcuts reach the active window only; the test's display has no window manager
        // to activate it.
        QVERIFY(focusJourneyWindow(window()));
    }

    void cleanupTestCase()
    {
        // Nothing is left unsaved, so the close asks nothing.
        QStringList asked;
        answerNextModal(QMessageBox::Discard, &asked, 1000);
        window()->close();
        QVERIFY2(asked.isEmpty(), qPrintable(asked.join(u'\n')));
    }

    // A folder with sub-folders added through the command: every file a row, the status bar
    // counts the selected and the shown files, and the display filter's album and artist
    // nodes narrow the table to their files.
    void addFolderAndFilter()
    {
        QCOMPARE(items()->rowCount(), 0);
        QCOMPARE(statusText(), QStringLiteral("0 of 0 files selected"));
        if (const QString missing = missingTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        QVERIFY(loadMusic());
        QStringList titles = columnTexts(TagItemType::Title);
        titles.sort();
        QCOMPARE(titles,
                 QStringList({"Alone", "Breeze", "Calm", "Dawn", "Dusk", "Gale", "Night", "Noon", "Storm"}));
        QTRY_VERIFY2(statusText().endsWith(QLatin1String(" of 9 files selected")), qPrintable(statusText()));

        clickCell(table(), cellOf(Tracks[4], TagItemType::Title));
        QTRY_COMPARE(statusText(), QStringLiteral("1 of 9 files selected"));
        QTest::keyClick(table(), Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(statusText(), QStringLiteral("9 of 9 files selected"));

        DisplayFilterDockWidget *filter = window()->displayFilterDock();
        QVERIFY(clickDockTab(window(), filter));
        QTRY_VERIFY(!filter->visibleRegion().isEmpty());
        const auto node = [filter](const QString &text) {
            const QList<QTreeWidgetItem *> found =
                filter->tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
            return found.size() == 1 ? found.first() : nullptr;
        };
        QTreeWidgetItem *all = filter->tree->topLevelItem(0);
        QVERIFY(all);
        QCOMPARE(filter->tree->currentItem(), all);

        struct Narrowing {
            const char *node;
            TagItemType::Id itemType;
            const char *value;
            int rows;
        };
        const Narrowing narrowings[] = {
            {"First Light", TagItemType::Album, "First Light", 4},
            {"Beta", TagItemType::Artist, "Beta", 4},
            {"Gamma", TagItemType::Artist, "Gamma", 1},
        };
        for (const Narrowing &narrowing : narrowings) {
            QTreeWidgetItem *item = node(QLatin1String(narrowing.node));
            QVERIFY2(item, narrowing.node);
            clickTreeItem(filter->tree, item);
            QTRY_COMPARE(items()->rowCount(), narrowing.rows);
            QCOMPARE(columnTexts(narrowing.itemType),
                     QStringList(narrowing.rows, QLatin1String(narrowing.value)));
            // One file in the table reads "of 1 file".
            const QString shown = narrowing.rows == 1
                ? QStringLiteral(" of 1 file selected")
                : QStringLiteral(" of %1 files selected").arg(narrowing.rows);
            QTRY_VERIFY2(statusText().endsWith(shown), qPrintable(statusText()));
        }
        clickTreeItem(filter->tree, node(QStringLiteral("First Light")));
        QTRY_COMPARE(items()->rowCount(), 4);
        saveJourneyPictures(window(), QStringLiteral("journey2-add-folder"));
        clickTreeItem(filter->tree, all);
        QTRY_COMPARE(items()->rowCount(), TrackCount);
        QTRY_VERIFY2(statusText().endsWith(QLatin1String(" of 9 files selected")), qPrintable(statusText()));
    }

    // A title edited in place with F2, typing and Enter: the cell shows the modified colour;
    // Ctrl+Z and Ctrl+Y undo and redo it; Ctrl+S writes the file and the highlight goes.
    void editTitleInPlace()
    {
        if (const QString missing = missingTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        QVERIFY(loadMusic());
        // Keys go to the active window; a folder dialog may have been the last one.
        QVERIFY(focusJourneyWindow(window()));
        const Track &dawn = Tracks[0];
        const Track &other = Tracks[5];
        QModelIndex cell = cellOf(dawn, TagItemType::Title);
        QVERIFY(cell.isValid());
        const qsizetype steps = window()->operationQueue()->undoStack().size();
        clickCell(table(), cell);
        QTRY_COMPARE(table()->currentIndex(), cell);
        QTRY_COMPARE(statusText(), QStringLiteral("1 of 9 files selected"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QLineEdit *line = nullptr;
        QTRY_VERIFY((line = inPlaceLine(table(), cell)));
        QTRY_COMPARE(QApplication::focusWidget(), line);
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, QStringLiteral("Daybreak"));
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_VERIFY(!table()->indexWidget(cell));
        cell = cellOf(dawn, TagItemType::Title);
        QCOMPARE(cell.data().toString(), QStringLiteral("Daybreak"));
        QCOMPARE(window()->operationQueue()->undoStack().size(), steps + 1);

        // The modified colour shows once the cell is no longer selected.
        const QModelIndex otherCell = cellOf(other, TagItemType::Title);
        clickCell(table(), otherCell);
        QTRY_COMPARE(table()->currentIndex(), otherCell);
        QCOMPARE(cell.data(Qt::BackgroundRole).value<QBrush>().color(), modifiedColor());
        // What the table paints follows once the selection change has reached the view.
        QTRY_COMPARE(paintedColor(cell), modifiedColor());
        QTRY_VERIFY(paintedColor(otherCell) != modifiedColor());

        QTest::keyClick(table(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(cellOf(dawn, TagItemType::Title).data().toString(), QStringLiteral("Dawn"));
        // Undo selects the cell it changed back; the cell is no longer modified.
        QTRY_VERIFY(window()->modifiedSelectionTracker()->modifiedSelection().isEmpty());
        QTRY_VERIFY(paintedColor(cellOf(dawn, TagItemType::Title)) != modifiedColor());
        QTest::keyClick(table(), Qt::Key_Y, Qt::ControlModifier);
        QTRY_COMPARE(cellOf(dawn, TagItemType::Title).data().toString(), QStringLiteral("Daybreak"));
        QTRY_VERIFY(!window()->modifiedSelectionTracker()->modifiedSelection().isEmpty());
        clickCell(table(), otherCell);
        QTRY_COMPARE(paintedColor(cellOf(dawn, TagItemType::Title)), modifiedColor());

        // Saving the file of the selected cell; the save reports in its log when done.
        clickCell(table(), cellOf(dawn, TagItemType::Title));
        QTRY_COMPARE(statusText(), QStringLiteral("1 of 9 files selected"));
        QStringList reports;
        closeNextSaveReport(&reports);
        QTest::keyClick(table(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 20000);
        qInfo() << "save report:" << reports;
        cell = cellOf(dawn, TagItemType::Title);
        QTRY_VERIFY(window()->modifiedSelectionTracker()->modifiedSelection().isEmpty());
        clickCell(table(), otherCell);
        QTRY_COMPARE(table()->currentIndex(), otherCell);
        QVERIFY(!cell.data(Qt::BackgroundRole).isValid());
        QTRY_VERIFY(paintedColor(cell) != modifiedColor());
        QCOMPARE(cell.data().toString(), QStringLiteral("Daybreak"));
        saveJourneyPictures(window(), QStringLiteral("journey3-edit-title"));

        QString error;
        const QJsonObject tags = readBack(&error);
        if (error.contains(QLatin1String("No module named")))
            MELO_SKIP_TOOL(QStringLiteral("python3-mutagen is missing"));
        QVERIFY2(tags.size() == TrackCount, qPrintable(error));
        QCOMPARE(firstValue(tags, filePath(dawn), "title"), QStringLiteral("Daybreak"));
        QCOMPARE(firstValue(tags, filePath(dawn), "artist"), QStringLiteral("Alpha"));
        QCOMPARE(firstValue(tags, filePath(other), "title"), QStringLiteral("Breeze"));
    }

    // The artist cells of three files selected: the tag editor dock shows that they differ;
    // one edit there gives all three the new artist in one undo step.
    void artistOfThreeFiles()
    {
        if (const QString missing = missingTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        QVERIFY(loadMusic());
        // The save report took the activation; the test's display has no window manager to
        // give it back.
        QVERIFY(focusJourneyWindow(window()));
        const Track *chosen[] = {&Tracks[0], &Tracks[4], &Tracks[8]};
        clickCell(table(), cellOf(*chosen[0], TagItemType::Artist));
        clickCell(table(), cellOf(*chosen[1], TagItemType::Artist), Qt::ControlModifier);
        clickCell(table(), cellOf(*chosen[2], TagItemType::Artist), Qt::ControlModifier);
        QTRY_COMPARE(statusText(), QStringLiteral("3 of 9 files selected"));

        MultiTagEditorDockWidget *dock = window()->multiTagEditorDock();
        QVERIFY(clickDockTab(window(), dock));
        QTRY_VERIFY(!dock->visibleRegion().isEmpty());
        LineTagEditorWidget *artist = nullptr;
        for (TagEditorWidget *editor : dock->editor->tagEditors()) {
            if (editor->itemType() == TagItemType::Artist)
                artist = qobject_cast<LineTagEditorWidget *>(editor);
        }
        QVERIFY(artist);
        QTRY_VERIFY(artist->isVisible());
        const LineEditorRow *row = artist->rowWidgets(0);
        QVERIFY(row);
        auto *input = qobject_cast<QLineEdit *>(row->input);
        QVERIFY(input);
        QTRY_COMPARE(input->text(), upperCaseFirst(textForId(MixedValuesTextId)));
        QVERIFY(!input->isEnabled());
        QVERIFY(row->editButton->isVisible());
        saveJourneyPictures(window(), QStringLiteral("journey4-mixed-artist"));

        const qsizetype steps = window()->operationQueue()->undoStack().size();
        QTest::mouseClick(row->editButton, Qt::LeftButton);
        QTRY_VERIFY(input->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), input);
        QTest::keyClicks(input, QStringLiteral("Everyone"));
        QTest::keyClick(input, Qt::Key_Return);
        const auto artists = [this, &chosen] {
            QStringList texts;
            for (const Track *track : chosen)
                texts.append(cellOf(*track, TagItemType::Artist).data().toString());
            return texts;
        };
        QTRY_COMPARE(artists(), QStringList({"Everyone", "Everyone", "Everyone"}));
        QCOMPARE(window()->operationQueue()->undoStack().size(), steps + 1);
        QCOMPARE(cellOf(Tracks[1], TagItemType::Artist).data().toString(), QStringLiteral("Alpha"));

        // Undo and redo as the quick-access buttons do them: all three at once.
        QToolButton *undo = visibleButtonOf(window(), EditActions::undoAction());
        QToolButton *redo = visibleButtonOf(window(), EditActions::redoAction());
        QVERIFY(undo && redo);
        QTest::mouseClick(undo, Qt::LeftButton);
        QTRY_COMPARE(artists(), QStringList({"Alpha", "Beta", "Gamma"}));
        QCOMPARE(window()->operationQueue()->undoStack().size(), steps);
        QTRY_COMPARE(input->text(), upperCaseFirst(textForId(MixedValuesTextId)));
        QTest::mouseClick(redo, Qt::LeftButton);
        QTRY_COMPARE(artists(), QStringList({"Everyone", "Everyone", "Everyone"}));
        QTRY_COMPARE(input->text(), QStringLiteral("Everyone"));
        saveJourneyPictures(window(), QStringLiteral("journey4-artist-of-three"));

        QStringList reports;
        closeNextSaveReport(&reports);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 20000);
        qInfo() << "save report:" << reports;
        QTRY_VERIFY(window()->modifiedSelectionTracker()->modifiedSelection().isEmpty());
        // Off the selected rows no highlight is left.
        clickCell(table(), cellOf(Tracks[1], TagItemType::Title));
        for (const Track *track : chosen)
            QTRY_VERIFY(!cellOf(*track, TagItemType::Artist).data(Qt::BackgroundRole).isValid());

        QString error;
        const QJsonObject tags = readBack(&error);
        if (error.contains(QLatin1String("No module named")))
            MELO_SKIP_TOOL(QStringLiteral("python3-mutagen is missing"));
        QVERIFY2(tags.size() == TrackCount, qPrintable(error));
        for (const Track *track : chosen)
            QCOMPARE(firstValue(tags, filePath(*track), "artist"), QStringLiteral("Everyone"));
        QCOMPARE(firstValue(tags, filePath(Tracks[0]), "title"), QStringLiteral("Daybreak"));
        QCOMPARE(firstValue(tags, filePath(Tracks[1]), "artist"), QStringLiteral("Alpha"));
        QCOMPARE(firstValue(tags, filePath(Tracks[5]), "artist"), QStringLiteral("Beta"));
    }

    // Two fields of the tag editor dock typed one after the other, each reached with a
    // click: the first is committed as one undo step when the second is clicked, the second
    // takes the typing, and both reach the files.
    void twoFieldsInTheDock()
    {
        if (const QString missing = missingTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        QVERIFY(loadMusic());
        QVERIFY(focusJourneyWindow(window()));
        const Track *chosen[] = {&Tracks[1], &Tracks[2]};
        clickCell(table(), cellOf(*chosen[0], TagItemType::Album));
        clickCell(table(), cellOf(*chosen[1], TagItemType::Album), Qt::ControlModifier);
        QTRY_COMPARE(statusText(), QStringLiteral("2 of 9 files selected"));

        MultiTagEditorDockWidget *dock = window()->multiTagEditorDock();
        QVERIFY(clickDockTab(window(), dock));
        QTRY_VERIFY(!dock->visibleRegion().isEmpty());
        dock->editor->tabs()->setCurrentIndex(0);
        const auto input = [dock](int itemType) -> QLineEdit * {
            for (TagEditorWidget *editor : dock->editor->tagEditors()) {
                auto *line = qobject_cast<LineTagEditorWidget *>(editor);
                if (line && editor->itemType() == itemType && line->rowWidgets(0))
                    return qobject_cast<QLineEdit *>(line->rowWidgets(0)->input);
            }
            return nullptr;
        };
        QLineEdit *album = input(TagItemType::Album);
        QLineEdit *albumArtist = input(TagItemType::AlbumArtist);
        QLineEdit *artist = input(TagItemType::Artist);
        QVERIFY(album && albumArtist && artist);
        QTRY_VERIFY(album->isVisible() && album->isEnabled() && albumArtist->isEnabled());
        const qsizetype steps = window()->operationQueue()->undoStack().size();

        QTest::mouseClick(album, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), album);
        QTest::keyClick(album, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(album, QStringLiteral("Daylight"));
        QTest::mouseClick(albumArtist, Qt::LeftButton);
        QTRY_COMPARE(window()->operationQueue()->undoStack().size(), steps + 1);
        QTRY_COMPARE(QApplication::focusWidget(), albumArtist);
        QTest::keyClick(albumArtist, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(albumArtist, QStringLiteral("The Alphas"));
        QCOMPARE(statusText(), QStringLiteral("2 of 9 files selected"));
        QTest::mouseClick(artist, Qt::LeftButton);
        QTRY_COMPARE(window()->operationQueue()->undoStack().size(), steps + 2);
        for (const Track *track : chosen)
            QCOMPARE(cellOf(*track, TagItemType::Album).data().toString(), QStringLiteral("Daylight"));
        QCOMPARE(cellOf(Tracks[0], TagItemType::Album).data().toString(), QStringLiteral("First Light"));
        saveJourneyPictures(window(), QStringLiteral("journey5-two-fields-in-the-dock"));

        QStringList reports;
        closeNextSaveReport(&reports);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 20000);
        QString error;
        const QJsonObject tags = readBack(&error);
        if (error.contains(QLatin1String("No module named")))
            MELO_SKIP_TOOL(QStringLiteral("python3-mutagen is missing"));
        QVERIFY2(tags.size() == TrackCount, qPrintable(error));
        for (const Track *track : chosen) {
            QCOMPARE(firstValue(tags, filePath(*track), "album"), QStringLiteral("Daylight"));
            QCOMPARE(firstValue(tags, filePath(*track), "albumartist"), QStringLiteral("The Alphas"));
        }
        QCOMPARE(firstValue(tags, filePath(Tracks[0]), "album"), QStringLiteral("First Light"));
    }
};

// The program starts as it always does; the journeys run once its event loop runs, and end
// it by closing the window.
int main(int argc, char *argv[])
{
    QString displayError;
    if (!startDisplayServer(&displayError)) {
        std::fprintf(stderr, "no display server: %s\n", qPrintable(displayError));
        return 1;
    }
    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.filePath(QString::fromLatin1(name).toLower()).toLocal8Bit());
    qputenv("HOME", home.path().toLocal8Bit());
    // Past the first start: the start-up wizard has its own journey.
    const QString settings = home.filePath(QStringLiteral("xdg_config_home/Melotaxonic/config"));
    QDir().mkpath(settings);
    QFile file(settings + QStringLiteral("/settings.xml"));
    if (!file.open(QIODevice::WriteOnly)
        || file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings><firstStart>false</firstStart>"
                      "</settings>\n")
            < 0)
        return 1;
    file.close();

    Application application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestJourneyEditing test;
    int testCode = -1;
    QTimer::singleShot(0, &application, [&] {
        testCode = QTest::qExec(&test, argc, argv);
        QCoreApplication::exit(0);
    });
    const int programCode = applicationMain(application);
    return testCode != 0 ? qMax(testCode, 1) : programCode;
}

#include "tst_journeyediting.moc"
