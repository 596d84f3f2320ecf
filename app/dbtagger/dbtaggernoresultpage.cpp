/*
 * Shows one centred, wrapped message whose links open outside the program; it takes no input and
 * keeps no state.
 */
#include "app/dbtagger/dbtaggernoresultpage.h"

#include <QLabel>

#include "app/dbtagger/dbtaggertextids.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

DbTaggerNoResultPage::DbTaggerNoResultPage(QWidget *parent)
    : CommonDialogPage(parent)
{
    setTitle(upperCaseFirst(textForId(DbTaggerNoResultTitleTextId)));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *label = new QLabel(upperCaseFirst(textForId(DbTaggerNoResultTextId)), this);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(500);
    label->setWordWrap(true);
    // Has the text read as markup, so that its links work with mouse and keyboard.
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setOpenExternalLinks(true);
    layout->addWidget(label, 1);
    layout->addStretch();
}
