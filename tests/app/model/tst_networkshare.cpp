// A collection on a network share that numbers its files anew, fails calls and goes away:
// a file not read whole is never written, a share mounted again is no change on disk, and a
// failure names the error the system gave, leaving the files as they were.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <unistd.h>

#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/audiofilewriterthread.h"
#include "app/model/support_loading.h"
#include "app/model/support_model.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "libcore/io/filetree.h"
#include "libcore/log/exception.h"
#include "libcore/log/logmessage.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_skip.h"
#include "shared/support_testshare.h"
#include "shared/support_tools.h"

namespace {

// A second of tone as an MP3 of several tags, made by lame at the path; false without lame.
bool taggedMp3(const QString &path)
{
    static QTemporaryDir source;
    const QString wav = source.filePath(QStringLiteral("tone.wav"));
    if (!QFileInfo::exists(wav)
        && !run(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", wav}))
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return run(QStringLiteral("lame"), {"--quiet", "--id3v2-only", "--tt", "original", "--ta", "Artist", "--tl",
                                        "Album", "--tn", "3", wav, path});
}

// A tag value as a fresh read of the file finds it.
QString valueOf(const QString &path, int type)
{
    AudioFile file(path);
    try {
        file.readTags(0, true);
    } catch (const Exception &) {
        return QStringLiteral("<unreadable>");
    }
    return file.combinedTag() ? file.combinedTag()->itemValue(type).toString() : QString();
}

QString titleOf(const QString &path)
{
    return valueOf(path, TagItemType::Title);
}

QString artistOf(const QString &path)
{
    return valueOf(path, TagItemType::Artist);
}

QString albumOf(const QString &path)
{
    return valueOf(path, TagItemType::Album);
}

// Gives the file of the table a new title, as an edit in the window does.
void editTitle(TestMainWindow &window, AudioFile *file, const QString &title)
{
    auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
    QVERIFY(update->workingTag(file)->setItemValue(TagItemType::Title, title) >= 0);
    window.operationQueue()->apply(update);
}

// Every message the window showed, as the user reads it.
QString shownText(const TestMainWindow &window)
{
    QStringList texts;
    for (const QList<LogMessage> &shown : window.shownMessages) {
        for (const LogMessage &message : shown)
            texts.append(formatMessageText(message.code, message.arguments));
    }
    return texts.join(u'\n');
}

// Words a failure must not use where the file is there and the system said something else.
void checkNoFalseCause(const QString &text)
{
    for (const char *untrue : {"does not exist", "no longer exists", "random positions", "could not be put back",
                               "changed on disk", "changed by another program"})
        QVERIFY2(!text.contains(QLatin1String(untrue)), qPrintable(text));
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

class TestNetworkShare : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { loadModelTexts(); }

    void remountIsNoChange_data();
    void remountIsNoChange();
    void fileNotReadWholeIsNeverSaved_data();
    void fileNotReadWholeIsNeverSaved();
    void failuresNameTheSystemsError_data();
    void failuresNameTheSystemsError();
    void loadReportCountsTheFilesNotRead_data();
    void loadReportCountsTheFilesNotRead();
    void notSavedSaysItsCause_data();
    void notSavedSaysItsCause();
};

void TestNetworkShare::remountIsNoChange_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("wholeSeconds");
    QTest::addColumn<bool>("saved");

    QTest::newRow("numbered anew") << "renumber" << false << true;
    QTest::newRow("mounted again") << "remount" << false << true;
    QTest::newRow("dropped and back") << "drop" << false << true;
    // A share that keeps whole seconds cannot tell by times: the file is read again.
    QTest::newRow("mounted again, whole seconds") << "remount" << true << true;
    QTest::newRow("changed by another program, mounted again") << "change" << false << false;
    QTest::newRow("changed by another program, whole seconds") << "change" << true << false;
}

// A share mounted again hands out new inode numbers: the edits are saved over the file as it
// is, which no other program changed; one that another program did change is still refused.
void TestNetworkShare::remountIsNoChange()
{
    QFETCH(QString, how);
    QFETCH(bool, wholeSeconds);
    QFETCH(bool, saved);

    TestShare share;
    if (!taggedMp3(share.backing(QStringLiteral("album/a.mp3"))))
        MELO_SKIP_TOOL("ffmpeg or lame is missing");
    if (!share.mount())
        MELO_SKIP_TOOL(share.whyNot());
    share.setWholeSeconds(wholeSeconds);
    const QString path = share.path(QStringLiteral("album/a.mp3"));

    TestMainWindow window;
    addAudioFiles({path}, QString());
    QCOMPARE(window.store()->loadedFiles().size(), 1);
    AudioFile *file = *window.store()->loadedFiles().cbegin();
    editTitle(window, file, QStringLiteral("edited"));

    if (how == u"renumber") {
        share.renumber();
    } else if (how == u"remount") {
        QVERIFY(share.remount());
    } else if (how == u"drop") {
        share.drop();
        QVERIFY(!QFileInfo::exists(path));
        share.comeBack();
    } else {
        // Another program writes the file (a byte more) while the share is away.
        QVERIFY(share.unmount());
        QFile backing(share.backing(QStringLiteral("album/a.mp3")));
        QVERIFY(backing.open(QIODevice::Append) && backing.write("x") == 1);
        backing.close();
        QVERIFY(share.mount());
    }
    const QByteArray before = fileBytes(share.backing(QStringLiteral("album/a.mp3")));
    window.shownMessages.clear();
    QCOMPARE(saveAudioFiles({file}, false), saved);
    if (saved) {
        QCOMPARE(titleOf(path), QStringLiteral("edited"));
        QCOMPARE(artistOf(path), QStringLiteral("Artist"));
        QVERIFY2(!shownText(window).contains(QLatin1String("changed")), qPrintable(shownText(window)));
        // The next save goes through as well: the file's new status was taken.
        editTitle(window, file, QStringLiteral("edited again"));
        QVERIFY(saveAudioFiles({file}, false));
        QCOMPARE(titleOf(path), QStringLiteral("edited again"));
    } else {
        QCOMPARE(fileBytes(share.backing(QStringLiteral("album/a.mp3"))), before);
        QVERIFY(!shownWith(window, FileChangedOnDiskTextId).isEmpty());
    }
}

void TestNetworkShare::fileNotReadWholeIsNeverSaved_data()
{
    QTest::addColumn<bool>("tool");
    QTest::addColumn<int>("count"); // reads of the file that fail; 0: every one

    QTest::newRow("window, one read") << false << 1;
    QTest::newRow("window, every read") << false << 0;
    QTest::newRow("tagtool, one read") << true << 1;
    QTest::newRow("tagtool, every read") << true << 0;
}

// Reads of the file fail with EIO while it is loaded; the share is well again at the save. The
// file is written only where its tags were read whole all the same (a read tried again): every
// tag it held stays. Otherwise it is never written, in the window or by tagtool, and says why.
void TestNetworkShare::fileNotReadWholeIsNeverSaved()
{
    QFETCH(bool, tool);
    QFETCH(int, count);

    TestShare share;
    if (!taggedMp3(share.backing(QStringLiteral("a.mp3"))) || !taggedMp3(share.backing(QStringLiteral("b.mp3"))))
        MELO_SKIP_TOOL("ffmpeg or lame is missing");
    if (!share.mount())
        MELO_SKIP_TOOL(share.whyNot());
    // Each read of the program one call of the share.
    share.setDirectIo(true);
    const QString path = share.path(QStringLiteral("a.mp3"));
    const QByteArray before = fileBytes(share.backing(QStringLiteral("a.mp3")));
    share.fail(QStringLiteral("EIO"), QStringLiteral("read"), QStringLiteral("/a.mp3"), count);

    bool saved = false;
    if (tool) {
        const QString tagtool = QCoreApplication::applicationDirPath() + QStringLiteral("/tagtool");
        QProcess process;
        process.start(tagtool, {QStringLiteral("write"), path, QStringLiteral("--set"), QStringLiteral("Title=edited")});
        QVERIFY(process.waitForFinished(120000));
        QVERIFY(share.failedCalls() > 0);
        saved = process.exitCode() == 0;
        const QByteArray errors = process.readAllStandardError();
        QVERIFY2(saved || errors.contains(reason(EIO).toLocal8Bit()) || errors.contains("not read whole"),
                 errors.constData());
    } else {
        TestMainWindow window;
        addFolders({share.path()}, false);
        QVERIFY(share.failedCalls() > 0);
        share.clearFaults();
        AudioFile *failed = nullptr;
        for (AudioFile *file : window.store()->loadedFiles()) {
            if (file->fileName() == u"a.mp3")
                failed = file;
        }
        // Left out of the table, or kept there and refused by the save unless read whole.
        if (failed) {
            editTitle(window, failed, QStringLiteral("edited"));
            window.shownMessages.clear();
            saved = saveAudioFiles({failed}, false);
            QVERIFY2(saved || shownText(window).contains(QLatin1String("a.mp3")), qPrintable(shownText(window)));
        }
    }
    share.clearFaults();
    if (saved) {
        QVERIFY(count != 0);
        QCOMPARE(titleOf(path), QStringLiteral("edited"));
        QCOMPARE(artistOf(path), QStringLiteral("Artist"));
        QCOMPARE(albumOf(path), QStringLiteral("Album"));
    } else {
        QCOMPARE(fileBytes(share.backing(QStringLiteral("a.mp3"))), before);
    }
}

void TestNetworkShare::failuresNameTheSystemsError_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("ops");

    QTest::newRow("save, EIO writing") << "save" << "EIO" << "write";
    QTest::newRow("save, ENOSPC writing") << "save" << "ENOSPC" << "write";
    QTest::newRow("save, share gone") << "save" << "ENOTCONN" << "all";
    // A FLAC file of two names is written in place, under a roll-back journal, moving its audio:
    // a save that no byte reached leaves it as it was, and is not said to have damaged it.
    QTest::newRow("save in place, EIO writing") << "save in place" << "EIO" << "write";
    QTest::newRow("save in place, ENOSPC writing") << "save in place" << "ENOSPC" << "write";
    QTest::newRow("rename, EIO") << "rename" << "EIO" << "names";
    QTest::newRow("rename, share gone") << "rename" << "ENOTCONN" << "all";
    QTest::newRow("move, ENOSPC") << "move" << "ENOSPC" << "names";
    QTest::newRow("move, share gone") << "move" << "ENOTCONN" << "all";
}

// Calls of the share fail while every file is there: the failure names the system's error,
// never a cause that is not true, and the files are as they were.
void TestNetworkShare::failuresNameTheSystemsError()
{
    QFETCH(QString, action);
    QFETCH(QString, error);
    QFETCH(QString, ops);
    const int number = error == u"EIO" ? EIO : error == u"ENOSPC" ? ENOSPC : ENOTCONN;

    TestShare share;
    const bool inPlace = action == u"save in place";
    const QString name = inPlace ? QStringLiteral("a.flac") : QStringLiteral("a.mp3");
    const QString backing = share.backing(QStringLiteral("album/") + name);
    if (inPlace) {
        QVERIFY(QDir().mkpath(share.backing(QStringLiteral("album"))));
        if (!run(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                                            "-metadata", "title=original", backing}))
            MELO_SKIP_TOOL("ffmpeg is missing");
        QCOMPARE(::link(qPrintable(backing), qPrintable(share.backing(QStringLiteral("second.flac")))), 0);
    } else if (!taggedMp3(backing)) {
        MELO_SKIP_TOOL("ffmpeg or lame is missing");
    }
    QVERIFY(QDir().mkpath(share.backing(QStringLiteral("other"))));
    if (!share.mount())
        MELO_SKIP_TOOL(share.whyNot());
    const QString path = share.path(QStringLiteral("album/") + name);
    const QByteArray before = fileBytes(backing);

