/*
 * Checks an album lookup in both directions: the XML a call builds from a group of files, and what
 * the reply does to their tags. Request tests compare parts of the request document without
 * executing the call. Reply tests script the service, execute the call and then pass an update
 * operation to applyResults(). init() gives each test row reset settings and a fresh service, so
 * scripts do not carry over. Two numberings meet here: the k numbers of the XML can differ from
 * the item types in tags, for example 140 against 104 for a title.
 */
#include <QtTest>

#include "app/identification/idartistname.h"
#include "app/identification/idaudiofile.h"
#include "app/identification/idaudiofilegroup.h"
#include "app/identification/idsegment.h"
#include "app/model/support_model.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/model/audiofileproxymodel.h"
#include "app/shell/headlessmainwindow.h"
#include "app/webservice/autolookupapicall.h"
#include "app/webservice/dbalbumimage.h"
#include "libcore/log/exception.h"
#include "libcore/settings/settingsstore.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "support_testservice.h"

namespace {

using Values = QList<QPair<int, QVariant>>;

// An element and its children as one line with sorted attributes: "m(k=1,v=a)[...]".
QString canonical(const QDomElement &element)
{
    // QDom does not fix the order of attributes, so they are sorted to make the text comparable.
    // Children keep their document order, which the tests therefore check too, and text nodes are
    // left out.
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        attributes.append(map.item(i).nodeName() + "=" + map.item(i).nodeValue());
    attributes.sort();
    QString text = element.tagName();
    if (!attributes.isEmpty())
        text += "(" + attributes.join(",") + ")";
    QStringList children;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        children.append(canonical(child));
    if (!children.isEmpty())
        text += "[" + children.join(" ") + "]";
    return text;
}

QString requestGroup(const ServerApiCall &call)
{
    // Lookups on a missing element yield null elements in QDom, so a request without a group
    // becomes an empty string and fails the comparison instead of crashing.
    return canonical(call.requestDocument().documentElement().firstChildElement("d").firstChildElement("g"));
}

ArtworkTagItem *picture(const QByteArray &bytes, int pictureType, const QString &description)
{
    return new ArtworkTagItem(CodedImage(bytes), pictureType, description);
}

// A file that is never opened, with a combined tag of the values (none for an empty list)
// and the identified values given.
IdAudioFile *idFile(QObject *owner, const Values &tagValues, const QMap<int, QVariant> &identified,
                    const QList<ArtworkTagItem *> &artwork = {})
{
    static int counter = 0;
    auto *file = new AudioFile(QStringLiteral("/nonexistent/%1.mp3").arg(++counter), owner);
    // With neither values nor pictures the file gets no tag at all, not an empty one.
    if (!tagValues.isEmpty() || !artwork.isEmpty()) {
        auto *tag = new AudioTag;
        for (const auto &[type, value] : tagValues)
            tag->addItemValue(type, value);
        for (ArtworkTagItem *item : artwork)
            tag->addItem(item);
        file->setTag(tag, 0);
    }
    auto *view = new IdAudioFile(file, owner);
    for (auto it = identified.cbegin(); it != identified.cend(); ++it)
        view->setValue(it.key(), it.value());
    return view;
}

QVariant artist(const QString &text)
{
    return IdArtistName(text).toVariant();
}

QStringList texts(const AudioTag *tag)
{
    // One entry per item as type=text, so two genres give two entries with the same number. The
    // tag must not be null.
    QStringList result;
    const auto byType = tag->itemsByType();
    for (auto it = byType.cbegin(); it != byType.cend(); ++it) {
        for (const TagItem *item : it.value())
            result.append(QStringLiteral("%1=%2").arg(it.key()).arg(item->toString()));
    }
    return result;
}

} // namespace

