/*
 * Checks the text catalogue from two sides. Two source scanners, codeUses and namedIds, read the
 * project's C++ files with regular expressions and collect text ids, which the first tests look up
 * in the English texts. The remaining tests write small XML tables or compiled resource packages
 * into temporary folders and check language choice, id parsing, duplicates and load errors. The
 * catalogue is shared by the whole process, so the tests that use the real tables have to run
 * before the first one that clears it.
 */
#include <QtTest>

#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/text/resourcepackage.h"
#include "libcore/text/textcatalogue.h"
#include "libcore/text/texttable.h"
#include "libcore/xml/xmlutil.h"
#include "shared/support_skip.h"

namespace {

// Keeps just the code of each message, in the order of arrival. A test creates it right before the
// step it watches, so that messages from the setup are not collected.
class CollectingLogger : public Logger
{
public:
    CollectingLogger() { setRegistered(true); }
    void log(const LogMessage &message) override { codes.append(message.code); }
    QList<quint32> codes;
};

const QLocale enUs(QLocale::English, QLocale::UnitedStates);

// Wraps the body in the XML declaration and the `<text>` root. The body goes in unescaped, which
// lets a test pass deliberately broken markup. The file is closed when the function returns, so
// its content is on disk before a caller loads or moves it.
QString writeTable(const QTemporaryDir &dir, const QString &name, const QString &body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<text>" + body + "</text>\n").toUtf8());
    return path;
}

// Builds a resource package holding one text table, with Qt's own resource compiler.
QString makePackage(const QTemporaryDir &dir, const QString &name, const QString &tableBody)
{
    const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + "/rcc";
    // An empty result means that no package could be built; packages() then skips instead of
    // failing.
    if (!QFileInfo::exists(rcc))
        return QString();
    const QString source = dir.filePath(name + "-src");
    QDir().mkpath(source + "/text");
    // The table is moved to text/text.xml because the .qrc file names it by that path, which also
    // becomes its path below the root where the package is mounted.
    QFile::rename(writeTable(dir, name + ".xml", tableBody), source + "/text/text.xml");
    QFile qrc(source + "/p.qrc");
    if (!qrc.open(QIODevice::WriteOnly))
        return QString();
    qrc.write("<RCC><qresource prefix=\"/\"><file>text/text.xml</file></qresource></RCC>");
    // Closed here so that the buffered list is on disk before rcc, a separate process, reads it.
    qrc.close();
    const QString out = dir.filePath(name + ".rcc");
    // execute() waits for rcc to end. A failed start or a crash gives a negative value, so it
    // counts as a failure like a nonzero exit code.
    if (QProcess::execute(rcc, {"--binary", "-o", out, qrc.fileName()}) != 0)
        return QString();
    return out;
}

struct CodeUse {
    // Path relative to the source tree. In the entries from namedIds a space and the enumerator's
    // name follow it, which countTextsPair relies on.
    QString file;
    quint32 id;
    int arguments; // -1 when the call does not show them as a braced list
};

// Number of top-level entries of the braced list that starts at text[open].
int countBracedEntries(const QString &text, qsizetype open)
{
    // Only commas at depth 1 separate entries. In `{a, f(b, c)}` the comma inside f( ) is at depth
    // 2, so one comma is counted and the result is 2.
    int depth = 0;
    int commas = 0;
    bool content = false;
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            // Steps over the escaped character, so that \" does not end the string.
            if (c == u'\\')
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            content = true;
        } else if (c == u'{' || c == u'(' || c == u'[') {
            // The opening bracket of the list itself is not content, but a nested one is: `{{}}`
            // has one entry, `{}` has none.
            if (depth > 0)
                content = true;
            ++depth;
        } else if (c == u'}' || c == u')' || c == u']') {
            // Without content there is no entry, so `{}` gives 0 rather than commas + 1.
            if (--depth == 0)
                return content ? commas + 1 : 0;
        } else if (c == u',' && depth == 1) {
            ++commas;
        } else if (!c.isSpace()) {
            content = true;
        }
    }
    // The text ended before the list was closed; -1 has the same meaning as in CodeUse::arguments,
    // a count that is not known.
    return -1;
}

