/*
 * Checks PartialDateTime, a value with seven parts from year to millisecond in which -1 stands for
 * an unknown part. Most tests are tables: a "_data" slot lists inputs with expected results, and
 * the slot of the same name runs once for a row. They cover the way from text to value and back,
 * then validity and the setters that guard it, and finally ordering, containment and distances.
 * Much of it turns on one idea, that a value counts up to its first unknown part.
 */
#include <QtTest>

#include "libcore/util/partialdatetime.h"

using P = PartialDateTime;

namespace {
// Written out here and not taken from the class, so that a change to storageFormat() makes
// storedRoundTrip fail.
const QString Stored = QStringLiteral("yyyy-MM-ddThh:mm:ss:zzz");

QDateTime local(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}
} // namespace

namespace QTest {
// Lets a failed QCOMPARE print the seven parts, with -1 for the unknown ones. It has to be
// declared before the first comparison uses it, and it returns a qstrdup copy because Qt Test
// frees the text with delete[].
template<>
char *toString(const PartialDateTime &v)
{
    return qstrdup(QStringLiteral("(%1 %2 %3 %4 %5 %6 %7)")
                       .arg(v.year())
                       .arg(v.month())
                       .arg(v.day())
                       .arg(v.hour())
                       .arg(v.minute())
                       .arg(v.second())
                       .arg(v.msec())
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class TestPartialDateTime : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<PartialDateTime>("expected");
        QTest::newRow("all parts") << "2010-05-03T14:30:00:000" << Stored << P(2010, 5, 3, 14, 30, 0, 0);
        QTest::newRow("year only") << "2010" << Stored << P(2010);
        QTest::newRow("year and month") << "2010-05" << Stored << P(2010, 5);
        QTest::newRow("separators not compared") << "2010/05/03 14.30" << Stored << P(2010, 5, 3, 14, 30);
        // Parts are read at the places the format gives them. The month's two characters are "5-",
        // which is no number, and the day's place starts at 8, just past the end of the text, so
        // the year alone is known.
        QTest::newRow("unpadded month") << "2010-5-3" << Stored << P(2010);
        QTest::newRow("empty") << "" << Stored << P();
        // Reading does not check ranges: month 13 is kept, and isValid() is what reports it.
        QTest::newRow("no range check") << "2010-13"
                                        << "yyyy-MM" << P(2010, 13);
        QTest::newRow("format without year") << "03.05."
                                             << "dd.MM." << P(-1, 5, 3);
        // "YYYY" is no token and counts as four plain characters. The month is still found at its
        // place, after those four and the separator.
        QTest::newRow("tokens are case-sensitive") << "2010-05"
                                                   << "YYYY-MM" << P(-1, 5);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(PartialDateTime, expected);
        QCOMPARE(P(text, format), expected);
    }

    // A text that is a date and nothing more reads; one with more or less than a date's
    // parts reads as no date, which a reader keeps as the text it is. Read without the
    // ranges, a text of a date's form gives the numbers it holds, those out of range too.
    void fromWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<PartialDateTime>("expected");
        // Holds what partsOfWholeText gives. It differs from the expected value where the form is
        // right but a number is out of range, as with "2001-13".
        QTest::addColumn<PartialDateTime>("parts");
        QTest::newRow("date") << "2001-05-03" << P(2001, 5, 3) << P(2001, 5, 3);
        QTest::newRow("slashes and blanks") << " 2001/05/03 " << P(2001, 5, 3) << P(2001, 5, 3);
        QTest::newRow("time") << "2001-05-03 10:30" << P(2001, 5, 3, 10, 30) << P(2001, 5, 3, 10, 30);
        QTest::newRow("time zone Z") << "2001-05-03T10:30Z" << P(2001, 5, 3, 10, 30) << P(2001, 5, 3, 10, 30);
        // The offset is accepted but not applied: 10:30 at +02:00 stays 10:30 and is not turned
        // into 08:30.
        QTest::newRow("time zone offset")
            << "2001-05-03T10:30:00+02:00" << P(2001, 5, 3, 10, 30, 0) << P(2001, 5, 3, 10, 30, 0);
        QTest::newRow("words before") << "circa 1970" << P() << P();
        QTest::newRow("decade") << "1970s" << P() << P();
        // Stricter than the constructor, which keeps the year of such a text. Here the whole text
        // must fit, so nothing is read.
        QTest::newRow("unpadded") << "2001-5-3" << P() << P();
        QTest::newRow("day first") << "31/12/2020" << P() << P();
        QTest::newRow("day no month has") << "2001-02-30" << P() << P(2001, 2, 30);
        QTest::newRow("month 13") << "2001-13" << P() << P(2001, 13);
        QTest::newRow("hour 24") << "2001-05-03 24:00" << P() << P(2001, 5, 3, 24, 0);
        QTest::newRow("empty") << "" << P() << P();
    }
    void fromWholeText()
    {
        QFETCH(QString, text);
        QFETCH(PartialDateTime, expected);
        QFETCH(PartialDateTime, parts);
        QCOMPARE(PartialDateTime::fromWholeText(text, Stored), expected);
        QCOMPARE(PartialDateTime::partsOfWholeText(text, Stored), parts);
    }

