/*
 * Checks how an audio file becomes lists of normalised strings and words, and how groups and
 * tables built on those words behave. Two tests encode a short silent file with a command-line
 * tool, read its tags and then build an IdAudioFile view, in that order; the others work on paths
 * that need not exist. The lists are addressed by kind numbers, with textsOf() turning one into
 * plain text for comparison. Group tests take words out of file names and follow them through
 * adding, assigning, splitting and removal. The files on disk share one temporary folder.
 */
#include <QtTest>

#include "app/identification/idartistname.h"
#include "app/identification/identificationtextids.h"
#include "app/identification/idaudiofile.h"
#include "app/identification/iddefaultgroup.h"
#include "app/identification/idsection.h"
#include "app/identification/idstring.h"
#include "app/identification/idstringlist.h"
#include "app/identification/idtable.h"
#include "app/identification/idtracknumbergroup.h"
#include "app/identification/idword.h"
#include "libcore/log/logger.h"
#include "libtagging/model/audiofile.h"

#include "libtagging/support_tools.h"
#include "support_identification.h"
#include "shared/support_skip.h"

namespace {
// Registers itself on construction, so it must exist before the calls whose messages are to be
// captured. It keeps just the codes, in order of arrival, which lets a test compare them without
// depending on message wording.
class CodeCollector : public Logger
{
public:
    CodeCollector() { setRegistered(true); }
    void log(const LogMessage &message) override { codes.append(message.code); }
    QList<quint32> codes;
};

// A missing list and a list without strings both give an empty result. Tests that care about the
// difference check stringList() for null themselves.
QStringList textsOf(const IdAudioFile &file, int kind)
{
    QStringList texts;
    if (const IdStringList *list = file.stringList(kind)) {
        for (const IdString *string : list->strings())
            texts.append(string->text());
    }
    return texts;
}

// mkpath() also succeeds for folders that already exist, so the result tells whether all of sub0
// to sub(count - 1) are there. It stops at the first failure.
bool makeFolders(const QString &parent, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!QDir().mkpath(QStringLiteral("%1/sub%2").arg(parent).arg(i)))
            return false;
    }
    return true;
}

// The size is 44100 / 5 = 8820 samples of 2 bytes, 17640 bytes in all: a fifth of a second of
// 16-bit mono. The encoder arguments in the tests must describe this same format, because raw data
// has no header. QFile closes on return, so the data is on disk before an encoder starts.
bool writeSilence(const QString &raw)
{
    QFile file(raw);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(44100 / 5 * 2, '\0')) == 44100 / 5 * 2;
}
} // namespace

