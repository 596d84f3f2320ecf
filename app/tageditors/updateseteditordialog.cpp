/*
 * Lets the user edit the name and the ticked data types of an UpdateSet that belongs to the
 * caller. The constructor copies the set into a line edit and a checkable tree, and from then on
 * the user works on the widgets alone. Each change of name or selection triggers updateDialogGui.
 * accept() checks the input once more and only then copies the widgets back into the set, so
 * cancelling needs no undo.
 */
#include "app/tageditors/updateseteditordialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/dialogs/modeldatatypetreeview.h"
#include "app/identification/updateset.h"
#include "app/model/datatypemodel.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/icons/icons.h"

namespace {
constexpr int SectionSpacing = 14;
constexpr int MinimumTreeSize = 500;
} // namespace

UpdateSetEditorDialog::UpdateSetEditorDialog(UpdateSet *set, QWidget *parent, Qt::WindowFlags flags)
    : CommonDialog(parent, flags),
      editedSet(set)
{
    static const QIcon icon = loadIcon(QStringLiteral("editTag"));
    setWindowIcon(icon);
    setWindowTitle(upperCaseFirst(textForId(UpdateSetEditorTitleTextId)));

    auto *layout = new QVBoxLayout;
    auto *nameLabel = new QLabel(upperCaseFirst(textForId(UpdateSetNameLabelTextId)));
    layout->addWidget(nameLabel);
    // A null set is allowed: the name starts empty, the tree gets no set, and accept() later
    // closes without writing anything.
    nameEdit = new ExtLineEdit(set ? set->name : QString());
    nameLabel->setBuddy(nameEdit);
    layout->addWidget(nameEdit);
    layout->addSpacing(SectionSpacing);
    auto *typesLabel = new QLabel(upperCaseFirst(textForId(UpdateSetDataTypesLabelTextId)));
    typesLabel->setWordWrap(true);
    layout->addWidget(typesLabel);
    dataTypeTree =
        new ModelDataTypeTreeView(ModelDataTypeTreeView::Checkable | ModelDataTypeTreeView::MergeModeBoxes,
                                  DataTypeModel::NonTextualItemTypes, nullptr);
    dataTypeTree->setMinimumSize(MinimumTreeSize, MinimumTreeSize);
    // The tree is given the tag item types first, so that setUpdateSet finds the entries it has to
    // mark.
    dataTypeTree->setDataTypes(dataTypesOfCategories({ModelDataType::CategoryTagItem}));
    if (set)
        dataTypeTree->setUpdateSet(*set);
    layout->addWidget(dataTypeTree, 1);
    setContentLayout(layout);

    connect(nameEdit, &QLineEdit::textChanged, this, &UpdateSetEditorDialog::updateDialogGui);
    connect(dataTypeTree, &ModelDataTypeTreeView::selectionChanged, this,
            &UpdateSetEditorDialog::updateDialogGui);
    nameEdit->setFocus(Qt::OtherFocusReason);
    // Comes last because validate() reads both nameEdit and dataTypeTree, which have to exist by
    // then.
    updateDialogGui();
}

QSize UpdateSetEditorDialog::sizeHint() const
{
    return {1000, 1200};
}

// Both checks always run, so an empty name and an empty selection are reported together. A name of
// nothing but spaces counts as empty.
ValidationResult UpdateSetEditorDialog::validate()
{
    ValidationResult result;
    if (nameEdit->text().trimmed().isEmpty())
        result.messages.append({Error, upperCaseFirst(textForId(UpdateSetNameMissingTextId))});
    if (dataTypeTree->selectedDataTypes().isEmpty())
        result.messages.append({Error, upperCaseFirst(textForId(UpdateSetNoDataTypeTextId))});
    result.valid = result.messages.isEmpty();
    return result;
}

void UpdateSetEditorDialog::accept()
{
    // This is a public slot and can be called directly, so it does not rely on a button having
    // been disabled.
    if (!validate().valid)
        return;
    if (editedSet) {
        editedSet->name = nameEdit->text();
        // Only the name and the data types are taken over; other fields of the temporary set from
        // the tree are dropped. The name is stored as typed, with outer spaces, since trimming
        // serves the check alone.
        editedSet->dataTypes = dataTypeTree->toUpdateSet().dataTypes;
    }
    QDialog::accept();
}