    void print_data()
    {
        QTest::addColumn<PartialDateTime>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("all parts") << P(2010, 5, 3, 14, 30, 0, 0) << Stored << "2010-05-03T14:30:00:000";
        QTest::newRow("msec padded") << P(2010, 5, 3, 14, 30, 0, 5) << Stored << "2010-05-03T14:30:00:005";
        QTest::newRow("year and month") << P(2010, 5) << Stored << "2010-05";
        // Writing stops at the first unknown part. Otherwise the day would stand where a reader
        // expects the month.
        QTest::newRow("day after gap dropped") << P(2010, -1, 3) << Stored << "2010";
        QTest::newRow("no year") << P(-1, 5, 3, 14, 30) << Stored << "";
        // A year of five digits does not fit "yyyy" and would move the later parts from their
        // places, so nothing is written.
        QTest::newRow("year too long") << P(12345, 1, 1) << Stored << "";
        QTest::newRow("unknown") << P() << Stored << "";
        QTest::newRow("display format") << P(2010, 5, 3, 9, 5) << "yyyy-MM-dd hh:mm:ss"
                                        << "2010-05-03 09:05";
        // After the last known part, separators are cut off but a digit in the format's own text
        // stays. The "1" before the unknown day is therefore still there, while "yyyy-MM-dd" would
        // give just "2010-05".
        QTest::newRow("literal digit counts") << P(2010, 5) << "yyyy-MM 1dd"
                                              << "2010-05 1";
        // Writing starts with the first part the format names, so an unknown date does not matter
        // to a format made of times.
        QTest::newRow("time only format") << P(-1, -1, -1, 7, 8, 9) << "hh:mm:ss"
                                          << "07:08:09";
        QTest::newRow("year 0") << P(0) << Stored << "0000";
        // Other negative numbers are treated like -1 when writing, although isValid() refuses
        // them.
        QTest::newRow("negative part not written") << P(2010, -5) << Stored << "2010";
    }
    void print()
    {
        QFETCH(PartialDateTime, value);
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(value.toString(format), text);
    }

    // Stored values are written up to the last known part and read back unchanged.
    void storedRoundTrip_data()
    {
        QTest::addColumn<PartialDateTime>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("year") << P(1999) << "1999";
        QTest::newRow("month") << P(1999, 12) << "1999-12";
        QTest::newRow("day") << P(1999, 12, 31) << "1999-12-31";
        // Hour 0 is a known part and has to be written as "T00". Treating 0 as unknown would lose
        // midnight.
        QTest::newRow("hour") << P(1999, 12, 31, 0) << "1999-12-31T00";
        QTest::newRow("minute") << P(1999, 12, 31, 23, 59) << "1999-12-31T23:59";
        QTest::newRow("second") << P(1999, 12, 31, 23, 59, 59) << "1999-12-31T23:59:59";
        QTest::newRow("msec") << P(1999, 12, 31, 23, 59, 59, 999) << "1999-12-31T23:59:59:999";
    }
    void storedRoundTrip()
    {
        QFETCH(PartialDateTime, value);
        QFETCH(QString, text);
        QCOMPARE(P::storageFormat(), Stored);
        QCOMPARE(value.toString(P::storageFormat()), text);
        // Reading must restore the unknown parts as well, so "1999-12" may not come back as the
        // first of December.
        QCOMPARE(P(text, P::storageFormat()), value);
    }

