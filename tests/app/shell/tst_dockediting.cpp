#include <QClipboard>
#include <QStackedWidget>
#include <QGuiApplication>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QDir>

#include "app/artwork/artworkconverterdialog.h"
#include "app/artwork/artworkdetailswidget.h"
#include "app/artwork/artworkresizedialog.h"
#include "app/artwork/artworktageditorwidget.h"
#include "app/commands/appmenuactions.h"
#include "app/commands/editactions.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/modeldatatype.h"
#include "app/model/support_model.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/search/searchhandler.h"
#include "app/search/searchpattern.h"
#include "app/search/searchquery.h"
#include "app/search/searchscope.h"
#include "app/shell/displayfilterdockwidget.h"
#include "app/shell/findreplacedockwidget.h"
#include "libgui/tables/exttablewidget.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/logviews/logmessagewidget.h"
#include "libgui/ribbon/ribbonbar.h"
#include "libgui/widgets/exttreewidget.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/audiofiletableview.h"
#include "app/shell/multitageditordockwidget.h"
#include "app/shell/support_shell.h"
#include "app/shell/tageditordockwidget.h"
#include "app/tageditors/linetageditorwidget.h"
#include "app/tageditors/multitageditorwidget.h"
#include "app/tageditors/ratingwidget.h"
#include "app/tageditors/tageditorwidget.h"
#include "libcore/image/codedimage.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/edits/contenttiplabel.h"
#include "libgui/edits/datetimeeditor.h"
#include "libgui/numbers/extspinbox.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_modal.h"

// The tag and artwork docks of the real window, used with the mouse and the keyboard as a
// user does: each field takes the typing after the edit before it was committed, keys typed
// in a dock never reach the table, the artwork editor stays on the picture a tool worked
// on, and the docks show the selected files after every kind of change.
namespace {

const ModelDataType TitleColumn(TagItemType::Title);

QImage pattern(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawEllipse(QRect(width / 4, height / 4, width / 2, height / 2));
    return image;
}

QStringList describeArtwork(AudioFile *file)
{
    QStringList result;
    for (const TagItem *item : file->combinedTag()->items(TagItemType::Artwork)) {
        const auto *artwork = static_cast<const ArtworkTagItem *>(item);
        const CodedImage &image = artwork->image();
        result.append(QStringLiteral("%1/%2x%3/%4")
                          .arg(artwork->description)
                          .arg(image.width)
                          .arg(image.height)
                          .arg(image.format.toUpper()));
    }
    return result;
}

void clickTab(QTabWidget *tabs, int index)
{
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
}

// Counts the times each watched widget is disabled: an editor emptied for a moment and
// loaded again is disabled in between.
class DisableCounter : public QObject
{
public:
    explicit DisableCounter(const QList<QWidget *> &widgets)
    {
        for (QWidget *widget : widgets)
            widget->installEventFilter(this);
    }
    QHash<QObject *, int> counts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && !static_cast<QWidget *>(watched)->isEnabled())
            ++counts[watched];
        return false;
    }
};

} // namespace

class TestDockEditing : public QObject
{
    Q_OBJECT
    AppMainWindow *w = nullptr;
    AudioFileFactory *factory = nullptr;
    QList<AudioFile *> files;

    QList<AudioFile *> addFiles(int count, const QList<QPair<int, QVariant>> &items = {})
    {
        static int counter = 0;
        QList<AudioFile *> added;
        for (int i = 0; i < count; ++i) {
            const auto given = [&items](int type) {
                return std::any_of(items.cbegin(), items.cend(),
                                   [type](const auto &item) { return item.first == type; });
            };
            QList<QPair<int, QVariant>> tags;
            if (!given(TagItemType::Title))
                tags.append({TagItemType::Title, QStringLiteral("Title")});
            if (!given(TagItemType::Album))
                tags.append({TagItemType::Album, QStringLiteral("Album")});
            added.append(factory->create(QStringLiteral("dock%1/track%2.mp3").arg(counter / 4).arg(counter),
                                         tags + items));
            ++counter;
        }
        insertFiles(added);
        return added;
    }

    // Adds the files to the window as a load does: one undo step, the new files selected.
    void insertFiles(const QList<AudioFile *> &added)
    {
        auto *insert = new ModelInsertOperation(AudioFileSelection(w->model()));
        insert->files = added;
        w->operationQueue()->apply(insert);
        QCoreApplication::processEvents();
    }

    void removeAll()
    {
        w->operationQueue()->clear();
        AudioFileModelData *data = w->model()->modelData();
        data->removeAudioFiles(data->loadedFiles().values());
        w->operationQueue()->clear();
        QCoreApplication::processEvents();
    }

    int rowOf(AudioFile *file) const { return int(w->model()->audioFiles().indexOf(file)); }

    // The files' rows selected in the table, as the table's own commands select them.
    void selectRows(const QList<AudioFile *> &selected)
    {
        QItemSelection rows;
        QAbstractItemModel *items = w->model()->itemModel();
        for (AudioFile *file : selected) {
            const int row = rowOf(file);
            rows.select(items->index(row, 0), items->index(row, items->columnCount() - 1));
        }
        w->tableView()->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
        w->tableView()->selectionModel()->setCurrentIndex(rows.first().topLeft(),
                                                          QItemSelectionModel::NoUpdate);
        QTRY_COMPARE(w->selection()->dataTypesByFile().size(), selected.size());
    }

    int selectedFileCount() const { return int(w->selection()->dataTypesByFile().size()); }

    MultiTagEditorWidget *dockEditor() const { return w->multiTagEditorDock()->editor; }

    TagEditorWidget *editorOf(int itemType) const
    {
        for (TagEditorWidget *editor : dockEditor()->tagEditors()) {
            if (editor->itemType() == itemType)
                return editor;
        }
        return nullptr;
    }

    QWidget *inputOf(int itemType) const
    {
        auto *editor = qobject_cast<LineTagEditorWidget *>(editorOf(itemType));
        return editor && editor->rowWidgets(0) ? editor->rowWidgets(0)->input : nullptr;
    }

