/*
 * Lets the user choose where the pictures of an artwork row are stored: in the tags, in an image
 * file that the tags link to, or, where the files differ, as they are. The compute methods first
 * draw facts from the editor's files: the present storage, a common suffix, where pictures agree
 * and which files cannot link. validate() judges the choice with them, and accept() changes only
 * the row state; image files are written on save. A visible editButton means that the path is
 * locked and the present links stay, so updateGui(), validate() and accept() test for it.
 */
#include "app/artwork/artworkstoragedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

#include "app/artwork/artworktageditorwidget.h"
#include "app/artwork/artworktextids.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/text/counttext.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/paths.h"
#include "libcore/text/formatting.h"
#include "libcore/text/joinedlist.h"
#include "libcore/text/textmatching.h"
#include "libcore/text/texttable.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/taginfo.h"

namespace {

QString label(quint32 textId)
{
    return upperCaseFirst(textForId(textId));
}

QString normalized(QString path)
{
    return withoutTrailingSlash(path.replace(QLatin1Char('\\'), QLatin1Char('/')));
}

QLabel *helpLabel(quint32 textId)
{
    auto *help = new QLabel(label(textId));
    help->setWordWrap(true);
    help->setContentsMargins(radioButtonIndent());
    return help;
}

// Whether a save of the file with the settings writes a tag that can hold a picture as a link
// to its image file (ID3v2, APE, Vorbis comments and FLAC's picture blocks, Lyrics3): MP4 and
// ASF tags hold every picture of theirs.
bool linksPictureFiles(const AudioFile *file, const TaggingSettings &settings)
{
    static constexpr int linking[] = {TagType::Id3v2, TagType::Ape, TagType::VorbisComment, TagType::Lyrics3};
    // A file type without an entry gives an empty list, hence false, and the file counts as one
    // that cannot link. One written tag that links is enough, whatever the others do.
    const QList<TagTypeOption> options = settings.writtenTagTypes.value(file->fileType());
    return std::any_of(options.cbegin(), options.cend(), [](const TagTypeOption &option) {
        return option.mode == TagTypeMode::Write
            && std::find(std::begin(linking), std::end(linking), option.tagType) != std::end(linking);
    });
}

QToolButton *toolButton(const char *icon, quint32 toolTipId)
{
    auto *button = new QToolButton;
    button->setIcon(loadIcon(QLatin1String(icon)));
    button->setToolTip(label(toolTipId));
    return button;
}

} // namespace