// The value of an integer literal as the sources write it: decimal, hexadecimal, octal or
// binary, with digit separators and any u/l suffix. False in *ok for anything else.
quint32 literalValue(QString literal, bool *ok)
{
    // Separators go first, then the suffix: 1'000u becomes 1000. The suffix letters u and l are
    // not hexadecimal digits, so no digit of a 0x literal is lost.
    literal.remove(u'\'');
    while (!literal.isEmpty() && QStringLiteral("uUlL").contains(literal.back()))
        literal.chop(1);
    // The prefix is cut and the rest read in base 2, so 0b101 gives 5.
    if (literal.startsWith(QLatin1String("0b"), Qt::CaseInsensitive))
        return literal.mid(2).toUInt(ok, 2);
    return literal.toUInt(ok, 0); // 0x for hexadecimal, a leading 0 for octal
}

// An integer literal, its digits captured.
const QString literal = QStringLiteral("(0[xX][0-9a-fA-F']+|0[bB][01']+|\\d[\\d']*)[uUlL]*");

// Every enumerator of a `<Area>TextId` enumeration in the libraries, the application, the
// tools and the benchmarks, whether or not a call the scan below reads passes it.
QList<CodeUse> namedIds()
{
    // Line comments are removed before matching, since a brace in one would end the enumeration's
    // body early and an assignment in one would look like an enumerator.
    static const QRegularExpression comment(QStringLiteral("//[^\n]*"));
    // Matches only enumerations with an explicit underlying type, and captures the body up to the
    // first closing brace.
    static const QRegularExpression enumeration(
        QStringLiteral("\\benum\\s+(?:class\\s+)?\\w*TextId\\s*:\\s*\\w+\\s*\\{([^}]*)\\}"));
    // Only enumerators with a literal value match. Capture 1 is the name, capture 2 the digits
    // without their suffix.
    static const QRegularExpression enumerator(QStringLiteral("(\\w+)\\s*=\\s*%1").arg(literal));
    QList<CodeUse> ids;
    for (const char *folder : {"libcore", "libtagging", "libgui", "app", "tools", "bench"}) {
        QDirIterator it(QStringLiteral(MELO_SOURCE_DIR "/") + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll()).remove(comment);
            for (const auto &e : enumeration.globalMatch(text)) {
                for (const auto &m : enumerator.globalMatch(e.captured(1))) {
                    bool ok = false;
                    const quint32 id = literalValue(m.captured(2), &ok);
                    // A value that does not fit into 32 bits clears ok, and the enumerator is left
                    // out.
                    if (ok)
                        ids.append(
                            {QDir(MELO_SOURCE_DIR).relativeFilePath(file.fileName()) + u' ' + m.captured(1),
                             id, -1});
                }
            }
        }
    }
    return ids;
}

