#pragma once

#include <QIcon>
#include <QUrl>

#include "libgui/dialogs/commondialog.h"

class QTextBrowser;

enum AboutTextId : quint32 {
    AboutTitleTextId = 1968462520u, // [application]
    AboutVersionTextId = 461287116u,
    AboutCreditsHeadingTextId = 2323359109u,
    AboutCreditsTextId = 3705728536u,
    AboutLicenceHeadingTextId = 1547481790u,
    AboutLicenceTextId = 4232648376u, // [link to the licence]
    AboutPrivacyHeadingTextId = 188008433u,
    AboutPrivacyTextId = 4168497514u, // [link to the privacy statement]
    AboutWarrantyHeadingTextId = 2358879460u,
    AboutWarrantyTextId = 2159371556u,
};

// The about box: name, version and web address, the credits, links to the licence and the
// privacy statement (opened inside the program) and a last paragraph.
class AboutDialog : public CommonDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    QSize sizeHint() const override;
    QTextBrowser *textBrowser() const { return m_browser; }

    static QString headingHtml(const QString &text);
    // The information icon of the about box and its command, made once per process.
    static QIcon informationIcon();
    // The about box's title, also the about command's text.
    static QString titleText();

private Q_SLOTS:
    void onAnchorClicked(const QUrl &url);

private:
    QString aboutHtml() const;

    QTextBrowser *m_browser = nullptr;
};
