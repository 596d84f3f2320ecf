/*
 * Checks how writeTagChanges() recapitalises the tag values held in a ModelUpdateOperation. Each
 * test stores a style, a set of tag types or both in SettingsStore, builds files with idFiles(),
 * puts values into the operation's working tags and then runs the stage over one or two file
 * groups. The table-driven test feeds "Type=text" lists in through addItems() and reads them back
 * with itemTexts(), so its rows stay plain strings. It compares both the working copy and the
 * file's own tag, since the stage may change only the former. Settings have to be written before
 * the stage runs.
 */
#include <QtTest>

#include "app/identification/idaudiofile.h"
#include "app/identification/idaudiofilegroup.h"
#include "app/identification/stages/writetagchanges.h"
#include "app/identification/updateset.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelupdateoperation.h"
#include "libcore/locale/localetables.h"
#include "libcore/settings/settingsstore.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/userdefinedtexttagitem.h"

#include "support_identification.h"

namespace {
const QString StyleKey = QStringLiteral("identification/capitalization/style");
const QString SetKey = QStringLiteral("identification/capitalization/updateSet");

// "Type=text" for each item, in the tag's order.
QStringList itemTexts(const AudioTag *tag)
{
    QStringList result;
    for (const TagItem *item : tag->itemList())
        result.append(TagItem::typeKey(item->type()) + u'=' + item->toVariant().toString());
    return result;
}

// Splits each entry at its first '=', so a value may itself contain that sign. QVERIFY returns
// only from this helper, which must be void for that; after a bad entry the caller still runs on,
// with the failure already recorded.
void addItems(AudioTag *tag, const QStringList &items)
{
    for (const QString &entry : items) {
        const qsizetype equals = entry.indexOf(u'=');
        TagItem *item = TagItem::create(TagItem::typeByKey(entry.left(equals)));
        QVERIFY(item && item->fromVariant(entry.mid(equals + 1)));
        tag->addItem(item);
    }
}

// Selects the capitalisation's update set: the default set for an empty text, otherwise an
// inline set of these pairs.
void selectUpdateSet(const QString &pairs)
{
    // Clears whatever set was stored before, so an empty text ends with no child of the key left,
    // which is how the default set is selected.
    SettingsStore::removeChildren(SetKey);
    if (pairs.isEmpty())
        return;
    SettingsStore::setValue(SetKey + "/type", "1");
    SettingsStore::setValue(SetKey + "/data", pairs);
}
} // namespace

