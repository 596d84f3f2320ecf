/*
 * Puts widgets into chosen states, such as empty, filled, disabled or faulty, and writes a picture
 * of each as a PNG file. The render functions share one Gallery, which holds the target folder,
 * the count of pictures written and the list of failures. They build a widget, fill it and pass it
 * to save(), which deletes it, or to snap() when it is needed again or belongs to something else.
 * A failed picture is noted and the run goes on. Pages that need the application's texts, icons
 * and tag types call mountApplicationPackages() first, which does its work once per process.
 */
#include "tools/gallery/gallerypages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QVBoxLayout>
#include <QListView>
#include <QStandardItemModel>
#include <QRadioButton>
#include <QTest>

#include "libgui/icons/icons.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/text/resourcepackage.h"
#include "libcore/text/textcatalogue.h"
#include "libtagging/model/tagitem.h"
#include "libgui/buttons/wordwrappedbutton.h"
#include "libgui/combos/extcombobox.h"
#include "libcore/progress/linearprogressobject.h"
#include "libgui/dialogs/commondialog.h"
#include "libgui/numbers/bytesizeeditor.h"
#include "libgui/numbers/sliderselector.h"
#include "libgui/progress/progressdialog.h"
#include "libgui/edits/contentassistlineedit.h"
#include "libgui/edits/contenttiplabel.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/tables/tableeditorwidget.h"

// Leaves the widget alive, so that one widget can be pictured in several states; deleting it stays
// with the caller. Each call either adds one to the written count or appends one failure. An
// existing picture of the same name is replaced.
void Gallery::snap(const QString &name, QWidget *widget)
{
    if (!widget->isVisible())
        widget->show();
    // Pending show, layout and paint events are handled first, then short timers get 20 ms to
    // fire. Without this the picture could catch a widget that has not been laid out yet.
    QApplication::processEvents();
    QTest::qWait(20);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    // grab() paints the widget itself instead of copying the screen, so windows lying over it
    // don't matter.
    const QPixmap picture = widget->grab();
    if (picture.isNull() || !picture.save(path))
        failures.append(QStringLiteral("cannot render %1").arg(name));
    else
        ++written;
}

// Takes ownership: the widget must be on the heap and must not be used afterwards. It is deleted
// at once, not later by the event loop, so loggers and progress objects on the caller's stack
// outlive the widget that points to them.
void Gallery::save(const QString &name, QWidget *widget)
{
    snap(name, widget);
    delete widget;
}

namespace {

// A page with one line of input that must not be empty.
class NamePage : public CommonDialogLayoutPage
{
public:
    NamePage()
    {
        edit = new QLineEdit();
        addSection(edit, QStringLiteral("Library name"),
                   QStringLiteral("The name under which the library appears in menus."));
        auto *option = new QCheckBox(QStringLiteral("Keep the folder structure of the added files"));
        addSection(option, QStringLiteral("Options"), QString());
        // Each change of the text has the dialog brought up to date. GalleryDialog sets its text
        // before it hands over the page, so for a text that isn't empty this already runs while
        // the page is outside a dialog.
        connect(edit, &QLineEdit::textChanged, this, &CommonDialogPage::updateDialogGui);
    }

    // Collects all messages instead of stopping at the first. Only a name that is empty after
    // trimming clears the valid flag. "Rock" gives just the info, an empty name the error and the
    // info, and "Rock/Classic" the warning and the info while still being accepted.
    ValidationResult validate() override
    {
        ValidationResult result;
        if (edit->text().trimmed().isEmpty()) {
            result.valid = false;
            result.messages.append({Error, QStringLiteral("Enter a name for the library.")});
        }
        if (edit->text().contains(QLatin1Char('/')))
            result.messages.append({Warning, QStringLiteral("Slashes make sub-folders.")});
        result.messages.append({Info, QStringLiteral("See <a href='other'>the other page</a>.")});
        return result;
    }

