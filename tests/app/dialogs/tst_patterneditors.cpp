/*
 * Checks the editors for naming patterns, in which a pattern is a list of levels and each level a
 * list of parts. The simple editor shows a level as a row of combo boxes, the advanced one as a
 * line of free text, and the combined editors for files and folders hold one of each behind two
 * radio buttons. Most tests set a pattern or act as the user would, then read the pattern back and
 * count the patternChanged signals. The dialog packages have to be loaded before the first editor
 * is built.
 */
#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "app/dialogs/advancedpatterneditorwidget.h"
#include "app/dialogs/filepatterneditorwidget.h"
#include "app/dialogs/folderpatterneditorwidget.h"
#include "app/dialogs/modeldatatypecombobox.h"
#include "app/dialogs/simplepatterneditorwidget.h"
#include "app/dialogs/support_dialogs.h"
#include "app/tagscript/namingpattern.h"
#include "libgui/edits/contentassistlineedit.h"

namespace {

NamingPattern simple(const QList<QStringList> &levels)
{
    // Leaves isSimple at its default, which has to be true for the comparisons with the simple
    // editor's patterns to hold.
    NamingPattern pattern;
    pattern.levels = levels;
    return pattern;
}

NamingPattern advanced(const QList<QStringList> &levels)
{
    NamingPattern pattern;
    pattern.isSimple = false;
    pattern.levels = levels;
    return pattern;
}

QStringList keys(const SimplePatternEditorWidget &editor, int row)
{
    QStringList result;
    // Takes in the empty box at the end of a row as "", which pattern() leaves out. The two
    // results therefore differ for the same row.
    for (ModelDataTypeComboBox *box : *editor.boxRows().at(row))
        result.append(box->currentKey());
    return result;
}

// The tool buttons of the editor by tool tip, in row order.
QList<QToolButton *> buttons(QWidget *editor)
{
    QList<QToolButton *> result;
    // The search covers nested widgets and hidden buttons too, so an empty result means that no
    // button exists, not merely that none is shown.
    for (QToolButton *button : editor->findChildren<QToolButton *>())
        result.append(button);
    return result;
}

} // namespace

