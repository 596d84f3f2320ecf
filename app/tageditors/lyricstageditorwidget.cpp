/*
 * Shows the lyrics of the selected files in one text box below a tool bar and writes edits back
 * through methods the base class declares. updateGui loads row 0 into the box and takes the common
 * description and language into two pending values. Edits stay in the box and those two values
 * until writeRow copies them into a file's item. An invalid pending value stands for no single
 * value to write, so writeRow then leaves each item's own value alone. updateActions derives the
 * state of the tool bar from the box and the row, and so has to run after either changes.
 */
#include "app/tageditors/lyricstageditorwidget.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QToolBar>

#include "app/tageditors/tageditordetailsdialog.h"
#include "libcore/io/paths.h"
#include "libcore/io/wholefile.h"
#include "libcore/locale/localetables.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/platform/platformidentity.h"
#include "libcore/text/formatting.h"
#include "libcore/text/textcodec.h"
#include "libcore/text/texttable.h"
#include "libcore/util/commonvariantvalue.h"
#include "libcore/util/variants.h"
#include "libgui/icons/icons.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/lyricstagitem.h"

namespace {

constexpr int Utf8Mib = 106;

// The parent owns the action. A whatsThisId of 0 leaves the help text unset, as the edit, undo and
// details actions do.
QAction *makeAction(QObject *parent, const char *icon, quint32 textId, quint32 whatsThisId)
{
    auto *action =
        new QAction(loadIcon(QString::fromLatin1(icon)), upperCaseFirst(textForId(textId)), parent);
    if (whatsThisId)
        action->setWhatsThis(upperCaseFirst(textForId(whatsThisId)));
    return action;
}

QString textFileFilter()
{
    return upperCaseFirst(textForId(LyricsTextFilesTextId) + QStringLiteral(" (*.txt)"));
}

// Turns a path such as C:\Lyrics\a.txt into C:/Lyrics/a.txt. A cancelled file dialog returns an
// empty string, which the callers test for after this call.
QString normalizedPath(const QString &chosen)
{
    QString path = chosen;
    path.replace(QChar(u'\\'), QChar(u'/'));
    return withoutTrailingSlash(path);
}

// Text files hold no control characters but tabs, line ends and form feeds.
bool looksLikeText(const QString &text)
{
    // An empty text passes, so the caller tests for a null text separately. A NUL character,
    // common in binary data, fails.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r' && u != u'\f')
            return false;
    }
    return true;
}

} // namespace

LyricsTagEditorWidget::LyricsTagEditorWidget(int mode, QWidget *parent)
    : UniformTagEditorWidget(TagItemType::Lyrics, mode, parent)
{
    // The main window serves only as a frame that lays out a tool bar above a central widget.
    // Clearing its window flags keeps it an ordinary child inside the grid.
    auto *window = new QMainWindow;
    gridLayout->addWidget(window, 0, 0);
    window->setWindowFlags(Qt::WindowFlags());
    // The default context menu of a QMainWindow lets the user hide its tool bars, which would take
    // the commands away.
    window->setContextMenuPolicy(Qt::NoContextMenu);

    openAction = makeAction(this, "open", OpenLyricsTextId, OpenLyricsHelpTextId);
    saveAction = makeAction(this, "save", SaveLyricsTextId, SaveLyricsHelpTextId);
    editAction = makeAction(this, "edit", EditLyricsTextId, 0);
    undoAction = makeAction(this, "undo", UndoLyricsTextId, 0);
    detailsAction = makeAction(this, "list", LyricsDetailsTextId, 0);
    connect(openAction, &QAction::triggered, this, &LyricsTagEditorWidget::onOpen);
    connect(saveAction, &QAction::triggered, this, &LyricsTagEditorWidget::onSave);
    connect(editAction, &QAction::triggered, this, &LyricsTagEditorWidget::onEdit);
    connect(undoAction, &QAction::triggered, this, &LyricsTagEditorWidget::onUndo);
    connect(detailsAction, &QAction::triggered, this, &LyricsTagEditorWidget::onEditDetails);

    auto *toolBar = new QToolBar(window);
    const int side = defaultIconSize();
    toolBar->setIconSize(QSize(side, side));
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    toolBar->addAction(openAction);
    toolBar->addAction(saveAction);
    toolBar->addSeparator();
    toolBar->addAction(editAction);
    toolBar->addAction(undoAction);
    toolBar->addAction(detailsAction);
    window->addToolBar(toolBar);

    textEdit = new QPlainTextEdit(window);
    window->setCentralWidget(textEdit);
    // setPlainText raises this signal too, so updateActions also runs while texts are being
    // loaded, not just when the user types.
    connect(textEdit, &QPlainTextEdit::textChanged, this, &LyricsTagEditorWidget::updateActions);
    setFocusProxy(textEdit);
}

