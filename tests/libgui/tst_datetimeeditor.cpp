/*
 * Types, pastes and drops dates into a date and time editor and checks the text shown, the cursor,
 * the tip and the value kept. While focused the editor shows a 19 character frame, "____-__-__
 * __:__:__", and without focus a short form that ends at the last known part. Most tests therefore
 * set a start text, focus the editor, send keys, check the frame, then move the focus away and
 * check the short form. An impossible part puts the editor in a refused state, which lasts until
 * it is corrected, replaced or cancelled with Escape. The validator behind the frame is also
 * tested directly.
 */
#include <QClipboard>
#include <QVBoxLayout>
#include <QtTest>

#include "libgui/edits/contenttiplabel.h"
#include "libgui/edits/datetimeeditor.h"
#include "libgui/edits/datetimevalidator.h"
#include "libgui/support_gui.h"
#include "shared/support_textarrival.h"

// The editor is typed into as a user would: focus, key clicks, focus moving on.
class tst_DateTimeEditor : public QObject
{
    Q_OBJECT

    QWidget *window = nullptr;
    // Owned by the window through its layout; init() makes new ones for each test.
    DateTimeEditor *editor = nullptr;
    QLineEdit *other = nullptr;

    // The cursor is set after the focus has arrived, since positions refer to the frame: in
    // "2001-04-05 10:20" position 17 exists only once the seconds are shown as blanks.
    void focusEditor(int cursor = 0)
    {
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        editor->setCursorPosition(cursor);
    }

    // Leaving is what pads, shortens or keeps the text, so the tests wait here until the focus has
    // really moved.
    void leaveEditor()
    {
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
    }

private Q_SLOTS:
    void initTestCase() { initGuiTestPackages(); }

    void init()
    {
        window = new QWidget();
        auto *layout = new QVBoxLayout(window);
        editor = new DateTimeEditor();
        other = new QLineEdit();
        layout->addWidget(editor);
        layout->addWidget(other);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // A widget has focus only in an active window, so the focus helpers would time out without
        // this.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Starts each test with the editor idle, so that focusEditor() brings a real focus change.
        leaveEditor();
    }

    void cleanup()
    {
        // Takes the editor and the other line edit with it, as they are its children.
        delete window;
        window = nullptr;
    }

    void typedKeys_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");

