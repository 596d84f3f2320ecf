/*
 * Builds, parses, edits and writes Qt DOM documents. Text and bytes have separate parsing routines
 * that hold the same lock and throw an Exception with line, column and message when the input is
 * malformed; loading a file goes through the byte routine and replaces its error with one that
 * names the path. Output runs in one direction: document to string, string to UTF-8 bytes, bytes
 * to file. A QDomNode passed by value is still a handle to the shared node, so the editing
 * functions change the caller's tree.
 */
#include "libcore/xml/xmlutil.h"

#include <QDir>
#include <QDomNamedNodeMap>
#include <QMutexLocker>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <mutex>

#include <cstring>

#include "libcore/io/iostream.h"
#include "libcore/io/wholefile.h"
#include "libcore/log/exception.h"
#include "libcore/text/formatting.h"
#include "libcore/text/utf8textcodec.h"

namespace {

std::recursive_mutex &parsingLock()
{
    // Created on first use, which C++ makes thread-safe. Being recursive, it lets a thread that
    // already holds it parse again without deadlocking.
    static std::recursive_mutex mutex;
    return mutex;
}

// A DOM handle is one pointer to the shared node; its bytes identify the node, which
// lets repeated nodes be found through a set instead of comparing every pair.
const void *nodeIdentity(const QDomNode &node)
{
    // The identity rests on the handle being exactly one pointer wide; the build stops here if
    // that no longer holds. All null nodes share the null identity.
    static_assert(sizeof(QDomNode) == sizeof(void *));
    const void *p = nullptr;
    std::memcpy(&p, &node, sizeof p);
    return p;
}

// Leading blanks of each line that starts a tag become tabs, one for one.
QString blanksToTabs(QString text)
{
    const qsizetype n = text.size();
    // data() detaches the string once, and the replacements keep its length, so this pointer stays
    // valid for the whole loop.
    QChar *d = text.data();
    qsizetype lineStart = 0;
    while (lineStart < n) {
        qsizetype i = lineStart;
        while (i < n && d[i] == u' ')
            ++i;
        // A line such as "  <b>" gets two tabs, while "  word" keeps its blanks because they
        // belong to the text.
        if (i < n && d[i] == u'<') {
            for (qsizetype j = lineStart; j < i; ++j)
                d[j] = u'\t';
        }
        while (i < n && d[i] != u'\n')
            ++i;
        // At the end of the text i equals n, so lineStart becomes n + 1 and the loop ends.
        lineStart = i + 1;
    }
    return text;
}

QDomElement createElementFor(const QDomNode &parent, const QString &name, quint32 errorCode)
{
    // A null parent has no owner document, so the element stays null and the caller's own error
    // code is thrown with the name. Callers can therefore use the result without testing it.
    QDomDocument document = parent.ownerDocument();
    QDomElement element;
    if (!document.isNull())
        element = document.createElement(name);
    if (element.isNull())
        throw Exception(errorCode, {name}, true);
    return element;
}

} // namespace

// Leaf nodes and attributes give their value; other nodes give the texts of their children joined
// in document order. Comments inside an element count too: <a>x<!--y-->z</a> gives "xyz".
// Attributes of an element are left out.
QString xmlNodeText(const QDomNode &node)
{
    if (node.isNull())
        return QString();
    if (node.isAttr() || node.isCDATASection() || node.isComment() || node.isProcessingInstruction()
        || node.isText())
        return node.nodeValue();
    QString text;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        text += xmlNodeText(child);
    return text;
}

QDomDocument createXmlDocument(const QString &rootName, const QString &version, const QString &encoding)
{
    QDomDocument document;
    QString attributes;
    if (!version.isEmpty())
        attributes += QStringLiteral("version=\"") + version + QStringLiteral("\" ");
    if (!encoding.isEmpty())
        attributes += QStringLiteral("encoding=\"") + encoding + QStringLiteral("\" ");
    // Each part ends with a blank to separate it from the next; trimming drops the last one. With
    // both arguments empty no declaration is written.
    attributes = attributes.trimmed();
    if (!attributes.isEmpty())
        document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"), attributes));
    // The root goes in after the declaration, because XML allows nothing ahead of the declaration.
    document.appendChild(document.createElement(rootName));
    return document;
}

