/*
 * Keeps one prototype object per item type and answers questions about types from it: creating an
 * item clones the prototype, and data type, textual and plain-value queries ask it directly. The
 * first such query fills the table through registry(), which runs the registration once. Names,
 * keys and categories need no prototype; they come from static tables built from the catalogue
 * macro or written out here, and they are indexed by type or category id, so row order matters.
 * The virtual defaults serve item types that do not override them.
 */
#include "libtagging/model/tagitem.h"

#include "libcore/text/texttable.h"

#include <array>

namespace {

// Being a local static, the table is constructed on first use, whichever call gets here first.
QHash<int, TagItem *> &prototypeTable()
{
    static QHash<int, TagItem *> table;
    return table;
}

struct CategoryRow {
    quint32 nameTextId;
    QList<int> types; // in the order editors and pickers show them
};

// A row's position is its TagItemCategory id, from General at 0 to Other at 17, so a new row in
// the middle would shift every category after it. A type listed in no row, such as the unknown
// data and string types, has the category None.
const QList<CategoryRow> &categoryRows()
{
    using namespace TagItemType;
    static const QList<CategoryRow> rows = {
        {3121202739u,
         {Title, Artist, AlbumArtist, Album, TrackNumber, TrackCount, DiscNumber, DiscCount, ReleaseDate,
          PartOfCompilation, Genre, Rating}},
        {86741735u,
         {RecordLabel, ReleaseCountry, ReleaseStatus, ReleaseType, ExplicitContent, DiscSubtitle, Subtitle,
          Mood, Grouping, Work, Comment}},
        {1682884346u, {Artwork}},
        {3264657134u, {Lyrics, SynchronizedLyrics}},
        {1885225346u, {IsClassicalMusic, Composer, Conductor, Movement, MovementNumber, MovementCount}},
        {2369426859u,
         {Writer, Lyricist, Producer, Remixer, Mixer, MixDj, Arranger, Engineer, InvolvedPeopleList}},
        {1022031737u, {TitleSortName, ArtistSortName, AlbumSortName, AlbumArtistSortName, ComposerSortName}},
        {4227953249u,
         {ArtistWebsiteUrl, ArtistWikipediaUrl, AlbumWebsiteUrl, AlbumWikipediaUrl, SongWebsiteUrl,
          RecordLabelWebsiteUrl, AudioSourceWebsiteUrl, PaymentWebsiteUrl, CommercialWebsiteUrl,
          UserDefinedLink}},
        {3570020677u, {IsPodcast, Description, PodcastCategory, PodcastUrl, PodcastKeywords, PodcastGuid}},
        {1745891936u,
         {Isrc, CatalogNumber, Barcode, FileIdentifier, RecordingMbid, TrackMbid, ArtistMbid, AlbumMbid,
          AlbumArtistMbid, ReleaseGroupMbid, WorkMbid, OriginalArtistMbid, OriginalAlbumMbid,
          DiscIdMusicBrainz, AmazonAsin, AcoustId, Fingerprint}},
        {3610960560u, {GaplessPlayback, PlayCount, PlaybackDelay, PlayDuration, VolumeAdjustment}},
        {2171585067u,
         {Bpm, InitialKey, Language, Script, RecordingDate, RecordingLocation, EventTiming, TaggingDate}},
        {3617106756u, {Encoder, EncoderSettings, EncodedBy, EncodingDate, DiscToc, MediaType}},
        {2209057736u, {OriginalArtist, OriginalAlbum, OriginalReleaseDate, OriginalLyricist}},
        {500589825u, {RadioStationName, RadioStationOwner, RadioStationWebsiteUrl}},
        {1008816680u, {Copyright, PhonographicCopyright, License, FileOwner}},
        {4167843253u, {FileName, FileSize, FileType}},
        {729158778u, {UserDefinedText, EncapsulatedObject, Private}},
    };
    return rows;
}

quint32 typeNameTextId(int type)
{
#define MELO_TAG_ITEM_NAME_TEXT_ID(kind, id, Name, Base, nameTextId) nameTextId,
    // The array is filled in catalogue order and read by type id, so the rows must stay sorted by
    // id without gaps. For instance, id 1 reads the second row, Album. The assertion below checks
    // only the number of rows, not their order.
    static const quint32 ids[] = {MELO_TAG_ITEM_CATALOGUE(MELO_TAG_ITEM_NAME_TEXT_ID)};
#undef MELO_TAG_ITEM_NAME_TEXT_ID
    static_assert(sizeof(ids) / sizeof(ids[0]) == TagItemType::Count);
    // 0 stands for no name, both for an id out of range and for the unknown types, whose rows hold
    // 0; typeName turns it into an empty string.
    return type >= 0 && type < TagItemType::Count ? ids[type] : 0;
}

} // namespace

