#include <QAbstractButton>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeysession.h"
#include "app/commands/appmenuactions.h"
#include "app/dialogs/modeldatatypelistwidget.h"
#include "app/dialogs/modeldatatypetreeview.h"
#include "app/model/datatypemodel.h"
#include "app/model/iaudiofilemodel.h"
#include "app/settings/columnssettingeditorwidget.h"
#include "app/settings/settingsdialog.h"
#include "app/settings/userinterfacesettingspages.h"
#include "app/shell/audiofiletableview.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libgui/buttons/wordwrappedbutton.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/settings/booleansettingeditorwidget.h"
#include "libgui/widgets/exttreewidget.h"
#include "libgui/ribbon/ribbonbar.h"

namespace {

JourneyHome journeyHome;

using Columns = QList<ModelDataType>;

const ModelDataType FileNameColumn(FileProperty::fileName);
const ModelDataType TrackColumn(TagItemType::TrackNumber);
const ModelDataType TitleColumn(TagItemType::Title);
const ModelDataType ArtistColumn(TagItemType::Artist);
const ModelDataType AlbumColumn(TagItemType::Album);
const ModelDataType AlbumArtistColumn(TagItemType::AlbumArtist);
const ModelDataType ReleaseDateColumn(TagItemType::ReleaseDate);
const ModelDataType GenreColumn(TagItemType::Genre);
const ModelDataType DurationColumn(AudioProperty::playDuration);
const ModelDataType CommentColumn(TagItemType::Comment);
const ModelDataType ComposerColumn(TagItemType::Composer);

QString columnText(const ModelDataType &type)
{
    return upperCaseFirst(dataTypeDisplayName(type));
}

// The headers of the table as the user reads them, left to right.
QStringList tableHeaders(AppMainWindow *window)
{
    QStringList headers;
    QHeaderView *header = window->tableView()->horizontalHeader();
    QAbstractItemModel *model = window->tableView()->QTableView::model();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            headers.append(model->headerData(logical, Qt::Horizontal).toString());
    }
    return headers;
}

QStringList columnTexts(const Columns &columns)
{
    QStringList texts;
    for (const ModelDataType &type : columns)
        texts.append(columnText(type));
    return texts;
}

void click(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// Opens the page of the tree whose page is a Page with a click on its tree item.
template<typename Page>
Page *openPage(SettingsDialog *dialog)
{
    for (auto it = dialog->itemPages.cbegin(); it != dialog->itemPages.cend(); ++it) {
        auto *page = qobject_cast<Page *>(it.value());
        if (!page)
            continue;
        QTreeWidget *tree = dialog->treeWidget;
        tree->scrollToItem(it.key());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(it.key()).center());
        return dialog->currentPage() == page ? page : nullptr;
    }
    return nullptr;
}

// The columns editor's list as the user sees it.
QListWidget *columnsList(SettingsDialog *dialog)
{
    auto *page = openPage<UserInterfaceColumnsSettingsPage>(dialog);
    return page && page->columnsEditor ? page->columnsEditor->listWidget->listWidget() : nullptr;
}

QStringList listTexts(QListWidget *list)
{
    QStringList texts;
    for (int row = 0; list && row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

// Selects the rows with these texts in the columns list (a click, then shift-clicks) and
// removes them with the remove button.
void removeColumns(SettingsDialog *dialog, const QStringList &texts)
{
    QListWidget *list = columnsList(dialog);
    QVERIFY(list);
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    for (const QString &text : texts) {
        const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          list->visualItemRect(found.first()).center());
        modifiers = Qt::ShiftModifier;
    }
    QCOMPARE(list->selectedItems().size(), texts.size());
    auto *editor = qobject_cast<ModelDataTypeListWidget *>(list->parentWidget());
    QVERIFY(editor && editor->removeButton()->isEnabled());
    click(editor->removeButton());
}

// Adds the columns through the add button's dialog: each checked with the space bar on its
// row of the data-type tree, then OK.
void addColumns(SettingsDialog *dialog, const Columns &columns)
{
    QListWidget *list = columnsList(dialog);
    QVERIFY(list);
    auto *editor = qobject_cast<ModelDataTypeListWidget *>(list->parentWidget());
    QVERIFY(editor);
    bool added = false;
    onNextModal<CommonDialog>(
        [&added, columns](CommonDialog *picker) {
            auto *tree = picker->findChild<ModelDataTypeTreeView *>();
            QVERIFY(tree);
            for (const ModelDataType &type : columns) {
                const QModelIndex index = tree->dataTypeModel()->indexOf(type);
                QVERIFY2(index.isValid(), qPrintable(columnText(type)));
                tree->scrollTo(index);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  tree->visualRect(index).center());
                QCOMPARE(tree->currentIndex(), index);
                QTest::keyClick(tree, Qt::Key_Space);
                QCOMPARE(index.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
            }
            QVERIFY(buttonSaying(picker, CommonDialogOkTextId)
                    && buttonSaying(picker, CommonDialogOkTextId)->isEnabled());
            click(buttonSaying(picker, CommonDialogOkTextId));
            added = true;
        },
        [](CommonDialog *dialog) { return dialog->findChild<ModelDataTypeTreeView *>() != nullptr; }, 10000);
    click(editor->addButton());
    QVERIFY(added);
}

// The check box of the menu-style page: checked means the ribbon.
ExtCheckBox *ribbonCheckBox(SettingsDialog *dialog)
{
    auto *page = openPage<UserInterfaceMenuStyleSettingsPage>(dialog);
    auto *editor = page ? page->findChild<BooleanSettingEditorWidget *>() : nullptr;
    return editor ? editor->checkBox : nullptr;
}

void setRibbon(SettingsDialog *dialog, bool ribbon)
{
    ExtCheckBox *box = ribbonCheckBox(dialog);
    QVERIFY(box);
    if (box->isChecked() != ribbon)
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->height() / 2, box->height() / 2));
    QCOMPARE(box->isChecked(), ribbon);
}