        // A first digit stays in its field, whatever it is, until the second one or a
        // separator (which pads it) comes: no digit is moved on into the next field.
        QTest::newRow("month 2") << "2004" << 5 << "2"
                                 << "2004-2_-__ __:__:__" << 6;
        // The separator pads "2_" to "02" and moves on to the day at 8, where a full "12" in the
        // next row arrives by itself.
        QTest::newRow("month 2, separator") << "2004" << 5 << "2-"
                                            << "2004-02-__ __:__:__" << 8;
        QTest::newRow("month 12") << "2004" << 5 << "12"
                                  << "2004-12-__ __:__:__" << 8;
        QTest::newRow("february day 3") << "2001-02" << 8 << "3"
                                        << "2001-02-3_ __:__:__" << 9;
        // Any field's own separator does this; the space after the day leads to the hour at 11.
        QTest::newRow("february day 3, space") << "2001-02" << 8 << "3 "
                                               << "2001-02-03 __:__:__" << 11;
        QTest::newRow("hour 3") << "2001-04-05" << 11 << "3"
                                << "2001-04-05 3_:__:__" << 12;
        QTest::newRow("minute 6, colon") << "2001-04-05 10" << 14 << "6:"
                                         << "2001-04-05 10:06:__" << 17;
        QTest::newRow("second 6") << "2001-04-05 10:20" << 17 << "6"
                                  << "2001-04-05 10:20:6_" << 18;
        // No separators are typed: after the fourth, sixth and eighth digit the cursor steps over
        // the next one.
        QTest::newRow("whole date") << "" << 0 << "20040229"
                                    << "2004-02-29 __:__:__" << 11;
        // A separator typed where the cursor has already stepped over it changes nothing, so both
        // ways of typing give the same text. 19 is the end of the frame.
        QTest::newRow("whole date and time, separators typed") << "" << 0 << "2004-02-29 23:59:59"
                                                               << "2004-02-29 23:59:59" << 19;
    }

    void typedKeys()
    {
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, position);
        editor->setText(start);
        focusEditor(cursor);
        // The editor may move a cursor placed beyond the typed part, so this makes sure that the
        // row starts where it says.
        QCOMPARE(editor->cursorPosition(), cursor);
        QTest::keyClicks(editor, keys);
        QCOMPARE(editor->displayText(), text);
        QCOMPARE(editor->cursorPosition(), position);
    }

    void overwritingFirstDigitBlanksSecond()
    {
        QString text = QStringLiteral("2004-_5-__ __:__:__");
        int pos = 6;
        DateTimeValidator validator;
        // Does by hand what a key press does: the digit is in place at 5 and the cursor already
        // behind it at 6. The month would read 15, so the validator blanks the old 5 in the text
        // it was given, leaving "1_".
        text[5] = QLatin1Char('1');
        QCOMPARE(validator.validate(text, pos), QValidator::Intermediate);
        QCOMPARE(text, QStringLiteral("2004-1_-__ __:__:__"));
    }

    void validationStates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        // Unknown parts are fine as long as nothing known follows them and no part is half typed.
        QTest::newRow("blank frame") << "____-__-__ __:__:__" << int(QValidator::Acceptable);
        QTest::newRow("year only") << "2004-__-__ __:__:__" << int(QValidator::Acceptable);
        // A part that is known after an unknown one is not yet a value, but must not be Invalid
        // either, as a line edit drops a key that leads to Invalid.
        QTest::newRow("month without year") << "____-05-__ __:__:__" << int(QValidator::Intermediate);
        QTest::newRow("half year") << "20__-__-__ __:__:__" << int(QValidator::Intermediate);
        QTest::newRow("full") << "2004-05-06 07:08:09" << int(QValidator::Acceptable);
        // Kept as typed for the editor to hold, never taken as a value.
        QTest::newRow("hour 24") << "2004-05-06 24:__:__" << int(QValidator::Intermediate);
    }

    void validationStates()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        DateTimeValidator validator;
        // Lies outside the text, so no part counts as the one being edited.
        int pos = -2;
        QCOMPARE(int(validator.validate(text, pos)), state);
    }

    // Dates and times that do not exist, typed from the empty frame as a user types them:
    // the key that makes the part impossible is refused with a tip that names it and its
    // range, and stays as typed, as do the keys typed after it, each in its own part. Return
    // says why again, leaving keeps it for correction, Escape gives back the value held before.
    void impossibleValuesAreRefused_data()
    {
        // The keys are typed from position 0 into the empty frame; kept is the frame after them,
        // refused the two digits the tip names, and range the limits it gives.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("range");
        QTest::newRow("february 30") << "20210230" << "2021-02-30 __:__:__" << "30" << "01 to 28";
        QTest::newRow("february 30, separators typed") << "2021-02-30" << "2021-02-30 __:__:__" << "30"
                                                        << "01 to 28";
        QTest::newRow("february 29 in a common year") << "20210229" << "2021-02-29 __:__:__" << "29"
                                                       << "01 to 28";
        // 2100 is divisible by 100 but not by 400, so it has no February 29.
        QTest::newRow("february 29 in 2100") << "21000229" << "2100-02-29 __:__:__" << "29" << "01 to 28";
        QTest::newRow("april 31") << "20210431" << "2021-04-31 __:__:__" << "31" << "01 to 30";
        QTest::newRow("day 32") << "20210132" << "2021-01-32 __:__:__" << "32" << "01 to 31";
        QTest::newRow("day 45") << "20210545" << "2021-05-45 __:__:__" << "45" << "01 to 31";
        // 00 is as impossible for a day or month as a number that is too high, while hours,
        // minutes and seconds start at 00.
        QTest::newRow("day 00") << "20210100" << "2021-01-00 __:__:__" << "00" << "01 to 31";
        // Refused as soon as the month is complete, with the day still blank.
        QTest::newRow("month 13") << "202113" << "2021-13-__ __:__:__" << "13" << "01 to 12";
        QTest::newRow("month 20") << "202120" << "2021-20-__ __:__:__" << "20" << "01 to 12";
        QTest::newRow("month 00") << "202100" << "2021-00-__ __:__:__" << "00" << "01 to 12";
        // 24 is not taken as midnight of the next day.
        QTest::newRow("hour 24") << "2021050124" << "2021-05-01 24:__:__" << "24" << "00 to 23";
        QTest::newRow("hour 30") << "2021-05-01 30" << "2021-05-01 30:__:__" << "30" << "00 to 23";
        QTest::newRow("minute 60") << "202105011260" << "2021-05-01 12:60:__" << "60" << "00 to 59";
        QTest::newRow("second 60") << "20210501123060" << "2021-05-01 12:30:60" << "60" << "00 to 59";
        QTest::newRow("second 75") << "2021-05-01 12:30:75" << "2021-05-01 12:30:75" << "75" << "00 to 59";
    }

    void impossibleValuesAreRefused()
    {
        QFETCH(QString, keys);
        QFETCH(QString, kept);
        QFETCH(QString, refused);
        QFETCH(QString, range);
        focusEditor(0);
        QTest::keyClicks(editor, keys);
        QCOMPARE(editor->displayText(), kept);
        QVERIFY(editor->isRefused());
        // Remembered before the tip is hidden, to check that Return brings back the very same
        // text.
        const QString tip = ContentTipLabel::tipText();
        QVERIFY2(ContentTipLabel::isTipVisible() && tip.contains(refused + QLatin1String(" is refused"))
                     && tip.contains(range),
                 qPrintable(tip));
        // Hidden first, so that the tip seen after Return can come only from that key.
        ContentTipLabel::hideTip();
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(ContentTipLabel::isTipVisible() && ContentTipLabel::tipText() == tip);
        QCOMPARE(editor->displayText(), kept);
        leaveEditor();
        // The frame stays in place of the short form while a part is refused, so the user still
        // sees what was typed.
        QCOMPARE(editor->displayText(), kept);
        QVERIFY(editor->isRefused());
        // Back in it, Escape gives back what it held before: nothing.
        focusEditor(0);
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!editor->isRefused());
        // The editor began empty, so the value given back is the empty one, and on leaving the
        // frame disappears too.
        QCOMPARE(editor->value(), PartialDateTime());
        leaveEditor();
        QCOMPARE(editor->text(), QString());
    }

    // The keys typed after a refused one go to their own parts as typed: a whole date typed
    // over a stored one goes in as typed, and a refused part corrected leaves the rest as typed.
    void keysAfterARefusalStayAsTyped_data()
    {
        // start is the value held before, typed over from cursor. shown and refused are checked
        // while focused, and left after leaving, with Escape pressed first where the text is
        // refused.
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("keys");
        // Typed next at a position, where the second key column is not empty.
        QTest::addColumn<int>("cursor2");
        QTest::addColumn<QString>("keys2");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("left");
        QTest::newRow("month 13, then the day") << "" << 0 << "2021-13-01" << 0 << "" << "2021-13-01 __:__:__"
                                                << true << "";
        // Position 6 is the second digit of the month: "2" makes 13 into 12, and the day 01 typed
        // after the refusal becomes valid with it.
        QTest::newRow("month 13 corrected") << "" << 0 << "2021-13-01" << 6 << "2" << "2021-12-01 __:__:__"
                                            << false << "2021-12-01";
        // The new year turns the stored day into February 29, 2021. Escape brings back the whole
        // old date, not just the old year.
        QTest::newRow("a common year over february 29") << "2020-02-29" << 0 << "2021" << 0 << ""
                                                         << "2021-02-29 __:__:__" << true << "2020-02-29";
        // The text is refused after the year, since February 29 is still there, but the following
        // keys must go on into month and day, and with the last of them the date is real.
        QTest::newRow("a whole date over february 29") << "2020-02-29" << 0 << "2021-03-01" << 0 << ""
                                                        << "2021-03-01 __:__:__" << false << "2021-03-01";
        // Typing the old year again at position 0 ends the refusal without Escape.
        QTest::newRow("the year typed back") << "2020-02-29" << 0 << "2021" << 0 << "2020"
                                             << "2020-02-29 __:__:__" << false << "2020-02-29";
        // The minutes go into their own part although the hour before them is refused; Escape then
        // drops both.
        QTest::newRow("hour 24, then minutes") << "2021-05-01" << 11 << "24:30" << 0 << ""
                                               << "2021-05-01 24:30:__" << true << "2021-05-01";
    }

    void keysAfterARefusalStayAsTyped()
    {
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QString, keys);
        QFETCH(int, cursor2);
        QFETCH(QString, keys2);
        QFETCH(QString, shown);
        QFETCH(bool, refused);
        QFETCH(QString, left);
        editor->setText(start);
        focusEditor(cursor);
        QTest::keyClicks(editor, keys);
        // Setting the cursor moves it out of the part just typed, so rows without a second round
        // must skip this.
        if (!keys2.isEmpty()) {
            editor->setCursorPosition(cursor2);
            QTest::keyClicks(editor, keys2);
        }
        // Checked before Escape, which would replace the text.
        QCOMPARE(editor->displayText(), shown);
        QCOMPARE(editor->isRefused(), refused);
        // Held, Escape gives back the value before.
        if (refused)
            QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!editor->isRefused());
        leaveEditor();
        QCOMPARE(editor->text(), left);
    }

    // A year or month typed under a day that it has not is refused as the day would be: the
    // date is not shortened to another day.
    void yearOrMonthWithoutTheDayIsRefused_data()
    {
        // range depends on year and month together: February ends at 28 in 2001 and at 29 in 2004.
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("range");
        QTest::newRow("year of a common year") << "2004-02-29" << 0 << "2001" << "2001-02-29 __:__:__"
                                                << "01 to 28";
        QTest::newRow("month of 30 days") << "2004-01-31" << 5 << "04" << "2004-04-31 __:__:__" << "01 to 30";
        QTest::newRow("february") << "2004-03-30" << 5 << "02" << "2004-02-30 __:__:__" << "01 to 29";
    }

    void yearOrMonthWithoutTheDayIsRefused()
    {
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QString, keys);
        QFETCH(QString, kept);
        QFETCH(QString, range);
        editor->setText(start);
        focusEditor(cursor);
        QTest::keyClicks(editor, keys);
        // The old day is still shown, so the user sees which part no longer fits.
        QCOMPARE(editor->displayText(), kept);
        QVERIFY(editor->isRefused());
        QVERIFY2(ContentTipLabel::tipText().contains(range), qPrintable(ContentTipLabel::tipText()));
        // The day corrected (typed over), the year or month is taken as typed.
        editor->setSelection(8, 2);
        // 28 exists in every month, so it fits whatever year or month the row typed.
        QTest::keyClicks(editor, QStringLiteral("28"));
        QVERIFY(!editor->isRefused());
        // Four keys are a year, two a month. "2001" over "2004-02-29" gives "2001" + "-02-" +
        // "28", and "04" over "2004-01-31" gives "2004-" + "04" + "-28".
        const QString expected = keys.size() == 4 ? keys + start.mid(4, 4) + QLatin1String("28")
                                                  : start.left(5) + keys + QLatin1String("-28");
        QCOMPARE(editor->displayText().left(10), expected);
    }

    // A year or month typed over digit by digit passes values the day does not fit ("12" to
    // "01" passes "02", "2016" to "2020" passes "2026"): only the whole value counts.
    void yearOrMonthTypedOverToAnotherRealDate_data()
    {
        // date is the result with its day unchanged, both in the frame and after leaving.
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("date");
        QTest::newRow("december 31 to january") << "2004-12-31" << 5 << "01" << "2004-01-31";
        // Passes November: "1" over "01" reads "11", which has no day 31, before "2" makes it 12.
        QTest::newRow("january 31 to december") << "2004-01-31" << 5 << "12" << "2004-12-31";
        QTest::newRow("january 31 to october") << "2004-01-31" << 5 << "10" << "2004-10-31";
        QTest::newRow("leap day, 2016 to 2020") << "2016-02-29" << 0 << "2020" << "2020-02-29";
        // Passes 2996, 2096 and 2006, the last without a leap day; 2000 has one, being divisible
        // by 400.
        QTest::newRow("leap day, 1996 to 2000") << "1996-02-29" << 0 << "2000" << "2000-02-29";
        QTest::newRow("leap day, 2004 to 2008") << "2004-02-29" << 0 << "2008" << "2008-02-29";
        // The zero belongs to a four-digit year and is neither dropped nor refused.
        QTest::newRow("a year with a leading zero") << "2004-05-17" << 0 << "0987" << "0987-05-17";
    }

    void yearOrMonthTypedOverToAnotherRealDate()
    {
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QString, keys);
        QFETCH(QString, date);
        editor->setText(start);
        focusEditor(cursor);
        QTest::keyClicks(editor, keys);
        QVERIFY(!editor->isRefused());
        // The first ten characters are the date in the frame as well as in the short form, so the
        // same check serves before and after leaving.
        QCOMPARE(editor->displayText().left(10), date);
        leaveEditor();
        QVERIFY(!editor->isRefused());
        QCOMPARE(editor->text().left(10), date);
    }

    // Left after the first digit of a month the day does not fit, by an arrow key, by Return
    // or with the focus, the date is refused and kept for correction, never shortened.
    void monthLeftPartWayUnderItsDayIsRefused_data()
    {
        // A key code to press, or 0 to move the focus away instead.
        QTest::addColumn<int>("leave");
        QTest::newRow("arrow") << int(Qt::Key_Right);
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("focus") << 0;
    }

    void monthLeftPartWayUnderItsDayIsRefused()
    {
        QFETCH(int, leave);
        editor->setText(QStringLiteral("2004-12-31"));
        focusEditor(5);
        // Typed over the 1 of "12" this leaves "02", February with a day 31. The cursor is still
        // in the month, so the editor has to wait for a second digit.
        QTest::keyClick(editor, Qt::Key_0);
        // Part-way, the date is not taken, and not refused in the tip yet either.
        QVERIFY(!ContentTipLabel::tipText().contains(QLatin1String("is refused")));
        if (leave)
            QTest::keyClick(editor, Qt::Key(leave));
        else
            leaveEditor();
        QVERIFY(editor->isRefused());
        // The old second digit counts once the month is left, so the month is 02 and the day stays
        // 31.
        QCOMPARE(editor->displayText().left(10), QStringLiteral("2004-02-31"));
        QVERIFY2(ContentTipLabel::tipText().contains(QStringLiteral("01 to 29")),
                 qPrintable(ContentTipLabel::tipText()));
    }

    // A text pasted whole: taken where it reads whole as a date the field shows, the whole value
    // replaced; otherwise refused in the tip, which says why and what the field holds, and the
    // field keeps it. keys: typed over the start value first.
    void pastedTextIsTakenWholeOrRefused_data()
    {
        // Strings in tip that start with "<" mark a row where the text is taken: the tip then
        // shows the part at the cursor in bold. In the other rows they are pieces of the refusal.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("tip");
        QTest::addColumn<QString>("left"); // empty: still refused, kept as typed

        // After a pasted date the cursor goes to the first blank part, here the hour.
        const QStringList hint{"<b>hh</b>"};
        QTest::newRow("date") << "2001-01-01" << "" << "2019-05-06" << "2019-05-06 __:__:__" << hint
                              << "2019-05-06";
        // With nothing left blank the tip names the seconds, the last part.
        QTest::newRow("date and time") << "2001-01-01" << "" << "2019-05-06T10:30:00" << "2019-05-06 10:30:00"
                                       << QStringList{"<b>ss</b>"} << "2019-05-06 10:30:00";
        // A partial date replaces the whole value: the old month and day are not kept behind the
        // new year.
        QTest::newRow("year") << "2001-01-01" << "" << "1999" << "1999-__-__ __:__:__"
                              << QStringList{"<b>MM</b>"} << "1999";
        // Slashes and a line end are accepted as long as the year comes first.
        QTest::newRow("year and month, a line end") << "" << "" << "2019/05\n" << "2019-05-__ __:__:__"
                                                   << QStringList{"<b>DD</b>"} << "2019-05";
        QTest::newRow("the field's own frame") << "2001-01-01" << "" << "2019-05-__ __:__:__"
                                               << "2019-05-__ __:__:__" << QStringList{"<b>DD</b>"}
                                               << "2019-05";
        // Pasting the empty frame is a way to clear the field, not a text that cannot be read.
        QTest::newRow("the empty frame") << "2001-01-01" << "" << "____-__-__ __:__:__"
                                         << "____-__-__ __:__:__" << QStringList{"<b>YYYY</b>"} << "";
        // A paste that is taken also ends an earlier refusal.
        QTest::newRow("over a refused month") << "" << "2021-13" << "2019-05-06" << "2019-05-06 __:__:__"
                                              << hint << "2019-05-06";

        // Common to the texts that cannot be read as a date; an impossible date gets the reason
        // for its part instead.
        const QString notADate = QStringLiteral("is not taken: a date is written year first");
        QTest::newRow("day first") << "2001-01-01" << "" << "05/06/07" << "2001-01-01 __:__:__"
                                   << QStringList{"\"05/06/07\" " + notADate, "The field keeps 2001-01-01."}
                                   << "2001-01-01";
        QTest::newRow("day first, four-digit year")
            << "2001-01-01" << "" << "31/12/2020" << "2001-01-01 __:__:__"
            << QStringList{"\"31/12/2020\" " + notADate, "The field keeps 2001-01-01."} << "2001-01-01";
        QTest::newRow("words") << "2001-05" << "" << "hello 1999" << "2001-05-__ __:__:__"
                               << QStringList{"\"hello 1999\" " + notADate, "The field keeps 2001-05."}
                               << "2001-05";
        // Typed keys get padded by a separator, but pasted parts need both digits.
        QTest::newRow("unpadded month") << "" << "" << "2019-5-6" << "____-__-__ __:__:__"
                                        << QStringList{"\"2019-5-6\" " + notADate, "The field stays empty."}
                                        << "";
        QTest::newRow("milliseconds") << "2001" << "" << "2019-05-06 10:30:00.250" << "2001-__-__ __:__:__"
                                      << QStringList{notADate} << "2001";
        // The tip quotes the first 40 characters followed by an ellipsis. The markup is escaped,
        // so that the tip shows it as text and the pasted "<b>" is not mistaken for the tip's own
        // bold.
        QTest::newRow("markup, cut")
            << "2001" << "" << "<b>1999</b> and some more words after it, all of them" << "2001-__-__ __:__:__"
            << QStringList{"\"&lt;b&gt;1999&lt;/b&gt; and some more words after it\u2026\""} << "2001";
        // Unlike typed digits, an impossible pasted date does not stay in the field; the old value
        // does.
        QTest::newRow("february 30") << "2001-01-01" << "" << "2021-02-30" << "2001-01-01 __:__:__"
                                     << QStringList{"\"2021-02-30\" is not taken: 30 is refused (day: 01 to 28).",
                                                    "The field keeps 2001-01-01."}
                                     << "2001-01-01";
        QTest::newRow("hour 24") << "2001-01-01" << "" << "2019-05-06 24:00" << "2001-01-01 __:__:__"
                                 << QStringList{"24 is refused (hour: 00 to 23)"} << "2001-01-01";
        // The tip names what the field holds now: the month refused before, not the text.
        QTest::newRow("day first over a refused month")
            << "" << "2021-13" << "31/12/2020" << "2021-13-__ __:__:__"
            << QStringList{"\"31/12/2020\" " + notADate, "13 is refused (month: 01 to 12)"} << "";
    }

    void pastedTextIsTakenWholeOrRefused()
    {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, pasted);
        QFETCH(QString, shown);
        QFETCH(QStringList, tip);
        QFETCH(QString, left);
        editor->setText(start);
        focusEditor(0);
        if (!keys.isEmpty()) {
            // Selects the start value so that the keys replace it whole. In the rows with keys
            // they end in a month 13.
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, keys);
            QVERIFY(editor->isRefused());
        }
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->displayText(), shown);
        QVERIFY(ContentTipLabel::isTipVisible());
        const QString said = ContentTipLabel::tipText();
        // Pieces are looked for rather than the whole tip, so its other wording is free to change.
        for (const QString &part : tip)
            QVERIFY2(said.contains(part), qPrintable(said));
        // Taken, the tip names the field at the cursor and nothing refused before.
        const bool taken = tip.first().startsWith(u'<');
        // Bold text appears just when the paste was taken, which also proves that pasted markup
        // was escaped.
        QVERIFY2(said.contains(QLatin1String("<b>")) == taken, qPrintable(said));
        QVERIFY2(!taken || !said.contains(QLatin1String("refused")), qPrintable(said));
        // Still refused only where a refused text was there before and the paste did not replace
        // it.
        QCOMPARE(editor->isRefused(), left.isEmpty() && !keys.isEmpty());
        leaveEditor();
        if (left.isEmpty() && !keys.isEmpty())
            QCOMPARE(editor->displayText(), shown);
        else
            QCOMPARE(editor->text(), left);
    }

    // Every other way a text arrives whole is a paste: the context menu's Paste, Shift+Insert,
    // a drop (which gives the field the focus; one not taken leaves its source alone) and an
    // input method's commit; an input method's characters committed one by one are typed keys.
    void everyWayInIsAPaste_data()
    {
        // way picks the branch in the test function, and tip is a piece of the text expected in
        // the tip.
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tip");
        const QString taken = QStringLiteral("2019-05-06 __:__:__");
        const QString kept = QStringLiteral("2001-01-01 __:__:__");
        for (const char *way : {"shift+insert", "menu", "drop", "drop while away", "input method"}) {
            // Each way gets one text that is taken and one that is not, so all of them must follow
            // the same rules as Ctrl+V.
            QTest::addRow("%s, date", way) << way << "2019-05-06" << taken << "<b>hh</b>";
            QTest::addRow("%s, day first", way) << way << "05/06/07" << kept << "\"05/06/07\" is not taken";
        }
        // As typed keys the digits stay, with month 13 refused and 05 in the day; committed in one
        // piece they would be judged as a paste.
        QTest::newRow("input method, digit by digit") << "input method digits" << "20211305"
                                                      << "2021-13-05 __:__:__" << "13 is refused";
    }

    void everyWayInIsAPaste()
    {
        QFETCH(QString, way);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, tip);
        editor->setText(QStringLiteral("2001-01-01"));
        // In the remaining way the focus stays on the other line edit, so that the drop itself has
        // to bring it.
        if (way != QLatin1String("drop while away"))
            focusEditor(0);
        // Set for all ways, though only Shift+Insert and the menu read it.
        QGuiApplication::clipboard()->setText(text);
        Qt::DropAction dropAction = Qt::IgnoreAction;
        if (way == QLatin1String("shift+insert")) {
            QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (way == QLatin1String("menu")) {
            QVERIFY(clickContextMenuEntry(editor, QStringLiteral("Paste")));
        } else if (way.startsWith(QLatin1String("drop"))) {
            dropAction = dropText(editor, text);
            // Holds also for a text that is not taken, so that the user sees the tip at the field
            // that refused it.
            QVERIFY(editor->hasFocus());
        } else if (way == QLatin1String("input method")) {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(editor, &commit);
        } else {
            // One event for each character is what makes these count as typed; the branch above
            // sends the same kind of event with the whole text.
            for (const QChar c : text) {
                QInputMethodEvent commit;
                commit.setCommitString(c);
                QApplication::sendEvent(editor, &commit);
            }
        }
        QCOMPARE(editor->displayText(), shown);
        QVERIFY2(ContentTipLabel::tipText().contains(tip), qPrintable(ContentTipLabel::tipText()));
        // The action tells the source what became of its text: a copy when it was taken, ignored
        // when it was not, so that a source does not remove text that went nowhere.
        if (way.startsWith(QLatin1String("drop")))
            QCOMPARE(dropAction, shown.startsWith(QLatin1String("2019")) ? Qt::CopyAction : Qt::IgnoreAction);
        // Only the row with single digits has a tip that ends this way; a paste that is not taken
        // leaves the editor's state as it was.
        QCOMPARE(editor->isRefused(), tip.endsWith(QLatin1String("refused")));
    }

    void leavingFieldPadsIt()
    {
        // The cursor cannot leave a half-typed last field; here the day is typed already.
        focusEditor(0);
        editor->setText(QStringLiteral("2004-__-12"));
        editor->setCursorPosition(5);
        QTest::keyClick(editor, Qt::Key_1);
        QCOMPARE(editor->displayText(), QStringLiteral("2004-1_-12 __:__:__"));
        // The arrow takes the cursor out of the month, and "1_" is padded to "01" with the day
        // untouched.
        QTest::keyClick(editor, Qt::Key_Right);
        QCOMPARE(editor->displayText(), QStringLiteral("2004-01-12 __:__:__"));
    }

    void cursorStaysInTypedPart()
    {
        editor->setText(QStringLiteral("2004-05"));
        focusEditor(0);
        editor->setCursorPosition(15);
        // 8 is the start of the day, the first blank part after "2004-05"; a position beyond it is
        // brought back there.
        QCOMPARE(editor->cursorPosition(), 8);
        QTest::keyClick(editor, Qt::Key_End);
        QCOMPARE(editor->cursorPosition(), 8);

        editor->clear();
        leaveEditor();
        focusEditor(0);
        QCOMPARE(editor->displayText(), QStringLiteral("____-__-__ __:__:__"));
        editor->setCursorPosition(10);
        // With nothing typed the first blank part is the year, so the cursor stays at 0.
        QCOMPARE(editor->cursorPosition(), 0);
    }

    void focusLossShowsShortForm()
    {
        editor->setText(QStringLiteral("2004"));
        focusEditor(8);
        // A day typed after an unknown month is dropped with everything after it.
        editor->setText(QStringLiteral("2004-__-05 __:__:__"));
        leaveEditor();
        // The short form must not show a day without its month, so only the year is left.
        QCOMPARE(editor->text(), QStringLiteral("2004"));
        QCOMPARE(editor->value(), PartialDateTime(2004));

        // A half-typed field is padded when the field is left.
        focusEditor(5);
        QTest::keyClick(editor, Qt::Key_1);
        leaveEditor();
        QCOMPARE(editor->text(), QStringLiteral("2004-01"));
        // The padded month is part of the value too, not just of the text.
        QCOMPARE(editor->value(), PartialDateTime(2004, 1));
    }

    void valueRoundTrip()
    {
        // Set while idle, after an earlier focus loss switched the validator off.
        const PartialDateTime value(2004, 5, 6, 7, 8);
        editor->setValue(value);
        // Hours and minutes are known and the seconds are not, so the short form ends after the
        // minutes.
        QCOMPARE(editor->text(), QStringLiteral("2004-05-06 07:08"));
        QCOMPARE(editor->value(), value);
        focusEditor(0);
        QCOMPARE(editor->displayText(), QStringLiteral("2004-05-06 07:08:__"));
        leaveEditor();
        // Showing the blank seconds while focused must not turn them into 00.
        QCOMPARE(editor->value(), value);
    }

    void tipNamesField_data()
    {
        QTest::addColumn<int>("pos");
        QTest::addColumn<QString>("bold");
        QTest::newRow("year") << 3 << "<b>YYYY</b>";
        // A separator counts with the part after it: position 4 belongs to the month and 10 to the
        // hour.
        QTest::newRow("separator before month") << 4 << "<b>MM</b>";
        QTest::newRow("day") << 9 << "<b>DD</b>";
        QTest::newRow("space before hour") << 10 << "<b>hh</b>";
        QTest::newRow("minute") << 15 << "<b>mm</b>";
        QTest::newRow("second") << 18 << "<b>ss</b>";
    }

    void tipNamesField()
    {
        QFETCH(int, pos);
        QFETCH(QString, bold);
        DateTimeValidator validator;
        QVERIFY(validator.hintText(pos).contains(bold));
    }

    void tipShownWhileEditing()
    {
        editor->setText(QStringLiteral("2001-02"));
        focusEditor(0);
        QTest::keyClick(editor, Qt::Key_Right); // keeps the editor's own tip settings
        editor->setCursorPosition(8);
        QVERIFY(ContentTipLabel::isTipVisible());
        // The day's range follows the year and month already typed: February 2001 ends at 28.
        QVERIFY2(ContentTipLabel::tipText().contains(QStringLiteral("28")),
                 qPrintable(ContentTipLabel::tipText()));
        leaveEditor();
        // Hiding may follow the focus change with a delay, so it is waited for.
        QTRY_VERIFY(!ContentTipLabel::isTipVisible());
    }

    // Select all, Shift+End, Delete and Backspace work as in any line edit: a selection may
    // reach past the typed part, and typing replaces it.
    void editingKeys_data()
    {
        // keys is a small script: four names stand for key presses, and other strings are typed as
        // they are. text is the frame after the last step and left the short form after leaving.
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("left");

        QTest::newRow("select all, type a partial date")
            << "2021" << 0 << QStringList{"Ctrl+A", "2004-05"} << "2004-05-__ __:__:__"
            << "2004-05";
        // The cursor starts inside the year, but with everything selected the typing begins at the
        // front of the frame.
        QTest::newRow("select all, type a whole date")
            << "2021-02-04" << 2 << QStringList{"Ctrl+A", "20040229"} << "2004-02-29 __:__:__"
            << "2004-02-29";
        QTest::newRow("select all, delete")
            << "2021-02-04" << 0 << QStringList{"Ctrl+A", "Delete"} << "____-__-__ __:__:__"
            << "";
        QTest::newRow("select all, backspace")
            << "2021-02-04 10:11" << 0 << QStringList{"Ctrl+A", "Backspace"} << "____-__-__ __:__:__"
            << "";
        QTest::newRow("shift end, delete")
            << "2004-05-06" << 5 << QStringList{"Shift+End", "Delete"} << "2004-__-__ __:__:__"
            << "2004";
        // The selection from the month on is removed by the first digit, so the old day does not
        // come back behind month 11.
        QTest::newRow("shift end, type")
            << "2004-05-06" << 5 << QStringList{"Shift+End", "11"} << "2004-11-__ __:__:__"
            << "2004-11";
    }

    void editingKeys()
    {
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QStringList, keys);
        QFETCH(QString, text);
        QFETCH(QString, left);
        editor->setText(start);
        focusEditor(cursor);
        for (const QString &key : keys) {
            if (key == QLatin1String("Ctrl+A")) {
                QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
                QVERIFY(editor->hasSelectedText());
                // The whole frame is selected, blanks included, even when only "2021" is typed.
                QCOMPARE(editor->selectionLength(), 19);
            } else if (key == QLatin1String("Shift+End")) {
                QTest::keyClick(editor, Qt::Key_End, Qt::ShiftModifier);
                // From cursor 5 that is 14 characters, past the typed date to the end of the
                // frame.
                QCOMPARE(editor->selectionLength(), 19 - cursor);
            } else if (key == QLatin1String("Delete")) {
                QTest::keyClick(editor, Qt::Key_Delete);
            } else if (key == QLatin1String("Backspace")) {
                QTest::keyClick(editor, Qt::Key_Backspace);
            } else {
                QTest::keyClicks(editor, key);
            }
        }
        QCOMPARE(editor->displayText(), text);
        leaveEditor();
        QCOMPARE(editor->text(), left);
    }

    void fullFixupBlanksAfterFirstUnknown()
    {
        QString text = QStringLiteral("2004-__-05 10:__:__");
        // With no cursor in the text no part is protected: the month is unknown, so the day and
        // hour after it are blanked.
        DateTimeValidator::fixupAt(text, -1);
        QCOMPARE(text, QStringLiteral("2004-__-__ __:__:__"));
        text = QStringLiteral("2004-5_-05 10:__:__");
        DateTimeValidator::fixupAt(text, 6); // the cursor protects the month only
        QCOMPARE(text, QStringLiteral("2004-5_-05 10:__:__"));
        // Now the cursor is in the day, so the half-typed month is padded to "05". It is known
        // then, and the day and hour after it may stay.
        DateTimeValidator::fixupAt(text, 8);
        QCOMPARE(text, QStringLiteral("2004-05-05 10:__:__"));
    }
};

QTEST_MAIN(tst_DateTimeEditor)
#include "tst_datetimeeditor.moc"
