/*
 * Exercises a text library built on QString: positions counted in whole code points rather than
 * UTF-16 units, number and list formatting, id-based texts, and line endings. Qt Test runs
 * initTestCase first and then the other private slots in order; a slot with a matching _data slot
 * runs once for each row that slot adds, fetching the columns by name. The tests share two
 * process-wide states, the default locale and the global text table. Both are set up in
 * initTestCase, and the expected strings of the formatting tests depend on them.
 */
#include <QtTest>

#include <QRegularExpression>
#include <QUuid>

#include "libcore/platform/platformidentity.h"
#include "libcore/text/codepoint.h"
#include "libcore/text/codepointiterator.h"
#include "libcore/text/codepointstring.h"
#include "libcore/text/formatting.h"
#include "libcore/text/joinedlist.h"
#include "libcore/text/stringutils.h"
#include "libcore/text/texttable.h"

namespace {
// U+1F600, one code point in two units.
const QString P = QStringLiteral("\U0001F600");

// With "a#b" the result has four units but three code points: a at unit 0, the pair at units 1 and
// 2, b at unit 3. Most expected positions below follow from this gap between the two counts.
QString s(const char *text)
{
    // '#' stands for P, so rows read as in the cases: "a#b" is a, P, b.
    return QString::fromUtf8(text).replace(QLatin1Char('#'), P);
}
} // namespace

