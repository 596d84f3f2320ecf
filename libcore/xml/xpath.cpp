/*
 * Evaluates paths by recursion: each step takes a prefix off the path, turns the current node list
 * into the next one and hands both on, until the path is empty and the nodes are appended to the
 * output. A name step filters the list it receives and does not descend; the slash before it is
 * what moves to attributes and children. Predicates evaluate their operands with the node under
 * test as context, which leads back into the public selection functions. Duplicates are removed
 * once the whole path has been evaluated.
 */
#include "libcore/xml/xpath.h"

#include <limits>

#include "libcore/text/textmatching.h"
#include "libcore/util/listutil.h"

namespace {

// Value of a text that isDecimalNumber accepts; digits of any script count, and values
// beyond 64 bits saturate instead of wrapping.
qint64 decimalValue(const QString &text)
{
    qint64 value = 0;
    const QString trimmed = text.trimmed();
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        char32_t c = trimmed.at(i).unicode();
        // Some scripts have their digits outside the 16-bit range, so the two surrogates are
        // joined before the lookup and the second one is skipped.
        if (QChar::isHighSurrogate(c) && i + 1 < trimmed.size() && trimmed.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(trimmed.at(i), trimmed.at(i + 1));
            ++i;
        }
        const int digit = QChar::digitValue(c);
        if (digit < 0)
            continue;
        // Tests before multiplying, so the product cannot overflow. After 922337203685477580 a 7
        // still fits and gives the largest qint64, while an 8 saturates.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return value;
}

// The reserved forms come before plain names, and "@*" before the general "@" case, which would
// otherwise look for an attribute called "*". A plain name matches elements alone, and names are
// compared with their prefix.
bool matchesName(const QDomNode &node, const QString &name)
{
    if (name == QLatin1String("node()"))
        return true;
    if (name == QLatin1String("text()"))
        return node.isText();
    if (name == QLatin1String("comment()"))
        return node.isComment();
    if (name == QLatin1String("element()"))
        return node.isElement();
    if (name == QLatin1String("attribute()"))
        return node.isAttr();
    if (name == QLatin1String("processing-instruction()"))
        return node.isProcessingInstruction();
    if (name == QLatin1String("document-node()"))
        return node.isDocument();
    if (name == QLatin1String("@*"))
        return node.isAttr();
    if (name.startsWith(u'@'))
        return node.isAttr() && node.nodeName() == QStringView(name).mid(1);
    if (name == QLatin1String("*"))
        return node.isElement();
    return node.isElement() && node.nodeName() == name;
}

// op holds an XPathOperator value, the form in which compareXPathValues takes it.
struct OperatorSymbol {
    const char *text;
    int op;
};

// Tried in this order, so "<=" wins over "<" and "!=" over "=".
constexpr OperatorSymbol operatorSymbols[] = {
    {"!=", XPathNotEqual}, {"<=", XPathLessOrEqual}, {">=", XPathGreaterOrEqual},
    {"=", XPathEqual},     {"<", XPathLess},         {">", XPathGreater},
};

// Tries a position, first(), last(), a comparison and an attribute test, in that order; a
// predicate of no known form keeps nothing.
XmlNodeList applyPredicate(const XmlNodeList &candidates, const QString &predicate)
{
    if (isDecimalNumber(predicate)) {
        const qint64 position = decimalValue(predicate);
        // Positions count from 1: [2] takes the entry at index 1, while [0] or a position past the
        // end gives an empty list.
        if (position < 1 || position > candidates.size())
            return {};
        return {candidates.at(position - 1)};
    }
    if (predicate == QLatin1String("first()"))
        return candidates.mid(0, 1);
    if (predicate == QLatin1String("last()"))
        return candidates.isEmpty() ? XmlNodeList() : XmlNodeList{candidates.last()};
    for (const OperatorSymbol &symbol : operatorSymbols) {
        const QLatin1String text(symbol.text);
        const qsizetype at = predicate.indexOf(text);
        if (at < 0)
            continue;
        // For "@id='5'" the left side is "@id" and the right side "'5'". Both are evaluated with
        // the candidate as context, so a candidate whose id is 5 yields "5" on both sides and is
        // kept.
        const QString left = predicate.left(at).trimmed();
        const QString right = predicate.mid(at + text.size()).trimmed();
        XmlNodeList kept;
        for (const QDomNode &candidate : candidates) {
            if (compareXPathValues(evaluateXPathOperand(candidate, left),
                                   evaluateXPathOperand(candidate, right), symbol.op))
                kept.append(candidate);
        }
        return kept;
    }
    if (predicate.startsWith(u'@')) {
        const QString attribute = predicate.mid(1);
        XmlNodeList kept;
        for (const QDomNode &candidate : candidates) {
            // Presence is enough here; an attribute with an empty value counts as well.
            if (candidate.isElement() && candidate.toElement().hasAttribute(attribute))
                kept.append(candidate);
        }
        return kept;
    }
    return {};
}

// Splits off one step. In "item[@id='5']/t" the name ends at 4, the predicate is the text between
// the brackets at 4 and 12, and the step ends at the slash at 13, leaving "/t" for the next step.
void evaluateNameStep(XmlNodeList &output, const XmlNodeList &input, const QString &path)
{
    int depth = 0;
    qsizetype opening = -1;
    qsizetype nameEnd = -1;
    qsizetype stepEnd = path.size();
    QStringList predicates;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c == u'[') {
            if (depth == 0)
                opening = i;
            if (nameEnd < 0)
                nameEnd = i;
            ++depth;
        } else if (c == u']') {
            --depth;
            if (depth == 0 && opening >= 0)
                predicates.append(path.mid(opening + 1, i - opening - 1));
        } else if (c == u'/' && depth == 0) {
            stepEnd = i;
            break;
        }
    }
    if (nameEnd < 0 || nameEnd > stepEnd)
        nameEnd = stepEnd;
    const QString name = path.left(nameEnd);

    XmlNodeList candidates;
    for (const QDomNode &node : input) {
        if (matchesName(node, name))
            candidates.append(node);
    }
    // Each predicate works on what the one before it kept: item[@a][2] is the second of the items
    // that have an attribute a.
    for (const QString &predicate : std::as_const(predicates))
        candidates = applyPredicate(candidates, predicate);
    evaluateXPathSteps(output, candidates, path.mid(stepEnd));
}

} // namespace

