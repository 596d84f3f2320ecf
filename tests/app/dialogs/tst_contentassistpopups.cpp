/*
 * Tests two content-assist popups, one listing regular expression syntax and one listing tag
 * script keys, both alone and attached to a line edit. The popups are driven either directly, with
 * a text and a cursor position, or by key presses followed by a pick. A popup reports the range to
 * replace as a start and a length, and the pick tests check the text this yields in the edit. Two
 * helpers walk the filtered tree by key, so the checks do not depend on row positions.
 */
#include <QRegularExpression>
#include <QTest>

#include "app/dialogs/regexppopup.h"
#include "app/dialogs/tagscriptpopup.h"
#include "app/model/datatypemodel.h"
#include "app/dialogs/support_dialogs.h"
#include "libgui/edits/contentassistlineedit.h"

namespace {

// The keys of the rows the popup shows, depth first.
QStringList visibleKeys(QAbstractItemView *view, const QModelIndex &parent = QModelIndex())
{
    QStringList keys;
    QAbstractItemModel *model = view->model();
    // A row without a key adds nothing itself, but its children are still visited, so keys below
    // category rows are found.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        const QString key = index.data(DataTypeModel::KeyRole).toString();
        if (!key.isEmpty())
            keys.append(key);
        keys += visibleKeys(view, index);
    }
    return keys;
}

// Searches depth first and returns the first row with the key, or an invalid index if no row has
// it. Where a key occurs twice, the later row is never reached.
QModelIndex findKey(QAbstractItemView *view, const QString &key, const QModelIndex &parent = QModelIndex())
{
    QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(DataTypeModel::KeyRole).toString() == key)
            return index;
        const QModelIndex found = findKey(view, key, index);
        if (found.isValid())
            return found;
    }
    return QModelIndex();
}

} // namespace