// Many slots bear the name of the free function they check. Inside the class the plain name finds
// the slot, so those calls need the leading "::" to reach the library function.
class TestText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Fixes digit grouping and the decimal point, so that results such as "65,000 ms" and "1.0
        // KiB" do not depend on the machine's own locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // listPattern puts this word before the last item, as in "%1, %2 and %3".
        TextTable::table().insert(ListConjunctionTextId, QStringLiteral("and"));
        TextTable::table().insert(BitrateUnitTextId, QStringLiteral("bit/s"));
        TextTable::table().insert(ByteUnitTextId, QStringLiteral("bytes"));
        // Used by joinedWithin when entries are left out: %1 takes the entries that are named and
        // %2 the count of the rest.
        TextTable::table().insert(MoreEntriesTextId, QStringLiteral("%1 and %2 more"));
    }

    // --- code points

    void codePointConstruction()
    {
        QCOMPARE(CodePoint().value(), 0u);
        // Values above 0x10FFFF, the end of the Unicode range, become U+FFFD, the replacement
        // character. The limit itself is still accepted two lines below.
        QCOMPARE(CodePoint(quint32(0x110000)).value(), 0xFFFDu);
        QCOMPARE(CodePoint(quint32(0xFFFFFFFF)).value(), 0xFFFDu);
        QCOMPARE(CodePoint(quint32(0x10FFFF)).value(), 0x10FFFFu);
        // A negative int becomes U+FFFD, but a char is read as an unsigned byte. Where char is
        // signed, char(0xFF) equals -1, so without a separate treatment it would end as U+FFFD
        // instead of 0xFF.
        QCOMPARE(CodePoint(-1).value(), 0xFFFDu);
        QCOMPARE(CodePoint(char(0xFF)).value(), 0xFFu);
        QCOMPARE(CodePoint(char(0xE9)).value(), 0xE9u);
        // A surrogate is kept as it is, although it is no character by itself, so broken text can
        // pass through code points without being changed.
        QCOMPARE(CodePoint(QChar(0xD800)).value(), 0xD800u);

        const CodePoint lone{quint32(0xD800)};
        QCOMPARE(lone.toString(), QString(QChar(0xD800)));
        QCOMPARE(int(lone.toUtf16Unit()), 0xD800);

        // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give the high surrogate
        // 0xD83D, and its lower ten bits, 0x200, give the low surrogate 0xDE00.
        const CodePoint smiley{quint32(0x1F600)};
        QCOMPARE(smiley.toString().size(), 2);
        QCOMPARE(int(smiley.toString()[0].unicode()), 0xD83D);
        QCOMPARE(int(smiley.toString()[1].unicode()), 0xDE00);
        // A code point that needs two units has no single-unit form, so the replacement character
        // stands in for it.
        QCOMPARE(int(smiley.toUtf16Unit()), 0xFFFD);

        QVERIFY(CodePoint('a') < CodePoint('b'));
        // Order goes by code point value. Compared by UTF-16 units it would be the other way
        // round, since the pair starts with 0xD83D, which is less than 0xFFFF.
        QVERIFY(CodePoint(0x1F600) > CodePoint(0xFFFF));
        QVERIFY(CodePoint('a') == CodePoint(QChar('a')));
    }

    void classification_data()
    {
        QTest::addColumn<uint>("value");
        // The letters of a row must stand in the order in which classification() appends them,
        // because the two strings are compared whole. A letter that is absent states that its
        // predicate must be false.
        QTest::addColumn<QString>(
            "expected"); // letters of the predicates that hold: L M N P S W(space) R(print) A(apostrophe)
        QTest::newRow("latin a") << 0x61u << "LR";
        QTest::newRow("title case Dz") << 0x1C5u << "LR";
        QTest::newRow("combining acute") << 0x301u << "MRA";
        QTest::newRow("digit") << 0x37u << "NR";
        QTest::newRow("roman numeral") << 0x2160u << "NR";
        QTest::newRow("hyphen") << 0x2Du << "PR";
        QTest::newRow("right quote") << 0x2019u << "PRA";
        QTest::newRow("euro") << 0x20ACu << "SR";
        QTest::newRow("grave accent") << 0x60u << "SRA";
        QTest::newRow("no-break space") << 0xA0u << "WR";
        QTest::newRow("vertical tab") << 0x0Bu << "W";
        QTest::newRow("line feed") << 0x0Au << "W";
        // Being a control character does not settle isSpace: vertical tab and line feed count as
        // space, but U+0085 matches no predicate at all.
        QTest::newRow("next line (Cc)") << 0x85u << "";
        QTest::newRow("unassigned") << 0x0378u << "";
        // This row and the next two fix that format characters, lone surrogates and private use
        // code points count as printable, while the controls and the unassigned code point above
        // do not.
        QTest::newRow("soft hyphen (Cf)") << 0xADu << "R";
        QTest::newRow("lone surrogate") << 0xD800u << "R";
        QTest::newRow("private use") << 0xE000u << "R";
        QTest::newRow("emoji") << 0x1F600u << "SR";
        // Of the prime characters only the single ones may stand for an apostrophe. The double
        // forms here lack the A that U+02B9 has below.
        QTest::newRow("double prime") << 0x2033u << "PR";
        QTest::newRow("modifier double prime") << 0x2BAu << "LR";
        QTest::newRow("modifier prime") << 0x2B9u << "LRA";
    }

    void classification()
    {
        QFETCH(uint, value);
        QFETCH(QString, expected);
        const CodePoint c{quint32(value)};
        // Collects one letter for each predicate that holds, so a single comparison checks all
        // eight. For U+0301 isMark adds M, isPrint adds R and isApostrophe adds A, which gives
        // "MRA".
        QString got;
        if (c.isLetter())
            got += 'L';
        if (c.isMark())
            got += 'M';
        if (c.isNumber())
            got += 'N';
        if (c.isPunct())
            got += 'P';
        if (c.isSymbol())
            got += 'S';
        if (c.isSpace())
            got += 'W';
        if (c.isPrint())
            got += 'R';
        if (c.isApostrophe())
            got += 'A';
        QCOMPARE(got, expected);
    }

    void apostropheSetIsExact()
    {
        const QList<uint> members = {0x27,  0x60,  0xB4,  0x2B9,  0x2BB,  0x2BC,  0x2BD,  0x2CA,
                                     0x2CB, 0x300, 0x301, 0x312,  0x313,  0x314,  0x315,  0x31B,
                                     0x340, 0x341, 0x343, 0x2018, 0x2019, 0x201B, 0x2032, 0x2035};
        int count = 0;
        // Walks every value below 0x3000 instead of just the listed ones, so a code point wrongly
        // accepted fails as surely as one that is missed. The bound must stay above the highest
        // member, now 0x2035.
        for (uint v = 0; v < 0x3000; ++v) {
            const bool member = CodePoint(quint32(v)).isApostrophe();
            QCOMPARE(member, members.contains(v));
            count += member;
        }
        // Each value is visited once, so the sum reaches 24 only if the list holds 24 different
        // values below the bound. A duplicate in the list would leave it lower.
        QCOMPARE(count, 24);
    }

    // --- iterator and position conversion

    void iterator()
    {
        // The iterator stands between code points and its position counts units: 0 before a, 1
        // after it, 3 after the pair and 4 at the end. The calls below run to the end and back, so
        // their order matters.
        CodePointIterator it(s("a#b"));
        QCOMPARE(it.current().value(), quint32('a'));
        QCOMPARE(it.next().value(), quint32('a'));
        QCOMPARE(it.next().value(), 0x1F600u);
        QCOMPARE(it.position, 3);
        QCOMPARE(it.next().value(), quint32('b'));
        QVERIFY(!it.hasNext());
        // Peeking leaves the position alone, which is why previous() on the next line returns the
        // same b.
        QCOMPARE(it.peekPrevious().value(), quint32('b'));
        QCOMPARE(it.previous().value(), quint32('b'));
        QCOMPARE(it.previous().value(), 0x1F600u);
        QCOMPARE(it.position, 1);
        // A new text puts the position back to 0, so an index into the old text is not carried
        // over.
        it.setText(QStringLiteral("x"));
        QCOMPARE(it.position, 0);
        QCOMPARE(it.next().value(), quint32('x'));

        // An unpaired surrogate is a code point of its own, alike in every operation.
        const QString broken = QString(QChar(0xD800)) + QLatin1Char('z');
        CodePointIterator b(broken);
        // The high surrogate is followed by z and not by a low surrogate, so next() must step over
        // one unit and leave z to be read.
        QCOMPARE(b.next().value(), 0xD800u);
        QCOMPARE(b.next().value(), quint32('z'));
        QCOMPARE(codePointLength(broken), 2);
        QCOMPARE(::codePointToUnitIndex(broken, 1), 1);
    }

    void codePointToUnitIndex_data()
    {
        // A negative n counts from the end and gives a negative unit index. In "a#b", -2 goes back
        // over b, one unit, and the pair, two units, so the result is -3.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("expected");
        QTest::newRow("0") << s("a#b") << 0 << 0;
        QTest::newRow("1") << s("a#b") << 1 << 1;
        QTest::newRow("2 after pair") << s("a#b") << 2 << 3;
        QTest::newRow("3 end") << s("a#b") << 3 << 4;
        // A position past the end is held at the length in units, here 4.
        QTest::newRow("10 past end") << s("a#b") << 10 << 4;
        QTest::newRow("-1 single unit") << s("a#b") << -1 << -1;
        QTest::newRow("-2 pair start") << s("a#b") << -2 << -3;
        QTest::newRow("-3") << s("a#b") << -3 << -4;
        QTest::newRow("-1 ending in pair") << s("a#") << -1 << -2;
        // The clamping at the end has no counterpart at the start: with an empty text -1 stays -1
        // and does not become 0.
        QTest::newRow("-1 empty") << QString() << -1 << -1;
    }

    void codePointToUnitIndex()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(int, expected);
        QCOMPARE(::codePointToUnitIndex(text, n), expected);
    }

    void unitToCodePointIndex_data()
    {
        // The reverse mapping. A unit inside a pair belongs to the code point of that pair, so
        // units 1 and 2 of "a#b" both map to 1.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("expected");
        QTest::newRow("0") << s("a#b") << 0 << 0;
        QTest::newRow("-1 unchanged") << s("a#b") << -1 << -1;
        QTest::newRow("1") << s("a#b") << 1 << 1;
        QTest::newRow("low surrogate") << s("a#b") << 2 << 1;
        QTest::newRow("3") << s("a#b") << 3 << 2;
        // The text has three code points, so a unit index past the end is held at 3.
        QTest::newRow("past end") << s("a#b") << 9 << 3;
        // Unit -2 is the low surrogate and -3 the high one. Both lie in the middle code point,
        // which is -2 counted from the end.
        QTest::newRow("-2 low surrogate") << s("a#b") << -2 << -2;
        QTest::newRow("-3 high surrogate") << s("a#b") << -3 << -2;
        QTest::newRow("-4 first") << s("a#b") << -4 << -3;
        // An index before the start of an empty text gives -1, one step before its only position,
        // and so remains recognisable as negative.
        QTest::newRow("-2 empty") << QString() << -2 << -1;
    }

    void unitToCodePointIndex()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(int, expected);
        QCOMPARE(::unitToCodePointIndex(text, n), expected);
    }

    // --- positional operations

    void readingOperations()
    {
        QCOMPARE(codePointLength(s("a#b")), 3);
        QCOMPARE(codePointLength(QString()), 0);
        QCOMPARE(codePointAt(s("a#b"), 1).value(), 0x1F600u);
        QCOMPARE(codePointAt(s("a#b"), 2).value(), quint32('b'));
        QCOMPARE(codePointAt(s("a#b"), -2).value(), 0x1F600u);
        // Reading past the end is allowed and gives code point 0, the value of a default
        // CodePoint.
        QCOMPARE(codePointAt(s("ab"), 7).value(), 0u);
        QCOMPARE(lastCodePoint(s("a#")).value(), 0x1F600u);
        QCOMPARE(toCodePoints(s("a#b")), (QList<CodePoint>{'a', 0x1F600, 'b'}));

        QCOMPARE(leftCodePoints(s("a#b"), 2), s("a#"));
        QCOMPARE(leftCodePoints(s("a#b"), 10), s("a#b"));
        QCOMPARE(rightCodePoints(s("#ab"), 2), s("ab"));
        QCOMPARE(rightCodePoints(s("a#b"), 2), s("#b"));
        // A count larger than the text gives the whole text, as leftCodePoints does above.
        QCOMPARE(rightCodePoints(s("a#b"), 9), s("a#b"));
        QCOMPARE(rightCodePoints(s("a#b"), 0), QString());
        QCOMPARE(midCodePoints(s("a#b"), 1, 1), s("#"));
        QCOMPARE(midCodePoints(s("a#bc"), 1), s("#bc"));
        // A negative length means up to the end, whatever its size: -5 from position 2 gives "bc".
        QCOMPARE(midCodePoints(s("a#bc"), 2, -5), s("bc"));
        QCOMPARE(midCodePoints(s("a#bc"), 9, 2), QString());
        // A negative start counts from the end. "a#bc" has four code points, so -3 is position 1,
        // and two code points from there are the pair and b.
        QCOMPARE(midCodePoints(s("a#bc"), -3, 2), s("#b"));

        // The view forms give the same code points without copying.
        const QString text = s("a#bc");
        QCOMPARE(leftCodePoints(QStringView(text), 2).toString(), s("a#"));
        QCOMPARE(rightCodePoints(QStringView(text), 3).toString(), s("#bc"));
        QCOMPARE(midCodePoints(QStringView(text), 1, 2).toString(), s("#b"));
        // Compares addresses to show that the view points into the text's own storage. Code point
        // 1 starts at unit 1 because only the one-unit a precedes it. The text is a named local
        // since the views need it to stay alive.
        QCOMPARE(midCodePoints(QStringView(text), 1, 2).data(), text.constData() + 1);
    }

    void searching()
    {
        // In code points: a 0, pair 1, b 2, x 3, b 4, pair 5. In units the first b would be at 3,
        // so a result left in units fails the very first check.
        const QString text = s("a#bxb#");
        QCOMPARE(indexOfCodePoints(text, QStringLiteral("b")), 2);
        // The start position is given in code points too. From 3, at x, the next b is the one at
        // 4.
        QCOMPARE(indexOfCodePoints(text, QStringLiteral("b"), 3), 4);
        QCOMPARE(indexOfCodePoints(text, QStringLiteral("B"), 0, Qt::CaseInsensitive), 2);
        QCOMPARE(indexOfCodePoints(text, QStringLiteral("q")), -1);
        QCOMPARE(indexOfCodePoints(text, CodePoint(0x1F600), 2), 5);
        QCOMPARE(lastIndexOfCodePoints(text, QStringLiteral("b")), 4);
        QCOMPARE(lastIndexOfCodePoints(text, CodePoint(0x1F600)), 5);
        // A backward search begins at the given position, so from 4 the pair at 5 is out of reach
        // and the one at 1 is found.
        QCOMPARE(lastIndexOfCodePoints(text, CodePoint(0x1F600), 4), 1);

        QRegularExpressionMatch match;
        // The returned position is converted to code points, while the match object is filled as
        // well, so that callers can read the captures.
        QCOMPARE(indexOfCodePoints(text, QRegularExpression(QStringLiteral("x(b)")), 0, &match), 3);
        QCOMPARE(match.captured(1), QStringLiteral("b"));
        QCOMPARE(lastIndexOfCodePoints(text, QRegularExpression(QStringLiteral("b"))), 4);
    }

    void justification_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("truncate");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::newRow("padded") << s("ab") << 4 << false << s("ab..") << s("..ab");
        // The width counts code points. "a#" has three units, so counting units would find width 3
        // already reached and add no fill.
        QTest::newRow("pair counts once") << s("a#") << 3 << false << s("a#.") << s(".a#");
        QTest::newRow("too long kept") << s("abcdef") << 3 << false << s("abcdef") << s("abcdef");
        // Truncation drops the end of the text in both forms: right justification also keeps "abc"
        // and not "def".
        QTest::newRow("too long truncated") << s("abcdef") << 3 << true << s("abc") << s("abc");
        QTest::newRow("truncated before pair") << s("a#b") << 1 << true << s("a") << s("a");
        QTest::newRow("exact") << s("abc") << 3 << true << s("abc") << s("abc");
    }

    void justification()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, truncate);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QCOMPARE(leftJustifiedCodePoints(text, width, '.', truncate), left);
        QCOMPARE(rightJustifiedCodePoints(text, width, '.', truncate), right);
        // The fill may itself be a pair. Width 3 less the one code point of "a" leaves two fills,
        // which take four units. This check does not use the row.
        QCOMPARE(rightJustifiedCodePoints(s("a"), 3, CodePoint(0x1F600)), s("##a"));
    }

    void editing()
    {
        QString t;
        // The text is set anew before each call, so that no expectation rests on what an earlier
        // edit left in it.
        t = s("ab#");
        QCOMPARE(chopCodePoints(t, 1), s("ab"));
        t = s("ab#");
        // Chopping more than there is empties the text, while a count of zero or below, as in the
        // next two cases, leaves it unchanged.
        QCOMPARE(chopCodePoints(t, 5), QString());
        t = s("ab#");
        QCOMPARE(chopCodePoints(t, 0), s("ab#"));
        t = s("ab#");
        QCOMPARE(chopCodePoints(t, -2), s("ab#"));

        t = s("ab");
        // Growing fills the new places with U+0000, while shrinking, below, cuts after whole code
        // points: two code points of "a#b" are three units.
        QCOMPARE(resizeCodePoints(t, 4), QStringLiteral("ab") + QChar(0) + QChar(0));
        t = s("a#b");
        QCOMPARE(resizeCodePoints(t, 2), s("a#"));
        t = s("a#b");
        QCOMPARE(truncateCodePoints(t, 1), s("a"));

        t = s("a#b");
        QCOMPARE(insertCodePoints(t, 2, QStringLiteral("x")), s("a#xb"));
        t = s("a#b");
        QCOMPARE(insertCodePoints(t, 1, CodePoint(0x1F600)), s("a##b"));
        t = s("a#b");
        // A negative position counts from the end, so -1 inserts before the last code point and
        // not after it.
        QCOMPARE(insertCodePoints(t, -1, QStringLiteral("x")), s("a#xb"));
        t = s("a#bc");
        QCOMPARE(removeCodePoints(t, 1, 2), s("ac"));
        t = s("a#bc");
        QCOMPARE(removeCodePoints(t, 1, 0), s("a#bc"));
        t = s("a#bc");
        // One code point is replaced, which here means that two units go out and the two units of
        // "xy" come in.
        QCOMPARE(replaceCodePoints(t, 1, 1, QStringLiteral("xy")), s("axybc"));
        t = s("abc");
        QCOMPARE(replaceCodePoints(t, 1, 1, CodePoint(0x1F600)), s("a#c"));

        t = s("ab");
        // Without a size the number of code points stays the same: "ab" becomes two pairs and so
        // grows from two units to four.
        QCOMPARE(fillCodePoints(t, CodePoint(0x1F600)), s("##"));
        t = s("ab");
        QCOMPARE(fillCodePoints(t, 'x', 3), s("xxx"));
        QCOMPARE(repeatedCodePoint(3, CodePoint(0x1F600)), s("###"));
        QCOMPARE(repeatedCodePoint(0, 'x'), QString());
        // Each pair moves as a whole. Reversing unit by unit would put the low surrogate before
        // the high one and leave two lone surrogates.
        QCOMPARE(reversedCodePoints(s("a#b")), s("b#a"));
        QCOMPARE(reversedCodePoints(QString()), QString());
    }

    void setCodePointAt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<uint>("value");
        QTest::addColumn<QString>("expected");
        // The first four rows cover each combination of one and two units, old and new. Where the
        // widths differ, the units that follow have to shift by one.
        QTest::newRow("unit by pair") << s("abc") << 1 << 0x1F600u << s("a#c");
        QTest::newRow("pair by unit") << s("a#c") << 1 << uint('x') << s("axc");
        QTest::newRow("pair by pair")
            << s("a#c") << 1 << 0x10400u << (s("a") + QString::fromUcs4(U"\U00010400") + s("c"));
        QTest::newRow("unit by unit") << s("abc") << 2 << uint('x') << s("abx");
        QTest::newRow("at end appends") << s("ab") << 2 << uint('x') << s("abx");
        // However far past the end the position lies, the code point is appended directly:
        // position 5 in "ab" adds no filling between.
        QTest::newRow("past end appends") << s("ab") << 5 << uint('x') << s("abx");
        QTest::newRow("pair past end") << s("ab") << 5 << 0x1F600u << s("ab#");
        QTest::newRow("negative from end") << s("a#") << -1 << uint('x') << s("ax");
        // A negative position that reaches beyond the start is held at the first code point, so
        // that one is overwritten and nothing is put in front.
        QTest::newRow("before start") << s("ab") << -9 << uint('x') << s("xb");
    }

    void setCodePointAt()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(uint, value);
        QFETCH(QString, expected);
        QCOMPARE(::setCodePointAt(text, position, CodePoint(quint32(value))), expected);
    }

    // --- text utilities

    void countPlaceholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("none") << "100 percent" << 0;
        // Both digits belong to a single number, so this is placeholder 12 and not placeholder 1
        // followed by the text 2.
        QTest::newRow("two digits once") << "%12" << 1;
        QTest::newRow("adjacent") << "%1%2" << 2;
        QTest::newRow("locale") << "%L1" << 1;
        // A doubled percent sign is no escape here: the first one is followed by no digit and is
        // passed over, and the second one starts "%1".
        QTest::newRow("escaped percent") << "%%1" << 1;
        QTest::newRow("trailing percent") << "abc%" << 0;
        QTest::newRow("trailing L") << "abc%L" << 0;
        // Occurrences are counted, not different numbers.
        QTest::newRow("same twice") << "%1 or %1" << 2;
        // Digits outside ASCII count as well, here U+0663.
        QTest::newRow("arabic-indic digit") << QString::fromUtf8("%\u0663") << 1;
    }

    void countPlaceholders()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(::countPlaceholders(text), expected);
    }

    void isUrlText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("http") << "http://x.org" << true;
        // Leading spaces are skipped and case is ignored.
        QTest::newRow("capitals after spaces") << "  HTTPS://X.ORG" << true;
        QTest::newRow("www") << "www.x.org" << true;
        // The scheme with its colon is enough, and nothing has to follow it. For "www" the dot
        // plays the part of the colon, as the row without it shows.
        QTest::newRow("ftp") << "FTP:" << true;
        QTest::newRow("ftps alone") << "ftps:" << true;
        QTest::newRow("no colon") << "http//x" << false;
        QTest::newRow("www without dot") << "wwwx" << false;
        QTest::newRow("other scheme") << "file:///a" << false;
        QTest::newRow("empty") << "" << false;
    }

    void isUrlText()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(::isUrlText(text), expected);
    }

    void alphanumericKeyAndCamelCase_data()
    {
        // The key joins the lower-case letters and numbers and drops the rest. The camel form
        // keeps ASCII letters, digits and underscores, and a letter that follows dropped
        // characters becomes a capital.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("camel");
        QTest::newRow("punctuation") << "Hello, World!"
                                     << "helloworld"
                                     << "helloWorld";
        // Slash, hyphen and space each end a word in the camel form: a, B, Side and 2 join to
        // "aBSide2".
        QTest::newRow("side") << "A/B-side 2"
                              << "abside2"
                              << "aBSide2";
        QTest::newRow("only punctuation") << "?!-"
                                          << ""
                                          << "";
        // The numeral is a number, so the key keeps it in lower case. The camel form drops it, and
        // x still becomes a capital although it is now the first character.
        QTest::newRow("roman numeral")
            << QString::fromUtf8("\u2160 x") << QString::fromUtf8("\u2170x") << "X";
        QTest::newRow("capitals") << "ALBUM ARTIST"
                                  << "albumartist"
                                  << "albumArtist";
        QTest::newRow("underscore") << "a_b c"
                                    << "abc"
                                    << "a_bC";
        QTest::newRow("non-ascii letter")
            << QString::fromUtf8("café bar") << QString::fromUtf8("cafébar") << "cafBar";
        // A combining mark is dropped even from the key, whereas the ready-made é in the row above
        // is a letter and stays.
        QTest::newRow("marks dropped") << QString::fromUtf8("e\u0301!") << "e"
                                       << "e";
        // In the camel form the first É is dropped, which makes the T after it a capital. The
        // second É and the space go as well, and 2 has no case.
        QTest::newRow("capitals beyond ascii")
            << QString::fromUtf8("ÉTÉ 2") << QString::fromUtf8("été2") << "T2";
        QTest::newRow("letter beyond the first plane")
            << QString::fromUcs4(U"\U00010400x") << QString::fromUcs4(U"\U00010428x") << "X";
        // A lone surrogate is left out of both forms without a replacement character, and in the
        // camel form it separates words as other dropped characters do.
        QTest::newRow("lone surrogates dropped")
            << QString(u'a') + QChar(0xD800) + u'b' + QChar(0xDC00) << "ab"
            << "aB";
    }

    void alphanumericKeyAndCamelCase()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, camel);
        QCOMPARE(alphanumericKey(text), key);
        QCOMPARE(toCamelCase(text), camel);
    }

    // A long text is named by its start and a mark, never by half a character.
    void shortenedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortened");
        const QString face = QString::fromUcs4(U"\U0001F600");
        // The limit applied below is 4 and counts units of the original text. The ellipsis is
        // added on top, so a shortened text may have five units.
        QTest::newRow("as long as allowed") << "abcd"
                                            << "abcd";
        QTest::newRow("longer") << "abcde" << QStringLiteral("abcd\u2026");
        // The text has five units, and a cut after the fourth would fall inside the pair. The cut
        // moves back to 3 and the whole pair is dropped.
        QTest::newRow("pair across the cut") << "abc" + face << QStringLiteral("abc\u2026");
        QTest::newRow("pair before the cut") << "ab" + face + "x" << "ab" + face + QChar(0x2026);
    }
    void shortenedTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, shortened);
        QCOMPARE(shortenedText(text, 4), shortened);
    }

    // Long texts are checked for surrogates a block at a time: a unit at every place around the
    // blocks' edges is found, a pair kept and a lone one replaced, as a unit-by-unit walk does.
    void surrogatesAcrossBlocks()
    {
        // The lengths lie just below, at and just above 32, at its double, and at 70, which leaves
        // a rest of 6 after 64. Length 0 skips the loop over places and is covered by the last
        // check alone.
        for (qsizetype length : {0, 1, 31, 32, 33, 64, 70}) {
            for (qsizetype at = 0; at < length; ++at) {
                // A lone high surrogate, a lone low one, a proper pair, and a pair in the wrong
                // order, which counts as two lone surrogates.
                for (const QList<char16_t> &inserted :
                     {QList<char16_t>{0xD800}, QList<char16_t>{0xDFFF}, QList<char16_t>{0xD83D, 0xDE00},
                      QList<char16_t>{0xDC00, 0xD800}}) {
                    QString text(length, u'x');
                    // At the last place only the first unit fits, so the proper pair turns into a
                    // lone high surrogate at the end of the text.
                    for (qsizetype k = 0; k < inserted.size() && at + k < length; ++k)
                        text[at + k] = QChar(inserted.at(k));
                    const auto *units = reinterpret_cast<const char16_t *>(text.constData());
                    // All other units are x, so the first surrogate is at the place just written.
                    // The search reports a proper pair too; telling pairs from lone ones is left
                    // to withoutLoneSurrogates.
                    QCOMPARE(indexOfSurrogate(units, text.size()), at);
                    QString expected = text;
                    // The plain walk that serves as reference. The extra ++i steps over the low
                    // half of a pair, which would otherwise be taken for a lone surrogate in the
                    // next round.
                    for (qsizetype i = 0; i < expected.size(); ++i) {
                        if (expected.at(i).isHighSurrogate() && i + 1 < expected.size()
                            && expected.at(i + 1).isLowSurrogate())
                            ++i;
                        else if (expected.at(i).isSurrogate())
                            expected[i] = QChar(QChar::ReplacementCharacter);
                    }
                    QCOMPARE(withoutLoneSurrogates(text), expected);
                }
            }
            // U+D7FF is the last value below the surrogate range, so a range check off by one
            // would report it. Where nothing is found, the result is the length of the text.
            const QString plain(length, u'\xD7FF');
            QCOMPARE(indexOfSurrogate(reinterpret_cast<const char16_t *>(plain.constData()), length), length);
        }
    }

    void identifiersAndHash()
    {
        // The number is filled with zeros to at least eight hexadecimal digits: abc gets five
        // zeros in front.
        QCOMPARE(pointerToString(reinterpret_cast<const void *>(quintptr(0xABC))),
                 QStringLiteral("0x00000abc"));
        const QUuid uuid(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
        QCOMPARE(uuidToString(uuid, 0), QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
        QCOMPARE(uuidToString(uuid, 1), QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
        // Format 0 has braces and format 1 has none. Any other number tried here gives a null
        // string.
        QVERIFY(uuidToString(uuid, 2).isNull());

        QCOMPARE(stringListHash(QStringList()), size_t(0));
        QStringList a;
        // Entries of 120 letters plus a number, and 150 of them, go beyond a hundred in both
        // directions: characters in an entry and entries in the list.
        for (int i = 0; i < 150; ++i)
            a << QString(120, QChar('a' + i % 26)) + QString::number(i);
        QStringList b = a;
        b[120] = QStringLiteral("changed beyond the first hundred");
        // Keeps the first 100 characters of the entry and changes the rest. The entry also shrinks
        // from 121 characters to 112, so the equal hashes below show that its full length does not
        // count either.
        b[3] = a[3].left(100) + QStringLiteral("tail differs");
        QCOMPARE(stringListHash(a), stringListHash(b));
        // Now the difference lies within the part that is hashed, so the result has to change.
        b[3] = QStringLiteral("x");
        QVERIFY(stringListHash(a) != stringListHash(b));
        QVERIFY(stringListHash(a.mid(0, 2)) != stringListHash(a.mid(0, 3)));
    }

    // --- formatting helpers

    void upperCaseFirst_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("capitalize");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("flag false") << "über" << false << "über";
        QTest::newRow("lower") << QString::fromUtf8("über") << true << QString::fromUtf8("Über");
        QTest::newRow("upper") << QString::fromUtf8("Über") << true << QString::fromUtf8("Über");
        QTest::newRow("all capitals") << "ABC" << true << "ABC";
        QTest::newRow("digit") << "1st" << true << "1st";
        // The first code point alone is looked at. It is a space here, so the letter after it
        // stays small.
        QTest::newRow("leading space") << " abc" << true << " abc";
        QTest::newRow("pair") << QString::fromUcs4(U"\U00010428x") << true
                              << QString::fromUcs4(U"\U00010400x");
        // U+01C5 is the title-case form and U+01C4 the capital form. The function maps to the
        // capital, also from the small U+01C6 in the next row.
        QTest::newRow("title case") << QString::fromUtf8("\u01C5a") << true << QString::fromUtf8("\u01C4a");
        QTest::newRow("lower digraph")
            << QString::fromUtf8("\u01C6a") << true << QString::fromUtf8("\u01C4a");
        // The full capital form of ß is two letters. The function maps one code point to one, so
        // the letter stays as it is.
        QTest::newRow("sharp s") << QString::fromUtf8("ßa") << true << QString::fromUtf8("ßa");
    }

    void upperCaseFirst()
    {
        QFETCH(QString, text);
        QFETCH(bool, capitalize);
        QFETCH(QString, expected);
        QCOMPARE(::upperCaseFirst(text, capitalize), expected);
    }

    void fillers()
    {
        QString p = QStringLiteral("%1");
        // The arguments after the pattern are value, width and, for integers, base. Numbers are
        // filled with zeros on the left, so 255 in base 16 at width 3 gives "0ff".
        QCOMPARE(argInt(p, 7, 3, 10), QStringLiteral("007"));
        p = QStringLiteral("%1");
        QCOMPARE(argInt(p, 255, 3, 16), QStringLiteral("0ff"));
        p = QStringLiteral("%2-%1-%1");
        // Fills the lowest number left in the pattern, at each of its places. A negative width
        // puts the fill on the right, so "a" at -3 becomes "a..".
        QCOMPARE(argInPlace(p, QStringLiteral("a"), -3, '.'), QStringLiteral("%2-a..-a.."));
        // The pattern was changed in place by the call above, so %2 is now the lowest number left.
        QCOMPARE(argLongLong(p, Q_INT64_C(10000000000)), QStringLiteral("10000000000-a..-a.."));
        p = QStringLiteral("%1");
        // Width 6 counts the point and the two decimals: "2.50" has four characters and gets two
        // zeros.
        QCOMPARE(argDouble(p, 2.5, 6, 2), QStringLiteral("002.50"));
        // Chained on one pattern, as callers do.
        p = QStringLiteral("%1:%2");
        QCOMPARE(argInt(argInt(p, 1, 2), 5, 2), QStringLiteral("01:05"));
    }

    void fillPlaceholders_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("expected");
        QTest::newRow("in order") << "%1 and %2" << QStringList{"x", "y"} << "x and y";
        QTest::newRow("by number, not position") << "%2 then %1" << QStringList{"x", "y"} << "y then x";
        // Values go to the different numbers in rising order, not to the number as an index: 3 is
        // the lowest and takes the first value, and 7 takes the second.
        QTest::newRow("gaps in numbers") << "%3 %7" << QStringList{"x", "y"} << "x y";
        QTest::newRow("missing value stays") << "%1 and %2" << QStringList{"x"} << "x and %2";
        QTest::newRow("surplus ignored") << "%1" << QStringList{"x", "y"} << "x";
        QTest::newRow("repeated") << "%1 or %1" << QStringList{"a", "b"} << "a or a";
        QTest::newRow("locale form") << "%L1!" << QStringList{"x"} << "x!";
        // Inserted values are not searched again. Filling one placeholder after the other would
        // find the "%2" within "a%2Fb" and put "app" there as well.
        QTest::newRow("value with placeholder")
            << "open %1 in %2" << QStringList{"http://h/a%2Fb", "app"} << "open http://h/a%2Fb in app";
        QTest::newRow("value with its own number") << "%1%2" << QStringList{"%1", "%2"} << "%1%2";
        // The first percent sign stays as plain text and "%1" after it is filled, in line with
        // countPlaceholders, which counts one here.
        QTest::newRow("escaped percent") << "%%1" << QStringList{"5"} << "%5";
        QTest::newRow("no values") << "%1" << QStringList{} << "%1";
    }

    void fillPlaceholders()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, values);
        QFETCH(QString, expected);
        QCOMPARE(::fillPlaceholders(pattern, values), expected);
    }

    void patterns()
    {
        QCOMPARE(placeholderSequence(3, QStringLiteral(", ")), QStringLiteral("%1, %2, %3"));
        QCOMPARE(placeholderSequence(1, QStringLiteral(", ")), QStringLiteral("%1"));
        QCOMPARE(placeholderSequence(0, QStringLiteral(", ")), QString());
        QCOMPARE(placeholderSequence(-2, QStringLiteral(", ")), QString());
        QCOMPARE(listPattern(0), QString());
        QCOMPARE(listPattern(1), QStringLiteral("%1"));
        QCOMPARE(listPattern(2), QStringLiteral("%1 and %2"));
        QCOMPARE(listPattern(3), QStringLiteral("%1, %2 and %3"));
        QCOMPARE(listPattern(4), QStringLiteral("%1, %2, %3 and %4"));
        // "%11 and %12" has exactly 11 characters, so this looks at the end of the pattern alone
        // and shows that numbers of two digits work.
        QCOMPARE(listPattern(12).right(11), QStringLiteral("%11 and %12"));
    }

    // A list of paths in a message: whole entries within the length, then the count of the
    // rest; never a path cut in two, also where a path holds the separator itself.
    void joinedWithin()
    {
        const QStringList paths{"/music/a, b/one.mp3", "/music/two.mp3", "/music/three.mp3"};
        QCOMPARE(::joinedWithin(paths, 100),
                 QStringLiteral("/music/a, b/one.mp3, /music/two.mp3, /music/three.mp3"));
        // The entries have 19, 14 and 16 characters, 53 when joined with separators. That is over
        // 50, so two are named: 19 + 2 + 14 is 35, and " and 1 more" adds 11 for a total of 46.
        QCOMPARE(::joinedWithin(paths, 50), QStringLiteral("/music/a, b/one.mp3, /music/two.mp3 and 1 more"));
        // The first entry with " and 2 more" comes to 19 + 11, exactly 30, so the limit itself is
        // still allowed.
        QCOMPARE(::joinedWithin(paths, 30), QStringLiteral("/music/a, b/one.mp3 and 2 more"));
        // The first entry is named whole even where it alone is longer.
        QCOMPARE(::joinedWithin(paths, 10), QStringLiteral("/music/a, b/one.mp3 and 2 more"));
        QStringList many;
        for (int i = 0; i < 400; ++i)
            many.append(QStringLiteral("/home/user/Music/Some Artist/Some Album/%1 - Track.flac")
                            .arg(i, 3, 10, QLatin1Char('0')));
        const QString joined = ::joinedWithin(many, 1024);
        QVERIFY(joined.size() <= 1024);
        // Each entry has 56 characters. 17 of them with separators make 984, and " and 383 more"
        // brings this to 997. An 18th would already make 1042, so 400 - 17 = 383 are left.
        QVERIFY(joined.endsWith(QStringLiteral("Track.flac and 383 more")));
    }

    void formatDuration_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<bool>("withMs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0 << false << "00:00";
        // Milliseconds are cut off and not rounded, so one millisecond before the hour still shows
        // 59:59 and no hours field.
        QTest::newRow("below an hour") << 3599999 << false << "59:59";
        QTest::newRow("an hour") << 3600000 << false << "01:00:00";
        // Hours do not turn into days; the field simply grows, up to three digits in the next row.
        QTest::newRow("a day") << 86400000 << false << "24:00:00";
        QTest::newRow("123 hours") << 123 * 3600000 << false << "123:00:00";
        QTest::newRow("with ms") << 65000 << true << "01:05 (65,000 ms)";
    }

    void formatDuration()
    {
        QFETCH(int, ms);
        QFETCH(bool, withMs);
        QFETCH(QString, expected);
        QCOMPARE(::formatDuration(ms, withMs), expected);
    }

    void formatBitrate_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("999") << 999 << "999 bit/s";
        QTest::newRow("1000") << 1000 << "1 kbit/s";
        // The unit is chosen from the exact value, before rounding. 999999 is below a million and
        // stays with kbit/s, and 999.999 without decimals is then written as 1,000.
        QTest::newRow("999999 no step up") << 999999 << "1,000 kbit/s";
        QTest::newRow("1000000") << 1000000 << "1.0 Mbit/s";
        // Each larger unit shows one more decimal: none for kbit/s, one for Mbit/s, two for
        // Gbit/s.
        QTest::newRow("1500000000") << 1500000000 << "1.50 Gbit/s";
    }

    void formatBitrate()
    {
        QFETCH(int, value);
        QFETCH(QString, expected);
        QCOMPARE(::formatBitrate(value), expected);
    }

    // Names as the program shows them: every character nobody sees as a mark with its code
    // point, the mark's own opening character too, so that no two names look alike; line
    // feeds and tabs stay in the text of a message.
    void visibleNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString open(QChar(0x27E8));
        const QString close(QChar(0x27E9));
        // Builds the expected mark: the code between the two brackets U+27E8 and U+27E9.
        const auto m = [&](const char *code) { return open + QLatin1String(code) + close; };
        QTest::newRow("plain") << QStringLiteral("Caf\u00e9 \u65e5\u672c.mp3") << QStringLiteral("Caf\u00e9 \u65e5\u672c.mp3")
                               << QStringLiteral("Caf\u00e9 \u65e5\u672c.mp3");
        QTest::newRow("right-to-left override") << QStringLiteral("evil\u202E3pm.exe") << "evil" + m("U+202E") + "3pm.exe"
                                                << "evil" + m("U+202E") + "3pm.exe";
        QTest::newRow("isolates") << QStringLiteral("a\u2066b\u2069") << "a" + m("U+2066") + "b" + m("U+2069")
                                  << "a" + m("U+2066") + "b" + m("U+2069");
        QTest::newRow("zero-width space, joiner, BOM, soft hyphen")
            << QStringLiteral("a\u200Bb\u200Dc\uFEFFd\u00ADe")
            << "a" + m("U+200B") + "b" + m("U+200D") + "c" + m("U+FEFF") + "d" + m("U+00AD") + "e"
            << "a" + m("U+200B") + "b" + m("U+200D") + "c" + m("U+FEFF") + "d" + m("U+00AD") + "e";
        // The four bytes are the UTF-8 form of U+E0041. It takes two units in the string but must
        // yield a single mark, with five digits.
        QTest::newRow("tag character beyond the BMP")
            << QString::fromUtf8("a\xF3\xA0\x81\x81") << "a" + m("U+E0041") << "a" + m("U+E0041");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << m("U+D800") << m("U+D800");
        QTest::newRow("Hangul filler") << QStringLiteral("\u3164") << m("U+3164") << m("U+3164");
        // A variation selector is invisible as well, but it stays, since it belongs to the way the
        // emoji before it is shown.
        QTest::newRow("emoji with variation selector") << QStringLiteral("\u2764\uFE0F") << QStringLiteral("\u2764\uFE0F")
                                                       << QStringLiteral("\u2764\uFE0F");
        // The two forms differ here. A name marks all four characters, while a message keeps line
        // feed and tab but still marks the carriage return and U+2028.
        QTest::newRow("controls and line breaks") << QStringLiteral("a\nb\tc\rd\u2028")
                                                  << "a" + m("U+000A") + "b" + m("U+0009") + "c" + m("U+000D") + "d"
                + m("U+2028")
                                                  << "a\nb\tc" + m("U+000D") + "d" + m("U+2028");
        // The text spells out a mark by hand. Marking its opening bracket keeps it apart from a
        // real U+202E; the closing bracket needs no mark for that.
        QTest::newRow("the mark itself") << open + "U+202E" + close << m("U+27E8") + "U+202E" + close
                                         << m("U+27E8") + "U+202E" + close;
    }

    void visibleNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QCOMPARE(visibleName(text), name);
        QCOMPARE(visibleText(text), message);
    }

    void formatByteSize_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1023") << qint64(1023) << true << "1,023 bytes";
        QTest::newRow("1024") << qint64(1024) << true << "1.0 KiB";
        // The unit is chosen before rounding here too: one byte below a MiB stays with KiB, and
        // 1023.999 at one decimal is written as 1,024.0.
        QTest::newRow("1048575 no step up") << qint64(1048575) << true << "1,024.0 KiB";
        QTest::newRow("1048576") << qint64(1048576) << true << "1.00 MiB";
        // The qint64 on the first factor makes the whole product 64 bits wide; five GiB would not
        // fit into an int.
        QTest::newRow("5 GiB") << qint64(5) * 1024 * 1024 * 1024 << true << "5.00 GiB";
        QTest::newRow("decimal 1000") << qint64(1000) << false << "1.0 kB";
        QTest::newRow("decimal 1500000") << qint64(1500000) << false << "1.50 MB";
    }

    void formatByteSize()
    {
        QFETCH(qint64, value);
        QFETCH(bool, binary);
        QFETCH(QString, expected);
        QCOMPARE(::formatByteSize(value, binary), expected);
    }

    void unitTextWithPercentSign()
    {
        // A unit text is filled after the number; a '%' in it must not be read as a placeholder.
        TextTable::table().insert(ByteUnitTextId, QStringLiteral("%1 units"));
        QCOMPARE(::formatByteSize(12), QStringLiteral("12 %1 units"));
        // Puts the usual text back under the same id, because textTable runs later and expects
        // "bytes".
        TextTable::table().insert(ByteUnitTextId, QStringLiteral("bytes"));
    }

    void textTable()
    {
        // An id without an entry gives a null string, not an error or the number as text.
        QVERIFY(textForId(123456789u).isNull());
        QCOMPARE(textForId(ByteUnitTextId), QStringLiteral("bytes"));
    }

    // --- platform identity and line endings

    void platformIdentity()
    {
        // These expectations hold for a Unix platform, where Native means a line feed. On another
        // platform this block and the native row of convertLineEndings would need other values.
        QCOMPARE(platformId(), int(PlatformUnix));
        QCOMPARE(nativeLineEnding(), LineEnding::Lf);
        QCOMPARE(osName(), QSysInfo::prettyProductName());
        QVERIFY(!osName().isEmpty());
        QCOMPARE(lineEndingString(LineEnding::Native), QStringLiteral("\n"));
        QCOMPARE(lineEndingString(LineEnding::CrLf), QStringLiteral("\r\n"));
        QCOMPARE(lineEndingString(LineEnding::Cr), QStringLiteral("\r"));
        // Keep names no particular line ending, so there is no string for it. A number outside the
        // known kinds is treated the same way.
        QVERIFY(lineEndingString(LineEnding::Keep).isNull());
        QVERIFY(lineEndingString(LineEnding(7)).isNull());
    }

    void convertLineEndings_data()
    {
        QTest::addColumn<QString>("text");
        // The kind travels as an int and is cast back in the test, which also lets the last row
        // pass a number that is no known kind.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("to lf") << "a\r\nb\rc\nd" << int(LineEnding::Lf) << "a\nb\nc\nd";
        // Only CR followed by LF counts as one break. In the opposite order each character is a
        // break of its own.
        QTest::newRow("lf cr is two") << "a\n\rb" << int(LineEnding::Lf) << "a\n\nb";
        QTest::newRow("to crlf") << "a\r\nb\rc\nd\r" << int(LineEnding::CrLf) << "a\r\nb\r\nc\r\nd\r\n";
        // CR LF is one break and the LF after it another, so two CRs are expected and not three.
        QTest::newRow("to cr") << "a\r\n\nb" << int(LineEnding::Cr) << "a\r\rb";
        QTest::newRow("native is lf") << "a\r\nb" << int(LineEnding::Native) << "a\nb";
        QTest::newRow("lf kept as lf") << "a\nb" << int(LineEnding::Lf) << "a\nb";
        QTest::newRow("lf without cr to crlf") << "a\nb" << int(LineEnding::CrLf) << "a\r\nb";
        QTest::newRow("no break to crlf") << "ab" << int(LineEnding::CrLf) << "ab";
        // Keep leaves mixed endings as they are, and so does the unknown kind in the next row.
        QTest::newRow("keep") << "a\r\nb\r" << int(LineEnding::Keep) << "a\r\nb\r";
        QTest::newRow("unknown kind") << "a\r\nb\r" << 7 << "a\r\nb\r";
    }

    void convertLineEndings()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QCOMPARE(::convertLineEndings(text, LineEnding(kind)), expected);
    }
};

// Supplies a main() with a QCoreApplication and no GUI, so the test runs without a display. The
// moc file is included afterwards because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
