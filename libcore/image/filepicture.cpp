#include "libcore/image/filepicture.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "libcore/image/codedimage.h"
#include "libcore/io/filetree.h"
#include "libcore/io/paths.h"
#include "libcore/io/regularfile.h"
#include "libcore/io/wholefile.h"
#include "libcore/log/exception.h"
#include "libcore/util/byteview.h"
#include "libcore/util/checksum.h"

namespace {

struct Key {
    qint64 size;
    quint64 digest;
    bool operator==(const Key &other) const = default;
};

size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.size, key.digest);
}

Key keyOf(qint64 size, quint64 digest)
{
    return {size, digest};
}

QString cleanPath(const QString &path)
{
    return QDir::cleanPath(absolutePath(path));
}

// The bytes around a picture left unread that a later read checks, at most.
constexpr int WitnessBefore = 64;
constexpr int WitnessAfter = 16;
constexpr int MaxWitnessBytes = WitnessBefore + WitnessAfter;

struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

// Fills the pieces from the offset on; the count read (short at the file's end), or -errno.
qint64 readVector(int fd, iovec *pieces, int count, qint64 offset)
{
    qint64 done = 0;
    while (count > 0) {
        const ssize_t got = ::preadv(fd, pieces, count, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -qint64(errno);
        if (got == 0)
            break;
        done += got;
        // Past what was filled.
        size_t left = size_t(got);
        while (count > 0 && left >= pieces->iov_len) {
            left -= pieces->iov_len;
            ++pieces;
            --count;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<char *>(pieces->iov_base) + left;
            pieces->iov_len -= left;
        }
    }
    return done;
}

// Bytes of equal pictures are read once while they are used: the cache is keyed by what they
// are, not by the file they come from.
class ByteCache
{
public:
    QByteArray find(const Key &key)
    {
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return QByteArray();
        m_order.splice(m_order.end(), m_order, it->order);
        return it->bytes;
    }

    void insert(const Key &key, const QByteArray &bytes)
    {
        if (bytes.size() > m_limit || m_entries.contains(key))
            return;
        m_order.push_back(key);
        m_entries.insert(key, {bytes, std::prev(m_order.end())});
        m_held += bytes.size();
        shrinkTo(m_limit);
    }

    void shrinkTo(qint64 limit)
    {
        while (m_held > limit && !m_order.empty())
            remove(m_order.front());
    }

    template<typename Predicate>
    void removeIf(Predicate unused)
    {
        for (auto it = m_order.begin(); it != m_order.end();) {
            const Key key = *it++;
            if (unused(key))
                remove(key);
        }
    }

    qint64 limit() const { return m_limit; }
    void setLimit(qint64 limit)
    {
        m_limit = std::max<qint64>(0, limit);
        shrinkTo(m_limit);
    }
    qint64 held() const { return m_held; }

private:
    void remove(const Key &key)
    {
        const auto it = m_entries.find(key);
        m_held -= it->bytes.size();
        m_order.erase(it->order);
        m_entries.erase(it);
    }

    struct Entry {
        QByteArray bytes;
        std::list<Key>::iterator order;
    };
    QHash<Key, Entry> m_entries;
    std::list<Key> m_order; // least recently used first
    qint64 m_held = 0;
    qint64 m_limit = 64 * 1024 * 1024;
};

} // namespace

// Every picture in a file by the file's path, the number of pictures of each content, and the
// cache; one lock guards them and the pictures' changing fields. No file is read under it.
struct FilePictureRegistry {
    std::mutex mutex;
    // A node per picture, made and freed by the thread that adds and removes it: a list per
    // path grown by a save's writer for the pictures it read back would keep that thread's
    // memory for as long as the file is loaded.
    std::multimap<QString, FilePicture *> byPath;
    QHash<Key, int> live;
    ByteCache cache;
    FilePictures::Rereader rereader = nullptr;
    FilePictures::ChangeListener changeListener = nullptr;
    qsizetype count = 0;

    static FilePictureRegistry &instance()
    {
        static FilePictureRegistry registry;
        return registry;
    }

    void add(FilePicture *picture) { byPath.emplace(picture->m_path, picture); }

    void remove(FilePicture *picture)
    {
        const auto [first, last] = byPath.equal_range(picture->m_path);
        for (auto it = first; it != last; ++it) {
            if (it->second == picture) {
                byPath.erase(it);
                return;
            }
        }
    }