class tst_ContentAssistPopups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the test functions, so the popups are built with texts and
    // icons in place.
    void initTestCase() { loadDialogTestPackages(); }

    void regExpRows()
    {
        RegExpPopup popup;
        // The number of categories here and the total of 38 rows below are exact, so adding or
        // removing a syntax row means updating them.
        QCOMPARE(popup.topLevelItemCount(), 7);
        int rows = 0;
        for (int top = 0; top < popup.topLevelItemCount(); ++top) {
            QTreeWidgetItem *category = popup.topLevelItem(top);
            // The flags must equal enabled and nothing else, which rules out selecting a category;
            // the rows below it must be selectable.
            QCOMPARE(category->flags(), Qt::ItemIsEnabled);
            QVERIFY(!category->text(0).isEmpty());
            for (int child = 0; child < category->childCount(); ++child) {
                QTreeWidgetItem *item = category->child(child);
                QVERIFY(item->flags() & Qt::ItemIsSelectable);
                QVERIFY(item->text(0).contains(QStringLiteral(" - ")));
                // A row ending in the separator would have syntax but no description.
                QVERIFY(!item->text(0).endsWith(QStringLiteral(" - ")));
                ++rows;
            }
        }
        QCOMPARE(rows, 38);
        QVERIFY(popup.minimumWidth() > 25);
    }

    // Every shown syntax that is a complete expression is one PCRE accepts.
    void regExpSyntaxIsPcre()
    {
        RegExpPopup popup;
        for (int top = 0; top < popup.topLevelItemCount(); ++top) {
            for (int child = 0; child < popup.topLevelItem(top)->childCount(); ++child) {
                const QString text = popup.topLevelItem(top)->child(child)->text(0);
                // Only the part before the first separator is syntax; the rest is description.
                QString shown = text.left(text.indexOf(QStringLiteral(" - ")));
                // The numbered placeholders go first: replacing Expr earlier would turn Expr1 into
                // a1 and leave no match for this step.
                shown.replace(QStringLiteral("Expr1"), QStringLiteral("a"))
                    .replace(QStringLiteral("Expr2"), QStringLiteral("b"));
                shown.replace(QStringLiteral("Expr"), QStringLiteral("a"))
                    .replace(QStringLiteral("{n,m}"), QStringLiteral("{1,2}"));
                shown.replace(QStringLiteral("{n}"), QStringLiteral("{2}"))
                    .replace(QStringLiteral("{n,}"), QStringLiteral("{2,}"));
                shown.replace(QStringLiteral("{0,n}"), QStringLiteral("{0,2}"))
                    .replace(QStringLiteral("hhhh"), QStringLiteral("00e9"));
                // A back reference is valid only if its group exists, so the replacement brings a
                // group along: \i becomes (a)\1.
                shown.replace(QStringLiteral("\\0nn"), QStringLiteral("\\012"))
                    .replace(QStringLiteral("\\i"), QStringLiteral("(a)\\1"));
                // A quantifier needs something to repeat, so ? is tested as a?. A lone backslash
                // would escape nothing, so it is tested as a\. instead.
                if (shown == QStringLiteral("\\") || shown.startsWith(QLatin1Char('?'))
                    || shown.startsWith(QLatin1Char('*')) || shown.startsWith(QLatin1Char('+')))
                    shown =
                        QStringLiteral("a") + (shown == QStringLiteral("\\") ? QStringLiteral("\\.") : shown);
                // Counted repeats are handled after the placeholders are filled in: {n,m} has
                // become {1,2} and is tested as a{1,2}.
                if (shown.startsWith(QLatin1Char('{')))
                    shown.prepend(QLatin1Char('a'));
                // QRegularExpression is built on PCRE, so its validity check is the one wanted
                // here.
                QVERIFY2(QRegularExpression(shown).isValid(), qPrintable(shown));
            }
        }
    }

    void regExpPickInsertsAtCursor()
    {
        ContentAssistLineEdit edit(QStringLiteral("ab"));
        auto *popup = new RegExpPopup;
        edit.setContentAssistPopup(popup);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setCursorPosition(1);
        QTest::keyClick(&edit, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(popup->isVisible());
        // With the cursor between a and b, the range starts at 1 and is empty, so a pick inserts
        // without removing anything.
        QCOMPARE(popup->replaceStart(), 1);
        QCOMPARE(popup->replaceLength(), 0);
        // A category inserts nothing.
        QMetaObject::invokeMethod(&edit, "pickIndex", Q_ARG(QModelIndex, popup->model()->index(4, 0)));
        QCOMPARE(edit.text(), QStringLiteral("ab"));
        const QList<QTreeWidgetItem *> found =
            popup->findItems(QStringLiteral("{n,m}"), Qt::MatchStartsWith | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        QTest::keyClick(&edit, Qt::Key_Space, Qt::ControlModifier);
        // The slot is looked up by name at run time, so renaming it would not be caught by the
        // compiler.
        QMetaObject::invokeMethod(&edit, "pickIndex",
                                  Q_ARG(QModelIndex, popup->indexFromItem(found.first())));
        // The row shows {n,m}, but the inserted text leaves out the placeholder letters, giving
        // {,} between a and b.
        QCOMPARE(edit.text(), QStringLiteral("a{,}b"));
    }

    void tokenUnderCursor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::newRow("variable") << "%art" << 4 << 0 << 4;
        QTest::newRow("variable in text") << "x - %alb" << 8 << 4 << 4;
        // The token reaches past the cursor to the closing percent sign, so all eight characters
        // are replaced, not just the three before the cursor.
        QTest::newRow("closed variable, cursor inside") << "%artist%" << 3 << 0 << 8;
        QTest::newRow("after function bracket") << "$if(" << 4 << 4 << 0;
        QTest::newRow("after closed variable and blank") << "%artist% " << 9 << 9 << 0;
        // A doubled percent sign does not open a variable, so the range is empty and sits at the
        // cursor.
        QTest::newRow("doubled percent") << "%%" << 2 << 2 << 0;
        QTest::newRow("doubled dollar") << "$$" << 2 << 2 << 0;
        QTest::newRow("function") << "$up" << 3 << 0 << 3;
        QTest::newRow("word") << "artist" << 6 << 0 << 6;
        QTest::newRow("word after separator") << "a,tit" << 5 << 2 << 3;
        QTest::newRow("closed literal") << "'%ab'" << 5 << 5 << 0;
        QTest::newRow("open literal") << "'%ab" << 4 << 4 << 0;
        // The two quotes close each other at 0 and 1, so the word after them starts at 2 and is a
        // token again.
        QTest::newRow("doubled quote then word") << "''ab" << 4 << 2 << 2;
        QTest::newRow("symbol") << "+" << 1 << 0 << 1;
        // Positions count UTF-16 units: the note takes two, so the percent sign is at 2 and the
        // cursor after %ti is at 5.
        QTest::newRow("astral before token") << QString::fromUcs4(U"\U0001F3B5%ti") << 5 << 2 << 3;
    }

    void tokenUnderCursor()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, start);
        QFETCH(int, length);
        TagScriptPopup popup(0);
        popup.updateContentAssist(text, cursor);
        QCOMPARE(popup.replaceStart(), start);
        QCOMPARE(popup.replaceLength(), length);
    }

    void filtering()
    {
        TagScriptPopup popup(0);
        // The unfiltered count is kept to show later that an empty prefix brings every key back.
        const int all = int(visibleKeys(&popup).size());
        QVERIFY(all > 100);
        QCOMPARE(popup.completionRole(), int(DataTypeModel::KeyRole));

        popup.updateContentAssist(QStringLiteral("%art"), 4);
        QStringList keys = visibleKeys(&popup);
        QVERIFY(keys.contains(QStringLiteral("%artist%")));
        QVERIFY(!keys.contains(QStringLiteral("%title%")));
        QVERIFY(popup.currentIndex().isValid());
        QVERIFY(popup.currentIndex().flags() & Qt::ItemIsSelectable);

        // A bare word also keeps %albumArtist%, where it stands in the middle and with a capital
        // letter.
        popup.updateContentAssist(QStringLiteral("artist"), 6);
        keys = visibleKeys(&popup);
        QVERIFY(keys.contains(QStringLiteral("%artist%")));
        QVERIFY(keys.contains(QStringLiteral("%albumArtist%")));

        // A number matches nothing; the empty prefix everything again.
        popup.updateContentAssist(QStringLiteral("42"), 2);
        // No top-level rows may remain, so categories left without a match have to disappear as
        // well.
        QCOMPARE(popup.model()->rowCount(), 0);
        // The token after the bracket is empty, which lifts the filter left by the number.
        popup.updateContentAssist(QStringLiteral("$if("), 4);
        QCOMPARE(int(visibleKeys(&popup).size()), all);

        popup.filter(QStringLiteral("+"));
        const QStringList plus = visibleKeys(&popup);
        QVERIFY(!plus.isEmpty());
        for (const QString &key : plus) {
            // The symbol is looked for in the displayed text, not in the key, so each key is first
            // traced back to its row.
            const QModelIndex index = findKey(&popup, key);
            QVERIFY2(index.data().toString().startsWith(QLatin1Char('+')),
                     qPrintable(index.data().toString()));
        }
    }

    void kindOneOffersTagItemsOnly()
    {
        TagScriptPopup popup(1);
        const QStringList keys = visibleKeys(&popup);
        QVERIFY(keys.contains(QStringLiteral("%artist%")));
        for (const QString &key : keys)
            QVERIFY2(key.startsWith(QLatin1Char('%')) && key.endsWith(QLatin1Char('%')), qPrintable(key));
    }

    void pickReplacesToken()
    {
        ContentAssistLineEdit edit(QStringLiteral("%art"));
        auto *popup = new TagScriptPopup(0);
        edit.setContentAssistPopup(popup);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setCursorPosition(4);
        QTest::keyClick(&edit, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(popup->isVisible());
        QMetaObject::invokeMethod(&edit, "pickIndex",
                                  Q_ARG(QModelIndex, findKey(popup, QStringLiteral("%artist%"))));
        // The four typed characters are replaced by the whole key of eight, and the cursor ends up
        // behind it at 8.
        QCOMPARE(edit.text(), QStringLiteral("%artist%"));
        QCOMPARE(edit.cursorPosition(), 8);

        // Typing on opens the popup again, filtered; a number closes it.
        edit.setAssistOnEdit(true);
        // Clearing the edit first makes 42 the whole token, which matches no row.
        edit.setText(QString());
        QTest::keyClicks(&edit, QStringLiteral("42"));
        QVERIFY(!popup->isVisible());
    }
};

// Supplies main() and runs the slots; the moc output is included below because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(tst_ContentAssistPopups)
#include "tst_contentassistpopups.moc"
