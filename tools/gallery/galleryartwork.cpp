/*
 * Draws the gallery's pictures of the artwork editor and of the converter, resize and storage
 * dialogs, using sample files made in memory. Files enter the model of one headless window through
 * add(), and editor() then opens an artwork editor on a chosen few of them. Which files are chosen
 * together decides what a picture shows: one image, several, differing ones, a damaged one or
 * none. Dialogs are built on an editor that has to outlive them, so those editors are deleted only
 * at the end. Packages must be mounted and tag editors registered before the first editor is asked
 * for.
 */
#include <QImage>
#include <QPainter>
#include <QRadioButton>

#include "app/artwork/artworkconverterdialog.h"
#include "app/artwork/artworkresizedialog.h"
#include "app/artwork/artworkstoragedialog.h"
#include "libgui/edits/extlineedit.h"
#include "app/artwork/artworktageditorwidget.h"
#include "app/model/audiofilemodel.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/operationqueue.h"
#include "app/shell/headlessmainwindow.h"
#include "app/tageditors/tageditorregistration.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "tools/gallery/gallerypages.h"

namespace {

// A plain picture with an ellipse and a diagonal, coded in the given format. The quality of -1
// leaves the choice to the encoder.
CodedImage cover(int width, int height, QColor color, const char *format, int quality = -1)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 4));
    // Starting at a quarter and half as large, the ellipse sits in the middle and follows the
    // picture's proportions: for 600 by 300 it is 300 by 150, placed at 150, 75.
    painter.drawEllipse(QRect(width / 4, height / 4, width / 2, height / 2));
    painter.drawLine(0, height - 1, width - 1, 0);
    return CodedImage(image, QLatin1String(format), quality);
}

struct GalleryArtwork {
    HeadlessMainWindow window;
    QList<AudioFile *> files;

    // Wraps the items in one tag and inserts the file through the operation queue, the way the
    // program itself changes its model. An empty list gives a file with a tag but no artwork.
    AudioFile *add(const QList<ArtworkTagItem *> &items, const char *suffix = "mp3")
    {
        // The number comes from the files added so far, so paths stay distinct: the first file is
        // 1.mp3, and the m4a file added after five others is 6.m4a.
        auto *file = new AudioFile(
            QStringLiteral("/gallery/artwork/%1.%2").arg(files.size() + 1).arg(QLatin1String(suffix)));
        auto *tag = new AudioTag;
        for (ArtworkTagItem *item : items)
            tag->addItem(item);
        file->setTag(tag, TagType::Combined);
        auto *insert = new ModelInsertOperation(AudioFileSelection(window.model()));
        insert->files = {file};
        window.operationQueue()->apply(insert);
        // Appended last, as the length of this list numbers the next file.
        files.append(file);
        return file;
    }

    // The editor has no parent, so the caller must hand it on or delete it. The row counts from 0.
    ArtworkTagEditorWidget *editor(const QList<AudioFile *> &of, int mode, int row = 0)
    {
        // The cast holds because the type asked for is Artwork; it relies on registerTagEditors()
        // having run.
        auto *editor = static_cast<ArtworkTagEditorWidget *>(
            TagEditorWidget::createEditor(TagItemType::Artwork, mode, nullptr));
        AudioFileSelection selection(window.model());
        selection.insert(of, {ModelDataType(TagItemType::Artwork)});
        editor->setSelection(selection);
        // Steps forward as the user would, after the selection has supplied the images: a row of 1
        // means one step, to the second image.
        for (int i = 0; i < row; ++i)
            editor->onShowNextArtwork();
        // Sized only now, when the editor has its content.
        editor->resize(editor->sizeHint());
        return editor;
    }
};

} // namespace

