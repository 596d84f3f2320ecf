#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/model/modeldatatype.h"

class AudioFile;
class ModelUpdateOperation;
class TaggingPreviewTableWidget;
class UpdateSetSelectorWidget;

// Previews a pending tag update: one row per file of the operation, one column per field
// (the common fields and every changed one), each cell the current or the new value, changed
// cells highlighted. The update set chosen beside the table restricts what counts as changed,
// and applyUpdateSet restricts the operation to it. The operation stays the caller's.
class TaggingPreviewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TaggingPreviewWidget(QWidget *parent = nullptr);

    // Rebuilds the preview for the operation; null forgets it and leaves the table as it is.
    void setOperation(ModelUpdateOperation *operation);
    // Restricts the operation to the chosen update set; the table is not refreshed.
    void applyUpdateSet();

    const QList<AudioFile *> &previewFiles() const { return files; }
    const QList<ModelDataType> &previewColumns() const { return columns; }
    UpdateSetSelectorWidget *selector() const { return updateSetSelector; }
    TaggingPreviewTableWidget *tableWidget() const { return previewTable; }

public Q_SLOTS:
    void updateGui();

private:
    void setupGui();

    QList<AudioFile *> files;
    // Guarded: a caller that deletes its operation early leaves a preview that does nothing.
    QPointer<ModelUpdateOperation> operation;
    UpdateSetSelectorWidget *updateSetSelector;
    QList<ModelDataType> columns;
    TaggingPreviewTableWidget *previewTable;
};

// The operation's files, sorted by path as the user reads them.
QList<AudioFile *> previewFilesOf(ModelUpdateOperation *operation);
