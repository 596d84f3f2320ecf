/*
 * Tests how AudioTag::merge() combines tags and how the setters change the values of one tag.
 * Items are written as "type:value" with the numeric type, and describe() gives a tag back in that
 * form. The later tests show which numbers are meant: 104 is the title, 108 the track number, 106
 * the track count, 94 the release date, 48 the genre, 21 the comment and 19 the BPM. Most checks
 * compare the whole item list, so an item in the wrong place fails a test just as a wrong value
 * does.
 */
#include <QtTest>

#include "libcore/util/partialdatetime.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/userdefinedtexttagitem.h"

#include "libtagging/support_tags.h"

#include <memory>

using namespace TagItemType;

namespace {
// One source tag written as "tagType[:size]=type:value;type:value".
struct SourceTag {
    int tagType;
    // -1 stands for a tag without a known size.
    int size;
    QStringList items;
};

// An entry is split at its first colon, so the value may contain further ones. A type that is not
// a number would silently become 0. The tag is created under parent, which deletes it.
AudioTag *build(const SourceTag &source, QObject *parent)
{
    QList<TagItem *> items;
    for (const QString &entry : source.items) {
        const int colon = entry.indexOf(QLatin1Char(':'));
        items.append(makeItem(entry.left(colon).toInt(), entry.mid(colon + 1)));
    }
    return makeTag(source.tagType, items, source.size, parent);
}

// The title has 41 characters. left(30) gives "The Longest Title That Was Eve", which is as long
// as an ID3v1 title field can be.
const QString longTitle = QStringLiteral("The Longest Title That Was Ever Cut Short");
} // namespace

// Lets the test tables carry the struct in a QVariant. The macro must stand outside any namespace,
// so it follows the closing brace above.
Q_DECLARE_METATYPE(SourceTag)

