/*
 * Lays out the welcome, choice and finish pages for creating a library. Each constructor fills a
 * centred grid with texts from the text table, and the pages store nothing themselves: they only
 * hold radio buttons, whose state the two query methods report. A wizard reads those answers to
 * pick the next page and to decide what to store. The buttons exist from construction on, so the
 * choice on the config page can be asked before that page has been shown.
 */
#include "app/library/addnewlibrarypages.h"

#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/library/addtolibrarywizard.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/dialogs/commondialog.h"
#include "libgui/icons/icons.h"

namespace {

// A grid whose empty outer rows and columns keep the content in the middle of the page.
QGridLayout *centredGrid(QWidget *page, int rows, int columns)
{
    // Content belongs in rows 1 to rows and columns 1 to columns. For one row and three columns,
    // rows 0 and 2 and columns 0 and 4 stay empty and take up the spare space.
    auto *grid = new QGridLayout(page);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(rows + 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(columns + 1, 1);
    return grid;
}

QLabel *picture(const QString &icon, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(loadIcon(icon).pixmap(48, 48));
    return label;
}

QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

AddNewLibraryStartPage::AddNewLibraryStartPage(bool offerSkip, QWidget *parent)
    : CommonDialogPage(parent)
{
    setTitle(upperCaseFirst(textForId(NewLibraryWizardTitleTextId)));
    QGridLayout *grid = centredGrid(this, 1, 3);
    grid->addWidget(picture(QStringLiteral("folder"), this), 1, 1, Qt::AlignTop);
    grid->setColumnMinimumWidth(2, 20);
    auto *column = new QVBoxLayout();
    column->setAlignment(Qt::AlignVCenter);
    column->addWidget(wrapped(upperCaseFirst(textForId(NewLibraryWelcomeTextId)), this));
    column->addSpacing(20);
    // Both buttons share this page as parent, so Qt makes them exclusive. Without the offer both
    // pointers stay null and a plain text takes their place.
    if (offerSkip) {
        setUpButton = new QRadioButton(upperCaseFirst(textForId(SetUpLibraryNowTextId)), this);
        setUpButton->setChecked(true);
        skipButton = new QRadioButton(upperCaseFirst(textForId(SkipLibrarySetUpTextId)), this);
        column->addWidget(setUpButton);
        column->addWidget(skipButton);
    } else {
        column->addWidget(wrapped(upperCaseFirst(textForId(NewLibraryNextTextId)), this));
    }
    grid->addLayout(column, 1, 3);
    // Spare width is shared 1:2:1 between the left margin, the text column and the right margin,
    // so the wrapped text gets half of it.
    grid->setColumnStretch(3, 2);
}

bool AddNewLibraryStartPage::isSkipLibrarySelected() const
{
    // A page built without the offer has no skip button and answers false.
    return skipButton && skipButton->isChecked();
}

AddNewLibraryConfigPage::AddNewLibraryConfigPage(QWidget *parent)
    : CommonDialogPage(parent)
{
    setTitle(upperCaseFirst(textForId(NewLibraryConfigTitleTextId)));
    QGridLayout *grid = centredGrid(this, 3, 1);
    grid->setRowMinimumHeight(1, 50);
    grid->addWidget(wrapped(upperCaseFirst(textForId(NewLibraryConfigTextId)), this), 1, 1,
                    Qt::AlignTop | Qt::AlignHCenter);
    const QSize iconSize(defaultIconSize(), defaultIconSize());
    defaultButton = new QRadioButton(upperCaseFirst(textForId(UseTemplateSettingsTextId)), this);
    defaultButton->setIcon(loadIcon(QStringLiteral("check")));
    defaultButton->setIconSize(iconSize);
    // One button starts checked and the pair is exclusive, so useDefaultSettings() has a definite
    // answer even if the user touches nothing.
    defaultButton->setChecked(true);
    customButton = new QRadioButton(upperCaseFirst(textForId(ConfigureLibraryTextId)), this);
    customButton->setIcon(loadIcon(QStringLiteral("edit")));
    customButton->setIconSize(iconSize);
    grid->addWidget(defaultButton, 2, 1);
    grid->addWidget(customButton, 3, 1);
}

bool AddNewLibraryConfigPage::useDefaultSettings() const
{
    return defaultButton->isChecked();
}

AddNewLibraryFinishPage::AddNewLibraryFinishPage(QWidget *parent)
    : CommonDialogPage(parent)
{
    setTitle(upperCaseFirst(textForId(NewLibraryFinishTitleTextId)));
    QGridLayout *grid = centredGrid(this, 1, 2);
    grid->addWidget(picture(QStringLiteral("check"), this), 1, 1, Qt::AlignVCenter);
    // The three names go in before the first letter is raised, so a text that starts with a
    // placeholder is capitalised too.
    grid->addWidget(
        wrapped(upperCaseFirst(textForId(NewLibraryFinishTextId)
                                   .arg(textForId(CommonDialogOkTextId), textForId(MoveToLibraryTitleTextId),
                                        textForId(CopyToLibraryTitleTextId))),
                this),
        1, 2, Qt::AlignVCenter);
    grid->setColumnStretch(2, 2);
}
