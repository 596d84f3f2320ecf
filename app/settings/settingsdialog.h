#pragma once

#include <QDomDocument>
#include <QSet>

#include "libgui/dialogs/treeviewdialog.h"

class CommonDialogSettingsPage;
class InternetAccessSettingsPage;
class QAction;
class QPushButton;

// Every user setting, page by page in a tree. Pages build their editors when first shown;
// OK stores the pages that were shown, saves the settings file and has the main window
// apply the settings again; Cancel puts back what the dialog itself changed.
class SettingsDialog : public TreeViewDialog
{
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    void showPage(CommonDialogPage *page, CommonDialogPage::UpdateReason reason) override;
    ValidationResult validate() override;

    InternetAccessSettingsPage *internetAccessPage = nullptr;
    QPushButton *restoreDefaultsButton = nullptr;
    QAction *restorePageDefaultsAction = nullptr;
    QAction *restoreAllDefaultsAction = nullptr;

public Q_SLOTS:
    void onRestorePageDefaults();
    void onRestoreAllDefaults();
    void accept() override;
    void reject() override;

private:
    void createPages();
    QList<CommonDialogPage *> allPages();

    // The user's settings as they were when the dialog opened, and what told the settings
    // file then (empty when there was none).
    QDomDocument m_openingSettings;
    QString m_openingFileStamp;
    // The pages whose keys the dialog changed in the store: restored or stored.
    QSet<CommonDialogSettingsPage *> m_changedPages;
};

// Runs the settings dialog modally over the parent, at the page with that identifier (the
// first page when no page has it); returns the dialog's result.
int runSettingsDialog(QWidget *parent, const QString &pageIdentifier = QString());
