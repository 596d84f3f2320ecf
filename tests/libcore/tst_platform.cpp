/*
 * Checks the platform services of libcore on Linux: configuration and home folders, bundle ids,
 * flushing, drive types, network paths and showing a file in the file manager. Much of what these
 * functions read is process-wide state, such as environment variables, the application's names and
 * the current folder, so the cases set it, call the function and restore it. ScopedEnv does this
 * for the environment by its scope; the other values are put back by hand before the result is
 * compared. Outside programs are replaced by small shell scripts that log their arguments, with
 * PATH pointing at them alone.
 */
#include <QtTest>

#include "libcore/io/fileinfo.h"
#include "libcore/log/exception.h"
#include "libcore/platform/platformservices.h"
#include "libcore/platform/userfolders.h"

namespace {

// The code of the Exception the call throws, 0 when it throws none.
template<typename Call>
quint32 thrownCode(Call call)
{
    // Only Exception is caught, so anything else still reaches the test framework. Since 0 stands
    // for no exception, expected codes have to be other than 0.
    try {
        call();
    } catch (const Exception &e) {
        return e.code;
    }
    return 0;
}

// Sets an environment variable for one scope; a null value unsets it.
class ScopedEnv
{
public:
    // The old state is read in the initializer list, before the body changes the variable. A
    // separate flag is kept because the old value alone does not tell an unset variable from an
    // empty one.
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name),
          m_had(qEnvironmentVariableIsSet(name)),
          m_old(qgetenv(name))
    {
        // isNull and not isEmpty: QByteArray("") sets the variable to an empty value, and only a
        // default-constructed QByteArray unsets it.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // A variable that was unset before is removed again and not left behind as an empty one.
        // Objects in the same scope are undone in reverse order.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

// Returns void because QVERIFY leaves the function with a plain return. The file is closed before
// it is run, since Linux refuses to execute a file that is still open for writing.
void writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

// Gives a null string while the file cannot be opened, so the polling checks below can call it
// before a script has written its log.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void configBaseDirectory_data()
    {
        QTest::addColumn<bool>("userScope");
        QTest::addColumn<QByteArray>("configHome");
        QTest::addColumn<QByteArray>("configDirs");
        QTest::addColumn<QString>("expected");

        // A null array, which ScopedEnv takes as the order to unset the variable.
        const QByteArray unset;
        QTest::newRow("user from XDG_CONFIG_HOME") << true << QByteArray("/x/cfg") << unset << "/x/cfg";
        QTest::newRow("two trailing slashes go") << true << QByteArray("/x/cfg//") << unset << "/x/cfg";
        QTest::newRow("backslashes become slashes") << true << QByteArray("/x\\cfg\\") << unset << "/x/cfg";
        // "<home>" is a placeholder: the temporary home folder does not exist yet when the rows
        // are built, so the test slot fills in its path.
        QTest::newRow("user without XDG_CONFIG_HOME") << true << unset << unset << "<home>/.config";
        // An empty value is treated like an unset one and leads to the default under the home
        // folder.
        QTest::newRow("user with empty XDG_CONFIG_HOME")
            << true << QByteArray("") << unset << "<home>/.config";
        QTest::newRow("common takes the first entry")
            << false << unset << QByteArray("/a/xdg:/b/xdg") << "/a/xdg";
        // An empty first entry gives the default; the search does not go on to "/b/xdg".
        QTest::newRow("common with empty first entry")
            << false << unset << QByteArray(":/b/xdg") << "/etc/xdg";
        // The common scope must not look at XDG_CONFIG_HOME, which is set here to show that it has
        // no effect.
        QTest::newRow("common without XDG_CONFIG_DIRS")
            << false << QByteArray("/x/cfg") << unset << "/etc/xdg";
    }

    void configBaseDirectory()
    {
        QFETCH(bool, userScope);
        QFETCH(QByteArray, configHome);
        QFETCH(QByteArray, configDirs);
        QFETCH(QString, expected);

        QTemporaryDir home;
        QVERIFY(home.isValid());
        // All three variables are set in each row, so the settings of the machine running the test
        // cannot leak into the result.
        ScopedEnv homeEnv("HOME", QFile::encodeName(home.path()));
        ScopedEnv configHomeEnv("XDG_CONFIG_HOME", configHome);
        ScopedEnv configDirsEnv("XDG_CONFIG_DIRS", configDirs);

        expected.replace(QLatin1String("<home>"), home.path());
        // The leading "::" is needed because this slot has the same name as the free function and
        // would hide it.
        QCOMPARE(::configBaseDirectory(userScope), expected);
        // Folder number 0 is the user scope and 1 the common one; other numbers give a null
        // string, as the next case shows.
        QCOMPARE(specialFolderPath(userScope ? 0 : 1).isEmpty(), false);
    }

    void specialFolderOfUnknownScopeIsNull()
    {
        QVERIFY(specialFolderPath(2).isNull());
        QVERIFY(specialFolderPath(-1).isNull());
    }

    void applicationConfigDirectory_data()
    {
        QTest::addColumn<QString>("organisation");
        QTest::addColumn<QString>("application");
        QTest::addColumn<QString>("expected");

        QTest::newRow("organisation and application") << "Acme"
                                                      << "Tagger"
                                                      << "/cfg/Acme/Tagger";
        QTest::newRow("no organisation") << ""
                                         << "Tagger"
                                         << "/cfg/Tagger";
        // Each name is cleaned for use as a folder name: "My:App" loses its colon and becomes
        // "MyApp".
        QTest::newRow("unsafe characters dropped") << "Acme"
                                                   << "My:App"
                                                   << "/cfg/Acme/MyApp";
    }

    void applicationConfigDirectory()
    {
        QFETCH(QString, organisation);
        QFETCH(QString, application);
        QFETCH(QString, expected);

        // The slash at the end must not show up doubled in the result: "/cfg/" with "Acme" and
        // "Tagger" gives "/cfg/Acme/Tagger".
        ScopedEnv configHome("XDG_CONFIG_HOME", "/cfg/");
        const QString oldOrganisation = QCoreApplication::organizationName();
        const QString oldApplication = QCoreApplication::applicationName();
        QCoreApplication::setOrganizationName(organisation);
        QCoreApplication::setApplicationName(application);
        // The result is stored and the old names are set back before the comparison, because a
        // failing QCOMPARE returns at once and would leave the test names to later cases.
        const QString result = ::applicationConfigDirectory(true);
        QCoreApplication::setOrganizationName(oldOrganisation);
        QCoreApplication::setApplicationName(oldApplication);
        QCOMPARE(result, expected);
    }

    void homeAndMusicFolders()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // HOME gets a slash at the end to show that homePath takes it off.
        ScopedEnv homeEnv("HOME", QFile::encodeName(home.path() + QLatin1Char('/')));
        QCOMPARE(homePath(), home.path());
        // Without a "Music" folder the home folder itself is the answer. Once the folder is
        // created below, the same call must find it, so the first answer may not be cached.
        QCOMPARE(defaultMusicFolder(), home.path());
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Music")));
        QCOMPARE(defaultMusicFolder(), home.path() + QLatin1String("/Music"));
    }

