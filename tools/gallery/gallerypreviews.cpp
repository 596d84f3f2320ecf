// The previews of pending tag and artwork updates with new, changed, removed and unchanged
// values, and the update set dialogs and editors that choose what such an update may change.

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>
#include <QStandardItem>

#include "app/dialogs/artworktaggingpreviewwidget.h"
#include "app/dialogs/modeldatatypetreeview.h"
#include "app/dialogs/taggingpreviewtablewidget.h"
#include "app/dialogs/taggingpreviewwidget.h"
#include "app/identification/updateset.h"
#include "app/model/datatypemodel.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelupdateoperation.h"
#include "app/settings/updatesetlistsettingeditorwidget.h"
#include "app/settings/updatesetselectorwidget.h"
#include "app/tageditors/updatesetconfigdialog.h"
#include "app/tageditors/updateseteditordialog.h"
#include "libcore/image/codedimage.h"
#include "libcore/settings/settingsstore.h"
#include "libgui/tables/exttablewidget.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "tools/gallery/gallerypages.h"

namespace {

// The same constant picks the cells of an operation, finds the column in the preview and fills the
// update sets, so these places cannot drift apart.
const ModelDataType Genre(ModelDataType::CategoryTagItem, TagItemType::Genre);
const ModelDataType Artwork(ModelDataType::CategoryTagItem, TagItemType::Artwork);

// Builds a file with a single tag at index 0, the index artworkChange() reads back through
// tags().value(0). The values are added in the order given, and the parent takes ownership of the
// file.
AudioFile *previewFile(const QString &path, const QList<QPair<int, QString>> &values, QObject *parent)
{
    auto *file = new AudioFile(path, parent);
    auto *tag = new AudioTag;
    for (const auto &[type, value] : values)
        tag->addItemValue(type, value);
    file->setTag(tag, 0);
    return file;
}

// Replaces every item of the type: clearing first keeps an old value from staying beside the new
// one. An empty value stops after the clearing, which is how tagChange() takes a field away.
void setValue(AudioTag *tag, int type, const QString &value)
{
    tag->removeItems(type);
    if (!value.isEmpty())
        tag->addItemValue(type, value);
}

// A cover in one colour with its size written on it.
ArtworkTagItem *cover(const QColor &color, int size, int pictureType = ArtworkTagItem::FrontCover)
{
    QImage image(size, size, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so the fill has to come before the text is drawn.
    image.fill(color);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(size));
    // Painting is finished here, before the image is passed on, and not only when the painter goes
    // out of scope.
    painter.end();
    return new ArtworkTagItem(CodedImage(image, QStringLiteral("PNG")), pictureType, QString());
}

// Four files of an album: the update gives one a new genre, changes another's, removes a
// third's and leaves the fourth alone; it also names the composer of one.
ModelUpdateOperation *tagChange(QObject *owner)
{
    const QString album = QStringLiteral("/home/user/Music/Quiet Rooms/");
    QList<AudioFile *> files{previewFile(album + QStringLiteral("01 Morning.mp3"),
                                         {{TagItemType::Title, "Morning"},
                                          {TagItemType::Artist, "Ada Lind"},
                                          {TagItemType::Album, "Quiet Rooms"},
                                          {TagItemType::TrackNumber, "1"}},
                                         owner),
                             previewFile(album + QStringLiteral("02 Noon.mp3"),
                                         {{TagItemType::Title, "Noon"},
                                          {TagItemType::Artist, "Ada Lind"},
                                          {TagItemType::Album, "Quiet Rooms"},
                                          {TagItemType::TrackNumber, "2"},
                                          {TagItemType::Genre, "Pop"}},
                                         owner),
                             previewFile(album + QStringLiteral("03 Evening.mp3"),
                                         {{TagItemType::Title, "Evening"},
                                          {TagItemType::Artist, "Ada Lind"},
                                          {TagItemType::Album, "Quiet Rooms"},
                                          {TagItemType::TrackNumber, "3"},
                                          {TagItemType::Genre, "Noise"}},
                                         owner),
                             previewFile(album + QStringLiteral("04 Night.mp3"),
                                         {{TagItemType::Title, "Night"},
                                          {TagItemType::Artist, "Ada Lind"},
                                          {TagItemType::Album, "Quiet Rooms"},
                                          {TagItemType::TrackNumber, "4"},
                                          {TagItemType::Genre, "Ambient"}},
                                         owner)};
    AudioFileSelection cells;
    // Only the genre cells are selected. The composer written to the second file below lies
    // outside this selection.
    cells.insert(files, {Genre});
    auto *operation = new ModelUpdateOperation(cells, owner);
    // The edits go to the operation's working tags and not to the tags built above. "01 Morning"
    // had no genre and gains "Ambient"; "02 Noon" goes from "Pop" to "Ambient".
    setValue(operation->workingTag(files.at(0)), TagItemType::Genre, QStringLiteral("Ambient"));
    setValue(operation->workingTag(files.at(1)), TagItemType::Genre, QStringLiteral("Ambient"));
    setValue(operation->workingTag(files.at(1)), TagItemType::Composer, QStringLiteral("Ada Lind"));
    // The empty string makes setValue() only remove, so "Noise" goes and nothing replaces it.
    setValue(operation->workingTag(files.at(2)), TagItemType::Genre, QString());
    // This file already has the genre "Ambient". Its tag joins the operation as it is, giving the
    // preview a row without a difference.
    operation->cloneTag(files.at(3));
    return operation;
}

// A new front cover for every file: one had a smaller one, one two covers, one none; one
// file gets a back cover too.
ModelUpdateOperation *artworkChange(QObject *owner)
{
    const QString album = QStringLiteral("/home/user/Music/Quiet Rooms/");
    QList<AudioFile *> files;
    // The file name doubles as the title, so the titles here end in ".mp3".
    for (const QString &name : {QStringLiteral("01 Morning.mp3"), QStringLiteral("02 Noon.mp3"),
                                QStringLiteral("03 Evening.mp3"), QStringLiteral("04 Night.mp3")})
        files.append(previewFile(album + name, {{TagItemType::Title, name}}, owner));
    // The old covers are 24 or 28 pixels wide and the new ones 30. As cover() writes the size on
    // the picture, old and new can be told apart in the preview. The third file gets no old cover.
    files.at(0)->tags().value(0)->addItem(cover(QColor(90, 90, 160), 24));
    files.at(1)->tags().value(0)->addItem(cover(QColor(60, 140, 90), 28));
    files.at(1)->tags().value(0)->addItem(cover(QColor(150, 80, 60), 28));
    files.at(3)->tags().value(0)->addItem(cover(QColor(120, 120, 120), 28));
    AudioFileSelection cells;
    cells.insert(files, {Artwork});
    auto *operation = new ModelUpdateOperation(cells, owner);
    // Stops before the fourth file, which keeps its grey cover. Removing all artwork first clears
    // both covers of the second file, so each of the three ends up with one new front cover. A
    // separate item is made for each tag.
    for (int i = 0; i < 3; ++i) {
        AudioTag *working = operation->workingTag(files.at(i));
        working->removeItems(TagItemType::Artwork);
        working->addItem(cover(QColor(200, 120, 40), 30));
    }
    // Has to follow the loop, whose removeItems() on the same working tag would take this picture
    // out again. The 4 replaces cover()'s default type, so the file holds two new pictures of
    // different types.
    operation->workingTag(files.at(2))->addItem(cover(QColor(40, 120, 200), 30, 4));
    operation->cloneTag(files.at(3));
    return operation;
}

void storeSampleSets()
{
    // The guard counts the stored sets and does not look at their names: two sets of whatever name
    // are enough to skip the samples. This keeps a second call from saving them again.
    if (UpdateSet::all().size() > 1)
        return;
    UpdateSet names;
    names.name = QStringLiteral("Names and numbers");
    names.dataTypes = {{ModelDataType(ModelDataType::CategoryTagItem, TagItemType::Title), 1},
                       {ModelDataType(ModelDataType::CategoryTagItem, TagItemType::TrackNumber), 1},
                       {ModelDataType(ModelDataType::CategoryTagItem, TagItemType::Artist), 3}};
    names.save();
    UpdateSet pictures;
    pictures.name = QStringLiteral("Covers only");
    pictures.dataTypes = {{Artwork, 4}};
    pictures.save();
}

} // namespace

