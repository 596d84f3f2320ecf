/*
 * Runs the text codecs against tables of bytes, texts and expected log entries, then compares the
 * codecs' own loops with general or hand-written ones on pseudo-random input. Slots ending in
 * _data build rows, and the slot of the same name fetches the columns by name, usually looks a
 * codec up by its MIB number, and checks both the result and what was logged. A logger declared
 * inside a test gathers those messages, so it has to exist before the codec is called. Two pieces
 * of state are shared: the text table filled by initTestCase(), which the display names need, and
 * the static replacement character, which the substitution rows expect to be 0.
 */
#include <QXmlStreamReader>
#include <QtTest>

#include <random>

#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/text/asciitextcodec.h"
#include "libcore/text/cp1252textcodec.h"
#include "libcore/text/latin1textcodec.h"
#include "libcore/text/textcodec.h"
#include "libcore/text/texttable.h"
#include "libcore/text/utf16betextcodec.h"
#include "libcore/text/utf16letextcodec.h"
#include "libcore/text/utf16textcodec.h"
#include "libcore/text/utf32betextcodec.h"
#include "libcore/text/utf32letextcodec.h"
#include "libcore/text/utf32textcodec.h"
#include "libcore/text/utf8textcodec.h"

namespace {
// Keeps what is logged while it exists, in order of arrival. Registration happens in the
// constructor, so declaring a local one before the call under test is all a test has to do.
class CollectingLogger : public Logger
{
public:
    CollectingLogger() { setRegistered(true); }
    void log(const LogMessage &message) override { messages.append(message); }

    // "E<code>@<position>" for codec failures that carry a byte position, else
    // "E<code>" or "W<code>": the order and kind of what was logged, at a glance.
    QStringList summary() const
    {
        // Levels other than Warning all come out as "E", and the order of the list is the order of
        // logging, so comparing two summaries also checks which message came first.
        QStringList out;
        for (const LogMessage &m : messages) {
            QString s =
                (m.level == Warning ? QStringLiteral("W") : QStringLiteral("E")) + QString::number(m.code);
            // The byte position is the fourth argument. The message for a call that failed as a
            // whole carries three (input, codec name, MIB number) and so gets no "@" part.
            if (m.arguments.size() == 4)
                s += u'@' + m.arguments.at(3).toString();
            out.append(s);
        }
        return out;
    }

    QList<LogMessage> messages;
};

// The summary entries of a logged error (at a byte position) and of a warning.
QString error(quint32 id, int position = -1)
{
    // Position 0 is a real position, the first byte, so -1 stands for "none" and the test is >= 0:
    // error(id, 0) gives "E<id>@0", error(id) just "E<id>".
    QString entry = QStringLiteral("E") + QString::number(id);
    if (position >= 0)
        entry += u'@' + QString::number(position);
    return entry;
}

// Takes no position because the substitution warnings are about the call as a whole, not about one
// byte.
QString warning(quint32 id)
{
    return QStringLiteral("W") + QString::number(id);
}

// Lets rows contain zero bytes, which a plain char literal turned into a QByteArray would be cut
// at. QByteArray::fromHex skips characters that are not hex digits, so a typing slip gives shorter
// data and no error.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Appends raw UTF-16 code units without checking them, so a row can hold NULs and unpaired
// surrogates. A character above U+FFFF is given as its pair: 0xD83D, 0xDE00 is U+1F600.
QString units(std::initializer_list<char16_t> list)
{
    QString s;
    for (char16_t u : list)
        s.append(QChar(u));
    return s;
}

// Stands in the expected column for "an exception was thrown": decode() puts it into the result
// from its catch block, so one comparison covers texts and exceptions alike.
const QString Throws = QStringLiteral("<throws>");
} // namespace

// Lets QTest::addColumn and QFETCH carry codec pointers. The macro has to stand outside any
// namespace, hence its place after the anonymous one.
Q_DECLARE_METATYPE(TextCodec *)

class TestCodecs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs initTestCase first and then the other slots in the order declared here, calling
    // a _data slot just before its partner. Order matters for replacementCharacter(), which
    // changes static state that encodeFastPathsAgree() later relies on.
    void initTestCase();
    void constants_data();
    void constants();
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void decodeLength();
    void decodability_data();
    void decodability();
    void replacementCharacter();
    void detectByteOrder_data();
    void detectByteOrder();
    void detect_data();
    void detect();
    void detectFixedField_data();
    void detectFixedField();
    void codecForMib_data();
    void codecForMib();
    void codecForName_data();
    void codecForName();
    void cp1252RoundTrip();
    void fastPathsAgree();
    void encodeFastPathsAgree();
};

