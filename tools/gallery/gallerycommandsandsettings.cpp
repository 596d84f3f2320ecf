// Pictures of the command bars, docks, setting editors, settings and wizard dialogs and
// the date-time editor.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>

#include "libcore/log/logger.h"
#include "libcore/settings/settingsstore.h"
#include "libgui/actions/actiontree.h"
#include "libgui/dialogs/commondialogerrorpage.h"
#include "libgui/dialogs/commondialognavigationpage.h"
#include "libgui/dialogs/commondialogprogresspage.h"
#include "libgui/dialogs/commondialogsettingspage.h"
#include "libgui/dialogs/treeviewdialog.h"
#include "libgui/dialogs/wizarddialog.h"
#include "libgui/edits/contenttiplabel.h"
#include "libgui/edits/datetimeeditor.h"
#include "libgui/icons/icons.h"
#include "libgui/ribbon/ribbonbar.h"
#include "libgui/settings/booleansettingeditorwidget.h"
#include "libgui/settings/bytesizesettingeditorwidget.h"
#include "libgui/settings/colorsettingeditorwidget.h"
#include "libgui/settings/enumsettingeditorwidget.h"
#include "libgui/settings/localesettingeditorwidget.h"
#include "libgui/widgets/extdockwidget.h"
#include "libgui/widgets/exttreewidget.h"
#include "libgui/widgets/taskwidget.h"
#include "tools/gallery/gallerypages.h"

