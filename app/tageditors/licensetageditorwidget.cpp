/*
 * Binds the inherited multi-line text editor to the licence field.
 */
#include "app/tageditors/licensetageditorwidget.h"

#include "libtagging/model/tagitem.h"

LicenseTagEditorWidget::LicenseTagEditorWidget(int mode, QWidget *parent)
    : MultiLineStringTagEditorWidget(TagItemType::License, mode, parent)
{
}
