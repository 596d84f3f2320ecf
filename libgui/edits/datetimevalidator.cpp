#include "libgui/edits/datetimevalidator.h"

#include <algorithm>

#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

namespace {

const QLatin1Char Blank('_');

int fieldValue(const QString &text, int start, int width, int min, int max)
{
    QString part = text.mid(start, width);
    part.replace(Blank, QLatin1Char(' '));
    bool ok = false;
    const int value = part.trimmed().toInt(&ok, 10);
    return ok && value >= min && value <= max ? value : -1;
}

bool isWholeYear(const QString &yearText)
{
    return yearText.size() == 4 && std::all_of(yearText.cbegin(), yearText.cend(), [](QChar c) { return c.isDigit(); });
}

// The days of the text's month; only a whole year tells a leap year: "200_" is no year 200,
// and there is no year 0.
int daysOfMonth(const QString &text)
{
    const int year = DateTimeValidator::yearOf(text);
    return PartialDateTime::daysInMonth(isWholeYear(text.left(4)) && year > 0 ? year : -1,
                                        DateTimeValidator::monthOf(text));
}

QChar charAt(const QString &text, int index)
{
    return index >= 0 && index < text.size() ? text.at(index) : QChar();
}

struct Field {
    int start;
    int width;
};

const Field Fields[] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}};

} // namespace

DateTimeValidator::DateTimeValidator(QObject *parent)
    : QValidator(parent)
{
}

int DateTimeValidator::yearOf(const QString &text)
{
    return fieldValue(text, 0, 4, 0, 9999);
}

int DateTimeValidator::monthOf(const QString &text)
{
    return fieldValue(text, 5, 2, 1, 12);
}

int DateTimeValidator::dayOf(const QString &text, int daysInMonth)
{
    return fieldValue(text, 8, 2, 1, daysInMonth);
}

int DateTimeValidator::hourOf(const QString &text)
{
    return fieldValue(text, 11, 2, 0, 23);
}

int DateTimeValidator::minuteOf(const QString &text)
{
    return fieldValue(text, 14, 2, 0, 59);
}

int DateTimeValidator::secondOf(const QString &text)
{
    return fieldValue(text, 17, 2, 0, 59);
}

void DateTimeValidator::validateField(QString &text, int &pos, State &state, int start, int min, int max,
                                      int previous)
{
    // A field the text does not reach (the short form) is absent, not wrong.
    if (start >= text.size())
        return;
    const QChar c0 = charAt(text, start);
    const QChar c1 = charAt(text, start + 1);
    if (c0 == Blank) {
        if (c1 != Blank)
            state = Intermediate;
        return;
    }
    // A first digit stays where it was typed, whatever it is: the next key may make a value
    // that does not exist ("3", "0" in February's day), which is refused, never moved on into
    // the next field. Left alone, the field is padded when the cursor leaves it.
    if (c1 == Blank || c1.isNull()) {
        state = Intermediate;
        return;
    }
    const int value = c0.digitValue() * 10 + c1.digitValue();
    if (c0.digitValue() < 0 || c1.digitValue() < 0 || value < min || value > max) {
        if (pos != start + 1) {
            state = Invalid;
        } else {
            text[start + 1] = Blank;
            state = Intermediate;
        }
        return;
    }
    if (previous == -1)
        state = Intermediate;
}

QValidator::State DateTimeValidator::validate(QString &text, int &pos) const
{
    if (!active)
        return Acceptable;
    const int year = yearOf(text);
    const int month = monthOf(text);
    const QString yearText = text.left(4);
    const bool yearDigits = isWholeYear(yearText);
    const bool partway = typing && (pos < 4 || pos == 6);
    const int monthDays = daysOfMonth(text);
    const int days = partway ? PartialDateTime::daysInMonth(-1, -1) : monthDays;
    int day = dayOf(text, PartialDateTime::daysInMonth(-1, -1));
    // Accepted part-way, but not a date yet.
    const bool dayPending = partway && day > monthDays;
    const auto refuse = [&](int start) {
        // What was refused, for the editor to say why. The text stays as typed: the keys
        // typed on go to their own fields, and nothing is padded into another date.
        refusedStart = start;
        refusedText = text.mid(start, 2);
        refusedDays = days;
        lastText = text;
        return Intermediate;
    };
    if (day != -1 && day > days) {
        // A year or month typed under a day that it has not: the date does not exist, and no
        // other day is put in its place. A day's own digits are checked with the fields.
        if (pos <= 8)
            return refuse(8);
        day = -1;
    }
    State state = dayPending ? Intermediate : Acceptable;
    if (yearText != QStringLiteral("____") && !yearDigits)
        state = Intermediate;

    const int hour = hourOf(text);
    const int minute = minuteOf(text);
    const struct {
        int start, min, max, previous;
    } checks[] = {{5, 1, 12, year}, {8, 1, days, month}, {11, 0, 23, day}, {14, 0, 59, hour}, {17, 0, 59, minute}};
    for (const auto &check : checks) {
        validateField(text, pos, state, check.start, check.min, check.max, check.previous);
        if (state == Invalid)
            return refuse(check.start);
    }
    // A day pending on the year or month typed is kept as it stands, not blanked.
    if (!keepsText && !dayPending)
        fixupAt(text, pos);
    lastText = text;
    return state;
}

