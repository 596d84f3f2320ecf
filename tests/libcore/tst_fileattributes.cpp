#include <QtTest>

#include <grp.h>
#include <signal.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "libcore/io/filereplacement.h"
#include "libcore/io/iostream.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/logmessage.h"
#include "shared/support_skip.h"
#include "shared/support_tools.h"

namespace {

using Attributes = QMap<QByteArray, QByteArray>;

// Every extended attribute of the file, the access control list among them.
Attributes attributesOf(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    Attributes attributes;
    QByteArray names(65536, '\0');
    const ssize_t length = llistxattr(file.constData(), names.data(), size_t(names.size()));
    if (length < 0)
        return {{"unreadable", QByteArray::number(errno)}};
    names.truncate(length);
    for (const QByteArray &name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        const ssize_t size = lgetxattr(file.constData(), name.constData(), value.data(), size_t(value.size()));
        value.truncate(qMax<ssize_t>(size, 0));
        attributes.insert(name, value);
    }
    return attributes;
}

struct stat statOf(const QString &path)
{
    struct stat info {};
    lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool setAttribute(const QString &path, const char *name, const QByteArray &value)
{
    return lsetxattr(QFile::encodeName(path).constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

// The access control list as getfacl shows it, with numbers for names.
QByteArray shownList(const QString &path)
{
    QProcess getfacl;
    getfacl.start(QStringLiteral("getfacl"), {QStringLiteral("-n"), QStringLiteral("-p"), path});
    getfacl.waitForFinished();
    return getfacl.readAllStandardOutput();
}

// Inserts bytes near the start, which moves every byte after them: the save puts a new file in
// the old one's place where it may. What the file then holds is `expected`.
void saveMovingBytes(const QString &path, bool inBatch, QByteArray *expected)
{
    std::optional<ReplacementBatch> batch;
    if (inBatch)
        batch.emplace();
    {
        IoStream stream(path, QIODevice::ReadWrite);
        stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
        stream.seek(5);
        stream.insert("new tags");
        stream.commit();
    }
    if (batch && !batch->commit().isEmpty())
        throw std::runtime_error("the batch failed");
    expected->insert(5, "new tags");
}

const QByteArray content = QByteArray("0123456789").repeated(20);
// Ids of a user and groups that need not exist: the system keeps numbers.
constexpr uid_t otherUser = 1234;
constexpr gid_t otherGroup = 2345;
constexpr gid_t strangerGroup = 2000;

} // namespace

class TestFileAttributes : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_folders = 0;

    QString newFolder()
    {
        const QString folder = m_dir.filePath(QString::number(++m_folders));
        return QDir().mkpath(folder) ? folder : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Others may pass through, for the tests that save as another user.
        QVERIFY(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) == 0);
        const QString probe = m_dir.filePath("probe");
        QVERIFY(writeWhole(probe, "x"));
        if (!setAttribute(probe, "user.probe", "1"))
            MELO_SKIP_TOOL(QStringLiteral("the temporary folder's file system keeps no extended attributes"));
    }

