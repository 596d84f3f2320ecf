#pragma once

#include "libgui/dialogs/commondialogpage.h"

class DbTaggerWizard;
class ExtLineEdit;

// The search page: artist, album and title words, prefilled from the selected files' tags.
class DbTaggerInputPage : public CommonDialogPage
{
    Q_OBJECT
public:
    DbTaggerInputPage(DbTaggerWizard *wizard, QWidget *parent = nullptr);
    ValidationResult validate() override;

    DbTaggerWizard *wizard;
    ExtLineEdit *artistEdit = nullptr;
    ExtLineEdit *releaseEdit = nullptr;
    ExtLineEdit *titleEdit = nullptr;

private:
    QString prefill(int itemType) const;
};