namespace {

// The action belongs to the owner, which deletes it; callers here only pass it on. It gets an
// empty key sequence, so no shortcut shows in the pictures.
QAction *command(QObject *owner, const char *icon, const QString &text, const QString &help = QString())
{
    return ActionTree::createAction(loadIcon(QLatin1String(icon)), text, help, QKeySequence(), owner);
}

// A root tree like the program's: an application menu and three pages of groups.
ActionTree *sampleTree(QObject *owner, QMenu *recentMenu)
{
    // The root has no title: it only holds the application menu and the pages, in the order given
    // at the end.
    auto *root = new ActionTree(QString(), owner);
    // Makes one titled group and marks it for the tool bars. The owner pointer is copied into the
    // lambda, and the new tree belongs to that owner, not to the page that lists it.
    auto group = [owner](const QString &title, const QList<QAction *> &actions) {
        auto *tree = new ActionTree(title, owner);
        tree->inToolBar = true;
        for (QAction *action : actions)
            tree->addAction(action);
        return tree;
    };
    auto *app = new ActionTree(QStringLiteral("Melotaxonic"), owner);
    // This flag sets the tree apart from the pages beside it in the root's list.
    app->applicationMenu = true;
    app->childTrees = {group(QString(),
                             {command(owner, "edit", QStringLiteral("Settings")),
                              command(owner, "remove", QStringLiteral("Exit"))})};
    auto *file = new ActionTree(QStringLiteral("File"), owner);
    // Set on the page itself as well as on its groups; the Edit page below leaves its own flag
    // alone.
    file->inToolBar = true;
    QAction *recent = command(owner, "add", QStringLiteral("Recent folders"));
    // The menu stays the caller's, since setMenu() does not take it over, so it must live as long
    // as the action is in use.
    recent->setMenu(recentMenu);
    // QAction has no popup mode of its own, so the wish travels as a dynamic property, stored as
    // an int, to the code that makes the button. InstantPopup opens the menu on a plain click.
    recent->setProperty("popupMode", int(QToolButton::InstantPopup));
    file->childTrees = {
        group(QStringLiteral("Open"),
              {command(owner, "add", QStringLiteral("Add files")),
               command(owner, "add", QStringLiteral("Add folder tree")), recent}),
        group(QStringLiteral("Save"),
              {command(owner, "edit", QStringLiteral("Save")),
               command(owner, "clock", QStringLiteral("Save all modified files"))}),
        group(QStringLiteral("Remove"),
              {command(owner, "remove", QStringLiteral("Remove from list")),
               command(owner, "remove", QStringLiteral("Clear list")),
               command(owner, "up", QStringLiteral("Show in file manager")),
               command(owner, "down", QStringLiteral("Play"))}),
    };
    auto *edit = new ActionTree(QStringLiteral("Edit"), owner);
    edit->childTrees = {
        group(QStringLiteral("Undo"),
              {command(owner, "up", QStringLiteral("Undo")), command(owner, "down", QStringLiteral("Redo"))}),
        group(QStringLiteral("Find"), {command(owner, "edit", QStringLiteral("Find and replace"))})};
    root->childTrees = {app, file, edit};
    return root;
}

// Shows one tree of commands in its different forms: as a ribbon at three widths, then as a menu
// bar and tool bars in a main window with docks. All forms share the same actions.
void renderCommandBars(Gallery &gallery)
{
    // Owns the trees and actions made below and deletes them on return, so the widgets built from
    // them must be finished with by then.
    QObject owner;
    QMenu recentMenu;
    ActionTree *root = sampleTree(&owner, &recentMenu);
    // From roomy to narrow, so that the pictures show how the same commands fit into less and less
    // room.
    for (int width : {1000, 560, 330}) {
        auto *window = new QWidget();
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Made without a parent; adding it to the layout makes it a child of the window.
        RibbonBar *ribbon = root->createRibbonBar(nullptr);
        ribbon->addQuickAccessAction(command(&owner, "edit", QStringLiteral("Save")));
        ribbon->addQuickAccessAction(command(&owner, "up", QStringLiteral("Undo")));
        layout->addWidget(ribbon);
        // Takes up the spare height, so the ribbon keeps to the top at its own height. The 10
        // pixels added below are that spare height.
        layout->addStretch();
        window->resize(width, ribbon->sizeHint().height() + 10);
        gallery.save(QStringLiteral("ribbon-%1").arg(width), window);
    }

    auto *window = new QMainWindow();
    window->setMenuBar(root->createMenuBar(window));
    // One tree can give several tool bars, and each has to be added to the window separately.
    for (QToolBar *bar : root->createToolBars(defaultIconSize(), window))
        window->addToolBar(bar);
    auto *dock = new ExtDockWidget(window);
    dock->setObjectName(QStringLiteral("ExtDockWidget"));
    dock->setWindowTitle(QStringLiteral("Tag editor"));
    dock->icon = loadIcon(QStringLiteral("edit"));
    auto *tasks = new TaskWidget();
    tasks->setTitle(QStringLiteral("Tasks"));
    // A disabled command beside enabled ones, to show how the task list draws it.
    QAction *disabled = command(&owner, "remove", QStringLiteral("Remove the artwork"));
    disabled->setEnabled(false);
    dock->setWidget(tasks);
    tasks->addActions({command(&owner, "add", QStringLiteral("Add artwork from a file")),
                       command(&owner, "edit", QStringLiteral("Resize the artwork")), disabled});
    window->addDockWidget(Qt::LeftDockWidgetArea, dock);
    // A second dock in the same area: the main window places it below the first, so both are
    // visible at once.
    auto *treeDock = new ExtDockWidget(window);
    treeDock->setWindowTitle(QStringLiteral("Display filter"));
    auto *tree = new ExtTreeWidget();
    // Giving the parent to the constructor attaches the item, so the tree owns it and the albums'
    // pointers need not be kept.
    auto *artist = new QTreeWidgetItem(tree, {QStringLiteral("Artist A")});
    new QTreeWidgetItem(artist, {QStringLiteral("Album 1")});
    new QTreeWidgetItem(artist, {QStringLiteral("Album 2")});
    // Only after the items exist, as it opens those already there; the albums would otherwise stay
    // hidden under the artist.
    tree->expandAll();
    treeDock->setWidget(tree);
    window->addDockWidget(Qt::LeftDockWidgetArea, treeDock);
    window->setCentralWidget(new QLabel(QStringLiteral("file table")));
    window->resize(900, 500);
    gallery.save(QStringLiteral("menus-toolbars-docks"), window);
}

// A settings page with one editor of each kind. Its keys begin with the page's prefix, and
// renderDialogs() stores values under "gallery/" to match, so a key renamed here must be renamed
// there too.
class EditorsPage : public CommonDialogSettingsPage
{
public:
    EditorsPage()
        : CommonDialogSettingsPage(QStringLiteral("gallery"))
    {
        title = QStringLiteral("Formats");
        icon = loadIcon(QStringLiteral("edit"));
    }

