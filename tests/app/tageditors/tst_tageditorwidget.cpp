/*
 * Checks how the tag editor base class loads the values of selected files into rows, follows edits
 * and hands the outcome to an update operation. A subclass without input widgets takes the place
 * of a real editor: a test records texts per row, and the base class asks the overrides which rows
 * changed, which are empty and what to write. The usual path is setSelection(), row changes, then
 * applyTo() on an operation whose working tags are compared with expected texts. Other tests cover
 * the static widget helpers, the custom events and the choice of editor class.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/tageditors/support_tageditors.h"
#include "app/tageditors/tageditorwidget.h"
#include "libcore/text/texttable.h"
#include "libgui/editing/tageditorregistry.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

namespace {

// An editor without widgets: the test sets each row's text; a row set to a text is written
// to every file (or only to onlyFile when set), an empty text removes the row's value.
class TextRowsEditor : public TagEditorWidget
{
public:
    TextRowsEditor(int itemType, int mode, QWidget *parent = nullptr)
        : TagEditorWidget(itemType, mode, parent)
    {
    }

    // Only records the text. The items change later, when the base class takes the input in, for
    // instance in commitInput(), and asks the overrides below about the row.
    void setRowText(int row, const QString &text) { texts.insert(row, text); }
    void removeRow(int row) { onRowRemoved(row); }
    void appendRow() { insertRow(nullptr, rowCount()); }
    void moveRow(int from, int to) { onRowMoved(from, to); }
    // Every row's entry for a selected file; nothing for other files.
    QList<TagItem *> entries(AudioFile *file) const
    {
        // Nulls stay in the list, so an index in the result is a row number. The selection check
        // sits in the loop condition, so a file outside the selection gives an empty list, not a
        // list of nulls.
        QList<TagItem *> result;
        for (int row = 0; files().contains(file) && row < rowCount(); ++row)
            result.append(workingItem(file, row));
        return result;
    }
    QList<TagItem *> loaded(AudioFile *file) const
    {
        QList<TagItem *> result;
        for (int row = 0; files().contains(file) && row < rowCount(); ++row)
            result.append(const_cast<TagItem *>(loadedItem(file, row)));
        return result;
    }

    // Keyed by row number and not shifted when rows are inserted, moved or removed. A test that
    // edits first and changes rows afterwards has to commit and clear it, or the text would be
    // taken for another row.
    QMap<int, QString> texts;
    AudioFile *onlyFile = nullptr;

protected:
    bool isRowModified(AudioFile *file, int row) const override
    {
        // The presence of the key counts, not its text: a row set to an empty text is still
        // modified, and isRowEmpty() then turns the change into a removal.
        return texts.contains(row) && (!onlyFile || file == onlyFile);
    }
    bool isRowEmpty(AudioFile *, int row) const override { return texts.value(row).isEmpty(); }
    void writeRow(TagItem *item, AudioFile *, int row) override { item->fromVariant(texts.value(row)); }
};

QStringList entryTexts(const QList<TagItem *> &items)
{
    QStringList result;
    for (const TagItem *item : items)
        result.append(item ? item->toString() : QStringLiteral("-"));
    return result;
}

} // namespace

class TestTagEditorWidget : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initTagEditorTests(); }

    void multiValueItemTypes()
    {
        QVERIFY(TagEditorWidget::isMultiValueItemType(TagItemType::Artist));
        QVERIFY(TagEditorWidget::isMultiValueItemType(TagItemType::UserDefinedText));
        QVERIFY(!TagEditorWidget::isMultiValueItemType(TagItemType::Title));
        QVERIFY(!TagEditorWidget::isMultiValueItemType(TagItemType::TrackNumber));
    }

    // Rows loaded by mode: one row at first in modes 0 and 1, all in 3, none in 2.
    void loadingByMode()
    {
        EditorTable table;
        AudioFile *two = table.addFile({{TagItemType::Artist, "A1"}, {TagItemType::Artist, "A2"}});
        AudioFile *none = table.addFile();
        AudioFile *three = table.addFile(
            {{TagItemType::Artist, "B1"}, {TagItemType::Artist, "B2"}, {TagItemType::Artist, "B3"}});
        const AudioFileSelection cells = table.cells({two, none, three}, TagItemType::Artist);
        // The largest count of a single file, not the sum: 2, 0 and 3 values give 3. An empty
        // selection gives 0.
        QCOMPARE(TagEditorWidget::maxItemCount(TagItemType::Artist, cells), 3);
        QCOMPARE(TagEditorWidget::maxItemCount(TagItemType::Artist, AudioFileSelection()), 0);

        TextRowsEditor multi(TagItemType::Artist, TagEditorWidget::MultiValueMode);
        multi.setSelection(cells);
        QVERIFY(multi.isEnabled());
        QCOMPARE(multi.rowCount(), 3);
        QCOMPARE(entryTexts(multi.entries(two)), QStringList({"A1", "A2", "-"}));
        QCOMPARE(entryTexts(multi.entries(none)), QStringList({"-", "-", "-"}));
        QCOMPARE(entryTexts(multi.entries(three)), QStringList({"B1", "B2", "B3"}));
        QCOMPARE(entryTexts(multi.loaded(three)), QStringList({"B1", "B2", "B3"}));
        // This file is added after the selection was made and is not part of it, so there are no
        // rows to ask for.
        QCOMPARE(multi.entries(table.addFile({})), QList<TagItem *>());
        QCOMPARE(multi.itemsAtRow(5), QList<TagItem *>({nullptr, nullptr, nullptr}));
        QVERIFY(!multi.isModified());

        TextRowsEditor single(TagItemType::Artist, TagEditorWidget::SingleValueMode);
        single.setSelection(cells);
        QCOMPARE(single.rowCount(), 1);
        QCOMPARE(entryTexts(single.entries(none)), QStringList({"-"}));
        QCOMPARE(entryTexts(single.entries(three)), QStringList({"B1"}));
        QVERIFY(!single.isModified());

        TextRowsEditor append(TagItemType::Artist, TagEditorWidget::AppendMode);
        append.setSelection(cells);
        QCOMPARE(append.rowCount(), 0);
        // No existing value is shown, yet first() is 3, the index just past the last value of the
        // longest file.
        QCOMPARE(append.first(), 3);

        TextRowsEditor ranged(TagItemType::Artist, TagEditorWidget::MultiValueMode);
        // The range starts at value 1 and -1 sets no upper end, so 3 - 1 = 2 rows remain and row 0
        // holds B2 for the longest file.
        ranged.setSelection(cells, 1, -1);
        QCOMPARE(ranged.rowCount(), 2);
        QCOMPARE(entryTexts(ranged.entries(three)), QStringList({"B2", "B3"}));
    }

    // Removing every row removes every value of the type and nothing else; a null between two
    // values leaves no gap; untouched files get no working tag at all.
    void applying()
    {
        EditorTable table;
        AudioFile *a = table.addFile(
            {{TagItemType::Artist, "A1"}, {TagItemType::Artist, "A2"}, {TagItemType::Title, "Song"}});
        AudioFile *b = table.addFile({{TagItemType::Title, "Other"}});
        const AudioFileSelection cells = table.cells({a, b}, TagItemType::Artist);

        TextRowsEditor editor(TagItemType::Artist, TagEditorWidget::MultiValueMode);
        editor.setSelection(cells);
        // From the last row upwards: removing row 0 first would move the second value to row 0 and
        // leave no row 1 to remove.
        editor.removeRow(1);
        editor.removeRow(0);
        QCOMPARE(editor.rowCount(), 0);
        QVERIFY(editor.isModified());
        auto *operation = new ModelUpdateOperation(cells);
        editor.applyTo(operation);
        // File b had no artist to lose, so its entries do not differ from what was loaded and the
        // operation does not take it in.
        QCOMPARE(operation->files(), QList<AudioFile *>({a}));
        QCOMPARE(operation->workingTag(a)->itemTexts(TagItemType::Artist), QStringList());
        QCOMPARE(operation->workingTag(a)->itemTexts(TagItemType::Title), QStringList({"Song"}));
        delete operation;

        // The first operation was not applied, so the files are unchanged and this loads A1 and A2
        // again as two rows; the appended one is row 2, which gets "Z".
        editor.setSelection(cells);
        editor.appendRow();
        editor.setRowText(0, "X");
        editor.setRowText(1, QString());
        editor.setRowText(2, "Z");
        operation = new ModelUpdateOperation(cells);
        editor.applyTo(operation);
        QCOMPARE(operation->workingTag(a)->itemTexts(TagItemType::Artist), QStringList({"X", "Z"}));
        QCOMPARE(operation->workingTag(b)->itemTexts(TagItemType::Artist), QStringList({"X", "Z"}));
        QCOMPARE(operation->workingTag(b)->itemTexts(TagItemType::Title), QStringList({"Other"}));
        delete operation;
    }

    // Rows added, moved and removed move the edited file's entries and the loaded items of
    // every file alike; the file the edit left alone still writes its removed row.
    void rowsAfterAnEdit()
    {
        EditorTable table;
        AudioFile *a = table.addFile({{TagItemType::Artist, "A1"}, {TagItemType::Artist, "A2"}});
        AudioFile *b = table.addFile({{TagItemType::Artist, "B1"}});
        const AudioFileSelection cells = table.cells({a, b}, TagItemType::Artist);

        TextRowsEditor editor(TagItemType::Artist, TagEditorWidget::MultiValueMode);
        editor.setSelection(cells);
        // isRowModified() now answers false for b, so the coming edit of row 1 reaches a alone and
        // b keeps its null there.
        editor.onlyFile = a;
        editor.setRowText(1, "X");
        editor.commitInput();
        // The text has become part of a's working item by now. Left in the map, it would still
        // belong to row 1 after the rows below have moved, and would overwrite whatever entry
        // stands there.
        editor.texts.clear();
        QCOMPARE(entryTexts(editor.entries(a)), QStringList({"A1", "X"}));
        QCOMPARE(entryTexts(editor.entries(b)), QStringList({"B1", "-"}));

        editor.appendRow();
        // The new empty row 2 goes to the front: a's entries A1, X, null become null, A1, X, and
        // its loaded items A1, A2, null become null, A1, A2. Both lists have to shift together, or
        // a row would be paired with another row's loaded item.
        editor.moveRow(2, 0);
        QCOMPARE(entryTexts(editor.entries(a)), QStringList({"-", "A1", "X"}));
        QCOMPARE(entryTexts(editor.loaded(a)), QStringList({"-", "A1", "A2"}));
        QCOMPARE(entryTexts(editor.entries(b)), QStringList({"-", "B1", "-"}));
        QCOMPARE(entryTexts(editor.loaded(b)), QStringList({"-", "B1", "-"}));
        QStringList atRow = entryTexts(editor.itemsAtRow(2));
        // The order of the files within a row is not part of the check; sorted, "-" comes before
        // "X".
        atRow.sort();
        QCOMPARE(atRow, QStringList({"-", "X"}));

        // Takes out A1 for a and B1 for b, though onlyFile still names a: that field limits row
        // texts, not removals.
        editor.removeRow(1);
        QCOMPARE(entryTexts(editor.entries(a)), QStringList({"-", "X"}));
        QCOMPARE(entryTexts(editor.loaded(a)), QStringList({"-", "A2"}));
        QCOMPARE(entryTexts(editor.entries(b)), QStringList({"-", "-"}));
        auto *operation = new ModelUpdateOperation(cells);
        editor.applyTo(operation);
        QCOMPARE(operation->workingTag(a)->itemTexts(TagItemType::Artist), QStringList({"X"}));
        QCOMPARE(operation->workingTag(b)->itemTexts(TagItemType::Artist), QStringList());
        delete operation;
        QCOMPARE(itemTexts(a, TagItemType::Artist), QStringList({"A1", "A2"}));
    }

    // The operation gets copies: the editor's items survive the operation, and an editor may
    // apply twice; its items die with the next selection, the files' own never.
    void applyGivesCopies()
    {
        EditorTable table;
        AudioFile *a = table.addFile({{TagItemType::Title, "Old"}});
        const AudioFileSelection cells = table.cells({a}, TagItemType::Title);
        TextRowsEditor editor(TagItemType::Title, TagEditorWidget::SingleValueMode);
        editor.setSelection(cells);
        // A QPointer turns null when its object is destroyed, so the test can ask later which
        // items are still alive without touching freed memory.
        const QPointer<TagItem> own = a->combinedTag()->item(TagItemType::Title);
        editor.setRowText(0, "New");
        QVERIFY(editor.isModified());
        const QPointer<TagItem> clone = editor.entries(a).value(0);
        QVERIFY(clone && clone != own && clone->parent() == &editor);

        auto *operation = new ModelUpdateOperation(cells);
        editor.applyTo(operation);
        QVERIFY(!operation->workingTag(a)->itemList().contains(clone.data()));
        delete operation;
        QVERIFY(own);
        QVERIFY(clone);
        QCOMPARE(clone->toString(), QStringLiteral("New"));

        auto *again = new ModelUpdateOperation(cells);
        editor.applyTo(again);
        // Unlike the first operation this one is applied and has to outlive the call, since undo()
        // below takes it back; so it is not deleted here.
        table.queue().apply(again);
        QCOMPARE(itemTexts(a, TagItemType::Title), QStringList({"New"}));
        QVERIFY(clone);

        editor.setSelection(cells);
        // The clone has to be gone when setSelection() returns; a deleteLater() would leave the
        // pointer set, as no event loop runs in between.
        QVERIFY(clone.isNull());
        QVERIFY(!editor.isModified());
        table.queue().undo();
        QCOMPARE(itemTexts(a, TagItemType::Title), QStringList({"Old"}));
    }

    // An emptied row drops the editor's clone; the file's own item stays.
    void emptiedRow()
    {
        EditorTable table;
        AudioFile *a = table.addFile({{TagItemType::Title, "Old"}});
        TextRowsEditor editor(TagItemType::Title, TagEditorWidget::SingleValueMode);
        editor.setSelection(table.cells({a}, TagItemType::Title));
        editor.setRowText(0, "New");
        editor.commitInput();
        const QPointer<TagItem> clone = editor.entries(a).value(0);
        editor.setRowText(0, QString());
        QVERIFY(editor.isModified());
        // setRowText() touched the map alone, so it is isModified() that takes the empty text in,
        // and the clone has to be destroyed by the time it returns.
        QVERIFY(clone.isNull());
        QCOMPARE(editor.entries(a).value(0), nullptr);
        QCOMPARE(itemTexts(a, TagItemType::Title), QStringList({"Old"}));
    }

    void inputWidgetStates()
    {
        const QString mixed = textForId(MixedValuesTextId);
        QVERIFY(!mixed.isEmpty());
        QLineEdit wide;
        TagEditorWidget::setInputWidgetEnabled(&wide, false);
        QVERIFY(!wide.isEnabled());
        QCOMPARE(wide.text().toLower(), mixed.toLower());
        TagEditorWidget::setInputWidgetEnabled(&wide, true);
        QVERIFY(wide.isEnabled());
        QVERIFY(wide.text().isEmpty());

        QLineEdit narrow;
        narrow.setMaximumWidth(99);
        TagEditorWidget::setInputWidgetEnabled(&narrow, false);
        QVERIFY(narrow.text().isEmpty());

        QComboBox fixed;
        fixed.addItems({"", "a"});
        TagEditorWidget::setInputWidgetEnabled(&fixed, false);
        // A combo box that is not editable can show its entries only, so the mixed state is "no
        // entry", index -1; enabling goes back to the first entry.
        QCOMPARE(fixed.currentIndex(), -1);
        TagEditorWidget::setInputWidgetEnabled(&fixed, true);
        QCOMPARE(fixed.currentIndex(), 0);

        QSpinBox spin;
        spin.setRange(3, 9);
        // A value away from the minimum makes the reset visible: a QSpinBox can display a text in
        // place of a number at its minimum only, so 7 gives way to 3.
        spin.setValue(7);
        TagEditorWidget::setInputWidgetEnabled(&spin, false);
        QCOMPARE(spin.value(), 3);
        QCOMPARE(spin.text().toLower(), mixed.toLower());

        QCheckBox check;
        TagEditorWidget::setInputWidgetEnabled(&check, false);
        QCOMPARE(check.checkState(), Qt::PartiallyChecked);
        TagEditorWidget::setInputWidgetEnabled(&check, true);
        QCOMPARE(check.checkState(), Qt::Unchecked);

        QTableWidget grid(0, 2);
        TagEditorWidget::setInputWidgetEnabled(&grid, false);
        QCOMPARE(grid.rowCount(), 1);
        QCOMPARE(grid.item(0, 1)->text().toLower(), mixed.toLower());
        TagEditorWidget::setInputWidgetEnabled(&grid, true);
        QCOMPARE(grid.rowCount(), 0);

        QPlainTextEdit text;
        TagEditorWidget::setInputWidgetEnabled(&text, false);
        QCOMPARE(text.toPlainText().toLower(), mixed.toLower());
        QLabel label;
        TagEditorWidget::setInputWidgetEnabled(&label, false);
        QCOMPARE(label.text().toLower(), mixed.toLower());
        TagEditorWidget::setInputWidgetEnabled(nullptr, false);
    }

    // The two event types are distinct and shared; the finished event emits editingFinished.
    void customEvents()
    {
        QVERIFY(TagEditorWidget::editingStartedEventType() != TagEditorWidget::editingFinishedEventType());
        QCOMPARE(TagEditorWidget::editingStartedEventType(), TagEditorWidget::editingStartedEventType());
        QVERIFY(TagEditorWidget::editingFinishedEventType() >= QEvent::User);
        TextRowsEditor editor(TagItemType::Title, TagEditorWidget::InlineMode);
        QSignalSpy finished(&editor, &TagEditorWidget::editingFinished);
        // postEvent() takes ownership of the event and needs it on the heap; sendPostedEvents()
        // then delivers both at once without a running event loop.
        QCoreApplication::postEvent(&editor, new QEvent(TagEditorWidget::editingStartedEventType()));
        QCoreApplication::postEvent(&editor, new QEvent(TagEditorWidget::editingFinishedEventType()));
        QCoreApplication::sendPostedEvents(&editor);
        // One signal for two events: the started event must not emit it.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<TagEditorWidget *>(), &editor);
    }

    void registrations_data()
    {
        QTest::addColumn<int>("itemType");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("editorClass"); // empty: no editor
        QTest::newRow("title in the table") << int(TagItemType::Title) << 0 << "StringTagEditorWidget";
        QTest::newRow("artist, all values") << int(TagItemType::Artist) << 3 << "StringTagEditorWidget";
        QTest::newRow("title in a dock") << int(TagItemType::Title) << 4 << "";
        QTest::newRow("track number") << int(TagItemType::TrackNumber) << 0 << "IntegerTagEditorWidget";
        QTest::newRow("compilation") << int(TagItemType::PartOfCompilation) << 0 << "BooleanTagEditorWidget";
        QTest::newRow("release date") << int(TagItemType::ReleaseDate) << 1 << "DateTimeTagEditorWidget";
        QTest::newRow("unknown APE data") << int(TagItemType::UnknownApeData) << 1 << "";
    }

    // Editors come by item type, else by data type; the file table asks the toolkit's registry,
    // which learns the same answers.
    void registrations()
    {
        QFETCH(int, itemType);
        QFETCH(int, mode);
        QFETCH(QString, editorClass);
        QCOMPARE(TagEditorWidget::hasEditor(itemType, mode), !editorClass.isEmpty());
        QCOMPARE(TagEditorRegistry::hasEditor(itemType, TagItem::dataTypeOf(itemType), mode),
                 !editorClass.isEmpty());
        // On the stack and declared before the editor is made: it deletes the editor as its child
        // when the row's run ends.
        QWidget parent;
        TagEditorWidget *editor = TagEditorWidget::createEditor(itemType, mode, &parent);
        QCOMPARE(editor ? QString::fromLatin1(editor->metaObject()->className()) : QString(), editorClass);
        if (editor) {
            QCOMPARE(editor->parent(), &parent);
            QCOMPARE(editor->itemType(), itemType);
            QCOMPARE(editor->mode(), mode);
            QVERIFY(!editor->isEnabled()); // until a selection is set
        }
    }

    void noEditorForOtherData()
    {
        QVERIFY(!TagEditorWidget::hasEditor(TagItemType::UnknownApeData, TagEditorWidget::SingleValueMode));
        QCOMPARE(
            TagEditorWidget::createEditor(TagItemType::UnknownApeData, TagEditorWidget::InlineMode, nullptr),
            nullptr);
    }
};

QTEST_MAIN(TestTagEditorWidget)
#include "tst_tageditorwidget.moc"
