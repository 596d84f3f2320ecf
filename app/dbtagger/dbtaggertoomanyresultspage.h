#pragma once

#include "libgui/dialogs/commondialogpage.h"

// A dead end of the search: a message and the way Back.
class DbTaggerTooManyResultsPage : public CommonDialogPage
{
    Q_OBJECT
public:
    explicit DbTaggerTooManyResultsPage(QWidget *parent = nullptr);
};
