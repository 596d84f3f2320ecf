/*
 * Works the editor of one duplicate-resolution condition and the settings page that lists such
 * conditions, mostly by clicks and keys, and checks what they hand back. The tests go from the
 * dialog alone to the page that opens it, then to the settings store and the library editor around
 * the page. The dialog opened by the page is modal and blocks the test, so answerEditor has to be
 * called before the click that opens it. Expected texts are built from the text table, not spelled
 * out. Settings are reset before each test, but the global list of libraries is emptied by the
 * test that stores one.
 */
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

#include "app/dialogs/modeldatatypecombobox.h"
#include "app/library/duplicateresolutionconditioneditordialog.h"
#include "app/library/fsmusiclibrary.h"
#include "app/library/libraryduplicateresolutionsettingspage.h"
#include "app/library/libraryeditordialog.h"
#include "app/library/support_library.h"
#include "app/model/modeldatatype.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/util/partialdatetime.h"
#include "libgui/dialogs/commondialognavigationpage.h"
#include "libgui/edits/datetimeeditor.h"
#include "libgui/numbers/bytesizeeditor.h"
#include "libgui/numbers/extspinbox.h"

namespace {

// Rating offers no closest direction while the other four types do, which is what the fallback
// test relies on.
const ModelDataType Rating(ModelDataType::CategoryTagItem, 87);
const ModelDataType ReleaseDate(ModelDataType::CategoryTagItem, 94);
const ModelDataType Channels(AudioProperty::audioChannels);
const ModelDataType Bitrate(AudioProperty::audioBitrate);
const ModelDataType FileSize(FileProperty::fileSize);

// A combo box emits activated only for a user's choice, not for one set by code, so the signal is
// emitted by hand for the dialog to react as it would to a user.
void chooseType(DuplicateResolutionConditionEditorDialog &dialog, const ModelDataType &type)
{
    dialog.dataTypeComboBox->setCurrentDataType(type);
    Q_EMIT dialog.dataTypeComboBox->activated(dialog.dataTypeComboBox->currentIndex());
}

// The expected text of one row. Numbers count from 1 while the page's rows count from 0, so row 1
// is compared with line(2, ...).
QString line(int number, const ModelDataType &type, const QString &direction)
{
    return textForId(ConditionLineTextId)
        .arg(QString::number(number),
             upperCaseFirst(textForId(ConditionDescriptionTextId).arg(dataTypeDisplayName(type), direction)));
}

// Looked up at each call: a constant of this namespace would be initialised before initTestCase
// has loaded the text table.
QString lowest()
{
    return textForId(PreferLowestTextId);
}
QString highest()
{
    return textForId(PreferHighestTextId);
}

// Answers the next condition editor the page opens.
void answerEditor(std::function<void(DuplicateResolutionConditionEditorDialog *)> answer)
{
    // The zero timer fires in the next event loop to run, which is the dialog's own once the click
    // has opened it. One call answers one dialog.
    QTimer::singleShot(0, [answer] {
        auto *dialog =
            qobject_cast<DuplicateResolutionConditionEditorDialog *>(QApplication::activeModalWidget());
        // A failure here leaves only the lambda; the test is marked as failed, but its function
        // goes on.
        QVERIFY(dialog);
        answer(dialog);
    });
}

QStringList lines(const QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result.append(list->item(i)->text());
    return result;
}

} // namespace

