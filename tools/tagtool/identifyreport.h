#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// `tagtool identify`: the files and folders are loaded into the headless main window's model
// as the program loads them and identified by the identification thread, as the automatic
// tagger runs it. Nothing is saved: the tool shows what the resulting update would write.
class IdentifyReport
{
public:
    // Takes "--service URL" from the options (as ToolArguments leaves them) and the paths, which
    // hold their bytes. Throws a coded Exception when there is no path.
    static IdentifyReport parse(const QStringList &options, const QStringList &paths,
                                const QList<QByteArray> &pathBytes);
    // Needs a QApplication. Prints one object per file, in path order: "path", "onlineLookup",
    // "identified" (field to {"value", "confidence"}), "group" ({"index", "type", "artist",
    // "album"} or null) and "working" (item type to the values the update would give the file;
    // only types it changes). Throws a coded Exception when no audio file was loaded or the run
    // failed; false when some file could not be read (the load's report is printed).
    bool run(const std::function<void(const QJsonObject &)> &print) const;

    QString service; // empty: the online lookup is left out
    QStringList paths;
    // Absolute paths whose names are not valid UTF-8: reported by the load as the window does.
    QList<QByteArray> undecodablePaths;
};
