/*
 * Moves the tag writing options between memory and the settings store, and turns option values
 * into display texts. Each format's own class loads and saves its record under a subkey of the
 * group, while the written tag types are handled here as a comma-separated list of differences
 * from a table built once from the file types. Loading, saving and the check of a stored list all
 * measure against that table, so an entry it does not offer has no effect. The last two methods
 * serve a single write, marking replaced texts with their tag's name and filtering them by it
 * again.
 */
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/writtentagtypescheck.h"

#include "libcore/log/logmessage.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/texttable.h"
#include "libtagging/aiff/aiffstreamio.h"
#include "libtagging/asf/asfstreamio.h"
#include "libtagging/id3/id3v1tagio.h"
#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/model/filetype.h"
#include "libtagging/mp4/mp4streamio.h"
#include "libtagging/riff/riffstreamio.h"
#include "libtagging/xiph/flacstreamio.h"
#include "libtagging/xiph/opusstreamio.h"
#include "libtagging/xiph/speexstreamio.h"
#include "libtagging/xiph/vorbiscommenttagio.h"
#include "libtagging/xiph/vorbisstreamio.h"

#include <algorithm>
#include <iterator>

namespace {

// File type ids that may have default options.
constexpr int FirstFileType = 0;
// Inclusive end of the loop that builds the default table. A file type with a higher id would get
// no defaults, and its stored entries would be skipped on loading.
constexpr int LastFileType = 16;

// One "fileType:tagType:mode" entry; false when it is not three base-10 integers.
bool parseEntry(const QString &entry, int *fileType, int *tagType, int *mode)
{
    // Empty fields are kept by the split, so "3:1" fails on the count and "3::1" fails as a
    // number.
    const QStringList fields = entry.split(u':');
    if (fields.size() != 3)
        return false;
    // The targets are written before each conversion is checked, so after a false return they may
    // hold part of the entry; callers must test the result before using them.
    int *const targets[] = {fileType, tagType, mode};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        *targets[i] = fields.at(i).toInt(&ok, 10);
        if (!ok)
            return false;
    }
    return true;
}

bool isValidMode(int mode)
{
    return mode == TagTypeMode::Write || mode == TagTypeMode::Keep || mode == TagTypeMode::Remove;
}

// Uses the option value as an index into the text ids: with three ids, 0 to 2 give a text, while
// -1 and 3 give an empty string.
template<std::size_t N>
QString nameFromTable(const quint32 (&ids)[N], int value)
{
    return value >= 0 && std::size_t(value) < N ? textForId(ids[value]) : QString();
}

} // namespace

TaggingSettings::TaggingSettings()
    : writtenTagTypes(defaultWrittenTagTypes())
{
}

const TaggingSettings &TaggingSettings::defaults()
{
    static const TaggingSettings settings;
    return settings;
}

const TaggingSettings::TagTypeOptions &TaggingSettings::defaultWrittenTagTypes()
{
    // Built on the first call and shared by reference afterwards. File types without options get
    // no key, which is how loading recognises entries it has to skip.
    static const TagTypeOptions options = [] {
        TagTypeOptions result;
        for (int id = FirstFileType; id <= LastFileType; ++id) {
            const QList<TagTypeOption> list = FileType::defaultTagTypeOptions(id);
            if (!list.isEmpty())
                result.insert(id, list);
        }
        return result;
    }();
    return options;
}

TaggingSettings TaggingSettings::load(const QString &group)
{
    const QString prefix = group + u'/';
    TaggingSettings s;
    s.writtenTagTypes = loadWrittenTagTypes(prefix + QStringLiteral("writtenTagTypes"));
    s.multiArtistsInExtraField =
        SettingsStore::option<bool>(group, QStringLiteral("multiArtistsInExtraField"));
    s.updateTaggingDate = SettingsStore::option<bool>(group, QStringLiteral("updateTaggingDate"));
    s.updateWriteProtectedFiles =
        SettingsStore::option<bool>(group, QStringLiteral("updateWriteProtectedFiles"));
    s.aiff = AiffStreamIo::loadSettings(prefix + QStringLiteral("aiff"));
    s.asf = AsfStreamIo::loadSettings(prefix + QStringLiteral("asf"));
    s.flac = FlacStreamIo::loadSettings(prefix + QStringLiteral("flac"));
    s.mp4 = Mp4StreamIo::loadSettings(prefix + QStringLiteral("mp4"));
    s.riff = RiffStreamIo::loadSettings(prefix + QStringLiteral("riff"));
    s.opus = OpusStreamIo::loadSettings(prefix + QStringLiteral("opus"));
    s.speex = SpeexStreamIo::loadSettings(prefix + QStringLiteral("speex"));
    s.vorbis = VorbisStreamIo::loadSettings(prefix + QStringLiteral("vorbis"));
    s.id3v1 = Id3v1TagIo::loadSettings(prefix + QStringLiteral("id3v1"));
    s.id3v2 = Id3v2TagIo::loadSettings(prefix + QStringLiteral("id3v2"));
    s.vorbisComment = VorbisCommentTagIo::loadSettings(prefix + QStringLiteral("vorbisComment"));
    return s;
}

