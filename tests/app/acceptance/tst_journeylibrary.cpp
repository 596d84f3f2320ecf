#include <QDropEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/acceptance/support_journeysession.h"
#include "app/commands/fileactions.h"
#include "app/dialogs/filesystempreviewwidget.h"
#include "app/library/addnewlibrarypages.h"
#include "app/library/addnewlibrarywizard.h"
#include "app/library/addtolibraryfinishedpage.h"
#include "app/library/addtolibrarypreviewpage.h"
#include "app/library/addtolibrarywizard.h"
#include "app/library/librarygeneralsettingspage.h"
#include "app/library/musiclibrary.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/operationqueue.h"
#include "app/shell/audiofiletableview.h"
#include "libgui/edits/extlineedit.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "shared/support_tools.h"

namespace {

JourneyHome journeyHome;

void click(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// Replaces the text of the line edit as a user does: all selected, then typed over.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

struct Track {
    QString source; // below the music folder
    QString encoder;
    QString artist;
    QString album;
    int number;
    QString title;
    QString target; // below the library root; empty for the file that stays
};

QStringList encoderArguments(const Track &track, const QString &wav, const QString &out)
{
    const QString number = QString::number(track.number);
    if (track.encoder == QLatin1String("lame")) {
        QStringList arguments{"--quiet", "--ta", track.artist, "--tt", track.title, "--tn", number};
        if (!track.album.isEmpty())
            arguments << "--tl" << track.album;
        return arguments << wav << out;
    }
    if (track.encoder == QLatin1String("flac")) {
        QStringList arguments{"--silent",
                              "-T",
                              "ARTIST=" + track.artist,
                              "-T",
                              "TITLE=" + track.title,
                              "-T",
                              "TRACKNUMBER=" + number};
        if (!track.album.isEmpty())
            arguments << "-T"
                      << "ALBUM=" + track.album;
        return arguments << "-o" << out << wav;
    }
    QStringList arguments{"--quiet", "-a", track.artist, "-t", track.title, "-N", number};
    if (!track.album.isEmpty())
        arguments << "-l" << track.album;
    return arguments << "-o" << out << wav;
}

// Title, artist, album and track number as mutagen reads them, joined by '|'.
const QString ReadTags = QStringLiteral(
    "f=mutagen.File(sys.argv[1],easy=True)\n"
    "g=lambda k:f.get(k,[''])[0]\n"
    "sys.stdout.buffer.write('|'.join([g('title'),g('artist'),g('album'),g('tracknumber')]).encode())");

} // namespace

// Moving files to a music library that does not exist yet: the move command offers to set
// one up, the new-library wizard creates it with the template settings in a folder that does
// not exist, the add-to-library wizard shows the planned tree and runs the move. The files
// then lie where the library's naming patterns put them, their tags written again with the
// user's tagging settings, their picture beside them, their old folders gone, and they have
// left the table. Closing the window with another file edited and unsaved asks to save it.
class TestJourneyLibrary : public QObject
{
    Q_OBJECT
    AppMainWindow *w = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // The user writes ID3v2.4 tags; the library's retagging goes by that.
        QVERIFY(journeyHome.writeSettings("\t<tagging>\n\t\t<id3v2>\n\t\t\t<version>4</version>\n"
                                          "\t\t</id3v2>\n\t</tagging>\n"));
        QString error;
        w = startProgram(&error);
        QVERIFY2(w, qPrintable(error));
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    void journey()
    {
        for (const char *tool : {"lame", "flac", "oggenc"}) {
            if (!hasTool(QLatin1String(tool)))
                MELO_SKIP_TOOL(QStringLiteral("%1 is missing").arg(QLatin1String(tool)));
        }
        if (mutagenRead(QString(), QStringLiteral("pass")).startsWith(QLatin1String("error")))
            MELO_SKIP_TOOL("python3-mutagen is missing");

        const QString music = journeyHome.home.filePath(QStringLiteral("music"));
        const QString root = journeyHome.home.filePath(QStringLiteral("Music Library"));
        const QList<Track> tracks = {
            {"Long Road/a.mp3", "lame", "The Walkers", "Long Road", 1, "Morning",
             "The Walkers/Long Road/01 - Morning.mp3"},
            {"Long Road/b.flac", "flac", "The Walkers", "Long Road", 2, "Noon",
             "The Walkers/Long Road/02 - Noon.flac"},
            {"Long Road/c.ogg", "oggenc", "The Walkers", "Long Road", 3, "Evening",
             "The Walkers/Long Road/03 - Evening.ogg"},
            {"Long Road/d.mp3", "lame", "The Walkers", "Long Road", 4, "Night",
             "The Walkers/Long Road/04 - Night.mp3"},
            {"singles/single.mp3", "lame", "Solo Singer", QString(), 1, "Lonely Song",
             "Solo Singer/Solo Singer - Lonely Song.mp3"},
            {"other/stay.ogg", "oggenc", "Somebody", QString(), 7, "Stay", QString()},
        };
        const QString wav = journeyHome.home.filePath(QStringLiteral("tone.wav"));
        QVERIFY(writeToneWav(wav));
        for (const Track &track : tracks) {
            const QString path = music + u'/' + track.source;
            QDir().mkpath(QFileInfo(path).absolutePath());
            QVERIFY2(run(track.encoder, encoderArguments(track, wav, path)), qPrintable(track.source));
        }
        QFile::remove(wav);
        // A picture beside the album travels with it.
        QFile cover(music + QStringLiteral("/Long Road/cover.jpg"));
        QVERIFY(cover.open(QIODevice::WriteOnly));
        cover.write("picture");
        cover.close();
        QCOMPARE(mutagenRead(music + QStringLiteral("/Long Road/a.mp3"),
                             QStringLiteral("print(mutagen.File(sys.argv[1]).tags.version[1])"))
                     .trimmed(),
                 QStringLiteral("3"));

        // The music folder dropped on the table.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(music)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->tableView()->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        dismissNextAutoTaggerHint();
        QApplication::sendEvent(w->tableView()->viewport(), &drop);
        QTRY_COMPARE_WITH_TIMEOUT(w->model()->audioFiles().size(), tracks.size(), 30000);

        QAbstractItemModel *items = w->model()->itemModel();
        const int titleColumn = int(w->model()->dataTypes().indexOf(ModelDataType(TagItemType::Title)));
        QVERIFY(titleColumn >= 0);
        const auto cellOf = [this, items, titleColumn, &music](const QString &source) {
            const QString path = music + u'/' + source;
            const QList<AudioFile *> files = w->model()->audioFiles();
            for (int row = 0; row < files.size(); ++row) {
                if (files.at(row)->filePath() == path)
                    return items->index(row, titleColumn);
            }
            return QModelIndex();
        };

        // The file that stays gets a new title in place, not saved.
        QTableView *table = w->tableView();
        const QModelIndex stayCell = cellOf(QStringLiteral("other/stay.ogg"));
        QVERIFY(stayCell.isValid());
        table->setFocus();
        table->scrollTo(stayCell);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualRect(stayCell).center());
        QTRY_COMPARE(table->currentIndex(), stayCell);
        QTest::keyClick(table, Qt::Key_F2);
        QWidget *editor = table->indexWidget(stayCell);
        QLineEdit *line = editor ? editor->findChild<QLineEdit *>() : nullptr;
        QVERIFY(line);
        typeInto(line, QStringLiteral("Stay Here"));
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_VERIFY(!table->indexWidget(stayCell));
        AudioFile *stayFile = w->model()->audioFiles().at(stayCell.row());
        QCOMPARE(stayFile->combinedTag()->itemTexts(TagItemType::Title), QStringList({"Stay Here"}));