QString LyricsTagEditorWidget::readLyricsFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // A missing file gets past this size check, so that readFile reports it as unreadable. A file
    // of exactly 1048576 bytes is still accepted.
    const QFileInfo info(path);
    // Checked before reading, so a huge file is never loaded whole; again after, as it may grow.
    if (info.exists() && info.size() > MaximumFileSize)
        throw Exception(LyricsFileTooLargeTextId,
                        {shown, formatByteSize(info.size()), formatByteSize(MaximumFileSize)});
    const QByteArray bytes = readFile(path);
    if (bytes.size() > MaximumFileSize)
        throw Exception(LyricsFileTooLargeTextId,
                        {shown, formatByteSize(bytes.size()), formatByteSize(MaximumFileSize)});
    const TextCodec *codec = TextCodec::detect(bytes);
    // Bytes the detected codec cannot decode give a null text, which the test below refuses
    // together with binary content. The byte order mark goes first, as it would otherwise become
    // an invisible first character of the lyrics.
    QString text = codec->canDecode(bytes) ? codec->decodeOrNull(bytes) : QString();
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.isNull() || !looksLikeText(text))
        throw Exception(LyricsFileNotTextTextId, {shown});
    // A Windows file holding "a\r\nb" comes back as "a\nb", the same line ends that the text box
    // returns.
    return convertLineEndings(text, LineEnding::Lf);
}

void LyricsTagEditorWidget::updateGui()
{
    UniformTagEditorWidget::updateGui();
    // The box always stands for row 0, so that row has to exist even when the files have no
    // lyrics.
    if (rowCount() == 0)
        UniformTagEditorWidget::insertRow(nullptr, 0);
    // Remembered before the user can toggle the row: undo is offered only for a row that was
    // closed when loaded.
    loadedUniform = isRowEditing(0);
    itemFileCount = 0;
    CommonVariantValue descriptions;
    CommonVariantValue languages;
    bool descriptionsDiffer = false;
    bool languagesDiffer = false;
    for (AudioFile *file : files()) {
        const auto *item = dynamic_cast<const LyricsTagItem *>(workingItem(file, 0));
        // A file without lyrics has no description or language to compare, so it neither counts
        // nor makes the values differ.
        if (!item)
            continue;
        ++itemFileCount;
        if (!descriptionsDiffer)
            descriptionsDiffer = descriptions.add(item->description);
        if (!languagesDiffer)
            languagesDiffer = languages.add(item->language.iso639_2T);
    }
    // No file with lyrics: the unset marker, which reads as an empty text.
    pendingDescription = descriptions.representative;
    pendingLanguage = languages.representative;
    // An empty QString still makes a valid QVariant, unlike the invalid one that means "leave
    // alone".
    if (isUnsetVariant(pendingDescription))
        pendingDescription = QString();
    if (isUnsetVariant(pendingLanguage))
        pendingLanguage = QString();

    setInputWidgetEnabled(textEdit, isEditing());
    // An open row has one text for the files, so the first file can supply it. The list is tested
    // beforehand because first() must not be called on an empty one.
    if (isEditing() && !files().isEmpty()) {
        if (const TagItem *item = workingItem(files().first(), 0))
            textEdit->setPlainText(item->toString());
    }
    // Needed even when no text was set, because textChanged has then not been raised.
    updateActions();
}

void LyricsTagEditorWidget::toggleRowEditing(int row)
{
    UniformTagEditorWidget::toggleRowEditing(row);
    if (row != 0)
        return;
    setInputWidgetEnabled(textEdit, isEditing());
    updateActions();
}

// For a closed row with an empty box, edit is shown, undo hidden, save disabled and details
// enabled. Once that row is opened, undo replaces edit, and save and details stay disabled until
// something other than white space is typed.
void LyricsTagEditorWidget::updateActions()
{
    if (rowCount() == 0)
        return;
    const bool editing = isEditing();
    const bool hasText = !textEdit->toPlainText().trimmed().isEmpty();
    saveAction->setEnabled(hasText && editing);
    editAction->setVisible(!editing);
    undoAction->setVisible(editing && !loadedUniform);
    detailsAction->setEnabled(hasText || !editing);
}

// The call below toggles, so without the guard a second trigger would close the row again.
void LyricsTagEditorWidget::onEdit()
{
    if (isEditing())
        return;
    toggleRowEditing(0);
    textEdit->setFocus(Qt::OtherFocusReason);
}

// Closes only a row that was opened by hand; a row that was open when loaded has no closed state
// to return to.
void LyricsTagEditorWidget::onUndo()
{
    if (isEditing() && !loadedUniform)
        toggleRowEditing(0);
}

