/*
 * Edits one image size through three fixed choices and a spin box for other sizes. load() matches
 * the stored number against the fixed sizes and falls back to the custom button, shownValue()
 * makes the reverse step, and store() writes its result under the widget's key. updateGui() has to
 * follow each change of the checked button, because it decides whether the spin box takes input.
 */
#include "app/settings/imagesizesettingeditorwidget.h"

#include <QVBoxLayout>

#include "app/settings/settingstextids.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/buttons/wordwrappedbutton.h"
#include "libgui/layout/layoututil.h"
#include "libgui/numbers/extspinbox.h"

ImageSizeSettingEditorWidget::ImageSizeSettingEditorWidget(const QString &key, QWidget *parent)
    : SettingEditorWidget(key, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    size250Button = new ExtRadioButton(upperCaseFirst(textForId(ImageSize250TextId)), this);
    size500Button = new ExtRadioButton(upperCaseFirst(textForId(ImageSize500TextId)), this);
    size1000Button = new ExtRadioButton(upperCaseFirst(textForId(ImageSize1000TextId)), this);
    customSizeButton = new ExtRadioButton(upperCaseFirst(textForId(ImageSizeCustomTextId)), this);
    // The container carries the indent that lines the spin box up with the button texts; the
    // stretch after the box takes up the spare width, so the box is not pulled across the row.
    auto *spinBoxContainer = new QWidget(this);
    spinBoxContainer->setContentsMargins(radioButtonIndent());
    auto *spinBoxLayout = new QHBoxLayout(spinBoxContainer);
    spinBoxLayout->setContentsMargins(0, 0, 0, 0);
    customSizeSpinBox = new ExtSpinBox(spinBoxContainer);
    customSizeSpinBox->setRange(16, 2048);
    customSizeSpinBox->setValue(500);
    customSizeSpinBox->setSuffix(QLatin1Char(' ') + textForId(ImageSizePixelsTextId));
    spinBoxLayout->addWidget(customSizeSpinBox);
    spinBoxLayout->addStretch();
    for (ExtRadioButton *button : {size250Button, size500Button, size1000Button, customSizeButton}) {
        layout->addWidget(button);
        connect(button, &QAbstractButton::clicked, this, &ImageSizeSettingEditorWidget::updateGui);
    }
    layout->addWidget(spinBoxContainer);
    size500Button->setChecked(true);
    updateGui();
}

void ImageSizeSettingEditorWidget::load()
{
    // Text that is no number reads as 0, which the spin box raises to its minimum.
    const int value = SettingsStore::value(key()).trimmed().toInt(nullptr, 10);
    // A stored 700 matches none of the fixed sizes, so it checks the custom button and appears in
    // the spin box. A custom 500 comes back as the fixed 500 button, since both are stored as the
    // same number.
    if (value == 250)
        size250Button->setChecked(true);
    else if (value == 500)
        size500Button->setChecked(true);
    else if (value == 1000)
        size1000Button->setChecked(true);
    else
        customSizeButton->setChecked(true);
    // Set for the fixed sizes as well, so that changing from 250 to the custom size starts at 250.
    // The box limits the number to its range: 3000 becomes 2048, and the next store() writes 2048.
    customSizeSpinBox->setValue(value);
    updateGui();
}

int ImageSizeSettingEditorWidget::shownValue() const
{
    if (size250Button->isChecked())
        return 250;
    if (size500Button->isChecked())
        return 500;
    if (size1000Button->isChecked())
        return 1000;
    // Reached when none of the fixed sizes is checked, so the custom button needs no test of its
    // own.
    return customSizeSpinBox->value();
}

void ImageSizeSettingEditorWidget::store()
{
    SettingsStore::setValue(key(), QString::number(shownValue()));
}

void ImageSizeSettingEditorWidget::updateGui()
{
    // Disabled but still visible, so the number stays readable while a fixed size is chosen.
    customSizeSpinBox->setEnabled(customSizeButton->isChecked());
}
