/*
 * Draws the tag field editors and the file information dialog in a range of states and hands each
 * picture to the gallery. Two files built in memory, with partly equal and partly different tags,
 * go into the model of a headless window; selections over one or both of them then decide whether
 * an editor meets a single value or a mixed one. Editors are made afresh for each picture, since
 * each is given to the gallery as its last use. The dialog part works on WAVE files written to a
 * temporary directory, so it needs files that really exist on disk. The editors must be registered
 * before the first one is created.
 */
#include <QDataStream>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/model/audiofilemodel.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/operationqueue.h"
#include "app/shell/headlessmainwindow.h"
#include "app/tageditors/fileinfodialog.h"
#include "app/tageditors/linetageditorwidget.h"
#include "app/tageditors/lyricstageditorwidget.h"
#include "app/tageditors/ratingwidget.h"
#include "app/tageditors/tageditorregistration.h"
#include "app/tageditors/tageditorwidget.h"
#include "libcore/locale/localetables.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/involvedpeoplelisttagitem.h"
#include "libtagging/model/lyricstagitem.h"
#include "libtagging/model/tagitem.h"
#include "libtagging/model/userdefinedtexttagitem.h"
#include "tools/gallery/gallerypages.h"

namespace {

// Keeps the window that add() fills and cells() selects from, so files and selections refer to the
// same model. It must outlive the selections taken from it.
struct FieldFiles {
    HeadlessMainWindow window;

    // Gathers the items into one tag and puts the file into the model through the operation queue.
    // The items are passed on by pointer and not deleted by the caller, so each must be newly made
    // and used for one file. The returned pointer serves later to select the file.
    AudioFile *add(const QString &path, const QList<TagItem *> &items)
    {
        auto *file = new AudioFile(path);
        auto *tag = new AudioTag;
        for (TagItem *item : items)
            tag->addItem(item);
        file->setTag(tag, TagType::Combined);
        auto *insert = new ModelInsertOperation(AudioFileSelection(window.model()));
        insert->files = {file};
        window.operationQueue()->apply(insert);
        return file;
    }

    // Selects one field across the given files without checking that they carry it. A file lacking
    // the item is still part of the selection, and so counts as having no value.
    AudioFileSelection cells(const QList<AudioFile *> &of, int itemType) const
    {
        AudioFileSelection selection(window.model());
        selection.insert(of, {ModelDataType(TagItemType::Id(itemType))});
        return selection;
    }
};

// The value is converted by the item class that create() picks for the type, so a caller can pass
// text for a genre and a number for a rating. The type must be one that create() knows, because
// its result is used at once.
TagItem *item(int type, const QVariant &value)
{
    TagItem *result = TagItem::create(type);
    result->fromVariant(value);
    return result;
}

// An empty selection is not passed on, which leaves the editor in the state it has when just
// created; the disabled rating picture relies on this. The height is taken from the size hint
// after the selection is set, so that rows added for the values are counted.
TagEditorWidget *editorOver(int itemType, int mode, const AudioFileSelection &cells, int width = 360)
{
    TagEditorWidget *editor = TagEditorWidget::createEditor(itemType, mode, nullptr);
    if (!cells.isEmpty())
        editor->setSelection(cells);
    editor->resize(width, editor->sizeHint().height());
    return editor;
}

// One second of 16-bit silence at the rate, as a plain RIFF/WAVE file.
bool writeWave(const QString &path, int sampleRate, int channels)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Two bytes per sample for one second: 22050 Hz mono gives 44100 bytes, 44100 Hz stereo gives
    // 176400.
    const quint32 dataSize = quint32(sampleRate * channels * 2);
    QDataStream out(&file);
    // RIFF numbers are little-endian while QDataStream writes big-endian by default.
    out.setByteOrder(QDataStream::LittleEndian);
    // Chunk names go out raw, because streaming a C string with << would put a length in front and
    // a terminator behind.
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own eight-byte header: 4 for "WAVE", 24 for the format chunk
    // and 8 for the data chunk header make 36. The mono file therefore states 44136.
    out << quint32(36 + dataSize);
    out.writeRawData("WAVEfmt ", 8);
    // The casts set how many bytes each field takes, so they are part of the format. In order:
    // chunk size, PCM, channels, sample rate, bytes per second, bytes per frame and bits per
    // sample.
    out << quint32(16) << quint16(1) << quint16(channels) << quint32(sampleRate)
        << quint32(sampleRate * channels * 2) << quint16(channels * 2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataSize;
    // Writing to the file directly after using the stream keeps the order, since QDataStream does
    // not buffer its output.
    file.write(QByteArray(int(dataSize), '\0'));
    return true;
}

} // namespace

