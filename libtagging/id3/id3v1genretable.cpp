#include "libtagging/id3/id3v1genretable.h"

#include "libcore/text/stringutils.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {
// Spelled as the ID3v1 list has them, oddities ("Psychadelic", "Negerpunk") included:
// other programs compare the names as written.
// clang-format off
const char *const genreNames[Id3v1GenreTable::Count] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop",
    "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game",
    "Sound Clip", "Gospel", "Noise", "Alternative Rock", "Bass", "Soul", "Punk", "Space", "Meditative",
    "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial",
    "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta",
    "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave",
    "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka",
    "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock", "National Folk", "Swing",
    "Fast Fusion", "Bebop", "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock",
    "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
    "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata",
    "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba",
    "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock",
    "Drum Solo", "A capella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House",
    "Hardcore", "Terror", "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat",
    "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian",
    "Christian Rock", "Merengue", "Salsa", "Thrash Metal", "Anime", "Jpop", "Synthpop",
};
// clang-format on

// Longer than the longest key of a name.
constexpr qsizetype keyCapacity = 32;

// Appends the comparison key of an ASCII unit: letters lower-cased, digits; nothing else.
// False where the key would not fit.
bool appendKeyUnit(char16_t unit, char *key, qsizetype &length)
{
    if (unit >= u'A' && unit <= u'Z')
        unit = char16_t(unit + (u'a' - u'A'));
    if (!((unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9')))
        return true;
    if (length == keyCapacity)
        return false;
    key[length++] = char(unit);
    return true;
}

struct GenreKey {
    std::string_view key;
    int number;
};

// The comparison key of each name, in ascending order, with the name's number. The names are
// ASCII, and so are their keys.
const std::array<GenreKey, Id3v1GenreTable::Count> &sortedGenreKeys()
{
    static char storage[Id3v1GenreTable::Count][keyCapacity];
    static const std::array<GenreKey, Id3v1GenreTable::Count> keys = [] {
        std::array<GenreKey, Id3v1GenreTable::Count> result;
        for (int i = 0; i < Id3v1GenreTable::Count; ++i) {
            qsizetype length = 0;
            for (const char *c = genreNames[i]; *c; ++c)
                appendKeyUnit(char16_t(uchar(*c)), storage[i], length);
            result[size_t(i)] = {std::string_view(storage[i], size_t(length)), i};
        }
        std::sort(result.begin(), result.end(),
                  [](const GenreKey &a, const GenreKey &b) { return a.key < b.key; });
        return result;
    }();
    return keys;
}
} // namespace

const QHash<int, QString> &Id3v1GenreTable::genres()
{
    static const QHash<int, QString> table = [] {
        QHash<int, QString> result;
        for (int i = 0; i < Count; ++i)
            result.insert(i, QString::fromLatin1(genreNames[i]));
        return result;
    }();
    return table;
}

const QHash<QString, int> &Id3v1GenreTable::genreNumbers()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> result;
        for (int i = 0; i < Count; ++i)
            result.insert(alphanumericKey(QString::fromLatin1(genreNames[i])), i);
        return result;
    }();
    return table;
}

const QStringList &Id3v1GenreTable::sortedGenreNames()
{
    static const QStringList names = [] {
        QStringList result;
        for (int i = 0; i < Count; ++i)
            result.append(QString::fromLatin1(genreNames[i]));
        std::sort(result.begin(), result.end());
        return result;
    }();
    return names;
}

QString Id3v1GenreTable::genreName(int number)
{
    return genres().value(number);
}

int Id3v1GenreTable::genreNumber(const QString &name)
{
    // Every save of an ID3v1 tag asks: a search of the sorted keys, without hashing. A name
    // with other than ASCII goes through the general key, whose lower case may turn a letter
    // into ASCII; a key left with other than ASCII is no name's.
    const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    const QString general = ascii ? QString() : alphanumericKey(name);
    char key[keyCapacity];
    qsizetype length = 0;
    for (const QChar c : ascii ? QStringView(name) : QStringView(general)) {
        if (c.unicode() >= 0x80 || !appendKeyUnit(c.unicode(), key, length))
            return -1;
    }
    const std::string_view wanted(key, size_t(length));
    const auto &keys = sortedGenreKeys();
    const auto it = std::lower_bound(keys.begin(), keys.end(), wanted,
                                     [](const GenreKey &entry, std::string_view k) { return entry.key < k; });
    return it != keys.end() && it->key == wanted ? it->number : -1;
}