// Stage 8: the identified values in the working copies get the identification's
// capitalisation style.
class TestIdCapitalization : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpIdentificationTests(); }
    // Runs before every row, so a row that stores no style tests a truly missing setting and not
    // the value left by the row before it.
    void init() { SettingsStore::reset(); }

    // Each row: the file's own items, the items the run gave it (each of their types
    // replaced, as the lookup replaces them) and the working copy after the stage.
    void capitalize_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("updateSet");
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("expected");
        // Artist and Title belong to the default set and Genre does not, so one list shows both
        // what a style changes and what it must leave.
        const QStringList words = {"Artist=the quiet hours", "Title=a song of the sea", "Genre=dream pop"};
        QTest::newRow("each word, default set")
            << "4"
            << "" << QStringList() << words
            << QStringList{"Artist=The Quiet Hours", "Title=A Song Of The Sea", "Genre=dream pop"};
        // An empty style makes capitalize() write no setting. The title differs from the row above
        // in that "of" and "the" stay lower case, while the first word is still raised to "A".
        QTest::newRow("title case when the setting is missing")
            << ""
            << "" << QStringList() << words
            << QStringList{"Artist=The Quiet Hours", "Title=A Song of the Sea", "Genre=dream pop"};
        QTest::newRow("an unknown style is the default style")
            << "9"
            << "" << QStringList() << words
            << QStringList{"Artist=The Quiet Hours", "Title=A Song of the Sea", "Genre=dream pop"};
        QTest::newRow("an unreadable style is the default style")
            << "loud"
            << "" << QStringList() << words
            << QStringList{"Artist=The Quiet Hours", "Title=A Song of the Sea", "Genre=dream pop"};
        QTest::newRow("unchanged") << "1"
                                   << "" << QStringList() << words << words;
        QTest::newRow("lower case") << "2"
                                    << "" << QStringList() << QStringList{"Album=Night Drive"}
                                    << QStringList{"Album=night drive"};
        // Style 5 raises the title alone. Artist is in the default set but is not named here,
        // which shows that a stored set replaces the default one and does not add to it.
        QTest::newRow("only the set's types")
            << "5"
            << "title:1,artwork:2" << QStringList() << words
            << QStringList{"Artist=the quiet hours", "Title=A SONG OF THE SEA", "Genre=dream pop"};
        // Genre and Comment are left alone by the default set, yet change here because they are
        // named; Artist and Title are not named and stay lower case.
        QTest::newRow("a set of the user's decides for itself")
            << "4"
            << "genre:1,comment:1" << QStringList() << (words + QStringList{"Comment=new notes"})
            << QStringList{"Artist=the quiet hours", "Title=a song of the sea", "Genre=Dream Pop",
                           "Comment=New Notes"};
        QTest::newRow("a set of file properties leaves nothing to do")
            << "5"
            << "filename:1,audiobitrate:1" << QStringList() << words << words;
        // Only names and titles by default: the letter case of what else a run may set is the
        // writer's, and a gain or an encoder's name may be read as it is written.
        const QStringList others = {"Comment=ripped by hand, checked",
                                    "Lyrics=la la\nsecond line",
                                    "Encoder=libvorbis",
                                    "EncodedBy=lame 3.100",
                                    "Genre=hard rock",
                                    "Mood=calm",
                                    "RecordLabel=sub pop",
                                    "Copyright=(c) 1999 the label",
                                    "UserDefinedText=-6.20 dB",
                                    "Description=a live set"};
        QTest::newRow("others keep their case, default set") << "0"
                                                             << "" << QStringList() << others << others;
        // Case carries meaning in identifiers, fingerprints, links and codes: upper case
        // would corrupt a MusicBrainz id, title case a link's path.
        const QStringList caseSensitive = {"AlbumMbid=5b11f4ce-a62d-471e-81fc-a69a8278c7da",
                                           "ArtistMbid=ab2e1b0c-3f4d-4a5e-9b2e-0c1d2e3f4a5b",
                                           "Isrc=usrc17607839",
                                           "AmazonAsin=b000002ukq",
                                           "AcoustId=f6d4e1a2-1111-4b7c-9e61-2f0c5e8a9b10",
                                           "Fingerprint=AQADtEmSREkSRUmS",
                                           "Barcode=0075678263927x",
                                           "ArtistWebsiteUrl=https://example.org/Quiet_Hours",
                                           "UserDefinedLink=https://example.org/a/B",
                                           "PodcastUrl=https://example.org/feed.xml",
                                           "InitialKey=Am",
                                           "Language=eng",
                                           "ReleaseCountry=GB",
                                           "Script=Latn"};
        QTest::newRow("identifiers, links and codes keep their case, default set")
            << "5"
            << "" << QStringList() << caseSensitive << caseSensitive;
        // Naming a type in the set does not override its exclusion. Style 4 would otherwise turn
        // the language "eng" into "Eng".
        QTest::newRow("identifiers, links and codes keep their case, named types")
            << "4"
            << "albummbid:1,isrc:1,amazonasin:1,fingerprint:1,artistwebsiteurl:1,userdefinedlink:1,language:"
               "1,releasecountry:1"
            << QStringList() << caseSensitive << caseSensitive;
        // A value the file holds already stays as the user wrote it, also when the run gives
        // it anew; what the run changed is styled.
        QTest::newRow("values held stay as written")
            << "0"
            << "" << QStringList{"Artist=Ac/dc", "Album=live at the bbc", "Title=whole lotta rosie"}
            << QStringList{"Artist=Ac/dc", "Album=live at the bbc", "Title=whole lotta rosie (live)"}
            << QStringList{"Artist=Ac/dc", "Album=live at the bbc", "Title=Whole Lotta Rosie (Live)"};
        // Held values are matched by value, not by type: of the two Composer items, only the one
        // the file lacked is styled.
        QTest::newRow("a held value among new ones")
            << "4"
            << "" << QStringList{"Composer=angus young"}
            << QStringList{"Composer=angus young", "Composer=bon scott"}
            << QStringList{"Composer=angus young", "Composer=Bon Scott"};
        // Capitals of their own: acronyms, numerals, a key's letter, inner capitals.
        QTest::newRow("words written with capitals keep them")
            << "0"
            << "" << QStringList()
            << QStringList{"Artist=AC/DC", "Album=Live At The BBC", "Title=3 AM in the USA, part II",
                           "Work=Sonata in A flat major", "Composer=paul McCartney"}
            << QStringList{"Artist=AC/DC", "Album=Live at the BBC", "Title=3 AM in the USA, Part II",
                           "Work=Sonata in A Flat Major", "Composer=Paul McCartney"};
        // Style 2 lowers "Live", "At" and "The" but not "BBC": a leading capital alone does not
        // protect a word, while a word written all in capitals is kept.
        QTest::newRow("capitals kept in lower case")
            << "2"
            << "" << QStringList() << QStringList{"Title=Live At The BBC"}
            << QStringList{"Title=live at the BBC"};
        // Inner capitals do not hold this style back: "McCartney", which title case keeps as
        // written, becomes "MCCARTNEY".
        QTest::newRow("upper case raises every word")
            << "5"
            << "" << QStringList() << QStringList{"Artist=Paul McCartney"}
            << QStringList{"Artist=PAUL MCCARTNEY"};
    }
    void capitalize()
    {
        QFETCH(QString, style);
        QFETCH(QString, updateSet);
        QFETCH(QStringList, held);
        QFETCH(QStringList, found);
        QFETCH(QStringList, expected);
        if (!style.isEmpty())
            SettingsStore::setValue(StyleKey, style);
        selectUpdateSet(updateSet);

        QObject owner;
        const QList<IdAudioFile *> files = idFiles({"01", "02"}, &owner);
        ModelUpdateOperation operation{AudioFileSelection()};
        for (IdAudioFile *file : files) {
            // The own tag is set before workingTag() is first called for the file, so that the
            // operation starts from a tag that already holds these values. Without held values no
            // tag is set.
            if (!held.isEmpty()) {
                auto *own = new AudioTag;
                addItems(own, held);
                file->audioFile()->setTag(own, 0);
            }
            AudioTag *working = operation.workingTag(file->audioFile());
            // The old types are all removed before anything is added. Removing and adding entry by
            // entry would lose data: with "Composer=angus young" and "Composer=bon scott", the
            // second removal would delete the item just added by the first.
            for (const QString &entry : std::as_const(found))
                working->removeItems(TagItem::typeByKey(entry.section(u'=', 0, 0)));
            addItems(working, found);
        }
        auto *group = new IdAudioFileGroup(files, {files.begin(), files.end()},
                                           IdAudioFileGroup::OneArtistAlbum, &owner);
        writeTagChanges({group}, &operation);
        for (IdAudioFile *file : files) {
            QCOMPARE(itemTexts(operation.workingTag(file->audioFile())), expected);
            // A null tag is read as an empty list, which matches the empty `held` of a file that
            // was given no tag.
            const AudioTag *own = file->audioFile()->combinedTag();
            QCOMPARE(own ? itemTexts(own) : QStringList(), held);
        }
    }

    // A re-cased item keeps what else it held: a comment its description and language, a
    // user-defined text its name (in a set that names them).
    void itemsKeepTheirOtherFields()
    {
        // The default set leaves comments and user-defined texts out, so without the set named on
        // the next line neither item would be styled.
        SettingsStore::setValue(StyleKey, "4");
        selectUpdateSet("comment:1,userdefinedtext:1");
        QObject owner;
        const QList<IdAudioFile *> files = idFiles({"01"}, &owner);
        ModelUpdateOperation operation{AudioFileSelection()};
        AudioTag *tag = operation.workingTag(files.first()->audioFile());
        tag->addItem(new CommentTagItem("great take", "liner notes", languageByCode("deu")));
        tag->addItem(new UserDefinedTextTagItem("late evening", "MOOD"));
        writeTagChanges({new IdAudioFileGroup(files, {files.first()}, 2, &owner)}, &operation);

        // The items are looked up again after the stage, so these checks hold whether it edits an
        // item in place or puts a new one into the tag.
        const auto *comment = static_cast<const CommentTagItem *>(tag->item(TagItemType::Comment));
        QCOMPARE(comment->value, QStringLiteral("Great Take"));
        // Written in lower case on purpose of the check: a styled description would read "Liner
        // Notes".
        QCOMPARE(comment->description, QStringLiteral("liner notes"));
        QCOMPARE(comment->language.iso639_2T, QStringLiteral("deu"));
        const auto *text =
            static_cast<const UserDefinedTextTagItem *>(tag->item(TagItemType::UserDefinedText));
        QCOMPARE(text->value, QStringLiteral("Late Evening"));
        QCOMPARE(text->description, QStringLiteral("MOOD"));
    }

    // The stage styles the working copies the run made and makes none itself: a selected
    // file the run left alone, and a context file, keep having none.
    void workingCopies_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("updateSet");
        QTest::addColumn<QString>("artist");
        QTest::newRow("styled") << "0"
                                << ""
                                << "The Lumens Live";
        QTest::newRow("style 1") << "1"
                                 << ""
                                 << "the lumens live";
        // Style 0 is active, but the set names no type that the working copy holds, so the artist
        // stays as it was set.
        QTest::newRow("nothing to handle") << "0"
                                           << "audiobitrate:1"
                                           << "the lumens live";
    }
    void workingCopies()
    {
        QFETCH(QString, style);
        QFETCH(QString, updateSet);
        QFETCH(QString, artist);
        SettingsStore::setValue(StyleKey, style);
        selectUpdateSet(updateSet);
        QObject owner;
        const QList<IdAudioFile *> files =
            idFiles({"01", "02", "03"}, &owner, {{"the lumens"}, {"the lumens"}, {"x"}});
        ModelUpdateOperation operation{AudioFileSelection()};
        // Asking for the tag is what creates the copy, so only 02 has one. Its artist now differs
        // from the file's "the lumens", so it counts as changed and may be styled.
        operation.workingTag(files.at(1)->audioFile())->setItemValue(TagItemType::Artist, "the lumens live");
        // In the first group 01 is only context, as the selection names 02 alone. In the second
        // group 03 is selected but has no working copy.
        writeTagChanges({new IdAudioFileGroup(files.mid(0, 2), {files.at(1)}, 0, &owner),
                         new IdAudioFileGroup(files.mid(2), {files.at(2)}, 2, &owner)},
                        &operation);
        // If the stage asked workingTag() for 01 or 03, a copy would be made and that file would
        // be listed here too.
        QCOMPARE(operation.files(), QList<AudioFile *>{files.at(1)->audioFile()});
        QCOMPARE(operation.workingTag(files.at(1)->audioFile())->itemText(TagItemType::Artist), artist);
        // The snapshot is the file's tag as it was.
        QCOMPARE(operation.snapshotTag(files.at(1)->audioFile())->itemText(TagItemType::Artist),
                 QStringLiteral("the lumens"));
    }
};

// Starts a QCoreApplication and no GUI application, so these tests cannot use widgets or windows.
// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestIdCapitalization)
#include "tst_idcapitalization.moc"
