/*
 * Shows a command as a ribbon button in one of four forms and builds the tool tips for commands.
 * setSizeMode() is the centre: it corrects the mode asked for by the icon at hand, then sets icon
 * size, button style, text and style sheet to match. compact() and restoreSizeMode() go through it
 * too, with m_normalSizeMode holding the form to come back to. The default action must be set
 * first, because icon, text and menu are all read from it.
 */
#include "libgui/ribbon/ribbonbutton.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>

#include "libgui/layout/layoututil.h"
#include "libgui/ribbon/ribbonbar.h"

QString richCommandToolTip(const QAction *action)
{
    QString shortcut = action->shortcut().toString(QKeySequence::NativeText);
    if (!shortcut.isEmpty())
        shortcut = QStringLiteral(" (%1)").arg(shortcut);
    QString help = action->whatsThis();
    if (!help.isEmpty())
        help = QStringLiteral("<p style='margin-left:10px;'>%1</p>").arg(help);
    // All three parts are filled in by one call, so a percent sign with a digit in a command's
    // text is not taken for a place marker. "Save" with Ctrl+S and no help gives "<b>Save
    // (Ctrl+S)</b>".
    return QStringLiteral("<b>%1%2</b>%3").arg(action->text(), shortcut, help);
}

QString commandToolTip(const QAction *action)
{
    const QString shortcut = action->shortcut().toString(QKeySequence::NativeText);
    if (shortcut.isEmpty())
        return action->toolTip();
    return QStringLiteral("%1 (%2)").arg(action->toolTip(), shortcut);
}

RibbonButtonStyle::RibbonButtonStyle()
    : QProxyStyle(nullptr)
{
}

