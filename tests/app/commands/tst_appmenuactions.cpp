/*
 * Drives the commands of the application menu and the settings export and import, with real
 * dialogs and a settings file in a temporary folder. answerModals and librariesListed act as the
 * user: they arrange the answers first and then trigger a command, which blocks until its windows
 * are closed. The tests then compare four views of the outcome: the values in SettingsStore, the
 * bytes of the settings file, the messages a BufferedLogger collected, and the windows seen. The
 * store is shared by the whole process, so init resets it and clears the configuration folder
 * before each test and data row.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QScrollBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/commands/appmenuactions.h"
#include "app/commands/settingstransfer.h"
#include "app/dialogs/support_textdialogs.h"
#include "app/library/fsmusiclibrary.h"
#include "app/library/libraryconfigdialog.h"
#include "app/settings/librarylistsettingeditorwidget.h"
#include "app/settings/librarylistwidget.h"
#include "app/shell/headlessmainwindow.h"
#include "libcore/io/filetree.h"
#include "libcore/io/paths.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/logmessage.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/settings/settingsvaluecheck.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/logviews/logmessagewidget.h"
#include "libgui/logviews/logtablewidget.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/writtentagtypescheck.h"

namespace {

// Gives empty bytes for a missing file as well as for an empty one, so a test that cares about the
// difference asks QFile::exists.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates, because several tests reuse the name import.xml and a shorter document must not keep
// the tail of a longer one. The file is closed on return, so the bytes are on disk before an
// import reads them.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Plays the user for the modal windows that `act` opens, one answer each, in order: a file
// dialog gets the path ("" cancels it), a message box the button, any other dialog is closed.
// Returns what each window was (file dialog, a message box's text, a dialog's class name).
QStringList answerModals(const std::function<void()> &act, QList<QVariant> answers)
{
    QStringList seen;
    QTimer timer;
    // The ticks arrive inside the event loop of the modal window, while act() is still blocked.
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // A tick without a visible modal window takes no answer, so the list stays in step with
        // the windows however long one needs to appear.
        if (!modal || !modal->isVisible())
            return;
        const QVariant answer = answers.isEmpty() ? QVariant() : answers.takeFirst();
        // Asked before QDialog, since a message box is a QDialog too and would otherwise be
        // rejected instead of clicked. Its answer has to name a button the box has, as button()
        // returns null for others.
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen.append(box->text());
            box->button(QMessageBox::StandardButton(answer.toInt()))->click();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            seen.append(QString::fromLatin1(dialog->metaObject()->className()));
            // Queued: a question the rejection asks is answered by a later tick.
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        }
    });
    // The file dialog: the first answer is the chosen path.
    AppMenuActions::FileChooser before = AppMenuActions::fileChooser();
    // Takes from the same list as the timer, so the path has to stand before the answers for the
    // windows that follow the file dialog.
    AppMenuActions::fileChooser() = [&](bool, QWidget *, const QString &, const QString &filter) {
        seen.append(QStringLiteral("file dialog ") + filter);
        return answers.isEmpty() ? QString() : answers.takeFirst().toString();
    };
    // Has to run before act(), which does not return until the windows it opened are closed.
    timer.start();
    act();
    // The replacement chooser refers to local variables of this call, so it must not stay
    // installed after the return.
    AppMenuActions::fileChooser() = before;
    return seen;
}

} // namespace

// The application menu and the settings export and import.
class tst_AppMenuActions : public QObject
{
    Q_OBJECT
private:
    // Holds the configuration folder, which init empties before each test.
    QTemporaryDir home;
    // Holds exported and imported documents. init does not clear it, so a file from an earlier
    // test can still be there.
    QTemporaryDir files;
    HeadlessMainWindow *window = nullptr;

    QString settingsPath() const { return SettingsStore::filePath(0); }
    QString exported() const { return files.filePath(QStringLiteral("exported.xml")); }

    // The rows of the libraries window, opened through its command and closed again.
    static QStringList librariesListed()
    {
        QStringList names;
        // Queued before the command is triggered, because trigger() blocks in the dialog. The
        // lambda then runs inside the dialog's event loop, and names is still alive because this
        // function cannot return before the dialog closes.
        QTimer::singleShot(0, [&names] {
            // Waits, processing events, until the dialog is the active modal window. A failure
            // leaves only the lambda, not the test.
            QTRY_VERIFY(qobject_cast<LibraryConfigDialog *>(QApplication::activeModalWidget()));
            auto *dialog = static_cast<LibraryConfigDialog *>(QApplication::activeModalWidget());
            for (int row = 0; row < dialog->listEditor->listWidget->count(); ++row)
                names.append(dialog->listEditor->listWidget->item(row)->text());
            // Ends the dialog's event loop; only then does trigger() return with the names
            // complete.
            dialog->reject();
        });
        AppMenuActions::editLibrariesAction()->trigger();
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The environment has to be set before the settings path is first asked for, so that the
        // tests work in the temporary folder and not in the settings of whoever runs them.
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("HOME", home.path().toLocal8Bit());
        QCoreApplication::setApplicationName(QStringLiteral("Melotaxonic"));
        setUpDialogTests();
        SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
        window = new HeadlessMainWindow(this);
        // Gives the window the same path that the tests read back after an import.
        window->setSettingsFilePath(settingsPath());
    }

    void init()
    {
        SettingsStore::reset();
        // Takes the settings file and its .bak copies away. importRejected depends on this, since
        // it demands that no copy exists.
        QDir(home.filePath(QStringLiteral("config"))).removeRecursively();
        // The removal took the folder of the settings file too, so it is made again for the tests
        // that save.
        makePath(parentPath(settingsPath()));
    }

    // Groups in order: the music libraries, the settings dialog with import and export, the start-up wizard, about, exit; the
    // actions are the process's one set, with their menu roles.
    void tree()
    {
        // Two menus are built to show that both hold the same action objects.
        AppMenuActions menu;
        AppMenuActions again;
        QVERIFY(menu.applicationMenu);
        QCOMPARE(menu.title, QStringLiteral("Melotaxonic"));
        QCOMPARE(menu.childTrees.size(), 5);
        // takeFirst shortens the list, so index 0 below is the settings group and index 3 the exit
        // group.
        QCOMPARE(menu.childTrees.takeFirst()->actions,
                 QList<QAction *>({AppMenuActions::editLibrariesAction()}));
        // Drops the same group here, so that the indexes of both menus agree.
        again.childTrees.removeFirst();
        QCOMPARE(menu.childTrees.at(0)->actions,
                 QList<QAction *>({AppMenuActions::settingsAction(), AppMenuActions::importSettingsAction(),
                                   AppMenuActions::exportSettingsAction()}));
        QCOMPARE(menu.childTrees.at(1)->actions, QList<QAction *>({AppMenuActions::startupWizardAction()}));
        QCOMPARE(menu.childTrees.at(2)->actions, QList<QAction *>({AppMenuActions::aboutAction()}));
        QCOMPARE(menu.childTrees.at(3)->actions, QList<QAction *>({AppMenuActions::exitAction()}));
        QCOMPARE(again.childTrees.at(3)->actions.first(), AppMenuActions::exitAction());
        // On macOS the roles decide which entries move into the application's own menu.
        QCOMPARE(AppMenuActions::exitAction()->menuRole(), QAction::QuitRole);
        QCOMPARE(AppMenuActions::aboutAction()->menuRole(), QAction::AboutRole);
        QCOMPARE(AppMenuActions::exitAction()->shortcut(), QKeySequence(QKeySequence::Quit));
        QCOMPARE(AppMenuActions::aboutAction()->text(), QStringLiteral("About Melotaxonic"));
        QCOMPARE(AppMenuActions::exitAction()->text(), QStringLiteral("Exit"));
    }

    void normalizedPath()
    {
        // Backslashes turn into slashes and the separator at the end goes; an empty path stays
        // empty. The commands test chooses a path with a slash at its end.
        QCOMPARE(SettingsTransfer::normalizedPath(QStringLiteral("C:\\dir\\file.xml\\")),
                 QStringLiteral("C:/dir/file.xml"));
        QCOMPARE(SettingsTransfer::normalizedPath(QString()), QString());
    }

    // Export writes the user's document only; importing it later restores every value the
    // user had changed, keeps the replaced file beside it, and values that came from the
    // defaults keep following the defaults.
    void exportThenImport()
    {
        // Three keys are set by the user while versionCheck is left to its default, so the export
        // has to hold the former and not the latter.
        SettingsStore::setValue(QStringLiteral("firstStart"), QStringLiteral("false"));
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("true"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/useRibbonBar"), QStringLiteral("false"));
        BufferedLogger logger;
        QVERIFY(SettingsTransfer::exportSettings(exported()));
        QVERIFY(logger.containsCode(SettingsExportedTextId));
        const QByteArray file = contents(exported());
        QVERIFY(file.startsWith("<?xml"));
        QVERIFY(file.contains("<internetAccess>true</internetAccess>"));
        QVERIFY(!file.contains("<versionCheck>"));

        // Turns both exported values round and gives versionCheck a value the exported file does
        // not have. An import that merely merged would leave that value in place; one that
        // replaces the document brings the default back.
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("false"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/useRibbonBar"), QStringLiteral("true"));
        SettingsStore::setValue(QStringLiteral("versionCheck"), QStringLiteral("false"));
        SettingsStore::saveFile(settingsPath());
        // Taken just before the import, as the .bak copy has to match it byte for byte.
        const QByteArray before = contents(settingsPath());

        QVERIFY(SettingsTransfer::importSettings(exported(), settingsPath()));
        QVERIFY(logger.containsCode(SettingsImportedTextId));
        QVERIFY(logger.containsCode(ImportKeptCopyTextId));
        QCOMPARE(SettingsStore::value(QStringLiteral("internetAccess")), QStringLiteral("true"));
        QCOMPARE(SettingsStore::value(QStringLiteral("appMainWindow/useRibbonBar")), QStringLiteral("false"));
        QCOMPARE(SettingsStore::value(QStringLiteral("versionCheck")),
                 SettingsStore::defaultValue(QStringLiteral("versionCheck")));
        QVERIFY(contents(settingsPath()).contains("<internetAccess>true</internetAccess>"));
        QCOMPARE(contents(settingsPath() + QStringLiteral(".bak")), before);
        // A second import keeps the first copy and numbers the next.
        QVERIFY(SettingsTransfer::importSettings(exported(), settingsPath()));
        QVERIFY(QFile::exists(settingsPath() + QStringLiteral(".bak.1")));
        QCOMPARE(contents(settingsPath() + QStringLiteral(".bak")), before);
    }

    // Whatever is not a settings document of this program changes nothing: neither the
    // settings in memory nor the file, and no copy is made; the failure is reported.
    void importRejected_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("reason");
        // What cannot be parsed has no reason of its own, so the expected reason is the general
        // failure code.
        QTest::newRow("empty") << QByteArray() << quint32(SettingsImportFailedTextId);
        // The inner element is closed by the wrong tag. The value true differs from the false in
        // memory, so a partly applied import would show.
        QTest::newRow("malformed") << QByteArray("<settings><internetAccess>true</settings>")
                                   << quint32(SettingsImportFailedTextId);
        // Well formed and with a key the program knows, so the root element alone is the ground
        // for the rejection.
        QTest::newRow("foreign root") << QByteArray("<?xml version=\"1.0\"?><playlist><internetAccess>true"
                                                    "</internetAccess></playlist>")
                                      << quint32(ImportNotSettingsTextId);
        QTest::newRow("no known key") << QByteArray("<settings version=\"1\"><colour>red</colour></settings>")
                                      << quint32(ImportNoKnownKeyTextId);
        QTest::newRow("no keys at all")
            << QByteArray("<settings version=\"1\"/>") << quint32(ImportNoKnownKeyTextId);
    }

    void importRejected()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, reason);
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("false"));
        // A key that none of the files contains: it would vanish if the import cleared the store
        // before it judged the file.
        SettingsStore::setValue(QStringLiteral("mine"), QStringLiteral("kept"));
        SettingsStore::saveFile(settingsPath());
        const QByteArray before = contents(settingsPath());
        const QString path = files.filePath(QStringLiteral("import.xml"));
        write(path, bytes);
        BufferedLogger logger;
        QVERIFY(!SettingsTransfer::importSettings(path, settingsPath()));
        QVERIFY(logger.containsCode(reason));
        // The general failure is logged along with the particular reason, so a caller can look for
        // this one code in every case.
        QVERIFY(logger.containsCode(SettingsImportFailedTextId));
        QCOMPARE(SettingsStore::value(QStringLiteral("mine")), QStringLiteral("kept"));
        QCOMPARE(SettingsStore::value(QStringLiteral("internetAccess")), QStringLiteral("false"));
        QCOMPARE(contents(settingsPath()), before);
        QVERIFY(!QFile::exists(settingsPath() + QStringLiteral(".bak")));
        // The store did not take the rejected file for the user's: a later save writes the
        // user's settings file as usual, with no copy of its own.
        SettingsStore::saveFile(settingsPath());
        QVERIFY(!QFile::exists(settingsPath() + QStringLiteral(".bak")));
    }

    // An imported value the program cannot use is named with what is used instead, and the
    // settings file gets what is used; the rest is imported as it was.
    void importPutsUnusableValuesRight()
    {
        const QString path = files.filePath(QStringLiteral("import.xml"));
        // One good value stands among four that hold something unusable: a list with one bad
        // entry, a word for a flag, a size of 100 MiB and a word for a number.
        write(path,
              "<settings><internetAccess>true</internetAccess><tagging>"
              "<writtenTagTypes>14:10:2,garbled</writtenTagTypes><updateTaggingDate>maybe</updateTaggingDate>"
              "<flac><maximumPaddingSize>104857600</maximumPaddingSize></flac>"
              "<id3v2><version>abc</version></id3v2></tagging></settings>");
        BufferedLogger logger;
        QVERIFY(SettingsTransfer::importSettings(path, settingsPath()));
        QVERIFY(logger.containsCode(SettingsImportedTextId));
        QVERIFY(logger.containsCode(WrittenTagTypesCheck::UnusableEntriesTextId));
        QVERIFY(logger.containsCode(SettingNotFlagTextId));
        QVERIFY(logger.containsCode(SettingOutOfRangeTextId));
        QVERIFY(logger.containsCode(SettingNotNumberTextId));
        // Loaded from the store, to show that the tagging code gets the corrected values and not
        // the imported ones.
        const TaggingSettings tagging = TaggingSettings::load(QStringLiteral("tagging"));
        QVERIFY(tagging.updateTaggingDate);
        // 104857600 is brought down to 16777216, which is 16 MiB.
        QCOMPARE(tagging.flac.maximumPaddingSize, 16 * 1024 * 1024);
        QCOMPARE(tagging.id3v2.version, 3);
        // The usable entry 14:10:2 outlives its garbled neighbour: key 14 still holds Aiff with
        // the mode Remove.
        QVERIFY(
            tagging.writtenTagTypes.value(14).contains(TagTypeOption{TagType::Aiff, TagTypeMode::Remove}));
        const QByteArray saved = contents(settingsPath());
        QVERIFY2(saved.contains("<writtenTagTypes>14:10:2</writtenTagTypes>"), saved.constData());
        QVERIFY(saved.contains("<maximumPaddingSize>16777216</maximumPaddingSize>"));
        QVERIFY(saved.contains("<internetAccess>true</internetAccess>"));
    }

    // Imported through the command as the user runs it, each value the program cannot use is
    // named once, in the report the import shows, with what is used instead; the settings file
    // gets what is used.
    void importNamesEachUnusableValue_data()
    {
        // The fragment goes inside the tagging element. The warning has to contain key, value and
        // said; used is what the store holds afterwards. The last two differ only where the
        // message describes the outcome in words, as in the row on tag formats.
        QTest::addColumn<QByteArray>("tagging");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("said");
        QTest::newRow("version not a number")
            << QByteArray("<id3v2><version>abc</version></id3v2>") << "tagging/id3v2/version"
            << "abc"
            << "3"
            << "3";
        QTest::newRow("encoding not offered")
            << QByteArray("<id3v2><textEncoding>99</textEncoding></id3v2>") << "tagging/id3v2/textEncoding"
            << "99"
            << "6"
            << "6";
        // A number below the range is raised to its lower end, so -5 becomes 0.
        QTest::newRow("padding below zero")
            << QByteArray("<id3v2><preferredPaddingSize>-5</preferredPaddingSize></id3v2>")
            << "tagging/id3v2/preferredPaddingSize"
            << "-5"
            << "0"
            << "0";
        // 1e21 is beyond a 64-bit integer, which ends near 9.2e18. The result is 8192, not the
        // largest size allowed.
        QTest::newRow("padding beyond any number")
            << QByteArray("<id3v2><maximumPaddingSize>1e21</maximumPaddingSize></id3v2>")
            << "tagging/id3v2/maximumPaddingSize"
            << "1e21"
            << "8192"
            << "8192";
        QTest::newRow("maybe for yes or no")
            << QByteArray("<updateTaggingDate>maybe</updateTaggingDate>") << "tagging/updateTaggingDate"
            << "maybe"
            << "true"
            << "true";
        // Of the four entries only 1:4:1 is kept. The other three share a single warning, since
        // the test allows just one for each key.
        QTest::newRow("malformed tag formats")
            << QByteArray("<writtenTagTypes>1:4:1,x:y,14:10:9,3</writtenTagTypes>")
            << "tagging/writtenTagTypes"
            << "x:y"
            << "1:4:1"
            << "left out";
    }

    void importNamesEachUnusableValue()
    {
        QFETCH(QByteArray, tagging);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, used);
        QFETCH(QString, said);
        AppMenuActions menu;
        const QString path = files.filePath(QStringLiteral("import.xml"));
        write(path,
              "<settings><internetAccess>true</internetAccess><tagging>" + tagging + "</tagging></settings>");
        BufferedLogger logger;
        // The answers follow the order of events: the path for the file chooser, Yes for the
        // question, and an empty one for the report, which is simply closed.
        const QStringList seen = answerModals([] { AppMenuActions::importSettingsAction()->trigger(); },
                                              {path, int(QMessageBox::Yes), QVariant()});
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen.at(2), QStringLiteral("LogMessageDialog"));
        // The report leads with how many values were not used.
        QCOMPARE(logger.lastMessage().code, quint32(ImportValuesNotUsedOneTextId));
        QVERIFY2(logger.lastMessage().text().startsWith(QLatin1String("1 value of the imported file")),
                 qPrintable(logger.lastMessage().text()));
        QStringList named;
        // The leading count is a warning too, so it is left out here. Exactly one other may
        // remain, which catches a value that is named twice.
        for (const LogMessage &message : logger.messages()) {
            if (message.level == Warning && message.code != ImportValuesNotUsedOneTextId)
                named.append(message.text());
        }
        QCOMPARE(named.size(), 1);
        QVERIFY2(named.first().contains(key) && named.first().contains(value) && named.first().contains(said),
                 qPrintable(named.first()));
        QCOMPARE(SettingsStore::value(key), used);
        // Looks for the value followed by its closing tag, built from the last part of the key:
        // tagging/id3v2/version with 3 gives 3</version>.
        QVERIFY(contents(settingsPath())
                    .contains(QStringLiteral("%1</%2>").arg(used, key.section(u'/', -1)).toUtf8()));
        QCOMPARE(SettingsStore::value(QStringLiteral("internetAccess")), QStringLiteral("true"));
    }

    // The report of an import leads with the count of values not used, and its details wrap
    // within the box on a small screen rather than run past its edge.
    void importReportLeadsWithTheCount()
    {
        const QString path = files.filePath(QStringLiteral("import.xml"));
        // Three unusable values, so the count uses the plural wording, unlike the single values of
        // the test before.
        write(path,
              "<settings><tagging><updateTaggingDate>maybe</updateTaggingDate><id3v2><version>abc</version>"
              "<textEncoding>99</textEncoding></id3v2></tagging></settings>");
        BufferedLogger logger;
        QVERIFY(SettingsTransfer::importSettings(path, settingsPath()));
        LogMessageDialog dialog(&logger);
        QVERIFY2(dialog.textLabel->text().contains(QLatin1String("3 values of the imported file")),
                 qPrintable(dialog.textLabel->text()));
        // The width is set before the table is measured, because the wrapping depends on the
        // column widths.
        dialog.resize(600, 400);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.messageWidget->setTableShown(true);
        LogTableWidget *table = dialog.messageWidget->findChild<LogTableWidget *>();
        QVERIFY(table);
        table->refresh();
        QCoreApplication::processEvents();
        QCOMPARE(table->rowCount(), 4);
        QVERIFY(!table->horizontalScrollBar()->isVisible());
        // Checked besides the scroll bar, since a hidden bar alone would not prove that the
        // columns fit.
        QVERIFY(table->horizontalHeader()->length() <= table->viewport()->width());
        const QFontMetrics metrics(table->font());
        bool wrapped = false;
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString text = table->item(row, 3)->text();
            // Only a text wider than its column has to wrap. The row must then be taller than two
            // lines of text, so the padding around a single line does not pass for wrapping. One
            // such row is enough.
            if (metrics.horizontalAdvance(text) > table->columnWidth(3))
                wrapped = wrapped || table->rowHeight(row) > 2 * metrics.height();
        }
        QVERIFY(wrapped);
    }

    // Imported settings that hold no library: the libraries window lists none of those held
    // before, so that none is edited either.
    void importWithoutLibraries()
    {
        AppMenuActions menu;
        auto *library = new FsMusicLibrary;
        library->name = QStringLiteral("Before the import");
        library->rootPath = files.filePath(QStringLiteral("before"));
        library->store();
        // Listed once before the import, so that the empty list afterwards is known to come from
        // the import and not from a library that was never stored.
        QStringList names = librariesListed();
        QCOMPARE(names.size(), 1);
        QVERIFY(names.first().contains(QLatin1String("Before the import")));

        const QString path = files.filePath(QStringLiteral("import.xml"));
        // The document has no libraries element at all. As an import replaces the settings, this
        // means no libraries, not unchanged ones.
        write(path, "<settings><internetAccess>true</internetAccess></settings>");
        answerModals([] { AppMenuActions::importSettingsAction()->trigger(); },
                     {path, int(QMessageBox::Yes), QVariant()});
        QCOMPARE(SettingsStore::value(QStringLiteral("internetAccess")), QStringLiteral("true"));
        QCOMPARE(librariesListed(), QStringList());
        // The window could be empty while the objects live on, so the list in memory is checked as
        // well.
        QVERIFY(MusicLibrary::libraries().isEmpty());
    }

    // Imported colours and music libraries the program cannot use, through the command: the
    // report counts every value not used and names each (a library by its name and place in the
    // list) with what is used instead; the libraries window then lists every library of a type
    // the program knows, each under its own number; the settings file gets what is used.
    void importNamesColoursAndLibraries_data()
    {
        QTest::addColumn<QByteArray>("imported");
        QTest::addColumn<QStringList>("named");  // one warning each, in order
        QTest::addColumn<QStringList>("listed"); // the rows of the libraries window
        // The third colour is valid and must not be counted, so two warnings are expected for
        // three entries.
        QTest::newRow("two colours that are none")
            << QByteArray("<colors><modified>pinkish</modified><deleted>#12</deleted>"
                          "<searchResult>#abcdef</searchResult></colors>")
            << QStringList{"setting colors/modified holds \"pinkish\", which is no colour; #ffcdd2 is used",
                           "setting colors/deleted holds \"#12\", which is no colour; #ef9a9a is used"}
            << QStringList();
        // Missing elements are reported as holding an empty text. The library is still kept, as
        // type fs with the number 1, and counts as two values not used.
        QTest::newRow("a library without a type or a number")
            << QByteArray("<libraries><library><name>Jazz</name><rootPath>/music/jazz</rootPath></library>"
                          "</libraries>")
            << QStringList{"library \"Jazz\" (entry 1 of the music library list): its setting type holds \"\", "
                           "which cannot be used; fs is used",
                           "library \"Jazz\" (entry 1 of the music library list): its setting id holds \"\", "
                           "which cannot be used; 1 is used"}
            << QStringList{"Jazz"};
        // Neither a word nor the number 9 is a usable strategy, and both become 0. The highest
        // library number is 3, so nextId becomes 4.
        QTest::newRow("a library with flags and choices that are none")
            << QByteArray("<libraries><nextId>x</nextId><library><id>3</id><type>fs</type><name>Rock</name>"
                          "<rootPath>/music/rock</rootPath><retagFiles>maybe</retagFiles><duplicate><detection>"
                          "<strategy>all</strategy></detection><resolution><strategy>9</strategy></resolution>"
                          "</duplicate></library></libraries>")
            << QStringList{"its setting retagFiles holds \"maybe\", which cannot be used; false is used",
                           "its setting duplicate/detection/strategy holds \"all\", which cannot be used; 0 is used",
                           "its setting duplicate/resolution/strategy holds \"9\", which cannot be used; 0 is used",
                           "setting libraries/nextId holds \"x\", which is no number above those of the music "
                           "libraries; 4 is used"}
            << QStringList{"Rock"};
        // The second library repeats number 2. It gets 6 and not 3, because the library of unknown
        // type still occupies 5, and nextId then becomes 7. A folder that is no full path is
        // reported but the library stays listed, with an empty name. Warnings on folder and type
        // come before those on numbers.
        QTest::newRow("one number twice, a folder that is no full path, a type not known")
            << QByteArray("<libraries><nextId>3</nextId>"
                          "<library><id>2</id><type>fs</type><name>A</name><rootPath>/a</rootPath></library>"
                          "<library><id>2</id><type>fs</type><rootPath>music/b</rootPath></library>"
                          "<library><id>5</id><type>cloud</type><name>C</name></library></libraries>")
            << QStringList{"library without a name (entry 2 of the music library list) has \"music/b\" as its "
                           "folder, which is not a full path",
                           "library \"C\" (entry 3 of the music library list) is of the type \"cloud\", which "
                           "this program does not know: it is not listed",
                           "library without a name (entry 2 of the music library list) has the number 2, which an "
                           "earlier library of the list has too; it gets the number 6",
                           "setting libraries/nextId holds \"3\", which is no number above those of the music "
                           "libraries; 7 is used"}
            << QStringList{"A", ""};
    }

    void importNamesColoursAndLibraries()
    {
        QFETCH(QByteArray, imported);
        QFETCH(QStringList, named);
        QFETCH(QStringList, listed);
        AppMenuActions menu;
        const QString path = files.filePath(QStringLiteral("import.xml"));
        write(path, "<settings><internetAccess>true</internetAccess>" + imported + "</settings>");
        BufferedLogger logger;
        const QStringList seen = answerModals([] { AppMenuActions::importSettingsAction()->trigger(); },
                                              {path, int(QMessageBox::Yes), QVariant()});
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen.at(2), QStringLiteral("LogMessageDialog"));
        // Every row has at least two unusable values, so the code is the plural one.
        QCOMPARE(logger.lastMessage().code, quint32(ImportValuesNotUsedTextId));
        QVERIFY2(logger.lastMessage().text().startsWith(
                     QStringLiteral("%1 values of the imported file could not be used").arg(named.size())),
                 qPrintable(logger.lastMessage().text()));
        QStringList warnings;
        for (const LogMessage &message : logger.messages()) {
            if (message.level == Warning && message.code != ImportValuesNotUsedTextId)
                warnings.append(message.text());
        }
        // The sizes are compared first, so that the loop below cannot run past the end of the
        // warnings. A row may give just part of a message, as the loop looks for contained text in
        // the same order.
        QCOMPARE(warnings.size(), named.size());
        for (qsizetype i = 0; i < named.size(); ++i)
            QVERIFY2(warnings.at(i).contains(named.at(i)), qPrintable(warnings.at(i)));
        QCOMPARE(librariesListed(), listed);
        // A set drops repeated numbers, so its size equals the number of listed rows only if each
        // library has a number of its own.
        QSet<int> numbers;
        for (MusicLibrary *library : MusicLibrary::libraries())
            numbers.insert(library->id);
        QCOMPARE(numbers.size(), listed.size());
        // What is used is what the file holds now: a start names nothing of it again.
        SettingsStore::reset();
        SettingsStore::loadFile(settingsPath());
        // A new logger, because the first one still holds the warnings of the import.
        BufferedLogger again;
        QCOMPARE(SettingsTransfer::checkValues(), 0);
        QVERIFY(again.messages().isEmpty());
        QCOMPARE(SettingsStore::value(QStringLiteral("internetAccess")), QStringLiteral("true"));
    }

    // An export that cannot be written reports the failure and changes nothing.
    void exportFails()
    {
        SettingsStore::setValue(QStringLiteral("mine"), QStringLiteral("kept"));
        BufferedLogger logger;
        // The folder does not exist, and the export is expected to fail rather than create it.
        QVERIFY(!SettingsTransfer::exportSettings(files.filePath(QStringLiteral("missing/folder/x.xml"))));
        QVERIFY(logger.containsCode(SettingsExportFailedTextId));
        QCOMPARE(SettingsStore::value(QStringLiteral("mine")), QStringLiteral("kept"));
    }

    // The commands as the user runs them: cancelling a file dialog ends silently; No to the
    // import question leaves everything; Yes imports and shows what happened.
    void commands()
    {
        AppMenuActions menu;
        // An earlier test may have left this file behind, and the check after the cancelled export
        // would then fail.
        QFile::remove(exported());
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("true"));
        QStringList seen =
            answerModals([] { AppMenuActions::exportSettingsAction()->trigger(); }, {QString()});
        // Just one entry: after a cancelled file dialog no report may open.
        QCOMPARE(seen, QStringList({QStringLiteral("file dialog Settings files (*.xml)")}));
        QVERIFY(!QFile::exists(exported()));

        seen =
            answerModals([] { AppMenuActions::exportSettingsAction()->trigger(); }, {exported(), QVariant()});
        QCOMPARE(seen,
                 QStringList({QStringLiteral("file dialog Settings files (*.xml)"),
                              QStringLiteral("LogMessageDialog")}));
        QVERIFY(contents(exported()).contains("<internetAccess>true</internetAccess>"));

        // The exported file says true, so the value shows whether an import took place: it stays
        // false after No and turns true after Yes.
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("false"));
        seen = answerModals([] { AppMenuActions::importSettingsAction()->trigger(); },
                            {exported() + QStringLiteral("/"), int(QMessageBox::No)});
        // Chooser and question only; the answer No must not lead to a report.
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen.at(1).contains(QLatin1String("Import the settings?")));
        QCOMPARE(SettingsStore::value(QStringLiteral("internetAccess")), QStringLiteral("false"));

        seen = answerModals([] { AppMenuActions::importSettingsAction()->trigger(); },
                            {exported(), int(QMessageBox::Yes), QVariant()});
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen.at(2), QStringLiteral("LogMessageDialog"));
        QCOMPARE(SettingsStore::value(QStringLiteral("internetAccess")), QStringLiteral("true"));

        seen = answerModals([] { AppMenuActions::editLibrariesAction()->trigger(); }, {QVariant()});
        QCOMPARE(seen, QStringList({QStringLiteral("LibraryConfigDialog")}));
        seen = answerModals([] { AppMenuActions::aboutAction()->trigger(); }, {QVariant()});
        QCOMPARE(seen, QStringList({QStringLiteral("AboutDialog")}));
        // Rejecting the wizard brings up a question, which a later tick answers with Yes. Without
        // that second answer the box would get no valid button.
        seen = answerModals([] { AppMenuActions::startupWizardAction()->trigger(); },
                            {QVariant(), int(QMessageBox::Yes)});
        QCOMPARE(seen.first(), QStringLiteral("StartupWizard"));
    }
};

// Creates a QApplication, which the widgets and modal dialogs here need.
QTEST_MAIN(tst_AppMenuActions)
#include "tst_appmenuactions.moc"
