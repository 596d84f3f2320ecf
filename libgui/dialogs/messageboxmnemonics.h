#pragma once

#include <QObject>

// Gives the buttons of every message box of the application a mnemonic (Alt and a letter),
// which the standard buttons' texts do not carry: "Save", "Discard" and "Cancel" of a question
// are then chosen by keyboard as the buttons of the program's own dialogs are.
class MessageBoxMnemonics : public QObject
{
    Q_OBJECT
public:
    // Installs the filter on the application once; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
