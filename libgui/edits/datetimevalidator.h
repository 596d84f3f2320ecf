#pragma once

#include <QStringList>
#include <QValidator>

#include "libcore/util/partialdatetime.h"

enum DateTimeValidatorTextId : quint32 {
    DateTimeYearHintTextId = 4191868766u,
    DateTimeMonthHintTextId = 2516614104u,
    DateTimeDayHintTextId = 341362452u, // [days in the month]
    DateTimeHourHintTextId = 2362144069u,
    DateTimeMinuteHintTextId = 2545946797u,
    DateTimeSecondHintTextId = 338862350u,
    DateTimeRefusedTextId = 1902786533u, // [the digits refused] [the field's range]
};

// Validates the masked text "yyyy-MM-dd hh:mm:ss" (blanks '_') of a partial date-time field
// by field: a value that does not exist (a day its month has not, hour 24, minute 60) is
// refused (noted, the text kept as typed and nothing padded, for the editor to hold until it is
// corrected) or, while its first digit is typed over, its second blanked; every field the
// cursor is not in is padded or blanked. Typed digits stay in their field: none is moved on
// into the next. The last accepted text is the editor's value.
class DateTimeValidator : public QValidator
{
    Q_OBJECT
public:
    explicit DateTimeValidator(QObject *parent = nullptr);

    State validate(QString &text, int &pos) const override;
    void fixup(QString &text) const override;

    void setActive(bool on) { active = on; }
    bool isActive() const { return active; }
    // While set, no field is padded or blanked: the editor holds a text it refused for the
    // user to correct, which padding would turn into another date (when the focus goes).
    void setKeepsText(bool keep) { keepsText = keep; }
    // While set (a digit typed), a year or month typed over digit by digit is not held against
    // the day before its last digit: "12" typed over to "01" passes "02", "2016" to "2020"
    // passes "2026". The day is checked at that last digit, and at every other validation.
    void setTyping(bool on) { typing = on; }
    PartialDateTime value() const;
    // The value a text stands for after a full fix-up.
    static PartialDateTime valueOf(const QString &text);
    // Where the typed part ends: the first blank after the last digit.
    int lastEditablePosition() const;
    // Rich text naming the field at the cursor position.
    QString hintText(int pos) const;
    const QString &lastAcceptedText() const { return lastText; }

    // The last text refused because a field would hold an impossible value: where that field
    // starts (-1 for none since clearRefusal) and why, as the content tip says it.
    int refusedFieldStart() const { return refusedStart; }
    QString refusalText() const;
    void clearRefusal() { refusedStart = -1; }

    // Where the first field typed whole with a value that does not exist starts (month 13,
    // a day its month and year have not, hour 24); -1 when there is none.
    static int impossibleFieldStart(const QString &text);
    // That field as a refusal names it: its digits and its range ("30", "day: 01 to 28");
    // empty when the text has no such field.
    static QStringList impossibleField(const QString &text);

    // A field's number, or -1 when it is blank, half blank inside or out of range.
    static int yearOf(const QString &text);
    static int monthOf(const QString &text);
    static int dayOf(const QString &text, int daysInMonth);
    static int hourOf(const QString &text);
    static int minuteOf(const QString &text);
    static int secondOf(const QString &text);

    // Pads known fields and blanks unknown ones, except the field the cursor is in; with
    // pos -1 everything after the first blank field is blanked too.
    static void fixupAt(QString &text, int pos);

private:
    static QString hintFor(int pos, int daysInMonth);
    static QStringList refusedField(const QString &digits, int start, int days);
    static void validateField(QString &text, int &pos, State &state, int start, int min, int max,
                              int previous);

    bool active = true;
    bool keepsText = false;
    bool typing = false;
    mutable QString lastText;
    mutable int refusedStart = -1;
    mutable QString refusedText;
    // The days of the month of the text refused, which the refusal names as the day's range.
    mutable int refusedDays = 31;
};
