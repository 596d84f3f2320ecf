#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTableView>
#include <QWindow>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QLabel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <memory>

#include "shared/support_rawpaths.h"
#include "shared/support_tools.h"

#include "app/dialogs/findreplacedialog.h"
#include "app/dialogs/findreplacequery.h"
#include "libgui/edits/contentassistlineedit.h"
#include "app/artwork/artworktageditorwidget.h"
#include "app/commands/viewactions.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/audiofileloading.h"
#include "app/settings/settingsdialog.h"
#include "app/shell/multitageditordockwidget.h"
#include "app/shell/tageditordockwidget.h"
#include "app/tageditors/linetageditorwidget.h"
#include "app/tageditors/multitageditorwidget.h"
#include "app/tageditors/tageditorwidget.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/logviews/logmessagewidget.h"
#include "libgui/progress/progressdialog.h"
#include "libgui/ribbon/ribbonpage.h"
#include "shared/support_filedialog.h"
#include "app/model/modeldatatype.h"
#include "app/model/support_model.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "app/search/searchhandler.h"
#include "app/search/searchpattern.h"
#include "app/search/searchquery.h"
#include "app/search/searchscope.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/displayfilterdockwidget.h"
#include "app/shell/findreplacedockwidget.h"
#include "app/shell/logdockwidget.h"
#include "app/shell/shelltextids.h"
#include "app/shell/support_shell.h"
#include "shared/support_modal.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/logger.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/texttable.h"
#include "libcore/util/base64.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/logviews/logtablewidget.h"
#include "libgui/ribbon/ribbonbar.h"
#include "app/commands/editactions.h"
#include "app/commands/fileactions.h"
#include "app/commands/toolsactions.h"
#include "app/dialogs/copymovedialog.h"
#include "app/dialogs/filepatterneditorwidget.h"
#include "app/dialogs/folderpatterneditorwidget.h"
#include "app/dialogs/renamedialog.h"
#include "shared/support_skip.h"
#include "libgui/widgets/exttreewidget.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libcore/io/filereplacement.h"

#include <unistd.h>

namespace {
const ModelDataType Title(TagItemType::Title);
const ModelDataType Artist(TagItemType::Artist);
const ModelDataType Album(TagItemType::Album);
const ModelDataType Artwork(TagItemType::Artwork);
const ModelDataType FileName(FileProperty::fileName);

QString statusText(AppMainWindow *window)
{
    return window->selectionCountLabel()->text();
}

QString expectedStatus(int selected, int total)
{
    return QStringLiteral("%1 of %2 files selected").arg(selected).arg(total);
}

// The summary of a cancelled save.
QString cancelledReport(int saved, int unsaved)
{
    return saved == 1
        ? QStringLiteral("Saving was canceled: 1 file saved, %1 left unsaved").arg(unsaved)
        : QStringLiteral("Saving was canceled: %1 files saved, %2 left unsaved").arg(saved).arg(unsaved);
}

// Makes writing the file fail for anyone, root included; false when the system cannot.
bool makeImmutable(const QString &path, bool immutable)
{
    return QProcess::execute(QStringLiteral("chattr"), {immutable ? "+i" : "-i", path}) == 0;
}

bool titleOnDiskIs(const AudioFile *file, const QString &title)
{
    AudioFile onDisk(file->filePath());
    onDisk.readTags(0, true);
    return onDisk.tag(0) && onDisk.tag(0)->itemText(TagItemType::Title) == title;
}

// What the answers to a test's dialogs saw. The answers share it and may outlive a test that
// failed before its dialogs came; they stop answering once the test has ended.
struct Answers {
    QStringList asked;
    bool cancelled = false;
    bool stayed = false;
    bool ended = false;
};
using SharedAnswers = std::shared_ptr<Answers>;

// The summary of every log dialog shown while it lives, and the messages its details list
// (code and text); each is closed by Escape, as the user closes it.
class ShownReports : public QObject
{
public:
    ShownReports() { qApp->installEventFilter(this); }
    ~ShownReports() override { qApp->removeEventFilter(this); }
    QStringList summaries;
    QList<QPair<quint32, QString>> messages;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *dialog = event->type() == QEvent::Show ? qobject_cast<LogMessageDialog *>(object) : nullptr;
        if (dialog) {
            summaries.append(dialog->messageWidget->summaryText());
            LogTableWidget *details = dialog->messageWidget->table;
            details->refresh();
            for (int row = 0; row < details->rowCount(); ++row)
                messages.append({details->item(row, 1)->text().toUInt(nullptr, 16),
                                 details->item(row, 3)->text().remove(QChar(0x200B))});
            QMetaObject::invokeMethod(
                dialog, [dialog] { QTest::keyClick(dialog, Qt::Key_Escape); }, Qt::QueuedConnection);
        }
        return false;
    }
};

