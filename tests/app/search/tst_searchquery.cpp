/*
 * Checks text and number searching over a table of audio files: pattern matching, the cells a
 * scope walks, stepping through hits, and replacing. Most table tests follow one path: a Table
 * fills a store and shows it through a model and a proxy, a SearchScope over the proxy picks
 * cells, and a SearchQuery combines a pattern or number, that scope and an operator. Running the
 * query fills a result of entries; replacing only fills a ModelUpdateOperation, and apply() then
 * writes it to the tags. Pure matching tests skip the table and hand text straight to matchCell().
 * Functions ending in _data supply the rows for the test of the same name.
 */
#include <QTest>

#include "app/model/audiofilemodel.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/audiofileproxymodel.h"
#include "app/model/support_model.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/modelremoveoperation.h"
#include "app/operations/modelupdateoperation.h"
#include "app/search/searchquery.h"
#include "app/search/searchresult.h"
#include "libcore/util/partialdatetime.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"

namespace {

// Shorthand for the columns used below. FileName is built from a file property and the others from
// tag item types, a difference that replaceOnlyTagItems() depends on.
const ModelDataType Title(TagItemType::Title);
const ModelDataType Artist(TagItemType::Artist);
const ModelDataType Album(TagItemType::Album);
const ModelDataType TrackNumber(TagItemType::TrackNumber);
const ModelDataType FileName(FileProperty::fileName);

// A small in-memory table for one test. The member order matters: the model takes the address of
// the store and the proxy that of the model, so each must be constructed after, and destroyed
// before, the one it points to.
struct Table {
    AudioFileModelData store;
    AudioFileModel model{&store};
    AudioFileProxyModel proxy{&model};
    AudioFileFactory factory;
    // The files in creation order, so an index here is the original row number. remove() does not
    // shorten this list; once the store has released a file, its pointer here may only be
    // compared, not followed.
    QList<AudioFile *> files;

    // Each inner list is one file, given as pairs of item type and value. Repeating a type within
    // a file gives that cell several values, as severalValuesOfACell() does with Artist.
    explicit Table(const QList<QList<QPair<int, QVariant>>> &rows,
                   const QList<ModelDataType> &columns = {Title, Artist, Album})
    {
        model.setDataTypes(columns);
        // The generated names f0.mp3, f1.mp3 and so on are part of the test data: scopeModes() and
        // replaceOnlyTagItems() compare or search them.
        for (int i = 0; i < rows.size(); ++i)
            files.append(factory.create(QStringLiteral("f%1.mp3").arg(i), rows.at(i)));
        // The braces are needed: with round brackets C++ would read this as the declaration of a
        // function with a parameter named proxy.
        ModelInsertOperation insert{AudioFileSelection(&proxy)};
        insert.files = files;
        insert.apply();
        // Rows in the order given.
        store.setDisplayedFiles(files);
    }

    // Reads the cell through SearchScope's own function, so expectations are compared with the
    // text as the search code reads it.
    QString text(AudioFile *file, const ModelDataType &type)
    {
        return SearchScope::cellText(&proxy, file, type);
    }

    // Takes the file out of the table but does not delete it. Tests that need it gone from memory
    // call store.releaseUnusedAudioFiles() afterwards.
    void remove(AudioFile *file)
    {
        ModelRemoveOperation remove{AudioFileSelection(&proxy)};
        remove.files = {file};
        remove.apply();
    }
};

// Builds a scope over every loaded file, including those not displayed. An empty type list means
// all columns of the model.
SearchScope allFiles(IAudioFileModel *model, const QList<ModelDataType> &types = {})
{
    SearchScope scope(model);
    scope.setAllFiles(types);
    return scope;
}

// Makes a row with just a title, for tests where the other tag items do not matter.
QList<QPair<int, QVariant>> titled(const QString &title)
{
    return {{TagItemType::Title, title}};
}

using Matches = QList<QList<qsizetype>>; // {position, length} pairs

// Reduces matches to position and length so that they can be compared with literals in the data
// rows; captured texts are dropped.
Matches spans(const QList<SearchMatch> &matches)
{
    Matches result;
    for (const SearchMatch &m : matches)
        result.append({m.position, m.length});
    return result;
}

} // namespace

// Lets addColumn and QFETCH carry Matches in a QVariant. The macro specialises a Qt template, so
// it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Matches)

