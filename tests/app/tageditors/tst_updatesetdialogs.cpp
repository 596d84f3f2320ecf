/*
 * Drives the dialog that edits one update set and the one that manages the stored list, largely by
 * key presses and mouse clicks, and checks what they write back. The editor dialog works on a set
 * given by pointer and changes it on OK only, so tests keep the set outside and compare it after
 * closing. The configuration dialog goes through two stages, first the settings store and then the
 * settings file, and the last test makes the second fail. Messages are matched by their loaded
 * texts, so initTestCase() has to load the packages first.
 */
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/dialogs/modeldatatypetreeview.h"
#include "app/dialogs/support_dialogs.h"
#include "app/identification/updateset.h"
#include "app/model/datatypemodel.h"
#include "app/settings/updatesetlistsettingeditorwidget.h"
#include "app/shell/headlessmainwindow.h"
#include "app/tageditors/support_tageditors.h"
#include "app/tageditors/updatesetconfigdialog.h"
#include "app/tageditors/updateseteditordialog.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/edits/extlineedit.h"
#include "libtagging/model/tagitem.h"

using DataTypes = QMap<ModelDataType, int>;

namespace {

const ModelDataType Album(TagItemType::Album);
const ModelDataType Artist(TagItemType::Artist);
const ModelDataType Artwork(TagItemType::Artwork);
const ModelDataType Genre(TagItemType::Genre);

// Finds the button by its displayed text, so the text tables have to be loaded; null when the
// dialog has no such button.
QPushButton *okButtonOf(QDialog *dialog)
{
    const QString ok = upperCaseFirst(textForId(CommonDialogOkTextId));
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == ok)
            return button;
    }
    return nullptr;
}

// Joins the labels that hold formatted messages. A label counts if it is set to rich text or
// contains a paragraph tag, since the default format guesses from the text and would not reveal
// it; plain captions stay out.
QString messagesOf(QDialog *dialog)
{
    QString text;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->textFormat() == Qt::RichText || label->text().contains(QLatin1String("<p>")))
            text += label->text();
    }
    return text;
}

// A QVERIFY in a helper leaves the helper alone: the failure is recorded, but the calling test
// carries on with its next line.
void check(ModelDataTypeTreeView *tree, const ModelDataType &type, Qt::CheckState state)
{
    QStandardItem *item = tree->dataTypeModel()->itemFromIndex(tree->dataTypeModel()->indexOf(type));
    QVERIFY(item);
    item->setCheckState(state);
}

UpdateSet storedSet(const QString &name, const DataTypes &dataTypes)
{
    UpdateSet set;
    set.id = 7;
    set.name = name;
    set.dataTypes = dataTypes;
    return set;
}

} // namespace

