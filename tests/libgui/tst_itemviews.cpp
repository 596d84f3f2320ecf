/*
 * Checks the helpers behind the item views: selection geometry, colours, the sorting and filtering
 * proxy, the delegate with its editors, and the tag editor registry. Selections are written as
 * QRects, with columns as x and rows as y, turned into model ranges by selectionOf and back by
 * rectsOf for comparison. Sort tests go through sortedTexts, which names each source row in its
 * text and sorts by a value in another role, so the result reads as a list of source rows. The
 * delegate tests open real editors in a QTableView and so depend on the event loop.
 */
#include <numeric>

#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "libgui/editing/tageditorregistry.h"
#include "libgui/itemviews/colors.h"
#include "libgui/itemviews/extitemdelegate.h"
#include "libgui/itemviews/extsortfilterproxymodel.h"
#include "libgui/itemviews/selectiongeometry.h"

namespace {

using Rects = QList<QRect>;

// Appends each rectangle as its own range, without merging, so overlapping and touching ranges
// reach the tested functions as written. QRect holds x before y, while index() takes the row
// first, hence top before left.
QItemSelection selectionOf(const QAbstractItemModel *model, const Rects &rects)
{
    QItemSelection selection;
    for (const QRect &r : rects)
        selection.append(
            QItemSelectionRange(model->index(r.top(), r.left()), model->index(r.bottom(), r.right())));
    return selection;
}

// Keeps the order of the ranges, so a comparison with a list of rectangles checks their order as
// well as their extent.
Rects rectsOf(const QItemSelection &selection)
{
    Rects result;
    for (const QItemSelectionRange &range : selection)
        result.append(selectionRangeBounds(range));
    return result;
}

// A cell rectangle from (column, row) to (column, row), inclusive.
QRect cells(int left, int top, int right, int bottom)
{
    // The constructor with two points includes both corners: cells(0, 0, 2, 0) is three cells wide
    // and one high. One taking a width and height would need 3 and 1 here.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// A one-column model of the values, sorted through the proxy; returns the sorted texts.
QStringList sortedTexts(const QVariantList &values, bool localeAware = false)
{
    // Declared before the proxy, so it is destroyed after it and the proxy never outlives its
    // source.
    QStandardItemModel model(int(values.size()), 1);
    for (int i = 0; i < values.size(); ++i) {
        // The text names the source row and the sort value sits apart in UserRole. For the values
        // 3, invalid, 1 the result is row 1, row 2, row 0. The model takes ownership of the item
        // in setItem.
        auto *item = new QStandardItem(QStringLiteral("row %1").arg(i));
        item->setData(values.at(i), Qt::UserRole);
        model.setItem(i, 0, item);
    }
    ExtSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setSortRole(Qt::UserRole);
    proxy.setSortLocaleAware(localeAware);
    // Comes after the role and the locale setting, so that both count for this sort.
    proxy.sort(0);
    QStringList result;
    for (int row = 0; row < proxy.rowCount(); ++row)
        result.append(proxy.index(row, 0).data().toString());
    return result;
}

// Each call builds a new image, so two results of one colour have equal pixels but separate data.
QImage filled(QColor color)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

class TestItemViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void geometry()
    {
        QStandardItemModel model(10, 10);
        // Two ranges in one row sharing their middle cell.
        const QItemSelection overlapping = selectionOf(&model, {cells(0, 0, 1, 0), cells(1, 0, 2, 0)});
        // The cell in column 1 lies in both ranges and counts twice: 2 + 2 = 4, although the
        // bounding rectangle has 3 cells. That is why the selection is not rectangular until it is
        // normalized.
        QCOMPARE(selectionCellCount(overlapping), 4);
        QCOMPARE(selectionBoundingRect(overlapping), cells(0, 0, 2, 0));
        QVERIFY(!isRectangularSelection(overlapping));
        QCOMPARE(rectsOf(normalizeSelection(overlapping)), Rects({cells(0, 0, 2, 0)}));

        QCOMPARE(selectionBoundingRect(QItemSelection()), QRect());
        QVERIFY(!isRectangularSelection(QItemSelection()));
        // Two ranges may form a rectangle together: 2 x 2 cells and the 1 x 2 column beside them
        // fill 3 x 2 without gap or overlap.
        QVERIFY(isRectangularSelection(selectionOf(&model, {cells(0, 0, 1, 1), cells(0, 2, 1, 2)})));

        // The point is (columns, rows): 3 is added to left and right, 1 to top and bottom, so 1,1
        // to 2,2 becomes 4,2 to 5,3.
        const QItemSelection moved = offsetSelection(selectionOf(&model, {cells(1, 1, 2, 2)}), QPoint(3, 1));
        QCOMPARE(rectsOf(moved), Rects({cells(4, 2, 5, 3)}));
        // The first number moves the top edge and the third the bottom edge: rows 1 to 2 become 0
        // to 3, while the two zeros leave columns 1 to 2 alone.
        const QItemSelection grown =
            offsetSelectionRanges(selectionOf(&model, {cells(1, 1, 2, 2)}), -1, 0, 1, 0);
        QCOMPARE(rectsOf(grown), Rects({cells(1, 0, 2, 3)}));
        QCOMPARE(rectsOf(boundingSelection(selectionOf(&model, {cells(0, 0, 0, 0), cells(3, 2, 3, 2)}))),
                 Rects({cells(0, 0, 3, 2)}));
        QCOMPARE(rectsOf(selectionFromRect(&model, cells(1, 2, 3, 4))), Rects({cells(1, 2, 3, 4)}));
        // Four single cells have to come back as one 2 x 2 range, not as four ranges.
        QCOMPARE(rectsOf(selectionFromIndexes(
                     {model.index(0, 0), model.index(0, 1), model.index(1, 0), model.index(1, 1)})),
                 Rects({cells(0, 0, 1, 1)}));
        // Cells given as points merge the same way; a repeated cell is one cell.
        QCOMPARE(rectsOf(selectionFromCells(
                     &model,
                     {QPoint(1, 1), QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(0, 0), QPoint(3, 1)})),
                 Rects({cells(0, 0, 1, 1), cells(3, 1, 3, 1)}));
        QVERIFY(selectionFromCells(&model, {}).isEmpty());
    }

    void normalize_data()
    {
        // The expected ranges don't overlap and are listed by their top left cell, row by row. The
        // order matters, because the lists are compared as they stand.
        QTest::addColumn<Rects>("ranges");
        QTest::addColumn<Rects>("expected");
        QTest::newRow("one range unchanged") << Rects{cells(2, 2, 3, 5)} << Rects{cells(2, 2, 3, 5)};
        QTest::newRow("full block") << Rects{cells(0, 0, 2, 0), cells(0, 1, 2, 1), cells(0, 2, 2, 2)}
                                    << Rects{cells(0, 0, 2, 2)};
        // The expected split fits a scan row by row that widens each range to the right first and
        // then down. Row 0 can't grow down because of the hole at 1,1; the cells at 0,1 and 2,1
        // each grow into row 2, which leaves 1,2 on its own.
        QTest::newRow("ring of a 3x3 block")
            << Rects{cells(0, 0, 2, 0), cells(0, 1, 0, 1), cells(2, 1, 2, 1), cells(0, 2, 2, 2)}
            << Rects{cells(0, 0, 2, 0), cells(0, 1, 0, 2), cells(2, 1, 2, 2), cells(1, 2, 1, 2)};
        // The corner cell 0,0 is in both ranges but must come out once: it goes to the row, and
        // the column starts at row 1.
        QTest::newRow("L shape") << Rects{cells(0, 0, 0, 2), cells(0, 0, 2, 0)}
                                 << Rects{cells(0, 0, 2, 0), cells(0, 1, 0, 2)};
        QTest::newRow("single cells merge")
            << Rects{cells(5, 5, 5, 5), cells(4, 5, 4, 5), cells(4, 6, 4, 6), cells(5, 6, 5, 6)}
            << Rects{cells(4, 5, 5, 6)};
        QTest::newRow("apart") << Rects{cells(0, 0, 0, 0), cells(3, 3, 3, 3)}
                               << Rects{cells(0, 0, 0, 0), cells(3, 3, 3, 3)};
    }

    void normalize()
    {
        QFETCH(Rects, ranges);
        QFETCH(Rects, expected);
        QStandardItemModel model(10, 10);
        QCOMPARE(rectsOf(normalizeSelection(selectionOf(&model, ranges))), expected);
    }

    void normalizeLeavesOneInvalidRange()
    {
        // A default-constructed range has no model and invalid corners, so there are no cells to
        // scan; it has to be passed through, not dropped.
        QItemSelection selection;
        selection.append(QItemSelectionRange());
        QCOMPARE(normalizeSelection(selection).size(), 1);
    }

    void colors_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        // The two greys mark the border: 128 still gets black text, 127 already gets white.
        QTest::newRow("grey 128") << QColor(128, 128, 128) << QColor(Qt::black);
        QTest::newRow("grey 127") << QColor(127, 127, 127) << QColor(Qt::white);
        QTest::newRow("yellow") << QColor(Qt::yellow) << QColor(Qt::black);
        QTest::newRow("dark blue") << QColor(Qt::darkBlue) << QColor(Qt::white);
    }