// Fills the text table from the XML resource. The most recent <id> is remembered and each <tr>
// text after it is stored under that number, so an <id> has to come before its texts. When a check
// here fails, Qt Test does not run the other tests.
void TestCodecs::initTestCase()
{
    // The display names come from this area's text fragment.
    QFile file(QStringLiteral(MELO_SOURCE_DIR "/libcore/resources/text/codecs.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    quint32 id = 0;
    while (!xml.atEnd()) {
        // readElementText() moves the reader on to the matching end tag, so the next turn of the
        // loop continues behind the element just read.
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"id")
            id = xml.readElementText().toUInt();
        else if (xml.isStartElement() && xml.name() == u"tr")
            TextTable::table().insert(id, xml.readElementText());
    }
    // atEnd() also turns true on a parse error, so the loop alone cannot tell a finished file from
    // a broken one.
    QVERIFY(!xml.hasError());
    // One known entry proves that numbers and texts were paired correctly; the display name is
    // looked up by the same MIB number as the codec.
    QCOMPARE(TextCodec::displayName(106), QStringLiteral("UTF-8"));
}

void TestCodecs::constants_data()
{
    // Qt Test compares the type of each row value with the type of its column at run time. The
    // rows therefore cast the instances to TextCodec *, the exact type declared here.
    QTest::addColumn<TextCodec *>("codec");
    QTest::addColumn<int>("mib");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("unitSize");
    QTest::addColumn<QByteArray>("bom");
    QTest::addColumn<QByteArray>("terminator");

    // The terminator is one code unit of zero bytes, so its length equals the unit size in each
    // row: one byte here, two for UTF-16 and four for UTF-32.
    QTest::newRow("utf-8") << (TextCodec *)Utf8TextCodec::instance() << 106 << "UTF-8" << 1 << hex("efbbbf")
                           << hex("00");
    // The UTF-16 codec without a fixed order has the big-endian mark, the same as UTF-16BE, and
    // UTF-32 likewise shares the mark of UTF-32BE. That fits encoding, where UTF-16 writes big
    // endian.
    QTest::newRow("utf-16") << (TextCodec *)Utf16TextCodec::instance() << 1015 << "UTF-16" << 2 << hex("feff")
                            << hex("0000");
    QTest::newRow("utf-16le") << (TextCodec *)Utf16LeTextCodec::instance() << 1014 << "UTF-16LE" << 2
                              << hex("fffe") << hex("0000");
    QTest::newRow("utf-16be") << (TextCodec *)Utf16BeTextCodec::instance() << 1013 << "UTF-16BE" << 2
                              << hex("feff") << hex("0000");
    QTest::newRow("utf-32") << (TextCodec *)Utf32TextCodec::instance() << 1017 << "UTF-32" << 4
                            << hex("0000feff") << hex("00000000");
    QTest::newRow("utf-32le") << (TextCodec *)Utf32LeTextCodec::instance() << 1019 << "UTF-32LE" << 4
                              << hex("fffe0000") << hex("00000000");
    QTest::newRow("utf-32be") << (TextCodec *)Utf32BeTextCodec::instance() << 1018 << "UTF-32BE" << 4
                              << hex("0000feff") << hex("00000000");
    // The single-byte encodings have no byte order mark, which is expressed as an empty array.
    QTest::newRow("iso 8859-1") << (TextCodec *)Latin1TextCodec::instance() << 4 << "ISO 8859-1" << 1
                                << QByteArray() << hex("00");
    QTest::newRow("us-ascii") << (TextCodec *)AsciiTextCodec::instance() << 3 << "US-ASCII" << 1
                              << QByteArray() << hex("00");
    QTest::newRow("windows-1252") << (TextCodec *)Cp1252TextCodec::instance() << 2252 << "windows-1252" << 1
                                  << QByteArray() << hex("00");
}

void TestCodecs::constants()
{
    QFETCH(TextCodec *, codec);
    QFETCH(int, mib);
    QFETCH(QString, name);
    QFETCH(int, unitSize);
    QFETCH(QByteArray, bom);
    QFETCH(QByteArray, terminator);
    QCOMPARE(codec->mib(), mib);
    QCOMPARE(codec->name(), name);
    QCOMPARE(codec->unitSize(), unitSize);
    QCOMPARE(codec->bom(), bom);
    QCOMPARE(codec->terminator(), terminator);
    // Compares pointers: looking up the number has to give the very object that instance()
    // returned, not an equal one.
    QCOMPARE(TextCodec::codecForMib(mib), codec);
}

// Each row gives the bytes, whether a NUL ends the text, how errors are handled, the text and the
// exact log. A position in the log is a byte offset into the data, counted from 0.
void TestCodecs::decode_data()
{
    QTest::addColumn<int>("mib");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("stopAtNul");
    QTest::addColumn<int>("errorMode");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("logged");

    // Copied into int variables because the errorMode column is declared as int and a row value of
    // another type would be rejected.
    const int skip = CodecErrorMode::Skip;
    const int substitute = CodecErrorMode::Substitute;
    const int throws = CodecErrorMode::Throw;
    const QStringList none;

    // UTF-8
    QTest::newRow("utf-8 one to four bytes") << 106 << hex("61c3a9e282acf09f9880") << false << skip
                                             << units({u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}) << none;
    // C3 announces a second byte, but 28 is no continuation byte. The error names the lead at 0,
    // only that one byte is given up, and decoding resumes at 28, which is "(".
    QTest::newRow("utf-8 invalid continuation") << 106 << hex("c328") << false << skip << "("
                                                << QStringList{error(Utf8InvalidFollowingByteTextId, 0)};
    // Resuming one byte after a failure makes the rest of a bad sequence fail too: C0 is reported
    // as overlong at 0, then 80 at 1 cannot start a character.
    QTest::newRow("utf-8 overlong two bytes")
        << 106 << hex("c080") << false << skip << ""
        << QStringList{error(Utf8OverlongOrTooLargeTextId, 0), error(Utf8InvalidLeadByteTextId, 1)};
    QTest::newRow("utf-8 overlong three bytes")
        << 106 << hex("e080af41") << false << skip << "A"
        << QStringList{error(Utf8OverlongOrTooLargeTextId, 0), error(Utf8InvalidLeadByteTextId, 1),
                       error(Utf8InvalidLeadByteTextId, 2)};
    // F4 90 80 80 works out as 0x110000, one above the last code point. One error is logged for
    // the value and one for each of the three continuation bytes left behind.
    QTest::newRow("utf-8 above U+10FFFF")
        << 106 << hex("f4908080") << false << skip << ""
        << QStringList{error(Utf8OverlongOrTooLargeTextId, 0), error(Utf8InvalidLeadByteTextId, 1),
                       error(Utf8InvalidLeadByteTextId, 2), error(Utf8InvalidLeadByteTextId, 3)};
    QTest::newRow("utf-8 lead F8") << 106 << hex("f8") << false << skip << ""
                                   << QStringList{error(Utf8InvalidLeadByteTextId, 0)};
    // ED A0 80 is the three-byte form of D800. The UTF-8 decoder lets surrogates through without
    // an error, whereas the UTF-16 decoder reports unpaired ones.
    QTest::newRow("utf-8 surrogate passes")
        << 106 << hex("eda080") << false << skip << units({0xD800}) << none;
    // Truncation is reported at 3, the place of the missing byte, not at the lead E2 at 1.
    // Decoding then resumes at 2, where 82 is no lead byte, so the positions in the log run
    // backwards.
    QTest::newRow("utf-8 truncated") << 106 << hex("41e282") << false << skip << "A"
                                     << QStringList{error(Utf8TruncatedTextId, 3),
                                                    error(Utf8InvalidLeadByteTextId, 2)};
    // The replacement character is NUL here. The error for the byte comes first and the warning
    // about the substitution after it.
    QTest::newRow("utf-8 substitute")
        << 106 << hex("ff41") << false << substitute << units({0, u'A'})
        << QStringList{error(Utf8InvalidLeadByteTextId, 0), warning(UtfDecodeSubstitutedTextId)};
    // Errors are logged per bad byte, the warning once per call. It follows the first
    // substitution, so it sits between the two errors.
    QTest::newRow("utf-8 substitute warns once")
        << 106 << hex("ffff") << false << substitute << units({0, 0})
        << QStringList{error(Utf8InvalidLeadByteTextId, 0), warning(UtfDecodeSubstitutedTextId),
                       error(Utf8InvalidLeadByteTextId, 1)};
    // The byte error at 1 is logged before the failure of the whole call, which has no position.
    // The "A" already decoded is lost, since the exception replaces the result.
    QTest::newRow("utf-8 throw") << 106 << hex("41c328") << false << throws << Throws
                                 << QStringList{error(Utf8InvalidFollowingByteTextId, 1),
                                                error(UtfDecodeFailedTextId)};
    QTest::newRow("utf-8 stop at nul") << 106 << hex("610062") << true << skip << "a" << none;
    QTest::newRow("utf-8 nul kept") << 106 << hex("610062") << false << skip << units({u'a', 0, u'b'})
                                    << none;
    // Only a NUL that is in the data ends the text. FF becomes a NUL through substitution, and the
    // "a" behind it must still be decoded.
    QTest::newRow("utf-8 substituted nul does not stop")
        << 106 << hex("ff61") << true << substitute << units({0, u'a'})
        << QStringList{error(Utf8InvalidLeadByteTextId, 0), warning(UtfDecodeSubstitutedTextId)};
    QTest::newRow("utf-8 bom dropped") << 106 << hex("efbbbf61") << false << skip << "a" << none;
    QTest::newRow("utf-8 bom only") << 106 << hex("efbbbf") << false << skip << "" << none;
    QTest::newRow("utf-8 empty") << 106 << QByteArray() << true << skip << "" << none;
    // Plain ASCII takes a shortcut; the first byte past it takes the full loop.
    QTest::newRow("utf-8 ascii up to 0x7f")
        << 106 << hex("207e7f") << false << skip << units({u' ', u'~', 0x7F}) << none;
    QTest::newRow("utf-8 0x80 after ascii") << 106 << hex("7f80") << false << skip << units({0x7F})
                                            << QStringList{error(Utf8InvalidLeadByteTextId, 1)};
    // Nothing behind the terminating NUL is looked at: FF would log an error if it were.
    QTest::newRow("utf-8 stop at nul after ascii, invalid bytes unseen")
        << 106 << hex("6100ff") << true << skip << "a" << none;
    QTest::newRow("utf-8 stop at nul after multibyte")
        << 106 << hex("c3a900ff") << true << skip << units({0xE9}) << none;
    // Only one mark at the start is dropped. The second is ordinary content and decodes to U+FEFF.
    QTest::newRow("utf-8 second bom kept")
        << 106 << hex("efbbbfefbbbf61") << false << skip << units({0xFEFF, u'a'}) << none;

    // UTF-16
    QTest::newRow("utf-16 little-endian bom") << 1015 << hex("fffe4100") << false << skip << "A" << none;
    QTest::newRow("utf-16 big-endian bom") << 1015 << hex("feff0041") << false << skip << "A" << none;
    // With no mark the order is worked out from the data. Big endian gives 0041 and 0042, one
    // apart; little endian gives 4100 and 4200, 0x100 apart. The reading with the closer values is
    // the expected one.
    QTest::newRow("utf-16 no bom, big endian by variance")
        << 1015 << hex("00410042") << false << skip << "AB" << none;
    QTest::newRow("utf-16 no bom, little endian by variance")
        << 1015 << hex("41004200") << false << skip << "AB" << none;
    QTest::newRow("utf-16 bom only") << 1015 << hex("fffe") << false << skip << "" << none;
    QTest::newRow("utf-16le empty") << 1014 << QByteArray() << false << skip << "" << none;
    QTest::newRow("utf-16le stop at nul before a lone surrogate")
        << 1014 << hex("41000000dc00") << true << skip << "A" << none;
    QTest::newRow("utf-16le pair before nul")
        << 1014 << hex("3dd800de00004100") << true << skip << units({0xD83D, 0xDE00}) << none;
    // The leftover byte 42 is reported at its own offset, 2, because not even one unit could be
    // read there.
    QTest::newRow("utf-16le truncated")
        << 1014 << hex("410042") << false << skip << "A" << QStringList{error(Utf16TruncatedTextId, 2)};
    // The little-endian codec drops only the mark of its own order. FE FF reads as the unit FFFE
    // and stays in the text.
    QTest::newRow("utf-16le bom of the other order kept")
        << 1014 << hex("feff4100") << false << skip << units({0xFFFE, u'A'}) << none;
    QTest::newRow("utf-16be pair") << 1013 << hex("d83dde00") << false << skip << units({0xD83D, 0xDE00})
                                   << none;
    QTest::newRow("utf-16be lone low surrogate") << 1013 << hex("dc000041") << false << skip << "A"
                                                 << QStringList{error(Utf16LoneLowSurrogateTextId, 0)};
    // The high surrogate alone is given up. The unit that failed to complete the pair is read
    // again as a character of its own, so "A" survives.
    QTest::newRow("utf-16be unpaired high surrogate")
        << 1013 << hex("d8000041") << false << skip << "A"
        << QStringList{error(Utf16UnpairedHighSurrogateTextId, 0)};
    // A pair cut off by the end of the data counts as truncated, not as unpaired. The position is
    // 4, where the low surrogate should have followed, as with truncated UTF-8.
    QTest::newRow("utf-16be high surrogate at the end")
        << 1013 << hex("0041d800") << false << skip << "A" << QStringList{error(Utf16TruncatedTextId, 4)};
    // D800 D800 is two failures, at 2 and at 4, since a second high surrogate cannot complete the
    // first. Together with DC00 at 0 that gives three replacements but a single warning.
    QTest::newRow("utf-16be substitutes lone surrogates")
        << 1013 << hex("dc00d800d8000041") << false << substitute << units({0, 0, 0, u'A'})
        << QStringList{error(Utf16LoneLowSurrogateTextId, 0), warning(UtfDecodeSubstitutedTextId),
                       error(Utf16UnpairedHighSurrogateTextId, 2),
                       error(Utf16UnpairedHighSurrogateTextId, 4)};
    QTest::newRow("utf-16be throw") << 1013 << hex("dc00") << false << throws << Throws
                                    << QStringList{error(Utf16LoneLowSurrogateTextId, 0),
                                                   error(UtfDecodeFailedTextId)};

    // UTF-32
    QTest::newRow("utf-32 one group, little endian")
        << 1017 << hex("41000000") << false << skip << "A" << none;
    QTest::newRow("utf-32 big-endian bom") << 1017 << hex("0000feff00000041") << false << skip << "A" << none;
    QTest::newRow("utf-32 little-endian bom")
        << 1017 << hex("fffe000041000000") << false << skip << "A" << none;
    // 00110000 is one above the limit. The whole group of four bytes is skipped, so the next group
    // stays aligned and gives "A".
    QTest::newRow("utf-32be beyond U+10FFFF") << 1018 << hex("0011000000000041") << false << skip << "A"
                                              << QStringList{error(Utf32TooLargeTextId, 0)};
    QTest::newRow("utf-32le truncated")
        << 1019 << hex("4100000042") << false << skip << "A" << QStringList{error(Utf32TruncatedTextId, 4)};
    QTest::newRow("utf-32be surrogate passes")
        << 1018 << hex("0000d800") << false << skip << units({0xD800}) << none;
    // The bytes 00 F6 01 00 are 0x0001F600 in little endian. The text is UTF-16, so one group
    // becomes two units.
    QTest::newRow("utf-32le astral") << 1019 << hex("00f60100") << false << skip << units({0xD83D, 0xDE00})
                                     << none;

    // Single-byte
    QTest::newRow("latin-1 every byte")
        << 4 << hex("41e9ff80") << false << skip << units({u'A', 0xE9, 0xFF, 0x80}) << none;
    QTest::newRow("latin-1 stop at nul") << 4 << hex("410042") << true << skip << "A" << none;
    QTest::newRow("latin-1 stop at nul after 0x80")
        << 4 << hex("7f800041") << true << skip << units({0x7F, 0x80}) << none;
    QTest::newRow("latin-1 empty") << 4 << QByteArray() << true << skip << "" << none;
    // Skipping 80 does not hide the NUL after it: the text ends at offset 2, and neither FF nor
    // "B" is reached.
    QTest::newRow("ascii nul after a skipped byte stops")
        << 3 << hex("418000ff42") << true << skip << "A" << none;
    // Unlike the UTF decoders, the ASCII decoder logs nothing for a skipped byte. Its messages
    // concern the whole call: a warning on substitution, an error on failure.
    QTest::newRow("ascii skip") << 3 << hex("41c342") << false << skip << "AB" << none;
    // Two replaced bytes give two NULs but one warning, and no entry carries a position.
    QTest::newRow("ascii substitute")
        << 3 << hex("41c3ff42") << false << substitute << units({u'A', 0, 0, u'B'})
        << QStringList{warning(Latin1DecodeSubstitutedTextId)};
    QTest::newRow("ascii substituted nul does not stop")
        << 3 << hex("80410042") << true << substitute << units({0, u'A'})
        << QStringList{warning(Latin1DecodeSubstitutedTextId)};
    QTest::newRow("ascii throw") << 3 << hex("41c342") << false << throws << Throws
                                 << QStringList{error(Latin1DecodeFailedTextId)};
    // Runs in throw mode to show that nothing counts as an error, not even 81: a byte without an
    // assigned character decodes to the code point of the same value, U+0081.
    QTest::newRow("windows-1252 high controls") << 2252 << hex("934869948081") << false << throws
                                                << units({0x201C, u'H', u'i', 0x201D, 0x20AC, 0x81}) << none;
    QTest::newRow("windows-1252 stop at nul")
        << 2252 << hex("9f0041") << true << skip << units({0x178}) << none;
}

void TestCodecs::decode()
{
    QFETCH(int, mib);
    QFETCH(QByteArray, data);
    QFETCH(bool, stopAtNul);
    QFETCH(int, errorMode);
    QFETCH(QString, expected);
    QFETCH(QStringList, logged);

    TextCodec *codec = TextCodec::codecForMib(mib);
    QVERIFY(codec);
    // Has to be registered before the call to decode(), otherwise the summary would miss messages.
    CollectingLogger logger;
    QString result;
    try {
        result = codec->decode(data, -1, stopAtNul, errorMode);
    } catch (const Exception &e) {
        result = Throws;
        // The exception is marked as logged because its message is already in the log; the summary
        // below expects that message exactly once.
        QVERIFY(e.logged);
        // The arguments are, in this order, the untouched input, the codec name and the MIB
        // number.
        QCOMPARE(e.arguments.value(0).toByteArray(), data);
        QCOMPARE(e.arguments.value(1).toString(), codec->name());
        QCOMPARE(e.arguments.value(2).toInt(), mib);
    }
    QCOMPARE(result, expected);
    QCOMPARE(logger.summary(), logged);
    // QCOMPARE treats a null and an empty QString as equal, so this needs its own check: a null
    // text means failure, while decoding nothing has to give an empty one.
    QVERIFY(!result.isNull());
}

// In both size columns -1 means "not given". fixedSize asks for zero padding up to that many
// bytes, maxSize is a budget for mark, text and terminator together.
void TestCodecs::encode_data()
{
    QTest::addColumn<int>("mib");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fixedSize");
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<bool>("withBom");
    QTest::addColumn<bool>("withTerminator");
    QTest::addColumn<int>("errorMode");
    QTest::addColumn<QByteArray>("expected"); // "<throws>" for an exception
    QTest::addColumn<QStringList>("logged");

    const int skip = CodecErrorMode::Skip;
    const int substitute = CodecErrorMode::Substitute;
    const int throws = CodecErrorMode::Throw;
    const QStringList none;
    const QString smile = units({0xD83D, 0xDE00});
    const QByteArray thrown("<throws>");

    QTest::newRow("utf-8 mark and terminator")
        << 106 << "a" << -1 << -1 << true << true << skip << hex("efbbbf6100") << none;
    // The mark needs three bytes and the budget is two. Neither a part of the mark nor any text is
    // written, and the result is the budget filled with zeros.
    QTest::newRow("utf-8 mark does not fit")
        << 106 << "abc" << -1 << 2 << true << false << skip << hex("0000") << none;
    // "a" takes one byte and U+00E9 two. With one byte left the second character is dropped whole,
    // so the result is shorter than the budget.
    QTest::newRow("utf-8 character not split")
        << 106 << units({u'a', 0xE9}) << -1 << 2 << false << false << skip << hex("61") << none;
    // C3 A9 and the terminator make three bytes, and zeros fill the rest up to five.
    QTest::newRow("utf-8 padded to fixed size")
        << 106 << units({0xE9}) << 5 << -1 << false << true << skip << hex("c3a9000000") << none;
    // A fixed size pads but does not cut: the six bytes of text exceed 4 and are all kept, since
    // they are within the maximum of 8.
    QTest::newRow("utf-8 longer than fixed size") << 106 << units({0xE9, 0xE9, 0xE9}) << 4 << 8 << false
                                                  << false << skip << hex("c3a9c3a9c3a9") << none;
    // The maximum wins over the fixed size, so "a" is padded to 3 bytes and not to 5.
    QTest::newRow("utf-8 fixed size lowered to max")
        << 106 << "a" << 5 << 3 << false << false << skip << hex("610000") << none;
    QTest::newRow("utf-8 negative sizes ignored")
        << 106 << "ab" << -7 << -3 << false << false << skip << hex("6162") << none;
    QTest::newRow("utf-8 astral and lone surrogate") << 106 << smile + units({0xD800}) << -1 << -1 << false
                                                     << false << skip << hex("f09f9880eda080") << none;
    // Three bytes of mark and one of terminator use up the budget of 4. The terminator's room is
    // set aside before the text is written, so no letter fits.
    QTest::newRow("utf-8 budget keeps the terminator")
        << 106 << "abcdef" << -1 << 4 << true << true << skip << hex("efbbbf00") << none;
    // A surrogate pair is one character of four bytes. With three available nothing is written,
    // because half a pair would be an unpaired surrogate.
    QTest::newRow("utf-16le astral in 3 bytes")
        << 1014 << smile << -1 << 3 << false << false << skip << QByteArray() << none;
    QTest::newRow("utf-16le astral in 4 bytes")
        << 1014 << smile << -1 << 4 << false << false << skip << hex("3dd800de") << none;
    QTest::newRow("utf-16 writes big endian")
        << 1015 << "A" << -1 << -1 << true << true << skip << hex("feff00410000") << none;
    // Of the 6 bytes, two go to the mark and two to the terminator, which leaves room for "A" but
    // not for "B".
    QTest::newRow("utf-16be budget of the mark, text and terminator")
        << 1013 << "AB" << -1 << 6 << true << true << skip << hex("feff00410000") << none;
    QTest::newRow("utf-32le") << 1019 << "A" << -1 << -1 << true << false << skip << hex("fffe000041000000")
                              << none;
    QTest::newRow("utf-32be astral") << 1018 << smile << -1 << -1 << false << false << skip << hex("0001f600")
                                     << none;
    QTest::newRow("latin-1 cut at budget")
        << 4 << "abcde" << -1 << 3 << false << false << skip << QByteArray("abc") << none;
    QTest::newRow("latin-1 skip") << 4 << units({u'a', 0x20AC, 0xE9}) << -1 << -1 << false << false << skip
                                  << hex("61e9") << none;
    QTest::newRow("latin-1 substitute warns once")
        << 4 << units({0x20AC, 0x20AC}) << -1 << -1 << false << false << substitute << hex("0000")
        << QStringList{warning(Latin1EncodeSubstitutedTextId)};
    QTest::newRow("latin-1 throw") << 4 << units({0x20AC}) << -1 << -1 << false << false << throws << thrown
                                   << QStringList{error(Latin1EncodeFailedTextId)};
    // The pair is replaced as one code point, giving one zero byte and not two.
    QTest::newRow("latin-1 astral is one character")
        << 4 << smile << -1 << -1 << false << false << substitute << hex("00")
        << QStringList{warning(Latin1EncodeSubstitutedTextId)};
    QTest::newRow("ascii substitute") << 3 << units({u'a', 0xE9}) << -1 << -1 << false << false << substitute
                                      << hex("6100") << QStringList{warning(Latin1EncodeSubstitutedTextId)};
    // U+20AC maps to 80 and U+0178 to 9F, while U+008D, whose byte has no assigned character,
    // passes through unchanged. This mirrors the decoder and makes the round trip possible.
    QTest::newRow("windows-1252 high controls") << 2252 << units({0x20AC, 0x178, 0xE9, 0x8D}) << -1 << -1
                                                << false << true << throws << hex("809fe98d00") << none;
    QTest::newRow("windows-1252 skip")
        << 2252 << units({u'a', 0x100, u'b'}) << -1 << -1 << false << false << skip << hex("6162") << none;
    // U+0080 cannot be encoded although it is below 0x100: byte 80 already stands for the euro
    // sign. It is replaced just as U+0100 is, with one warning for both.
    QTest::newRow("windows-1252 substitute")
        << 2252 << units({0x100, 0x80}) << -1 << -1 << false << false << substitute << hex("0000")
        << QStringList{warning(Cp1252EncodeSubstitutedTextId)};
    QTest::newRow("windows-1252 throw") << 2252 << units({0x100}) << -1 << -1 << false << false << throws
                                        << thrown << QStringList{error(Cp1252EncodeFailedTextId)};
    QTest::newRow("windows-1252 cut at budget")
        << 2252 << "abc" << -1 << 2 << false << false << skip << QByteArray("ab") << none;
}

void TestCodecs::encode()
{
    QFETCH(int, mib);
    QFETCH(QString, text);
    QFETCH(int, fixedSize);
    QFETCH(int, maxSize);
    QFETCH(bool, withBom);
    QFETCH(bool, withTerminator);
    QFETCH(int, errorMode);
    QFETCH(QByteArray, expected);
    QFETCH(QStringList, logged);

    TextCodec *codec = TextCodec::codecForMib(mib);
    QVERIFY(codec);
    CollectingLogger logger;
    QByteArray result;
    try {
        result = codec->encode(text, fixedSize, maxSize, withBom, withTerminator, errorMode);
    } catch (const Exception &e) {
        // Same bytes as the "thrown" value of the rows, so a missing or unexpected exception shows
        // up in the comparison below.
        result = "<throws>";
        QCOMPARE(e.arguments, QVariantList({text, codec->name(), mib}));
    }
    // Compared as spaced hex so that a failure prints readable bytes, including zeros.
    QCOMPARE(result.toHex(' '), expected.toHex(' '));
    QCOMPARE(logger.summary(), logged);
    // The substitution warning carries the same three arguments as the exception: text, codec name
    // and MIB number.
    if (!logged.isEmpty() && logged.first().startsWith(u'W'))
        QCOMPARE(logger.messages.first().arguments, QVariantList({text, codec->name(), mib}));
}

// Checks the length argument: 0 decodes nothing, -1 means all the data, and a length beyond the
// end, 99 for three bytes, is cut to what is there.
void TestCodecs::decodeLength()
{
    TextCodec *codec = Utf8TextCodec::instance();
    const QByteArray data("abc");
    QCOMPARE(codec->decode(data, 0, false, 0), QString(""));
    QCOMPARE(codec->decode(data, 2, false, 0), QString("ab"));
    QCOMPARE(codec->decode(data, -1, false, 0), QString("abc"));
    QCOMPARE(codec->decode(data, 3, false, 0), QString("abc"));
    QCOMPARE(codec->decode(data, 99, false, 0), QString("abc"));
    // A null text means failure, so decoding nothing must not give one.
    QVERIFY(!codec->decodeOrNull(QByteArray()).isNull());
    // A NUL as the very first byte leaves no text either, and that also has to be empty rather
    // than null.
    QVERIFY(!codec->decode(hex("00"), -1, true, 0).isNull());
    QCOMPARE(codec->encodeOrEmpty(QStringLiteral("a")), QByteArray("a"));
    // The euro sign has no Latin-1 byte. It is left out and the rest returned, so the result is
    // not emptied by one such character.
    QCOMPARE(Latin1TextCodec::instance()->encodeOrEmpty(units({u'a', 0x20AC})), QByteArray("a"));
}

void TestCodecs::decodability_data()
{
    QTest::addColumn<int>("mib");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("at"); // one '+' (decodable) or '-' per byte position

    // Empty data is decodable for each of the codecs listed; there is no position to test, so the
    // "at" column is empty.
    for (int mib : {106, 1013, 1014, 1015, 1017, 1018, 1019, 3, 4, 2252})
        QTest::addRow("empty, mib %d", mib) << mib << QByteArray() << true << "";
    // A position is decodable when a complete character starts there. Offset 1 starts C3 A9,
    // offset 2 is a bare continuation byte, and offset 3 is a lead with nothing after it: "++--".
    QTest::newRow("utf-8 truncated at the end") << 106 << hex("61c3a9c3") << false << "++--";
    QTest::newRow("utf-8 0x7f and 0x80") << 106 << hex("7f80") << false << "+-";
    QTest::newRow("utf-8 overlong") << 106 << hex("c1bf") << false << "--";
    // Positions need not be aligned to units: offsets 0 and 1 both have two bytes to read, offset
    // 2 has only one.
    QTest::newRow("utf-16 odd size") << 1015 << hex("004100") << false << "++-";
    // Offset 0 starts the pair D83D DE00. Offset 1 reads 3DDE, an ordinary character, and offset 3
    // reads 00DC. Offsets 2 and 4 are lone low surrogates, and offset 5 has a single byte.
    QTest::newRow("utf-16be surrogates") << 1013 << hex("d83dde00dc00") << false << "++-+--";
    QTest::newRow("utf-16le high surrogate last") << 1014 << hex("410000d8") << false << "++--";
    QTest::newRow("utf-32 three bytes") << 1017 << hex("410000") << false << "---";
    QTest::newRow("utf-32be too large") << 1018 << hex("00110000") << false << "----";
    QTest::newRow("ascii") << 3 << hex("4180") << false << "+-";
    QTest::newRow("latin-1") << 4 << hex("4180ff") << true << "+++";
    QTest::newRow("windows-1252 undefined bytes") << 2252 << hex("818d8f909d") << true << "+++++";
}

void TestCodecs::decodability()
{
    QFETCH(int, mib);
    QFETCH(QByteArray, data);
    QFETCH(bool, whole);
    QFETCH(QString, at);

    TextCodec *codec = TextCodec::codecForMib(mib);
    CollectingLogger logger;
    QCOMPARE(codec->canDecode(data), whole);
    QString actual;
    for (int i = 0; i < data.size(); ++i)
        actual += codec->canDecodeAt(data, i) ? u'+' : u'-';
    QCOMPARE(actual, at);
    // Offsets just outside the data on both sides have to answer false instead of reading there.
    QVERIFY(!codec->canDecodeAt(data, -1));
    QVERIFY(!codec->canDecodeAt(data, int(data.size())));
    // Asking never logs.
    QVERIFY(logger.messages.isEmpty());
}

// The replacement character is static and so applies to all codecs: this sets it to "?", checks
// encoders and decoders, and puts it back to 0. Error mode 1 is the one that substitutes, as the
// expected texts show.
void TestCodecs::replacementCharacter()
{
    CollectingLogger logger;
    TextCodec::setReplacementCharacter(CodePoint(quint32('?')));
    QCOMPARE(Latin1TextCodec::instance()->encode(units({u'a', 0x20AC}), -1, -1, false, false, 1),
             QByteArray("a?"));
    QCOMPARE(Cp1252TextCodec::instance()->encode(units({0x100}), -1, -1, false, false, 1), QByteArray("?"));
    QCOMPARE(Utf16LeTextCodec::instance()->decode(hex("00dc4100"), -1, false, 1), QString("?A"));
    QCOMPARE(AsciiTextCodec::instance()->decode(hex("ff"), -1, false, 1), QString("?"));
    // The substitutions above have logged errors and warnings. Clearing them leaves the refusal as
    // the only entry in the next summary.
    logger.messages.clear();

    // A value that single-byte codecs could not write as one byte is refused.
    TextCodec::setReplacementCharacter(CodePoint(quint32(0xE9)));
    QCOMPARE(logger.summary(), QStringList{warning(TextCodecReplacementRefusedTextId)});
    QCOMPARE(logger.messages.first().arguments.value(0).toUInt(), 0xE9u);
    // A refused value leaves the earlier setting in force.
    QCOMPARE(TextCodec::replacementCharacter(), CodePoint(quint32('?')));

    // Needed beyond this test: encodeFastPathsAgree() runs later and expects a zero byte for each
    // replaced character.
    TextCodec::setReplacementCharacter(CodePoint(quint32(0)));
    QCOMPARE(TextCodec::replacementCharacter(), CodePoint(quint32(0)));
}

// The expected value is the MIB number of the variant with a fixed order, or 0 when no order can
// be told.
void TestCodecs::detectByteOrder_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("mib");
    QTest::addColumn<int>("expected");

    QTest::newRow("not utf-16 or utf-32") << hex("00410042") << 106 << 0;
    QTest::newRow("empty") << QByteArray() << 1015 << 0;
    QTest::newRow("utf-16 odd size") << hex("004100") << 1015 << 0;
    QTest::newRow("utf-16 big endian by variance") << hex("00410042") << 1015 << 1013;
    QTest::newRow("utf-16 little endian by variance") << hex("41004200") << 1015 << 1014;
    // Big endian starts with D800 followed by 4100, an unpaired surrogate. Little endian reads
    // 00D8 and 0041, so validity settles it.
    QTest::newRow("utf-16 only little endian decodes") << hex("d8004100") << 1015 << 1014;
    // Both orders read 4141 4141, so there is nothing to tell them apart.
    QTest::newRow("utf-16 no winner") << hex("41414141") << 1015 << 0;
    // Read as little endian the first group would be 0x41000000, far above 0x10FFFF, which leaves
    // big endian as the only valid order.
    QTest::newRow("utf-32 only big endian decodes") << hex("0000004100000042") << 1017 << 1018;
    QTest::newRow("utf-32 only little endian decodes") << hex("4100000042000000") << 1017 << 1019;
    QTest::newRow("utf-32 neither decodes") << hex("41424344") << 1017 << 0;
}

