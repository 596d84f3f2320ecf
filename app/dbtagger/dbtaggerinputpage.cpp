/*
 * Builds the search form and decides whether its words suffice for a search. The constructor lays
 * out one row per field and fills it through prefill() from the tags of the wizard's files, so the
 * wizard's mode and audioFiles must be set before the page is made. After that, each edit asks for
 * a dialog update, and validate() judges the trimmed texts by mode.
 */
#include "app/dbtagger/dbtaggerinputpage.h"

#include <QGridLayout>
#include <QLabel>

#include "app/dbtagger/dbtaggertextids.h"
#include "app/dbtagger/dbtaggerwizard.h"
#include "libcore/text/formatting.h"
#include "libcore/text/textmatching.h"
#include "libcore/text/texttable.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

DbTaggerInputPage::DbTaggerInputPage(DbTaggerWizard *wizard, QWidget *parent)
    : CommonDialogPage(parent),
      wizard(wizard)
{
    auto *grid = new QGridLayout(this);
    auto *instruction = new QLabel(upperCaseFirst(textForId(wizard->mode == DbTaggerWizard::AlbumMode
                                                                ? DbTaggerAlbumInstructionTextId
                                                                : DbTaggerArtworkInstructionTextId)),
                                   this);
    instruction->setWordWrap(true);
    grid->addWidget(instruction, 1, 1, 1, 3, Qt::AlignTop | Qt::AlignHCenter);
    grid->setRowMinimumHeight(1, 50);
    // The edit pointer names the member that receives the new field, so one loop builds the rows
    // and still sets artistEdit, releaseEdit and titleEdit, which validate() dereferences.
    const struct {
        int itemType;
        const char *icon;
        ExtLineEdit **edit;
    } rows[] = {{TagItemType::Artist, "user", &artistEdit},
                {TagItemType::Album, "disc", &releaseEdit},
                {TagItemType::Title, "music", &titleEdit}};
    int row = 2;
    for (const auto &field : rows) {
        grid->addWidget(createIconLabel(loadIcon(QString::fromLatin1(field.icon)), 32, this), row, 1);
        auto *label = new QLabel(upperCaseFirst(TagItem::typeName(field.itemType)), this);
        grid->addWidget(label, row, 2, Qt::AlignRight | Qt::AlignVCenter);
        auto *edit = new ExtLineEdit(this);
        edit->setMinimumWidth(250);
        edit->setText(prefill(field.itemType));
        label->setBuddy(edit);
        grid->addWidget(edit, row, 3);
        // Connected after setText(), so prefilling does not emit the signal from within the
        // constructor.
        connect(edit, &QLineEdit::textChanged, this, &CommonDialogPage::updateDialogGui);
        *field.edit = edit;
        ++row;
    }
    // Empty stretching rows and columns around the form keep it centred.
    grid->setRowStretch(0, 1);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(4, 1);
}

QString DbTaggerInputPage::prefill(int itemType) const
{
    const QList<AudioFile *> &files = wizard->audioFiles;
    // One title cannot stand for several files.
    if (itemType == TagItemType::Title && files.size() >= 2)
        return QString();
    QStringList texts;
    for (AudioFile *file : files) {
        if (const AudioTag *tag = file->combinedTag())
            texts.append(tag->itemText(itemType));
    }
    if (texts.isEmpty())
        return QString();
    int count = 0;
    const QString text = mostFrequentString(texts, &count);
    // Files without a tag add no text but still count here: of 10 files, 5 must share the text,
    // even when just 4 have tags. The division rounds down, so 5 files need 2.
    return count >= files.size() / 2 ? text : QString();
}

ValidationResult DbTaggerInputPage::validate()
{
    const QString artist = artistEdit->text().trimmed();
    const QString release = releaseEdit->text().trimmed();
    const QString title = titleEdit->text().trimmed();
    ValidationResult result;
    // Album mode is content with any one field; otherwise the artist is required, plus the album
    // or the title.
    if (wizard->mode == DbTaggerWizard::AlbumMode)
        result.valid = !artist.isEmpty() || !release.isEmpty() || !title.isEmpty();
    else
        result.valid = !artist.isEmpty() && (!release.isEmpty() || !title.isEmpty());
    return result;
}
