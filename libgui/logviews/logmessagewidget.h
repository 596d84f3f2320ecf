#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "libcore/log/bufferedlogger.h"
#include "libgui/logviews/logtablewidget.h"

enum LogMessageWidgetTextId : quint32 {
    LogSummaryReasonTextId = 3417613940u, // [the summary, the first error or warning before it] "%1: %2"
};

// A one-line summary of a logger (the icon and text of its newest relevant message) with a
// link that shows or hides the table of all its messages.
// The text of a message with break opportunities (zero-width spaces) in every word longer
// than maxRun characters: after each '/' and '\\', and every maxRun characters of a stretch
// without one, so that a word-wrapped label wraps a long path instead of growing past the
// screen. Shorter words stay as they are.
QString breakableText(const QString &text, int maxRun = 40);

class LogMessageWidget : public QWidget
{
    Q_OBJECT
public:
    // The longest summary shown whole; a longer one is cut there, with an ellipsis.
    static constexpr int MaximumSummaryLength = 800;
    // The longest reason a summary takes from the message before it: a longer one (a path
    // thousands of characters long) would fill the summary, and stays in the table.
    static constexpr int MaximumReasonLength = 300;

    explicit LogMessageWidget(BufferedLogger *logger, QWidget *parent = nullptr);

    void setTableShown(bool shown);
    bool isTableShown() const;
    void setLevelShown(LogLevel level, bool shown);
    bool isLevelShown(LogLevel level) const;
    // The summary's level, NoLevel counted as Info.
    int summaryLevel() const;
    QString summaryText() const;
    // The summary as plain text escaped into rich text, whatever markup it holds, with the
    // link that shows or hides the table.
    QString messageHtml() const;
    void updateGui();

    LogTableWidget *table;
    QLabel *iconLabel;
    QLabel *textLabel;

public Q_SLOTS:
    void updateMessage();

private Q_SLOTS:
    void onToggleShowTableLinkClicked();

private:
    QPointer<BufferedLogger> logger;
    LogMessage summaryMessage;
};