    void validity_data()
    {
        QTest::addColumn<PartialDateTime>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("unknown") << P() << false;
        QTest::newRow("year") << P(2010) << true;
        QTest::newRow("year 0") << P(0) << true;
        QTest::newRow("month 13") << P(2010, 13) << false;
        QTest::newRow("month 0") << P(2010, 0) << false;
        // A day without a month may go up to 31, as some month has that many days.
        QTest::newRow("day without month") << P(2010, -1, 31) << true;
        // February of an unknown year is given 29 days, since the year could be a leap year. That
        // makes the 30th wrong in any case.
        QTest::newRow("29 February, unknown year") << P(-1, 2, 29) << true;
        QTest::newRow("30 February, unknown year") << P(-1, 2, 30) << false;
        QTest::newRow("29 February 2011") << P(2011, 2, 29) << false;
        QTest::newRow("29 February 2012") << P(2012, 2, 29) << true;
        // Year 0 alone is valid, but a full date in it is not, because QDate knows no year 0.
        QTest::newRow("day in year 0") << P(0, 1, 1) << false;
        QTest::newRow("time without date") << P(-1, -1, -1, 23, 59, 59, 999) << true;
        QTest::newRow("hour 24") << P(2010, -1, -1, 24) << false;
        QTest::newRow("second 60") << P(-1, -1, -1, -1, -1, 60) << false;
        QTest::newRow("msec 1000") << P(-1, -1, -1, -1, -1, -1, 1000) << false;
        QTest::newRow("negative other than -1") << P(2010, -2) << false;
        QTest::newRow("negative year") << P(-5) << false;
    }
    void validity()
    {
        QFETCH(PartialDateTime, value);
        QFETCH(bool, valid);
        QCOMPARE(value.isValid(), valid);
    }

    void fromQt()
    {
        QCOMPARE(P(local(2010, 5, 3, 14, 30, 1, 2)), P(2010, 5, 3, 14, 30, 1, 2));
        QCOMPARE(P(QDate(2010, 5, 3)), P(2010, 5, 3));
        // QTime(14, 30) has seconds and milliseconds of 0, and these count as known. They become
        // 0, not -1.
        QCOMPARE(P(QTime(14, 30)), P(-1, -1, -1, 14, 30, 0, 0));
        // Null Qt values leave every part unknown.
        QCOMPARE(P(QDateTime()), P());
        QCOMPARE(P(QDate()), P());
        QCOMPARE(P(QTime()), P());
    }

    void setters()
    {
        P leap(2012, 2, 29);
        // A change of year or month lowers a day that no longer fits: 29 February 2012 becomes the
        // 28th in 2011, and below 31 March becomes 30 April.
        QVERIFY(leap.setYear(2011));
        QCOMPARE(leap, P(2011, 2, 28));

        P longMonth(2010, 3, 31);
        QVERIFY(longMonth.setMonth(4));
        QCOMPARE(longMonth, P(2010, 4, 30));
        // Only the day gives way. A month out of range is refused and the value stays as it was.
        QVERIFY(!longMonth.setMonth(13));
        QCOMPARE(longMonth.month(), 4);

        P february(-1, 2);
        QVERIFY(february.setDay(29));
        QVERIFY(!february.setDay(30));
        QCOMPARE(february.day(), 29);

        P noMonth(2010);
        // With the month unknown, the limit is 31, the same rule as in isValid().
        QVERIFY(noMonth.setDay(31));
        QVERIFY(!noMonth.setDay(32));
    }

