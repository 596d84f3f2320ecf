#include "app/shell/tageditordockwidget.h"

#include <QKeyEvent>
#include <QStackedWidget>

#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/shell/appmainwindow.h"
#include "app/services/iappmainwindow.h"
#include "app/tageditors/tageditorwidget.h"
#include "libgui/icons/icons.h"
#include "libgui/widgets/boundedscrollarea.h"
#include "libcore/text/formatting.h"
#include "libtagging/model/tagitem.h"

void applyDockEdit(TagEditorWidget *editor, OperationQueue *queue)
{
    QObject owner;
    if (!editor || !editor->isModified())
        return;
    // An edit of thousands of files takes a moment: the window shows it is busy.
    const BusyCursorScope busy;
    auto *operation = new ModelUpdateOperation(editor->selection(), &owner);
    editor->applyTo(operation);
    // An edit that leaves every file as it was is no step to undo.
    if (operation->workingTags().isEmpty())
        return;
    const TagEditorWidget::DockEditScope scope;
    queue->apply(operation);
}

TagEditorDockWidget::TagEditorDockWidget(int itemType, OperationQueue *operationQueue, QWidget *parent)
    : ExtDockWidget(parent),
      operationQueue(operationQueue)
{
    setWindowTitle(upperCaseFirst(TagItem::typeName(itemType)));
    setMinimumSize(100, 38);
    setFeatures(DockWidgetClosable | DockWidgetMovable);
    static const QIcon imageIcon = loadIcon(QStringLiteral("image"));
    static const QIcon editIcon = loadIcon(QStringLiteral("edit"));
    icon = itemType == TagItemType::Artwork ? imageIcon : editIcon;
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setObjectName(QString::fromLatin1(metaObject()->className()));
    auto *stack = new QStackedWidget();
    stack->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Where the screen has no room for the whole editor, the window makes it scroll (see
    // AppMainWindow::fitToScreen) rather than push its own bottom out of reach.
    auto *area = new BoundedScrollArea(this);
    area->setWidget(stack);
    setWidget(area);
    const int mode = TagEditorWidget::hasEditor(itemType, TagEditorWidget::DockMode)
        ? TagEditorWidget::DockMode
        : TagEditorWidget::SingleValueMode;
    m_editor = TagEditorWidget::createEditor(itemType, mode, this);
    if (m_editor) {
        stack->addWidget(m_editor);
        connect(m_editor, &TagEditorWidget::editingFinished, this, &TagEditorDockWidget::onEditingFinished);
    }
}

void TagEditorDockWidget::setSelection(const AudioFileSelection &selection)
{
    // Let go of once per update, not once for every file it replaces.
    if (selection.isEmpty() && m_holdsNoFiles)
        return;
    m_holdsNoFiles = selection.isEmpty();
    m_inputKeeper.beforeReload();
    // An update that changed other fields left the editor as a new load would make it.
    if (m_editor && !m_editor->resumeKeptLoad(selection))
        m_editor->setSelection(selection, -1, -1);
    m_inputKeeper.afterReload();
}

void TagEditorDockWidget::releaseItems(const QSet<int> &changedItemTypes)
{
    if (m_holdsNoFiles || !m_editor || m_editor->keepLoadAcrossUpdate(changedItemTypes))
        return;
    setSelection(AudioFileSelection(m_editor->selection().model()));
}

void TagEditorDockWidget::setVisible(bool visible)
{
    ExtDockWidget::setVisible(visible);
    updateMainWindowActions();
}

bool TagEditorDockWidget::event(QEvent *event)
{
    return DockInputKeeper::keepTableCommandKey(event) || ExtDockWidget::event(event);
}

void TagEditorDockWidget::onEditingFinished(TagEditorWidget *finished)
{
    applyDockEdit(finished, operationQueue);
}
