/*
 * Presents the properties of the editor's current row in a grid and takes edits of picture type
 * and description. updateGui() copies the row state into the widgets and readInputValues() copies
 * the two inputs back. The uniform flag of a property steers both directions: when the files
 * differ, the input is disabled and an edit button offers to make the value common, which an undo
 * button reverses. Those buttons change flag and value in the row state first and then call
 * updateGui(), so the widgets follow the state.
 */
#include "app/artwork/artworkdetailswidget.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "app/artwork/artworktageditorwidget.h"
#include "app/artwork/artworktextids.h"
#include "libcore/io/paths.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/icons/icons.h"
#include "libtagging/model/artworktagitem.h"

namespace {

QString label(quint32 textId)
{
    return upperCaseFirst(textForId(textId));
}

QLabel *titleLabel(quint32 textId)
{
    auto *title = new QLabel(label(textId));
    title->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return title;
}

} // namespace

ArtworkDetailsWidget::ArtworkDetailsWidget(ArtworkTagEditorWidget *editor, QWidget *parent)
    : QWidget(parent),
      m_editor(editor)
{
    setupGui();
}

QSize ArtworkDetailsWidget::sizeHint() const
{
    // The width is constant, so a long path or description does not change the hint; the height
    // follows the layout.
    return QSize(350, QWidget::sizeHint().height());
}

// Null without an editor or a current row. The methods here that use it return early in that case.
ArtworkRowState *ArtworkDetailsWidget::currentRowState() const
{
    return m_editor ? m_editor->currentRowState() : nullptr;
}

// The order of the calls matters, because the helpers derive the grid row from the rows filled so
// far: addEditButtons() uses the last row and addValueRow() starts a new one.
void ArtworkDetailsWidget::setupGui()
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    grid->addWidget(titleLabel(ArtworkPictureTypeTextId), 0, 0);
    typeCombo = new ExtComboBox;
    typeCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The type number travels as item data, so the order shown is independent of the numbers.
    // updateGui() finds the entry by that data and readInputValues() reads it back.
    for (int type : ArtworkTagItem::pictureTypeOrder())
        typeCombo->addItem(upperCaseFirst(ArtworkTagItem::pictureTypeName(type)), type);
    grid->addWidget(typeCombo, 0, 1, Qt::AlignVCenter);
    addEditButtons(grid, 2, &typeEditButton, &typeUndoButton);
    // Edit and undo share one slot because it toggles the flag, and at most one of the two buttons
    // is visible at a time.
    connect(typeEditButton, &QToolButton::clicked, this, &ArtworkDetailsWidget::onTypeUniformStateChanged);
    connect(typeUndoButton, &QToolButton::clicked, this, &ArtworkDetailsWidget::onTypeUniformStateChanged);

    grid->addWidget(titleLabel(ArtworkDescriptionTextId), 1, 0);
    descriptionEdit = new ExtLineEdit;
    grid->addWidget(descriptionEdit, 1, 1, Qt::AlignVCenter);
    addEditButtons(grid, 2, &descriptionEditButton, &descriptionUndoButton);
    connect(descriptionEditButton, &QToolButton::clicked, this,
            &ArtworkDetailsWidget::onDescriptionUniformStateChanged);
    connect(descriptionUndoButton, &QToolButton::clicked, this,
            &ArtworkDetailsWidget::onDescriptionUniformStateChanged);

    widthLabel = addValueRow(grid, ArtworkWidthTextId);
    heightLabel = addValueRow(grid, ArtworkHeightTextId);
    byteSizeLabel = addValueRow(grid, ArtworkByteSizeTextId);
    linkedFileLabel = addValueRow(grid, ArtworkLinkedFileTextId);
    formatLabel = addValueRow(grid, ArtworkFormatTextId);
    qualityLabel = addValueRow(grid, ArtworkQualityTextId);
    // Reserves room for one button and the empty label beside it, so the column keeps its width
    // when both buttons are hidden and the inputs do not jump.
    grid->setColumnMinimumWidth(2, typeEditButton->sizeHint().width() + QLabel().sizeHint().width());
}

void ArtworkDetailsWidget::addEditButtons(QGridLayout *grid, int column, QToolButton **edit,
                                          QToolButton **undo)
{
    // The row of the widget added last, so the title or input of a row has to be in the grid
    // before this is called.
    const int row = grid->rowCount() - 1;
    auto *box = new QHBoxLayout;
    box->setSpacing(0);
    *edit = new QToolButton;
    (*edit)->setIcon(loadIcon(QStringLiteral("edit")));
    (*edit)->setToolTip(label(ArtworkEditTextId));
    *undo = new QToolButton;
    (*undo)->setIcon(loadIcon(QStringLiteral("undo")));
    (*undo)->setToolTip(label(ArtworkUndoTextId));
    box->addWidget(*edit);
    box->addWidget(*undo);
    box->addWidget(new QLabel);
    grid->addLayout(box, row, column, Qt::AlignLeft | Qt::AlignVCenter);
    // Keeps the row at button height while both buttons are hidden.
    grid->setRowMinimumHeight(row, qMax((*edit)->sizeHint().height(), (*undo)->sizeHint().height()));
}

