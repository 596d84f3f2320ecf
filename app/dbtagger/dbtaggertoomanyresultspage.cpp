/*
 * Builds a page that holds a single centred, word-wrapped message and has no behaviour of its own.
 */
#include "app/dbtagger/dbtaggertoomanyresultspage.h"

#include <QLabel>

#include "app/dbtagger/dbtaggertextids.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

DbTaggerTooManyResultsPage::DbTaggerTooManyResultsPage(QWidget *parent)
    : CommonDialogPage(parent)
{
    setTitle(upperCaseFirst(textForId(DbTaggerTooManyTitleTextId)));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *label = new QLabel(upperCaseFirst(textForId(DbTaggerTooManyTextId)), this);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(500);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    // The label has stretch 1 and the spacers 0, so it takes the free height and its own alignment
    // centres the text.
    layout->addWidget(label, 1);
    layout->addStretch();
}
