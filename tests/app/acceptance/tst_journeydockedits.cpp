#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <optional>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/commands/commandstextids.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/iaudiofilemodel.h"
#include "app/model/audiofileloading.h"
#include "app/model/audiofilewriterthread.h"
#include "app/model/modeldatatype.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "app/commands/editactions.h"
#include "app/dialogs/findreplacedialog.h"
#include "app/dialogs/findreplacequery.h"
#include "app/commands/fileactions.h"
#include "app/commands/toolsactions.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/audiofiletableview.h"
#include "app/shell/multitageditordockwidget.h"
#include "app/shell/shelltextids.h"
#include "app/tageditors/linetageditorwidget.h"
#include "app/tageditors/multitageditorwidget.h"
#include "app/tageditors/ratingwidget.h"
#include "app/tageditors/tageditorwidget.h"
#include "libcore/text/counttext.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/edits/contenttiplabel.h"
#include "libgui/edits/datetimeeditor.h"
#include "libgui/ribbon/ribbonbar.h"
#include "libgui/edits/contentassistlineedit.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_skip.h"
#include "shared/support_textarrival.h"
#include "shared/support_tools.h"

// The tag editor dock and the table's cell editor of the real window driven with the mouse
// and the keyboard over files of six formats whose values all differ, each checked on disk
// with python3-mutagen: a field opened and left untouched writes nothing however it is left;
// what is typed and not yet applied, in a dock field or a cell, counts for every command and
// the close; each edit is one step to undo; a value set replaces every field of its name the
// file held; an unchanged value keeps its text; an impossible date is refused.
namespace {
const bool ownHome = useOwnJourneyHome();

// Tags each file (the first argument a JSON object: path -> {field: value}) in its own
// format; "raw" fields go in under their own names, as other programs write them.
const char *const TagScript = R"(
import sys, json, mutagen
from mutagen.id3 import ID3, TALB, TIT2, TDRC, TCON, COMM, TPE2, TXXX
from mutagen.mp4 import MP4
from mutagen.asf import ASF
spec = json.loads(sys.argv[1])
for path, tags in spec.items():
    ext = path.rsplit('.', 1)[1]
    raw = tags.pop('raw', {})
    if ext == 'mp3':
        t = ID3()
        frames = {'album': TALB, 'title': TIT2, 'date': TDRC, 'genre': TCON, 'albumartist': TPE2}
        for k, v in tags.items():
            if k == 'comment':
                t.add(COMM(encoding=1, lang='eng', desc='', text=[v]))
            else:
                t.add(frames[k](encoding=1, text=[v]))
        t.save(path, v2_version=3 if path.endswith('3.mp3') else 4)
        continue
    f = mutagen.File(path)
    if ext in ('flac', 'ogg'):
        for k, v in list(tags.items()) + list(raw.items()):
            f[k.upper()] = [v]
    elif ext == 'm4a':
        names = {'album': '\xa9alb', 'title': '\xa9nam', 'date': '\xa9day', 'genre': '\xa9gen',
                 'comment': '\xa9cmt', 'albumartist': 'aART'}
        for k, v in tags.items():
            f[names[k]] = [v]
        for k, v in raw.items():
            f[k] = [v]
    elif ext == 'wma':
        names = {'album': 'WM/AlbumTitle', 'title': 'Title', 'date': 'WM/Year', 'genre': 'WM/Genre',
                 'comment': 'Description', 'albumartist': 'WM/AlbumArtist'}
        for k, v in tags.items():
            f[names[k]] = [v]
        for k, v in raw.items():
            f[k] = [v]
    f.save()
)";

// Every field of the files as stored, by the common names of TagScript; several values of
// one field as a list. Ratings as their raw texts (an MP4 number as its number).
const char *const ReadScript = R"(
import sys, json, mutagen
out = {}
for path in sys.argv[1:]:
    f = mutagen.File(path)
    ext = path.rsplit('.', 1)[1]
    r = {}
    def put(k, vs):
        vs = [str(v) for v in vs]
        if vs:
            r.setdefault(k, []).extend(vs)
    if ext == 'mp3':
        for k, fid in (('album', 'TALB'), ('title', 'TIT2'), ('date', 'TDRC'), ('genre', 'TCON'),
                       ('albumartist', 'TPE2')):
            for fr in f.tags.getall(fid):
                put(k, fr.text)
        for fr in f.tags.getall('COMM'):
            if fr.desc == '':
                put('comment', fr.text)
        for fr in f.tags.getall('POPM'):
            put('rating', [fr.rating])
    elif ext in ('flac', 'ogg'):
        for k in ('album', 'title', 'date', 'genre', 'comment', 'albumartist', 'rating'):
            put(k, f.get(k, []))
    elif ext == 'm4a':
        for k, a in (('album', '\xa9alb'), ('title', '\xa9nam'), ('date', '\xa9day'), ('genre', '\xa9gen'),
                     ('comment', '\xa9cmt'), ('albumartist', 'aART')):
            put(k, f.tags.get(a, []))
        put('rating', f.tags.get('rate', []))
        # Number data mutagen does not parse: each atom's data boxes, the number behind their
        # type and locale.
        for atom in getattr(f.tags, '_failed_atoms', {}).get('rate', []):
            at = 0
            while at + 16 <= len(atom):
                size = int.from_bytes(atom[at:at + 4], 'big')
                put('rating', [int.from_bytes(atom[at + 16:at + size], 'big')])
                at += max(size, 16)
    elif ext == 'wma':
        for k, a in (('album', 'WM/AlbumTitle'), ('title', 'Title'), ('date', 'WM/Year'), ('genre', 'WM/Genre'),
                     ('comment', 'Description'), ('albumartist', 'WM/AlbumArtist'),
                     ('rating', 'WM/SharedUserRating')):
            put(k, [v.value for v in f.tags.get(a, [])])
    out[path] = r
print(json.dumps(out))
)";

const QStringList Names{"1.mp3", "2.mp3", "3.flac", "4.ogg", "5.m4a", "6.wma"};

QStringList encoderArguments(const QString &name)
{
    if (name.endsWith(QLatin1String(".mp3")))
        return {"-c:a", "libmp3lame", "-b:a", "64k"};
    if (name.endsWith(QLatin1String(".flac")))
        return {"-c:a", "flac"};
    if (name.endsWith(QLatin1String(".ogg")))
        return {"-c:a", "libvorbis"};
    if (name.endsWith(QLatin1String(".m4a")))
        return {"-c:a", "aac", "-b:a", "64k"};
    return {"-c:a", "wmav2", "-b:a", "64k"};
}

} // namespace

class TestJourneyDockEdits : public QObject
{
    Q_OBJECT
    AppMainWindow *window = nullptr;
    // The waits for dialogs that the test function started end with it.
    std::optional<ModalWaitScope> waits;
    QTemporaryDir scratch;
    QString folder;
    int round = 0;
    // Each set of tags is written once, by one run of python (whose start is most of what the
    // tagging costs): the files of every round that asks for it are copies. By the extra fields
    // as JSON, the folder of the tagged files.
    QHash<QString, QString> taggedSets;
    // What mutagen read of files with the same bytes, by file name: a round's files as they were
    // copied, or as a save left them and several checks read them, are read once.
    QHash<QByteArray, QJsonObject> readOnce;

    QString pathOf(const QString &name) const { return QDir(folder).filePath(name); }

    // Fresh files in a folder of their own, every field different from file to file, loaded
    // into an emptied window and all selected. extra: per file name, more fields (or "raw").
    bool loadFiles(const QHash<QString, QJsonObject> &extra = {})
    {
        window->operationQueue()->clear();
        AudioFileModelData *data = window->model()->modelData();
        data->removeAudioFiles(data->loadedFiles().values());
        window->operationQueue()->clear();
        QCoreApplication::processEvents();

        folder = scratch.filePath(QStringLiteral("round%1").arg(++round));
        QDir().mkpath(folder);
        QJsonObject extraFields;
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            extraFields.insert(it.key(), it.value());
        const QString set = QString::fromUtf8(QJsonDocument(extraFields).toJson(QJsonDocument::Compact));
        if (!taggedSets.contains(set)) {
            const QString tagged = scratch.filePath(QStringLiteral("tagged%1").arg(taggedSets.size()));
            if (!QDir().mkpath(tagged) || !tagFiles(tagged, extra))
                return false;
            taggedSets.insert(set, tagged);
        }
        for (const QString &name : Names) {
            if (!QFile::copy(QDir(taggedSets.value(set)).filePath(name), pathOf(name)))
                return false;
        }
        return reload();
    }

