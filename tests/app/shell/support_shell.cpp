/*
 * Sets up and drives the real main window for tests. The first request for the window points the
 * home and configuration folders at a temporary one, loads texts, item types and defaults, and
 * only then creates the window; later requests get the same pointer. The other helpers work on a
 * window already open: one finds the line edit inside a cell's editor, the other registers a
 * callback that closes a modal dialog.
 */
#include "app/shell/support_shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTableView>
#include <QLocale>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app/model/support_model.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/tageditorrouting.h"
#include "libgui/icons/icons.h"
#include "libgui/progress/progressdialog.h"
#include "libcore/io/filetree.h"
#include "libcore/io/paths.h"
#include "libcore/settings/settingsstore.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_modal.h"

AppMainWindow *testMainWindow()
{
    static AppMainWindow *window = [] {
        // Static because QTemporaryDir deletes its folder when destroyed: a plain local would take
        // the folder away as soon as this lambda returns.
        static QTemporaryDir home;
        // Set before any settings call below, as a path worked out earlier could lead to the
        // user's real folders.
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("HOME", home.path().toLocal8Bit());
        QCoreApplication::setApplicationName(QStringLiteral("Melotaxonic"));
        loadModelTexts();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        registerTagItemTypes();
        for (const QString &root : {QStringLiteral(":/libgui/icons"), QStringLiteral(":/app/icons")}) {
            if (!iconRootDirectories().contains(root))
                iconRootDirectories().append(root);
        }
        SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
        makePath(parentPath(SettingsStore::filePath(0)));
        TagEditorRouting::installEventFilter();
        return AppMainWindow::instance();
    }();
    return window;
}

QLineEdit *inPlaceLine(QTableView *view, const QModelIndex &cell)
{
    QWidget *editor = view->indexWidget(cell);
    return editor ? editor->findChild<QLineEdit *>() : nullptr;
}

// The callback keeps the raw `texts` pointer, so the list must outlive the watch: with withinMs
// 1000, a caller waits 1200 ms before its list goes.
void answerNextModal(QMessageBox::StandardButton button, QStringList *texts, int withinMs)
{
    onNextModal(
        [button, texts](QWidget *modal) {
            // A progress dialog shown while slow work runs is not the question: rejecting it
            // would cancel the work.
            if (qobject_cast<ProgressDialog *>(modal))
                return false;
            // Tested before QDialog, its base class; the other way round, a message box would be
            // rejected without its button being clicked.
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                if (texts)
                    texts->append(box->text());
                if (QAbstractButton *b = box->button(button))
                    b->click();
                else
                    box->reject();
            } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
                if (texts)
                    texts->append(dialog->windowTitle());
                dialog->reject();
            }
            return true;
        },
        withinMs);
}
