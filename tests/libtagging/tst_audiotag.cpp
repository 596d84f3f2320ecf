/*
 * Checks the tag classes of the library: the record kept beside a tag, the maps that hold such
 * records and tags, and the lookup, editing, merging and cleaning of a tag's items. Qt Test runs
 * the private slots one after another, and a slot whose name ends in _data supplies the rows on
 * which its namesake is run. The tests build their own tags with makeTag() and compare the outcome
 * as lists of texts, mostly from describe(), which writes an item as its type number, a colon and
 * its text. Pointer comparisons and QPointer are used where it matters which object survives, not
 * just which text.
 */
#include <QtTest>

#include "libcore/text/texttable.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/lyricstagitem.h"
#include "libtagging/model/musicbrainzidentifier.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/storedtags.h"

#include "libtagging/support_tags.h"

#include <QPointer>
#include <memory>

using namespace TagItemType;

namespace {
// No owner is named, so until the item is handed to a tag nobody frees it. insertItem() below
// checks that the tag becomes the parent.
TagItem *text(int type, const QString &value)
{
    return makeItem(type, value);
}

// Keeps the order of the names, which the artist tests depend on: the position of a name decides
// which item counts as the first artist.
QList<TagItem *> artists(const QStringList &names)
{
    QList<TagItem *> result;
    for (const QString &name : names)
        result.append(text(Artist, name));
    return result;
}

// Reduces items to their texts, so that a comparison ignores which objects are in the list and
// looks only at values and order.
QStringList texts(const QList<TagItem *> &items)
{
    QStringList result;
    for (const TagItem *item : items)
        result.append(item->toString());
    return result;
}
} // namespace

