/*
 * Builds a task widget with one action per child page on the first initialize(), and turns a
 * triggered action back into its page by position. The actions and childPages must therefore keep
 * the same order: the third action emits pageLinkActivated for childPages.at(2).
 */
#include "libgui/dialogs/commondialognavigationpage.h"

#include <QAction>
#include <QVBoxLayout>

#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/layout/layoututil.h"
#include "libgui/widgets/taskwidget.h"

CommonDialogNavigationPage::CommonDialogNavigationPage(QWidget *parent)
    : CommonDialogPage(parent)
{
}

bool CommonDialogNavigationPage::isInitialized()
{
    return taskWidget != nullptr;
}

void CommonDialogNavigationPage::initialize()
{
    if (taskWidget)
        return;
    taskWidget = new TaskWidget();
    setLayout(wrapInLayout(taskWidget));
    taskWidget->setTitle(upperCaseFirst(textForId(CommonDialogNavigationTitleTextId)));
    // With automatic updates off, the explicit updateTasks() has to come after the last
    // addAction().
    taskWidget->autoUpdate = false;
    for (CommonDialogPage *child : std::as_const(childPages)) {
        auto *action = new QAction(child->icon, child->title, taskWidget);
        taskWidget->addAction(action);
        connect(action, &QAction::triggered, this, &CommonDialogNavigationPage::onShowChildPage);
    }
    taskWidget->updateTasks();
}

void CommonDialogNavigationPage::onShowChildPage()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action || !taskWidget)
        return;
    const int index = int(taskWidget->actions().indexOf(action));
    // An action unknown to the widget gives -1, and childPages may have shrunk since the actions
    // were made; such clicks are dropped.
    if (index >= 0 && index < childPages.size())
        Q_EMIT pageLinkActivated(childPages.at(index));
}
