/*
 * Lets the user put together one rule for choosing between duplicates and hands it back in the
 * public condition member. The constructor builds the widgets and ends with updateGui, which runs
 * again after a user picks a data type or clicks a direction and derives the visible state from
 * those two choices. Two static tables drive this: one fills the combo box and selects the value
 * editor, the other supplies the unit label. On confirmation, accept checks the input, copies the
 * widget state into condition and closes the dialog; until then condition keeps its earlier
 * content.
 */
#include "app/library/duplicateresolutionconditioneditordialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/dialogs/modeldatatypecombobox.h"
#include "app/model/datatypemodel.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/util/partialdatetime.h"
#include "libgui/edits/datetimeeditor.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libgui/numbers/bytesizeeditor.h"
#include "libgui/numbers/extspinbox.h"

namespace {

constexpr ModelDataType tagItem(int id)
{
    return ModelDataType(ModelDataType::CategoryTagItem, id);
}

// The type table marks byte counts as plain Int like the other numbers, so the meta type alone
// cannot pick the byte size editor. A byte count added to the table must be added here too, or it
// gets the spin box.
bool isByteSizeType(const ModelDataType &type)
{
    return type == ModelDataType(FileProperty::fileSize) || type == ModelDataType(AudioProperty::audioSize)
        || type == ModelDataType(AudioProperty::audioMetaDataSize);
}

} // namespace

const QList<QPair<ModelDataType, int>> &conditionValueTypes()
{
    // Built once, on the first call, and kept for the life of the program, so callers may hold the
    // returned reference and compare iterators from separate calls.
    static const QList<QPair<ModelDataType, int>> types = [] {
        const int none = QMetaType::UnknownType;
        const int date = qMetaTypeId<PartialDateTime>();
        const int number = QMetaType::Int;
        return QList<QPair<ModelDataType, int>>{
            {tagItem(16), none},  // artwork
            {tagItem(37), date},  // encodingDate
            {tagItem(71), date},  // originalReleaseDate
            {tagItem(87), none},  // rating
            {tagItem(88), date},  // recordingDate
            {tagItem(94), date},  // releaseDate
            {tagItem(103), date}, // taggingDate
            {ModelDataType(FileProperty::fileSize), number},
            {ModelDataType(FileProperty::fileDateCreated), date},
            {ModelDataType(FileProperty::fileDateModified), date},
            {ModelDataType(AudioProperty::audioChannels), number},
            {ModelDataType(AudioProperty::audioBitrate), number},
            {ModelDataType(AudioProperty::audioSampleRate), number},
            {ModelDataType(AudioProperty::audioSampleSize), number},
            {ModelDataType(AudioProperty::playDuration), number},
            {ModelDataType(AudioProperty::audioSize), number},
            {ModelDataType(AudioProperty::audioMetaDataSize), number},
        };
    }();
    return types;
}

// A type without an entry, such as audioChannels, simply gets no unit label.
const QHash<ModelDataType, quint32> &conditionValueUnits()
{
    static const QHash<ModelDataType, quint32> units{
        {ModelDataType(AudioProperty::audioBitrate), BitrateConditionUnitTextId},
        {ModelDataType(AudioProperty::audioSampleRate), SampleRateConditionUnitTextId},
        {ModelDataType(AudioProperty::audioSampleSize), SampleSizeConditionUnitTextId},
        {ModelDataType(AudioProperty::playDuration), DurationConditionUnitTextId},
    };
    return units;
}

