#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include "shared/support_modal.h"

// Answers an open file dialog with a path typed whole into its name field, as a user may.
// Selecting the path instead resolves its name against whatever folder the dialog's file
// system model has reached when the test gets there, which differs from run to run.
inline void typePathIntoFileDialog(QFileDialog *dialog, const QString &path)
{
    if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setText(path);
    else
        dialog->selectFile(path);
}

// Answers an open file dialog with the path and accepts it.
inline void answerFileDialog(QFileDialog *dialog, const QString &path)
{
    typePathIntoFileDialog(dialog, path);
    QMetaObject::invokeMethod(dialog, "accept");
}

// Answers the next file dialog that opens with the path.
inline void answerNextFileDialog(const QString &path)
{
    onNextModal([path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return false;
        answerFileDialog(dialog, path);
        return true;
    });
}