QLabel *ArtworkDetailsWidget::addValueRow(QGridLayout *grid, quint32 titleId)
{
    // The count is also the index of the next free row: with rows 0 and 1 filled, the width goes
    // into row 2.
    const int row = grid->rowCount();
    grid->addWidget(titleLabel(titleId), row, 0);
    auto *value = new QLabel;
    // Paths and other values are shown literally, even if they contain characters that look like
    // markup.
    value->setTextFormat(Qt::PlainText);
    value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(value, row, 1);
    return value;
}

void ArtworkDetailsWidget::updateGui()
{
    const ArtworkRowState *state = currentRowState();
    if (!state)
        return;
    const bool typeUniform = state->uniform.at(ArtworkProperty::PictureType);
    TagEditorWidget::setInputWidgetEnabled(typeCombo, typeUniform);
    typeEditButton->setVisible(!typeUniform);
    // Undo is offered only for a type that differed between the files at first and has been made
    // common since. One that was common from the start shows neither button.
    typeUndoButton->setVisible(typeUniform && !state->initiallyUniform.at(ArtworkProperty::PictureType));
    // A type that is not in the list gives index -1 and so an empty selection; readInputValues()
    // then leaves the stored type alone.
    if (typeUniform)
        typeCombo->setCurrentIndex(
            typeCombo->findData(state->values.at(ArtworkProperty::PictureType).toInt()));

    const bool descriptionUniform = state->uniform.at(ArtworkProperty::Description);
    TagEditorWidget::setInputWidgetEnabled(descriptionEdit, descriptionUniform);
    descriptionEditButton->setVisible(!descriptionUniform);
    descriptionUndoButton->setVisible(descriptionUniform
                                      && !state->initiallyUniform.at(ArtworkProperty::Description));
    if (descriptionUniform)
        descriptionEdit->setText(state->values.at(ArtworkProperty::Description).toString());

    // Fills one read-only value. The text function runs only for a uniform property, so it never
    // has to deal with the value of a mixed one.
    auto show = [state](QLabel *valueLabel, int property,
                        const std::function<QString(const QVariant &)> &text) {
        const bool uniform = state->uniform.at(property);
        TagEditorWidget::setInputWidgetEnabled(valueLabel, uniform);
        if (uniform)
            valueLabel->setText(text(state->values.at(property)));
    };
    auto pixels = [](const QVariant &value) {
        if (value.toInt() <= 0)
            return QString(); // a picture that does not decode
        QString text = textForId(ArtworkPixelsTextId);
        return upperCaseFirst(argInt(text, value.toInt()));
    };
    show(widthLabel, ArtworkProperty::Width, pixels);
    show(heightLabel, ArtworkProperty::Height, pixels);
    show(byteSizeLabel, ArtworkProperty::ByteSize,
         [](const QVariant &value) { return upperCaseFirst(formatByteSize(value.toLongLong(), true)); });
    // An empty path means that the picture is stored in the tag itself.
    show(linkedFileLabel, ArtworkProperty::LinkedFile, [](const QVariant &value) {
        const QString path = value.toString();
        return path.isEmpty() ? label(ArtworkInTagTextId) : visiblePath(path);
    });
    show(formatLabel, ArtworkProperty::Format, [](const QVariant &value) { return value.toString(); });
    // -1 is the default quality and is shown as a word; 85 is shown as "85 %".
    show(qualityLabel, ArtworkProperty::Quality, [](const QVariant &value) {
        const int quality = value.toInt();
        return quality == -1 ? label(ArtworkDefaultQualityTextId)
                             : QString::number(quality) + QStringLiteral(" %");
    });
}

// Writes into the row that is current at the time of the call, so it has to run before another row
// becomes current. Mixed properties are skipped; otherwise the content of a disabled input would
// replace them.
void ArtworkDetailsWidget::readInputValues()
{
    ArtworkRowState *state = currentRowState();
    if (!state)
        return;
    if (state->uniform.at(ArtworkProperty::PictureType) && typeCombo->currentIndex() >= 0)
        state->values[ArtworkProperty::PictureType] = typeCombo->currentData();
    if (state->uniform.at(ArtworkProperty::Description))
        state->values[ArtworkProperty::Description] = descriptionEdit->text();
}

// Toggles between a common type and the files' differing types. A common type starts as front
// cover; going back stores an invalid value, since a mixed property has no single one.
void ArtworkDetailsWidget::onTypeUniformStateChanged()
{
    ArtworkRowState *state = currentRowState();
    if (!state)
        return;
    const bool uniform = !state->uniform.at(ArtworkProperty::PictureType);
    state->uniform[ArtworkProperty::PictureType] = uniform;
    state->values[ArtworkProperty::PictureType] =
        uniform ? QVariant(int(ArtworkTagItem::FrontCover)) : QVariant();
    // Has to come before the focus is set, because it enables the combo box and a disabled widget
    // does not take the focus.
    updateGui();
    if (uniform)
        typeCombo->setFocus(Qt::OtherFocusReason);
}

void ArtworkDetailsWidget::onDescriptionUniformStateChanged()
{
    ArtworkRowState *state = currentRowState();
    if (!state)
        return;
    const bool uniform = !state->uniform.at(ArtworkProperty::Description);
    state->uniform[ArtworkProperty::Description] = uniform;
    // A common description starts as an empty string, which is a valid value, unlike the invalid
    // one that goes with a mixed property.
    state->values[ArtworkProperty::Description] = uniform ? QVariant(QString()) : QVariant();
    updateGui();
    if (uniform)
        descriptionEdit->setFocus(Qt::OtherFocusReason);
}
