/*
 * Drives the tag editor widgets through real clicks, keys and dialogs and checks what they write
 * into the tags of in-memory files. A typical test fills an EditorTable, opens an Editing on one
 * item type, changes the input, and calls applyThroughQueue, which puts the editor's changes into
 * a ModelUpdateOperation for the table's queue. The tags are then read back from the files
 * themselves, not from the widgets. An editor loads its values when the Editing is built, so tests
 * that go on after an apply open a new Editing to see the new state. Dialogs are answered by
 * handlers registered before the action that opens them.
 */
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/tageditors/involvedpeoplelisttageditorwidget.h"
#include "app/tageditors/keyvaluestringtageditorwidget.h"
#include "app/tageditors/linetageditorwidget.h"
#include "app/tageditors/lyricstageditorwidget.h"
#include "app/tageditors/multilinestringtageditorwidget.h"
#include "app/tageditors/ratingwidget.h"
#include "app/tageditors/tageditordetailsdialog.h"
#include "app/tageditors/support_tageditors.h"
#include "app/tageditors/tageditorwidget.h"
#include "libcore/locale/localetables.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/log/exception.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/tables/tableeditorwidget.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/involvedpeoplelisttagitem.h"
#include "libtagging/model/lyricstagitem.h"
#include "libtagging/model/userdefinedtexttagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/languagetagitem.h"
#include "libtagging/model/releasecountrytagitem.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_filedialog.h"

namespace {

// The text an editor shows when the selected files hold different values. It is built from the
// text table, so the texts must be loaded before this is called.
QString placeholder()
{
    return upperCaseFirst(textForId(MixedValuesTextId));
}

// An editor of the type and mode over the files' cells, shown so that focus and keys work.
struct Editing {
    Editing(EditorTable &table, const QList<AudioFile *> &files, int itemType, int mode)
        : table(table),
          cells(table.cells(files, itemType))
    {
        editor.reset(TagEditorWidget::createEditor(itemType, mode, nullptr));
        editor->setSelection(cells);
        editor->show();
        editor->activateWindow();
        active = QTest::qWaitForWindowActive(editor.get());
    }

    // Null when the editor is not line based. The helpers input() and clickEdit() dereference the
    // result, so they are for line editors only; the lyrics and table tests cast the editor to its
    // own class instead.
    LineTagEditorWidget *line() const { return qobject_cast<LineTagEditorWidget *>(editor.get()); }
    template<class Input>
    Input *input(int n = 0) const
    {
        // The cast gives null when the row holds another kind of widget, so a test that checks the
        // pointer also checks which input the item type uses.
        return qobject_cast<Input *>(line()->rowWidgets(n)->input);
    }
    void clickEdit(int n = 0) { QTest::mouseClick(line()->rowWidgets(n)->editButton, Qt::LeftButton); }

    // What the editor would do to the files, applied through the queue; false when nothing.
    bool applyThroughQueue()
    {
        // An unmodified editor puts nothing on the queue, so a false result also means that the
        // tags were left alone.
        if (!editor->isModified())
            return false;
        // The operation covers the same cells the editor was loaded from. The editor only fills it
        // in; the files change when the queue applies it.
        auto *operation = new ModelUpdateOperation(cells);
        editor->applyTo(operation);
        table.queue().apply(operation);
        return true;
    }

    // Held by reference, so the table has to outlive the Editing. The tests declare the table
    // first, and locals are destroyed in reverse order.
    EditorTable &table;
    AudioFileSelection cells;
    // Created without a parent, so this pointer is the one that deletes the editor.
    std::unique_ptr<TagEditorWidget> editor;
    bool active = false;
};

// Counts the Enter keys that reach the editor, as the file table's delegate would see them.
class EnterCounter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Key_Enter is the keypad key in Qt and differs from Key_Return, so a Return press is not
        // counted.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter)
            ++count;
        // The base class returns false, so the key is counted but still goes on to the editor.
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
};

} // namespace

