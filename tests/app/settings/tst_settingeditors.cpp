/*
 * Drives the settings editor widgets one at a time, each bound to a key of the process-wide
 * SettingsStore. A typical test puts text under the key, lets load() show it, changes the widget
 * or leaves it alone, calls store() and compares what the key then holds. Editors are expected to
 * write in store() and not before, so several tests read the store while edits are still pending.
 * The tests that send mouse clicks first show the editor and wait until its window is exposed. The
 * store is reset before every test, so no test depends on another.
 */
#include <QApplication>
#include <QInputDialog>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/dialogs/modeldatatypelistwidget.h"
#include "app/dialogs/support_dialogs.h"
#include "app/settings/columnssettingeditorwidget.h"
#include "app/settings/filesuffixsettingeditorwidget.h"
#include "app/settings/imagequalitysettingeditorwidget.h"
#include "app/settings/imagesizesettingeditorwidget.h"
#include "app/settings/taggingformatssettingeditorwidget.h"
#include "libcore/settings/settingsstore.h"
#include "libgui/buttons/wordwrappedbutton.h"
#include "libgui/numbers/extspinbox.h"
#include "libgui/numbers/sliderselector.h"
#include "libgui/tables/exttablewidget.h"
#include "libtagging/model/taggingsettings.h"

namespace {

// These have to be real keys of the application: the suffix and column tests count on the store
// supplying defaults for a key nobody has set.
const QString SizeKey = QStringLiteral("artwork/size/preferredSize");
const QString QualityKey = QStringLiteral("artwork/format/forcedQuality");
const QString SuffixKey = QStringLiteral("relatedFiles/suffix");
const QString ColumnsKey = QStringLiteral("appMainWindow/columns/column");
const QString TagTypesKey = QStringLiteral("tagging/writtenTagTypes");

// Reads entries 0 to count - 1. For an unset key that has defaults this returns the defaults, so a
// filled list does not prove that something was stored; isUnset() tells the two apart.
QStringList storedList(const QString &key)
{
    QStringList values;
    const int count = SettingsStore::count(key);
    for (int i = 0; i < count; ++i)
        values.append(SettingsStore::value(key, i));
    return values;
}

// Entries are written by index, so the old ones have to go first: writing one suffix over three
// would otherwise leave entries 1 and 2 in place. An empty list just leaves the key removed.
void setStoredList(const QString &key, const QStringList &values)
{
    SettingsStore::remove(key);
    for (int i = 0; i < values.size(); ++i)
        SettingsStore::setValue(key, values.at(i), i);
}

// visualItemRect() answers in viewport coordinates, so the click goes to the viewport and not to
// the table. The table must be shown and the item scrolled into view beforehand.
void clickCell(QTableWidget *table, QTableWidgetItem *item)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
}

} // namespace

