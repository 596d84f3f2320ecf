/*
 * Adds a completion popup to a line edit. Ctrl+Space, focus on an empty field or, if switched on,
 * typing leads to showContentAssist(), which has the popup object update its view for the text and
 * cursor, then places and shows that view. While it is open the view gets the keys, and
 * eventFilter() sorts them: some navigate, some pick or close, and the rest go on to the edit. The
 * busy flag keeps hiding and inserting from opening the popup again.
 */
#include "libgui/edits/contentassistlineedit.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>

#include "libgui/edits/contenttiplabel.h"

namespace {

// Opens the protected cursor movement of item views for the popup's navigation.
struct ItemViewAccess : QAbstractItemView {
    using QAbstractItemView::moveCursor;
    using Action = CursorAction;
    // The enumeration is protected as well, so the values needed are published here as constants.
    static constexpr Action Next = MoveNext, Up = MoveUp, Down = MoveDown, PageUp = MovePageUp,
                            PageDown = MovePageDown, Home = MoveHome, End = MoveEnd;
};

} // namespace

// Counts the rows of all levels, as a fully expanded tree shows them: two top rows, one of them
// with three children, give 2 + 3 = 5.
int countRows(const QAbstractItemModel *model, const QModelIndex &parent)
{
    if (!model)
        return 0;
    const int rows = model->rowCount(parent);
    const int columns = model->columnCount(parent);
    int count = rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QModelIndex index = model->index(r, c, parent);
            if (model->hasChildren(index))
                count += countRows(model, index);
        }
    }
    return count;
}

QRect contentAssistPopupGeometry(const QPoint &anchor, const QRect &screen, int hintWidth, int rowHeight,
                                 int rowCount, int scrollBarHeight, int minimumHeight, int lineEditHeight)
{
    const int w = qMin(hintWidth, screen.width());
    // Shifts the popup left where it would run off the screen. With a screen from 0 to 999, a
    // width of 300 and an anchor at 900, x becomes 999 + 1 - 300 = 700.
    const int x = qMax(screen.left(), qMin(anchor.x(), screen.right() + 1 - w));
    // Room is made for at most 20 rows and the rest have to be scrolled: 50 rows of 18 pixels
    // without a scroll bar give 18 * 20 + 6 = 366.
    int h = rowHeight * qMin(rowCount, 20) + 6 + scrollBarHeight;
    h = qMax(h, minimumHeight);
    const int ay = anchor.y();
    const int below = screen.bottom() - ay;
    // The anchor lies at the lower part of the edit, so the edit's height is taken off to keep the
    // popup from covering it. With the anchor at 700, a height of 24 and the screen's top at 0,
    // above is 678. If only 67 pixels remain below, a popup of 366 goes to y = 700 - 366 - 24 + 2
    // = 312 and ends at 678.
    const int above = ay - lineEditHeight - screen.top() + 2;
    int y;
    if (below >= h) {
        y = ay;
    } else if (above < below) {
        h = below;
        y = ay;
    } else if (above >= h) {
        y = ay - h - lineEditHeight + 2;
    } else {
        // Neither side has room for the full height, so the popup is cut to the larger space, even
        // under minimumHeight. On a tie it goes below.
        h = above;
        y = above == below ? ay : ay - h - lineEditHeight + 2;
    }
    return QRect(x, y, w, h);
}

ContentAssistLineEdit::ContentAssistLineEdit(QWidget *parent)
    : ExtLineEdit(parent)
{
    setUp();
}

ContentAssistLineEdit::ContentAssistLineEdit(const QString &text, QWidget *parent)
    : ExtLineEdit(text, parent)
{
    setUp();
}

void ContentAssistLineEdit::setUp()
{
    // The edit filters its own events, so eventFilter() sees focus changes and keys before the
    // line edit handles them.
    installEventFilter(this);
}

QAbstractItemView *ContentAssistLineEdit::view() const
{
    return popup ? popup->contentAssistView() : nullptr;
}

void ContentAssistLineEdit::setContentAssistPopup(IContentAssistPopup *newPopup)
{
    QAbstractItemView *newView = newPopup ? newPopup->contentAssistView() : nullptr;
    // Setting a popup whose view is already in place must not repeat the connections below.
    if (newView && newView == view())
        return;
    // The edit deletes the view it replaces. This has to happen before popup changes, because
    // view() reads it.
    delete view();
    popup = newPopup;
    if (!newView)
        return;
    newView->hide();
    const Qt::FocusPolicy policy = focusPolicy();
    // As a popup window the view receives the key presses and the clicks outside it while it is
    // open, hence the event filter installed on it below.
    newView->setParent(this, Qt::Popup);
    setFocusPolicy(policy);
    newView->setFocusPolicy(Qt::NoFocus);
    if (auto *tree = qobject_cast<QTreeView *>(newView))
        tree->header()->hide();
    newView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    newView->setSelectionBehavior(QAbstractItemView::SelectRows);
    newView->setSelectionMode(QAbstractItemView::SingleSelection);
    newView->setFocusProxy(this);
    newView->installEventFilter(this);
    connect(newView, &QAbstractItemView::clicked, this, &ContentAssistLineEdit::pickIndex);
    // Scrolling moves the current row, so the tip has to follow it or disappear.
    connect(newView->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ContentAssistLineEdit::showContentTip);
}

