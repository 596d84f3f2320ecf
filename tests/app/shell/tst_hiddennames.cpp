#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/iaudiofilemodel.h"
#include "app/model/modeldatatype.h"
#include "app/operations/operationqueue.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/audiofiletableview.h"
#include "app/shell/support_shell.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/logviews/logmessagewidget.h"
#include "libgui/logviews/logtablewidget.h"
#include "libtagging/model/audiofile.h"
#include "shared/support_modal.h"

// File names holding characters nobody sees, loaded into the real window: the table and the
// load's report show each such character as a mark that names its code point, so that no
// name looks like another; the names on disk stay as they are.
namespace {

// One of each kind: the bidirectional controls (embeddings, overrides, isolates, marks), the
// zero-width and other format characters, a tag character beyond the BMP, a control and a
// line separator, a blank filler.
const QList<char32_t> Hidden{0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069,
                             0x200E, 0x200F, 0x061C, 0x200B, 0x200C, 0x200D, 0x2060, 0x2064, 0xFEFF,
                             0x00AD, 0x180E, 0xE0041, 0x0007, 0x2028, 0x3164};

// Not through QString::fromUcs4, which takes U+FEFF for a byte order mark and drops it.
QString hiddenChar(char32_t code)
{
    if (!QChar::requiresSurrogates(code))
        return QString(QChar(char16_t(code)));
    const QChar pair[] = {QChar(QChar::highSurrogate(code)), QChar(QChar::lowSurrogate(code))};
    return QString(pair, 2);
}

QString mark(char32_t code)
{
    return QStringLiteral("\u27E8U+%1\u27E9").arg(quint32(code), 4, 16, QLatin1Char('0')).toUpper();
}

// "evil" + the character + "3pm.exe.mp3": with U+202E it reads as "evilexe.mp3" backwards.
QString nameWith(char32_t code, const QString &suffix = QStringLiteral("mp3"))
{
    return QStringLiteral("evil") + hiddenChar(code) + QStringLiteral("3pm.exe.") + suffix;
}

bool containsHidden(const QString &text)
{
    for (const char32_t code : text.toUcs4()) {
        if (isHiddenCodePoint(code))
            return true;
    }
    return false;
}

} // namespace

class TestHiddenNames : public QObject
{
    Q_OBJECT
    AppMainWindow *w = nullptr;

    void removeAll()
    {
        w->operationQueue()->clear();
        AudioFileModelData *data = w->model()->modelData();
        data->removeAudioFiles(data->loadedFiles().values());
        w->operationQueue()->clear();
        QCoreApplication::processEvents();
    }

