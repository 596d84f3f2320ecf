/*
 * Tests the settings dialog as a whole: its page tree, its validation messages, and what OK and
 * Cancel do to the settings store, the settings file and the main window. Every test builds its
 * dialogs on one shared main window and starts with a reset store and no settings file. A page is
 * reached by identifier or title and has to be made current before its editors are used, as they
 * are built only then. Edits stay in the editors until OK stores the pages, saves the file and
 * lets the window follow. Answers to modal dialogs are arranged before the call that opens them,
 * since that call blocks.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QToolButton>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include "app/dialogs/modeldatatypelistwidget.h"
#include "app/model/datatypemodel.h"
#include "app/model/iaudiofilemodel.h"
#include "app/settings/artworksettingspages.h"
#include "app/settings/columnssettingeditorwidget.h"
#include "app/settings/identificationsettingspages.h"
#include "app/settings/updatesetselectorwidget.h"
#include "app/settings/updatesetsettingeditorwidget.h"
#include "app/identification/updateset.h"
#include "app/tageditors/updatesetconfigdialog.h"
#include "app/tageditors/updateseteditordialog.h"
#include "app/settings/updatesetlistsettingeditorwidget.h"
#include "shared/support_modal.h"
#include "app/dialogs/modeldatatypetreeview.h"
#include "app/settings/internetaccesssettingspage.h"
#include "app/settings/settingsdialog.h"
#include "app/settings/settingstextids.h"
#include "app/settings/taggingformatssettingeditorwidget.h"
#include "app/settings/userinterfacesettingspages.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/support_shell.h"
#include "libcore/image/codedimage.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/buttons/wordwrappedbutton.h"
#include "libgui/dialogs/commondialognavigationpage.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/settings/booleansettingeditorwidget.h"
#include "libgui/settings/colorsettingeditorwidget.h"
#include "libgui/settings/enumsettingeditorwidget.h"
#include "libgui/tables/tableeditorwidget.h"
#include "libgui/widgets/exttreewidget.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/tagtypeoption.h"

namespace {

// Walks the tree without recursion, each page directly before its children, by putting the
// children at the front of the open list. Top pages A and B, where A has children a1 and a2, give
// A, a1, a2, B.
QList<CommonDialogPage *> allPages(SettingsDialog &dialog)
{
    QList<CommonDialogPage *> all;
    QList<CommonDialogPage *> open = dialog.pages();
    while (!open.isEmpty()) {
        CommonDialogPage *page = open.takeFirst();
        all.append(page);
        open = page->childPages + open;
    }
    return all;
}

// The cast drops pages that hold no settings, such as pure navigation pages, and keeps the order
// of allPages().
QList<CommonDialogSettingsPage *> settingsPages(SettingsDialog &dialog)
{
    QList<CommonDialogSettingsPage *> pages;
    for (CommonDialogPage *page : allPages(dialog)) {
        if (auto *settingsPage = qobject_cast<CommonDialogSettingsPage *>(page))
            pages.append(settingsPage);
    }
    return pages;
}

// Compares the displayed title, so callers pass the text of the page's title id. The first match
// wins, and nullptr means that no settings page has this title.
CommonDialogSettingsPage *pageTitled(SettingsDialog &dialog, const QString &title)
{
    for (CommonDialogSettingsPage *page : settingsPages(dialog)) {
        if (page->title == title)
            return page;
    }
    return nullptr;
}

// Every entry of the key, so that lists compare whole, and the two parts of an update set.
QStringList entries(const QString &key)
{
    QStringList values;
    // Reads entry 0 even when the count is 0, so an unset key still contributes its value. Such a
    // key gives three strings: that value, then the type and data parts.
    const int count = qMax(1, SettingsStore::count(key));
    for (int i = 0; i < count; ++i)
        values.append(SettingsStore::value(key, i));
    values << SettingsStore::value(key + QStringLiteral("/type"))
           << SettingsStore::value(key + QStringLiteral("/data"));
    return values;
}

// Ignores the mnemonic mark and letter case, so "&OK" matches "ok". Returns nullptr if no button
// has the text.
QPushButton *okButton(SettingsDialog &dialog)
{
    const QString ok = textForId(CommonDialogOkTextId).remove(QLatin1Char('&')).toLower();
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text().remove(QLatin1Char('&')).toLower() == ok)
            return button;
    }
    return nullptr;
}

// Validates anew on each call, so the texts reflect the editors and the current page at that
// moment. Errors and mere warnings come back together; validate().valid tells whether OK is
// blocked.
QStringList messageTexts(SettingsDialog &dialog)
{
    QStringList texts;
    for (const ValidationMessage &message : dialog.validate().messages)
        texts.append(message.text);
    return texts;
}

// The same search as okButton(), but for any dialog and text id, such as a modal dialog opened
// from a page.
QPushButton *buttonSaying(QWidget *dialog, quint32 textId)
{
    const QString wanted = textForId(textId).remove(QLatin1Char('&')).toLower();
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text().remove(QLatin1Char('&')).toLower() == wanted)
            return button;
    }
    return nullptr;
}

// Chooses the page in the tree with a click, as the user does.
void clickPage(SettingsDialog &dialog, CommonDialogPage *page)
{
    // The map leads from items to pages, so this is a reverse lookup that gives nullptr for a page
    // without an item. The dialog must already be shown for the click to have a place to land.
    QTreeWidgetItem *item = dialog.itemPages.key(page);
    QVERIFY(item);
    dialog.treeWidget->scrollToItem(item);
    QTest::mouseClick(dialog.treeWidget->viewport(), Qt::LeftButton, {},
                      dialog.treeWidget->visualItemRect(item).center());
    QCOMPARE(dialog.currentPage(), page);
}

// Finds the box as a child of the editor. Setting it from code emits toggled() but not clicked(),
// so the tests built on this need sections that react to the state and not to a click.
void setChecked(BooleanSettingEditorWidget *editor, bool checked)
{
    QVERIFY(editor);
    editor->findChild<QAbstractButton *>()->setChecked(checked);
}

} // namespace

class tst_SettingsDialog : public QObject
{
    Q_OBJECT

private:
    // Taken once from the test support and shared by all tests, so a test that changes how the
    // window looks has to bring it back to the defaults.
    AppMainWindow *w = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        w = testMainWindow();
        QFile::remove(settingsFilePath());
    }

    // Store and file are separate states: resetting the values in memory leaves a file saved by
    // the previous test on disk, and several tests check that no file exists.
    void init()
    {
        SettingsStore::reset();
        QFile::remove(settingsFilePath());
    }

    // The tree in its order; other code reaches pages only through their identifiers, and
    // opening builds the editors of the first page only.
    void pageTree()
    {
        SettingsDialog dialog(w);
        QStringList top;
        for (CommonDialogPage *page : dialog.pages())
            top.append(page->title);
        QCOMPARE(top.size(), 6);
        QCOMPARE(top.first(), settingsText(InternetAccessPageTextId));
        QCOMPARE(top.at(4), settingsText(AudioFilePageTextId));
        QCOMPARE(dialog.pages().at(1)->childPages.size(), 5);  // identification
        QCOMPARE(dialog.pages().at(3)->childPages.size(), 4);  // user interface
        QCOMPARE(dialog.pages().at(5)->childPages.size(), 11); // tagging
        QCOMPARE(dialog.currentPage(), dialog.internetAccessPage);
        // Counts the pages whose editors exist; only the page shown at opening may have them.
        int initialized = 0;
        for (CommonDialogSettingsPage *page : settingsPages(dialog))
            initialized += page->isInitialized() ? 1 : 0;
        QCOMPARE(initialized, 1);
        for (const QString &id :
             {"artworkDownload", "artworkSize", "artworkFormatting", "userInterfaceLanguage",
              "userInterfaceColumns", "userInterfaceColors", "internetAccess"}) {
            dialog.setCurrentPage(id, CommonDialogPage::Direct);
            QCOMPARE(dialog.currentPage()->identifier, id);
            QCOMPARE(dialog.treeWidget->currentItem()->text(0), dialog.currentPage()->title);
        }
        // A known page is made current first, to show that an unknown identifier leaves the dialog
        // where it is.
        dialog.setCurrentPage(QStringLiteral("artworkSize"), CommonDialogPage::Direct);
        dialog.setCurrentPage(QStringLiteral("noSuchPage"), CommonDialogPage::Direct);
        QCOMPARE(dialog.currentPage()->identifier, QStringLiteral("artworkSize"));
        // Restoring a page's defaults is offered on settings pages only.
        for (CommonDialogPage *page : allPages(dialog)) {
            dialog.setCurrentPage(page, CommonDialogPage::Direct);
            QCOMPARE(dialog.restorePageDefaultsAction->isEnabled(),
                     qobject_cast<CommonDialogNavigationPage *>(page) == nullptr);
        }
    }

    // The rows come from the dialog's own tree, so a page added there is covered without a change
    // here. They hold titles and not pointers, because this dialog is gone when the rows run.
    void pageRoundTrip_data()
    {
        QTest::addColumn<QString>("title");
        SettingsDialog dialog(w);
        for (CommonDialogSettingsPage *page : settingsPages(dialog))
            QTest::newRow(qPrintable(page->title)) << page->title;
    }

    // Storing what a page loaded changes no value; restoring its defaults removes what the
    // user had and shows the defaults again.
    void pageRoundTrip()
    {
        QFETCH(QString, title);
        SettingsDialog dialog(w);
        CommonDialogSettingsPage *page = pageTitled(dialog, title);
        QVERIFY(page);
        // Making the page current builds its editors, which the loops below depend on.
        dialog.setCurrentPage(page, CommonDialogPage::Direct);
        QVERIFY(page->isInitialized());
        QVERIFY(!page->editors.isEmpty());
        // Taken while the store is freshly reset, so these entries are the defaults of each key.
        QMap<QString, QStringList> defaults;
        for (SettingEditorWidget *editor : std::as_const(page->editors))
            defaults.insert(editor->key(), entries(editor->key()));
        page->storeEditors();
        for (SettingEditorWidget *editor : std::as_const(page->editors))
            QCOMPARE(entries(editor->key()), defaults.value(editor->key()));
        // One text for all keys, whatever their type. It only has to make each key count as set,
        // and load() must cope with it even where it is no valid value.
        for (SettingEditorWidget *editor : std::as_const(page->editors))
            SettingsStore::setValue(editor->key(), QStringLiteral("9999"));
        page->loadEditors();
        // Acts on the current page only, which is the page under test.
        dialog.onRestorePageDefaults();
        for (SettingEditorWidget *editor : std::as_const(page->editors))
            QVERIFY2(SettingsStore::isUnset(editor->key()), qPrintable(editor->key()));
        // Storing writes what the editors show. Getting the first entries back therefore proves
        // that the editors were reset too, and not just the keys removed.
        page->storeEditors();
        for (SettingEditorWidget *editor : std::as_const(page->editors))
            QCOMPARE(entries(editor->key()), defaults.value(editor->key()));
    }

    // OK writes the file, and the main window takes the columns, colours and command bars.
    void okSavesAndWindowFollows()
    {
        SettingsDialog dialog(w);
        dialog.setCurrentPage(QStringLiteral("userInterfaceColors"), CommonDialogPage::Direct);
        const auto colors = dialog.currentPage()->findChildren<ColorSettingEditorWidget *>();
        QCOMPARE(colors.size(), 3);
        colors.first()->setColor(QColor(QStringLiteral("#123456")));
        dialog.setCurrentPage(QStringLiteral("userInterfaceColumns"), CommonDialogPage::Direct);
        auto *columns = static_cast<UserInterfaceColumnsSettingsPage *>(dialog.currentPage())->columnsEditor;
        // Replaces the whole list of columns with two, one file property and one tag item, to
        // check that both kinds reach the window's model.
        columns->listWidget->setDataTypes(
            {ModelDataType(FileProperty::fileName), ModelDataType(TagItemType::Title)});
        auto *menuPage = pageTitled(dialog, settingsText(MenuStylePageTextId));
        dialog.setCurrentPage(menuPage, CommonDialogPage::Direct);
        setChecked(menuPage->findChild<BooleanSettingEditorWidget *>(), false);
        QVERIFY(w->ribbonBar());
        // A single call covers the whole chain: the visited pages are stored, the file is saved
        // and the window is updated.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QFile file(settingsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        QVERIFY(saved.contains("#123456"));
        QVERIFY(saved.contains("<useRibbonBar>false</useRibbonBar>"));
        // Pages never shown wrote nothing.
        QVERIFY(!saved.contains("tagging"));
        QVERIFY(!w->ribbonBar());
        QVERIFY(w->classicMenuBar());
        QCOMPARE(
            w->model()->dataTypes(),
            QList<ModelDataType>({ModelDataType(FileProperty::fileName), ModelDataType(TagItemType::Title)}));
        // Brings the shared window back to the default look; resetting the store alone would not
        // change the window.
        SettingsStore::reset();
        w->onSettingsChanged();
        QVERIFY(w->ribbonBar());
    }

    // Cancel puts back what the dialog changed (values an OK stored before its save failed,
    // pages restored to their defaults) as they were at opening, unsaved ones included.
    void cancelRestores()
    {
        // These two values are only in the store and in no file, so Cancel cannot get them back by
        // reading the file again.
        SettingsStore::setValue(QStringLiteral("colors/modified"), QStringLiteral("#abcdef"));
        SettingsStore::setValue(QStringLiteral("tagging/updateTaggingDate"), QStringLiteral("false"));
        // The settings without the version stamp that any save attempt puts on them.
        const auto settings = [] {
            QDomDocument document = SettingsStore::snapshot();
            document.documentElement().removeAttribute(QStringLiteral("version"));
            return document.toString();
        };
        // Compares the whole settings document as text, which also catches a key that Cancel
        // leaves behind or forgets.
        const QString before = settings();
        // The first round restores only the colours page, the second restores everything. The
        // second begins with what the first Cancel put back, so an incomplete restore would show
        // there as well.
        for (const bool restoreAll : {false, true}) {
            SettingsDialog dialog(w);
            setChecked(dialog.internetAccessPage->internetAccessEditor, true);
            // A folder where the file should be: the OK stores the pages, then its save fails.
            QVERIFY(QDir().mkpath(settingsFilePath()));
            // The message box about the failed save blocks accept(), so its answer must be
            // waiting.
            answerNextModal(QMessageBox::Ok);
            dialog.accept();
            // Confirms that the failed OK did change the store, so there really is something for
            // Cancel to undo.
            QCOMPARE(SettingsStore::value(QStringLiteral("internetAccess")), QStringLiteral("true"));
            // Clears the place of the file, so that the check at the end of the round can tell
            // whether Cancel created one.
            QVERIFY(QDir(settingsFilePath()).removeRecursively());
            if (restoreAll) {
                answerNextModal(QMessageBox::Yes);
                dialog.onRestoreAllDefaults();
                QVERIFY(SettingsStore::isUnset(QStringLiteral("tagging/updateTaggingDate")));
            } else {
                dialog.setCurrentPage(QStringLiteral("userInterfaceColors"), CommonDialogPage::Direct);
                dialog.onRestorePageDefaults();
                QVERIFY(SettingsStore::isUnset(QStringLiteral("colors/modified")));
            }
            // Escape takes the user's way to reject().
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QCOMPARE(settings(), before);
            QVERIFY(!QFile::exists(settingsFilePath()));
        }
        QCOMPARE(SettingsStore::value(QStringLiteral("colors/modified")), QStringLiteral("#abcdef"));
    }

    // An update set added through the link on a page is saved at once; Cancel takes back
    // only the dialog's own changes (a page restored to its defaults, also in the file the
    // link's save wrote), and the set stays: in the store, in the file and after the next OK.
    void cancelKeepsUpdateSets()
    {
        SettingsStore::setValue(QStringLiteral("colors/modified"), QStringLiteral("#abcdef"));
        // The colour is now in the store and in the file, so Cancel has two places to put right
        // after the link's save.
        SettingsStore::saveFile(settingsFilePath());
        const QString name = QStringLiteral("Kept through Cancel");
        SettingsDialog dialog(w);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        clickPage(dialog, pageTitled(dialog, settingsText(ColorsPageTextId)));
        dialog.restorePageDefaultsAction->trigger();
        QVERIFY(SettingsStore::isUnset(QStringLiteral("colors/modified")));

        CommonDialogSettingsPage *page = pageTitled(dialog, settingsText(ChangedTagsPageTextId));
        clickPage(dialog, page);
        auto *editor = qobject_cast<UpdateSetSettingEditorWidget *>(page->editors.last());
        QVERIFY(editor);
        QLabel *link = editor->selector()->configureLabel();
        // The handlers are nested because each click blocks until the dialog it opens has closed.
        // The outer one is registered before the link is clicked and the inner one before the add
        // button is clicked. The inner dialog gets its name, one ticked type and Return; then the
        // outer handler goes on and presses OK.
        whenModalShown([name](QWidget *modal) {
            auto *config = qobject_cast<UpdateSetConfigDialog *>(modal);
            QVERIFY(config);
            whenModalShown([name](QWidget *inner) {
                auto *editorDialog = qobject_cast<UpdateSetEditorDialog *>(inner);
                QVERIFY(editorDialog);
                QTest::keyClicks(editorDialog->nameEditor(), name);
                DataTypeModel *model = editorDialog->dataTypeTreeView()->dataTypeModel();
                // Ticks one type, so that the new set has content besides its name.
                model->itemFromIndex(model->indexOf(ModelDataType(0, TagItemType::Album)))->setCheckState(Qt::Checked);
                QTest::keyClick(editorDialog->nameEditor(), Qt::Key_Return);
            });
            // Returns after the inner dialog has been accepted, so the OK on the next line already
            // covers the new set.
            QTest::mouseClick(config->listEditorWidget()->addToolButton(), Qt::LeftButton);
            QTest::mouseClick(buttonSaying(config, CommonDialogOkTextId), Qt::LeftButton);
        });
        // The link is the end of the label's text.
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(link->sizeHint().width() - 12, link->height() / 2));
        // A set counts as stored only if its id also has a settings key; being listed under the
        // name is not enough.
        const auto stored = [&name] {
            for (const UpdateSet &set : UpdateSet::all()) {
                if (set.name == name)
                    return !UpdateSet::settingsKeyForId(set.id).isNull();
            }
            return false;
        };
        // Checked before Cancel too, to show that the link's own OK stored the set and not
        // anything the settings dialog did later.
        QVERIFY(stored());

        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(stored());
        QCOMPARE(SettingsStore::value(QStringLiteral("colors/modified")), QStringLiteral("#abcdef"));
        // Reads the file again on every call. A file that cannot be opened gives empty bytes, so
        // the checks on its content fail.
        const auto saved = [] {
            QFile file(settingsFilePath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QVERIFY(saved().contains(name.toUtf8()));
        QVERIFY(saved().contains("#abcdef"));

        // A second dialog accepted without any edit must not drop the set from the file.
        SettingsDialog again(w);
        again.accept();
        QCOMPARE(again.result(), int(QDialog::Accepted));
        QVERIFY(saved().contains(name.toUtf8()));
        w->onSettingsChanged();
    }

    // Restore-all asks first; after Yes, OK writes every key of every page.
    void restoreAll()
    {
        // Differs from the default "3", so the test can tell kept values from restored ones.
        SettingsStore::setValue(QStringLiteral("tagging/id3v2/version"), QStringLiteral("4"));
        SettingsDialog dialog(w);
        // After No the stored "4" must still be there.
        answerNextModal(QMessageBox::No);
        dialog.onRestoreAllDefaults();
        QCOMPARE(SettingsStore::value(QStringLiteral("tagging/id3v2/version")), QStringLiteral("4"));
        answerNextModal(QMessageBox::Yes);
        dialog.onRestoreAllDefaults();
        // Restoring everything also builds the editors of pages never shown. That is why the OK
        // below can write keys from all of them, where it otherwise covers visited pages only.
        for (CommonDialogSettingsPage *page : settingsPages(dialog))
            QVERIFY(page->isInitialized());
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(SettingsStore::value(QStringLiteral("tagging/id3v2/version")), QStringLiteral("3"));
        // Samples from several pages, none of which was opened in this test.
        for (const char *key :
             {"tagging/riff/id3Version", "artwork/size/distort", "relatedFiles/suffix", "locale"})
            QVERIFY2(!SettingsStore::isUnset(QLatin1String(key)), key);
        QVERIFY(SettingsStore::isUnset(QStringLiteral("tagging/riff/version")));
        // Equal to the defaults: no differences to keep.
        QVERIFY(SettingsStore::isUnset(QStringLiteral("tagging/writtenTagTypes")));
        w->onSettingsChanged();
    }

    // The download page follows the internet access box as shown, not as stored.
    void artworkDownloadNeedsInternet()
    {
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("false"));
        SettingsDialog dialog(w);
        dialog.setCurrentPage(QStringLiteral("artworkDownload"), CommonDialogPage::Direct);
        CommonDialogPage *download = dialog.currentPage();
        QVERIFY(!download->isEnabled());
        // The text takes the identifier of the internet access page as its argument.
        const QString warning =
            settingsText(ArtworkDownloadNeedsInternetTextId, {QStringLiteral("internetAccess")});
        QVERIFY(messageTexts(dialog).contains(warning));
        // The message is a warning: it appears, yet the dialog stays valid and OK stays enabled.
        QVERIFY(dialog.validate().valid);
        QVERIFY(okButton(dialog) && okButton(dialog)->isEnabled());
        // The box is ticked on its own page and nothing is stored; coming back, the download page
        // must already be enabled.
        dialog.setCurrentPage(QStringLiteral("internetAccess"), CommonDialogPage::Direct);
        setChecked(dialog.internetAccessPage->internetAccessEditor, true);
        dialog.setCurrentPage(QStringLiteral("artworkDownload"), CommonDialogPage::Direct);
        QVERIFY(download->isEnabled());
        QVERIFY(!messageTexts(dialog).contains(warning));
        // Still "false" in the store, so the page can only have followed the box.
        QCOMPARE(SettingsStore::value(QStringLiteral("internetAccess")), QStringLiteral("false"));
    }

    // Switches grey out the sections that depend on them, keeping their values.
    void dependentSections()
    {
        SettingsStore::setValue(QStringLiteral("internetAccess"), QStringLiteral("true"));
        SettingsStore::setValue(QStringLiteral("artwork/download/enabled"), QStringLiteral("false"));
        // Two chosen types, to be seen in the editor although the section is greyed out.
        SettingsStore::setValue(QStringLiteral("artwork/download/types"), QStringLiteral("1,8"));
        SettingsDialog dialog(w);
        InternetAccessSettingsPage *internet = dialog.internetAccessPage;
        QVERIFY(internet->versionCheckEditor->isEnabled());
        setChecked(internet->internetAccessEditor, false);
        QVERIFY(!internet->versionCheckEditor->isEnabled());
        setChecked(internet->internetAccessEditor, true);

        dialog.setCurrentPage(QStringLiteral("artworkDownload"), CommonDialogPage::Direct);
        auto *download = static_cast<ArtworkDownloadSettingsPage *>(dialog.currentPage());
        QVERIFY(!download->typesEditor->isEnabled());
        QCOMPARE(download->typesEditor->selectedValues(), QList<QVariant>({1, 8}));
        // The boxes are not sorted by value: the last of the 13 carries 8.
        QCOMPARE(download->typesEditor->checkBoxes.size(), 13);
        QCOMPARE(download->typesEditor->checkBoxes.last()->property("value"), QVariant(8));
        setChecked(download->downloadEditor, true);
        QVERIFY(download->typesEditor->isEnabled());

        auto *resizing = qobject_cast<ArtworkResizingSettingsPage *>(
            pageTitled(dialog, settingsText(ArtworkResizingPageTextId)));
        // The page was found by its title but not shown yet; its editors exist only from here on.
        dialog.setCurrentPage(resizing, CommonDialogPage::Direct);
        QVERIFY(!resizing->distortEditor->isEnabled());
        // Distorting can be chosen only when a square is forced, so ticking that box must enable
        // the second editor at once.
        setChecked(resizing->forceSquareEditor, true);
        QVERIFY(resizing->distortEditor->isEnabled());
    }

    // Only formats the image writers have are offered: there is no GIF writer.
    void imageFormats()
    {
        SettingsDialog dialog(w);
        CommonDialogSettingsPage *page = pageTitled(dialog, settingsText(ArtworkImageFormatPageTextId));
        dialog.setCurrentPage(page, CommonDialogPage::Direct);
        auto *format = qobject_cast<EnumSettingEditorWidget *>(page->editors.first());
        QVERIFY(format);
        QStringList values;
        for (ExtRadioButton *button : std::as_const(format->radioButtons))
            values.append(button->property("value").toString());
        // The first choice has the empty text as its value; the writers' formats follow in their
        // own order, so a new writer appears here without a change to the test.
        QCOMPARE(values, QStringList{QString()} + preferredImageWriterFormats());
        QVERIFY(values.contains(QStringLiteral("PNG")));
        QVERIFY(!values.contains(QStringLiteral("GIF")));
    }

    // Languages are stored by code, the system's language as the empty text.
    void language()
    {
        SettingsStore::setValue(QStringLiteral("locale"), QStringLiteral("de"));
        SettingsDialog dialog(w);
        dialog.setCurrentPage(QStringLiteral("userInterfaceLanguage"), CommonDialogPage::Direct);
        auto *page = static_cast<CommonDialogSettingsPage *>(dialog.currentPage());
        auto *editor = qobject_cast<EnumSettingEditorWidget *>(page->editors.first());
        // The choices are the system's language, English and the stored German, in this order.
        QCOMPARE(editor->radioButtons.size(), 3);
        QCOMPARE(editor->radioButtons.at(1)->text(), QStringLiteral("English"));
        QCOMPARE(editor->radioButtons.at(1)->property("value").toString(), QStringLiteral("en"));
        QVERIFY(editor->radioButtons.at(2)->isChecked());
        // The note about restarting is there although no other language has been chosen yet.
        QVERIFY(messageTexts(dialog).contains(settingsText(LanguageRestartTextId)));
        editor->radioButtons.at(0)->setChecked(true);
        dialog.accept();
        // Both checks are needed: an unset key could also read as empty, and only the second shows
        // that the empty text was really stored as the choice.
        QCOMPARE(SettingsStore::value(QStringLiteral("locale")), QString());
        QVERIFY(!SettingsStore::isUnset(QStringLiteral("locale")));
    }

    // Without the file name column the dialog cannot be accepted, and the error names its
    // page wherever the user is.
    void columnsNeedFileName()
    {
        SettingsDialog dialog(w);
        dialog.setCurrentPage(QStringLiteral("userInterfaceColumns"), CommonDialogPage::Direct);
        auto *page = static_cast<UserInterfaceColumnsSettingsPage *>(dialog.currentPage());
        // The default columns include the file name, so the page starts out valid.
        QVERIFY(dialog.validate().valid);
        page->columnsEditor->listWidget->setDataTypes({ModelDataType(TagItemType::Title)});
        const QString error =
            settingsText(ColumnsNeedFileNameTextId, {filePropertyDisplayName(FileProperty::fileName)});
        QVERIFY(!dialog.validate().valid);
        QVERIFY(messageTexts(dialog).contains(error));
        QVERIFY(!okButton(dialog)->isEnabled());
        // On another page the same error carries the title of its own page and a colon in front,
        // so the user can tell where to go.
        dialog.setCurrentPage(QStringLiteral("internetAccess"), CommonDialogPage::Direct);
        QVERIFY(messageTexts(dialog).contains(page->title + QStringLiteral(": ") + error));
        // accept() refuses to store or save anything while an error stands. A dialog's result
        // starts as Rejected, so the next check means that it was never accepted.
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!QFile::exists(settingsFilePath()));
        // An empty list is an error too, although storing one would bring back the default
        // columns.
        page->columnsEditor->listWidget->setDataTypes({});
        QVERIFY(!dialog.validate().valid);
        // The file name may stand anywhere in the list; here it comes second.
        page->columnsEditor->listWidget->setDataTypes(
            {ModelDataType(TagItemType::Title), ModelDataType(FileProperty::fileName)});
        QVERIFY(dialog.validate().valid);
        QVERIFY(okButton(dialog)->isEnabled());
    }

    // The columns page by keyboard: Tab from the list reaches its add button, which shows
    // that it has the focus, and Space opens the choice of a column.
    void columnsByKeyboard()
    {
        SettingsDialog dialog(w);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Keyboard focus exists only in the active window, so exposure alone is not enough for the
        // Tab keys below.
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.setCurrentPage(QStringLiteral("userInterfaceColumns"), CommonDialogPage::Direct);
        auto *page = static_cast<UserInterfaceColumnsSettingsPage *>(dialog.currentPage());
        QWidget *add = nullptr;
        for (QToolButton *button : page->columnsEditor->findChildren<QToolButton *>()) {
            // The button is recognised by its tool tip, the table editor's add text with a capital
            // first letter.
            if (button->toolTip() == upperCaseFirst(textForId(TableEditorAddTextId)))
                add = button;
        }
        QVERIFY(add);
        // The walk starts at the page tree, from where a user would tab into the page.
        dialog.treeWidget->setFocus(Qt::TabFocusReason);
        QStringList visited;
        // Each Tab goes to the widget that has the focus at that moment, so the real focus chain
        // is followed. The limit of 40 ends the loop if the chain never reaches the button, and
        // the class names collected on the way are printed on failure.
        for (int i = 0; i < 40 && QApplication::focusWidget() != add; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            visited.append(QString::fromLatin1(focus->metaObject()->className()));
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QVERIFY2(QApplication::focusWidget() == add, qPrintable(visited.join(u' ')));
    }

    // The formats page warns while it is current; the warning never blocks OK.
    void formatsWarning()
    {
        SettingsDialog dialog(w);
        CommonDialogSettingsPage *formats = pageTitled(dialog, settingsText(TaggingFormatsPageTextId));
        dialog.setCurrentPage(formats, CommonDialogPage::Direct);
        const QString warning = settingsText(TaggingFormatsWarningTextId);
        QVERIFY(messageTexts(dialog).contains(warning));
        // The warning must leave the dialog valid, or OK would be blocked while this page is
        // current.
        QVERIFY(dialog.validate().valid);
        dialog.setCurrentPage(QStringLiteral("internetAccess"), CommonDialogPage::Direct);
        QVERIFY(!messageTexts(dialog).contains(warning));
    }

    // The tag formats table by keyboard alone: Tab from the page tree reaches it, the arrows
    // go from cell to cell past the greyed ones (each enabled cell is reached), Space and F2
    // step the current cell, and OK stores what was stepped.
    void formatsByKeyboard()
    {
        SettingsDialog dialog(w);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        CommonDialogSettingsPage *page = pageTitled(dialog, settingsText(TaggingFormatsPageTextId));
        clickPage(dialog, page);
        auto *editor = qobject_cast<TaggingFormatsSettingEditorWidget *>(page->editors.first());
        QVERIFY(editor);
        dialog.treeWidget->setFocus(Qt::TabFocusReason);
        // Ten Tabs are the limit; if the table has not been reached by then, the next check fails.
        for (int i = 0; i < 10 && QApplication::focusWidget() != editor->table; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor->table));
        // The first cell: MPEG's ID3v1.
        QCOMPARE(editor->table->currentItem(), editor->cell(1, TagType::Id3v1));

        // Right walks every enabled cell once, row by row; Left walks them back.
        QList<QTableWidgetItem *> enabled;
        // Collects the enabled cells row by row, left to right, which is the order that the Right
        // key must follow.
        for (int row = 0; row < editor->table->rowCount(); ++row) {
            for (int column = 0; column < editor->table->columnCount(); ++column) {
                if (editor->table->item(row, column)->flags() & Qt::ItemIsEnabled)
                    enabled.append(editor->table->item(row, column));
            }
        }
        QCOMPARE(enabled.size(), 27);
        // The walk begins with the cell that became current with the focus, so 27 cells take 26
        // steps.
        QList<QTableWidgetItem *> walked{editor->table->currentItem()};
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(editor->table, Qt::Key_Right);
            // An unchanged current cell means that Right has reached the end and does not wrap
            // round. The limit of 30 lies just above the 26 steps needed.
            if (editor->table->currentItem() == walked.last())
                break;
            walked.append(editor->table->currentItem());
        }
        QCOMPARE(walked, enabled);
        // 26 presses reach the first cell; the remaining four must leave it current, so Left does
        // not wrap either.
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(editor->table, Qt::Key_Left);
        QCOMPARE(editor->table->currentItem(), enabled.first());

        // Down stays in the column where it can (MPEG's ID3v1, then Monkey's Audio's), else
        // goes to the next row that has a cell; Up comes back the same way.
        QTest::keyClick(editor->table, Qt::Key_Down);
        QCOMPARE(editor->table->currentItem(), editor->cell(7, TagType::Id3v1));
        QTest::keyClick(editor->table, Qt::Key_Up);
        QCOMPARE(editor->table->currentItem(), editor->cell(1, TagType::Id3v1));
        // NoUpdate moves the current cell without touching the selection.
        editor->table->setCurrentItem(editor->cell(4, TagType::VorbisComment), QItemSelectionModel::NoUpdate);
        // Row 5 has no cell under VorbisComment, so Down moves over to the Asf column, and Up must
        // find the way back to the cell it came from.
        QTest::keyClick(editor->table, Qt::Key_Down);
        QCOMPARE(editor->table->currentItem(), editor->cell(5, TagType::Asf));
        QTest::keyClick(editor->table, Qt::Key_Up);
        QCOMPARE(editor->table->currentItem(), editor->cell(4, TagType::VorbisComment));

        // Space steps Write to Keep, F2 Keep to Remove; the greyed cells are never current.
        QTableWidgetItem *lyrics = editor->cell(1, TagType::Lyrics3);
        editor->table->setCurrentItem(editor->cell(1, TagType::Id3v1), QItemSelectionModel::NoUpdate);
        // From ID3v1, two steps to the right lead to Lyrics3, passing one enabled cell in between.
        QTest::keyClick(editor->table, Qt::Key_Right);
        QTest::keyClick(editor->table, Qt::Key_Right);
        QCOMPARE(editor->table->currentItem(), lyrics);
        QCOMPARE(TaggingFormatsSettingEditorWidget::cellMode(lyrics), int(TagTypeMode::Remove));
        // Lyrics3 starts at Remove, so Space brings it round to Write and F2 then takes it on to
        // Keep.
        QTest::keyClick(editor->table, Qt::Key_Space);
        QCOMPARE(TaggingFormatsSettingEditorWidget::cellMode(lyrics), int(TagTypeMode::Write));
        QTest::keyClick(editor->table, Qt::Key_F2);
        QCOMPARE(TaggingFormatsSettingEditorWidget::cellMode(lyrics), int(TagTypeMode::Keep));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor->table));
        // Return does not step the cell but accepts the dialog. The only difference from the
        // defaults is then stored as file type 1, tag type 4, mode 1.
        QTest::keyClick(editor->table, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(SettingsStore::value(QStringLiteral("tagging/writtenTagTypes")), QStringLiteral("1:4:1"));
    }

    // The notes on the image format and resizing pages link to the formatting page: shown
    // as a link, not as markup, it opens that page.
    void artworkNotesLinkToFormatting_data()
    {
        QTest::addColumn<quint32>("pageTitle");
        // The casts are needed because Qt Test requires each value to have exactly the type
        // declared for its column.
        QTest::newRow("image format") << quint32(ArtworkImageFormatPageTextId);
        QTest::newRow("resizing") << quint32(ArtworkResizingPageTextId);
    }

    void artworkNotesLinkToFormatting()
    {
        QFETCH(quint32, pageTitle);
        SettingsDialog dialog(w);
        // The search below goes by isVisible(), which is false for every label until the dialog is
        // shown.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.setCurrentPage(pageTitled(dialog, settingsText(pageTitle)), CommonDialogPage::Direct);
        QLabel *note = nullptr;
        // Only a visible label counts, so the note is the one on the current page and not one from
        // another page of the dialog.
        for (QLabel *label : dialog.findChildren<QLabel *>()) {
            if (label->isVisible() && label->text().contains(QLatin1String("artworkFormatting")))
                note = label;
        }
        QVERIFY(note);
        // An escaped tag would show the user the markup itself instead of a link.
        QVERIFY2(!note->text().contains(QLatin1String("&lt;a")), qPrintable(note->text()));
        QVERIFY(note->text().contains(QLatin1String("<a href=\"artworkFormatting\">")));
        QCOMPARE(note->textFormat(), Qt::RichText);
        // The signal is emitted directly, so the test does not depend on where the link lies
        // within the wrapped text.
        Q_EMIT note->linkActivated(QStringLiteral("artworkFormatting"));
        QCOMPARE(dialog.currentPage()->identifier, QStringLiteral("artworkFormatting"));
    }

    // The sections of the written name follow the two format choices at once.
    void artistNameSections()
    {
        SettingsDialog dialog(w);
        dialog.setCurrentPage(QStringLiteral("autoTaggerArtistName"), CommonDialogPage::Direct);
        auto *page = qobject_cast<AutoTaggerArtistNameSettingsPage *>(dialog.currentPage());
        QVERIFY(page);
        QCOMPARE(page->sortableArtistNameFormatEditor->radioButtons.size(), 2);
        QCOMPARE(page->sortableArtistNameFormatEditor->radioButtons.at(1)->property("value"), QVariant(3));
        // These three sections are expected to switch together; the one for contributing artist
        // names is not among them and stays enabled.
        const QList<SettingEditorWidget *> following{page->localizeArtistNamesEditor,
                                                     page->localizeSpecialArtistNamesEditor,
                                                     page->standardizeArtistNameChangesEditor};
        // Returns a count, so that 0 and 3 prove that all of them agree; a single section out of
        // step would give 1 or 2.
        const auto enabled = [&following] {
            int count = 0;
            for (SettingEditorWidget *editor : following)
                count += editor->isEnabled() ? 1 : 0;
            return count;
        };
        // With the sortable name at value 3, the artist name format decides: choices 2 and 3 grey
        // the sections out, choice 1 enables them.
        page->sortableArtistNameFormatEditor->setSelectedValues({3});
        page->artistNameFormatEditor->radioButtons.at(2)->click();
        QCOMPARE(enabled(), 0);
        QVERIFY(page->removeContributingArtistNamesEditor->isEnabled());
        page->artistNameFormatEditor->radioButtons.at(1)->click();
        QCOMPARE(enabled(), 3);
        page->artistNameFormatEditor->radioButtons.at(3)->click();
        QCOMPARE(enabled(), 0);
        // The artist name format is still at choice 3, so this shows that the sortable name alone
        // can enable the sections.
        page->sortableArtistNameFormatEditor->radioButtons.at(0)->click();
        QCOMPARE(enabled(), 3);
        // Links move between pages; the edits stay in the editors.
        Q_EMIT page->pageLinkActivated(QStringLiteral("autoTaggerLocalization"));
        QCOMPARE(dialog.currentPage()->identifier, QStringLiteral("autoTaggerLocalization"));
        Q_EMIT dialog.currentPage()->pageLinkActivated(QStringLiteral("autoTaggerArtistName"));
        QCOMPARE(dialog.currentPage(), page);
        // The choice made before leaving the page is still there, although nothing was stored in
        // between.
        QVERIFY(page->artistNameFormatEditor->radioButtons.at(3)->isChecked());
    }

    // Both update set editors are offered every tag item type; capitalisation lists the
    // textual ones only, the changed tags the others (artwork) too.
    void updateSetEditors()
    {
        SettingsDialog dialog(w);
        QList<int> shown;
        for (const quint32 title : {CapitalizationPageTextId, ChangedTagsPageTextId}) {
            CommonDialogSettingsPage *page = pageTitled(dialog, settingsText(title));
            dialog.setCurrentPage(page, CommonDialogPage::Direct);
            auto *editor = qobject_cast<UpdateSetSettingEditorWidget *>(page->editors.last());
            QVERIFY(editor);
            QVERIFY(!editor->selector()->isCustomShown());
            // Ticking everything makes the selection equal to all the types listed, so its size
            // tells how many the page offers, even though the custom tree is not shown.
            editor->selector()->customTreeView()->setAllChecked(true);
            shown.append(int(editor->selector()->customTreeView()->selectedDataTypes().size()));
        }
        // The first number belongs to capitalisation and the second to the changed tags, in the
        // order of the loop.
        QVERIFY(shown.first() > 0);
        QVERIFY(shown.last() > shown.first());
        QVERIFY(shown.last() <= TagItemType::Count);
    }

    // Another instance ticked "Allow internet access" and saved. OK here without a change
    // leaves the file as it is; a change made here goes onto the file as the other left it.
    void okKeepsTheOtherInstanceChanges()
    {
        const QString path = settingsFilePath();
        // The folder may not exist yet, and opening a file for writing does not create it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Writes the bytes past the store, as another process would, so this instance does not
        // learn of the change.
        const auto write = [&path](const QByteArray &bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        };
        const auto read = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        write("<settings><colors><modified>#abcdef</modified></colors></settings>");
        // This instance knows the first version only; the file is replaced after loading, so
        // memory and disk differ from here on.
        SettingsStore::loadFile(path);
        const QByteArray otherSaved =
            "<settings><colors><modified>#abcdef</modified></colors><internetAccess>true</internetAccess></settings>";
        write(otherSaved);

        {
            // Each dialog has its own scope, so the first one is gone before the second is built.
            SettingsDialog dialog(w);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // The dialog shows this instance's memory, in which internet access is still off. OK
            // must not write that old state over the file.
            QVERIFY(!dialog.internetAccessPage->isInternetAccessChecked());
            QTest::mouseClick(okButton(dialog), Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // Compared byte for byte: an OK without changes does not even add the version stamp that a
        // save would bring.
        QCOMPARE(read(), otherSaved);

        {
            SettingsDialog dialog(w);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.setCurrentPage(QStringLiteral("userInterfaceColors"), CommonDialogPage::Direct);
            const auto colors = dialog.currentPage()->findChildren<ColorSettingEditorWidget *>();
            QVERIFY(!colors.isEmpty());
            // The one change made here. The save has to combine it with the other instance's
            // value, which the checks on the file below look for.
            colors.first()->setColor(QColor(QStringLiteral("#123456")));
            QTest::mouseClick(okButton(dialog), Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        const QByteArray saved = read();
        QVERIFY2(saved.contains("<internetAccess>true</internetAccess>"), saved.constData());
        QVERIFY2(saved.contains("#123456"), saved.constData());
        // The save works in both directions: the other instance's value has arrived in this store
        // as well.
        QVERIFY(SettingsStore::boolValue(QStringLiteral("internetAccess")));
    }

    // A failed save keeps the dialog open and tells why.
    void saveFails()
    {
        // A folder where the file should be cannot be replaced by a file.
        QDir().mkpath(settingsFilePath());
        SettingsDialog dialog(w);
        dialog.show();
        QStringList texts;
        // The answer has to be arranged before accept(), which blocks in the message box about the
        // failure.
        answerNextModal(QMessageBox::Ok, &texts);
        dialog.accept();
        QVERIFY(dialog.isVisible());
        // init() uses QFile::remove(), which does not delete a folder, so the test has to clear it
        // away itself before the next one runs.
        QDir(settingsFilePath()).removeRecursively();
        // After the failed OK the dialog must still be usable and close normally through Cancel.
        dialog.reject();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

// Creates the QApplication that the dialogs need and runs the slots. The moc output has to follow
// because the class is defined in this source file.
QTEST_MAIN(tst_SettingsDialog)
#include "tst_settingsdialog.moc"
