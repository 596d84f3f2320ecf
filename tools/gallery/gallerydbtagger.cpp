// The database tagger wizard over a few files held in memory, page by page, with lookup
// results built by hand (no service is asked).

#include <QBuffer>
#include <QImage>
#include <QTableView>

#include "app/dbtagger/dbtaggerassignmentpage.h"
#include "app/dbtagger/dbtaggerimagepreviewpage.h"
#include "app/dbtagger/dbtaggerimageselectionpage.h"
#include "app/dbtagger/dbtaggerinputpage.h"
#include "app/dbtagger/dbtaggernoresultpage.h"
#include "app/dbtagger/dbtaggerpreviewpage.h"
#include "app/dbtagger/dbtaggerselectionpage.h"
#include "app/dbtagger/dbtaggertextids.h"
#include "app/dbtagger/dbtaggertoomanyresultspage.h"
#include "app/dbtagger/dbtaggerwizard.h"
#include "app/model/audiofilemodel.h"
#include "app/model/iaudiofilemodel.h"
#include "app/model/modeldatatype.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/shell/headlessmainwindow.h"
#include "app/webservice/dbalbum.h"
#include "app/webservice/dbalbumgroup.h"
#include "app/webservice/dbartist.h"
#include "app/webservice/dbmedium.h"
#include "app/webservice/dbtrack.h"
#include "libcore/log/logger.h"
#include "libcore/net/network.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/dialogs/commondialogerrorpage.h"
#include "libgui/itemviews/selectiongeometry.h"
#include "libgui/tables/exttablewidget.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "tools/gallery/gallerypages.h"

