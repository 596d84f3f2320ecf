// The names a save writes values under, from the fields of the tag it replaces.

#include <QtTest>

#include "libtagging/model/storedfieldnames.h"

namespace {
// Fields given as "name=value", stored under the first item type.
StoredFieldNames storedOfFirstType(const QStringList &stored)
{
    StoredFieldNames names;
    // Splits at the first equals sign alone, so a value may hold further ones, and "A=" gives an
    // empty value.
    for (const QString &field : stored)
        names.add(1, field.section(u'=', 0, 0), field.section(u'=', 1));
    return names;
}
} // namespace

class TestStoredFieldNames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void namesFor_data()
    {
        QTest::addColumn<QStringList>("stored"); // "name=value" of type 1, in file order
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("writeEveryName");
        QTest::addColumn<QStringList>("expected"); // the names of each value, joined by "+"

        QTest::newRow("nothing stored: the own names") << QStringList() << QStringList{"a", "b"} << false
                                                       << QStringList{"COMMENT", "COMMENT"};
        QTest::newRow("a value under its name") << QStringList{"DESCRIPTION=a"} << QStringList{"a"} << false
                                                << QStringList{"DESCRIPTION"};
        QTest::newRow("a changed value under the name of the old")
            << QStringList{"DESCRIPTION=a"} << QStringList{"b"} << false << QStringList{"DESCRIPTION"};
        // Names are matched by value, not by position: b was stored under DESCRIPTION and a under
        // COMMENT, so the reversed values give the names reversed.
        QTest::newRow("two names, each value under its own, whatever the order")
            << QStringList{"COMMENT=a", "DESCRIPTION=b"} << QStringList{"b", "a"} << false
            << QStringList{"DESCRIPTION", "COMMENT"};
        QTest::newRow("a changed value under the name no value kept")
            << QStringList{"COMMENT=a", "DESCRIPTION=b"} << QStringList{"a", "c"} << false
            << QStringList{"COMMENT", "DESCRIPTION"};
        // The value a uses up the single stored name; c then falls back to the first stored name,
        // not to the own name COMMENT.
        QTest::newRow("a value added under the first name")
            << QStringList{"DESCRIPTION=a"} << QStringList{"a", "c"} << false
            << QStringList{"DESCRIPTION", "DESCRIPTION"};
        QTest::newRow("two names at once: both, whatever was stored")
            << QStringList{"TOTALDISCS=2"} << QStringList{"3"} << true << QStringList{"DISCTOTAL+TOTALDISCS"};
        // Each own name held a value of its own here, so 1 stays with DISCTOTAL and 20 with
        // TOTALDISCS instead of both going under both names.
        QTest::newRow("two names at once that held two values: each its own")
            << QStringList{"DISCTOTAL=1", "TOTALDISCS=20"} << QStringList{"1", "20"} << true
            << QStringList{"DISCTOTAL", "TOTALDISCS"};
    }

    void namesFor()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, values);
        QFETCH(bool, writeEveryName);
        QFETCH(QStringList, expected);

        StoredFieldNames names = storedOfFirstType(stored);
        // Another type's fields play no part.
        names.add(2, QStringLiteral("TITLE"), QStringLiteral("a"));
        const QStringList own = writeEveryName ? QStringList{"DISCTOTAL", "TOTALDISCS"} : QStringList{"COMMENT"};
        QStringList actual;
        // The outer list has one entry per value. Joining with a plus keeps one value under two
        // names, "DISCTOTAL+TOTALDISCS", apart from two values under one name each.
        for (const QStringList &valueNames : names.namesFor(1, values, own, writeEveryName))
            actual.append(valueNames.join(u'+'));
        QCOMPARE(actual, expected);
    }

    // The values grouped under their names, names in the order they first come.
    void valuesByName_data()
    {
        QTest::addColumn<QStringList>("stored"); // "name=value" of type 1
        QTest::addColumn<QStringList>("own");
        QTest::addColumn<QStringList>("expected"); // "name=value+value"

        // The flag is false in this test, yet with nothing stored each value goes under every own
        // name, so both names get 1 and 2.
        QTest::newRow("nothing stored: under each own name")
            << QStringList() << QStringList{"DISCTOTAL", "TOTALDISCS"}
            << QStringList{"DISCTOTAL=1+2", "TOTALDISCS=1+2"};
        // Repeats are not merged: value 1 goes to A, B and A again, then value 2 likewise, which
        // gives A the values 1, 1, 2, 2.
        QTest::newRow("nothing stored, an own name twice")
            << QStringList() << QStringList{"A", "B", "A"} << QStringList{"A=1+1+2+2", "B=1+2"};
        // Value 1 comes first and belongs to DESCRIPTION, so that group leads although COMMENT was
        // stored first.
        QTest::newRow("stored names") << QStringList{"COMMENT=2", "DESCRIPTION=1"} << QStringList{"COMMENT"}
                                      << QStringList{"DESCRIPTION=1", "COMMENT=2"};
    }
    void valuesByName()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, own);
        QFETCH(QStringList, expected);
        const StoredFieldNames names = storedOfFirstType(stored);
        QStringList actual;
        for (const auto &[name, values] : names.valuesByName(1, {"1", "2"}, own, false))
            actual.append(name + u'=' + values.join(u'+'));
        QCOMPARE(actual, expected);
        QVERIFY(names.valuesByName(1, {}, own, false).isEmpty());
    }

    // Blank values go back where their field's other values are written as they stood.
    void withBlankValues_data()
    {
        QTest::addColumn<QStringList>("written"); // "name=value", in order
        QTest::addColumn<QStringList>("replaced");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("no blanks: as written") << QStringList{"A=x"} << QStringList{"A=y"} << QStringList{"A=x"};
        // The A values that are not blank, x and y, are the same in both lists, so the blanks
        // return: one before x, one right after x and so ahead of B, one after y. A lone space
        // counts as blank, and its field keeps the spelling with a small a.
        QTest::newRow("blanks among values, in their places")
            << QStringList{"A=x", "B=1", "A=y"} << QStringList{"a= ", "A=x", "A=", "A=y", "A="}
            << QStringList{"a= ", "A=x", "A=", "B=1", "A=y", "A="};
        // C held nothing but the blank, so no value of it changed; with no written C to stand
        // beside, it goes to the end.
        QTest::newRow("a field of a blank alone")
            << QStringList{"B=1"} << QStringList{"C=", "B=1"} << QStringList{"B=1", "C="};
        QTest::newRow("a changed field loses its blanks")
            << QStringList{"A=z"} << QStringList{"A=x", "A="} << QStringList{"A=z"};
        // A had a real value that is now gone, so its blank is not restored, unlike that of a
        // field which held nothing else.
        QTest::newRow("a cleared field goes whole")
            << QStringList{"B=1"} << QStringList{"A=x", "A=", "B=1"} << QStringList{"B=1"};
    }
    void withBlankValues()
    {
        QFETCH(QStringList, written);
        QFETCH(QStringList, replaced);
        QFETCH(QStringList, expected);
        const auto fields = [](const QStringList &texts) {
            QList<std::pair<QString, QString>> list;
            for (const QString &text : texts)
                list.append({text.section(u'=', 0, 0), text.section(u'=', 1)});
            return list;
        };
        QStringList actual;
        // Names are matched without regard to case, which makes "a" and "A" one field; the
        // comparison of results below is exact, so the spelling is tested too.
        for (const auto &[name, value] :
             StoredFieldNames::withBlankValues(fields(written), fields(replaced), Qt::CaseInsensitive))
            actual.append(name + u'=' + value);
        QCOMPARE(actual, expected);
    }

    // Each group's places handed out again in ascending order, in the group's order of values.
    void keepOrderWithinGroups_data()
    {
        QTest::addColumn<QList<double>>("places");
        QTest::addColumn<QList<int>>("groups");
        QTest::addColumn<QList<double>>("expected");

        QTest::newRow("one group sorted") << QList<double>{3, 1, 2} << QList<int>{0, 0, 0}
                                          << QList<double>{1, 2, 3};
        // Group 2 holds the places 5 and 4 at positions 0 and 2, which become 4 and 5; group 1
        // holds 0.5 and 0 at positions 1 and 3, which become 0 and 0.5; 7 is alone in group 0.
        QTest::newRow("groups interleaved, each on its own")
            << QList<double>{5, 0.5, 4, 0, 7} << QList<int>{2, 1, 2, 1, 0} << QList<double>{4, 0, 5, 0.5, 7};
        // The list of groups may be shorter than the places: the third place has no group and
        // stays 0 while the first two are swapped.
        QTest::newRow("values without a group keep their places")
            << QList<double>{2, 1, 0} << QList<int>{0, 0} << QList<double>{1, 2, 0};
        QTest::newRow("single members and ties stay") << QList<double>{9, 1, 1} << QList<int>{4, 3, 3}
                                                       << QList<double>{9, 1, 1};
    }
    void keepOrderWithinGroups()
    {
        QFETCH(QList<double>, places);
        QFETCH(QList<int>, groups);
        QFETCH(QList<double>, expected);
        StoredFieldNames::keepOrderWithinGroups(places, groups);
        QCOMPARE(places, expected);
    }

    // The same as Qt's case folding, plain ASCII or not.
    void foldedName()
    {
        // The names include an empty string, a titlecase letter, a character stored as a surrogate
        // pair, and the ASCII signs just outside the letter ranges (@ and [ around A to Z, ` and {
        // around a to z), where a wrong bound would show.
        for (const QString &name : {QStringLiteral("TITLE"), QStringLiteral("Album_Artist 2"), QString(),
                                    QStringLiteral("\u00C4RTIST\u00DF"), QStringLiteral("\u01C5x"),
                                    QStringLiteral("A\U0001D400Z"), QStringLiteral("[@`{~]")})
            QCOMPARE(StoredFieldNames::foldedName(name), name.toCaseFolded());
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestStoredFieldNames)
#include "tst_storedfieldnames.moc"
