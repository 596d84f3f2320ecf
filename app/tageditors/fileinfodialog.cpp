/*
 * Fills two pages of label rows from the selected files, one for properties and one for the
 * storage of their tags. The constructor groups the tags by type, builds the labels and calls
 * loadContent, which records read errors and reduces each property to one value; loadTotals then
 * replaces some of the mixed ones. onSelectedTagChanged fills the tag page for the current list
 * row. Rows are tied by position: propertyTypes to propertyValueLabels, tagInfoRows to
 * tagInfoValueLabels, and the tag list to the keys of tagsByType, so each pair must keep the same
 * order.
 */
#include "app/tageditors/fileinfodialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

#include "app/model/datatypevalues.h"
#include "app/tageditors/tageditorwidget.h"
#include "libcore/text/counttext.h"
#include "libcore/log/exception.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/util/commonvariantvalue.h"
#include "libcore/util/variants.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audioproperties.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/taginfo.h"

namespace {

constexpr int TagGroupMinimumWidth = 300;
constexpr int TagListExtraWidth = 25;

// One row of the tag page: the text id of its label and the key its value has in TagInfo::values.
struct TagInfoRow {
    quint32 label;
    int key;
};

// Keys 9 to 14 are the header flags that the format readers record.
constexpr TagInfoRow tagInfoRows[] = {
    {TagFormatLabelTextId, TagInfo::TagTypeKey},
    {TagVersionLabelTextId, TagInfo::VersionKey},
    {TagSizeLabelTextId, TagInfo::SizeKey},
    {TagOffsetLabelTextId, TagInfo::OffsetKey},
    {TagPositionLabelTextId, TagInfo::PrependedKey},
    {TagUnsynchronisedLabelTextId, Id3v2TagIo::UnsynchronisedKey},
    {TagCompressedLabelTextId, Id3v2TagIo::CompressedKey},
    {TagExperimentalLabelTextId, Id3v2TagIo::ExperimentalKey},
    {TagHeaderLabelTextId, Id3v2TagIo::HasHeaderKey},
    {TagExtendedHeaderLabelTextId, Id3v2TagIo::HasExtendedHeaderKey},
    {TagFooterLabelTextId, Id3v2TagIo::HasFooterKey},
};

QString text(quint32 id)
{
    return upperCaseFirst(textForId(id));
}

// Returns the value label, still empty, for the caller to keep and fill later. Plain text format
// makes a file name or tag value that looks like markup appear as it is.
QLabel *addRow(QGridLayout *grid, int row, const QString &label)
{
    auto *name = new QLabel(label);
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    name->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    grid->addWidget(name, row, 0);
    auto *value = new QLabel;
    value->setTextFormat(Qt::PlainText);
    grid->addWidget(value, row, 1);
    return value;
}

// Turns one stored value into display text by its key. Keys without a case of their own are read
// as yes/no flags.
QString tagInfoText(const TagInfo *info, int tagType, int key)
{
    const QVariant value = info->values.value(key);
    switch (key) {
    case TagInfo::TagTypeKey:
        return AudioTag::tagTypeName(value.toInt());
    case TagInfo::VersionKey: {
        // The stored number lacks the leading part: for ID3v2, version 3 with revision 0 becomes
        // "2.3.0", and for ID3v1 a stored 1 becomes "1.1". Other formats show the number as it is.
        QString version = tagType == TagType::Id3v2 ? QStringLiteral("2.")
            : tagType == TagType::Id3v1             ? QStringLiteral("1.")
                                                    : QString();
        version += value.toString();
        if (info->values.contains(Id3v2TagIo::RevisionKey))
            version += QLatin1Char('.') + info->values.value(Id3v2TagIo::RevisionKey).toString();
        return version;
    }
    case TagInfo::SizeKey:
        return formatByteSize(value.toLongLong(), true);
    case TagInfo::OffsetKey:
        // Hexadecimal without padding: an offset of 128 reads "0x80".
        return QStringLiteral("0x%1").arg(value.toLongLong(), 0, 16);
    case TagInfo::PrependedKey:
        return text(value.toBool() ? TagAtStartTextId : TagAtEndTextId);
    default:
        return text(value.toBool() ? TagFlagYesTextId : TagFlagNoTextId);
    }
}

} // namespace

