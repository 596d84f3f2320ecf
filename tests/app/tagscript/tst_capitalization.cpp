// The six capitalisation styles, the title-case rules and capitalising after characters.

#include "app/tagscript/capitalization.h"
#include "app/tagscript/support_tagscript.h"

#include <QtTest>

// Most cases are table rows: a _data slot lists text, style and expected result, and the slot it
// is named after runs once per row.
class TestCapitalization : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void styles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("expected");
        // Permission per direction: a style may lower letters with the first flag and raise them
        // with the second. With AllowUpperCase alone, title case leaves "MCDONALD" as it is, and
        // lower case does nothing to "hELLo".
        const int both = AllowLowerCase | AllowUpperCase;

        // Small words stay lower case inside a segment, but its first and last word get a capital
        // whatever they are: the first "the" is raised, "of" and the second "the" are not.
        QTest::newRow("title: small words")
            << "the lord of the rings" << int(TitleCase) << both << "The Lord of the Rings";
        QTest::newRow("title: small word inside")
            << "a man for all seasons" << int(TitleCase) << both << "A Man for All Seasons";
        QTest::newRow("title: 'n' is small, last word capital")
            << "rock 'n' roll is here to stay" << int(TitleCase) << both << "Rock 'n' Roll Is Here to Stay";
        QTest::newRow("title: bracket starts a segment")
            << "live at the apollo (the remix)" << int(TitleCase) << both << "Live at the Apollo (The Remix)";
        QTest::newRow("title: hyphen starts a segment")
            << "foo - the end" << int(TitleCase) << both << "Foo - The End";
        QTest::newRow("title: first small word")
            << "of mice and men" << int(TitleCase) << both << "Of Mice and Men";
        QTest::newRow("title: up inside, to last")
            << "what you are up to" << int(TitleCase) << both << "What You Are up To";
        QTest::newRow("title: capitals lowered") << "MCDONALD" << int(TitleCase) << both << "Mcdonald";
        QTest::newRow("title: nothing lowered")
            << "MCDONALD" << int(TitleCase) << int(AllowUpperCase) << "MCDONALD";
        // After a comma or slash no segment begins, so "and", "or" and the second "the" are
        // lowered, while the first "The" is raised as the start of the text.
        QTest::newRow("title: comma and slash only separate words")
            << "THE END, AND/OR THE START" << int(TitleCase) << both << "The End, and/or the Start";
        // The word begins with its apostrophe, and that is where the capital falls, so the t stays
        // small even in the first word.
        QTest::newRow("title: leading apostrophe")
            << "'tis the season" << int(TitleCase) << both << "'tis the Season";
        // Not the small word (whose apostrophes are U+0027), but its capital falls on the
        // apostrophe, which has none.
        QTest::newRow("title: word starting with a typographic apostrophe")
            << u("rock \xE2\x80\x99N\xE2\x80\x99 roll") << int(TitleCase) << both
            << u("Rock \xE2\x80\x99n\xE2\x80\x99 Roll");
        // Each of these letters takes two QChars, so casing one QChar at a time would leave them
        // unchanged.
        QTest::newRow("title: beyond the BMP")
            << u("\xF0\x90\x90\xA8\xF0\x90\x90\x80 of \xF0\x90\x90\xA8") << int(TitleCase) << both
            << u("\xF0\x90\x90\x80\xF0\x90\x90\xA8 of \xF0\x90\x90\x80");
        QTest::newRow("title: empty") << "" << int(TitleCase) << both << "";

        QTest::newRow("unchanged") << "hELLo" << int(Unchanged) << both << "hELLo";
        QTest::newRow("lower") << "hELLo" << int(LowerCase) << both << "hello";
        QTest::newRow("lower not allowed") << "hELLo" << int(LowerCase) << int(AllowUpperCase) << "hELLo";
        // The upper case is one letter longer, 7 against 6, so positions in the old text do not
        // fit the new one. The literal is split because the e would otherwise be read as another
        // hex digit of the escape.
        QTest::newRow("upper") << u("stra\xC3\x9F"
                                    "e")
                               << int(UpperCase) << both << "STRASSE";
        QTest::newRow("upper not allowed") << "hELLo" << int(UpperCase) << int(AllowLowerCase) << "hELLo";

        QTest::newRow("first letter") << "  hello WORLD" << int(FirstLetterUpper) << both << "  Hello world";
        QTest::newRow("first letter after apostrophe")
            << "'tis the season" << int(FirstLetterUpper) << both << "'tis the season";
        // The digit takes the place of the first letter, so the S after it is lowered, not raised.
        QTest::newRow("first letter is a digit") << "7 SEAS" << int(FirstLetterUpper) << both << "7 seas";
        QTest::newRow("first letter raise only")
            << "hello WORLD" << int(FirstLetterUpper) << int(AllowUpperCase) << "Hello WORLD";

        // Hyphen and underscore separate words here, while an apostrophe inside a word, as in the
        // next row, does not.
        QTest::newRow("each word") << "hello-world foo_bar" << int(EachWordUpper) << both
                                   << "Hello-World Foo_Bar";
        QTest::newRow("each word: apostrophes inside")
            << "o'neil rock'n'roll" << int(EachWordUpper) << both << "O'neil Rock'n'roll";
        QTest::newRow("each word raise only")
            << "mcDONALD" << int(EachWordUpper) << int(AllowUpperCase) << "McDONALD";
    }
    void styles()
    {
        QFETCH(QString, text);
        QFETCH(int, style);
        QFETCH(int, flags);
        QFETCH(QString, expected);
        QCOMPARE(applyCapitalization(text, style, flags), expected);
    }

    void unknownStyleIsNull()
    {
        // Null, not the unchanged text, so a caller can tell an unknown style from one that had
        // nothing to do.
        QVERIFY(applyCapitalization(QStringLiteral("abc"), 7, AllowLowerCase | AllowUpperCase).isNull());
        QVERIFY(applyCapitalization(QStringLiteral("abc"), -1, AllowLowerCase | AllowUpperCase).isNull());
    }

    // The identification's styling keeps the capitals a word's writer chose; the styles
    // themselves (above, as the capitalise commands use them) lower them.
    void keepingCapitals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("expected");
        // AM, USA and II have a capital after their first character and are kept, while "part" is
        // cased by the style.
        QTest::newRow("acronyms and numerals")
            << "3 AM in the USA, part II" << int(TitleCase) << "3 AM in the USA, Part II";
        QTest::newRow("words split by a slash") << "AC/DC" << int(TitleCase) << "AC/DC";
        // A single capital inside the text is kept, though "a" as a small word would be lower case
        // here.
        QTest::newRow("a lone capital inside")
            << "sonata in A flat major" << int(TitleCase) << "Sonata in A Flat Major";
        QTest::newRow("inner capitals")
            << "paul McCartney and O'Neil" << int(EachWordUpper) << "Paul McCartney And O'Neil";
        QTest::newRow("after a digit") << "2Pac live" << int(FirstLetterUpper) << "2Pac live";
        // "At" and "The" have a capital in front only, so they are lowered like other words; "BBC"
        // is kept.
        QTest::newRow("first letter only is no capital of its own")
            << "Live At The BBC" << int(FirstLetterUpper) << "Live at the BBC";
        QTest::newRow("lower case") << "Live At The BBC" << int(LowerCase) << "live at the BBC";
        // Lower case may make a text longer; the kept word still stands where it stood.
        QTest::newRow("lower case changing the length")
            << u("\xC4\xB0zmir BBC") << int(LowerCase) << u("i\xCC\x87zmir BBC");
        QTest::newRow("upper case raises them all") << "Paul McCartney" << int(UpperCase) << "PAUL MCCARTNEY";
        QTest::newRow("unchanged") << "aC/dC" << int(Unchanged) << "aC/dC";
        QTest::newRow("beyond the BMP")
            << u("\xF0\x90\x90\x80\xF0\x90\x90\x80 of \xF0\x90\x90\xA8") << int(TitleCase)
            << u("\xF0\x90\x90\x80\xF0\x90\x90\x80 of \xF0\x90\x90\x80");
        QTest::newRow("no letters") << "1999 - 2001" << int(TitleCase) << "1999 - 2001";
    }
    void keepingCapitals()
    {
        QFETCH(QString, text);
        QFETCH(int, style);
        QFETCH(QString, expected);
        QCOMPARE(applyCapitalizationKeepingCapitals(text, style, AllowLowerCase | AllowUpperCase), expected);
        QVERIFY(applyCapitalizationKeepingCapitals(text, 7, AllowLowerCase | AllowUpperCase).isNull());
    }

    void after_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("characters");
        QTest::addColumn<QString>("expected");
        QTest::newRow("after dots") << "a.b.c" << int(Unchanged) << "."
                                    << "a.B.C";
        // The style runs first and gives "Mcdonald-smith"; then the letter after the hyphen is
        // raised.
        QTest::newRow("after the style") << "mcdonald-smith" << int(FirstLetterUpper) << "-"
                                         << "Mcdonald-Smith";
        // What follows the first dot is the second dot, which has no capital; what follows the
        // second is b.
        QTest::newRow("looks at the text as given") << "a..b" << int(Unchanged) << "."
                                                    << "a..B";
        QTest::newRow("character beyond the BMP")
            << u("\xF0\x9F\x8E\xB5x") << int(Unchanged) << u("\xF0\x9F\x8E\xB5") << u("\xF0\x9F\x8E\xB5X");
        QTest::newRow("raises whatever the flags") << "x-y" << int(LowerCase) << "-"
                                                   << "x-Y";
    }
    void after()
    {
        QFETCH(QString, text);
        QFETCH(int, style);
        QFETCH(QString, characters);
        QFETCH(QString, expected);
        QList<CodePoint> points;
        // toUcs4() gives one entry per code point even where the QString needs two QChars for it.
        for (const char32_t c : characters.toUcs4())
            points.append(CodePoint(c));
        QCOMPARE(applyCapitalizationAfter(text, style, points, AllowLowerCase | AllowUpperCase), expected);
    }

    void segments()
    {
        // "ab (cd) e": words [0,2) in the first segment, [4,6) in the second, [8,9) after it.
        const QList<QList<int>> segments = splitTitleSegments(QStringLiteral("ab (cd) e"));
        QCOMPARE(segments, (QList<QList<int>>{{0, 2}, {4, 6}, {8, 9}}));
        // Fixes the length of the list, so adding or removing a small word needs a change here.
        QCOMPARE(titleCaseSmallWords().size(), 26);
    }
};

// Case rules need no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestCapitalization)
#include "tst_capitalization.moc"
