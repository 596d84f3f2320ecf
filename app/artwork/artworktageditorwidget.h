#pragma once

#include <QList>

#include "app/artwork/artworkrowstate.h"
#include "app/tageditors/tageditorwidget.h"

class ActionTree;
class ArtworkDetailsWidget;
class ArtworkLabel;
class ArtworkTagItem;
class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QStackedWidget;
class QToolBar;
class QToolButton;
class TaskWidget;

// The editor of artwork (item type 16): row i is the i-th picture of every selected file, one
// row shown at a time, with commands to import, export, paste, drop, drag out, cut, copy,
// remove, reorder, convert, resize and relocate pictures. Commands and tools change the row
// states; a command that changed something sets the description and emits editingFinished,
// so that the host applies the change as one update.
class ArtworkTagEditorWidget : public TagEditorWidget
{
    Q_OBJECT
public:
    ArtworkTagEditorWidget(int itemType, int mode, QWidget *parent = nullptr);
    ~ArtworkTagEditorWidget() override;

    ActionTree *actionTree() const { return m_actionTree; }
    int currentRow() const { return m_currentRow; }
    const QList<ArtworkRowState> &rows() const { return m_rows; }
    // The current row's state, for the tools and the details widget; null without one.
    ArtworkRowState *currentRowState();
    // The file's working artwork at the row; null where the file has none.
    ArtworkTagItem *artworkItem(AudioFile *file, int row) const;
    // The number of selected files that have an artwork item at the row.
    int filesWithArtwork(int row) const;

    void buildRowState(int row);
    void updateProperty(int row, int property);

    static bool canDecodeArtwork(const QMimeData *data);
    static QList<ArtworkTagItem *> artworkItemsFromMimeData(const QMimeData *data, QObject *parent);
    bool insertArtworkFromMimeData(const QMimeData *data);

    // The commands and widgets, for the host and for tests.
    QAction *downloadAction = nullptr;
    QAction *importAction = nullptr;
    QAction *exportAction = nullptr;
    QAction *cutAction = nullptr;
    QAction *copyAction = nullptr;
    QAction *pasteAction = nullptr;
    QAction *removeAction = nullptr;
    QAction *resizeAction = nullptr;
    QAction *convertAction = nullptr;
    QAction *reorderAction = nullptr;
    QAction *relocateAction = nullptr;
    QAction *infoAction = nullptr;
    QAction *showImageAction = nullptr;
    QAction *dragHintAction = nullptr;
    QToolBar *toolBar = nullptr;
    TaskWidget *taskWidget = nullptr;
    QStackedWidget *imageStack = nullptr;
    ArtworkLabel *artworkLabel = nullptr;
    QLabel *captionLabel = nullptr;
    QLabel *positionLabel = nullptr;
    QLabel *mixedLabel = nullptr;
    QLabel *noArtworkLabel = nullptr;
    QToolButton *previousButton = nullptr;
    QToolButton *nextButton = nullptr;
    ArtworkDetailsWidget *detailsWidget = nullptr;
    QMenu *contextMenu = nullptr;

public Q_SLOTS:
    void onShowPreviousArtwork();
    void onShowNextArtwork();
    void onImportArtwork();
    void onExportArtwork();
    void onCutArtwork();
    void onCopyArtwork();
    void onDownloadArtwork();
    void onPasteArtwork();
    void onRemoveArtwork();
    void onResizeArtwork();
    void onConvertArtwork();
    void onReorderArtwork();
    void onRelocateArtwork();
    void onShowArtworkInfo();
    void onShowArtworkImage();
    void onContextMenu(const QPoint &pos);
    void onClipboardChanged();
    void onArtworkDragStarted();

protected:
    void updateGui() override;
    void insertRow(const TagItem *item, int row) override;
    void onRowMoved(int from, int to) override;
    void onRowRemoved(int row) override;
    void readInputValues() override;
    bool isRowModified(AudioFile *file, int row) const override;
    bool isRowEmpty(AudioFile *file, int row) const override;
    void writeRow(TagItem *item, AudioFile *file, int row) override;
    void finishEditing(QEvent *event) override;

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setupGui();
    QAction *createAction(const char *icon, quint32 textId, quint32 helpId, const char *slot);
    // Sets the description from the text and the files' caption, then ends the edit.
    void finishCommand(quint32 descriptionId);
    // Runs a tool dialog on the current row; accepted, recomputes the properties and ends the edit.
    template<class Dialog>
    void runTool(const QList<int> &properties, quint32 descriptionId);
    bool isMulti() const;

    // Inserts the pictures at the current row (the first row when there is none), in their
    // order; the first of them becomes the current row.
    void insertPictures(const QList<const ArtworkTagItem *> &items);
    // Whether the selection holds the files that m_filesOfCurrentRow lists, and no others.
    bool hasFilesOfReleasedRow() const;

    int m_currentRow = -1;
    // The current row before the selection was emptied, and the files it was current for.
    int m_releasedRow = -1;
    QList<AudioFile *> m_filesOfCurrentRow;
    QList<ArtworkRowState> m_rows;
    ActionTree *m_actionTree = nullptr;
};