QStringList storedColumns()
{
    QStringList names;
    const QString key = QStringLiteral("appMainWindow/columns/column");
    for (int i = 0; i < SettingsStore::count(key); ++i)
        names.append(SettingsStore::value(key, i));
    return names;
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QWidget *> visibleWindows()
{
    QList<QWidget *> shown;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible())
            shown.append(top);
    }
    return shown;
}

} // namespace

// The settings dialog as a user goes through it: columns of the table removed and added and
// the ribbon switched for menus, taken over by the window on OK; a second visit cancelled,
// which changes nothing; the settings exported to a file, changed, and imported again, after
// which the dialog shows the exported settings and OK brings the window back to them.
class TestJourneySettings : public QObject
{
    Q_OBJECT
    AppMainWindow *w = nullptr;

    // Opens the settings dialog from the application menu and plays it with `act`, which
    // ends it with OK or Cancel.
    void runSettings(const std::function<void(SettingsDialog *)> &act)
    {
        bool played = false;
        onNextModal<SettingsDialog>([&played, act](SettingsDialog *dialog) {
            act(dialog);
            played = true;
            // A failed step leaves the dialog open: it must not block the journey.
            if (dialog->isVisible())
                dialog->done(QDialog::Rejected);
        });
        AppMenuActions::settingsAction()->trigger();
        QVERIFY(played);
    }

