/*
 * An application-wide event filter that acts when a message box is shown: it collects the button
 * texts, passes them to withMnemonics() as one list and writes the results back by index. A single
 * button that already has an ampersand leaves the whole box unchanged.
 */
#include "libgui/dialogs/messageboxmnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>

#include "libgui/actions/mnemonics.h"

void MessageBoxMnemonics::install()
{
    static MessageBoxMnemonics *filter = nullptr;
    // Without an application object the pointer stays null, so a later call can still install the
    // filter.
    if (filter || !qApp)
        return;
    filter = new MessageBoxMnemonics(qApp);
    qApp->installEventFilter(filter);
}

bool MessageBoxMnemonics::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show)
        return false;
    auto *box = qobject_cast<QMessageBox *>(watched);
    if (!box)
        return false;
    const QList<QAbstractButton *> buttons = box->buttons();
    QStringList titles;
    for (const QAbstractButton *button : buttons) {
        // A text that has its mnemonic already keeps it.
        if (button->text().contains(QLatin1Char('&')))
            return false;
        titles.append(button->text());
    }
    const QStringList marked = withMnemonics(titles);
    for (qsizetype i = 0; i < buttons.size(); ++i)
        buttons.at(i)->setText(marked.at(i));
    return false;
}
