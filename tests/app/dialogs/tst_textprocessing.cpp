/*
 * Checks how text is inserted into, overwritten in or removed from table cells, first through the
 * single option boxes and then through the whole dialog. The boxes turn a text and the chosen
 * options into an insert position, a range or a piece of text, counted in code points, and the
 * tests read these results directly. The dialog tests select cells in a DialogTable, set the
 * options, accept, and compare the cells and the undo count. setUpDialogTests() runs once before
 * them.
 */
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "app/dialogs/advancedpatterneditorwidget.h"
#include "app/dialogs/howtoremovegroupbox.h"
#include "app/dialogs/optionrow.h"
#include "app/dialogs/support_textdialogs.h"
#include "app/dialogs/textprocessingdialog.h"
#include "app/dialogs/whattoinsertgroupbox.h"
#include "app/dialogs/whattoremovegroupbox.h"
#include "app/dialogs/wheretoinsertgroupbox.h"
#include "app/model/extmimedata.h"
#include "app/model/mimedataentry.h"
#include "app/model/variantmimedataentry.h"
#include "app/operations/operationqueue.h"
#include "libcore/text/codepointstring.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/edits/contentassistlineedit.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/numbers/extspinbox.h"
#include "libtagging/model/tagitem.h"

namespace {

using T = TagItemType::Id;
const ModelDataType Title(T::Title);
const ModelDataType Artist(T::Artist);
const ModelDataType Track(T::TrackNumber);
// A file property rather than a tag field; dialogRuns() uses it as a column that text processing
// has to leave alone.
const ModelDataType FileName(FileProperty::fileName);

// A clipboard grid of texts, rows of columns.
ExtMimeData *grid(const QList<QStringList> &rows)
{
    // The width is taken from the first row, so the rows must be equally long. No rows give a grid
    // of 0 by 0.
    auto *entry = new MimeDataEntry(int(rows.size()), rows.isEmpty() ? 0 : int(rows.first().size()));
    // Slots are numbered row by row: for {a, b}, {c, d} the slots 0 to 3 hold a, b, c, d.
    int slot = 0;
    for (const QStringList &row : rows) {
        for (const QString &text : row)
            entry->setEntry(slot++, new VariantMimeDataEntry(text, 0));
    }
    return new ExtMimeData(entry);
}

void check(QRadioButton *button)
{
    // Clicks near the left edge, where the indicator sits. The default point is the centre, which
    // in a wide button with a short text can lie outside the part that reacts.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
    QVERIFY(button->isChecked());
}

} // namespace

