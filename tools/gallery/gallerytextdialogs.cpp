// The text dialogs over a few files held in memory: find and replace in both modes, the file
// tagger in each way of assigning parts, and the three text processing modes.

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

#include "app/dialogs/filenamesplitting.h"
#include "app/dialogs/filetaggerdialog.h"
#include "app/dialogs/findreplacedialog.h"
#include "app/dialogs/howtoremovegroupbox.h"
#include "app/dialogs/modeldatatypecombobox.h"
#include "app/dialogs/textprocessingdialog.h"
#include "app/dialogs/whattoinsertgroupbox.h"
#include "app/dialogs/whattoremovegroupbox.h"
#include "app/dialogs/wheretoinsertgroupbox.h"
#include "app/model/audiofilemodel.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/operationqueue.h"
#include "app/shell/headlessmainwindow.h"
#include "libgui/icons/icons.h"
#include "libcore/log/exception.h"
#include "libcore/text/resourcepackage.h"
#include "libcore/text/textcatalogue.h"
#include "libcore/text/texttable.h"
#include "libgui/edits/contentassistlineedit.h"
#include "libgui/itemviews/selectiongeometry.h"
#include "libgui/numbers/extspinbox.h"
#include "libgui/tables/exttablewidget.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "tools/gallery/gallerypages.h"

