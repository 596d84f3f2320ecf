// What a save keeps of the texts it replaced, for the values an undo gives back.

#include <QtTest>

#include "libtagging/model/earliertexts.h"

namespace {
EarlierTexts::Texts fields(const QStringList &texts)
{
    EarlierTexts::Texts list;
    for (const QString &text : texts)
        list.append({text.section(u'=', 0, 0), text.section(u'=', 1)});
    return list;
}

QStringList lines(const EarlierTexts::Texts &texts)
{
    QStringList list;
    for (const auto &[name, text] : texts)
        list.append(name + u'=' + text);
    return list;
}

EarlierTexts::SpanPointer span(const QStringList &texts)
{
    EarlierTexts::SpanPointer made(new EarlierTexts::Span);
    made->texts = fields(texts);
    return made;
}
} // namespace

class TestEarlierTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formsAndBlanks_data()
    {
        QTest::addColumn<QStringList>("replaced"); // "name=value", in order
        QTest::addColumn<QStringList>("expected");

        // TRACK has other forms of its values; the other names do not.
        QTest::newRow("forms kept, texts written as they read dropped")
            << QStringList{"TITLE=Song", "TRACK=03/12", "ARTIST=Band"} << QStringList{"TRACK=03/12"};
        QTest::newRow("a name with a blank keeps its values beside it, in any case")
            << QStringList{"title=", "ARTIST=Band", "TITLE=Song", "Title= "}
            << QStringList{"title=", "TITLE=Song", "Title= "};
        QTest::newRow("nothing to keep") << QStringList{"TITLE=Song"} << QStringList{};
    }
    void formsAndBlanks()
    {
        QFETCH(QStringList, replaced);
        QFETCH(QStringList, expected);
        const EarlierTexts::Texts kept = EarlierTexts::formsAndBlanks(
            fields(replaced), [](const QString &name, const QString &) { return name == u"TRACK"; },
            Qt::CaseInsensitive);
        QCOMPARE(lines(kept), expected);
    }

    // A tag gives the texts of its spans newest first, without the span the file is in now
    // (whose texts the file holds) and without empty ones; a saved tag holds its new span alone.
    void spans()
    {
        const EarlierTexts::SpanPointer first = span({"TRACK=03/12"});
        const EarlierTexts::SpanPointer empty = span({});
        const EarlierTexts::SpanPointer second = span({"TRACK=5/12"});
        const EarlierTexts::SpanPointer current(new EarlierTexts::Span);
        EarlierTexts held;
        for (const auto &added : {first, empty, second, second, current})
            held.add(added);
        QCOMPARE(held.spanCount(), 4);
        const QList<EarlierTexts::Texts> texts = held.texts(current.data());
        QCOMPARE(texts.size(), 2);
        QCOMPARE(lines(texts.first()), QStringList{"TRACK=5/12"});
        QCOMPARE(lines(texts.last()), QStringList{"TRACK=03/12"});

        held.resetTo(current);
        QCOMPARE(held.spanCount(), 1);
        QVERIFY(held.texts(nullptr).isEmpty());
        // The spans before are held only here now: with the last holder they go.
        QCOMPARE(first->ref.loadRelaxed(), 1);

        EarlierTexts many;
        for (int i = 0; i < EarlierTexts::MaxSpans + 4; ++i)
            many.add(span({QStringLiteral("TRACK=%1").arg(i)}));
        QCOMPARE(many.spanCount(), EarlierTexts::MaxSpans);
        QCOMPARE(lines(many.texts(nullptr).last()), QStringList{QStringLiteral("TRACK=4")});
    }

    // Equal lists of two files, and the names and short texts of different lists, share their
    // memory; a long text is a copy of its own, of the calling thread's memory.
    void interned()
    {
        const QString longText(200, u'x');
        const EarlierTexts::Texts a = EarlierTexts::interned(fields({"ID3v2:TRCK=03/12", "ID3v2:TCON=(17)"}));
        const EarlierTexts::Texts b = EarlierTexts::interned(fields({"ID3v2:TRCK=03/12", "ID3v2:TCON=(17)"}));
        QCOMPARE(a, b);
        QCOMPARE(a.constData(), b.constData());
        const EarlierTexts::Texts c = EarlierTexts::interned({{"ID3v2:TRCK", "03/12"}, {"ID3v2:TXXX:x", longText}});
        QCOMPARE(c.first().first.constData(), a.first().first.constData());
        QCOMPARE(c.first().second.constData(), a.first().second.constData());
        QCOMPARE(c.last().second, longText);
        QVERIFY(c.last().second.constData() != longText.constData());
        QVERIFY(EarlierTexts::interned({}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEarlierTexts)
#include "tst_earliertexts.moc"
