/*
 * Carries out a search request: it walks the scope's cursor over the cells, matches each cell
 * value against a pattern or a number, and turns hits into result entries. Single finds stop at
 * the first hit and leave the cursor there, while a full run visits the whole scope and stores its
 * entries in a result owned by the query. Replacing goes the other way, from an entry back to the
 * value it came from, and writes the new text into the operation's working tag. The scope and the
 * result both hold file pointers, so both are cleared of files about to be deleted.
 */
#include "app/search/searchquery.h"

#include <memory>

#include <QSet>

#include "app/model/audiofilemodeldata.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/modelupdateoperation.h"
#include "app/search/searchresult.h"
#include "libcore/text/texttable.h"
#include "libcore/util/variants.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

// The table is indexed by the operator's number, so its order must follow ComparisonOperator::Id.
// A number outside it gives an empty string.
QString comparisonOperatorDisplayName(int comparisonOperator)
{
    static constexpr quint32 ids[] = {ContainsTextId,    EqualsTextId,          NotEqualsTextId,
                                      StartsWithTextId,  EndsWithTextId,        LessThanTextId,
                                      GreaterThanTextId, LessThanOrEqualTextId, GreaterThanOrEqualTextId};
    if (comparisonOperator < 0 || comparisonOperator >= int(std::size(ids)))
        return QString();
    return textForId(ids[comparisonOperator]);
}

// The other two constructors delegate here, so the store is connected once whichever way the query
// is made.
SearchQuery::SearchQuery(const QVariant &value, const SearchScope &scope, int comparisonOperator,
                         QObject *parent)
    : QObject(parent),
      m_value(value),
      m_scope(scope),
      m_comparisonOperator(comparisonOperator)
{
    connectStore();
}

SearchQuery::SearchQuery(const SearchPattern &pattern, const SearchScope &scope, int comparisonOperator,
                         QObject *parent)
    : SearchQuery(QVariant::fromValue(pattern), scope, comparisonOperator, parent)
{
}

SearchQuery::SearchQuery(qint64 number, const SearchScope &scope, int comparisonOperator, QObject *parent)
    : SearchQuery(QVariant(number), scope, comparisonOperator, parent)
{
}

// Without a model or a store nothing is connected. Passing this as the context object ends the
// connection with the query, so the lambda cannot run on a deleted one.
void SearchQuery::connectStore()
{
    IAudioFileModel *model = m_scope.model();
    AudioFileModelData *store = model ? model->modelData() : nullptr;
    if (!store)
        return;
    // The scope's grid and the result hold file pointers: neither may outlive the file.
    connect(store, &AudioFileModelData::audioFilesAboutToBeDeleted, this,
            [this](const QSet<AudioFile *> &files) {
                m_scope.removeAudioFiles(files);
                if (m_result)
                    m_result->removeAudioFiles(files);
            });
}

void SearchQuery::setReplacementText(const QString &text)
{
    m_replacementText = text;
    // A separate flag, because an empty replacement is a valid one: it deletes the matches.
    m_hasReplacement = true;
}

int SearchQuery::state() const
{
    // The result's existence counts, not its size: a run that found nothing still gives a state
    // with a result.
    if (m_result)
        return m_hasReplacement ? ResultAndReplacement : ResultOnly;
    return m_hasReplacement ? ReplacementOnly : NoResultNoReplacement;
}