QString xmlToString(const QDomDocument &document, bool compact)
{
    // An indent of -1 makes Qt add no white space at all. The other layout asks for one blank per
    // level, so that turning blanks into tabs one for one yields one tab per level.
    if (compact)
        return document.toString(-1);
    return blanksToTabs(document.toString(1));
}

// The bytes are UTF-8 whatever the document declares, so the encoding named in the declaration is
// rewritten to match; otherwise a reader would decode them wrongly. A declaration without an
// encoding stays as it is, since UTF-8 is XML's default.
QByteArray xmlToByteArray(const QDomDocument &document, bool compact)
{
    QString text = xmlToString(document, compact);
    if (text.startsWith(QLatin1String("<?"))) {
        const qsizetype end = text.indexOf(QLatin1String("?>"));
        if (end >= 0) {
            QString head = text.left(end + 2);
            static const QRegularExpression single(QStringLiteral("encoding\\s*=\\s*'(.*)'"),
                                                   QRegularExpression::UseUnicodePropertiesOption
                                                       | QRegularExpression::DotMatchesEverythingOption);
            static const QRegularExpression dbl(QStringLiteral("encoding\\s*=\\s*\"(.*)\""),
                                                QRegularExpression::UseUnicodePropertiesOption
                                                    | QRegularExpression::DotMatchesEverythingOption);
            QRegularExpressionMatch match = single.match(head);
            if (!match.hasMatch())
                match = dbl.match(head);
            if (match.hasMatch()) {
                head.replace(match.capturedStart(1), match.capturedLength(1), QStringLiteral("UTF-8"));
                // The end position was measured in the unchanged text, so it still marks the old
                // declaration even when the new one has another length.
                text.replace(0, end + 2, head);
            }
        }
    }
    return Utf8TextCodec::instance()->encodeOrEmpty(text);
}

void saveXmlFile(const QDomDocument &document, const QString &path, bool compact)
{
    // The bytes are complete before writeFile is called, so an exception during serialisation
    // leaves the file untouched.
    writeFile(path, xmlToByteArray(document, compact));
}

// Replaces the text directly below the element and keeps its other children; the new text goes
// after them. Setting "z" on <a>x<b/>y</a> gives <a><b/>z</a>. An empty text leaves no text node
// behind.
void setXmlText(QDomNode element, const QString &text)
{
    QDomNode child = element.firstChild();
    while (!child.isNull()) {
        // Read before the removal, because a removed node no longer has siblings to continue from.
        const QDomNode next = child.nextSibling();
        if (child.isText())
            element.removeChild(child);
        child = next;
    }
    if (!text.isEmpty())
        element.appendChild(element.ownerDocument().createTextNode(text));
}

// Works in one pass over the input, so the ampersands it writes are not escaped again: "a<b"
// becomes "a&lt;b". Apostrophes stay as they are, so an attribute value made this way has to stand
// in double quotes.
QString escapeXml(const QString &text)
{
    QString result;
    result.reserve(qsizetype(text.size() * 1.1));
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'<':
            result += QLatin1String("&lt;");
            break;
        case u'>':
            result += QLatin1String("&gt;");
            break;
        case u'&':
            result += QLatin1String("&amp;");
            break;
        case u'"':
            result += QLatin1String("&quot;");
            break;
        default:
            result += c;
        }
    }
    return result;
}

// Attributes come before children, and the path evaluator sees both as one list. A node that is
// not an element has an empty attribute map and contributes its children alone.
XmlNodeList xmlAttributesAndChildren(const QDomNode &node)
{
    XmlNodeList nodes;
    const QDomNamedNodeMap attributes = node.attributes();
    const int count = attributes.count();
    for (int i = 0; i < count; ++i)
        nodes.append(attributes.item(i));
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        nodes.append(child);
    return nodes;
}