    QLineEdit *edit;
};

class GalleryDialog : public CommonDialog
{
public:
    // The text decides which messages the page reports, so each validation state is chosen through
    // this one argument. Side widget and wizard buttons are added by separate calls before the
    // picture is taken.
    explicit GalleryDialog(const QString &text)
    {
        setWindowTitle(QStringLiteral("Library"));
        page = new NamePage();
        page->edit->setText(text);
        setPages({page});
        setCurrentPage(page);
    }

    void withSideWidget()
    {
        auto *side = new QLabel(QStringLiteral("<b>Pages</b><br>General<br>Folders"));
        // A label centres its text vertically by default; aligned to the top, the list of pages
        // starts level with the page beside it.
        side->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        setSideWidget(side);
    }

    void withWizardButtons()
    {
        backButton->show();
        nextButton->show();
        // Back is visible but disabled, as on the first step of a wizard.
        backButton->setEnabled(false);
    }

    NamePage *page;
};

void renderDialogs(Gallery &gallery)
{
    gallery.save(QStringLiteral("commondialog-valid"), new GalleryDialog(QStringLiteral("Rock")));
    gallery.save(QStringLiteral("commondialog-error"), new GalleryDialog(QString()));
    auto *warning = new GalleryDialog(QStringLiteral("Rock/Classic"));
    warning->withSideWidget();
    warning->withWizardButtons();
    gallery.save(QStringLiteral("commondialog-warning-side-wizard"), warning);
    auto *disabled = new GalleryDialog(QStringLiteral("Jazz"));
    // Only the page is disabled, not the whole dialog, so the picture shows greyed input inside a
    // frame that is still enabled.
    disabled->page->setEnabled(false);
    gallery.save(QStringLiteral("commondialog-disabled"), disabled);
}

// Gives a new editor without a parent on each call, so that every picture starts from the same two
// columns and save() can delete it.
TableEditorWidget *peopleEditor()
{
    auto *editor = new TableEditorWidget();
    editor->setColumns({QStringLiteral("Involvement"), QStringLiteral("Person")});
    return editor;
}

void renderTables(Gallery &gallery)
{
    gallery.save(QStringLiteral("tableeditor-empty"), peopleEditor());
    auto *filled = peopleEditor();
    const QStringList rows = {QStringLiteral("Producer"), QStringLiteral("Mix"), QStringLiteral("Mastering")};
    filled->setRowCount(int(rows.size()));
    // Row 1 gets no person, so the picture has a half-filled row: "Producer" with "Person 1",
    // "Mix" with nothing, "Mastering" with "Person 3".
    for (int r = 0; r < rows.size(); ++r) {
        filled->setValue(r, 0, rows.at(r));
        if (r != 1)
            filled->setValue(r, 1, QStringLiteral("Person %1").arg(r + 1));
    }
    // The widths are taken from the cell contents, so this has to follow the filling.
    filled->resizeColumnsToContents();
    filled->table->setCurrentCell(1, 0);
    gallery.save(QStringLiteral("tableeditor-filled"), filled);
    auto *disabled = peopleEditor();
    disabled->setRowCount(1);
    disabled->setValue(0, 0, QStringLiteral("Producer"));
    disabled->setEnabled(false);
    gallery.save(QStringLiteral("tableeditor-disabled"), disabled);
}

// The time is counted from a fixed base instead of the clock, so that the pictures stay the same
// from run to run. Second 2 gives 1767225600000 + 2000 + 7 = 1767225602007. The LL suffix keeps
// the sum in 64 bits.
LogMessage galleryMessage(LogLevel level, const QString &text, int second)
{
    LogMessage m(text, level);
    m.time = 1767225600000LL + second * 1000LL + 7;
    return m;
}

// Logs one info, one warning and two errors, a second apart. The messages are passed to this
// logger directly, so they arrive although it is not registered.
void fillLogger(BufferedLogger &logger)
{
    logger.setRegistered(false);
    logger.log(galleryMessage(Info, QStringLiteral("Saving 3 files."), 0));
    logger.log(
        galleryMessage(Warning, QStringLiteral("The tag of \"02 Blue.mp3\" was shortened to fit."), 1));
    logger.log(galleryMessage(
        Error, QStringLiteral("Cannot write \"03 Green.flac\": the file is write-protected."), 2));
    logger.log(galleryMessage(Error, QStringLiteral("Cannot write \"04 Red.ogg\": the disk is full."), 3));
}

// The widgets get pointers to loggers on this function's stack, which works because each widget is
// deleted by save() before the function ends. The empty logger serves three pictures and must stay
// without messages.
void renderLogViews(Gallery &gallery)
{
    BufferedLogger empty;
    empty.setRegistered(false);
    gallery.save(QStringLiteral("logtable-empty"), new LogTableWidget(&empty));
    BufferedLogger logger;
    fillLogger(logger);
    auto *table = new LogTableWidget(&logger);
    // The info level is asked for explicitly, so that the first of the four messages is in the
    // table too.
    table->setLevelShown(Info, true);
    gallery.save(QStringLiteral("logtable-filled"), table);

    gallery.save(QStringLiteral("logmessagewidget-empty"), new LogMessageWidget(&empty));
    auto *widget = new LogMessageWidget(&logger);
    widget->setTableShown(true);
    gallery.save(QStringLiteral("logmessagewidget-details"), widget);

    gallery.save(QStringLiteral("logmessagedialog-empty"), new LogMessageDialog(&empty));
    auto *dialog = new LogMessageDialog(&logger);
    // Taken with snap() because the same dialog is pictured once more after its details are
    // opened.
    gallery.snap(QStringLiteral("logmessagedialog-folded"), dialog);
    // Sends the label's own signal, as a click on its link would, so the details open through the
    // dialog's normal handling.
    Q_EMIT dialog->textLabel->linkActivated(QStringLiteral("."));
    gallery.save(QStringLiteral("logmessagedialog-details"), dialog);

    BufferedLogger longPath;
    longPath.setRegistered(false);
    // The file name is 300 letters without a space or hyphen, which offers no natural place to
    // break the line.
    longPath.log(galleryMessage(Error,
                                QStringLiteral("Cannot rename /home/user/Music/Incoming/%1.mp3: the name is too long.")
                                    .arg(QString(300, QLatin1Char('x'))),
                                4));
    gallery.save(QStringLiteral("logmessagedialog-long-path"), new LogMessageDialog(&longPath));

    auto *hint = new DidYouKnowDialog();
    hint->setText(QStringLiteral("You can add the saved files to a music library with <b>Add to library</b> "
                                 "in the file menu."));
    gallery.save(QStringLiteral("didyouknow"), hint);
}

// A popup of tag-script words under a heading, each with a description.
class WordPopup : public QListView, public IContentAssistPopup
{
public:
    // Row 0 is the heading and rows 1 to 3 are the words. Each word is also stored under
    // Qt::UserRole, the role that completionRole() names; the heading has no such data and so
    // offers nothing to insert.
    WordPopup()
    {
        auto *heading = new QStandardItem(QStringLiteral("Fields"));
        // Enabled but not selectable, so the heading looks normal and can't be picked as a
        // completion.
        heading->setFlags(Qt::ItemIsEnabled);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        model.appendRow(heading);
        for (const QString &word :
             {QStringLiteral("%artist%"), QStringLiteral("%album%"), QStringLiteral("%title%")}) {
            auto *item = new QStandardItem(word);
            item->setData(word, Qt::UserRole);
            // Cuts the percent signs off both ends: "%artist%" becomes "artist%" and then
            // "artist".
            item->setToolTip(
                QStringLiteral("The <b>%1</b> field of the file's tag.").arg(word.mid(1).chopped(1)));
            model.appendRow(item);
        }
        setModel(&model);
    }

