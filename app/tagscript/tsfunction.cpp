/*
 * Evaluates the arguments in order, hands their values to the function found at construction and
 * bounds the length of a text result.
 */
#include "app/tagscript/tsfunction.h"

#include "app/tagscript/tagscript.h"

// m_function is looked up with m_key, so m_key must stay declared before it in the class.
TsFunction::TsFunction(const QString &name, const QList<TsExpression *> &arguments, QObject *parent)
    : TsExpression(parent),
      name(name),
      arguments(arguments),
      m_key(name.toLower()),
      m_function(findScriptFunction(m_key, int(arguments.size())))
{
    for (TsExpression *argument : arguments)
        argument->setParent(this);
}

QVariant TsFunction::evaluate(AudioFile *context, int mode) const
{
    QVariantList values;
    values.reserve(arguments.size());
    for (const TsExpression *argument : arguments)
        values.append(argument->evaluate(context, mode));
    // Tested only after the loop, so an error raised by an argument surfaces for an unknown
    // function too.
    if (!m_function)
        return QVariant();
    QVariant result = m_function(m_key, values);
    if (result.metaType().id() == QMetaType::QString)
        checkScriptTextLength(*static_cast<const QString *>(result.constData()));
    return result;
}
