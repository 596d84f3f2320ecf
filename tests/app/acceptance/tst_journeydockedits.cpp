#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/commands/commandstextids.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/iaudiofilemodel.h"
#include "app/model/audiofileloading.h"
#include "app/model/modeldatatype.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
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
#include "libtagging/model/audiofile.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_skip.h"
#include "shared/support_tools.h"

// The tag editor dock of the real window driven with the mouse and the keyboard over files of
// six formats whose values all differ, each checked on disk with python3-mutagen: a field
// opened and left untouched writes nothing however it is left; what is typed and not yet
// applied counts for a save, a removal and the close; a value set replaces every field of its
// name the file held; an unchanged value keeps its text; an impossible date is refused.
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
    QTemporaryDir scratch;
    QString folder;
    int round = 0;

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
        const QString wav = scratch.filePath(QStringLiteral("tone.wav"));
        if (!QFile::exists(wav) && !writeToneWav(wav))
            return false;
        QJsonObject spec;
        for (int i = 0; i < Names.size(); ++i) {
            const QString name = Names.at(i);
            if (!run(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y", "-i", wav, "-t", "1"}
                                                   + encoderArguments(name) + QStringList{pathOf(name)}))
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
            spec.insert(pathOf(name), tags);
        }
        if (!run(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(TagScript),
                  QString::fromUtf8(QJsonDocument(spec).toJson(QJsonDocument::Compact))}))
            return false;
        return reload();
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
        for (const QString &name : Names)
            paths.append(pathOf(name));
        QByteArray output;
        if (!run(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral("-c"), QString::fromUtf8(ReadScript)} + paths, &output))
            return {};
        return QJsonDocument::fromJson(output).object();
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
        const LineEditorRow *row = editor->rowWidgets(0);
        if (!QTest::qWaitFor([row] { return row->editButton->isVisible(); }))
            return nullptr;
        QTest::mouseClick(row->editButton, Qt::LeftButton);
        if (!QTest::qWaitFor([row] { return row->input->isEnabled() && row->input->hasFocus(); }))
            return nullptr;
        return row->input;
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
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    int unsavedFiles() const
    {
        return int(window->modifiedSelectionTracker()->modifiedSelection().dataTypesByFile().size());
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
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    // A mixed field opened with its edit button and left without typing, whichever way it is
    // left, changes no file; only typing does.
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

        QWidget *input = openField(itemType);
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
        onNextModal([&question](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return false;
            question = box->text();
            box->button(QMessageBox::No)->click();
            return true;
        });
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
        QTest::keyClicks(input, QStringLiteral("-40"));
        QVERIFY(input->isRefused());
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(input, Qt::Key_Return);
        QTest::keyClick(input, Qt::Key_Backspace);
        QTest::keyClick(input, Qt::Key_Backspace);
        QTest::keyClick(input, Qt::Key_Return);
        QTest::keyClick(input, Qt::Key_Return);
        QVERIFY(ContentTipLabel::tipText().contains(QLatin1String("13")));
        clickTableRow(1);
        QTest::qWait(50);
        QCOMPARE(unsavedFiles(), 0);
        selectAll();
        save();
        QCOMPARE(fieldOnDisk(QStringLiteral("date")), before);

        // Corrected, it is taken.
        input = qobject_cast<DateTimeEditor *>(openField(TagItemType::ReleaseDate));
        QVERIFY(input);
        QTest::keyClicks(input, QStringLiteral("2003-12-24"));
        QVERIFY(!input->isRefused());
        QTest::keyClick(input, Qt::Key_Return);
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_COMPARE(unsavedFiles(), Names.size());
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
        onNextModal([&question](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return false;
            question = box->text();
            acceptNextLogDialog();
            box->button(QMessageBox::Save)->click();
            return true;
        });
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
