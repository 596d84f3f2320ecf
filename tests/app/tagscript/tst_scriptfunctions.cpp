// The script function library: calling convention, value rules, and every family of
// functions with its edge values.

#include "app/tagscript/scriptvalues.h"
#include "app/tagscript/support_tagscript.h"
#include "app/tagscript/tagscript.h"
#include "libcore/util/random.h"

#include <QtTest>

// Runs scripts through evaluateScript() and compares both the type and the value of what comes
// back. Nearly all of it is one table: calls_data() lists the scripts by family and calls()
// evaluates each row. Language and locale are fixed once in initTestCase(), since some results
// hold words and grouped digits. The remaining tests cover what a row of script and result cannot:
// the state of the random generator, today's date, and the helpers that decide what counts as a
// number or a date.
class TestScriptFunctions : public QObject
{
    Q_OBJECT

private:
    // A row's expected value: its type matters as much as its value (the int 3, not "3").
    static void compareValue(const QVariant &actual, const QVariant &expected)
    {
        // The types are compared first because QVariant converts between numeric types when it
        // compares: an int 3 and a double 3.0 would pass as equal.
        QCOMPARE(actual.metaType().id(), expected.metaType().id());
        // An invalid value has no content, so for it the type check above is the whole comparison.
        if (expected.isValid())
            QCOMPARE(actual, expected);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The $fmtsize rows expect English words and American digit grouping, as in "1,023 bytes",
        // so neither may come from the machine that runs the test.
        loadEnglishTexts();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void calls_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QVariant>("value");
        // Stands for a call that yields no value at all, which is different from an empty text.
        const QVariant invalid;

        // Names and argument counts
        QTest::newRow("name in any case") << "$ADD(1,2)" << QVariant(3);
        QTest::newRow("operator name") << "$+(1,2)" << QVariant(3);
        // A surplus argument makes the whole call invalid; it is not ignored in favour of the
        // first two.
        QTest::newRow("too many arguments") << "$add(1,2,3)" << invalid;
        QTest::newRow("unknown name") << "$foo(1)" << invalid;
        QTest::newRow("empty name") << "$()" << invalid;
        QTest::newRow("title takes one") << "$title(a,b)" << invalid;
        QTest::newRow("if2 takes two") << "$if2(a,b,c)" << invalid;
        QTest::newRow("len takes one") << "$len()" << invalid;

        // Logic and truth
        QTest::newRow("space is true") << "$if( ,a,b)" << QVariant(u("a"));
        QTest::newRow("False is false") << "$if(False,a,b)" << QVariant(u("b"));
        QTest::newRow("0 is false") << "$if(0,a,b)" << QVariant(u("b"));
        // With two arguments $if returns the condition itself when it is true and the second
        // argument otherwise.
        QTest::newRow("empty is false") << "$if(,fallback)" << QVariant(u("fallback"));
        QTest::newRow("value with fallback") << "$if(x,b)" << QVariant(u("x"));
        // The condition is handed through with its type: the int 2 that $add returned, not the
        // text "2".
        QTest::newRow("true of a number") << "$if($add(1,1),b)" << QVariant(2);
        QTest::newRow("and") << "$and(1,x)" << QVariant(true);
        QTest::newRow("&& with false") << "$&&(1,false)" << QVariant(false);
        QTest::newRow("or") << "$or(0,)" << QVariant(false);
        QTest::newRow("not") << "$not(0)" << QVariant(true);

        // Comparisons
        QTest::newRow("numbers with zeros") << "$eq(01,1)" << QVariant(true);
        QTest::newRow("decimal and integer") << "$eq(1.0,1)" << QVariant(true);
        QTest::newRow("texts ignore case") << "$eq(abc,ABC)" << QVariant(true);
        QTest::newRow("ne of texts") << "$ne(abc,ABC)" << QVariant(false);
        QTest::newRow("gt of numbers") << "$gt(10,9)" << QVariant(true);
        // Both sides must be numbers to be compared as numbers. "9x" is none, so the texts are
        // compared, and "10" sorts before "9x".
        QTest::newRow("gt with no number") << "$gt(10,9x)" << QVariant(false);
        QTest::newRow("lt of numbers") << "$lt(9,10)" << QVariant(true);
        // Again compared as texts: "9" sorts after "10x", although 9 is less than 10.
        QTest::newRow("lt of texts") << "$lt(9,10x)" << QVariant(false);
        QTest::newRow("gte") << "$>=(2, 2)" << QVariant(true);
        QTest::newRow("lte of negative") << "$leql(-3,-2)" << QVariant(true);
        QTest::newRow("ifgreater") << "$ifgreater(10,9,a,b)" << QVariant(u("a"));
        // The texts are equal when case is ignored, so neither is greater and the last argument is
        // chosen.
        QTest::newRow("ifgreater of equal texts") << "$ifgreater(abc,ABC,a,b)" << QVariant(u("b"));
        QTest::newRow("iflonger compares texts") << "$iflonger(abc,10,a,b)" << QVariant(u("a"));
        QTest::newRow("bools compare as nothing") << "$eq($eq(a,a),$eq(a,a))" << QVariant(false);
        // For truth values both $eq and $ne are false, so $ne cannot be written as the negation of
        // $eq.
        QTest::newRow("bools not unequal either") << "$ne($eq(a,a),$eq(a,b))" << QVariant(false);

        // Arithmetic
        QTest::newRow("add with blanks") << "$add(1, 2)" << QVariant(3);
        QTest::newRow("add decimal") << "$add(1.5,1)" << QVariant(2.5);
        QTest::newRow("add no number") << "$add(1,x)" << invalid;
        // The sum wraps around to the smallest int. The expected value is written as a difference
        // because 2147483648 does not fit an int: negating that literal would give a wider type,
        // and compareValue() would reject it.
        QTest::newRow("add wraps") << "$add(2147483647,1)" << QVariant(-2147483647 - 1);
        // The product is 2 to the power of 32, whose low 32 bits are all zero.
        QTest::newRow("mul wraps") << "$mul(65536,65536)" << QVariant(0);
        QTest::newRow("sub") << "$-(3,5)" << QVariant(-2);
        // Without a decimal point the text must fit an int. There is no fallback to a wider type,
        // so the sum has no value.
        QTest::newRow("huge number is no int") << "$add(99999999999,1)" << invalid;
        QTest::newRow("plus sign is no decimal") << "$add(+1.5,1)" << invalid;
        // Integer conversion accepts the plus sign, while the decimal form in the row above does
        // not. valueRules() shows that "+7" is no script number either, so arithmetic accepts a
        // little more than isScriptNumber() does.
        QTest::newRow("plus sign converts to integer") << "$add(+7,1)" << QVariant(8);
        QTest::newRow("point without digits") << "$add(1.,1)" << invalid;
        QTest::newRow("div truncates") << "$div(7,2)" << QVariant(3);
        // Rounds towards zero: -3.5 becomes -3, where rounding down would give -4.
        QTest::newRow("div negative") << "$div(-7,2)" << QVariant(-3);
        QTest::newRow("div decimal") << "$div(7.0,2)" << QVariant(3.5);
        // A zero divisor gives zero in the type of the calculation: the int 0 here, the double 0.0
        // for decimals.
        QTest::newRow("div by zero") << "$div(7,0)" << QVariant(0);
        QTest::newRow("div decimal by zero") << "$div(7.5,0)" << QVariant(0.0);
        // The true quotient, 2147483648, does not fit an int, and this division is undefined in
        // C++, so it needs a case of its own. The result is the dividend again.
        QTest::newRow("div smallest by -1") << "$div(-2147483648,-1)" << QVariant(-2147483647 - 1);
        QTest::newRow("mod") << "$mod(7,3)" << QVariant(1);
        // The remainder takes the sign of the dividend: -7 is -2 times 3, and -1 is left.
        QTest::newRow("mod negative") << "$mod(-7,3)" << QVariant(-1);
        QTest::newRow("mod by zero") << "$mod(7,0)" << QVariant(0);
        QTest::newRow("mod of decimal") << "$mod(7.5,2)" << invalid;
        QTest::newRow("mod smallest by -1") << "$mod(-2147483648,-1)" << QVariant(0);
        QTest::newRow("odd") << "$odd(3)" << QVariant(true);
        // In C++ the remainder of -3 by 2 is -1, so a test for a remainder of exactly 1 would miss
        // odd negative numbers.
        QTest::newRow("odd negative") << "$odd(-3)" << QVariant(true);
        QTest::newRow("even") << "$odd(4)" << QVariant(false);
        QTest::newRow("odd of text") << "$odd(x)" << QVariant(false);

        // Number formatting
        QTest::newRow("num pads") << "$num(7,3)" << QVariant(u("007"));
        // The sign counts towards the width: a minus, one zero and the 7 make three characters.
        QTest::newRow("num negative") << "$num(-7,3)" << QVariant(u("-07"));
        QTest::newRow("num wider number") << "$num(1234,2)" << QVariant(u("1234"));
        QTest::newRow("num zero width") << "$num(7,0)" << QVariant(u("7"));
        // The width is limited to 100, hence 99 zeros before the digit.
        QTest::newRow("num width clamped") << "$num(7,1000)" << QVariant(QString(99, u'0') + u'7');
        // A negative width pads on the other side, so the zeros follow the digit.
        QTest::newRow("num negative width") << "$num(7,-3)" << QVariant(u("700"));
        QTest::newRow("num of text") << "$num(x,3)" << QVariant(u("x"));
        // Groups with dots whatever the locale: the default here is American, which would use
        // commas.
        QTest::newRow("fmtnum") << "$fmtnum(1234567)" << QVariant(u("1.234.567"));
        // Six digits make two full groups; no dot may slip in between the sign and the first
        // group.
        QTest::newRow("fmtnum negative") << "$fmtnum(-123456)" << QVariant(u("-123.456"));
        QTest::newRow("fmtnum short") << "$fmtnum(12)" << QVariant(u("12"));
        // The smallest int has no positive counterpart, so taking its absolute value as an int
        // before grouping would overflow.
        QTest::newRow("fmtnum smallest") << "$fmtnum(-2147483648)" << QVariant(u("-2.147.483.648"));
        QTest::newRow("fmtnum of decimal") << "$fmtnum(1.5)" << QVariant(u("1.5"));
        // 1023 is the last size given in bytes, as the next unit starts at 1024; 2048 in the next
        // row is 2.0 KiB.
        QTest::newRow("fmtsize bytes") << "$fmtsize(1023)" << QVariant(u("1,023 bytes"));
        QTest::newRow("fmtsize KiB") << "$fmtsize(2048)" << QVariant(u("2.0 KiB"));
        QTest::newRow("fmtsize of text") << "$fmtsize(x)" << QVariant(u("0 bytes"));

        // Dates
        QTest::newRow("date of a text") << "$date(2005-03-07,dd.MM.yyyy)" << QVariant(u("07.03.2005"));
        // Output ends at the first part the date lacks, and the separator before that part goes
        // too: only the year is left of "yyyy-MM-dd".
        QTest::newRow("date with year only") << "$date(2005,yyyy-MM-dd)" << QVariant(u("2005"));
        // The format opens with the missing day, so the output ends before it starts, although the
        // year is known. The result is an empty text, not an invalid value.
        QTest::newRow("date with missing first part") << "$datetime(2005,dd.MM.yyyy)" << QVariant(u(""));
        QTest::newRow("date with time") << "$date(2005-03-07T10:20,hh:mm)" << QVariant(u("10:20"));
        QTest::newRow("date of nothing") << "$date(x,yyyy)" << QVariant(u(""));
        // Only a text that is a date whole has parts: not a day 20, not a year 1999.
        QTest::newRow("date of a day-first text") << "$date(31/12/2020,dd)" << QVariant(u(""));
        QTest::newRow("date of a year and words") << "$date(1999 and more,yyyy)" << QVariant(u(""));
        // February has no day 30, but the year before it is still used; the text is not rejected
        // as a whole.
        QTest::newRow("date of a day no month has") << "$date(2001-02-30,yyyy)" << QVariant(u("2001"));
        // One day after the start of 1970 is 24 * 3600 = 86400 seconds, whatever the time zone of
        // the machine. The result is a long long, not an int.
        QTest::newRow("timestamp") << "$timestamp(1970-01-02)" << QVariant(qlonglong(86400));
        QTest::newRow("timestamp before 1970")
            << "$timestamp(1969-12-31T23:59:59)" << QVariant(qlonglong(-1));
        // No value rather than -1, because -1 is a real result: the row above gets it for the last
        // second of 1969.
        QTest::newRow("timestamp without year") << "$timestamp(x)" << invalid;

        // Environment
        QTest::newRow("getenv unset") << "$getenv(MELO_NAME_THAT_IS_NOT_SET)" << QVariant(u(""));
        // calls() sets this variable before it evaluates the script.
        QTest::newRow("getenv") << "$getenv(MELO_SCRIPT_TEST)" << QVariant(u("\xC3\xA9t\xC3\xA9"));

        // Length and single characters
        QTest::newRow("len") << "$len(abc)" << QVariant(3);
        // Length counts UTF-16 units, and a character beyond U+FFFF takes two of them.
        QTest::newRow("len counts units") << u("$len(\xF0\x9F\x8E\xB5)") << QVariant(2);
        QTest::newRow("isempty without argument") << "$isempty()" << QVariant(true);
        QTest::newRow("isempty of a space") << "$isempty( )" << QVariant(false);
        // A field name that does not exist yields nothing; other rows use it too to pass an empty
        // argument.
        QTest::newRow("isempty of nothing") << "$isempty(%nosuchname%)" << QVariant(true);
        QTest::newRow("char") << "$char(65)" << QVariant(u("A"));
        QTest::newRow("char negative") << "$char(-1)" << QVariant(QString(QChar(0xFFFD)));
        // 1114112 is one past the last Unicode code point, 1114111. Numbers outside the range give
        // the replacement character, whereas a text that is no number gives no value.
        QTest::newRow("char too large") << "$char(1114112)" << QVariant(QString(QChar(0xFFFD)));
        QTest::newRow("char beyond the BMP") << "$char(127925)" << QVariant(u("\xF0\x9F\x8E\xB5"));
        // The result is a text of one null character, so its length is 1 and it is not empty.
        QTest::newRow("char zero") << "$char(0)" << QVariant(QString(QChar(0)));
        QTest::newRow("char of text") << "$char(x)" << invalid;
        QTest::newRow("ord") << "$ord(Abc)" << QVariant(65);
        QTest::newRow("ord empty") << "$ord(%nosuchname%)" << QVariant(0);
        // The two halves of the surrogate pair are joined before the number is taken; the first
        // unit alone would give a different one.
        QTest::newRow("ord beyond the BMP") << u("$ord(\xF0\x9F\x8E\xB5x)") << QVariant(127925);
        QTest::newRow("isdigit") << "$isdigit(7a)" << QVariant(true);
        QTest::newRow("isdigit first only") << "$isdigit(a7)" << QVariant(false);
        QTest::newRow("isdigit other script") << u("$isdigit(\xD9\xA3)") << QVariant(true);
        QTest::newRow("isdigit empty") << "$isdigit(%nosuchname%)" << QVariant(false);

        // Search
        QTest::newRow("contains is case-sensitive") << "$contains(ABC,b)" << QVariant(false);
        // An empty text is contained in every text.
        QTest::newRow("in with empty") << "$in(abc,)" << QVariant(true);
        QTest::newRow("startswith") << "$startswith(abc,ab)" << QVariant(true);
        QTest::newRow("endswith") << "$endswith(abc,B)" << QVariant(false);
        // Positions count from 1 here and 0 means not found, while $find counts from 0 and reports
        // -1. For the same c one gives 3 and the other 2.
        QTest::newRow("indexof") << "$indexof(abcabc,c)" << QVariant(3);
        QTest::newRow("find") << "$find(abcabc,c)" << QVariant(2);
        QTest::newRow("FIND in capitals") << "$FIND(abcabc,c)" << QVariant(2);
        QTest::newRow("lastindexof") << "$lastindexof(abcabc,c)" << QVariant(6);
        QTest::newRow("indexof missing") << "$indexof(abc,x)" << QVariant(0);
        QTest::newRow("find missing") << "$find(abc,x)" << QVariant(-1);
        QTest::newRow("strrchr") << "$strrchr(a.b.c,.)" << QVariant(4);
        QTest::newRow("strchr takes a text") << "$strchr(abcd,cd)" << QVariant(3);
        // The last place where an empty text fits is behind the final character: offset 3, which
        // is position 4 when counted from 1.
        QTest::newRow("lastindexof empty") << "$lastindexof(abc,)" << QVariant(4);

        // Slicing
        QTest::newRow("left") << "$left(abc,2)" << QVariant(u("ab"));
        // A negative count returns the whole text here, but an empty one from $truncate, so the
        // two are not interchangeable.
        QTest::newRow("left negative") << "$left(abc,-1)" << QVariant(u("abc"));
        QTest::newRow("left of text") << "$left(abc,x)" << QVariant(u("abc"));
        QTest::newRow("right") << "$right(abc,2)" << QVariant(u("bc"));
        QTest::newRow("truncate negative") << "$truncate(abc,-1)" << QVariant(u(""));
        QTest::newRow("truncate long") << "$truncate(abc,9)" << QVariant(u("abc"));
        // With two arguments $mid returns the single character at a position counted from 1; only
        // the form with three arguments takes a range.
        QTest::newRow("mid character") << "$mid(abc,2)" << QVariant(u("b"));
        QTest::newRow("mid before start") << "$mid(abc,0)" << QVariant(u(""));
        QTest::newRow("mid past end") << "$mid(abc,4)" << QVariant(u(""));
        // Turning a position into an offset subtracts 1, which would overflow for the smallest
        // int, so the range has to be checked first.
        QTest::newRow("mid smallest int") << "$mid(abc,-2147483648)" << QVariant(u(""));
        QTest::newRow("mid of text") << "$mid(abc,x)" << invalid;
        // With three arguments a position that is no number returns the text unchanged, while the
        // form with two arguments gives no value.
        QTest::newRow("mid three of text") << "$mid(abc,x,1)" << QVariant(u("abc"));
        QTest::newRow("mid range") << "$mid(abcdef,2,3)" << QVariant(u("bcd"));
        QTest::newRow("mid negative count") << "$mid(abcdef,2,-1)" << QVariant(u("bcdef"));
        // Position 0 lies one before the first character and still uses up one of the two counted,
        // so only the a is left.
        QTest::newRow("mid from zero") << "$mid(abcdef,0,2)" << QVariant(u("a"));
        QTest::newRow("mid2") << "$mid2(abcdef,3)" << QVariant(u("cdef"));
        // $mid2 runs from a position to the end, and a start before the text is moved to its first
        // character.
        QTest::newRow("mid2 from zero") << "$mid2(abcdef,0)" << QVariant(u("abcdef"));
        QTest::newRow("substr") << "$substr(abcdef,1,3)" << QVariant(u("bc"));
        QTest::newRow("substr from end") << "$substr(abcdef,-2)" << QVariant(u("ef"));
        // $substr counts from 0 and leaves out the end position. A negative position counts from
        // the end: -1 is 6 - 1 = 5, so offsets 2 to 4 are returned.
        QTest::newRow("substr end from end") << "$substr(abcdef,2,-1)" << QVariant(u("cde"));
        // -10 + 6 is still negative, so the start is moved to 0 and the end at 2 stays where it
        // is.
        QTest::newRow("substr far before start") << "$substr(abcdef,-10,2)" << QVariant(u("ab"));
        QTest::newRow("substr backwards") << "$substr(abcdef,4,2)" << QVariant(u(""));
        QTest::newRow("substr of text") << "$substr(abcdef,1,x)" << QVariant(u("abcdef"));

        // Editing
        QTest::newRow("insert") << "$insert(abc,2,X)" << QVariant(u("aXbc"));
        QTest::newRow("insert at zero") << "$insert(ab,0,X)" << QVariant(u("Xab"));
        // Position 5 is offset 4, so the two characters are filled up with two blanks before the X
        // is added.
        QTest::newRow("insert past end") << "$insert(ab,5,X)" << QVariant(u("ab  X"));
        // Filling stops at 1000 characters, here the a and 999 blanks, so a huge position cannot
        // create a huge text.
        QTest::newRow("insert clamped")
            << "$insert(a,2000,X)" << QVariant(u("a") + QString(999, u' ') + u'X');
        QTest::newRow("insert of text") << "$insert(ab,x,X)" << QVariant(u("ab"));
        QTest::newRow("remove text") << "$remove(a-b-c,-)" << QVariant(u("abc"));
        QTest::newRow("remove nothing") << "$remove(abc,)" << QVariant(u("abc"));
        QTest::newRow("remove range") << "$remove(abcdef,2,3)" << QVariant(u("aef"));
        QTest::newRow("remove past end") << "$remove(abcdef,5,10)" << QVariant(u("abcd"));
        // A start before the text removes nothing; it is not moved to the first character as in
        // $mid2.
        QTest::newRow("remove before start") << "$remove(abcdef,-1,2)" << QVariant(u("abcdef"));
        QTest::newRow("remove none") << "$remove(abcdef,2,0)" << QVariant(u("abcdef"));
        // Each pair works on the result of the one before: X becomes a hyphen, giving "a-b-", and
        // then both hyphens become plus signs.
        QTest::newRow("replace pairs in order") << "$replace(aXbX,X,-,-,+)" << QVariant(u("a+b+"));
        QTest::newRow("replace is case-sensitive") << "$replace(aA,a,b)" << QVariant(u("bA"));
        // The text and its pairs always make an odd number of arguments, so with four the last
        // search text has no replacement.
        QTest::newRow("replace even count") << "$replace(a,b,c,d)" << invalid;
        QTest::newRow("replace too few") << "$replace(a,b)" << invalid;
        QTest::newRow("regexp") << "$regexp(Hello,l+,L)" << QVariant(u("HeLo"));
        QTest::newRow("regexp case-sensitive") << "$regexp(Hello,h,J)" << QVariant(u("Hello"));
        QTest::newRow("regexp ignoring case") << "$regexp(Hello,h,J,1)" << QVariant(u("Jello"));
        QTest::newRow("regexp cs 0") << "$regexp(Hello,h,J,0)" << QVariant(u("Hello"));
        // The quotes keep the script parser from reading the brackets and the comma as its own
        // syntax.
        QTest::newRow("regexp captures")
            << "$rreplace(John Smith,'(\\w+) (\\w+)','\\2, \\1')" << QVariant(u("Smith, John"));
        // A reference has one digit only: group 1 gives the a, the 0 is plain text, and the b that
        // was not matched follows.
        QTest::newRow("regexp ten is one and zero") << "$regexp(ab,'(a)',\\10)" << QVariant(u("a0b"));
        QTest::newRow("regexp missing group stays") << "$regexp(ab,a,\\1)" << QVariant(u("\\1b"));
        // Accented letters must count as word characters; with ASCII rules alone the first word
        // would be broken up around its t.
        QTest::newRow("regexp word is Unicode")
            << u("$regexp(\xC3\xA9t\xC3\xA9 x,\\w+,W)") << QVariant(u("W W"));
        // A pattern that does not compile leaves the text as it was instead of making the call
        // invalid.
        QTest::newRow("regexp invalid") << "$regexp(abc,'(',x)" << QVariant(u("abc"));
        // The pattern matches nothing at offsets 0, 1, 2 and 3. The last of these, behind the c,
        // is easily lost in a loop that stops at the end of the text.
        QTest::newRow("regexp empty matches, the end's too") << "$regexp(abc,x*,-)" << QVariant(u("-a-b-c-"));
        QTest::newRow("repeat") << "$repeat(ab,3)" << QVariant(u("ababab"));
        QTest::newRow("repeat negative") << "$repeat(ab,-2)" << QVariant(u(""));
        // The count is limited to 100, and 100 times two characters makes 200.
        QTest::newRow("repeat clamped") << "$len($repeat(ab,500))" << QVariant(200);
        // Reversing unit by unit would swap the halves of the surrogate pair and break the
        // character.
        QTest::newRow("reverse keeps pairs") << u("$reverse(a\xF0\x9F\x8E\xB5"
                                                  "b)")
                                             << QVariant(u("b\xF0\x9F\x8E\xB5"
                                                           "a"));
        QTest::newRow("trim") << "$trim(  a b  )" << QVariant(u("a b"));
        QTest::newRow("pad") << "$pad(7,3,0)" << QVariant(u("007"));
        // A negative width fills on the right, as it does for $num; its size, without the sign, is
        // the total length.
        QTest::newRow("pad right") << "$pad(ab,-4,.)" << QVariant(u("ab.."));
        QTest::newRow("pad never cuts") << "$pad(abcdef,3,x)" << QVariant(u("abcdef"));
        QTest::newRow("pad with blank") << "$pad(7,3,)" << QVariant(u("  7"));
        // The limit of 100 applies to the size of the width whatever its sign.
        QTest::newRow("pad clamped") << "$len($pad(7,-5000,x))" << QVariant(100);
        QTest::newRow("split") << "$split(a;b;c,;,1)" << QVariant(u("b"));
        // Parts count from 0, and negative numbers count from the end, so -1 is the last part.
        QTest::newRow("split from end") << "$split(a;b;c,;,-1)" << QVariant(u("c"));
        // Empty parts keep their place; if they were skipped, index 1 would give the c.
        QTest::newRow("split keeps empty parts") << "$split(a;;c,;,1)" << QVariant(u(""));
        QTest::newRow("split outside") << "$split(a;b,;,5)" << QVariant(u(""));
        QTest::newRow("split of text") << "$split(a;b,;,x)" << QVariant(u(""));
        QTest::newRow("validate") << "$validate(a:b?c,_)" << QVariant(u("a_b_c"));
        // The slash is the exception among the replaced characters, so a path keeps its levels.
        QTest::newRow("validate keeps slash") << "$validate(a/b,_)" << QVariant(u("a/b"));
        // Three edits: k to s, e to i, and a g added at the end.
        QTest::newRow("distance") << "$distance(kitten,sitting)" << QVariant(3);
        // Distance counts whole characters, so replacing this one is a single edit, although $len
        // counts it as 2.
        QTest::newRow("distance beyond the BMP") << u("$distance(\xF0\x9F\x8E\xB5,x)") << QVariant(1);

        // Case
        QTest::newRow("upper") << u("$upper(stra\xC3\x9F"
                                    "e)")
                               << QVariant(u("STRASSE"));
        QTest::newRow("lower") << "$lower(ABC)" << QVariant(u("abc"));
        QTest::newRow("title is each word") << "$title(war and peace)" << QVariant(u("War And Peace"));
        // $caps raises the first letter of each word and lowers the rest, whereas $caps2 leaves
        // the rest alone and $caps3 raises the first word only.
        QTest::newRow("caps") << "$caps(hELLO wORLD)" << QVariant(u("Hello World"));
        QTest::newRow("caps2 raises only") << "$caps2(mcDONALD)" << QVariant(u("McDONALD"));
        QTest::newRow("caps3") << "$caps3(hELLO wORLD)" << QVariant(u("Hello world"));
        // The second argument lists further characters after which a capital follows; without it
        // the s after the hyphen would stay small.
        QTest::newRow("caps after characters") << "$caps(mcdonald-smith,-)" << QVariant(u("Mcdonald-Smith"));
        QTest::newRow("caps3 after characters") << "$caps3(a.b.c,.)" << QVariant(u("A.B.C"));
        // These letters have case but take a surrogate pair each, so case must be changed on the
        // whole character. In the second word a small and a capital letter become a capital and a
        // small one.
        QTest::newRow("caps beyond the BMP")
            << u("$caps(\xF0\x90\x90\xA8x \xF0\x90\x90\xA8\xF0\x90\x90\x80)")
            << QVariant(u("\xF0\x90\x90\x80x \xF0\x90\x90\x80\xF0\x90\x90\xA8"));
    }
    void calls()
    {
        QFETCH(QString, script);
        QFETCH(QVariant, value);
        // Set before evaluation because the $getenv row reads it; the other rows do not use it.
        qputenv("MELO_SCRIPT_TEST", QByteArray("\xC3\xA9t\xC3\xA9"));
        compareValue(evaluateScript(script), value);
    }