// A leading single slash is dropped, so the first name of "/text/t" is tested against the context
// node itself. A relative path such as "t" becomes "./t" and starts at the context's attributes
// and children. An empty path becomes "./" and selects the context.
XmlNodeList xpathSelect(const QDomNode &context, const QString &path)
{
    QString normalised = path;
    if (path.startsWith(QLatin1String("//")))
        normalised = u'.' + path;
    else if (path.startsWith(u'/'))
        normalised = path.mid(1);
    else if (!path.startsWith(u'.'))
        normalised = QStringLiteral("./") + path;
    XmlNodeList output;
    evaluateXPathSteps(output, {context}, normalised);
    // Overlapping descendant steps, as in "//a//b", can reach a node more than once.
    return distinctXmlNodes(output);
}

QStringList xpathSelectTexts(const QDomNode &context, const QString &path)
{
    QStringList texts;
    const XmlNodeList nodes = xpathSelect(context, path);
    texts.reserve(nodes.size());
    // Every selected node yields one entry, even when its text is empty, so indexes match those of
    // xpathSelect.
    for (const QDomNode &node : nodes)
        texts.append(xmlNodeText(node));
    return texts;
}

// Longer prefixes are tested first: "//" before "/" and ".." before ".". The output is only
// appended to, so branches of the recursion can share it.
void evaluateXPathSteps(XmlNodeList &output, const XmlNodeList &input, const QString &path)
{
    if (input.isEmpty())
        return;
    if (path.isEmpty()) {
        output.append(input);
        return;
    }
    if (path.startsWith(QLatin1String("//"))) {
        const QString rest = path.mid(2);
        for (const QDomNode &node : input) {
            XmlNodeList descendants;
            // All descendants of a node form one list together with the node, so "//t[1]" picks
            // the first t of that whole list, not one per parent.
            collectXmlDescendants(descendants, node);
            evaluateXPathSteps(output, descendants, rest);
        }
        return;
    }
    if (path.startsWith(u'/')) {
        const QString rest = path.mid(1);
        // A dot step after the slash works on the current nodes, so "/.." must not descend first.
        // A lone trailing slash is ignored.
        if (path.startsWith(QLatin1String("/.")) || path.size() == 1) {
            evaluateXPathSteps(output, input, rest);
            return;
        }
        // Each parent's children form their own list, so positions count per parent.
        for (const QDomNode &node : input)
            evaluateXPathSteps(output, xmlAttributesAndChildren(node), rest);
        return;
    }
    if (path.startsWith(QLatin1String(".."))) {
        XmlNodeList parents;
        for (const QDomNode &node : input) {
            const QDomNode parent = node.parentNode();
            if (!parent.isNull())
                parents.append(parent);
        }
        const QString rest = path.mid(2);
        // Siblings share a parent; without removing the repeats the rest of the path would run
        // once for every sibling.
        for (const QDomNode &parent : distinctXmlNodes(parents))
            evaluateXPathSteps(output, {parent}, rest);
        return;
    }
    if (path.startsWith(u'.')) {
        evaluateXPathSteps(output, input, path.mid(1));
        return;
    }
    evaluateNameStep(output, input, path);
}

