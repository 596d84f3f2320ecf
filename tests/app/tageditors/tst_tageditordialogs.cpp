/*
 * Drives the tag editor dialogs and widgets with simulated clicks and typing, then checks the tags
 * of the edited files and the undo count of the operation queue. The usual path is an EditorTable
 * that holds the files, a selection of its cells handed to an editor or dialog, some input, and an
 * accept that puts one operation on the queue if a value has changed. The tests of detail fields
 * use a small comment editor that maps field 0 to the description and field 1 to the language. A
 * test that expects a modal dialog has to register its handler before the click that opens it.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/tageditors/linetageditorwidget.h"
#include "app/tageditors/multitageditordialog.h"
#include "app/tageditors/multitageditordialogpage.h"
#include "app/tageditors/multitageditorwidget.h"
#include "app/tageditors/singletageditordialog.h"
#include "app/tageditors/stringtageditorwidget.h"
#include "app/tageditors/support_tageditors.h"
#include "app/tageditors/tageditordetailsdialog.h"
#include "libcore/locale/localetables.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/edits/contenttiplabel.h"
#include "libgui/edits/datetimeeditor.h"
#include "libgui/edits/extlineedit.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/tagitem.h"

namespace {

// Comments with their description and language as detail fields.
class CommentDetailsEditor : public StringTagEditorWidget
{
public:
    CommentDetailsEditor(QWidget *parent = nullptr)
        : StringTagEditorWidget(TagItemType::Comment, MultiValueMode, parent)
    {
        // clickDetails() presses a button inside the row, so the details have to be switched on
        // from the start.
        setDetailsVisible(true);
    }
    // The details dialog runs inside this click and is closed again when the call returns.
    // Register a whenModalShown() handler first, or nothing would fill in and accept the dialog.
    void clickDetails(int row) { QTest::mouseClick(rowWidgets(row)->detailButton, Qt::LeftButton); }
    void removeRow(int row) { onRowRemoved(row); }
    // The outer key is the row, the inner key the detail field. Removing a row moves the entries
    // of the rows below it to new outer keys.
    QMap<int, QMap<int, QVariant>> pending() const { return pendingDetails; }

protected:
    // These numbers come back as the field argument of the two methods below and as the keys of
    // the details dialog, so all of them have to agree on the meaning.
    QList<int> detailFields() const override { return {0, 1}; }
    QVariant detailValue(const TagItem *item, int field) const override
    {
        const auto *comment = dynamic_cast<const CommentTagItem *>(item);
        // The cast gives null for a null item as well as for an item of another class. Both end in
        // an invalid QVariant, which is not the same as an empty description.
        if (!comment)
            return QVariant();
        // The language leaves as its code, such as "deu", so it can be compared and edited as
        // plain text. setDetailValue() looks the language up again from that code.
        return field == 0 ? QVariant(comment->description) : QVariant(comment->language.iso639_2T);
    }
    // Writes the one field it is given and leaves the comment text and the other field alone. A
    // row with mixed texts or languages depends on this to keep them.
    void setDetailValue(TagItem *item, int field, const QVariant &value) override
    {
        auto *comment = dynamic_cast<CommentTagItem *>(item);
        if (!comment)
            return;
        // Any number other than 0 is taken as the language, which is enough while detailFields()
        // names only 0 and 1.
        if (field == 0)
            comment->description = value.toString();
        else
            comment->language = languageByCode(value.toString());
    }
};

void addComment(AudioFile *file, const QString &text, const QString &description, const QString &language)
{
    file->combinedTag()->addItem(new CommentTagItem(text, description, languageByCode(language)));
}

// Sums up the nth comment as text/description/language, for example "c/New/eng", so one comparison
// covers all three. "-" means there is no such comment; an existing one has two slashes even when
// its fields are empty.
QString comment(AudioFile *file, int n = 0)
{
    const auto *item =
        dynamic_cast<const CommentTagItem *>(file->combinedTag()->item(TagItemType::Comment, n));
    // All three values go into a single arg() call, so a "%1" inside a tag text is not replaced in
    // turn.
    return item ? QStringLiteral("%1/%2/%3").arg(item->value, item->description, item->language.iso639_2T)
                : QStringLiteral("-");
}

// Null when the row holds another kind of input, such as the language combo box of field 1.
// Callers that use the result directly depend on the row being a text field.
ExtLineEdit *lineEditOf(const DetailRow *row)
{
    return qobject_cast<ExtLineEdit *>(row->input);
}

} // namespace

class TestTagEditorDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initTagEditorTests(); }

    void detailsDialogRows()
    {
        // A valid value is one the files share and gives an enabled row; the invalid QVariant of
        // field 1 stands for differing values and gives a disabled one. The counts 3 and 5 return
        // in the message checked below.
        TagEditorDetailsDialog dialog(
            {{0, QStringLiteral("Liner")}, {1, QVariant()}, {5, QStringLiteral("x")}}, TagItemType::Comment,
            3, 5);
        // The rows follow the ascending field keys 0, 1 and 5, so index 2 is field 5, not field 2.
        const QList<DetailRow *> &rows = dialog.detailRows();
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows.at(0)->enabled);
        QCOMPARE(lineEditOf(rows.at(0))->text(), QStringLiteral("Liner"));
        QVERIFY(rows.at(0)->undoButton->isHidden()); // started with a common value
        QVERIFY(!rows.at(1)->enabled);
        QVERIFY(qobject_cast<LanguageComboBox *>(rows.at(1)->input));
        QVERIFY(!rows.at(1)->input->isEnabled());
        QVERIFY(!rows.at(1)->editButton->isHidden());
        QVERIFY(lineEditOf(rows.at(2)));
        // Field 5 has no label of its own, yet it still gets a row with a plain line edit.
        QVERIFY(TagEditorDetailsDialog::detailLabel(5).isEmpty());

        const ValidationResult result = dialog.validate();
        // An Info message only tells the user that fewer files are affected than selected; it does
        // not make the input invalid.
        QVERIFY(result.valid);
        QCOMPARE(result.messages.size(), 1);
        QCOMPARE(result.messages.at(0).level, int(Info));
        QVERIFY(result.messages.at(0).text.contains(QLatin1String("3")));
        QVERIFY(result.messages.at(0).text.contains(QLatin1String("5")));
        QVERIFY(result.messages.at(0).text.contains(TagItem::typeName(TagItemType::Comment)));

        // The edit button takes the mixed field into the edit. With no language chosen, values()
        // then holds an empty string under key 1, which would overwrite, whereas a missing key
        // leaves the field alone.
        QTest::mouseClick(rows.at(1)->editButton, Qt::LeftButton);
        QVERIFY(rows.at(1)->enabled);
        QVERIFY(rows.at(1)->input->isEnabled());
        QVERIFY(!rows.at(1)->undoButton->isHidden());
        QMap<int, QVariant> values = dialog.values();
        QCOMPARE(values.value(0), QVariant(QStringLiteral("Liner")));
        QCOMPARE(values.value(1), QVariant(QString()));
        QCOMPARE(values.value(5), QVariant(QStringLiteral("x")));

        QTest::mouseClick(rows.at(1)->undoButton, Qt::LeftButton);
        values = dialog.values();
        QVERIFY(!values.contains(1)); // the files keep their own languages
        QVERIFY(values.contains(0));

        // Both counts are 2, so no file is left out and there is nothing to report.
        TagEditorDetailsDialog all({{0, QStringLiteral("a")}, {1, QStringLiteral("deu")}},
                                   TagItemType::Comment, 2, 2);
        QVERIFY(all.validate().messages.isEmpty());
        QCOMPARE(all.values().value(1), QVariant(QStringLiteral("deu")));
    }

    // Details chosen for a mixed row change only the details, only of the files that have a
    // value in that row, each keeping its own text.
    void detailsThroughLineEditor()
    {
        EditorTable table;
        // Five files, of which only the first three get a comment. Their descriptions agree on
        // "D", but the texts ("c", "c", "other") and the languages (eng, eng, deu) differ.
        QList<AudioFile *> files;
        for (int i = 0; i < 5; ++i)
            files.append(table.addFile({{TagItemType::Title, QStringLiteral("T%1").arg(i)}}));
        addComment(files.at(0), "c", "D", "eng");
        addComment(files.at(1), "c", "D", "eng");
        addComment(files.at(2), "other", "D", "deu");
        const AudioFileSelection cells = table.cells(files, TagItemType::Comment);
        CommentDetailsEditor editor;
        editor.setSelection(cells);
        editor.show();
        QVERIFY(!editor.isRowEditing(0));

        QSignalSpy finished(&editor, &TagEditorWidget::editingFinished);
        // A failed QVERIFY inside the lambda leaves only the lambda. The flag stays false then,
        // and also when no dialog appears, so the check after the click fails the test itself.
        bool checked = false;
        whenModalShown([&](QWidget *modal) {
            auto *dialog = qobject_cast<TagEditorDetailsDialog *>(modal);
            QVERIFY(dialog);
            const QList<DetailRow *> &rows = dialog->detailRows();
            QCOMPARE(lineEditOf(rows.at(0))->text(), QStringLiteral("D"));
            QVERIFY(!rows.at(1)->enabled); // the languages differ
            // value(0) gives a default message when the list is empty, so a missing message fails
            // the check instead of reading past the end.
            QVERIFY(dialog->validate().messages.value(0).text.contains(QLatin1String("3")));
            lineEditOf(rows.at(0))->setText(QStringLiteral("New"));
            checked = true;
            dialog->accept();
        });
        editor.clickDetails(0);
        QVERIFY(checked);
        // The signal may arrive only once the event loop runs, so the test waits for it, and
        // expects it exactly once.
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(editor.isModified());
        // The operation starts from the cells of all five files; applyTo() leaves it with the
        // three that have a comment.
        auto *operation = new ModelUpdateOperation(cells);
        editor.applyTo(operation);
        QCOMPARE(operation->files().size(), 3);
        table.queue().apply(operation);
        QCOMPARE(comment(files.at(0)), QStringLiteral("c/New/eng"));
        QCOMPARE(comment(files.at(2)), QStringLiteral("other/New/deu"));
        // The fourth file had no comment, and a changed description must not create one.
        QCOMPARE(comment(files.at(3)), QStringLiteral("-"));
    }

    // One file with three comments gives rows 0, 1 and 2, and the details are typed for the last
    // of them.
    void pendingDetailsFollowRemovedRows()
    {
        EditorTable table;
        AudioFile *file = table.addFile({{TagItemType::Title, "T"}});
        addComment(file, "a", "", "");
        addComment(file, "b", "", "");
        addComment(file, "c", "", "");
        CommentDetailsEditor editor;
        editor.setSelection(table.cells({file}, TagItemType::Comment));
        whenModalShown([](QWidget *modal) {
            auto *dialog = static_cast<TagEditorDetailsDialog *>(modal);
            lineEditOf(dialog->detailRows().at(0))->setText(QStringLiteral("for c"));
            dialog->accept();
        });
        editor.clickDetails(2);
        QCOMPARE(editor.pending().value(2).value(0), QVariant(QStringLiteral("for c")));
        // With row 1 gone, comment "c" moves from row 2 to row 1, and its pending details have to
        // move along. Left under key 2 they would belong to no row.
        editor.removeRow(1);
        QVERIFY(!editor.pending().contains(2));
        QCOMPARE(editor.pending().value(1).value(0), QVariant(QStringLiteral("for c")));
    }

    void singleTagDialog()
    {
        EditorTable table;
        // Both titles are "A", so accepting without typing has nothing to change and adds no undo
        // step.
        const QList<AudioFile *> same = table.addFiles(TagItemType::Title, {"A", "A"});
        {
            SingleTagEditorDialog dialog(TagItemType::Title, TagEditorWidget::SingleValueMode,
                                         table.cells(same, TagItemType::Title), &table.queue());
            QVERIFY(dialog.tagEditor());
            QCOMPARE(dialog.windowTitle(),
                     upperCaseFirst(textForId(EditRowTextId).arg(TagItem::typeName(TagItemType::Title))));
            dialog.accept();
            QCOMPARE(table.undoCount(), 0);
        }

        const QList<AudioFile *> mixed = table.addFiles(TagItemType::Title, {"A", "B"});
        SingleTagEditorDialog dialog(TagItemType::Title, TagEditorWidget::SingleValueMode,
                                     table.cells(mixed, TagItemType::Title), &table.queue());
        auto *line = qobject_cast<LineTagEditorWidget *>(dialog.tagEditor());
        // For mixed titles the dialog opens the row for editing at once and leaves it empty, since
        // neither "A" nor "B" stands for both files.
        QVERIFY(line->isRowEditing(0));
        auto *edit = qobject_cast<QLineEdit *>(line->rowWidgets(0)->input);
        QVERIFY(edit->isEnabled());
        QVERIFY(edit->text().isEmpty());

        // Opened by the dialog, not by the user: OK without typing keeps both titles.
        dialog.accept();
        QCOMPARE(table.undoCount(), 0);
        QCOMPARE(itemTexts(mixed.at(1), TagItemType::Title), QStringList({"B"}));

        // accept() has not destroyed the dialog, so the same edit can be typed into and accepted a
        // second time. Now the text counts as the user's and goes to both files.
        QTest::keyClicks(edit, "C");
        dialog.accept();
        QCOMPARE(table.undoCount(), 1);
        QVERIFY(!table.queue().undoOperation()->description().isEmpty()); // described by the queue
        QCOMPARE(itemTexts(mixed.at(0), TagItemType::Title), QStringList({"C"}));
        QCOMPARE(itemTexts(mixed.at(1), TagItemType::Title), QStringList({"C"}));
        // Both files were changed by one operation, so a single undo brings back each file's own
        // title.
        table.queue().undo();
        QCOMPARE(itemTexts(mixed.at(1), TagItemType::Title), QStringList({"B"}));
    }

    // OK with an impossible date typed: the dialog stays open and the date field says why, as
    // Return does; typed again right, OK takes it.
    void singleTagDialogRefusedDate()
    {
        EditorTable table;
        const QList<AudioFile *> files = table.addFiles(TagItemType::ReleaseDate, {"2000", "2001"});
        SingleTagEditorDialog dialog(TagItemType::ReleaseDate, TagEditorWidget::SingleValueMode,
                                     table.cells(files, TagItemType::ReleaseDate), &table.queue());
        dialog.show();
        // Keyboard focus is given only to widgets in the active window, and the checks below
        // depend on it.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *line = qobject_cast<LineTagEditorWidget *>(dialog.tagEditor());
        QVERIFY(line);
        auto *input = qobject_cast<DateTimeEditor *>(line->rowWidgets(0)->input);
        QVERIFY(input);
        QTRY_VERIFY(input->hasFocus());
        // There is no month 13, so the field refuses the text while it is still being typed.
        QTest::keyClicks(input, "2003-13");
        QVERIFY(input->isRefused());
        // The OK button is found by being the default button of the dialog.
        QPushButton *ok = nullptr;
        for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
            if (button->isDefault())
                ok = button;
        }
        QVERIFY(ok);
        // Clears a tip that may still be showing, so the text read after the click comes from that
        // click.
        ContentTipLabel::hideTip();
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QVERIFY(input->hasFocus());
        QVERIFY2(ContentTipLabel::tipText().contains(QLatin1String("13")), qPrintable(ContentTipLabel::tipText()));
        QCOMPARE(table.undoCount(), 0);

        // Selects the refused text so that the new date replaces it instead of being appended.
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, "2003-12");
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(table.undoCount(), 1);
        QCOMPARE(itemTexts(files.at(1), TagItemType::ReleaseDate), QStringList({"2003-12"}));
    }

    void multiTagWidgetLayout()
    {
        EditorTable table;
        AudioFile *file = table.addFile({{TagItemType::TrackNumber, 3}, {TagItemType::TrackCount, 12}});
        const int category = TagItem::categoryOf(TagItemType::TrackNumber);
        MultiTagEditorWidget widget;
        widget.addCategory(category);
        // Only the track number is selected; the editor for the count comes from the category that
        // was added above.
        widget.setSelection(table.cells({file}, TagItemType::TrackNumber));
        widget.show();
        QVERIFY(widget.tabs()->count() >= 1);

        TagEditorWidget *number = nullptr;
        TagEditorWidget *count = nullptr;
        for (TagEditorWidget *editor : widget.categoryEditors(category)) {
            if (editor->itemType() == TagItemType::TrackNumber)
                number = editor;
            if (editor->itemType() == TagItemType::TrackCount)
                count = editor;
        }
        QVERIFY(number && count);
        // The count sits beside the number, after the separator, without a label of its own.
        QCOMPARE(count->parentWidget(), number->parentWidget());
        // Both editors have the same parent, so their geometries share one coordinate system. The
        // centres may be up to 3 pixels apart.
        QVERIFY(qAbs(count->geometry().center().y() - number->geometry().center().y()) < 4);
        QVERIFY(count->geometry().left() > number->geometry().right());

        // Button columns line up, except on the rows that hold two editors.
        int width = -1;
        for (TagEditorWidget *editor : widget.categoryEditors(category)) {
            auto *line = qobject_cast<LineTagEditorWidget *>(editor);
            const int type = editor->itemType();
            if (!line || type == TagItemType::TrackNumber || type == TagItemType::DiscNumber
                || type == TagItemType::MovementNumber)
                continue;
            const int w = line->rowWidgets(0)->buttonLayout->geometry().width();
            if (width < 0)
                width = w;
            QVERIFY2(qAbs(w - width) <= 1, qPrintable(TagItem::typeName(editor->itemType())));
        }
    }

    // OK after changing one field makes one update that changes that field only: other
    // fields, mixed values included, and pages never opened stay as loaded.
    void multiTagDialog()
    {
        EditorTable table;
        // false and 0 compare as no value, so these rows count as agreed and show one value.
        AudioFile *a = table.addFile({{TagItemType::Title, "A"},
                                      {TagItemType::Artist, "X"},
                                      {TagItemType::Album, "L"},
                                      {TagItemType::PartOfCompilation, false},
                                      {TagItemType::TrackNumber, 0}});
        // Makes sure the false and 0 items really exist, so the same counts at the end can show
        // that the dialog did not drop them.
        QCOMPARE(a->combinedTag()->itemCount(TagItemType::PartOfCompilation), 1);
        QCOMPARE(a->combinedTag()->itemCount(TagItemType::TrackNumber), 1);
        AudioFile *b =
            table.addFile({{TagItemType::Title, "B"}, {TagItemType::Artist, "Y"}, {TagItemType::Album, "L"}});
        AudioFileSelection cells(table.window.model());
        cells.insert({a, b}, {ModelDataType(TagItemType::Title), ModelDataType(TagItemType::Album)});
        // The hash is compared only within this run, so it does not matter that its value may
        // differ in the next one.
        const QByteArray before = QByteArray::number(qHash(itemTexts(a, TagItemType::Artist).join('|')));

        MultiTagEditorDialog dialog(cells, &table.queue());
        dialog.accept();
        QCOMPARE(table.undoCount(), 0);

        const int category = TagItem::categoryOf(TagItemType::Album);
        const auto pages = dialog.pages();
        auto *page = qobject_cast<MultiTagEditorDialogPage *>(pages.value(category));
        QVERIFY(page);
        // A page builds its editors when it is first opened, so it has to be made current before
        // they are looked up.
        dialog.setCurrentPage(page);
        QVERIFY(page->isInitialized());
        // Counts the pages that have editors. The result is 1 if the album page is also the first
        // page, and 2 otherwise.
        int built = 0;
        for (MultiTagEditorWidget *editor : dialog.tagEditors())
            built += editor->tagEditors().isEmpty() ? 0 : 1;
        QVERIFY(built <= 2); // the first page and the opened one

        QLineEdit *albumEdit = nullptr;
        for (TagEditorWidget *editor : page->tagEditor()->tagEditors()) {
            if (editor->itemType() == TagItemType::Album)
                albumEdit = qobject_cast<QLineEdit *>(
                    qobject_cast<LineTagEditorWidget *>(editor)->rowWidgets(0)->input);
        }
        QVERIFY(albumEdit);
        QCOMPARE(albumEdit->text(), QStringLiteral("L"));
        // Without the selection the typed text would be added to the loaded "L".
        albumEdit->selectAll();
        QTest::keyClicks(albumEdit, "New album");
        dialog.accept();
        QCOMPARE(table.undoCount(), 1);
        auto *operation = qobject_cast<ModelUpdateOperation *>(table.queue().undoOperation());
        QVERIFY(operation);
        QVERIFY(operation->selectChangedCells);
        const AudioFileSelection changed = operation->changedCells();
        // Two files times one field. The mixed titles "A" and "B" were in the selection too, but
        // were not touched and must not count as changed.
        QCOMPARE(changed.cellCount(), 2);
        QVERIFY(changed.contains(a, ModelDataType(TagItemType::Album)));
        QCOMPARE(itemTexts(a, TagItemType::Album), QStringList({"New album"}));
        QCOMPARE(itemTexts(a, TagItemType::Title), QStringList({"A"}));
        QCOMPARE(itemTexts(b, TagItemType::Title), QStringList({"B"}));
        QCOMPARE(QByteArray::number(qHash(itemTexts(a, TagItemType::Artist).join('|'))), before);
        QCOMPARE(a->combinedTag()->itemCount(TagItemType::PartOfCompilation), 1);
        // File b never had this item, and accepting the dialog must not give it one.
        QCOMPARE(b->combinedTag()->itemCount(TagItemType::PartOfCompilation), 0);
        QCOMPARE(a->combinedTag()->itemCount(TagItemType::TrackNumber), 1);
        table.queue().undo();
        QCOMPARE(itemTexts(b, TagItemType::Album), QStringList({"L"}));
    }
};

// The test class is declared in a source file, so the moc output has to be included here, after
// the class.
QTEST_MAIN(TestTagEditorDialogs)
#include "tst_tageditordialogs.moc"
