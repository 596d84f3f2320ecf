#pragma once

#include <QApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

#include "app/model/modeldatatype.h"
#include "shared/support_modal.h"

class AppMainWindow;
class Application;
class QDialog;
class QPushButton;
class QWidget;

// The program for a journey: its own configuration, data, cache and home folders, the real
// start-up steps and the user's files made by Debian's encoders.

// Points XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and HOME at empty folders of a
// temporary folder that lives as long as the process. Must run before the application
// object exists: a journey calls it from a static initialiser of its file.
bool useOwnJourneyHome();

// The start-up steps of the program as it runs them, up to the maximised main window; the
// first-start wizard (a journey of its own) and the event loop are left out.
AppMainWindow *startJourneyProgram(Application *application);

// One audio file of a journey: its name in the folder (the suffix chooses the encoder:
// lame, flac or oggenc), and its tags; an empty value is left out.
struct JourneyFile {
    QString name;
    QString title;
    QString trackNumber;
    QString album;
    QString artist;
};

// What a journey's files need and is missing (lame, flac, oggenc, python3-mutagen); empty
// when everything is there.
QString missingJourneyTool();

// Encodes the files into the folder (made when missing); false with a warning when an
// encoder is missing or fails.
bool makeJourneyFiles(const QString &folder, const QList<JourneyFile> &files);

// Adds the folder through the add-folder command and its folder dialog, as a user does,
// waits until the table holds `count` files and makes the window active again.
bool addFolderThroughDialog(AppMainWindow *window, const QString &folder, int count);

// Closes the next log dialog (the report of a save, a rename ...) with OK; its text is
// appended to `texts` when given, which needs a ModalWaitScope living in the test: a wait still
// pending when the function that owns `texts` returned ends with the scope, untouched. Other
// modal widgets, a progress dialog for one, are left alone.
void acceptNextLogDialog(QStringList *texts = nullptr);

// Makes the window the active one, as a click into it does: waits until no modal widget is
// left (the window behind one cannot be activated), then asks for the focus again and again
// until the window has it. The X server ignores a request stamped earlier than its last change
// of the focus, which a dialog closed on a busy machine makes likely, and each request brings
// the program a newer time. False when that did not come within `withinMs`.
bool activateJourneyWindow(QWidget *window, int withinMs = 120000);

// Asks for the focus for the window (or a dialog) until it has it, as activateJourneyWindow
// does but without waiting for modal widgets to close. False when it did not come within
// `withinMs`.
bool focusJourneyWindow(QWidget *window, int withinMs = 30000);

// Prints the modal, active and visible windows as warnings: why a wait for the window failed.
void describeWindows();

// While the automatic tagger's hint is on, closes the next one (shown after a load in which
// every file was read) with its box against showing it again ticked, as a user would who has
// read it once.
void dismissNextAutoTaggerHint();

// Whether a "Did you know?" hint is on the screen: while it is, it takes Return and Escape.
bool hintShown();

// With MELO_JOURNEY_PICTURES naming a folder, the dialog as it stands on the screen, as
// <name>.png.
void saveDialogPicture(QWidget *dialog, const QString &name);

// The dialog's OK button, found by its label as the user finds it.
QPushButton *journeyOkButton(QDialog *dialog);

// The values of the keys (mutagen's easy names, "title", "tracknumber" ...) as read by
// python3-mutagen, each joined by "/" when there are several, "<none>" for a missing key;
// empty with `error` set when mutagen fails or is missing.
QStringList mutagenValues(const QString &path, const QStringList &keys, QString *error);

// The column of the table that shows the data type; -1 when none does.
int journeyColumn(AppMainWindow *window, const ModelDataType &type);

// The texts of a column of the table, row by row.
QStringList journeyColumnTexts(AppMainWindow *window, int column);

// Keys as the user types them in a journey: into the open menu, else where the focus is.
namespace journeykeys {
inline QWidget *focus()
{
    return QApplication::focusWidget();
}

inline void key(int key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget *target = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : focus();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(key), modifiers);
}
} // namespace journeykeys
