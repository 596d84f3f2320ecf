/*
 * Turns the inherited combo box into a closed list of release types. Free text is ruled out by
 * switching editing off, and a new input starts on the empty entry, meaning no type.
 */
#include "app/tageditors/releasetypetageditorwidget.h"

#include <QComboBox>

#include "libtagging/model/tagitem.h"

ReleaseTypeTagEditorWidget::ReleaseTypeTagEditorWidget(int mode, QWidget *parent)
    : ComboBoxStringTagEditorWidget(TagItemType::ReleaseType, mode, parent)
{
}

QWidget *ReleaseTypeTagEditorWidget::createInputWidget(QWidget *parent)
{
    auto *combo = static_cast<QComboBox *>(ComboBoxStringTagEditorWidget::createInputWidget(parent));
    combo->setEditable(false);
    combo->addItems({QString(), QStringLiteral("album"), QStringLiteral("single"), QStringLiteral("ep"),
                     QStringLiteral("broadcast"), QStringLiteral("other")});
    combo->setCurrentIndex(0);
    return combo;
}
