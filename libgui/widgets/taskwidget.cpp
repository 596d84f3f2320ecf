/*
 * Shows a widget's actions as rows of an optional icon and a link label. Each action event leads
 * to updateTasks, which throws the rows away and builds them again from the current action list,
 * so no row is ever updated in place. Automatic rebuilding waits until the widget and its
 * ancestors are laid out; before that, the owner has to call updateTasks itself.
 */
#include "libgui/widgets/taskwidget.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QActionEvent>
#include <QGridLayout>
#include <QLabel>
#include <QTextDocument>

#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"

namespace {

// What a row shows for the action; empty when the action gets no row.
QString taskText(const QAction *action)
{
    QString text = action->whatsThis();
    // A rich "What's This" text is passed over because the result is placed inside a link's
    // markup.
    if (text.isEmpty() || Qt::mightBeRichText(text))
        text = action->text();
    if (text.isEmpty())
        text = action->toolTip();
    if (text.isEmpty())
        text = action->iconText();
    return text;
}

// A scroll area lays out its widget without a layout of its own, and so does its viewport.
bool isLaidOut(const QWidget *widget)
{
    if (widget->layout() || qobject_cast<const QAbstractScrollArea *>(widget))
        return true;
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget;
}

// Looks at the widgets among the object and its parents, passing over other objects. An action can
// report itself enabled while the widget that owns it is disabled.
bool isDisabledInChain(const QObject *object)
{
    for (; object; object = object->parent()) {
        const auto *widget = qobject_cast<const QWidget *>(object);
        if (widget && widget->testAttribute(Qt::WA_Disabled))
            return true;
    }
    return false;
}

} // namespace

TaskWidget::TaskWidget(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    auto *grid = new QGridLayout(this);
    grid->setSpacing(10);
    entryLayout = new QVBoxLayout();
    grid->addLayout(entryLayout, 0, 0, Qt::AlignCenter);
    titleLabel = new QLabel(this);
    entryLayout->addWidget(titleLabel, 0, Qt::AlignHCenter);
    entryLayout->addSpacing(14);
}

QString TaskWidget::title() const
{
    return titleLabel->text();
}

void TaskWidget::setTitle(const QString &text)
{
    titleLabel->setText(text);
}

void TaskWidget::updateTasks()
{
    setWidgetConcealed(this, true);
    // The title label is reused, so it leaves the layout before the layout is cleared; its spacing
    // goes with the rows and is added anew below.
    entryLayout->removeWidget(titleLabel);
    clearLayout(entryLayout, true);
    entryLayout->addWidget(titleLabel, 0, Qt::AlignHCenter);
    entryLayout->addSpacing(14);

    const QList<QAction *> taskActions = actions();
    for (QAction *action : taskActions) {
        if (!action->isVisible())
            continue;
        QString text = taskText(action);
        if (text.isEmpty())
            continue;
        auto *row = new QHBoxLayout();
        entryLayout->addLayout(row);
        entryLayout->setAlignment(row, Qt::AlignLeft);
        const bool enabled = action->isEnabled() && !isDisabledInChain(action->parent());
        if (!action->icon().isNull()) {
            QLabel *icon = createIconLabel(action->icon(), defaultIconSize(), this);
            icon->setEnabled(enabled);
            row->addWidget(icon);
        }
        // An action whose signals are blocked could not announce a trigger, so it gets plain text,
        // though not greyed. The target "." is only a placeholder: the handler below ignores it.
        if (enabled && !action->signalsBlocked())
            text = QStringLiteral("<a href='.'>%1</a>").arg(text);
        auto *label = new QLabel(text, this);
        label->setEnabled(enabled);
        label->setContextMenuPolicy(Qt::NoContextMenu);
        // Tab reaches the task's link and Return runs it, as a click does.
        if (enabled)
            label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // The connection ends with either the label or the action, so a deleted row leaves nothing
        // connected.
        connect(label, &QLabel::linkActivated, action, &QAction::trigger);
        row->addWidget(label);
    }
    setWidgetConcealed(this, false);
}

void TaskWidget::actionEvent(QActionEvent *event)
{
    QWidget::actionEvent(event);
    if (!autoUpdate)
        return;
    // Stops at the first ancestor that is not a widget or not laid out yet, so actions added while
    // a page is being built cause no rebuild. Being placed in a layout later does not by itself
    // make up for it.
    for (const QObject *object = this; object; object = object->parent()) {
        const auto *widget = qobject_cast<const QWidget *>(object);
        if (!widget || !isLaidOut(widget))
            return;
    }
    updateTasks();
}
