// The names a save writes values under, from the fields of the tag it replaces.

#include <QtTest>

#include "libtagging/model/storedfieldnames.h"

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
        QTest::newRow("two names, each value under its own, whatever the order")
            << QStringList{"COMMENT=a", "DESCRIPTION=b"} << QStringList{"b", "a"} << false
            << QStringList{"DESCRIPTION", "COMMENT"};
        QTest::newRow("a changed value under the name no value kept")
            << QStringList{"COMMENT=a", "DESCRIPTION=b"} << QStringList{"a", "c"} << false
            << QStringList{"COMMENT", "DESCRIPTION"};
        QTest::newRow("a value added under the first name")
            << QStringList{"DESCRIPTION=a"} << QStringList{"a", "c"} << false
            << QStringList{"DESCRIPTION", "DESCRIPTION"};
        QTest::newRow("two names at once: both, whatever was stored")
            << QStringList{"TOTALDISCS=2"} << QStringList{"3"} << true << QStringList{"DISCTOTAL+TOTALDISCS"};
    }

    void namesFor()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, values);
        QFETCH(bool, writeEveryName);
        QFETCH(QStringList, expected);

        StoredFieldNames names;
        for (const QString &field : stored)
            names.add(1, field.section(u'=', 0, 0), field.section(u'=', 1));
        // Another type's fields play no part.
        names.add(2, QStringLiteral("TITLE"), QStringLiteral("a"));
        const QStringList own = writeEveryName ? QStringList{"DISCTOTAL", "TOTALDISCS"} : QStringList{"COMMENT"};
        QStringList actual;
        for (const QStringList &valueNames : names.namesFor(1, values, own, writeEveryName))
            actual.append(valueNames.join(u'+'));
        QCOMPARE(actual, expected);
    }
};

QTEST_GUILESS_MAIN(TestStoredFieldNames)
#include "tst_storedfieldnames.moc"