ArtworkStorageDialog::ArtworkStorageDialog(ArtworkTagEditorWidget *editor, Qt::WindowFlags flags)
    : CommonDialog(editor, flags),
      m_editor(editor)
{
    // These come before the widgets, because storageMode decides which buttons are made and which
    // one starts checked.
    computeStorageMode();
    computeFormatSuffix();
    computeIdenticalImages();
    computeSameImagePerFolder();
    computeUnlinkableFiles();

    static const QIcon icon = loadIcon(QStringLiteral("harddisc"));
    setWindowIcon(icon);
    setWindowTitle(label(ArtworkRelocateTextId));
    setSizeFixed(true);
    auto *content = new QVBoxLayout;
    setContentLayout(content);
    if (storageMode == 0) {
        keepButton = new QRadioButton(label(ArtworkKeepStorageTextId));
        content->addWidget(keepButton);
        content->addWidget(helpLabel(ArtworkKeepStorageHelpTextId));
    }
    tagButton = new QRadioButton(label(ArtworkTagStorageTextId));
    content->addWidget(tagButton);
    content->addWidget(helpLabel(ArtworkTagStorageHelpTextId));
    fileButton = new QRadioButton(label(ArtworkFileStorageTextId));
    content->addWidget(fileButton);
    content->addWidget(helpLabel(ArtworkFileStorageHelpTextId));

    auto *pathLine = new QHBoxLayout;
    content->addLayout(pathLine);
    pathEdit = new ExtLineEdit;
    pathEdit->setMinimumWidth(400);
    auto *pathBox = new QWidget;
    auto *pathBoxLayout = new QHBoxLayout(pathBox);
    pathBoxLayout->setContentsMargins(radioButtonIndent());
    pathBoxLayout->addWidget(pathEdit);
    pathLine->addWidget(pathBox);
    browseButton = toolButton("open", ArtworkBrowseTextId);
    editButton = toolButton("edit", ArtworkEditTextId);
    // Its visibility serves as state: isHidden() answers for the button's own show() and hide(),
    // also before the dialog is on screen, where isVisible() would be false.
    editButton->hide();
    undoButton = toolButton("undo", ArtworkUndoTextId);
    undoButton->hide();
    pathLine->addWidget(browseButton);
    pathLine->addWidget(editButton);
    pathLine->addWidget(undoButton);
    pathLine->addStretch();

    const ArtworkRowState *state = editor->currentRowState();
    if (storageMode == 0) {
        keepButton->setChecked(true);
    } else if (storageMode == 1) {
        tagButton->setChecked(true);
    } else {
        fileButton->setChecked(true);
        // The pictures are all linked here, but only a link they share can be shown. Otherwise the
        // edit is locked and editButton offers to replace the different links.
        if (state && state->uniform.at(ArtworkProperty::LinkedFile)) {
            pathEdit->setText(
                QDir::toNativeSeparators(state->values.at(ArtworkProperty::LinkedFile).toString()));
        } else {
            TagEditorWidget::setInputWidgetEnabled(pathEdit, false);
            editButton->show();
        }
    }
    for (QRadioButton *button : {keepButton, tagButton, fileButton}) {
        if (button)
            connect(button, &QRadioButton::clicked, this, &ArtworkStorageDialog::updateGui);
    }
    connect(pathEdit, &QLineEdit::textChanged, this, &ArtworkStorageDialog::updateGui);
    connect(editButton, &QToolButton::clicked, this, &ArtworkStorageDialog::onEditUndoButtonClicked);
    connect(undoButton, &QToolButton::clicked, this, &ArtworkStorageDialog::onEditUndoButtonClicked);
    connect(browseButton, &QToolButton::clicked, this, &ArtworkStorageDialog::onBrowseButtonClicked);
    updateGui();
}

// Sets 0 for mixed storage, 1 for pictures in the tags and 2 for linked image files; the
// constructor checks the first button by it. Without a shared link the items decide: files that
// have none in this row do not count, and a row without items gives 1.
void ArtworkStorageDialog::computeStorageMode()
{
    const ArtworkRowState *state = m_editor->currentRowState();
    if (state && state->uniform.at(ArtworkProperty::LinkedFile)) {
        storageMode = state->values.at(ArtworkProperty::LinkedFile).toString().isEmpty() ? 1 : 2;
        return;
    }
    storageMode = 1;
    bool first = true;
    bool linked = false;
    for (AudioFile *file : m_editor->files()) {
        const ArtworkTagItem *item = m_editor->artworkItem(file, m_editor->currentRow());
        if (!item)
            continue;
        const bool itemLinked = !item->linkedFile().isEmpty();
        // The first item sets the mode, and a later one that differs from its predecessor ends the
        // search: linked, linked, not linked goes from 2 to 0. Items linked to different image
        // files still give 2.
        if (first) {
            storageMode = itemLinked ? 2 : 1;
            first = false;
        } else if (itemLinked != linked) {
            storageMode = 0;
            return;
        }
        linked = itemLinked;
    }
}

// Leaves formatSuffix empty where the formats differ; linkToStore() then adds no suffix, and
// validate() warns about a path it would otherwise accept. One picture with bytes is enough, as
// the format is shared.
void ArtworkStorageDialog::computeFormatSuffix()
{
    const ArtworkRowState *state = m_editor->currentRowState();
    if (!state || !state->uniform.at(ArtworkProperty::Format))
        return;
    for (AudioFile *file : m_editor->files()) {
        const CodedImage image = state->images.value(file);
        if (!image.isEmpty()) {
            formatSuffix = image.suffix();
            return;
        }
    }
}

