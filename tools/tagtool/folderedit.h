#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "tools/tagtool/tagedit.h"

// `tagtool edit`: the load-edit-undo-save road of the program run on one folder. The folder
// is read into the headless main window's model as the program reads it, the edits become
// one update of every loaded file through the undo queue, which may then be undone, and the
// modified files are saved by the writer threads.
class FolderEdit
{
public:
    // Reads the options after the folder. Throws a coded Exception as TagEdit::parse does,
    // or when no edit is given without --save-all.
    static FolderEdit parse(const QString &folder, const QStringList &arguments);
    // Needs a QApplication. Prints one object per loaded file, in path order: "path",
    // "changed" (item type to {"old", "new"} values; after a save, "new" as the file holds them),
    // "saved", "notStored" (null, or for a file saved, item type to {"set", "stored"}: the values
    // set that the file's tags cannot hold, as the program's save judges it, and those it holds
    // instead) and "error" (null, or why the file was not saved). Throws a coded Exception when
    // no audio file was loaded or an edit does not apply; nothing is changed then. False when a
    // file was not saved, does not hold a value the edits set, or could not be read (the load's
    // report is printed).
    bool run(const std::function<void(const QJsonObject &)> &print) const;

    QString folder;
    QList<TagEdit> edits;
    bool undo = false;
    bool save = false;
    // Every loaded file is saved, changed or not, as the program's "save all" does.
    bool saveAll = false;
};
