/*
 * Checks the records for release groups, releases, media and tracks: the texts shown for them, who
 * deletes whom, and the scores by which a group picks its best release. addAlbum builds a whole
 * tree under a group, and most tests read a single value from it. The rows for format, date,
 * country, type and track count pin down the parts of the score one at a time. After that, score()
 * checks how they are weighted and bestAlbum() which criteria come before the score. Date scores
 * depend on the current year, so their expected values are computed when the tests run.
 */
#include <QtTest>

#include <QPointer>

#include <cmath>

#include "app/services/builddate.h"
#include "app/webservice/dbalbum.h"
#include "app/webservice/dbalbumgroup.h"
#include "app/webservice/dbartist.h"
#include "app/webservice/dbmedium.h"
#include "app/webservice/dbtrack.h"
#include "libcore/locale/localetables.h"
#include "libcore/settings/settingsstore.h"
#include "support_testservice.h"

namespace {

// The default format 1 is a CD, and the default of 0 tracks makes an empty medium.
struct MediumSpec {
    int format = 1;
    int tracks = 0;
};

// A release of `group` with the media and events given.
DbAlbum *addAlbum(DbAlbumGroup *group, int status, const QList<MediumSpec> &media,
                  const QMap<QString, PartialDateTime> &events = {})
{
    // The group becomes the parent and deletes the release with itself, so tests can keep the
    // group on the stack and ignore the rest. The back pointers to group, album and medium are set
    // by hand here.
    auto *album = new DbAlbum(group);
    album->group = group;
    album->status = status;
    album->releaseEvents = events;
    QList<DbMedium *> list;
    for (const MediumSpec &spec : media) {
        auto *medium = new DbMedium;
        medium->album = album;
        medium->format = spec.format;
        // The list does not contain the medium yet, so the first one gets position 1.
        medium->position = int(list.size()) + 1;
        QList<DbTrack *> tracks;
        for (int i = 0; i < spec.tracks; ++i) {
            auto *track = new DbTrack;
            track->medium = medium;
            track->position = i + 1;
            tracks.append(track);
        }
        // Afterwards the medium is the parent of its tracks, as setMedia below makes the release
        // the parent of its media. ownership() relies on both.
        medium->setTracks(tracks);
        list.append(medium);
    }
    album->setMedia(list);
    // setAlbums replaces the list, so the earlier releases have to be passed along. The new one
    // goes last, and bestAlbum() depends on that order when scores are equal.
    group->setAlbums(group->albums + QList<DbAlbum *>{album});
    return album;
}

// The later of the clock's year and the build year, so a clock that lags behind the build does not
// move the reference back.
int latestYear()
{
    return qMax(QDate::currentDate().year(), buildYear());
}

// The expected age part of the date score. It rises from 0 towards 1 with each year passed: ten
// years give 1 - 0.925^10, about 0.54. The current year and future years give 0.
double age(int year)
{
    const int k = latestYear() - year;
    return k > 0 ? 1.0 - std::pow(0.925, k) : 0.0;
}

using Events = QMap<QString, PartialDateTime>;

} // namespace

class TestDbRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void typeDescription_data();
    void typeDescription();
    void displayTexts();
    void ownership();
    void formatScore_data();
    void formatScore();
    void dateScore_data();
    void dateScore();
    void countryScore_data();
    void countryScore();
    void typeScores_data();
    void typeScores();
    void trackCounts_data();
    void trackCounts();
    void score();
    void bestAlbum();
};

void TestDbRecords::initTestCase()
{
    initWebServiceTest();
}

// The fixed locale makes Austria the user's own country on every machine. countryScore() overrides
// it row by row.
void TestDbRecords::init()
{
    SettingsStore::reset();
    SettingsStore::setValue(QStringLiteral("preferredLocale"), QStringLiteral("de_AT"));
}

void TestDbRecords::typeDescription_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<int>>("secondary");
    QTest::addColumn<int>("primary");
    QTest::addColumn<QString>("text");
    // The words do not follow the order of the list: 6, live, comes first although 7 precedes it,
    // and its repetition adds nothing. Status leads, the primary type ends the text, and only the
    // first word is capitalised.
    QTest::newRow("everything, live first")
        << 2 << QList<int>{7, 6, 2, 6} << 1 << "Promotion live soundtrack remix album";
    // Status 1 and primary type 11 have no word of their own, so nothing is left to show.
    QTest::newRow("official: nothing") << 1 << QList<int>() << 11 << "";
    QTest::newRow("no status") << 0 << QList<int>{1} << 2 << "Compilation single";
    QTest::newRow("status only") << 3 << QList<int>() << 11 << "Bootleg";
    QTest::newRow("unknown codes") << 9 << QList<int>{99} << 5 << "";
}