void TestCodecs::detectByteOrder()
{
    QFETCH(QByteArray, data);
    QFETCH(int, mib);
    QFETCH(int, expected);
    CollectingLogger logger;
    QCOMPARE(TextCodec::detectByteOrder(data, mib), expected);
    QVERIFY(logger.messages.isEmpty());
}

void TestCodecs::detect_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("mib");

    // Empty data still gets a codec, UTF-8, rather than a null pointer.
    QTest::newRow("empty") << QByteArray() << 106;
    QTest::newRow("ascii, odd length") << QByteArray("abc") << 106;
    QTest::newRow("ascii, even length") << QByteArray("ab") << 106;
    QTest::newRow("ascii with line breaks and tabs, multiple of four")
        << QByteArray("a\tb\r\n\x03\x7f") << 106;
    // Bytes below 3 can pair into small UTF-16 code points: the full test decides.
    QTest::newRow("ascii with a 0x01 byte") << hex("01410142") << 1013;
    QTest::newRow("utf-8 multibyte") << hex("c3a9") << 106;
    QTest::newRow("utf-16le bom") << hex("fffe4100") << 1014;
    QTest::newRow("utf-16le bom only") << hex("fffe") << 1014;
    QTest::newRow("utf-16be bom") << hex("feff0041") << 1013;
    // FF FE 00 00 also begins with the UTF-16LE mark, so the longer mark has to be tried first.
    // Otherwise this would be read as UTF-16 with NULs in it.
    QTest::newRow("utf-32le bom before utf-16le") << hex("fffe000041000000") << 1019;
    QTest::newRow("utf-32be bom") << hex("0000feff00000041") << 1018;
    // These bytes would also pass as ASCII text with NULs. The UTF-16 reading "AB" has to win over
    // that.
    QTest::newRow("utf-16le small code points") << hex("41004200") << 1014;
    QTest::newRow("utf-16be small code points") << hex("00410042") << 1013;
    QTest::newRow("utf-32le small code points") << hex("4100000042000000") << 1019;
    QTest::newRow("utf-32be zero first bytes") << hex("0000304200003044") << 1018;
    // E9 alone is incomplete UTF-8, and it is the same letter in Latin-1 and windows-1252. Latin-1
    // is preferred when both fit equally.
    QTest::newRow("latin-1 wins a tie") << hex("e9") << 4;
    // 93 and 94 are control characters in Latin-1 but quotation marks in windows-1252, which
    // decides for the latter.
    QTest::newRow("windows-1252 quotes") << hex("93486994") << 2252;
    QTest::newRow("utf-16 by statistics") << hex("0410041104120413041404e9") << 1013;
    // Neither UTF-8 nor printable: the locale's UTF-8 could not read it, windows-1252 can.
    QTest::newRow("line breaks fall back to windows-1252") << hex("e90a0a") << 2252;
    QTest::newRow("binary falls back to windows-1252") << hex("0102ff") << 2252;
}

