#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "app/dialogs/support_textdialogs.h"
#include "app/library/addnewlibrarypages.h"
#include "app/library/librarygeneralsettingspage.h"
#include "app/library/fsmusiclibrary.h"
#include "app/library/musiclibrary.h"
#include "app/shell/aboutdialog.h"
#include <QRadioButton>
#include "app/dialogs/legalinfodialog.h"
#include "app/settings/imagesizesettingeditorwidget.h"
#include "app/shell/startupwizard.h"
#include "app/shell/startupwizardartworkpage.h"
#include "app/shell/startupwizardquickstartpage.h"
#include "app/shell/startupwizardstartpage.h"
#include "app/shell/startupwizardsuccesspage.h"
#include "app/shell/startupwizardtextids.h"
#include "libcore/io/paths.h"
#include "libcore/io/filetree.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/buttons/wordwrappedbutton.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/settings/booleansettingeditorwidget.h"

namespace {

// What the next modal window was (its title, or a message box's text), after `act` ran it;
// the window is then closed with the button (message boxes) or rejected.
QString nextModal(const std::function<void()> &act, QMessageBox::StandardButton button = QMessageBox::No)
{
    QString seen;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer.stop();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen = box->text();
            box->button(button)->click();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            seen = dialog->windowTitle();
            dialog->reject();
        }
    });
    timer.start();
    act();
    // A modal that was never opened leaves the timer running: nothing was seen.
    timer.stop();
    return seen;
}

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

QPushButton *visibleButton(QDialog *dialog, const QString &startsWith)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->isVisible() && button->text().startsWith(startsWith))
            return button;
    }
    return nullptr;
}

} // namespace

