/*
 * Drives a line edit with a completion popup, and the tip label beside it, through simulated keys
 * and focus changes, and checks two placement functions against tables of rectangles and points.
 * The popup used here is a plain list that counts its update calls and remembers their arguments,
 * so a test can see when the line edit asks for fresh entries and with what text and cursor. Keys
 * are mostly sent to the popup, as the line edit must handle them from there. The tip is reached
 * through static calls and is shared by the tests, so it is hidden after each one.
 */
#include <QDialog>
#include <QListView>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QtTest>

#include "libgui/edits/contentassistlineedit.h"
#include "libgui/edits/contenttiplabel.h"
#include "libgui/support_gui.h"

namespace {

// A list popup: a non-selectable heading, then selectable entries whose completion text is
// in Qt::UserRole and whose description is the tool tip.
class TestPopup : public QListView, public IContentAssistPopup
{
public:
    // The heading takes row 0, so the first entry is row 1; without it entries start at row 0. An
    // entry "two" is listed as "two", completes as "<two>" and is described as "about two", so a
    // test can tell which of the three texts was used.
    explicit TestPopup(const QStringList &entries, bool heading = true)
    {
        if (heading) {
            auto *item = new QStandardItem(QStringLiteral("Heading"));
            item->setFlags(Qt::ItemIsEnabled);
            model.appendRow(item);
        }
        for (const QString &entry : entries) {
            auto *item = new QStandardItem(entry);
            item->setData(QStringLiteral("<%1>").arg(entry), Qt::UserRole);
            item->setToolTip(QStringLiteral("about %1").arg(entry));
            model.appendRow(item);
        }
        setModel(&model);
    }

    QAbstractItemView *contentAssistView() override { return this; }
    int completionRole() override { return Qt::UserRole; }
    void updateContentAssist(const QString &text, int cursorPosition) override
    {
        // Updates are only counted and recorded; the model stays as built, so row numbers hold for
        // the whole test.
        ++updates;
        lastText = text;
        lastCursor = cursorPosition;
    }
    // Where the picked completion goes in the line edit: length characters from start are
    // replaced, and a length of 0 inserts. Tests set both fields directly.
    int replaceStart() override { return start; }
    int replaceLength() override { return length; }

    // setModel() does not take ownership, so the model lives in the popup and goes away with it.
    QStandardItemModel model;
    int start = 0;
    int length = 0;
    int updates = 0;
    QString lastText;
    int lastCursor = -1;
};

// Gives -1 when nothing is current, a state the navigation passes through on purpose.
int currentRow(QAbstractItemView *view)
{
    return view->currentIndex().isValid() ? view->currentIndex().row() : -1;
}

} // namespace