    // The pictures under a path: the file's, or those of the files in a folder.
    template<typename Visit>
    void forEachUnder(const QString &path, Visit visit)
    {
        for (auto it = byPath.lower_bound(path); it != byPath.end() && it->first.startsWith(path);) {
            const auto current = it++;
            if (current->first.size() == path.size() || current->first.at(path.size()) == u'/')
                visit(current);
        }
    }

    void move(const QString &source, const QString &target)
    {
        {
            std::lock_guard lock(mutex);
            std::vector<FilePicture *> movedPictures;
            forEachUnder(source, [&](auto it) {
                FilePicture *picture = it->second;
                picture->m_path = target + it->first.mid(source.size());
                movedPictures.push_back(picture);
                byPath.erase(it);
            });
            for (FilePicture *picture : movedPictures)
                add(picture);
        }
        // A rename changes the change time of what it renames.
        renewChangeTimes(target);
    }

    void renewChangeTimes(const QString &path)
    {
        std::vector<std::pair<QString, std::weak_ptr<const FilePicture>>> unread;
        {
            std::lock_guard lock(mutex);
            forEachUnder(path, [&](auto it) {
                if (!it->second->m_digest && !it->second->m_lost)
                    unread.emplace_back(it->first, it->second->weak_from_this());
            });
        }
        // The files are looked at without the lock, each once.
        QHash<QString, std::optional<FileState>> states;
        for (const auto &[file, picture] : unread) {
            if (!states.contains(file))
                states.insert(file, fileState(file));
        }
        std::lock_guard lock(mutex);
        for (const auto &[file, weak] : unread) {
            const std::shared_ptr<const FilePicture> picture = weak.lock();
            const std::optional<FileState> &state = states[file];
            if (!picture || !state || picture->m_path != file)
                continue;
            FilePicture::Witness &witness = const_cast<FilePicture *>(picture.get())->m_witness;
            if (state->size == witness.fileSize && state->modifiedNs == witness.modifiedNs)
                witness.changedNs = state->changedNs;
        }
    }

    void noteWholeFile(FilePicture *picture, const FileState &state)
    {
        std::lock_guard lock(mutex);
        picture->m_wholeFile = state;
    }

    std::shared_ptr<FilePicture> wholeFile(const QString &path, const FileState &state)
    {
        std::lock_guard lock(mutex);
        const auto [first, last] = byPath.equal_range(path);
        for (auto it = first; it != last; ++it) {
            FilePicture *picture = it->second;
            if (picture->m_wholeFile == state && picture->m_offset == 0
                && picture->m_kind == FilePicture::Kind::Range) {
                if (auto known = picture->weak_from_this().lock())
                    return known;
            }
        }
        return nullptr;
    }

    void keepUnder(const QString &path)
    {
        std::vector<std::shared_ptr<const FilePicture>> pictures;
        {
            std::lock_guard lock(mutex);
            forEachUnder(path, [&](auto it) {
                if (auto shared = it->second->weak_from_this().lock())
                    pictures.push_back(std::move(shared));
            });
        }
        for (const auto &picture : pictures) {
            try {
                picture->hold();
            } catch (const Exception &) {
                continue; // lost already
            }
            std::lock_guard lock(mutex);
            keep(const_cast<FilePicture *>(picture.get()));
        }
    }

    // Held for good: the file no longer holds the bytes, so the picture leaves it.
    void keep(FilePicture *picture)
    {
        if (picture->m_kept)
            return;
        remove(picture);
        picture->m_kept = true;
        // Equal pictures kept by several files take the memory once.
        CodedImage::shareData(picture->m_held);
    }
};

FilePicture::FilePicture(const QString &path, Kind kind, qint64 offset, const Properties &properties)
    : m_properties(properties),
      m_path(path),
      m_offset(offset),
      m_kind(kind)
{
}

FilePicture::FilePicture(const QString &path, qint64 offset, const Properties &properties,
                         const Witness &witness)
    : m_properties(properties),
      m_witness(witness),
      m_path(path),
      m_offset(offset),
      m_kind(Kind::Range)
{
}

FilePicture::~FilePicture()
{
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    std::lock_guard lock(registry.mutex);
    if (!m_kept)
        registry.remove(this);
    --registry.count;
    if (!m_digest)
        return;
    const Key key = keyOf(size(), *m_digest);
    if (auto it = registry.live.find(key); it != registry.live.end() && --*it <= 0)
        registry.live.erase(it);
}

