/*
 * Checks the settings of a search and turns them into a query. The two steps are independent:
 * validate() reports on the find text, and buildQuery() builds from the same fields without
 * calling it, so a caller that wants checked input validates first. The query is put together in
 * order: the scope, then either a number comparison or a text pattern, then wrap-around and
 * replacement.
 */
#include "app/dialogs/findreplacequery.h"

#include <QRegularExpression>

#include "app/operations/audiofileselection.h"
#include "app/search/searchquery.h"
#include "libcore/text/formatting.h"
#include "libcore/text/textmatching.h"
#include "libcore/text/texttable.h"

ValidationResult FindReplaceOptions::validate() const
{
    ValidationResult result;
    if (wildcards)
        result.messages.append(
            ValidationMessage(LogLevel::Info, upperCaseFirst(textForId(WildcardsInfoTextId))));
    if (regularExpression) {
        result.messages.append(
            ValidationMessage(LogLevel::Info, upperCaseFirst(textForId(RegularExpressionInfoTextId))));
        // The expression is compiled here just to learn whether it is valid. An empty one
        // compiles, so empty text is left to the next check.
        const QRegularExpression expression(findText, QRegularExpression::UseUnicodePropertiesOption);
        if (!expression.isValid()) {
            result.messages.append(ValidationMessage(
                LogLevel::Error,
                upperCaseFirst(textForId(InvalidRegularExpressionTextId)).arg(expression.errorString())));
            result.valid = false;
        }
    }
    if (findText.isEmpty()) {
        // Not an error: the dialog opens empty and waits for the text.
        result.messages.append(
            ValidationMessage(LogLevel::Info, upperCaseFirst(textForId(EmptyFindTextTextId))));
        result.valid = false;
    }
    return result;
}

SearchQuery *FindReplaceOptions::buildQuery(IAudioFileModel *model, const AudioFileSelection &selection,
                                            const SearchQuery *previous, QObject *parent) const
{
    SearchScope searchScope(model);
    // Selected cells take no account of dataTypes, and a previous scope without a previous query
    // leaves the scope as constructed from the model.
    switch (scope) {
    case DisplayedFiles:
        searchScope.setDisplayedFiles(dataTypes);
        break;
    case SelectedFiles:
        searchScope.setSelectionColumns(selection, dataTypes);
        break;
    case SelectedCells:
        searchScope.setSelection(selection);
        break;
    case PreviousScope:
        if (previous)
            searchScope = previous->scope();
        break;
    default:
        searchScope.setAllFiles(dataTypes);
        break;
    }

    SearchQuery *query = nullptr;
    // With an ordering operator, "120" is compared as the number 120. Text that is no number, or
    // one too large for 64 bits (ok is false), leaves query null and goes on as a text pattern
    // with the same operator.
    if (comparisonOperator >= ComparisonOperator::LessThan
        && comparisonOperator <= ComparisonOperator::GreaterThanOrEqual && isDecimalNumber(findText)) {
        bool ok = false;
        const qint64 number = findText.trimmed().toLongLong(&ok, 10);
        if (ok)
            query = new SearchQuery(number, searchScope, comparisonOperator, parent);
    }
    if (!query) {
        const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
        SearchPattern pattern;
        // The first match wins: wildcards, then regular expression, then whole words, which agrees
        // with wholeWordsEnabled().
        if (wildcards)
            pattern = SearchPattern(findText, SearchPattern::Wildcard, cs);
        else if (regularExpression)
            pattern = SearchPattern(findText, SearchPattern::RegularExpression, cs);
        else if (wholeWords)
            pattern = SearchPattern::wholeWord(findText, cs);
        else
            pattern = SearchPattern(findText, SearchPattern::FixedString, cs);
        query = new SearchQuery(pattern, searchScope, comparisonOperator, parent);
    }
    query->setWrapAround(wrapAround);
    if (replaces)
        query->setReplacementText(replacementText);
    return query;
}
