/*
 * Checks the tag item classes against fixed expectations: the registry of prototypes, the items
 * created and cloned from it, and how items compare, convert and turn into text. The slots of one
 * QObject class are run by QtTest; those with a partner ending in _data run once per row of its
 * table, and most such rows go through makeItem or a conversion from a QVariant. The registry and
 * the text table are shared by the whole process, so texts and registrations made in one slot are
 * still there in the next. The resource with the accent table has to be mounted before the
 * similarity rows run.
 */
#include <QtTest>

#include "libcore/text/texttable.h"
#include "libcore/util/partialdatetime.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/involvedpeoplelisttagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/privatetagitem.h"
#include "libtagging/model/unknownid3v2datatagitem.h"
#include "libtagging/model/userdefinedtexttagitem.h"
#include "libtagging/model/volumeadjustmenttagitem.h"

#include "libtagging/support_tags.h"

#include <memory>

namespace {
// Written down from the item-type table, independently of the catalogue in the code:
// the data type and the category of every id 0 to 125.
const char expectedDataTypes[] =
    "5555555555555555455355555555353566555156065535505556005555555555335555510553335555655552155555"
    "15555555615535366565566565556555";
// The position is the id, so both tables have to grow together with the item types. Ids 109 to 119
// hold 18 here, and categories() relies on the same range when it expects these eleven ids in no
// category list.
const int expectedCategories[] = {
    9,  0, 0, 9,  6,  9,  6,  7,  7,  9,  5,  0,  9,  6,  7,  7,  2,  7,  9,  11, 9, 1,  7,  4,  6,  4,
    15, 8, 0, 9,  0,  1,  12, 17, 12, 12, 12, 12, 5,  11, 1,  9,  16, 15, 16, 16, 9, 10, 0,  1,  11, 5,
    4,  8, 9, 11, 15, 5,  3,  12, 5,  5,  1,  4,  4,  4,  13, 9,  13, 9,  13, 13, 0, 7,  15, 10, 10, 10,
    8,  8, 8, 8,  17, 5,  14, 14, 14, 0,  11, 11, 9,  1,  7,  1,  0,  9,  1,  1,  5, 11, 7,  1,  3,  11,
    0,  6, 0, 9,  0,  18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 7,  17, 10, 1,  9, 5};

// Registered under the id of Title: the registry must keep the first prototype.
class IntruderTagItem : public StringTagItem
{
public:
    using StringTagItem::StringTagItem;
    // The copy is again an IntruderTagItem. Had the registry taken this class as its prototype,
    // items created for Title could then be told apart by their class, although type() gives the
    // same id.
    TagItem *clone(QObject *parent) const override { return new IntruderTagItem(value, parent); }
    int type() const override { return TagItemType::Title; }
};

// The returned pointer owns the item, which is therefore freed even when a failing check leaves
// the slot early. equalityAndSimilarity tests both results for null before it compares them.
std::unique_ptr<TagItem> item(int type, const QVariant &value)
{
    return std::unique_ptr<TagItem>(makeItem(type, value));
}

QString repeated(const QString &unit, int count)
{
    return unit.repeated(count);
}
} // namespace