std::shared_ptr<FilePicture> FilePicture::create(const QString &path, Kind kind, qint64 offset,
                                                 const Properties &properties, const QByteArray &held)
{
    auto picture = std::make_shared<FilePicture>(path, kind, offset, properties);
    picture->m_digest = properties.digest;
    if (!held.isNull()) {
        picture->m_held = held;
        picture->m_holds = 1;
    }
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    std::lock_guard lock(registry.mutex);
    registry.add(picture.get());
    ++registry.live[keyOf(properties.size, properties.digest)];
    ++registry.count;
    return picture;
}

std::shared_ptr<FilePicture> FilePicture::createUnread(const QString &path, qint64 offset,
                                                       const Properties &properties, const Witness &witness)
{
    auto picture = std::make_shared<FilePicture>(path, offset, properties, witness);
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    std::lock_guard lock(registry.mutex);
    registry.add(picture.get());
    ++registry.count;
    return picture;
}

FilePicture::Properties FilePicture::propertiesOf(const CodedImage &image)
{
    Properties properties;
    properties.size = image.size();
    properties.digest = image.digest();
    properties.headDigest = image.headDigest();
    properties.width = image.width;
    properties.height = image.height;
    properties.format = image.format;
    properties.quality = image.quality;
    return properties;
}

QString FilePicture::path() const
{
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    std::lock_guard lock(registry.mutex);
    return m_path;
}

bool FilePicture::isHeld() const
{
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    std::lock_guard lock(registry.mutex);
    return !m_held.isNull();
}

std::optional<quint64> FilePicture::knownDigest() const
{
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    std::lock_guard lock(registry.mutex);
    return m_digest;
}

quint64 FilePicture::digest() const
{
    if (const std::optional<quint64> known = knownDigest())
        return *known;
    bytes();
    return *knownDigest();
}

std::optional<quint64> FilePicture::digestIfReadable() const
{
    {
        FilePictureRegistry &registry = FilePictureRegistry::instance();
        std::lock_guard lock(registry.mutex);
        if (m_digest || m_lost)
            return m_digest;
    }
    try {
        bytes();
    } catch (const Exception &) {
        return std::nullopt;
    }
    return knownDigest();
}

void FilePicture::noteDigest(const QByteArray &bytes, const std::optional<quint64> &made) const
{
    // Under the registry's lock.
    if (m_digest)
        return;
    m_digest = made ? *made : fastDigest(bytes);
    ++FilePictureRegistry::instance().live[keyOf(size(), *m_digest)];
}

std::optional<quint64> FilePicture::digestBeforeNoting(const QByteArray &bytes, const std::optional<quint64> &known)
{
    // Made outside the registry's lock, which the other writer threads wait for meanwhile.
    return known ? std::nullopt : std::optional<quint64>(fastDigest(bytes));
}

QByteArray FilePicture::bytes() const
{
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    QString path;
    Kind kind;
    qint64 offset;
    std::optional<quint64> digest;
    Witness witness;
    {
        std::lock_guard lock(registry.mutex);
        if (!m_held.isNull())
            return m_held;
        if (m_digest) {
            if (QByteArray cached = registry.cache.find(keyOf(size(), *m_digest)); !cached.isNull())
                return cached;
        }
        path = m_path;
        kind = m_kind;
        offset = m_offset;
        digest = m_digest;
        witness = m_witness;
    }
    const QByteArray bytes = read(path, kind, offset, digest, witness);
    const std::optional<quint64> made = digestBeforeNoting(bytes, digest);
    std::lock_guard lock(registry.mutex);
    noteDigest(bytes, made);
    registry.cache.insert(keyOf(size(), *m_digest), bytes);
    return bytes;
}

