/*
 * Builds a tree of data types and pieces of script text to pick from, with groups as branches and
 * entries as leaves. The constructor fills it once through populate(): the options choose the
 * optional groups and entries, and the data types given limit which types appear. A row with a
 * valid KeyRole value is an entry and a row without one is a group, and the passes that tidy the
 * finished tree rely on this. An entry's key is its script text, and indexOf() and indexOfKey()
 * find a row by searching the tree for that text.
 */
#include "app/model/datatypemodel.h"

#include "app/tagscript/scriptvariables.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"

namespace {

// The script's function catalogue as offered for insertion; the script knows further
// functions that are not offered here.
// clang-format off
const char *const functionSignatures[] = {
    "$+(num1,num2)", "$-(num1,num2)", "$*(num1,num2)", "$/(num1,num2)", "$!(expr)",
    "$==(expr1,expr2)", "$!=(expr1,expr2)", "$>=(expr1,expr2)", "$<=(expr1,expr2)",
    "$>(expr1,expr2)", "$<(expr1,expr2)", "$&&(bool1,bool2)", "$||(bool1,bool2)",
    "$caps(text)", "$caps(text,charList)", "$caps2(text)", "$caps2(text,charList)",
    "$caps3(text)", "$caps3(text,charList)", "$char(charCode)", "$contains(text,find)",
    "$date(format)", "$date(date,format)", "$distance(text1,text2)", "$endswith(text,find)",
    "$fmtnum(number)", "$fmtsize(number)", "$getenv(varName)", "$if(expr,falsepart)",
    "$if(expr,truepart,falsepart)", "$ifgreater(num1,num2,truepart,falsepart)",
    "$iflonger(text1,text2,truepart,falsepart)", "$indexof(text,find)", "$insert(text,pos,insert)",
    "$isempty(text)", "$isdigit(char)", "$lastindexof(text,find)", "$left(text,len)",
    "$length(text)", "$lower(text)", "$mid(text,pos)", "$mid(text,pos,len)", "$mid2(text,pos)",
    "$mod(num1,num2)", "$num(number,width)", "$odd(number)", "$ord(char)", "$pad(text,length,char)",
    "$regexp(text,find,replace)", "$regexp(text,find,replace,cs)", "$remove(text,find)",
    "$remove(text,pos,len)", "$repeat(text,count)", "$replace(text,find,replace)", "$reverse(text)",
    "$right(text,len)", "$split(text,separator,index)", "$startswith(text,find)",
    "$substr(text,start)", "$substr(text,start,end)", "$timestamp(date)", "$trim(text)",
    "$truncate(text,length)", "$upper(text)", "$validate(text,replace)",
};
// clang-format on

struct CharacterEntry {
    // Null for the space, which would be invisible as a label; addCharacterGroup() then shows its
    // name in brackets.
    const char *shown;
    const char *inserted;
};

// Syntax characters are inserted in the script's single quotes.
// clang-format off
const CharacterEntry characterEntries[] = {
    {"-", " - "}, {nullptr, " "}, {"_", "_"},     {".", "."},     {",", "','"},
    {";", ";"},   {"(", "'('"},   {"[", "'['"},   {")", "')'"},   {"]", "']'"},
};
// clang-format on

struct SpecialVariableEntry {
    quint32 textId;
    const char *inserted;
};

// clang-format off
const SpecialVariableEntry specialVariableEntries[] = {
    {CoversTextId, "%_covers%"},
    {CoverHeightTextId, "%_cover_height%"},
    {CoverWidthTextId, "%_cover_width%"},
    {CoverSizeTextId, "%_cover_size%"},
    {CoverTypeTextId, "%_cover_type%"},
    {CoverMimeTypeTextId, "%_cover_mimetype%"},
    {CurrentDateTextId, "$date(yyyy-MM-dd)"},
    {CurrentDateTimeTextId, "$date(yyyy-MM-dd hh-mm-ss)"},
    {TimestampTextId, "%_timestamp%"},
    {RandomNumberTextId, "%_rand%"},
    {TagNameTextId, "%_tag%"},
    {ModeTextId, "%_mode%"},
};
// clang-format on

// The last tag item category; it has no name and no types.
constexpr int LastItemCategory = 18;

QString capitalized(quint32 textId)
{
    return upperCaseFirst(textForId(textId));
}

// The icons are loaded at the first call and kept from then on, so the references returned stay
// valid. A name not compared here gives the null icon.
const QIcon &namedIcon(const char *name)
{
    static const QIcon tag = loadIcon(QStringLiteral("tag"));
    static const QIcon audioFile = loadIcon(QStringLiteral("audioFile"));
    static const QIcon music = loadIcon(QStringLiteral("music"));
    static const QIcon redo = loadIcon(QStringLiteral("redo"));
    static const QIcon function = loadIcon(QStringLiteral("function"));
    static const QIcon none;
    const QLatin1String n(name);
    if (n == QLatin1String("tag"))
        return tag;
    if (n == QLatin1String("audioFile"))
        return audioFile;
    if (n == QLatin1String("music"))
        return music;
    if (n == QLatin1String("redo"))
        return redo;
    if (n == QLatin1String("function"))
        return function;
    return none;
}

} // namespace

