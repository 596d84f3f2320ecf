/*
 * Collects what to search for from its widgets into a FindReplaceOptions value, builds a query
 * from that and lets the SearchHandler do the finding and replacing. The constructor lays out the
 * widgets; setVisible refills the data type list and measures the message area before the window
 * shows. Changes of the search text, mode, scope or pattern boxes then run updateGui, which
 * settles what is enabled before the base class updates its messages and buttons. The button slots
 * validate again, set a fresh query on the handler and only then start the action, so the search
 * follows the widgets as they stand at the click. Without a handler those slots return at once.
 */
#include "app/dialogs/findreplacedialog.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/dialogs/regexppopup.h"
#include "app/model/modeldatatype.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/audiofileselection.h"
#include "app/search/searchhandler.h"
#include "app/search/searchquery.h"
#include "app/services/iappmainwindow.h"
#include "libgui/icons/icons.h"
#include "libcore/text/counttext.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/log/logmessage.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/edits/contentassistlineedit.h"
#include "libtagging/model/tagitem.h"

namespace {

QString label(quint32 textId)
{
    return upperCaseFirst(textForId(textId));
}

// The layout for the box's contents comes back through the last parameter. The constructor passes
// the same variable for one box after another, so widgets added after a call go into the newest
// box.
QGroupBox *addBoxLayout(QGridLayout *grid, quint32 titleId, int row, int column, int columnSpan,
                        QVBoxLayout **layout)
{
    auto *box = new QGroupBox(label(titleId));
    *layout = new QVBoxLayout(box);
    (*layout)->setAlignment(Qt::AlignTop);
    grid->addWidget(box, row, column, 1, columnSpan);
    return box;
}

// Asks the main window afresh at each call, so a changed selection is seen without any signal.
// With no window or no selection it returns a shared empty one, which lets callers use the result
// without a null check. The reference is meant for immediate use, not for keeping.
const AudioFileSelection &currentSelection()
{
    static const AudioFileSelection none;
    IAppMainWindow *window = IAppMainWindow::instance();
    const AudioFileSelection *selection = window ? window->selection() : nullptr;
    return selection ? *selection : none;
}

} // namespace

