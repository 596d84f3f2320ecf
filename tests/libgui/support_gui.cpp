/*
 * Prepares locale and packages once per process for GUI tests, and sends synthetic wheel events
 * directly to a widget.
 */
#include "libgui/support_gui.h"

#include <QApplication>
#include <QLocale>
#include <QWheelEvent>
#include <QWidget>

#include "libcore/text/resourcepackage.h"
#include "libgui/package/guipackage.h"

void initGuiTestPackages()
{
    static bool done = false;
    if (done)
        return;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    registerResourceFiles({QStringLiteral("libcore.rcc")});
    registerGuiPackage();
    done = true;
}

void turnWheel(QWidget *widget, int delta)
{
    const QPointF pos(widget->width() / 2.0, widget->height() / 2.0);
    // The pixel delta stays null, so a receiver has just the vertical angle delta to go by.
    QWheelEvent wheel(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}
