#pragma once

#include <QPointer>

#include "libgui/dialogs/commondialogpage.h"

class TaggingPreviewWidget;
class ModelUpdateOperation;
class QLabel;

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

    TaggingPreviewWidget *previewWidget;

private:
    QPointer<ModelUpdateOperation> m_operation;
    QLabel *m_noChangeLabel;
};
