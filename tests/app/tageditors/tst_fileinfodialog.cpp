/*
 * Encodes short MP3 files with lame and compares what the information dialog displays for them
 * with values worked out by hand or read from the disk. Each check builds a selection over some of
 * the files, constructs the dialog from it and reads its labels and tag list, never showing the
 * window. The second test changes and saves a file first, so that the dialog must describe the new
 * layout and not the one read at the start. Without the external tools the tests are skipped
 * rather than failed.
 */
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/model/modeldatatype.h"
#include "app/tageditors/fileinfodialog.h"
#include "app/tageditors/support_tageditors.h"
#include "app/tageditors/tageditorwidget.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/taginfo.h"
#include "shared/support_tools.h"

namespace {

// Expected labels go through the same table lookup and capitalisation as the strings built with
// arg() below, so the comparisons hold whatever wording the text table has.
QString text(quint32 id)
{
    return upperCaseFirst(textForId(id));
}

} // namespace

// The dialog over real files made by lame: two bitrates, tags at either end or none, and a
// file whose audio cannot be read.
class TestFileInfoDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initTagEditorTests(); }

    // The files are used by index from here on: 0 is 128 kbit/s with ID3v2 only, 1 is 320 kbit/s
    // with ID3v2 and ID3v1, 2 has no tag and 3 has no readable audio.
    void realFiles()
    {
        if (!hasTool(QStringLiteral("lame")))
            MELO_SKIP_TOOL("lame is needed for real files");
        QTemporaryDir dir;
        const auto path = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
        QFile raw(path("silence.raw"));
        QVERIFY(raw.open(QIODevice::WriteOnly));
        // One second of silence: 44100 mono samples of 2 bytes each, 88200 bytes. Every encoded
        // file therefore has the same length and sample rate, and only the bitrate and the tags
        // differ.
        raw.write(QByteArray(44100 * 2, '\0'));
        // Closing writes out buffered bytes; lame, a separate process, would otherwise see a short
        // or empty file.
        raw.close();
        // Raw input has no header, so rate, width, channels, sign and byte order must all be
        // given. The closing -t keeps lame from writing its own information frame into the output.
        const QStringList common{"--quiet", "-r", "-s", "44.1",     "--bitwidth",
                                 "16",      "-m", "m",  "--signed", "--little-endian",
                                 "-t"};
        QVERIFY(run(QStringLiteral("lame"),
                    common
                        + QStringList{"-b", "128", "--add-id3v2", "--id3v2-only", "--tt", "A",
                                      path("silence.raw"), path("a.mp3")}));
        QVERIFY(run(
            QStringLiteral("lame"),
            common
                + QStringList{"-b", "320", "--add-id3v2", "--tt", "B", path("silence.raw"), path("b.mp3")}));
        QVERIFY(run(QStringLiteral("lame"),
                    common + QStringList{"-b", "128", path("silence.raw"), path("c.mp3")}));
        QFile broken(path("broken.mp3"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // An MPEG frame starts with a 0xFF byte, and a run of 'x' has none, so no audio frame can
        // be found.
        broken.write(QByteArray(3000, 'x'));
        broken.close();

        EditorTable table;
        QList<AudioFile *> files;
        for (const char *name : {"a.mp3", "b.mp3", "c.mp3", "broken.mp3"}) {
            AudioFile *file = table.addFile();
            auto *real = new AudioFile(path(name));
            // A file that throws while it is read must still be appended, or index 3 would not
            // exist for the checks on the unreadable file.
            try {
                real->readTags();
            } catch (...) {
            }
            files.append(real);
            Q_UNUSED(file)
        }
        // Builds a new selection over the given files with the file name as its only column, so
        // the bitrates and sizes tested below do not come from selected cells.
        const auto selectionOf = [&](const QList<AudioFile *> &of) {
            AudioFileSelection selection(table.window.model());
            selection.insert(of, {ModelDataType(FileProperty::fileName)});
            return selection;
        };
        // The label list runs parallel to the property list, so a property's index finds its
        // value. The type must be among the properties: indexOf() would give -1 otherwise, which
        // at() does not accept.
        const auto valueOf = [](const FileInfoDialog &dialog, const ModelDataType &type) {
            return dialog.propertyLabels().at(dialog.properties().indexOf(type));
        };

        // One file: plain tag names, its own values.
        {
            FileInfoDialog dialog(selectionOf({files.at(0)}));
            QCOMPARE(dialog.tagTypeList()->count(), 1);
            QCOMPARE(dialog.tagTypeList()->item(0)->text(),
                     upperCaseFirst(AudioTag::tagTypeName(TagType::Id3v2)));
            QLabel *bitrate = valueOf(dialog, ModelDataType(AudioProperty::audioBitrate));
            QVERIFY(bitrate->isEnabled());
            QVERIFY(bitrate->text().contains(QStringLiteral("128")));
            // Storage labels are read by position: 1 holds the tag version, 3 the offset in
            // hexadecimal and 4 the place in the file. An ID3v2 tag at the start has offset 0,
            // hence 0x0.
            QVERIFY(dialog.tagInfoLabels().at(1)->text().startsWith(QStringLiteral("2.")));
            QCOMPARE(dialog.tagInfoLabels().at(3)->text(), QStringLiteral("0x0"));
            QCOMPARE(dialog.tagInfoLabels().at(4)->text(), text(TagAtStartTextId));
        }
        // Two files: totals and the mean bitrate; ID3v1 only in one of them.
        {
            FileInfoDialog dialog(selectionOf({files.at(0), files.at(1)}));
            QLabel *bitrate = valueOf(dialog, ModelDataType(AudioProperty::audioBitrate));
            QVERIFY(bitrate->isEnabled());
            // The mean of the two constant bitrates is (128000 + 320000) / 2 = 224000 bit/s.
            QCOMPARE(bitrate->text(),
                     upperCaseFirst(textForId(PropertyAverageTextId).arg(formatBitrate(224000))));
            QLabel *size = valueOf(dialog, ModelDataType(FileProperty::fileSize));
            // The expected total comes from the disk, since the encoded sizes depend on the
            // installed lame.
            const qint64 total = QFileInfo(path("a.mp3")).size() + QFileInfo(path("b.mp3")).size();
            QCOMPARE(size->text(),
                     upperCaseFirst(textForId(PropertyTotalTextId).arg(formatByteSize(total, true))));
            QStringList items;
            for (int i = 0; i < dialog.tagTypeList()->count(); ++i)
                items.append(dialog.tagTypeList()->item(i)->text());
            // The numbers filled in are the files with the tag and the files selected: ID3v1 is in
            // 1 of 2. The ID3v2 entry needs just the one number, as both files have it.
            QVERIFY(items.contains(upperCaseFirst(
                textForId(TagInSomeFilesTextId).arg(AudioTag::tagTypeName(TagType::Id3v1)).arg(1).arg(2))));
            QVERIFY(items.contains(upperCaseFirst(
                textForId(TagInAllFilesTextId).arg(AudioTag::tagTypeName(TagType::Id3v2)).arg(2))));
        }
        // An unreadable file: its properties read as mixed, and the average is over the files
        // that have one, saying how many do not.
        {
            FileInfoDialog dialog(selectionOf({files.at(0), files.at(1), files.at(3)}));
            QLabel *bitrate = valueOf(dialog, ModelDataType(AudioProperty::audioBitrate));
            // The mean stays at 224000 because the broken file is left out of the division instead
            // of counting as 0. The two numbers after it are the 2 files with a bitrate and the 1
            // without.
            QCOMPARE(bitrate->text(),
                     upperCaseFirst(
                         textForId(PropertyPartialAverageTextId).arg(formatBitrate(224000)).arg(2).arg(1)));
            QLabel *rate = valueOf(dialog, ModelDataType(AudioProperty::audioSampleRate));
            // Both readable files have 44.1 kHz, so it is the missing rate of the third file alone
            // that makes this row mixed.
            QVERIFY(!rate->isEnabled());
            QCOMPARE(rate->text(), text(MixedValuesTextId));
        }
        // The unreadable file alone: the dialog says it could not be read, and why, instead
        // of listing empty values unexplained; readable files bring no such message.
        {
            FileInfoDialog dialog(selectionOf({files.at(3)}));
            const QList<ValidationMessage> messages = dialog.validate().messages;
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.first().level, int(Error));
            // Only the start is compared, because the reason after the colon comes from the failed
            // read.
            QVERIFY2(messages.first().text.startsWith(QStringLiteral("broken.mp3 could not be read: ")),
                     qPrintable(messages.first().text));
            bool shown = false;
            // Looks through every label in the dialog, so the test does not depend on where the
            // message is placed.
            for (const QLabel *label : dialog.findChildren<QLabel *>())
                shown = shown || label->text().contains(QStringLiteral("broken.mp3 could not be read"));
            QVERIFY(shown);
            FileInfoDialog readable(selectionOf({files.at(0), files.at(1)}));
            QVERIFY(readable.validate().messages.isEmpty());
        }
        // No stored tag: one disabled item, every storage row disabled.
        {
            FileInfoDialog dialog(selectionOf({files.at(2)}));
            QCOMPARE(dialog.tagTypeList()->count(), 1);
            QVERIFY(!dialog.tagTypeList()->isEnabled());
            QCOMPARE(dialog.tagTypeList()->item(0)->text(), text(NoTagsTextId));
            // With no tag to describe, the rows stay in place and each gives the same "not stored"
            // text, so the positions used above remain valid.
            for (QLabel *label : dialog.tagInfoLabels()) {
                QVERIFY(!label->isEnabled());
                QCOMPARE(label->text(), text(TagInfoNotStoredTextId));
            }
        }
        // The test created these files itself and deletes them here, after the inner blocks have
        // destroyed every dialog and selection that refers to them.
        qDeleteAll(files);
    }

    // A save that removes the APE tag (the defaults do) and moves the others: the dialog
    // lists the tags the file holds now, each at the offset where it is now.
    void tagStorageAfterSave()
    {
        if (!hasTool(QStringLiteral("lame")))
            MELO_SKIP_TOOL("lame is needed for real files");
        const QString python = QStringLiteral("/usr/bin/python3");
        // Importing the module is the cheapest way to learn whether it is installed: python exits
        // with an error if not, and run() then reports failure.
        if (!run(python, {"-c", "import mutagen"}))
            MELO_SKIP_TOOL("python3-mutagen is needed to add an APE tag");
        QTemporaryDir dir;
        QFile raw(dir.filePath("silence.raw"));
        QVERIFY(raw.open(QIODevice::WriteOnly));
        raw.write(QByteArray(44100 * 2, '\0'));
        raw.close();
        const QString path = dir.filePath("song.mp3");
        // Without --id3v2-only, lame writes an ID3v1 tag at the end as well, which the APE tag is
        // then put in front of.
        QVERIFY(run(QStringLiteral("lame"),
                    {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "-m", "m", "--signed",
                     "--little-endian", "-b", "128", "--add-id3v2", "--tt", "Song", raw.fileName(), path}));
        // mutagen puts the APE tag before the ID3v1 tag at the end.
        QVERIFY(run(python,
                    {"-c",
                     "import sys\nfrom mutagen.apev2 import APEv2\nt = APEv2()\n"
                     "t['Title'] = 'Song'\nt['Comment'] = 'x' * 3000\nt.save(sys.argv[1])\n",
                     path}));

        EditorTable table;
        auto *file = new AudioFile(path);
        file->readTags();
        // The check for a missing APE tag at the end would prove nothing if the tag had not been
        // read here first.
        QVERIFY(file->tags().contains(TagType::Ape));
        file->tag(0)->setItemValue(TagItemType::Artist, QStringLiteral("Someone"));
        file->writeTags();
        // Taken after the save. The 3000-character comment went with the APE tag, so offsets from
        // before the save no longer fit this size.
        const qint64 size = QFileInfo(path).size();

        AudioFileSelection selection(table.window.model());
        selection.insert({file}, {ModelDataType(FileProperty::fileName)});
        FileInfoDialog dialog(selection);
        QStringList names;
        for (int i = 0; i < dialog.tagTypeList()->count(); ++i) {
            names.append(dialog.tagTypeList()->item(i)->text());
            // The storage labels describe the current tag, so the row has to be selected before
            // its offset is read.
            dialog.tagTypeList()->setCurrentRow(i);
            bool ok = false;
            // Base 16 accepts the 0x prefix. An ID3v1 tag is always 128 bytes long, so its offset
            // must be the new size minus 128; any other tag only has to start inside the file.
            const qint64 offset = dialog.tagInfoLabels().at(3)->text().toLongLong(&ok, 16);
            // ID3v1 ends the file.
            if (names.last() == upperCaseFirst(AudioTag::tagTypeName(TagType::Id3v1)))
                QCOMPARE(offset, size - 128);
            QVERIFY2(ok && offset >= 0 && offset < size, qPrintable(dialog.tagInfoLabels().at(3)->text()));
        }
        QVERIFY(!names.contains(upperCaseFirst(AudioTag::tagTypeName(TagType::Ape))));
        QVERIFY(names.contains(upperCaseFirst(AudioTag::tagTypeName(TagType::Id3v1))));
        delete file;
    }
};

// Supplies main() with an application object, which widgets need before they can be created.
QTEST_MAIN(TestFileInfoDialog)
#include "tst_fileinfodialog.moc"
