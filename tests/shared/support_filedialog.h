#pragma once

#include <QFileDialog>
#include <QLineEdit>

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