    static QByteArray audio()
    {
        QFile fixture(QStringLiteral(MELO_FIXTURES "/plain/cbr-info.mp3"));
        return fixture.open(QIODevice::ReadOnly) ? fixture.readAll() : QByteArray();
    }

    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

private Q_SLOTS:
    void initTestCase()
    {
        w = testMainWindow();
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[0]"), QStringLiteral("fileName"));
        SettingsStore::setValue(QStringLiteral("appMainWindow/columns/column[1]"), QStringLiteral("title"));
        SettingsStore::setValue(QStringLiteral("showHints/showAutoTaggerHint"), QStringLiteral("false"));
        w->onSettingsChanged();
        w->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    void cleanup() { removeAll(); }

    // Each name in the table reads with its mark, and its cell is drawn otherwise than the
    // cell of the same name without the character, where two cells of one name in two
    // folders are drawn alike.
    void namesInTheTable()
    {
        QTemporaryDir dir;
        const QString folder = dir.path();
        const QByteArray bytes = audio();
        QVERIFY(!bytes.isEmpty());
        QVERIFY(QDir(folder).mkdir(QStringLiteral("twin")));
        const QString twin = QDir(folder).filePath(QStringLiteral("twin/evil3pm.exe.mp3"));
        QStringList paths{QDir(folder).filePath(QStringLiteral("evil3pm.exe.mp3")), twin};
        for (const char32_t code : Hidden)
            paths.append(QDir(folder).filePath(nameWith(code)));
        for (const QString &path : std::as_const(paths))
            QVERIFY2(write(path, bytes), qPrintable(path));
        addAudioFiles(paths, QString());
        QStringList loaded;
        for (AudioFile *file : w->model()->audioFiles())
            loaded.append(file->filePath());
        loaded.sort();
        paths.sort();
        QCOMPARE(loaded, paths);

        const int column = int(w->model()->dataTypes().indexOf(ModelDataType(FileProperty::fileName)));
        QVERIFY(column >= 0);
        AudioFileTableView *table = w->tableView();
        QAbstractItemModel *items = w->model()->itemModel();
        table->resizeColumnToContents(column);
        // Every cell on the same ground: no selection, no current cell, no alternate rows.
        const bool alternate = table->alternatingRowColors();
        table->setAlternatingRowColors(false);
        const auto restore = qScopeGuard([table, alternate] { table->setAlternatingRowColors(alternate); });
        table->clearSelection();
        table->selectionModel()->clearCurrentIndex();
        // The cells by path, each drawn as the table draws it.
        QHash<QString, QString> shown;
        QHash<QString, QImage> drawn;
        for (int row = 0; row < items->rowCount(); ++row) {
            const QModelIndex cell = items->index(row, column);
            const QString path = w->model()->audioFile(cell)->filePath();
            const QString name = path == twin ? path : QFileInfo(path).fileName();
            shown.insert(name, cell.data().toString());
            table->scrollTo(cell);
            QCoreApplication::processEvents();
            drawn.insert(name, table->viewport()->grab(table->visualRect(cell)).toImage());
        }
        const QString plain = QStringLiteral("evil3pm.exe.mp3");
        QCOMPARE(shown.value(plain), plain);
        QCOMPARE(shown.value(twin), plain);
        QCOMPARE(drawn.value(twin), drawn.value(plain));
        for (const char32_t code : Hidden) {
            const QString name = nameWith(code);
            QVERIFY2(QFileInfo::exists(QDir(folder).filePath(name)), qPrintable(mark(code)));
            QCOMPARE(shown.value(name), QStringLiteral("evil") + mark(code) + QStringLiteral("3pm.exe.mp3"));
            QVERIFY(drawn.contains(name) && !drawn.value(name).isNull());
            QVERIFY2(drawn.value(name) != drawn.value(plain), qPrintable(mark(code)));
        }

    }

    // Files of no audio under such names: the load's report names each with its mark, on
    // rows that are drawn apart from the row of the name without it.
    void namesInTheReport()
    {
        QTemporaryDir dir;
        QStringList paths{dir.filePath(QStringLiteral("evil3pm.exe.flac"))};
        for (const char32_t code : Hidden)
            paths.append(dir.filePath(nameWith(code, QStringLiteral("flac"))));
        for (const QString &path : std::as_const(paths))
            QVERIFY(write(path, QByteArray(100, 'x')));
        QStringList rows;
        QList<QImage> drawn;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<LogMessageDialog *>(modal);
            if (!dialog || !dialog->isVisible())
                return false;
            dialog->messageWidget->setTableShown(true);
            dialog->resize(1400, 900);
            LogTableWidget *table = dialog->messageWidget->table;
            table->setAlternatingRowColors(false);
            table->setMaximumRowCount(1000);
            table->refresh();
            QCoreApplication::processEvents();
            for (int row = 0; row < table->rowCount(); ++row) {
                for (int c = 0; c < table->columnCount(); ++c) {
                    const QTableWidgetItem *item = table->item(row, c);
                    if (!item || !item->text().contains(QLatin1String("evil")))
                        continue;
                    rows.append(item->text());
                    table->clearSelection();
                    table->scrollToItem(item);
                    QCoreApplication::processEvents();
                    drawn.append(table->viewport()->grab(table->visualItemRect(item)).toImage());
                }
            }
            dialog->accept();
            return true;
        });
        addAudioFiles(paths, QString());
        QTRY_VERIFY(!rows.isEmpty());
        QVERIFY(w->model()->audioFiles().isEmpty());
        // The row of the plain name drawn unlike every other.
        const qsizetype plainRow = std::find_if(rows.cbegin(), rows.cend(), [](const QString &text) {
                                       return text.contains(QLatin1String("evil3pm.exe.flac"));
                                   }) - rows.cbegin();
        QVERIFY(plainRow < rows.size());
        for (const char32_t code : Hidden) {
            const QString marked = QStringLiteral("evil") + mark(code) + QStringLiteral("3pm.exe.flac");
            const qsizetype row = std::find_if(rows.cbegin(), rows.cend(), [&](const QString &text) {
                                      return text.contains(marked);
                                  }) - rows.cbegin();
            QVERIFY2(row < rows.size(), qPrintable(marked + u'\n' + rows.join(u'\n')));
            QVERIFY2(!containsHidden(rows.at(row)), qPrintable(rows.at(row)));
            QVERIFY2(drawn.at(row) != drawn.at(plainRow), qPrintable(marked));
        }
    }
};

QTEST_MAIN(TestHiddenNames)
#include "tst_hiddennames.moc"
