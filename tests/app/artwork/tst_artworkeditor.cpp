/*
 * Drives the artwork editor, its dialogs and its clipboard, drop and save paths against real MP3
 * files, and one WMA file, written to a temporary set of folders. A test builds an ArtworkFiles
 * fixture, asks it for an editor over some of its files, triggers an action and compares the tags
 * through describeFile(), which turns pictures into short strings. The fixture connects its
 * editors to the operation queue of its window, so a finished edit reaches the tags as an undoable
 * step. Handlers for modal dialogs are set up before the action that opens the dialog, because
 * trigger() comes back after the dialog has closed. Clipboard, settings and the progress delay
 * belong to the whole process, so tests set what they need and put back what would disturb others.
 */
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QMessageBox>
#include <QToolButton>
#include <QUrl>

#include "app/artwork/artworkconverterdialog.h"
#include "app/artwork/artworkdetailswidget.h"
#include "app/artwork/artworkresizedialog.h"
#include "app/artwork/artworkstoragedialog.h"
#include "app/artwork/artworktageditorwidget.h"
#include "app/artwork/artworktextids.h"
#include "app/commands/autotagger.h"
#include "app/dbtagger/dbtaggerwizard.h"
#include "app/dialogs/support_dialogs.h"
#include "app/model/audiofileloading.h"
#include "app/model/extmimedata.h"
#include "app/model/mimedataentry.h"
#include "app/model/variantmimedataentry.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/settings/settingsdialog.h"
#include "app/shell/application.h"
#include "app/shell/tageditordockwidget.h"
#include "app/tageditors/support_tageditors.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/widgets/taskwidget.h"
#include <QToolBar>
#include <QGroupBox>
#include <QCheckBox>
#include "app/artwork/artworklabel.h"
#include "app/operations/operation.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/numbers/extspinbox.h"
#include "libgui/numbers/sliderselector.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libcore/log/bufferedlogger.h"
#include "libgui/logviews/logmessagewidget.h"
#include "libgui/progress/progressdialog.h"
#include "shared/support_filedialog.h"
#include "shared/support_modal.h"
#include "shared/support_pictures.h"
#include "shared/support_skip.h"
#include "shared/support_tools.h"

namespace {

// A picture with some detail, so that encoders have something to lose.
QImage pattern(int width, int height, QColor color)
{
    // RGB32 has no alpha channel, so the same picture can be written as JPEG and as PNG without a
    // question of transparency.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawLine(0, 0, width - 1, height - 1);
    painter.drawEllipse(QRect(width / 4, height / 4, width / 2, height / 2));
    return image;
}

// The picture is encoded on the first call and kept, so later calls hand out the same bytes. Tests
// count on that: a/one.mp3 and a/two.mp3 must hold equal images for the editor to see one common
// picture. The 85 is the quality that the details widget and the converter later show.
CodedImage jpegCover()
{
    static const CodedImage image(pattern(300, 200, Qt::darkRed), QStringLiteral("JPEG"), 85);
    return image;
}

// PNG of 200 x 100, so format, size and bytes all differ from jpegCover(); a test that mixes the
// two up fails on the description string.
CodedImage pngBack()
{
    static const CodedImage image(pattern(200, 100, Qt::darkBlue), QStringLiteral("PNG"));
    return image;
}

// Drawing and encoding 16 million pixels is slow, and the fixture asks for this picture each time
// it is built, so the result is kept in a static.
CodedImage bigLeaflet()
{
    static const CodedImage image(pattern(4000, 4000, Qt::darkGreen), QStringLiteral("PNG"));
    return image;
}

// A JPEG's start without its first marker: the bytes are there, the picture and its format
// are not.
CodedImage damaged()
{
    // Skips the first 2 bytes and takes the 60 after them. The result is not empty, yet its width
    // stays at 0 or below, which describe() reports as "damaged".
    return CodedImage(jpegCover().bytes().mid(2, 60));
}

QString describe(const TagItem *item)
{
    const auto *artwork = static_cast<const ArtworkTagItem *>(item);
    const CodedImage &image = artwork->image();
    QString text = QStringLiteral("%1/%2/").arg(artwork->pictureType).arg(artwork->description);
    // Covers both a picture that cannot be read and a link whose file is gone: neither has a
    // width.
    if (image.width <= 0)
        text += QStringLiteral("damaged");
    else
        text += QStringLiteral("%1x%2/%3").arg(image.width).arg(image.height).arg(image.format.toUpper());
    if (!artwork->linkedFile().isEmpty())
        text += QStringLiteral("@") + artwork->linkedFile();
    return text;
}

// Keeps the order of the tag, so comparing two lists also checks the order of the pictures. A file
// without a combined tag gives an empty list, the same as a tag without artwork.
QStringList describeFile(AudioFile *file)
{
    QStringList result;
    if (const AudioTag *tag = file->combinedTag()) {
        for (const TagItem *item : tag->items(TagItemType::Artwork))
            result.append(describe(item));
    }
    return result;
}

// A file that cannot be opened gives an empty array, so a comparison with expected picture bytes
// fails on a missing file instead of needing a check of its own.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Three real MP3 files with pictures, saved to disk: a/one.mp3 holds a JPEG front cover and
// a PNG back cover, a/two.mp3 the same front cover, b/three.mp3 a damaged picture and a
// 4000 x 4000 leaflet page.
struct ArtworkFiles {
    ArtworkFiles()
    {
        // The member loaded is built before this body runs, so initTestCase() has made the same
        // two calls earlier for the first fixture.
        initTagEditorTests();
        loadDialogTestPackages();
        // A save stamps the time otherwise, and no two saves would give the same bytes.
        SettingsStore::setOption(QStringLiteral("tagging"), QStringLiteral("updateTaggingDate"), false);
        one = add(QStringLiteral("a/one.mp3"),
                  {new ArtworkTagItem(jpegCover(), 3, QStringLiteral("cover")),
                   new ArtworkTagItem(pngBack(), 4, QStringLiteral("back"))});
        two = add(QStringLiteral("a/two.mp3"), {new ArtworkTagItem(jpegCover(), 3, QStringLiteral("cover"))});
        three = add(QStringLiteral("b/three.mp3"),
                    {new ArtworkTagItem(damaged(), 0, QStringLiteral("bad")),
                     new ArtworkTagItem(bigLeaflet(), 5, QStringLiteral("leaflet"))});
        // save() and bytes() work on this list. Files that a test adds later with add() are not in
        // it unless the test puts them there, as the WMA test does.
        files = {one, two, three};
    }

    // Makes a file below the fixture's folder with its base name as title, then adds the pictures
    // in the order given, which becomes their row order in the editor. The file is not appended to
    // files, so save() leaves it out.
    AudioFile *add(const QString &name, const QList<ArtworkTagItem *> &items)
    {
        AudioFile *file = loaded.add(name, {{TagItemType::Title, QFileInfo(name).baseName()}});
        for (ArtworkTagItem *item : items)
            file->combinedTag()->addItem(item);
        return file;
    }

    // False when the save fails; tests wrap it in QVERIFY because later checks read the files from
    // disk.
    bool save() const { return saveAudioFiles(files, false); }

    // Returns the whole content of each file in the order of files, so index 0 is one, 1 is two
    // and 2 is three as long as the list is unchanged.
    QList<QByteArray> bytes() const
    {
        QList<QByteArray> result;
        for (AudioFile *file : files)
            result.append(contents(file->filePath()));
        return result;
    }

    // Selects the artwork cell of each given file, as a user would in the table; an empty list
    // gives an empty selection, which the download test uses.
    AudioFileSelection cells(const QList<AudioFile *> &selected) const
    {
        AudioFileSelection selection(loaded.window.model());
        for (AudioFile *file : selected)
            selection.insertCell(file, ModelDataType(0, TagItemType::Artwork));
        return selection;
    }

    // An editor over the files that applies every finished edit as the artwork dock does.
    ArtworkTagEditorWidget *editor(const QList<AudioFile *> &selected, int mode = TagEditorWidget::DockMode)
    {
        // The cast holds because the editor is asked for by the type Artwork. It gets no parent,
        // so the fixture keeps it in editors and deletes it.
        auto *editor = static_cast<ArtworkTagEditorWidget *>(
            TagEditorWidget::createEditor(TagItemType::Artwork, mode, nullptr));
        editors.append(editor);
        editor->setSelection(cells(selected));
        // The queue pointer is captured by value in the connection below. It belongs to the window
        // inside loaded, which outlives the editors.
        OperationQueue *queue = loaded.window.operationQueue();
        QObject::connect(editor, &TagEditorWidget::editingFinished,
                         [queue](TagEditorWidget *finished) { applyDockEdit(finished, queue); });
        return editor;
    }

    // The editors go first, in the destructor body; the members, with the window and its queue,
    // are destroyed after it. In the other order the editors would still refer to a model that is
    // gone.
    ~ArtworkFiles() { qDeleteAll(editors); }

    LoadedFiles loaded;
    AudioFile *one = nullptr;
    AudioFile *two = nullptr;
    AudioFile *three = nullptr;
    QList<AudioFile *> files;
    // Owns the editors. A test may hold several over the same files at once, and the pointers it
    // got from editor() stay valid until the fixture ends.
    QList<ArtworkTagEditorWidget *> editors;
};

// Null when the modal is of another type. Callers test the result with QVERIFY, which inside a
// lambda records the failure and leaves just the lambda, not the test function.
template<class T>
T *modalAs(QWidget *modal)
{
    return qobject_cast<T *>(modal);
}

// Creates the folders on the way and writes the bytes unchanged, so it serves for files that hold
// no picture as well. It returns the path so that the call can stand as the argument of
// answerNextFileDialog().
QString writeImageFile(const QString &path, const CodedImage &image)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(image.bytes());
    return path;
}

} // namespace

// Qt Test calls the private slots in the order declared; a slot ending in _data fills the table
// for the slot of the same name, which then runs once per row. Each run builds its own fixture, so
// rows do not see the edits of others.
class TestArtworkEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void rowStates();
    void commands_data();
    void commands();
    void unloadedArtworkStays();
    void exportWritesStoredBytes();
    void largePicturesAreKept();
    void largePicturePastedAsData();
    void mimeData_data();
    void mimeData();
    void drop();
    void importedPictureAtCurrentRow();
    void copyKeepsWholeItem();
    void converterChoices();
    void resizeSizes_data();
    void resizeSizes();
    void resizeNeverBelowOnePixel();
    void toolNamesWhatItCannotDo();
    void canceledToolChangesNothing();
    void storage_data();
    void storage();
    void storageKeepsEachFile();
    void storageButtonsStayPut();
    void commandsThatChangeNothing();
    void linkedFilesOnSave();
    void download_data();
    void download();
};

// Runs once before the tests, so that the first fixture finds the tag editors and packages ready
// while its members are still being built.
void TestArtworkEditor::initTestCase()
{
    initTagEditorTests();
    loadDialogTestPackages();
}

