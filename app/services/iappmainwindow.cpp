#include "app/services/iappmainwindow.h"

#include <QApplication>
#include <QWidget>

#include "libcore/log/exception.h"
#include "libcore/settings/settingsstore.h"
#include "libgui/logviews/logmessagedialog.h"

namespace {
IAppMainWindow *g_instance = nullptr;
}

IAppMainWindow::~IAppMainWindow()
{
    if (g_instance == this)
        g_instance = nullptr;
}

IAppMainWindow *IAppMainWindow::instance()
{
    return g_instance;
}

void IAppMainWindow::setInstance(IAppMainWindow *window)
{
    g_instance = window;
}

void IAppMainWindow::showLogMessages(BufferedLogger *logger)
{
    showLogMessageDialog(logger, dialogParent());
}

void IAppMainWindow::showInformation(const QString &text)
{
    // A box over the main window would hand the focus to it when it closes, away from a
    // dialog that stays open (find and replace).
    QWidget *parent = dialogParent();
    QWidget *active = QApplication::activeWindow();
    for (QWidget *owner = active ? active->parentWidget() : nullptr; parent && owner;
         owner = owner->parentWidget()) {
        if (owner == parent) {
            parent = active;
            break;
        }
    }
    // Long paths wrap instead of widening the box past the screen.
    QMessageBox::information(parent, parent ? parent->windowTitle() : QString(), breakableText(text),
                             QMessageBox::Ok, QMessageBox::NoButton);
}

bool IAppMainWindow::showHint(const QString &text)
{
    DidYouKnowDialog dialog(dialogParent());
    dialog.setText(text);
    dialog.exec();
    return dialog.showAgain();
}

void IAppMainWindow::showHintOnce(const QString &settingKey, const QString &text)
{
    if (!SettingsStore::boolValue(settingKey) || showHint(text))
        return;
    SettingsStore::setValue(settingKey, QStringLiteral("false"));
    const QString settingsFile = settingsFilePath();
    if (settingsFile.isEmpty())
        return;
    try {
        SettingsStore::saveFile(settingsFile);
    } catch (const Exception &) {
        // Logged; the hint comes back next time.
    }
}
