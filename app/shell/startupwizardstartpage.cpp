/*
 * Builds the welcome page, with a large icon beside centred text, and supplies the grid helper
 * that other wizard pages use to centre their content.
 */
#include "app/shell/startupwizardstartpage.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>

#include "app/shell/startupwizardtextids.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/layout/layoututil.h"

// Expects the content to be in the grid already and row 0 and column 0 to be free. Setting a
// stretch on the row at rowCount() adds that row, so a second call would add yet another one.
void centreGridContent(QGridLayout *grid)
{
    grid->setRowStretch(0, 1);
    grid->setRowStretch(grid->rowCount(), 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(grid->columnCount(), 1);
}

StartupWizardStartPage::StartupWizardStartPage(QWidget *parent)
    : CommonDialogPage(parent)
{
    auto *grid = new QGridLayout(this);
    grid->addWidget(createIconLabel(QApplication::windowIcon(), 256, nullptr), 1, 1, Qt::AlignVCenter);
    grid->setColumnMinimumWidth(2, 20);
    auto *label = new QLabel();
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setText(
        QStringLiteral("<p style='font-size: 26pt; font-weight: bold;'>%1</p>")
            .arg(upperCaseFirst(textForId(StartupWelcomeTextId)))
        + QStringLiteral("<p style='font-size: 36pt; font-weight: bold; margin: 50px 0px 150px 0px;'>%1</p>")
              .arg(QCoreApplication::applicationName())
        + QStringLiteral("<p>%1</p>").arg(upperCaseFirst(textForId(StartupIntroductionTextId))));
    grid->addWidget(label, 1, 3);
    grid->setColumnStretch(3, 2);
    // Columns 1 to 3 are in use, so the trailing stretch lands in column 4 and spare width is
    // shared 1:2:1 between the left margin, the text and the right margin.
    centreGridContent(grid);
}
