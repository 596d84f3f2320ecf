/*
 * Parses script text into a tree of TsExpression nodes and evaluates such trees to text.
 * parseTagScript starts parseTagScriptSequence, which calls itself for brackets and, through
 * parseFunctionArguments, for arguments; all levels advance one shared iterator. Syntax errors are
 * thrown without a place and wrapped at the top with the position reached. The evaluating
 * functions turn a node's value into display text and limit its length. The has... functions walk
 * a finished tree to tell whether its variables have values for a file.
 */
#include "app/tagscript/tagscript.h"

#include <algorithm>

#include "app/model/datatypevalues.h"
#include "app/tagscript/tsconditional.h"
#include "app/tagscript/tsfunction.h"
#include "app/tagscript/tsliteral.h"
#include "app/tagscript/tsoperation.h"
#include "app/tagscript/tsvariable.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/text/codepointiterator.h"

namespace {

// Throws the bare reason; parseTagScript catches it and adds the position, so the parsing
// functions need not track where they are.
[[noreturn]] void raiseSyntaxError(quint32 code, const QVariantList &arguments = {})
{
    throw Exception(code, arguments, false);
}

TsExpression *parseTagScriptSequence(CodePointIterator &input, bool inArguments, QObject *parent, int depth);

// Turns the pending text into a literal node; an empty buffer adds nothing, so no sequence
// ever holds two literals in a row.
void appendLiteral(QList<TsExpression *> &nodes, QString &text, QObject *parent)
{
    if (text.isEmpty())
        return;
    nodes.append(new TsLiteral(QVariant(text), parent));
    text = QString();
}

// Reads a name up to the terminator, which is consumed and not part of it.
QString parseVariableName(CodePointIterator &input, CodePoint terminator)
{
    // May come back empty for "$(", since nothing precedes the terminator. It cannot for a
    // variable, because "%%" has already been taken as a percent sign.
    QString name;
    while (input.hasNext()) {
        const CodePoint c = input.next();
        if (c == terminator)
            return name;
        if (!isScriptTokenCharacter(c.value()))
            raiseSyntaxError(InvalidNameCharacterTextId, {c.toString()});
        // The cast loses nothing: the characters let through above are all ASCII.
        name += QChar(char16_t(c.value()));
    }
    raiseSyntaxError(UnterminatedNameTextId);
}

// Called right after the '('; leaves the ')' unread.
QList<TsExpression *> parseFunctionArguments(CodePointIterator &input, QObject *parent, int depth)
{
    // Owns the arguments while more are being read, so an error in the second one also deletes the
    // first.
    QObject scratchParent;
    QList<TsExpression *> arguments;
    // "()" has no arguments, whereas "(,)" has two empty ones, because a comma is always followed
    // by another sequence.
    if (!input.hasNext() || input.current() == CodePoint(')'))
        return arguments;
    for (;;) {
        arguments.append(parseTagScriptSequence(input, true, &scratchParent, depth));
        if (!input.hasNext() || input.current() != CodePoint(','))
            break;
        input.next();
    }
    // Must happen before scratchParent goes out of scope, which would delete the arguments.
    for (TsExpression *argument : std::as_const(arguments))
        argument->setParent(parent);
    return arguments;
}

// One level of text, variables, calls and conditionals. It ends at the end of the text, at
// a ']' and, inside arguments, at ',' or ')', leaving that character unread for the
// enclosing construct. Nodes hang on a scratch parent until the level is complete, so an
// error deletes whatever the level had built.
TsExpression *parseTagScriptSequence(CodePointIterator &input, bool inArguments, QObject *parent, int depth)
{
    // Depth rises by one for each bracket or argument list: in "$f([a])" the "a" is at depth 2.
    // The limit itself is still allowed; it bounds the recursion and with it the use of the stack.
    if (depth > MaxScriptNesting)
        raiseSyntaxError(NestingTooDeepTextId, {MaxScriptNesting});
    QObject scratchParent;
    QList<TsExpression *> nodes;
    // Collects plain, quoted and doubled characters alike until another node starts, so "a$$b"
    // becomes the one literal "a$b".
    QString text;
    while (input.hasNext()) {
        const CodePoint c = input.next();
        if (c == CodePoint('\'')) {
            if (!input.hasNext())
                raiseSyntaxError(QuoteAtEndTextId);
            if (input.current() == CodePoint('\'')) {
                input.next();
                text += u'\'';
                continue;
            }
            // Everything up to the next quote is plain text, including '%', '$' and brackets. A
            // doubled quote is no escape in here: in "'a''b'" the second quote closes and the
            // third opens again, which gives "ab".
            for (;;) {
                if (!input.hasNext())
                    raiseSyntaxError(UnterminatedQuoteTextId);
                const CodePoint quoted = input.next();
                if (quoted == CodePoint('\''))
                    break;
                text += quoted.toString();
            }
        } else if (c == CodePoint('%')) {
            if (!input.hasNext())
                raiseSyntaxError(PercentAtEndTextId);
            if (input.current() == CodePoint('%')) {
                input.next();
                text += u'%';
                continue;
            }
            // The pending text goes in first to keep the nodes in the order of the script.
            appendLiteral(nodes, text, &scratchParent);
            nodes.append(new TsVariable(parseVariableName(input, CodePoint('%')), &scratchParent));
        } else if (c == CodePoint('$')) {
            if (!input.hasNext())
                raiseSyntaxError(DollarAtEndTextId);
            if (input.current() == CodePoint('$')) {
                input.next();
                text += u'$';
                continue;
            }
            appendLiteral(nodes, text, &scratchParent);
            const QString name = parseVariableName(input, CodePoint('('));
            const QList<TsExpression *> arguments = parseFunctionArguments(input, &scratchParent, depth + 1);
            if (!input.hasNext() || input.next() != CodePoint(')'))
                raiseSyntaxError(MissingClosingParenthesisTextId);
            // The arguments hang on this level's scratch parent, so TsFunction has to take them
            // over or they would be deleted when the level ends.
            nodes.append(new TsFunction(name, arguments, &scratchParent));
        } else if (c == CodePoint('[')) {
            appendLiteral(nodes, text, &scratchParent);
            // Passing inArguments on means that a comma still ends the text inside the bracket:
            // "$f([a,b])" fails for want of a ']', and the comma has to be quoted. Outside a call
            // "[a,b]" is plain text in a bracket.
            TsExpression *inner = parseTagScriptSequence(input, inArguments, &scratchParent, depth + 1);
            if (!input.hasNext() || input.next() != CodePoint(']'))
                raiseSyntaxError(MissingClosingBracketTextId);
            nodes.append(new TsConditional(inner, &scratchParent));
        } else if (c == CodePoint(']') || (inArguments && (c == CodePoint(',') || c == CodePoint(')')))) {
            input.previous();
            break;
        } else {
            text += c.toString();
        }
    }
    appendLiteral(nodes, text, &scratchParent);
    // A lone node stands for itself without a wrapper. No nodes at all give an empty
    // concatenation, so the result is never null.
    if (nodes.size() == 1) {
        nodes.first()->setParent(parent);
        return nodes.first();
    }
    // The nodes still belong to the scratch parent here; TsOperation must adopt them before this
    // function returns.
    return new TsOperation(TsOperation::Concatenation, nodes, parent);
}

QString evaluateToDisplayText(TsExpression *expression, AudioFile *context, int mode)
{
    QString text = scriptDisplayText(expression->evaluate(context, mode));
    checkScriptTextLength(text);
    return text;
}

} // namespace