    // A file written anew keeps its owner, group, permissions, extended attributes and access
    // control list, and gets no list its folder hands down to new files.
    void keptByTheNewFile_data()
    {
        QTest::addColumn<bool>("inBatch");
        QTest::addColumn<bool>("listOnFile");
        QTest::addColumn<bool>("listOnFolder");
        QTest::newRow("alone") << false << true << false;
        QTest::newRow("in a batch") << true << true << false;
        QTest::newRow("folder's list for new files") << false << false << true;
    }
    void keptByTheNewFile()
    {
        QFETCH(bool, inBatch);
        QFETCH(bool, listOnFile);
        QFETCH(bool, listOnFolder);
        if (!hasTool(QStringLiteral("setfacl")) || !hasTool(QStringLiteral("getfacl")))
            MELO_SKIP_TOOL(QStringLiteral("setfacl is not installed (scripts/setup installs the acl package)"));
        const QString folder = newFolder();
        const QString path = folder + "/song.mp3";
        QVERIFY(writeWhole(path, content));
        QVERIFY(setAttribute(path, "user.comment", "kept"));
        QVERIFY(setAttribute(path, "user.binary", QByteArray("a\0b\xff", 4)));
        const QByteArray file = QFile::encodeName(path);
        if (geteuid() == 0) {
            QVERIFY(::chown(file.constData(), otherUser, otherGroup) == 0);
        } else {
            // Another group of ours where we have one.
            gid_t groups[64];
            const int count = getgroups(64, groups);
            for (int i = 0; i < count; ++i) {
                if (groups[i] != getegid()) {
                    QVERIFY(::chown(file.constData(), uid_t(-1), groups[i]) == 0);
                    break;
                }
            }
        }
        QVERIFY(::chmod(file.constData(), 0640) == 0);
        if (listOnFile && QProcess::execute("setfacl", {"-m", "u:1234:rw,g:2345:r", path}) != 0)
            MELO_SKIP_TOOL(QStringLiteral("the file system refuses access control lists"));
        if (listOnFolder && QProcess::execute("setfacl", {"-d", "-m", "u:4321:rwx", folder}) != 0)
            MELO_SKIP_TOOL(QStringLiteral("the file system refuses access control lists"));
        const struct stat before = statOf(path);
        const Attributes attributes = attributesOf(path);
        QCOMPARE(attributes.contains("system.posix_acl_access"), listOnFile);
        const QByteArray list = shownList(path);

        QByteArray expected = content;
        saveMovingBytes(path, inBatch, &expected);
        const struct stat after = statOf(path);
        QVERIFY(after.st_ino != before.st_ino);
        QCOMPARE(readWhole(path), expected);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(attributesOf(path), attributes);
        QCOMPARE(shownList(path), list);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"song.mp3"});
    }

    // A file saved by its owner, where a new file of the owner's cannot be given its group (one
    // the owner is no member of) or an attribute (a security module's, which only the superuser
    // may set; as the superuser a trusted one stands in), and a plain one, at its path or through
    // a symbolic link from another folder: an edit that moves bytes puts a new file in its place
    // with what the system lets it have, and says what it lacks; one that fits is written in
    // place. A save killed just before the rename leaves the old file whole, and the new file it
    // left goes at the next clean-up; one killed just after it leaves the new file whole and
    // nothing beside it.
    void savedByItsOwner_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<bool>("throughLink");
        for (const char *kind : {"plain", "another group", "security attribute", "trusted, as superuser"}) {
            QTest::addRow("%s, moves the bytes", kind) << QString(kind) << true << false;
            QTest::addRow("%s, fits", kind) << QString(kind) << false << false;
        }
        for (const char *kind : {"plain", "another group"}) {
            QTest::addRow("%s, through a link, moves the bytes", kind) << QString(kind) << true << true;
            QTest::addRow("%s, through a link, fits", kind) << QString(kind) << false << true;
        }
    }
    void savedByItsOwner()
    {
        QFETCH(QString, kind);
        QFETCH(bool, moves);
        QFETCH(bool, throughLink);
        if (geteuid() != 0)
            MELO_SKIP_TOOL(QStringLiteral("only the superuser can make a file that its owner cannot give a copy"));
        const bool asSuperuser = kind.startsWith(u"trusted");
        const QByteArray attribute = kind == u"security attribute" ? "security.melotaxonic"
            : asSuperuser                                          ? "trusted.melotaxonic"
                                                                   : "";
        const gid_t group = kind == u"another group" ? strangerGroup : gid_t(otherUser);
        const QByteArray edited = moves ? QByteArray(content).insert(5, "new tags") : "new" + content.mid(3);

        enum Stop { BeforeRename, AfterRename, None };
        for (const Stop stop : {BeforeRename, AfterRename, None}) {
            // A save written in place renames nothing.
            if (stop == AfterRename && !moves)
                continue;
            const QString folder = newFolder();
            const QString path = folder + "/song.flac";
            QVERIFY(writeWhole(path, content));
            // The link in a folder of its own, which the saving user may not write either.
            const QString linkFolder = newFolder();
            const QString link = linkFolder + "/shown.flac";
            QVERIFY(::symlink(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()) == 0);
            QVERIFY(setAttribute(path, "user.comment", "kept"));
            if (!attribute.isEmpty() && !setAttribute(path, attribute.constData(), "label"))
                MELO_SKIP_TOOL(
                    QStringLiteral("the file system refuses %1").arg(QString::fromLatin1(attribute)));
            QVERIFY(::chown(QFile::encodeName(folder).constData(), otherUser, otherUser) == 0);
            QVERIFY(::chown(QFile::encodeName(path).constData(), otherUser, group) == 0);
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
            const struct stat before = statOf(path);
            const Attributes attributes = attributesOf(path);
            // What the save warns of: the group or the attribute it could not give.
            const quint32 warning = !moves      ? 0u
                : kind == u"another group"      ? quint32(FileGroupNotKeptTextId)
                : kind == u"security attribute" ? quint32(FileAttributesNotKeptTextId)
                                                : 0u;

            // The saving user's own state folder, where a write in place keeps its journal.
            const QString state = newFolder();
            QVERIFY(::chown(QFile::encodeName(state).constData(), otherUser, otherUser) == 0);

            const pid_t child = fork();
            if (child == 0) {
                if (!asSuperuser)
                    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
                const gid_t own = otherUser;
                if (!asSuperuser
                    && (setgroups(1, &own) != 0 || setresgid(own, own, own) != 0
                        || setresuid(otherUser, otherUser, otherUser) != 0))
                    _exit(2);
                const auto kill = [](const QString &) { ::kill(::getpid(), SIGKILL); };
                if (stop == BeforeRename)
                    ReplacementBatch::setBeforePlaceCheck(kill);
                else if (stop == AfterRename)
                    ReplacementBatch::setAfterRename(kill);
                BufferedLogger log;
                try {
                    ReplacementBatch batch;
                    {
                        IoStream stream(throughLink ? link : path, QIODevice::ReadWrite);
                        stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
                        if (moves) {
                            stream.seek(5);
                            stream.insert("new tags");
                        } else {
                            stream.writeBytes("new");
                        }
                        stream.commit();
                    }
                    if (!batch.commit().isEmpty())
                        _exit(1);
                } catch (...) {
                    _exit(1);
                }
                QList<quint32> codes;
                for (const LogMessage &message : log.messages())
                    codes.append(message.code);
                const QList<quint32> expected = warning ? QList<quint32>{warning} : QList<quint32>();
                codes.removeIf([](quint32 code) {
                    return code != FileGroupNotKeptTextId && code != FileAttributesNotKeptTextId
                        && code != FileMovedInPlaceTextId;
                });
                _exit(codes == expected ? 0 : 4);
            }
            int status = -1;
            QCOMPARE(waitpid(child, &status, 0), child);
            const struct stat after = statOf(path);
            QVERIFY(S_ISLNK(statOf(link).st_mode));
            QCOMPARE(QDir(linkFolder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                     QStringList{"shown.flac"});
            if (stop == BeforeRename) {
                QVERIFY(WIFSIGNALED(status));
                // Moved: the old file, the same one. Fitting: written in place before the batch
                // looked at its place.
                QCOMPARE(readWhole(path), moves ? content : edited);
                QCOMPARE(after.st_ino, before.st_ino);
                QCOMPARE(attributesOf(path), attributes);
                QCOMPARE(removeSaveLeftovers(folder), moves ? 1 : 0);
                QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"song.flac"});
                continue;
            }
            if (stop == AfterRename) {
                // The new file whole, with the owner and the mode; nothing under a temporary name.
                // It loses the save's mark only in place: up to the rename, what a stop leaves
                // under a temporary name carries it.
                QVERIFY(WIFSIGNALED(status));
                QVERIFY(attributesOf(path).contains("user.melotaxonic.save"));
                QCOMPARE(readWhole(path), edited);
                QVERIFY(after.st_ino != before.st_ino);
                QCOMPARE(after.st_uid, before.st_uid);
                QCOMPARE(after.st_mode, before.st_mode);
                QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"song.flac"});
                QCOMPARE(removeSaveLeftovers(folder), 0);
                continue;
            }
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
            QCOMPARE(readWhole(path), edited);
            QCOMPARE(after.st_ino != before.st_ino, moves);
            QCOMPARE(after.st_uid, before.st_uid);
            QCOMPARE(after.st_mode, before.st_mode);
            Attributes kept = attributes;
            if (moves && kind == u"security attribute")
                kept.remove(attribute);
            QCOMPARE(attributesOf(path), kept);
            QCOMPARE(after.st_gid, moves && kind == u"another group" ? gid_t(otherUser) : before.st_gid);
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"song.flac"});
        }
    }
};

QTEST_GUILESS_MAIN(TestFileAttributes)
#include "tst_fileattributes.moc"