void renderFieldEditors(Gallery &gallery)
{
    if (!mountApplicationPackages(gallery, QStringLiteral("field editors")))
        return;
    registerTagEditors();
    using E = TagEditorWidget;

    FieldFiles g;
    const LanguageInfo english = languageByCode(QStringLiteral("eng"));
    // This file carries every field type pictured below, so one() always finds a value. Comment
    // and lyrics contain line breaks.
    AudioFile *a =
        g.add(QStringLiteral("/gallery/fields/1.mp3"),
              {item(TagItemType::Genre, "Jazz"), item(TagItemType::MediaType, "Vinyl"),
               item(TagItemType::ReleaseStatus, "official"), item(TagItemType::Language, "eng"),
               item(TagItemType::ReleaseCountry, "US"), item(TagItemType::Rating, 0.75),
               new CommentTagItem(QStringLiteral("Recorded live\nat the Village Vanguard"),
                                  QStringLiteral("liner"), english),
               item(TagItemType::License, "CC BY-SA 4.0"),
               new LyricsTagItem(QStringLiteral("So what,\nso what,\nso what."), QString(), english),
               new UserDefinedTextTagItem(QStringLiteral("1959"), QStringLiteral("SESSION")),
               new UserDefinedTextTagItem(QStringLiteral("30th Street Studio"), QStringLiteral("STUDIO")),
               new InvolvedPeopleListTagItem({{InvolvedPerson::Musician, "Paul Chambers", "bass"},
                                              {InvolvedPerson::Musician, "Jimmy Cobb", "drums"},
                                              {InvolvedPerson::Involvement, "Teo Macero", "producer"}})});
    // The overlap with the first file is partial. The comment has the same description but other
    // text, the user-defined text has the same value under another description, and one of the
    // people is shared. Release status, language, country and license are absent, so for these a
    // mixed selection means one value and one gap.
    AudioFile *b =
        g.add(QStringLiteral("/gallery/fields/2.mp3"),
              {item(TagItemType::Genre, "Modal Jazz"), item(TagItemType::MediaType, "CD"),
               item(TagItemType::Rating, 0.25),
               new CommentTagItem(QStringLiteral("Remastered"), QStringLiteral("liner"), english),
               new LyricsTagItem(QStringLiteral("Other words"), QString(), english),
               new UserDefinedTextTagItem(QStringLiteral("1959"), QStringLiteral("DATE")),
               new InvolvedPeopleListTagItem({{InvolvedPerson::Musician, "Paul Chambers", "bass"},
                                              {InvolvedPerson::Musician, "Wynton Kelly", "piano"}})});
    const auto one = [&](int type) { return g.cells({a}, type); };
    const auto mixed = [&](int type) { return g.cells({a, b}, type); };

    const QList<QPair<QString, int>> combos{{QStringLiteral("genre"), TagItemType::Genre},
                                            {QStringLiteral("mediatype"), TagItemType::MediaType},
                                            {QStringLiteral("releasestatus"), TagItemType::ReleaseStatus},
                                            {QStringLiteral("language"), TagItemType::Language},
                                            {QStringLiteral("country"), TagItemType::ReleaseCountry}};
    // Two pictures per field, named for example fieldeditor-genre-one and fieldeditor-genre-mixed,
    // ten in total.
    for (const auto &[name, type] : combos) {
        gallery.save(QStringLiteral("fieldeditor-%1-one").arg(name),
                     editorOver(type, E::SingleValueMode, one(type)));
        gallery.save(QStringLiteral("fieldeditor-%1-mixed").arg(name),
                     editorOver(type, E::SingleValueMode, mixed(type)));
    }
    gallery.save(QStringLiteral("fieldeditor-genre-inline"),
                 editorOver(TagItemType::Genre, E::InlineMode, one(TagItemType::Genre), 200));
    gallery.save(QStringLiteral("fieldeditor-comment-inline"),
                 editorOver(TagItemType::Comment, E::InlineMode, one(TagItemType::Comment), 300));
    gallery.save(QStringLiteral("fieldeditor-comment-one"),
                 editorOver(TagItemType::Comment, E::MultiValueMode, one(TagItemType::Comment)));
    gallery.save(QStringLiteral("fieldeditor-comment-mixed"),
                 editorOver(TagItemType::Comment, E::MultiValueMode, mixed(TagItemType::Comment)));
    gallery.save(QStringLiteral("fieldeditor-license-one"),
                 editorOver(TagItemType::License, E::SingleValueMode, one(TagItemType::License)));
    gallery.save(QStringLiteral("fieldeditor-rating-one"),
                 editorOver(TagItemType::Rating, E::SingleValueMode, one(TagItemType::Rating)));
    gallery.save(QStringLiteral("fieldeditor-rating-mixed"),
                 editorOver(TagItemType::Rating, E::SingleValueMode, mixed(TagItemType::Rating)));
    {
        // The cast reaches the row widgets, so it depends on the rating editor being a
        // LineTagEditorWidget. The click has to precede the picture, which shows the row after its
        // edit button was used.
        auto *editor = qobject_cast<LineTagEditorWidget *>(
            editorOver(TagItemType::Rating, E::SingleValueMode, mixed(TagItemType::Rating)));
        editor->rowWidgets(0)->editButton->click();
        gallery.save(QStringLiteral("fieldeditor-rating-mixed-opened"), editor);
    }
    gallery.save(QStringLiteral("fieldeditor-rating-disabled"),
                 editorOver(TagItemType::Rating, E::SingleValueMode, AudioFileSelection()));
    gallery.save(QStringLiteral("fieldeditor-lyrics-one"),
                 editorOver(TagItemType::Lyrics, E::SingleValueMode, one(TagItemType::Lyrics), 420));
    gallery.save(QStringLiteral("fieldeditor-lyrics-mixed"),
                 editorOver(TagItemType::Lyrics, E::SingleValueMode, mixed(TagItemType::Lyrics), 420));
    {
        auto *editor = qobject_cast<LyricsTagEditorWidget *>(
            editorOver(TagItemType::Lyrics, E::SingleValueMode, mixed(TagItemType::Lyrics), 420));
        // Triggering the command stands in for the user's choice to edit although the two files
        // have different lyrics.
        editor->editCommand()->trigger();
        gallery.save(QStringLiteral("fieldeditor-lyrics-mixed-opened"), editor);
    }
    // The first file has two items of this type, so the multi-value mode has more than one row to
    // show.
    gallery.save(
        QStringLiteral("fieldeditor-userdefinedtext-one"),
        editorOver(TagItemType::UserDefinedText, E::MultiValueMode, one(TagItemType::UserDefinedText), 460));
    gallery.save(QStringLiteral("fieldeditor-userdefinedtext-mixed"),
                 editorOver(TagItemType::UserDefinedText, E::MultiValueMode,
                            mixed(TagItemType::UserDefinedText), 460));
    gallery.save(QStringLiteral("fieldeditor-involvedpeople-one"),
                 editorOver(TagItemType::InvolvedPeopleList, E::SingleValueMode,
                            one(TagItemType::InvolvedPeopleList), 460));
    gallery.save(QStringLiteral("fieldeditor-involvedpeople-mixed"),
                 editorOver(TagItemType::InvolvedPeopleList, E::SingleValueMode,
                            mixed(TagItemType::InvolvedPeopleList), 460));

    // The file information dialog over two real WAVE files and one that cannot be read.
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("mono.wav"));
    const QString second = dir.filePath(QStringLiteral("stereo.wav"));
    if (!writeWave(first, 22050, 1) || !writeWave(second, 44100, 2)) {
        gallery.failures.append(QStringLiteral("cannot write the wave files"));
        return;
    }
    QList<AudioFile *> real;
    for (const QString &path : {first, second}) {
        auto *file = new AudioFile(path);
        // A read that throws must not end the function before the dialogs are drawn; the file is
        // kept in the list either way.
        try {
            file->readTags();
        } catch (...) {
        }
        real.append(file);
    }
    // The files from disk are not inserted into the model; the selection just needs a model to be
    // built on.
    AudioFileSelection oneFile(g.window.model());
    oneFile.insert({real.at(0)}, {ModelDataType(FileProperty::fileName)});
    gallery.save(QStringLiteral("fieldeditor-fileinfo-one"), new FileInfoDialog(oneFile));
    AudioFileSelection both(g.window.model());
    both.insert({real.at(0), real.at(1), a}, {ModelDataType(FileProperty::fileName)});
    gallery.save(QStringLiteral("fieldeditor-fileinfo-several"), new FileInfoDialog(both));
    {
        // A new dialog is made for the second tab, because the previous one has already been given
        // to save().
        auto *dialog = new FileInfoDialog(both);
        dialog->tabs()->setCurrentIndex(1);
        gallery.save(QStringLiteral("fieldeditor-fileinfo-tags"), dialog);
    }
    // These files never entered the window's model, so they are deleted here, after the last
    // dialog that shows them. The two in-memory files went into the model and are left out.
    qDeleteAll(real);
}