void TaggingSettings::save(const QString &group) const
{
    const QString prefix = group + u'/';
    // Has to come before the writes below, which would otherwise be deleted again. It also clears
    // differences from an earlier save that no longer apply.
    SettingsStore::removeChildren(group);
    saveWrittenTagTypes(writtenTagTypes, prefix + QStringLiteral("writtenTagTypes"));
    SettingsStore::setOption(group, QStringLiteral("multiArtistsInExtraField"), multiArtistsInExtraField);
    SettingsStore::setOption(group, QStringLiteral("updateTaggingDate"), updateTaggingDate);
    SettingsStore::setOption(group, QStringLiteral("updateWriteProtectedFiles"), updateWriteProtectedFiles);
    AiffStreamIo::saveSettings(aiff, prefix + QStringLiteral("aiff"));
    AsfStreamIo::saveSettings(asf, prefix + QStringLiteral("asf"));
    FlacStreamIo::saveSettings(flac, prefix + QStringLiteral("flac"));
    Mp4StreamIo::saveSettings(mp4, prefix + QStringLiteral("mp4"));
    RiffStreamIo::saveSettings(riff, prefix + QStringLiteral("riff"));
    OpusStreamIo::saveSettings(opus, prefix + QStringLiteral("opus"));
    SpeexStreamIo::saveSettings(speex, prefix + QStringLiteral("speex"));
    VorbisStreamIo::saveSettings(vorbis, prefix + QStringLiteral("vorbis"));
    Id3v1TagIo::saveSettings(id3v1, prefix + QStringLiteral("id3v1"));
    Id3v2TagIo::saveSettings(id3v2, prefix + QStringLiteral("id3v2"));
    VorbisCommentTagIo::saveSettings(vorbisComment, prefix + QStringLiteral("vorbisComment"));
}

TaggingSettings::TagTypeOptions TaggingSettings::loadWrittenTagTypes(const QString &key)
{
    // A copy of the shared table, since the stored modes are written into it.
    TagTypeOptions options = defaultWrittenTagTypes();
    const QString text = SettingsStore::value(key);
    if (text.isEmpty())
        return options;
    for (const QString &entry : text.split(u',')) {
        int fileType = 0;
        int tagType = 0;
        int mode = 0;
        // A mode the writers do not know would make them neither write, keep nor remove.
        if (!parseEntry(entry, &fileType, &tagType, &mode) || !isValidMode(mode))
            continue;
        // Entries can change the mode of an option in the defaults but never add a file type or
        // tag type. If two entries name the same pair, the later one wins.
        const auto list = options.find(fileType);
        if (list == options.end())
            continue;
        for (TagTypeOption &option : *list) {
            if (option.tagType == tagType)
                option.mode = mode;
        }
    }
    return options;
}

void TaggingSettings::saveWrittenTagTypes(const TagTypeOptions &options, const QString &key)
{
    const TagTypeOptions &defaultOptions = defaultWrittenTagTypes();
    QString text;
    for (auto it = options.cbegin(); it != options.cend(); ++it) {
        // Empty for a file type without defaults, so its options are not stored; loading would
        // skip them anyway.
        const QList<TagTypeOption> defaultList = defaultOptions.value(it.key());
        for (const TagTypeOption &option : it.value()) {
            for (const TagTypeOption &defaultOption : defaultList) {
                // Only a tag type the defaults also list, with another mode, gets past this: file
                // type 3, tag type 2 and mode 1 then become "3:2:1".
                if (defaultOption.tagType != option.tagType || defaultOption.mode == option.mode)
                    continue;
                if (!text.isEmpty())
                    text += u',';
                text += QStringLiteral("%1:%2:%3").arg(it.key()).arg(option.tagType).arg(option.mode);
            }
        }
    }
    // Removing the key matters when this is called on its own: differences stored earlier would
    // otherwise be applied again at the next load.
    if (text.isEmpty())
        SettingsStore::remove(key);
    else
        SettingsStore::setValue(key, text);
}

