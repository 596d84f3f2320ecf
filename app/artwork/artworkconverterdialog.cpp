/*
 * Converts the pictures of a row to another image format or quality. The constructor presets radio
 * buttons and slider from the row state; from then on a click or a slider change runs refresh(),
 * which shows or hides the quality controls and sets the message that validate() hands out.
 * accept() copies the choices into a conversion function and lets recodeRowImages() apply it, and
 * the dialog stays open if that is canceled. The row state may be null, both at construction and
 * in accept(), so its uses are guarded.
 */
#include "app/artwork/artworkconverterdialog.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QImageWriter>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/artwork/artworkrecoding.h"
#include "app/artwork/artworktageditorwidget.h"
#include "app/artwork/artworktextids.h"
#include "libcore/text/counttext.h"
#include "libcore/io/paths.h"
#include "libcore/text/formatting.h"
#include "libcore/text/textmatching.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libgui/numbers/sliderselector.h"
#include "libtagging/model/audiofile.h"

namespace {

QString label(quint32 textId)
{
    return upperCaseFirst(textForId(textId));
}

// Asks Qt's image writer whether the format has a quality option. An empty name, which
// selectedFormat() returns when no format button is checked, counts as having none.
bool supportsQuality(const QString &format)
{
    if (format.isEmpty())
        return false;
    QImageWriter writer;
    writer.setFormat(format.toLatin1());
    return writer.supportsOption(QImageIOHandler::Quality);
}

bool isWritable(const QString &format)
{
    return supportedImageWriterFormats().contains(format, Qt::CaseInsensitive);
}

} // namespace

QStringList ArtworkConverterDialog::offeredFormats()
{
    QStringList formats = preferredImageWriterFormats();
    // GIF is never offered: Qt reads it but has no writer.
    formats.removeIf(
        [](const QString &format) { return format.compare(QLatin1String("GIF"), Qt::CaseInsensitive) == 0; });
    // WebP writing comes from an optional Qt image plugin, so the format is appended only if the
    // writer list names it.
    if (isWritable(QStringLiteral("WEBP")))
        formats.append(QStringLiteral("WEBP"));
    return formats;
}

QString ArtworkConverterDialog::formatSuffix(const QString &format)
{
    // An image without data is enough for the lookup, since only its format is set. A format for
    // which it yields no suffix falls back to its own name in lower case.
    CodedImage image;
    image.format = format.toUpper();
    const QString suffix = image.suffix();
    return suffix.isEmpty() ? format.toLower() : suffix;
}