DuplicateResolutionConditionEditorDialog::DuplicateResolutionConditionEditorDialog(QWidget *parent,
                                                                                   Qt::WindowFlags flags)
    : CommonDialog(parent, flags),
      condition(ModelDataType(), DuplicateResolutionCondition::PreferLowest, QVariant(0))
{
    static const QIcon icon = loadIcon(QStringLiteral("add"));
    setWindowIcon(icon);
    setWindowTitle(upperCaseFirst(textForId(ConditionEditorTitleTextId)));
    setSizeFixed(true);

    auto *content = new QVBoxLayout;
    content->setAlignment(Qt::AlignTop);
    setContentLayout(content);

    QList<ModelDataType> types;
    for (const auto &entry : conditionValueTypes())
        types.append(entry.first);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(upperCaseFirst(textForId(ConditionDataTypeLabelTextId))));
    dataTypeComboBox =
        new ModelDataTypeComboBox(types, DataTypeModel::NoneEntry | DataTypeModel::NonTextualItemTypes, this);
    dataTypeComboBox->setMinimumWidth(300);
    // activated reports choices made by the user, not changes made by code: setting the combo box
    // from outside leaves the buttons and editor as they were.
    connect(dataTypeComboBox, qOverload<int>(&QComboBox::activated), this,
            &DuplicateResolutionConditionEditorDialog::updateGui);
    typeRow->addWidget(dataTypeComboBox, 1);
    content->addLayout(typeRow);
    content->addSpacing(20);

    lowestButton = new QRadioButton(this);
    // The buttons share a parent and so exclude each other. Starting with one checked means accept
    // finds a direction even if the user touches none.
    lowestButton->setChecked(true);
    highestButton = new QRadioButton(this);
    closestButton = new QRadioButton(this);
    for (QRadioButton *button : {lowestButton, highestButton, closestButton}) {
        // clicked is not emitted by setChecked, so updateGui can change the selection itself
        // without calling itself again.
        connect(button, &QRadioButton::clicked, this, &DuplicateResolutionConditionEditorDialog::updateGui);
        content->addWidget(button);
    }

    auto *valueRow = new QHBoxLayout;
    valueRow->setAlignment(Qt::AlignLeft);
    valueRow->setContentsMargins(radioButtonIndent());
    valueEditorStack = new QStackedWidget(this);
    valueEditorStack->setFixedWidth(200);
    valueSpinBox = new ExtSpinBox(valueEditorStack);
    // The upper end is the largest 32-bit signed int, the most that value() can return.
    valueSpinBox->setRange(0, 2147483647);
    valueByteSizeEditor = new ByteSizeEditor(valueEditorStack);
    valueDateTimeEditor = new DateTimeEditor(valueEditorStack);
    valueEditorStack->addWidget(valueSpinBox);
    valueEditorStack->addWidget(valueByteSizeEditor);
    valueEditorStack->addWidget(valueDateTimeEditor);
    unitLabel = new QLabel(this);
    valueRow->addWidget(valueEditorStack);
    valueRow->addWidget(unitLabel);
    content->addLayout(valueRow);

    // Must come last: it uses all the widgets created above, and the radio buttons have no text
    // until it has run.
    updateGui();
}

