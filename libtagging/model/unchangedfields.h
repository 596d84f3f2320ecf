#pragma once

#include <QHash>
#include <QList>
#include <QSet>

#include <memory>

class AudioStream;
class AudioTag;
class QObject;

// The fields a save leaves as the file's tags held them: the item types whose values in the
// combined tag are still those its stored tags merge into, with the values each stored tag
// held of them. A tag with room for one value of a type takes the first the combined tag
// shows, which may be another tag's: for a field nobody changed, it keeps its own instead.
// A number or date field holds one value in every tag, so no tag takes another's value of one
// nobody changed. Whoever saves a file's combined tag opens a Scope on its thread; the writers
// of tags of one value ask withStoredValuesFirst, every writer asks withHeldNumbers.
class UnchangedFields
{
public:
    // Of the stream's stored tags against its combined tag; nothing without either (a working
    // copy holds no stored tags: its original is asked).
    static UnchangedFields of(const AudioStream &stream);

    bool isEmpty() const { return m_stored.isEmpty(); }

    // The fields of the saves in this thread while it lives; the scope around it comes back
    // when it ends.
    class Scope
    {
    public:
        explicit Scope(UnchangedFields fields);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        friend class UnchangedFields;
        std::shared_ptr<const UnchangedFields> m_fields;
        Scope *m_outer;
    };
    // Whether a scope is open on this thread.
    static bool active();

    // The tag to write in the tag type: where a field of the item types is unchanged, the
    // values the stored tag of that type held come first (its other values keep their order,
    // none is added); the tag itself when nothing moves, else a copy owned by owner.
    static const AudioTag *withStoredValuesFirst(const AudioTag *tag, int tagType, const QList<int> &itemTypes,
                                                 QObject *owner);

    // The tag to write in the tag type, where a number, date or yes/no field nobody changed
    // holds one value in every tag: the values the stored tag of that type held of it; none
    // where it held none and a stored tag held a text kept beside the field instead ("A1",
    // "circa 1970"), which stays the field's; else the first value shown. Another tag's value
    // never joins one a tag held. The tag itself when nothing changes, else a copy owned by
    // owner.
    static const AudioTag *withHeldNumbers(const AudioTag *tag, int tagType, QObject *owner);

private:
    // Whether the stored tags were compared: a file of one tag has nothing to keep apart.
    bool m_compared = false;
    // The item types whose values are no longer those the stored tags merge into.
    QSet<int> m_changed;
    // By tag type: copies of the values the stored tag held of the unchanged fields.
    QHash<int, std::shared_ptr<const AudioTag>> m_stored;
    // By tag type: the fields the stored tag held a text of beside them (KeptFieldItem).
    QHash<int, QSet<int>> m_keptFields;
};