    void setupGui() override
    {
        addSettingEditor(
            new BooleanSettingEditorWidget(settingsPrefix + QStringLiteral("/flag"),
                                           QStringLiteral("Keep the modification time of saved files")),
            QStringLiteral("Saving"), QStringLiteral("How files are written."));
        auto *radio = new EnumSettingEditorWidget(settingsPrefix + QStringLiteral("/radio"),
                                                  EnumSettingEditorWidget::RadioButtons);
        radio->addOption(QStringLiteral("ID3v2.3 (most compatible)"), 0);
        // The last argument is the value kept in the settings: the stored "1" stands for this
        // option, not for the first.
        radio->addOption(QStringLiteral("ID3v2.4"), 1);
        addSettingEditor(radio, QStringLiteral("ID3v2 version"), QString());
        // No value is stored for this key by renderDialogs(), so the boxes appear as they do for a
        // setting never changed.
        auto *checks = new EnumSettingEditorWidget(settingsPrefix + QStringLiteral("/checks"),
                                                   EnumSettingEditorWidget::CheckBoxes);
        checks->addOption(QStringLiteral("APE"), 0);
        checks->addOption(QStringLiteral("Lyrics3"), 1);
        addSettingEditor(checks, QStringLiteral("Tags to remove"), QString());
        auto *ordered = new EnumSettingEditorWidget(settingsPrefix + QStringLiteral("/ordered"),
                                                    EnumSettingEditorWidget::OrderedCheckList);
        // Name and value are the same text here. The stored "APE,ID3v2" reverses the first two and
        // leaves ID3v1 out, so the picture has both a changed order and an entry that is not
        // chosen.
        for (const char *name : {"ID3v2", "APE", "ID3v1"})
            ordered->addOption(QLatin1String(name), QLatin1String(name));
        addSettingEditor(ordered, QStringLiteral("Tag order"), QStringLiteral("The first tag wins."));
        auto *bytes = new ByteSizeSettingEditorWidget(settingsPrefix + QStringLiteral("/padding"));
        // Up to 16,777,216 bytes, which is 16 MiB; the stored 2,097,152 is 2 MiB and lies well
        // inside.
        bytes->setRange(0, 16 * 1048576);
        addSettingEditor(bytes, QStringLiteral("Padding"), QString());
        addSettingEditor(new ColorSettingEditorWidget(settingsPrefix + QStringLiteral("/color")),
                         QStringLiteral("Colour of unsaved cells"), QString());
        addSettingEditor(new LocaleSettingEditorWidget(settingsPrefix + QStringLiteral("/locale")),
                         QStringLiteral("Number format"), QString());
    }
};

// A settings dialog with one navigation page and two pages under it.
class ShowTreeDialog : public TreeViewDialog
{
public:
    ShowTreeDialog()
    {
        auto *navigation = new CommonDialogNavigationPage();
        navigation->title = QStringLiteral("Tagging");
        navigation->icon = loadIcon(QStringLiteral("add"));
        auto *editors = new EditorsPage();
        // The same kind of page again, with only the title changed. Both use the same settings
        // keys, so they hold the same values.
        auto *other = new EditorsPage();
        other->title = QStringLiteral("Artwork");
        navigation->childPages = {editors, other};
        // Only the top page is passed; the other two are reached through its childPages.
        setPages({navigation});
        setWindowTitle(QStringLiteral("Settings"));
    }
};

// A wizard with a single content page; the progress and error pages shown later are the ones
// WizardDialog brings along.
class ShowWizard : public WizardDialog
{
public:
    ShowWizard()
    {
        auto *page = new CommonDialogLayoutPage();
        page->title = QStringLiteral("Choose the library folder");
        page->addSection(new DateTimeEditor(), QStringLiteral("Added since"),
                         QStringLiteral("Only newer files."));
        setPages({page});
        // Chosen after setPages(), when the page is part of the wizard, so that the first picture
        // has its content.
        setCurrentPage(page);
        setWindowTitle(QStringLiteral("New library"));
    }
};

// Pictures of the dialogs and of the date-time editor in several states. A widget is still used,
// or deleted here, after snap(), but never touched again after save(), so save() has to be the
// last call for it.
void renderDialogs(Gallery &gallery)
{
    // Stored before the dialog is built, so that the editors find these values when they load.
    SettingsStore::setValue(QStringLiteral("gallery/flag"), QStringLiteral("true"));
    SettingsStore::setValue(QStringLiteral("gallery/radio"), QStringLiteral("1"));
    SettingsStore::setValue(QStringLiteral("gallery/ordered"), QStringLiteral("APE,ID3v2"));
    SettingsStore::setValue(QStringLiteral("gallery/padding"), QStringLiteral("2097152"));
    SettingsStore::setValue(QStringLiteral("gallery/color"), QStringLiteral("#ffcc66"));
    SettingsStore::setValue(QStringLiteral("gallery/locale"), QStringLiteral("de-AT"));

    auto *settings = new ShowTreeDialog();
    settings->resize(900, 640);
    gallery.snap(QStringLiteral("treeview-navigation"), settings);
    // The first top page is the navigation page, and its first child is the "Formats" page with
    // the setting editors.
    settings->setCurrentPage(settings->pages().first()->childPages.first());
    gallery.save(QStringLiteral("treeview-settings-page"), settings);

    auto *wizard = new ShowWizard();
    wizard->resize(640, 420);
    gallery.snap(QStringLiteral("wizard-content"), wizard);
    wizard->progressPage->setTitle(QStringLiteral("Reading the folder"));
    // Title and bar are filled in while the content page still shows, so the progress page appears
    // complete.
    wizard->progressPage->progressBar->setValue(420);
    wizard->setCurrentPage(wizard->progressPage);
    gallery.snap(QStringLiteral("wizard-progress"), wizard);
    // No text is set on the error page itself: the message goes through the logger, as it would
    // for a real failure. It is logged once the wizard exists and before the page is shown.
    Logger::logToAll(LogMessage(QStringLiteral("The folder /music/new cannot be read."), Error));
    wizard->setCurrentPage(wizard->errorPage);
    gallery.save(QStringLiteral("wizard-error"), wizard);

    // Two fields in one window, since only one can have the focus: the picture sets an idle field
    // beside one being edited.
    auto *holder = new QWidget();
    auto *layout = new QVBoxLayout(holder);
    auto *idle = new DateTimeEditor();
    // Year and month without a day: the value may be incomplete. The field below it gets a full
    // date.
    idle->setValue(PartialDateTime(2004, 5));
    auto *editing = new DateTimeEditor();
    editing->setValue(PartialDateTime(2004, 5, 17));
    layout->addWidget(idle);
    layout->addWidget(editing);
    holder->resize(320, 120);
    holder->show();
    holder->activateWindow();
    // Focus needs a visible widget in an active window, hence the show() and activateWindow()
    // before it.
    editing->setFocus();
    // Runs the event loop for a moment, so that activation and focus have arrived before the
    // cursor is placed.
    QTest::qWait(30);
    // In a text like 2004-05-17, position 8 lies just before the day.
    editing->setCursorPosition(8);
    gallery.save(QStringLiteral("datetime-editor"), holder);

    // February 30 typed: refused and kept as typed, with the tip that says why.
    auto *refused = new DateTimeEditor();
    refused->resize(320, refused->sizeHint().height());
    refused->show();
    refused->activateWindow();
    refused->setFocus();
    QTest::qWait(30);
    // Typed key by key into the focused field, so the input passes the same checks as a user's;
    // setValue() would go round them. February 2021 has 28 days.
    QTest::keyClicks(refused, QStringLiteral("2021-02-30"));
    gallery.snap(QStringLiteral("datetime-editor-refused"), refused);
    // The tip is a widget of its own, not part of the field, so it takes a second picture, and it
    // must still be showing at this point.
    gallery.snap(QStringLiteral("datetime-editor-refused-tip"), ContentTipLabel::instance());
    // The one tip label is shared, so it is hidden before its field goes and before the next field
    // needs it.
    ContentTipLabel::hideTip();
    delete refused;

    // A day-first date pasted over a date: refused, the tip says why and what the field keeps.
    auto *pasted = new DateTimeEditor();
    // The date the field has to fall back on when the paste is refused.
    pasted->setValue(PartialDateTime(2001, 1, 1));
    pasted->resize(320, pasted->sizeHint().height());
    pasted->show();
    pasted->activateWindow();
    pasted->setFocus();
    QTest::qWait(30);
    // The text goes through the real clipboard so that Ctrl+V below takes the path of a user's
    // paste. What the clipboard held before is replaced.
    QGuiApplication::clipboard()->setText(QStringLiteral("31/12/2020"));
    // Sent to the field itself, which needs the focus given above to act on the shortcut as it
    // would in use.
    QTest::keyClick(pasted, Qt::Key_V, Qt::ControlModifier);
    gallery.snap(QStringLiteral("datetime-editor-paste-refused"), pasted);
    gallery.snap(QStringLiteral("datetime-editor-paste-refused-tip"), ContentTipLabel::instance());
    ContentTipLabel::hideTip();
    delete pasted;
}

} // namespace

// The two parts share nothing but the gallery: each builds its own widgets and, where needed, its
// own settings.
void renderCommandsAndSettings(Gallery &gallery)
{
    renderCommandBars(gallery);
    renderDialogs(gallery);
}
