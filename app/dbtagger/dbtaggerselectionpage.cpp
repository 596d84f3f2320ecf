/*
 * Lets the user narrow the found album groups, pick one and see the details and tracks of one of
 * its releases. setLookupResult() sorts the artists, rebuilds the filter and fills the table.
 * After that, control runs one way: a filter change refills the table, the table's current row
 * decides the group, and setCurrentGroup() fetches missing releases, picks one and refreshes
 * details and tracks. Table cells carry an index into albumGroups, so that list must not change
 * without a refill. currentGroup and album are the shared state that validate() and the details
 * rest on.
 */
#include "app/dbtagger/dbtaggerselectionpage.h"

#include <QCheckBox>
#include <QCollator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QStackedLayout>
#include <QTreeView>
#include <algorithm>
#include <memory>

#include "app/dbtagger/dbalbummodel.h"
#include "app/dbtagger/dbtaggerinputpage.h"
#include "app/dbtagger/dbtaggertextids.h"
#include "app/dbtagger/dbtaggerwaitcursor.h"
#include "app/dbtagger/dbtaggerwizard.h"
#include "app/webservice/dbalbum.h"
#include "app/webservice/dbalbumgroup.h"
#include "app/webservice/dbartist.h"
#include "app/webservice/releasegrouplookupapicall.h"
#include "libcore/log/exception.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/dialogs/commondialog.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libgui/tables/exttablewidget.h"
#include "libtagging/model/tagitem.h"

namespace {

const QString BoldLabelStyle = QStringLiteral("QLabel { font-weight: bold; }");
// Year first, so that the versions table, which sorts its cells as text, puts full dates in order
// of time.
const QString DateFormat = QStringLiteral("yyyy-MM-ddThh:mm:ss:zzz");

QString text(quint32 id)
{
    return upperCaseFirst(textForId(id));
}

QString itemTypeName(int itemType)
{
    return upperCaseFirst(TagItem::typeName(itemType));
}

// The versions dialog: a plain dialog around one content layout.
class VersionsDialog : public CommonDialog
{
public:
    using CommonDialog::CommonDialog;
    using CommonDialog::setContentLayout;
};

} // namespace

