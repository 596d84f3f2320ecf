/*
 * Fits a list into a length by measuring finished candidates, closing phrase included, rather than
 * adding up estimated sizes.
 */
#include "libcore/text/joinedlist.h"

#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

QString joinedWithin(const QStringList &entries, qsizetype maxLength)
{
    const QString separator = QStringLiteral(", ");
    const QString all = entries.join(separator);
    if (all.size() <= maxLength)
        return all;
    const QString more = textForId(MoreEntriesTextId);
    QString joined;
    qsizetype named = 0;
    for (; named < entries.size(); ++named) {
        const QString next = named == 0 ? entries.at(0) : joined + separator + entries.at(named);
        // With room for the count of the rest, however many digits it takes.
        const QString rest = QString::number(entries.size() - named - 1);
        // The first entry is exempt; a later one is kept only if the phrase closing after it fits
        // too, so joined holds the last text that did.
        if (named > 0 && fillPlaceholders(more, {next, rest}).size() > maxLength)
            break;
        joined = next;
    }
    // Reached by a single overlong entry: nothing is left to count.
    if (named == entries.size())
        return joined;
    return fillPlaceholders(more, {joined, QString::number(entries.size() - named)});
}