// Goes through selections that give mixed, common, partly missing and absent pictures, and checks
// for each what the row state says and which widgets and actions follow from it.
void TestArtworkEditor::rowStates()
{
    ArtworkFiles f;
    ArtworkTagEditorWidget *editor = f.editor(f.files);
    // As many rows as the longest list of pictures: the files have 2, 1 and 2, so the editor has
    // two rows and a/two.mp3 has a gap in the second.
    QCOMPARE(editor->rows().size(), 2);
    QCOMPARE(editor->currentRow(), 0);
    // Row 0: two JPEGs and a damaged picture: the image is mixed, the type too.
    const ArtworkRowState &row0 = editor->rows().at(0);
    QVERIFY(!row0.uniform.at(ArtworkProperty::Image));
    QVERIFY(!row0.uniform.at(ArtworkProperty::PictureType));
    // The descriptions on this row are "cover", "cover" and "bad".
    QVERIFY(!row0.uniform.at(ArtworkProperty::Description));
    QCOMPARE(editor->imageStack->currentWidget(), qobject_cast<QWidget *>(editor->mixedLabel));
    // Export, copy, cut and show need one picture to work on, which a mixed row does not give.
    // Remove, resize, convert and relocate treat the files one by one and stay enabled.
    QVERIFY(!editor->exportAction->isEnabled());
    QVERIFY(!editor->copyAction->isEnabled());
    QVERIFY(!editor->cutAction->isEnabled());
    QVERIFY(!editor->showImageAction->isEnabled());
    QVERIFY(editor->removeAction->isEnabled());
    QVERIFY(editor->resizeAction->isEnabled());
    QVERIFY(editor->convertAction->isEnabled());
    QVERIFY(editor->relocateAction->isEnabled());
    // isVisible() of an action is its own property and does not depend on a window being shown.
    // Widgets here are asked with isHidden() instead, because a child of a window not yet shown is
    // never visible, even when nobody has hidden it.
    QVERIFY(editor->infoAction->isVisible());
    QVERIFY(!editor->positionLabel->isHidden());
    // The label counts from 1 while currentRow() counts from 0.
    QCOMPARE(editor->positionLabel->text(), upperCaseFirst(QStringLiteral("artwork 1 of 2")));
    QVERIFY(!editor->previousButton->isEnabled());

    // Row 1: two.mp3 has no picture there, so it adds nothing to type and description, but
    // its missing image makes the image mixed.
    editor->nextButton->click();
    QCOMPARE(editor->currentRow(), 1);
    const ArtworkRowState &row1 = editor->rows().at(1);
    QVERIFY(!row1.uniform.at(ArtworkProperty::Image));
    QVERIFY(!row1.uniform.at(ArtworkProperty::PictureType)); // 4 and 5
    // Both pictures lie in the tags, so the common value is an empty path. Uniform with an empty
    // value and not uniform are different states.
    QVERIFY(row1.uniform.at(ArtworkProperty::LinkedFile));
    QCOMPARE(row1.values.at(ArtworkProperty::LinkedFile).toString(), QString());
    // The back cover and the leaflet are both PNG and the missing picture has no say, so a common
    // format remains. Their widths, 200 and 4000, differ.
    QCOMPARE(row1.values.at(ArtworkProperty::Format).toString(), QStringLiteral("PNG"));
    QVERIFY(!row1.uniform.at(ArtworkProperty::Width));

    // Two files with the same front cover: one common image, shown in the caption.
    ArtworkTagEditorWidget *pair = f.editor({f.one, f.two});
    // The stack returns a QWidget pointer and QCOMPARE wants equal types, so the label is cast to
    // QWidget by way of its QLabel base.
    QCOMPARE(pair->imageStack->currentWidget(),
             static_cast<QWidget *>(static_cast<QLabel *>(pair->artworkLabel)));
    QVERIFY(pair->exportAction->isEnabled());
    // The size in the caption is that of the encoded bytes, not of the decoded picture.
    QCOMPARE(pair->captionLabel->text(),
             QStringLiteral("JPEG, 300 x 200, ") + formatByteSize(jpegCover().bytes().size()));

    // The details beside the image (multi-value mode): the description is common, the
    // quality shown as recorded.
    ArtworkTagEditorWidget *dialogEditor = f.editor({f.one, f.two}, TagEditorWidget::MultiValueMode);
    ArtworkDetailsWidget *details = dialogEditor->detailsWidget;
    QVERIFY(details);
    QCOMPARE(details->descriptionEdit->text(), QStringLiteral("cover"));
    // Edit buttons are for values that differ between files; with a common description the field
    // can be typed into at once.
    QVERIFY(details->descriptionEditButton->isHidden());
    QCOMPARE(details->qualityLabel->text(), QStringLiteral("85 %"));
    // Without a linked file the label shows the text for a picture inside the tag, not an empty
    // line.
    QCOMPARE(details->linkedFileLabel->text(), upperCaseFirst(textForId(ArtworkInTagTextId)));
    // The details stand beside the image in this mode, so the action that opens them in a dialog
    // is hidden.
    QVERIFY(!dialogEditor->infoAction->isVisible());

    // Mixed descriptions: the edit button makes them common (empty), undo mixed again.
    ArtworkTagEditorWidget *mixed = f.editor({f.one, f.three}, TagEditorWidget::MultiValueMode);
    // Row 0 holds "cover" in one.mp3 and "bad" in three.mp3, so the description starts out mixed
    // and its field disabled.
    details = mixed->detailsWidget;
    QVERIFY(!details->descriptionEdit->isEnabled());
    QVERIFY(!details->descriptionEditButton->isHidden());
    QVERIFY(details->descriptionUndoButton->isHidden());
    details->descriptionEditButton->click();
    QVERIFY(details->descriptionEdit->isEnabled());
    QCOMPARE(details->descriptionEdit->text(), QString());
    QVERIFY(!details->descriptionUndoButton->isHidden());
    details->descriptionUndoButton->click();
    QVERIFY(!details->descriptionEdit->isEnabled());
    // Undo must reach the row state too, not just the widgets; otherwise an empty description
    // would be written to both files on the next edit.
    QVERIFY(!mixed->rows().at(0).uniform.at(ArtworkProperty::Description));
    // The types are 3 and 0. Making them common needs some first value, and the combo box starts
    // at front cover.
    details->typeEditButton->click();
    QCOMPARE(details->typeCombo->currentData().toInt(), int(ArtworkTagItem::FrontCover));

    // No artwork at all: in the dock the tasks replace the tool bar and the image.
    AudioFile *bare = f.add(QStringLiteral("c/bare.mp3"), {});
    ArtworkTagEditorWidget *empty = f.editor({bare});
    // With no row there is no current one, which reads as -1. Code that asks for the current row
    // state has to expect this case.
    QCOMPARE(empty->currentRow(), -1);
    QVERIFY(empty->toolBar->isHidden());
    QVERIFY(empty->imageStack->isHidden());
    QVERIFY(!empty->taskWidget->isHidden());
    // Outside the dock the image area stays even when it is empty, and the tasks stay hidden.
    ArtworkTagEditorWidget *single = f.editor({bare}, TagEditorWidget::SingleValueMode);
    QVERIFY(!single->imageStack->isHidden());
    QVERIFY(single->taskWidget->isHidden());
}

// Each row names a command and the pictures that one.mp3, two.mp3 and three.mp3 must hold after
// it, in the notation of describe().
void TestArtworkEditor::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("one");
    QTest::addColumn<QStringList>("two");
    QTest::addColumn<QStringList>("three");

    const QString cover = QStringLiteral("3/cover/300x200/JPEG");
    const QString back = QStringLiteral("4/back/200x100/PNG");
    const QString bad = QStringLiteral("0/bad/damaged");
    const QString leaflet = QStringLiteral("5/leaflet/4000x4000/PNG");
    // A picture that comes from outside has type 3 and no description, hence the two slashes.
    const QString u1 = QStringLiteral("3//64x64/PNG");
    // Row 2 is index 1. The file two.mp3 has nothing there and must come out unchanged.
    QTest::newRow("remove row 2") << "remove" << QStringList{cover} << QStringList{cover} << QStringList{bad};
    // The pictures change places in one.mp3 and three.mp3; two.mp3 has a single picture and
    // nothing to move.
    QTest::newRow("reorder row 2 to 1")
        << "reorder" << QStringList{back, cover} << QStringList{cover} << QStringList{leaflet, bad};
    // Type and description survive a change of format, and the damaged picture of three.mp3 stays
    // as it was.
    QTest::newRow("convert row 1 to PNG")
        << "convert" << QStringList{QStringLiteral("3/cover/300x200/PNG"), back}
        << QStringList{QStringLiteral("3/cover/300x200/PNG")} << QStringList{bad, leaflet};
    // Half of 200 x 100 is 100 x 50, and half of 4000 x 4000 is 2000 x 2000; the formats stay.
    QTest::newRow("resize row 2 to 50 %")
        << "resize" << QStringList{cover, QStringLiteral("4/back/100x50/PNG")} << QStringList{cover}
        << QStringList{bad, QStringLiteral("5/leaflet/2000x2000/PNG")};
    // At the current row, front covers in their order, the same row in every file.
    const QString u2 = QStringLiteral("3//32x16/JPEG");
    QTest::newRow("paste two file URLs") << "paste" << QStringList{u1, u2, cover, back}
                                         << QStringList{u1, u2, cover} << QStringList{u1, u2, bad, leaflet};
    // The description is set on the damaged picture as well, since it does not need the image to
    // be readable.
    QTest::newRow("common description")
        << "details" << QStringList{QStringLiteral("3/same/300x200/JPEG"), back}
        << QStringList{QStringLiteral("3/same/300x200/JPEG")}
        << QStringList{QStringLiteral("0/same/damaged"), leaflet};
    // The file two.mp3 ends with no picture at all. The file three.mp3 is not in the selection for
    // this row and keeps both of its own.
    QTest::newRow("cut row 1 of two")
        << "cut" << QStringList{back} << QStringList{} << QStringList{bad, leaflet};
}