void TestCodecs::detect()
{
    QFETCH(QByteArray, data);
    QFETCH(int, mib);
    CollectingLogger logger;
    TextCodec *codec = TextCodec::detect(data);
    QVERIFY(codec);
    QCOMPARE(codec->mib(), mib);
    QVERIFY(logger.messages.isEmpty());
}

// Each row holds two answers for the same bytes: what detect() gives and what detectFixedField()
// gives. They differ where detect() picks UTF-16 for data without a mark.
void TestCodecs::detectFixedField_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("detected");
    QTest::addColumn<int>("fixedField");

    // Accented letters with a tab or a line break: too few printable for the single-byte
    // step, and the statistics then pick a UTF-16 reading of nonsense characters.
    QTest::newRow("Latin-1 with a tab") << QByteArray("\xc9t\xe9\t\xc7"
                                                      "a")
                                        << 1013 << 2252;
    // The literal is split because a \x escape takes in as many hex digits as follow: "\xc7a" and
    // "\xdcbe" would each be read as one oversized escape.
    QTest::newRow("Latin-1 with CR LF") << QByteArray("\xc7"
                                                      "a\r\n\xdc"
                                                      "ber")
                                        << 1014 << 2252;
    // Bytes 01 and 02 make small UTF-16 code points, but are ASCII as single bytes.
    QTest::newRow("small code points") << hex("01410142") << 1013 << 106;
    // A mark still says UTF-16: such a field could hold nothing else.
    QTest::newRow("utf-16le with mark") << hex("fffee5652c67") << 1014 << 1014;
    // From here on both functions agree: ASCII, valid UTF-8, the single-byte encodings and empty
    // data do not depend on the UTF-16 guess.
    QTest::newRow("ascii") << QByteArray("Title") << 106 << 106;
    QTest::newRow("utf-8") << hex("636166c3a9") << 106 << 106;
    QTest::newRow("latin-1") << hex("636166e9") << 4 << 4;
    QTest::newRow("windows-1252 quotes") << hex("93486994") << 2252 << 2252;
    QTest::newRow("empty") << QByteArray() << 106 << 106;
}