        // The five files to move selected with clicks and Ctrl-clicks.
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        for (const Track &track : tracks) {
            if (track.target.isEmpty())
                continue;
            const QModelIndex cell = cellOf(track.source);
            QVERIFY(cell.isValid());
            table->scrollTo(cell);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, table->visualRect(cell).center());
            modifiers = Qt::ControlModifier;
        }
        QTRY_COMPARE(w->selectionFileCount(), 5);
        QVERIFY(FileActions::moveToLibraryAction()->isEnabled());
        QVERIFY(MusicLibrary::libraries().isEmpty());

        // No library yet: the offer to set one up, answered Yes.
        QStringList questions;
        onNextModal<QMessageBox>([&questions](QMessageBox *box) {
            questions.append(box->text());
            click(box->button(QMessageBox::Yes));
        });
        // The new-library wizard: a name and a root folder that does not exist yet, the
        // template settings, finished.
        bool created = false;
        onNextModal<AddNewLibraryWizard>(
            [&created, root](AddNewLibraryWizard *wizard) {
                QCOMPARE(wizard->currentPage(), wizard->startPage);
                saveDialogPicture(wizard, QStringLiteral("journey10-library-newwizard-start"));
                click(buttonSaying(wizard, CommonDialogNextTextId));
                QCOMPARE(wizard->currentPage(), wizard->generalPage);
                typeInto(wizard->generalPage->nameEdit, QStringLiteral("Journey Library"));
                typeInto(wizard->generalPage->rootPathEdit, QDir::toNativeSeparators(root));
                saveDialogPicture(wizard, QStringLiteral("journey10-library-newwizard-general"));
                QVERIFY(buttonSaying(wizard, CommonDialogNextTextId)
                        && buttonSaying(wizard, CommonDialogNextTextId)->isEnabled());
                click(buttonSaying(wizard, CommonDialogNextTextId));
                QCOMPARE(wizard->currentPage(), wizard->configPage);
                QVERIFY(wizard->configPage->defaultButton->isChecked());
                saveDialogPicture(wizard, QStringLiteral("journey10-library-newwizard-config"));
                click(buttonSaying(wizard, CommonDialogNextTextId));
                QCOMPARE(wizard->currentPage(), wizard->finishPage);
                saveDialogPicture(wizard, QStringLiteral("journey10-library-newwizard-finish"));
                QVERIFY(buttonSaying(wizard, CommonDialogOkTextId)
                        && buttonSaying(wizard, CommonDialogOkTextId)->isEnabled());
                click(buttonSaying(wizard, CommonDialogOkTextId));
                created = true;
            },
            {}, 60000);
        // The add-to-library wizard plans the move, shows it and runs it after its question.
        QStringList planned;
        onNextModal<AddToLibraryWizard>(
            [&planned, &questions](AddToLibraryWizard *wizard) {
                QTRY_COMPARE_WITH_TIMEOUT(wizard->currentPage(), wizard->previewPage, 60000);
                planned = wizard->previewPage->previewWidget->paths();
                saveDialogPicture(wizard, QStringLiteral("journey10-library-preview"));
                QVERIFY(buttonSaying(wizard, CommonDialogOkTextId)
                        && buttonSaying(wizard, CommonDialogOkTextId)->isEnabled());
                onNextModal<QMessageBox>([&questions](QMessageBox *box) {
                    questions.append(box->text());
                    click(box->button(QMessageBox::Yes));
                });
                click(buttonSaying(wizard, CommonDialogOkTextId));
                QTRY_COMPARE_WITH_TIMEOUT(wizard->currentPage(), wizard->finishedPage, 60000);
                saveDialogPicture(wizard, QStringLiteral("journey10-library-finished"));
                click(buttonSaying(wizard, CommonDialogOkTextId));
            },
            {}, 90000);
        FileActions::moveToLibraryAction()->trigger();
        QVERIFY(created);
        QCOMPARE(questions.size(), 2);
        QVERIFY2(questions.at(1).contains(QLatin1String("5")), qPrintable(questions.at(1)));

