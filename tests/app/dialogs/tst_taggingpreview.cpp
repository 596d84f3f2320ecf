/*
 * Builds small sets of MP3 files, attaches pending changes to them through a ModelUpdateOperation
 * and checks how the tag preview and the artwork preview present them. A test hands the operation
 * to a preview, makes a choice by simulated input or keeps the default, and compares the table
 * cells as short texts in which "*" marks a highlight. Applying the choice then rewrites the
 * operation's working copies, which the tests read back through changedCells() and workingItems().
 * The stored update set and the highlight colour these tests rely on are saved once in
 * initTestCase().
 */
#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

#include "app/dialogs/artworktaggingpreviewwidget.h"
#include "app/dialogs/modeldatatypetreeview.h"
#include "app/dialogs/support_dialogs.h"
#include "app/dialogs/taggingpreviewtablewidget.h"
#include "app/dialogs/taggingpreviewwidget.h"
#include "app/identification/updateset.h"
#include "app/model/datatypemodel.h"
#include "app/operations/modelupdateoperation.h"
#include "app/settings/updatesetselectorwidget.h"
#include "app/tageditors/support_tageditors.h"
#include "libcore/image/codedimage.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/tables/exttablewidget.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

using Cells = QStringList; // one "value" or "value*" (highlighted) per file, in row order

namespace {

const ModelDataType Artist(TagItemType::Artist);
const ModelDataType Artwork(TagItemType::Artwork);
const ModelDataType Composer(TagItemType::Composer);
const ModelDataType Genre(TagItemType::Genre);

// Leaves the tag with at most one value of the type: whatever it held is removed first, so several
// old values collapse into the new one.
void setValue(AudioTag *tag, int type, const QString &value)
{
    tag->removeItems(type);
    // An empty text means the field is dropped altogether, not that an empty item is stored.
    if (!value.isEmpty())
        tag->addItemValue(type, value);
}

// The cells of a column as texts, "*" marking a highlighted one.
Cells columnCells(const ExtTableWidget *table, int column)
{
    Cells cells;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *item = table->item(row, column);
        // A position without an item is reported apart from an item with empty text, so a column
        // that was never filled cannot pass for a row of empty values.
        if (!item) {
            cells.append(QStringLiteral("<none>"));
            continue;
        }
        QString text = item->data(Qt::DisplayRole).toString();
        // A picture cell is reduced to the red level of its top left pixel, so picture(200, 64)
        // reads "200". A null image has no pixel to read and gets a text of its own.
        if (item->data(Qt::DisplayRole).typeId() == QMetaType::QImage) {
            const QImage image = item->data(Qt::DisplayRole).value<QImage>();
            text =
                image.isNull() ? QStringLiteral("null image") : QString::number(image.pixelColor(0, 0).red());
        }
        // A set background of whatever colour counts as the highlight; the colour itself is
        // compared in showOldAndHighlight(). A highlighted cell without text therefore reads "*".
        if (item->data(Qt::BackgroundRole).isValid())
            text += u'*';
        cells.append(text);
    }
    return cells;
}

// Column 0 holds the files, so the data columns are shifted by one. A type without a column gives
// -1 + 1 = 0, which is why tests check for a result above 0 before trusting a column that might be
// absent.
int columnOf(const TaggingPreviewWidget &preview, const ModelDataType &type)
{
    return int(preview.previewColumns().indexOf(type)) + 1;
}

// A square picture whose red level names it in the cells; the size decides the larger image.
ArtworkTagItem *picture(int red, int size, int pictureType = ArtworkTagItem::FrontCover)
{
    // The image is filled with one colour, so it does not matter which pixel a test reads. The
    // item is allocated here and the caller has to pass it on or delete it.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(red, 0, 0));
    return new ArtworkTagItem(CodedImage(image, QStringLiteral("PNG")), pictureType, QString());
}

// Turns pictures into the type and value pairs that LoadedFiles::add() takes. The items are
// consumed: each is deleted once its image is in the list, so callers can pass freshly made ones
// inline. Only the image is carried over, not the item's picture type.
QList<QPair<int, QVariant>> pictures(const QList<ArtworkTagItem *> &items)
{
    QList<QPair<int, QVariant>> values;
    for (ArtworkTagItem *item : items) {
        values.append({TagItemType::Artwork, QVariant::fromValue(item->image())});
        delete item;
    }
    return values;
}

