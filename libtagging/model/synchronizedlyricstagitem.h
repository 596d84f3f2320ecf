#pragma once

#include "libcore/locale/languageinfo.h"
#include "libtagging/model/synchronizedlyricsline.h"
#include "libtagging/model/tagitem.h"

// Lyrics or other text lines, each tied to a point in time.
class SynchronizedLyricsTagItem : public TagItem
{
public:
    static constexpr int Type = 102;
    static constexpr int MpegFrames = 1;
    static constexpr int Milliseconds = 2;

    explicit SynchronizedLyricsTagItem(QObject *parent = nullptr);
    SynchronizedLyricsTagItem(const LanguageInfo &language, const QString &description, int contentType,
                              const QList<SynchronizedLyricsLine> &lines, QObject *parent = nullptr);
    // For formats that keep no language.
    SynchronizedLyricsTagItem(const QString &description, int contentType,
                              const QList<SynchronizedLyricsLine> &lines, QObject *parent = nullptr);

    TagItem *clone(QObject *parent = nullptr) const override;
    // Description, content type, time unit and every line with its time; the language takes
    // no part.
    bool equals(const TagItem *other) const override;
    bool isEmpty() const override;
    bool isTextual() const override;
    // The lines' texts, one per line, without time stamps.
    QString toString(const QString &format = QString()) const override;
    int type() const override;

    LanguageInfo language;
    // The code the language was read under, where the format stores one ("cli", which the
    // language table lacks, or "ger" where the table's own is "deu"): written again while it
    // names the language the item holds.
    QString languageCode;
    QString description;
    int contentType = 1; // 1: lyrics
    // The unit of the times as ID3v2 stores it: 1 MPEG frames, 2 milliseconds. Kept as read,
    // so that a save does not turn one unit into another or into none.
    int timestampFormat = Milliseconds;
    QList<SynchronizedLyricsLine> lines;
};
