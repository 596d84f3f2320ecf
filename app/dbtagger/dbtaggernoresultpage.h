#pragma once

#include "libgui/dialogs/commondialogpage.h"

// A dead end of the search: a message and the way Back.
class DbTaggerNoResultPage : public CommonDialogPage
{
    Q_OBJECT
public:
    explicit DbTaggerNoResultPage(QWidget *parent = nullptr);
};