// Compares neighbours only, which covers all pairs because equality passes along. An item whose
// picture is empty counts as different from one with a picture.
void ArtworkStorageDialog::computeIdenticalImages()
{
    const ArtworkRowState *state = m_editor->currentRowState();
    if (!state)
        return;
    bool first = true;
    CodedImage previous;
    for (AudioFile *file : m_editor->files()) {
        if (!m_editor->artworkItem(file, m_editor->currentRow()))
            continue;
        const CodedImage image = state->images.value(file);
        if (!first && image != previous) {
            identicalImages = false;
            return;
        }
        previous = image;
        first = false;
    }
}

// A relative link names one image file in each folder, so pictures may differ between folders but
// not within one: with the link cover.jpg, a/1.mp3 and a/2.mp3 share a/cover.jpg. The first
// picture of a folder is the one its others are compared with.
void ArtworkStorageDialog::computeSameImagePerFolder()
{
    const ArtworkRowState *state = m_editor->currentRowState();
    if (!state)
        return;
    QHash<QString, CodedImage> byFolder;
    for (AudioFile *file : m_editor->files()) {
        if (!m_editor->artworkItem(file, m_editor->currentRow()))
            continue;
        const QString folder = parentPath(file->filePath());
        const CodedImage image = state->images.value(file);
        const auto found = byFolder.constFind(folder);
        if (found == byFolder.constEnd()) {
            byFolder.insert(folder, image);
        } else if (*found != image) {
            sameImagePerFolder = false;
            return;
        }
    }
}

// Collects the files that keep their picture in the tag when a link is chosen. Files that link
// already are left out, whatever the settings say. The settings are read once, when the dialog is
// made.
void ArtworkStorageDialog::computeUnlinkableFiles()
{
    const TaggingSettings settings = TaggingSettings::load(QStringLiteral("tagging"));
    for (AudioFile *file : m_editor->files()) {
        const ArtworkTagItem *item = m_editor->artworkItem(file, m_editor->currentRow());
        // A picture of the folder is in its image file already.
        if (item && !item->fromFolder && item->linkedFile().isEmpty() && !linksPictureFiles(file, settings))
            unlinkableFiles.append(file);
    }
}

QString ArtworkStorageDialog::unlinkableMessage() const
{
    QStringList paths;
    for (const AudioFile *file : unlinkableFiles)
        paths.append(visiblePath(file->filePath()));
    QString text = textForCount(paths.size(), ArtworkKeptInTagOneTextId, ArtworkKeptInTagTextId);
    argInt(text, int(paths.size()));
    // A few lines of the dialog: the log of the save names no more.
    return upperCaseFirst(argInPlace(text, joinedWithin(paths, 300)));
}

// Empty when the files lie in different folders or there are none; linkToStore() and the browse
// slot then leave an absolute path absolute.
QString ArtworkStorageDialog::commonFolder() const
{
    QString common;
    bool first = true;
    for (AudioFile *file : m_editor->files()) {
        const QString folder = parentPath(file->filePath());
        if (first) {
            common = folder;
            first = false;
        } else if (!isSamePath(common, folder)) {
            return QString();
        }
    }
    return common;
}

QString ArtworkStorageDialog::enteredPath() const
{
    return normalized(pathEdit->text());
}

// Turns the entered text into the link that validate() checks and accept() stores, so both must go
// through here. For files in /music/a and the suffix jpg, /music/a/art/front becomes art/front and
// then art/front.jpg. An empty text would become .jpg, which is why validate() has to refuse an
// empty path before it calls this.
QString ArtworkStorageDialog::linkToStore() const
{
    QString path = enteredPath();
    // An absolute path inside the one folder of every file is that folder's relative path,
    // as choosing the file does; any other absolute path is refused by the save.
    const QString folder = commonFolder();
    if (isAbsolutePath(path) && !folder.isEmpty()
        && isPathInside(path, folder))
        path = relativePath(folder, path);
    // A suffix the user typed stays, even one that does not match. A trailing dot counts as no
    // suffix, so "cover." becomes cover.jpg without a second dot.
    if (QFileInfo(path).suffix().isEmpty() && !formatSuffix.isEmpty()) {
        if (path.endsWith(QLatin1Char('.')))
            path += formatSuffix;
        else
            path += QStringLiteral(".%1").arg(formatSuffix);
    }
    return sanitizePath(path);
}