ArtworkConverterDialog::ArtworkConverterDialog(ArtworkTagEditorWidget *editor, Qt::WindowFlags flags)
    : CommonDialog(editor, flags),
      m_editor(editor)
{
    static const QIcon icon = loadIcon(QStringLiteral("convertImage"));
    setWindowIcon(icon);
    setWindowTitle(label(ArtworkConverterTitleTextId));
    setSizeFixed(true);
    auto *content = new QVBoxLayout;
    setContentLayout(content);
    const ArtworkRowState *state = editor->currentRowState();

    auto *formatBox = new QGroupBox(label(ArtworkConverterFormatTextId));
    auto *formatLayout = new QVBoxLayout(formatBox);
    content->addWidget(formatBox);
    keepFormatButton = new QRadioButton(label(ArtworkKeepFormatTextId));
    keepFormatButton->hide();
    formatLayout->addWidget(keepFormatButton);
    // Stays empty without a row or when the files differ in format; both cases bring up the keep
    // button below.
    const QString currentFormat = state && state->uniform.at(ArtworkProperty::Format)
        ? state->values.at(ArtworkProperty::Format).toString()
        : QString();
    bool matched = false;
    for (const QString &format : offeredFormats()) {
        auto *button = new QRadioButton(format.toUpper());
        formatLayout->addWidget(button);
        formatButtons.append(button);
        if (!matched && equalStrings(format, currentFormat, Qt::CaseInsensitive)) {
            button->setChecked(true);
            matched = true;
        }
    }
    // Keeping the format is a choice of its own only where no button stands for the present one:
    // with mixed formats, or with a common format that is not offered, such as GIF.
    if (currentFormat.isEmpty() || !matched) {
        keepFormatButton->show();
        keepFormatButton->setChecked(true);
    }

    qualityBox = new QGroupBox(label(ArtworkConverterQualityTextId));
    auto *qualityLayout = new QVBoxLayout(qualityBox);
    content->addWidget(qualityBox);
    keepQualityButton = new QRadioButton(label(ArtworkKeepQualityTextId));
    keepQualityButton->hide();
    defaultQualityButton = new QRadioButton(label(ArtworkDefaultQualityTextId));
    // The starting choice. Checking another button below unchecks this one, because radio buttons
    // with the same parent exclude each other; the format buttons have another parent and are not
    // affected.
    defaultQualityButton->setChecked(true);
    customQualityButton = new QRadioButton(label(ArtworkCustomQualityTextId));
    qualitySelector = new SliderSelector;
    qualitySelector->setRange(0, 100);
    qualitySelector->setLabels(label(ArtworkLowQualityTextId), label(ArtworkHighQualityTextId));
    qualitySelector->setContentsMargins(radioButtonIndent());
    qualityLayout->addWidget(keepQualityButton);
    qualityLayout->addWidget(defaultQualityButton);
    qualityLayout->addWidget(customQualityButton);
    qualityLayout->addWidget(qualitySelector);

    // Tells whether a quality matters while the formats are kept. For a common format one test
    // settles it; for mixed formats a single picture whose format takes a quality is enough.
    if (state && state->uniform.at(ArtworkProperty::Format)) {
        qualitySupported = supportsQuality(currentFormat);
    } else if (state) {
        for (AudioFile *file : editor->files()) {
            const CodedImage image = state->images.value(file);
            if (!image.isEmpty() && supportsQuality(image.format)) {
                qualitySupported = true;
                break;
            }
        }
    }
    if (!qualitySupported) {
        // Here and below, 90 is only where the slider starts. It is used for encoding only once
        // the custom button is checked.
        qualitySelector->setValue(90);
    } else if (state && state->uniform.at(ArtworkProperty::Quality)) {
        const int quality = state->values.at(ArtworkProperty::Quality).toInt();
        // -1 stands for the default quality, so the default button stays checked.
        if (quality == -1) {
            qualitySelector->setValue(90);
        } else {
            customQualityButton->setChecked(true);
            qualitySelector->setValue(quality);
        }
    } else {
        // Reached only with a row whose files differ in quality: without a row qualitySupported is
        // still false, and the first branch is taken.
        keepQualityButton->show();
        keepQualityButton->setChecked(true);
        qualitySelector->setValue(90);
    }

    if (state) {
        int count = 0;
        for (const CodedImage &image : state->images) {
            if (!image.isEmpty())
                ++count;
        }
        // Tells the user that some files have no picture in this row. With 5 entries, 2 of them
        // empty, the numbers put in are 3 and then 5. If none is empty the message stays empty and
        // validate() leaves it out.
        if (count < state->images.size()) {
            countMessage = textForCount(state->images.size(), ArtworkCountOneTextId, ArtworkCountTextId);
            argInt(countMessage, count);
            argInt(countMessage, int(state->images.size()));
            countMessage = upperCaseFirst(countMessage);
        }
    }
    // Has to follow the filling of both groups, because findChildren() finds only the buttons that
    // exist by now. The clicked signal comes from the user's clicks and not from setChecked(), so
    // presetting a button does not run refresh().
    for (QRadioButton *button : findChildren<QRadioButton *>())
        connect(button, &QRadioButton::clicked, this, &ArtworkConverterDialog::refresh);
    connect(qualitySelector->spinBox, &QSpinBox::valueChanged, this, &ArtworkConverterDialog::refresh);
    // Measured before refresh() can hide the quality group, so the dialog does not get narrower
    // when that group disappears.
    formatBox->setMinimumWidth(sizeHint().width());
    refresh();
}

ArtworkConverterDialog::~ArtworkConverterDialog() = default;

