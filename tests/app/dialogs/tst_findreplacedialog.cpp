/*
 * Checks the find and replace dialog against a small table of four files, both through its public
 * controls and through the options object behind them. Each test builds a fresh Fixture, so no
 * selection, query or undo step passes from one test to the next. Control runs from simulated
 * clicks and keys to the dialog, which gives the search handler a query; the handler then moves
 * the selection or edits the cells, and the tests read the outcome back from the table. The query
 * tests skip the dialog and feed the handler straight from a FindReplaceOptions. Positions appear
 * as "row:column" in the query data but as QPoint(column, row) in the stepping tests.
 */
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/dialogs/findreplacedialog.h"
#include "app/dialogs/findreplacequery.h"
#include "app/dialogs/support_textdialogs.h"
#include "app/operations/operationqueue.h"
#include "app/search/searchhandler.h"
#include "app/search/searchquery.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/edits/contentassistlineedit.h"
#include "libtagging/model/tagitem.h"

namespace {

using T = TagItemType::Id;
const ModelDataType Title(T::Title);
const ModelDataType Artist(T::Artist);
const ModelDataType Track(T::TrackNumber);
const ModelDataType Artwork(T::Artwork);

void click(QAbstractButton *button)
{
    // Clicks near the left edge at half height, where the indicator is. A check box or radio
    // button stretched by its layout reacts only over its indicator and label, so the default
    // click in the centre could miss it.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
}

// Four files: titles "AC/DC Live", "acdc", "Back in Black", "a.b and ab"; artists "x 0" ...
struct Fixture {
    // Declared first because the handler and the dialog below are initialised from it, and members
    // are destroyed in reverse order, so the table outlives the dialog. The columns are 0 title, 1
    // artist, 2 track number and 3 artwork: cell "1:2" is the track number 12.
    DialogTable table{{Title, Artist, Track, Artwork},
                      {{{T::Title, "AC/DC Live"}, {T::Artist, "x 0"}, {T::TrackNumber, 3}},
                       {{T::Title, "acdc"}, {T::Artist, "x 1"}, {T::TrackNumber, 12}},
                       {{T::Title, "Back in Black"}, {T::Artist, "x 2"}, {T::TrackNumber, 20}},
                       {{T::Title, "a.b and ab"}, {T::Artist, "x 3"}, {T::TrackNumber, 7}}}};
    SearchHandler &handler = *table.window.searchHandler();
    FindReplaceDialog dialog{table.window.model(), &handler};

    QStringList titles() const
    {
        QStringList result;
        // The row count is fixed at the four files of the table and has to change with it.
        for (int row = 0; row < 4; ++row)
            result.append(table.cell(row, 0).toString());
        return result;
    }
    QPoint current() const
    {
        const QModelIndex index = table.view.currentIndex();
        // The column is x and the row is y, so QPoint(0, 2) means the title of the third file.
        // With no current cell this gives (-1, -1).
        return QPoint(index.column(), index.row());
    }
};

} // namespace

