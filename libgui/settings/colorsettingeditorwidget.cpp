/*
 * Edits a colour setting through a swatch whose palette is the only place the colour is held. The
 * dialog and load() both go through setColor(), which repaints the swatch and raises valueChanged;
 * color() and store() read the palette back.
 */
#include "libgui/settings/colorsettingeditorwidget.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/itemviews/colors.h"

ColorSettingEditorWidget::ColorSettingEditorWidget(const QString &key, QWidget *parent)
    : SettingEditorWidget(key, parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    swatch = new QLabel();
    swatch->setBackgroundRole(QPalette::Window);
    // Without this the label would not paint its Window brush, and the colour would not show.
    swatch->setAutoFillBackground(true);
    swatch->setFrameStyle(QFrame::StyledPanel);
    layout->addWidget(swatch);

    static const QIcon icon = loadIcon(QStringLiteral("color"));
    changeButton = new QToolButton();
    changeButton->setIcon(icon);
    changeButton->setIconSize(QSize(defaultIconSize(), defaultIconSize()));
    changeButton->setToolTip(upperCaseFirst(textForId(ColorSettingChangeTextId)));
    connect(changeButton, &QToolButton::clicked, this, &ColorSettingEditorWidget::onChangeColor);
    layout->addWidget(changeButton);
}

QColor ColorSettingEditorWidget::color() const
{
    return swatch->palette().color(QPalette::Window);
}

void ColorSettingEditorWidget::setColor(const QColor &color)
{
    QPalette palette = swatch->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(color));
    palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(contrastColor(color)));
    swatch->setPalette(palette);
    // Raised on each call, even when the colour is the same as before.
    Q_EMIT valueChanged();
}

void ColorSettingEditorWidget::onChangeColor()
{
    const QColor chosen = QColorDialog::getColor(color(), this);
    // Cancelling the dialog returns an invalid colour, which leaves the swatch as it was.
    if (chosen.isValid())
        setColor(chosen);
}

void ColorSettingEditorWidget::load()
{
    const QColor stored = QColor::fromString(SettingsStore::value(key()));
    // Empty or unreadable text gives an invalid colour; the swatch then keeps its present colour
    // and no signal is raised.
    if (stored.isValid())
        setColor(stored);
}

void ColorSettingEditorWidget::store()
{
    // name() leaves out the alpha part: red 255, green 128, blue 0 is written as #ff8000.
    SettingsStore::setValue(key(), color().name());
}