TagItem::TagItem(QObject *parent)
    : QObject(parent)
{
}

bool TagItem::isEmpty() const
{
    return false;
}

bool TagItem::isSimilar(const TagItem *) const
{
    return false;
}

bool TagItem::isTextual() const
{
    return false;
}

QString TagItem::toString(const QString &) const
{
    return QString();
}

bool TagItem::isPlainValue() const
{
    return false;
}

// The default pair for a type without a variant form: toVariant gives an invalid QVariant, and
// fromVariant refuses the value by returning false.
QVariant TagItem::toVariant() const
{
    return QVariant();
}

bool TagItem::isOutdatedIn(const AudioTag *) const
{
    return false;
}

void TagItem::noteFieldsOf(const AudioTag *)
{
}

bool TagItem::fromVariant(const QVariant &)
{
    return false;
}

int TagItem::dataType() const
{
    return TagItemDataType::Other;
}

const QHash<int, TagItem *> &TagItem::registry()
{
    // Registration is a plain call from here rather than static registrars, which a
    // static library would drop together with the item types they register.
    static const bool registered = (registerTagItemTypes(), true);
    Q_UNUSED(registered);
    return prototypeTable();
}

// Uses prototypeTable() and not registry(): this runs while registry() is still initializing its
// static, and entering that again from the same thread is undefined behaviour. The first prototype
// for an id stays, and the table keeps the bare pointer, so the object must live as long as the
// process.
void TagItem::insertPrototype(TagItem *prototype)
{
    QHash<int, TagItem *> &table = prototypeTable();
    const int id = prototype->type();
    if (!table.contains(id))
        table.insert(id, prototype);
}

const TagItem *TagItem::prototype(int type)
{
    // Every item made goes through here; the catalogue's ids are 0 to Count - 1, and an
    // array answers them without hashing.
    static const std::array<const TagItem *, TagItemType::Count> byId = [] {
        // Value-initialized, so an id that nobody registered stays null and is told apart from a
        // registered one below.
        std::array<const TagItem *, TagItemType::Count> table{};
        const QHash<int, TagItem *> &all = registry();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (it.key() >= 0 && it.key() < TagItemType::Count)
                table[size_t(it.key())] = it.value();
        }
        return table;
    }();
    // An id outside 0 to 125, or one with an empty slot, falls through to the hash, which gives
    // null when it has no entry either.
    if (type >= 0 && type < TagItemType::Count && byId[size_t(type)])
        return byId[size_t(type)];
    return registry().value(type, nullptr);
}

// Returns null for an unregistered type, so callers must check. Otherwise the clone belongs to
// parent, or to the caller when parent is null.
TagItem *TagItem::create(int type, QObject *parent)
{
    const TagItem *p = prototype(type);
    return p ? p->clone(parent) : nullptr;
}

int TagItem::dataTypeOf(int type)
{
    const TagItem *p = prototype(type);
    return p ? p->dataType() : int(TagItemDataType::Other);
}

