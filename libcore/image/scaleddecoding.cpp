/*
 * Works out a target size from the picture's recorded width and height before decoding, then has
 * the image reader produce those pixels, scaling afterwards only if the result differs.
 */
#include "libcore/image/scaleddecoding.h"

#include <QBuffer>
#include <QImageReader>

#include "libcore/image/codedimage.h"

QImage decodedAt(const CodedImage &image, const QSize &size)
{
    if (size.isEmpty() || image.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(image.bytes());
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.size() != size)
        reader.setScaledSize(size);
    QImage pixels = reader.read();
    if (!pixels.isNull() && pixels.size() != size)
        pixels = pixels.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return pixels;
}

QImage decodedWithin(const CodedImage &image, const QSize &bound)
{
    const QSize size = sizeWithin(image, bound);
    return size.isValid() ? decodedAt(image, size) : image.decoded();
}

QSize sizeWithin(const CodedImage &image, const QSize &bound)
{
    if (image.width <= 0 || image.height <= 0)
        return QSize();
    const QSize own(image.width, image.height);
    if (own.width() <= bound.width() && own.height() <= bound.height())
        return own;
    // Integer division can round the short side to 0: 4000 x 10 within 100 x 100 gives 100 x 0,
    // raised here to 100 x 1.
    return own.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

bool hasTooManyPixels(const CodedImage &image)
{
    // A limit of 0 means unlimited. At 256 MiB, 8192 x 8192 needs exactly the limit and still
    // passes.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    // Four bytes a pixel, as the readers decode a colour picture into.
    return limit > 0 && image.width > 0 && image.height > 0 && qint64(image.width) * image.height * 4 > limit;
}
