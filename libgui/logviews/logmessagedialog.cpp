#include "libgui/logviews/logmessagedialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libgui/ribbon/ribbonbar.h"

namespace {

int twoThirds(int length)
{
    return qRound(qRound(length * 2.0) / 3.0);
}

// Text fields, the editors a view opens inside its cells, and the docks' editors (a list to
// choose from and the stars finish with Return too, and Escape drops what they hold).
bool holdsAnEdit(const QWidget *widget)
{
    // A view takes typed text only to jump to a row; its own keys are the ones the hint takes.
    if (qobject_cast<const QAbstractItemView *>(widget))
        return false;
    if (widget->testAttribute(Qt::WA_InputMethodEnabled))
        return true;
    for (const QWidget *p = widget->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<const QAbstractItemView *>(p) || qobject_cast<const QDockWidget *>(p))
            return true;
    }
    return false;
}

// The menu bar in its keyboard mode (it holds the focus then) and the ribbon's tabs and
// buttons, reached by the keyboard, act on Return and Escape themselves.
bool actsOnReturnAndEscape(const QWidget *widget)
{
    if (!widget || !widget->hasFocus())
        return false;
    if (qobject_cast<const QMenuBar *>(widget))
        return true;
    for (const QWidget *p = widget->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<const RibbonBar *>(p))
            return true;
    }
    return false;
}

} // namespace

DetailsGeometry unfoldedDetailsGeometry(const QRect &available, const QSize &frameExtra,
                                        const QSize &contentHint, const QSize &currentSize)
{
    DetailsGeometry g;
    g.minimum = contentHint.boundedTo(QSize(twoThirds(available.width()), twoThirds(available.height())));
    g.maximum =
        QSize(available.width() - frameExtra.width() - 32, available.height() - frameExtra.height() - 32);
    const QSize size = currentSize.expandedTo(g.minimum).boundedTo(g.maximum);
    const QSize frame = size + frameExtra;
    g.frameTopLeft = available.center() - QPoint(frame.width() / 2, frame.height() / 2);
    return g;
}

LogMessageDialog::LogMessageDialog(BufferedLogger *logger, QWidget *parent)
    : CommonDialog(parent)
{
    setWindowTitle(parent ? parent->window()->windowTitle() : QCoreApplication::applicationName());
    messageWidget = new LogMessageWidget(logger, this);
    if (logger && logger->lastMessage().level == Info)
        messageWidget->setLevelShown(Info, true);
    messageWidget->iconLabel->hide();
    messageWidget->textLabel->hide();
    messageWidget->layout()->setContentsMargins(0, 0, 0, 0);

    iconLabel = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    iconLabel->setPixmap(standardMessageIcon(messageWidget->summaryLevel()).pixmap(iconSize, iconSize));
    iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    textLabel = new QLabel(this);
    textLabel->setWordWrap(true);
    textLabel->setTextFormat(Qt::RichText);
    textLabel->setOpenExternalLinks(false);
    textLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    textLabel->setContextMenuPolicy(Qt::NoContextMenu);
    textLabel->setText(messageWidget->messageHtml());
    connect(textLabel, &QLabel::linkActivated, this, &LogMessageDialog::onToggleShowTableLinkClicked);
    // However long the message, the box fits the screen: the text wraps within two thirds of it.
    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen)
        textLabel->setMaximumWidth(twoThirds(screen->availableGeometry().width()));

    auto *content = new QGridLayout();
    content->addWidget(iconLabel, 0, 0, Qt::AlignTop);
    content->addWidget(textLabel, 0, 1);
    content->addWidget(messageWidget, 1, 0, 1, 2);
    content->setColumnStretch(1, 1);
    content->setRowStretch(1, 1);
    setContentLayout(content);
    cancelButton->hide();
}

void LogMessageDialog::showEvent(QShowEvent *event)
{
    CommonDialog::showEvent(event);
    if (firstGeometry.isNull())
        firstGeometry = geometry();
}

void LogMessageDialog::onToggleShowTableLinkClicked()
{
    messageWidget->setTableShown(!messageWidget->isTableShown());
    textLabel->setText(messageWidget->messageHtml());
    if (messageWidget->isTableShown()) {
        QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        const QSize frameExtra = frameGeometry().size() - geometry().size();
        const DetailsGeometry g =
            unfoldedDetailsGeometry(available, frameExtra, messageWidget->sizeHint(), size());
        setMinimumSize(g.minimum);
        setMaximumSize(g.maximum);
        move(g.frameTopLeft);
    } else {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (!firstGeometry.isNull())
            setGeometry(firstGeometry);
    }
    sendMouseMoveEvent(textLabel);
}

void showLogMessageDialog(BufferedLogger *logger, QWidget *parent)
{
    LogMessageDialog dialog(logger, parent);
    dialog.exec();
}

DidYouKnowDialog::DidYouKnowDialog(QWidget *parent, Qt::WindowFlags flags)
    : CommonDialog(parent, flags)
{
    static const QIcon icon = standardMessageIcon(Info);
    setWindowIcon(icon);
    setWindowTitle(upperCaseFirst(textForId(DidYouKnowTitleTextId)));
    setSizeFixed(true);
    cancelButton->hide();
    auto *layout = new QVBoxLayout();
    textLabel = new QLabel();
    textLabel->setWordWrap(true);
    // A wrapped label would otherwise settle for the narrowest width the fixed size allows.
    textLabel->setMinimumWidth(textLabel->fontMetrics().averageCharWidth() * 50);
    layout->addWidget(textLabel);
    layout->addSpacing(30);
    showAgainCheckBox = new QCheckBox(upperCaseFirst(textForId(DidYouKnowDontShowTextId)));
    layout->addWidget(showAgainCheckBox);
    setContentLayout(layout);
}

void DidYouKnowDialog::setText(const QString &text)
{
    textLabel->setText(text);
}

bool DidYouKnowDialog::showAgain() const
{
    return !showAgainCheckBox->isChecked();
}

void DidYouKnowDialog::showEvent(QShowEvent *event)
{
    CommonDialog::showEvent(event);
    qApp->installEventFilter(this);
}

void DidYouKnowDialog::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    CommonDialog::hideEvent(event);
}

bool DidYouKnowDialog::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !isVisible())
        return CommonDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const int code = key->key();
    if ((code != Qt::Key_Return && code != Qt::Key_Enter && code != Qt::Key_Escape)
        || (key->modifiers() & ~Qt::KeypadModifier))
        return CommonDialog::eventFilter(watched, event);
    // Keys for the hint itself or for the window it shows over; a dialog or menu opened
    // meanwhile keeps its own.
    const auto *target = qobject_cast<QWidget *>(watched);
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!target || (target->window() != this && target->window() != owner))
        return CommonDialog::eventFilter(watched, event);
    // A field the user opened or typed into after the hint came up finishes or cancels with
    // these keys as everywhere else, also where the field passes the key on to the window, and
    // while the hint has just taken the activation for a moment.
    const QWidget *focus = QApplication::focusWidget();
    if (target->window() == owner
        && (holdsAnEdit(target) || (focus && focus->window() == owner && holdsAnEdit(focus))))
        return CommonDialog::eventFilter(watched, event);
    // So does a control the user went to by the keyboard that acts on them: the command runs.
    if (target->window() == owner && (actsOnReturnAndEscape(target) || actsOnReturnAndEscape(focus)))
        return CommonDialog::eventFilter(watched, event);
    // Taken here, the key is offered to no shortcut of the window.
    event->accept();
    if (type == QEvent::KeyPress) {
        if (code == Qt::Key_Escape)
            reject();
        else
            accept();
    }
    return true;
}
