#pragma once

#include <QString>

#include "libgui/dialogs/commondialog.h"

enum LegalInfoTextId : quint32 {
    LegalInfoTitleTextId = 3701575573u,
    // Shared with the find-and-replace dialog's button ("close").
    LegalInfoCloseTextId = 814684667u,
};

// The section of the licence agreement that concerns artwork downloads, as formatted text
// 900 pixels wide, or as wide as a narrower screen leaves it.
class LegalInfoDialog : public CommonDialog
{
    Q_OBJECT
public:
    static constexpr int ArtworkSection = 6;

    explicit LegalInfoDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    QString html() const { return m_html; }

private:
    QString m_html;
};

// The two-letter code of the interface language; empty when the language table lacks it.
QString uiLanguageCode();
// The resource file of the pattern ("...-%1.txt") for the interface language; the English
// one when the language has no file of its own.
QString localizedResourcePath(const QString &pattern);
// The language code that localizedResourcePath() chose for the pattern.
QString localizedResourceCode(const QString &pattern);

// One numbered section of the agreement text as html: headings ("6." or "6.1 ...") start a
// section and are not shown, lines starting with '*' are list items, others paragraphs.
// Lines before the first heading are section 0.
QString legalSectionHtml(const QString &text, int section);
// The same read from the agreement of the interface language. Throws when it cannot be read.
QString legalTextHtml(int section);