void ContentAssistLineEdit::setAssistOnEdit(bool on)
{
    // A second connection would run showContentAssist() twice for one edit.
    if (on == assistOnEdit)
        return;
    assistOnEdit = on;
    // textEdited comes only from the user's edits, so a setText() by the program does not open the
    // popup.
    if (on)
        connect(this, &QLineEdit::textEdited, this, &ContentAssistLineEdit::showContentAssist);
    else
        disconnect(this, &QLineEdit::textEdited, this, &ContentAssistLineEdit::showContentAssist);
}

QRect ContentAssistLineEdit::cursorRectAt(int position)
{
    // QLineEdit reports the cursor's rectangle only where the cursor stands.
    const QSignalBlocker blocker(this);
    const int saved = cursorPosition();
    setCursorPosition(position);
    const QRect rect = cursorRect();
    setCursorPosition(saved);
    return rect;
}

void ContentAssistLineEdit::showContentAssist()
{
    QAbstractItemView *v = view();
    // busy is set while the popup is being hidden or a choice inserted; signals and focus events
    // from those steps end here.
    if (!v || busy || !v->isEnabled())
        return;
    if (auto *tree = qobject_cast<QTreeView *>(v))
        tree->expandAll();
    popup->updateContentAssist(text(), cursorPosition());
    QAbstractItemModel *model = v->model();
    // With nothing to offer, a popup still open from an earlier text is closed.
    if (!model || model->rowCount() == 0) {
        hideContentAssist();
        return;
    }
    setVisible(true);
    repaint();

    // Anchored where the replaced text starts, not at the caret, so the popup stands at the text
    // that a choice will overwrite.
    const QRect r = cursorRectAt(popup->replaceStart());
    const QPoint anchor = mapToGlobal(QPoint((r.left() + r.right()) / 2, r.bottom()));
    QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect area = scr ? scr->availableGeometry() : QRect(0, 0, 1024, 768);
    const int scrollBar =
        v->horizontalScrollBar()->isVisible() ? v->horizontalScrollBar()->sizeHint().height() : 0;
    // The height of the first row stands for all rows.
    const QRect geometry =
        contentAssistPopupGeometry(anchor, area, v->sizeHint().width(), v->sizeHintForRow(0),
                                   countRows(model), scrollBar, v->minimumHeight(), height());
    // A view gets a new selection model when its model is set, so the connection is made at each
    // showing; UniqueConnection keeps repeats from piling up.
    connect(v->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ContentAssistLineEdit::showContentTip, Qt::UniqueConnection);
    v->setGeometry(geometry);
    if (v->isHidden())
        v->show();
    showContentTip();
}

void ContentAssistLineEdit::hideContentAssist()
{
    QAbstractItemView *v = view();
    if (!v)
        return;
    // Closing a popup can give the edit a FocusIn event, which would open the popup again on an
    // empty field.
    busy = true;
    v->hide();
    busy = false;
    ContentTipLabel::hideTip();
}

void ContentAssistLineEdit::pickIndex(const QModelIndex &index)
{
    // Enter without a current row gives an invalid index, and rows that are not selectable cannot
    // be inserted.
    if (!index.isValid() || !(index.model()->flags(index) & Qt::ItemIsSelectable))
        return;
    hideContentAssist();
    const QString completion = index.data(popup->completionRole()).toString();
    // The start is clamped to the text. For "foo ba" with start 4 and length 2, the completion
    // "bar" gives "foo bar" and puts the cursor at 4 + 3 = 7; a length below 1 inserts without
    // removing anything.
    const int start = qBound(0, popup->replaceStart(), int(text().size()));
    const int length = popup->replaceLength();
    QString newText = text();
    if (length < 1)
        newText.insert(start, completion);
    else
        newText.replace(start, length, completion);
    // setText() emits signals whose slots could ask for the popup again while the text is being
    // changed.
    busy = true;
    setText(newText);
    setCursorPosition(start + int(completion.size()));
    busy = false;
}

void ContentAssistLineEdit::showContentTip()
{
    QAbstractItemView *v = view();
    if (v && v->isVisible()) {
        const QModelIndex current = v->currentIndex();
        const QString tip = current.data(Qt::ToolTipRole).toString();
        const QRect rect = v->visualRect(current);
        // A row scrolled out at the top has a negative position and one past the bottom exceeds
        // the height; in both cases the tip is hidden.
        if (!tip.isEmpty() && rect.top() >= 0 && rect.top() <= v->height()) {
            ContentTipLabel::showTip(v->mapToGlobal(QPoint(v->width(), rect.top())), tip, false);
            return;
        }
    }
    ContentTipLabel::hideTip();
}