// Contains can return several matches, in ascending order and without overlap; the other operators
// return at most one. The equality and ordering operators return a match that spans the whole
// cell, so a replacement swaps the entire value, while StartsWith and EndsWith return just the
// part that matched.
QList<SearchMatch> SearchQuery::matchText(const SearchPattern &pattern, const QString &text) const
{
    const qsizetype length = text.size();
    const auto whole = [&](QStringList captured) {
        return QList<SearchMatch>{SearchMatch{0, length, std::move(captured)}};
    };
    switch (m_comparisonOperator) {
    case ComparisonOperator::Contains: {
        QList<SearchMatch> matches;
        qsizetype p = 0;
        // Up to the end itself, where an empty match stands as after any other character;
        // an empty cell has no value to match. A match that reaches the end is the last: a
        // pattern of the whole text ("*") is replaced once, not again by the nothing after it.
        while (length > 0 && p <= length) {
            SearchMatch m = pattern.indexIn(text, p);
            if (!m.isValid())
                break;
            // An empty match moves on by one character, or the loop would find it again forever.
            // The regular expression "x*" on "ab" matches emptily at 0, 1 and 2, and then p is 3
            // and the loop ends.
            p = m.position + (m.length > 0 ? m.length : 1);
            // Worked out before m is moved into the list.
            const bool last = m.length > 0 && p == length;
            matches.append(std::move(m));
            if (last)
                break;
        }
        return matches;
    }
    case ComparisonOperator::Equals:
    case ComparisonOperator::NotEquals: {
        SearchMatch m = pattern.indexIn(text, 0);
        // The match has to cover the cell from end to end: "ab" in "abc" starts at 0 but has
        // length 2 of 3, so it is not equal. An empty fixed string equals an empty cell.
        const bool equal = m.position == 0 && m.length == length;
        // One test serves both operators: Equals goes on when the cell is equal, NotEquals when it
        // is not. For NotEquals the captured texts come from whatever partial match the search
        // found.
        if (equal != (m_comparisonOperator == ComparisonOperator::Equals))
            return {};
        if (!m.isValid()) {
            // A failed search leaves every captured text empty.
            for (int i = 0; i <= pattern.captureCount(); ++i)
                m.capturedTexts.append(QString());
        }
        return whole(m.capturedTexts);
    }
    case ComparisonOperator::StartsWith: {
        SearchMatch m = pattern.indexIn(text, 0);
        // A failed search has position -1, so this test turns it away too.
        if (m.position != 0)
            return {};
        return {m};
    }
    case ComparisonOperator::EndsWith: {
        SearchMatch m = pattern.lastIndexIn(text);
        // The last match must also reach the end: "ab" in "abxab" is found at 3, and 3 + 2 is the
        // length 5.
        if (!m.isValid() || m.position + m.length != length)
            return {};
        return {m};
    }
    case ComparisonOperator::LessThan:
    case ComparisonOperator::GreaterThan:
    case ComparisonOperator::LessThanOrEqual:
    case ComparisonOperator::GreaterThanOrEqual: {
        // Wildcards and regular expressions have no sort order, so they match nothing here.
        if (pattern.syntax() != SearchPattern::FixedString)
            return {};
        // The cell is the left side, so c < 0 means that it sorts before the typed text. The order
        // follows the locale, and the pattern's case setting is not consulted.
        const int c = QString::localeAwareCompare(text, pattern.pattern());
        const bool matches = (m_comparisonOperator == ComparisonOperator::LessThan && c < 0)
            || (m_comparisonOperator == ComparisonOperator::GreaterThan && c > 0)
            || (m_comparisonOperator == ComparisonOperator::LessThanOrEqual && c <= 0)
            || (m_comparisonOperator == ComparisonOperator::GreaterThanOrEqual && c >= 0);
        return matches ? whole(QStringList{text}) : QList<SearchMatch>();
    }
    default:
        return {};
    }
}

QList<SearchMatch> SearchQuery::matchCell(const QString &text, bool hasNumber, qint64 number) const
{
    // The exact type is checked first because the cast of constData() is valid for that type
    // alone.
    if (m_value.metaType() == QMetaType::fromType<SearchPattern>())
        return matchText(*static_cast<const SearchPattern *>(m_value.constData()), text);
    if (!isIntegerVariant(m_value) || !hasNumber)
        return {};
    const qint64 q = m_value.toLongLong();
    bool matches = false;
    // Numbers are matched by the four ordering operators only; any other operator leaves matches
    // false.
    switch (m_comparisonOperator) {
    case ComparisonOperator::LessThan:
        matches = number < q;
        break;
    case ComparisonOperator::GreaterThan:
        matches = number > q;
        break;
    case ComparisonOperator::LessThanOrEqual:
        matches = number <= q;
        break;
    case ComparisonOperator::GreaterThanOrEqual:
        matches = number >= q;
        break;
    default:
        break;
    }
    if (!matches)
        return {};
    // The match covers the whole text, so a replacement takes the place of the entire number.
    return {SearchMatch{0, text.size(), QStringList{text}}};
}

// Makes one entry per matching value, not per match: a value with three hits gives one entry
// holding three matches. The value's index is stored in the entry, which is how replaceEntry()
// gets back to the same value later.
QList<SearchResultEntry *> SearchQuery::matchCellValues(QObject *parent, bool firstOnly)
{
    AudioFile *file = m_scope.currentFile();
    if (!file)
        return {};
    IAudioFileModel *model = m_scope.model();
    const ModelDataType type = m_scope.currentDataType();
    QList<SearchResultEntry *> entries;
    // A cell shows the first of its field's values; each of them is searched.
    const int values = SearchScope::cellValueCount(file, type);
    for (int index = 0; index < values; ++index) {
        const QString text = SearchScope::cellValueText(model, file, type, index);
        bool hasNumber = false;
        qint64 number = 0;
        // The number is read only for number queries.
        if (isIntegerVariant(m_value))
            number = SearchScope::cellValueNumber(model, file, type, index, &hasNumber);
        QList<SearchMatch> matches = matchCell(text, hasNumber, number);
        if (matches.isEmpty())
            continue;
        entries.append(new SearchResultEntry(file, type, text, matches, parent, index));
        if (firstOnly)
            break;
    }
    return entries;
}