// Runs one command through the user's way in, with dialogs where it has them, then checks the
// tags, the files after a save, and the files after undo and another save.
void TestArtworkEditor::commands()
{
    QFETCH(QString, command);
    QFETCH(QStringList, one);
    QFETCH(QStringList, two);
    QFETCH(QStringList, three);

    ArtworkFiles f;
    // The first save sets the bytes that the end of the test compares with. Without it the disk
    // would hold the state from before the pictures were added.
    QVERIFY(f.save());
    const QList<QStringList> before{describeFile(f.one), describeFile(f.two), describeFile(f.three)};
    const QList<QByteArray> saved = f.bytes();
    OperationQueue *queue = f.loaded.window.operationQueue();
    // Kept as a pointer to tell later whether the command put a new step on the queue. Null is a
    // valid value here and compares just as well.
    const Operation *lastStep = queue->undoOperation();

    // Cut needs one common image: only the two files with the same front cover.
    ArtworkTagEditorWidget *editor =
        f.editor(command == QLatin1String("cut") ? QList<AudioFile *>{f.one, f.two} : f.files);
    // A command has to report once. Two signals would mean two undo steps for one action, and the
    // single undo() further down would not bring the old state back.
    QSignalSpy finished(editor, &TagEditorWidget::editingFinished);
    if (command == QLatin1String("remove")) {
        editor->nextButton->click();
        editor->removeAction->trigger();
    } else if (command == QLatin1String("reorder")) {
        editor->nextButton->click();
        // The handler has to wait in place before trigger(), which runs the dialog and returns
        // after it is closed.
        whenModalShown([](QWidget *modal) {
            auto *input = modalAs<QInputDialog>(modal);
            QVERIFY(input);
            // The highest place offered is the number of rows. Places count from 1, so entering 1
            // moves the second row to the front.
            QCOMPARE(input->intMaximum(), 2);
            input->setIntValue(1);
            input->accept();
        });
        editor->reorderAction->trigger();
    } else if (command == QLatin1String("convert")) {
        // The damaged picture cannot be converted: the report names its file.
        QString report;
        whenModalShown([&report](QWidget *modal) {
            auto *dialog = modalAs<ArtworkConverterDialog>(modal);
            QVERIFY(dialog);
            // Picks the format by its label, because the number of format buttons depends on the
            // image plug-ins installed.
            for (QRadioButton *button : dialog->formatButtons) {
                if (button->text() == QLatin1String("PNG"))
                    button->click();
            }
            onNextModal([&report](QWidget *next) {
                // This handler is set up while the converter is still open, as the report appears
                // during the click on its accept button. It answers false to a modal that is not
                // the visible log dialog, a progress dialog for example, and true once it has
                // closed the report.
                auto *log = qobject_cast<LogMessageDialog *>(next);
                if (!log || !log->isVisible())
                    return false;
                report = log->messageWidget->summaryText();
                log->accept();
                return true;
            });
            QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
        });
        editor->convertAction->trigger();
        // The count is 1: the two JPEG covers convert, the damaged picture of three.mp3 does not.
        QCOMPARE(report, QStringLiteral("1 picture could not be changed and stays as it was"));
    } else if (command == QLatin1String("resize")) {
        editor->nextButton->click();
        whenModalShown([](QWidget *modal) {
            auto *dialog = modalAs<ArtworkResizeDialog>(modal);
            QVERIFY(dialog);
            dialog->relativeButton->click();
            // One percentage serves both sides, so the height has no input of its own in relative
            // mode.
            QVERIFY(dialog->heightInput->isHidden());
            // Selecting the present value first lets the typed digits replace it instead of being
            // added to it.
            dialog->widthInput->selectAll();
            QTest::keyClicks(dialog->widthInput, QStringLiteral("50"));
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        editor->resizeAction->trigger();
    } else if (command == QLatin1String("paste")) {
        const QString u1 = writeImageFile(f.loaded.path(QStringLiteral("in/u1.png")),
                                          CodedImage(pattern(64, 64, Qt::yellow), QStringLiteral("PNG")));
        const QString u2 = writeImageFile(f.loaded.path(QStringLiteral("in/u2.jpg")),
                                          CodedImage(pattern(32, 16, Qt::cyan), QStringLiteral("JPEG")));
        // The clipboard takes over the mime data, so it needs no parent and is not deleted here.
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(u1), QUrl::fromLocalFile(u2)});
        QApplication::clipboard()->setMimeData(data);
        QVERIFY(editor->pasteAction->isEnabled());
        editor->pasteAction->trigger();
        // Both pictures went in at row 0 and the current row stays there, so the first of them is
        // the one shown.
        QCOMPARE(editor->currentRow(), 0);
    } else if (command == QLatin1String("details")) {
        whenModalShown([](QWidget *modal) {
            // The details sit inside a dialog whose type the test does not name, so the widget is
            // looked up among its children.
            auto *details = modal->findChild<ArtworkDetailsWidget *>();
            QVERIFY(details);
            // The descriptions are mixed and the field is disabled; without this click the typed
            // letters would go nowhere.
            QTest::mouseClick(details->descriptionEditButton, Qt::LeftButton);
            QTest::keyClicks(details->descriptionEdit, QStringLiteral("same"));
            QTest::keyClick(modal, Qt::Key_Return);
        });
        editor->infoAction->trigger();
    } else if (command == QLatin1String("cut")) {
        editor->cutAction->trigger();
        // The cut picture must be usable for a paste, not just gone from the files.
        QVERIFY(ArtworkTagEditorWidget::canDecodeArtwork(QApplication::clipboard()->mimeData()));
    }
    QCOMPARE(finished.size(), 1);
    // Together with the single signal this shows that the edit went through the queue and not
    // straight into the tags.
    QVERIFY(queue->undoOperation() != lastStep);
    QCOMPARE(describeFile(f.one), one);
    QCOMPARE(describeFile(f.two), two);
    QCOMPARE(describeFile(f.three), three);

    // Saved, only the changed files change on disk; undone and saved, every byte is back.
    QVERIFY(f.save());
    const QList<QByteArray> changed = f.bytes();
    const QList<QStringList> after{one, two, three};
    // The two comparisons must agree for each file. After "convert", for instance, the list of
    // three.mp3 is as before, so its bytes must be equal too, while one.mp3 and two.mp3 must
    // differ on disk.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(changed.at(i) == saved.at(i), after.at(i) == before.at(i));
    // One call must take back the whole command over the files it changed.
    queue->undo();
    QCOMPARE(describeFile(f.one), before.at(0));
    QCOMPARE(describeFile(f.two), before.at(1));
    QCOMPARE(describeFile(f.three), before.at(2));
    QVERIFY(f.save());
    // Holds just because the fixture turns off the tagging date; with it, a second save could
    // differ in its time stamp.
    QVERIFY(f.bytes() == saved);
}

void TestArtworkEditor::unloadedArtworkStays()
{
    // A picture linked to a file that is gone loads without bytes; editing nothing, or
    // another row, leaves it in the tag.
    ArtworkFiles f;
    // The link is relative and the audio path beside it gives the folder it is resolved against,
    // here a/. The file two.mp3 lies in that folder as well, so the item fits there.
    auto *missing = new ArtworkTagItem(f.loaded.path(QStringLiteral("a/one.mp3")), QStringLiteral("gone.jpg"),
                                       3, QStringLiteral("lost"));
    QVERIFY(missing->image().isEmpty());
    // Becomes the second picture of two.mp3, on the same row as the back cover of one.mp3.
    f.two->combinedTag()->addItem(missing);
    ArtworkTagEditorWidget *editor = f.editor({f.one, f.two});
    // Loading a selection with a picture that has no bytes must not count as an edit, or the next
    // save would write the gap into the tag.
    QVERIFY(!editor->isModified());
    editor->nextButton->click();
    // Row 2: one.mp3's back cover and two.mp3's unloaded link; removing it is a change.
    QVERIFY(!editor->isModified());
    // Removal works by row and does not need the bytes, so the unloaded link goes from two.mp3
    // along with the back cover of one.mp3.
    editor->removeAction->trigger();
    QCOMPARE(describeFile(f.two), QStringList{QStringLiteral("3/cover/300x200/JPEG")});
    QCOMPARE(describeFile(f.one), QStringList{QStringLiteral("3/cover/300x200/JPEG")});

    // Converting the row of the unloaded link leaves it too.
    ArtworkFiles g;
    // A clone, so that the tags of the two fixtures do not share one item.
    g.two->combinedTag()->addItem(missing->clone());
    ArtworkTagEditorWidget *other = g.editor({g.one, g.two});
    other->nextButton->click();
    whenModalShown([](QWidget *modal) {
        auto *dialog = modalAs<ArtworkConverterDialog>(modal);
        QVERIFY(dialog);
        dialog->formatButtons.first()->click(); // JPEG
        dialog->accept();
    });
    other->convertAction->trigger();
    // The link, its description and its type are still there. describe() says "damaged" because an
    // image without bytes has no width.
    QCOMPARE(
        describeFile(g.two),
        (QStringList{QStringLiteral("3/cover/300x200/JPEG"), QStringLiteral("3/lost/damaged@gone.jpg")}));
    // The other file on the row is converted all the same: one picture that cannot be read does
    // not stop the rest.
    QCOMPARE(describeFile(g.one).last(), QStringLiteral("4/back/200x100/JPEG"));
}

// Checks that export copies the encoded bytes as they are and adds no undo step, then that a
// read-only target is refused with a message.
void TestArtworkEditor::exportWritesStoredBytes()
{
    ArtworkFiles f;
    ArtworkTagEditorWidget *editor = f.editor({f.one, f.two});
    const QString target = f.loaded.path(QStringLiteral("exported.jpg"));
    whenModalShown([target](QWidget *modal) {
        auto *dialog = modalAs<QFileDialog>(modal);
        QVERIFY(dialog);
        typePathIntoFileDialog(dialog, target);
        // QFileDialog::accept() is protected, so it is called by name through the meta-object
        // system.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const Operation *lastStep = f.loaded.window.operationQueue()->undoOperation();
    editor->exportAction->trigger();
    // Equal bytes rule out a decode and encode on the way, which would change a JPEG.
    QCOMPARE(contents(target), jpegCover().bytes());
    QCOMPARE(f.loaded.window.operationQueue()->undoOperation(), lastStep);

    // Over a read-only file: named as read-only, left as it was and read-only.
    const QString readOnly = f.loaded.path(QStringLiteral("cover.jpg"));
    // The file in the way holds other bytes than the picture to be exported, so a replacement
    // would show in the content.
    writeImageFile(readOnly, pngBack());
    // Reading for owner, group and others, with no write bit set.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(readOnly, mode));
    // The file dialog's question whether to replace it: Yes.
    onNextModal([](QWidget *modal) {
        // The handler looks for a message box with a Yes button and lets other modals pass, since
        // the file dialog itself is modal too.
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box || !box->button(QMessageBox::Yes))
            return false;
        box->button(QMessageBox::Yes)->click();
        return true;
    });
    answerNextFileDialog(readOnly);
    QString report;
    onNextModal([&report](QWidget *modal) {
        auto *log = qobject_cast<LogMessageDialog *>(modal);
        if (!log || !log->isVisible())
            return false;
        report = log->messageWidget->summaryText();
        log->accept();
        return true;
    });
    editor->exportAction->trigger();
    QCOMPARE(report,
             QStringLiteral("%1 is read-only: it was not replaced").arg(QDir::toNativeSeparators(readOnly)));
    QCOMPARE(contents(readOnly), pngBack().bytes());
    // QFile also reports what the current user may do, in flags of their own. They were not part
    // of the mode set above and are masked out before comparing.
    QCOMPARE(QFile::permissions(readOnly) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), mode);
}