    QAbstractItemView *contentAssistView() override { return this; }
    int completionRole() override { return Qt::UserRole; }
    // The list is fixed, so typed text and cursor position change nothing. In line with that, the
    // two methods below report an empty range at the start: no typed characters are to be
    // replaced.
    void updateContentAssist(const QString &, int) override { }
    int replaceStart() override { return 0; }
    int replaceLength() override { return 0; }

    // Within this class the name hides the model() method of the view, so popup->model is the item
    // model itself.
    QStandardItemModel model;
};

void renderLineEdits(Gallery &gallery)
{
    // All three edits get the same hint, also those with text, so the pictures show that a text
    // takes its place.
    auto lineEdit = [](const QString &text, bool enabled) {
        auto *edit = new ExtLineEdit(text);
        edit->setInactiveText(QStringLiteral("Artist of the album"));
        edit->setEnabled(enabled);
        edit->setMinimumWidth(240);
        return edit;
    };
    // The hint shows only without focus.
    auto *hinted = lineEdit(QString(), true);
    // A window can give the focus to its input field when it is shown, which would remove the hint
    // from the picture.
    hinted->setFocusPolicy(Qt::NoFocus);
    gallery.save(QStringLiteral("extlineedit-empty-hint"), hinted);
    gallery.save(QStringLiteral("extlineedit-filled"), lineEdit(QStringLiteral("The Beatles"), true));
    gallery.save(QStringLiteral("extlineedit-disabled"), lineEdit(QStringLiteral("The Beatles"), false));

    auto *assist = new ContentAssistLineEdit(QStringLiteral("%artist% - "));
    assist->setMinimumWidth(240);
    auto *popup = new WordPopup();
    assist->setContentAssistPopup(popup);
    gallery.snap(QStringLiteral("contentassist-edit"), assist);
    // Moves the cursor behind all 11 characters of "%artist% - " before the completion is opened,
    // as if the user had just typed them.
    assist->setCursorPosition(int(assist->text().size()));
    assist->showContentAssist();
    // Row 2 is "%album%", since the heading takes row 0. Making it current comes before the
    // picture of the tip, which describes an entry.
    popup->setCurrentIndex(popup->model.index(2, 0));
    gallery.snap(QStringLiteral("contentassist-popup"), popup);
    // The tip label is a shared instance, so it is only snapped; save() would delete it for all
    // later users.
    gallery.snap(QStringLiteral("contenttip"), ContentTipLabel::instance());
    ContentTipLabel::hideTip();
    delete assist;
}

// A plain form around a widget, as the widget stands in a dialog.
QWidget *inForm(QWidget *widget)
{
    // The layout makes the widget a child of the form, so deleting the form in save() deletes
    // both.
    auto *form = new QWidget();
    (new QVBoxLayout(form))->addWidget(widget);
    return form;
}

void renderCombos(Gallery &gallery)
{
    gallery.save(QStringLiteral("extcombobox-empty"), inForm(new ExtComboBox()));
    auto *filled = new ExtComboBox();
    filled->addItems({QStringLiteral("ID3v2.3"), QStringLiteral("ID3v2.4"), QStringLiteral("APE")});
    gallery.save(QStringLiteral("extcombobox-filled"), inForm(filled));
    auto *disabled = new ExtComboBox();
    disabled->addItem(QStringLiteral("ID3v2.4"));
    disabled->setEnabled(false);
    gallery.save(QStringLiteral("extcombobox-disabled"), inForm(disabled));

    auto *language = new LanguageComboBox();
    // The entry is found by its visible text. If there is none, findText gives -1 and the box is
    // pictured without a selection instead of failing.
    language->setCurrentIndex(language->findText(QStringLiteral("German")));
    gallery.save(QStringLiteral("languagecombobox"), inForm(language));
    auto *country = new CountryComboBox();
    country->setCurrentIndex(-1);
    gallery.save(QStringLiteral("countrycombobox-empty"), inForm(country));
    auto *script = new ScriptComboBox();
    script->setCurrentIndex(script->findText(QStringLiteral("Latin")));
    gallery.save(QStringLiteral("scriptcombobox"), inForm(script));
    auto *locale = new LocaleComboBox();
    // Found by the stored code, not the label, so it doesn't depend on how the locale's name is
    // worded.
    locale->setCurrentIndex(locale->findData(QStringLiteral("en-GB")));
    locale->setEnabled(false);
    gallery.save(QStringLiteral("localecombobox-disabled"), inForm(locale));
    auto *popup = new ExtComboBox();
    popup->addItems({QStringLiteral("ID3v2.3"), QStringLiteral("ID3v2.4"), QStringLiteral("APE")});
    popup->show();
    popup->showPopupInstantly();
    // The open list sits in a window of its own that belongs to the combo box. It is therefore
    // snapped, not saved, and goes away with the combo box.
    gallery.snap(QStringLiteral("extcombobox-popup"), popup->view()->window());
    popup->hidePopup();
    delete popup;
}

void renderButtons(Gallery &gallery)
{
    auto *form = new QWidget();
    auto *layout = new QVBoxLayout(form);
    const QString long1 =
        QStringLiteral("Write ID3v2.3 tags instead of ID3v2.4 tags, so that older players read them");
    auto *check = new ExtCheckBox(long1);
    check->setWordWrap(true);
    check->setChecked(true);
    auto *radio1 =
        new ExtRadioButton(QStringLiteral("Keep the files where they are and only change their tags"));
    radio1->setWordWrap(true);
    radio1->setChecked(true);
    auto *radio2 =
        new ExtRadioButton(QStringLiteral("Move the files into the library folder named by the pattern"));
    radio2->setWordWrap(true);
    auto *off = new ExtCheckBox(QStringLiteral("A disabled option with a text long enough to wrap"));
    off->setWordWrap(true);
    off->setEnabled(false);
    // The casts give the list one common element type; a loop over mixed pointer types would not
    // compile.
    for (QWidget *w : {static_cast<QWidget *>(check), static_cast<QWidget *>(radio1),
                       static_cast<QWidget *>(radio2), static_cast<QWidget *>(off)})
        layout->addWidget(w);
    form->resize(260, form->sizeHint().height());
    gallery.snap(QStringLiteral("wordwrappedbuttons-narrow"), form);
    // After the first picture has laid out the form, the height is chosen to fit texts wrapped at
    // 260 pixels. heightForWidth gives -1 when there is no such relation, and then 260 is used.
    // The second picture has the same name and replaces the first, though both count as written.
    form->resize(260, form->heightForWidth(260) > 0 ? form->heightForWidth(260) : 260);
    gallery.snap(QStringLiteral("wordwrappedbuttons-narrow"), form);
    delete form;
}

void renderProgress(Gallery &gallery)
{
    LinearProgressObject progress;
    progress.setMaximum(250);
    progress.setStatusText(QStringLiteral("Reading \"%1\""));
    progress.setStatusArguments(
        {QStringLiteral("/home/user/Music/Various Artists/Summer Hits/07 Sunshine.mp3")});
    // 97 of 250 puts the bar at 38.8 percent. The path takes the place of %1 in the status text.
    progress.setValue(97);
    auto *dialog = new ProgressDialog(&progress);
    QTest::qWait(150); // it shows itself after 100 ms
    gallery.save(QStringLiteral("progressdialog-bar"), dialog);

    LinearProgressObject search;
    search.setStatusText(QStringLiteral("Searching \"%1\""));
    search.setStatusArguments({QStringLiteral("/home/user/Music/Jazz")});
    auto *searching = new ProgressDialog(&search);
    // Hidden before the wait, so the dialog already lacks its bar when it shows itself. This
    // search has neither maximum nor value set.
    searching->progressBar->hide();
    QTest::qWait(150);
    gallery.save(QStringLiteral("progressdialog-status-only"), searching);
}

void renderNumbers(Gallery &gallery)
{
    auto *empty = new ExtSpinBox();
    empty->setRange(0, 9999);
    // The value is still 0, the minimum of the range, and this setting makes the box show it as
    // empty.
    empty->setEmptyForMinimum(true);
    gallery.save(QStringLiteral("extspinbox-empty"), inForm(empty));
    auto *filled = new ExtSpinBox();
    // The range has to come before the value: a spin box starts with a maximum of 99 and would cut
    // 2024 down to it.
    filled->setRange(0, 9999);
    filled->setValue(2024);
    gallery.save(QStringLiteral("extspinbox-filled"), inForm(filled));
    auto *disabled = new ExtSpinBox();
    disabled->setValue(12);
    disabled->setEnabled(false);
    gallery.save(QStringLiteral("extspinbox-disabled"), inForm(disabled));

    auto *bytes = new ByteSizeEditor();
    bytes->setValue(3 * 1048576);
    gallery.save(QStringLiteral("bytesizeeditor-mib"), inForm(bytes));
    auto *odd = new ByteSizeEditor();
    // An odd number of bytes can't be a whole number of a larger unit, unlike the 3 * 1048576
    // above, which is exactly 3 MiB, or the 65536 below, which is 64 KiB.
    odd->setValue(2147483647);
    gallery.save(QStringLiteral("bytesizeeditor-bytes"), inForm(odd));
    auto *off = new ByteSizeEditor();
    off->setValue(65536);
    off->setEnabled(false);
    gallery.save(QStringLiteral("bytesizeeditor-disabled"), inForm(off));

    auto *quality = new SliderSelector();
    quality->setLabels(QStringLiteral("Smallest file"), QStringLiteral("Best quality"));
    quality->setValue(85);
    gallery.save(QStringLiteral("sliderselector-labels"), inForm(quality));
    auto *plainSlider = new SliderSelector();
    // Only one end gets a label, which shows the layout with the other side left empty.
    plainSlider->setLabels(QString(), QStringLiteral("Best quality"));
    plainSlider->setEnabled(false);
    gallery.save(QStringLiteral("sliderselector-disabled"), inForm(plainSlider));
}

} // namespace

