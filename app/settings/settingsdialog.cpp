#include "app/settings/settingsdialog.h"

#include <QAction>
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
#include "libgui/dialogs/commondialognavigationpage.h"
#include "libgui/icons/icons.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/tagitem.h"

namespace {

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

} // namespace

SettingsDialog::SettingsDialog(QWidget *parent, Qt::WindowFlags flags)
    : TreeViewDialog(parent, flags),
      m_openingSettings(SettingsStore::snapshot())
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
    internetAccessPage = new InternetAccessSettingsPage();
    QList<CommonDialogPage *> pages{internetAccessPage};
    pages.append(
        navigationPage(textForId(IdentificationNavigationTextId), "autoTag",
                       {new AutoTaggerArtistNameSettingsPage(), new AutoTaggerAlbumSettingsPage(),
                        new AutoTaggerCapitalizationSettingsPage(), new AutoTaggerChangedTagsSettingsPage(),
                        new AutoTaggerLocalizationSettingsPage()}));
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
        internetAccessPage->initialize();
        page->setEnabled(internetAccessPage->isInternetAccessChecked());
    }
    restorePageDefaultsAction->setEnabled(qobject_cast<CommonDialogSettingsPage *>(page) != nullptr);
}

ValidationResult SettingsDialog::validate()
{
    ValidationResult result = TreeViewDialog::validate();
    CommonDialogPage *page = currentPage();
    if (page && page->identifier == ArtworkDownloadPage) {
        internetAccessPage->initialize();
        // A warning only: downloads may be set up before access is allowed.
        if (!internetAccessPage->isInternetAccessChecked())
            result.messages.append(ValidationMessage(
                Warning, settingsText(ArtworkDownloadNeedsInternetTextId, {internetAccessPage->identifier})));
    }
    return result;
}

void SettingsDialog::onRestorePageDefaults()
{
    if (auto *page = qobject_cast<CommonDialogSettingsPage *>(currentPage())) {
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
            settingsPage->initialize();
            settingsPage->restoreDefaults();
        }
    }
    unsetCursor();
    // The artwork download page follows the restored internet access switch.
    showPage(currentPage(), CommonDialogPage::Direct);
}

void SettingsDialog::accept()
{
    if (!validate().valid)
        return;
    for (CommonDialogPage *page : allPages()) {
        auto *settingsPage = qobject_cast<CommonDialogSettingsPage *>(page);
        if (settingsPage && settingsPage->isInitialized())
            settingsPage->storeEditors();
    }
    BufferedLogger logger;
    try {
        const QString path = settingsFilePath();
        makePath(parentPath(path));
        SettingsStore::saveFile(path);
    } catch (const Exception &) {
        Logger::error(SettingsSaveFailedTextId);
        if (IAppMainWindow *window = IAppMainWindow::instance())
            window->showLogMessages(&logger);
        else
            showLogMessageDialog(&logger, this);
        return;
    }
    if (IAppMainWindow *window = IAppMainWindow::instance())
        window->onSettingsChanged();
    QDialog::accept();
}

void SettingsDialog::reject()
{
    if (!rejectEnabled)
        return;
    // The settings as they were at opening, not the file: unsaved values made elsewhere stay,
    // and a user without a settings file yet loses nothing.
    SettingsStore::restoreSnapshot(m_openingSettings);
    CommonDialog::reject();
}

int runSettingsDialog(QWidget *parent, const QString &pageIdentifier)
{
    SettingsDialog dialog(parent);
    if (!pageIdentifier.isEmpty())
        dialog.setCurrentPage(pageIdentifier, CommonDialogPage::Direct);
    return dialog.exec();
}
