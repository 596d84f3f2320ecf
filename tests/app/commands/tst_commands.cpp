#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QFileInfo>

#include "app/commands/autotagger.h"
#include "libgui/logviews/logmessagedialog.h"
#include "app/commands/commandstextids.h"
#include "app/commands/editactions.h"
#include "app/commands/fileactions.h"
#include "app/library/musiclibrary.h"
#include "app/commands/viewactions.h"
#include "app/dialogs/modeldatatypetreeview.h"
#include "app/model/datatypemodel.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/modeldatatype.h"
#include "app/model/support_model.h"
#include "app/settings/settingsdialog.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/operation.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/logdockwidget.h"
#include "app/shell/support_shell.h"
#include "shared/support_modal.h"
#include "app/webservice/support_testservice.h"
#include "app/webservice/serviceendpoint.h"
#include "libcore/image/webimagecache.h"
#include "libcore/text/texttable.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/logmessage.h"
#include "libcore/settings/settingsstore.h"
#include "libgui/progress/progressdialog.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libcore/util/partialdatetime.h"

namespace {
const ModelDataType Title(TagItemType::Title);
const ModelDataType Artist(TagItemType::Artist);
const ModelDataType Album(TagItemType::Album);
const ModelDataType FileName(FileProperty::fileName);
const ModelDataType TrackNumber(TagItemType::TrackNumber);

// Waits for the settings dialog to open, appends the identifier of its current page and
// cancels it.
void readNextSettingsDialog(QStringList *pages)
{
    onNextModal(
        [pages](QWidget *modal) {
            auto *dialog = qobject_cast<SettingsDialog *>(modal);
            if (!dialog)
                return false;
            pages->append(dialog->currentPage() ? dialog->currentPage()->identifier : QString());
            dialog->reject();
            return true;
        },
        10000);
}

bool logged(const BufferedLogger &log, quint32 code)
{
    for (const LogMessage &message : log.messages()) {
        if (message.code == code)
            return true;
    }
    return false;
}
} // namespace

// The main window's commands, driven through their shared actions on the real window.
class TestCommands : public QObject
{
    Q_OBJECT
private:
    AppMainWindow *w = nullptr;
    AudioFileFactory *factory = nullptr;
    QList<AudioFile *> files;

    // Four files with title, artist and album "<t|a|b><n>".
    void addFiles()
    {
        static int counter = 0;
        files.clear();
        for (int i = 0; i < 4; ++i) {
            const QString n = QString::number(i);
            files.append(factory->create(QStringLiteral("set%1/track%2.mp3").arg(counter).arg(i),
                                         {{TagItemType::Title, QStringLiteral("t") + n},
                                          {TagItemType::Artist, QStringLiteral("a") + n},
                                          {TagItemType::Album, QStringLiteral("b") + n}}));
        }
        ++counter;
        auto *insert = new ModelInsertOperation(AudioFileSelection(w->model()));
        insert->files = files;
        w->operationQueue()->apply(insert);
        w->operationQueue()->clear();
        QCoreApplication::processEvents();
    }

    QModelIndex cellOf(int file, const ModelDataType &type) const
    {
        const int row = int(w->model()->audioFiles().indexOf(files.at(file)));
        const int column = int(w->model()->dataTypes().indexOf(type));
        return w->model()->itemModel()->index(row, column);
    }

    // The block from file `top` to `bottom` and data type `left` to `right`.
    void selectBlock(int top, int bottom, const ModelDataType &left, const ModelDataType &right)
    {
        const QItemSelection selection(cellOf(top, left), cellOf(bottom, right));
        w->tableView()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        w->tableView()->selectionModel()->setCurrentIndex(cellOf(top, left), QItemSelectionModel::NoUpdate);
        QCoreApplication::processEvents();
    }

    QString value(int file, const ModelDataType &type) const { return cellOf(file, type).data().toString(); }

    QStringList column(const ModelDataType &type) const
    {
        QStringList values;
        for (int i = 0; i < files.size(); ++i)
            values.append(value(i, type));
        return values;
    }

    QStringList table() const { return column(Title) + column(Artist) + column(Album); }