SearchResultEntry *SearchQuery::match(QObject *parent)
{
    // value(0) gives null for an empty list.
    return matchCellValues(parent, true).value(0);
}

QList<SearchResultEntry *> SearchQuery::matchValues(QObject *parent)
{
    return matchCellValues(parent, false);
}

// Searches from the cursor to the end and then, when wrapping, through the whole scope from its
// start. With five cells and the cursor on cell 3, leaving out the current one, it tries 4 and
// then 0 to 4, so a sole match in cell 3 is found again. On success the cursor stays on the
// matching cell, which is where the next find starts.
SearchResultEntry *SearchQuery::findForward(bool includeCurrent, QObject *parent)
{
    if (m_scope.hasNext()) {
        if (!includeCurrent)
            m_scope.next();
        for (;;) {
            if (SearchResultEntry *entry = match(parent))
                return entry;
            if (!m_scope.hasNext())
                break;
            m_scope.next();
        }
    } else if (includeCurrent) {
        if (SearchResultEntry *entry = match(parent))
            return entry;
    }
    if (!m_wrapAround)
        return nullptr;
    // -1 stands before the first cell, so the first next() lands on it.
    m_scope.setPosition(-1);
    while (m_scope.hasNext()) {
        m_scope.next();
        if (SearchResultEntry *entry = match(parent))
            return entry;
    }
    return nullptr;
}

// Mirrors findForward() cell by cell. Inside a cell the values are still tried from the first on,
// since both directions use match().
SearchResultEntry *SearchQuery::findBackward(bool includeCurrent, QObject *parent)
{
    if (m_scope.hasPrevious()) {
        if (!includeCurrent)
            m_scope.previous();
        for (;;) {
            if (SearchResultEntry *entry = match(parent))
                return entry;
            if (!m_scope.hasPrevious())
                break;
            m_scope.previous();
        }
    } else if (includeCurrent) {
        if (SearchResultEntry *entry = match(parent))
            return entry;
    }
    if (!m_wrapAround)
        return nullptr;
    // One past the last cell, so the first previous() lands on the last one.
    m_scope.setPosition(m_scope.cellCount());
    while (m_scope.hasPrevious()) {
        m_scope.previous();
        if (SearchResultEntry *entry = match(parent))
            return entry;
    }
    return nullptr;
}

int SearchQuery::run()
{
    // Pointers obtained from result() before this call are dangling afterwards, and so are those
    // to anything the old result owned.
    delete m_result;
    m_result = new SearchResult(m_scope.model(), this);
    // The run uses the query's own cursor, so the position it had before is lost.
    m_scope.setPosition(-1);
    while (m_scope.hasNext()) {
        m_scope.next();
        for (SearchResultEntry *entry : matchValues(m_result))
            m_result->addEntry(entry);
    }
    return m_result->count();
}

QString SearchQuery::insertedText(const SearchMatch &match) const
{
    // Whole-word patterns are built with RegularExpression syntax, so backslashes in their
    // replacement are expanded too. For wildcards, fixed strings and numbers the text goes in
    // exactly as typed.
    const bool expands = m_value.metaType() == QMetaType::fromType<SearchPattern>()
        && static_cast<const SearchPattern *>(m_value.constData())->syntax()
            == SearchPattern::RegularExpression;
    if (!expands)
        return m_replacementText;
    QString inserted;
    const QString &r = m_replacementText;
    inserted.reserve(r.size());
    for (qsizetype i = 0; i < r.size(); ++i) {
        const QChar c = r.at(i);
        if (c != u'\\') {
            inserted += c;
            continue;
        }
        // Steps onto the character after the backslash, so the loop does not read it a second
        // time.
        if (++i >= r.size())
            break; // a trailing backslash is dropped
        const QChar e = r.at(i);
        // With captured texts "ab", "a" and "b", the replacement "\2-\1" gives "b-a". A group
        // number beyond the list inserts nothing, and any other character stands for itself, so a
        // doubled backslash gives one.
        switch (e.unicode()) {
        case 'a':
            inserted += QChar(7);
            break;
        case 'f':
            inserted += QChar(12);
            break;
        case 'n':
            inserted += QChar(10);
            break;
        case 'r':
            inserted += QChar(13);
            break;
        case 't':
            inserted += QChar(9);
            break;
        case 'v':
            inserted += QChar(11);
            break;
        default:
            // One digit names a captured text: "\10" is group 1 followed by '0'.
            if (e >= u'0' && e <= u'9')
                inserted += match.capturedTexts.value(e.unicode() - '0');
            else
                inserted += e;
        }
    }
    return inserted;
}