// Every text id the libraries, the application and the tools pass to Exception, Logger and
// LogMessage calls, literally or through a named constant: one of the header of the class
// that qualifies it, of the same file, of its header, or of the headers of its area (an
// enumerator `FooTextId = 123u`): those of its folder, else of the tree, only where the name
// is unambiguous there.
QList<CodeUse> codeUses()
{
    // Captures 1 and 2 hold name and value of a variable definition, 3 and 4 those of an
    // enumerator. arg() replaces both %1 markers with the literal pattern, whose own group
    // supplies captures 2 and 4.
    static const QRegularExpression constant(
        QStringLiteral(
            "\\b(?:(?:quint32|uint|unsigned|auto)\\s+(\\w+)\\s*=\\s*%1\\s*;|(\\w+)\\s*=\\s*%1\\s*[,}])")
            .arg(literal));
    // Capture 1 is the kind of call, 2 and 3 are the two ids inside countTextId(count, one, many),
    // 4 is a single id, and 5 is the character after the id, which tells whether anything follows.
    // An optional word before the bracket admits a named variable such as `Exception e(`.
    static const QRegularExpression call(
        QStringLiteral("\\b(Exception|Logger::(?:info|warning|error)|LogMessage)\\s*(?:"
                       "\\w+\\s*)?[({]\\s*(?:countTextId\\s*\\([^,;]*,\\s*((?:\\w+::)*\\w+)\\s*,\\s*"
                       "((?:\\w+::)*\\w+)\\s*\\)|((?:\\w+::)*\\w+))\\s*([,)}])"));
    struct Source {
        QString path;
        QString text;
        // Constants of this one file by name; if a name occurs twice, the later value replaces the
        // earlier.
        QHash<QString, quint32> constants;
    };
    QList<Source> sources;
    // The distinct values of each name over all scanned files. A name defined in several files
    // with the same value still has one entry here and counts as unambiguous.
    QHash<QString, QSet<quint32>> everywhere;
    for (const char *folder : {"libcore", "libtagging", "libgui", "app", "tools"}) {
        QDirIterator it(QStringLiteral(MELO_SOURCE_DIR "/") + folder, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            Source source;
            source.path = it.next();
            QFile file(source.path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            source.text = QString::fromUtf8(file.readAll());
            for (const auto &m : constant.globalMatch(source.text)) {
                const bool declared = !m.captured(1).isEmpty();
                const QString name = declared ? m.captured(1) : m.captured(3);
                bool ok = false;
                const quint32 value = literalValue(declared ? m.captured(2) : m.captured(4), &ok);
                if (!ok)
                    continue;
                source.constants.insert(name, value);
                everywhere[name].insert(value);
            }
            sources.append(source);
        }
    }
    // The three indexes hold pointers into sources, so that list must not grow or change from here
    // on.
    QHash<QString, const Source *> byPath;
    QHash<QString, QList<const Source *>> byFileName;
    QHash<QString, QList<const Source *>> byFolder;
    for (const Source &source : sources) {
        byPath.insert(source.path, &source);
        const QFileInfo info(source.path);
        byFileName[info.fileName()].append(&source);
        byFolder[info.path()].append(&source);
    }
    // The header of class `scope` (one class per lower-case header): the one beside the
    // caller, else the only one of its name.
    const auto scopeHeader = [&](const QString &scope, const QString &folder) -> const Source * {
        // A scope `FooBar` is looked up as foobar.h.
        const QList<const Source *> candidates = byFileName.value(scope.toLower() + QStringLiteral(".h"));
        for (const Source *candidate : candidates) {
            if (QFileInfo(candidate->path).path() == folder)
                return candidate;
        }
        // With several headers of that name and none beside the caller the choice would be a
        // guess, so the lookup falls through to the next rule.
        return candidates.size() == 1 ? candidates.first() : nullptr;
    };
    QList<CodeUse> uses;
    for (const Source &source : sources) {
        const Source *header = nullptr;
        // Cutting the four characters of .cpp turns foo.cpp into foo.h in the same folder. For a
        // header the pointer stays null.
        if (source.path.endsWith(QLatin1String(".cpp")))
            header = byPath.value(source.path.chopped(4) + QStringLiteral(".h"));
        const QString folder = QFileInfo(source.path).path();
        for (const auto &m : call.globalMatch(source.text)) {
            // A count text is checked through both of its ids, which take the same arguments.
            QStringList names;
            // Either groups 2 and 3 are filled, for a count text, or group 4 alone.
            for (int group : {2, 3, 4}) {
                if (!m.captured(group).isEmpty())
                    names.append(m.captured(group));
            }
            for (const QString &qualified : std::as_const(names)) {
                // The last part is the name and the one before it the scope: `a::B::C` gives C and
                // B. An unqualified name gives an empty scope.
                const QString name = qualified.section(QStringLiteral("::"), -1);
                const QString scope = qualified.section(QStringLiteral("::"), -2, -2);
                const Source *scoped = scope.isEmpty() ? nullptr : scopeHeader(scope, folder);
                // The values the name has in the headers of the caller's folder.
                QSet<quint32> inFolder;
                for (const Source *neighbour : byFolder.value(folder)) {
                    if (neighbour->path.endsWith(QLatin1String(".h")) && neighbour->constants.contains(name))
                        inFolder.insert(neighbour->constants.value(name));
                }
                // The id may be written as a number in the call itself; only otherwise is it
                // looked up as a name.
                bool numeric = false;
                quint32 id = literalValue(name, &numeric);
                if (!numeric) {
                    // The lookup goes from the nearest definition to the farthest, so that a
                    // constant of the same name elsewhere cannot displace the one the caller sees.
                    // The last two rules apply only when exactly one value is found.
                    if (scoped && scoped->constants.contains(name))
                        id = scoped->constants.value(name);
                    else if (source.constants.contains(name))
                        id = source.constants.value(name);
                    else if (header && header->constants.contains(name))
                        id = header->constants.value(name);
                    else if (inFolder.size() == 1)
                        id = *inFolder.cbegin();
                    else if (everywhere.value(name).size() == 1)
                        id = *everywhere.value(name).cbegin();
                    else
                        id = 0;
                }
                // 0 marks a name without a known value, such as a variable holding an id, and the
                // call is left out of the result.
                if (id == 0)
                    continue;
                // A closing bracket directly after the id means no arguments. After a comma the
                // count stays unknown until a braced list is found.
                int arguments = m.captured(5) == u"," ? -1 : 0;
                if (arguments < 0) {
                    const QString &text = source.text;
                    // Scanning starts right behind the comma that group 5 matched.
                    qsizetype next = m.capturedEnd(5);
                    const auto skipSpace = [&] {
                        while (next < text.size() && text.at(next).isSpace())
                            ++next;
                    };
                    skipSpace();
                    if (m.captured(1) == u"LogMessage") {
                        // The level comes before the arguments.
                        while (next < text.size()
                               && (text.at(next).isLetterOrNumber() || text.at(next) == u'_'
                                   || text.at(next) == u':'))
                            ++next;
                        skipSpace();
                        // A bracket after the level ends the call, so there are no arguments.
                        // After a comma the list may follow: in `LogMessage(id, Level::X, {a, b})`
                        // the scan passes the level and the comma and then counts 2.
                        if (next < text.size() && text.at(next) == u')')
                            arguments = 0;
                        else if (next < text.size() && text.at(next) == u',')
                            ++next;
                        skipSpace();
                    }
                    // Arguments passed as a variable or an expression do not start with a brace
                    // and stay at -1.
                    if (arguments < 0 && next < text.size() && text.at(next) == u'{')
                        arguments = countBracedEntries(text, next);
                }
                uses.append({QDir(MELO_SOURCE_DIR).relativeFilePath(source.path), id, arguments});
            }
        }
    }
    return uses;
}

} // namespace