    // A service that answers the ping, then the lookup of the four files: a title each and the
    // cover at /cover, and with fileImages each file's own at /other (served as the cover).
    // Internet access and artwork download are on until artworkDownloadOff().
    TestMetadataService *startCoverService(const TestMetadataService::Reply &cover, bool fileImages)
    {
        TestMetadataService *service = startTestService(this);
        if (!service)
            return nullptr;
        service->files = {{"/cover", cover}, {"/other", cover}};
        QString data = QStringLiteral("<g><m k='19'><a t='1'><i u='%1'/></a></m>").arg(service->url("/cover"));
        const QString fileImage = QStringLiteral("<m k='19'><a t='1'><i u='%1'/></a></m>").arg(service->url("/other"));
        for (int i = 0; i < files.size(); ++i)
            data += QStringLiteral("<f><m k='140' v='Track %1'/>%2</f>")
                        .arg(i + 1)
                        .arg(fileImages ? fileImage : QStringLiteral("<x k='19'/>"));
        service->queue({okReply(), okReply(data + QStringLiteral("</g>"))});
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("true"));
        SettingsStore::setValue(QStringLiteral("artwork/download/enabled"), QStringLiteral("true"));
        SettingsStore::setValue(QStringLiteral("artwork/download/types"), QStringLiteral("1"));
        return service;
    }

    static void artworkDownloadOff()
    {
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("false"));
        SettingsStore::setValue(QStringLiteral("artwork/download/enabled"), QStringLiteral("false"));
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
        const QStringList columns{QStringLiteral("title"), QStringLiteral("artist"), QStringLiteral("album"),
                                  QStringLiteral("fileName")};
        for (int i = 0; i < columns.size(); ++i)
            SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[%1]").arg(i), columns.at(i));
        w->onSettingsChanged();
        w->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        factory = new AudioFileFactory();
    }

    void init() { addFiles(); }

    void cleanup() { removeAll(); }

    void cleanupTestCase()
    {
        removeAll();
        delete factory;
    }

    void enabledStates_data()
    {
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<ModelDataType>("left");
        QTest::addColumn<ModelDataType>("right");
        // save, open, cut/copy/paste, swap, revert selection and delete selection, revert tag
        QTest::addColumn<QList<bool>>("enabled");
        QTest::newRow("no selection")
            << -1 << -1 << Title << Title << QList<bool>{false, false, false, false, false, false};
        QTest::newRow("one cell") << 0 << 0 << Title << Title
                                  << QList<bool>{true, true, true, true, true, true};
        QTest::newRow("cells of one file")
            << 1 << 1 << Title << Album << QList<bool>{true, true, true, false, true, true};
        QTest::newRow("rectangle") << 0 << 2 << Artist << Album
                                   << QList<bool>{true, false, true, false, true, true};
        QTest::newRow("whole rows") << 0 << 1 << Title << FileName
                                    << QList<bool>{true, false, true, false, true, true};
        QTest::newRow("file names only")
            << 0 << 3 << FileName << FileName << QList<bool>{true, false, true, false, false, true};
    }

    void enabledStates()
    {
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(ModelDataType, left);
        QFETCH(ModelDataType, right);
        QFETCH(QList<bool>, enabled);
        if (top < 0) {
            w->tableView()->clearSelection();
            QCoreApplication::processEvents();
        } else {
            selectBlock(top, bottom, left, right);
        }
        QCOMPARE(FileActions::saveAction()->isEnabled(), enabled.at(0));
        QCOMPARE(FileActions::removeFileAction()->isEnabled(), enabled.at(0));
        QCOMPARE(FileActions::autoTagAction()->isEnabled(), enabled.at(0));
        QCOMPARE(FileActions::moveToLibraryAction()->isEnabled(), enabled.at(0));
        QCOMPARE(FileActions::copyToLibraryAction()->isEnabled(), enabled.at(0));
        QCOMPARE(FileActions::propertiesAction()->isEnabled(), enabled.at(0));
        QVERIFY(FileActions::saveAllAction()->isEnabled());
        QCOMPARE(FileActions::openInFileManagerAction()->isEnabled(), enabled.at(1));
        QCOMPARE(FileActions::openInMusicPlayerAction()->isEnabled(), enabled.at(1));
        for (QAction *action :
             {EditActions::cutAction(), EditActions::copyAction(), EditActions::pasteAction()})
            QCOMPARE(action->isEnabled(), enabled.at(2));
        QCOMPARE(EditActions::swapAction()->isEnabled(), enabled.at(3));
        QCOMPARE(EditActions::revertSelectionAction()->isEnabled(), enabled.at(4));
        QCOMPARE(EditActions::deleteSelectionAction()->isEnabled(), enabled.at(4));
        QCOMPARE(EditActions::revertTagAction()->isEnabled(), enabled.at(5));
        QCOMPARE(EditActions::deleteTagAction()->isEnabled(), enabled.at(5));
        // Without a query there is no match to step to; the never-disabled commands stay.
        QVERIFY(!EditActions::nextMatchAction()->isEnabled());
        QVERIFY(EditActions::selectAllAction()->isEnabled());
        QVERIFY(EditActions::findAction()->isEnabled());
    }

    // After undoing the only step undo is off with empty help, and redo names the step.
    void undoTexts()
    {
        QVERIFY(!EditActions::undoAction()->isEnabled());
        selectBlock(0, 0, Title, Title);
        EditActions::deleteSelectionAction()->trigger();
        QVERIFY(EditActions::undoAction()->isEnabled());
        QVERIFY(EditActions::undoAction()->whatsThis().contains(QStringLiteral("delete values")));
        EditActions::undoAction()->trigger();
        QVERIFY(!EditActions::undoAction()->isEnabled());
        QVERIFY(EditActions::undoAction()->whatsThis().isEmpty());
        QVERIFY(EditActions::redoAction()->isEnabled());
        QVERIFY(EditActions::redoAction()->whatsThis().contains(QStringLiteral("delete values")));
    }

    // A 2 x 2 block copied onto a 4 x 2 block repeats down the block, as one undo step that
    // undo takes back exactly.
    void pasteRepeatsGrid()
    {
        const QStringList before = table();
        selectBlock(0, 1, Title, Artist);
        EditActions::copyAction()->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("t0\ta0\nt1\ta1"));
        selectBlock(0, 3, Artist, Album);
        EditActions::pasteAction()->trigger();
        QCOMPARE(column(Artist), QStringList({"t0", "t1", "t0", "t1"}));
        QCOMPARE(column(Album), QStringList({"a0", "a1", "a0", "a1"}));
        QCOMPARE(w->operationQueue()->undoStack().size(), 1);
        EditActions::undoAction()->trigger();
        QCOMPARE(table(), before);
    }

    // TAB-separated text from another program pastes as a grid from the selected cell.
    void pasteText()
    {
        QApplication::clipboard()->setText(QStringLiteral("x\ty\nz\tw"));
        selectBlock(2, 2, Title, Title);
        EditActions::pasteAction()->trigger();
        QCOMPARE(column(Title), QStringList({"t0", "t1", "x", "z"}));
        QCOMPARE(column(Artist), QStringList({"a0", "a1", "y", "w"}));
    }

    // A smaller grid repeats down and across the block from its top-left cell and is cut
    // off where the block ends; a larger one enlarges the block, but never past the table.
    void pasteRepeatsAndClips_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<ModelDataType>("right");
        QTest::addColumn<QStringList>("expected"); // titles, artists, albums
        QTest::newRow("2 rows onto 3: rows 1, 2, 1")
            << "x\ny" << 0 << 2 << Title
            << QStringList{"x", "y", "x", "t3", "a0", "a1", "a2", "a3", "b0", "b1", "b2", "b3"};
        QTest::newRow("2 rows onto the last row: the first only")
            << "x\ny" << 3 << 3 << Title
            << QStringList{"t0", "t1", "t2", "x", "a0", "a1", "a2", "a3", "b0", "b1", "b2", "b3"};
        QTest::newRow("2 x 2 onto one cell")
            << "x\ty\nz\tw" << 1 << 1 << Title
            << QStringList{"t0", "x", "z", "t3", "a0", "y", "w", "a3", "b0", "b1", "b2", "b3"};
        QTest::newRow("2 x 2 onto the last row")
            << "x\ty\nz\tw" << 3 << 3 << Title
            << QStringList{"t0", "t1", "t2", "x", "a0", "a1", "a2", "y", "b0", "b1", "b2", "b3"};
        QTest::newRow("2 columns onto 3")
            << "x\ty" << 1 << 2 << Album
            << QStringList{"t0", "x", "x", "t3", "a0", "y", "y", "a3", "b0", "x", "x", "b3"};
    }

    void pasteRepeatsAndClips()
    {
        QFETCH(QString, clipboard);
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(ModelDataType, right);
        QFETCH(QStringList, expected);
        QApplication::clipboard()->setText(clipboard);
        const QStringList before = table();
        selectBlock(top, bottom, Title, right);
        BufferedLogger log;
        EditActions::pasteAction()->trigger();
        QCOMPARE(table(), expected);
        QVERIFY(log.messages().isEmpty());
        QCOMPARE(w->operationQueue()->undoStack().size(), 1);
        EditActions::undoAction()->trigger();
        QCOMPARE(table(), before);
    }

    // One value onto titles and file names: the titles take it, the file names stay, and
    // the warning names the file-name column.
    void pasteOntoReadOnlyColumn()
    {
        QApplication::clipboard()->setText(QStringLiteral("same"));
        const QStringList names = column(FileName);
        selectBlock(0, 1, Album, FileName);
        BufferedLogger log;
        EditActions::pasteAction()->trigger();
        QCOMPARE(column(Album), QStringList({"same", "same", "b2", "b3"}));
        QCOMPARE(column(FileName), names);
        QVERIFY(logged(log, ColumnsFailedTextId));
        QCOMPARE(w->operationQueue()->undoStack().size(), 1);

        // Nothing but read-only cells: an error and no step.
        selectBlock(0, 1, FileName, FileName);
        BufferedLogger second;
        answerNextModal(QMessageBox::Ok);
        EditActions::pasteAction()->trigger();
        QVERIFY(logged(second, NoColumnTakesValuesTextId));
        QCOMPARE(w->operationQueue()->undoStack().size(), 1);
    }

    // Only the cells that refuse their pasted values keep their old ones; the rest of their
    // column changes with the other columns, in one step.
    void pasteRefusedBySomeRows()
    {
        // The track number takes the artist's place for this test only.
        const auto secondColumn = [this](const QString &name) {
            SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[1]"), name);
            w->onSettingsChanged();
            QCoreApplication::processEvents();
        };
        const auto restore = qScopeGuard([&secondColumn] { secondColumn(QStringLiteral("artist")); });
        secondColumn(QStringLiteral("trackNumber"));
        QCOMPARE(w->model()->dataTypes(), (QList<ModelDataType>{Title, TrackNumber, Album, FileName}));
        QApplication::clipboard()->setText(QStringLiteral("x\tabc\ny\t5"));
        selectBlock(0, 1, Title, TrackNumber);
        BufferedLogger log;
        EditActions::pasteAction()->trigger();
        QCOMPARE(column(Title), QStringList({"x", "y", "t2", "t3"}));
        QCOMPARE(column(TrackNumber), QStringList({"", "5", "", ""}));
        QVERIFY(logged(log, ColumnsFailedTextId));
        QCOMPARE(w->operationQueue()->undoStack().size(), 1);
        EditActions::undoAction()->trigger();
        QCOMPARE(column(Title), QStringList({"t0", "t1", "t2", "t3"}));
        QCOMPARE(column(TrackNumber), QStringList({"", "", "", ""}));
    }

    // Text from another program pasted into date cells: a cell takes it where it reads whole
    // as a date; otherwise it keeps its date, and the paste says that no column took the text.
    void pasteTextIntoDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<PartialDateTime>("date");
        const PartialDateTime kept(2001, 1, 1);
        QTest::newRow("date") << "2019-05-06" << PartialDateTime(2019, 5, 6);
        QTest::newRow("date and time") << "2019-05-06 10:30" << PartialDateTime(2019, 5, 6, 10, 30);
        QTest::newRow("year") << "1999" << PartialDateTime(1999);
        QTest::newRow("day first") << "31/12/2020" << kept;
        QTest::newRow("year and words") << "1999 and more" << kept;
        QTest::newRow("february 30") << "2021-02-30" << kept;
    }

    void pasteTextIntoDates()
    {
        QFETCH(QString, text);
        QFETCH(PartialDateTime, date);
        const ModelDataType ReleaseDate(TagItemType::ReleaseDate);
        const auto secondColumn = [this](const QString &name) {
            SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[1]"), name);
            w->onSettingsChanged();
            QCoreApplication::processEvents();
        };
        const auto restore = qScopeGuard([&secondColumn] { secondColumn(QStringLiteral("artist")); });
        secondColumn(QStringLiteral("releaseDate"));
        QApplication::clipboard()->setText(QStringLiteral("2001-01-01"));
        selectBlock(0, 1, ReleaseDate, ReleaseDate);
        EditActions::pasteAction()->trigger();
        QApplication::clipboard()->setText(text);
        const bool refused = date == PartialDateTime(2001, 1, 1);
        BufferedLogger log;
        if (refused)
            answerNextModal(QMessageBox::Ok);
        EditActions::pasteAction()->trigger();
        for (int i = 0; i < 2; ++i)
            QCOMPARE(files.at(i)->combinedTag()->itemValue(TagItemType::ReleaseDate).value<PartialDateTime>(),
                     date);
        QCOMPARE(logged(log, NoColumnTakesValuesTextId), refused);
    }

    // An image pasted over rows that include the artwork column sets the artwork; the
    // columns that cannot take an image are not named in a warning.
    void pasteImageOntoRows()
    {
        const auto secondColumn = [this](const QString &name) {
            SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[1]"), name);
            w->onSettingsChanged();
            QCoreApplication::processEvents();
        };
        const auto restore = qScopeGuard([&secondColumn] { secondColumn(QStringLiteral("artist")); });
        secondColumn(QStringLiteral("artwork"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QApplication::clipboard()->setImage(image);
        selectBlock(0, 1, Title, ModelDataType(TagItemType::Artwork));
        BufferedLogger log;
        EditActions::pasteAction()->trigger();
        QCOMPARE(files.at(0)->combinedTag()->itemCount(TagItemType::Artwork), 1);
        QCOMPARE(files.at(1)->combinedTag()->itemCount(TagItemType::Artwork), 1);
        QCOMPARE(files.at(2)->combinedTag()->itemCount(TagItemType::Artwork), 0);
        QCOMPARE(column(Title), QStringList({"t0", "t1", "t2", "t3"}));
        QVERIFY(!logged(log, ColumnsFailedTextId));
        QCOMPARE(w->operationQueue()->undoStack().size(), 1);
    }

    // Each command is one undo step, and undo brings back the exact values.
    void oneUndoStep_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("cut") << "cut"
                             << QStringList({"t0", "", "", "t3", "a0", "", "", "a3", "b0", "b1", "b2", "b3"});
        QTest::newRow("delete values")
            << "deleteSelection"
            << QStringList({"t0", "", "", "t3", "a0", "", "", "a3", "b0", "b1", "b2", "b3"});
        QTest::newRow("delete tag") << "deleteTag"
                                    << QStringList(
                                           {"t0", "", "", "t3", "a0", "", "", "a3", "b0", "", "", "b3"});
    }

    void oneUndoStep()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, after);
        const QStringList before = table();
        selectBlock(1, 2, Title, Artist);
        QAction *action = command == QLatin1String("cut") ? EditActions::cutAction()
            : command == QLatin1String("deleteSelection") ? EditActions::deleteSelectionAction()
                                                          : EditActions::deleteTagAction();
        action->trigger();
        QCOMPARE(table(), after);
        QCOMPARE(w->operationQueue()->undoStack().size(), 1);
        if (command == QLatin1String("cut"))
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("t1\ta1\nt2\ta2"));
        EditActions::undoAction()->trigger();
        QCOMPARE(table(), before);
        EditActions::redoAction()->trigger();
        QCOMPARE(table(), after);
    }

    // Swapping titles with artists over three files is one undo step named after both fields
    // and the count; the changed cells become the selection; cancelling changes nothing.
    void swap()
    {
        const QStringList before = table();
        selectBlock(0, 2, Title, Title);
        QVERIFY(EditActions::swapAction()->isEnabled());
        const auto chooseArtist = [this](bool accept) {
            QTimer::singleShot(50, this, [accept] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                auto *view = dialog->findChild<ModelDataTypeTreeView *>();
                QVERIFY(view);
                view->setCurrentIndex(view->dataTypeModel()->indexOf(Artist));
                if (accept)
                    dialog->accept();
                else
                    dialog->reject();
            });
        };
        chooseArtist(false);
        EditActions::swapAction()->trigger();
        QCOMPARE(table(), before);
        QVERIFY(w->operationQueue()->undoStack().isEmpty());

        chooseArtist(true);
        EditActions::swapAction()->trigger();
        QCOMPARE(column(Title), QStringList({"a0", "a1", "a2", "t3"}));
        QCOMPARE(column(Artist), QStringList({"t0", "t1", "t2", "a3"}));
        QCOMPARE(w->operationQueue()->undoStack().size(), 1);
        QCOMPARE(w->operationQueue()->undoStack().last()->description(),
                 QStringLiteral("swap title and artist of 3 files"));
        QCoreApplication::processEvents();
        QCOMPARE(w->selection()->cellCount(), 6);
        EditActions::undoAction()->trigger();
        QCOMPARE(table(), before);
    }

    // Revert goes back to the loaded values, of the selected cells or the whole tag.
    void revert()
    {
        selectBlock(0, 1, Title, Album);
        EditActions::deleteTagAction()->trigger();
        QCOMPARE(value(0, Title), QString());
        selectBlock(0, 0, Title, Title);
        EditActions::revertSelectionAction()->trigger();
        QCOMPARE(value(0, Title), QStringLiteral("t0"));
        QCOMPARE(value(0, Artist), QString());
        QCOMPARE(w->operationQueue()->undoStack().size(), 2);
        selectBlock(1, 1, Artist, Artist);
        EditActions::revertTagAction()->trigger();
        QCOMPARE(QStringList({value(1, Title), value(1, Artist), value(1, Album)}),
                 QStringList({"t1", "a1", "b1"}));
        QCOMPARE(w->operationQueue()->undoStack().size(), 3);
        EditActions::undoAction()->trigger();
        QCOMPARE(value(1, Title), QString());
    }

    // Removing files with unsaved changes says how many of them have some; the removal is
    // one undo step.
    void removeNamesUnsavedFiles()
    {
        selectBlock(0, 0, Title, Title);
        EditActions::deleteSelectionAction()->trigger();
        selectBlock(0, 2, Title, Title);
        QStringList texts;
        answerNextModal(QMessageBox::No, &texts);
        FileActions::removeFileAction()->trigger();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains(QStringLiteral("3 selected files")), qPrintable(texts.first()));
        QVERIFY2(texts.first().contains(QStringLiteral("1 of them has unsaved changes")),
                 qPrintable(texts.first()));
        QCOMPARE(w->model()->audioFiles().size(), 4);

        texts.clear();
        answerNextModal(QMessageBox::Yes, &texts);
        FileActions::removeAllFilesAction()->trigger();
        QVERIFY(texts.first().contains(QStringLiteral("all 4 files")));
        QCOMPARE(w->model()->audioFiles().size(), 0);
        EditActions::undoAction()->trigger();
        QCOMPARE(w->model()->audioFiles().size(), 4);
    }

    // Save writes the files with a selected cell and no other; save all writes every loaded
    // file. Each shows the save's log when done.
    void save()
    {
        selectBlock(0, 3, Album, Album);
        EditActions::deleteSelectionAction()->trigger();
        ModifiedSelectionTracker *tracker = w->modifiedSelectionTracker();
        QCOMPARE(tracker->modifiedSelection().dataTypesByFile().size(), 4);
        selectBlock(1, 2, Title, Title);
        QStringList texts;
        answerNextModal(QMessageBox::Ok, &texts);
        FileActions::saveAction()->trigger();
        QCOMPARE(texts.size(), 1);
        const auto unsaved = tracker->modifiedSelection().dataTypesByFile();
        QCOMPARE(QSet<AudioFile *>(unsaved.keyBegin(), unsaved.keyEnd()),
                 QSet<AudioFile *>({files.at(0), files.at(3)}));
        AudioFile reread(files.at(1)->filePath());
        reread.readTags();
        QVERIFY(reread.combinedTag());
        QCOMPARE(reread.combinedTag()->itemTexts(TagItemType::Album), QStringList());
        QCOMPARE(reread.combinedTag()->itemTexts(TagItemType::Title), QStringList({"t1"}));

        answerNextModal(QMessageBox::Ok);
        FileActions::saveAllAction()->trigger();
        QVERIFY(tracker->modifiedSelection().isEmpty());
    }

    // The cell menu offers the shared file and edit commands in their order, in their current enabled state.
    void cellMenu()
    {
        selectBlock(0, 0, FileName, FileName);
        QList<QAction *> offered;
        QTimer::singleShot(100, this, [&offered] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // The menu owns its separators: leave them out before it goes.
            for (QAction *action : menu->actions()) {
                if (!action->isSeparator())
                    offered.append(action);
            }
            menu->close();
        });
        const QRect cell = w->tableView()->visualRect(cellOf(0, FileName));
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                                w->tableView()->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(w->tableView()->viewport(), &event);
        const QList<QAction *> expected = {
            FileActions::autoTagAction(),       FileActions::moveToLibraryAction(),
            FileActions::copyToLibraryAction(), EditActions::cutAction(),
            EditActions::copyAction(),          EditActions::pasteAction(),
            EditActions::editAction(),          EditActions::swapAction(),
            EditActions::revertAction(),        EditActions::removeAction(),
            FileActions::propertiesAction()};
        QCOMPARE(offered, expected);
        QVERIFY(!EditActions::swapAction()->isEnabled());
    }

    // Invert selection toggles every cell; on an empty table it does nothing.
    void invertSelection()
    {
        selectBlock(0, 3, Title, Title);
        EditActions::invertSelectionAction()->trigger();
        QCoreApplication::processEvents();
        QVERIFY(!w->selection()->filesByDataType().contains(Title));
        QCOMPARE(w->selection()->filesByDataType().value(Artist).size(), 4);
        removeAll();
        EditActions::invertSelectionAction()->trigger();
        QCoreApplication::processEvents();
        QVERIFY(w->selection()->isEmpty());
    }

    // The toggles follow their docks, however the docks were shown or hidden.
    void dockToggles()
    {
        QDockWidget *log = w->logDock();
        log->show();
        QVERIFY(ViewActions::logDockAction()->isChecked());
        log->close();
        QVERIFY(!ViewActions::logDockAction()->isChecked());
        ViewActions::logDockAction()->trigger();
        QVERIFY(log->isVisible());
        QVERIFY(ViewActions::logDockAction()->isChecked());
    }

    // The view commands' settings entries open the settings dialog at their own page.
    void viewSettingsEntries_data()
    {
        QTest::addColumn<QAction *>("action");
        QTest::addColumn<QString>("page");
        QTest::newRow("language") << ViewActions::changeLanguageAction() << "userInterfaceLanguage";
        QTest::newRow("columns") << ViewActions::changeColumnsAction() << "userInterfaceColumns";
        QTest::newRow("colours") << ViewActions::changeColorsAction() << "userInterfaceColors";
    }

    void viewSettingsEntries()
    {
        QFETCH(QAction *, action);
        QFETCH(QString, page);
        QVERIFY(action->isEnabled());
        QVERIFY(!action->text().isEmpty());
        QStringList pages;
        readNextSettingsDialog(&pages);
        action->trigger();
        QCOMPARE(pages, QStringList{page});
        // Cancelled: the settings are as before and the window is still in charge.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // The opener the program registers at start-up: Yes to the automatic tagger's question
    // opens the real settings dialog at the internet-access page.
    void autoTaggerOpensInternetPage()
    {
        installSettingsPageOpener();
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("false"));
        selectBlock(0, 1, Title, Title);
        QStringList texts;
        QStringList pages;
        answerNextModal(QMessageBox::Yes, &texts);
        readNextSettingsDialog(&pages);
        FileActions::autoTagAction()->trigger();
        setSettingsPageOpener({});
        QCOMPARE(texts.size(), 1);
        QCOMPARE(pages, QStringList{QStringLiteral("internetAccess")});
        QVERIFY(w->operationQueue()->undoStack().isEmpty());
    }

    // With internet access off the automatic tagger says so and changes nothing.
    void autoTaggerWithoutAccess()
    {
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("false"));
        selectBlock(0, 1, Title, Title);
        BufferedLogger log;
        QStringList texts;
        answerNextModal(QMessageBox::Ok, &texts);
        FileActions::autoTagAction()->trigger();
        QCOMPARE(texts.size(), 1);
        QVERIFY(log.messages().isEmpty());
        QVERIFY(w->operationQueue()->undoStack().isEmpty());
    }

    // Once the settings dialog can be opened at a page, the question offers it: Yes opens the
    // internet-access page; access allowed there, the command goes on to ask the service (which
    // refuses here), else either answer ends it.
    void autoTaggerOffersSettings_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("yes") << int(QMessageBox::Yes) << false << QStringList({"internetAccess"});
        QTest::newRow("yes, allowed there")
            << int(QMessageBox::Yes) << true << QStringList({"internetAccess"});
        QTest::newRow("no") << int(QMessageBox::No) << false << QStringList();
    }

    void autoTaggerOffersSettings()
    {
        QFETCH(int, answer);
        QFETCH(bool, allow);
        QFETCH(QStringList, opened);
        std::unique_ptr<TestMetadataService> service(startTestService(this));
        QVERIFY(service);
        service->queue({httpReply(403)});
        QStringList pages;
        QStringList texts;
        setSettingsPageOpener([&pages, &texts, allow](QWidget *, const QString &page) {
            pages.append(page);
            if (!allow)
                return;
            SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("true"));
            // The service's refusal is reported next.
            answerNextModal(QMessageBox::Ok, &texts);
        });
        const auto offline = qScopeGuard(
            [] { SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("false")); });
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("false"));
        selectBlock(0, 1, Title, Title);
        BufferedLogger log;
        answerNextModal(QMessageBox::StandardButton(answer), &texts);
        FileActions::autoTagAction()->trigger();
        setSettingsPageOpener({});
        QCOMPARE(texts.size(), allow ? 2 : 1);
        QCOMPARE(pages, opened);
        QCOMPARE(logged(log, AutoTaggerStartedTextId), allow);
        QCOMPARE(logged(log, PingFailedTextId), allow);
        QCOMPARE(service->calls.size(), allow ? 1 : 0);
        QVERIFY(w->operationQueue()->undoStack().isEmpty());
    }

    // A service that refuses or is busy: the failure is shown, the engine never starts and
    // nothing changes.
    void autoTaggerServiceFails_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("refused") << 403;
        QTest::newRow("server error") << 500;
        QTest::newRow("busy") << 0;
    }

    void autoTaggerServiceFails()
    {
        QFETCH(int, status);
        TestMetadataService *service = startTestService(this);
        QVERIFY(service);
        service->queue({status ? httpReply(status) : busyReply()});
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("true"));
        const QStringList before = table();
        selectBlock(0, 1, Title, Title);
        BufferedLogger log;
        QStringList texts;
        answerNextModal(QMessageBox::Ok, &texts);
        FileActions::autoTagAction()->trigger();
        QVERIFY(logged(log, AutoTaggerStartedTextId));
        QVERIFY(logged(log, PingFailedTextId));
        QCOMPARE(texts.size(), 1);
        QCOMPARE(service->calls.size(), 1);
        QCOMPARE(table(), before);
        QVERIFY(w->operationQueue()->undoStack().isEmpty());
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("false"));
        delete service;
    }

    // A service that cannot be reached is named by the address the program used, or said to
    // have none; a silent one is waited for under the progress dialog, which Escape cancels.
    void autoTaggerServiceUnreachable_data()
    {
        QTest::addColumn<QString>("service");
        QTest::newRow("no address") << "none";
        QTest::newRow("nothing listening") << "closed";
        QTest::newRow("connection dropped") << "dropped";
        QTest::newRow("garbage reply") << "garbage";
        QTest::newRow("silent, cancelled by Escape") << "silent";
    }

    void autoTaggerServiceUnreachable()
    {
        QFETCH(QString, service);
        const QByteArray saved = qgetenv(ServiceEndpointEnvironmentVariable);
        const auto restore = qScopeGuard([&saved] { qputenv(ServiceEndpointEnvironmentVariable, saved); });
        QScopedPointer<TestMetadataService> test(startTestService(this));
        QVERIFY(test);
        QString address = test->endpoint().toString();
        if (service == QLatin1String("none")) {
            qunsetenv(ServiceEndpointEnvironmentVariable);
            SettingsStore::setValue(QLatin1String(ServiceEndpointSettingsKey), QString());
            address.clear();
        } else if (service == QLatin1String("closed")) {
            test.reset(); // its port is free again, and nothing listens there
        } else if (service == QLatin1String("dropped")) {
            test->queue({droppedReply()});
        } else if (service == QLatin1String("garbage")) {
            test->queue({rawReply("\x01\x02 not a reply")});
        } else {
            test->queue({delayedReply(20000, okReply())});
        }
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("true"));
        const auto offline = qScopeGuard(
            [] { SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("false")); });
        selectBlock(0, 1, Title, Title);
        BufferedLogger log;
        QStringList shown;
        const bool silent = service == QLatin1String("silent");
        QTimer watcher;
        watcher.setInterval(20);
        // Escape on the progress dialog of the silent service; a failure's report is closed.
        connect(&watcher, &QTimer::timeout, this, [&shown, silent] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || (!shown.isEmpty() && shown.last() == QString::fromLatin1(modal->metaObject()->className())))
                return;
            if (qobject_cast<ProgressDialog *>(modal)) {
                if (!silent)
                    return;
                QTest::keyClick(modal, Qt::Key_Escape);
            } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
                dialog->reject();
            }
            shown.append(QString::fromLatin1(modal->metaObject()->className()));
        });
        watcher.start();
        QElapsedTimer clock;
        clock.start();
        FileActions::autoTagAction()->trigger();
        watcher.stop();
        if (silent) {
            QCOMPARE(shown, QStringList{"ProgressDialog"});
            QVERIFY2(clock.elapsed() < 4000, "the wait was cancelled");
            QVERIFY(logged(log, AutoTaggerCanceledTextId));
            QVERIFY(!logged(log, PingFailedTextId));
            return;
        }
        QCOMPARE(shown.size(), 1);
        QString text;
        for (const LogMessage &message : log.messages()) {
            if (message.code == PingFailedTextId)
                text = message.text();
        }
        QVERIFY2(!text.isEmpty(), "the failure is logged");
        if (address.isEmpty())
            QVERIFY2(text.contains(textForId(ServiceAddressNoneTextId)), qPrintable(text));
        else
            QVERIFY2(text.contains(address), qPrintable(text));
        QVERIFY(w->operationQueue()->undoStack().isEmpty());
    }

    // No program opens the file: the user is told, and the log says which file.
    void openWithoutProgram_data()
    {
        QTest::addColumn<QAction *>("action");
        QTest::addColumn<quint32>("code");
        QTest::newRow("file manager") << FileActions::openInFileManagerAction() << quint32(NoFileManagerTextId);
        QTest::newRow("music player") << FileActions::openInMusicPlayerAction() << quint32(NoMusicPlayerTextId);
    }

    void openWithoutProgram()
    {
        QFETCH(QAction *, action);
        QFETCH(quint32, code);
        // No program can be found: dbus-send, xdg-open and the others are looked up in PATH.
        const QByteArray path = qgetenv("PATH");
        const QTemporaryDir empty;
        qputenv("PATH", empty.path().toUtf8());
        const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
        selectBlock(1, 1, Title, Title);
        BufferedLogger log;
        QStringList texts;
        answerNextModal(QMessageBox::Ok, &texts);
        action->trigger();
        QVERIFY(logged(log, code));
        QCOMPARE(texts.size(), 1);
        QString named;
        for (const LogMessage &message : log.messages()) {
            if (message.code == code)
                named = message.arguments.value(0).toString();
        }
        QVERIFY(std::any_of(files.cbegin(), files.cend(), [&named](AudioFile *f) { return f->filePath() == named; }));
    }

    // The service answers: the identification runs under the progress dialog and its result
    // is one undo step that undo takes back; a lookup the service cannot answer is shown and
    // changes nothing; a cancelled run changes nothing and shows nothing, and its worker has
    // ended before the command returns (cleanup then removes the files it was reading).
    // The library and properties commands open their dialogs over the selection; without a
    // library the move and copy commands first offer to create one, and end when refused.
    void commandOpensDialog_data()
    {
        QTest::addColumn<QAction *>("action");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<bool>("refuse");
        // The offer to create a library comes first; cancelling the new-library wizard asks too.
        const QStringList newLibrary{"QMessageBox", "AddNewLibraryWizard", "QMessageBox"};
        QTest::newRow("move") << FileActions::moveToLibraryAction() << newLibrary << false;
        QTest::newRow("copy") << FileActions::copyToLibraryAction() << newLibrary << false;
        QTest::newRow("move, offer refused")
            << FileActions::moveToLibraryAction() << QStringList({"QMessageBox"}) << true;
        QTest::newRow("properties") << FileActions::propertiesAction() << QStringList({"FileInfoDialog"})
                                    << false;
    }

    void commandOpensDialog()
    {
        QFETCH(QAction *, action);
        QFETCH(QStringList, dialogs);
        QFETCH(bool, refuse);
        QVERIFY(MusicLibrary::libraries().isEmpty());
        selectBlock(0, 1, Title, Title);
        QVERIFY(action->isEnabled());
        QStringList opened;
        QTimer watcher;
        watcher.setInterval(20);
        // A dialog counts once: the wizard is the active modal widget again for a moment when
        // the question above it closes, before it closes too.
        QList<QPointer<QDialog>> seen;
        connect(&watcher, &QTimer::timeout, this, [&opened, &seen, refuse] {
            auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!modal || seen.contains(modal))
                return;
            seen.append(modal);
            opened.append(QString::fromLatin1(modal->metaObject()->className()));
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                QMetaObject::invokeMethod(box->button(refuse ? QMessageBox::No : QMessageBox::Yes),
                                          &QAbstractButton::click, Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(modal, &QDialog::reject, Qt::QueuedConnection);
        });
        watcher.start();
        action->trigger();
        watcher.stop();
        QCOMPARE(opened, dialogs);
        QVERIFY(MusicLibrary::libraries().isEmpty());
    }

    void autoTaggerAnswered_data()
    {
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<int>("steps");
        QTest::newRow("answered") << "answered" << QStringList({"DidYouKnowDialog"}) << 1;
        QTest::newRow("not answered") << "empty" << QStringList({"LogMessageDialog"}) << 0;
        QTest::newRow("cancelled") << "slow" << QStringList({"ProgressDialog"}) << 0;
    }

    void autoTaggerAnswered()
    {
        QFETCH(QString, lookup);
        QFETCH(QStringList, dialogs);
        QFETCH(int, steps);
        TestMetadataService *service = startTestService(this);
        QVERIFY(service);
        QString data = QStringLiteral("<g><m k='14' v='Service Artist'/><m k='1' v='Service Album'/>");
        for (int i = 0; i < files.size(); ++i)
            data += QStringLiteral("<f><x k='14'/><x k='1'/><m k='140' v='Track %1'/></f>").arg(i + 1);
        data += QStringLiteral("</g>");
        const TestMetadataService::Reply answer =
            lookup == QLatin1String("answered") ? okReply(data) : okReply();
        service->queue({okReply(), lookup == QLatin1String("slow") ? delayedReply(3000, answer) : answer});
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("true"));
        // Only a run that applied its result points to the library commands.
        SettingsStore::setValue(QStringLiteral("showHints/showAddToLibraryHint"), QStringLiteral("true"));
        const QStringList before = table();
        selectBlock(0, 3, Title, Title);
        BufferedLogger log;
        QStringList texts;
        // Cancels the progress dialog when asked to, and closes whatever else opens.
        const bool cancel = lookup == QLatin1String("slow");
        QTimer watcher;
        watcher.setInterval(20);
        // A dialog rejected once is counted once, should it still be up at the next look.
        QPointer<QDialog> rejected;
        connect(&watcher, &QTimer::timeout, this, [&texts, &rejected, cancel] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog == rejected || (!cancel && qobject_cast<ProgressDialog *>(dialog)))
                return;
            texts.append(QString::fromLatin1(dialog->metaObject()->className()));
            rejected = dialog;
            dialog->reject();
        });
        watcher.start();
        FileActions::autoTagAction()->trigger();
        watcher.stop();
        // The hint opens without blocking the window: it is up when the command returns.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *hint = qobject_cast<DidYouKnowDialog *>(window);
            if (hint && hint->isVisible()) {
                texts.append(QString::fromLatin1(hint->metaObject()->className()));
                hint->reject();
            }
        }
        QVERIFY(logged(log, AutoTaggerStartedTextId));
        QVERIFY2(texts == dialogs, qPrintable(texts.join(u',')));
        QCOMPARE(int(w->operationQueue()->undoStack().size()), steps);
        QCOMPARE(logged(log, AutoTaggerCanceledTextId), cancel);
        if (steps) {
            // Errors logged on the way (a file without fingerprint, say) turn the summary into
            // a warning.
            const bool errors = log.lastError().level != NoLevel;
            QCOMPARE(logged(log, AutoTaggerDoneTextId), !errors);
            QCOMPARE(logged(log, AutoTaggerErrorsTextId), errors);
            QCOMPARE(column(Title), QStringList({"Track 1", "Track 2", "Track 3", "Track 4"}));
            EditActions::undoAction()->trigger();
        }
        QCOMPARE(table(), before);
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("false"));
        SettingsStore::setValue(QStringLiteral("showHints/showAddToLibraryHint"), QStringLiteral("false"));
        delete service;
    }

    // The service offers a cover on an image server that never answers. Escape on the progress
    // dialog during the download ends the command at once: the window's timers run all
    // through it, no request reaches the server after the cancel, and a second click on the
    // command while it ends starts no second run.
    void autoTaggerCancelDuringImageDownload()
    {
        TestMetadataService::Reply silent;
        silent.silent = true;
        TestMetadataService *service = startCoverService(silent, true);
        QVERIFY(service);
        const auto stop = qScopeGuard([service] {
            delete service;
            artworkDownloadOff();
        });
        const QStringList before = table();
        selectBlock(0, 3, Title, Title);
        BufferedLogger log;
        // The window's own timer: the longest pause between its ticks from the cancel on.
        QElapsedTimer sinceTick;
        qint64 longestPause = 0;
        qint64 canceledAtMs = 0;
        QElapsedTimer sinceCancel;
        QTimer ticker;
        ticker.setInterval(20);
        connect(&ticker, &QTimer::timeout, this, [&] {
            if (sinceCancel.isValid())
                longestPause = qMax(longestPause, sinceTick.elapsed());
            sinceTick.restart();
        });
        sinceTick.start();
        ticker.start();
        QTimer watcher;
        watcher.setInterval(20);
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<ProgressDialog *>(QApplication::activeModalWidget());
            if (!dialog || sinceCancel.isValid() || !service->fetched.contains(QStringLiteral("/cover")))
                return;
            canceledAtMs = QDateTime::currentMSecsSinceEpoch();
            sinceCancel.start();
            QTest::keyClick(dialog, Qt::Key_Escape);
            // A click on the command while the run ends.
            FileActions::autoTagAction()->trigger();
        });
        watcher.start();
        FileActions::autoTagAction()->trigger();
        const qint64 ended = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
        watcher.stop();
        QVERIFY2(sinceCancel.isValid(), "the download was reached");
        // Well below the image download's 10 s time-out the freeze used to wait for, with room
        // for a machine many times busier than a quiet one.
        QVERIFY2(ended < 5000, QByteArray::number(ended));
        QVERIFY2(longestPause < 3000, QByteArray::number(longestPause));
        // Nothing after the cancel, also not a little later.
        QTest::qWait(300);
        ticker.stop();
        for (const TestHttpServer::Request &request : service->server.requests)
            QVERIFY2(request.arrivalMs <= canceledAtMs, request.path.constData());
        QCOMPARE(service->fetched, QStringList{"/cover"});
        QCOMPARE(service->calls.size(), 2); // one ping, one lookup: one run
        int started = 0;
        for (const LogMessage &message : log.messages())
            started += message.code == AutoTaggerStartedTextId ? 1 : 0;
        QCOMPARE(started, 1);
        QVERIFY(logged(log, AutoTaggerCanceledTextId));
        QCOMPARE(table(), before);
        QVERIFY(w->operationQueue()->undoStack().isEmpty());
    }

    // Covers the service offered that cannot be fetched are left out and told with their
    // reasons, in the log dialog after the run; the values go in.
    void autoTaggerImagesLeftOutTold_data()
    {
        QTest::addColumn<TestMetadataService::Reply>("image");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not found") << httpReply(404) << "/cover";
        QTest::newRow("cut at the size limit") << rawReply(QByteArray(WebImageCache::MaximumImageSize + 1024, 'x'))
                                               << QString::number(WebImageCache::MaximumImageSize);
    }

    void autoTaggerImagesLeftOutTold()
    {
        QFETCH(TestMetadataService::Reply, image);
        QFETCH(QString, reason);
        TestMetadataService *service = startCoverService(image, false);
        QVERIFY(service);
        const auto stop = qScopeGuard([service] {
            delete service;
            artworkDownloadOff();
        });
        selectBlock(0, 3, Title, Title);
        BufferedLogger log;
        QStringList shown;
        QTimer watcher;
        watcher.setInterval(20);
        QPointer<QDialog> rejected;
        connect(&watcher, &QTimer::timeout, this, [&shown, &rejected] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog == rejected || qobject_cast<ProgressDialog *>(dialog))
                return;
            shown.append(QString::fromLatin1(dialog->metaObject()->className()));
            rejected = dialog;
            dialog->reject();
        });
        watcher.start();
        FileActions::autoTagAction()->trigger();
        watcher.stop();
        QVERIFY2(shown.contains(QStringLiteral("LogMessageDialog")), qPrintable(shown.join(u',')));
        QString told;
        for (const LogMessage &message : log.messages()) {
            if (message.code == AutoTaggerImagesLeftOutTextId) {
                QCOMPARE(message.level, Warning);
                told = message.text();
            }
        }
        QVERIFY2(told.contains(reason), qPrintable(told));
        QVERIFY(logged(log, AutoTaggerErrorsTextId));
        QCOMPARE(column(Title), QStringList({"Track 1", "Track 2", "Track 3", "Track 4"}));
        QCOMPARE(service->fetched, QStringList{"/cover"}); // once, not once a file
        for (AudioFile *file : std::as_const(files))
            QVERIFY(!file->combinedTag() || !file->combinedTag()->contains(TagItemType::Artwork));
        EditActions::undoAction()->trigger();
    }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
