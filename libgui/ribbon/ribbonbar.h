#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;
class QTabBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class RibbonPage;

// The ribbon: an application button with its menu at the top left, a small quick-access
// tool bar beside the tabs, and a tab of groups of buttons per command tree.
class RibbonBar : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonBar(QWidget *parent = nullptr);

    int tabBarHeight() const;
    QMenu *applicationMenu() const;
    QString applicationButtonText() const;
    void setApplicationButtonText(const QString &text);

    int quickAccessActionCount() const;
    QAction *quickAccessAction(int index) const;
    void addQuickAccessAction(QAction *action);
    void insertQuickAccessAction(int index, QAction *action);
    void removeQuickAccessAction(int index);

    int pageCount() const;
    RibbonPage *page(int index) const;
    void insertPage(int index, RibbonPage *page);
    // The page is taken out of the tabs, not deleted.
    void removePage(int index);
    // -1: every page's height counts for the ribbon's height; otherwise pages whose height
    // differs from the current page's by more than this are ignored.
    void setPageHeightTolerance(int tolerance);

    // The keyboard's way in: the tabs take the focus, and Escape or a command activated by
    // its key gives it back to the widget that had it.
    void focusTabs();
    // Whether the focus is on one of the ribbon's tabs or buttons.
    bool hasKeyboardFocus() const;

    QToolButton *applicationButton;
    QToolBar *quickAccessToolBar;
    QTabWidget *tabWidget;

public Q_SLOTS:
    void updateGui();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString baseColorName() const;
    void updateTabTexts();
    // What the keyboard steps through, in reading order: the application button, the tabs,
    // the quick-access buttons, then the buttons of the page shown; only those that can act.
    QList<QWidget *> keyboardStops() const;
    QList<QWidget *> pageButtons() const;
    void rememberReturnFocus();
    void giveFocusBack();
    bool handleKey(QWidget *widget, QKeyEvent *event);

    QPointer<QWidget> returnFocus;

    int pageHeightTolerance = -1;
};