// Pictures of more pixels than can be decoded whole: added as they are, shown decoded at the
// size shown; a picture that cannot be shown is said to be so; saved byte for byte.
void TestArtworkEditor::largePicturesAreKept()
{
    ArtworkFiles f;
    ArtworkTagEditorWidget *editor = f.editor({f.two});
    // 7200 x 7200 is 51.84 million pixels.
    const QByteArray scan = testpictures::greyJpeg(7200, 7200);
    answerNextFileDialog(writeImageFile(f.loaded.path(QStringLiteral("in/scan.jpg")), CodedImage(scan)));
    editor->importAction->trigger();
    // An import goes in at the current row, which is 0, so the newest picture is first and earlier
    // ones move down.
    QCOMPARE(describeFile(f.two).first(), QStringLiteral("3//7200x7200/JPEG"));
    QCOMPARE(editor->imageStack->currentWidget(),
             static_cast<QWidget *>(static_cast<QLabel *>(editor->artworkLabel)));
    QVERIFY(!editor->artworkLabel->pixmap().isNull());
    // The pixmap is bounded by the label, so what is held for display depends on the widget and
    // not on the size of the picture.
    QVERIFY(editor->artworkLabel->pixmap().width() <= editor->artworkLabel->width());
    QVERIFY(editor->captionLabel->text().startsWith(QStringLiteral("JPEG, 7200 x 7200")));

    // 9128 x 9128 is about 83.3 million pixels, in PNG this time, so both formats are taken
    // through the reduced display.
    const QByteArray poster = testpictures::blackPng(9128, 9128);
    answerNextFileDialog(writeImageFile(f.loaded.path(QStringLiteral("in/poster.png")), CodedImage(poster)));
    editor->importAction->trigger();
    QCOMPARE(describeFile(f.two).first(), QStringLiteral("3//9128x9128/PNG"));
    QVERIFY(!editor->artworkLabel->pixmap().isNull());
    QVERIFY(editor->artworkLabel->pixmap().width() <= editor->artworkLabel->width());

    // A picture whose size is known but whose pixels do not decode (a damaged PNG block): said.
    QByteArray damaged = testpictures::blackPng(64, 48);
    // IDAT takes 4 bytes, so offset 6 from its start is the third byte of the compressed data. The
    // XOR is sure to change it. Width and height stand in the header block before it and remain
    // readable, which is why the next check still finds 64x48.
    damaged[damaged.indexOf("IDAT") + 6] = char(damaged.at(damaged.indexOf("IDAT") + 6) ^ 0x55);
    answerNextFileDialog(writeImageFile(f.loaded.path(QStringLiteral("in/damaged.png")), CodedImage(damaged)));
    editor->importAction->trigger();
    QCOMPARE(describeFile(f.two).first(), QStringLiteral("3//64x48/PNG"));
    // A label that kept the poster's pixmap would show the wrong picture for this row, so the
    // pixmap has to be gone when the message is there.
    QVERIFY(editor->artworkLabel->pixmap().isNull());
    QCOMPARE(editor->artworkLabel->text(), QStringLiteral("This picture cannot be shown: it cannot be decoded"));

    QVERIFY(f.save());
    // Read back through a new AudioFile, so the comparison is with the file on disk and not with
    // items still in memory.
    AudioFile read(f.two->filePath());
    read.readTags();
    const QList<TagItem *> pictures = read.combinedTag()->items(TagItemType::Artwork);
    // Three imports and the original cover, newest first: damaged, poster, scan, cover.
    QCOMPARE(pictures.size(), 4);
    QCOMPARE(static_cast<const ArtworkTagItem *>(pictures.at(0))->image().bytes(), damaged);
    QCOMPARE(static_cast<const ArtworkTagItem *>(pictures.at(1))->image().bytes(), poster);
    QCOMPARE(static_cast<const ArtworkTagItem *>(pictures.at(2))->image().bytes(), scan);
}

// A scan of more pixels than the image reader decodes at once, on the clipboard as JPEG data
// as an image viewer copies it: pasted into the editor and into a cell of the table it is
// kept byte for byte, as an import keeps it. Data that no reader can read is refused aloud.
void TestArtworkEditor::largePicturePastedAsData()
{
    ArtworkFiles f;
    ArtworkTagEditorWidget *editor = f.editor({f.two});
    const QByteArray scan = testpictures::greyJpeg(7200, 7200);
    auto *data = new QMimeData;
    // A tiny PNG is offered first and the scan as JPEG after it. The result of 7200x7200 shows
    // that the JPEG is chosen in spite of that order.
    data->setData(QStringLiteral("image/png"), testpictures::blackPng(16, 16));
    data->setData(QStringLiteral("image/jpeg"), scan);
    QApplication::clipboard()->setMimeData(data);
    // Word of a changed clipboard may arrive through the event loop, so the check is repeated
    // while events are handled.
    QTRY_VERIFY(editor->pasteAction->isEnabled());
    editor->pasteAction->trigger();
    QCOMPARE(describeFile(f.two).first(), QStringLiteral("3//7200x7200/JPEG"));

    // The second way in, as a paste into table cells takes it: the clipboard is wrapped in cell
    // data and asked for artwork items. The owner is the parent for what is made.
    QObject owner;
    const ExtMimeData *cells = clipboardMimeData(&owner);
    QVERIFY(cells && cells->entry());
    const QList<TagItem *> made = cells->entry()->createTagItems(TagItemType::Artwork, &owner);
    QCOMPARE(made.size(), 1);
    QCOMPARE(static_cast<const ArtworkTagItem *>(made.first())->image().bytes(), scan);

    QVERIFY(f.save());
    AudioFile read(f.two->filePath());
    read.readTags();
    const QList<TagItem *> pictures = read.combinedTag()->items(TagItemType::Artwork);
    QVERIFY(!pictures.isEmpty());
    QCOMPARE(static_cast<const ArtworkTagItem *>(pictures.first())->image().bytes(), scan);

    auto *junk = new QMimeData;
    // The type promises a JPEG and the content is not one, so the refusal has to come from trying
    // to read the bytes.
    junk->setData(QStringLiteral("image/jpeg"), QByteArray("not a picture"));
    QApplication::clipboard()->setMimeData(junk);
    QString said;
    onNextModal([&said](QWidget *modal) {
        auto *log = qobject_cast<LogMessageDialog *>(modal);
        if (!log)
            return false;
        said = log->messageWidget->summaryText();
        log->accept();
        return true;
    });
    // Taken just before the paste, so that the message and the unchanged tag are checked against
    // the same attempt.
    const QStringList before = describeFile(f.two);
    editor->pasteAction->trigger();
    QTRY_COMPARE(said, upperCaseFirst(textForId(ArtworkPictureUnreadableTextId)));
    QCOMPARE(describeFile(f.two), before);
}

// The column decodes is the answer of canDecodeArtwork() and items is what
// artworkItemsFromMimeData() really makes. The two can disagree, as in the row with bytes of no
// picture.
void TestArtworkEditor::mimeData_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QStringList>("items");

    // A bare image without encoded bytes has to be encoded by the editor, and comes out as JPEG.
    QTest::newRow("image data") << "image" << true << QStringList{QStringLiteral("3//40x30/JPEG")};
    // The bytes as the source encoded them, JPEG first where it offers a conversion beside.
    QTest::newRow("JPEG and PNG bytes") << "bytes" << true << QStringList{QStringLiteral("3//48x32/JPEG")};
    // The offer is judged by its type and says yes; no item comes out once the bytes are read.
    QTest::newRow("bytes of no picture") << "junk bytes" << true << QStringList{};
    QTest::newRow("file URLs") << "urls" << true
                               << QStringList{QStringLiteral("3//64x64/PNG"), QStringLiteral("3//20x10/PNG")};
    QTest::newRow("both: the files win")
        << "both" << true << QStringList{QStringLiteral("3//64x64/PNG"), QStringLiteral("3//20x10/PNG")};
    QTest::newRow("URL of a text file") << "text url" << false << QStringList{};
    QTest::newRow("plain text") << "text" << false << QStringList{};
    // A single copied image arrives with its stored encoding, and here without a description.
    QTest::newRow("one copied image")
        << "ext image" << true << QStringList{QStringLiteral("3//300x200/JPEG")};
    // Two pictures side by side are a block of cells and not one artwork, so the editor does not
    // take them.
    QTest::newRow("several cells") << "ext grid" << false << QStringList{};
}

void TestArtworkEditor::mimeData()
{
    QFETCH(QString, content);
    QFETCH(bool, decodes);
    QFETCH(QStringList, items);

    ArtworkFiles f;
    const QString png = writeImageFile(f.loaded.path(QStringLiteral("in/one.png")),
                                       CodedImage(pattern(64, 64, Qt::yellow), QStringLiteral("PNG")));
    // The suffix is in capitals on purpose: picture files must be recognised whatever the case of
    // their suffix.
    const QString png2 = writeImageFile(f.loaded.path(QStringLiteral("in/two.PNG")),
                                        CodedImage(pattern(20, 10, Qt::cyan), QStringLiteral("PNG")));
    const QString text = f.loaded.path(QStringLiteral("in/notes.txt"));
    writeImageFile(text, CodedImage(QByteArray("not a picture")));

    // Parent of the mime data and of the items made from it, so they are deleted together when the
    // test row ends.
    QObject owner;
    QMimeData *data = nullptr;
    if (content.startsWith(QLatin1String("ext"))) {
        // Null unless the row asks for the grid; the branch below then makes a single image entry
        // instead.
        auto *entry = content == QLatin1String("ext grid") ? new MimeDataEntry(1, 2) : nullptr;
        if (entry) {
            entry->setEntry(0, new VariantMimeDataEntry(QVariant::fromValue(jpegCover()), ImageFormat));
            entry->setEntry(1, new VariantMimeDataEntry(QVariant::fromValue(pngBack()), ImageFormat));
        } else {
            entry = new VariantMimeDataEntry(QVariant::fromValue(jpegCover()), ImageFormat);
        }
        data = new ExtMimeData(entry, &owner);
    } else {
        data = new QMimeData;
        data->setParent(&owner);
        // The row "both" passes this condition and the next, so image data and file URLs are on
        // offer together. The sizes tell which was used: 40x30 for the image, 64x64 and 20x10 for
        // the files.
        if (content == QLatin1String("image") || content == QLatin1String("both"))
            data->setImageData(pattern(40, 30, Qt::magenta));
        if (content == QLatin1String("urls") || content == QLatin1String("both"))
            data->setUrls({QUrl::fromLocalFile(png), QUrl::fromLocalFile(png2)});
        if (content == QLatin1String("text url"))
            data->setUrls({QUrl::fromLocalFile(text)});
        if (content == QLatin1String("text"))
            data->setText(QStringLiteral("cover"));
        if (content == QLatin1String("bytes")) {
            // The sizes differ between the formats, so the expected 48x32 can come from the JPEG
            // alone.
            data->setData(QStringLiteral("image/png"), CodedImage(pattern(20, 10, Qt::cyan), QStringLiteral("PNG")).bytes());
            data->setData(QStringLiteral("image/jpeg"),
                          CodedImage(pattern(48, 32, Qt::cyan), QStringLiteral("JPEG")).bytes());
        }
        if (content == QLatin1String("junk bytes"))
            data->setData(QStringLiteral("image/jpeg"), QByteArray("not a picture"));
    }
    QCOMPARE(ArtworkTagEditorWidget::canDecodeArtwork(data), decodes);
    QStringList described;
    for (const ArtworkTagItem *item : ArtworkTagEditorWidget::artworkItemsFromMimeData(data, &owner))
        described.append(describe(item));
    QCOMPARE(described, items);
}

