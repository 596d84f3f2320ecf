#pragma once

#include <QMimeData>

#include "libcore/image/codedimage.h"

class MimeDataEntry;

// What the program puts on the clipboard or into a drag: a tree of entries whose formats
// and data are produced on request. Inside the process a paste finds this very object and
// reads typed values from it.
class ExtMimeData : public QMimeData
{
    Q_OBJECT
public:
    // Takes the entry over as a child.
    explicit ExtMimeData(MimeDataEntry *entry, QObject *parent = nullptr);

    MimeDataEntry *entry() const { return m_entry; }

    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString &format, QMetaType preferredType) const override;

private:
    MimeDataEntry *m_entry = nullptr;
};

// The clipboard's content as an entry tree: the program's own data object as it is (owned
// by the clipboard), or text split into a grid at line feeds and TABs, or an image, as a
// new object under the parent. Null for an empty clipboard and for text whose lines have
// different numbers of cells.
ExtMimeData *clipboardMimeData(QObject *parent);

// Whether the data offers a picture as the bytes of an image format ("image/jpeg" ...).
bool hasEncodedPicture(const QMimeData *data);
// That picture as its bytes, as an import of its file takes them, never decoded (a scan may
// hold more pixels than the image reader decodes at once): the first of the data's image
// formats whose bytes the reader can size, JPEG and PNG before the conversions a source
// offers beside them. Empty when there is none.
CodedImage encodedPictureOf(const QMimeData *data);
