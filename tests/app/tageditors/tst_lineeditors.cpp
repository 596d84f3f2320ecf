/*
 * Drives the single-line tag editors (text, yes/no, number and date) with simulated keys and
 * clicks, then looks at the tags in the files. Each test fills its own table with files, and the
 * Editing helper puts an editor over one item type of those files and shows it. Edits reach the
 * files through an update operation run by the table's queue, so undo can be tested on the same
 * path. Much of the checking concerns when a row counts as changed, because an unchanged row must
 * leave the files alone. Keys and focus need a window that can become active.
 */
#include <QAbstractItemModel>
#include <QCompleter>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/tageditors/linetageditorwidget.h"
#include "app/tageditors/support_tageditors.h"
#include "app/tageditors/tageditorwidget.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/util/partialdatetime.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/edits/contenttiplabel.h"
#include "libgui/edits/datetimeeditor.h"
#include "libgui/numbers/extspinbox.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/datetimetagitem.h"
#include "libtagging/model/tagitem.h"

namespace {

// What a row displays while its files disagree. It is compared with the text of line edits and
// spin boxes alike.
QString placeholder()
{
    return upperCaseFirst(textForId(MixedValuesTextId));
}

// An editor of the type and mode over the files' cells, shown so that focus and keys work.
struct Editing {
    // The selection is made from the table's current cells, and it is this same selection that is
    // later both shown and written. Tests pass it to setSelection() again to reload the editor
    // after the files have changed.
    Editing(EditorTable &table, const QList<AudioFile *> &files, int itemType, int mode)
        : table(table),
          cells(table.cells(files, itemType))
    {
        // The factory returns the general editor type. An item type or mode served by another kind
        // of editor would make the cast null, so this helper is only for line editors.
        editor.reset(
            qobject_cast<LineTagEditorWidget *>(TagEditorWidget::createEditor(itemType, mode, nullptr)));
        editor->setSelection(cells);
        editor->show();
        editor->activateWindow();
        // Waits for the window system. The result is kept instead of checked, since a constructor
        // cannot fail a test; tests that rely on focus verify it themselves.
        active = QTest::qWaitForWindowActive(editor.get());
    }

    // Looks the row up anew on each call, because rows come and go while a test runs and a kept
    // pointer could outlive its row.
    const LineEditorRow *row(int n) const { return editor->rowWidgets(n); }
    // The caller names the widget class it expects in the row; a row with another kind of input
    // gives null.
    template<class Input>
    Input *input(int n = 0) const
    {
        return qobject_cast<Input *>(row(n)->input);
    }
    void clickEdit(int n = 0) { QTest::mouseClick(row(n)->editButton, Qt::LeftButton); }

    // What the editor would do to the files: the operation (null when not modified) applied
    // through the queue.
    bool applyThroughQueue()
    {
        // An unmodified editor queues nothing, so the return value also tells a test whether the
        // editor saw a change.
        if (!editor->isModified())
            return false;
        // Once passed to the queue the operation is not deleted here; the queue needs it for undo.
        auto *operation = new ModelUpdateOperation(cells);
        editor->applyTo(operation);
        table.queue().apply(operation);
        return true;
    }

    // Only a reference, so the table has to be declared before the Editing object in each test.
    EditorTable &table;
    // Stands before the editor so that it is destroyed after it: members go in reverse order, and
    // the editor was given this selection.
    AudioFileSelection cells;
    std::unique_ptr<LineTagEditorWidget> editor;
    bool active = false;
};

} // namespace

