/*
 * Fills a two-level tree in the constructor from a static table: categories on top, pieces of
 * regular expressions beneath them. Each piece has a text to show, joined with its description,
 * and a separate text kept as item data. The tree's minimum width is then measured from its
 * finished rows, so the filling has to come first.
 */
#include "app/dialogs/regexppopup.h"

#include <QHeaderView>

#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

namespace {

// The shown form has sample operands, the inserted one just the frame around them: "[^abc]" is
// shown for "[^]".
struct Entry {
    const char *shown;
    const char *inserted;
    quint32 description;
};

struct Category {
    quint32 title;
    QList<Entry> entries;
};

// PCRE forms where the old engine's differed: "\x{hhhh}" for a code point, "{0,n}" as the
// upper bound alone, a named group where the old engine offered "\0".
const QList<Category> &categories()
{
    // Built at the first call and kept. It holds text ids, which are looked up as a popup is
    // built. Inserted texts need not be unique: "{n,}" and "{n,m}" both give "{,}", so they cannot
    // identify an entry.
    static const QList<Category> list = {
        {RegExpCharactersTextId,
         {{".", ".", RegExpAnyCharacterTextId},
          {"\\d", "\\d", RegExpDigitTextId},
          {"\\D", "\\D", RegExpNonDigitTextId},
          {"\\s", "\\s", RegExpSpaceTextId},
          {"\\S", "\\S", RegExpNonSpaceTextId},
          {"\\w", "\\w", RegExpWordCharacterTextId},
          {"\\W", "\\W", RegExpNonWordCharacterTextId}}},
        {RegExpSetsTextId,
         {{"[abc]", "[]", RegExpSetTextId},
          {"[^abc]", "[^]", RegExpNegatedSetTextId},
          {"[a-z]", "[-]", RegExpRangeTextId}}},
        {RegExpEscapesTextId,
         {{"\\\\", "\\\\", RegExpBackslashTextId},
          {"\\", "\\", RegExpEscapeTextId},
          {"\\a", "\\a", RegExpBellTextId},
          {"\\f", "\\f", RegExpFormFeedTextId},
          {"\\n", "\\n", RegExpLineFeedTextId},
          {"\\r", "\\r", RegExpCarriageReturnTextId},
          {"\\t", "\\t", RegExpTabTextId},
          {"\\v", "\\v", RegExpVerticalSpaceTextId}}},
        {RegExpAssertionsTextId,
         {{"^", "^", RegExpStartTextId},
          {"$", "$", RegExpEndTextId},
          {"Expr1|Expr2", "|", RegExpAlternativeTextId},
          {"\\b", "\\b", RegExpWordBoundaryTextId},
          {"\\B", "\\B", RegExpNonWordBoundaryTextId},
          {"(?=Expr)", "(?=)", RegExpLookaheadTextId},
          {"(?!Expr)", "(?!)", RegExpNegativeLookaheadTextId}}},
        {RegExpQuantifiersTextId,
         {{"?", "?", RegExpOptionalTextId},
          {"*", "*", RegExpAnyNumberTextId},
          {"+", "+", RegExpOneOrMoreTextId},
          {"{n}", "{}", RegExpExactlyTextId},
          {"{n,}", "{,}", RegExpAtLeastTextId},
          {"{0,n}", "{0,}", RegExpAtMostTextId},
          {"{n,m}", "{,}", RegExpBetweenTextId}}},
        {RegExpGroupsTextId,
         {{"(Expr)", "()", RegExpGroupTextId},
          {"(?:Expr)", "(?:)", RegExpNonCapturingGroupTextId},
          {"(?<name>Expr)", "(?<>)", RegExpNamedGroupTextId},
          {"\\i", "\\", RegExpBackReferenceTextId}}},
        {RegExpCodesTextId,
         {{"\\x{hhhh}", "\\x{}", RegExpHexCodeTextId}, {"\\0nn", "\\0", RegExpOctalCodeTextId}}},
    };
    return list;
}

// Counts the parents: 0 for a category, 1 for an entry.
int depthOf(const QTreeWidgetItem *item)
{
    int depth = 0;
    for (const QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        ++depth;
    return depth;
}

} // namespace

RegExpPopup::RegExpPopup(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    for (const Category &category : categories()) {
        auto *top = new QTreeWidgetItem(this, {upperCaseFirst(textForId(category.title))});
        // Enabled but not selectable: a heading can be expanded, yet not chosen like an entry.
        top->setFlags(Qt::ItemIsEnabled);
        for (const Entry &entry : category.entries) {
            const QString shown = QString::fromLatin1(entry.shown);
            auto *item = new QTreeWidgetItem(
                top, {upperCaseFirst(shown + QStringLiteral(" - ") + textForId(entry.description))});
            // Kept apart from the row's text, which also has the description. Headings carry no
            // such data, so asking one for it gives an invalid variant.
            item->setData(0, Qt::UserRole, QString::fromLatin1(entry.inserted));
        }
    }

    // Wide enough for the widest row at its depth; the popup never filters.
    expandAll();
    int width = 0;
    QTreeWidgetItemIterator it(this);
    for (; *it; ++it) {
        const QModelIndex index = indexFromItem(*it);
        // The size hint leaves out the indentation, so it is added per level, with one more where
        // the root level is decorated: at 20 pixels an entry with a hint of 150 then needs 190.
        const int levels = depthOf(*it) + (rootIsDecorated() ? 1 : 0);
        width = qMax(width, sizeHintForIndex(index).width() + levels * indentation());
    }
    setMinimumWidth(width + 25);
}

RegExpPopup::~RegExpPopup() = default;

// The list stays the same whatever has been typed, so the cursor position is all that is kept.
void RegExpPopup::updateContentAssist(const QString &text, int cursorPosition)
{
    Q_UNUSED(text)
    m_cursorPosition = cursorPosition;
}