// Sends the drag and drop events straight to the editor, so no real drag by the window system is
// needed.
void TestArtworkEditor::drop()
{
    ArtworkFiles f;
    ArtworkTagEditorWidget *editor = f.editor({f.one, f.two});
    // Gives the editor an extent that holds the point (10, 10) used by the events.
    editor->resize(400, 400);
    // The events keep a pointer to the data and do not own it, so it has to live longer than they
    // do.
    QMimeData data;
    data.setImageData(pattern(40, 30, Qt::magenta));
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    QVERIFY(enter.isAccepted());
    // The editor takes copies. A source that offers nothing but a move is refused, since accepting
    // could make it delete its own data.
    QDragEnterEvent moveOnly(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &moveOnly);
    QVERIFY(!moveOnly.isAccepted());
    QSignalSpy finished(editor, &TagEditorWidget::editingFinished);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &dropped);
    QCOMPARE(finished.size(), 1);
    // The dropped image is put in front of the cover at row 0 of both files and counts as a single
    // edit.
    QCOMPARE(describeFile(f.two),
             (QStringList{QStringLiteral("3//40x30/JPEG"), QStringLiteral("3/cover/300x200/JPEG")}));
    QCOMPARE(editor->currentRow(), 0);

    // A drop that decodes to nothing changes nothing.
    QMimeData empty;
    empty.setText(QStringLiteral("words"));
    QDropEvent nothing(at, Qt::CopyAction, &empty, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &nothing);
    // Still 1: the second drop adds no signal.
    QCOMPARE(finished.size(), 1);
}

