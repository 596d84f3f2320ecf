#pragma once

#include <QList>
#include <QWidget>

#include "app/identification/updateset.h"
#include "app/model/modeldatatype.h"

class ModelDataTypeTreeView;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedLayout;

enum UpdateSetSelectorTextId : quint32 {
    UpdateSetSelectorStoredTextId = 0xA5A2C6F7u,
    UpdateSetSelectorCustomTextId = 0xCDE58DD5u,
    UpdateSetSelectorConfigureTextId = 0xF77DF98Bu,
    UpdateSetSelectorSelectAllTextId = 0xB0461F71u,
    UpdateSetSelectorUnselectAllTextId = 0xC759FC96u,
};

// Chooses one update set: a stored set from a list (the default set first), or a custom
// selection of data types checked in a tree. The list follows the stored sets each time the
// widget is shown and after the sets were configured through its link.
class UpdateSetSelectorWidget : public QWidget
{
    Q_OBJECT
public:
    // The view options go to the custom tree with its check boxes added; the model options
    // to the data type model it builds.
    UpdateSetSelectorWidget(int viewOptions, int modelOptions, QWidget *parent = nullptr);

    // The data types the custom tree offers.
    void setDataTypes(const QList<ModelDataType> &dataTypes);
    // The stored set of the current row (the default set when that set is gone), the custom
    // selection as an unstored set, or an empty unstored set when no row is current.
    UpdateSet updateSet() const;
    // Shows the choice stored under the key, or writes the current one there.
    void loadSetting(const QString &key);
    void storeSetting(const QString &key) const;
    // Reloads the stored sets, keeping the current set when it still exists.
    void refreshSets();

    bool isCustomShown() const;
    QRadioButton *storedSetRadioButton() const { return storedButton; }
    QRadioButton *customRadioButton() const { return customButton; }
    QListWidget *setListWidget() const { return setList; }
    ModelDataTypeTreeView *customTreeView() const { return customTree; }
    QLabel *configureLabel() const { return configureLink; }
    QPushButton *selectAllButton() const { return selectAll; }
    QPushButton *unselectAllButton() const { return unselectAll; }

Q_SIGNALS:
    // The chosen set may have changed.
    void selectionChanged();

public Q_SLOTS:
    void onRadioButtonClicked();
    void onConfigureLinkClicked();
    void onSelectAllButtonClicked();
    void onUnselectAllButtonClicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QStackedLayout *stack;
    QRadioButton *storedButton;
    QRadioButton *customButton;
    QListWidget *setList;
    ModelDataTypeTreeView *customTree;
    QLabel *configureLink;
    QPushButton *selectAll;
    QPushButton *unselectAll;
};
