#include <algorithm>
#include <cstdio>
#include <functional>

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QPainter>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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

#include "app/artwork/artworkconverterdialog.h"
#include "app/artwork/artworkresizedialog.h"
#include "app/artwork/artworkstoragedialog.h"
#include "app/artwork/artworktageditorwidget.h"
#include "app/commands/editactions.h"
#include "app/commands/fileactions.h"
#include "app/dialogs/findreplacedialog.h"
#include "app/dialogs/findreplacequery.h"
#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/audiofileproxymodel.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "app/search/searchhandler.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/findreplacedockwidget.h"
#include "app/shell/tageditordockwidget.h"
#include "app/shell/headlessmainwindow.h"
#include "app/shell/multitageditordockwidget.h"
#include "libcore/image/filepicture.h"
#include "app/shell/tageditorrouting.h"
#include "app/tageditors/linetageditorwidget.h"
#include "app/tageditors/multitageditorwidget.h"
#include "bench/benchoptions.h"
#include "libcore/image/codedimage.h"
#include "libcore/platform/platformservices.h"
#include "libgui/edits/contentassistlineedit.h"
#include "libgui/numbers/extspinbox.h"
#include "libgui/progress/progressdialog.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libgui/icons/icons.h"
#include "libcore/log/exception.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/resourcepackage.h"
#include "app/shell/applicationresources.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/tagitem.h"

// bench_table DIR [--load-only] [--expect NAME=N ...]
// The main window off-screen over a library loaded through the loading procedure, with the
// docks of a first start shown (tag dock, artwork dock, find results): start-up to the shown
// window, the library added through the add-folder command (until the reading dialog closes,
// and after it until the table is shown), the first paint after loading, paging through every row, sorting, select all
// (status bar and docks following) and copying every cell, and memory per file. Then edits of
// every file as the user makes them, each timed until the window has taken it in (the queued
// selection update, the docks and the repaint): the album set in the tag dock, undo and redo
// through their actions, replace all of that album through the find and replace dialog with
// plain text and with a regular expression, and the artwork dock's resize of the pictures of
// the first 1,000 files. Then the same edits headless (the loading benchmark's update through
// the undo queue, the search benchmark's dialog queries through the search handler, the
// resize as an update of the pictures) over copies of the same files, and the ratios of the
// window's times to those. Last, resets of the table sorted by a tag column and by a file
// property column: ten files removed and the removal undone. --load-only stops after the
// addition, for timing or profiling it alone.
//
// bench_table DIR --save-counts N,N... [--saves N] [--expect NAME=N ...]
// For each count, the first albums of DIR holding that many files, copied beside it, are added
// to the emptied window as above, every file selected, the album set in the tag dock, saved
// through the save command, the set undone and the files saved again; it prints each step's time
// per file, the memory per file after each, and what the save left (after it less after the set,
// which holds the undo), then each count's cost per file to the first count's. With --saves N
// (N >= 2, 2 without it) the same files are saved N times in all, the set redone and undone in
// turn before each save after the second, and the memory per file after each of those is
// printed, with its difference to the first save's.
//
// bench_table DIR --artwork SIDE [--expect NAME=N ...]
// The artwork tools over every file of DIR, loaded as above and all selected: each album (a
// folder) given a cover of SIDE pixels square (a JPEG of its own) in one update and saved;
// then, each through the artwork dock's tool and timed from the dialog's OK to the window
// settled: resize to 500 x 500 and to 2000 x 2000 (each undone), convert to PNG (undone), a
// conversion canceled in its progress (timed from Cancel to the tool's dialog open again, with
// the pictures checked unchanged), and storage in an image file "cover" followed by the save.
namespace {
using Bench::seconds;
const QString benchAlbum = QStringLiteral("Bench Album");
const QString otherAlbum = QStringLiteral("Other Album");
const QString regexAlbum = QStringLiteral("Regex Album");
// The regular expression that turns otherAlbum into regexAlbum.
const QString albumExpression = QStringLiteral("^Oth[a-z]+ Alb(u)m$");
constexpr int maxArtworkFiles = 1000;
constexpr int pictureSide = 300;

// A cover of pictureSide pixels square, one per album of twelve files, as JPEG.
CodedImage benchPicture(int file)
{
    static QHash<int, CodedImage> pictures;
    const int album = file / 12;
    if (!pictures.contains(album)) {
        QImage image(pictureSide, pictureSide, QImage::Format_RGB32);
        QLinearGradient gradient(0, 0, pictureSide, pictureSide);
        gradient.setColorAt(0, QColor::fromHsv(album * 37 % 360, 200, 220));
        gradient.setColorAt(1, QColor::fromHsv(album * 91 % 360, 120, 60));
        QPainter painter(&image);
        painter.fillRect(image.rect(), gradient);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(album));
        painter.end();
        pictures.insert(album, CodedImage(image, QStringLiteral("JPEG"), 85));
    }
    return pictures.value(album);
}

