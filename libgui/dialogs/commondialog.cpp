/*
 * Keeps a stack of pages in a bounded scroll area, with the messages and the OK button following
 * the pages' validity. Registering a page, and with it its children, connects its links to
 * setCurrentPage() and its change signals to the update slots. Showing a page initialises and
 * updates it, switches the stack and then validates, which sets the message label and
 * acceptEnabled. The dialog is fitted to the screen before it becomes visible. When it closes, or
 * is deleted while visible, the keyboard goes back to its parent's window where that is still
 * wanted.
 */
#include "libgui/dialogs/commondialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libgui/widgets/boundedscrollarea.h"

QString formatValidationMessage(const ValidationMessage &message)
{
    const int size = defaultIconSize();
    // Plain text is escaped so that a "<" in it shows as such; only a message marked as rich text
    // keeps its tags.
    const QString text = message.isRichText ? message.text : message.text.toHtmlEscaped();
    // The text is filled in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("<p><img src='%1'/> %2</p>")
        .arg(iconDataUrl(standardMessageIcon(message.level), size), 0, QLatin1Char(' '))
        .arg(text, 0, QLatin1Char(' '));
}

namespace {

// Holds the stack of pages. For a width it asks for the least height the page shown can take
// (the stack would ask for what the tallest of all its pages prefers), so that a page scrolls
// only where it cannot shrink to the room it has, as it would shrink without the scroll area.
class PageHolder : public QWidget
{
public:
    int heightForWidth(int width) const override
    {
        const auto *stack = qobject_cast<const QStackedLayout *>(layout());
        const QWidget *page = stack ? stack->currentWidget() : nullptr;
        // Qt reads -1 as a height that does not depend on the width.
        if (!page || !page->hasHeightForWidth())
            return -1;
        return page->layout() ? page->layout()->totalMinimumHeightForWidth(width)
                              : page->heightForWidth(width);
    }
};

} // namespace

CommonDialog::CommonDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags & ~Qt::WindowContextHelpButtonHint)
{
    mainLayout = new QGridLayout(this);
    mainLayout->setHorizontalSpacing(0);
    // The pages scroll where the screen is too small for them; the buttons stay below.
    m_pageArea = new BoundedScrollArea(this);
    auto *pageHolder = new PageHolder();
    // The stack has to be the holder's own layout, because heightForWidth() finds the current page
    // through layout().
    pageStack = new QStackedLayout(pageHolder);
    pageStack->setContentsMargins(0, 0, 0, 0);
    m_pageArea->setWidget(pageHolder);
    // Pages differ in size, so the area's geometry is worked out again when another one is shown.
    connect(pageStack, &QStackedLayout::currentChanged, m_pageArea, &QWidget::updateGeometry);
    // Column 0 of this row stays free for the side widget, while the bottom part spans both
    // columns.
    mainLayout->addWidget(m_pageArea, 0, 1);
    auto *bottom = new QWidget(this);
    bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(14);
    mainLayout->addWidget(bottom, 1, 0, 1, 2);

    messageLabel = new QLabel(bottom);
    messageLabel->setTextFormat(Qt::RichText);
    messageLabel->setWordWrap(true);
    messageLabel->hide();
    messageLabel->setContextMenuPolicy(Qt::NoContextMenu);
    // A link in a message holds a page identifier, so clicking it opens that page.
    connect(messageLabel, &QLabel::linkActivated, this,
            qOverload<const QString &>(&CommonDialog::setCurrentPage));
    bottomLayout->addWidget(messageLabel);

    buttonLayout = new QHBoxLayout();
    bottomLayout->addLayout(buttonLayout);
    // The stretch pushes the buttons to the end of the row. It must stay at position 0, since
    // insertButton() and insertButtonLayout() insert right after it.
    buttonLayout->addStretch();
    backButton = new QPushButton(
        QStringLiteral("< %1").arg(upperCaseFirst(textForId(CommonDialogBackTextId))), bottom);
    backButton->hide();
    nextButton = new QPushButton(
        QStringLiteral("%1 >").arg(upperCaseFirst(textForId(CommonDialogNextTextId))), bottom);
    nextButton->hide();
    okButton = new QPushButton(upperCaseFirst(textForId(CommonDialogOkTextId)), bottom);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    cancelButton = new QPushButton(upperCaseFirst(textForId(CommonDialogCancelTextId)), bottom);
    connect(cancelButton, &QPushButton::clicked, this, &CommonDialog::reject);
    buttonLayout->addWidget(backButton);
    buttonLayout->addWidget(nextButton);
    buttonLayout->addWidget(okButton);
    buttonLayout->addWidget(cancelButton);
}

