#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The words after a verb, as the system gave them. Options may stand anywhere before "--",
// which ends them; a word that starts with "-" and names none of the verb's options is bad
// usage. Paths keep their bytes: a name that is not valid UTF-8 has no text that names it.
class ToolArguments
{
public:
    // flags take no value, valued options one. Throws a coded Exception (a usage error) for an
    // unknown option or an option without its value, and for a value of a path option whose
    // name is not valid UTF-8.
    static ToolArguments parse(const QList<QByteArray> &words, const QStringList &flags,
                               const QStringList &valued, const QStringList &pathOptions = {});

    // Each option followed by its value when it takes one, in command-line order.
    QStringList options;
    QStringList operands;
    QList<QByteArray> operandBytes;

    // Whether the operand's bytes are a name that its text gives back.
    bool isFaithful(qsizetype operand) const;
    // Throws the coded Exception that the operand cannot be reached by its name.
    [[noreturn]] void throwUndecodable(qsizetype operand) const;
    // That Exception's code and arguments, for a report that goes on.
    static quint32 undecodableCode(const QByteArray &path);
    static QVariantList undecodableArguments(const QByteArray &path);
};

// Whether an error of this code is bad usage (exit status 2) rather than a failure (1).
bool isUsageError(quint32 code);
