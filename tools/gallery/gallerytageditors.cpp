/*
 * Draws the tag editors and their dialogs in a fixed set of states, one named picture per state.
 * Three files built in memory are put into a headless window's model through its operation queue,
 * and selections over them feed the editors: one file for a plain value, three that disagree for a
 * mixed one, and an empty selection for an editor with nothing to edit. The order matters:
 * packages are mounted and editors registered before the first editor is created, and files are
 * inserted before a selection names them. The editors get their selection through a helper, while
 * the dialogs take selection and queue in their constructors.
 */
#include <QApplication>
#include <QLocale>
#include <QToolButton>

#include "app/model/audiofilemodel.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/operationqueue.h"
#include "app/shell/headlessmainwindow.h"
#include "app/tageditors/linetageditorwidget.h"
#include "app/tageditors/multitageditordialog.h"
#include "app/tageditors/singletageditordialog.h"
#include "app/tageditors/tageditordetailsdialog.h"
#include "app/tageditors/tageditorregistration.h"
#include "app/tageditors/tageditorwidget.h"
#include "libgui/icons/icons.h"
#include "libcore/text/resourcepackage.h"
#include "libcore/text/textcatalogue.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "tools/gallery/gallerypages.h"

namespace {

// Hand-made files in a headless window's table; nothing touches the disk.
struct GalleryFiles {
    HeadlessMainWindow window;
    // Pointers only, in the order of insertion; nothing in this struct deletes the files. The
    // length of the list also numbers the next file.
    QList<AudioFile *> files;

    // Builds the tag completely before the file goes into the model. A type may occur more than
    // once in the values: each pair is added on its own, so two Artist pairs make two artist
    // values.
    AudioFile *add(const QList<QPair<int, QVariant>> &values)
    {
        // The number is taken before the file is appended below, so the first file is
        // /gallery/1.mp3, the second /gallery/2.mp3 and the third /gallery/3.mp3.
        auto *file = new AudioFile(QStringLiteral("/gallery/%1.mp3").arg(files.size() + 1));
        auto *tag = new AudioTag;
        for (const auto &[type, value] : values)
            tag->addItemValue(type, value);
        file->setTag(tag, TagType::Combined);
        // The selection is made from the model alone and names no cells; what is inserted comes
        // from the operation's own list of files.
        auto *insert = new ModelInsertOperation(AudioFileSelection(window.model()));
        insert->files = {file};
        window.operationQueue()->apply(insert);
        files.append(file);
        return file;
    }

    // Names cells by file and type without looking at the tags, so a type that a file has no value
    // for can be asked for too. That is how the mixed pictures get files without an artist, a date
    // or a comment.
    AudioFileSelection cells(const QList<AudioFile *> &of, const QList<int> &types) const
    {
        AudioFileSelection selection(window.model());
        QList<ModelDataType> dataTypes;
        for (int type : types)
            dataTypes.append(ModelDataType(TagItemType::Id(type)));
        selection.insert(of, dataTypes);
        return selection;
    }
};

// Works only for item types whose registered editor is a LineTagEditorWidget: for another kind the
// cast gives null, and the result is used without a check. The editor has no parent.
LineTagEditorWidget *editorOver(int itemType, int mode, const AudioFileSelection &cells, int width = 340)
{
    auto *editor =
        qobject_cast<LineTagEditorWidget *>(TagEditorWidget::createEditor(itemType, mode, nullptr));
    // With an empty selection setSelection is not called at all, so the editor is pictured as it
    // was created. The disabled pictures rely on this.
    if (!cells.isEmpty())
        editor->setSelection(cells);
    // The height is asked for after the selection is set, since the hint may depend on the rows
    // the values need. It is not asked for again when a caller later opens a row or shows details.
    editor->resize(width, editor->sizeHint().height());
    return editor;
}

// Goes through the button's click, so the editor opens the row by its own handler. The row must
// exist, which is why callers set the selection first.
void clickEdit(LineTagEditorWidget *editor, int row = 0)
{
    editor->rowWidgets(row)->editButton->click();
}

} // namespace

