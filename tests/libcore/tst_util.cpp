/*
 * Checks the CRC, Base64, byte slice and list helpers against fixed tables of expected results
 * and, for Base64, against Qt's own codec. A slot with a partner ending in _data runs once per
 * table row and fetches its columns by name, so column names and types must agree in both. The
 * slice tests compare buffer addresses as well as contents, since sharing memory is part of what
 * they expect. Several list tests keep a second copy of the list, which shares its buffer until a
 * write, to show that editing one leaves the other alone.
 */
#include <QtTest>

#include "libcore/util/base64.h"
#include "libcore/util/byteview.h"
#include "libcore/util/checksum.h"
#include "libcore/util/listutil.h"

namespace {
// The virtual destructor makes the type polymorphic, which a dynamic_cast from Base back to
// Derived would require.
struct Base {
    virtual ~Base() = default;
};
struct Derived : Base { };

// Counts live instances, so removals that leak or double-destroy show up.
struct Tracked {
    // Shared by all instances, so a test sets it to 0 before it creates its first one.
    static int alive;
    int value = 0;
    // Not explicit, so that a list can be written as QList<Tracked>{1, 2, 3, 2}.
    Tracked(int v = 0)
        : value(v)
    {
        ++alive;
    }
    // A copy is a new instance and must be counted, because its destructor will count down.
    // Declaring this constructor also suppresses the implicit move constructor, so moves come
    // through here and stay balanced.
    Tracked(const Tracked &o)
        : value(o.value)
    {
        ++alive;
    }
    // Assignment overwrites a living instance and creates none, so the count stays as it is.
    Tracked &operator=(const Tracked &) = default;
    ~Tracked() { --alive; }
    bool operator==(const Tracked &o) const { return value == o.value; }
};
int Tracked::alive = 0;
// Hashes the same field that operator== compares, so equal values get equal hashes.
size_t qHash(const Tracked &t, size_t seed = 0)
{
    // The leading :: matters: an unqualified call would find this overload first, turn the int
    // into a Tracked and recurse without end.
    return ::qHash(t.value, seed);
}

// How the program decoded Base64 with Qt's decoder.
QByteArray qtBase64Decode(QByteArray text)
{
    // Maps the URL alphabet to the standard one, because the default decoder knows only '+' and
    // '/'.
    text.replace('-', '+');
    text.replace('_', '/');
    // Percent-encoded padding has to go before decoding: the decoder would skip the '%' but read
    // '3' and 'd' as Base64 digits. Other capitalisation of the hex digit is handled by the next
    // line.
    text.replace("%3d", "=");
    text.replace("%3D", "=");
    return QByteArray::fromBase64(text);
}

// Splits a zero-terminated Latin-1 text into one-character strings, so "ab" becomes {"a", "b"} and
// "" an empty list. The pointer must not be null.
QStringList letters(const char *text)
{
    QStringList list;
    for (const char *p = text; *p; ++p)
        list.append(QString(QLatin1Char(*p)));
    return list;
}
} // namespace

