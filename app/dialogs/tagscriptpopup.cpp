/*
 * Finds the script token around the cursor and narrows a tree of completions to it.
 * updateContentAssist scans the text from its beginning, records where the token starts and how
 * long it is, and hands the part before the cursor to filter. filter writes a visibility flag into
 * the rows of the source model, and the proxy shows the rows whose flag is true. The flags have to
 * be complete before the proxy is invalidated, because the current entry and the width are then
 * taken from the filtered tree.
 */
#include "app/dialogs/tagscriptpopup.h"

#include <QHeaderView>
#include <QScrollBar>

#include "app/model/datatypemodel.h"
#include "app/model/modeldatatype.h"
#include "libcore/text/codepointiterator.h"
#include "libcore/text/textmatching.h"
#include "app/tagscript/tagscript.h"
#include "libgui/itemviews/extsortfilterproxymodel.h"
#include "libgui/layout/layoututil.h"

namespace {

bool isSeparator(quint32 c)
{
    switch (c) {
    case ' ':
    case '-':
    case '_':
    case '(':
    case ')':
    case '[':
    case ']':
    case ',':
        return true;
    default:
        return false;
    }
}

bool matches(const QStandardItem *item, const QString &prefix, bool singleSymbol, bool number)
{
    // A lone symbol has to open the entry's text, and the key is not consulted.
    if (singleSymbol)
        return item->text().startsWith(prefix, Qt::CaseInsensitive);
    // A number matches no entry, so typing digits offers nothing to complete.
    if (number)
        return false;
    return item->text().contains(prefix, Qt::CaseInsensitive)
        || item->data(DataTypeModel::KeyRole).toString().contains(prefix, Qt::CaseInsensitive);
}

// Marks the rows below and at the item; true when the item is visible.
bool mark(QStandardItem *item, const QString &prefix, bool singleSymbol, bool number)
{
    bool childVisible = false;
    for (int row = 0; row < item->rowCount(); ++row) {
        // The recursive call stands left of the || so that it runs for each child. With the
        // operands swapped, one visible child would stop the marking and its later siblings would
        // keep flags from the previous prefix.
        if (QStandardItem *child = item->child(row, 0))
            childVisible = mark(child, prefix, singleSymbol, number) || childVisible;
    }
    // A heading that cannot be selected shows only through a child; a selectable item can also
    // show by its own match.
    const bool visible =
        childVisible || (item->isSelectable() && matches(item, prefix, singleSymbol, number));
    item->setData(visible, TagScriptPopup::VisibleRole);
    return visible;
}

} // namespace

TagScriptPopup::TagScriptPopup(int kind, QWidget *parent)
    : QTreeView(parent),
      m_kind(kind),
      m_proxy(new ExtSortFilterProxyModel(this))
{
    m_proxy->setFilterRole(VisibleRole);
    m_proxy->setFilterKeyColumn(0);
    // mark already carries a child's visibility up to its parents, so the proxy need not look
    // below a row.
    m_proxy->setRecursiveFilteringEnabled(false);
    m_proxy->setFilterValue(true);
    setModel(m_proxy);
    if (kind == 0) {
        m_sourceModel = new DataTypeModel(allDataTypes(),
                                          DataTypeModel::DataTypeSnippets | DataTypeModel::SpecialVariables
                                              | DataTypeModel::ScriptFunctions,
                                          this);
    } else {
        m_sourceModel = new DataTypeModel(dataTypesOfCategories({ModelDataType::CategoryTagItem}), {}, this);
    }
    m_proxy->setSourceModel(m_sourceModel);
    header()->setStretchLastSection(false);
    setHeaderHidden(true);
    filter(QString());
}

TagScriptPopup::~TagScriptPopup() = default;

QSize TagScriptPopup::sizeHint() const
{
    return QSize(qMax(100, minimumWidth()), QAbstractScrollArea::sizeHint().height());
}

int TagScriptPopup::completionRole()
{
    return DataTypeModel::KeyRole;
}

