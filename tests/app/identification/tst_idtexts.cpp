/*
 * Exercises the text helpers of identification: word lists read from files and from the package,
 * checks for numbers, years and placeholder names, clean-up functions, and the split of an artist
 * name into article and name. A slot ending in _data fills the table that the slot of the same
 * name reads row by row. The concurrent test has to come first, as it needs word lists that
 * nothing has used yet. The current date and the name format setting are shared by the whole run,
 * so the tests that change them set them back at their end.
 */
#include <QtTest>

#include "app/identification/idartistname.h"
#include "app/identification/identificationtextids.h"
#include "app/identification/idtexttests.h"
#include "app/identification/idword.h"
#include "app/identification/idwordlists.h"
#include "libcore/log/logger.h"
#include "libcore/settings/settingsstore.h"

#include "support_identification.h"

#include <atomic>
#include <thread>

namespace {
// Stores the codes in order of arrival, so a test can look at the latest without knowing how many
// messages came before.
class CodeCollector : public Logger
{
public:
    void log(const LogMessage &message) override { codes.append(message.code); }
    QList<quint32> codes;
};

// Returns a null path when the file cannot be opened or not all bytes are written. The QFile is
// closed when it goes out of scope on return, so the content is complete before a caller opens the
// path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}
} // namespace

