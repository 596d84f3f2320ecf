#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

#include <optional>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/acceptance/support_journeysession.h"
#include "app/artwork/artworkconverterdialog.h"
#include "app/artwork/artworklabel.h"
#include "app/artwork/artworkresizedialog.h"
#include "app/artwork/artworkstoragedialog.h"
#include "app/artwork/artworktageditorwidget.h"
#include "app/commands/fileactions.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/audiofiletableview.h"
#include "app/shell/tageditordockwidget.h"
#include "libcore/image/codedimage.h"
#include "libcore/log/bufferedlogger.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/numbers/extspinbox.h"
#include "libgui/progress/progressdialog.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "shared/support_filedialog.h"
#include "shared/support_modal.h"
#include "shared/support_pictures.h"
#include "shared/support_skip.h"
#include "shared/support_tools.h"

// The artwork tools of the real window over a collection of every format, each file made by
// Debian's encoders and given its pictures by python3-mutagen, as other programs leave them:
// MP3 with ID3v2.3 and 2.4, FLAC, Ogg Vorbis, Opus, M4A with GIF and BMP covers, WMA, WAV and
// AIFF, an album whose only picture is the folder's. Each journey checks the disk after: what a
// tool cannot do for a file is named and stops nothing else; Cancel leaves every file and the
// table as they were; a picture of any pixel size is kept; an imported picture comes at the
// current row, the same in every format; storage in an image file is done or named per file;
// an export never replaces a read-only file.
namespace {
const bool ownHome = useOwnJourneyHome();

// Gives each file its pictures (the first argument a JSON file: path -> list of {file, mime,
// code}; code is the MP4 type indicator), in its format's own way.
const char *const PictureScript = R"(
import sys, json, base64, struct, mutagen
from mutagen.id3 import ID3, APIC
from mutagen.flac import Picture
from mutagen.mp4 import MP4Cover
from mutagen.asf import ASFByteArrayAttribute
spec = json.load(open(sys.argv[1]))
for path, pictures in spec.items():
    ext = path.rsplit('.', 1)[1]
    for p in pictures:
        p['data'] = open(p['file'], 'rb').read()
    if ext == 'mp3':
        t = ID3()
        for p in pictures:
            t.add(APIC(encoding=3, mime=p['mime'], type=3, desc='', data=p['data']))
        t.save(path, v2_version=3 if 'v23' in path else 4)
        continue
    f = mutagen.File(path)
    if ext in ('wav', 'aiff'):
        f.add_tags()
        for p in pictures:
            f.tags.add(APIC(encoding=3, mime=p['mime'], type=3, desc='', data=p['data']))
    elif ext in ('flac', 'ogg', 'opus'):
        blocks = []
        for p in pictures:
            picture = Picture()
            picture.type, picture.mime, picture.data = 3, p['mime'], p['data']
            if ext == 'flac':
                f.add_picture(picture)
            else:
                blocks.append(base64.b64encode(picture.write()).decode())
        if blocks:
            f['metadata_block_picture'] = blocks
    elif ext == 'm4a':
        f['covr'] = [MP4Cover(p['data'], imageformat=p['code']) for p in pictures]
    elif ext == 'wma':
        f['WM/Picture'] = [ASFByteArrayAttribute(bytes([3]) + struct.pack('<I', len(p['data']))
                                                 + (p['mime'] + '\0').encode('utf-16-le') + b'\0\0' + p['data'])
                           for p in pictures]
    f.save()
)";

// Every picture of each file as stored: picture type, description, its format's code (the
// MIME type, an MP4 cover's type indicator as read from the box itself) and the SHA-1 of its
// bytes.
const char *const ReadScript = R"(
import sys, json, hashlib, base64, struct, mutagen
from mutagen.flac import Picture
def atoms(data, start, end):
    at = start
    while at + 8 <= end:
        size, kind, header = struct.unpack('>I', data[at:at + 4])[0], data[at + 4:at + 8], 8
        if size == 1:
            size, header = struct.unpack('>Q', data[at + 8:at + 16])[0], 16
        elif size == 0:
            size = end - at
        yield kind, at + header, at + size
        at += max(size, 8)
def covers(path):
    data = open(path, 'rb').read()
    def find(start, end, names):
        for kind, s, e in atoms(data, start, end):
            if kind == names[0]:
                if len(names) == 1:
                    return s, e
                found = find(s + (4 if kind == b'meta' else 0), e, names[1:])
                if found:
                    return found
    box = find(0, len(data), [b'moov', b'udta', b'meta', b'ilst', b'covr'])
    return [(3, '', struct.unpack('>I', data[s:s + 4])[0] & 0xFFFFFF, data[s + 8:e])
            for kind, s, e in (atoms(data, box[0], box[1]) if box else []) if kind == b'data']