    void settersRejectOutOfRange()
    {
        const P start(2010, 5, 3, 14, 30, 0, 0);
        using Setter = bool (P::*)(int);
        // Pairs a setter with numbers just outside its range. All lists contain -1, so a setter
        // cannot be used to make a known part unknown again.
        const struct {
            Setter setter;
            QList<int> rejected;
        } cases[] = {
            {&P::setYear, {-1, -2}},   {&P::setMonth, {-1, 0, 13}}, {&P::setDay, {-1, 0, 32}},
            {&P::setHour, {-1, 24}},   {&P::setMinute, {-1, 60}},   {&P::setSecond, {-1, 60}},
            {&P::setMsec, {-1, 1000}},
        };
        for (const auto &c : cases) {
            for (int number : c.rejected) {
                // A fresh copy for each number, so that a setter that wrongly changes the value
                // does not affect the next check.
                P value = start;
                QVERIFY2(!(value.*c.setter)(number), qPrintable(QString::number(number)));
                // A refused number must leave the whole value untouched, the other parts included.
                QCOMPARE(value, start);
            }
        }
    }

    // The calendar has no year 0, so a known day cannot be kept in it: the setters refuse
    // instead of storing a day of 0 and reporting success.
    void yearZeroKeepsValueValid()
    {
        P dated(2010, 5, 3);
        QVERIFY(!dated.setYear(0));
        QCOMPARE(dated, P(2010, 5, 3));
        QVERIFY(dated.isValid());

        P noMonth(2010, -1, 3); // any day up to 31 fits an unknown month
        QVERIFY(noMonth.setYear(0));
        QCOMPARE(noMonth, P(0, -1, 3));
        QVERIFY(noMonth.isValid());
        // Year 0 with day 3 is accepted while the month is unknown. Setting the month would
        // complete a date that cannot exist, so it is refused.
        QVERIFY(!noMonth.setMonth(5));
        QCOMPARE(noMonth, P(0, -1, 3));

        P yearOnly(2010, 5);
        // No day is known here, so nothing conflicts with year 0. The day is what gets refused
        // afterwards.
        QVERIFY(yearOnly.setYear(0));
        QCOMPARE(yearOnly, P(0, 5));
        QVERIFY(yearOnly.isValid());
        QVERIFY(!yearOnly.setDay(1));

        P stored(0, 5, 3); // as read from a text; already invalid
        QVERIFY(!stored.setMonth(6));
        QCOMPARE(stored, P(0, 5, 3));
    }

    void merge()
    {
        P value(2010, -1, 3, -1);
        // With false, only unknown parts are filled: the year stays 2010 and the day 3, while
        // month 4 and hour 12 are taken over.
        value.merge(P(2011, 4, -1, 12), false);
        QCOMPARE(value, P(2010, 4, 3, 12));
        // With true, known parts of the other value replace existing ones, but its unknown month
        // does not erase the 4. The result is 31 April, which isValid() would refuse.
        value.merge(P(2012, -1, 31), true);
        QCOMPARE(value, P(2012, 4, 31, 12)); // no range check after merging
        value.merge(P(), true);
        QCOMPARE(value, P(2012, 4, 31, 12));
    }

    void ordering_data()
    {
        QTest::addColumn<PartialDateTime>("a");
        QTest::addColumn<PartialDateTime>("b");
        QTest::addColumn<bool>("aBeforeB");
        QTest::addColumn<bool>("bBeforeA");
        // Where all earlier parts are equal, a known part comes before an unknown one. In a sorted
        // list May 2010 stands before plain 2010.
        QTest::newRow("known month before unknown") << P(2010, 5) << P(2010) << true << false;
        QTest::newRow("end of year before next year") << P(2009, 12, 31) << P(2010) << true << false;
        QTest::newRow("equal") << P(2010, 5) << P(2010, 5) << false << false;
        QTest::newRow("unknown after everything") << P(1, 1) << P() << true << false;
        QTest::newRow("both unknown") << P() << P() << false << false;
        QTest::newRow("msec decides")
            << P(2010, 1, 1, 0, 0, 0, 1) << P(2010, 1, 1, 0, 0, 0, 2) << true << false;
        QTest::newRow("first difference decides") << P(2009, 12) << P(2010, 1) << true << false;
    }
    void ordering()
    {
        QFETCH(PartialDateTime, a);
        QFETCH(PartialDateTime, b);
        QFETCH(bool, aBeforeB);
        QFETCH(bool, bBeforeA);
        QCOMPARE(a < b, aBeforeB);
        QCOMPARE(b < a, bBeforeA);
        // A value must never be less than itself, as sorting and ordered containers depend on
        // that.
        QVERIFY(!(a < a));
    }

