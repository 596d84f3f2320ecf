/*
 * Builds the input for the file type field: the inherited combo box, filled with a fixed list of
 * codec names and left without a selection.
 */
#include "app/tageditors/filetypetageditorwidget.h"

#include <QComboBox>

#include "libtagging/model/tagitem.h"

FileTypeTagEditorWidget::FileTypeTagEditorWidget(int mode, QWidget *parent)
    : ComboBoxStringTagEditorWidget(TagItemType::FileType, mode, parent)
{
}

QWidget *FileTypeTagEditorWidget::createInputWidget(QWidget *parent)
{
    auto *combo = static_cast<QComboBox *>(ComboBoxStringTagEditorWidget::createInputWidget(parent));
    combo->addItems({QStringLiteral("MP3"), QStringLiteral("MP2"), QStringLiteral("MP1"),
                     QStringLiteral("MPEG"), QStringLiteral("MPEG-2.5"), QStringLiteral("AAC"),
                     QStringLiteral("WMA"), QStringLiteral("Vorbis"), QStringLiteral("Opus"),
                     QStringLiteral("FLAC"), QStringLiteral("PCM")});
    // Adding entries to an empty combo box can select the first one, which would show MP3 before a
    // value is loaded.
    combo->setCurrentIndex(-1);
    return combo;
}