FileInfoDialog::FileInfoDialog(const AudioFileSelection &selection, QWidget *parent, Qt::WindowFlags flags)
    : CommonDialog(parent, flags),
      selection(selection)
{
    files = selection.dataTypesByFile().keys();
    std::sort(files.begin(), files.end(),
              [](AudioFile *a, AudioFile *b) { return a->filePath() < b->filePath(); });
    for (AudioFile *file : std::as_const(files)) {
        // The combined tag is the files' merged view, not a stored tag.
        const TagsByType &tags = file->tags();
        for (auto it = tags.constBegin(); it != tags.constEnd(); ++it) {
            // A null tag is given the combined type here, so the test below drops it together with
            // the merged view.
            const int type = it.value() ? it.value()->tagType() : TagType::Combined;
            if (it.key() != TagType::Combined && type != TagType::Combined)
                tagsByType[type].append(it.value());
        }
    }

    static const QIcon windowIcon = loadIcon(QStringLiteral("list"));
    setWindowIcon(windowIcon);
    setWindowTitle(text(FileInfoTitleTextId));

    tabWidget = new QTabWidget;
    setContentWidget(tabWidget);
    setSizeFixed(true);

    auto *propertiesPage = new QWidget;
    auto *propertiesGrid = new QGridLayout(propertiesPage);
    // The order here is the order on the page. loadTotals looks up the rows of size, duration and
    // bitrate in this list and uses the positions unchecked, so those three must stay in it.
    propertyTypes = {
        ModelDataType(FileProperty::fileName),           ModelDataType(FileProperty::folderPath),
        ModelDataType(FileProperty::fileSize),           ModelDataType(AudioProperty::playDuration),
        ModelDataType(AudioProperty::audioSampleRate),   ModelDataType(AudioProperty::audioChannels),
        ModelDataType(AudioProperty::audioBitrate),      ModelDataType(AudioProperty::audioBitrateType),
        ModelDataType(AudioProperty::audioSampleSize),   ModelDataType(AudioProperty::audioSize),
        ModelDataType(AudioProperty::audioMetaDataSize), ModelDataType(AudioProperty::audioContainer),
        ModelDataType(AudioProperty::audioCodec),        ModelDataType(AudioProperty::audioCodecFullName),
        ModelDataType(AudioProperty::audioIsLossy)};
    for (int r = 0; r < propertyTypes.size(); ++r)
        propertyValueLabels.append(
            addRow(propertiesGrid, r, upperCaseFirst(dataTypeDisplayName(propertyTypes.at(r)))));
    addGridSpacer(propertiesGrid, true);
    tabWidget->addTab(propertiesPage, text(FileInfoPropertiesTabTextId));

    auto *tagsPage = new QWidget;
    auto *tagsLayout = new QHBoxLayout(tagsPage);
    tagList = new QListWidget;
    tagList->setIconSize(QSize(defaultIconSize(), defaultIconSize()));
    tagsLayout->addWidget(tagList);
    auto *group = new QGroupBox(text(FileInfoTagStorageTextId));
    group->setMinimumWidth(TagGroupMinimumWidth);
    auto *groupGrid = new QGridLayout(group);
    int r = 0;
    for (const TagInfoRow &row : tagInfoRows)
        tagInfoValueLabels.append(addRow(groupGrid, r++, text(row.label)));
    addGridSpacer(groupGrid, true);
    tagsLayout->addWidget(group);
    tabWidget->addTab(tagsPage, text(FileInfoTagsTabTextId));

    // Has to be connected before loadContent runs: selecting the first row there is what fills the
    // tag page for the first time.
    connect(tagList, &QListWidget::itemSelectionChanged, this, &FileInfoDialog::onSelectedTagChanged);
    cancelButton->hide();
    loadContent();
    updateDialogGui();
}

// Hands back the messages loadContent gathered; no file is read again here.
ValidationResult FileInfoDialog::validate()
{
    ValidationResult result;
    result.messages = unreadableMessages;
    return result;
}

