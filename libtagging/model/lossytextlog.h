#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TextCodec;

// The texts a save writes in a text encoding that cannot hold them whole, as the writers
// find them where a setting chose the encoding: the characters the encoding lacks are
// dropped, so the save names each such text once when it went through. A save sets one up
// on its thread for its duration; without one, noting does nothing (a render that is no
// save's).
class LossyTextLog
{
public:
    enum LossyTextLogTextId : quint32 {
        // [display name, tag name, encoding name, text as set, text as written]
        TextNotHeldTextId =
            3359140712u, // "%1: the %2 tag's text encoding %3 cannot hold "%4", which was written as "%5""
    };

    LossyTextLog();
    ~LossyTextLog();
    LossyTextLog(const LossyTextLog &) = delete;
    LossyTextLog &operator=(const LossyTextLog &) = delete;

    // Notes each of the texts that the codec cannot hold, for the tag named.
    static void note(const QString &tagName, const TextCodec *codec, const QStringList &texts);
    // Forgets what was noted: a writer that failed wrote nothing.
    void clear();
    // One warning for each text noted, in the order first noted.
    void logWarnings(const QString &displayName) const;

private:
    struct Entry {
        QString tagName;
        const TextCodec *codec;
        QString text;
        bool operator==(const Entry &other) const = default;
    };
    LossyTextLog *m_outer;
    QList<Entry> m_entries;
};