// Five real MP3 files; the operation gives b a new genre and composer and c its first genre,
// and holds an unchanged working copy of a. d/e and d/f have none.
struct GenreChange {
    GenreChange()
    {
        // The loading order b, f, a, c, e differs from the row order a, b, c, e, f, so
        // rowsAndColumns() can tell a sorted table from one that repeats the loading order.
        files = {loaded.add(QStringLiteral("b.mp3"),
                            {{TagItemType::Genre, QStringLiteral("Pop")},
                             {TagItemType::Composer, QStringLiteral("Bach")}}),
                 loaded.add(QStringLiteral("d/f.mp3"), {{TagItemType::Genre, QStringLiteral("Blues")}}),
                 loaded.add(QStringLiteral("a.mp3"),
                            {{TagItemType::Artist, QStringLiteral("Xena")},
                             {TagItemType::Artist, QStringLiteral("Yuri")},
                             {TagItemType::Genre, QStringLiteral("Rock")}}),
                 loaded.add(QStringLiteral("c.mp3"), {{TagItemType::Title, QStringLiteral("Cee")}}),
                 loaded.add(QStringLiteral("d/e.mp3"), {{TagItemType::Genre, QStringLiteral("Jazz")}})};
        AudioFileSelection cells(loaded.window.model());
        // The operation is created over the genre cells alone. The composer written to b below
        // lies outside them and still has to turn up as a change with its own column.
        cells.insert(files, {Genre});
        operation = std::make_unique<ModelUpdateOperation>(cells);
        setValue(operation->workingTag(file("b.mp3")), TagItemType::Genre, QStringLiteral("Ska"));
        setValue(operation->workingTag(file("b.mp3")), TagItemType::Composer, QStringLiteral("Berg"));
        setValue(operation->workingTag(file("c.mp3")), TagItemType::Genre, QStringLiteral("Ska"));
        // A working copy equal to the file's tag must not count as a change, so a keeps "Rock"
        // without a mark in the tests.
        operation->cloneTag(file("a.mp3"));
    }

    // Finds a file by the end of its path. The added slash makes the name match whole path parts,
    // so "b.mp3" does not match a file called "ab.mp3", while "d/e.mp3" may include its folder. An
    // unknown name gives null.
    AudioFile *file(const QString &name) const
    {
        for (AudioFile *candidate : files) {
            if (candidate->filePath().endsWith(u'/' + name))
                return candidate;
        }
        return nullptr;
    }

    // The changed cells as "file:data type id", sorted.
    QStringList changed() const
    {
        // Asks the operation afresh on each call, so the same method describes the state before
        // and after a preview applies its choice.
        QStringList result;
        const AudioFileSelection cells = operation->changedCells();
        for (auto it = cells.dataTypesByFile().cbegin(); it != cells.dataTypesByFile().cend(); ++it) {
            for (const ModelDataType &type : it.value())
                result.append(QFileInfo(it.key()->filePath()).fileName() + u':' + QString::number(type.id));
        }
        // Sorting as text makes the result independent of the order in which the selection holds
        // its files, so it can be compared with a fixed list.
        result.sort();
        return result;
    }

    // Members are destroyed in reverse order, so the operation goes before the loaded files it was
    // built over. Moving it above this member would turn that round.
    LoadedFiles loaded;
    QList<AudioFile *> files;
    std::unique_ptr<ModelUpdateOperation> operation;
};

// Switches the selector to its stored sets and then picks the named one, as a user would. The name
// must match exactly one entry. A failed check returns from this helper only, and the calling test
// runs on, already marked as failed.
void chooseStoredSet(UpdateSetSelectorWidget *selector, const QString &name)
{
    QTest::mouseClick(selector->storedSetRadioButton(), Qt::LeftButton);
    QListWidget *list = selector->setListWidget();
    const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    QVERIFY(found.size() == 1);
    list->setFocus();
    list->setCurrentItem(found.first());
}

