#include "tools/tagtool/scriptreport.h"

#include <QFileInfo>

#include "app/dialogs/renamedialog.h"
#include "app/tagscript/scriptvariables.h"
#include "app/tagscript/tagscript.h"
#include "libcore/log/exception.h"
#include "libtagging/model/audiofile.h"
#include "tools/tagtool/toolloading.h"

ScriptReport::ScriptReport(const QString &pattern, bool trimSeparators)
    : m_script(parseTagScript(pattern, &m_owner)),
      m_trimSeparators(trimSeparators)
{
    resetScriptCounters();
}

QJsonObject ScriptReport::evaluate(const QString &path)
{
    QString text;
    QString fileName;
    QString cleanFileName;
    try {
        // A file the program can't read is never loaded, so nothing is evaluated for it: what
        // `read` rejects (a pipe or a folder, no audio where the name says) is rejected here too.
        requireRegularFile(QFileInfo(path).absoluteFilePath());
        AudioFile file(path);
        file.readTags(0);
        file.audioProperties();
        text = evaluateToText(m_script, &file);
        fileName = evaluateToFileName(m_script, &file);
        // The name the Rename dialog makes, by its own cleaning.
        cleanFileName = RenameDialog::renamedFileName(&file, QFileInfo(path).absoluteFilePath(), m_script,
                                                      m_trimSeparators);
    } catch (const Exception &e) {
        return failed(path, e.message());
    }
    return QJsonObject{
        {QStringLiteral("path"), path},
        {QStringLiteral("text"), text},
        {QStringLiteral("fileName"), fileName},
        {QStringLiteral("cleanFileName"), cleanFileName},
        {QStringLiteral("error"), QJsonValue::Null},
    };
}

QJsonObject ScriptReport::failed(const QString &path, const QString &error)
{
    return QJsonObject{
        {QStringLiteral("path"), path},
        {QStringLiteral("text"), QJsonValue::Null},
        {QStringLiteral("fileName"), QJsonValue::Null},
        {QStringLiteral("cleanFileName"), QJsonValue::Null},
        {QStringLiteral("error"), error},
    };
}