// A WMA file as another program tagged it, one front cover; the user imports a picture in the
// dock. It comes at the current row as a front cover, shown at once, and is the first picture
// of the saved file.
void TestArtworkEditor::importedPictureAtCurrentRow()
{
    const QString python = QStringLiteral("/usr/bin/python3");
    // The search for ffmpeg comes first, so Python is started just when that tool is there.
    if (!hasTool(QStringLiteral("ffmpeg")) || !run(python, {"-c", "import mutagen.asf"}))
        MELO_SKIP_TOOL("ffmpeg or python3-mutagen is not installed (scripts/setup installs them)");
    ArtworkFiles f;
    const QString path = f.loaded.path(QStringLiteral("w/song.wma"));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // A sine tone of 0.3 seconds, enough for a valid WMA file that can hold tags.
    QVERIFY(run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=0.3", "-c:a", "wmav2", path}));
    // Builds the WM/Picture value by hand: one byte for the type (3), the length of the image in 4
    // little-endian bytes, MIME type and description in UTF-16 each ended by a null, then the
    // image. The image travels as hexadecimal text because an argument cannot carry null bytes.
    QVERIFY(run(python,
                {"-c",
                 "import sys, struct\n"
                 "from mutagen.asf import ASF, ASFByteArrayAttribute\n"
                 "image = bytes.fromhex(sys.argv[2])\n"
                 "f = ASF(sys.argv[1])\n"
                 "f.tags['WM/Picture'] = [ASFByteArrayAttribute(b'\\x03' + struct.pack('<I', len(image))"
                 " + 'image/jpeg\\0'.encode('utf-16-le') + 'cover\\0'.encode('utf-16-le') + image)]\n"
                 "f.save()\n",
                 path, QString::fromLatin1(jpegCover().bytes().toHex())}));
    auto *wma = new AudioFile(path);
    wma->readTags();
    // The file was not made by the fixture, so it has to enter the model through the queue before
    // its cell can be selected.
    auto *insert = new ModelInsertOperation(AudioFileSelection(f.loaded.window.model()));
    insert->files = {wma};
    f.loaded.window.operationQueue()->apply(insert);
    // Replaces the fixture's list, so save() further down writes the WMA file and leaves the MP3
    // files alone.
    f.files = {wma};

    ArtworkTagEditorWidget *editor = f.editor({wma});
    QSignalSpy finished(editor, &TagEditorWidget::editingFinished);
    const CodedImage imported(pattern(64, 64, Qt::yellow), QStringLiteral("PNG"));
    answerNextFileDialog(writeImageFile(f.loaded.path(QStringLiteral("in/new.png")), imported));
    editor->importAction->trigger();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(editor->currentRow(), 0);
    QCOMPARE(editor->positionLabel->text(), upperCaseFirst(QStringLiteral("artwork 1 of 2")));
    QCOMPARE(editor->imageStack->currentWidget(),
             static_cast<QWidget *>(static_cast<QLabel *>(editor->artworkLabel)));
    // Compares the whole coded image in the row state, so the editor holds the imported picture
    // itself and not a version encoded again.
    QCOMPARE(editor->currentRowState()->values.at(ArtworkProperty::Image).value<CodedImage>(), imported);
    const QStringList pictures{QStringLiteral("3//64x64/PNG"), QStringLiteral("3/cover/300x200/JPEG")};
    QCOMPARE(describeFile(wma), pictures);

    QVERIFY(f.save());
    QByteArray out;
    // Lets another reader list the pictures. The script prints the first byte of each value, which
    // is the type, so two front covers give "3 3".
    QVERIFY(run(python,
                {"-c",
                 "import sys\n"
                 "from mutagen.asf import ASF\n"
                 "print(' '.join(str(bytes(v.value)[0]) for v in ASF(sys.argv[1]).tags['WM/Picture']))\n",
                 path},
                &out));
    QCOMPARE(out.trimmed(), QByteArray("3 3"));

    // Files with different numbers of pictures: the same row in each, shown as one picture.
    ArtworkFiles g;
    ArtworkTagEditorWidget *both = g.editor({g.one, g.two});
    // On index 1 one.mp3 has its back cover and two.mp3 has nothing; in both the new picture must
    // land on that index.
    both->nextButton->click();
    QCOMPARE(both->currentRow(), 1);
    // The picture file belongs to the first fixture, which is still alive, so its folder still
    // exists.
    answerNextFileDialog(f.loaded.path(QStringLiteral("in/new.png")));
    both->importAction->trigger();
    QCOMPARE(both->currentRow(), 1);
    // Before the import the row was mixed, because two.mp3 had a gap there.
    QVERIFY(both->currentRowState()->uniform.at(ArtworkProperty::Image));
    QCOMPARE(describeFile(g.one).at(1), QStringLiteral("3//64x64/PNG"));
    QCOMPARE(describeFile(g.two).at(1), QStringLiteral("3//64x64/PNG"));
}

void TestArtworkEditor::copyKeepsWholeItem()
{
    // Every property common: the whole item travels; descriptions differ: only the image.
    ArtworkFiles f;
    ArtworkTagEditorWidget *editor = f.editor({f.one, f.two});
    editor->copyAction->trigger();
    // Takes ownership of the items decoded below, so both lists can be dropped without deleting.
    QObject owner;
    QList<ArtworkTagItem *> items =
        ArtworkTagEditorWidget::artworkItemsFromMimeData(QApplication::clipboard()->mimeData(), &owner);
    QCOMPARE(items.size(), 1);
    QCOMPARE(describe(items.first()), QStringLiteral("3/cover/300x200/JPEG"));

    // Changes the tag item directly, past the editor and the queue. The editor made above has read
    // its rows already, so a new one is needed to see the difference.
    auto *other = static_cast<ArtworkTagItem *>(f.two->combinedTag()->item(TagItemType::Artwork));
    other->description = QStringLiteral("other");
    ArtworkTagEditorWidget *mixed = f.editor({f.one, f.two});
    mixed->copyAction->trigger();
    items = ArtworkTagEditorWidget::artworkItemsFromMimeData(QApplication::clipboard()->mimeData(), &owner);
    QCOMPARE(items.size(), 1);
    // The description is left empty instead of taking that of one file. The image is common, so
    // copying is still possible.
    QCOMPARE(describe(items.first()), QStringLiteral("3//300x200/JPEG"));
    QCOMPARE(items.first()->image(), jpegCover());
}

void TestArtworkEditor::converterChoices()
{
    // Writers: GIF never, TIFF and WebP when the image-format plug-ins are installed.
    const QStringList offered = ArtworkConverterDialog::offeredFormats();
    QVERIFY(!offered.contains(QStringLiteral("GIF")));
    QVERIFY(offered.contains(QStringLiteral("JPEG")));
    QVERIFY(offered.contains(QStringLiteral("PNG")));
    // A format on offer without a writer would fail on each picture, so the offer has to be a
    // subset of what Qt can write. The failure message names the format.
    for (const QString &format : offered)
        QVERIFY2(supportedImageWriterFormats().contains(format, Qt::CaseInsensitive), qPrintable(format));
    if (!supportedImageWriterFormats().contains(QStringLiteral("TIFF"), Qt::CaseInsensitive))
        MELO_SKIP_TOOL("the Qt image-format plug-ins (qt6-image-formats-plugins) are not installed");
    QVERIFY(offered.contains(QStringLiteral("TIFF")));
    QVERIFY(offered.contains(QStringLiteral("WEBP")));

    ArtworkFiles f;
    ArtworkTagEditorWidget *editor = f.editor({f.one, f.two});
    {
        // The dialogs in this test are built and asked without being shown, which is enough for
        // the state their constructors set up.
        ArtworkConverterDialog dialog(editor);
        // Both pictures are JPEG at quality 85, so there is nothing for the keep choices to keep
        // apart, and the common values are preset.
        QVERIFY(dialog.keepFormatButton->isHidden());
        QVERIFY(dialog.keepQualityButton->isHidden());
        QVERIFY(dialog.customQualityButton->isChecked());
        QCOMPARE(dialog.qualitySelector->value(), 85);
        // Finds the checked button instead of relying on its position, which depends on the
        // formats installed.
        const auto checked = std::find_if(dialog.formatButtons.cbegin(), dialog.formatButtons.cend(),
                                          [](QRadioButton *b) { return b->isChecked(); });
        QVERIFY(checked != dialog.formatButtons.cend());
        QCOMPARE((*checked)->text(), QStringLiteral("JPEG"));
    }
    // JPEG and damaged on row 1: no common format, so each keeps its own unless one is
    // chosen; the quality box shows, as JPEG has a quality.
    ArtworkTagEditorWidget *mixed = f.editor({f.one, f.three});
    ArtworkConverterDialog dialog(mixed);
    QVERIFY(!dialog.keepFormatButton->isHidden());
    QVERIFY(dialog.keepFormatButton->isChecked());
    QVERIFY(!dialog.qualityBox->isHidden());
    {
        // two.mp3 has no second picture: 1 of 2 files.
        ArtworkTagEditorWidget *partial = f.editor({f.one, f.two});
        // Moves the editor to its second row before the dialog is made, as the dialog works on the
        // current row.
        partial->nextButton->click();
        ArtworkConverterDialog counted(partial);
        QString text = textForId(ArtworkCountTextId);
        // Filled in as 1 of 2: one.mp3 has a picture on this row and two.mp3 does not.
        QCOMPARE(counted.validate().messages.first().text, upperCaseFirst(text.arg(1).arg(2)));
        // BMP has no quality: the box hides and says so.
        for (QRadioButton *button : counted.formatButtons) {
            if (button->text() == QLatin1String("BMP"))
                button->click();
        }
        QVERIFY(counted.qualityBox->isHidden());
        QCOMPARE(counted.validate().messages.last().text,
                 upperCaseFirst(textForId(ArtworkFormatNoQualityTextId)));
    }

    // A linked file follows the new format's suffix.
    ArtworkFiles g;
    ArtworkTagEditorWidget *linked = g.editor({g.one, g.two});
    // Points into the editor, so the link set here is what the dialog finds, and the result can be
    // read from the same object after accept().
    ArtworkRowState *state = linked->currentRowState();
    state->uniform[ArtworkProperty::LinkedFile] = true;
    state->values[ArtworkProperty::LinkedFile] = QStringLiteral("covers/front.jpeg");
    ArtworkConverterDialog toPng(linked);
    for (QRadioButton *button : toPng.formatButtons) {
        if (button->text() == QLatin1String("PNG"))
            button->click();
    }
    toPng.accept();
    // Just the suffix changes: folder and base name stay, and "jpeg" becomes "png".
    QCOMPARE(state->values.at(ArtworkProperty::LinkedFile).toString(), QStringLiteral("covers/front.png"));
    QCOMPARE(state->images.value(g.one).format, QStringLiteral("PNG"));
}

void TestArtworkEditor::resizeSizes_data()
{
    QTest::addColumn<bool>("keepAspect");
    QTest::addColumn<bool>("shrinkOnly");
    QTest::addColumn<QSize>("first");
    QTest::addColumn<QSize>("second");

    // In a box of 500 x 500, the 1000 x 800 picture is scaled by the smaller of 0.5 and 0.625 and
    // becomes 500 x 400. The 400 x 400 one would have to grow and is left alone.
    QTest::newRow("keep aspect, shrink only") << true << true << QSize(500, 400) << QSize(400, 400);
    // With growing allowed, 400 x 400 is scaled by 1.25 to fill the box.
    QTest::newRow("keep aspect, up and down") << true << false << QSize(500, 400) << QSize(500, 500);
    // Without the aspect ratio the sides go to the box on their own: 1000 and 800 both become 500,
    // while 400 x 400 is already inside.
    QTest::newRow("box, shrink only") << false << true << QSize(500, 500) << QSize(400, 400);
    QTest::newRow("box") << false << false << QSize(500, 500) << QSize(500, 500);
}

void TestArtworkEditor::resizeSizes()
{
    QFETCH(bool, keepAspect);
    QFETCH(bool, shrinkOnly);
    QFETCH(QSize, first);
    QFETCH(QSize, second);

    ArtworkFiles f;
    AudioFile *wide =
        f.add(QStringLiteral("r/wide.mp3"),
              {new ArtworkTagItem(CodedImage(pattern(1000, 800, Qt::gray), QStringLiteral("PNG")), 3, {})});
    AudioFile *square =
        f.add(QStringLiteral("r/square.mp3"),
              {new ArtworkTagItem(CodedImage(pattern(400, 400, Qt::gray), QStringLiteral("PNG")), 3, {})});
    // Both pictures are on row 0, so one dialog has to find a size for each of them from the same
    // inputs.
    ArtworkTagEditorWidget *editor = f.editor({wide, square});
    ArtworkResizeDialog dialog(editor);
    QVERIFY(!dialog.shrinkOnlyBox->isHidden());
    QCOMPARE(dialog.widthInput->value(), 1000); // the largest over all images
    // Width and height are the largest found on the row, here both from the wide picture.
    QCOMPARE(dialog.heightInput->value(), 800);
    dialog.keepAspectRatioBox->setChecked(keepAspect);
    dialog.shrinkOnlyBox->setChecked(shrinkOnly);
    dialog.widthInput->setValue(500);
    dialog.heightInput->setValue(500);
    dialog.accept();
    // Results are read from the row state, which holds one image per file; nothing has been
    // written to the tags at this point.
    const ArtworkRowState *state = editor->currentRowState();
    QCOMPARE(QSize(state->images.value(wide).width, state->images.value(wide).height), first);
    QCOMPARE(QSize(state->images.value(square).width, state->images.value(square).height), second);
    QCOMPARE(state->images.value(wide).format, QStringLiteral("PNG"));
}

// Checks the small end, where a percentage comes to less than a pixel, and the large end, where a
// picture is bigger than the usual range of the inputs.
void TestArtworkEditor::resizeNeverBelowOnePixel()
{
    ArtworkFiles f;
    AudioFile *tiny =
        f.add(QStringLiteral("r/tiny.mp3"),
              {new ArtworkTagItem(CodedImage(pattern(50, 50, Qt::gray), QStringLiteral("PNG")), 3, {})});
    ArtworkTagEditorWidget *editor = f.editor({tiny});
    ArtworkResizeDialog dialog(editor);
    QCOMPARE(dialog.widthInput->minimum(), 1);
    QCOMPARE(dialog.heightInput->minimum(), 1);
    dialog.relativeButton->click();
    // That is 0.5 pixels, which has to come out as 1, since an image with a side of 0 is empty and
    // cannot be encoded.
    dialog.widthInput->setValue(1); // 1 % of 50 pixels
    dialog.accept();
    const CodedImage image = editor->currentRowState()->images.value(tiny);
    QCOMPARE(QSize(image.width, image.height), QSize(1, 1));
    QVERIFY(!image.isEmpty());

    // An image larger than the inputs' usual bound keeps its own size on OK.
    ArtworkTagEditorWidget *big = f.editor({f.three});
    big->nextButton->click();
    ArtworkResizeDialog bigDialog(big);
    QCOMPARE(bigDialog.widthInput->value(), 4000);
    // Pressing OK without a change must not shrink the picture, so the inputs have to hold 4000 in
    // full.
    QCOMPARE(bigDialog.targetSize(QSize(4000, 4000)), QSize(4000, 4000));
}

// A tool over pictures of which some cannot be changed (a GIF, which has no writer; a strip
// WebP cannot hold): the others change, and the files of those that stay are named.
void TestArtworkEditor::toolNamesWhatItCannotDo()
{
    ArtworkFiles f;
    const CodedImage gif(testpictures::flatGif(64, 48, 200, 40, 40));
    // Makes sure that the bytes are recognised as GIF; otherwise the refusal checked below could
    // have another cause.
    QCOMPARE(gif.format, QStringLiteral("GIF"));
    AudioFile *animated = f.add(QStringLiteral("g/animated.mp3"), {new ArtworkTagItem(gif, 3, {})});
    ArtworkTagEditorWidget *editor = f.editor({f.one, f.two, animated});
    QSignalSpy finished(editor, &TagEditorWidget::editingFinished);
    // Gathers the log messages that come while it exists, so that the test can look for the lines
    // naming the files.
    BufferedLogger seen;
    const auto logged = [&seen] {
        QStringList texts;
        for (const LogMessage &message : seen.messages())
            texts.append(message.text());
        return texts;
    };
    bool reported = false;
    // Sets up the handler that closes the report. The dialog handlers call it right before they
    // accept, so that it meets the report and not the tool's own dialog. The flag lets the test
    // see that a report came at all.
    const auto closeReport = [&reported] {
        onNextModal([&reported](QWidget *next) {
            auto *log = qobject_cast<LogMessageDialog *>(next);
            if (!log || !log->isVisible())
                return false;
            reported = true;
            log->accept();
            return true;
        });
    };
    whenModalShown([&closeReport](QWidget *modal) {
        auto *dialog = modalAs<ArtworkResizeDialog>(modal);
        QVERIFY(dialog);
        dialog->relativeButton->click();
        // Half of 300 x 200 gives the 150 x 100 expected for the two covers.
        dialog->widthInput->setValue(50);
        closeReport();
        QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    });
    editor->resizeAction->trigger();
    // The edit is still applied once, although one of its pictures was refused.
    QCOMPARE(finished.size(), 1);
    QVERIFY(reported);
    QCOMPARE(describeFile(f.one).first(), QStringLiteral("3/cover/150x100/JPEG"));
    QCOMPARE(describeFile(f.two).first(), QStringLiteral("3/cover/150x100/JPEG"));
    QCOMPARE(describeFile(animated).first(), QStringLiteral("3//64x48/GIF"));
    // The message carries the path in the form of the platform, so the expected text is built the
    // same way.
    const QString named =
        QStringLiteral("The picture of %1 stays as it was: pictures in GIF cannot be written")
            .arg(QDir::toNativeSeparators(animated->filePath()));
    QVERIFY2(logged().contains(named), qPrintable(logged().join(u'\n')));
    QVERIFY2(logged().contains(QStringLiteral("1 picture could not be changed and stays as it was")),
             qPrintable(logged().join(u'\n')));

    // WebP holds at most 16383 pixels a side: a 20000 x 10 strip cannot be written in it.
    if (!supportedImageWriterFormats().contains(QStringLiteral("WEBP"), Qt::CaseInsensitive))
        MELO_SKIP_TOOL("no WebP writer (qt6-image-formats-plugins)");
    const CodedImage strip(pattern(20000, 10, Qt::gray), QStringLiteral("PNG"));
    AudioFile *file = f.add(QStringLiteral("i/strip.mp3"), {new ArtworkTagItem(strip, 3, {})});
    // The file one.mp3 takes part again with the cover of 150 x 100 from the first half, which is
    // why that size is expected in WebP below.
    ArtworkTagEditorWidget *converter = f.editor({f.one, file});
    // Without clearing, messages from the resize could satisfy the checks for the conversion.
    seen.clear();
    reported = false;
    whenModalShown([&closeReport](QWidget *modal) {
        auto *dialog = modalAs<ArtworkConverterDialog>(modal);
        QVERIFY(dialog);
        dialog->formatButtons.last()->click(); // WEBP
        QCOMPARE(dialog->formatButtons.last()->text(), QStringLiteral("WEBP"));
        closeReport();
        dialog->accept();
    });
    converter->convertAction->trigger();
    QVERIFY(reported);
    // The strip keeps its size and its format; it is not scaled down to fit.
    QCOMPARE(describeFile(file), QStringList{QStringLiteral("3//20000x10/PNG")});
    QCOMPARE(describeFile(f.one).first(), QStringLiteral("3/cover/150x100/WEBP"));
    QVERIFY2(
        logged().contains(QStringLiteral("The picture of %1 stays as it was: it could not be encoded as WEBP")
                              .arg(QDir::toNativeSeparators(file->filePath()))),
        qPrintable(logged().join(u'\n')));
}

// Cancel in the progress of a tool: every picture as it was, the tool's dialog open for another
// choice, nothing applied.
void TestArtworkEditor::canceledToolChangesNothing()
{
    ArtworkFiles f;
    QList<AudioFile *> files;
    // Six pictures with hues from 0 to 250, all different, give the conversion real work for each
    // file.
    for (int i = 0; i < 6; ++i)
        files.append(
            f.add(QStringLiteral("k/%1.mp3").arg(i),
                  {new ArtworkTagItem(CodedImage(pattern(900, 900, QColor::fromHsv(i * 50, 200, 200)),
                                                 QStringLiteral("JPEG")),
                                      3, {})}));
    ArtworkTagEditorWidget *editor = f.editor(files);
    // A copy, because the pointer refers to the state that the tool works on and would show the
    // same values as later.
    const ArtworkRowState before = *editor->currentRowState();
    QSignalSpy finished(editor, &TagEditorWidget::editingFinished);
    // Cancel as the progress comes: before any worker can be through.
    ProgressDialog::setShowDelay([](ProgressDialog *dialog) { dialog->reject(); });
    // The hook applies to the whole process. The guard takes it out even when a QVERIFY leaves the
    // test early, so later tests get their progress dialogs back.
    const auto restore = qScopeGuard([] { ProgressDialog::setShowDelay(nullptr); });
    bool stayed = false;
    whenModalShown([&stayed](QWidget *modal) {
        auto *dialog = modalAs<ArtworkConverterDialog>(modal);
        QVERIFY(dialog);
        for (QRadioButton *button : dialog->formatButtons) {
            if (button->text() == QLatin1String("PNG"))
                button->click();
        }
        dialog->accept();
        // Read right after accept() has returned: a canceled run must leave the dialog open and
        // not accepted.
        stayed = dialog->isVisible() && dialog->result() != QDialog::Accepted;
        // Closes the dialog that stayed open; otherwise trigger() would not return.
        dialog->reject();
    });
    editor->convertAction->trigger();
    QVERIFY(stayed);
    QCOMPARE(finished.size(), 0);
    QCOMPARE(editor->currentRowState()->images, before.images);
    for (AudioFile *file : files)
        QCOMPARE(describeFile(file), QStringList{QStringLiteral("3//900x900/JPEG")});
}

// The columns give the files selected, the path typed, whether the dialog accepts it, whether it
// warns, and the link stored. An empty link stands in the rows that are refused.
void TestArtworkEditor::storage_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<QString>("linked");

    // The pictures share the format JPEG, so its suffix can be added to a bare name.
    QTest::newRow("name without suffix") << "same"
                                         << "cover" << true << false << "cover.jpg";
    QTest::newRow("name ending in a dot") << "same"
                                          << "cover." << true << false << "cover.jpg";
    // A PNG suffix on a JPEG picture is allowed as typed but brings a warning.
    QTest::newRow("other suffix kept") << "same"
                                       << "cover.png" << true << true << "cover.png";
    QTest::newRow("matching suffix") << "same"
                                     << "art/front.jpg" << true << false << "art/front.jpg";
    // Both audio files would write to the same cover.jpg with different contents, so the choice is
    // refused.
    QTest::newRow("different images, one folder") << "one folder"
                                                  << "cover.jpg" << false << false << "";
    // Two formats: no suffix to append, and a warning that the name has none.
    QTest::newRow("different images, own folders") << "own folders"
                                                   << "cover" << true << true << "cover";
    // An absolute path names one file for both folders, which cannot hold two different pictures.
    QTest::newRow("different images, absolute") << "own folders"
                                                << "/tmp/cover.jpg" << false << false << "";
    QTest::newRow("empty path") << "same"
                                << "" << false << false << "";
    // Only what the save writes: a path inside each audio file's folder.
    QTest::newRow("parent folder") << "same"
                                   << "../x.jpg" << false << false << "";
    QTest::newRow("climbing out") << "same"
                                  << "art/../../x.jpg" << false << false << "";
    QTest::newRow("absolute outside") << "same"
                                      << "/tmp/cover.jpg" << false << false << "";
    // The path is absolute when typed but lies in the audio file's folder, so it is stored
    // relative to it. The mark <folder> is replaced by that folder when the row runs.
    QTest::newRow("absolute inside") << "same"
                                     << "<folder>/art/inside.jpg" << true << false << "art/inside.jpg";
}

