// The naming dialogs and their parts: pattern editors, completion popups, data type pickers,
// the file-system preview, the rename and the copy-and-move dialogs over a few files.

#include <QLocale>
#include <QTest>
#include <QTreeWidget>

#include "app/dialogs/advancedpatterneditorwidget.h"
#include "app/dialogs/copymovedialog.h"
#include "app/dialogs/filepatterneditorwidget.h"
#include "app/dialogs/filesystempreviewwidget.h"
#include "app/dialogs/folderpatterneditorwidget.h"
#include "app/dialogs/modeldatatypelistwidget.h"
#include "app/dialogs/namingtargets.h"
#include "app/dialogs/modeldatatypetreeview.h"
#include "app/dialogs/regexppopup.h"
#include "app/dialogs/renamedialog.h"
#include "app/dialogs/tagscriptpopup.h"
#include "app/model/datatypemodel.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/filesystemoperation.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/operationqueue.h"
#include "app/shell/headlessmainwindow.h"
#include "libgui/icons/icons.h"
#include "libcore/log/exception.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/progress/progressdialog.h"
#include "libcore/text/resourcepackage.h"
#include "libcore/text/textcatalogue.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "tools/gallery/gallerypages.h"

namespace {

// The artist goes into both Artist and AlbumArtist, so a pattern with %albumArtist% gets a value
// from every sample. The file object comes from the path alone and its tag is filled by hand, so
// the path need not exist. The caller receives a bare heap pointer.
AudioFile *sampleFile(const QString &path, const QString &artist, const QString &album, const QString &title,
                      int track)
{
    auto *file = new AudioFile(path);
    auto *tag = new AudioTag;
    tag->addItemValue(TagItemType::Artist, artist);
    tag->addItemValue(TagItemType::AlbumArtist, artist);
    tag->addItemValue(TagItemType::Album, album);
    tag->addItemValue(TagItemType::Title, title);
    tag->addItemValue(TagItemType::TrackNumber, track);
    file->setTag(tag, 0);
    return file;
}

// Each inner list is one level of the path, and its strings are the pieces of that level. For
// example {{"%albumArtist%"}, {"%year%", " - ", "%album%"}} has two levels, the second made of
// three pieces. Flag and levels are stored as given, without a check that they suit each other.
NamingPattern pattern(bool simple, const QList<QStringList> &levels)
{
    NamingPattern result;
    result.isSimple = simple;
    result.levels = levels;
    return result;
}

} // namespace