void CommonDialog::updateDialogButtons()
{
    okButton->setEnabled(acceptEnabled);
    cancelButton->setEnabled(rejectEnabled);
}

// A subclass may return a widget that wraps the page. The stack holds what is returned here, while
// pageIndexes is keyed by the page itself.
QWidget *CommonDialog::createPageWidget(CommonDialogPage *page)
{
    return page;
}

void CommonDialog::showPage(CommonDialogPage *page, CommonDialogPage::UpdateReason reason)
{
    // Initialising precedes the validation at the end, which passes over pages that report
    // themselves uninitialised.
    page->initialize();
    page->updatePage(reason);
    // The signal depends on the stack having moved: showing the current page again updates and
    // validates it without announcing a change, and a page that is not registered leaves the stack
    // where it is.
    const int before = pageStack->currentIndex();
    const auto found = pageIndexes.constFind(page);
    if (found != pageIndexes.constEnd())
        pageStack->setCurrentIndex(*found);
    if (pageStack->currentIndex() != before)
        Q_EMIT currentPageChanged(currentPage());
    updateDialogGui();
}

ValidationResult CommonDialog::validate()
{
    ValidationResult result;
    for (CommonDialogPage *page : std::as_const(m_registered)) {
        // A page not yet initialised neither blocks OK nor adds messages.
        if (page->isInitialized())
            result.append(page->validate());
    }
    return result;
}

QList<CommonDialogPage *> CommonDialog::pages()
{
    return topLevelPages;
}

void CommonDialog::setPages(const QList<CommonDialogPage *> &newPages)
{
    // The widgets are collected before any is deleted, since a deletion shifts the indexes: with
    // three pages, deleting the one at 0 would move the third from 2 to 1.
    QList<QWidget *> dropped;
    for (CommonDialogPage *page : std::as_const(topLevelPages)) {
        const auto found = pageIndexes.constFind(page);
        if (!newPages.contains(page) && found != pageIndexes.constEnd())
            dropped.append(pageStack->widget(*found));
    }
    qDeleteAll(dropped);
    clearLayout(pageStack, false);
    // Pages that stay are registered afresh as well, so their old indexes are discarded, not
    // adjusted.
    pageIndexes.clear();
    m_registered.clear();
    topLevelPages = newPages;
    for (CommonDialogPage *page : newPages)
        registerPage(page);
}

void CommonDialog::registerPage(CommonDialogPage *page)
{
    // Read before addWidget(), the count is the index the new widget will get. Children follow
    // their parent at once: a page with one child and then a second page get 0, 1 and 2.
    const int index = pageStack->count();
    pageIndexes.insert(page, index);
    // A page registered again moves to the end of the list and does not appear twice. The unique
    // connections below do the same for its signals, as a page kept by setPages() is still
    // connected.
    m_registered.removeAll(page);
    m_registered.append(page);
    pageStack->addWidget(createPageWidget(page));
    connect(page, qOverload<const QString &>(&CommonDialogPage::pageLinkActivated), this,
            qOverload<const QString &>(&CommonDialog::setCurrentPage), Qt::UniqueConnection);
    connect(page, qOverload<CommonDialogPage *>(&CommonDialogPage::pageLinkActivated), this,
            qOverload<CommonDialogPage *>(&CommonDialog::setCurrentPage), Qt::UniqueConnection);
    connect(page, &CommonDialogPage::updateDialogButtons, this, &CommonDialog::updateDialogButtons,
            Qt::UniqueConnection);
    connect(page, &CommonDialogPage::updateDialogGui, this, &CommonDialog::updateDialogGui,
            Qt::UniqueConnection);
    for (CommonDialogPage *child : std::as_const(page->childPages))
        registerPage(child);
}

CommonDialogPage *CommonDialog::currentPage() const
{
    const int index = pageStack->currentIndex();
    // The map leads from page to index, so the way back is a search. An empty stack has index -1,
    // which matches no page and gives nullptr.
    for (auto it = pageIndexes.constBegin(); it != pageIndexes.constEnd(); ++it) {
        if (it.value() == index)
            return it.key();
    }
    return nullptr;
}