void FileInfoDialog::loadContent()
{
    // Each file whose audio cannot be read, once, with the reason its reading gave.
    for (AudioFile *file : std::as_const(files)) {
        // The result is dropped, as the call serves only to find out whether reading throws.
        try {
            file->audioProperties();
        } catch (const Exception &e) {
            QString reason = e.message();
            // The reason continues a sentence, so "Unexpected end" becomes "unexpected end". A
            // second letter that is not lower case marks an abbreviation, and "MPEG header" stays
            // as it is.
            if (reason.size() > 1 && reason.at(0).isUpper() && reason.at(1).isLower())
                reason[0] = reason.at(0).toLower();
            unreadableMessages.append(ValidationMessage(
                Error, fillPlaceholders(textForId(FileInfoNotReadTextId), {visibleName(file->fileName()), reason})));
        }
    }

    for (int r = 0; r < propertyTypes.size(); ++r) {
        const ModelDataType &type = propertyTypes.at(r);
        CommonVariantValue common;
        for (AudioFile *file : std::as_const(files)) {
            QVariant value;
            // File properties are taken from the path, without asking for the audio properties
            // that may throw.
            if (type.category == ModelDataType::CategoryFileProperty) {
                value = filePropertyValue(file->filePath(), FileProperty::Id(type.id), Qt::DisplayRole);
            } else {
                try {
                    value = audioPropertyValue(file->audioProperties(), AudioProperty::Id(type.id),
                                               Qt::DisplayRole);
                } catch (const Exception &) {
                    value = QVariant(); // an unreadable file makes the row read as mixed
                }
            }
            if (common.add(value))
                break;
        }
        QLabel *label = propertyValueLabels.at(r);
        const QVariant &representative = common.representative;
        // Three outcomes: an unset representative means no file had a value, a valid one is the
        // common value, and an invalid one means the files differ. Only the last disables the
        // label, and loadTotals relies on that to find the rows it may replace.
        label->setEnabled(isUnsetVariant(representative) || representative.isValid());
        if (isUnsetVariant(representative))
            label->setText(text(NoPropertyValueTextId));
        else if (representative.isValid())
            label->setText(representative.toString());
        else
            label->setText(text(MixedValuesTextId));
    }
    // Must follow the loop above, since it looks at the enabled state that the loop leaves on the
    // labels.
    if (files.size() > 1)
        loadTotals();

    static const QIcon tagIcon = loadIcon(QStringLiteral("tag"));
    // The map runs in ascending key order, so list row n belongs to keys().at(n), which is how
    // onSelectedTagChanged finds the type again.
    for (auto it = tagsByType.constBegin(); it != tagsByType.constEnd(); ++it) {
        const QString name = AudioTag::tagTypeName(it.key());
        QString caption;
        // With five files selected, a type found in three gets the name, 3 and 5; one found in all
        // five gets only the name and 5. A single file needs no counts.
        if (files.size() == 1)
            caption = name;
        else if (it.value().size() < files.size())
            caption = textForId(TagInSomeFilesTextId).arg(name).arg(it.value().size()).arg(files.size());
        else
            caption = textForId(TagInAllFilesTextId).arg(name).arg(files.size());
        tagList->addItem(new QListWidgetItem(tagIcon, upperCaseFirst(caption)));
    }
    tagList->setFixedWidth(qMax(tagList->sizeHintForColumn(0), tagList->sizeHint().width())
                           + TagListExtraWidth);
    if (tagsByType.isEmpty()) {
        // This row is a notice and not a tag type. Disabling the list makes onSelectedTagChanged
        // treat it as no selection, and the direct call is needed because no row gets selected
        // here to trigger it.
        tagList->addItem(text(NoTagsTextId));
        tagList->setEnabled(false);
        onSelectedTagChanged();
    } else {
        tagList->setCurrentRow(0);
    }
}