int RibbonButtonStyle::pixelMetric(QStyle::PixelMetric metric, const QStyleOption *option,
                                   const QWidget *widget) const
{
    // These two metrics are how far a style moves the content of a pressed button; zero keeps it
    // still.
    if (metric == PM_ButtonShiftHorizontal || metric == PM_ButtonShiftVertical)
        return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

namespace {

const QString &buttonStyleSheetTemplate()
{
    static const QString sheet = QStringLiteral(
        "QToolButton {border: 1px solid transparent;padding: 2px;font-size: $toolButtonFontSize;"
        "$paddingProperty}QToolButton:hover {background-color: #e8eff7;border-color: #a4cef9;}"
        "QToolButton:pressed, QToolButton:checked {background-color: #c9e0f7;border-color: #62a2e4;}"
        "QToolButton:checked:hover {background-color: #aacef2;border-color: #3488dc;}"
        "QToolButton::menu-button {border: 1px solid transparent;subcontrol-position: "
        "$subcontrolPosition;position: absolute;$widthProperty$heightProperty}"
        "QToolButton::menu-button:hover {background-color: #e8eff7;border-color: #a4cef9;}"
        "QToolButton::menu-button:pressed {background-color: #c9e0f7;border-color: #62a2e4;}"
        "QToolButton::menu-indicator {subcontrol-position: $subcontrolPosition;}"
        // The button the keyboard is on.
        "QToolButton:focus {background-color: #dce8f5;border-color: #1a4088;}");
    return sheet;
}

bool hasLargeImage(const QIcon &icon)
{
    // The size must match exactly: an icon that lists 48 by 48 but not 32 by 32 does not count as
    // large.
    return icon.availableSizes(QIcon::Normal, QIcon::Off).contains(QSize(32, 32));
}

} // namespace

RibbonButton::RibbonButton(QAction *action, int sizeMode, QWidget *parent)
    : QToolButton(parent)
{
    setDefaultAction(action);
    // The button owns its style, which is deleted with it.
    auto *buttonStyle = new RibbonButtonStyle();
    // setStyle() does not take ownership, so the parent is what ties the style's life to the
    // button's.
    buttonStyle->setParent(this);
    setStyle(buttonStyle);
    // The smallest form is taken on for a moment to measure it, and its size hint becomes the
    // minimum size. Only then is the requested mode set; in the other order a large button could
    // never shrink below its large form. Without an icon the measured form is the one with text.
    setSizeMode(3);
    refreshWidgetLayouts(this);
    setMinimumSize(sizeHint());
    setSizeMode(sizeMode);
}

void RibbonButton::setSizeMode(int mode)
{
    QAction *action = defaultAction();
    const QIcon icon = action ? action->icon() : QIcon();
    // Without a 32-pixel image, mode 0 becomes 2 and 1 becomes 3, which keeps the choice between
    // text and no text.
    if (icon.isNull())
        mode = 2;
    else if (!hasLargeImage(icon))
        mode = mode == 0 ? 2 : (mode == 1 ? 3 : mode);
    // The mode indexes the styles array below, so it must lie in 0 to 3; a 7 becomes 3.
    mode = qBound(0, mode, 3);
    m_sizeMode = mode;
    m_normalSizeMode = mode;

    const bool large = mode <= 1;
    setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    static const Qt::ToolButtonStyle styles[] = {Qt::ToolButtonTextUnderIcon, Qt::ToolButtonIconOnly,
                                                 Qt::ToolButtonTextBesideIcon, Qt::ToolButtonIconOnly};
    setToolButtonStyle(styles[mode]);
    // Must follow the icon size and button style set above, since the wrapping depends on both.
    updateText();

    // A button with a menu gets extra padding on the side where the arrow sits: at the bottom of a
    // large button, at the right of a small one.
    const bool hasMenu = action && action->menu();
    QString padding, position, width, height;
    if (large) {
        if (hasMenu)
            padding = QStringLiteral("padding-bottom: 12px;");
        position = QStringLiteral("center bottom");
        height = QStringLiteral("height: 14px;");
    } else {
        if (hasMenu)
            padding = QStringLiteral("padding-right: 12px;");
        position = QStringLiteral("right center");
        width = QStringLiteral("width: 14px;");
    }
    QString sheet = buttonStyleSheetTemplate();
    sheet.replace(QStringLiteral("$toolButtonFontSize"),
                  QStringLiteral("%1pt;").arg(QApplication::font().pointSize() - 1));
    // Strings left empty above still have to be put in, because they remove their placeholders
    // from the sheet.
    sheet.replace(QStringLiteral("$paddingProperty"), padding);
    sheet.replace(QStringLiteral("$subcontrolPosition"), position);
    sheet.replace(QStringLiteral("$widthProperty"), width);
    sheet.replace(QStringLiteral("$heightProperty"), height);
    setStyleSheet(sheet);
}

void RibbonButton::compact()
{
    // setSizeMode() overwrites the normal mode, so it is saved and put back. From mode 0 the
    // button goes to 1 while the normal mode stays 0, and restoreSizeMode() then returns it to 0.
    const int normal = m_normalSizeMode;
    setSizeMode(normal == 0 ? 1 : 3);
    m_normalSizeMode = normal;
}

void RibbonButton::restoreSizeMode()
{
    setSizeMode(m_normalSizeMode);
}

void RibbonButton::updateText()
{
    QAction *action = defaultAction();
    if (!action)
        return;
    QString text = action->iconText();
    // Only the large form with text wraps, and a checkable button keeps its text unwrapped even
    // there.
    if (toolButtonStyle() != Qt::ToolButtonTextUnderIcon || isCheckable()) {
        setText(text);
        return;
    }
    // With its own line breaks gone, the count below sees only those that wrapText() put in.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int iconWidth = iconSize().width();
    const QFontMetrics metrics = fontMetrics();
    // Wider and wider until the text takes at most two lines under the icon.
    int limit = iconWidth;
    QString wrapped = wrapText(text, metrics, limit);
    // With 32-pixel icons the limit goes 32, 48, 64 and so on until at most one break is left. An
    // icon width of 1 or less would add nothing per round, so the loop is not entered then.
    while (wrapped.count(QLatin1Char('\n')) >= 2 && iconWidth > 1) {
        limit += iconWidth / 2;
        wrapped = wrapText(text, metrics, limit);
    }
    setText(wrapped);
}

bool RibbonButton::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QToolButton::event(event);
    // Looks for the ribbon around the button, so that the tip is placed from the ribbon's lower
    // edge and not from the button's. A button outside a ribbon uses its own lower edge.
    QWidget *bar = parentWidget();
    while (bar && !qobject_cast<RibbonBar *>(bar))
        bar = bar->parentWidget();
    const int x = mapToGlobal(rect().bottomLeft()).x();
    const int y = bar ? bar->mapToGlobal(QPoint(0, bar->height())).y() : mapToGlobal(QPoint(0, height())).y();
    if (QAction *action = defaultAction())
        QToolTip::showText(QPoint(x - 2, y - 19), richCommandToolTip(action), nullptr);
    return true;
}

void RibbonButton::actionEvent(QActionEvent *event)
{
    // The base class comes first: it takes over the action's changed text as it is, and
    // updateText() then has to wrap it again.
    QToolButton::actionEvent(event);
    if (event->type() == QEvent::ActionChanged && event->action() == defaultAction())
        updateText();
}
