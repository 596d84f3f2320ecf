// The tag-script language: parsing into a tree, the parse errors with their positions, and
// the evaluation of literals, conditionals, calls and whole scripts in both modes.

#include "app/tagscript/support_tagscript.h"
#include "app/tagscript/tagscript.h"
#include "app/tagscript/tsconditional.h"
#include "app/tagscript/tsfunction.h"
#include "app/tagscript/tsliteral.h"
#include "app/tagscript/tsoperation.h"
#include "app/tagscript/tsvariable.h"
#include "libcore/log/exception.h"

#include <QtTest>

namespace {

// The tree as a compact text: L"text", V(name), F(name: args), O(operands), C(inner).
QString describe(const TsExpression *e)
{
    // Literals and variables are leaves and return before the children are asked for. Only the
    // value's text is shown, not its type.
    if (auto *l = dynamic_cast<const TsLiteral *>(e))
        return QStringLiteral("L\"%1\"").arg(l->value.toString());
    if (auto *v = dynamic_cast<const TsVariable *>(e))
        return QStringLiteral("V(%1)").arg(v->name);
    // Children are described first, in order, so every kind of inner node can wrap the same joined
    // text.
    QStringList parts;
    for (const TsExpression *child : e->children())
        parts.append(describe(child));
    if (auto *f = dynamic_cast<const TsFunction *>(e))
        return QStringLiteral("F(%1: %2)").arg(f->name, parts.join(u' '));
    if (dynamic_cast<const TsConditional *>(e))
        return QStringLiteral("C(%1)").arg(parts.join(u' '));
    // Any node that is none of the kinds above ends up here, so "O" is the fallback as well as the
    // mark of an operation.
    return QStringLiteral("O(%1)").arg(parts.join(u' '));
}

// Taking the text from an Exception built with the same code and arguments means the expected
// messages aren't spelled out here.
QString messageOf(quint32 code, const QVariantList &arguments = {})
{
    return Exception(code, arguments, false).message();
}

} // namespace

