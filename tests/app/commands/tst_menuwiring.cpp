#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "app/commands/appmenuactions.h"
#include "app/commands/autotagger.h"
#include "app/commands/toolsactions.h"
#include "app/dbtagger/dbtaggerwizard.h"
#include "app/dialogs/support_textdialogs.h"
#include "app/operations/operationqueue.h"
#include "app/settings/internetaccesssettingspage.h"
#include "app/settings/settingsdialog.h"
#include "libgui/settings/booleansettingeditorwidget.h"
#include "app/shell/application.h"
#include "app/dialogs/legalinfodialog.h"
#include "libcore/settings/settingsstore.h"
#include "libtagging/model/tagitem.h"

namespace {
const ModelDataType Title(TagItemType::Title);

// What the modal windows that `act` opened were, in order, each closed again: "question"
// (answered with `answer`), "settings <page>", "wizard <mode>", "legal" or a class name.
// `inside` runs on each settings dialog; one it leaves open is closed with Cancel.
QStringList openedBy(const std::function<void()> &act, QMessageBox::StandardButton answer = QMessageBox::No,
                     const std::function<void(SettingsDialog *)> &inside = {})
{
    QStringList seen;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->property("wiringSeen").toBool())
            return;
        modal->setProperty("wiringSeen", true);
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen.append(QStringLiteral("question"));
            box->button(answer)->click();
        } else if (auto *settings = qobject_cast<SettingsDialog *>(modal)) {
            seen.append(QStringLiteral("settings ") + settings->currentPage()->identifier);
            // Queued: a timer does not fire while its own slot runs a nested dialog.
            QMetaObject::invokeMethod(
                settings,
                [settings, inside] {
                    if (inside)
                        inside(settings);
                    if (settings->isVisible())
                        settings->reject();
                },
                Qt::QueuedConnection);
        } else if (auto *wizard = qobject_cast<DbTaggerWizard *>(modal)) {
            seen.append(QStringLiteral("wizard %1").arg(wizard->mode));
            wizard->reject();
        } else if (auto *legal = qobject_cast<LegalInfoDialog *>(modal)) {
            seen.append(QStringLiteral("legal"));
            legal->reject();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            seen.append(QString::fromLatin1(dialog->metaObject()->className()));
            dialog->reject();
        }
    });
    timer.start();
    act();
    timer.stop();
    return seen;
}
} // namespace

// The menu commands that open the settings dialog, the database tagger wizard and the notes
// on artwork downloads.
class tst_MenuWiring : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        setUpDialogTests();
        installSettingsPageOpener();
    }

    void cleanupTestCase() { setSettingsPageOpener({}); }

    // The application menu's settings entry opens the dialog at its first page, next to the
    // settings transfer commands.
    void settingsEntry()
    {
        AppMenuActions menu;
        QAction *action = AppMenuActions::settingsAction();
        QCOMPARE(action->menuRole(), QAction::PreferencesRole);
        QCOMPARE(action->shortcut(), QKeySequence(QKeySequence::Preferences));
        QCOMPARE(menu.childTrees.at(1)->actions.first(), action);
        const QStringList seen = openedBy([action] { action->trigger(); });
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen.first().startsWith(QStringLiteral("settings ")));
    }

    // The database tagger checks internet access first, as the automatic tagger does; with
    // access it opens the wizard in album mode. Access allowed in the settings that its
    // question opened, the lookup goes on.
    void databaseTagger_data()
    {
        QTest::addColumn<bool>("internet");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("access") << true << int(QMessageBox::Yes) << false << QStringList{"wizard 0"};
        QTest::newRow("no access, no") << false << int(QMessageBox::No) << false << QStringList();
        QTest::newRow("no access, yes, cancelled")
            << false << int(QMessageBox::Yes) << false << QStringList{"settings internetAccess"};
        QTest::newRow("no access, yes, allowed")
            << false << int(QMessageBox::Yes) << true << QStringList{"settings internetAccess", "wizard 0"};
    }

    void databaseTagger()
    {
        QFETCH(bool, internet);
        QFETCH(int, answer);
        QFETCH(bool, allow);
        QFETCH(QStringList, opened);
        SettingsStore::setValue(QStringLiteral("internetAccess"),
                                internet ? QStringLiteral("true") : QStringLiteral("false"));
        DialogTable table({Title}, {{{TagItemType::Title, QStringLiteral("a")}}});
        table.window.answer = QMessageBox::StandardButton(answer);
        ToolsActions tools;
        QAction *action = ToolsActions::onlineTagAction();
        // The taggers' group: the automatic, the database and the file-name tagger.
        QCOMPARE(tools.childTrees.at(0)->actions.indexOf(action), 1);
        tools.updateActions();
        QVERIFY(!action->isEnabled());
        table.selectAll();
        tools.updateActions();
        QVERIFY(action->isEnabled());
        const int undoSteps = int(table.window.operationQueue()->undoStack().size());
        // Allowing: the box ticked as a user clicks it, and OK.
        const auto allowAccess = [](SettingsDialog *settings) {
            auto *box = settings->internetAccessPage->internetAccessEditor->findChild<QAbstractButton *>();
            QVERIFY(box && !box->isChecked());
            QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(4, box->height() / 2));
            QVERIFY(box->isChecked());
            settings->accept();
        };
        QCOMPARE(openedBy([action] { action->trigger(); }, QMessageBox::No,
                          allow ? std::function<void(SettingsDialog *)>(allowAccess) : nullptr),
                 opened);
        QCOMPARE(table.window.questions.size(), internet ? 0 : 1);
        QCOMPARE(int(table.window.operationQueue()->undoStack().size()), undoSteps);
    }

    // The link in the artwork download page's description opens the notes on artwork
    // downloads over the settings dialog.
    void licenceLink()
    {
        const QStringList seen =
            openedBy([] { runSettingsDialog(nullptr, QStringLiteral("artworkDownload")); }, QMessageBox::No,
                     [](SettingsDialog *dialog) {
                         QLabel *link = nullptr;
                         for (QLabel *label : dialog->findChildren<QLabel *>()) {
                             if (label->text().contains(QStringLiteral("dialogs://legalInfo")))
                                 link = label;
                         }
                         QVERIFY(link);
                         Q_EMIT link->linkActivated(QStringLiteral("dialogs://legalInfo"));
                     });
        QCOMPARE(seen, QStringList({"settings artworkDownload", "legal"}));
    }
};

QTEST_MAIN(tst_MenuWiring)
#include "tst_menuwiring.moc"