// The type's name between percent signs, so a type named x gives %x%. The result is empty for a
// type without category or name, and isListed() relies on that to leave such types out.
QString dataTypeKey(const ModelDataType &type)
{
    if (type.category == ModelDataType::CategoryNone)
        return QString();
    const QString name = dataTypeNames().value(type);
    return name.isEmpty() ? QString() : u'%' + name + u'%';
}

DataTypeModel::DataTypeModel(const QList<ModelDataType> &dataTypes, Options options, QObject *parent)
    : QStandardItemModel(parent),
      m_dataTypes(dataTypes),
      m_options(options)
{
    populate();
}

DataTypeModel::~DataTypeModel() = default;

QModelIndex DataTypeModel::indexOf(const ModelDataType &type) const
{
    if (type.category == ModelDataType::CategoryNone)
        return QModelIndex();
    return indexOfKey(dataTypeKey(type));
}

// Finds any entry by its exact text, not only data types: $num(%_counter%,2) leads to the second
// counter where the special variables are offered. An unknown key gives an invalid index.
QModelIndex DataTypeModel::indexOfKey(const QString &key) const
{
    QStandardItem *item = findItemByKey(invisibleRootItem(), key);
    return item ? item->index() : QModelIndex();
}

void DataTypeModel::populate()
{
    if (m_options & NoneEntry)
        addNoneEntry();
    if (m_options & CharacterEntries)
        addCharacterGroup();
    addTagItemGroup();
    addFilePropertyGroup();
    addAudioPropertyGroup();
    if (m_options & SpecialVariables)
        addSpecialVariableGroup();
    if (m_options & ScriptFunctions)
        addFunctionGroup();
    // The groups are added without asking whether anything will be listed in them, so the empty
    // ones go first. Collapsing counts the rows at the root, and an empty group still standing
    // there would keep it from seeing that only one group is left.
    removeEmptyGroups(invisibleRootItem());
    collapseSingleGroup(invisibleRootItem());
}

// A group gets no KeyRole value, which is what marks it as a group, and it is enabled but not
// selectable, so it can be opened but not chosen.
QStandardItem *DataTypeModel::addGroup(QStandardItem *parent, const QString &text, const QIcon &icon)
{
    auto *group = new QStandardItem(text);
    group->setFlags(Qt::ItemIsEnabled);
    if (!icon.isNull())
        group->setData(icon, Qt::DecorationRole);
    parent->appendRow(group);
    return group;
}

QStandardItem *DataTypeModel::addEntry(QStandardItem *parent, const QString &text, const QString &key,
                                       const ModelDataType &type)
{
    auto *entry = new QStandardItem(text);
    entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // The entry takes the icon of its group, so a group must have its icon before entries are
    // added to it.
    entry->setData(parent->data(Qt::DecorationRole).value<QIcon>(), Qt::DecorationRole);
    entry->setData(key, Qt::ToolTipRole);
    entry->setData(key, KeyRole);
    entry->setData(QVariant::fromValue(type), DataTypeRole);
    parent->insertRow(parent->rowCount(), entry);
    return entry;
}

void DataTypeModel::addNoneEntry()
{
    auto *entry = new QStandardItem(capitalized(NoDataTypeTextId));
    entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // A QVariant that holds a string is valid whatever the string is, so this row counts as an
    // entry. Without the value removeEmptyGroups() would take it for a group without children and
    // remove it.
    entry->setData(QVariant(QString(QLatin1String(""))), KeyRole);
    invisibleRootItem()->appendRow(entry);
}

void DataTypeModel::addCharacterGroup()
{
    QStandardItem *group = addGroup(invisibleRootItem(), capitalized(CharactersGroupTextId), QIcon());
    for (const CharacterEntry &character : characterEntries) {
        const QString shown = character.shown ? QString::fromLatin1(character.shown)
                                              : QStringLiteral("[%1]").arg(capitalized(SpaceTextId));
        addEntry(group, shown, QString::fromLatin1(character.inserted));
    }
}

