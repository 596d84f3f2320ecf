#pragma once

#include <QPointer>
#include <QStringList>

#include "libgui/dialogs/commondialogpage.h"

class TaggingPreviewWidget;
class ModelUpdateOperation;
class QLabel;

// Why images could not be fetched, as warnings under a page (see imageFailureLines).
ValidationResult imageFailureValidation(const QStringList &reasons);

// The last page: the pending tag change in its preview, handed to the wizard on OK.
class DbTaggerPreviewPage : public CommonDialogPage
{
    Q_OBJECT
public:
    explicit DbTaggerPreviewPage(QWidget *parent = nullptr);

    // Shows the operation (null for none); the page does not own it.
    void setOperation(ModelUpdateOperation *operation);
    // The operation restricted to the update set chosen in it; null when there is none.
    ModelUpdateOperation *takeOperation();
    // Why artwork the change leaves out could not be fetched, told under the page as warnings
    // (see imageFailureValidation); they do not hold back OK.
    void setImageFailures(const QStringList &reasons);
    ValidationResult validate() override;

    TaggingPreviewWidget *previewWidget;

private:
    QPointer<ModelUpdateOperation> m_operation;
    QLabel *m_noChangeLabel;
    QStringList m_imageFailures;
};