void TestDbRecords::typeDescription()
{
    QFETCH(int, status);
    QFETCH(QList<int>, secondary);
    QFETCH(int, primary);
    QFETCH(QString, text);
    DbAlbumGroup group;
    // Held at 1, which adds no word, so a status word in the result can come only from the
    // argument or the release.
    group.status = 1;
    group.secondaryTypes = secondary;
    group.primaryType = primary;
    QCOMPARE(group.typeDescription(status), text);
    DbAlbum *album = addAlbum(&group, status, {});
    QCOMPARE(album->typeDescription(), text); // the release's own status counts
    // A release without a group has no types to describe and must return an empty text.
    album->group = nullptr;
    QCOMPARE(album->typeDescription(), QString());
}

void TestDbRecords::displayTexts()
{
    DbAlbumGroup group;
    DbAlbum *album = addAlbum(&group, 1, {{1, 10}, {12, 3}, {1, 12}},
                              {{"US", PartialDateTime(1999)},
                               {"GB", PartialDateTime(1998, 5)},
                               {"XW", PartialDateTime()},
                               {"DE", PartialDateTime(1998, 5)},
                               {"", PartialDateTime()}});
    // The earliest date wins, and events without a date do not take part, or the undated ones
    // would come before May 1998.
    QCOMPARE(album->releaseDate(), PartialDateTime(1998, 5));
    QCOMPARE(album->tracks().size(), 25);
    // The first medium fills indexes 0 to 9, so index 10 is the first track of the second.
    QCOMPARE(album->tracks().at(10)->medium, album->media.at(1));
    QCOMPARE(album->trackCountText(), QStringLiteral("10 + 3 + 12"));
    // Equal formats are counted together even when another lies between them, in the order of
    // first appearance. A single medium gets no number.
    QCOMPARE(album->formatText(), QStringLiteral("2×CD + Digital media"));
    // The expected names are sorted by name, not by code. XW and the event without a country are
    // missing here because the text leaves them out.
    QStringList countries{countryByCode("DE").name, countryByCode("GB").name, countryByCode("US").name};
    std::sort(countries.begin(), countries.end());
    // Guards the expectation itself: a code without a name would put an empty entry into the text
    // to compare with.
    QVERIFY(!countries.contains(QString()));
    QCOMPARE(album->countryText(), countries.join(QStringLiteral(", ")));

    // Format 13 has no name, so the release shows a general text and the medium falls back to
    // "Disc" with its position.
    DbAlbum *unknown = addAlbum(&group, 0, {{13, 1}});
    QCOMPARE(unknown->formatText(), QStringLiteral("Unknown format"));
    QCOMPARE(unknown->media.first()->displayName(), QStringLiteral("Disc 1"));
    QCOMPARE(unknown->releaseDate(), PartialDateTime());
    QCOMPARE(addAlbum(&group, 0, {})->trackCountText(), QString());

    DbMedium *medium = album->media.at(1);
    medium->position = 2;
    medium->format = 1;
    QCOMPARE(medium->displayName(), QStringLiteral("CD 2"));
    medium->title = QStringLiteral("bonus");
    QCOMPARE(medium->displayName(), QStringLiteral("CD 2: bonus"));

    DbArtist artist;
    artist.name = QStringLiteral("Ann");
    QCOMPARE(artist.displayName(), QStringLiteral("Ann"));
    artist.comment = QStringLiteral("the singer");
    QCOMPARE(artist.displayName(), QStringLiteral("Ann (the singer)"));

    // An official album needs status 1, primary type 1 and no secondary type. Adding the single
    // secondary type 2 is enough to lose it.
    group.primaryType = 1;
    group.status = 1;
    QVERIFY(group.isOfficialAlbum());
    group.secondaryTypes = {2};
    QVERIFY(!group.isOfficialAlbum());
    QVERIFY(group.hasNoArtists());
}

