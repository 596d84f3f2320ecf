/*
 * Shows a pending tag change and hands it on once, with the user's choice applied; between
 * setOperation() and takeOperation() another object owns it.
 */
#include "app/dbtagger/dbtaggerimagepreviewpage.h"

#include <QLabel>

#include "app/dbtagger/dbtaggertextids.h"
#include "app/dialogs/artworktaggingpreviewwidget.h"
#include "app/operations/modelupdateoperation.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

DbTaggerImagePreviewPage::DbTaggerImagePreviewPage(QWidget *parent)
    : CommonDialogPage(parent)
{
    setTitle(upperCaseFirst(textForId(DbTaggerImagePreviewTitleTextId)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    previewWidget = new ArtworkTaggingPreviewWidget(this);
    layout->addWidget(previewWidget);
    m_noChangeLabel = new QLabel(upperCaseFirst(textForId(DbTaggerNoChangeTextId)), this);
    m_noChangeLabel->setAlignment(Qt::AlignCenter);
    m_noChangeLabel->hide();
    layout->addWidget(m_noChangeLabel);
}

void DbTaggerImagePreviewPage::setOperation(ModelUpdateOperation *operation)
{
    m_operation = operation;
    previewWidget->setOperation(operation);
    // The preview keeps its last table when given none: a choice of nothing shows a note instead.
    previewWidget->setVisible(operation);
    m_noChangeLabel->setVisible(!operation);
}

ModelUpdateOperation *DbTaggerImagePreviewPage::takeOperation()
{
    // The QPointer turns null when the operation's owner deletes it, so a stale one is not
    // returned.
    if (!m_operation)
        return nullptr;
    // Must come before the hand-over, as the choice is held by the preview widget until then.
    previewWidget->applyChoice();
    // Emptied here, so a second call gives null.
    return std::exchange(m_operation, nullptr);
}