    // Both branches and the arguments of unknown functions are evaluated: a counter or a
    // random number advances all the same.
    void everyArgumentIsEvaluated()
    {
        // The same seed gives the same sequence, so first and second are the known results against
        // which the later calls are checked.
        seedProcessRandomGenerator(7);
        const QVariant first = evaluateScript(QStringLiteral("$rand()"));
        const QVariant second = evaluateScript(QStringLiteral("$rand()"));
        seedProcessRandomGenerator(7);
        // The unknown function has no value, but its argument must have used up the first number:
        // the next $rand() has to return the second.
        QCOMPARE(evaluateScript(QStringLiteral("$foo($rand())")).isValid(), false);
        QCOMPARE(evaluateScript(QStringLiteral("$rand()")), second);
        seedProcessRandomGenerator(7);
        // Getting the first number also fixes the order: if the last argument were evaluated
        // before the middle one, the chosen branch would hold the second number.
        QCOMPARE(evaluateScript(QStringLiteral("$if(1,$rand(),$rand())")), first);
        QCOMPARE(first.metaType().id(), QMetaType::Int);
        QVERIFY(first.toInt() >= 0 && second.toInt() >= 0);
    }

    void dateOfTodayUsesClockFormat()
    {
        // The day is read before the script runs and once more in the check below, so the test
        // also passes when midnight falls in between.
        const QString before = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // A single argument is taken as the format, and the date is then today's.
        const QString today = evaluateScript(QStringLiteral("$date(yyyy-MM-dd)")).toString();
        QVERIFY(today == before || today == QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    }

    void valueRules_data()
    {
        // The two flags are separate because arithmetic depends on both: a decimal makes the
        // calculation a double, any other number keeps it an int. In these rows a decimal is
        // always a number too.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("number");
        QTest::addColumn<bool>("decimal");
        QTest::newRow("int") << QVariant(5) << true << false;
        QTest::newRow("long long") << QVariant(qlonglong(5)) << true << false;
        QTest::newRow("double") << QVariant(0.5) << true << true;
        // Truth values are no numbers, although QVariant could convert true to 1.
        QTest::newRow("bool") << QVariant(true) << false << false;
        QTest::newRow("invalid") << QVariant() << false << false;
        QTest::newRow("date") << QVariant(QDate(2005, 3, 7)) << false << false;
        QTest::newRow("text integer with blanks") << QVariant(u(" -12 ")) << true << false;
        QTest::newRow("text decimal") << QVariant(u(" -2.25 ")) << true << true;
        QTest::newRow("point at end") << QVariant(u("1.")) << false << false;
        // Digits are required on both sides of the point, so ".5" and "1." are plain texts.
        QTest::newRow("point at start") << QVariant(u(".5")) << false << false;
        // Only the point separates decimals, whatever the locale.
        QTest::newRow("decimal comma") << QVariant(u("1,5")) << false << false;
        QTest::newRow("plus sign") << QVariant(u("+7")) << false << false;
        QTest::newRow("empty") << QVariant(u("")) << false << false;
        // Decimal digits of other scripts count as well, in line with $isdigit.
        QTest::newRow("other script digits") << QVariant(u("\xD9\xA3\xD9\xA4")) << true << false;
    }
    void valueRules()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, number);
        QFETCH(bool, decimal);
        QCOMPARE(isScriptNumber(value), number);
        QCOMPARE(isScriptDecimal(value), decimal);
    }

    void dateValues()
    {
        QCOMPARE(scriptDateValue(QVariant(u("2005-03"))), PartialDateTime(2005, 3));
        QCOMPARE(scriptDateValue(QVariant(QDate(2005, 3, 7))), PartialDateTime(2005, 3, 7));
        // -1 marks a part that is not known. A time on its own has no date parts, while its
        // seconds and milliseconds are known to be 0.
        QCOMPARE(scriptDateValue(QVariant(QTime(10, 20))), PartialDateTime(-1, -1, -1, 10, 20, 0, 0));
        QCOMPARE(scriptDateValue(QVariant::fromValue(PartialDateTime(1999))), PartialDateTime(1999));
        // A plain number is not read as a year; the result is a date without any parts.
        QCOMPARE(scriptDateValue(QVariant(42)), PartialDateTime());
        // A date held as a date value has no text: text functions see nothing.
        QCOMPARE(scriptText(QVariant::fromValue(PartialDateTime(1999))), QString());
    }
};

QTEST_GUILESS_MAIN(TestScriptFunctions)
#include "tst_scriptfunctions.moc"
