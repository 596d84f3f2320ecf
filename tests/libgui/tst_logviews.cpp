/*
 * Feeds hand-made messages to local loggers and checks what the log table, the summary widget and
 * the dialog make of them. The dialog holds the summary widget, which holds the table, and the
 * tests reach into these members directly. Messages logged before a view is built are in it from
 * the start; tests that log later call refresh() or updateMessage(), or let the event loop run the
 * table's timer. Activating the link in the summary text unfolds the table or folds it again.
 */
#include <QCheckBox>
#include <QHeaderView>
#include <QScreen>
#include <QPushButton>
#include <QtTest>

#include "libgui/logviews/logmessagedialog.h"
#include "libcore/text/texttable.h"
#include "libgui/support_gui.h"

namespace {

// Most callers leave time and code at 0, so their messages carry equal times and an expected row
// order can rest only on the order of logging.
LogMessage message(LogLevel level, const QString &text, qint64 time = 0, quint32 code = 0)
{
    LogMessage m(text, level);
    m.code = code;
    m.time = time;
    return m;
}

// Reads a column from top to bottom. QTableWidget::item() returns null for a cell that was never
// set, so the column must be filled in each row.
QStringList column(const QTableWidget &table, int c)
{
    QStringList texts;
    for (int r = 0; r < table.rowCount(); ++r)
        texts.append(table.item(r, c)->text());
    return texts;
}

} // namespace