    // Brings the tab of the item type's editor to the front with a click on it.
    bool showTabOf(int itemType)
    {
        QTabWidget *tabs = dockEditor()->tabs();
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(inputOf(itemType))) {
                if (tabs->currentIndex() != i)
                    clickTab(tabs, i);
                return QTest::qWaitFor([&] { return inputOf(itemType)->isVisible(); });
            }
        }
        return false;
    }

    QStringList texts(int itemType, const QList<AudioFile *> &of) const
    {
        QStringList result;
        for (AudioFile *file : of)
            result.append(file->combinedTag()->itemTexts(itemType).join(u'|'));
        return result;
    }

    // The release date field of the dock, clicked once it can take the typing; null when it
    // does not come or take the focus.
    DateTimeEditor *clickReleaseDate()
    {
        if (!showTabOf(TagItemType::ReleaseDate))
            return nullptr;
        auto *input = qobject_cast<DateTimeEditor *>(inputOf(TagItemType::ReleaseDate));
        if (!input || !QTest::qWaitFor([input] { return input->isEnabled(); }))
            return nullptr;
        QTest::mouseClick(input, Qt::LeftButton);
        return QTest::qWaitFor([input] { return QApplication::focusWidget() == input; }) ? input : nullptr;
    }

    qsizetype undoSteps() const { return w->operationQueue()->undoStack().size(); }

    // Clicks into the field, types over its text and presses Return; true once that made one
    // undo step.
    bool typeOverAndCommit(QLineEdit *input, const QString &text)
    {
        const qsizetype steps = undoSteps();
        QTest::mouseClick(input, Qt::LeftButton);
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, text);
        QTest::keyClick(input, Qt::Key_Return);
        return QTest::qWaitFor([&] { return undoSteps() == steps + 1; });
    }

    // Types as the keyboard does, each key into the open popup, else to the focused widget,
    // the window taking each through its event loop. Text is typed; <Key> is a key (Return,
    // Escape, Tab, Backtab, Down, Up, Backspace); <popup> checks that a popup is open,
    // <select> selects the first three files meanwhile, <leave> clicks the title field.
    bool typeKeys(const QString &keys)
    {
        static const QRegularExpression token(QStringLiteral("<(\\w+)>|(.)"));
        static const QHash<QString, Qt::Key> named{
            {"Return", Qt::Key_Return},      {"Escape", Qt::Key_Escape}, {"Tab", Qt::Key_Tab},
            {"Backtab", Qt::Key_Backtab},    {"Down", Qt::Key_Down},     {"Up", Qt::Key_Up},
            {"Backspace", Qt::Key_Backspace}};
        for (auto it = token.globalMatch(keys); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QString name = match.captured(1);
            // As the window sends a key: to the open popup's focused widget or the popup.
            QWidget *target = QApplication::focusWidget();
            if (QWidget *popup = QApplication::activePopupWidget())
                target = popup->focusWidget() ? popup->focusWidget() : popup;
            if (name == QLatin1String("popup")) {
                if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; })) {
                    qWarning() << "no popup open at" << match.capturedStart() << "of" << keys;
                    return false;
                }
            } else if (name == QLatin1String("select")) {
                selectRows(files.mid(0, 3));
            } else if (name == QLatin1String("leave")) {
                if (QApplication::activePopupWidget())
                    return false;
                QTest::mouseClick(inputOf(TagItemType::Title), Qt::LeftButton);
            } else if (!target || (!name.isEmpty() && !named.contains(name))) {
                qWarning() << "no key" << name << "or nowhere to type it";
                return false;
            } else if (!name.isEmpty()) {
                QTest::keyClick(target, named.value(name));
            } else {
                QTest::keyClicks(target, match.captured(2));
            }
            QCoreApplication::processEvents();
        }
        return true;
    }

    // Clicks the file's title cell and opens its in-place editor with F2, as a user does;
    // the editor's line edit, with its text selected.
    QLineEdit *openTitleEditor(AudioFile *file, QModelIndex *cellOut = nullptr)
    {
        const QModelIndex cell =
            w->model()->itemModel()->index(rowOf(file), int(w->model()->dataTypes().indexOf(TitleColumn)));
        if (cellOut)
            *cellOut = cell;
        QTest::mouseClick(w->tableView()->viewport(), Qt::LeftButton, {},
                          w->tableView()->visualRect(cell).center());
        if (!QTest::qWaitFor([this] { return selectedFileCount() == 1; }))
            return nullptr;
        QTest::keyClick(w->tableView(), Qt::Key_F2);
        QLineEdit *line = nullptr;
        if (!QTest::qWaitFor([&] { return (line = inPlaceLine(w->tableView(), cell)) != nullptr; }))
            return nullptr;
        line->selectAll();
        return line;
    }

    ArtworkTagEditorWidget *artworkEditor() const
    {
        return w->artworkDock() ? qobject_cast<ArtworkTagEditorWidget *>(w->artworkDock()->editor())
                                : nullptr;
    }

    // The artwork editor's tool bar button of the command.
    QToolButton *artworkButton(QAction *action) const
    {
        for (QToolButton *button : artworkEditor()->toolBar->findChildren<QToolButton *>()) {
            if (button->defaultAction() == action)
                return button;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        w = testMainWindow();
        // Settings from an earlier test's window: the test's own columns.
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[0]"), QStringLiteral("title"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[1]"), QStringLiteral("album"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[2]"), QStringLiteral("artwork"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[3]"),
                                QStringLiteral("grouping"));
        w->onSettingsChanged();
        w->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        factory = new AudioFileFactory();
        w->multiTagEditorDock()->show();
        w->multiTagEditorDock()->raise();
        QVERIFY(w->artworkDock());
        w->artworkDock()->show();
    }

    void cleanupTestCase()
    {
        removeAll();
        delete factory;
    }

    // A closed dialog leaves no active window behind on the test's display: keys and
    // shortcuts go to the active window only.
    void init()
    {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }

    void cleanup() { removeAll(); }

    // A field left for the next one by a click or Tab: the edit is committed as one undo
    // step and the next field keeps the focus and takes the typing, for every kind of input.
    void nextFieldTakesTyping_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("fromKeys"); // "*" clicks the third star
        QTest::addColumn<QString>("fromValue");
        QTest::addColumn<bool>("byTab");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("toKeys");
        QTest::addColumn<QString>("toValue");
        QTest::addColumn<int>("commit"); // the field clicked at the end

        QTest::newRow("album, click title") << int(TagItemType::Album) << "New album"
                                            << "New album" << false << int(TagItemType::Title) << "New title"
                                            << "New title" << int(TagItemType::Artist);
        QTest::newRow("album artist, tab to album")
            << int(TagItemType::AlbumArtist) << "Someone"
            << "Someone" << true << int(TagItemType::Album) << "Tabbed"
            << "Tabbed" << int(TagItemType::Title);
        QTest::newRow("star, click release date")
            << int(TagItemType::Rating) << "*"
            << "0.50" << false << int(TagItemType::ReleaseDate) << "2004-05"
            << "2004-05" << int(TagItemType::Title);
        QTest::newRow("release date, click disc number")
            << int(TagItemType::ReleaseDate) << "2004"
            << "2004" << false << int(TagItemType::DiscNumber) << "2"
            << "2" << int(TagItemType::Title);
        QTest::newRow("comment, click work") << int(TagItemType::Comment) << "Nice"
                                             << "Nice" << false << int(TagItemType::Work) << "Opus 1"
                                             << "Opus 1" << int(TagItemType::Grouping);
    }

    void nextFieldTakesTyping()
    {
        QFETCH(int, from);
        QFETCH(QString, fromKeys);
        QFETCH(QString, fromValue);
        QFETCH(bool, byTab);
        QFETCH(int, to);
        QFETCH(QString, toKeys);
        QFETCH(QString, toValue);
        QFETCH(int, commit);

        files = addFiles(3);
        const QList<AudioFile *> chosen{files.at(0), files.at(1)};
        selectRows(chosen);
        QVERIFY(showTabOf(from));
        QWidget *fromInput = inputOf(from);
        QWidget *toInput = inputOf(to);
        QVERIFY(fromInput && toInput);
        QTRY_VERIFY(fromInput->isEnabled());
        const qsizetype steps = undoSteps();

        if (fromKeys == QLatin1String("*")) {
            auto *stars = qobject_cast<RatingWidget *>(fromInput);
            QVERIFY(stars);
            QTest::mouseClick(stars->starLabels().at(2), Qt::LeftButton);
        } else {
            QTest::mouseClick(fromInput, Qt::LeftButton);
            QTRY_COMPARE(QApplication::focusWidget(), fromInput);
            QTest::keyClick(fromInput, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(fromInput, fromKeys);
        }
        QWidget *next = toInput;
        if (byTab) {
            // Past the field's buttons to the next field.
            for (int i = 0; i < 10 && QApplication::focusWidget() != toInput; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QVERIFY(w->multiTagEditorDock()->isAncestorOf(QApplication::focusWidget()));
            }
            QCOMPARE(QApplication::focusWidget(), toInput);
        } else {
            QTest::mouseClick(toInput, Qt::LeftButton);
        }
        // The edit left is committed; the field gone to keeps the focus.
        QTRY_COMPARE(undoSteps(), steps + 1);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), next);
        QVERIFY(toInput->isEnabled());

        // Select all in the field selects the field's text, not the table's rows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), toKeys);
        QVERIFY(showTabOf(commit));
        QTest::mouseClick(inputOf(commit), Qt::LeftButton);
        QTRY_COMPARE(undoSteps(), steps + 2);
        QCOMPARE(selectedFileCount(), 2);
        const QString untouched = files.at(2)->combinedTag()->itemTexts(to).join(u'|');
        QCOMPARE(texts(from, chosen), QStringList(2, fromValue));
        QCOMPARE(texts(to, chosen), QStringList(2, toValue));
        QVERIFY(files.at(2)->combinedTag()->itemTexts(from).join(u'|') != fromValue);
        QVERIFY(untouched != toValue);
    }

    // Dates and times that do not exist, typed into the dock's release date field over files
    // of one date: the field keeps what was typed, each key in its own part, says why, and
    // keeps the focus when the user clicks another field; nothing is applied. Corrected, the
    // date is taken.
    void impossibleDatesStayAsTyped_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("otherTab");
        QTest::newRow("february 30") << "2021-02-30" << "2021-02-30 __:__:__" << false;
        QTest::newRow("february 30, another tab") << "2021-02-30" << "2021-02-30 __:__:__" << true;
        QTest::newRow("february 29 of a common year") << "20210229" << "2021-02-29 __:__:__" << false;
        QTest::newRow("june 31") << "2021-06-31" << "2021-06-31 __:__:__" << false;
        QTest::newRow("month 13") << "2021-13-01" << "2021-13-01 __:__:__" << false;
        QTest::newRow("month 20") << "2021-20" << "2021-20-__ __:__:__" << false;
        QTest::newRow("hour 24") << "2021-06-01 24:00" << "2021-06-01 24:00:__" << false;
        QTest::newRow("hour 24, another tab") << "2021-06-01 24:00" << "2021-06-01 24:00:__" << true;
        QTest::newRow("minute 60") << "2021-06-01 12:60" << "2021-06-01 12:60:__" << false;
        QTest::newRow("second 61") << "2021-06-01 12:30:61" << "2021-06-01 12:30:61" << false;
    }

    void impossibleDatesStayAsTyped()
    {
        QFETCH(QString, keys);
        QFETCH(QString, kept);
        QFETCH(bool, otherTab);
        const PartialDateTime date(2001, 1, 1);
        files = addFiles(3, {{TagItemType::ReleaseDate, QVariant::fromValue(date)}});
        selectRows(files);
        const qsizetype steps = undoSteps();
        DateTimeEditor *input = clickReleaseDate();
        QVERIFY(input);
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, keys);
        QCOMPARE(input->displayText(), kept);
        QVERIFY(input->isRefused());
        QVERIFY(ContentTipLabel::isTipVisible());

        QWidget *other = inputOf(TagItemType::Title);
        QVERIFY(other && other->isVisible());
        QTabWidget *tabs = dockEditor()->tabs();
        const int tab = tabs->currentIndex();
        if (otherTab) {
            QVERIFY(tabs->count() > 1);
            clickTab(tabs, tab == 0 ? 1 : 0);
        } else {
            QTest::mouseClick(other, Qt::LeftButton);
        }
        QCoreApplication::processEvents();
        if (otherTab && tabs->currentIndex() != tab) {
            // Left for another tab: nothing is applied, and back on its tab the field holds what
            // was typed.
            QTest::qWait(50);
            QCOMPARE(undoSteps(), steps);
            clickTab(tabs, tab);
            QTRY_VERIFY(input->isVisible());
            QTest::mouseClick(input, Qt::LeftButton);
        }
        QTRY_COMPARE(QApplication::focusWidget(), input);
        QCOMPARE(input->displayText(), kept);
        QCOMPARE(undoSteps(), steps);
        for (AudioFile *file : std::as_const(files))
            QCOMPARE(file->combinedTag()->itemValue(TagItemType::ReleaseDate).value<PartialDateTime>(), date);

        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, QStringLiteral("2021-02-28 23:59:59"));
        QVERIFY(!input->isRefused());
        QTest::mouseClick(other, Qt::LeftButton);
        QTRY_COMPARE(undoSteps(), steps + 1);
        for (AudioFile *file : std::as_const(files))
            QCOMPARE(file->combinedTag()->itemValue(TagItemType::ReleaseDate).value<PartialDateTime>(),
                     PartialDateTime(2021, 2, 28, 23, 59, 59));
    }

    // The release date 2020-02-29 stored, "2021" typed over its year: the date does not exist,
    // and every way out (Tab, a click on another row, the window's close, Ctrl+Q) stays in the
    // field and says why. Given back by Escape, or the year typed back, the field holds a valid
    // date, and every way out leaves it, a close included; nothing is applied either way.
    void dateFieldLetsGoOfAValidDate_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("escape"); // else the stored year is typed back
        for (const char *way : {"tab", "row", "close", "quit"}) {
            QTest::addRow("%s after escape", way) << QString::fromLatin1(way) << true;
            QTest::addRow("%s after the year typed back", way) << QString::fromLatin1(way) << false;
        }
    }

    void dateFieldLetsGoOfAValidDate()
    {
        QFETCH(QString, way);
        QFETCH(bool, escape);
        const PartialDateTime stored(2020, 2, 29);
        files = addFiles(2, {{TagItemType::ReleaseDate, QVariant::fromValue(stored)}});
        const QList<AudioFile *> other = addFiles(1);
        selectRows(files);
        const qsizetype steps = undoSteps();
        DateTimeEditor *input = clickReleaseDate();
        QVERIFY(input);
        QTest::keyClick(input, Qt::Key_Home);
        QTest::keyClicks(input, QStringLiteral("2021"));
        QCOMPARE(input->displayText(), QStringLiteral("2021-02-29 __:__:__"));
        QVERIFY(input->isRefused());

        // Returns whether the window is still open.
        const auto goOut = [&]() -> bool {
            if (way == QLatin1String("tab")) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            } else if (way == QLatin1String("row")) {
                QAbstractItemView *table = w->tableView();
                const QModelIndex index = w->model()->itemModel()->index(rowOf(other.first()), 0);
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
            } else if (way == QLatin1String("close")) {
                return !w->close();
            } else {
                // Ctrl+Q where the platform binds it (not on the offscreen one).
                QAction *quit = AppMenuActions::exitAction();
                if (quit->shortcut().isEmpty())
                    quit->trigger();
                else
                    QTest::keySequence(QApplication::focusWidget(), quit->shortcut());
            }
            QCoreApplication::processEvents();
            return w->isVisible();
        };
        QVERIFY(goOut());
        QTRY_COMPARE(QApplication::focusWidget(), input);
        QCOMPARE(input->displayText(), QStringLiteral("2021-02-29 __:__:__"));
        QTRY_VERIFY(ContentTipLabel::isTipVisible());
        QVERIFY2(ContentTipLabel::tipText().contains(QLatin1String("29 is refused")),
                 qPrintable(ContentTipLabel::tipText()));
        QCOMPARE(selectedFileCount(), files.size());

        if (escape) {
            QTest::keyClick(input, Qt::Key_Escape);
        } else {
            QTest::keyClick(input, Qt::Key_Home);
            QTest::keyClicks(input, QStringLiteral("2020"));
        }
        QVERIFY(!input->isRefused());
        QCOMPARE(input->value(), stored);
        const bool closing = way == QLatin1String("close") || way == QLatin1String("quit");
        if (QApplication::focusWidget() == input || way != QLatin1String("tab")) {
            const bool open = goOut();
            if (closing) {
                QTRY_VERIFY(!w->isVisible());
                QVERIFY(!open);
                w->showMaximized();
                QVERIFY(QTest::qWaitForWindowExposed(w));
                w->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(w));
            } else if (way == QLatin1String("row")) {
                QTRY_COMPARE(selectedFileCount(), 1);
            }
        }
        if (!closing)
            QTRY_VERIFY(QApplication::focusWidget() != input);
        QCOMPARE(undoSteps(), steps);
        for (AudioFile *file : std::as_const(files))
            QCOMPARE(file->combinedTag()->itemValue(TagItemType::ReleaseDate).value<PartialDateTime>(), stored);
    }

    // In a field of the dock, Ctrl+Z after an applied edit undoes it as the window's Undo
    // does (the field has no typing of its own to undo), and Escape drops what was typed
    // and not applied and gives the keyboard back to the table.
    void undoAndEscapeInField()
    {
        files = addFiles(2);
        selectRows(files);
        QVERIFY(showTabOf(TagItemType::Album));
        auto *album = qobject_cast<QLineEdit *>(inputOf(TagItemType::Album));
        QVERIFY(album);
        QTRY_VERIFY(album->isEnabled());
        const QStringList before = texts(TagItemType::Album, files);
        const qsizetype steps = undoSteps();
        QVERIFY(typeOverAndCommit(album, QStringLiteral("Applied")));
        QCOMPARE(texts(TagItemType::Album, files), (QStringList{"Applied", "Applied"}));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(album));
        QTest::keyClick(album, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(texts(TagItemType::Album, files), before);
        QCOMPARE(undoSteps(), steps);

        QTest::mouseClick(album, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(album));
        QTest::keyClick(album, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(album, QStringLiteral("Dropped"));
        QTest::keyClick(album, Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->tableView()));
        QCoreApplication::processEvents();
        QCOMPARE(texts(TagItemType::Album, files), before);
        QCOMPARE(undoSteps(), steps);
        QVERIFY(album->text() != QLatin1String("Dropped"));
    }

    // A click on a field that shows "Different values" opens it for typing and takes the
    // focus from the table, so that a paste typed next lands in the field, not in the
    // table's cells.
    void clickOnDifferentValuesTakesFocus()
    {
        files = addFiles(2);
        auto *update = new ModelUpdateOperation(AudioFileSelection(w->model()));
        update->workingTag(files.at(0))->setItemValue(TagItemType::Comment, QStringLiteral("one"));
        update->workingTag(files.at(1))->setItemValue(TagItemType::Comment, QStringLiteral("two"));
        w->operationQueue()->apply(update);
        selectRows(files);
        w->tableView()->setFocus();
        QTRY_VERIFY(w->tableView()->hasFocus());
        QVERIFY(showTabOf(TagItemType::Comment));
        QWidget *input = inputOf(TagItemType::Comment);
        QVERIFY(input);
        QTRY_VERIFY(!input->isEnabled());
        QTest::mouseClick(input, Qt::LeftButton, {}, input->rect().center());
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY(focus == input || input->isAncestorOf(focus));
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted text"));
        const QStringList titles = texts(TagItemType::Title, files);
        const qsizetype steps = undoSteps();
        QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(input->property("plainText").toString(), QStringLiteral("pasted text"));
        QCOMPARE(texts(TagItemType::Title, files), titles);
        QCOMPARE(undoSteps(), steps);
    }

    // Typing into a field of files that hold different values, as the user does: a click on
    // the field, select all, keys, the field's completion list open or not. Every key lands
    // in the field, and no key with the list open ends the window: what is applied is the
    // text the field shows, once, and leaving a field untyped changes nothing.
    void typingIntoDifferentValues_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("keys");    // as typeKeys() takes them
        QTest::addColumn<QString>("applied"); // to every file; empty: no file changed

        const int album = TagItemType::Album;
        QTest::newRow("typed, Return") << album << "From C<Return>"
                                       << "From C";
        QTest::newRow("Return with the list open") << album << "Ce<popup><Return>"
                                                   << "Ce";
        QTest::newRow("completion chosen by Down") << album << "C<popup><Down><Return>"
                                                   << "Castle";
        QTest::newRow("Down, Down, Up") << album << "c<popup><Down><Down><Up><Return>"
                                        << "Castle";
        QTest::newRow("Escape closes the list") << album << "Ce<popup><Escape><Return>"
                                                << "Ce";
        QTest::newRow("Escape twice drops the typing") << album << "Ce<popup><Escape><Escape>"
                                                       << "";
        QTest::newRow("Tab with the list open") << album << "C<popup><Tab><leave>"
                                                << "C";
        QTest::newRow("Shift+Tab with the list open") << album << "C<popup><Backtab><leave>"
                                                      << "C";
        QTest::newRow("typing on with the list open") << album << "C<popup>ellar<Return>"
                                                      << "Cellar";
        QTest::newRow("selection changed under the list") << album << "C<popup><select><Return>"
                                                          << "";
        QTest::newRow("clicked and left") << album << "<leave>"
                                          << "";
        QTest::newRow("typed, erased and left") << album << "C<Backspace><leave>"
                                                << "";
        QTest::newRow("artist, completion chosen") << int(TagItemType::Artist) << "bo<popup><Down><Return>"
                                                   << "Bob";
        QTest::newRow("genre, completion chosen") << int(TagItemType::Genre) << "Reg<popup><Down><Return>"
                                                  << "Reggae";
        QTest::newRow("genre, Escape and Tab") << int(TagItemType::Genre) << "Ja<popup><Escape><Tab><leave>"
                                               << "Ja";
    }

    void typingIntoDifferentValues()
    {
        QFETCH(int, field);
        QFETCH(QString, keys);
        QFETCH(QString, applied);
        const struct {
            const char *album, *artist, *genre;
        } values[] = {{"Castle", "Bob", "Rock"},
                      {"Cellar", "Bonnie", "Jazz"},
                      {"Dune", "Carl", "Rock"},
                      {"Castle", "Carl", "Blues"}};
        files.clear();
        for (const auto &v : values) {
            files += addFiles(1,
                              {{TagItemType::Album, QString::fromLatin1(v.album)},
                               {TagItemType::Artist, QString::fromLatin1(v.artist)},
                               {TagItemType::Genre, QString::fromLatin1(v.genre)}});
        }
        selectRows(files);
        QVERIFY(showTabOf(field));
        QWidget *input = inputOf(field);
        QVERIFY(input);
        QTRY_VERIFY(!input->isEnabled());
        const QStringList before = texts(field, files);
        const qsizetype steps = undoSteps();

        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(10, input->height() / 2));
        QTRY_VERIFY(input->isEnabled());
        QVERIFY(input == QApplication::focusWidget() || input->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(typeKeys(keys));
        if (applied.isEmpty()) {
            QTest::qWait(50);
            QCOMPARE(texts(field, files), before);
            QCOMPARE(undoSteps(), steps);
        } else {
            QTRY_COMPARE(texts(field, files), QStringList(files.size(), applied));
            QCOMPARE(undoSteps(), steps + 1);
        }
        // Whatever the keys, the field goes on to serve: it takes a value typed next.
        selectRows(files);
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(10, input->height() / 2));
        QTRY_VERIFY(input->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Next"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(texts(field, files), QStringList(files.size(), QStringLiteral("Next")));
    }

    // Return in the second value of a field of several values applies it there, an emptied
    // value going from every file; the field is rebuilt with the files' values meanwhile.
    void returnInSecondValue_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("applied");
        QTest::newRow("changed") << "C<Return>"
                                 << "A|C";
        QTest::newRow("emptied") << "<Backspace><Return>"
                                 << "A";
    }

    void returnInSecondValue()
    {
        QFETCH(QString, keys);
        QFETCH(QString, applied);
        files = addFiles(
            2, {{TagItemType::Artist, QStringLiteral("A")}, {TagItemType::Artist, QStringLiteral("B")}});
        selectRows(files);
        QVERIFY(showTabOf(TagItemType::Artist));
        auto *editor = qobject_cast<LineTagEditorWidget *>(editorOf(TagItemType::Artist));
        QVERIFY(editor);
        QTRY_COMPARE(editor->rowWidgetCount(), 2);
        QWidget *second = editor->rowWidgets(1)->input;
        QTRY_VERIFY(second->isEnabled());
        QTest::mouseClick(second, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), second);
        QTest::keyClick(second, Qt::Key_A, Qt::ControlModifier);
        const qsizetype steps = undoSteps();
        QVERIFY(typeKeys(keys));
        QTRY_COMPARE(texts(TagItemType::Artist, files), QStringList(2, applied));
        QCOMPARE(undoSteps(), steps + 1);
        QTRY_COMPARE(editor->rowWidgetCount(), int(applied.count(u'|')) + 1);
    }

    // Enter in a field of the dock applies what it shows, whatever kind of input the field
    // has: a text, a number, a date, a list to type into or to choose from, the stars.
    void enterAppliesEveryField_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("keys"); // after a click on the field, as typeKeys() takes them
        QTest::addColumn<QString>("applied");
        QTest::newRow("text") << int(TagItemType::Title) << "New<Return>"
                              << "New";
        QTest::newRow("number") << int(TagItemType::TrackNumber) << "7<Return>"
                                << "7";
        // The first Return closes the date's tip.
        QTest::newRow("date") << int(TagItemType::ReleaseDate) << "2004<Return><Return>"
                              << "2004";
        QTest::newRow("genre typed") << int(TagItemType::Genre) << "Jazz<Return>"
                                     << "Jazz";
        QTest::newRow("genre typed, list open") << int(TagItemType::Genre) << "Jaz<popup><Return>"
                                                << "Jaz";
        QTest::newRow("genre of the list") << int(TagItemType::Genre) << "<Down><Return>"
                                           << "A capella";
        QTest::newRow("release country typed") << int(TagItemType::ReleaseCountry) << "germany<Return>"
                                               << "Germany";
        QTest::newRow("release status chosen")
            << int(TagItemType::ReleaseStatus) << "<popup><Down><Return><Return>"
            << "official";
        QTest::newRow("release type chosen")
            << int(TagItemType::ReleaseType) << "<popup><Down><Down><Return><Return>"
            << "single";
        QTest::newRow("yes or no chosen")
            << int(TagItemType::PartOfCompilation) << "<popup><Down><Return><Return>"
            << "Yes";
        QTest::newRow("stars") << int(TagItemType::Rating) << "3<Return>"
                               << "0.50";
    }

    void enterAppliesEveryField()
    {
        QFETCH(int, field);
        QFETCH(QString, keys);
        QFETCH(QString, applied);
        files = addFiles(2);
        selectRows(files);
        QVERIFY(showTabOf(field));
        QWidget *input = inputOf(field);
        QVERIFY(input);
        QTRY_VERIFY(input->isEnabled());
        const qsizetype steps = undoSteps();
        const auto inField = [input] {
            return QApplication::focusWidget() == input || input->isAncestorOf(QApplication::focusWidget());
        };
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(10, input->height() / 2));
        // A list to choose from opens at the click.
        QTRY_VERIFY(inField() || QApplication::activePopupWidget());
        if (!QApplication::activePopupWidget())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(typeKeys(keys));
        QTRY_COMPARE(texts(field, files), QStringList(2, applied));
        QCOMPARE(undoSteps(), steps + 1);
        // The focus stays in the field for the next value.
        QVERIFY(inField());
    }

    // Keys of the table's commands typed in the dock, outside an input that takes them,
    // stay in the dock: select all does not select the table's rows, Delete does not
    // delete the selected cells, F2 does not edit them.
    void tableKeysStayInDock()
    {
        files = addFiles(3);
        selectRows({files.at(0)});
        // The dock's tab bar, reached with Tab.
        QTabWidget *tabs = dockEditor()->tabs();
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tabs->tabBar()->hasFocus());
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(w->multiTagEditorDock()->isAncestorOf(focus));
        const QStringList title = texts(TagItemType::Title, {files.at(0)});
        const qsizetype steps = undoSteps();
        // An edit dialog the keys open is closed, and named below.
        QStringList opened;
        answerNextModal(QMessageBox::Cancel, &opened, 1000);
        for (const QKeySequence &keys : EditActions::selectAllAction()->shortcuts()
                 + EditActions::deleteSelectionAction()->shortcuts()
                 + EditActions::editSelectionAction()->shortcuts()) {
            QTest::keySequence(focus, keys);
            QCoreApplication::processEvents();
        }
        QTest::qWait(1200); // the watch for a dialog is over before the next test
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join(u'\n')));
        QCOMPARE(selectedFileCount(), 1);
        QCOMPARE(texts(TagItemType::Title, {files.at(0)}), title);
        QCOMPARE(undoSteps(), steps);
        // In the table the same key selects every row.
        w->tableView()->setFocus();
        QTest::keySequence(w->tableView(), EditActions::selectAllAction()->shortcuts().first());
        QTRY_COMPARE(selectedFileCount(), 3);
    }

    // The same keys typed in the find results or the display filter stay there too: Delete
    // and paste never reach the table's cells.
    void tableKeysStayInOtherDocks_data()
    {
        QTest::addColumn<QString>("dock");
        QTest::newRow("find results") << "find";
        QTest::newRow("display filter") << "filter";
    }

    void tableKeysStayInOtherDocks()
    {
        QFETCH(QString, dock);
        files = addFiles(3);
        selectRows({files.at(0)});
        QWidget *target = nullptr;
        if (dock == QLatin1String("find")) {
            FindReplaceDockWidget *find = w->findReplaceDock();
            find->show();
            find->raise();
            // The results page, as a Find all leaves it.
            target = find->resultTable;
            for (int i = 0; i < find->pageStack->count(); ++i) {
                if (find->pageStack->widget(i)->isAncestorOf(target))
                    find->pageStack->setCurrentIndex(i);
            }
        } else {
            w->displayFilterDock()->show();
            w->displayFilterDock()->raise();
            target = w->displayFilterDock()->tree;
        }
        QTRY_VERIFY(target->isVisible());
        target->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(target->hasFocus());
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        const QStringList title = texts(TagItemType::Title, {files.at(0)});
        const qsizetype steps = undoSteps();
        for (const QKeySequence &keys : EditActions::deleteSelectionAction()->shortcuts()
                 + EditActions::pasteAction()->shortcuts() + EditActions::cutAction()->shortcuts()) {
            QTest::keySequence(target, keys);
            QCoreApplication::processEvents();
        }
        QCOMPARE(texts(TagItemType::Title, {files.at(0)}), title);
        QCOMPARE(undoSteps(), steps);
        QCOMPARE(selectedFileCount(), 1);
    }

    // Details, Resize and Convert on the second picture: the second picture stays current,
    // and only it changes.
    void artworkToolKeepsPicture_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("second");
        QTest::newRow("details") << "details"
                                 << "back side/200x100/PNG";
        QTest::newRow("resize") << "resize"
                                << "back/100x50/PNG";
        QTest::newRow("convert") << "convert"
                                 << "back/200x100/JPEG";
    }

    void artworkToolKeepsPicture()
    {
        QFETCH(QString, tool);
        QFETCH(QString, second);
        AudioFile *file = factory->create(QStringLiteral("artwork/%1.mp3").arg(tool),
                                          {{TagItemType::Title, QStringLiteral("Pictures")}});
        file->combinedTag()->addItem(
            new ArtworkTagItem(CodedImage(pattern(300, 200, Qt::darkRed), QStringLiteral("JPEG"), 85), 3,
                               QStringLiteral("front")));
        file->combinedTag()->addItem(new ArtworkTagItem(
            CodedImage(pattern(200, 100, Qt::darkBlue), QStringLiteral("PNG")), 4, QStringLiteral("back")));
        const QStringList first = describeArtwork(file).mid(0, 1);
        QCOMPARE(first, QStringList{QStringLiteral("front/300x200/JPEG")});
        insertFiles({file});
        selectRows({file});
        ArtworkTagEditorWidget *editor = artworkEditor();
        QVERIFY(editor);
        QTRY_COMPARE(editor->rows().size(), 2);
        QTRY_VERIFY(editor->nextButton->isVisible());
        QTest::mouseClick(editor->nextButton, Qt::LeftButton);
        QCOMPARE(editor->currentRow(), 1);
        const qsizetype steps = undoSteps();

        QAction *action = nullptr;
        if (tool == QLatin1String("details")) {
            action = editor->infoAction;
            whenModalShown([](QWidget *modal) {
                auto *details = modal->findChild<ArtworkDetailsWidget *>();
                QVERIFY(details);
                // One file: the description is not mixed, its input open.
                QVERIFY(details->descriptionEdit->isEnabled());
                details->descriptionEdit->selectAll();
                QTest::keyClicks(details->descriptionEdit, QStringLiteral("back side"));
                for (QPushButton *button : modal->findChildren<QPushButton *>()) {
                    if (button->isDefault())
                        QTest::mouseClick(button, Qt::LeftButton);
                }
            });
        } else if (tool == QLatin1String("resize")) {
            action = editor->resizeAction;
            whenModalShown([](QWidget *modal) {
                auto *dialog = qobject_cast<ArtworkResizeDialog *>(modal);
                QVERIFY(dialog);
                dialog->relativeButton->click();
                dialog->widthInput->selectAll();
                QTest::keyClicks(dialog->widthInput, QStringLiteral("50"));
                QTest::keyClick(dialog, Qt::Key_Return);
            });
        } else {
            action = editor->convertAction;
            whenModalShown([](QWidget *modal) {
                auto *dialog = qobject_cast<ArtworkConverterDialog *>(modal);
                QVERIFY(dialog);
                for (QRadioButton *button : dialog->formatButtons) {
                    if (button->text() == QLatin1String("JPEG"))
                        button->click();
                }
                QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
            });
        }
        QToolButton *button = artworkButton(action);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(undoSteps(), steps + 1);
        QCOMPARE(describeArtwork(file), QStringList({first.first(), second}));
        QCOMPARE(editor->currentRow(), 1);
        QCOMPARE(editor->positionLabel->text(), QStringLiteral("Artwork 2 of 2"));

        // Undone, the picture stays current too.
        w->operationQueue()->undo();
        QCoreApplication::processEvents();
        QCOMPARE(describeArtwork(file).value(1), QStringLiteral("back/200x100/PNG"));
        QCOMPARE(editor->currentRow(), 1);
    }

    // After a change of the selected cells the docks show the selected files, also when
    // the change drops an undone load's files from the queue.
    void docksShowSelectionAfterChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("replace all") << "replace all";
        QTest::newRow("in-place edit") << "in-place edit";
        QTest::newRow("undo") << "undo";
    }

    void docksShowSelectionAfterChange()
    {
        QFETCH(QString, change);
        // The tab of the fields checked below in front: the dock loads the tab in front.
        clickTab(dockEditor()->tabs(), 0);
        files = addFiles(3);
        addFiles(2);
        // The second load undone: its files wait in the redo step, which the next change drops.
        w->operationQueue()->undo();
        QCoreApplication::processEvents();
        QCOMPARE(w->model()->audioFiles().size(), 3);
        const QList<AudioFile *> chosen{files.at(0), files.at(1)};
        selectRows(chosen);

        if (change == QLatin1String("replace all")) {
            SearchScope scope(w->model());
            scope.setSelection(*w->selection());
            auto *query = new SearchQuery(
                SearchPattern(QStringLiteral("Title"), SearchPattern::FixedString, Qt::CaseSensitive), scope,
                ComparisonOperator::Contains);
            query->setReplacementText(QStringLiteral("Name"));
            w->searchHandler()->setQuery(query);
            QCOMPARE(w->searchHandler()->replaceAll(), 2);
        } else {
            const QStringList before = texts(TagItemType::Title, {files.at(0)});
            QModelIndex cell;
            QLineEdit *line = openTitleEditor(files.at(0), &cell);
            QVERIFY(line);
            QTest::keyClicks(line, QStringLiteral("Name 0"));
            QTest::keyClick(line, Qt::Key_Return);
            QTRY_VERIFY(!w->tableView()->indexWidget(cell));
            QCOMPARE(texts(TagItemType::Title, {files.at(0)}), QStringList{QStringLiteral("Name 0")});
            if (change == QLatin1String("undo")) {
                QCoreApplication::processEvents();
                QTest::keyClick(w->tableView(), Qt::Key_Z, Qt::ControlModifier);
                QTRY_COMPARE(texts(TagItemType::Title, {files.at(0)}), before);
            }
        }
        QCoreApplication::processEvents();
        const int selected = change == QLatin1String("replace all") ? 2 : 1;
        QCOMPARE(selectedFileCount(), selected);
        TagEditorWidget *title = editorOf(TagItemType::Title);
        QTRY_VERIFY(title->isEnabled());
        QCOMPARE(title->files().size(), selected);
        QVERIFY(artworkEditor()->isEnabled());
        QCOMPARE(artworkEditor()->files().size(), selected);
        QVERIFY(inputOf(TagItemType::Album)->isEnabled());
        QCOMPARE(qobject_cast<QLineEdit *>(inputOf(TagItemType::Album))->text(), QStringLiteral("Album"));
    }

    // An undo or redo of one field empties only that field's editor: the other editors and the
    // artwork dock go on showing the selected files' values without being emptied in between,
    // and an edit in one of them applies to the selected files. An editor the user is in is
    // loaded again, its opened mixed row closed.
    void unchangedFieldsKeepTheirLoad()
    {
        files.clear();
        for (int i = 0; i < 4; ++i) {
            AudioFile *file =
                factory->create(QStringLiteral("kept/track%1.mp3").arg(i),
                                {{TagItemType::Title, i < 2 ? QStringLiteral("One") : QStringLiteral("Two")},
                                 {TagItemType::Artist, QStringLiteral("Same")},
                                 {TagItemType::Album, QStringLiteral("Album")}});
            file->combinedTag()->addItem(
                new ArtworkTagItem(CodedImage(pattern(60, 40, Qt::darkGreen), QStringLiteral("PNG")), 3,
                                   QStringLiteral("front")));
            files.append(file);
        }
        insertFiles(files);
        const QList<AudioFile *> chosen = files.mid(0, 3);
        selectRows(chosen);
        QVERIFY(showTabOf(TagItemType::Album));
        auto *album = qobject_cast<QLineEdit *>(inputOf(TagItemType::Album));
        auto *artist = qobject_cast<QLineEdit *>(inputOf(TagItemType::Artist));
        QWidget *title = inputOf(TagItemType::Title);
        QVERIFY(album && artist && title);
        QTRY_VERIFY(album->isEnabled());
        QVERIFY(artist->isVisible() && title->isVisible());
        QVERIFY(!title->isEnabled()); // "One" and "Two": mixed
        QVERIFY(typeOverAndCommit(album, QStringLiteral("New")));
        QCOMPARE(texts(TagItemType::Album, files), QStringList({"New", "New", "New", "Album"}));

        for (const auto &[action, value] :
             {std::pair{EditActions::undoAction(), "Album"}, std::pair{EditActions::redoAction(), "New"}}) {
            DisableCounter disabled({album, artist, title, artworkEditor()});
            w->tableView()->setFocus();
            QTest::keySequence(w->tableView(), action->shortcuts().first());
            QTRY_COMPARE(texts(TagItemType::Album, chosen), QStringList(3, QString::fromLatin1(value)));
            QCoreApplication::processEvents();
            QCOMPARE(selectedFileCount(), 3);
            QTRY_VERIFY(album->isEnabled());
            QCOMPARE(album->text(), QString::fromLatin1(value));
            QVERIFY(disabled.counts.value(album) > 0);
            QVERIFY(artist->isEnabled());
            QCOMPARE(artist->text(), QStringLiteral("Same"));
            QCOMPARE(disabled.counts.value(artist), 0);
            QCOMPARE(disabled.counts.value(title), 0);
            QVERIFY(!title->isEnabled());
            QCOMPARE(title->property("text").toString(), upperCaseFirst(textForId(MixedValuesTextId)));
            QCOMPARE(editorOf(TagItemType::Artist)->files().size(), 3);
            QCOMPARE(disabled.counts.value(artworkEditor()), 0);
            QVERIFY(artworkEditor()->isEnabled());
            QCOMPARE(artworkEditor()->files().size(), 3);
            QCOMPARE(artworkEditor()->rows().size(), 1);
            QCOMPARE(artworkEditor()->rows().first().values.at(ArtworkProperty::Width).toInt(), 60);
        }

        QVERIFY(typeOverAndCommit(artist, QStringLiteral("Other")));
        QCOMPARE(texts(TagItemType::Artist, files), QStringList({"Other", "Other", "Other", "Same"}));
        QCOMPARE(texts(TagItemType::Album, files), QStringList({"New", "New", "New", "Album"}));

        auto *titleEditor = qobject_cast<LineTagEditorWidget *>(editorOf(TagItemType::Title));
        QVERIFY(titleEditor);
        // Opened for typing by a click into its different values (the edit button would empty
        // it for every file, an edit of its own that the undo would take back first).
        QTest::mouseClick(title, Qt::LeftButton);
        QTRY_VERIFY(titleEditor->isRowEditing(0));
        QVERIFY(title->isEnabled());
        // From the menu, the user still in the title.
        EditActions::undoAction()->trigger();
        QTRY_COMPARE(texts(TagItemType::Artist, files), QStringList(4, QStringLiteral("Same")));
        QCoreApplication::processEvents();
        QVERIFY(!titleEditor->isRowEditing(0));
        QVERIFY(!title->isEnabled());
        QCOMPARE(artist->text(), QStringLiteral("Same"));
        QCOMPARE(texts(TagItemType::Title, files), QStringList({"One", "One", "Two", "Two"}));
    }

    // Only the tab in front holds the selected files: another tab shows their values the
    // moment it is shown, by mouse or by keyboard, after an undo, a redo and a new selection,
    // and an edit made there applies.
    void otherTabFollowsChanges()
    {
        files = addFiles(3, {{TagItemType::Grouping, QStringLiteral("Old")}});
        QTabWidget *tabs = dockEditor()->tabs();
        clickTab(tabs, 0);
        QTRY_COMPARE(tabs->currentIndex(), 0);
        selectRows({files.at(0), files.at(1)});
        QVERIFY(showTabOf(TagItemType::Grouping));
        const int groupingTab = tabs->currentIndex();
        QVERIFY(groupingTab > 0);
        auto *grouping = qobject_cast<QLineEdit *>(inputOf(TagItemType::Grouping));
        QVERIFY(grouping);
        QTRY_VERIFY(grouping->isEnabled());
        QCOMPARE(grouping->text(), QStringLiteral("Old"));
        QVERIFY(typeOverAndCommit(grouping, QStringLiteral("New")));
        QCOMPARE(texts(TagItemType::Grouping, files), QStringList({"New", "New", "Old"}));

        // Undone with the first tab in front, whose editors alone take the files.
        clickTab(tabs, 0);
        QTRY_COMPARE(tabs->currentIndex(), 0);
        w->tableView()->setFocus();
        QTest::keySequence(w->tableView(), EditActions::undoAction()->shortcuts().first());
        QTRY_COMPARE(texts(TagItemType::Grouping, files), QStringList({"Old", "Old", "Old"}));
        QCoreApplication::processEvents();
        QVERIFY(editorOf(TagItemType::Title)->isEnabled());
        QVERIFY(editorOf(TagItemType::Grouping)->files().isEmpty());
        // Back with the tab bar's arrow key.
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tabs->tabBar()->hasFocus());
        for (int i = 0; i < groupingTab; ++i)
            QTest::keyClick(tabs->tabBar(), Qt::Key_Right);
        QCOMPARE(tabs->currentIndex(), groupingTab);
        QVERIFY(grouping->isEnabled());
        QCOMPARE(grouping->text(), QStringLiteral("Old"));
        QCOMPARE(editorOf(TagItemType::Grouping)->files().size(), 2);

        clickTab(tabs, 0);
        w->tableView()->setFocus();
        QTest::keySequence(w->tableView(), EditActions::redoAction()->shortcuts().first());
        QTRY_COMPARE(texts(TagItemType::Grouping, files), QStringList({"New", "New", "Old"}));
        clickTab(tabs, groupingTab);
        QTRY_COMPARE(tabs->currentIndex(), groupingTab);
        QCOMPARE(grouping->text(), QStringLiteral("New"));

        clickTab(tabs, 0);
        selectRows({files.at(1), files.at(2)});
        QTRY_VERIFY(w->selection()->dataTypesByFile().contains(files.at(2)));
        clickTab(tabs, groupingTab);
        QTRY_COMPARE(tabs->currentIndex(), groupingTab);
        QCOMPARE(editorOf(TagItemType::Grouping)->files().size(), 2);
        QVERIFY(!grouping->isEnabled()); // "New" and "Old": mixed
        QCOMPARE(grouping->text(), upperCaseFirst(textForId(MixedValuesTextId)));
    }

    // An undo or redo of a field the table has no column for keeps the selection, so the docks
    // go on showing the selected files, with the value undone or redone.
    void undoOfFieldWithoutColumn()
    {
        files = addFiles(2, {{TagItemType::Artist, QStringLiteral("Old")}});
        selectRows(files);
        QVERIFY(showTabOf(TagItemType::Artist));
        auto *artist = qobject_cast<QLineEdit *>(inputOf(TagItemType::Artist));
        QVERIFY(artist);
        QTRY_VERIFY(artist->isEnabled());
        QVERIFY(typeOverAndCommit(artist, QStringLiteral("New")));

        for (const auto &[action, value] :
             {std::pair{EditActions::undoAction(), "Old"}, std::pair{EditActions::redoAction(), "New"}}) {
            w->tableView()->setFocus();
            QTest::keySequence(w->tableView(), action->shortcuts().first());
            QTRY_COMPARE(texts(TagItemType::Artist, files), QStringList({value, value}));
            QCOMPARE(selectedFileCount(), 2);
            QTRY_VERIFY(artist->isEnabled());
            QCOMPARE(artist->text(), QString::fromLatin1(value));
        }
    }

    // A change that rebuilds the table while a title is typed into a cell (files added, a
    // browse node chosen) ends the editor first: the typed title lands in its file. The undo
    // and redo commands apply the typed title first, as every command does: the undo takes
    // that title back (not the dock edit or the load before it), and the redo has nothing left
    // to redo after it.
    void inPlaceEditAcrossReset_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("lands");
        // The undo steps the change and the edit make together.
        QTest::addColumn<int>("steps");
        QTest::newRow("undo after a dock edit, cells reselected") << "undo in view" << false << 0;
        QTest::newRow("undo after a dock edit") << "undo" << false << 0;
        QTest::newRow("redo of a dock edit") << "redo" << true << 1;
        QTest::newRow("files added") << "add" << true << 2;
        QTest::newRow("browse node chosen") << "browse" << true << 1;
        QTest::newRow("undo after the file's load") << "undo load" << false << 0;
    }

    void inPlaceEditAcrossReset()
    {
        QFETCH(QString, change);
        QFETCH(bool, lands);
        QFETCH(int, steps);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
        const auto undoButton = [this](QAction *action) -> QWidget * {
            if (w->ribbonBar()) {
                for (auto *button : w->ribbonBar()->quickAccessToolBar->findChildren<QToolButton *>()) {
                    if (button->defaultAction() == action)
                        return button;
                }
            }
            return nullptr;
        };
        DisplayFilterDockWidget *filter = w->displayFilterDock();
        filter->show();
        const auto clickNode = [filter](const QString &name) {
            for (QTreeWidgetItemIterator it(filter->tree); *it; ++it) {
                if ((*it)->text(0) == name) {
                    filter->tree->scrollToItem(*it);
                    QTest::mouseClick(filter->tree->viewport(), Qt::LeftButton, {},
                                      filter->tree->visualItemRect(*it).center());
                    return true;
                }
            }
            QStringList names;
            for (QTreeWidgetItemIterator it(filter->tree); *it; ++it)
                names.append((*it)->text(0));
            qWarning() << "no node" << name << "in" << names;
            return false;
        };
        clickTab(dockEditor()->tabs(), 0);
        // Two artists, so that the display filter can narrow the table to one.
        files = addFiles(
            4, {{TagItemType::Artist, QStringLiteral("B")}, {TagItemType::Album, QStringLiteral("Other")}});
        files = addFiles(4, {{TagItemType::Artist, QStringLiteral("A")}}) + files;
        if (change == QLatin1String("undo load"))
            files = addFiles(4);
        AudioFile *edited = files.first();
        const QString folder = QStringLiteral("A");

        const bool dockEdit = change == QLatin1String("undo") || change == QLatin1String("redo")
            || change == QLatin1String("undo in view");
        if (dockEdit) {
            // A field of every file set in the dock; the table then narrowed to one artist,
            // so that the undo and the redo bring the other files back into the table.
            selectRows(files);
            QVERIFY(showTabOf(TagItemType::Grouping));
            QTRY_VERIFY(inputOf(TagItemType::Grouping)->isEnabled());
            QVERIFY(typeOverAndCommit(qobject_cast<QLineEdit *>(inputOf(TagItemType::Grouping)), "Set"));
            if (change == QLatin1String("redo")) {
                w->tableView()->setFocus();
                QTest::keySequence(w->tableView(), EditActions::undoAction()->shortcuts().first());
                QTRY_COMPARE(texts(TagItemType::Grouping, {edited}), QStringList{""});
            }
            if (change != QLatin1String("undo in view")) {
                QVERIFY(clickNode(folder));
                QTRY_COMPARE(w->model()->audioFiles().size(), 4);
            }
        }
        clickTab(dockEditor()->tabs(), 0);

        const qsizetype stepsBefore = undoSteps();
        QModelIndex cell;
        QLineEdit *line = openTitleEditor(edited, &cell);
        QVERIFY(line);
        QTest::keyClicks(line, QStringLiteral("Typed"));

        if (change.startsWith(QLatin1String("undo"))) {
            QVERIFY(undoButton(EditActions::undoAction()));
            QTest::mouseClick(undoButton(EditActions::undoAction()), Qt::LeftButton);
        } else if (change == QLatin1String("redo")) {
            QVERIFY(undoButton(EditActions::redoAction()));
            QTest::mouseClick(undoButton(EditActions::redoAction()), Qt::LeftButton);
        } else if (change == QLatin1String("add")) {
            addFiles(2);
        } else {
            QVERIFY(clickNode(folder));
            QTRY_COMPARE(w->model()->audioFiles().size(), 4);
        }

        QTRY_COMPARE(texts(TagItemType::Title, {edited}), QStringList{lands ? "Typed" : "Title"});
        QCOMPARE(texts(TagItemType::Title, files.mid(1)), QStringList(files.size() - 1, "Title"));
        QTRY_VERIFY(w->model()->modelData()->loadedFiles().contains(edited));
        // The dock edit stays as it was: undone before the redo, done before the undo.
        if (change.startsWith(QLatin1String("undo")) && change != QLatin1String("undo load"))
            QCOMPARE(texts(TagItemType::Grouping, files), QStringList(files.size(), "Set"));
        if (change == QLatin1String("redo")) {
            QCOMPARE(texts(TagItemType::Grouping, files), QStringList(files.size(), ""));
            QVERIFY(w->operationQueue()->redoStack().isEmpty());
        }
        if (change.startsWith(QLatin1String("undo")))
            QCOMPARE(w->operationQueue()->redoStack().size(), 1);
        QCOMPARE(undoSteps(), stepsBefore + steps);
        if (change == QLatin1String("browse"))
            QCOMPARE(w->model()->audioFiles().size(), 4); // the node chosen stays
        QTRY_VERIFY(!w->tableView()->findChild<TagEditorWidget *>());
        QCoreApplication::processEvents();
        if (filter->currentPath() != QStringList{AudioFileModelData::rootName()})
            filter->tree->setCurrentItem(filter->tree->topLevelItem(0));
        filter->hide();
    }

    // After a load the table has the keyboard, with a current cell among the new files;
    // Tab reaches the docks and Shift+Tab comes back. F2 without a current cell does nothing.
    void keyboardAfterLoad()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("index was invalid")));
        w->tableView()->selectionModel()->clearCurrentIndex();
        QStringList opened;
        answerNextModal(QMessageBox::Cancel, &opened, 1000);
        QTest::keySequence(w->tableView(), EditActions::editSelectionAction()->shortcuts().first());
        QTest::qWait(1200);
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join(u'\n')));

        // The focus is in a dock when the files come (where a file dialog gives it back).
        dockEditor()->tabs()->tabBar()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(dockEditor()->tabs()->tabBar()->hasFocus());
        files = addFiles(3);
        QTRY_VERIFY(w->tableView()->hasFocus());
        const QModelIndex current = w->tableView()->currentIndex();
        QVERIFY(current.isValid());
        QVERIFY(files.contains(w->model()->audioFile(current)));
        QVERIFY(w->tableView()->selectionModel()->isSelected(current));

        // Tab leaves the table for the next part of the window, F6 goes on to the others and
        // Shift+F6 comes back (Tab stays within a dock).
        QTest::keyClick(w->tableView(), Qt::Key_Tab);
        QTRY_VERIFY(!w->tableView()->hasFocus());
        QVERIFY(QApplication::focusWidget());
        bool reachedDock = false;
        for (int i = 0; i < 10 && !reachedDock; ++i) {
            reachedDock = w->multiTagEditorDock()->isAncestorOf(QApplication::focusWidget());
            if (!reachedDock)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        }
        QVERIFY(reachedDock);
        bool reachedTable = false;
        for (int i = 0; i < 10 && !reachedTable; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
            reachedTable = w->tableView()->hasFocus();
        }
        QVERIFY(reachedTable);
    }
};

QTEST_MAIN(TestDockEditing)
#include "tst_dockediting.moc"
