#pragma once

#include <QApplication>
#include <QString>
#include <QTest>

#include <cstdio>

class QDockWidget;
class QMainWindow;
class QWidget;

// The acceptance journeys run the program's window on a real X server: each test executable
// starts its own Xvfb (so parallel tests never share a display or its focus), points DISPLAY
// at it and selects Qt's xcb platform, before the application object exists.

// Starts Xvfb with a 1920x1080 screen on a free display and sets DISPLAY and QT_QPA_PLATFORM;
// false with the reason when the server is missing or does not come up. The server ends with
// the process.
bool startDisplayServer(QString *error);

// With MELO_JOURNEY_PICTURES naming a folder, the whole window at 1920x1080 and at 1366x768 as
// <journey>-1920x1080.png and <journey>-1366x768.png, grabbed from the X server's screen.
void saveJourneyPictures(QWidget *window, const QString &journey);

// Clicks the dock's tab in the window's tab bars, as the user brings a tabbed dock to the
// front; false when no shown tab bar has it.
bool clickDockTab(QMainWindow *window, QDockWidget *dock);

// main() of an acceptance test: the display server first, then the application object of
// type AppType (QApplication or the program's own), then the test object.
#define MELO_ACCEPTANCE_MAIN_WITH(AppType, TestObject)                                                       \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        QString displayError;                                                                                \
        if (!startDisplayServer(&displayError)) {                                                            \
            fprintf(stderr, "no display server: %s\n", qPrintable(displayError));                            \
            return 1;                                                                                        \
        }                                                                                                    \
        AppType app(argc, argv);                                                                             \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

#define MELO_ACCEPTANCE_MAIN(TestObject) MELO_ACCEPTANCE_MAIN_WITH(QApplication, TestObject)
