/*
 * Builds the view commands and keeps their check marks in step with the main window's docks. A
 * dock toggle runs flip() on its dock, while updateActions() uses follow() to copy the docks' real
 * state back to the actions, so the dock and not the action holds the truth. The settings entries
 * open the settings dialog at a named page. The actions are function-local statics shared by the
 * process. The dock slots and updateActions() use AppMainWindow::instance() directly, so the main
 * window must exist before they run.
 */
#include "app/commands/viewactions.h"

#include "app/commands/commandstextids.h"
#include "app/settings/settingsdialog.h"
#include "app/settings/settingstextids.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/displayfilterdockwidget.h"
#include "app/shell/findreplacedockwidget.h"
#include "app/shell/logdockwidget.h"
#include "app/shell/multitageditordockwidget.h"
#include "app/shell/shelltextids.h"
#include "app/shell/tageditordockwidget.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libtagging/model/tagitem.h"

namespace {
// Toggles carry no help text, unlike the entries made by settingsEntry().
QAction *toggle(const char *icon, const QString &text)
{
    return ActionTree::createCheckableAction(loadIcon(QLatin1String(icon)), upperCaseFirst(text), QString());
}

QAction *settingsEntry(const char *icon, quint32 textId, quint32 whatsThisId)
{
    return ActionTree::createAction(loadIcon(QLatin1String(icon)), upperCaseFirst(textForId(textId)),
                                    upperCaseFirst(textForId(whatsThisId)));
}

// Goes by the dock's visibility and not by the action's check mark, so a click has the right
// effect even when the mark is out of date: a visible dock is hidden, a hidden one shown. A null
// dock is ignored.
void flip(QWidget *dock)
{
    if (dock)
        dock->setVisible(!dock->isVisible());
}

// A missing dock gives a disabled, unchecked toggle. setChecked() emits toggled() but not
// triggered(), so following a dock does not count as a click.
void follow(QAction *action, QWidget *dock)
{
    action->setEnabled(dock != nullptr);
    action->setChecked(dock && dock->isVisible());
}
} // namespace

QAction *ViewActions::tagEditorDockAction()
{
    static QAction *action = toggle("editTag", textForId(MultiTagEditorDockTitleTextId));
    return action;
}

QAction *ViewActions::displayFilterDockAction()
{
    static QAction *action = toggle("folder", textForId(DisplayFilterDockTitleTextId));
    return action;
}

QAction *ViewActions::artworkDockAction()
{
    // The name of the artwork tag item serves as this toggle's text, where the other toggles use a
    // dock title.
    static QAction *action = toggle("image", TagItem::typeName(TagItemType::Artwork));
    return action;
}

QAction *ViewActions::findReplaceDockAction()
{
    static QAction *action = toggle("find", textForId(FindReplaceDockTitleTextId));
    return action;
}

QAction *ViewActions::logDockAction()
{
    static QAction *action = toggle("list", textForId(LogDockTitleTextId));
    return action;
}

QAction *ViewActions::changeLanguageAction()
{
    static QAction *action = settingsEntry("comment", LanguagePageTextId, LanguageDescriptionTextId);
    return action;
}

QAction *ViewActions::changeColumnsAction()
{
    static QAction *action = settingsEntry("column", ColumnsPageTextId, ChangeColumnsHelpTextId);
    return action;
}

QAction *ViewActions::changeColorsAction()
{
    static QAction *action = settingsEntry("color", ColorsPageTextId, ChangeColorsHelpTextId);
    return action;
}

// Both groups get the tree's own parent, so they are its siblings in the QObject hierarchy and not
// its children.
ViewActions::ViewActions(QObject *parent)
    : ActionTree(upperCaseFirst(textForId(ViewActionsTitleTextId)), parent)
{
    auto *docks = new ActionTree(upperCaseFirst(textForId(DocksGroupTextId)), parent);
    docks->addAction(tagEditorDockAction(), this, SLOT(onShowTagEditorDock()));
    docks->addAction(displayFilterDockAction(), this, SLOT(onShowDisplayFilterDock()));
    docks->addAction(artworkDockAction(), this, SLOT(onShowArtworkDock()));
    docks->addAction(findReplaceDockAction(), this, SLOT(onShowFindReplaceDock()));
    docks->addAction(logDockAction(), this, SLOT(onShowLoggingDock()));
    auto *settings = new ActionTree(upperCaseFirst(textForId(UserInterfaceNavigationTextId)), parent);
    settings->addAction(changeLanguageAction(), this, SLOT(onChangeLanguage()));
    settings->addAction(changeColumnsAction(), this, SLOT(onChangeColumns()));
    settings->addAction(changeColorsAction(), this, SLOT(onChangeColors()));
    childTrees = {docks, settings};
}

// Sets the state of the five dock toggles only; the settings entries depend on no dock and keep
// theirs. The base class is not called, so a new toggle needs its own line here. The marks are as
// fresh as the last call.
void ViewActions::updateActions()
{
    AppMainWindow *window = AppMainWindow::instance();
    follow(tagEditorDockAction(), window->multiTagEditorDock());
    follow(displayFilterDockAction(), window->displayFilterDock());
    follow(artworkDockAction(), window->artworkDock());
    follow(findReplaceDockAction(), window->findReplaceDock());
    follow(logDockAction(), window->logDock());
}

void ViewActions::onShowTagEditorDock()
{
    flip(AppMainWindow::instance()->multiTagEditorDock());
}

void ViewActions::onShowDisplayFilterDock()
{
    flip(AppMainWindow::instance()->displayFilterDock());
}

void ViewActions::onShowArtworkDock()
{
    flip(AppMainWindow::instance()->artworkDock());
}

void ViewActions::onShowFindReplaceDock()
{
    flip(AppMainWindow::instance()->findReplaceDock());
}

void ViewActions::onShowLoggingDock()
{
    flip(AppMainWindow::instance()->logDock());
}

// The string selects the page on which the dialog opens; the next two slots differ from this one
// only in that key.
void ViewActions::onChangeLanguage()
{
    runSettingsDialog(AppMainWindow::instance(), QStringLiteral("userInterfaceLanguage"));
}

void ViewActions::onChangeColumns()
{
    runSettingsDialog(AppMainWindow::instance(), QStringLiteral("userInterfaceColumns"));
}

void ViewActions::onChangeColors()
{
    runSettingsDialog(AppMainWindow::instance(), QStringLiteral("userInterfaceColors"));
}