void renderTagEditors(Gallery &gallery)
{
    if (!mountApplicationPackages(gallery, QStringLiteral("tag editors")))
        return;
    // createEditor can only make editors for types that are registered, so this comes before the
    // first editorOver call.
    registerTagEditors();

    GalleryFiles g;
    // The only file with two artists and with the compilation flag. It has no comment, so the
    // selection of this file alone has an empty one.
    AudioFile *a = g.add({{TagItemType::Title, "Blue in Green"},
                          {TagItemType::Artist, "Miles Davis"},
                          {TagItemType::Artist, "Bill Evans"},
                          {TagItemType::Album, "Kind of Blue"},
                          {TagItemType::TrackNumber, 3},
                          {TagItemType::TrackCount, 5},
                          {TagItemType::PartOfCompilation, true},
                          {TagItemType::ReleaseDate, "1959-08-17"}});
    // Shares one of the two artists with the first file, and its date is a bare year against the
    // first file's full date.
    AudioFile *b = g.add({{TagItemType::Title, "So What"},
                          {TagItemType::Artist, "Miles Davis"},
                          {TagItemType::Album, "Kind of Blue"},
                          {TagItemType::TrackNumber, 1},
                          {TagItemType::TrackCount, 5},
                          {TagItemType::ReleaseDate, "1959"}});
    // The title differs from the second file's in case only. Artist, date and compilation flag are
    // absent, so these fields mix present values with missing ones.
    AudioFile *c = g.add({{TagItemType::Title, "so what"},
                          {TagItemType::Album, "Kind of Blue"},
                          {TagItemType::TrackNumber, 1},
                          {TagItemType::Comment, "live take"}});
    const QList<int> all{TagItemType::Title,
                         TagItemType::Artist,
                         TagItemType::Album,
                         TagItemType::TrackNumber,
                         TagItemType::PartOfCompilation,
                         TagItemType::ReleaseDate,
                         TagItemType::Comment};
    const AudioFileSelection one = g.cells({a}, all);
    // Over the three files the album is the one field here with the same value everywhere; the
    // track numbers are 3, 1 and 1.
    const AudioFileSelection mixed = g.cells({a, b, c}, all);

    using E = TagEditorWidget;
    gallery.save(QStringLiteral("tageditor-string-one"),
                 editorOver(TagItemType::Title, E::SingleValueMode, one));
    gallery.save(QStringLiteral("tageditor-string-mixed"),
                 editorOver(TagItemType::Title, E::SingleValueMode, mixed));
    {
        LineTagEditorWidget *editor = editorOver(TagItemType::Title, E::SingleValueMode, mixed);
        clickEdit(editor);
        gallery.save(QStringLiteral("tageditor-string-mixed-opened"), editor);
    }
    gallery.save(QStringLiteral("tageditor-string-disabled"),
                 editorOver(TagItemType::Title, E::SingleValueMode, AudioFileSelection()));
    // Narrower than the default 340, to show the inline form in a small space.
    gallery.save(QStringLiteral("tageditor-string-inline"),
                 editorOver(TagItemType::Title, E::InlineMode, one, 200));
    gallery.save(QStringLiteral("tageditor-artists-multi"),
                 editorOver(TagItemType::Artist, E::MultiValueMode, one));
    gallery.save(QStringLiteral("tageditor-artists-multi-mixed"),
                 editorOver(TagItemType::Artist, E::MultiValueMode, mixed));
    {
        // Only the third file has a comment, so the editor has "live take" from one file and
        // nothing from the other two.
        LineTagEditorWidget *editor = editorOver(TagItemType::Comment, E::MultiValueMode, mixed);
        editor->setDetailsVisible(true);
        gallery.save(QStringLiteral("tageditor-string-with-details"), editor);
    }
    gallery.save(QStringLiteral("tageditor-boolean-one"),
                 editorOver(TagItemType::PartOfCompilation, E::SingleValueMode, one));
    // Mixed here means true in the first file and no value in the others; no file holds an
    // explicit false.
    gallery.save(QStringLiteral("tageditor-boolean-mixed"),
                 editorOver(TagItemType::PartOfCompilation, E::SingleValueMode, mixed));
    {
        LineTagEditorWidget *editor = editorOver(TagItemType::PartOfCompilation, E::SingleValueMode, mixed);
        clickEdit(editor);
        gallery.save(QStringLiteral("tageditor-boolean-mixed-opened"), editor);
    }
    gallery.save(QStringLiteral("tageditor-boolean-disabled"),
                 editorOver(TagItemType::PartOfCompilation, E::SingleValueMode, AudioFileSelection()));
    gallery.save(QStringLiteral("tageditor-integer-one"),
                 editorOver(TagItemType::TrackNumber, E::SingleValueMode, one));
    gallery.save(QStringLiteral("tageditor-integer-mixed"),
                 editorOver(TagItemType::TrackNumber, E::SingleValueMode, mixed));
    gallery.save(QStringLiteral("tageditor-integer-disabled"),
                 editorOver(TagItemType::TrackNumber, E::SingleValueMode, AudioFileSelection()));
    gallery.save(QStringLiteral("tageditor-datetime-one"),
                 editorOver(TagItemType::ReleaseDate, E::SingleValueMode, one));
    gallery.save(QStringLiteral("tageditor-datetime-mixed"),
                 editorOver(TagItemType::ReleaseDate, E::SingleValueMode, mixed));
    gallery.save(QStringLiteral("tageditor-datetime-disabled"),
                 editorOver(TagItemType::ReleaseDate, E::SingleValueMode, AudioFileSelection()));

    // One detail has a text and the other an invalid QVariant, so a filled and an unset detail
    // appear together.
    gallery.save(QStringLiteral("tageditor-details-dialog"),
                 new TagEditorDetailsDialog(
                     {{TagEditorDetailsDialog::DescriptionDetail, QStringLiteral("liner notes")},
                      {TagEditorDetailsDialog::LanguageDetail, QVariant()}},
                     TagItemType::Comment, 3, 5));
    gallery.save(
        QStringLiteral("tageditor-single-dialog"),
        new SingleTagEditorDialog(TagItemType::Title, E::SingleValueMode, mixed, g.window.operationQueue()));
    gallery.save(
        QStringLiteral("tageditor-single-dialog-multi"),
        new SingleTagEditorDialog(TagItemType::Artist, E::MultiValueMode, mixed, g.window.operationQueue()));
    {
        auto *dialog = new MultiTagEditorDialog(mixed, g.window.operationQueue());
        dialog->resize(1000, 700);
        gallery.save(QStringLiteral("tageditor-multi-dialog"), dialog);
    }
}
