/*
 * Drives the three data type pickers, a combo box, a checkable tree and a reorderable list,
 * through their calls, models and buttons, and compares the keys, types and merge modes they
 * report. Each test builds its own picker, so tests share only constants and the packages loaded
 * once in initTestCase. The tree tests fill the view first and then set check states on the
 * model's items, from which the view works out its selection. The add dialog test queues its
 * answer before the click that opens the dialog.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QSignalSpy>
#include <QStandardItem>
#include <QTest>
#include <QToolButton>

#include "app/dialogs/modeldatatypecombobox.h"
#include "app/dialogs/modeldatatypelistwidget.h"
#include "app/dialogs/modeldatatypetreeview.h"
#include "app/identification/updateset.h"
#include "app/model/datatypemodel.h"
#include "app/dialogs/support_dialogs.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_modal.h"

namespace {

const ModelDataType album(0, TagItemType::Album);
const ModelDataType albumArtist(0, TagItemType::AlbumArtist);
const ModelDataType artist(0, TagItemType::Artist);
const ModelDataType artwork(0, TagItemType::Artwork);

// Goes through the model, so a check state can be set without a mouse. Callers use the result
// unchecked: type must be in the view already.
QStandardItem *itemOf(ModelDataTypeTreeView &view, const ModelDataType &type)
{
    return view.dataTypeModel()->itemFromIndex(view.dataTypeModel()->indexOf(type));
}

// Runs action on the next modal dialog once it is up.
void whenModal(const std::function<void(QDialog *)> &action)
{
    // The lambda keeps its own copy of action, because the dialog comes up after whenModal has
    // returned. False reports a modal that is no dialog, on which action has not run.
    onNextModal([action](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog)
            return false;
        action(dialog);
        return true;
    });
}

// Reads the texts in row order, so a move shows up as a permutation of an earlier result.
QStringList rows(QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

} // namespace

class tst_DataTypePickers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { loadDialogTestPackages(); }

    void comboBoxKeysAndTypes()
    {
        // Character entries have a key but no data type, so key and type are checked separately
        // below.
        ModelDataTypeComboBox box(allDataTypes(), DataTypeModel::NoneEntry | DataTypeModel::CharacterEntries,
                                  nullptr);
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(box.currentKey(), QString());
        QCOMPARE(box.currentDataType(), ModelDataType());

        box.setCurrentDataType(artist);
        QCOMPARE(box.currentDataType(), artist);
        QCOMPARE(box.currentKey(), QStringLiteral("%artist%"));
        box.setCurrentKey(QStringLiteral(" - "));
        QCOMPARE(box.currentKey(), QStringLiteral(" - "));
        QCOMPARE(box.currentDataType(), ModelDataType());
        // An unknown key clears the choice; the " - " chosen before does not stay.
        box.setCurrentKey(QStringLiteral("%noSuchThing%"));
        QCOMPARE(box.currentIndex(), -1);
        box.setCurrentDataType(ModelDataType());
        QCOMPARE(box.currentKey(), QString());
        QVERIFY(box.sizeHint().width() >= box.view()->minimumWidth());
    }

    // Activating the entry without data type (or a group) leaves nothing chosen.
    void comboBoxNoneEntryChoosesNothing()
    {
        ModelDataTypeComboBox box(allDataTypes(), DataTypeModel::NoneEntry, nullptr);
        box.setCurrentDataType(artist);
        const QModelIndex none = box.dataTypeModel()->index(0, 0);
        QCOMPARE(none.data(DataTypeModel::KeyRole).toString(), QString());
        // Combo box rows count below the root index. Resetting it to the top level makes row 0 the
        // entry read above.
        box.setRootModelIndex(QModelIndex());
        box.setCurrentIndex(0);
        // QComboBox sends activated only for a user's choice, not for setCurrentIndex, so the
        // signal is emitted by hand. Its handling turns row 0 into index -1.
        Q_EMIT box.activated(0);
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(box.currentKey(), QString());
        QCOMPARE(box.currentDataType(), ModelDataType());
    }

    // Check states travel both ways: the group sets its children, and the children set the group's
    // state.
    void groupChecksFollowChildren()
    {
        ModelDataTypeTreeView view(ModelDataTypeTreeView::Checkable, 0);
        view.setDataTypes({album, albumArtist, artist});
        QSignalSpy changed(&view, &ModelDataTypeTreeView::selectionChanged);
        QStandardItem *group = itemOf(view, album)->parent();
        QVERIFY(group);
        // The expected types are read from the group itself, so the test does not depend on how
        // types are grouped. Two are needed, or unchecking one could not leave the group partially
        // checked.
        QList<ModelDataType> inGroup;
        for (int row = 0; row < group->rowCount(); ++row)
            inGroup.append(group->child(row)->data(DataTypeModel::DataTypeRole).value<ModelDataType>());
        QVERIFY(inGroup.size() >= 2);
        group->setCheckState(Qt::Checked);
        QCOMPARE(view.selectedDataTypes(), inGroup);
        // One signal for the whole group, not one for each child that changed with it.
        QCOMPARE(changed.count(), 1);

        QStandardItem *second = group->child(1);
        second->setCheckState(Qt::Unchecked);
        QCOMPARE(group->checkState(), Qt::PartiallyChecked);
        QVERIFY(!view.selectedDataTypes().contains(inGroup.at(1)));
        QCOMPARE(view.selectedDataTypes().size(), inGroup.size() - 1);
        second->setCheckState(Qt::Checked);
        QCOMPARE(group->checkState(), Qt::Checked);
        group->setCheckState(Qt::Unchecked);
        QVERIFY(view.selectedDataTypes().isEmpty());
    }

    // Without the Checkable flag the current row is the selection, and a group row counts as no
    // type.
    void currentRowWithoutChecks()
    {
        ModelDataTypeTreeView view(0, 0);
        QVERIFY(view.selectedDataTypes().isEmpty());
        view.setDataTypes({album, artist});
        QSignalSpy changed(&view, &ModelDataTypeTreeView::selectionChanged);
        view.setCurrentIndex(view.dataTypeModel()->indexOf(artist));
        QCOMPARE(view.selectedDataTypes(), QList<ModelDataType>{artist});
        QVERIFY(changed.count() >= 1);
        view.setCurrentIndex(view.dataTypeModel()->indexOf(artist).parent());
        QVERIFY(view.selectedDataTypes().isEmpty());
    }

    // Each offered type has a box for its merge mode. The stored item data is the mode, not the
    // row: row 1 of the artist box holds 3.
    void mergeModeBoxes()
    {
        ModelDataTypeTreeView view(ModelDataTypeTreeView::Checkable | ModelDataTypeTreeView::MergeModeBoxes,
                                   4);
        view.setDataTypes({artist, artwork});
        view.show();
        ExtComboBox *artistBox = view.comboBoxOf(view.dataTypeModel()->indexOf(artist));
        ExtComboBox *artworkBox = view.comboBoxOf(view.dataTypeModel()->indexOf(artwork));
        QVERIFY(artistBox && artworkBox);
        QCOMPARE(artistBox->count(), 2);
        QCOMPARE(artistBox->currentData().toInt(), 1);
        QCOMPARE(artistBox->itemData(1).toInt(), 3);
        QCOMPARE(artworkBox->count(), 4);
        QCOMPARE(artworkBox->currentData().toInt(), 2);

        view.setAllChecked(true);
        // isHidden tells the box's own state, whether or not its parents are visible, so it shows
        // that the box follows the check.
        QVERIFY(!artistBox->isHidden());
        itemOf(view, artist)->setCheckState(Qt::Unchecked);
        QVERIFY(artistBox->isHidden());
        QVERIFY(!artworkBox->isHidden());

        // Loading a set replaces the checks made by setAllChecked: artwork, which is not in the
        // set, is unchecked, and artist is checked with mode 3.
        UpdateSet set;
        set.id = 7;
        set.dataTypes.insert(artist, 3);
        set.dataTypes.insert(ModelDataType(1, 0), 1); // not offered: skipped
        view.setUpdateSet(set);
        QCOMPARE(view.selectedDataTypes(), QList<ModelDataType>{artist});
        QCOMPARE(artistBox->currentData().toInt(), 3);
        const UpdateSet back = view.toUpdateSet();
        // The id is not carried through the view: 7 goes in, -1 comes out.
        QCOMPARE(back.id, -1);
        QCOMPARE(back.dataTypes, (QMap<ModelDataType, int>{{artist, 3}}));

        view.setUpdateSet(UpdateSet::defaultSet());
        QCOMPARE(view.selectedDataTypes(), (QList<ModelDataType>{artist, artwork}));
    }

    // With no boxes to read a mode from, each checked type is stored with mode 0.
    void updateSetWithoutBoxesMapsToZero()
    {
        ModelDataTypeTreeView view(ModelDataTypeTreeView::Checkable, 0);
        view.setDataTypes({album, artist});
        view.setAllChecked(true);
        QCOMPARE(view.toUpdateSet().dataTypes, (QMap<ModelDataType, int>{{album, 0}, {artist, 0}}));
    }

    void listButtons()
    {
        ModelDataTypeListWidget widget;
        QSignalSpy changed(&widget, &ModelDataTypeListWidget::selectedDataTypesChanged);
        widget.setDataTypes({album, artist, albumArtist});
        QCOMPARE(changed.count(), 1);
        QVERIFY(!widget.removeButton()->isEnabled());
        QVERIFY(widget.addButton()->isEnabled());
        // Taken in the order album, artist, albumArtist, so names[2] is the text of albumArtist
        // wherever it moves.
        const QStringList names = rows(widget.listWidget());

        // Up on the first row and down on the last change nothing.
        widget.listWidget()->setCurrentRow(0);
        QVERIFY(!widget.upButton()->isEnabled());
        QVERIFY(widget.downButton()->isEnabled());
        // A click on a disabled button does nothing, so the slot is called by name to reach its
        // own check for the first row.
        QMetaObject::invokeMethod(&widget, "onUpButtonClicked");
        QCOMPARE(changed.count(), 1);

        // Rows 0 and 1, album and artist, move as a block: one step down puts them behind
        // albumArtist. The block then ends on the last row, which disables the down button.
        widget.listWidget()->selectionModel()->select(
            QItemSelection(widget.listWidget()->model()->index(0, 0),
                           widget.listWidget()->model()->index(1, 0)),
            QItemSelectionModel::ClearAndSelect);
        widget.downButton()->click();
        QCOMPARE(widget.dataTypes(), (QList<ModelDataType>{albumArtist, album, artist}));
        QCOMPARE(rows(widget.listWidget()), (QStringList{names[2], names[0], names[1]}));
        QVERIFY(!widget.downButton()->isEnabled());
        QCOMPARE(widget.listWidget()->currentRow(), 2);
        QMetaObject::invokeMethod(&widget, "onDownButtonClicked");
        QCOMPARE(widget.dataTypes(), (QList<ModelDataType>{albumArtist, album, artist}));
        // The moved rows are still selected, so one step up restores the first order, and remove
        // then takes both rows at once.
        widget.upButton()->click();
        QCOMPARE(widget.dataTypes(), (QList<ModelDataType>{album, artist, albumArtist}));
        widget.removeButton()->click();
        QCOMPARE(widget.dataTypes(), QList<ModelDataType>{albumArtist});
        QCOMPARE(widget.listWidget()->count(), 1);
    }

    // The add dialog offers only what is not listed yet and appends the checked types.
    void addDialog()
    {
        ModelDataTypeListWidget widget;
        widget.setAvailableDataTypes({album, artist, albumArtist});
        widget.setDataTypes({artist});
        QList<ModelDataType> offered;
        // Must be queued before the click, since the results are read right after click returns.
        // The lambda writes to locals by reference, so these have to outlive the dialog.
        whenModal([&](QDialog *dialog) {
            auto *view = dialog->findChild<ModelDataTypeTreeView *>();
            QVERIFY(view);
            offered = view->dataTypeModel()->dataTypes();
            view->setAllChecked(true);
            dialog->accept();
        });
        widget.addButton()->click();
        QCOMPARE(offered, (QList<ModelDataType>{album, albumArtist}));
        // Skips artist, which was listed before, and sorts the rest, so the order in which the
        // dialog's types are appended does not matter here.
        QList<ModelDataType> added = widget.dataTypes().mid(1);
        std::sort(added.begin(), added.end());
        QCOMPARE(widget.dataTypes().first(), artist);
        QCOMPARE(added, (QList<ModelDataType>{album, albumArtist}));
        // The two new rows are selected and the last of them is current, ready for the move
        // buttons.
        QCOMPARE(widget.listWidget()->selectionModel()->selectedRows().size(), 2);
        QCOMPARE(widget.listWidget()->currentRow(), 2);

        // Everything listed: the tree is empty; cancelling adds nothing.
        int rowCount = -1;
        whenModal([&](QDialog *dialog) {
            // The top level is counted, so 0 means that no empty group is left either. The start
            // value of -1 would show that the dialog never came up.
            rowCount = dialog->findChild<ModelDataTypeTreeView *>()->model()->rowCount();
            dialog->reject();
        });
        widget.addButton()->click();
        QCOMPARE(rowCount, 0);
        QCOMPARE(widget.dataTypes().size(), 3);
    }
};

QTEST_MAIN(tst_DataTypePickers)
#include "tst_datatypepickers.moc"
