#pragma once

#include <QStringList>

#include "libgui/settings/settingeditorwidget.h"

class QListWidget;
class QToolButton;

// An ordered list of file-name suffixes under an indexed key, shown as "*.suffix". Suffixes
// are kept as typed (trimmed): no dot or wildcard is added or taken away.
class FileSuffixSettingEditorWidget : public SettingEditorWidget
{
    Q_OBJECT
public:
    explicit FileSuffixSettingEditorWidget(const QString &key, QWidget *parent = nullptr);

    void load() override;
    void store() override;
    QStringList suffixes() const { return m_suffixes; }
    // Adds the trimmed suffix; false for a blank one.
    bool addSuffix(const QString &suffix);

    QListWidget *listWidget;
    QToolButton *addButton;
    QToolButton *removeButton;

public Q_SLOTS:
    void updateGui();
    void onAddButtonClicked();
    void onRemoveButtonClicked();

private:
    QStringList m_suffixes;
};