// Moves the current row and passes over rows that are not selectable. With an unselectable heading
// above A and B, Down from no current row lands on the heading and the next round moves on to A.
// The caller has to make sure that a view exists.
void ContentAssistLineEdit::navigate(int key, Qt::KeyboardModifiers modifiers)
{
    QAbstractItemView *v = view();
    // Naming the protected function through the derived struct makes it accessible, and the call
    // still reaches the override of the view's own class.
    const auto moveCursor = &ItemViewAccess::moveCursor;
    while (true) {
        const QModelIndex c = v->currentIndex();
        ItemViewAccess::Action action;
        if (!c.isValid()) {
            // Gives the view a starting row before the real move; from there Up goes to the end of
            // the list and Down to its beginning.
            v->setCurrentIndex((v->*moveCursor)(ItemViewAccess::Next, modifiers));
            if (key == Qt::Key_Up)
                action = ItemViewAccess::End;
            else if (key == Qt::Key_Down)
                action = ItemViewAccess::Home;
            else
                action = key == Qt::Key_PageUp ? ItemViewAccess::PageUp : ItemViewAccess::PageDown;
        } else {
            switch (key) {
            case Qt::Key_Up:
                action = ItemViewAccess::Up;
                break;
            case Qt::Key_Down:
                action = ItemViewAccess::Down;
                break;
            case Qt::Key_PageUp:
                action = ItemViewAccess::PageUp;
                break;
            default:
                action = ItemViewAccess::PageDown;
                break;
            }
        }
        const QModelIndex landed = (v->*moveCursor)(action, modifiers);
        if (landed == c) {
            // At either end Up and Down clear the current row, so the next press starts over from
            // the opposite end. The page keys stay where they are.
            if (key == Qt::Key_Up || key == Qt::Key_Down)
                v->setCurrentIndex(QModelIndex());
            return;
        }
        if (!landed.isValid())
            return;
        v->setCurrentIndex(landed);
        // After a page jump onto an unselectable row the search goes on row by row, back towards
        // where it came from.
        if (key == Qt::Key_PageUp)
            key = Qt::Key_Down;
        else if (key == Qt::Key_PageDown)
            key = Qt::Key_Up;
        if (landed.flags() & Qt::ItemIsSelectable)
            return;
    }
}

bool ContentAssistLineEdit::eventFilter(QObject *watched, QEvent *event)
{
    QAbstractItemView *v = view();
    if (watched == this) {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (text().isEmpty())
                showContentAssist();
            break;
        case QEvent::FocusOut:
            // Swallowing the event lets the edit go on behaving as focused while its popup is
            // open. filterFocusOut is lowered while a key is passed on, so a focus change caused
            // by that key gets through.
            if (v && filterFocusOut && v->isVisible())
                return true;
            break;
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Space && key->modifiers() == Qt::ControlModifier) {
                showContentAssist();
                return true;
            }
            break;
        }
        default:
            break;
        }
        return false;
    }
    if (!v || watched != v)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            navigate(key->key(), key->modifiers());
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            // pickIndex() leaves the popup open when it refuses a row, so it is hidden explicitly
            // afterwards.
            pickIndex(v->currentIndex());
            hideContentAssist();
            return true;
        case Qt::Key_Escape:
        case Qt::Key_Backtab:
            hideContentAssist();
            return true;
        case Qt::Key_F4:
            // F4 does not reach the edit in either case; only with Alt does it close the popup.
            if (key->modifiers() & Qt::AltModifier)
                hideContentAssist();
            return true;
        default:
            filterFocusOut = false;
            // Calling event() directly bypasses the edit's event filters, so this function does
            // not see the key a second time.
            this->event(key);
            filterFocusOut = true;
            // A key that moved the focus elsewhere leaves no edit to complete for.
            if (!hasFocus())
                hideContentAssist();
            // These keys move the caret without editing, so no textEdited follows and the popup is
            // updated here for the new position.
            if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Home
                || key->key() == Qt::Key_End)
                showContentAssist();
            return true;
        }
    }
    case QEvent::MouseButtonPress:
        // A press outside the popup only closes it and goes no further.
        if (!v->underMouse()) {
            hideContentAssist();
            return true;
        }
        break;
    case QEvent::ToolTip:
        // showContentTip() displays the tips of the rows, so the view's own tool tips are
        // suppressed.
        return true;
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        // Shortcuts and composed input concern the edit, so it gets the event first, with the
        // accepted flag cleared; the view then receives the same event with whatever the edit
        // decided.
        event->setAccepted(false);
        QCoreApplication::sendEvent(this, event);
        break;
    default:
        break;
    }
    return false;
}