    void drivesAreTheRoot() { QCOMPARE(drives(), QStringList{QStringLiteral("/")}); }

    void bundleNameThrowsOffMac()
    {
        QTemporaryDir dir;
        // The folder exists, so the exception is due to the platform and not to a bad path.
        QCOMPARE(thrownCode([&] { bundleName(dir.path()); }), quint32(BundleNameMissingTextId));
    }

    void setCurrentDirectory()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString old = QDir::currentPath();
        ::setCurrentDirectory(dir.path() + QLatin1Char('/'));
        // The new folder is noted and the old one restored before the check, so a failed
        // comparison does not leave the process in a temporary folder.
        const QString now = QDir::currentPath();
        QDir::setCurrent(old);
        // The system reports the current folder with links resolved, while the temporary path may
        // lead through one, so both sides are made canonical.
        QCOMPARE(QFileInfo(now).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());

        try {
            ::setCurrentDirectory(dir.path() + QLatin1String("/missing"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            // The exception carries the refused path as its only argument, in the form it was
            // passed.
            QCOMPARE(e.code, quint32(CurrentFolderRefusedTextId));
            QCOMPARE(e.arguments, QVariantList{dir.path() + QLatin1String("/missing")});
        }
        // A refused change must leave the current folder as it was.
        QCOMPARE(QDir::currentPath(), old);
    }

    void applicationBundleId_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("organisation");
        QTest::addColumn<QString>("application");
        QTest::addColumn<QString>("expected");

        QTest::newRow("domain with www") << ""
                                         << "http://www.Example.com"
                                         << "Acme"
                                         << "Tagger 2"
                                         << "com.example.Tagger";
        QTest::newRow("domain keeps hyphen") << ""
                                             << "http://example.org"
                                             << ""
                                             << "My-App"
                                             << "org.example.My-App";
        QTest::newRow("bare domain") << ""
                                     << "example.org"
                                     << ""
                                     << "My-App"
                                     << "org.example.My-App";
        // Without a domain the organisation name is used: "Acme Ltd." loses its blank and dot,
        // goes to lower case and gets "com." in front.
        QTest::newRow("organisation name") << ""
                                           << ""
                                           << "Acme Ltd."
                                           << "Tagger"
                                           << "com.acmeltd.Tagger";
        // The application name serves twice, in lower case as the organisation part and with its
        // capitals as the last part.
        QTest::newRow("application name when no organisation") << ""
                                                               << ""
                                                               << ""
                                                               << "Tag App 3"
                                                               << "com.tagapp.TagApp";
        // A given prefix comes before both domain and organisation. It is put in lower case but
        // not reversed, since it already has the order of a bundle id.
        QTest::newRow("prefix wins") << "Org.Example"
                                     << "http://www.other.net"
                                     << "Acme"
                                     << "Tagger"
                                     << "org.example.Tagger";
    }