ArtworkTagItem *asArtwork(TagItem *item)
{
    return item && item->type() == ArtworkTagItem::Type ? static_cast<ArtworkTagItem *>(item) : nullptr;
}

// Files whose first picture has half the side of the bench picture.
int halvedPictures(const QList<AudioFile *> &files)
{
    int count = 0;
    for (AudioFile *file : files) {
        const QList<TagItem *> items =
            file->combinedTag() ? file->combinedTag()->items(TagItemType::Artwork) : QList<TagItem *>();
        const auto *item = items.isEmpty() ? nullptr : asArtwork(items.first());
        count += item && item->image().width == pictureSide / 2 ? 1 : 0;
    }
    return count;
}

double ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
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

// The album of every selected file set in the tag dock as a user sets it: the row opened by its
// edit button when the values differ, the bench album typed and Return. The seconds until the
// window has taken it in; -1 and the reason when the dock has no album input to open.
double typeAlbumInDock(AppMainWindow *window, QString *failure)
{
    LineTagEditorWidget *album = albumEditor(window);
    if (!album || !album->rowWidgets(0)) {
        *failure = QStringLiteral("no album column or album editor in the tag dock");
        return -1;
    }
    const LineEditorRow *albumRow = album->rowWidgets(0);
    if (!albumRow->input->isEnabled())
        albumRow->editButton->click();
    auto *input = qobject_cast<QLineEdit *>(albumRow->input);
    if (!input || !input->isEnabled()) {
        *failure = QStringLiteral("the tag dock's album input is not open");
        return -1;
    }
    input->setText(benchAlbum);
    QElapsedTimer timer;
    timer.start();
    pressKey(input, Qt::Key_Return);
    settle();
    return seconds(timer);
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

// Notes when the last progress dialog of a load is hidden: the end of the reading.
class LoadWatcher : public QObject
{
public:
    LoadWatcher(QElapsedTimer *timer, double *hiddenAfter)
        : timer(timer),
          hiddenAfter(hiddenAfter)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && qobject_cast<ProgressDialog *>(watched) && timer->isValid())
            *hiddenAfter = seconds(*timer);
        return false;
    }

private:
    QElapsedTimer *timer;
    double *hiddenAfter;
};

struct Times {
    double set = 0;
    double undo = 0;
    double redo = 0;
    double replace = 0;
    int replaced = 0;
    double regexReplace = 0;
    int regexReplaced = 0;
    double resize = 0;
};

// Answers the next message box with Yes, restarting the timer as it clicks.
class QuestionAnswerer : public QObject
{
public:
    QElapsedTimer *timer = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                QTimer::singleShot(0, box, [this, box] {
                    if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
                        if (timer)
                            timer->restart();
                        yes->click();
                    }
                });
            }
        }
        return false;
    }
};

// The files of the library's first folders, in path order, until they hold at least `count`
// audio files, copied to the same places under `to` with what lies beside them; the number of
// audio files copied, or -1 when a copy failed.
int copyFirstAlbums(const QString &from, const QString &to, int count)
{
    QStringList all;
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        all.append(it.next());
    all.sort();
    int copied = 0;
    QString lastFolder;
    for (const QString &source : std::as_const(all)) {
        const QString folder = QFileInfo(source).path();
        if (copied >= count && folder != lastFolder)
            break;
        lastFolder = folder;
        const QString target = to + source.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return -1;
        const QString suffix = QFileInfo(source).suffix().toLower();
        copied += suffix != u"jpg" && suffix != u"jpeg" && suffix != u"png" ? 1 : 0;
    }
    return copied;
}

// Answers what the window asks while a command runs: the folder dialog with the folder, a
// question with Yes, any other dialog (the save's report) closed; progress dialogs run on.
class ModalAnswerer : public QObject
{
public:
    QString folder;
    ModalAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    edit->setText(folder);
                else
                    dialog->selectFile(folder);
                QMetaObject::invokeMethod(dialog, "accept");
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                    yes->click();
                else
                    box->done(QMessageBox::Ok);
            } else if (auto *other = qobject_cast<QDialog *>(modal)) {
                if (!qobject_cast<ProgressDialog *>(other))
                    other->reject();
            }
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