// Appends the node itself and then everything below it, depth first, with an element's attributes
// ahead of its children.
void collectXmlDescendants(XmlNodeList &output, const QDomNode &node)
{
    output.append(node);
    const XmlNodeList below = xmlAttributesAndChildren(node);
    for (const QDomNode &child : below)
        collectXmlDescendants(output, child);
}

QStringList evaluateXPathOperand(const QDomNode &node, const QString &operand)
{
    if (isDecimalNumber(operand))
        return {operand.trimmed()};
    if ((operand.startsWith(u'\'') && operand.endsWith(u'\''))
        || (operand.startsWith(u'"') && operand.endsWith(u'"')))
        return {operand.mid(1, operand.size() - 2)};
    if (operand.startsWith(QLatin1String("count(")) && operand.endsWith(u')')) {
        // "count(" takes six characters and the closing bracket one: "count(item)" has 11, so 4
        // are taken from index 6, giving "item".
        const QString inner = operand.mid(6, operand.size() - 7);
        return {QString::number(xpathSelect(node, inner).size())};
    }
    return xpathSelectTexts(node, operand);
}

// A comparison holds only if it holds for every pair of values, where standard XPath is content
// with one. A single value is repeated to match a longer list: "5" against "5" and "6" fails for
// =, since the second pair differs.
bool compareXPathValues(const QStringList &left, const QStringList &right, int op)
{
    if (left.isEmpty()) {
        if (op == XPathEqual)
            return right.isEmpty();
        if (op == XPathNotEqual)
            return !right.isEmpty();
        return false;
    }
    QStringList l = left;
    QStringList r = right;
    if (l.size() == 1 && r.size() >= 2)
        l = ListUtil::filled(int(r.size()), l.first());
    else if (l.size() >= 2 && r.size() == 1)
        r = ListUtil::filled(int(l.size()), r.first());
    // Lists of different lengths that could not be matched up count as unequal; this also covers
    // an empty right side.
    if (l.size() != r.size())
        return op == XPathNotEqual;
    for (qsizetype i = 0; i < l.size(); ++i) {
        const QString &a = l.at(i);
        const QString &b = r.at(i);
        bool holds = false;
        switch (op) {
        case XPathEqual:
            holds = a == b || equalNumbers(a, b);
            break;
        case XPathNotEqual:
            holds = a != b && !equalNumbers(a, b);
            break;
        case XPathLess:
        case XPathLessOrEqual:
        case XPathGreater:
        case XPathGreaterOrEqual: {
            // Ordering is defined for decimal numbers alone, so one other value makes the whole
            // comparison false, even for <= and >=.
            if (!isDecimalNumber(a) || !isDecimalNumber(b))
                return false;
            const qint64 x = decimalValue(a);
            const qint64 y = decimalValue(b);
            holds = op == XPathLess      ? x < y
                : op == XPathLessOrEqual ? x <= y
                : op == XPathGreater     ? x > y
                                         : x >= y;
            break;
        }
        default:
            return false;
        }
        if (!holds)
            return false;
    }
    return true;
}