DbTaggerSelectionPage::DbTaggerSelectionPage(DbTaggerWizard *wizard, QWidget *parent)
    : CommonDialogPage(parent),
      wizard(wizard)
{
    setTitle(text(DbTaggerSelectionTitleTextId));
    auto *grid = new QGridLayout(this);
    grid->setColumnMinimumWidth(0, 300);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 3);

    auto *filterBox = new QGroupBox(text(DbTaggerArtistsBoxTextId), this);
    filterBox->setMaximumWidth(400);
    filterList = new QListWidget(filterBox);
    filterList->setIconSize(QSize(defaultIconSize(), defaultIconSize()));
    filterList->setWordWrap(true);
    auto *filterLayout = wrapInLayout(filterList);
    filterBox->setLayout(filterLayout);
    // Also fires while rebuildFilterList() clears and refills the list; updatingFilter keeps those
    // calls from reaching the table.
    connect(filterList, &QListWidget::currentRowChanged, this, &DbTaggerSelectionPage::onFilterChanged);
    grid->addWidget(filterBox, 0, 0);

    auto *albumBox = new QGroupBox(text(DbTaggerAlbumsBoxTextId), this);
    auto *albumLayout = new QVBoxLayout(albumBox);
    albumTable = new ExtTableWidget(0, 4, albumBox);
    albumTable->setHorizontalHeaderLabels({text(DbTaggerYearTextId), itemTypeName(TagItemType::Artist),
                                           itemTypeName(TagItemType::Album), text(DbTaggerTypeTextId)});
    albumTable->horizontalHeader()->setStretchLastSection(true);
    connect(albumTable, &QTableWidget::currentCellChanged, this,
            &DbTaggerSelectionPage::onCurrentAlbumChanged);
    albumLayout->addWidget(albumTable);
    officialOnlyBox = new QCheckBox(text(DbTaggerOfficialOnlyTextId), albumBox);
    // clicked, not toggled: fillAlbumTable() checks and unchecks this box itself, and with toggled
    // each of those changes would call it again from within.
    connect(officialOnlyBox, &QCheckBox::clicked, this, &DbTaggerSelectionPage::onFilterChanged);
    albumLayout->addWidget(officialOnlyBox);
    grid->addWidget(albumBox, 0, 1);

    auto *detailsBox = new QGroupBox(text(DbTaggerDetailsBoxTextId), this);
    detailsBox->setMaximumWidth(400);
    // The order of the two addWidget() calls matters: updateDetails() shows index 0 for the
    // placeholder and index 1 for the details.
    detailsLayout = new QStackedLayout(detailsBox);
    auto *placeholderPage = new QWidget(detailsBox);
    auto *placeholderLayout = new QVBoxLayout(placeholderPage);
    placeholderLayout->addStretch(1);
    placeholder = new QLabel(text(DbTaggerNoAlbumTextId), placeholderPage);
    placeholder->setTextFormat(Qt::PlainText);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setWordWrap(true);
    placeholderLayout->addWidget(placeholder);
    // After a cancelled fetch of the releases: fetches them again.
    retryLink = new QLabel(placeholderPage);
    retryLink->setAlignment(Qt::AlignCenter);
    retryLink->setTextFormat(Qt::RichText);
    retryLink->setContextMenuPolicy(Qt::NoContextMenu);
    retryLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link target is a dummy: the label does not open links itself, so a click just emits
    // linkActivated.
    retryLink->setText(QStringLiteral("<a href='.'>%1</a>").arg(text(DbTaggerRetryReleasesTextId)));
    retryLink->hide();
    connect(retryLink, &QLabel::linkActivated, this, [this] {
        // setCurrentGroup() returns at once for the group that is already current, so the group is
        // cleared first to make the call fetch again.
        DbAlbumGroup *group = std::exchange(currentGroup, nullptr);
        setCurrentGroup(group);
    });
    placeholderLayout->addWidget(retryLink);
    placeholderLayout->addStretch(1);
    detailsLayout->addWidget(placeholderPage);
    auto *details = new QWidget(detailsBox);
    auto *detailsGrid = new QGridLayout(details);
    // The captions must stay in the order of the values in updateDetails(), which matches them by
    // position. The seven of them take grid rows 1 to 7; the stretch in row 8 and the version link
    // in row 9 are fixed numbers and have to move when a caption is added.
    const QStringList names{itemTypeName(TagItemType::Artist),
                            itemTypeName(TagItemType::Album),
                            text(DbTaggerFormatTextId),
                            itemTypeName(TagItemType::TrackCount),
                            itemTypeName(TagItemType::ReleaseDate),
                            text(DbTaggerCountriesTextId),
                            text(DbTaggerTypeTextId)};
    for (int i = 0; i < names.size(); ++i) {
        auto *name = new QLabel(names[i], details);
        name->setStyleSheet(BoldLabelStyle);
        detailsGrid->addWidget(name, i + 1, 1, Qt::AlignRight);
        auto *value = new QLabel(details);
        value->setTextFormat(Qt::PlainText); // the service's text, never markup to render
        value->setWordWrap(true);
        detailsGrid->addWidget(value, i + 1, 2, Qt::AlignLeft);
        detailLabels.append(value);
    }
    detailsGrid->setRowStretch(0, 1);
    detailsGrid->setRowStretch(8, 1);
    detailsGrid->setColumnStretch(0, 1);
    detailsGrid->setColumnStretch(3, 1);
    versionLink = new QLabel(details);
    versionLink->setAlignment(Qt::AlignCenter);
    versionLink->setWordWrap(true);
    versionLink->setTextFormat(Qt::RichText);
    versionLink->setContextMenuPolicy(Qt::NoContextMenu);
    versionLink->setText(formatValidationMessage(
        ValidationMessage(0,
                          upperCaseFirst(QStringLiteral("%1 <a href='.'>%2</a>")
                                             .arg(textForId(DbTaggerSeveralVersionsTextId),
                                                  textForId(DbTaggerShowVersionsTextId))),
                          true)));
    connect(versionLink, &QLabel::linkActivated, this, &DbTaggerSelectionPage::onAlbumVersionLinkClicked);
    detailsGrid->addWidget(versionLink, 9, 0, 1, 4);
    detailsLayout->addWidget(details);
    grid->addWidget(detailsBox, 1, 0);

    auto *tracksBox = new QGroupBox(text(DbTaggerTracksBoxTextId), this);
    trackTree = new QTreeView(tracksBox);
    // Spares the view from measuring every row, which holds as long as all rows are equally high.
    trackTree->setUniformRowHeights(true);
    trackTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trackTree->header()->setHighlightSections(false);
    tracksBox->setLayout(wrapInLayout(trackTree));
    grid->addWidget(tracksBox, 1, 1);
}