        // The library is registered with the template's patterns and its folder made.
        QCOMPARE(MusicLibrary::libraries().size(), 1);
        MusicLibrary *library = MusicLibrary::libraries().first();
        QCOMPARE(library->name, QStringLiteral("Journey Library"));
        QCOMPARE(library->rootPath, root);
        QVERIFY(QFileInfo(root).isDir());

        // The preview showed every target and the picture.
        for (const Track &track : tracks) {
            if (!track.target.isEmpty())
                QVERIFY2(planned.contains(track.target), qPrintable(planned.join(u'\n')));
        }
        QVERIFY2(planned.contains(QStringLiteral("The Walkers/Long Road/cover.jpg")),
                 qPrintable(planned.join(u'\n')));

        // On disk: each moved file at its place and gone from its source, the picture beside
        // the album, the emptied source folders removed; the file that stays is untouched.
        for (const Track &track : tracks) {
            if (track.target.isEmpty())
                continue;
            const QString target = root + u'/' + track.target;
            QVERIFY2(QFileInfo::exists(target), qPrintable(target));
            QVERIFY2(!QFileInfo::exists(music + u'/' + track.source), qPrintable(track.source));
            const QString tags = mutagenRead(target, ReadTags);
            QCOMPARE(tags.section(u'|', 0, 2),
                     QStringList({track.title, track.artist, track.album}).join(u'|'));
            QCOMPARE(tags.section(u'|', 3, 3).section(u'/', 0, 0).toInt(), track.number);
            if (track.encoder == QLatin1String("lame")) {
                // Written again as the tagging settings say: ID3v2.4 with the tagging date.
                QCOMPARE(mutagenRead(target,
                                     QStringLiteral("t=mutagen.File(sys.argv[1]).tags\n"
                                                    "print(t.version[1], 'TDTG' in t)"))
                             .trimmed(),
                         QStringLiteral("4 True"));
            }
        }
        QCOMPARE(fileBytes(root + QStringLiteral("/The Walkers/Long Road/cover.jpg")), QByteArray("picture"));
        QVERIFY(!QFileInfo::exists(music + QStringLiteral("/Long Road")));
        QVERIFY(!QFileInfo::exists(music + QStringLiteral("/singles")));
        QCOMPARE(mutagenRead(music + QStringLiteral("/other/stay.ogg"), ReadTags).section(u'|', 0, 0),
                 QStringLiteral("Stay"));

        // The moved files have left the table; the addition cannot be undone.
        QCOMPARE(w->model()->audioFiles().size(), 1);
        QCOMPARE(w->model()->audioFiles().first(), stayFile);
        QVERIFY(w->operationQueue()->undoStack().isEmpty());

        saveJourneyPictures(w, QStringLiteral("journey10-library"));

        // Closing asks to save the edited file; Save writes it and the window closes.
        QStringList closeQuestions;
        onNextModal<QMessageBox>([&closeQuestions](QMessageBox *box) {
            closeQuestions.append(box->text());
            click(box->button(QMessageBox::Save));
        });
        QVERIFY(w->close());
        QCOMPARE(closeQuestions.size(), 1);
        QVERIFY2(closeQuestions.first().contains(QLatin1String("1")), qPrintable(closeQuestions.first()));
        QCOMPARE(mutagenRead(music + QStringLiteral("/other/stay.ogg"), ReadTags).section(u'|', 0, 0),
                 QStringLiteral("Stay Here"));
    }
};

MELO_ACCEPTANCE_MAIN_WITH(Application, TestJourneyLibrary)
#include "tst_journeylibrary.moc"
