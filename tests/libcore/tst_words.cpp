/*
 * Checks the text helpers: edit distance and the similarity tests, word splitting, accent tables,
 * apostrophes, placeholders, numbers, frequency counts and deletion variants. The resource file is
 * registered first, in initTestCase, which Qt runs before the other slots. Most tests then take
 * their input from a _data slot, one row per run. The edit distance is also compared with a plain
 * matrix version on random texts and timed on long ones. Many rows sit on both sides of a limit,
 * so a rule that moves by one step fails a row.
 */
#include <QtTest>

#include "libcore/text/textmatching.h"
#include "libcore/text/wordsplitting.h"

namespace {
// U+1F600 and U+1F601: one code point, two UTF-16 units each.
const QString P1 = QString::fromUcs4(U"\U0001F600");
const QString P2 = QString::fromUcs4(U"\U0001F601");

// The whole-matrix distance, as a reference for the banded rows.
int referenceDistance(const QList<uint> &a, const QList<uint> &b)
{
    const qsizetype n = a.size(), m = b.size();
    // d[i][j] is the distance between the first i code points of a and the first j of b. Row 0 and
    // column 0 stand for the empty prefix, which is why both sizes are one larger.
    QList<QList<int>> d(n + 1, QList<int>(m + 1));
    // Reaching an empty text from i code points takes i deletions.
    for (qsizetype i = 0; i <= n; ++i)
        d[i][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][j] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The cheapest of an insertion, a deletion, and a replacement that costs nothing when
            // the code points are equal.
            d[i][j] = std::min({d[i][j - 1] + 1, d[i - 1][j] + 1, d[i - 1][j - 1] + cost});
            // Two swapped neighbours count as one edit. For "ca" and "ac" at i = j = 2 both cross
            // comparisons match, so the result is d[0][0] + 1 = 1 instead of 2. The tests for i >
            // 1 and j > 1 also keep the indexes from going below zero.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && b[j - 1] == a[i - 2])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + cost);
        }
    }
    return d[n][m];
}

} // namespace

