#pragma once

#include <QByteArray>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include "shared/support_tools.h"

// A live album tagged well by hand, one track in each common format, the audio made by
// Debian's encoders: names with capitals of their own (AC/DC, BBC, USA, II, a key's "A"), a
// composer in lower case, comments, lyrics, web addresses, ReplayGain texts and encoders. And
// the metadata service's record of it, which confirms what the files hold except two titles.

struct TaggedAlbumTrack {
    QString fileName;
    QString title;        // as the file holds it
    QString serviceTitle; // as the service writes it
};

inline const QList<TaggedAlbumTrack> &taggedAlbumTracks()
{
    static const QList<TaggedAlbumTrack> tracks{
        {QStringLiteral("01 - 3 AM in the USA, Part II.mp3"), QStringLiteral("3 AM in the USA, Part II"),
         QStringLiteral("3 AM in the USA, Part II")},
        {QStringLiteral("02 - Whole Lotta Rosie.flac"), QStringLiteral("Whole Lotta Rosie"),
         QStringLiteral("whole lotta rosie (live at the BBC)")},
        {QStringLiteral("03 - Sonata in A flat major.ogg"), QStringLiteral("Sonata in A flat major"),
         QStringLiteral("Sonata in A flat major")},
        {QStringLiteral("04 - High Voltage.m4a"), QStringLiteral("High Voltage"),
         QStringLiteral("high voltage (BBC session)")},
    };
    return tracks;
}

inline const QString &taggedAlbumFolderName()
{
    static const QString name = QStringLiteral("AC-DC/1995 - Live at the BBC");
    return name;
}

