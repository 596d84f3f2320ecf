#pragma once

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QObject>

#include <functional>

class QMenuBar;
class QToolBar;
class QWidget;
class RibbonBar;

// The program's commands, independent of how they are shown: the root's children are
// command trees (menus, tool bars, ribbon pages, or the application menu), their children
// groups of actions. The builders read exactly these two levels below the root.
class ActionTree : public QObject
{
    Q_OBJECT
public:
    explicit ActionTree(const QString &title, QObject *parent = nullptr);

    void init();
    // Appends the action and connects its triggered() to the slot (a SLOT() signature of a
    // slot without arguments) of the receiver, when one is given, as connectCommand does.
    void addAction(QAction *action, QObject *receiver = nullptr, const char *slot = nullptr);
    // Refreshes the state of the commands; the base passes the call to every child tree.
    virtual void updateActions();

    // Every action made here runs `before` first when triggered, by its key, a menu, a bar's
    // button or a call, ahead of the command's own slot: one place where the program settles
    // what the user left unfinished before any command works on it. `before` returns false
    // where that cannot be settled (it tells the user why): the commands connected through
    // connectCommand or addAction do not run then. Empty: nothing runs.
    static void setBeforeCommand(const std::function<bool()> &before);
    // Whether `before` refused the action's trigger being delivered: the last trigger of any
    // action made here was the action's, and refused.
    static bool isCommandRefused(const QAction *action);
    // Connects the command's slot to the action's trigger, unless `before` refuses it; the
    // slot as a SLOT() signature of a slot without arguments, or a member function.
    static void connectCommand(QAction *action, QObject *receiver, const char *slot);
    template<typename Receiver>
    static QMetaObject::Connection connectCommand(QAction *action, Receiver *receiver, void (Receiver::*slot)())
    {
        return connect(action, &QAction::triggered, receiver, [action, receiver, slot] {
            if (!isCommandRefused(action))
                (receiver->*slot)();
        });
    }
    static QAction *createAction(const QIcon &icon, const QString &text, const QString &whatsThis,
                                 const QKeySequence &shortcut = QKeySequence(), QObject *parent = nullptr);
    static QAction *createCheckableAction(const QIcon &icon, const QString &text, const QString &whatsThis,
                                          const QKeySequence &shortcut = QKeySequence(),
                                          QObject *parent = nullptr);
    static QAction *createRoleAction(QAction::MenuRole role, const QIcon &icon, const QString &text,
                                     const QString &whatsThis, const QKeySequence &shortcut = QKeySequence(),
                                     QObject *parent = nullptr);

    // The caller owns every bar; the trees keep no reference to them.
    QMenuBar *createMenuBar(QWidget *parent);
    QList<QToolBar *> createToolBars(int iconSize, QWidget *parent);
    QToolBar *createToolBar(int iconSize, QWidget *parent);
    RibbonBar *createRibbonBar(QWidget *parent);

    QString title;
    QList<ActionTree *> childTrees; // not owned
    QList<QAction *> actions;       // not owned
    bool inToolBar = false;
    bool applicationMenu = false;
};