    void applicationBundleId()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, domain);
        QFETCH(QString, organisation);
        QFETCH(QString, application);
        QFETCH(QString, expected);

        const QString oldDomain = QCoreApplication::organizationDomain();
        const QString oldOrganisation = QCoreApplication::organizationName();
        const QString oldApplication = QCoreApplication::applicationName();
        QCoreApplication::setOrganizationDomain(domain);
        QCoreApplication::setOrganizationName(organisation);
        QCoreApplication::setApplicationName(application);
        // Called with the test names in place; they are reset before the comparison, so a failing
        // row does not affect the next one.
        const QString result = ::applicationBundleId(prefix);
        QCoreApplication::setOrganizationDomain(oldDomain);
        QCoreApplication::setOrganizationName(oldOrganisation);
        QCoreApplication::setApplicationName(oldApplication);
        QCOMPARE(result, expected);
    }

    void flushing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("f.bin"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("data");
        // Closing hands Qt's own buffer to the system, so the file has its content before it is
        // flushed.
        out.close();

        // Success shows only in that neither call throws. The folder is passed with a trailing
        // slash, which must be accepted.
        flushFile(file);
        flushDirectory(dir.path() + QLatin1Char('/'));
        // A folder and a missing path give the same code, as neither is a file.
        QCOMPARE(thrownCode([&] { flushFile(dir.path()); }), quint32(FlushFileNotAFileTextId));
        QCOMPARE(thrownCode([&] { flushFile(dir.filePath(QStringLiteral("missing"))); }),
                 quint32(FlushFileNotAFileTextId));
        QCOMPARE(thrownCode([&] { flushDirectory(file); }), quint32(FlushFolderNotAFolderTextId));
    }

    void driveTypes()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The exact type depends on the machine's temporary folder, so the check only rules out
        // two values and then uses this one as the reference.
        const uint here = driveType(dir.path());
        QVERIFY(here != DriveNoRootDir && here != DriveRemote);
        // A path that does not exist yet belongs to the file system it would be created on.
        QCOMPARE(driveType(dir.path() + QLatin1String("/missing/deeper/x.mp3")), here);
        // Not every system has this memory-backed folder, so the check is skipped where it is
        // absent.
        if (QFileInfo(QStringLiteral("/dev/shm")).isDir())
            QCOMPARE(driveType(QStringLiteral("/dev/shm")), uint(DriveRamDisk));
    }

    void networkPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("network");

        QTest::newRow("share") << "//server/share/x" << true;
        QTest::newRow("local host") << "//localhost/x" << false;
        // The host is compared with regard to case, so only "localhost" in small letters counts as
        // this machine.
        QTest::newRow("local host in capitals is a host of its own") << "//LOCALHOST/x" << true;
        QTest::newRow("loopback address") << "//127.0.0.1/x" << false;
        QTest::newRow("local folder") << QDir::tempPath() << false;
        QTest::newRow("root") << "/" << false;
    }

    void networkPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, network);
        QCOMPARE(isNetworkPath(path), network);
    }

    void revealInFileManager_data()
    {
        QTest::addColumn<bool>("withDBus");
        QTest::addColumn<int>("dbusExitCode");
        QTest::addColumn<bool>("withXdgOpen");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("openedFolder");

        // The file manager service is tried first, and the folder is opened with xdg-open only
        // when that fails. The call reports false only when neither program can be started.
        QTest::newRow("file manager shows the item") << true << 0 << true << true << false;
        // dbus-send does start here, but its exit code of 1 reports failure and must lead to
        // xdg-open.
        QTest::newRow("no file manager service") << true << 1 << true << true << true;
        QTest::newRow("no dbus-send") << false << 0 << true << true << true;
        QTest::newRow("nothing to start") << false << 0 << false << false << false;
    }

    void revealInFileManager()
    {
        QFETCH(bool, withDBus);
        QFETCH(int, dbusExitCode);
        QFETCH(bool, withXdgOpen);
        QFETCH(bool, started);
        QFETCH(bool, openedFolder);

        QTemporaryDir bin;
        QTemporaryDir music;
        QVERIFY(bin.isValid() && music.isValid());
        const QString dbusLog = bin.filePath(QStringLiteral("dbus.log"));
        const QString openLog = bin.filePath(QStringLiteral("open.log"));
        if (withDBus) {
            writeScript(bin.filePath(QStringLiteral("dbus-send")),
                        "printf '%s\\n' \"$@\" > '" + QFile::encodeName(dbusLog) + "'\nexit "
                            + QByteArray::number(dbusExitCode));
        }
        if (withXdgOpen)
            writeScript(bin.filePath(QStringLiteral("xdg-open")),
                        "printf '%s' \"$1\" > '" + QFile::encodeName(openLog) + "'");

        // A comma would split dbus-send's array, so the address must be percent-encoded.
        const QString file = music.filePath(QStringLiteral("a, b.mp3"));
        // PATH holds nothing but the folder with the scripts, so a real dbus-send or xdg-open
        // cannot be started. The scripts still run, as they name /bin/sh by its full path.
        ScopedEnv path("PATH", QFile::encodeName(bin.path()));
        QCOMPARE(::revealInFileManager(file), started);

        if (withDBus) {
            const QStringList arguments = readAll(dbusLog).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QVERIFY(arguments.contains(QStringLiteral("org.freedesktop.FileManager1.ShowItems")));
            // Slashes are left out of the encoding so that the address keeps its folders; the
            // comma becomes %2C and the blank %20.
            const QString uri = QLatin1String("array:string:file://")
                + QString::fromLatin1(QUrl::toPercentEncoding(file, "/"));
            QVERIFY2(arguments.contains(uri), qPrintable(arguments.join(QLatin1Char(' '))));
            QVERIFY(uri.contains(QLatin1String("a%2C%20b.mp3")));
        }
        if (openedFolder) {
            // The opener may still be running when the call returns, so the log is polled. The
            // shell creates the file before printf fills it, hence the content is polled as well.
            QTRY_VERIFY(QFileInfo::exists(openLog));
            // xdg-open gets the folder that holds the file, not the file itself.
            QTRY_COMPARE(readAll(openLog), music.path());
        } else {
            // An absent log proves nothing right after the call, so an opener started by mistake
            // gets 200 ms to write it.
            QTest::qWait(200);
            QVERIFY(!QFileInfo::exists(openLog));
        }
    }

    void revealFolderOpensTheFolderItself()
    {
        QTemporaryDir bin;
        QTemporaryDir music;
        const QString openLog = bin.filePath(QStringLiteral("open.log"));
        writeScript(bin.filePath(QStringLiteral("xdg-open")),
                    "printf '%s' \"$1\" > '" + QFile::encodeName(openLog) + "'");
        ScopedEnv path("PATH", QFile::encodeName(bin.path()));
        // With no dbus-send in PATH the call falls back to xdg-open. A folder is passed on as it
        // is; taking its parent, as for a file, would make the next check fail.
        QVERIFY(::revealInFileManager(music.path()));
        QTRY_COMPARE(readAll(openLog), music.path());
    }
};

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
