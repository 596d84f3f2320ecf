/*
 * Resolves a variable's name once, then reads its value for the given file on each evaluation and
 * cleans texts meant for a file name.
 */
#include "app/tagscript/tsvariable.h"

#include "app/model/datatypevalues.h"
#include "app/tagscript/scriptvariables.h"
#include "app/tagscript/tagscript.h"

TsVariable::TsVariable(const QString &name, QObject *parent)
    : TsExpression(parent),
      name(name)
{
    const QString key = name.toLower();
    m_dataType = variableNames().value(key);
    m_special = specialVariableIndex(key);
}

QVariant TsVariable::evaluate(AudioFile *context, int mode) const
{
    QVariant value;
    if (m_dataType.category != ModelDataType::CategoryNone)
        value = dataTypeValue(context, m_dataType, RawValueRole);
    // Also reached when the name is a data type but the file has no valid value for it.
    if (!value.isValid())
        value = specialVariableValue(m_special, context);
    // Values other than strings skip both the length check and the cleaning.
    if (value.metaType().id() != QMetaType::QString)
        return value;
    const QString &text = *static_cast<const QString *>(value.constData());
    checkScriptTextLength(text);
    if (mode != FileNameMode)
        return value;
    QString cleaned = text;
    // The separators go before the level test, since removing them can create a level: "./."
    // becomes ".." and is then cleared.
    cleaned.remove(u'/');
    cleaned.remove(u'\\');
    // A value of "." or ".." would be a whole folder level of its own: the current or the
    // parent folder, outside the target.
    if (cleaned.contains(u'.')) {
        const QString trimmed = cleaned.trimmed();
        if (trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
            cleaned.clear();
    }
    return cleaned;
}