class tst_LogViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this slot once, before the first test function.
    void initTestCase() { initGuiTestPackages(); }

    // The default cap of 250 rows drops the oldest messages: of e0 to e299, e50 to e299 remain,
    // newest on top.
    void rowCapAndOrder()
    {
        BufferedLogger logger;
        logger.setRegistered(false);
        for (int i = 0; i < 300; ++i)
            logger.log(message(Error, QStringLiteral("e%1").arg(i)));
        LogTableWidget table(&logger);
        QCOMPARE(table.rowCount(), 250);
        QCOMPARE(table.item(0, 3)->text(), QStringLiteral("e299"));
        QCOMPARE(table.item(249, 3)->text(), QStringLiteral("e50"));
        // Reversing the order keeps the same 250 messages; it does not switch to the 250 oldest.
        table.setSortOrder(Qt::AscendingOrder);
        QCOMPARE(table.item(249, 3)->text(), QStringLiteral("e299"));
        QCOMPARE(table.item(0, 3)->text(), QStringLiteral("e50"));
        // Zero lifts the cap instead of emptying the table.
        table.setMaximumRowCount(0);
        QCOMPARE(table.rowCount(), 300);
    }

    void levelsColoursAndColumns()
    {
        BufferedLogger logger;
        logger.setRegistered(false);
        logger.log(message(Error, QStringLiteral("error"), 1001));
        logger.log(message(Info, QStringLiteral("info"), 2000));
        logger.log(message(Warning, QStringLiteral("warning"), 3000));
        LogTableWidget table(&logger);
        // Info is not listed by default, so three messages give two rows.
        QCOMPARE(column(table, 3), (QStringList{"warning", "error"}));
        QCOMPARE(table.item(0, 0)->background(), QBrush(QColor(254, 243, 218)));
        QCOMPARE(table.item(1, 3)->background(), QBrush(QColor(254, 231, 224)));
        // Column 1 shows the code as eight hex digits, column 2 the time in milliseconds since
        // 1970: 1001 is one second and one millisecond.
        QCOMPARE(table.item(1, 1)->text(), QStringLiteral("00000000"));
        QCOMPARE(table.item(1, 2)->text(), QStringLiteral("1970-01-01 00:00:01:001"));
        QVERIFY(!table.item(1, 0)->icon().isNull());

        // Info joins; the row that held the error now holds the info message, uncoloured.
        table.setLevelShown(Info, true);
        QCOMPARE(column(table, 3), (QStringList{"warning", "info", "error"}));
        QCOMPARE(table.item(1, 0)->background(), QBrush());
        QCOMPARE(table.item(1, 3)->background(), QBrush());
        QVERIFY(table.sizeHint().width() > table.horizontalHeader()->length());

        // Logged last but with time 0, this error still takes row 0, so arrival decides the order,
        // not the time. Its code 31 is 1f in hex. refresh() brings it in without waiting for the
        // timer.
        logger.log(message(Error, QString(), 0, 31));
        table.refresh();
        QCOMPARE(table.item(0, 1)->text(), QStringLiteral("0000001f"));
    }

    void refreshCoalesced()
    {
        BufferedLogger logger;
        logger.setRegistered(false);
        LogTableWidget table(&logger);
        // findChild() returns a single match, so a second QTimer below the table could make the
        // test watch the wrong one.
        auto *timer = table.findChild<QTimer *>();
        QVERIFY(timer);
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 500);
        QVERIFY(!timer->isActive());
        // A coarse timer may report more than its interval left; a precise one counts down
        // by the sleep, so a restart shows as more time left.
        timer->setTimerType(Qt::PreciseTimer);
        // Without the event loop between them the timer cannot fire: each message of the
        // burst finds it running down and starts it afresh.
        logger.log(message(Error, QStringLiteral("e0")));
        for (int i = 1; i < 10; ++i) {
            // An inactive timer reports -1 as its remaining time, which would let the comparison
            // below pass for the wrong reason.
            QVERIFY(timer->isActive());
            // The sleep runs no events. Afterwards about 480 of the 500 ms are left, and the next
            // message must bring that back to about 500.
            QTest::qSleep(20);
            const int left = timer->remainingTime();
            logger.log(message(Error, QStringLiteral("e%1").arg(i)));
            QVERIFY2(timer->remainingTime() > left, qPrintable(QStringLiteral("%1 ms left").arg(left)));
        }
        QCOMPARE(table.rowCount(), 0);
        // The timer was last started just before this clock, so the measured wait can fall
        // slightly short of the interval.
        QElapsedTimer clock;
        clock.start();
        // QTRY_COMPARE runs the event loop while it waits, so only here can the timer fire and
        // bring in all ten rows.
        QTRY_COMPARE(table.rowCount(), 10);
        // Qt's coarse timers may fire up to 5 % early.
        QVERIFY2(clock.elapsed() >= 470, QByteArray::number(clock.elapsed()));
    }

    void summary()
    {
        BufferedLogger logger;
        logger.setRegistered(false);
        LogMessageWidget widget(&logger);
        // An empty log has a summary too: level Info and a fixed text.
        QCOMPARE(widget.summaryLevel(), int(Info));
        QCOMPARE(widget.summaryText(), upperCaseFirstText(LogSummaryNothingTextId));
        logger.log(message(Warning, QStringLiteral("a < b")));
        logger.log(message(Info, QStringLiteral("later info")));
        // The Info message is newer, but its level is not listed here, so the warning remains the
        // summary.
        widget.updateMessage();
        QCOMPARE(widget.summaryLevel(), int(Warning));
        QVERIFY(widget.messageHtml().startsWith(QStringLiteral("<p>a &lt; b <a href='.'>")));
        // Markup in a message (a file name, a service's reply) is text, never rendered: no
        // picture is read from the disk, no link is offered.
        const QString markup = QStringLiteral("<b>BOLD</b><img src=\"/tmp/x.png\"><a href=\"http://x/\">link</a>");
        logger.log(message(Warning, markup));
        widget.updateMessage();
        QVERIFY2(widget.messageHtml().startsWith(QStringLiteral("<p>") + markup.toHtmlEscaped() + QStringLiteral(" <a href='.'>")),
                 qPrintable(widget.messageHtml()));
        logger.log(message(Info, QStringLiteral("later info")));
        QVERIFY(widget.messageHtml().contains(upperCaseFirstText(LogShowDetailsTextId)));
        // Emitting the label's own signal stands in for a click on the link, whose text must then
        // change from show to hide.
        Q_EMIT widget.textLabel->linkActivated(QStringLiteral("."));
        QVERIFY(widget.isTableShown());
        QVERIFY(widget.messageHtml().contains(upperCaseFirstText(LogHideDetailsTextId)));
        // A summary holding a placeholder of its own stays as it is; the warning before it
        // is named as its reason.
        logger.log(message(Error, QStringLiteral("50%2 done")));
        // Two warnings precede this error and the first one logged is taken, not the one with
        // markup. Joining the parts with chained arg() calls would replace the %2 inside the
        // summary.
        widget.updateMessage();
        QVERIFY2(widget.messageHtml().startsWith(QStringLiteral("<p>50%2 done: a &lt; b <a")),
                 qPrintable(widget.messageHtml()));
    }

    // A failed run's box names its first reason beside the summary instead of only behind
    // Show details; a summary that is the only problem, or an Info summary, stands alone.
    void summaryNamesFirstReason_data()
    {
        // These rows fix how the reason is chosen: the first error before the summary wins, even
        // over an earlier warning. Without one, an Error summary takes the first warning, while a
        // Warning summary stands alone. Joining drops the summary's final dot: "could not be
        // saved." becomes "could not be saved: cannot open ...".
        QTest::addColumn<QList<LogMessage>>("messages");
        QTest::addColumn<QString>("text");
        const LogMessage saving = message(Info, QStringLiteral("Saving a.mp3"));
        const LogMessage denied =
            message(Error, QStringLiteral("Cannot open a.mp3 for writing: Permission denied"));
        const LogMessage tags = message(Error, QStringLiteral("The tags of a.mp3 could not be saved"));
        const LogMessage summary = message(Warning, QStringLiteral("1 of 1 file could not be saved."));
        // Of the two errors, the first one logged is named, not the one nearest to the summary.
        QTest::newRow("first reason, lower-cased")
            << QList<LogMessage>{saving, denied, tags, summary}
            << QStringLiteral(
                   "1 of 1 file could not be saved: cannot open a.mp3 for writing: Permission denied");
        QTest::newRow("an error before a stray warning")
            << QList<LogMessage>{message(Warning, QStringLiteral("The icon \"clock\" is missing")), denied,
                                 summary}
            << QStringLiteral(
                   "1 of 1 file could not be saved: cannot open a.mp3 for writing: Permission denied");
        // "Cannot" is lower-cased above, but ID3v2 must not turn into iD3v2.
        QTest::newRow("a name keeps its case")
            << QList<LogMessage>{message(Error, QStringLiteral("ID3v2 size 9 is too large")), summary}
            << QStringLiteral("1 of 1 file could not be saved: ID3v2 size 9 is too large");
        QTest::newRow("a warning's peer is no reason")
            << QList<LogMessage>{message(Warning, QStringLiteral("Rating: the tags of b.wv cannot hold it")),
                                 message(Warning,
                                         QStringLiteral("Release date: the tags of a.mp3 cannot hold it"))}
            << QStringLiteral("Release date: the tags of a.mp3 cannot hold it");
        QTest::newRow("an error's warning is its reason")
            << QList<LogMessage>{message(Warning, QStringLiteral("The disk is almost full")),
                                 message(Error, QStringLiteral("Nothing could be saved."))}
            << QStringLiteral("Nothing could be saved: the disk is almost full");
        QTest::newRow("the summary alone")
            << QList<LogMessage>{saving, summary} << QStringLiteral("1 of 1 file could not be saved.");
        // An Info summary stays alone even when an error came before it.
        QTest::newRow("all went well")
            << QList<LogMessage>{denied, message(Info, QStringLiteral("2 files saved"))}
            << QStringLiteral("2 files saved");
    }

    void summaryNamesFirstReason()
    {
        QFETCH(QList<LogMessage>, messages);
        QFETCH(QString, text);
        BufferedLogger logger;
        logger.setRegistered(false);
        // as_const keeps the range loop from detaching the implicitly shared list.
        for (const LogMessage &logged : std::as_const(messages))
            logger.log(logged);
        // The label holds HTML, so the expected text is escaped before it is looked for; the
        // widget's summaryText() is plain and compared as it is.
        LogMessageDialog dialog(&logger);
        QCOMPARE(dialog.messageWidget->summaryText(), text);
        QVERIFY2(dialog.textLabel->text().contains(text.toHtmlEscaped()),
                 qPrintable(dialog.textLabel->text()));
    }

    // When the newest message is Info, the dialog switches that level on so that its summary is
    // listed. With a newer warning the level stays off, and the older info leaves just one row.
    void dialogListsInfoWhenNewest()
    {
        BufferedLogger logger;
        logger.setRegistered(false);
        logger.log(message(Warning, QStringLiteral("warning")));
        logger.log(message(Info, QStringLiteral("newest info")));
        LogMessageDialog dialog(&logger);
        QVERIFY(dialog.messageWidget->isLevelShown(Info));
        QCOMPARE(dialog.messageWidget->summaryLevel(), int(Info));
        QVERIFY(dialog.textLabel->text().contains(QStringLiteral("newest info")));

        BufferedLogger warnings;
        warnings.setRegistered(false);
        warnings.log(message(Info, QStringLiteral("info")));
        warnings.log(message(Warning, QStringLiteral("newest warning")));
        LogMessageDialog other(&warnings);
        QVERIFY(!other.messageWidget->isLevelShown(Info));
        QCOMPARE(other.messageWidget->table->rowCount(), 1);
    }

    // A message about a long path wraps: the box fits a 1366-pixel screen (and the screen
    // it is on), its OK button on screen.
    void longPathFitsScreen()
    {
        BufferedLogger logger;
        logger.setRegistered(false);
        // The runs of 300 and 120 characters contain no space, so ordinary word wrapping finds no
        // place to break them.
        const QString path = QStringLiteral("/home/user/Music/") + QString(300, QLatin1Char('x'))
            + QStringLiteral("/") + QString::fromUtf8("\xC3\xA9").repeated(120) + QStringLiteral(".mp3");
        logger.log(message(Error, QStringLiteral("cannot rename %1: the name is too long").arg(path)));
        LogMessageDialog dialog(&logger);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect available = dialog.screen()->availableGeometry();
        // On a screen wider than 1366 pixels the narrower bound must still hold.
        const int limit = qMin(1366, available.width());
        QVERIFY2(dialog.frameGeometry().width() <= limit, qPrintable(QString::number(dialog.frameGeometry().width())));
        QPushButton *ok = nullptr;
        // Hidden buttons are passed over; the last visible one is taken as the OK button.
        for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
            if (button->isVisible())
                ok = button;
        }
        QVERIFY(ok);
        // availableGeometry() is in global coordinates, so the button's corner is mapped to global
        // ones before the two are compared.
        const QRect button(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        QVERIFY(available.contains(button));
        // Every character is still there, only wrapped.
        QString shown = dialog.textLabel->text();
        // Zero-width spaces are the break points in the label, and with them removed the escaped
        // path must appear in one piece. remove() changes the string in place, hence the local
        // copy.
        QVERIFY(shown.remove(QChar(0x200B)).contains(path.toHtmlEscaped()));
    }

    // A warning that lists hundreds of files (values a save could not store) opens a box that
    // fits the screen; the table behind the link keeps the whole message.
    void longListFitsScreen()
    {
        BufferedLogger logger;
        logger.setRegistered(false);
        QStringList paths;
        // A single arg() call fills all three %1 markers, so each of the 400 paths is different.
        for (int i = 0; i < 400; ++i)
            paths.append(QStringLiteral("/home/user/Music/Artist %1/Album %1/%1 - Title.flac").arg(i));
        const QString text = QStringLiteral("the values of Lyrics were not stored in %1").arg(paths.join(", "));
        logger.log(message(Warning, text));
        LogMessageDialog dialog(&logger);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect available = dialog.screen()->availableGeometry();
        QVERIFY2(dialog.frameGeometry().height() <= available.height() * 3 / 4,
                 qPrintable(QString::number(dialog.frameGeometry().height())));
        QVERIFY(dialog.frameGeometry().width() <= available.width());
        // The ellipsis shows that the label's text was shortened, while the table's cell must
        // still end with the last path.
        QVERIFY(dialog.textLabel->text().contains(QChar(0x2026)));
        QVERIFY(dialog.messageWidget->table->item(0, 3)->text().endsWith(paths.last()));
    }

    void dialogDetailsGrowAndRestore()
    {
        BufferedLogger logger;
        logger.setRegistered(false);
        for (int i = 0; i < 40; ++i)
            logger.log(message(Error, QStringLiteral("a long error message number %1 about a file").arg(i)));
        LogMessageDialog dialog(&logger);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Taken after the window is exposed, so that it is the settled folded geometry that has to
        // come back later.
        const QRect first = dialog.geometry();
        Q_EMIT dialog.textLabel->linkActivated(QStringLiteral("."));
        QVERIFY(dialog.messageWidget->isTableShown());
        // Unfolding enforces its size through the dialog's minimum, which must exceed the folded
        // size in at least one direction.
        QVERIFY(dialog.minimumWidth() > first.width() || dialog.minimumHeight() > first.height());
        Q_EMIT dialog.textLabel->linkActivated(QStringLiteral("."));
        QVERIFY(!dialog.messageWidget->isTableShown());
        // No events are processed between the two signals, so folding has to restore the geometry
        // at once. It must also lift the maximum: QWIDGETSIZE_MAX is Qt's value for no limit.
        QCOMPARE(dialog.geometry(), first);
        QCOMPARE(dialog.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }

    void detailsGeometry_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("hint");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        QTest::addColumn<QPoint>("topLeft");
        // With a frame of 10 by 30, the maximum is the area less the frame and 32 more pixels each
        // way: 1920 - 42 = 1878 and 1080 - 62 = 1018. The framed box of 810 by 430 is centred:
        // QRect's centre is (959, 539), and taking off 405 and 215 gives (554, 324).
        QTest::newRow("hint fits") << QRect(0, 0, 1920, 1080) << QSize(800, 400) << QSize(800, 400)
                                   << QSize(1878, 1018) << QPoint(554, 324);
        // Two thirds of 1000 and 700 round to 667 and 467. Framed, that is 677 by 497; halves are
        // cut to 338 and 248, and the centre (499, 349) gives (161, 101).
        QTest::newRow("hint bounded to two thirds") << QRect(0, 0, 1000, 700) << QSize(2000, 2000)
                                                    << QSize(667, 467) << QSize(958, 638) << QPoint(161, 101);
        // The offset moves the centre to (599, 399), so the position follows the area's origin,
        // while the maximum depends on its size alone.
        QTest::newRow("area offset") << QRect(100, 50, 1000, 700) << QSize(400, 300) << QSize(400, 300)
                                     << QSize(958, 638) << QPoint(394, 234);
    }

    void detailsGeometry()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, hint);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        QFETCH(QPoint, topLeft);
        // The expected minimums all exceed the last argument, 300 by 100, so no row shows an
        // effect of it.
        const DetailsGeometry g = unfoldedDetailsGeometry(available, QSize(10, 30), hint, QSize(300, 100));
        QCOMPARE(g.minimum, minimum);
        QCOMPARE(g.maximum, maximum);
        QCOMPARE(g.frameTopLeft, topLeft);
    }

    void didYouKnow()
    {
        DidYouKnowDialog dialog;
        dialog.setText(QStringLiteral("<b>hint</b>"));
        QVERIFY(dialog.showAgain());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A click goes to the widget's middle by default, which can miss when the box is stretched
        // wider than its label. Five pixels from the left edge hits the indicator in a
        // left-to-right layout.
        QTest::mouseClick(dialog.showAgainCheckBox, Qt::LeftButton, {},
                          QPoint(5, dialog.showAgainCheckBox->height() / 2));
        QVERIFY(!dialog.showAgain());
    }

private:
    static QString upperCaseFirstText(quint32 id)
    {
        QString text = textForId(id);
        // Indexing an empty string is invalid, so an id without text comes back as an empty
        // string.
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    }
};

QTEST_MAIN(tst_LogViews)
#include "tst_logviews.moc"