// The pages run in turn on one gallery. The language and icon folders set by
// mountApplicationPackages() stay in force for the rest of the process, so moving a page ahead of
// or behind the first one that mounts can change its texts and icons.
void renderGalleryPages(Gallery &gallery)
{
    renderDialogs(gallery);
    renderTables(gallery);
    renderLogViews(gallery);
    renderLineEdits(gallery);
    renderCombos(gallery);
    renderButtons(gallery);
    renderProgress(gallery);
    renderNumbers(gallery);
    renderCommandsAndSettings(gallery);
    renderTagEditors(gallery);
    renderArtwork(gallery);
    renderNaming(gallery);
    renderTextDialogs(gallery);
    renderDbTagger(gallery);
    renderPreviews(gallery);
    renderFieldEditors(gallery);
    renderStartup(gallery);
    renderLibraryUi(gallery);
    renderSettings(gallery);
    renderReports(gallery);
}

// Returns true at once when an earlier call succeeded. After a failure the flag stays false, so
// the next page tries again and adds a failure of its own, with its text for what it could not
// draw.
bool mountApplicationPackages(Gallery &gallery, const QString &what)
{
    // Mounting a package twice would load its text table twice.
    static bool mounted = false;
    if (mounted)
        return true;
    try {
        registerResourceFiles({QStringLiteral("libtagging.rcc")});
        registerResourceFile(QStringLiteral("melotaxonic.rcc"), QStringLiteral(":/app"));
        // A fixed language keeps the pictures independent of the system's settings. It is applied
        // after the packages are registered, since the texts come from them.
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        TextCatalogue::applyLanguage(english, english);
    } catch (const Exception &) {
        gallery.failures.append(
            QStringLiteral("cannot mount the application's packages for the %1").arg(what));
        return false;
    }
    registerTagItemTypes();
    // The list of icon folders is shared by the whole process, so the folder is added only if it
    // isn't there yet.
    if (!iconRootDirectories().contains(QStringLiteral(":/app/icons")))
        iconRootDirectories().append(QStringLiteral(":/app/icons"));
    // Set last, so that only a complete run counts as mounted.
    mounted = true;
    return true;
}
