/*
 * Edits one image quality number through two radio buttons and a slider. load() turns the stored
 * text into a button choice and a slider position, shownValue() turns these back into one number,
 * and store() writes it under the widget's key. The constructor, load() and a click on either
 * button end in updateGui(), which matches the slider to the choice.
 */
#include "app/settings/imagequalitysettingeditorwidget.h"

#include <QVBoxLayout>

#include "app/settings/settingstextids.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/buttons/wordwrappedbutton.h"
#include "libgui/layout/layoututil.h"
#include "libgui/numbers/sliderselector.h"

ImageQualitySettingEditorWidget::ImageQualitySettingEditorWidget(const QString &key, QWidget *parent)
    : SettingEditorWidget(key, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    keepQualityButton = new ExtRadioButton(upperCaseFirst(textForId(ImageQualityKeepTextId)), this);
    setQualityButton = new ExtRadioButton(upperCaseFirst(textForId(ImageQualitySetTextId)), this);
    qualitySelector = new SliderSelector(this);
    qualitySelector->setRange(0, 100);
    qualitySelector->setLabels(upperCaseFirst(textForId(ImageQualityLowTextId)),
                               upperCaseFirst(textForId(ImageQualityHighTextId)));
    qualitySelector->setContentsMargins(radioButtonIndent());
    for (ExtRadioButton *button : {keepQualityButton, setQualityButton}) {
        layout->addWidget(button);
        // setChecked() does not emit clicked, so code that checks a button itself has to call
        // updateGui() afterwards, as the constructor and load() do.
        connect(button, &QAbstractButton::clicked, this, &ImageQualitySettingEditorWidget::updateGui);
    }
    layout->addWidget(qualitySelector);
    keepQualityButton->setChecked(true);
    updateGui();
}

void ImageQualitySettingEditorWidget::load()
{
    // Text that is no number reads as 0, not -1, so it selects the second button with the slider
    // at 0.
    const int value = SettingsStore::value(key()).trimmed().toInt(nullptr, 10);
    if (value == -1) {
        keepQualityButton->setChecked(true);
    } else {
        setQualityButton->setChecked(true);
        qualitySelector->setValue(value);
    }
    updateGui();
}

int ImageQualitySettingEditorWidget::shownValue() const
{
    // The hidden slider keeps its position but does not count: with 80 on it and the first button
    // checked, the result is -1.
    return keepQualityButton->isChecked() ? -1 : qualitySelector->value();
}

void ImageQualitySettingEditorWidget::store()
{
    SettingsStore::setValue(key(), QString::number(shownValue()));
}

void ImageQualitySettingEditorWidget::updateGui()
{
    // Hidden rather than disabled, so that keeping the quality shows no number at all.
    qualitySelector->setVisible(setQualityButton->isChecked());
}
