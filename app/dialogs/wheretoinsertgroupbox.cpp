/*
 * Builds a group of radio buttons for an insertion point and converts the checked one into a
 * code-point index. The constructor stores each row's widgets, updateGui() ties each spin box to
 * its own button, and position() reads the widgets directly, so nothing has to be kept in step
 * with them.
 */
#include "app/dialogs/wheretoinsertgroupbox.h"

#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/optionrow.h"
#include "libcore/text/codepointstring.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/numbers/extspinbox.h"

WhereToInsertGroupBox::WhereToInsertGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
    setTitle(upperCaseFirst(textForId(WhereToInsertTitleTextId)));
    auto *layout = new QVBoxLayout(this);
    QList<ExtSpinBox *> spinBoxes;
    startButton = createOptionRow(layout, upperCaseFirst(textForId(InsertAtStartTextId)), spinBoxes);
    startButton->setChecked(true);
    afterFromStartButton =
        createOptionRow(layout, upperCaseFirst(textForId(InsertAfterFromStartTextId)), spinBoxes);
    // Null when the row has no spin box; updateGui() and position() both allow for that.
    fromStartSpinBox = spinBoxes.value(0);
    beforeFromEndButton =
        createOptionRow(layout, upperCaseFirst(textForId(InsertBeforeFromEndTextId)), spinBoxes);
    fromEndSpinBox = spinBoxes.value(0);
    endButton = createOptionRow(layout, upperCaseFirst(textForId(InsertAtEndTextId)), spinBoxes);
    updateGui();
}

WhereToInsertGroupBox::~WhereToInsertGroupBox() = default;

void WhereToInsertGroupBox::updateGui()
{
    if (fromStartSpinBox)
        fromStartSpinBox->setEnabled(afterFromStartButton->isChecked());
    if (fromEndSpinBox)
        fromEndSpinBox->setEnabled(beforeFromEndButton->isChecked());
}

int WhereToInsertGroupBox::position(const QString &text) const
{
    const int n = codePointLength(text);
    // A count beyond the text inserts at its end; without a spin box the count is taken as 0.
    if (afterFromStartButton->isChecked())
        return fromStartSpinBox ? qMin(fromStartSpinBox->value(), n) : 0;
    // With 10 code points and a count of 3 the position is 7. A count above the length gives 0, a
    // missing spin box the end.
    if (beforeFromEndButton->isChecked())
        return fromEndSpinBox ? qMax(0, n - fromEndSpinBox->value()) : n;
    if (endButton->isChecked())
        return n;
    return 0;
}
