#pragma once

#include <QList>
#include <QListWidget>

class MusicLibrary;

enum LibraryListTextId : quint32 {
    DefaultLibraryMarkerTextId = 0xc4775a38u,
};

// The registered music libraries, the default one marked. The registry owns the libraries;
// the list reads it only in reload().
class LibraryListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit LibraryListWidget(QWidget *parent = nullptr);

    QSize sizeHint() const override;

    void reload();
    // A library that is not listed changes nothing.
    void setCurrentLibrary(MusicLibrary *library);
    // The library of the current row, or null.
    MusicLibrary *currentLibrary() const;

    // Row i shows libraries[i].
    QList<MusicLibrary *> libraries;
};
