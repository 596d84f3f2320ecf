/*
 * Checks the tag item classes: conversion from variants and text, display and storage texts,
 * equality, copying, and reading and writing of disc tables of contents. Small helpers build
 * items, binary tables and readable track summaries, and a logger gathers messages so that a test
 * can check both the thrown exception and what was logged. Most of the larger slots come in pairs,
 * where a data slot fills a table and the slot of the same name runs once for each row. Copies are
 * checked separately for fields that equality ignores, such as language, owner or disc id. The
 * coded item conversions need the core resource package, which the test mounts before its first
 * lookup.
 */
#include <QtTest>

#include "libcore/locale/localetables.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/disctoctagitem.h"
#include "libtagging/model/eventtimingtagitem.h"
#include "libtagging/model/languagetagitem.h"
#include "libtagging/model/lyricstagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/releasecountrytagitem.h"
#include "libtagging/model/scripttagitem.h"
#include "libtagging/model/synchronizedlyricstagitem.h"
#include "libtagging/model/unknownid3v2datatagitem.h"
#include "libtagging/model/unknownmp4stringtagitem.h"
#include "libtagging/model/volumeadjustmenttagitem.h"

#include <cmath>
#include <memory>

namespace {

// Stores what is logged while it exists, so a test declares it before the call whose messages it
// wants to examine. Tests that expect silence check that the code list stayed empty.
class CollectingLogger : public Logger
{
public:
    CollectingLogger() { setRegistered(true); }
    void log(const LogMessage &message) override
    {
        codes.append(message.code);
        arguments.append(message.arguments);
    }
    // The two lists grow together: the entry at one index in both belongs to the same message. The
    // test of the cut argument relies on this when it finds a code's index and reads the arguments
    // there.
    QList<quint32> codes;
    QList<QVariantList> arguments;
};

// The second and third arguments are the two ISO 639-2 codes, bibliographic and terminological.
// They are the same for English, so a test that must tell them apart uses French, with "fre" and
// "fra".
const LanguageInfo english(QStringLiteral("en"), QStringLiteral("eng"), QStringLiteral("eng"),
                           QStringLiteral("English"), 75);
const LanguageInfo french(QStringLiteral("fr"), QStringLiteral("fre"), QStringLiteral("fra"),
                          QStringLiteral("French"), 37);
const CountryInfo austria(QStringLiteral("AT"), QStringLiteral("AUT"), QStringLiteral("Austria"), 16);
const ScriptInfo latin(QStringLiteral("Latn"), QStringLiteral("Latin"), 7);

// The copy is made without a parent, so the returned pointer is its sole owner. With a parent,
// both the parent and the pointer would try to delete it.
std::unique_ptr<TagItem> cloneOf(const TagItem &item)
{
    return std::unique_ptr<TagItem>(item.clone(nullptr));
}

// Only number, address and kind are set; the other fields keep their defaults. A lead-out built
// with the default kind counts as audio here, whereas parsed tables below mostly report it as
// data.
DiscTocTrack track(int number, quint32 address, bool audio = true)
{
    DiscTocTrack t;
    t.number = number;
    t.address = address;
    t.isAudio = audio;
    return t;
}

// Derives the last track from the highest track number in the list, while the first track is fixed
// at 1 even if the list starts higher. Tracks 5 and 6 give a range of 1 to 6, and an empty list
// gives 1 to 0. The tracks are stored in the order given, without sorting.
std::unique_ptr<DiscTocTagItem> toc(const QList<DiscTocTrack> &tracks, quint64 discId = 0)
{
    auto item = std::make_unique<DiscTocTagItem>();
    item->firstTrack = 1;
    item->lastTrack = 0;
    for (const DiscTocTrack &t : tracks) {
        // The lead-out has a number of its own, 170 in the tables below, which would otherwise win
        // the maximum and become the last track.
        if (t.number != DiscTocTagItem::LeadOutTrack)
            item->lastTrack = std::max(item->lastTrack, t.number);
    }
    item->tracks = tracks;
    item->discId = discId;
    return item;
}

// A binary table: length, first, last, then 8 bytes per descriptor.
QByteArray binaryToc(int first, int last, const QList<QByteArray> &descriptors, int lengthDelta = 0)
{
    QByteArray body;
    body.append(char(first)).append(char(last));
    for (const QByteArray &d : descriptors)
        body.append(d);
    // The length counts the first and last bytes and the descriptors but not its own two bytes:
    // one descriptor gives 2 + 8 = 10, two give 18. A delta other than 0 makes the field disagree
    // with the data, for the tests of refused tables.
    const int length = body.size() + lengthDelta;
    // The length is written with its high byte first, in the same byte order as the addresses.
    return QByteArray(1, char(length >> 8)) + QByteArray(1, char(length & 0xFF)) + body;
}

// The high half of the flags byte is the ADR and the low half holds the control bits. The default
// 0x10 is therefore ADR 1 with no control bit set, which reads as an audio track; 0x14 sets the
// data bit.
QByteArray descriptor(int number, quint32 address, int flags = 0x10, int reserved1 = 0, int reserved2 = 0)
{
    QByteArray d;
    d.append(char(reserved1)).append(char(flags)).append(char(number)).append(char(reserved2));
    // Writes the address from the highest byte down, so 0x4000 becomes 00 00 40 00.
    for (int shift = 24; shift >= 0; shift -= 8)
        d.append(char((address >> shift) & 0xFF));
    return d;
}

// "number:address:a|d" per track, in list order.
QString describeTracks(const DiscTocTagItem &item)
{
    QStringList parts;
    // The number is decimal but the address is hexadecimal without a prefix, so track 1 at 0x96
    // appears as "1:96:a". List order is kept, which lets a comparison of the summary also check
    // sorting.
    for (const DiscTocTrack &t : item.tracks)
        parts.append(
            QStringLiteral("%1:%2:%3").arg(t.number).arg(t.address, 0, 16).arg(t.isAudio ? "a" : "d"));
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Qt Test calls the private slots as tests. Before a slot runs, it calls the slot of the same name
// with the suffix _data, if there is one, and the test then reads its row with QFETCH. Column
// names and types in such a pair must therefore match.
class TestItemClasses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Numbers out of range are accepted and moved to the nearest end, and NaN is accepted as 0.
    // Only input without a number is refused, and those rows expect the starting value of 0.5.
    void ratingFromVariant_data()
    {
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("stored");
        QTest::newRow("above 1") << QVariant(1.5) << true << 1.0;
        QTest::newRow("negative") << QVariant(-0.2) << true << 0.0;
        QTest::newRow("NaN") << QVariant(qQNaN()) << true << 0.0;
        QTest::newRow("text") << QVariant(QStringLiteral("0.4")) << true << 0.4;
        QTest::newRow("text without number") << QVariant(QStringLiteral("high")) << false << 0.5;
        QTest::newRow("invalid variant") << QVariant() << false << 0.5;
    }
    void ratingFromVariant()
    {
        QFETCH(QVariant, input);
        QFETCH(bool, accepted);
        QFETCH(double, stored);
        // No accepted row stores 0.5, so finding it afterwards proves that a refused conversion
        // left the rating alone.
        RatingTagItem rating(0.5);
        QCOMPARE(rating.fromVariant(input), accepted);
        QCOMPARE(rating.value, stored);
    }

    void ratingKeepsConstructedValue()
    {
        // Only the conversion clamps: a rating built with 2.0 keeps it and shows it.
        RatingTagItem rating(2.0);
        QCOMPARE(rating.value, 2.0);
        QCOMPARE(rating.toString(), QStringLiteral("2.00"));
        QVERIFY(!rating.isEmpty());
        // NaN compares unequal to itself, so an item holding it is not even equal to itself.
        RatingTagItem nan(qQNaN());
        QVERIFY(!nan.equals(&nan));
        // The values 1.0 and true would match as numbers, so it is the differing item type that
        // makes these unequal. The new item gets a parent and is deleted together with it at the
        // end of the test.
        QVERIFY(!RatingTagItem(1.0).equals(new PartOfCompilationTagItem(true, &nan)));
    }

    // The scales of the formats: a rating set by stars reads back with the same stars,
    // every stored value reads and writes back as itself, and values outside 0 to 1 go to
    // the nearest end.
    void ratingOnScale_data()
    {
        // The steps are one fewer than the stored values, because the scale starts at 1: the range
        // 1 to 99 has 98 steps, and step 0 stands for the stored 1.
        QTest::addColumn<int>("steps");
        QTest::newRow("Vorbis comment, 1 to 5") << 4;
        QTest::newRow("ASF, 1 to 99") << 98;
        QTest::newRow("MP4, 1 to 100") << 99;
        QTest::newRow("ID3v2 popularimeter, 1 to 255") << 254;
    }
    void ratingOnScale()
    {
        QFETCH(int, steps);
        for (int stars = 1; stars <= 5; ++stars) {
            // Stars 1 to 5 map to 0, 0.25, 0.5, 0.75 and 1, and the reading side cuts off the
            // fraction. Two stars on 98 steps are 24.5: step 24 would read as int(0.98) + 1 = 1
            // star, so the result has to be 25, which reads as int(1.02) + 1 = 2.
            const int n = FloatingPointTagItem::ratingOnScale((stars - 1) / 4.0, steps);
            QCOMPARE(int(4 * (double(n) / steps)) + 1, stars);
        }
        // Dividing a step by the scale can give a value slightly below the exact quotient. Cutting
        // off instead of rounding could then lose a step each time a file is read and written.
        for (int n = 0; n <= steps; ++n)
            QCOMPARE(FloatingPointTagItem::ratingOnScale(double(n) / steps, steps), n);
        QCOMPARE(FloatingPointTagItem::ratingOnScale(2.0, steps), steps);
        QCOMPARE(FloatingPointTagItem::ratingOnScale(-0.5, steps), 0);
        // NaN fails ordinary range comparisons and cannot be converted to an integer meaningfully,
        // so it needs its own expected result, the lowest step.
        QCOMPARE(FloatingPointTagItem::ratingOnScale(qQNaN(), steps), 0);
        // Between the quarters the nearest value that shows the same stars.
        const int n = FloatingPointTagItem::ratingOnScale(0.7, steps);
        // 0.7 is 2.8 quarters, which shows as three stars. On 4 steps the plain nearest step would
        // be 3, which shows as four stars, so the result must be step 2.
        QCOMPARE(int(4 * (double(n) / steps)), 2);
        // The tolerance is a whole step rather than half of one, because keeping the stars can
        // rule out the nearest step: on 4 steps 0.7 becomes 0.5, which is off by 0.2 with a step
        // of 0.25.
        QVERIFY(qAbs(double(n) / steps - 0.7) <= 1.0 / steps);
    }

    // The owner of a rating goes with every copy: an edited copy keeps it.
    void ratingOwnerCopied()
    {
        RatingTagItem rating(0.5);
        rating.owner = QStringLiteral("player@example.org");
        std::unique_ptr<TagItem> copy(rating.clone());
        // The edit goes through the conversion, so this also shows that a new value does not reset
        // the owner.
        QVERIFY(copy->fromVariant(0.75));
        QCOMPARE(static_cast<FloatingPointTagItem *>(copy.get())->owner, rating.owner);
    }

    void booleanFromVariant_data()
    {
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("stored");
        // Every row starts from true, so a false "stored" shows a change and a true one none.
        QTest::newRow("bool false") << QVariant(false) << true << false;
        // Surrounding spaces and letter case do not matter for the accepted words.
        QTest::newRow("Yes with spaces") << QVariant(QStringLiteral("  Yes ")) << true << true;
        QTest::newRow("OFF") << QVariant(QStringLiteral("OFF")) << true << false;
        QTest::newRow("0") << QVariant(QStringLiteral("0")) << true << false;
        // Abbreviations are refused, as is the integer 0 in the next row, although the text "0" is
        // accepted. The conversion thus does not follow the general rules by which QVariant turns
        // numbers into booleans.
        QTest::newRow("single letter n") << QVariant(QStringLiteral("n")) << false << true;
        QTest::newRow("integer 0") << QVariant(0) << false << true;
        QTest::newRow("empty text") << QVariant(QString()) << false << true;
    }
    void booleanFromVariant()
    {
        QFETCH(QVariant, input);
        QFETCH(bool, accepted);
        QFETCH(bool, stored);
        IsPodcastTagItem item(true);
        QCOMPARE(item.fromVariant(input), accepted);
        QCOMPARE(item.value, stored);
    }

    void booleanDisplayTextIsCapitalised()
    {
        // The word goes into the text table in lower case, so the capital letter in the expected
        // text can only come from the item's own display code.
        TextTable::table().insert(BooleanNoTextId, QStringLiteral("no"));
        ExplicitContentTagItem no(false);
        QCOMPARE(no.toString(), QStringLiteral("No"));
        // The data format gives the stored digit and does not use the text table, so it stays the
        // same whatever words the table holds.
        QCOMPARE(no.toString(QStringLiteral("[data]")), QStringLiteral("0"));
    }

    // Each row names an item type, a format and the expected text. The word "value" is a marker
    // for reading the item's value field and is not passed as a format. Format names are case
    // sensitive, and an unsupported one gives a null text.
    void codedItemTexts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        const int language = LanguageTagItem::Type;
        const int country = ReleaseCountryTagItem::Type;
        const int script = ScriptTagItem::Type;
        QTest::newRow("language value") << language << "value"
                                        << "fra";
        QTest::newRow("language display") << language << ""
                                          << "French";
        QTest::newRow("language 639-1") << language << "ISO_639_1"
                                        << "fr";
        QTest::newRow("language 639-2/B") << language << "ISO_639_2_B"
                                          << "fre";
        QTest::newRow("language 639-2/T") << language << "ISO_639_2_T"
                                          << "fra";
        // Unlike the boolean items, these have no text for the data format; the stored code is
        // available through the value field.
        QTest::newRow("language data") << language << "[data]" << QString();
        QTest::newRow("language lower-case format") << language << "iso_639_1" << QString();
        QTest::newRow("language country format") << language << "ISO_3166_1_A2" << QString();
        QTest::newRow("country value") << country << "value"
                                       << "AT";
        QTest::newRow("country display") << country << ""
                                         << "Austria";
        QTest::newRow("country alpha-3") << country << "ISO_3166_1_A3"
                                         << "AUT";
        QTest::newRow("country alpha-3 lower case") << country << "iso_3166_1_a3" << QString();
        QTest::newRow("script value") << script << "value"
                                      << "Latn";
        QTest::newRow("script display") << script << ""
                                        << "Latin";
        QTest::newRow("script 15924") << script << "ISO_15924"
                                      << "Latn";
        QTest::newRow("script data") << script << "[data]" << QString();
    }
    void codedItemTexts()
    {
        QFETCH(int, type);
        QFETCH(QString, format);
        QFETCH(QString, text);
        std::unique_ptr<StringTagItem> item;
        if (type == LanguageTagItem::Type)
            item = std::make_unique<LanguageTagItem>(french);
        else if (type == ReleaseCountryTagItem::Type)
            item = std::make_unique<ReleaseCountryTagItem>(austria);
        else
            item = std::make_unique<ScriptTagItem>(latin);
        const QString result = format == QLatin1String("value") ? item->value : item->toString(format);
        QCOMPARE(result, text);
        // QCOMPARE treats a null and an empty QString as equal, so null needs a check of its own
        // to show that a format is unsupported.
        QCOMPARE(result.isNull(), text.isNull());
    }