def text(rest):
    i = 0
    while rest[i:i + 2] != b'\0\0':
        i += 2
    return rest[:i].decode('utf-16-le'), rest[i + 2:]
out = {}
for path in sys.argv[1:]:
    ext = path.rsplit('.', 1)[1]
    pictures = []
    if ext == 'm4a':
        pictures = covers(path)
    else:
        f = mutagen.File(path)
        if ext in ('mp3', 'wav', 'aiff'):
            pictures = [(p.type, p.desc, p.mime, p.data) for p in (f.tags.getall('APIC') if f.tags else [])]
        elif ext == 'flac':
            pictures = [(p.type, p.desc, p.mime, p.data) for p in f.pictures]
        elif ext in ('ogg', 'opus'):
            for block in f.get('metadata_block_picture', []):
                p = Picture(base64.b64decode(block))
                pictures.append((p.type, p.desc, p.mime, p.data))
        elif ext == 'wma':
            for v in (f.tags.get('WM/Picture', []) if f.tags else []):
                b = bytes(v.value)
                mime, rest = text(b[5:])
                desc, rest = text(rest)
                pictures.append((b[0], desc, mime, rest))
    out[path] = [{'type': t, 'desc': d, 'code': c, 'sha1': hashlib.sha1(x).hexdigest()} for t, d, c, x in pictures]
print(json.dumps(out))
)";

QStringList encoderArguments(const QString &suffix)
{
    if (suffix == u"mp3")
        return {"-c:a", "libmp3lame", "-b:a", "32k"};
    if (suffix == u"flac")
        return {"-c:a", "flac"};
    if (suffix == u"ogg")
        return {"-c:a", "libvorbis"};
    if (suffix == u"opus")
        return {"-c:a", "libopus", "-b:a", "24k"};
    if (suffix == u"m4a")
        return {"-c:a", "aac", "-b:a", "32k"};
    if (suffix == u"wma")
        return {"-c:a", "wmav2", "-b:a", "32k"};
    if (suffix == u"aiff")
        return {"-c:a", "pcm_s16be"};
    return {"-c:a", "pcm_s16le"};
}

QString sha1(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    return CodedImage(image, QString::fromLatin1(format), quality).bytes();
}

// A picture with something in it, of its own colour.
QImage drawn(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    for (int y = 0; y < height; y += 8) {
        for (int x = (y / 8) % 2 * 8; x < width; x += 16)
            image.setPixel(x, y, 0xFFFFFFFFu);
    }
    return image;
}

// One picture of a file to be made: its bytes, MIME type and, in M4A, its type indicator.
struct Picture {
    QByteArray bytes;
    QString mime;
    int code = 13;
};
} // namespace

class TestJourneyArtwork : public QObject
{
    Q_OBJECT
    AppMainWindow *window = nullptr;
    // The waits for dialogs that the test function started end with it.
    std::optional<ModalWaitScope> waits;
    QTemporaryDir scratch;
    QString folder;
    int round = 0;
    // What the program logged during the journey's step.
    std::unique_ptr<BufferedLogger> seen;
    // The pictures of the collection.
    const QByteArray jpeg = encoded(drawn(300, 300, QColor(150, 30, 30)), "JPEG", 90);
    const QByteArray png = encoded(drawn(200, 200, QColor(30, 120, 30)), "PNG");
    const QByteArray gif = testpictures::flatGif(120, 90, 30, 30, 160);
    const QByteArray bmp = encoded(drawn(100, 80, QColor(160, 160, 30)), "BMP");

    QString pathOf(const QString &name) const { return QDir(folder).filePath(name); }

    // A file of each format in a folder of its own with the JPEG cover, MP3 with ID3v2.3 and
    // 2.4; and a WMA without a picture, for a folder picture beside it.
    QMap<QString, QList<Picture>> everyFormat() const
    {
        return {{"v23/a.mp3", {{jpeg, "image/jpeg"}}},   {"v24/b.mp3", {{jpeg, "image/jpeg"}}},
                {"flac/c.flac", {{jpeg, "image/jpeg"}}}, {"ogg/d.ogg", {{jpeg, "image/jpeg"}}},
                {"opus/e.opus", {{jpeg, "image/jpeg"}}}, {"m4a/f.m4a", {{jpeg, "image/jpeg", 13}}},
                {"wma/g.wma", {{jpeg, "image/jpeg"}}},   {"wav/h.wav", {{jpeg, "image/jpeg"}}},
                {"aiff/i.aiff", {{jpeg, "image/jpeg"}}}, {"folder/j.wma", {}}};
    }