// The slots share no state, so each can run alone. A slot whose name ends in _data fills the table
// of cases for the slot of the same name without that ending.
class TestLineEditors : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initTagEditorTests(); }

    // A mixed row shows the placeholder and is written nowhere until opened; opened, it starts
    // empty and writes the typed value to every file, as one undoable step.
    void mixedRowOpenedAndWritten()
    {
        EditorTable table;
        // The empty variant makes a file with no title at all. Two files with "A" and one with
        // none are enough to make the row mixed.
        const QList<AudioFile *> files = table.addFiles(TagItemType::Title, {"A", "A", QVariant()});
        Editing e(table, files, TagItemType::Title, TagEditorWidget::SingleValueMode);
        auto *edit = e.input<QLineEdit>();
        QVERIFY(!edit->isEnabled());
        QCOMPARE(edit->text(), placeholder());
        // The two buttons take turns: edit shows while the row is closed, undo once it has been
        // opened.
        QVERIFY(!e.row(0)->editButton->isHidden());
        QVERIFY(e.row(0)->undoButton->isHidden());
        QVERIFY(!e.editor->isModified());

        e.clickEdit();
        QVERIFY(edit->isEnabled());
        QVERIFY(edit->text().isEmpty());
        QVERIFY(!e.row(0)->undoButton->isHidden());
        QVERIFY(e.row(0)->editButton->isHidden());
        QVERIFY(edit->completer());
        // Completion offers each existing value once, and the file without a title adds nothing,
        // so two times "A" gives one entry.
        QCOMPARE(edit->completer()->model()->rowCount(), 1);

        QTest::keyClicks(edit, "B");
        QVERIFY(e.applyThroughQueue());
        // One step for three files, so a single undo has to restore them all, including the third
        // file's lack of a title.
        QCOMPARE(table.undoCount(), 1);
        for (AudioFile *file : files)
            QCOMPARE(itemTexts(file, TagItemType::Title), QStringList({"B"}));
        table.queue().undo();
        QCOMPARE(itemTexts(files.at(0), TagItemType::Title), QStringList({"A"}));
        QCOMPARE(itemTexts(files.at(2), TagItemType::Title), QStringList());

        // Undo on the row drops what was typed and writes nothing again.
        e.editor->setSelection(e.cells);
        e.clickEdit();
        QTest::keyClicks(edit, "C");
        // The row goes back to its closed, mixed state, so the typed "C" is gone and the
        // placeholder returns.
        QTest::mouseClick(e.row(0)->undoButton, Qt::LeftButton);
        QCOMPARE(edit->text(), placeholder());
        QVERIFY(!e.editor->isModified());

        // Opened by a click into its different values and left empty, typed into or not:
        // nothing is written.
        QVERIFY(e.editor->openMixedRowAt(edit));
        // Opening the row this way is not a change in itself, unlike the edit button below, for
        // which an empty field is already an order to clear.
        QVERIFY(!e.editor->isModified());
        QTest::keyClicks(edit, "D");
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(!e.editor->isModified());

        // The edit button empties the field for every file, as its tip says: left as it
        // opened, it clears the title of all of them in one step; typed into and emptied,
        // the same.
        e.editor->setSelection(e.cells);
        // The row was left open by the check above. Setting the selection has closed it again, so
        // the button is there to be clicked.
        e.clickEdit();
        QVERIFY(edit->text().isEmpty() && edit->hasFocus());
        QVERIFY(e.applyThroughQueue());
        // Still 1 and not 2: the first step was undone, which brought the count to 0, and clearing
        // the titles added one.
        QCOMPARE(table.undoCount(), 1);
        for (AudioFile *file : files)
            QCOMPARE(itemTexts(file, TagItemType::Title), QStringList());
        table.queue().undo();
        QCOMPARE(itemTexts(files.at(0), TagItemType::Title), QStringList({"A"}));
        e.editor->setSelection(e.cells);
        e.clickEdit();
        QTest::keyClicks(edit, "D");
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(e.applyThroughQueue());
        for (AudioFile *file : files)
            QCOMPARE(itemTexts(file, TagItemType::Title), QStringList());
    }

    // A row every file agrees on is written only when the user changes it: shown and applied
    // untouched, nothing happens, even where the files' texts differ in what the comparison
    // ignores (an empty text against no item).
    void agreedRowsUntouched()
    {
        EditorTable table;
        const QList<AudioFile *> same = table.addFiles(TagItemType::Title, {"Same", "Same"});
        Editing e(table, same, TagItemType::Title, TagEditorWidget::SingleValueMode);
        QCOMPARE(e.input<QLineEdit>()->text(), QStringLiteral("Same"));
        QVERIFY(e.input<QLineEdit>()->isEnabled());
        QVERIFY(!e.editor->isModified());
        // Built by hand because applyThroughQueue() stops at an unmodified editor. Here applyTo()
        // itself must leave the operation without files even when it is called.
        auto *operation = new ModelUpdateOperation(e.cells);
        e.editor->applyTo(operation);
        QVERIFY(operation->files().isEmpty());
        delete operation;

        // Typing the same value again is no change either.
        e.input<QLineEdit>()->selectAll();
        // Typing over the selection passes through "S", "Sa" and "Sam" before it is "Same" again,
        // so the state has to follow from comparing values, not from the fact that keys were
        // pressed.
        QTest::keyClicks(e.input<QLineEdit>(), "Same");
        QVERIFY(!e.editor->isModified());

        const QList<AudioFile *> none = table.addFiles(TagItemType::Title, {QVariant(), QVariant()});
        Editing empty(table, none, TagItemType::Title, TagEditorWidget::SingleValueMode);
        // Files without any title still get one row to type in, and it is open at once because
        // they agree on having none.
        QCOMPARE(empty.editor->rowCount(), 1);
        QVERIFY(empty.input<QLineEdit>()->isEnabled());
        QVERIFY(!empty.editor->isModified());
    }

    // Long runs of one value, in whatever order the selection walks its files: one file that
    // differs anywhere makes the row mixed; the empty forms (no item, an empty text, 0, false)
    // agree with each other.
    void agreementOverManyFiles_data()
    {
        // Each case gives the value of 39 files, the value of the one that differs, and whether
        // the row should still count as agreed.
        QTest::addColumn<int>("itemType");
        QTest::addColumn<QVariant>("common");
        QTest::addColumn<QVariant>("odd");
        QTest::addColumn<bool>("agreed");
        const QVariant none;
        QTest::newRow("text, one other")
            << int(TagItemType::Title) << QVariant("Same") << QVariant("Other") << false;
        // Case matters for agreement, though completion treats spellings that differ only in case
        // as one.
        QTest::newRow("text, one in other case")
            << int(TagItemType::Title) << QVariant("Same") << QVariant("same") << false;
        QTest::newRow("text, one without") << int(TagItemType::Title) << QVariant("Same") << none << false;
        QTest::newRow("none, one text") << int(TagItemType::Title) << none << QVariant("Text") << false;
        QTest::newRow("none, one empty text") << int(TagItemType::Title) << none << QVariant("") << true;
        QTest::newRow("text, all same")
            << int(TagItemType::Title) << QVariant("Same") << QVariant("Same") << true;
        QTest::newRow("number, one other")
            << int(TagItemType::TrackCount) << QVariant(12) << QVariant(13) << false;
        QTest::newRow("number 0, one without") << int(TagItemType::TrackCount) << QVariant(0) << none << true;
        QTest::newRow("false, one without")
            << int(TagItemType::PartOfCompilation) << QVariant(false) << none << true;
        // False equals a missing value, but that must not make it equal to true.
        QTest::newRow("true, one false")
            << int(TagItemType::PartOfCompilation) << QVariant(true) << QVariant(false) << false;
    }

    void agreementOverManyFiles()
    {
        QFETCH(int, itemType);
        QFETCH(QVariant, common);
        QFETCH(QVariant, odd);
        QFETCH(bool, agreed);
        EditorTable table;
        // First, middle and last of the 40 places. With the odd file first, the value that the
        // others are measured against is itself the odd one; with it last, a comparison that stops
        // early would miss it.
        for (int oddAt : {0, 20, 39}) {
            QVariantList values(40, common);
            values[oddAt] = odd;
            // The table keeps the files of earlier rounds, but each editor covers only the 40 just
            // added.
            Editing e(table, table.addFiles(itemType, values), itemType, TagEditorWidget::SingleValueMode);
            // An agreed row is open and needs no edit button; a mixed one is disabled and shows
            // the button. Both must follow the same decision.
            QCOMPARE(e.row(0)->input->isEnabled(), agreed);
            QCOMPARE(e.row(0)->editButton->isHidden(), agreed);
        }
    }

    void spacesAndCompletions()
    {
        EditorTable table;
        const QList<AudioFile *> files =
            table.addFiles(TagItemType::Artist, {"The Band", "the band", "Other"});
        Editing e(table, files, TagItemType::Artist, TagEditorWidget::SingleValueMode);
        e.clickEdit();
        QCompleter *completer = e.input<QLineEdit>()->completer();
        QVERIFY(completer);
        QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
        QAbstractItemModel *model = completer->model();
        // Three files give two entries, since "The Band" and "the band" merge. They come sorted,
        // "Other" first.
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Other"));
        // Lowercased because the test leaves open which of the two spellings is kept.
        QCOMPARE(model->index(1, 0).data().toString().toLower(), QStringLiteral("the band"));

        // The three spaces count as no value, so applying them removes the artist that each file
        // had.
        QTest::keyClicks(e.input<QLineEdit>(), "   ");
        QVERIFY(e.applyThroughQueue()); // only spaces: no value
        QCOMPARE(itemTexts(files.at(0), TagItemType::Artist), QStringList());

        // All files now agree on having no artist, so this row is open from the start and needs no
        // click on the edit button.
        Editing again(table, files, TagItemType::Artist, TagEditorWidget::SingleValueMode);
        QTest::keyClicks(again.input<QLineEdit>(), " padded ");
        QVERIFY(again.applyThroughQueue());
        // Spaces around real text are kept as typed; only a text made of nothing but spaces counts
        // as empty.
        QCOMPARE(itemTexts(files.at(2), TagItemType::Artist), QStringList({" padded "}));
    }

    // Multi-value rows: add appends an empty row, but not a second empty one; an emptied later
    // row goes when editing finishes, an emptied first row stays and writes no value.
    void multiValueRows()
    {
        EditorTable table;
        AudioFile *file = table.addFile(
            {{TagItemType::Artist, "One"}, {TagItemType::Artist, "Two"}, {TagItemType::Artist, "Three"}});
        Editing e(table, {file}, TagItemType::Artist, TagEditorWidget::MultiValueMode);
        QCOMPARE(e.editor->rowCount(), 3);
        QVERIFY(e.editor->rowAddButton());
        // Later rows have a remove button while the first has none, so at least one row is always
        // left.
        QVERIFY(e.row(1)->removeButton);
        QVERIFY(!e.row(0)->removeButton);

        QTest::mouseClick(e.editor->rowAddButton(), Qt::LeftButton);
        QCOMPARE(e.editor->rowCount(), 4);
        // Checked before the focus test below, because no widget has the focus in a window that is
        // not active.
        QVERIFY(e.active);
        QCOMPARE(QApplication::focusWidget(), e.row(3)->input);
        QTest::mouseClick(e.editor->rowAddButton(), Qt::LeftButton);
        QCOMPARE(e.editor->rowCount(), 4); // refused: the new row is still empty

        // Row 1 held "Two". Together with the unused row 3 that makes two empty rows of four when
        // editing finishes.
        e.input<QLineEdit>(1)->clear();
        QSignalSpy finished(e.editor.get(), &TagEditorWidget::editingFinished);
        // Posts the event that ends an edit and delivers it at once, so the test need not move the
        // focus. A posted event must come from new, as Qt deletes it after delivery.
        QCoreApplication::postEvent(e.editor.get(), new QEvent(TagEditorWidget::editingFinishedEventType()));
        QCoreApplication::sendPostedEvents(e.editor.get());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(e.editor->rowCount(), 2); // rows 1 and 3 were empty
        // "Three" has moved up from row 2, so row numbers from before the clean-up no longer hold.
        QCOMPARE(e.input<QLineEdit>(1)->text(), QStringLiteral("Three"));

        e.input<QLineEdit>(0)->clear();
        // The emptied first row is still on screen but adds no artist, which leaves "Three" as the
        // only one.
        QVERIFY(e.applyThroughQueue());
        QCOMPARE(itemTexts(file, TagItemType::Artist), QStringList({"Three"}));

        // Removing a row by its button.
        e.editor->setSelection(e.cells);
        // Reloading builds the rows from the file, which has one artist now, so the empty first
        // row is gone.
        QCOMPARE(e.editor->rowCount(), 1);
        QTest::mouseClick(e.editor->rowAddButton(), Qt::LeftButton);
        QTest::keyClicks(e.input<QLineEdit>(1), "Four");
        QTest::mouseClick(e.row(1)->removeButton, Qt::LeftButton);
        // Waits with the event loop running, since the row need not be gone by the time the click
        // returns.
        QTRY_COMPARE(e.editor->rowCount(), 1);
        // With "Four" removed the rows match the file again, so adding and removing a row is no
        // change.
        QVERIFY(!e.editor->isModified());
    }

    // Return in a line ends the edit, once the key is over.
    void returnFinishes()
    {
        EditorTable table;
        const QList<AudioFile *> files = table.addFiles(TagItemType::Title, {"A"});
        Editing e(table, files, TagItemType::Title, TagEditorWidget::InlineMode);
        QVERIFY(!e.row(0)->detailButton);
        QSignalSpy finished(e.editor.get(), &TagEditorWidget::editingFinished);
        QTest::keyClick(e.input<QLineEdit>(), Qt::Key_Return);
        // Nothing may be signalled while the key is still being handled, as a receiver might close
        // the editor under it. The signal follows from the event loop, which the next line waits
        // for.
        QCOMPARE(finished.size(), 0);
        QTRY_COMPARE(finished.size(), 1);
    }

    void booleanEditor()
    {
        EditorTable table;
        const QList<AudioFile *> files = table.addFiles(TagItemType::PartOfCompilation, {true, false});
        Editing e(table, files, TagItemType::PartOfCompilation, TagEditorWidget::SingleValueMode);
        auto *combo = e.input<ExtComboBox>();
        // Index 0 stands for no value and index 2 for false, as the results below show. A disabled
        // mixed row has index -1, which is none of the entries.
        QCOMPARE(combo->count(), 3);
        // true against false: false counts as no value, but true against none still differs.
        QVERIFY(!combo->isEnabled());
        QCOMPARE(combo->currentIndex(), -1);
        e.clickEdit();
        QVERIFY(combo->isEnabled());
        // Opening a mixed row selects "no value", just as a text row opens empty.
        QCOMPARE(combo->currentIndex(), 0);
        combo->setCurrentIndex(2);
        QVERIFY(e.applyThroughQueue());
        for (AudioFile *file : files)
            QCOMPARE(file->combinedTag()->itemValue(TagItemType::PartOfCompilation), QVariant(false));

        Editing remove(table, files, TagItemType::PartOfCompilation, TagEditorWidget::SingleValueMode);
        QCOMPARE(remove.input<ExtComboBox>()->currentIndex(), 2);
        remove.input<ExtComboBox>()->setCurrentIndex(0);
        QVERIFY(remove.applyThroughQueue());
        QCOMPARE(itemTexts(files.at(0), TagItemType::PartOfCompilation), QStringList());

        // Inside the table the popup ends or cancels the edit.
        Editing inTable(table, files, TagItemType::PartOfCompilation, TagEditorWidget::InlineMode);
        QSignalSpy finished(inTable.editor.get(), &TagEditorWidget::editingFinished);
        QSignalSpy canceled(inTable.editor.get(), &TagEditorWidget::editingCanceled);
        // Emits the popup's signal directly: true stands for an accepted choice and false for a
        // dismissed one. Each must raise its own signal once and not the other's.
        Q_EMIT inTable.input<ExtComboBox>()->popupHidden(true);
        Q_EMIT inTable.input<ExtComboBox>()->popupHidden(false);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(canceled.size(), 1);
    }

    void integerEditor()
    {
        EditorTable table;
        const QList<AudioFile *> files = table.addFiles(TagItemType::TrackNumber, {7});
        Editing e(table, files, TagItemType::TrackNumber, TagEditorWidget::SingleValueMode);
        auto *spin = e.input<ExtSpinBox>();
        QCOMPARE(spin->value(), 7);
        // The range is that of a non-negative 32-bit int. 2147483647 must be accepted, while
        // 2147483648, one more, and -1 must not.
        QCOMPARE(spin->maximum(), 2147483647);
        QCOMPARE(spin->minimum(), 0);
        QString text = QStringLiteral("2147483647");
        int pos = 0;
        // The cast is needed to call validate(), which is public in QAbstractSpinBox but protected
        // in QSpinBox.
        QCOMPARE(static_cast<QAbstractSpinBox *>(spin)->validate(text, pos), QValidator::Acceptable);
        text = QStringLiteral("2147483648");
        QVERIFY(static_cast<QAbstractSpinBox *>(spin)->validate(text, pos) != QValidator::Acceptable);
        text = QStringLiteral("-1");
        QVERIFY(static_cast<QAbstractSpinBox *>(spin)->validate(text, pos) != QValidator::Acceptable);

        spin->setFocus();
        // Selected first so that "12" replaces the 7 instead of being added to its digits.
        spin->selectAll();
        QTest::keyClicks(spin, "12");
        QCOMPARE(spin->value(), 12);
        QVERIFY(e.applyThroughQueue());
        QCOMPARE(itemTexts(files.at(0), TagItemType::TrackNumber), QStringList({"12"}));

        // Reloads the editor from the file, so that the emptied field is compared with the stored
        // 12.
        e.editor->setSelection(e.cells);
        spin->selectAll();
        QTest::keyClick(spin, Qt::Key_Backspace);
        QVERIFY(e.applyThroughQueue()); // empty: the number goes
        QCOMPARE(itemTexts(files.at(0), TagItemType::TrackNumber), QStringList());

        // Mixed numbers show the placeholder in the spin box.
        const QList<AudioFile *> mixed = table.addFiles(TagItemType::TrackNumber, {1, 2});
        Editing m(table, mixed, TagItemType::TrackNumber, TagEditorWidget::SingleValueMode);
        // Compares the text because value() is a number and could not show that the files differ.
        QCOMPARE(m.input<ExtSpinBox>()->text(), placeholder());
    }

    void dateTimeEditor()
    {
        EditorTable table;
        const QList<AudioFile *> files = table.addFiles(TagItemType::ReleaseDate, {QVariant(), QVariant()});
        Editing e(table, files, TagItemType::ReleaseDate, TagEditorWidget::SingleValueMode);
        auto *date = e.input<DateTimeEditor>();
        QVERIFY(date->isEnabled());
        date->setFocus();
        // Four digits fill in the year alone, and the rest of the date stays unset.
        QTest::keyClicks(date, "2009");
        QVERIFY(e.applyThroughQueue());
        // Looks at the second file, so the date must have reached more than the first, and at the
        // item itself, so that a plain text "2009" would not pass.
        const auto *item =
            dynamic_cast<const DateTimeTagItem *>(files.at(1)->combinedTag()->item(TagItemType::ReleaseDate));
        QVERIFY(item);
        QCOMPARE(item->value, PartialDateTime(2009));

        Editing shown(table, files, TagItemType::ReleaseDate, TagEditorWidget::SingleValueMode);
        QCOMPARE(shown.input<DateTimeEditor>()->value(), PartialDateTime(2009));
        // Clearing a date that all files share removes the item instead of storing an empty date.
        shown.input<DateTimeEditor>()->clear();
        QVERIFY(shown.applyThroughQueue());
        QCOMPARE(itemTexts(files.at(0), TagItemType::ReleaseDate), QStringList());
    }

    // Inside the table Return ends the edit even while the field tip shows; elsewhere the
    // first Return only closes the tip.
    void dateTimeReturn_data()
    {
        // The second column is the number of finish signals expected after one Return: 1 where the
        // edit ends at once, 0 where the tip takes the key.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("finishedAfterFirstReturn");
        QTest::newRow("in the table") << int(TagEditorWidget::InlineMode) << 1;
        QTest::newRow("in a dialog") << int(TagEditorWidget::SingleValueMode) << 0;
    }

    void dateTimeReturn()
    {
        QFETCH(int, mode);
        QFETCH(int, finishedAfterFirstReturn);
        EditorTable table;
        const QList<AudioFile *> files = table.addFiles(TagItemType::ReleaseDate, {"2001"});
        Editing e(table, files, TagItemType::ReleaseDate, mode);
        QVERIFY(e.active);
        QSignalSpy finished(e.editor.get(), &TagEditorWidget::editingFinished);
        auto *date = e.input<DateTimeEditor>();
        date->setFocus();
        // Moving the cursor inside the date brings up the field tip, and the test must have it
        // visible before pressing Return.
        QTest::keyClick(date, Qt::Key_Right);
        QTRY_VERIFY(ContentTipLabel::isTipVisible());
        QTest::keyClick(date, Qt::Key_Return);
        // The finish signal arrives only after the key, so pending events are run before counting.
        // Without this the table case would still count 0.
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), finishedAfterFirstReturn);
        if (!finishedAfterFirstReturn) {
            QVERIFY(!ContentTipLabel::isTipVisible());
            // With the tip gone, the second Return ends the edit in a dialog too.
            QTest::keyClick(date, Qt::Key_Return);
            QTRY_COMPARE(finished.size(), 1);
        }
        // The tip is reached through static functions and not through this editor, so one left
        // open could still be visible in the next case.
        ContentTipLabel::hideTip();
    }
};

// Supplies main() and the application object that the widgets and simulated input need.
QTEST_MAIN(TestLineEditors)
#include "tst_lineeditors.moc"
