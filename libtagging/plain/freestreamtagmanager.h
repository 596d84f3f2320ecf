#pragma once

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <utility>

class IoStream;
class ITagIo;
class TagInfo;

// The tags stacked at the two ends of a stream without container, with their exact
// positions, for one operation on one open stream. Changes the stream in place and keeps
// every record's offsets in step with the bytes. The records are children of the manager.
class FreeStreamTagManager : public QObject
{
public:
    enum FreeStreamTagManagerTextId : quint32 {
        UnknownReplacedTag = 687376744u, // "tag to replace is not in the stack (type %2): %1"
        UnknownRemovedTag = 1855659089u, // "tag to remove is not in the stack (type %2): %1"
        TagsOutOfOrder = 1709415986u,    // "stacked tags out of order (offset %3 after %2): %1"
    };

    // Given where a container begins (the end of the tags in front), the end it declares,
    // or -1 when it declares none.
    using ContainerEnd = std::function<qint64(qint64 containerStart)>;

    // Scans both ends; never fails because of a tag. With containerEnd, tags at the end are
    // only accepted at or after the container's declared end, so audio bytes that look like
    // a tag inside a container are never taken for one.
    explicit FreeStreamTagManager(IoStream *stream, QObject *parent = nullptr,
                                  const ContainerEnd &containerEnd = ContainerEnd());
    // What a scan keeps of the tags it finds. A scan that only places tags (checks, saves,
    // removals) leaves the bytes of an ID3v2 tag at the start, which may hold pictures, in
    // the stream: its record has no RawDataKey, and rewriteEnd reads them when it needs them.
    enum class Scan { WithBytes, Placement };
    FreeStreamTagManager(IoStream *stream, Scan scan, QObject *parent = nullptr,
                         const ContainerEnd &containerEnd = ContainerEnd());

    // A placement scan handed on to the next one of the same stream, which takes it while
    // the content stands as the scan found it: while the stream's edits go to an overlay,
    // whose state names the content exactly. Anywhere else the next one scans again.
    static void keepPlacement(std::unique_ptr<FreeStreamTagManager> manager);
    static std::unique_ptr<FreeStreamTagManager> placement(IoStream *stream);

    // Canonical orders: the start outermost first, the end with its last bytes last.
    static const QList<int> &frontTagOrder();
    static const QList<int> &backTagOrder();
    // The format of a tag type at the ends of a plain stream; null for any other type.
    static ITagIo *tagIo(int tagType);

    QList<TagInfo *> tags(int tagType, bool prepended) const;
    // Where the audio lies: from the end of the tags in front to the first tag at the end
    // (the stream's size without one). The start lies past the end when tags overlap.
    std::pair<qint64, qint64> audioRange() const;
    // Every tag found or placed: after the scan the start tags, then the end tags, each in
    // stream order; insertTag appends. The records stay the manager's.
    const QList<TagInfo *> &tagInfos() const { return m_tagInfos; }
    // A copy, to change the stack while walking it.
    QList<TagInfo *> allTags() const { return m_tagInfos; }

    // insertTag and replaceTag take the new record over.
    void insertTag(TagInfo *info);
    void replaceTag(TagInfo *oldInfo, TagInfo *newInfo);
    void removeTag(TagInfo *info);
    // Checks the layout and puts each end into its canonical order.
    void relayout();
    void rewriteEnd(const QList<int> &order, bool prepended);

private:
    void scan(const ContainerEnd &containerEnd, Scan kind);
    void adopt(TagInfo *info);

    IoStream *m_stream;
    QList<TagInfo *> m_tagInfos;
};