// The window's save and undo over growing counts of files (see --save-counts above).
int saveScale(AppMainWindow *window, const QString &library, const QList<int> &counts, int saves,
              Bench::Expectations &expected)
{
    const QString root = QFileInfo(library).absoluteFilePath();
    QTemporaryDir work(root + QStringLiteral("/../table-save-XXXXXX"));
    if (!work.isValid())
        return Bench::fail(QStringLiteral("no folder for the copies beside the library"));
    struct Figures {
        double save = 0, undo = 0, again = 0;
        double left = 0;
    };
    QList<Figures> figures;
    int lastRows = 0, lastSaved = 0, lastUndone = 0, lastModifiedAfter = -1, lastModifiedAfterLast = -1;
    QString previousFolder;
    for (const int count : counts) {
        const QString folder = work.filePath(QString::number(count));
        ModalAnswerer answerer;
        answerer.folder = folder;
        // The window emptied of the files before, with nothing left to undo, and their copies
        // removed: one library at a time in the system's cache, as a user has it.
        if (!window->model()->modelData()->loadedFiles().isEmpty()) {
            FileActions::removeAllFilesAction()->trigger();
            window->operationQueue()->clear();
            window->model()->modelData()->releaseUnusedAudioFiles(window->operationQueue());
        }
        settle();
        if (!previousFolder.isEmpty())
            QDir(previousFolder).removeRecursively();
        previousFolder = folder;
        if (copyFirstAlbums(root, folder, count) < 0)
            return Bench::fail(QStringLiteral("the library could not be copied"));
        settle();
        returnFreedMemory();
        const qint64 before = Bench::residentKiB();
        const auto held = [&](double n) {
            settle();
            return double(Bench::residentKiB() - before) / n;
        };
        QElapsedTimer timer;
        timer.start();
        FileActions::addSubfolderAction()->trigger();
        settle();
        const double load = seconds(timer);
        IAudioFileModel *model = window->model();
        const int rows = int(model->audioFiles().size());
        if (rows == 0)
            return Bench::fail(QStringLiteral("no files loaded"));
        const double n = rows;
        const double loadKiB = held(n);
        window->tableView()->selectAll();
        settle();
        const int column = albumColumn(model);
        if (column < 0)
            return Bench::fail(QStringLiteral("no album column or album editor in the tag dock"));
        QString failure;
        const double set = typeAlbumInDock(window, &failure);
        if (set < 0)
            return Bench::fail(failure);
        const double setKiB = held(n);
        Figures f;
        // A user's files are on disk when they are saved: what the copying left to be written
        // goes out before the clock starts, so that the save does not wait for it.
        ::sync();
        timer.restart();
        FileActions::saveAction()->trigger();
        settle();
        f.save = seconds(timer);
        const double saveKiB = held(n);
        const ModifiedSelectionTracker *tracker = window->modifiedSelectionTracker();
        lastSaved = rows - int(tracker->modifiedSelection().dataTypesByFile().size());
        timer.restart();
        EditActions::undoAction()->trigger();
        settle();
        f.undo = seconds(timer);
        const double undoKiB = held(n);
        lastUndone = rows - albumsWith(model, column, benchAlbum);
        ::sync();
        timer.restart();
        FileActions::saveAction()->trigger();
        settle();
        f.again = seconds(timer);
        const double againKiB = held(n);
        lastModifiedAfter = int(tracker->modifiedSelection().dataTypesByFile().size());
        // Further saves of the same files, a redo and an undo in turn before each: what the
        // saves keep for the undo history stays as much whatever their number.
        QString later;
        for (int save = 3; save <= saves; ++save) {
            (save % 2 == 1 ? EditActions::redoAction() : EditActions::undoAction())->trigger();
            settle();
            ::sync();
            FileActions::saveAction()->trigger();
            settle();
            const double kib = held(n);
            later += QStringLiteral(", save %1: %2 (%3%4)")
                         .arg(save)
                         .arg(kib, 0, 'f', 1)
                         .arg(kib >= saveKiB ? QStringLiteral("+") : QString())
                         .arg(kib - saveKiB, 0, 'f', 1);
        }
        lastModifiedAfterLast = int(tracker->modifiedSelection().dataTypesByFile().size());
        f.left = saveKiB - setKiB;
        figures.append(f);
        lastRows = rows;
        std::printf("%d files: add folder %.3f s, set %.3f s, save %.3f s, undo %.3f s, save after the "
                    "undo %.3f s; per file %.1f / %.3f / %.3f ms; memory per file after the load %.1f KiB, "
                    "the set %.1f, the save %.1f, the undo %.1f, the second save %.1f; left by the save "
                    "%.1f KiB\n",
                    rows, load, set, f.save, f.undo, f.again, f.save * 1e3 / n, f.undo * 1e3 / n,
                    f.again * 1e3 / n, loadKiB, setKiB, saveKiB, undoKiB, againKiB, f.left);
        if (!later.isEmpty())
            std::printf("%d files: memory per file after each further save, a redo or an undo before it "
                        "(to the first save):%s\n",
                        rows, qPrintable(later.mid(1)));
        std::fflush(stdout);
    }
    for (qsizetype i = 1; i < figures.size(); ++i) {
        const double scale = double(counts.first()) / double(counts.at(i));
        const auto ratio = [scale](double a, double b) { return b > 0 ? a * scale / b : 0.0; };
        std::printf("cost per file at %d files to %d files: save %.2fx, undo %.2fx, save after the "
                    "undo %.2fx\n",
                    counts.at(i), counts.first(), ratio(figures.at(i).save, figures.first().save),
                    ratio(figures.at(i).undo, figures.first().undo),
                    ratio(figures.at(i).again, figures.first().again));
    }
    expected.check("save-rows", lastRows);
    expected.check("albums-saved", lastSaved);
    expected.check("albums-undone", lastUndone);
    expected.check("modified-after-second-save", lastModifiedAfter);
    expected.check("modified-after-last-save", lastModifiedAfterLast);
    return expected.exitCode();
}

