#pragma once

#include <QPointer>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

// The base of the program's delegates: it remembers the editor it has open, offers slots
// that commit or cancel that editor (or the sending one, unless it has ended already), and
// draws a cell whose display value is an image, pixmap, icon or colour as a picture fitted
// into the cell instead of text.
class ExtItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ExtItemDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

    // The view lets go of an editor it closed itself (another cell made current): an end
    // the editor reports after that is no longer its cell's.
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

    QWidget *editor() const { return m_editor; }
    // For derived delegates that build their own editors.
    void setEditor(QWidget *editor) const;

    // Where a decoration found by the base class is placed.
    QStyleOptionViewItem::Position decorationPosition = QStyleOptionViewItem::Left;
    Qt::Alignment decorationAlignment = Qt::AlignCenter;

public Q_SLOTS:
    void acceptEditor();
    void acceptSendingEditor();
    void cancelEditor();
    void cancelSendingEditor();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private Q_SLOTS:
    void onEditorDestroyed(QObject *editor);
    void onEditorClosed(QWidget *editor);

private:
    // The sending editor, unless it was closed already or is being closed.
    QWidget *openSender() const;
    void markEnded(QWidget *editor);

    mutable QWidget *m_editor = nullptr;
    // Editors closed, or about to be closed by the base class, until they are deleted.
    QSet<const QObject *> m_endedEditors;
};
