/*
 * Builds the closing page: a check mark picture with a wrapped message to its right, centred by
 * the grid helper shared with the start page.
 */
#include "app/shell/startupwizardsuccesspage.h"

#include <QGridLayout>
#include <QLabel>

#include "app/shell/startupwizardstartpage.h"
#include "app/shell/startupwizardtextids.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

StartupWizardSuccessPage::StartupWizardSuccessPage(QWidget *parent)
    : CommonDialogPage(parent)
{
    setTitle(upperCaseFirst(textForId(StartupSuccessTitleTextId)));
    auto *grid = new QGridLayout(this);
    auto *picture = new QLabel();
    picture->setPixmap(QPixmap(QStringLiteral(":/app/images/check.png")));
    grid->addWidget(picture, 1, 1, Qt::AlignVCenter);
    auto *label = new QLabel(upperCaseFirst(textForId(StartupSuccessTextId)));
    label->setWordWrap(true);
    grid->addWidget(label, 1, 2, Qt::AlignVCenter);
    // The text column takes twice the stretch of each outer margin, so extra width goes to the
    // message rather than the picture.
    grid->setColumnStretch(2, 2);
    centreGridContent(grid);
}