class TestMerge : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The position of a tag in the list does not decide its rank: the rows expect a Vorbis comment
    // before ID3v2, and ID3v2 before APE and ID3v1. A change to that order in the merge breaks
    // most of the expected lists here.
    void merge_data()
    {
        QTest::addColumn<QList<SourceTag>>("tags");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("size"); // -1: no size in the combined record
        using namespace TagType;
        // Merging nothing still gives a tag, one without items and without a size.
        QTest::newRow("no tags") << QList<SourceTag>() << QStringList() << -1;
        // The ID3v1 title is the start of the longer one and is dropped, but its tag still counts:
        // 128 + 4096 = 4224.
        QTest::newRow("full title wins over the cut one") << QList<SourceTag>(
            {{Id3v1, 128, {"104:" + longTitle.left(30)}}, {Id3v2, 4096, {"104:" + longTitle}}})
                                                          << QStringList({"104:" + longTitle}) << 4224;
        // The Vorbis comment ranks first although it is listed second, so its 11:X leads the
        // result and the equal one of ID3v2 goes. Had the other copy stayed, it would stand behind
        // "from vorbis".
        QTest::newRow("equal copies: the earlier source stays")
            << QList<SourceTag>(
                   {{Id3v2, -1, {"11:X", "104:from id3"}}, {VorbisComment, -1, {"11:X", "104:from vorbis"}}})
            << QStringList({"11:X", "104:from vorbis", "104:from id3"}) << -1;
        QTest::newRow("different values are all kept in source order")
            << QList<SourceTag>({{Ape, -1, {"104:B"}}, {Id3v2, -1, {"104:A"}}})
            << QStringList({"104:A", "104:B"}) << -1;
        // MP4 and ASF have no rank of their own here, so they come after ID3v2 and keep their
        // places in the list.
        QTest::newRow("other tag types follow in list order")
            << QList<SourceTag>({{Mp4, -1, {"104:M"}}, {Id3v2, -1, {"104:I"}}, {Asf, -1, {"104:W"}}})
            << QStringList({"104:I", "104:M", "104:W"}) << -1;
        // The order takes one tag of a type. The second ID3v2 tag therefore comes after ID3v1
        // instead of joining the first.
        QTest::newRow("a second tag of a used type comes after the order")
            << QList<SourceTag>(
                   {{Id3v2, -1, {"104:first"}}, {Id3v1, -1, {"104:v1"}}, {Id3v2, -1, {"104:second"}}})
            << QStringList({"104:first", "104:v1", "104:second"}) << -1;
        // The 128 bytes of the tag without items are left out, so the size is 4096 and not 4224.
        QTest::newRow("empty tag adds no size")
            << QList<SourceTag>({{Id3v1, 128, {}}, {Id3v2, 4096, {"104:T"}}}) << QStringList({"104:T"})
            << 4096;
        // 2004 adds nothing to 2004-06-01 when both are of type 94. The next row has the full date
        // under type 88, and there the year must stay.
        QTest::newRow("year beside the full date goes")
            << QList<SourceTag>({{Id3v1, -1, {"94:2004"}}, {Id3v2, -1, {"94:2004-06-01"}}})
            << QStringList({"94:2004-06-01"}) << -1;
        QTest::newRow("year of another date type stays")
            << QList<SourceTag>({{Id3v1, -1, {"94:2004"}}, {Id3v2, -1, {"88:2004-06-01"}}})
            << QStringList({"88:2004-06-01", "94:2004"}) << -1;
        // Source order alone would give 11:B, 104:T, 11:A & B, 11:A. The joint name has to lead
        // its single names, so 11:B moves behind it, and 104:T comes to the front.
        QTest::newRow("joint artist goes first")
            << QList<SourceTag>({{VorbisComment, -1, {"11:B", "104:T"}}, {Id3v2, -1, {"11:A & B", "11:A"}}})
            << QStringList({"104:T", "11:A & B", "11:A", "11:B"}) << -1;
        // ID3v2 comes first with the full title, so the cut title and the second 11:A go. The
        // single names B and A then take the order they have in "A & B".
        QTest::newRow("copies, cut texts and artist order in one pass")
            << QList<SourceTag>({{Id3v1, 128, {"104:" + longTitle.left(30), "11:A"}},
                                 {Id3v2, 4096, {"104:" + longTitle, "11:A & B", "11:B", "11:A"}}})
            << QStringList({"104:" + longTitle, "11:A & B", "11:A", "11:B"}) << 4224;
        // Older taggers fold what Latin-1 cannot hold, some the case too: the folded copy goes,
        // whichever source holds it.
        QTest::newRow("an ID3v1 copy without accents goes") << QList<SourceTag>(
            {{Id3v1, 128, {"11:Antonin Dvorak", "1:Bjork", "104:SIGUR ROS"}},
             {Id3v2, 4096, {"11:Anton\u00edn Dvo\u0159\u00e1k", "1:Bj\u00f6rk", "104:Sigur R\u00f3s"}}})
                                                            << QStringList(
                                                                   {"11:Anton\u00edn Dvo\u0159\u00e1k",
                                                                    "1:Bj\u00f6rk", "104:Sigur R\u00f3s"})
                                                            << 4224;
        // ID3v2 ranks before APE, yet its value goes: being the folded form counts for more than
        // being earlier.
        QTest::newRow("the value with accents stays from the later source")
            << QList<SourceTag>({{Id3v2, -1, {"11:Bjork"}}, {Ape, -1, {"11:Bj\u00f6rk"}}})
            << QStringList({"11:Bj\u00f6rk"}) << -1;
        // Both values fold to "Bjork", but neither is the folded form of the other, so comparing
        // the folded texts alone would wrongly drop one.
        QTest::newRow("other accents stay apart")
            << QList<SourceTag>({{Id3v2, -1, {"11:Bj\u00f6rk"}}, {Id3v1, -1, {"11:Bj\u00f3rk"}}})
            << QStringList({"11:Bj\u00f6rk", "11:Bj\u00f3rk"}) << -1;
        // A tag that copied one name of another's list alone ("/" separates the names of an
        // ID3v2.3 frame); a name alone in the earlier tag goes too.
        QTest::newRow("one name of another tag's list goes")
            << QList<SourceTag>({{Id3v2, -1, {"23:Paul Simon/Art Garfunkel"}}, {Ape, -1, {"23:Paul Simon"}}})
            << QStringList({"23:Paul Simon/Art Garfunkel"}) << -1;
        // The names are parted by "; " here and by "/" in the row before, and both must be
        // recognized as lists. The single name goes although its tag ranks first.
        QTest::newRow("the list stays from the later source")
            << QList<SourceTag>(
                   {{Id3v2, -1, {"57:Art Garfunkel"}}, {Ape, -1, {"57:Paul Simon; Art Garfunkel"}}})
            << QStringList({"57:Paul Simon; Art Garfunkel"}) << -1;
        // "3" and "03" differ as texts, so they have to be compared as numbers to count as one
        // value.
        QTest::newRow("equal numbers are duplicates")
            << QList<SourceTag>({{Id3v2, -1, {"108:3"}}, {Ape, -1, {"108:03"}}}) << QStringList({"108:3"})
            << -1;
        // Equal items of these types are still reduced to one, while 119:y, found in one tag, is
        // kept.
        QTest::newRow("unknown items pass through")
            << QList<SourceTag>({{Id3v2, -1, {"113:x"}}, {Ape, -1, {"113:x", "119:y"}}})
            << QStringList({"113:x", "119:y"}) << -1;
    }
    void merge()
    {
        QFETCH(QList<SourceTag>, tags);
        QFETCH(QStringList, expected);
        QFETCH(int, size);
        // Owns the source tags and is separate from the owner of the result, so the parent checks
        // below can tell the two apart.
        QObject sources;
        QList<AudioTag *> list;
        QList<QStringList> before;
        for (const SourceTag &source : tags) {
            list.append(build(source, &sources));
            // Taken before the merge, to be compared with the same tag afterwards.
            before.append(describe(list.last()));
        }
        QObject owner;
        AudioTag *combined = AudioTag::merge(list, &owner);
        QCOMPARE(combined->parent(), &owner);
        QCOMPARE(describe(combined), expected);
        QCOMPARE(combined->tagType(), int(TagType::Combined));
        QCOMPARE(combined->tagInfo()->size(), size);
        // Key 3 is there only when a size is expected. An unknown size must leave no entry at all,
        // even though size() then gives -1.
        QCOMPARE(combined->tagInfo()->values.keys(), size < 0 ? QList<int>({0}) : QList<int>({0, 3}));
        for (qsizetype i = 0; i < list.size(); ++i)
            QCOMPARE(describe(list.at(i)), before.at(i)); // the sources are not changed
        // The combined tag must hold items of its own. An item shared with a source would have the
        // wrong parent and be deleted with that source.
        for (const TagItem *item : combined->itemList())
            QCOMPARE(item->parent(), combined);
    }

    // A container's own tags come before the tags another program left loose around it, each
    // group in the source order: the first value of a field is the container's.
    void ownTagsFirst_data()
    {
        // The own column is passed to merge() as its third argument and names the tag types that
        // belong to the container.
        QTest::addColumn<QList<SourceTag>>("tags");
        QTest::addColumn<QList<int>>("own");
        QTest::addColumn<QStringList>("expected");
        using namespace TagType;
        // Without own types ID3v1 would come first, as MP4 follows the ranked types.
        QTest::newRow("mp4 before a loose ID3v1")
            << QList<SourceTag>(
                   {{Id3v1, -1, {"104:V1", "11:V1 Artist"}}, {Mp4, -1, {"104:M", "11:M Artist"}}})
            << QList<int>({Mp4}) << QStringList({"104:M", "11:M Artist", "104:V1", "11:V1 Artist"});
        QTest::newRow("asf before loose APE and ID3v2")
            << QList<SourceTag>({{Id3v2, -1, {"104:I"}}, {Ape, -1, {"104:A"}}, {Asf, -1, {"104:W"}}})
            << QList<int>({Asf}) << QStringList({"104:W", "104:I", "104:A"});
        // Naming RiffInfo before Id3v2 changes nothing: own says which tags form the first group,
        // and the source order still decides within it.
        QTest::newRow("wave: ID3v2 chunk and INFO before a loose ID3v1")
            << QList<SourceTag>({{Id3v1, -1, {"104:V1"}}, {Id3v2, -1, {"104:I"}}, {RiffInfo, -1, {"104:R"}}})
            << QList<int>({RiffInfo, Id3v2}) << QStringList({"104:I", "104:R", "104:V1"});
        // Here the own type ranks first anyway, so the result is the same as without the argument.
        QTest::newRow("flac: a loose ID3v2 after the Vorbis comment")
            << QList<SourceTag>({{Id3v2, -1, {"104:I"}}, {VorbisComment, -1, {"104:V"}}})
            << QList<int>({VorbisComment}) << QStringList({"104:V", "104:I"});
        QTest::newRow("equal copies: the container's stays, the loose one goes")
            << QList<SourceTag>({{Id3v1, -1, {"104:T"}}, {Mp4, -1, {"104:T"}}}) << QList<int>({Mp4})
            << QStringList({"104:T"});
        // A number or date of each: the container's is the value shown, which a field of one
        // value takes.
        QTest::newRow("numbers and dates: the container's first")
            << QList<SourceTag>({{Id3v1, -1, {"108:5", "94:1971"}}, {Mp4, -1, {"108:7", "94:1970-05-01"}}})
            << QList<int>({Mp4}) << QStringList({"108:7", "94:1970-05-01", "108:5", "94:1971"});
        // No tag in the list is of the named type, so the first group is empty and ID3v2 comes
        // before ID3v1 as usual.
        QTest::newRow("only loose tags: the source order")
            << QList<SourceTag>({{Id3v1, -1, {"104:V1"}}, {Id3v2, -1, {"104:I"}}}) << QList<int>({Mp4})
            << QStringList({"104:I", "104:V1"});
    }
    void ownTagsFirst()
    {
        QFETCH(QList<SourceTag>, tags);
        QFETCH(QList<int>, own);
        QFETCH(QStringList, expected);
        QObject owner;
        QList<AudioTag *> list;
        // Sources and result share one owner here, since ownership is already covered by merge().
        for (const SourceTag &source : tags)
            list.append(build(source, &owner));
        QCOMPARE(describe(AudioTag::merge(list, &owner, own)), expected);
    }

    // Fields that a description sets apart stay apart through the merge, whatever their values.
    void userFieldsOfOneValue()
    {
        QObject owner;
        // By value alone the second "x" would be an equal copy and "03" an equal number, and both
        // would go as in merge_data(). The descriptions have to keep all four.
        AudioTag *source =
            makeTag(TagType::VorbisComment,
                    {new UserDefinedTextTagItem(QStringLiteral("x"), QStringLiteral("CONTACT")),
                     new UserDefinedTextTagItem(QStringLiteral("x"), QStringLiteral("MY FIELD")),
                     new UserDefinedTextTagItem(QStringLiteral("3"), QStringLiteral("NUMBER")),
                     new UserDefinedTextTagItem(QStringLiteral("03"), QStringLiteral("OTHER"))},
                    -1, &owner);
        const AudioTag *combined = AudioTag::merge({source}, &owner);
        QStringList kept;
        // The cast relies on the merge giving back items of the same class as the four put in.
        for (const TagItem *item : combined->itemList())
            kept.append(static_cast<const UserDefinedTextTagItem *>(item)->description + u'='
                        + item->toString());
        QCOMPARE(kept, QStringList({"CONTACT=x", "MY FIELD=x", "NUMBER=3", "OTHER=03"}));
    }

    void mergeWithoutParent()
    {
        // With no parent on either side the two pointers are the owners. They also show that
        // deleting the combined tag does not touch the source, as it goes first.
        std::unique_ptr<AudioTag> source(makeTag(TagType::Id3v2, {makeItem(Title, "T")}));
        std::unique_ptr<AudioTag> combined(AudioTag::merge({source.get()}, nullptr));
        QVERIFY(!combined->parent());
        QCOMPARE(describe(combined.get()), QStringList({"104:T"}));
    }

    // Number and count read from one text; "-" for no item.
    void addNumberPair_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("count");
        // Whether the text was taken; a text not taken adds nothing, and its reader keeps it.
        QTest::addColumn<bool>("taken");
        // Works out the taken column: a text counts as taken when a number or a count is expected,
        // so a row cannot contradict itself.
        const auto row = [](const char *name, const QString &text, const QString &number,
                            const QString &count) {
            QTest::newRow(name) << text << number << count << (number != u"-" || count != u"-");
        };
        row("number and count", "3/12", "3", "12");
        // The larger value is the count, so 12/3 is read as 3 of 12.
        row("reversed", "12/3", "3", "12");
        row("equal", "5/5", "5", "5");
        row("number alone", "3", "3", "-");
        row("trailing slash", "3/", "3", "-");
        // A single number is the number and not the count, even behind the slash.
        row("leading slash", "/12", "12", "-");
        row("backslash", "3\\12", "3", "12");
        row("spaces", " 3 / 12 ", "3", "12");
        // The zero is dropped before the two values could be swapped, otherwise 5/0 would become 0
        // of 5.
        row("count of zero is no count", "5/0", "5", "-");
        // A count below zero is dropped and the number kept, while a negative number, as in -1/5
        // below, refuses the whole text.
        row("negative count is no count", "3/-2", "3", "-");
        // Zero is allowed as the number when a count follows. Alone after a slash, as in /0 below,
        // it is not.
        row("number zero", "0/5", "0", "5");
        // Texts that are more than numbers: "A1" and "Side B" of a record, a free text.
        row("slash before backslash", "3\\4/12", "-", "-");
        row("zero alone after slash", "/0", "-", "-");
        row("negative number", "-1/5", "-", "-");
        row("no numbers", "x/y", "-", "-");
        row("empty", "", "-", "-");
        // 99999999999 does not fit a 32-bit integer, whose largest value is 2147483647.
        row("too large", "99999999999/3", "-", "-");
        row("side and track", "A1", "-", "-");
        row("side", "Side B", "-", "-");
        row("words between", "1 of 12", "-", "-");
        // Unlike 3/0 or 3/-2, a count that is no number makes the whole text free text, so the 3
        // is not taken either.
        row("count no number", "3/x", "-", "-");
    }
    void addNumberPair()
    {
        QFETCH(QString, text);
        QFETCH(QString, number);
        QFETCH(QString, count);
        QFETCH(bool, taken);
        AudioTag tag;
        QCOMPARE(tag.addNumberPair(text, TrackNumber, TrackCount), taken);
        // Joining the texts shows a second item as "3,3", so an item added twice fails here.
        QCOMPARE(tag.itemTexts(TrackNumber).join(QLatin1Char(',')), number == "-" ? QString() : number);
        QCOMPARE(tag.itemTexts(TrackCount).join(QLatin1Char(',')), count == "-" ? QString() : count);
    }

    void setItemValues_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("skip");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("expected");
        // The tag as setItemValues() builds it, expected again when a failed call must change
        // nothing.
        const QStringList unchanged{"108:7", "104:T", "108:8"};
        // The old track numbers are removed and the new ones go to the end, behind the title. "2"
        // is converted from text.
        QTest::newRow("all convert") << QVariantList({1, "2"}) << false << true
                                     << QStringList({"104:T", "108:1", "108:2"});
        // 1 converts before "x" fails, so the values must all be converted before the tag is
        // touched.
        QTest::newRow("stop at the first failure") << QVariantList({1, "x"}) << false << false << unchanged;
        // The result is false although the tag was changed: it tells that a value was left out,
        // not that nothing happened.
        QTest::newRow("skip failures")
            << QVariantList({1, "x"}) << true << false << QStringList({"104:T", "108:1"});
        QTest::newRow("empty list removes") << QVariantList() << false << true << QStringList({"104:T"});
    }
    void setItemValues()
    {
        QFETCH(QVariantList, values);
        QFETCH(bool, skip);
        QFETCH(bool, result);
        QFETCH(QStringList, expected);
        std::unique_ptr<AudioTag> tag(
            makeTag(-1, {makeItem(TrackNumber, 7), makeItem(Title, "T"), makeItem(TrackNumber, 8)}));
        QCOMPARE(tag->setItemValues(TrackNumber, values, skip), result);
        QCOMPARE(describe(tag.get()), expected);
    }

    void singleValueSetters()
    {
        std::unique_ptr<AudioTag> tag(makeTag(-1, {makeItem(TrackNumber, 7), makeItem(Title, "T")}));
        // "x" is no number, so -1 is returned and 108:7 stays.
        QCOMPARE(tag->setItemValue(TrackNumber, "x", 0), -1);
        QCOMPARE(tag->setItemValue(TrackNumber, 9, 0), 0);
        // There is one track number, so index 3 lies past the end. The value is appended to the
        // tag and the result is its real index, 1.
        QCOMPARE(tag->setItemValue(TrackNumber, 10, 3), 1);
        // The index counts track numbers: 1 goes directly before the 9 that was at index 0. The
        // next call shows that the value -1 is refused.
        QCOMPARE(tag->insertItemValue(TrackNumber, 1, 0), 0);
        QCOMPARE(tag->insertItemValue(TrackNumber, -1, 0), -1);
        QVERIFY(tag->addItemValue(Genre, "Jazz"));
        QVERIFY(!tag->addItemValue(ReleaseDate, "hello"));
        // 1 and 9 stand where 7 was, while 10 and the genre were appended after the title. The
        // refused values left no trace.
        QCOMPARE(describe(tag.get()), QStringList({"108:1", "108:9", "104:T", "108:10", "48:Jazz"}));
    }

    // The first argument is the type to create, the second the type to read. The source items
    // stay, and the new ones are appended in the order of their sources.
    void convertItems()
    {
        std::unique_ptr<AudioTag> tag(makeTag(-1,
                                              {makeItem(ReleaseDate, "2004-06-01"), makeItem(Comment, "x"),
                                               makeItem(Title, "T"), makeItem(ReleaseDate, "1999")}));
        tag->convertItems(Bpm, ReleaseDate);  // dates give their years
        // "T" holds no number, so the new track count is 0 instead of being left out.
        tag->convertItems(TrackCount, Title); // no number: the default
        tag->convertItems(Genre, Album);      // nothing to convert: nothing changes
        QCOMPARE(describe(tag.get()),
                 QStringList({"94:2004-06-01", "21:x", "104:T", "94:1999", "19:2004", "19:1999", "106:0"}));
    }
};

QTEST_GUILESS_MAIN(TestMerge)
#include "tst_merge.moc"
