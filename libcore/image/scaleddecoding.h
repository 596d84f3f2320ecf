#pragma once

#include <QImage>
#include <QSize>

class CodedImage;

// Pictures decoded at the size they are wanted at: a large one takes a fraction of its whole
// decoding where its reader decodes smaller itself (a JPEG's), and one of more pixels than the
// image reader decodes whole (its allocation limit) still gives a smaller image.

// The decoded picture at that pixel size (the aspect ratio as given); a null image when it
// cannot be decoded; throws as CodedImage::decoded() does when its bytes cannot be read.
QImage decodedAt(const CodedImage &image, const QSize &size);
// The decoded picture within a bound, its aspect ratio kept: decodedAt its sizeWithin the bound,
// or decoded whole where its size is not known; null and throwing as decodedAt.
QImage decodedWithin(const CodedImage &image, const QSize &bound);
// The picture's size within a bound, its aspect ratio kept (at least 1 x 1); its own size when
// it fits, and an invalid size when its size is not known.
QSize sizeWithin(const CodedImage &image, const QSize &bound);
// Whether the picture has more pixels than the image reader decodes whole: it is kept and
// written as it is, and shown only where it can be decoded smaller.
bool hasTooManyPixels(const CodedImage &image);