// None of the setChecked calls in here reaches updateGui: setChecked emits toggled, while the
// connections use clicked and triggered. updateGui first runs in the last statement, when the
// widgets it reads all exist; keep it there when adding widgets.
FindReplaceDialog::FindReplaceDialog(IAudioFileModel *model, SearchHandler *handler, QWidget *parent,
                                     Qt::WindowFlags flags)
    : CommonDialog(parent, flags),
      m_model(model),
      m_handler(handler)
{
    // A main window as the content, for its tool bar of the two modes.
    auto *content = new QMainWindow(nullptr, Qt::WindowFlags());
    m_content = content;
    // A QMainWindow's default context menu lets the user hide its tool bars, which would take the
    // two modes away.
    content->setContextMenuPolicy(Qt::NoContextMenu);
    setContentWidget(content);
    setOuterMargins(false);
    setSizeFixed(true);
    auto *central = new QWidget;
    auto *grid = new QGridLayout(central);
    content->setCentralWidget(central);

    auto *toolBar = new QToolBar(content);
    toolBar->setIconSize(QSize(defaultIconSize(), defaultIconSize()));
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->setMinimumWidth(400);
    content->addToolBar(toolBar);
    auto *modeGroup = new QActionGroup(this);
    modeGroup->setExclusive(true);
    connect(modeGroup, &QActionGroup::triggered, this, &FindReplaceDialog::onModeToggled);
    findModeAction = new QAction(loadIcon(QStringLiteral("find")), label(FindTextId), this);
    replaceModeAction = new QAction(loadIcon(QStringLiteral("replace")), label(ReplaceTextId), this);
    for (QAction *action : {findModeAction, replaceModeAction}) {
        action->setCheckable(true);
        toolBar->addAction(action);
        modeGroup->addAction(action);
    }
    findModeAction->setChecked(true);
    // A tool bar's buttons take no focus of their own: the modes must be reached by Tab too.
    for (QAction *action : {findModeAction, replaceModeAction}) {
        // TabFocus leaves out focus by click, so switching the mode with the mouse does not take
        // the cursor out of the text being typed.
        if (QWidget *button = toolBar->widgetForAction(action))
            button->setFocusPolicy(Qt::TabFocus);
    }

    // The texts.
    searchGroupBox = new QGroupBox;
    auto *searchGrid = new QGridLayout(searchGroupBox);
    searchGrid->addWidget(new QLabel(label(FindTextId)), 0, 0);
    findEdit = new ContentAssistLineEdit;
    searchGrid->addWidget(findEdit, 0, 1);
    replacementLabel = new QLabel(label(ReplaceTextId));
    searchGrid->addWidget(replacementLabel, 1, 0);
    replacementEdit = new ContentAssistLineEdit;
    searchGrid->addWidget(replacementEdit, 1, 1);
    grid->addWidget(searchGroupBox, 0, 0, 1, 2);
    connect(findEdit, &QLineEdit::textChanged, this, &FindReplaceDialog::updateGui);

    QVBoxLayout *layout = nullptr;
    addBoxLayout(grid, SearchScopeTitleTextId, 1, 0, 1, &layout);
    // The order must follow the scope constants of FindReplaceOptions: updateGui picks buttons by
    // those constants, and options() stores the index of the checked button as the scope.
    for (quint32 textId : {AllFilesScopeTextId, DisplayedFilesScopeTextId, SelectedFilesScopeTextId,
                           SelectedCellsScopeTextId, PreviousScopeTextId}) {
        auto *button = new QRadioButton(label(textId));
        layout->addWidget(button);
        connect(button, &QRadioButton::clicked, this, &FindReplaceDialog::updateGui);
        scopeButtons.append(button);
    }
    scopeButtons.first()->setChecked(true);

    addBoxLayout(grid, DirectionTitleTextId, 1, 1, 1, &layout);
    forwardButton = new QRadioButton(label(ForwardTextId));
    forwardButton->setChecked(true);
    backwardButton = new QRadioButton(label(BackwardTextId));
    layout->addWidget(forwardButton);
    layout->addWidget(backwardButton);

    addBoxLayout(grid, OptionsTitleTextId, 2, 0, 1, &layout);
    matchCaseBox = new QCheckBox(label(MatchCaseTextId));
    wholeWordsBox = new QCheckBox(label(WholeWordsTextId));
    wildcardsBox = new QCheckBox(label(WildcardsTextId));
    regularExpressionBox = new QCheckBox(label(RegularExpressionTextId));
    wrapAroundBox = new QCheckBox(label(WrapAroundTextId));
    wrapAroundBox->setChecked(true);
    for (QCheckBox *box : {matchCaseBox, wholeWordsBox, wildcardsBox, regularExpressionBox, wrapAroundBox})
        layout->addWidget(box);
    // Like the scope buttons, the boxes are connected by clicked rather than toggled, so updateGui
    // can uncheck one of them without calling itself again.
    connect(wildcardsBox, &QCheckBox::clicked, this, &FindReplaceDialog::updateGui);
    connect(regularExpressionBox, &QCheckBox::clicked, this, &FindReplaceDialog::updateGui);

    auto *comparisonBox = new QGroupBox(label(ComparisonTitleTextId));
    auto *comparisonGrid = new QGridLayout(comparisonBox);
    comparisonGrid->setHorizontalSpacing(20);
    // A button's index in comparisonButtons equals its operator, which updateGui relies on when it
    // starts at LessThan. The grid fills downwards in columns of five: operator 4 goes to row 4 of
    // column 0, operator 5 to row 0 of column 1.
    for (int op = 0; op <= ComparisonOperator::GreaterThanOrEqual; ++op) {
        auto *button = new QRadioButton(upperCaseFirst(comparisonOperatorDisplayName(op)));
        comparisonGrid->addWidget(button, op % 5, op / 5);
        button->setChecked(op == 0);
        button->setProperty("comparisonOperator", op);
        comparisonButtons.append(button);
    }
    grid->addWidget(comparisonBox, 2, 1);

    addBoxLayout(grid, DataTypeTitleTextId, 3, 0, 2, &layout);
    dataTypeComboBox = new ExtComboBox;
    layout->addWidget(dataTypeComboBox);
    layout->addStretch();

    auto *buttons = new QGridLayout;
    findButton = new QPushButton(label(FindTextId));
    findAllButton = new QPushButton(label(FindAllButtonTextId));
    replaceButton = new QPushButton(label(ReplaceTextId));
    replaceAllButton = new QPushButton(label(ReplaceAllButtonTextId));
    buttons->addWidget(findButton, 0, 0);
    buttons->addWidget(findAllButton, 0, 1);
    buttons->addWidget(replaceButton, 1, 0);
    buttons->addWidget(replaceAllButton, 1, 1);
    connect(findButton, &QPushButton::clicked, this, &FindReplaceDialog::onFindClicked);
    connect(findAllButton, &QPushButton::clicked, this, &FindReplaceDialog::onFindAllClicked);
    connect(replaceButton, &QPushButton::clicked, this, &FindReplaceDialog::onReplaceClicked);
    connect(replaceAllButton, &QPushButton::clicked, this, &FindReplaceDialog::onReplaceAllClicked);
    // The cancel button leaves the base class's button layout to stand below the four action
    // buttons. The OK button is hidden, as those four take its place; updateDialogButtons passes
    // the accept state on to them.
    buttonLayout->removeWidget(cancelButton);
    buttons->addWidget(cancelButton, 2, 1);
    cancelButton->setText(label(CloseTextId));
    okButton->hide();
    insertButtonLayout(buttons);
    messageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Tab goes as the dialog reads, from the modes at its top down to its buttons; of a
    // group of radio buttons only the chosen one is a stop, the arrows go on within it.
    QList<QWidget *> order{toolBar->widgetForAction(findModeAction), toolBar->widgetForAction(replaceModeAction),
                           findEdit, replacementEdit};
    order += QList<QWidget *>(scopeButtons.cbegin(), scopeButtons.cend());
    order += {forwardButton, backwardButton, matchCaseBox, wholeWordsBox, wildcardsBox, regularExpressionBox,
              wrapAroundBox};
    order += QList<QWidget *>(comparisonButtons.cbegin(), comparisonButtons.cend());
    order += {dataTypeComboBox, findButton, findAllButton, replaceButton, replaceAllButton, cancelButton};
    // widgetForAction may give null. A null left in the list would break the chain, as neither of
    // the two pairs containing it could be linked.
    order.removeAll(nullptr);
    // The pairs are linked from front to back, since setTabOrder puts its second widget right
    // after the first and a later call may move what an earlier one placed.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    updateGui();
}

