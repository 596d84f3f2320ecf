/*
 * Runs the file tagger over a table of three files, from choosing a split method, through
 * assigning parts by column or by brush, to accept, which writes the tags. Fixture selects the
 * files before it creates the dialog and reads the preview for the tests. Parts count from 0, but
 * preview column 0 shows the file name, so part p stands in column p + 1. Preview rows can be
 * reordered, while the parts, failures and paint table keep the order of the files.
 */
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/dialogs/filenamesplitting.h"
#include "app/dialogs/filetaggerdialog.h"
#include "app/dialogs/modeldatatypecombobox.h"
#include "app/dialogs/modeldatatypetreeview.h"
#include "app/dialogs/support_textdialogs.h"
#include "app/model/datatypemodel.h"
#include "libcore/text/formatting.h"
#include "libgui/edits/contentassistlineedit.h"
#include "libgui/itemviews/colors.h"
#include "libgui/tables/exttablewidget.h"
#include "libtagging/model/tagitem.h"

namespace {

using T = TagItemType::Id;
const ModelDataType Title(T::Title);
const ModelDataType Artist(T::Artist);
const ModelDataType Album(T::Album);
const ModelDataType Track(T::TrackNumber);

// Clicks near the left edge, where radio and check buttons have their indicator: the centre of a
// stretched one can lie outside the area that takes clicks.
void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, button->height() / 2));
}

// Setting the type in code does not send activated, which QComboBox keeps for a user's choice. The
// dialog gets it by hand here.
void choose(ModelDataTypeComboBox *comboBox, const ModelDataType &type)
{
    comboBox->setCurrentDataType(type);
    Q_EMIT comboBox->activated(comboBox->currentIndex());
}

// A move event names no button of its own, and only buttons tells which are held down. sendEvent
// delivers at once, so results can be checked on the next line.
void mouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Three files in "Artist - Album" folders, the third with a name of fewer parts.
struct Fixture {
    // Title, artist, album and track are table columns 0 to 3 in the cell checks. Only the title
    // starts with a value, "old", which shows whether a file was written to.
    DialogTable table{{Title, Artist, Album, Track},
                      {{{T::Title, "old"}}, {{T::Title, "old"}}, {{T::Title, "old"}}},
                      {"Air - Moon Safari/01 - Talisman.mp3", "Air - Moon Safari/02 - Sexy Boy.mp3",
                       "Air - Moon Safari/Remember.mp3"}};
    // Declared after the table, so it is destroyed before it.
    QScopedPointer<FileTaggerDialog> dialog;

    Fixture()
    {
        // The dialog is constructed without being told its files, so the selection has to exist
        // first.
        table.selectAll();
        dialog.reset(new FileTaggerDialog);
        dialog->show();
    }
    QString preview(int row, int column) const
    {
        // Tells a cell that has no item from one with empty text.
        const QTableWidgetItem *item = dialog->previewTable->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    QPoint cellCentre(int row, int column) const
    {
        // Coordinates of the viewport, which is also the widget that the mouse events go to.
        ExtTableWidget *t = dialog->previewTable;
        return QPoint(t->columnViewportPosition(column) + t->columnWidth(column) / 2,
                      t->rowViewportPosition(row) + t->rowHeight(row) / 2);
    }
    void separator(const QString &text)
    {
        click(dialog->methodButtons.at(FileNameSplitMethod::Separator));
        dialog->separatorEdit->setText(text);
    }
};

} // namespace

