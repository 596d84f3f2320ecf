#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/acceptance/support_journeyprogram.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/tageditorrouting.h"
#include "libcore/log/exception.h"
#include "libcore/text/texttable.h"
#include "libcore/util/variants.h"
#include "libgui/dialogs/commondialog.h"

// What the journeys of the settings and the libraries share: the program started as the user
// starts it, and the modal windows it opens played by a user.

// Empty configuration, data and cache folders and a home of the journey's own. A journey
// declares one at namespace scope, so that the folders are set before the application
// object exists (Qt reads some of them once).
struct JourneyHome {
    QTemporaryDir home;
    JourneyHome()
    {
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(name, home.filePath(QString::fromLatin1(name).toLower()).toLocal8Bit());
        qputenv("HOME", home.path().toLocal8Bit());
    }

    // The user's settings file the program reads at its start.
    QString settingsFile() const
    {
        return home.filePath(QStringLiteral("xdg_config_home/Melotaxonic/config/settings.xml"));
    }

    // Writes a settings file of a user who has been through the start-up wizard before, with
    // the given elements inside the root besides.
    bool writeSettings(const QByteArray &elements = QByteArray()) const
    {
        QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
        QFile file(settingsFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"3.4.7\">\n"
                   "\t<firstStart>false</firstStart>\n"
                   + elements + "</settings>\n");
        return true;
    }
};

// The start-up of the program's own entry point, up to its event loop: logging, resources,
// the user's settings, language, styles, the main window shown maximised and the first-start
// check. The test's event loops then run the program. Null with the reason when a step fails.
inline AppMainWindow *startProgram(QString *error)
{
    auto *application = qobject_cast<Application *>(qApp);
    if (!application)
        return nullptr;
    try {
        AppMainWindow *window = startJourneyProgram(application);
        if (!window) {
            *error = QStringLiteral("the main window was not shown");
            return nullptr;
        }
        application->checkFirstStart();
        return window;
    } catch (const Exception &exception) {
        *error = exception.message();
        return nullptr;
    }
}

// Plays the next modal window of type T (and for which `which` holds, when given) that opens
// within the time: `act` runs inside the window's own event loop once it is on screen, so it
// can click, type, wait, and open further modal windows itself. A window that does not come
// fails the test.
template<typename T>
void onNextModal(std::function<void(T *)> act, std::function<bool(T *)> which = {}, int withinMs = 30000)
{
    const std::function<bool(QWidget *)> answer = [act, which](QWidget *widget) {
        auto *modal = qobject_cast<T *>(widget);
        if (!modal || !modal->isVisible() || (which && !which(modal)))
            return false;
        if (!QTest::qWaitForWindowExposed(modal))
            QTest::qFail("the modal window was not shown", __FILE__, __LINE__);
        act(modal);
        // A step that failed leaves its window open: closed, it does not hold up the journey.
        if (QTest::currentTestFailed() && modal->isVisible()) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->done(QDialog::Rejected);
        }
        return true;
    };
    onNextModal(answer, withinMs, [] {
        QTest::qFail(
            qPrintable(QStringLiteral("no %1 came").arg(QLatin1String(T::staticMetaObject.className()))),
            __FILE__, __LINE__);
    });
}

// The shown push button of the dialog that says the text, as the user finds it (mnemonics
// and letter case aside); null when there is none.
inline QPushButton *buttonSaying(QWidget *dialog, quint32 textId)
{
    const QString wanted = textForId(textId).remove(u'&').toLower();
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        // Back and Next carry an arrow besides their word.
        const QString shown = button->text().remove(u'&').remove(u'<').remove(u'>').trimmed().toLower();
        if (button->isVisible() && shown == wanted)
            return button;
    }
    return nullptr;
}

// What python3-mutagen reads from the file: the output of the script run over the path as
// sys.argv[1], or the error text behind "error: " when it fails.
inline QString mutagenRead(const QString &path, const QString &script)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys,mutagen\n") + script, path});
    if (!python.waitForFinished(60000))
        return QStringLiteral("error: python3 did not finish");
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        return QStringLiteral("error: ") + QString::fromUtf8(python.readAllStandardError());
    return QString::fromUtf8(python.readAllStandardOutput());
}
