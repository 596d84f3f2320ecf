/*
 * Checks that setting editors turn stored text into widget states and back. The usual path is
 * setUp(), which prepares the store, then load() on an editor, a change or none, store(), and a
 * comparison of the text now in the store. That store is reached through static functions and
 * shared by all tests, so each test of an editor or settings page begins with setUp(). The last
 * two tests put pages into a dialog to check when a page builds its editors and how links lead to
 * child pages.
 */
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "libcore/settings/settingsstore.h"
#include "libgui/buttons/wordwrappedbutton.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/dialogs/commondialog.h"
#include "libgui/dialogs/commondialognavigationpage.h"
#include "libgui/dialogs/commondialogsettingspage.h"
#include "libgui/settings/booleansettingeditorwidget.h"
#include "libgui/settings/bytesizesettingeditorwidget.h"
#include "libgui/settings/colorsettingeditorwidget.h"
#include "libgui/settings/enumsettingeditorwidget.h"
#include "libgui/settings/localesettingeditorwidget.h"
#include "libgui/support_gui.h"
#include "libgui/widgets/taskwidget.h"

namespace {

// The path of the element value below test in the defaults document that setUp() writes. It is
// empty there, so a test gives its own text to setUp() or sets it later.
const QString Key = QStringLiteral("test/value");

// One page with a boolean and a check-box editor below a prefix.
class TogglePage : public CommonDialogSettingsPage
{
public:
    // The prefix makes the editors' keys test/flag and test/kinds, for which the defaults document
    // holds true and 1.
    TogglePage()
        : CommonDialogSettingsPage(QStringLiteral("test"))
    {
    }

    // Called by the page when it is first shown, not by the constructor. The counter lets a test
    // tell whether the editors were built never, once or again.
    void setupGui() override
    {
        ++setups;
        flag =
            new BooleanSettingEditorWidget(settingsPrefix + QStringLiteral("/flag"), QStringLiteral("Flag"));
        addSettingEditor(flag, QStringLiteral("Flag"), QStringLiteral("A flag."));
        kinds = new EnumSettingEditorWidget(settingsPrefix + QStringLiteral("/kinds"),
                                            EnumSettingEditorWidget::CheckBoxes);
        kinds->addOption(QStringLiteral("A"), 0);
        kinds->addOption(QStringLiteral("B"), 1);
        addSettingEditor(kinds, QStringLiteral("Kinds"), QString());
    }

    int setups = 0;
    // Both pointers stay null until setupGui() has run, so they must not be used on a page that
    // was never shown.
    BooleanSettingEditorWidget *flag = nullptr;
    EnumSettingEditorWidget *kinds = nullptr;
};

// Lets the tests call setPages() from outside the class.
class PageDialog : public CommonDialog
{
public:
    using CommonDialog::CommonDialog;
    void setPages_(const QList<CommonDialogPage *> &list) { setPages(list); }
};

} // namespace

class tst_SettingEditors : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // The defaults document, and a user document holding what is given.
    void setUp(const QByteArray &user = QByteArray())
    {
        // The file is closed before it is loaded, so that its text is on disk and not in the
        // buffer. The user's value comes last, after the reset that ends what an earlier test
        // left. A failing QVERIFY here returns from this helper only, not from the test that
        // called it.
        const QString defaults = dir.filePath(QStringLiteral("defaults.xml"));
        QFile file(defaults);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<settings><test><value/><flag>true</flag><kinds>1</kinds></test></settings>");
        file.close();
        SettingsStore::loadDefaultsFile(defaults);
        SettingsStore::reset();
        if (!user.isNull())
            SettingsStore::setValue(Key, QString::fromUtf8(user));
    }

    // Gives the rows from top to bottom, a checked one with a plus sign after its text, so that
    // one comparison covers both order and check marks.
    static QStringList rowTexts(const QListWidget *list)
    {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem *item = list->item(i);
            rows.append(item->text() + (item->checkState() == Qt::Checked ? QStringLiteral("+") : QString()));
        }
        return rows;
    }

