#pragma once

#include <QHash>
#include <QMetaType>

#include "app/library/duplicateresolutioncondition.h"
#include "libgui/dialogs/commondialog.h"

class ByteSizeEditor;
class DateTimeEditor;
class ExtSpinBox;
class ModelDataTypeComboBox;
class QLabel;
class QRadioButton;
class QStackedWidget;

enum DuplicateResolutionConditionTextId : quint32 {
    ConditionPageTitleTextId = 0x1d8355b1u,
    ConditionPageDescriptionTextId = 0x01a71c76u,
    // %1 data type display name, %2 the direction
    ConditionDescriptionTextId = 0xcc72e9edu,
    PreferLowestTextId = 0xe87573b5u,
    PreferHighestTextId = 0xc4ae2098u,
    // %1 the preferred value
    PreferClosestToValueTextId = 0x386313b0u,
    PreferClosestTextId = 0xc6c85580u,
    // %1 the line number, %2 the description
    ConditionLineTextId = 0xe659e18au,
    ConditionEditorTitleTextId = 0xbc9aea33u,
    ConditionDataTypeLabelTextId = 0x2271e5b4u,
    ConditionNoDataTypeTextId = 0x7ce90cb8u,
    BitrateConditionUnitTextId = 0x567aaa79u,
    SampleRateConditionUnitTextId = 0x89bab9c4u,
    SampleSizeConditionUnitTextId = 0xede0a3fau,
    DurationConditionUnitTextId = 0xe257ff3du,
};

// The data types a condition can compare, in the order the editor offers them, each with
// the meta type of its preferred value (QMetaType::UnknownType when only lowest and highest
// make sense).
const QList<QPair<ModelDataType, int>> &conditionValueTypes();
// The unit text ids shown after a preferred value, by data type.
const QHash<ModelDataType, quint32> &conditionValueUnits();

// Puts one new duplicate resolution condition together: a data type, a direction and, for
// "closest", the preferred value in an editor that suits the data type.
class DuplicateResolutionConditionEditorDialog : public CommonDialog
{
    Q_OBJECT
public:
    explicit DuplicateResolutionConditionEditorDialog(QWidget *parent = nullptr,
                                                      Qt::WindowFlags flags = Qt::WindowFlags());

    ValidationResult validate() override;

    // The result, valid after exec() returned Accepted.
    DuplicateResolutionCondition condition;
    ModelDataTypeComboBox *dataTypeComboBox = nullptr;
    QRadioButton *lowestButton = nullptr;
    QRadioButton *highestButton = nullptr;
    QRadioButton *closestButton = nullptr;
    QStackedWidget *valueEditorStack = nullptr;
    ExtSpinBox *valueSpinBox = nullptr;
    ByteSizeEditor *valueByteSizeEditor = nullptr;
    DateTimeEditor *valueDateTimeEditor = nullptr;
    QLabel *unitLabel = nullptr;

public Q_SLOTS:
    void accept() override;

private Q_SLOTS:
    void updateGui();
};
