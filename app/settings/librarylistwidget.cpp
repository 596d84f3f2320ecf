/*
 * Shows the registered music libraries as rows and translates between rows and library pointers.
 * reload() is the one place that fills the rows and the pointer list, both in the same order, and
 * the lookups depend on that match.
 */
#include "app/settings/librarylistwidget.h"

#include "app/library/musiclibrary.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"

LibraryListWidget::LibraryListWidget(QWidget *parent)
    : QListWidget(parent)
{
    setIconSize(QSize(defaultIconSize(), defaultIconSize()));
    reload();
}

QSize LibraryListWidget::sizeHint() const
{
    return QSize(800, 400);
}

void LibraryListWidget::reload()
{
    // Taken before clear(), which loses the current row. The pointer is afterwards only compared,
    // never followed, to find the library's new row.
    MusicLibrary *current = currentLibrary();
    MusicLibrary *defaultLibrary = MusicLibrary::defaultLibrary();
    clear();
    libraries = MusicLibrary::libraries().values();
    const QIcon icon = loadIcon(QStringLiteral("folder"));
    for (MusicLibrary *library : std::as_const(libraries)) {
        QString text = library->name;
        if (library == defaultLibrary)
            text += QLatin1Char(' ') + textForId(DefaultLibraryMarkerTextId);
        addItem(new QListWidgetItem(icon, text));
    }
    // A library that is gone gives -1, and so does null on the first load; the first row then
    // becomes current. With no libraries there is no current row.
    const int row = int(libraries.indexOf(current));
    if (row >= 0)
        setCurrentRow(row);
    else if (!libraries.isEmpty())
        setCurrentRow(0);
}

void LibraryListWidget::setCurrentLibrary(MusicLibrary *library)
{
    const int row = int(libraries.indexOf(library));
    if (library && row >= 0)
        setCurrentRow(row);
}

MusicLibrary *LibraryListWidget::currentLibrary() const
{
    const int row = currentRow();
    // The row is -1 when nothing is current. The upper bound covers moments during a reload when
    // the rows and the pointer list differ in length.
    return row >= 0 && row < libraries.size() ? libraries.at(row) : nullptr;
}