void TestArtworkEditor::storage()
{
    QFETCH(QString, selection);
    QFETCH(QString, path);
    QFETCH(bool, valid);
    QFETCH(bool, warning);
    QFETCH(QString, linked);

    ArtworkFiles f;
    // Lies in the folder of one.mp3 with another picture, for the clash within one folder; the
    // file after it lies in a folder of its own.
    AudioFile *other = f.add(QStringLiteral("a/other.mp3"), {new ArtworkTagItem(pngBack(), 3, {})});
    AudioFile *elsewhere = f.add(QStringLiteral("c/elsewhere.mp3"), {new ArtworkTagItem(pngBack(), 3, {})});
    QList<AudioFile *> selected{f.one, f.two};
    if (selection == QLatin1String("one folder"))
        selected = {f.one, other};
    else if (selection == QLatin1String("own folders"))
        selected = {f.one, elsewhere};
    ArtworkTagEditorWidget *editor = f.editor(selected);
    ArtworkStorageDialog dialog(editor);
    // The keep button exists when the files differ in how they store the picture. Here all
    // pictures are in their tags, so its pointer is null and must be tested before use.
    QVERIFY(!dialog.keepButton);
    QVERIFY(dialog.tagButton->isChecked());
    QVERIFY(!dialog.pathEdit->isEnabled());
    dialog.fileButton->click();
    QVERIFY(dialog.pathEdit->isEnabled());
    dialog.pathEdit->setText(QString(path).replace(QStringLiteral("<folder>"), parentPath(f.one->filePath())));
    const ValidationResult result = dialog.validate();
    QCOMPARE(result.valid, valid);
    QCOMPARE(dialog.acceptButton()->isEnabled(), valid);
    // A path the save would refuse says why.
    const bool outside = std::any_of(result.messages.cbegin(), result.messages.cend(), [](const ValidationMessage &m) {
        return m.level == Error && m.text.contains(QStringLiteral("outside the folder"));
    });
    // Expects the message about the folder in the three refused rows with a path on the selection
    // "same". The other refusals, an empty path and clashing pictures, have different reasons.
    QCOMPARE(outside, !valid && selection == QLatin1String("same") && !path.isEmpty());
    const bool warned = std::any_of(result.messages.cbegin(), result.messages.cend(),
                                    [](const ValidationMessage &m) { return m.level == Warning; });
    QCOMPARE(warned, warning);
    // A refused row ends here, since there is no link to apply.
    if (!valid)
        return;
    dialog.accept();
    QVERIFY(editor->currentRowState()->uniform.at(ArtworkProperty::LinkedFile));
    QCOMPARE(editor->currentRowState()->values.at(ArtworkProperty::LinkedFile).toString(), linked);
    // The dialog was run without the editor's action and changed just the row state, so the test
    // applies the edit itself.
    applyDockEdit(editor, f.loaded.window.operationQueue());
    for (AudioFile *file : selected)
        QVERIFY(describeFile(file).first().endsWith(QLatin1Char('@') + linked));
}

void TestArtworkEditor::storageKeepsEachFile()
{
    ArtworkFiles f;
    // Both items hold the same image and differ in the link alone, so what the dialog shows
    // depends on the links.
    auto *linkedOne = new ArtworkTagItem(jpegCover(), 3, {});
    linkedOne->setLinkedFile(QStringLiteral("one.jpg"));
    auto *linkedTwo = new ArtworkTagItem(jpegCover(), 3, {});
    linkedTwo->setLinkedFile(QStringLiteral("two.jpg"));
    AudioFile *x = f.add(QStringLiteral("l/x.mp3"), {linkedOne});
    AudioFile *y = f.add(QStringLiteral("l/y.mp3"), {linkedTwo});

    // Linked to different files: the file choice with each file's own path kept.
    ArtworkTagEditorWidget *editor = f.editor({x, y});
    {
        ArtworkStorageDialog dialog(editor);
        // Here storageMode is 2 and goes with the checked file button; the case further down has 0
        // and the keep button.
        QCOMPARE(dialog.storageMode, 2);
        QVERIFY(dialog.fileButton->isChecked());
        QVERIFY(!dialog.editButton->isHidden());
        QVERIFY(!dialog.pathEdit->isEnabled());
        // Valid although the path field holds no common path: each file keeps its own.
        QVERIFY(dialog.validate().valid);
        dialog.accept();
        QVERIFY(!editor->currentRowState()->uniform.at(ArtworkProperty::LinkedFile));
        // The edit button turns it into one path for all, the undo button back.
        ArtworkStorageDialog again(editor);
        // Making the path common starts from an empty one, which is not valid until something is
        // typed. Undo goes back to the separate paths and the dialog can be accepted again.
        again.editButton->click();
        QVERIFY(again.pathEdit->isEnabled());
        QVERIFY(!again.validate().valid); // an empty path
        again.undoButton->click();
        QVERIFY(again.validate().valid);
    }
    // Linked and embedded: the keep button, checked, changes nothing.
    ArtworkTagEditorWidget *mixed = f.editor({x, f.two});
    ArtworkStorageDialog dialog(mixed);
    QCOMPARE(dialog.storageMode, 0);
    QVERIFY(dialog.keepButton);
    QVERIFY(dialog.keepButton->isChecked());
    // Copied before accept(), since the dialog writes into the state behind the pointer.
    const ArtworkRowState before = *mixed->currentRowState();
    dialog.accept();
    QCOMPARE(mixed->currentRowState()->values, before.values);
    QCOMPARE(mixed->currentRowState()->uniform, before.uniform);
}