// Keeps the first occurrence of each node and the order of the list. The input list holds the
// nodes alive meanwhile, so an address cannot be reused for another node.
XmlNodeList distinctXmlNodes(const XmlNodeList &nodes)
{
    XmlNodeList result;
    result.reserve(nodes.size());
    QSet<const void *> seen;
    for (const QDomNode &node : nodes) {
        const void *id = nodeIdentity(node);
        if (seen.contains(id))
            continue;
        seen.insert(id);
        result.append(node);
    }
    return result;
}

QDomDocument parseXml(const QString &text)
{
    QMutexLocker lock(&parsingLock());
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    // Namespace processing is off, so a prefixed name such as "a:b" stays whole in nodeName().
    if (!document.setContent(text, false, &message, &line, &column))
        throw Exception(XmlParseTextFailedTextId, {line, column, message}, true);
    return document;
}

namespace {

// The parser quotes a character it does not expect, but a NUL or another control character
// comes out as nothing ("Unexpected ''"): the character at the error's place is named instead.
QString parserMessage(const QString &message, const QByteArray &bytes, int line, int column)
{
    QString named = withNamedControlCharacters(message);
    const qsizetype quote = named.indexOf(QLatin1String("''"));
    // Without an empty pair of quotes, or without a usable position, there is nothing to fill in.
    if (quote < 0 || line < 1 || column < 1)
        return named;
    const QString text = QString::fromUtf8(bytes);
    qsizetype start = 0;
    for (int i = 1; i < line && start >= 0; ++i) {
        start = text.indexOf(QLatin1Char('\n'), start);
        if (start >= 0)
            ++start;
    }
    if (start < 0)
        return named;
    // Columns count from 1 and may point at the character or just after it.
    for (const qsizetype at : {start + column - 1, start + column - 2, start + column}) {
        // With start 10 and column 5 the places tried are 14, 13 and 15. The lower bound matters
        // for column 1: the place before it is the previous line's newline, itself a control
        // character.
        if (at >= start && at < text.size() && text.at(at).category() == QChar::Other_Control) {
            named.insert(quote + 1, withNamedControlCharacters(text.at(at)));
            break;
        }
    }
    return named;
}

} // namespace

QDomDocument parseXmlBytes(const QByteArray &bytes)
{
    QMutexLocker lock(&parsingLock());
    IoStream stream(bytes, QIODevice::ReadOnly);
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    // The parser gets the undecoded bytes, so it can take the encoding from the declaration or the
    // byte order mark.
    if (!document.setContent(stream.device(), false, &message, &line, &column))
        throw Exception(XmlParseBytesFailedTextId, {line, column, parserMessage(message, bytes, line, column)}, true);
    return document;
}

QDomDocument loadXmlFile(const QString &path)
{
    // A failed read and malformed content both end as the same error for the caller. Exceptions of
    // other types pass through.
    try {
        return parseXmlBytes(readFile(path));
    } catch (const Exception &) {
        throw Exception(XmlLoadFileFailedTextId, {QDir::toNativeSeparators(path)}, true);
    }
}

QDomElement appendXmlElement(QDomNode parent, const QString &name)
{
    QDomElement element = createElementFor(parent, name, XmlAppendElementFailedTextId);
    parent.appendChild(element);
    return element;
}

// The text node is added even for an empty text, unlike in setXmlText.
QDomElement appendXmlTextElement(QDomNode parent, const QString &name, const QString &text)
{
    QDomElement element = appendXmlElement(parent, name);
    element.appendChild(element.ownerDocument().createTextNode(text));
    return element;
}

// A non-null referenceChild has to be a direct child of parent, as Qt's insertBefore requires.
QDomElement insertXmlElementBefore(QDomNode parent, const QString &name, const QDomNode &referenceChild)
{
    QDomElement element = createElementFor(parent, name, XmlInsertElementFailedTextId);
    // Qt's insertBefore puts a new child first when the reference is null; before
    // nothing means at the end.
    if (referenceChild.isNull())
        parent.appendChild(element);
    else
        parent.insertBefore(element, referenceChild);
    return element;
}