bool isScriptTokenCharacter(quint32 c)
{

    // Plain ASCII ranges, so accented and other non-Latin letters are refused in names.
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    switch (c) {
    case '_':
    case ' ':
    case '!':
    case '&':
    case '|':
    case '<':
    case '>':
    case '=':
    case '+':
    case '-':
    case '*':
    case '/':
        return true;
    default:
        return false;
    }
}

TsExpression *parseTagScript(const QString &text, QObject *parent)
{
    CodePointIterator input(text);
    try {
        // Holds the tree until the whole text is accepted, so leftover text deletes it along with
        // the error.
        QObject scratchParent;
        TsExpression *root = parseTagScriptSequence(input, false, &scratchParent, 0);
        // The sequence stopped before the end only at a ']' that closes no '['.
        if (input.hasNext()) {
            // Steps over the bracket so that the position is taken after the offending character,
            // as it is for a bad character in a name.
            input.next();
            raiseSyntaxError(UnmatchedClosingBracketTextId);
        }
        root->setParent(parent);
        return root;
    } catch (const Exception &e) {
        throw Exception(ScriptSyntaxErrorTextId, {e.message(), input.position}, false);
    }
}

QString evaluateToText(TsExpression *expression, AudioFile *context)
{
    return evaluateToDisplayText(expression, context, TextMode);
}

