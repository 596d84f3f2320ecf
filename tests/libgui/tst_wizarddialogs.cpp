/*
 * Runs WizardDialog with its progress and error pages, and TreeViewDialog, on small scripted pages
 * and threads. A test changes the fields of a Page, emits updateDialogGui() so that the dialog
 * looks again, and compares the visible buttons, which buttons() packs into one string. GateWorker
 * holds its thread until the test releases or cancels it, so states during the work can be checked
 * without a race. Results that come from such a thread are awaited with QTRY_COMPARE, because they
 * arrive through the event loop.
 */
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>

#include "libcore/log/logger.h"
#include "libcore/progress/progressthread.h"
#include "libgui/dialogs/commondialogerrorpage.h"
#include "libgui/dialogs/commondialogprogresspage.h"
#include "libgui/dialogs/treeviewdialog.h"
#include "libgui/dialogs/wizarddialog.h"
#include "libgui/logviews/logmessagewidget.h"
#include "libgui/progress/dialogsizehints.h"
#include "libgui/support_gui.h"
#include "libgui/widgets/exttreewidget.h"

namespace {

// A page that records its hooks and validates as told.
class Page : public CommonDialogPage
{
public:
    explicit Page(const QString &name, bool lazy = false)
        : lazy(lazy)
    {
        title = name;
        setLayout(new QVBoxLayout());
        // Margins other than zero, so that wizardButtons() can see the wizard remove them.
        layout()->setContentsMargins(9, 9, 9, 9);
    }

    // Hands back the fields as they are now, so a test can change the outcome between two calls.
    ValidationResult validate() override
    {
        ValidationResult result;
        result.valid = valid;
        result.messages = messages;
        return result;
    }
    // A lazy page counts as initialized only after initialize() has run; other pages count as
    // initialized from the start.
    bool isInitialized() override { return !lazy || initialized; }
    void initialize() override { initialized = true; }
    // Reasons are kept in call order, so last() is the latest way in which the page was shown or
    // updated.
    void updatePage(CommonDialogPage::UpdateReason reason) override { reasons.append(reason); }
    bool usesOwnFrame() override { return ownFrame; }

    bool lazy;
    bool initialized = false;
    bool valid = true;
    bool ownFrame = false;
    QList<ValidationMessage> messages;
    QList<int> reasons;
};

// Gives the tests access to the buttons and lets them declare one page a dead end. The default
// nullptr matches no page.
class Wizard : public WizardDialog
{
public:
    bool isDeadEndPage(CommonDialogPage *page) override { return page == deadEnd; }
    CommonDialogPage *deadEnd = nullptr;

    QPushButton *back() const { return backButton; }
    QPushButton *next() const { return nextButton; }
    QPushButton *ok() const { return okButton; }
    QPushButton *cancel() const { return cancelButton; }
    QString messages() const { return messageLabel->text(); }
    void setRejectEnabled_(bool on) { setRejectEnabled(on); }
};

// Runs until released, then finishes, or fails when told to; stops early when canceled.
class GateWorker : public ProgressThread
{
public:
    // The thread must have ended before this destructor returns: run() reads release and fail,
    // which are destroyed before the base class destructor runs.
    ~GateWorker() override { cancelAndWait(); }
    // Atomic because the test's thread writes it while run() polls it in the worker's thread.
    std::atomic<bool> release = false;
    // A plain bool is enough as long as it is set before the thread starts.
    bool fail = false;

protected:
    void run() override
    {
        // Polls every 2 ms, so a release or a cancel is noticed shortly afterwards.
        while (!release && !progressObject()->isCanceled())
            QThread::msleep(2);
        // Cancel is checked before anything else, so a canceled worker neither logs an error nor
        // finishes, even if it was released as well.
        if (progressObject()->isCanceled())
            return;
        // Failing means logging an error and returning without finish(). failureShowsErrorPage()
        // expects this to raise failed() and to bring the text to the error page.
        if (fail) {
            Logger::logToAll(LogMessage(QStringLiteral("the disk is full"), Error));
            return;
        }
        progressObject()->finish();
    }
};

// Describes the visible buttons in the fixed order back, next, ok, cancel. A disabled button gets
// "-off" and the default button "*": "back* next-off" means Back is the default and Next is shown
// but disabled. Hidden buttons are left out, so the wizard must be on screen for a useful result;
// with none visible the string is empty.
QString buttons(const Wizard &wizard)
{
    QStringList shown;
    const QList<QPair<QString, QPushButton *>> all{
        {"back", wizard.back()}, {"next", wizard.next()}, {"ok", wizard.ok()}, {"cancel", wizard.cancel()}};
    for (const auto &[name, button] : all) {
        if (button->isVisible())
            shown.append(name + (button->isEnabled() ? QString() : QStringLiteral("-off"))
                         + (button->isDefault() ? QStringLiteral("*") : QString()));
    }
    return shown.join(QLatin1Char(' '));
}

} // namespace

