/*
 * Shows the wizard's log in a message widget and refreshes it on each page update, whatever the
 * reason for the update.
 */
#include "app/library/addtolibraryfinishedpage.h"

#include <QVBoxLayout>

#include "app/library/addtolibrarywizard.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/logviews/logmessagewidget.h"

AddToLibraryFinishedPage::AddToLibraryFinishedPage(AddToLibraryWizard *wizard, QWidget *parent)
    : CommonDialogPage(parent),
      wizard(wizard)
{
    setTitle(upperCaseFirst(textForId(AdditionFinishedTitleTextId)));
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignTop);
    logWidget = new LogMessageWidget(wizard->logger, this);
    logWidget->setLevelShown(Info, true);
    layout->addWidget(logWidget);
}

void AddToLibraryFinishedPage::updatePage(CommonDialogPage::UpdateReason)
{
    // Hidden again on each update, so that a table opened earlier does not stay open when the page
    // is entered anew.
    logWidget->setTableShown(false);
    logWidget->updateMessage();
}
