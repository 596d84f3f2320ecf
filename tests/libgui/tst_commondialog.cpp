/*
 * Checks the shared behaviour of CommonDialog through two small subclasses. TestPage answers the
 * dialog's questions from plain fields and records its calls, while TestDialog makes protected
 * members reachable. Changing a page's fields does nothing by itself: the tests then call
 * updateDialogGui() or switch the page, and read the result from the OK button, the message label
 * or the signals. The later tests show real windows to check the first size, Escape and the return
 * of the keyboard, and the last ones cover the side widget and page sections.
 */
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

#include "libgui/dialogs/commondialog.h"
#include "libgui/layout/layoututil.h"
#include "libgui/support_gui.h"

namespace {

// A page whose validation and lazy initialisation the test steers.
class TestPage : public CommonDialogPage
{
public:
    // A lazy page starts uninitialised and becomes initialised through initialize(). The
    // identifier is the name by which links and setCurrentPage() find the page.
    explicit TestPage(const QString &id, bool lazy = false)
        : m_initialized(!lazy)
    {
        identifier = id;
    }

    // Messages and validity are handed over separately, so a test can have an error message on a
    // page that still counts as valid.
    ValidationResult validate() override
    {
        ValidationResult r;
        r.messages = messages;
        r.valid = valid;
        return r;
    }
    bool isInitialized() override { return m_initialized; }
    // Counts repeated calls too, so a test can tell how often the dialog has shown the page.
    void initialize() override
    {
        ++initializeCount;
        m_initialized = true;
    }
    void updatePage(UpdateReason reason) override { reasons.append(reason); }

    QList<ValidationMessage> messages;
    bool valid = true;
    int initializeCount = 0;
    QList<int> reasons;

private:
    bool m_initialized;
};

// Opens the protected parts to the test.
class TestDialog : public CommonDialog
{
public:
    using CommonDialog::acceptEnabled;
    using CommonDialog::addButton;
    using CommonDialog::cancelButton;
    using CommonDialog::CommonDialog;
    using CommonDialog::escapeMode;
    using CommonDialog::messageLabel;
    using CommonDialog::okButton;
    using CommonDialog::setContentWidget;
    using CommonDialog::setRejectEnabled;
    using CommonDialog::setSideWidget;
    using CommonDialog::sideWidget;
    using CommonDialog::updateDialogGui;
    using CommonDialog::validationMessages;

    // A default QSize is invalid, so the dialog keeps its own hint until a test sets one.
    QSize sizeHint() const override { return hint.isValid() ? hint : CommonDialog::sizeHint(); }
    QSize hint;
};

} // namespace