ValidationResult DbTaggerSelectionPage::validate()
{
    ValidationResult result;
    // A group alone is not enough: when its releases could not be fetched there may be no album to
    // go on with.
    result.valid = currentGroup && album;
    return result;
}

void DbTaggerSelectionPage::setLookupResult(const DbTaggerAlbumResult &result)
{
    artists = result.artists;
    QCollator collator;
    // Compares by the rules of the user's locale; artists with equal names keep the order of the
    // search result.
    std::stable_sort(artists.begin(), artists.end(), [&collator](DbArtist *a, DbArtist *b) {
        return collator.compare(a->displayName(), b->displayName()) < 0;
    });
    albumGroups = result.albumGroups;
    // The filter comes first, because filling the table reads its current entry. This is the one
    // call that asks for the default sort; later refills keep the order the user chose in the
    // header.
    rebuildFilterList();
    fillAlbumTable(true);
    albumTable->setFocus();
}

// Rebuilds the artist entries and preselects one. Without a typed artist and with at least two
// entries, an extra entry for all artists is added and selected. Otherwise the best artist is
// selected: a name equal to the typed one, ignoring case, beats any priority, and among equals the
// higher priority wins. With "alpha" typed, Alpha of priority 10 is chosen over Alpha Band of
// priority 90.
void DbTaggerSelectionPage::rebuildFilterList()
{
    // Clearing the list deletes the item severalArtistsEntry still points to, and both clearing
    // and selecting emit currentRowChanged. The flag keeps fillAlbumTable() from running on that
    // half-built state.
    updatingFilter = true;
    const bool someWithoutArtists = std::any_of(albumGroups.cbegin(), albumGroups.cend(),
                                                [](DbAlbumGroup *g) { return g->hasNoArtists(); });
    // Groups without artists get an entry of their own, so one artist plus such groups already
    // makes two.
    const int entries = int(artists.size()) + (someWithoutArtists ? 1 : 0);
    const QString typed = wizard->inputPage->artistEdit->text().trimmed();
    filterList->clear();
    QListWidgetItem *select = nullptr;
    DbArtist *best = nullptr;
    if (entries >= 2 && typed.isEmpty()) {
        select = new QListWidgetItem(loadIcon(QStringLiteral("multiUser")), text(DbTaggerAllArtistsTextId),
                                     filterList);
    } else {
        auto matches = [&typed](DbArtist *artist) {
            return artist->name.compare(typed, Qt::CaseInsensitive) == 0;
        };
        for (DbArtist *artist : std::as_const(artists)) {
            // The priority test is strict, so on a full tie the artist that sorts first stays.
            if (!best || (matches(artist) && !matches(best))
                || (matches(artist) == matches(best) && artist->priority > best->priority))
                best = artist;
        }
    }
    const QIcon user = loadIcon(QStringLiteral("user"));
    for (DbArtist *artist : std::as_const(artists)) {
        auto *item = new QListWidgetItem(user, artist->displayName(), filterList);
        // The id marks an entry as one artist's; fillAlbumTable() takes an entry without it, other
        // than severalArtistsEntry, as no restriction.
        item->setData(Qt::UserRole, artist->id);
        if (artist == best)
            select = item;
    }
    severalArtistsEntry = nullptr;
    if (someWithoutArtists) {
        severalArtistsEntry = new QListWidgetItem(loadIcon(QStringLiteral("multiUser")),
                                                  text(DbTaggerSeveralArtistsTextId), filterList);
        // Reached without a selection when no artists were found at all.
        if (!select)
            select = severalArtistsEntry;
    }
    if (select)
        filterList->setCurrentItem(select);
    bool official = false;
    bool unofficial = false;
    for (DbAlbumGroup *group : std::as_const(albumGroups))
        (group->isOfficialAlbum() ? official : unofficial) = true;
    // The box is offered just when the result holds both kinds, and then starts out checked.
    // officialOnlyState has to be set along with it, because fillAlbumTable() restores the check
    // mark from there if the box was disabled by an earlier filter.
    const bool mixed = official && unofficial;
    officialOnlyBox->setVisible(mixed);
    officialOnlyBox->setChecked(mixed);
    officialOnlyState = mixed;
    updatingFilter = false;
}