void renderArtwork(Gallery &gallery)
{
    if (!mountApplicationPackages(gallery, QStringLiteral("artwork")))
        return;
    registerTagEditors();

    GalleryArtwork g;
    // Used by both a and b, so the two begin with identical image bytes and differ in description
    // and in number of images.
    const CodedImage front = cover(500, 500, QColor(120, 30, 40), "JPEG", 85);
    AudioFile *a =
        g.add({new ArtworkTagItem(front, 3, QStringLiteral("front")),
               new ArtworkTagItem(cover(600, 300, QColor(30, 60, 120), "PNG"), 4, QStringLiteral("back")),
               new ArtworkTagItem(cover(300, 300, QColor(40, 110, 60), "PNG"), 5, QString())});
    AudioFile *b = g.add({new ArtworkTagItem(front, 3, QStringLiteral("front cover"))});
    // The first bytes of a JPEG only: a damaged picture.
    AudioFile *c = g.add({new ArtworkTagItem(CodedImage(front.bytes().left(80)), 0, QStringLiteral("damaged"))});
    // An empty tag, for the editor with nothing to show.
    AudioFile *none = g.add({});

    gallery.save(QStringLiteral("artwork-dock-one-image"), g.editor({a}, TagEditorWidget::DockMode));
    gallery.save(QStringLiteral("artwork-dock-second-of-three"), g.editor({a}, TagEditorWidget::DockMode, 1));
    gallery.save(QStringLiteral("artwork-dock-mixed"), g.editor({a, b, c}, TagEditorWidget::DockMode));
    gallery.save(QStringLiteral("artwork-dock-damaged"), g.editor({c}, TagEditorWidget::DockMode));
    gallery.save(QStringLiteral("artwork-dock-none"), g.editor({none}, TagEditorWidget::DockMode));
    // A picture of more pixels than the image reader decodes whole, decoded at the size shown.
    QImage poster(6000, 6000, QImage::Format_RGB888);
    // A new QImage holds undefined pixels until it is filled. This one has 36 million of them, 108
    // MB at three bytes each, but a single colour compresses to a small PNG.
    poster.fill(Qt::black);
    AudioFile *large = g.add({new ArtworkTagItem(CodedImage(poster, QStringLiteral("PNG")), 3, QString())});
    gallery.save(QStringLiteral("artwork-dock-too-many-pixels"),
                 g.editor({large}, TagEditorWidget::DockMode));
    gallery.save(QStringLiteral("artwork-editor-details"), g.editor({a, b}, TagEditorWidget::MultiValueMode));
    gallery.save(QStringLiteral("artwork-editor-details-mixed"),
                 g.editor({a, b, c}, TagEditorWidget::MultiValueMode));

    // The damaged c is among these files, so the dialogs built on this editor meet differing
    // images.
    ArtworkTagEditorWidget *owner = g.editor({a, b, c}, TagEditorWidget::DockMode);
    gallery.save(QStringLiteral("artwork-converter-dialog"), new ArtworkConverterDialog(owner));
    gallery.save(QStringLiteral("artwork-resize-dialog"), new ArtworkResizeDialog(owner));
    auto *relative = new ArtworkResizeDialog(owner);
    // Clicked rather than set, so that whatever follows the button reacts as it does for a user.
    relative->relativeButton->click();
    gallery.save(QStringLiteral("artwork-resize-dialog-percent"), relative);
    auto *storage = new ArtworkStorageDialog(owner);
    storage->fileButton->click();
    gallery.save(QStringLiteral("artwork-storage-dialog"), storage);
    // Both files start with the same JPEG, which gives the dialogs a common format to show, unlike
    // the mixed selection above.
    ArtworkTagEditorWidget *same = g.editor({a, b}, TagEditorWidget::DockMode);
    gallery.save(QStringLiteral("artwork-converter-dialog-jpeg"), new ArtworkConverterDialog(same));
    auto *sameStorage = new ArtworkStorageDialog(same);
    sameStorage->fileButton->click();
    gallery.save(QStringLiteral("artwork-storage-dialog-path"), sameStorage);
    auto *outside = new ArtworkStorageDialog(same);
    outside->fileButton->click();
    // A path that leaves the folder of the audio file.
    outside->pathEdit->setText(QStringLiteral("../cover.jpg"));
    gallery.save(QStringLiteral("artwork-storage-dialog-outside"), outside);
    // Files whose tags cannot link an image file, named before OK.
    AudioFile *m4a = g.add({new ArtworkTagItem(front, 3, QString())}, "m4a");
    AudioFile *wma = g.add({new ArtworkTagItem(front, 3, QString())}, "wma");
    // The mp3 file is taken along so that the selection mixes files that can link an image with
    // two that cannot.
    ArtworkTagEditorWidget *formats = g.editor({a, m4a, wma}, TagEditorWidget::DockMode);
    auto *unlinkable = new ArtworkStorageDialog(formats);
    unlinkable->fileButton->click();
    unlinkable->pathEdit->setText(QStringLiteral("cover"));
    gallery.save(QStringLiteral("artwork-storage-dialog-unlinkable"), unlinkable);
    // Deleted after the last dialog built on them has been saved.
    delete owner;
    delete same;
    delete formats;
}