namespace {

// Sets the same three types the table has as columns. The path is only a name here: the tag comes
// from the arguments and is not read from a file.
AudioFile *sampleFile(const QString &path, const QString &artist, const QString &title, int track)
{
    auto *file = new AudioFile(path);
    auto *tag = new AudioTag;
    tag->addItemValue(TagItemType::Artist, artist);
    tag->addItemValue(TagItemType::Title, title);
    tag->addItemValue(TagItemType::TrackNumber, track);
    file->setTag(tag, 0);
    return file;
}

// Plays one mouse event of a drag with the left button, at a position in the viewport's own
// coordinates. A stroke is one call with move false followed by calls with move true; no release
// is sent, so the next press simply begins another stroke.
void press(QWidget *viewport, const QPoint &pos, bool move)
{
    // A move reports no button as its cause but the left one as held down, as Qt does in a real
    // drag; a handler that checks buttons() would otherwise take it for hovering.
    QMouseEvent event(move ? QEvent::MouseMove : QEvent::MouseButtonPress, pos, viewport->mapToGlobal(pos),
                      move ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Delivered at once and not queued, so the event can live on the stack and its effect is there
    // when the next call is made.
    QApplication::sendEvent(viewport, &event);
}

// Gives viewport coordinates, as press needs them: a column that starts at 100 and is 60 wide
// gives x = 130. Scrolling and resizing move the result, so it is computed right before each
// event.
QPoint cellCentre(ExtTableWidget *table, int row, int column)
{
    return QPoint(table->columnViewportPosition(column) + table->columnWidth(column) / 2,
                  table->rowViewportPosition(row) + table->rowHeight(row) / 2);
}

} // namespace

void renderTextDialogs(Gallery &gallery)
{
    if (!mountApplicationPackages(gallery, QStringLiteral("text dialogs")))
        return;

    // Declared before the view and so destroyed after it: the view shows this window's model.
    HeadlessMainWindow window;
    // The order fixes the column numbers used by the selections below: title 0, artist 1, track
    // number 2.
    window.tableModel()->setDataTypes({ModelDataType(TagItemType::Title), ModelDataType(TagItemType::Artist),
                                       ModelDataType(TagItemType::TrackNumber)});
    QTableView view;
    view.setModel(window.model()->itemModel());
    window.setTableView(&view);
    auto *insert = new ModelInsertOperation(AudioFileSelection(window.model()));
    const QString base = QStringLiteral("/nonexistent/gallery/Air - Moon Safari (1998)/");
    // Three names have the form "number - title"; the fourth has neither a number nor a separator,
    // and its title tag is shorter than its file name.
    insert->files = {sampleFile(base + "01 - La femme d'argent.mp3", "Air", "La femme d'argent", 1),
                     sampleFile(base + "02 - Sexy Boy.mp3", "Air", "Sexy Boy", 2),
                     sampleFile(base + "03 - All I Need.mp3", "Air", "All I Need", 3),
                     sampleFile(base + "Kelly, Watch the Stars!.mp3", "Air", "Kelly", 4)};
    window.operationQueue()->apply(insert);
    // Column 0, rows 0 to 3: the titles of the four files. The text processing dialogs further
    // down start from this selection.
    view.selectionModel()->select(selectionFromRect(view.model(), QRect(0, 0, 1, 4)),
                                  QItemSelectionModel::Select);
    *window.selection() = window.model()->cellSelection(view.selectionModel()->selection());

    auto *find = new FindReplaceDialog(window.model(), window.searchHandler());
    find->show();
    find->findEdit->setText(QStringLiteral("AC*DC"));
    // click() toggles the box and runs its handlers as a user's click would, so the result depends
    // on the box being off before.
    find->wildcardsBox->click();
    gallery.save(QStringLiteral("text-find-dialog"), find);

    auto *replace = new FindReplaceDialog(window.model(), window.searchHandler());
    replace->setFindMode(false);
    replace->show();
    replace->regularExpressionBox->click();
    // The group is never closed, so the expression is invalid, although the replacement refers to
    // that group.
    replace->findEdit->setText(QStringLiteral("(\\d+"));
    replace->replacementEdit->setText(QStringLiteral("\\1"));
    // Here snap is used for a picture after which the same dialog is changed further, and save for
    // its last one; no dialog is touched again after its save.
    gallery.snap(QStringLiteral("text-replace-dialog-invalid-expression"), replace);
    // The keyboard on a box and on a mode, as after Tab.
    replace->activateWindow();
    // Qt sets this attribute when a key moves the focus, and styles look at it before they draw a
    // focus frame. No key is pressed here, so it is set by hand on the window.
    replace->setAttribute(Qt::WA_KeyboardFocusChange);
    replace->regularExpressionBox->setFocus(Qt::TabFocusReason);
    gallery.snap(QStringLiteral("text-replace-dialog-focus-box"), replace);
    // The mode's button is found by its default action. It is the find mode's button while the
    // dialog is in replace mode, so the focus sits on the mode that is not in force.
    for (QToolButton *mode : replace->findChildren<QToolButton *>()) {
        if (mode->defaultAction() == replace->findModeAction)
            mode->setFocus(Qt::TabFocusReason);
    }
    gallery.save(QStringLiteral("text-replace-dialog-focus-mode"), replace);

    auto *tagger = new FileTaggerDialog;
    tagger->resize(1200, 800);
    tagger->show();
    tagger->methodButtons.at(FileNameSplitMethod::Separator)->click();
    tagger->separatorEdit->setText(QStringLiteral("-"));
    gallery.snap(QStringLiteral("text-file-tagger-separator"), tagger);
    tagger->methodButtons.at(FileNameSplitMethod::Pattern)->click();
    // Read against the first path above, this gives artist "Air", album "Moon Safari", year 1998,
    // track number 01 and title "La femme d'argent". "Kelly, Watch the Stars!" has no " - " and
    // does not fit.
    tagger->patternEdit->setText(QStringLiteral("%artist% - %album% (%year%)/%tracknumber% - %title%"));
    // Keeps the list of suggestions, which new text may open, out of the picture.
    tagger->patternEdit->hideContentAssist();
    gallery.snap(QStringLiteral("text-file-tagger-pattern"), tagger);
    tagger->methodButtons.at(FileNameSplitMethod::Separator)->click();
    tagger->paintModeButton->click();
    // Read after the switch back to the separator method, since the number of parts depends on the
    // method. It serves as a column number below: with 3 parts the first stroke runs down column 3
    // and the second down column 2.
    const int count = tagger->partCount();
    ExtTableWidget *table = tagger->previewTable;
    for (int row = 0; row < 4; ++row) {
        // Row 0 gets the press and rows 1 to 3 get moves, so the four cells are one stroke.
        press(table->viewport(), cellCentre(table, row, count), row > 0);
    }
    // Another brush is chosen between the strokes, so that the two painted columns differ.
    tagger->brushes().at(2).radioButton->setChecked(true);
    press(table->viewport(), cellCentre(table, 0, count - 1), false);
    // The pointer jumps from row 0 to row 2 and no event lands on row 1, as in a fast drag.
    press(table->viewport(), cellCentre(table, 2, count - 1), true);
    gallery.save(QStringLiteral("text-file-tagger-paint"), tagger);

    // A new dialog, so that the paint mode and strokes of the first one do not carry over.
    auto *tagger2 = new FileTaggerDialog;
    tagger2->resize(1200, 800);
    tagger2->show();
    tagger2->methodButtons.at(FileNameSplitMethod::MatchExpression)->click();
    // The first group is complete and the second is left open, which makes the whole expression
    // invalid.
    tagger2->matchExpressionEdit->setText(QStringLiteral("(\\d+) - (.*"));
    tagger2->matchExpressionEdit->hideContentAssist();
    gallery.save(QStringLiteral("text-file-tagger-invalid-expression"), tagger2);

    auto *insertText =
        new TextProcessingDialog(TextProcessingMode::Insert, *window.selection(), window.operationQueue());
    insertText->whereToInsertBox()->afterFromStartButton->click();
    insertText->whereToInsertBox()->fromStartSpinBox->setValue(3);
    insertText->whatToInsertBox()->counterButton->click();
    // A negative step makes the counter run downwards.
    insertText->whatToInsertBox()->counterStepSpinBox->setValue(-1);
    gallery.save(QStringLiteral("text-insert-counter"), insertText);

    auto *overwrite =
        new TextProcessingDialog(TextProcessingMode::Overwrite, *window.selection(), window.operationQueue());
    overwrite->whatToRemoveBox()->fromStartButton->click();
    overwrite->whatToRemoveBox()->fromStartSpinBox2->setValue(4);
    // Six characters with the trailing space, more than the 4 set above, so the new text is longer
    // than that number.
    overwrite->whatToInsertBox()->textEdit->setText(QStringLiteral("Live: "));
    gallery.save(QStringLiteral("text-overwrite"), overwrite);

    auto *remove =
        new TextProcessingDialog(TextProcessingMode::Remove, *window.selection(), window.operationQueue());
    remove->whatToRemoveBox()->lastButton->click();
    remove->whatToRemoveBox()->lastSpinBox->setValue(4);
    // Turns the choice round: the last four characters are what stays, so "Sexy Boy" would become
    // " Boy" with its leading space.
    remove->howToRemoveBox()->keepButton->click();
    gallery.save(QStringLiteral("text-remove-keep"), remove);

    // Columns 0 and 1 of rows 0 and 1: title and artist of the first two files. ClearAndSelect
    // drops the four titles selected before; a plain Select would add to them.
    view.selectionModel()->select(selectionFromRect(view.model(), QRect(0, 0, 2, 2)),
                                  QItemSelectionModel::ClearAndSelect);
    auto *invalid =
        new TextProcessingDialog(TextProcessingMode::Insert, *window.selection(), window.operationQueue());
    invalid->whatToInsertBox()->counterButton->click();
    gallery.save(QStringLiteral("text-insert-counter-two-columns"), invalid);
}
