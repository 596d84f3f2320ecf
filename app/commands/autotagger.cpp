#include "app/commands/autotagger.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QScopeGuard>

#include "app/commands/commandstextids.h"
#include "app/commands/fileactions.h"
#include "app/identification/idmainhandlerthread.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/shell/appmainwindow.h"
#include "app/webservice/metadataapicall.h"
#include "app/webservice/servicecheckthread.h"
#include "libcore/text/counttext.h"
#include "libcore/image/webimagecache.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/log/logmessage.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/progress/progressdialog.h"

namespace {
SettingsPageOpener &opener()
{
    static SettingsPageOpener function;
    return function;
}
} // namespace

void setSettingsPageOpener(const SettingsPageOpener &function)
{
    opener() = function;
}

const SettingsPageOpener &settingsPageOpener()
{
    return opener();
}

bool ensureInternetAccess()
{
    if (SettingsStore::boolValue(QStringLiteral("internetAccess")))
        return true;
    IAppMainWindow *window = IAppMainWindow::instance();
    if (!window)
        return false;
    if (!opener()) {
        window->showInformation(upperCaseFirst(textForId(InternetAccessOffTextId)));
        return false;
    }
    if (window->askQuestion(upperCaseFirst(textForId(InternetAccessQuestionTextId)),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        != QMessageBox::Yes)
        return false;
    opener()(window->dialogParent(), QStringLiteral("internetAccess"));
    // Allowed there, the command that asked goes on.
    return SettingsStore::boolValue(QStringLiteral("internetAccess"));
}

void startAutoTagger()
{
    // One run at a time: a click made while a run ends must not start a second one.
    static bool running = false;
    if (running)
        return;
    running = true;
    const auto done = qScopeGuard([] {
        // What the user did while the run ended comes now, and finds the run over but still
        // marked: it starts no second one.
        QCoreApplication::processEvents();
        running = false;
    });
    QObject scratch;
    BufferedLogger logger;
    AppMainWindow *window = AppMainWindow::instance();
    if (!ensureInternetAccess())
        return;
    // Taken once the settings that the question may have opened were applied.
    const AudioFileSelection selection = *window->selection();
    const int files = int(selection.dataTypesByFile().size());
    Logger::info(countTextId(files, AutoTaggerStartedOneTextId, AutoTaggerStartedTextId), {files});

    // A silent server is waited for under the progress dialog, which the user can cancel.
    auto *check = new ServiceCheckThread(&scratch);
    if (!runProgressThread(check, false, window)) {
        // No thread for the check is no cancel: the log says why.
        if (check->failedToStart())
            window->showLogMessages(&logger);
        else
            Logger::info(AutoTaggerCanceledTextId);
        return;
    }
    if (!check->succeeded()) {
        Logger::error(PingFailedTextId, {serviceAddressForMessages()});
        window->showLogMessages(&logger);
        return;
    }

    auto *thread = new IdMainHandlerThread(selection, &scratch);
    const QPointer<IdMainHandlerThread> worker(thread);
    const bool finished = runProgressThread(thread, true, window);
    if (!finished) {
        // A cancelled worker still reads the files until it notices: the user must not remove
        // or change them under it, so the command ends only once the worker has. The cancel
        // ends its downloads and pauses at once, so this is never a wait on the network; the
        // window's timers go on meanwhile.
        window->setBusyCursor(true);
        while (worker && !worker->wait(20))
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        window->setBusyCursor(false);
    }
    WebImageCache::clear();
    if (!finished) {
        if (worker && worker->failedToStart())
            window->showLogMessages(&logger);
        else
            Logger::info(AutoTaggerCanceledTextId);
        return;
    }
    ModelUpdateOperation *result = thread->takeResult(&scratch);
    if (!result) {
        window->showLogMessages(&logger);
        return;
    }
    window->setBusyCursor(true);
    window->operationQueue()->apply(result);
    window->setBusyCursor(false);
    const QStringList imageFailures = thread->imageFailures();
    if (!imageFailures.isEmpty())
        Logger::warning(AutoTaggerImagesLeftOutTextId, {imageFailureLines(imageFailures).join(u'\n')});
    if (logger.lastError().level == NoLevel && imageFailures.isEmpty())
        Logger::info(countTextId(files, AutoTaggerDoneOneTextId, AutoTaggerDoneTextId), {files});
    else
        Logger::warning(AutoTaggerErrorsTextId);
    // The values are in, but the user is told which artwork is missing and why.
    if (!imageFailures.isEmpty())
        window->showLogMessages(&logger);
    showAddToLibraryHint();
}

void showAddToLibraryHint()
{
    static const QString key = QStringLiteral("showHints/showAddToLibraryHint");
    if (!SettingsStore::boolValue(key))
        return;
    const QString text =
        QStringLiteral("<p style='margin-bottom: 30px;'>%1</p>"
                       "<p style='margin-bottom: 15px;' align='center'><img src='%2'/> <b>%3</b></p>"
                       "<p style='margin-bottom: 30px;' align='center'><img src='%4'/> <b>%5</b></p>")
            .arg(upperCaseFirst(textForId(AddToLibraryHintTextId)),
                 iconUrl(QStringLiteral("moveToFolder"), 32), FileActions::moveToLibraryAction()->text(),
                 iconUrl(QStringLiteral("copyToFolder"), 32), FileActions::copyToLibraryAction()->text());
    // "Don't show again": remembered at once, and the user's log says when it could not be.
    if (IAppMainWindow *window = IAppMainWindow::instance())
        window->showHintOnce(key, text, AddToLibraryHintNotSavedTextId);
}