// Qt Test runs the slots in the order of their declaration. The three tests after initTestCase
// need the tables it loads, so they must stay ahead of fragmentsDefineEachIdOnce, which clears the
// catalogue. Each later test clears it first and loads what it needs.
class TestCatalogue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The real packages beside the executable, as the application mounts them.
        QStringList packages;
        for (const char *name : {"libcore.rcc", "libgui.rcc", "libtagging.rcc"}) {
            // The packages of the other two libraries are optional here; only libcore's is
            // required below.
            if (QFileInfo::exists(QCoreApplication::applicationDirPath() + "/" + name))
                packages.append(QString::fromLatin1(name));
        }
        QVERIFY(packages.contains("libcore.rcc"));
        // Each package is mounted under its base name, which is why libcore's table is expected
        // below :/libcore.
        registerResourceFiles(packages);
        registerResourceFile(QStringLiteral("melotaxonic.rcc"), QStringLiteral(":/app"));
        QVERIFY(QFileInfo::exists(QStringLiteral(":/libcore/text/text.xml")));
        // The tools and benchmarks load their own tables beside the libraries' packages.
        for (const char *folder : {"/tools", "/bench"}) {
            QDirIterator tables(QStringLiteral(MELO_SOURCE_DIR) + folder, {"*.xml"}, QDir::Files,
                                QDirIterator::Subdirectories);
            while (tables.hasNext()) {
                const QString table = tables.next();
                // Only XML below a resources/text folder is taken as a text table, as in
                // fragmentsDefineEachIdOnce.
                if (table.contains(QLatin1String("/resources/text/")))
                    TextCatalogue::load(table);
            }
        }
    }

    void everyCodeIdHasEnglishText()
    {
        TextCatalogue::applyLanguage(enUs, enUs);
        const QList<CodeUse> uses = codeUses();
        QVERIFY2(uses.size() >= 300, qPrintable(QString::number(uses.size()))); // the scan finds the calls
        // Matches %1 as well as the localized form %L1 and captures the number alone.
        static const QRegularExpression placeholder(QStringLiteral("%L?(\\d+)"));
        QStringList faults;
        for (const CodeUse &use : uses) {
            const QString text = textForId(use.id);
            if (text.isEmpty()) {
                faults.append(QStringLiteral("%1: %2 has no English text").arg(use.file).arg(use.id));
                continue;
            }
            // With an unknown argument count only the presence of the text can be checked.
            if (use.arguments < 0)
                continue;
            QSet<int> numbers;
            for (const auto &m : placeholder.globalMatch(text))
                numbers.insert(m.captured(1).toInt());
            // Every placeholder has its argument; a few errors carry a further detail that
            // their text does not show (a reader's position code), so more arguments are fine.
            QSet<int> expected;
            // Two arguments give {1, 2}. A text with %1 alone passes, one that also uses %3 is
            // reported.
            for (int i = 1; i <= use.arguments; ++i)
                expected.insert(i);
            // Tests for a subset: all numbers found in the text must be among the expected ones.
            if (!expected.contains(numbers))
                faults.append(QStringLiteral("%1: %2 is given %3 arguments for \"%4\"")
                                  .arg(use.file)
                                  .arg(use.id)
                                  .arg(use.arguments)
                                  .arg(text));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // A count text's wording for one (an enumerator `XOneTextId` beside `XTextId`) takes the
    // same arguments as the wording for many, and the two texts differ.
    void countTextsPair()
    {
        TextCatalogue::applyLanguage(enUs, enUs);
        static const QRegularExpression placeholder(QStringLiteral("%L?(\\d+)"));
        // Works on the "path name" strings of namedIds. "a/b.h FooOneTextId" splits into "a/b.h
        // Foo" and "TextId", which joined give the key of the wording for many.
        static const QRegularExpression oneName(QStringLiteral("^(.* \\w+)One((?:Text|Log)Id)$"));
        const QList<CodeUse> ids = namedIds();
        // The key includes the path, so both wordings have to be defined in the same file.
        QHash<QString, quint32> byName;
        for (const CodeUse &id : ids)
            byName.insert(id.file, id.id);
        const auto numbers = [](const QString &text) {
            QSet<QString> found;
            for (const auto &m : placeholder.globalMatch(text))
                found.insert(m.captured(1));
            return found;
        };
        int pairs = 0;
        QStringList faults;
        for (const CodeUse &id : ids) {
            const QRegularExpressionMatch m = oneName.match(id.file);
            if (!m.hasMatch())
                continue;
            const QString many = m.captured(1) + m.captured(2);
            if (!byName.contains(many)) {
                faults.append(id.file + QStringLiteral(": no text for many beside it"));
                continue;
            }
            ++pairs;
            const QString oneText = textForId(id.id);
            const QString manyText = textForId(byName.value(many));
            // Sets are compared, so the two wordings may use their placeholders in a different
            // order or repeat them.
            if (oneText == manyText || numbers(oneText) != numbers(manyText))
                faults.append(QStringLiteral("%1: \"%2\" against \"%3\"").arg(id.file, oneText, manyText));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        // Without a lower bound the test would pass with nothing checked if the name pattern
        // stopped matching.
        QVERIFY(pairs >= 40);
    }

    // Covers ids that codeUses cannot resolve, for instance those that reach a call through a
    // variable.
    void everyNamedIdHasEnglishText()
    {
        TextCatalogue::applyLanguage(enUs, enUs);
        const QList<CodeUse> ids = namedIds();
        QVERIFY2(ids.size() >= 1000, qPrintable(QString::number(ids.size())));
        QStringList faults;
        for (const CodeUse &id : ids) {
            if (textForId(id.id).isEmpty())
                faults.append(QStringLiteral("%1 = %2 has no English text").arg(id.file).arg(id.id));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Every text table fragment of the tree, the tools' and benchmarks' included (they are
    // loaded beside the libraries' packages): no id is defined in two places.
    void fragmentsDefineEachIdOnce()
    {
        // Maps each id to the fragment that defined it last, so a fault can name both places.
        QHash<quint32, QString> seen;
        QStringList faults;
        int fragments = 0;
        QDirIterator it(QStringLiteral(MELO_SOURCE_DIR), {"*.xml"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(MELO_SOURCE_DIR).relativeFilePath(path);
            // Paths that start with "build" are passed over, since copies of the tables there
            // would make their ids appear twice.
            if (!relative.contains(QLatin1String("/resources/text/"))
                || relative.startsWith(QLatin1String("build")))
                continue;
            ++fragments;
            // Clearing before each load leaves only this fragment's entries in the catalogue.
            // applyLanguage is not called, because it throws at the first duplicate, while this
            // test lists them all.
            TextCatalogue::clear();
            TextCatalogue::load(path);
            QSet<quint32> here;
            for (const TextEntry &entry : TextCatalogue::entries()) {
                if (here.contains(entry.id) || seen.contains(entry.id))
                    faults.append(QStringLiteral("%1 in %2 and %3")
                                      .arg(entry.id)
                                      .arg(seen.value(entry.id, relative), relative));
                here.insert(entry.id);
                seen.insert(entry.id, relative);
            }
        }
        TextCatalogue::clear();
        QVERIFY(fragments >= 20);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The fallback is en-US in every row, set by choice(). An empty expected text means that no
    // translation may be chosen.
    void choice_data()
    {
        QTest::addColumn<QString>("translations");
        QTest::addColumn<QLocale>("primary");
        QTest::addColumn<QString>("expected");
        const QString deEn = R"(<tr l="de">de</tr><tr l="en">en</tr>)";
        QTest::newRow("language without country")
            << deEn << QLocale(QLocale::German, QLocale::Austria) << "de";
        // No entry is for Angola, so the first one of the language wins, although the plain "pt"
        // comes after it.
        QTest::newRow("first of the language") << R"(<tr l="pt-BR">BR</tr><tr l="pt">PT</tr>)"
                                               << QLocale(QLocale::Portuguese, QLocale::Angola) << "BR";
        // The exact country beats an earlier entry for the language alone, and the underscore form
        // en_GB is understood as well.
        QTest::newRow("country preferred") << R"(<tr l="en">en</tr><tr l="en_GB">GB</tr>)"
                                           << QLocale(QLocale::English, QLocale::UnitedKingdom) << "GB";
        QTest::newRow("fallback") << R"(<tr l="fr">fr</tr><tr l="en">en</tr>)" << QLocale(QLocale::German)
                                  << "en";
        QTest::newRow("no text") << R"(<tr l="fr">fr</tr>)" << QLocale(QLocale::German) << "";
        // Even the exact match de-AT is passed over when it is empty, and so is the empty element.
        QTest::newRow("empty translation passed over")
            << R"(<tr l="de-AT"></tr><tr l="de"/><tr l="de">zwei</tr>)"
            << QLocale(QLocale::German, QLocale::Austria) << "zwei";
        QTest::newRow("unknown code") << R"(<tr l="xx-YY">x</tr>)" << QLocale(QLocale::German) << "";
    }

    void choice()
    {
        QFETCH(QString, translations);
        QFETCH(QLocale, primary);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        TextCatalogue::clear();
        TextCatalogue::load(writeTable(dir, "t.xml", "<t><id>5</id>" + translations + "</t>"));
        TextCatalogue::applyLanguage(primary, enUs);
        QCOMPARE(textForId(5), expected);
        // An id without a usable text must be absent from the table, not stored with an empty
        // string.
        QCOMPARE(TextTable::table().contains(5), !expected.isEmpty());
    }

    void ids_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QList<quint32>>("expected");
        QTest::newRow("decimal") << "<id>26</id>" << QList<quint32>{26};
        QTest::newRow("hexadecimal") << "<id>0x1a</id>" << QList<quint32>{26};
        // 032 is 3 * 8 + 2 = 26, the same id as 0x1a, which is 16 + 10.
        QTest::newRow("octal") << "<id>032</id>" << QList<quint32>{26};
        // 8 is not an octal digit, so the id is dropped, yet the table still loads without an
        // error.
        QTest::newRow("invalid octal") << "<id>08</id>" << QList<quint32>{};
        QTest::newRow("no id") << "" << QList<quint32>{};
        // One more than the largest quint32 value; it must be rejected and not wrap round to 0.
        QTest::newRow("too large") << "<id>4294967296</id>" << QList<quint32>{};
        QTest::newRow("largest") << "<id>4294967295</id>" << QList<quint32>{4294967295u};
        // The invalid id in the middle is skipped without affecting its neighbours, and both valid
        // ids get the same text.
        QTest::newRow("two ids share texts") << "<id>5</id><id>x</id><id>6</id>" << QList<quint32>{5, 6};
    }

    void ids()
    {
        QFETCH(QString, ids);
        QFETCH(QList<quint32>, expected);
        QTemporaryDir dir;
        TextCatalogue::clear();
        // The unknown element after the entry has to be ignored, neither failing the load nor
        // adding an entry.
        TextCatalogue::load(writeTable(dir, "t.xml", "<t>" + ids + R"(<tr l="en">hello</tr></t><other/>)"));
        TextCatalogue::applyLanguage(enUs, enUs);
        QList<quint32> found;
        for (const TextEntry &entry : TextCatalogue::entries())
            found.append(entry.id);
        // Compares lists, so the entries must also keep the order of the document.
        QCOMPARE(found, expected);
        for (quint32 id : expected)
            QCOMPARE(textForId(id), QStringLiteral("hello"));
    }

    // A table that does not parse to its end, or cannot be read, adds none of its texts.
    void unreadableTableAddsNothing_data()
    {
        QTest::addColumn<QString>("body");
        // The fault comes after a complete entry, so the test notices if entries are added before
        // the whole file has been parsed.
        QTest::newRow("unclosed after good entries") << R"(<t><id>5</id><tr l="en">a</tr></t><t><id>6</id>)";
        QTest::newRow("mismatched end tag") << R"(<t><id>5</id><tr l="en">a</t></tr>)";
        QTest::newRow("garbage after the root") << R"(<t><id>5</id><tr l="en">a</tr></t></text><x>)";
        QTest::newRow("no file") << QString();
    }
    // All rows expect the same error code, whether the file is missing or malformed. QFAIL returns
    // from the function, so a load that does not throw ends the test there.
    void unreadableTableAddsNothing()
    {
        QFETCH(QString, body);
        QTemporaryDir dir;
        TextCatalogue::clear();
        // A null body, unlike an empty one, stands for a file that is never written.
        const QString path = body.isNull() ? dir.filePath("missing.xml") : writeTable(dir, "t.xml", body);
        try {
            TextCatalogue::load(path);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(XmlLoadFileFailedTextId));
        }
        QVERIFY(TextCatalogue::entries().isEmpty());
    }

    void duplicateIds_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("argument");
        // The error's argument is the id in hexadecimal without a prefix, so 255 is reported as
        // "ff".
        QTest::newRow("decimal 5") << "<t><id>5</id><tr l=\"en\">b</tr></t>"
                                   << "5";
        QTest::newRow("255 in hexadecimal") << "<t><id>0xff</id><tr l=\"en\">b</tr></t>"
                                            << "ff";
        // This id has a text even with no table loaded, so a single definition in a table is
        // already a duplicate.
        const quint32 builtIn = TextCatalogueResourceFailedTextId;
        QTest::newRow("the built-in text")
            << QStringLiteral("<t><id>%1</id><tr l=\"en\">b</tr></t>").arg(builtIn)
            << QString::number(builtIn, 16);
    }

    void duplicateIds()
    {
        QFETCH(QString, second);
        QFETCH(QString, argument);
        QTemporaryDir dir;
        TextCatalogue::clear();
        TextCatalogue::load(writeTable(dir, "a.xml", R"(<t><id>5</id><id>255</id><tr l="en">a</tr></t>)"));
        // The duplicate stands before id 7, so the checks at the end can show where applyLanguage
        // stopped.
        TextCatalogue::load(writeTable(dir, "b.xml", second + R"(<t><id>7</id><tr l="en">c</tr></t>)"));
        CollectingLogger logger;
        try {
            // Loading accepts duplicates; they are detected only here, when the texts for the
            // language are stored.
            TextCatalogue::applyLanguage(enUs, enUs);
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(TextCatalogueDuplicateIdTextId));
            QCOMPARE(e.arguments, QVariantList{argument});
        }
        // The list comparison also proves that the error is logged exactly once.
        QCOMPARE(logger.codes, QList<quint32>{quint32(TextCatalogueDuplicateIdTextId)});
        QCOMPARE(textForId(5), QStringLiteral("a")); // stored before the duplicate
        QVERIFY(textForId(7).isEmpty());             // never reached
    }

    // With the catalogue cleared and nothing loaded, this text has to come from the code itself,
    // so that a failure to load the packages can still be reported.
    void builtInText()
    {
        TextCatalogue::clear();
        TextCatalogue::applyLanguage(QLocale(QLocale::German, QLocale::Germany), enUs);
        QCOMPARE(textForId(TextCatalogueResourceFailedTextId),
                 QStringLiteral("Fehler beim Laden der Anwendungs-Ressourcendatei %1."));
        // There is no French wording, so the fallback language supplies the English one.
        TextCatalogue::applyLanguage(QLocale(QLocale::French), enUs);
        QCOMPARE(textForId(TextCatalogueResourceFailedTextId),
                 QStringLiteral("Failed to load application resource file %1."));
    }

    void missingPackage()
    {
        TextCatalogue::clear();
        // The test does not call applyLanguage, so the German message below depends on
        // registration using the default locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Austria));
        CollectingLogger logger;
        try {
            registerResourceFile(QStringLiteral("missing.rcc"), QStringLiteral(":/missing"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(TextCatalogueResourceFailedTextId));
            QCOMPARE(e.arguments, QVariantList{QStringLiteral("missing.rcc")});
            QCOMPARE(e.message(),
                     QStringLiteral("Fehler beim Laden der Anwendungs-Ressourcendatei missing.rcc."));
        }
        // The default locale is shared by the process, so it is put back for the tests that
        // follow.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(logger.codes, QList<quint32>{quint32(TextCatalogueResourceFailedTextId)});
    }

    void packages()
    {
        QTemporaryDir dir;
        const QString first = makePackage(dir, "first", R"(<t><id>5</id><tr l="en">five</tr></t>)");
        const QString second = makePackage(dir, "second", R"(<t><id>5</id><tr l="en">again</tr></t>)");
        if (first.isEmpty() || second.isEmpty())
            MELO_SKIP_TOOL("Qt's resource compiler is not available");
        // As in missingPackage, registration takes the language from the default locale, and the
        // texts here are English.
        QLocale::setDefault(enUs);

        TextCatalogue::clear();
        registerResourceFiles({first});
        QVERIFY(QFileInfo::exists(QStringLiteral(":/first/text/text.xml")));
        QCOMPARE(textForId(5), QStringLiteral("five"));

        // The duplicate's own text is not loaded, so the package error stands in for it.
        CollectingLogger logger;
        try {
            // The second package defines id 5 again, so it is registering the package that fails,
            // not a later call.
            registerResourceFile(second, QStringLiteral(":/second"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(TextCatalogueResourceFailedTextId));
            // The argument is the package's path, not the duplicate id, because the error raised
            // is the one for the package.
            QCOMPARE(e.arguments, QVariantList{second});
        }
        // Both errors are logged, the cause first and then the package error that replaces it.
        QCOMPARE(logger.codes,
                 (QList<quint32>{quint32(TextCatalogueDuplicateIdTextId),
                                 quint32(TextCatalogueResourceFailedTextId)}));

        // With the core texts loaded the duplicate-id error itself passes through.
        TextCatalogue::clear();
        // clear() drops the texts but leaves the resources from initTestCase mounted, so the core
        // table can be loaded again from there.
        TextCatalogue::load(QStringLiteral(":/libcore/text/text.xml"));
        // The same package is mounted under a new root, since :/first is still in use from the
        // first half.
        registerResourceFile(first, QStringLiteral(":/first2"));
        try {
            registerResourceFile(second, QStringLiteral(":/second2"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(TextCatalogueDuplicateIdTextId));
            QCOMPARE(e.arguments, QVariantList{QStringLiteral("5")});
        }
        QLocale::setDefault(QLocale::c());
    }
};

// Creates a QCoreApplication without a GUI, so the tests need no display. The .moc file is
// included below because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