    // Fresh files in the folder, every field different from file to file; extra: per file
    // name, more fields (or "raw").
    bool tagFiles(const QString &tagged, const QHash<QString, QJsonObject> &extra)
    {
        const QString wav = scratch.filePath(QStringLiteral("tone.wav"));
        if (!QFile::exists(wav) && !writeToneWav(wav))
            return false;
        QJsonObject spec;
        for (int i = 0; i < Names.size(); ++i) {
            const QString name = Names.at(i);
            const QString path = QDir(tagged).filePath(name);
            // Encoded once, copied for every set of tags.
            const QString encoded = scratch.filePath(QStringLiteral("encoded.") + name);
            if (!QFile::exists(encoded)
                && !run(QStringLiteral("ffmpeg"),
                        QStringList{"-v", "error", "-y", "-i", wav, "-t", "1"} + encoderArguments(name)
                            + QStringList{encoded}))
                return false;
            if (!QFile::copy(encoded, path))
                return false;
            const QString n = QString::number(i + 1);
            QJsonObject tags{{"album", "Album " + n},
                             {"title", "Title " + n},
                             {"date", QString::number(2000 + i)},
                             {"genre", "Genre " + n},
                             {"comment", "Comment " + n},
                             {"albumartist", "Band " + n}};
            const QJsonObject more = extra.value(name);
            for (auto it = more.begin(); it != more.end(); ++it)
                tags.insert(it.key(), it.value());
            spec.insert(path, tags);
        }
        return run(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"), QString::fromUtf8(TagScript),
                    QString::fromUtf8(QJsonDocument(spec).toJson(QJsonDocument::Compact))});
    }

    // The folder's files read again into an emptied window, all selected.
    bool reload()
    {
        window->operationQueue()->clear();
        AudioFileModelData *data = window->model()->modelData();
        data->removeAudioFiles(data->loadedFiles().values());
        window->operationQueue()->clear();
        QCoreApplication::processEvents();
        if (!addFolderThroughDialog(window, folder, int(Names.size())))
            return false;
        selectAll();
        return true;
    }

    // The fields of every file as stored: path -> field -> values.
    QJsonObject onDisk()
    {
        QStringList paths;
        QCryptographicHash contents(QCryptographicHash::Sha1);
        for (const QString &name : Names) {
            paths.append(pathOf(name));
            QFile file(paths.last());
            if (!file.open(QIODevice::ReadOnly))
                return {};
            const QByteArray bytes = file.readAll();
            contents.addData(name.toUtf8() + '\0' + QByteArray::number(bytes.size()) + '\0');
            contents.addData(bytes);
        }
        const QByteArray key = contents.result();
        if (!readOnce.contains(key)) {
            QByteArray output;
            if (!run(QStringLiteral("/usr/bin/python3"),
                     QStringList{QStringLiteral("-c"), QString::fromUtf8(ReadScript)} + paths, &output))
                return {};
            const QJsonObject byPath = QJsonDocument::fromJson(output).object();
            QJsonObject byName;
            for (const QString &name : Names)
                byName.insert(name, byPath.value(pathOf(name)));
            readOnce.insert(key, byName);
        }
        QJsonObject byPath;
        const QJsonObject byName = readOnce.value(key);
        for (const QString &name : Names)
            byPath.insert(pathOf(name), byName.value(name));
        return byPath;
    }

    QStringList valuesOnDisk(const QJsonObject &disk, const QString &name, const QString &field) const
    {
        QStringList values;
        for (const QJsonValue &value : disk.value(pathOf(name)).toObject().value(field).toArray())
            values.append(value.toString());
        return values;
    }

    // The field's single value in every file, in the order of Names.
    QStringList fieldOnDisk(const QString &field)
    {
        const QJsonObject disk = onDisk();
        QStringList values;
        for (const QString &name : Names)
            values.append(valuesOnDisk(disk, name, field).join(u'|'));
        return values;
    }

    static QStringList numbered(const QString &prefix)
    {
        QStringList values;
        for (int i = 1; i <= Names.size(); ++i)
            values.append(prefix + QString::number(i));
        return values;
    }

    void selectAll()
    {
        AudioFileTableView *table = window->tableView();
        const QModelIndex first = window->model()->itemModel()->index(0, 1);
        table->scrollTo(first);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(first).center());
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(window->selection()->dataTypesByFile().size(), Names.size());
    }

    // A click on a row of the table: the way a user leaves the dock for the table.
    void clickTableRow(int row)
    {
        AudioFileTableView *table = window->tableView();
        const QModelIndex cell = window->model()->itemModel()->index(row, 1);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
    }

    MultiTagEditorDockWidget *dock() const { return window->multiTagEditorDock(); }

    LineTagEditorWidget *editorOf(int itemType)
    {
        for (TagEditorWidget *editor : dock()->editor->tagEditors()) {
            if (editor->itemType() == itemType)
                return qobject_cast<LineTagEditorWidget *>(editor);
        }
        return nullptr;
    }

    // Shows the dock's tab that holds the editor.
    void showEditor(LineTagEditorWidget *editor)
    {
        QVERIFY(clickDockTab(window, dock()));
        QTabWidget *tabs = dock()->editor->tabs();
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(editor)) {
                tabs->setCurrentIndex(i);
                break;
            }
        }
        QTRY_VERIFY(editor->isVisible());
        QTRY_VERIFY(editor->isEnabled());
    }

    // Opens the mixed field with its edit button, as the user does: its input takes the focus.
    QWidget *openField(int itemType)
    {
        LineTagEditorWidget *editor = editorOf(itemType);
        if (!editor)
            return nullptr;
        showEditor(editor);
        // What the event loop does between two clicks of the user.
        QCoreApplication::processEvents();
        const LineEditorRow *row = editor->rowWidgets(0);
        if (!QTest::qWaitFor([row] { return row->editButton->isVisible(); }))
            return nullptr;
        QTest::mouseClick(row->editButton, Qt::LeftButton);
        if (!QTest::qWaitFor([row] { return row->input->isEnabled() && row->input->hasFocus(); }))
            return nullptr;
        return row->input;
    }

    // Opens the mixed field with a click into its different values: its input takes the focus,
    // for typing only.
    QWidget *clickIntoField(int itemType)
    {
        LineTagEditorWidget *editor = editorOf(itemType);
        if (!editor)
            return nullptr;
        showEditor(editor);
        QCoreApplication::processEvents();
        const LineEditorRow *row = editor->rowWidgets(0);
        if (!QTest::qWaitFor([row] { return row->editButton->isVisible(); }))
            return nullptr;
        QTest::mouseClick(row->input, Qt::LeftButton);
        if (!QTest::qWaitFor([row] { return row->input->isEnabled() && row->input->hasFocus(); }))
            return nullptr;
        return row->input;
    }

    // The field's edit button clicked with the dock's tab in front already: the click alone
    // leaves the field the user was in. The field's input, open for typing.
    QWidget *clickEditButton(int itemType)
    {
        LineTagEditorWidget *editor = editorOf(itemType);
        const LineEditorRow *row = editor ? editor->rowWidgets(0) : nullptr;
        if (!row || !QTest::qWaitFor([row] { return row->editButton->isVisible(); }))
            return nullptr;
        QTest::mouseClick(row->editButton, Qt::LeftButton);
        return QTest::qWaitFor([row] { return row->input->isEnabled() && row->input->hasFocus(); })
            ? row->input
            : nullptr;
    }

    // What the event loop does before the user's next key: every event posted is delivered,
    // and the events those post in turn.
    static void runEventLoop()
    {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }

    // The window active again after a dialog: nothing else gives it back on the test's display.
    void backToWindow()
    {
        QVERIFY(focusJourneyWindow(window));
    }

    // Ctrl+S where the keyboard is, the save report closed.
    void save(QStringList *reports = nullptr)
    {
        QStringList texts;
        acceptNextLogDialog(&texts);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 1, 60000);
        if (reports)
            *reports += texts;
        backToWindow();
    }

    // Answers the next message box with the button and keeps its text; a Save's report that
    // follows is closed too.
    static void answerNextBox(QMessageBox::StandardButton button, QString *text)
    {
        onNextModal([button, text](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return false;
            *text = box->text();
            if (button == QMessageBox::Save)
                acceptNextLogDialog();
            box->button(button)->click();
            return true;
        });
    }

    int unsavedFiles() const
    {
        return int(window->modifiedSelectionTracker()->modifiedSelection().dataTypesByFile().size());
    }

    qsizetype undoSteps() const { return window->operationQueue()->undoStack().size(); }

    // The item type's text in every file of the table.
    QStringList fieldValues(int itemType) const
    {
        QStringList values;
        for (AudioFile *file : window->model()->audioFiles())
            values.append(file->combinedTag()->itemText(itemType));
        return values;
    }

    QModelIndex titleCell(const QString &name) const { return cellOf(name, TagItemType::Title); }

    QModelIndex cellOf(const QString &name, int itemType) const
    {
        QAbstractItemModel *items = window->model()->itemModel();
        const int column = journeyColumn(window, ModelDataType(ModelDataType::CategoryTagItem, itemType));
        for (int row = 0; row < items->rowCount(); ++row) {
            const QModelIndex cell = items->index(row, column);
            if (window->model()->audioFile(cell)->filePath() == pathOf(name))
                return cell;
        }
        return {};
    }

    QLineEdit *cellEditor(const QModelIndex &cell) const
    {
        QWidget *editor = window->tableView()->indexWidget(cell);
        return editor ? editor->findChild<QLineEdit *>() : nullptr;
    }

    // Clicks the file's title cell, opens its editor with F2 as a user does and types over
    // the title; the editor's input, left open.
    QLineEdit *typeIntoTitleCell(const QString &name, const QString &text)
    {
        return typeIntoCell(name, TagItemType::Title, text);
    }

    // The same in the file's cell of the item type.
    QLineEdit *typeIntoCell(const QString &name, int itemType, const QString &text)
    {
        AudioFileTableView *table = window->tableView();
        const QModelIndex cell = cellOf(name, itemType);
        table->scrollTo(cell);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
        if (!QTest::qWaitFor([&] { return window->selectionFileCount() == 1 && table->hasFocus(); }))
            return nullptr;
        QTest::keyClick(table, Qt::Key_F2);
        QLineEdit *line = nullptr;
        if (!QTest::qWaitFor([&] { return (line = cellEditor(cell)) && line->hasFocus(); }))
            return nullptr;
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(line, text);
        return line;
    }

    // The ribbon's button of the command, its page brought to the front with a click on its
    // tab when it is behind another; the quick-access bar's when that has the command.
    QToolButton *ribbonButton(QAction *command, bool quickAccess)
    {
        RibbonBar *ribbon = window->ribbonBar();
        if (!ribbon)
            return nullptr;
        QWidget *bar = ribbon->tabWidget;
        if (quickAccess)
            bar = ribbon->quickAccessToolBar;
        for (QToolButton *button : bar->findChildren<QToolButton *>()) {
            if (button->defaultAction() != command)
                continue;
            QTabWidget *tabs = ribbon->tabWidget;
            for (int i = 0; !quickAccess && i < tabs->count(); ++i) {
                if (tabs->widget(i)->isAncestorOf(button) && tabs->currentIndex() != i)
                    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                                      tabs->tabBar()->tabRect(i).center());
            }
            return QTest::qWaitFor([button] { return button->isVisible(); }) ? button : nullptr;
        }
        return nullptr;
    }

    // A click on the button opens its menu, and a click on the entry picks it.
    static bool clickMenuEntry(QToolButton *button, QAction *entry)
    {
        bool picked = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->actions().contains(entry) || !menu->isVisible())
                return;
            poll.stop();
            picked = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        });
        poll.start();
        QTest::mouseClick(button, Qt::LeftButton);
        // A menu may take seconds to open on a busy machine.
        return QTest::qWaitFor([&] { return picked; }, 30000);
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

    void init() { waits.emplace(); }
    void cleanup() { waits.reset(); }

    // A mixed field opened by a click into its different values and left without typing,
    // whichever way it is left, changes no file; only typing does.
    void untouchedFieldWritesNothing_data()
    {
        QTest::addColumn<int>("itemType");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("leave");
        for (const auto &[itemType, field] : {std::pair<int, const char *>{TagItemType::Album, "album"},
                                              {TagItemType::ReleaseDate, "date"},
                                              {TagItemType::Comment, "comment"}}) {
            for (const char *leave : {"click a row", "tab", "ctrl+s", "escape"})
                QTest::addRow("%s, %s", field, leave) << itemType << QString::fromLatin1(field) << leave;
        }
    }

    void untouchedFieldWritesNothing()
    {
        QFETCH(int, itemType);
        QFETCH(QString, field);
        QFETCH(QString, leave);
        QVERIFY(loadFiles());
        const QStringList before = fieldOnDisk(field);
        QCOMPARE(before.size(), Names.size());
        QCOMPARE(QSet<QString>(before.cbegin(), before.cend()).size(), Names.size());
        const qsizetype steps = window->operationQueue()->undoStack().size();

        QWidget *input = clickIntoField(itemType);
        QVERIFY(input);
        if (leave == QLatin1String("click a row")) {
            clickTableRow(2);
            QTest::keyClick(window->tableView(), Qt::Key_A, Qt::ControlModifier);
        } else if (leave == QLatin1String("tab")) {
            // Past the field's own buttons, into the next field.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(!editorOf(itemType)->isAncestorOf(QApplication::focusWidget()));
        } else if (leave == QLatin1String("escape")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        QTest::qWait(50);
        QCOMPARE(unsavedFiles(), 0);
        QCOMPARE(window->operationQueue()->undoStack().size(), steps);
        if (leave != QLatin1String("ctrl+s"))
            selectAll();
        // The save writes every selected file (a save writes what it is asked to).
        save();
        QCOMPARE(fieldOnDisk(field), before);
        // The field shows the different values again.
        const LineEditorRow *row = editorOf(itemType)->rowWidgets(0);
        QTRY_VERIFY(!row->input->isEnabled());
    }

    // The edit button beside a mixed field empties it for every file: left by a click into
    // another field, the field is cleared in every file of every format as one step, which
    // the save counts as the files it changed, and one undo gives every value back. A save
    // of files that hold no changes says that none did.
    void clearButtonClearsEveryFile()
    {
        QVERIFY(loadFiles());
        const QStringList comments = numbered(QStringLiteral("Comment "));
        QCOMPARE(fieldOnDisk(QStringLiteral("comment")), comments);
        const qsizetype steps = undoSteps();
        LineTagEditorWidget *comment = editorOf(TagItemType::Comment);
        QVERIFY(comment);
        QWidget *input = openField(TagItemType::Comment);
        QVERIFY(input);
        QCOMPARE(qobject_cast<QPlainTextEdit *>(input)->toPlainText(), QString());
        // Another field the user sees beside it.
        LineTagEditorWidget *other = nullptr;
        for (TagEditorWidget *editor : dock()->editor->tagEditors()) {
            auto *line = qobject_cast<LineTagEditorWidget *>(editor);
            if (line && line != comment && line->isVisible() && line->rowCount() > 0
                && line->rowWidgets(0)->input->isVisible()) {
                other = line;
                break;
            }
        }
        QVERIFY(other);
        QTest::mouseClick(other->rowWidgets(0)->input, Qt::LeftButton);
        runEventLoop();
        QTRY_COMPARE(unsavedFiles(), Names.size());
        QCOMPARE(undoSteps(), steps + 1);
        QCOMPARE(fieldValues(TagItemType::Comment), QStringList(Names.size(), QString()));
        QStringList reports;
        save(&reports);
        QCOMPARE(fieldOnDisk(QStringLiteral("comment")), QStringList(Names.size(), QString()));
        QString saved = textForId(FilesSavedTextId);
        argInPlace(saved, QString::number(Names.size()));
        QVERIFY2(reports.join(u'\n').contains(upperCaseFirst(saved)), qPrintable(reports.join(u'\n')));

        window->tableView()->setFocus();
        QTest::keyClick(window->tableView(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(undoSteps(), steps);
        QCOMPARE(unsavedFiles(), Names.size());
        save();
        QCOMPARE(fieldOnDisk(QStringLiteral("comment")), comments);

        // Saved again without a change: the files that hold what the save writes are left as
        // they are (a tagging date written anew, to the second, is a change), and the report
        // counts what the disk shows, none of it an unsaved change.
        const auto marks = [this] {
            QStringList list;
            for (const QString &name : Names) {
                const QFileInfo info(pathOf(name));
                list.append(
                    QStringLiteral("%1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch()));
            }
            return list;
        };
        const QStringList before = marks();
        reports.clear();
        save(&reports);
        const QStringList after = marks();
        qsizetype written = 0;
        for (qsizetype i = 0; i < Names.size(); ++i)
            written += before.at(i) != after.at(i) ? 1 : 0;
        QString said = textForId(written == 0 ? quint32(NoneWrittenTextId) : quint32(SomeWrittenTextId));
        if (written == 0)
            argInPlace(said, QString::number(Names.size()));
        else
            said = fillPlaceholders(said,
                                    {QString::number(written), QString::number(Names.size()),
                                     QStringLiteral("0"), QString::number(Names.size() - written)});
        QVERIFY2(reports.join(u'\n').contains(upperCaseFirst(said)), qPrintable(reports.join(u'\n')));
        QCOMPARE(fieldOnDisk(QStringLiteral("comment")), comments);
    }

    // Typed and not yet applied (no Return, no other field): a save, the removal of files and
    // the close apply it to every selected file first.
    void editInProgressCounts_data()
    {
        QTest::addColumn<int>("itemType");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("command");
        QTest::addRow("album artist, ctrl+s") << int(TagItemType::AlbumArtist) << "albumartist" << "ctrl+s";
        QTest::addRow("genre, ctrl+s") << int(TagItemType::Genre) << "genre" << "ctrl+s";
        QTest::addRow("comment, ctrl+s") << int(TagItemType::Comment) << "comment" << "ctrl+s";
        QTest::addRow("album, ctrl+w") << int(TagItemType::Album) << "album" << "ctrl+w";
    }

    void editInProgressCounts()
    {
        QFETCH(int, itemType);
        QFETCH(QString, field);
        QFETCH(QString, command);
        QVERIFY(loadFiles());
        QWidget *input = openField(itemType);
        QVERIFY(input);
        const qsizetype steps = window->operationQueue()->undoStack().size();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Typed"));
        if (command == QLatin1String("ctrl+s")) {
            save();
            QCOMPARE(fieldOnDisk(field), QStringList(Names.size(), QStringLiteral("Typed")));
            QCOMPARE(unsavedFiles(), 0);
            // One step to undo, the edit, which gives every file its value back.
            QCOMPARE(window->operationQueue()->undoStack().size(), steps + 1);
            window->tableView()->setFocus();
            QTest::keyClick(window->tableView(), Qt::Key_Z, Qt::ControlModifier);
            QTRY_COMPARE(window->operationQueue()->undoStack().size(), steps);
            QCOMPARE(unsavedFiles(), Names.size());
            return;
        }
        // Ctrl+W asks, and says that every selected file holds unsaved changes.
        QString question;
        answerNextBox(QMessageBox::No, &question);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!question.isEmpty());
        QString warning = textForId(RemoveUnsavedTextId);
        argInPlace(warning, QString::number(Names.size()));
        QVERIFY2(question.contains(upperCaseFirst(warning)), qPrintable(question));
        QCOMPARE(unsavedFiles(), Names.size());
        QCOMPARE(window->model()->audioFiles().size(), Names.size());
    }

    // A field typed into and left with Tab, then another opened with its edit button: the
    // click opens it at once and the typing goes there; both reach every file.
    void editButtonAfterTab()
    {
        QVERIFY(loadFiles());
        QVERIFY(openField(TagItemType::Album));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("First"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *title = openField(TagItemType::Title);
        QVERIFY(title);
        // What the event loop does between the click and the first key.
        QCoreApplication::processEvents();
        QVERIFY(title->isEnabled() && title->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Second"));
        clickTableRow(0);
        QTRY_COMPARE(unsavedFiles(), Names.size());
        selectAll();
        save();
        QCOMPARE(fieldOnDisk(QStringLiteral("album")), QStringList(Names.size(), QStringLiteral("First")));
        QCOMPARE(fieldOnDisk(QStringLiteral("title")), QStringList(Names.size(), QStringLiteral("Second")));
    }

    // Four stars set over files whose ratings the reading could not take: each file holds one
    // rating afterwards, and the same rating stored on each format's own scale reads back as
    // one rating.
    void ratingReplacesUnreadRatings()
    {
        QVERIFY(loadFiles({{"3.flac", QJsonObject{{"raw", QJsonObject{{"RATING", "196"}}}}},
                           {"4.ogg", QJsonObject{{"raw", QJsonObject{{"RATING", "196"}}}}},
                           {"5.m4a", QJsonObject{{"raw", QJsonObject{{"rate", "80"}}}}},
                           {"6.wma", QJsonObject{{"raw", QJsonObject{{"WM/SharedUserRating", "75"}}}}}}));
        LineTagEditorWidget *editor = editorOf(TagItemType::Rating);
        QVERIFY(editor);
        showEditor(editor);
        auto *stars = qobject_cast<RatingWidget *>(editor->rowWidgets(0)->input);
        QVERIFY(stars);
        QTRY_VERIFY(stars->isEnabled());
        QList<QLabel *> labels = stars->findChildren<QLabel *>();
        std::sort(labels.begin(), labels.end(), [](QLabel *a, QLabel *b) { return a->x() < b->x(); });
        QCOMPARE(labels.size(), 5);
        QTest::mouseClick(labels.at(3), Qt::LeftButton);
        clickTableRow(0);
        QTRY_COMPARE(unsavedFiles(), Names.size());
        selectAll();
        save();
        const QJsonObject disk = onDisk();
        for (const QString &name : Names) {
            const QStringList ratings = valuesOnDisk(disk, name, QStringLiteral("rating"));
            QVERIFY2(ratings.size() == 1, qPrintable(name + u' ' + ratings.join(u',')));
            QVERIFY2(!QStringList({"196", "80", "75"}).contains(ratings.first()) || name == QLatin1String("6.wma"),
                     qPrintable(name + u' ' + ratings.first()));
        }
        QCOMPARE(valuesOnDisk(disk, QStringLiteral("4.ogg"), QStringLiteral("rating")), QStringList{"4"});

        QVERIFY(reload());
        showEditor(editor);
        stars = qobject_cast<RatingWidget *>(editor->rowWidgets(0)->input);
        QTRY_VERIFY(stars->isEnabled());
        QCOMPARE(stars->fullStars(), 4);
        QVERIFY(editor->rowWidgets(0)->editButton->isHidden());
    }

    // A genre-only save leaves a full date in a field whose format is the year as it was read,
    // and the ratings the reading could not take, and says nothing of values that the tag
    // cannot hold.
    void untouchedFullDateKeepsItsText()
    {
        QVERIFY(loadFiles({{"4.ogg", QJsonObject{{"raw", QJsonObject{{"RATING", "196"}}}}},
                           {"5.m4a", QJsonObject{{"raw", QJsonObject{{"rate", "80"}}}}},
                           {"6.wma", QJsonObject{{"date", "2003-05-27"},
                                                 {"raw", QJsonObject{{"WM/SharedUserRating", "75"}}}}}}));
        QWidget *input = openField(TagItemType::Genre);
        QVERIFY(input);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Jazz"));
        // Saved with the field still open: the genre typed is applied first.
        QStringList reports;
        save(&reports);
        QCOMPARE(fieldOnDisk(QStringLiteral("genre")), QStringList(Names.size(), QStringLiteral("Jazz")));
        QCOMPARE(fieldOnDisk(QStringLiteral("date")).last(), QStringLiteral("2003-05-27"));
        QCOMPARE(fieldOnDisk(QStringLiteral("rating")), QStringList({"", "", "", "196", "80", "75"}));
        const QString notStored = textForId(ValuesNotStoredTextId).section(QLatin1String("%2"), 0, 0).mid(4);
        QVERIFY(!notStored.isEmpty());
        QVERIFY2(!reports.join(u'\n').contains(notStored), qPrintable(reports.join(u'\n')));
    }

    // An impossible date is refused with a tip that says why, and neither Return nor leaving
    // the field writes another date in its place.
    void impossibleDateIsRefused()
    {
        QVERIFY(loadFiles());
        const QStringList before = fieldOnDisk(QStringLiteral("date"));
        auto *input = qobject_cast<DateTimeEditor *>(openField(TagItemType::ReleaseDate));
        QVERIFY(input);
        QTest::keyClicks(input, QStringLiteral("2003-13"));
        QVERIFY(input->isRefused());
        QVERIFY2(ContentTipLabel::tipText().contains(QLatin1String("13")), qPrintable(ContentTipLabel::tipText()));
        // The rest of the date typed on stays as typed too, each part in its place, for correction.
        QTest::keyClicks(input, QStringLiteral("-40"));
        QVERIFY(input->isRefused());
        QCOMPARE(input->displayText(), QStringLiteral("2003-13-40 __:__:__"));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(input, Qt::Key_Return);
        QVERIFY(ContentTipLabel::tipText().contains(QLatin1String("13")));
        // Leaving is refused as Return is: the field stays open with what was typed.
        clickTableRow(1);
        runEventLoop();
        QTRY_VERIFY(input->hasFocus());
        QVERIFY(input->isRefused());
        QCOMPARE(unsavedFiles(), 0);
        QCOMPARE(fieldOnDisk(QStringLiteral("date")), before);

        // Corrected, it is taken.
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, QStringLiteral("2003-12-24"));
        QVERIFY(!input->isRefused());
        QTest::keyClick(input, Qt::Key_Return);
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_COMPARE(unsavedFiles(), Names.size());
    }

    // A text pasted into the dock's date field over the six files (opened by a click into their
    // different values), by each way a text arrives at once, or into a cell's date editor:
    // taken where it reads whole as a date the field shows, else refused in the tip, the field
    // as it was. Left, what was taken is applied and saved; nothing else is. Undone and saved,
    // the files hold their dates again.
    void pastedDateIsTakenWholeOrRefused_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("leave");
        // Each file's date after the save as mutagen reads it (the MP4 file's with a "T", the WMA
        // file's year); empty: as it was.
        QTest::addColumn<QStringList>("saved");
        const QString blank = QStringLiteral("____-__-__ __:__:__");
        const auto dates = [](const QString &date, const QString &year) {
            return QStringList(Names.size() - 1, date) << year;
        };
        QTest::newRow("ctrl+v, date") << "ctrl+v" << "2019-05-06" << "2019-05-06 __:__:__" << "<b>hh</b>"
                                      << "tab" << dates("2019-05-06", "2019");
        QTest::newRow("ctrl+v, day first") << "ctrl+v" << "05/06/07" << blank << "\"05/06/07\" is not taken"
                                           << "tab" << QStringList();
        QTest::newRow("menu, date and time")
            << "menu" << "2019-05-06T10:30:00" << "2019-05-06 10:30:00" << "<b>ss</b>"
            << "click a row"
            << (QStringList(Names.size() - 2, "2019-05-06 10:30:00") << "2019-05-06T10:30:00" << "2019");
        QTest::newRow("menu, day first") << "menu" << "31/12/2020" << blank << "\"31/12/2020\" is not taken"
                                         << "click a row" << QStringList();
        QTest::newRow("middle button, year") << "middle" << "1999" << "1999-__-__ __:__:__" << "<b>MM</b>"
                                             << "ctrl+s" << dates("1999", "1999");
        QTest::newRow("middle button, words") << "middle" << "hello 1999" << blank
                                              << "\"hello 1999\" is not taken" << "ctrl+s" << QStringList();
        QTest::newRow("drop, year and month") << "drop" << "2019-05" << "2019-05-__ __:__:__" << "<b>DD</b>"
                                              << "tab" << dates("2019-05", "2019");
        QTest::newRow("drop, february 30") << "drop" << "2021-02-30" << blank
                                           << "30 is refused (day: 01 to 28)" << "tab" << QStringList();
        QTest::newRow("input method, date") << "input method" << "2019-05-06" << "2019-05-06 __:__:__"
                                            << "<b>hh</b>" << "tab" << dates("2019-05-06", "2019");
        QTest::newRow("input method, day first") << "input method" << "05/06/07" << blank
                                                 << "\"05/06/07\" is not taken" << "tab" << QStringList();
        // In the table's cell editor of the first file, which takes a paste as the dock does.
        QTest::newRow("cell, day first") << "cell" << "31/12/2020" << "2000-__-__ __:__:__"
                                         << "\"31/12/2020\" is not taken" << "return" << QStringList();
        QTest::newRow("cell, date") << "cell" << "2019-05-06" << "2019-05-06 __:__:__" << "<b>hh</b>" << "return"
                                    << QStringList{"2019-05-06", "2001", "2002", "2003", "2004", "2005"};
        // A month refused as typed, then a date pasted over it: the tip says nothing of the 13.
        QTest::newRow("ctrl+v over a refused month") << "ctrl+v after 2021-13" << "2019-05-06"
                                                     << "2019-05-06 __:__:__" << "<b>hh</b>" << "tab"
                                                     << dates("2019-05-06", "2019");
    }

    void pastedDateIsTakenWholeOrRefused()
    {
        QFETCH(QString, way);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(QString, tip);
        QFETCH(QString, leave);
        QFETCH(QStringList, saved);
        QVERIFY(loadFiles());
        const QStringList before = fieldOnDisk(QStringLiteral("date"));
        const qsizetype steps = undoSteps();
        auto *input = qobject_cast<DateTimeEditor *>(way == QLatin1String("cell")
                                                         ? typeIntoCell(Names.first(), TagItemType::ReleaseDate, {})
                                                         : clickIntoField(TagItemType::ReleaseDate));
        QVERIFY(input);
        if (way.endsWith(QLatin1String("2021-13"))) {
            QTest::keyClicks(input, QStringLiteral("2021-13"));
            QVERIFY(input->isRefused());
            QVERIFY(ContentTipLabel::tipText().contains(QLatin1String("13 is refused")));
        }
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (way.startsWith(QLatin1String("ctrl+v")) || way == QLatin1String("cell")) {
            clipboard->setText(pasted);
            QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
        } else if (way == QLatin1String("menu")) {
            clipboard->setText(pasted);
            QVERIFY(clickContextMenuEntry(input, QStringLiteral("Paste")));
        } else if (way == QLatin1String("middle")) {
            QVERIFY(clipboard->supportsSelection());
            clipboard->setText(pasted, QClipboard::Selection);
            QTest::mouseClick(input, Qt::MiddleButton);
        } else if (way == QLatin1String("drop")) {
            QCOMPARE(dropText(input, pasted), saved.isEmpty() ? Qt::IgnoreAction : Qt::CopyAction);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(pasted);
            QApplication::sendEvent(input, &commit);
        }
        runEventLoop();
        QTRY_VERIFY(input->hasFocus());
        QCOMPARE(input->displayText(), shown);
        QTRY_VERIFY(ContentTipLabel::isTipVisible());
        const QString said = ContentTipLabel::tipText();
        QVERIFY2(said.contains(tip), qPrintable(said));
        QVERIFY2(!said.contains(QLatin1String("13")), qPrintable(said));
        if (saved.isEmpty()) {
            const QLatin1String held(way == QLatin1String("cell") ? "The field keeps 2000." : "The field stays empty.");
            QVERIFY2(said.contains(held), qPrintable(said));
            if (way == QLatin1String("ctrl+v"))
                saveJourneyPictures(window, QStringLiteral("journey-date-paste-refused"));
        }

        if (leave == QLatin1String("tab")) {
            // Past the field's own buttons, into the next field.
            LineTagEditorWidget *editor = editorOf(TagItemType::ReleaseDate);
            for (int i = 0; i < 8 && editor->isAncestorOf(QApplication::focusWidget()); ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(!editor->isAncestorOf(QApplication::focusWidget()));
        } else if (leave == QLatin1String("click a row")) {
            clickTableRow(2);
            QTRY_VERIFY(!input->hasFocus());
        } else if (leave == QLatin1String("return")) {
            // The cell's editor closes.
            QTest::keyClick(input, Qt::Key_Return);
        }
        if (leave != QLatin1String("ctrl+s")) {
            runEventLoop();
            QTRY_COMPARE(undoSteps(), steps + (saved.isEmpty() ? 0 : 1));
            int changed = 0;
            for (int i = 0; i < saved.size(); ++i)
                changed += saved.at(i) != before.at(i);
            QCOMPARE(unsavedFiles(), changed);
            selectAll();
        }
        save();
        QCOMPARE(fieldOnDisk(QStringLiteral("date")), saved.isEmpty() ? before : saved);
        if (saved.isEmpty())
            return;
        // One step, which gives every file its date back.
        QCOMPARE(undoSteps(), steps + 1);
        window->tableView()->setFocus();
        QTest::keyClick(window->tableView(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(undoSteps(), steps);
        QVERIFY(unsavedFiles() > 0);
        save();
        QCOMPARE(fieldOnDisk(QStringLiteral("date")), before);
    }

    // An impossible date typed into a cell or a dock field, and every other way of leaving it
    // by the mouse or the keyboard: the editor stays open with the date, the focus in it, and
    // says why, as Return does; the click reaches nothing (no other page of the ribbon, no
    // context menu), nothing is applied or written. Corrected, the date is taken by a save.
    void refusedDateStaysWhenLeft_data()
    {
        QTest::addColumn<bool>("inCell");
        QTest::addColumn<QString>("leave");
        for (const char *leave : {"ribbon tab", "right-click another cell", "click another cell",
                                  "double-click another cell", "tab", "backtab", "dock field"})
            QTest::addRow("cell, %s", leave) << true << QString::fromLatin1(leave);
        for (const char *leave :
             {"ribbon tab", "right-click another cell", "click another cell", "tab", "backtab", "dock field"})
            QTest::addRow("dock, %s", leave) << false << QString::fromLatin1(leave);
    }

    void refusedDateStaysWhenLeft()
    {
        QFETCH(bool, inCell);
        QFETCH(QString, leave);
        QVERIFY(loadFiles());
        const QStringList dates = fieldOnDisk(QStringLiteral("date"));
        const qsizetype steps = undoSteps();
        RibbonBar *ribbon = window->ribbonBar();
        QVERIFY(ribbon && ribbon->tabWidget->count() > 1);
        // The dock's tab in front before the cell is edited: reaching for it is no leaving.
        LineTagEditorWidget *album = editorOf(TagItemType::Album);
        QVERIFY(album);
        showEditor(album);
        QPointer<DateTimeEditor> input;
        if (inCell) {
            input = qobject_cast<DateTimeEditor *>(
                typeIntoCell(Names.first(), TagItemType::ReleaseDate, QStringLiteral("2024-13-45")));
        } else {
            input = qobject_cast<DateTimeEditor *>(openField(TagItemType::ReleaseDate));
            QVERIFY(input);
            QTest::keyClicks(input, QStringLiteral("2024-13-45"));
        }
        QVERIFY(input);
        QVERIFY(input->isRefused());
        ContentTipLabel::hideTip();
        // Another field of the dock where the user sees it.
        LineTagEditorWidget *field = nullptr;
        for (TagEditorWidget *editor : dock()->editor->tagEditors()) {
            auto *line = qobject_cast<LineTagEditorWidget *>(editor);
            if (line && line->itemType() != TagItemType::ReleaseDate && line->isVisible()
                && line->rowCount() > 0 && line->rowWidgets(0)->input->isVisible()) {
                field = line;
                break;
            }
        }
        QVERIFY(field);
        const int page = ribbon->tabWidget->currentIndex();
        AudioFileTableView *table = window->tableView();
        const QModelIndex other = cellOf(Names.at(2), TagItemType::Album);
        const QPoint otherCenter = table->visualRect(other).center();
        bool menuShown = false;
        QTimer popups;
        QObject::connect(&popups, &QTimer::timeout, &popups, [&menuShown] {
            if (QWidget *popup = QApplication::activePopupWidget(); qobject_cast<QMenu *>(popup)) {
                menuShown = true;
                popup->close();
            }
        });
        popups.start(10);
        if (leave == QLatin1String("ribbon tab")) {
            const int next = (page + 1) % ribbon->tabWidget->count();
            QTest::mouseClick(ribbon->tabWidget->tabBar(), Qt::LeftButton, {},
                              ribbon->tabWidget->tabBar()->tabRect(next).center());
        } else if (leave == QLatin1String("right-click another cell")) {
            QTest::mouseClick(table->viewport(), Qt::RightButton, {}, otherCenter);
        } else if (leave == QLatin1String("click another cell")) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, otherCenter);
        } else if (leave == QLatin1String("double-click another cell")) {
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, otherCenter);
        } else if (leave == QLatin1String("tab")) {
            QTest::keyClick(input, Qt::Key_Tab);
        } else if (leave == QLatin1String("backtab")) {
            QTest::keyClick(input, Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            // Over several files the field opens with its edit button, for one it takes typing.
            const LineEditorRow *row = field->rowWidgets(0);
            QTest::mouseClick(row->editButton->isVisible() ? static_cast<QWidget *>(row->editButton) : row->input,
                              Qt::LeftButton);
        }
        runEventLoop();
        QTest::qWait(100);
        popups.stop();
        QVERIFY(!menuShown);
        QTRY_VERIFY(input && input->isVisible() && input->hasFocus());
        QVERIFY(input->isRefused());
        QVERIFY(ContentTipLabel::isTipVisible());
        QVERIFY2(ContentTipLabel::tipText().contains(QLatin1String("13")),
                 qPrintable(ContentTipLabel::tipText()));
        QCOMPARE(ribbon->tabWidget->currentIndex(), page);
        QVERIFY(!field->rowWidgets(0)->input->hasFocus());
        QCOMPARE(undoSteps(), steps);
        QCOMPARE(unsavedFiles(), 0);
        // The save that comes next is refused the same way, and writes nothing.
        QTest::keyClick(input, Qt::Key_S, Qt::ControlModifier);
        runEventLoop();
        QVERIFY(input && input->hasFocus() && input->isRefused());
        QCOMPARE(fieldOnDisk(QStringLiteral("date")), dates);

        // Typed again right: the editor takes the date and the save writes it.
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, QStringLiteral("2024-12"));
        QVERIFY(!input->isRefused());
        save();
        const QStringList saved = fieldOnDisk(QStringLiteral("date"));
        QCOMPARE(saved.first(), QStringLiteral("2024-12"));
        if (inCell)
            QCOMPARE(saved.mid(1), dates.mid(1));
        else
            QCOMPARE(saved.at(1), QStringLiteral("2024-12"));
    }

    // An impossible date typed into a cell or a dock field and left there: the command that
    // would end the editor, by its key, a bar's button or the close of the window, does not
    // run; the editor stays open with the date and says why, as Return does, and nothing is
    // applied or written. Corrected, the date is taken by a save.
    void refusedDateStopsTheCommand_data()
    {
        QTest::addColumn<bool>("inCell");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QAction *>("action");
        QTest::addColumn<QAction *>("menuEntry");
        QAction *const none = nullptr;
        for (const bool cell : {true, false}) {
            const char *where = cell ? "cell" : "dock";
            QTest::addRow("%s, ctrl+s", where) << cell << "ctrl+s" << none << none;
            QTest::addRow("%s, close", where) << cell << "close" << none << none;
            QTest::addRow("%s, save button", where) << cell << "button" << FileActions::saveAction() << none;
            QTest::addRow("%s, revert tag from the revert button's menu", where)
                << cell << "button" << EditActions::revertAction() << EditActions::revertTagAction();
        }
        QTest::addRow("cell, ctrl+w") << true << "ctrl+w" << none << none;
        QTest::addRow("dock, rename button") << false << "button" << ToolsActions::renameAction() << none;
    }

    void refusedDateStopsTheCommand()
    {
        QFETCH(bool, inCell);
        QFETCH(QString, command);
        QFETCH(QAction *, action);
        QFETCH(QAction *, menuEntry);
        QVERIFY(loadFiles());
        const QStringList dates = fieldOnDisk(QStringLiteral("date"));
        // The button made ready first: a click on the ribbon's tabs would leave the editor.
        QToolButton *button = action ? ribbonButton(action, action == FileActions::saveAction()) : nullptr;
        QVERIFY(button || !action);
        const qsizetype steps = undoSteps();
        QPointer<DateTimeEditor> input;
        if (inCell) {
            input = qobject_cast<DateTimeEditor *>(
                typeIntoCell(Names.first(), TagItemType::ReleaseDate, QStringLiteral("2003-13")));
        } else {
            input = qobject_cast<DateTimeEditor *>(openField(TagItemType::ReleaseDate));
            QVERIFY(input);
            QTest::keyClicks(input, QStringLiteral("2003-13"));
        }
        QVERIFY(input);
        QVERIFY(input->isRefused());
        ContentTipLabel::hideTip();
        // A box that comes is the command's (it would come while the command runs): closed,
        // and named.
        auto boxes = std::make_shared<QStringList>();
        onNextModal(
            [boxes](QWidget *modal) {
                boxes->append(QString::fromLatin1(modal->metaObject()->className()));
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
                return true;
            },
            300);
        if (command == QLatin1String("ctrl+s"))
            QTest::keyClick(input, Qt::Key_S, Qt::ControlModifier);
        else if (command == QLatin1String("ctrl+w"))
            QTest::keyClick(input, Qt::Key_W, Qt::ControlModifier);
        else if (command == QLatin1String("close"))
            window->close();
        else if (menuEntry)
            QVERIFY(clickMenuEntry(button, menuEntry));
        else
            QTest::mouseClick(button, Qt::LeftButton);
        QTest::qWait(400);
        QVERIFY2(boxes->isEmpty(), qPrintable(boxes->join(u',')));
        QVERIFY(window->isVisible());
        QVERIFY(input && input->isVisible() && input->hasFocus());
        QVERIFY(input->isRefused());
        QVERIFY(ContentTipLabel::isTipVisible());
        QVERIFY2(ContentTipLabel::tipText().contains(QLatin1String("13")), qPrintable(ContentTipLabel::tipText()));
        QCOMPARE(window->model()->audioFiles().size(), Names.size());
        QCOMPARE(undoSteps(), steps);
        QCOMPARE(unsavedFiles(), 0);
        QCOMPARE(fieldOnDisk(QStringLiteral("date")), dates);

        // Typed again right: the editor takes the date and the save writes it.
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, QStringLiteral("2003-12"));
        QVERIFY(!input->isRefused());
        save();
        const QStringList saved = fieldOnDisk(QStringLiteral("date"));
        QCOMPARE(saved.first(), QStringLiteral("2003-12"));
        if (inCell)
            QCOMPARE(saved.mid(1), dates.mid(1));
        else
            QCOMPARE(saved.at(1), QStringLiteral("2003-12"));
    }

    // A title typed and saved; another program changes the album, and the next save is refused;
    // revert tag shows what the file holds now. Undone, the revert gives back the album read
    // before the change: the save refuses it as before, and the other program's album stays.
    // Redone, the file is written again from what it holds.
    void undoOfRevertKeepsChangeOnDisk()
    {
        QVERIFY(loadFiles());
        const QString name = Names.first();
        const QModelIndex album = cellOf(name, TagItemType::Album);
        QLineEdit *line = typeIntoTitleCell(name, QStringLiteral("Mine"));
        QVERIFY(line);
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_COMPARE(unsavedFiles(), 1);
        window->tableView()->setFocus();
        save();
        QCOMPARE(valuesOnDisk(onDisk(), name, QStringLiteral("title")), QStringList{"Mine"});

        QTest::qWait(20);
        QVERIFY(run(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import sys\nfrom mutagen.id3 import ID3, TALB\nt = ID3(sys.argv[1])\n"
                                    "t.setall('TALB', [TALB(encoding=1, text=['Their album'])])\nt.save()"),
                     pathOf(name)}));
        const QString refused = textForId(FileChangedOnDiskTextId).section(QLatin1String("%1"), 1).left(30);
        const auto saveIsRefused = [&] {
            QStringList reports;
            window->tableView()->setFocus();
            save(&reports);
            const QJsonObject disk = onDisk();
            return valuesOnDisk(disk, name, QStringLiteral("album")) == QStringList{"Their album"}
                && valuesOnDisk(disk, name, QStringLiteral("title")) == QStringList{"Mine"}
                && reports.join(u'\n').contains(refused);
        };
        QVERIFY(saveIsRefused());

        QToolButton *revert = ribbonButton(EditActions::revertAction(), false);
        QVERIFY(revert);
        QVERIFY(clickMenuEntry(revert, EditActions::revertTagAction()));
        QTRY_COMPARE(album.data().toString(), QStringLiteral("Their album"));
        QCOMPARE(unsavedFiles(), 0);

        window->tableView()->setFocus();
        QTest::keyClick(window->tableView(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(album.data().toString(), QStringLiteral("Album 1"));
        QVERIFY(saveIsRefused());
        QCOMPARE(album.data().toString(), QStringLiteral("Album 1"));

        QTest::keyClick(window->tableView(), Qt::Key_Y, Qt::ControlModifier);
        QTRY_COMPARE(album.data().toString(), QStringLiteral("Their album"));
        line = typeIntoTitleCell(name, QStringLiteral("Mine again"));
        QVERIFY(line);
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_COMPARE(unsavedFiles(), 1);
        window->tableView()->setFocus();
        QStringList reports;
        save(&reports);
        QVERIFY2(!reports.join(u'\n').contains(refused), qPrintable(reports.join(u'\n')));
        const QJsonObject disk = onDisk();
        QCOMPARE(valuesOnDisk(disk, name, QStringLiteral("title")), QStringList{"Mine again"});
        QCOMPARE(valuesOnDisk(disk, name, QStringLiteral("album")), QStringList{"Their album"});
    }

    // In the comment box Tab moves on (Ctrl+Tab types a tab), and the comment is applied
    // when the focus leaves.
    void commentTakesNoTab()
    {
        QVERIFY(loadFiles());
        auto *box = qobject_cast<QPlainTextEdit *>(openField(TagItemType::Comment));
        QVERIFY(box);
        QTest::keyClicks(box, QStringLiteral("one"));
        QTest::keyClick(box, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("two"));
        QTest::keyClick(box, Qt::Key_Tab);
        QTRY_VERIFY(!box->hasFocus());
        QCOMPARE(box->toPlainText(), QStringLiteral("one\ttwo"));
        LineTagEditorWidget *editor = editorOf(TagItemType::Comment);
        // On past the field's own buttons: the comment is applied as the focus leaves it.
        for (int i = 0; i < 3 && editor->isAncestorOf(QApplication::focusWidget()); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!editor->isAncestorOf(QApplication::focusWidget()));
        QTRY_COMPARE(unsavedFiles(), Names.size());
        save();
        QCOMPARE(fieldOnDisk(QStringLiteral("comment")), QStringList(Names.size(), QStringLiteral("one\ttwo")));
    }

    // Dock fields typed in turn, each left another way: each is one step, and undoing every
    // step with the keyboard in the table gives the files what was read, on disk after a save.
    void undoEveryDockEdit_data()
    {
        QTest::addColumn<QString>("leave");
        for (const char *leave :
             {"next field's edit button", "click on the next field", "tab", "return", "click a row"})
            QTest::newRow(leave) << QString::fromLatin1(leave);
    }

    void undoEveryDockEdit()
    {
        QFETCH(QString, leave);
        QVERIFY(loadFiles());
        // Fields of one tab, as the edit buttons reach them.
        const QStringList fields{"title", "album", "albumartist", "date"};
        const QList<int> types{TagItemType::Title, TagItemType::Album, TagItemType::AlbumArtist,
                               TagItemType::ReleaseDate};
        const QStringList typed{"Typed title", "Typed album", "Typed album artist", "1999"};
        QList<QStringList> before;
        for (const QString &field : fields)
            before.append(fieldOnDisk(field));
        const qsizetype steps = undoSteps();
        QVERIFY(openField(types.first()));
        for (int i = 0; i < types.size(); ++i) {
            QTest::keyClicks(QApplication::focusWidget(), typed.at(i));
            if (i + 1 == types.size())
                break;
            if (leave == QLatin1String("next field's edit button")) {
                QVERIFY(clickEditButton(types.at(i + 1)));
                continue;
            }
            if (leave == QLatin1String("click on the next field")) {
                QWidget *next = editorOf(types.at(i + 1))->rowWidgets(0)->input;
                QTest::mouseClick(next, Qt::LeftButton);
                QTRY_VERIFY(next->isEnabled() && next->hasFocus());
                continue;
            }
            if (leave == QLatin1String("tab")) {
                for (int k = 0; k < 8 && editorOf(types.at(i))->isAncestorOf(QApplication::focusWidget());
                     ++k)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QVERIFY(!editorOf(types.at(i))->isAncestorOf(QApplication::focusWidget()));
            } else if (leave == QLatin1String("return")) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else {
                clickTableRow(0);
                QTRY_COMPARE(undoSteps(), steps + i + 1);
                selectAll();
            }
            QVERIFY(openField(types.at(i + 1)));
        }
        clickTableRow(0);
        QTRY_COMPARE(undoSteps(), steps + types.size());
        QTRY_COMPARE(unsavedFiles(), Names.size());
        for (int i = 0; i < types.size(); ++i)
            QCOMPARE(fieldValues(types.at(i)), QStringList(Names.size(), typed.at(i)));

        window->tableView()->setFocus();
        for (int i = 0; i < types.size(); ++i)
            QTest::keyClick(window->tableView(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(undoSteps(), steps);
        QCOMPARE(unsavedFiles(), 0);
        selectAll();
        save();
        for (int i = 0; i < fields.size(); ++i)
            QCOMPARE(fieldOnDisk(fields.at(i)), before.at(i));
    }

    // Eleven edits where the undo queue keeps ten: undoing all ten leaves the first edit on
    // the files, and the window says so as the save does: the title stays in the table and
    // the dock, its files count as unsaved, and the save writes it.
    void undoKeepsTheLastTenSteps()
    {
        QVERIFY(loadFiles());
        const QStringList fields{"album", "albumartist"};
        const QList<int> types{TagItemType::Album, TagItemType::AlbumArtist};
        QList<QStringList> before;
        for (const QString &field : fields)
            before.append(fieldOnDisk(field));
        QVERIFY(openField(TagItemType::Title));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("First"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(undoSteps(), 2);
        for (int step = 2; step <= 11; ++step) {
            const int type = types.at((step - 2) % types.size());
            // Each field opened with its button the first time, clicked into after that.
            QWidget *input = step - 2 < types.size() ? openField(type) : editorOf(type)->rowWidgets(0)->input;
            QVERIFY(input);
            QTest::mouseClick(input, Qt::LeftButton);
            QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(input, QStringLiteral("Step %1").arg(step));
            QTest::keyClick(input, Qt::Key_Return);
            // The load of the files is a step too.
            QTRY_COMPARE(undoSteps(), qMin(step + 1, int(OperationQueue::DefaultLimit)));
        }
        window->tableView()->setFocus();
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(window->tableView(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(undoSteps(), 0);
        QVERIFY(!EditActions::undoAction()->isEnabled());
        QCOMPARE(window->operationQueue()->redoStack().size(), qsizetype(OperationQueue::DefaultLimit));
        const int titleColumn = journeyColumn(window, ModelDataType(TagItemType::Title));
        QCOMPARE(journeyColumnTexts(window, titleColumn), QStringList(Names.size(), QStringLiteral("First")));
        QCOMPARE(unsavedFiles(), Names.size());
        const AudioFileSelection modified = window->modifiedSelectionTracker()->modifiedSelection();
        for (AudioFile *file : window->model()->audioFiles())
            QCOMPARE(modified.dataTypesByFile().value(file),
                     QSet<ModelDataType>{ModelDataType(TagItemType::Title)});
        auto *title = qobject_cast<QLineEdit *>(editorOf(TagItemType::Title)->rowWidgets(0)->input);
        QTRY_COMPARE(title->text(), QStringLiteral("First"));
        save();
        QCOMPARE(fieldOnDisk(QStringLiteral("title")), QStringList(Names.size(), QStringLiteral("First")));
        for (int i = 0; i < fields.size(); ++i)
            QCOMPARE(fieldOnDisk(fields.at(i)), before.at(i));
    }

    // A quick user leaves a field (the album; the genre, of several values) for another one
    // and comes back to it before the event loop has run: the late end of the first visit
    // leaves the field open with what is typed into it after the loop ran. Each field typed
    // into is one step, applied in the order it was last left; undone one by one, then
    // saved, the files are as read.
    void fieldReopenedBeforeItsEnd_data()
    {
        QTest::addColumn<int>("itemType");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("byClick");
        QTest::addColumn<bool>("byKeys");
        QTest::addColumn<QString>("typedFirst");
        QTest::addColumn<QString>("typedBack");
        const int album = TagItemType::Album;
        QTest::newRow("album: edit button, album artist typed, click back")
            << album << "album" << false << false << "Two"
            << " more";
        QTest::newRow("album: click on different values, album artist typed, click back")
            << album << "album" << true << false << ""
            << "Two";
        QTest::newRow("album: edit button, tab away, shift+tab back")
            << album << "album" << false << true << "Two"
            << " more";
        QTest::newRow("genre: edit button, album artist typed, click back")
            << int(TagItemType::Genre) << "genre" << false << false << "Two"
            << " more";
    }

    void fieldReopenedBeforeItsEnd()
    {
        QFETCH(int, itemType);
        QFETCH(QString, field);
        QFETCH(bool, byClick);
        QFETCH(bool, byKeys);
        QFETCH(QString, typedFirst);
        QFETCH(QString, typedBack);
        QVERIFY(loadFiles());
        const QStringList fields{"title", "albumartist", field};
        QList<QStringList> before;
        for (const QString &field : fields)
            before.append(fieldOnDisk(field));
        const qsizetype steps = undoSteps();
        QVERIFY(openField(TagItemType::Title));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("One"));
        LineTagEditorWidget *editor = editorOf(itemType);
        QVERIFY(editor && editor->isVisible());
        const LineEditorRow *row = editor->rowWidgets(0);
        const auto inField = [row] {
            QWidget *focus = QApplication::focusWidget();
            return focus && (focus == row->input || row->input->isAncestorOf(focus));
        };
        // Clicks and keys one after the other, the event loop not run in between.
        QTest::mouseClick(byClick ? row->input : row->editButton, Qt::LeftButton);
        QVERIFY(inField());
        QTest::keyClicks(QApplication::focusWidget(), typedFirst);
        if (byKeys) {
            // On past the field's own buttons into the next field, and back.
            for (int k = 0; k < 6 && editor->isAncestorOf(QApplication::focusWidget()); ++k)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(!editor->isAncestorOf(QApplication::focusWidget()));
            for (int k = 0; k < 6 && !inField(); ++k)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        } else {
            const LineEditorRow *artist = editorOf(TagItemType::AlbumArtist)->rowWidgets(0);
            QTest::mouseClick(artist->editButton, Qt::LeftButton);
            QVERIFY(artist->input->hasFocus());
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Three"));
            QTest::mouseClick(row->input, Qt::LeftButton);
        }
        QVERIFY(inField());
        runEventLoop();
        QVERIFY(row->input->isEnabled() && inField());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClicks(QApplication::focusWidget(), typedBack);
        runEventLoop();
        clickTableRow(0);
        QTRY_COMPARE(unsavedFiles(), Names.size());
        runEventLoop();
        // In the order the fields were last left: the field come back to is undone first.
        QList<int> types{TagItemType::Title, TagItemType::AlbumArtist, itemType};
        QStringList typed{"One", "Three", typedFirst + typedBack};
        QStringList read{"Title ", "Band ", itemType == TagItemType::Album ? "Album " : "Genre "};
        if (byKeys) {
            types.removeAt(1);
            typed.removeAt(1);
            read.removeAt(1);
        }
        const int count = int(types.size());
        QCOMPARE(undoSteps(), steps + count);
        window->tableView()->setFocus();
        for (int undone = 0; undone <= count; ++undone) {
            if (undone > 0) {
                QTest::keyClick(window->tableView(), Qt::Key_Z, Qt::ControlModifier);
                QTRY_COMPARE(undoSteps(), steps + count - undone);
            }
            for (int i = 0; i < count; ++i) {
                QStringList values = fieldValues(types.at(i));
                values.sort();
                QCOMPARE(values,
                         i >= count - undone ? numbered(read.at(i)) : QStringList(Names.size(), typed.at(i)));
            }
        }
        QCOMPARE(unsavedFiles(), 0);
        selectAll();
        save();
        for (int i = 0; i < fields.size(); ++i)
            QCOMPARE(fieldOnDisk(fields.at(i)), before.at(i));
    }

    // The cell editor left and come back to before the event loop has run, by a click into
    // a dock field (typed into or not) and back, or by another cell and back to the same
    // cell with F2: the late end of the first visit neither closes the editor open nor
    // applies anything twice. Each edit is one step; undone one by one, then saved, the
    // files are as read.
    void cellReopenedBeforeItsEnd_data()
    {
        QTest::addColumn<QString>("away");
        QTest::addColumn<QString>("typedInDock");
        QTest::newRow("dock field") << "dock"
                                    << "";
        QTest::newRow("dock field typed into") << "dock"
                                               << " typed";
        QTest::newRow("another cell, then the same cell again") << "cell"
                                                                << "";
    }

    void cellReopenedBeforeItsEnd()
    {
        QFETCH(QString, away);
        QFETCH(QString, typedInDock);
        QVERIFY(loadFiles());
        const QStringList titles = fieldOnDisk(QStringLiteral("title"));
        const QStringList albums = fieldOnDisk(QStringLiteral("album"));
        showEditor(editorOf(TagItemType::Album));
        AudioFileTableView *table = window->tableView();
        const int typed = 2;
        const QModelIndex cell = titleCell(Names.at(typed));
        AudioFile *file = window->model()->audioFile(cell);
        const qsizetype steps = undoSteps();
        QPointer<QLineEdit> line = typeIntoTitleCell(Names.at(typed), QStringLiteral("Cell"));
        QVERIFY(line);
        // Clicks and keys one after the other, the event loop not run in between.
        if (away == QLatin1String("dock")) {
            QWidget *album = editorOf(TagItemType::Album)->rowWidgets(0)->input;
            QTest::mouseClick(album, Qt::LeftButton);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
            QTest::keyClicks(QApplication::focusWidget(), typedInDock);
            QTest::mouseClick(line, Qt::LeftButton);
        } else {
            const QModelIndex other = titleCell(Names.at(0));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(other).center());
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
            QTest::keyClick(table, Qt::Key_F2);
            line = cellEditor(cell);
            QVERIFY(line);
        }
        QVERIFY(line->hasFocus());
        runEventLoop();
        QVERIFY(line && cellEditor(cell) == line);
        QVERIFY(line->hasFocus());
        QTest::keyClick(line, Qt::Key_End);
        QTest::keyClicks(line, QStringLiteral(" more"));
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_VERIFY(!cellEditor(cell));
        runEventLoop();
        // Per step, the file's title and album, the last step first.
        QList<QPair<QString, QString>> states{{"Cell more", "Album 3" + typedInDock}};
        // The first visit applied "Cell" as the other cell was clicked.
        if (away == QLatin1String("cell"))
            states.append(qMakePair(QStringLiteral("Cell"), QStringLiteral("Album 3")));
        if (!typedInDock.isEmpty())
            states.append(qMakePair(QStringLiteral("Title 3"), "Album 3" + typedInDock));
        states.append(qMakePair(QStringLiteral("Title 3"), QStringLiteral("Album 3")));
        QCOMPARE(undoSteps(), steps + states.size() - 1);
        QCOMPARE(unsavedFiles(), 1);
        table->setFocus();
        for (int undone = 0; undone < states.size(); ++undone) {
            if (undone > 0) {
                QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
                QTRY_COMPARE(undoSteps(), steps + states.size() - 1 - undone);
            }
            QCOMPARE(file->combinedTag()->itemText(TagItemType::Title), states.at(undone).first);
            QCOMPARE(file->combinedTag()->itemText(TagItemType::Album), states.at(undone).second);
        }
        QCOMPARE(unsavedFiles(), 0);
        selectAll();
        save();
        QCOMPARE(fieldOnDisk(QStringLiteral("title")), titles);
        QCOMPARE(fieldOnDisk(QStringLiteral("album")), albums);
    }

    // A title typed into a cell and left open: whichever command comes next, by its key or a
    // button of the ribbon, the title is applied first as one step, counted among the unsaved
    // files and written by a save; a dialog opens over the applied title.
    void cellEditInProgressCounts_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QAction *>("action");
        QTest::addColumn<bool>("quickAccess");
        QTest::newRow("ctrl+s") << "ctrl+s" << static_cast<QAction *>(nullptr) << false;
        QTest::newRow("save button") << "save" << FileActions::saveAction() << true;
        QTest::newRow("save all button") << "save all" << FileActions::saveAllAction() << false;
        QTest::newRow("ctrl+w") << "ctrl+w" << static_cast<QAction *>(nullptr) << false;
        QTest::newRow("undo button") << "undo" << EditActions::undoAction() << true;
        QTest::newRow("rename dialog") << "dialog" << ToolsActions::renameAction() << false;
        QTest::newRow("move dialog") << "dialog" << ToolsActions::moveToFolderAction() << false;
        QTest::newRow("file name tagger dialog") << "dialog" << ToolsActions::fileTagAction() << false;
    }

    void cellEditInProgressCounts()
    {
        QFETCH(QString, command);
        QFETCH(QAction *, action);
        QFETCH(bool, quickAccess);
        QVERIFY(loadFiles());
        const QStringList titles = fieldOnDisk(QStringLiteral("title"));
        const QStringList albums = fieldOnDisk(QStringLiteral("album"));
        if (command == QLatin1String("undo")) {
            // An earlier step, which the undo must leave alone.
            QVERIFY(openField(TagItemType::Album));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Earlier"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(unsavedFiles(), Names.size());
        }
        // The button made ready first: a click on the ribbon's tabs would leave the cell.
        QToolButton *button = action ? ribbonButton(action, quickAccess) : nullptr;
        QVERIFY(button || !action);
        const int typed = 2;
        QStringList typedTitles = titles;
        typedTitles[typed] = QStringLiteral("Typed title");
        const QModelIndex cell = titleCell(Names.at(typed));
        AudioFile *file = window->model()->audioFile(cell);
        const qsizetype steps = undoSteps();
        QLineEdit *line = typeIntoTitleCell(Names.at(typed), QStringLiteral("Typed title"));
        QVERIFY(line);

        if (command == QLatin1String("ctrl+s") || command == QLatin1String("save")
            || command == QLatin1String("save all")) {
            QStringList reports;
            acceptNextLogDialog(&reports);
            if (button)
                QTest::mouseClick(button, Qt::LeftButton);
            else
                QTest::keyClick(line, Qt::Key_S, Qt::ControlModifier);
            QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
            backToWindow();
            QCOMPARE(undoSteps(), steps + 1);
            QCOMPARE(unsavedFiles(), 0);
            QCOMPARE(fieldOnDisk(QStringLiteral("title")), typedTitles);
            QTRY_COMPARE(titleCell(Names.at(typed)).data().toString(), QStringLiteral("Typed title"));
            return;
        }
        if (command == QLatin1String("ctrl+w")) {
            QString question;
            answerNextBox(QMessageBox::No, &question);
            QTest::keyClick(line, Qt::Key_W, Qt::ControlModifier);
            QTRY_VERIFY(!question.isEmpty());
            QString warning = textForCount(1, RemoveUnsavedOneTextId, RemoveUnsavedTextId);
            argInPlace(warning, QStringLiteral("1"));
            QVERIFY2(question.contains(upperCaseFirst(warning)), qPrintable(question));
            QCOMPARE(window->model()->audioFiles().size(), Names.size());
        } else if (command == QLatin1String("undo")) {
            // The title is applied and taken back; the album edit before it stays.
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_VERIFY(!cellEditor(cell));
            QCOMPARE(undoSteps(), steps);
            QCOMPARE(window->operationQueue()->redoStack().size(), 1);
            QCOMPARE(file->combinedTag()->itemText(TagItemType::Title), QStringLiteral("Title 3"));
            QCOMPARE(file->combinedTag()->itemText(TagItemType::Album), QStringLiteral("Earlier"));
            selectAll();
            save();
            QCOMPARE(fieldOnDisk(QStringLiteral("title")), titles);
            QCOMPARE(fieldOnDisk(QStringLiteral("album")),
                     QStringList(Names.size(), QStringLiteral("Earlier")));
            return;
        } else {
            // The dialog opens over the title as typed.
            QString titleSeen;
            bool editorOpen = true;
            onNextModal([&](QWidget *modal) {
                auto *dialog = qobject_cast<QDialog *>(modal);
                if (!dialog)
                    return false;
                titleSeen = file->combinedTag()->itemText(TagItemType::Title);
                editorOpen = cellEditor(cell) != nullptr;
                dialog->reject();
                return true;
            });
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_VERIFY(!titleSeen.isEmpty());
            QCOMPARE(titleSeen, QStringLiteral("Typed title"));
            QVERIFY(!editorOpen);
            backToWindow();
        }
        QCOMPARE(undoSteps(), steps + 1);
        QCOMPARE(unsavedFiles(), 1);
        QCOMPARE(file->combinedTag()->itemText(TagItemType::Title), QStringLiteral("Typed title"));
        QCOMPARE(fieldOnDisk(QStringLiteral("title")), titles);
        QCOMPARE(fieldOnDisk(QStringLiteral("album")), albums);
    }

    // Two titles typed into cells and applied, a third typed and left open, the window
    // closed: the question counts all three files; Save writes the three, Discard none, and
    // Cancel keeps the window with the three unsaved.
    void closeWithCellEditOpen_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("cancel") << int(QMessageBox::Cancel);
        QTest::newRow("discard") << int(QMessageBox::Discard);
        QTest::newRow("save") << int(QMessageBox::Save);
    }

    void closeWithCellEditOpen()
    {
        QFETCH(int, answer);
        QVERIFY(loadFiles());
        const QStringList titles = fieldOnDisk(QStringLiteral("title"));
        QStringList typedTitles = titles;
        for (int i : {0, 3, 5}) {
            typedTitles[i] = QStringLiteral("Closing %1").arg(i);
            QLineEdit *line = typeIntoTitleCell(Names.at(i), typedTitles.at(i));
            QVERIFY(line);
            if (i != 5)
                QTest::keyClick(line, Qt::Key_Return);
        }
        QTRY_COMPARE(unsavedFiles(), 2);
        QString question;
        answerNextBox(QMessageBox::StandardButton(answer), &question);
        window->close();
        QTRY_VERIFY(!question.isEmpty());
        QString asked = textForCount(3, CloseQuestionOneTextId, CloseQuestionTextId);
        argInPlace(asked, QStringLiteral("3"));
        QCOMPARE(question, upperCaseFirst(asked));
        if (answer == QMessageBox::Cancel) {
            QVERIFY(window->isVisible());
            QCOMPARE(unsavedFiles(), 3);
            QCOMPARE(fieldOnDisk(QStringLiteral("title")), titles);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 60000);
        QCOMPARE(fieldOnDisk(QStringLiteral("title")), answer == QMessageBox::Save ? typedTitles : titles);
        // The window again, for the tests that follow.
        window->showMaximized();
        backToWindow();
    }

    // Replace all over the selected release dates: a replacement that the date reads back as
    // the date it was ("2003>") changes no cell; the report counts the cells changed and the
    // undo queue gets a step for them only.
    void replaceInDatesCountsChangedCells_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QStringList>("dates");
        const QStringList read{"2000", "2001", "2002", "2003", "2004", "2005"};
        QTest::newRow("$ with >") << "$"
                                  << ">" << read;
        QTest::newRow("^ with >") << "^"
                                  << ">" << read;
        QTest::newRow("$ with nothing") << "$"
                                        << "" << read;
        QTest::newRow("3$ with 3") << "3$"
                                   << "3" << read;
        QTest::newRow("0$ with 9") << "0$"
                                   << "9" << QStringList{"2009", "2001", "2002", "2003", "2004", "2005"};
        QTest::newRow("^2 with 1") << "^2"
                                   << "1" << QStringList{"1000", "1001", "1002", "1003", "1004", "1005"};
    }

    void replaceInDatesCountsChangedCells()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, replacement);
        QFETCH(QStringList, dates);
        QVERIFY(loadFiles());
        const QStringList read = fieldOnDisk(QStringLiteral("date"));
        const int dateColumn = journeyColumn(window, ModelDataType(TagItemType::ReleaseDate));
        QVERIFY(dateColumn >= 0);
        // The column's cells selected with a click and a Shift+click.
        AudioFileTableView *table = window->tableView();
        QAbstractItemModel *items = window->model()->itemModel();
        const auto dateOf = [&](const QString &name) {
            return titleCell(name).siblingAtColumn(dateColumn).data().toString();
        };
        const QModelIndex top = items->index(0, dateColumn);
        const QModelIndex bottom = items->index(items->rowCount() - 1, dateColumn);
        table->scrollTo(top);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(top).center());
        QTRY_COMPARE(window->selectionFileCount(), 1);
        table->scrollTo(bottom);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          table->visualRect(bottom).center());
        QTRY_COMPARE(
            window->selection()->filesByDataType().value(ModelDataType(TagItemType::ReleaseDate)).size(),
            Names.size());
        QCOMPARE(window->selection()->filesByDataType().size(), 1);

        QTest::keyClick(table, Qt::Key_H, Qt::ControlModifier);
        FindReplaceDialog *dialog = window->findReplaceDialog();
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(focusJourneyWindow(dialog));
        QTest::keyClick(dialog->findEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(dialog->findEdit, Qt::Key_Backspace);
        QTest::keyClicks(dialog->findEdit, pattern);
        QTest::keyClick(dialog->replacementEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(dialog->replacementEdit, Qt::Key_Backspace);
        QTest::keyClicks(dialog->replacementEdit, replacement);
        if (!dialog->regularExpressionBox->isChecked())
            QTest::mouseClick(dialog->regularExpressionBox, Qt::LeftButton, {},
                              QPoint(5, dialog->regularExpressionBox->height() / 2));
        QRadioButton *selectedCells = dialog->scopeButtons.at(FindReplaceOptions::SelectedCells);
        QTest::mouseClick(selectedCells, Qt::LeftButton, {}, QPoint(5, selectedCells->height() / 2));
        QVERIFY(selectedCells->isChecked());
        QTRY_VERIFY(dialog->replaceAllButton->isEnabled());

        const qsizetype steps = undoSteps();
        QString report;
        answerNextBox(QMessageBox::Ok, &report);
        QTest::mouseClick(dialog->replaceAllButton, Qt::LeftButton);
        QTRY_VERIFY(!report.isEmpty());
        int changed = 0;
        QStringList shown;
        for (int i = 0; i < Names.size(); ++i) {
            shown.append(dateOf(Names.at(i)));
            changed += shown.last() != read.at(i) ? 1 : 0;
        }
        QCOMPARE(shown, dates);
        QVERIFY2(report.startsWith(QString::number(changed) + u' '), qPrintable(report));
        QCOMPARE(undoSteps(), steps + (changed ? 1 : 0));
        QCOMPARE(unsavedFiles(), changed);
        // The keyboard is back in the dialog after the report, where Escape closes it.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        backToWindow();
        if (changed) {
            table->setFocus();
            QTest::keyClick(table, Qt::Key_Z, Qt::ControlModifier);
            QTRY_COMPARE(undoSteps(), steps);
            for (int i = 0; i < Names.size(); ++i)
                QCOMPARE(dateOf(Names.at(i)), read.at(i));
            QCOMPARE(unsavedFiles(), 0);
        }
    }

    // Last, as it ends the window: a field typed into and not applied counts among the unsaved
    // files the close asks about, and Save writes it.
    void closeAppliesEditInProgress()
    {
        QVERIFY(loadFiles());
        // Two files changed with Return, then the album of all six typed without it.
        clickTableRow(0);
        LineTagEditorWidget *titleEditor = editorOf(TagItemType::Title);
        showEditor(titleEditor);
        auto *line = qobject_cast<QLineEdit *>(titleEditor->rowWidgets(0)->input);
        QTRY_COMPARE(line->text(), QStringLiteral("Title 1"));
        QTest::mouseClick(line, Qt::LeftButton);
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("Changed"));
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_COMPARE(unsavedFiles(), 1);
        selectAll();
        QWidget *album = openField(TagItemType::Album);
        QVERIFY(album);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Closing"));
        QString question;
        answerNextBox(QMessageBox::Save, &question);
        window->close();
        QTRY_VERIFY(!question.isEmpty());
        QString asked = textForCount(Names.size(), CloseQuestionOneTextId, CloseQuestionTextId);
        argInPlace(asked, QString::number(Names.size()));
        QCOMPARE(question, upperCaseFirst(asked));
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 60000);
        QCOMPARE(fieldOnDisk(QStringLiteral("album")), QStringList(Names.size(), QStringLiteral("Closing")));
        QCOMPARE(fieldOnDisk(QStringLiteral("title")).first(), QStringLiteral("Changed"));
    }
};

MELO_ACCEPTANCE_MAIN_WITH(Application, TestJourneyDockEdits)

#include "tst_journeydockedits.moc"