FindReplaceDialog::~FindReplaceDialog() = default;

// Checking the action from code does not emit triggered, so onModeToggled is not called; the mode
// flag and the refresh have to be handled here.
void FindReplaceDialog::setFindMode(bool findOnly)
{
    m_findMode = findOnly;
    (findOnly ? findModeAction : replaceModeAction)->setChecked(true);
    updateGui();
}

void FindReplaceDialog::onModeToggled()
{
    if (findModeAction->isChecked())
        m_findMode = true;
    else if (replaceModeAction->isChecked())
        m_findMode = false;
    updateGui();
}

// Runs at each updateGui, thus at each letter typed. Comparing the box with the presence of a
// popup makes repeated calls do nothing, so a popup in use is not replaced.
void FindReplaceDialog::updateRegExpPopup()
{
    // A fresh popup each time the box is checked again.
    if (regularExpressionBox->isChecked() && !findEdit->contentAssistPopup())
        findEdit->setContentAssistPopup(new RegExpPopup);
    else if (!regularExpressionBox->isChecked() && findEdit->contentAssistPopup())
        findEdit->setContentAssistPopup(nullptr);
}

// Puts sample messages into the label to measure them, so it has to run before the updateGui call
// in setVisible, which applies the measured height and refreshes the dialog.
void FindReplaceDialog::reserveMessageRoom()
{
    // The tallest messages: the expression's hint with its error.
    const QString error =
        label(InvalidRegularExpressionTextId).arg(QStringLiteral("missing closing parenthesis"));
    showMessages({ValidationMessage(LogLevel::Info, label(RegularExpressionInfoTextId)),
                  ValidationMessage(LogLevel::Error, error)});
    // The label gets only the width between the margins: with a width of 420 and margins of 10 on
    // both sides, the text wraps at 400.
    const QMargins margins = bottomLayout->contentsMargins();
    const int width =
        qMax(m_content->sizeHint().width(), sizeHint().width()) - margins.left() - margins.right();
    // The room only grows, so showing the dialog again does not make the area smaller. A
    // heightForWidth of -1, meaning no such height, also leaves the earlier value.
    m_messageRoom = qMax(m_messageRoom, messageLabel->heightForWidth(width));
}