// Returns the first file that the link does not suit, or null. Files that keep their picture in
// the tag are passed over, since the link is not meant for them.
AudioFile *ArtworkStorageDialog::fileRefusingLink(const QString &link) const
{
    for (AudioFile *file : m_editor->files()) {
        if (m_editor->artworkItem(file, m_editor->currentRow()) && !unlinkableFiles.contains(file)
            && !ArtworkTagItem::isSavableLink(file->filePath(), link))
            return file;
    }
    return nullptr;
}

void ArtworkStorageDialog::updateGui()
{
    // A typed path stays in the disabled edit in case fileButton is picked again; only a locked
    // one is cleared. clear() emits textChanged and so comes back here, which ends there, as
    // clearing an empty edit changes nothing.
    if (!fileButton->isChecked()) {
        pathEdit->setEnabled(false);
        if (!editButton->isHidden())
            pathEdit->clear();
    } else if (!editButton->isHidden()) {
        TagEditorWidget::setInputWidgetEnabled(pathEdit, false);
    } else {
        pathEdit->setEnabled(true);
    }
    const bool file = fileButton->isChecked();
    browseButton->setEnabled(file);
    editButton->setEnabled(file);
    undoButton->setEnabled(file);
    updateDialogGui();
    // Its room is kept while it has nothing to say: the buttons stay where they are.
    messageLabel->show();
}

void ArtworkStorageDialog::showEvent(QShowEvent *event)
{
    if (!m_messageRoomReserved) {
        m_messageRoomReserved = true;
        // Room for the most messages the choices bring at once (an error about a path,
        // the count of files with artwork and the note on saving), so that picking an
        // option never resizes the dialog under the pointer.
        const QString shown = messageLabel->text();
        QString count = textForCount(2, ArtworkCountOneTextId, ArtworkCountTextId);
        argInt(count, 1);
        argInt(count, 2);
        QList<ValidationMessage> messages{
            ValidationMessage(Error,
                              upperCaseFirst(fillPlaceholders(textForId(ArtworkStorageOutsideFolderTextId),
                                                              {QStringLiteral("../cover.jpg"),
                                                               visiblePath(commonFolder())}))),
            ValidationMessage(Info, upperCaseFirst(count)),
            ValidationMessage(Info, label(ArtworkFilesWrittenOnSaveTextId))};
        if (!unlinkableFiles.isEmpty())
            messages.insert(2, ValidationMessage(Warning, unlinkableMessage()));
        QString html;
        for (const ValidationMessage &message : std::as_const(messages))
            html += formatValidationMessage(message);
        messageLabel->setText(html);
        // The label needs its laid out width before heightForWidth() can wrap the sample text to
        // it. The minimum height outlasts the sample, which gives way to the old text right after.
        layout()->activate();
        messageLabel->setMinimumHeight(messageLabel->heightForWidth(messageLabel->width()));
        messageLabel->setText(shown);
        layout()->activate();
    }
    CommonDialog::showEvent(event);
}

// Serves both buttons; the one that shows tells the direction. Undo locks the edit again, and
// accept() then leaves the links of the files as they were.
void ArtworkStorageDialog::onEditUndoButtonClicked()
{
    if (!editButton->isHidden()) {
        editButton->hide();
        undoButton->show();
        TagEditorWidget::setInputWidgetEnabled(pathEdit, true);
        pathEdit->setFocus();
    } else {
        editButton->show();
        undoButton->hide();
        TagEditorWidget::setInputWidgetEnabled(pathEdit, false);
    }
    updateGui();
}