class tst_PatternEditors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { loadDialogTestPackages(); }

    void singleRowEditor()
    {
        SimplePatternEditorWidget editor(false);
        // With false the editor is limited to one row: the first call succeeds, the second is
        // refused, and there are no buttons for adding or removing.
        QVERIFY(editor.addRow());
        QVERIFY(!editor.addRow());
        QCOMPARE(editor.rowCount(), 1);
        QVERIFY(buttons(&editor).isEmpty());
        // The second level has no row to go to and is dropped, so only the artist is read back.
        editor.setPattern(simple({{"%artist%"}, {"%title%"}}));
        QCOMPARE(editor.pattern(), simple({{"%artist%"}}));
    }

    void multiRowButtons()
    {
        AdvancedPatternEditorWidget editor(true);
        editor.addRow();
        QList<QToolButton *> found = buttons(&editor);
        QCOMPARE(found.size(), 1);
        QToolButton *add = found.first();
        // The last row is empty: no new row.
        add->click();
        QCOMPARE(editor.rowCount(), 1);
        editor.lineEdits().first()->setText(QStringLiteral("%artist%"));
        add->click();
        QCOMPARE(editor.rowCount(), 2);
        found = buttons(&editor);
        QCOMPARE(found.size(), 2);
        // The add button is recognised by its pointer, so the test does not depend on the order in
        // which the buttons are found.
        QToolButton *remove = found.at(0) == add ? found.at(1) : found.at(0);
        // Created only now, so that the text and the row added above do not count; the removal
        // alone has to give exactly one signal.
        QSignalSpy changed(&editor, &PatternEditorWidget::patternChanged);
        remove->click();
        QCOMPARE(editor.rowCount(), 1);
        QCOMPARE(changed.count(), 1);
    }

    void simpleChoiceAddsSeparator()
    {
        SimplePatternEditorWidget editor(true);
        editor.addRow();
        // isVisible() is true only when the parents are shown as well, so the hint could not be
        // checked without this.
        editor.show();
        QVERIFY(editor.hintTextLabel()->isVisible());
        QSignalSpy changed(&editor, &PatternEditorWidget::patternChanged);
        ModelDataTypeComboBox *box = editor.boxRows().first()->first();
        box->setCurrentKey(QStringLiteral("%artist%"));
        // QComboBox emits activated only for a choice by the user, not for a change from code, so
        // the test emits it itself.
        Q_EMIT box->activated(box->currentIndex());
        // Choosing a field appends a separator and a new empty box. Both arrive in one step, with
        // a single patternChanged.
        QCOMPARE(keys(editor, 0), (QStringList{"%artist%", " - ", ""}));
        QCOMPARE(editor.pattern(), simple({{"%artist%", " - "}}));
        QVERIFY(!editor.hintTextLabel()->isVisible());
        QCOMPARE(changed.count(), 1);

        // Dismissing the new empty box takes the separator back.
        ModelDataTypeComboBox *last = editor.boxRows().first()->last();
        last->hidePopup();
        // The popup closes without a choice. The row goes back from "%artist%", " - ", "" to
        // "%artist%", "", so no separator is left dangling in the pattern.
        Q_EMIT last->popupHidden(false);
        QCOMPARE(keys(editor, 0), (QStringList{"%artist%", ""}));
        QCOMPARE(editor.pattern(), simple({{"%artist%"}}));
    }

    void setAndReadPatterns_data()
    {
        QTest::addColumn<NamingPattern>("given");
        QTest::addColumn<NamingPattern>("simpleResult");
        QTest::addColumn<NamingPattern>("advancedResult");
        // The advanced editor joins the parts of a level into one text: "%album%" and " - " come
        // back as the single part "%album% - ".
        QTest::newRow("two levels") << simple({{"%albumArtist%"}, {"%album%", " - "}})
                                    << simple({{"%albumArtist%"}, {"%album%", " - "}})
                                    << advanced({{"%albumArtist%"}, {"%album% - "}});
        // The combo boxes cannot show the function call, so the simple editor reads that level as
        // empty and leaves it out of its pattern; the free text keeps it.
        QTest::newRow("free text") << advanced({{"$upper(%artist%)"}, {"%album%"}}) << simple({{"%album%"}})
                                   << advanced({{"$upper(%artist%)"}, {"%album%"}});
        // The blanks around the field make it a text that the combo boxes do not offer, so the
        // simple result is empty. The advanced editor drops only the level made up entirely of
        // blanks.
        QTest::newRow("blanks kept, blank level dropped")
            << advanced({{" %title% "}, {"  "}}) << simple({}) << advanced({{" %title% "}});
        QTest::newRow("nothing") << simple({}) << simple({}) << advanced({});
    }

    void setAndReadPatterns()
    {
        QFETCH(NamingPattern, given);
        QFETCH(NamingPattern, simpleResult);
        QFETCH(NamingPattern, advancedResult);
        SimplePatternEditorWidget simpleEditor(true);
        AdvancedPatternEditorWidget advancedEditor(true);
        QSignalSpy changed(&simpleEditor, &PatternEditorWidget::patternChanged);
        simpleEditor.setPattern(given);
        advancedEditor.setPattern(given);
        // One signal for the whole pattern, however many rows it fills, and also for an empty one.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(simpleEditor.pattern(), simpleResult);
        QCOMPARE(advancedEditor.pattern(), advancedResult);
        // Rows follow the given levels, not the readable ones: "free text" reads back one level
        // but has two rows. An empty pattern still leaves one row to edit.
        QCOMPARE(simpleEditor.rowCount(), qMax(1, int(given.levels.size())));
    }

    void combinedModes()
    {
        FilePatternEditorWidget editor;
        QSignalSpy changed(&editor, &CombinedPatternEditorWidget::patternChanged);
        editor.setPattern(simple({{"%artist%", " - ", "%title%"}}));
        QVERIFY(changed.count() >= 1);
        QVERIFY(editor.simpleRadioButton()->isChecked());
        QCOMPARE(editor.pattern(), simple({{"%artist%", " - ", "%title%"}}));
        // Setting the pattern fills both halves, so the free text is ready before the user
        // switches to it.
        QCOMPARE(editor.advancedEditor()->lineEdits().first()->text(), QStringLiteral("%artist% - %title%"));
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.advancedRadioButton()->setFocus();
        // Space on the focused radio button selects it as a keyboard user would. The window has to
        // be exposed first, or focus and keys may not arrive.
        QTest::keyClick(editor.advancedRadioButton(), Qt::Key_Space);
        QVERIFY(editor.advancedRadioButton()->isChecked());
        // The active half decides the pattern: the content is the same, but it now comes back as
        // one text and marked as not simple.
        QCOMPARE(editor.pattern(), advanced({{"%artist% - %title%"}}));
        QVERIFY(!editor.simpleEditor()->isVisible());
        // A file name has a single level, so neither half has buttons for rows.
        QVERIFY(buttons(&editor).isEmpty());
    }

    void folderEditorRoot()
    {
        FolderPatternEditorWidget editor(true);
        // One root edit per half. They mirror each other, so switching between the halves does not
        // lose the path.
        QCOMPARE(editor.rootLineEdits().size(), 2);
        // Root row and first level row: one browse button and one add button per half.
        QCOMPARE(buttons(editor.simpleEditor()).size(), 2);
        editor.setRootPath(QStringLiteral("/music/new"));
        QCOMPARE(editor.rootLineEdits().at(1)->text(), QStringLiteral("/music/new"));
        QSignalSpy changed(&editor, &CombinedPatternEditorWidget::patternChanged);
        editor.show();
        ExtLineEdit *first = editor.rootLineEdits().at(0);
        first->clear();
        first->setFocus();
        // The literal stands for \data\x\. The other edit repeats the text as typed, while
        // rootPath() returns it with forward slashes and without the one at the end.
        QTest::keyClicks(first, QStringLiteral("\\data\\x\\"));
        QCOMPARE(editor.rootPath(), QStringLiteral("/data/x"));
        QCOMPARE(editor.rootLineEdits().at(1)->text(), QStringLiteral("\\data\\x\\"));
        QVERIFY(changed.count() >= 1);

        // With false there is no root row, though a root path can still be set. Its browse button
        // goes with it, leaving only the add button in the simple half.
        FolderPatternEditorWidget readOnly(false);
        readOnly.setRootPath(QStringLiteral("/lib"));
        QVERIFY(readOnly.rootLineEdits().isEmpty());
        QCOMPARE(buttons(readOnly.simpleEditor()).size(), 1);
    }
};

// The tests build widgets, so main() has to create a full QApplication, which this macro does.
QTEST_MAIN(tst_PatternEditors)
#include "tst_patterneditors.moc"
