#pragma once

#include <QSet>

#include "app/shell/dockinputkeeper.h"
#include "libgui/widgets/extdockwidget.h"

class AudioFileSelection;
class MultiTagEditorWidget;
class OperationQueue;
class TagEditorWidget;

// The editors of the general and detail item types for the table's selected files; each
// finished edit is one update on the undo queue.
class MultiTagEditorDockWidget : public ExtDockWidget
{
    Q_OBJECT
public:
    MultiTagEditorDockWidget(OperationQueue *operationQueue, QWidget *parent = nullptr);

    void setSelection(const AudioFileSelection &selection);
    // An update is about to replace the tags of the selected files, changing these item
    // types: the editors that may not keep their load let go of the files now.
    void releaseItems(const QSet<int> &changedItemTypes);
    void setVisible(bool visible) override;
    bool event(QEvent *event) override;

    OperationQueue *operationQueue;
    MultiTagEditorWidget *editor;

private Q_SLOTS:
    void onEditingFinished(TagEditorWidget *editor);

private:
    DockInputKeeper m_inputKeeper{this};
    // The editors were last given an empty selection: disabled, nothing of a file in them.
    bool m_holdsNoFiles = false;
};