void TestCodecs::detectFixedField()
{
    QFETCH(QByteArray, data);
    QFETCH(int, detected);
    QFETCH(int, fixedField);
    CollectingLogger logger;
    QCOMPARE(TextCodec::detect(data)->mib(), detected);
    QCOMPARE(TextCodec::detectFixedField(data)->mib(), fixedField);
    QVERIFY(logger.messages.isEmpty());
}

void TestCodecs::codecForMib_data()
{
    QTest::addColumn<int>("mib");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("hasDisplayName");

    for (int mib : {3, 4, 106, 1013, 1014, 1015, 1017, 1018, 1019})
        QTest::addRow("mib %d", mib) << mib << true << true;
    // The codec and its display name come from separate lookups, so one can exist without the
    // other.
    QTest::newRow("windows-1252 has no display name") << 2252 << true << false;
    QTest::newRow("unknown") << 2251 << false << false;
    QTest::newRow("zero") << 0 << false << false;
    QTest::newRow("negative") << -1 << false << false;
}

void TestCodecs::codecForMib()
{
    QFETCH(int, mib);
    QFETCH(bool, known);
    QFETCH(bool, hasDisplayName);
    TextCodec *codec = TextCodec::codecForMib(mib);
    QCOMPARE(codec != nullptr, known);
    if (codec) {
        QCOMPARE(codec->mib(), mib);
        // A second lookup has to return the same object, so callers can compare codecs by pointer.
        QCOMPARE(TextCodec::codecForMib(mib), codec);
    }
    // The names come from the table filled in initTestCase(). A number without an entry gives an
    // empty text.
    QCOMPARE(!TextCodec::displayName(mib).isEmpty(), hasDisplayName);
}

