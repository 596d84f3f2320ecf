/*
 * Extends the string combo box editor with a fixed list of media names, added to each input the
 * base class creates.
 */
#include "app/tageditors/mediatypetageditorwidget.h"

#include <QComboBox>

#include "libtagging/model/tagitem.h"

MediaTypeTagEditorWidget::MediaTypeTagEditorWidget(int mode, QWidget *parent)
    : ComboBoxStringTagEditorWidget(TagItemType::MediaType, mode, parent)
{
}

QWidget *MediaTypeTagEditorWidget::createInputWidget(QWidget *parent)
{
    // The cast is unchecked, so the base class must go on returning a QComboBox here.
    auto *combo = static_cast<QComboBox *>(ComboBoxStringTagEditorWidget::createInputWidget(parent));
    combo->addItems({QStringLiteral("Digital media"), QStringLiteral("Analog media"), QStringLiteral("CD"),
                     QStringLiteral("Laserdisc"), QStringLiteral("Vinyl"), QStringLiteral("MiniDisc"),
                     QStringLiteral("Digital Audio Tape"), QStringLiteral("Digital Compact Cassette"),
                     QStringLiteral("DVD"), QStringLiteral("Television"), QStringLiteral("Video"),
                     QStringLiteral("Radio"), QStringLiteral("Telephone"), QStringLiteral("Cassette"),
                     QStringLiteral("Reel")});
    // Adding items to an empty combo box selects the first one; without this reset a new row would
    // show "Digital media" as its value.
    combo->setCurrentIndex(-1);
    return combo;
}
