#pragma once

#include <QList>
#include <QMap>

#include "app/model/modeldatatype.h"
#include "app/operations/audiofileselection.h"
#include "libgui/dialogs/commondialog.h"

class AudioFile;
class AudioTag;
class QLabel;
class QListWidget;
class QTabWidget;

enum FileInfoDialogTextId : quint32 {
    FileInfoTitleTextId = 3719531080u,
    FileInfoPropertiesTabTextId = 4102226976u,
    FileInfoTagsTabTextId = 4257552005u,
    FileInfoTagStorageTextId = 308400184u,
    TagFormatLabelTextId = 2659643952u,
    TagVersionLabelTextId = 461287116u,
    TagSizeLabelTextId = 3812760777u,
    TagOffsetLabelTextId = 626019190u,
    TagPositionLabelTextId = 3515419194u,
    TagAtStartTextId = 393867601u,
    TagAtEndTextId = 518943051u,
    TagUnsynchronisedLabelTextId = 961980599u,
    TagCompressedLabelTextId = 4180994682u,
    TagExperimentalLabelTextId = 3599801202u,
    TagHeaderLabelTextId = 3646430534u,
    TagExtendedHeaderLabelTextId = 1845578863u,
    TagFooterLabelTextId = 2954930741u,
    TagFlagYesTextId = 1953076731u,
    TagFlagNoTextId = 3748339054u,
    NoPropertyValueTextId = 2610938554u,
    PropertyTotalTextId = 1150516883u,          // [total]
    PropertyAverageTextId = 1079444240u,        // [average]
    PropertyPartialAverageTextId = 2075926160u, // [average, files counted, files left out]
    PropertyPartialAverageOneTextId =
        3906969100u, // the same for one: "%1 on average over %2 file (%3 without readable audio properties)"
    TagInSomeFilesTextId = 107066755u, // [tag type, files with it, selected files]
    TagInAllFilesTextId = 1236877773u, // [tag type, selected files]
    NoTagsTextId = 3803288167u,
    TagInfoNotStoredTextId = 2097839779u,
    FileInfoNotReadTextId = 2981262156u, // [file name, the reason] "%1 could not be read: %2"
};

// The read-only properties of the selected files: fifteen file and audio properties (totals
// or an average where several files differ in size, duration or bitrate) and, per tag format
// found in the files, where and how the tag is stored. Filled once; changes nothing.
class FileInfoDialog : public CommonDialog
{
    Q_OBJECT
public:
    explicit FileInfoDialog(const AudioFileSelection &selection, QWidget *parent = nullptr,
                            Qt::WindowFlags flags = {});

    const QList<QLabel *> &propertyLabels() const { return propertyValueLabels; }
    const QList<QLabel *> &tagInfoLabels() const { return tagInfoValueLabels; }
    const QList<ModelDataType> &properties() const { return propertyTypes; }
    QListWidget *tagTypeList() const { return tagList; }
    QTabWidget *tabs() const { return tabWidget; }
    // Says which files could not be read and why, instead of leaving empty values unexplained.
    ValidationResult validate() override;

private Q_SLOTS:
    void onSelectedTagChanged();

private:
    void loadContent();
    void loadTotals();

    AudioFileSelection selection;
    QList<AudioFile *> files; // in path order, so that every run shows the same
    QMap<int, QList<AudioTag *>> tagsByType;
    QTabWidget *tabWidget = nullptr;
    QListWidget *tagList = nullptr;
    QList<ModelDataType> propertyTypes;
    QList<QLabel *> propertyValueLabels;
    QList<QLabel *> tagInfoValueLabels;
    QList<ValidationMessage> unreadableMessages;
};