// The about box, the legal notes and the start-up wizard.
class tst_StartupDialogs : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir home;

    QString settingsPath() const { return SettingsStore::filePath(0); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("HOME", home.path().toLocal8Bit());
        QCoreApplication::setApplicationName(QStringLiteral("Melotaxonic"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("melotaxonic.org"));
        setUpDialogTests();
        SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
    }

    void init()
    {
        SettingsStore::reset();
        QDir(home.filePath(QStringLiteral("config"))).removeRecursively();
        makePath(parentPath(settingsPath()));
    }

    // The section split: headings ("6." and sub-numbers like "6.1") start a section and are
    // not shown, bullets form lists closed before the next heading or paragraph, texts are
    // escaped, and a section the text lacks is empty.
    void legalSections_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("html");
        const QString text =
            QStringLiteral("Title line\n\n1. First\nOne text\n"
                           "6. Artwork\nA & B <c> \"d\"\n* first\n  *  second  \n"
                           "6.1 sub-number heading\nafter the sub-number\n* one\nbetween\n* two\n"
                           "7. Next\n* not here\n");
        QTest::newRow("before the first heading") << text << 0 << "<p>Title line</p>";
        QTest::newRow("plain section") << text << 1 << "<p>One text</p>";
        QTest::newRow("bullets, sub-number, two lists")
            << text << 6
            << "<p>A &amp; B &lt;c&gt; &quot;d&quot;</p><ul><li>first</li><li>second</li></ul>"
               "<p>after the sub-number</p><ul><li>one</li></ul><p>between</p><ul><li>two</li></ul>";
        QTest::newRow("list closed at the end") << text << 7 << "<ul><li>not here</li></ul>";
        QTest::newRow("missing section") << text << 9 << "";
        QTest::newRow("number too long") << QStringLiteral("99999999999. x\ntext\n") << 0 << "";
    }

    void legalSections()
    {
        QFETCH(QString, text);
        QFETCH(int, section);
        QFETCH(QString, html);
        QCOMPARE(legalSectionHtml(text, section), html);
    }

    // The legal notes show the artwork section of the agreement; a language without texts of
    // its own gets the English ones, not an empty dialog.
    void legalInfoDialog_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << "en_US";
        QTest::newRow("German falls back") << "de_DE";
    }

    void legalInfoDialog()
    {
        QFETCH(QString, locale);
        SettingsStore::setValue(QStringLiteral("locale"), locale);
        LegalInfoDialog dialog;
        QVERIFY2(dialog.html().contains(QLatin1String("<li>")), qPrintable(dialog.html()));
        QVERIFY(dialog.html().contains(QLatin1String("copyright")));
        QVERIFY(!dialog.html().contains(QLatin1String("No warranty")));
        QCOMPARE(dialog.findChild<QLabel *>(QString())->parentWidget() != nullptr, true);
        AboutDialog about;
        QVERIFY(about.textBrowser()->toHtml().contains(QLatin1String("eula/eula-en.txt")));
        QVERIFY(about.textBrowser()->toPlainText().contains(QLatin1String("Chromaprint")));
    }

    // Links in the about box: the web address goes to the browser and opens no viewer; the
    // agreement opens in a viewer titled with its bare file name; a file the resources lack,
    // or a path leading out of the licences, does nothing.
    void aboutLinks()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        AboutDialog about;
        QVERIFY(about.textBrowser()->toHtml().contains(QLatin1String("https://melotaxonic.org")));
        QVERIFY(about.textBrowser()->toPlainText().contains(QLatin1String("3.4.7"))
                || QCoreApplication::applicationVersion().isEmpty());
        auto click = [&](const QString &url) {
            return nextModal(
                [&] { QMetaObject::invokeMethod(&about, "onAnchorClicked", Q_ARG(QUrl, QUrl(url))); });
        };
        QCOMPARE(click(QStringLiteral("https://melotaxonic.org")), QString());
        QCOMPARE(catcher.urls, QList<QUrl>({QUrl(QStringLiteral("https://melotaxonic.org"))}));
        QCOMPARE(click(QStringLiteral("eula/eula-en.txt")), QStringLiteral("eula-en.txt"));
        QCOMPARE(click(QStringLiteral("privacy-policy/privacy-policy-en.txt")),
                 QStringLiteral("privacy-policy-en.txt"));
        QCOMPARE(click(QStringLiteral("eula/eula-xx.txt")), QString());
        QCOMPARE(click(QStringLiteral("../text/credits-en.txt")), QString());
        QCOMPARE(catcher.urls.size(), 1);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    // Skipping the library: start, artwork, library, quick start, success; OK only on the last
    // page, the one that says the set-up is done.
    // OK turns "firstStart" off, stores the artwork choice and writes the settings file.
    void wizardFinished()
    {
        // The default is off; the box shows whatever the store holds.
        SettingsStore::setValue(QStringLiteral("artwork/download/enabled"), QStringLiteral("true"));
        StartupWizard wizard;
        wizard.show();
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.startPage()));
        QPushButton *next = visibleButton(&wizard, QStringLiteral("Next"));
        QVERIFY(next);
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.artworkPage()));
        // Clearing the download box turns the information into a warning; the page stays valid.
        ExtCheckBox *box = wizard.artworkPage()->downloadEditor()->checkBox;
        QVERIFY(box->isChecked());
        QCOMPARE(wizard.artworkPage()->validate().messages.first().level, int(Info));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QVERIFY(!box->isChecked());
        const ValidationResult off = wizard.artworkPage()->validate();
        QCOMPARE(off.messages.size(), 1);
        QCOMPARE(off.messages.first().level, int(Warning));
        QVERIFY(off.valid);
        QVERIFY(next->isEnabled());
        // The preferred size: 500 by default, 1000 chosen.
        ImageSizeSettingEditorWidget *size = wizard.artworkPage()->sizeEditor();
        QCOMPARE(size->shownValue(), 500);
        QTest::mouseClick(size->size1000Button, Qt::LeftButton, {},
                          QPoint(5, size->size1000Button->height() / 2));
        QCOMPARE(size->shownValue(), 1000);
        QTest::mouseClick(next, Qt::LeftButton);
        // Skipping the library leads straight to the first steps, and Back there comes back here.
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.libraryStartPage()));
        wizard.libraryStartPage()->skipButton->click();
        QVERIFY(wizard.libraryStartPage()->isSkipLibrarySelected());
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.quickStartPage()));
        QTest::mouseClick(visibleButton(&wizard, QStringLiteral("<")), Qt::LeftButton);
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.libraryStartPage()));
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.quickStartPage()));
        QVERIFY(next->isVisible());
        QVERIFY(!visibleButton(&wizard, QStringLiteral("OK")));
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.successPage()));
        QVERIFY(!next->isVisible());
        QPushButton *back = visibleButton(&wizard, QStringLiteral("<"));
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.quickStartPage()));
        QTest::mouseClick(next, Qt::LeftButton);
        QPushButton *ok = visibleButton(&wizard, QStringLiteral("OK"));
        QVERIFY(ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(SettingsStore::value(QStringLiteral("firstStart")), QStringLiteral("false"));
        QCOMPARE(SettingsStore::value(QStringLiteral("artwork/download/enabled")), QStringLiteral("false"));
        QCOMPARE(SettingsStore::value(QStringLiteral("artwork/size/preferredSize")), QStringLiteral("1000"));
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        QVERIFY(saved.contains("<firstStart>false</firstStart>"));
        QVERIFY(saved.contains("<enabled>false</enabled>"));
        QVERIFY(!saved.contains("<libraries>"));
    }

    // Creating the library: with the default settings only the general page is shown and
    // stored, Back from the first steps returns to the choice of settings; individual settings
    // show every library page, Back from the first steps returns to the duplicates page. Either way OK
    // registers one library under the name given.
    void wizardLibrary_data()
    {
        QTest::addColumn<bool>("individual");
        QTest::addColumn<int>("pagesToEnd");
        QTest::newRow("default settings") << false << 3;
        QTest::newRow("individual settings") << true << 7;
    }

    void wizardLibrary()
    {
        QFETCH(bool, individual);
        QFETCH(int, pagesToEnd);
        const int before = int(MusicLibrary::libraries().size());
        StartupWizard wizard;
        wizard.show();
        QPushButton *next = visibleButton(&wizard, QStringLiteral("Next"));
        QTest::mouseClick(next, Qt::LeftButton);
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.libraryStartPage()));
        QVERIFY(wizard.libraryStartPage()->setUpButton->isChecked());
        int steps = 0;
        while (wizard.currentPage() != static_cast<CommonDialogPage *>(wizard.quickStartPage())
               && steps < 12) {
            if (wizard.currentPage() == static_cast<CommonDialogPage *>(wizard.libraryGeneralPage()))
                wizard.libraryGeneralPage()->nameEdit->setText(QStringLiteral("First library"));
            if (wizard.currentPage() == static_cast<CommonDialogPage *>(wizard.libraryConfigPage())
                && individual)
                wizard.libraryConfigPage()->customButton->setChecked(true);
            QVERIFY2(next->isEnabled(), qPrintable(wizard.currentPage()->title));
            QTest::mouseClick(next, Qt::LeftButton);
            ++steps;
        }
        QCOMPARE(steps, pagesToEnd);
        QTest::mouseClick(visibleButton(&wizard, QStringLiteral("<")), Qt::LeftButton);
        if (individual)
            QVERIFY(qobject_cast<LibraryEditorDialogPage *>(wizard.currentPage()));
        else
            QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.libraryConfigPage()));
        QTest::mouseClick(next, Qt::LeftButton);
        QTest::mouseClick(next, Qt::LeftButton);
        QTest::mouseClick(visibleButton(&wizard, QStringLiteral("OK")), Qt::LeftButton);
        MusicLibrary *library = wizard.library();
        QVERIFY(library->id != -1);
        QCOMPARE(MusicLibrary::libraries().value(library->id), library);
        QCOMPARE(int(MusicLibrary::libraries().size()), before + 1);
        QCOMPARE(library->name, QStringLiteral("First library"));
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("<name>First library</name>"));
        // The registry owns it now; the next row starts with none.
        library->unregister(nullptr);
        delete library;
    }

    // By keyboard: Return turns every page forward (Tab reaches the library's name) and on
    // the last page finishes the wizard, never going back, also where a click on Next left
    // the focus on the button that the last page hides.
    void wizardByKeyboard()
    {
        const int before = int(MusicLibrary::libraries().size());
        StartupWizard wizard;
        wizard.show();
        wizard.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        const auto focused = [&wizard] {
            QWidget *focus = QApplication::focusWidget();
            return focus ? focus : static_cast<QWidget *>(&wizard);
        };
        QList<CommonDialogPage *> seen{wizard.currentPage()};
        bool typed = false;
        for (int press = 0; press < 20 && wizard.isVisible(); ++press) {
            if (wizard.currentPage() == static_cast<CommonDialogPage *>(wizard.libraryGeneralPage())
                && !typed) {
                typed = true;
                for (int tab = 0; tab < 20 && focused() != wizard.libraryGeneralPage()->nameEdit; ++tab)
                    QTest::keyClick(focused(), Qt::Key_Tab);
                QCOMPARE(focused(), static_cast<QWidget *>(wizard.libraryGeneralPage()->nameEdit));
                QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(focused(), QStringLiteral("Keyed library"));
            }
            // Next clicked on the page before the last takes the focus, and hides under it.
            if (wizard.currentPage() == static_cast<CommonDialogPage *>(wizard.quickStartPage()))
                QTest::mouseClick(visibleButton(&wizard, QStringLiteral("Next")), Qt::LeftButton);
            else
                QTest::keyClick(focused(), Qt::Key_Return);
            if (wizard.isVisible()) {
                QVERIFY2(
                    !seen.contains(wizard.currentPage()),
                    qPrintable(wizard.currentPage()->title + u' ' + focused()->metaObject()->className()));
                seen.append(wizard.currentPage());
            }
        }
        QVERIFY(!wizard.isVisible());
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(seen.last(), static_cast<CommonDialogPage *>(wizard.successPage()));
        QCOMPARE(seen.at(seen.size() - 2), static_cast<CommonDialogPage *>(wizard.quickStartPage()));
        QCOMPARE(int(MusicLibrary::libraries().size()), before + 1);
        MusicLibrary *library = wizard.library();
        QCOMPARE(library->name, QStringLiteral("Keyed library"));
        library->unregister(nullptr);
        delete library;
    }

    // Escape asks first: No keeps the wizard open on its page with nothing changed; Yes turns
    // "firstStart" off and saves, but stores nothing of the pages.
    void wizardCancelled()
    {
        SettingsStore::setValue(QStringLiteral("artwork/download/enabled"), QStringLiteral("true"));
        StartupWizard wizard;
        wizard.show();
        QTest::mouseClick(visibleButton(&wizard, QStringLiteral("Next")), Qt::LeftButton);
        wizard.artworkPage()->downloadEditor()->checkBox->setChecked(false);
        const QString question = upperCaseFirst(textForId(StartupWizardCancelQuestionTextId));
        QCOMPARE(nextModal([&] { QTest::keyClick(&wizard, Qt::Key_Escape); }, QMessageBox::No), question);
        QVERIFY(wizard.isVisible());
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.artworkPage()));
        QCOMPARE(SettingsStore::value(QStringLiteral("firstStart")), QStringLiteral("true"));
        QVERIFY(!QFile::exists(settingsPath()));

        QCOMPARE(nextModal([&] { QTest::keyClick(&wizard, Qt::Key_Escape); }, QMessageBox::Yes), question);
        QVERIFY(!wizard.isVisible());
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        QCOMPARE(SettingsStore::value(QStringLiteral("firstStart")), QStringLiteral("false"));
        QCOMPARE(SettingsStore::value(QStringLiteral("artwork/download/enabled")), QStringLiteral("true"));
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("<firstStart>false</firstStart>"));
    }

    // The settings file cannot be written: the wizard says so and closes all the same, the
    // values staying in the store for a later save.
    void wizardSaveFails()
    {
        QDir().rmdir(parentPath(settingsPath()));
        QFile blocker(parentPath(settingsPath()));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        StartupWizard wizard;
        wizard.show();
        const QString shown = nextModal([&] { wizard.accept(); });
        QVERIFY2(!shown.isEmpty(), "no message about the failed save");
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(SettingsStore::value(QStringLiteral("firstStart")), QStringLiteral("false"));
        QFile::remove(parentPath(settingsPath()));
    }

    // The link in the artwork description opens the legal notes; no other link does anything.
    void artworkLink()
    {
        StartupWizardArtworkPage page;
        QCOMPARE(nextModal([&] { page.onLinkActivated(StartupWizardArtworkPage::LegalInfoLink); }),
                 upperCaseFirst(textForId(LegalInfoTitleTextId)));
        QCOMPARE(nextModal([&] { page.onLinkActivated(QStringLiteral("dialogs://other")); }), QString());
        QVERIFY(page.findChild<QLabel *>() != nullptr);
        bool linked = false;
        for (QLabel *label : page.findChildren<QLabel *>())
            linked = linked || label->text().contains(StartupWizardArtworkPage::LegalInfoLink);
        QVERIFY(linked);
    }
};

QTEST_MAIN(tst_StartupDialogs)
#include "tst_startupdialogs.moc"