void DbTaggerSelectionPage::onFilterChanged()
{
    if (!updatingFilter)
        fillAlbumTable(false);
}

// Refills the table from the filter entry and the official box, keeping the current group selected
// if it is still listed. It first gathers two lists of indexes into albumGroups, those that pass
// the artist filter and the official ones among them, then shows one of the two. It ends by
// passing the resulting row on to setCurrentGroup(), which may start a fetch.
void DbTaggerSelectionPage::fillAlbumTable(bool defaultSort)
{
    const DbTaggerWaitCursor wait(wizard);
    QListWidgetItem *entry = filterList->currentItem();
    QList<int> artistSubset;
    QList<int> officialSubset;
    for (int i = 0; i < albumGroups.size(); ++i) {
        DbAlbumGroup *group = albumGroups[i];
        bool keep = true;
        // Three cases: the entry for several artists keeps groups without artists, an artist's
        // entry keeps groups that list its id, and the entry for all artists, or no entry, keeps
        // everything.
        if (entry && entry == severalArtistsEntry) {
            keep = group->hasNoArtists();
        } else if (entry && entry->data(Qt::UserRole).isValid()) {
            const int id = entry->data(Qt::UserRole).toInt();
            keep = std::any_of(group->artists.cbegin(), group->artists.cend(),
                               [id](DbArtist *artist) { return artist->id == id; });
        }
        if (!keep)
            continue;
        artistSubset.append(i);
        if (group->isOfficialAlbum())
            officialSubset.append(i);
    }
    // The box has a use only where it would change the rows. With 3 official groups among 8 it is
    // enabled and, when checked, leaves 3 rows; with 0 or 8 official ones it is disabled and
    // unchecked and all 8 are shown.
    if ((entry && entry == severalArtistsEntry) || officialSubset.isEmpty()
        || officialSubset.size() == artistSubset.size()) {
        // Saved only on the way from enabled to disabled. While disabled, the box has been
        // unchecked by this code, and saving that again would lose the user's choice.
        if (officialOnlyBox->isEnabled())
            officialOnlyState = officialOnlyBox->isChecked();
        officialOnlyBox->setEnabled(false);
        officialOnlyBox->setChecked(false);
    } else {
        // Back from disabled: the remembered choice returns. A box that was enabled all along
        // keeps what the user just clicked.
        if (!officialOnlyBox->isEnabled())
            officialOnlyBox->setChecked(officialOnlyState);
        officialOnlyBox->setEnabled(true);
    }
    const QList<int> &rows = officialOnlyBox->isChecked() ? officialSubset : artistSubset;

    // Emptying and refilling moves the current cell several times. Unblocked, each move would
    // reach setCurrentGroup(), which could drop the group or fetch releases for a row that is
    // current for a moment only.
    albumTable->blockSignals(true);
    setWidgetConcealed(albumTable, true);
    // With sorting on, setting a cell in the sort column can move its row at once, and the
    // remaining cells would land in another row.
    albumTable->setSortingEnabled(false);
    albumTable->setCurrentItem(nullptr);
    albumTable->clearSelection();
    albumTable->setRowCount(int(rows.size()));
    int currentRow = -1;
    for (int row = 0; row < rows.size(); ++row) {
        DbAlbumGroup *group = albumGroups[rows[row]];
        const QStringList cells{group->firstReleaseDate.toString(QStringLiteral("yyyy")), group->artistCredit,
                                group->title, group->typeDescription()};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            // Sorting moves rows, so the row number says nothing about the group; the index
            // travels with the item. Each column gets it, since any cell of the row can be the
            // current one.
            item->setData(Qt::UserRole, rows[row]);
            albumTable->setItem(row, column, item);
        }
        if (group == currentGroup)
            currentRow = row;
    }
    // Set before sorting, while the row number still fits; the current cell then moves along with
    // its row.
    if (currentRow >= 0)
        albumTable->setCurrentCell(currentRow, 0);
    // Sorts at once by the column and direction shown in the header, which is how a refill keeps
    // the user's order.
    albumTable->setSortingEnabled(true);
    if (defaultSort) {
        // The sort is stable, so the second pass keeps the artist order within a year: 1999 B,
        // 2001 C, 1999 A becomes 2001 C, 1999 A, 1999 B.
        albumTable->sortItems(1, Qt::AscendingOrder);
        albumTable->sortItems(0, Qt::DescendingOrder);
    }
    // The former group was filtered out or there was none: the first row after sorting takes over.
    if (albumTable->currentRow() < 0 && albumTable->rowCount() > 0)
        albumTable->setCurrentCell(0, 0);
    if (QTableWidgetItem *current = albumTable->currentItem())
        albumTable->scrollToItem(current);
    else
        albumTable->scrollToTop();
    fitViewColumnsToContents(albumTable);
    setWidgetConcealed(albumTable, false);
    albumTable->blockSignals(false);
    // Called by hand in place of the blocked signals, once, with the final row.
    onCurrentAlbumChanged();
}

