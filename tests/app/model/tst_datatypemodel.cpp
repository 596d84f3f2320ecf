/*
 * Checks which rows the data type tree offers for a given list of types and options, and what each
 * kind of row answers. The grouping tests flatten the whole tree into a list of keys, so structure
 * and order are compared in one step. The later tests look up single rows by type or key and then
 * ask for their roles, flags and parents. Texts and icon folders are set up once beforehand, since
 * group names and decorations depend on them.
 */
#include <QTest>

#include "app/model/datatypemodel.h"
#include "app/model/datatypevalues.h"
#include "app/model/support_model.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"

namespace {

const ModelDataType Title(TagItemType::Title);
const ModelDataType TrackNumber(TagItemType::TrackNumber);
const ModelDataType DiscNumber(TagItemType::DiscNumber);
const ModelDataType Artwork(TagItemType::Artwork);
const ModelDataType FileName(FileProperty::fileName);
const ModelDataType FileSize(FileProperty::fileSize);

// Walks the tree depth first, a parent before its children, so the list shows the order a user
// would see when all is expanded. The nesting depth itself is not recorded.
QStringList keysBelow(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex())
{
    QStringList keys;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const QVariant key = index.data(DataTypeModel::KeyRole);
        // The test is for validity, not emptiness: the none entry has a valid empty key and gives
        // "", while a group has no key and gives its text in angle brackets.
        keys.append(key.isValid() ? key.toString() : QStringLiteral("<") + index.data().toString() + u'>');
        // On a leaf the recursive call finds no rows and adds an empty list, which ends the
        // recursion.
        keys.append(keysBelow(model, index));
    }
    return keys;
}

} // namespace