void TestCodecs::codecForName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mib"); // 0: no codec

    QTest::newRow("own name") << "UTF-16LE" << 1014;
    // Letter case and separators are disregarded, so "utf_32be" finds UTF-32BE.
    QTest::newRow("case and punctuation ignored") << "utf_32be" << 1018;
    QTest::newRow("name with a space") << "iso 8859-1" << 4;
    QTest::newRow("alias latin1") << "Latin1" << 4;
    QTest::newRow("alias utf8") << "utf8" << 106;
    QTest::newRow("alias cp1252") << "CP1252" << 2252;
    QTest::newRow("windows-1252") << "windows-1252" << 2252;
    QTest::newRow("alias of us-ascii") << "ANSI_X3.4-1968" << 3;
    QTest::newRow("unknown") << "KOI8-R" << 0;
    QTest::newRow("empty") << "" << 0;
    // With punctuation disregarded nothing is left to match, which has to count as unknown, like
    // the empty name.
    QTest::newRow("punctuation only") << "--" << 0;
}

void TestCodecs::codecForName()
{
    QFETCH(QString, name);
    QFETCH(int, mib);
    TextCodec *codec = TextCodec::codecForName(name);
    // No codec is turned into 0, a number that codecForMib() does not know either, so one column
    // covers both outcomes.
    QCOMPARE(codec ? codec->mib() : 0, mib);
}

