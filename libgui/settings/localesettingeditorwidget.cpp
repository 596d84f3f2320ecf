/*
 * Ties a locale combo box to a setting that holds a language tag. load() finds the entry whose
 * user data equals the tag, and locale() turns the entry's data back into a QLocale for store().
 */
#include "libgui/settings/localesettingeditorwidget.h"

#include <QVBoxLayout>

#include "libcore/settings/settingsstore.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/layout/layoututil.h"

LocaleSettingEditorWidget::LocaleSettingEditorWidget(const QString &key, QWidget *parent)
    : SettingEditorWidget(key, parent)
{
    comboBox = new LocaleComboBox();
    connect(comboBox, &QComboBox::currentIndexChanged, this, &SettingEditorWidget::valueChanged);
    setLayout(wrapInLayout(comboBox));
}

QLocale LocaleSettingEditorWidget::locale() const
{
    const int index = comboBox->inputIndex();
    return QLocale(index < 0 ? QString() : comboBox->itemData(index, Qt::UserRole).toString());
}

void LocaleSettingEditorWidget::load()
{
    const QString text = SettingsStore::value(key()).trimmed();
    // No locale at all: QLocale would read the empty text as C, whose name is "en".
    if (text.isEmpty()) {
        comboBox->setCurrentIndex(-1);
        // Text typed into the box stays when the index is already -1, so it is cleared separately.
        comboBox->setEditText(QString());
        return;
    }
    // Going through QLocale brings other spellings to the same form: de_AT becomes de-AT. A tag
    // that is not in the box gives -1, which means no selection.
    comboBox->setCurrentIndex(comboBox->findData(QLocale(text).bcp47Name(), Qt::UserRole));
}

void LocaleSettingEditorWidget::store()
{
    const QLocale chosen = locale();
    QLocale c(QLocale::C, QLocale::AnyTerritory);
    // Comparing locales also compares their number options, so these are made equal first and only
    // the locale itself decides.
    c.setNumberOptions(chosen.numberOptions());
    SettingsStore::setValue(key(), chosen == c ? QString() : chosen.bcp47Name());
}
