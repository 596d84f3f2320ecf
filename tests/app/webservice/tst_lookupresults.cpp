/*
 * Checks how lookup replies turn into tag items and how these get into audio tags. Values of the
 * group element are read once into a map, track elements refer to them by code and receive copies,
 * and applying a result replaces the item types it brings while leaving the others in the tag.
 * Artwork is either reused from what the request sent or downloaded from a local test service,
 * within limits set by the settings. Results are compared as short texts, error codes are gathered
 * by a logger, and the parent of an item shows who owns it.
 */
#include <QtTest>

#include <QMutex>
#include <QPointer>

#include "app/artwork/artworkpreparation.h"
#include "app/webservice/dbalbumimage.h"
#include "app/webservice/lookupresults.h"
#include "app/webservice/tracklookupapicall.h"
#include "libcore/log/logger.h"
#include "libcore/settings/settingsstore.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/involvedpeoplelisttagitem.h"
#include "libtagging/model/userdefinedlinktagitem.h"
#include "support_testservice.h"

namespace {

using Files = QHash<QString, TestMetadataService::Reply>;

// Gathers the codes of logged errors so that tests can compare them. Lower levels are dropped,
// since the comparison is with the exact list.
class CodeCollector : public Logger
{
public:
    // Registers itself on construction, so it has to be created before the call whose messages are
    // wanted.
    CodeCollector() { setRegistered(true); }
    void log(const LogMessage &message) override
    {
        QMutexLocker lock(&mutex);
        if (message.level == LogLevel::Error)
            errors.append(message);
    }
    QList<quint32> codes() const
    {
        QList<quint32> list;
        for (const LogMessage &message : errors)
            list.append(message.code);
        return list;
    }
    QMutex mutex;
    QList<LogMessage> errors;
};

// A call whose request "sent" the artwork of the map, so that replies can refer to it by key.
class SentArtworkCall : public MetadataApiCall
{
public:
    SentArtworkCall()
        : MetadataApiCall(QStringLiteral("00000000"), nullptr)
    {
    }
    // Sends nothing. The tests pass this call along only to answer requestArtwork.
    void execute(CombinedProgressObject *) override { }
    // An unknown key gives null, which the reader has to take as no artwork.
    ArtworkTagItem *requestArtwork(const QString &key) const override { return sent.value(key); }
    // Only refers to the items. They stay with the test that made them.
    QHash<QString, ArtworkTagItem *> sent;
};

// The caller supplies the document, so the parsed tree stays with it for as long as the element is
// in use.
QDomElement element(const QString &xml, QDomDocument &document)
{
    document.setContent(xml);
    return document.documentElement();
}

// "type=text" per item in map order; artwork as "16=description/width".
QStringList describe(const QMap<int, QList<TagItem *>> &map)
{
    QStringList result;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        for (const TagItem *item : it.value()) {
            // The special kinds have to be tested before the general case. Width and description
            // tell a reused picture from a downloaded one, and a link shows its description
            // besides its address.
            if (const auto *art = dynamic_cast<const ArtworkTagItem *>(item))
                result.append(QStringLiteral("16=%1/%2").arg(art->description).arg(art->image().width));
            else if (const auto *link = dynamic_cast<const UserDefinedLinkTagItem *>(item))
                result.append(
                    QStringLiteral("%1=%2 <%3>").arg(it.key()).arg(link->description, link->toString()));
            else
                result.append(QStringLiteral("%1=%2").arg(it.key()).arg(item->toString()));
        }
    }
    return result;
}

QStringList describe(const AudioTag *tag)
{
    return describe(tag->itemsByType());
}

// The values go in as variants and the tag makes the items of the given types from them. The tag
// itself belongs to the parent.
AudioTag *tagWith(const QList<QPair<int, QVariant>> &values, QObject *parent)
{
    auto *tag = new AudioTag(parent);
    for (const auto &[type, value] : values)
        tag->addItemValue(type, value);
    return tag;
}

// Made without a parent, so the caller has to delete it.
ArtworkTagItem *picture(int side, const QString &description)
{
    return new ArtworkTagItem(CodedImage(imageBytes(side, side)), 3, description);
}

} // namespace

