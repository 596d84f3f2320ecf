/*
 * Binds an editor to its settings key, fixed for its lifetime.
 */
#include "libgui/settings/settingeditorwidget.h"

SettingEditorWidget::SettingEditorWidget(const QString &key, QWidget *parent)
    : QWidget(parent),
      m_key(key)
{
}