bool TagItem::isTextualType(int type)
{
    const TagItem *p = prototype(type);
    return p && p->isTextual();
}

bool TagItem::isPlainValueType(int type)
{
    const TagItem *p = prototype(type);
    return p && p->isPlainValue();
}

// Gives the ids in ascending order. An id without a prototype counts as Other, because dataTypeOf
// answers that for it.
QList<int> TagItem::typesOfDataType(int dataType)
{
    QList<int> result;
    for (int type = 0; type < TagItemType::Count; ++type) {
        if (dataTypeOf(type) == dataType)
            result.append(type);
    }
    return result;
}

QList<int> TagItem::typesOfCategory(int category)
{
    const QList<CategoryRow> &rows = categoryRows();
    // None is 18, equal to the number of rows, so it fails the bound check and gives an empty list
    // like any other invalid category.
    return category >= 0 && category < rows.size() ? rows.at(category).types : QList<int>();
}

// Searches the rows in order, so a type listed twice would belong to the first one.
int TagItem::categoryOf(int type)
{
    const QList<CategoryRow> &rows = categoryRows();
    for (int category = 0; category < rows.size(); ++category) {
        if (rows.at(category).types.contains(type))
            return category;
    }
    return TagItemCategory::None;
}

QString TagItem::typeName(int type)
{
    const quint32 id = typeNameTextId(type);
    return id ? textForId(id) : QString();
}

namespace {

const QStringList &typeKeys()
{
// The # operator turns the catalogue name itself into the key, so renaming a row changes the text
// that typeKey gives out and typeByKey accepts.
#define MELO_TAG_ITEM_KEY(kind, id, Name, Base, nameTextId) QStringLiteral(#Name),
    static const QStringList keys = {MELO_TAG_ITEM_CATALOGUE(MELO_TAG_ITEM_KEY)};
#undef MELO_TAG_ITEM_KEY
    return keys;
}

} // namespace

QString TagItem::typeKey(int type)
{
    const QStringList &keys = typeKeys();
    return type >= 0 && type < keys.size() ? keys.at(type) : QString();
}

// Compares against each key in turn, so "tracknumber" gives 108. The -1 for no match can be passed
// on to typeKey or create, which answer it with an empty string and null.
int TagItem::typeByKey(const QString &key)
{
    const QStringList &keys = typeKeys();
    for (int type = 0; type < keys.size(); ++type) {
        if (keys.at(type).compare(key, Qt::CaseInsensitive) == 0)
            return type;
    }
    return -1;
}

QString TagItem::categoryName(int category)
{
    const QList<CategoryRow> &rows = categoryRows();
    return category >= 0 && category < rows.size() ? textForId(rows.at(category).nameTextId) : QString();
}

QString TagItem::valuesText(const QList<TagItem *> &items, const QList<int> &unreadTypes)
{
    QString text;
    for (const TagItem *item : items) {
        // One unread type voids the whole text, including what was already gathered, so that such
        // a list is not looked up by incomplete values.
        if (item && unreadTypes.contains(item->type()))
            return QString();
        if (item)
            text += typeKey(item->type()) + QLatin1Char('=') + item->toString();
        // Ends every position, also that of a null item, so a gap still counts: a null followed by
        // a Title "A" gives the separator, "Title=A" and the separator again. The key in front
        // keeps equal texts of different types apart.
        text += QChar(0x1E);
    }
    return text.isEmpty() ? QString() : text;
}

// Order matters: items are compared position by position. The size check comes first because the
// loop reads b with the indexes of a.
bool TagItem::listsEqual(const QList<TagItem *> &a, const QList<TagItem *> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const TagItem *x = a.at(i);
        const TagItem *y = b.at(i);
        if (!x || !y) {
            // At least one of the two is null here, so they differ unless both are; two nulls in
            // the same place count as equal.
            if (x != y)
                return false;
        } else if (!x->equals(y)) {
            return false;
        }
    }
    return true;
}
