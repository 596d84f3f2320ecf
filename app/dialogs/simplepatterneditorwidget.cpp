/*
 * Edits a naming pattern as rows of combo boxes, one row for each level, and converts between the
 * boxes and a NamingPattern. m_boxRows and m_boxLayouts run in parallel: the same index in both
 * means the same row. After a choice, a new pattern or a removed row, updateComboBoxes restores
 * the rule that a row ends in exactly one empty box, where the next part can be chosen. pattern()
 * leaves empty boxes out.
 */
#include "app/dialogs/simplepatterneditorwidget.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QToolTip>

#include "app/dialogs/modeldatatypecombobox.h"
#include "app/model/datatypemodel.h"
#include "libgui/icons/icons.h"
#include "libcore/platform/platformidentity.h"
#include "libcore/text/formatting.h"
#include "libcore/text/stringutils.h"
#include "libcore/text/texttable.h"
#include "libgui/layout/layoututil.h"

namespace {

// appendSeparatorBox sets this key and onComboBoxPopupHidden looks for it to take the separator
// back.
const QString separatorKey = QStringLiteral(" - ");

void dropBox(ModelDataTypeComboBox *box)
{
    // The box may be the sender of the signal being handled, so it must not be deleted at once.
    // Hiding it takes it out of sight until the event loop deletes it.
    box->hide();
    box->deleteLater();
}

} // namespace

SimplePatternEditorWidget::SimplePatternEditorWidget(bool multiRow, QWidget *parent)
    : PatternEditorWidget(multiRow, parent)
{
}

SimplePatternEditorWidget::~SimplePatternEditorWidget()
{
    // Frees the lists only; the boxes in them are child widgets and go with their parent.
    qDeleteAll(m_boxRows);
}

// The box has no parent yet: the caller must add it to a row's layout, which gives it one.
ModelDataTypeComboBox *SimplePatternEditorWidget::createComboBox()
{
    auto *box =
        new ModelDataTypeComboBox(allDataTypes(),
                                  DataTypeModel::NoneEntry | DataTypeModel::CharacterEntries
                                      | DataTypeModel::DataTypeSnippets | DataTypeModel::SpecialVariables,
                                  nullptr);
    // activated comes from a user's choice only, so setCurrentKey in setPattern or
    // appendSeparatorBox does not run the handler.
    connect(box, qOverload<int>(&QComboBox::activated), this,
            &SimplePatternEditorWidget::onComboBoxItemActivated);
    connect(box, &ExtComboBox::popupHidden, this, &SimplePatternEditorWidget::onComboBoxPopupHidden);
    return box;
}

QWidget *SimplePatternEditorWidget::createRowEditor(QBoxLayout *mainLayout, QBoxLayout *sideLayout)
{
    Q_UNUSED(sideLayout)
    QBoxLayout *boxLayout = mainLayout;
    // Only the first row gets the hint. Its boxes go into an inner layout, so that boxes added
    // later stay in front of the icon and text.
    if (!m_hintIconLabel && !m_hintTextLabel) {
        auto *layout = new QHBoxLayout;
        mainLayout->addLayout(layout);
        boxLayout = layout;
        m_hintIconLabel = createIconLabel(loadIcon(QStringLiteral("left")), defaultIconSize(), nullptr);
        mainLayout->addWidget(m_hintIconLabel);
        m_hintTextLabel = new QLabel(upperCaseFirst(textForId(PatternChooseDataTypeTextId)));
        mainLayout->addWidget(m_hintTextLabel);
    }
    ModelDataTypeComboBox *box = createComboBox();
    boxLayout->addWidget(box);
    // The list is owned by m_boxRows and freed in removeRowEditor or the destructor. Its layout
    // must be appended before updateComboBoxes runs, which looks it up by the same index.
    m_boxRows.append(new QList<ModelDataTypeComboBox *>{box});
    m_boxLayouts.append(boxLayout);
    updateComboBoxes();
    return box;
}

