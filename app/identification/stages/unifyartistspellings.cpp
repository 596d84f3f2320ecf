/*
 * Lines up the sections of all files by position, groups those in one column by the sort key of
 * their artist name, and rewrites each group with one article form. The columns are nested: first
 * the strings at one index of the files' lists, then the sections at one index of those strings.
 * Entries only collect while a column is read, and the rewriting starts once the column is
 * complete.
 */
#include "app/identification/stages/unifyartistspellings.h"

#include "app/identification/idaudiofile.h"
#include "app/identification/idsection.h"
#include "app/identification/idstring.h"
#include "app/identification/idstringlist.h"
#include "app/identification/idwordlists.h"
#include "app/identification/idwork.h"
#include "libcore/text/textmatching.h"

#include <map>

void IdConsistentArtistEntry::add(IdSection *section, const IdArtistName &name)
{
    if (!valid)
        return;
    const QString nameKey = name.sortKey();
    // The first non-empty key becomes the entry's key. A name with an empty key is accepted beside
    // it without a check.
    if (key.isEmpty()) {
        key = nameKey;
    } else if (!nameKey.isEmpty() && nameKey != key) {
        valid = false;
        return;
    }
    // Sections and names grow together, as unify() pairs them by index. The list of articles can
    // be shorter.
    sections.append(section);
    names.append(name);
    if (!name.article.isEmpty())
        articles.append(name.article);
}

void IdConsistentArtistEntry::unify()
{
    if (!valid || sections.size() < 2)
        return;
    // Sections that already agree keep their text, even if it has the article in front.
    const QString &first = sections.first()->text();
    if (std::all_of(sections.cbegin(), sections.cend(),
                    [&](const IdSection *s) { return s->text() == first; }))
        return;
    int count = 0;
    QString chosen = mostFrequentString(articles, &count);
    // An article needs more than half of all names, including those without one: 2 of 4 drops it,
    // 2 of 3 keeps it.
    if (isArticle(chosen) && count <= names.size() / 2)
        chosen = QString();
    for (qsizetype j = 0; j < sections.size(); ++j) {
        IdArtistName name = names.at(j);
        name.setArticle(chosen);
        sections.at(j)->setTextKeepingBlanks(name.toString(true));
    }
}

void unifyArtistSpellings(const QList<IdAudioFile *> &files)
{
    unifyArtistSpellingsForKind(files, 1);
    unifyArtistSpellingsForKind(files, 2);
}

void unifyArtistSpellingsForKind(const QList<IdAudioFile *> &files, int kind)
{
    IdTable<IdString *> strings;
    for (const IdAudioFile *file : files) {
        if (const IdStringList *list = file->stringList(kind))
            strings.appendRow(list->strings());
    }
    for (int c = 0; c < strings.width; ++c) {
        IdTable<IdSection *> sections;
        for (IdString *string : strings.column(c)) {
            // The breaks decide how the string divides, so they are set before its sections are
            // fetched.
            string->setSectionBreaks(DashAndNumberBreaks);
            sections.appendRow(string->sectionsWithWords());
        }
        unifyArtistSectionColumns(sections);
    }
}

void unifyArtistSectionColumns(const IdTable<IdSection *> &table)
{
    for (int c = 0; c < table.width; ++c) {
        // Ordered by key, so that the entries are unified in a fixed order.
        std::map<QString, IdConsistentArtistEntry> entries;
        const QList<IdSection *> column = table.column(c);
        IdWork::add(column.size());
        for (IdSection *section : column) {
            if (section->text().isEmpty())
                continue;
            // The blanks around a section stay where they are when it is rewritten.
            const IdArtistName name(section->text().trimmed());
            entries[name.sortKey()].add(section, name);
        }
        for (auto &[key, entry] : entries)
            entry.unify();
    }
}