// Picking an option or typing a path brings messages and takes them away; the dialog keeps
// its size and OK stays where the pointer is.
void TestArtworkEditor::storageButtonsStayPut()
{
    ArtworkFiles f;
    ArtworkTagEditorWidget *editor = f.editor({f.one, f.two});
    ArtworkStorageDialog dialog(editor);
    dialog.show();
    // Positions are settled once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Packs two things into one rectangle, the corner of the accept button inside the dialog and
    // the size of the dialog, so one comparison covers both. Waiting events are handled first, so
    // a pending layout change is seen.
    const auto place = [&dialog] {
        QCoreApplication::processEvents();
        return QRect(dialog.acceptButton()->mapTo(&dialog, QPoint(0, 0)), dialog.size());
    };
    const QRect first = place();
    // On the round button itself: the rest of the wide row is no target.
    const auto click = [](QRadioButton *button) {
        // A point 8 pixels from the left at half the height lies on the round mark; the centre of
        // a button stretched over the row could miss its target.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        QVERIFY(button->isChecked());
    };
    click(dialog.fileButton);
    QCOMPARE(place(), first);
    QTest::keyClicks(dialog.pathEdit, QStringLiteral("../cover.jpg"));
    // The path leads out of the folder, so by now the dialog is showing a refusal. That is the
    // moment when a new message could push the buttons down.
    QVERIFY(!dialog.acceptButton()->isEnabled());
    QCOMPARE(place(), first);
    dialog.pathEdit->clear();
    // Valid with a warning, as its suffix is not that of a JPEG: another kind of message at the
    // same place.
    QTest::keyClicks(dialog.pathEdit, QStringLiteral("cover.png"));
    QCOMPARE(place(), first);
    click(dialog.tagButton);
    QCOMPARE(place(), first);
    dialog.reject();
}

// Goes through three actions that end without a result and checks at the end that none has
// reported a finished edit.
void TestArtworkEditor::commandsThatChangeNothing()
{
    ArtworkFiles f;
    ArtworkTagEditorWidget *editor = f.editor(f.files);
    QSignalSpy finished(editor, &TagEditorWidget::editingFinished);
    // Reorder confirmed at the same place.
    whenModalShown([](QWidget *modal) {
        auto *input = modalAs<QInputDialog>(modal);
        QVERIFY(input);
        // The input still holds the place of the row, so accepting it moves nothing.
        input->accept();
    });
    editor->reorderAction->trigger();
    // The details dialog cancelled after making the description common.
    whenModalShown([](QWidget *modal) {
        auto *details = modal->findChild<ArtworkDetailsWidget *>();
        QVERIFY(details);
        details->descriptionEditButton->click();
        // The details widget has a row state with the common description, while the editor's own
        // is still mixed after Escape. The change is handed on just when the dialog is accepted.
        QVERIFY(details->currentRowState()->uniform.at(ArtworkProperty::Description));
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    editor->infoAction->trigger();
    QVERIFY(!editor->currentRowState()->uniform.at(ArtworkProperty::Description));
    // An import of a file that holds no picture.
    const QString text = f.loaded.path(QStringLiteral("notes.jpg"));
    writeImageFile(text, CodedImage(QByteArray("no picture here")));
    whenModalShown([text](QWidget *modal) {
        auto *dialog = modalAs<QFileDialog>(modal);
        QVERIFY(dialog);
        typePathIntoFileDialog(dialog, text);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    editor->importAction->trigger();
    QCOMPARE(finished.size(), 0);
    QCOMPARE(editor->rows().size(), 2);
    // An unmodified editor does not offer a change to be applied later, for example when the
    // selection moves on.
    QVERIFY(!editor->isModified());
}

void TestArtworkEditor::linkedFilesOnSave()
{
    ArtworkFiles f;
    QVERIFY(f.save());
    // Bytes with the pictures inside the tags, to compare with after the link is undone.
    const QList<QByteArray> saved = f.bytes();
    // One image file per audio-file folder, written beside the audio on save.
    ArtworkTagEditorWidget *editor = f.editor({f.one, f.two});
    whenModalShown([](QWidget *modal) {
        auto *dialog = modalAs<ArtworkStorageDialog>(modal);
        QVERIFY(dialog);
        dialog->fileButton->click();
        // Typed without a suffix; the dialog adds "jpg", so the link reads cover.jpg.
        QTest::keyClicks(dialog->pathEdit, QStringLiteral("cover"));
        QVERIFY(dialog->acceptButton()->isEnabled());
        dialog->accept();
    });
    editor->relocateAction->trigger();
    QCOMPARE(describeFile(f.two), QStringList{QStringLiteral("3/cover/300x200/JPEG@cover.jpg")});
    QVERIFY(f.save());
    // The files one.mp3 and two.mp3 share the folder and the picture, so a single cover.jpg serves
    // both. It holds the stored bytes unchanged.
    QCOMPARE(contents(f.loaded.path(QStringLiteral("a/cover.jpg"))), jpegCover().bytes());
    // Back into the tag, and undone twice: every audio byte as before.
    f.loaded.window.operationQueue()->undo();
    // This save writes the pictures back into the audio files, which must then equal the first
    // save byte for byte.
    QVERIFY(f.save());
    QVERIFY(f.bytes() == saved);

    // An image file that exists and is not this picture's is never replaced.
    ArtworkFiles g;
    const QByteArray foreign("the user's own picture");
    // Put there before the picture is linked, in the folder of three.mp3 and under the very name
    // that the link will use.
    writeImageFile(g.loaded.path(QStringLiteral("b/front.jpg")), CodedImage(foreign));
    QVERIFY(g.save());
    ArtworkTagEditorWidget *third = g.editor({g.three});
    // Moves to the leaflet, because row 0 of three.mp3 holds the damaged picture.
    third->nextButton->click();
    ArtworkRowState *state = third->currentRowState();
    state->uniform[ArtworkProperty::LinkedFile] = true;
    state->values[ArtworkProperty::LinkedFile] = QStringLiteral("front.jpg");
    applyDockEdit(third, g.loaded.window.operationQueue());
    // The save has to report failure: going on without the image file would leave the tag with a
    // link to someone else's picture.
    QVERIFY(!saveAudioFiles({g.three}, false));
    QCOMPARE(contents(g.loaded.path(QStringLiteral("b/front.jpg"))), foreign);

    // A file the picture wrote itself is its own: a changed picture replaces it, also
    // through a copy of the item (the next edit works on one).
    ArtworkTagItem own(jpegCover(), 3, QString());
    // A relative link; saveLinkedFile() gets the path of the audio file to resolve it, which gives
    // b/own.jpg.
    own.setLinkedFile(QStringLiteral("own.jpg"));
    own.saveLinkedFile(g.three->filePath());
    // clone() returns a new object that the caller owns; the unique_ptr deletes it even if a check
    // below fails.
    std::unique_ptr<TagItem> copy(own.clone());
    auto *edited = static_cast<ArtworkTagItem *>(copy.get());
    // The copy has to carry over that own.jpg was written by this picture. If it did not, the file
    // would count as foreign, as front.jpg does above, and would not be replaced.
    edited->setImage(pngBack());
    edited->saveLinkedFile(g.three->filePath());
    QCOMPARE(contents(g.loaded.path(QStringLiteral("b/own.jpg"))), pngBack().bytes());

    // A relative path never leads out of the audio file's folder.
    ArtworkTagItem escaping(bigLeaflet(), 3, QString());
    escaping.setLinkedFile(QStringLiteral("../escaped.png"));
    // The refusal is an exception and comes before anything is written; the next check looks for
    // the file one folder up, where it would have landed.
    QVERIFY_THROWS_EXCEPTION(Exception, escaping.saveLinkedFile(g.three->filePath()));
    QVERIFY(!QFileInfo::exists(g.loaded.path(QStringLiteral("escaped.png"))));
}

// The answer goes both to the window's own question and to a message box. The column questions
// counts the first kind, and opened lists the modal dialogs in the order they appear.
void TestArtworkEditor::download_data()
{
    QTest::addColumn<bool>("internet");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QStringList>("opened");
    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    // The question about internet access is asked through the window, so it is counted in
    // questions and does not show up among the modals. After No nothing opens.
    QTest::newRow("no internet, no") << false << true << no << 1 << QStringList();
    QTest::newRow("no internet, yes") << false << true << yes << 1 << QStringList{"settings internetAccess"};
    QTest::newRow("download off, no") << true << false << no << 0 << QStringList{"question"};
    // The question about artwork downloads is a real message box and is listed in opened; on Yes
    // the settings page follows it.
    QTest::newRow("download off, yes")
        << true << false << yes << 0 << QStringList{"question", "settings artworkDownload"};
    QTest::newRow("both on") << true << true << yes << 0 << QStringList{"wizard 1"};
}

// Download checks internet access as the automatic tagger does, then whether downloading
// artwork is on, offering the settings page for each; with both on it opens the wizard.
void TestArtworkEditor::download()
{
    QFETCH(bool, internet);
    QFETCH(bool, enabled);
    QFETCH(int, answer);
    QFETCH(int, questions);
    QFETCH(QStringList, opened);
    ArtworkFiles f;
    installSettingsPageOpener();
    // Both settings are written in each row, so no row depends on what the one before has left.
    SettingsStore::setValue(QStringLiteral("internetAccess"),
                            internet ? QStringLiteral("true") : QStringLiteral("false"));
    SettingsStore::setValue(QStringLiteral("artwork/download/enabled"),
                            enabled ? QStringLiteral("true") : QStringLiteral("false"));
    f.loaded.window.answer = QMessageBox::StandardButton(answer);
    ArtworkTagEditorWidget *editor = f.editor({f.one, f.two});
    QVERIFY(editor->downloadAction->isEnabled());
    // With no file selected there is nothing to download for.
    QVERIFY(f.editor({})->downloadAction->isEnabled() == false);

    QStringList seen;
    // One action can open several modals in turn, each with its own event loop inside trigger(). A
    // repeating timer runs in those loops too, handles the modal on top at each tick and notes
    // what it was.
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&seen, answer] {
        QWidget *modal = QApplication::activeModalWidget();
        // Between two dialogs there may be none, or one not yet on screen; the next tick tries
        // again.
        if (!modal || !modal->isVisible())
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen.append(QStringLiteral("question"));
            box->button(QMessageBox::StandardButton(answer))->click();
        } else if (auto *settings = qobject_cast<SettingsDialog *>(modal)) {
            // Notes the page the settings open at, since the point is to land on the setting that
            // stopped the download.
            seen.append(QStringLiteral("settings ") + settings->currentPage()->identifier);
            settings->reject();
        } else if (auto *wizard = qobject_cast<DbTaggerWizard *>(modal)) {
            seen.append(QStringLiteral("wizard %1").arg(wizard->mode));
            wizard->reject();
        }
    });
    // The dialogs are closed without a choice, so the number of undo steps must be the same
    // afterwards.
    const auto undoSteps = f.loaded.window.operationQueue()->undoStack().size();
    timer.start();
    editor->downloadAction->trigger();
    timer.stop();
    // The opener is installed for the whole process, so it is taken out again before the results
    // are checked; a failing check would leave the function before this line otherwise.
    setSettingsPageOpener({});
    QCOMPARE(f.loaded.window.questions.size(), questions);
    QCOMPARE(seen, opened);
    QCOMPARE(f.loaded.window.operationQueue()->undoStack().size(), undoSteps);
}

// Supplies main() with a QApplication, which widgets and clipboard need. The moc output is
// included below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestArtworkEditor)
#include "tst_artworkeditor.moc"