    void containment_data()
    {
        QTest::addColumn<PartialDateTime>("a");
        QTest::addColumn<PartialDateTime>("b");
        QTest::addColumn<bool>("contains");
        // One value contains another if they agree up to the first unknown part of the first, and
        // the second knows that part. For 2010 and 2010-05-03 the year agrees, and the month is
        // known only in the second.
        QTest::newRow("year contains date") << P(2010) << P(2010, 5, 3) << true;
        QTest::newRow("month contains hour") << P(2010, 5) << P(2010, 5, 3, 14) << true;
        QTest::newRow("equal values") << P(2010) << P(2010) << false;
        // A complete value has no unknown part left, so it contains nothing.
        QTest::newRow("equal full values") << P(2010, 5, 3, 1, 2, 3, 4) << P(2010, 5, 3, 1, 2, 3, 4) << false;
        QTest::newRow("other month") << P(2010, 5) << P(2010, 6, 1) << false;
        QTest::newRow("finer does not contain coarser") << P(2010, 5, 3) << P(2010) << false;
        QTest::newRow("unknown contains known year") << P() << P(1990) << true;
        QTest::newRow("unknown, other without year") << P() << P(-1, 5) << false;
        // The comparison ends at the unknown month. The days 3 and 20 behind it are not looked at.
        QTest::newRow("later parts not compared") << P(2010, -1, 3) << P(2010, 7, 20) << true;
        // Here the second value lacks the month too, so it is no finer at that place, even though
        // it knows an hour.
        QTest::newRow("gap not filled in other") << P(2010, -1, 3) << P(2010, -1, 3, 5) << false;
    }
    void containment()
    {
        QFETCH(PartialDateTime, a);
        QFETCH(PartialDateTime, b);
        QFETCH(bool, contains);
        QCOMPARE(a.contains(b), contains);
    }

    void distance_data()
    {
        QTest::addColumn<PartialDateTime>("a");
        QTest::addColumn<PartialDateTime>("b");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        // Null date-times in a row mean that the expected distance is 0, as is the case for equal
        // values or when one contains the other.
        QTest::newRow("contained") << P(2010) << P(2010, 7, 1) << QDateTime() << QDateTime();
        QTest::newRow("containing") << P(2010, 7, 1) << P(2010) << QDateTime() << QDateTime();
        QTest::newRow("equal") << P(2010, 7) << P(2010, 7) << QDateTime() << QDateTime();
        // The distance runs from the end of the earlier value to the start of the later one. From
        // 31 December 2010 to 1 March 2011 that is 31 + 28 + 1 = 60 days.
        QTest::newRow("later") << P(2010) << P(2011, 3, 1) << local(2010, 12, 31, 23, 59, 59, 999)
                               << local(2011, 3, 1, 0, 0, 0, 0);
        // Going back, it runs from the start of 2011 to the last millisecond of 2010, which gives
        // -1 day and -1 ms.
        QTest::newRow("earlier") << P(2011) << P(2010) << local(2011, 1, 1, 0, 0, 0, 0)
                                 << local(2010, 12, 31, 23, 59, 59, 999);
    }
    void distance()
    {
        QFETCH(PartialDateTime, a);
        QFETCH(PartialDateTime, b);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QCOMPARE(a.daysTo(b), from.isValid() ? int(from.daysTo(to)) : 0);
        QCOMPARE(a.msecsTo(b), from.isValid() ? from.msecsTo(to) : 0);
        // Checks that the sign of the distance agrees with operator<. This is left out for rows
        // with distance 0, where one value can still sort before the other.
        if (from.isValid())
            QCOMPARE(a.msecsTo(b) > 0, a < b);
    }

