/*
 * Shows and edits the pictures of the selected audio files row by row, a row being the picture at
 * one position in the files. updateGui builds m_rows from the tag items; each entry holds the
 * picture of every file and, per property, whether the files agree and on which value. The
 * commands change that state, onClipboardChanged draws the current row from it and sets the
 * actions, and writeRow carries it back into a file's tag item. m_rows must keep the same order as
 * the base class's rows, so inserting, moving and removing go through both. A command calls
 * finishCommand last, which announces the change through editingFinished.
 */
#include "app/artwork/artworktageditorwidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/artwork/artworkconverterdialog.h"
#include "app/artwork/artworkdetailswidget.h"
#include "app/artwork/artworklabel.h"
#include "app/artwork/artworkpreparation.h"
#include "app/artwork/artworkresizedialog.h"
#include "app/artwork/artworkstoragedialog.h"
#include "app/artwork/artworktextids.h"
#include "app/commands/autotagger.h"
#include "app/dbtagger/dbtaggerwizard.h"
#include "app/model/extmimedata.h"
#include "app/model/mimedataentry.h"
#include "app/model/modeldatatype.h"
#include "app/model/tagitemmimedataentry.h"
#include "app/model/variantmimedataentry.h"
#include "app/settings/settingsdialog.h"
#include "app/services/iappmainwindow.h"
#include "libcore/image/scaleddecoding.h"
#include "libcore/image/filepicture.h"
#include "libcore/text/counttext.h"
#include "libcore/io/paths.h"
#include "libcore/io/wholefile.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/actions/actiontree.h"
#include "libgui/dialogs/commondialog.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/widgets/taskwidget.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/tagitem.h"