    void colors()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        QCOMPARE(contrastColor(background), text);
    }

    void average()
    {
        // No colours, or none but fully transparent ones, give an invalid colour, so callers have
        // to check isValid().
        QVERIFY(!averageColor({}).isValid());
        const QColor translucent(10, 20, 30, 40);
        // A single colour keeps its alpha of 40.
        QCOMPARE(averageColor({translucent}), translucent);
        // A fully transparent colour has no weight: the black with alpha 0 must not darken the
        // red.
        QCOMPARE(averageColor({QColor(0, 0, 0, 0), QColor(Qt::red)}), QColor(Qt::red));
        QVERIFY(!averageColor({QColor(0, 0, 0, 0), QColor(255, 255, 255, 0)}).isValid());
        const QColor mix = averageColor({QColor(255, 0, 0), QColor(0, 0, 255)});
        QCOMPARE(mix.alpha(), 255);
        // The exact mean is 127.5, so a difference of one is allowed and either rounding passes.
        QVERIFY(qAbs(mix.red() - 128) <= 1 && qAbs(mix.blue() - 128) <= 1 && mix.green() == 0);
        QCOMPARE(standardColors().size(), 12);
        QCOMPARE(standardColors().first(), QColor(Qt::red));
        QCOMPARE(standardColors().last(), QColor(Qt::darkYellow));
    }

    void sorting_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("invalid first")
            << QVariantList{3, QVariant(), 1} << QStringList{"row 1", "row 2", "row 0"};
        // As texts these would sort 10, 100, 9, that is row 0, row 2, row 1; the expected order
        // shows that the numbers are compared by value.
        QTest::newRow("numbers as numbers")
            << QVariantList{10, 9, 100} << QStringList{"row 1", "row 0", "row 2"};
        // Differing integer types must still compare by value: -3, 9, 10.
        QTest::newRow("64-bit beside int")
            << QVariantList{qint64(10), 9, qint64(-3)} << QStringList{"row 2", "row 1", "row 0"};
        QTest::newRow("doubles") << QVariantList{0.5, 0.25, 1.0} << QStringList{"row 1", "row 0", "row 2"};
        // One text among the values is enough to compare a number with it as text: "10" comes
        // before "1a", as 0 sorts before a, and "9" comes last.
        QTest::newRow("numbers and texts as texts")
            << QVariantList{10, QStringLiteral("9"), QStringLiteral("1a")}
            << QStringList{"row 0", "row 2", "row 1"};
        QTest::newRow("dates") << QVariantList{QDate(2020, 1, 1), QDate(1999, 5, 5)}
                               << QStringList{"row 1", "row 0"};
        QTest::newRow("date-times") << QVariantList{QDateTime(QDate(2020, 1, 1), QTime(5, 0)),
                                                    QDateTime(QDate(2020, 1, 1), QTime(4, 0))}
                                    << QStringList{"row 1", "row 0"};
        // Bytes compare as unsigned: 0x80 comes after the letters, whereas a signed char would put
        // it before them. A shorter array comes before a longer one that starts with it.
        QTest::newRow("byte arrays, empty first")
            << QVariantList{QByteArray("\x80", 1), QByteArray("ab"), QByteArray(), QByteArray("a")}
            << QStringList{"row 2", "row 3", "row 1", "row 0"};
        // The null image comes first, then the images by their pixels: blue 1 before blue 2.
        QTest::newRow("images by null-ness and pixels")
            << QVariantList{filled(QColor(0, 0, 2)), QImage(), filled(QColor(0, 0, 1))}
            << QStringList{"row 1", "row 2", "row 0"};
    }

    void sorting()
    {
        QFETCH(QVariantList, values);
        QFETCH(QStringList, order);
        QCOMPARE(sortedTexts(values), order);
    }

    // The sort reads each value once and compares collation keys; the order must be the one
    // that comparing the values pair by pair gives.
    void cachedSortMatchesPairwiseOrder()
    {
        // Mixes cases, accents, digits, a number, a null string and an invalid value. The text "b"
        // appears twice, in rows 0 and 12, to check that equal values keep their source order.
        const QVariantList values{QStringLiteral("b"),
                                  QStringLiteral("A"),
                                  QStringLiteral("\u00e4"),
                                  QStringLiteral("Z"),
                                  QStringLiteral("a"),
                                  QStringLiteral("\u00c9cole"),
                                  QStringLiteral("ecole"),
                                  QString(),
                                  QVariant(),
                                  7,
                                  QStringLiteral("10"),
                                  QStringLiteral("9 lives"),
                                  QStringLiteral("b")};
        for (const bool localeAware : {true, false}) {
            // Sorts row numbers instead of the values, with variantLessThan as the reference. The
            // sort has to be stable, or the two equal texts could swap and the expected list would
            // not be unique.
            QList<int> rows(values.size());
            std::iota(rows.begin(), rows.end(), 0);
            std::stable_sort(rows.begin(), rows.end(), [&](int l, int r) {
                return ExtSortFilterProxyModel::variantLessThan(values.at(l), values.at(r), localeAware,
                                                                Qt::CaseSensitive);
            });
            QStringList expected;
            for (int row : rows)
                expected.append(QStringLiteral("row %1").arg(row));
            QCOMPARE(sortedTexts(values, localeAware), expected);
        }
    }

    // The base class sorts again by itself when it lays out the rows after a reset of the
    // source: that sort too reads each value once, not once per comparison.
    void sortAfterResetReadsEachValueOnce()
    {
        // Counts how often the sort role is read. The counter is mutable because data() is const,
        // and reads in other roles are left out.
        class CountingModel : public QStandardItemModel
        {
        public:
            using QStandardItemModel::QStandardItemModel;
            mutable int reads = 0;
            QVariant data(const QModelIndex &index, int role) const override
            {
                reads += role == Qt::UserRole ? 1 : 0;
                return QStandardItemModel::data(index, role);
            }
            // Makes the protected reset calls reachable; the data stays as it is, but an attached
            // proxy has to map and sort the rows anew.
            void reset()
            {
                beginResetModel();
                endResetModel();
            }
        };
        const int rows = 500;
        CountingModel model(rows, 1);
        for (int i = 0; i < rows; ++i) {
            auto *item = new QStandardItem;
            // 7919 and 500 share no factor, so the values are 0 to 499, each exactly once, in
            // scrambled order: i = 1 gives 419, i = 2 gives 338.
            item->setData((i * 7919) % rows, Qt::UserRole);
            model.setItem(i, 0, item);
        }
        ExtSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.setSortRole(Qt::UserRole);
        proxy.sort(0, Qt::DescendingOrder);
        // The file table sorts once more when the proxy is reset, as a click on the header does.
        QObject::connect(&proxy, &QAbstractItemModel::modelReset, &proxy,
                         [&proxy] { proxy.sort(0, Qt::DescendingOrder); });
        // Drops the reads made by the setup and the first sort, so that the reset alone is
        // counted.
        model.reads = 0;
        model.reset();
        QCOMPARE(proxy.rowCount(), rows);
        // 500 reads in total, although the rows are sorted both by the base class and by the
        // handler above. This has to be checked before the loop below, whose own data() calls
        // reach the model and raise the counter.
        QCOMPARE(model.reads, rows);
        for (int row = 0; row < rows; ++row)
            QCOMPARE(proxy.index(row, 0).data(Qt::UserRole).toInt(), rows - 1 - row);
        // A value changed before the next reset is read again, not taken from the last one.
        model.item(0)->setData(rows, Qt::UserRole);
        // Item 0 held 0, the last value in descending order; with 500 it exceeds the former
        // maximum of 499 and has to move to row 0. A key kept from the earlier reset would leave
        // it at the end.
        model.reset();
        QCOMPARE(proxy.index(0, 0).data(Qt::UserRole).toInt(), rows);
    }

    void equalImagesAreNotLess()
    {
        const QImage a = filled(Qt::green);
        const QImage b = filled(Qt::green);
        // Differing cache keys prove that the images don't share their data, so the checks below
        // can pass only by comparing content, not identity.
        QVERIFY(a.cacheKey() != b.cacheKey());
        QVERIFY(!ExtSortFilterProxyModel::variantLessThan(a, b, false, Qt::CaseSensitive));
        QVERIFY(!ExtSortFilterProxyModel::variantLessThan(b, a, false, Qt::CaseSensitive));
    }

    void texts()
    {
        // By code unit, B (0x42) comes before a (0x61); without regard to case, b comes after a.
        QVERIFY(ExtSortFilterProxyModel::variantLessThan(QStringLiteral("B"), QStringLiteral("a"), false,
                                                         Qt::CaseSensitive));
        QVERIFY(!ExtSortFilterProxyModel::variantLessThan(QStringLiteral("B"), QStringLiteral("a"), false,
                                                          Qt::CaseInsensitive));
        // Two invalid values are equal: a sort needs an order in which no value is less than
        // itself.
        QVERIFY(!ExtSortFilterProxyModel::variantLessThan(QVariant(), QVariant(), false, Qt::CaseSensitive));
    }

    void filtering()
    {
        QStandardItemModel model(3, 2);
        const QStringList values{"x", "", "y", "x", "", ""};
        // Filled row by row, two cells each: ("x", ""), ("y", "x"), ("", "").
        for (int i = 0; i < 6; ++i)
            model.setItem(i / 2, i % 2, new QStandardItem(values.at(i)));
        ExtSortFilterProxyModel proxy;
        // Off here, unlike the default of QSortFilterProxyModel. The row counts below show that
        // changes to the filter take effect all the same.
        QVERIFY(!proxy.dynamicSortFilter());
        proxy.setSourceModel(&model);
        QCOMPARE(proxy.rowCount(), 3);
        proxy.setFilterKeyColumn(0);
        proxy.setFilterValue(QStringLiteral("x"));
        QCOMPARE(proxy.rowCount(), 1);
        // An empty but valid text filters for empty cells.
        proxy.setFilterKeyColumn(1);
        // Rows 0 and 2 are empty in column 1. The empty text is a filter value of its own, unlike
        // the invalid QVariant at the end, which stands for no filter.
        proxy.setFilterValue(QString(QStringLiteral("")));
        QCOMPARE(proxy.rowCount(), 2);
        // With -1 a match in one of the columns is enough: "y" is found in column 0 of row 1.
        proxy.setFilterKeyColumn(-1);
        proxy.setFilterValue(QStringLiteral("y"));
        QCOMPARE(proxy.rowCount(), 1);
        proxy.setFilterKeyColumn(5); // a column the model lacks accepts every row
        QCOMPARE(proxy.rowCount(), 3);
        proxy.setFilterValue(QVariant());
        QCOMPARE(proxy.rowCount(), 3);
    }

    void delegatePictures_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<int>("alignment");
        // The alignment is compared for pictures alone, so the 0 is a filler.
        QTest::newRow("text") << QVariant(QStringLiteral("abc")) << false << 0;
        QTest::newRow("colour covers the cell")
            << QVariant(QColor(Qt::red)) << true << int(Qt::AlignLeft | Qt::AlignTop);
        // The image is 4 x 4 in a cell of 100 x 30, so there is room on both axes and it is
        // centred on both.
        QTest::newRow("small image centred")
            << QVariant(filled(Qt::blue)) << true << int(Qt::AlignHCenter | Qt::AlignVCenter);
        // At 400 x 10 it has to shrink to a quarter to fit the 100 pixels of the cell. It then
        // fills the width, so it is centred vertically only.
        QImage wide(400, 10, QImage::Format_RGB32);
        wide.fill(Qt::red);
        QTest::newRow("wide image scaled down")
            << QVariant(wide) << true << int(Qt::AlignLeft | Qt::AlignVCenter);
    }

    void delegatePictures()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, picture);
        QFETCH(int, alignment);
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), value, Qt::DisplayRole);
        // The using line makes the protected initStyleOption public, so the option can be checked
        // without painting.
        struct Probe : ExtItemDelegate {
            using ExtItemDelegate::initStyleOption;
        } delegate;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 100, 30);
        delegate.initStyleOption(&option, model.index(0, 0));
        QCOMPARE(bool(option.features & QStyleOptionViewItem::HasDecoration), picture);
        QCOMPARE(bool(option.features & QStyleOptionViewItem::HasDisplay), !picture);
        if (picture) {
            QCOMPARE(int(option.decorationAlignment), alignment);
            // The decoration gets the whole cell, whatever the size of the picture; the icon
            // inside may be smaller but must not exceed it.
            QCOMPARE(option.decorationSize, QSize(100, 30));
            const QSize size = option.icon.availableSizes().value(0);
            QVERIFY(size.width() <= 100 && size.height() <= 30);
        }
    }

    void delegateEditor()
    {
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), QStringLiteral("old"));
        QTableView view;
        ExtItemDelegate delegate;
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.show();
        view.edit(model.index(0, 0));
        auto *editor = qobject_cast<QLineEdit *>(delegate.editor());
        QVERIFY(editor);
        editor->setText(QStringLiteral("new"));
        // Set up before acceptEditor, or the signal would be missed. It has to come once, as the
        // view closes the editor in response.
        QSignalSpy closed(&delegate, &QAbstractItemDelegate::closeEditor);
        delegate.acceptEditor();
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("new"));
        QCOMPARE(closed.size(), 1);
        QTRY_VERIFY(!delegate.editor()); // the view deletes the editor later

        // The second round has to wait until the first editor is gone, or editor() could still
        // return the old one. Cancelling must leave the model at "new".
        view.edit(model.index(0, 0));
        editor = qobject_cast<QLineEdit *>(delegate.editor());
        QVERIFY(editor);
        editor->setText(QStringLiteral("dropped"));
        delegate.cancelEditor();
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("new"));
        delegate.acceptSendingEditor(); // no sending widget: nothing happens
    }

    // An editor that reports its own end on Enter (as the tag editors do) is ended by the
    // base class's event filter too: the data goes in once and the view hears of no
    // editor that is not its own, in either order of the two.
    void delegateEditorEndingItself_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::newRow("end reported later") << true;
        QTest::newRow("end reported at once") << false;
    }

    void delegateEditorEndingItself()
    {
        QFETCH(bool, queued);
        // Turns the view's warning about a foreign editor into a test failure; otherwise it would
        // merely be printed.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
        struct Delegate : ExtItemDelegate {
            bool queued = true;
            mutable int commits = 0;
            QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const override
            {
                auto *line = qobject_cast<QLineEdit *>(ExtItemDelegate::createEditor(parent, option, index));
                // A queued call reaches the delegate from the event loop, after the key press has
                // been handled; a direct call runs in the middle of it. So the base class and the
                // editor end the editing in differing order.
                connect(line, &QLineEdit::returnPressed, this, &ExtItemDelegate::acceptSendingEditor,
                        queued ? Qt::QueuedConnection : Qt::DirectConnection);
                return line;
            }
            void setModelData(QWidget *editor, QAbstractItemModel *model,
                              const QModelIndex &index) const override
            {
                ++commits;
                ExtItemDelegate::setModelData(editor, model, index);
            }
        } delegate;
        // Set before the first edit, since createEditor reads it when it makes the connection.
        delegate.queued = queued;
        QStandardItemModel model(2, 1);
        QTableView view;
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Two rows with one delegate: state left over from ending the first editor would show up
        // in the second round.
        for (int row = 0; row < 2; ++row) {
            view.edit(model.index(row, 0));
            // The QPointer turns null once the editor is deleted, so the wait below runs the event
            // loop until then and never touches a dangling pointer.
            QPointer<QLineEdit> line = qobject_cast<QLineEdit *>(delegate.editor());
            QVERIFY(line);
            line->setText(QStringLiteral("value %1").arg(row));
            QTest::keyClick(line, Qt::Key_Return);
            QTRY_VERIFY(!line);
            QCOMPARE(model.data(model.index(row, 0)).toString(), QStringLiteral("value %1").arg(row));
            // A second commit would write the same text again, so the model can't reveal it; the
            // counter can. It must be 1 after the first row and 2 after the second.
            QCOMPARE(delegate.commits, row + 1);
        }
    }

    void tagEditorRegistry()
    {
        // The registry is static and so shared by the whole process: it is cleared first for a
        // known start and again at the end, to leave nothing behind.
        TagEditorRegistry::clear();
        QVERIFY(!TagEditorRegistry::hasEditor(104, 5, 0));
        TagEditorRegistry::registerDataTypeEditor(5, {0, 1});
        QVERIFY(TagEditorRegistry::hasEditor(104, 5, 0));
        // Item type 104 now has an entry with 1 but not 0, and the lookup doesn't fall back to the
        // entry of data type 5, which has 0. Item type 11 has no entry of its own and still gets
        // that of the data type.
        TagEditorRegistry::registerItemTypeEditor(104, {1}); // the item type's own editor wins
        QVERIFY(!TagEditorRegistry::hasEditor(104, 5, 0));
        QVERIFY(TagEditorRegistry::hasEditor(11, 5, 0));
        TagEditorRegistry::clear();
    }
};

QTEST_MAIN(TestItemViews)
#include "tst_itemviews.moc"
