#include <algorithm>
#include <cstdio>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "app/commands/editactions.h"
#include "app/dialogs/findreplacedialog.h"
#include "app/dialogs/findreplacequery.h"
#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/audiofileproxymodel.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/search/searchhandler.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/headlessmainwindow.h"
#include "app/shell/multitageditordockwidget.h"
#include "app/shell/tageditorrouting.h"
#include "app/tageditors/linetageditorwidget.h"
#include "app/tageditors/multitageditorwidget.h"
#include "bench/benchoptions.h"
#include "libgui/edits/contentassistlineedit.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libgui/icons/icons.h"
#include "libcore/log/exception.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/resourcepackage.h"
#include "app/shell/applicationresources.h"
#include "libtagging/model/tagitem.h"

// bench_table DIR [--expect NAME=N ...]
// The main window off-screen over a library loaded through the loading procedure: start-up
// to the shown window, the first paint after loading, paging through every row, sorting,
// select all (status bar and docks following) and copying every cell, and memory per file.
// Then edits of every file as the user makes them, each timed until the window has taken
// it in (the queued selection update, the docks and the repaint): the album set in the tag
// dock, undo and redo through their actions, and replace all of that album through the
// find and replace dialog. Last, the same edits headless (the loading benchmark's update
// through the undo queue, the search benchmark's dialog query through the search handler)
// over copies of the same files, and the ratios of the window's times to those.
namespace {
const QString benchAlbum = QStringLiteral("Bench Album");
const QString otherAlbum = QStringLiteral("Other Album");

qint64 residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * 4 : 0;
}

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Until the posted events (the queued selection update, the repaints) have all been handled.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

void pressKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The column of the album in the table; -1 without one.
int albumColumn(IAudioFileModel *model)
{
    const QAbstractItemModel *items = model->itemModel();
    for (int column = 0; column < items->columnCount(); ++column) {
        if (model->dataType(items->index(0, column)) == ModelDataType(TagItemType::Album))
            return column;
    }
    return -1;
}

// The rows whose album cell holds the text.
int albumsWith(IAudioFileModel *model, int column, const QString &album)
{
    const QAbstractItemModel *items = model->itemModel();
    int count = 0;
    for (int row = 0; row < items->rowCount(); ++row)
        count += items->index(row, column).data().toString() == album ? 1 : 0;
    return count;
}

LineTagEditorWidget *albumEditor(AppMainWindow *window)
{
    for (TagEditorWidget *editor : window->multiTagEditorDock()->editor->tagEditors()) {
        if (editor->itemType() == TagItemType::Album)
            return qobject_cast<LineTagEditorWidget *>(editor);
    }
    return nullptr;
}

// Records when the next message box is shown and closes it at once.
class MessageBoxCloser : public QObject
{
public:
    QElapsedTimer *timer = nullptr;
    double shownAfter = -1;
    QString text;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                if (timer && shownAfter < 0)
                    shownAfter = double(timer->nsecsElapsed()) / 1e9;
                text = box->text();
                QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
            }
        }
        return false;
    }
};

struct Times {
    double set = 0;
    double undo = 0;
    double redo = 0;
    double replace = 0;
    int replaced = 0;
};

