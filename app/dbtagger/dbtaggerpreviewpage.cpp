/*
 * Shows a pending operation or, without one, a note, and hands the operation over once.
 * setOperation() stores it and feeds the preview widget; takeOperation() applies the choice made
 * there and then lets go of it. Image failures travel separately: setImageFailures() keeps the
 * reasons and validate() turns them into warnings.
 */
#include "app/dbtagger/dbtaggerpreviewpage.h"

#include <QLabel>

#include "app/dbtagger/dbtaggertextids.h"
#include "app/dialogs/taggingpreviewwidget.h"
#include "app/operations/modelupdateoperation.h"
#include "app/webservice/metadataapicall.h"
#include "libgui/logviews/logmessagewidget.h"
#include "libcore/text/counttext.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

DbTaggerPreviewPage::DbTaggerPreviewPage(QWidget *parent)
    : CommonDialogPage(parent)
{
    setTitle(upperCaseFirst(textForId(DbTaggerPreviewTitleTextId)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    previewWidget = new TaggingPreviewWidget(this);
    layout->addWidget(previewWidget);
    m_noChangeLabel = new QLabel(upperCaseFirst(textForId(DbTaggerNoChangeTextId)), this);
    m_noChangeLabel->setAlignment(Qt::AlignCenter);
    m_noChangeLabel->hide();
    layout->addWidget(m_noChangeLabel);
}

void DbTaggerPreviewPage::setOperation(ModelUpdateOperation *operation)
{
    // Held in a QPointer: if the operation is destroyed elsewhere, this reads as null and
    // takeOperation() returns null.
    m_operation = operation;
    previewWidget->setOperation(operation);
    // The preview keeps its last table when given none: a choice of nothing shows a note instead.
    previewWidget->setVisible(operation);
    m_noChangeLabel->setVisible(!operation);
}

void DbTaggerPreviewPage::setImageFailures(const QStringList &reasons)
{
    // Stored before the signal, because validate() reads this list.
    m_imageFailures = reasons;
    Q_EMIT updateDialogGui();
}

ValidationResult DbTaggerPreviewPage::validate()
{
    return imageFailureValidation(m_imageFailures);
}

ValidationResult imageFailureValidation(const QStringList &reasons)
{
    ValidationResult result;
    // Addresses are long words: breakable, so that they wrap instead of widening the wizard.
    for (const QString &line : imageFailureLines(reasons))
        result.messages.append({Warning, breakableText(line)});
    return result;
}

ModelUpdateOperation *DbTaggerPreviewPage::takeOperation()
{
    if (!m_operation)
        return nullptr;
    // Must run before the pointer is given up; the exchange then makes a second call return null.
    previewWidget->applyUpdateSet();
    return std::exchange(m_operation, nullptr);
}