    // Chooses the path in the next file dialog by typing it and pressing Return, and closes
    // the log message box that follows, handing back its text.
    static void answerFileDialog(const QString &path)
    {
        onNextModal<QFileDialog>([path](QFileDialog *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->setText(path);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    }
    static void closeLogMessage(QString *text)
    {
        onNextModal<LogMessageDialog>([text](LogMessageDialog *dialog) {
            *text = dialog->textLabel->text();
            saveDialogPicture(dialog, QStringLiteral("journey9-settings-log"));
            click(buttonSaying(dialog, CommonDialogOkTextId));
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The program's own file dialogs, the same on every desktop.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QVERIFY(journeyHome.writeSettings());
        QString error;
        w = startProgram(&error);
        QVERIFY2(w, qPrintable(error));
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Nothing of the window floats beside it (the docks' inner windows included).
        QTRY_COMPARE(visibleWindows(), QList<QWidget *>({w}));
    }

    void journey()
    {
        const Columns defaults = {FileNameColumn,    TrackColumn, TitleColumn,
                                  ArtistColumn,      AlbumColumn, AlbumArtistColumn,
                                  ReleaseDateColumn, GenreColumn, DurationColumn};
        QCOMPARE(w->model()->dataTypes(), defaults);
        QVERIFY(w->ribbonBar() && w->ribbonBar()->isVisible());
        QCOMPARE(tableHeaders(w), columnTexts(defaults));

        // Two columns removed and one added, the ribbon switched for menus and tool bars.
        const Columns chosen = {FileNameColumn, TrackColumn,       TitleColumn,    ArtistColumn,
                                AlbumColumn,    AlbumArtistColumn, DurationColumn, CommentColumn};
        runSettings([](SettingsDialog *dialog) {
            removeColumns(dialog, {columnText(ReleaseDateColumn), columnText(GenreColumn)});
            addColumns(dialog, {CommentColumn});
            QCOMPARE(listTexts(columnsList(dialog)),
                     columnTexts(Columns{FileNameColumn, TrackColumn, TitleColumn, ArtistColumn, AlbumColumn,
                                         AlbumArtistColumn, DurationColumn, CommentColumn}));
            saveDialogPicture(dialog, QStringLiteral("journey9-settings-columns"));
            setRibbon(dialog, false);
            saveDialogPicture(dialog, QStringLiteral("journey9-settings-menustyle"));
            QVERIFY(buttonSaying(dialog, CommonDialogOkTextId)
                    && buttonSaying(dialog, CommonDialogOkTextId)->isEnabled());
            click(buttonSaying(dialog, CommonDialogOkTextId));
            QVERIFY(!dialog->isVisible());
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w->model()->dataTypes(), chosen);
        QCOMPARE(tableHeaders(w), columnTexts(chosen));
        QVERIFY(!w->ribbonBar());
        QTRY_VERIFY(w->classicMenuBar() && w->classicMenuBar()->isVisible());
        QVERIFY(!w->toolBars().isEmpty());
        for (QToolBar *bar : w->toolBars())
            QVERIFY(bar->isVisible());
        const QByteArray savedOnOk = fileContent(settingsFilePath());
        QVERIFY(savedOnOk.contains("<useRibbonBar>false</useRibbonBar>"));
        QVERIFY(savedOnOk.contains("<column>comment</column>"));
        QVERIFY(!savedOnOk.contains("<column>genre</column>"));

        // A visit that changes columns and menus and is cancelled changes nothing.
        const QString before = SettingsStore::snapshot().toString();
        runSettings([](SettingsDialog *dialog) {
            removeColumns(dialog, {columnText(TitleColumn)});
            setRibbon(dialog, true);
            click(buttonSaying(dialog, CommonDialogCancelTextId));
            QVERIFY(!dialog->isVisible());
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(SettingsStore::snapshot().toString(), before);
        QCOMPARE(fileContent(settingsFilePath()), savedOnOk);
        QCOMPARE(w->model()->dataTypes(), chosen);
        QVERIFY(!w->ribbonBar());
        QVERIFY(w->classicMenuBar());

        // Exported through the application menu.
        const QString exported = journeyHome.home.filePath(QStringLiteral("exported settings.xml"));
        QString logText;
        answerFileDialog(exported);
        closeLogMessage(&logText);
        AppMenuActions::exportSettingsAction()->trigger();
        QVERIFY2(logText.contains(QDir::toNativeSeparators(exported)), qPrintable(logText));
        const QByteArray exportedContent = fileContent(exported);
        QVERIFY(exportedContent.contains("<useRibbonBar>false</useRibbonBar>"));
        QVERIFY(exportedContent.contains("<column>comment</column>"));

        // Changed again: the ribbon back, one more column.
        const Columns changed = chosen + Columns{ComposerColumn};
        runSettings([](SettingsDialog *dialog) {
            setRibbon(dialog, true);
            addColumns(dialog, {ComposerColumn});
            click(buttonSaying(dialog, CommonDialogOkTextId));
            QVERIFY(!dialog->isVisible());
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w->model()->dataTypes(), changed);
        QVERIFY(w->ribbonBar());
        QVERIFY(!w->classicMenuBar());
        QVERIFY(w->toolBars().isEmpty());

        // Imported: the question answered Yes, the settings are the exported ones again, in
        // memory and in the user's file.
        QStringList questions;
        answerFileDialog(exported);
        onNextModal<QMessageBox>([&questions](QMessageBox *box) {
            questions.append(box->text());
            click(box->button(QMessageBox::Yes));
        });
        closeLogMessage(&logText);
        AppMenuActions::importSettingsAction()->trigger();
        QCOMPARE(questions.size(), 1);
        // The box tells the newest news: where the replaced settings file was kept.
        QVERIFY2(logText.contains(QStringLiteral("settings.xml.bak")), qPrintable(logText));
        QCOMPARE(SettingsStore::value(QStringLiteral("appMainWindow/useRibbonBar")), QStringLiteral("false"));
        const QStringList chosenNames = {"fileName", "trackNumber", "title",        "artist",
                                         "album",    "albumArtist", "playDuration", "comment"};
        QCOMPARE(storedColumns(), chosenNames);
        const QByteArray savedOnImport = fileContent(settingsFilePath());
        QVERIFY(savedOnImport.contains("<useRibbonBar>false</useRibbonBar>"));
        QVERIFY(!savedOnImport.contains("<column>composer</column>"));

        // The dialog shows the imported settings, and OK gives the window the exported look.
        QStringList shownColumns;
        bool shownRibbon = true;
        runSettings([&shownColumns, &shownRibbon](SettingsDialog *dialog) {
            shownColumns = listTexts(columnsList(dialog));
            ExtCheckBox *box = ribbonCheckBox(dialog);
            QVERIFY(box);
            shownRibbon = box->isChecked();
            click(buttonSaying(dialog, CommonDialogOkTextId));
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(shownColumns, columnTexts(chosen));
        QVERIFY(!shownRibbon);
        QCOMPARE(w->model()->dataTypes(), chosen);
        QCOMPARE(tableHeaders(w), columnTexts(chosen));
        QVERIFY(!w->ribbonBar());
        QTRY_VERIFY(w->classicMenuBar() && w->classicMenuBar()->isVisible());

        QCOMPARE(visibleWindows(), QList<QWidget *>({w}));
        saveJourneyPictures(w, QStringLiteral("journey9-settings"));
        QVERIFY(w->close());
    }
};

MELO_ACCEPTANCE_MAIN_WITH(Application, TestJourneySettings)
#include "tst_journeysettings.moc"