class tst_CommonDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initGuiTestPackages(); }

    void lazyPageCountsOnlyOnceShown()
    {
        TestDialog dialog;
        auto *first = new TestPage(QStringLiteral("first"));
        auto *lazy = new TestPage(QStringLiteral("lazy"), true);
        // Invalid from the start, so the enabled OK button below shows that an uninitialised page
        // is left out of the validation.
        lazy->valid = false;
        dialog.setPages({first, lazy});
        dialog.updateDialogGui();
        QVERIFY(dialog.okButton->isEnabled());
        // Showing the page initialises it and validates again on its own; no updateDialogGui()
        // call is needed here.
        dialog.setCurrentPage(lazy);
        QCOMPARE(lazy->initializeCount, 1);
        QVERIFY(!dialog.okButton->isEnabled());
        // Back on the first page, the shown lazy page still blocks OK.
        dialog.setCurrentPage(first);
        QVERIFY(!dialog.okButton->isEnabled());
    }

    // Messages are sorted across the pages by level: question, error, warning, info. Within a
    // level the order of the pages decides, so error-a comes before error-b.
    void messagesOrderedByLevel()
    {
        TestDialog dialog;
        auto *a = new TestPage(QStringLiteral("a"));
        auto *b = new TestPage(QStringLiteral("b"));
        a->messages = {{Info, QStringLiteral("info-a")}, {Error, QStringLiteral("error-a")}};
        b->messages = {{Warning, QStringLiteral("warning-b")},
                       {Question, QStringLiteral("question-b")},
                       {Error, QStringLiteral("error-b")}};
        dialog.setPages({a, b});
        dialog.updateDialogGui();
        QVERIFY(dialog.acceptEnabled); // messages alone do not invalidate
        const QString html = dialog.messageLabel->text();
        QStringList order = {QStringLiteral("question-b"), QStringLiteral("error-a"),
                             QStringLiteral("error-b"), QStringLiteral("warning-b"),
                             QStringLiteral("info-a")};
        // Starting at -1 also catches a missing text: indexOf() then gives -1, which is not
        // greater than any earlier position.
        int last = -1;
        for (const QString &text : order) {
            const int at = html.indexOf(text);
            QVERIFY2(at > last, qPrintable(text));
            last = at;
        }
        // The dialog is not shown, so isVisible() would be false either way; isHidden() tells
        // whether the label itself was hidden.
        QVERIFY(!dialog.messageLabel->isHidden());
        a->messages.clear();
        b->messages.clear();
        dialog.updateDialogGui();
        QVERIFY(dialog.messageLabel->isHidden());
    }

    void messageMarkup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("richText");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the program's rich text kept") << "<b>bold</b> and <a href='x'>link</a>" << true
                                                      << "<b>bold</b> and <a href='x'>link</a>";
        // A value in a message (a file name, a reply) may look like markup: it stays text.
        QTest::newRow("markup in a plain message escaped")
            << "<b>bold</b><img src='/tmp/x.png'>" << false << "&lt;b&gt;bold&lt;/b&gt;&lt;img src='/tmp/x.png'&gt;";
        // Even where no tag could follow, the sign is escaped, so plain text does not depend on
        // how the label reads it.
        QTest::newRow("lone less-than escaped") << "a < b" << false << "a &lt; b";
        QTest::newRow("ampersand escaped") << "R&B" << false << "R&amp;B";
    }

    void messageMarkup()
    {
        QFETCH(QString, text);
        QFETCH(bool, richText);
        QFETCH(QString, shown);
        const QString html = formatValidationMessage(ValidationMessage(Warning, text, richText));
        // The icon is embedded as image data, so the test compares the beginning and the end of
        // the paragraph and leaves out the bytes between.
        QVERIFY(html.startsWith(QStringLiteral("<p><img src='data:image/png;base64,")));
        QVERIFY2(html.endsWith(QStringLiteral("'/> ") + shown + QStringLiteral("</p>")), qPrintable(html));
    }

    void linksAndCurrentPage()
    {
        TestDialog dialog;
        auto *first = new TestPage(QStringLiteral("first"));
        auto *parent = new TestPage(QStringLiteral("parent"));
        auto *child = new TestPage(QStringLiteral("child"));
        // The child is reachable through its parent alone and is not in the list given to
        // setPages(), so the link below also tests the search among child pages.
        parent->childPages = {child};
        dialog.setPages({first, parent});
        // Set up after setPages(), which already makes the first page current; the counts below
        // cover later changes.
        QSignalSpy changed(&dialog, &CommonDialog::currentPageChanged);
        QCOMPARE(dialog.currentPage(), first);

        Q_EMIT dialog.messageLabel->linkActivated(QStringLiteral("child"));
        QCOMPARE(dialog.currentPage(), child);
        QCOMPARE(changed.count(), 1);
        // An unknown or empty target leaves the current page as it is and emits nothing.
        Q_EMIT dialog.messageLabel->linkActivated(QStringLiteral("nowhere"));
        Q_EMIT dialog.messageLabel->linkActivated(QString());
        QCOMPARE(dialog.currentPage(), child);
        QCOMPARE(changed.count(), 1);

        // Showing the current page again runs its hooks but changes nothing.
        Q_EMIT first->pageLinkActivated(static_cast<CommonDialogPage *>(child));
        // The link showed the page once and this signal a second time: initialize() runs again on
        // a page that is already initialised, so pages must stand repeated calls.
        QCOMPARE(child->initializeCount, 2);
        QCOMPARE(changed.count(), 1);
        dialog.setCurrentPage(QStringLiteral("first"), CommonDialogPage::Backward);
        QCOMPARE(first->reasons.last(), int(CommonDialogPage::Backward));

        // Pages dropped from the list are deleted; kept ones survive.
        QPointer<TestPage> gone = parent;
        dialog.setPages({first});
        // Checked directly after setPages(), without running the event loop: the dropped page is
        // deleted at once, and pointers to it are invalid from then on.
        QVERIFY(!gone);
        QCOMPARE(dialog.pages(), QList<CommonDialogPage *>{first});
    }

    // The first show raises a small hint to 200 by 200 and limits a huge one to a share of the
    // screen. A size set before showing wins over both and survives hiding and showing again.
    void firstShowSizing()
    {
        TestDialog small;
        small.hint = QSize(100, 50);
        small.show();
        QCOMPARE(small.size(), QSize(200, 200));

        const QSize screen = small.screen()->geometry().size();
        TestDialog large;
        large.hint = QSize(10000, 10000);
        large.show();
        QCOMPARE(large.size(), QSize(threeQuarters(screen.width()), threeQuarters(screen.height())));

        TestDialog resized;
        resized.hint = QSize(100, 50);
        resized.resize(321, 234);
        resized.show();
        QCOMPARE(resized.size(), QSize(321, 234));
        resized.hide();
        resized.show();
        QCOMPARE(resized.size(), QSize(321, 234));
    }

    // An answer of 0 means that no question may appear. In the last row rejecting is disabled,
    // which outweighs a mode that would close.
    void escape_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("rejectEnabled");
        QTest::addColumn<bool>("closes");
        QTest::newRow("closes") << int(CommonDialog::EscapeCloses) << 0 << true << true;
        QTest::newRow("ignored") << int(CommonDialog::EscapeIgnored) << 0 << true << false;
        QTest::newRow("asks, yes") << int(CommonDialog::EscapeAsks) << int(QMessageBox::Yes) << true << true;
        QTest::newRow("asks, no") << int(CommonDialog::EscapeAsks) << int(QMessageBox::No) << true << false;
        QTest::newRow("reject disabled") << int(CommonDialog::EscapeCloses) << 0 << false << false;
    }

    void escape()
    {
        QFETCH(int, mode);
        QFETCH(int, answer);
        QFETCH(bool, rejectEnabled);
        QFETCH(bool, closes);
        TestDialog dialog;
        dialog.setContentWidget(new QLineEdit());
        dialog.escapeMode = mode;
        dialog.setRejectEnabled(rejectEnabled);
        QCOMPARE(dialog.cancelButton->isEnabled(), rejectEnabled);
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        bool asked = false;
        // Must be prepared before the key press: the question is put and answered while keyClick()
        // runs, and asked is compared right after it.
        if (answer) {
            whenModalShown([&](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                // A failure here leaves the lambda only; asked then stays false and the comparison
                // after the key press fails as well.
                QVERIFY(box);
                asked = true;
                box->button(QMessageBox::StandardButton(answer))->click();
            });
        }
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(asked, answer != 0);
        QCOMPARE(rejected.count(), closes ? 1 : 0);
        QCOMPARE(dialog.isVisible(), !closes);
        // The window's close button takes the same road.
        if (!closes && !rejectEnabled) {
            // Reached by the row with rejecting disabled, the one that neither closes nor lets the
            // user cancel.
            dialog.close();
            QVERIFY(dialog.isVisible());
        }
    }

    // The window a dialog came from has the keyboard again once the dialog is gone, whether it
    // was closed or deleted while on screen (work that ended before its last report reached its
    // progress dialog), with nothing else to activate it: no window manager here.
    void ownerGetsTheKeyboardBack_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("closed") << false;
        QTest::newRow("deleted while shown") << true;
    }

    void ownerGetsTheKeyboardBack()
    {
        QFETCH(bool, deleted);
        QWidget owner;
        owner.resize(400, 300);
        owner.show();
        owner.activateWindow();
        // The owner must really have been active before, or there would be nothing to give back.
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        auto *dialog = new TestDialog(&owner);
        dialog->setContentWidget(new QLineEdit());
        dialog->setModal(true);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // On screen for a moment, as a dialog the user sees.
        QTest::qWait(100);
        if (!deleted) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
        }
        // In the first row the dialog is already hidden at this point; in the second it is deleted
        // while still visible and modal.
        delete dialog;
        // What the dialog's going queued has arrived: the owner must still be active after it.
        QTest::qWait(100);
        QTRY_COMPARE(QApplication::activeWindow(), &owner);
    }

    void sideWidget()
    {
        TestDialog dialog;
        QPointer<QWidget> side = new QLabel(QStringLiteral("side"));
        dialog.setSideWidget(side);
        // Setting the same widget again must not delete it as if it were being replaced.
        dialog.setSideWidget(side);
        QVERIFY(side);
        QCOMPARE(dialog.sideWidget(), side.data());
        // Replacing the side widget deletes the old one at once, so the dialog owns what it is
        // given; null then leaves it without one.
        dialog.setSideWidget(new QLabel(QStringLiteral("other")));
        QVERIFY(!side);
        dialog.setSideWidget(nullptr);
        QCOMPARE(dialog.sideWidget(), nullptr);
    }

    void sections()
    {
        CommonDialogLayoutPage page;
        auto *widget = new QLineEdit();
        // An empty title and an empty description create no labels, so the layout holds no blank
        // lines for them.
        page.addSection(widget, QString(), QString());
        QCOMPARE(page.findChildren<QLabel *>().size(), 0);
        QCOMPARE(page.pageLayout->count(), 2); // spacing, section
        QCOMPARE(widget->contentsMargins(), radioButtonIndent());

        // The signal exists for an identifier and for a page; qOverload picks the one with the
        // identifier.
        QSignalSpy links(&page, qOverload<const QString &>(&CommonDialogPage::pageLinkActivated));
        // A section may do without a widget: it then consists of the title label and the
        // description label, in that order.
        page.addSection(nullptr, QStringLiteral("Title"), QStringLiteral("See <a href='other'>other</a>"));
        const QList<QLabel *> labels = page.findChildren<QLabel *>();
        QCOMPARE(labels.size(), 2);
        // The page passes a link in its description on as its own signal, through which the dialog
        // can switch pages.
        Q_EMIT labels.at(1)->linkActivated(QStringLiteral("other"));
        QCOMPARE(links.count(), 1);
    }
};

QTEST_MAIN(tst_CommonDialog)
#include "tst_commondialog.moc"
