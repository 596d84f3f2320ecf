#pragma once

#include "libgui/settings/settingeditorwidget.h"

class ExtRadioButton;
class SliderSelector;

// An image encoding quality from 0 to 100, or -1 for the source image's own quality.
class ImageQualitySettingEditorWidget : public SettingEditorWidget
{
    Q_OBJECT
public:
    explicit ImageQualitySettingEditorWidget(const QString &key, QWidget *parent = nullptr);

    void load() override;
    void store() override;
    int shownValue() const;

    ExtRadioButton *keepQualityButton;
    ExtRadioButton *setQualityButton;
    SliderSelector *qualitySelector;

private Q_SLOTS:
    void updateGui();
};