int DateTimeValidator::impossibleFieldStart(const QString &text)
{
    const int monthDays = daysOfMonth(text);
    const struct {
        int start, min, max;
    } checks[] = {{5, 1, 12}, {8, 1, monthDays}, {11, 0, 23}, {14, 0, 59}, {17, 0, 59}};
    for (const auto &check : checks) {
        // Only a field typed whole holds a value; a half-typed one is still open.
        const int high = charAt(text, check.start).digitValue();
        const int low = charAt(text, check.start + 1).digitValue();
        if (high < 0 || low < 0)
            continue;
        const int value = high * 10 + low;
        if (value < check.min || value > check.max)
            return check.start;
    }
    return -1;
}

void DateTimeValidator::fixup(QString &text) const
{
    // A date that does not exist (a month left part-way under its day) is not made into
    // another: it stays for the editor to refuse.
    const int day = dayOf(text, PartialDateTime::daysInMonth(-1, -1));
    if (keepsText || (day != -1 && day > daysOfMonth(text)))
        return;
    fixupAt(text, -1);
}

void DateTimeValidator::fixupAt(QString &text, int pos)
{
    const int year = yearOf(text);
    const int month = monthOf(text);
    const int values[] = {
        year,         month,          dayOf(text, PartialDateTime::daysInMonth(year, month)),
        hourOf(text), minuteOf(text), secondOf(text)};
    bool blankRest = false;
    for (int i = 0; i < 6; ++i) {
        const Field &field = Fields[i];
        if (field.start >= text.size())
            break;
        int value = values[i];
        if (pos == -1) {
            if (blankRest)
                value = -1;
            else if (value == -1)
                blankRest = true;
        }
        if (pos >= field.start && pos < field.start + field.width)
            continue;
        const QString replacement = value == -1
            ? QString(field.width, Blank)
            : QStringLiteral("%1").arg(value, field.width, 10, QLatin1Char('0'));
        text.replace(field.start, field.width, replacement);
    }
}

PartialDateTime DateTimeValidator::value() const
{
    return valueOf(lastText);
}

PartialDateTime DateTimeValidator::valueOf(const QString &source)
{
    QString text = source;
    fixupAt(text, -1);
    const int year = yearOf(text);
    const int month = monthOf(text);
    PartialDateTime value;
    value.setYear(year);
    value.setMonth(month);
    value.setDay(dayOf(text, PartialDateTime::daysInMonth(year, month)));
    value.setHour(hourOf(text));
    value.setMinute(minuteOf(text));
    value.setSecond(secondOf(text));
    return value;
}

int DateTimeValidator::lastEditablePosition() const
{
    int end = 0;
    for (int i = int(lastText.size()) - 1; i >= 0; --i) {
        if (lastText.at(i).isDigit()) {
            end = i + 1;
            break;
        }
    }
    const int blank = int(lastText.indexOf(Blank, end));
    return blank < 0 ? int(lastText.size()) : blank;
}

QString DateTimeValidator::hintText(int pos) const
{
    return hintFor(pos, PartialDateTime::daysInMonth(yearOf(lastText), monthOf(lastText)));
}

QString DateTimeValidator::hintFor(int pos, int days)
{
    QString pattern;
    QString text;
    if (pos <= 3) {
        pattern = QStringLiteral("<b>YYYY</b>-MM-DD hh:mm:ss<br>");
        text = textForId(DateTimeYearHintTextId);
    } else if (pos <= 6) {
        pattern = QStringLiteral("YYYY-<b>MM</b>-DD hh:mm:ss<br>");
        text = textForId(DateTimeMonthHintTextId);
    } else if (pos <= 9) {
        pattern = QStringLiteral("YYYY-MM-<b>DD</b> hh:mm:ss<br>");
        text = textForId(DateTimeDayHintTextId);
        argInt(text, days);
    } else if (pos <= 12) {
        pattern = QStringLiteral("YYYY-MM-DD <b>hh</b>:mm:ss<br>");
        text = textForId(DateTimeHourHintTextId);
    } else if (pos <= 15) {
        pattern = QStringLiteral("YYYY-MM-DD hh:<b>mm</b>:ss<br>");
        text = textForId(DateTimeMinuteHintTextId);
    } else {
        pattern = QStringLiteral("YYYY-MM-DD hh:mm:<b>ss</b><br>");
        text = textForId(DateTimeSecondHintTextId);
    }
    return upperCaseFirst(pattern + text);
}

QString DateTimeValidator::refusalText() const
{
    if (refusedStart < 0)
        return QString();
    return upperCaseFirst(fillPlaceholders(textForId(DateTimeRefusedTextId),
                                           refusedField(refusedText, refusedStart, refusedDays)));
}

QStringList DateTimeValidator::refusedField(const QString &digits, int start, int days)
{
    QString shown = digits;
    shown.replace(Blank, QLatin1Char(' '));
    // The field's range, as the tip names it while the field is typed; a day's in the month
    // of the text refused.
    QString range = hintFor(start, days);
    range = range.mid(range.indexOf(QLatin1String("<br>")) + 4);
    return {shown.trimmed().toHtmlEscaped(), range};
}

QStringList DateTimeValidator::impossibleField(const QString &text)
{
    const int start = impossibleFieldStart(text);
    return start < 0 ? QStringList() : refusedField(text.mid(start, 2), start, daysOfMonth(text));
}