QByteArray FilePicture::read(const QString &path, Kind kind, qint64 offset,
                             const std::optional<quint64> &digest, const Witness &witness) const
{
    const qint64 size = m_properties.size;
    QByteArray bytes;
    if (kind == Kind::Reread) {
        FilePictures::Rereader rereader = nullptr;
        {
            FilePictureRegistry &registry = FilePictureRegistry::instance();
            std::lock_guard lock(registry.mutex);
            rereader = registry.rereader;
        }
        // A picture found by reading the tags again is one whose bytes were read.
        if (!rereader || !digest)
            throw Exception(FilePictureChangedTextId, {QDir::toNativeSeparators(path)});
        bytes = rereader(path, size, *digest);
    } else {
        int openError = 0;
        const int fd = openRegularFile(path, O_RDONLY, &openError);
        if (fd < 0) {
            // Something else than the file read before stands there now.
            if (openError == ENOENT || openError == ENOTDIR || openError == NotRegularFileError) {
                if (!digest)
                    lost(path);
                throw Exception(FilePictureChangedTextId, {QDir::toNativeSeparators(path)});
            }
            throw Exception(FilePictureUnreadableTextId,
                            {QDir::toNativeSeparators(path), openFailureText(openError)});
        }
        const FileCloser closer{fd};
        if (!digest)
            return readUnread(fd, path, offset, witness);
        // Sizes come from the file read before: a file cut since gives a short read, not a
        // large allocation; the size itself was bounded by that file.
        bytes = QByteArray(size, Qt::Uninitialized);
        iovec piece{bytes.data(), size_t(size)};
        const qint64 done = readVector(fd, &piece, 1, offset);
        if (done < 0)
            throw Exception(FilePictureUnreadableTextId,
                            {QDir::toNativeSeparators(path), qt_error_string(-int(done))});
        if (done != size)
            throw Exception(FilePictureChangedTextId, {QDir::toNativeSeparators(path)});
    }
    if (bytes.size() != size || fastDigest(bytes) != *digest)
        throw Exception(FilePictureChangedTextId, {QDir::toNativeSeparators(path)});
    return bytes;
}

QByteArray FilePicture::readUnread(int fd, const QString &path, qint64 offset, const Witness &witness) const
{
    const qint64 size = m_properties.size;
    // The file must be the one the picture's reader read: as long, written last at the same
    // time, and with the same bytes around the picture and at its start.
    const std::optional<FileState> state = fileStateOf(fd);
    if (!state)
        throw Exception(FilePictureUnreadableTextId,
                        {QDir::toNativeSeparators(path), qt_error_string(errno)});
    const auto changed = [&] {
        lost(path);
        return Exception(FilePictureChangedTextId, {QDir::toNativeSeparators(path)});
    };
    if (!stateMatches(*state, offset, witness))
        throw changed();
    QByteArray bytes(size, Qt::Uninitialized);
    char around[MaxWitnessBytes];
    iovec pieces[3] = {{around, size_t(witness.before)},
                       {bytes.data(), size_t(size)},
                       {around + witness.before, size_t(witness.after)}};
    const qint64 done = readVector(fd, pieces, 3, offset - witness.before);
    if (done < 0)
        throw Exception(FilePictureUnreadableTextId,
                        {QDir::toNativeSeparators(path), qt_error_string(-int(done))});
    if (done != witness.before + size + witness.after || !readAsLeft(around, bytes, witness))
        throw changed();
    return bytes;
}

QByteArray FilePicture::readOpened(const Opened &opened, qint64 offset, const std::optional<quint64> &digest,
                                   const Witness &witness) const
{
    const qint64 size = m_properties.size;
    IoStream *stream = opened.stream;
    const QString &path = opened.path;
    const auto changed = [&] {
        if (!digest)
            lost(path);
        return Exception(FilePictureChangedTextId, {QDir::toNativeSeparators(path)});
    };
    // The same checks as a read of the file, on the bytes of the file the save opened.
    if (digest ? offset < 0 || size > stream->size() - offset : !stateMatches(*opened.state, offset, witness))
        throw changed();
    QByteArray bytes;
    char around[MaxWitnessBytes];
    try {
        if (!digest)
            stream->readAt(offset - witness.before, around, witness.before);
        // Shares the bytes where the stream holds the file whole.
        bytes = stream->readBytesAt(offset, size);
        if (!digest)
            stream->readAt(offset + size, around + witness.before, witness.after);
    } catch (const Exception &e) {
        throw Exception(FilePictureUnreadableTextId, {QDir::toNativeSeparators(path), e.message()});
    }
    if (digest ? fastDigest(bytes) != *digest : !readAsLeft(around, bytes, witness))
        throw changed();
    return bytes;
}

bool FilePicture::stateMatches(const FileState &state, qint64 offset, const Witness &witness) const
{
    return state.size == witness.fileSize && state.modifiedNs == witness.modifiedNs
        && state.changedNs == witness.changedNs && offset >= witness.before
        && offset + m_properties.size + witness.after <= state.size;
}

