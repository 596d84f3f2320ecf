// The differential save test (differential.py beside this file): files that python3-mutagen
// tags with random values of every frame, atom, attribute and field kind it writes, saved by
// tagtool with the album changed; mutagen's whole view of each file before and after must
// differ in the album and the documented additions alone. A fixed seed and small counts keep
// the run to seconds; scripts/fuzz runs it with a free seed and more files.

#include <QtTest>

#include "support_interop.h"

#include "shared/support_skip.h"

#include <QTemporaryDir>

using namespace interop;

class TestDifferential : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyKindKeptThroughASave()
    {
        for (const char *tool : {"ffmpeg", "lame", "flac", "oggenc", "opusenc", "wavpack"}) {
            if (!hasTool(QString::fromLatin1(tool)))
                MELO_SKIP_TOOL(QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(tool));
        }
        if (!hasMutagen())
            MELO_SKIP_TOOL(QStringLiteral("python3-mutagen is not installed (scripts/setup installs it)"));
        QTemporaryDir work;
        QVERIFY(work.isValid());
        QByteArray out;
        QByteArray errors;
        const bool passed =
            run(python,
                {QStringLiteral(MELO_SOURCE_DIR "/tests/interop/differential.py"), "--tagtool",
                 QStringLiteral(MELO_TAGTOOL), "--seed", "78", "--count", "2", "--work", work.path()},
                &out, &errors);
        // Every difference names its file and key; the known ones are printed, not fatal.
        const QString report = QString::fromUtf8(out + errors);
        if (!passed)
            QFAIL(qPrintable(report));
        qInfo().noquote() << report.trimmed();
        QVERIFY2(report.contains(QLatin1String(" 20 files,")), qPrintable(report));
    }
};

QTEST_GUILESS_MAIN(TestDifferential)
#include "tst_differential.moc"