// The dialogs that edit one update set and manage the stored ones, driven as a user would.
class tst_UpdateSetDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        initTagEditorTests();
        loadDialogTestPackages();
        QVERIFY(m_dir.isValid());
    }

    void editorShowsTheSet()
    {
        UpdateSet set = storedSet(QStringLiteral("Tags"), {{Artist, 3}, {Artwork, 4}});
        UpdateSetEditorDialog dialog(&set);
        QCOMPARE(dialog.nameEditor()->text(), QStringLiteral("Tags"));
        QCOMPARE(dialog.dataTypeTreeView()->selectedDataTypes(), (QList<ModelDataType>{Artist, Artwork}));
        // Read back from the tree, not from the set, so it shows that the tree holds the modes as
        // well as the check marks.
        const UpdateSet shown = dialog.dataTypeTreeView()->toUpdateSet();
        QCOMPARE(shown.dataTypes, set.dataTypes);
        QVERIFY(okButtonOf(&dialog)->isEnabled());
        QCOMPARE(dialog.sizeHint(), QSize(1000, 1200));
    }

    void validation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("uncheckAll");
        QTest::addColumn<QList<quint32>>("errors");
        QTest::newRow("valid") << "Tags" << false << QList<quint32>{};
        // Blanks alone do not make a name, though they are kept when a name has other characters,
        // as the test of accepting shows.
        QTest::newRow("name of blanks") << "   " << false << QList<quint32>{UpdateSetNameMissingTextId};
        QTest::newRow("nothing checked") << "Tags" << true << QList<quint32>{UpdateSetNoDataTypeTextId};
        QTest::newRow("both") << "" << true
                              << QList<quint32>{UpdateSetNameMissingTextId, UpdateSetNoDataTypeTextId};
    }

    void validation()
    {
        QFETCH(QString, name);
        QFETCH(bool, uncheckAll);
        QFETCH(QList<quint32>, errors);
        // One checked type, so unchecking Artist is enough to leave nothing checked.
        UpdateSet set = storedSet(QStringLiteral("Old"), {{Artist, 1}});
        UpdateSetEditorDialog dialog(&set);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.nameEditor()->setFocus();
        dialog.nameEditor()->selectAll();
        // Clears the old name by keys, so the dialog sees a user's edit; for the row with an empty
        // name keyClicks() then types nothing and the field stays empty.
        QTest::keyClick(dialog.nameEditor(), Qt::Key_Backspace);
        QTest::keyClicks(dialog.nameEditor(), name);
        if (uncheckAll)
            check(dialog.dataTypeTreeView(), Artist, Qt::Unchecked);

        const ValidationResult result = dialog.validate();
        QCOMPARE(result.valid, errors.isEmpty());
        QCOMPARE(result.messages.size(), errors.size());
        for (int i = 0; i < errors.size(); ++i) {
            QCOMPARE(result.messages.at(i).level, int(Error));
            QCOMPARE(result.messages.at(i).text, upperCaseFirst(textForId(errors.at(i))));
            // The labels hold HTML, so the plain message is escaped before it is looked up in
            // them.
            QVERIFY(messagesOf(&dialog).contains(result.messages.at(i).text.toHtmlEscaped()));
        }
        QCOMPARE(okButtonOf(&dialog)->isEnabled(), errors.isEmpty());

        // Return presses OK only while it is enabled; an invalid dialog stays open and the
        // set keeps its values.
        QTest::keyClick(dialog.nameEditor(), Qt::Key_Return);
        if (errors.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(set.name, name);
        } else {
            QVERIFY(dialog.isVisible());
            QCOMPARE(set.name, QStringLiteral("Old"));
            QCOMPARE(set.dataTypes, (DataTypes{{Artist, 1}}));
        }
    }

    void acceptWritesNameAsTypedAndModes()
    {
        UpdateSet set;
        // Accepting the dialog must not hand out an id; it is compared again at the end.
        set.id = UpdateSet::UnstoredSetId;
        UpdateSetEditorDialog dialog(&set);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClicks(dialog.nameEditor(), QStringLiteral("  Pictures "));
        ModelDataTypeTreeView *tree = dialog.dataTypeTreeView();
        check(tree, Genre, Qt::Checked);
        check(tree, Artwork, Qt::Checked);
        // The artwork box offers all four modes; the genre box replace and keep only.
        ExtComboBox *artworkBox = tree->comboBoxOf(tree->dataTypeModel()->indexOf(Artwork));
        ExtComboBox *genreBox = tree->comboBoxOf(tree->dataTypeModel()->indexOf(Genre));
        QVERIFY(artworkBox && genreBox);
        QCOMPARE(artworkBox->count(), 4);
        QCOMPARE(genreBox->count(), 2);
        artworkBox->setFocus();
        QTest::keyClick(artworkBox, Qt::Key_Down); // larger images -> keep existing
        QTest::keyClick(artworkBox, Qt::Key_Down); // -> add the new images
        // Looked up by mode, not by position: the genre box has two entries, so mode 3 cannot be
        // its index.
        genreBox->setCurrentIndex(genreBox->findData(3));

        QTest::mouseClick(okButtonOf(&dialog), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(set.name, QStringLiteral("  Pictures "));
        QCOMPARE(set.dataTypes, (DataTypes{{Genre, 3}, {Artwork, 4}}));
        QCOMPARE(set.id, int(UpdateSet::UnstoredSetId));
    }

    void cancelLeavesTheSet()
    {
        UpdateSet set = storedSet(QStringLiteral("Tags"), {{Artist, 3}});
        // A copy from before the dialog, as the dialog holds a pointer to the set itself.
        const UpdateSet before = set;
        UpdateSetEditorDialog dialog(&set);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClicks(dialog.nameEditor(), QStringLiteral("Other"));
        check(dialog.dataTypeTreeView(), Album, Qt::Checked);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(set, before);
    }

    // The configuration dialog stores the list and saves the file on OK only; a failed save
    // says why and keeps the dialog open, and a second OK after the cause is gone saves.
    void configDialogSavesOrStaysOpen()
    {
        HeadlessMainWindow window;
        // A path below a plain file cannot be created, so saving to it fails whatever rights the
        // user running the test has.
        const QString blocker = m_dir.filePath(QStringLiteral("not-a-folder"));
        {
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        window.setSettingsFilePath(blocker + QStringLiteral("/settings.xml"));
        // Counted relative to the start, so sets already in the store do not matter to the later
        // checks.
        const int before = SettingsStore::count(QStringLiteral("updateSets/updateSet"));

        UpdateSetConfigDialog dialog;
        QCOMPARE(dialog.sizeHint(), QSize(800, 600));
        const ValidationResult info = dialog.validate();
        QVERIFY(info.valid);
        QCOMPARE(info.messages.size(), 1);
        QCOMPARE(info.messages.first().level, int(Info));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        UpdateSetListSettingEditorWidget *editor = dialog.listEditorWidget();

        // Set up before the click: the click opens a modal dialog and returns only after that has
        // closed, so the steps for it have to be waiting. Return accepts the dialog and lets the
        // click go on.
        whenModalShown([](QWidget *modal) {
            auto *editorDialog = qobject_cast<UpdateSetEditorDialog *>(modal);
            QVERIFY(editorDialog);
            QTest::keyClicks(editorDialog->nameEditor(), QStringLiteral("Names only"));
            check(editorDialog->dataTypeTreeView(), Artist, Qt::Checked);
            QTest::keyClick(editorDialog->nameEditor(), Qt::Key_Return);
        });
        QTest::mouseClick(editor->addToolButton(), Qt::LeftButton);
        QCOMPARE(editor->listWidget()->count(), 1);
        QCOMPARE(SettingsStore::count(QStringLiteral("updateSets/updateSet")), before);

        QTest::mouseClick(okButtonOf(&dialog), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        // Rejected is also the value of a dialog that has not been closed, so this line tells only
        // that OK did not accept it; isVisible() tells that it is open.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(window.shownMessages.size(), 1);
        QCOMPARE(window.shownMessages.first().last().code, quint32(UpdateSetsNotSavedTextId));
        QCOMPARE(window.shownMessages.first().last().level, Error);
        // The store keeps what was stored, with the new set's id.
        QCOMPARE(SettingsStore::count(QStringLiteral("updateSets/updateSet")), before + 1);

        const QString path = m_dir.filePath(QStringLiteral("settings.xml"));
        window.setSettingsFilePath(path);
        QTest::mouseClick(okButtonOf(&dialog), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Still one more than before: the second OK stores the same list again and must not add
        // the set twice.
        QCOMPARE(SettingsStore::count(QStringLiteral("updateSets/updateSet")), before + 1);
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("Names only"));
    }

private:
    // Removes the folder and its files with the test object, so the blocker and the settings file
    // need no cleaning up.
    QTemporaryDir m_dir;
};

QTEST_MAIN(tst_UpdateSetDialogs)
#include "tst_updatesetdialogs.moc"
