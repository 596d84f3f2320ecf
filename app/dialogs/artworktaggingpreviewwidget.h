#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class AudioFile;
class ModelUpdateOperation;
class QRadioButton;
class TagItem;
class TaggingPreviewTableWidget;

// Previews the artwork a pending tag update puts into the files, one column per image slot
// of a picture type, and lets the user choose how new images meet a file's own (the merge
// modes 1 to 4). applyChoice merges the operation's artwork by the chosen mode; until then
// the operation is untouched. The operation stays the caller's.
class ArtworkTaggingPreviewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ArtworkTaggingPreviewWidget(QWidget *parent = nullptr);

    // Rebuilds the preview for the operation; null forgets it and leaves the table as it is.
    void setOperation(ModelUpdateOperation *operation);
    // 1 to 4 for the checked mode button, 0 when none is.
    int mergeMode() const;
    void applyChoice();

    // The number of columns before this one with the same picture type.
    int columnOccurrence(int column) const;
    // The n-th (from 0) artwork item of that picture type; null when there are fewer.
    static TagItem *nthOfPictureType(const QList<TagItem *> &items, int pictureType, int n);

    const QList<AudioFile *> &previewFiles() const { return files; }
    // The picture type of each image column.
    const QList<int> &previewColumns() const { return columns; }
    QRadioButton *modeButton(int mode) const
    {
        return mode >= 1 && mode <= 4 ? modeButtons[mode - 1] : nullptr;
    }
    TaggingPreviewTableWidget *tableWidget() const { return previewTable; }

public Q_SLOTS:
    void setupGui();
    void updateGui();

private:
    // The file's artwork as it is and as the chosen mode would make it.
    void beforeAndAfter(AudioFile *file, QList<TagItem *> &before, QList<TagItem *> &after) const;

    QList<AudioFile *> files;
    QPointer<ModelUpdateOperation> operation;
    QRadioButton *modeButtons[4];
    QList<int> columns;
    TaggingPreviewTableWidget *previewTable;
};