// The file tagger over three loaded files: splitting shown in the preview, parts assigned by
// column or by painting, and OK as one undo step.
class tst_FileTaggerDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpDialogTests(); }

    void interpretation()
    {
        Fixture f;
        f.separator(QStringLiteral("-"));
        // Parts: the folder's two (four levels, only the ones the files have: the temporary
        // folders above count too), then the name's; the last file has one part fewer.
        const int count = f.dialog->partCount();
        QVERIFY(count >= 4);
        // The last part, count - 1, stands in column count. "Remember" is the only part of its
        // name, so it lands one column earlier, among the numbers.
        QCOMPARE(f.preview(0, count - 1), QStringLiteral("01"));
        QCOMPARE(f.preview(0, count), QStringLiteral("Talisman"));
        QCOMPARE(f.preview(2, count - 1), QStringLiteral("Remember"));
        QCOMPARE(f.preview(2, count), QStringLiteral("<none>"));
        QCOMPARE(f.preview(0, 0), QStringLiteral("01 - Talisman.mp3"));

        // Held by reference, so later changes show through. Index i belongs to part i.
        const QList<FileTaggerDialog::FileNameInterpretation> &rows = f.dialog->interpretations();
        choose(rows.at(count - 1).comboBox, Title);
        choose(rows.at(count - 2).comboBox, Track);
        choose(rows.at(count - 3).comboBox, Title); // takes Title from the last part
        // A type belongs to one part at a time. The part that loses it gives up both the stored
        // type and the choice in its box.
        QCOMPARE(rows.at(count - 1).itemType, int(UnassignedItemType));
        QCOMPARE(rows.at(count - 1).comboBox->currentDataType(), ModelDataType());
        // Moves Title back, which frees part count - 3 for Album. The last four parts are now
        // artist, album, track and title.
        choose(rows.at(count - 1).comboBox, Title);
        choose(rows.at(count - 3).comboBox, Album);
        choose(rows.at(count - 4).comboBox, Artist);
        QCOMPARE(f.dialog->previewTable->horizontalHeaderItem(count)->text(),
                 upperCaseFirst(TagItem::typeName(T::Title)));
        QVERIFY(f.dialog->previewTable->horizontalHeaderItem(count)->font().bold());

        const int undo = f.table.undoCount();
        f.dialog->accept();
        // All cells of all files go into one undo step.
        QCOMPARE(f.table.undoCount(), undo + 1);
        QCOMPARE(f.table.cell(0, 0).toString(), QStringLiteral("Talisman"));
        QCOMPARE(f.table.cell(1, 0).toString(), QStringLiteral("Sexy Boy"));
        QCOMPARE(f.table.cell(0, 1).toString(), QStringLiteral("Air"));
        QCOMPARE(f.table.cell(1, 2).toString(), QStringLiteral("Moon Safari"));
        // The text "02" is stored as the number 2.
        QCOMPARE(f.table.cell(1, 3).toInt(), 2);
        // The last file's name is its part count - 1: "Remember" became its track number, which
        // takes no text; its title part does not exist, so the title stays.
        QCOMPARE(f.table.cell(2, 0).toString(), QStringLiteral("old"));
    }

    // Accepting without any assignment leaves no empty undo step behind.
    void nothingAssignedAppliesNothing()
    {
        Fixture f;
        const int undo = f.table.undoCount();
        f.dialog->accept();
        QCOMPARE(f.table.undoCount(), undo);
    }

    // The pattern decides the interpretations and forbids painting until another method.
    void pattern()
    {
        Fixture f;
        // Painting is switched on first, so that the pattern has to switch it off.
        click(f.dialog->paintModeButton);
        click(f.dialog->methodButtons.at(FileNameSplitMethod::Pattern));
        QVERIFY(!f.dialog->paintModeButton->isEnabled());
        QVERIFY(f.dialog->interpretationModeButton->isChecked());
        f.dialog->patternEdit->setText(QStringLiteral("%artist% - %album%/%tracknumber% - %title%"));
        // One part for each variable. The folders above the two levels of the pattern no longer
        // count, unlike with a separator.
        QCOMPARE(f.dialog->partCount(), 4);
        QCOMPARE(f.dialog->currentParts().at(0), (QStringList{"Air", "Moon Safari", "01", "Talisman"}));
        // The third name has no " - ": it gets nothing (its folder's parts would land under
        // the wrong items), is listed first with the reason, and the dialog warns.
        QCOMPARE(f.dialog->currentParts().at(2), QStringList{});
        QCOMPARE(int(f.dialog->matchFailures().at(2).kind), int(NameMatchFailure::NoMatch));
        // The preview rows are now files 2, 0 and 1, so preview row 1 is file 0. currentParts and
        // matchFailures still go by file.
        QCOMPARE(f.dialog->rowFiles(), (QList<int>{2, 0, 1}));
        QCOMPARE(f.preview(0, 0), QStringLiteral("Remember.mp3"));
        QCOMPARE(f.preview(0, 1), QStringLiteral("<none>"));
        QCOMPARE(f.preview(1, 4), QStringLiteral("Talisman"));
        const QTableWidgetItem *marked = f.dialog->previewTable->item(0, 0);
        QVERIFY(!marked->icon().isNull());
        QVERIFY2(marked->toolTip().contains(QLatin1String("\"Remember\"")), qPrintable(marked->toolTip()));
        QVERIFY(f.dialog->previewTable->item(1, 0)->icon().isNull());
        // A warning does not make the result invalid, so the dialog can still be accepted for the
        // files that fit.
        const ValidationResult check = f.dialog->validate();
        QVERIFY(check.valid);
        QVERIFY(std::any_of(check.messages.cbegin(), check.messages.cend(),
                            [](const ValidationMessage &m) { return m.level == LogLevel::Warning; }));
        QCOMPARE(f.dialog->interpretations().at(3).itemType, int(T::Title));
        // The types come from the pattern, so the boxes only show them.
        QVERIFY(!f.dialog->interpretations().at(3).comboBox->isEnabled());
        f.dialog->accept();
        QCOMPARE(f.table.cell(0, 0).toString(), QStringLiteral("Talisman"));
        QCOMPARE(f.table.cell(1, 1).toString(), QStringLiteral("Air"));
        QCOMPARE(f.table.cell(2, 1).toString(), QString());
        QCOMPARE(f.table.cell(2, 0).toString(), QStringLiteral("old"));

        // A fresh fixture, since the first dialog has been accepted.
        Fixture g;
        click(g.dialog->methodButtons.at(FileNameSplitMethod::Pattern));
        click(g.dialog->methodButtons.at(FileNameSplitMethod::Automatic));
        QVERIFY(g.dialog->paintModeButton->isEnabled());
    }

    void invalidExpression()
    {
        Fixture f;
        click(f.dialog->methodButtons.at(FileNameSplitMethod::SplitExpression));
        // The open parenthesis is not closed. The dialog refuses it, while the parts fall back to
        // whole levels.
        f.dialog->splitExpressionEdit->setText(QStringLiteral("(-"));
        QVERIFY(!f.dialog->validate().valid);
        QCOMPARE(f.dialog->currentParts().at(0).last(), QStringLiteral("01 - Talisman")); // unsplit
        click(f.dialog->methodButtons.at(FileNameSplitMethod::MatchExpression));
        // The expression has one level, so it is matched against the file name only and its two
        // groups are the two parts. Files that do not match leave the dialog valid.
        f.dialog->matchExpressionEdit->setText(QStringLiteral("(\\d+) - (.*)"));
        QVERIFY(f.dialog->validate().valid);
        QCOMPARE(f.dialog->currentParts().at(1), (QStringList{"02", "Sexy Boy"}));
        QCOMPARE(f.dialog->currentParts().at(2), QStringList{});
    }

    // Painting: press and drag over cells, a header click paints its column, the eraser
    // removes; column 0 never takes paint. The rightmost cell of one type wins.
    void paint()
    {
        Fixture f;
        f.separator(QStringLiteral("-"));
        const int count = f.dialog->partCount();
        click(f.dialog->paintModeButton);
        // Page 1 of the stack belongs to paint mode.
        QCOMPARE(f.dialog->pageStackWidget->currentIndex(), 1);
        const QList<FileTaggerDialog::TypeBrush> &brushes = f.dialog->brushes();
        // The brush is looked up by type, since the paint table stores brush indexes and the order
        // of the brushes is not fixed here.
        int titleBrush = -1;
        for (int i = 0; i < brushes.size(); ++i) {
            if (brushes.at(i).itemType == T::Title)
                titleBrush = i;
        }
        QVERIFY(titleBrush >= 0);
        brushes.at(titleBrush).radioButton->setChecked(true);
        QWidget *viewport = f.dialog->previewTable->viewport();
        // The drag covers the last part of the first two files and the only name part of the
        // third, which stands one column further left.
        mouse(viewport, QEvent::MouseButtonPress, f.cellCentre(0, count), Qt::LeftButton);
        mouse(viewport, QEvent::MouseMove, f.cellCentre(1, count), Qt::LeftButton);
        mouse(viewport, QEvent::MouseMove, f.cellCentre(2, count - 1), Qt::LeftButton);
        mouse(viewport, QEvent::MouseButtonRelease, f.cellCentre(2, count - 1), Qt::NoButton);
        mouse(viewport, QEvent::MouseMove, f.cellCentre(0, count - 1), Qt::NoButton);  // no button: no paint
        mouse(viewport, QEvent::MouseButtonPress, f.cellCentre(0, 0), Qt::LeftButton); // column 0
        QCOMPARE(f.dialog->paintTable().at(0).value(count - 1), titleBrush);
        QCOMPARE(f.dialog->paintTable().at(1).value(count - 1), titleBrush);
        QCOMPARE(f.dialog->paintTable().at(2).value(count - 2), titleBrush);
        // -1 means unpainted: the move without a button left no trace.
        QCOMPARE(f.dialog->paintTable().at(0).value(count - 2), -1);
        QCOMPARE(f.dialog->previewTable->item(0, count)->background().color(), brushes.at(titleBrush).color);

        // The eraser over the second file's title.
        f.dialog->eraserButton->setChecked(true);
        mouse(viewport, QEvent::MouseButtonPress, f.cellCentre(1, count), Qt::LeftButton);
        QCOMPARE(f.dialog->paintTable().at(1).value(count - 1), -1);
        // A cleared cell has the background of a new item again, not just a white one.
        QCOMPARE(f.dialog->previewTable->item(1, count)->background(), QTableWidgetItem().background());

        // The first file's number column painted title too: the rightmost (the name) wins.
        brushes.at(titleBrush).radioButton->setChecked(true);
        // The first file now has title paint on "01" and on "Talisman".
        mouse(viewport, QEvent::MouseButtonPress, f.cellCentre(0, count - 1), Qt::LeftButton);
        f.dialog->accept();
        QCOMPARE(f.table.cell(0, 0).toString(), QStringLiteral("Talisman"));
        // The erased file has no title part left and keeps its old title.
        QCOMPARE(f.table.cell(1, 0).toString(), QStringLiteral("old"));
        QCOMPARE(f.table.cell(2, 0).toString(), QStringLiteral("Remember"));
    }

    void headerPaintsColumn()
    {
        Fixture f;
        f.separator(QStringLiteral("-"));
        const int count = f.dialog->partCount();
        QHeaderView *header = f.dialog->previewTable->horizontalHeader();
        // The signal is sent directly, in place of a click on the header, and does nothing outside
        // paint mode.
        Q_EMIT header->sectionClicked(count); // interpretation mode: nothing
        QCOMPARE(f.dialog->paintTable().at(0).value(count - 1), -1);
        click(f.dialog->paintModeButton);
        Q_EMIT header->sectionClicked(count);
        Q_EMIT header->sectionClicked(0);
        // No brush was chosen in this test, so the first one, index 0, does the painting.
        QCOMPARE(f.dialog->paintTable().at(0).value(count - 1), 0);
        QCOMPARE(f.dialog->paintTable().at(1).value(count - 1), 0);
        // Painting a column does not lengthen the row of a file that has no part there.
        QCOMPARE(f.dialog->paintTable().at(2).size(), count - 1); // no such part
    }

    // Brushes: twelve standard colours, then random ones; the add dialog offers only types
    // without a brush.
    void brushes()
    {
        // A fixed seed makes the random colours the same in each run. It is set before the fixture
        // creates its brushes.
        FileTaggerDialog::seedBrushColors(7);
        Fixture f;
        // Refers to the dialog's own list, so the sizes read below grow as brushes are added.
        const QList<FileTaggerDialog::TypeBrush> &brushes = f.dialog->brushes();
        QCOMPARE(brushes.size(), TagItem::typesOfCategory(0).size());
        // There may be fewer than twelve brushes at the start, hence the second limit.
        for (int i = 0; i < brushes.size() && i < 12; ++i)
            QCOMPARE(brushes.at(i).color, standardColors().at(i));

        click(f.dialog->paintModeButton);
        const auto addAll = [&f] {
            int offered = -1;
            // The click blocks in the modal dialog's event loop, and the timer fires inside it. It
            // has to be started before the click, and offered is still alive when the lambda runs.
            QTimer::singleShot(0, [&offered] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                auto *view = dialog->findChild<ModelDataTypeTreeView *>();
                QVERIFY(view);
                view->setAllChecked(true);
                // Counted while the dialog is open. The types are all checked at this point, so
                // the selection is everything on offer.
                offered = int(view->selectedDataTypes().size());
                dialog->accept();
            });
            click(f.dialog->addBrushButton);
            return offered;
        };
        const int before = int(brushes.size());
        const int offered = addAll();
        // Makes sure that there are brushes beyond the standard colours, so indexes 12 and 13
        // exist below.
        QVERIFY(offered > 12);
        QCOMPARE(int(brushes.size()), before + offered);
        QCOMPARE(addAll(), 0); // every offered type has its brush now
        // A set drops duplicates, so equal sizes prove that no type has two brushes.
        QSet<int> types;
        for (const FileTaggerDialog::TypeBrush &brush : brushes)
            types.insert(brush.itemType);
        QCOMPARE(int(types.size()), int(brushes.size()));
        // From index 12 on the colours are random, but they must be valid and fully opaque.
        for (int i = 12; i < brushes.size(); ++i)
            QVERIFY(brushes.at(i).color.isValid() && brushes.at(i).color.alpha() == 255);
        QVERIFY(brushes.at(12).color != brushes.at(13).color);
    }
};

QTEST_MAIN(tst_FileTaggerDialog)
#include "tst_filetaggerdialog.moc"
