#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

#include "libgui/progress/progressdialog.h"

// The waits that onNextModal, onNextWindow and whenModalShown start while a scope lives end with
// it: an answer that touches a test function's state (its locals, captured by reference) never
// runs once the function has returned, nor takes a dialog of the function after it. A test holds
// one from init() until the start of cleanup(), which Qt Test calls as soon as the function
// returns, before any event is processed. Without a scope the waits belong to the application.
class ModalWaitScope
{
public:
    ModalWaitScope()
        : m_outer(std::exchange(current(), &m_owner))
    {
    }
    ~ModalWaitScope() { current() = m_outer; }
    ModalWaitScope(const ModalWaitScope &) = delete;
    ModalWaitScope &operator=(const ModalWaitScope &) = delete;

    // What a wait started now belongs to.
    static QObject *owner() { return current() ? current() : qApp; }
    // Whether a scope lives: the waits started now end with it.
    static bool active() { return current() != nullptr; }

private:
    static QObject *&current()
    {
        static QObject *scope = nullptr;
        return scope;
    }

    // The waits' timers are its children, and go with it.
    QObject m_owner;
    QObject *m_outer;
};

// Runs `answer` on the active modal widget (a dialog or message box) every 20 ms until it
// returns true or `withinMs` have passed, when `noneCame` runs (if given). The poll stops
// while `answer` runs: it may open modal loops of its own.
inline void onNextModal(const std::function<bool(QWidget *)> &answer, int withinMs = 20000,
                        const std::function<void()> &noneCame = {})
{
    auto *timer = new QTimer(ModalWaitScope::owner());
    timer->setInterval(20);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, answer, withinMs, noneCame] {
        timer->stop();
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && answer(modal)) {
            timer->deleteLater();
        } else if (clock.elapsed() > withinMs) {
            timer->deleteLater();
            if (noneCame)
                noneCame();
        } else {
            timer->start();
        }
    });
    timer->start();
}

// Runs `answer` on each visible top-level window (modal or not) every 20 ms until it returns
// true for one or `withinMs` have passed: for boxes that open without blocking the window.
inline void onNextWindow(const std::function<bool(QWidget *)> &answer, int withinMs = 20000)
{
    auto *timer = new QTimer(ModalWaitScope::owner());
    timer->setInterval(20);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, answer, withinMs] {
        timer->stop();
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        const bool answered = std::any_of(windows.cbegin(), windows.cend(), [&answer](QWidget *window) {
            return window->isVisible() && answer(window);
        });
        if (answered || clock.elapsed() > withinMs)
            timer->deleteLater();
        else
            timer->start();
    });
    timer->start();
}

// Runs `action` once the next modal widget is on screen.
inline void whenModalShown(const std::function<void(QWidget *)> &action, int withinMs = 20000)
{
    onNextModal(
        [action](QWidget *modal) {
            if (!modal->isVisible())
                return false;
            action(modal);
            return true;
        },
        withinMs);
}

// The progress dialog shows at once instead of after its delay, until the guard goes.
inline auto showProgressAtOnce()
{
    ProgressDialog::setShowDelay([](ProgressDialog *dialog) { QTimer::singleShot(0, dialog, &QWidget::show); });
    return qScopeGuard([] { ProgressDialog::setShowDelay(nullptr); });
}