void SimplePatternEditorWidget::updateComboBoxes()
{
    conceal(true);
    for (int r = 0; r < m_boxRows.size(); ++r) {
        QList<ModelDataTypeComboBox *> &boxes = *m_boxRows.at(r);
        bool hadFocus = false;
        // Goes back from the box before the last and stops at a chosen one: [A, empty, empty]
        // becomes [A, empty], while the gap in [A, empty, B, empty] stays. Going backwards,
        // removeAt does not shift the boxes still to be visited.
        for (int i = int(boxes.size()) - 2; i >= 0; --i) {
            ModelDataTypeComboBox *box = boxes.at(i);
            if (!box->currentKey().isEmpty())
                break;
            // Asked before dropBox, because a hidden box loses the focus. The row's last box takes
            // it over below.
            hadFocus = hadFocus || box->hasFocus();
            dropBox(box);
            boxes.removeAt(i);
        }
        if (boxes.isEmpty() || !boxes.last()->currentKey().isEmpty()) {
            ModelDataTypeComboBox *box = createComboBox();
            m_boxLayouts.at(r)->addWidget(box);
            boxes.append(box);
        }
        for (ModelDataTypeComboBox *box : boxes) {
            // With a base of 30, an icon 16 wide and text 50 wide the box gets 96; with neither
            // icon nor text it gets 30 + 10 = 40.
            int width = platformId() == 1 ? 45 : 30;
            const QIcon icon = box->itemIcon(box->currentIndex());
            if (box->currentIndex() >= 0 && !icon.isNull())
                width += box->iconSize().width();
            width += qMax(10, box->fontMetrics().horizontalAdvance(box->currentText()));
            box->setFixedWidth(width);
        }
        if (hadFocus)
            boxes.last()->setFocus(Qt::OtherFocusReason);
    }
    if (m_hintIconLabel && m_hintTextLabel) {
        // One row with one box means that nothing is chosen yet, as a chosen box always has the
        // empty one after it here.
        const bool show = m_boxRows.size() == 1 && m_boxRows.first()->size() == 1;
        m_hintIconLabel->setVisible(show);
        m_hintTextLabel->setVisible(show);
    }
    conceal(false);
}

// Gives -1 for a box that is not the last of its row, so choices made further left add no
// separator.
int SimplePatternEditorWidget::rowOfLastBox(QObject *box) const
{
    for (int r = 0; r < m_boxRows.size(); ++r) {
        if (!m_boxRows.at(r)->isEmpty() && m_boxRows.at(r)->last() == box)
            return r;
    }
    return -1;
}

int SimplePatternEditorWidget::appendSeparatorBox()
{
    // sender() is set only while a slot runs for a signal. Called in any other way, this finds no
    // box and returns -1.
    auto *box = qobject_cast<ModelDataTypeComboBox *>(sender());
    const int row = box ? rowOfLastBox(box) : -1;
    if (row < 0 || alphanumericKey(box->currentKey()).isEmpty())
        return -1;
    ModelDataTypeComboBox *separator = createComboBox();
    separator->setCurrentKey(separatorKey);
    m_boxLayouts.at(row)->addWidget(separator);
    m_boxRows.at(row)->append(separator);
    return row;
}

void SimplePatternEditorWidget::onComboBoxItemActivated()
{
    // The separator must come before the update, which would add an empty box and so make the
    // sender no longer the last. [A] becomes [A, " - "], then [A, " - ", empty], and the popup
    // opens on the third box.
    const int row = appendSeparatorBox();
    updateComboBoxes();
    if (row >= 0) {
        // Lets the new box be laid out before its popup opens. Other handlers may run meanwhile
        // and change the rows, hence the checks that follow.
        QCoreApplication::processEvents();
        if (row < m_boxRows.size() && !m_boxRows.at(row)->isEmpty())
            m_boxRows.at(row)->last()->showPopup();
    }
    Q_EMIT patternChanged();
}