namespace {

// Artist and album are fixed here, so files built by this helper differ just in path, title and
// track number and look like parts of one album. The tag carries no genre, which leaves room for
// the genre the preview page later shows as a change.
AudioFile *taggedFile(const QString &path, const QString &title, int track)
{
    auto *file = new AudioFile(path);
    auto *tag = new AudioTag;
    tag->addItemValue(TagItemType::Artist, QStringLiteral("Air"));
    tag->addItemValue(TagItemType::Album, QStringLiteral("Moon Safari"));
    tag->addItemValue(TagItemType::Title, title);
    tag->addItemValue(TagItemType::TrackNumber, track);
    file->setTag(tag, 0);
    return file;
}

// Title and artist credit are copied from the group, so the group must have both before this is
// called; a value set on it afterwards does not reach the release or its tracks. The release date
// is fixed and may differ from the group's own first release date.
DbAlbum *release(DbAlbumGroup *group, const QString &country, int discs)
{
    auto *album = new DbAlbum(group);
    album->group = group;
    album->title = group->title;
    album->artistCredit = group->artistCredit;
    album->status = 1;
    album->releaseEvents.insert(country, PartialDateTime(1998, 1, 16));
    const QStringList titles{"La femme d'argent",     "Sexy Boy",    "All I Need",
                             "Kelly Watch the Stars", "Talisman",    "Remember",
                             "You Make It Easy",      "Ce matin-là", "New Star in the Sky",
                             "Le voyage de Pénélope"};
    QList<DbMedium *> media;
    // Disc positions start at 1, and each disc gets the same ten titles. With discs at 0 the loop
    // does not run and the release is given an empty media list.
    for (int disc = 1; disc <= discs; ++disc) {
        auto *medium = new DbMedium(album);
        medium->position = disc;
        medium->format = 1;
        QList<DbTrack *> tracks;
        for (int i = 0; i < titles.size(); ++i) {
            auto *track = new DbTrack(medium);
            // The ids stay distinct within a release as long as a disc has fewer than 100 titles:
            // disc 1 gives 101 to 110, disc 2 would give 201 to 210. Two releases of the same
            // group repeat the same ids.
            track->id = 100 * disc + i + 1;
            track->position = i + 1;
            track->title = titles[i];
            track->artistCredit = group->artistCredit;
            // The length grows with the index, from 190000 for the first track to 253000 (190000 +
            // 7000 * 9) for the tenth, so no two tracks of a disc are equally long.
            track->length = 190000 + 7000 * i;
            tracks.append(track);
        }
        medium->setTracks(tracks);
        media.append(medium);
    }
    album->setMedia(media);
    return album;
}

// Encodes a plain coloured rectangle as PNG, entirely in memory. A width or height of zero would
// make a null image, which cannot be saved, and the result would be an empty array; the caller
// tests the width first.
QByteArray coverBytes(int width, int height, Qt::GlobalColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    // The buffer writes straight into bytes, so bytes has to be declared first and outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// One album wizard is taken through its pages in turn, then deleted, and a second wizard does the
// same for artwork. Pages are opened directly with setCurrentPage, so each must be given its data
// beforehand. A wizard is passed to snap while it is still needed, and to save as the last thing
// done with it.
void renderDbTagger(Gallery &gallery)
{
    // Nothing has been allocated yet, so leaving here has nothing to release.
    if (!mountApplicationPackages(gallery, QStringLiteral("database tagger")))
        return;
    HeadlessMainWindow window;
    window.tableModel()->setDataTypes({ModelDataType(TagItemType::Title), ModelDataType(TagItemType::Artist),
                                       ModelDataType(TagItemType::TrackNumber)});
    // Declared after the window, so it is destroyed before the window whose item model it
    // displays.
    QTableView view;
    view.setModel(window.model()->itemModel());
    window.setTableView(&view);
    auto *insert = new ModelInsertOperation(AudioFileSelection(window.model()));
    const QString base = QStringLiteral("/nonexistent/gallery/Air - Moon Safari/");
    // The first three titles equal the first three in release(), while the fourth is just "Kelly"
    // against "Kelly Watch the Stars". Four files also face ten tracks, so the assignment page has
    // an inexact title and tracks without a file to deal with.
    insert->files = {taggedFile(base + "01 - La femme d'argent.mp3", "La femme d'argent", 1),
                     taggedFile(base + "02 - Sexy Boy.mp3", "Sexy Boy", 2),
                     taggedFile(base + "03 - All I Need.mp3", "All I Need", 3),
                     taggedFile(base + "04 - Kelly.mp3", "Kelly", 4)};
    window.operationQueue()->apply(insert);
    // Rows can be selected only after the insert has been applied. The rectangle is one wide and
    // four high to match the four files above, so adding a file means changing it too.
    view.selectionModel()->select(selectionFromRect(view.model(), QRect(0, 0, 1, 4)),
                                  QItemSelectionModel::Select);
    *window.selection() = window.model()->cellSelection(view.selectionModel()->selection());

    auto *wizard = new DbTaggerWizard(DbTaggerWizard::AlbumMode);
    wizard->resize(1200, 800);
    gallery.snap(QStringLiteral("dbtagger-input"), wizard);
    wizard->setCurrentPage(wizard->noResultPage);
    gallery.snap(QStringLiteral("dbtagger-no-result"), wizard);
    wizard->setCurrentPage(wizard->tooManyResultsPage);
    gallery.snap(QStringLiteral("dbtagger-too-many"), wizard);
    // The error is logged before errorPage is made current, because the page itself is handed no
    // text here.
    Logger::error(DbTaggerServerUnreachableTextId, {QStringLiteral("address https://metadata.example.org/api"), QStringLiteral("example.org")});
    wizard->setCurrentPage(wizard->errorPage);
    gallery.snap(QStringLiteral("dbtagger-error"), wizard);

    DbTaggerAlbumResult result;
    // The artists and groups are constructed under the wizard and not deleted one by one. This
    // artist is shared by both lookup results below, so it has to last until the wizard goes.
    auto *air = new DbArtist(wizard);
    air->id = 5;
    air->name = QStringLiteral("Air");
    air->comment = QStringLiteral("French duo");
    auto *other = new DbArtist(wizard);
    other->id = 6;
    other->name = QStringLiteral("Air Supply");
    result.artists = {air, other};
    const struct {
        const char *title;
        int year;
        int type;
        bool official;
    } groups[] = {{"Moon Safari", 1998, 1, true},
                  {"Premiers symptômes", 1997, 1, true},
                  {"Moon Safari (live)", 1999, 1, false},
                  {"Talkie Walkie", 2004, 1, true}};
    for (const auto &entry : groups) {
        auto *group = new DbAlbumGroup(wizard);
        // The table holds UTF-8 text: "Premiers symptômes" has a two-byte letter that a Latin-1
        // conversion would turn into two characters.
        group->title = QString::fromUtf8(entry.title);
        group->artistCredit = QStringLiteral("Air");
        group->artists = {air};
        group->primaryType = entry.type;
        group->status = 1;
        // Despite its name, the flag leaves status alone, which is 1 for all four groups. A false
        // value adds a secondary type instead, as for "Moon Safari (live)".
        if (!entry.official)
            group->secondaryTypes = {6};
        group->firstReleaseDate = PartialDateTime(entry.year);
        // This comes after title and artist credit are set, since release() reads them from the
        // group. The two releases differ just in their country.
        group->setAlbums({release(group, QStringLiteral("FR"), 1), release(group, QStringLiteral("GB"), 1)});
        result.albumGroups.append(group);
    }
    wizard->selectionPage->setLookupResult(result);
    wizard->setCurrentPage(wizard->selectionPage);
    gallery.snap(QStringLiteral("dbtagger-selection"), wizard);

    // No row has been chosen by this function, so the album assigned is whichever one the
    // selection page made current after it received the result.
    wizard->assignmentPage->setAlbum(wizard->selectionPage->currentAlbum());
    wizard->setCurrentPage(wizard->assignmentPage);
    wizard->assignmentPage->assignmentTable->setCurrentCell(1, 1);
    gallery.snap(QStringLiteral("dbtagger-assignment"), wizard);

    auto *operation = new ModelUpdateOperation(*window.selection(), wizard);
    // The genre goes to the operation's working tag, which gives the preview a pending change to
    // show. The const view keeps the range loop from detaching the shared Qt list.
    for (AudioFile *file : std::as_const(wizard->audioFiles))
        operation->workingTag(file)->addItemValue(TagItemType::Genre, QStringLiteral("Electronic"));
    wizard->previewPage->setOperation(operation);
    wizard->setCurrentPage(wizard->previewPage);
    gallery.snap(QStringLiteral("dbtagger-preview"), wizard);
    // Images that could not be fetched are told under the change; long addresses wrap.
    QStringList failures;
    // The image number is put into the address by arg() first, so the finished address is what
    // fillPlaceholders() receives. The result is five failure lines that differ in that number
    // alone.
    for (int i = 1; i <= 5; ++i)
        failures.append(upperCaseFirst(
            fillPlaceholders(textForId(DownloadFailedTextId),
                             {QStringLiteral("https://images.example.org/release/"
                                             "6f1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d/front-%1-1200x1200.jpg")
                                  .arg(i),
                              QStringLiteral("The server did not answer in time")})));
    wizard->previewPage->setImageFailures(failures);
    wizard->setCurrentPage(wizard->previewPage);
    gallery.snap(QStringLiteral("dbtagger-preview-image-failures"), wizard);
    wizard->previewPage->setImageFailures({});

    // Values of the service that look like markup show as they are; a group whose releases
    // cannot be fetched (no service here) says why in the details, after the error page.
    DbTaggerAlbumResult odd;
    odd.artists = {air};
    auto *markup = new DbAlbumGroup(wizard);
    markup->id = 98;
    // The same string serves as title and artist credit, and release() copies both to the album
    // and the credit to its tracks, so the markup turns up in several places of the page.
    markup->title = QStringLiteral("<b>BOLD</b><img src=\"/nonexistent/cover.png\"><a href=\"http://x/\">link</a>");
    markup->artistCredit = markup->title;
    markup->artists = {air};
    markup->primaryType = 1;
    markup->status = 1;
    markup->firstReleaseDate = PartialDateTime(2001);
    markup->setAlbums({release(markup, QStringLiteral("FR"), 1)});
    // Unlike the other groups, this one never gets setAlbums(), so its releases are still to be
    // looked up when its row becomes current.
    auto *unfetched = new DbAlbumGroup(wizard);
    unfetched->id = 99;
    unfetched->title = QStringLiteral("Le voyage dans la lune");
    unfetched->artistCredit = QStringLiteral("Air");
    unfetched->artists = {air};
    unfetched->primaryType = 1;
    unfetched->status = 1;
    unfetched->firstReleaseDate = PartialDateTime(1990);
    odd.albumGroups = {markup, unfetched};
    wizard->selectionPage->setLookupResult(odd);
    wizard->setCurrentPage(wizard->selectionPage);
    gallery.snap(QStringLiteral("dbtagger-selection-markup"), wizard);
    wizard->selectionPage->albumTable->setCurrentCell(1, 0); // the unfetched group, the older one
    gallery.snap(QStringLiteral("dbtagger-release-lookup-error"), wizard);
    // The failed lookup has taken the wizard to another page, so the selection page must be opened
    // again before its details can be pictured.
    wizard->setCurrentPage(wizard->selectionPage);
    gallery.snap(QStringLiteral("dbtagger-selection-lookup-failed"), wizard);
    // The local results still hold pointers to objects made under this wizard; nothing below may
    // read them.
    delete wizard;

    auto *artwork = new DbTaggerWizard(DbTaggerWizard::ArtworkMode);
    artwork->resize(1200, 800);
    gallery.snap(QStringLiteral("dbtagger-artwork-input"), artwork);
    DbTaggerImageResult images;
    const struct {
        int type;
        const char *provider;
        const char *comment;
        int width;
        int height;
        Qt::GlobalColor color;
    } candidates[] = {{1, "A", "front cover", 600, 600, Qt::darkCyan},
                      {1, "B", "", 300, 300, Qt::darkMagenta},
                      {2, "A", "back cover", 500, 400, Qt::darkYellow},
                      {1, "B", "not downloaded", 0, 0, Qt::black}};
    for (const auto &candidate : candidates) {
        DbImageLookupEntry entry;
        entry.image = DbAlbumImage(candidate.type, QString::fromLatin1(candidate.provider),
                                   QString::fromLatin1(candidate.comment));
        // The last candidate has size 0 by 0, so its downloaded image stays at the default and the
        // page gets an entry without picture data. Only the width is tested.
        if (candidate.width > 0)
            entry.downloaded = CodedImage(coverBytes(candidate.width, candidate.height, candidate.color));
        images.images.entries.append(entry);
    }
    artwork->imageSelectionPage->setLookupResult(images);
    artwork->setCurrentPage(artwork->imageSelectionPage);
    gallery.snap(QStringLiteral("dbtagger-artwork-selection"), artwork);
    // The operation is created from the selection page's state, so the lookup result must already
    // be set there.
    artwork->imagePreviewPage->setOperation(artwork->imageSelectionPage->createOperation(artwork));
    artwork->setCurrentPage(artwork->imagePreviewPage);
    gallery.save(QStringLiteral("dbtagger-artwork-preview"), artwork);
}
