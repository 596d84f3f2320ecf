/*
 * Lets the user pick a new size for the pictures of an artwork row and recodes them to it. The
 * constructor measures the row (the largest width and height, and whether the sizes agree), and
 * these facts steer which inputs and labels show, how the two inputs follow each other and which
 * rule targetSize() applies. On accept(), choice() copies the widgets into plain values, and
 * recodeRowImages() runs a function holding that copy in worker threads, where widgets must not be
 * touched. While updating is set, inputValueChanged() leaves the other input alone.
 */
#include "app/artwork/artworkresizedialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/artwork/artworkrecoding.h"
#include "app/artwork/artworktageditorwidget.h"
#include "app/artwork/artworktextids.h"
#include "libcore/text/counttext.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/text/wordsplitting.h"
#include "libgui/icons/icons.h"
#include "libgui/numbers/extspinbox.h"

namespace {

QString label(quint32 textId)
{
    return upperCaseFirst(textForId(textId));
}

// The inputs' upper bound; larger images raise it so that their own size can be kept.
constexpr int MaximumInput = 4096;

} // namespace

ArtworkResizeDialog::ArtworkResizeDialog(ArtworkTagEditorWidget *editor, Qt::WindowFlags flags)
    : CommonDialog(editor, flags),
      m_editor(editor)
{
    const ArtworkRowState *state = editor->currentRowState();
    int count = 0;
    if (state) {
        for (const CodedImage &image : state->images) {
            if (image.isEmpty())
                continue;
            ++count;
            maxWidth = qMax(maxWidth, image.width);
            maxHeight = qMax(maxHeight, image.height);
        }
        sameSize = state->uniform.at(ArtworkProperty::Width) && state->uniform.at(ArtworkProperty::Height);
    }

    static const QIcon icon = loadIcon(QStringLiteral("resizeImage"));
    setWindowIcon(icon);
    setWindowTitle(label(ArtworkResizeTitleTextId));
    setSizeFixed(true);
    auto *content = new QVBoxLayout;
    setContentLayout(content);

    auto *modeLine = new QHBoxLayout;
    content->addLayout(modeLine);
    // The buttons take the place of %1, so a translation decides what stands before and after
    // them. The text must hold %1: the slots use both buttons without a null check.
    for (const QString &element : splitAtPlaceholders(upperCaseFirst(textForId(ArtworkResizeModeTextId)))) {
        if (element == QLatin1String("%1")) {
            absoluteButton = new QRadioButton(textForId(ArtworkAbsoluteTextId));
            // Checked before it is connected, because the slot uses labels and inputs that do not
            // exist yet.
            absoluteButton->setChecked(true);
            relativeButton = new QRadioButton(textForId(ArtworkRelativeTextId));
            modeLine->addWidget(absoluteButton);
            modeLine->addWidget(relativeButton);
            modeLine->addStretch();
            connect(absoluteButton, &QRadioButton::toggled, this, &ArtworkResizeDialog::resizeModeChanged);
            connect(relativeButton, &QRadioButton::toggled, this, &ArtworkResizeDialog::resizeModeChanged);
        } else {
            modeLine->addWidget(new QLabel(element));
        }
    }
    shrinkOnlyBox = new QCheckBox(label(ArtworkShrinkOnlyTextId));
    shrinkOnlyBox->setChecked(true);
    keepAspectRatioBox = new QCheckBox(label(ArtworkKeepAspectRatioTextId));
    keepAspectRatioBox->setChecked(true);
    keepAspectRatioBox->setMinimumWidth(shrinkOnlyBox->sizeHint().width());
    content->addWidget(shrinkOnlyBox);
    content->addWidget(keepAspectRatioBox);
    connect(keepAspectRatioBox, &QCheckBox::stateChanged, this, &ArtworkResizeDialog::resizeModeChanged);

    auto *grid = new QGridLayout;
    content->addLayout(grid);
    widthLabel = new QLabel;
    heightLabel = new QLabel;
    widthInput = new ExtSpinBox;
    heightInput = new ExtSpinBox;
    // Sizes start at 1: an image of no pixels encodes to nothing, which would delete it.
    widthInput->setRange(1, qMax(MaximumInput, maxWidth));
    heightInput->setRange(1, qMax(MaximumInput, maxHeight));
    grid->addWidget(widthLabel, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(widthInput, 0, 1);
    grid->addWidget(heightLabel, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(heightInput, 1, 1);
    connect(widthInput, &QSpinBox::valueChanged, this, &ArtworkResizeDialog::inputValueChanged);
    connect(heightInput, &QSpinBox::valueChanged, this, &ArtworkResizeDialog::inputValueChanged);

    if (state && count < state->images.size()) {
        countMessage = textForCount(state->images.size(), ArtworkCountOneTextId, ArtworkCountTextId);
        argInt(countMessage, count);
        argInt(countMessage, int(state->images.size()));
        countMessage = upperCaseFirst(countMessage);
    }
    resizeModeChanged();
    updateDialogGui();
}

void ArtworkResizeDialog::resizeModeChanged()
{
    // The constructor calls this directly, so sender() is null there and the inputs are filled as
    // on a change of mode.
    const bool fromAspectBox = sender() == keepAspectRatioBox;
    if (absoluteButton->isChecked()) {
        shrinkOnlyBox->setVisible(!sameSize);
        if (keepAspectRatioBox->isChecked() && !sameSize) {
            widthLabel->setText(label(ArtworkMaxWidthTextId));
            heightLabel->setText(label(ArtworkMaxHeightTextId));
        } else {
            widthLabel->setText(label(ArtworkWidthTextId));
            heightLabel->setText(label(ArtworkHeightTextId));
        }
        if (fromAspectBox) {
            // The width stays and the height follows: with pictures of 800 x 600 and a width of
            // 400, it becomes 400 * 600 / 800 = 300.
            if (keepAspectRatioBox->isChecked() && sameSize && maxWidth > 0) {
                updating = true;
                heightInput->setValue(widthInput->value() * maxHeight / maxWidth);
                updating = false;
            }
        } else {
            updating = true;
            widthInput->setValue(maxWidth);
            heightInput->setValue(maxHeight);
            updating = false;
        }
        heightLabel->show();
        heightInput->show();
    } else if (relativeButton->isChecked()) {
        shrinkOnlyBox->hide();
        if (keepAspectRatioBox->isChecked()) {
            widthLabel->setText(label(ArtworkPercentTextId));
            heightLabel->hide();
            heightInput->hide();
        } else {
            widthLabel->setText(label(ArtworkWidthPercentTextId));
            heightLabel->setText(label(ArtworkHeightPercentTextId));
            heightLabel->show();
            heightInput->show();
        }
        // 100 percent is the neutral start: targetSize() then returns the old size and accept()
        // leaves the picture alone.
        if (!fromAspectBox) {
            updating = true;
            widthInput->setValue(100);
            heightInput->setValue(100);
            updating = false;
        } else if (!keepAspectRatioBox->isChecked()) {
            // No guard is needed, since inputValueChanged() does not link the inputs in relative
            // mode.
            heightInput->setValue(widthInput->value());
        }
    }
    updateDialogGui();
}

void ArtworkResizeDialog::inputValueChanged()
{
    // The inputs are linked only where the pictures share one size, since mixed sizes have no
    // common ratio to follow.
    if (!updating && absoluteButton->isChecked() && keepAspectRatioBox->isChecked() && sameSize
        && maxWidth > 0 && maxHeight > 0) {
        // Without the flag, rounding would bounce back: for 800 x 600, a width of 333 gives a
        // height of 249, which would turn the width into 332.
        updating = true;
        if (sender() == widthInput)
            heightInput->setValue(widthInput->value() * maxHeight / maxWidth);
        else if (sender() == heightInput)
            widthInput->setValue(heightInput->value() * maxWidth / maxHeight);
        updating = false;
    }
    updateDialogGui();
}

ValidationResult ArtworkResizeDialog::validate()
{
    ValidationResult result;
    if (!countMessage.isEmpty())
        result.messages.append(ValidationMessage(Info, countMessage));
    return result;
}

ArtworkResizeDialog::Choice ArtworkResizeDialog::choice() const
{
    // The order must match the fields of Choice; swapped booleans would still compile.
    return {absoluteButton->isChecked(),
            relativeButton->isChecked(),
            sameSize,
            keepAspectRatioBox->isChecked(),
            shrinkOnlyBox->isChecked(),
            widthInput->value(),
            heightInput->value()};
}

QSize ArtworkResizeDialog::targetSize(const QSize &size) const
{
    return targetSize(choice(), size);
}

// Static and fed by values alone, so that the worker threads can call it.
QSize ArtworkResizeDialog::targetSize(const Choice &choice, const QSize &size)
{
    int w = size.width();
    int h = size.height();
    if (choice.absolute) {
        if (choice.sameSize) {
            w = choice.width;
            h = choice.height;
        } else if (choice.keepAspectRatio) {
            // One side over its limit is enough to scale, and the result fits both limits: for
            // limits of 400 x 400, 800 x 600 becomes 400 x 300, while 300 x 200 stays as it is
            // with shrinkOnly.
            if (!choice.shrinkOnly || w > choice.width || h > choice.height) {
                const QSize scaled = QSize(w, h).scaled(choice.width, choice.height, Qt::KeepAspectRatio);
                w = scaled.width();
                h = scaled.height();
            }
        } else if (choice.shrinkOnly) {
            // Each side is cut by itself, so for the same limits 800 x 300 becomes 400 x 300 and
            // the ratio changes.
            w = qMin(w, choice.width);
            h = qMin(h, choice.height);
        } else {
            w = choice.width;
            h = choice.height;
        }
    } else if (choice.relative) {
        const int widthPercent = choice.width;
        const int heightPercent = choice.keepAspectRatio ? choice.width : choice.height;
        // The product is formed in 64 bits, and the division drops the fraction: 33 percent of 50
        // pixels is 16.
        w = int(qint64(widthPercent) * w / 100);
        h = int(qint64(heightPercent) * h / 100);
    }
    // A small percentage of a small image would round to nothing.
    return QSize(qMax(1, w), qMax(1, h));
}

// Closes the dialog once the recode has run, even if some pictures failed: recodeRowImages()
// returns their count, and a count of 0 is a value too, while a cancel returns none.
void ArtworkResizeDialog::accept()
{
    ArtworkRowState *state = m_editor->currentRowState();
    if (!state) {
        QDialog::accept();
        return;
    }
    const Choice chosen = choice();
    const auto resize = [chosen](const CodedImage &image, const CodedImage &loaded) -> ArtworkRecodeResult {
        // A picture whose size cannot be read cannot be resized.
        if (image.width <= 0 || image.height <= 0)
            return {std::nullopt, undecodableReason(image)};
        // The size is that of the current picture, while the pixels come from the loaded one where
        // it decodes: 800 x 600 halved twice ends at 200 x 150, made from the 800 x 600 pixels.
        const QSize size(image.width, image.height);
        const QSize target = targetSize(chosen, size);
        // Neither a picture nor a reason: the bytes stay untouched instead of going through
        // another encoding.
        if (target == size)
            return {};
        // Each picture keeps its format and quality.
        if (const QString reason = unwritableReason(image.format); !reason.isEmpty())
            return {std::nullopt, reason};
        const QImage pixels = recodedPixels(image, loaded, target);
        if (pixels.isNull())
            return {std::nullopt, undecodableReason(loaded.isEmpty() ? image : loaded)};
        CodedImage result = image;
        result.encode(pixels);
        if (result.isEmpty())
            return {std::nullopt, textForId(ArtworkEncodeFailedTextId).arg(image.format)};
        return {result, QString()};
    };
    // Canceled: the choice stays for another try.
    if (recodeRowImages(*state, m_editor->files(), resize, label(ArtworkResizingTextId), this))
        QDialog::accept();
}
