/*
 * Tests XML reading, writing, editing and a small path language over QDomDocument, by comparing
 * serialised text, node labels and logged codes. Qt Test runs the slots one by one, and a slot
 * with a matching _data slot once per row. Selection tests parse one shared fixture, walk a path
 * from a context node and turn the result into short labels, so a single list comparison checks
 * content, order and duplicates. Error tests register a logger before the failing call, then check
 * both the exception caught and the codes that were logged.
 */
#include <QtTest>

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/xml/xmlutil.h"
#include "libcore/xml/xpath.h"

namespace {

// Registers itself on construction, so a test declares one just before the calls whose log entries
// it wants to see. Earlier calls then leave nothing in codes.
class CollectingLogger : public Logger
{
public:
    CollectingLogger() { setRegistered(true); }
    // Keeps the code alone, in order of arrival; tests rely on that order to tell a cause from the
    // error that follows it.
    void log(const LogMessage &message) override { codes.append(message.code); }
    QList<quint32> codes;
};

// A label per node: an element's "n" attribute (else its name), "@name=value" for an
// attribute, "text:value" for a text node.
QString label(const QDomNode &node)
{
    if (node.isAttr())
        return QStringLiteral("@%1=%2").arg(node.nodeName(), node.nodeValue());
    if (node.isText())
        return QStringLiteral("text:") + node.nodeValue();
    // The fixture's sub, v, b and c elements carry no "n" and fall through to nodeName(), as does
    // a document node, which gives "#document".
    if (node.isElement() && node.toElement().hasAttribute(QStringLiteral("n")))
        return node.toElement().attribute(QStringLiteral("n"));
    return node.nodeName();
}

// Keeps order and repeats, so a node selected twice would show up as a repeated label and fail the
// comparison.
QStringList labels(const XmlNodeList &nodes)
{
    QStringList result;
    for (const QDomNode &node : nodes)
        result.append(label(node));
    return result;
}

// Whitespace-free, so that every text node below is one the test put there.
const char *const fixture = "<r n=\"r\">"
                            "<p n=\"p1\"><q n=\"q1\"/><q n=\"q2\"/></p>"
                            "<p n=\"p2\"><q n=\"q3\"/><q n=\"q4\"/></p>"
                            "<item n=\"i1\" id=\"5\"><sub/><sub/><v>9</v></item>"
                            "<item n=\"i2\"><sub/><v>-1</v></item>"
                            "<item n=\"i3\" id=\"05\"><v>x</v></item>"
                            "<a n=\"a1\"><b>1</b><b>2</b><c>1</c><c>2</c><c>3</c></a>"
                            "</r>";

} // namespace

