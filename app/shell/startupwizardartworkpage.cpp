/*
 * Lays out the wizard page for artwork downloads and the preferred artwork size. Two setting
 * editors are loaded in the constructor and written back only by storeEditors(), so moving through
 * the pages changes no setting. validate() answers from the check box as it stands, and a click on
 * the box makes the dialog update. A link in the download description opens the legal information.
 */
#include "app/shell/startupwizardartworkpage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/settings/imagesizesettingeditorwidget.h"
#include "app/dialogs/legalinfodialog.h"
#include "app/shell/startupwizardstartpage.h"
#include "app/shell/startupwizardtextids.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/layout/layoututil.h"
#include "libgui/settings/booleansettingeditorwidget.h"

// Serves as a marker inside the program: the constructor puts it into the description, and
// onLinkActivated() compares against it.
const QString StartupWizardArtworkPage::LegalInfoLink = QStringLiteral("dialogs://legalInfo");

namespace {
const QString DownloadKey = QStringLiteral("artwork/download/enabled");
const QString PreferredSizeKey = QStringLiteral("artwork/size/preferredSize");
} // namespace

StartupWizardArtworkPage::StartupWizardArtworkPage(QWidget *parent)
    : CommonDialogPage(parent)
{
    setTitle(upperCaseFirst(textForId(StartupArtworkTitleTextId)));
    auto *grid = new QGridLayout(this);
    auto *picture = new QLabel();
    picture->setPixmap(QPixmap(QStringLiteral(":/app/images/image.png")));
    grid->addWidget(picture, 1, 1, Qt::AlignTop);
    // Column 2 holds no widget; it is the gap of 20 pixels between the picture and the settings.
    grid->setColumnMinimumWidth(2, 20);
    auto *box = new QVBoxLayout();
    grid->addLayout(box, 1, 3, Qt::AlignVCenter);
    grid->setColumnStretch(3, 2);

    const QString download = upperCaseFirst(textForId(StartupDownloadArtworkTextId));
    m_downloadEditor = new BooleanSettingEditorWidget(DownloadKey, download);
    QString description = textForId(StartupDownloadDescriptionTextId);
    // The link goes in before the text becomes a label, so that a click reports exactly
    // LegalInfoLink.
    argInPlace(description, LegalInfoLink);
    addSettingEditor(box, m_downloadEditor, download, upperCaseFirst(description));
    m_downloadEditor->load();
    // The check box is looked up inside the editor, and without one the connection is left out. A
    // click changes what validate() answers, hence the update; clicked is not emitted when code
    // sets the box.
    if (auto *check = m_downloadEditor->findChild<QCheckBox *>())
        connect(check, &QCheckBox::clicked, this, &CommonDialogPage::updateDialogGui);
    box->addSpacing(20);
    m_sizeEditor = new ImageSizeSettingEditorWidget(PreferredSizeKey);
    addSettingEditor(box, m_sizeEditor, upperCaseFirst(textForId(StartupArtworkSizeTitleTextId)),
                     upperCaseFirst(textForId(StartupArtworkSizeDescriptionTextId)));
    m_sizeEditor->load();
    centreGridContent(grid);
}

void StartupWizardArtworkPage::addSettingEditor(QBoxLayout *layout, SettingEditorWidget *editor,
                                                const QString &title, const QString &description)
{
    // An empty title or description adds no label, so no blank row is left.
    if (!title.isEmpty()) {
        auto *label = new QLabel(title);
        label->setStyleSheet(QStringLiteral("QLabel { font-size: 10pt; font-weight: bold; }"));
        layout->addWidget(label);
    }
    if (!description.isEmpty()) {
        auto *label = new QLabel(description);
        label->setContentsMargins(radioButtonIndent());
        label->setStyleSheet(QStringLiteral("QLabel { font-style: italic; }"));
        label->setWordWrap(true);
        label->setContextMenuPolicy(Qt::NoContextMenu);
        // QLabel emits linkActivated only while it doesn't open external links itself, which is
        // its default.
        connect(label, &QLabel::linkActivated, this, &StartupWizardArtworkPage::onLinkActivated);
        layout->addWidget(label);
    }
    // The labels and the editor are made without a parent. The layout already belongs to the page,
    // so adding them makes the page their parent and owner.
    layout->addWidget(editor);
    editor->setContentsMargins(radioButtonIndent());
}

ValidationResult StartupWizardArtworkPage::validate()
{
    ValidationResult result;
    // Either state gives one message: information when downloads are on, a warning when they are
    // off.
    if (m_downloadEditor->isChecked())
        result.messages.append(ValidationMessage(Info, upperCaseFirst(textForId(StartupDownloadOnTextId))));
    else
        result.messages.append(
            ValidationMessage(Warning, upperCaseFirst(textForId(StartupDownloadOffTextId))));
    return result;
}

void StartupWizardArtworkPage::storeEditors()
{
    // StartupWizard::accept() calls this ahead of saveSettings(), and only if the page was
    // initialized.
    m_downloadEditor->store();
    m_sizeEditor->store();
}

void StartupWizardArtworkPage::onLinkActivated(const QString &link)
{
    if (link != LegalInfoLink)
        return;
    // exec() returns only once the dialog is closed, so a local object lives long enough.
    LegalInfoDialog dialog(this);
    dialog.exec();
}