// The order matters: scopes first, then the pattern boxes, then what depends on them, and the base
// class's update last, so that it meets the final states. Title and icon come from the mode's
// action and so match the tool bar.
void FindReplaceDialog::updateGui()
{
    const QAction *modeAction = m_findMode ? findModeAction : replaceModeAction;
    setWindowTitle(modeAction->text());
    setWindowIcon(modeAction->icon());
    searchGroupBox->setTitle(label(m_findMode ? FindTextId : ReplaceTextId));

    replacementLabel->setVisible(!m_findMode);
    replacementEdit->setVisible(!m_findMode);

    const bool hasSelection = !currentSelection().isEmpty();
    scopeButtons.at(FindReplaceOptions::SelectedFiles)->setEnabled(hasSelection);
    scopeButtons.at(FindReplaceOptions::SelectedCells)->setEnabled(hasSelection);
    scopeButtons.at(FindReplaceOptions::PreviousScope)->setEnabled(m_handler && m_handler->query());
    // A scope that has just become unavailable must not stay chosen. If the selection is empty
    // while the selected files scope is checked, the choice falls back to all files, the first
    // button, which is not disabled here.
    for (QRadioButton *button : std::as_const(scopeButtons)) {
        if (button->isChecked() && !button->isEnabled())
            scopeButtons.first()->setChecked(true);
    }

    // The box just clicked wins.
    if (wildcardsBox->isChecked() && regularExpressionBox->isChecked()) {
        // sender() is the regular expression box only when its click led here. For another sender,
        // or a direct call with none, the wildcards win.
        if (sender() == regularExpressionBox)
            wildcardsBox->setChecked(false);
        else
            regularExpressionBox->setChecked(false);
    }
    // After the boxes settle, so that unchecking by the other box drops the popup too.
    updateRegExpPopup();
    // Whole words and the ordering comparisons apply to plain text only. The whole words box keeps
    // its check mark while disabled, so the choice returns with plain text; options() ignores it
    // until then.
    const bool plain = !wildcardsBox->isChecked() && !regularExpressionBox->isChecked();
    wholeWordsBox->setEnabled(plain);
    bool fallBack = false;
    for (int op = ComparisonOperator::LessThan; op < comparisonButtons.size(); ++op) {
        QRadioButton *button = comparisonButtons.at(op);
        button->setEnabled(plain);
        fallBack = fallBack || (button->isChecked() && !plain);
    }
    // Unlike the whole words mark, a disabled comparison is given up: choosing LessThan and then
    // checking wildcards selects the first operator, and unchecking wildcards does not bring
    // LessThan back.
    if (fallBack)
        comparisonButtons.first()->setChecked(true);

    dataTypeComboBox->setEnabled(!scopeButtons.at(FindReplaceOptions::SelectedCells)->isChecked()
                                 && !scopeButtons.at(FindReplaceOptions::PreviousScope)->isChecked());

    updateDialogGui();
    // The message area keeps its room while messages come and go (the hint goes with the
    // first letter typed), so that the buttons below stay where the user aims.
    messageLabel->setMinimumHeight(m_messageRoom);
    // A hidden label takes no room in a layout, so the minimum height works only if the label
    // stays visible, even without text.
    messageLabel->setVisible(true);
}