// The rows of a _data slot reach the test through QFETCH, which looks a column up by name and
// type; both must match the addColumn call.
class TestXml : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void declarationAndLayout()
    {
        // The result already has its declaration and a root element named by the first argument,
        // so children can be appended at once.
        QDomDocument doc =
            createXmlDocument(QStringLiteral("settings"), QStringLiteral("1.0"), QStringLiteral("UTF-8"));
        QDomElement child = appendXmlElement(doc.documentElement(), QStringLiteral("child"));
        appendXmlTextElement(child, QStringLiteral("grandchild"), QStringLiteral("two\n  lines"));
        // With false the output is indented by one tab per level and ends in a newline. An element
        // holding just text stays on one line, and the line break and blanks inside that text must
        // come out unchanged, without added indentation.
        QCOMPARE(xmlToString(doc, false),
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<settings>\n"
                                "\t<child>\n"
                                "\t\t<grandchild>two\n  lines</grandchild>\n"
                                "\t</child>\n"
                                "</settings>\n"));
        // With true no layout is added: the one break outside the text is the one after the
        // declaration, and there is no newline at the end.
        QCOMPARE(xmlToString(doc, true),
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings><child>"
                                "<grandchild>two\n  lines</grandchild></child></settings>"));

        // Empty version and encoding give no declaration at all, so the output begins with the
        // root element.
        const QDomDocument bare = createXmlDocument(QStringLiteral("x"), QString(), QString());
        QCOMPARE(xmlToString(bare, true), QStringLiteral("<x/>"));
    }

    void forcedUtf8_data()
    {
        QTest::addColumn<QString>("source"); // empty: a document made here, in double quotes
        QTest::addColumn<QByteArray>("expectedHead");
        QTest::newRow("double quotes")
            << QString() << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        // The encoding named in the declaration is replaced by UTF-8, while the quote style of the
        // source is kept.
        QTest::newRow("single quotes")
            << QStringLiteral("<?xml version='1.0' encoding='ISO-8859-1'?><a>\u00e9</a>")
            << QByteArray("<?xml version='1.0' encoding='UTF-8'?>");
        // A declaration without an encoding gets none added; XML without one is read as UTF-8, so
        // the bytes are still described correctly.
        QTest::newRow("no encoding") << QStringLiteral("<?xml version='1.0'?><a>\u00e9</a>")
                                     << QByteArray("<?xml version='1.0'?>");
        QTest::newRow("no declaration") << QStringLiteral("<a>\u00e9</a>") << QByteArray("<a>");
    }

    void forcedUtf8()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, expectedHead);
        QDomDocument doc;
        // The null string of the "double quotes" row counts as empty too and selects the document
        // built here.
        if (source.isEmpty()) {
            doc = createXmlDocument(QStringLiteral("a"), QStringLiteral("1.0"), QStringLiteral("ISO-8859-1"));
            doc.documentElement().appendChild(doc.createTextNode(QStringLiteral("\u00e9")));
        } else {
            doc = parseXml(source);
        }
        const QByteArray bytes = xmlToByteArray(doc, true);
        QVERIFY2(bytes.startsWith(expectedHead), bytes.constData());
        // U+00E9 is the two bytes C3 A9 in UTF-8 but the single byte E9 in ISO-8859-1, so this
        // shows that the content was converted along with the declaration.
        QVERIFY(bytes.contains("<a>\xc3\xa9</a>"));
        // The bytes read back as the same document.
        QCOMPARE(xmlNodeText(parseXmlBytes(bytes).documentElement()), QStringLiteral("\u00e9"));
    }

    void nodeText()
    {
        // The text is gathered in document order from four kinds of node: text "a", comment "b",
        // the text inside element c, and the data "d" of the processing instruction.
        const QDomDocument doc = parseXml(QStringLiteral("<e>a<!--b--><c>c</c><?pi d?></e>"));
        QCOMPARE(xmlNodeText(doc.documentElement()), QStringLiteral("abcd"));
        // The string must be null, not merely empty, so that callers can tell a node that isn't
        // there from one without text.
        QVERIFY(xmlNodeText(QDomNode()).isNull());
        // attributeNode() returns a null attribute for a name the element doesn't have; it must
        // behave like a null node.
        const QDomNode attribute = doc.documentElement().attributeNode(QStringLiteral("none"));
        QVERIFY(xmlNodeText(attribute).isNull());
    }

    void setText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Both old texts go, the child element k stays, and the new text is put after it.
        QTest::newRow("new text") << QStringLiteral("new") << QStringLiteral("<e><k/>new</e>");
        QTest::newRow("empty text") << QString() << QStringLiteral("<e><k/></e>");
    }

    void setText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QDomDocument doc = parseXml(QStringLiteral("<e>one<k/>two</e>"));
        QDomElement e = doc.documentElement();
        // Puts a second text node directly after "two", which parsing alone would not produce. A
        // removal that skips the next sibling after deleting a node would leave one of them
        // behind.
        e.appendChild(doc.createTextNode(QStringLiteral("adjacent")));
        setXmlText(e, text);
        QCOMPARE(xmlToString(doc, true), expected);
        // Serialised text looks the same whether it comes from one text node or several, so the
        // nodes are counted as well.
        int textChildren = 0;
        for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling())
            textChildren += n.isText() ? 1 : 0;
        QCOMPARE(textChildren, text.isEmpty() ? 0 : 1);

        // Unlike setXmlText, an empty text element still gets its (empty) text node.
        const QDomElement made = appendXmlTextElement(e, QStringLiteral("t"), QString());
        QVERIFY(made.firstChild().isText());
    }

    void escape()
    {
        // The apostrophe is left as it is; angle brackets, double quotes and ampersands are
        // replaced.
        const QString once = escapeXml(QStringLiteral("<a href=\"x\">&'</a>"));
        QCOMPARE(once, QStringLiteral("&lt;a href=&quot;x&quot;&gt;&amp;'&lt;/a&gt;"));
        // Escaping is not idempotent: the ampersand of an existing entity is escaped again, so
        // text must pass through exactly once.
        QCOMPARE(escapeXml(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;"));
    }

    void distinctNodes()
    {
        const QDomDocument doc = parseXml(QStringLiteral("<r><x/><x/><y/></r>"));
        const QDomNode a = doc.documentElement().firstChild();
        const QDomNode b = a.nextSibling(); // equal name and content, another node
        const QDomNode c = b.nextSibling();
        // The first node is passed three times, twice through a and once through a fresh lookup.
        // QDomNode compares by the underlying node, so these are equal while b, a lookalike, is
        // not. The first occurrence of each is kept, in order: a, b, c.
        const XmlNodeList distinct = distinctXmlNodes({a, b, a, c, doc.documentElement().firstChild()});
        // QCOMPARE leaves the function on failure, which protects the indexing in the next line.
        QCOMPARE(distinct.size(), 3);
        QVERIFY(distinct[0] == a && distinct[1] == b && distinct[2] == c);
    }

    void parseErrors()
    {
        CollectingLogger logger;
        try {
            // The end tag </a> arrives while b is still open. That happens after the line break,
            // so the first argument, the line, must be 2.
            parseXmlBytes("<a>\n<b></a>");
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(XmlParseBytesFailedTextId));
            QCOMPARE(e.arguments.size(), 3);
            QCOMPARE(e.arguments[0].toInt(), 2);
            // The exact column and the parser's wording are not pinned down; it is enough that the
            // one is positive and the other not empty.
            QVERIFY(e.arguments[1].toInt() > 0);
            QVERIFY(!e.arguments[2].toString().isEmpty());
        }
        try {
            parseXml(QStringLiteral("<a>"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(XmlParseTextFailedTextId));
        }
        // Each failure is logged exactly once, besides being thrown. Text and bytes have codes of
        // their own.
        QCOMPARE(logger.codes,
                 (QList<quint32>{quint32(XmlParseBytesFailedTextId), quint32(XmlParseTextFailedTextId)}));
    }

    void loadErrors()
    {
        QTemporaryDir dir;
        const QString broken = dir.filePath(QStringLiteral("broken.xml"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<settings><a></settings>");
        // Closing flushes the buffered data, so that the load below finds the whole content on
        // disk.
        file.close();
        const QString missing = dir.filePath(QStringLiteral("missing.xml"));

        for (const QString &path : {broken, missing}) {
            // A new logger for each path, so the count of two below covers one load only.
            CollectingLogger logger;
            try {
                loadXmlFile(path);
                QFAIL("no exception");
            } catch (const Exception &e) {
                QCOMPARE(e.code, quint32(XmlLoadFileFailedTextId));
                // The exception that reaches the caller names just the file, in the platform's
                // path style; the details of the cause are found in the log.
                QCOMPARE(e.arguments, QVariantList{QDir::toNativeSeparators(path)});
            }
            // The cause is logged first, then the file's own error.
            QCOMPARE(logger.codes.size(), 2);
            QCOMPARE(logger.codes.last(), quint32(XmlLoadFileFailedTextId));
            // The broken file opens and fails in the parser, the missing one fails on opening.
            // Both end in the same outer code.
            QCOMPARE(logger.codes.first(),
                     path == broken ? quint32(XmlParseBytesFailedTextId) : quint32(IoStreamOpenFailedTextId));
        }
    }

    void creatingElements()
    {
        QDomDocument doc = parseXml(QStringLiteral("<r><a/></r>"));
        QDomElement root = doc.documentElement();
        insertXmlElementBefore(root, QStringLiteral("first"), root.firstChild());
        // A null reference node means "before nothing": the element is added at the end.
        insertXmlElementBefore(root, QStringLiteral("last"), QDomNode());
        QCOMPARE(xmlToString(doc, true), QStringLiteral("<r><first/><a/><last/></r>"));

        CollectingLogger logger;
        // A new element can only be created through its owner document, so both calls below must
        // fail with an exception rather than return a null element.
        QDomElement orphan; // belongs to no document
        try {
            appendXmlElement(orphan, QStringLiteral("x"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(XmlAppendElementFailedTextId));
            QCOMPARE(e.arguments, QVariantList{QStringLiteral("x")});
        }
        try {
            insertXmlElementBefore(orphan, QStringLiteral("y"), QDomNode());
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(XmlInsertElementFailedTextId));
        }
        // One entry per failed call; neither error is logged twice.
        QCOMPARE(logger.codes.size(), 2);
    }

    void saveAndLoad()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.xml"));
        QDomDocument doc =
            createXmlDocument(QStringLiteral("r"), QStringLiteral("1.0"), QStringLiteral("ISO-8859-1"));
        appendXmlTextElement(doc.documentElement(), QStringLiteral("v"), QStringLiteral("\u00e9"));
        saveXmlFile(doc, path, false);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is opened without QIODevice::Text, so line ends are compared byte for byte: a
        // plain "\n" is expected on every platform. The declared ISO-8859-1 has become UTF-8 here
        // too.
        QCOMPARE(file.readAll(),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n"
                            "\t<v>\xc3\xa9</v>\n</r>\n"));
        QCOMPARE(xpathSelectTexts(loadXmlFile(path).documentElement(), QStringLiteral("v")),
                 QStringList{QStringLiteral("\u00e9")});

        // Created after the successful save and load, so it sees the failing save alone.
        CollectingLogger logger;
        QVERIFY_THROWS_EXCEPTION(Exception,
                                 saveXmlFile(doc, dir.filePath(QStringLiteral("no/such.xml")), false));
        // The directory "no" doesn't exist, so opening fails. Unlike loading, saving adds no code
        // of its own on top.
        QCOMPARE(logger.codes, QList<quint32>{quint32(IoStreamOpenFailedTextId)});
    }

    // An empty context stands for the root element r; otherwise it is itself a path from r, whose
    // first result becomes the context node.
    void select_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("expected");
        const QStringList allItems{"i1", "i2", "i3"};
        QTest::newRow("empty path") << ""
                                    << "" << QStringList{"r"};
        QTest::newRow("self") << ""
                              << "." << QStringList{"r"};
        QTest::newRow("parent") << ""
                                << ".." << QStringList{"#document"};
        QTest::newRow("child elements") << ""
                                        << "*" << QStringList{"p1", "p2", "i1", "i2", "i3", "a1"};
        QTest::newRow("attributes") << ""
                                    << "@*" << QStringList{"@n=r"};
        // Here node() covers attributes as well, and they come before the children; in standard
        // XPath it would give the children only.
        QTest::newRow("attributes then children") << "p[2]"
                                                  << "node()" << QStringList{"@n=p2", "q3", "q4"};
        // The context node is part of its own "//" search, so q1 finds itself although it has no
        // children.
        QTest::newRow("descendants with self first") << "p[1]/q[1]"
                                                     << "//q" << QStringList{"q1"};
        QTest::newRow("descendants") << ""
                                     << "//q" << QStringList{"q1", "q2", "q3", "q4"};
        QTest::newRow("descendant attributes") << ""
                                               << "//@id" << QStringList{"@id=5", "@id=05"};
        // The first step of an absolute path must match the context node, here r, and the rest
        // continues from there.
        QTest::newRow("absolute from root") << ""
                                            << "/r/p" << QStringList{"p1", "p2"};
        QTest::newRow("absolute other root") << ""
                                             << "/other/p" << QStringList{};
        // The position is counted afresh below each p: q1 is first in p1, q3 first in p2.
        QTest::newRow("position per parent") << ""
                                             << "p/q[1]" << QStringList{"q1", "q3"};
        // After "//" the position counts through the whole subtree, so one node is left. Standard
        // XPath counts per parent and would give q1 and q3.
        QTest::newRow("position in whole subtree") << ""
                                                   << "//q[1]" << QStringList{"q1"};
        // Positions start at 1. Zero, a position past the end and a word all select nothing,
        // without an error.
        QTest::newRow("position zero") << ""
                                       << "p[1]/q[0]" << QStringList{};
        QTest::newRow("position past end") << ""
                                           << "p[1]/q[5]" << QStringList{};
        QTest::newRow("position not a number") << ""
                                               << "p[1]/q[foo]" << QStringList{};
        QTest::newRow("position two") << ""
                                      << "p[1]/q[2]" << QStringList{"q2"};
        QTest::newRow("position with blanks") << ""
                                              << "p[1]/q[ 2 ]" << QStringList{"q2"};
        QTest::newRow("last") << ""
                              << "p[1]/q[last()]" << QStringList{"q2"};
        QTest::newRow("first") << ""
                               << "p/q[first()]" << QStringList{"q1", "q3"};
        // Predicates filter one after the other: [@id] leaves i1 and i3, and [2] then takes the
        // second of those, i3, not i2.
        QTest::newRow("predicates in order") << ""
                                             << "item[@id][2]" << QStringList{"i3"};
        QTest::newRow("has attribute") << ""
                                       << "item[@id]" << QStringList{"i1", "i3"};
        // Values made of digits are compared as numbers, so "05" equals 5 and i3 matches too,
        // whether or not the literal is quoted.
        QTest::newRow("attribute equals quoted") << ""
                                                 << "item[@id='5']" << QStringList{"i1", "i3"};
        QTest::newRow("attribute equals number") << ""
                                                 << "item[@id=5]" << QStringList{"i1", "i3"};
        QTest::newRow("attribute equals zero-padded") << ""
                                                      << "item[@id=\"05\"]" << QStringList{"i1", "i3"};
        // i2 has no id at all. An empty list against one value counts as unequal, so i2 is
        // selected; i1 and i3 both equal 5 and drop out.
        QTest::newRow("attribute not equal") << ""
                                             << "item[@id!='5']" << QStringList{"i2"};
        // i1 has two sub elements, i2 one and i3 none, so only i1 has more than one.
        QTest::newRow("count") << ""
                               << "item[count(sub)>1]" << QStringList{"i1"};
        // Only 9 qualifies. Neither "-1" nor "x" counts as a number, and values that are not
        // numbers are never ordered.
        QTest::newRow("numeric less") << ""
                                      << "item[v<10]" << QStringList{"i1"};
        // Compared as text, "9" would come after "10" and i1 would wrongly be selected.
        QTest::newRow("numeric not text order") << ""
                                                << "item[v>=10]" << QStringList{};
        // Two b values against three c values can't be paired, so they are not equal, although
        // both lists start with 1 and 2.
        QTest::newRow("lists of different lengths equal") << ""
                                                          << "a[b=c]" << QStringList{};
        QTest::newRow("lists of different lengths unequal") << ""
                                                            << "a[b!=c]" << QStringList{"a1"};
        // The single 0 is compared with each of 1, 2 and 3, and every comparison has to hold.
        QTest::newRow("one against many") << ""
                                          << "a[c>0]" << QStringList{"a1"};
        // Without its closing bracket the predicate has no effect and both p elements remain,
        // whereas a stray closing bracket matches nothing.
        QTest::newRow("unclosed bracket") << ""
                                          << "p[1" << QStringList{"p1", "p2"};
        QTest::newRow("stray bracket") << ""
                                       << "p]" << QStringList{};
        // Each p is reached through two q children but may appear only once in the result.
        QTest::newRow("parent reached twice") << ""
                                              << ".//q/.." << QStringList{"p1", "p2"};
        QTest::newRow("attribute of parents") << ""
                                              << "p/q/../@n" << QStringList{"@n=p1", "@n=p2"};
        QTest::newRow("text nodes") << ""
                                    << "item/v/text()" << QStringList{"text:9", "text:-1", "text:x"};
        QTest::newRow("unknown function") << ""
                                          << "p[foo()]" << QStringList{};
    }

    void select()
    {
        QFETCH(QString, context);
        QFETCH(QString, path);
        QFETCH(QStringList, expected);
        const QDomDocument doc = parseXml(QString::fromLatin1(fixture));
        QDomNode node = doc.documentElement();
        // value(0) gives a null node when the context path finds nothing, which the check below
        // reports instead of testing with a wrong context.
        if (!context.isEmpty())
            node = xpathSelect(node, context).value(0);
        QVERIFY(!node.isNull());
        QCOMPARE(labels(xpathSelect(node, path)), expected);
    }

    void selectFromDocument()
    {
        // An absolute path names the context node itself, which a document is not.
        const QDomDocument doc = parseXml(QString::fromLatin1(fixture));
        QVERIFY(xpathSelect(doc, QStringLiteral("/r/p")).isEmpty());
        // A relative path does work from the document, because r is its child.
        QCOMPARE(labels(xpathSelect(doc, QStringLiteral("r/p"))), (QStringList{"p1", "p2"}));
        QCOMPARE(xpathSelectTexts(doc.documentElement(), QStringLiteral("a/c")),
                 (QStringList{"1", "2", "3"}));
    }

    // The operator travels as an int, the type compareXPathValues is given below. Lists stand for
    // the texts of the nodes on either side of a comparison.
    void compareValues_data()
    {
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("right");
        QTest::addColumn<int>("op");
        QTest::addColumn<bool>("expected");
        QTest::newRow("both empty equal") << QStringList{} << QStringList{} << int(XPathEqual) << true;
        QTest::newRow("empty unequal to something")
            << QStringList{} << QStringList{"a"} << int(XPathNotEqual) << true;
        QTest::newRow("empty never ordered") << QStringList{} << QStringList{"1"} << int(XPathLess) << false;
        QTest::newRow("leading zeros") << QStringList{"007"} << QStringList{"7"} << int(XPathEqual) << true;
        // A list with one value is compared with each value of the other: 1 with 1, then 1 with
        // 01, which are equal as numbers.
        QTest::newRow("one widened to all")
            << QStringList{"1"} << QStringList{"1", "01"} << int(XPathEqual) << true;
        // 1 equals 1 but not 2, and one failing pair is enough. Standard XPath would be content
        // with one matching pair.
        QTest::newRow("all pairs must hold")
            << QStringList{"1"} << QStringList{"1", "2"} << int(XPathEqual) << false;
        QTest::newRow("right widened")
            << QStringList{"2", "3"} << QStringList{"1"} << int(XPathGreater) << true;
        // Neither list has a single value to widen and the lengths are 2 and 3, so equality fails
        // and, in the next row, inequality holds.
        QTest::newRow("lengths differ")
            << QStringList{"1", "2"} << QStringList{"1", "2", "3"} << int(XPathEqual) << false;
        QTest::newRow("lengths differ unequal")
            << QStringList{"1", "2"} << QStringList{"1", "2", "3"} << int(XPathNotEqual) << true;
        QTest::newRow("numbers not text") << QStringList{"9"} << QStringList{"10"} << int(XPathLess) << true;
        QTest::newRow("equal bounds")
            << QStringList{"10"} << QStringList{"10"} << int(XPathLessOrEqual) << true;
        // A minus sign makes the value text rather than a number, so "less" is false even though
        // -1 is below 2.
        QTest::newRow("sign not a number")
            << QStringList{"-1"} << QStringList{"2"} << int(XPathLess) << false;
        QTest::newRow("letters never ordered")
            << QStringList{"a"} << QStringList{"b"} << int(XPathLess) << false;
        // U+0663 is the Arabic-Indic digit three; digits of other scripts count with their value,
        // so this is 3 < 4.
        QTest::newRow("other digits") << QStringList{"\u0663"} << QStringList{"4"} << int(XPathLess) << true;
        // Twenty nines exceed the range of a 64-bit integer, so a conversion to one would overflow
        // or fail here.
        QTest::newRow("huge numbers")
            << QStringList{"99999999999999999999"} << QStringList{"1"} << int(XPathGreater) << true;
    }

    void compareValues()
    {
        QFETCH(QStringList, left);
        QFETCH(QStringList, right);
        QFETCH(int, op);
        QFETCH(bool, expected);
        QCOMPARE(compareXPathValues(left, right, op), expected);
    }
};

// Nothing here needs a window, so a QCoreApplication is enough. The .moc include below is required
// because a Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestXml)
#include "tst_xml.moc"
