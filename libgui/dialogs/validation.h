#pragma once

#include <QList>
#include <QString>

#include "libcore/log/logmessage.h"

// One message of a page's validation: a log level (Info, Warning, Error or Question) and a
// text. The text is shown as it is, unless the message is marked as rich text (links to
// pages): only the program's own markup may be, never a text that holds a value.
struct ValidationMessage {
    ValidationMessage() = default;
    ValidationMessage(int level, const QString &text, bool isRichText = false)
        : level(level),
          text(text),
          isRichText(isRichText)
    {
    }

    int level = Info;
    QString text;
    bool isRichText = false;
};

// What validation found: the messages in the order they were produced, and whether the
// input may be accepted. Messages and validity are independent.
struct ValidationResult {
    QList<ValidationMessage> messages;
    bool valid = true;

    void append(const ValidationResult &other)
    {
        messages += other.messages;
        valid = valid && other.valid;
    }
};

// "<p><img/> text</p>" with the level's message icon; a plain text is escaped.
QString formatValidationMessage(const ValidationMessage &message);