void FindReplaceDialog::updateDialogButtons()
{
    // The base class goes first, and acceptEnabled is read after it. Return then triggers the
    // default button: find in find mode, replace in replace mode.
    CommonDialog::updateDialogButtons();
    const bool valid = acceptEnabled;
    findButton->setDefault(m_findMode);
    findButton->setEnabled(valid);
    findAllButton->setEnabled(valid);
    replaceButton->setDefault(!m_findMode);
    replaceButton->setVisible(!m_findMode);
    replaceButton->setEnabled(valid);
    replaceAllButton->setVisible(!m_findMode);
    replaceAllButton->setEnabled(valid);
}

ValidationResult FindReplaceDialog::validate()
{
    return options().validate();
}

// The preparation comes before the base call, so the window appears with its list, message room
// and states already settled. The list is rebuilt at each showing, which also drops an earlier
// data type choice.
void FindReplaceDialog::setVisible(bool visible)
{
    if (visible) {
        m_offeredDataTypes.clear();
        if (m_model) {
            for (const ModelDataType &type : m_model->dataTypes()) {
                // Types that are not tag items are all offered, tag items only when they hold
                // text.
                if (!type.isTagItem() || TagItem::isTextualType(type.id))
                    m_offeredDataTypes.append(type);
            }
        }
        dataTypeComboBox->clear();
        // The item data is an index into m_offeredDataTypes, with -1 for no restriction. List and
        // combo box must therefore be refilled together, as here.
        dataTypeComboBox->addItem(label(AllDataTypesTextId), -1);
        for (int j = 0; j < m_offeredDataTypes.size(); ++j)
            dataTypeComboBox->addItem(upperCaseFirst(dataTypeDisplayName(m_offeredDataTypes.at(j))), j);
        reserveMessageRoom();
        updateGui();
        findEdit->setFocus(Qt::OtherFocusReason);
    }
    CommonDialog::setVisible(visible);
}

// A snapshot of the widgets, built anew at each call; validation and query building both go
// through it, so they judge the same input.
FindReplaceOptions FindReplaceDialog::options() const
{
    FindReplaceOptions options;
    options.findText = findEdit->text();
    options.replaces = !m_findMode;
    options.replacementText = replacementEdit->text();
    for (int i = 0; i < scopeButtons.size(); ++i) {
        if (scopeButtons.at(i)->isChecked())
            options.scope = i;
    }
    const int j = dataTypeComboBox->currentData(Qt::UserRole).toInt();
    // The test of currentIndex is needed because without a current item the data is invalid and
    // toInt() gives 0, which would pass for the first offered type. With -1, all data types, the
    // list of types stays as FindReplaceOptions sets it.
    if (dataTypeComboBox->currentIndex() >= 0 && j >= 0 && j < m_offeredDataTypes.size())
        options.dataTypes = {m_offeredDataTypes.at(j)};
    options.matchCase = matchCaseBox->isChecked();
    // A mark on the disabled box does not count: whole words checked together with wildcards gives
    // false.
    options.wholeWords = wholeWordsBox->isEnabled() && wholeWordsBox->isChecked();
    options.wildcards = wildcardsBox->isChecked();
    options.regularExpression = regularExpressionBox->isChecked();
    options.wrapAround = wrapAroundBox->isChecked();
    for (QRadioButton *button : comparisonButtons) {
        if (button->isChecked()) {
            options.comparisonOperator = button->property("comparisonOperator").toInt();
            break;
        }
    }
    return options;
}

