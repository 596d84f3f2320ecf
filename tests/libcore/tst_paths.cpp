/*
 * Checks the path helpers of libcore, mainly by comparing returned strings with tables of expected
 * ones. QtTest first runs the slot whose name ends in _data, then feeds its rows one at a time to
 * the slot of the same name without that ending; QFETCH reads the columns by name and type, so
 * both slots must agree on these. The table rows use made-up paths, while the link and file system
 * cases build real entries in a QTemporaryDir, which removes them at the end of the slot. The link
 * case also switches the process-wide current folder and puts it back.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "libcore/io/paths.h"
#include "libcore/text/codepoint.h"

// Our platform is Linux: drive letters are ordinary names and only "/" is a root.
class TestPaths : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One row serves both helpers: adding changes nothing when a slash already ends the path, and
    // removing takes off at most one slash. The empty path stays empty both ways, so it does not
    // turn into the root.
    void trailingSlash_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("without");
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("root") << "/"
                              << "/"
                              << "/";
        // Just the exact string "/" is spared by the removal; "//" loses its last slash like an
        // ordinary path and becomes "/".
        QTest::newRow("double slash is not a root") << "//"
                                                    << "//"
                                                    << "/";
        QTest::newRow("one slash removed only") << "a//"
                                                << "a//"
                                                << "a/";
        QTest::newRow("plain") << "a"
                               << "a/"
                               << "a";
        QTest::newRow("folder") << "/x/y/"
                                << "/x/y/"
                                << "/x/y";
        QTest::newRow("drive letter is a name") << "C:/"
                                                << "C:/"
                                                << "C:";
    }
    void trailingSlash()
    {
        QFETCH(QString, path);
        QFETCH(QString, with);
        QFETCH(QString, without);
        QCOMPARE(withTrailingSlash(path), with);
        QCOMPARE(withoutTrailingSlash(path), without);
    }

    // A root is also absolute, but not the reverse: "//host/share" and "~/x" are absolute without
    // being roots.
    void rootsAndAbsolute_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("root");
        QTest::addColumn<bool>("absolute");
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("slash") << "/" << true << true;
        QTest::newRow("slash name") << "/a" << false << true;
        QTest::newRow("share") << "//host/share" << false << true;
        QTest::newRow("home") << "~/x" << false << true;
        QTest::newRow("drive") << "C:/" << false << false;
        QTest::newRow("drive without slash") << "c:" << false << false;
        // The literal holds one backslash, which does not act as a separator here, so the path is
        // neither a root nor absolute.
        QTest::newRow("native drive") << "C:\\" << false << false;
        QTest::newRow("relative") << "x/y" << false << false;
    }
    void rootsAndAbsolute()
    {
        QFETCH(QString, path);
        QFETCH(bool, root);
        QFETCH(bool, absolute);
        QCOMPARE(isRootPath(path), root);
        QCOMPARE(isAbsolutePath(path), absolute);
    }

    void absoluteAndRoot()
    {
        // Absolute paths are not cleaned; relative ones are made absolute to the current folder.
        QCOMPARE(absolutePath("/a/../b/"), QString("/a/../b"));
        // The tilde counts as an absolute start, so the current folder is not put in front. It is
        // not expanded to the home folder either; just the trailing slash goes.
        QCOMPARE(absolutePath("~/x/"), QString("~/x"));
        // The expectation is built from the live current folder, so the check does not depend on
        // where the test is started.
        QCOMPARE(absolutePath("rel/x/"), QDir::currentPath() + "/rel/x");
        QCOMPARE(rootPathOf("/a/b"), QString("/"));
        QCOMPARE(rootPathOf("rel"), QString("/"));
        // After a double slash the host belongs to the root, which is returned with a closing
        // slash. A relative path, as in the line above, falls back to "/".
        QCOMPARE(rootPathOf("//host/share/x"), QString("//host/"));
    }

    // ".." goes with the name before it as the system reads it: not after a link, since the
    // system takes "link/.." for the folder above the link's target.
    void cleanedKeepsParentStepsAfterLinks()
    {
        QTemporaryDir root;
        // mkpath makes both levels, and the link made next points to the lower one. The system
        // therefore reads "link/.." as "real" and not as the temporary folder, and the checks
        // below depend on that difference.
        QVERIFY(QDir(root.path()).mkpath("real/sub"));
        QVERIFY(QFile::link(root.filePath("real/sub"), root.filePath("link")));
        const QString r = root.path();
        QCOMPARE(cleanedPath(r + "/real/sub/../x"), r + "/real/x");
        QCOMPARE(cleanedPath(r + "/link/../x"), r + "/link/../x");
        // The "." goes, "a" cancels with the first "..", and the second ".." then stands right
        // behind the link and has to stay. The slashes at the end go too.
        QCOMPARE(cleanedPath(r + "/link/./a/../../x//"), r + "/link/../x");
        // A name that does not exist is no link, so it cancels with the ".." behind it.
        QCOMPARE(cleanedPath(r + "/missing/../x"), r + "/x");
        // Nothing lies above the root, so a ".." directly under it is dropped. In the relative
        // path of the next check the leading ".." has no name to cancel and stays, while "b/.."
        // goes.
        QCOMPARE(cleanedPath("/../a/./b"), QString("/a/b"));
        QCOMPARE(cleanedPath("../a/b/.."), QString("../a"));
        // When everything cancels, the result is "." and not an empty string.
        QCOMPARE(cleanedPath("a/.."), QString("."));
        // absolutePath must meet the link through a relative path, so the current folder moves to
        // the temporary one. Other cases read the current folder as well, hence it is saved here
        // and set back at the end.
        const QString current = QDir::currentPath();
        QVERIFY(QDir::setCurrent(r));
        QCOMPARE(absolutePath("link/../x"), r + "/link/../x");
        QVERIFY(QDir::setCurrent(current));
    }

    // The folder name is the last name in the parent path. It is empty where the parent is "/",
    // "." or itself empty.
    void parents_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("folderName");
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("root") << "/"
                              << ""
                              << "";
        // A lone name lies in the current folder, so its parent is ".". An empty parent is left to
        // the two inputs that have none, the empty path and the root.
        QTest::newRow("single name") << "a"
                                     << "."
                                     << "";
        QTest::newRow("below root") << "/a"
                                    << "/"
                                    << "";
        QTest::newRow("trailing slash") << "a/b/"
                                        << "a"
                                        << "a";
        QTest::newRow("deep") << "/x/y/z"
                              << "/x/y"
                              << "y";
        // A trailing slash does not add a level: this row expects the same results as "/x/y/z"
        // above.
        QTest::newRow("deep folder") << "/x/y/z/"
                                     << "/x/y"
                                     << "y";
        QTest::newRow("share") << "//host/share"
                               << "//host"
                               << "host";
        QTest::newRow("drive-like name") << "C:/a"
                                         << "C:"
                                         << "C:";
    }
    void parents()
    {
        QFETCH(QString, path);
        QFETCH(QString, parent);
        QFETCH(QString, folderName);
        QCOMPARE(parentPath(path), parent);
        QCOMPARE(parentFolderName(path), folderName);
    }

    void relative_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("below") << "/a/b"
                               << "/a/b/c/d.mp3"
                               << "c/d.mp3";
        QTest::newRow("sibling") << "/a/b/"
                                 << "/a/x"
                                 << "../x";
        // Both sides are cleaned before they are compared: the folder becomes "/a/b" and the path
        // "/a/c", so one step up and then "c" leads there.
        QTest::newRow("uncleaned") << "/a//b/./"
                                   << "/a/b/../c"
                                   << "../c";
        // Equal folders give ".", not an empty string, even when just one of them ends in a slash.
        QTest::newRow("same") << "/a/b"
                              << "/a/b/"
                              << ".";
    }
    void relative()
    {
        QFETCH(QString, folder);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(relativePath(folder, path), expected);
    }

    void names_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("lastSuffixGone");
        QTest::addColumn<QString>("allSuffixesGone");
        QTest::addColumn<QString>("name");
        QTest::newRow("two suffixes") << "a/b.tar.gz"
                                      << "a/b.tar"
                                      << "a/b"
                                      << "b.tar.gz";
        QTest::newRow("below root") << "/x.mp3"
                                    << "/x"
                                    << "/x"
                                    << "x.mp3";
        // The trailing slash is ignored first, so "b.c" is the last name and its suffix can go.
        // The slash does not come back in the results.
        QTest::newRow("folder with suffix") << "a/b.c/"
                                            << "a/b"
                                            << "a/b"
                                            << "b.c";
        // Dots are looked for in the last name only; cutting at the last dot of the whole string
        // would leave just "a".
        QTest::newRow("dot only in folder") << "a.b/c"
                                            << "a.b/c"
                                            << "a.b/c"
                                            << "c";
        // A leading dot starts a suffix like any other dot, so nothing is left of such a name.
        QTest::newRow("suffix only") << ".mp3"
                                     << ""
                                     << ""
                                     << ".mp3";
        QTest::newRow("no folder") << "x.tar.gz"
                                   << "x.tar"
                                   << "x"
                                   << "x.tar.gz";
        QTest::newRow("root") << "/"
                              << ""
                              << ""
                              << "";
    }
    void names()
    {
        QFETCH(QString, path);
        QFETCH(QString, lastSuffixGone);
        QFETCH(QString, allSuffixesGone);
        QFETCH(QString, name);
        QCOMPARE(removeSuffix(path), lastSuffixGone);
        QCOMPARE(removeAllSuffixes(path), allSuffixesGone);
        QCOMPARE(fileName(path), name);
    }

    void nativeSeparators()
    {
        // Each pair of backslashes in the literal is one character. The slash at the end is
        // removed after the conversion, except where it is the whole path, as in the last check.
        QCOMPARE(fromNativeSeparators("C:\\Music\\"), QString("C:/Music"));
        QCOMPARE(fromNativeSeparators("a\\b\\c.mp3"), QString("a/b/c.mp3"));
        QCOMPARE(fromNativeSeparators("\\"), QString("/"));
    }

    void fileSystemQueries()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.path() + "/sub";
        QVERIFY(QDir().mkdir(folder));
        QFile tool(folder + "/tool");
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.close();
        // A newly created file has no execute bit, so without this call the isExecutable check
        // below would fail.
        QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // The folder is asked for with a trailing slash to show that the queries accept that form.
        QVERIFY(pathExists(folder + "/"));
        QVERIFY(isDirectory(folder + "/"));
        QVERIFY(isReadable(folder + "/tool"));
        QVERIFY(isExecutable(folder + "/tool"));
        QVERIFY(!isDirectory(folder + "/tool"));
        QVERIFY(!pathExists(folder + "/missing"));
        QVERIFY(!isReadable(folder + "/missing"));
        // An empty path must not be taken for the current folder, which does exist.
        QVERIFY(!pathExists(""));
    }

    void invalidChars()
    {
        const QList<CodePoint> &chars = invalidFileNameChars();
        // The 41 entries are the 32 control characters from 0 to 0x1F plus the 9 characters in the
        // loop below. With the size fixed, an added or lost entry shows up here.
        QCOMPARE(chars.size(), 41);
        QVERIFY(chars.contains(CodePoint(quint32(0))));
        QVERIFY(chars.contains(CodePoint(quint32(0x1F))));
        // Looping over a QByteArray leaves out the zero byte that ends the literal; a loop over
        // the literal itself would include it.
        for (char c : QByteArray("/\\?*:|\"<>"))
            QVERIFY2(chars.contains(CodePoint(c)), QByteArray(1, c).constData());
        // Dots and blanks are allowed inside a name. sanitizeFileName cuts them by position
        // instead, as the rows of sanitizeName_data show.
        QVERIFY(!chars.contains(CodePoint('.')));
        QVERIFY(!chars.contains(CodePoint(' ')));
        // Comparing addresses shows that repeated calls hand out the same list and not a new one
        // each time.
        QCOMPARE(&invalidFileNameChars(), &chars);
    }

    void sanitizeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Blanks at both ends go, the colon and question mark are dropped, and the final dot goes
        // with the tail. The blank between the words stays.
        QTest::newRow("blanks, colon, question mark, dot") << "  My: Song?. "
                                                           << "My Song";
        QTest::newRow("only dots") << "..."
                                   << "";
        QTest::newRow("only blanks and invalid") << " \t?* "
                                                 << "";
        QTest::newRow("reserved device name passes") << "CON"
                                                     << "CON";
        QTest::newRow("leading dot stays") << ".hidden"
                                           << ".hidden";
        QTest::newRow("mixed tail of blanks and dots") << "name . ."
                                                       << "name";
        QTest::newRow("invalid at start, then trimmed") << "?abc"
                                                        << "abc";
        // White space at the start is cut before invalid characters are dropped. A blank that
        // comes to the front only because the control character before it went is therefore kept.
        QTest::newRow("blank behind dropped control stays") << QString(QChar(1)) + " abc"
                                                            << " abc";
        // A tab is both white space and a control character; inside a name it is dropped like any
        // other control character.
        QTest::newRow("backslash and tab dropped") << "a\\b\tc"
                                                   << "abc";
        QTest::newRow("no-break space is white space") << QString(QChar(0xA0)) + "x"
                                                       << "x";
        QTest::newRow("line separator is white space") << "x" + QString(QChar(0x2028)) << "x";
        // Such a character takes two QChars in a QString. Both halves must survive, also next to
        // the final dot that is cut.
        QTest::newRow("beyond the BMP kept whole")
            << QString::fromUtf8("\xF0\x9F\x98\x80 x \xF0\x9F\x98\x80.")
            << QString::fromUtf8("\xF0\x9F\x98\x80 x \xF0\x9F\x98\x80");
    }
    void sanitizeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(sanitizeFileName(name), expected);
    }

    void sanitizeFullPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // The slashes split the path first, and each part is then sanitized by itself, so the
        // separators survive although "/" is an invalid file name character.
        QTest::newRow("components") << "/Music/AC: DC/Back?.mp3"
                                    << "/Music/AC DC/Back.mp3";
        QTest::newRow("doubled slash") << "Music//a"
                                       << "Music/a";
        QTest::newRow("inner dot-dot kept") << "a/../b."
                                            << "a/../b";
        // Dot parts survive only in front of another part. The last part is treated as a file
        // name, loses its dots, becomes empty and takes the slash before it along.
        QTest::newRow("last dot-dot dropped") << "a/.."
                                              << "a";
        QTest::newRow("leading dot kept") << "./a"
                                          << "./a";
        QTest::newRow("trailing slash kept") << " a /b/"
                                             << "a/b/";
        // The empty part between the two leading slashes is dropped, as with a doubled slash
        // further in, so one slash is left.
        QTest::newRow("share prefix off Windows") << "//server/share/x:y"
                                                  << "/server/share/xy";
        QTest::newRow("home root") << "~/x?"
                                   << "~/x";
        QTest::newRow("backslash inside part") << "a\\b/c"
                                               << "ab/c";
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("empty") << ""
                               << "";
    }
    void sanitizeFullPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(sanitizePath(path), expected);
    }

    void dotComponentsDropped_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // Unlike cleanedPath, this does not let ".." cancel the name before it: the dot parts are
        // just left out, so "a" stays and the result cannot climb out of its folder.
        QTest::newRow("parent levels") << "../a/../../b"
                                       << "a/b";
        QTest::newRow("current level") << "a/./b/."
                                       << "a/b";
        // A part counts as a dot part even with blanks around it.
        QTest::newRow("blanks around") << "a/ .. /b"
                                       << "a/b";
        QTest::newRow("root stays") << "/../x"
                                    << "/x";
        // Only parts of exactly one or two dots go; three dots make an ordinary name.
        QTest::newRow("dots inside names stay") << ".../a..b/.x"
                                                << ".../a..b/.x";
        QTest::newRow("only a parent level") << ".."
                                             << "";
    }
    void dotComponentsDropped()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(withoutDotComponents(path), expected);
    }
};

// This main function creates a QCoreApplication, so no display is needed. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
