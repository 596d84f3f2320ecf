#include "app/settings/taggingformatssettingeditorwidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "app/settings/settingstextids.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/itemviews/extitemdelegate.h"
#include "libgui/layout/layoututil.h"
#include "libgui/tables/exttablewidget.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/taggingsettings.h"

namespace {

constexpr int FirstTagType = 2; // Id3v1; the combined view and plain tags have no column
constexpr int LastTagType = 10; // Aiff
constexpr int MaxFileType = 16;
constexpr int UnregisteredFileType = 15;
constexpr int HeaderLineWidth = 50;

struct Mode {
    const char *icon;
    quint32 textId;
};

constexpr Mode Modes[] = {
    {"check", WriteModeTextId},
    {"tag", KeepModeTextId},
    {"remove", RemoveModeTextId},
};

bool isEnabledCell(const QTableWidgetItem *item)
{
    return item && item->flags().testFlag(Qt::ItemIsEnabled);
}

QString modeText(int mode)
{
    return upperCaseFirst(textForId(Modes[mode].textId));
}

QLabel *legendLabel(int mode)
{
    QString text = QStringLiteral("= %1");
    argInPlace(text, modeText(mode));
    return new QLabel(text);
}

} // namespace

TaggingFormatsSettingEditorWidget::TaggingFormatsSettingEditorWidget(const QString &key, QWidget *parent)
    : SettingEditorWidget(key, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table = new ExtTableWidget(this);
    layout->addWidget(table);
    setupTable();
    auto *legend = new QHBoxLayout();
    for (int mode = 0; mode < 3; ++mode) {
        legend->addWidget(
            createIconLabel(loadIcon(QLatin1String(Modes[mode].icon)), defaultIconSize(), this));
        legend->addWidget(legendLabel(mode));
        if (mode < 2)
            legend->addStretch();
    }
    layout->addLayout(legend);
}

void TaggingFormatsSettingEditorWidget::setupTable()
{
    table->setFocusPolicy(Qt::NoFocus);
    auto *delegate = new ExtItemDelegate(table);
    delegate->decorationPosition = QStyleOptionViewItem::Top;
    delegate->decorationAlignment = Qt::AlignCenter;
    table->setItemDelegate(delegate);

    QStringList rowLabels;
    for (int id = 1; id <= MaxFileType; ++id) {
        if (id == UnregisteredFileType)
            continue;
        fileTypes.append(id);
        rowLabels.append(upperCaseFirst(FileType::typeName(id)));
    }
    table->setRowCount(int(fileTypes.size()));
    table->setVerticalHeaderLabels(rowLabels);
    table->verticalHeader()->show();

    QStringList columnLabels;
    const QFontMetrics metrics(table->horizontalHeader()->font());
    for (int tagType = FirstTagType; tagType <= LastTagType; ++tagType) {
        tagTypes.append(tagType);
        QString label = wrapText(upperCaseFirst(AudioTag::tagTypeName(tagType)), metrics, HeaderLineWidth);
        // At most two lines: the last breaks go back to spaces.
        while (label.count(QLatin1Char('\n')) >= 2)
            label[label.lastIndexOf(QLatin1Char('\n'))] = QLatin1Char(' ');
        columnLabels.append(label);
    }
    table->setColumnCount(int(tagTypes.size()));
    table->setHorizontalHeaderLabels(columnLabels);
    QHeaderView *header = table->horizontalHeader();
    header->show();
    header->setMinimumSectionSize(70);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setStretchLastSection(false);
    fitViewColumnsToContents(table);

    const QBrush greyed(table->palette().color(QPalette::Disabled, QPalette::Base), Qt::SolidPattern);
    for (int row = 0; row < fileTypes.size(); ++row) {
        QList<int> carried;
        for (const TagTypeOption &option : FileType::defaultTagTypeOptions(fileTypes.at(row)))
            carried.append(option.tagType);
        for (int column = 0; column < tagTypes.size(); ++column) {
            auto *item = new QTableWidgetItem();
            table->setItem(row, column, item);
            if (carried.contains(tagTypes.at(column))) {
                item->setFlags(Qt::ItemIsEnabled);
                setCellMode(item, TagTypeMode::Keep);
            } else {
                item->setFlags(Qt::NoItemFlags);
                item->setBackground(greyed);
            }
        }
    }
    connect(table, &QTableWidget::itemClicked, this, &TaggingFormatsSettingEditorWidget::onItemClicked);
}

int TaggingFormatsSettingEditorWidget::cellMode(const QTableWidgetItem *item)
{
    if (!isEnabledCell(item))
        return TagTypeMode::Keep;
    return item->data(Qt::UserRole).toInt();
}

void TaggingFormatsSettingEditorWidget::setCellMode(QTableWidgetItem *item, int mode)
{
    if (!isEnabledCell(item))
        return;
    item->setData(Qt::UserRole, mode);
    // A mode this editor never writes keeps the look it had.
    if (mode < 0 || mode > 2)
        return;
    item->setData(Qt::DecorationRole, loadIcon(QLatin1String(Modes[mode].icon)));
    item->setToolTip(modeText(mode));
}

QTableWidgetItem *TaggingFormatsSettingEditorWidget::cell(int fileType, int tagType) const
{
    const int row = int(fileTypes.indexOf(fileType));
    const int column = int(tagTypes.indexOf(tagType));
    if (row < 0 || column < 0)
        return nullptr;
    return table->item(row, column);
}

void TaggingFormatsSettingEditorWidget::onItemClicked(QTableWidgetItem *item)
{
    if (!isEnabledCell(item))
        return;
    const int mode = cellMode(item);
    if (mode < 0 || mode > 2)
        return;
    setCellMode(item, (mode + 1) % 3);
    Q_EMIT valueChanged();
}

void TaggingFormatsSettingEditorWidget::load()
{
    const TaggingSettings::TagTypeOptions options = TaggingSettings::loadWrittenTagTypes(key());
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        for (const TagTypeOption &option : it.value())
            setCellMode(cell(it.key(), option.tagType), option.mode);
    }
    Q_EMIT valueChanged();
}

void TaggingFormatsSettingEditorWidget::store()
{
    TaggingSettings::TagTypeOptions options;
    for (int row = 0; row < fileTypes.size(); ++row) {
        for (int column = 0; column < tagTypes.size(); ++column) {
            const QTableWidgetItem *item = table->item(row, column);
            if (isEnabledCell(item))
                options[fileTypes.at(row)].append(TagTypeOption{tagTypes.at(column), cellMode(item)});
        }
    }
    TaggingSettings::saveWrittenTagTypes(options, key());
}