class TestDuplicateResolutionUi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { loadLibraryTestEnvironment(); }
    // Qt Test calls this before each data row as well, so no row sees settings written by another.
    void init() { SettingsStore::reset(); }

    // Each data type offers the directions and the value editor that suit it.
    void editorOffers_data()
    {
        QTest::addColumn<ModelDataType>("type");
        QTest::addColumn<bool>("closest");
        // Empty where closest is false, since the test returns before it looks at the editor.
        QTest::addColumn<QString>("editor");
        // The text id of the unit beside the editor; 0 means that the label is hidden, as for
        // channels, a plain count in the same spin box as the bitrate.
        QTest::addColumn<quint32>("unit");
        QTest::newRow("rating") << Rating << false << QString() << 0u;
        QTest::newRow("artwork") << ModelDataType(ModelDataType::CategoryTagItem, 16) << false << QString()
                                 << 0u;
        QTest::newRow("file size") << FileSize << true << "bytes" << 0u;
        QTest::newRow("audio size") << ModelDataType(AudioProperty::audioSize) << true << "bytes" << 0u;
        QTest::newRow("bitrate") << Bitrate << true << "spin" << quint32(BitrateConditionUnitTextId);
        QTest::newRow("sample rate") << ModelDataType(AudioProperty::audioSampleRate) << true << "spin"
                                     << quint32(SampleRateConditionUnitTextId);
        QTest::newRow("duration") << ModelDataType(AudioProperty::playDuration) << true << "spin"
                                  << quint32(DurationConditionUnitTextId);
        QTest::newRow("channels") << Channels << true << "spin" << 0u;
        QTest::newRow("release date") << ReleaseDate << true << "date" << 0u;
        QTest::newRow("file modified")
            << ModelDataType(FileProperty::fileDateModified) << true << "date" << 0u;
    }
    void editorOffers()
    {
        QFETCH(ModelDataType, type);
        QFETCH(bool, closest);
        QFETCH(QString, editor);
        QFETCH(quint32, unit);
        DuplicateResolutionConditionEditorDialog dialog;
        // Child widgets of a window that is not shown report isVisible() as false, so the checks
        // below need the dialog on screen.
        dialog.show();
        chooseType(dialog, type);
        QCOMPARE(dialog.dataTypeComboBox->currentDataType(), type);
        QVERIFY(dialog.lowestButton->isVisible() && dialog.highestButton->isVisible());
        QVERIFY(dialog.lowestButton->text().contains(dataTypeDisplayName(type), Qt::CaseInsensitive));
        QCOMPARE(dialog.closestButton->isVisible(), closest);
        QCOMPARE(dialog.valueEditorStack->isVisible(), closest);
        // The editor shows as soon as the type allows a value, but takes input only once closest
        // is checked.
        QVERIFY(!dialog.valueEditorStack->isEnabled());
        QCOMPARE(dialog.unitLabel->isVisible(), unit != 0);
        if (unit)
            QCOMPARE(dialog.unitLabel->text(), textForId(unit));
        // Choosing a type is enough for a valid condition; no direction has to be clicked.
        QVERIFY(dialog.validate().valid);
        if (!closest)
            return;
        QTest::mouseClick(dialog.closestButton, Qt::LeftButton);
        QVERIFY(dialog.closestButton->isChecked());
        QVERIFY(dialog.valueEditorStack->isEnabled());
        // Pointers to different widget classes have no common type in a conditional expression,
        // hence the casts to QWidget.
        QWidget *expected = editor == QLatin1String("bytes")
            ? static_cast<QWidget *>(dialog.valueByteSizeEditor)
            : editor == QLatin1String("spin") ? static_cast<QWidget *>(dialog.valueSpinBox)
                                              : dialog.valueDateTimeEditor;
        QCOMPARE(dialog.valueEditorStack->currentWidget(), expected);
    }

    // Without a data type nothing but the note shows and the dialog cannot be accepted; a
    // date type left for rating while closest is checked falls back to lowest.
    void editorValidationAndFallback()
    {
        DuplicateResolutionConditionEditorDialog dialog;
        dialog.show();
        QCOMPARE(dialog.dataTypeComboBox->currentDataType().category, int(ModelDataType::CategoryNone));
        const ValidationResult result = dialog.validate();
        QVERIFY(!result.valid);
        QCOMPARE(result.messages.size(), 1);
        // The message is a mere note by its level, yet the result is invalid: whether the dialog
        // can be accepted does not follow from the level.
        QCOMPARE(result.messages.first().level, int(Info));
        QCOMPARE(result.messages.first().text, upperCaseFirst(textForId(ConditionNoDataTypeTextId)));
        QVERIFY(!dialog.lowestButton->isVisible() && !dialog.closestButton->isVisible());
        dialog.accept();
        // Rejected is also the result of a dialog that nobody has closed, so it is the visibility
        // that shows accept() was refused.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        chooseType(dialog, ReleaseDate);
        QVERIFY(dialog.validate().valid && dialog.validate().messages.isEmpty());
        dialog.closestButton->setFocus();
        // Space checks the focused radio button, so closest is reached here without the mouse.
        QTest::keyClick(dialog.closestButton, Qt::Key_Space);
        QVERIFY(dialog.closestButton->isChecked());
        QVERIFY(dialog.valueEditorStack->isEnabled());
        // Rating hides the closest button. If it stayed checked, the condition would have a
        // direction the user cannot see or change.
        chooseType(dialog, Rating);
        QVERIFY(dialog.lowestButton->isChecked());
        QVERIFY(!dialog.closestButton->isVisible() && !dialog.valueEditorStack->isVisible());
    }

    // What accept() hands back for each direction and editor.
    void editorResult_data()
    {
        QTest::addColumn<ModelDataType>("type");
        // 0 is lowest, 1 highest and 2 closest. The number is both the index into the buttons of
        // the test and the type expected in the condition.
        QTest::addColumn<int>("direction");
        QTest::addColumn<QVariant>("value");
        // Only closest takes a value from an editor; the other directions are expected to hand
        // back 0.
        QTest::newRow("highest rating") << Rating << 1 << QVariant(0);
        QTest::newRow("lowest bitrate") << Bitrate << 0 << QVariant(0);
        QTest::newRow("closest channels") << Channels << 2 << QVariant(2);
        QTest::newRow("closest file size") << FileSize << 2 << QVariant(3 * 1024 * 1024);
        QTest::newRow("closest release date")
            << ReleaseDate << 2 << QVariant::fromValue(PartialDateTime(1999, 4, 12));
    }
    void editorResult()
    {
        QFETCH(ModelDataType, type);
        QFETCH(int, direction);
        QFETCH(QVariant, value);
        DuplicateResolutionConditionEditorDialog dialog;
        dialog.show();
        chooseType(dialog, type);
        // The order has to match the direction numbers of the data rows.
        QRadioButton *buttons[] = {dialog.lowestButton, dialog.highestButton, dialog.closestButton};
        QTest::mouseClick(buttons[direction], Qt::LeftButton);
        if (direction == 2) {
            // The dialog has picked the editor by the data type, so the rows need not name it.
            QWidget *editor = dialog.valueEditorStack->currentWidget();
            if (editor == dialog.valueSpinBox) {
                // Typed as a user would.
                dialog.valueSpinBox->setFocus();
                // Without the selection the typed digits would be added to the number already
                // shown instead of replacing it.
                dialog.valueSpinBox->selectAll();
                QTest::keyClicks(dialog.valueSpinBox, value.toString());
            } else if (editor == dialog.valueByteSizeEditor) {
                dialog.valueByteSizeEditor->setValue(value.toInt());
            } else {
                dialog.valueDateTimeEditor->setValue(value.value<PartialDateTime>());
            }
        }
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.condition.dataType, type);
        QCOMPARE(dialog.condition.type, direction);
        // Dates are compared as PartialDateTime, everything else as int, so the number type inside
        // the variant does not matter.
        if (value.typeId() == qMetaTypeId<PartialDateTime>()) {
            QCOMPARE(dialog.condition.preferredValue.value<PartialDateTime>(),
                     value.value<PartialDateTime>());
        } else {
            QCOMPARE(dialog.condition.preferredValue.toInt(), value.toInt());
        }
    }

    // Adding through the editor, moving with the buttons and the keyboard, removing; the
    // buttons follow the current row.
    void pageEditing()
    {
        FsMusicLibrary library;
        LibraryDuplicateResolutionSettingsPage page(&library);
        page.initialize();
        page.show();
        // A newly made library has no conditions; the default one comes in with resetToDefaults(),
        // as storeAndReload shows.
        QCOMPARE(page.conditionList->count(), 0);
        QVERIFY(!page.removeButton->isEnabled() && !page.upButton->isEnabled()
                && !page.downButton->isEnabled());

        // A rejected editor must add nothing to the page.
        answerEditor([](DuplicateResolutionConditionEditorDialog *dialog) { dialog->reject(); });
        QTest::mouseClick(page.addButton, Qt::LeftButton);
        QCOMPARE(page.conditions.size(), 0);

        answerEditor([](DuplicateResolutionConditionEditorDialog *dialog) {
            chooseType(*dialog, Bitrate);
            QTest::mouseClick(dialog->highestButton, Qt::LeftButton);
            dialog->accept();
        });
        QTest::mouseClick(page.addButton, Qt::LeftButton);
        answerEditor([](DuplicateResolutionConditionEditorDialog *dialog) {
            chooseType(*dialog, Channels);
            QTest::mouseClick(dialog->closestButton, Qt::LeftButton);
            dialog->valueSpinBox->setValue(2);
            dialog->accept();
        });
        QTest::mouseClick(page.addButton, Qt::LeftButton);
        // No direction is clicked here, and the row is expected to say lowest: that is the choice
        // the dialog starts from.
        answerEditor([](DuplicateResolutionConditionEditorDialog *dialog) {
            chooseType(*dialog, Rating);
            dialog->accept();
        });
        QTest::mouseClick(page.addButton, Qt::LeftButton);

        const QString bitrate = line(1, Bitrate, highest());
        // The text for closest has a place of its own for the value, filled before the direction
        // goes into the line.
        const QString channels =
            line(2, Channels, textForId(PreferClosestToValueTextId).arg(QStringLiteral("2")));
        QCOMPARE(lines(page.conditionList), QStringList({bitrate, channels, line(3, Rating, lowest())}));
        QCOMPARE(page.conditionText(1), channels);
        // Rows past the end and negative rows give an empty text.
        QVERIFY(page.conditionText(3).isEmpty() && page.conditionText(-1).isEmpty());
        // The new row is current: the last one, so it cannot go down.
        QCOMPARE(page.conditionList->currentRow(), 2);
        QVERIFY(page.upButton->isEnabled() && !page.downButton->isEnabled());

        // Up twice by mouse: the rating becomes first; at the top up is disabled and does nothing.
        QTest::mouseClick(page.upButton, Qt::LeftButton);
        // From bitrate, channels, rating the first click gives bitrate, rating, channels and this
        // one rating, bitrate, channels. The current row goes along with the moved condition, from
        // 2 to 0.
        QTest::mouseClick(page.upButton, Qt::LeftButton);
        QCOMPARE(page.conditionList->currentRow(), 0);
        QVERIFY(!page.upButton->isEnabled() && page.downButton->isEnabled());
        // A disabled button ignores clicks, so the slot is called by name to check that it keeps
        // the limit itself.
        QMetaObject::invokeMethod(&page, "onUpButtonClicked");
        QCOMPARE(page.conditions.at(0).dataType, Rating);
        QCOMPARE(page.conditionList->item(0)->text(), line(1, Rating, lowest()));
        QCOMPARE(page.conditionList->item(1)->text(), line(2, Bitrate, highest()));

        // The keyboard moves the current row; the down button follows it.
        page.conditionList->setFocus();
        QTest::keyClick(page.conditionList, Qt::Key_Down);
        QCOMPARE(page.conditionList->currentRow(), 1);
        // Bitrate goes from row 1 to row 2, which leaves rating, channels, bitrate.
        QTest::mouseClick(page.downButton, Qt::LeftButton);
        QCOMPARE(page.conditionList->currentRow(), 2);
        QCOMPARE(page.conditions.at(2).dataType, Bitrate);
        QVERIFY(!page.downButton->isEnabled());
        QMetaObject::invokeMethod(&page, "onDownButtonClicked");
        QCOMPARE(page.conditions.at(2).dataType, Bitrate);

        // Removing leaves no row current and the row buttons disabled.
        QTest::keyClick(page.conditionList, Qt::Key_Up);
        QCOMPARE(page.conditionList->currentRow(), 1);
        // Row 1 holds channels by now. Once it is gone, bitrate moves up and is renumbered from 3
        // to 2.
        QTest::mouseClick(page.removeButton, Qt::LeftButton);
        QCOMPARE(page.conditionList->currentRow(), -1);
        QVERIFY(!page.removeButton->isEnabled() && !page.upButton->isEnabled()
                && !page.downButton->isEnabled());
        QCOMPARE(lines(page.conditionList),
                 QStringList({line(1, Rating, lowest()), line(2, Bitrate, highest())}));
        // With no current row the slot must leave both remaining conditions alone.
        QMetaObject::invokeMethod(&page, "onRemoveButtonClicked");
        QCOMPARE(page.conditions.size(), 2);
    }

    // The page's list reaches the record and the settings store, and comes back the same;
    // an emptied list stays empty; the template's defaults load as they are.
    void storeAndReload()
    {
        auto *library = new FsMusicLibrary;
        library->name = QStringLiteral("Main");
        library->rootPath = QDir::tempPath();
        // The library's list holds pointers to conditions made with new, while the page works on a
        // list of values.
        library->duplicateResolutionConditions.append(
            new DuplicateResolutionCondition(Rating, 1, QVariant(0)));
        library->store();
        {
            LibraryDuplicateResolutionSettingsPage page(library);
            page.initialize();
            QCOMPARE(lines(page.conditionList), QStringList{line(1, Rating, highest())});
            // Added to the page's list directly, past the dialog: storeToLibrary() takes the
            // conditions from this list, not from the rows shown.
            page.conditions.append(DuplicateResolutionCondition(FileSize, 2, QVariant(2048)));
            page.conditions.append(
                DuplicateResolutionCondition(ReleaseDate, 2, QVariant::fromValue(PartialDateTime(2001, 5))));
            page.storeToLibrary();
        }
        // One condition was there and two were added. Storing replaces the library's list;
        // appending to it would give four.
        QCOMPARE(library->duplicateResolutionConditions.size(), 3);
        library->store();

        FsMusicLibrary reloaded;
        // Loaded into a separate object, so the conditions can have come only through the settings
        // store.
        reloaded.load(MusicLibrary::settingsKey(library->id));
        QCOMPARE(reloaded.duplicateResolutionConditions.size(), 3);
        LibraryDuplicateResolutionSettingsPage page(&reloaded);
        page.initialize();
        QCOMPARE(page.conditions.at(1).dataType, FileSize);
        QCOMPARE(page.conditions.at(1).preferredValue.toInt(), 2048);
        // The date has a year and a month but no day, and must come back just as incomplete; below
        // it is shown as 2001-05.
        QCOMPARE(page.conditions.at(2).preferredValue.value<PartialDateTime>(), PartialDateTime(2001, 5));
        QVERIFY(page.conditionText(1).contains(formatByteSize(2048, true)));
        QVERIFY(page.conditionText(2).contains(QStringLiteral("2001-05")));

        // Emptied: the record and the store hold no condition.
        page.conditions.clear();
        page.storeToLibrary();
        QVERIFY(reloaded.duplicateResolutionConditions.isEmpty());
        // Brings the emptied list to the library that was stored with three conditions. Storing it
        // again must leave none of the old entries for the next load to find.
        library->assign(reloaded);
        library->store();
        FsMusicLibrary empty;
        empty.load(MusicLibrary::settingsKey(library->id));
        QVERIFY(empty.duplicateResolutionConditions.isEmpty());

        // Restoring the defaults brings the template's list back.
        empty.resetToDefaults();
        LibraryDuplicateResolutionSettingsPage defaults(&empty);
        defaults.initialize();
        QCOMPARE(lines(defaults.conditionList), QStringList{line(1, Bitrate, highest())});
        // The libraries are deleted before the list is cleared, so no pointer to a deleted library
        // stays behind for the next test.
        qDeleteAll(MusicLibrary::libraries());
        MusicLibrary::libraries().clear();
    }

    // The page sits in the editor's duplicates section; only OK writes the list.
    void editorDialogHostsPage()
    {
        QTemporaryDir root;
        FsMusicLibrary library;
        library.name = QStringLiteral("Main");
        library.rootPath = root.path();
        library.duplicateResolutionConditions.append(
            new DuplicateResolutionCondition(Rating, 0, QVariant(0)));
        // Rejecting comes first because it must leave the one condition in place, which the second
        // round needs to start from; accepting then empties the list.
        for (bool accept : {false, true}) {
            LibraryEditorDialog dialog(&library);
            LibraryDuplicateResolutionSettingsPage *page = nullptr;
            for (CommonDialogPage *top : dialog.pages()) {
                for (CommonDialogPage *child : std::as_const(top->childPages)) {
                    if (auto *found = qobject_cast<LibraryDuplicateResolutionSettingsPage *>(child))
                        page = found;
                }
            }
            // The page is initialised only when it becomes current. Its conditions are filled from
            // the library at that point, so the test must select it before changing them.
            QVERIFY(page && !page->isInitialized());
            dialog.setCurrentPage(page);
            QVERIFY(page->isInitialized());
            QCOMPARE(page->conditions.size(), 1);
            // Clears the page's own list; the library keeps its condition until the dialog is
            // accepted.
            page->conditions.clear();
            if (accept)
                dialog.accept();
            else
                dialog.reject();
            QCOMPARE(library.duplicateResolutionConditions.size(), accept ? 0 : 1);
        }
    }
};

// Widgets need a QApplication, which this macro creates when widgets are in use.
QTEST_MAIN(TestDuplicateResolutionUi)
#include "tst_duplicateresolutionui.moc"
