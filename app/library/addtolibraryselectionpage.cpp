/*
 * Offers the list of music libraries and a check box for making the chosen one the default. The
 * page changes no setting itself: the wizard reads both answers in nextPage() and acts on them
 * there.
 */
#include "app/library/addtolibraryselectionpage.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "app/library/addtolibrarywizard.h"
#include "app/settings/librarylistwidget.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

AddToLibrarySelectionPage::AddToLibrarySelectionPage(QWidget *parent)
    : CommonDialogPage(parent)
{
    setTitle(upperCaseFirst(textForId(SelectLibraryTitleTextId)));
    auto *layout = new QVBoxLayout(this);
    listWidget = new LibraryListWidget(this);
    makeDefaultCheckBox = new QCheckBox(upperCaseFirst(textForId(MakeDefaultLibraryTextId)), this);
    layout->addWidget(listWidget);
    layout->addWidget(makeDefaultCheckBox, 0, Qt::AlignHCenter);
    connect(listWidget, &QListWidget::currentRowChanged, this, &CommonDialogPage::updateDialogButtons);
}

ValidationResult AddToLibrarySelectionPage::validate()
{
    ValidationResult result;
    // Only an empty list is invalid. A list without a chosen library passes here, and nextPage()
    // then keeps this page open.
    result.valid = !listWidget->libraries.isEmpty();
    return result;
}

MusicLibrary *AddToLibrarySelectionPage::selectedLibrary() const
{
    return listWidget->currentLibrary();
}

bool AddToLibrarySelectionPage::isMakeDefaultChecked() const
{
    return makeDefaultCheckBox->isChecked();
}
