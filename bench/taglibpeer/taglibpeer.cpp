/*
 * Does one file's worth of TagLib work per call: parse and judge, parse and print, or change one
 * field and save. Each call opens its own FileRef, which closes the file on return, so calls share
 * no state and may come in any order.
 */
#include "bench/taglibpeer/taglibpeer.h"

#include <QFile>

#include <fileref.h>
#include <tpropertymap.h>

namespace {
TagLib::String toTagLib(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return TagLib::String(utf8.constData(), TagLib::String::UTF8);
}
} // namespace

bool TagLibPeer::read(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::FileRef file(name.constData(), true, TagLib::AudioProperties::Average);
    if (file.isNull())
        return false;
    // Touch what a tagger shows, so that nothing is left unread.
    const TagLib::PropertyMap properties = file.file()->properties();
    // Three fields with a known length and bitrate give 5. At 0 the file still counts as read if
    // TagLib has a tag object for it.
    unsigned int values = properties.size();
    if (const TagLib::AudioProperties *audio = file.audioProperties())
        values += unsigned(audio->lengthInMilliseconds() > 0) + unsigned(audio->bitrate() > 0);
    return values > 0 || file.tag() != nullptr;
}

QByteArray TagLibPeer::readLine(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::FileRef file(name.constData(), true, TagLib::AudioProperties::Average);
    if (file.isNull())
        return {};
    QByteArray line = name;
    const TagLib::PropertyMap properties = file.file()->properties();
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        line += '\t';
        line += it->first.to8Bit(true).c_str();
        line += '=';
        // Several values of a field share one entry: artists A and B come out as ARTIST=A;B.
        line += it->second.toString(";").to8Bit(true).c_str();
    }
    if (const TagLib::AudioProperties *audio = file.audioProperties())
        line += '\t' + QByteArray::number(audio->lengthInMilliseconds()) + '\t'
            + QByteArray::number(audio->bitrate());
    return line;
}

bool TagLibPeer::setAndSave(const QString &path, const char *field, const QString &value)
{
    const QByteArray name = QFile::encodeName(path);
    // False skips the audio properties, which setting a field does not need.
    TagLib::FileRef file(name.constData(), false);
    if (file.isNull())
        return false;
    // The edit starts from the file's full map because setProperties removes fields that the map
    // lacks.
    TagLib::PropertyMap properties = file.file()->properties();
    properties.replace(field, TagLib::StringList(toTagLib(value)));
    file.file()->setProperties(properties);
    return file.save();
}
