#include "app/shell/multitageditordockwidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTableView>

#include "app/shell/tageditordockwidget.h"
#include "app/operations/operationqueue.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/shelltextids.h"
#include "app/tageditors/multitageditorwidget.h"
#include "app/tageditors/tageditorwidget.h"
#include "app/tageditors/tageditorwidgeteventfilter.h"
#include "libgui/icons/icons.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

namespace {
constexpr int GeneralCategory = 0;
constexpr int DetailsCategory = 1;
} // namespace

MultiTagEditorDockWidget::MultiTagEditorDockWidget(OperationQueue *operationQueue, QWidget *parent)
    : ExtDockWidget(parent),
      operationQueue(operationQueue)
{
    setWindowTitle(upperCaseFirst(textForId(MultiTagEditorDockTitleTextId)));
    setMinimumSize(100, 38);
    setFeatures(DockWidgetClosable | DockWidgetMovable);
    static const QIcon titleIcon = loadIcon(QStringLiteral("editTag"));
    icon = titleIcon;
    setObjectName(QString::fromLatin1(metaObject()->className()));
    editor = new MultiTagEditorWidget(this);
    editor->setLoadsCurrentTabOnly(true);
    setWidget(editor);
    editor->addCategory(GeneralCategory);
    editor->addCategory(DetailsCategory);
    connect(editor, &MultiTagEditorWidget::editingFinished, this,
            &MultiTagEditorDockWidget::onEditingFinished);
}

void MultiTagEditorDockWidget::setSelection(const AudioFileSelection &selection)
{
    // An update lets go of the editors' items once for every file whose tag it replaces:
    // after the first time there is nothing left to let go of, and a round of every editor
    // for each of thousands of files froze the window.
    if (selection.isEmpty() && m_holdsNoFiles)
        return;
    m_holdsNoFiles = selection.isEmpty();
    m_inputKeeper.beforeReload();
    editor->setSelection(selection);
    m_inputKeeper.afterReload();
}

void MultiTagEditorDockWidget::releaseItems(const QSet<int> &changedItemTypes)
{
    if (m_holdsNoFiles)
        return;
    m_inputKeeper.beforeReload();
    m_holdsNoFiles = !editor->releaseItems(changedItemTypes);
    m_inputKeeper.afterReload();
}

void MultiTagEditorDockWidget::setVisible(bool visible)
{
    ExtDockWidget::setVisible(visible);
    updateMainWindowActions();
}

bool MultiTagEditorDockWidget::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        QWidget *focus = QApplication::focusWidget();
        // Escape that no input of the dock took: what was typed and not yet applied is
        // dropped, and the keyboard goes back to the table.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && focus && isAncestorOf(focus)) {
            if (TagEditorWidget *tagEditor = TagEditorWidgetEventFilter::findTagEditor(focus))
                tagEditor->setSelection(tagEditor->selection());
            if (IAppMainWindow *window = IAppMainWindow::instance(); window && window->tableView())
                window->tableView()->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return DockInputKeeper::keepTableCommandKey(event) || ExtDockWidget::event(event);
}

void MultiTagEditorDockWidget::onEditingFinished(TagEditorWidget *finished)
{
    applyDockEdit(finished, operationQueue);
}
