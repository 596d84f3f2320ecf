/*
 * Leads the user through an ordered list of pages. The page-order functions work on pages(), which
 * leaves out the progress and error pages although the base class keeps them at the end of its
 * list. Back and Next ask previousPage() and nextPage() for a target and hand it to
 * setCurrentPage(). updateDialogButtons() derives the visible, enabled and default buttons from
 * the current page.
 */
#include "libgui/dialogs/wizarddialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "libcore/log/bufferedlogger.h"
#include "libgui/dialogs/commondialogerrorpage.h"
#include "libgui/dialogs/commondialogprogresspage.h"
#include "libgui/progress/dialogsizehints.h"

WizardDialog::WizardDialog(QWidget *parent, Qt::WindowFlags flags)
    : CommonDialog(parent, flags)
{
    logger = new BufferedLogger(this);
    progressPage = new CommonDialogProgressPage();
    // The error page takes the logger in its constructor, so the logger has to be created first.
    errorPage = new CommonDialogErrorPage(logger);
    // Registers the two built-in pages even without content. Called from a constructor, this runs
    // WizardDialog's own version, not the override of a derived wizard.
    setPages({});
    connect(backButton, &QPushButton::clicked, this, &WizardDialog::onBackButtonClicked);
    connect(nextButton, &QPushButton::clicked, this, &WizardDialog::onNextButtonClicked);
    okButton->setDefault(false);
    nextButton->setDefault(true);
    // Enter clicks the default button (Next, or OK on the last page) wherever the focus is:
    // a focused button that defaults by itself took Enter over, and when the page turned to
    // the last one the focus fell from the hidden Next onto Back, so Enter went backwards.
    for (QPushButton *button : {backButton, nextButton, okButton, cancelButton})
        button->setAutoDefault(false);
}

bool WizardDialog::isFirstPage(CommonDialogPage *page)
{
    const QList<CommonDialogPage *> content = pages();
    return !content.isEmpty() && content.first() == page;
}

// A single content page is both first and last, so Back and Next stay hidden and OK is shown at
// once. Without content pages neither function returns true.
bool WizardDialog::isLastPage(CommonDialogPage *page)
{
    const QList<CommonDialogPage *> content = pages();
    return !content.isEmpty() && content.last() == page;
}

// A derived wizard returns true here for a page that must not lead on; Next then stays visible but
// disabled.
bool WizardDialog::isDeadEndPage(CommonDialogPage *)
{
    return false;
}

CommonDialogPage *WizardDialog::previousPage(CommonDialogPage *page)
{
    const QList<CommonDialogPage *> content = pages();
    const int index = int(content.indexOf(page));
    // The first page and a page outside the content (index -1), such as the error page, come back
    // unchanged. A wizard whose Back button should leave the error page has to override this.
    return index > 0 ? content.at(index - 1) : page;
}

CommonDialogPage *WizardDialog::nextPage(CommonDialogPage *page)
{
    const QList<CommonDialogPage *> content = pages();
    const int index = int(content.indexOf(page));
    // Of three pages, index 1 leads to index 2, while index 2 fails 3 < 3 and stays. Without the
    // test for a negative index, -1 + 1 = 0 would send an unknown page to the first one.
    return index >= 0 && index + 1 < content.size() ? content.at(index + 1) : page;
}

QWidget *WizardDialog::createPageWidget(CommonDialogPage *page)
{
    auto *wrapper = new QWidget();
    auto *layout = new QVBoxLayout(wrapper);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignTop);
    auto *heading = new QLabel(page->title);
    heading->setStyleSheet(QStringLiteral("QLabel { font-size: 14pt; font-weight: bold; }"));
    heading->setWordWrap(true);
    heading->setAlignment(Qt::AlignCenter);
    heading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The heading copies the title only once when it is built, so later calls of setTitle() reach
    // it through this signal.
    connect(page, &CommonDialogPage::pageTitleChanged, heading, &QLabel::setText);
    layout->addWidget(heading);
    layout->addSpacing(20);
    layout->addWidget(page);
    if (page->layout())
        page->layout()->setContentsMargins(0, 0, 0, 0);
    return wrapper;
}

ValidationResult WizardDialog::validate()
{
    CommonDialogPage *page = currentPage();
    // Only the current page is judged; without one the default result is valid and has no
    // messages.
    return page ? page->validate() : ValidationResult();
}

QList<CommonDialogPage *> WizardDialog::pages()
{
    QList<CommonDialogPage *> content = CommonDialog::pages();
    // The removal works on a local copy, so the base class's list keeps both pages.
    content.removeAll(progressPage);
    content.removeAll(errorPage);
    return content;
}

void WizardDialog::setPages(const QList<CommonDialogPage *> &content)
{
    QList<CommonDialogPage *> all = content;
    // Taking both out first allows a list that already holds them; either way each ends up in the
    // list once, behind the content.
    all.removeAll(progressPage);
    all.removeAll(errorPage);
    all << progressPage << errorPage;
    CommonDialog::setPages(all);
}

QSize WizardDialog::sizeHint() const
{
    return wideDialogSizeHint();
}

void WizardDialog::updateDialogButtons()
{
    CommonDialogPage *page = currentPage();
    const bool onProgress = page == progressPage;
    // The error page and a dead end show Next disabled, whereas the progress page hides it.
    const bool deadEnd = page == errorPage || isDeadEndPage(page);
    const bool last = isLastPage(page);
    backButton->setVisible(!isFirstPage(page) && !onProgress);
    nextButton->setVisible(!last && !onProgress);
    nextButton->setEnabled(acceptEnabled && !deadEnd);
    okButton->setVisible(last);
    okButton->setEnabled(acceptEnabled);
    cancelButton->setVisible(onProgress && rejectEnabled);

    // The buttons stand in order of preference, and the first one both visible and enabled wins.
    // On a last page that cannot be accepted yet, OK is disabled and Next hidden, so Back becomes
    // the default if it is shown.
    QPushButton *chosen = nullptr;
    for (QPushButton *button : {okButton, nextButton, backButton, cancelButton}) {
        if (button->isVisible() && button->isEnabled()) {
            chosen = button;
            break;
        }
    }
    // All four are written so that the former default loses its role; if none was chosen, none is
    // the default.
    for (QPushButton *button : {okButton, nextButton, backButton, cancelButton})
        button->setDefault(button == chosen);
}

void WizardDialog::showEvent(QShowEvent *event)
{
    CommonDialog::showEvent(event);
    updateDialogButtons();
}

void WizardDialog::reject()
{
    // On the progress page the first rejection only cancels the work and leaves the dialog open.
    // Once there is nothing left to cancel, cancel() returns false and the dialog is rejected as
    // usual.
    if (currentPage() == progressPage && progressPage->cancel())
        return;
    CommonDialog::reject();
}

void WizardDialog::onBackButtonClicked()
{
    setCurrentPage(previousPage(currentPage()), CommonDialogPage::Backward);
}

void WizardDialog::onNextButtonClicked()
{
    setCurrentPage(nextPage(currentPage()), CommonDialogPage::Forward);
}