void CommonDialog::setContentLayout(QLayout *layout)
{
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new CommonDialogPage();
    page->setLayout(layout);
    setPages({page});
    // The page is made current directly, not through showPage(), so it is neither initialised nor
    // validated here.
    pageStack->setCurrentIndex(pageStack->count() - 1);
}

void CommonDialog::setContentWidget(QWidget *widget)
{
    setContentLayout(wrapInLayout(widget));
}

void CommonDialog::showMessages(const QList<ValidationMessage> &messages)
{
    validationMessages = messages;
    QString html;
    // One round for each level gives the order on screen: questions, errors, warnings, then
    // information. Messages of the same level keep the order they came in.
    for (int level : {int(Question), int(Error), int(Warning), int(Info)}) {
        for (const ValidationMessage &message : messages) {
            if (message.level == level)
                html += formatValidationMessage(message);
        }
    }
    messageLabel->setText(html);
    messageLabel->setVisible(!html.isEmpty());
    sendMouseMoveEvent(messageLabel);
}

void CommonDialog::updateDialogGui()
{
    const ValidationResult result = validate();
    showMessages(result.messages);
    // This replaces whatever setAcceptEnabled() set, so a value set by hand lasts only until the
    // next validation.
    acceptEnabled = result.valid;
    updateDialogButtons();
}

void CommonDialog::setAcceptEnabled(bool enabled)
{
    acceptEnabled = enabled;
    updateDialogButtons();
}

void CommonDialog::setRejectEnabled(bool enabled)
{
    rejectEnabled = enabled;
    updateDialogButtons();
}

void CommonDialog::insertButton(QWidget *button)
{
    // Position 0 is the stretch, so the button lands before Back, and of two inserted in turn the
    // later one comes first.
    buttonLayout->insertWidget(1, button);
}

void CommonDialog::insertButtonLayout(QLayout *layout)
{
    buttonLayout->insertLayout(1, layout);
}

void CommonDialog::addButton(QWidget *button)
{
    buttonLayout->addWidget(button);
}

void CommonDialog::setOuterMargins(bool outer)
{
    // The margins move between the layouts: either the whole dialog is inset, or the pages and
    // side widget reach the window's edge and only the messages and buttons are inset.
    if (outer) {
        mainLayout->setContentsMargins(layoutMargins());
        bottomLayout->setContentsMargins(0, 0, 0, 0);
    } else {
        mainLayout->setContentsMargins(0, 0, 0, 0);
        bottomLayout->setContentsMargins(layoutMargins());
    }
}

void CommonDialog::setSizeFixed(bool fixed)
{
    mainLayout->setSizeConstraint(fixed ? QLayout::SetFixedSize : QLayout::SetDefaultConstraint);
}

QWidget *CommonDialog::sideWidget() const
{
    QLayoutItem *item = mainLayout->itemAtPosition(0, 0);
    return item ? item->widget() : nullptr;
}

void CommonDialog::setSideWidget(QWidget *widget)
{
    QWidget *previous = sideWidget();
    // Without this return, setting the same widget again would delete it and then add it.
    if (previous == widget)
        return;
    if (previous) {
        mainLayout->removeWidget(previous);
        // The dialog owns its side widget, so callers must not use one that has been replaced.
        delete previous;
    }
    if (widget) {
        mainLayout->addWidget(widget, 0, 0);
        mainLayout->setHorizontalSpacing(widget->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing));
        // The width is shared 1 to 3: of 400 pixels about 100 go to the side widget, as far as
        // minimum sizes allow.
        mainLayout->setColumnStretch(0, 1);
        mainLayout->setColumnStretch(1, 3);
    } else {
        mainLayout->setHorizontalSpacing(0);
        mainLayout->setColumnStretch(0, 0);
        mainLayout->setColumnStretch(1, 0);
    }
}

void CommonDialog::setVisible(bool visible)
{
    if (visible) {
        // Layouts and limits come before sizeHint() is read below, since the hint depends on them.
        refreshWidgetLayouts(this);
        fitToScreen();
        // Qt sets this attribute once a size was given explicitly, by a caller or by the resize()
        // below, so a dialog shown again keeps its size.
        if (!testAttribute(Qt::WA_Resized)) {
            QScreen *screen = this->screen();
            if (!screen)
                screen = QGuiApplication::primaryScreen();
            const QSize screenSize = screen ? screen->geometry().size() : QSize(800, 600);
            resize(firstShowDialogSize(sizeHint(), screenSize));
        }
    }
    QDialog::setVisible(visible);
    if (visible)
        keepWindowOnScreen(this);
}

