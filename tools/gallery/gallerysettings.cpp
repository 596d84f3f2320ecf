// The settings dialog at every page, over the application's default settings.

#include <QTreeWidget>

#include "app/settings/settingsdialog.h"
#include "libcore/log/exception.h"
#include "libcore/settings/settingsstore.h"
#include "tools/gallery/gallerypages.h"

namespace {

// Keeps only letters and digits, in lower case, and puts the page number in front, padded to two
// digits so that the files sort in page order. "Tag formats" at 7 gives "settings-07-tagformats".
QString pictureName(const QString &title, int index)
{
    QString name;
    for (const QChar c : title) {
        if (c.isLetterOrNumber())
            name.append(c.toLower());
    }
    return QStringLiteral("settings-%1-%2").arg(index, 2, 10, QLatin1Char('0')).arg(name);
}

} // namespace

void renderSettings(Gallery &gallery)
{
    if (!mountApplicationPackages(gallery, QStringLiteral("settings dialog")))
        return;
    try {
        SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
    } catch (const Exception &) {
        gallery.failures.append(QStringLiteral("settings dialog: no defaults document"));
        return;
    }
    // Taken before the dialog exists and restored after it is deleted, so settings changed in
    // between do not reach later pictures.
    const QDomDocument before = SettingsStore::snapshot();
    auto *dialog = new SettingsDialog();
    dialog->resize(1000, 720);
    QList<CommonDialogPage *> pages;
    QList<CommonDialogPage *> open = dialog->pages();
    while (!open.isEmpty()) {
        CommonDialogPage *page = open.takeFirst();
        pages.append(page);
        // Putting the children ahead of the waiting pages lists each parent just before its
        // subtree: A with a1 and a2, then B, gives A, a1, a2, B.
        open = page->childPages + open;
    }
    for (int i = 0; i < pages.size(); ++i) {
        dialog->setCurrentPage(pages.at(i), CommonDialogPage::Direct);
        gallery.snap(pictureName(pages.at(i)->title, i + 1), dialog);
    }
    delete dialog;
    SettingsStore::restoreSnapshot(before);
}
