/*
 * Keeps track of the editors opened for a view, so that an editor's late report of its own end is
 * ignored, and shows icons, colours and images from the display role as decorations. createEditor
 * makes the new editor the current one, on which acceptEditor and cancelEditor act; the two slots
 * for a sending editor go by sender() instead. Enter, closeEditor and destroyEditor put an editor
 * into the set of ended ones, which openSender consults, and its destruction takes it out again.
 * initStyleOption is independent of all this.
 */
#include "libgui/itemviews/extitemdelegate.h"

#include <QIcon>
#include <QKeyEvent>
#include <QImage>
#include <QPixmap>

ExtItemDelegate::ExtItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
    // Enter in an editor both ends it through the base class's event filter and makes
    // editors that report their own end send a signal to acceptSendingEditor: whichever
    // comes second must find the editor ended and leave it alone.
    connect(this, &QAbstractItemDelegate::closeEditor, this, &ExtItemDelegate::onEditorClosed);
}

bool ExtItemDelegate::eventFilter(QObject *object, QEvent *event)
{
    const bool taken = QStyledItemDelegate::eventFilter(object, event);
    // On Enter the base class commits and closes the editor a moment later (unless the
    // input could not be fixed up): the editor's own report of its end comes too late.
    if (!taken && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && object->isWidgetType())
            markEnded(static_cast<QWidget *>(object));
    }
    return taken;
}

QWidget *ExtItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The base class may give no editor for a value's type; the null pointer then clears the
    // current editor.
    setEditor(editor);
    return editor;
}

void ExtItemDelegate::setEditor(QWidget *editor) const
{
    if (editor == m_editor)
        return;
    m_editor = editor;
    if (editor)
        connect(editor, &QObject::destroyed, this, &ExtItemDelegate::onEditorDestroyed, Qt::UniqueConnection);
}

void ExtItemDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    if (editor) {
        if (editor == m_editor)
            m_editor = nullptr;
        // Marked before the base class disposes of the editor, which may still send signals until
        // it is really deleted. The cast is needed because this override is const and markEnded is
        // not.
        const_cast<ExtItemDelegate *>(this)->markEnded(editor);
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

void ExtItemDelegate::onEditorDestroyed(QObject *editor)
{
    // When destroyed is emitted only the QObject part of the editor is left, so the pointer is
    // just compared and used as a key. Removing it from the set matters: a new editor may get the
    // same address and would otherwise count as ended from the start.
    if (editor == m_editor)
        m_editor = nullptr;
    m_endedEditors.remove(editor);
}

void ExtItemDelegate::onEditorClosed(QWidget *editor)
{
    if (!editor)
        return;
    // An older editor that closes late must not clear a newer current one.
    if (editor == m_editor)
        m_editor = nullptr;
    // The view deletes a closed editor later; until then it may still send its end.
    markEnded(editor);
}

void ExtItemDelegate::markEnded(QWidget *editor)
{
    if (m_endedEditors.contains(editor))
        return;
    m_endedEditors.insert(editor);
    // setEditor may have made this same connection already; UniqueConnection keeps the slot from
    // running twice for one editor.
    connect(editor, &QObject::destroyed, this, &ExtItemDelegate::onEditorDestroyed, Qt::UniqueConnection);
}

QWidget *ExtItemDelegate::openSender() const
{
    // sender() is null unless a signal started the running slot, so a direct call of the slots
    // that use this does nothing.
    auto *editor = qobject_cast<QWidget *>(sender());
    return editor && !m_endedEditors.contains(editor) ? editor : nullptr;
}

void ExtItemDelegate::acceptEditor()
{
    if (!m_editor)
        return;
    // The local copy is needed because onEditorClosed clears m_editor while closeEditor is being
    // emitted. The commit goes first, as the data has to be read while the editor is still open.
    QWidget *editor = m_editor;
    Q_EMIT commitData(editor);
    Q_EMIT closeEditor(editor, NoHint);
}

void ExtItemDelegate::acceptSendingEditor()
{
    if (QWidget *editor = openSender()) {
        Q_EMIT commitData(editor);
        Q_EMIT closeEditor(editor, NoHint);
    }
}

void ExtItemDelegate::cancelEditor()
{
    // Without commitData before it, the close drops what was typed and the model keeps its value.
    if (m_editor)
        Q_EMIT closeEditor(m_editor, NoHint);
}

void ExtItemDelegate::cancelSendingEditor()
{
    if (QWidget *editor = openSender())
        Q_EMIT closeEditor(editor, NoHint);
}

void ExtItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Qt 6 numbers the view item option's versions anew: every one has the fields used here.
    if (option->type != QStyleOption::SO_ViewItem)
        return;
    // A decoration supplied by the model takes precedence: only its placement is set here, and the
    // display value stays as text.
    if (option->features & QStyleOptionViewItem::HasDecoration) {
        option->decorationPosition = decorationPosition;
        option->decorationAlignment = decorationAlignment;
        return;
    }
    const QVariant value = index.model() ? index.data(Qt::DisplayRole) : QVariant();
    const QSize cell = option->rect.size();
    QSize fitted;
    switch (value.typeId()) {
    case QMetaType::QIcon: {
        const QIcon icon = value.value<QIcon>();
        const QIcon::Mode mode = !(option->state & QStyle::State_Enabled) ? QIcon::Disabled
            : (option->state & QStyle::State_Selected)                    ? QIcon::Selected
                                                                          : QIcon::Normal;
        const QIcon::State state = (option->state & QStyle::State_Open) ? QIcon::On : QIcon::Off;
        option->icon = icon;
        fitted = icon.actualSize(cell, mode, state);
        break;
    }
    case QMetaType::QColor: {
        // An empty cell would make a null pixmap, which cannot be filled, so one pixel is the
        // least.
        QPixmap pixmap(cell.isEmpty() ? QSize(1, 1) : cell);
        pixmap.fill(value.value<QColor>());
        option->icon = QIcon(pixmap);
        fitted = pixmap.size();
        break;
    }
    case QMetaType::QImage:
    case QMetaType::QPixmap: {
        QPixmap pixmap = value.typeId() == QMetaType::QImage ? QPixmap::fromImage(value.value<QImage>())
                                                             : value.value<QPixmap>();
        // Pictures are only ever shrunk, with their proportions kept: 200 by 100 in a cell of 100
        // by 20 becomes 40 by 20.
        if (!cell.isEmpty() && (pixmap.width() > cell.width() || pixmap.height() > cell.height()))
            pixmap = pixmap.scaled(cell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        option->icon = QIcon(pixmap);
        fitted = pixmap.size();
        break;
    }
    default:
        return;
    }
    option->decorationPosition = QStyleOptionViewItem::Top;
    option->decorationSize = cell;
    // The value is now shown as the decoration, which gets the whole cell, so its text form must
    // not be drawn as well.
    option->features &= ~QStyleOptionViewItem::HasDisplay;
    option->features |= QStyleOptionViewItem::HasDecoration;
    // A direction the picture fills is aligned to the edge and the other is centred: 40 by 20 in a
    // cell of 100 by 20 is centred across and placed at the top.
    Qt::Alignment alignment = fitted.width() >= cell.width() ? Qt::AlignLeft : Qt::AlignHCenter;
    alignment |= fitted.height() >= cell.height() ? Qt::AlignTop : Qt::AlignVCenter;
    option->decorationAlignment = alignment;
}
