/*
 * Builds a group of radio buttons, some with spin boxes in their rows, and turns the checked
 * choice into a half-open range of code points. The constructor creates the rows and stores their
 * widgets; updateGui() enables the spin boxes of the checked row alone. Both public queries go
 * through range(), which reads the widgets afresh on each call, so start and end agree as long as
 * the text and widgets stay the same between the two calls.
 */
#include "app/dialogs/whattoremovegroupbox.h"

#include <QRadioButton>
#include <QVBoxLayout>

#include "app/dialogs/optionrow.h"
#include "libcore/text/codepointstring.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/numbers/extspinbox.h"

namespace {
// A row without its spin box counts as 1, so a missing widget still gives a usable range.
int spinValue(const ExtSpinBox *spinBox)
{
    return spinBox ? spinBox->value() : 1;
}
} // namespace

WhatToRemoveGroupBox::WhatToRemoveGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
    setTitle(upperCaseFirst(textForId(WhatToRemoveTitleTextId)));
    auto *layout = new QVBoxLayout(this);
    QList<ExtSpinBox *> spinBoxes;
    allButton = createOptionRow(layout, upperCaseFirst(textForId(RemoveAllTextId)), spinBoxes);
    allButton->setChecked(true);
    firstButton = createOptionRow(layout, upperCaseFirst(textForId(RemoveFirstTextId)), spinBoxes);
    // QList::value() returns null instead of asserting when the row produced no spin box, which is
    // why later code tests these pointers.
    firstSpinBox = spinBoxes.value(0);
    lastButton = createOptionRow(layout, upperCaseFirst(textForId(RemoveLastTextId)), spinBoxes);
    lastSpinBox = spinBoxes.value(0);
    fromStartButton =
        createOptionRow(layout, upperCaseFirst(textForId(RemoveFromStartRangeTextId)), spinBoxes);
    fromStartSpinBox1 = spinBoxes.value(0);
    fromStartSpinBox2 = spinBoxes.value(1);
    fromEndButton = createOptionRow(layout, upperCaseFirst(textForId(RemoveFromEndRangeTextId)), spinBoxes);
    fromEndSpinBox1 = spinBoxes.value(0);
    fromEndSpinBox2 = spinBoxes.value(1);
    updateGui();
}

WhatToRemoveGroupBox::~WhatToRemoveGroupBox() = default;

void WhatToRemoveGroupBox::updateGui()
{
    const auto enable = [](ExtSpinBox *spinBox, bool enabled) {
        if (spinBox)
            spinBox->setEnabled(enabled);
    };
    enable(firstSpinBox, firstButton->isChecked());
    enable(lastSpinBox, lastButton->isChecked());
    enable(fromStartSpinBox1, fromStartButton->isChecked());
    enable(fromStartSpinBox2, fromStartButton->isChecked());
    enable(fromEndSpinBox1, fromEndButton->isChecked());
    enable(fromEndSpinBox2, fromEndButton->isChecked());
}

void WhatToRemoveGroupBox::range(const QString &text, int *start, int *end) const
{
    // 64-bit sums: the spin boxes run up to INT_MAX.
    const qint64 n = codePointLength(text);
    // The whole text is the default and holds when no branch below applies, as with the "all"
    // button.
    qint64 a = 0, b = n;
    if (firstButton->isChecked()) {
        b = qMin<qint64>(spinValue(firstSpinBox), n);
    } else if (lastButton->isChecked()) {
        // The last 3 of 10 code points give [7, 10); a count above the length starts at 0.
        a = qMax<qint64>(0, n - spinValue(lastSpinBox));
    } else if (fromStartButton->isChecked()) {
        const qint64 p1 = spinValue(fromStartSpinBox1), p2 = spinValue(fromStartSpinBox2);
        // Positions 5 and 3 in 10 code points give [2, 5): only the smaller one is lowered by 1,
        // since the end is exclusive. Positions past the end give the empty range [n, n).
        a = qMin(n, qMin(p1, p2) - 1);
        b = qMin(n, qMax(p1, p2));
    } else if (fromEndButton->isChecked()) {
        const qint64 q1 = spinValue(fromEndSpinBox1), q2 = spinValue(fromEndSpinBox2);
        // Positions 2 and 4 from the end of 10 code points give [6, 9). The larger position lies
        // nearer the start, so it sets the start.
        a = qMax<qint64>(0, n - qMax(q1, q2));
        b = qMax<qint64>(0, n + 1 - qMin(q1, q2));
    }
    *start = int(qMin(a, b));
    *end = int(b);
}

int WhatToRemoveGroupBox::rangeStart(const QString &text) const
{
    int start = 0, end = 0;
    range(text, &start, &end);
    return start;
}

int WhatToRemoveGroupBox::rangeEnd(const QString &text) const
{
    int start = 0, end = 0;
    range(text, &start, &end);
    return end;
}
