/*
 * Drives TableEditorWidget, its delegate and ExtTableWidget through clicks, key presses and direct
 * slot calls, then compares button states, cell values, rowOrigins and signal counts. Every test
 * builds its own widget, most of them through fill(), so no table state passes from one test to
 * the next. Tests that type keys or open a cell editor show the widget and wait for its exposure
 * first. Signal spies are attached after the table is filled, so their counts cover just the
 * actions under test.
 */
#include <QLineEdit>
#include <QtTest>

#include "libgui/support_gui.h"
#include "libgui/tables/tableeditorwidget.h"

namespace {

// Fills an editor with rows "r0".."r<n-1>" in column 0 and "x" in column 1.
void fill(TableEditorWidget &editor, int rows)
{
    // Size comes before content here: both columns and all rows exist when the first value is set.
    // The tests expect rows made this way to have the origins 0 to n-1, while a row added by the
    // button has -1.
    editor.setColumns({QStringLiteral("Name"), QStringLiteral("Role")});
    editor.setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        editor.setValue(r, 0, QStringLiteral("r%1").arg(r));
        editor.setValue(r, 1, QStringLiteral("x"));
    }
}

// Reads through value(), so a cell without an item gives an empty string and the list still has
// one entry per row.
QStringList column0(const TableEditorWidget &editor)
{
    QStringList values;
    for (int r = 0; r < editor.rowCount(); ++r)
        values.append(editor.value(r, 0).toString());
    return values;
}

} // namespace