class TestAudioTag : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An unset offset, size or version reads as -1 and not 0, since 0 is a valid offset at the
    // start of a file. A tag without a record still answers, with the type Unknown.
    void tagInfoDefaults()
    {
        TagInfo info;
        QCOMPARE(info.tagType(), int(TagType::Unknown));
        QCOMPARE(info.offset(), qint64(-1));
        QCOMPARE(info.size(), -1);
        QVERIFY(!info.isPrepended());
        QCOMPARE(info.version(), -1);
        AudioTag tag;
        QCOMPARE(tag.tagType(), int(TagType::Unknown));
    }

    void shiftOffsets_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("dataOffset");
        QTest::addColumn<qint64>("delta");
        // Both stored positions move by the same amount: 5000 becomes 5100 and 5010 becomes 5110.
        QTest::newRow("forward") << qint64(5000) << qint64(5010) << qint64(100);
        QTest::newRow("back") << qint64(5000) << qint64(5010) << qint64(-100);
        // 3 GiB is 3221225472, above the 2147483647 that a 32-bit int holds. The cast on the first
        // factor makes the whole product 64-bit; with plain ints it would overflow before reaching
        // the column.
        QTest::newRow("beyond 2 GiB")
            << qint64(3) * 1024 * 1024 * 1024 << qint64(3) * 1024 * 1024 * 1024 + 10 << qint64(5);
    }
    void shiftOffsets()
    {
        QFETCH(qint64, offset);
        QFETCH(qint64, dataOffset);
        QFETCH(qint64, delta);
        TagInfo info;
        info.values.insert(TagInfo::OffsetKey, offset);
        info.values.insert(TagInfo::DataOffsetKey, dataOffset);
        info.shiftOffsets(delta);
        QCOMPARE(info.offset(), offset + delta);
        // Read back with toLongLong(), because toInt() could not return the row beyond 2 GiB.
        QCOMPARE(info.values.value(TagInfo::DataOffsetKey).toLongLong(), dataOffset + delta);
    }

    // A shift touches only the offsets that are in the record. Adding 100 to a missing offset's
    // default of -1 would give 99, which would look like a real position.
    void shiftOffsetsLeavesUnknownOffsetsUnknown()
    {
        TagInfo info;
        info.values.insert(TagInfo::OffsetKey, qint64(40));
        info.shiftOffsets(100);
        QCOMPARE(info.offset(), qint64(140));
        // The shift must not create the key either, as a later reader would take its presence for
        // a known data offset.
        QVERIFY(!info.values.contains(TagInfo::DataOffsetKey));
        TagInfo empty;
        empty.shiftOffsets(100);
        QCOMPARE(empty.offset(), qint64(-1));
    }

    // A clone belongs to the parent given to it and has its own values, so a change to the copy's
    // size from 128 to 5 leaves the original at 128.
    void tagInfoCloneIsIndependent()
    {
        QObject owner;
        TagInfo info;
        info.values.insert(TagInfo::SizeKey, 128);
        TagInfo *copy = info.clone(&owner);
        QCOMPARE(copy->parent(), &owner);
        QCOMPARE(copy->size(), 128);
        copy->values.insert(TagInfo::SizeKey, 5);
        QCOMPARE(info.size(), 128);
    }

    // The record keeps its keys in order whatever order they come in, one value per key, and a
    // copy stays apart from what the original does after it.
    void tagInfoValuesActAsAMap()
    {
        TagInfoValues values;
        // The position passed in is only a hint. The end happens to fit for the first key but is
        // wrong for the next one, which sorts before it.
        values.insert(values.cend(), TagInfo::SizeKey, 100);
        values.insert(values.cend(), TagInfo::TagTypeKey, 3); // out of order despite the hint
        values.insert(TagInfo::OffsetKey, qint64(7));
        values.insert(TagInfo::SizeKey, 200); // replaces
        // Indexing with a key that is absent adds the entry first, then the assignment fills it.
        values[TagInfo::VersionKey] = 4;
        QCOMPARE(values.keys(), QList<int>({TagInfo::TagTypeKey, TagInfo::OffsetKey, TagInfo::SizeKey,
                                            TagInfo::VersionKey}));
        QCOMPARE(values.value(TagInfo::SizeKey).toInt(), 200);
        // A missing key gives an invalid QVariant, or the fallback if the caller passes one, as 9
        // in the line after.
        QVERIFY(!values.value(TagInfo::DataSizeKey).isValid());
        QCOMPARE(values.value(TagInfo::DataSizeKey, 9).toInt(), 9);

        const TagInfoValues copy = values;
        // take() hands out the value and drops the entry, so the remove() that follows finds
        // nothing and reports 0 removed entries.
        QCOMPARE(values.take(TagInfo::OffsetKey).toLongLong(), qint64(7));
        QCOMPARE(values.remove(TagInfo::OffsetKey), qsizetype(0));
        *values.find(TagInfo::SizeKey) = 300;
        // The copy was made before the take and before the write through the iterator, so it still
        // has four entries and the size 200, not 300.
        QCOMPARE(copy.size(), qsizetype(4));
        QCOMPARE(copy.value(TagInfo::SizeKey).toInt(), 200);
        QVERIFY(copy != values);

        // Erasing while walking goes on with the entry after.
        for (auto it = values.begin(); it != values.end();)
            it = it.key() == TagInfo::SizeKey ? values.erase(it) : std::next(it);
        // Offset was taken and size erased in the loop, which leaves two of the four keys. An
        // erase that returned the wrong iterator would skip an entry or run past the end.
        QCOMPARE(values.keys(), QList<int>({TagInfo::TagTypeKey, TagInfo::VersionKey}));
        // The list names the keys in the opposite order, so this also shows that equality does not
        // depend on the order of insertion.
        QCOMPARE(values, TagInfoValues({{TagInfo::VersionKey, 4}, {TagInfo::TagTypeKey, 3}}));
    }

    // A stream's tags by type: more types than fit inside the map keep their order, and taking
    // the stored tags leaves the combined tag alone, with each format's tag given back once even
    // where it stands under two types or is the combined tag itself under another.
    void storedTagsByType()
    {
        // Parent of all three tags, so they are freed once at the end of the test although the
        // maps list some of them under several types.
        QObject owner;
        auto *combined = new AudioTag(&owner);
        auto *id3v2 = new AudioTag(&owner);
        auto *ape = new AudioTag(&owner);
        TagsByType tags;
        // Ape and Lyrics3 share one tag, the other three types share the second. Id3v1 is pointed
        // at the combined tag further down, which leaves six types for three objects.
        for (int type : {TagType::Mp4, TagType::Ape, TagType::Id3v1, TagType::Id3v2, TagType::Lyrics3})
            tags.insert(type, type == TagType::Ape || type == TagType::Lyrics3 ? ape : id3v2);
        tags.insert(TagType::Combined, combined);
        tags.insert(TagType::Id3v1, combined);
        QCOMPARE(tags.keys(), QList<int>({TagType::Combined, TagType::Id3v1, TagType::Id3v2, TagType::Lyrics3,
                                          TagType::Ape, TagType::Mp4}));
        QCOMPARE(tags.value(TagType::Asf), nullptr);
        // Iterating yields the tags themselves, so a standard algorithm can search for a pointer
        // without knowing its type key.
        QVERIFY(std::find(tags.cbegin(), tags.cend(), ape) != tags.cend());

        const TagsByType before = tags;
        const QList<AudioTag *> taken = takeStoredTags(tags);
        // In key order the walk meets Id3v1, which is the combined tag and is left out, then
        // id3v2, then ape under Lyrics3. Ape and Mp4 only repeat tags already listed, so two
        // remain. A repeated pointer would be dangerous for a caller that deletes what it is
        // given.
        QCOMPARE(taken, QList<AudioTag *>({id3v2, ape}));
        QCOMPARE(tags.keys(), QList<int>{TagType::Combined});
        QCOMPARE(tags.value(TagType::Combined), combined);
        // The copy made before the call keeps all six entries: emptying one map must not reach the
        // other.
        QCOMPARE(before.size(), qsizetype(6));
        QCOMPARE(before.value(TagType::Mp4), id3v2);
    }

    void tagTypeNames()
    {
        // The displayed name is looked up in the shared text table, so the entry has to be there
        // before tagTypeName() is called.
        TextTable::table().insert(3777721077u, QStringLiteral("ID3v2"));
        QCOMPARE(AudioTag::tagTypeName(TagType::Id3v2), QStringLiteral("ID3v2"));
        QVERIFY(AudioTag::tagTypeName(12).isEmpty());
        QVERIFY(AudioTag::tagTypeName(-1).isEmpty());
    }

    // Keys are fixed identifiers, unlike the displayed names, and need no entry in the text table.
    // Looking a type up by key ignores case but wants the whole key: "ID3" is only the beginning
    // of "Id3v2" and gives -1.
    void tagTypeKeys()
    {
        QCOMPARE(AudioTag::tagTypeKey(TagType::Id3v2), QStringLiteral("Id3v2"));
        QCOMPARE(AudioTag::tagTypeKey(TagType::Aiff), QStringLiteral("Aiff"));
        QCOMPARE(AudioTag::tagTypeByKey(QStringLiteral("vorbiscomment")), int(TagType::VorbisComment));
        QCOMPARE(AudioTag::tagTypeByKey(QStringLiteral("ID3")), -1);
        QVERIFY(AudioTag::tagTypeKey(12).isEmpty());
        QVERIFY(AudioTag::tagTypeKey(-1).isEmpty());
    }

    void setTagInfoReplacesTheRecord()
    {
        AudioTag tag;
        // A QPointer turns null when its object is destroyed, which lets the test see when the tag
        // deletes a record.
        QPointer<TagInfo> first = new TagInfo;
        tag.setTagInfo(first);
        QCOMPARE(first->parent(), &tag);
        tag.setTagInfo(first); // the same record again changes nothing
        // A setter that deleted the old record without first comparing the pointers would have
        // destroyed the very record it was given.
        QVERIFY(first);
        tag.setTagInfo(new TagInfo);
        // The tag owns its record, so the replaced one is deleted at once rather than left until
        // the tag goes.
        QVERIFY(!first);
    }

    // A position counts only the items of the asked type, not places in the whole list: the title
    // is fifth in the list but has position 0. Positions outside the range, negative ones
    // included, give null, an empty text or an invalid value, according to the method.
    void positionsCountPerType()
    {
        std::unique_ptr<AudioTag> tag(makeTag(
            TagType::Id3v2,
            {text(Album, "a"), text(Album, "b"), text(Genre, "g"), text(Album, "c"), text(Title, "t")}));
        QCOMPARE(tag->item(Title, 0)->toString(), QStringLiteral("t"));
        QVERIFY(!tag->item(Title, 1));
        QVERIFY(!tag->item(Title, -1));
        QCOMPARE(tag->itemText(Album, 2), QStringLiteral("c"));
        QVERIFY(tag->itemText(Album, 3).isEmpty());
        QCOMPARE(tag->itemCount(Album), 3);
        QVERIFY(!tag->contains(Artist));
        QCOMPARE(tag->itemValues(Album), QVariantList({"a", "b", "c"}));
        QVERIFY(!tag->itemValue(Album, 3).isValid());
        const QMap<int, QList<TagItem *>> byType = tag->itemsByType();
        // The map sorts by type number, so albums (1) come before genres (48) and titles (104),
        // while items of one type keep the tag's order.
        QCOMPARE(byType.keys(), QList<int>({Album, Genre, Title}));
        QCOMPARE(texts(byType.value(Album)), QStringList({"a", "b", "c"}));
    }

    void insertItem_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("expected");
        // Type 11 is Artist and 104 is Title. The tag starts as X, T, Y, and position 0 means
        // directly before X.
        QTest::newRow("before the first") << 0 << 0 << QStringList({"11:N", "11:X", "104:T", "11:Y"});
        // Position 1 is the second artist, Y, so the new item lands after the title although it is
        // the second artist.
        QTest::newRow("before the second") << 1 << 1 << QStringList({"11:X", "104:T", "11:N", "11:Y"});
        // There is no sixth artist, so the item is appended, and the result is 2, the position it
        // really got, not the 5 asked for. A negative position is treated the same way.
        QTest::newRow("past the end") << 5 << 2 << QStringList({"11:X", "104:T", "11:Y", "11:N"});
        QTest::newRow("negative") << -1 << 2 << QStringList({"11:X", "104:T", "11:Y", "11:N"});
    }
    void insertItem()
    {
        QFETCH(int, n);
        QFETCH(int, result);
        QFETCH(QStringList, expected);
        std::unique_ptr<AudioTag> tag(makeTag(-1, {text(Artist, "X"), text(Title, "T"), text(Artist, "Y")}));
        TagItem *inserted = text(Artist, "N");
        QCOMPARE(tag->insertItem(inserted, n), result);
        QCOMPARE(inserted->parent(), tag.get());
        QCOMPARE(describe(tag.get()), expected);
    }

    void replaceItem()
    {
        std::unique_ptr<AudioTag> tag(makeTag(-1, {text(Artist, "X"), text(Title, "T"), text(Artist, "Y")}));
        QPointer<TagItem> y = tag->item(Artist, 1);
        QCOMPARE(tag->replaceItem(y, 1), 1); // the same object: nothing happens
        QVERIFY(y);
        // The item is put in the place of the old one, which the tag deletes. The list order does
        // not change.
        QCOMPARE(tag->replaceItem(text(Artist, "Z"), 1), 1);
        QVERIFY(!y);
        // The tag has two artists, so position 4 is beyond them: W is added at the end and nothing
        // is replaced.
        QCOMPARE(tag->replaceItem(text(Artist, "W"), 4), 2);
        QCOMPARE(describe(tag.get()), QStringList({"11:X", "104:T", "11:Z", "11:W"}));
        // An item of the tag put in another place moves there instead of being listed twice.
        TagItem *x = tag->item(Artist, 0);
        // X is taken out before the position is counted. That leaves Z at 0 and W at 1, so 2 is
        // past the end and X is appended. Counting with X still in the list would make W the item
        // at 2 and delete it.
        QCOMPARE(tag->replaceItem(x, 2), 2);
        QCOMPARE(describe(tag.get()), QStringList({"104:T", "11:Z", "11:W", "11:X"}));
    }

    void setItemsMovesTheTypeToTheEnd()
    {
        std::unique_ptr<AudioTag> tag(makeTag(-1, {text(Artist, "X"), text(Title, "T"), text(Artist, "Y")}));
        QPointer<TagItem> x = tag->item(Artist, 0);
        QPointer<TagItem> y = tag->item(Artist, 1);
        // Y is both an old and a new item of the type, so it must be kept while X is deleted.
        // Deleting all old items first would leave a dangling pointer in the new list.
        tag->setItems(Artist, {y});
        QVERIFY(!x);
        QVERIFY(y);
        QCOMPARE(describe(tag.get()), QStringList({"104:T", "11:Y"}));
        // An empty list is allowed and removes every item of the type.
        tag->setItems(Artist, {});
        QVERIFY(!y);
        QCOMPARE(describe(tag.get()), QStringList({"104:T"}));
    }

    void removingAndMoving()
    {
        std::unique_ptr<AudioTag> tag(makeTag(-1, {text(Artist, "X"), text(Title, "T"), text(Artist, "Y")}));
        // The two artists have positions 0 and 1, so 2 removes nothing and reports false.
        QVERIFY(!tag->removeItem(Artist, 2));
        QVERIFY(tag->removeItem(Artist, 1));
        // This item lives on the stack and is not in the tag. The tag has to refuse it, as
        // deleting it would be an error, even though it is of a type that the tag holds.
        TitleTagItem stranger(QStringLiteral("S"));
        QVERIFY(!tag->removeItem(&stranger));
        QVERIFY(tag->removeItem(tag->item(Title, 0)));
        QCOMPARE(describe(tag.get()), QStringList({"11:X"}));

        std::unique_ptr<AudioTag> other(makeTag(-1, {text(Genre, "G"), text(Album, "A")}));
        // The items themselves change hands: they are appended in their order, and the other tag
        // is left empty.
        tag->takeAllItems(other.get());
        QVERIFY(other->itemList().isEmpty());
        QCOMPARE(describe(tag.get()), QStringList({"11:X", "48:G", "1:A"}));
        // The parent has to change along with the list, or the items would be destroyed with the
        // tag they came from.
        for (TagItem *item : tag->itemList())
            QCOMPARE(item->parent(), tag.get());

        // Source and target are the same list, which grows during the copying. Only the genre
        // there at the start may be copied, so the count goes from 1 to 2.
        tag->addItemCopies(tag.get(), Genre); // copies of its own items
        QCOMPARE(tag->itemCount(Genre), 2);
        tag->removeItems(Genre);
        QCOMPARE(describe(tag.get()), QStringList({"11:X", "1:A"}));
        tag->clear();
        QVERIFY(tag->itemList().isEmpty());
    }

    void typeLookupFollowsEveryEdit()
    {
        // Items are looked up by type through a list of the types kept beside the items; after
        // every kind of edit both lists must agree, or a lookup finds the wrong item.
        std::unique_ptr<AudioTag> tag(
            makeTag(-1, {text(Artist, "A & B"), text(Title, "T"), text(Artist, "B")}));
        // Compares the type list with the items entry by entry, then each lookup by type with a
        // plain search through all items. A failed QVERIFY2 returns only from the lambda, so the
        // steps after it still run; the step name tells which edit broke the agreement.
        const auto check = [&tag](const char *step) {
            const QList<TagItem *> &items = tag->itemList();
            // Checked first, because the loop below indexes both lists with the same number.
            QVERIFY2(tag->itemTypes().size() == items.size(), step);
            for (qsizetype i = 0; i < items.size(); ++i)
                QVERIFY2(tag->itemTypes()[i] == items.at(i)->type(), step);
            // Some of these types have no items at some steps, and then the lookup must give an
            // empty list as well.
            for (int type : {int(Artist), int(Title), int(Album), int(Genre), int(Comment)}) {
                QList<TagItem *> expected;
                for (TagItem *item : items) {
                    if (item->type() == type)
                        expected.append(item);
                }
                QVERIFY2(tag->items(type) == expected, step);
            }
        };
        check("made");
        tag->insertItem(text(Album, "Al"), 0);
        // Goes before the artist "B", into the middle of the list, where a type merely appended to
        // the type list would be out of step with its item.
        tag->insertItem(text(Artist, "C"), 1);
        check("insertItem");
        tag->replaceItem(text(Title, "T2"), 0);
        // The tag has no genre yet, so position 3 replaces nothing and this call adds an item.
        tag->replaceItem(text(Genre, "G"), 3);
        check("replaceItem");
        tag->addItem(tag->item(Title, 0)); // moves it to the end
        check("addItem of its own item");
        // Mixes an item the tag already owns, "B" at position 2, with a new one, while the other
        // two artists are dropped.
        tag->setItems(Artist, {tag->item(Artist, 2), text(Artist, "D")});
        check("setItems");
        tag->setItemValue(Comment, QStringLiteral("c"));
        tag->insertItemValue(Comment, QStringLiteral("b"), 0);
        tag->addNumberPair(QStringLiteral("3/9"), TrackNumber, TrackCount);
        check("value setters");
        // A conversion need not change the number of items, so a stale type list would show only
        // in the comparison of the single types.
        tag->convertItems(Comment, Genre);
        check("convertItems");
        // Copies the tag's whole content into itself, which also gives removeDuplicates() below
        // something to remove.
        tag->addItemCopies(tag.get());
        check("addItemCopies");
        tag->removeDuplicates();
        check("removeDuplicates");
        tag->addItem(text(Artist, "D"));
        tag->removeSimilarItems();
        check("removeSimilarItems");
        // A text that joins "D" with another name makes reorderArtists() really move items;
        // without one it leaves the order alone.
        tag->addItem(text(Artist, "X & D"));
        tag->reorderArtists();
        check("reorderArtists");
        // An empty text is added on purpose, so that the next call has an item to remove.
        tag->addItem(text(Album, ""));
        tag->removeEmptyItems();
        check("removeEmptyItems");
        QVERIFY(tag->removeItem(Artist, 0));
        QVERIFY(tag->removeItem(tag->item(Title, 0)));
        tag->removeItems(Comment);
        check("removeItem");
        std::unique_ptr<AudioTag> copy(tag->clone());
        // Merged while the tag still has its items. The result has to stand on its own, since the
        // tag is cleared before it takes the merged items back.
        std::unique_ptr<AudioTag> merged(AudioTag::merge({tag.get(), copy.get()}));
        tag->clear();
        check("clear");
        tag->takeAllItems(merged.get());
        check("takeAllItems");
        // The giving tag has to empty its type list too, or its next lookup would refer to items
        // it no longer has.
        QVERIFY(merged->itemTypes().isEmpty());
        // Merging two equal tags keeps one of each item, though not in the same order.
        QStringList mergedItems = describe(tag.get());
        QStringList copiedItems = describe(copy.get());
        mergedItems.sort();
        copiedItems.sort();
        QCOMPARE(mergedItems, copiedItems);
    }

    // A clone has equal content but shares neither the record nor the items. Both are owned by
    // their tag, so a shared one would be deleted twice.
    void cloneCopiesRecordAndItems()
    {
        std::unique_ptr<AudioTag> tag(makeTag(TagType::Ape, {text(Artist, "X"), text(Title, "T")}, 64));
        QObject owner;
        AudioTag *copy = tag->clone(&owner);
        QCOMPARE(copy->parent(), &owner);
        QCOMPARE(copy->tagType(), int(TagType::Ape));
        QVERIFY(copy->tagInfo() != tag->tagInfo());
        QCOMPARE(describe(copy), describe(tag.get()));
        QVERIFY(copy->itemList().first() != tag->itemList().first());
        QVERIFY(AudioTag::differingItemTypes(tag.get(), copy).isEmpty());
    }

    void normalizeItems_data()
    {
        QTest::addColumn<int>("tagType");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Stands for no particular tag format in the rows where the format should make no
        // difference.
        const int any = -1;
        // An identifier is the file's too; the service is sent its bare form (MusicBrainzIdentifier::bare).
        QTest::newRow("identifier as it is") << any << int(TrackMbid) << "  {abc-123}  "
                                             << "  {abc-123}  ";
        QTest::newRow("title keeps braces") << any << int(Title) << "{x}"
                                            << "{x}";
        // Texts are the file's, blanks and line breaks included.
        QTest::newRow("lyrics as they are") << any << int(Lyrics) << "  one\ntwo\n"
                                            << "  one\ntwo\n";
        QTest::newRow("comment as it is") << any << int(Comment) << " note\n"
                                          << " note\n";
        // The same kind of trailing blank is cut in the ID3v1 row below, so it is the tag type and
        // not the field that decides about trimming.
        QTest::newRow("title as it is") << int(TagType::VorbisComment) << int(Title) << "Title "
                                        << "Title ";
        QTest::newRow("user-defined text as it is") << any << int(UserDefinedText) << " 00000100 00000200 "
                                                    << " 00000100 00000200 ";
        QTest::newRow("unknown text as it is") << any << int(UnknownMp4String) << " x\n"
                                               << " x\n";
        // The blanks that pad the fixed fields of an ID3v1 tag are no part of the value.
        QTest::newRow("ID3v1 padding") << int(TagType::Id3v1) << int(Title) << "Title   "
                                       << "Title";
    }
    void normalizeItems()
    {
        QFETCH(int, tagType);
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // The track number goes along to show that an item holding a number comes through
        // unchanged beside the texts.
        std::unique_ptr<AudioTag> tag(makeTag(tagType, {text(type, value), makeItem(TrackNumber, 3)}));
        tag->normalizeItems();
        QCOMPARE(tag->itemText(type), expected);
        QCOMPARE(tag->itemText(TrackNumber), QStringLiteral("3"));
    }

    void bareIdentifier_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // The outer blanks go first, then the braces: "  {abc-123}  " becomes "{abc-123}" and then
        // "abc-123". In the other order the braces would not be at the ends and would stay.
        QTest::newRow("braces and spaces") << int(TrackMbid) << "  {abc-123}  "
                                           << "abc-123";
        // Each brace is removed by itself; they need not come as a pair.
        QTest::newRow("opening brace only") << int(AlbumMbid) << "{abc"
                                            << "abc";
        QTest::newRow("closing brace only") << int(WorkMbid) << "abc}"
                                            << "abc";
        // There is no second trimming after the braces are gone, so the blanks inside them remain.
        QTest::newRow("inner spaces stay") << int(TrackMbid) << "{ abc }"
                                           << " abc ";
        // For a disc id only the blanks around it are removed, which is why the item type is
        // passed along with the value.
        QTest::newRow("disc id keeps braces") << int(DiscIdMusicBrainz) << " {abc} "
                                              << "{abc}";
    }
    void bareIdentifier()
    {
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(MusicBrainzIdentifier::bare(type, value), expected);
    }

    // A title of blanks counts as empty and so does a date created without a value. A track number
    // of 0 is a value and stays, so emptiness must not be tested by whether the number is zero.
    void removeEmptyItemsKeepsZero()
    {
        std::unique_ptr<AudioTag> tag(makeTag(
            -1,
            {text(Title, "  "), makeItem(TrackNumber, 0), text(Album, "A"), TagItem::create(ReleaseDate)}));
        tag->removeEmptyItems();
        QCOMPARE(describe(tag.get()), QStringList({"108:0", "1:A"}));
    }

    // A duplicate has both the same type and the same text. The subtitle "A" therefore stays
    // beside the title "A", and of the three equal titles one remains.
    void removeDuplicatesKeepsTheFirst()
    {
        std::unique_ptr<AudioTag> tag(makeTag(
            -1,
            {text(Title, "A"), text(Title, "B"), text(Title, "A"), text(Subtitle, "A"), text(Title, "A")}));
        QPointer<TagItem> first = tag->item(Title, 0);
        tag->removeDuplicates();
        QCOMPARE(describe(tag.get()), QStringList({"104:A", "104:B", "101:A"}));
        // The surviving object is the first one and not an equal later one, so pointers to it held
        // elsewhere stay valid.
        QVERIFY(first && tag->item(Title, 0) == first);
    }

    void removeSimilarItems_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("expected");
        const QString full = QStringLiteral("A Rather Long Title Of Forty Characters!");
        // Guards the test data: the text has to be longer than the 30 characters kept below, or
        // the cut and the full title would be the same.
        QCOMPARE(full.size(), 40);
        // 30 characters is the length of the title field in ID3v1, where longer titles end up cut
        // like this.
        const QString cut = full.left(30);
        // The longer text wins wherever it stands. Simply keeping the first would lose ten
        // characters in this row.
        QTest::newRow("cut before full") << QStringList({cut, full}) << QStringList({full});
        QTest::newRow("full before cut") << QStringList({full, cut}) << QStringList({full});
        // These differ only in case and neither is the beginning of a longer one, so order decides
        // and the first stays.
        QTest::newRow("similar to each other: the later goes")
            << QStringList({"Hello World", "hello world"}) << QStringList({"Hello World"});
        QTest::newRow("unrelated stay") << QStringList({"A", "B"}) << QStringList({"A", "B"});
    }
    void removeSimilarItems()
    {
        QFETCH(QStringList, titles);
        QFETCH(QStringList, expected);
        std::unique_ptr<AudioTag> tag(new AudioTag);
        for (const QString &title : titles)
            tag->addItem(text(Title, title));
        tag->removeSimilarItems();
        QCOMPARE(tag->itemTexts(Title), expected);
    }

    void sortArtistItems_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one") << QStringList({"A"}) << false << QStringList({"A"});
        // Without a text that joins the others there is nothing to sort by, so the order stays and
        // the result is false.
        QTest::newRow("none contains the other")
            << QStringList({"A", "B"}) << false << QStringList({"A", "B"});
        // The joint text goes first, and the others follow in the order in which they appear
        // inside it: A before B.
        QTest::newRow("joint first") << QStringList({"A feat. B", "B", "A"}) << true
                                     << QStringList({"A feat. B", "A", "B"});
        QTest::newRow("joint in the middle")
            << QStringList({"B", "A & B", "A"}) << true << QStringList({"A & B", "A", "B"});
        // Names are compared without their outer blanks, but the item keeps its text: " B " is
        // found in "A & B" and still comes out with its blanks.
        QTest::newRow("parts trimmed")
            << QStringList({" B ", "A & B"}) << true << QStringList({"A & B", " B "});
        QTest::newRow("equal positions keep order")
            << QStringList({"A & B", "A", "A"}) << true << QStringList({"A & B", "A", "A"});
    }
    void sortArtistItems()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, sorted);
        QFETCH(QStringList, expected);
        // No tag takes these items, so this object owns them and frees them at the end of the
        // test.
        QObject owner;
        QList<TagItem *> list;
        for (const QString &name : names)
            list.append(makeItem(Artist, name, &owner));
        // Sorts the list in place and reports whether a joint text was found, so it has to run
        // before the texts are compared.
        QCOMPARE(AudioTag::sortArtistItems(list), sorted);
        QCOMPARE(texts(list), expected);
    }

    void artistsOfATag()
    {
        std::unique_ptr<AudioTag> tag(makeTag(-1, artists({"B", "A & B"})));
        tag->addItem(text(Title, "T"));
        tag->addItem(text(Artist, "A"));
        // The joint "A & B" is left out and the names come in its order, although B was added
        // before A.
        QCOMPARE(texts(tag->additionalArtists()), QStringList({"A", "B"}));
        tag->reorderArtists();
        // The artists are gathered after the items of other types, so the title, which stood
        // between them, is now first.
        QCOMPARE(describe(tag.get()), QStringList({"104:T", "11:A & B", "11:A", "11:B"}));

        std::unique_ptr<AudioTag> single(makeTag(-1, artists({"Solo"})));
        // A single artist is returned too, although there is no joint text that it would add to.
        QCOMPARE(texts(single->additionalArtists()), QStringList({"Solo"}));
        std::unique_ptr<AudioTag> apart(makeTag(-1, artists({"B", "A"})));
        apart->reorderArtists();
        QCOMPARE(apart->itemTexts(Artist), QStringList({"B", "A"}));
    }

    // The artist field holds the first artist alone where the others go into the artists
    // field; that field holds the names where the artist field leaves some out, or where the
    // file held it, and never a single artist otherwise. No name is in one field twice.
    void artistFields_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("multiArtistsInExtraField");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QStringList>("artistField");
        QTest::addColumn<QStringList>("artistsField");
        const QStringList three{"A & B", "A", "B"};
        // The slash is part of the name and must not split it into two artists.
        QTest::newRow("one artist") << QStringList{"AC/DC"} << true << false << QStringList{"AC/DC"}
                                    << QStringList{};
        QTest::newRow("one artist, the field held")
            << QStringList{"AC/DC"} << true << true << QStringList{"AC/DC"} << QStringList{"AC/DC"};
        // The joint text fills the artist field and is left out of the artists field, which lists
        // only the single names.
        QTest::newRow("joint credit and names")
            << three << true << false << QStringList{"A & B"} << QStringList{"A", "B"};
        // With no joint text the first name stands alone in the artist field, and the artists
        // field has to list both, or B would be lost.
        QTest::newRow("two names") << QStringList{"A", "B"} << true << false << QStringList{"A"}
                                   << QStringList{"A", "B"};
        // All three texts stay in the artist field, and the extra field is not started in a file
        // that did not have it.
        QTest::newRow("setting off") << three << false << false << three << QStringList{};
        // The joint text names every artist: beside the artists field it stands alone.
        QTest::newRow("setting off, the field held")
            << three << false << true << QStringList{"A & B"} << QStringList{"A", "B"};
        QTest::newRow("setting off, the field held, the joint text last")
            << QStringList{"B", "A", "A & B"} << false << true << QStringList{"A & B"}
            << QStringList{"A", "B"};
        // No text names both artists here, so the artist field keeps both names and the artists
        // field repeats them.
        QTest::newRow("setting off, two names, the field held")
            << QStringList{"A", "B"} << false << true << QStringList{"A", "B"} << QStringList{"A", "B"};
        QTest::newRow("no artist, the field held")
            << QStringList{} << true << true << QStringList{} << QStringList{};
    }
    void artistFields()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, multiArtistsInExtraField);
        QFETCH(bool, held);
        QFETCH(QStringList, artistField);
        QFETCH(QStringList, artistsField);
        std::unique_ptr<AudioTag> tag(makeTag(-1, artists(names)));
        // The second argument says whether the file already had an artists field. It keeps that
        // field filled even for one artist or with the setting off.
        const AudioTag::ArtistFields fields = tag->artistFields(multiArtistsInExtraField, held);
        QCOMPARE(texts(fields.artist), artistField);
        QCOMPARE(texts(fields.artists), artistsField);
    }

    // Joins numbers and counts into texts such as "3/12". A number without a count is written
    // alone.
    void numberPairTexts()
    {
        std::unique_ptr<AudioTag> tag(makeTag(-1, {makeItem(TrackNumber, 3)}));
        QCOMPARE(tag->numberPairTexts(TrackNumber, TrackCount), QStringList({"3"}));
        tag->addItem(makeItem(TrackNumber, 4));
        tag->addItem(makeItem(TrackCount, 12));
        // The items stand as 3, 4, 12, and the first count goes with the first number, not with
        // the number next to it in the list. 4 is left without a count.
        QCOMPARE(tag->numberPairTexts(TrackNumber, TrackCount), QStringList({"3/12", "4"}));
        // The tag does hold a track count, but with no disc number to go with it there is nothing
        // to write.
        QVERIFY(tag->numberPairTexts(DiscNumber, TrackCount).isEmpty());
        // Two counts read beside one number: the second count is not dropped.
        std::unique_ptr<AudioTag> counts(
            makeTag(-1, {makeItem(TrackNumber, 3), makeItem(TrackCount, 12), makeItem(TrackCount, 22)}));
        QCOMPARE(counts->numberPairTexts(TrackNumber, TrackCount), QStringList({"3/12", "3/22"}));
        // "4/12", "200", "3/6": a count never goes with a number above it ("200/6" reads as 6 of 200).
        std::unique_ptr<AudioTag> mixed(
            makeTag(-1,
                    {makeItem(TrackNumber, 4), makeItem(TrackCount, 12), makeItem(TrackNumber, 200),
                     makeItem(TrackNumber, 3), makeItem(TrackCount, 6)}));
        // 12 goes with 4. The next count, 6, is below 200, so 200 is written alone and 6 goes on
        // to 3.
        QCOMPARE(mixed->numberPairTexts(TrackNumber, TrackCount), QStringList({"4/12", "200", "3/6"}));
    }

    void differingItemTypes()
    {
        std::unique_ptr<AudioTag> a(makeTag(-1, artists({"A", "B"})));
        a->addItem(text(Title, "T"));
        // A null tag on either side counts as a tag without items, so every type of the other tag
        // differs.
        QCOMPARE(AudioTag::differingItemTypes(a.get(), nullptr), QSet<int>({Artist, Title}));
        QCOMPARE(AudioTag::differingItemTypes(nullptr, a.get()), QSet<int>({Artist, Title}));
        std::unique_ptr<AudioTag> b(makeTag(-1, {text(Title, "T")}));
        b->addItem(text(Artist, "B"));
        b->addItem(text(Artist, "A"));
        b->addItem(text(Genre, "G"));
        // Order counts within a type but not between types: the artists A, B and B, A differ,
        // while the equal title does not, though it is last in one tag and first in the other.
        QCOMPARE(AudioTag::differingItemTypes(a.get(), b.get()), QSet<int>({Artist, Genre}));
        // A copy with one item changed: the types line up item by item.
        std::unique_ptr<AudioTag> copy(a->clone());
        QVERIFY(AudioTag::differingItemTypes(a.get(), copy.get()).isEmpty());
        copy->setItemValue(Artist, QStringLiteral("C"), 1);
        QCOMPARE(AudioTag::differingItemTypes(a.get(), copy.get()), QSet<int>({Artist}));
    }

    // What a save wrote: the tag keeps its own item objects where they are as written, in the
    // order written; changed and new ones are copies, and the items not written go.
    void matchItemsKeepsEqualItems()
    {
        std::unique_ptr<AudioTag> held(makeTag(-1, {text(Title, "T"), text(Album, "Old"), text(Genre, "G")}));
        held->addItem(new ArtworkTagItem(CodedImage(QByteArray("png bytes")), 3, QString()));
        // Remembers the objects by place: 0 is the title, 1 the album, 2 the genre and 3 the
        // picture. The checks after the call need them to tell a kept item from an equal copy.
        const QList<TagItem *> before = held->itemList();
        std::unique_ptr<AudioTag> written(
            makeTag(-1, {text(Album, "New"), text(Title, "T"), text(Composer, "C")}));
        written->addItem(new ArtworkTagItem(CodedImage(QByteArray("png bytes")), 3, QString()));
        // Album and genre are watched through QPointer because they are expected to go; a plain
        // pointer could not show that.
        QPointer<TagItem> album = before.at(1);
        QPointer<TagItem> genre = before.at(2);
        held->matchItems(written.get());
        QCOMPARE(describe(held.get()), describe(written.get()));
        QCOMPARE(held->itemList().at(1), before.at(0)); // the title, moved
        // The album text changed, so the held tag gets a copy. Using the written tag's own object
        // would leave one item in two tags.
        QVERIFY(held->itemList().at(0) != written->itemList().at(0));
        QCOMPARE(held->itemList().at(0)->parent(), held.get());
        QCOMPARE(held->itemList().at(3), before.at(3)); // same bytes, both in memory
        QVERIFY(AudioTag::differingItemTypes(held.get(), written.get()).isEmpty());
        QCOMPARE(held->itemCount(Album), 1);
        // No event loop runs during the test, so a deletion that was put off with deleteLater()
        // would not happen by itself. The pending ones are delivered here, before the pointers are
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!album);
        QVERIFY(!genre);
        QCOMPARE(written->itemList().size(), 4); // nothing taken from it
    }

    // A new value of a comment or lyrics, set alone or with the field's other values, keeps the
    // language and description of the item it replaces; a further value, and a value of
    // another kind, start from nothing.
    void valueSettersKeepTextParts()
    {
        const LanguageInfo german(QStringLiteral("de"), QStringLiteral("ger"), QStringLiteral("deu"),
                                  QStringLiteral("German"), 0);
        // Both items have a description and a language besides their text; these are the parts
        // that an edit of the text alone could lose.
        std::unique_ptr<AudioTag> tag(
            makeTag(-1,
                    {new CommentTagItem(QStringLiteral("old"), QStringLiteral("Note"), german),
                     new LyricsTagItem(QStringLiteral("words"), QStringLiteral("Verse"), german)}));
        // Only the text is given. The result 0 is the position of the comment that was changed,
        // not a count.
        QCOMPARE(tag->setItemValue(Comment, QStringLiteral("new")), 0);
        QVERIFY(tag->setItemValues(Lyrics, {QStringLiteral("new words"), QStringLiteral("more")}, false));
        // The cast is not checked at run time. It relies on the items of this type being the
        // comment items put in above.
        const auto *comment = static_cast<const CommentTagItem *>(tag->item(Comment));
        QCOMPARE(comment->value, QStringLiteral("new"));
        QCOMPARE(comment->description, QStringLiteral("Note"));
        QCOMPARE(comment->language.iso639_2T, QStringLiteral("deu"));
        const auto *lyrics = static_cast<const LyricsTagItem *>(tag->item(Lyrics));
        QCOMPARE(lyrics->value, QStringLiteral("new words"));
        QCOMPARE(lyrics->description, QStringLiteral("Verse"));
        QCOMPARE(lyrics->language.iso639_2T, QStringLiteral("deu"));
        // There was only one lyrics item, so the second value replaces nothing and has no
        // description to take over.
        const auto *more = static_cast<const LyricsTagItem *>(tag->item(Lyrics, 1));
        QCOMPARE(more->value, QStringLiteral("more"));
        QVERIFY(more->description.isEmpty());
    }

    void artworkByPictureType()
    {
        auto picture = [](const char *bytes, int pictureType) {
            return new ArtworkTagItem(CodedImage(QByteArray(bytes)), pictureType, QString());
        };
        std::unique_ptr<AudioTag> tag(
            makeTag(-1, {picture("a", 4), picture("b", 3), text(Title, "T"), picture("c", 4)}));
        // Each picture type is listed once, in the order of first appearance: 4, 3, 4 gives 4, 3
        // and not a sorted list.
        QCOMPARE(tag->pictureTypes(), QList<int>({4, 3}));
        const QList<ArtworkTagItem *> backs = tag->artworkOfPictureType(4);
        QCOMPARE(backs.size(), 2);
        // Pictures of one type keep the order of the tag even with other items between them, so
        // "c" follows "a".
        QCOMPARE(backs.at(1)->image().bytes(), QByteArray("c"));
        QVERIFY(tag->artworkOfPictureType(0).isEmpty());
    }
};

// Creates a QCoreApplication without any GUI, which is enough for the posted events in
// matchItemsKeepsEqualItems(). The moc file is included below because the class with Q_OBJECT is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAudioTag)
#include "tst_audiotag.moc"