class TestWords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // If this fails, Qt runs none of the test slots.
        QVERIFY(QResource::registerResource(QCoreApplication::applicationDirPath() + "/libcore.rcc",
                                            QStringLiteral("/libcore")));
    }

    void distance_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("distance");
        QTest::newRow("identical") << "abc"
                                   << "abc" << 0;
        QTest::newRow("both empty") << ""
                                    << "" << 0;
        QTest::newRow("one empty") << "abc"
                                   << "" << 3;
        QTest::newRow("other empty") << ""
                                     << "abc" << 3;
        QTest::newRow("transposition") << "ca"
                                       << "ac" << 1;
        QTest::newRow("case-sensitive") << "abc"
                                        << "ABC" << 3;
        QTest::newRow("outside BMP costs 1") << "a" + P1 << "a" + P2 << 1;
        // P1 is two UTF-16 units, so counting units would give 2; counted in code points it is one
        // replacement.
        QTest::newRow("pair against single unit") << P1 << "x" << 1;
        QTest::newRow("kitten") << "kitten"
                                << "sitting" << 3;
        // Swapping to "ac" and then inserting b between the two would take 2 edits, but a swapped
        // pair may not be edited again, so 3 is right.
        QTest::newRow("no edit after swap") << "ca"
                                            << "abc" << 3;
        // Each of the pairs ab, cd and ef is swapped once.
        QTest::newRow("three swaps") << "abcdef"
                                     << "badcfe" << 3;
        // The insertion shifts every later match off the diagonal, so the band must be wide enough
        // to reach it.
        QTest::newRow("insert at front") << "bcdef"
                                         << "abcdef" << 1;
    }
    void distance()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, distance);
        QCOMPARE(editDistance(a, b), distance);
        // The distance must not depend on the order of the texts.
        QCOMPARE(editDistance(b, a), distance);
        // With a limit, any distance above it is reported as limit + 1. For "kitten" and
        // "sitting", with distance 3, the limits 0 to 4 give 1, 2, 3, 3 and 3.
        for (int limit = 0; limit <= 4; ++limit)
            QCOMPARE(editDistance(a, b, limit), std::min(distance, limit + 1));
    }

    // The rows and the band give the same result as the whole matrix.
    void distanceMatchesMatrix()
    {
        // The fixed seed makes a failing round repeatable.
        QRandomGenerator random(20240611);
        for (int round = 0; round < 400; ++round) {
            QList<uint> a, b;
            QString ta, tb;
            // Builds the same random text twice: as code points for the reference and as UTF-16
            // for editDistance.
            const auto fill = [&](QList<uint> &codes, QString &text) {
                const int length = random.bounded(12);
                for (int k = 0; k < length; ++k) {
                    // A third of the code points come from the two emoji, the others from a, b and
                    // c. So small an alphabet makes matches and swaps frequent, and it mixes texts
                    // where units and code points count differently.
                    const uint c =
                        random.bounded(3) == 0 ? 0x1F600 + random.bounded(2) : 'a' + random.bounded(3);
                    codes.append(c);
                    text += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
                }
            };
            fill(a, ta);
            fill(b, tb);
            const int expected = referenceDistance(a, b);
            QCOMPARE(editDistance(ta, tb), expected);
            // Limits from 0 to 5 fall below, on and above the real distance.
            const int limit = random.bounded(6);
            QCOMPARE(editDistance(ta, tb, limit), std::min(expected, limit + 1));
        }
    }

    // Lyrics-sized texts: a whole matrix would take 1.6 GB, and walking all of it for a
    // tolerance of a fifth would take minutes under the sanitizers.
    void distanceOfLongTexts()
    {
        const QString verse = QStringLiteral("we walked along the river in the evening light\n");
        const QString a = verse.repeated(420); // 20,160 units
        QString b = a;
        // Three single edits far apart: two replacements, then a removal that shifts the rest of
        // the text by one.
        b[0] = QLatin1Char('W');
        b[10000] = QLatin1Char('#');
        b.remove(15000, 1);
        // Every letter changes and only spaces and line breaks still match, so the distance is far
        // above a fifth of the length.
        const QString shouted = a.toUpper();

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(editDistance(a, b), 3);
        // The distance 3 is over the limit 2, and limit + 1 happens to be 3 as well.
        QCOMPARE(editDistance(a, b, 2), 3);
        QVERIFY(isSimilarText(a, b));
        QVERIFY(!isSimilarText(a, shouted));
        // The limit should let the search stop early, with 100 + 1 as the answer.
        QCOMPARE(editDistance(a, shouted, 100), 101);
        // The bound is wide enough for slow builds; on failure the measured milliseconds are
        // printed.
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    }

    // The rows mark the edges of the tolerance: no edit at 3 units, one at 4, three at both 14 and
    // 15. A fifth of 14 is 2.8, so the share is not simply cut down to a whole number.
    void similarText_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("similar");
        QTest::newRow("3 units, equal") << "abc"
                                        << "abc" << true;
        QTest::newRow("3 units, one edit") << "abc"
                                           << "abd" << false;
        QTest::newRow("4 units, one edit") << "abcd"
                                           << "abce" << true;
        QTest::newRow("4 units, two edits") << "abcd"
                                            << "abef" << false;
        QTest::newRow("15 units, 3 edits") << "abcdefghijklmno"
                                           << "xbcdxfghxjklmno" << true;
        QTest::newRow("15 units, 4 edits") << "abcdefghijklmno"
                                           << "xbcdxfghxjklxno" << false;
        QTest::newRow("14 units, 3 edits") << "abcdefghijklmn"
                                           << "xbcdxfghxjklmn" << true;
        // The distance is at least the difference in length, here 3, which is too much for these
        // lengths; the next row has a difference of 2 and passes.
        QTest::newRow("length gap too big") << "abcdefgh"
                                            << "abcdefghijk" << false;
        QTest::newRow("length gap allowed") << "abcdefgh"
                                            << "abcdefghij" << true;
        // 4 code points but 8 units: the unit tolerance lets it through, the code point
        // tolerance (1) does not.
        QTest::newRow("code point tolerance") << P1 + P1 + P1 + P1 << P2 + P2 + P1 + P1 << false;
        QTest::newRow("empty texts") << ""
                                     << "" << true;
    }
    void similarText()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, similar);
        QCOMPARE(isSimilarText(a, b), similar);
        QCOMPARE(isSimilarText(b, a), similar);
    }

    // The longer a is, the longer b may be: below 12 code points a prefix is not enough, at 12 b
    // may have 3 times the length, at 17 it may have 4 times, and at 25 there is no bound.
    void fuzzyPrefix_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("matches");
        const QString twelve = QStringLiteral("abcdefghijkl");
        const QString variant = QStringLiteral("abcdefghijkx");
        // Equal keys match even though the text is too short for the prefix rule; case and
        // punctuation do not count.
        QTest::newRow("equal keys") << "The Beatles!"
                                    << "the beatles" << true;
        QTest::newRow("11 code points, prefix") << "abcdefghijk"
                                                << "abcdefghijk and more" << false;
        // 12 + 24 = 36 code points, exactly 3 times 12, and the first 12 differ only in the last
        // letter.
        QTest::newRow("12, b 36 long, one edit") << twelve << variant + QString(24, 'z') << true;
        QTest::newRow("12, b 37 long") << twelve << twelve + QString(25, 'z') << false;
        QTest::newRow("12, b shorter") << twelve << "abcdefghij" << false;
        // Half of the first 12 letters differ; the length of 17 alone would be allowed.
        QTest::newRow("12, too different") << twelve << "abcdefxyzwvu" + QString(5, 'z') << false;
        // 17 + 51 = 68 is exactly 4 times 17, and the next row is one longer.
        QTest::newRow("17, b 68 long") << QString(17, 'a') << QString(17, 'a') + QString(51, 'b') << true;
        QTest::newRow("17, b 69 long") << QString(17, 'a') << QString(17, 'a') + QString(52, 'b') << false;
        QTest::newRow("25, b any length") << QString(25, 'a') << QString(25, 'a') + QString(500, 'b') << true;
        // The lengths are those of the keys: without punctuation and spaces a has 12 letters and b
        // has 16 characters, well within 36.
        QTest::newRow("keys ignore punctuation") << "abc-def-ghi-jkl"
                                                 << "ABC DEF GHI JKL, Vol. 2" << true;
    }
    void fuzzyPrefix()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, matches);
        // Only one order is checked, because a is the prefix and b the text it may begin.
        QCOMPARE(matchesFuzzyPrefix(a, b), matches);
    }

    // Case, accents and punctuation do not count: "R.E.M." and "REM" are the same words here.
    void similarWordText()
    {
        QVERIFY(isSimilarWordText(QStringLiteral("Guns N' Roses"), QStringLiteral("guns n roses")));
        QVERIFY(isSimilarWordText(QStringLiteral("Beyoncé"), QStringLiteral("BEYONCE")));
        QVERIFY(isSimilarWordText(QStringLiteral("R.E.M."), QStringLiteral("REM")));
        QVERIFY(!isSimilarWordText(QStringLiteral("Abba"), QStringLiteral("Bjork")));
    }

    // The flags are bits that add up. In these rows 1 turns words to lower case, 2 removes
    // accents, 4 joins initials, 8 drops the ending of a contraction and 16 joins parts at an
    // apostrophe. The value 63 sets the six lowest bits together.
    void splitWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("initials and contraction") << "X.Y.Z. band's" << 63 << QStringList{"xyz", "band"};
        QTest::newRow("separators") << "Rock/Pop_Live" << 0 << QStringList{"Rock", "Pop", "Live"};
        // Only the part after the second apostrophe is joined, to the n before it; "rock" remains
        // a word of its own.
        QTest::newRow("join apostrophes") << "rock'n'roll" << 16 << QStringList{"rock", "nroll"};
        QTest::newRow("drop contraction") << "don't" << 8 << QStringList{"don"};
        // Only a lower-case ending is dropped, so the T stays and becomes a word.
        QTest::newRow("upper-case contraction kept") << "DON'T" << 8 << QStringList{"DON", "T"};
        QTest::newRow("three initials") << "J.R.R. Tolkien" << 4 << QStringList{"JRR", "Tolkien"};
        QTest::newRow("initials off") << "J.R.R. Tolkien" << 0 << QStringList{"J", "R", "R", "Tolkien"};
        QTest::newRow("digits are no initials") << "1.2.3" << 4 << QStringList{"1", "2", "3"};
        // The curly apostrophe works like the straight one.
        QTest::newRow("curly apostrophe") << QString::fromUtf8("it\u2019s") << 8 << QStringList{"it"};
        QTest::newRow("accents") << QString::fromUtf8("Café Über") << 3 << QStringList{"cafe", "uber"};
        QTest::newRow("accents kept without flag")
            << QString::fromUtf8("Café") << 1 << QStringList{QString::fromUtf8("café")};
        // A combining mark must not split its word, here neither the diaeresis nor the dot below.
        QTest::newRow("marks are word characters")
            << QString::fromUtf8("ke\u0308 a\u0323b") << 0
            << QStringList{QString::fromUtf8("ke\u0308"), QString::fromUtf8("a\u0323b")};
        QTest::newRow("combining acute is an apostrophe")
            << QString::fromUtf8("ke\u0301s") << 0 << QStringList{"ke", "s"};
        // The mark belongs to the word, so e\u0308 is no lone letter.
        QTest::newRow("mark ends no initial")
            << QString::fromUtf8("a.e\u0308.") << 4 << QStringList{"a", QString::fromUtf8("e\u0308")};
        QTest::newRow("empty") << "" << 191 << QStringList();
        QTest::newRow("only punctuation") << "-- ... !!" << 191 << QStringList();
        // The first letter is a surrogate pair. Neither half is a letter by itself, so the text
        // must be read by code points.
        QTest::newRow("non-BMP letters") << QString::fromUcs4(U"\U0001D400x y") << 0
                                         << QStringList{QString::fromUcs4(U"\U0001D400x"), "y"};
    }
    void splitWords()
    {
        QFETCH(QString, text);
        QFETCH(int, flags);
        QFETCH(QStringList, words);
        // The leading :: is needed because this slot has the same name and hides the function.
        QCOMPARE(::splitWords(text, flags), words);
    }

    void accents()
    {
        const QHash<QString, QString> &table = accentTable();
        QVERIFY(!table.isEmpty());
        // One letter may become two, as with Æ and ß, so the result can be longer than the text.
        QCOMPARE(removeAccents(QString::fromUtf8("Ærøskøbing Straße")),
                 QStringLiteral("AEroskobing Strasse"));
        // Decomposed text loses its combining marks.
        QCOMPARE(removeAccents(QString::fromUtf8("Cafe\u0301")), QStringLiteral("Cafe"));
        QCOMPARE(removeAccents(QString()), QString());
    }

    // All rows use the small table in removeAccentsWithTable, where "ae" becomes @, "a" becomes A
    // and "-" becomes nothing.
    void removeAccentsWithTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // At the a both "ae" and "a" would fit, and the longer entry is taken.
        QTest::newRow("two units win") << "xae"
                                       << "x@";
        QTest::newRow("single units") << "ab"
                                      << "Ab";
        // The hyphen keeps a and e apart. Once it is removed they stand side by side, but the
        // result is not searched again, so no @ appears.
        QTest::newRow("empty replacement removes") << "a-e"
                                                   << "Ae";
        // The last unit has no follower to form a pair with and must still be looked up alone.
        QTest::newRow("last unit") << "za"
                                   << "zA";
        QTest::newRow("unknown kept") << "qrs"
                                      << "qrs";
    }
    void removeAccentsWithTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QHash<QString, QString> table{{"ae", "@"}, {"a", "A"}, {"-", ""}};
        QCOMPARE(removeAccents(text, table), expected);
        QCOMPARE(removeAccents(text, {}), text);
    }

    void readAccentTableFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("accents.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a\tb\n"        // header, skipped
                   "\xc3\xa9\te\n" // é
                   "x\ty\tz\n"     // three columns
                   "no tab\n"
                   "\xcc\x81\t\n"  // combining acute, removed
                   "\xc3\xa9\tE\n" // later line wins
                   " q\t r\n");    // nothing trimmed
        // Closing writes out the buffered bytes; the function opens the file again by its path.
        file.close();
        const QHash<QString, QString> table = readAccentTable(path);
        // Six lines follow the header and three entries remain: the lines with three columns or no
        // tab add nothing, and the two for é share one key.
        const QHash<QString, QString> expected{
            {QString::fromUtf8("\u00e9"), "E"}, {QString::fromUtf8("\u0301"), ""}, {" q", " r"}};
        QCOMPARE(table, expected);
        // A file that cannot be found gives an empty table.
        QVERIFY(readAccentTable(dir.filePath("missing.csv")).isEmpty());
    }

    void apostrophes()
    {
        QCOMPARE(normalizeApostrophes(QString::fromUtf8("a\u2019b`c\u00b4d\u02bae")),
                 QString::fromUtf8("a'b'c'd\u02bae"));
        QCOMPARE(normalizeApostrophes(P1 + "'"), P1 + "'");
    }

    // The pieces come in the order of the text, with the spaces around them removed and empty ones
    // left out.
    void placeholders_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("two") << "Resize to %1 x %2 pixels"
                             << QStringList{"Resize to", "%1", "x", "%2", "pixels"};
        QTest::newRow("by number") << "%2 then %1" << QStringList{"%2", "then", "%1"};
        QTest::newRow("none") << "  no placeholders " << QStringList{"no placeholders"};
        // With %2 missing the count ends at 1, so %3 stays ordinary text.
        QTest::newRow("gap") << "%1 and %3" << QStringList{"%1", "and %3"};
        QTest::newRow("first occurrence only") << "%1-%1" << QStringList{"%1", "-%1"};
        // The %1 inside %10 must not be taken, since another digit follows it.
        QTest::newRow("%10 is not %1") << "a %10 b %1" << QStringList{"a %10 b", "%1"};
        QTest::newRow("empty") << "" << QStringList();
    }
    void placeholders()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, pieces);
        QCOMPARE(splitAtPlaceholders(pattern), pieces);
    }

    // A number here is one or more decimal digits of any script, with white space allowed around
    // them but not between them.
    void decimalNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "  " << false;
        QTest::newRow("spaces around") << " 12 " << true;
        QTest::newRow("space inside") << "1 2" << false;
        QTest::newRow("Arabic-Indic") << QString::fromUtf8("\u0661\u0662") << true;
        QTest::newRow("sign") << "-12" << false;
        // U+2162 is the Roman numeral three, a single character that has a numeric value but is
        // not a decimal digit.
        QTest::newRow("letter number is no digit") << QString::fromUtf8("\u2162") << false;
        QTest::newRow("tab and no-break space") << QString::fromUtf8("\t7\u00a0") << true;
    }
    void decimalNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(isDecimalNumber(text), number);
    }

    // Two texts are equal only if both are numbers, so even identical texts fail when they are
    // empty or contain letters.
    void numbers_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("both empty") << ""
                                    << "" << false;
        QTest::newRow("both blank") << " "
                                    << "  " << false;
        QTest::newRow("zero and empty") << "0"
                                        << "" << false;
        QTest::newRow("leading zero") << "7"
                                      << "07" << true;
        QTest::newRow("spaces") << " 42 "
                                << "42" << true;
        // Ignoring leading zeros must not turn a zero into an empty text, which would count as no
        // number.
        QTest::newRow("zeros") << "0"
                               << "000" << true;
        QTest::newRow("zero and blank zero") << " 0 "
                                             << "00" << true;
        QTest::newRow("prefix") << "12"
                                << "1" << false;
        QTest::newRow("letters") << "7a"
                                 << "7a" << false;
        QTest::newRow("other script equal")
            << QString::fromUtf8("\u0667") << QString::fromUtf8("\u0667") << true;
        // Both digits mean seven, but the digits themselves are compared, so different scripts do
        // not match.
        QTest::newRow("other script differs") << QString::fromUtf8("\u0667") << "7" << false;
        QTest::newRow("trailing text") << "7 x"
                                       << "7" << false;
        QTest::newRow("zero against seven") << "0"
                                            << "7" << false;
        QTest::newRow("word against number") << " x"
                                             << "7" << false;
        // The digit takes two UTF-16 units and must be recognized as one code point.
        QTest::newRow("digit beyond the first plane")
            << QString::fromUcs4(U" \U0001D7CF") << QString::fromUcs4(U"\U0001D7CF ") << true;
    }
    void numbers()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, equal);
        QCOMPARE(equalNumbers(a, b), equal);
        QCOMPARE(equalNumbers(b, a), equal);
    }

    void stringHelpers()
    {
        QVERIFY(equalStrings("Abc", "aBC", Qt::CaseInsensitive));
        QVERIFY(!equalStrings("Abc", "aBC", Qt::CaseSensitive));
        QVERIFY(equalLocaleAware("abc", "abc"));
        // With equal lengths the first text is returned.
        QCOMPARE(longerString("ab", "cd"), QStringLiteral("ab"));
        QCOMPARE(longerString("ab", "cde"), QStringLiteral("cde"));
        QVERIFY(containsDuplicates({"Abc", "x", "aBC"}, Qt::CaseInsensitive));
        QVERIFY(!containsDuplicates({"Abc", "x", "aBC"}, Qt::CaseSensitive));
        QVERIFY(!containsDuplicates({}, Qt::CaseSensitive));
    }

    void mostFrequent_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("count");
        QTest::newRow("tie, first in order wins") << QStringList{"b", "a", "b", "a"} << "a" << 2;
        QTest::newRow("clear winner") << QStringList{"a", "c", "c"} << "c" << 2;
        // Both occur once, and B comes before b by character code.
        QTest::newRow("capitals sort first") << QStringList{"b", "B"} << "B" << 1;
        QTest::newRow("empty") << QStringList() << QString() << 0;
    }
    void mostFrequent()
    {
        QFETCH(QStringList, list);
        QFETCH(QString, entry);
        QFETCH(int, count);
        // The start value of -1 shows whether the count is written for an empty list too, where 0
        // is expected.
        int found = -1;
        const QString result = mostFrequentString(list, &found);
        QCOMPARE(result, entry);
        // QString's operator== treats null and empty as equal, so the null result for an empty
        // list needs its own check.
        QCOMPARE(result.isNull(), entry.isNull());
        QCOMPARE(found, count);
        QCOMPARE(mostFrequentCount(list), count);
    }

    // The variants are what remains of the first prefixLength + maxDeletions code points after
    // deletions, cut to prefixLength. For "abcdef" with 3 and 1 that is "abcd" with one letter
    // removed, giving four texts.
    void deletions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("prefixLength");
        QTest::addColumn<int>("maxDeletions");
        QTest::addColumn<QStringList>("variants");
        QTest::newRow("empty") << "" << 3 << 1 << QStringList();
        QTest::newRow("no deletions") << "abcdef" << 3 << 0 << QStringList{"abc"};
        QTest::newRow("one deletion") << "abcdef" << 3 << 1 << QStringList{"abc", "abd", "acd", "bcd"};
        // Only "abcd" is looked at, so e never appears, and choosing 2 of 4 letters gives 6
        // variants.
        QTest::newRow("two deletions")
            << "abcde" << 2 << 2 << QStringList{"ab", "ac", "ad", "bc", "bd", "cd"};
        // The text is shorter than the prefix, so the whole text is a variant as well.
        QTest::newRow("short text") << "ab" << 3 << 1 << QStringList{"a", "ab", "b"};
        QTest::newRow("pairs kept whole")
            << P1 + "b" + P2 << 2 << 1 << QStringList{"b" + P2, P1 + "b", P1 + P2};
    }
    void deletions()
    {
        QFETCH(QString, text);
        QFETCH(int, prefixLength);
        QFETCH(int, maxDeletions);
        QFETCH(QStringList, variants);
        QStringList result = deletionVariants(text, prefixLength, maxDeletions);
        // Both lists are sorted because the order of the variants does not matter; a variant
        // returned twice would still fail the comparison.
        result.sort();
        variants.sort();
        QCOMPARE(result, variants);
    }
};

// Creates the QCoreApplication that initTestCase needs to find the directory of the program.
QTEST_GUILESS_MAIN(TestWords)
#include "tst_words.moc"