// The automatic lookup of an album group: its request, and writing its reply into the
// working copies of an update operation.
class TestAutoLookup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The model's texts mount every package; the web service's types come on top.
        loadModelTexts();
        registerWebServiceMetaTypes();
    }

    void init()
    {
        SettingsStore::reset();
        m_service = startTestService(this);
        // When the service cannot listen, this fails the row and QtTest skips the test function,
        // which would otherwise use a null pointer.
        QVERIFY(m_service);
    }

    void cleanup()
    {
        // The service is also a child of the test object, so without this delete the services of
        // earlier rows would stay alive until the end.
        delete m_service;
        m_service = nullptr;
    }

    // Identified values stand for the tag's, fingerprint results for the tag's fingerprint
    // and duration, and a file with the group's value refers to it with "x".
    void request()
    {
        QObject owner;
        const QByteArray cover = imageBytes(600, 600);
        // The identified title One wins over Tag title. Genres, duration and fingerprint have no
        // identified value and come from the tag. The padded description is expected trimmed, as
        // c=Front.
        IdAudioFile *first = idFile(&owner,
                                    {{TagItemType::Title, "Tag title"},
                                     {TagItemType::Genre, "Rock"},
                                     {TagItemType::Genre, "Pop"},
                                     {TagItemType::PlayDuration, 215000},
                                     {TagItemType::Fingerprint, "tagprint"}},
                                    {{IdField::Artist, artist("The Lumens")},
                                     {IdField::Album, "First"},
                                     {IdField::Title, "One"},
                                     {IdField::TrackNumber, 1}},
                                    {picture(cover, 3, "  Front  ")});
        // This tag title must not reach the request: the file has no identified title, and the
        // expected text has no k=140 for it.
        IdAudioFile *second = idFile(&owner, {{TagItemType::Title, "Unknown to the engine"}},
                                     {{IdField::Artist, artist("Other")}, {IdField::Album, "First"}});
        // The second list holds the selected files, expected as m=1; the other file goes along as
        // m=0.
        IdAudioFileGroup group({first, second}, {first}, IdAudioFileGroup::OneArtistAlbum);
        group.artist = IdArtistName("The Lumens");
        group.album = "First";
        // A run without a duration never stands in for the tag's values.
        const QMap<IdAudioFile *, IdFingerprintResult> prints{{first, {0, ""}}, {second, {200000, "AQAB"}}};
        AutoLookupApiCall call(&group, prints);
        QCOMPARE(call.callId(), QStringLiteral("677aff2d"));
        // The key depends on the encoded bytes, so it is computed from the item and not written
        // out.
        const QString key =
            artworkImageKey(static_cast<ArtworkTagItem *>(first->audioFile()->tags().value(0)->item(16)));
        // The first file shares artist and album with the group, so all four values become x
        // elements. The second shares only the album and spells out its artist. Its 200000 and
        // AQAB come from prints, while the zero duration given for the first file leaves 215000
        // and tagprint from its tag in place.
        QCOMPARE(
            requestGroup(call),
            "g(t=0)[m(k=14,v=The Lumens) m(k=16,v=Lumens, The) m(k=1,v=First) m(k=6,v=First) "
            "f(m=1)[x(k=14) x(k=16) x(k=1) x(k=6) m(k=140,v=One) m(k=144,v=1) m(k=60,v=tagprint) "
            "m(k=105,v=215000) m(k=19)[a(c=Front,t=1)[i(h=600,i="
                + key
                + ",w=600)]] m(k=62,v=Rock) m(k=62,v=Pop)] "
                  "f(m=0)[m(k=14,v=Other) m(k=16,v=Other) x(k=1) x(k=6) m(k=60,v=AQAB) m(k=105,v=200000)]]");
    }

    void groupReferences_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("file");
        QTest::newRow("one artist") << 0 << "m(k=14,v=Ann) m(k=16,v=Ann) m(k=1,v=A) m(k=6,v=A)"
                                    << "f(m=1)[x(k=14) x(k=16) x(k=1) x(k=6)]";
        QTest::newRow("various artists") << 1 << "m(k=1,v=A) m(k=6,v=A)"
                                         << "f(m=1)[m(k=14,v=Ann) m(k=16,v=Ann) x(k=1) x(k=6)]";
        QTest::newRow("a blank album is neither sent nor referred to")
            << 1 << ""
            << "f(m=1)[m(k=14,v=Ann) m(k=16,v=Ann)]";
        QTest::newRow("unrelated files: no group values, no references")
            << 2 << ""
            << "f(m=1)[m(k=14,v=Ann) m(k=16,v=Ann) m(k=1,v=A) m(k=6,v=A)]";
    }

    void groupReferences()
    {
        QFETCH(int, type);
        QFETCH(QString, group);
        QFETCH(QString, file);
        QObject owner;
        // The row's name selects the input: a name starting with "a blank" gets an album of two
        // spaces, so renaming that row changes what it tests.
        const QString album = QString(QTest::currentDataTag()).startsWith("a blank") ? "  " : "A";
        IdAudioFile *view = idFile(&owner, {}, {{IdField::Artist, artist("Ann")}, {IdField::Album, album}});
        IdAudioFileGroup albumGroup({view}, {view}, type);
        AutoLookupApiCall call(&albumGroup, {});
        // The separating space is added only when there are group values; type 2 gives
        // g(t=2)[f(m=1)[...]].
        QCOMPARE(requestGroup(call),
                 QStringLiteral("g(t=%1)[%2%3]").arg(type).arg(group, group.isEmpty() ? file : " " + file));
    }

    void artworkKey_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("pictureType");
        QTest::addColumn<QString>("key");
        // A key joins a part computed from the bytes and the picture type with a dot, so type 3
        // ends in .3.
        QTest::newRow("abc, front cover") << QByteArray("abc") << 3 << "2c17398c.3";
        QTest::newRow("no bytes") << QByteArray() << 5 << "00000000.5";
    }

    void artworkKey()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, pictureType);
        QScopedPointer<ArtworkTagItem> item(picture(bytes, pictureType, QString()));
        QTEST(artworkImageKey(item.get()), "key");
    }

    // The same picture in two files is sent once and found as the later file's.
    void sentArtwork()
    {
        QObject owner;
        const QByteArray cover = imageBytes(40, 40);
        IdAudioFile *first = idFile(&owner, {}, {}, {picture(cover, 3, "a"), picture(cover, 4, "back")});
        IdAudioFile *second = idFile(&owner, {}, {}, {picture(cover, 3, "b")});
        IdAudioFileGroup group({first, second}, {first}, IdAudioFileGroup::UnrelatedFiles);
        AutoLookupApiCall call(&group, {});
        const AudioTag *secondTag = second->audioFile()->tags().value(0);
        const auto *later = static_cast<ArtworkTagItem *>(secondTag->item(16));
        // Compares pointers: both files hold this picture with type 3, and the lookup must return
        // the second file's item.
        QCOMPARE(call.requestArtwork(artworkImageKey(later)), later);
        // Keys of the same bytes differ only after the dot, so this swap gives the key of the
        // first file's back picture.
        QVERIFY(call.requestArtwork(artworkImageKey(later).replace(".3", ".4")));
        QVERIFY(!call.requestArtwork(QStringLiteral("00000000.3")));
    }

    void preferOriginalReleases_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("sent as stored") << "yes";
        QTest::newRow("empty: not sent") << "";
    }

    void preferOriginalReleases()
    {
        QFETCH(QString, stored);
        SettingsStore::setValue(QStringLiteral("identification/preferOriginalReleases"), stored);
        QObject owner;
        IdAudioFile *view = idFile(&owner, {}, {});
        IdAudioFileGroup group({view}, {view}, IdAudioFileGroup::UnrelatedFiles);
        AutoLookupApiCall call(&group, {});
        const QDomElement por =
            call.requestDocument().documentElement().firstChildElement("s").firstChildElement("por");
        // A missing element is null and its text is empty, so both checks hold for the empty
        // setting; for "yes" the element must exist and carry that word.
        QCOMPARE(por.isNull(), stored.isEmpty());
        QCOMPARE(por.text(), stored);
    }

    // The reply goes into the working copies of the selected files only, with their per-file
    // item types cleared; the files on disk are untouched and undo brings the old tags back.
    void applyResults()
    {
        AudioFileFactory factory;
        HeadlessMainWindow window;
        QObject owner;
        AudioFile *one = factory.create("a/1.mp3",
                                        {{TagItemType::Title, "Old one"},
                                         {TagItemType::Comment, "Kept"},
                                         {TagItemType::Genre, "Old genre"}});
        AudioFile *two =
            factory.create("a/2.mp3", {{TagItemType::Title, "Old two"}, {TagItemType::Album, "Old"}});
        AudioFile *context = factory.create("a/3.mp3", {{TagItemType::Title, "Context"}});
        const QList<AudioFile *> files{one, two, context};
        // Inserting through the queue places this operation below the update, so the single undo()
        // later takes back the update and leaves the files in the model.
        auto *insert = new ModelInsertOperation(AudioFileSelection(window.proxyModel()));
        insert->files = files; // the table takes them
        window.operationQueue()->apply(insert);
        QByteArray before[3];
        for (int i = 0; i < 3; ++i) {
            QFile disk(files[i]->filePath());
            QVERIFY(disk.open(QIODevice::ReadOnly));
            before[i] = disk.readAll();
        }
        auto *viewOne = new IdAudioFile(one, &owner);
        auto *viewTwo = new IdAudioFile(two, &owner);
        auto *viewContext = new IdAudioFile(context, &owner);
        IdAudioFileGroup group({viewOne, viewTwo, viewContext}, {viewOne, viewTwo},
                               IdAudioFileGroup::VariousArtistsAlbum);
        // The f elements match the group's files by position. The first takes Album and Rock from
        // the group through its x elements, the empty one belongs to the second file, and the
        // third to the context file, which is not selected.
        m_service->script(QStringLiteral("677aff2d"),
                          {okReply("<g><m k='1' v='Album'/><m k='62' v='Rock'/>"
                                   "<f><m k='140' v='New one'/><x k='1'/><x k='62'/><m k='118' v='2001'/></f>"
                                   "<f/>"
                                   "<f><m k='140' v='Never written'/></f></g>")});
        AutoLookupApiCall call(&group, {});
        call.execute(nullptr);
        // Filling the operation changes only its working copies. The model's tags change when the
        // queue applies it, which is why the old title is still expected until then.
        auto *operation = new ModelUpdateOperation(AudioFileSelection(window.proxyModel()));
        call.applyResults(operation, false);

        // The comment is not among the cleared types and stays, while Old genre gives way to Rock.
        QCOMPARE(texts(operation->workingTag(one)),
                 (QStringList{"1=Album", "21=Kept", "48=Rock", "88=2001", "104=New one"}));
        QCOMPARE(texts(operation->workingTag(two)), QStringList()); // an empty "f" clears the per-file types
        QVERIFY(!operation->tagCopies().contains(context));
        QCOMPARE(one->tags().value(0)->itemText(TagItemType::Title), QStringLiteral("Old one"));

        window.operationQueue()->apply(operation);
        QCOMPARE(one->tags().value(0)->itemText(TagItemType::Title), QStringLiteral("New one"));
        window.operationQueue()->undo();
        // Undo restores the complete old tags: Album and 2001 are gone again and the old genre is
        // back.
        QCOMPARE(texts(one->tags().value(0)), (QStringList{"21=Kept", "48=Old genre", "104=Old one"}));
        QCOMPARE(texts(two->tags().value(0)), (QStringList{"1=Old", "104=Old two"}));
        for (int i = 0; i < 3; ++i) {
            QFile disk(files[i]->filePath());
            QVERIFY(disk.open(QIODevice::ReadOnly));
            QCOMPARE(disk.readAll(), before[i]);
        }
    }

    void wrongFileCount_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("replied");
        // The tested group has two files, so 1, 3 and 0 are all mismatches; empty data has no g
        // element and counts as zero files.
        QTest::newRow("one too few") << "<g><f/></g>" << 1;
        QTest::newRow("one too many") << "<g><f/><f/><f/></g>" << 3;
        QTest::newRow("no group") << "" << 0;
    }

    void wrongFileCount()
    {
        QFETCH(QString, data);
        QFETCH(int, replied);
        QObject owner;
        IdAudioFile *first = idFile(&owner, {{TagItemType::Title, "Kept"}}, {});
        IdAudioFile *second = idFile(&owner, {{TagItemType::Title, "Kept too"}}, {});
        IdAudioFileGroup group({first, second}, {first, second}, IdAudioFileGroup::UnrelatedFiles);
        m_service->script(QStringLiteral("677aff2d"), {okReply(data)});
        AutoLookupApiCall call(&group, {});
        call.execute(nullptr);
        ModelUpdateOperation operation{AudioFileSelection()};
        try {
            call.applyResults(&operation, false);
            // QFAIL returns from the function and does not throw, so the handler below sees only
            // what applyResults() throws.
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(AutoLookupFileCountTextId));
            // The number received comes first, then the number expected: one too few gives {1, 2}.
            QCOMPARE(e.arguments, (QVariantList{replied, 2}));
        }
        // A wrong count must be noticed before any working copy is made, or the first file could
        // be left updated on its own.
        QVERIFY(operation.tagCopies().isEmpty());
    }

private:
    // Set by init() and deleted by cleanup() around each test row; null in between.
    TestMetadataService *m_service = nullptr;
};

// The moc file is included below because the Q_OBJECT class is declared in a .cpp; without it the
// class's meta-object would be undefined at link time.
QTEST_MAIN(TestAutoLookup)
#include "tst_autolookup.moc"