// The length is checked before dot components are removed, so a text over the limit fails even if
// the removal would have shortened it.
QString evaluateToFileName(TsExpression *expression, AudioFile *context)
{
    // Variables already lose separators and dot levels; functions can still produce
    // "../" (a replacement, a character code), and that must not leave the target folder.
    return withoutDotComponents(evaluateToDisplayText(expression, context, FileNameMode));
}

// Searches depth first and stops at the first variable with a valid value. An empty text is valid
// and counts.
bool hasValuedVariable(TsExpression *expression, AudioFile *context, int mode)
{
    if (auto *variable = dynamic_cast<TsVariable *>(expression)) {
        if (variable->evaluate(context, mode).isValid())
            return true;
    }
    const QList<TsExpression *> children = expression->children();
    for (TsExpression *child : children) {
        if (hasValuedVariable(child, context, mode))
            return true;
    }
    return false;
}

namespace {

// Looks at the shape of the tree alone and evaluates nothing, so it needs no file.
bool hasVariable(TsExpression *expression)
{
    if (dynamic_cast<TsVariable *>(expression))
        return true;
    const QList<TsExpression *> children = expression->children();
    return std::any_of(children.cbegin(), children.cend(), hasVariable);
}

} // namespace

// Brackets are optional parts and never fail, while variables outside them must have a value:
// "%artist% - [%album%]" passes with just an artist.
bool hasRequiredValues(TsExpression *expression, AudioFile *context, int mode)
{
    if (dynamic_cast<TsConditional *>(expression) || dynamic_cast<TsLiteral *>(expression))
        return true;
    if (auto *variable = dynamic_cast<TsVariable *>(expression))
        return variable->evaluate(context, mode).isValid();
    if (dynamic_cast<TsOperation *>(expression)) {
        const QList<TsExpression *> children = expression->children();
        return std::all_of(children.cbegin(), children.cend(), [context, mode](TsExpression *child) {
            return hasRequiredValues(child, context, mode);
        });
    }
    // A function, unlike a concatenation, is content with one valued variable among its arguments,
    // so "$f(%artist%,%album%)" passes with just an album. One without variables passes too.
    return !hasVariable(expression) || hasValuedVariable(expression, context, mode);
}

QString scriptDisplayText(const QVariant &value)
{
    // The type test is what makes the cast valid; a text is returned as it is, without going
    // through formatValue.
    if (value.metaType().id() == QMetaType::QString)
        return *static_cast<const QString *>(value.constData());
    return formatValue(value, Qt::DisplayRole, PlainFormat).toString();
}

// Must give the same text as scriptDisplayText; a string is appended directly, without a temporary
// copy.
void appendDisplayText(QString &text, const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString)
        text += *static_cast<const QString *>(value.constData());
    else
        text += scriptDisplayText(value);
}

// Takes a bare length so that a caller can test a size before building the text. A text of exactly
// the maximum passes.
void checkScriptTextLength(qsizetype length)
{
    if (length > MaxScriptTextLength)
        throw Exception(ScriptResultTooLongTextId, {MaxScriptTextLength}, false);
}

void checkScriptTextLength(const QString &text)
{
    checkScriptTextLength(text.size());
}