// Recomputes everything from the current choices. For playDuration the table gives Int, so all
// three directions appear, with the spin box and a unit; for artwork it gives UnknownType, so
// "closest", the editor and the unit are hidden.
void DuplicateResolutionConditionEditorDialog::updateGui()
{
    const ModelDataType type = dataTypeComboBox->currentDataType();
    // Stays unknown for a type not in the table, which then offers no "closest".
    int valueType = QMetaType::UnknownType;
    for (const auto &entry : conditionValueTypes()) {
        if (entry.first == type)
            valueType = entry.second;
    }

    const QString name = dataTypeDisplayName(type);
    // Passing both texts to one arg call replaces them in a single pass, so a "%2" inside a
    // display name would not be taken for a placeholder.
    const QString pattern = textForId(ConditionDescriptionTextId);
    lowestButton->setText(upperCaseFirst(pattern.arg(name, textForId(PreferLowestTextId))));
    highestButton->setText(upperCaseFirst(pattern.arg(name, textForId(PreferHighestTextId))));
    closestButton->setText(upperCaseFirst(pattern.arg(name, textForId(PreferClosestTextId))));

    const bool noType = type.category == ModelDataType::CategoryNone;
    lowestButton->setVisible(!noType);
    highestButton->setVisible(!noType);
    const bool noClosest = noType || valueType == QMetaType::UnknownType;
    closestButton->setVisible(!noClosest);
    // A hidden button stays checked, and accept would then store "closest" for a type that has no
    // value. This has to precede the isChecked test that enables the editor.
    if (noClosest && closestButton->isChecked())
        lowestButton->setChecked(true);

    valueEditorStack->setVisible(!noClosest);
    valueEditorStack->setEnabled(closestButton->isChecked());
    // The cast gives both branches a common pointer type. With an unknown value type the previous
    // page stays current, which does no harm because "closest" is unchecked by then.
    if (valueType == QMetaType::Int)
        valueEditorStack->setCurrentWidget(isByteSizeType(type) ? static_cast<QWidget *>(valueByteSizeEditor)
                                                                : valueSpinBox);
    else if (valueType == qMetaTypeId<PartialDateTime>())
        valueEditorStack->setCurrentWidget(valueDateTimeEditor);
    else
        valueEditorStack->setEnabled(false);

    // The iterator may be the end, so it is dereferenced only when hasUnit holds.
    const auto unit = conditionValueUnits().constFind(type);
    const bool hasUnit = !noClosest && unit != conditionValueUnits().constEnd();
    unitLabel->setVisible(hasUnit);
    unitLabel->setText(hasUnit ? textForId(*unit) : QString());

    updateDialogGui();
}

ValidationResult DuplicateResolutionConditionEditorDialog::validate()
{
    ValidationResult result;
    // The pointer is null until the constructor has created the combo box; a call before that
    // reports no problem.
    if (dataTypeComboBox && dataTypeComboBox->currentDataType().category == ModelDataType::CategoryNone)
        result.messages.append(ValidationMessage(Info, upperCaseFirst(textForId(ConditionNoDataTypeTextId))));
    // Any message blocks acceptance, even one of Info severity.
    result.valid = result.messages.isEmpty();
    return result;
}

// Both early returns leave the dialog open and condition unchanged. A refused date matters only
// while "closest" is checked and the date page is current, so one left on another page does not
// block.
void DuplicateResolutionConditionEditorDialog::accept()
{
    // The button may still be reachable (Enter) while a data type is missing.
    if (!validate().valid)
        return;
    // A date that does not exist is no value to prefer: the field says why and keeps it.
    if (closestButton->isChecked() && valueEditorStack->currentWidget() == valueDateTimeEditor
        && valueDateTimeEditor->isRefused()) {
        valueDateTimeEditor->setFocus(Qt::OtherFocusReason);
        valueDateTimeEditor->showRefusal();
        return;
    }
    // Starting from the defaults puts preferredValue back to 0, so a value from an earlier
    // acceptance cannot survive a switch to lowest or highest.
    condition = DuplicateResolutionCondition(ModelDataType(), DuplicateResolutionCondition::PreferLowest,
                                             QVariant(0));
    condition.dataType = dataTypeComboBox->currentDataType();
    if (lowestButton->isChecked())
        condition.type = DuplicateResolutionCondition::PreferLowest;
    else if (highestButton->isChecked())
        condition.type = DuplicateResolutionCondition::PreferHighest;
    else if (closestButton->isChecked())
        condition.type = DuplicateResolutionCondition::PreferClosest;
    // The current page, chosen by updateGui, tells which editor holds the value. "Closest" with
    // playDuration and 180 in the spin box gives type 2 and preferredValue 180.
    if (condition.type == DuplicateResolutionCondition::PreferClosest) {
        QWidget *editor = valueEditorStack->currentWidget();
        if (editor == valueSpinBox)
            condition.preferredValue = valueSpinBox->value();
        else if (editor == valueByteSizeEditor)
            condition.preferredValue = valueByteSizeEditor->value();
        else if (editor == valueDateTimeEditor)
            condition.preferredValue = QVariant::fromValue(valueDateTimeEditor->value());
    }
    // Ends exec() with Accepted, after which the caller reads condition, so it must be complete by
    // here.
    QDialog::accept();
}
