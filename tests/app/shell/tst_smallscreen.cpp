#include <QAbstractScrollArea>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/dialogs/legalinfodialog.h"
#include "app/dialogs/renamedialog.h"
#include "app/model/audiofileloading.h"
#include "app/model/iaudiofilemodel.h"
#include "app/model/support_model.h"
#include "app/settings/settingsdialog.h"
#include "app/settings/taggingformatssettingeditorwidget.h"
#include "app/settings/taggingsettingspages.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/startupwizard.h"
#include "app/shell/support_shell.h"
#include "libcore/settings/settingsstore.h"
#include "libgui/tables/exttablewidget.h"
#include "libgui/widgets/boundedscrollarea.h"

// The screen of a laptop, 1366 x 768, with everything drawn half as large again, as a large
// font does (the process sets it up for itself before the application starts): the windows
// of a first start fit the screen, with their buttons in reach.
namespace {

QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QString describe(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

bool insideScrollArea(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *at = widget->parentWidget(); at && at != window; at = at->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(at))
            return true;
    }
    return false;
}

// The window's frame lies within the screen's available area, and so does every button of
// its own that no scroll area holds (the row of OK, Cancel, Back and Next).
void checkFits(QWidget *window, const QString &name)
{
    const QRect area = window->screen()->availableGeometry();
    QVERIFY2(area.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("%1: frame %2 outside %3")
                            .arg(name, describe(window->frameGeometry()), describe(area))));
    const QRect inside = globalRect(window);
    int buttons = 0;
    for (const QPushButton *button : window->findChildren<QPushButton *>()) {
        if (!button->isVisible() || button->window() != window || insideScrollArea(button, window))
            continue;
        ++buttons;
        const QRect rect = globalRect(button);
        QVERIFY2(inside.contains(rect) && area.contains(rect),
                 qPrintable(QStringLiteral("%1: button \"%2\" at %3, window %4")
                                .arg(name, button->text(), describe(rect), describe(inside))));
    }
    if (qobject_cast<QDialog *>(window))
        QVERIFY2(buttons > 0, qPrintable(name));
    // A dialog's page may scroll down, never across: text cut at the right is a fault.
    for (const BoundedScrollArea *pages : window->findChildren<BoundedScrollArea *>()) {
        if (pages->window() == window && pages->parentWidget() == window)
            QVERIFY2(!pages->horizontalScrollBar()->isVisible(), qPrintable(name));
    }
}

void show(QWidget *window)
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCoreApplication::processEvents();
}

} // namespace

