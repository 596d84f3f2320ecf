#include "libtagging/model/audiofile.h"

#include "libcore/io/iostream.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/filetype.h"

AudioFile::AudioFile(const QString &path, QObject *parent)
    : AudioStream(new IoStream(path), parent)
{
}

bool AudioFile::isSupported(const QString &path)
{
    IoStream stream(path);
    return FileType::detect(&stream) != nullptr;
}

QString AudioFile::filesCaption(const QList<AudioFile *> &files)
{
    if (files.size() == 1) {
        QString text = textForId(AudioFileOneFileCaptionTextId);
        return argInPlace(text, files.first()->fileName());
    }
    QString text = textForId(AudioFileCountCaptionTextId);
    return argInt(text, int(files.size()));
}
