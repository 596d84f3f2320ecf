#include "app/services/iappmainwindow.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <memory>

#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/platform/platformservices.h"
#include "libcore/settings/settingsstore.h"
#include "libgui/layout/layoututil.h"
#include "libcore/log/bufferedlogger.h"
#include "libgui/logviews/logmessagedialog.h"

namespace {
IAppMainWindow *g_instance = nullptr;
// How often a late report waiting for a dialog to close looks again.
constexpr int LateMessagesPollMs = 250;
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
    // The dialog's table of a long log is freed only now, after the work that logged it gave
    // its memory back.
    returnFreedMemoryLater();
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
    QMessageBox::information(parent, parent ? parent->windowTitle() : QString(), literalText(breakableText(text)),
                             QMessageBox::Ok, QMessageBox::NoButton);
}

namespace {
// Shows a box that opens while the user works in the window: it must take neither the focus nor
// the click meant for a button there. It goes when it is closed.
void showBesideWork(const IAppMainWindow *owner, QDialog *dialog)
{
    QWidget *window = owner->dialogParent();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    dialog->setWindowModality(Qt::NonModal);
    dialog->adjustSize();
    if (window) {
        // In the lower right corner of the table, which has no buttons: away from the tool
        // bars, the docks and the table's top rows.
        QRect area = window->geometry();
        if (QTableView *table = owner->tableView(); table && table->isVisible() && table->window() == window)
            area = QRect(table->mapToGlobal(QPoint(0, 0)), table->size());
        const QSize size = dialog->frameGeometry().size().expandedTo(dialog->sizeHint());
        const int margin = dialog->style()->pixelMetric(QStyle::PM_LayoutRightMargin) * 2;
        dialog->move(std::max(area.left(), area.right() - size.width() - margin),
                     std::max(area.top(), area.bottom() - size.height() - margin));
    }
    // A window manager or platform that ignores the request activates the box anyway: the
    // first activation after it opens goes back to the window that had it. Later ones are the
    // user's.
    // Where no window is active at this moment (a file dialog just closed, the window not yet
    // active again), the box's own window is the one to go back to.
    QWidget *active = QApplication::activeWindow();
    if (!active || !active->isVisible())
        active = window;
    if (active && active != dialog) {
        auto first = std::make_shared<QMetaObject::Connection>();
        *first = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, dialog,
                                  [first, dialog, active = QPointer<QWidget>(active)](QWindow *focus) {
                                      // Passing through no window, or back to the one that had
                                      // it, is not yet the activation looked for.
                                      if (!focus || (active && focus == active->windowHandle()))
                                          return;
                                      QObject::disconnect(*first);
                                      if (active && focus == dialog->windowHandle())
                                          active->activateWindow();
                                  });
        QTimer::singleShot(1000, dialog, [first] { QObject::disconnect(*first); });
    }
    dialog->show();
}
} // namespace

void IAppMainWindow::showHint(const QString &text, const std::function<void(bool showAgain)> &answered)
{
    // One box per hint: a second load while it is up does not stack another.
    static QHash<QString, QPointer<DidYouKnowDialog>> open;
    if (const QPointer<DidYouKnowDialog> shown = open.value(text); shown && shown->isVisible())
        return;
    auto *dialog = new DidYouKnowDialog(dialogParent());
    dialog->setText(text);
    open.insert(text, dialog);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answered] {
        if (answered)
            answered(dialog->showAgain());
    });
    showBesideWork(this, dialog);
}

void IAppMainWindow::showLateMessages(const BufferedLogger &logger)
{
    QWidget *window = dialogParent();
    if (!window)
        return;
    // Over another operation's progress or report the box could not be reached: it waits for
    // them to close.
    auto *waiting = new QTimer(window);
    // The box's own copy, which goes with it.
    auto *kept = new BufferedLogger(waiting, false);
    for (const LogMessage &message : logger.messages())
        kept->log(message);
    const auto show = [waiting, kept, window] {
        if (QApplication::activeModalWidget())
            return;
        waiting->stop();
        waiting->deleteLater();
        // A window closed meanwhile (the program ends) shows nothing more.
        IAppMainWindow *owner = IAppMainWindow::instance();
        if (!owner || owner->dialogParent() != window || !window->isVisible())
            return;
        auto *dialog = new LogMessageDialog(kept, window);
        kept->setParent(dialog);
        showBesideWork(owner, dialog);
    };
    QObject::connect(waiting, &QTimer::timeout, waiting, show);
    waiting->start(LateMessagesPollMs);
    show();
}

void IAppMainWindow::showHintOnce(const QString &settingKey, const QString &text, quint32 notSavedCode)
{
    if (!SettingsStore::boolValue(settingKey))
        return;
    // Read now: the answer may come when the window is gone.
    const QString settingsFile = settingsFilePath();
    showHint(text, [settingKey, settingsFile, notSavedCode](bool showAgain) {
        if (showAgain)
            return;
        SettingsStore::setValue(settingKey, QStringLiteral("false"));
        if (settingsFile.isEmpty())
            return;
        try {
            SettingsStore::saveFile(settingsFile);
        } catch (const Exception &) {
            // The hint comes back next time.
            if (notSavedCode != 0)
                Logger::error(notSavedCode);
        }
    });
}