QString SearchQuery::replacedText(const QString &text, const QList<SearchMatch> &matches) const
{
    QString replaced = text;
    // Works from the last match to the first, so a change of length does not shift the positions
    // still to come: in "aXbX", replacing X by "--" changes position 3 and then 1, giving
    // "a--b--". This relies on the matches being in ascending order.
    for (qsizetype i = matches.size() - 1; i >= 0; --i) {
        const SearchMatch &m = matches.at(i);
        replaced.replace(m.position, m.length, insertedText(m));
    }
    return replaced;
}

QString SearchQuery::replacedText(const SearchResultEntry *entry) const
{
    // Uses the text and matches stored in the entry, so it shows the value as it was when
    // searched. A null entry gives an empty string.
    return entry ? replacedText(entry->text(), entry->matches()) : QString();
}

bool SearchQuery::replaceEntry(const SearchResultEntry *entry, ModelUpdateOperation *operation,
                               bool justFound)
{
    // Only tag item columns can be written; entries from other columns are refused.
    if (!entry || !operation || !entry->dataType().isTagItem() || !entry->file())
        return false;
    IAudioFileModel *model = m_scope.model();
    AudioFileModelData *store = model ? model->modelData() : nullptr;
    // The pointer is looked up among the loaded files before it is used to read the file.
    if (!store || !store->loadedFiles().contains(entry->file()))
        return false;
    QString text = entry->text();
    QList<SearchMatch> matches = entry->matches();
    const int index = entry->valueIndex();
    // The value as it is now, which an edit or an undo may have changed since the search.
    if (!justFound) {
        // The field may have fewer values now than when it was searched.
        if (index >= SearchScope::cellValueCount(entry->file(), entry->dataType()))
            return false;
        text = SearchScope::cellValueText(model, entry->file(), entry->dataType(), index);
        bool hasNumber = false;
        qint64 number = 0;
        if (isIntegerVariant(m_value))
            number = SearchScope::cellValueNumber(model, entry->file(), entry->dataType(), index, &hasNumber);
        // The stored positions belong to the old text, so text and matches have to be renewed
        // together.
        matches = matchCell(text, hasNumber, number);
    }
    if (matches.isEmpty())
        return false;
    // The value as this operation has it so far; the file gets a working copy only when its
    // value changes, so that the undo step holds the changed cells alone.
    const auto copies = operation->tagCopies().constFind(entry->file());
    const AudioTag *current =
        copies != operation->tagCopies().cend() ? copies->working : entry->file()->combinedTag();
    // The value's other parts (a comment's description and language) stay as they are.
    const int type = entry->dataType().id;
    const TagItem *existing = current ? current->item(type, index) : nullptr;
    // With no item at this index a new one of the field's type is created. The smart pointer frees
    // it on each early return below.
    std::unique_ptr<TagItem> item(existing ? existing->clone() : TagItem::create(type));
    if (!item || !item->fromVariant(QVariant(replacedText(text, matches))))
        return false;
    // A replacement the value's type reads back as it was ("2003/06/12" is that date) changes
    // nothing. One it cannot take ("31/12/2020" is no date) leaves the value as it was.
    if (existing && item->equals(existing))
        return false;
    // Asked for only after every refusal above, because this call is what makes the working copy.
    AudioTag *tag = operation->workingTag(entry->file());
    // release() runs only when there is a tag, so without one the item is still freed here. A
    // negative answer counts as no change.
    return tag && tag->replaceItem(item.release(), index) >= 0;
}

// Needs a run() before it; without a result it changes nothing and returns 0.
int SearchQuery::replaceAll(ModelUpdateOperation *operation, bool justFound)
{
    if (!m_result)
        return 0;
    // Keyed by file and column, so two changed values of one cell count once.
    QSet<std::pair<AudioFile *, ModelDataType>> changed;
    for (const SearchResultEntry *entry : m_result->entries()) {
        if (replaceEntry(entry, operation, justFound))
            changed.insert({entry->file(), entry->dataType()});
    }
    return int(changed.size());
}

bool SearchQuery::replaceCurrent(ModelUpdateOperation *operation)
{
    QObject scratch;
    bool replaced = false;
    // The list is complete before the first replacement is made. The entries get a local parent,
    // so the stored result is not touched, and replaceEntry() reads and matches each value again
    // because justFound is left false.
    for (const SearchResultEntry *entry : matchValues(&scratch)) {
        if (replaceEntry(entry, operation))
            replaced = true;
    }
    return replaced;
}

void SearchQuery::updateForModel()
{
    // The scope goes first, because the result is then brought in line with the updated scope.
    m_scope.update();
    if (m_result)
        m_result->updateForScope(m_scope);
}