// Each widget is built on the heap, put into its state and handed to save(), which deletes it
// after the picture, so its pointer must not be used afterwards. The dialogs further down also
// depend on the window's model and selection, so their order matters.
void renderNaming(Gallery &gallery)
{
    // This comes before the first widget because texts, icons and tag item types are set up here.
    // A failure has already been noted in the gallery, so leaving quietly loses nothing.
    if (!mountApplicationPackages(gallery, QStringLiteral("naming pictures")))
        return;

    auto *file = new FilePatternEditorWidget;
    file->setPattern(pattern(true, {{"%trackNumber%", " - ", "%title%"}}));
    gallery.save(QStringLiteral("naming-file-pattern-simple"), file);

    auto *folder = new FolderPatternEditorWidget(true);
    folder->setRootPath(QStringLiteral("/home/user/Music"));
    folder->setPattern(pattern(true, {{"%albumArtist%"}, {"%year%", " - ", "%album%"}}));
    gallery.save(QStringLiteral("naming-folder-pattern-simple"), folder);

    auto *advanced = new FolderPatternEditorWidget(false);
    advanced->setRootPath(QStringLiteral("/home/user/Music"));
    // In these non-simple patterns a level is one script string instead of a list of pieces. The
    // first level takes one letter and makes it a capital: an album artist "The Band" gives "T" as
    // the outermost folder.
    advanced->setPattern(
        pattern(false, {{"$upper($left(%albumArtist%,1))"}, {"%albumArtist%"}, {"%album%"}}));
    gallery.save(QStringLiteral("naming-folder-pattern-advanced"), advanced);

    auto *scriptPopup = new TagScriptPopup(0);
    // The 4 is the length of "%art", so the popup is asked for completions as if the cursor stood
    // behind the last letter typed.
    scriptPopup->updateContentAssist(QStringLiteral("%art"), 4);
    scriptPopup->resize(scriptPopup->sizeHint().width(), 360);
    gallery.save(QStringLiteral("naming-tagscript-popup"), scriptPopup);

    auto *regExpPopup = new RegExpPopup;
    regExpPopup->expandAll();
    regExpPopup->resize(regExpPopup->minimumWidth(), 520);
    gallery.save(QStringLiteral("naming-regexp-popup"), regExpPopup);

    auto *tree =
        new ModelDataTypeTreeView(ModelDataTypeTreeView::Checkable | ModelDataTypeTreeView::MergeModeBoxes,
                                  DataTypeModel::NonTextualItemTypes);
    tree->setDataTypes(dataTypesOfCategories({ModelDataType::CategoryTagItem}));
    // All checks are cleared first, so that the two set below are the only ones in the picture.
    // The types must already be in the model, because the items are looked up by type and used
    // without a null check.
    tree->setAllChecked(false);
    tree->dataTypeModel()
        ->itemFromIndex(tree->dataTypeModel()->indexOf(ModelDataType(0, TagItemType::Artist)))
        ->setCheckState(Qt::Checked);
    tree->dataTypeModel()
        ->itemFromIndex(tree->dataTypeModel()->indexOf(ModelDataType(0, TagItemType::Artwork)))
        ->setCheckState(Qt::Checked);
    tree->resize(520, 420);
    gallery.save(QStringLiteral("naming-datatype-tree"), tree);

    auto *list = new ModelDataTypeListWidget;
    list->setDataTypes({ModelDataType(0, TagItemType::Title), ModelDataType(0, TagItemType::Artist),
                        ModelDataType(0, TagItemType::Album), ModelDataType(1, 1)});
    list->resize(320, 200);
    gallery.save(QStringLiteral("naming-datatype-list"), list);

    auto *preview = new FileSystemPreviewWidget;
    preview->setPaths({"Artist/Album/01 Intro.mp3", "Artist/Album/02 Song.mp3",
                       "Artist/Album/02 Song (2).mp3", "Artist/Album/cover.jpg", "Artist/Album/notes.txt"},
                      QStringLiteral("/home/user/Music"));
    // The colours are set after the paths, and each string repeats an entry of that list exactly,
    // still relative to the root. The two entries for "02 Song" get the same colour and so stand
    // out as a pair.
    preview->setPathColor(QStringLiteral("Artist/Album/02 Song.mp3"), QColor(254, 243, 218));
    preview->setPathColor(QStringLiteral("Artist/Album/02 Song (2).mp3"), QColor(254, 243, 218));
    preview->resize(420, 240);
    gallery.save(QStringLiteral("naming-preview"), preview);

    // The dialogs over files that exist only in memory: nothing touches the disk.
    HeadlessMainWindow window;
    auto *insert = new ModelInsertOperation(AudioFileSelection(window.model()));
    const QString base = QStringLiteral("/nonexistent/gallery/");
    // The second and third file share track number and title, so a pattern of these two fields
    // gives both the same name. The fourth differs in folder, extension, artist and album, which
    // gives the folder patterns a second branch.
    insert->files = {sampleFile(base + "in/track1.mp3", "The Band", "First", "Opening", 1),
                     sampleFile(base + "in/track2.mp3", "The Band", "First", "Second Song", 2),
                     sampleFile(base + "in/track3.mp3", "The Band", "First", "Second Song", 2),
                     sampleFile(base + "other/x.flac", "Someone", "Live", "Encore", 9)};
    // The files enter the model before the selection refers to them. The operation's list is read
    // again on the next line, so this relies on the queue keeping the operation alive after
    // apply().
    window.operationQueue()->apply(insert);
    window.selection()->insert(insert->files, {ModelDataType(1, 1)});

    auto *rename = new RenameDialog;
    rename->patternEditor()->setPattern(pattern(true, {{"%trackNumber%", " - ", "%title%"}}));
    rename->resize(760, 820);
    rename->show();
    // The call goes by name through the meta-object system and, being on the same thread, runs at
    // once, so the preview is up to date before the picture. A renamed method would still compile
    // here and fail only at run time.
    QMetaObject::invokeMethod(rename, "updatePreview");
    gallery.save(QStringLiteral("naming-rename-dialog"), rename);

    // Titles that would hide the file or not fit the file system: shortened and marked.
    auto *longInsert = new ModelInsertOperation(AudioFileSelection(window.model()));
    longInsert->files = {sampleFile(base + "long/a.mp3", "The Band", "Second", "...And Justice for All", 1),
                         sampleFile(base + "long/b.mp3", "The Band", "Second",
                                    QString::fromUtf8("\xC3\xA9t\xC3\xA9 ").repeated(60), 2)};
    window.operationQueue()->apply(longInsert);
    // The selection is copied, because the next steps replace its contents in place. It is put
    // back once save() has deleted the dialog, so the move and copy dialogs below work on the
    // first four files again.
    AudioFileSelection before = *window.selection();
    *window.selection() = AudioFileSelection(window.model());
    window.selection()->insert(longInsert->files, {ModelDataType(1, 1)});
    auto *longNames = new RenameDialog;
    longNames->patternEditor()->setPattern(pattern(false, {{"%title%"}}));
    longNames->resize(760, 820);
    longNames->show();
    QMetaObject::invokeMethod(longNames, "updatePreview");
    gallery.save(QStringLiteral("naming-rename-dialog-long-names"), longNames);
    *window.selection() = before;

    auto *move = new CopyMoveDialog(false);
    move->patternEditor()->setRootPath(QStringLiteral("/nonexistent/gallery/sorted"));
    // With this root the first three files are headed for /nonexistent/gallery/sorted/The
    // Band/First and the fourth for /nonexistent/gallery/sorted/Someone/Live.
    move->patternEditor()->setPattern(pattern(true, {{"%albumArtist%"}, {"%album%"}}));
    move->resize(760, 860);
    move->show();
    QMetaObject::invokeMethod(move, "updatePreview");
    gallery.save(QStringLiteral("naming-move-dialog"), move);

    // A level of the target that is a file: the files meant for it are marked and named.
    auto *blocked = new CopyMoveDialog(false);
    // On Unix /dev/null is a device and can't hold folders, so the blocked level is there without
    // creating anything on disk.
    blocked->patternEditor()->setRootPath(QStringLiteral("/dev/null/sorted"));
    blocked->patternEditor()->setPattern(pattern(true, {{"%albumArtist%"}, {"%album%"}}));
    blocked->resize(760, 860);
    blocked->show();
    QMetaObject::invokeMethod(blocked, "updatePreview");
    gallery.save(QStringLiteral("naming-move-dialog-blocked-target"), blocked);

    auto *copy = new CopyMoveDialog(true);
    // This root is relative, unlike those of the move dialogs above, which start at the top of the
    // file system.
    copy->patternEditor()->setRootPath(QStringLiteral("relative/path"));
    copy->patternEditor()->setPattern(pattern(false, {{"%albumArtist%"}}));
    copy->resize(760, 860);
    copy->show();
    QMetaObject::invokeMethod(copy, "updatePreview");
    gallery.save(QStringLiteral("naming-copy-dialog-invalid-root"), copy);

    // A long move under way, as its progress dialog shows it.
    LinearProgressObject moving;
    moving.setMaximum(1000);
    // 312 of 1000 puts the bar at 31.2 percent. Value and text are set before the dialog is built
    // on the object.
    moving.setValue(312);
    moving.setStatusText(fillPlaceholders(
        upperCaseFirst(textForId(FsWorkingTextId)),
        {QStringLiteral("/home/user/Music/Various Artists/Summer Hits of the Eighties/07 Sunshine on a Rainy Day.mp3")}));
    auto *progress = new ProgressDialog(&moving);
    // qWait keeps the event loop running, which the dialog's delayed showing needs; a plain sleep
    // would block it. The progress object lives on the stack and outlasts the dialog, which save()
    // deletes.
    QTest::qWait(150); // it shows itself after 100 ms
    gallery.save(QStringLiteral("naming-move-progress"), progress);

    // The targets of a preview or a run being looked up on a slow share.
    LinearProgressObject looking;
    looking.setMaximum(1000);
    looking.setValue(640);
    looking.setStatusText(upperCaseFirst(textForId(NamingTargets::LookingAtTargetsTextId)));
    auto *lookingProgress = new ProgressDialog(&looking);
    QTest::qWait(150);
    gallery.save(QStringLiteral("naming-targets-progress"), lookingProgress);
}
