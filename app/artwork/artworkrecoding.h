#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "libcore/image/codedimage.h"

struct ArtworkRowState;
class AudioFile;
class QWidget;

// What a tool makes of one picture: a new picture, or nothing with the reason why it stays
// as it is, or nothing and no reason where the tool has nothing to do.
struct ArtworkRecodeResult {
    std::optional<CodedImage> image;
    QString failure;
};

// Makes the new picture of one picture (current: as the row holds it now; loaded: as it was
// loaded, whose pixels the tools start from, so that repeated tools do not add up losses).
// Runs in worker threads, several at once: it uses its arguments and what it holds by value.
using ArtworkRecode = std::function<ArtworkRecodeResult(const CodedImage &current, const CodedImage &loaded)>;

// Why a picture's pixels cannot be had: too many of them to decode, or bytes that do not decode.
QString undecodableReason(const CodedImage &image);
// Why a picture cannot be written in that format, or empty when it can.
QString unwritableReason(const QString &format);
// The pixels of the picture at that size, from the loaded picture where it decodes, else from
// the current one; a null image when neither does (undecodableReason says why).
QImage recodedPixels(const CodedImage &current, const CodedImage &loaded, const QSize &size);

// Runs the recode over the pictures of the row that hold bytes, in worker threads under a
// progress dialog with Cancel, each distinct picture once however many files hold it.
// Finished: the row takes the new pictures; each file whose picture stays as it was for a
// reason is logged as a warning that names it, with their count last, which is returned.
// Canceled: the row stays as it was; nothing is returned.
std::optional<int> recodeRowImages(ArtworkRowState &row, const QList<AudioFile *> &files,
                                   const ArtworkRecode &recode, const QString &statusText, QWidget *parent);