// Turning the data of lookup replies into tag items, and the track lookup that writes them.
class TestLookupResults : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initWebServiceTest(); }

    // Every row gets its own service and default settings, so download types and the list of
    // fetched paths start afresh.
    void init()
    {
        SettingsStore::reset();
        m_service = startTestService(this);
        QVERIFY(m_service);
    }

    void cleanup()
    {
        delete m_service;
        m_service = nullptr;
    }

    void albumData_data()
    {
        QTest::addColumn<QString>("children");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QList<quint32>>("errors");
        // The codes of the reply are not the item types of the tag: 140 becomes 104 and 144
        // becomes 108. The map sorts by item type, and within one type the order of the reply
        // remains, so Song stays before Other although a 144 stands between them.
        QTest::newRow("plain values in reply order")
            << "<m k='140' v='Song'/><m k='144' v='7'/><m k='140' v='Other'/><m k='1' v='Album'/>"
            << QStringList{"1=Album", "104=Song", "104=Other", "108=7"} << QList<quint32>();
        // Text, a number that is no known code, a negative number and a missing attribute each log
        // one error. None of them stops the reading, so the fifth value is still taken.
        QTest::newRow("codes that are no codes are skipped")
            << "<m k='x' v='a'/><m k='156' v='a'/><m k='-1' v='a'/><m v='a'/><m k='140' v='Kept'/>"
            << QStringList{"104=Kept"} << QList<quint32>(4, LookupValueCodeUnknownTextId);
        // The two bad values are logged and left out. The second 118 shows that a refused date
        // does not block a later good one of the same type.
        QTest::newRow("values the item refuses are skipped")
            << "<m k='144' v='seven'/><m k='118' v='someday'/><m k='118' v='2001-05-03'/>"
            << QStringList{"88=2001-05-03"}
            << QList<quint32>{LookupValueRefusedTextId, LookupValueRefusedTextId};
        // Codes 100 and 13 stand for a fixed role, while a value of code 66 brings its own role
        // before the colon. All three end up as entries of a single item.
        QTest::newRow("credits gather in one item in reply order")
            << "<m k='100' v='Ann'/><m k='13' v='Bob'/><m k='66' v='guitar:Cid'/>"
            << QStringList{"51=performer: Ann, art director: Bob, guitar: Cid"} << QList<quint32>();
        // The value of 146 is split at its first colon only, or the address would be torn apart.
        // Code 64 carries just an address and supplies the description imdb.com itself. For user
        // texts, only the part after the name is shown.
        QTest::newRow("links and user texts named by their code")
            << "<m k='146' v='home:http://ann.example/'/><m k='64' v='http://imdb.example/1'/><m k='147' "
               "v='mood:calm'/>"
            << QStringList{"120=home <http://ann.example/>", "120=imdb.com <http://imdb.example/1>",
                           "121=calm"}
            << QList<quint32>();
    }

    void albumData()
    {
        QFETCH(QString, children);
        QFETCH(QStringList, items);
        QFETCH(QList<quint32>, errors);
        CodeCollector log;
        QDomDocument document;
        // Parent of all items made below. It deletes them at the end of the row, the map holding
        // only pointers.
        QObject owner;
        const LookupResultMap map =
            readAlbumData(nullptr, element("<g>" + children + "</g>", document), true, &owner);
        QCOMPARE(describe(map), items);
        QCOMPARE(log.codes(), errors);
        // Everything made belongs to the owner, and nothing more is left there.
        qsizetype count = 0;
        for (const QList<TagItem *> &list : map) {
            for (const TagItem *item : list)
                QCOMPARE(item->parent(), &owner);
            count += list.size();
        }
        // Comparing the numbers reveals leftovers, such as an item that was created for a refused
        // value and never deleted.
        QCOMPARE(owner.children().size(), count);
    }

    // The text form checked in albumData does not show whether a person is a musician or otherwise
    // involved, so the entries themselves are compared here.
    void creditKinds()
    {
        QDomDocument document;
        QObject owner;
        const LookupResultMap map = readAlbumData(
            nullptr,
            element("<g><m k='100' v='Ann'/><m k='13' v='Bob'/><m k='90' v='Orch'/><m k='132' v='Sue'/></g>",
                    document),
            false, &owner);
        // value() returns an empty list or null where something is missing, so a failed reading
        // ends in the check below and not in a crash.
        const auto *people = dynamic_cast<const InvolvedPeopleListTagItem *>(map.value(51).value(0));
        QVERIFY(people);
        // The expected list needs its own parentheses, because the commas inside the braces would
        // otherwise split the macro arguments.
        QCOMPARE(people->people,
                 (QList<InvolvedPerson>{{InvolvedPerson::Musician, "Ann", "performer"},
                                        {InvolvedPerson::Involvement, "Bob", "art director"},
                                        {InvolvedPerson::Musician, "Orch", "orchestra"},
                                        {InvolvedPerson::Musician, "Sue", "singer"}}));
    }

    // Artwork the request sent comes back by its key and is never fetched; artwork with only
    // an address is fetched when images are allowed, after the reused ones.
    void artwork_data()
    {
        QTest::addColumn<QString>("children");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("fetched");
        // The first variant has a key and an address, and the key wins. The same key twice gives
        // two items, while the key the request does not know gives none. The %1 is replaced by the
        // address of the service in artwork().
        const QString reuse = "<m k='19'><a t='1'><i i='k1' u='%1/big'/><i i='k1'/><i i='unknown'/></a></m>";
        // The same address twice in one image must lead to one request and one item.
        const QString fetch = "<m k='19'><a t='1' c='new'><i u='%1/big'/><i u='%1/big'/></a></m>";
        const QString detailOnly = "<m k='19'><a t='1'><i d='detail' u='%1/big'/></a></m>";
        QTest::newRow("reused, never fetched")
            << reuse << true << QStringList{"16=sent/40", "16=sent/40"} << QStringList();
        QTest::newRow("reused without images allowed")
            << reuse << false << QStringList{"16=sent/40", "16=sent/40"} << QStringList();
        // The downloaded image stands first in the reply but last in the result.
        QTest::newRow("fetched once, after the reused")
            << fetch + reuse << true << QStringList{"16=sent/40", "16=sent/40", "16=new/64"}
            << QStringList{"/big"};
        QTest::newRow("no fetching without images allowed")
            << fetch << false << QStringList() << QStringList();
        QTest::newRow("a variant with a detail is not fetched")
            << detailOnly << true << QStringList() << QStringList();
    }

    void artwork()
    {
        QFETCH(QString, children);
        QFETCH(bool, allowed);
        // Only images of type 1 may be downloaded, the type used in all rows.
        SettingsStore::setValue(QStringLiteral("artwork/download/types"), QStringLiteral("1"));
        m_service->files = Files{{"/big", rawReply(imageBytes(64, 64))}};
        SentArtworkCall call;
        // The original stays with this pointer and the result must contain copies. If the item
        // itself were handed to the owner, it would be deleted twice.
        QScopedPointer<ArtworkTagItem> sent(picture(40, QStringLiteral("sent")));
        call.sent.insert(QStringLiteral("k1"), sent.get());
        QDomDocument document;
        QObject owner;
        const LookupResultMap map = readAlbumData(
            &call,
            element("<g>" + children.replace(QStringLiteral("%1"), m_service->url(QString())) + "</g>",
                    document),
            allowed, &owner);
        QTEST(describe(map), "items");
        QTEST(m_service->fetched, "fetched");
        // Compares addresses, since a copy looks the same as the original in the text form.
        for (const TagItem *item : map.value(16))
            QVERIFY(item != sent.get());
    }

    // A reply cannot make one result start more than a bounded number of downloads.
    void tooManyImages()
    {
        CodeCollector log;
        // Every page of type 3 is kept, so no candidate drops out in favour of another one and
        // only the limit can end the downloads.
        SettingsStore::setValue(QStringLiteral("artwork/download/types"), QStringLiteral("3"));
        QString children;
        // Runs up to and including the limit, which makes one image more than allowed.
        for (int i = 0; i <= MaxDownloadableImages; ++i)
            children += QStringLiteral("<m k='19'><a t='3'><i u='%1/p%2'/></a></m>")
                            .arg(m_service->url(QString()))
                            .arg(i);
        QDomDocument document;
        QObject owner;
        readAlbumData(nullptr, element("<g>" + children + "</g>", document), true, &owner);
        // No file is set up for these addresses, but the requests are recorded all the same. The
        // last one allowed has the number of the limit minus one, and the next must not be asked
        // for, so failed downloads use up the limit too.
        QVERIFY(m_service->fetched.contains(QStringLiteral("/p%1").arg(MaxDownloadableImages - 1)));
        QVERIFY(!m_service->fetched.contains(QStringLiteral("/p%1").arg(MaxDownloadableImages)));
    }

    void trackDataCopiesGroupItems()
    {
        CodeCollector log;
        QDomDocument groupDocument;
        QDomDocument trackDocument;
        QObject owner;
        const LookupResultMap group =
            readAlbumData(nullptr,
                          element("<g><m k='1' v='Album'/><m k='62' v='Rock'/><m k='62' v='Pop'/><m k='9' "
                                  "v='http://a.example/'/></g>",
                                  groupDocument),
                          false, &owner);
        // A repeated reference, or two codes of one item type (two kinds of link), copy the
        // group's items once.
        const LookupResultMap copies =
            readTrackData(element("<t><x k='62'/><x k='1'/><x k='140'/><x k='y'/><x k='999'/><x k='62'/><x "
                                  "k='9'/><x k='11'/></t>",
                                  trackDocument),
                          group, &owner);
        // Code 62 brings both genres, in the order of the group, and its repetition adds nothing.
        // Codes 9 and 11 both lead to item type 120, so the link comes once. Code 140 is valid but
        // absent from the group and yields nothing.
        QCOMPARE(describe(copies),
                 (QStringList{"1=Album", "48=Rock", "48=Pop", "120=allmusic.com <http://a.example/>"}));
        // Only "y" and 999 are errors. A valid code the group has no value for is passed over
        // silently.
        QCOMPARE(log.codes(),
                 (QList<quint32>{LookupReferenceCodeUnknownTextId, LookupReferenceCodeUnknownTextId}));
        // The track gets items of its own, so that handing them to a tag does not take them from
        // the group.
        QVERIFY(copies.value(1).first() != group.value(1).first());
    }

    // A reply date replaces the tag's dates unless it only repeats part of one of them.
    void dates_data()
    {
        // An empty first column stands for a tag without any date.
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("result");
        // 2001 is contained in 2001-05-03, so writing it would only lose the month and the day.
        QTest::newRow("a year does not replace the full date") << "2001-05-03"
                                                               << "2001"
                                                               << "2001-05-03";
        QTest::newRow("a full date replaces the year") << "2001"
                                                       << "2001-05-03"
                                                       << "2001-05-03";
        QTest::newRow("an equal date is written") << "2001-05"
                                                  << "2001-05"
                                                  << "2001-05";
        // 1999 is no part of the existing date, so it replaces it even though it is less precise.
        QTest::newRow("another year replaces") << "2001-05-03"
                                               << "1999"
                                               << "1999";
        QTest::newRow("no date yet") << ""
                                     << "2001"
                                     << "2001";
    }

    void dates()
    {
        QFETCH(QString, existing);
        QFETCH(QString, reply);
        QObject parent;
        AudioTag *tag = tagWith({{TagItemType::Title, "Kept"}}, &parent);
        // Adds no item for the empty text, so the row starts without a date and not with an empty
        // one.
        if (!existing.isEmpty())
            tag->addItemValue(TagItemType::RecordingDate, existing);
        QDomDocument document;
        // Neither a call nor group values are needed for a date, and images are not allowed.
        applyResultToTag(nullptr,
                         element(QString::fromUtf8("<f><m k='118' v='%1'/></f>").arg(reply), document), {},
                         false, tag);
        QTEST(tag->itemText(TagItemType::RecordingDate), "result");
        // A replaced date must not remain beside the new one. The text alone would not show a
        // second item.
        QCOMPARE(tag->itemCount(TagItemType::RecordingDate), 1);
        QCOMPARE(tag->itemText(TagItemType::Title), QStringLiteral("Kept"));
    }

    // The element's own values come first, the group's after them; types the reply leaves
    // out keep their items, and new items belong to the tag.
    void applyToTag()
    {
        QObject parent;
        // Title and genre are brought by the reply and have to give way, whereas the comment is
        // not mentioned and has to stay.
        AudioTag *tag = tagWith(
            {{TagItemType::Title, "Old"}, {TagItemType::Genre, "Jazz"}, {TagItemType::Comment, "Kept"}},
            &parent);
        QDomDocument groupDocument;
        QDomDocument fileDocument;
        QObject owner;
        const LookupResultMap group =
            readAlbumData(nullptr, element("<g><m k='62' v='Rock'/></g>", groupDocument), false, &owner);
        applyResultToTag(nullptr,
                         element("<f><x k='62'/><m k='62' v='Own'/><m k='140' v='New'/></f>", fileDocument),
                         group, false, tag);
        // The reference to the group's genre precedes the element's own in the XML, yet Own comes
        // before Rock. Jazz is gone because the reply brings genres.
        QCOMPARE(describe(tag), (QStringList{"21=Kept", "48=Own", "48=Rock", "104=New"}));
        // The tag has to own the new items, because they must outlive the reading.
        for (const TagItem *item : tag->itemList())
            QCOMPARE(item->parent(), tag);
        QCOMPARE(group.value(48).size(), 1); // the group's own item stays the group's
    }

    void trackLookupRequest_data()
    {
        QTest::addColumn<QList<qint32>>("ids");
        QTest::addColumn<QString>("data");
        QTest::newRow("empty list: empty group") << QList<qint32>() << "<d><g/></d>";
        // Repeated and negative ids go out exactly as given, neither sorted nor merged.
        QTest::newRow("ids in order")
            << QList<qint32>{7, -2, 7} << "<d><g><t i='7'/><t i='-2'/><t i='7'/></g></d>";
    }

    void trackLookupRequest()
    {
        QFETCH(QList<qint32>, ids);
        QFETCH(QString, data);
        TrackLookupApiCall call(ids);
        // The id by which the service recognises this call. trackLookup() scripts its reply under
        // the same one.
        QCOMPARE(call.callId(), QStringLiteral("251c1a89"));
        QString text;
        QTextStream stream(&text);
        // An indent of -1 writes no white space at all, so the text can be compared as a whole.
        call.requestDocument().documentElement().firstChildElement("d").save(stream, -1);
        // The rows are written with single quotes for legibility, while the XML is saved with
        // double quotes.
        QCOMPARE(text, data.replace(u'\'', u'"'));
        // The settings of every metadata call go along.
        QVERIFY(!call.requestDocument()
                     .documentElement()
                     .firstChildElement("s")
                     .firstChildElement("ord")
                     .isNull());
    }

    void trackLookup()
    {
        CodeCollector log;
        SettingsStore::setValue(QStringLiteral("artwork/download/types"), QStringLiteral("1"));
        m_service->files = Files{{"/cover", rawReply(imageBytes(64, 64))}};
        // Track 5 refers to the group's album and cover, track 9 to nothing in the group. The
        // third id is unreadable, and track 6 has no tag waiting for it.
        m_service->script(
            QStringLiteral("251c1a89"),
            {okReply(QString::fromUtf8(
                         "<g><m k='1' v='Album'/><m k='19'><a t='1' c='cover'><i u='%1/cover'/></a></m>"
                         "<t i='5'><m k='140' v='Five'/><x k='1'/><x k='19'/></t>"
                         "<t i='9'><m k='140' v='Nine'/></t>"
                         "<t i='x'><m k='140' v='Lost'/></t>"
                         "<t i='6'><m k='140' v='Nobody'/></t></g>")
                         .arg(m_service->url(QString())))});
        QObject parent;
        AudioTag *first = tagWith({{TagItemType::Title, "a"}, {TagItemType::Genre, "Jazz"}}, &parent);
        AudioTag *second = tagWith({{TagItemType::Title, "b"}}, &parent);
        AudioTag *ninth = tagWith({{TagItemType::Title, "c"}, {TagItemType::Album, "Old album"}}, &parent);
        // One id can stand for several tags. Both tags under 5 have to receive the whole result.
        QMultiMap<qint32, AudioTag *> tags;
        tags.insert(5, first);
        tags.insert(5, second);
        tags.insert(9, ninth); // asked for or not, an id with tags gets its track
        TrackLookupApiCall call({5});
        // Has to come before applyResults, which works on the reply received here.
        call.execute(nullptr);
        call.applyResults(tags, true);
        // The group's cover is fetched once and copied into both tags of track 5.
        QCOMPARE(m_service->fetched, QStringList{"/cover"});
        // The title is replaced, the genre the reply does not mention stays, and the cover arrives
        // through the reference to code 19.
        QCOMPARE(describe(first), (QStringList{"1=Album", "16=cover/64", "48=Jazz", "104=Five"}));
        QCOMPARE(describe(second), (QStringList{"1=Album", "16=cover/64", "104=Five"}));
        // The album of the group reaches only tracks that refer to it, so this tag keeps its old
        // one.
        QCOMPARE(describe(ninth), (QStringList{"1=Old album", "104=Nine"}));
        // Only the unreadable id is an error. Track 6, which nobody asked for, is dropped without
        // a message.
        QCOMPARE(log.codes(), QList<quint32>{TrackLookupIdUnreadableTextId});
    }

    // With a preferred size the configured provider goes first; a type it lacks comes from
    // any provider; every leaflet page is kept, of the other types the largest.
    void artworkChoice()
    {
        // Type 1 comes from A with 60 pixels and from B with 55. Both reach the preferred 50, so
        // the configured provider B decides and not the size. B has nothing of type 2, where A
        // offers 40 and 48, and the larger is taken although it stays below 50.
        SettingsStore::setValue(QStringLiteral("artwork/size/preferredSize"), QStringLiteral("50"));
        SettingsStore::setValue(QStringLiteral("artwork/download/types"), QStringLiteral("1,2,3"));
        SettingsStore::setValue(QStringLiteral("artwork/download/providers"), QStringLiteral("B"));
        m_service->files =
            Files{{"/a1", rawReply(imageBytes(60, 60))}, {"/b1", rawReply(imageBytes(55, 55))},
                  {"/a2", rawReply(imageBytes(40, 40))}, {"/a2big", rawReply(imageBytes(48, 48))},
                  {"/p1", rawReply(imageBytes(33, 33))}, {"/p2", rawReply(imageBytes(34, 34))}};
        const QString base = m_service->url(QString());
        // The path doubles as the comment, which becomes the description of the item and so tells
        // which candidate was chosen. The variants declare no size, so the dimensions are known
        // only after the download.
        auto image = [&base](int type, const QString &provider, const QString &path) {
            DbAlbumImage candidate(type, provider, path);
            candidate.variants.append({base + path, QString(), QString(), -1, -1});
            return candidate;
        };
        QObject parent;
        const QList<DbAlbumImage> images{image(1, "A", "/a1"),    image(1, "B", "/b1"), image(2, "A", "/a2"),
                                         image(2, "A", "/a2big"), image(3, "A", "/p1"), image(3, "A", "/p2")};
        QSet<QString> chosen;
        // The empty argument leaves the fetching to the function itself, and the set receives the
        // addresses of the images that were chosen.
        const QList<ArtworkTagItem *> items = selectLookupArtwork(images, &parent, {}, &chosen);
        const auto describeItems = [&parent](const QList<ArtworkTagItem *> &made) {
            QStringList got;
            for (const ArtworkTagItem *item : made) {
                got.append(QStringLiteral("%1:%2").arg(item->pictureType).arg(item->description));
                // A wrong parent adds a text to the list, so that the comparison with the expected
                // list fails and shows the reason.
                if (item->parent() != &parent)
                    got.append(QStringLiteral("wrong parent"));
            }
            return got;
        };
        // The numbers are picture types: image types 1, 2 and 3 become 3, 4 and 5. The two pages
        // keep their order.
        const QStringList expected{"3:/b1", "4:/a2big", "5:/p1", "5:/p2"};
        QCOMPARE(describeItems(items), expected);
        // Provider A's front image must not even be requested, since B already satisfied the type.
        QVERIFY(!m_service->fetched.contains("/a1"));
        // The smaller image /a2 was downloaded for comparison but lost, so it is not in the set.
        QCOMPARE(chosen, (QSet<QString>{base + "/b1", base + "/a2big", base + "/p1", base + "/p2"}));

        // The choice made again with only the chosen images at hand (the others read as no
        // image) comes out the same: the track lookup keeps no more than these between its two
        // passes.
        const ReplyImageFetch onlyChosen = [&chosen](const QString &url) {
            // An address outside the set gives an empty image and causes no request.
            return chosen.contains(url) ? fetchReplyImage(url) : CodedImage();
        };
        QCOMPARE(describeItems(selectLookupArtwork(images, &parent, onlyChosen)), expected);
    }

private:
    // Created in init() and deleted in cleanup(), so each row works with a service of its own.
    TestMetadataService *m_service = nullptr;
};

// Unlike QTEST_GUILESS_MAIN, this creates a GUI application object when the program is built with
// Qt's GUI or widgets module.
QTEST_MAIN(TestLookupResults)
#include "tst_lookupresults.moc"