// The button text is the upper-case format name and serves as the format itself. The keep button
// is not in the list, so the result is empty while that one is checked.
QString ArtworkConverterDialog::selectedFormat() const
{
    for (QRadioButton *button : formatButtons) {
        if (button->isChecked())
            return button->text();
    }
    return QString();
}

void ArtworkConverterDialog::refresh()
{
    formatMessage.clear();
    bool showQuality = false;
    // With kept formats the answer found in the constructor counts, otherwise that of the chosen
    // format. The message has to be set before updateDialogGui() is called.
    if (keepFormatButton->isChecked()) {
        showQuality = qualitySupported;
        if (!showQuality)
            formatMessage = label(ArtworkKeptFormatsNoQualityTextId);
    } else {
        showQuality = supportsQuality(selectedFormat());
        if (!showQuality)
            formatMessage = label(ArtworkFormatNoQualityTextId);
    }
    qualityBox->setVisible(showQuality);
    // Needs no look at showQuality: inside a hidden group box the slider stays out of sight
    // anyway.
    qualitySelector->setVisible(customQualityButton->isChecked());
    updateDialogGui();
}

ValidationResult ArtworkConverterDialog::validate()
{
    ValidationResult result;
    if (!countMessage.isEmpty())
        result.messages.append(ValidationMessage(Info, countMessage));
    if (!formatMessage.isEmpty())
        result.messages.append(ValidationMessage(Info, formatMessage));
    return result;
}

void ArtworkConverterDialog::accept()
{
    ArtworkRowState *state = m_editor->currentRowState();
    // Without a row there is nothing to convert, and the dialog simply closes as accepted.
    if (!state) {
        QDialog::accept();
        return;
    }
    const bool keepFormat = keepFormatButton->isChecked();
    const QString chosenFormat = selectedFormat();
    const bool keepQuality = keepQualityButton->isChecked();
    // Ignored by the conversion while the keep button is checked; each picture then passes on its
    // own quality.
    const int chosenQuality = defaultQualityButton->isChecked() ? -1 : qualitySelector->value();
    // Gives either a new picture with an empty reason or no picture with the reason as text. The
    // choices are captured by value, so the conversion does not depend on the widgets while it
    // runs.
    const auto convert = [=](const CodedImage &image, const CodedImage &loaded) -> ArtworkRecodeResult {
        if (image.width <= 0 || image.height <= 0)
            return {std::nullopt, undecodableReason(image)};
        // Looked up for each picture, so a row of mixed formats keeps every picture in its own.
        const QString format = keepFormat ? image.format : chosenFormat;
        // Checked before the pixels are produced, so a format without a writer costs no decoding.
        // A kept format can be one of these.
        if (const QString reason = unwritableReason(format); !reason.isEmpty())
            return {std::nullopt, reason};
        // The current size stays: the resize tool may have changed it.
        const QImage pixels = recodedPixels(image, loaded, QSize(image.width, image.height));
        if (pixels.isNull())
            return {std::nullopt, undecodableReason(loaded.isEmpty() ? image : loaded)};
        CodedImage result;
        result.setImage(pixels, format, keepQuality ? image.quality : chosenQuality);
        // An empty picture after setImage() means that the encoding failed.
        if (result.isEmpty())
            return {std::nullopt, textForId(ArtworkEncodeFailedTextId).arg(format)};
        return {result, QString()};
    };
    // Canceled: the choice stays for another try.
    const std::optional<int> failed =
        recodeRowImages(*state, m_editor->files(), convert, label(ArtworkConvertingTextId), this);
    if (!failed)
        return;
    // The image files take the new format's suffix when every picture has it.
    if (*failed == 0 && !keepFormat && state->uniform.at(ArtworkProperty::LinkedFile)) {
        // With JPEG chosen, "cover.png" becomes "cover.jpg". A path without a suffix, such as
        // "art/cover", is left as it is.
        const QString path = withoutTrailingSlash(state->values.at(ArtworkProperty::LinkedFile).toString());
        if (!path.isEmpty() && !QFileInfo(path).suffix().isEmpty())
            state->values[ArtworkProperty::LinkedFile] =
                QStringLiteral("%1.%2").arg(removeSuffix(path), formatSuffix(chosenFormat));
    }
    QDialog::accept();
}