bool FilePicture::readAsLeft(const char *around, QByteArrayView bytes, const Witness &witness) const
{
    const QByteArrayView head = bytes.first(std::min<qint64>(bytes.size(), CodedImage::HeadSize));
    return bytes.size() == m_properties.size
        && fastDigest(around, witness.before + witness.after) == witness.aroundDigest
        && fastDigest(head) == m_properties.headDigest;
}

void FilePicture::lost(const QString &path) const
{
    FilePictures::ChangeListener listener = nullptr;
    {
        FilePictureRegistry &registry = FilePictureRegistry::instance();
        std::lock_guard lock(registry.mutex);
        if (m_lost)
            return;
        m_lost = true;
        listener = registry.changeListener;
    }
    if (listener)
        listener(path);
}

void FilePicture::hold() const
{
    holdFrom(nullptr);
}

void FilePicture::holdFrom(const Opened *opened) const
{
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    QByteArray bytes;
    QString path;
    Kind kind;
    qint64 offset;
    std::optional<quint64> digest;
    Witness witness;
    {
        std::lock_guard lock(registry.mutex);
        if (!m_held.isNull()) {
            ++m_holds;
            return;
        }
        if (m_digest)
            bytes = registry.cache.find(keyOf(size(), *m_digest));
        path = m_path;
        kind = m_kind;
        offset = m_offset;
        digest = m_digest;
        witness = m_witness;
    }
    // Held for a save, which takes every picture of its files in turn: they do not go into the
    // cache, which would keep the last of them instead of those shown.
    if (bytes.isNull()) {
        // A picture left unread is checked against the open file's state, which must be known.
        bytes = opened && kind == Kind::Range && path == opened->path && (digest || opened->state)
            ? readOpened(*opened, offset, digest, witness)
            : read(path, kind, offset, digest, witness);
    }
    const std::optional<quint64> made = digestBeforeNoting(bytes, digest);
    std::lock_guard lock(registry.mutex);
    noteDigest(bytes, made);
    if (m_held.isNull())
        m_held = bytes;
    ++m_holds;
}

void FilePicture::release() const
{
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    std::lock_guard lock(registry.mutex);
    if (m_holds > 0)
        --m_holds;
    if (m_holds == 0 && !m_kept)
        m_held = QByteArray();
}

void FilePictures::moved(const QString &from, const QString &to)
{
    const QString source = cleanPath(from);
    const QString target = cleanPath(to);
    if (source != target)
        FilePictureRegistry::instance().move(source, target);
}

void FilePictures::keepBytes(const QString &path)
{
    FilePictureRegistry::instance().keepUnder(cleanPath(path));
}

void FilePictures::statusChanged(const QString &path)
{
    FilePictureRegistry::instance().renewChangeTimes(cleanPath(path));
}

CodedImage FilePictures::wholeFile(const QString &path, const CodedImage &image,
                                   const std::optional<FileState> &state)
{
    if (image.isEmpty() || image.filePicture())
        return image;
    auto picture =
        FilePicture::create(cleanPath(path), FilePicture::Kind::Range, 0, FilePicture::propertiesOf(image));
    if (state && state->size == image.size())
        FilePictureRegistry::instance().noteWholeFile(picture.get(), *state);
    return CodedImage(std::move(picture));
}

CodedImage FilePictures::knownWholeFile(const QString &path, const FileState &state)
{
    std::shared_ptr<FilePicture> known = FilePictureRegistry::instance().wholeFile(cleanPath(path), state);
    return known ? CodedImage(std::move(known)) : CodedImage();
}

void writePictureFile(const QString &path, const QByteArray &bytes, const QString &modeSource)
{
    FilePictureRewrite rewrite(path);
    writeFile(path, bytes, modeSource);
    rewrite.addWholeFile(bytes);
    rewrite.finish();
}

qint64 FilePictures::cacheLimit()
{
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    std::lock_guard lock(registry.mutex);
    return registry.cache.limit();
}

void FilePictures::setCacheLimit(qint64 bytes)
{
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    std::lock_guard lock(registry.mutex);
    registry.cache.setLimit(bytes);
}

qint64 FilePictures::cachedBytes()
{
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    std::lock_guard lock(registry.mutex);
    return registry.cache.held();
}

