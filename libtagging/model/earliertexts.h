#pragma once

#include <functional>
#include <utility>

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QSharedData>
#include <QString>

// The texts a file's tags held between two of its saves that a later write gives back to the
// values an undo returns to (TaggingSettings::earlierTexts). A tag holds the spans between saves
// in which it was its file's tag: the tags an undo can reach are those the undo history holds,
// so a span's texts live as long as a tag that may be given back to them. A tag that was saved
// needs none of the spans before: the file holds its values as written.
class EarlierTexts
{
public:
    using Texts = QList<std::pair<QString, QString>>;
    // One span between two saves of a file. Its texts are filled in by the save that ends it
    // (the texts that save replaced), once; empty until then.
    class Span : public QSharedData
    {
    public:
        Texts texts;
    };
    using SpanPointer = QExplicitlySharedDataPointer<Span>;

    // The spans a tag holds at most: a tag that is given back again and again between saves
    // that write another keeps the newest.
    static constexpr qsizetype MaxSpans = 16;

    // Adds the span unless the newest already is it.
    void add(const SpanPointer &span);
    // Holds only the span.
    void resetTo(const SpanPointer &span);
    // The span `from` held is `to` instead, in a list of this thread's memory.
    void replace(const Span *from, const SpanPointer &to);
    // The texts of the spans held but `current`, newest first, empty ones left out.
    QList<Texts> texts(const Span *current) const;
    qsizetype spanCount() const { return m_spans.size(); }

    // The texts in memory of the calling thread, names, short texts and lists equal to those of
    // other files sharing theirs.
    static Texts interned(const Texts &texts);
    // The texts a later write can use of those a write replaced: those `keep` accepts and every
    // text of a name that held a blank value (which goes back beside the others), in order.
    static Texts formsAndBlanks(const Texts &texts, const std::function<bool(const QString &, const QString &)> &keep,
                                Qt::CaseSensitivity names = Qt::CaseSensitive);

private:
    QList<SpanPointer> m_spans;
};
