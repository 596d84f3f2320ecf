/*
 * Holds the logic, comparison, arithmetic, number, date and environment functions of the script
 * library, and the table that finds these and the text functions by name and argument count.
 * findScriptFunction looks the name up in an index built on first use and returns the function of
 * the first row that takes that many arguments. The functions read their arguments by position
 * without checking how many there are, so they rely on having been picked that way. Their values
 * are read through the shared script conversions, so texts that look like numbers take part in
 * arithmetic.
 */
#include "app/tagscript/scriptfunctions.h"

#include "app/tagscript/scripttextfunctions.h"
#include "app/tagscript/scriptvalues.h"
#include "libcore/text/formatting.h"
#include "libcore/util/random.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// Logic

QVariant scriptAnd(const QString &, const QVariantList &a)
{
    // Both values are in the list already, so && only saves the second conversion. By QVariant's
    // rule a text is false when it is empty, "0" or "false" in any letter case.
    return a.at(0).toBool() && a.at(1).toBool();
}

QVariant scriptOr(const QString &, const QVariantList &a)
{
    return a.at(0).toBool() || a.at(1).toBool();
}

QVariant scriptNot(const QString &, const QVariantList &a)
{
    return !a.at(0).toBool();
}

// Comparison: numbers as doubles, else texts without regard to case, else nothing compares.
// The result is negative, zero or positive, or nullopt when the values can't be compared.
std::optional<int> compareValues(const QVariant &a, const QVariant &b)
{
    // Texts that read as numbers compare as numbers: "10" is greater than "9", while "10" against
    // "9a" falls through to the text comparison and is less.
    if (isScriptNumber(a) && isScriptNumber(b)) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        // NaN would fail both tests below and come out as 0, equal to every number.
        if (std::isnan(x) || std::isnan(y))
            return std::nullopt;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // One text is enough, the other value is then compared by its text form.
    if (a.metaType().id() == QMetaType::QString || b.metaType().id() == QMetaType::QString)
        return QString::compare(scriptText(a), scriptText(b), Qt::CaseInsensitive);
    return std::nullopt;
}

// Turns a test on the sign of compareValues into a script function. Values that can't be compared
// give false whatever the test, so eq and ne are both false for them.
template<bool (*Test)(int)>
QVariant scriptCompare(const QString &, const QVariantList &a)
{
    const std::optional<int> r = compareValues(a.at(0), a.at(1));
    return r.has_value() && Test(*r);
}

bool isEqual(int r)
{
    return r == 0;
}
bool isNotEqual(int r)
{
    return r != 0;
}
bool isGreater(int r)
{
    return r > 0;
}
bool isGreaterOrEqual(int r)
{
    return r >= 0;
}
bool isLess(int r)
{
    return r < 0;
}
bool isLessOrEqual(int r)
{
    return r <= 0;
}

// Arithmetic: doubles when either value is a decimal, else 32-bit integers that wrap around.

enum class Op { Add, Sub, Mul, Div };

// Two's complement wrapping without signed overflow.
int wrapped(qint64 value)
{
    // The unsigned casts keep the low 32 bits: 2147483647 + 1 arrives as 2147483648 and leaves as
    // -2147483648.
    return int(quint32(quint64(value)));
}

template<Op op>
QVariant scriptArithmetic(const QString &, const QVariantList &a)
{
    // One decimal makes the whole calculation decimal: "7.0" / 2 is 3.5, while 7 / 2 in the
    // integer branch is 3. The other value must still convert, else there is no value.
    if (isScriptDecimal(a.at(0)) || isScriptDecimal(a.at(1))) {
        bool okA = false;
        bool okB = false;
        const double x = a.at(0).toDouble(&okA);
        const double y = a.at(1).toDouble(&okB);
        if (!okA || !okB)
            return QVariant();
        switch (op) {
        case Op::Add:
            return x + y;
        case Op::Sub:
            return x - y;
        case Op::Mul:
            return x * y;
        case Op::Div:
            // Division by zero gives 0, as in the integer branch, instead of infinity or NaN.
            return y == 0 ? 0.0 : x / y;
        }
    }
    const auto integers = scriptIntegerPair(a.at(0), a.at(1));
    if (!integers)
        return QVariant();
    // Sums, differences and products of two 32-bit values fit in 64 bits, so nothing overflows
    // before wrapped() cuts the result.
    const qint64 x = integers->first;
    const qint64 y = integers->second;
    switch (op) {
    case Op::Add:
        return wrapped(x + y);
    case Op::Sub:
        return wrapped(x - y);
    case Op::Mul:
        return wrapped(x * y);
    // In 64 bits the smallest int divided by -1 is exact, and wraps back to itself.
    case Op::Div:
        return y == 0 ? 0 : wrapped(x / y);
    }
    return QVariant();
}

