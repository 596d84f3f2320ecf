/*
 * Runs free layout and widget helpers, mostly on small widget trees built as locals, so no state
 * passes from one test to the next. The wrapping and dialog-size tests are table driven: QtTest
 * calls the slot ending in _data first, then the slot of the same name once per row, which fetches
 * the columns by name. The tests that show a window wait or compare only after show(), since
 * visibility and positions depend on it.
 */
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QHeaderView>
#include <QtTest>

#include "libgui/layout/layoututil.h"

class tst_LayoutUtil : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The width bound is inclusive: "aaa bbb" is 7 characters, 70 pixels, and still fits 70, while
    // " ccc" would bring it to 110. The space at a break gives way to the newline.
    void wrapText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        // Every character is 10 pixels wide.
        QTest::newRow("two of three words fit") << "aaa bbb ccc" << 70 << "aaa bbb\nccc";
        // A hyphen stays on the line it ends: "well-" takes 50 of the 60 pixels, the whole word
        // would take 100.
        QTest::newRow("broken after hyphen") << "well-known" << 60 << "well-\nknown";
        QTest::newRow("one long word stays whole") << "abcdefghij" << 30 << "abcdefghij";
        QTest::newRow("long word on a line of its own") << "a abcdefghij b" << 30 << "a\nabcdefghij\nb";
        // Without a positive width the text comes back untouched, outer spaces included.
        QTest::newRow("zero width unchanged") << " a\nb  " << 0 << " a\nb  ";
        QTest::newRow("negative width unchanged") << "x y " << -5 << "x y ";
        QTest::newRow("outer whitespace trimmed") << "  a b  " << 100 << "a b";
        QTest::newRow("surrogate pair is one character")
            << QString::fromUtf8("\xF0\x9D\x84\x9E x") << 20 << QString::fromUtf8("\xF0\x9D\x84\x9E\nx");
        QTest::newRow("empty") << "" << 50 << "";
    }

    void wrapText()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        // toUcs4() counts code points, so a surrogate pair measures 10 pixels, not the 20 that
        // QString::size() would lead to.
        const auto measure = [](const QString &s) { return int(s.toUcs4().size()) * 10; };
        // The leading :: is needed, as the slot of the same name hides the global function inside
        // this class.
        QCOMPARE(::wrapText(text, measure, width), expected);
    }

    void wrapTextWithFontMetrics()
    {
        const QFontMetrics metrics(QApplication::font());
        const QString text = QStringLiteral("one two three four five six seven");
        // Deriving the width from the font in use keeps the test independent of the platform's
        // default font.
        const int width = metrics.horizontalAdvance(QStringLiteral("three four"));
        const QStringList lines = ::wrapText(text, metrics, width).split(QLatin1Char('\n'));
        QVERIFY(lines.size() > 2);
        for (const QString &line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        // Getting the input back proves that wrapping only swapped spaces for newlines and lost no
        // word.
        QCOMPARE(lines.join(QLatin1Char(' ')), text);
    }

    // Each side is raised to at least 200, then capped at three quarters of the screen's: 1366
    // gives 1024.5, rounded to 1025, and 768 gives 576. The cap comes last, so a 200-pixel screen
    // yields 150.
    void firstShowSize_data()
    {
        QTest::addColumn<QSize>("hint");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("small hint grows to 200") << QSize(100, 50) << QSize(1920, 1080) << QSize(200, 200);
        QTest::newRow("large hint bounded") << QSize(3000, 3000) << QSize(1366, 768) << QSize(1025, 576);
        QTest::newRow("fits") << QSize(640, 480) << QSize(1920, 1080) << QSize(640, 480);
        QTest::newRow("tiny screen wins over minimum")
            << QSize(100, 100) << QSize(200, 200) << QSize(150, 150);
    }

    void firstShowSize()
    {
        QFETCH(QSize, hint);
        QFETCH(QSize, screen);
        QFETCH(QSize, expected);
        QCOMPARE(firstShowDialogSize(hint, screen), expected);
    }

    void concealKeepsEarlierHiddenState()
    {
        QWidget parent;
        auto *shown = new QLabel(QStringLiteral("a"), &parent);
        auto *hidden = new QLabel(QStringLiteral("b"), &parent);
        // An explicit hide() before the parent is shown keeps this label hidden when parent.show()
        // reveals the other one.
        hidden->hide();
        parent.show();
        setWidgetConcealed(shown, true);
        setWidgetConcealed(hidden, true);
        QVERIFY(!shown->isVisible());
        QVERIFY(!hidden->isVisible());
        setWidgetConcealed(shown, false);
        setWidgetConcealed(hidden, false);
        QVERIFY(shown->isVisible());
        QVERIFY(!hidden->isVisible());
        QVERIFY(!hidden->testAttribute(Qt::WA_DontShowOnScreen));
        // A window is left alone.
        setWidgetConcealed(&parent, true);
        QVERIFY(parent.isVisible());
    }

    void mainWindowLayoutIsNeverWalked()
    {
        QMainWindow window;
        window.setCentralWidget(new QLabel(QStringLiteral("central")));
        // The layout does hold the central widget, yet it counts as empty, so clearing with
        // deletion on must leave that widget alive.
        QCOMPARE(layoutItemCount(window.layout()), 0);
        clearLayout(window.layout(), true);
        QVERIFY(window.centralWidget());
        invalidateLayoutTree(window.layout());
    }

    void gridCells()
    {
        QWidget w;
        auto *grid = new QGridLayout(&w);
        // A QPointer turns null when its label is deleted, which tells a deleted widget from one
        // merely taken out of the grid.
        QPointer<QLabel> a = new QLabel(&w), b = new QLabel(&w), c = new QLabel(&w), span = new QLabel(&w);
        grid->addWidget(a, 0, 0);
        grid->addWidget(b, 0, 1);
        grid->addWidget(c, 1, 0);
        grid->addWidget(span, 2, 0, 1, 2);
        grid->setRowStretch(1, 5);
        // Negative indexes match no cell, so nothing is removed.
        removeGridCells(grid, -1, -1, true);
        QCOMPARE(grid->count(), 4);
        removeGridColumn(grid, 1, true); // b and the spanning label
        QVERIFY(!b && !span && a && c);
        QCOMPARE(grid->count(), 2);
        removeGridRow(grid, 1, false); // c taken out, kept
        QVERIFY(c);
        // Removing the row also resets its stretch, which was 5.
        QCOMPARE(grid->rowStretch(1), 0);
        QCOMPARE(findLayoutContaining(a, grid), static_cast<QLayout *>(grid));
        QCOMPARE(parentLayoutOf(c), nullptr);
        delete c;
        addGridSpacer(grid, true);
        int row, column, rs, cs;
        // The spacer is read as the grid's last item. Label a occupies cell (0, 0), so the spacer
        // must lie in column 1 or beyond.
        grid->getItemPosition(grid->count() - 1, &row, &column, &rs, &cs);
        QCOMPARE(row, 0);
        QVERIFY(column >= 1);
    }

    void nestedLayouts()
    {
        QWidget w;
        auto *outer = new QVBoxLayout(&w);
        auto *inner = new QHBoxLayout();
        outer->addLayout(inner);
        QPointer<QLabel> deep = new QLabel(&w);
        inner->addWidget(deep);
        QCOMPARE(parentLayoutOf(deep), static_cast<QLayout *>(inner));
        setLayoutWidgetsEnabled(outer, false);
        QVERIFY(!deep->isEnabled());
        // Clearing descends into nested layouts: deep is deleted although it sits in inner, and
        // inner itself leaves outer.
        clearLayout(outer, true);
        QVERIFY(!deep);
        QCOMPARE(outer->count(), 0);
    }

    void widgetChain()
    {
        QWidget top;
        auto *a = new QWidget(&top);
        auto *b = new QWidget(&top);
        auto *inner = new QWidget(b);
        // The walk starts at the second argument and looks for the first. inner reaches top
        // through b and counts as part of its own chain; the sibling a is not on the way.
        QVERIFY(isInWidgetChain(&top, inner));
        QVERIFY(isInWidgetChain(inner, inner));
        QVERIFY(!isInWidgetChain(a, inner));
        QVERIFY(!isInWidgetChain(nullptr, inner));
        // Through a focus proxy: inner's proxy is a, so a counts as inside inner's chain.
        inner->setFocusProxy(a);
        QVERIFY(isInWidgetChain(a, inner));
        // A cycle of focus proxies ends.
        QWidget other;
        a->setFocusProxy(b);
        b->setFocusProxy(nullptr);
        QVERIFY(!isInWidgetChain(&other, inner));
    }

    void scrollWidgetIntoView()
    {
        QScrollArea area;
        auto *content = new QWidget();
        auto *layout = new QVBoxLayout(content);
        QList<QLabel *> labels;
        for (int i = 0; i < 60; ++i) {
            labels.append(new QLabel(QStringLiteral("row %1").arg(i)));
            layout->addWidget(labels.last());
        }
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(200, 150);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        const auto visible = [&](QWidget *w) {
            // The viewport's geometry is relative to the area, so the label's corner is mapped
            // into the area too. The whole label must lie inside.
            return area.viewport()->geometry().contains(QRect(w->mapTo(&area, QPoint(0, 0)), w->size()));
        };
        QVERIFY(!visible(labels.at(45)));
        ensureWidgetVisible(&area, labels.at(45), 0, 0);
        QVERIFY(visible(labels.at(45)));
        QVERIFY(area.verticalScrollBar()->value() > 0);
        // Row 0 is now above the viewport, so this covers scrolling back up.
        ensureWidgetVisible(&area, labels.at(0), 0, 0);
        QVERIFY(visible(labels.at(0)));
    }

    void fitColumns()
    {
        QStandardItemModel model(2, 3);
        model.setItem(0, 0, new QStandardItem(QStringLiteral("a rather long first column text")));
        model.setItem(0, 2, new QStandardItem(QStringLiteral("last")));
        QTableView view;
        view.setModel(&model);
        view.horizontalHeader()->setStretchLastSection(false);
        fitViewColumnsToContents(&view);
        // Column 1 has no items. Untouched sections share one default width, so a difference shows
        // that the columns were fitted.
        QVERIFY(view.columnWidth(0) > view.columnWidth(1));
        QVERIFY(!view.horizontalHeader()->stretchLastSection());

        view.horizontalHeader()->setStretchLastSection(true);
        // With all three columns hidden no last section is visible, and the stretch flag must
        // survive that too.
        for (int c = 0; c < 3; ++c)
            view.setColumnHidden(c, true);
        fitViewColumnsToContents(&view);
        QVERIFY(view.horizontalHeader()->stretchLastSection());
        fitViewColumnsToContents(nullptr);
    }
};

QTEST_MAIN(tst_LayoutUtil)
#include "tst_layoututil.moc"