// A type must be among those given to the constructor and have a key. Tag item types that are not
// textual also need the NonTextualItemTypes option; file and audio properties are not subject to
// that test.
bool DataTypeModel::isListed(const ModelDataType &type) const
{
    if (!m_dataTypes.contains(type) || dataTypeKey(type).isEmpty())
        return false;
    return !type.isTagItem() || (m_options & NonTextualItemTypes) || TagItem::isTextualType(type.id);
}

void DataTypeModel::addDataType(QStandardItem *parent, const ModelDataType &type, const QString &displayName)
{
    if (!isListed(type))
        return;
    addEntry(parent, upperCaseFirst(displayName), dataTypeKey(type), type);
    // The snippets follow their type directly in the same group, and a type that is not listed
    // gets none.
    addDataTypeSnippets(parent, type);
}

void DataTypeModel::addTagItemGroup()
{
    QStandardItem *group = addGroup(invisibleRootItem(), capitalized(TagItemsGroupTextId), namedIcon("tag"));
    // The last category is included, so 19 subgroups are made; those that receive no entry stay
    // until removeEmptyGroups() takes them out.
    for (int category = 0; category <= LastItemCategory; ++category) {
        QStandardItem *subgroup =
            addGroup(group, upperCaseFirst(TagItem::categoryName(category)), namedIcon("tag"));
        for (int itemType : TagItem::typesOfCategory(category))
            addDataType(subgroup, ModelDataType(ModelDataType::CategoryTagItem, itemType),
                        TagItem::typeName(itemType));
    }
}

void DataTypeModel::addFilePropertyGroup()
{
    QStandardItem *group =
        addGroup(invisibleRootItem(), capitalized(FilePropertiesGroupTextId), namedIcon("audioFile"));
    for (int id = 0; id < FileProperty::Count; ++id)
        addDataType(group, ModelDataType(ModelDataType::CategoryFileProperty, id),
                    filePropertyDisplayName(id));
}

void DataTypeModel::addAudioPropertyGroup()
{
    QStandardItem *group =
        addGroup(invisibleRootItem(), capitalized(AudioPropertiesGroupTextId), namedIcon("music"));
    for (int id = 0; id < AudioProperty::Count; ++id)
        addDataType(group, ModelDataType(ModelDataType::CategoryAudioProperty, id),
                    audioPropertyDisplayName(id));
}

// Adds one entry for each number from first to last, where number 1 is the bare key and higher
// ones are wrapped in $num. With %_counter%, 1 and 3 this gives %_counter%, $num(%_counter%,2) and
// $num(%_counter%,3). A first below 1 is raised to 1, and a last below first adds nothing.
void DataTypeModel::addNumberedEntries(QStandardItem *parent, const QString &name, const QString &key,
                                       int first, int last)
{
    for (int n = qMax(first, 1); n <= last; ++n) {
        if (n == 1)
            addEntry(parent, upperCaseFirst(name), key);
        else
            addEntry(parent, upperCaseFirst(textForId(NumberedEntryTextId).arg(name).arg(n)),
                     QStringLiteral("$num(%1,%2)").arg(key).arg(n));
    }
}

void DataTypeModel::addDataTypeSnippets(QStandardItem *parent, const ModelDataType &type)
{
    const QString key = dataTypeKey(type);
    if (!(m_options & DataTypeSnippets) || key.isEmpty())
        return;
    const QString name = dataTypeDisplayName(type);
    const auto snippet = [&](quint32 textId, const QString &inserted) {
        addEntry(parent, upperCaseFirst(textForId(textId).arg(name)), inserted);
    };
    const auto is = [&](const ModelDataType &other) { return type == other; };
    using T = TagItemType::Id;
    // Only the first branch that fits adds snippets. Dates are recognised by the data type of the
    // tag item, so a new date item needs no change here, while the other branches name their types
    // one by one.
    if (type.isTagItem() && TagItem::dataTypeOf(type.id) == TagItemDataType::DateTime) {
        snippet(YearSnippetTextId, QStringLiteral("$date(%1,yyyy)").arg(key));
    } else if (is(ModelDataType(T::TrackNumber)) || is(ModelDataType(T::TrackCount))
               || is(ModelDataType(T::DiscNumber)) || is(ModelDataType(T::DiscCount))
               || is(ModelDataType(T::MovementNumber)) || is(ModelDataType(T::MovementCount))) {
        // Only the form with width 2 is added, since addDataType() has already added the bare key.
        addNumberedEntries(parent, name, key, 2, 2);
        // The script text yields the word Disc and the number where the disc count is greater than
        // 1, and nothing otherwise, as the part after the last comma is empty. Both keys go into a
        // single arg() call, which fills both places in one pass and does not search the inserted
        // keys, with their percent signs, for further places.
        if (is(ModelDataType(T::DiscNumber)))
            snippet(DiscSnippetTextId,
                    QStringLiteral("$ifgreater(%1,1,Disc %2,)")
                        .arg(dataTypeKey(ModelDataType(T::DiscCount)), key));
    } else if (is(ModelDataType(T::AlbumArtist))) {
        // The second argument of the short $if form is its false part, so the artist stands in
        // where the album artist gives nothing.
        addEntry(parent,
                 upperCaseFirst(textForId(AlbumArtistSnippetTextId)
                                    .arg(TagItem::typeName(T::AlbumArtist), TagItem::typeName(T::Artist))),
                 QStringLiteral("$if(%1,%2)").arg(key, dataTypeKey(ModelDataType(T::Artist))));
    } else if (is(ModelDataType(T::PlaybackDelay)) || is(ModelDataType(T::PlayDuration))
               || is(ModelDataType(AudioProperty::playDuration))) {
        // Dividing by 1000 turns a value of 215000 into 215.
        snippet(SecondsSnippetTextId, QStringLiteral("$/(%1,1000)").arg(key));
    } else if (is(ModelDataType(T::FileSize)) || is(ModelDataType(FileProperty::fileSize))
               || is(ModelDataType(AudioProperty::audioSize))
               || is(ModelDataType(AudioProperty::audioMetaDataSize))) {
        snippet(SizeSnippetTextId, QStringLiteral("$fmtsize(%1)").arg(key));
    }
}