// The loading benchmark's set, undo and redo and the search benchmark's dialog replace all,
// without a window, over copies of the files with the window's columns.
Times headlessTimes(const QList<AudioFile *> &loaded, const QList<ModelDataType> &columns,
                    const QList<AudioFile *> &withArtwork, Bench::Expectations &expected)
{
    Times times;
    HeadlessMainWindow headless;
    headless.showsHints = false;
    headless.model()->setDataTypes(columns);
    QList<AudioFile *> files;
    QList<AudioFile *> artworkFiles;
    files.reserve(loaded.size());
    for (AudioFile *file : loaded) {
        auto *copy = new AudioFile(file->filePath());
        const TagsByType &tags = file->tags();
        for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
            if (it.value())
                copy->setTag(it.value()->clone(copy), it.key());
        }
        files.append(copy);
        if (withArtwork.contains(file))
            artworkFiles.append(copy);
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

    options.findText = albumExpression;
    options.regularExpression = true;
    options.replacementText = regexAlbum;
    headless.searchHandler()->setQuery(
        options.buildQuery(headless.model(), AudioFileSelection(headless.model()), nullptr, nullptr));
    timer.restart();
    times.regexReplaced = headless.searchHandler()->replaceAll();
    times.regexReplace = seconds(timer);
    expected.check("headless-regex-replaced", times.regexReplaced);

    // The pictures halved as the resize tool does: each decoded, scaled smoothly and encoded
    // again in its format, in one update.
    timer.restart();
    auto *resize = new ModelUpdateOperation(AudioFileSelection(headless.model()));
    for (AudioFile *file : std::as_const(artworkFiles)) {
        for (TagItem *item : resize->workingTag(file)->items(TagItemType::Artwork)) {
            ArtworkTagItem *artwork = asArtwork(item);
            if (!artwork)
                continue;
            const QImage pixels = artwork->image().image();
            CodedImage image = artwork->image();
            image.encode(pixels.scaled(pixels.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            artwork->setImage(image);
        }
    }
    headless.operationQueue()->apply(resize);
    times.resize = seconds(timer);
    expected.check("headless-artwork-resized", halvedPictures(artworkFiles));
    return times;
}
} // namespace

// A cover of the side square, one per album (a folder of the library), as JPEG.
CodedImage albumCover(const QString &folder, int side)
{
    static QHash<QString, CodedImage> pictures;
    const int album = int(pictures.size());
    if (!pictures.contains(folder)) {
        QImage image(side, side, QImage::Format_RGB32);
        QLinearGradient gradient(0, 0, side, side);
        gradient.setColorAt(0, QColor::fromHsv(album * 37 % 360, 200, 220));
        gradient.setColorAt(1, QColor::fromHsv(album * 91 % 360, 120, 60));
        QPainter painter(&image);
        painter.fillRect(image.rect(), gradient);
        painter.setPen(QPen(Qt::white, side / 100 + 1));
        for (int line = 0; line < 20; ++line)
            painter.drawLine(0, line * side / 20, side, side - line * side / 20);
        painter.end();
        pictures.insert(folder, CodedImage(image, QStringLiteral("JPEG"), 90));
    }
    return pictures.value(folder);
}

// The files whose first picture is of the size and format.
int picturesOf(const QList<AudioFile *> &files, const QSize &size, const QString &format)
{
    int count = 0;
    for (AudioFile *file : files) {
        const QList<TagItem *> items =
            file->combinedTag() ? file->combinedTag()->items(TagItemType::Artwork) : QList<TagItem *>();
        const auto *item = items.isEmpty() ? nullptr : asArtwork(items.first());
        count +=
            item && QSize(item->image().width, item->image().height) == size && item->image().format == format
            ? 1
            : 0;
    }
    return count;
}

// Triggers the command and lets the window settle, answering what it asks on the way: the
// first modal dialog that `play` takes (returns true for) is its own, message boxes are
// answered Yes and log dialogs (a save's report) closed.
void runAnswering(QAction *command, const std::function<bool(QWidget *)> &play = {})
{
    bool played = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (!played && play && play(modal)) {
            played = true;
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
        } else if (auto *log = qobject_cast<QDialog *>(modal); log && log->inherits("LogMessageDialog")) {
            log->accept();
        }
    });
    answer.start(10);
    command->trigger();
    settle();
}

