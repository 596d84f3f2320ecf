/*
 * Builds the settings dialog's page tree and decides what happens to the settings when it closes.
 * The constructor keeps a snapshot of the store and a stamp of the file before a page can change
 * either. Restoring defaults and accept() record the pages they touch in m_changedPages, and
 * reject() uses that set to undo just the keys of those pages. Both ways of closing go through the
 * same file saving helper, which reports failures itself.
 */
#include "app/settings/settingsdialog.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "app/settings/artworksettingspages.h"
#include "app/settings/audiofilesettingspage.h"
#include "app/settings/identificationsettingspages.h"
#include "app/settings/internetaccesssettingspage.h"
#include "app/settings/settingstextids.h"
#include "app/settings/taggingsettingspages.h"
#include "app/settings/userinterfacesettingspages.h"
#include "app/services/settingsfile.h"
#include "app/services/iappmainwindow.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/io/filetree.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/platform/platformidentity.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/xml/xmlutil.h"
#include "libcore/xml/xpath.h"
#include "libgui/dialogs/commondialognavigationpage.h"
#include "libgui/icons/icons.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/settings/settingeditorwidget.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/tagitem.h"

namespace {

// Compared with page identifiers in showPage() and validate(), the two places where this page
// depends on the internet access switch.
const QString ArtworkDownloadPage = QStringLiteral("artworkDownload");

CommonDialogPage *navigationPage(const QString &title, const char *iconName,
                                 const QList<CommonDialogPage *> &children)
{
    auto *page = new CommonDialogNavigationPage();
    page->setTitle(upperCaseFirst(title));
    page->icon = loadIcon(QLatin1String(iconName));
    page->childPages = children;
    return page;
}

// The first element at the path, or a null one.
QDomElement firstElementAt(const QDomNode &context, const QString &path)
{
    for (const QDomNode &node : xpathSelect(context, path)) {
        if (node.isElement())
            return node.toElement();
    }
    return QDomElement();
}

// Puts each key (with everything below it, every entry of a list) of the document back as
// the opening has it, or removes it where the opening has none, and removes the levels that
// were made for it alone. Every other key stays as it stands.
void restoreKeys(QDomDocument &document, const QDomDocument &opening, const QStringList &keys)
{
    // Without this root element there is nothing to restore into, and the document is left as it
    // is.
    const QDomElement root = firstElementAt(document, QStringLiteral("settings"));
    if (root.isNull())
        return;
    for (const QString &key : keys) {
        if (key.isEmpty())
            continue;
        const QString path = SettingsStore::keyToXPath(key, key.endsWith(QLatin1Char(']')));
        // A null opening document counts as having no entries, so the keys are then removed.
        const XmlNodeList before = opening.isNull() ? XmlNodeList() : xpathSelect(opening, path);
        const XmlNodeList now = xpathSelect(document, path);
        const QStringList steps = key.split(QLatin1Char('/'));
        // The parent comes from the entry that stands now or, if that is gone, from walking down
        // the key's steps. When neither document has the key it stays null and the key is skipped.
        QDomNode parent;
        if (!now.isEmpty()) {
            parent = now.first().parentNode();
        } else if (!before.isEmpty()) {
            QDomElement element = root;
            // The last step is left out, because the imported entry itself supplies it: for
            // "a/b/c" the loop walks or creates a and b.
            for (qsizetype i = 0; i + 1 < steps.size() && !element.isNull(); ++i) {
                const SettingsStore::KeyStep step = SettingsStore::parseKeyStep(steps.at(i));
                const XmlNodeList matches = xpathSelect(element, step.name);
                // With two matches, index 1 takes the second element, index 2 equals the count and
                // appends a third, and index 3 yields a null element, which ends the walk and
                // skips the key. An index of -1 appends too. A step marked as an insertion never
                // reuses a match.
                if (!step.insert && step.index >= 0 && step.index < matches.size())
                    element = matches.at(step.index).toElement();
                else if (step.index == -1 || step.index == matches.size())
                    element = appendXmlElement(element, step.name);
                else
                    element = QDomElement();
            }
            parent = element;
        }
        if (parent.isNull())
            continue;
        // In the place of the current entries, so that the document keeps its order.
        const QDomNode reference = now.isEmpty() ? QDomNode() : now.first();
        for (const QDomNode &node : before) {
            // A node belongs to its own document, so a deep copy is imported; the opening snapshot
            // stays whole.
            const QDomNode copy = document.importNode(node, true);
            if (reference.isNull())
                parent.appendChild(copy);
            else
                parent.insertBefore(copy, reference);
        }
        // Removed only after the copies are in, because the first of these nodes marks the place
        // for them. With x and y before and z now, the parent holds x, y, z and then x, y.
        for (const QDomNode &node : now)
            parent.removeChild(node);
        if (!before.isEmpty())
            continue;
        // Goes from the deepest level up: for "a/b/c" first "a/b", then "a", never the root. It
        // stops at the first level that is missing, still has children or was there at the
        // opening, since the levels above must then stay too.
        for (qsizetype i = steps.size() - 1; i > 0; --i) {
            const QString levelPath = SettingsStore::keyToXPath(QStringList(steps.mid(0, i)).join(QLatin1Char('/')), true);
            QDomElement level = firstElementAt(document, levelPath);
            if (level.isNull() || level.hasChildNodes()
                || (!opening.isNull() && !xpathSelect(opening, levelPath).isEmpty()))
                break;
            level.parentNode().removeChild(level);
        }
    }
}

// What tells whether the settings file was written: its existence, size and time.
QString fileStamp(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? QStringLiteral("%1/%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch())
                         : QString();
}

// Writes the settings file; a failure is logged and shown over the dialog. False when it failed.
bool saveSettingsFile(QWidget *parent)
{
    BufferedLogger logger;
    try {
        // The folder is made inside the try block, so failing to create it is reported in the same
        // way as failing to write the file.
        const QString path = settingsFilePath();
        makePath(parentPath(path));
        SettingsStore::saveFile(path);
        return true;
    } catch (const Exception &) {
        Logger::error(SettingsSaveFailedTextId);
        if (IAppMainWindow *window = IAppMainWindow::instance())
            window->showLogMessages(&logger);
        else
            showLogMessageDialog(&logger, parent);
        return false;
    }
}

} // namespace

SettingsDialog::SettingsDialog(QWidget *parent, Qt::WindowFlags flags)
    : TreeViewDialog(parent, flags),
      m_openingSettings(SettingsStore::snapshot()),
      m_openingFileStamp(fileStamp(settingsFilePath()))
{
    setWindowIcon(loadIcon(QStringLiteral("settings")));
    setWindowTitle(settingsText(SettingsDialogTitleTextId));
    restoreDefaultsButton = new QPushButton(settingsText(RestoreDefaultsButtonTextId));
    auto *menu = new QMenu(restoreDefaultsButton);
    restorePageDefaultsAction = menu->addAction(settingsText(RestorePageDefaultsTextId));
    restoreAllDefaultsAction = menu->addAction(settingsText(RestoreAllDefaultsTextId));
    connect(restorePageDefaultsAction, &QAction::triggered, this, &SettingsDialog::onRestorePageDefaults);
    connect(restoreAllDefaultsAction, &QAction::triggered, this, &SettingsDialog::onRestoreAllDefaults);
    restoreDefaultsButton->setMenu(menu);
    insertButton(restoreDefaultsButton);
    createPages();
}

void SettingsDialog::createPages()
{
    // Kept in a member because the artwork download page needs its check box, whichever page is on
    // screen.
    internetAccessPage = new InternetAccessSettingsPage();
    QList<CommonDialogPage *> pages{internetAccessPage};
    pages.append(
        navigationPage(textForId(IdentificationNavigationTextId), "autoTag",
                       {new AutoTaggerArtistNameSettingsPage(), new AutoTaggerAlbumSettingsPage(),
                        new AutoTaggerCapitalizationSettingsPage(), new AutoTaggerChangedTagsSettingsPage(),
                        new AutoTaggerLocalizationSettingsPage()}));
    // Unlike the navigation pages, this one has settings of its own as well as child pages.
    auto *formatting = new ArtworkFormattingSettingsPage();
    formatting->childPages = {new ArtworkImageFormatSettingsPage(), new ArtworkResizingSettingsPage()};
    pages.append(
        navigationPage(TagItem::typeName(TagItemType::Artwork), "image",
                       {new ArtworkDownloadSettingsPage(), new ArtworkSizeSettingsPage(), formatting}));
    QList<CommonDialogPage *> userInterface{new UserInterfaceLanguageSettingsPage(),
                                            new UserInterfaceColumnsSettingsPage(),
                                            new UserInterfaceColorsSettingsPage()};
    // The Mac has no ribbon.
    if (platformId() != PlatformMac)
        userInterface.append(new UserInterfaceMenuStyleSettingsPage());
    pages.append(navigationPage(textForId(UserInterfaceNavigationTextId), "find", userInterface));
    pages.append(new AudioFileSettingsPage());
    const QString tagging = QStringLiteral("tagging");
    // Builds the key prefix of one tag format, for example "tagging/id3v1".
    const auto format = [&tagging](const char *word) {
        return tagging + QLatin1Char('/') + QLatin1String(word);
    };
    pages.append(navigationPage(
        textForId(TaggingNavigationTextId), "tag",
        {new TaggingGeneralSettingsPage(tagging), new TaggingFormatsSettingsPage(tagging),
         new TaggingId3v1SettingsPage(format("id3v1")), new TaggingId3v2SettingsPage(format("id3v2")),
         new TaggingVorbisSettingsPage(format("vorbis")), new TaggingFlacSettingsPage(format("flac")),
         new TaggingSpeexSettingsPage(format("speex")), new TaggingAsfSettingsPage(format("asf")),
         new TaggingMp4SettingsPage(format("mp4")), new TaggingRiffSettingsPage(format("riff")),
         new TaggingAiffSettingsPage(format("aiff"))}));
    setPages(pages);
}

// Walks the tree with parents before children by putting a page's children ahead of the pages
// still waiting: from A and B, where A has A1 and A2, comes A, A1, A2, B. Pages met before are
// skipped, so one reachable twice is listed once and a cycle would end.
QList<CommonDialogPage *> SettingsDialog::allPages()
{
    QList<CommonDialogPage *> all;
    QList<CommonDialogPage *> open = pages();
    while (!open.isEmpty()) {
        CommonDialogPage *page = open.takeFirst();
        if (all.contains(page))
            continue;
        all.append(page);
        open = page->childPages + open;
    }
    return all;
}

void SettingsDialog::showPage(CommonDialogPage *page, CommonDialogPage::UpdateReason reason)
{
    TreeViewDialog::showPage(page, reason);
    if (page && page->identifier == ArtworkDownloadPage) {
        // An uninitialized page reports its box as unchecked, so it is set up first; otherwise
        // downloads would look forbidden until the user had visited that page.
        internetAccessPage->initialize();
        page->setEnabled(internetAccessPage->isInternetAccessChecked());
    }
    // The same cast as in onRestorePageDefaults(), so the command is offered exactly where it has
    // an effect.
    restorePageDefaultsAction->setEnabled(qobject_cast<CommonDialogSettingsPage *>(page) != nullptr);
}

// Adds to the base class's result a message about the page on screen. Its valid flag is left as
// the base class set it, so accept() is not stopped by this message.
ValidationResult SettingsDialog::validate()
{
    ValidationResult result = TreeViewDialog::validate();
    CommonDialogPage *page = currentPage();
    if (page && page->identifier == ArtworkDownloadPage) {
        internetAccessPage->initialize();
        // A warning only: downloads may be set up before access is allowed.
        if (!internetAccessPage->isInternetAccessChecked())
            result.messages.append(ValidationMessage(
                Warning, settingsText(ArtworkDownloadNeedsInternetTextId, {internetAccessPage->identifier}), true));
    }
    return result;
}

void SettingsDialog::onRestorePageDefaults()
{
    if (auto *page = qobject_cast<CommonDialogSettingsPage *>(currentPage())) {
        // Recorded so that reject() can put the keys of this page back.
        m_changedPages.insert(page);
        page->restoreDefaults();
        updateDialogGui();
    }
}

void SettingsDialog::onRestoreAllDefaults()
{
    if (QMessageBox::question(this, windowTitle(), settingsText(RestoreAllDefaultsQuestionTextId),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        != QMessageBox::Yes)
        return;
    setCursor(Qt::WaitCursor);
    for (CommonDialogPage *page : allPages()) {
        if (auto *settingsPage = qobject_cast<CommonDialogSettingsPage *>(page)) {
            // Pages not yet shown have to be set up too, so that their editors exist, both for the
            // defaults and for the keys that reject() collects. Afterwards these pages count as
            // initialized, so accept() stores them as well.
            settingsPage->initialize();
            m_changedPages.insert(settingsPage);
            settingsPage->restoreDefaults();
        }
    }
    unsetCursor();
    // The artwork download page follows the restored internet access switch.
    showPage(currentPage(), CommonDialogPage::Direct);
}

// Stores, saves, tells the main window and closes, in that order; a failed validation or save ends
// it early with the dialog still open.
void SettingsDialog::accept()
{
    if (!validate().valid)
        return;
    for (CommonDialogPage *page : allPages()) {
        auto *settingsPage = qobject_cast<CommonDialogSettingsPage *>(page);
        // A page that was not set up has nothing edited, so its settings stay as they are in the
        // store.
        if (settingsPage && settingsPage->isInitialized()) {
            // Recorded even though OK was pressed: if saving fails, the store already has the new
            // values, and a later Cancel must be able to take them back.
            m_changedPages.insert(settingsPage);
            settingsPage->storeEditors();
        }
    }
    // The failure has already been shown. The user can press OK to try again or Cancel to undo.
    if (!saveSettingsFile(this))
        return;
    // Comes after the save, so the main window is told only of settings that have reached the
    // file.
    if (IAppMainWindow *window = IAppMainWindow::instance())
        window->onSettingsChanged();
    QDialog::accept();
}

void SettingsDialog::reject()
{
    // Pressing Escape in a dialog arrives here too, so this test holds back that way of closing as
    // well.
    if (!rejectEnabled)
        return;
    // Only the keys of the pages this dialog restored or stored go back to their values at
    // opening: what was saved meanwhile from inside a page (update sets added through its
    // link) and values set elsewhere stay.
    QStringList keys;
    for (CommonDialogPage *page : allPages()) {
        auto *settingsPage = qobject_cast<CommonDialogSettingsPage *>(page);
        if (!settingsPage || !m_changedPages.contains(settingsPage))
            continue;
        // The keys come from the editors, so they cover what the page can change, whether or not
        // the user changed it.
        for (const SettingEditorWidget *editor : std::as_const(settingsPage->editors))
            keys.append(editor->key());
    }
    if (!keys.isEmpty()) {
        // Starts from the settings as they are now, not from the opening ones. If this dialog
        // changed a value from 80 to 60 and other code set a second key meanwhile, 80 returns and
        // the second key stays.
        QDomDocument settings = SettingsStore::snapshot();
        restoreKeys(settings, m_openingSettings, keys);
        SettingsStore::restoreSnapshot(settings);
    }
    // A save meanwhile wrote this dialog's changes into the file as well: write it again
    // without them.
    if (!keys.isEmpty() && fileStamp(settingsFilePath()) != m_openingFileStamp)
        saveSettingsFile(this);
    CommonDialog::reject();
}

// Each run makes a new dialog, so its snapshot and file stamp date from this opening. By the time
// exec() returns, accept() or reject() has dealt with the settings, and the caller has nothing
// left to save.
int runSettingsDialog(QWidget *parent, const QString &pageIdentifier)
{
    SettingsDialog dialog(parent);
    if (!pageIdentifier.isEmpty())
        dialog.setCurrentPage(pageIdentifier, CommonDialogPage::Direct);
    return dialog.exec();
}