void TestCodecs::cp1252RoundTrip()
{
    // Every byte decodes to a character that encodes back to the same byte.
    QByteArray all;
    // The counter is an int because an eight-bit one would wrap around before reaching 256.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    TextCodec *codec = Cp1252TextCodec::instance();
    const QString text = codec->decode(all, -1, false, CodecErrorMode::Throw);
    // One unit per byte: no byte is dropped and none becomes a surrogate pair. Throw mode would
    // also have stopped at any byte counted as an error.
    QCOMPARE(text.size(), 256);
    QCOMPARE(codec->encode(text, -1, -1, false, false, CodecErrorMode::Throw), all);
    QVERIFY(codec->canEncode(text));
    // U+0080 does not occur in the decoded text above, since byte 80 gives the euro sign, so the
    // codec has no byte for it.
    QVERIFY(!codec->canEncode(units({0x80})));
    QVERIFY(!codec->canEncode(units({0xD83D, 0xDE00})));
    QVERIFY(Utf8TextCodec::instance()->canEncode(units({0xD83D, 0xDE00})));
    QVERIFY(AsciiTextCodec::instance()->canEncode(QString()));
}

// Expands to a main() that runs the slots under a QCoreApplication, without a GUI. It needs only
// the class definition, so slots defined further down are run as well.
QTEST_GUILESS_MAIN(TestCodecs)
// The decoders take shortcuts for ASCII and well-formed UTF-16, and detection tests without
// decoding: over many short byte strings built from the bytes where encodings change their
// meaning, each shortcut gives what the general loop gives.
void TestCodecs::fastPathsAgree()
{
    // Mixes ASCII, continuation bytes, leads at the edges of each sequence length, and bytes that
    // form surrogates and marks in UTF-16. Short random strings of these hit broken and truncated
    // sequences far more often than uniform bytes would.
    const QByteArray alphabet = hex("0001417f80bfc2c3e0edeff0f4f8fffed8dc3dde");
    // A fixed seed makes failures repeatable. The standard fixes the output of mt19937 but not of
    // its distributions, which is why values are taken with % here.
    std::mt19937 random(7);
    CollectingLogger logger;
    for (int round = 0; round < 20000; ++round) {
        QByteArray data;
        // Half of them behind a run of ASCII, which is looked at eight bytes at a time; some
        // behind one long enough for the blocks of 32 units that UTF-16 is checked in.
        if (round % 2)
            data = QByteArray(int(random() % (round % 6 == 1 ? 140 : 20)), 'a');
        const int length = int(random() % 13);
        for (int i = 0; i < length; ++i)
            data.append(alphabet.at(int(random() % alphabet.size())));
        for (int mib : {106, 1013, 1014, 1015}) {
            // The cast is needed to name the base class implementation below; the four numbers
            // listed are those of UTF-8 and the UTF-16 codecs.
            const auto *codec = static_cast<const UtfTextCodec *>(TextCodec::codecForMib(mib));
            for (bool stopAtNul : {false, true}) {
                // Every third round substitutes and the others skip. Throwing is left out, since
                // there would be no text to compare.
                const int mode = round % 3 ? CodecErrorMode::Skip : CodecErrorMode::Substitute;
                const QString fast = codec->decodeText(data, stopAtNul, mode);
                // Naming the class in the call bypasses virtual dispatch, so the general loop runs
                // on the same object whose own override was called the line before.
                const QString general = codec->UtfTextCodec::decodeText(data, stopAtNul, mode);
                // == holds between a null and an empty text, so nullness is compared separately. A
                // failure prints the bytes in hex, enough to turn the case into a row of
                // decode_data().
                if (fast != general || fast.isNull() != general.isNull())
                    QFAIL(qPrintable(QStringLiteral("mib %1, %2, stop %3")
                                         .arg(mib)
                                         .arg(QString::fromLatin1(data.toHex()))
                                         .arg(stopAtNul)));
            }
            if (codec->canDecode(data) != codec->UtfTextCodec::canDecode(data))
                QFAIL(qPrintable(
                    QStringLiteral("canDecode, mib %1, %2").arg(mib).arg(QString::fromLatin1(data.toHex()))));
        }
        for (TextCodec *codec : {static_cast<TextCodec *>(Latin1TextCodec::instance()),
                                 static_cast<TextCodec *>(AsciiTextCodec::instance())}) {
            const bool ascii = codec == AsciiTextCodec::instance();
            // Built by hand as the reference: stop at the first NUL, keep bytes as code points of
            // the same value, and for ASCII leave out those from 0x80 up.
            QString expected;
            for (char c : data) {
                if (c == 0)
                    break;
                // char may be signed, in which case 0x80 and above would be negative and pass the
                // comparison. The conversion to quint8 prevents that.
                if (!ascii || quint8(c) < 0x80)
                    expected.append(QChar(quint8(c)));
            }
            QCOMPARE(codec->decodeText(data, true, CodecErrorMode::Skip), expected);
        }
    }
}