class tst_WizardDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initGuiTestPackages(); }

    void wizardButtons()
    {
        Wizard wizard;
        auto *first = new Page(QStringLiteral("First"));
        auto *middle = new Page(QStringLiteral("Middle"));
        auto *last = new Page(QStringLiteral("Last"));
        wizard.setPages({first, middle, last});
        QCOMPARE(wizard.pages(), (QList<CommonDialogPage *>{first, middle, last}));
        wizard.setCurrentPage(first);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        wizard.setCurrentPage(first);
        // On the first page Back is hidden, not merely disabled.
        QCOMPARE(buttons(wizard), QStringLiteral("next*"));

        QTest::mouseClick(wizard.next(), Qt::LeftButton);
        QCOMPARE(wizard.currentPage(), middle);
        QCOMPARE(middle->reasons.last(), int(CommonDialogPage::Forward));
        QCOMPARE(buttons(wizard), QStringLiteral("back next*"));
        middle->valid = false;
        // Changing valid alone tells the wizard nothing; this signal makes it update its buttons.
        Q_EMIT middle->updateDialogGui();
        // An invalid page disables Next, and the default moves to Back, the button that can still
        // be used.
        QCOMPARE(buttons(wizard), QStringLiteral("back* next-off"));
        middle->valid = true;
        // The page is valid again, so it is now the dead end alone that keeps Next disabled.
        wizard.deadEnd = middle;
        Q_EMIT middle->updateDialogGui();
        QCOMPARE(buttons(wizard), QStringLiteral("back* next-off"));
        wizard.deadEnd = nullptr;
        // Next has to be enabled again here, since the click below would have no effect on a
        // disabled button.
        Q_EMIT middle->updateDialogGui();

        QTest::mouseClick(wizard.next(), Qt::LeftButton);
        QCOMPARE(wizard.currentPage(), last);
        // On the last page OK takes the place of Next and becomes the default.
        QCOMPARE(buttons(wizard), QStringLiteral("back ok*"));
        QTest::mouseClick(wizard.back(), Qt::LeftButton);
        QCOMPARE(wizard.currentPage(), middle);
        QCOMPARE(middle->reasons.last(), int(CommonDialogPage::Backward));

        // Back forced on the first page shows it again.
        wizard.setCurrentPage(first);
        // Back is hidden on the first page, so the slot is called by name.
        QMetaObject::invokeMethod(&wizard, "onBackButtonClicked");
        QCOMPARE(wizard.currentPage(), first);
        QCOMPARE(first->reasons.last(), int(CommonDialogPage::Backward));

        // The heading follows the page title at once.
        first->setTitle(QStringLiteral("Renamed"));
        bool found = false;
        for (const QLabel *label : wizard.findChildren<QLabel *>())
            found = found || label->text() == QStringLiteral("Renamed");
        QVERIFY(found);
        // The page set margins of 9 in its constructor; the wizard has brought them down to zero.
        QCOMPARE(first->layout()->contentsMargins(), QMargins());
    }

    // Return alone walks the wizard to its end: it clicks Next, and OK on the last page, even
    // where the focus fell on Back when Next was hidden or the user moved it there.
    void enterClicksDefault()
    {
        Wizard wizard;
        auto *first = new Page(QStringLiteral("First"));
        auto *middle = new Page(QStringLiteral("Middle"));
        auto *last = new Page(QStringLiteral("Last"));
        wizard.setPages({first, middle, last});
        // The first page is set before the wizard is on screen, as the wizards of the program do.
        wizard.setCurrentPage(first);
        wizard.show();
        // Exposure is not enough for this test: focusWidget() returns null while the application
        // has no active window.
        wizard.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        // Sends the key to the widget with the focus, as a real key press would go, and to the
        // wizard itself if nothing has the focus.
        const auto pressReturn = [&wizard] {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &wizard, Qt::Key_Return);
        };
        pressReturn();
        QCOMPARE(wizard.currentPage(), middle);
        // With the focus on Back, Return must still go forward to the last page.
        wizard.back()->setFocus();
        pressReturn();
        QCOMPARE(wizard.currentPage(), last);
        QCOMPARE(buttons(wizard), QStringLiteral("back ok*"));
        pressReturn();
        // Accepting hides the dialog but does not change its current page.
        QCOMPARE(wizard.currentPage(), last);
        QVERIFY(!wizard.isVisible());
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
    }

    void singlePageShowsOk()
    {
        Wizard wizard;
        auto *only = new Page(QStringLiteral("Only"));
        wizard.setPages({only});
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        wizard.setCurrentPage(only);
        // A single page is first and last at once, so there is neither Back nor Next.
        QCOMPARE(buttons(wizard), QStringLiteral("ok*"));
        only->valid = false;
        Q_EMIT only->updateDialogGui();
        // Unlike on a middle page, there is no Back that could take over the default, so no button
        // has the star.
        QCOMPARE(buttons(wizard), QStringLiteral("ok-off"));
    }

    void progressPageRunsAndCancels()
    {
        Wizard wizard;
        auto *content = new Page(QStringLiteral("Content"));
        wizard.setPages({content});
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        // Both spies live through the whole test, so the counts below add up over all the threads
        // started.
        QSignalSpy completed(wizard.progressPage, &CommonDialogProgressPage::completed);
        QSignalSpy canceled(wizard.progressPage, &CommonDialogProgressPage::canceled);

        GateWorker done;
        wizard.progressPage->setTitle(QStringLiteral("Working"));
        wizard.progressPage->start(&done);
        wizard.setCurrentPage(wizard.progressPage);
        // While work runs, Cancel is the one button on view. The worker is still waiting for
        // release, so the state cannot change during the check.
        QCOMPARE(buttons(wizard), QStringLiteral("cancel*"));
        wizard.setRejectEnabled_(false);
        // With rejecting disabled Cancel is hidden, not greyed out, which leaves the string empty.
        QCOMPARE(buttons(wizard), QString());
        wizard.setRejectEnabled_(true);
        wizard.progressPage->start(&done); // the same thread again: nothing
        done.release = true;
        // Exactly one completion also shows that the repeated start() did not connect or run the
        // thread twice.
        QTRY_COMPARE(completed.count(), 1);
        QCOMPARE(wizard.progressPage->progressBar->value(), 1000);

        // Escape while work runs cancels it and keeps the wizard open.
        GateWorker running;
        // This worker is never released, so canceling is the only way for it to end.
        wizard.progressPage->start(&running);
        QTest::keyClick(&wizard, Qt::Key_Escape);
        QVERIFY(wizard.isVisible());
        QCOMPARE(canceled.count(), 1);
        QVERIFY(running.progressObject()->isCanceled());
        // Waits up to 5 seconds and returns false if the thread is still running then.
        QVERIFY(running.wait(5000));
        // Runs the event loop briefly, so that signals the ended thread may have queued are
        // delivered before the count is checked again.
        QTest::qWait(20);
        QCOMPARE(canceled.count(), 1); // the thread's own end is not passed on again
        // Now Escape closes.
        QTest::keyClick(&wizard, Qt::Key_Escape);
        QVERIFY(!wizard.isVisible());

        // A new thread while the old one runs silently cancels the old one.
        GateWorker old;
        GateWorker replacement;
        // The wizard is closed by now, but its progress page still exists and can run threads.
        wizard.progressPage->start(&old);
        wizard.progressPage->start(&replacement);
        QVERIFY(old.progressObject()->isCanceled());
        QVERIFY(!replacement.progressObject()->isCanceled());
        replacement.release = true;
        // The second completion comes from the replacement; the old worker was canceled and does
        // not finish.
        QTRY_COMPARE(completed.count(), 2);
        // Still the one cancel by Escape: replacing a thread must not emit canceled().
        QCOMPARE(canceled.count(), 1);
    }

    void failureShowsErrorPage()
    {
        Wizard wizard;
        auto *content = new Page(QStringLiteral("Content"));
        wizard.setPages({content});
        // This connection makes the switch to the error page that the test waits for below.
        connect(wizard.progressPage, &CommonDialogProgressPage::failed, &wizard,
                [&wizard] { wizard.setCurrentPage(wizard.errorPage, CommonDialogPage::Direct); });
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        GateWorker worker;
        // Must be set before start(), because run() reads it without any locking.
        worker.fail = true;
        wizard.progressPage->start(&worker);
        wizard.setCurrentPage(wizard.progressPage);
        worker.release = true;
        QTRY_COMPARE(wizard.currentPage(), wizard.errorPage);
        // The text was logged in the worker's thread and has to reach the error page from there.
        QVERIFY(wizard.errorPage->messageWidget->summaryText().contains(QStringLiteral("the disk is full")));
        QVERIFY(!wizard.errorPage->messageWidget->isTableShown());
        // A dead end: Back stays, Next is shown disabled.
        QCOMPARE(buttons(wizard), QStringLiteral("back* next-off"));
    }

    void treeViewDialog()
    {
        TreeViewDialog dialog;
        auto *general = new Page(QStringLiteral("General"), true);
        auto *child = new Page(QStringLiteral("Colours"), true);
        auto *framed = new Page(QStringLiteral("Framed"), true);
        framed->ownFrame = true;
        general->icon = QIcon(QPixmap(16, 16));
        // Children must be attached before setPages(), which is given the top-level pages and
        // builds the tree items for their children from this list.
        general->childPages = {child};
        dialog.setPages({general, framed});

        QCOMPARE(dialog.treeWidget->topLevelItemCount(), 2);
        QTreeWidgetItem *top = dialog.treeWidget->topLevelItem(0);
        QVERIFY(top->isExpanded());
        QCOMPARE(top->child(0)->text(0), QStringLiteral("Colours"));
        QVERIFY(!top->icon(0).isNull());
        QVERIFY(top->child(0)->icon(0).isNull());
        // setPages() alone makes the first page current; nothing has been selected or shown yet.
        QCOMPARE(dialog.currentPage(), general);
        QVERIFY(general->initialized);
        // Lazy pages are initialized when they first become current, so the other two must still
        // be untouched.
        QVERIFY(!child->initialized);
        QVERIFY(!framed->initialized);
        // Framed pages stand in the stack themselves; the others sit in a tab with a scroll area.
        QVERIFY(!qobject_cast<QScrollArea *>(framed->parentWidget()->parentWidget()));
        // A widget inside a scroll area has the viewport as its parent, or a container within it;
        // here the scroll area is expected exactly two levels up.
        QVERIFY(general->parentWidget()
                && qobject_cast<QScrollArea *>(general->parentWidget()->parentWidget()));

        // Choosing an item shows its page.
        dialog.treeWidget->setCurrentItem(top->child(0));
        QCOMPARE(dialog.currentPage(), child);
        QVERIFY(child->initialized);

        // Errors of pages left are listed with their title; their warnings are not.
        general->valid = false;
        general->messages = {{Error, QStringLiteral("no name")}, {Warning, QStringLiteral("odd")}};
        child->messages = {{Warning, QStringLiteral("pale")}, {Info, QStringLiteral("see help")}};
        ValidationResult result = dialog.validate();
        // The current page is valid; General alone makes the result invalid.
        QVERIFY(!result.valid);
        QStringList texts;
        for (const ValidationMessage &message : result.messages)
            texts.append(QStringLiteral("%1 %2").arg(message.level).arg(message.text));
        // General's error comes first, with the page title in front, and its warning "odd" is
        // missing. The current page's warning and info follow without a title. Levels are compared
        // as numbers.
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("%1 General: no name").arg(int(Error)),
                              QStringLiteral("%1 pale").arg(int(Warning)),
                              QStringLiteral("%1 see help").arg(int(Info))}));

        // Showing a page by code selects its item.
        dialog.setCurrentPage(framed);
        // Framed is the second top-level page, so its item has index 1; the child under General
        // does not count at this level.
        QCOMPARE(dialog.treeWidget->currentItem(), dialog.treeWidget->topLevelItem(1));
        QCOMPARE(dialog.sizeHint(), largeDialogSizeHint());
    }
};

QTEST_MAIN(tst_WizardDialogs)
#include "tst_wizarddialogs.moc"