class tst_TableEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this once, before the first test function.
    void initTestCase() { initGuiTestPackages(); }

    void buttonsFollowCurrentRow_data()
    {
        // The names and types of both columns must match the QFETCH lines in the test function, or
        // the fetch fails at run time.
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<bool>>("enabled"); // edit, remove, up, down
        // A current row of -1 means that there is no current cell, so nothing that works on a row
        // may be enabled.
        QTest::newRow("none") << -1 << QList<bool>{false, false, false, false};
        QTest::newRow("first") << 0 << QList<bool>{true, true, false, true};
        QTest::newRow("middle") << 1 << QList<bool>{true, true, true, true};
        QTest::newRow("last") << 2 << QList<bool>{true, true, true, false};
    }

    void buttonsFollowCurrentRow()
    {
        QFETCH(int, current);
        QFETCH(QList<bool>, enabled);
        TableEditorWidget editor;
        fill(editor, 3);
        // With -1 as row the column must be -1 too; the pair makes an invalid index, which clears
        // the current cell.
        editor.table->setCurrentCell(current, current < 0 ? -1 : 0);
        // Adding does not depend on the current row, so this holds for all four data rows and has
        // no entry in the list.
        QVERIFY(editor.addRowButton->isEnabled());
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QList<bool>{editor.editRowButton->isEnabled(), editor.removeRowButton->isEnabled(),
                              editor.moveUpButton->isEnabled(), editor.moveDownButton->isEnabled()}),
                 enabled);
        QVERIFY(!editor.addRowButton->icon().isNull());
        QVERIFY(!editor.addRowButton->toolTip().isEmpty());
    }

    // Follows r0 down from row 0 to row 2. Entry i of rowOrigins tells which original row now
    // stands at i, so the list goes from {0, 1, 2} to {1, 0, 2} and then to {1, 2, 0}.
    void moveRowsKeepsOrigins()
    {
        TableEditorWidget editor;
        fill(editor, 3);
        QSignalSpy moved(&editor, &TableEditorWidget::rowMoved);
        // Column 1 rather than 0, so that the check below can tell a kept column from one reset to
        // the first.
        editor.table->setCurrentCell(0, 1);
        editor.moveDownButton->click();
        QCOMPARE(column0(editor), (QStringList{"r1", "r0", "r2"}));
        QCOMPARE(editor.rowOrigins, (QList<int>{1, 0, 2}));
        QCOMPARE(editor.table->currentRow(), 1);
        QCOMPARE(editor.table->currentColumn(), 1);
        // selectedRows() lists a row only when it is selected in full. With no such row, value(0)
        // gives an invalid index whose row is -1, so the comparison fails instead of reading past
        // the list.
        QCOMPARE(editor.table->selectionModel()->selectedRows().value(0).row(), 1);
        editor.moveDownButton->click();
        QCOMPARE(column0(editor), (QStringList{"r1", "r2", "r0"}));
        QCOMPARE(editor.value(2, 1).toString(), QStringLiteral("x"));
        QCOMPARE(moved.count(), 2);
        // The arguments are the old and the new row: the second click took r0 from 1 to 2.
        QCOMPARE(moved.at(1), (QList<QVariant>{1, 2}));

        // At the end nothing moves and nothing is said, even when the slot runs anyway.
        QMetaObject::invokeMethod(&editor, "onDownButtonClicked");
        editor.table->setCurrentCell(0, 0);
        // Calling the slot by name gets past the disabled button, on which click() would do
        // nothing.
        QMetaObject::invokeMethod(&editor, "onUpButtonClicked");
        QCOMPARE(moved.count(), 2);
        QCOMPARE(editor.rowOrigins, (QList<int>{1, 2, 0}));
    }

    void addAndRemove()
    {
        TableEditorWidget editor;
        fill(editor, 2);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QSignalSpy removed(&editor, &TableEditorWidget::rowRemoved);
        QSignalSpy inserted(&editor, &TableEditorWidget::rowInserted);
        // Without a current row the remove slot has no target, so it must return without a signal.
        editor.table->setCurrentCell(-1, -1);
        QMetaObject::invokeMethod(&editor, "onRemoveButtonClicked");
        QCOMPARE(removed.count(), 0);

        bool editorOpenWhenInserted = false;
        // The lambda runs during the emission, so it records whether the cell editor is already
        // open at that moment. Looking after click() returns could not show this order.
        connect(&editor, &TableEditorWidget::rowInserted, this,
                [&] { editorOpenWhenInserted = editor.table->findChild<QLineEdit *>() != nullptr; });
        editor.addRowButton->click();
        QCOMPARE(inserted.count(), 1);
        // Two rows existed, so the new one is appended at index 2.
        QCOMPARE(inserted.at(0).at(0).toInt(), 2);
        QVERIFY(editorOpenWhenInserted);
        QCOMPARE(editor.rowOrigins, (QList<int>{0, 1, -1}));
        // Escape leaves the open cell editor without a text, so the new row's name is still empty
        // in the last check.
        QTest::keyClick(editor.table->findChild<QLineEdit *>(), Qt::Key_Escape);

        editor.table->setCurrentCell(0, 0);
        editor.removeRowButton->click();
        QCOMPARE(removed.count(), 1);
        // Removing row 0 drops its entry from {0, 1, -1}. The others keep their numbers: r1 is
        // still 1 although it now stands in row 0.
        QCOMPARE(editor.rowOrigins, (QList<int>{1, -1}));
        QCOMPARE(column0(editor), (QStringList{"r1", ""}));
    }

    void emptyCells()
    {
        TableEditorWidget editor;
        fill(editor, 2);
        // An invalid QVariant means no item at all, which is different from an item that holds an
        // empty text.
        editor.setValue(0, 1, QVariant());
        QVERIFY(!editor.table->item(0, 1));
        QVERIFY(!editor.value(0, 1).isValid());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QSignalSpy edited(&editor, &TableEditorWidget::rowEdited);

        // Confirming an empty text in an empty cell keeps it without item.
        editor.table->setCurrentCell(0, 1);
        QTest::keyClick(editor.table, Qt::Key_F2);
        auto *line = editor.table->findChild<QLineEdit *>();
        QVERIFY(line);
        QTest::keyClick(line, Qt::Key_Return); // commits through a queued call
        QTRY_COMPARE(edited.count(), 1);
        QVERIFY(!editor.table->item(0, 1));

        // In a cell with an item the empty text is stored.
        editor.table->setCurrentCell(1, 0);
        QTest::keyClick(editor.table, Qt::Key_F2);
        line = editor.table->findChild<QLineEdit *>();
        // The visibility check rejects a line edit that the first edit may have left behind
        // hidden.
        QVERIFY(line && line->isVisible());
        line->clear();
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_COMPARE(edited.count(), 2);
        QVERIFY(editor.table->item(1, 0));
        // This variant is valid and holds an empty string, whereas value() of a cell without an
        // item is invalid.
        QCOMPARE(editor.value(1, 0), QVariant(QString()));
    }

    void placeholderInEmptyCells()
    {
        // The using lines make initStyleOption() callable from the test and inherit the
        // constructor, so the style option can be examined without painting anything.
        struct Delegate : TableEditorDelegate {
            using TableEditorDelegate::initStyleOption;
            using TableEditorDelegate::TableEditorDelegate;
        };
        TableEditorWidget editor;
        fill(editor, 1);
        editor.setValue(0, 1, QVariant());
        Delegate delegate(editor.table);
        QStyleOptionViewItem empty;
        delegate.initStyleOption(&empty, editor.table->model()->index(0, 1));
        QVERIFY(!empty.text.isEmpty());
        QVERIFY(empty.features & QStyleOptionViewItem::HasDisplay);
        // The placeholder is told apart from real text by colour: its active text colour is the
        // one the table uses for disabled text.
        QCOMPARE(empty.palette.color(QPalette::Active, QPalette::Text),
                 editor.table->palette().color(QPalette::Disabled, QPalette::Text));
        QStyleOptionViewItem filled;
        delegate.initStyleOption(&filled, editor.table->model()->index(0, 0));
        QCOMPARE(filled.text, QStringLiteral("r0"));
    }

    void editKeyAndDoubleClickSignals()
    {
        ExtTableWidget table(2, 2);
        table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("a")));
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        QSignalSpy cellKey(&table, &ExtTableWidget::cellEditKeyPressed);
        QSignalSpy itemKey(&table, &ExtTableWidget::itemEditKeyPressed);
        QSignalSpy cellReleased(&table, &ExtTableWidget::cellDoubleClickReleased);
        QSignalSpy itemReleased(&table, &ExtTableWidget::itemDoubleClickReleased);

        table.setCurrentCell(0, 0);
        // Return must not count as the edit key; F2 does.
        QTest::keyClick(&table, Qt::Key_Return);
        QCOMPARE(cellKey.count(), 0);
        QTest::keyClick(&table, Qt::Key_F2);
        QCOMPARE(cellKey.count(), 1);
        QCOMPARE(itemKey.count(), 1);
        table.setCurrentCell(1, 1);
        QTest::keyClick(&table, Qt::Key_F2);
        QCOMPARE(cellKey.count(), 2);
        QCOMPARE(itemKey.count(), 1); // no item there

        // visualRect() is in viewport coordinates, which is why the mouse events below go to the
        // viewport and not to the table.
        const QPoint cell = table.visualRect(table.model()->index(0, 0)).center();
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell);
        // The release of a single click must not be reported.
        QCOMPARE(cellReleased.count(), 0);
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(cellReleased.count(), 1);
        QCOMPARE(itemReleased.count(), 1);
        QCOMPARE(cellReleased.at(0), (QList<QVariant>{0, 0}));
        // A second release does not count again.
        QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(cellReleased.count(), 1);
    }
};

QTEST_MAIN(tst_TableEditor)
#include "tst_tableeditor.moc"
