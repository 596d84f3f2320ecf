/*
 * Shows one section of the licence agreement in a label, in the interface language where a text
 * for it exists and in English otherwise. The constructor asks legalTextHtml(), which picks the
 * resource file by language code, reads it as UTF-8 and hands the text to legalSectionHtml() to
 * cut out and format the section. The label width is settled last, once the content is in place
 * and the frame around it can be measured.
 */
#include "app/dialogs/legalinfodialog.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "app/services/preferredlocale.h"
#include "libcore/io/wholefile.h"
#include "libcore/log/exception.h"
#include "libcore/locale/localetables.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/text/utf8textcodec.h"
#include "libcore/xml/xmlutil.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"

namespace {
const QString AgreementPattern = QStringLiteral(":/app/licenses/eula/eula-%1.txt");
const QString FallbackCode = QStringLiteral("en");
constexpr int TextWidth = 900;
constexpr int LeastTextWidth = 300;
} // namespace

LegalInfoDialog::LegalInfoDialog(QWidget *parent, Qt::WindowFlags flags)
    : CommonDialog(parent, flags)
{
    setWindowIcon(standardMessageIcon(Info));
    setWindowTitle(upperCaseFirst(textForId(LegalInfoTitleTextId)));
    okButton->setText(upperCaseFirst(textForId(LegalInfoCloseTextId)));
    cancelButton->hide();
    setSizeFixed(true);
    // A text that cannot be read leaves the dialog empty instead of letting the exception out of
    // the constructor.
    try {
        m_html = legalTextHtml(ArtworkSection);
    } catch (const Exception &) {
        m_html.clear();
    }
    auto *label = new QLabel(m_html);
    label->setFixedWidth(TextWidth);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    setContentWidget(label);
    // A screen narrower than the text and the frame (a large font on a laptop) gets the text
    // wrapped within the room it has, not a text to scroll across.
    const int room = availableWindowSize(this).width();
    // The frame is what the dialog needs beside the text, so the label must already be set. With a
    // hint of 940 the frame is 40: a room of 800 gives a label of 760, and a room of 320 would
    // give 280 but is held at 300.
    const int frame = minimumSizeHint().width() - TextWidth;
    if (room > 0 && frame >= 0 && room - frame < TextWidth)
        label->setFixedWidth(qMax(LeastTextWidth, room - frame));
}

QString uiLanguageCode()
{
    return languageByQLocaleLanguage(uiLocale().language()).iso639_1;
}

QString localizedResourceCode(const QString &pattern)
{
    const QString code = uiLanguageCode();
    // The language counts as available only if its file exists, so the code returned here is one
    // whose file was found, or the fallback.
    if (!code.isEmpty() && QFileInfo::exists(pattern.arg(code)))
        return code;
    return FallbackCode;
}

QString localizedResourcePath(const QString &pattern)
{
    return pattern.arg(localizedResourceCode(pattern));
}

QString legalSectionHtml(const QString &text, int section)
{
    // The number before the first dot is the section: both "6. Title" and "6.1 Title" give 6, so
    // subsections belong to their main section. A line that starts with a number but has no dot
    // right after it is ordinary text.
    static const QRegularExpression heading(QStringLiteral("^\\s*(\\d+)\\."),
                                            QRegularExpression::UseUnicodePropertiesOption);
    int current = 0;
    bool inList = false;
    QString html;
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = heading.match(line);
        if (match.hasMatch()) {
            // A heading ends an open list, so list markup stays balanced across subsections.
            if (inList) {
                html += QStringLiteral("</ul>");
                inList = false;
            }
            bool ok = false;
            const int number = match.captured(1).toInt(&ok);
            // A number too long for an int names no section that can be asked for.
            current = ok ? number : -1;
            continue;
        }
        const QString trimmed = line.trimmed();
        // Blank lines are skipped before the list state is looked at, so bullets with a blank line
        // between them stay in one list.
        if (current != section || trimmed.isEmpty())
            continue;
        const bool bullet = trimmed.startsWith(u'*');
        if (bullet && !inList) {
            html += QStringLiteral("<ul>");
            inList = true;
        } else if (!bullet && inList) {
            html += QStringLiteral("</ul>");
            inList = false;
        }
        const QString tag = bullet ? QStringLiteral("li") : QStringLiteral("p");
        const QString content = bullet ? trimmed.mid(1).trimmed() : trimmed;
        // The text is escaped because the label renders rich text. Passing both values in one
        // arg() call keeps a "%1" within the text from being replaced.
        html += QStringLiteral("<%1>%2</%1>").arg(tag, escapeXml(content));
    }
    // Closes a list that runs to the end of the text, with no heading or paragraph after it.
    if (inList)
        html += QStringLiteral("</ul>");
    return html;
}

QString legalTextHtml(int section)
{
    return legalSectionHtml(readTextFile(localizedResourcePath(AgreementPattern), Utf8TextCodec::instance()),
                            section);
}
