#pragma once

#include <QSet>

#include "app/shell/dockinputkeeper.h"
#include "libgui/widgets/extdockwidget.h"

class AudioFileSelection;
class OperationQueue;
class TagEditorWidget;

// The editor of one item type for the table's selected files (the program uses it for the
// artwork); each finished edit is one update on the undo queue.
class TagEditorDockWidget : public ExtDockWidget
{
    Q_OBJECT
public:
    TagEditorDockWidget(int itemType, OperationQueue *operationQueue, QWidget *parent = nullptr);

    void setSelection(const AudioFileSelection &selection);
    // An update is about to replace the tags of the selected files, changing these item
    // types: the editor lets go of the files now unless it may keep its load.
    void releaseItems(const QSet<int> &changedItemTypes);
    void setVisible(bool visible) override;
    bool event(QEvent *event) override;
    // Null when no editor exists for the item type.
    TagEditorWidget *editor() const { return m_editor; }

    OperationQueue *operationQueue;

private Q_SLOTS:
    void onEditingFinished(TagEditorWidget *editor);

private:
    TagEditorWidget *m_editor = nullptr;
    DockInputKeeper m_inputKeeper{this};
    // The editor was last given an empty selection.
    bool m_holdsNoFiles = false;
};

// Commits a finished dock edit: one update over the editor's selection, none when nothing
// changed.
void applyDockEdit(TagEditorWidget *editor, OperationQueue *queue);