void TestDbRecords::ownership()
{
    auto *group = new DbAlbumGroup;
    DbAlbum *first = addAlbum(group, 1, {{1, 2}});
    // A QPointer turns null when its object is destroyed, which makes the deletions below visible
    // without touching freed memory.
    QPointer<DbTrack> track = first->tracks().first();
    QPointer<DbMedium> medium = first->media.first();
    QCOMPARE(medium->parent(), first);
    QCOMPARE(track->parent(), medium.data());
    // Replacing the releases keeps the old ones as children of the group.
    QPointer<DbAlbum> old = first;
    group->setAlbums({});
    QVERIFY(old);
    QCOMPARE(old->parent(), group);
    // Deleting the group takes down the replaced release as well, and through it the medium and
    // the track.
    delete group;
    QVERIFY(!old);
    QVERIFY(!medium);
    QVERIFY(!track);
}

void TestDbRecords::formatScore_data()
{
    QTest::addColumn<QList<int>>("formats");
    QTest::addColumn<PartialDateTime>("date");
    QTest::addColumn<double>("score");
    // Vinyl has the full 1.0 in 1983 and loses 0.03 per year after it, down to 0.7: for 1990 that
    // is 1 - 7 * 0.03 = 0.79. From 1993 on, and without a date, it stays at 0.7.
    QTest::newRow("vinyl 1990") << QList<int>{73} << PartialDateTime(1990) << 0.79;
    QTest::newRow("vinyl 1983") << QList<int>{73} << PartialDateTime(1983, 12) << 1.0;
    QTest::newRow("vinyl 1993") << QList<int>{73} << PartialDateTime(1993) << 0.7;
    QTest::newRow("vinyl 2001") << QList<int>{73} << PartialDateTime(2001) << 0.7;
    QTest::newRow("vinyl undated") << QList<int>{73} << PartialDateTime() << 0.7;
    // The score is the mean weight of the media, multiplied by 0.9 for each medium after the
    // first. Three CDs therefore get 0.9 * 0.9 = 0.81.
    QTest::newRow("two CDs") << QList<int>{1, 1} << PartialDateTime() << 0.9;
    QTest::newRow("three CDs") << QList<int>{1, 1, 1} << PartialDateTime() << 0.81;
    // A cassette weighs 0.1, so the mean is 0.55, and 0.55 * 0.9 gives 0.495.
    QTest::newRow("CD and cassette") << QList<int>{1, 8} << PartialDateTime() << 0.495;
    QTest::newRow("weights") << QList<int>{12, 3, 4} << PartialDateTime() << (0.9 + 0.75 + 0.5) / 3 * 0.81;
    QTest::newRow("unknown format") << QList<int>{99} << PartialDateTime() << 0.0;
    QTest::newRow("no media") << QList<int>() << PartialDateTime() << 0.0;
}

void TestDbRecords::formatScore()
{
    QFETCH(QList<int>, formats);
    QFETCH(PartialDateTime, date);
    QFETCH(double, score);
    DbAlbumGroup group;
    QList<MediumSpec> media;
    for (int format : formats)
        media.append({format, 1});
    const DbAlbum *album = addAlbum(&group, 1, media, {{"US", date}});
    // The expected values come from floating point arithmetic, so a small tolerance replaces an
    // exact comparison.
    QVERIFY2(qAbs(album->formatScore() - score) < 1e-9, qPrintable(QString::number(album->formatScore())));
}

// The score is the mean of two parts, the closeness to the group's first release and the age of
// the release. Without a first date the closeness is 0, and an undated release scores 0
// altogether.
void TestDbRecords::dateScore_data()
{
    QTest::addColumn<PartialDateTime>("first");
    QTest::addColumn<PartialDateTime>("release");
    QTest::addColumn<double>("score");
    const int y = latestYear();
    QTest::newRow("this year") << PartialDateTime() << PartialDateTime(y, 1) << 0.0;
    QTest::newRow("next year") << PartialDateTime() << PartialDateTime(y + 1) << 0.0;
    QTest::newRow("ten years ago") << PartialDateTime() << PartialDateTime(y - 10)
                                   << (1 - std::pow(0.925, 10)) / 2;
    QTest::newRow("undated") << PartialDateTime(2000) << PartialDateTime() << 0.0;
    QTest::newRow("14 days after the first")
        << PartialDateTime(2000, 1, 1) << PartialDateTime(2000, 1, 15) << (1.0 + age(2000)) / 2;
    QTest::newRow("20 days after") << PartialDateTime(2000, 1, 1) << PartialDateTime(2000, 1, 21)
                                   << (0.7 + age(2000)) / 2;
    // In the leap year 2000, 29 June is exactly 180 days after 1 January and still earns 0.3. One
    // day later the closeness is 0.
    QTest::newRow("180 days after") << PartialDateTime(2000, 1, 1) << PartialDateTime(2000, 6, 29)
                                    << (0.3 + age(2000)) / 2;
    QTest::newRow("181 days after") << PartialDateTime(2000, 1, 1) << PartialDateTime(2000, 6, 30)
                                    << (0.0 + age(2000)) / 2;
    // A release dated before the group's first date counts as fully close. The age is taken from
    // its own year, 1999, not from that of the group.
    QTest::newRow("before the first")
        << PartialDateTime(2000, 6, 1) << PartialDateTime(1999) << (1.0 + age(1999)) / 2;
}