class tst_SearchQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot once, before the first test function, so the model texts are loaded
    // before any table is built.
    void initTestCase() { loadModelTexts(); }

    // Each row says whether the wildcard covers the entire text. An expected false allows a
    // partial match as well as none.
    void wildcardTranslation_data()
    {
        QTest::addColumn<QString>("wildcard");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matchesWhole");
        QTest::newRow("star spans a slash") << "AC*DC"
                                            << "AC/DC" << true;
        QTest::newRow("star spans a line feed") << "a*b"
                                                << "a\nb" << true;
        QTest::newRow("question mark") << "a?c"
                                       << "abc" << true;
        // One question mark takes exactly one character, so the two letters between a and c in
        // "abbc" are too many.
        QTest::newRow("question mark is one character") << "a?c"
                                                        << "abbc" << false;
        QTest::newRow("set") << "[bc]at"
                             << "cat" << true;
        QTest::newRow("negated set") << "[!bc]at"
                                     << "cat" << false;
        // A closing bracket directly after the opening one is a member of the set, and the next
        // one ends it, so this pattern matches a single "]".
        QTest::newRow("bracket first in set") << "[]]"
                                              << "]" << true;
        // With no closing bracket there is no set, and the pattern must still be valid rather than
        // be rejected.
        QTest::newRow("unclosed bracket is literal") << "a[b"
                                                     << "a[b" << true;
        QTest::newRow("regex characters are literal") << "a.b+(c)"
                                                      << "a.b+(c)" << true;
        QTest::newRow("dot is not any character") << "a.b"
                                                  << "axb" << false;
        QTest::newRow("backslash is literal") << "a\\b"
                                              << "a\\b" << true;
    }
    void wildcardTranslation()
    {
        QFETCH(QString, wildcard);
        QFETCH(QString, text);
        QFETCH(bool, matchesWhole);
        const SearchPattern pattern(wildcard, SearchPattern::Wildcard, Qt::CaseSensitive);
        QVERIFY(pattern.isValid());
        const SearchMatch m = pattern.indexIn(text, 0);
        // Both conditions are needed: a match that starts at 0 but stops early, or one that starts
        // later, does not cover the whole text.
        QCOMPARE(m.position == 0 && m.length == text.size(), matchesWhole);
    }

    // The op column holds the operator as a plain number: 0 contains, 1 equals, 2 not equals, 3
    // starts with, 4 ends with, 5 less, 6 greater, 7 less or equal, 8 greater or equal. Expected
    // spans count from 0 in QString characters.
    void matchText_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("syntax");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Matches>("expected");
        // Held as int because the syntax column is an int; matchText() casts the value back to the
        // enum.
        const int F = SearchPattern::FixedString, W = SearchPattern::Wildcard,
                  R = SearchPattern::RegularExpression;
        // The run "xx" is taken first, as {0, 2}. At 2 the pattern matches nothing before the "a",
        // so the search moves on one character and finds one more empty match at 3, the end.
        QTest::newRow("contains: zero-length matches step on to the end")
            << "x*" << R << true << 0 << "xxa" << Matches{{0, 2}, {2, 0}, {3, 0}};
        QTest::newRow("contains: zero-length match after the last character")
            << "x*" << R << true << 0 << "abc" << Matches{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
        // Here the last match has a length and reaches the end of the text, so no empty match at 3
        // follows it. In the "xxa" row the match before the end was empty, which is why the end
        // counted there.
        QTest::newRow("contains: a match ending the text is the last")
            << "c*" << R << true << 0 << "abc" << Matches{{0, 0}, {1, 0}, {2, 1}};
        QTest::newRow("contains: end anchor once") << "$" << R << true << 0 << "abc" << Matches{{3, 0}};
        // The pattern could match an empty string, but contains reports nothing in an empty cell.
        // Equals differs: an empty pattern on empty text gives {0, 0}.
        QTest::newRow("contains: empty text never matches") << "x*" << R << true << 0 << "" << Matches{};
        QTest::newRow("contains: every match") << "a" << F << true << 0 << "aXa" << Matches{{0, 1}, {2, 1}};
        QTest::newRow("contains: case insensitive") << "A" << F << false << 0 << "xa" << Matches{{1, 1}};
        QTest::newRow("contains: case sensitive") << "A" << F << true << 0 << "xa" << Matches{};
        // Letters outside ASCII must count as word characters. The space at 1 separates the two
        // matches.
        QTest::newRow("contains: unicode word class")
            << "\\w+" << R << true << 0 << "é ß" << Matches{{0, 1}, {2, 1}};
        QTest::newRow("equals: empty pattern, empty text") << "" << F << true << 1 << "" << Matches{{0, 0}};
        QTest::newRow("equals: empty pattern, text") << "" << F << true << 1 << "a" << Matches{};
        QTest::newRow("equals: prefix only") << "ab" << F << true << 1 << "abc" << Matches{};
        QTest::newRow("equals: wildcard") << "A*" << W << true << 1 << "AC/DC" << Matches{{0, 5}};
        // Not equals has no matching part to point at, so the whole text is reported as one span,
        // here {0, 3}.
        QTest::newRow("not equals: empty pattern, text") << "" << F << true << 2 << "abc" << Matches{{0, 3}};
        QTest::newRow("not equals: empty pattern, empty text") << "" << F << true << 2 << "" << Matches{};
        QTest::newRow("starts with") << "ab" << F << true << 3 << "abab" << Matches{{0, 2}};
        QTest::newRow("starts with: later only") << "b" << F << true << 3 << "abab" << Matches{};
        // The pattern also occurs at 0, but only the occurrence that touches the end counts, so
        // the span starts at 2.
        QTest::newRow("ends with: last occurrence") << "ab" << F << true << 4 << "abab" << Matches{{2, 2}};
        // The match is the longest one reaching the end, all three letters from 1, and not just
        // the final "b".
        QTest::newRow("ends with: regex") << "b+" << R << true << 4 << "abbb" << Matches{{1, 3}};
        QTest::newRow("ends with: not at end") << "a" << F << true << 4 << "ab" << Matches{};
        // For the ordering operators a hit spans the whole cell text. "A" sorts before "M", so the
        // single character is reported as {0, 1}.
        QTest::newRow("less: locale order") << "M" << F << true << 5 << "A" << Matches{{0, 1}};
        QTest::newRow("less: after") << "M" << F << true << 5 << "Z" << Matches{};
        QTest::newRow("greater") << "M" << F << true << 6 << "Z" << Matches{{0, 1}};
        QTest::newRow("less or equal: equal") << "M" << F << true << 7 << "M" << Matches{{0, 1}};
        QTest::newRow("greater or equal: before") << "M" << F << true << 8 << "A" << Matches{};
        // Ordering needs a plain text to compare with. A regular expression or wildcard gives no
        // match, even for "A" against "M", which matches as a fixed string.
        QTest::newRow("less: regex never") << "M" << R << true << 5 << "A" << Matches{};
        QTest::newRow("less: wildcard never") << "M" << W << true << 5 << "A" << Matches{};
        // An unknown operator number must give no match, even though pattern and text are equal
        // here.
        QTest::newRow("operator out of range") << "a" << F << true << 9 << "a" << Matches{};
    }
    void matchText()
    {
        QFETCH(QString, pattern);
        QFETCH(int, syntax);
        QFETCH(bool, caseSensitive);
        QFETCH(int, op);
        QFETCH(QString, text);
        QFETCH(Matches, expected);
        const SearchPattern p(pattern, SearchPattern::Syntax(syntax),
                              caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
        // An empty scope is enough, because matchCell() is handed its text directly and no table
        // is walked.
        SearchQuery query(p, SearchScope(), op);
        QCOMPARE(spans(query.matchCell(text, false, 0)), expected);
    }

    // Every row is compared with the bound 100 set in matchNumber(). Equals and contains give
    // nothing for a number query, even when the cell holds exactly 100.
    void matchNumber_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<bool>("hasNumber");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<bool>("matches");
        QTest::newRow("equals never") << 1 << true << qint64(100) << false;
        QTest::newRow("contains never") << 0 << true << qint64(100) << false;
        QTest::newRow("greater or equal") << 8 << true << qint64(128) << true;
        QTest::newRow("greater or equal: equal") << 8 << true << qint64(100) << true;
        QTest::newRow("less") << 5 << true << qint64(99) << true;
        QTest::newRow("greater: below") << 6 << true << qint64(-5) << false;
        QTest::newRow("no number") << 8 << false << qint64(0) << false;
    }
    void matchNumber()
    {
        QFETCH(int, op);
        QFETCH(bool, hasNumber);
        QFETCH(qint64, number);
        QFETCH(bool, matches);
        // The qint64 argument makes this a number query instead of a text query.
        SearchQuery query(qint64(100), SearchScope(), op);
        // The text "12" differs from the number on purpose. With 128 and greater or equal, the
        // cell matches although 12 is below 100, which shows that the number decides and the text
        // is only reported.
        const QList<SearchMatch> found = query.matchCell(QStringLiteral("12"), hasNumber, number);
        QCOMPARE(!found.isEmpty(), matches);
        // A number match captures the cell's whole text, so callers have something to show for it.
        if (matches)
            QCOMPARE(found.first().capturedTexts, QStringList{QStringLiteral("12")});
    }

    // Number cells come from the raw value, else from the text; other values have none.
    void numberQueryOverCells()
    {
        // Expected hits against 100: track number 128 in the first file and the title " 300" in
        // the third, whose leading space does not stop it being read as a number. Track number 7
        // is too small, and the titles "x" and "y" have no number.
        Table table({{{TagItemType::Title, QStringLiteral("x")}, {TagItemType::TrackNumber, 128}},
                     {{TagItemType::Title, QStringLiteral("y")}, {TagItemType::TrackNumber, 7}},
                     titled(QStringLiteral(" 300"))},
                    {Title, TrackNumber});
        SearchQuery query(qint64(100), allFiles(&table.proxy), ComparisonOperator::GreaterThanOrEqual);
        QCOMPARE(query.run(), 2);
        QCOMPARE(query.result()->entry(0)->file(), table.files.at(0));
        QCOMPARE(query.result()->entry(0)->dataType(), TrackNumber);
        QCOMPARE(query.result()->entry(1)->file(), table.files.at(2));
        QCOMPARE(query.result()->entry(1)->dataType(), Title);
    }

    // Backslash sequences in the replacement are expanded for regular expressions and left as
    // typed for fixed strings. The literals are C++ strings, so each backslash the query sees is
    // written twice.
    void replacement_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("syntax");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const int F = SearchPattern::FixedString, R = SearchPattern::RegularExpression;
        QTest::newRow("groups swapped") << "(\\w+) (\\w+)" << R << "\\2-\\1"
                                        << "john smith"
                                        << "smith-john";
        QTest::newRow("missing group is empty") << "(\\w+) (\\w+)" << R << "<\\9>"
                                                << "john smith"
                                                << "<>";
        // A group reference takes a single digit. The 0 after "\\1" is therefore ordinary text,
        // and "a" becomes "a0".
        QTest::newRow("\\10 is group 1 then 0") << "(a)" << R << "\\10"
                                                << "a"
                                                << "a0";
        QTest::newRow("whole match") << "o+" << R << "[\\0]"
                                     << "foo"
                                     << "f[oo]";
        QTest::newRow("other character stands alone") << "a" << R << "\\q\\\\"
                                                      << "a"
                                                      << "q\\";
        QTest::newRow("control characters") << "a" << R << "\\t\\n\\a"
                                            << "a" << QStringLiteral("\t\n\a");
        // A lone backslash at the end has nothing to escape and disappears.
        QTest::newRow("trailing backslash dropped") << "a" << R << "b\\"
                                                    << "a"
                                                    << "b";
        QTest::newRow("fixed string inserts as typed") << "a" << F << "\\1"
                                                       << "xa"
                                                       << "x\\1";
        // The replacement is longer than the match, so working from the front would shift the
        // second span. Changing position 2 first leaves position 0 valid.
        QTest::newRow("replaced from the end") << "a" << F << "bb"
                                               << "aXa"
                                               << "bbXbb";
        // The empty matches at 0, 1, 2 and 3 each insert a dash, including the one after the last
        // character.
        QTest::newRow("empty matches, the end's too") << "x*" << R << "-"
                                                       << "abc"
                                                       << "-a-b-c-";
        // The matches are empty at 0 and 1, "x" at 2, then empty at 3 and 4. The dash replacing
        // "x" and the one inserted before "d" end up side by side.
        QTest::newRow("empty match beside a match") << "x*" << R << "-"
                                                    << "abxd"
                                                    << "-a-b--d-";
        QTest::newRow("end anchor") << "$" << R << "!"
                                    << "abc"
                                    << "abc!";
        // The star takes the entire text and reaches its end, so no further empty match adds a
        // second dash.
        QTest::newRow("the whole text once") << "*" << int(SearchPattern::Wildcard) << "-"
                                             << "ab"
                                             << "-";
        QTest::newRow("the whole text once, regex") << ".*" << R << "-"
                                                    << "ab"
                                                    << "-";
        QTest::newRow("empty replacement deletes") << "a" << F << ""
                                                   << "aXa"
                                                   << "X";
    }
    void replacement()
    {
        QFETCH(QString, pattern);
        QFETCH(int, syntax);
        QFETCH(QString, replacement);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        SearchQuery query(SearchPattern(pattern, SearchPattern::Syntax(syntax), Qt::CaseSensitive),
                          SearchScope(), ComparisonOperator::Contains);
        query.setReplacementText(replacement);
        // The spans passed in must come from the same text that is being replaced, since they are
        // positions within it.
        QCOMPARE(query.replacedText(text, query.matchCell(text, false, 0)), expected);
    }

    // Setting a replacement changes the state even when the string is null, so "no replacement
    // set" and "replace with nothing" stay distinct. Running the query then moves the state on to
    // 4.
    void state()
    {
        SearchQuery query(SearchPattern(), SearchScope(), 0);
        QCOMPARE(query.state(), 1);
        query.setReplacementText(QString());
        QCOMPARE(query.state(), 3);
        query.run();
        QCOMPARE(query.state(), 4);
    }

    // Scopes: which cells are candidates, in which order.
    void scopeModes()
    {
        Table table({titled("a1"), titled("a2"), titled("b3")}, {Title, FileName});
        // Takes the scope by value, so walking it here does not move the cursor of the caller's
        // scope.
        const auto cellsOf = [&](SearchScope scope) {
            QStringList cells;
            // Position -1 is before the first cell, so next() has to be called before the current
            // file or data type is read.
            scope.setPosition(-1);
            while (scope.hasNext()) {
                scope.next();
                cells.append(table.text(scope.currentFile(), scope.currentDataType()));
            }
            return cells;
        };
        // All columns in column order, row by row.
        QCOMPARE(cellsOf(allFiles(&table.proxy)),
                 (QStringList{"a1", "f0.mp3", "a2", "f1.mp3", "b3", "f2.mp3"}));
        // A data type that is no column is never searched.
        QCOMPARE(cellsOf(allFiles(&table.proxy, {Artist, Title})), (QStringList{"a1", "a2", "b3"}));

        // Two single cells are selected: the file name of the second file and the title of the
        // third. The two scopes below use this same selection differently.
        AudioFileSelection selection(&table.proxy);
        selection.insertCell(table.files.at(1), FileName);
        selection.insertCell(table.files.at(2), Title);
        SearchScope files(&table.proxy);
        // Only the selected files count here, and the columns come from the list. "a2" is included
        // although just the file name was selected in that row.
        files.setSelectionColumns(selection, {Title});
        QCOMPARE(cellsOf(files), (QStringList{"a2", "b3"}));
        SearchScope cells(&table.proxy);
        // This mode takes exactly the selected cells, whatever their columns.
        cells.setSelection(selection);
        QCOMPARE(cellsOf(cells), (QStringList{"f1.mp3", "b3"}));
        // A selected cell whose column went away drops out at the next update.
        table.proxy.setDataTypes({Title});
        // The scope does not follow the model by itself; update() rebuilds its cells after a
        // change of columns or files.
        cells.update();
        QCOMPARE(cellsOf(cells), QStringList{"b3"});

        // Files hidden by the browse path come after every displayed row.
        table.store.setDisplayedFiles({table.files.at(2)});
        // One file is displayed and two are hidden, and this scope still covers all three, with
        // the displayed "b3" first.
        SearchScope all = allFiles(&table.proxy);
        QCOMPARE(cellsOf(all).first(), QStringLiteral("b3"));
        QCOMPARE(cellsOf(all).size(), 3);
        SearchScope displayed(&table.proxy);
        // Limits the scope to displayed rows. As in allFiles(), the empty list means every column.
        displayed.setDisplayedFiles({});
        QCOMPARE(cellsOf(displayed), QStringList{"b3"});

        // Stepping past the ends, and a file that is no longer loaded.
        QVERIFY(all.hasNext());
        // With one column and three files the last position is 2. One step leads to 3, just past
        // the end, and further steps stay there.
        all.setPosition(all.cellCount() - 1);
        QVERIFY(!all.hasNext());
        all.next();
        QCOMPARE(all.position(), all.cellCount());
        all.next();
        QCOMPARE(all.position(), all.cellCount());
        // Removing a file and updating leaves two cells while the cursor is still at 3. Looking up
        // a cell that is gone returns -1 and leaves the cursor alone.
        table.remove(table.files.at(0));
        all.update();
        QCOMPARE(all.setPosition(table.files.at(0), Title), -1);
        QCOMPARE(all.position(), all.cellCount() + 1); // the grid shrank; the cursor did not move
    }

    // The table has one column, so a cell position equals its row. The hits are at 0 and 2.
    void findStepping_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("includeCurrent");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("found"); // row of the found cell, -1 none
        QTest::addColumn<int>("rest");  // the cursor afterwards
        // Rows hold "hit", "-", "hit", "-" in a one-column table.
        QTest::newRow("forward from before the first") << true << true << false << -1 << 0 << 0;
        QTest::newRow("forward skips the current cell") << true << true << false << 0 << 2 << 2;
        QTest::newRow("forward includes the current cell") << true << true << true << 2 << 2 << 2;
        QTest::newRow("forward wraps") << true << true << false << 2 << 0 << 0;
        // From 2 the search tries 3, finds nothing and may not wrap. The cursor rests on the last
        // cell it looked at, not where it started.
        QTest::newRow("forward without wrap") << true << false << false << 2 << -1 << 3;
        QTest::newRow("backward") << false << true << false << 2 << 0 << 0;
        // Wrapping back from 0 reaches row 3 first, which does not match, and then row 2.
        QTest::newRow("backward wraps") << false << true << false << 0 << 2 << 2;
        QTest::newRow("backward without wrap") << false << false << false << 0 << -1 << 0;
        QTest::newRow("backward includes the current cell") << false << false << true << 0 << 0 << 0;
    }
    void findStepping()
    {
        QFETCH(bool, forward);
        QFETCH(bool, wrap);
        QFETCH(bool, includeCurrent);
        QFETCH(int, start);
        QFETCH(int, found);
        QFETCH(int, rest);
        Table table({titled("hit"), titled("-"), titled("hit"), titled("-")}, {Title});
        SearchQuery query(SearchPattern("hit", SearchPattern::FixedString, Qt::CaseSensitive),
                          allFiles(&table.proxy), ComparisonOperator::Equals);
        query.setWrapAround(wrap);
        // The cursor belongs to the query's own scope, so the starting point is set there and not
        // on a copy.
        query.scope().setPosition(start);
        QObject parent;
        SearchResultEntry *entry = forward ? query.findForward(includeCurrent, &parent)
                                           : query.findBackward(includeCurrent, &parent);
        // Maps the entry back to its row through the file pointer; -1 stands for no entry,
        // matching the data column.
        QCOMPARE(entry ? int(table.files.indexOf(entry->file())) : -1, found);
        QCOMPARE(query.scope().position(), rest);
    }

    // A search that fails leaves the cursor at the end it was heading for: 1, the last cell, going
    // forward and 0 going back.
    void noMatchAnywhere()
    {
        Table table({titled("a"), titled("b")}, {Title});
        SearchQuery query(SearchPattern("z", SearchPattern::FixedString, Qt::CaseSensitive),
                          allFiles(&table.proxy), ComparisonOperator::Contains);
        QObject parent;
        QVERIFY(!query.findForward(false, &parent));
        QCOMPARE(query.scope().position(), 1);
        QVERIFY(!query.findBackward(false, &parent));
        QCOMPARE(query.scope().position(), 0);
        // No mode has been set on this scope, so it has no cells. Even including the current cell
        // finds nothing, and the cursor stays before the first position.
        SearchQuery empty(SearchPattern("z", SearchPattern::FixedString, Qt::CaseSensitive),
                          SearchScope(&table.proxy), 0);
        QVERIFY(!empty.findForward(true, &parent));
        QCOMPARE(empty.scope().position(), -1);
    }

    void resultStepping()
    {
        Table table({titled("x"), titled("x"), titled("x"), titled("x"), titled("x")}, {Title});
        SearchQuery query(SearchPattern("x", SearchPattern::FixedString, Qt::CaseSensitive),
                          allFiles(&table.proxy), ComparisonOperator::Contains);
        QCOMPARE(query.run(), 5);
        SearchResult *result = query.result();
        // Indexes just outside the range, -1 and 5 for five entries, must be ignored.
        result->removeEntry(-1);
        result->removeEntry(5);
        QCOMPARE(result->count(), 5);
        result->removeEntry(4);
        result->removeEntry(3);
        // Each pair is forward, then wrap, applied in turn to the remaining three entries. None
        // goes to 0, back with wrap to 2, forward without wrap stays at 2, forward with wrap gives
        // 0, back without wrap stays at 0, and forward gives 1.
        const QList<QPair<bool, bool>> steps{{false, false}, {false, true},  {true, false},
                                             {true, true},   {false, false}, {true, false}};
        QList<int> indexes;
        for (const auto &[forward, wrap] : steps) {
            forward ? result->stepForward(wrap) : result->stepBack(wrap);
            indexes.append(result->currentIndex());
        }
        // From none: back without wrap to the first; the ends join only with wrap.
        QCOMPARE(indexes, (QList<int>{0, 2, 2, 0, 0, 1}));

        // From none, the first step forward lands on the first entry.
        query.run();
        // A new run starts with no current entry; otherwise the next step would continue from
        // index 1. The result is also fetched again instead of using the earlier pointer.
        result = query.result();
        result->stepForward(false);
        QCOMPARE(result->currentIndex(), 0);
        // An index left past the end by removals is limited to the last entry first.
        for (int i = 0; i < 4; ++i)
            result->stepForward(false);
        // Entries 3 and 4 are removed next, leaving 0 to 2 while the index is still 4. Stepping
        // back first limits it to 2 and then moves to 1.
        QCOMPARE(result->currentIndex(), 4);
        result->removeEntry(4);
        result->removeEntry(3);
        result->stepBack(false);
        QCOMPARE(result->currentIndex(), 1);
    }

    void resultCells()
    {
        Table table({titled("x"), titled("y")}, {Title, Artist});
        // The set needs exactly one character, so the empty Artist cells do not match and only the
        // two titles are found.
        SearchQuery query(SearchPattern("[xy]", SearchPattern::Wildcard, Qt::CaseSensitive),
                          allFiles(&table.proxy), ComparisonOperator::Equals);
        QCOMPARE(query.run(), 2);
        AudioFileSelection cells = query.result()->cells();
        QVERIFY(cells.contains(table.files.at(0), Title));
        // Removing the only entry of a cell must also take that cell out of cells(), which is
        // asked again for the new state.
        query.result()->removeEntry(0);
        cells = query.result()->cells();
        QVERIFY(!cells.contains(table.files.at(0), Title));
        QCOMPARE(cells.cellCount(), 1);
    }

    // After sorting, the entries follow the new row order and the current entry stays current.
    void resultFollowsSorting()
    {
        Table table({titled("c"), titled("a"), titled("b")}, {Title});
        SearchQuery query(SearchPattern("?", SearchPattern::Wildcard, Qt::CaseSensitive),
                          allFiles(&table.proxy), ComparisonOperator::Equals);
        QCOMPARE(query.run(), 3);
        SearchResult *result = query.result();
        result->stepForward(false); // entry 0, "c"
        QCOMPARE(result->entry(result->currentIndex())->text(), QStringLiteral("c"));
        // Remembered to show that updating keeps the cursor's number, even though another cell may
        // now be at that position.
        const int position = query.scope().position();
        table.proxy.sort(0);
        // The query has to be told about the new row order; this call rearranges the entries and
        // the scope together.
        query.updateForModel();
        QStringList order;
        for (SearchResultEntry *entry : result->entries())
            order.append(entry->text());
        QCOMPARE(order, (QStringList{"a", "b", "c"}));
        // "c" moved from the first row to the last, so the current index changes from 0 to 2 while
        // the entry stays the same.
        QCOMPARE(result->currentIndex(), 2);
        QCOMPARE(query.scope().position(), position);
        // Find next follows the new order too.
        query.scope().setPosition(-1);
        QObject parent;
        QCOMPARE(query.findForward(false, &parent)->text(), QStringLiteral("a"));
    }

    // A file deleted by the store takes its entries with it: nothing is left to write through.
    void deletedFileLeavesResult()
    {
        Table table({titled("x1"), titled("x2"), titled("x3")}, {Title});
        SearchQuery query(SearchPattern("x", SearchPattern::FixedString, Qt::CaseSensitive),
                          allFiles(&table.proxy), ComparisonOperator::StartsWith);
        query.setReplacementText(QStringLiteral("y"));
        QCOMPARE(query.run(), 3);
        query.result()->stepForward(false);
        query.result()->stepForward(false); // current: x2
        // Kept as a lookup key. After the release below it points to a deleted file, so it is
        // compared but not followed.
        AudioFile *doomed = table.files.at(0);
        table.remove(doomed);
        QCOMPARE(query.result()->count(), 3); // removed from the table, still loaded in the undo history
        table.store.releaseUnusedAudioFiles({});
        QCOMPARE(query.result()->count(), 2);
        QVERIFY(!query.result()->cells().dataTypesByFile().contains(doomed));
        // The entry before the current one is gone, so the index had to drop from 1 to 0 to stay
        // on "x2".
        QCOMPARE(query.result()->entry(query.result()->currentIndex())->text(), QStringLiteral("x2"));
        ModelUpdateOperation operation{AudioFileSelection(&table.proxy)};
        QCOMPARE(query.replaceAll(&operation), 2);
        QCOMPARE(operation.files().size(), 2);
    }

    // Files released together leave the result in one pass; the current entry stays current.
    void releasedFilesLeaveResult()
    {
        QList<QList<QPair<int, QVariant>>> rows;
        for (int i = 0; i < 300; ++i)
            rows.append(titled(QStringLiteral("x%1").arg(i)));
        Table table(rows, {Title});
        SearchQuery query(SearchPattern("x", SearchPattern::FixedString, Qt::CaseSensitive),
                          allFiles(&table.proxy), ComparisonOperator::StartsWith);
        QCOMPARE(query.run(), 300);
        // The first step goes from none to entry 0, so 151 steps are needed to reach entry 150.
        for (int i = 0; i <= 150; ++i)
            query.result()->stepForward(false); // current: x150
        AudioFile *kept = table.files.at(150);
        // The other 299 files go in a single operation, so the following release drops entries
        // from both sides of the current one at once.
        ModelRemoveOperation remove{AudioFileSelection(&table.proxy)};
        for (AudioFile *file : std::as_const(table.files)) {
            if (file != kept)
                remove.files.append(file);
        }
        remove.apply();
        table.store.releaseUnusedAudioFiles({});
        QCOMPARE(query.result()->count(), 1);
        QCOMPARE(query.result()->cells().dataTypesByFile().keys(), QList<AudioFile *>{kept});
        QCOMPARE(query.result()->entry(query.result()->currentIndex())->text(), QStringLiteral("x150"));
    }

    // Replace all writes the cell as it is now, and leaves cells that no longer match alone.
    void replaceAllRereadsCells()
    {
        // The names f0.mp3 to f2.mp3 contain no "a", so the FileName column adds no hits and the
        // run finds just the three titles.
        Table table({titled("a-1"), titled("a-2"), titled("a-3")}, {Title, FileName});
        SearchQuery query(SearchPattern("a", SearchPattern::FixedString, Qt::CaseSensitive),
                          allFiles(&table.proxy), ComparisonOperator::Contains);
        query.setReplacementText(QStringLiteral("b"));
        QCOMPARE(query.run(), 3);
        // Edits since the search: one cell no longer matches, another changed but still does.
        ModelUpdateOperation edit{AudioFileSelection(&table.proxy)};
        // These edits go through an operation of their own, so the query's entries still hold the
        // old texts when the replacement starts.
        edit.workingTag(table.files.at(0))->setItemValue(TagItemType::Title, QStringLiteral("z-1"));
        edit.workingTag(table.files.at(1))->setItemValue(TagItemType::Title, QStringLiteral("a-2 and a"));
        edit.apply();

        ModelUpdateOperation operation{AudioFileSelection(&table.proxy)};
        QCOMPARE(query.replaceAll(&operation), 2);
        operation.apply();
        QCOMPARE(table.text(table.files.at(0), Title), QStringLiteral("z-1"));
        // Both occurrences in the edited text are replaced, which could not happen with the single
        // span found in the old text "a-2".
        QCOMPARE(table.text(table.files.at(1), Title), QStringLiteral("b-2 bnd b"));
        QCOMPARE(table.text(table.files.at(2), Title), QStringLiteral("b-3"));
    }

    // A cell of a field with several values shows the first; find, find all and replace
    // reach every one: an entry per matching value, a cell changed once however many of its
    // values are replaced, and the other parts of a value (a comment's language) kept.
    void severalValuesOfACell()
    {
        const ModelDataType Comment(TagItemType::Comment);
        Table table({{{TagItemType::Artist, "Simon"}, {TagItemType::Artist, "AC/DC"}},
                     {{TagItemType::Artist, "AC/DC"}},
                     {{TagItemType::Artist, "x"},
                      {TagItemType::Artist, "AC/DC live"},
                      {TagItemType::Artist, "AC/DC"}},
                     {{TagItemType::Artist, "Other"}}},
                    {Title, Artist, Comment});
        // A language other than a default, so that losing it during the replacement would show up
        // in the check at the end.
        const LanguageInfo german(QStringLiteral("de"), QStringLiteral("ger"), QStringLiteral("deu"),
                                  QStringLiteral("German"), 0);
        AudioTag *commented = table.files.at(3)->combinedTag();
        // The comments are built by hand because a row's pairs of type and value have no place for
        // a description or language.
        commented->addItem(new CommentTagItem(QStringLiteral("first"), QString(), german));
        commented->addItem(new CommentTagItem(QStringLiteral("AC/DC fan"), QStringLiteral("note"), german));
        SearchQuery query(SearchPattern("AC/DC", SearchPattern::FixedString, Qt::CaseSensitive),
                          allFiles(&table.proxy), ComparisonOperator::Contains);

        // Find next from the first cell: the first file's artist, by its second value.
        query.scope().setPosition(-1);
        QObject found;
        const SearchResultEntry *first = query.findForward(false, &found);
        QVERIFY(first);
        QCOMPARE(first->file(), table.files.at(0));
        QCOMPARE(first->dataType(), Artist);
        // Value indexes count from 0, so 1 is "AC/DC" behind "Simon", the value the cell does not
        // display.
        QCOMPARE(first->valueIndex(), 1);
        QCOMPARE(first->text(), QStringLiteral("AC/DC"));

        // Four cells match, but the third file has two matching artists, each with its own entry.
        QCOMPARE(query.run(), 5);
        QStringList entries;
        // Flattens each entry to "row type value-index text", so one list comparison checks order
        // and content together.
        for (const SearchResultEntry *entry : query.result()->entries())
            entries.append(QStringLiteral("%1 %2 %3 %4")
                               .arg(table.files.indexOf(entry->file()))
                               .arg(entry->dataType().id)
                               .arg(entry->valueIndex())
                               .arg(entry->text()));
        const QString artist = QString::number(TagItemType::Artist);
        const QString comment = QString::number(TagItemType::Comment);
        QCOMPARE(entries,
                 QStringList({"0 " + artist + " 1 AC/DC", "1 " + artist + " 0 AC/DC",
                              "2 " + artist + " 1 AC/DC live", "2 " + artist + " 2 AC/DC",
                              "3 " + comment + " 1 AC/DC fan"}));

        query.setReplacementText(QStringLiteral("ACDC"));
        ModelUpdateOperation operation{AudioFileSelection(&table.proxy)};
        // The third file's artist cell counts once although two of its values change: three artist
        // cells and one comment cell make four.
        QCOMPARE(query.replaceAll(&operation), 4); // cells
        operation.apply();
        const auto artists = [&table](int file) {
            return table.files.at(file)->combinedTag()->itemTexts(TagItemType::Artist);
        };
        QCOMPARE(artists(0), QStringList({"Simon", "ACDC"}));
        QCOMPARE(artists(1), QStringList({"ACDC"}));
        QCOMPARE(artists(2), QStringList({"x", "ACDC live", "ACDC"}));
        QCOMPARE(artists(3), QStringList({"Other"}));
        const QList<TagItem *> comments = table.files.at(3)->combinedTag()->items(TagItemType::Comment);
        QCOMPARE(comments.size(), 2);
        // The cast checks that the replaced item is still a comment item, with its description and
        // language, and not a plain text item.
        const auto *replaced = dynamic_cast<const CommentTagItem *>(comments.at(1));
        QVERIFY(replaced);
        QCOMPARE(replaced->value, QStringLiteral("ACDC fan"));
        QCOMPARE(replaced->description, QStringLiteral("note"));
        QCOMPARE(replaced->language.iso639_2T, QStringLiteral("deu"));
        // The comment that did not match must keep its text and its place in front of the replaced
        // one.
        QCOMPARE(comments.at(0)->toString(), QStringLiteral("first"));
    }

    // Replace in the cell at the cursor reaches each of its values; the other cells stay.
    void replaceCurrentInEveryValue()
    {
        Table table({{{TagItemType::Artist, "a-1"}, {TagItemType::Artist, "b"}, {TagItemType::Artist, "a-2"}},
                     {{TagItemType::Artist, "a-3"}}});
        SearchQuery query(SearchPattern("a", SearchPattern::FixedString, Qt::CaseSensitive),
                          allFiles(&table.proxy), ComparisonOperator::Contains);
        query.setReplacementText(QStringLiteral("z"));
        // This call also moves the cursor, which replaceCurrent() then uses. No run() is needed
        // beforehand.
        QVERIFY(query.scope().setPosition(table.files.at(0), Artist) >= 0);
        ModelUpdateOperation operation{AudioFileSelection(&table.proxy)};
        QVERIFY(query.replaceCurrent(&operation));
        operation.apply();
        QCOMPARE(table.files.at(0)->combinedTag()->itemTexts(TagItemType::Artist),
                 QStringList({"z-1", "b", "z-2"}));
        // This cell matches the pattern as well, but the cursor is not on it, so it must stay
        // unchanged.
        QCOMPARE(table.files.at(1)->combinedTag()->itemTexts(TagItemType::Artist), QStringList({"a-3"}));
    }

    // A replacement becomes a date only where it reads whole as one; otherwise the cell keeps
    // its date and is not counted as changed.
    void replaceIntoDate_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("changed");
        QTest::addColumn<QString>("date");
        // The groups turn 2020-12-31 into "31/12/2020", which is not accepted as a date, so
        // nothing is written.
        QTest::newRow("day first") << "\\3/\\2/\\1" << 0 << "2020-12-31";
        QTest::newRow("words after the year") << "\\1 and more" << 0 << "2020-12-31";
        QTest::newRow("the same date with slashes") << "\\1/\\2/\\3" << 0 << "2020-12-31";
        // A partial date is valid: "2020-12" is stored as such and the day is dropped.
        QTest::newRow("year and month") << "\\1-\\2" << 1 << "2020-12";
    }
    void replaceIntoDate()
    {
        QFETCH(QString, replacement);
        QFETCH(int, changed);
        QFETCH(QString, date);
        const ModelDataType ReleaseDate(TagItemType::ReleaseDate);
        Table table({{{TagItemType::ReleaseDate, QVariant::fromValue(PartialDateTime(2020, 12, 31))}}},
                    {ReleaseDate});
        // The pattern works on the date's text form, 2020-12-31, with year, month and day as
        // groups 1 to 3.
        SearchQuery query(SearchPattern("(\\d+)-(\\d+)-(\\d+)", SearchPattern::RegularExpression,
                                        Qt::CaseSensitive),
                          allFiles(&table.proxy), ComparisonOperator::Contains);
        query.setReplacementText(replacement);
        // The search itself must succeed in every row, so a changed count of 0 can only come from
        // the replacement being refused.
        QCOMPARE(query.run(), 1);
        ModelUpdateOperation operation{AudioFileSelection(&table.proxy)};
        QCOMPARE(query.replaceAll(&operation), changed);
        operation.apply();
        QCOMPARE(table.files.at(0)->combinedTag()->itemTexts(TagItemType::ReleaseDate), QStringList{date});
    }

    void replaceOnlyTagItems()
    {
        // The title is chosen to be part of the generated name f0.mp3, so one pattern hits both a
        // tag item and a file property.
        Table table({titled("f0")}, {Title, FileName});
        SearchQuery query(SearchPattern("f0", SearchPattern::FixedString, Qt::CaseSensitive),
                          allFiles(&table.proxy), ComparisonOperator::Contains);
        query.setReplacementText(QStringLiteral("g"));
        QCOMPARE(query.run(), 2); // the title and the file name
        ModelUpdateOperation operation{AudioFileSelection(&table.proxy)};
        // Of the two hits only the title counts; the file name is found by the search but not
        // changed by replacing.
        QCOMPARE(query.replaceAll(&operation), 1);
        // A text that the item type cannot hold is not replaced.
        Table numbers({{{TagItemType::TrackNumber, 5}}}, {TrackNumber});
        SearchQuery digits(SearchPattern("5", SearchPattern::FixedString, Qt::CaseSensitive),
                           allFiles(&numbers.proxy), ComparisonOperator::Equals);
        // A track number cannot hold "five", so the hit is left alone and the count stays 0.
        digits.setReplacementText(QStringLiteral("five"));
        digits.run();
        ModelUpdateOperation numberOperation{AudioFileSelection(&numbers.proxy)};
        QCOMPARE(digits.replaceAll(&numberOperation), 0);
    }
};

// Creates the main function that runs the slots above. The include after it is needed because a
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_SearchQuery)
#include "tst_searchquery.moc"