    void coveredRange_data()
    {
        QTest::addColumn<PartialDateTime>("value");
        QTest::addColumn<QDateTime>("earliest");
        QTest::addColumn<QDateTime>("latest");
        QTest::newRow("leap February")
            << P(2012, 2) << local(2012, 2, 1, 0, 0, 0, 0) << local(2012, 2, 29, 23, 59, 59, 999);
        QTest::newRow("year") << P(2000) << local(2000, 1, 1, 0, 0, 0, 0)
                              << local(2000, 12, 31, 23, 59, 59, 999);
        // Unknown parts take their lowest value for the start and their highest for the end, while
        // known ones stay. Day 3 and hour 4 therefore give 3 January 04:00 and 3 December
        // 04:59:59.999.
        QTest::newRow("day and hour, no month")
            << P(2010, -1, 3, 4) << local(2010, 1, 3, 4, 0, 0, 0) << local(2010, 12, 3, 4, 59, 59, 999);
        // Without a year there is no point in time to give, so both ends are null.
        QTest::newRow("no year") << P(-1, 5, 3) << QDateTime() << QDateTime();
    }
    void coveredRange()
    {
        QFETCH(PartialDateTime, value);
        QFETCH(QDateTime, earliest);
        QFETCH(QDateTime, latest);
        QCOMPARE(value.toEarliestDateTime(), earliest);
        QCOMPARE(value.toLatestDateTime(), latest);
    }

    void monthAndYearLengths()
    {
        // Unknown parts give the longest possible length: 31 days for an unknown month, 29 for
        // February and 366 for a year. A month out of range gives 0, so no day fits it.
        QCOMPARE(P::daysInMonth(-1, -1), 31);
        QCOMPARE(P::daysInMonth(-1, 2), 29);
        QCOMPARE(P::daysInMonth(2011, 2), 28);
        QCOMPARE(P::daysInMonth(2011, -1), 31);
        QCOMPARE(P::daysInMonth(2011, 13), 0);
        QCOMPARE(P::daysInYear(-1), 366);
        QCOMPARE(P::daysInYear(2011), 365);
        QCOMPARE(P::daysInYear(2000), 366);
    }

    void placeholder()
    {
        QString pattern = QStringLiteral("released %1 (%2)");
        // Compares addresses: the function changes the given string and returns a reference to it,
        // not a changed copy.
        QCOMPARE(&argPartialDateTime(pattern, P(2010, 5, 3), QStringLiteral("yyyy-MM-dd")), &pattern);
        QCOMPARE(pattern, QStringLiteral("released 2010-05-03 (%2)"));
        // An unknown value is written as an empty text, but the placeholder is still used up. Left
        // in place, "%2" would be shown to the user.
        argPartialDateTime(pattern, P(), Stored);
        QCOMPARE(pattern, QStringLiteral("released 2010-05-03 ()"));
    }

    void variantComparesByValue()
    {
        // The type must be found by its name as well, and both ways must lead to the same meta
        // type.
        QCOMPARE(QMetaType::fromName("PartialDateTime"), QMetaType::fromType<PartialDateTime>());
        const QVariant a = QVariant::fromValue(P(2010, 5));
        const QVariant b = QVariant::fromValue(P(2010, 5));
        const QVariant c = QVariant::fromValue(P(2010, 6));
        QVERIFY(a == b);
        QVERIFY(a != c);
        // Two unknown values are equal, unlike NaN with floating-point numbers.
        QVERIFY(QVariant::fromValue(P()) == QVariant::fromValue(P()));
        QCOMPARE(b.value<PartialDateTime>(), P(2010, 5));

        // P(2010, 5) is given twice and counts once, which leaves three entries. This works only
        // if equal values also have equal hashes.
        QSet<PartialDateTime> set{P(2010, 5), P(2010, 5), P(2010), P()};
        QCOMPARE(set.size(), 3);
        QVERIFY(set.contains(P(2010)));
        QVERIFY(!set.contains(P(2010, 6)));
    }
};

QTEST_GUILESS_MAIN(TestPartialDateTime)
#include "tst_partialdatetime.moc"