void TestDbRecords::dateScore()
{
    QFETCH(PartialDateTime, first);
    QFETCH(PartialDateTime, release);
    QFETCH(double, score);
    DbAlbumGroup group;
    group.firstReleaseDate = first;
    const DbAlbum *album = addAlbum(&group, 1, {}, {{"US", release}});
    QVERIFY2(qAbs(album->dateScore() - score) < 1e-9, qPrintable(QString::number(album->dateScore())));
}

// The best country of a release decides and the others add nothing. Own country comes first, then
// XW, US, XE, GB and DE in steps of 0.1 from 1.0 down to 0.5, and any other country gives 0.
void TestDbRecords::countryScore_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("countries");
    QTest::addColumn<double>("score");
    QTest::newRow("own country") << "de_AT" << QStringList{"AT", "US"} << 1.0;
    QTest::newRow("worldwide") << "de_AT" << QStringList{"XW", "US"} << 0.9;
    QTest::newRow("United States") << "de_AT" << QStringList{"US", "GB"} << 0.8;
    QTest::newRow("Europe") << "de_AT" << QStringList{"XE", "FR"} << 0.7;
    QTest::newRow("Great Britain first") << "de_AT" << QStringList{"DE", "GB"} << 0.6;
    QTest::newRow("Germany") << "de_AT" << QStringList{"DE"} << 0.5;
    QTest::newRow("no country") << "de_AT" << QStringList{""} << 0.0;
    QTest::newRow("other") << "de_AT" << QStringList{"JP"} << 0.0;
    // Japan scores 0 under de_AT and 1.0 here, so the value comes from the locale and not from a
    // fixed list.
    QTest::newRow("own country from another locale") << "ja_JP" << QStringList{"JP"} << 1.0;
}

void TestDbRecords::countryScore()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, countries);
    QFETCH(double, score);
    SettingsStore::setValue(QStringLiteral("preferredLocale"), locale);
    DbAlbumGroup group;
    Events events;
    // The map sorts by country code, so the order within a row cannot influence the result.
    for (const QString &country : countries)
        events.insert(country, PartialDateTime(2000));
    QCOMPARE(addAlbum(&group, 1, {}, events)->countryScore(), score);
}

void TestDbRecords::typeScores_data()
{
    QTest::addColumn<int>("primary");
    QTest::addColumn<QList<int>>("secondary");
    QTest::addColumn<double>("primaryScore");
    QTest::addColumn<double>("secondaryScore");
    QTest::newRow("album") << 1 << QList<int>() << 1.0 << 1.0;
    QTest::newRow("single, soundtrack") << 2 << QList<int>{2} << 0.25 << 0.85;
    QTest::newRow("EP, compilation") << 3 << QList<int>{1} << 0.75 << 0.75;
    // Each secondary type takes its share off 1.0: type 1 costs 0.25 and type 2 costs 0.15, as the
    // rows above show, which leaves 0.25 for type 6 to arrive at 0.35. The next row would go below
    // zero and stops at 0.
    QTest::newRow("mixed") << 11 << QList<int>{1, 6, 2} << 0.0 << 0.35;
    QTest::newRow("never below 0") << 12 << QList<int>{1, 6, 7, 8, 9, 10} << 0.0 << 0.0;
}

void TestDbRecords::typeScores()
{
    QFETCH(int, primary);
    QFETCH(QList<int>, secondary);
    DbAlbumGroup group;
    group.primaryType = primary;
    group.secondaryTypes = secondary;
    const DbAlbum *album = addAlbum(&group, 1, {});
    QTEST(album->primaryTypeScore(), "primaryScore");
    QFETCH(double, secondaryScore);
    QVERIFY(qAbs(album->secondaryTypeScore() - secondaryScore) < 1e-9);
}