private Q_SLOTS:
    void initTestCase() { initGuiTestPackages(); }

    void enumRoundTrip_data()
    {
        // The number is cast to the editor's Style: 0 gives radio buttons, 1 gives check boxes.
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<int>>("checked"); // indexes of the options, in the order added
        QTest::addColumn<QString>("storedBack");
        QTest::newRow("radio 1") << 0 << "1" << QList<int>{1} << "1";
        // Radio buttons take the stored text as one value, so the comma does not split it and no
        // option matches. Storing with nothing checked then writes the empty text over it.
        QTest::newRow("radio list text is one part") << 0 << "1,2" << QList<int>{} << "";
        QTest::newRow("radio unknown") << 0 << "7" << QList<int>{} << "";
        // The boxes have a fixed order, so 2,0 comes back as 0,2.
        QTest::newRow("check 2,0") << 1 << "2,0" << QList<int>{0, 2} << "0,2";
        QTest::newRow("check empty") << 1 << "" << QList<int>{} << "";
        // Without the C++ escapes the stored text is x\,y\\z. It is a single part, as its comma is
        // escaped, and decodes to x,y\z, the value of the option at index 3.
        QTest::newRow("check escaped text") << 1 << "x\\,y\\\\z" << QList<int>{3} << "x\\,y\\\\z";
        // What follows the comma matches no option and is dropped on storing, while the 1 before
        // it still counts.
        QTest::newRow("check trailing backslash") << 1 << "1,\\" << QList<int>{1} << "1";
    }

    void enumRoundTrip()
    {
        QFETCH(int, style);
        QFETCH(QString, stored);
        QFETCH(QList<int>, checked);
        QFETCH(QString, storedBack);
        setUp(stored.toUtf8());
        EnumSettingEditorWidget editor(Key, EnumSettingEditorWidget::Style(style));
        editor.addOption(QStringLiteral("zero"), 0);
        editor.addOption(QStringLiteral("one"), 1);
        editor.addOption(QStringLiteral("two"), 2);
        editor.addOption(QStringLiteral("text"), QStringLiteral("x,y\\z"));
        QSignalSpy changed(&editor, &SettingEditorWidget::valueChanged);
        editor.load();
        QList<int> actual;
        for (int i = 0; i < 4; ++i) {
            // The style decides which of the two button lists is read. The cast gives both
            // branches a common type, which pointers to two different button classes lack.
            const QAbstractButton *button = style == 0
                ? static_cast<QAbstractButton *>(editor.radioButtons.at(i))
                : editor.checkBoxes.at(i);
            if (button->isChecked())
                actual.append(i);
        }
        QCOMPARE(actual, checked);
        QCOMPARE(SettingsStore::value(Key), stored); // load never writes
        // With no option checked, loading need not change anything, so a signal is demanded only
        // for the other rows.
        if (!checked.isEmpty())
            QVERIFY(changed.count() > 0);
        editor.store();
        QCOMPARE(SettingsStore::value(Key), storedBack);
    }

    void decodeValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("empty gives one empty part") << "" << QVariantList{QString()};
        QTest::newRow("trailing comma") << "1," << QVariantList{1, QString()};
        QTest::newRow("escapes") << "a\\,b,c\\\\d"
                                 << QVariantList{QStringLiteral("a,b"), QStringLiteral("c\\d")};
        // Parts that read as whole numbers become ints, the negative one too, so they compare
        // equal to options added with an int value.
        QTest::newRow("numbers and texts") << "3,-4,x" << QVariantList{3, -4, QStringLiteral("x")};
        // The note sign takes two UTF-16 units. The backslash has to apply to both, or the
        // character would be torn apart.
        QTest::newRow("surrogate pair after backslash")
            << QStringLiteral("\\\U0001F3B5,b")
            << QVariantList{QStringLiteral("\U0001F3B5"), QStringLiteral("b")};
    }

    void decodeValues()
    {
        QFETCH(QString, text);
        QFETCH(QVariantList, values);
        QCOMPARE(EnumSettingEditorWidget::decodeValues(text, true), values);
        // The way back through encodeValues() is checked for lists without an empty part; the two
        // rows left out, the empty text and the trailing comma, each have one.
        if (values.size() > 1 && text != QStringLiteral("1,"))
            QCOMPARE(
                EnumSettingEditorWidget::decodeValues(EnumSettingEditorWidget::encodeValues(values), true),
                values);
    }

    void orderedCheckList()
    {
        setUp("c,a");
        EnumSettingEditorWidget editor(Key, EnumSettingEditorWidget::OrderedCheckList);
        editor.addOption(QStringLiteral("a"), QStringLiteral("a"));
        editor.addOption(QStringLiteral("b"), QStringLiteral("b"));
        editor.addOption(QStringLiteral("c"), QStringLiteral("c"));
        editor.load();
        // The stored values come first, in their stored order and checked; b is not stored and
        // follows unchecked.
        QCOMPARE(rowTexts(editor.listWidget), (QStringList{"c+", "a+", "b"}));
        editor.store();
        QCOMPARE(SettingsStore::value(Key), QStringLiteral("c,a"));

        // No current row: both buttons disabled.
        QVERIFY(!editor.upButton->isEnabled());
        QVERIFY(!editor.downButton->isEnabled());
        QSignalSpy changed(&editor, &SettingEditorWidget::valueChanged);
        editor.listWidget->setCurrentRow(2);
        QVERIFY(editor.upButton->isEnabled());
        QVERIFY(!editor.downButton->isEnabled());
        editor.downButton->click(); // disabled: nothing moves
        QCOMPARE(changed.count(), 0);
        // The current row moves along with its text, so two clicks carry b from row 2 to row 0,
        // each with one signal. The order is then b, c, a.
        editor.upButton->click();
        editor.upButton->click();
        QCOMPARE(editor.listWidget->currentRow(), 0);
        QVERIFY(!editor.upButton->isEnabled());
        QCOMPARE(changed.count(), 2);
        editor.listWidget->item(0)->setCheckState(Qt::Checked);
        editor.store();
        QCOMPARE(SettingsStore::value(Key), QStringLiteral("b,c,a"));

        // Unknown values keep their positions: a to row 0, b to row 2.
        editor.setSelectedValues({QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("b")});
        // Starting from b, c, a: moving a to row 0 gives a, b, c; x uses up position 1 without a
        // row; moving b to row 2 gives a, c, b. As c is not among the values, it loses its check
        // mark.
        QCOMPARE(rowTexts(editor.listWidget), (QStringList{"a+", "c", "b+"}));
    }

    void byteSize()
    {
        setUp("lots");
        ByteSizeSettingEditorWidget editor(Key);
        // The text is no number, so loading ends at the minimum of this range, which therefore has
        // to be set before load().
        editor.setRange(512, 4 * 1048576);
        editor.load();
        QCOMPARE(editor.value(), 512);
        SettingsStore::setValue(Key, QStringLiteral("1048576"));
        editor.load();
        QCOMPARE(editor.value(), 1048576);
        editor.store();
        QCOMPARE(SettingsStore::value(Key), QStringLiteral("1048576"));
    }

    void color()
    {
        setUp("#FF0000");
        ColorSettingEditorWidget editor(Key);
        QSignalSpy changed(&editor, &SettingEditorWidget::valueChanged);
        editor.load();
        QCOMPARE(editor.color(), QColor(Qt::red));
        QCOMPARE(changed.count(), 1);
        const QPalette palette = editor.swatch->palette();
        // The inactive colours are checked too, since the swatch must keep its colour when its
        // window is not the active one.
        QCOMPARE(palette.color(QPalette::Inactive, QPalette::Window), QColor(Qt::red));
        QVERIFY(palette.color(QPalette::WindowText) != palette.color(QPalette::Window));
        editor.store();
        // The colour is written in lower case, whatever case it was read in.
        QCOMPARE(SettingsStore::value(Key), QStringLiteral("#ff0000"));
        SettingsStore::setValue(Key, QStringLiteral("not a colour"));
        // Text that is no colour leaves the red from before in place and sends no signal, so the
        // count stays at 1.
        editor.load();
        QCOMPARE(editor.color(), QColor(Qt::red));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!editor.changeButton->toolTip().isEmpty());
    }

    void boolean_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("checked");
        // Spaces around the word and its case do not matter.
        QTest::newRow("yes between spaces") << "  Yes " << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("other word") << "maybe" << false;
    }

    void boolean()
    {
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        setUp(stored.toUtf8());
        BooleanSettingEditorWidget editor(Key, QStringLiteral("Switch"));
        editor.load();
        QCOMPARE(editor.isChecked(), checked);
        editor.store();
        // Storing writes true or false in place of the text read: 1 becomes true, maybe becomes
        // false.
        QCOMPARE(SettingsStore::value(Key), checked ? QStringLiteral("true") : QStringLiteral("false"));
    }

    void locale()
    {
        setUp("de-AT");
        LocaleSettingEditorWidget editor(Key);
        editor.load();
        QCOMPARE(editor.comboBox->currentData().toString(), QStringLiteral("de-AT"));
        editor.store();
        QCOMPARE(SettingsStore::value(Key), QStringLiteral("de-AT"));
        // A locale's default country is left out of its name: de-DE is the item "de".
        SettingsStore::setValue(Key, QStringLiteral("de-DE"));
        editor.load();
        QCOMPARE(editor.comboBox->currentData().toString(), QStringLiteral("de"));
        // A cleared text stores the empty text.
        editor.comboBox->setEditText(QString());
        // Setting the edit text does not move the combo box's current index, which still points at
        // de. The result therefore depends on the text being stored and not the current item.
        editor.store();
        QCOMPARE(SettingsStore::value(Key), QString());
        // The empty text loads as no locale and stays empty, not the C locale's "en".
        editor.load();
        QCOMPARE(editor.comboBox->currentText(), QString());
        editor.store();
        QCOMPARE(SettingsStore::value(Key), QString());
    }

    void settingsPageLazySetup()
    {
        setUp();
        PageDialog dialog;
        auto *shown = new TogglePage();
        auto *neverShown = new TogglePage();
        // Handing the pages to the dialog builds nothing yet; the editors come with the first
        // setCurrentPage().
        dialog.setPages_({shown, neverShown});
        QCOMPARE(shown->setups, 0);
        QVERIFY(shown->editors.isEmpty());
        dialog.setCurrentPage(shown);
        QCOMPARE(shown->setups, 1);
        QCOMPARE(shown->editors.size(), 2);
        QVERIFY(shown->flag->isChecked()); // the default, loaded on the first show
        // This change exists only in the check box, not in the store, so a reload on the second
        // show would undo it.
        shown->flag->checkBox->setChecked(false);
        dialog.setCurrentPage(shown); // a second show neither rebuilds nor reloads
        QCOMPARE(shown->setups, 1);
        QVERIFY(!shown->flag->isChecked());

        // An editor added outside setupGui is dropped.
        shown->initialized = false;
        // With initialized off, the page does not take the editor and the count stays at 2. The
        // flag is put back at once because the page has in fact been set up and is used further.
        shown->addSettingEditor(new BooleanSettingEditorWidget(Key, QString(), shown), QString(), QString());
        shown->initialized = true;
        QCOMPARE(shown->editors.size(), 2);

        shown->storeEditors();
        // A page never shown has no editors, so storing it must do no harm, and the false that the
        // other page has just written has to survive.
        neverShown->storeEditors();
        QCOMPARE(SettingsStore::value(QStringLiteral("test/flag")), QStringLiteral("false"));
        QVERIFY(SettingsStore::isUnset(QStringLiteral("test/kinds")) == false);

        // Restoring the defaults removes the user's values and shows the defaults again.
        SettingsStore::setValue(QStringLiteral("test/kinds"), QStringLiteral("0"));
        // Showing the page again would not reload it, so the new value is fetched explicitly.
        shown->loadEditors();
        QVERIFY(shown->kinds->checkBoxes.at(0)->isChecked());
        // Drops the user's false and 0, after which the widgets show true and option 1 again. The
        // store gives the defaults as well, without a storeEditors() in between.
        shown->restoreDefaults();
        QVERIFY(shown->flag->isChecked());
        QVERIFY(!shown->kinds->checkBoxes.at(0)->isChecked());
        QVERIFY(shown->kinds->checkBoxes.at(1)->isChecked());
        QCOMPARE(SettingsStore::value(QStringLiteral("test/flag")), QStringLiteral("true"));
        QCOMPARE(SettingsStore::value(QStringLiteral("test/kinds")), QStringLiteral("1"));
    }

    void navigationPage()
    {
        PageDialog dialog;
        auto *navigation = new CommonDialogNavigationPage();
        auto *first = new CommonDialogPage();
        first->title = QStringLiteral("First");
        auto *second = new CommonDialogPage();
        second->title = QStringLiteral("Second");
        // The two pages are known to the dialog only as children of the navigation page; they are
        // not in the list given to setPages_().
        navigation->childPages = {first, second};
        auto *empty = new CommonDialogNavigationPage();
        dialog.setPages_({navigation, empty});
        dialog.setCurrentPage(empty);
        // The task widget is looked at only after its page was made current. A page without
        // children has no links, which leaves the title as its one label.
        QVERIFY(empty->taskWidget);
        QCOMPARE(empty->taskWidget->findChildren<QLabel *>().size(), 1); // the title only
        QVERIFY(!empty->taskWidget->title().isEmpty());

        dialog.setCurrentPage(navigation);
        const QList<QLabel *> labels = navigation->taskWidget->findChildren<QLabel *>();
        QLabel *secondLink = nullptr;
        for (QLabel *label : labels) {
            // The angle brackets match the title as the visible text of a link, so a label with
            // the bare word would not be taken.
            if (label->text().contains(QStringLiteral(">Second<")))
                secondLink = label;
        }
        // Ends the test here if no link was found, before the pointer is used.
        QVERIFY(secondLink);
        // Sending the signal directly stands in for a mouse click, which would need the link's
        // position on screen. The dialog then has to switch to the child page.
        Q_EMIT secondLink->linkActivated(QStringLiteral("."));
        QCOMPARE(dialog.currentPage(), second);
    }
};

// Supplies main() with the application object that widgets need and runs the private slots. The
// moc output is included below because the Q_OBJECT class is declared in this source file and not
// in a header.
QTEST_MAIN(tst_SettingEditors)
#include "tst_settingeditors.moc"