class TestUtil : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void crc_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("initial");
        QTest::addColumn<quint32>("crc");
        // With no bytes the initial value must come back unchanged, which also rules out a final
        // inversion of the result.
        QTest::newRow("empty keeps initial 0") << QByteArray() << 0u << 0u;
        QTest::newRow("empty keeps initial value") << QByteArray() << 0x12345678u << 0x12345678u;
        QTest::newRow("check value, Ogg") << QByteArray("123456789") << 0u << 0x89A1897Fu;
        // Same text as the row above; only the initial value differs, so the two rows show that it
        // enters the calculation.
        QTest::newRow("check value, MPEG-2") << QByteArray("123456789") << 0xFFFFFFFFu << 0x0376E6E7u;
        // Where char is signed, these bytes are negative; used as a table index without a cast to
        // unsigned they would go wrong.
        QTest::newRow("high bytes unsigned") << QByteArray("\xff\x80", 2) << 0u << 0x27B3C427u;
    }
    void crc()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, initial);
        QFETCH(quint32, crc);
        // The polynomial is given in its normal form, highest bit first, not in the bit-reversed
        // form.
        QCOMPARE(crc32(bytes, initial, 0x04C11DB7u), crc);
    }

    void base64_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("abc") << QByteArray("abc") << QStringLiteral("YWJj");
        // 0xfb is 11111011: the first six bits are 62, '+', and the remaining 11 filled up to
        // 110000 is 48, 'w'. Two '=' complete the group.
        QTest::newRow("padded, plus") << QByteArray("\xfb", 1) << QStringLiteral("+w==");
        // Sixteen set bits split into 63, 63 and 111100, which is 60, giving "//8" and one '='.
        QTest::newRow("slash") << QByteArray("\xff\xff", 2) << QStringLiteral("//8=");
    }
    void base64()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(toBase64String(bytes), text);
        QCOMPARE(fromBase64Url(text), bytes);
    }

    void base64Url_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Two digits carry 12 bits: one whole byte comes out and the four bits left over are
        // dropped.
        QTest::newRow("url alphabet, no padding") << QStringLiteral("-w") << QByteArray("\xfb", 1);
        QTest::newRow("percent padding upper") << QStringLiteral("+w%3D%3D") << QByteArray("\xfb", 1);
        QTest::newRow("percent padding lower") << QStringLiteral("+w%3d%3d") << QByteArray("\xfb", 1);
        QTest::newRow("underscore") << QStringLiteral("__8") << QByteArray("\xff\xff", 2);
        QTest::newRow("line breaks skipped") << QStringLiteral("YW\nJj") << QByteArray("abc");
    }
    void base64Url()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(fromBase64Url(text), bytes);
    }

    // The decoder and the encoder give what Qt's give, the alphabets and percent padding mapped
    // first as the program always read them: for valid text, and for the damaged text it accepts.
    void base64MatchesQt_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one group") << QByteArray("YWJj");
        QTest::newRow("two padding") << QByteArray("YWJjZA==");
        QTest::newRow("one padding") << QByteArray("YWJjZGU=");
        QTest::newRow("no padding") << QByteArray("YWJjZA");
        // The fifth digit brings only six bits, too few for a byte, so the result is still "abc".
        QTest::newRow("lone character") << QByteArray("YWJjZ");
        QTest::newRow("padding inside") << QByteArray("YQ==YWJj");
        QTest::newRow("padding only") << QByteArray("====");
        QTest::newRow("line breaks") << QByteArray("YWJj\r\nZGVm\nZ2hp");
        // The space moves the digits by one place, so a block of four characters no longer holds
        // one whole group.
        QTest::newRow("spaces shift groups") << QByteArray("Y WJjZGVmZ2hpamtsbW5v");
        QTest::newRow("high bytes skipped") << QByteArray("YW\xff\x80JjZGVm");
        // The length is given because the text contains a zero byte, at which the constructor
        // would otherwise stop.
        QTest::newRow("zero byte skipped") << QByteArray("YWJj\0ZGVm", 9);
        QTest::newRow("url alphabet") << QByteArray("-_-_AAAA");
        QTest::newRow("both alphabets") << QByteArray("+/-_+/-_");
        QTest::newRow("percent padding") << QByteArray("YWJjZA%3D%3d");
        QTest::newRow("percent padding inside") << QByteArray("YQ%3DYWJj");
        // No padding is recognised here: the '%' signs are skipped, while '3' and 'C' count as
        // digits.
        QTest::newRow("percent, no padding") << QByteArray("YW%3CJj%3");
        QTest::newRow("percent at end") << QByteArray("YWJj%");
        // Only the second '%' belongs to the padding. The text becomes "YW%=Jj", whose digits YWJj
        // decode to "abc".
        QTest::newRow("percent twice") << QByteArray("YW%%3DJj");
        // Replacing the inner "%3d" leaves "YW%3=DJj". The '3' and 'D' around it remain digits and
        // must not be joined into a new "%3D".
        QTest::newRow("percent padding split") << QByteArray("YW%3%3dDJj");
    }
    void base64MatchesQt()
    {
        QFETCH(QByteArray, text);
        // The byte and string overloads are both compared, as each takes its own type of text.
        QCOMPARE(fromBase64Url(text), qtBase64Decode(text));
        QCOMPARE(fromBase64Url(QString::fromLatin1(text)), qtBase64Decode(text));
        const QByteArray bytes = qtBase64Decode(text);
        QCOMPARE(toBase64(bytes), bytes.toBase64());
        // Encoding what was decoded gives well-formed text, so this round trip must be exact even
        // when the row's text was damaged.
        QCOMPARE(fromBase64Url(toBase64(bytes)), bytes);
    }

    void base64RandomMatchesQt()
    {
        // The fixed seed repeats the same sequence in each run, so a failing round can be
        // reproduced.
        QRandomGenerator random(81);
        // Characters that are skipped, mapped or part of percent padding. The array ends in a zero
        // byte, which the "sizeof damage - 1" below keeps out of the choice.
        static constexpr char damage[] = "=%3dD-_ \n\r\x80\xff";
        for (int round = 0; round < 2000; ++round) {
            // The first 1000 rounds use 0 to 39 bytes, where the ends of the data weigh most; the
            // rest go up to 2999 bytes. The buffer may start uninitialized because the loop below
            // fills it.
            QByteArray bytes(random.bounded(round < 1000 ? 40 : 3000), Qt::Uninitialized);
            for (char &byte : bytes)
                byte = char(random.bounded(256));
            const QByteArray text = bytes.toBase64();
            QCOMPARE(toBase64(bytes), text);
            // The predicted size includes the padding: 4 bytes, for example, need 8 characters.
            QCOMPARE(base64Size(bytes.size()), text.size());
            QCOMPARE(fromBase64Url(text), bytes);
            // The same text with damage here and there.
            QByteArray damaged = text;
            // Inserts 0 to 5 characters. The bound of size + 1 lets one land after the last
            // character too.
            for (int i = random.bounded(6); i > 0; --i)
                damaged.insert(random.bounded(damaged.size() + 1), damage[random.bounded(int(sizeof damage) - 1)]);
            QCOMPARE(fromBase64Url(damaged), qtBase64Decode(damaged));
            // Bytes of any kind.
            for (char &byte : bytes)
                byte = char(random.bounded(256));
            // These bytes were not encoded at all, so the input is mostly characters outside the
            // alphabet.
            QCOMPARE(fromBase64Url(bytes), qtBase64Decode(bytes));
        }
    }

    void leftView_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("sharesSource");
        QTest::newRow("part") << 4 << QByteArray("0123") << true;
        QTest::newRow("all") << 10 << QByteArray("0123456789") << true;
        QTest::newRow("more than all") << 20 << QByteArray("0123456789") << true;
        // A count of zero or less expects an empty result that does not point into the source.
        QTest::newRow("zero") << 0 << QByteArray() << false;
        QTest::newRow("negative") << -1 << QByteArray() << false;
    }
    void leftView()
    {
        QFETCH(int, n);
        QFETCH(QByteArray, expected);
        QFETCH(bool, sharesSource);
        const QByteArray source("0123456789");
        const QByteArray view = leftBytesView(source, n);
        QCOMPARE(view, expected);
        // Equal addresses prove that no bytes were copied; constData() is used because it does not
        // detach.
        QCOMPARE(view.constData() == source.constData(), sharesSource);
        QVERIFY(leftBytesView(QByteArray(), 3).isNull());
    }

    void midView_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("offset"); // where the view starts in the source; -1: no view
        QTest::newRow("runs past end") << 8 << 5 << QByteArray("89") << 8;
        // The start is moved to 0 and the length kept at 2. Cutting off the part before the start
        // would leave nothing.
        QTest::newRow("negative position") << -3 << 2 << QByteArray("01") << 0;
        QTest::newRow("at end") << 10 << 1 << QByteArray() << -1;
        QTest::newRow("beyond end") << 11 << -1 << QByteArray() << -1;
        QTest::newRow("zero length") << 2 << 0 << QByteArray() << -1;
        QTest::newRow("to end") << 7 << -1 << QByteArray("789") << 7;
        QTest::newRow("whole source still a view") << 0 << -1 << QByteArray("0123456789") << 0;
        // 9 + INT_MAX does not fit in an int, so the end must not be computed by a plain addition
        // of the two.
        QTest::newRow("huge length") << 9 << INT_MAX << QByteArray("9") << 9;
    }
    void midView()
    {
        QFETCH(int, position);
        QFETCH(int, length);
        QFETCH(QByteArray, expected);
        QFETCH(int, offset);
        const QByteArray source("0123456789");
        QByteArray view = midBytesView(source, position, length);
        QCOMPARE(view, expected);
        // These rows ask for a null array, not just an empty one. The test stops here because
        // view[0] below needs at least one byte.
        if (offset < 0) {
            QVERIFY(view.isNull());
            return;
        }
        // Must come before the write, after which the view has a buffer of its own.
        QCOMPARE(view.constData(), source.constData() + offset);
        // Writing detaches the view and leaves the source alone.
        view[0] = 'x';
        QCOMPARE(source, QByteArray("0123456789"));
    }

    // A shared slice points into the source's buffer and keeps it alive; raw data and small
    // kept slices are copied.
    void sharedSlices()
    {
        QByteArray source(100 * 1024, 'a');
        source[5000] = 'b';
        // Taken after the last write to the source, so it is the address that the slice must point
        // into.
        const char *const buffer = source.constData();
        QByteArray slice = sharedBytes(source, 5000, 20);
        QCOMPARE(slice.constData(), buffer + 5000);
        QCOMPARE(slice, QByteArray("b") + QByteArray(19, 'a'));
        // Without a length the slice runs to the end: 100 KiB less 99 KiB is 1024 bytes.
        QCOMPARE(sharedBytes(source, 99 * 1024).size(), 1024);
        QVERIFY(sharedBytes(source, 100 * 1024).isNull());
        // Drops the source's hold on the buffer; from here on the slice alone has to keep it
        // alive.
        source = QByteArray();
        QCOMPARE(slice.at(0), 'b'); // still held by the slice
        slice[1] = 'c';
        QCOMPARE(slice.left(3), QByteArray("bca"));

        QByteArray whole(64 * 1024, 'x');
        // The rest of the array is 65436 bytes, enough to be shared, while the 10 bytes taken
        // below are copied rather than holding on to all 64 KiB.
        const QByteArray large = keptBytes(whole, 100);
        QCOMPARE(large.constData(), whole.constData() + 100);
        const QByteArray small = keptBytes(whole, 100, 10);
        QVERIFY(small.constData() != whole.constData() + 100);
        QCOMPARE(small, QByteArray(10, 'x'));
        // Writing to the source leaves the slices as they were.
        whole[100] = 'y';
        QCOMPARE(large.at(0), 'x');

        const char raw[] = "0123456789";
        // fromRawData() does not own its memory, so a slice sharing it could outlive the
        // characters. Hence a copy is expected.
        const QByteArray view = QByteArray::fromRawData(raw, 10);
        const QByteArray copied = sharedBytes(view, 2, 3);
        QCOMPARE(copied, QByteArray("234"));
        QVERIFY(copied.constData() != raw + 2);
    }

    void zeroFilled_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("zero");
        // An empty array has no byte that differs from zero, so it counts as zero-filled.
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("four zeros") << QByteArray(4, '\0') << true;
        QTest::newRow("last byte set") << QByteArray("\0\0\1", 3) << false;
        // 0x80 is negative as a signed char, so a test for "greater than zero" would miss it.
        QTest::newRow("first byte set") << QByteArray("\x80\0", 2) << false;
    }
    void zeroFilled()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, zero);
        QCOMPARE(isZeroFilled(bytes), zero);
    }

    void sortTexts()
    {
        QStringList list = letters("bAa");
        const QStringList before = list;
        ListUtil::sort(list, true);
        QCOMPARE(list, letters("Aab"));
        QCOMPARE(before, letters("bAa")); // the copy was not touched
        ListUtil::sort(list, false);
        // Shows that case counts: a stable sort ignoring case would treat 'A' and 'a' as equal,
        // keep their order and give "bAa".
        QCOMPARE(list, letters("baA"));

        QStringList empty;
        ListUtil::sort(empty, true);
        QVERIFY(empty.isEmpty());
    }

    void sortIsStable()
    {
        using Pair = std::pair<int, QString>;
        // Compares the numbers only, so the strings reveal the order in which equal elements end
        // up.
        const auto byFirst = [](const Pair &a, const Pair &b) { return a.first < b.first; };
        QList<Pair> list{{2, "a"}, {1, "b"}, {2, "c"}, {1, "d"}};
        ListUtil::sort(list, true, byFirst);
        QCOMPARE(list, (QList<Pair>{{1, "b"}, {1, "d"}, {2, "a"}, {2, "c"}}));
        ListUtil::sort(list, false, byFirst);
        // Descending order is also stable. Reversing the ascending result would wrongly put "c"
        // before "a" and "d" before "b".
        QCOMPARE(list, (QList<Pair>{{2, "a"}, {2, "c"}, {1, "b"}, {1, "d"}}));
    }

    void insert_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no items") << 1 << QStringList() << letters("ab");
        // A negative index inserts nothing, whereas one past the end, as in the rows below,
        // appends.
        QTest::newRow("negative index") << -1 << letters("xy") << letters("ab");
        QTest::newRow("middle") << 1 << letters("xy") << letters("axyb");
        QTest::newRow("at end") << 2 << letters("xy") << letters("abxy");
        QTest::newRow("past end") << 7 << letters("xy") << letters("abxy");
        QTest::newRow("one at front") << 0 << letters("x") << letters("xab");
        QTest::newRow("one past end") << 7 << letters("x") << letters("abx");
        QTest::newRow("several at front") << 0 << letters("xyz") << letters("xyzab");
    }
    void insert()
    {
        QFETCH(int, index);
        QFETCH(QStringList, items);
        QFETCH(QStringList, expected);
        QStringList list = letters("ab");
        // Shares the buffer with the list, so an insertion that failed to detach would show up
        // here.
        const QStringList copy = list;
        ListUtil::insert(list, index, items);
        QCOMPARE(list, expected);
        QCOMPARE(copy, letters("ab"));
    }

    void removeRange_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("count 0") << 1 << 0 << letters("abcde");
        QTest::newRow("negative count") << 1 << -2 << letters("abcde");
        QTest::newRow("one, before start") << -1 << 1 << letters("abcde");
        QTest::newRow("one, at end") << 5 << 1 << letters("abcde");
        QTest::newRow("one") << 2 << 1 << letters("abde");
        QTest::newRow("several") << 1 << 3 << letters("ae");
        QTest::newRow("clamped at end") << 3 << 10 << letters("abc");
        // The range covers indexes -2, -1 and 0, and only the last exists, so just "a" goes.
        // Unlike in midView(), the part before the start uses up the count.
        QTest::newRow("clamped at start") << -2 << 3 << letters("bcde");
        QTest::newRow("wholly outside") << 6 << 3 << letters("abcde");
        // Adding index and count would overflow an int; the count has to be limited to what is
        // left.
        QTest::newRow("huge count") << 1 << INT_MAX << letters("a");
    }
    void removeRange()
    {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        QStringList list = letters("abcde");
        ListUtil::removeRange(list, index, count);
        QCOMPARE(list, expected);
    }

    void removeItems_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("expected");
        // Each item takes away one occurrence, searched from the end: the "a" at index 2 goes and
        // the one at index 0 stays.
        QTest::newRow("last occurrence only") << letters("abac") << letters("ac") << letters("ab");
        // A repeated item counts once, so only the last "a" is removed.
        QTest::newRow("item given twice") << letters("abac") << letters("aa") << letters("abc");
        QTest::newRow("not in list") << letters("abac") << letters("xy") << letters("abac");
        // The items are out of order and cover two neighbouring runs, "bc" and "efg"; what remains
        // must keep its order.
        QTest::newRow("runs") << letters("abcdefg") << letters("gbcef") << letters("ad");
        QTest::newRow("everything") << letters("abc") << letters("cba") << QStringList();
    }
    void removeItems()
    {
        QFETCH(QStringList, list);
        QFETCH(QStringList, items);
        QFETCH(QStringList, expected);
        ListUtil::removeItems(list, items);
        QCOMPARE(list, expected);
    }

    void removeItemsDestroysElements()
    {
        Tracked::alive = 0;
        {
            QList<Tracked> list{1, 2, 3, 2};
            // Takes out the 3 and the last 2, leaving {1, 2}.
            ListUtil::removeItems(list, QList<Tracked>{2, 3});
            QCOMPARE(list.size(), 2);
            QCOMPARE(list.at(0).value, 1);
            QCOMPARE(list.at(1).value, 2);
        }
        // Checked after the inner block, when the lists are gone. A positive count would mean a
        // leaked element, a negative one a double destruction.
        QCOMPARE(Tracked::alive, 0);
    }

    void reverse_data()
    {
        QTest::addColumn<QList<int>>("list");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("empty") << QList<int>() << QList<int>();
        QTest::newRow("one") << QList<int>{1} << QList<int>{1};
        QTest::newRow("odd") << QList<int>{1, 2, 3} << QList<int>{3, 2, 1};
        QTest::newRow("even") << QList<int>{1, 2, 3, 4} << QList<int>{4, 3, 2, 1};
    }
    void reverse()
    {
        QFETCH(QList<int>, list);
        QFETCH(QList<int>, expected);
        const QList<int> copy = list;
        ListUtil::reverse(list);
        QCOMPARE(list, expected);
        // Lists of up to one element equal their own reversal. Longer rows must not read the same
        // both ways, or this check would fail.
        if (copy.size() > 1)
            QVERIFY(copy != list);
    }

    void convertPointers()
    {
        Derived a, b;
        const QList<Derived *> derived{&a, &b};
        const QList<Base *> bases = ListUtil::convert<Base *>(derived);
        QCOMPARE(bases.size(), 2);
        QCOMPARE(bases.at(0), static_cast<Base *>(&a));
        // Converting back must give the same pointers in the same order; the objects themselves
        // stay on the stack.
        QCOMPARE(ListUtil::convert<Derived *>(bases), derived);
    }

    void filled()
    {
        QCOMPARE(ListUtil::filled(3, true), (QList<bool>{true, true, true}));
        // With no value given, the element type cannot be deduced and must be named; the elements
        // are then zero.
        QCOMPARE(ListUtil::filled<int>(2), (QList<int>{0, 0}));
        QVERIFY(ListUtil::filled(0, 5).isEmpty());
        // A negative count is treated like zero instead of reaching the list as a size.
        QVERIFY(ListUtil::filled(-4, 5).isEmpty());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestUtil)
#include "tst_util.moc"
