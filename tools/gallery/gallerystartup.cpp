// The about box, the notes on artwork downloads and every page of the start-up wizard.

#include <QApplication>
#include <QCheckBox>

#include "app/library/addnewlibrarypages.h"
#include "app/library/librarygeneralsettingspage.h"
#include "app/shell/aboutdialog.h"
#include "app/dialogs/legalinfodialog.h"
#include "app/shell/startupwizard.h"
#include "app/shell/startupwizardartworkpage.h"
#include "app/shell/startupwizardquickstartpage.h"
#include "app/shell/startupwizardstartpage.h"
#include "app/shell/startupwizardsuccesspage.h"
#include "libcore/settings/settingsstore.h"
#include "libgui/icons/icons.h"
#include "libgui/buttons/wordwrappedbutton.h"
#include "libgui/settings/booleansettingeditorwidget.h"
#include "tools/gallery/gallerypages.h"

// Takes the about box and the notes first, then leads one wizard through its pages in the order a
// user would meet them. The wizard is shared by all its pictures, so a choice made on one page
// still holds on the later ones; only the last picture deletes it.
void renderStartup(Gallery &gallery)
{
    if (!mountApplicationPackages(gallery, QStringLiteral("start-up pictures")))
        return;
    // Loaded before the dialogs are built, so that they find the default settings.
    SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
    // These values belong to the whole process, so they are set before the about box is made and
    // stay set afterwards.
    QApplication::setApplicationVersion(QStringLiteral("3.4.7"));
    QApplication::setOrganizationDomain(QStringLiteral("melotaxonic.org"));
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(loadIcon(QStringLiteral("appIcon")));

    auto *about = new AboutDialog();
    about->resize(1000, 760);
    gallery.save(QStringLiteral("startup-about"), about);
    gallery.save(QStringLiteral("startup-legalinfo"), new LegalInfoDialog());

    auto *wizard = new StartupWizard();
    wizard->resize(1000, 700);
    gallery.snap(QStringLiteral("startup-wizard-start"), wizard);
    wizard->setCurrentPage(wizard->artworkPage(), CommonDialogPage::Forward);
    // Sets a known state whatever the default is, so that the click() further down is certain to
    // switch the box off.
    wizard->artworkPage()->downloadEditor()->checkBox->setChecked(true);
    // setChecked() does not emit clicked(), and emits nothing if the box was already on. The
    // page's signal is therefore sent by hand before the picture.
    Q_EMIT wizard->artworkPage()->updateDialogGui();
    gallery.snap(QStringLiteral("startup-wizard-artwork"), wizard);
    wizard->artworkPage()->downloadEditor()->checkBox->click();
    gallery.snap(QStringLiteral("startup-wizard-artwork-off"), wizard);
    wizard->setCurrentPage(wizard->libraryStartPage(), CommonDialogPage::Forward);
    gallery.snap(QStringLiteral("startup-wizard-library"), wizard);
    wizard->setCurrentPage(wizard->libraryGeneralPage(), CommonDialogPage::Forward);
    gallery.snap(QStringLiteral("startup-wizard-library-general"), wizard);
    wizard->setCurrentPage(wizard->libraryConfigPage(), CommonDialogPage::Forward);
    gallery.snap(QStringLiteral("startup-wizard-library-config"), wizard);
    wizard->setCurrentPage(wizard->quickStartPage(), CommonDialogPage::Forward);
    gallery.snap(QStringLiteral("startup-wizard-quickstart"), wizard);
    wizard->setCurrentPage(wizard->successPage(), CommonDialogPage::Forward);
    gallery.save(QStringLiteral("startup-wizard-success"), wizard);
}
