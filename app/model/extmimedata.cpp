/*
 * Carries a tree of entries through the clipboard and turns foreign clipboard content into such a
 * tree. ExtMimeData answers Qt's format and data requests from its entry, so the standard
 * QMimeData accessors work on it. clipboardMimeData tries the program's own object, then text,
 * then encoded picture bytes, then a decoded image, and the first kind that matches decides the
 * result.
 */
#include "app/model/extmimedata.h"

#include "app/model/datatypevalues.h"
#include "app/model/mimedataentry.h"
#include "app/model/variantmimedataentry.h"

#include <QClipboard>
#include <QGuiApplication>

ExtMimeData::ExtMimeData(MimeDataEntry *entry, QObject *parent)
    : QMimeData(),
      m_entry(entry)
{
    // QMimeData's constructor takes no parent, so it is set here. The entry becomes a child in
    // turn and is deleted with this object.
    setParent(parent);
    if (m_entry)
        m_entry->setParent(this);
}

QStringList ExtMimeData::formats() const
{
    return m_entry ? m_entry->formats(0) : QStringList();
}

QVariant ExtMimeData::retrieveData(const QString &format, QMetaType preferredType) const
{
    Q_UNUSED(preferredType)
    return m_entry ? m_entry->data(format, 0) : QVariant();
}

ExtMimeData *clipboardMimeData(QObject *parent)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return nullptr;
    if (data->hasFormat(MimeFormat::ExtendedData)) {
        // This object stays with the clipboard and is not moved under the parent, so a caller must
        // not delete it. Data that has the format but is another class falls through to the text
        // below.
        if (const auto *own = qobject_cast<const ExtMimeData *>(data))
            return const_cast<ExtMimeData *>(own);
    }
    if (data->hasText()) {
        QStringList lines = data->text().split(u'\n');
        // A final line feed ends the last row and starts no new one: "a\tb\nc\td\n" gives two
        // lines, not three. Empty text leaves no line at all and becomes a grid of 0 x 0.
        if (lines.last().isEmpty())
            lines.removeLast();
        QList<QStringList> cells;
        cells.reserve(lines.size());
        for (const QString &line : std::as_const(lines)) {
            cells.append(line.split(u'\t'));
            if (cells.last().size() != cells.first().size())
                return nullptr; // pasted text must be rectangular
        }
        const int columns = cells.isEmpty() ? 0 : int(cells.first().size());
        auto *grid = new MimeDataEntry(int(cells.size()), columns);
        // Slots count row by row: in a grid of two columns the second row starts at slot 2.
        int slot = 0;
        for (const QStringList &row : std::as_const(cells)) {
            for (const QString &cell : row)
                grid->setEntry(slot++, new VariantMimeDataEntry(cell, PlainFormat));
        }
        return new ExtMimeData(grid, parent);
    }
    // A picture goes in as its bytes where the clipboard has them: decoded, one of more
    // pixels than the image reader takes would be lost.
    if (const CodedImage picture = encodedPictureOf(data); !picture.isEmpty())
        return new ExtMimeData(new VariantMimeDataEntry(QVariant::fromValue(picture), ImageFormat), parent);
    if (data->hasImage())
        return new ExtMimeData(new VariantMimeDataEntry(data->imageData(), PlainFormat), parent);
    return nullptr;
}

namespace {

bool isPictureFormat(const QString &format)
{
    // Qt's own name for a decoded image, "application/x-qt-image", does not match, so only encoded
    // bytes count.
    return format.startsWith(QLatin1String("image/"));
}

} // namespace

// Looks at format names only; encodedPictureOf may still come back empty when the bytes are
// missing or cannot be sized.
bool hasEncodedPicture(const QMimeData *data)
{
    if (!data)
        return false;
    const QStringList formats = data->formats();
    return std::any_of(formats.cbegin(), formats.cend(), isPictureFormat);
}

CodedImage encodedPictureOf(const QMimeData *data)
{
    if (!data)
        return CodedImage();
    const QStringList formats = data->formats();
    // Formats in the order they are tried: an offer of image/bmp, text/html, image/png becomes
    // image/png, image/bmp.
    QStringList order;
    for (const QString &format : {QStringLiteral("image/jpeg"), QStringLiteral("image/png")}) {
        if (formats.contains(format))
            order.append(format);
    }
    for (const QString &format : formats) {
        if (isPictureFormat(format) && !order.contains(format))
            order.append(format);
    }
    for (const QString &format : std::as_const(order)) {
        const QByteArray bytes = data->data(format);
        // A source may list a format and then deliver nothing for it; the next one gets its
        // chance.
        if (bytes.isEmpty())
            continue;
        const CodedImage picture(bytes);
        if (!picture.isEmpty() && picture.width > 0 && picture.height > 0)
            return picture;
    }
    return CodedImage();
}
