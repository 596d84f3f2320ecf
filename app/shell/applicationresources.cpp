#include "app/shell/applicationresources.h"

#include "app/identification/idwordlists.h"
#include "libcore/text/resourcepackage.h"
#include "libgui/icons/icons.h"

void registerApplicationResources(const QStringList &extraPackages)
{
    // Mounting a package twice would load its text table twice, and its ids would clash.
    static bool mounted = false;
    if (!mounted) {
        registerResourceFiles(
            {QStringLiteral("libcore.rcc"), QStringLiteral("libtagging.rcc"), QStringLiteral("libgui.rcc")});
        registerResourceFile(QStringLiteral("melotaxonic.rcc"), QStringLiteral(":/app"));
        // Whatever shows a dialog finds its icons: a missing one is a warning, which makes a
        // load or a save show its log as though it had failed.
        QStringList &roots = iconRootDirectories();
        for (const QString &root : {QStringLiteral(":/libgui/icons"), QStringLiteral(":/app/icons")}) {
            if (!roots.contains(root))
                roots.append(root);
        }
        mounted = true;
    }
    registerResourceFiles(extraPackages);
    requireIdentificationTables();
}