// Chooses the custom page with the genre merged by the mode; other types unchecked.
void chooseCustomGenre(UpdateSetSelectorWidget *selector, int mode)
{
    // The page is chosen with the keyboard here and the stored one with the mouse, so both kinds
    // of input are exercised.
    selector->customRadioButton()->setFocus();
    QTest::keyClick(selector->customRadioButton(), Qt::Key_Space);
    QVERIFY(selector->isCustomShown());
    ModelDataTypeTreeView *tree = selector->customTreeView();
    // Changed fields start checked, the composer among them. Without clearing them first, b would
    // show "Berg*" where the custom rows expect the untouched "Bach".
    QTest::mouseClick(selector->unselectAllButton(), Qt::LeftButton);
    tree->dataTypeModel()->itemFromIndex(tree->dataTypeModel()->indexOf(Genre))->setCheckState(Qt::Checked);
    ExtComboBox *box = tree->comboBoxOf(tree->dataTypeModel()->indexOf(Genre));
    QVERIFY(box);
    // The entry is looked up by its stored mode number rather than by its position, so the order
    // of the entries in the box does not matter.
    box->setCurrentIndex(box->findData(mode));
}

// Four real MP3 files for the artwork preview: "one" gets a larger front cover, "none" its
// first back cover, "two" keeps its two front covers in an unchanged working copy, and "bad"
// (damaged picture bytes) has no working copy.
struct ArtworkChange {
    ArtworkChange()
    {
        // The bytes begin like a PNG but hold no picture, so the preview has a cell whose image
        // cannot be decoded; columnCells() reports it as "null image".
        QList<QPair<int, QVariant>> damaged{
            {TagItemType::Artwork, QVariant::fromValue(CodedImage(QByteArray("\x89PNG not really")))}};
        bad = loaded.add(QStringLiteral("bad.mp3"), damaged);
        none = loaded.add(QStringLiteral("none.mp3"), {{TagItemType::Title, QStringLiteral("None")}});
        one = loaded.add(QStringLiteral("one.mp3"), pictures({picture(100, 8)}));
        two = loaded.add(QStringLiteral("two.mp3"), pictures({picture(110, 8), picture(120, 8)}));
        AudioFileSelection cells(loaded.window.model());
        cells.insert({bad, none, one, two}, {Artwork});
        operation = std::make_unique<ModelUpdateOperation>(cells);
        // The old cover has red 100 and 8 pixels a side, the new one red 200 and 64. Replacing and
        // preferring the larger image thus agree on 200, while keeping the existing picture gives
        // 100.
        AudioTag *working = operation->workingTag(one);
        working->removeItems(TagItemType::Artwork);
        working->addItem(picture(200, 64));
        // The file had no picture at all, so this back cover is new under each merge mode and gets
        // a column of its own type.
        operation->workingTag(none)->addItem(picture(50, 16, BackCover));
        operation->cloneTag(two);
    }

    // The working copy's pictures as "red/picture type".
    QStringList working(AudioFile *file) const
    {
        // The list follows the order of the working items, so tests check the order of the
        // pictures too. The new cover of "one" reads "200/3": red 200, front cover.
        QStringList result;
        for (TagItem *item : operation->workingItems(file, TagItemType::Artwork)) {
            // The cast relies on the query above asking for artwork items only.
            const auto *artwork = static_cast<ArtworkTagItem *>(item);
            result.append(QStringLiteral("%1/%2")
                              .arg(artwork->image().image().pixelColor(0, 0).red())
                              .arg(artwork->pictureType));
        }
        return result;
    }

    static constexpr int BackCover = 4;
    LoadedFiles loaded;
    // Named in the order the table lists them, which is also the order of the expected cells: bad,
    // none, one, two.
    AudioFile *bad, *none, *one, *two;
    // Declared after the loaded files so that it is destroyed before them.
    std::unique_ptr<ModelUpdateOperation> operation;
};

} // namespace