SearchQuery *FindReplaceDialog::buildQuery(QObject *parent) const
{
    return options().buildQuery(m_model, currentSelection(), m_handler ? m_handler->query() : nullptr,
                                parent);
}

void FindReplaceDialog::applyQuery()
{
    if (!m_handler)
        return;
    QObject owner;
    // buildQuery reads the handler's present query, the base for the previous scope, before
    // setQuery replaces it. The local object is the new query's parent, so whatever is still its
    // child on return is deleted with it.
    m_handler->setQuery(buildQuery(&owner));
}

void FindReplaceDialog::keepPreviousScope()
{
    // Finding moves the table selection: the next search keeps the files selected now.
    if (scopeButtons.at(FindReplaceOptions::SelectedFiles)->isChecked()
        || scopeButtons.at(FindReplaceOptions::SelectedCells)->isChecked())
        scopeButtons.at(FindReplaceOptions::PreviousScope)->setChecked(true);
}

void FindReplaceDialog::onFindClicked()
{
    stepThroughMatches(false);
}

void FindReplaceDialog::onReplaceClicked()
{
    stepThroughMatches(true);
}

// Finds or replaces one match in the chosen direction. The validation is repeated here because the
// slot can be reached without relying on the buttons' enabled state.
void FindReplaceDialog::stepThroughMatches(bool replace)
{
    if (!m_handler || !options().validate().valid)
        return;
    try {
        // The query has to be built before keepPreviousScope switches the radio button. The other
        // way round, a search in the selected files would be built on the query before it instead
        // of on the selection. updateGui follows, so that the previous scope button is enabled by
        // the handler's new query.
        applyQuery();
        keepPreviousScope();
        updateGui();
        const bool forward = forwardButton->isChecked();
        if (replace)
            forward ? m_handler->replaceNext() : m_handler->replacePrevious();
        else
            forward ? m_handler->findNext() : m_handler->findPrevious();
    } catch (const Exception &) {
        // Logged where it was raised.
    }
}

void FindReplaceDialog::onFindAllClicked()
{
    if (!m_handler || !options().validate().valid)
        return;
    try {
        applyQuery();
        m_handler->findAll();
        if (IAppMainWindow *window = IAppMainWindow::instance())
            window->showFindReplaceDock();
        // The count picks the wording: countTextId gets one text for a single cell and one for
        // other counts.
        Logger::logToAll(
            LogMessage(countTextId(m_handler->resultCount(), FoundCellsOneLogId, FoundCellsLogId),
                       LogLevel::Info, {m_handler->resultCount(), m_handler->findText()}));
    } catch (const Exception &) {
    }
    // Outside the try block, so the dialog closes after a failed search as well. Only the early
    // return above leaves it open.
    reject();
}

void FindReplaceDialog::onReplaceAllClicked()
{
    if (!m_handler || !options().validate().valid)
        return;
    try {
        applyQuery();
        // Both texts are read before the replacing starts, so the log entry and the result box
        // name what this run was started with.
        const QString findText = m_handler->findText();
        const QString replacement = m_handler->replacementText();
        const int count = m_handler->replaceAll();
        updateGui();
        Logger::logToAll(LogMessage(countTextId(count, ReplacedCellsOneLogId, ReplacedCellsLogId),
                                    LogLevel::Info, {count, findText, replacement}));
        // The three values go into one arg call, which fills the places in a single pass. With
        // chained calls, a search text such as "%3" would itself be taken for a place and be
        // overwritten by the replacement.
        if (IAppMainWindow *window = IAppMainWindow::instance())
            window->showInformation(
                label(countTextId(count, ReplacedCellsMessageOneTextId, ReplacedCellsMessageTextId))
                    .arg(QString::number(count), findText, replacement));
    } catch (const Exception &) {
    }
    // The dialog stays open: the keyboard comes back to it after the result box, wherever
    // the window system would hand it (Escape closes the dialog, Return repeats).
    if (isVisible())
        activateWindow();
}