// Sums the raw values of the files and writes them into the size, duration and bitrate rows that
// loadContent left as mixed.
void FileInfoDialog::loadTotals()
{
    // The sums are 64 bits wide because many files can exceed an int. The duration is capped
    // before it is narrowed: a sum of 3000000000 is passed on as 2147483647.
    qint64 totalSize = 0;
    qint64 totalDuration = 0;
    qint64 totalBitrate = 0;
    int bitrateFiles = 0;
    for (AudioFile *file : std::as_const(files)) {
        // An unreadable file adds nothing to the sums, and its message is already recorded by
        // loadContent. The properties are fetched before the first addition, so a throw cannot
        // leave a file half counted.
        try {
            const AudioProperties properties = file->audioProperties();
            totalSize += properties.fileSize;
            totalDuration += properties.duration;
            // Only files whose bitrate is known count towards the average.
            if (properties.bitrate > 0) {
                totalBitrate += properties.bitrate;
                ++bitrateFiles;
            }
        } catch (const Exception &) {
        }
    }
    const int sizeRow = int(propertyTypes.indexOf(ModelDataType(FileProperty::fileSize)));
    const int durationRow = int(propertyTypes.indexOf(ModelDataType(AudioProperty::playDuration)));
    const int bitrateRow = int(propertyTypes.indexOf(ModelDataType(AudioProperty::audioBitrate)));
    const auto setTotal = [this](int row, const QString &total) {
        QLabel *label = propertyValueLabels.at(row);
        // An enabled label already holds a value common to the files, or the text for none, and
        // keeps it: two files of equal size show that size and not its double.
        if (label->isEnabled())
            return;
        label->setText(upperCaseFirst(total));
        label->setEnabled(true);
    };
    setTotal(sizeRow, textForId(PropertyTotalTextId).arg(formatByteSize(totalSize, true)));
    setTotal(
        durationRow,
        textForId(PropertyTotalTextId).arg(formatDuration(int(qMin<qint64>(totalDuration, INT_MAX)), true)));
    // Without a known bitrate there is nothing to divide by, and the row stays mixed.
    if (bitrateFiles > 0) {
        // A plain mean in which each counted file weighs the same, whatever its length. The
        // division drops the fraction: 128 and 321 give 449 / 2 = 224.
        const QString average = formatBitrate(int(totalBitrate / bitrateFiles));
        // With three files of which one has no bitrate, this is 1, and the text names the average,
        // the 2 files counted and the 1 left out.
        const int without = int(files.size()) - bitrateFiles;
        setTotal(bitrateRow,
                 without == 0 ? textForId(PropertyAverageTextId).arg(average)
                              : textForCount(bitrateFiles, PropertyPartialAverageOneTextId,
                                             PropertyPartialAverageTextId)
                                    .arg(average)
                                    .arg(bitrateFiles)
                                    .arg(without));
    }
}

void FileInfoDialog::onSelectedTagChanged()
{
    const int current = tagList->currentRow();
    // The disabled list is checked as well as the range, since it holds the notice row instead of
    // a type.
    if (current < 0 || current >= tagsByType.size() || !tagList->isEnabled()) {
        for (QLabel *label : std::as_const(tagInfoValueLabels)) {
            label->setEnabled(false);
            label->setText(text(TagInfoNotStoredTextId));
        }
        return;
    }
    const int tagType = tagsByType.keys().at(current);
    for (int r = 0; r < tagInfoValueLabels.size(); ++r) {
        const int key = tagInfoRows[r].key;
        CommonVariantValue common;
        for (AudioFile *file : std::as_const(files)) {
            const AudioTag *tag = file->tags().value(tagType);
            const TagInfo *info = tag ? tag->tagInfo() : nullptr;
            // A file without this tag or key is passed over and does not make the row mixed: if
            // two of five files have the tag, both at "2.3.0", the row reads "2.3.0".
            if (!info || !info->values.contains(key))
                continue;
            // The formatted texts are compared, not the stored values, so two sizes that read the
            // same count as equal.
            if (common.add(QVariant(tagInfoText(info, tagType, key))))
                break;
        }
        QLabel *label = tagInfoValueLabels.at(r);
        const QVariant &representative = common.representative;
        // No file stores this key. Unlike on the properties page, the row is greyed here, as it
        // also is when the files differ.
        if (isUnsetVariant(representative)) {
            label->setEnabled(false);
            label->setText(text(TagInfoNotStoredTextId));
        } else {
            label->setEnabled(representative.isValid());
            label->setText(representative.isValid() ? representative.toString() : text(MixedValuesTextId));
        }
    }
}