void DbTaggerSelectionPage::onCurrentAlbumChanged()
{
    QTableWidgetItem *item = albumTable->currentItem();
    const int index = item ? item->data(Qt::UserRole).toInt() : -1;
    // An empty table gives -1 and thus no group, which brings up the placeholder.
    setCurrentGroup(index >= 0 && index < albumGroups.size() ? albumGroups[index] : nullptr);
}

// Makes a group current, fetching its releases if it has none yet, and picks the release to show.
// A group that already has releases is shown without a new call to the service.
void DbTaggerSelectionPage::setCurrentGroup(DbAlbumGroup *group)
{
    // Moving to another column of the same row also ends here. Because of this return, a version
    // picked in the versions dialog survives a refill of the table that keeps its group.
    if (group == currentGroup)
        return;
    // Kept even if the fetch below fails, since the retry link takes the group from here.
    currentGroup = group;
    placeholder->setText(text(DbTaggerNoAlbumTextId));
    retryLink->hide();
    if (group && group->albums.isEmpty()) {
        // The wait runs in a worker under a progress dialog: the wizard keeps answering and
        // Cancel ends it. The records are made here, in the group's thread.
        const auto call = std::make_shared<ReleaseGroupLookupApiCall>(group);
        QString error;
        bool fetched = wizard->runServiceCall([call](CombinedProgressObject *progress) { call->fetch(progress); },
                                              &error);
        if (fetched) {
            try {
                // Filling the group can throw as well; that is turned into the same kind of
                // failure as a failed fetch, with its message as the error.
                call->fillGroup();
            } catch (const Exception &e) {
                fetched = false;
                error = e.message();
            }
        }
        if (!fetched) {
            // An empty error stands for a cancelled fetch, which offers the retry link. Any other
            // failure shows its message without the link and is reported by signal.
            placeholder->setText(
                error.isEmpty() ? upperCaseFirst(textForId(DbTaggerReleasesCanceledTextId).arg(group->title))
                                : upperCaseFirst(fillPlaceholders(textForId(DbTaggerReleasesFailedTextId),
                                                                  {group->title, error})));
            retryLink->setVisible(error.isEmpty());
            if (!error.isEmpty())
                Q_EMIT albumGroupLookupError();
        }
    }
    // The number of files is passed on from four files upwards: 12 files give 12, 3 files give 0.
    const int wanted = wizard->audioFiles.size() >= 4 ? int(wizard->audioFiles.size()) : 0;
    DbAlbum *release = group ? group->bestAlbum(wanted) : nullptr;
    if (release != album) {
        album = release;
        updateDetails();
        refreshTrackTree();
    } else {
        // The same release needs no new track model, but the placeholder text, the version link
        // and the page's validity may have changed with the group.
        updateDetails();
    }
}

// Replaces the release but leaves currentGroup alone, so the release passed in should be one of
// that group's.
void DbTaggerSelectionPage::setAlbum(DbAlbum *release)
{
    if (release == album)
        return;
    album = release;
    updateDetails();
    refreshTrackTree();
}

