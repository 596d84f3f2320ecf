#pragma once

#include <QPointer>

#include "libgui/dialogs/commondialogpage.h"

class ModelUpdateOperation;
class QLabel;

// The last page: the pending tag change, handed to the wizard on OK.
class DbTaggerPreviewPage : public CommonDialogPage
{
    Q_OBJECT
public:
    explicit DbTaggerPreviewPage(QWidget *parent = nullptr);

    // Shows the operation (null for none); the page does not own it.
    void setOperation(ModelUpdateOperation *operation);
    // The operation to apply; null when there is none.
    ModelUpdateOperation *takeOperation();

private:
    QPointer<ModelUpdateOperation> m_operation;
    QLabel *m_summary;
};
