/*
 * Sorts the raw words after a verb into options and operands, and makes the error for a path whose
 * bytes no text gives back. An operand is kept as text and as bytes under one index, so a caller
 * can test it with isFaithful and then either throw or report it and go on.
 */
#include "tools/tagtool/toolarguments.h"

#include <QDir>
#include <QFile>
#include <QVariantList>

#include <sys/stat.h>

#include "libcore/io/fileinfo.h"
#include "libcore/io/folderwalk.h"
#include "libcore/log/exception.h"
#include "libcore/text/texttable.h"
#include "tools/tagtool/tagtooltextids.h"

ToolArguments ToolArguments::parse(const QList<QByteArray> &words, const QStringList &flags,
                                   const QStringList &valued, const QStringList &pathOptions)
{
    ToolArguments result;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QByteArray &bytes = words.at(i);
        const QString word = decodedFileName(bytes);
        if (!optionsEnded && word == u"--") {
            // Only the first such word is dropped. A second one is an operand, and one that
            // follows a valued option is that option's value.
            optionsEnded = true;
        } else if (optionsEnded || !word.startsWith(u'-') || word.size() == 1) {
            // A lone `-` and an empty word land here too, as operands. Both lists must grow
            // together, since the index of an operand is used for its bytes.
            result.operands.append(word);
            result.operandBytes.append(bytes);
        } else if (flags.contains(word)) {
            result.options.append(word);
        } else if (valued.contains(word)) {
            if (++i >= words.size())
                throw Exception(TagToolMissingArgumentTextId, {word}, false);
            // Tested on the bytes, because the decoded text no longer shows what the name was.
            if (pathOptions.contains(word) && !isFaithfulName(words.at(i)))
                throw Exception(undecodableCode(words.at(i)), undecodableArguments(words.at(i)), false);
            // Option and value become two neighbouring entries, the pairing that TagEdit::parse
            // steps through.
            result.options += {word, decodedFileName(words.at(i))};
        } else {
            throw Exception(TagToolUnknownOptionTextId, {word}, false);
        }
    }
    return result;
}

bool ToolArguments::isFaithful(qsizetype operand) const
{
    return isFaithfulName(operandBytes.at(operand));
}

void ToolArguments::throwUndecodable(qsizetype operand) const
{
    const QByteArray &path = operandBytes.at(operand);
    throw Exception(undecodableCode(path), undecodableArguments(path), false);
}

quint32 ToolArguments::undecodableCode(const QByteArray &path)
{
    struct stat status { };
    // The raw bytes reach the entry even where its text could not. When stat fails, as for a
    // missing path, the answer is the file code.
    const bool folder = ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
    return folder ? quint32(FolderListFailedTextId) : quint32(FileUnreachableTextId);
}

QVariantList ToolArguments::undecodableArguments(const QByteArray &path)
{
    return {QDir::toNativeSeparators(undecodablePathText(path)), textForId(NameNotUtf8TextId)};
}

bool isUsageError(quint32 code)
{
    // An unknown item type, an unsuitable value or a file that is no picture falls to the default:
    // the command was well formed, but its content failed.
    switch (code) {
    case TagToolUnknownOptionTextId:
    case TagToolMissingArgumentTextId:
    case TagToolNotAnAssignmentTextId:
    case TagToolNoEditsTextId:
    case TagToolNoPathsTextId:
    case TagToolNoCommandTextId:
    case TagToolUnknownCommandTextId:
    case TagToolReadNeedsPathsTextId:
    case TagToolWriteNeedsFileTextId:
    case TagToolWriteNoEditsTextId:
    case TagToolScriptNeedsFilesTextId:
    case TagToolEditNeedsFolderTextId:
        return true;
    default:
        return false;
    }
}