void TagScriptPopup::updateContentAssist(const QString &text, int cursorPosition)
{
    // Without a token the replaced range is empty at the cursor, so a picked entry is inserted
    // there.
    m_replaceStart = cursorPosition;
    m_replaceLength = 0;
    CodePointIterator it(text);
    // Only the start of a token is bounded by the cursor; its end may lie behind it.
    const int end = qMin(int(text.size()), cursorPosition);
    const auto nextIs = [&](quint32 c) { return it.hasNext() && it.current().value() == c; };
    while (it.position < end) {
        const quint32 c = it.next().value();
        if (c == '\'') {
            if (!it.hasNext())
                break;
            if (nextIs('\'')) {
                it.next();
                continue;
            }
            // A literal, closed or not, holds no token.
            while (it.hasNext() && it.next().value() != '\'') {
            }
        } else if (c == '%') {
            if (nextIs('%')) {
                it.next();
                continue;
            }
            m_replaceStart = it.position - 1;
            while (it.hasNext()) {
                const quint32 d = it.current().value();
                if (!isScriptTokenCharacter(d) && d != '%')
                    break;
                // The closing percent sign is consumed before the loop ends. It thus belongs to
                // the replaced range and cannot open another variable.
                it.next();
                if (d == '%')
                    break;
            }
            m_replaceLength = it.position - m_replaceStart;
        } else if (c == '$') {
            if (nextIs('$')) {
                it.next();
                continue;
            }
            m_replaceStart = it.position - 1;
            while (it.hasNext() && isScriptTokenCharacter(it.current().value()))
                it.next();
            m_replaceLength = it.position - m_replaceStart;
        } else if (isSeparator(c)) {
            // A separator starts an empty token behind itself, so the word before it is not
            // replaced.
            m_replaceStart = it.position;
            m_replaceLength = 0;
        } else if (isScriptTokenCharacter(c)) {
            // A bare word ends at a separator even if that is a token character; a name after % or
            // $ runs on through it.
            m_replaceStart = it.position - 1;
            while (it.hasNext() && isScriptTokenCharacter(it.current().value())
                   && !isSeparator(it.current().value()))
                it.next();
            m_replaceLength = it.position - m_replaceStart;
        }
    }
    // For "%artist% - x" with the cursor at 4, the start is 0 and the length 8, so the filter gets
    // "%art" while a pick replaces all of "%artist%".
    filter(text.mid(m_replaceStart, qMin(cursorPosition - m_replaceStart, m_replaceLength)));
}

void TagScriptPopup::filter(const QString &prefix)
{
    const QList<uint> codePoints = prefix.toUcs4();
    // Counting code points makes a symbol stored as two UTF-16 units count as one. The script
    // signs % and $ are left out so that they are searched for anywhere in text and key.
    const bool singleSymbol = codePoints.size() == 1 && !QChar::isLetterOrNumber(char32_t(codePoints.first()))
        && codePoints.first() != '%' && codePoints.first() != '$';
    const bool number = !singleSymbol && isDecimalNumber(prefix);
    QStandardItem *root = m_sourceModel->invisibleRootItem();
    for (int row = 0; row < root->rowCount(); ++row) {
        if (QStandardItem *item = root->child(row, 0))
            mark(item, prefix, singleSymbol, number);
    }
    m_proxy->invalidate();

    // An entry that is still current is kept. Otherwise the walk follows first children down past
    // unselectable headings.
    if (!currentIndex().isValid()) {
        QModelIndex index = m_proxy->index(0, 0);
        while (index.isValid() && !(index.flags() & Qt::ItemIsSelectable))
            index = m_proxy->index(0, 0, index);
        if (index.isValid())
            setCurrentIndex(index);
    }

    // Expanding comes first so that nested entries are laid out when the columns are fitted.
    expandAll();
    fitViewColumnsToContents(this);
    const QScrollBar *bar = verticalScrollBar();
    setMinimumWidth(header()->length() + (bar->minimum() != bar->maximum() ? bar->sizeHint().width() : 0));
}