QVariant scriptMod(const QString &, const QVariantList &a)
{
    const auto integers = scriptIntegerPair(a.at(0), a.at(1));
    if (!integers)
        return QVariant();
    // In 64 bits the smallest int modulo -1 is 0, not a trap.
    const qint64 x = integers->first;
    const qint64 y = integers->second;
    // The remainder takes the sign of x: -7 mod 3 is -1.
    return y == 0 ? 0 : int(x % y);
}

QVariant scriptOdd(const QString &, const QVariantList &a)
{
    bool ok = false;
    const int n = scriptInteger(a.at(0), &ok);
    // Tested against 0 and not 1, because -3 % 2 is -1 in C++.
    return ok && n % 2 != 0;
}

// Conditional choice: the chosen argument unchanged.

QVariant scriptIfElse(const QString &, const QVariantList &a)
{
    // The condition itself is the result when it holds, so the second argument acts as a fallback
    // for an empty or zero value.
    return a.at(0).toBool() ? a.at(0) : a.at(1);
}

QVariant scriptIf(const QString &, const QVariantList &a)
{
    return a.at(0).toBool() ? a.at(1) : a.at(2);
}

QVariant scriptIfGreater(const QString &, const QVariantList &a)
{
    const std::optional<int> r = compareValues(a.at(0), a.at(1));
    // Values that can't be compared count as not greater and choose the last argument.
    return r.has_value() && *r > 0 ? a.at(2) : a.at(3);
}

QVariant scriptIfLonger(const QString &, const QVariantList &a)
{
    return scriptText(a.at(0)).size() > scriptText(a.at(1)).size() ? a.at(2) : a.at(3);
}

// Number formatting

QVariant scriptNum(const QString &, const QVariantList &a)
{
    const auto integers = scriptIntegerPair(a.at(0), a.at(1));
    if (!integers)
        return a.at(0);
    const auto [n, width] = *integers;
    // Zeros fill the number up to the width, so 7 with width 3 is "007"; a longer number isn't
    // cut. The clamp bounds the padding a script can ask for.
    return QStringLiteral("%1").arg(qlonglong(n), std::clamp(width, -100, 100), 10, QLatin1Char('0'));
}

QVariant scriptFmtNum(const QString &, const QVariantList &a)
{
    bool ok = false;
    const int n = scriptInteger(a.at(0), &ok);
    if (!ok)
        return a.at(0);
    // Taken in 64 bits because the absolute value of the smallest int, 2147483648, doesn't fit an
    // int.
    const QString digits = QString::number(qAbs(qint64(n)));
    QString result;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A point goes in wherever a multiple of three digits is left: 1234567 gets one at i = 1
        // (six left) and at i = 4 (three left), giving 1.234.567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += u'.';
        result += digits.at(i);
    }
    return n < 0 ? u'-' + result : result;
}

QVariant scriptFmtSize(const QString &, const QVariantList &a)
{
    // Read in 64 bits, so sizes beyond the int range work; a value that doesn't convert is
    // formatted as 0.
    return upperCaseFirst(formatByteSize(a.at(0).toLongLong(), true), true);
}

// Dates

QVariant scriptNowFormatted(const QString &, const QVariantList &a)
{
    return QDateTime::currentDateTime().toString(scriptText(a.at(0)));
}

QVariant scriptDateFormatted(const QString &, const QVariantList &a)
{
    return scriptDateValue(a.at(0)).toString(scriptText(a.at(1)));
}

QVariant scriptTimestamp(const QString &, const QVariantList &a)
{
    const QDateTime earliest = scriptDateValue(a.at(0)).toEarliestDateTime();
    // Without a year there is no earliest moment and so no number of seconds.
    if (!earliest.isValid())
        return QVariant();
    // The division drops milliseconds toward zero: 1999 ms is 1 second, -1500 ms is -1.
    return qlonglong(earliest.toMSecsSinceEpoch() / 1000);
}

// Environment and random numbers

QVariant scriptGetEnv(const QString &, const QVariantList &a)
{
    const QByteArray name = scriptText(a.at(0)).toUtf8();
    // A name with a NUL inside names what precedes it, as the C library reads it.
    const QByteArray value = qgetenv(name.constData());
    return QString::fromUtf8(value.constData());
}

QVariant scriptRand(const QString &, const QVariantList &)
{
    // Clearing the top bit keeps the number between 0 and 2147483647.
    return int(processRandomGenerator().generate() & 0x7FFFFFFFu);
}

// The name table: each row is one function under all of its names, with the numbers of
// arguments it takes.
struct FunctionRow {
    // Lower case, with exactly one space between names: the split keeps empty parts, so an extra
    // space would enter an empty name.
    const char *names; // separated by spaces
    int minArguments;
    int maxArguments; // -1: any odd number from minArguments up
    ScriptFunction function;
};