class TestSmallScreen : public QObject
{
    Q_OBJECT
private:
    AppMainWindow *w = nullptr;
    std::unique_ptr<AudioFileFactory> factory;

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(911, 512));
        w = testMainWindow();
        SettingsStore::setValue(QStringLiteral("showHints/showAutoTaggerHint"), QStringLiteral("false"));
        factory = std::make_unique<AudioFileFactory>();
        for (int i = 0; i < 3; ++i)
            factory->copyFixture(QStringLiteral("album/track%1.mp3").arg(i));
        w->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        openPaths({factory->folder()}, true);
        QTRY_COMPARE(w->model()->audioFiles().size(), 3);
        w->tableView()->selectAll();
        QCoreApplication::processEvents();
    }

    // Maximised, the window shows all of itself: its status bar and the bottom of every dock.
    void mainWindow_data()
    {
        QTest::addColumn<bool>("ribbon");
        QTest::newRow("ribbon") << true;
        QTest::newRow("menus and tool bars") << false;
    }

    void mainWindow()
    {
        QFETCH(bool, ribbon);
        SettingsStore::setValue(QStringLiteral("appMainWindow/useRibbonBar"),
                                ribbon ? QStringLiteral("true") : QStringLiteral("false"));
        w->onSettingsChanged();
        w->showMaximized();
        QTest::qWait(50);
        const QRect area = w->screen()->availableGeometry();
        QVERIFY2(w->minimumSizeHint().boundedTo(area.size()) == w->minimumSizeHint(),
                 qPrintable(QStringLiteral("minimum %1x%2")
                                .arg(w->minimumSizeHint().width())
                                .arg(w->minimumSizeHint().height())));
        checkFits(w, QStringLiteral("main window"));
        QVERIFY(w->statusBar()->isVisible());
        QVERIFY(area.contains(globalRect(w->statusBar())));
        // Docks behind another's tab are kept out of the window.
        for (const QDockWidget *dock : w->findChildren<QDockWidget *>()) {
            if (dock->isVisible() && !dock->visibleRegion().isEmpty())
                QVERIFY2(globalRect(w).contains(globalRect(dock)), qPrintable(dock->objectName()));
        }
    }

    // The wizard of the first start, page by page.
    void startupWizard()
    {
        StartupWizard wizard(w);
        show(&wizard);
        for (CommonDialogPage *page : wizard.pages()) {
            wizard.setCurrentPage(page, CommonDialogPage::Forward);
            QCoreApplication::processEvents();
            checkFits(&wizard, QStringLiteral("wizard page \"%1\"").arg(page->title));
        }
        wizard.hide();
    }

    // The notes on artwork downloads, opened from the wizard: the text wraps within the
    // screen.
    void legalInfoDialog()
    {
        StartupWizard wizard(w);
        show(&wizard);
        LegalInfoDialog dialog(&wizard);
        show(&dialog);
        checkFits(&dialog, QStringLiteral("legal information"));
        const QLabel *text = nullptr;
        for (const QLabel *label : dialog.findChildren<QLabel *>()) {
            if (label->text() == dialog.html())
                text = label;
        }
        QVERIFY(text && !dialog.html().isEmpty());
        QVERIFY(QRect(QPoint(0, 0), dialog.size())
                    .contains(QRect(text->mapTo(&dialog, QPoint(0, 0)), text->size())));
        dialog.hide();
        wizard.hide();
    }

    void renameDialog()
    {
        RenameDialog dialog(w);
        show(&dialog);
        checkFits(&dialog, QStringLiteral("rename dialog"));
        dialog.hide();
    }

    // Every page of the settings dialog; maximised, the tag formats table shows all its
    // columns without scrolling across.
    void settingsDialog()
    {
        SettingsDialog dialog(w);
        show(&dialog);
        CommonDialogPage *formatsPage = nullptr;
        QList<CommonDialogPage *> open = dialog.pages();
        while (!open.isEmpty()) {
            CommonDialogPage *page = open.takeFirst();
            open = page->childPages + open;
            if (qobject_cast<TaggingFormatsSettingsPage *>(page))
                formatsPage = page;
            dialog.setCurrentPage(page, CommonDialogPage::Direct);
            QCoreApplication::processEvents();
            checkFits(&dialog, QStringLiteral("settings page \"%1\"").arg(page->title));
        }
        QVERIFY(formatsPage);
        dialog.setCurrentPage(formatsPage, CommonDialogPage::Direct);
        dialog.showMaximized();
        QCoreApplication::processEvents();
        checkFits(&dialog, QStringLiteral("settings dialog maximised"));
        auto *formats = dialog.findChild<TaggingFormatsSettingEditorWidget *>();
        QVERIFY(formats && formats->isVisible());
        QTest::qWait(50);
        int columns = 0;
        for (int column = 0; column < formats->table->columnCount(); ++column)
            columns += formats->table->columnWidth(column);
        QVERIFY2(!formats->table->horizontalScrollBar()->isVisible(),
                 qPrintable(QStringLiteral("table %1 wide, columns %2, viewport %3, range %4")
                                .arg(formats->table->width())
                                .arg(columns)
                                .arg(formats->table->viewport()->width())
                                .arg(formats->table->horizontalScrollBar()->maximum())));
        dialog.hide();
    }
};

int main(int argc, char *argv[])
{
    // The screen is the offscreen platform's, described in a file of its own.
    QTemporaryDir screen;
    const QString config = screen.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768}]})")
            < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(config).toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication application(argc, argv);
    TestSmallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smallscreen.moc"