// Whether the tools the album needs are there; the missing one's name otherwise.
inline QString missingTaggedAlbumTool()
{
    for (const char *tool : {"lame", "flac", "oggenc", "ffmpeg"}) {
        if (!hasTool(QLatin1String(tool)))
            return QStringLiteral("%1 is missing").arg(QLatin1String(tool));
    }
    if (!run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import mutagen")}))
        return QStringLiteral("python3-mutagen is missing");
    return {};
}

// Makes the four files in the folder (made when missing); false when a tool fails.
inline bool makeTaggedAlbum(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QDir dir(folder);
    const QString wav = dir.filePath(QStringLiteral(".tone.wav"));
    if (!writeToneWav(wav))
        return false;
    const QList<TaggedAlbumTrack> &tracks = taggedAlbumTracks();
    const QString comment = QStringLiteral("ripped by hand, checked");
    const QString lyrics = QStringLiteral("la la \u2026\nsecond line");
    const QString gain = QStringLiteral("-6.20 dB");
    const QString link = QStringLiteral("http://example.com/a");
    const QString composer = QStringLiteral("angus young");
    const auto path = [&](int i) { return dir.filePath(tracks.at(i).fileName); };

    bool ok = run(QStringLiteral("lame"), {"--quiet", "--id3v2-only",
                                           "--tt",    tracks.at(0).title,
                                           "--ta",    "AC/DC",
                                           "--tl",    "Live at the BBC",
                                           "--ty",    "1995",
                                           "--tn",    "1/4",
                                           "--tg",    "Hard Rock",
                                           "--tc",    comment,
                                           "--tv",    "TXXX=REPLAYGAIN_TRACK_GAIN=" + gain,
                                           "--tv",    "WXXX=home=" + link,
                                           "--tv",    "TCOM=" + composer,
                                           wav,       path(0)});
    // The Vorbis comments the encoders write as they are given.
    const QStringList vorbis{"ARTIST=AC/DC",
                             "ALBUM=Live at the BBC",
                             "DATE=1995",
                             "TRACKTOTAL=4",
                             "GENRE=Hard Rock",
                             "COMMENT=" + comment,
                             "LYRICS=" + lyrics,
                             "REPLAYGAIN_TRACK_GAIN=" + gain,
                             "REPLAYGAIN_TRACK_PEAK=0.988",
                             "WEBSITE=" + link,
                             "COMPOSER=" + composer};
    QStringList flac{"--silent", "-o", path(1), "-T", "TITLE=" + tracks.at(1).title, "-T", "TRACKNUMBER=2"};
    QStringList ogg{
        "--quiet",          "-o", path(2), "-c", "TITLE=" + tracks.at(2).title, "-c", "TRACKNUMBER=3", "-c",
        "ENCODER=libvorbis"};
    for (const QString &field : vorbis) {
        flac += {"-T", field};
        ogg += {"-c", field};
    }
    ok = ok && run(QStringLiteral("flac"), flac + QStringList{wav});
    ok = ok && run(QStringLiteral("oggenc"), ogg + QStringList{wav});
    ok = ok
        && run(QStringLiteral("ffmpeg"),
               {"-v",
                "error",
                "-y",
                "-i",
                wav,
                "-c:a",
                "aac",
                "-metadata",
                "title=" + tracks.at(3).title,
                "-metadata",
                "artist=AC/DC",
                "-metadata",
                "album=Live at the BBC",
                "-metadata",
                "date=1995",
                "-metadata",
                "track=4/4",
                "-metadata",
                "genre=Hard Rock",
                "-metadata",
                "comment=" + comment,
                "-metadata",
                "lyrics=" + lyrics,
                "-metadata",
                "composer=" + composer,
                path(3)});
    QFile::remove(wav);
    // What lame and ffmpeg cannot write, as other taggers write it: the MP3's lyrics, the
    // M4A's ReplayGain text and web address.
    return ok
        && run(QStringLiteral("/usr/bin/python3"),
               {"-c",
                "import sys\nfrom mutagen.id3 import ID3, USLT\nfrom mutagen.mp4 import MP4, MP4FreeForm\n"
                "t = ID3(sys.argv[1]); t.add(USLT(encoding=1, lang='eng', desc='', text=sys.argv[3])); "
                "t.save(v2_version=3)\n"
                "m = MP4(sys.argv[2])\n"
                "m['----:com.apple.iTunes:replaygain_track_gain'] = [MP4FreeForm(sys.argv[4].encode())]\n"
                "m['----:com.apple.iTunes:URL'] = [MP4FreeForm(sys.argv[5].encode())]\n"
                "m.save()",
                path(0), path(3), lyrics, gain, link});
}

// Every value of the file's tag as python3-mutagen reads it, by mutagen's key (ID3 frames by
// their hash key, Vorbis comments by lower-case name with the vendor as "vendor", MP4 atoms
// by name); empty with `error` set when mutagen fails.
inline QMap<QString, QString> mutagenTagValues(const QString &path, QString *error)
{
    QByteArray output;
    QByteArray errors;
    const bool ok = run(
        QStringLiteral("/usr/bin/python3"),
        {"-c",
         "import sys, json, mutagen\nfrom mutagen.id3 import ID3\n"
         "t = mutagen.File(sys.argv[1]).tags\nout = {}\n"
         "if isinstance(t, ID3):\n"
         "    for f in t.values(): out[f.HashKey] = f._pprint()\n"
         "elif hasattr(t, 'vendor'):\n"
         "    out['vendor'] = t.vendor\n"
         "    for k, v in t: out[k.lower()] = (out[k.lower()] + '\\x00' if k.lower() in out else '') + v\n"
         "else:\n"
         "    for k, v in t.items():\n"
         "        out[k] = '\\x00'.join(bytes(x).decode('utf-8', 'replace') if isinstance(x, bytes) else "
         "str(x) "
         "for x in v)\n"
         "print(json.dumps(out))",
         path},
        &output, &errors);
    if (!ok) {
        *error = QString::fromUtf8(errors);
        return {};
    }
    QMap<QString, QString> values;
    const QJsonObject object = QJsonDocument::fromJson(output).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        values.insert(it.key(), it.value().toString());
    return values;
}

// The service's reply to an automatic lookup of the album's files: each file's values as the
// request sent them (the fingerprint left out), with the service's own artist, album and
// title (by the track number sent).
inline QByteArray taggedAlbumLookupReply(const QByteArray &requestBody)
{
    // Field codes of the service.
    enum Code {
        Album = 1,
        AlbumSortName = 6,
        Artist = 14,
        ArtistSortName = 16,
        Fingerprint = 60,
        Title = 140,
        TrackNumber = 144
    };
    const QList<int> replaced{Album, AlbumSortName, Artist, ArtistSortName, Fingerprint, Title};
    QDomDocument request;
    QDomDocument reply;
    if (!request.setContent(requestBody))
        return {};
    reply.setContent(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><s c=\"0\" t=\"7\"/><d><g/></d></r>"));
    QDomElement group = reply.documentElement().firstChildElement(QStringLiteral("d")).firstChildElement();
    const auto addValue = [&reply](QDomElement parent, int code, const QString &value) {
        QDomElement m = reply.createElement(QStringLiteral("m"));
        m.setAttribute(QStringLiteral("k"), code);
        m.setAttribute(QStringLiteral("v"), value);
        parent.appendChild(m);
    };
    const QDomElement sent = request.documentElement()
                                 .firstChildElement(QStringLiteral("d"))
                                 .firstChildElement(QStringLiteral("g"));
    int index = 0;
    for (QDomElement file = sent.firstChildElement(QStringLiteral("f")); !file.isNull();
         file = file.nextSiblingElement(QStringLiteral("f")), ++index) {
        QDomElement answer = reply.createElement(QStringLiteral("f"));
        int track = index + 1;
        for (QDomElement value = file.firstChildElement(QStringLiteral("m")); !value.isNull();
             value = value.nextSiblingElement(QStringLiteral("m"))) {
            const int code = value.attribute(QStringLiteral("k")).toInt();
            if (code == TrackNumber)
                track = value.attribute(QStringLiteral("v")).toInt();
            if (!replaced.contains(code))
                answer.appendChild(reply.importNode(value, true));
        }
        addValue(answer, Artist, QStringLiteral("AC/DC"));
        addValue(answer, Album, QStringLiteral("Live at the BBC"));
        if (track >= 1 && track <= taggedAlbumTracks().size())
            addValue(answer, Title, taggedAlbumTracks().at(track - 1).serviceTitle);
        group.appendChild(answer);
    }
    return reply.toByteArray(-1);
}