// The dialog builds the search handler's queries from its controls; the handler finds and
// replaces through the undo queue.
class tst_FindReplaceDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other slots, so the shared set-up is in place before any
    // Fixture is built.
    void initTestCase() { setUpDialogTests(); }

    // Which cells a query from the options finds, over the titles and track numbers.
    void queries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flags"); // c case, w whole words, * wildcards, r expression
        // Index of the comparison: in these rows 0 is "contains", 1 is "equals" and 6 is "greater
        // than".
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("found"); // cells "row:column"
        // "AC/DC Live" is not found, since its slash interrupts the text; only the second title
        // contains it in one piece.
        QTest::newRow("plain, any case") << "acdc"
                                         << "" << 0 << "1:0";
        QTest::newRow("wildcard spans a slash") << "AC*DC"
                                                << "*" << 0 << "0:0 1:0";
        QTest::newRow("wildcard with case") << "AC*DC"
                                            << "*c" << 0 << "0:0";
        // "AC/DC Live" fits the wildcard only up to "DC"; the rest, " Live", rules it out when the
        // whole value has to match.
        QTest::newRow("wildcard equals needs all") << "AC*DC"
                                                   << "*" << 1 << "1:0";
        // With case respected, "acdc" and "a.b and ab" fail on their small first letter. The other
        // two start with A or B and end in e or k.
        QTest::newRow("expression") << "^[AB].*[ke]$"
                                    << "rc" << 0 << "0:0 2:0";
        QTest::newRow("whole word escapes the dot") << "a.b"
                                                    << "w" << 0 << "3:0";
        // "Bla" occurs only as the start of "Black", so no cell qualifies.
        QTest::newRow("whole word no partial") << "Bla"
                                               << "w" << 0 << "";
        // Track numbers compare by value: of 3, 12, 20 and 7 only 20 is greater than 12. Compared
        // as text, "3" and "7" would also come after "12". The titles stay out of a numeric
        // ordering.
        QTest::newRow("number greater than") << "12"
                                             << "" << 6 << "2:2";
        QTest::newRow("number as text when equal") << "12"
                                                   << "" << 1 << "1:2";
        // The value does not fit into 64 bits, so the ordering is one of text. The titles start
        // with letters, which sort after "9", and all four are found; no track number is.
        QTest::newRow("too large a number is text") << "99999999999999999999"
                                                    << "" << 6 << "0:0 1:0 2:0 3:0";
        // These are the Arabic-Indic digits one and two. Read as the number 12 they would find the
        // 20 in cell 2:2; as text they sort after Latin letters, so nothing is greater.
        QTest::newRow("Unicode digits") << "\u0661\u0662"
                                        << "" << 6 << "";
    }
    void queries()
    {
        QFETCH(QString, text);
        QFETCH(QString, flags);
        QFETCH(int, op);
        QFETCH(QString, found);
        Fixture f;
        FindReplaceOptions options;
        options.findText = text;
        options.matchCase = flags.contains(u'c');
        options.wholeWords = flags.contains(u'w');
        options.wildcards = flags.contains(u'*');
        options.regularExpression = flags.contains(u'r');
        options.comparisonOperator = op;
        // The artist column is left out on purpose: "x 0" and its like would add further cells to
        // the text orderings.
        options.dataTypes = {Title, Track};
        QVERIFY(options.validate().valid);
        f.handler.setQuery(
            options.buildQuery(f.table.window.model(), AudioFileSelection(), nullptr, nullptr));
        f.handler.findAll();
        // The results are read by way of the view's selection, so they have to be selected first.
        f.handler.selectAllResults();
        QStringList cells;
        for (const QModelIndex &index : f.table.view.selectionModel()->selectedIndexes())
            cells.append(QStringLiteral("%1:%2").arg(index.row()).arg(index.column()));
        // The selection model promises no order. Sorting as text is enough here because rows and
        // columns have one digit each.
        cells.sort();
        QCOMPARE(cells.join(u' '), found);
        QVERIFY(!f.handler.query()->hasReplacement());
    }

    // Wildcards and expressions exclude each other (the box just clicked wins); both turn off
    // whole words and the orderings, whose choice falls back to "contains".
    void exclusiveOptions()
    {
        Fixture f;
        f.dialog.show();
        // An ordering is chosen first so that turning on the expression has something to take
        // back.
        click(f.dialog.comparisonButtons.at(7));
        click(f.dialog.regularExpressionBox);
        QVERIFY(!f.dialog.wholeWordsBox->isEnabled());
        QVERIFY(!f.dialog.comparisonButtons.at(7)->isEnabled());
        QVERIFY(f.dialog.comparisonButtons.at(0)->isChecked());
        QVERIFY(f.dialog.findEdit->contentAssistPopup());
        click(f.dialog.wildcardsBox);
        QVERIFY(f.dialog.wildcardsBox->isChecked() && !f.dialog.regularExpressionBox->isChecked());
        QVERIFY(!f.dialog.findEdit->contentAssistPopup());
        // The same exclusion in the other direction: the expression box was the first one on and
        // now has to displace the wildcards.
        click(f.dialog.regularExpressionBox);
        QVERIFY(!f.dialog.wildcardsBox->isChecked() && f.dialog.regularExpressionBox->isChecked());
        // With neither option on, the controls that were disabled come back.
        click(f.dialog.regularExpressionBox);
        QVERIFY(f.dialog.wholeWordsBox->isEnabled() && f.dialog.comparisonButtons.at(7)->isEnabled());
    }

    // An empty search or an invalid expression is a message in the dialog and disables all
    // four commands; they never run.
    void validation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expression");
        QTest::addColumn<bool>("valid");
        // Text id of the expected message, 0 for none. A message does not by itself mean failure:
        // the valid expression comes with an information text.
        QTest::addColumn<quint32>("message");
        QTest::newRow("empty") << "" << false << false << quint32(EmptyFindTextTextId);
        QTest::newRow("invalid expression")
            << "(a" << true << false << quint32(InvalidRegularExpressionTextId);
        QTest::newRow("valid expression") << "(a)" << true << true << quint32(RegularExpressionInfoTextId);
        QTest::newRow("text") << "a" << false << true << 0u;
    }
    void validation()
    {
        QFETCH(QString, text);
        QFETCH(bool, expression);
        QFETCH(bool, valid);
        QFETCH(quint32, message);
        Fixture f;
        // Replace mode, so that the two replace buttons are checked in the mode they belong to.
        f.dialog.setFindMode(false);
        f.dialog.show();
        f.dialog.regularExpressionBox->setChecked(expression);
        f.dialog.replacementEdit->setText(QStringLiteral("Z"));
        // Starts from a valid text and then edits it by keyboard: Ctrl+A selects the "x", and the
        // next key overwrites or deletes it. The empty case therefore reaches the dialog as an
        // edit and not as its initial state.
        f.dialog.findEdit->setText(QStringLiteral("x"));
        QTest::keyClick(f.dialog.findEdit, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(f.dialog.findEdit, Qt::Key_Backspace);
        else
            QTest::keyClicks(f.dialog.findEdit, text);
        const ValidationResult result = f.dialog.validate();
        QCOMPARE(result.valid, valid);
        for (QPushButton *button :
             {f.dialog.findButton, f.dialog.findAllButton, f.dialog.replaceButton, f.dialog.replaceAllButton})
            QCOMPARE(button->isEnabled(), valid);
        // Only the part before the first "%" is compared, because the dialog's message has its
        // placeholders filled in. The first letter is raised to match the way the dialog shows it.
        const QString expected = upperCaseFirst(textForId(message)).section(u'%', 0, 0);
        // Without an expected id the list has to be empty; otherwise one matching message is
        // enough, whatever else is reported.
        bool seen = message == 0 && result.messages.isEmpty();
        for (const ValidationMessage &m : result.messages)
            seen = seen || (message != 0 && m.text.startsWith(expected));
        QVERIFY(seen);
        // Return bypasses the disabled buttons. For an invalid text the handler must still have no
        // query afterwards, and in no case may Return replace anything.
        QTest::keyClick(f.dialog.findEdit, Qt::Key_Return);
        QCOMPARE(f.titles().first(), QStringLiteral("AC/DC Live"));
        if (!valid)
            QVERIFY(!f.handler.query());
    }

    // Find next and previous (Return on the find edit presses Find) step through the matches
    // of the titles and select them.
    void findSteps()
    {
        Fixture f;
        f.dialog.show();
        // The letter occurs in the titles of rows 2 and 3. Row 2 holds it twice, yet the second
        // find goes on to row 3: the steps go by cell, not by occurrence.
        QTest::keyClicks(f.dialog.findEdit, QStringLiteral("b"));
        QTest::keyClick(f.dialog.findEdit, Qt::Key_Return);
        QCOMPARE(f.current(), QPoint(0, 2));
        QTest::keyClick(f.dialog.findEdit, Qt::Key_Return);
        QCOMPARE(f.current(), QPoint(0, 3));
        click(f.dialog.backwardButton);
        click(f.dialog.findButton);
        QCOMPARE(f.current(), QPoint(0, 2));
        // Wrapping is on at first, so this click turns it off for the rest of the test.
        click(f.dialog.wrapAroundBox);
        click(f.dialog.findButton);
        QCOMPARE(f.current(), QPoint(0, 2)); // nothing before it, and no wrapping
        click(f.dialog.forwardButton);
        // The first click moves from row 2 to row 3. The second finds nothing after it and leaves
        // the current cell alone.
        click(f.dialog.findButton);
        click(f.dialog.findButton);
        QCOMPARE(f.current(), QPoint(0, 3));
    }

    // Replace all over the selected files: one undo step, the count reported (0 too); the
    // selected scope becomes the previous scope after a find.
    void replaceAll()
    {
        Fixture f;
        // QRect takes column, row, width and height, so this selects the titles of rows 0 and 1.
        // "Back in Black" also matches "a*c" but lies outside and has to stay unchanged.
        f.table.select({QRect(0, 0, 1, 2)});
        f.dialog.setFindMode(false);
        f.dialog.show();
        QVERIFY(f.dialog.replaceAllButton->isVisible());
        click(f.dialog.scopeButtons.at(FindReplaceOptions::SelectedFiles));
        click(f.dialog.wildcardsBox);
        // The wildcard takes as much as it can: in "AC/DC Live" it covers "AC/DC" and leaves "Z
        // Live", and it covers "acdc" completely. A shortest match would give "Z/DC Live" and
        // "Zdc".
        QTest::keyClicks(f.dialog.findEdit, QStringLiteral("a*c"));
        QTest::keyClicks(f.dialog.replacementEdit, QStringLiteral("Z"));
        const int undo = f.table.undoCount();
        click(f.dialog.replaceAllButton);
        QCOMPARE(f.titles(), (QStringList{"Z Live", "Z", "Back in Black", "a.b and ab"}));
        // Two cells changed but only one step was added, so the single undo below restores both.
        QCOMPARE(f.table.undoCount(), undo + 1);
        QCOMPARE(f.table.window.informations.size(), 1);
        QVERIFY(f.table.window.informations.last().startsWith(QStringLiteral("2 ")));
        QVERIFY(f.dialog.isVisible());
        f.table.window.operationQueue()->undo();
        QCOMPARE(f.titles().mid(0, 2), (QStringList{"AC/DC Live", "acdc"}));

        f.dialog.findEdit->setText(QStringLiteral("nothing*here"));
        click(f.dialog.replaceAllButton);
        QCOMPARE(f.table.undoCount(), undo); // the undone step went to the redo side
        QVERIFY(f.table.window.informations.last().startsWith(QStringLiteral("0 ")));

        // The scope's following of the selection and of the query is the main window's wiring,
        // tested there.
        f.table.select({QRect(0, 0, 1, 2)});
        f.dialog.updateGui();
        click(f.dialog.scopeButtons.at(FindReplaceOptions::SelectedFiles));
        // With wildcards still on, this matches any text, so only the scope can keep the finds
        // within the first two rows.
        f.dialog.findEdit->setText(QStringLiteral("*"));
        click(f.dialog.findButton);
        // A find moves the selection to its match. Staying on the selected files would shrink the
        // scope to that one file, so the dialog switches to the scope of the find just made.
        QVERIFY(f.dialog.scopeButtons.at(FindReplaceOptions::PreviousScope)->isChecked());
        QVERIFY(!f.dialog.dataTypeComboBox->isEnabled());
        click(f.dialog.findButton);
        click(f.dialog.findButton);
        QVERIFY(f.current().y() < 2); // still within the files selected at the first find
    }

    // The column list offers textual columns; find mode carries no replacement text.
    void columnsAndModes()
    {
        Fixture f;
        f.dialog.show();
        // The artwork column is in the table but is not offered.
        QCOMPARE(f.dialog.offeredDataTypes(), (QList<ModelDataType>{Title, Artist, Track}));
        // Three data types and one more entry ahead of them, which is why index 2 below is the
        // artist and not the track number.
        QCOMPARE(f.dialog.dataTypeComboBox->count(), 4);
        QVERIFY(!f.dialog.replacementEdit->isVisible() && !f.dialog.replaceButton->isVisible());
        f.dialog.replacementEdit->setText(QStringLiteral("Z"));
        f.dialog.findEdit->setText(QStringLiteral("x"));
        f.dialog.dataTypeComboBox->setCurrentIndex(2);
        // The caller owns the query that buildQuery returns; the scoped pointer deletes it, also
        // when it is reset to the second one.
        QScopedPointer<SearchQuery> query(f.dialog.buildQuery(nullptr));
        QVERIFY(!query->hasReplacement());
        QCOMPARE(query->scope().dataTypes(), QList<ModelDataType>{Artist});
        f.dialog.replaceModeAction->trigger();
        QVERIFY(!f.dialog.isFindMode());
        QCOMPARE(f.dialog.windowTitle(), f.dialog.replaceModeAction->text());
        QVERIFY(f.dialog.replacementEdit->isVisible());
        // The replacement text entered in find mode was kept, and it enters the query once the
        // mode changes.
        query.reset(f.dialog.buildQuery(nullptr));
        QCOMPARE(query->replacementText(), QStringLiteral("Z"));
        // Find all closes the dialog, whereas replace all leaves it open. The text "x" in the
        // artist column matches "x 0" to "x 3", hence four results.
        click(f.dialog.findAllButton);
        QVERIFY(!f.dialog.isVisible());
        QCOMPARE(f.handler.resultCount(), 4);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file has to be included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_FindReplaceDialog)
#include "tst_findreplacedialog.moc"