    void codedItemFromVariant_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        const int language = LanguageTagItem::Type;
        const int country = ReleaseCountryTagItem::Type;
        const int script = ScriptTagItem::Type;
        // The value written is the record's code: an edit that kept the old record would be
        // saved as the old language.
        QTest::newRow("language 639-2/T") << language << "deu" << true << "deu"
                                          << "German";
        // Either three-letter code finds the same record, and the item then takes its
        // terminological code as the value: "ger" goes in and "deu" is stored.
        QTest::newRow("language 639-2/B") << language << "ger" << true << "deu"
                                          << "German";
        QTest::newRow("language 639-1") << language << "de" << true << "deu"
                                        << "German";
        // A refused code leaves both value and name as they were, so this row expects the French
        // record the test starts with. The unknown country and script rows follow the same rule.
        QTest::newRow("language unknown") << language << "qqq" << false << "fra"
                                          << "French";
        // Empty text is not treated as an unknown code: it is accepted and clears the record,
        // leaving value and name empty.
        QTest::newRow("language cleared") << language << "" << true << ""
                                          << "";
        QTest::newRow("country lower case") << country << "at" << true << "AT"
                                            << "Austria";
        QTest::newRow("country unknown") << country << "Q1" << false << "FR"
                                         << "France";
        QTest::newRow("script") << script << "Cyrl" << true << "Cyrl"
                                << "Cyrillic";
        QTest::newRow("script unknown") << script << "Qqqq" << false << "Latn"
                                        << "Latin";
    }
    void codedItemFromVariant()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, value);
        QFETCH(QString, name);
        // Codes are looked up in the tables of the core package.
        static const bool mounted = QResource::registerResource(
            QCoreApplication::applicationDirPath() + "/libcore.rcc", QStringLiteral(":/libcore"));
        // The static variable registers the package once, on the first row, and later rows reuse
        // the result. The package has to lie beside the test executable. Checking this first keeps
        // a missing package from showing up as wrong codes further down.
        QVERIFY(mounted);
        std::unique_ptr<StringTagItem> item;
        if (type == LanguageTagItem::Type)
            item = std::make_unique<LanguageTagItem>(languageByCode(QStringLiteral("fra")));
        else if (type == ReleaseCountryTagItem::Type)
            item = std::make_unique<ReleaseCountryTagItem>(countryByCode(QStringLiteral("FR")));
        else
            item = std::make_unique<ScriptTagItem>(scriptByCode(QStringLiteral("Latn")));
        QCOMPARE(item->fromVariant(text), accepted);
        QCOMPARE(item->value, value);
        QCOMPARE(item->toString(), name);
        // A copy is made from the record, so it must carry the edit too.
        auto copy = cloneOf(*item);
        QCOMPARE(static_cast<StringTagItem *>(copy.get())->value, value);
        QVERIFY(item->equals(copy.get()));
    }

    void codedItemEqualityAndSimilarity()
    {
        LanguageTagItem a(english);
        LanguageTagItem b(english);
        QVERIFY(a.equals(&b));
        // Similarity compares the value (a code) with the other's display text (a name).
        QVERIFY(!a.isSimilar(&b));
        // The temporary lives until the end of the full expression, so the pointer taken from it
        // stays valid while equals runs. The same form is used for other one-off comparisons in
        // these tests.
        QVERIFY(!a.equals(&*std::make_unique<LanguageTagItem>(french)));
        // The comment's text is the same "eng" as the language's value, so only the item type
        // tells them apart.
        QVERIFY(!a.equals(&*std::make_unique<CommentTagItem>(QStringLiteral("eng"), QString())));

        // A record whose name is its code is similar to itself.
        const ScriptInfo coded(QStringLiteral("Zyyy"), QStringLiteral("Zyyy"), 0);
        QVERIFY(ScriptTagItem(coded).isSimilar(&*std::make_unique<ScriptTagItem>(coded)));

        // The braces matter: with parentheses the line would declare a function that returns a
        // LanguageTagItem.
        LanguageTagItem empty{LanguageInfo()};
        QVERIFY(empty.isEmpty());
        QVERIFY(empty.toString().isEmpty());
    }

    void commentAndLyrics()
    {
        CommentTagItem en(QStringLiteral("Fine"), QStringLiteral("note"), english);
        CommentTagItem fr(QStringLiteral("Fine"), QStringLiteral("note"), french);
        CommentTagItem otherDescription(QStringLiteral("Fine"), QStringLiteral("remark"), english);
        // Language takes no part in equality but the description does. A copy that lost its
        // language would still be equal to its source, which is why the tests read the language of
        // each copy directly.
        QVERIFY(en.equals(&fr));
        QVERIFY(!en.equals(&otherDescription));
        auto copy = cloneOf(fr);
        const auto *comment = static_cast<const CommentTagItem *>(copy.get());
        QCOMPARE(comment->language.iso639_2T, QStringLiteral("fra"));
        QCOMPARE(comment->description, QStringLiteral("note"));
        // Text made only of spaces counts as empty, even with a description and a language
        // present.
        QVERIFY(CommentTagItem(QStringLiteral("  "), QStringLiteral("note"), english).isEmpty());

        LyricsTagItem lyrics(QStringLiteral("Fine"), QStringLiteral("note"), english);
        // Text, description and language are all the same here, so the item type alone decides.
        QVERIFY(!lyrics.equals(&en));
        auto lyricsCopy = cloneOf(lyrics);
        QCOMPARE(static_cast<const LyricsTagItem *>(lyricsCopy.get())->language.name,
                 QStringLiteral("English"));
        QVERIFY(lyricsCopy->equals(&lyrics));
    }

    void synchronizedLyricsText_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("text");
        QTest::newRow("two lines") << QStringList{"first", "second"} << "first\nsecond";
        // Joined by newlines these lines are "\n a\nb \n"; the expected text has lost the
        // whitespace at both ends but keeps the break between the lines.
        QTest::newRow("blank lines around") << QStringList{"", " a", "b ", ""} << "a\nb";
        QTest::newRow("all empty") << QStringList{"", ""} << "";
        QTest::newRow("none") << QStringList() << "";
    }
    void synchronizedLyricsText()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, text);
        QList<SynchronizedLyricsLine> timed;
        int time = 0;
        // The time advances before it is stored, so the first line is at 1000 and the second at
        // 2000.
        for (const QString &line : lines)
            timed.append({line, time += 1000});
        SynchronizedLyricsTagItem item(english, QString(), 1, timed);
        QCOMPARE(item.toString(), text);
        QCOMPARE(item.toString(QStringLiteral("[data]")), text);
        // Whether the item is empty depends on the list of lines and not on the text: two blank
        // lines show no text, yet the item is not empty.
        QCOMPARE(item.isEmpty(), lines.isEmpty());
    }

    // Only the language may differ between equal items. The number after the description, the time
    // of a line and the order of the lines each make two items unequal, and each is varied here on
    // its own.
    void synchronizedLyricsEquality()
    {
        const QList<SynchronizedLyricsLine> lines{{QStringLiteral("first"), 1000},
                                                  {QStringLiteral("second"), 2500}};
        SynchronizedLyricsTagItem en(english, QStringLiteral("d"), 1, lines);
        QVERIFY(
            en.equals(&*std::make_unique<SynchronizedLyricsTagItem>(french, QStringLiteral("d"), 1, lines)));
        QVERIFY(!en.equals(
            &*std::make_unique<SynchronizedLyricsTagItem>(english, QStringLiteral("d"), 2, lines)));
        QList<SynchronizedLyricsLine> retimed = lines;
        retimed[1].time = 2600;
        QVERIFY(!en.equals(
            &*std::make_unique<SynchronizedLyricsTagItem>(english, QStringLiteral("d"), 1, retimed)));
        const QList<SynchronizedLyricsLine> reversed{lines.at(1), lines.at(0)};
        QVERIFY(!en.equals(
            &*std::make_unique<SynchronizedLyricsTagItem>(english, QStringLiteral("d"), 1, reversed)));

        auto copy = cloneOf(en);
        QVERIFY(copy->equals(&en));
        QCOMPARE(static_cast<const SynchronizedLyricsTagItem *>(copy.get())->language.iso639_1,
                 QStringLiteral("en"));
        // Timed lines cannot be set from plain text, so the conversion is refused and the lines
        // stay as they were.
        QVERIFY(!en.fromVariant(QStringLiteral("x")));
        QCOMPARE(en.lines, lines);
        QCOMPARE(SynchronizedLyricsTagItem().contentType, 1);
    }

    // Events are compared in list order, so the same two events swapped are unequal. An item
    // without events has a null text, and conversion from a variant is refused.
    void eventTiming()
    {
        EventTimingTagItem none;
        QVERIFY(none.isEmpty());
        QVERIFY(none.toString().isNull());
        EventTimingTagItem events({{2, 100}, {3, 200}});
        QVERIFY(
            !events.equals(&*std::make_unique<EventTimingTagItem>(QList<TimedEvent>{{3, 200}, {2, 100}})));
        QVERIFY(cloneOf(events)->equals(&events));
        QVERIFY(!events.fromVariant(QVariant(1)));
    }

    // Covers three text forms. The first gives the audio track count, their addresses and the end
    // of the audio in hexadecimal; the second adds the data tracks. The third gives the disc id in
    // hexadecimal, then the lead-out, the count of all tracks and their addresses in decimal.
    void discTocTextForms_data()
    {
        QTest::addColumn<QList<DiscTocTrack>>("tracks");
        QTest::addColumn<quint64>("discId");
        QTest::addColumn<QString>("hexList");
        QTest::addColumn<QString>("withDataTracks");
        QTest::addColumn<QString>("discIdList");
        const int leadOut = DiscTocTagItem::LeadOutTrack;
        QTest::newRow("two audio tracks")
            << QList<DiscTocTrack>{track(1, 0), track(2, 0x4000), track(leadOut, 0x9000)} << quint64(0x1A2B)
            << "2+0+4000+9000"
            << "2+0+4000+9000"
            << "1a2b+36864+2+0+16384";
        // The audio ends where the data track begins, so the first form closes with 500 instead of
        // the lead-out 900. The disc id form counts all three tracks and writes 0x900 as 2304.
        QTest::newRow("enhanced CD") << QList<DiscTocTrack>{track(1, 0), track(2, 0x100),
                                                            track(3, 0x500, false), track(leadOut, 0x900)}
                                     << quint64(0) << "2+0+100+500"
                                     << "2+0+100+500+900"
                                     << "0+2304+3+0+256+1280";
        // A data track ahead of the audio would break the run of audio addresses, so the second
        // form puts it at the end with an X: "X50". The count stays at 2, the number of audio
        // tracks.
        QTest::newRow("data track before the audio")
            << QList<DiscTocTrack>{track(1, 0x50, false), track(2, 0x60), track(3, 0x100),
                                   track(4, 0x500, false), track(leadOut, 0x900)}
            << quint64(0) << "2+60+100+500"
            << "2+60+100+500+900+X50"
            << "0+2304+4+80+96+256+1280";
        // Without a lead-out each form behaves differently: the first ends with ffffffff, the
        // second leaves the end out, and the third writes 0 in its place.
        QTest::newRow("no lead-out, no data")
            << QList<DiscTocTrack>{track(1, 0), track(2, 0x4000)} << quint64(0) << "2+0+4000+ffffffff"
            << "2+0+4000"
            << "0+0+2+0+16384";
        QTest::newRow("empty") << QList<DiscTocTrack>() << quint64(7) << QString() << QString() << QString();
    }
    void discTocTextForms()
    {
        QFETCH(QList<DiscTocTrack>, tracks);
        QFETCH(quint64, discId);
        QFETCH(QString, hexList);
        QFETCH(QString, withDataTracks);
        QFETCH(QString, discIdList);
        auto item = toc(tracks, discId);
        QCOMPARE(item->toText(DiscTocTextForm::HexTrackList), hexList);
        QCOMPARE(item->toText(DiscTocTextForm::HexTrackListWithDataTracks), withDataTracks);
        QCOMPARE(item->toText(DiscTocTextForm::DiscIdTrackList), discIdList);
        // The numbers 3 and -1 name no form and give a null text instead of an exception.
        QVERIFY(item->toText(3).isNull());
        QVERIFY(item->toText(-1).isNull());
    }

    void discTocParseText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tracks"); // empty: the parser fails
        QTest::addColumn<quint64>("discId");
        QTest::newRow("hex list") << "2+0+4000+9000"
                                  << "1:0:a 2:4000:a 170:9000:d" << quint64(0);
        // The count says how many unmarked addresses are audio. With a count of 1 only address 0
        // is, so 4000 becomes a data track; the highest address becomes the lead-out.
        QTest::newRow("count below the entries") << "1+0+4000+9000"
                                                 << "1:0:a 2:4000:d 170:9000:d" << quint64(0);
        // Tracks are numbered by address and not by position in the text, so the marked 500
        // becomes track 3, after 100. A marked address does not use up the count, so 0 and 100 are
        // both audio.
        QTest::newRow("data track marked") << " 2+0+X500+100+900 "
                                           << "1:0:a 2:100:a 3:500:d 170:900:d" << quint64(0);
        QTest::newRow("lower-case data mark") << "2+0+x 50+100+900"
                                              << "1:0:a 2:50:d 3:100:a 170:900:d" << quint64(0);
        // Address 0 appears twice and gives one track, with the data mark of the later entry. The
        // mark does not use up the count of 2, so 900 is the second counted address and the
        // lead-out comes out as audio.
        QTest::newRow("repeated address takes the last kind") << "2+0+X0+900"
                                                              << "1:0:d 170:900:a" << quint64(0);
        // The count is hexadecimal, as the addresses are: B stands for eleven tracks, and the
        // twelfth address is the lead-out.
        QTest::newRow("eleven tracks")
            << "B+0+10+20+30+40+50+60+70+80+90+A0+B0"
            << "1:0:a 2:10:a 3:20:a 4:30:a 5:40:a 6:50:a 7:60:a 8:70:a 9:80:a 10:90:a "
               "11:a0:a 170:b0:d"
            << quint64(0);
        QTest::newRow("disc id") << "1a2b+36864+2+0+16384"
                                 << "1:0:a 2:4000:a 170:9000:d" << quint64(0x1A2B);
        // Only the id is hexadecimal in this form: "100" gives 0x100, while the lead-out "900" is
        // decimal and appears as 384 in the hexadecimal summary.
        QTest::newRow("disc id 100") << "100+900+1+0"
                                     << "1:0:a 170:384:d" << quint64(0x100);
        QTest::newRow("disc id 0") << "0+900+1+0"
                                   << "1:0:a 170:384:d" << quint64(0);
        QTest::newRow("empty last part") << "2+0+4000+" << QString() << quint64(0);
        QTest::newRow("no number first") << "zz+0+4000" << QString() << quint64(0);
        QTest::newRow("disc id with two parts") << "1a2b+36864" << QString() << quint64(0);
        QTest::newRow("disc id count no number") << "1a2b+36864+x+0" << QString() << quint64(0);
        // Addresses in the disc id form are decimal, so "a0" makes the whole text unreadable.
        QTest::newRow("decimal list with hex digit") << "1a2b+36864+1+a0" << QString() << quint64(0);
        QTest::newRow("count alone") << "5" << QString() << quint64(0);
    }
    void discTocParseText()
    {
        QFETCH(QString, text);
        QFETCH(QString, tracks);
        QFETCH(quint64, discId);
        QObject parent;
        CollectingLogger logger;
        if (tracks.isEmpty()) {
            try {
                DiscTocTagItem::parseText(text, &parent);
                QFAIL("accepted");
            } catch (const Exception &e) {
                // The parser itself only throws: code 0, not marked as logged, and no message.
                // Reporting is left to the callers fromText and fromBinary, which log a warning
                // first.
                QCOMPARE(e.code, 0u);
                QVERIFY(!e.logged);
            }
            // A failed parse must not leave a half-filled item behind as a child of the parent.
            QVERIFY(parent.children().isEmpty());
            QVERIFY(logger.codes.isEmpty());
            return;
        }
        // The parent owns the item and deletes it at the end of the test, so the plain pointer
        // needs no delete.
        DiscTocTagItem *item = DiscTocTagItem::parseText(text, &parent);
        QCOMPARE(item->parent(), &parent);
        QCOMPARE(describeTracks(*item), tracks);
        QCOMPARE(item->discId, discId);
        QCOMPARE(item->firstTrack, 1);
        // The list also holds the lead-out, so it has one entry more than there are tracks.
        QCOMPARE(item->lastTrack, int(item->tracks.size()) - 1);
    }

    void discTocBinaryRoundTrip()
    {
        // Flags, reserved bytes and ADR survive; the tracks come back sorted by number.
        const QByteArray bytes = binaryToc(1, 2,
                                           {descriptor(2, 0x4000, 0x1B, 0x12, 0x34),
                                            descriptor(170, 0x9000, 0x14), descriptor(1, 0x96, 0x22)});
        std::unique_ptr<DiscTocTagItem> item(DiscTocTagItem::parseBinary(bytes));
        QCOMPARE(describeTracks(*item), QStringLiteral("1:96:a 2:4000:a 170:9000:d"));
        const DiscTocTrack &second = item->tracks.at(1);
        // The flags 0x1B split into ADR 1 and control bits 0xB: 8 for four channels, 2 for copying
        // permitted and 1 for pre-emphasis. The 4 that would mark data is not set, so the track is
        // audio.
        QCOMPARE(second.adr, 1);
        QCOMPARE(second.channels, 4);
        QVERIFY(second.copyPermitted);
        QVERIFY(second.preEmphasis);
        QCOMPARE(second.reserved1, 0x12);
        QCOMPARE(second.reserved2, 0x34);
        QCOMPARE(item->tracks.at(0).adr, 2);
        QVERIFY(item->tracks.at(0).copyPermitted);
        const QByteArray sorted =
            binaryToc(1, 2,
                      {descriptor(1, 0x96, 0x22), descriptor(2, 0x4000, 0x1B, 0x12, 0x34),
                       descriptor(170, 0x9000, 0x14)});
        // The descriptors were read in the order 2, 170, 1 and are written by number, so the
        // output is compared with a sorted table and not with the input.
        QCOMPARE(item->toBinary(), sorted);
        // An empty item gives no bytes at all, not a header without descriptors.
        QVERIFY(DiscTocTagItem().toBinary().isEmpty());
    }

    // Most rows start from a table with track 1 and a lead-out and spoil one thing, so that each
    // check of the parser is reached by itself.
    void discTocBinaryRejected_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one byte") << QByteArray(1, '\0');
        QTest::newRow("length past the data")
            << binaryToc(1, 1, {descriptor(1, 0), descriptor(170, 0x900)}, 1);
        QTest::newRow("length short of the data")
            << binaryToc(1, 1, {descriptor(1, 0), descriptor(170, 0x900)}, -1);
        // The length is correct here, 2 + 8 = 10, but a single descriptor is too few for a table.
        QTest::newRow("length 10") << binaryToc(1, 1, {descriptor(1, 0)});
        QTest::newRow("last below first") << binaryToc(2, 1, {descriptor(170, 0x900), descriptor(2, 0)});
        // The length field matches the data, 2 + 16 + 4 = 22, so only the leftover four bytes,
        // half a descriptor, make the table unreadable.
        QTest::newRow("ends inside a descriptor")
            << binaryToc(1, 1, {descriptor(1, 0), descriptor(170, 0x900), QByteArray(4, '\0')});
        QTest::newRow("track outside first..last")
            << binaryToc(1, 1, {descriptor(1, 0), descriptor(2, 0x900)});
    }
    // Runs both entry points on the same bytes. parseBinary throws without logging; fromBinary
    // also tries the bytes as text, and when that fails too it logs a warning and throws.
    void discTocBinaryRejected()
    {
        QFETCH(QByteArray, bytes);
        CollectingLogger logger;
        QVERIFY_THROWS_EXCEPTION(Exception, DiscTocTagItem::parseBinary(bytes));
        QVERIFY(logger.codes.isEmpty());
        QObject parent;
        try {
            DiscTocTagItem::fromBinary(bytes, &parent);
            QFAIL("accepted");
        } catch (const Exception &e) {
            QCOMPARE(e.code, 0u);
        }
        QVERIFY(parent.children().isEmpty());
        QVERIFY(logger.codes.contains(DiscTocUnreadableBinaryTextId));
        // The warning shows the bytes as hexadecimal digits after "0x". Comparing only the first
        // four bytes keeps the check valid for each row, including the one with a single byte.
        QVERIFY(logger.arguments.constLast().value(0).toString().startsWith(
            QStringLiteral("0x") + QString::fromLatin1(bytes.left(4).toHex())));
    }

    void discTocFromBinaryFallsBackToText()
    {
        QObject parent;
        // The size is given because the plain constructor would stop at the zero byte: 13
        // characters, the zero and 4 more make 18. Read as a binary length, "2+" is 0x322B, or
        // 12843, which does not fit the data, so the bytes are taken as text up to the zero.
        DiscTocTagItem *item = DiscTocTagItem::fromBinary(QByteArray("2+0+4000+9000\0junk", 18), &parent);
        QCOMPARE(item->parent(), &parent);
        QCOMPARE(describeTracks(*item), QStringLiteral("1:0:a 2:4000:a 170:9000:d"));
        // No bytes at all are not an error: the result is an empty item.
        QVERIFY(DiscTocTagItem::fromBinary(QByteArray(), &parent)->isEmpty());
    }

    void discTocWarningArgumentIsCut()
    {
        CollectingLogger logger;
        // A length of 0xEEEE cannot match 100 bytes, and the bytes are no number as text either,
        // so both readings fail.
        const QByteArray bytes(100, '\xEE');
        QVERIFY_THROWS_EXCEPTION(Exception, DiscTocTagItem::fromBinary(bytes));
        const int warning = logger.codes.indexOf(DiscTocUnreadableBinaryTextId);
        QVERIFY(warning >= 0);
        // The argument shows at most 64 bytes, here 128 digits, and then three dots, so that a
        // large damaged value does not flood the log.
        QCOMPARE(logger.arguments.at(warning).value(0).toString(),
                 QStringLiteral("0x") + QStringLiteral("ee").repeated(64) + QStringLiteral("..."));
    }

    // Empty text gives an empty item without a message. Unreadable text gives exactly one message,
    // with the text as its argument, before the exception.
    void discTocFromText()
    {
        CollectingLogger logger;
        std::unique_ptr<DiscTocTagItem> empty(DiscTocTagItem::fromText(QString()));
        QVERIFY(empty->isEmpty());
        QVERIFY(logger.codes.isEmpty());
        QVERIFY_THROWS_EXCEPTION(Exception, DiscTocTagItem::fromText(QStringLiteral("2+0+")));
        QCOMPARE(logger.codes, QList<quint32>{DiscTocUnreadableTextTextId});
        QCOMPARE(logger.arguments.at(0), QVariantList{QStringLiteral("2+0+")});
    }

    void discTocEqualityAndCopy()
    {
        auto item = toc({track(1, 0), track(2, 0x4000), track(170, 0x9000)}, 0x1A2B);
        auto other = toc({track(1, 0), track(2, 0x4000), track(170, 0x9000)}, 0x55);
        // ADR, channels, the copy flag, the reserved bytes and the disc id all differ now, and the
        // items must still be equal. Only the change from audio to data further down makes them
        // unequal.
        other->tracks[0].adr = 3;
        other->tracks[0].channels = 4;
        other->tracks[0].copyPermitted = true;
        other->tracks[1].reserved1 = 9;
        QVERIFY(item->equals(other.get()));
        other->tracks[1].isAudio = false;
        QVERIFY(!item->equals(other.get()));

        // The copy keeps the disc id.
        auto copy = cloneOf(*item);
        QVERIFY(copy->equals(item.get()));
        // Equality ignores the disc id, so the copy's id has to be compared on its own.
        QCOMPARE(static_cast<const DiscTocTagItem *>(copy.get())->discId, quint64(0x1A2B));
        QCOMPARE(copy->toString(), QString());
    }

    void discTocCopyOfTableTheBinaryFormCannotHold()
    {
        // One track and no lead-out: its binary form is too short for the binary parser,
        // yet the copy must hold the same track.
        auto single = toc({track(1, 0x96)});
        QVERIFY_THROWS_EXCEPTION(Exception, DiscTocTagItem::parseBinary(single->toBinary()));
        // The logger starts only now, so that it hears nothing but the copying, which must not try
        // a parse that fails and warns.
        CollectingLogger logger;
        auto copy = cloneOf(*single);
        QVERIFY(!copy->isEmpty());
        QVERIFY(copy->equals(single.get()));
        QVERIFY(logger.codes.isEmpty());
        // Parsed from text: ordered by address, which the copy keeps.
        std::unique_ptr<DiscTocTagItem> parsed(DiscTocTagItem::parseText(QStringLiteral("3+0+X10+20+30+40")));
        auto parsedCopy = cloneOf(*parsed);
        QCOMPARE(describeTracks(*static_cast<DiscTocTagItem *>(parsedCopy.get())), describeTracks(*parsed));
    }

    void discTocTrackDuration_data()
    {
        QTest::addColumn<QList<DiscTocTrack>>("tracks");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("duration");
        // Addresses count frames, 75 to the second, and durations are in milliseconds: 150 frames
        // are 2000. The result -1 means that no duration can be given.
        const QList<DiscTocTrack> disc{track(1, 0), track(2, 150), track(3, 300, false), track(170, 1000)};
        QTest::newRow("150 frames") << disc << 1 << 2000;
        // The next entry ends a track whatever its kind, so the data track at 300 closes track 2.
        QTest::newRow("before a data track") << disc << 2 << 2000;
        QTest::newRow("data track") << disc << 3 << -1;
        QTest::newRow("lead-out") << disc << 170 << -1;
        QTest::newRow("unknown number") << disc << 9 << -1;
        // After the last track the lead-out serves as the end: 225 - 150 = 75 frames, or 1000 ms.
        QTest::newRow("last audio before lead-out")
            << QList<DiscTocTrack>{track(1, 0), track(2, 150), track(170, 225)} << 2 << 1000;
        // The end must come from the next number. Track 2 is absent, and track 3 is not used in
        // its place.
        QTest::newRow("gap in the numbers") << QList<DiscTocTrack>{track(1, 0), track(3, 150)} << 1 << -1;
        // Track 5 stands first in the list, so its position cannot be worked out from its number.
        QTest::newRow("found by search") << QList<DiscTocTrack>{track(5, 0), track(6, 75)} << 5 << 1000;
        // The addresses are unsigned, so 150 - 300 would wrap round to a huge length; the result
        // must be -1.
        QTest::newRow("next address before this one")
            << QList<DiscTocTrack>{track(1, 300), track(2, 150), track(170, 600)} << 1 << -1;
        // 4294967295 frames are about 57 thousand million milliseconds, far more than an int can
        // hold.
        QTest::newRow("longest difference")
            << QList<DiscTocTrack>{track(1, 0), track(170, 0xFFFFFFFFu)} << 1 << -1;
    }
    void discTocTrackDuration()
    {
        QFETCH(QList<DiscTocTrack>, tracks);
        QFETCH(int, number);
        QFETCH(int, duration);
        QCOMPARE(toc(tracks)->trackDuration(number), duration);
    }

    void volumeParseValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("gain with unit") << " -7.03 dB " << true << -7.03;
        QTest::newRow("plus sign") << "+2.5dB" << true << 2.5;
        QTest::newRow("peak") << "0.988556" << true << 0.988556;
        // Once the unit is taken off, no number remains, and this must not pass as 0. The value
        // column is not used in rows that fail.
        QTest::newRow("unit alone") << "dB" << false << 0.0;
        QTest::newRow("decimal comma") << "1,5" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }
    void volumeParseValue()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        CollectingLogger logger;
        if (ok) {
            QCOMPARE(VolumeAdjustmentTagItem::parseValue(text), value);
            QVERIFY(logger.codes.isEmpty());
            return;
        }
        try {
            VolumeAdjustmentTagItem::parseValue(text);
            QFAIL("accepted");
        } catch (const Exception &e) {
            QCOMPARE(e.code, 0u);
        }
        // Unlike the parsers of the disc table, this one logs the warning itself and then throws;
        // the argument is the text as given.
        QCOMPARE(logger.codes, QList<quint32>{VolumeAdjustmentNoNumberTextId});
        QCOMPARE(logger.arguments.at(0), QVariantList{text});
    }

    // Gain texts have at least two decimals and peak texts at least six. More digits appear when
    // the number needs them to read back unchanged, and exponents are not used, as the rows for
    // 1e-9 and 1e20 show.
    void volumeTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("gain");
        QTest::addColumn<QString>("peak");
        QTest::newRow("usual decimals") << -6.5 << "-6.50 dB"
                                        << "-6.500000";
        QTest::newRow("zero") << 0.0 << "0.00 dB"
                              << "0.000000";
        QTest::newRow("peak in six decimals") << 0.988831 << "0.988831 dB"
                                              << "0.988831";
        // A step of an RVA2 frame (1/512 dB), and a number with as many digits as a double has.
        QTest::newRow("finer than usual") << -6.001953125 << "-6.001953125 dB"
                                          << "-6.001953125";
        QTest::newRow("a third") << 1.0 / 3.0 << "0.3333333333333333 dB"
                                 << "0.3333333333333333";
        QTest::newRow("tiny") << 1e-9 << "0.000000001 dB"
                              << "0.000000001";
        QTest::newRow("huge") << 1e20 << "100000000000000000000.00 dB"
                              << "100000000000000000000.000000";
    }
    void volumeTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, gain);
        QFETCH(QString, peak);
        const QString gainText = VolumeAdjustmentTagItem::gainText(value);
        const QString peakText = VolumeAdjustmentTagItem::peakText(value);
        QCOMPARE(gainText, gain);
        QCOMPARE(peakText, peak);
        // Whatever the digits, the texts read back as the very number.
        QCOMPARE(VolumeAdjustmentTagItem::parseValue(gainText), value);
        QCOMPARE(VolumeAdjustmentTagItem::parseValue(peakText), value);
    }

    void unknownItemsExtras()
    {
        Id3v2FrameFlags flags;
        flags.compression = true;
        flags.groupId = 7;
        UnknownId3v2DataTagItem flagged(QStringLiteral("XYZW"), flags, QByteArray("ab"));
        UnknownId3v2DataTagItem plain(QStringLiteral("XYZW"), Id3v2FrameFlags(), QByteArray("ab"));
        // Frame flags play no part in equality, so the copy's flags are compared directly below.
        QVERIFY(flagged.equals(&plain));
        auto copy = cloneOf(flagged);
        QCOMPARE(static_cast<const UnknownId3v2DataTagItem *>(copy.get())->flags, flags);
        QCOMPARE(static_cast<const UnknownId3v2DataTagItem *>(copy.get())->name, QStringLiteral("XYZW"));
        QVERIFY(copy->toString().isNull());
        QVERIFY(!copy->fromVariant(QByteArray("x")));

        UnknownMp4StringTagItem box(QStringLiteral("abcd"), QStringLiteral("text"));
        auto boxCopy = cloneOf(box);
        // The short constructor leaves these two names unset, and a copy must keep them null
        // rather than turn them into something else.
        QVERIFY(static_cast<const UnknownMp4StringTagItem *>(boxCopy.get())->mean.isNull());
        QVERIFY(static_cast<const UnknownMp4StringTagItem *>(boxCopy.get())->freeformName.isNull());
        QCOMPARE(boxCopy->toString(QStringLiteral("[data]")), QStringLiteral("text"));
        UnknownRiffStringTagItem riff(QStringLiteral("abcd"), QStringLiteral("text"));
        UnknownId3v2StringTagItem id3(QStringLiteral("abcd"), QStringLiteral("text"));
        // Name and text are the same, so items from different formats are kept apart by their
        // type.
        QVERIFY(!riff.equals(&id3));
    }
};

// This main function creates a QCoreApplication, which the lookup of the resource package needs
// for the application directory, and it requires no display.
QTEST_GUILESS_MAIN(TestItemClasses)
#include "tst_itemclasses.moc"