void TestDbRecords::trackCounts_data()
{
    QTest::addColumn<QList<int>>("media");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("fit");
    QTest::addColumn<double>("match");
    // The fit is 2 when one medium or the whole release has exactly the wanted count, 1 for more
    // tracks and 0 for fewer. The match halves with each track of difference: 14 instead of 12
    // gives 0.5^2 = 0.25. Here the second disc has the wanted 12, although the release has 22.
    QTest::newRow("one disc of two fits") << QList<int>{10, 12} << 12 << 2 << 1.0;
    QTest::newRow("whole release fits") << QList<int>{6, 6} << 12 << 2 << 1.0;
    QTest::newRow("more than wanted") << QList<int>{14} << 12 << 1 << 0.25;
    QTest::newRow("fewer than wanted") << QList<int>{11} << 12 << 0 << 0.5;
    QTest::newRow("no media") << QList<int>() << 12 << 0 << std::pow(0.5, 12);
    // A wanted count of 0 means no wish: the match is full, but the fit is 1 and not 2.
    QTest::newRow("no wish") << QList<int>{3} << 0 << 1 << 1.0;
}

void TestDbRecords::trackCounts()
{
    QFETCH(QList<int>, media);
    QFETCH(int, wanted);
    DbAlbumGroup group;
    QList<MediumSpec> specs;
    for (int count : media)
        specs.append({1, count});
    const DbAlbum *album = addAlbum(&group, 1, specs);
    QTEST(album->trackCountFit(wanted), "fit");
    QTEST(album->trackCountMatch(wanted), "match");
}

void TestDbRecords::score()
{
    DbAlbumGroup group;
    group.primaryType = 3;
    group.secondaryTypes = {2};
    group.firstReleaseDate = PartialDateTime(2000, 1, 1);
    const DbAlbum *album = addAlbum(&group, 1, {{1, 11}}, {{"US", PartialDateTime(2000, 1, 10)}});
    // The weights are 0.2 for primary type, 0.2 for secondary types, 0.15 for format, 0.2 for date
    // and 0.05 for country. The remaining 0.2 belongs to the track count, so all of them add up to
    // 1. The release is 9 days after the first date, hence the closeness of 1.0.
    const double common = 0.2 * 0.75 + 0.85 * 0.2 + 1.0 * 0.15 + (1.0 + age(2000)) / 2 * 0.2 + 0.8 * 0.05;
    QVERIFY(qAbs(album->score(0) - (common + 0.2)) < 1e-9);
    // 11 tracks for a wanted 12 halve the match, so only half of the last 0.2 is added.
    QVERIFY(qAbs(album->score(12) - (common + 0.5 * 0.2)) < 1e-9);
}

void TestDbRecords::bestAlbum()
{
    DbAlbumGroup group;
    group.primaryType = 1;
    QCOMPARE(group.bestAlbum(0), nullptr);
    // Given everything that scores well, a CD with the wanted 12 tracks from the user's own
    // country, so that only its status can make it lose. While it is alone it is still the best.
    DbAlbum *bootleg = addAlbum(&group, 3, {{1, 12}}, {{"AT", PartialDateTime(2000)}});
    QCOMPARE(group.bestAlbum(12), bootleg);
    // Official beats a better score.
    DbAlbum *official = addAlbum(&group, 1, {{8, 3}}, {{"JP", PartialDateTime()}});
    // Secures the premise: if the official release also had the higher score, the next check would
    // not show that status goes first.
    QVERIFY(official->score(12) < bootleg->score(12));
    QCOMPARE(group.bestAlbum(12), official);
    // Between official releases the fit wins over the score, when a count is wanted.
    DbAlbum *fitting = addAlbum(&group, 1, {{8, 12}});
    QVERIFY(fitting->score(12) < official->score(12) || fitting->trackCountFit(12) == 2);
    QCOMPARE(group.bestAlbum(12), fitting);
    // Without a wanted count the score decides between the two official releases. A tie goes to
    // the one added earlier, hence >= here.
    QCOMPARE(group.bestAlbum(0), official->score(0) >= fitting->score(0) ? official : fitting);
    // Equal scores keep the earlier release.
    DbAlbum *twin = addAlbum(&group, 1, {{8, 12}});
    QCOMPARE(group.bestAlbum(12), fitting);
    // The comparison is strict: of two equal releases neither is better than the other.
    QVERIFY(!twin->isBetterThan(*fitting, 12));
    QVERIFY(!fitting->isBetterThan(*twin, 12));
}

QTEST_GUILESS_MAIN(TestDbRecords)
#include "tst_dbrecords.moc"