// The loading benchmark's set, undo and redo and the search benchmark's dialog replace all,
// without a window, over copies of the files with the window's columns.
Times headlessTimes(const QList<AudioFile *> &loaded, const QList<ModelDataType> &columns,
                    Bench::Expectations &expected)
{
    Times times;
    HeadlessMainWindow headless;
    headless.showsHints = false;
    headless.model()->setDataTypes(columns);
    QList<AudioFile *> files;
    files.reserve(loaded.size());
    for (AudioFile *file : loaded) {
        auto *copy = new AudioFile(file->filePath());
        const QMap<int, AudioTag *> &tags = file->tags();
        for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
            if (it.value())
                copy->setTag(it.value()->clone(copy), it.key());
        }
        files.append(copy);
    }
    headless.store()->addAudioFiles(files);
    QElapsedTimer timer;
    timer.start();
    auto *update = new ModelUpdateOperation(AudioFileSelection(headless.model()));
    for (AudioFile *file : std::as_const(files))
        update->workingTag(file)->setItemValue(TagItemType::Album, benchAlbum);
    headless.operationQueue()->apply(update);
    times.set = seconds(timer);
    timer.restart();
    headless.operationQueue()->undo();
    times.undo = seconds(timer);
    timer.restart();
    headless.operationQueue()->redo();
    times.redo = seconds(timer);
    const int column = albumColumn(headless.model());
    expected.check("headless-albums-set", albumsWith(headless.model(), column, benchAlbum));

    FindReplaceOptions options;
    options.findText = benchAlbum;
    options.replaces = true;
    options.replacementText = otherAlbum;
    headless.searchHandler()->setQuery(
        options.buildQuery(headless.model(), AudioFileSelection(headless.model()), nullptr, nullptr));
    timer.restart();
    times.replaced = headless.searchHandler()->replaceAll();
    times.replace = seconds(timer);
    expected.check("headless-replaced", times.replaced);
    return times;
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Melotaxonic"));
    QStringList arguments = application.arguments().mid(1);
    Bench::Expectations expected;
    if (!expected.take(arguments) || arguments.size() != 1)
        return Bench::fail(QStringLiteral("usage: bench_table DIR"));

    QElapsedTimer timer;
    timer.start();
    try {
        registerApplicationResources();
    } catch (const Exception &e) {
        return Bench::fail(e.message());
    }
    iconRootDirectories().append({QStringLiteral(":/libgui/icons"), QStringLiteral(":/app/icons")});
    SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
    // The hint after a load would wait for the user.
    SettingsStore::setValue(QStringLiteral("showHints/showAutoTaggerHint"), QStringLiteral("false"));
    registerTagItemTypes();
    TagEditorRouting::installEventFilter();
    AppMainWindow *window = AppMainWindow::instance();
    window->resize(1920, 1080);
    window->show();
    QApplication::processEvents();
    std::printf("start-up to a shown window: %.1f ms\n", ms(timer));

    // Loading more than 5000 files asks first: the benchmark answers Yes.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
    });
    answer.start(50);
    const qint64 before = residentKiB();
    openPaths({arguments.first()}, true);
    answer.stop();
    QApplication::processEvents();
    const qint64 after = residentKiB();
    IAudioFileModel *model = window->model();
    const qsizetype rows = model->audioFiles().size();
    if (rows == 0)
        return Bench::fail(QStringLiteral("no files loaded"));
    std::printf("rows: %lld\n", qlonglong(rows));
    expected.check("rows", double(rows));
    QTableView *table = window->tableView();
    QWidget *viewport = table->viewport();

    timer.restart();
    viewport->repaint();
    std::printf("first paint: %.2f ms\n", ms(timer));

    QList<double> pages;
    QScrollBar *bar = table->verticalScrollBar();
    bar->setValue(0);
    for (int value = 0;; value += std::max(1, bar->pageStep())) {
        bar->setValue(std::min(value, bar->maximum()));
        timer.restart();
        viewport->repaint();
        pages.append(ms(timer));
        if (bar->value() >= bar->maximum())
            break;
    }
    std::sort(pages.begin(), pages.end());
    std::printf("pages: %lld, page repaint median %.2f ms, max %.2f ms\n", qlonglong(pages.size()),
                pages.at(pages.size() / 2), pages.last());

    timer.restart();
    table->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
    std::printf("sort: %.1f ms\n", ms(timer));

    timer.restart();
    table->selectAll();
    QApplication::processEvents();
    std::printf("select all: %.1f ms, selected files %d\n", ms(timer), window->selectionFileCount());
    expected.check("selected", window->selectionFileCount());
    // The docks follow the selection: what they keep per file shows here.
    const qint64 selected = residentKiB();

    timer.restart();
    QString text;
    const int columns = model->itemModel()->columnCount();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            text += model->itemModel()->index(row, column).data().toString();
            text += column + 1 < columns ? QLatin1Char('\t') : QLatin1Char('\n');
        }
    }
    QApplication::clipboard()->setText(text);
    std::printf("copy every cell: %.1f ms, %lld characters\n", ms(timer), qlonglong(text.size()));
    std::printf("memory: %.2f KiB per loaded file\n", double(after - before) / double(rows));
    std::printf("memory with every file selected: %.2f KiB per loaded file\n",
                double(selected - before) / double(rows));

    // The album of every selected file set in the tag dock: the mixed row opened, the new
    // album typed, Return.
    Times shown;
    const int column = albumColumn(model);
    LineTagEditorWidget *album = albumEditor(window);
    if (column < 0 || !album || !album->rowWidgets(0))
        return Bench::fail(QStringLiteral("no album column or album editor in the tag dock"));
    const LineEditorRow *albumRow = album->rowWidgets(0);
    if (!albumRow->input->isEnabled())
        albumRow->editButton->click();
    auto *input = qobject_cast<QLineEdit *>(albumRow->input);
    if (!input || !input->isEnabled())
        return Bench::fail(QStringLiteral("the tag dock's album input is not open"));
    input->setText(benchAlbum);
    timer.restart();
    pressKey(input, Qt::Key_Return);
    settle();
    shown.set = seconds(timer);
    const int albumsSet = albumsWith(model, column, benchAlbum);
    std::printf("set album in the tag dock: %.3f s, %d albums set\n", shown.set, albumsSet);
    expected.check("albums-set", albumsSet);

    timer.restart();
    EditActions::undoAction()->trigger();
    settle();
    shown.undo = seconds(timer);
    const int albumsUndone = int(rows) - albumsWith(model, column, benchAlbum);
    std::printf("undo: %.3f s, %d albums back\n", shown.undo, albumsUndone);
    expected.check("albums-undone", albumsUndone);

    timer.restart();
    EditActions::redoAction()->trigger();
    settle();
    shown.redo = seconds(timer);
    const int albumsRedone = albumsWith(model, column, benchAlbum);
    std::printf("redo: %.3f s, %d albums set again\n", shown.redo, albumsRedone);
    expected.check("albums-redone", albumsRedone);

    // Replace all of the album over all files through the find and replace dialog, timed
    // from the click to the window settled after the result box.
    EditActions::replaceAction()->trigger();
    FindReplaceDialog *dialog = AppMainWindow::instance()->findReplaceDialog();
    settle();
    if (!dialog || !dialog->isVisible())
        return Bench::fail(QStringLiteral("the find and replace dialog did not open"));
    dialog->findEdit->setText(benchAlbum);
    dialog->replacementEdit->setText(otherAlbum);
    if (!dialog->scopeButtons.isEmpty())
        dialog->scopeButtons.first()->click();
    settle();
    MessageBoxCloser closer;
    closer.timer = &timer;
    application.installEventFilter(&closer);
    timer.restart();
    dialog->replaceAllButton->click();
    settle();
    shown.replace = seconds(timer);
    application.removeEventFilter(&closer);
    dialog->reject();
    settle();
    const int replaced = albumsWith(model, column, otherAlbum);
    std::printf("replace all through the dialog: %.3f s (%.3f s to the result box), %d cells replaced\n",
                shown.replace, closer.shownAfter, replaced);
    expected.check("replaced", replaced);

    QList<ModelDataType> dataTypes;
    for (int c = 0; c < columns; ++c)
        dataTypes.append(model->dataType(model->itemModel()->index(0, c)));
    const Times headless = headlessTimes(model->audioFiles(), dataTypes, expected);
    IAppMainWindow::setInstance(window);
    std::printf("headless: set %.3f s, undo %.3f s, redo %.3f s, replace all %.3f s (%d cells)\n",
                headless.set, headless.undo, headless.redo, headless.replace, headless.replaced);
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("ratios (window / headless): set %.2f, undo %.2f, redo %.2f, replace all %.2f\n",
                ratio(shown.set, headless.set), ratio(shown.undo, headless.undo),
                ratio(shown.redo, headless.redo), ratio(shown.replace, headless.replace));
    return expected.exitCode();
}
