/*
 * Narrows the inherited combo box to a fixed list of release statuses. With editing off, the list
 * is the only way to enter a value, and a new input starts on the empty entry.
 */
#include "app/tageditors/releasestatustageditorwidget.h"

#include <QComboBox>

#include "libtagging/model/tagitem.h"

ReleaseStatusTagEditorWidget::ReleaseStatusTagEditorWidget(int mode, QWidget *parent)
    : ComboBoxStringTagEditorWidget(TagItemType::ReleaseStatus, mode, parent)
{
}

QWidget *ReleaseStatusTagEditorWidget::createInputWidget(QWidget *parent)
{
    auto *combo = static_cast<QComboBox *>(ComboBoxStringTagEditorWidget::createInputWidget(parent));
    combo->setEditable(false);
    combo->addItems({QString(), QStringLiteral("official"), QStringLiteral("promotion"),
                     QStringLiteral("bootleg"), QStringLiteral("pseudo-release")});
    combo->setCurrentIndex(0);
    return combo;
}