void FilePictures::trimCache(bool everything)
{
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    std::lock_guard lock(registry.mutex);
    if (everything)
        registry.cache.shrinkTo(0);
    else
        registry.cache.removeIf([&](const Key &key) { return !registry.live.contains(key); });
}

qsizetype FilePictures::count()
{
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    std::lock_guard lock(registry.mutex);
    return registry.count;
}

void FilePictures::setChangeListener(ChangeListener listener)
{
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    std::lock_guard lock(registry.mutex);
    registry.changeListener = listener;
}

void FilePictures::setRereader(Rereader reader)
{
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    std::lock_guard lock(registry.mutex);
    registry.rereader = reader;
}

namespace {
[[maybe_unused]] const bool pathListenersSet = [] {
    setPathListeners(&FilePictures::moved, &FilePictures::keepBytes);
    return true;
}();
} // namespace

// --- a save writing over a file

FilePictureRewrite::FilePictureRewrite(const QString &path, IoStream *opened)
    : m_path(cleanPath(path))
{
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    {
        std::lock_guard lock(registry.mutex);
        const auto [first, last] = registry.byPath.equal_range(m_path);
        for (auto it = first; it != last; ++it) {
            if (auto shared = it->second->weak_from_this().lock())
                m_old.push_back(std::move(shared));
        }
    }
    // The stream is left where the reads of the pictures left it.
    std::optional<FilePicture::Opened> file;
    if (opened && !m_old.empty() && opened->name() == m_path)
        file = FilePicture::Opened{opened, m_path, opened->openFileState()};
    // A picture that cannot be read now was lost before; it stays as it is.
    std::erase_if(m_old, [&](const std::shared_ptr<FilePicture> &picture) {
        try {
            picture->holdFrom(file ? &*file : nullptr);
            return false;
        } catch (const Exception &) {
            return true;
        }
    });
}

FilePictureRewrite::~FilePictureRewrite()
{
    if (m_finished)
        return;
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    {
        // The new content is not in place: what was read of it is no picture of the file.
        std::lock_guard lock(registry.mutex);
        for (const auto &picture : m_new)
            registry.keep(picture.get());
    }
    for (const auto &picture : m_old)
        picture->release();
}

void FilePictureRewrite::addNew(const std::shared_ptr<FilePicture> &picture)
{
    m_new.push_back(picture);
}

std::shared_ptr<FilePicture> FilePictureRewrite::newPicture(qint64 size, quint64 digest) const
{
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    std::lock_guard lock(registry.mutex);
    for (const auto *pictures : {&m_new, &m_staying}) {
        for (const auto &picture : *pictures) {
            if (!picture->m_kept && picture->size() == size && picture->m_digest == digest)
                return picture;
        }
    }
    return nullptr;
}

void FilePictureRewrite::addWholeFile(const QByteArray &bytes)
{
    if (m_old.empty())
        return;
    FilePicture::Properties properties;
    properties.size = bytes.size();
    properties.digest = fastDigest(bytes);
    properties.headDigest = bytes.size() <= CodedImage::HeadSize
        ? properties.digest
        : fastDigest(QByteArrayView(bytes).first(CodedImage::HeadSize));
    m_new.push_back(FilePicture::create(m_path, FilePicture::Kind::Range, 0, properties, bytes));
}

std::optional<std::pair<quint64, quint64>> FilePictureRewrite::heldDigests(const QByteArray &bytes) const
{
    // Arrays share their bytes: one that shares the allocation of a held picture at the same
    // place and length holds those bytes, unchanged since an array changes only alone.
    const void *buffer = const_cast<QByteArray &>(bytes).data_ptr().d;
    if (!buffer || bytes.isEmpty())
        return std::nullopt;
    // Bytes equal to a held picture's have its digests: the new content read back from another
    // array than the one held (the file's edits hold it apart) is compared, which costs a
    // fraction of digesting it.
    std::vector<std::pair<QByteArray, std::pair<quint64, quint64>>> sameSize;
    {
        FilePictureRegistry &registry = FilePictureRegistry::instance();
        std::lock_guard lock(registry.mutex);
        for (const auto &picture : m_old) {
            const QByteArray &held = picture->m_held;
            if (!picture->m_digest || held.size() != bytes.size())
                continue;
            const std::pair digests(*picture->m_digest, picture->m_properties.headDigest);
            if (const_cast<QByteArray &>(held).data_ptr().d == buffer && held.constData() == bytes.constData())
                return digests;
            sameSize.emplace_back(held, digests);
        }
    }
    for (const auto &[held, digests] : sameSize) {
        if (held == bytes)
            return digests;
    }
    return std::nullopt;
}

