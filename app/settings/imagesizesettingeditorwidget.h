#pragma once

#include "libgui/settings/settingeditorwidget.h"

class ExtRadioButton;
class ExtSpinBox;

// A square image size in pixels: three usual sizes or one of the user's between 16 and 2048.
class ImageSizeSettingEditorWidget : public SettingEditorWidget
{
    Q_OBJECT
public:
    explicit ImageSizeSettingEditorWidget(const QString &key, QWidget *parent = nullptr);

    void load() override;
    void store() override;
    int shownValue() const;

    ExtRadioButton *size250Button;
    ExtRadioButton *size500Button;
    ExtRadioButton *size1000Button;
    ExtRadioButton *customSizeButton;
    ExtSpinBox *customSizeSpinBox;

private Q_SLOTS:
    void updateGui();
};
