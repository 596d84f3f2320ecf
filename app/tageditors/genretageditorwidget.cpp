/*
 * Builds the genre input by filling the inherited combo box with the sorted ID3v1 genre names.
 */
#include "app/tageditors/genretageditorwidget.h"

#include <QComboBox>

#include "libtagging/id3/id3v1tagio.h"
#include "libtagging/model/tagitem.h"

GenreTagEditorWidget::GenreTagEditorWidget(int mode, QWidget *parent)
    : ComboBoxStringTagEditorWidget(TagItemType::Genre, mode, parent)
{
}

QWidget *GenreTagEditorWidget::createInputWidget(QWidget *parent)
{
    auto *combo = static_cast<QComboBox *>(ComboBoxStringTagEditorWidget::createInputWidget(parent));
    combo->addItems(Id3v1TagIo::sortedGenreNames());
    // Clears the selection that filling an empty combo box can make, so no genre appears chosen.
    combo->setCurrentIndex(-1);
    return combo;
}