// The pages take no more than the screen leaves them beside the buttons, and a minimum size
// the dialog asks for itself is bounded by the screen: both were made for larger screens and
// larger fonts would push the buttons out of reach.
void CommonDialog::fitToScreen()
{
    const QSize room = availableWindowSize(this);
    if (room.isEmpty())
        return;
    // A limit from an earlier showing is lifted first, so that the page area reports its
    // unrestricted minimum. What remains of the dialog's minimum is the part around the pages:
    // with room for 600, a minimum of 700 and 550 of it for the pages, the rest is 150 and the new
    // limit 450.
    m_pageArea->setLimit(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    mainLayout->invalidate();
    const QSize rest =
        (mainLayout->totalMinimumSize() - m_pageArea->minimumSizeHint()).expandedTo(QSize(0, 0));
    m_pageArea->setLimit((room - rest).expandedTo(QSize(0, 0)));
    mainLayout->invalidate();
    // Activating applies the new limit at once, so the minimum size tested next already reflects
    // it.
    mainLayout->activate();
    if (minimumWidth() > room.width() || minimumHeight() > room.height())
        setMinimumSize(minimumSize().boundedTo(room));
}

CommonDialog::~CommonDialog()
{
    // One deleted while on screen (work that ended before its last report reached its progress
    // dialog) goes as one closed would.
    if (!isVisible())
        return;
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    const bool hadKeyboard = holdsKeyboard();
    QDialog::setVisible(false);
    giveKeyboardBack(owner, hadKeyboard);
}

void CommonDialog::done(int result)
{
    // Both are noted before QDialog::done() hides the dialog, because hiding can change the active
    // window.
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    const bool hadKeyboard = holdsKeyboard();
    QDialog::done(result);
    giveKeyboardBack(owner, hadKeyboard);
}

bool CommonDialog::holdsKeyboard() const
{
    QWidget *active = QApplication::activeWindow();
    return active && (active == this || isAncestorOf(active));
}

// The window this dialog came from gets the keyboard back. A window manager does not always do
// it (the dialog may close right after a question of its own was answered, while the manager
// still hands the focus to the dialog), and without one nothing does: the activation the
// dialog's own showing asked for may even arrive once it is gone, and leave no window active.
void CommonDialog::giveKeyboardBack(QWidget *owner, bool hadKeyboard)
{
    // There is nothing to hand over without a visible owner, or while the dialog itself is still
    // on screen.
    if (!owner || !owner->isVisible() || isVisible())
        return;
    QWidget *active = QApplication::activeWindow();
    // A dialog that closes in the background leaves another visible, active window of the program
    // alone; if none is active, the owner is activated.
    if (hadKeyboard || !active || active == this || isAncestorOf(active) || !active->isVisible())
        owner->activateWindow();
}

void CommonDialog::reject()
{
    // QDialog sends Escape and the window's close button through reject() too, so a disabled
    // Cancel blocks these as well.
    if (rejectEnabled)
        QDialog::reject();
}

void CommonDialog::setCurrentPage(CommonDialogPage *page, CommonDialogPage::UpdateReason updateReason)
{
    showPage(page, updateReason);
}

void CommonDialog::setCurrentPage(CommonDialogPage *page)
{
    showPage(page, CommonDialogPage::Direct);
}

void CommonDialog::setCurrentPage(const QString &identifier, CommonDialogPage::UpdateReason updateReason)
{
    if (identifier.isEmpty())
        return;
    // The first page registered under the identifier is shown; an unknown identifier changes
    // nothing.
    for (CommonDialogPage *page : std::as_const(m_registered)) {
        if (page->identifier == identifier) {
            showPage(page, updateReason);
            return;
        }
    }
}

void CommonDialog::setCurrentPage(const QString &identifier)
{
    setCurrentPage(identifier, CommonDialogPage::Direct);
}

void CommonDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Returning without calling QDialog swallows the key, so the dialog stays open.
        if (escapeMode == EscapeIgnored)
            return;
        // Only the Escape key is questioned here; the Cancel button calls reject() directly. After
        // a Yes, the key goes on to QDialog and from there to reject(), where rejectEnabled still
        // decides.
        if (escapeMode == EscapeAsks && hasChanges()
            && QMessageBox::question(this, windowTitle(),
                                     upperCaseFirst(textForId(CommonDialogEscapeQuestionTextId)),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
                != QMessageBox::Yes)
            return;
    }
    QDialog::keyPressEvent(event);
}