// Sets a rename dialog's pattern, or a copy or move dialog's target folder, and returns the
// dialog's OK button once the preview has enabled it; null when it never does.
QPushButton *readyNamingDialog(NamingDialog *dialog, const QString &renamePattern, const QString &out)
{
    if (auto *rename = qobject_cast<RenameDialog *>(dialog)) {
        NamingPattern pattern;
        pattern.isSimple = false;
        pattern.levels = {{renamePattern}};
        rename->patternEditor()->setPattern(pattern);
    } else if (auto *copyMove = qobject_cast<CopyMoveDialog *>(dialog)) {
        copyMove->patternEditor()->setRootPath(out);
    }
    QPushButton *ok = nullptr;
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("OK"))
            ok = button;
    }
    return ok && QTest::qWaitFor([ok] { return ok->isEnabled(); }) ? ok : nullptr;
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private:
    AppMainWindow *w = nullptr;
    AudioFileFactory *factory = nullptr;

    QList<AudioFile *> addFiles(const QList<QList<QPair<int, QVariant>>> &tags)
    {
        static int counter = 0;
        QList<AudioFile *> files;
        for (const auto &items : tags) {
            files.append(
                factory->create(QStringLiteral("album%1/track%2.mp3").arg(counter / 4).arg(counter), items));
            ++counter;
        }
        auto *insert = new ModelInsertOperation(AudioFileSelection(w->model()));
        insert->files = files;
        BufferedLogger log;
        w->operationQueue()->apply(insert);
        QCoreApplication::processEvents();
        for (const LogMessage &message : log.messages())
            qWarning() << "logged while adding:" << message.code << message.text();
        return files;
    }

    QModelIndex cellOf(AudioFile *file, const ModelDataType &type) const
    {
        const int row = int(w->model()->audioFiles().indexOf(file));
        const int column = int(w->model()->dataTypes().indexOf(type));
        return w->model()->itemModel()->index(row, column);
    }

    void selectCells(const QModelIndexList &cells)
    {
        QItemSelection selection;
        for (const QModelIndex &cell : cells)
            selection.select(cell, cell);
        w->tableView()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        if (!cells.isEmpty())
            w->tableView()->selectionModel()->setCurrentIndex(cells.first(), QItemSelectionModel::NoUpdate);
        QCoreApplication::processEvents(); // the queued selection update
    }

    // A left click on the cell, as the user selects it.
    void clickCell(const QModelIndex &cell)
    {
        QTest::mouseClick(w->tableView()->viewport(), Qt::LeftButton, {},
                          w->tableView()->visualRect(cell).center());
        QCoreApplication::processEvents(); // the queued selection update
    }

    static void click(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
    }

    // The dialog through the find or replace command's shortcut (else the command itself),
    // with its find text emptied.
    FindReplaceDialog *openFindDialog(bool replace, bool shortcut = true)
    {
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            return nullptr;
        w->tableView()->setFocus();
        QAction *command = replace ? EditActions::replaceAction() : EditActions::findAction();
        if (shortcut)
            QTest::keySequence(w->tableView(), command->shortcut());
        else
            command->trigger();
        FindReplaceDialog *dialog = w->findReplaceDialog();
        if (!QTest::qWaitFor([dialog] { return dialog->isVisible(); }))
            return nullptr;
        QTest::keyClick(dialog->findEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(dialog->findEdit, Qt::Key_Backspace);
        return dialog;
    }

    // n files whose titles are changed and not saved yet.
    QList<AudioFile *> addModified(int n)
    {
        const QList<AudioFile *> files =
            addFiles(QList<QList<QPair<int, QVariant>>>(n, {{TagItemType::Title, "a"}}));
        auto *update = new ModelUpdateOperation(AudioFileSelection(w->model()));
        for (AudioFile *file : files)
            update->workingTag(file)->setItemValue(TagItemType::Title, QStringLiteral("changed"));
        w->operationQueue()->apply(update);
        return files;
    }

    // Presses Escape in the save's progress dialog once it shows.
    static void cancelNextSave(const SharedAnswers &answers)
    {
        onNextModal([answers](QWidget *modal) {
            if (answers->ended)
                return true;
            auto *progress = qobject_cast<ProgressDialog *>(modal);
            if (!progress || !progress->isVisible())
                return false;
            QTest::keyClick(progress, Qt::Key_Escape);
            answers->cancelled = true;
            return true;
        });
    }

    // Answers the next question with Return (its default button), then cancels the save
    // that follows when asked to.
    static void answerQuestionByKey(const SharedAnswers &answers, bool thenCancel)
    {
        onNextModal([answers, thenCancel](QWidget *modal) {
            if (answers->ended)
                return true;
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box || !box->isVisible())
                return false;
            answers->asked.append(box->text());
            if (thenCancel)
                cancelNextSave(answers);
            QTest::keyClick(box, Qt::Key_Return);
            return true;
        });
    }

    // The command bar's Save all, as the user clicks it.
    QToolButton *saveAllButton() const
    {
        for (QToolButton *button : w->findChildren<QToolButton *>()) {
            if (button->defaultAction() == FileActions::saveAllAction() && button->isVisible())
                return button;
        }
        return nullptr;
    }

    void removeAll()
    {
        w->operationQueue()->clear();
        AudioFileModelData *data = w->model()->modelData();
        data->removeAudioFiles(data->loadedFiles().values());
        w->operationQueue()->clear();
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        w = testMainWindow();
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[0]"), QStringLiteral("TITLE"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[1]"), QStringLiteral("artist"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[2]"), QStringLiteral("Album"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[3]"),
                                QStringLiteral("fileName"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[4]"), QStringLiteral("artwork"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[5]"),
                                QStringLiteral("noSuchColumn"));
        w->onSettingsChanged();
        w->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        factory = new AudioFileFactory();
    }

    void cleanupTestCase()
    {
        removeAll();
        delete factory;
    }

    void cleanup() { removeAll(); }

    // The window is built once: later calls return it without a second set-up.
    void oneWindow()
    {
        QCOMPARE(AppMainWindow::instance(), w);
        QCOMPARE(IAppMainWindow::instance(), static_cast<IAppMainWindow *>(w));
        QCOMPARE(w->findChildren<AudioFileTableView *>().size(), 1);
        QCOMPARE(w->findChildren<LogDockWidget *>().size(), 1);
        QCOMPARE(w->windowTitle(), QStringLiteral("Melotaxonic"));
        for (QDockWidget *dock : w->findChildren<QDockWidget *>()) {
            QCOMPARE(dock->objectName(), QString::fromLatin1(dock->metaObject()->className()));
            QVERIFY(!(dock->features() & QDockWidget::DockWidgetFloatable));
        }
        QCOMPARE(w->tabifiedDockWidgets(w->findReplaceDock()), QList<QDockWidget *>({w->logDock()}));
    }

    // Columns are named case-insensitively; an unknown name gives an empty column.
    void columnsFromSettings()
    {
        QCOMPARE(w->model()->dataTypes(),
                 QList<ModelDataType>({Title, Artist, Album, FileName, Artwork, ModelDataType()}));
    }

    void statusBar()
    {
        QCOMPARE(statusText(w), expectedStatus(0, 0));
        const QList<AudioFile *> files = addFiles(
            {{{TagItemType::Title, "one"}}, {{TagItemType::Title, "two"}}, {{TagItemType::Title, "three"}}});
        // The model selects the files it added.
        QCOMPARE(statusText(w), expectedStatus(3, 3));
        selectCells({cellOf(files.at(0), Title), cellOf(files.at(2), Title), cellOf(files.at(2), Artist)});
        QCOMPARE(statusText(w), expectedStatus(2, 3));
        QCOMPARE(w->selection()->filesByDataType().keys().size(), 2);
        // Menu entries and buttons send their status tips, an empty one too, as the pointer
        // passes over them: the count stays.
        for (const QString &tip : {QStringLiteral("A command's tip"), QString()}) {
            QStatusTipEvent event(tip);
            QApplication::sendEvent(w, &event);
            QCOMPARE(w->statusBar()->currentMessage(), tip);
            QCOMPARE(statusText(w), expectedStatus(2, 3));
            QVERIFY(w->selectionCountLabel()->isVisibleTo(w));
        }
    }

    // Every cell of the selected cells' rows is highlighted, and only those: after a sort moved
    // the rows, after other cells of the same rows are selected, and after an undo.
    void selectedRowsHighlighted()
    {
        const QList<AudioFile *> files =
            addFiles({{{TagItemType::Title, "c"}}, {{TagItemType::Title, "a"}}, {{TagItemType::Title, "b"}}});
        const auto highlightedRows = [&] {
            QStringList rows;
            for (AudioFile *file : files) {
                const QModelIndex first = cellOf(file, Title);
                int cells = 0;
                for (int column = 0; column < w->model()->itemModel()->columnCount(); ++column)
                    cells += first.siblingAtColumn(column).data(Qt::BackgroundRole).isValid() ? 1 : 0;
                if (cells > 0)
                    rows.append(QStringLiteral("%1:%2").arg(files.indexOf(file)).arg(cells));
            }
            return rows.join(u' ');
        };
        const QString wholeRow = QString::number(w->model()->itemModel()->columnCount());
        clickCell(cellOf(files.at(0), Title));
        QCOMPARE(highlightedRows(), "0:" + wholeRow);
        w->tableView()->sortByColumn(0, Qt::AscendingOrder);
        QCoreApplication::processEvents();
        QCOMPARE(w->model()->audioFiles(), QList<AudioFile *>({files.at(1), files.at(2), files.at(0)}));
        QCOMPARE(highlightedRows(), "0:" + wholeRow);
        // The first row now holds another file.
        clickCell(cellOf(files.at(1), Title));
        QCOMPARE(highlightedRows(), "1:" + wholeRow);
        clickCell(cellOf(files.at(1), Album));
        QCOMPARE(highlightedRows(), "1:" + wholeRow);
        clickCell(cellOf(files.at(2), Artist));
        QCOMPARE(highlightedRows(), "2:" + wholeRow);
        selectCells({cellOf(files.at(1), Title), cellOf(files.at(2), Album)});
        QCOMPARE(highlightedRows(), QStringLiteral("1:%1 2:%1").arg(wholeRow));

        // An edit of a selected cell, undone: the undo selects the cell it changed.
        auto *update = new ModelUpdateOperation(AudioFileSelection(w->model()));
        update->workingTag(files.at(1))->setItemValue(TagItemType::Album, QStringLiteral("New"));
        w->operationQueue()->apply(update);
        QCoreApplication::processEvents();
        w->operationQueue()->undo();
        QCoreApplication::processEvents();
        QCOMPARE(w->selection()->dataTypesByFile().keys(), QList<AudioFile *>({files.at(1)}));
        QCOMPARE(highlightedRows(), "1:" + wholeRow);
    }

    // An undo or redo selects the cells it changed and scrolls them into view; when they are
    // in view already the table stays where it is.
    void changedCellsShown()
    {
        QList<QList<QPair<int, QVariant>>> tags;
        for (int i = 0; i < 80; ++i)
            tags.append({{TagItemType::Title, QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0'))}});
        const QList<AudioFile *> files = addFiles(tags);
        w->tableView()->sortByColumn(0, Qt::AscendingOrder);
        AudioFile *far = files.at(70);
        auto *update = new ModelUpdateOperation(AudioFileSelection(w->model()));
        update->workingTag(far)->setItemValue(TagItemType::Title, QStringLiteral("t70 changed"));
        w->operationQueue()->apply(update);
        QCoreApplication::processEvents();
        QTableView *table = w->tableView();
        const auto shown = [&] {
            const QRect cell = table->visualRect(cellOf(far, Title));
            return !cell.isEmpty() && table->viewport()->rect().contains(cell);
        };
        const QList<AudioFile *> changedCell{far};
        for (bool undo : {true, false, true}) {
            table->scrollToTop();
            QVERIFY(!shown());
            if (undo)
                w->operationQueue()->undo();
            else
                w->operationQueue()->redo();
            QCoreApplication::processEvents();
            QCOMPARE(w->selection()->dataTypesByFile().keys(), changedCell);
            QVERIFY(shown());
        }
        const int scrolled = table->verticalScrollBar()->value();
        w->operationQueue()->redo();
        QCoreApplication::processEvents();
        QVERIFY(shown());
        QCOMPARE(table->verticalScrollBar()->value(), scrolled);
        QCOMPARE(far->combinedTag()->itemText(TagItemType::Title), QStringLiteral("t70 changed"));
    }

    // Switching the command bars replaces one kind by the other without duplicates; an
    // unchanged setting rebuilds nothing.
    void commandBars()
    {
        QVERIFY(w->ribbonBar());
        QVERIFY(!w->classicMenuBar());
        RibbonBar *ribbon = w->ribbonBar();
        w->onSettingsChanged();
        QCOMPARE(w->ribbonBar(), ribbon);
        SettingsStore::setValue(QStringLiteral("appMainWindow/useRibbonBar"), QStringLiteral("false"));
        w->onSettingsChanged();
        QVERIFY(!w->ribbonBar());
        QVERIFY(w->classicMenuBar());
        QCOMPARE(w->menuBar(), w->classicMenuBar());
        const int toolBars = int(w->findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly).size());
        w->onSettingsChanged();
        QCOMPARE(int(w->findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly).size()), toolBars);
        SettingsStore::setValue(QStringLiteral("appMainWindow/useRibbonBar"), QStringLiteral("true"));
        w->onSettingsChanged();
        QVERIFY(w->ribbonBar());
        QVERIFY(!w->classicMenuBar());
        QCOMPARE(w->menuWidget(), w->ribbonBar());
        QVERIFY(w->toolBars().isEmpty());
        // The quick-access buttons are the shared command objects, in their order.
        const QList<QAction *> quick = {
            FileActions::saveAction(),          EditActions::undoAction(),
            EditActions::redoAction(),          FileActions::autoTagAction(),
            FileActions::moveToLibraryAction(), FileActions::copyToLibraryAction()};
        QCOMPARE(w->ribbonBar()->quickAccessActionCount(), int(quick.size()));
        for (int i = 0; i < quick.size(); ++i)
            QCOMPARE(w->ribbonBar()->quickAccessAction(i), quick.at(i));
    }

    // F2 on one title cell opens the editor; typed text and Enter change the title as one
    // undo step, which undo takes back.
    void editInPlace()
    {
        // Enter ends the editor twice over (the view's filter and the editor's own end).
        QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
        const QList<AudioFile *> files =
            addFiles({{{TagItemType::Title, "Old title"}}, {{TagItemType::Title, "x"}}});
        const int steps = int(w->operationQueue()->undoStack().size());
        const QModelIndex cell = cellOf(files.at(0), Title);
        w->tableView()->setFocus();
        selectCells({cell});
        QTest::keyClick(w->tableView(), Qt::Key_F2);
        QLineEdit *line = inPlaceLine(w->tableView(), cell);
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("Old title"));
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("New title"));
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_VERIFY(!w->tableView()->indexWidget(cell));
        QCOMPARE(files.at(0)->combinedTag()->itemTexts(TagItemType::Title), QStringList({"New title"}));
        QCOMPARE(int(w->operationQueue()->undoStack().size()), steps + 1);
        w->operationQueue()->undo();
        QCOMPARE(files.at(0)->combinedTag()->itemTexts(TagItemType::Title), QStringList({"Old title"}));

        // Typing a letter opens the editor with that letter; Escape leaves the value and the queue.
        selectCells({cellOf(files.at(1), Title)});
        QTest::keyClick(w->tableView(), Qt::Key_Z);
        line = inPlaceLine(w->tableView(), cellOf(files.at(1), Title));
        QVERIFY(line);
        QVERIFY2(line->text().endsWith(u'z'), qPrintable(line->text()));
        QTest::keyClick(line, Qt::Key_Escape);
        QTRY_VERIFY(!w->tableView()->indexWidget(cellOf(files.at(1), Title)));
        QCOMPARE(files.at(1)->combinedTag()->itemTexts(TagItemType::Title), QStringList({"x"}));
        QCOMPARE(int(w->operationQueue()->undoStack().size()), steps);

        // Enter without a change finishes without an undo step.
        selectCells({cell});
        QTest::keyClick(w->tableView(), Qt::Key_Return);
        line = inPlaceLine(w->tableView(), cell);
        QVERIFY(line);
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_VERIFY(!w->tableView()->indexWidget(cell));
        QCOMPARE(int(w->operationQueue()->undoStack().size()), steps);
    }

    // Tab in an in-place editor goes on to the next cell that can be edited in place as the
    // columns stand on screen: a moved column where it stands now, a hidden one passed by,
    // on to the next row; Shift+Tab goes back the same way.
    void tabFollowsColumnsOnScreen()
    {
        const QList<AudioFile *> files =
            addFiles({{{TagItemType::Title, "t0"}, {TagItemType::Artist, "a0"}, {TagItemType::Album, "b0"}},
                      {{TagItemType::Title, "t1"}, {TagItemType::Artist, "a1"}, {TagItemType::Album, "b1"}}});
        AudioFileTableView *table = w->tableView();
        QHeaderView *header = table->horizontalHeader();
        const int albumColumn = int(w->model()->dataTypes().indexOf(Album));
        const int artistColumn = int(w->model()->dataTypes().indexOf(Artist));
        const int albumPlace = header->visualIndex(albumColumn);
        const auto restore = qScopeGuard([&] {
            header->moveSection(header->visualIndex(albumColumn), albumPlace);
            table->showColumn(artistColumn);
        });
        header->moveSection(albumPlace, 0);
        table->hideColumn(artistColumn);
        table->setFocus();
        selectCells({cellOf(files.at(0), Album)});
        QTest::keyClick(table, Qt::Key_F2);
        const struct {
            AudioFile *file;
            ModelDataType type;
            Qt::Key key;
        } steps[] = {
            // Album stands first now, then the title; the artist is hidden, the file name and
            // the artwork are not edited in place: the next row's album.
            {files.at(0), Album, Qt::Key_Tab},
            {files.at(0), Title, Qt::Key_Tab},
            {files.at(1), Album, Qt::Key_Backtab},
            {files.at(0), Title, Qt::Key_Backtab},
            {files.at(0), Album, Qt::Key_Escape},
        };
        for (const auto &step : steps) {
            const QModelIndex cell = cellOf(step.file, step.type);
            QTRY_VERIFY2(inPlaceLine(table, cell), qPrintable(step.file->combinedTag()->itemText(TagItemType::Title)
                                                              + QLatin1Char(' ') + dataTypeDisplayName(step.type)));
            QCOMPARE(table->currentIndex(), cell);
            QTest::keyClick(inPlaceLine(table, cell), step.key);
        }
        QTRY_VERIFY(!inPlaceLine(table, cellOf(files.at(0), Album)));
    }

    // Shift+Tab in a cell editor goes back through the cells Tab went through, one by one in
    // reverse, rows with cells of several values among them (those are not edited in place,
    // either way).
    void shiftTabRetracesTab()
    {
        const QList<AudioFile *> files = addFiles({{{TagItemType::Title, "t0"},
                                                    {TagItemType::Artist, "x"},
                                                    {TagItemType::Artist, "y"},
                                                    {TagItemType::Album, "b0"}},
                                                   {{TagItemType::Title, "t1"},
                                                    {TagItemType::Artist, "a1"},
                                                    {TagItemType::Album, "b1"},
                                                    {TagItemType::Album, "b2"}},
                                                   {{TagItemType::Title, "t2"},
                                                    {TagItemType::Title, "t3"},
                                                    {TagItemType::Artist, "a2"},
                                                    {TagItemType::Album, "b3"}}});
        AudioFileTableView *table = w->tableView();
        table->setFocus();
        const QModelIndex start = cellOf(files.at(0), Title);
        selectCells({start});
        QTest::keyClick(table, Qt::Key_F2);
        // Shift+Tab as the keyboard sends it: Backtab with Shift.
        const auto walk = [table](Qt::Key key, Qt::KeyboardModifiers modifiers, int steps) {
            QModelIndexList cells;
            for (int i = 0; i < steps; ++i) {
                const QModelIndex from = table->currentIndex();
                if (!QTest::qWaitFor(
                        [&] { return inPlaceLine(table, from) && inPlaceLine(table, from)->hasFocus(); }))
                    break;
                QTest::keyClick(QApplication::focusWidget(), key, modifiers);
                if (!QTest::qWaitFor([&] { return table->currentIndex() != from; }))
                    break;
                cells.append(table->currentIndex());
            }
            return cells;
        };
        const QModelIndexList forward = walk(Qt::Key_Tab, Qt::NoModifier, 6);
        const QModelIndexList expected{cellOf(files.at(0), Album),  cellOf(files.at(1), Title),
                                       cellOf(files.at(1), Artist), cellOf(files.at(2), Artist),
                                       cellOf(files.at(2), Album),  start};
        QCOMPARE(forward, expected);
        QModelIndexList backward = walk(Qt::Key_Backtab, Qt::ShiftModifier, 6);
        std::reverse(backward.begin(), backward.end());
        QCOMPARE(backward, QModelIndexList({start}) + expected.mid(0, 5));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!inPlaceLine(table, start));
    }

    // After Ctrl+Z and Ctrl+Y the keyboard goes on from the cells they selected: the arrow
    // keys start there, and F2 edits the highlighted file.
    void undoRedoMoveTheKeyboard()
    {
        const QList<AudioFile *> files = addFiles({{{TagItemType::Title, "t0"}, {TagItemType::Album, "b0"}},
                                                   {{TagItemType::Title, "t1"}, {TagItemType::Album, "b1"}},
                                                   {{TagItemType::Title, "t2"}, {TagItemType::Album, "b2"}},
                                                   {{TagItemType::Title, "t3"}, {TagItemType::Album, "b3"}}});
        AudioFileTableView *table = w->tableView();
        table->setFocus();
        const QModelIndex edited = cellOf(files.at(2), Album);
        clickCell(edited);
        QTest::keyClick(table, Qt::Key_F2);
        QLineEdit *line = inPlaceLine(table, edited);
        QVERIFY(line);
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("New"));
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_COMPARE(files.at(2)->combinedTag()->itemText(TagItemType::Album), QStringLiteral("New"));
        // The keyboard elsewhere meanwhile.
        clickCell(cellOf(files.at(0), Title));
        QTRY_COMPARE(table->currentIndex(), cellOf(files.at(0), Title));

        for (QAction *command : {EditActions::undoAction(), EditActions::redoAction()}) {
            QTest::keySequence(table, command->shortcuts().first());
            QTRY_COMPARE(table->selectionModel()->selectedIndexes(), QModelIndexList{edited});
            QCOMPARE(table->currentIndex(), edited);
            // The next row by the arrow key, then back up.
            QTest::keyClick(table, Qt::Key_Down);
            QTRY_COMPARE(table->selectionModel()->selectedIndexes(),
                         QModelIndexList{cellOf(files.at(3), Album)});
            QTest::keyClick(table, Qt::Key_Up);
            QTRY_COMPARE(table->currentIndex(), edited);
        }
        QTest::keyClick(table, Qt::Key_F2);
        line = inPlaceLine(table, edited);
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("New"));
        QTest::keyClick(line, Qt::Key_Escape);
        QTRY_VERIFY(!inPlaceLine(table, edited));
    }

    // A save whose files read back with other values than were set (equal values merged,
    // a picture put beside the files meanwhile) shows them at once, in the table and in the
    // docks, and its report names those files.
    void saveShowsWhatTheFilesHold_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::newRow("an artist given twice") << false;
        QTest::newRow("a picture beside the files") << true;
    }

    void saveShowsWhatTheFilesHold()
    {
        QFETCH(bool, picture);
        const QList<AudioFile *> files =
            addFiles({{{TagItemType::Title, "one"}, {TagItemType::Artist, "A"}},
                      {{TagItemType::Title, "two"}, {TagItemType::Artist, "B"}}});
        auto *update = new ModelUpdateOperation(AudioFileSelection(w->model()));
        if (!picture)
            update->workingTag(files.at(0))->insertItemValue(TagItemType::Artist, QStringLiteral("A"), 1);
        update->workingTag(files.at(1))->setItemValue(TagItemType::Title, QStringLiteral("two, changed"));
        w->operationQueue()->apply(update);
        QStringList covers;
        for (AudioFile *file : files)
            covers.append(QFileInfo(file->filePath()).path() + QStringLiteral("/cover.jpg"));
        const auto removeCovers = qScopeGuard([&covers] {
            for (const QString &cover : std::as_const(covers))
                QFile::remove(cover);
        });
        if (picture) {
            QImage cover(40, 30, QImage::Format_RGB32);
            cover.fill(Qt::red);
            for (const QString &path : std::as_const(covers))
                QVERIFY(cover.save(path));
        }
        const QList<AudioFile *> changed = picture ? files : QList<AudioFile *>{files.at(0)};

        // Keys reach the window in front only.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        AudioFileTableView *table = w->tableView();
        table->setFocus();
        clickCell(cellOf(files.at(0), Title));
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(w->selection()->dataTypesByFile().size(), 2);
        w->multiTagEditorDock()->show();
        w->multiTagEditorDock()->editor->tabs()->setCurrentIndex(0);
        w->artworkDock()->show();
        auto *artists = qobject_cast<LineTagEditorWidget *>([this] {
            for (TagEditorWidget *editor : w->multiTagEditorDock()->editor->tagEditors()) {
                if (editor->itemType() == TagItemType::Artist)
                    return editor;
            }
            return static_cast<TagEditorWidget *>(nullptr);
        }());
        QVERIFY(artists);
        auto *artwork = qobject_cast<ArtworkTagEditorWidget *>(w->artworkDock()->editor());
        QVERIFY(artwork);
        QTRY_COMPARE(artists->rowWidgetCount(), picture ? 1 : 2);
        QCOMPARE(artwork->rows().size(), 0);
        const QModelIndex pictureCell = cellOf(files.at(0), Artwork);
        QVERIFY(!pictureCell.data(Qt::DecorationRole).isValid() && !pictureCell.data().isValid());

        QSignalSpy shownAgain(w->model()->itemModel(), &QAbstractItemModel::dataChanged);
        ShownReports reports;
        QTest::keyClick(table, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(reports.summaries.size(), 1);

        // The report names the files whose values changed, and no other.
        QStringList named;
        for (const auto &[code, text] : std::as_const(reports.messages)) {
            if (code == ValuesChangedBySaveTextId)
                named.append(text);
        }
        QCOMPARE(named.size(), 1);
        for (AudioFile *file : files)
            QCOMPARE(named.first().contains(QDir::toNativeSeparators(file->filePath())),
                     changed.contains(file));
        // The table and the docks show it without the files read again.
        const auto repainted = [&](const QModelIndex &cell) {
            for (const QList<QVariant> &signal : std::as_const(shownAgain)) {
                const auto topLeft = signal.at(0).value<QModelIndex>();
                const auto bottomRight = signal.at(1).value<QModelIndex>();
                if (topLeft.row() <= cell.row() && cell.row() <= bottomRight.row()
                    && topLeft.column() <= cell.column() && cell.column() <= bottomRight.column())
                    return true;
            }
            return false;
        };
        QCOMPARE(files.at(0)->combinedTag()->itemTexts(TagItemType::Artist), QStringList{"A"});
        QTRY_COMPARE(artists->rowWidgetCount(), 1);
        if (picture) {
            QVERIFY(repainted(pictureCell));
            QVERIFY(pictureCell.data(Qt::DecorationRole).isValid() || pictureCell.data().isValid());
            QTRY_COMPARE(artwork->rows().size(), 1);
        } else {
            // The artist is one value again: edited in place.
            QVERIFY(repainted(cellOf(files.at(0), Artist)));
            QVERIFY(w->model()->isEditable(cellOf(files.at(0), Artist)));
        }
    }

    // Replace all in a column of cells with several values reaches each value, and the count
    // is that of the cells changed.
    void replaceAllInEveryValue()
    {
        const QList<AudioFile *> files = addFiles(
            {{{TagItemType::Title, "one"}, {TagItemType::Artist, "Simon"}, {TagItemType::Artist, "AC/DC"}},
             {{TagItemType::Title, "two"}, {TagItemType::Artist, "AC/DC"}},
             {{TagItemType::Title, "three"},
              {TagItemType::Artist, "x"},
              {TagItemType::Artist, "y"},
              {TagItemType::Artist, "AC/DC"}},
             {{TagItemType::Title, "four"}, {TagItemType::Artist, "Other"}}});
        FindReplaceDialog *dialog = openFindDialog(true);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findEdit, QStringLiteral("AC/DC"));
        QTest::keyClicks(dialog->replacementEdit, QStringLiteral("ACDC"));
        QString report;
        onNextModal([&report](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return false;
            report = box->text();
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        QTest::mouseClick(dialog->replaceAllButton, Qt::LeftButton);
        QTRY_VERIFY(!report.isEmpty());
        QVERIFY2(report.startsWith(QStringLiteral("3 cells")), qPrintable(report));
        QTest::keyClick(dialog->findEdit, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        const auto artists = [&files](int file) {
            return files.at(file)->combinedTag()->itemTexts(TagItemType::Artist);
        };
        QCOMPARE(artists(0), QStringList({"Simon", "ACDC"}));
        QCOMPARE(artists(1), QStringList({"ACDC"}));
        QCOMPARE(artists(2), QStringList({"x", "y", "ACDC"}));
        QCOMPARE(artists(3), QStringList({"Other"}));
    }

    // Which request is served how: one editable text cell in place; a cell holding two
    // values, or cells of one tag column, in the single-tag dialog; anything else in the
    // multi-tag dialog, which typing never opens.
    void editRouting_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("cells");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("typingServed");
        QTest::newRow("text cell") << 0 << 1 << true << true;
        QTest::newRow("multi-value cell") << 1 << 1 << false << true;
        QTest::newRow("two text cells") << 0 << 2 << false << true;
        QTest::newRow("artwork cell")
            << 4 << 1 << false << true; // the artwork editor in the single-tag dialog
        QTest::newRow("file name") << 3 << 1 << false << false;
    }

    void editRouting()
    {
        QFETCH(int, column);
        QFETCH(int, cells);
        QFETCH(bool, inPlace);
        QFETCH(bool, typingServed);
        const QList<AudioFile *> files =
            addFiles({{{TagItemType::Title, "a"}, {TagItemType::Artist, "x"}, {TagItemType::Artist, "y"}},
                      {{TagItemType::Title, "b"}}});
        const ModelDataType type = w->model()->dataTypes().at(column);
        QModelIndexList selected{cellOf(files.at(0), type)};
        if (cells == 2)
            selected.append(cellOf(files.at(1), type));
        selectCells(selected);
        if (cells == 1)
            QCOMPARE(w->model()->isEditable(selected.first()), inPlace);
        QStringList dialogs;
        if (!inPlace)
            answerNextModal(QMessageBox::Cancel, &dialogs);
        QVERIFY(w->tableView()->edit(selected.first(), QAbstractItemView::AllEditTriggers, nullptr));
        QCOMPARE(w->tableView()->indexWidget(selected.first()) != nullptr, inPlace);
        QCOMPARE(dialogs.size(), inPlace ? 0 : 1);
        if (QLineEdit *line = inPlaceLine(w->tableView(), selected.first()))
            QTest::keyClick(line, Qt::Key_Escape);
        QTRY_VERIFY(!w->tableView()->indexWidget(selected.first()));
        if (!inPlace) {
            if (typingServed)
                answerNextModal(QMessageBox::Cancel, &dialogs);
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QCOMPARE(w->tableView()->edit(selected.first(), QAbstractItemView::AnyKeyPressed, &key),
                     typingServed);
            QCOMPARE(dialogs.size(), typingServed ? 2 : 1);
        }
    }

    // Files and folders dropped in one gesture or within 100 ms are opened as one batch:
    // one insert on the undo queue.
    void dropBatch()
    {
        // The hint after a load is autoTaggerHint's subject.
        SettingsStore::setValue(QStringLiteral("showHints/showAutoTaggerHint"), QStringLiteral("false"));
        const QString a = factory->copyFixture(QStringLiteral("drop/a.mp3"));
        const QString b = factory->copyFixture(QStringLiteral("drop/b.mp3"));
        const QString sub = factory->copyFixture(QStringLiteral("drop/folder/sub/c.mp3"));
        Q_UNUSED(sub)
        QSignalSpy spy(w->tableView(), &AudioFileTableView::dragAndDrop);
        const int steps = int(w->operationQueue()->undoStack().size());
        QWidget *viewport = w->tableView()->viewport();
        auto drop = [viewport](const QList<QUrl> &urls) {
            QMimeData data;
            data.setUrls(urls);
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &enter);
            const bool accepted = enter.isAccepted();
            QDropEvent dropEvent(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &dropEvent);
            return accepted;
        };
        QVERIFY(drop({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}));
        QVERIFY(drop({QUrl::fromLocalFile(factory->folder() + QStringLiteral("/drop/folder"))}));
        drop({QUrl(QStringLiteral("https://example.org/x.mp3"))});
        QCOMPARE(spy.size(), 0);
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toStringList().size(), 3);
        QTRY_COMPARE(w->model()->audioFiles().size(), 3);
        QCOMPARE(int(w->operationQueue()->undoStack().size()), steps + 1);

        // Only non-local URLs: nothing is handed on.
        drop({QUrl(QStringLiteral("https://example.org/y.mp3"))});
        QTest::qWait(AudioFileTableView::DropBatchMs * 2);
        QCOMPARE(spy.size(), 1);

        // A name that is not valid UTF-8 is handed on as its bytes, not as the text that names
        // the file spelled with U+FFFD beside it; the load reports it (its dialog is closed).
        const QByteArray named = QFile::encodeName(factory->folder()) + "/drop/Caf\xe9.mp3";
        const QString twin = factory->folder() + QStringLiteral("/drop/Caf\uFFFD.mp3");
        QVERIFY(QFile::copy(a, twin));
        QVERIFY(writeBytes(named, fileBytes(a)));
        const int loaded = int(w->model()->audioFiles().size());
        QStringList reports;
        answerNextModal(QMessageBox::Close, &reports, 10000);
        drop({QUrl::fromEncoded("file://" + named.toPercentEncoding("/"))});
        QTRY_COMPARE(spy.size(), 2);
        QCOMPARE(spy.last().at(0).toStringList(), QStringList());
        QCOMPARE(spy.last().at(1).value<QList<QByteArray>>(), QList<QByteArray>{named});
        QTRY_COMPARE(reports.size(), 1);
        QCOMPARE(int(w->model()->audioFiles().size()), loaded);
        // Beyond what QTemporaryDir can remove.
        QCOMPARE(::unlink(named.constData()), 0);
    }

    // Closing with unsaved files asks once with their number: Cancel keeps the window,
    // Discard closes without writing, Save writes and closes. The layout is stored.
    void closeQuestion()
    {
        const QList<AudioFile *> files =
            addFiles({{{TagItemType::Title, "a"}}, {{TagItemType::Title, "b"}}, {{TagItemType::Title, "c"}}});
        auto *update = new ModelUpdateOperation(AudioFileSelection(w->model()));
        for (AudioFile *file : files)
            update->workingTag(file)->setItemValue(TagItemType::Title, QStringLiteral("changed"));
        w->operationQueue()->apply(update);
        QCOMPARE(w->modifiedSelectionTracker()->modifiedSelection().dataTypesByFile().size(), 3);
        QFile first(files.at(0)->filePath());
        QVERIFY(first.open(QIODevice::ReadOnly));
        const QByteArray before = first.readAll();
        first.close();

        QStringList asked;
        answerNextModal(QMessageBox::Cancel, &asked);
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(asked, QStringList({"3 files have unsaved changes. Save them before closing?"}));

        SettingsStore::remove(QStringLiteral("appMainWindow/windowState"));
        answerNextModal(QMessageBox::Discard, &asked);
        QVERIFY(w->close());
        QCOMPARE(asked.size(), 2);
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), before);
        first.close();
        QVERIFY(!SettingsStore::value(QStringLiteral("appMainWindow/windowState")).isEmpty());
        QVERIFY(QFile::exists(w->settingsFilePath()));

        w->showMaximized();
        answerNextModal(QMessageBox::Save, &asked);
        QVERIFY(w->close());
        QCOMPARE(asked.size(), 3);
        QVERIFY(w->modifiedSelectionTracker()->modifiedSelection().isEmpty());
        QVERIFY(first.open(QIODevice::ReadOnly));
        QVERIFY(first.readAll() != before);
        first.close();

        // Unsaved changes only in files removed from the table ask nothing.
        w->showMaximized();
        auto *again = new ModelUpdateOperation(AudioFileSelection(w->model()));
        again->workingTag(files.at(1))->setItemValue(TagItemType::Title, QStringLiteral("again"));
        w->operationQueue()->apply(again);
        w->model()->modelData()->removeAudioFiles({files.at(1)});
        QVERIFY(w->close());
        QCOMPARE(asked.size(), 3);
        w->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    // Save all cancelled in its progress dialog, by Escape or its Cancel button: a report
    // names the files saved and those left unsaved, which keep their modified marks.
    void saveAllCancelled_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Escape") << true;
        QTest::newRow("Cancel button") << false;
    }

    void saveAllCancelled()
    {
        QFETCH(bool, byKey);
        // Enough files that the save is still running when the dialog is answered.
        const int n = 600;
        const QList<AudioFile *> files = addModified(n);
        ModifiedSelectionTracker *tracker = w->modifiedSelectionTracker();
        QCOMPARE(tracker->modifiedSelection().dataTypesByFile().size(), n);

        const auto restoreDelay = showProgressAtOnce();
        QStringList reports;
        bool cancelled = false;
        onNextModal([&](QWidget *modal) {
            auto *progress = qobject_cast<ProgressDialog *>(modal);
            if (!progress || !progress->isVisible())
                return false;
            if (byKey) {
                QTest::keyClick(progress, Qt::Key_Escape);
            } else {
                for (QPushButton *button : progress->findChildren<QPushButton *>()) {
                    if (button->isVisible() && button->text() == QLatin1String("Cancel"))
                        QTest::mouseClick(button, Qt::LeftButton);
                }
            }
            cancelled = true;
            onNextModal([&reports](QWidget *next) {
                auto *dialog = qobject_cast<LogMessageDialog *>(next);
                if (!dialog)
                    return false;
                reports.append(dialog->messageWidget->summaryText());
                dialog->accept();
                return true;
            });
            return true;
        });
        QToolButton *saveAll = saveAllButton();
        QVERIFY(saveAll);
        QTest::mouseClick(saveAll, Qt::LeftButton);
        QVERIFY(cancelled);
        QTRY_COMPARE(reports.size(), 1);

        const int unsaved = int(tracker->modifiedSelection().dataTypesByFile().size());
        const int saved = n - unsaved;
        QVERIFY2(unsaved > 0, "the save ended before the cancel");
        const QString expected = saved == 1
            ? QStringLiteral("Saving was canceled: 1 file saved, %1 left unsaved").arg(unsaved)
            : QStringLiteral("Saving was canceled: %1 files saved, %2 left unsaved").arg(saved).arg(unsaved);
        QCOMPARE(reports.first(), expected);
        // The marks left are those of the files whose title on disk is not the new one.
        for (AudioFile *file : files) {
            AudioFile onDisk(file->filePath());
            onDisk.readTags(0, true);
            const bool written =
                onDisk.tag(0) && onDisk.tag(0)->itemText(TagItemType::Title) == QLatin1String("changed");
            QCOMPARE(tracker->modifiedSelection().dataTypesByFile().contains(file), !written);
        }
    }

    // Closing the window with unsaved files, Save in the question and Escape in the save's
    // progress, all by keys: the window stays open, one report names the files saved and those
    // left unsaved, and those keep their modified marks.
    void closeSaveCancelled()
    {
        // Enough files that the save is still running when Escape comes.
        const int n = 600;
        const QList<AudioFile *> files = addModified(n);
        ModifiedSelectionTracker *tracker = w->modifiedSelectionTracker();
        QCOMPARE(tracker->modifiedSelection().dataTypesByFile().size(), n);
        const auto reopen = qScopeGuard([this] {
            if (!w->isVisible())
                w->showMaximized();
        });

        const auto restoreDelay = showProgressAtOnce();
        ShownReports reports;
        const auto answers = std::make_shared<Answers>();
        const auto end = qScopeGuard([answers] { answers->ended = true; });
        answerQuestionByKey(answers, true); // Save
        // As the window manager's close button asks.
        QVERIFY(!w->windowHandle()->close());
        QCOMPARE(answers->asked, QStringList({"600 files have unsaved changes. Save them before closing?"}));
        QVERIFY(answers->cancelled);
        QVERIFY(w->isVisible());

        const int unsaved = int(tracker->modifiedSelection().dataTypesByFile().size());
        QVERIFY2(unsaved > 0, "the save ended before the cancel");
        QCOMPARE(reports.summaries, QStringList({cancelledReport(n - unsaved, unsaved)}));
        for (AudioFile *file : files) {
            QCOMPARE(tracker->modifiedSelection().dataTypesByFile().contains(file),
                     !titleOnDiskIs(file, QStringLiteral("changed")));
        }
    }

    // The window's close button pressed while a save runs: the close waits for the save, whose
    // progress says so, and the window closes once the save and its report have ended, every
    // file saved.
    void closeDuringSave()
    {
        const int n = 600;
        const QList<AudioFile *> files = addModified(n);
        ModifiedSelectionTracker *tracker = w->modifiedSelectionTracker();
        const auto reopen = qScopeGuard([this] {
            if (!w->isVisible())
                w->showMaximized();
        });
        const auto restoreDelay = showProgressAtOnce();
        bool closeRefused = false;
        bool stillOpen = false;
        QString note;
        QString report;
        onNextModal([&](QWidget *modal) {
            auto *progress = qobject_cast<ProgressDialog *>(modal);
            if (!progress || !progress->isVisible())
                return false;
            // As the window manager's close button asks.
            closeRefused = !w->windowHandle()->close();
            note = progress->noteLabel->isVisible() ? progress->noteLabel->text() : QString();
            // Save all reports what it saved; the window closes once the report is read.
            onNextModal([&](QWidget *next) {
                auto *dialog = qobject_cast<LogMessageDialog *>(next);
                if (!dialog || !dialog->isVisible())
                    return false;
                report = dialog->messageWidget->summaryText();
                stillOpen = w->isVisible();
                dialog->accept();
                return true;
            });
            return true;
        });
        QToolButton *saveAll = saveAllButton();
        QVERIFY(saveAll);
        QTest::mouseClick(saveAll, Qt::LeftButton);
        QVERIFY(closeRefused);
        QCOMPARE(note, QStringLiteral("The window closes once this has finished"));
        QTRY_COMPARE(report, QStringLiteral("600 files saved"));
        QVERIFY(stillOpen);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 20000);
        QVERIFY(tracker->modifiedSelection().dataTypesByFile().isEmpty());
        for (AudioFile *file : {files.first(), files.last()})
            QVERIFY(titleOnDiskIs(file, QStringLiteral("changed")));
    }

    // The save offered before the rename and the move or copy to a folder, when a file
    // cannot be written or the save is cancelled: its report shows once, and the dialog
    // stays open with nothing renamed or moved.
    void saveBeforeNamingReportedOnce_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("rename, a file write-protected") << "rename" << false;
        QTest::newRow("move, a file write-protected") << "move" << false;
        QTest::newRow("copy, a file write-protected") << "copy" << false;
        QTest::newRow("rename, save cancelled") << "rename" << true;
        QTest::newRow("move, save cancelled") << "move" << true;
    }

    void saveBeforeNamingReportedOnce()
    {
        QFETCH(QString, command);
        QFETCH(bool, cancel);
        const int n = cancel ? 600 : 3;
        const QList<AudioFile *> files = addModified(n);
        QStringList paths;
        for (AudioFile *file : files)
            paths.append(file->filePath());
        const QString locked = files.at(1)->filePath();
        if (!cancel && !makeImmutable(locked, true))
            MELO_SKIP_TOOL("chattr +i is not available here");
        const auto unlock = qScopeGuard([&] {
            if (!cancel)
                makeImmutable(locked, false);
        });
        w->tableView()->selectAll();
        QCoreApplication::processEvents(); // the queued selection update
        const QString out = factory->folder() + QStringLiteral("/out");
        QAction *action = command == QLatin1String("rename") ? ToolsActions::renameAction()
            : command == QLatin1String("move")               ? ToolsActions::moveToFolderAction()
                                                             : ToolsActions::copyToFolderAction();
        QVERIFY(action->isEnabled());

        const auto restoreDelay = showProgressAtOnce();
        ShownReports reports;
        const auto answers = std::make_shared<Answers>();
        const auto end = qScopeGuard([answers] { answers->ended = true; });
        onNextModal([answers, out, cancel](QWidget *modal) {
            if (answers->ended)
                return true;
            auto *dialog = qobject_cast<NamingDialog *>(modal);
            if (!dialog || !dialog->isVisible())
                return false;
            if (QPushButton *ok = readyNamingDialog(dialog, QStringLiteral("%title% renamed"), out)) {
                answerQuestionByKey(answers, cancel); // Save
                QTest::mouseClick(ok, Qt::LeftButton);
                answers->stayed = dialog->isVisible();
            }
            dialog->reject();
            return true;
        });
        action->trigger();

        QCOMPARE(answers->asked.size(), 1);
        QVERIFY(answers->stayed);
        QCOMPARE(reports.summaries.size(), 1);
        ModifiedSelectionTracker *tracker = w->modifiedSelectionTracker();
        if (cancel) {
            QVERIFY(answers->cancelled);
            const int unsaved = int(tracker->modifiedSelection().dataTypesByFile().size());
            QVERIFY2(unsaved > 0, "the save ended before the cancel");
            QCOMPARE(reports.summaries.first(), cancelledReport(n - unsaved, unsaved));
        } else {
            QVERIFY2(reports.summaries.first().startsWith(QStringLiteral("1 of 3 files could not be saved")),
                     qPrintable(reports.summaries.first()));
            QCOMPARE(tracker->modifiedSelection().dataTypesByFile().keys(),
                     QList<AudioFile *>({files.at(1)}));
        }
        for (int i = 0; i < n; ++i)
            QCOMPARE(files.at(i)->filePath(), paths.at(i));
        QVERIFY(!QFileInfo::exists(out));
    }

    // A save that went through with a warning (a file with a second name, written in place
    // under a roll-back journal while its audio moved) shows its report wherever it ran: before the window closes, before
    // a rename or a move, and by the save command's shortcut.
    void saveWarningShownEverywhere_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("close") << "close";
        QTest::newRow("rename") << "rename";
        QTest::newRow("move") << "move";
        QTest::newRow("save command") << "save";
    }
    void saveWarningShownEverywhere()
    {
        QFETCH(QString, path);
        AudioFile *file = addFiles({{{TagItemType::Title, "a"}}}).first();
        QString second = file->filePath();
        second.insert(second.size() - 4, QStringLiteral("-second"));
        QVERIFY(::link(QFile::encodeName(file->filePath()).constData(), QFile::encodeName(second).constData())
                == 0);
        const auto unlink = qScopeGuard([second] { QFile::remove(second); });
        // Past the tag's padding: the audio moves.
        const QString title(5000, u'w');
        auto *update = new ModelUpdateOperation(AudioFileSelection(w->model()));
        update->workingTag(file)->setItemValue(TagItemType::Title, title);
        w->operationQueue()->apply(update);
        const auto reopen = qScopeGuard([this] {
            if (!w->isVisible()) {
                w->showMaximized();
                QVERIFY(QTest::qWaitForWindowExposed(w));
            }
        });
        w->tableView()->selectAll();
        QCoreApplication::processEvents(); // the queued selection update

        ShownReports reports;
        const auto answers = std::make_shared<Answers>();
        const auto end = qScopeGuard([answers] { answers->ended = true; });
        const QString out = factory->folder() + QStringLiteral("/moved");
        if (path == u"close") {
            answerQuestionByKey(answers, false); // Save
            QVERIFY(w->windowHandle()->close());
        } else if (path == u"save") {
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            w->tableView()->setFocus();
            QTest::keySequence(w->tableView(), FileActions::saveAction()->shortcut());
        } else {
            onNextModal([answers, out](QWidget *modal) {
                if (answers->ended)
                    return true;
                auto *dialog = qobject_cast<NamingDialog *>(modal);
                if (!dialog || !dialog->isVisible())
                    return false;
                const QPointer<NamingDialog> guard(dialog);
                if (QPushButton *ok = readyNamingDialog(dialog, QStringLiteral("renamed"), out)) {
                    answerQuestionByKey(answers, false); // Save
                    QTest::mouseClick(ok, Qt::LeftButton);
                }
                if (guard && guard->isVisible())
                    guard->reject();
                return true;
            });
            (path == u"rename" ? ToolsActions::renameAction() : ToolsActions::moveToFolderAction())
                ->trigger();
        }
        QTRY_VERIFY(!reports.summaries.isEmpty());
        if (path != u"save")
            QCOMPARE(answers->asked.size(), 1);
        QVERIFY2(reports.summaries.first().startsWith(
                     QStringLiteral("1 file was saved, but warnings were logged meanwhile: ")),
                 qPrintable(reports.summaries.first()));
        QVERIFY(std::any_of(reports.messages.cbegin(), reports.messages.cend(),
                            [](const QPair<quint32, QString> &message) {
                                return message.first == FileMovedInPlaceJournalledTextId;
                            }));
        // Written in place: the second name shows the save (the first may be renamed or moved).
        const std::unique_ptr<AudioFile> throughSecond(new AudioFile(second));
        QVERIFY(titleOnDiskIs(throughSecond.get(), title));
        QVERIFY(w->modifiedSelectionTracker()->modifiedSelection().isEmpty());
    }

    // The layout stored at the close comes back: a dock hidden then is hidden again.
    void windowStateRoundTrip()
    {
        w->logDock()->hide();
        QVERIFY(w->close());
        const QString stored = SettingsStore::value(QStringLiteral("appMainWindow/windowState"));
        w->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->logDock()->show();
        QVERIFY(w->restoreState(fromBase64Url(stored), AppMainWindow::WindowStateVersion));
        QVERIFY(w->logDock()->isHidden());
        w->logDock()->show();
        QVERIFY(!w->logDock()->isHidden());
    }

    // The log dock filters by level at once; saved and copied text hold every message.
    void logDockFilters()
    {
        LogDockWidget *dock = w->logDock();
        // Its tool bar and table are drawn inside the dock, not in a window of their own;
        // so are those of every dock built around a main window of its own.
        QCOMPARE(dock->logTable->window(), static_cast<QWidget *>(w));
        for (QMainWindow *inner : w->findChildren<QMainWindow *>())
            QVERIFY2(!inner->isWindow(), qPrintable(inner->parentWidget()->metaObject()->className()));
        w->logger()->clear();
        Logger::warning(NotReplaceableTextId, {QStringLiteral("W")});
        Logger::info(FindQueryTitleTextId, {QStringLiteral("I")});
        dock->logTable->refresh();
        QCOMPARE(dock->logTable->rowCount(), 2);
        dock->warningsAction->trigger();
        QCOMPARE(dock->logTable->rowCount(), 1);
        const QStringList lines = dock->messagesText().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).contains(QStringLiteral("[WARNING] W is a file or audio property")));
        QVERIFY(lines.at(1).contains(QStringLiteral("[INFO] Find \"I\"")));
        dock->warningsAction->trigger();
        QCOMPARE(dock->logTable->rowCount(), 2);

        answerNextModal(QMessageBox::No);
        dock->clearAction->trigger();
        QCOMPARE(w->logger()->messages().size(), 2);
        answerNextModal(QMessageBox::Yes);
        dock->clearAction->trigger();
        QVERIFY(w->logger()->messages().isEmpty());
        QVERIFY(dock->messagesText().isEmpty());
    }

    // The log dock keeps its place as the log fills (a load on a share logs a line per file
    // that failed): it does not grow over the file table.
    void logDockKeepsItsSize()
    {
        LogDockWidget *dock = w->logDock();
        dock->show();
        dock->raise();
        QCoreApplication::processEvents();
        const int before = dock->height();
        const int table = w->tableView()->height();
        for (int i = 0; i < 300; ++i)
            Logger::warning(NotReplaceableTextId, {QStringLiteral("W%1").arg(i)});
        dock->logTable->refresh();
        QCOMPARE(dock->logTable->rowCount(), 250);
        QTest::qWait(50);
        QCoreApplication::processEvents();
        QCOMPARE(dock->height(), before);
        QCOMPARE(w->tableView()->height(), table);
        w->logger()->clear();
    }

    // Picking a browse node narrows the table to the files under it; the root shows all.
    void displayFilter()
    {
        addFiles({{{TagItemType::Title, "a1"}, {TagItemType::Artist, "A"}, {TagItemType::Album, "X"}},
                  {{TagItemType::Title, "a2"}, {TagItemType::Artist, "A"}, {TagItemType::Album, "X"}},
                  {{TagItemType::Title, "a3"}, {TagItemType::Artist, "A"}, {TagItemType::Album, "X"}},
                  {{TagItemType::Title, "a4"}, {TagItemType::Artist, "A"}, {TagItemType::Album, "X"}},
                  {{TagItemType::Title, "b1"}, {TagItemType::Artist, "B"}, {TagItemType::Album, "Y"}}});
        DisplayFilterDockWidget *dock = w->displayFilterDock();
        QCOMPARE(w->model()->audioFiles().size(), 5);
        QCOMPARE(dock->currentPath(), QStringList({AudioFileModelData::rootName()}));
        QTreeWidgetItem *root = dock->tree->topLevelItem(0);
        QVERIFY(root);
        QTreeWidgetItem *albumX = nullptr;
        for (QTreeWidgetItemIterator it(dock->tree); *it; ++it) {
            if ((*it)->text(0) == QLatin1String("X"))
                albumX = *it;
        }
        QVERIFY(albumX);
        dock->tree->setCurrentItem(albumX);
        QCOMPARE(w->model()->audioFiles().size(), 4);
        QCOMPARE(w->model()->modelData()->path(), dock->currentPath());
        QVERIFY(!dock->setPath({QStringLiteral("no such node")}));
        QCOMPARE(dock->tree->currentItem(), albumX);
        QCOMPARE(w->model()->audioFiles().size(), 4);
        dock->tree->setCurrentItem(root);
        QCOMPARE(w->model()->audioFiles().size(), 5);
    }

    // The tree is built again after every change of the files' groups: a node the user
    // collapsed stays collapsed, the others and new ones are expanded.
    void displayFilterKeepsCollapsedNodes()
    {
        const auto album = [](const char *artist, const char *name) {
            QList<QList<QPair<int, QVariant>>> tracks;
            for (int i = 0; i < 4; ++i)
                tracks.append({{TagItemType::Title, QString::number(i)}, {TagItemType::Artist, artist},
                               {TagItemType::Album, name}});
            return tracks;
        };
        addFiles(album("A", "X") + album("B", "Y"));
        DisplayFilterDockWidget *dock = w->displayFilterDock();
        const auto item = [dock](const QString &text) -> QTreeWidgetItem * {
            for (QTreeWidgetItemIterator it(dock->tree); *it; ++it) {
                if ((*it)->text(0) == text)
                    return *it;
            }
            return nullptr;
        };
        QTreeWidgetItem *artistA = item(QStringLiteral("A"));
        QVERIFY(artistA && artistA->childCount() == 1 && artistA->isExpanded());
        dock->show();
        dock->raise();
        dock->tree->setFocus();
        dock->tree->setCurrentItem(artistA);
        QTest::keyClick(dock->tree, Qt::Key_Left);
        QVERIFY(!artistA->isExpanded());

        addFiles(album("C", "Z"));
        QVERIFY(item(QStringLiteral("C")));
        QVERIFY(!item(QStringLiteral("A"))->isExpanded());
        for (const QString &text : {QStringLiteral("All files"), QStringLiteral("B"), QStringLiteral("C")})
            QVERIFY2(item(text)->isExpanded(), qPrintable(text));
        QVERIFY(item(QStringLiteral("Y"))->parent()->isExpanded());
        QCOMPARE(dock->tree->currentItem()->data(0, Qt::UserRole).toStringList(), dock->currentPath());
        QCOMPARE(dock->currentPath(), w->model()->modelData()->path());
    }

    // The find and replace dialog follows the table's selection and the search handler's
    // query while it stays open.
    void findReplaceDialogFollows()
    {
        const QList<AudioFile *> files = addFiles(
            {{{TagItemType::Title, "one"}}, {{TagItemType::Title, "two"}}, {{TagItemType::Title, "three"}}});
        w->tableView()->clearSelection();
        QCoreApplication::processEvents();
        FindReplaceDialog *dialog = openFindDialog(false);
        QVERIFY(dialog);
        QCOMPARE(dialog->parentWidget(), static_cast<QWidget *>(w));
        QRadioButton *all = dialog->scopeButtons.at(FindReplaceOptions::AllFiles);
        QRadioButton *selectedFiles = dialog->scopeButtons.at(FindReplaceOptions::SelectedFiles);
        QRadioButton *selectedCells = dialog->scopeButtons.at(FindReplaceOptions::SelectedCells);
        QRadioButton *previous = dialog->scopeButtons.at(FindReplaceOptions::PreviousScope);
        QVERIFY(!selectedFiles->isEnabled() && !selectedCells->isEnabled());

        // A selection made while the dialog is open offers the selection scopes.
        clickCell(cellOf(files.at(1), Title));
        QVERIFY(selectedFiles->isEnabled() && selectedCells->isEnabled());
        click(selectedCells);
        QTest::keyClicks(dialog->findEdit, QStringLiteral("t"));
        click(dialog->findButton);
        QVERIFY(previous->isEnabled() && previous->isChecked());

        // The dock's Stop drops the query: the previous scope has nothing left to search.
        QVERIFY(FindReplaceDockWidget::stopAction()->isEnabled());
        FindReplaceDockWidget::stopAction()->trigger();
        QVERIFY(!previous->isEnabled());
        QVERIFY(all->isChecked());

        // An emptied selection takes the selection scopes away.
        clickCell(cellOf(files.at(0), Title));
        click(selectedCells);
        QVERIFY(selectedCells->isChecked());
        w->tableView()->clearSelection();
        QCoreApplication::processEvents();
        QVERIFY(!selectedCells->isEnabled());
        QVERIFY(all->isChecked());
        QTest::keyClick(dialog->findEdit, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
    }

    // The buttons stay where they are while the dialog's messages come and go, and the
    // result box of Replace all belongs to the dialog, which keeps the focus after it.
    void findReplaceDialogStill()
    {
        addFiles({{{TagItemType::Title, "Old one"}}, {{TagItemType::Title, "Old two"}}});
        FindReplaceDialog *dialog = openFindDialog(true);
        QVERIFY(dialog);
        QVERIFY(dialog->replaceAllButton->isVisible());
        QVERIFY(!dialog->replaceAllButton->isEnabled());
        const QPoint replaceAllAt = dialog->replaceAllButton->mapTo(dialog, QPoint(0, 0));
        const QSize size = dialog->size();
        QTest::keyClicks(dialog->findEdit, QStringLiteral("O"));
        QCoreApplication::processEvents();
        QVERIFY(dialog->replaceAllButton->isEnabled());
        QCOMPARE(dialog->replaceAllButton->mapTo(dialog, QPoint(0, 0)), replaceAllAt);
        QCOMPARE(dialog->size(), size);
        // The expression's hint with its error.
        click(dialog->regularExpressionBox);
        QTest::keyClicks(dialog->findEdit, QStringLiteral("("));
        QCoreApplication::processEvents();
        QVERIFY(!dialog->replaceAllButton->isEnabled());
        QCOMPARE(dialog->replaceAllButton->mapTo(dialog, QPoint(0, 0)), replaceAllAt);
        QCOMPARE(dialog->size(), size);
        click(dialog->regularExpressionBox);
        QTest::keyClick(dialog->findEdit, Qt::Key_Backspace);

        QTest::keyClicks(dialog->replacementEdit, QStringLiteral("New"));
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QWidget *boxParent = nullptr;
        QString report;
        onNextModal([&boxParent, &report](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return false;
            boxParent = box->parentWidget();
            report = box->text();
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        QTest::mouseClick(dialog->replaceAllButton, Qt::LeftButton);
        QTRY_VERIFY(boxParent);
        QCOMPARE(boxParent, static_cast<QWidget *>(dialog));
        QVERIFY2(report.startsWith(QStringLiteral("2 ")), qPrintable(report));
        QVERIFY(dialog->isVisible());
        QTest::keyClick(dialog->findEdit, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
    }

    // Find all shows the results' dock and brings it in front, whether it was closed or
    // behind the log's tab.
    void findAllShowsDock_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("closed") << true;
        QTest::newRow("behind the log") << false;
    }
    void findAllShowsDock()
    {
        QFETCH(bool, closed);
        addFiles({{{TagItemType::Title, "red"}}, {{TagItemType::Title, "blue"}}});
        FindReplaceDockWidget *dock = w->findReplaceDock();
        if (closed) {
            dock->close();
        } else {
            dock->show();
            w->logDock()->show();
            w->logDock()->raise();
        }
        QCoreApplication::processEvents();
        QVERIFY(dock->visibleRegion().isEmpty());
        // Through the command: in this offscreen test the window's shortcuts stop reaching
        // their commands after a Find all.
        FindReplaceDialog *dialog = openFindDialog(false, false);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findEdit, QStringLiteral("red"));
        click(dialog->findAllButton);
        QVERIFY(!dialog->isVisible());
        QVERIFY(dock->isVisible());
        QTRY_VERIFY(!dock->visibleRegion().isEmpty());
        QCOMPARE(dock->resultTable->rowCount(), 1);
        FindReplaceDockWidget::stopAction()->trigger();
    }

    // The artwork editor's commands are a menu and a ribbon page between Edit and Tools; they
    // act on the selected files through the artwork dock's editor, also with the dock closed.
    void artworkCommands()
    {
        auto *editor = qobject_cast<ArtworkTagEditorWidget *>(w->artworkDock()->editor());
        QVERIFY(editor);
        QCOMPARE(w->actionTree()->childTrees.at(2)->title, QStringLiteral("Edit"));
        QCOMPARE(w->actionTree()->childTrees.at(3), editor->actionTree());
        QCOMPARE(w->actionTree()->childTrees.at(4)->title, QStringLiteral("Tools"));
        QVERIFY(w->ribbonBar());
        QStringList pages;
        for (int i = 0; i < w->ribbonBar()->pageCount(); ++i)
            pages.append(w->ribbonBar()->page(i)->title());
        QCOMPARE(pages, (QStringList{"File", "Edit", "Artwork", "Tools", "View"}));

        SettingsStore::setValue(QStringLiteral("appMainWindow/useRibbonBar"), QStringLiteral("false"));
        w->onSettingsChanged();
        const auto restore = qScopeGuard([this] {
            SettingsStore::setValue(QStringLiteral("appMainWindow/useRibbonBar"), QStringLiteral("true"));
            w->onSettingsChanged();
            w->artworkDock()->show();
        });
        QMenuBar *bar = w->classicMenuBar();
        QVERIFY(bar);
        QStringList menus;
        QAction *artworkMenu = nullptr;
        for (QAction *action : bar->actions()) {
            menus.append(action->text().remove(u'&'));
            if (menus.last() == QLatin1String("Artwork"))
                artworkMenu = action;
        }
        QVERIFY2(menus.indexOf(QStringLiteral("Artwork")) == menus.indexOf(QStringLiteral("Edit")) + 1,
                 qPrintable(menus.join(u' ')));
        QVERIFY(artworkMenu && artworkMenu->menu());
        QVERIFY(artworkMenu->menu()->actions().contains(editor->importAction));

        const QList<AudioFile *> files =
            addFiles({{{TagItemType::Title, "one"}}, {{TagItemType::Title, "two"}}});
        w->artworkDock()->close();
        QVERIFY(!w->artworkDock()->isVisible());
        clickCell(cellOf(files.at(1), Title));
        QVERIFY(editor->importAction->isEnabled());
        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("cover.png"));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(picture));
        answerNextFileDialog(picture);
        const qsizetype steps = w->operationQueue()->undoStack().size();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(artworkMenu).center());
        QMenu *menu = artworkMenu->menu();
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(editor->importAction).center());
        QTRY_COMPARE(w->operationQueue()->undoStack().size(), steps + 1);
        QCOMPARE(files.at(1)->combinedTag()->itemCount(TagItemType::Artwork), 1);
        QCOMPARE(files.at(0)->combinedTag()->itemCount(TagItemType::Artwork), 0);
    }

    // The header's menu: the three column commands, a separator and the column choice, which
    // opens the settings at the columns.
    void headerMenu()
    {
        addFiles({{{TagItemType::Title, "one"}}});
        QHeaderView *header = w->tableView()->horizontalHeader();
        QList<QAction *> offered;
        int separators = 0;
        QStringList pages;
        QTimer::singleShot(100, this, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *action : menu->actions()) {
                if (action->isSeparator())
                    ++separators;
                else
                    offered.append(action);
            }
            onNextModal([&pages](QWidget *modal) {
                auto *dialog = qobject_cast<SettingsDialog *>(modal);
                if (!dialog)
                    return false;
                pages.append(dialog->currentPage() ? dialog->currentPage()->identifier : QString());
                dialog->reject();
                return true;
            });
            menu->setActiveAction(ViewActions::changeColumnsAction());
            QTest::keyClick(menu, Qt::Key_Return);
        });
        const QPoint at(header->sectionViewportPosition(0) + 5, header->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
        QApplication::sendEvent(header->viewport(), &event);
        QTRY_COMPARE(pages, QStringList{QStringLiteral("userInterfaceColumns")});
        QCOMPARE(offered.size(), 4);
        QCOMPARE(separators, 1);
        QCOMPARE(offered.last(), ViewActions::changeColumnsAction());
    }

    // On a fresh settings folder the automatic tagger's hint follows a load in which every
    // file was read, until the user ticks its box; the choice is saved at once. The hint opens
    // beside the work: the window keeps the focus, the next click on it reaches it, the hint
    // covers none of its buttons, and the user reaches the hint by keyboard once they switch
    // to it.
    void autoTaggerHint()
    {
        const QString key = QStringLiteral("showHints/showAutoTaggerHint");
        SettingsStore::remove(key); // as the settings folder had it, before other tests
        QVERIFY(SettingsStore::isUnset(key));
        QVERIFY(SettingsStore::boolValue(key));
        const QString first = factory->copyFixture(QStringLiteral("hint/a.mp3"));
        const QString second = factory->copyFixture(QStringLiteral("hint/b.mp3"));
        const auto openHint = [] {
            DidYouKnowDialog *found = nullptr;
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *hint = qobject_cast<DidYouKnowDialog *>(window); hint && hint->isVisible())
                    found = hint;
            }
            return found;
        };
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        answerNextFileDialog(first);
        FileActions::addFileAction()->trigger();
        QTRY_COMPARE(w->model()->audioFiles().size(), 1);
        QTRY_VERIFY(openHint());
        QPointer<DidYouKnowDialog> hint = openHint();
        QVERIFY(hint->textLabel->text().contains(FileActions::autoTagAction()->text()));
        QVERIFY(!QApplication::activeModalWidget());
        QTest::qWait(50);
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget *>(w));
        for (QAbstractButton *button : w->findChildren<QAbstractButton *>()) {
            if (button->isVisible() && button->window() == w)
                QVERIFY2(
                    !hint->frameGeometry().intersects(QRect(button->mapToGlobal(QPoint()), button->size())),
                    qPrintable(button->objectName() + button->text()));
        }
        // The click meant for the window: a cell of the table becomes current.
        QTableView *table = w->tableView();
        table->clearSelection();
        const QModelIndex cell = table->model()->index(0, 1);
        const QPoint at = table->visualRect(cell).center();
        QVERIFY(!hint->frameGeometry().contains(table->viewport()->mapToGlobal(at)));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(table->currentIndex(), cell);
        QVERIFY(hint->isVisible());
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget *>(w));

        // Switched to (as the window manager does), it is worked by keyboard alone.
        hint->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(hint.data()));
        for (int tab = 0; tab < 10 && QApplication::focusWidget() != hint->showAgainCheckBox; ++tab)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : hint.data(),
                            Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(hint->showAgainCheckBox));
        QTest::keyClick(hint->showAgainCheckBox, Qt::Key_Space);
        QVERIFY(hint->showAgainCheckBox->isChecked());
        QTest::keyClick(hint->showAgainCheckBox, Qt::Key_Return);
        QTRY_VERIFY(!hint);
        QVERIFY(!SettingsStore::boolValue(key));
        QFile saved(w->settingsFilePath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("<showAutoTaggerHint>false</showAutoTaggerHint>"));

        answerNextFileDialog(second);
        FileActions::addFileAction()->trigger();
        QTRY_COMPARE(w->model()->audioFiles().size(), 2);
        QTest::qWait(200);
        QVERIFY(!openHint());
    }

    // The hint takes no keyboard, but while it shows over the window Return and Escape
    // close it (as OK and as Cancel) and reach nothing else: the table's current cell is not
    // edited, and no shortcut of the window runs.
    void hintTakesReturnAndEscape_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("return") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("enter") << int(Qt::Key_Enter) << int(QDialog::Accepted);
        QTest::newRow("escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }

    void hintTakesReturnAndEscape()
    {
        QFETCH(int, key);
        QFETCH(int, result);
        addFiles({{{TagItemType::Title, "a"}}, {{TagItemType::Title, "b"}}});
        QTableView *table = w->tableView();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        table->setFocus();
        const QModelIndex cell = table->model()->index(0, 1);
        table->setCurrentIndex(cell);
        int answers = 0;
        w->showHint(QStringLiteral("a hint for this test"), [&answers](bool) { ++answers; });
        QPointer<DidYouKnowDialog> hint;
        QTRY_VERIFY((hint = shownHint()));
        QSignalSpy finished(hint.data(), &QDialog::finished);
        QTest::qWait(50);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(table));
        QTest::keyClick(table, Qt::Key(key));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), result);
        QCOMPARE(answers, 1);
        QTRY_VERIFY(!hint);
        QVERIFY(!inPlaceLine(table, cell));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(table->currentIndex(), cell);
        // Gone, the hint leaves the keys to the window again.
        QTest::keyClick(table, Qt::Key_F2);
        QVERIFY(inPlaceLine(table, cell));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!inPlaceLine(table, cell));
    }

    static DidYouKnowDialog *shownHint()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *shown = qobject_cast<DidYouKnowDialog *>(window); shown && shown->isVisible())
                return shown;
        }
        return nullptr;
    }

    // A cell the user opens for editing while the hint shows still finishes with Return and
    // cancels with Escape; the hint stays until the table itself gets one of them.
    void hintLeavesAnOpenEditorItsKeys()
    {
        const QList<AudioFile *> files = addFiles({{{TagItemType::Title, "a"}}, {{TagItemType::Title, "b"}}});
        QTableView *table = w->tableView();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        const QModelIndex cell = cellOf(files.at(0), Title);
        table->setFocus();
        selectCells({cell});
        int answers = 0;
        w->showHint(QStringLiteral("a hint for this test"), [&answers](bool) { ++answers; });
        QPointer<DidYouKnowDialog> hint;
        QTRY_VERIFY((hint = shownHint()));
        QTest::qWait(50);
        table->setFocus();

        QTest::keyClick(table, Qt::Key_F2);
        QLineEdit *line = inPlaceLine(table, cell);
        QVERIFY(line);
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("typed"));
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_VERIFY(!table->indexWidget(cell));
        QCOMPARE(files.at(0)->combinedTag()->itemTexts(TagItemType::Title), QStringList({"typed"}));

        QTest::keyClick(table, Qt::Key_F2);
        line = inPlaceLine(table, cell);
        QVERIFY(line);
        QTest::keyClicks(line, QStringLiteral("more"));
        QTest::keyClick(line, Qt::Key_Escape);
        QTRY_VERIFY(!table->indexWidget(cell));
        QCOMPARE(files.at(0)->combinedTag()->itemTexts(TagItemType::Title), QStringList({"typed"}));
        QVERIFY(hint && hint->isVisible());
        QCOMPARE(answers, 0);

        QTest::keyClick(table, Qt::Key_Escape);
        QTRY_VERIFY(!hint);
        QCOMPARE(answers, 1);
    }

    // What late work logged waits while a dialog holds the window (another save's progress or
    // report), then opens beside the window without blocking it or taking the keys, with its
    // own copy of the messages, and goes when closed.
    void lateMessagesWaitForOpenDialog()
    {
        addFiles({{{TagItemType::Title, "a"}}});
        QTableView *table = w->tableView();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        table->setFocus();
        QDialog holding(w);
        holding.setModal(true);
        holding.show();
        QTRY_COMPARE(QApplication::activeModalWidget(), static_cast<QWidget *>(&holding));
        {
            BufferedLogger late(nullptr, false);
            late.log(LogMessage(QStringLiteral("late work for this test"), Warning));
            w->showLateMessages(late);
        }
        const auto lateBox = []() -> LogMessageDialog * {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<LogMessageDialog *>(window); box && box->isVisible())
                    return box;
            }
            return nullptr;
        };
        QTest::qWait(600);
        QVERIFY(!lateBox());
        holding.close();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        table->setFocus();
        QPointer<LogMessageDialog> box;
        QTRY_VERIFY((box = lateBox()));
        QVERIFY(!box->isModal());
        QVERIFY2(box->textLabel->text().contains(QStringLiteral("late work for this test")),
                 qPrintable(box->textLabel->text()));
        QTest::qWait(50);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(table));
        box->close();
        QTRY_VERIFY(!box);
    }

    // Activating a row of the find results selects exactly that entry's cell in the table.
    void findResultsActivate()
    {
        const QList<AudioFile *> files = addFiles({{{TagItemType::Title, "red"}},
                                                   {{TagItemType::Title, "blue"}},
                                                   {{TagItemType::Title, "reddish"}}});
        FindReplaceDockWidget *dock = w->findReplaceDock();
        QCOMPARE(dock->pageStack->currentIndex(), 2);
        QVERIFY(!FindReplaceDockWidget::stopAction()->isEnabled());
        SearchScope scope(w->model());
        scope.setAllFiles({Title});
        w->searchHandler()->setQuery(new SearchQuery(
            SearchPattern(QStringLiteral("red"), SearchPattern::FixedString, Qt::CaseSensitive), scope,
            ComparisonOperator::Contains));
        QCOMPARE(dock->pageStack->currentIndex(), 1);
        QVERIFY(FindReplaceDockWidget::findAllAction()->isEnabled());
        FindReplaceDockWidget::findAllAction()->trigger();
        QCOMPARE(dock->pageStack->currentIndex(), 0);
        QCOMPARE(dock->resultTable->rowCount(), 2);
        QVERIFY(!FindReplaceDockWidget::findAllAction()->isEnabled());
        QVERIFY(dock->resultTable->isColumnHidden(3));
        const int row = dock->resultTable->item(0, 2)->text() == QLatin1String("reddish") ? 0 : 1;
        Q_EMIT dock->resultTable->cellActivated(row, 1);
        QCoreApplication::processEvents();
        const QModelIndexList selected = w->tableView()->selectionModel()->selectedIndexes();
        QCOMPARE(selected, QModelIndexList({cellOf(files.at(2), Title)}));
        QVERIFY2(dock->windowTitle().endsWith(QStringLiteral(": 2 matches")),
                 qPrintable(dock->windowTitle()));
        FindReplaceDockWidget::stopAction()->trigger();
        QCOMPARE(dock->pageStack->currentIndex(), 2);

        // One match reads as one.
        w->searchHandler()->setQuery(new SearchQuery(
            SearchPattern(QStringLiteral("blue"), SearchPattern::FixedString, Qt::CaseSensitive), scope,
            ComparisonOperator::Contains));
        FindReplaceDockWidget::findAllAction()->trigger();
        QCOMPARE(dock->resultTable->rowCount(), 1);
        QVERIFY2(dock->windowTitle().endsWith(QStringLiteral(": 1 match")), qPrintable(dock->windowTitle()));
        FindReplaceDockWidget::stopAction()->trigger();
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