// QtTest finds the private slots through the meta-object and runs them in the order of their
// declaration. A failing QVERIFY or QCOMPARE returns from the current slot, so the checks after it
// are skipped for that row while the remaining rows and slots still run.
class TestTagItems : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Letters without a decomposition are folded through the accent table of the core
        // package, as the program mounts it.
        QVERIFY(QResource::registerResource(QCoreApplication::applicationDirPath() + "/libcore.rcc",
                                            QStringLiteral(":/libcore")));
    }

    void everyTypeIsRegistered()
    {
        // The size of the string literal includes its closing zero byte, hence the minus one. A
        // new id without an entry in both tables stops the build here, before the loop could read
        // past their ends.
        static_assert(sizeof(expectedDataTypes) - 1 == TagItemType::Count);
        static_assert(sizeof(expectedCategories) / sizeof(int) == TagItemType::Count);
        const QHash<int, TagItem *> &registry = TagItem::registry();
        QCOMPARE(registry.size(), TagItemType::Count);
        QObject parent;
        // Each id goes through the same chain: the prototype in the registry, an item created for
        // a parent, the static answers for the bare id, and at last a clone of the created item.
        for (int id = 0; id < TagItemType::Count; ++id) {
            const TagItem *prototype = registry.value(id);
            QVERIFY2(prototype, qPrintable(QString::number(id)));
            QCOMPARE(prototype->type(), id);
            // Prototypes belong to the registry and have no parent. With one, they would be
            // deleted along with that object while the registry still pointed to them.
            QVERIFY(!prototype->parent());

            TagItem *created = TagItem::create(id, &parent);
            QVERIFY(created);
            QCOMPARE(created->type(), id);
            QCOMPARE(created->parent(), &parent);
            QVERIFY(created != prototype);
            // The digits are stored as characters, so '5' - '0' gives 5, the data type of strings.
            const int dataType = expectedDataTypes[id] - '0';
            QCOMPARE(created->dataType(), dataType);
            QCOMPARE(TagItem::dataTypeOf(id), dataType);
            QCOMPARE(TagItem::categoryOf(id), expectedCategories[id]);
            // Textual: the plain data types plus involved people and synchronised lyrics.
            const bool textual = (dataType <= 3 || dataType == 5 || id == 51 || id == 102);
            // The item and the static function have to agree. Ids 51 and 102 are the exceptions:
            // their data type is 6, which alone would make them not textual.
            QCOMPARE(created->isTextual(), textual);
            QCOMPARE(TagItem::isTextualType(id), textual);
            // Plain and textual are different questions. The image type, data type 4, is a plain
            // value but not textual, while ids 51 and 102 are textual but not plain.
            QCOMPARE(TagItem::isPlainValueType(id), dataType != 6);
            if (dataType == TagItemDataType::Other) // structured values take nothing from a variant
                QVERIFY(!created->fromVariant(QStringLiteral("x")));
            // A clone is an equal, independent item of the same class.
            std::unique_ptr<TagItem> copy(created->clone(nullptr));
            // The clone was asked for without a parent and must not inherit that of its source.
            // Equality is checked from both sides, since equals is a method of one item and could
            // answer differently for the other.
            QCOMPARE(copy->type(), id);
            QVERIFY(!copy->parent());
            QVERIFY(copy->equals(created));
            QVERIFY(created->equals(copy.get()));
        }
        // Just the created items hang on the parent: the clones were made with a null parent and
        // the prototypes have none. A clone that attached itself to the parent of its source, or a
        // create that ignored its argument, would change this number.
        QCOMPARE(parent.children().size(), TagItemType::Count);
        qDeleteAll(parent.children());
        QCOMPARE(registry.size(), TagItemType::Count); // prototypes survive their clones
    }

    // The rows lie just past the last id, just below the first and far outside, so a lookup by
    // plain indexing would be caught at both ends.
    void unknownIds_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("126") << 126;
        QTest::newRow("-1") << -1;
        QTest::newRow("large") << 100000;
    }
    void unknownIds()
    {
        // An id outside the table is answered, not refused: no item, the data type Other, the
        // category None and an empty name. Callers can therefore ask about an id read from
        // elsewhere without checking its range first.
        QFETCH(int, id);
        QVERIFY(!TagItem::create(id, nullptr));
        QCOMPARE(TagItem::dataTypeOf(id), int(TagItemDataType::Other));
        QVERIFY(!TagItem::isTextualType(id));
        QVERIFY(!TagItem::isPlainValueType(id));
        QCOMPARE(TagItem::categoryOf(id), int(TagItemCategory::None));
        QVERIFY(TagItem::typeName(id).isEmpty());
    }

    void secondRegistrationIsIgnored()
    {
        // The registry is already full when this runs, as everyTypeIsRegistered found all the
        // prototypes without registering one itself. Both a foreign class under a used id and a
        // second run of the whole registration must leave it as it was.
        TagItem::registerType<IntruderTagItem>();
        registerTagItemTypes();
        std::unique_ptr<TagItem> title(TagItem::create(TagItemType::Title));
        // The cast tells the two classes apart: IntruderTagItem derives from StringTagItem and not
        // from TitleTagItem, so an item made from it would give null here. Comparing type() could
        // not show the difference.
        QVERIFY(dynamic_cast<TitleTagItem *>(title.get()));
        QCOMPARE(TagItem::registry().size(), TagItemType::Count);
    }

    void defaultsOfCreatedItems()
    {
        std::unique_ptr<TagItem> title(TagItem::create(TagItemType::Title));
        // A fresh text item holds a null string, which is stricter than an empty one. isEmpty
        // alone would not tell the two apart.
        QVERIFY(static_cast<StringTagItem *>(title.get())->value.isNull());
        QVERIFY(title->isEmpty());
        std::unique_ptr<TagItem> bpm(TagItem::create(TagItemType::Bpm));
        // A fresh number is 0 and counts as a value, so the item is not empty. Texts and dates
        // differ: without content they are empty from the start.
        QCOMPARE(bpm->toVariant(), QVariant(0));
        QVERIFY(!bpm->isEmpty());
        std::unique_ptr<TagItem> explicitContent(TagItem::create(TagItemType::ExplicitContent));
        QCOMPARE(explicitContent->toVariant(), QVariant(false));
        std::unique_ptr<TagItem> date(TagItem::create(TagItemType::ReleaseDate));
        QCOMPARE(date->toVariant().value<PartialDateTime>(), PartialDateTime());
        QVERIFY(date->isEmpty());
        std::unique_ptr<TagItem> rating(TagItem::create(TagItemType::Rating));
        QCOMPARE(rating->toVariant(), QVariant(0.0));
        std::unique_ptr<TagItem> volume(TagItem::create(TagItemType::VolumeAdjustment));
        // An adjustment of zero is a value like the number 0 above, so a fresh item of this type
        // is not empty either.
        QVERIFY(!volume->isEmpty());
    }

    // The counts add up to the 126 ids: 5 + 5 + 1 + 11 + 1 + 89 + 14. A new item type therefore
    // changes one of these rows as well as the two tables at the top. The last row expects an
    // empty list for a number that is no data type.
    void typesOfDataType_data()
    {
        QTest::addColumn<int>("dataType");
        QTest::addColumn<int>("count");
        QTest::newRow("boolean") << 0 << 5;
        QTest::newRow("date") << 1 << 5;
        QTest::newRow("floating point") << 2 << 1;
        QTest::newRow("integer") << 3 << 11;
        QTest::newRow("image") << 4 << 1;
        QTest::newRow("string") << 5 << 89;
        QTest::newRow("other") << 6 << 14;
        QTest::newRow("no such data type") << 7 << 0;
    }
    void typesOfDataType()
    {
        QFETCH(int, dataType);
        QFETCH(int, count);
        const QList<int> types = TagItem::typesOfDataType(dataType);
        QCOMPARE(types.size(), count);
        // The ids come in ascending order, which would not follow by itself if the list were
        // collected from the registry, because a QHash has no defined order.
        QVERIFY(std::is_sorted(types.cbegin(), types.cend()));
        if (dataType == TagItemDataType::Image)
            QCOMPARE(types, QList<int>({TagItemType::Artwork}));
    }

    void categories()
    {
        // Every type outside the unknown ones is in exactly one category list.
        QMap<int, int> seen;
        // Counting instead of just marking shows both mistakes: a type missing from the lists ends
        // at 0, a type listed twice at 2.
        for (int category = 0; category <= 18; ++category) {
            for (int type : TagItem::typesOfCategory(category))
                ++seen[type];
        }
        for (int type = 0; type < TagItemType::Count; ++type) {
            // These ids still have a category number, 18, when asked one by one, but asking for
            // the types of a category does not return them.
            const bool unknown = type >= 109 && type <= 119;
            QCOMPARE(seen.value(type), unknown ? 0 : 1);
        }
        // The order inside a category is part of the result, so the first three are compared as a
        // sequence and not as a set.
        QCOMPARE(TagItem::typesOfCategory(TagItemCategory::General).mid(0, 3),
                 QList<int>({TagItemType::Title, TagItemType::Artist, TagItemType::AlbumArtist}));
        QVERIFY(TagItem::typesOfCategory(TagItemCategory::None).isEmpty());
        QVERIFY(TagItem::typesOfCategory(19).isEmpty());
        QVERIFY(TagItem::typesOfCategory(-1).isEmpty());
    }

    void displayNames()
    {
        // The names are looked up in the shared text table by number. The test puts its own texts
        // there, so it depends on no language file, and the entries stay for the slots that
        // follow.
        TextTable::table().insert(1214940258u, QStringLiteral("title"));
        TextTable::table().insert(3121202739u, QStringLiteral("general"));
        QCOMPARE(TagItem::typeName(TagItemType::Title), QStringLiteral("title"));
        QCOMPARE(TagItem::categoryName(TagItemCategory::General), QStringLiteral("general"));
        // A type or a category may lack a name. The answer is then an empty string, the same as
        // for a number out of range.
        QVERIFY(TagItem::typeName(TagItemType::UnknownId3v2String).isEmpty());
        QVERIFY(TagItem::categoryName(TagItemCategory::None).isEmpty());
        QVERIFY(TagItem::categoryName(-1).isEmpty());
    }

    void typeKeysRoundTrip()
    {
        // The way there and back holds only if each type has a key of its own. If two types shared
        // one, the lookup could return just one of them and the other would fail here.
        for (int type = 0; type < TagItemType::Count; ++type)
            QCOMPARE(TagItem::typeByKey(TagItem::typeKey(type)), type);
        QCOMPARE(TagItem::typeKey(TagItemType::TrackNumber), QStringLiteral("TrackNumber"));
        // The lookup ignores case but wants the whole key: "tracknumber" is found, "Track" is not.
        // An empty key gives -1, which is no id.
        QCOMPARE(TagItem::typeByKey(QStringLiteral("tracknumber")), int(TagItemType::TrackNumber));
        QCOMPARE(TagItem::typeByKey(QStringLiteral("Track")), -1);
        QCOMPARE(TagItem::typeByKey(QString()), -1);
        QVERIFY(TagItem::typeKey(TagItemType::Count).isEmpty());
        QVERIFY(TagItem::typeKey(-1).isEmpty());
    }

    void cloneKeepsParentsApart()
    {
        // Both items are freed by their parents at the end of the slot, each by its own. If the
        // copy kept the parent of its source, the two checks below would fail.
        QObject p;
        QObject q;
        auto *source = new TitleTagItem(QStringLiteral("Song"), &p);
        TagItem *copy = source->clone(&q);
        QCOMPARE(copy->parent(), &q);
        QCOMPARE(source->parent(), &p);
        auto *text = static_cast<TitleTagItem *>(copy);
        // Equal addresses show that both strings use one buffer, as QString shares its data until
        // one side changes. The assignment afterwards must therefore reach the copy alone.
        QCOMPARE(text->value.constData(), source->value.constData()); // shared, not copied
        text->value = QStringLiteral("Other");
        QCOMPARE(source->value, QStringLiteral("Song"));
    }

    // equals and isSimilar of two items made from values; similar is a -> b.
    void equalityAndSimilarity_data()
    {
        QTest::addColumn<int>("typeA");
        QTest::addColumn<QVariant>("valueA");
        QTest::addColumn<int>("typeB");
        QTest::addColumn<QVariant>("valueB");
        QTest::addColumn<bool>("equal");
        QTest::addColumn<bool>("similar");
        const int title = TagItemType::Title;
        const QString letters20 = QStringLiteral("abcdefghijklmnopqrst");
        // Dots do not count in the key, so these texts have 28, 26 and 31 characters but keys of
        // just 14, 13 and 16 letters, all below the 20 that suffice in the row above them. That
        // separates the rule on the length of the text from the one on the length of the key: of
        // the three, the 28 characters alone pass as a cut copy.
        const QString dotted28 = repeated(QStringLiteral("a."), 14); // key of 14 letters
        const QString dotted26 = repeated(QStringLiteral("a."), 13);
        const QString dotted31 = repeated(QStringLiteral("a."), 15) + QStringLiteral("a");
        QTest::newRow("same text") << title << QVariant("Abc") << title << QVariant("Abc") << true << true;
        QTest::newRow("other case: same key")
            << title << QVariant("Abc") << title << QVariant("ABC") << false << true;
        // Blanks, punctuation and case are left out of the key, so both texts come down to
        // "helloworld". They are similar but not equal, because equals compares the text as it
        // stands.
        QTest::newRow("punctuation: same key")
            << title << QVariant("Hello World") << title << QVariant("hello, world!") << false << true;
        QTest::newRow("short key is no prefix")
            << title << QVariant("Abc") << title << QVariant("Abcd") << false << false;
        // A key that merely starts another one proves little when it is short. Ten letters are not
        // enough, while the twenty of the next row are.
        QTest::newRow("10 letters prefix")
            << title << QVariant("abcdefghij") << title << QVariant("abcdefghijklm") << false << false;
        QTest::newRow("20 letters prefix")
            << title << QVariant(letters20) << title << QVariant(letters20 + "xyz") << false << true;
        QTest::newRow("28 characters cut")
            << title << QVariant(dotted28) << title << QVariant(dotted28 + "zz") << false << true;
        QTest::newRow("26 characters cut")
            << title << QVariant(dotted26) << title << QVariant(dotted26 + "zz") << false << false;
        QTest::newRow("31 characters cut")
            << title << QVariant(dotted31) << title << QVariant(dotted31 + "zz") << false << false;
        // Similarity has a direction: the first item may be a poorer copy of the second, not the
        // other way round. A caller that swaps the two would take the fuller value for the copy.
        QTest::newRow("longer against shorter")
            << title << QVariant(letters20 + "xyz") << title << QVariant(letters20) << false << false;
        // Copies in single-byte or size-limited formats (ID3v1, RIFF INFO) of a Unicode value.
        const QString full =
            QStringLiteral("Caf\u00e9 \u2013 \u65e5\u672c\u306e\u6b4c (Live Version Extended)");
        // The copy has exactly 30 characters, one byte each in Latin-1. The dash and the four
        // Japanese characters do not exist there and became question marks, so each of these has
        // to match one character outside the set.
        QTest::newRow("Latin-1 copy cut at 30 bytes")
            << title << QVariant("Caf\u00e9 ? ???? (Live Version Exte") << title << QVariant(full) << false
            << true;
        QTest::newRow("full value against its copy")
            << title << QVariant(full) << title << QVariant("Caf\u00e9 ? ???? (Live Version Exte") << false
            << false;
        QTest::newRow("whole copy, blanks at the end dropped")
            << title << QVariant("Caf\u00e9 ? ???? (Live)") << title
            << QVariant("Caf\u00e9 \u2013 \u65e5\u672c\u306e\u6b4c (Live)  ") << false << true;
        // Thirty characters of the long value end in the five blanks after "Version". Without them
        // 25 are left, which is the length of the copy, so the length must be measured before the
        // blanks are dropped.
        QTest::newRow("cut before blanks, which are dropped")
            << title << QVariant("Caf\u00e9 ? ???? (Live Version") << title
            << QVariant("Caf\u00e9 \u2013 \u65e5\u672c\u306e\u6b4c (Live Version     Extended)") << false
            << true;
        // QString stores this character as two 16-bit units but the copy has a single question
        // mark for it. Comparing unit by unit would put the rest of the text out of step.
        QTest::newRow("one question mark for a character beyond 16 bits")
            << title << QVariant("Ode ? Song") << title << QVariant("Ode \U00020000 Song") << false << true;
        // In UTF-8 the 30 bytes are 5 for the first word, 1 for a blank, 3 for the dash, 1 for a
        // blank, 12 for the four Japanese characters, 1 for a blank and 7 for "(Live V".
        QTest::newRow("UTF-8 copy cut at 30 bytes")
            << title << QVariant("Caf\u00e9 \u2013 \u65e5\u672c\u306e\u6b4c (Live V") << title
            << QVariant(full) << false << true;
        // The copy has 29 bytes in UTF-8. The blank that was dropped at its start makes the 30th,
        // so the field was full although the text that was read is shorter.
        QTest::newRow("UTF-8 copy read without the blank it starts with")
            << title << QVariant("Stra\u00dfe/ Tom & Jerry \u00dcn\u00efc\u00f6") << title
            << QVariant(" Stra\u00dfe/ Tom & Jerry \u00dcn\u00efc\u00f6d\u00e9 Gamma Ray") << false << true;
        QTest::newRow("Latin-1 copy read without the blanks it starts with")
            << title << QVariant("Caf\u00e9 ? ???? (Live Version Ex") << title << QVariant("\t " + full)
            << false << true;
        // The copy has 28 characters. With the tab and the blank of the row above that makes 30, a
        // full field, but with four blanks it would be 32, so this text cannot be what such a
        // field held.
        QTest::newRow("the blanks dropped at the start count in the field's length")
            << title << QVariant("Caf\u00e9 ? ???? (Live Version Ex") << title << QVariant("    " + full)
            << false << false;
        const QString song = QStringLiteral("\u65e5\u672c\u306e\u6b4c");
        // Each group of four characters takes 12 bytes, so two groups, two blanks and one more
        // character make 29. The next character needs three bytes and just one is left, so it is
        // missing as a whole.
        QTest::newRow("UTF-8 cut inside a character drops it")
            << title << QVariant(song + " " + song + " \u65e5") << title
            << QVariant(song + " " + song + " " + song) << false << true;
        // These 11 characters match the start of the value, but the cut falls at no field length.
        // Without this rule a short title would pass as a copy of each longer one that begins with
        // it.
        QTest::newRow("copy cut short of any field length")
            << title << QVariant("Caf\u00e9 ? ????") << title << QVariant(full) << false << false;
        QTest::newRow("genuinely different title")
            << title << QVariant("Another Song") << title << QVariant(full) << false << false;
        QTest::newRow("question marks stand for no ASCII letter")
            << title << QVariant("????") << title << QVariant("Live") << false << false;
        QTest::newRow("question marks in the fuller value")
            << title << QVariant("Caf\u00e9 Ni\u00f1o") << title << QVariant("Caf? Ni?o (Live)") << false
            << false;
        // A copy that lost its accents, in any case; the value with the accents never goes.
        QTest::newRow("accents folded") << title << QVariant("Antonin Dvorak") << title
                                        << QVariant("Anton\u00edn Dvo\u0159\u00e1k") << false << true;
        QTest::newRow("accents and case folded")
            << title << QVariant("SIGUR ROS") << title << QVariant("Sigur R\u00f3s") << false << true;
        QTest::newRow("accents folded and cut")
            << title << QVariant("Ma Vlast: Vltava (The Moldau)") << title
            << QVariant("M\u00e1 vlast: Vltava (The Moldau), Live in Prague") << false << true;
        QTest::newRow("letters without a decomposition folded")
            << title << QVariant("Oystein Sevag") << title << QVariant("\u00d8ystein Sev\u00e5g") << false
            << true;
        // Folding works in one direction: the plain spelling is the copy, the accented one the
        // original. Two different accents on the same letter, as in the next row, are two values
        // even though both fold to "o".
        QTest::newRow("the value with accents against its folded copy")
            << title << QVariant("Bj\u00f6rk") << title << QVariant("Bjork") << false << false;
        QTest::newRow("other accents are another value")
            << title << QVariant("Bj\u00f6rk") << title << QVariant("Bj\u00f3rk") << false << false;
        QTest::newRow("a letter more is another value")
            << title << QVariant("Bjork") << title << QVariant("Bj\u00f6rks") << false << false;
        // One of the names another value joins by "/" or "; ", in any case.
        QTest::newRow("a name of a list joined by slashes")
            << title << QVariant("paul simon") << title << QVariant("Paul Simon/Art Garfunkel") << false
            << true;
        QTest::newRow("the last name of a list joined by semicolons")
            << title << QVariant("Art Garfunkel") << title << QVariant("Paul Simon; Art Garfunkel") << false
            << true;
        // A name has to match between the separators as a whole. "Paul" begins one of the names
        // but is none of them.
        QTest::newRow("a part of a name is no name")
            << title << QVariant("Paul") << title << QVariant("Paul Simon/Art Garfunkel") << false << false;
        QTest::newRow("the list against one of its names")
            << title << QVariant("Paul Simon/Art Garfunkel") << title << QVariant("Paul Simon") << false
            << false;
        // Texts made of digits also match by their number, so leading zeros do not matter.
        // fieldsBeyondTheValue uses the same rule with "3" and "03".
        QTest::newRow("equal numbers")
            << title << QVariant("12") << title << QVariant("0012") << false << true;
        QTest::newRow("title and subtitle")
            << title << QVariant("Abc") << int(TagItemType::Subtitle) << QVariant("Abc") << false << false;
        // Equal integers are not similar, unlike equal texts in the first row. Similarity is about
        // a poorer form of a value, and a number has none here; equal dates behave the same way
        // below.
        QTest::newRow("integers") << int(TagItemType::TrackNumber) << QVariant(3)
                                  << int(TagItemType::TrackNumber) << QVariant(3) << true << false;
        QTest::newRow("integers of two types")
            << int(TagItemType::TrackNumber) << QVariant(3) << int(TagItemType::DiscNumber) << QVariant(3)
            << false << false;
        const int date = TagItemType::ReleaseDate;
        // A date is similar to one that agrees with it and says more: 2004 gives way to
        // 2004-06-01. The reverse would lose the month and the day and is refused, as is a date of
        // another type.
        QTest::newRow("year and full date")
            << date << QVariant("2004") << date << QVariant("2004-06-01") << false << true;
        QTest::newRow("full date and year")
            << date << QVariant("2004-06-01") << date << QVariant("2004") << false << false;
        QTest::newRow("equal dates") << date << QVariant("2004-06-01") << date << QVariant("2004-06-01")
                                     << true << false;
        QTest::newRow("year of two date types") << date << QVariant("2004") << int(TagItemType::RecordingDate)
                                                << QVariant("2004-06-01") << false << false;
    }
    void equalityAndSimilarity()
    {
        QFETCH(int, typeA);
        QFETCH(QVariant, valueA);
        QFETCH(int, typeB);
        QFETCH(QVariant, valueB);
        QFETCH(bool, equal);
        QFETCH(bool, similar);
        auto a = item(typeA, valueA);
        auto b = item(typeB, valueB);
        QVERIFY(a && b);
        // Equality must hold or fail from both sides, so it is checked twice. Similarity is asked
        // once, from a to b, because its answer may change with the direction.
        QCOMPARE(a->equals(b.get()), equal);
        QCOMPARE(b->equals(a.get()), equal);
        QCOMPARE(a->isSimilar(b.get()), similar);
    }

    void fieldsBeyondTheValue()
    {
        // The description takes part in equality and similarity: two fields of one value are
        // two fields, and copies of a value (a number with a leading zero) are such only under
        // one description.
        UserDefinedTextTagItem a(QStringLiteral("x"), QStringLiteral("one"));
        UserDefinedTextTagItem b(QStringLiteral("x"), QStringLiteral("two"));
        QVERIFY(!a.equals(&b));
        QVERIFY(!a.isSimilar(&b));
        // The second item is created on the heap with a as its parent, which deletes it at the end
        // of the slot. The values "3" and "03" are similar as numbers, so the descriptions decide
        // the result here and in the next check.
        QVERIFY(UserDefinedTextTagItem(QStringLiteral("3"), QStringLiteral("one"))
                    .isSimilar(new UserDefinedTextTagItem(QStringLiteral("03"), QStringLiteral("one"), &a)));
        QVERIFY(!CommentTagItem(QStringLiteral("3"), QStringLiteral("one"), LanguageInfo())
                     .isSimilar(new CommentTagItem(QStringLiteral("03"), QStringLiteral("two"),
                                                   LanguageInfo(), &a)));
        std::unique_ptr<TagItem> copy(a.clone(nullptr));
        QVERIFY(copy->equals(&a));

        UnknownId3v2DataTagItem frame(QStringLiteral("XYZW"), QByteArray("\x01\x02", 2));
        UnknownId3v2DataTagItem otherFrame(QStringLiteral("XYZV"), QByteArray("\x01\x02", 2));
        // Both frames hold the same bytes and differ in their identifier alone, which is enough to
        // make them unequal.
        QVERIFY(!frame.equals(&otherFrame));
        QVERIFY(!UnknownId3v2DataTagItem(QStringLiteral("XYZW"), QByteArray()).equals(&frame));
        // The identifier does not count as content: without data the item is empty. The same goes
        // for the owner of a PrivateTagItem below.
        QVERIFY(UnknownId3v2DataTagItem(QStringLiteral("XYZW"), QByteArray()).isEmpty());

        PrivateTagItem owned(QStringLiteral("Owner"), QByteArray("d"));
        PrivateTagItem lowerOwner(QStringLiteral("owner"), QByteArray("d"));
        // The owner is compared with its case, unlike the key of a text in isSimilar.
        QVERIFY(!owned.equals(&lowerOwner));
        QVERIFY(PrivateTagItem(QStringLiteral("Owner"), QByteArray()).isEmpty());

        // A NaN is unequal to itself in floating-point comparison, so this item does not even
        // equal its own clone. Code that looks for changes with equals will see one here each
        // time.
        VolumeAdjustmentTagItem nan(qQNaN(), 0, 0, 0);
        std::unique_ptr<TagItem> nanCopy(nan.clone(nullptr));
        QVERIFY(!nan.equals(nanCopy.get()));
    }

    void emptiness_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("empty");
        // A text of blanks and tabs counts as empty, while "0" is a value. Numbers are not empty
        // even at 0, so a track number of 0 is kept apart from a missing one.
        QTest::newRow("spaces") << int(TagItemType::Title) << QVariant("  \t ") << true;
        QTest::newRow("zero text") << int(TagItemType::Title) << QVariant("0") << false;
        QTest::newRow("track 0") << int(TagItemType::TrackNumber) << QVariant(0) << false;
        QTest::newRow("year") << int(TagItemType::ReleaseDate) << QVariant(1999) << false;
    }
    void emptiness()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(bool, empty);
        QCOMPARE(item(type, value)->isEmpty(), empty);
    }

    void integerFromVariant_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("result");
        QTest::newRow("text 12") << QVariant("12") << true << 12;
        QTest::newRow("text -3") << QVariant("-3") << false << 7;
        QTest::newRow("text x") << QVariant("x") << false << 7;
        QTest::newRow("zero") << QVariant(0) << true << 0;
        // A date gives its year: 2001 from May 2001. When the year is missing, its marker -1 is
        // taken over as the number, although the text "-3" is refused.
        QTest::newRow("date") << QVariant::fromValue(PartialDateTime(2001, 5)) << true << 2001;
        QTest::newRow("date without year") << QVariant::fromValue(PartialDateTime(-1, 5)) << true << -1;
        QTest::newRow("invalid") << QVariant() << false << 7;
    }
    void integerFromVariant()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        QFETCH(int, result);
        // The item starts at 7, a number that no accepted row yields. A refused value must leave
        // it there, so the 7 in a row shows that nothing was written before the refusal.
        TrackNumberTagItem track(7);
        QCOMPARE(track.fromVariant(value), accepted);
        QCOMPARE(track.value, result);
    }

    void dateFromVariant_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("display");
        QTest::newRow("int year") << QVariant(1999) << true << QStringLiteral("1999");
        QTest::newRow("unsigned 64-bit year") << QVariant(quint64(1999)) << true << QStringLiteral("1999");
        // A refused value leaves the year 2000 from which the test starts. This goes for a
        // negative number as well as for a month of 13, where the valid year in front is not taken
        // either.
        QTest::newRow("negative int") << QVariant(-5) << false << QStringLiteral("2000");
        QTest::newRow("date and time text")
            << QVariant("2004-06-01T10:20") << true << QStringLiteral("2004-06-01 10:20");
        QTest::newRow("year text") << QVariant("2004") << true << QStringLiteral("2004");
        QTest::newRow("no date") << QVariant("hello") << false << QStringLiteral("2000");
        QTest::newRow("month out of range") << QVariant("2004-13") << false << QStringLiteral("2000");
        // A text is a date only whole: by the places of its characters these would be the day
        // 20 of no year, the year 1999 and the year 2004.
        QTest::newRow("day first") << QVariant("31/12/2020") << false << QStringLiteral("2000");
        QTest::newRow("words after a year") << QVariant("1999 and more") << false << QStringLiteral("2000");
        QTest::newRow("month without its zero") << QVariant("2004-6-1") << false << QStringLiteral("2000");
        // What files and the table hold still reads: other separators, the display form, a zone.
        QTest::newRow("slashes and a blank")
            << QVariant(" 2004/06/01 10:20 ") << true << QStringLiteral("2004-06-01 10:20");
        QTest::newRow("display text with milliseconds")
            << QVariant("2004-06-01 10:20:30:500") << true << QStringLiteral("2004-06-01 10:20:30:500");
        // The mark for the zone is accepted but not kept: the time is shown as written, without
        // conversion.
        QTest::newRow("time zone")
            << QVariant("2019-05-06T10:30:00Z") << true << QStringLiteral("2019-05-06 10:30:00");
        QTest::newRow("QDate") << QVariant(QDate(2010, 2, 3)) << true << QStringLiteral("2010-02-03");
        // A time without a date is accepted and replaces the whole value. The display form is then
        // empty, so the old year 2000 must be gone as well.
        QTest::newRow("QTime") << QVariant(QTime(1, 2, 3)) << true << QString();
    }
    void dateFromVariant()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        QFETCH(QString, display);
        ReleaseDateTagItem date(PartialDateTime(2000));
        QCOMPARE(date.fromVariant(value), accepted);
        QCOMPARE(date.toString(), display);
    }

    void dateTextForms()
    {
        ReleaseDateTagItem date(PartialDateTime(2004, 6, 1, 10, 20));
        // Three forms come from one method: without a format a blank stands between date and time,
        // "[data]" puts a T there, and other texts are read as a date pattern. The "[data]" form
        // has to stay readable for fromVariant, which accepts it in dateFromVariant.
        QCOMPARE(date.toString(), QStringLiteral("2004-06-01 10:20"));
        QCOMPARE(date.toString(QStringLiteral("[data]")), QStringLiteral("2004-06-01T10:20"));
        QCOMPARE(date.toString(QStringLiteral("dd.MM.yyyy")), QStringLiteral("01.06.2004"));
    }

    void yesNoAndRatingTexts()
    {
        TextTable::table().insert(BooleanYesTextId, QStringLiteral("yes"));
        PartOfCompilationTagItem yes(true);
        // The "[data]" form is independent of the language and gives 1 or 0. The display form
        // takes its word from the text table and begins it with a capital, so "yes" becomes "Yes".
        QCOMPARE(yes.toString(QStringLiteral("[data]")), QStringLiteral("1"));
        QCOMPARE(yes.toString(), QStringLiteral("Yes"));
        QCOMPARE(PartOfCompilationTagItem(false).toString(QStringLiteral("[data]")), QStringLiteral("0"));

        RatingTagItem rating(0.75);
        QCOMPARE(rating.toString(), QStringLiteral("0.75"));
        // For a rating, "[data]" writes six decimals, and a number as format sets how many there
        // are: "3" gives 0.750. A format that is neither, such as "x", falls back to the plain
        // form.
        QCOMPARE(rating.toString(QStringLiteral("[data]")), QStringLiteral("0.750000"));
        QCOMPARE(rating.toString(QStringLiteral("3")), QStringLiteral("0.750"));
        QCOMPARE(rating.toString(QStringLiteral("x")), QStringLiteral("0.75"));
    }

    // The role is the group in parentheses at the very end, so "A (b) (c)" gives the name "A (b)"
    // and the role "c". Nested parentheses or text after the group leave the whole text as the
    // name with no role.
    void performerText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        QTest::newRow("name and role") << "John Smith (guitar)"
                                       << "John Smith"
                                       << "guitar";
        QTest::newRow("name alone") << "  John Smith "
                                    << "John Smith"
                                    << "";
        QTest::newRow("two parentheses") << "A (b) (c)"
                                         << "A (b)"
                                         << "c";
        QTest::newRow("nested") << "A (b(c))"
                                << "A (b(c))"
                                << "";
        QTest::newRow("role alone") << "(guitar)"
                                    << ""
                                    << "guitar";
        QTest::newRow("text after role") << "A (guitar) x"
                                         << "A (guitar) x"
                                         << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void performerText()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, role);
        const InvolvedPerson person = InvolvedPerson::fromPerformerText(text);
        QCOMPARE(person.kind, qint8(InvolvedPerson::Musician));
        QCOMPARE(person.name, name);
        QCOMPARE(person.role, role);
    }

    // What was read is written back, blanks included, while its name and role stand.
    void performerTextAsRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("written");
        // An empty newName means that the name is left alone. The text must then come back with
        // its outer blanks, although person.name itself has none, as performerText shows.
        QTest::newRow("name with blanks") << " Singer A  " << QString() << " Singer A  ";
        QTest::newRow("role with blanks") << "\tA x (y) " << QString() << "\tA x (y) ";
        // Once the name changes, the text that was read no longer applies. The credit is put
        // together anew from name and role, and the outer blanks go with the old text.
        QTest::newRow("renamed") << " A (guitar) " << "B"
                                 << "B (guitar)";
        QTest::newRow("renamed, no role") << " A " << "B"
                                          << "B";
    }
    void performerTextAsRead()
    {
        QFETCH(QString, text);
        QFETCH(QString, newName);
        QFETCH(QString, written);
        InvolvedPerson person = InvolvedPerson::fromPerformerText(text);
        if (!newName.isEmpty())
            person.name = newName;
        QCOMPARE(person.performerText(), written);
        // A credit is the same credit whatever text it was read from.
        QVERIFY(InvolvedPerson::fromPerformerText(text) == InvolvedPerson::fromPerformerText(text.trimmed()));
    }

    void involvedPeople()
    {
        const InvolvedPerson producer(0, QStringLiteral(" A "), QStringLiteral("producer"));
        const InvolvedPerson guitar(1, QStringLiteral("B"), QStringLiteral("guitar"));
        const InvolvedPerson noRole(0, QStringLiteral("C"), QString());
        InvolvedPeopleListTagItem list({producer, noRole, guitar});
        // Each credit is written as role and name, joined by commas in the order of the list. The
        // name is trimmed for display, so " A " appears as "A".
        QCOMPARE(list.toString(), QStringLiteral("producer: A, C, guitar: B"));
        // A credit without a role shows its name; one without a name shows nothing.
        InvolvedPeopleListTagItem onlyNoRole({noRole});
        QCOMPARE(onlyNoRole.toString(), QStringLiteral("C"));
        InvolvedPeopleListTagItem onlyRole({InvolvedPerson(1, QString(), QStringLiteral("guitar"))});
        QVERIFY(onlyRole.toString().isEmpty());
        // An item can show no text and still not be empty: the list has an entry, and its role
        // would be lost if the empty text were taken as the sign to drop the item.
        QVERIFY(!onlyRole.isEmpty());
        QVERIFY(InvolvedPeopleListTagItem().isEmpty());

        InvolvedPeopleListTagItem reversed({guitar, noRole, producer});
        // The order of the credits counts in equality, and so does the kind: the same name and
        // role under kind 0 and kind 1 are two different credits.
        QVERIFY(!list.equals(&reversed));
        InvolvedPerson otherKind = guitar;
        otherKind.kind = 0;
        InvolvedPeopleListTagItem guitarist({guitar});
        InvolvedPeopleListTagItem otherKindGuitarist({otherKind});
        QVERIFY(!guitarist.equals(&otherKindGuitarist));
        std::unique_ptr<TagItem> copy(list.clone(nullptr));
        QVERIFY(copy->equals(&list));
        // The list has no single value to exchange, so fromVariant refuses a text and toVariant
        // gives an invalid QVariant. Code that copies items through variants has to treat this
        // type separately and can use clone.
        QVERIFY(!list.fromVariant(QStringLiteral("x")));
        QVERIFY(!list.toVariant().isValid());
    }

    void listsEqual()
    {
        TitleTagItem a(QStringLiteral("A"));
        TitleTagItem a2(QStringLiteral("A"));
        TitleTagItem b(QStringLiteral("B"));
        // Null entries are allowed and equal each other, but they have to stand at the same
        // positions. The items are compared by value, as a and a2 are two objects with the same
        // title.
        QVERIFY(TagItem::listsEqual({&a, nullptr}, {&a2, nullptr}));
        QVERIFY(!TagItem::listsEqual({&a, &b}, {&b, &a}));
        QVERIFY(!TagItem::listsEqual({&a, nullptr}, {nullptr, &a}));
        QVERIFY(!TagItem::listsEqual({&a}, {&a, &b}));
        QVERIFY(TagItem::listsEqual({}, {}));
    }

    // Lists of the same values have the same text; the type counts, and so does the order.
    void valuesText()
    {
        TitleTagItem a(QStringLiteral("A"));
        TitleTagItem a2(QStringLiteral("A"));
        AlbumTagItem album(QStringLiteral("A"));
        TitleTagItem b(QStringLiteral("B"));
        QCOMPARE(TagItem::valuesText({&a, &b}), TagItem::valuesText({&a2, &b}));
        QVERIFY(TagItem::valuesText({&a}) != TagItem::valuesText({&album}));
        QVERIFY(TagItem::valuesText({&a, &b}) != TagItem::valuesText({&b, &a}));
        QVERIFY(TagItem::valuesText({}).isNull());
        // The second argument names types to leave out. With Title left out nothing remains of two
        // titles, and the result is null as for an empty list; leaving out Album does not touch a
        // title.
        QVERIFY(TagItem::valuesText({&a, &b}, {TagItemType::Title}).isNull());
        QVERIFY(!TagItem::valuesText({&a}, {TagItemType::Album}).isNull());
    }
};

// This main function creates a QCoreApplication without a user interface, which initTestCase needs
// for the path of the executable. The include after it brings in the meta-object code, necessary
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestTagItems)
#include "tst_tagitems.moc"