// The identification view of files read from disk, and the groups and tables of the stages.
class TestIdAudioFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        setUpIdentificationTests();
        // The folder is shared by the later tests, so a failure here stops the run before they
        // write to it.
        QVERIFY(m_dir.isValid());
    }

    void viewOfAnMp3()
    {
        if (!hasTool("lame"))
            MELO_SKIP_TOOL("lame is not installed (scripts/setup installs it)");
        // Music has many sub-folders (a collection), Artist a few, Album none.
        const QString album = m_dir.filePath("Music/Artist/Album");
        QVERIFY(QDir().mkpath(album));
        // Together with Artist this gives Music 26 sub-folders, and Artist gets 5 including Album.
        // The folder list checked below therefore ends at Artist and leaves Music out.
        QVERIFY(makeFolders(m_dir.filePath("Music"), 25));
        QVERIFY(makeFolders(m_dir.filePath("Music/Artist"), 4));
        // The second character is the letter O, not a zero. The expected base name "10 Song" shows
        // both the digit repair and the underscore turned into a space.
        const QString path = album + "/1O_Song.mp3";
        const QString raw = m_dir.filePath("silence.raw");
        QVERIFY(writeSilence(raw));
        QVERIFY(run("lame",
                    {"--quiet",
                     "-r",
                     "-s",
                     "44.1",
                     "--bitwidth",
                     "16",
                     "-m",
                     "m",
                     "--signed",
                     "--little-endian",
                     "-b",
                     "32",
                     "--id3v2-only",
                     "--ta",
                     "The_Lumens",
                     "--tl",
                     "Best Of 2OO5",
                     "--tt",
                     "My_Song One",
                     "--tn",
                     "1/12",
                     "--ty",
                     "2005",
                     raw,
                     path}));

        AudioFile file(path);
        // Tags must be read before the view is built, since the view takes its strings from them.
        // The view is declared after the file it points to and so is destroyed first.
        file.readTags();
        const IdAudioFile view(&file);
        QCOMPARE(view.audioFile(), &file);
        QCOMPARE(view.tag(), file.tags().value(0));
        QCOMPARE(textsOf(view, 1), QStringList{"10 Song"});
        // Folder names are listed from the nearest folder outwards.
        QCOMPARE(textsOf(view, 0), (QStringList{"Album", "Artist"}));
        QCOMPARE(textsOf(view, 2), QStringList{"The Lumens"});
        QCOMPARE(textsOf(view, 3), QStringList{"Best Of 2005"});
        // An underscore in a text that also has a space is expected to become a hyphen, while
        // "The_Lumens", which has no space, gets a space instead.
        QCOMPARE(textsOf(view, 4), QStringList{"My-Song One"});
        // The tag was written as "1/12"; only the part before the slash is expected as the track
        // number.
        QCOMPARE(textsOf(view, 5), QStringList{"1"});
        QCOMPARE(textsOf(view, 7), QStringList{"2005"});
        QVERIFY(!view.stringList(6));
        QList<int> kinds;
        for (const IdStringList *list : view.stringLists()) {
            kinds.append(list->kind());
            QCOMPARE(list->audioFile(), &view);
            for (const IdString *string : list->strings())
                QCOMPARE(string->audioFile(), &view);
        }
        // The base name list comes first, then the folders, then the tag fields. Kind 6 is absent
        // because the file has no such value, so positions in stringLists() can't be used as kind
        // numbers.
        QCOMPARE(kinds, (QList<int>{1, 0, 2, 3, 4, 5, 7}));
        // Navigation from a word to its file.
        IdWord *word = view.stringList(2)->strings().first()->realWords().first();
        QCOMPARE(word->audioFile(), &view);
        QCOMPARE(word->string()->indexInList(), 0);
    }

    void blankValuesOfAFlac()
    {
        if (!hasTool("flac"))
            MELO_SKIP_TOOL("flac is not installed (scripts/setup installs it)");
        const QString folder = m_dir.filePath("flac");
        QVERIFY(QDir().mkpath(folder));
        const QString raw = m_dir.filePath("silence2.raw");
        QVERIFY(writeSilence(raw));
        const QString path = folder + "/track.flac";
        // ARTIST is given twice, once blank and once with text, to show that blank values are
        // dropped one by one. ALBUM has only a blank value, so its whole list disappears.
        QVERIFY(run("flac",
                    {"--silent", "--force-raw-format", "--endian=little", "--sign=signed", "--channels=1",
                     "--bps=16", "--sample-rate=44100", "-T", "ARTIST=  ", "-T", "ARTIST=Blue Harbour", "-T",
                     "ALBUM=   ", "-o", path, raw}));
        AudioFile file(path);
        file.readTags();
        const IdAudioFile view(&file);
        QCOMPARE(textsOf(view, 2), QStringList{"Blue Harbour"}); // the blank value is left out
        QVERIFY(!view.stringList(3));                            // no list of only blank values
        QCOMPARE(textsOf(view, 1), QStringList{"track"});
    }

    void withoutTagOrFolder()
    {
        QObject owner;
        // Neither the file nor its folders need to exist; an unreadable folder still gives its name.
        const QList<IdAudioFile *> files = idFiles({"Song"}, &owner, {}, "/no/such/Artist");
        QCOMPARE(textsOf(*files.first(), 0), (QStringList{"Artist", "such", "no"}));
        QVERIFY(!files.first()->tag());
        // Without a tag, just the base name and folder lists remain.
        QCOMPARE(files.first()->stringLists().size(), 2);

        // A file directly in the root has no folder name to offer, so the folder list is missing
        // rather than empty.
        AudioFile atRoot("/song.mp3");
        const IdAudioFile rootView(&atRoot);
        QVERIFY(!rootView.stringList(0));
        QCOMPARE(textsOf(rootView, 1), QStringList{"song"});

        // The name is nothing but an extension, which leaves an empty base name. It still gives a
        // list holding one empty string, so callers can rely on kind 1 being present.
        AudioFile noName("/music/.mp3");
        const IdAudioFile emptyName(&noName);
        QCOMPARE(textsOf(emptyName, 1), QStringList{""}); // the base name list always exists
    }

    void values()
    {
        QObject owner;
        IdAudioFile *file = idFiles({"Song"}, &owner).first();
        file->setValue(1, IdArtistName("The Lumens").toVariant());
        file->setValueConfidence(1, 2);
        file->setValue(3, "Song");
        file->setValueConfidence(3, 3);
        file->setValueConfidence(3, 0); // removes only the confidence
        QCOMPARE(file->values().keys(), (QList<int>{1, 3}));
        QCOMPARE(file->valueConfidences().keys(), QList<int>{1});
        // An invalid QVariant removes the value together with its confidence, so no confidence
        // stays behind for a value that is gone. Field 3 keeps its value because only its
        // confidence was reset above.
        file->setValue(1, QVariant()); // removes both
        QCOMPARE(file->values().keys(), QList<int>{3});
        QVERIFY(file->valueConfidences().isEmpty());
        // Kinds and fields are numbered differently: kind 2 maps to field 1 and kind 7 to field 8,
        // while kind 6 happens to match. A result of 0 means that the kind has no field.
        QCOMPARE(identificationFieldForKind(2), 1);
        QCOMPARE(identificationFieldForKind(6), 6);
        QCOMPARE(identificationFieldForKind(7), 8);
        QCOMPARE(identificationFieldForKind(1), 0);
        QCOMPARE(identificationFieldForKind(8), 0);
    }

    void defaultGroup()
    {
        QObject owner;
        const QList<IdAudioFile *> files =
            idFiles({"The Band - One", "THE band - Two", "The Bend - Three", "The Band X - Four"}, &owner);
        const auto firstWords = [&](int file, int count) {
            return files.at(file)->stringList(1)->strings().first()->realWords().mid(0, count);
        };
        CodeCollector logger;
        auto *group = new IdDefaultGroup(&owner);
        QCOMPARE(group->wordCount(), 0);
        QCOMPARE(group->wordText(0), QString());
        QCOMPARE(group->entryCount(), 0);

        // The first entry fixes the group's word count and texts, here "The Band". Later entries
        // are measured against it.
        group->addEntry(new IdDefaultGroupEntry(firstWords(0, 2)));
        group->addEntry(new IdDefaultGroupEntry(firstWords(1, 2))); // case is ignored
        // Three words don't fit a group of two, so the entry is refused and the length code
        // logged. QPointer turns null when the object is deleted, which lets the test follow a
        // refused entry's lifetime.
        QPointer<IdDefaultGroupEntry> tooLong = new IdDefaultGroupEntry(firstWords(3, 3));
        group->addEntry(tooLong);
        // The length fits, but "Bend" differs from "Band", so this one is refused with the word
        // code.
        QPointer<IdDefaultGroupEntry> otherWord = new IdDefaultGroupEntry(firstWords(2, 2));
        group->addEntry(otherWord);
        QCOMPARE(group->entryCount(), 2);
        QCOMPARE(logger.codes, (QList<quint32>{quint32(GroupEntryLengthTextId), GroupEntryWordTextId}));
        QCOMPARE(group->wordCount(), 2);
        QCOMPARE(group->wordText(1), QString("Band"));
        QCOMPARE(group->entry(1)->string(), files.at(1)->stringList(1)->strings().first());
        QCOMPARE(group->entry(1)->group(), group);

        // Words of two strings: the second string's word is refused.
        logger.codes.clear();
        // The three words come from three different strings. The first sets the entry's string and
        // the other two are refused, each with its own log message.
        QList<IdWord *> mixed = firstWords(0, 1) + firstWords(1, 1) + firstWords(2, 1);
        IdDefaultGroupEntry entry(mixed);
        QCOMPARE(entry.words().size(), 1);
        QCOMPARE(logger.codes,
                 (QList<quint32>{quint32(GroupEntryStringTextId), quint32(GroupEntryStringTextId)}));

        // Adding entries is separate from claiming their words: assignWords(true) makes the words
        // point to the group, and assignWords(false) clears those pointers again.
        group->assignWords(true);
        QCOMPARE(firstWords(1, 1).first()->group, group);
        // A default group keeps an entry of real words when one of them moves away.
        group->removeWord(firstWords(1, 1).first());
        QCOMPARE(group->entryCount(), 2);
        group->assignWords(false);
        QVERIFY(!firstWords(0, 1).first()->group);

        // An index past the end is ignored, so of these two calls only the second removes an
        // entry.
        group->removeEntryAt(5);
        group->removeEntryAt(0);
        QCOMPARE(group->entryCount(), 1);
        QVERIFY(tooLong); // refused entries live as long as the group
        // Deleting the group also detaches it from its parent, so the owner won't delete it a
        // second time.
        delete group;
        QVERIFY(!tooLong && !otherWord);
    }

    void trackNumberGroups()
    {
        QObject owner;
        const QList<IdAudioFile *> files = idFiles({"203 Song", "204 Other"}, &owner);
        IdTrackNumberGroup group;
        QCOMPARE(group.highestNumber(), -1);
        QList<IdWord *> numbers;
        for (const IdAudioFile *file : files) {
            numbers.append(file->stringList(1)->strings().first()->realWords().first());
            // The remainder gives the track within the disc: 203 % 100 = 3 and 204 % 100 = 4,
            // hence the highest number 4 below. An empty group reports -1.
            group.addEntry(new IdTrackNumberGroupEntry(numbers.last(), numbers.last()->text().toInt() % 100));
        }
        QCOMPARE(group.highestNumber(), 4);
        QVERIFY(!group.discGroup(&owner)); // no disc
        group.disc = 0;
        QVERIFY(!group.discGroup(&owner));
        // An unset disc and disc 0 both give no disc group, and the words must be left unsplit in
        // these cases.
        QCOMPARE(numbers.first()->text(), QString("203"));

        group.disc = 2;
        // This call changes the files' strings: each number word is split into a disc word and a
        // track word. "203" becomes "2" and "3", without the leading zero and with no space
        // between them, so the string reads "23 Song".
        IdDefaultGroup *discs = group.discGroup(&owner);
        QVERIFY(discs);
        QCOMPARE(discs->parent(), &owner);
        QCOMPARE(discs->entryCount(), 2);
        QCOMPARE(discs->wordText(0), QString("2"));
        QCOMPARE(discs->entry(1)->words().first()->category, 7);
        // The new disc words aren't claimed by the returned group; that would take a separate
        // assignWords(true).
        QVERIFY(!discs->entry(1)->words().first()->group);
        QCOMPARE(files.at(0)->stringList(1)->strings().first()->text(), QString("23 Song"));
        QCOMPARE(files.at(1)->stringList(1)->strings().first()->text(), QString("24 Other"));
        // The word pointers taken before the split stay valid and now stand for the track part, so
        // the track group's entries still hold.
        QCOMPARE(numbers.at(1)->text(), QString("4"));

        group.assignWords(true);
        IdTrackNumberGroup other;
        other.removeWord(numbers.first()); // not its word
        QCOMPARE(group.entryCount(), 2);
        // Unlike the default group above, a track-number group drops the whole entry when its word
        // is removed. The other file's entry moves up to index 0.
        group.removeWord(numbers.first());
        QCOMPARE(group.entryCount(), 1);
        QCOMPARE(group.entry(0)->words(), QList<IdWord *>{numbers.at(1)});
        QCOMPARE(group.entry(0)->string(), numbers.at(1)->string());
    }

    void table()
    {
        IdTable<int> table;
        // Rows may differ in length. The width is that of the longest row, here 4, and the empty
        // row still counts as a row.
        table.appendRow({1, 2, 3});
        table.appendRow({4});
        table.appendRow({5, 6, 7, 8});
        table.appendRow({});
        QCOMPARE(table.rows.size(), 4);
        QCOMPARE(table.width, 4);
        // Rows too short for the column are skipped, not padded: only the first and third rows
        // reach column 2, giving 3 and 7. Positions in the result therefore don't match row
        // numbers.
        QCOMPARE(table.column(2), (QList<int>{3, 7}));
        QCOMPARE(table.column(0), (QList<int>{1, 4, 5}));
        // A row index past the end gives an empty list, the same as an existing empty row.
        QCOMPARE(table.row(5), QList<int>());
        QCOMPARE(table.row(1), QList<int>{4});
    }

private:
    // Lives as long as the test object, and its contents are deleted with it. Tests writing here
    // use different file names so that they don't overwrite each other's data.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestIdAudioFile)
#include "tst_idaudiofile.moc"
