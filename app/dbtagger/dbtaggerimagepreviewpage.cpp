#include "app/dbtagger/dbtaggerimagepreviewpage.h"

#include <QLabel>

#include "app/dbtagger/dbtaggertextids.h"
#include "app/operations/modelupdateoperation.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiofile.h"

DbTaggerImagePreviewPage::DbTaggerImagePreviewPage(QWidget *parent)
    : CommonDialogPage(parent)
{
    setTitle(upperCaseFirst(textForId(DbTaggerImagePreviewTitleTextId)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_summary = new QLabel(this);
    m_summary->setAlignment(Qt::AlignCenter);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
}

void DbTaggerImagePreviewPage::setOperation(ModelUpdateOperation *operation)
{
    m_operation = operation;
    m_summary->setText(operation ? AudioFile::filesCaption(operation->files())
                                 : upperCaseFirst(textForId(DbTaggerNoChangeTextId)));
}

ModelUpdateOperation *DbTaggerImagePreviewPage::takeOperation()
{
    return std::exchange(m_operation, nullptr);
}