// Each private slot is run by Qt Test as a test of its own. A slot whose name ends in _data
// supplies the rows for the slot of the same name, which then runs once per row and reads its
// columns with QFETCH.
class TestFieldEditors : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Some tests, such as lyricsFiles, build no EditorTable, so the set-up has to run here as
    // well. Later calls from EditorTable return at once.
    void initTestCase() { initTagEditorTests(); }

    void comboSelection_data()
    {
        QTest::addColumn<int>("itemType");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("inList");
        QTest::addColumn<QString>("shown");
        QTest::newRow("genre in the list") << int(TagItemType::Genre) << "Rock" << true << "Rock";
        // Differs from "Rock" in case only, which is enough to leave no entry selected; the
        // editable list still shows the stored text.
        QTest::newRow("genre in another case") << int(TagItemType::Genre) << "rock" << false << "rock";
        QTest::newRow("genre outside the list")
            << int(TagItemType::Genre) << "Trip Hop" << false << "Trip Hop";
        QTest::newRow("media type") << int(TagItemType::MediaType) << "Vinyl" << true << "Vinyl";
        QTest::newRow("file type") << int(TagItemType::FileType) << "FLAC" << true << "FLAC";
        QTest::newRow("release status") << int(TagItemType::ReleaseStatus) << "bootleg" << true << "bootleg";
        // The fixed list cannot be typed into, so a value outside it has nowhere to appear and the
        // text is empty. The row still checks that the stored "Official" survives.
        QTest::newRow("release status capitalised")
            << int(TagItemType::ReleaseStatus) << "Official" << false << "";
        QTest::newRow("release type") << int(TagItemType::ReleaseType) << "ep" << true << "ep";
    }

    // The stored value selects its entry only when it matches exactly; otherwise the editable
    // lists show it as typed text, and committing the row untouched keeps it as it was.
    void comboSelection()
    {
        QFETCH(int, itemType);
        QFETCH(QString, stored);
        QFETCH(bool, inList);
        QFETCH(QString, shown);
        EditorTable table;
        // Both files hold the same value, so the row has one common value to show and the
        // placeholder for differing files stays out of this test.
        const QList<AudioFile *> files = table.addFiles(itemType, {stored, stored});
        Editing e(table, files, itemType, TagEditorWidget::SingleValueMode);
        auto *combo = e.input<QComboBox>();
        QVERIFY(combo);
        QVERIFY(combo->isEnabled());
        // A current index of -1 means that no entry is selected, even when the line edit shows a
        // text.
        QCOMPARE(combo->currentIndex() >= 0, inList);
        QCOMPARE(combo->currentText(), shown);
        // Merely showing a value the list does not know must not count as a change, or opening the
        // editor would rewrite the tag.
        QVERIFY(!e.editor->isModified());
        QVERIFY(!e.applyThroughQueue());
        for (AudioFile *file : files)
            QCOMPARE(itemTexts(file, itemType), QStringList({stored}));
    }

    void comboLists()
    {
        EditorTable table;
        // The file has a title but neither a release status nor a genre, so both editors below
        // start without a value.
        const QList<AudioFile *> files = table.addFiles(TagItemType::Title, {"x"});
        Editing status(table, files, TagItemType::ReleaseStatus, TagEditorWidget::SingleValueMode);
        auto *combo = status.input<QComboBox>();
        QVERIFY(!combo->isEditable());
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts.append(combo->itemText(i));
        // The order matters too: comboWriting presses Down on "official" and expects "promotion".
        // The leading empty entry stands for no value.
        QCOMPARE(texts, QStringList({"", "official", "promotion", "bootleg", "pseudo-release"}));
        QVERIFY(combo->currentText().isEmpty());

        Editing genre(table, files, TagItemType::Genre, TagEditorWidget::SingleValueMode);
        auto *genres = genre.input<QComboBox>();
        QCOMPARE(genres->count(), 148);
        QVERIFY(genres->isEditable());
        // A strict comparison of neighbours proves the order and also that no genre appears twice.
        for (int i = 1; i < genres->count(); ++i)
            QVERIFY(genres->itemText(i - 1) < genres->itemText(i));
        // Without a value the genre list selects nothing, while the fixed status list above rests
        // on its empty text.
        QCOMPARE(genres->currentIndex(), -1);
    }

    // Typed and chosen values are written as they stand; blank text removes the value, and so
    // does the empty entry of the fixed lists.
    void comboWriting()
    {
        EditorTable table;
        // Two different values put the row in its mixed state, so it opens with the placeholder
        // and the edit button is clicked before typing.
        const QList<AudioFile *> files = table.addFiles(TagItemType::MediaType, {"CD", "DVD"});
        Editing media(table, files, TagItemType::MediaType, TagEditorWidget::SingleValueMode);
        QCOMPARE(media.input<QComboBox>()->lineEdit()->text(), placeholder());
        media.clickEdit();
        // The spaces are deliberate: the text is written untrimmed, as " Vinyl ". Only a text that
        // is blank as a whole, like the two spaces typed further down, removes the value.
        QTest::keyClicks(media.input<QComboBox>(), " Vinyl ");
        QVERIFY(media.applyThroughQueue());
        for (AudioFile *file : files)
            QCOMPARE(itemTexts(file, TagItemType::MediaType), QStringList({" Vinyl "}));

        Editing blank(table, files, TagItemType::MediaType, TagEditorWidget::SingleValueMode);
        // The line edit shows the common value " Vinyl " here. Selecting it first makes the typed
        // spaces replace it instead of adding to it.
        blank.input<QComboBox>()->lineEdit()->selectAll();
        QTest::keyClicks(blank.input<QComboBox>(), "  ");
        QVERIFY(blank.applyThroughQueue());
        for (AudioFile *file : files)
            QCOMPARE(itemTexts(file, TagItemType::MediaType), QStringList());

        // Keyboard in the fixed list: Down moves to the next entry.
        const QList<AudioFile *> released = table.addFiles(TagItemType::ReleaseStatus, {"official"});
        Editing status(table, released, TagItemType::ReleaseStatus, TagEditorWidget::SingleValueMode);
        status.input<QComboBox>()->setFocus();
        QTest::keyClick(status.input<QComboBox>(), Qt::Key_Down);
        QVERIFY(status.applyThroughQueue());
        QCOMPARE(itemTexts(released.at(0), TagItemType::ReleaseStatus), QStringList({"promotion"}));
        Editing cleared(table, released, TagItemType::ReleaseStatus, TagEditorWidget::SingleValueMode);
        // Index 0 is the empty entry. Choosing it takes the item out of the tag, so the result is
        // an empty list and not a list with one empty text.
        cleared.input<QComboBox>()->setCurrentIndex(0);
        QVERIFY(cleared.applyThroughQueue());
        QCOMPARE(itemTexts(released.at(0), TagItemType::ReleaseStatus), QStringList());
    }

    // Inside the file table a pick from the popup ends the edit with an Enter key; in the dock
    // the same pick only changes the input.
    void comboPickEndsInlineEdit()
    {
        EditorTable table;
        const QList<AudioFile *> files = table.addFiles(TagItemType::Genre, {"Jazz"});
        // The same pick is made in both modes, so the mode is the only difference that can explain
        // the two counts.
        for (int mode : {int(TagEditorWidget::InlineMode), int(TagEditorWidget::SingleValueMode)}) {
            Editing e(table, files, TagItemType::Genre, mode);
            // Declared after the Editing, so it is destroyed first; Qt drops an event filter when
            // the filter object goes away.
            EnterCounter counter;
            e.editor->installEventFilter(&counter);
            auto *combo = e.input<QComboBox>();
            combo->setCurrentIndex(3);
            // QComboBox emits activated only when the user picks an entry, and setCurrentIndex
            // does not count as that. The signal is therefore sent by hand to stand for a pick
            // from the popup.
            Q_EMIT combo->activated(3);
            // Lets posted events arrive before the count is read, so a key sent through the event
            // queue is counted too.
            QCoreApplication::processEvents();
            QCOMPARE(counter.count, mode == TagEditorWidget::InlineMode ? 1 : 0);
        }
    }

    void localeEditors()
    {
        const LanguageInfo german = languageByCode(QStringLiteral("deu"));
        // An unknown code would give an empty name, and the comparison with the combo's text below
        // would then prove little.
        QVERIFY(!german.name.isEmpty());
        EditorTable table;
        const QList<AudioFile *> files = table.addFiles(TagItemType::Language, {"deu"});
        Editing e(table, files, TagItemType::Language, TagEditorWidget::SingleValueMode);
        auto *combo = e.input<QComboBox>();
        // The entry carries the three-letter code as its data, while the name is what the user
        // sees.
        QCOMPARE(combo->currentData().toString(), QStringLiteral("deu"));
        QCOMPARE(combo->currentText(), german.name);

        // The name typed in another case denotes the entry.
        const LanguageInfo french = languageByCode(QStringLiteral("fra"));
        combo->lineEdit()->selectAll();
        // The upper-case name matches no entry letter for letter, so the row has to look it up
        // without regard to case. This differs from genres, where "rock" does not select "Rock".
        QTest::keyClicks(combo, french.name.toUpper());
        QVERIFY(e.applyThroughQueue());
        // The plain item texts would show only the code. The cast gives access to the language
        // record, whose other fields have to follow the new choice too.
        const auto *item =
            dynamic_cast<const LanguageTagItem *>(files.at(0)->combinedTag()->item(TagItemType::Language, 0));
        QVERIFY(item);
        QCOMPARE(item->language.iso639_2T, QStringLiteral("fra"));
        QCOMPARE(item->language.iso639_1, french.iso639_1);
        // The item's value has to move together with its language record; both now say "fra".
        QCOMPARE(item->value, QStringLiteral("fra"));

        // A text that names no language empties the row.
        Editing unknown(table, files, TagItemType::Language, TagEditorWidget::SingleValueMode);
        unknown.input<QComboBox>()->lineEdit()->selectAll();
        QTest::keyClicks(unknown.input<QComboBox>(), "Klingonish");
        QVERIFY(unknown.applyThroughQueue());
        QCOMPARE(itemTexts(files.at(0), TagItemType::Language), QStringList());

        // The country row is copied whole.
        const CountryInfo austria = countryByCode(QStringLiteral("AT"));
        const QList<AudioFile *> released = table.addFiles(TagItemType::ReleaseCountry, {"DE"});
        Editing country(table, released, TagItemType::ReleaseCountry, TagEditorWidget::SingleValueMode);
        auto *countries = country.input<QComboBox>();
        QCOMPARE(countries->currentData().toString(), QStringLiteral("DE"));
        // Looked up by the two-letter code in the entry's data, so the test depends neither on the
        // order of the list nor on the wording of the names.
        countries->setCurrentIndex(countries->findData(QStringLiteral("AT")));
        QVERIFY(country.applyThroughQueue());
        const auto *written = dynamic_cast<const ReleaseCountryTagItem *>(
            released.at(0)->combinedTag()->item(TagItemType::ReleaseCountry, 0));
        QVERIFY(written);
        // Code, three-letter code and name are compared one by one, because a row that changed
        // only the two-letter code would leave the old country's other fields behind.
        QCOMPARE(written->country.iso3166_1_A2, QStringLiteral("AT"));
        QCOMPARE(written->country.iso3166_1_A3, austria.iso3166_1_A3);
        QCOMPARE(written->country.name, austria.name);
    }
    // Inside the file table a two-line comment is one line with a return symbol; what the user
    // types there, the symbol included, comes back as lines.
    void commentInline()
    {
        EditorTable table;
        const QList<AudioFile *> files = table.addFiles(TagItemType::Comment, {"first\nsecond"});
        QVERIFY(TagEditorWidget::hasEditor(TagItemType::Comment, TagEditorWidget::InlineMode));
        // A type can have an editor in the dock and none inside the table: multiLineBox below
        // opens License in SingleValueMode.
        QVERIFY(!TagEditorWidget::hasEditor(TagItemType::License, TagEditorWidget::InlineMode));
        Editing e(table, files, TagItemType::Comment, TagEditorWidget::InlineMode);
        auto *edit = e.input<QLineEdit>();
        QVERIFY(edit);
        // U+23CE takes the place of the line break, since a QLineEdit holds a single line. Showing
        // it this way must not mark the editor as modified.
        QCOMPARE(edit->text(), QStringLiteral("first\u23CEsecond"));
        QVERIFY(!e.editor->isModified());
        // The argument false moves the cursor without selecting, so the insert adds to the text
        // instead of replacing it. "first", "second" and "third" are then joined by two symbols,
        // which come back as two line breaks.
        edit->end(false);
        edit->insert(QStringLiteral("\u23CEthird"));
        QVERIFY(e.applyThroughQueue());
        QCOMPARE(itemTexts(files.at(0), TagItemType::Comment), QStringList({"first\nsecond\nthird"}));
    }

    // In the dock the text box takes Return as a line break; blank text removes the value.
    void multiLineBox()
    {
        EditorTable table;
        const QList<AudioFile *> files = table.addFiles(TagItemType::License, {"CC", "CC"});
        Editing e(table, files, TagItemType::License, TagEditorWidget::SingleValueMode);
        auto *box = e.input<QPlainTextEdit>();
        QVERIFY(box);
        QCOMPARE(box->minimumHeight(), 120);
        QCOMPARE(box->maximumHeight(), 350);
        QCOMPARE(box->toPlainText(), QStringLiteral("CC"));
        // Watches for the end of the edit. A count of zero after the keys shows that Return went
        // into the text and did not finish editing.
        QSignalSpy finished(e.editor.get(), &TagEditorWidget::editingFinished);
        box->setFocus();
        // Typing starts at the end of "CC", so Return and "BY" give "CC\nBY".
        box->moveCursor(QTextCursor::End);
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClicks(box, "BY");
        QCOMPARE(finished.count(), 0);
        QVERIFY(e.applyThroughQueue());
        for (AudioFile *file : files)
            QCOMPARE(itemTexts(file, TagItemType::License), QStringList({"CC\nBY"}));

        Editing blank(table, files, TagItemType::License, TagEditorWidget::SingleValueMode);
        // Three lines of nothing but spaces: line breaks count as blank too, so the item is
        // removed and no empty lines are stored.
        blank.input<QPlainTextEdit>()->setPlainText(QStringLiteral("  \n \n"));
        QVERIFY(blank.applyThroughQueue());
        for (AudioFile *file : files)
            QCOMPARE(itemTexts(file, TagItemType::License), QStringList());
    }

    // The comment's details are offered with the files' common description; the chosen one
    // goes to every file, each keeping its own text.
    void commentDetails()
    {
        EditorTable table;
        const QList<AudioFile *> files = table.addFiles(TagItemType::Comment, {"one", "two"});
        // The descriptions are set straight on the items, past the queue, and before the editor is
        // built, because the editor reads the tags when it gets its selection.
        for (AudioFile *file : files) {
            auto *comment =
                dynamic_cast<CommentTagItem *>(file->combinedTag()->item(TagItemType::Comment, 0));
            comment->description = QStringLiteral("Liner");
        }
        Editing e(table, files, TagItemType::Comment, TagEditorWidget::MultiValueMode);
        QToolButton *details = e.line()->rowWidgets(0)->detailButton;
        QVERIFY(details && !details->isHidden());
        QString offered;
        // Registered before the click, since the click opens the dialog. By the time the click
        // returns, the handler has read the old description, typed the new one and accepted.
        whenModalShown([&](QWidget *modal) {
            auto *dialog = qobject_cast<TagEditorDetailsDialog *>(modal);
            QVERIFY(dialog);
            // Row 0 of the details is the description for a comment. The lyrics test uses row 1
            // for the language.
            auto *description = qobject_cast<QLineEdit *>(dialog->detailRows().at(0)->input);
            offered = description->text();
            description->setText(QStringLiteral("Sleeve"));
            dialog->accept();
        });
        QTest::mouseClick(details, Qt::LeftButton);
        QCOMPARE(offered, QStringLiteral("Liner"));
        QVERIFY(e.applyThroughQueue());
        QStringList texts;
        // Description and text are checked apart: "Sleeve" is now shared, while "one" and "two"
        // must not have been levelled by the apply.
        for (AudioFile *file : files) {
            const auto *comment =
                dynamic_cast<const CommentTagItem *>(file->combinedTag()->item(TagItemType::Comment, 0));
            QCOMPARE(comment->description, QStringLiteral("Sleeve"));
            texts.append(comment->value);
        }
        QCOMPARE(texts, QStringList({"one", "two"}));
    }

    void ratingStars_data()
    {
        QTest::addColumn<double>("rating");
        QTest::addColumn<int>("full");
        // A rating of zero is one star, not none. The rows fit floor(rating * 4) + 1: 0.2 gives 0
        // + 1, 0.25 gives 1 + 1, 0.6 gives 2 + 1 because 2.4 is rounded down, and 0.99 still gives
        // 4. Only 1.0 reaches five stars.
        QTest::newRow("zero") << 0.0 << 1;
        QTest::newRow("0.2") << 0.2 << 1;
        QTest::newRow("quarter") << 0.25 << 2;
        QTest::newRow("0.6") << 0.6 << 3;
        QTest::newRow("0.99") << 0.99 << 4;
        QTest::newRow("one") << 1.0 << 5;
    }

    void ratingStars()
    {
        QFETCH(double, rating);
        QFETCH(int, full);
        RatingWidget stars;
        // A new widget has no rating at all, which is shown as no stars. That is a different state
        // from the rating 0.0.
        QCOMPARE(stars.fullStars(), 0);
        stars.setRating(rating);
        QCOMPARE(stars.fullStars(), full);
        // Disabling hides the stars but keeps the rating, as the same count after enabling shows.
        stars.setEnabled(false);
        QCOMPARE(stars.fullStars(), 0);
        stars.setEnabled(true);
        QCOMPARE(stars.fullStars(), full);
    }

    // Stars are chosen by click and by keyboard; the clear button removes the rating; a stored
    // rating committed untouched stays exactly as it was.
    void ratingEditor()
    {
        EditorTable table;
        // 0.6 lies between two star steps. It shows as three stars, and the check that the editor
        // is unmodified guards against rounding it to the step on load.
        const QList<AudioFile *> files = table.addFiles(TagItemType::Rating, {0.6, 0.6});
        Editing e(table, files, TagItemType::Rating, TagEditorWidget::SingleValueMode);
        auto *stars = e.input<RatingWidget>();
        QVERIFY(stars);
        QCOMPARE(stars->fullStars(), 3);
        QVERIFY(!e.editor->isModified());

        // Labels count from 0, so index 2 is the third star and means 2 / 4 = 0.5. Three stars
        // were already shown for 0.6, yet the click is a real change, since it sets the exact
        // step.
        QTest::mouseClick(stars->starLabels().at(2), Qt::LeftButton);
        QCOMPARE(stars->rating(), 0.5);
        QVERIFY(e.applyThroughQueue());
        for (AudioFile *file : files)
            QCOMPARE(itemTexts(file, TagItemType::Rating), QStringList({"0.50"}));

        Editing keys(table, files, TagItemType::Rating, TagEditorWidget::SingleValueMode);
        auto *keyStars = keys.input<RatingWidget>();
        keyStars->setFocus();
        // Right goes up one star, a step of 0.25 from the 0.5 written above.
        QTest::keyClick(keyStars, Qt::Key_Right);
        QCOMPARE(keyStars->rating(), 0.75);
        // The digit names the star, so 1 gives the rating 0.0.
        QTest::keyClick(keyStars, Qt::Key_1);
        QCOMPARE(keyStars->rating(), 0.0);
        QVERIFY(keyStars->hasRating()); // one star is a rating, not an empty input
        QVERIFY(keys.applyThroughQueue());
        QCOMPARE(itemTexts(files.at(0), TagItemType::Rating), QStringList({"0.00"}));

        Editing clear(table, files, TagItemType::Rating, TagEditorWidget::SingleValueMode);
        const QList<QWidget *> buttons = clear.line()->rowWidgets(0)->inputButtons;
        // The clear button is the only extra button of this input, so index 0 below is certain to
        // be it.
        QCOMPARE(buttons.size(), 1);
        QTest::mouseClick(qobject_cast<QToolButton *>(buttons.at(0)), Qt::LeftButton);
        QVERIFY(clear.applyThroughQueue());
        // Clearing takes the item away and gives an empty list, while the one-star rating above
        // was stored as "0.00".
        for (AudioFile *file : files)
            QCOMPARE(itemTexts(file, TagItemType::Rating), QStringList());
    }

    void ratingMixed()
    {
        EditorTable table;
        // The files differ, so the stars start disabled and empty until the edit button is
        // clicked.
        const QList<AudioFile *> files = table.addFiles(TagItemType::Rating, {0.2, 0.8});
        Editing e(table, files, TagItemType::Rating, TagEditorWidget::SingleValueMode);
        auto *stars = e.input<RatingWidget>();
        QVERIFY(!stars->isEnabled());
        QCOMPARE(stars->fullStars(), 0);
        // A click on a disabled widget must do nothing. If it set a rating here, both files would
        // lose their own values without the user having chosen to edit them.
        QTest::mouseClick(stars->starLabels().at(4), Qt::LeftButton);
        QVERIFY(!stars->hasRating());
        QVERIFY(!e.editor->isModified());
        e.clickEdit();
        QVERIFY(stars->isEnabled());
        // Opening the row for editing starts from no rating; neither 0.2 nor 0.8 is carried over.
        QVERIFY(!stars->hasRating());
        // The same click as before now counts: the fifth star is 4 / 4 = 1.0, and it goes to both
        // files.
        QTest::mouseClick(stars->starLabels().at(4), Qt::LeftButton);
        QVERIFY(e.applyThroughQueue());
        for (AudioFile *file : files)
            QCOMPARE(itemTexts(file, TagItemType::Rating), QStringList({"1.00"}));
    }

    void lyricsFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The accented letters make the encodings differ. With plain ASCII, UTF-8 and Latin-1
        // would give the same bytes and those rows would prove nothing.
        const QString text = QStringLiteral("Déjà vu\nZweite Zeile ü");
        // The file has CR LF line ends but the expected text has a bare line feed, so the reader
        // has to convert them.
        QTest::newRow("utf-8 with CR LF") << text.toUtf8().replace("\n", "\r\n") << text;
        // The mark FF FE announces UTF-16 with the low byte first, and the loop writes each unit
        // in that order: "é", U+00E9, becomes E9 00.
        QByteArray utf16("\xFF\xFE", 2);
        for (const QChar c : text) {
            utf16.append(char(c.unicode() & 0xFF));
            utf16.append(char(c.unicode() >> 8));
        }
        QTest::newRow("utf-16 with mark") << utf16 << text;
        // No mark helps here. The byte E9 followed by "j" is not valid UTF-8, which is how the
        // reader can tell that the file needs another decoding.
        QTest::newRow("latin-1") << text.toLatin1() << text;
        // The three mark bytes must not show up at the start of the text.
        QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8() << text;
    }

    void lyricsFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lyrics.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the buffered bytes to disk, so the reader finds the whole file.
        file.close();
        QCOMPARE(LyricsTagEditorWidget::readLyricsFile(path), text);
    }

    // Files that are no lyrics are refused with a message of their own.
    void lyricsFileRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("code");
        // The length is given because the data holds NUL bytes; without it the array would end at
        // the first one.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                                << quint32(LyricsFileNotTextTextId);
        // One byte over the limit, and made of plain letters, so the size is the only reason to
        // refuse it.
        QTest::newRow("too large") << QByteArray(LyricsTagEditorWidget::MaximumFileSize + 1, 'a')
                                   << quint32(LyricsFileTooLargeTextId);
    }

    void lyricsFileRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, code);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lyrics.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        try {
            LyricsTagEditorWidget::readLyricsFile(path);
            // Reached only when nothing was thrown. QFAIL records the failure and leaves the test.
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, code);
            // The message has to name the file in the form the platform shows, with its own
            // separators.
            QVERIFY(e.message().contains(QDir::toNativeSeparators(path)));
        }

        // Through the command: the message is shown, and box and tag stay as they were.
        EditorTable table;
        const QList<AudioFile *> files = table.addFiles(TagItemType::Lyrics, {"old words"});
        Editing e(table, files, TagItemType::Lyrics, TagEditorWidget::SingleValueMode);
        auto *lyrics = qobject_cast<LyricsTagEditorWidget *>(e.editor.get());
        bool questioned = false;
        bool messageShown = false;
        // The handlers are nested in the order of the dialogs: a question, then the file dialog,
        // then the message. Each one registers the next, so no handler meets a dialog meant for
        // another.
        whenModalShown([&](QWidget *question) {
            auto *box = qobject_cast<QMessageBox *>(question);
            QVERIFY(box);
            questioned = true;
            box->button(QMessageBox::Yes)->click();
            whenModalShown([&](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                QVERIFY(dialog);
                typePathIntoFileDialog(dialog, path);
                // QFileDialog makes accept() protected while it is public in QDialog. The call
                // through the base pointer compiles and, being virtual, still runs the file
                // dialog's own version.
                static_cast<QDialog *>(dialog)->accept();
                whenModalShown([&](QWidget *log) {
                    messageShown = qobject_cast<LogMessageDialog *>(log) != nullptr;
                    log->close();
                });
            });
        });
        lyrics->openCommand()->trigger();
        // Keeps handling events until the flag is set or the wait runs out, so the message may
        // appear after trigger() has returned.
        QTRY_VERIFY(messageShown);
        QVERIFY(questioned);
        // The refused file must leave no trace: the box keeps the old words and the editor has
        // nothing to apply.
        QCOMPARE(lyrics->textBox()->toPlainText(), QStringLiteral("old words"));
        QVERIFY(!e.editor->isModified());
    }

    // Saving writes UTF-8 with a byte order mark and the platform's line ends, whatever the
    // file was opened from.
    void lyricsSave()
    {
        EditorTable table;
        const QList<AudioFile *> files = table.addFiles(TagItemType::Lyrics, {QStringLiteral("Ä\nB")});
        Editing e(table, files, TagItemType::Lyrics, TagEditorWidget::SingleValueMode);
        auto *lyrics = qobject_cast<LyricsTagEditorWidget *>(e.editor.get());
        // Saving is open at once because the files have one common text. In the mixed state, once
        // editing starts with an empty box, lyricsMixed expects it to be disabled.
        QVERIFY(lyrics->saveCommand()->isEnabled());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saved.txt"));
        whenModalShown([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            typePathIntoFileDialog(dialog, path);
            static_cast<QDialog *>(dialog)->accept();
        });
        lyrics->saveCommand()->trigger();
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The first three bytes are the UTF-8 mark, and C3 84 is "Ä" in UTF-8.
        QCOMPARE(saved.readAll(), QByteArray("\xEF\xBB\xBF\xC3\x84\nB"));
        // Writing a text file does not touch the tags, so it must not count as an edit.
        QVERIFY(!e.editor->isModified());
    }

    void lyricsMixed()
    {
        EditorTable table;
        // The invalid value gives the third file a tag without lyrics, to show how a file that
        // lacks the item takes part.
        const QList<AudioFile *> files = table.addFiles(TagItemType::Lyrics, {"one", "two", QVariant()});
        // Only the first two files have a lyrics item to set a language on; for the third, item()
        // has none to offer.
        for (AudioFile *file : files.mid(0, 2)) {
            auto *item = dynamic_cast<LyricsTagItem *>(file->combinedTag()->item(TagItemType::Lyrics, 0));
            item->language = languageByCode(QStringLiteral("eng"));
        }
        Editing e(table, files, TagItemType::Lyrics, TagEditorWidget::SingleValueMode);
        auto *lyrics = qobject_cast<LyricsTagEditorWidget *>(e.editor.get());
        QVERIFY(!lyrics->textBox()->isEnabled());
        // The placeholder stands in a disabled box, so it cannot be taken for lyrics and edited.
        QCOMPARE(lyrics->textBox()->toPlainText(), placeholder());
        QVERIFY(lyrics->editCommand()->isVisible());
        QVERIFY(!lyrics->undoCommand()->isVisible());
        QVERIFY(lyrics->detailsCommand()->isEnabled());
        // The two files with lyrics agree on the language, and the third, which has none, does not
        // turn it into a mixed value.
        QCOMPARE(lyrics->pendingLanguageValue().toString(), QStringLiteral("eng"));

        // Editing swaps the placeholder for an empty box. While the box is empty, saving and the
        // details are disabled; undo brings the mixed state back and leaves nothing to apply.
        lyrics->editCommand()->trigger();
        QVERIFY(lyrics->textBox()->isEnabled());
        QVERIFY(lyrics->textBox()->toPlainText().isEmpty());
        QVERIFY(lyrics->undoCommand()->isVisible());
        QVERIFY(!lyrics->saveCommand()->isEnabled());
        QVERIFY(!lyrics->detailsCommand()->isEnabled());
        lyrics->undoCommand()->trigger();
        QCOMPARE(lyrics->textBox()->toPlainText(), placeholder());
        QVERIFY(!e.editor->isModified());

        // Only the language changes: every file with lyrics gets it, texts stay.
        whenModalShown([](QWidget *modal) {
            auto *dialog = qobject_cast<TagEditorDetailsDialog *>(modal);
            QVERIFY(dialog);
            // Row 1 of the details is the language. The entry is found by its code, so the order
            // of the list does not matter.
            auto *language = qobject_cast<QComboBox *>(dialog->detailRows().at(1)->input);
            language->setCurrentIndex(language->findData(QStringLiteral("deu")));
            dialog->accept();
        });
        lyrics->detailsCommand()->trigger();
        // The box still shows the placeholder at this point, so a language change must be applied
        // without writing that text into the files.
        QVERIFY(e.applyThroughQueue());
        QStringList texts;
        for (AudioFile *file : files.mid(0, 2)) {
            const auto *item =
                dynamic_cast<const LyricsTagItem *>(file->combinedTag()->item(TagItemType::Lyrics, 0));
            QCOMPARE(item->language.iso639_2T, QStringLiteral("deu"));
            texts.append(item->value);
        }
        QCOMPARE(texts, QStringList({"one", "two"}));
        // A language alone must not create lyrics in a file that had none.
        QCOMPARE(itemTexts(files.at(2), TagItemType::Lyrics), QStringList());

        // Blank text in editing state removes the lyrics from every file.
        Editing blank(table, files, TagItemType::Lyrics, TagEditorWidget::SingleValueMode);
        auto *emptied = qobject_cast<LyricsTagEditorWidget *>(blank.editor.get());
        // Nothing is typed after this. Entering the editing state with an empty box is already a
        // change, unlike the undone edit further up, and it means removal.
        emptied->editCommand()->trigger();
        QVERIFY(blank.applyThroughQueue());
        for (AudioFile *file : files)
            QCOMPARE(itemTexts(file, TagItemType::Lyrics), QStringList());
    }

    // Rows of user-defined texts: cells the files differ in stay each file's own; rows are
    // added, edited, removed and moved for every file.
    void keyValueTable()
    {
        EditorTable table;
        AudioFile *a = table.addFile();
        AudioFile *b = table.addFile();
        for (AudioFile *file : {a, b}) {
            // A file added without values has no combined tag, and the items below need one to go
            // into.
            if (!file->combinedTag())
                file->setTag(new AudioTag, TagType::Combined);
        }
        // The first argument is the text and the second the key, the reverse of the table, where
        // column 0 is the key and column 1 the text.
        a->combinedTag()->addItem(new UserDefinedTextTagItem(QStringLiteral("same"), QStringLiteral("KeyA")));
        a->combinedTag()->addItem(
            new UserDefinedTextTagItem(QStringLiteral("second"), QStringLiteral("Two")));
        b->combinedTag()->addItem(new UserDefinedTextTagItem(QStringLiteral("same"), QStringLiteral("KeyB")));
        Editing e(table, {a, b}, TagItemType::UserDefinedText, TagEditorWidget::MultiValueMode);
        auto *editor = qobject_cast<KeyValueStringTagEditorWidget *>(e.editor.get());
        QVERIFY(editor);
        TableEditorWidget *t = editor->tableEditor();
        // The table is as long as the longest list: the first file has two items and the second
        // has one.
        QCOMPARE(t->rowCount(), 2);
        // An invalid value marks a cell the files differ in. In row 0 the keys differ and the text
        // is shared; in row 1 the second file has no item, so both cells differ.
        QVERIFY(!t->value(0, 0).isValid());
        QCOMPARE(t->value(0, 1).toString(), QStringLiteral("same"));
        QVERIFY(!t->value(1, 0).isValid());
        QVERIFY(!t->value(1, 1).isValid());
        QVERIFY(!e.editor->isModified());

        // A text typed in row 0 goes to both, each keeping its key; a key typed in row 1 gives
        // b a new item with that key and an empty text, and a keeps its text.
        t->setValue(0, 1, QStringLiteral("changed"));
        t->setValue(1, 0, QStringLiteral("K2"));
        QVERIFY(e.applyThroughQueue());
        // Gives each item as key=text in stored order, so one comparison checks keys, texts and
        // sequence.
        const auto texts = [](AudioFile *file) {
            QStringList result;
            for (const TagItem *item : file->combinedTag()->items(TagItemType::UserDefinedText)) {
                const auto *text = static_cast<const UserDefinedTextTagItem *>(item);
                result.append(text->description + QLatin1Char('=') + text->value);
            }
            return result;
        };
        QCOMPARE(texts(a), QStringList({"KeyA=changed", "K2=second"}));
        QCOMPARE(texts(b), QStringList({"KeyB=changed", "K2="}));

        // Moving row 1 up reverses both files' items; a blank added row writes nothing.
        Editing moved(table, {a, b}, TagItemType::UserDefinedText, TagEditorWidget::MultiValueMode);
        TableEditorWidget *m =
            qobject_cast<KeyValueStringTagEditorWidget *>(moved.editor.get())->tableEditor();
        QTest::mouseClick(m->addRowButton, Qt::LeftButton);
        QCOMPARE(m->rowCount(), 3);
        // The current cell is set after the row was added, so the move acts on row 1 whatever row
        // was current before.
        m->table->setCurrentCell(1, 0);
        QTest::mouseClick(m->moveUpButton, Qt::LeftButton);
        QVERIFY(moved.applyThroughQueue());
        QCOMPARE(texts(a), QStringList({"K2=second", "KeyA=changed"}));
        QCOMPARE(texts(b), QStringList({"K2=", "KeyB=changed"}));

        // Clearing both cells of a row, or removing it, removes that item from every file.
        Editing removed(table, {a, b}, TagItemType::UserDefinedText, TagEditorWidget::MultiValueMode);
        TableEditorWidget *r =
            qobject_cast<KeyValueStringTagEditorWidget *>(removed.editor.get())->tableEditor();
        // An empty string is a valid value, unlike the invalid one that marks differing cells. It
        // therefore says that the cell is blank in every file, and a row with both cells blank is
        // dropped.
        r->setValue(0, 0, QString());
        r->setValue(0, 1, QString());
        // The blanked row stays in the table until the apply, so the second item is still at row
        // 1.
        r->table->setCurrentCell(1, 0);
        QTest::mouseClick(r->removeRowButton, Qt::LeftButton);
        QVERIFY(removed.applyThroughQueue());
        QCOMPARE(texts(a), QStringList());
        QCOMPARE(texts(b), QStringList());
    }

    void involvedPeople()
    {
        using P = InvolvedPerson;
        EditorTable table;
        AudioFile *a = table.addFile();
        AudioFile *b = table.addFile();
        a->setTag(new AudioTag, TagType::Combined);
        b->setTag(new AudioTag, TagType::Combined);
        // The two kinds are mixed on purpose: the editor splits them into two tables and joins
        // them again when it writes.
        a->combinedTag()->addItem(new InvolvedPeopleListTagItem(
            {P(P::Involvement, "Ann", "producer"), P(P::Musician, "Bob", "bass"),
             P(P::Musician, "Cy", "drums"), P(P::Involvement, "Di", "mixing")}));
        b->combinedTag()->addItem(
            new InvolvedPeopleListTagItem({P(P::Involvement, "Ann", "producer"),
                                           P(P::Musician, "Bob", "bass"), P(P::Musician, "Ed", "piano")}));
        Editing e(table, {a, b}, TagItemType::InvolvedPeopleList, TagEditorWidget::SingleValueMode);
        auto *editor = qobject_cast<InvolvedPeopleListTagEditorWidget *>(e.editor.get());
        QVERIFY(editor);
        TableEditorWidget *musicians = editor->performers();
        TableEditorWidget *others = editor->involvedPeople();
        // Both files have two musicians. The first pair is equal and shown, the second differs in
        // name and role, so both of its cells are invalid.
        QCOMPARE(musicians->rowCount(), 2);
        QCOMPARE(musicians->value(0, 0).toString(), QStringLiteral("Bob"));
        QVERIFY(!musicians->value(1, 0).isValid());
        QVERIFY(!musicians->value(1, 1).isValid());
        // The first file has two people of the other kind and the second file one, so row 1 exists
        // but is missing in the second file and counts as differing.
        QCOMPARE(others->rowCount(), 2);
        QVERIFY(!others->value(1, 0).isValid());

        // Gives each person as kind:name:role, with the kind as a number: 1 for a musician and 0
        // for the others, as the expected lists show.
        const auto people = [](AudioFile *file) {
            QStringList result;
            const auto *item = dynamic_cast<const InvolvedPeopleListTagItem *>(
                file->combinedTag()->item(TagItemType::InvolvedPeopleList, 0));
            if (!item)
                return result;
            for (const P &p : item->people)
                result.append(QStringLiteral("%1:%2:%3").arg(int(p.kind)).arg(p.name, p.role));
            return result;
        };
        // Unchanged: musicians first, each file keeping its own differing records.
        QVERIFY(e.applyThroughQueue());
        QCOMPARE(people(a), QStringList({"1:Bob:bass", "1:Cy:drums", "0:Ann:producer", "0:Di:mixing"}));
        QCOMPARE(people(b), QStringList({"1:Bob:bass", "1:Ed:piano", "0:Ann:producer"}));

        // A typed role in the second file's missing row gives it a record; moving keeps texts;
        // a blank added row is dropped.
        Editing edit(table, {a, b}, TagItemType::InvolvedPeopleList, TagEditorWidget::SingleValueMode);
        auto *second = qobject_cast<InvolvedPeopleListTagEditorWidget *>(edit.editor.get());
        // Only the role is typed, so the name cell still differs. The first file keeps its name
        // beside the new role, and the second gets a record with an empty name, "0::mastering".
        second->involvedPeople()->setValue(1, 1, QStringLiteral("mastering"));
        // Row 1 holds a different musician in each file. Moving it up has to swap the records file
        // by file, even though the table can show neither of them.
        second->performers()->table->setCurrentCell(1, 0);
        QTest::mouseClick(second->performers()->moveUpButton, Qt::LeftButton);
        QTest::mouseClick(second->performers()->addRowButton, Qt::LeftButton);
        QVERIFY(edit.applyThroughQueue());
        QCOMPARE(people(a), QStringList({"1:Cy:drums", "1:Bob:bass", "0:Ann:producer", "0:Di:mastering"}));
        QCOMPARE(people(b), QStringList({"1:Ed:piano", "1:Bob:bass", "0:Ann:producer", "0::mastering"}));

        // Every row removed: the item goes from every file.
        Editing cleared(table, {a, b}, TagItemType::InvolvedPeopleList, TagEditorWidget::SingleValueMode);
        auto *third = qobject_cast<InvolvedPeopleListTagEditorWidget *>(cleared.editor.get());
        // Both tables feed the same item, so both have to be emptied before the item is removed.
        third->performers()->setRowCount(0);
        third->involvedPeople()->setRowCount(0);
        QVERIFY(cleared.applyThroughQueue());
        QCOMPARE(itemTexts(a, TagItemType::InvolvedPeopleList), QStringList());
        QCOMPARE(itemTexts(b, TagItemType::InvolvedPeopleList), QStringList());
    }
};

// Supplies main(). The class with Q_OBJECT is defined in a source file and not in a header, so the
// generated moc code has to be included after it.
QTEST_MAIN(TestFieldEditors)
#include "tst_fieldeditors.moc"