// Word lists, the shared text tests and artist names.
class TestIdTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the other slots. The year rows count on the date it pins.
    void initTestCase() { setUpIdentificationTests(); }

    // Qt Test runs slots in the order of their declaration. Keep this one ahead of the other
    // tests, or the lists would already be loaded and the threads would no longer meet at the
    // first load.
    void listsLoadOnceUnderConcurrentFirstUse()
    {
        // The first use of every list happens here, from several threads at once.
        std::atomic<int> found{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&found] {
                // The leading :: is needed because the class has a slot of the same name, which
                // would hide the free function. The same holds for loadWordList and
                // classifyInvalidWords.
                if (::endsWithTrackNumberWord("Track") && isArticle("the"))
                    ++found;
            });
        }
        // The threads only count, and the comparison waits until they have ended. QCOMPARE leaves
        // the function on failure, and destroying a std::thread that is still joinable would
        // terminate the program.
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(found.load(), 8);
    }

    void loadWordList_data()
    {
        // The rows spell out QByteArray because a bare literal would be stored as a QString and
        // not fit this column.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("entries");
        // The first line is a heading and gives no entry, whatever it says.
        QTest::newRow("header only, no final line feed") << QByteArray("word") << QStringList();
        // The text is split at line feeds, so what follows the last one counts as a line too and
        // yields the empty entry.
        QTest::newRow("final line feed is the empty entry")
            << QByteArray("word\nthe\n") << QStringList{"", "the"};
        // Carriage returns are dropped and the bytes are read as UTF-8, but the comma does not
        // split and the leading blank is not trimmed.
        QTest::newRow("lines as written")
            << QByteArray("word\r\nThe,x\r\n a\xc3\xa9") << QStringList{" a\u00e9", "The,x"};
    }
    void loadWordList()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, entries);
        QTemporaryDir dir;
        QStringList loaded = ::loadWordList(writeFile(dir, "list.csv", content)).values();
        // Sorting makes the comparison independent of the order in which the list returns its
        // entries, so the rows must give theirs sorted: the blank of the third row comes before
        // "T".
        loaded.sort();
        QCOMPARE(loaded, entries);
    }

    void missingWordListIsLoggedAndEmpty()
    {
        CodeCollector logger;
        logger.setRegistered(true);
        QVERIFY(::loadWordList(QStringLiteral(":/app/data/noSuchList.csv")).isEmpty());
        // last() must not be called on an empty list, so this check has to stay ahead of it.
        QVERIFY(!logger.codes.isEmpty());
        QCOMPARE(logger.codes.last(), WordListUnreadableTextId);
    }

    void packagedListsAreFound()
    {
        // Loaded from the application's package, probed in any case.
        QVERIFY(isArticle("The"));
        QVERIFY(!isArticle("Lumens"));
        QVERIFY(isCommonWord("AND"));
        QVERIFY(isDiscNumberWord("CD"));
        QVERIFY(isNumberBridgeWord("No"));
        QVERIFY(isNumberSeparatorWord("of"));
        QVERIFY(invalidAdditionalWords().contains("unknown"));
    }

    void endsWithTrackNumberWord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("result");
        QTest::newRow("the word alone") << "Track" << true;
        // Up to seven characters may stand before the word; the eighth in the next row makes the
        // answer false.
        QTest::newRow("seven before") << "1234567Track" << true;
        QTest::newRow("eight before") << "12345678Track" << false;
        // "No" may follow the track word at the end. A bridge word without a track word, as in the
        // next row, is not enough.
        QTest::newRow("with a bridge word") << "CD 1 Track No" << true;
        QTest::newRow("bridge without track word") << "Number" << false;
        QTest::newRow("elsewhere") << "Track one" << false;
    }
    void endsWithTrackNumberWord()
    {
        QFETCH(QString, text);
        QFETCH(bool, result);
        QCOMPARE(::endsWithTrackNumberWord(text), result);
    }

    void classifyInvalidWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::newRow("additional word and artist word")
            << "Unknown Artist" << int(InvalidTextClass::InvalidArtist);
        QTest::newRow("additional word and album word")
            << "untitled album" << int(InvalidTextClass::InvalidAlbum);
        QTest::newRow("single invalid word") << "Unknown" << int(InvalidTextClass::InvalidGeneral);
        QTest::newRow("various artists") << "Various Artists" << int(InvalidTextClass::VariousArtists);
        QTest::newRow("placeholder title") << "Track 1" << int(InvalidTextClass::InvalidGeneral);
        // "Unknown" is one of two words and 7 of 16 letters, so it stays below seventy percent
        // either way, and the name counts as real.
        QTest::newRow("below seventy percent") << "Unknown Pleasures" << int(InvalidTextClass::NotInvalid);
        QTest::newRow("real name") << "The Lumens" << int(InvalidTextClass::NotInvalid);
        // Without a real word there is nothing to take a share of, and the text counts as invalid,
        // just as the empty text does.
        QTest::newRow("only separators") << " - " << int(InvalidTextClass::InvalidGeneral);
        QTest::newRow("empty") << "" << int(InvalidTextClass::InvalidGeneral);
    }
    void classifyInvalidWords()
    {
        QFETCH(QString, text);
        QFETCH(int, result);
        const QList<IdWord *> words = splitIntoIdWords(text);
        QCOMPARE(int(::classifyInvalidWords(words)), result);
        qDeleteAll(words);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("small");
        QTest::addColumn<int>("year");
        // -1 means that the text is not such a number. Zero is refused by both functions, while a
        // leading zero does no harm.
        QTest::newRow("zero") << "0" << -1 << -1;
        QTest::newRow("leading zero") << "07" << 7 << -1;
        // The two ranges meet without overlapping: 1899 is still a small number, and 1900 is only
        // a year.
        QTest::newRow("1899") << "1899" << 1899 << -1;
        QTest::newRow("1900") << "1900" << -1 << 1900;
        // The upper bound is one year past the current one, so 2026 + 1 is accepted. 2028 is too
        // late for a year and too large for a small number, and gets -1 twice.
        QTest::newRow("next year") << "2027" << -1 << 2027;
        QTest::newRow("two years ahead") << "2028" << -1 << -1;
        QTest::newRow("letters") << "12a" << -1 << -1;
        QTest::newRow("negative") << "-5" << -1 << -1;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(int, small);
        QFETCH(int, year);
        QCOMPARE(smallNumber(text), small);
        QCOMPARE(isYear(text), year); // the date is pinned in 2026
    }

    void yearBoundFollowsTheBuildWhenItIsLater()
    {
        // A clock set before the build must not narrow the range. With 1990 as the current year
        // the bound comes from buildYear(): one year past it is accepted, two years past it is
        // not.
        setCurrentDateForTesting(QDate(1990, 1, 1));
        QCOMPARE(isYear(QString::number(buildYear() + 1)), buildYear() + 1);
        QCOMPARE(isYear(QString::number(buildYear() + 2)), -1);
        // Pins the usual date again, so the tests that follow do not run in 1990.
        setUpIdentificationTests();
        QVERIFY(buildYear() >= 2024);
    }

    void cleanUps_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("underscores for blanks") << "underscores"
                                                << "Artist_Name - Title"
                                                << "Artist Name - Title";
        QTest::newRow("triple underscore is a dash") << "underscores"
                                                     << "Artist___Title"
                                                     << "Artist - Title";
        // The blank between "Song" and "One" shows that blanks are already in use, so the
        // underscore becomes a hyphen. The blanks around the dash in the first row do not have
        // that effect.
        QTest::newRow("underscores beside blanks are hyphens") << "underscores"
                                                               << "My_Song One"
                                                               << "My-Song One";
        // A letter O in either case becomes 0 only in a word that also has a digit. "2OO5" turns
        // into 2005, while "Oslo" and "OO" stay as they are.
        QTest::newRow("O in numbers") << "letterO"
                                      << "1O - 2OO5 Oslo OO o1"
                                      << "10 - 2005 Oslo OO 01";
        QTest::newRow("O beside other scripts") << "letterO"
                                                << "Альбом 2OO5"
                                                << "Альбом 2005";
        QTest::newRow("brackets around all") << "brackets"
                                             << "(Title)"
                                             << "Title";
        // The blank before the empty pair goes with it, so no trailing blank is left.
        QTest::newRow("empty brackets") << "brackets"
                                        << "Title ()"
                                        << "Title";
        // A missing closer is added at the end, while a closer without an opener, as in the next
        // row, is removed.
        QTest::newRow("unclosed bracket") << "brackets"
                                          << "Title (Live"
                                          << "Title (Live)";
        QTest::newRow("stray closer") << "brackets"
                                      << "Title) x"
                                      << "Title x";
        // Only the outer blanks and dashes are trimmed; a closing bracket at the end still belongs
        // to its pair and stays.
        QTest::newRow("kept brackets") << "brackets"
                                       << "- Title [Live] (2004) -"
                                       << "Title [Live] (2004)";
        QTest::newRow("nested") << "brackets"
                                << "Title ((Live))"
                                << "Title ((Live))";
        QTest::newRow("trim alphanumeric") << "alphanumeric"
                                           << "(\u00e9t\u00e9!) "
                                           << "\u00e9t\u00e9";
        // The en dash is trimmed like the hyphen, but only from the ends, so the hyphen inside
        // "a-b" stays.
        QTest::newRow("trim spaces and dashes") << "spacesDashes"
                                                << " \u2013 a-b - "
                                                << "a-b";
        QTest::newRow("trim to nothing") << "alphanumeric"
                                         << "(-)"
                                         << "";
    }
    void cleanUps()
    {
        QFETCH(QString, function);
        QFETCH(QString, text);
        QFETCH(QString, result);
        // QCOMPARE expands to a single statement, which is why the branches work without braces.
        // The last branch takes any name not listed, so a new function needs a branch of its own
        // ahead of it.
        if (function == "underscores")
            QCOMPARE(normalizeUnderscores(text), result);
        else if (function == "letterO")
            QCOMPARE(replaceLetterOInNumbers(text), result);
        else if (function == "brackets")
            QCOMPARE(cleanUpBrackets(text), result);
        else if (function == "alphanumeric")
            QCOMPARE(trimToAlphanumeric(text), result);
        else
            QCOMPARE(trimSpacesAndDashes(text), result);
    }

    void parseArtistName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<QString>("article");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("end");
        QTest::newRow("article at end") << "Lumens, The" << true << "The"
                                        << "Lumens"
                                        << "The Lumens"
                                        << "Lumens, The";
        QTest::newRow("article in front") << "The Lumens" << false << "The"
                                          << "Lumens"
                                          << "The Lumens"
                                          << "Lumens, The";
        QTest::newRow("two words, article at end") << "Quiet Hours, The" << true << "The"
                                                   << "Quiet Hours"
                                                   << "The Quiet Hours"
                                                   << "Quiet Hours, The";
        // A single word after the comma is taken as the article whether or not it is one, so
        // "John" lands in article and comes back in front as "John Smith".
        QTest::newRow("surname, first name") << "Smith, John" << true << "John"
                                             << "Smith"
                                             << "John Smith"
                                             << "Smith, John";
        // Several words after the comma make it part of the name. Without an article both forms
        // give the text unchanged.
        QTest::newRow("no single word after comma") << "Salt, Pepper & Dill" << false << ""
                                                    << "Salt, Pepper & Dill"
                                                    << "Salt, Pepper & Dill"
                                                    << "Salt, Pepper & Dill";
        QTest::newRow("no article, blanks kept") << " Blue Harbour " << false << ""
                                                 << " Blue Harbour "
                                                 << " Blue Harbour "
                                                 << " Blue Harbour ";
        QTest::newRow("empty") << "" << false << ""
                               << ""
                               << ""
                               << "";
        QTest::newRow("other script") << "Die Ärzte" << false << "Die"
                                      << "Ärzte"
                                      << "Die Ärzte"
                                      << "Ärzte, Die";
        // Here a combining mark belongs to the word it follows, whereas splitIntoIdWords makes it
        // a separator. Otherwise "Cafe" with its accent would not be read as a plain name before
        // the comma.
        QTest::newRow("combining mark is a word character") << "Cafe\u0301, Le" << true << "Le"
                                                            << "Cafe\u0301"
                                                            << "Le Cafe\u0301"
                                                            << "Cafe\u0301, Le";
    }
    void parseArtistName()
    {
        QFETCH(QString, text);
        QFETCH(bool, atEnd);
        QFETCH(QString, article);
        QFETCH(QString, name);
        QFETCH(QString, front);
        QFETCH(QString, end);
        const IdArtistName parsed(text);
        QCOMPARE(parsed.articleWasAtEnd, atEnd);
        QCOMPARE(parsed.article, article);
        QCOMPARE(parsed.name, name);
        // The argument alone decides where the article goes. articleWasAtEnd only records how the
        // text was written and does not change either form.
        QCOMPARE(parsed.toString(false), front);
        QCOMPARE(parsed.toString(true), end);
    }

    void artistSortKeys()
    {
        QCOMPARE(IdArtistName("The Lumens").sortKey(), QString("lumens"));
        QCOMPARE(IdArtistName("Lumens, The").sortKey(), QString("lumens"));
        // Both spellings of a person's name must sort to the same place, although only the one
        // with the comma has "John" as its article.
        QCOMPARE(IdArtistName("Smith, John").sortKey(), IdArtistName("John Smith").sortKey());
        QVERIFY(isSimilarArtistName("The Lumens", "Lumens, The"));
        // A small misspelling is tolerated: without the article, "Beetles" and "Beatles" differ in
        // one of seven letters.
        QVERIFY(isSimilarArtistName("The Beetles", "Beatles, The"));
        QVERIFY(!isSimilarArtistName("The Lumens", "The Quiet Hours"));
        // A placeholder in a member is not filled again.
        IdArtistName name;
        // Filling a pattern of %1 and %2 one argument at a time would turn the inserted "%2" into
        // the name and end as "%1 %1". Both have to be filled in one step.
        name.article = "%2";
        name.name = "%1";
        QCOMPARE(name.toString(false), QString("%2 %1"));
    }

    void setArticleAndName_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("article");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("front");
        QTest::addColumn<bool>("atEnd");
        // A null text leaves that setter out.
        QTest::newRow("article then name") << ""
                                           << "The"
                                           << "Lumens"
                                           << "The Lumens" << false;
        // The given "the" is matched in any case, and the spelling found in the name is kept, so
        // the result still starts with "The".
        QTest::newRow("article split off the name") << "=The Lumens"
                                                    << "the" << QString() << "The Lumens" << false;
        QTest::newRow("name leaves the article in front") << "=The Lumens" << QString() << "Lumens"
                                                          << "The Lumens" << false;
        // What is left of the old name becomes the article. It stood after the comma, so
        // articleWasAtEnd turns true.
        QTest::newRow("name leaves the article at end") << "=Lumens, The" << QString() << "Lumens"
                                                        << "The Lumens" << true;
        QTest::newRow("same letters replace the name") << "The Lumens" << QString() << "LUMENS!"
                                                       << "The LUMENS!" << false;
        // An article that the name does not contain is simply set, and the name stays whole.
        QTest::newRow("article not in the name") << "=Blue Harbour"
                                                 << "Los" << QString() << "Los Blue Harbour" << false;
        // The dot and the brackets would have a meaning of their own in a regular expression, so
        // the name must be escaped or compared as plain text to leave "Mr." as the rest.
        QTest::newRow("regex characters taken literally") << "=Mr. (X) Band" << QString() << "(X) Band"
                                                          << "Mr. (X) Band" << false;
    }
    void setArticleAndName()
    {
        QFETCH(QString, start);
        QFETCH(QString, article);
        QFETCH(QString, name);
        QFETCH(QString, front);
        QFETCH(bool, atEnd);
        // "=" sets the name as it stands, without parsing.
        IdArtistName value(start.startsWith('=') ? QString() : start);
        if (start.startsWith('='))
            value.name = start.mid(1);
        // The test is for null and not for empty: a literal "" in a row is empty but not null and
        // would still call the setter. Rows that leave a setter out therefore write QString().
        if (!article.isNull())
            value.setArticle(article);
        if (!name.isNull())
            value.setName(name);
        QCOMPARE(value.toString(false), front);
        QCOMPARE(value.articleWasAtEnd, atEnd);
    }

    void formattedFollowsTheSetting()
    {
        const IdArtistName name("The Lumens");
        // The same constant object is formatted three times, so formatted() has to read the
        // setting at each call and must not keep an earlier result. For this name the values 1 and
        // 3 both put the article at the end.
        SettingsStore::setValue("identification/artistNameFormat", "3");
        QCOMPARE(name.formatted(), QString("Lumens, The"));
        SettingsStore::setValue("identification/artistNameFormat", "2");
        QCOMPARE(name.formatted(), QString("The Lumens"));
        SettingsStore::setValue("identification/artistNameFormat", "1");
        QCOMPARE(name.formatted(), QString("Lumens, The"));
        // Removing the key brings back the default, so the last value does not carry over into
        // other tests.
        SettingsStore::remove("identification/artistNameFormat");
    }

    void artistNameInVariants()
    {
        const QVariant value = IdArtistName("Lumens, The").toVariant();
        QCOMPARE(QString(value.metaType().name()), QString("IdArtistName"));
        QCOMPARE(IdArtistName::fromVariant(value).article, QString("The"));
        // A QString in the variant is not parsed as a name. Like an empty variant, it yields a
        // name with empty members.
        QCOMPARE(IdArtistName::fromVariant(QVariant(QString("The Lumens"))).name, QString());
        QCOMPARE(IdArtistName::fromVariant(QVariant()).article, QString());
    }
};

// Creates a main function with a QCoreApplication and no GUI. The moc output has to be included
// after the class, since its Q_OBJECT stands in a .cpp file.
QTEST_GUILESS_MAIN(TestIdTexts)
#include "tst_idtexts.moc"
