/*
 * Builds a page with a single rich-text label: an introduction followed by a bullet list with one
 * entry per file command, made of its icon and help text. The constructor does all the work, so
 * the texts are looked up once, when the page is made.
 */
#include "app/shell/startupwizardquickstartpage.h"

#include <QGridLayout>
#include <QLabel>

#include "app/shell/startupwizardstartpage.h"
#include "app/shell/startupwizardtextids.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"

StartupWizardQuickStartPage::StartupWizardQuickStartPage(QWidget *parent)
    : CommonDialogPage(parent)
{
    setTitle(upperCaseFirst(textForId(StartupQuickStartTitleTextId)));
    // The same icons and what's-this texts as the file commands' actions.
    const struct {
        const char *icon;
        quint32 help;
    } commands[] = {
        {"addFile", AddFileWhatsThisTextId},
        {"addFolder", AddFolderWhatsThisTextId},
        {"addSubfolder", AddSubfolderWhatsThisTextId},
    };
    QString items;
    for (const auto &command : commands) {
        // A command whose text is missing is left out rather than shown as a bare bullet.
        const QString help = upperCaseFirst(textForId(command.help));
        if (help.isEmpty())
            continue;
        const QString icon = iconUrl(QLatin1String(command.icon), 32);
        // Both markers are filled by one two-argument arg() call, so a "%1" inside the help text
        // is not taken for a marker. Without an icon URL the entry keeps its text and drops the
        // image tag.
        items += QStringLiteral("<li style='margin: 20px;'>%1%2</li>")
                     .arg(icon.isEmpty() ? QString() : QStringLiteral("<img src='%1'/> ").arg(icon), help);
    }
    auto *grid = new QGridLayout(this);
    m_label = new QLabel(QStringLiteral("<p style='margin-bottom: 40px;'>%1</p><ul>%2</ul>")
                             .arg(upperCaseFirst(textForId(StartupQuickStartTextId)), items));
    m_label->setWordWrap(true);
    grid->addWidget(m_label, 1, 1, Qt::AlignVCenter);
    grid->setColumnStretch(1, 2);
    // Comes after the label is placed, because the trailing stretch goes behind the last row and
    // column in use.
    centreGridContent(grid);
}