// The encoders' own loops give what the general one gives, for every budget: surrogate pairs,
// unpaired and reversed surrogates, NUL, a byte order mark, and the edges of each length.
void TestCodecs::encodeFastPathsAgree()
{
    // Neighbours on both sides of each limit: 7F/80 and 7FF/800 change the UTF-8 length, FF/100
    // ends Latin-1, and D7FF to E000 surround the surrogates. Random order yields proper pairs,
    // reversed ones and single halves.
    const QList<char16_t> alphabet = {0x0000, 0x0041, 0x007F, 0x0080, 0x00E9, 0x00FF, 0x0100, 0x07FF, 0x0800,
                                      0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFEFF, 0xFFFF};
    std::mt19937 random(11);
    CollectingLogger logger;
    for (int round = 0; round < 1500; ++round) {
        QString text;
        if (round % 2)
            text = QString(int(random() % 12), u'a');
        const int length = int(random() % 10);
        for (int i = 0; i < length; ++i)
            text.append(QChar(alphabet.at(int(random() % alphabet.size()))));
        // The first round uses a null text, because the null state of the results is compared too.
        if (round == 0)
            text = QString();
        // Starts at -1, no limit, and goes past the longest possible output: a unit takes at most
        // three bytes in UTF-8. A text of two units is tried with budgets from -1 to 9, so each
        // cut inside a character occurs.
        for (int maxBytes = -1; maxBytes <= 4 * text.size() + 1; ++maxBytes) {
            for (int mib : {106, 1013, 1014, 1015}) {
                const auto *codec = static_cast<const UtfTextCodec *>(TextCodec::codecForMib(mib));
                const QByteArray fast = codec->encodeText(text, maxBytes, CodecErrorMode::Skip);
                const QByteArray general = codec->UtfTextCodec::encodeText(text, maxBytes, CodecErrorMode::Skip);
                if (fast != general || fast.isNull() != general.isNull())
                    QFAIL(qPrintable(QStringLiteral("mib %1, %2, budget %3")
                                         .arg(mib)
                                         .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(
                                                                                 text.utf16()),
                                                                             2 * text.size())
                                                                      .toHex()))
                                         .arg(maxBytes)));
            }
            // The single-byte codecs against the same walk over code points.
            for (TextCodec *codec : {static_cast<TextCodec *>(Latin1TextCodec::instance()),
                                     static_cast<TextCodec *>(AsciiTextCodec::instance())}) {
                const char32_t limit = codec == AsciiTextCodec::instance() ? 0x80 : 0x100;
                // The conversions to int give the list one element type that matches the mode
                // parameter.
                for (int mode : {int(CodecErrorMode::Skip), int(CodecErrorMode::Substitute)}) {
                    QByteArray expected;
                    // A negative budget means no limit. Otherwise the walk ends as soon as the
                    // budget is full, and since each character gives at most one byte, it cannot
                    // be exceeded.
                    for (qsizetype i = 0; i < text.size() && (maxBytes < 0 || expected.size() < maxBytes);) {
                        char32_t c = text.at(i).unicode();
                        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                        // Only a joined pair exceeds 0xFFFF, so it advances two units and an
                        // unpaired surrogate one. D83D DE00 becomes 0x1F600 and yields one
                        // replacement, not two.
                        i += c > 0xFFFF ? 2 : 1;
                        if (c < limit)
                            expected.append(char(c));
                        else if (mode == CodecErrorMode::Substitute)
                            expected.append('\0');
                    }
                    QCOMPARE(codec->encodeText(text, maxBytes, mode), expected);
                }
            }
        }
    }
}

#include "tst_codecs.moc"