class tst_SettingEditors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { loadDialogTestPackages(); }
    // Qt Test calls this before each test function and also before each data row, so a row never
    // sees what the previous one stored.
    void init() { SettingsStore::reset(); }

    // The button column is an index into the list built in imageSize(): 0 to 2 are the presets, 3
    // is the custom size. Numbers outside the spin box's range end at its limits, so 3000 becomes
    // 2048 and 0 becomes 16; text that is no number ends at 16 as well.
    void imageSize_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("spinValue");
        QTest::addColumn<QString>("written");
        QTest::newRow("preset 250") << "250" << 0 << 250 << "250";
        QTest::newRow("preset 500") << "500" << 1 << 500 << "500";
        // Blanks around the number neither prevent the match with the preset nor come back when
        // the value is written.
        QTest::newRow("preset 1000") << " 1000 " << 2 << 1000 << "1000";
        QTest::newRow("custom") << "640" << 3 << 640 << "640";
        QTest::newRow("above the range") << "3000" << 3 << 2048 << "2048";
        QTest::newRow("zero") << "0" << 3 << 16 << "16";
        QTest::newRow("negative") << "-1" << 3 << 16 << "16";
        QTest::newRow("no number") << "big" << 3 << 16 << "16";
    }

    void imageSize()
    {
        QFETCH(QString, stored);
        QFETCH(int, button);
        QFETCH(int, spinValue);
        QFETCH(QString, written);
        SettingsStore::setValue(SizeKey, stored);
        ImageSizeSettingEditorWidget editor(SizeKey);
        editor.load();
        // The order must match the button column of the data rows.
        const QList<ExtRadioButton *> buttons{editor.size250Button, editor.size500Button,
                                              editor.size1000Button, editor.customSizeButton};
        QVERIFY(buttons.at(button)->isChecked());
        QCOMPARE(editor.customSizeSpinBox->value(), spinValue);
        QCOMPARE(editor.customSizeSpinBox->isEnabled(), button == 3);
        // Overwrites the loaded text, so that the last comparison proves a write; otherwise the
        // row "250" would pass even if store() did nothing.
        SettingsStore::setValue(SizeKey, QStringLiteral("unchanged"));
        editor.store();
        QCOMPARE(SettingsStore::value(SizeKey), written);
    }

    // A preset keeps its number in the spin box, where the custom choice starts from; clicks
    // write nothing.
    void imageSizeSwitchesToCustom()
    {
        SettingsStore::setValue(SizeKey, QStringLiteral("500"));
        ImageSizeSettingEditorWidget editor(SizeKey);
        editor.load();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QVERIFY(!editor.customSizeSpinBox->isEnabled());
        // Clicks near the top left corner, as the default position would be the centre of the
        // widget.
        QTest::mouseClick(editor.customSizeButton, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(editor.customSizeButton->isChecked());
        QVERIFY(editor.customSizeSpinBox->isEnabled());
        QCOMPARE(editor.customSizeSpinBox->value(), 500);
        QCOMPARE(SettingsStore::value(SizeKey), QStringLiteral("500"));
        // 720 is none of the presets, so the stored text can only come from the spin box.
        editor.customSizeSpinBox->setValue(720);
        editor.store();
        QCOMPARE(SettingsStore::value(SizeKey), QStringLiteral("720"));
    }

    // "-1" means that the source's quality is kept, and it is written back as "-1" although the
    // slider stands at 0. Text that is no number is not taken for that case: "best" selects a set
    // quality of 0.
    void imageQuality_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("written");
        QTest::newRow("keep") << "-1" << true << 0 << "-1";
        QTest::newRow("quality") << "85" << false << 85 << "85";
        QTest::newRow("above the range") << "150" << false << 100 << "100";
        QTest::newRow("no number") << "best" << false << 0 << "0";
    }

    // The editor is never shown here, so isVisible() would be false for every row; isHidden()
    // tells whether the selector itself was hidden. The rows whose text changes, such as "150" to
    // "100", show that store() writes.
    void imageQuality()
    {
        QFETCH(QString, stored);
        QFETCH(bool, keep);
        QFETCH(int, slider);
        QFETCH(QString, written);
        SettingsStore::setValue(QualityKey, stored);
        ImageQualitySettingEditorWidget editor(QualityKey);
        editor.load();
        QCOMPARE(editor.keepQualityButton->isChecked(), keep);
        QCOMPARE(editor.setQualityButton->isChecked(), !keep);
        // Hidden, not disabled, while the source's quality is kept.
        QCOMPARE(editor.qualitySelector->isHidden(), keep);
        QCOMPARE(editor.qualitySelector->value(), slider);
        editor.store();
        QCOMPARE(SettingsStore::value(QualityKey), written);
    }

    // Suffixes are kept as typed, duplicates included; blank answers add nothing.
    void fileSuffixes()
    {
        // Nothing is stored under the key yet, so load() fills the list with the defaults.
        FileSuffixSettingEditorWidget editor(SuffixKey);
        editor.load();
        const QStringList defaults = storedList(SuffixKey);
        QVERIFY(defaults.contains(QStringLiteral("jpg")));
        QCOMPARE(editor.suffixes(), defaults);
        // The rows show a pattern, while suffixes() returns the bare text: "jpg" is displayed as
        // "*.jpg".
        QCOMPARE(editor.listWidget->item(0)->text(), QStringLiteral("*.") + defaults.first());
        // Loading selects no row, so there is nothing to remove yet.
        QVERIFY(!editor.removeButton->isEnabled());

        // Only surrounding blanks are dropped. A leading dot stays, which makes ".jpg" a different
        // entry from the default "jpg", and the return value tells whether a row was added.
        QVERIFY(editor.addSuffix(QStringLiteral("  flac ")));
        QVERIFY(editor.addSuffix(QStringLiteral(".jpg")));
        QVERIFY(editor.addSuffix(QStringLiteral("flac")));
        QVERIFY(!editor.addSuffix(QStringLiteral("   ")));
        QCOMPARE(editor.suffixes().mid(defaults.size()), QStringList({"flac", ".jpg", "flac"}));
        // With n defaults in rows 0 to n - 1, "flac" is in row n and ".jpg" in row n + 1, where
        // the pattern's own dot comes before the typed one.
        QCOMPARE(editor.listWidget->item(int(defaults.size()) + 1)->text(), QStringLiteral("*..jpg"));
        // Nothing reaches the store before store().
        QCOMPARE(storedList(SuffixKey), defaults);
        editor.store();
        QCOMPARE(storedList(SuffixKey), defaults + QStringList({"flac", ".jpg", "flac"}));
    }

    // The add button asks through an input dialog; Cancel adds nothing.
    void fileSuffixDialog()
    {
        setStoredList(SuffixKey, {QStringLiteral("cue")});
        FileSuffixSettingEditorWidget editor(SuffixKey);
        editor.load();
        for (const bool accept : {true, false}) {
            // The timer must be started before the click, because click() returns only after the
            // dialog has closed. The lambda runs inside the dialog's event loop and answers it
            // from there.
            QTimer::singleShot(50, [accept] {
                auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                dialog->setTextValue(QStringLiteral(" log "));
                accept ? dialog->accept() : dialog->reject();
            });
            editor.addButton->click();
        }
        // The accepted " log " arrives trimmed and once; the same text typed before Cancel left no
        // second entry.
        QCOMPARE(editor.suffixes(), QStringList({"cue", "log"}));
    }

    // Removing every row leaves an empty list, stored as none, which falls back to the defaults.
    void fileSuffixRemoval()
    {
        setStoredList(SuffixKey, {QStringLiteral("cue"), QStringLiteral("log")});
        FileSuffixSettingEditorWidget editor(SuffixKey);
        editor.load();
        editor.listWidget->setCurrentRow(1);
        QVERIFY(editor.removeButton->isEnabled());
        editor.removeButton->click();
        QCOMPARE(editor.suffixes(), QStringList({"cue"}));
        // The row is chosen again, so the second removal does not depend on which row the first
        // one left current.
        editor.listWidget->setCurrentRow(0);
        editor.removeButton->click();
        QVERIFY(editor.suffixes().isEmpty());
        QVERIFY(!editor.removeButton->isEnabled());
        editor.store();
        QVERIFY(SettingsStore::isUnset(SuffixKey));
        // More than two entries can only be the defaults, since the test started with two of its
        // own.
        editor.load();
        QVERIFY(editor.suffixes().size() > 2);
    }

    // Known names come back in their own spelling and in the stored order: "TITLE" is written as
    // "title", while "fileName" keeps its capital. An empty written list stands for a key that
    // must end up unset.
    void columns_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("any case, unknown skipped") << QStringList{"Artist", "TITLE", "noSuchColumn", "album"}
                                                   << QStringList{"artist", "title", "album"};
        QTest::newRow("duplicates kept")
            << QStringList{"fileName", "title", "title"} << QStringList{"fileName", "title", "title"};
        QTest::newRow("nothing known") << QStringList{"x", "y"} << QStringList{};
    }

    void columns()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, written);
        setStoredList(ColumnsKey, stored);
        ColumnsSettingEditorWidget editor(ColumnsKey);
        editor.load();
        QCOMPARE(editor.selectedColumns().size(), written.size());
        editor.store();
        // storedList() would return the defaults for an unset key and never the empty list of this
        // row, so that case asks isUnset().
        if (written.isEmpty())
            QVERIFY(SettingsStore::isUnset(ColumnsKey)); // the defaults' columns again
        else
            QCOMPARE(storedList(ColumnsKey), written);
    }

    void columnsSignal()
    {
        ColumnsSettingEditorWidget editor(ColumnsKey);
        int changes = 0;
        connect(&editor, &ColumnsSettingEditorWidget::selectedColumnsChanged, this,
                [&changes] { ++changes; });
        // Loading several columns counts as one change, not one per column.
        editor.load();
        QCOMPARE(changes, 1);
        editor.listWidget->listWidget()->setCurrentRow(0);
        editor.listWidget->removeButton()->click();
        QCOMPARE(changes, 2);
        // The removal has not been stored, so the key still yields the defaults and the editor
        // holds one column less.
        QCOMPARE(editor.selectedColumns().size(), storedList(ColumnsKey).size() - 1);
    }

    // Without stored differences the table shows the file types' defaults, and storing it
    // leaves no key behind.
    void tagTypeTableDefaults()
    {
        TaggingFormatsSettingEditorWidget editor(TagTypesKey);
        editor.load();
        QCOMPARE(editor.table->rowCount(), 15);
        QCOMPARE(editor.table->columnCount(), 9);
        int enabled = 0;
        for (int row = 0; row < 15; ++row) {
            for (int column = 0; column < 9; ++column) {
                // Compared with == on purpose: an enabled cell carries this flag alone, so it is
                // neither selectable nor editable in place.
                if (editor.table->item(row, column)->flags() == Qt::ItemIsEnabled)
                    ++enabled;
            }
        }
        QCOMPARE(enabled, 27);
        const TaggingSettings::TagTypeOptions defaults = TaggingSettings::defaultWrittenTagTypes();
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            for (const TagTypeOption &option : it.value()) {
                // cell() takes the numbers of the file type and the tag type, not a row and a
                // column. Every pair named in the defaults must have a cell.
                QTableWidgetItem *cell = editor.cell(it.key(), option.tagType);
                QVERIFY(cell);
                QCOMPARE(TaggingFormatsSettingEditorWidget::cellMode(cell), option.mode);
            }
        }
        // Puts a difference into the store that the table does not show. store() therefore has to
        // remove the key; merely writing nothing would leave "1:4:1" behind.
        SettingsStore::setValue(TagTypesKey, QStringLiteral("1:4:1"));
        editor.store();
        QVERIFY(SettingsStore::isUnset(TagTypesKey));
    }

    // Clicks step Write, Keep, Remove; only differences from the defaults are stored.
    void tagTypeTableClicks()
    {
        TaggingFormatsSettingEditorWidget editor(TagTypesKey);
        editor.load();
        editor.resize(900, 700);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTableWidgetItem *lyrics3 = editor.cell(1, 4);    // MPEG, Lyrics3: Remove by default
        QTableWidgetItem *waveId3v2 = editor.cell(13, 3); // Wave, ID3v2: Write by default
        QTableWidgetItem *greyed = editor.cell(2, 3);     // Ogg carries no ID3v2
        QVERIFY(lyrics3 && waveId3v2 && greyed);
        editor.table->scrollToItem(lyrics3);
        // Modes are 0 for Write, 1 for Keep and 2 for Remove, and the step after Remove is Write.
        // Two clicks take Lyrics3 from 2 over 0 to 1, and the Wave cell from 0 over 1 to 2.
        clickCell(editor.table, lyrics3);
        clickCell(editor.table, lyrics3);
        editor.table->scrollToItem(waveId3v2);
        clickCell(editor.table, waveId3v2);
        clickCell(editor.table, waveId3v2);
        QCOMPARE(TaggingFormatsSettingEditorWidget::cellMode(lyrics3), 1);
        QCOMPARE(TaggingFormatsSettingEditorWidget::cellMode(waveId3v2), 2);
        editor.table->scrollToItem(greyed);
        clickCell(editor.table, greyed);
        // A greyed cell holds no mode at all, and a click must not give it one.
        QCOMPARE(greyed->data(Qt::UserRole), QVariant());
        QVERIFY(SettingsStore::isUnset(TagTypesKey));
        editor.store();
        // Each entry reads file type, tag type, mode, and entries are joined by commas.
        QCOMPARE(SettingsStore::value(TagTypesKey), QStringLiteral("1:4:1,13:3:2"));
        // A third click brings a cell back to its mode.
        clickCell(editor.table, waveId3v2);
        QCOMPARE(TaggingFormatsSettingEditorWidget::cellMode(waveId3v2), 0);
    }

    // Entries without a cell, equal to the default or malformed are gone after the next store.
    void tagTypeTableStoredText()
    {
        // "1:4" lacks the mode, "1:4:1:0" has one part too many and "a:4:1" has no number for its
        // file type. Were any of these read leniently, Lyrics3 for MPEG could show 1 instead of
        // its default 2. "2:3:0" names the greyed Ogg cell.
        SettingsStore::setValue(TagTypesKey, QStringLiteral("2:3:0,15:2:0,1:2:0,1:4,1:4:1:0,a:4:1,12:5:1"));
        TaggingFormatsSettingEditorWidget editor(TagTypesKey);
        editor.load();
        QCOMPARE(TaggingFormatsSettingEditorWidget::cellMode(editor.cell(12, 5)), 1);
        QCOMPARE(TaggingFormatsSettingEditorWidget::cellMode(editor.cell(1, 4)), 2);
        // The text is built anew from the cells, which is how the dropped entries disappear from
        // the store.
        editor.store();
        QCOMPARE(SettingsStore::value(TagTypesKey), QStringLiteral("12:5:1"));
    }
};

// Widgets need a QApplication, which this macro creates. The moc output is included below because
// the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(tst_SettingEditors)
#include "tst_settingeditors.moc"