void DataTypeModel::addSpecialVariableGroup()
{
    QStandardItem *group =
        addGroup(invisibleRootItem(), capitalized(SpecialVariablesGroupTextId), namedIcon("redo"));
    addNumberedEntries(group, textForId(TotalFilesTextId), QStringLiteral("%_total_files%"), 1, 3);
    addNumberedEntries(group, textForId(CounterTextId), QStringLiteral("%_counter%"), 1, 3);
    for (const SpecialVariableEntry &entry : specialVariableEntries)
        addEntry(group, capitalized(entry.textId), QString::fromLatin1(entry.inserted));
}

void DataTypeModel::addFunctionGroup()
{
    QStandardItem *group =
        addGroup(invisibleRootItem(), capitalized(FunctionsGroupTextId), namedIcon("function"));
    for (const char *signature : functionSignatures) {
        const QString inserted = QString::fromLatin1(signature);
        // The label is what stands between the dollar sign and the bracket: in $caps(text) the
        // bracket is at position 5, so four characters from position 1 give caps. Forms of one
        // function with different parameters therefore share a label and differ in tool tip and
        // key.
        addEntry(group, inserted.mid(1, inserted.indexOf(u'(') - 1), inserted);
    }
}

void DataTypeModel::removeEmptyGroups(QStandardItem *item)
{
    // Goes from the last row to the first, because removing a row moves up those after it. Each
    // child is cleaned before it is tested, so a group whose subgroups have all gone is removed in
    // the same pass.
    for (int row = item->rowCount() - 1; row >= 0; --row) {
        QStandardItem *child = item->child(row);
        removeEmptyGroups(child);
        if (!child->data(KeyRole).isValid() && child->rowCount() == 0)
            item->removeRow(row);
    }
}

// Drops a lone top group that holds nothing but subgroups and moves these to the root. If only tag
// items are listed, for instance, their categories become the top level. The loop then looks
// again, as a single category may be all that is left.
void DataTypeModel::collapseSingleGroup(QStandardItem *root)
{
    while (root->rowCount() == 1) {
        QStandardItem *group = root->child(0);
        if (group->data(KeyRole).isValid())
            return;
        // A group that holds an entry directly is kept, so its entries do not lose their heading.
        for (int row = 0; row < group->rowCount(); ++row) {
            if (group->child(row)->data(KeyRole).isValid())
                return;
        }
        // Taking the rows from the end and inserting each at row 1 keeps their order: with a, b
        // and c, first c, then b, then a lands right behind the group. The group is empty by the
        // time it is removed, so no moved row is deleted with it.
        for (int row = group->rowCount() - 1; row >= 0; --row)
            root->insertRow(1, group->takeRow(row));
        root->removeRow(0);
    }
}

// Searches depth first and tests an item before its children, so of several entries with the same
// key the topmost in the tree is found.
QStandardItem *DataTypeModel::findItemByKey(QStandardItem *item, const QString &key)
{
    // An item without a KeyRole value reads as an empty string, so without this test an empty key
    // would match the invisible root.
    if (!item || key.isEmpty())
        return nullptr;
    if (item->data(KeyRole).toString() == key)
        return item;
    for (int row = 0; row < item->rowCount(); ++row) {
        if (QStandardItem *found = findItemByKey(item->child(row), key))
            return found;
    }
    return nullptr;
}
