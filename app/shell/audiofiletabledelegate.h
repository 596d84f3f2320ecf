#pragma once

#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "app/operations/audiofileselection.h"
#include "libgui/itemviews/extitemdelegate.h"

class AudioFile;
class IAudioFileModel;
class OperationQueue;

// Creates the in-place tag editors of the file table and turns a finished edit into one
// update on the undo queue.
class AudioFileTableDelegate : public ExtItemDelegate
{
public:
    AudioFileTableDelegate(OperationQueue *operationQueue, IAudioFileModel *model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

    // For a view about to be reset, which would drop the open editor with what was typed
    // into it: ends the editor now and applies its edit once the model has settled (no
    // update may run inside a reset). An edit whose file has left the table by then is
    // reported with the typed text.
    void takeOpenEditor();
    // Applies what was typed into the open editor, as Enter would, and closes it: a command
    // or the close of the window is about to work on the files' values. False, the editor
    // left open and saying why, when it holds a value it cannot take.
    bool commitOpenEditor();

    OperationQueue *operationQueue;
    IAudioFileModel *model;

private:
    // The editor open on a cell of the view, or null.
    QWidget *standingEditor() const;
    void applyTakenEditor();

    // The cell of the editor last opened, while it stands.
    mutable QPersistentModelIndex m_editorIndex;
    // An edit ended by takeOpenEditor, until applied.
    QPointer<QWidget> m_takenEditor;
    AudioFileSelection m_takenCells;
    QList<QPointer<AudioFile>> m_takenFiles;
    QStringList m_takenPaths;
    QString m_takenText;
};