std::shared_ptr<FilePicture> FilePictureRewrite::staying(qint64 offset, qint64 size, quint64 digest)
{
    std::shared_ptr<FilePicture> picture;
    {
        FilePictureRegistry &registry = FilePictureRegistry::instance();
        std::lock_guard lock(registry.mutex);
        // Held: their digests are known.
        const auto found = std::find_if(m_old.begin(), m_old.end(), [&](const std::shared_ptr<FilePicture> &old) {
            return !old->m_kept && old->m_kind == FilePicture::Kind::Range && old->m_path == m_path
                && old->m_offset == offset && old->size() == size && old->m_digest == digest;
        });
        if (found == m_old.end())
            return nullptr;
        picture = std::move(*found);
        m_old.erase(found);
        m_staying.push_back(picture);
    }
    // Read from the file again when asked for, checked against its digest.
    picture->release();
    return picture;
}

void FilePictureRewrite::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    FilePictureRegistry &registry = FilePictureRegistry::instance();
    {
        std::lock_guard lock(registry.mutex);
        QHash<Key, const FilePicture *> found;
        for (const auto &picture : m_new) {
            if (!picture->m_kept && picture->m_digest)
                found.insert(keyOf(picture->size(), *picture->m_digest), picture.get());
        }
        for (const auto &old : m_old) {
            if (old->m_kept)
                continue;
            // Held: its digest is known.
            const FilePicture *now =
                old->m_digest ? found.value(keyOf(old->size(), *old->m_digest)) : nullptr;
            if (!now) {
                registry.keep(old.get());
                continue;
            }
            if (old->m_path != now->m_path) {
                registry.remove(old.get());
                old->m_path = now->m_path;
                registry.add(old.get());
            }
            old->m_kind = now->m_kind;
            old->m_offset = now->m_offset;
        }
    }
    for (const auto &picture : m_old)
        picture->release();
    for (const auto &picture : m_new)
        picture->release();
}

// --- capturing the pictures of a read

namespace {
thread_local bool captureSuspended = false;
thread_local FilePictureCapture *innermostCapture = nullptr;
// A picture's place is checked at both ends against the file before it is trusted: bytes
// changed in place after their read (an unsynchronised tag) would put it elsewhere.
constexpr qint64 CheckedEnd = 64;
} // namespace

FilePictureCapture::FilePictureCapture(IoStream *stream, FilePictureRewrite *rewrite)
    : m_stream(stream),
      m_rewrite(rewrite),
      m_path(stream->name()),
      m_outerCapture(std::exchange(innermostCapture, this))
{
}

FilePictureCapture::~FilePictureCapture()
{
    innermostCapture = m_outerCapture;
}

FilePictureCapture *FilePictureCapture::active()
{
    return captureSuspended ? nullptr : innermostCapture;
}

void FilePictureCapture::noteRead(const IoStream *stream, const QByteArray &bytes, qint64 at)
{
    if (stream != m_stream || captureSuspended)
        return;
    m_reads.push_back({const_cast<QByteArray &>(bytes).data_ptr().d, bytes.constData(), bytes.size(), at});
}

CodedImage FilePictureCapture::reference(const CodedImage &image)
{
    if (image.isEmpty() || image.filePicture() || captureSuspended)
        return image;
    const QByteArray bytes = image.bytes();
    if (const auto made = m_made.constFind(bytes.constData());
        made != m_made.cend() && (*made)->size() == bytes.size())
        return CodedImage(*made);

    FilePicture::Kind kind = FilePicture::Kind::Reread;
    qint64 offset = 0;
    const void *buffer = const_cast<QByteArray &>(bytes).data_ptr().d;
    if (buffer) {
        // The latest read of that buffer: one freed and another made in its place are both here.
        for (auto it = m_reads.crbegin(); it != m_reads.crend(); ++it) {
            if (it->buffer != buffer)
                continue;
            const qint64 start = bytes.constData() - it->begin;
            if (start >= 0 && start + bytes.size() <= it->size) {
                const qint64 at = it->at + start;
                const qint64 end = std::min<qint64>(CheckedEnd, bytes.size());
                if (m_stream->holdsAt(at, bytes.constData(), end)
                    && m_stream->holdsAt(at + bytes.size() - end, bytes.constData() + bytes.size() - end,
                                         end)) {
                    kind = FilePicture::Kind::Range;
                    offset = at;
                }
            }
            break;
        }
    }
    const FilePicture::Properties properties = FilePicture::propertiesOf(image);
    // A picture the save held that stays where it lay, in the file now and whatever becomes of
    // the save, is the same picture: it holds no bytes until the save is settled.
    if (m_rewrite && kind == FilePicture::Kind::Range && m_stream->keepsFileBytesAt(offset, bytes.size())) {
        if (std::shared_ptr<FilePicture> staying = m_rewrite->staying(offset, properties.size, properties.digest)) {
            m_made.insert(bytes.constData(), staying);
            return CodedImage(std::move(staying));
        }
    }
    // The new content of a file being saved is not in place yet: its pictures hold their bytes.
    auto picture = FilePicture::create(m_path, kind, offset, properties, m_rewrite ? bytes : QByteArray());
    if (m_rewrite)
        m_rewrite->addNew(picture);
    m_made.insert(bytes.constData(), picture);
    return CodedImage(picture);
}

