/*
 * Works through the titles in list order and passes on the letters already given out, in lower
 * case, so an earlier title has first claim.
 */
#include "libgui/actions/mnemonics.h"

#include <QSet>

namespace {

// The position of the title's mnemonic letter, or -1.
qsizetype pickMnemonic(const QString &title, const QSet<QChar> &taken)
{
    // The first pass accepts only letters that begin a word, the second any free one: after
    // "File", "Fit" finds its f taken and becomes "F&it".
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < title.size(); ++i) {
            const QChar c = title.at(i);
            if (!c.isLetterOrNumber() || taken.contains(c.toLower()))
                continue;
            const bool wordStart = i == 0 || !title.at(i - 1).isLetterOrNumber();
            if (pass == 1 || wordStart)
                return i;
        }
    }
    return -1;
}

} // namespace

QStringList withMnemonics(const QStringList &titles)
{
    QSet<QChar> taken;
    QStringList result;
    result.reserve(titles.size());
    for (const QString &title : titles) {
        const qsizetype at = pickMnemonic(title, taken);
        QString marked;
        for (qsizetype i = 0; i < title.size(); ++i) {
            if (i == at)
                marked += QLatin1Char('&');
            // Qt shows a doubled ampersand as a literal one, so "R&D" becomes "&R&&D".
            if (title.at(i) == QLatin1Char('&'))
                marked += QLatin1Char('&');
            marked += title.at(i);
        }
        if (at >= 0)
            taken.insert(title.at(at).toLower());
        result.append(marked);
    }
    return result;
}