void DbTaggerSelectionPage::updateDetails()
{
    if (currentGroup && album) {
        detailsLayout->setCurrentIndex(1);
        versionLink->setVisible(currentGroup->albums.size() > 1);
        const PartialDateTime date = album->releaseDate();
        const QString countries = album->countryText();
        // Same order as the captions built in the constructor.
        const QStringList values{album->artistCredit,
                                 album->title,
                                 album->formatText(),
                                 album->trackCountText(),
                                 date.isValid() ? date.toString(DateFormat) : text(DbTaggerUnknownTextId),
                                 countries.isEmpty() ? text(DbTaggerUnknownTextId) : countries,
                                 album->typeDescription()};
        for (int i = 0; i < detailLabels.size(); ++i)
            detailLabels[i]->setText(values.value(i));
    } else {
        detailsLayout->setCurrentIndex(0);
    }
    // validate() depends on currentGroup and album, so this follows each change of either that
    // setCurrentGroup() or setAlbum() completes.
    Q_EMIT updateDialogGui();
}

void DbTaggerSelectionPage::refreshTrackTree()
{
    QAbstractItemModel *old = trackTree->model();
    // A view does not delete the model it is given up for another. The old one is removed after
    // the switch, and only if the tree is its parent; otherwise one model would pile up for each
    // release shown.
    trackTree->setModel(new DbAlbumModel(album, false, trackTree));
    if (old && old->parent() == trackTree)
        delete old;
    // A new model starts with everything collapsed; expanding first lets the column widths take
    // the inner rows into account.
    trackTree->expandAll();
    fitViewColumnsToContents(trackTree);
}

// Lists all releases of the current group in a modal dialog and shows the one picked by OK or a
// double click; cancelling changes nothing.
void DbTaggerSelectionPage::onAlbumVersionLinkClicked()
{
    if (!currentGroup)
        return;
    auto *dialog = new VersionsDialog(this);
    dialog->setWindowIcon(wizard->windowIcon());
    dialog->setWindowTitle(wizard->windowTitle());
    auto *layout = new QVBoxLayout;
    auto *label = new QLabel(upperCaseFirst(textForId(DbTaggerVersionsLabelTextId).arg(currentGroup->title)));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(BoldLabelStyle);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(label);
    // A copy, so the indexes stored in the cells keep matching it for as long as the dialog runs.
    const QList<DbAlbum *> releases = currentGroup->albums;
    auto *table = new ExtTableWidget(int(releases.size()), 7);
    table->setHorizontalHeaderLabels({itemTypeName(TagItemType::Artist), itemTypeName(TagItemType::Album),
                                      text(DbTaggerFormatTextId), itemTypeName(TagItemType::TrackCount),
                                      itemTypeName(TagItemType::ReleaseDate), text(DbTaggerCountriesTextId),
                                      text(DbTaggerTypeTextId)});
    for (int row = 0; row < releases.size(); ++row) {
        const DbAlbum *release = releases[row];
        const PartialDateTime date = release->releaseDate();
        const QStringList cells{release->artistCredit,
                                release->title,
                                release->formatText(),
                                release->trackCountText(),
                                date.isValid() ? date.toString(DateFormat) : QString(),
                                release->countryText(),
                                release->typeDescription()};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            // The index into releases, read back after the dialog closes, because sorting has
            // moved the rows by then.
            item->setData(Qt::UserRole, row);
            table->setItem(row, column, item);
        }
    }
    layout->addWidget(table);
    dialog->setContentLayout(layout);
    dialog->resize(700, 400);
    fitViewColumnsToContents(table);
    connect(table, &QTableWidget::cellDoubleClicked, dialog, &QDialog::accept);
    // -1 when the shown release is not in the list; then no row is preselected here. Done before
    // sorting, so that the row number still fits.
    const int current = int(releases.indexOf(album));
    if (current >= 0)
        table->setCurrentCell(current, 0);
    table->setFocus();
    // Two stable passes: by release date, and by countries within the same date. Releases without
    // a date have an empty cell and come first.
    table->sortItems(5, Qt::AscendingOrder);
    table->sortItems(4, Qt::AscendingOrder);
    table->setSortingEnabled(true);
    if (dialog->exec() == QDialog::Accepted && table->currentItem()) {
        const int index = table->currentItem()->data(Qt::UserRole).toInt();
        if (index >= 0 && index < releases.size())
            setAlbum(releases[index]);
    }
    // The table belongs to the dialog, so its current item has to be read before this.
    delete dialog;
}