// A name may stand in several rows that differ in argument count: "if" runs scriptIfElse with two
// arguments and scriptIf with three. Should two rows of one name take the same count, the earlier
// one wins.
const FunctionRow functionRows[] = {
    {"and &&", 2, 2, scriptAnd},
    {"or ||", 2, 2, scriptOr},
    {"not !", 1, 1, scriptNot},
    {"eq eql ==", 2, 2, scriptCompare<isEqual>},
    {"ne neql !=", 2, 2, scriptCompare<isNotEqual>},
    {"gt grtr >", 2, 2, scriptCompare<isGreater>},
    {"gte geql >=", 2, 2, scriptCompare<isGreaterOrEqual>},
    {"lt less <", 2, 2, scriptCompare<isLess>},
    {"lte leql <=", 2, 2, scriptCompare<isLessOrEqual>},
    {"add +", 2, 2, scriptArithmetic<Op::Add>},
    {"sub -", 2, 2, scriptArithmetic<Op::Sub>},
    {"mul *", 2, 2, scriptArithmetic<Op::Mul>},
    {"div /", 2, 2, scriptArithmetic<Op::Div>},
    {"mod", 2, 2, scriptMod},
    {"odd", 1, 1, scriptOdd},
    {"if if2", 2, 2, scriptIfElse},
    {"if", 3, 3, scriptIf},
    {"ifgreater", 4, 4, scriptIfGreater},
    {"iflonger", 4, 4, scriptIfLonger},
    {"num", 2, 2, scriptNum},
    {"fmtnum", 1, 1, scriptFmtNum},
    {"fmtsize", 1, 1, scriptFmtSize},
    {"date datetime", 1, 1, scriptNowFormatted},
    {"date datetime", 2, 2, scriptDateFormatted},
    {"timestamp", 1, 1, scriptTimestamp},
    {"getenv", 1, 1, scriptGetEnv},
    {"rand", 0, 0, scriptRand},
    // Text functions
    {"len length size", 1, 1, scriptLength},
    {"isempty", 0, 1, scriptIsEmpty},
    {"char", 1, 1, scriptChar},
    {"ord", 1, 1, scriptOrd},
    {"isdigit", 1, 1, scriptIsDigit},
    {"contains in", 2, 2, scriptContains},
    {"startswith", 2, 2, scriptStartsWith},
    {"endswith", 2, 2, scriptEndsWith},
    {"indexof strstr strchr find", 2, 2, scriptIndexOf},
    {"lastindexof strrstr strrchr", 2, 2, scriptLastIndexOf},
    {"left", 2, 2, scriptLeft},
    {"right", 2, 2, scriptRight},
    {"mid", 2, 2, scriptMidCharacter},
    {"mid", 3, 3, scriptMid},
    {"mid2", 2, 2, scriptMidToEnd},
    {"substr", 2, 3, scriptSubstr},
    {"truncate", 2, 2, scriptTruncate},
    {"insert", 3, 3, scriptInsert},
    {"remove", 2, 2, scriptRemoveText},
    {"remove", 3, 3, scriptRemoveRange},
    {"replace", 3, -1, scriptReplace},
    {"regexp rreplace", 3, 4, scriptRegExpReplace},
    {"repeat", 2, 2, scriptRepeat},
    {"reverse", 1, 1, scriptReverse},
    {"trim", 1, 1, scriptTrim},
    {"pad", 3, 3, scriptPad},
    {"split", 3, 3, scriptSplit},
    {"validate", 2, 2, scriptValidate},
    {"distance", 2, 2, scriptDistance},
    {"upper", 1, 1, scriptUpper},
    {"lower", 1, 1, scriptLower},
    {"caps title", 1, 1, scriptCaps},
    {"caps", 2, 2, scriptCaps},
    {"caps2", 1, 2, scriptCaps2},
    {"caps3", 1, 2, scriptCaps3},
};

using FunctionTable = QHash<QString, QList<const FunctionRow *>>;

const FunctionTable &functionTable()
{
    // Built once, on the first call; C++ makes the initialization of a local static thread-safe.
    // The table keeps pointers into functionRows, which lives as long as the program.
    static const FunctionTable table = [] {
        FunctionTable t;
        for (const FunctionRow &row : functionRows) {
            const QStringList names = QString::fromLatin1(row.names).split(u' ');
            for (const QString &name : names)
                t[name].append(&row);
        }
        return t;
    }();
    return table;
}

} // namespace

ScriptFunction findScriptFunction(const QString &key, int argumentCount)
{
    const FunctionTable &table = functionTable();
    const auto it = table.constFind(key);
    if (it == table.constEnd())
        return nullptr;
    for (const FunctionRow *row : *it) {
        if (row->maxArguments < 0) {
            // Steps of two from the minimum: replace takes 3, 5 or 7 arguments, a text and its
            // pairs, while 4 finds nothing.
            if (argumentCount >= row->minArguments && (argumentCount - row->minArguments) % 2 == 0)
                return row->function;
        } else if (argumentCount >= row->minArguments && argumentCount <= row->maxArguments) {
            return row->function;
        }
    }
    return nullptr;
}