class tst_ContentAssist : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initGuiTestPackages(); }
    // Runs after each test function and each data row, also after a failed one, so a tip left
    // showing cannot satisfy a later isTipVisible().
    void cleanup() { ContentTipLabel::hideTip(); }

    void withoutPopupNothingShows()
    {
        ContentAssistLineEdit edit;
        edit.show();
        QTest::keyClick(&edit, Qt::Key_Space, Qt::ControlModifier);
        // Ctrl+Space must not type a space even when there is no popup to open.
        QCOMPARE(edit.text(), QString());
        QVERIFY(QApplication::topLevelWidgets().size() >= 1);
        QVERIFY(!ContentTipLabel::isTipVisible());
    }

    void pick_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("cursor");
        // The cursor ends behind the inserted text: 3 + 5 characters of "<two>" gives 8, and in
        // the next row 1 + 5 gives 6.
        QTest::newRow("insert at cursor") << 3 << 0 << "abc<two>def" << 8;
        QTest::newRow("replace three") << 1 << 3 << "a<two>ef" << 6;
    }

    void pick()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, expected);
        QFETCH(int, cursor);
        ContentAssistLineEdit edit(QStringLiteral("abcdef"));
        // Created on the heap because the line edit deletes its popup, as emptyModelHides()
        // checks.
        auto *popup = new TestPopup({QStringLiteral("one"), QStringLiteral("two")});
        popup->start = start;
        popup->length = length;
        edit.setContentAssistPopup(popup);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setCursorPosition(3);
        QTest::keyClick(&edit, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->lastText, QStringLiteral("abcdef"));
        QCOMPARE(popup->lastCursor, 3);
        // The first Down passes the heading and lands on "one" in row 1, the second on "two" in
        // row 2, which Return picks.
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QVERIFY(!popup->isVisible());
        QCOMPARE(edit.text(), expected);
        QCOMPARE(edit.cursorPosition(), cursor);
    }

    void headingNotPicked()
    {
        ContentAssistLineEdit edit;
        auto *popup = new TestPopup({QStringLiteral("one")});
        edit.setContentAssistPopup(popup);
        edit.show();
        // Hands the heading's index straight to the slot, past the key handling that would skip
        // it. The call goes by name, so the slot's name and argument type must match this string.
        QMetaObject::invokeMethod(&edit, "pickIndex", Q_ARG(QModelIndex, popup->model.index(0, 0)));
        QCOMPARE(edit.text(), QString());
    }

    void navigationSkipsHeadings()
    {
        ContentAssistLineEdit edit;
        auto *popup = new TestPopup({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        edit.setContentAssistPopup(popup);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.showContentAssist();
        QVERIFY(popup->isVisible());
        // Opening selects nothing, so the first Down has to find the first entry itself.
        QCOMPARE(currentRow(popup), -1);

        QTest::keyClick(popup, Qt::Key_Down); // past the heading
        QCOMPARE(currentRow(popup), 1);
        QTest::keyClick(popup, Qt::Key_Up); // only the heading above: nothing current
        QCOMPARE(currentRow(popup), -1);
        QTest::keyClick(popup, Qt::Key_Up); // wraps to the last
        QCOMPARE(currentRow(popup), 3);
        QTest::keyClick(popup, Qt::Key_PageDown); // already at the end
        QCOMPARE(currentRow(popup), 3);
        // Stepping past either end first leaves nothing current, and the next step comes in at the
        // other end: row 3, none, row 1. Page Down, by contrast, stays on the last row.
        QTest::keyClick(popup, Qt::Key_Down);
        QCOMPARE(currentRow(popup), -1);
        QTest::keyClick(popup, Qt::Key_Down);
        QCOMPARE(currentRow(popup), 1);
        // The current entry's description shows beside the popup.
        QVERIFY(ContentTipLabel::isTipVisible());
        QCOMPARE(ContentTipLabel::tipText(), QStringLiteral("about a"));
        QTest::keyClick(popup, Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
        QVERIFY(!ContentTipLabel::isTipVisible());
    }

    void typingGoesToLineEdit()
    {
        ContentAssistLineEdit edit;
        auto *popup = new TestPopup({QStringLiteral("a")});
        edit.setContentAssistPopup(popup);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.activateWindow();
        edit.setFocus();
        QVERIFY(popup->isVisible()); // focus on an empty line edit opens it
        // Opening the popup has already updated it, so later checks are relative to this count.
        const int updates = popup->updates;
        QTest::keyClick(popup, Qt::Key_X);
        QCOMPARE(edit.text(), QStringLiteral("x"));
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->updates, updates); // not refreshed by typing
        QTest::keyClick(popup, Qt::Key_Left);
        QCOMPARE(popup->updates, updates + 1); // follows the cursor
        QCOMPARE(edit.cursorPosition(), 0);

        edit.setAssistOnEdit(true);
        QTest::keyClick(popup, Qt::Key_Y);
        // The typed key also moves the cursor, yet counts as one update, not two. It goes in at
        // position 0, where Left put the cursor, hence "yx".
        QCOMPARE(popup->updates, updates + 2);
        QCOMPARE(edit.text(), QStringLiteral("yx"));
    }

    void emptyModelHides()
    {
        ContentAssistLineEdit edit;
        auto *popup = new TestPopup({}, false);
        edit.setContentAssistPopup(popup);
        edit.show();
        edit.showContentAssist();
        QVERIFY(!popup->isVisible());
        // Replacing the popup deletes the previous one.
        QPointer<TestPopup> old = popup;
        // The QPointer turns null when its widget is destroyed, and no event loop runs in between,
        // so the old popup has to be deleted within this call.
        edit.setContentAssistPopup(new TestPopup({QStringLiteral("a")}));
        QVERIFY(!old);
    }

    void popupGeometry_data()
    {
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("minimumHeight");
        QTest::addColumn<int>("lineEditHeight");
        QTest::addColumn<QRect>("expected");
        // Screen 0,0 1000x800; rows 10 pixels; hint width 300.
        QTest::newRow("50 entries: 20 rows")
            << QPoint(100, 100) << 50 << 0 << 20 << QRect(100, 100, 300, 206);
        // Three rows of 10 plus 6 make 36. The row above stops at 20 rows: 200 plus 6.
        QTest::newRow("3 entries") << QPoint(100, 100) << 3 << 0 << 20 << QRect(100, 100, 300, 36);
        // The minimum of 50 wins over the 36 that three rows need.
        QTest::newRow("minimum height") << QPoint(100, 100) << 3 << 50 << 20 << QRect(100, 100, 300, 50);
        // 900 + 300 would pass the right edge at 1000, so the popup is moved left to 700.
        QTest::newRow("right edge") << QPoint(900, 100) << 3 << 0 << 20 << QRect(700, 100, 300, 36);
        QTest::newRow("above the line edit when no room below")
            << QPoint(100, 700) << 20 << 0 << 20 << QRect(100, 476, 300, 206);
        // Below the anchor 800 - 120 - 1 leaves 679 pixels, more than above the line edit, so the
        // height is cut to that.
        QTest::newRow("neither fits, more below")
            << QPoint(100, 120) << 20 << 900 << 20 << QRect(100, 120, 300, 679);
        // Above, the popup may reach 2 pixels into the line edit: 700 - 20 + 2 gives 682. The same
        // overlap puts the 206 pixel popup of the earlier row at 476.
        QTest::newRow("neither fits, more above")
            << QPoint(100, 700) << 20 << 900 << 20 << QRect(100, 0, 300, 682);
        // Chosen for a tie: 800 - 409 - 1 below and 409 - 21 + 2 above are both 390, and below
        // wins.
        QTest::newRow("neither fits, equal: below")
            << QPoint(100, 409) << 20 << 900 << 21 << QRect(100, 409, 300, 390);
    }

    void popupGeometry()
    {
        QFETCH(QPoint, anchor);
        QFETCH(int, rows);
        QFETCH(int, minimumHeight);
        QFETCH(int, lineEditHeight);
        QFETCH(QRect, expected);
        QCOMPARE(contentAssistPopupGeometry(anchor, QRect(0, 0, 1000, 800), 300, 10, rows, 0, minimumHeight,
                                            lineEditHeight),
                 expected);
    }

    void tipPosition_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QPoint>("expected");
        // Screen 0,0 1000x800, tip 100x30.
        QTest::newRow("room") << QPoint(10, 10) << QPoint(10, 10);
        // 950 + 100 passes the edge, so the tip goes to the left of the point with a gap of 4: 950
        // - 100 - 4 = 846.
        QTest::newRow("right edge flips left") << QPoint(950, 10) << QPoint(846, 10);
        // Flipped above with a gap of 24: 790 - 30 - 24 = 736.
        QTest::newRow("bottom flips above") << QPoint(10, 790) << QPoint(10, 736);
        QTest::newRow("left of screen") << QPoint(-50, 10) << QPoint(0, 10);
    }

    void tipPosition()
    {
        QFETCH(QPoint, point);
        QFETCH(QPoint, expected);
        QCOMPARE(contentTipPosition(point, QSize(100, 30), QRect(0, 0, 1000, 800)), expected);
    }

    void tipSwallowsEscapeOnce()
    {
        QDialog dialog;
        auto *edit = new ExtLineEdit(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(edit);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        ContentTipLabel::showTipBelow(edit, QStringLiteral("day (1-31)"), true);
        QVERIFY(ContentTipLabel::isTipVisible());
        // A dialog rejects itself on Escape, so the key that hides the tip must be consumed before
        // it gets there; the second one finds no tip and closes the dialog.
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!ContentTipLabel::isTipVisible());
        QCOMPARE(rejected.count(), 0);
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(rejected.count(), 1);
    }

    void tipFollowsOwnerWindow()
    {
        QWidget window;
        auto *edit = new ExtLineEdit(&window);
        edit->move(10, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ContentTipLabel::showTipBelow(edit, QStringLiteral("hint"), false);
        const QPoint before = ContentTipLabel::instance()->pos();
        window.move(window.pos() + QPoint(40, 30));
        // The move may reach the window only through later events, so the comparison is retried.
        QTRY_COMPARE(ContentTipLabel::instance()->pos(), before + QPoint(40, 30));
        // An owner that goes away is forgotten.
        delete edit;
        ContentTipLabel::showTip(QPoint(5, 5), QStringLiteral("other"), false);
        QCOMPARE(ContentTipLabel::tipText(), QStringLiteral("other"));
        // An empty text hides the tip instead of showing an empty one.
        ContentTipLabel::showTip(QPoint(5, 5), QString(), false);
        QVERIFY(!ContentTipLabel::isTipVisible());
    }

    void lineEditSignalsAndInactiveText()
    {
        QWidget window;
        auto *edit = new ExtLineEdit(&window);
        auto *other = new ExtLineEdit(&window);
        other->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // The hint is drawn only without focus, so the focus has to be elsewhere before the first
        // pictures are taken.
        other->setFocus();
        QSignalSpy received(edit, &ExtLineEdit::focusReceived);
        QSignalSpy lost(edit, &ExtLineEdit::focusLost);
        QSignalSpy pressed(edit, &ExtLineEdit::mousePressed);
        const QImage plain = edit->grab().toImage();
        edit->setInactiveText(QStringLiteral("Artist"));
        const QImage hinted = edit->grab().toImage();
        QVERIFY(plain != hinted);
        QTest::mouseClick(edit, Qt::LeftButton);
        QCOMPARE(pressed.count(), 1);
        QTRY_COMPARE(received.count(), 1);
        // No hint while focused: the edit looks as one without a hint does (the cursor
        // steady, so that two pictures can be compared).
        const int flashTime = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(0);
        edit->update();
        const QImage focused = edit->grab().toImage();
        edit->setInactiveText(QString());
        const QImage focusedWithoutHint = edit->grab().toImage();
        edit->setInactiveText(QStringLiteral("Artist"));
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the setting changed for the whole application.
        QApplication::setCursorFlashTime(flashTime);
        QCOMPARE(focused, focusedWithoutHint);
        other->setFocus();
        QTRY_COMPARE(lost.count(), 1);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below.
QTEST_MAIN(tst_ContentAssist)
#include "tst_contentassist.moc"
