/*
 * Shows the about box, a read-only browser beside the program icon, and opens the links in it.
 * aboutHtml puts the page together from the text table, the application's properties and a credits
 * file in the resources. Links to the licence and the privacy statement are relative paths, which
 * onAnchorClicked turns back into resource paths and shows in a second dialog, while web links go
 * to the system's browser.
 */
#include "app/shell/aboutdialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBrowser>

#include "app/dialogs/legalinfodialog.h"
#include "libcore/io/paths.h"
#include "libcore/io/wholefile.h"
#include "libcore/log/exception.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/text/utf8textcodec.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libgui/progress/dialogsizehints.h"

namespace {
const QString CreditsPattern = QStringLiteral(":/app/text/credits-%1.txt");
// The part after LicensesRoot must agree with the links written in aboutHtml, since a click joins
// LicensesRoot and the link to find the file.
const QString EulaPattern = QStringLiteral(":/app/licenses/eula/eula-%1.txt");
const QString PrivacyPattern = QStringLiteral(":/app/licenses/privacy-policy/privacy-policy-%1.txt");
const QString LicensesRoot = QStringLiteral(":/app/licenses/");

void makeReadOnlyView(QAbstractScrollArea *view)
{
    // Drops the text cursor that the view sets on its viewport, so that the text does not look
    // editable.
    view->viewport()->unsetCursor();
    view->setFrameStyle(0);
}

// A plain frame around one text, with OK only.
class TextViewer : public CommonDialog
{
public:
    TextViewer(QWidget *content, QWidget *parent)
        : CommonDialog(parent)
    {
        cancelButton->hide();
        setContentWidget(content);
    }
};
} // namespace

QIcon AboutDialog::informationIcon()
{
    // Made at the first call and not at program load, because icons need a running application
    // object.
    static const QIcon icon = standardMessageIcon(Info);
    return icon;
}

QString AboutDialog::titleText()
{
    QString text = textForId(AboutTitleTextId);
    argInPlace(text, QCoreApplication::applicationName());
    // Capitalised after the name is filled in, as the text may begin with the placeholder.
    return upperCaseFirst(text);
}

QString AboutDialog::headingHtml(const QString &text)
{
    return QStringLiteral("<h1 style='margin-top: 40px;'>%1</h1>").arg(text);
}

AboutDialog::AboutDialog(QWidget *parent, Qt::WindowFlags flags)
    : CommonDialog(parent, flags)
{
    setWindowIcon(informationIcon());
    setWindowTitle(titleText());
    cancelButton->hide();

    auto *layout = new QHBoxLayout();
    layout->addSpacing(32);
    layout->addWidget(createIconLabel(QApplication::windowIcon(), 256, nullptr));
    layout->addSpacing(32);
    m_browser = new QTextBrowser();
    m_browser->setMinimumWidth(500);
    // Links work by mouse and keyboard, but the text cannot be selected.
    m_browser->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    makeReadOnlyView(m_browser);
    QPalette palette = m_browser->palette();
    // Gives the text the dialog's background, so that it does not stand out as an input field.
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(palette.color(QPalette::Window)));
    m_browser->setPalette(palette);
    // The browser would otherwise try to load a clicked link in place of the about text; now it
    // only emits anchorClicked.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &AboutDialog::onAnchorClicked);
    layout->addWidget(m_browser);
    setContentLayout(layout);
    m_browser->setText(aboutHtml());
}