    // Makes the files below a new folder of the round (relative path -> pictures), loads the
    // folder with its subfolders into an emptied window and selects every file. `besides`:
    // other files of the folder (relative path -> bytes), written first.
    bool makeCollection(const QMap<QString, QList<Picture>> &files,
                        const QMap<QString, QByteArray> &besides = {})
    {
        folder = scratch.filePath(QStringLiteral("round%1").arg(++round));
        const QString wav = scratch.filePath(QStringLiteral("tone.wav"));
        if (!QFile::exists(wav) && !writeToneWav(wav))
            return false;
        for (auto it = besides.cbegin(); it != besides.cend(); ++it) {
            QDir().mkpath(QFileInfo(pathOf(it.key())).absolutePath());
            if (!it.value().isNull()) {
                QFile file(pathOf(it.key()));
                if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
                    return false;
            } else if (!QDir().mkpath(pathOf(it.key()))) {
                return false;
            }
        }
        QJsonObject spec;
        int pictureCount = 0;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString suffix = QFileInfo(it.key()).suffix();
            // Encoded once per format, copied for each file.
            const QString source = scratch.filePath(QStringLiteral("encoded.") + suffix);
            if (!QFile::exists(source)
                && !run(QStringLiteral("ffmpeg"),
                        QStringList{"-v", "error", "-y", "-i", wav, "-t", "0.5"} + encoderArguments(suffix)
                            + QStringList{source}))
                return false;
            QDir().mkpath(QFileInfo(pathOf(it.key())).absolutePath());
            if (!QFile::copy(source, pathOf(it.key())))
                return false;
            QJsonArray pictures;
            for (const Picture &picture : it.value()) {
                const QString file = scratch.filePath(QStringLiteral("picture%1").arg(++pictureCount));
                QFile out(file);
                if (!out.open(QIODevice::WriteOnly) || out.write(picture.bytes) != picture.bytes.size())
                    return false;
                pictures.append(QJsonObject{{"file", file}, {"mime", picture.mime}, {"code", picture.code}});
            }
            spec.insert(pathOf(it.key()), pictures);
        }
        const QString specFile = scratch.filePath(QStringLiteral("spec%1.json").arg(round));
        QFile out(specFile);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(spec).toJson()) < 0)
            return false;
        out.close();
        if (!run(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(PictureScript), specFile}))
            return false;

        window->operationQueue()->clear();
        AudioFileModelData *data = window->model()->modelData();
        data->removeAudioFiles(data->loadedFiles().values());
        window->operationQueue()->clear();
        QCoreApplication::processEvents();
        onNextModal([this](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return false;
            answerFileDialog(dialog, folder);
            return true;
        });
        dismissNextAutoTaggerHint();
        FileActions::addSubfolderAction()->trigger();
        const int count = int(files.size());
        if (!QTest::qWaitFor([this, count] { return window->model()->audioFiles().size() == count; }, 60000))
            return false;
        backToWindow();
        selectFiles(files.keys());
        return true;
    }

    // Selects the files by a click on the first and Ctrl+clicks on the others.
    void selectFiles(const QStringList &names)
    {
        AudioFileTableView *table = window->tableView();
        QAbstractItemModel *items = window->model()->itemModel();
        bool first = true;
        for (int row = 0; row < items->rowCount(); ++row) {
            const QModelIndex cell = items->index(row, 1);
            const QString path = window->model()->audioFile(cell)->filePath();
            if (!std::any_of(names.cbegin(), names.cend(),
                             [&](const QString &n) { return pathOf(n) == path; }))
                continue;
            table->scrollTo(cell);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              table->visualRect(cell).center());
            first = false;
        }
        QTRY_COMPARE(window->selection()->dataTypesByFile().size(), names.size());
        // Its tab brought to the front where it shares its place with other docks.
        if (!editor()->isVisible())
            QVERIFY(clickDockTab(window, window->artworkDock()));
        QTRY_VERIFY(editor()->isVisible());
    }

    ArtworkTagEditorWidget *editor() const
    {
        return static_cast<ArtworkTagEditorWidget *>(window->artworkDock()->editor());
    }

    // A click on the command's button in the dock's tool bar.
    void click(QAction *command)
    {
        QWidget *button = editor()->toolBar->widgetForAction(command);
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void backToWindow()
    {
        QVERIFY(focusJourneyWindow(window));
    }

    // Ctrl+S in the table; the report's texts.
    QStringList save()
    {
        // The window's shortcuts answer only in the active window. Without a window manager no
        // one gives the activation back once a file dialog of an import has closed; a user
        // pressing Ctrl+S is in the window.
        backToWindow();
        // Ctrl+S in a window that is not active saves nothing: no wait for a report.
        if (QTest::currentTestFailed())
            return {};
        QStringList texts;
        acceptNextLogDialog(&texts);
        QTest::keyClick(window->tableView(), Qt::Key_S, Qt::ControlModifier);
        if (!QTest::qWaitFor([&texts] { return !texts.isEmpty(); }, 120000))
            QTest::qFail("no report of the save came", __FILE__, __LINE__);
        backToWindow();
        return texts;
    }

    // The pictures of the files as stored, read by python3-mutagen: name -> list of
    // "type/description/code/sha1".
    QMap<QString, QStringList> onDisk(const QStringList &names)
    {
        QStringList paths;
        for (const QString &name : names)
            paths.append(pathOf(name));
        QByteArray output;
        QMap<QString, QStringList> result;
        if (!run(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), QString::fromUtf8(ReadScript)} + paths, &output))
            return result;
        const QJsonObject read = QJsonDocument::fromJson(output).object();
        for (const QString &name : names) {
            QStringList pictures;
            for (const QJsonValue &value : read.value(pathOf(name)).toArray()) {
                const QJsonObject p = value.toObject();
                pictures.append(QStringLiteral("%1/%2/%3/%4")
                                    .arg(p.value("type").toInt())
                                    .arg(p.value("desc").toString(), p.value("code").toVariant().toString(),
                                         p.value("sha1").toString()));
            }
            result.insert(name, pictures);
        }
        return result;
    }

    // Every byte of the files below the round's folder.
    QMap<QString, QByteArray> folderBytes() const
    {
        QMap<QString, QByteArray> bytes;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            bytes.insert(path, fileBytes(path));
        }
        return bytes;
    }

    // The summary of the next log dialog, closed with OK.
    static void readNextReport(QStringList *summaries)
    {
        onNextModal([summaries](QWidget *modal) {
            auto *log = qobject_cast<LogMessageDialog *>(modal);
            if (!log || !log->isVisible())
                return false;
            summaries->append(log->messageWidget->summaryText());
            QMetaObject::invokeMethod(log, "accept", Qt::QueuedConnection);
            return true;
        });
    }

    // Every warning and error logged in the step so far, as the report's table shows them.
    QString logged() const
    {
        QStringList texts;
        for (const LogMessage &message : seen->messages()) {
            if (message.level == LogLevel::Warning || message.level == LogLevel::Error)
                texts.append(message.text());
        }
        return texts.join(u'\n');
    }

    // The file's cell of the item type clicked, its editor opened with F2, the text typed over
    // its value and Return.
    void typeIntoCell(const QString &name, int itemType, const QString &text)
    {
        AudioFileTableView *table = window->tableView();
        QAbstractItemModel *items = window->model()->itemModel();
        const int column = journeyColumn(window, ModelDataType(ModelDataType::CategoryTagItem, itemType));
        QVERIFY(column >= 0);
        QModelIndex cell;
        for (int row = 0; row < items->rowCount() && !cell.isValid(); ++row) {
            if (window->model()->audioFile(items->index(row, column))->filePath() == pathOf(name))
                cell = items->index(row, column);
        }
        QVERIFY(cell.isValid());
        backToWindow();
        table->scrollTo(cell);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        // A click on the cell of the file already selected opens its editor; otherwise F2 does.
        const auto editing = [table] {
            QWidget *focus = QApplication::focusWidget();
            return focus && focus != table && table->isAncestorOf(focus) ? focus : nullptr;
        };
        QTRY_VERIFY(window->selectionFileCount() == 1 && (table->hasFocus() || editing()));
        if (!editing())
            QTest::keyClick(table, Qt::Key_F2);
        QWidget *input = nullptr;
        QTRY_VERIFY((input = editing()));
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, text);
        QTest::keyClick(input, Qt::Key_Return);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(ownHome);
        if (const QString missing = missingJourneyTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        if (!hasTool(QStringLiteral("ffmpeg")))
            MELO_SKIP_TOOL(QStringLiteral("ffmpeg is missing"));
        window = startJourneyProgram(qobject_cast<Application *>(qApp));
        QVERIFY(window);
        backToWindow();
    }

    void init()
    {
        seen = std::make_unique<BufferedLogger>();
        waits.emplace();
    }
    void cleanup()
    {
        waits.reset();
        seen.reset();
    }

    // M4A covers of GIF and BMP data show as the pictures they are, and a save that changes
    // only another field writes their bytes back under their own type indicators.
    void m4aGifAndBmpCovers()
    {
        QVERIFY(makeCollection(
            {{"m4a/gif.m4a", {{gif, "image/gif", 12}}}, {"m4a/bmp.m4a", {{bmp, "image/bmp", 27}}}}));
        for (const auto &[name, caption] :
             {std::pair{"m4a/gif.m4a", "GIF, 120 x 90"}, std::pair{"m4a/bmp.m4a", "BMP, 100 x 80"}}) {
            selectFiles({QString::fromLatin1(name)});
            QTRY_COMPARE(editor()->imageStack->currentWidget(),
                         static_cast<QWidget *>(static_cast<QLabel *>(editor()->artworkLabel)));
            QTRY_VERIFY2(editor()->captionLabel->text().startsWith(QLatin1String(caption)),
                         qPrintable(editor()->captionLabel->text()));
            QVERIFY(!editor()->artworkLabel->pixmap().isNull());
        }
        // A genre for each through the table's cells, then Ctrl+S.
        typeIntoCell("m4a/gif.m4a", TagItemType::Genre, QStringLiteral("Jazz"));
        typeIntoCell("m4a/bmp.m4a", TagItemType::Genre, QStringLiteral("Jazz"));
        save();
        const QMap<QString, QStringList> disk = onDisk({"m4a/gif.m4a", "m4a/bmp.m4a"});
        QCOMPARE(disk.value("m4a/gif.m4a"), QStringList{QStringLiteral("3//12/") + sha1(gif)});
        QCOMPARE(disk.value("m4a/bmp.m4a"), QStringList{QStringLiteral("3//27/") + sha1(bmp)});
    }

    // An imported picture goes to the current row as a front cover, the same in every format,
    // without a description, and the dock shows it at once.
    void importPlacePerFormat()
    {
        const QMap<QString, QList<Picture>> files = everyFormat();
        QVERIFY(makeCollection(files, {{"folder/folder.png", png}}));
        // Every file has one picture at row 0, the folder's album its folder's.
        QCOMPARE(editor()->currentRow(), 0);
        const QString imported = scratch.filePath(QStringLiteral("import.png"));
        const QByteArray picture = encoded(drawn(64, 64, Qt::darkCyan), "PNG");
        QFile out(imported);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(picture) == picture.size());
        out.close();
        answerNextFileDialog(imported);
        click(editor()->importAction);
        // The dock shows the picture at once, as the one picture of the row.
        QTRY_COMPARE(editor()->currentRow(), 0);
        QTRY_VERIFY(editor()->currentRowState()
                    && editor()->currentRowState()->uniform.at(ArtworkProperty::Image));
        QCOMPARE(editor()->imageStack->currentWidget(),
                 static_cast<QWidget *>(static_cast<QLabel *>(editor()->artworkLabel)));
        QCOMPARE(editor()->currentRowState()->values.at(ArtworkProperty::Image).value<CodedImage>(),
                 CodedImage(picture));
        save();
        const QMap<QString, QStringList> disk = onDisk(files.keys());
        for (const QString &name : files.keys()) {
            const QStringList pictures = disk.value(name);
            const bool folderAlbum = name.startsWith(QLatin1String("folder/"));
            QCOMPARE(pictures.size(), folderAlbum ? 1 : 2);
            const QString code =
                name.endsWith(QLatin1String(".m4a")) ? QStringLiteral("14") : QStringLiteral("image/png");
            QCOMPARE(pictures.first(), QStringLiteral("3//%1/%2").arg(code, sha1(picture)));
            if (!folderAlbum)
                QVERIFY2(pictures.last().endsWith(sha1(jpeg)), qPrintable(name));
        }
        // The folder's picture stays where it was, in its file only.
        QCOMPARE(fileBytes(pathOf("folder/folder.png")), png);
    }

    // Resize over a selection where some pictures cannot be written (GIF): the others are
    // resized, the files that stay are named; the folder's picture is resized in its own file
    // and embedded in no file.
    void toolOverPicturesItCannotChange()
    {
        const QMap<QString, QList<Picture>> files{{"a/one.mp3", {{jpeg, "image/jpeg"}}},
                                                  {"a/two.flac", {{jpeg, "image/jpeg"}}},
                                                  {"b/gif.mp3", {{gif, "image/gif"}}},
                                                  {"c/gif.m4a", {{gif, "image/gif", 12}}},
                                                  {"d/folder.wma", {}}};
        QVERIFY(makeCollection(files, {{"d/folder.png", png}}));
        QStringList report;
        onNextModal([&report](QWidget *modal) {
            auto *dialog = qobject_cast<ArtworkResizeDialog *>(modal);
            if (!dialog)
                return false;
            QTest::mouseClick(dialog->relativeButton, Qt::LeftButton, {},
                              QPoint(8, dialog->relativeButton->height() / 2));
            dialog->widthInput->selectAll();
            QTest::keyClicks(dialog->widthInput, QStringLiteral("50"));
            readNextReport(&report);
            QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
            return true;
        });
        click(editor()->resizeAction);
        QTRY_VERIFY(!report.isEmpty());
        for (const QString &name : {QStringLiteral("b/gif.mp3"), QStringLiteral("c/gif.m4a")})
            QVERIFY2(
                logged().contains(
                    QStringLiteral("The picture of %1 stays as it was: pictures in GIF cannot be written")
                        .arg(QDir::toNativeSeparators(pathOf(name)))),
                qPrintable(logged()));
        QCOMPARE(report.first(), QStringLiteral("2 pictures could not be changed and stay as they were"));
        QVERIFY(!logged().contains(pathOf("a/one.mp3")));
        save();
        for (const QString &name : {QStringLiteral("a/one.mp3"), QStringLiteral("a/two.flac")}) {
            AudioFile read(pathOf(name));
            read.readTags();
            const auto *picture =
                static_cast<const ArtworkTagItem *>(read.combinedTag()->item(TagItemType::Artwork));
            QVERIFY(picture);
            QCOMPARE(QSize(picture->image().width, picture->image().height), QSize(150, 150));
        }
        const QMap<QString, QStringList> disk = onDisk({"b/gif.mp3", "c/gif.m4a", "d/folder.wma"});
        QCOMPARE(disk.value("b/gif.mp3"), QStringList{QStringLiteral("3//image/gif/") + sha1(gif)});
        QCOMPARE(disk.value("c/gif.m4a"), QStringList{QStringLiteral("3//12/") + sha1(gif)});
        QCOMPARE(disk.value("d/folder.wma"), QStringList{});
        const CodedImage folderPicture(fileBytes(pathOf("d/folder.png")));
        QCOMPARE(QSize(folderPicture.width, folderPicture.height), QSize(100, 100));
        QCOMPARE(folderPicture.format, QStringLiteral("PNG"));
    }

    // Cancel in the progress of a long conversion: the dock, the table and the disk as before.
    void canceledConversion()
    {
        QMap<QString, QList<Picture>> files;
        for (int i = 0; i < 8; ++i)
            files.insert(QStringLiteral("long/%1.mp3").arg(i),
                         {{encoded(noiseImage(1400, quint32(i + 1)), "JPEG", 95), "image/jpeg"}});
        QVERIFY(makeCollection(files));
        const QMap<QString, QByteArray> before = folderBytes();
        const qsizetype steps = window->operationQueue()->undoStack().size();
        const auto atOnce = showProgressAtOnce();
        bool canceled = false;
        bool backInTool = false;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<ArtworkConverterDialog *>(modal);
            if (!dialog)
                return false;
            for (QRadioButton *button : dialog->formatButtons) {
                if (button->text() == QLatin1String("PNG"))
                    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
            }
            onNextModal([&](QWidget *next) {
                auto *progress = qobject_cast<ProgressDialog *>(next);
                if (!progress || !progress->isVisible())
                    return false;
                for (QPushButton *button : progress->findChildren<QPushButton *>()) {
                    if (button->isVisible() && !canceled) {
                        QTest::mouseClick(button, Qt::LeftButton);
                        canceled = true;
                    }
                }
                return true;
            });
            QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
            // The run has ended at the Cancel: the tool is open again, for another choice.
            backInTool = canceled && dialog->isVisible() && QApplication::activeModalWidget() == dialog;
            dialog->reject();
            return true;
        });
        click(editor()->convertAction);
        QTRY_VERIFY(canceled);
        QVERIFY(backInTool);
        QCOMPARE(window->operationQueue()->undoStack().size(), steps);
        QCOMPARE(window->modifiedSelectionTracker()->modifiedSelection().dataTypesByFile().size(), 0);
        QCOMPARE(editor()->rows().at(0).values.at(ArtworkProperty::Format).toString(),
                 QStringLiteral("JPEG"));
        QCOMPARE(folderBytes(), before);
    }

    // Pictures of 7200 x 7200 (JPEG) and 9128 x 9128 pixels (PNG), more than the image reader
    // decodes whole, are added, shown decoded at the dock's size, and saved whole.
    void largePicturesAdded()
    {
        QVERIFY(makeCollection({{"big/a.mp3", {{jpeg, "image/jpeg"}}}}));
        const QByteArray scan = testpictures::greyJpeg(7200, 7200);
        const QByteArray poster = testpictures::blackPng(9128, 9128);
        const QList<std::pair<QString, QByteArray>> imports{{QStringLiteral("scan.jpg"), scan},
                                                            {QStringLiteral("poster.png"), poster}};
        for (const auto &[name, bytes] : imports) {
            const QString path = scratch.filePath(name);
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
            out.close();
            const qsizetype rows = editor()->rows().size();
            answerNextFileDialog(path);
            click(editor()->importAction);
            QTRY_COMPARE(editor()->rows().size(), rows + 1);
        }
        // The poster is current, shown decoded at the size of the dock.
        QTRY_VERIFY(editor()->captionLabel->text().startsWith(QStringLiteral("PNG, 9128 x 9128")));
        QVERIFY(!editor()->artworkLabel->pixmap().isNull());
        QVERIFY(editor()->artworkLabel->pixmap().width() <= editor()->artworkLabel->width());
        QTest::mouseClick(editor()->nextButton, Qt::LeftButton);
        QTRY_VERIFY(!editor()->artworkLabel->pixmap().isNull());
        QVERIFY(editor()->captionLabel->text().startsWith(QStringLiteral("JPEG, 7200 x 7200")));
        save();
        // Written without descriptions; python3-mutagen reads a repeated one with a blank added.
        QCOMPARE(onDisk({"big/a.mp3"}).value("big/a.mp3"),
                 (QStringList{QStringLiteral("3//image/png/") + sha1(poster),
                              QStringLiteral("3/ /image/jpeg/") + sha1(scan),
                              QStringLiteral("3/  /image/jpeg/") + sha1(jpeg)}));
    }

    // The same scan on the clipboard as JPEG data, as an image viewer copies it, beside a PNG
    // conversion of it: the dock's Paste adds it whole, as the import does, and the save writes
    // its bytes.
    void largePicturePastedAsData()
    {
        QVERIFY(makeCollection({{"big/b.mp3", {{jpeg, "image/jpeg"}}}}));
        const QByteArray scan = testpictures::greyJpeg(7200, 7200);
        auto *data = new QMimeData;
        data->setData(QStringLiteral("image/png"), testpictures::blackPng(16, 16));
        data->setData(QStringLiteral("image/jpeg"), scan);
        QApplication::clipboard()->setMimeData(data);
        click(editor()->pasteAction);
        QTRY_COMPARE(editor()->rows().size(), 2);
        QTRY_VERIFY2(editor()->captionLabel->text().startsWith(QStringLiteral("JPEG, 7200 x 7200")),
                     qPrintable(editor()->captionLabel->text()));
        QVERIFY(!editor()->artworkLabel->pixmap().isNull());
        save();
        const QStringList disk = onDisk({"big/b.mp3"}).value("big/b.mp3");
        QCOMPARE(disk.size(), 2);
        QVERIFY2(disk.contains(QStringLiteral("3//image/jpeg/") + sha1(scan)), qPrintable(disk.join(u'\n')));
    }

    // "In an image file" over every format: the files whose tags can link one link cover.jpg
    // beside them, written once per folder; M4A and WMA files are named and keep their
    // pictures; the album of the folder's picture gets cover.jpg and no embedded picture; a
    // folder named cover.jpg is named as such.
    void storagePerFormat()
    {
        const QMap<QString, QList<Picture>> files = everyFormat();
        QVERIFY(makeCollection(files, {{"folder/folder.jpg", jpeg}}));
        QString warning;
        bool acceptable = false;
        onNextModal([&warning, &acceptable](QWidget *modal) {
            auto *dialog = qobject_cast<ArtworkStorageDialog *>(modal);
            if (!dialog)
                return false;
            QTest::mouseClick(dialog->fileButton, Qt::LeftButton, {},
                              QPoint(8, dialog->fileButton->height() / 2));
            QTest::keyClicks(dialog->pathEdit, QStringLiteral("cover"));
            for (const ValidationMessage &message : dialog->validate().messages) {
                if (message.level == Warning)
                    warning = message.text;
            }
            acceptable = dialog->acceptButton()->isEnabled();
            QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
            return true;
        });
        click(editor()->relocateAction);
        QTRY_VERIFY(!warning.isEmpty());
        QVERIFY(acceptable);
        QVERIFY2(warning.startsWith(QStringLiteral("2 files keep their pictures in their tags")),
                 qPrintable(warning));
        QVERIFY(warning.contains(QDir::toNativeSeparators(pathOf("m4a/f.m4a"))));
        QVERIFY(warning.contains(QDir::toNativeSeparators(pathOf("wma/g.wma"))));
        save();
        const QMap<QString, QStringList> disk = onDisk(files.keys());
        for (const QString &name : files.keys()) {
            const QString cover = QFileInfo(pathOf(name)).absoluteDir().filePath(QStringLiteral("cover.jpg"));
            const bool embedded =
                name.endsWith(QLatin1String(".m4a")) || name.startsWith(QLatin1String("wma/"));
            QCOMPARE(QFileInfo::exists(cover), !embedded);
            if (embedded) {
                QCOMPARE(disk.value(name).size(), 1);
                QVERIFY(disk.value(name).first().endsWith(sha1(jpeg)));
                continue;
            }
            QCOMPARE(fileBytes(cover), jpeg);
            if (name.startsWith(QLatin1String("folder/"))) {
                QCOMPARE(disk.value(name), QStringList{});
                continue;
            }
            // The tag links the picture file, read back as such.
            AudioFile read(pathOf(name));
            read.readTags();
            const auto *picture =
                static_cast<const ArtworkTagItem *>(read.combinedTag()->item(TagItemType::Artwork));
            QVERIFY2(picture && picture->linkedFile() == QLatin1String("cover.jpg"), qPrintable(name));
        }

        // A folder where the picture file would go: the save says so, and nothing of Ogg pages.
        QVERIFY(makeCollection({{"blocked/k.flac", {{jpeg, "image/jpeg"}}}},
                               {{"blocked/cover.jpg", QByteArray()}}));
        onNextModal([](QWidget *modal) {
            auto *dialog = qobject_cast<ArtworkStorageDialog *>(modal);
            if (!dialog)
                return false;
            QTest::mouseClick(dialog->fileButton, Qt::LeftButton, {},
                              QPoint(8, dialog->fileButton->height() / 2));
            QTest::keyClicks(dialog->pathEdit, QStringLiteral("cover"));
            QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
            return true;
        });
        const QByteArray before = fileBytes(pathOf("blocked/k.flac"));
        click(editor()->relocateAction);
        QStringList report;
        readNextReport(&report);
        QTest::keyClick(window->tableView(), Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!report.isEmpty(), 120000);
        backToWindow();
        const QString all = logged();
        QVERIFY2(all.contains(QStringLiteral("%1 is a folder or another entry, not an image file")
                                  .arg(QDir::toNativeSeparators(pathOf("blocked/cover.jpg")))),
                 qPrintable(all));
        QVERIFY2(!all.contains(QStringLiteral("Ogg page"), Qt::CaseInsensitive), qPrintable(all));
        QCOMPARE(fileBytes(pathOf("blocked/k.flac")), before);
    }

    // An export over a read-only picture file: the question whether to replace it, answered
    // Yes, then the report that it is read-only; the file stays as it was, read-only.
    void exportOverReadOnlyFile()
    {
        QVERIFY(makeCollection({{"e/a.mp3", {{jpeg, "image/jpeg"}}}}, {{"e/cover.jpg", png}}));
        const QString target = pathOf("e/cover.jpg");
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(target, readOnly));
        bool asked = false;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return false;
            onNextModal([&asked](QWidget *next) {
                auto *box = qobject_cast<QMessageBox *>(next);
                if (!box || !box->button(QMessageBox::Yes))
                    return false;
                asked = true;
                box->button(QMessageBox::Yes)->click();
                return true;
            });
            answerFileDialog(dialog, target);
            return true;
        });
        QStringList report;
        readNextReport(&report);
        click(editor()->exportAction);
        QTRY_VERIFY(!report.isEmpty());
        QVERIFY(asked);
        QCOMPARE(
            report.first(),
            QStringLiteral("%1 is read-only: it was not replaced").arg(QDir::toNativeSeparators(target)));
        QCOMPARE(fileBytes(target), png);
        QCOMPARE(QFile::permissions(target) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 readOnly);
    }
};

MELO_ACCEPTANCE_MAIN_WITH(Application, TestJourneyArtwork)

#include "tst_journeyartwork.moc"