void SimplePatternEditorWidget::onComboBoxPopupHidden()
{
    auto *box = qobject_cast<ModelDataTypeComboBox *>(sender());
    const int row = box ? rowOfLastBox(box) : -1;
    if (row < 0)
        return;
    QList<ModelDataTypeComboBox *> &boxes = *m_boxRows.at(row);
    // Acts only if the last box is still empty and follows a separator: [A, " - ", empty] becomes
    // [A, empty]. The empty box stays last, so no update is needed.
    if (boxes.size() < 2 || !box->currentKey().isEmpty()
        || boxes.at(boxes.size() - 2)->currentKey() != separatorKey)
        return;
    ModelDataTypeComboBox *separator = boxes.takeAt(boxes.size() - 2);
    dropBox(separator);
    Q_EMIT patternChanged();
}

bool SimplePatternEditorWidget::validate()
{
    if (m_boxRows.isEmpty())
        return true;
    // Only the last row is checked. More than one box there means that something was chosen, since
    // a single box is the empty one.
    const QList<ModelDataTypeComboBox *> &boxes = *m_boxRows.last();
    if (boxes.size() > 1)
        return true;
    if (boxes.size() == 1) {
        ModelDataTypeComboBox *box = boxes.first();
        box->setFocus(Qt::OtherFocusReason);
        QToolTip::showText(box->mapToGlobal(QPoint(0, 0)),
                           upperCaseFirst(textForId(PatternChooseDataTypeTextId)), box);
    }
    return false;
}

// Rows without a choice give no level, so there may be fewer levels than rows: [A, " - ", empty]
// and [empty] give one level of two parts.
NamingPattern SimplePatternEditorWidget::pattern() const
{
    NamingPattern result;
    result.isSimple = true;
    for (const QList<ModelDataTypeComboBox *> *boxes : m_boxRows) {
        QStringList level;
        for (const ModelDataTypeComboBox *box : *boxes) {
            const QString key = box->currentKey();
            if (!key.isEmpty())
                level.append(key);
        }
        if (!level.isEmpty())
            result.levels.append(level);
    }
    return result;
}

void SimplePatternEditorWidget::setPattern(const NamingPattern &pattern)
{
    {
        // Silences the steps in between. The inner block ends before the emit below, so listeners
        // hear of the new pattern once.
        const QSignalBlocker blocker(this);
        setRowCount(int(pattern.levels.size()));
        // A single-row editor shows the first level only.
        for (int i = 0; i < m_boxRows.size() && i < pattern.levels.size(); ++i) {
            const QStringList &parts = pattern.levels.at(i);
            QList<ModelDataTypeComboBox *> &boxes = *m_boxRows.at(i);
            // One box more than there are parts, for the empty one at the end: 3 parts need 4
            // boxes.
            while (boxes.size() < parts.size() + 1) {
                ModelDataTypeComboBox *box = createComboBox();
                m_boxLayouts.at(i)->addWidget(box);
                boxes.append(box);
            }
            for (int j = 0; j < parts.size(); ++j)
                boxes.at(j)->setCurrentKey(parts.at(j));
        }
        updateComboBoxes();
    }
    Q_EMIT patternChanged();
}

void SimplePatternEditorWidget::removeRowEditor(int index)
{
    if (index >= 0) {
        if (index == 0) {
            // They go with the row's widgets.
            m_hintIconLabel = nullptr;
            // Both must be null for createRowEditor to build a new hint with the next row.
            m_hintTextLabel = nullptr;
        }
        // The list and the layout entry go at the same index, which keeps the two lists parallel.
        if (index < m_boxRows.size())
            delete m_boxRows.takeAt(index);
        if (index < m_boxLayouts.size())
            m_boxLayouts.removeAt(index);
    }
    updateComboBoxes();
}