// The four option boxes and the text processing dialog over a table: positions and ranges in
// code points, counters, clipboard grids, and one undo step per run.
class tst_TextProcessing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpDialogTests(); }

    void optionRow_data()
    {
        // Sentences with "%1" and "%2" become a row of a radio button, spin boxes and labels. The
        // text before the first placeholder belongs to the button, and the rest is split into
        // labels.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<QStringList>("widgets"); // the row after the radio button: "S<n>" spin, text label
        QTest::newRow("placeholder inside") << "after %1 characters"
                                            << "after" << QStringList{"S1", "characters"};
        // With nothing in front of the placeholder the button has an empty text.
        QTest::newRow("placeholder first") << "%1 characters from the start"
                                           << "" << QStringList{"S1", "characters from the start"};
        QTest::newRow("second before first") << "from %2 back to %1"
                                             << "from" << QStringList{"S2", "back to", "S1"};
        QTest::newRow("no placeholder") << "at the end"
                                        << "at the end" << QStringList{};
        // A percent sign followed by a letter is no placeholder, so the sentence stays whole on
        // the button and no spin box is made.
        QTest::newRow("percent word is text") << "100%done %x"
                                              << "100%done %x" << QStringList{};
    }
    void optionRow()
    {
        QFETCH(QString, text);
        QFETCH(QString, buttonText);
        QFETCH(QStringList, widgets);
        QWidget box;
        auto *layout = new QVBoxLayout(&box);
        // Filled by createOptionRow(); its order is checked at the end against the placeholder
        // numbers.
        QList<ExtSpinBox *> spinBoxes;
        QRadioButton *button = createOptionRow(layout, text, spinBoxes);
        QCOMPARE(button->text(), buttonText);
        auto *row = qobject_cast<QHBoxLayout *>(layout->itemAt(0)->layout());
        QVERIFY(row);
        QStringList seen;
        QMap<int, ExtSpinBox *> byNumber;
        // Item 0 is the radio button, so widget i corresponds to entry i - 1 of the expected list.
        for (int i = 1; i < row->count(); ++i) {
            QWidget *widget = row->itemAt(i)->widget();
            if (auto *spin = qobject_cast<ExtSpinBox *>(widget)) {
                // A spin box does not reveal its placeholder, so the number is taken from the
                // expected entry at the same place: "S2" gives 2. A label there gives 0 or another
                // mismatch in the comparison below.
                const int n = widgets.at(i - 1).mid(1).toInt();
                byNumber.insert(n, spin);
                seen.append(QStringLiteral("S%1").arg(n));
                QCOMPARE(spin->minimum(), 1);
                QCOMPARE(spin->value(), 1);
            } else {
                seen.append(qobject_cast<QLabel *>(widget)->text());
            }
        }
        QCOMPARE(seen, widgets);
        // The map is sorted by number. For "from %2 back to %1" the row shows S2 first, yet the
        // list must hold the box of "%1" before that of "%2".
        QCOMPARE(spinBoxes, byNumber.values()); // "%1" first, whatever the sentence order
    }

    // Insert positions and removal ranges over code points: a surrogate pair counts once.
    void positionsAndRanges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("where"); // row of the where-to-insert box
        QTest::addColumn<int>("whereCount");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("what"); // row of the what-to-remove box
        QTest::addColumn<int>("p1");
        QTest::addColumn<int>("p2");
        QTest::addColumn<QString>("range"); // the covered code points
        // Each row joins two independent checks: the first three numbers belong to the insert
        // position, the next three to the range to remove.
        QTest::newRow("start, all") << "abcdefg" << 0 << 1 << 0 << 0 << 1 << 1 << "abcdefg";
        // Counts beyond the text are cut to its length: after 3 in "ab" becomes position 2, and
        // the first 10 are both characters.
        QTest::newRow("after 3 of 2 appends") << "ab" << 1 << 3 << 2 << 1 << 10 << 1 << "ab";
        // Position 3 - 2 = 1, counted back from the end; the last 5 of three characters are the
        // whole text.
        QTest::newRow("before 2 from end, last 5 of 3") << "abc" << 2 << 2 << 1 << 2 << 5 << 1 << "abc";
        // 3 - 9 would be negative, so the position stops at 0.
        QTest::newRow("before more than the text") << "abc" << 2 << 9 << 0 << 2 << 1 << 1 << "c";
        // The two ends may be given in either order. Characters 5 and 2, counted from 1 and both
        // included, cover "bcde".
        QTest::newRow("end, from-start 5 and 2") << "abcdefg" << 3 << 1 << 7 << 3 << 5 << 2 << "bcde";
        // Counted from the end, 1 is the last character and 2 the one before it, so the range is
        // "fg".
        QTest::newRow("from-end 1 and 2") << "abcdefg" << 3 << 1 << 7 << 4 << 1 << 2 << "fg";
        // A range wholly outside the text is empty; it is not moved to the nearest character.
        QTest::newRow("from-start past the end") << "abc" << 0 << 1 << 0 << 3 << 5 << 9 << "";
        QTest::newRow("from-end past the start") << "abc" << 0 << 1 << 0 << 4 << 7 << 9 << "";
        // The text has five UTF-16 units but three code points. Position 1 lies behind the first
        // pair, and character 2 is the whole second pair, never half of one.
        QTest::newRow("surrogate pairs")
            << "\U0001F3B5\U0001F3B6x" << 1 << 1 << 1 << 3 << 2 << 2 << "\U0001F3B6";
        QTest::newRow("first of pairs")
            << "\U0001F3B5\U0001F3B6x" << 2 << 1 << 2 << 1 << 1 << 1 << "\U0001F3B5";
    }
    void positionsAndRanges()
    {
        QFETCH(QString, text);
        QFETCH(int, where);
        QFETCH(int, whereCount);
        QFETCH(int, position);
        QFETCH(int, what);
        QFETCH(int, p1);
        QFETCH(int, p2);
        QFETCH(QString, range);
        WhereToInsertGroupBox whereBox;
        // The order of this list gives the "where" numbers in the data their meaning, as the list
        // further down does for "what".
        const QList<QRadioButton *> whereButtons{whereBox.startButton, whereBox.afterFromStartButton,
                                                 whereBox.beforeFromEndButton, whereBox.endButton};
        whereButtons.at(where)->setChecked(true);
        // Both counts are set, whichever button is checked, so a position computed from the wrong
        // row's spin box would show up.
        whereBox.fromStartSpinBox->setValue(whereCount);
        whereBox.fromEndSpinBox->setValue(whereCount);
        QCOMPARE(whereBox.position(text), position);

        WhatToRemoveGroupBox whatBox;
        const QList<QRadioButton *> whatButtons{whatBox.allButton, whatBox.firstButton, whatBox.lastButton,
                                                whatBox.fromStartButton, whatBox.fromEndButton};
        whatButtons.at(what)->setChecked(true);
        whatBox.firstSpinBox->setValue(p1);
        whatBox.lastSpinBox->setValue(p1);
        whatBox.fromStartSpinBox1->setValue(p1);
        whatBox.fromStartSpinBox2->setValue(p2);
        whatBox.fromEndSpinBox1->setValue(p1);
        whatBox.fromEndSpinBox2->setValue(p2);
        // The end is exclusive: "bcde" in "abcdefg" is 1 to 5, and b - a is its length of 4.
        const int a = whatBox.rangeStart(text), b = whatBox.rangeEnd(text);
        // Also holds for ranges outside the text, where the two are equal and the length is 0.
        QVERIFY(a <= b);
        QCOMPARE(midCodePoints(text, a, b - a), range);
    }

    // Only the checked row's spin boxes take input; the box reports each choice.
    void enabledSpinBoxes()
    {
        WhatToRemoveGroupBox box;
        box.show();
        // A row is disabled from the start when its button is not the chosen one, not just after
        // the first click.
        QVERIFY(!box.firstSpinBox->isEnabled());
        check(box.fromEndButton);
        QVERIFY(box.fromEndSpinBox1->isEnabled() && box.fromEndSpinBox2->isEnabled());
        QVERIFY(!box.firstSpinBox->isEnabled() && !box.fromStartSpinBox1->isEnabled());

        WhatToInsertGroupBox insert;
        insert.show();
        QSignalSpy changed(&insert, &WhatToInsertGroupBox::insertModeChanged);
        QVERIFY(insert.textEdit->isEnabled() && !insert.counterStartSpinBox->isEnabled());
        check(insert.counterButton);
        // One click unchecks one button and checks another, but must be reported as a single
        // change.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!insert.textEdit->isEnabled() && insert.counterDigitsSpinBox->isEnabled());
        QCOMPARE(insert.counterDigitsSpinBox->value(), 2);
        // The start value may be negative down to the limit of int, which the counter tests with a
        // minus sign depend on.
        QCOMPARE(insert.counterStartSpinBox->minimum(), std::numeric_limits<int>::min());
    }

    void counter_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        // The number of digits is a minimum width filled with zeros; a longer number such as 10
        // with one digit is not shortened.
        QTest::newRow("padded") << qint64(1) << 2 << "01";
        QTest::newRow("wider than the digits") << qint64(10) << 1 << "10";
        QTest::newRow("zero") << qint64(0) << 3 << "000";
        // The zeros go between the sign and the number, and the sign does not count as a digit: -1
        // with two digits is "-01".
        QTest::newRow("negative: sign first") << qint64(-1) << 2 << "-01";
        QTest::newRow("negative wide") << qint64(-123) << 2 << "-123";
        // Start and step are ints, but a long run can leave their range, so the value is computed
        // and printed in 64 bits.
        QTest::newRow("beyond int") << qint64(-2147483648LL) - 5 << 1 << "-2147483653";
    }
    void counter()
    {
        QFETCH(qint64, value);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QCOMPARE(WhatToInsertGroupBox::counterText(value, digits), text);
    }

    // A grid smaller than the selection repeats; a single text fills every cell.
    void clipboardGrid()
    {
        // Rows wrap round: with two grid rows, table rows 0 to 3 read a, b, a, b.
        QScopedPointer<ExtMimeData> twoByOne(grid({{"a"}, {"b"}}));
        QStringList down;
        for (int row = 0; row < 4; ++row)
            down.append(WhatToInsertGroupBox::clipboardTextAt(twoByOne.data(), row, 0));
        QCOMPARE(down, (QStringList{"a", "b", "a", "b"}));
        QScopedPointer<ExtMimeData> wide(grid({{"a", "b", "c"}}));
        // Row 5 of a single row wraps to 0 and column 4 of three wraps to 1, which is "b".
        QCOMPARE(WhatToInsertGroupBox::clipboardTextAt(wide.data(), 5, 4), QStringLiteral("b"));
        // A plain entry outside a grid gives its text for each row and column asked for.
        QScopedPointer<ExtMimeData> leaf(new ExtMimeData(new VariantMimeDataEntry(QStringLiteral("x"), 0)));
        QCOMPARE(WhatToInsertGroupBox::clipboardTextAt(leaf.data(), 3, 2), QStringLiteral("x"));
        // No clipboard data gives an empty text, so callers need no null check of their own.
        QCOMPARE(WhatToInsertGroupBox::clipboardTextAt(nullptr, 0, 0), QString());
    }

    void validation_data()
    {
        QTest::addColumn<int>("choice");        // 3 clipboard, 4 counter
        QTest::addColumn<QString>("clipboard"); // "grid", "text", "image", "none"
        QTest::addColumn<QList<QRect>>("cells");
        QTest::addColumn<quint32>("error"); // 0 none
        // The rectangles are column, row, width, height: this one is column 0 over rows 0 to 2.
        const QList<QRect> column{QRect(0, 0, 1, 3)};
        const QList<QRect> twoColumns{QRect(0, 0, 2, 3)};
        // Three rows in the first column but one in the second, so the selected cells form no
        // rectangle.
        const QList<QRect> ragged{QRect(0, 0, 1, 3), QRect(1, 0, 1, 1)};
        // A single text repeats in each cell, so the shape of the selection does not matter; it
        // does for a grid.
        QTest::newRow("clipboard text") << 3 << "text" << ragged << 0u;
        QTest::newRow("clipboard empty") << 3 << "none" << column << quint32(NoClipboardTextTextId);
        QTest::newRow("clipboard image") << 3 << "image" << column << quint32(NoClipboardTextTextId);
        QTest::newRow("clipboard grid over a rectangle") << 3 << "grid" << twoColumns << 0u;
        QTest::newRow("clipboard grid over ragged cells")
            << 3 << "grid" << ragged << quint32(ClipboardNeedsRectangleTextId);
        QTest::newRow("counter down a column") << 4 << "none" << column << 0u;
        QTest::newRow("counter over two columns")
            << 4 << "none" << twoColumns << quint32(CounterNeedsColumnTextId);
        QTest::newRow("counter over ragged cells")
            << 4 << "none" << ragged << quint32(CounterNeedsColumnTextId);
        // An empty selection is no column either and gives the same message.
        QTest::newRow("counter without cells")
            << 4 << "none" << QList<QRect>{} << quint32(CounterNeedsColumnTextId);
    }
    void validation()
    {
        QFETCH(int, choice);
        QFETCH(QString, clipboard);
        QFETCH(QList<QRect>, cells);
        QFETCH(quint32, error);
        DialogTable table({Title, Artist}, {{}, {}, {}});
        QItemSelection selection;
        // The bottom and right of a QRect are inclusive, as are the corners of a selection range,
        // so a height of 3 from row 0 ends at row 2.
        for (const QRect &rect : cells)
            selection.append(QItemSelectionRange(table.view.model()->index(rect.top(), rect.left()),
                                                 table.view.model()->index(rect.bottom(), rect.right())));
        // Stays null for "none", the case of a clipboard without data.
        QScopedPointer<QMimeData> data;
        if (clipboard == "grid") {
            data.reset(grid({{"a", "b"}, {"c", "d"}}));
        } else if (clipboard == "text") {
            data.reset(new ExtMimeData(new VariantMimeDataEntry(QStringLiteral("x"), 0)));
        } else if (clipboard == "image") {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            // The image takes the way through the system clipboard and clipboardMimeData(), while
            // the other cases build their data directly.
            QApplication::clipboard()->setImage(image);
            data.reset(clipboardMimeData(nullptr));
            QVERIFY(data);
        }
        WhatToInsertGroupBox box;
        (choice == 3 ? box.clipboardButton : box.counterButton)->setChecked(true);
        // The clipboard contents are passed in as an argument, so the check follows the data given
        // here and not what the system clipboard happens to hold.
        const QList<ValidationMessage> messages = box.validate(selection, data.data());
        if (error == 0) {
            QVERIFY(messages.isEmpty());
        } else {
            // A single error is expected, with the text the user reads, compared by its id so that
            // the wording can change.
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.first().level, int(LogLevel::Error));
            QCOMPARE(messages.first().text, upperCaseFirst(textForId(error)));
        }
    }

    // The dialog over the table: every selected text cell processed, one undo step.
    void dialogRuns_data()
    {
        // The modes are 0 to insert, 1 to overwrite and 2 to remove. The setup is a list of steps
        // parted by blanks, each a name with optional values after a colon; dialogRuns() carries
        // them out from left to right.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QList<QRect>>("cells");
        QTest::addColumn<QStringList>("titles"); // expected titles of rows 0..2 after OK
        QTest::addColumn<bool>("applied");
        const QList<QRect> titles{QRect(0, 0, 1, 3)};
        // The position is found for each value: "ab" has two characters, so the text goes to its
        // end, while "abcdef" gets it after the third. The empty cell gains a value.
        QTest::newRow("insert text after 3 of a short value")
            << 0 << "text:XY after:3" << titles << QStringList{"abXY", "abcXYdef", "XY"} << true;
        QTest::newRow("insert counter 01 02 03")
            << 0 << "counter:1,1,2 start" << titles << QStringList{"01ab", "02abcdef", "03"} << true;
        // Start 0 and step -1 with two digits give 00, -01 and -02.
        QTest::newRow("insert negative counter")
            << 0 << "counter:0,-1,2 end" << titles << QStringList{"ab00", "abcdef-01", "-02"} << true;
        // The two rectangles cover rows 0 and 2, and the row in between stays untouched. Counting
        // starts afresh in each, so both get 5 instead of 5 and 6.
        QTest::newRow("counter restarts in a second rectangle")
            << 0 << "counter:5,1,1 end" << QList<QRect>{QRect(0, 0, 1, 1), QRect(0, 2, 1, 1)}
            << QStringList{"ab5", "abcdef", "5"} << true;
        // The covered part is replaced by the text as a whole: two characters give way to a single
        // "Z", and an empty value becomes "Z".
        QTest::newRow("overwrite the first 2")
            << 1 << "text:Z first:2" << titles << QStringList{"Z", "Zcdef", "Z"} << true;
        // The value stays empty, so there is no change and no undo step.
        QTest::newRow("overwrite empty with empty leaves no value")
            << 1 << "text: all" << QList<QRect>{QRect(0, 2, 1, 1)} << QStringList{"ab", "abcdef", ""}
            << false;
        QTest::newRow("remove the last 5 empties a short value")
            << 2 << "last:5" << titles << QStringList{"", "a", ""} << true;
        // Keeping turns the range round: what lies outside the first two characters is removed.
        QTest::newRow("keep the first 2")
            << 2 << "keep first:2" << titles << QStringList{"ab", "ab", ""} << true;
        QTest::newRow("nothing changes")
            << 2 << "fromstart:9,9" << titles << QStringList{"ab", "abcdef", ""} << false;
        // Columns 2 and 3 are the file name and the track number. Nothing in the selection can be
        // processed, so the run adds no undo step.
        QTest::newRow("file name and number cells untouched")
            << 0 << "text:X start" << QList<QRect>{QRect(2, 0, 2, 3)} << QStringList{"ab", "abcdef", ""}
            << false;
    }
    void dialogRuns()
    {
        QFETCH(int, mode);
        QFETCH(QString, setup);
        QFETCH(QList<QRect>, cells);
        QFETCH(QStringList, titles);
        QFETCH(bool, applied);
        DialogTable table({Title, Artist, FileName, Track},
                          {{{T::Title, "ab"}, {T::TrackNumber, 1}}, {{T::Title, "abcdef"}}, {}});
        table.select(cells);
        // Taken before the run, so that only steps added by the dialog are counted.
        const int undo = table.undoCount();
        TextProcessingDialog dialog(TextProcessingMode::Id(mode), *table.window.selection(),
                                    table.window.operationQueue());
        WhatToInsertGroupBox *insert = dialog.whatToInsertBox();
        // The names "start" and "all" have no branch below. They leave the dialog's initial choice
        // in place and make the test rows easier to read.
        for (const QString &step : setup.split(u' ')) {
            const QString name = step.section(u':', 0, 0);
            const QStringList args = step.section(u':', 1).split(u',');
            if (name == "text") {
                insert->textEdit->setText(args.value(0));
            } else if (name == "counter") {
                insert->counterButton->setChecked(true);
                insert->counterStartSpinBox->setValue(args.at(0).toInt());
                insert->counterStepSpinBox->setValue(args.at(1).toInt());
                insert->counterDigitsSpinBox->setValue(args.at(2).toInt());
            } else if (name == "after") {
                dialog.whereToInsertBox()->afterFromStartButton->setChecked(true);
                dialog.whereToInsertBox()->fromStartSpinBox->setValue(args.at(0).toInt());
            } else if (name == "end") {
                dialog.whereToInsertBox()->endButton->setChecked(true);
            } else if (name == "first") {
                dialog.whatToRemoveBox()->firstButton->setChecked(true);
                dialog.whatToRemoveBox()->firstSpinBox->setValue(args.at(0).toInt());
            } else if (name == "last") {
                dialog.whatToRemoveBox()->lastButton->setChecked(true);
                dialog.whatToRemoveBox()->lastSpinBox->setValue(args.at(0).toInt());
            } else if (name == "fromstart") {
                dialog.whatToRemoveBox()->fromStartButton->setChecked(true);
                dialog.whatToRemoveBox()->fromStartSpinBox1->setValue(args.at(0).toInt());
                dialog.whatToRemoveBox()->fromStartSpinBox2->setValue(args.at(1).toInt());
            } else if (name == "keep") {
                dialog.howToRemoveBox()->keepButton->setChecked(true);
            }
        }
        // Calls accept() directly, so the run does not depend on finding and clicking the button.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QStringList seen;
        for (int row = 0; row < 3; ++row)
            seen.append(table.cell(row, 0).toString());
        QCOMPARE(seen, titles);
        // However many cells a run changes, it adds one undo step, and none if no cell changes.
        QCOMPARE(table.undoCount(), undo + (applied ? 1 : 0));
        // A single undo has to bring back both filled titles, which shows that the cells were
        // written as one step.
        if (applied) {
            table.window.operationQueue()->undo();
            QCOMPARE(table.cell(0, 0).toString(), QStringLiteral("ab"));
            QCOMPARE(table.cell(1, 0).toString(), QStringLiteral("abcdef"));
        }
        // The track number in the first row must survive each run, including the one that selects
        // its column.
        QCOMPARE(table.cell(0, 3).toInt(), 1);
    }

    // Every value of a multi-value cell gets the same row offset.
    void multiValueCell()
    {
        // The first cell holds two artists, so counting by value would give 1, 2, 3 where counting
        // by row gives 1, 1, 2.
        DialogTable table({Artist}, {{{T::Artist, "A"}, {T::Artist, "B"}}, {{T::Artist, "C"}}});
        table.select({QRect(0, 0, 1, 2)});
        TextProcessingDialog dialog(TextProcessingMode::Insert, *table.window.selection(),
                                    table.window.operationQueue());
        dialog.whatToInsertBox()->counterButton->setChecked(true);
        // The default of two digits would give "A01".
        dialog.whatToInsertBox()->counterDigitsSpinBox->setValue(1);
        dialog.whereToInsertBox()->endButton->setChecked(true);
        dialog.accept();
        QCOMPARE(table.texts(T::Artist, 0), (QStringList{"A1", "B1"}));
        QCOMPARE(table.texts(T::Artist, 1), (QStringList{"C2"}));
    }

    // Clipboard text gets a blank on each side where it meets a word (the second value begins
    // with a blank of its own).
    void clipboardInsertion_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("titles");
        // The text goes in after the first character. "ab" needs a blank on both sides; " b"
        // already has one on the left; "a" ends there, so nothing is added on the right.
        QTest::newRow("blank added on both sides") << "x" << QStringList{"a x b", " x b", "a x"};
        // The blank that comes with the text serves as the right one in "a x b" and is not
        // doubled. At the end of "a" it is kept, not trimmed.
        QTest::newRow("own trailing blank kept") << "x " << QStringList{"a x b", " x b", "a x "};
        // Lines of plain text act as a grid of one column, so each row takes the next line.
        QTest::newRow("grid down the rows") << "1\n2\n3" << QStringList{"a 1 b", " 2 b", "a 3"};
    }
    void clipboardInsertion()
    {
        QFETCH(QString, clipboard);
        QFETCH(QStringList, titles);
        DialogTable table({Title}, {{{T::Title, "ab"}}, {{T::Title, " b"}}, {{T::Title, "a"}}});
        table.select({QRect(0, 0, 1, 3)});
        // Set before the dialog is created, so the dialog finds this text on the system clipboard.
        QApplication::clipboard()->setText(clipboard);
        TextProcessingDialog dialog(TextProcessingMode::Insert, *table.window.selection(),
                                    table.window.operationQueue());
        dialog.whatToInsertBox()->clipboardButton->setChecked(true);
        dialog.whereToInsertBox()->afterFromStartButton->setChecked(true);
        // Brings the dialog up to date with the choices set in code before it is asked whether
        // they are valid.
        dialog.updateGui();
        QVERIFY(dialog.validate().valid);
        dialog.accept();
        QStringList seen;
        for (int row = 0; row < 3; ++row)
            seen.append(table.cell(row, 0).toString());
        QCOMPARE(seen, titles);
    }

    // An advanced pattern is evaluated for each file.
    void patternInsertion()
    {
        DialogTable table({Title, Artist}, {{{T::Title, "ab"}, {T::Artist, "Air"}}, {{T::Title, "cd"}}});
        table.select({QRect(0, 0, 1, 2)});
        TextProcessingDialog dialog(TextProcessingMode::Insert, *table.window.selection(),
                                    table.window.operationQueue());
        dialog.whatToInsertBox()->advancedPatternButton->setChecked(true);
        // The brackets make their content depend on the field inside. The second file has no
        // artist, so the " - " goes as well and "cd" stays as it is.
        dialog.whatToInsertBox()->advancedPatternEditor->lineEdits().first()->setText(
            QStringLiteral("[%artist% - ]"));
        dialog.accept();
        QCOMPARE(table.cell(0, 0).toString(), QStringLiteral("Air - ab"));
        QCOMPARE(table.cell(1, 0).toString(), QStringLiteral("cd"));
    }

    // Validation errors disable OK; a pattern that does not parse inserts nothing but lets OK run.
    void dialogValidation()
    {
        DialogTable table({Title, Artist}, {{{T::Title, "ab"}}, {{T::Title, "cd"}}});
        // Two columns are selected, which is fine for a text but not for a counter; this makes the
        // counter choice invalid further down.
        table.select({QRect(0, 0, 2, 2)});
        TextProcessingDialog dialog(TextProcessingMode::Insert, *table.window.selection(),
                                    table.window.operationQueue());
        dialog.show();
        QPushButton *ok = nullptr;
        for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
            // The button is found by its caption, since the dialog offers no accessor used here.
            if (button->text() == upperCaseFirst(textForId(CommonDialogOkTextId)))
                ok = button;
        }
        QVERIFY(ok);
        QVERIFY(ok->isEnabled());
        // OK must react to the click at once, without an attempt to accept.
        check(dialog.whatToInsertBox()->counterButton);
        QVERIFY(!ok->isEnabled());
        // Leaving the invalid choice enables OK again, so the error belongs to the current choice
        // and does not stick.
        check(dialog.whatToInsertBox()->advancedPatternButton);
        QVERIFY(ok->isEnabled());
        dialog.whatToInsertBox()->advancedPatternEditor->lineEdits().first()->setText(QStringLiteral("$if("));
        // Clicks the real button instead of calling accept(): a disabled button would ignore the
        // click and the dialog would not be accepted.
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(table.cell(0, 0).toString(), QStringLiteral("ab"));
    }
};

// The tests need a full application with a clipboard and widgets, which this macro creates in
// main(). The moc output follows for the class above, which is declared in a source file.
QTEST_MAIN(tst_TextProcessing)
#include "tst_textprocessing.moc"