// Runs the artwork dock's command; `act` plays its dialog (of type T) and returns when it has
// pressed OK, after which the seconds until the window settled are returned. It plays from
// the event loop, not from the answering timer: a timer's slot is not entered again while it
// runs, and what the tool asks while `act` waits in its progress would never be answered.
template<class T>
double timedTool(QAction *command, const std::function<void(T *)> &act, QElapsedTimer &timer)
{
    runAnswering(command, [&](QWidget *modal) {
        auto *dialog = qobject_cast<T *>(modal);
        if (dialog)
            QTimer::singleShot(0, dialog, [&act, dialog] { act(dialog); });
        return dialog != nullptr;
    });
    return seconds(timer);
}

int artworkTools(AppMainWindow *window, int side, Bench::Expectations &expected)
{
    IAudioFileModel *model = window->model();
    const QList<AudioFile *> files = model->audioFiles();
    auto *editor = qobject_cast<ArtworkTagEditorWidget *>(window->artworkDock()->editor());
    if (!editor)
        return Bench::fail(QStringLiteral("no artwork dock"));
    QElapsedTimer timer;
    timer.start();
    auto *covers = new ModelUpdateOperation(AudioFileSelection(model));
    QSet<QString> folders;
    for (AudioFile *file : files) {
        const QString folder = QFileInfo(file->filePath()).absolutePath();
        folders.insert(folder);
        covers->workingTag(file)->addItem(new ArtworkTagItem(albumCover(folder, side), 3, QString()));
    }
    window->operationQueue()->apply(covers);
    settle();
    std::printf("covers of %d x %d pixels for %lld files in %lld albums: %.3f s\n", side, side,
                qlonglong(files.size()), qlonglong(folders.size()), seconds(timer));
    timer.restart();
    runAnswering(FileActions::saveAllAction());
    std::printf("save the covers: %.3f s\n", seconds(timer));
    window->tableView()->selectAll();
    settle();
    if (editor->rows().isEmpty() || !editor->resizeAction->isEnabled())
        return Bench::fail(QStringLiteral("the artwork dock shows no picture to resize"));

    const auto resizeTo = [&](int target) {
        const double time = timedTool<ArtworkResizeDialog>(
            editor->resizeAction,
            [&](ArtworkResizeDialog *dialog) {
                dialog->absoluteButton->click();
                dialog->keepAspectRatioBox->setChecked(true);
                dialog->widthInput->setValue(target);
                dialog->heightInput->setValue(target);
                timer.restart();
                dialog->acceptButton()->click();
            },
            timer);
        const int resized = picturesOf(files, QSize(target, target), QStringLiteral("JPEG"));
        std::printf("resize %lld pictures to %d x %d: %.3f s, %d resized\n", qlonglong(files.size()), target,
                    target, time, resized);
        timer.restart();
        EditActions::undoAction()->trigger();
        settle();
        std::printf("undo the resize: %.3f s\n", seconds(timer));
        return resized;
    };
    expected.check("resized-small", resizeTo(500));
    expected.check("resized-large", resizeTo(2000));

    const auto choosePng = [](ArtworkConverterDialog *dialog) {
        for (QRadioButton *button : dialog->formatButtons) {
            if (button->text() == QLatin1String("PNG"))
                button->click();
        }
    };
    double time = timedTool<ArtworkConverterDialog>(
        editor->convertAction,
        [&](ArtworkConverterDialog *dialog) {
            choosePng(dialog);
            timer.restart();
            dialog->acceptButton()->click();
        },
        timer);
    const int converted = picturesOf(files, QSize(side, side), QStringLiteral("PNG"));
    std::printf("convert %lld pictures to PNG: %.3f s, %d converted\n", qlonglong(files.size()), time,
                converted);
    expected.check("converted", converted);
    EditActions::undoAction()->trigger();
    settle();

    // A Cancel in the progress of a conversion, as soon as the progress shows.
    ProgressDialog::setShowDelay(
        [](ProgressDialog *dialog) { QTimer::singleShot(0, dialog, &QWidget::show); });
    double answered = -1;
    bool toolOpenAgain = false;
    timedTool<ArtworkConverterDialog>(
        editor->convertAction,
        [&](ArtworkConverterDialog *dialog) {
            choosePng(dialog);
            QTimer cancel;
            QObject::connect(&cancel, &QTimer::timeout, &cancel, [&] {
                auto *progress = qobject_cast<ProgressDialog *>(QApplication::activeModalWidget());
                if (!progress || !progress->isVisible())
                    return;
                cancel.stop();
                timer.restart();
                progress->reject();
            });
            cancel.start(5);
            dialog->acceptButton()->click();
            answered = seconds(timer);
            toolOpenAgain = dialog->isVisible();
            dialog->reject();
        },
        timer);
    ProgressDialog::setShowDelay(nullptr);
    const int unchanged = picturesOf(files, QSize(side, side), QStringLiteral("JPEG"));
    std::printf("cancel in the progress of the conversion: the tool's dialog open again after %.3f s%s; "
                "%d pictures as they were\n",
                answered, toolOpenAgain ? "" : " (it was not)", unchanged);
    expected.check("unchanged-after-cancel", toolOpenAgain ? unchanged : -1);

    bool stored = false;
    time = timedTool<ArtworkStorageDialog>(
        editor->relocateAction,
        [&](ArtworkStorageDialog *dialog) {
            dialog->fileButton->click();
            dialog->pathEdit->setText(QStringLiteral("cover"));
            timer.restart();
            // A refused choice (the pictures of a folder differ, say) would leave it open.
            stored = dialog->acceptButton()->isEnabled();
            if (stored)
                dialog->acceptButton()->click();
            else
                dialog->reject();
        },
        timer);
    if (!stored)
        return Bench::fail(QStringLiteral("the storage dialog refused the image file \"cover\""));
    timer.restart();
    runAnswering(FileActions::saveAllAction());
    const double saved = seconds(timer);
    // The file takes its picture's format: JPEG, or PNG where the cancelled conversion back
    // came too late to stop it on a fast machine.
    int coverFiles = 0;
    for (const QString &folder : std::as_const(folders)) {
        const QDir dir(folder);
        coverFiles += QFileInfo::exists(dir.filePath(QStringLiteral("cover.jpg")))
                || QFileInfo::exists(dir.filePath(QStringLiteral("cover.png")))
            ? 1
            : 0;
    }
    std::printf("store the pictures in cover.jpg or cover.png: %.3f s, then the save %.3f s; %d folders of %lld have it\n",
                time, saved, coverFiles, qlonglong(folders.size()));
    expected.check("cover-files", coverFiles);
    return expected.exitCode();
}

