#include "libgui/logviews/logmessagewidget.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "libcore/text/formatting.h"
#include "libcore/text/stringutils.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libcore/text/codepointiterator.h"
#include "libgui/layout/layoututil.h"

LogMessageWidget::LogMessageWidget(BufferedLogger *logger, QWidget *parent)
    : QWidget(parent),
      logger(logger)
{
    setMinimumWidth(500);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout();
    layout->addLayout(top);
    iconLabel = new QLabel(this);
    textLabel = new QLabel(this);
    top->addWidget(iconLabel);
    top->addWidget(textLabel, 1);
    textLabel->setWordWrap(true);
    textLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    textLabel->setContextMenuPolicy(Qt::NoContextMenu);
    connect(textLabel, &QLabel::linkActivated, this, &LogMessageWidget::onToggleShowTableLinkClicked);
    table = new LogTableWidget(logger, this);
    layout->addWidget(table);
    table->setMaximumRowCount(0);
    // The details stay within the report's box, however long a message.
    table->setWrapsMessages(true);
    table->hide();
    updateMessage();
}

void LogMessageWidget::setTableShown(bool shown)
{
    table->setVisible(shown);
    updateGui();
}

bool LogMessageWidget::isTableShown() const
{
    return !table->isHidden();
}

void LogMessageWidget::setLevelShown(LogLevel level, bool shown)
{
    if (isLevelShown(level) == shown)
        return;
    table->setLevelShown(level, shown);
    updateMessage();
}

bool LogMessageWidget::isLevelShown(LogLevel level) const
{
    return table->levelsShown().contains(level);
}

int LogMessageWidget::summaryLevel() const
{
    return summaryMessage.level == NoLevel ? int(Info) : int(summaryMessage.level);
}

QString LogMessageWidget::summaryText() const
{
    if (summaryMessage.level == NoLevel)
        return upperCaseFirst(textForId(LogSummaryNothingTextId));
    QString summary = summaryMessage.text();
    if (summaryMessage.level < Warning || !logger)
        return summary;
    // A summary such as "1 of 1 file could not be saved" names the first reason logged
    // before it, which would otherwise wait behind "Show details": the first error, else,
    // for an error, the first warning (an error says why a thing failed; a stray warning may
    // not). A warning that sums up takes an error only: the warnings before it are its peers.
    const QList<LogMessage> messages = logger->messages();
    const QList<LogLevel> reasonLevels =
        summaryMessage.level >= Error ? QList<LogLevel>{Error, Warning} : QList<LogLevel>{Error};
    const auto isSummary = [this](const LogMessage &message) {
        return message.code == summaryMessage.code && message.time == summaryMessage.time
            && message.arguments == summaryMessage.arguments && message.m_text == summaryMessage.m_text;
    };
    for (LogLevel level : reasonLevels) {
        for (const LogMessage &message : messages) {
            if (isSummary(message))
                break; // nothing of this level came before the summary
            if (message.level != level)
                continue;
            QString reason = message.text();
            if (reason.isEmpty() || reason == summary)
                continue;
            if (reason.size() > MaximumReasonLength)
                return summary;
            // "Cannot open ..." continues the sentence in lower case; "ID3v2 ..." keeps its case.
            if (reason.size() > 1 && reason.at(0).isUpper() && reason.at(1).isLower())
                reason[0] = reason.at(0).toLower();
            if (summary.endsWith(u'.'))
                summary.chop(1);
            return fillPlaceholders(textForId(LogSummaryReasonTextId), {summary, reason});
        }
    }
    return summary;
}

QString breakableText(const QString &text, int maxRun)
{
    if (maxRun <= 0 || text.size() <= maxRun)
        return text;
    const QChar breakHere(0x200B);
    QString result;
    result.reserve(text.size() + text.size() / 8);
    qsizetype wordStart = 0;
    const auto addWord = [&](qsizetype end) {
        const QString word = text.mid(wordStart, end - wordStart);
        if (word.size() <= maxRun) {
            result += word;
            return;
        }
        // Counted in code points, so that no break lands inside a surrogate pair.
        int run = 0;
        CodePointIterator it(word);
        while (it.hasNext()) {
            const int start = it.position;
            const CodePoint cp = it.next();
            result += QStringView(word).mid(start, it.position - start);
            ++run;
            if (cp.value() == '/' || cp.value() == '\\' || run >= maxRun) {
                if (it.hasNext())
                    result += breakHere;
                run = 0;
            }
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSpace()) {
            addWord(i);
            result += text.at(i);
            wordStart = i + 1;
        }
    }
    addWord(text.size());
    return result;
}

QString LogMessageWidget::messageHtml() const
{
    // A message may list hundreds of files; the box shows its start and stays on the screen,
    // the table behind "Show details" holds all of it.
    const QString summary = shortenedText(summaryText(), MaximumSummaryLength);
    QString link = textForId(isTableShown() ? LogHideDetailsTextId : LogShowDetailsTextId);
    if (link.isEmpty())
        link = isTableShown() ? QStringLiteral("Hide details") : QStringLiteral("Show details");
    else
        link = upperCaseFirst(link);
    // Long paths wrap instead of widening the box past the screen. A message is plain text,
    // whatever markup a file name or a reply put into it.
    return QStringLiteral("<p>%1 <a href='.'>%2</a></p>").arg(breakableText(summary).toHtmlEscaped(), link);
}

void LogMessageWidget::updateGui()
{
    iconLabel->setPixmap(standardMessageIcon(summaryLevel()).pixmap(32, 32));
    textLabel->setText(messageHtml());
}

void LogMessageWidget::updateMessage()
{
    summaryMessage = logger ? logger->lastMessageOfLevels(table->levelsShown()) : LogMessage();
    updateGui();
    table->refresh();
}

void LogMessageWidget::onToggleShowTableLinkClicked()
{
    table->setVisible(table->isHidden());
    updateGui();
    sendMouseMoveEvent(textLabel);
}