// Here for the parsing of entries that loading uses.
QString WrittenTagTypesCheck::check(const QString &key, const QString &value, LogMessage *warning)
{
    // A null result, here and below, means the value has nothing to drop, and the warning is left
    // untouched. Otherwise the result is the list without its unusable entries.
    if (value.isEmpty())
        return {};
    const TaggingSettings::TagTypeOptions &defaults = TaggingSettings::defaultWrittenTagTypes();
    QStringList kept;
    QStringList unusable;
    for (const QString &entry : value.split(u',')) {
        int fileType = 0;
        int tagType = 0;
        int mode = 0;
        const bool parsed = parseEntry(entry, &fileType, &tagType, &mode) && isValidMode(mode);
        // A failed parse can leave the file type at 0, which is itself a valid id, so the defaults
        // are consulted only after a successful one.
        const QList<TagTypeOption> offered = parsed ? defaults.value(fileType) : QList<TagTypeOption>();
        // Stricter than parsing alone: a well-formed entry for a tag type that its file type does
        // not offer is reported too, where loading passes over it silently.
        const bool usable =
            std::any_of(offered.cbegin(), offered.cend(),
                        [tagType](const TagTypeOption &option) { return option.tagType == tagType; });
        (usable ? kept : unusable).append(entry);
    }
    if (unusable.isEmpty())
        return {};
    // The quotes keep an empty entry visible in the message, such as the one a trailing comma
    // leaves.
    for (QString &entry : unusable)
        entry = u'"' + entry + u'"';
    *warning = LogMessage(UnusableEntriesTextId, Warning, {key, unusable.join(QStringLiteral(", "))});
    // Not null: nothing left reads as the defaults.
    return kept.isEmpty() ? QStringLiteral("") : kept.join(u',');
}

QString TaggingSettings::coverArtTypeName(int value)
{
    // 0 is the text "none", which other option lists share.
    static const quint32 ids[] = {402533892u, 1227918369u, 3345717218u};
    return nameFromTable(ids, value);
}

QString TaggingSettings::id3v2VersionName(int value)
{
    static const quint32 ids[] = {3857957446u, 880531248u, 4174824903u};
    // The versions start at 2, so 2 to 4 map to indexes 0 to 2; version 1 becomes -1 and gives an
    // empty text.
    return nameFromTable(ids, value - 2);
}

QString TaggingSettings::id3v2TextEncodingName(int value)
{
    static const quint32 ids[] = {909938478u,  4144604149u, 179315782u, 2896532143u,
                                  2502242373u, 3783645855u, 922483559u};
    return nameFromTable(ids, value);
}

QString TaggingSettings::id3v1TextEncodingName(int value)
{
    // The same texts as the ID3v2 values 0, 1 and 4.
    static const quint32 ids[] = {909938478u, 4144604149u, 2502242373u};
    // The numbering differs from ID3v2's: value 2 here has the text of value 4 there, so the two
    // settings' values cannot be exchanged.
    return nameFromTable(ids, value);
}

void TaggingSettings::reportReplacedTexts(const QString &tag, const QList<std::pair<QString, QString>> &texts) const
{
    // The list belongs to whoever set the pointer. Copies of the settings share it, so texts
    // reported through a copy arrive in the same list.
    if (!replacedTexts)
        return;
    const QString prefix = tag + QLatin1Char(':');
    for (const auto &[name, text] : texts)
        replacedTexts->append({prefix + name, text});
}

QList<QList<std::pair<QString, QString>>> TaggingSettings::earlierTextsOf(const QString &tag) const
{
    // The colon is part of the match, so asking for "APE" does not pick up names stored under a
    // longer tag name such as "APEv2:".
    const QString prefix = tag + QLatin1Char(':');
    QList<QList<std::pair<QString, QString>>> versions;
    for (const QList<std::pair<QString, QString>> &earlier : earlierTexts) {
        QList<std::pair<QString, QString>> texts;
        for (const auto &[name, text] : earlier) {
            if (name.startsWith(prefix))
                texts.append({name.mid(prefix.size()), text});
        }
        // Versions without a text of this tag are left out, so an index in the result need not
        // match one in earlierTexts; the order stays the same.
        if (!texts.isEmpty())
            versions.append(texts);
    }
    return versions;
}
