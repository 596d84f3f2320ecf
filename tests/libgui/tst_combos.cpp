/*
 * Tests combo boxes, and check boxes and radio buttons with wrapped text, by driving real, shown
 * widgets with keys, wheel events, focus changes and resizes. The packages are set up once before
 * the first test. Tests that depend on focus place a line edit next to the combo box, activate the
 * window and wait until the focus has really moved before they check anything. The remaining ones
 * read item texts and data, or select an entry inside a tree model.
 */
#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QtTest>

#include "libgui/buttons/wordwrappedbutton.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/support_gui.h"

class tst_Combos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initGuiTestPackages(); }

    void popupSignals()
    {
        ExtComboBox combo;
        combo.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        combo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&combo));
        QSignalSpy shown(&combo, &ExtComboBox::popupShown);
        QSignalSpy hidden(&combo, &ExtComboBox::popupHidden);
        // Two separate spies can't show which signal came first, so both handlers write into one
        // list.
        QList<QString> order;
        connect(&combo, qOverload<int>(&QComboBox::activated), this,
                [&] { order.append(QStringLiteral("activated")); });
        connect(&combo, &ExtComboBox::popupHidden, this, [&] { order.append(QStringLiteral("hidden")); });

        // Opening without animation may not leave the application-wide effect setting changed,
        // whichever way the platform has it.
        const bool animated = QApplication::isEffectEnabled(Qt::UI_AnimateCombo);
        combo.showPopupInstantly();
        QCOMPARE(QApplication::isEffectEnabled(Qt::UI_AnimateCombo), animated);
        QCOMPARE(shown.count(), 1);
        QTest::keyClick(combo.view(), Qt::Key_Escape);
        QTRY_COMPARE(hidden.count(), 1);
        // The signal's argument tells whether an item was chosen: false after Escape, true after
        // Return below.
        QCOMPARE(hidden.at(0).at(0).toBool(), false);

        combo.showPopup();
        // The list opens on item 0, so one step down and Return choose item 1.
        QTest::keyClick(combo.view(), Qt::Key_Down);
        QTest::keyClick(combo.view(), Qt::Key_Return);
        QTRY_COMPARE(hidden.count(), 2);
        QCOMPARE(hidden.at(1).at(0).toBool(), true);
        QCOMPARE(combo.currentIndex(), 1);
        // The first "hidden" is from Escape, which activates nothing. In the second round
        // activated comes before popupHidden, so a handler of popupHidden already finds the new
        // choice in place.
        QCOMPARE(order, (QList<QString>{"hidden", "activated", "hidden"}));
    }

    void wheelOnlyWithFocus()
    {
        QWidget window;
        auto *combo = new ExtComboBox(&window);
        auto *other = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(combo);
        layout->addWidget(other);
        combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // The focus is put elsewhere on purpose: a wheel turn over the unfocused combo box must
        // leave item 0 selected.
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        turnWheel(combo, -120);
        QCOMPARE(combo->currentIndex(), 0);
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        // One notch down moves on by one item, from 0 to 1.
        turnWheel(combo, -120);
        QCOMPARE(combo->currentIndex(), 1);
    }

    // Germany is item 0 and selected at the start, France is item 1. The index and text columns
    // give the state after the focus has left the field.
    void validatedInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("other case names an item") << "france" << 1 << "France";
        // "Fr" is not completed to France: without a full match the field goes back to the item
        // selected before.
        QTest::newRow("a prefix keeps the item") << "Fr" << 0 << "Germany";
        // An emptied field is a valid input of its own and clears the selection instead of
        // restoring Germany.
        QTest::newRow("emptied: no item") << "" << -1 << "";
        QTest::newRow("trailing space") << "Germany " << 0 << "Germany";
        QTest::newRow("surrounding spaces") << "  france " << 1 << "France";
    }

    void validatedInput()
    {
        QFETCH(QString, typed);
        QFETCH(int, index);
        QFETCH(QString, text);
        QWidget window;
        auto *combo = new ValidatedInputComboBox(&window);
        auto *other = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(combo);
        layout->addWidget(other);
        combo->addItems({QStringLiteral("Germany"), QStringLiteral("France")});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        combo->setFocus();
        QTRY_VERIFY(combo->lineEdit()->hasFocus());
        // Selecting all and pressing Backspace empties the field even in the row that types
        // nothing afterwards.
        combo->lineEdit()->selectAll();
        QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(combo->lineEdit(), typed);
        // Typing may have opened the completer's list; it is closed first so that the focus moves
        // straight to the other field.
        if (QWidget *popup = combo->completer()->popup(); popup->isVisible())
            popup->hide();
        // Leaving the field is what makes the typed text count, so the results are compared only
        // after the focus has arrived here.
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QCOMPARE(combo->currentIndex(), index);
        QCOMPARE(combo->currentText(), text);
    }

    void focusedComboDeleted()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *other = new QLineEdit(&window);
        layout->addWidget(other);
        // The window is its parent, yet the test deletes it by hand. A destroyed QObject removes
        // itself from its parent, so the window won't delete it a second time.
        auto *combo = new ValidatedInputComboBox(&window);
        layout->addWidget(combo);
        combo->addItem(QStringLiteral("Germany"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        combo->setFocus();
        QTRY_VERIFY(combo->lineEdit()->hasFocus());
        // The focus leaves the combo box while it is being destroyed; nothing may reach it.
        delete combo;
        QVERIFY(!QApplication::focusWidget() || QApplication::focusWidget() == other);
    }

    void tableCombos()
    {
        LanguageComboBox languages;
        CountryComboBox countries;
        ScriptComboBox scripts;
        // The casts give the braced list one common element type; without them three different
        // pointer types can't be deduced.
        for (QComboBox *combo : {static_cast<QComboBox *>(&languages), static_cast<QComboBox *>(&countries),
                                 static_cast<QComboBox *>(&scripts)}) {
            QVERIFY(combo->count() > 10);
            // Starts at 1 to compare each item with the one before. Equal neighbours are allowed
            // here, unlike in the locale list.
            for (int i = 1; i < combo->count(); ++i)
                QVERIFY2(!(combo->itemText(i) < combo->itemText(i - 1)), qPrintable(combo->itemText(i)));
        }
        // Wide enough for 25 characters, however short or long the names are.
        QVERIFY(languages.sizeHint().width() > 20 * languages.fontMetrics().averageCharWidth());
        // The item data holds the code, not the name. A missing name makes findText return -1,
        // whose data is an empty string, so the comparison fails cleanly.
        QCOMPARE(languages.itemData(languages.findText(QStringLiteral("German"))).toString(),
                 QStringLiteral("deu"));
        QCOMPARE(countries.itemData(countries.findText(QStringLiteral("Germany"))).toString(),
                 QStringLiteral("DE"));
        QCOMPARE(scripts.itemData(scripts.findText(QStringLiteral("Latin"))).toString(),
                 QStringLiteral("Latn"));
    }

    void localeCombo()
    {
        LocaleComboBox combo;
        QVERIFY(combo.count() > 100);
        bool hasGerman = false;
        for (int i = 0; i < combo.count(); ++i) {
            const QString code = combo.itemData(i).toString();
            // The "C" locale is no language a user could choose and must be left out, as must
            // entries without a code.
            QVERIFY(code != QStringLiteral("C") && !code.isEmpty());
            QVERIFY(!combo.itemText(i).isEmpty());
            if (i > 0)
                QVERIFY(combo.itemText(i - 1) < combo.itemText(i)); // code-unit order, no duplicates
            hasGerman = hasGerman || code == QStringLiteral("de");
        }
        QVERIFY(hasGerman);
    }

    void treeModelIndex()
    {
        // Declared before the combo box, so it is destroyed after it and the combo box never
        // outlives its model. The model takes ownership of the items appended to it.
        QStandardItemModel model;
        auto *group = new QStandardItem(QStringLiteral("group"));
        group->appendRow(new QStandardItem(QStringLiteral("first child")));
        group->appendRow(new QStandardItem(QStringLiteral("second child")));
        model.appendRow(new QStandardItem(QStringLiteral("top")));
        model.appendRow(group);
        ExtComboBox combo;
        combo.setModel(&model);
        // The inner index is row 1 at the top level, "group"; row 1 below it is "second child".
        const QModelIndex child = model.index(1, 0, model.index(1, 0));
        // A QComboBox numbers only the rows below its root index, so selecting a nested entry
        // takes more than a row number. Text, model index and the view's current index must all
        // agree afterwards.
        setCurrentModelIndex(&combo, child);
        QCOMPARE(combo.currentText(), QStringLiteral("second child"));
        QCOMPARE(currentModelIndex(&combo), child);
        QCOMPARE(combo.view()->currentIndex(), child);
        // An invalid index clears the selection and also puts the root back to the top level.
        setCurrentModelIndex(&combo, QModelIndex());
        QCOMPARE(combo.currentIndex(), -1);
        QCOMPARE(combo.rootModelIndex(), QModelIndex());
    }

    void wrappedCheckBox()
    {
        const QString text = QStringLiteral("Keep the folder structure of the added files when copying them");
        ExtCheckBox box(text);
        box.show(); // hidden widgets get their resize events only when shown
        box.setWordWrap(true);
        // A wrapped box can get by with less width, so its policy changes from Fixed to Preferred
        // and a layout may shrink it.
        QCOMPARE(box.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        box.resize(180, box.height());
        // Wrapping puts real line breaks into text(). simplified() turns them back into single
        // blanks, which shows that no word was lost.
        QVERIFY(box.text().contains(QLatin1Char('\n')));
        QCOMPARE(box.text().simplified(), text);
        const QSize minimum = box.minimumSizeHint();
        // The minimum width must stay well below the present 180, or the box could never be made
        // narrower again. The minimum height is that of the text as it is wrapped now.
        QVERIFY(minimum.width() < 60);
        QCOMPARE(minimum.height(), box.sizeHint().height());

        // A text that differs only in breaks is the old one; a new text is taken up.
        box.resize(400, box.height());
        QCOMPARE(box.text().simplified(), text);
        box.setText(QStringLiteral("Another rather long option text that needs more than one line"));
        box.resize(150, box.height());
        QVERIFY(box.text().startsWith(QStringLiteral("Another")));
        QVERIFY(box.text().contains(QLatin1Char('\n')));

        // Switching wrapping off brings back the text without breaks, and the fixed width policy
        // with it.
        box.setWordWrap(false);
        QCOMPARE(box.text(), QStringLiteral("Another rather long option text that needs more than one line"));
        QCOMPARE(box.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

        // The radio button offers the same wrapping, so a short check that it breaks its text is
        // enough.
        ExtRadioButton radio(text);
        radio.show();
        radio.setWordWrap(true);
        radio.resize(150, radio.height());
        QVERIFY(radio.text().contains(QLatin1Char('\n')));
    }
};

// Widgets need a full QApplication, which this macro creates before the tests run.
QTEST_MAIN(tst_Combos)
#include "tst_combos.moc"
