#pragma once

#include "app/tageditors/multilinestringtageditorwidget.h"

// The licence text stored in the tag; always edited in the multi-line box.
class LicenseTagEditorWidget : public MultiLineStringTagEditorWidget
{
    Q_OBJECT
public:
    explicit LicenseTagEditorWidget(int mode, QWidget *parent = nullptr);
};