    QString text;
    if (action.startsWith(u"save")) {
        TestMainWindow window;
        addAudioFiles({path}, QString());
        QCOMPARE(window.store()->loadedFiles().size(), 1);
        AudioFile *file = *window.store()->loadedFiles().cbegin();
        // Longer than the tag's room: the file is written anew beside the old one.
        editTitle(window, file, QString(5000, u't'));
        share.fail(error, ops);
        window.shownMessages.clear();
        QVERIFY(!saveAudioFiles({file}, false));
        text = shownText(window);
    } else {
        share.fail(error, ops);
        const QString to = action == u"rename" ? share.path(QStringLiteral("album/b.mp3"))
                                               : share.path(QStringLiteral("other/a.mp3"));
        try {
            movePath(path, to);
            QFAIL("the move went through");
        } catch (const Exception &e) {
            text = e.message();
        }
    }
    QVERIFY(share.failedCalls() > 0);
    QVERIFY2(text.contains(reason(number)), qPrintable(text));
    checkNoFalseCause(text);
    share.clearFaults();
    QCOMPARE(fileBytes(backing), before);
    QCOMPARE(QDir(share.backing(QStringLiteral("other"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
    QCOMPARE(QDir(share.backing(QStringLiteral("album"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList({name}));
}

void TestNetworkShare::loadReportCountsTheFilesNotRead_data()
{
    QTest::addColumn<QString>("how");

    // a01 to a09 fail once the folder is listed: a05 with a read error, the others as a share
    // that went away.
    QTest::newRow("gone once listed") << "listed";
    // The same files are opened and their first read goes through; every call after it fails:
    // the share dies while each is read.
    QTest::newRow("reads fail part-way") << "part-way";
    // The share goes away for good after some calls, wherever the reader is then.
    QTest::newRow("gone after some reads") << "after";
}

// The share goes away while a folder is read: the report's headline counts the files that could
// not be read, each file's line carries the error the system gave for that very file, and no
// file is said to be damaged or other than its name says.
void TestNetworkShare::loadReportCountsTheFilesNotRead()
{
    QFETCH(QString, how);

    TestShare share;
    // An Ogg file's length is read at its end, in calls of its own after the tags at its start.
    const QString suffix = how == u"part-way" ? QStringLiteral(".ogg") : QStringLiteral(".mp3");
    const QString first = share.backing(QStringLiteral("album/a01") + suffix);
    if (suffix == u".ogg") {
        QVERIFY(QDir().mkpath(share.backing(QStringLiteral("album"))));
        if (!run(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=120",
                                            "-c:a", "libvorbis", "-metadata", "title=original", first}))
            MELO_SKIP_TOOL("ffmpeg is missing");
    } else if (!taggedMp3(first)) {
        MELO_SKIP_TOOL("ffmpeg or lame is missing");
    }
    QStringList names;
    for (int i = 1; i <= 12; ++i) {
        names.append(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')) + suffix);
        if (i > 1)
            QVERIFY(QFile::copy(first, share.backing(QStringLiteral("album/") + names.last())));
    }
    if (!share.mount())
        MELO_SKIP_TOOL(share.whyNot());
    const auto errorOf = [&how](int i) {
        return how == u"after" ? ENOTCONN : i == 4 ? EIO : ENOTCONN;
    };
    if (how == u"listed") {
        share.fail(QStringLiteral("EIO"), QStringLiteral("open,read,getattr"), QStringLiteral("/a05"));
        share.fail(QStringLiteral("ENOTCONN"), QStringLiteral("open,read,getattr"), QStringLiteral("/a0"));
    } else if (how == u"part-way") {
        share.setDirectIo(true);
        for (int i = 0; i < 9; ++i)
            share.fail(QLatin1String(i == 4 ? "EIO" : "ENOTCONN"), QStringLiteral("open,read"),
                       QLatin1Char('/') + names.at(i), 0, 2);
    } else {
        share.setDirectIo(true);
        share.fail(QStringLiteral("ENOTCONN"), QStringLiteral("open,read"), QStringLiteral("/a"), 0, 14);
    }

    TestMainWindow window;
    addFolders({share.path(QStringLiteral("album"))}, false);
    share.clearFaults();
    QVERIFY(share.failedCalls() > 0);
    QVERIFY(!window.shownMessages.isEmpty());
    const QList<LogMessage> &shown = window.shownMessages.last();
    // The files left out and those listed although not read whole.
    QStringList leftOut = names;
    QStringList notWhole;
    for (AudioFile *file : window.store()->loadedFiles()) {
        leftOut.removeAll(file->fileName());
        if (!file->isReadWhole())
            notWhole.append(file->fileName());
    }
    const QStringList failed = leftOut + notWhole;
    QVERIFY2(failed.size() > 1, qPrintable(failed.join(u' ')));
    if (how != u"after")
        QCOMPARE(failed.size(), 9);
    // The headline is the newest warning or error: the count of the files left out where there
    // are, else the files listed without all of their tags.
    LogMessage headline;
    for (const LogMessage &message : shown) {
        if (message.level == LogLevel::Warning || message.level == LogLevel::Error)
            headline = message;
    }
    if (!leftOut.isEmpty()) {
        QCOMPARE(headline.code, quint32(FilesNotReadTextId));
        QCOMPARE(headline.arguments.value(0).toInt(), leftOut.size());
        QCOMPARE(headline.arguments.value(1).toInt(), 12);
    } else {
        QCOMPARE(headline.code, quint32(NotReadWholeTextId));
        QCOMPARE(headline.arguments.value(0).toInt(), notWhole.size());
    }
    for (const QString &name : failed) {
        const int i = int(names.indexOf(name));
        const QString reasonGiven = reason(errorOf(i));
        const QString otherReason = reason(errorOf(i) == EIO ? ENOTCONN : EIO);
        bool named = false;
        for (const LogMessage &message : shown) {
            const QString text = formatMessageText(message.code, message.arguments);
            if (message.level < LogLevel::Warning || !text.contains(name))
                continue;
            QVERIFY2(!text.contains(otherReason), qPrintable(text));
            named = named || text.contains(reasonGiven);
        }
        QVERIFY2(named, qPrintable(name + u'\n' + shownText(window)));
    }
    const QString text = shownText(window);
    checkNoFalseCause(text);
    for (const char *untrue : {"damaged", "not what", "no valid", "looks like", "is empty"})
        QVERIFY2(!text.contains(QLatin1String(untrue)), qPrintable(text));
}

void TestNetworkShare::notSavedSaysItsCause_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("surface");     // "window", or the tag tool's verb
    QTest::addColumn<QString>("file");        // the file not saved, below the folder edited
    QTest::addColumn<QStringList>("said");    // what its words say
    QTest::addColumn<QStringList>("notSaid"); // what they must not say

    const QString changed = QStringLiteral("changed on disk");
    const QString menu = QStringLiteral("revert ▸ revert tag");
    const QString again = QStringLiteral("run the command again");
    const QString reached = QStringLiteral("could not be reached and was not written: ") + reason(ENOTCONN);
    for (const bool tool : {false, true}) {
        const char *where = tool ? "tagtool edit" : "window";
        const QString surface = tool ? QStringLiteral("edit") : QStringLiteral("window");
        const QStringList noMenu = tool ? QStringList{QStringLiteral("▸")} : QStringList();
        // The share goes away while a file written in place waits for its batch.
        QTest::addRow("%s, share dropped during a save in place", where)
            << "drop" << surface << "b/2.mp3" << QStringList{reached}
            << QStringList{changed, QStringLiteral("revert")};
        // The folder of a file still to be saved becomes another user's link to a copy of it.
        QTest::addRow("%s, folder exchanged for another user's link", where)
            << "link" << surface << "b/2.mp3"
            << QStringList{QStringLiteral("follow the link"),
                           QStringLiteral("top/b: it belongs to another user")}
            << QStringList{changed, QStringLiteral("no longer exists"), QStringLiteral("revert")};
        // The true causes keep their words; the tool has no menu to send the user to.
        QTest::addRow("%s, changed by another program", where)
            << "change" << surface << "b/2.mp3"
            << QStringList{QStringLiteral("changed on disk after it was loaded and was not saved"),
                           tool ? again : menu}
            << noMenu;
        QTest::addRow("%s, another name made while it was saved", where)
            << "second name" << surface << "c/3.mp3"
            << QStringList{QStringLiteral("got another name (a hard link or a mount)"), tool ? again : menu}
            << noMenu;
    }
    QTest::newRow("tagtool write, changed by another program")
        << "change" << "write" << "c/3.mp3"
        << QStringList{QStringLiteral("changed on disk after it was loaded and was not saved"), again}
        << QStringList{QStringLiteral("▸")};
}

// Something happens to the files of a folder's save while the save waits on a call of the
// share: the file it leaves is named with what really kept it from being written, in the
// window's report and in the tag tool's words, and is as it was (or as the other program left
// it). Of the three files, 1 and 3 are written anew (the call waited on is the making of a new
// file), 2 in place with the batch; `tagtool write` saves 3 alone.
void TestNetworkShare::notSavedSaysItsCause()
{
    QFETCH(QString, situation);
    QFETCH(QString, surface);
    QFETCH(QString, file);
    QFETCH(QStringList, said);
    QFETCH(QStringList, notSaid);
    if (situation == u"link" && ::geteuid() != 0)
        QSKIP("giving a link another owner needs root");

    TestShare share;
    for (const char *name : {"top/a/1.mp3", "top/b/2.mp3", "top/c/3.mp3", "private/b/2.mp3"}) {
        if (!taggedMp3(share.backing(QLatin1String(name))))
            MELO_SKIP_TOOL("ffmpeg or lame is missing");
    }
    {
        // Saved once, with room in its tag: the save of the new title writes it in place.
        AudioFile once(share.backing(QStringLiteral("top/b/2.mp3")));
        once.readTags(0, true);
        QVERIFY(once.tag(0)->setItemValue(TagItemType::Title, QStringLiteral("saved once")) >= 0);
        once.writeTags(0);
    }
    if (!share.mount())
        MELO_SKIP_TOOL(share.whyNot());
    // More than the fresh files' tags have room for: they are written anew.
    const QString title(300, u't');
    const QString top = share.path(QStringLiteral("top"));
    const QString path = top + QLatin1Char('/') + file;
    const QByteArray before = fileBytes(share.backing(QStringLiteral("top/") + file));
    const QByteArray privateBefore = fileBytes(share.backing(QStringLiteral("private/b/2.mp3")));

    // Waits for the save to make the new file of the first file (link) or the last (others),
    // then acts as the situation says and lets the save go on.
    share.stall(QStringLiteral("create"),
                situation == u"link" ? QStringLiteral("/top/a/") : QStringLiteral("/top/c/"), 120);
    const auto act = [&] {
        if (situation == u"drop") {
            share.drop();
            return true;
        }
        bool done = false;
        if (situation == u"link") {
            const QByteArray folder = QFile::encodeName(top + QStringLiteral("/b"));
            const QByteArray away = QFile::encodeName(top + QStringLiteral("/away"));
            const QByteArray theirs = QFile::encodeName(share.path(QStringLiteral("private/b")));
            done = ::rename(folder.constData(), away.constData()) == 0
                && ::symlink(theirs.constData(), folder.constData()) == 0
                && ::lchown(folder.constData(), 65534, 65534) == 0;
        } else if (situation == u"change") {
            QFile other(path);
            done = other.open(QIODevice::Append) && other.write("x") == 1;
        } else {
            // Not in the file's folder, which the waiting call keeps locked.
            done = ::link(QFile::encodeName(path).constData(),
                          QFile::encodeName(top + QStringLiteral("/3 again.mp3")).constData())
                == 0;
        }
        share.release();
        return done;
    };
    bool acted = false;
    std::thread actor([&] { acted = share.waitForStall(120000) && act(); });
    // A check that fails leaves no thread behind.
    const auto joined = qScopeGuard([&] {
        if (actor.joinable())
            actor.join();
    });
    QString words;
    if (surface != u"window") {
        QProcess process;
        const QString set = QStringLiteral("Title=") + title;
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tagtool"),
                      surface == u"write"
                          ? QStringList{QStringLiteral("write"), path, QStringLiteral("--set"), set}
                          : QStringList{QStringLiteral("edit"), top, QStringLiteral("--set"), set,
                                        QStringLiteral("--save")});
        QVERIFY(process.waitForFinished(240000));
        QCOMPARE(process.exitCode(), 1);
        if (surface == u"write")
            words = QString::fromLocal8Bit(process.readAllStandardError());
        for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value(QStringLiteral("path")).toString() == path) {
                QVERIFY(!object.value(QStringLiteral("saved")).toBool());
                words = object.value(QStringLiteral("error")).toString();
            }
        }
    } else {
        TestMainWindow window;
        addFolders({top}, true);
        QList<AudioFile *> files = window.store()->loadedFiles().values();
        QCOMPARE(files.size(), 3);
        // Saved in the order of the walk, as the tool saves them.
        std::sort(files.begin(), files.end(),
                  [](const AudioFile *a, const AudioFile *b) { return a->filePath() < b->filePath(); });
        for (AudioFile *loaded : files)
            editTitle(window, loaded, title);
        window.shownMessages.clear();
        QVERIFY(!saveAudioFiles(files, false));
        // Every message the report shows of the file.
        for (const QList<LogMessage> &shown : std::as_const(window.shownMessages)) {
            for (const LogMessage &message : shown) {
                if ((message.level == LogLevel::Warning || message.level == LogLevel::Error)
                    && message.text().contains(path))
                    words += message.text() + u'\n';
            }
        }
    }
    actor.join();
    QVERIFY(acted);
    for (const QString &part : said)
        QVERIFY2(words.contains(part), qPrintable(words));
    for (const QString &untrue : notSaid)
        QVERIFY2(!words.contains(untrue), qPrintable(words));
    share.clearFaults();
    if (situation == u"link") {
        QCOMPARE(fileBytes(share.backing(QStringLiteral("top/away/2.mp3"))), before);
        QCOMPARE(fileBytes(share.backing(QStringLiteral("private/b/2.mp3"))), privateBefore);
    } else if (situation != u"change") {
        QCOMPARE(fileBytes(share.backing(QStringLiteral("top/") + file)), before);
    }
}

QTEST_MAIN(TestNetworkShare)
#include "tst_networkshare.moc"