void ArtworkStorageDialog::onBrowseButtonClicked()
{
    const QString folder = commonFolder();
    QString filter = textForId(ArtworkImageFilesTextId);
    if (!formatSuffix.isEmpty())
        filter += QStringLiteral(" (*.%1)").arg(formatSuffix);
    QString path = normalized(
        QFileDialog::getSaveFileName(this, label(ArtworkChooseFileTextId), folder, upperCaseFirst(filter)));
    if (path.isEmpty())
        return;
    // Unlocks the path first, because validate() and accept() ignore it while editButton shows.
    if (!editButton->isHidden())
        onEditUndoButtonClicked();
    if (isAbsolutePath(path) && !folder.isEmpty())
        path = relativePath(folder, path);
    pathEdit->setText(QDir::toNativeSeparators(path));
}

// Reports at most one error, the first that applies, before the notes. A locked path is not
// checked, as accept() does not store it.
ValidationResult ArtworkStorageDialog::validate()
{
    ValidationResult result;
    if (fileButton->isChecked() && editButton->isHidden()) {
        const QString path = enteredPath();
        const bool absolute = isAbsolutePath(path);
        // An absolute path is one image file for all files, a relative one is a file per folder;
        // pictures that would share an image file must be equal.
        if ((absolute && !identicalImages) || (!absolute && !sameImagePerFolder)) {
            result.messages.append(ValidationMessage(Error, label(ArtworkImagesDifferTextId)));
            result.valid = false;
        } else if (path.trimmed().isEmpty()) {
            result.messages.append(ValidationMessage(Error, label(ArtworkPathEmptyTextId)));
            result.valid = false;
        } else if (AudioFile *refusing = fileRefusingLink(linkToStore())) {
            // The save writes image files only inside each audio file's folder.
            result.messages.append(ValidationMessage(
                Error, upperCaseFirst(fillPlaceholders(textForId(ArtworkStorageOutsideFolderTextId),
                                                       {visiblePath(path),
                                                        visiblePath(parentPath(refusing->filePath()))}))));
            result.valid = false;
        } else {
            // This is a warning and leaves valid alone. A path without a suffix passes if
            // formatSuffix is known, because linkToStore() adds it; cover.png for pictures of
            // suffix jpg warns.
            const QString suffix = QFileInfo(path).suffix();
            if ((!suffix.isEmpty() && !equalStrings(suffix, formatSuffix, isFileSystemCaseSensitive()))
                || (suffix.isEmpty() && formatSuffix.isEmpty()))
                result.messages.append(ValidationMessage(Warning, label(ArtworkSuffixMismatchTextId)));
        }
    }
    if (keepButton && keepButton->isChecked())
        return result;
    const int count = m_editor->filesWithArtwork(m_editor->currentRow());
    if (count < m_editor->files().size()) {
        QString text = textForCount(m_editor->files().size(), ArtworkCountOneTextId, ArtworkCountTextId);
        argInt(text, count);
        argInt(text, int(m_editor->files().size()));
        result.messages.append(ValidationMessage(Info, upperCaseFirst(text)));
    }
    if (fileButton->isChecked() && editButton->isHidden() && !unlinkableFiles.isEmpty())
        result.messages.append(ValidationMessage(Warning, unlinkableMessage()));
    if (fileButton->isChecked())
        result.messages.append(ValidationMessage(Info, label(ArtworkFilesWrittenOnSaveTextId)));
    return result;
}

// Sets the value together with its uniform flag, which says that the files share it. Neither
// branch runs for keepButton or a locked path, so the files keep their own links. The dialog
// closes in each case.
void ArtworkStorageDialog::accept()
{
    ArtworkRowState *state = m_editor->currentRowState();
    if (state && tagButton->isChecked()) {
        state->uniform[ArtworkProperty::LinkedFile] = true;
        state->values[ArtworkProperty::LinkedFile] = QString();
    } else if (state && fileButton->isChecked() && editButton->isHidden()) {
        state->uniform[ArtworkProperty::LinkedFile] = true;
        state->values[ArtworkProperty::LinkedFile] = linkToStore();
        state->keptInTag = QSet<AudioFile *>(unlinkableFiles.cbegin(), unlinkableFiles.cend());
    }
    QDialog::accept();
}