class tst_DataTypeModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        loadModelTexts();
        // The application adds its own icons at start-up.
        iconRootDirectories().append(QStringLiteral(":/app/icons"));
    }

    void dataTypeKeys_data()
    {
        QTest::addColumn<ModelDataType>("type");
        QTest::addColumn<QString>("key");
        QTest::newRow("album artist") << ModelDataType(TagItemType::AlbumArtist) << "%albumArtist%";
        QTest::newRow("file name") << FileName << "%fileName%";
        // A tag item type may lack a script name; its key is then empty, just like that of no data
        // type.
        QTest::newRow("no script name") << ModelDataType(ModelDataType::CategoryTagItem, 32) << "";
        QTest::newRow("none") << ModelDataType() << "";
    }
    void dataTypeKeys()
    {
        QFETCH(ModelDataType, type);
        QFETCH(QString, key);
        QCOMPARE(dataTypeKey(type), key);
    }

    void groupsAndCollapsing_data()
    {
        QTest::addColumn<QList<ModelDataType>>("types");
        QTest::addColumn<int>("options");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("nothing listed") << QList<ModelDataType>{} << 0 << QStringList{};
        // Group names are taken from the same functions and texts the application uses, so the
        // rows check structure and not wording. This relies on initTestCase() having loaded the
        // texts before the data is built.
        const QString category0 = QStringLiteral("<") + upperCaseFirst(TagItem::categoryName(0)) + u'>';
        // One category alone: the tag item group collapses away, the subgroup stays.
        QTest::newRow("one category") << QList<ModelDataType>{TrackNumber, Title} << 0
                                      << QStringList{category0, "%title%", "%trackNumber%"};
        // A snippet follows the entry of its own type. Title adds none here, so only the track
        // number brings a second row.
        QTest::newRow("snippets") << QList<ModelDataType>{Title, TrackNumber}
                                  << int(DataTypeModel::DataTypeSnippets)
                                  << QStringList{category0, "%title%", "%trackNumber%",
                                                 "$num(%trackNumber%,2)"};
        // The disc number brings two snippets, the second of which also refers to the disc count
        // although that type is not in the list.
        QTest::newRow("disc number snippets")
            << QList<ModelDataType>{DiscNumber} << int(DataTypeModel::DataTypeSnippets)
            << QStringList{
                   "<" + upperCaseFirst(TagItem::categoryName(TagItem::categoryOf(TagItemType::DiscNumber)))
                       + ">",
                   "%discNumber%", "$num(%discNumber%,2)", "$ifgreater(%discCount%,1,Disc %discNumber%,)"};
        // The none entry is a second top-level row beside the file properties, so their group has
        // to stay. Its empty key comes first.
        QTest::newRow("none entry prevents collapsing")
            << QList<ModelDataType>{FileName} << int(DataTypeModel::NoneEntry)
            << QStringList{"", "<" + upperCaseFirst(textForId(FilePropertiesGroupTextId)) + ">",
                           "%fileName%"};
        // With no options both types are dropped, and the groups that would have held them
        // disappear too, leaving an empty tree.
        QTest::newRow("artwork only when non-textual types are wanted")
            << QList<ModelDataType>{Artwork, ModelDataType(ModelDataType::CategoryTagItem, 32)} << 0
            << QStringList{};
        // The list starts with the file size, yet tag items come first and the file name precedes
        // the size. With two kinds of types present both outer groups stay, so the title lies two
        // levels deep.
        QTest::newRow("order of the list does not matter")
            << QList<ModelDataType>{FileSize, Title, FileName} << 0
            << QStringList{"<" + upperCaseFirst(textForId(TagItemsGroupTextId)) + ">",
                           category0,
                           "%title%",
                           "<" + upperCaseFirst(textForId(FilePropertiesGroupTextId)) + ">",
                           "%fileName%",
                           "%fileSize%"};
    }
    void groupsAndCollapsing()
    {
        QFETCH(QList<ModelDataType>, types);
        QFETCH(int, options);
        QFETCH(QStringList, keys);
        // The options travel through the data table as a plain int and become flags again here.
        DataTypeModel model(types, DataTypeModel::Options(options));
        QCOMPARE(keysBelow(model), keys);
    }

    void artworkWithNonTextualTypes()
    {
        DataTypeModel model({Artwork}, DataTypeModel::NonTextualItemTypes);
        const QModelIndex artwork = model.indexOf(Artwork);
        QVERIFY(artwork.isValid());
        QCOMPARE(artwork.data(DataTypeModel::DataTypeRole).value<ModelDataType>(), Artwork);
        // With a single category the outer tag item group is gone, but the category row remains as
        // the parent.
        QCOMPARE(model.indexOf(Artwork).parent().data().toString(),
                 upperCaseFirst(TagItem::categoryName(TagItem::categoryOf(TagItemType::Artwork))));
    }

    void lookupsAndItems()
    {
        // All the extra sections are switched on together, so the row numbers and counts below
        // hold for this combination of options.
        DataTypeModel model({Title, DiscNumber, FileSize},
                            DataTypeModel::NoneEntry | DataTypeModel::DataTypeSnippets
                                | DataTypeModel::CharacterEntries | DataTypeModel::SpecialVariables
                                | DataTypeModel::ScriptFunctions);
        // The data type's own entry precedes its snippets.
        const QModelIndex disc = model.indexOf(DiscNumber);
        QCOMPARE(disc.data(DataTypeModel::KeyRole).toString(), QStringLiteral("%discNumber%"));
        QCOMPARE(disc.data(DataTypeModel::DataTypeRole).value<ModelDataType>(), DiscNumber);
        QCOMPARE(disc.flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QVERIFY(!disc.data(Qt::DecorationRole).value<QIcon>().isNull());
        const QModelIndex snippet = model.indexOfKey(QStringLiteral("$num(%discNumber%,2)"));
        // value() also gives a default ModelDataType when the role holds nothing, so this accepts
        // either way of saying that a snippet is no data type.
        QCOMPARE(snippet.data(DataTypeModel::DataTypeRole).value<ModelDataType>(), ModelDataType());
        QVERIFY(!snippet.data(Qt::DecorationRole).value<QIcon>().isNull());
        // Snippets are siblings of the entry they belong to, not its children; both share the same
        // parent.
        QCOMPARE(model.indexOfKey(QStringLiteral("$fmtsize(%fileSize%)")).parent(),
                 model.indexOf(FileSize).parent());
        // Filtered out, or no data type at all: nothing.
        QVERIFY(!model.indexOf(TrackNumber).isValid());
        QVERIFY(!model.indexOf(ModelDataType()).isValid());
        // The none entry does have an empty key, yet a search for the empty key does not lead to
        // it.
        QVERIFY(!model.indexOfKey(QString()).isValid());

        // The none entry: first, selectable, empty key, no icon and no data type.
        const QModelIndex none = model.index(0, 0);
        // The key is a valid variant with an empty text. That sets this row apart from a group,
        // whose key is invalid.
        QCOMPARE(none.data(DataTypeModel::KeyRole), QVariant(QString()));
        QVERIFY(!none.data(DataTypeModel::DataTypeRole).isValid());
        QVERIFY(!none.data(Qt::DecorationRole).isValid());
        QCOMPARE(none.flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);

        // Groups: enabled only, no key; the characters group has no icon.
        const QModelIndex characters = model.index(1, 0);
        // Without the selectable flag a group can be expanded but not chosen.
        QCOMPARE(characters.flags(), Qt::ItemIsEnabled);
        QVERIFY(!characters.data(DataTypeModel::KeyRole).isValid());
        QVERIFY(!characters.data(Qt::DecorationRole).isValid());
        QCOMPARE(model.rowCount(characters), 10);
        // The key of the comma entry includes its quotes, and it is the fifth row because rows
        // count from 0.
        QCOMPARE(model.index(4, 0, characters).data(DataTypeModel::KeyRole).toString(),
                 QStringLiteral("','"));

        // The group is found through a known child, so this does not depend on its own row at the
        // top level.
        const QModelIndex variables = model.indexOfKey(QStringLiteral("%_counter%")).parent();
        QCOMPARE(model.rowCount(variables), 18);
        QCOMPARE(model.index(2, 0, variables).data(DataTypeModel::KeyRole).toString(),
                 QStringLiteral("$num(%_total_files%,3)"));
        const QModelIndex functions = model.indexOfKey(QStringLiteral("$+(num1,num2)")).parent();
        // The count and row 14 below are tied to the function list: adding or removing a function
        // changes the count, and one placed before "caps" also moves that row.
        QCOMPARE(model.rowCount(functions), 65);
        // The row shows the bare name, while the tooltip gives the call with its parameters.
        QCOMPARE(model.index(14, 0, functions).data().toString(), QStringLiteral("caps"));
        QCOMPARE(model.index(14, 0, functions).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("$caps(text,charList)"));
        // Top level: none, characters, tag items, file properties, special variables, functions.
        QCOMPARE(model.rowCount(), 6);
    }
};

// Runs the private slots as tests, with a matching _data slot supplying the rows. The moc file is
// included below because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(tst_DataTypeModel)
#include "tst_datatypemodel.moc"
