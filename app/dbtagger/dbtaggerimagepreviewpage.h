#pragma once

#include <QPointer>

#include "libgui/dialogs/commondialogpage.h"

class ArtworkTaggingPreviewWidget;
class ModelUpdateOperation;
class QLabel;

// The last page: the pending tag change in its preview, handed to the wizard on OK.
class DbTaggerImagePreviewPage : public CommonDialogPage
{
    Q_OBJECT
public:
    explicit DbTaggerImagePreviewPage(QWidget *parent = nullptr);

    // Shows the operation (null for none); the page does not own it.
    void setOperation(ModelUpdateOperation *operation);
    // The operation with the way of combining new and present artwork chosen in it; null when there is none.
    ModelUpdateOperation *takeOperation();

    ArtworkTaggingPreviewWidget *previewWidget;

private:
    QPointer<ModelUpdateOperation> m_operation;
    QLabel *m_noChangeLabel;
};