int main(int argc, char *argv[])
{
    // As the program: freed buffers of covers stay with the allocator.
    keepFreedMemoryForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Melotaxonic"));
    QStringList arguments = application.arguments().mid(1);
    Bench::Expectations expected;
    const bool loadOnly = arguments.removeAll(QStringLiteral("--load-only")) > 0;
    QList<int> saveCounts;
    const qsizetype at = arguments.indexOf(QStringLiteral("--save-counts"));
    if (at >= 0 && at + 1 < arguments.size()) {
        for (const QString &count : arguments.at(at + 1).split(u',', Qt::SkipEmptyParts))
            saveCounts.append(std::max(0, count.toInt()));
        arguments.remove(at, 2);
        if (saveCounts.isEmpty() || saveCounts.contains(0))
            arguments.clear();
    }
    int saves = 2;
    const qsizetype savesAt = arguments.indexOf(QStringLiteral("--saves"));
    if (savesAt >= 0 && savesAt + 1 < arguments.size()) {
        saves = arguments.at(savesAt + 1).toInt();
        arguments.remove(savesAt, 2);
        if (saves < 2 || saveCounts.isEmpty())
            arguments.clear();
    }
    int artworkSide = 0;
    const qsizetype artworkAt = arguments.indexOf(QStringLiteral("--artwork"));
    if (artworkAt >= 0 && artworkAt + 1 < arguments.size()) {
        artworkSide = arguments.at(artworkAt + 1).toInt();
        arguments.remove(artworkAt, 2);
        if (artworkSide < 16)
            arguments.clear();
    }
    if (!expected.take(arguments) || arguments.size() != 1)
        return Bench::fail(QStringLiteral(
            "usage: bench_table DIR [--load-only | --save-counts N,N... [--saves N] | --artwork SIDE]"));

    QElapsedTimer timer;
    timer.start();
    try {
        registerApplicationResources();
    } catch (const Exception &e) {
        return Bench::fail(e.message());
    }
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
    // The edits are timed with the docks a first start shows.
    for (QWidget *dock : std::initializer_list<QWidget *>{window->multiTagEditorDock(), window->artworkDock(),
                                                          window->findReplaceDock()}) {
        if (!dock || !dock->isVisible())
            return Bench::fail(QStringLiteral("the tag, artwork and find results docks are not all shown"));
    }

    if (!saveCounts.isEmpty())
        return saveScale(window, arguments.first(), saveCounts, saves, expected);

    // The library added as the user adds it: the add-folder-with-subfolders command, its
    // folder dialog answered with the library's folder and, with more than 5000 files, the
    // question answered Yes. Timed from the dialog's answer to the window settled with the
    // table painted, in two parts: until the reading dialog closes, and after it.
    QElapsedTimer loadTimer;
    double readingClosed = -1;
    LoadWatcher watcher(&loadTimer, &readingClosed);
    application.installEventFilter(&watcher);
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            // The whole path, as a user picks it: a relative one would be taken from the
            // folder the dialog opened in, not from this program's working folder.
            const QString folder = QFileInfo(arguments.first()).absoluteFilePath();
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(folder);
            else
                dialog->selectFile(folder);
            loadTimer.start();
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
        }
    });
    answer.start(20);
    const qint64 before = Bench::residentKiB();
    Bench::resetPeakMemory();
    FileActions::addSubfolderAction()->trigger();
    answer.stop();
    settle();
    window->tableView()->viewport()->repaint();
    const double loadTime = seconds(loadTimer);
    application.removeEventFilter(&watcher);
    std::printf("add folder through the window: %.3f s; until the reading dialog closed %.3f s, "
                "after it until the table is shown %.3f s\n",
                loadTime, readingClosed, readingClosed >= 0 ? loadTime - readingClosed : -1.0);
    const qint64 after = Bench::residentKiB();
    const qint64 peak = Bench::peakMemoryKiB();
    IAudioFileModel *model = window->model();
    const qsizetype rows = model->audioFiles().size();
    if (rows == 0)
        return Bench::fail(QStringLiteral("no files loaded"));
    std::printf("rows: %lld\n", qlonglong(rows));
    std::printf(
        "cost per file: %.1f us; memory after the load %.2f KiB per file, its peak %.2f KiB per file\n",
        loadTime * 1e6 / double(rows), double(after - before) / double(rows),
        double(peak - before) / double(rows));
    std::printf("pictures in files: %lld, their bytes cached: %lld KiB\n", qlonglong(FilePictures::count()),
                qlonglong(FilePictures::cachedBytes() / 1024));
    expected.check("rows", double(rows));
    if (loadOnly)
        return expected.exitCode();
    if (artworkSide > 0)
        return artworkTools(window, artworkSide, expected);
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
    const qint64 selected = Bench::residentKiB();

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
    if (column < 0)
        return Bench::fail(QStringLiteral("no album column or album editor in the tag dock"));
    QString failure;
    shown.set = typeAlbumInDock(window, &failure);
    if (shown.set < 0)
        return Bench::fail(failure);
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

    // Replace all of the album over all files through the find and replace dialog, plain
    // text and then a regular expression, timed from the click to the window settled after
    // the result box.
    EditActions::replaceAction()->trigger();
    FindReplaceDialog *dialog = AppMainWindow::instance()->findReplaceDialog();
    settle();
    if (!dialog || !dialog->isVisible())
        return Bench::fail(QStringLiteral("the find and replace dialog did not open"));
    // Each from one selected row: replacing in every file then selects the changed cells of
    // thousands of rows.
    const auto replaceAll = [&](const QString &find, const QString &replacement, bool expression,
                                double *shownAfter) {
        table->selectionModel()->select(
            QItemSelection(model->itemModel()->index(0, 0), model->itemModel()->index(0, columns - 1)),
            QItemSelectionModel::ClearAndSelect);
        settle();
        dialog->findEdit->setText(find);
        dialog->replacementEdit->setText(replacement);
        if (!dialog->scopeButtons.isEmpty())
            dialog->scopeButtons.first()->click();
        if (dialog->regularExpressionBox->isChecked() != expression)
            dialog->regularExpressionBox->click();
        settle();
        MessageBoxCloser closer;
        closer.timer = &timer;
        application.installEventFilter(&closer);
        timer.restart();
        dialog->replaceAllButton->click();
        settle();
        const double elapsed = seconds(timer);
        application.removeEventFilter(&closer);
        *shownAfter = closer.shownAfter;
        return elapsed;
    };
    double resultBox = 0;
    shown.replace = replaceAll(benchAlbum, otherAlbum, false, &resultBox);
    const int replaced = albumsWith(model, column, otherAlbum);
    std::printf("replace all through the dialog: %.3f s (%.3f s to the result box), %d cells replaced\n",
                shown.replace, resultBox, replaced);
    expected.check("replaced", replaced);
    shown.regexReplace = replaceAll(albumExpression, regexAlbum, true, &resultBox);
    const int regexReplaced = albumsWith(model, column, regexAlbum);
    std::printf("replace all by a regular expression: %.3f s (%.3f s to the result box), %d cells replaced\n",
                shown.regexReplace, resultBox, regexReplaced);
    expected.check("regex-replaced", regexReplaced);
    dialog->reject();
    settle();

    // The pictures of the first files: given a cover each (one per album) in one update, the
    // rows selected, and halved by the artwork dock's resize tool; timed from the dialog's OK
    // to the window settled. The undo leaves the covers for the headless copies.
    auto *artworkEditor = qobject_cast<ArtworkTagEditorWidget *>(window->artworkDock()->editor());
    if (!artworkEditor)
        return Bench::fail(QStringLiteral("no artwork dock"));
    const QList<AudioFile *> shownFiles = model->audioFiles();
    const int artworkCount = int(std::min<qsizetype>(maxArtworkFiles, rows));
    const QList<AudioFile *> artworkFiles = shownFiles.mid(0, artworkCount);
    auto *covers = new ModelUpdateOperation(AudioFileSelection(model));
    for (int i = 0; i < artworkCount; ++i)
        covers->workingTag(artworkFiles.at(i))->addItem(new ArtworkTagItem(benchPicture(i), 3, QString()));
    window->operationQueue()->apply(covers);
    settle();
    const QAbstractItemModel *items = model->itemModel();
    timer.restart();
    table->selectionModel()->select(
        QItemSelection(items->index(0, 0), items->index(artworkCount - 1, columns - 1)),
        QItemSelectionModel::ClearAndSelect);
    settle();
    std::printf("select %d rows after every row: %.3f s\n", artworkCount, seconds(timer));
    if (artworkEditor->rows().isEmpty() || !artworkEditor->resizeAction->isEnabled())
        return Bench::fail(QStringLiteral("the artwork dock shows no picture to resize"));
    QTimer resizer;
    QObject::connect(&resizer, &QTimer::timeout, &resizer, [&] {
        auto *resize = qobject_cast<ArtworkResizeDialog *>(QApplication::activeModalWidget());
        if (!resize)
            return;
        resizer.stop();
        resize->relativeButton->click();
        resize->widthInput->setValue(50);
        resize->heightInput->setValue(50);
        timer.restart();
        resize->acceptButton()->click();
    });
    resizer.start(10);
    artworkEditor->resizeAction->trigger();
    settle();
    shown.resize = seconds(timer);
    const int resized = halvedPictures(artworkFiles);
    std::printf("resize the pictures of %d files in the artwork dock: %.3f s, %d resized\n", artworkCount,
                shown.resize, resized);
    expected.check("artwork-resized", resized);
    timer.restart();
    EditActions::undoAction()->trigger();
    settle();
    std::printf("undo the resize: %.3f s\n", seconds(timer));

    QList<ModelDataType> dataTypes;
    for (int c = 0; c < columns; ++c)
        dataTypes.append(model->dataType(model->itemModel()->index(0, c)));
    const Times headless = headlessTimes(model->audioFiles(), dataTypes, artworkFiles, expected);
    IAppMainWindow::setInstance(window);
    std::printf("headless: set %.3f s, undo %.3f s, redo %.3f s, replace all %.3f s (%d cells), "
                "by a regular expression %.3f s (%d cells), resize %.3f s\n",
                headless.set, headless.undo, headless.redo, headless.replace, headless.replaced,
                headless.regexReplace, headless.regexReplaced, headless.resize);
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("ratios (window / headless): set %.2f, undo %.2f, redo %.2f, replace all %.2f, "
                "by a regular expression %.2f, resize %.2f\n",
                ratio(shown.set, headless.set), ratio(shown.undo, headless.undo),
                ratio(shown.redo, headless.redo), ratio(shown.replace, headless.replace),
                ratio(shown.regexReplace, headless.regexReplace), ratio(shown.resize, headless.resize));

    // Resets of the sorted table: ten files removed (timed from the question's Yes) and the
    // removal undone, sorted by the title and by the file size. A reset lays the rows out by
    // the sort column again, reading each value once.
    QList<ModelDataType> withSize = dataTypes;
    withSize.append(ModelDataType(FileProperty::fileSize));
    model->setDataTypes(withSize);
    settle();
    const int titleColumn = int(dataTypes.indexOf(ModelDataType(TagItemType::Title)));
    const int sizeColumn = int(withSize.size()) - 1;
    const int removed = int(std::min<qsizetype>(10, rows / 2));
    QuestionAnswerer answerer;
    answerer.timer = &timer;
    for (const int sortColumn : {titleColumn, sizeColumn}) {
        if (sortColumn < 0)
            continue;
        table->horizontalHeader()->setSortIndicator(sortColumn, Qt::AscendingOrder);
        settle();
        const int first = int(rows / 2);
        table->selectionModel()->select(QItemSelection(items->index(first - removed, 0),
                                                       items->index(first - 1, int(withSize.size()) - 1)),
                                        QItemSelectionModel::ClearAndSelect);
        settle();
        application.installEventFilter(&answerer);
        timer.restart();
        FileActions::removeFileAction()->trigger();
        settle();
        const double removing = seconds(timer);
        application.removeEventFilter(&answerer);
        const int left = items->rowCount();
        timer.restart();
        EditActions::undoAction()->trigger();
        settle();
        const double undoing = seconds(timer);
        std::printf("sorted by %s: remove %d files %.3f s (%d left), undo %.3f s (%d rows)\n",
                    sortColumn == sizeColumn ? "the file size" : "the title", removed, removing, left,
                    undoing, items->rowCount());
        expected.check(sortColumn == sizeColumn ? "sorted-reset-rows" : "title-reset-rows",
                       items->rowCount());
    }
    return expected.exitCode();
}
