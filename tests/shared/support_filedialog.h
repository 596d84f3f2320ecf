#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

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
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        answerFileDialog(dialog, path);
    });
    timer->start();
}