// The previews of pending tag and artwork updates over real files: which cells show which
// value and which are highlighted under each update set and merge mode, and what applying
// the choice does to the operation.
class tst_TaggingPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the other tests. The colour saved here is the one
    // showOldAndHighlight() expects, and the set has to be saved under its exact name for
    // chooseStoredSet() to find it.
    void initTestCase()
    {
        initTagEditorTests();
        loadDialogTestPackages();
        SettingsStore::setValue(QStringLiteral("colors/modified"), QStringLiteral("#ffcdd2"));
        UpdateSet artists;
        artists.name = QStringLiteral("Artists only");
        artists.dataTypes = {{Artist, 1}};
        artists.save();
    }

    void rowsAndColumns()
    {
        GenreChange change;
        TaggingPreviewWidget preview;
        preview.setOperation(change.operation.get());
        const ExtTableWidget *table = preview.tableWidget()->table;
        QCOMPARE(columnCells(table, 0), (Cells{"a.mp3", "b.mp3", "c.mp3", "e.mp3", "f.mp3"}));
        QVERIFY(!table->item(0, 0)->icon().isNull());
        // The common fields in their order, then the changed composer.
        QList<ModelDataType> expected;
        // The composer is not one of these common fields; it gets its column, appended last,
        // because b changes it.
        for (int type : TagItem::typesOfCategory(0))
            expected.append(ModelDataType(ModelDataType::CategoryTagItem, type));
        expected.append(Composer);
        QCOMPARE(preview.previewColumns(), expected);
        // One column more than the data types, for the file names.
        QCOMPARE(table->columnCount(), expected.size() + 1);
        QCOMPARE(table->horizontalHeaderItem(columnOf(preview, Genre))->text(), QStringLiteral("Genre"));
        // Several artists: the first one shows.
        QCOMPARE(columnCells(table, columnOf(preview, Artist)), (Cells{"Xena", "", "", "", ""}));
        // Every changed field starts checked in the custom choice.
        QCOMPARE(preview.selector()->customTreeView()->selectedDataTypes(),
                 (QList<ModelDataType>{Genre, Composer}));
    }

    void cellsUnderUpdateSets_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<Cells>("genre");
        QTest::addColumn<Cells>("composer");
        QTest::addColumn<QStringList>("changedAfterApply");
        // The full set of pending changes, in the order changed() sorts them.
        const QStringList all{"b.mp3:" + QString::number(TagItemType::Composer),
                              "b.mp3:" + QString::number(TagItemType::Genre),
                              "c.mp3:" + QString::number(TagItemType::Genre)};
        // File a has a working copy and the files in d have none, yet none of the three is marked:
        // the highlight follows a difference in value, not the existence of a copy.
        QTest::newRow("default set") << "default" << Cells{"Rock", "Ska*", "Ska*", "Jazz", "Blues"}
                                     << Cells{"", "Berg*", "", "", ""} << all;
        // A field outside the chosen set shows the file's current value, so b goes back to "Pop"
        // and c to empty, and applying the set leaves no change at all.
        QTest::newRow("stored set without the genre")
            << "Artists only" << Cells{"Rock", "Pop", "", "Jazz", "Blues"} << Cells{"", "Bach", "", "", ""}
            << QStringList{};
        // Only the genre is checked, so the new composer is discarded and b keeps "Bach" while
        // both genres change.
        QTest::newRow("custom, genre replaced")
            << "replace" << Cells{"Rock", "Ska*", "Ska*", "Jazz", "Blues"} << Cells{"", "Bach", "", "", ""}
            << QStringList{"b.mp3:" + QString::number(TagItemType::Genre),
                           "c.mp3:" + QString::number(TagItemType::Genre)};
        // File b already has "Pop" and keeps it; c has no genre, so the new "Ska" fills the gap
        // and is the one change left.
        QTest::newRow("custom, genre kept where present")
            << "keep" << Cells{"Rock", "Pop", "Ska*", "Jazz", "Blues"} << Cells{"", "Bach", "", "", ""}
            << QStringList{"c.mp3:" + QString::number(TagItemType::Genre)};
    }

    // Each choice shows its cells, and applying it changes exactly those cells.
    void cellsUnderUpdateSets()
    {
        QFETCH(QString, choice);
        QFETCH(Cells, genre);
        QFETCH(Cells, composer);
        QFETCH(QStringList, changedAfterApply);
        GenreChange change;
        TaggingPreviewWidget preview;
        preview.setOperation(change.operation.get());
        // Widgets take the keyboard focus only in a visible window, so the preview is shown and
        // exposed before the helpers send their input.
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        UpdateSetSelectorWidget *selector = preview.selector();
        // The first three names stand for built-in choices; anything else is taken as the name of
        // a stored set.
        if (choice == QLatin1String("replace"))
            chooseCustomGenre(selector, 1);
        else if (choice == QLatin1String("keep"))
            chooseCustomGenre(selector, 3);
        else if (choice != QLatin1String("default"))
            chooseStoredSet(selector, choice);
        // Nothing was clicked in this case, so this checks which set the selector starts with.
        if (choice == QLatin1String("default"))
            QCOMPARE(selector->updateSet().id, int(UpdateSet::DefaultSetId));

        const ExtTableWidget *table = preview.tableWidget()->table;
        QCOMPARE(columnCells(table, columnOf(preview, Genre)), genre);
        QCOMPARE(columnCells(table, columnOf(preview, Composer)), composer);
        // The preview changed nothing.
        QCOMPARE(change.changed().size(), 3);

        // From here on the operation itself is altered: changes the choice rejects are taken back
        // in the working copies, which is why the list of changes can shrink from three to none.
        preview.applyUpdateSet();
        QCOMPARE(change.changed(), changedAfterApply);
        // Every other file and field of the working copies kept its value.
        QCOMPARE(change.operation->workingItems(change.file("a.mp3"), TagItemType::Artist).size(), 2);
        // The file has the genre "Jazz" but no working copy, so an empty result shows that
        // applying did not create one.
        QVERIFY(change.operation->workingItems(change.file("d/e.mp3"), TagItemType::Genre).isEmpty());
    }

    void showOldAndHighlight()
    {
        GenreChange change;
        TaggingPreviewWidget preview;
        preview.setOperation(change.operation.get());
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        TaggingPreviewTableWidget *tableWidget = preview.tableWidget();
        const int genre = columnOf(preview, Genre);
        // Row 1 is b.mp3, whose genre changes, so its cell carries the highlight colour saved in
        // initTestCase().
        const QColor modified =
            tableWidget->table->item(1, genre)->data(Qt::BackgroundRole).value<QBrush>().color();
        QCOMPARE(modified, QColor(QStringLiteral("#ffcdd2")));

        tableWidget->showOldButton->setFocus();
        QTest::keyClick(tableWidget->showOldButton, Qt::Key_Space);
        // The highlight marks a cell that changes, whichever side is shown. File c had no genre,
        // so its old value is an empty text with a mark.
        QCOMPARE(columnCells(tableWidget->table, genre), (Cells{"Rock", "Pop*", "*", "Jazz", "Blues"}));
        QTest::mouseClick(tableWidget->highlightBox, Qt::LeftButton);
        QCOMPARE(columnCells(tableWidget->table, genre), (Cells{"Rock", "Pop", "", "Jazz", "Blues"}));
        QTest::mouseClick(tableWidget->showNewButton, Qt::LeftButton);
        // Switching between old and new values leaves the highlight setting alone, so the marks
        // stay off until the box is checked again.
        QCOMPARE(columnCells(tableWidget->table, genre), (Cells{"Rock", "Ska", "Ska", "Jazz", "Blues"}));
        tableWidget->highlightBox->setFocus();
        QTest::keyClick(tableWidget->highlightBox, Qt::Key_Space);
        QCOMPARE(columnCells(tableWidget->table, genre), (Cells{"Rock", "Ska*", "Ska*", "Jazz", "Blues"}));

        // Forgotten: the table stays, and the choices no longer touch it.
        preview.setOperation(nullptr);
        // With an operation set, this click would bring back "Pop*"; now the cells must stay as
        // they were.
        QTest::mouseClick(tableWidget->showOldButton, Qt::LeftButton);
        QCOMPARE(columnCells(tableWidget->table, genre), (Cells{"Rock", "Ska*", "Ska*", "Jazz", "Blues"}));
        preview.applyUpdateSet();
        QCOMPARE(change.changed().size(), 3);
    }

    // A working copy that drops a value shows an empty, highlighted cell, and the old value
    // under "show old"; a field only the removal touches gets its column.
    void removalShown()
    {
        LoadedFiles loaded;
        AudioFile *file = loaded.add(
            QStringLiteral("r.mp3"),
            {{TagItemType::Genre, QStringLiteral("Pop")}, {TagItemType::Composer, QStringLiteral("Bach")}});
        AudioFileSelection cells(loaded.window.model());
        cells.insert({file}, {Genre, Composer});
        ModelUpdateOperation operation(cells);
        // The values are removed without a replacement, so the new state of both fields is
        // "nothing".
        operation.workingTag(file)->removeItems(TagItemType::Genre);
        operation.workingTag(file)->removeItems(TagItemType::Composer);
        TaggingPreviewWidget preview;
        preview.setOperation(&operation);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        TaggingPreviewTableWidget *tableWidget = preview.tableWidget();
        // The composer is not a common field. Its column can come only from comparing the old tag
        // with the working copy, as the new values alone would not mention it.
        QVERIFY(columnOf(preview, Composer) > 0);
        QCOMPARE(columnCells(tableWidget->table, columnOf(preview, Genre)), Cells{"*"});
        QCOMPARE(columnCells(tableWidget->table, columnOf(preview, Composer)), Cells{"*"});
        QTest::mouseClick(tableWidget->showOldButton, Qt::LeftButton);
        QCOMPARE(columnCells(tableWidget->table, columnOf(preview, Genre)), Cells{"Pop*"});
        QCOMPARE(columnCells(tableWidget->table, columnOf(preview, Composer)), Cells{"Bach*"});
        preview.applyUpdateSet();
        // Applying the default set must not bring "Pop" back: a removal is a change like a new
        // value.
        QVERIFY(operation.workingItems(file, TagItemType::Genre).isEmpty());
        QVERIFY(operation.changedCells().contains(file, Composer));
    }

    // An operation deleted by its owner while the preview shows it leaves a preview that
    // does nothing, instead of one that reads freed memory.
    void operationDeletedEarly()
    {
        GenreChange change;
        TaggingPreviewWidget preview;
        preview.setOperation(change.operation.get());
        // The preview is not told, unlike with setOperation(nullptr). Each call below would use
        // the operation if the preview still held on to it.
        change.operation.reset();
        QTest::mouseClick(preview.tableWidget()->showOldButton, Qt::LeftButton);
        preview.applyUpdateSet();
        preview.updateGui();
        // Refreshing without an operation keeps the five rows already built.
        QCOMPARE(preview.tableWidget()->table->rowCount(), 5);
    }

    // The default set merges artwork by image size when applied, so the preview shows the
    // larger image too rather than the new one.
    void defaultSetKeepsTheLargerArtwork()
    {
        LoadedFiles loaded;
        AudioFile *file = loaded.add(QStringLiteral("big.mp3"), pictures({picture(200, 64)}));
        AudioFile *other = loaded.add(QStringLiteral("small.mp3"), pictures({picture(120, 8)}));
        AudioFileSelection cells(loaded.window.model());
        cells.insert({file, other}, {Artwork});
        ModelUpdateOperation operation(cells);
        // Both files are offered the same picture of 16 pixels a side, which is smaller than the
        // 64 of the first file and larger than the 8 of the second.
        for (AudioFile *target : {file, other}) {
            AudioTag *working = operation.workingTag(target);
            working->removeItems(TagItemType::Artwork);
            working->addItem(picture(40, 16));
        }
        TaggingPreviewWidget preview;
        preview.setOperation(&operation);
        const int column = columnOf(preview, Artwork);
        QVERIFY(column > 0);
        // The first file keeps its own picture, 200 without a mark, since 64 beats 16. The second
        // takes the new one, 40 with a mark, since 16 beats 8.
        QCOMPARE(columnCells(preview.tableWidget()->table, column), (Cells{"200", "40*"}));
        preview.applyUpdateSet();
        QCOMPARE(operation.workingItems(file, TagItemType::Artwork).size(), 1);
        // Applying puts the old picture back into the working copy. It equals the snapshot, so
        // this file no longer counts as changed and one changed cell remains.
        QVERIFY(operation.workingItems(file, TagItemType::Artwork)
                    .first()
                    ->equals(operation.snapshotItems(file, TagItemType::Artwork).first()));
        QCOMPARE(operation.changedCells().cellCount(), 1);
        QVERIFY(operation.changedCells().contains(other, Artwork));
    }

    void artworkCellsUnderMergeModes_data()
    {
        // The "columns" value lists the picture type of each data column, "cells" holds the texts
        // column by column, and "one" the pictures left in the working copy of that file after
        // applying.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QList<Cells>>("cells");
        QTest::addColumn<QStringList>("one");
        const int front = ArtworkTagItem::FrontCover;
        const int back = ArtworkChange::BackCover;
        // Rows: bad, none, one, two.
        const Cells newFront{"null image", "", "200*", "110"};
        // This column exists because "two" has two front covers; a type gets as many columns as a
        // single file needs for it.
        const Cells secondFront{"", "", "", "120"};
        const Cells newBack{"", "50*", "", ""};
        QTest::newRow("1 replace") << 1 << QList<int>{front, front, back}
                                   << QList<Cells>{newFront, secondFront, newBack} << QStringList{"200/3"};
        // The same result as replacing, because the new cover of 64 pixels a side beats the old
        // one of 8.
        QTest::newRow("2 larger image")
            << 2 << QList<int>{front, front, back} << QList<Cells>{newFront, secondFront, newBack}
            << QStringList{"200/3"};
        // "one" has a front cover and keeps it, without a mark. "none" has no back cover, so the
        // new one is still taken.
        QTest::newRow("3 keep existing")
            << 3 << QList<int>{front, front, back}
            << QList<Cells>{{"null image", "", "100", "110"}, secondFront, newBack} << QStringList{"100/3"};
        // Both covers of "one"; the unchanged covers of "two" are not doubled.
        QTest::newRow("4 add the new images")
            << 4 << QList<int>{front, front, back}
            << QList<Cells>{{"null image", "", "100", "110"}, {"", "", "200*", "120"}, newBack}
            << QStringList{"100/3", "200/3"};
    }

    // Each mode shows its cells, and applying it changes exactly the expected pictures.
    void artworkCellsUnderMergeModes()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, columns);
        QFETCH(QList<Cells>, cells);
        QFETCH(QStringList, one);
        ArtworkChange change;
        ArtworkTaggingPreviewWidget preview;
        preview.setOperation(change.operation.get());
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(preview.mergeMode(), 1);
        // For mode 1 the button is already chosen, and pressing it again must leave the mode as it
        // is.
        preview.modeButton(mode)->setFocus();
        QTest::keyClick(preview.modeButton(mode), Qt::Key_Space);
        QCOMPARE(preview.mergeMode(), mode);

        const ExtTableWidget *table = preview.tableWidget()->table;
        QCOMPARE(preview.previewColumns(), columns);
        QCOMPARE(columnCells(table, 0), (Cells{"bad.mp3", "none.mp3", "one.mp3", "two.mp3"}));
        // Besides the picture columns there are the file names in front and a last column with an
        // empty header.
        QCOMPARE(table->columnCount(), columns.size() + 2);
        QCOMPARE(table->horizontalHeaderItem(1)->text(),
                 upperCaseFirst(ArtworkTagItem::pictureTypeName(ArtworkTagItem::FrontCover)));
        QCOMPARE(table->horizontalHeaderItem(int(columns.size()) + 1)->text(), QString());
        for (int column = 0; column < cells.size(); ++column)
            QCOMPARE(columnCells(table, column + 1), cells.at(column));
        QCOMPARE(change.working(change.one), QStringList{"200/3"}); // untouched until applied

        preview.applyChoice();
        QCOMPARE(change.working(change.one), one);
        QCOMPARE(change.working(change.none), QStringList{"50/4"});
        QCOMPARE(change.working(change.two), (QStringList{"110/3", "120/3"}));
        QVERIFY(change.operation->workingItems(change.bad, TagItemType::Artwork).isEmpty());
        // Keeping the existing cover restores red 100, which equals the file's own picture, so the
        // change disappears in mode 3 and remains in the others.
        QCOMPARE(change.operation->changedCells().contains(change.one, Artwork), mode != 3);
        QVERIFY(change.operation->changedCells().contains(change.none, Artwork));
        QVERIFY(!change.operation->changedCells().contains(change.two, Artwork));
        // Applied twice, the choice gives the same pictures.
        preview.applyChoice();
        // Mode 4 is the case to watch: adding to a working copy that already holds 100 and 200
        // must not produce a third picture.
        QCOMPARE(change.working(change.one), one);
    }

    // Replacing with a working copy that lost its second front cover shows the removal: an
    // empty, highlighted cell, the old picture under "show old".
    void artworkRemovalShown()
    {
        LoadedFiles loaded;
        AudioFile *file = loaded.add(QStringLiteral("r.mp3"), pictures({picture(100, 8), picture(120, 8)}));
        AudioFileSelection cells(loaded.window.model());
        cells.insert({file}, {Artwork});
        ModelUpdateOperation operation(cells);
        AudioTag *working = operation.workingTag(file);
        working->removeItems(TagItemType::Artwork);
        // Equal to the file's first picture, so the first column shows it unmarked and the loss of
        // the second is the one difference.
        working->addItem(picture(100, 8));
        ArtworkTaggingPreviewWidget preview;
        preview.setOperation(&operation);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(preview.mergeMode(), 1);
        TaggingPreviewTableWidget *tableWidget = preview.tableWidget();
        const int front = ArtworkTagItem::FrontCover;
        // The working copy has a single front cover, but the file's second one still needs a
        // column to show its removal in.
        QCOMPARE(preview.previewColumns(), (QList<int>{front, front}));
        QCOMPARE(columnCells(tableWidget->table, 1), Cells{"100"});
        QCOMPARE(columnCells(tableWidget->table, 2), Cells{"*"});
        QTest::mouseClick(tableWidget->showOldButton, Qt::LeftButton);
        QCOMPARE(columnCells(tableWidget->table, 2), Cells{"120*"});
        preview.applyChoice();
        QCOMPARE(operation.workingItems(file, TagItemType::Artwork).size(), 1);
        QVERIFY(operation.changedCells().contains(file, Artwork));
    }

    // Covers the old values of changed pictures, the numbering of columns that share a type, and a
    // preview whose operation has been taken away.
    void artworkShowOldAndForget()
    {
        ArtworkChange change;
        ArtworkTaggingPreviewWidget preview;
        preview.setOperation(change.operation.get());
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        TaggingPreviewTableWidget *tableWidget = preview.tableWidget();
        QTest::mouseClick(tableWidget->showOldButton, Qt::LeftButton);
        // The new back cover: highlighted, but nothing to show as the current value.
        QCOMPARE(columnCells(tableWidget->table, 3), (Cells{"", "*", "", ""}));
        QCOMPARE(columnCells(tableWidget->table, 1), (Cells{"null image", "", "100*", "110"}));
        QTest::mouseClick(tableWidget->highlightBox, Qt::LeftButton);
        QCOMPARE(columnCells(tableWidget->table, 1), (Cells{"null image", "", "100", "110"}));

        // Counts the earlier columns of the same type from zero: the two front covers are 0 and 1,
        // and the back cover starts again at 0.
        QCOMPARE(preview.columnOccurrence(0), 0);
        QCOMPARE(preview.columnOccurrence(1), 1);
        QCOMPARE(preview.columnOccurrence(2), 0);
        QList<TagItem *> items = change.operation->snapshotItems(change.two, TagItemType::Artwork);
        // The same zero-based count finds the picture for a column. "two" has two front covers, so
        // 1 gives the second and 2 gives null.
        QCOMPARE(ArtworkTaggingPreviewWidget::nthOfPictureType(items, ArtworkTagItem::FrontCover, 1),
                 items.at(1));
        QVERIFY(!ArtworkTaggingPreviewWidget::nthOfPictureType(items, ArtworkTagItem::FrontCover, 2));

        preview.setOperation(nullptr);
        // Mode 4 would leave both 100 and 200 in "one". With no operation set, neither the click
        // nor applying may do so, and the three columns stay.
        QTest::mouseClick(preview.modeButton(4), Qt::LeftButton);
        QCOMPARE(preview.previewColumns().size(), 3);
        preview.applyChoice();
        QCOMPARE(change.working(change.one), QStringList{"200/3"});
    }
};

// Supplies main() with an application object. The moc output is included after it because a class
// with Q_OBJECT defined in a source file needs its generated code in the same unit.
QTEST_MAIN(tst_TaggingPreview)
#include "tst_taggingpreview.moc"
