/*
 * Drives the update set widgets and dialogs with simulated keys and clicks, then compares the
 * widgets' state, the raw settings entries and the result of UpdateSet::all(). Helpers at the top
 * read the list rows and stored entries, and answer modal dialogs through callbacks registered
 * before the action that opens them. The test functions share the settings and the set ids:
 * initTestCase stores sets 2 and 5, the list editor test replaces 2 with a new set 6, and later
 * tests look up 5 and 6. Reordering the functions or running one alone therefore changes what it
 * finds.
 */
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/dialogs/modeldatatypetreeview.h"
#include "app/dialogs/support_dialogs.h"
#include "app/identification/updateset.h"
#include "app/model/datatypemodel.h"
#include "app/settings/updatesetlistsettingeditorwidget.h"
#include "app/settings/updatesetselectorwidget.h"
#include "app/settings/updatesetsettingeditorwidget.h"
#include "app/shell/headlessmainwindow.h"
#include "app/tageditors/support_tageditors.h"
#include "app/tageditors/updatesetconfigdialog.h"
#include "app/tageditors/updateseteditordialog.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/edits/extlineedit.h"
#include "libtagging/model/tagitem.h"

using DataTypes = QMap<ModelDataType, int>;

namespace {

const ModelDataType Album(TagItemType::Album);
const ModelDataType Artist(TagItemType::Artist);
const ModelDataType Genre(TagItemType::Genre);
const ModelDataType Title(TagItemType::Title);
// Base key of the setting a selector loads and stores. "/type" holds "0" when "/data" is the id of
// a stored set, and "1" when "/data" is itself a list such as "artist:3".
const QString Key = QStringLiteral("test/updateSet");

QStringList rows(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

// Reads the entries straight from the settings rather than through UpdateSet::all(), so a test can
// tell what was written from what is held in memory. Each entry becomes "id name data", for
// example "5 Genres only genre:3".
QStringList storedEntries()
{
    QStringList entries;
    // The index is the position among the entries, from 0, and is unrelated to the set's id: at
    // the start, entry 0 has id 2.
    for (int i = 0; i < SettingsStore::count(QStringLiteral("updateSets/updateSet")); ++i) {
        const QString key = QStringLiteral("updateSets/updateSet[%1]/").arg(i);
        entries.append(SettingsStore::value(key + QStringLiteral("id")) + u' '
                       + SettingsStore::value(key + "name") + u' '
                       + SettingsStore::value(key + QStringLiteral("data")));
    }
    return entries;
}

// Names the set and checks the data types in the editor dialog, then presses Return.
void fillEditorDialog(QWidget *modal, const QString &name, const QList<ModelDataType> &types)
{
    auto *dialog = qobject_cast<UpdateSetEditorDialog *>(modal);
    QVERIFY(dialog);
    // Selecting the old name first makes the typed text replace it, so the helper serves both new
    // sets and renames.
    dialog->nameEditor()->selectAll();
    QTest::keyClicks(dialog->nameEditor(), name);
    DataTypeModel *model = dialog->dataTypeTreeView()->dataTypeModel();
    // Types are only ever checked here, never unchecked. An empty list leaves the set's data as
    // the dialog opened with it.
    for (const ModelDataType &type : types)
        model->itemFromIndex(model->indexOf(type))->setCheckState(Qt::Checked);
    QTest::keyClick(dialog->nameEditor(), Qt::Key_Return);
}

// Answers the next message box. Call it before the click that asks the question, and pass a button
// the box really has, because QMessageBox::button returns null for one it lacks.
void answerQuestion(QMessageBox::StandardButton answer)
{
    whenModalShown([answer](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        box->button(answer)->click();
    });
}

// Checks one type in the selector's custom tree, which must already offer it through setDataTypes.
// With MergeModeBoxes a type checked this way gets the value 1, as settingEditorRoundTrip shows
// for Album.
void checkType(UpdateSetSelectorWidget &selector, const ModelDataType &type)
{
    DataTypeModel *model = selector.customTreeView()->dataTypeModel();
    model->itemFromIndex(model->indexOf(type))->setCheckState(Qt::Checked);
}

} // namespace

// The editors of update sets: the list of stored sets, the selector of one set, and the
// setting editor over a selector. The sets' cache lives for the process, so the tests build
// on each other in order, starting from the two sets stored in initTestCase.
class tst_UpdateSetEditors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        initTagEditorTests();
        loadDialogTestPackages();
        QVERIFY(m_dir.isValid());
        // The settings file goes into the temporary directory, which is why the directory is
        // verified first.
        m_window.setSettingsFilePath(m_dir.filePath(QStringLiteral("settings.xml")));
        // Clears any sets already there so that the two entries below are the only ones.
        SettingsStore::remove(QStringLiteral("updateSets"));
        SettingsStore::setValue(QStringLiteral("updateSets/updateSet[0]/id"), QStringLiteral("2"));
        SettingsStore::setValue(QStringLiteral("updateSets/updateSet[0]/name"), QStringLiteral("Tags"));
        SettingsStore::setValue(QStringLiteral("updateSets/updateSet[0]/data"),
                                QStringLiteral("artist:1,album:3"));
        SettingsStore::setValue(QStringLiteral("updateSets/updateSet[1]/id"), QStringLiteral("5"));
        SettingsStore::setValue(QStringLiteral("updateSets/updateSet[1]/name"), QStringLiteral("Genres"));
        SettingsStore::setValue(QStringLiteral("updateSets/updateSet[1]/data"), QStringLiteral("genre:3"));
        // The next id lies above the highest one in use. The first set stored later gets 6, and
        // this value then moves on to 7.
        SettingsStore::setValue(QStringLiteral("updateSets/nextId"), QStringLiteral("6"));
        // Id 0 is the default set. It is part of all() although no stored entry holds it.
        QCOMPARE(UpdateSet::all().keys(), (QList<int>{0, 2, 5}));
    }

    // The list editor offers only the stored sets, while the selector puts the default set in
    // front of them, so the same set sits one row lower in the selector.
    void listsWithAndWithoutTheDefaultSet()
    {
        UpdateSetListSettingEditorWidget editor;
        editor.load();
        QCOMPARE(rows(editor.listWidget()), (QStringList{"Tags", "Genres"}));
        QCOMPARE(editor.listWidget()->currentRow(), 0);
        QVERIFY(editor.editToolButton()->isEnabled());

        UpdateSetSelectorWidget selector(0, 0);
        QCOMPARE(rows(selector.setListWidget()),
                 (QStringList{UpdateSet::defaultSet().name, "Tags", "Genres"}));
        QCOMPARE(selector.setListWidget()->currentRow(), 0);
        QCOMPARE(selector.updateSet(), UpdateSet::defaultSet());
        QVERIFY(selector.storedSetRadioButton()->isChecked());
    }

    // Nothing reaches the settings before store; store removes first, then saves the list
    // with new sets getting the next ids.
    void listEditorChangesOnlyOnStore()
    {
        // Snapshot to compare with just before store, after several edits have been made in the
        // widget.
        const QStringList before = storedEntries();
        UpdateSetListSettingEditorWidget editor;
        editor.load();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));

        // Added and removed again before store: writes nothing.
        whenModalShown([](QWidget *modal) {
            QCOMPARE(modal->windowTitle(), upperCaseFirst(textForId(UpdateSetListNewSetTitleTextId)));
            fillEditorDialog(modal, QStringLiteral("Passing"), {Title});
        });
        QTest::mouseClick(editor.addToolButton(), Qt::LeftButton);
        QCOMPARE(rows(editor.listWidget()), (QStringList{"Tags", "Genres", "Passing"}));
        // The added set becomes the current row, so the remove click below acts on "Passing".
        QCOMPARE(editor.listWidget()->currentRow(), 2);
        answerQuestion(QMessageBox::Yes);
        QTest::mouseClick(editor.removeToolButton(), Qt::LeftButton);
        QCOMPARE(rows(editor.listWidget()), (QStringList{"Tags", "Genres"}));

        // A rejected add and a "No" to removing change nothing.
        whenModalShown([](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        QTest::mouseClick(editor.addToolButton(), Qt::LeftButton);
        editor.listWidget()->setFocus();
        // Home makes "Tags" the current row. It stays current after the "No", so the next removal
        // hits the same set.
        QTest::keyClick(editor.listWidget(), Qt::Key_Home);
        answerQuestion(QMessageBox::No);
        editor.removeToolButton()->setFocus();
        QTest::keyClick(editor.removeToolButton(), Qt::Key_Space);
        QCOMPARE(rows(editor.listWidget()), (QStringList{"Tags", "Genres"}));

        // Remove "Tags" (Yes), rename "Genres" by keyboard, add "Titles".
        answerQuestion(QMessageBox::Yes);
        QTest::keyClick(editor.removeToolButton(), Qt::Key_Space);
        QCOMPARE(rows(editor.listWidget()), QStringList{"Genres"});
        // The row is set explicitly so the edit does not depend on which row becomes current after
        // a removal.
        editor.listWidget()->setCurrentRow(0);
        // With no types passed only the name changes, so the set keeps "genre:3" in the stored
        // result below.
        whenModalShown([](QWidget *modal) { fillEditorDialog(modal, QStringLiteral("Genres only"), {}); });
        editor.editToolButton()->setFocus();
        QTest::keyClick(editor.editToolButton(), Qt::Key_Space);
        whenModalShown([](QWidget *modal) { fillEditorDialog(modal, QStringLiteral("Titles"), {Title}); });
        QTest::mouseClick(editor.addToolButton(), Qt::LeftButton);
        QCOMPARE(rows(editor.listWidget()), (QStringList{"Genres only", "Titles"}));
        QCOMPARE(storedEntries(), before);
        // The sets in memory are as untouched as the settings: removed id 2 is still there and
        // "Titles" has no id yet.
        QCOMPARE(UpdateSet::all().keys(), (QList<int>{0, 2, 5}));

        editor.store();
        // "Genres only" keeps id 5 through the rename and "Titles" takes 6. "Passing" was never
        // saved, so it used up no id.
        QCOMPARE(storedEntries(), (QStringList{"5 Genres only genre:3", "6 Titles title:1"}));
        QCOMPARE(SettingsStore::value(QStringLiteral("updateSets/nextId")), QStringLiteral("7"));
        QCOMPARE(UpdateSet::all().keys(), (QList<int>{0, 5, 6}));
        // A second store rewrites the same entries.
        editor.store();
        // "Titles" must have kept the id from the first store. Were it still treated as new, it
        // would appear here with id 7.
        QCOMPARE(storedEntries(), (QStringList{"5 Genres only genre:3", "6 Titles title:1"}));

        // Without a current row there is nothing to edit or remove.
        editor.listWidget()->setCurrentRow(-1);
        QVERIFY(!editor.editToolButton()->isEnabled());
        QVERIFY(!editor.removeToolButton()->isEnabled());
    }

    // Columns: "type" and "data" are the setting's raw text, "custom" tells which page should
    // show, "id" is the id updateSet() should return, and "checked" is compared only for custom
    // rows.
    void selectorLoadsSetting_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<int>("id");
        QTest::addColumn<QList<ModelDataType>>("checked");
        // Set 6 is the "Titles" set stored by listEditorChangesOnlyOnStore, and set 2 in the next
        // row is the "Tags" set it removed.
        QTest::newRow("stored set") << "0"
                                    << "6" << false << 6 << QList<ModelDataType>{};
        QTest::newRow("set that is gone") << "0"
                                          << "2" << false << 0 << QList<ModelDataType>{};
        // The expected types follow the order given to setDataTypes, Artist before Album, not the
        // order in the text.
        QTest::newRow("custom") << "1"
                                << "album:1,artist:3" << true << -1 << QList<ModelDataType>{Artist, Album};
        QTest::newRow("custom, nothing") << "1"
                                         << "" << true << -1 << QList<ModelDataType>{};
        // Id 6 exists, yet the default set is expected: "/data" is not used as an id when the type
        // is unknown.
        QTest::newRow("unknown type") << "7"
                                      << "6" << false << 0 << QList<ModelDataType>{};
        QTest::newRow("no setting") << ""
                                    << "" << false << 0 << QList<ModelDataType>{};
    }

    void selectorLoadsSetting()
    {
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(bool, custom);
        QFETCH(int, id);
        QFETCH(QList<ModelDataType>, checked);
        // Drops what the previous row stored, which the "no setting" row would otherwise load.
        SettingsStore::remove(Key);
        if (!type.isEmpty()) {
            SettingsStore::setValue(Key + QStringLiteral("/type"), type);
            SettingsStore::setValue(Key + QStringLiteral("/data"), data);
        }
        UpdateSetSelectorWidget selector(ModelDataTypeTreeView::MergeModeBoxes,
                                         DataTypeModel::NonTextualItemTypes);
        selector.setDataTypes({Title, Artist, Album, Genre});
        // No row expects Genre, so a check left over from here would make the custom rows fail.
        checkType(selector, Genre); // replaced by what the setting holds
        // Created after checkType, so the single signal expected below comes from loadSetting
        // alone.
        QSignalSpy changed(&selector, &UpdateSetSelectorWidget::selectionChanged);
        selector.loadSetting(Key);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(selector.isCustomShown(), custom);
        QCOMPARE(selector.customRadioButton()->isChecked(), custom);
        QCOMPARE(selector.storedSetRadioButton()->isChecked(), !custom);
        const UpdateSet set = selector.updateSet();
        QCOMPARE(set.id, id);
        if (custom) {
            QCOMPARE(selector.customTreeView()->selectedDataTypes(), checked);
            // The checked types alone would not show their values. Parsing the same key gives the
            // full map to compare with, here album 1 and artist 3.
            UpdateSet expected;
            expected.parseDataText(Key + QStringLiteral("/data"));
            QCOMPARE(set.dataTypes, expected.dataTypes);
        } else {
            QCOMPARE(set, UpdateSet::all().value(id));
        }

        // Stored back in the same form (a set that is gone is stored as the default set).
        selector.storeSetting(Key);
        QCOMPARE(SettingsStore::value(Key + QStringLiteral("/type")),
                 custom ? QStringLiteral("1") : QStringLiteral("0"));
        // For a stored set the id is compared as text, so the "2" of the missing set must have
        // become "0". Custom data is compared after parsing, so the order of types in the text
        // does not matter.
        if (!custom)
            QCOMPARE(SettingsStore::value(Key + QStringLiteral("/data")), QString::number(id));
        else
            QCOMPARE(UpdateSet::fromSetting(Key).dataTypes, set.dataTypes);
    }

    // The radio buttons switch pages and emit, but write nothing; store writes the page shown.
    void selectorChoiceByKeyboard()
    {
        SettingsStore::remove(Key);
        UpdateSetSelectorWidget selector(0, 0);
        selector.setDataTypes({Title, Artist, Album});
        selector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&selector));
        QSignalSpy changed(&selector, &UpdateSetSelectorWidget::selectionChanged);

        selector.setListWidget()->setFocus();
        // End moves to the last row, "Titles" with id 6.
        QTest::keyClick(selector.setListWidget(), Qt::Key_End);
        QCOMPARE(selector.updateSet().name, QStringLiteral("Titles"));
        QVERIFY(changed.count() >= 1);

        selector.customRadioButton()->setFocus();
        QTest::keyClick(selector.customRadioButton(), Qt::Key_Space);
        QVERIFY(selector.isCustomShown());
        // The key was removed at the start, so a type found here could only have been written by
        // the page switch.
        QVERIFY(SettingsStore::isUnset(Key + QStringLiteral("/type")));
        UpdateSet set = selector.updateSet();
        QCOMPARE(set.id, int(UpdateSet::UnstoredSetId));
        QVERIFY(set.dataTypes.isEmpty());
        selector.storeSetting(Key);
        QCOMPARE(SettingsStore::value(Key + QStringLiteral("/type")), QStringLiteral("1"));
        QCOMPARE(SettingsStore::value(Key + QStringLiteral("/data")), QString());

        QTest::mouseClick(selector.selectAllButton(), Qt::LeftButton);
        // This selector was built without MergeModeBoxes, and its checked types carry 0 instead of
        // the 1 seen with the boxes.
        QCOMPARE(selector.updateSet().dataTypes, (DataTypes{{Title, 0}, {Artist, 0}, {Album, 0}}));
        QTest::mouseClick(selector.unselectAllButton(), Qt::LeftButton);
        QVERIFY(selector.updateSet().dataTypes.isEmpty());

        selector.storedSetRadioButton()->setFocus();
        QTest::keyClick(selector.storedSetRadioButton(), Qt::Key_Space);
        QVERIFY(!selector.isCustomShown());
        // The list kept its row while the custom page was shown, so switching back gives "Titles"
        // again.
        QCOMPARE(selector.updateSet().name, QStringLiteral("Titles"));
        selector.storeSetting(Key);
        QCOMPARE(SettingsStore::value(Key + QStringLiteral("/type")), QStringLiteral("0"));
        QCOMPARE(SettingsStore::value(Key + QStringLiteral("/data")), QStringLiteral("6"));
    }

    // The list follows the stored sets, keeping the chosen set while it exists.
    void selectorFollowsTheStoredSets()
    {
        UpdateSetSelectorWidget selector(0, 0);
        // Row 0 is the default set, so row 1 is the first stored one. The constructor has already
        // filled the list.
        selector.setListWidget()->setCurrentRow(1); // "Genres only", id 5
        QCOMPARE(selector.updateSet().id, 5);

        UpdateSet added;
        added.name = QStringLiteral("Added");
        added.dataTypes = {{Genre, 1}};
        added.save();
        QSignalSpy changed(&selector, &UpdateSetSelectorWidget::selectionChanged);
        // The list is brought up to date by this call. It emits once even though the chosen set
        // stays the same.
        selector.refreshSets();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rows(selector.setListWidget()).last(), QStringLiteral("Added"));
        // The choice is still id 5 after the list was refilled with one more set.
        QCOMPARE(selector.updateSet().id, 5);

        // The id is looked up among the current sets, and removing that set takes it out of the
        // settings behind the selector's back.
        UpdateSet gone = UpdateSet::all().value(5);
        gone.remove();
        // Chosen but gone: the default set until the list is refreshed.
        QCOMPARE(selector.updateSet(), UpdateSet::defaultSet());
        selector.refreshSets();
        QCOMPARE(selector.setListWidget()->currentRow(), 0);
        // Removes the extra set again, so later tests do not inherit it.
        added.remove();
        selector.refreshSets();

        // No current row: an empty unstored set.
        selector.setListWidget()->setCurrentRow(-1);
        QCOMPARE(selector.updateSet().id, int(UpdateSet::UnstoredSetId));
        QVERIFY(selector.updateSet().dataTypes.isEmpty());
    }

    // The configure link opens the configuration dialog; what it stores shows in the list.
    void selectorConfigureLink()
    {
        UpdateSetSelectorWidget selector(0, 0);
        selector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&selector));
        QVERIFY(selector.configureLabel()->text().contains(QLatin1String("<a href='.'>")));
        const int before = selector.setListWidget()->count();
        // Two dialogs nest here. The callback for the inner editor is registered inside the outer
        // one, just before the add click that opens it, and accept() then closes the configuration
        // dialog.
        whenModalShown([](QWidget *modal) {
            auto *dialog = qobject_cast<UpdateSetConfigDialog *>(modal);
            QVERIFY(dialog);
            whenModalShown(
                [](QWidget *inner) { fillEditorDialog(inner, QStringLiteral("From the link"), {Album}); });
            QTest::mouseClick(dialog->listEditorWidget()->addToolButton(), Qt::LeftButton);
            dialog->accept();
        });
        // Emits the label's signal directly, so the test does not need to hit the link's position
        // with the mouse. The dialog has been handled by the time this returns, so the list can be
        // checked at once.
        Q_EMIT selector.configureLabel()->linkActivated(QStringLiteral("."));
        QCOMPARE(selector.setListWidget()->count(), before + 1);
        QCOMPARE(rows(selector.setListWidget()).last(), QStringLiteral("From the link"));
        // The main window records messages instead of needing someone to close them, and the whole
        // round must have raised none.
        QVERIFY(m_window.shownMessages.isEmpty());
    }

    // The setting editor: types offered unchecked, load and store through the key, and a
    // restore of the default (the key removed) that shows the default set.
    void settingEditorRoundTrip()
    {
        SettingsStore::remove(Key);
        SettingsStore::setValue(Key + QStringLiteral("/type"), QStringLiteral("1"));
        SettingsStore::setValue(Key + QStringLiteral("/data"), QStringLiteral("artist:3"));
        UpdateSetSettingEditorWidget editor(Key, ModelDataTypeTreeView::MergeModeBoxes,
                                            DataTypeModel::NonTextualItemTypes);
        editor.setDataTypes({Title, Artist, Album});
        // The setting already holds "artist:3", but offering the types does not read it. Only
        // load() does.
        QVERIFY(editor.selector()->customTreeView()->selectedDataTypes().isEmpty());
        QSignalSpy changed(&editor, &SettingEditorWidget::valueChanged);
        editor.load();
        QVERIFY(changed.count() >= 1);
        QCOMPARE(editor.selector()->updateSet().dataTypes, (DataTypes{{Artist, 3}}));

        checkType(*editor.selector(), Album);
        editor.store();
        // Storing keeps the loaded value 3 for Artist and adds Album with 1, so checking one type
        // leaves the others' values alone.
        QCOMPARE(UpdateSet::fromSetting(Key).dataTypes, (DataTypes{{Artist, 3}, {Album, 1}}));

        SettingsStore::remove(Key);
        editor.load();
        QVERIFY(!editor.selector()->isCustomShown());
        QCOMPARE(editor.selector()->updateSet(), UpdateSet::defaultSet());
        // Storing after the key was removed writes the default set out explicitly, as type "0"
        // with id "0".
        editor.store();
        QCOMPARE(SettingsStore::value(Key + QStringLiteral("/type")), QStringLiteral("0"));
        QCOMPARE(SettingsStore::value(Key + QStringLiteral("/data")), QStringLiteral("0"));
    }

private:
    // Declared before the window, so it is destroyed after it and the directory outlives the
    // window that uses its settings file.
    QTemporaryDir m_dir;
    HeadlessMainWindow m_window;
};

// Creates the QApplication the widgets need and runs the private slots in the order they are
// declared, which these tests rely on. The moc include after it is needed because a class with
// Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(tst_UpdateSetEditors)
#include "tst_updateseteditors.moc"