FilePictureCapture *FilePictureCapture::unreadFrom(const IoStream *stream, qint64 size)
{
    FilePictureCapture *capture = active();
    // The pictures read back by a save are held until its new content is in place.
    return capture && !capture->m_rewrite && capture->m_stream == stream
            && size >= IoStreamReadObserver::MinimumSize
        ? capture
        : nullptr;
}

bool FilePictureCapture::readsBack(const IoStream *stream)
{
    const FilePictureCapture *capture = active();
    return capture && capture->m_rewrite && capture->m_stream == stream;
}

std::optional<std::pair<quint64, quint64>> FilePictureCapture::heldDigests(const QByteArray &bytes)
{
    const FilePictureCapture *capture = active();
    return capture && capture->m_rewrite ? capture->m_rewrite->heldDigests(bytes) : std::nullopt;
}

void FilePictureCapture::noteFileState(const FileState &state)
{
    m_state = state;
    m_stateNoted = true;
}

CodedImage FilePictureCapture::pictureAt(qint64 offset, qint64 size, QByteArrayView head,
                                         QByteArrayView before)
{
    if (!m_stateNoted) {
        // Looked at by its path: a file put in its place since is taken as changed later.
        m_state = fileState(m_path);
        m_stateNoted = true;
    }
    const qint64 end = offset + size;
    if (!m_state || offset < 0 || size <= 0 || end > m_state->size || end > m_stream->size())
        return CodedImage();
    const qint64 back = m_stream->pos();
    const std::optional<CodedImage::HeadProperties> shown = CodedImage::propertiesOfHead(head, size);
    if (!shown) {
        // The image reader must see all of it: its bytes are read, and it lies where they are.
        const CodedImage image(m_stream->readBytesAt(offset, size));
        m_stream->seek(back);
        return image.isEmpty() ? image
                               : CodedImage(FilePicture::create(m_path, FilePicture::Kind::Range, offset,
                                                                FilePicture::propertiesOf(image)));
    }
    FilePicture::Witness witness;
    witness.fileSize = m_state->size;
    witness.modifiedNs = m_state->modifiedNs;
    witness.changedNs = m_state->changedNs;
    witness.before = int(std::min<qsizetype>(before.size(), WitnessBefore));
    witness.after = int(std::min<qint64>(m_stream->size() - end, WitnessAfter));
    char around[MaxWitnessBytes];
    std::memcpy(around, before.data() + before.size() - witness.before, size_t(witness.before));
    if (witness.after > 0) {
        // The reader goes on there: the read serves it too.
        m_stream->readAt(end, around + witness.before, witness.after);
        m_stream->seek(back);
    }
    witness.aroundDigest = fastDigest(around, witness.before + witness.after);
    FilePicture::Properties properties;
    properties.size = size;
    properties.headDigest = shown->headDigest;
    properties.width = shown->width;
    properties.height = shown->height;
    properties.format = shown->format;
    return CodedImage(FilePicture::createUnread(m_path, offset, properties, witness));
}

FilePictureCapture::Suspension::Suspension()
    : m_outer(std::exchange(captureSuspended, true))
{
}

FilePictureCapture::Suspension::~Suspension()
{
    captureSuspended = m_outer;
}

bool FilePictureCapture::suspended()
{
    return captureSuspended;
}