QString AboutDialog::aboutHtml() const
{
    const QString name = QCoreApplication::applicationName();
    const QString domain = QCoreApplication::organizationDomain();
    // The domain may be given without a scheme; the link must reach the browser all the same.
    const QString address =
        domain.contains(QLatin1String("://")) ? domain : QStringLiteral("https://") + domain;
    // The name is three times the size of the program's font: 10 pt gives 30 pt. The number is
    // made a string because this form of arg takes strings only, and fills both places in one
    // pass.
    QString html = QStringLiteral("<p align='center' style='font-size: %1pt; font-weight: bold;'>%2</p>")
                       .arg(QString::number(QApplication::font().pointSize() * 3), name);
    // The link uses the address with its scheme, while the reader sees the domain as it was given.
    html +=
        QStringLiteral("<h2 align='center' style='font-weight: normal;'>%1 %2<br/><a href='%3'>%4</a></h2>")
            .arg(upperCaseFirst(textForId(AboutVersionTextId)), QCoreApplication::applicationVersion(),
                 address, domain);
    html += headingHtml(upperCaseFirst(textForId(AboutCreditsHeadingTextId)));
    html += QStringLiteral("<p>%1</p>").arg(upperCaseFirst(textForId(AboutCreditsTextId)));
    // Credits that cannot be read are left out, and the rest of the page still appears.
    try {
        // The credits may carry markup and links of their own: not escaped.
        html += readTextFile(localizedResourcePath(CreditsPattern), Utf8TextCodec::instance());
    } catch (const Exception &) {
    }

    const QString licence = upperCaseFirst(textForId(AboutLicenceHeadingTextId));
    html += headingHtml(licence);
    QString text = upperCaseFirst(textForId(AboutLicenceTextId));
    // The link has no scheme: for a language code "en" it is "eula/eula-en.txt", which leads to
    // ":/app/licenses/eula/eula-en.txt" on a click.
    argInPlace(
        text,
        QStringLiteral("<a href='eula/eula-%1.txt'>%2</a>").arg(localizedResourceCode(EulaPattern), licence));
    html += QStringLiteral("<p>%1</p>").arg(text);

    const QString privacy = upperCaseFirst(textForId(AboutPrivacyHeadingTextId));
    html += headingHtml(privacy);
    text = upperCaseFirst(textForId(AboutPrivacyTextId));
    argInPlace(text,
               QStringLiteral("<a href='privacy-policy/privacy-policy-%1.txt'>%2</a>")
                   .arg(localizedResourceCode(PrivacyPattern), privacy));
    html += QStringLiteral("<p>%1</p>").arg(text);

    html += headingHtml(upperCaseFirst(textForId(AboutWarrantyHeadingTextId)));
    html += QStringLiteral("<p>%1</p>").arg(upperCaseFirst(textForId(AboutWarrantyTextId)));
    return html;
}

QSize AboutDialog::sizeHint() const
{
    return compactDialogSizeHint();
}

void AboutDialog::onAnchorClicked(const QUrl &url)
{
    // The scheme tells the two kinds of link apart, as the program's own links have none.
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        QDesktopServices::openUrl(url);
        return;
    }
    // A link with an empty path gives the folder itself, which the check for a file turns away.
    const QString path = withoutTrailingSlash(LicensesRoot + url.path());
    // Only files below the licences folder; ".." cannot lead out of it.
    if (url.path().contains(QLatin1String("..")) || !QFileInfo(path).isFile())
        return;
    QString text;
    try {
        text = readTextFile(path, Utf8TextCodec::instance());
    } catch (const Exception &) {
        // The viewer then opens empty instead of not at all.
        text.clear();
    }
    auto *edit = new QPlainTextEdit();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Half the screen, but at most 1000 by 750: a screen of 1920 by 1080 gives 960 by 540, one of
    // 3840 by 2160 reaches both limits.
    edit->setMinimumSize(qMin(qRound(screen.width() / 2.0), 1000), qMin(qRound(screen.height() / 2.0), 750));
    edit->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    makeReadOnlyView(edit);
    // Shown literally, so that characters such as "<" in the file are not read as markup.
    edit->setPlainText(text);
    TextViewer viewer(edit, this);
    viewer.setWindowIcon(informationIcon());
    viewer.setWindowTitle(QFileInfo(path).fileName());
    viewer.exec();
}