// The parser is checked first through the shape of its trees and its error positions, then
// evaluation through the resulting texts. Scripts run without an audio file here, so variables
// have no values and the conditionals that depend on them disappear.
class TestTagScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // errors() compares message texts, so these must be loaded first.
    void initTestCase() { loadEnglishTexts(); }

    void tree_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("tree");
        // An empty script still gives a node: an operation without operands.
        QTest::newRow("empty") << ""
                               << "O()";
        // A single part stands alone; only several parts are wrapped in an operation, as in the
        // next row.
        QTest::newRow("single literal") << "abc"
                                        << "L\"abc\"";
        QTest::newRow("variables and text") << "%artist% - %title%"
                                            << "O(V(artist) L\" - \" V(title))";
        // The parser leaves the case alone, so matching names in any case is left to evaluation.
        QTest::newRow("name kept as written") << "%ArTiSt%"
                                              << "V(ArTiSt)";
        // An escaped sign joins the text before it in one literal instead of starting a new one.
        QTest::newRow("percent escape") << "100%%"
                                        << "L\"100%\"";
        QTest::newRow("dollar escape") << "$$5"
                                       << "L\"$5\"";
        QTest::newRow("quote escape") << "''"
                                      << "L\"'\"";
        QTest::newRow("quoted variable") << "'%x%'"
                                         << "L\"%x%\"";
        QTest::newRow("quoted bracket joins text") << "a'['b"
                                                   << "L\"a[b\"";
        // Inside quotes the next quote always closes. Here 'a' ends and 'b' begins, so the pair in
        // the middle is no apostrophe.
        QTest::newRow("quote pair inside quotes") << "'a''b'"
                                                  << "L\"ab\"";
        // 'it' closes, the pair outside the quotes gives an apostrophe, and 's' opens again; the
        // three pieces join into one literal.
        QTest::newRow("quoted apostrophe") << "'it''''s'"
                                           << "L\"it's\"";
        // A comma and a closing parenthesis have a meaning only within a call's arguments.
        QTest::newRow("comma and parenthesis at top") << "a,b)"
                                                      << "L\"a,b)\"";
        QTest::newRow("empty function name") << "$()"
                                             << "F(: )";
        QTest::newRow("no arguments") << "$f()"
                                      << "F(f: )";
        // One comma separates two arguments even if both are empty, while "()" above has none at
        // all.
        QTest::newRow("two empty arguments") << "$f(,)"
                                             << "F(f: O() O())";
        QTest::newRow("trailing empty argument") << "$f(a,)"
                                                 << "F(f: L\"a\" O())";
        QTest::newRow("space belongs to argument") << "$f(a, b)"
                                                   << "F(f: L\"a\" L\" b\")";
        QTest::newRow("quoted comma") << "$f('a,b')"
                                      << "F(f: L\"a,b\")";
        QTest::newRow("operator name") << "$<=(1,2)"
                                       << "F(<=: L\"1\" L\"2\")";
        QTest::newRow("nested call") << "$upper($left(%a%,2))"
                                     << "F(upper: F(left: V(a) L\"2\"))";
        // The parentheses and the blank are plain text here, and the conditional holds its three
        // parts as one operation.
        QTest::newRow("conditional") << "[ (%album%)]"
                                     << "C(O(L\" (\" V(album) L\")\"))";
        QTest::newRow("nested conditionals") << "[a[%x%]]"
                                             << "C(O(L\"a\" C(V(x))))";
        // Unquoted, the comma would end the conditional with an error, as a row in errors_data()
        // shows; the quotes make it text.
        QTest::newRow("conditional in argument") << "$if(%a%,['x,y'],z)"
                                                 << "F(if: V(a) C(L\"x,y\") L\"z\")";
        QTest::newRow("surrogate pair in text")
            << QString::fromUtf8("a\xF0\x9F\x8E\xB5") << QString::fromUtf8("L\"a\xF0\x9F\x8E\xB5\"");
        QTest::newRow("line break is text") << "a\n%b%"
                                            << "O(L\"a\n\" V(b))";
    }
    void tree()
    {
        QFETCH(QString, script);
        QFETCH(QString, tree);
        // The tree is made as a child of this object, which deletes it when the test function
        // ends.
        QObject owner;
        const TsExpression *root = parseTagScript(script, &owner);
        QCOMPARE(root->parent(), &owner);
        QCOMPARE(describe(root), tree);
    }

    // Positions count UTF-16 units from 1 and name the unit at which parsing stopped. Where the
    // script ends too soon, that is its length: 4 for "%art".
    void errors_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<uint>("code");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<int>("position");
        QTest::newRow("quote at end") << "'" << uint(QuoteAtEndTextId) << QVariantList() << 1;
        QTest::newRow("quote at end after text") << "ab'" << uint(QuoteAtEndTextId) << QVariantList() << 3;
        QTest::newRow("unterminated quote") << "'abc" << uint(UnterminatedQuoteTextId) << QVariantList() << 4;
        QTest::newRow("percent at end") << "50%" << uint(PercentAtEndTextId) << QVariantList() << 3;
        QTest::newRow("dollar at end") << "5$" << uint(DollarAtEndTextId) << QVariantList() << 2;
        QTest::newRow("unterminated variable")
            << "%art" << uint(UnterminatedNameTextId) << QVariantList() << 4;
        QTest::newRow("unterminated function name")
            << "$up" << uint(UnterminatedNameTextId) << QVariantList() << 3;
        QTest::newRow("bad name character")
            << "%a.b%" << uint(InvalidNameCharacterTextId) << QVariantList{QStringLiteral(".")} << 3;
        QTest::newRow("non-ASCII name character")
            << QString::fromUtf8("$\xC3\xA9()") << uint(InvalidNameCharacterTextId)
            << QVariantList{QString::fromUtf8("\xC3\xA9")} << 2;
        // The symbol takes units 3 and 4, so the position is that of its second half, while the
        // message names the whole character.
        QTest::newRow("name character beyond the BMP")
            << QString::fromUtf8("%a\xF0\x9F\x8E\xB5%") << uint(InvalidNameCharacterTextId)
            << QVariantList{QString::fromUtf8("\xF0\x9F\x8E\xB5")} << 4;
        // "$upper(" has 7 units and "%artist%" has 8, so the end of the script is at 15.
        QTest::newRow("call not closed")
            << "$upper(%artist%" << uint(MissingClosingParenthesisTextId) << QVariantList() << 15;
        QTest::newRow("bracket closes call")
            << "$f(a]" << uint(MissingClosingParenthesisTextId) << QVariantList() << 5;
        QTest::newRow("conditional not closed")
            << "[%album%" << uint(MissingClosingBracketTextId) << QVariantList() << 8;
        // Within an argument a comma ends the conditional too, so the bracket opened at 9 is
        // missed at the comma, 11.
        QTest::newRow("comma ends conditional in argument")
            << "$if(%a%,[x,y],z)" << uint(MissingClosingBracketTextId) << QVariantList() << 11;
        QTest::newRow("stray closing bracket")
            << "%artist%] - %title%" << uint(UnmatchedClosingBracketTextId) << QVariantList() << 9;
        QTest::newRow("stray bracket after conditional")
            << "[a]]" << uint(UnmatchedClosingBracketTextId) << QVariantList() << 4;
        // The first bracket beyond the limit fails at its own position, before the missing closing
        // brackets matter.
        QTest::newRow("too deeply nested")
            << QString(MaxScriptNesting + 1, u'[') << uint(NestingTooDeepTextId)
            << QVariantList{MaxScriptNesting} << MaxScriptNesting + 1;
    }
    void errors()
    {
        QFETCH(QString, script);
        QFETCH(uint, code);
        QFETCH(QVariantList, arguments);
        QFETCH(int, position);
        QObject owner;
        try {
            parseTagScript(script, &owner);
            QFAIL("no error");
        } catch (const Exception &e) {
            // The outer error is the same for all syntax errors. What went wrong is its first
            // argument, as finished text, and the position is its second.
            QCOMPARE(e.code, quint32(ScriptSyntaxErrorTextId));
            QVERIFY(!e.logged);
            QCOMPARE(e.arguments.size(), 2);
            const QString inner = messageOf(code, arguments);
            QVERIFY(!inner.isEmpty());
            QCOMPARE(e.arguments.at(0).toString(), inner);
            QCOMPARE(e.arguments.at(1).toInt(), position);
            QVERIFY(e.message().contains(inner));
        }
        // A failed parse leaves nothing behind.
        QVERIFY(owner.children().isEmpty());
    }

    void deepButAllowedNesting()
    {
        // Exactly the limit is allowed, one less than the failing row in errors_data(). Without a
        // variable inside, the result is empty.
        const QString script = QString(MaxScriptNesting, u'[') + QString(MaxScriptNesting, u']');
        QCOMPARE(textOf(script), QString());
        QString calls;
        // Calls are nested to the same depth as the brackets; the innermost "x" comes out as "X"
        // and stays so at each further level.
        for (int i = 0; i < MaxScriptNesting; ++i)
            calls += QStringLiteral("$upper(");
        calls += u'x' + QString(MaxScriptNesting, u')');
        QCOMPARE(textOf(calls), QStringLiteral("X"));
    }

    void evaluation_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("literal") << "abc"
                                 << "abc";
        QTest::newRow("escapes") << "100%% $$5 ''"
                                 << "100% $5 '";
        // A conditional is kept only if a variable inside has a value, so plain text alone
        // disappears.
        QTest::newRow("conditional without variable") << "[text]"
                                                      << "";
        QTest::newRow("conditional of a call without variable") << "[$upper(x)]"
                                                                << "";
        QTest::newRow("unknown variable") << "a%nosuchname%b"
                                          << "ab";
        // The dashes go with the missing value, which is what a conditional is for.
        QTest::newRow("conditional of unknown variable") << "a[-%nosuchname%-]b"
                                                         << "ab";
        // The innermost call gives 3, so the first three letters are taken and then put in upper
        // case.
        QTest::newRow("nested calls") << "$upper($left(abcdef,$add(1,2)))"
                                      << "ABC";
        // The comparison ignores case, and its bool result prints as "true".
        QTest::newRow("bool result") << "$eq(a,A)"
                                     << "true";
        QTest::newRow("double result") << "$add(1.5,1)"
                                       << "2.5";
        // An unknown function is no error: it prints nothing, and the text around it stays.
        QTest::newRow("unknown function") << "<$foo(1)>"
                                          << "<>";
        // A slash made by a function separates levels in a file name as well; only slashes from a
        // variable's value are dropped.
        QTest::newRow("slash from a function") << "$replace(a-b,-,/)"
                                               << "a/b";
    }
    void evaluation()
    {
        QFETCH(QString, script);
        QFETCH(QString, text);
        QCOMPARE(textOf(script), text);
        // All rows expect the same result in both modes, so one column serves for both.
        QCOMPARE(fileNameOf(script), text);
    }

    void operationOfUnknownType()
    {
        // An operation type that isn't known gives an invalid variant instead of a text.
        TsOperation operation(7, {new TsLiteral(QStringLiteral("a"))});
        QVERIFY(!operation.evaluate(nullptr, TextMode).isValid());
        // A concatenation of nothing is an empty string, not an invalid value; an empty script
        // relies on this.
        TsOperation concatenation(TsOperation::Concatenation, {});
        const QVariant empty = concatenation.evaluate(nullptr, TextMode);
        QCOMPARE(empty.metaType().id(), QMetaType::QString);
        QVERIFY(empty.toString().isEmpty());
    }

    // Functions can make "." and ".." levels that variables can't; in file-name mode none
    // of them survives, so a result can't climb out of the target folder.
    void fileNameHasNoDotLevels_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fileName");
        // Character 46 is the dot, so two calls make "..". File-name mode drops the level together
        // with its slash.
        QTest::newRow("leading parent level") << "$char(46)$char(46)/etc"
                                              << "../etc"
                                              << "etc";
        // Parent levels are removed, not resolved: "a" stays although two of them follow it.
        QTest::newRow("inner parent levels") << "a/$replace(x,x,..)/$replace(x,x,..)/b"
                                             << "a/../../b"
                                             << "a/b";
        // Blanks around the dots don't hide a parent level; it is dropped together with them.
        QTest::newRow("blank around parent level") << "a/$replace(x,x, .. )/b"
                                                   << "a/ .. /b"
                                                   << "a/b";
        QTest::newRow("current level") << "a/$left(.x,1)/b"
                                       << "a/./b"
                                       << "a/b";
        // Only a level that is exactly one or two dots is dropped. Three dots, or dots next to
        // other characters, are an ordinary name.
        QTest::newRow("dots inside a name stay") << "$left(...x,3)/..a/b.."
                                                 << ".../..a/b.."
                                                 << ".../..a/b..";
        // The function itself drops the parent level and replaces the colon with its second
        // argument, so both modes give the same text.
        QTest::newRow("validate keeps no parent level") << "$validate(../x:y,_)"
                                                        << "x_y"
                                                        << "x_y";
    }
    void fileNameHasNoDotLevels()
    {
        QFETCH(QString, script);
        QFETCH(QString, text);
        QFETCH(QString, fileName);
        QCOMPARE(textOf(script), text);
        QCOMPARE(fileNameOf(script), fileName);
    }

    // Every function that lengthens texts is clamped, but nested they multiply; one typed
    // pattern must not exhaust memory.
    void resultLengthIsCapped_data()
    {
        QTest::addColumn<QString>("script");
        // Ten characters repeated 100 times at four levels would make 1,000,000,000 units.
        QTest::newRow("nested repeats") << "$repeat($repeat($repeat($repeat(abcdefghij,100),100),100),100)";
        QTest::newRow("repeat inside pad inside insert")
            << "$insert($pad($repeat($repeat($repeat(x,100),100),100),100,-),1000,$repeat($repeat(y,100),100)"
               ")"
               "$repeat($repeat($repeat($repeat(z,100),100),100),100)";
        // 20,000 letters, each replaced by 20,000 others, would make 400,000,000 units, though
        // neither text is long by itself.
        QTest::newRow("replace multiplies")
            << "$replace($repeat($repeat(aa,100),100),a,$repeat($repeat(bb,100),100))";
        // The doubled backslash is C++ escaping; the script holds a single one. The replacement
        // alone is 40,000 units long before it is applied.
        QTest::newRow("regexp multiplies")
            << "$regexp($repeat($repeat(aa,100),100),a,$repeat($repeat(\\0bb,100),100))";
        QTest::newRow("validate multiplies")
            << "$validate($repeat($repeat(::,100),100),$repeat($repeat(cc,100),100))";
        // Six parts of 2,000,000 units each would add up to 12,000,000.
        QTest::newRow("concatenation")
            << "$repeat($repeat($repeat(ab,100),100),100)$repeat($repeat($repeat(ab,100),100),100)"
               "$repeat($repeat($repeat(ab,100),100),100)$repeat($repeat($repeat(ab,100),100),100)"
               "$repeat($repeat($repeat(ab,100),100),100)$repeat($repeat($repeat(ab,100),100),100)";
    }
    void resultLengthIsCapped()
    {
        QFETCH(QString, script);
        // The limit must hold in both modes, since each has its own evaluation function.
        for (const bool fileName : {false, true}) {
            try {
                fileName ? fileNameOf(script) : textOf(script);
                QFAIL("no error");
            } catch (const Exception &e) {
                QCOMPARE(e.code, quint32(ScriptResultTooLongTextId));
                QCOMPARE(e.arguments, QVariantList{MaxScriptTextLength});
                QVERIFY(e.message().contains(QString::number(MaxScriptTextLength)));
            }
        }
    }

    // Comparing every character with every other is bounded like the texts' lengths.
    void distanceOfLongTexts()
    {
        // The texts share no letter, so each of the 2000 positions needs one replacement. This
        // compares 2000 x 2000 = 4,000,000 pairs, which is still allowed.
        QCOMPARE(textOf(QStringLiteral("$distance($repeat($repeat(a,100),20),$repeat($repeat(b,100),20))")),
                 QStringLiteral("2000"));
        try {
            // 5000 x 5000 = 25,000,000 pairs are too many, and the error is a different one from
            // that for an overlong result.
            textOf(QStringLiteral("$distance($repeat($repeat(a,100),50),$repeat($repeat(b,100),50))"));
            QFAIL("no error");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(DistanceTooLongTextId));
            QVERIFY(!e.message().isEmpty());
        }
    }

    // Scripts as a user might mistype them: every one parses or fails with a syntax error,
    // and every tree evaluates, without a crash or a leak.
    void randomScripts()
    {
        // The symbol adds two units to the alphabet that are drawn separately, so halves of a
        // surrogate pair occur on their own.
        const QString alphabet = QStringLiteral("%$[]'(),ab 1-") + QString::fromUtf8("\xF0\x9F\x8E\xB5");
        // Whole call openings and a variable get scripts past the name parser far more often than
        // single characters would.
        const QStringList names{QStringLiteral("$upper("), QStringLiteral("$if("),
                                QStringLiteral("$num("),   QStringLiteral("$replace("),
                                QStringLiteral("%a%"),     QStringLiteral("$repeat(")};
        // The fixed seed gives the same 3000 scripts on each run, so a failure can be repeated.
        QRandomGenerator random(2323);
        int parsed = 0;
        for (int n = 0; n < 3000; ++n) {
            QString script;
            // The upper bound is exclusive: 1 to 23 pieces, so a script is never empty.
            const int length = random.bounded(1, 24);
            for (int i = 0; i < length; ++i) {
                if (random.bounded(4) == 0)
                    script += names.at(random.bounded(int(names.size())));
                else
                    script += alphabet.at(random.bounded(int(alphabet.size())));
            }
            // A new owner for each script deletes its tree before the next one and keeps the check
            // for leftovers separate.
            QObject owner;
            try {
                TsExpression *root = parseTagScript(script, &owner);
                ++parsed;
                evaluateToText(root, nullptr);
                evaluateToFileName(root, nullptr);
            } catch (const Exception &e) {
                // Evaluation runs inside the same block, so an error from there, such as an
                // overlong result, fails the test too.
                QVERIFY2(e.code == ScriptSyntaxErrorTextId, qPrintable(script));
                // A missing argument would read as 0, which the range check below rejects.
                const int position = e.arguments.value(1).toInt();
                QVERIFY2(position >= 1 && position <= script.size(), qPrintable(script));
                QVERIFY(owner.children().isEmpty());
            }
        }
        // Guards the test itself: if hardly any script parsed, evaluation would go nearly
        // untested.
        QVERIFY(parsed > 100);
    }

    // The counterpart to resultLengthIsCapped(): 100 x 100 x 100 letters must come through whole,
    // so a lower limit would fail here.
    void longResultBelowTheCap()
    {
        // 1,000,000 units: as long as a step may get.
        const QString text = textOf(QStringLiteral("$repeat($repeat($repeat(a,100),100),100)"));
        QCOMPARE(text.size(), 1000000);
    }
};

// Parsing and evaluation need no GUI, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestTagScript)
#include "tst_tagscript.moc"
