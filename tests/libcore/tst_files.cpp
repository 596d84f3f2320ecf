#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <thread>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "libcore/io/fileinfo.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/filetransfer.h"
#include "libcore/io/filetree.h"
#include "libcore/io/folderlistingcache.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/halfdonerenames.h"
#include "libcore/io/iostream.h"
#include "libcore/io/regularfile.h"
#include "libcore/io/wholefile.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/text/texttable.h"
#include "shared/support_casefolding.h"
#include "shared/support_mount.h"
#include "shared/support_socket.h"
#include "shared/support_skip.h"
#include "shared/support_testshare.h"

namespace {

class CollectingLogger : public Logger
{
public:
    CollectingLogger() { setRegistered(true); }
    void log(const LogMessage &message) override { messages.append(message); }
    int count(quint32 code) const
    {
        return int(std::count_if(messages.cbegin(), messages.cend(),
                                 [code](const LogMessage &m) { return m.code == code; }));
    }
    QList<LogMessage> messages;
};

template<typename Call>
quint32 thrownCode(Call call)
{
    try {
        call();
    } catch (const Exception &e) {
        return e.code;
    }
    return 0;
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

void makeFile(const QString &path, const QByteArray &content = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

void makeLink(const QString &target, const QString &link)
{
    std::filesystem::create_symlink(fsPath(target), fsPath(link));
}

// What QDir lists in a walk of the folder: each folder's matching names, then its subfolders
// by name ignoring case, links back up the branch not entered.
QStringList walkedByQDir(const QString &folder, const QString &prefix, const QStringList &patterns,
                         QDir::Filters filter, QSet<QString> &branch)
{
    QStringList result;
    for (const QString &name : QDir(folder).entryList(patterns, filter, QDir::NoSort))
        result.append(prefix + name);
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    branch.insert(canonical);
    for (const QString &name : QDir(folder).entryList(SubfoldersFilter, QDir::Name | QDir::IgnoreCase)) {
        const QString child = folder + u'/' + name;
        if (QFileInfo(child).isDir() && !branch.contains(QFileInfo(child).canonicalFilePath()))
            result += walkedByQDir(child, prefix + name + u'/', patterns, filter, branch);
    }
    branch.remove(canonical);
    return result;
}

bool isLink(const QString &path)
{
    return QFileInfo(path).isSymLink();
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry below root, links shown with their target text and never followed, so two
// trees compare equal when they hold the same names, kinds, contents and links.
QStringList treeOf(const QString &root)
{
    QStringList entries;
    const auto base = fsPath(root);
    std::error_code error;
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    for (auto it = std::filesystem::recursive_directory_iterator(base, options, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const QString relative = QString::fromStdString(it->path().lexically_relative(base).string());
        const auto type = it->symlink_status(error).type();
        if (type == std::filesystem::file_type::symlink)
            entries.append(
                relative + QLatin1String(" -> ")
                + QString::fromStdString(std::filesystem::read_symlink(it->path(), error).string()));
        else if (type == std::filesystem::file_type::directory)
            entries.append(relative + QLatin1Char('/'));
        else
            entries.append(relative + QLatin1String(" = ")
                           + QString::fromUtf8(contentOf(QString::fromStdString(it->path().string()))));
    }
    entries.sort();
    return entries;
}

// Takes permissions away for one scope and gives them back, so the temporary folders can go.
class Restricted
{
public:
    Restricted(const QString &path, QFileDevice::Permissions permissions)
        : m_path(path),
          m_old(QFile::permissions(path))
    {
        QFile::setPermissions(path, permissions);
    }
    ~Restricted() { QFile::setPermissions(m_path, m_old); }

private:
    QString m_path;
    QFileDevice::Permissions m_old;
};

constexpr QFileDevice::Permissions ReadOnlyFolder = QFileDevice::ReadOwner | QFileDevice::ExeOwner;

} // namespace

class TestFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;
    QString root() const { return m_dir->path(); }

    // Whether the folder is there, on another file system than the test's own folder.
    bool onAnotherFileSystem(const QTemporaryDir &other) const
    {
        struct stat here {};
        struct stat there {};
        return other.isValid() && ::stat(QFile::encodeName(root()).constData(), &here) == 0
            && ::stat(QFile::encodeName(other.path()).constData(), &there) == 0 && here.st_dev != there.st_dev;
    }

    // A tree with hidden entries, nested folders and mixed case.
    void makeMusicTree()
    {
        makeFile(root() + QLatin1String("/a.mp3"));
        makeFile(root() + QLatin1String("/B.flac"));
        makeFile(root() + QLatin1String("/.hidden.mp3"));
        makeFile(root() + QLatin1String("/sub/c.mp3"));
        makeFile(root() + QLatin1String("/sub/subsub/d.mp3"));
        makeFile(root() + QLatin1String("/.hiddensub/e.mp3"));
        QDir().mkpath(root() + QLatin1String("/Zed"));
    }

private Q_SLOTS:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
    }

    // ---- file information ----

    void singlePathFailures_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<quint32>("code");

        QTest::newRow("size of a folder") << "fileSize"
                                          << "folder" << quint32(FileSizeNotAFileTextId);
        QTest::newRow("size of a missing path") << "fileSize"
                                                << "missing" << quint32(FileSizeMissingTextId);
        QTest::newRow("size of a broken link") << "fileSize"
                                               << "broken" << quint32(FileSizeMissingTextId);
        QTest::newRow("creation time of a missing path")
            << "creationTime"
            << "missing" << quint32(FileCreationTimeMissingTextId);
        QTest::newRow("modification time of a missing path")
            << "modificationTime"
            << "missing" << quint32(FileModificationTimeMissingTextId);
        QTest::newRow("last read time of a missing path")
            << "lastReadTime"
            << "missing" << quint32(FileLastReadTimeMissingTextId);
        QTest::newRow("permissions of a missing path") << "permissions"
                                                       << "missing" << quint32(FilePermissionsMissingTextId);
        QTest::newRow("permission test of a missing path")
            << "hasPermission"
            << "missing" << quint32(FilePermissionCheckMissingTextId);
        QTest::newRow("permissions refused") << "setPermissions"
                                             << "missing" << quint32(FilePermissionsRefusedTextId);
        QTest::newRow("link of a plain file") << "readLink"
                                              << "file" << quint32(FileNotALinkTextId);
        QTest::newRow("link of a missing path") << "readLink"
                                                << "missing" << quint32(FileNotALinkTextId);
        QTest::newRow("flush of a missing path") << "flushToDisk"
                                                 << "missing" << quint32(FileFlushNotAFileTextId);
        QTest::newRow("exact case of a missing path") << "exactCasePath"
                                                      << "missing" << quint32(FileExactCaseMissingTextId);
        QTest::newRow("entry count of a missing path") << "entryCount"
                                                       << "missing" << quint32(FolderCountFailedTextId);
        QTest::newRow("entry count of a file") << "entryCount"
                                               << "file" << quint32(FolderCountFailedTextId);
        QTest::newRow("folder below a file") << "makePath"
                                             << "below file" << quint32(TreeMakeFolderFailedTextId);
        QTest::newRow("remove a missing path") << "removePath"
                                               << "missing" << quint32(TreeRemoveMissingTextId);
        QTest::newRow("remove the root") << "removePath"
                                         << "root" << quint32(TreeRemoveRootTextId);
        QTest::newRow("resize a missing path") << "truncateFile"
                                               << "missing" << quint32(TreeResizeMissingTextId);
        QTest::newRow("resize a folder") << "truncateFile"
                                         << "folder" << quint32(TreeResizeNotAFileTextId);
        QTest::newRow("list a missing folder") << "listFiles"
                                               << "missing" << quint32(FolderListFailedTextId);
        QTest::newRow("list a file") << "listFiles"
                                     << "file" << quint32(FolderListFailedTextId);
    }

    void singlePathFailures()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(quint32, code);

        makeFile(root() + QLatin1String("/file"));
        QDir().mkpath(root() + QLatin1String("/folder"));
        makeLink(root() + QLatin1String("/gone"), root() + QLatin1String("/broken"));
        const QString target = path == QLatin1String("root") ? QStringLiteral("/")
            : path == QLatin1String("below file")            ? root() + QLatin1String("/file/x")
                                                             : root() + QLatin1Char('/') + path;
        const QStringList before = treeOf(root());

        const QHash<QString, std::function<void(const QString &)>> operations = {
            {"fileSize", [](const QString &p) { fileSize(p); }},
            {"creationTime", [](const QString &p) { creationTime(p); }},
            {"modificationTime", [](const QString &p) { modificationTime(p); }},
            {"lastReadTime", [](const QString &p) { lastReadTime(p); }},
            {"permissions", [](const QString &p) { permissions(p); }},
            {"hasPermission", [](const QString &p) { hasPermission(p, QFileDevice::ReadOwner); }},
            {"setPermissions", [](const QString &p) { setPermissions(p, QFileDevice::ReadOwner); }},
            {"readLink", [](const QString &p) { readLink(p); }},
            {"flushToDisk", [](const QString &p) { flushToDisk(p); }},
            {"exactCasePath", [](const QString &p) { exactCasePath(p); }},
            {"entryCount", [](const QString &p) { entryCount(p); }},
            {"makePath", [](const QString &p) { makePath(p); }},
            {"removePath", [](const QString &p) { removePath(p); }},
            {"truncateFile", [](const QString &p) { truncateFile(p, 0); }},
            {"listFiles",
             [](const QString &p) { listDirectory(p, QDir::Files, QDir::NoSort, false, false); }},
        };
        QVERIFY(operations.contains(operation));
        try {
            // A trailing slash changes nothing: the file system is asked without it.
            operations.value(operation)(target == QLatin1String("/") ? target : target + QLatin1Char('/'));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, code);
            QVERIFY(e.logged);
            QCOMPARE(e.arguments.value(0).toString(), QDir::toNativeSeparators(target));
        }
        QCOMPARE(treeOf(root()), before);
    }

    void fileInformation()
    {
        const QString file = root() + QLatin1String("/f.mp3");
        makeFile(file, "12345");
        makeLink(file, root() + QLatin1String("/link"));
        const QDateTime stamp(QDate(2020, 5, 17), QTime(12, 30, 15), Qt::UTC);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }

        QCOMPARE(fileSize(file + QLatin1Char('/')), qint64(5));
        QCOMPARE(fileSize(root() + QLatin1String("/link")), qint64(5));
        QCOMPARE(modificationTime(file), stamp);
        QVERIFY(creationTime(file).isValid());
        QVERIFY(lastReadTime(file).isValid());
        QCOMPARE(readLink(root() + QLatin1String("/link")), file);
        QVERIFY(hasPermission(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(permissions(file) & QFileDevice::ReadOwner);
        flushToDisk(file);
        flushToDisk(root() + QLatin1Char('/'));
        QCOMPARE(isFileSystemCaseSensitive(), Qt::CaseSensitive);
        // The canonical path resolves links and a trailing slash.
        QCOMPARE(exactCasePath(root() + QLatin1String("/link/")), QFileInfo(file).canonicalFilePath());
    }

    void makeWritable_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("changed");

        QTest::newRow("read-only for all") << 0444 << 0644 << true;
        QTest::newRow("owner only") << 0400 << 0600 << true;
        QTest::newRow("executable kept") << 0555 << 0755 << true;
        QTest::newRow("already writable") << 0640 << 0640 << false;
    }

    void makeWritable()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(bool, changed);

        const QString file = root() + QLatin1String("/song.mp3");
        makeFile(file);
        std::filesystem::permissions(fsPath(file), std::filesystem::perms(before));
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto closeFd = qScopeGuard([fd] { ::close(fd); });
        // Another file put at the path after the opening keeps its permissions: the change
        // goes to the file opened.
        const QString moved = root() + QLatin1String("/opened.mp3");
        QVERIFY(QFile::rename(file, moved));
        makeFile(file);
        std::filesystem::permissions(fsPath(file), std::filesystem::perms(0444));
        QCOMPARE(::makeWritable(fd, file), changed);
        QCOMPARE(int(std::filesystem::status(fsPath(moved)).permissions()), after);
        QCOMPARE(int(std::filesystem::status(fsPath(file)).permissions()), 0444);
        QCOMPARE(::makeWritable(fd, file), false);
    }

    // ---- folder walks ----

    void entryCounts()
    {
        const QString folder = root() + QLatin1String("/f");
        QDir().mkpath(folder);
        QCOMPARE(entryCount(folder), 2);
        makeFile(folder + QLatin1String("/a"));
        makeFile(folder + QLatin1String("/b"));
        makeFile(folder + QLatin1String("/.hidden"));
        QCOMPARE(entryCount(folder + QLatin1Char('/')), 4);
    }

    void folderListingsSharedInABatch()
    {
        const QString folder = root() + QLatin1String("/f");
        QDir().mkpath(folder);
        makeFile(folder + QLatin1String("/a"));
        auto names = [](const FolderListingCache::Listing &listing) {
            QStringList sorted = listing.names;
            sorted.sort();
            return sorted;
        };
        // Counted as entryCount counts; past the limit only the count is kept.
        QCOMPARE(FolderListingCache::list(folder, 100).count, entryCount(folder));
        QCOMPARE(names(FolderListingCache::list(folder, 100)), (QStringList{".", "..", "a"}));
        const FolderListingCache::Listing small = FolderListingCache::list(folder, 2);
        QCOMPARE(small.count, 3);
        QVERIFY(small.names.isEmpty());
        QCOMPARE(FolderListingCache::list(root() + QLatin1String("/none"), 100).count, 0);

        // Every kind of entry is counted as QDir counts it.
        const QString kinds = root() + QLatin1String("/kinds");
        QDir().mkpath(kinds + QLatin1String("/sub"));
        makeFile(kinds + QLatin1String("/file"));
        makeFile(kinds + QLatin1String("/.hidden"));
        makeLink(kinds + QLatin1String("/file"), kinds + QLatin1String("/to file"));
        makeLink(kinds + QLatin1String("/sub"), kinds + QLatin1String("/to sub"));
        makeLink(kinds + QLatin1String("/gone"), kinds + QLatin1String("/broken"));
        QCOMPARE(mkfifo(QFile::encodeName(kinds + QLatin1String("/pipe")).constData(), 0600), 0);
        makeFile(kinds + QStringLiteral("/caf\u00e9 \u6771\u4eac.jpg"));
        QStringList expected = QDir(kinds).entryList();
        expected.sort();
        QCOMPARE(names(FolderListingCache::list(kinds, 100)), expected);
        QCOMPARE(FolderListingCache::list(kinds, 100).count, entryCount(kinds));

        {
            FolderListingCache::Scope batch;
            QCOMPARE(FolderListingCache::list(folder, 100).count, 3);
            makeFile(folder + QLatin1String("/b"));
            {
                // An inner scope shares the outer one's listings.
                FolderListingCache::Scope inner;
                QCOMPARE(FolderListingCache::list(folder, 100).count, 3);
            }
            QCOMPARE(FolderListingCache::list(folder, 100).count, 3);
            // Only the last few folders are kept: after listing others, the folder is read anew.
            for (int i = 0; i < 8; ++i) {
                const QString other = root() + QStringLiteral("/o%1").arg(i);
                QDir().mkpath(other);
                QCOMPARE(FolderListingCache::list(other, 100).count, 2);
            }
            QCOMPARE(FolderListingCache::list(folder, 100).count, 4);
            makeFile(folder + QLatin1String("/c"));
        }
        // Outside a batch every call lists the folder.
        QCOMPARE(FolderListingCache::list(folder, 100).count, 5);
    }

    // The threads of one load share their listings: a folder one of them listed is not
    // listed again by another, and a thread outside that batch lists it anew.
    void folderListingsSharedByThreads()
    {
        const QString folder = root() + QLatin1String("/shared");
        QDir().mkpath(folder);
        makeFile(folder + QLatin1String("/a"));
        const auto shared = FolderListingCache::share(4);
        const auto countOnThread = [&](const std::shared_ptr<FolderListingCache::Shared> &listings) {
            int count = -1;
            std::thread thread([&] {
                FolderListingCache::Scope batch(listings);
                count = FolderListingCache::list(folder, 100).count;
            });
            thread.join();
            return count;
        };
        QCOMPARE(countOnThread(shared), 3);
        makeFile(folder + QLatin1String("/b"));
        QCOMPARE(countOnThread(shared), 3);
        QCOMPARE(countOnThread(nullptr), 4);
        {
            // A thread already in a batch of its own keeps it.
            FolderListingCache::Scope own;
            QCOMPARE(FolderListingCache::list(folder, 100).count, 4);
            makeFile(folder + QLatin1String("/c"));
            FolderListingCache::Scope joined(shared);
            QCOMPARE(FolderListingCache::list(folder, 100).count, 4);
        }
        // Folders of all the threads are kept: four threads, four folders each.
        for (int i = 0; i < 15; ++i) {
            const QString other = root() + QStringLiteral("/s%1").arg(i);
            QDir().mkpath(other);
            std::thread([&] {
                FolderListingCache::Scope batch(shared);
                FolderListingCache::list(other, 100);
            }).join();
        }
        QCOMPARE(countOnThread(shared), 3);
        QCOMPARE(countOnThread(FolderListingCache::share(1)), 5);
    }

    void listFiles_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<bool>("fullPaths");
        QTest::addColumn<QStringList>("expected");

        const int files = QDir::Files;
        const int noSort = QDir::NoSort;
        const QStringList mp3{"*.mp3"};
        QTest::newRow("top folder only")
            << "<root>" << mp3 << files << noSort << false << false << QStringList{"a.mp3"};
        QTest::newRow("patterns ignore case")
            << "<root>" << QStringList{"*.MP3"} << files << noSort << false << false << QStringList{"a.mp3"};
        QTest::newRow("case-sensitive patterns when asked")
            << "<root>" << QStringList{"*.MP3"} << int(QDir::Files | QDir::CaseSensitive) << noSort << false
            << false << QStringList{};
        QTest::newRow("hidden entries when asked")
            << "<root>" << mp3 << int(QDir::Files | QDir::Hidden) << noSort << false << false
            << QStringList{".hidden.mp3", "a.mp3"};
        QTest::newRow("files and folders by name")
            << "<root>" << QStringList{} << int(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)
            << int(QDir::Name | QDir::IgnoreCase) << false << false
            << QStringList{"a.mp3", "B.flac", "sub", "Zed"};
        QTest::newRow("default filter lists dot entries")
            << "<root>" << QStringList{} << int(QDir::NoFilter) << noSort << false << false
            << QStringList{".", "..", "a.mp3", "B.flac", "sub", "Zed"};
        QTest::newRow("recursive enters hidden folders, subfolders by name")
            << "<root>" << mp3 << files << noSort << true << false
            << QStringList{"a.mp3", ".hiddensub/e.mp3", "sub/c.mp3", "sub/subsub/d.mp3"};
        QTest::newRow("recursive with full paths")
            << "<root>/" << mp3 << files << noSort << true << true
            << QStringList{"<root>/a.mp3", "<root>/.hiddensub/e.mp3", "<root>/sub/c.mp3",
                           "<root>/sub/subsub/d.mp3"};
        QTest::newRow("folders appear only when the filter asks")
            << "<root>/sub" << QStringList{} << int(QDir::AllEntries | QDir::NoDotAndDotDot) << noSort << true
            << false << QStringList{"c.mp3", "subsub", "subsub/d.mp3"};
    }

    void listFiles()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, patterns);
        QFETCH(int, filter);
        QFETCH(int, sort);
        QFETCH(bool, recursive);
        QFETCH(bool, fullPaths);
        QFETCH(QStringList, expected);

        makeMusicTree();
        folder.replace(QLatin1String("<root>"), root());
        expected.replaceInStrings(QLatin1String("<root>"), root());
        LinearProgressObject progress;
        QCOMPARE(::listFiles(folder, patterns, QDir::Filters(filter), QDir::SortFlags(sort), recursive,
                             fullPaths, &progress),
                 expected);
        QVERIFY(progress.isFinished());
        QCOMPARE(progress.statusArguments().value(1).toInt(), int(expected.size()));
    }

    void walkListsWhatQDirLists_data()
    {
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<int>("filter");
        const int every = int(QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QTest::newRow("files, as the folder search walks")
            << QStringList{"*.mp3", "*.flac"} << (int(QDir::Files) | every);
        QTest::newRow("files, no patterns") << QStringList{} << (int(QDir::Files) | every);
        QTest::newRow("folders") << QStringList{} << (int(QDir::Dirs) | every);
        QTest::newRow("files and folders, patterns")
            << QStringList{"*a*"} << (int(QDir::Files | QDir::Dirs) | every);
        QTest::newRow("case-sensitive patterns")
            << QStringList{"*.MP3"} << (int(QDir::Files | QDir::CaseSensitive) | every);
        QTest::newRow("without system entries")
            << QStringList{} << int(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    void walkListsWhatQDirLists()
    {
        // Walks that read folders directly must list exactly what QDir lists, in its order:
        // links to folders and files, a dangling link, a pipe, hidden entries, names that sort
        // differently with and without case.
        QFETCH(QStringList, patterns);
        QFETCH(int, filter);
        makeMusicTree();
        for (const char *name : {"b", "A", "_x", "a_", "\u00c4b", "z", "Ab"})
            makeFile(root() + QLatin1String("/mixed/") + QString::fromUtf8(name) + QLatin1String("/t.mp3"));
        makeFile(root() + QLatin1String("/mixed/Song.MP3"));
        makeFile(root() + QLatin1String("/mixed/.dot.flac"));
        makeLink(root() + QLatin1String("/sub"), root() + QLatin1String("/mixed/linked folder"));
        makeLink(root() + QLatin1String("/a.mp3"), root() + QLatin1String("/mixed/linked.mp3"));
        makeLink(root() + QLatin1String("/nowhere.mp3"), root() + QLatin1String("/mixed/dangling.mp3"));
        makeLink(QStringLiteral(".."), root() + QLatin1String("/mixed/up"));
        QVERIFY(mkfifo(QFile::encodeName(root() + QLatin1String("/mixed/pipe.mp3")).constData(), 0600) == 0);

        QSet<QString> branch;
        const QStringList expected = walkedByQDir(root(), QString(), patterns, QDir::Filters(filter), branch);
        QVERIFY(expected.contains(QStringLiteral("mixed/linked folder/c.mp3")) || !patterns.isEmpty()
                || !(filter & QDir::Files));
        CollectingLogger logger;
        QCOMPARE(::listFiles(root(), patterns, QDir::Filters(filter), QDir::NoSort, true, false), expected);
        // The pipe and the dangling link are entries, not folders that could not be read.
        QCOMPARE(logger.messages.size(), 0);
    }

    // A name that is not valid UTF-8 is never listed, by either road of the walk: its text
    // (U+FFFD for the bad bytes) would name the file spelled that way beside it, which is
    // listed once, as itself. What the walk would take or enter is logged, each on its own. A
    // valid name that begins with a byte-order mark is listed as itself, beside the name without.
    void undecodableNamesAreLeftOut_data()
    {
        QTest::addColumn<int>("sort");
        QTest::newRow("read directly") << int(QDir::NoSort);
        QTest::newRow("listed by QDir") << int(QDir::Name);
    }
    void undecodableNamesAreLeftOut()
    {
        QFETCH(int, sort);
        const QString top = root() + QLatin1String("/names");
        // Beyond what QDir can remove.
        const auto removeAll = qScopeGuard([&] {
            QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), top});
        });
        makeFile(top + QStringLiteral("/Caf\uFFFD.mp3"));
        makeFile(top + QLatin1String("/plain.mp3"));
        const QByteArray base = QFile::encodeName(top) + '/';
        makeFile(top + QLatin1String("/bom.mp3"));
        for (const QByteArray &name : {QByteArray("Caf\xe9.mp3"), QByteArray("Caf\xe8.mp3"), QByteArray("x\xff.txt"),
                                       QByteArray("\xEF\xBB\xBF" "bom.mp3")}) {
            QFile file;
            const int fd = ::open((base + name).constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        QCOMPARE(::mkdir((base + "\xc0").constData(), 0755), 0);
        QCOMPARE(isFaithfulName("Caf\xe9.mp3"), false);
        QCOMPARE(isFaithfulName(QStringLiteral("Caf\uFFFD.mp3").toUtf8()), true);
        QCOMPARE(isFaithfulName("\xEF\xBB\xBF" "bom.mp3"), true);
        QCOMPARE(decodedFileName("\xEF\xBB\xBF\xEF\xBB\xBF" "bom.mp3"), QStringLiteral("\uFEFF\uFEFFbom.mp3"));
        QCOMPARE(undecodablePathText("a/\xe9\xc3\xa9\xf0\x9f\x8e\xb5\xc3"),
                 QStringLiteral("a/\\xE9\u00e9\U0001F3B5\\xC3"));

        CollectingLogger logger;
        qsizetype undecodable = 0;
        QStringList listed = ::listFiles(top, {QStringLiteral("*.mp3")},
                                         QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                         QDir::SortFlags(sort), true, false, nullptr, &undecodable);
        listed.sort();
        QCOMPARE(listed, (QStringList{QStringLiteral("Caf\uFFFD.mp3"), QStringLiteral("bom.mp3"),
                                      QStringLiteral("plain.mp3"), QStringLiteral("\uFEFFbom.mp3")}));
        QCOMPARE(undecodable, 2);
        QStringList reported;
        for (const LogMessage &message : logger.messages) {
            QCOMPARE(message.arguments.value(1).toString(), textForId(NameNotUtf8TextId));
            reported.append(QString::number(message.code) + u' ' + message.arguments.value(0).toString());
        }
        reported.sort();
        const QString unreachable = QString::number(FileUnreachableTextId) + u' ' + top;
        QCOMPARE(
            reported,
            (QStringList{unreachable + QLatin1String("/Caf\\xE8.mp3"),
                         unreachable + QLatin1String("/Caf\\xE9.mp3"),
                         QString::number(FolderListFailedTextId) + u' ' + top + QLatin1String("/\\xC0")}));
    }

    void listRootHasNoDoubledSlash()
    {
        const QStringList entries =
            listDirectory(QStringLiteral("/"), QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort, false, true);
        QVERIFY(!entries.isEmpty());
        for (const QString &entry : entries)
            QVERIFY2(entry.startsWith(QLatin1Char('/')) && !entry.startsWith(QLatin1String("//")),
                     qPrintable(entry));
    }

    void cancelledWalkReturnsNothing()
    {
        makeMusicTree();
        LinearProgressObject progress;
        // Cancel while the walk is in its second folder.
        connect(&progress, &ProgressObject::progressUpdated, &progress, [&progress] {
            if (progress.statusArguments().value(0).toString().endsWith(QLatin1String(".hiddensub")))
                progress.cancel();
        });
        QCOMPARE(
            ::listFiles(root(), {QStringLiteral("*.mp3")}, QDir::Files, QDir::NoSort, true, false, &progress),
            QStringList{});
        QVERIFY(progress.isCanceled());
    }

    void linkCyclesAreWalkedOnce()
    {
        makeFile(root() + QLatin1String("/top/f.txt"));
        makeFile(root() + QLatin1String("/top/sub/g.txt"));
        makeLink(QStringLiteral(".."), root() + QLatin1String("/top/sub/up"));
        makeLink(QStringLiteral("sub"), root() + QLatin1String("/top/sub2"));
        const QString top = root() + QLatin1String("/top");

        // The link back up is not entered again; a link elsewhere is.
        QCOMPARE(::listFiles(top, {}, QDir::Files, QDir::NoSort, true, false),
                 (QStringList{"f.txt", "sub/g.txt", "sub2/g.txt"}));
        QVERIFY(isRemovable(top));

        // Copies and removals treat the links as links.
        copyPath(top, root() + QLatin1String("/copy"));
        QCOMPARE(treeOf(root() + QLatin1String("/copy")), treeOf(top));
        removePath(top);
        QVERIFY(!QFileInfo::exists(top));
    }

    // What a save stopped part-way left behind is no file of the user's: a walk for files
    // leaves it out; one that takes folders too (to copy or remove a tree) lists it.
    void saveLeftoversAreNotFound()
    {
        makeFile(root() + QLatin1String("/a.mp3"));
        makeFile(root() + QLatin1String("/.a.mp3.melotaxonic-save-k3x9q0"));
        makeFile(root() + QLatin1String("/sub/.b.mp3.melotaxonic-save-000000"));
        makeFile(root() + QLatin1String("/.c.mp3.melotaxonic-save-ABCDEF"));
        makeFile(root() + QLatin1String("/.melotaxonic-save-abcdef"));
        const QDir::Filters files = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QCOMPARE(::listFiles(root(), {}, files, QDir::NoSort, true, false),
                 (QStringList{".c.mp3.melotaxonic-save-ABCDEF", ".melotaxonic-save-abcdef", "a.mp3"}));
        QCOMPARE(::listFiles(root(), {QStringLiteral("*")}, files, QDir::NoSort, false, false).size(), 3);
        QCOMPARE(::listDirectory(root(), AllEntriesFilter, QDir::NoSort, true, false).size(), 6);
        QVERIFY(isSaveTemporaryName(QStringLiteral(".a.mp3.melotaxonic-save-k3x9q0")));
        QVERIFY(!isSaveTemporaryName(QStringLiteral("a.mp3.melotaxonic-save-k3x9q0")));
    }

    void emptyDirectories_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("empty");

        QTest::newRow("empty folder") << "empty" << true;
        QTest::newRow("folder with a hidden file") << "hidden" << false;
        QTest::newRow("file") << "hidden/.h" << false;
        QTest::newRow("missing") << "missing" << false;
    }

    void emptyDirectories()
    {
        QFETCH(QString, path);
        QFETCH(bool, empty);
        QDir().mkpath(root() + QLatin1String("/empty"));
        makeFile(root() + QLatin1String("/hidden/.h"));
        QCOMPARE(isEmptyDirectory(root() + QLatin1Char('/') + path), empty);
    }

    void wildcardPaths_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("one match") << "<root>/Mus*c" << QStringList{"<root>/Music"};
        QTest::newRow("two matches in listing order")
            << "<root>/Mus*" << QStringList{"<root>/Music", "<root>/Musik"};
        QTest::newRow("wildcards on two levels")
            << "<root>/*/*.mp3" << QStringList{"<root>/Music/x.mp3", "<root>/Other/y.mp3"};
        QTest::newRow("dot-dot kept after each match")
            << "<root>/Mus*/../Other" << QStringList{"<root>/Music/../Other", "<root>/Musik/../Other"};
        QTest::newRow("trailing slash only on folders")
            << "<root>/*/" << QStringList{"<root>/Music/", "<root>/Musik/", "<root>/Other/"};
        QTest::newRow("case matters here") << "<root>/music" << QStringList{};
        QTest::newRow("no match") << "<root>/Nothing*" << QStringList{};
        QTest::newRow("empty pattern") << "" << QStringList{};
        QTest::newRow("root") << "/" << QStringList{"/"};
    }

    void wildcardPaths()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, expected);

        makeFile(root() + QLatin1String("/Music/x.mp3"));
        QDir().mkpath(root() + QLatin1String("/Musik"));
        makeFile(root() + QLatin1String("/Other/y.mp3"));
        makeFile(root() + QLatin1String("/file.txt"));
        pattern.replace(QLatin1String("<root>"), root());
        expected.replaceInStrings(QLatin1String("<root>"), root());

        QCOMPARE(expandWildcardPath(pattern), expected);
        QCOMPARE(resolveWildcardPath(pattern), expected.size() == 1 ? expected.first() : QString());
    }

    // ---- removing ----

    void removalStaysInsideTheTree()
    {
        makeFile(root() + QLatin1String("/outside/keep.mp3"));
        makeFile(root() + QLatin1String("/tree/a.mp3"));
        makeFile(root() + QLatin1String("/tree/sub/.hidden"));
        makeLink(root() + QLatin1String("/outside"), root() + QLatin1String("/tree/folderlink"));
        makeLink(root() + QLatin1String("/outside/keep.mp3"), root() + QLatin1String("/tree/sub/filelink"));
        makeLink(root() + QLatin1String("/gone"), root() + QLatin1String("/tree/broken"));

        LinearProgressObject progress;
        removePath(root() + QLatin1String("/tree/"), &progress);
        QVERIFY(!QFileInfo::exists(root() + QLatin1String("/tree")));
        QCOMPARE(treeOf(root()), (QStringList{"outside/", "outside/keep.mp3 = x"}));
        QVERIFY(progress.isFinished());
        QVERIFY(progress.statusArguments().value(0).toString().startsWith(
            QDir::toNativeSeparators(root() + QLatin1String("/tree/"))));

        // A broken link is an entry of its own and can be removed.
        makeLink(root() + QLatin1String("/gone"), root() + QLatin1String("/broken"));
        removePath(root() + QLatin1String("/broken"));
        QVERIFY(!isLink(root() + QLatin1String("/broken")));
    }

    void removalCancelledBeforeItStarts()
    {
        makeFile(root() + QLatin1String("/tree/a.mp3"));
        LinearProgressObject progress;
        progress.cancel();
        removePath(root() + QLatin1String("/tree"), &progress);
        QVERIFY(QFileInfo::exists(root() + QLatin1String("/tree/a.mp3")));
    }

    // ---- copying and moving ----

    void twoPathFailures_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<quint32>("code");

        QTest::newRow("copy a missing source") << false << "<root>/missing"
                                               << "<root>/new" << quint32(TreeCopySourceMissingTextId);
        QTest::newRow("copy below a missing folder")
            << false << "<root>/file.txt"
            << "<root>/missing/new" << quint32(TreeCopyDestinationFolderMissingTextId);
        QTest::newRow("copy onto a file") << false << "<root>/src"
                                          << "<root>/file.txt" << quint32(TreeCopyDestinationExistsTextId);
        QTest::newRow("copy a folder into itself") << false << "<root>/src"
                                                   << "<root>/src/b" << quint32(TreeCopyIntoItselfTextId);
        QTest::newRow("copy a folder into itself by another spelling")
            << false << "<root>/src/"
            << "<root>/./src/b" << quint32(TreeCopyIntoItselfTextId);
        QTest::newRow("copy a folder into its own folder")
            << false << "<root>/src"
            << "<root>/src/inner" << quint32(TreeCopyIntoItselfTextId);
        QTest::newRow("move a missing source") << true << "<root>/missing"
                                               << "<root>/new" << quint32(TreeMoveSourceMissingTextId);
        QTest::newRow("move the root") << true << "/"
                                       << "<root>/new" << quint32(TreeMoveRootTextId);
        QTest::newRow("move below a missing folder")
            << true << "<root>/file.txt"
            << "<root>/missing/new" << quint32(TreeMoveDestinationFolderMissingTextId);
        QTest::newRow("move onto a file") << true << "<root>/src"
                                          << "<root>/file.txt" << quint32(TreeMoveDestinationExistsTextId);
        QTest::newRow("move a folder into itself") << true << "<root>/src"
                                                   << "<root>/src/b" << quint32(TreeMoveIntoItselfTextId);
        QTest::newRow("move a folder into its own folder")
            << true << "<root>/src"
            << "<root>/src/inner" << quint32(TreeMoveIntoItselfTextId);
    }

    void twoPathFailures()
    {
        QFETCH(bool, move);
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(quint32, code);

        makeFile(root() + QLatin1String("/src/f.txt"));
        // An existing folder of the source's name inside the source is no way round the check.
        QDir().mkpath(root() + QLatin1String("/src/inner"));
        makeFile(root() + QLatin1String("/file.txt"));
        source.replace(QLatin1String("<root>"), root());
        destination.replace(QLatin1String("<root>"), root());
        const QStringList before = treeOf(root());

        QCOMPARE(thrownCode([&] { move ? movePath(source, destination) : copyPath(source, destination); }),
                 code);
        QCOMPARE(treeOf(root()), before);
    }

    void copyTree()
    {
        makeFile(root() + QLatin1String("/src/a.mp3"), "a");
        makeFile(root() + QLatin1String("/src/.hidden"), "h");
        makeFile(root() + QLatin1String("/src/sub/deep/b.mp3"), "b");
        QDir().mkpath(root() + QLatin1String("/src/empty"));
        makeLink(QStringLiteral("a.mp3"), root() + QLatin1String("/src/relative"));
        makeLink(QStringLiteral("sub"), root() + QLatin1String("/src/folderlink"));
        makeLink(QStringLiteral("nowhere"), root() + QLatin1String("/src/broken"));

        LinearProgressObject progress;
        copyPath(root() + QLatin1String("/src"), root() + QLatin1String("/dst"), &progress);
        QCOMPARE(treeOf(root() + QLatin1String("/dst")), treeOf(root() + QLatin1String("/src")));
        QVERIFY(progress.isFinished());

        // Into an existing folder, under the source's name.
        QDir().mkpath(root() + QLatin1String("/into"));
        copyPath(root() + QLatin1String("/src/"), root() + QLatin1String("/into/"));
        QCOMPARE(treeOf(root() + QLatin1String("/into/src")), treeOf(root() + QLatin1String("/src")));
        copyPath(root() + QLatin1String("/src/a.mp3"), root() + QLatin1String("/into"));
        QCOMPARE(contentOf(root() + QLatin1String("/into/a.mp3")), QByteArray("a"));
    }

    void linksKeepTheirOwnName_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }

    void linksKeepTheirOwnName()
    {
        QFETCH(bool, move);
        makeFile(root() + QLatin1String("/song.mp3"), "tune");
        makeLink(QStringLiteral("song.mp3"), root() + QLatin1String("/alias.mp3"));
        QDir().mkpath(root() + QLatin1String("/folder"));

        const QString source = root() + QLatin1String("/alias.mp3");
        move ? movePath(source, root() + QLatin1String("/folder"))
             : copyPath(source, root() + QLatin1String("/folder"));
        const QString result = root() + QLatin1String("/folder/alias.mp3");
        QVERIFY(isLink(result));
        QCOMPARE(QString::fromStdString(std::filesystem::read_symlink(fsPath(result)).string()),
                 QStringLiteral("song.mp3"));
        QVERIFY(!QFileInfo::exists(root() + QLatin1String("/folder/song.mp3")));
        QCOMPARE(isLink(source), !move);
    }

    void failedCopyIsRolledBack()
    {
        makeFile(root() + QLatin1String("/src/0dir/a.txt"));
        makeFile(root() + QLatin1String("/src/1.txt"));
        makeFile(root() + QLatin1String("/src/2.txt"));
        makeFile(root() + QLatin1String("/src/3.txt"));
        makeFile(root() + QLatin1String("/src/4.txt"));
        // The destination folder exists and already holds the third file.
        makeFile(root() + QLatin1String("/dst/src/3.txt"), "mine");
        makeFile(root() + QLatin1String("/dst/src/other.txt"), "mine too");
        const QStringList before = treeOf(root());

        CollectingLogger logger;
        try {
            copyPath(root() + QLatin1String("/src"), root() + QLatin1String("/dst"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(TreeCopyFailedTextId));
            QCOMPARE(e.arguments.value(0).toString(), root() + QLatin1String("/src/3.txt"));
            QCOMPARE(e.arguments.value(1).toString(), root() + QLatin1String("/dst/src/3.txt"));
            QVERIFY(!e.arguments.value(2).toString().isEmpty());
        }
        QCOMPARE(treeOf(root()), before);
        QCOMPARE(logger.count(quint32(TreeCopyFailedTextId)), 1);
        QCOMPARE(logger.count(quint32(TreeCopyUndoIncompleteTextId)), 0);
    }

    void moveRenames()
    {
        makeFile(root() + QLatin1String("/a.mp3"), "a");
        makeFile(root() + QLatin1String("/tree/b.mp3"), "b");
        LinearProgressObject progress;
        movePath(root() + QLatin1String("/a.mp3"), root() + QLatin1String("/A.mp3"), &progress);
        movePath(root() + QLatin1String("/tree/"), root() + QLatin1String("/moved"));
        QCOMPARE(treeOf(root()), (QStringList{"A.mp3 = a", "moved/", "moved/b.mp3 = b"}));
        QVERIFY(progress.isFinished());
    }

    void moveOntoItselfUsesAFreeTemporaryName()
    {
        makeFile(root() + QLatin1String("/x.mp3"), "song");
        makeFile(root() + QLatin1String("/x.mp3_"), "taken");
        movePath(root() + QLatin1String("/x.mp3"), root() + QLatin1String("/x.mp3"));
        QCOMPARE(treeOf(root()), (QStringList{"x.mp3 = song", "x.mp3_ = taken"}));
    }

    void moveIntoFolderHoldingTheName()
    {
        makeFile(root() + QLatin1String("/a.mp3"), "new");
        makeFile(root() + QLatin1String("/folder/a.mp3"), "old");
        QCOMPARE(thrownCode(
                     [&] { movePath(root() + QLatin1String("/a.mp3"), root() + QLatin1String("/folder")); }),
                 quint32(TreeCopyDestinationExistsTextId));
        QCOMPARE(contentOf(root() + QLatin1String("/a.mp3")), QByteArray("new"));
        QCOMPARE(contentOf(root() + QLatin1String("/folder/a.mp3")), QByteArray("old"));
    }

    void moveAcrossFileSystems()
    {
        if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            MELO_SKIP_TOOL("needs a second file system at /dev/shm");
        QTemporaryDir other(QStringLiteral("/dev/shm/melo-files-XXXXXX"));
        QVERIFY(other.isValid());
        makeFile(root() + QLatin1String("/tree/a.mp3"), "a");
        makeFile(root() + QLatin1String("/tree/sub/b.mp3"), "b");
        makeLink(QStringLiteral("a.mp3"), root() + QLatin1String("/tree/relative"));
        const QStringList before = treeOf(root() + QLatin1String("/tree"));

        movePath(root() + QLatin1String("/tree"), other.path());
        QCOMPARE(treeOf(other.path() + QLatin1String("/tree")), before);
        QVERIFY(!QFileInfo::exists(root() + QLatin1String("/tree")));

        makeLink(QStringLiteral("gone"), root() + QLatin1String("/alias"));
        movePath(root() + QLatin1String("/alias"), other.path());
        QVERIFY(isLink(other.path() + QLatin1String("/alias")));
        QVERIFY(!isLink(root() + QLatin1String("/alias")));
    }

    // A move or a copy to another file system, killed at each of its steps: whatever the moment,
    // each name holds a whole file or nothing; what the kill left is a temporary, which the next
    // move or copy into the folder removes, with a word in the log.
    void killedTransferAcrossFileSystems_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<int>("step");
        const QList<std::pair<const char *, TransferStep>> steps{{"before the copy", TransferStep::Started},
                                                                 {"during the copy", TransferStep::Writing},
                                                                 {"after the copy", TransferStep::Written},
                                                                 {"after the rename", TransferStep::Placed}};
        for (const bool move : {true, false}) {
            for (const auto &[name, step] : steps)
                QTest::addRow("%s, %s", move ? "move" : "copy", name) << move << int(step);
        }
    }

    void killedTransferAcrossFileSystems()
    {
        QFETCH(bool, move);
        QFETCH(int, step);
        QTemporaryDir other(QStringLiteral("/dev/shm/melo-files-XXXXXX"));
        if (!onAnotherFileSystem(other))
            QSKIP("no second file system: /dev/shm is missing or on the file system of the temporary folder");
        // Larger than one block of the copy, so that a kill while it writes leaves part of it.
        QByteArray bytes(3 * 1024 * 1024 + 123, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) >> 5);
        const QString source = other.path() + QLatin1String("/song.mp3");
        makeFile(source, bytes);
        const QString folder = root() + QLatin1String("/Artist/Album");
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QLatin1String("/song.mp3");

        int reached[2];
        QVERIFY(::pipe(reached) == 0);
        fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(reached[0]);
            setTransferStepHook([&](TransferStep at, const QString &) {
                if (int(at) == step && ::write(reached[1], "s", 1) == 1)
                    ::pause();
            });
            try {
                move ? movePath(source, folder) : copyPath(source, folder);
            } catch (...) {
                _exit(2);
            }
            _exit(::write(reached[1], "d", 1) == 1 ? 0 : 3);
        }
        ::close(reached[1]);
        char byte = 0;
        const bool stopped = child > 0 && ::read(reached[0], &byte, 1) == 1 && byte == 's';
        ::close(reached[0]);
        if (child > 0)
            ::kill(child, SIGKILL);
        QVERIFY(child > 0 && ::waitpid(child, nullptr, 0) == child);
        QVERIFY2(stopped, "the transfer did not reach the step");

        // The source stays whole until the copy has its name; the target is whole or absent.
        QCOMPARE(contentOf(source), bytes);
        const bool placed = step == int(TransferStep::Placed);
        QCOMPARE(QFileInfo::exists(target), placed);
        if (placed)
            QCOMPARE(contentOf(target), bytes);
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("song.mp3"));
        QCOMPARE(left.size(), placed ? 0 : 1);
        for (const QString &name : std::as_const(left))
            QVERIFY2(isSaveTemporaryName(name), qPrintable(name));

        // The next copy into the folder takes the leftover away and says so.
        CollectingLogger logger;
        copyPath(source, folder + QLatin1String("/again.mp3"));
        QCOMPARE(contentOf(folder + QLatin1String("/again.mp3")), bytes);
        QStringList after = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(after, placed ? QStringList({"again.mp3", "song.mp3"}) : QStringList({"again.mp3"}));
        QCOMPARE(logger.count(quint32(SaveLeftoversRemovedTextId)), left.size());
        for (const LogMessage &message : std::as_const(logger.messages)) {
            if (message.code == SaveLeftoversRemovedTextId)
                QCOMPARE(message.arguments, QVariantList({left.first(), QDir::toNativeSeparators(folder)}));
        }
    }

    // A Cancel during a move or a copy to another file system, while it writes and while it
    // reads its copy back: it stops there, the source as it was and nothing left at the target.
    void canceledTransferAcrossFileSystems_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("readingBack");
        for (const bool move : {true, false}) {
            QTest::addRow("%s, writing", move ? "move" : "copy") << move << false;
            QTest::addRow("%s, reading back", move ? "move" : "copy") << move << true;
        }
    }

    void canceledTransferAcrossFileSystems()
    {
        QFETCH(bool, move);
        QFETCH(bool, readingBack);
        QTemporaryDir other(QStringLiteral("/dev/shm/melo-files-XXXXXX"));
        if (!onAnotherFileSystem(other))
            QSKIP("no second file system: /dev/shm is missing or on the file system of the temporary folder");
        QByteArray bytes(3 * 1024 * 1024 + 123, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) >> 5);
        const QString source = other.path() + QLatin1String("/song.mp3");
        makeFile(source, bytes);
        const QString folder = root() + QLatin1String("/Canceled");
        QVERIFY(QDir().mkpath(folder));
        QList<qint64> reported;
        const TransferProgress progress([&](qint64 done, qint64 size) {
            reported.append(done);
            // Half the work is the copy, the other half reading it back.
            return readingBack ? done <= size / 2 : done < 2 * 1024 * 1024;
        });
        try {
            move ? movePath(source, folder) : copyPath(source, folder);
            QFAIL("not stopped");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(TransferCanceledTextId));
        }
        QVERIFY(reported.size() >= 2);
        QVERIFY(std::is_sorted(reported.cbegin(), reported.cend()));
        QCOMPARE(contentOf(source), bytes);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A file saved or written to while its move to another file system copies it (a move left
    // running after a Cancel that wakes up late) stays, with what the save gave it; the copy of
    // the older version goes again and the error says why.
    void moveKeepsASourceChangedWhileCopied_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("saved as a new file") << true;
        QTest::newRow("written in place") << false;
    }

    void moveKeepsASourceChangedWhileCopied()
    {
        QFETCH(bool, replaced);
        QTemporaryDir other(QStringLiteral("/dev/shm/melo-files-XXXXXX"));
        if (!onAnotherFileSystem(other))
            QSKIP("no second file system: /dev/shm is missing or on the file system of the temporary folder");
        const QString source = other.path() + QLatin1String("/song.mp3");
        makeFile(source, "old tags");
        const QString folder = root() + QLatin1String("/Moved");
        QVERIFY(QDir().mkpath(folder));
        const auto restore = qScopeGuard([] { setTransferStepHook({}); });
        setTransferStepHook([&](TransferStep at, const QString &) {
            if (at != TransferStep::Placed)
                return;
            if (replaced) {
                makeFile(source + QLatin1String(".new"), "new tags");
                QVERIFY(::rename(QFile::encodeName(source + QLatin1String(".new")).constData(),
                                 QFile::encodeName(source).constData())
                        == 0);
            } else {
                QFile file(source);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QCOMPARE(file.write("new"), 3);
            }
        });
        try {
            movePath(source, folder);
            QFAIL("the changed source was removed");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(TransferSourceKeptTextId));
            QCOMPARE(e.arguments.value(2).toString(), textForId(TransferSourceChangedTextId));
        }
        QCOMPARE(contentOf(source), QByteArray("new tags"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void renameInsideTheFolder()
    {
        makeFile(root() + QLatin1String("/a.mp3"), "a");
        makeFile(root() + QLatin1String("/c.mp3"), "c");
        renamePath(root() + QLatin1String("/a.mp3"), QStringLiteral("b.mp3"));
        QCOMPARE(contentOf(root() + QLatin1String("/b.mp3")), QByteArray("a"));
        try {
            renamePath(root() + QLatin1String("/b.mp3"), QStringLiteral("c.mp3"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(TreeRenameFailedWithReasonTextId));
            QCOMPARE(e.arguments.size(), 3);
            QVERIFY(!e.arguments.at(2).toString().isEmpty());
        }
        QCOMPARE(contentOf(root() + QLatin1String("/c.mp3")), QByteArray("c"));
    }

    // Names compare by the rule of the folder that holds them; a stand-in folds case below
    // "Fold" here, so the checks are seen on a disk that keeps case.
    void namesFollowTheirFolder()
    {
        const QString fold = root() + QLatin1String("/Fold");
        const QString keep = root() + QLatin1String("/keep");
        makeFile(fold + QLatin1String("/Song.mp3"), "song");
        makeFile(keep + QLatin1String("/Song.mp3"), "kept");
        FolderCaseRules::setStandIn([fold](const QString &folder) {
            return folder == fold || folder.startsWith(fold + QLatin1Char('/')) ? Qt::CaseInsensitive
                                                                              : Qt::CaseSensitive;
        });
        const auto restore = qScopeGuard([] { FolderCaseRules::setStandIn({}); });
        FolderCaseRules rules;
        QCOMPARE(rules.sensitivity(fold), Qt::CaseInsensitive);
        QCOMPARE(rules.sensitivity(keep), Qt::CaseSensitive);
        // The folder's own name lies in a folder that keeps case: only what is below it folds.
        QCOMPARE(rules.key(fold + QLatin1String("/SONG.Mp3")), fold + QLatin1String("/song.mp3"));
        QCOMPARE(rules.key(keep + QLatin1String("/SONG.Mp3")), keep + QLatin1String("/SONG.Mp3"));
        QVERIFY(!rules.samePath(root() + QLatin1String("/FOLD/a"), fold + QLatin1String("/a")));
        // A folder not made yet follows the rule it will have; nothing needs to exist.
        QVERIFY(rules.samePath(fold + QLatin1String("/New/B.mp3"), fold + QLatin1String("/new/b.MP3")));
        QVERIFY(rules.isInside(fold + QLatin1String("/SUB/x.mp3"), fold + QLatin1String("/sub")));
        QVERIFY(!rules.isInside(keep + QLatin1String("/SUB/x.mp3"), keep + QLatin1String("/sub")));
        QVERIFY(!rules.isInside(fold + QLatin1String("/sub"), fold + QLatin1String("/sub")));
        // A name in other case reaches the entry where the folder folds case, and only there.
        QVERIFY(rules.exists(fold + QLatin1String("/song.MP3")));
        QVERIFY(!rules.exists(fold + QLatin1String("/other.mp3")));
        QVERIFY(!rules.exists(keep + QLatin1String("/song.MP3")));
        // Only the disk makes two spellings one entry: here nothing answers to the other case,
        // so the name is free for the file.
        QVERIFY(!isSameEntry(fold + QLatin1String("/Song.mp3"), fold + QLatin1String("/SONG.MP3")));
        QVERIFY(rules.isFreeFor(fold + QLatin1String("/SONG.MP3"), fold + QLatin1String("/Song.mp3")));
        QCOMPARE(rules.storedName(fold + QLatin1String("/SONG.MP3")), QStringLiteral("Song.mp3"));
        QCOMPARE(rules.storedName(keep + QLatin1String("/SONG.MP3")), QStringLiteral("SONG.MP3"));
        QVERIFY(!isSameEntry(keep + QLatin1String("/Song.mp3"), keep + QLatin1String("/SONG.MP3")));
        // The one-off questions ask the same rule, inside a scope with its own cache.
        {
            FolderCaseRules::Scope scope;
            QVERIFY(isSamePath(fold + QLatin1String("/a.mp3"), fold + QLatin1String("/A.MP3")));
            QVERIFY(!isSamePath(keep + QLatin1String("/a.mp3"), keep + QLatin1String("/A.MP3")));
            QVERIFY(isPathInside(fold + QLatin1String("/ALBUM/a.mp3"), fold + QLatin1String("/album")));
            QCOMPARE(pathCaseKey(fold + QLatin1String("/ALBUM")), fold + QLatin1String("/album"));
        }
        // A change of case only is a rename of the entry itself, not a move onto another.
        movePath(fold + QLatin1String("/Song.mp3"), fold + QLatin1String("/SONG.mp3"));
        QCOMPARE(treeOf(fold), QStringList{"SONG.mp3 = song"});

        // Two files the disk keeps apart stay two, whatever the rule says: the name of the one
        // is taken for the other, and a move onto it is refused.
        makeFile(fold + QLatin1String("/Twin.mp3"), "twin");
        makeFile(fold + QLatin1String("/TWIN.mp3"), "TWIN");
        FolderCaseRules fresh;
        QVERIFY(!isSameEntry(fold + QLatin1String("/Twin.mp3"), fold + QLatin1String("/TWIN.mp3")));
        QVERIFY(!fresh.isFreeFor(fold + QLatin1String("/TWIN.mp3"), fold + QLatin1String("/Twin.mp3")));
        QCOMPARE(thrownCode([&] { movePath(fold + QLatin1String("/Twin.mp3"), fold + QLatin1String("/TWIN.mp3")); }),
                 quint32(TreeMoveDestinationExistsTextId));
        QCOMPARE(treeOf(fold), (QStringList{"SONG.mp3 = song", "TWIN.mp3 = TWIN", "Twin.mp3 = twin"}));
    }

    // On a FAT or exFAT image the file system's own rule is found, beside the disk's: the
    // other case reaches the entry, a case-only rename changes the stored name, and the stored
    // spelling is found from any other.
    void caseFoldingFileSystem()
    {
        const QString mountPoint = root() + QLatin1String("/stick");
        CaseFoldingMount mount(mountPoint);
        if (!mount.isMounted())
            QSKIP(qPrintable(mount.whyNot()));
        makeFile(mountPoint + QLatin1String("/Album/Dancing Queen.mp3"), "abba");
        makeFile(root() + QLatin1String("/disk/Song.mp3"), "disk");
        FolderCaseRules rules;
        QCOMPARE(rules.sensitivity(mountPoint), Qt::CaseInsensitive);
        QCOMPARE(rules.sensitivity(mountPoint + QLatin1String("/Album/Not Yet/Deeper")), Qt::CaseInsensitive);
        QCOMPARE(rules.sensitivity(root() + QLatin1String("/disk")), Qt::CaseSensitive);
        QCOMPARE(rules.sensitivity(root()), Qt::CaseSensitive);
        const QString song = mountPoint + QLatin1String("/Album/Dancing Queen.mp3");
        const QString upper = mountPoint + QLatin1String("/ALBUM/DANCING QUEEN.mp3");
        QVERIFY(rules.exists(upper));
        QVERIFY(rules.samePath(song, upper));
        QVERIFY(isSameEntry(song, upper));
        QVERIFY(!isSameEntry(root() + QLatin1String("/disk/Song.mp3"), root() + QLatin1String("/disk/SONG.mp3")));
        QCOMPARE(exactCasePath(mountPoint + QLatin1String("/album/dancing queen.MP3")), song);

        // Looked up before under the new case, as a preview does: a FUSE driver's cached
        // lookup then still shows the entry there while it goes through its temporary name.
        QVERIFY(QFileInfo::exists(mountPoint + QLatin1String("/Album/DANCING QUEEN.mp3")));
        movePath(song, mountPoint + QLatin1String("/Album/DANCING QUEEN.mp3"));
        QCOMPARE(QDir(mountPoint + QLatin1String("/Album")).entryList(QDir::Files),
                 QStringList{"DANCING QUEEN.mp3"});
        QCOMPARE(contentOf(mountPoint + QLatin1String("/Album/DANCING QUEEN.mp3")), QByteArray("abba"));
    }

    // Names that differ only in case are one file only where the disk says so: on exFAT each
    // pair below is created twice and the disk decides whether the second is a file of its own
    // (letters whose case the driver does not fold, though our lower-casing does) or the first
    // again. A file of its own is never replaced by a "case-only" move onto it; the same file
    // is renamed.
    void caseOnlyByTheDisk()
    {
        const QString mountPoint = root() + QLatin1String("/stick");
        CaseFoldingMount mount(mountPoint);
        if (!mount.isMounted())
            QSKIP(qPrintable(mount.whyNot()));
        const QList<std::pair<QString, QString>> pairs{
            {QStringLiteral("abba"), QStringLiteral("ABBA")},
            {QStringLiteral("GRO\u1E9E"), QStringLiteral("gro\u00DF")},
            {QStringLiteral("\u1C90x"), QStringLiteral("\u10D0x")},
            {QStringLiteral("\u13A0x"), QStringLiteral("\uAB70x")},
            {QString::fromUcs4(U"\U00010400x"), QString::fromUcs4(U"\U00010428x")},
            {QStringLiteral("\uA7C0x"), QStringLiteral("\uA7C1x")},
        };
        int apart = 0;
        for (const auto &[upper, lower] : pairs) {
            const QString first = mountPoint + QLatin1Char('/') + upper + QLatin1String(".mp3");
            const QString second = mountPoint + QLatin1Char('/') + lower + QLatin1String(".mp3");
            makeFile(first, "first");
            QFile other(second);
            const bool distinct = other.open(QIODevice::WriteOnly | QIODevice::NewOnly) && other.write("second") == 6;
            other.close();
            // A name the disk cannot hold at all tells nothing.
            if (!distinct && !QFileInfo::exists(second))
                continue;
            apart += distinct ? 1 : 0;
            QCOMPARE(isSameEntry(first, second), !distinct);
            if (distinct) {
                QCOMPARE(thrownCode([&] { movePath(first, second); }), quint32(TreeMoveDestinationExistsTextId));
                QCOMPARE(contentOf(second), QByteArray("second"));
                QCOMPARE(contentOf(first), QByteArray("first"));
            } else {
                movePath(first, second);
                QVERIFY(QDir(mountPoint).entryList(QDir::Files).contains(lower + QLatin1String(".mp3")));
                QVERIFY(!QDir(mountPoint).entryList(QDir::Files).contains(upper + QLatin1String(".mp3")));
                QCOMPARE(contentOf(second), QByteArray("first"));
            }
        }
        // "abba" is one file on every such disk.
        QVERIFY(apart < pairs.size());
    }

    // Where a rename can neither refuse to replace nor make a hard link (exFAT through FUSE),
    // the target's name is held by an empty placeholder first: whatever another program does
    // to it meanwhile, its file is never replaced, and nothing is left behind.
    void renameReservesTheName()
    {
        const QString mountPoint = root() + QLatin1String("/stick");
        CaseFoldingMount mount(mountPoint);
        if (!mount.isMounted())
            QSKIP(qPrintable(mount.whyNot()));
        const auto restore = qScopeGuard([] { setTransferStepHook({}); });
        const QString source = mountPoint + QLatin1String("/song.mp3");
        const QString target = mountPoint + QLatin1String("/moved.mp3");
        makeFile(source, "song");
        int reserved = 0;
        setTransferStepHook([&](TransferStep step, const QString &) {
            reserved += step == TransferStep::NameReserved ? 1 : 0;
        });
        QCOMPARE(renameWithoutReplacing(source, target), 0);
        if (reserved == 0)
            QSKIP("this disk's driver refuses to replace on its own; no placeholder is needed");
        QCOMPARE(QDir(mountPoint).entryList(QDir::Files), QStringList{"moved.mp3"});
        QCOMPARE(contentOf(target), QByteArray("song"));

        // Written into, or replaced by a file of its own: either way theirs, and it stays.
        for (const bool replace : {false, true}) {
            makeFile(source, "song");
            QVERIFY(QFile::remove(target));
            setTransferStepHook([&](TransferStep step, const QString &path) {
                if (step != TransferStep::NameReserved)
                    return;
                if (replace)
                    QFile::remove(path);
                QFile theirs(path);
                if (theirs.open(QIODevice::WriteOnly))
                    theirs.write("theirs");
            });
            QCOMPARE(renameWithoutReplacing(source, target), EEXIST);
            QCOMPARE(contentOf(target), QByteArray("theirs"));
            QCOMPARE(contentOf(source), QByteArray("song"));
        }
        // A folder holds its name with an empty folder; a failed rename takes the placeholder
        // away again.
        setTransferStepHook({});
        QVERIFY(QFile::remove(source));
        makeFile(mountPoint + QLatin1String("/tree/a.mp3"), "a");
        QCOMPARE(renameWithoutReplacing(mountPoint + QLatin1String("/tree"), mountPoint + QLatin1String("/Moved tree")), 0);
        QCOMPARE(contentOf(mountPoint + QLatin1String("/Moved tree/a.mp3")), QByteArray("a"));
        QCOMPARE(renameWithoutReplacing(mountPoint + QLatin1String("/Moved tree"),
                                        mountPoint + QLatin1String("/Moved tree/inside")),
                 EINVAL);
        QCOMPARE(QDir(mountPoint + QLatin1String("/Moved tree")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{"a.mp3"});
    }

    // A rename the system refuses for another reason than another disk (a sticky folder whose
    // file belongs to someone else) is told as it is: nothing is copied. A copy whose source
    // could not go, and that cannot go either, is said to be in both places.
    void refusedRenameIsNoCopy_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<quint32>("code");
        QTest::newRow("file") << "theirs.mp3" << quint32(TreeMoveFailedTextId);
        QTest::newRow("folder") << "their folder" << quint32(TreeMoveFailedTextId);
        QTest::newRow("copy that cannot go") << "copy.mp3" << quint32(TransferBothKeptTextId);
    }

    void refusedRenameIsNoCopy()
    {
        QFETCH(QString, entry);
        QFETCH(quint32, code);
        if (::geteuid() != 0)
            QSKIP("making files of another user in a sticky folder needs root");
        // Reached by another user, who may write the sticky folder but not the files in it.
        QVERIFY(::chmod(QFile::encodeName(root()).constData(), 0711) == 0);
        const QString sticky = root() + QLatin1String("/sticky");
        QVERIFY(QDir().mkpath(sticky));
        QVERIFY(::chmod(QFile::encodeName(sticky).constData(), 01777) == 0);
        makeFile(sticky + QLatin1String("/theirs.mp3"), "theirs");
        makeFile(sticky + QLatin1String("/their folder/a.mp3"), "a");
        makeFile(sticky + QLatin1String("/copy.mp3"), "copy");
        const QStringList before = treeOf(sticky);

        int result[2];
        QVERIFY(::pipe(result) == 0);
        fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(result[0]);
            quint32 thrown = 0;
            if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
                thrown = thrownCode([&] {
                    if (entry == QLatin1String("copy.mp3"))
                        undoCopyOfKeptSource(sticky + QLatin1String("/theirs.mp3"), sticky + QLatin1Char('/') + entry,
                                             EPERM);
                    else
                        movePath(sticky + QLatin1Char('/') + entry, sticky + QLatin1String("/mine"));
                });
            }
            _exit(::write(result[1], &thrown, sizeof thrown) == sizeof thrown ? 0 : 1);
        }
        ::close(result[1]);
        quint32 thrown = 0;
        const bool read = child > 0 && ::read(result[0], &thrown, sizeof thrown) == sizeof thrown;
        ::close(result[0]);
        QVERIFY(child > 0 && ::waitpid(child, nullptr, 0) == child);
        QVERIFY(read);
        QCOMPARE(thrown, code);
        QCOMPARE(treeOf(sticky), before);
    }

    // Where a folder cannot be made or written, the failure and the check before it name what
    // stands in the way and the system's reason.
    void blockedFolders()
    {
        makeFile(root() + QLatin1String("/Collide"), "a file");
        try {
            makePath(root() + QLatin1String("/Collide/Same Name"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(TreeMakeFolderFailedTextId));
            QCOMPARE(e.arguments.value(1).toString(), qt_error_string(ENOTDIR));
        }
        FolderObstacle obstacle = folderObstacle(root() + QLatin1String("/Collide/Same Name/Deeper"));
        QCOMPARE(obstacle.kind, FolderObstacle::LevelNotAFolder);
        QCOMPARE(obstacle.path, root() + QLatin1String("/Collide"));
        QCOMPARE(folderObstacle(root() + QLatin1String("/new/level")).kind, FolderObstacle::None);

        // A folder the program may not write: read-only for an ordinary user, a read-only
        // file system for root, whom permissions do not bind.
        const QString locked = root() + QLatin1String("/locked");
        QVERIFY(QDir().mkpath(locked));
        std::optional<Restricted> restricted;
        bool mounted = false;
        if (::geteuid() == 0) {
            mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                                  QStringLiteral("-o"), QStringLiteral("ro"),
                                                                  QStringLiteral("none"), locked})
                == 0;
            if (!mounted)
                QSKIP("a read-only file system could not be mounted");
        } else {
            restricted.emplace(locked, ReadOnlyFolder);
        }
        const auto unmount = qScopeGuard([&] {
            if (mounted)
                QProcess::execute(QStringLiteral("umount"), {locked});
        });
        obstacle = folderObstacle(locked + QLatin1String("/Artist/Album"));
        QCOMPARE(obstacle.kind, FolderObstacle::NotWritable);
        QCOMPARE(obstacle.path, locked);
        QVERIFY(!obstacle.reason.isEmpty());
        try {
            makePath(locked + QLatin1String("/Artist/Album"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            QCOMPARE(e.code, quint32(TreeMakeFolderFailedTextId));
            QCOMPARE(e.arguments.value(1).toString(), obstacle.reason);
        }
    }

    void linksAndSizes()
    {
        const QString file = root() + QLatin1String("/f.bin");
        makeFile(file, "0123456789");
        createLink(root() + QLatin1String("/link/"), file + QLatin1Char('/'));
        QCOMPARE(readLink(root() + QLatin1String("/link")), file);
        QCOMPARE(thrownCode([&] { createLink(root() + QLatin1String("/link"), file); }),
                 quint32(TreeLinkFailedTextId));

        truncateFile(file, 4);
        QCOMPARE(contentOf(file), QByteArray("0123"));
        truncateFile(file, 6);
        QCOMPARE(contentOf(file), QByteArray("0123\0\0", 6));

        makePath(root() + QLatin1String("/a/b/c/"));
        makePath(root() + QLatin1String("/a/b/c"));
        QVERIFY(QFileInfo(root() + QLatin1String("/a/b/c")).isDir());
    }

    // ---- permissions: these need a user the permission bits apply to ----

    void removableRules_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("removable");

        QTest::newRow("read-only file") << "read-only file" << true;
        QTest::newRow("file in a write-protected folder") << "protected folder" << false;
        QTest::newRow("folder holding a write-protected folder") << "protected inside" << false;
        QTest::newRow("write-protected empty folder") << "protected empty" << true;
        QTest::newRow("empty folder that cannot be read") << "unreadable empty" << false;
        QTest::newRow("folder that cannot be entered") << "unsearchable" << false;
    }

    void removableRules()
    {
        if (::geteuid() == 0)
            QSKIP("the permission bits do not bind root; unprivilegedRun covers this");
        QFETCH(QString, setup);
        QFETCH(bool, removable);

        const QString tree = root() + QLatin1String("/tree");
        makeFile(tree + QLatin1String("/a.mp3"));
        makeFile(tree + QLatin1String("/sub/b.mp3"));
        QDir().mkpath(tree + QLatin1String("/empty"));
        QString path = tree;
        std::unique_ptr<Restricted> restricted;
        if (setup == QLatin1String("read-only file")) {
            path = tree + QLatin1String("/a.mp3");
            restricted.reset(new Restricted(path, QFileDevice::ReadOwner));
        } else if (setup == QLatin1String("protected folder")) {
            path = tree + QLatin1String("/sub/b.mp3");
            restricted.reset(new Restricted(tree + QLatin1String("/sub"), ReadOnlyFolder));
        } else if (setup == QLatin1String("protected inside")) {
            restricted.reset(new Restricted(tree + QLatin1String("/sub"), ReadOnlyFolder));
        } else if (setup == QLatin1String("protected empty")) {
            path = tree + QLatin1String("/empty");
            restricted.reset(new Restricted(path, ReadOnlyFolder));
        } else if (setup == QLatin1String("unreadable empty")) {
            path = tree + QLatin1String("/empty");
            restricted.reset(new Restricted(path, QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        } else if (setup == QLatin1String("unsearchable")) {
            path = tree + QLatin1String("/sub");
            restricted.reset(new Restricted(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        QCOMPARE(isRemovable(path), removable);

        // What isRemovable promises, removal keeps: all or nothing is removed.
        const QStringList before = treeOf(root());
        const quint32 code = thrownCode([&] { removePath(path); });
        QCOMPARE(code, removable ? 0u : quint32(TreeRemoveRefusedTextId));
        QCOMPARE(QFileInfo::exists(path), !removable);
        if (!removable)
            QCOMPARE(treeOf(root()), before);
    }

    void protectedTrees()
    {
        if (::geteuid() == 0)
            QSKIP("the permission bits do not bind root; unprivilegedRun covers this");

        const QString tree = root() + QLatin1String("/tree");
        makeFile(tree + QLatin1String("/a.mp3"), "a");
        makeFile(tree + QLatin1String("/closed/b.mp3"), "b");
        makeFile(tree + QLatin1String("/open/c.mp3"), "c");
        makeFile(tree + QLatin1String("/secret.mp3"), "s");

        {
            // An unreadable subfolder is skipped, with one logged error; the walk goes on.
            Restricted closed(tree + QLatin1String("/closed"),
                              QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            CollectingLogger logger;
            QCOMPARE(::listFiles(tree, {}, QDir::Files, QDir::NoSort, true, false),
                     (QStringList{"a.mp3", "secret.mp3", "open/c.mp3"}));
            QCOMPARE(logger.count(quint32(FolderListFailedTextId)), 1);
            QCOMPARE(thrownCode([&] { entryCount(tree + QLatin1String("/closed")); }),
                     quint32(FolderCountFailedTextId));
        }
        {
            // A file that cannot be read fails the copy, and what was copied goes again.
            Restricted secret(tree + QLatin1String("/secret.mp3"), QFileDevice::WriteOwner);
            QCOMPARE(thrownCode([&] { copyPath(tree, root() + QLatin1String("/copy")); }),
                     quint32(TreeCopySourceUnreadableTextId));
            QVERIFY(!QFileInfo::exists(root() + QLatin1String("/copy")));
        }
        if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
            // A tree that could not be removed afterwards is not moved to another file system.
            QTemporaryDir other(QStringLiteral("/dev/shm/melo-files-XXXXXX"));
            Restricted closed(tree + QLatin1String("/closed"), ReadOnlyFolder);
            QCOMPARE(thrownCode([&] { movePath(tree, other.path()); }), quint32(TreeMoveSourceRefusedTextId));
            QVERIFY(QDir(other.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        }
    }

    // ---- other users' links and files ----

    // A link another user planted in a shared folder leads the walk nowhere: not into a folder
    // of the user's they cannot reach, nor to a file of it; each is named once with its owner.
    // The user's own links are followed, by the walk of our own and by QDir's alike.
    void linksOfOtherUsersAreNotFollowed_data()
    {
        QTest::addColumn<int>("sort");
        QTest::newRow("listed directly") << int(QDir::NoSort);
        QTest::newRow("listed by QDir") << int(QDir::Name | QDir::Reversed);
    }
    void linksOfOtherUsersAreNotFollowed()
    {
        QFETCH(int, sort);
        if (::geteuid() != 0)
            QSKIP("giving a link another owner needs root");
        makeFile(root() + QLatin1String("/private/secret.mp3"));
        makeFile(root() + QLatin1String("/shared/a.mp3"));
        const QString shared = root() + QLatin1String("/shared");
        makeLink(root() + QLatin1String("/private"), shared + QLatin1String("/more"));
        makeLink(root() + QLatin1String("/private/secret.mp3"), shared + QLatin1String("/b.mp3"));
        makeLink(root() + QLatin1String("/private"), shared + QLatin1String("/mine"));
        for (const char *planted : {"/more", "/b.mp3"})
            QVERIFY(::lchown(QFile::encodeName(shared + QLatin1String(planted)).constData(), 65534, 65534)
                    == 0);

        CollectingLogger logger;
        QStringList found = ::listFiles(shared, {QStringLiteral("*.mp3")},
                                        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::SortFlags(sort), true, false);
        found.sort();
        QCOMPARE(found, (QStringList{"a.mp3", "mine/secret.mp3"}));
        QStringList named;
        for (const LogMessage &message : std::as_const(logger.messages)) {
            if (message.code == LinkNotFollowedTextId) {
                QCOMPARE(message.level, LogLevel::Warning);
                QCOMPARE(message.arguments.value(1).toString(), userName(65534));
                named.append(message.arguments.value(0).toString());
            }
        }
        named.sort();
        QCOMPARE(named,
                 (QStringList{QDir::toNativeSeparators(shared + QLatin1String("/b.mp3")),
                              QDir::toNativeSeparators(shared + QLatin1String("/more"))}));
        // The listing that looks for pictures beside the files leaves them out too.
        QStringList beside = FolderListingCache::list(shared, 100).names;
        beside.sort();
        QCOMPARE(beside, (QStringList{".", "..", "a.mp3", "mine"}));
        // A tree is copied and removed with such links in it, as links.
        copyPath(shared, root() + QLatin1String("/copy"));
        QCOMPARE(treeOf(root() + QLatin1String("/copy")), treeOf(shared));
        removePath(shared);
        QCOMPARE(treeOf(root() + QLatin1String("/private")), QStringList{"secret.mp3 = x"});
    }

    // A subfolder that another user replaces by a link between the listing of its folder and
    // the walk into it is not walked.
    void folderReplacedByALinkIsNotEntered()
    {
        if (::geteuid() != 0)
            QSKIP("giving a link another owner needs root");
        makeFile(root() + QLatin1String("/private/secret.mp3"));
        makeFile(root() + QLatin1String("/shared/a.mp3"));
        makeFile(root() + QLatin1String("/shared/sub/b.mp3"));
        const QString shared = root() + QLatin1String("/shared");
        const QString sub = shared + QLatin1String("/sub");
        LinearProgressObject progress;
        // The walk reports each folder once it is listed, before it walks the folders inside.
        connect(&progress, &ProgressObject::progressUpdated, &progress, [&] {
            if (progress.statusArguments().value(0).toString() != QDir::toNativeSeparators(shared)
                || !QFileInfo::exists(sub + QLatin1String("/b.mp3")))
                return;
            QVERIFY(QFile::rename(sub, root() + QLatin1String("/away")));
            makeLink(root() + QLatin1String("/private"), sub);
            QVERIFY(::lchown(QFile::encodeName(sub).constData(), 65534, 65534) == 0);
        });
        CollectingLogger logger;
        QCOMPARE(::listFiles(shared, {}, QDir::Files, QDir::NoSort, true, false, &progress),
                 QStringList{"a.mp3"});
        QCOMPARE(logger.count(quint32(LinkNotFollowedTextId)), 1);
    }

    // A file that a walk found opens the way the walk reached it, whatever was put in a folder's
    // place since: never through a link another user put there (in a folder's place or the
    // file's own), through the user's own as the walk would follow it. The load and the save of
    // such a file open it so. The walk's top is the user's word, a link on its way included.
    void fileFoundByAWalkOpensAsTheWalkWent_data()
    {
        QTest::addColumn<QString>("swapped");
        QTest::addColumn<uint>("linkOwner");
        QTest::addColumn<QByteArray>("reached");
        QTest::addColumn<bool>("topThroughLink");
        QTest::newRow("nothing swapped") << QString() << 0u << QByteArray("shared") << false;
        QTest::newRow("folder, another user's link") << "sub" << 65534u << QByteArray() << false;
        QTest::newRow("file, another user's link") << "sub/b.mp3" << 65534u << QByteArray() << false;
        QTest::newRow("folder, the user's own link")
            << "sub" << uint(::geteuid()) << QByteArray("secret") << false;
        QTest::newRow("nothing swapped, top through a link")
            << QString() << 0u << QByteArray("shared") << true;
        QTest::newRow("folder, another user's link, top through a link")
            << "sub" << 65534u << QByteArray() << true;
    }
    void fileFoundByAWalkOpensAsTheWalkWent()
    {
        QFETCH(QString, swapped);
        QFETCH(uint, linkOwner);
        QFETCH(QByteArray, reached);
        QFETCH(bool, topThroughLink);
        if (::geteuid() != 0)
            QSKIP("giving a link another owner needs root");
        const QString shared = root() + QLatin1String("/shared");
        makeFile(root() + QLatin1String("/private/sub/b.mp3"), "secret");
        makeFile(root() + QLatin1String("/shared/sub/b.mp3"), "shared");
        // Another user's link above the top: the user named the top through it.
        const QString top = topThroughLink ? root() + QLatin1String("/via") : shared;
        if (topThroughLink) {
            makeLink(shared, top);
            QVERIFY(::lchown(QFile::encodeName(top).constData(), 65534, 65534) == 0);
        }
        const QStringList found = ::listFiles(top, {}, QDir::Files, QDir::NoSort, true, true);
        QCOMPARE(found, QStringList{top + QLatin1String("/sub/b.mp3")});
        if (!swapped.isEmpty()) {
            const QString entry = shared + u'/' + swapped;
            QVERIFY(QFile::rename(entry, root() + QLatin1String("/away")));
            makeLink(root() + QLatin1String("/private/") + swapped, entry);
            QVERIFY(::lchown(QFile::encodeName(entry).constData(), linkOwner, linkOwner) == 0);
        }
        const QList<QIODevice::OpenMode> modes{QIODevice::ReadOnly, QIODevice::ReadWrite | QIODevice::ExistingOnly};
        for (const QIODevice::OpenMode mode : modes) {
            RegularFile file(found.first());
            file.setWalkTop(top);
            QCOMPARE(file.open(mode), !reached.isEmpty());
            if (file.isOpen()) {
                QCOMPARE(file.readAll(), reached);
                continue;
            }
            QCOMPARE(file.openError(), LinkNotFollowedError);
        }
        QCOMPARE(contentOf(root() + QLatin1String("/private/sub/b.mp3")), QByteArray("secret"));
    }

    // A folder of a tree being removed, put aside and replaced by a link just after it was found
    // to be a folder: the link goes, and nothing of what it leads to.
    void removalNeverFollowsALinkPutInItsWay()
    {
        makeFile(root() + QLatin1String("/outside/keep.mp3"), "keep");
        makeFile(root() + QLatin1String("/tree/a.mp3"));
        makeFile(root() + QLatin1String("/tree/sub/b.mp3"), "b");
        const QString sub = root() + QLatin1String("/tree/sub");
        int swaps = 0;
        setTreeRemovalHook([&](const QString &path) {
            if (path != sub || swaps++ > 0)
                return;
            QFile::rename(sub, root() + QLatin1String("/away"));
            makeLink(root() + QLatin1String("/outside"), sub);
        });
        const auto noHook = qScopeGuard([] { setTreeRemovalHook({}); });
        removePath(root() + QLatin1String("/tree"));
        QCOMPARE(swaps, 1);
        QCOMPARE(treeOf(root()),
                 (QStringList{"away/", "away/b.mp3 = b", "outside/", "outside/keep.mp3 = keep"}));
    }

    // Nothing but a regular file is opened, and the file looked at is the one opened: a pipe
    // gives no wait, a device or a folder is never read.
    void onlyRegularFilesOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("error");
        QTest::newRow("file") << "file" << int(O_RDWR) << 0;
        QTest::newRow("pipe, reading") << "pipe" << int(O_RDONLY) << NotRegularFileError;
        QTest::newRow("pipe, writing") << "pipe" << int(O_WRONLY) << NotRegularFileError;
        QTest::newRow("socket") << "socket" << int(O_RDONLY) << NotRegularFileError;
        QTest::newRow("device") << "device" << int(O_RDONLY) << NotRegularFileError;
        QTest::newRow("folder") << "folder" << int(O_RDONLY) << NotRegularFileError;
        QTest::newRow("link, followed") << "link" << int(O_RDONLY) << 0;
        QTest::newRow("link, not followed") << "link" << int(O_RDONLY | O_NOFOLLOW) << int(ELOOP);
        QTest::newRow("missing") << "missing" << int(O_RDONLY) << int(ENOENT);
    }
    void onlyRegularFilesOpen()
    {
        QFETCH(QString, kind);
        QFETCH(int, flags);
        QFETCH(int, error);
        const QString path = root() + QLatin1String("/entry");
        const QByteArray encoded = QFile::encodeName(path);
        if (kind == QLatin1String("file"))
            makeFile(path, "abc");
        else if (kind == QLatin1String("pipe"))
            QVERIFY(::mkfifo(encoded.constData(), 0600) == 0);
        else if (kind == QLatin1String("socket"))
            QVERIFY(makeSocket(path));
        else if (kind == QLatin1String("device"))
            makeLink(QStringLiteral("/dev/null"), path);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("link")) {
            makeFile(root() + QLatin1String("/target"), "abc");
            makeLink(root() + QLatin1String("/target"), path);
        }

        int got = -1;
        const int fd = openRegularFile(path, flags, &got);
        QCOMPARE(got, error);
        QCOMPARE(fd >= 0, error == 0);
        if (fd >= 0) {
            // It blocks as any descriptor does once checked.
            QCOMPARE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
            ::close(fd);
        }
        // The file as QFile, links followed.
        RegularFile file(path);
        const bool opens = kind == QLatin1String("file") || kind == QLatin1String("link");
        QCOMPARE(file.open(QIODevice::ReadOnly), opens);
        if (opens) {
            QCOMPARE(file.fileName(), path);
            QCOMPARE(file.readAll(), QByteArray("abc"));
            file.close();
            // Closed, it is asked about its path as any file is.
            QVERIFY(file.exists());
        } else {
            const int refused = kind == QLatin1String("missing") ? ENOENT : NotRegularFileError;
            QCOMPARE(file.openError(), refused);
            if (refused == ENOENT)
                QCOMPARE(file.errorString(), openFailureText(refused));
        }
    }

    // A copy is readable by no more users than its source: the creation mask applies, and a
    // folder that gives it another group (the set-group-id bit) takes the group's permissions
    // away; a file moved keeps its own.
    void copiesAreNoWiderThanTheirSource_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("otherGroup");
        QTest::addColumn<bool>("move");
        QTest::newRow("copy, same group") << 0666 << false << false;
        QTest::newRow("copy, group readable, another group") << 0640 << true << false;
        QTest::newRow("copy, all readable, another group") << 0664 << true << false;
        QTest::newRow("move, same group") << 0666 << false << true;
        QTest::newRow("move, another group") << 0660 << true << true;
    }
    void copiesAreNoWiderThanTheirSource()
    {
        QFETCH(int, source);
        QFETCH(bool, otherGroup);
        QFETCH(bool, move);
        if (otherGroup && ::geteuid() != 0)
            QSKIP("a folder of another group needs root");
        // The mask as the system has it, read by setting it and putting it back.
        const mode_t mask = ::umask(022);
        ::umask(mask);
        QCOMPARE(fileCreationMask(), uint(mask));

        const QString from = root() + QLatin1String("/song.mp3");
        makeFile(from, "song");
        QVERIFY(::chmod(QFile::encodeName(from).constData(), mode_t(source)) == 0);
        const QString folder = root() + QLatin1String("/shared");
        QVERIFY(QDir().mkpath(folder));
        if (otherGroup) {
            QVERIFY(::chown(QFile::encodeName(folder).constData(), 0, 65534) == 0);
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 02775) == 0);
        }
        const QString to = folder + QLatin1String("/song.mp3");
        // A move is a copy only between file systems; the copy it makes is what is asked here.
        std::optional<QTemporaryDir> other;
        QString placed = to;
        if (move) {
            if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable())
                MELO_SKIP_TOOL("needs a second file system at /dev/shm");
            other.emplace(QStringLiteral("/dev/shm/melo-files-XXXXXX"));
            const QString start = other->path() + QLatin1String("/song.mp3");
            copyFileWhole(from, start);
            QVERIFY(::chmod(QFile::encodeName(start).constData(), mode_t(source)) == 0);
            moveFileWhole(start, to);
        } else {
            copyFileWhole(from, to);
        }
        struct stat made { };
        QVERIFY(::stat(QFile::encodeName(placed).constData(), &made) == 0);
        QCOMPARE(made.st_gid, gid_t(otherGroup ? 65534 : ::getegid()));
        uint expected = uint(source) & (move ? 0777u : ~uint(mask));
        if (otherGroup)
            expected &= ~0070u;
        QCOMPARE(uint(made.st_mode & 0777), expected);
        QCOMPARE(contentOf(placed), QByteArray("song"));
    }

    // Runs the permission tests again as an ordinary user when the tests run as root.
    void unprivilegedRun()
    {
        if (::geteuid() != 0)
            QSKIP("already unprivileged");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            MELO_SKIP_TOOL("setpriv is not installed");
        const QString self = QCoreApplication::applicationFilePath();
        for (QString dir = QFileInfo(self).path(); dir != QLatin1String("/"); dir = QFileInfo(dir).path()) {
            if (!(QFile::permissions(dir) & QFileDevice::ExeOther))
                MELO_SKIP_TOOL("the test program cannot be reached by another user");
        }

        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(setpriv,
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), QStringLiteral("--"), self,
                     QStringLiteral("removableRules"), QStringLiteral("protectedTrees")});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(!output.contains("SKIP"), output.constData());
    }

    // ---- failures named by the system's error ----

    // A call that fails gives the system's error of the call that failed: a folder that cannot
    // be looked at is not said to be missing, and a write that the disk cuts short part-way
    // names what stopped it.
    void failuresNameTheSystemsError_data()
    {
        QTest::addColumn<QString>("fault"); // "drop": the share goes away; "EIO": it fails; "full": a small disk
        QTest::addColumn<QString>("call");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<int>("error");
        QTest::newRow("move into a folder of a dropped share")
            << "drop" << "move" << quint32(TreeMoveFailedTextId) << ENOTCONN;
        QTest::newRow("copy into a folder the share cannot look at")
            << "EIO" << "copy" << quint32(TreeCopyFailedTextId) << EIO;
        QTest::newRow("size of a file on a dropped share")
            << "drop" << "size" << quint32(FileUnreachableTextId) << ENOTCONN;
        QTest::newRow("resize of a file on a dropped share")
            << "drop" << "resize" << quint32(TreeResizeFailedTextId) << ENOTCONN;
        QTest::newRow("new file on a full disk") << "full" << "new file" << quint32(WholeFileCreateFailedTextId) << ENOSPC;
        QTest::newRow("stream on a full disk") << "full" << "stream" << quint32(IoStreamWriteBytesShortTextId) << ENOSPC;
        QTest::newRow("stream on a share whose writes fail")
            << "EIO" << "stream" << quint32(IoStreamWriteBytesShortTextId) << EIO;
    }

    void failuresNameTheSystemsError()
    {
        QFETCH(QString, fault);
        QFETCH(QString, call);
        QFETCH(quint32, code);
        QFETCH(int, error);
        TestShare share;
        std::unique_ptr<TestMount> disk;
        QString folder;
        if (fault == u"full") {
            folder = root() + QStringLiteral("/small");
            disk = TestMount::tmpfs(folder, QStringLiteral("64k"));
            if (!disk->mounted())
                MELO_SKIP_TOOL("a small disk cannot be mounted: " + disk->reason());
        } else {
            if (!share.mount())
                MELO_SKIP_TOOL(share.whyNot());
            folder = share.path(QStringLiteral("album"));
            QVERIFY(QDir().mkpath(folder));
        }
        const QString local = root() + QStringLiteral("/a.mp3");
        makeFile(local);
        makeFile(folder + QStringLiteral("/a.mp3"));
        const QString target = folder + QStringLiteral("/cover.jpg");
        // More than the small disk holds, more than a file's buffer.
        const QByteArray bytes(200 * 1024, 'x');
        if (fault == u"drop")
            share.drop();
        else if (fault == u"EIO" && call == u"stream")
            share.fail(QStringLiteral("EIO"), QStringLiteral("write"), QStringLiteral("cover.jpg"), 0, 1); // made, not written
        else if (fault == u"EIO")
            share.fail(QStringLiteral("EIO"), QStringLiteral("getattr"), QStringLiteral("album"));
        Exception failure(0, {}, false);
        try {
            if (call == u"move")
                movePath(local, target);
            else if (call == u"copy")
                copyPath(local, target);
            else if (call == u"size")
                fileSize(folder + QStringLiteral("/a.mp3"));
            else if (call == u"resize")
                truncateFile(folder + QStringLiteral("/a.mp3"), 10);
            else if (call == u"new file")
                writeNewFile(target, bytes);
            else
                IoStream(target, QIODevice::WriteOnly).writeBytes(bytes);
        } catch (const Exception &e) {
            failure = e;
        }
        share.clearFaults();
        // The code is the one that tells the reason, never one of a missing folder.
        QCOMPARE(failure.code, code);
        QCOMPARE(failure.arguments.last().toString(), qt_error_string(error));
    }

    // A rename on a share that cannot rename without replacing, cut off by a drop between the
    // link that makes the new name and the removal of the old one: the move says that the file
    // has both names, and the next end of the program's half-done renames (this run's, or at a
    // start those of a run that stopped) takes the new name away once the share answers, only
    // where both names are still one file.
    void renameLeftUnderBothNames_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("stoppedRun");
        QTest::newRow("one file") << "nothing" << false;
        QTest::newRow("one file, the run stopped") << "nothing" << true;
        QTest::newRow("another file has the new name") << "other file" << false;
        QTest::newRow("the old name is gone") << "old name gone" << false;
    }

    void renameLeftUnderBothNames()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, stoppedRun);
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
        const auto restore = qScopeGuard([&stateHome] { qputenv("XDG_STATE_HOME", stateHome); });
        qputenv("XDG_STATE_HOME", QFile::encodeName(root() + QStringLiteral("/state")));
        const QString records = root() + QStringLiteral("/state/melotaxonic/journal");
        makeFile(share.backing(QStringLiteral("album/t05.mp3")), "song");
        const QString from = share.path(QStringLiteral("album/t05.mp3"));
        const QString to = share.path(QStringLiteral("album/5 - Song.mp3"));
        // The share lacks the rename that never replaces (the system keeps its first refusal for
        // the mount): a link, then the old name's removal, which the drop fails as it fails the
        // new name's.
        share.fail(QStringLiteral("ENOSYS"), QStringLiteral("rename"), {}, 1);
        share.fail(QStringLiteral("ENOTCONN"), QStringLiteral("unlink"));
        const auto move = [&] {
            Exception failure(0, {}, false);
            try {
                movePath(from, to);
            } catch (const Exception &e) {
                failure = e;
            }
            return failure;
        };
        if (stoppedRun) {
            fflush(nullptr);
            const pid_t child = ::fork();
            if (child == 0)
                _exit(move().code == TransferBothNamesTextId ? 0 : 1);
            int status = -1;
            QVERIFY(child > 0 && ::waitpid(child, &status, 0) == child);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else {
            const Exception failure = move();
            QCOMPARE(failure.code, quint32(TransferBothNamesTextId));
            QCOMPARE(failure.arguments.value(1).toString(), QDir::toNativeSeparators(to));
            QCOMPARE(failure.arguments.last().toString(), qt_error_string(ENOTCONN));
        }
        struct stat a {};
        struct stat b {};
        QVERIFY(::stat(QFile::encodeName(share.backing(QStringLiteral("album/t05.mp3"))).constData(), &a) == 0);
        QVERIFY(::stat(QFile::encodeName(share.backing(QStringLiteral("album/5 - Song.mp3"))).constData(), &b) == 0);
        QCOMPARE(b.st_ino, a.st_ino);
        QCOMPARE(QDir(records).entryList({QStringLiteral("*.halfrename")}, QDir::Files).size(), 1);

        // Neither name can be taken away while the share fails: the pair waits, or is not
        // this run's to know.
        CollectingLogger log;
        QVERIFY(HalfDoneRenames::endAll().isEmpty());
        QCOMPARE(log.count(HalfDoneRenameWaitsTextId), stoppedRun ? 0 : 1);
        QVERIFY(QFileInfo::exists(share.backing(QStringLiteral("album/5 - Song.mp3"))));
        share.clearFaults();
        share.renumber();
        if (meanwhile == u"other file") {
            QVERIFY(QFile::remove(share.backing(QStringLiteral("album/5 - Song.mp3"))));
            makeFile(share.backing(QStringLiteral("album/5 - Song.mp3")), "theirs");
        } else if (meanwhile == u"old name gone") {
            QVERIFY(QFile::remove(share.backing(QStringLiteral("album/t05.mp3"))));
        }
        const QList<HalfDoneRenames::Ended> ended = HalfDoneRenames::endAll(stoppedRun);
        if (meanwhile == u"nothing") {
            QCOMPARE(ended.size(), 1);
            QCOMPARE(ended.first().from, from);
            QVERIFY(ended.first().state && ended.first().state->links == 1);
            QCOMPARE(log.count(HalfDoneRenameEndedTextId), 1);
            QVERIFY(!QFileInfo::exists(to));
            QCOMPARE(contentOf(from), QByteArray("song"));
        } else {
            // Nothing but a second name of the file is ever taken away.
            QVERIFY(ended.isEmpty());
            QCOMPARE(contentOf(to), meanwhile == u"other file" ? QByteArray("theirs") : QByteArray("song"));
            QCOMPARE(log.count(HalfDoneRenameOtherFileTextId), meanwhile == u"other file" ? 1 : 0);
        }
        // Over either way: its record goes, and no later end looks at it again.
        QVERIFY(QDir(records).entryList({QStringLiteral("*.halfrename")}, QDir::Files).isEmpty());
        QVERIFY(HalfDoneRenames::endAll(true).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