// Each widget is built once and taken through its states in order, so every picture starts from
// what the clicks before it left. The last picture of a widget goes through save(), after which
// its pointer must not be used.
void renderPreviews(Gallery &gallery)
{
    if (!mountApplicationPackages(gallery, QStringLiteral("preview pictures")))
        return;
    // Fills in the colour only when the setting is empty, so a value that is already there wins.
    if (SettingsStore::value(QStringLiteral("colors/modified")).isEmpty())
        SettingsStore::setValue(QStringLiteral("colors/modified"), QStringLiteral("#ffcdd2"));
    // Must run before UpdateSet::all() is read below and before the widgets that offer stored sets
    // are built.
    storeSampleSets();
    // Parent of the files and operations of both previews. It lives until the function returns, so
    // they outlast the preview widgets, which save() has deleted by then.
    QObject owner;

    auto *preview = new TaggingPreviewWidget;
    preview->setOperation(tagChange(&owner));
    preview->resize(1200, 420);
    // The genre column and the composer after it, the fields that change.
    ExtTableWidget *table = preview->tableWidget()->table;
    // The +1 turns an index among the preview's fields into a column of the table. If genre were
    // at index 5, it would be table column 6 and the view would start at column 3.
    const int genreColumn = int(preview->previewColumns().indexOf(Genre)) + 1;
    const int firstShown = genreColumn - 3;
    // The unit of the scroll bar depends on the scroll mode: columns when scrolling per item,
    // pixels otherwise. The column number is therefore translated into its pixel position in the
    // second case.
    table->horizontalScrollBar()->setValue(table->horizontalScrollMode() == QAbstractItemView::ScrollPerItem
                                               ? firstShown
                                               : table->horizontalHeader()->sectionPosition(firstShown));
    gallery.snap(QStringLiteral("preview-tags-new"), preview);
    // click() acts like the user's click and emits clicked(), so handlers tied to that signal run
    // too.
    preview->tableWidget()->showOldButton->click();
    gallery.snap(QStringLiteral("preview-tags-current"), preview);
    // Goes back to the new values first; otherwise the custom set would be pictured over the
    // current ones.
    preview->tableWidget()->showNewButton->click();
    preview->selector()->customRadioButton()->click();
    gallery.save(QStringLiteral("preview-tags-custom-set"), preview);

    auto *artwork = new ArtworkTaggingPreviewWidget;
    artwork->setOperation(artworkChange(&owner));
    artwork->resize(900, 300);
    gallery.snap(QStringLiteral("preview-artwork-replace"), artwork);
    artwork->modeButton(4)->click();
    gallery.snap(QStringLiteral("preview-artwork-add"), artwork);
    // Changes the mode set for the picture before and also switches the table to the old values,
    // so this picture differs from the last in two ways.
    artwork->modeButton(3)->click();
    artwork->tableWidget()->showOldButton->click();
    gallery.save(QStringLiteral("preview-artwork-keep-current"), artwork);

    // A local copy of the second stored set. The dialog is given its address, so the copy must
    // outlive the dialog, which save() deletes before this function ends. With fewer than two
    // sets, value() yields a default one.
    UpdateSet edited = UpdateSet::all().value(1);
    auto *editor = new UpdateSetEditorDialog(&edited);
    editor->resize(640, 720);
    gallery.save(QStringLiteral("updateset-editor"), editor);
    // A set with nothing filled in, to bring up the editor's invalid state.
    UpdateSet empty;
    auto *invalid = new UpdateSetEditorDialog(&empty);
    invalid->resize(640, 720);
    gallery.save(QStringLiteral("updateset-editor-invalid"), invalid);
    auto *config = new UpdateSetConfigDialog;
    config->resize(560, 380);
    gallery.save(QStringLiteral("updateset-config"), config);

    auto *selector = new UpdateSetSelectorWidget(ModelDataTypeTreeView::MergeModeBoxes,
                                                 DataTypeModel::NonTextualItemTypes);
    selector->setDataTypes(
        {Genre, Artwork, ModelDataType(ModelDataType::CategoryTagItem, TagItemType::Title)});
    selector->resize(420, 360);
    gallery.snap(QStringLiteral("updateset-selector-stored"), selector);
    // The stored choice is pictured before this click, as the selector starts out; the custom
    // choice is made before everything is selected.
    selector->customRadioButton()->click();
    selector->onSelectAllButtonClicked();
    gallery.save(QStringLiteral("updateset-selector-custom"), selector);
}