void LyricsTagEditorWidget::onOpen()
{
    try {
        // Only an open, blank box is replaced without asking. A closed row also asks, since its
        // box does not show the differing lyrics that would be replaced.
        if (!(isEditing() && textEdit->toPlainText().trimmed().isEmpty())) {
            const auto answer = QMessageBox::question(this, window()->windowTitle(),
                                                      upperCaseFirst(textForId(ReplaceLyricsQuestionTextId)),
                                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            if (answer != QMessageBox::Yes)
                return;
        }
        const QString path = normalizedPath(QFileDialog::getOpenFileName(
            this, upperCaseFirst(textForId(OpenLyricsHelpTextId)), QString(), textFileFilter()));
        if (path.isEmpty())
            return;
        // Declared outside the inner try so that it still exists in the catch block, where the
        // dialog shows its messages.
        BufferedLogger logger;
        QString text;
        try {
            text = readLyricsFile(path);
        } catch (const Exception &) {
            // Nothing changes: the box, the row's state and the tag stay as they were.
            showLogMessageDialog(&logger, this);
            return;
        }
        // Done only after the file was read, so a failed read leaves the row closed. The row must
        // be open before the signal below, because writeRow takes the box's text only from an open
        // row.
        if (!isEditing())
            toggleRowEditing(0);
        textEdit->setPlainText(text);
        setDescription(textForId(LyricsLoadedDescriptionTextId).arg(AudioFile::filesCaption(files())));
        Q_EMIT editingFinished(this);
    } catch (const Exception &) {
        // Already logged where it was raised; the slot must not let it reach the event loop.
    }
}

// Saves what the box holds now, including edits not yet written to the tags, as UTF-8. A failed
// write is shown to the user and changes nothing in the editor.
void LyricsTagEditorWidget::onSave()
{
    try {
        const QString path = normalizedPath(QFileDialog::getSaveFileName(
            this, upperCaseFirst(textForId(SaveLyricsHelpTextId)), QString(), textFileFilter()));
        if (path.isEmpty())
            return;
        BufferedLogger logger;
        try {
            writeTextFile(path, textEdit->toPlainText(), TextCodec::codecForMib(Utf8Mib));
        } catch (const Exception &) {
            showLogMessageDialog(&logger, this);
        }
    } catch (const Exception &) {
    }
}

void LyricsTagEditorWidget::onEditDetails()
{
    const QMap<int, QVariant> details{{TagEditorDetailsDialog::DescriptionDetail, pendingDescription},
                                      {TagEditorDetailsDialog::LanguageDetail, pendingLanguage}};
    const int fileCount = int(files().size());
    // An open row gives its text to every selected file, so the details concern them all. A closed
    // row concerns only the files that have lyrics: with 5 files selected and 3 having lyrics, the
    // dialog gets 3 and 5.
    auto *dialog = new TagEditorDetailsDialog(details, itemType(), isEditing() ? fileCount : itemFileCount,
                                              fileCount, this);
    if (dialog->exec() == QDialog::Accepted) {
        const QMap<int, QVariant> values = dialog->values();
        // A detail missing from the map gives an invalid QVariant, which writeRow skips.
        pendingDescription = values.value(TagEditorDetailsDialog::DescriptionDetail);
        pendingLanguage = values.value(TagEditorDetailsDialog::LanguageDetail);
        Q_EMIT editingFinished(this);
    }
    // Being a child of this widget, the dialog would otherwise stay in memory until the editor is
    // destroyed.
    delete dialog;
}

// The answer is the same for every file. A valid pending value is enough on its own, so a
// description or language can be written while the row stays closed and the lyrics keep their
// different texts.
bool LyricsTagEditorWidget::isRowModified(AudioFile *file, int row) const
{
    Q_UNUSED(file)
    return isRowEditing(row) || pendingDescription.isValid() || pendingLanguage.isValid();
}

// An open row is judged by the box, where white space alone counts as empty; a closed row by
// whether this file has an item.
bool LyricsTagEditorWidget::isRowEmpty(AudioFile *file, int row) const
{
    if (isRowEditing(row))
        return textEdit->toPlainText().trimmed().isEmpty();
    return workingItem(file, row) == nullptr;
}

void LyricsTagEditorWidget::writeRow(TagItem *item, AudioFile *file, int row)
{
    Q_UNUSED(file)
    auto *lyrics = dynamic_cast<LyricsTagItem *>(item);
    if (!lyrics)
        return;
    // In a closed row the box does not hold this file's lyrics, so copying it would overwrite
    // them.
    if (isRowEditing(row))
        lyrics->value = textEdit->toPlainText();
    if (pendingDescription.isValid())
        lyrics->description = pendingDescription.toString();
    if (pendingLanguage.isValid())
        lyrics->language = languageByCode(pendingLanguage.toString());
}

bool LyricsTagEditorWidget::isItemChanged(const TagItem *entry, const TagItem *existing) const
{
    // The item's own comparison leaves the language out; a new language is a change here.
    const auto *a = dynamic_cast<const LyricsTagItem *>(entry);
    const auto *b = dynamic_cast<const LyricsTagItem *>(existing);
    // Changing only the language from "eng" to "deu" counts as a change. Items of another type
    // fail the casts and are judged by equals alone.
    return !entry->equals(existing) || (a && b && a->language.iso639_2T != b->language.iso639_2T);
}