namespace {

QString label(quint32 textId)
{
    return upperCaseFirst(textForId(textId));
}

// The one value of a property that one file contributes; invalid where it contributes none.
QVariant propertyValue(const CodedImage &image, const ArtworkTagItem *item, int property)
{
    // These four do not need picture bytes. An empty picture is still a value, so a file without
    // one differs from a file that has one; type, linked file and description come from the tag
    // item and are invalid for a file that has none in this row.
    switch (property) {
    case ArtworkProperty::Image:
        return QVariant::fromValue(image);
    case ArtworkProperty::PictureType:
        return item ? QVariant(item->pictureType) : QVariant();
    case ArtworkProperty::LinkedFile:
        return item ? QVariant(item->linkedFile()) : QVariant();
    case ArtworkProperty::Description:
        return item ? QVariant(item->description) : QVariant();
    default:
        break;
    }
    // What is measured on the picture is left out for a file without bytes. With one file 500 wide
    // and another without a picture, the width is still uniform at 500, although the picture
    // itself is not.
    if (image.isEmpty())
        return QVariant();
    switch (property) {
    case ArtworkProperty::Width:
        return image.width;
    case ArtworkProperty::Height:
        return image.height;
    case ArtworkProperty::ByteSize:
        return int(image.size());
    case ArtworkProperty::Format:
        // Upper case, so that two files whose format names differ only in case count as the same.
        return image.format.toUpper();
    case ArtworkProperty::Quality:
        return image.quality;
    default:
        return QVariant();
    }
}

bool sameValue(const QVariant &a, const QVariant &b, int property)
{
    // Unwrapped first, so that CodedImage's own comparison decides and not the one of the variants
    // around it.
    if (property == ArtworkProperty::Image)
        return a.value<CodedImage>() == b.value<CodedImage>();
    return a == b;
}

bool readsImageSuffix(const QString &path)
{
    // Judged by the name alone, without opening the file: "cover.JPG" passes if the image reader
    // knows jpg, "cover" does not. The suffix is what follows the last dot.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return false;
    for (const QString &format : supportedImageReaderFormats()) {
        if (format.compare(suffix, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Bytes of a picture whose size the image reader can tell, decoded or not: a picture of more
// pixels than can be decoded whole is stored all the same.
bool isPicture(const CodedImage &image)
{
    return !image.isEmpty() && image.width > 0 && image.height > 0;
}

CodedImage preparedFromOutside(const CodedImage &image)
{
    // Pictures from a file, the clipboard or a drop pass through here once, on their way in. With
    // the setting off they keep the bytes they came with.
    if (image.isEmpty() || !SettingsStore::boolValue(QStringLiteral("artwork/reprocess/file")))
        return image;
    return prepareArtworkImage(image);
}

} // namespace

ArtworkTagEditorWidget::ArtworkTagEditorWidget(int itemType, int mode, QWidget *parent)
    : TagEditorWidget(itemType, mode, parent)
{
    setupGui();
}

ArtworkTagEditorWidget::~ArtworkTagEditorWidget() = default;

bool ArtworkTagEditorWidget::isMulti() const
{
    // The modes in which rows can be added, removed, reordered and stepped through. Elsewhere
    // onClipboardChanged hides those actions and the navigation.
    return m_mode == MultiValueMode || m_mode == DockMode;
}

QAction *ArtworkTagEditorWidget::createAction(const char *icon, quint32 textId, quint32 helpId,
                                              const char *slot)
{
    QAction *action = ActionTree::createAction(loadIcon(QLatin1String(icon)), label(textId), label(helpId),
                                               QKeySequence(), this);
    // The slot comes as a SLOT() string, which the compiler does not check: whoever renames a slot
    // must change the string in setupGui too. A null slot gives an action that is connected to
    // nothing.
    if (slot)
        ActionTree::connectCommand(action, this, slot);
    return action;
}

void ArtworkTagEditorWidget::setupGui()
{
    // Without a parent a QMainWindow is a window of its own; adding it to the grid makes it a
    // child, used here for the tool bar area around its central widget.
    auto *inner = new QMainWindow(nullptr, Qt::WindowFlags());
    // A QMainWindow otherwise offers its own menu for switching tool bars on and off, with which
    // the user could hide this one.
    inner->setContextMenuPolicy(Qt::NoContextMenu);
    gridLayout->addWidget(inner, 0, 0);
    auto *central = new QWidget;
    auto *centralGrid = new QGridLayout(central);
    inner->setCentralWidget(central);
    auto *innerGrid = new QGridLayout;
    centralGrid->addLayout(innerGrid, 0, 0, Qt::AlignCenter);
    auto *box = new QVBoxLayout;
    innerGrid->addLayout(box, 0, 0, Qt::AlignTop | Qt::AlignHCenter);
    // In DockMode there is no details widget beside the picture, which is why the other methods
    // test the pointer first. There onShowArtworkInfo shows the details in a dialog instead.
    if (m_mode != DockMode) {
        detailsWidget = new ArtworkDetailsWidget(this);
        innerGrid->addWidget(detailsWidget, 0, 1, Qt::AlignTop | Qt::AlignHCenter);
    }

    downloadAction =
        createAction("internet", ArtworkDownloadTextId, ArtworkDownloadHelpTextId, SLOT(onDownloadArtwork()));
    importAction =
        createAction("addImage", ArtworkImportTextId, ArtworkImportHelpTextId, SLOT(onImportArtwork()));
    exportAction =
        createAction("saveImage", ArtworkExportTextId, ArtworkExportHelpTextId, SLOT(onExportArtwork()));
    cutAction = createAction("cut", ArtworkCutTextId, ArtworkCutHelpTextId, SLOT(onCutArtwork()));
    copyAction = createAction("copy", ArtworkCopyTextId, ArtworkCopyHelpTextId, SLOT(onCopyArtwork()));
    pasteAction = createAction("paste", ArtworkPasteTextId, ArtworkPasteHelpTextId, SLOT(onPasteArtwork()));
    removeAction =
        createAction("remove", ArtworkRemoveTextId, ArtworkRemoveHelpTextId, SLOT(onRemoveArtwork()));
    resizeAction =
        createAction("resizeImage", ArtworkResizeTextId, ArtworkResizeHelpTextId, SLOT(onResizeArtwork()));
    convertAction = createAction("convertImage", ArtworkConvertTextId, ArtworkConvertHelpTextId,
                                 SLOT(onConvertArtwork()));
    reorderAction = createAction("reorderImage", ArtworkReorderTextId, ArtworkReorderHelpTextId,
                                 SLOT(onReorderArtwork()));
    relocateAction =
        createAction("harddisc", ArtworkRelocateTextId, ArtworkRelocateHelpTextId, SLOT(onRelocateArtwork()));
    infoAction = createAction("list", ArtworkInfoTextId, ArtworkInfoHelpTextId, SLOT(onShowArtworkInfo()));
    showImageAction = createAction("zoomIn", ArtworkShowImageTextId, ArtworkShowImageHelpTextId,
                                   SLOT(onShowArtworkImage()));
    dragHintAction = createAction("dragDrop", ArtworkDragHintTextId, ArtworkDragHintHelpTextId, nullptr);
    // Only a line of text in the task list: with its signals blocked, a click on it emits no
    // triggered().
    dragHintAction->blockSignals(true);

    m_actionTree = new ActionTree(upperCaseFirst(TagItem::typeName(m_itemType)), this);
    const QList<QPair<quint32, QList<QAction *>>> groups{
        {ArtworkGetGroupTextId, {downloadAction, importAction, exportAction}},
        {ArtworkEditTextId, {cutAction, copyAction, pasteAction, removeAction}},
        {ArtworkToolsGroupTextId, {resizeAction, convertAction, reorderAction, relocateAction}},
        {ArtworkInfoTextId, {infoAction, showImageAction}},
    };
    toolBar = new QToolBar(inner);
    inner->addToolBar(toolBar);
    toolBar->setIconSize(QSize(defaultIconSize(), defaultIconSize()));
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    for (const auto &group : groups) {
        auto *tree = new ActionTree(label(group.first), m_actionTree);
        for (QAction *action : group.second)
            tree->addAction(action);
        m_actionTree->childTrees.append(tree);
        // A separator goes between groups, so none is added while the tool bar is still empty.
        if (!toolBar->actions().isEmpty())
            toolBar->addSeparator();
        toolBar->addActions(group.second);
    }
    contextMenu = new QMenu(this);
    // The menu shares the tool bar's action objects, separators included. Enabling or hiding an
    // action in onClipboardChanged therefore applies to both.
    contextMenu->addActions(toolBar->actions());

    imageStack = new QStackedWidget;
    imageStack->setFrameStyle(QFrame::StyledPanel);
    imageStack->setMinimumSize(160, 160);
    imageStack->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(imageStack, &QWidget::customContextMenuRequested, this, &ArtworkTagEditorWidget::onContextMenu);
    box->addWidget(imageStack, 0, Qt::AlignHCenter);
    taskWidget = new TaskWidget;
    taskWidget->setTitle(label(ArtworkTasksTitleTextId));
    // The widget does not follow its actions by itself; onClipboardChanged calls updateTasks once
    // they all have their new state.
    taskWidget->autoUpdate = false;
    taskWidget->addActions({downloadAction, importAction, pasteAction, dragHintAction});
    taskWidget->hide();
    box->addWidget(taskWidget, 0, Qt::AlignHCenter);
    if (m_mode == DockMode) {
        captionLabel = new QLabel;
        captionLabel->setTextFormat(Qt::PlainText);
        box->addWidget(captionLabel, 0, Qt::AlignHCenter);
    }
    positionLabel = new QLabel;
    box->addWidget(positionLabel, 0, Qt::AlignHCenter);
    auto *navigation = new QHBoxLayout;
    previousButton = new QToolButton;
    previousButton->setIcon(loadIcon(QStringLiteral("left")));
    previousButton->setToolTip(label(ArtworkPreviousTextId));
    connect(previousButton, &QToolButton::clicked, this, &ArtworkTagEditorWidget::onShowPreviousArtwork);
    nextButton = new QToolButton;
    nextButton->setIcon(loadIcon(QStringLiteral("right")));
    nextButton->setToolTip(label(ArtworkNextTextId));
    connect(nextButton, &QToolButton::clicked, this, &ArtworkTagEditorWidget::onShowNextArtwork);
    navigation->addWidget(previousButton);
    navigation->addWidget(nextButton);
    box->addLayout(navigation);
    box->setAlignment(navigation, Qt::AlignHCenter);

    // The stack has three pages, of which onClipboardChanged picks one: the picture the files
    // share, a label for pictures that differ and a label for none. The first has the fixed size
    // of the stack's minimum, 160 by 160, so a picture does not change the layout.
    artworkLabel = new ArtworkLabel;
    artworkLabel->setFixedSize(imageStack->minimumSize());
    connect(artworkLabel, &ArtworkLabel::doubleClicked, this, &ArtworkTagEditorWidget::onShowArtworkImage);
    connect(artworkLabel, &ArtworkLabel::dragStarted, this, &ArtworkTagEditorWidget::onArtworkDragStarted);
    imageStack->addWidget(artworkLabel);
    mixedLabel = new QLabel;
    mixedLabel->setAlignment(Qt::AlignCenter);
    setInputWidgetEnabled(mixedLabel, false);
    imageStack->addWidget(mixedLabel);
    noArtworkLabel = new QLabel(label(ArtworkNoArtworkTextId));
    noArtworkLabel->setAlignment(Qt::AlignCenter);
    imageStack->addWidget(noArtworkLabel);

    // Taken only now, since the size hint depends on the widgets added above. In the dock the
    // width stays free, so the user can make the dock narrower than the hint.
    if (m_mode == DockMode)
        setMinimumHeight(sizeHint().height());
    else
        setMinimumSize(sizeHint());
    setAcceptDrops(true);
    // Whether pasting is possible depends on the clipboard, so each change of it runs the whole
    // refresh, even when the editor's rows are untouched.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &ArtworkTagEditorWidget::onClipboardChanged);
}

ArtworkRowState *ArtworkTagEditorWidget::currentRowState()
{
    // Whoever gets the row's state may change it (the commands and their dialogs do): the
    // editor no longer keeps its load across an update.
    markTouched();
    // The pointer leads into m_rows: inserting, removing or rebuilding rows makes it invalid, so
    // it has to be fetched again after anything that may do so. It is null when there is no
    // current row, m_currentRow being -1.
    return m_currentRow >= 0 && m_currentRow < m_rows.size() ? &m_rows[m_currentRow] : nullptr;
}

ArtworkTagItem *ArtworkTagEditorWidget::artworkItem(AudioFile *file, int row) const
{
    TagItem *item = workingItem(file, row);
    // The type is checked before the cast below. Callers have to expect null, since one file can
    // have fewer pictures than another.
    if (!item || item->type() != ArtworkTagItem::Type)
        return nullptr;
    return static_cast<ArtworkTagItem *>(item);
}

int ArtworkTagEditorWidget::filesWithArtwork(int row) const
{
    int count = 0;
    for (AudioFile *file : files()) {
        // The item counts, not its bytes: an artwork whose image is empty is included.
        if (artworkItem(file, row))
            ++count;
    }
    return count;
}

void ArtworkTagEditorWidget::buildRowState(int row)
{
    ArtworkRowState state;
    for (AudioFile *file : files()) {
        const ArtworkTagItem *item = artworkItem(file, row);
        const CodedImage image = item ? item->image() : CodedImage();
        // Kept twice: commands change images, while loadedImages holds what was read. isRowEmpty
        // needs both to tell a picture that was emptied from one that never loaded.
        state.loadedImages.insert(file, image);
        state.images.insert(file, image);
    }
    // Inserted, not replaced: the states from this row on move back by one. updateGui therefore
    // clears m_rows first and builds from row 0 upwards.
    m_rows.insert(qBound(0, row, int(m_rows.size())), state);
    // Only after the insertion, because updateProperty works on the state in m_rows.
    for (int property = 0; property < ArtworkProperty::Count; ++property)
        updateProperty(row, property);
}

void ArtworkTagEditorWidget::updateProperty(int row, int property)
{
    markTouched();
    if (row < 0 || row >= m_rows.size() || property < 0 || property >= ArtworkProperty::Count)
        return;
    ArtworkRowState &state = m_rows[row];
    QVariant common;
    bool differs = false;
    for (AudioFile *file : files()) {
        // The picture and its measures come from the row's state, but type, linked file and
        // description from the tag item. Calling this for one of those three discards a value that
        // so far was set only in the state.
        const QVariant value = propertyValue(state.images.value(file), artworkItem(file, row), property);
        if (!value.isValid())
            continue;
        // The first file that contributes a value sets the one to compare with. Widths of 500,
        // none and 500 give a uniform 500; 500 and 600 differ, and the files after that need not
        // be looked at.
        if (!common.isValid()) {
            common = value;
        } else if (!sameValue(common, value, property)) {
            differs = true;
            break;
        }
    }
    // If no file contributes a value, the property is not uniform either, and its value stays
    // invalid.
    const bool uniform = common.isValid() && !differs;
    state.uniform[property] = uniform;
    state.initiallyUniform[property] = uniform;
    state.values[property] = uniform ? common : QVariant();
}

// Refreshes the whole editor for the current row, and not only when the clipboard changes: the
// methods that change the list of rows or step to another one end with a call to it. It reads the
// state and changes no row.
void ArtworkTagEditorWidget::onClipboardChanged()
{
    const bool multi = isMulti();
    // Has its counterpart in the last line, so no return may be put between the two.
    setWidgetConcealed(this, true);
    CodedImage image;
    ArtworkRowState *state = currentRowState();
    if (!state) {
        if (detailsWidget)
            detailsWidget->hide();
        if (captionLabel)
            captionLabel->hide();
        // Without a picture the multi-row modes offer the tasks for getting one in place of the
        // tool bar and the image. The other modes keep both and show an empty picture.
        if (multi) {
            toolBar->hide();
            imageStack->hide();
            taskWidget->show();
        } else {
            imageStack->setCurrentWidget(artworkLabel);
        }
    } else {
        toolBar->show();
        imageStack->show();
        taskWidget->hide();
        // The local image is filled only where the files agree. Where they differ it stays empty,
        // which shows the page for mixed pictures and, through hasImage below, disables export,
        // cut, copy and the full view.
        if (state->uniform.at(ArtworkProperty::Image)) {
            image = state->values.at(ArtworkProperty::Image).value<CodedImage>();
            imageStack->setCurrentWidget(image.isEmpty() ? static_cast<QWidget *>(noArtworkLabel)
                                                         : artworkLabel);
        } else {
            imageStack->setCurrentWidget(mixedLabel);
        }
        if (captionLabel) {
            QString caption;
            if (!image.isEmpty()) {
                // A damaged picture has bytes but neither a format nor a size to tell.
                if (state->uniform.at(ArtworkProperty::Format)
                    && !state->values.at(ArtworkProperty::Format).toString().isEmpty())
                    caption += state->values.at(ArtworkProperty::Format).toString() + QStringLiteral(", ");
                if (state->uniform.at(ArtworkProperty::Width) && state->uniform.at(ArtworkProperty::Height)
                    && state->values.at(ArtworkProperty::Width).toInt() > 0) {
                    QString dimensions = textForId(ArtworkDimensionsTextId);
                    argInt(dimensions, state->values.at(ArtworkProperty::Width).toInt());
                    argInt(dimensions, state->values.at(ArtworkProperty::Height).toInt());
                    caption += dimensions + QStringLiteral(", ");
                }
                if (state->uniform.at(ArtworkProperty::ByteSize))
                    caption += formatByteSize(state->values.at(ArtworkProperty::ByteSize).toLongLong(), true);
                // Each part brings its separator along, so one is left over if no byte size
                // follows: "JPEG, " becomes "JPEG".
                if (caption.endsWith(QStringLiteral(", ")))
                    caption.chop(2);
            }
            captionLabel->setText(caption);
            captionLabel->setVisible(!caption.isEmpty());
        }
        if (detailsWidget) {
            detailsWidget->show();
            detailsWidget->updateGui();
        }
    }
    artworkLabel->setImage(image);

    const int fileCount = int(files().size());
    // Resizing, converting and relocating work on each file's own picture and need only a row,
    // even a mixed one. Exporting, copying, cutting and showing need one picture that all files
    // share, hence hasImage.
    const bool hasRow = fileCount > 0 && state;
    const bool hasImage = fileCount > 0 && !image.isEmpty();
    downloadAction->setVisible(multi);
    downloadAction->setEnabled(fileCount > 0);
    importAction->setVisible(multi);
    importAction->setEnabled(fileCount > 0);
    exportAction->setEnabled(hasImage);
    cutAction->setVisible(multi);
    cutAction->setEnabled(hasImage);
    copyAction->setEnabled(hasImage);
    pasteAction->setVisible(multi);
    // Asked on every refresh, which is why canDecodeArtwork settles for file suffixes and does not
    // read the linked pictures.
    pasteAction->setEnabled(fileCount > 0 && canDecodeArtwork(QApplication::clipboard()->mimeData()));
    removeAction->setVisible(multi);
    removeAction->setEnabled(hasRow);
    resizeAction->setEnabled(hasRow);
    convertAction->setEnabled(hasRow);
    reorderAction->setVisible(multi);
    reorderAction->setEnabled(fileCount > 0 && m_rows.size() > 1);
    relocateAction->setEnabled(hasRow);
    // In the other modes the details already stand beside the picture.
    infoAction->setVisible(m_mode == DockMode);
    infoAction->setEnabled(hasRow);
    showImageAction->setEnabled(hasImage);

    // Rows count from 0, the text from 1: row 0 of three is given as 1 and 3. Without a row the
    // numbers would be 0 and 0, but the label is hidden unless there are at least two rows.
    QString position = textForId(ArtworkPositionTextId);
    argInt(position, m_currentRow + 1);
    argInt(position, int(m_rows.size()));
    positionLabel->setText(upperCaseFirst(position));
    const bool navigate = multi && m_rows.size() > 1;
    positionLabel->setVisible(navigate);
    previousButton->setVisible(navigate);
    nextButton->setVisible(navigate);
    previousButton->setEnabled(m_currentRow != 0);
    // In a list of three, row 2 is the last: 2 + 1 equals the size and the button is disabled.
    nextButton->setEnabled(m_currentRow + 1 != m_rows.size());

    // After all the actions are set, since the tasks are drawn from them.
    taskWidget->updateTasks();
    setWidgetConcealed(this, false);
}

void ArtworkTagEditorWidget::onShowPreviousArtwork()
{
    if (m_currentRow <= 0)
        return;
    // Before the index changes: what was typed belongs to the row being left, and the refresh
    // below fills the fields with the values of the next one.
    if (detailsWidget)
        detailsWidget->readInputValues();
    --m_currentRow;
    onClipboardChanged();
}

void ArtworkTagEditorWidget::onShowNextArtwork()
{
    // Covers the empty list as well: with no row, -1 + 1 is not less than 0 and nothing happens.
    if (m_currentRow + 1 >= m_rows.size())
        return;
    if (detailsWidget && m_currentRow >= 0)
        detailsWidget->readInputValues();
    ++m_currentRow;
    onClipboardChanged();
}

void ArtworkTagEditorWidget::onContextMenu(const QPoint &pos)
{
    contextMenu->exec(imageStack->mapToGlobal(pos));
}

void ArtworkTagEditorWidget::updateGui()
{
    // First, because the row count and the working items used below belong to the base class.
    TagEditorWidget::updateGui();
    const int count = m_rowCount;
    // An example: with row 2 current, an update without files sets m_releasedRow to 2 and
    // m_currentRow to -1. The next update with the same files and three rows returns to row 2;
    // with only two rows left, 2 is out of range and row 0 is taken.
    if (count > 0) {
        // A change of the files' tags (a command of this editor, an undo) empties the editor
        // and then gives it the same files again: the picture current before stays current.
        if (m_currentRow < 0 && m_releasedRow >= 0 && hasFilesOfReleasedRow())
            m_currentRow = m_releasedRow;
        if (m_currentRow < 0 || m_currentRow >= count)
            m_currentRow = 0;
        m_releasedRow = -1;
        m_filesOfCurrentRow = files();
    } else {
        // Files without any picture are a new situation, so the remembered row is dropped. With no
        // files at all it is set, and a second empty update in a row leaves it alone, as
        // m_currentRow is already -1 by then.
        if (!files().isEmpty())
            m_releasedRow = -1;
        else if (m_currentRow >= 0)
            m_releasedRow = m_currentRow;
        m_currentRow = -1;
    }
    // The states are rebuilt from the tag items; changes that were only in m_rows are gone after
    // this.
    m_rows.clear();
    for (int row = 0; row < count; ++row)
        buildRowState(row);
    onClipboardChanged();
}

bool ArtworkTagEditorWidget::hasFilesOfReleasedRow() const
{
    // Equal sizes, and each remembered file found in the selection, mean the same files; their
    // order does not matter.
    if (m_filesOfCurrentRow.size() != files().size())
        return false;
    // Pointers only: a file of the earlier selection may be gone.
    for (AudioFile *file : m_filesOfCurrentRow) {
        if (!selection().dataTypesByFile().contains(file))
            return false;
    }
    return true;
}

void ArtworkTagEditorWidget::insertRow(const TagItem *item, int row)
{
    if (detailsWidget && m_currentRow >= 0)
        detailsWidget->readInputValues();
    TagEditorWidget::insertRow(item, row);
    // After the base class has inserted the row, because the state is built from the working items
    // at that position. The other way round it would describe the picture that stood there before.
    buildRowState(row);
    m_currentRow = qBound(0, row, int(m_rows.size()) - 1);
    onClipboardChanged();
}

void ArtworkTagEditorWidget::onRowMoved(int from, int to)
{
    TagEditorWidget::onRowMoved(from, to);
    // Same move as in the base class, so that states and items stay side by side. Moving row 0 to
    // 2 turns A, B, C into B, C, A, and the moved picture stays the current one.
    if (from >= 0 && from < m_rows.size() && to >= 0 && to < m_rows.size())
        m_rows.move(from, to);
    m_currentRow = to;
    onClipboardChanged();
}

void ArtworkTagEditorWidget::onRowRemoved(int row)
{
    TagEditorWidget::onRowRemoved(row);
    if (row >= 0 && row < m_rows.size())
        m_rows.removeAt(row);
    // The index normally stays, so the picture after the removed one becomes current. If the last
    // of three was removed, 2 equals the new size and becomes 1; if the only one was, 0 becomes
    // -1, which means no row.
    if (m_currentRow == m_rows.size())
        m_currentRow = int(m_rows.size()) - 1;
    onClipboardChanged();
}

void ArtworkTagEditorWidget::readInputValues()
{
    if (detailsWidget && m_currentRow >= 0)
        detailsWidget->readInputValues();
}

bool ArtworkTagEditorWidget::isRowModified(AudioFile *file, int row) const
{
    // Answered without comparing: this editor does not record per file whether a row was changed.
    Q_UNUSED(file)
    Q_UNUSED(row)
    return true;
}

bool ArtworkTagEditorWidget::isRowEmpty(AudioFile *file, int row) const
{
    if (row < 0 || row >= m_rows.size())
        return true;
    const ArtworkRowState &state = m_rows.at(row);
    // The current bytes decide first, so a file that had no picture but got one through a command
    // is not empty.
    if (!state.images.value(file).isEmpty())
        return false;
    // An artwork whose image could not be loaded (a missing linked file, say) has no bytes
    // from the start: it stays as it was. Only a picture that a command emptied is dropped.
    return !artworkItem(file, row) || !state.loadedImages.value(file).isEmpty();
}

void ArtworkTagEditorWidget::writeRow(TagItem *item, AudioFile *file, int row)
{
    if (row < 0 || row >= m_rows.size() || item->type() != ArtworkTagItem::Type)
        return;
    auto *artwork = static_cast<ArtworkTagItem *>(item);
    const ArtworkRowState &state = m_rows.at(row);
    // Noted before anything is written: the last statement compares the type and description with
    // these to decide whether the picture still belongs to the folder.
    const bool folderPicture = artwork->fromFolder;
    const int pictureType = artwork->pictureType;
    const QString description = artwork->description;
    artwork->setImage(state.images.value(file));
    // The picture is written per file, the other properties only where the files share one value.
    // If two files have different descriptions, each keeps its own.
    if (state.uniform.at(ArtworkProperty::PictureType)
        && state.values.at(ArtworkProperty::PictureType).isValid())
        artwork->pictureType = state.values.at(ArtworkProperty::PictureType).toInt();
    if (state.uniform.at(ArtworkProperty::LinkedFile)
        && state.values.at(ArtworkProperty::LinkedFile).isValid()) {
        // The path is withheld in one case only: it is not empty, the picture is not one of the
        // folder, and the file is listed in keptInTag.
        const QString linkedFile = state.values.at(ArtworkProperty::LinkedFile).toString();
        // An embedded picture writes no image file, so clearing the path needs no more; a
        // file whose tags cannot link an image file keeps its picture in them.
        if (linkedFile.isEmpty() || folderPicture || !state.keptInTag.contains(file))
            artwork->setLinkedFile(linkedFile);
    }
    if (state.uniform.at(ArtworkProperty::Description)
        && state.values.at(ArtworkProperty::Description).isValid())
        artwork->description = state.values.at(ArtworkProperty::Description).toString();
    // A picture of the folder stays one when a tool changes it (resized, converted, stored
    // under another name): its image file takes the change when the file is saved. Stored in
    // the tag, or given a type or description of the file's own, it becomes the file's.
    artwork->fromFolder = folderPicture && !artwork->linkedFile().isEmpty()
        && artwork->pictureType == pictureType && artwork->description == description;
}

void ArtworkTagEditorWidget::finishEditing(QEvent *event)
{
    // In the dock an event does not end the editing; there changes are reported by the commands
    // through finishCommand.
    if (m_mode == DockMode)
        return;
    TagEditorWidget::finishEditing(event);
}

void ArtworkTagEditorWidget::finishCommand(quint32 descriptionId)
{
    QString description = textForId(descriptionId);
    argInPlace(description, AudioFile::filesCaption(files()), 0, QLatin1Char(' '));
    setDescription(description);
    // Has to be the last step of a command. The receivers may apply the change and give the editor
    // its files anew, which rebuilds m_rows, so no state pointer fetched earlier may be used after
    // this.
    Q_EMIT editingFinished(this);
}

// Commands

bool ArtworkTagEditorWidget::canDecodeArtwork(const QMimeData *data)
{
    // Tells whether pasting or dropping looks possible, as needed for the action and the drag. A
    // yes is no promise: for files only the suffix is checked, and artworkItemsFromMimeData can
    // still come back with nothing.
    if (!data)
        return false;
    // The program's own data comes first and is decided here for good. The cast needs the original
    // object, so plain mime data that merely carries this format is turned down.
    if (data->hasFormat(MimeFormat::ExtendedData)) {
        const auto *ext = qobject_cast<const ExtMimeData *>(data);
        // Only a single cell fits a picture row: a copied block of 2 rows and 3 columns makes 6
        // and is refused.
        if (!ext || !ext->entry() || ext->entry()->rows() * ext->entry()->columns() > 1)
            return false;
        try {
            // Parent of the items made for the test, which go with it when the block is left.
            QObject owner;
            return !ext->entry()->createTagItems(ArtworkTagItem::Type, &owner).isEmpty();
        } catch (const Exception &) {
            return false;
        }
    }
    // Once there are URLs they alone decide, even if image data is offered too.
    // artworkItemsFromMimeData keeps the same order, so that both look at the same source.
    if (data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            if (readsImageSuffix(withoutTrailingSlash(url.toLocalFile())))
                return true;
        }
        return false;
    }
    return hasEncodedPicture(data) || data->hasImage();
}

// The items belong to the given parent, so the list is good only as long as that lives. Unusable
// data gives an empty list. Pictures from outside become front covers without a description, while
// items of the program's own data are taken as they were created.
QList<ArtworkTagItem *> ArtworkTagEditorWidget::artworkItemsFromMimeData(const QMimeData *data,
                                                                         QObject *parent)
{
    QList<ArtworkTagItem *> result;
    if (!data)
        return result;
    if (data->hasFormat(MimeFormat::ExtendedData)) {
        const auto *ext = qobject_cast<const ExtMimeData *>(data);
        if (!ext || !ext->entry() || ext->entry()->rows() * ext->entry()->columns() > 1)
            return result;
        try {
            // Only artwork items may go into the result because of the cast; an item of another
            // type is deleted at once.
            for (TagItem *item : ext->entry()->createTagItems(ArtworkTagItem::Type, parent)) {
                if (item->type() == ArtworkTagItem::Type)
                    result.append(static_cast<ArtworkTagItem *>(item));
                else
                    delete item;
            }
        } catch (const Exception &) {
            qDeleteAll(result);
            result.clear();
        }
        return result;
    }
    if (data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            // A URL that is not a local file, a web address for instance, gives an empty path and
            // is skipped.
            const QString path = withoutTrailingSlash(url.toLocalFile());
            if (path.isEmpty())
                continue;
            // Only files that hold a picture: a text file's bytes are no artwork.
            const CodedImage image = preparedFromOutside(CodedImage(path));
            if (isPicture(image))
                result.append(new ArtworkTagItem(image, ArtworkTagItem::FrontCover, QString(), parent));
        }
        return result;
    }
    // A picture goes in as its bytes where they are offered, as an import of its file: decoded,
    // a scan of more pixels than the image reader decodes at once would be lost.
    if (const CodedImage picture = encodedPictureOf(data); isPicture(picture)) {
        result.append(new ArtworkTagItem(preparedFromOutside(picture), ArtworkTagItem::FrontCover, QString(), parent));
    } else if (data->hasImage()) {
        // Only pixels are on offer here, so they have to be coded, as JPEG, before they can be
        // prepared and stored like the others.
        const QImage image = qvariant_cast<QImage>(data->imageData());
        const CodedImage coded = preparedFromOutside(CodedImage(image, QStringLiteral("JPEG"), -1));
        if (!coded.isEmpty())
            result.append(new ArtworkTagItem(coded, ArtworkTagItem::FrontCover, QString(), parent));
    }
    return result;
}

bool ArtworkTagEditorWidget::insertArtworkFromMimeData(const QMimeData *data)
{
    // Takes the items with it on return, so nothing called from here may keep a pointer to them.
    QObject owner;
    const QList<ArtworkTagItem *> items = artworkItemsFromMimeData(data, &owner);
    if (items.isEmpty()) {
        // A picture offered that could be read neither as bytes nor decoded is refused aloud.
        if (data && !data->hasFormat(MimeFormat::ExtendedData) && !data->hasUrls()
            && (hasEncodedPicture(data) || data->hasImage())) {
            // Must exist before the message is logged: it collects what is logged while it lives,
            // and the dialog then shows that. The other commands use it in the same way.
            BufferedLogger logger;
            Logger::error(ArtworkPictureUnreadableTextId);
            showLogMessageDialog(&logger, this);
        }
        return false;
    }
    // A list of plain pointers does not convert to one of const pointers, so a new list is built
    // from the range.
    insertPictures({items.cbegin(), items.cend()});
    return true;
}

void ArtworkTagEditorWidget::insertPictures(const QList<const ArtworkTagItem *> &items)
{
    if (items.isEmpty())
        return;
    setWidgetConcealed(this, true);
    // Each at the current row, the last first: they stand in their order from there, the same
    // row in every file, and the first of them becomes the current row.
    const int row = qMax(0, m_currentRow);
    // With X, Y in the list, row 1 current and A, B to insert, B goes in at 1, giving X, B, Y, and
    // then A at 1, giving X, A, B, Y. Row 1 is now A, the first of the new ones.
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        insertRow(items.at(i), row);
    setWidgetConcealed(this, false);
}

void ArtworkTagEditorWidget::onDownloadArtwork()
{
    if (!ensureInternetAccess())
        return;
    IAppMainWindow *window = IAppMainWindow::instance();
    QWidget *parent = window ? window->dialogParent() : nullptr;
    BufferedLogger logger;
    try {
        if (!SettingsStore::boolValue(QStringLiteral("artwork/download/enabled"))) {
            if (QMessageBox::question(this, this->window()->windowTitle(),
                                      label(ArtworkDownloadDisabledTextId),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
                == QMessageBox::Yes)
                runSettingsDialog(parent, QStringLiteral("artworkDownload"));
            // Returns even if the user has just switched the download on in the settings; the
            // command then has to be started again.
            return;
        }
        // The wizard applies its own operation: this editor has nothing to finish.
        DbTaggerWizard wizard(DbTaggerWizard::ArtworkMode, parent);
        wizard.exec();
    } catch (const Exception &) {
        showLogMessageDialog(&logger, this);
    }
}

void ArtworkTagEditorWidget::onPasteArtwork()
{
    if (insertArtworkFromMimeData(QApplication::clipboard()->mimeData()))
        finishCommand(ArtworkPastedTextId);
}

void ArtworkTagEditorWidget::dragEnterEvent(QDragEnterEvent *event)
{
    const auto *source = qobject_cast<const QWidget *>(event->source());
    // A picture dragged out of this editor's own label is not taken back, as that would only
    // double it. For a drag from another program the source is null and passes.
    if (canDecodeArtwork(event->mimeData()) && source != artworkLabel
        && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void ArtworkTagEditorWidget::dragMoveEvent(QDragMoveEvent *event)
{
    // Qt sends moves only after the enter event was accepted, so the data needs no second check.
    // The action is set again because Qt may propose another with each move, depending on the keys
    // held.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ArtworkTagEditorWidget::dropEvent(QDropEvent *event)
{
    // Copy is what the source is told as well: after a move it could delete its original.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (insertArtworkFromMimeData(event->mimeData()))
        finishCommand(ArtworkDroppedTextId);
}

void ArtworkTagEditorWidget::onCopyArtwork()
{
    ArtworkRowState *state = currentRowState();
    if (!state || !state->uniform.at(ArtworkProperty::Image))
        return;
    // The picture was checked above, so the loop begins with the property after it.
    bool allUniform = true;
    for (int property = ArtworkProperty::PictureType; property < ArtworkProperty::Count; ++property)
        allUniform = allUniform && state->uniform.at(property);
    MimeDataEntry *entry = nullptr;
    // If the files agree on everything, the whole tag item is copied with its type and
    // description, and the first file can stand for all. Otherwise, or if that file has no item,
    // only the picture goes to the clipboard.
    if (allUniform) {
        // Brings changes not yet committed into the tag item before it is copied from there.
        commitInput();
        const ArtworkTagItem *item = files().isEmpty() ? nullptr : artworkItem(files().first(), m_currentRow);
        if (item)
            entry = new TagItemMimeDataEntry(item);
    }
    if (!entry)
        entry = new VariantMimeDataEntry(state->values.at(ArtworkProperty::Image), ImageFormat);
    // The clipboard takes ownership of the data. Setting it also emits dataChanged, which runs
    // onClipboardChanged and so updates the paste action.
    QApplication::clipboard()->setMimeData(new ExtMimeData(entry));
}

void ArtworkTagEditorWidget::onCutArtwork()
{
    ArtworkRowState *state = currentRowState();
    if (!state || !state->uniform.at(ArtworkProperty::Image))
        return;
    // Copied first, since copying reads the current row, which the next call removes.
    onCopyArtwork();
    onRowRemoved(m_currentRow);
    finishCommand(ArtworkCutDescriptionTextId);
}

void ArtworkTagEditorWidget::onArtworkDragStarted()
{
    ArtworkRowState *state = currentRowState();
    if (!state || !state->uniform.at(ArtworkProperty::Image))
        return;
    const CodedImage image = state->values.at(ArtworkProperty::Image).value<CodedImage>();
    QPixmap pixmap;
    try {
        // Decoded only to about the size needed for the drag, which spares a large scan from being
        // decoded whole. If the result is still too big, it is scaled below: 1000 by 500 becomes
        // 256 by 128.
        pixmap = QPixmap::fromImage(decodedWithin(image, QSize(256, 256)));
    } catch (const Exception &) {
        // Logged where it was thrown; dragged without a picture of it.
    }
    if (pixmap.width() > 256 || pixmap.height() > 256)
        pixmap = pixmap.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (!pixmap.isNull()) {
        QPainter painter(&pixmap);
        // This mode keeps the pixmap's colours and multiplies its opacity by that of the fill: 170
        // of 255 leaves two thirds, so the drop target shows through.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(pixmap.rect(), QColor(0, 0, 0, 170));
    }
    // The label is given as the source of the drag, which is what dragEnterEvent compares with to
    // refuse the picture. Qt deletes the object itself once the drag is over.
    auto *drag = new QDrag(artworkLabel);
    drag->setMimeData(new ExtMimeData(new VariantMimeDataEntry(QVariant::fromValue(image), ImageFormat)));
    drag->setPixmap(pixmap);
    drag->exec(Qt::CopyAction);
}

void ArtworkTagEditorWidget::onRemoveArtwork()
{
    if (m_currentRow < 0)
        return;
    onRowRemoved(m_currentRow);
    finishCommand(ArtworkRemovedTextId);
}

void ArtworkTagEditorWidget::onReorderArtwork()
{
    if (m_currentRow < 0)
        return;
    const int count = int(m_rows.size());
    QString text = textForId(ArtworkReorderLabelTextId);
    argInt(text, count);
    bool ok = false;
    // The user sees positions from 1 to the count. Entering 3 while on row 0 of three gives target
    // 2, the end of the list.
    const int value = QInputDialog::getInt(this, label(ArtworkReorderTitleTextId), upperCaseFirst(text),
                                           m_currentRow + 1, 1, count, 1, &ok);
    if (!ok)
        return;
    const int target = value - 1;
    // Entering the present position is no change, so no command is reported for it.
    if (target < 0 || target >= count || target == m_currentRow)
        return;
    onRowMoved(m_currentRow, target);
    finishCommand(ArtworkReorderedTextId);
}

void ArtworkTagEditorWidget::onImportArtwork()
{
    QStringList suffixes;
    // Each readable format becomes a pattern: jpg and png give "*.jpg *.png" between the brackets
    // of the filter.
    for (const QString &format : supportedImageReaderFormats())
        suffixes.append(format.toLower());
    const QString filter =
        QStringLiteral("%1 (*.%2)").arg(label(ArtworkImageFilesTextId), suffixes.join(QStringLiteral(" *.")));
    QString path = QFileDialog::getOpenFileName(this, label(ArtworkImportCaptionTextId), QString(), filter);
    path = withoutTrailingSlash(path.replace(QLatin1Char('\\'), QLatin1Char('/')));
    // A cancelled dialog gives an empty path as well.
    if (path.isEmpty())
        return;
    const CodedImage image = preparedFromOutside(CodedImage(path));
    // Bytes that are no image give nothing to import either.
    if (!isPicture(image))
        return;
    // Lives on the stack, so insertPictures and what it calls may use the item only until they
    // return.
    const ArtworkTagItem item(image, ArtworkTagItem::FrontCover, QString());
    insertPictures({&item});
    finishCommand(ArtworkImportedTextId);
}

void ArtworkTagEditorWidget::onExportArtwork()
{
    ArtworkRowState *state = currentRowState();
    if (!state || !state->uniform.at(ArtworkProperty::Image))
        return;
    const CodedImage image = state->values.at(ArtworkProperty::Image).value<CodedImage>();
    // Files that all lack a picture agree on that too: uniform, but with nothing to write.
    if (image.isEmpty())
        return;
    const QString filter = QStringLiteral("%1 (*.%2)").arg(label(ArtworkImageFilesTextId), image.suffix());
    QString path = QFileDialog::getSaveFileName(this, label(ArtworkExportCaptionTextId), QString(), filter);
    path = withoutTrailingSlash(path.replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (path.isEmpty())
        return;
    BufferedLogger logger;
    // The bytes are written as they are stored, not coded again. The format therefore stays that
    // of the picture, whatever suffix the user typed. As the tags do not change, finishCommand is
    // not called.
    try {
        // Readable by no more users than the audio file the picture is kept in.
        writePictureFile(path, image.bytes(), image.filePicture() ? image.filePicture()->path() : QString());
    } catch (const Exception &) {
        showLogMessageDialog(&logger, this);
    }
}

// Common course of the tools: the dialog works on the current row of this editor, then the listed
// properties are recomputed from the result, the editor is refreshed and the command reported. A
// tool has to list each property its dialog affects through the picture, or the old value stays on
// show and in the state.
template<class Dialog>
void ArtworkTagEditorWidget::runTool(const QList<int> &properties, quint32 descriptionId)
{
    if (!currentRowState())
        return;
    // What the tool could not do for some files is told once the others have their change.
    BufferedLogger logger;
    auto *dialog = new Dialog(this, Qt::WindowFlags());
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // Deleted before the refresh and finishCommand, so only the noted result may be used from here
    // on.
    delete dialog;
    if (accepted) {
        for (int property : properties)
            updateProperty(m_currentRow, property);
        onClipboardChanged();
        finishCommand(descriptionId);
    }
    // Also reached after a cancelled dialog. Messages below a warning do not open the log by
    // themselves.
    if (logger.containsLevel(Warning) || logger.containsLevel(Error))
        showLogMessageDialog(&logger, this);
}

void ArtworkTagEditorWidget::onResizeArtwork()
{
    // The measures go with the picture: without them in the list, the caption and the details
    // would still give the size from before.
    runTool<ArtworkResizeDialog>(
        {ArtworkProperty::Image, ArtworkProperty::Width, ArtworkProperty::Height, ArtworkProperty::ByteSize},
        ArtworkResizedTextId);
}

void ArtworkTagEditorWidget::onConvertArtwork()
{
    // Width and height are not in the list, so the converter must leave the dimensions alone.
    runTool<ArtworkConverterDialog>({ArtworkProperty::Image, ArtworkProperty::ByteSize,
                                     ArtworkProperty::Format, ArtworkProperty::Quality},
                                    ArtworkConvertedTextId);
}

void ArtworkTagEditorWidget::onRelocateArtwork()
{
    // Nothing is recomputed, on purpose: the dialog sets the linked file in the row's state, while
    // updateProperty would read it from the tag items, which still have the old path, and undo the
    // choice.
    runTool<ArtworkStorageDialog>({}, ArtworkRelocatedTextId);
}

namespace {

// A fixed-size dialog around one widget.
class ContentDialog : public CommonDialog
{
public:
    // The methods below create it on the stack and fill it from outside; the using declarations
    // make the buttons and setters they need public.
    ContentDialog(QWidget *parent, const char *icon, quint32 titleId)
        : CommonDialog(parent)
    {
        setWindowIcon(loadIcon(QLatin1String(icon)));
        setWindowTitle(label(titleId));
        setSizeFixed(true);
    }
    using CommonDialog::cancelButton;
    using CommonDialog::okButton;
    using CommonDialog::setContentWidget;
    using CommonDialog::showMessages;
};

} // namespace

void ArtworkTagEditorWidget::onShowArtworkInfo()
{
    ArtworkRowState *state = currentRowState();
    if (!state || m_mode != DockMode)
        return;
    // A copy to go back to on cancel, as the details widget can change the row's state while the
    // dialog is open. The state is fetched anew before restoring, because a pointer from before
    // exec may no longer be valid.
    const ArtworkRowState saved = *state;
    ContentDialog dialog(this, "list", ArtworkDetailsTitleTextId);
    auto *details = new ArtworkDetailsWidget(this);
    dialog.setContentWidget(details);
    details->updateGui();
    const int count = filesWithArtwork(m_currentRow);
    // Tells that the details stand for some of the files only, for example 2 of 5.
    if (count < files().size()) {
        QString text = textForCount(files().size(), ArtworkCountOneTextId, ArtworkCountTextId);
        argInt(text, count);
        argInt(text, int(files().size()));
        dialog.showMessages({ValidationMessage(Info, upperCaseFirst(text))});
    }
    // The fields are read into the state first, then the refresh shows them, and only then is the
    // change announced.
    if (dialog.exec() == QDialog::Accepted) {
        details->readInputValues();
        onClipboardChanged();
        finishCommand(ArtworkDetailsChangedTextId);
    } else if (ArtworkRowState *current = currentRowState()) {
        *current = saved;
    }
}

void ArtworkTagEditorWidget::onShowArtworkImage()
{
    ArtworkRowState *state = currentRowState();
    if (!state || !state->uniform.at(ArtworkProperty::Image))
        return;
    const CodedImage image = state->values.at(ArtworkProperty::Image).value<CodedImage>();
    if (image.isEmpty())
        return;
    ContentDialog dialog(this, "zoomIn", ArtworkImageTitleTextId);
    // There is nothing to confirm, so a single button for closing remains.
    dialog.cancelButton->hide();
    dialog.okButton->setText(label(ArtworkCloseTextId));
    auto *area = new QScrollArea;
    auto *imageLabel = new ArtworkLabel;
    // At full size, or, for a picture of more pixels than can be decoded whole, as large as it
    // can be decoded.
    const QSize shown =
        hasTooManyPixels(image) ? sizeWithin(image, QSize(2048, 2048)) : QSize(image.width, image.height);
    imageLabel->resize(shown.isValid() ? shown : QSize(320, 160));
    imageLabel->setImage(image);
    area->setWidget(imageLabel);
    // The frame takes its width on both sides: a picture of 600 by 400 with a frame of 1 needs 602
    // by 402 to be seen without scroll bars.
    QSize size = imageLabel->size() + QSize(2 * area->frameWidth(), 2 * area->frameWidth());
    // Leaves 100 pixels of the free screen area in each direction for the rest of the dialog: 1920
    // by 1040 allows at most 1820 by 940. A larger picture is scrolled.
    if (const QScreen *screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(100, 100));
    area->setMinimumSize(size);
    dialog.setContentWidget(area);
    dialog.exec();
}
