/*
 * Lets the user pick from looked-up artwork, grouped in tabs by picture type, and turns the
 * checked pictures into a tag change. setLookupResult() takes in the candidates, empties unusable
 * ones, checks the best and builds the tabs; clicks toggle the checks, and createOperation() reads
 * them. The index into lookupResult.images.entries ties everything together: checkedFlags runs
 * parallel to that list and list items carry the index in Qt::UserRole, so entries must not be
 * reordered or removed without renewing both. The download link fetches missing images in a thread
 * on a copy, which then replaces lookupResult.
 */
#include "app/dbtagger/dbtaggerimageselectionpage.h"

#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPainter>
#include <QTabWidget>

#include "app/artwork/artworkpreparation.h"
#include "app/dbtagger/dbtaggerimageselectiondownloadthread.h"
#include "app/dbtagger/dbtaggerpreviewpage.h"
#include "app/dbtagger/dbtaggertextids.h"
#include "app/dbtagger/dbtaggerwaitcursor.h"
#include "app/dbtagger/dbtaggerwizard.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelupdateoperation.h"
#include "app/services/iappmainwindow.h"
#include "libcore/text/counttext.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/logger.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/itemviews/extitemdelegate.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/progress/progressdialog.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

DbTaggerImageSelectionPage::DbTaggerImageSelectionPage(DbTaggerWizard *wizard, QWidget *parent)
    : CommonDialogPage(parent),
      wizard(wizard)
{
    setTitle(upperCaseFirst(textForId(DbTaggerImageSelectionTitleTextId)));
    auto *layout = new QVBoxLayout(this);
    tabWidget = new QTabWidget(this);
    layout->addWidget(tabWidget);
    auto *info = new QLabel(formatValidationMessage(ValidationMessage(
                                0, upperCaseFirst(textForId(DbTaggerImageSelectionInfoTextId)))),
                            this);
    info->setAlignment(Qt::AlignCenter);
    info->setWordWrap(true);
    layout->addWidget(info);
    downloadLabel = new QLabel(this);
    downloadLabel->setAlignment(Qt::AlignCenter);
    downloadLabel->setContextMenuPolicy(Qt::NoContextMenu);
    downloadLabel->setTextFormat(Qt::RichText);
    downloadLabel->hide();
    connect(downloadLabel, &QLabel::linkActivated, this, &DbTaggerImageSelectionPage::onDownloadLinkClicked);
    layout->addWidget(downloadLabel);
}

// Empties the entry's image if it is too large, has no size or does not decode, and returns true
// just in that case. The entry itself stays, so indexes hold, and it counts as missing and can be
// downloaded again. The download thread calls this too, after a successful fetch.
bool DbTaggerImageSelectionPage::dropUnusableImage(DbImageLookupResult &images, int i)
{
    if (i < 0 || i >= images.entries.size())
        return false;
    DbImageLookupEntry &entry = images.entries[i];
    if (entry.downloaded.isEmpty())
        return false;
    const int width = entry.downloaded.width;
    const int height = entry.downloaded.height;
    // The size read from the header is checked before decoding, so a huge claim is never
    // allocated.
    const bool tooLarge = width > MaximumImageSide || height > MaximumImageSide;
    if (!tooLarge && width > 0 && height > 0 && !entry.downloaded.image().isNull())
        return false;
    Logger::warning(DbTaggerImageSkippedTextId, {entry.image.provider, entry.image.comment, width, height});
    entry.downloaded = CodedImage();
    return true;
}

void DbTaggerImageSelectionPage::setLookupResult(const DbTaggerImageResult &result)
{
    lookupResult = result;
    lookupResult.images.failures.clear(); // told by the search when nothing came
    QList<DbImageLookupEntry> &entries = lookupResult.images.entries;
    if (entries.size() > MaximumCandidates) {
        Logger::info(DbTaggerCandidatesDroppedTextId, {MaximumCandidates, int(entries.size())});
        // Cutting the list before the loop below spares decoding the candidates that go.
        entries.resize(MaximumCandidates);
    }
    for (int i = 0; i < entries.size(); ++i)
        dropUnusableImage(lookupResult.images, i);
    checkedFlags = QList<bool>(entries.size(), false);
    // The order matters: the best are picked among the images that passed the check, and the tabs
    // then draw their marks from checkedFlags.
    selectBestCandidates();
    rebuildTabs();
    updateDownloadLabel();
}

// Entries without an image are left out, so they get no list item and cannot be checked until
// downloaded.
QList<int> DbTaggerImageSelectionPage::candidatesOfPictureType(int pictureType) const
{
    QList<int> indexes;
    const QList<DbImageLookupEntry> &entries = lookupResult.images.entries;
    for (int i = 0; i < entries.size(); ++i) {
        if (!entries[i].downloaded.isEmpty() && entries[i].image.pictureType() == pictureType)
            indexes.append(i);
    }
    return indexes;
}

// Lower is better. With three providers in the list, those rank 0 to 2 and an unknown one gets 3,
// behind them.
int DbTaggerImageSelectionPage::providerRank(int index) const
{
    const QStringList providers = artworkDownloadProviders();
    const int rank = int(providers.indexOf(lookupResult.images.entries.value(index).image.provider));
    return rank < 0 ? int(providers.size()) : rank;
}

bool DbTaggerImageSelectionPage::isBetterCandidate(int a, int b) const
{
    const CodedImage &imageA = lookupResult.images.entries[a].downloaded;
    const CodedImage &imageB = lookupResult.images.entries[b].downloaded;
    const int preferred = artworkPreferredSize().width();
    if (preferred < 1) {
        // Without a preferred size the larger area wins. The product is 64-bit because 50000 x
        // 50000 is 2,500,000,000, more than a 32-bit int holds; a negative side counts as 0.
        const qint64 areaA = qint64(qMax(imageA.width, 0)) * qMax(imageA.height, 0);
        const qint64 areaB = qint64(qMax(imageB.width, 0)) * qMax(imageB.height, 0);
        if (areaA != areaB)
            return areaA > areaB;
    } else {
        // One side reaching the preferred width is enough: at 600, an image of 1000 x 400 beats
        // one of 599 x 599. If both reach it, 3000 x 3000 is no better than 600 x 600 and the
        // provider decides.
        const bool reachesA = imageA.width >= preferred || imageA.height >= preferred;
        const bool reachesB = imageB.width >= preferred || imageB.height >= preferred;
        if (reachesA != reachesB)
            return reachesA;
    }
    // Equal ranks give false both ways round, so selectBestCandidates() keeps the earlier entry.
    return providerRank(a) < providerRank(b);
}

// Checks one downloaded image for each image.type found. The tabs group by pictureType() instead,
// so a tab starts with more than one check if several types map to it.
void DbTaggerImageSelectionPage::selectBestCandidates()
{
    QMap<int, int> best; // image type -> entry
    const QList<DbImageLookupEntry> &entries = lookupResult.images.entries;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].downloaded.isEmpty())
            continue;
        const int type = entries[i].image.type;
        const auto it = best.find(type);
        if (it == best.end())
            best.insert(type, i);
        else if (isBetterCandidate(i, it.value()))
            it.value() = i;
    }
    for (int index : std::as_const(best))
        checkedFlags[index] = true;
}

QPixmap DbTaggerImageSelectionPage::thumbnail(const QByteArray &bytes, bool checked)
{
    QPixmap pixmap = QPixmap::fromImage(CodedImage(bytes).image());
    if (pixmap.width() > ThumbnailSide || pixmap.height() > ThumbnailSide)
        pixmap = pixmap.scaled(ThumbnailSide, ThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int width = ThumbnailSide + 2 * ThumbnailMargin;
    const int w = pixmap.width();
    const int h = pixmap.height();
    // The canvas ends at the picture's lower edge, which centres the picture in a square of
    // ThumbnailSide below the margin. With a side of 100, a margin of 10 and a picture 60 high,
    // the canvas is 90 high and the picture spans 30 to 90, around the square's middle at 60.
    QPixmap canvas(width, ThumbnailMargin + (ThumbnailSide + h) / 2);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    if (!pixmap.isNull())
        painter.drawPixmap((width - w) / 2, canvas.height() - h, pixmap);
    if (checked) {
        const QPixmap check = loadIcon(QStringLiteral("check")).pixmap(32, 32);
        // Placed by the picture's own width, so the mark lies in its lower right corner and not in
        // that of the wider canvas.
        painter.drawPixmap((width + w) / 2 - 32, canvas.height() - 32, check);
    }
    return canvas;
}

QString DbTaggerImageSelectionPage::caption(int index) const
{
    const DbImageLookupEntry &entry = lookupResult.images.entries[index];
    // The four texts go into one arg() call, so a percent sign with a digit in the comment is not
    // taken for a place marker. An empty comment leaves a line break at the end, which trimmed()
    // removes.
    return QStringLiteral("%1, %2, %3\n%4")
        .arg(entry.downloaded.format,
             upperCaseFirst(
                 textForId(DbTaggerImageSizeTextId).arg(entry.downloaded.width).arg(entry.downloaded.height)),
             upperCaseFirst(formatByteSize(entry.downloaded.size(), true)), entry.image.comment)
        .trimmed();
}

// Returns a list without a parent; it belongs to the caller until addTab() takes it over.
QListWidget *DbTaggerImageSelectionPage::createCandidateList(const QList<int> &indexes)
{
    auto *list = new QListWidget;
    list->setViewMode(QListView::IconMode);
    list->setWrapping(true);
    list->setWordWrap(true);
    list->setFlow(QListView::LeftToRight);
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A choice is shown by the mark in the thumbnail and kept in checkedFlags, so the view's own
    // selection is off.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFrameShape(QFrame::NoFrame);
    list->setFocusPolicy(Qt::TabFocus);
    const QSize grid(ThumbnailSide + 2 * ThumbnailMargin,
                     ThumbnailMargin + ThumbnailSide + 3 * list->fontMetrics().lineSpacing());
    list->setGridSize(grid);
    // As large as the largest canvas thumbnail() makes, so icons are not scaled down a second
    // time.
    list->setIconSize(QSize(ThumbnailSide + 2 * ThumbnailMargin, ThumbnailMargin + ThumbnailSide));
    // A view does not take ownership of its delegate, so the list is made its parent.
    auto *delegate = new ExtItemDelegate(list);
    delegate->decorationPosition = QStyleOptionViewItem::Top;
    list->setItemDelegate(delegate);
    connect(list, &QListWidget::itemClicked, this, &DbTaggerImageSelectionPage::onItemClicked);
    for (int index : indexes) {
        auto *item = new QListWidgetItem(list);
        // onItemClicked() reads this index back to find the entry.
        item->setData(Qt::UserRole, index);
        item->setData(
            Qt::DecorationRole,
            thumbnail(lookupResult.images.entries[index].downloaded.bytes(), checkedFlags.value(index)));
        item->setText(caption(index));
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        item->setSizeHint(grid);
    }
    return list;
}

// Decodes the shown images again for their thumbnails, which takes time, hence the wait cursor.
void DbTaggerImageSelectionPage::rebuildTabs()
{
    const DbTaggerWaitCursor wait(this);
    while (tabWidget->count() > 0) {
        QWidget *page = tabWidget->widget(0);
        tabWidget->removeTab(0);
        // removeTab() takes the page out without deleting it.
        delete page;
    }
    for (int pictureType : ArtworkTagItem::pictureTypeOrder()) {
        const QList<int> indexes = candidatesOfPictureType(pictureType);
        if (!indexes.isEmpty())
            tabWidget->addTab(createCandidateList(indexes),
                              upperCaseFirst(ArtworkTagItem::pictureTypeName(pictureType)));
    }
}

void DbTaggerImageSelectionPage::updateDownloadLabel()
{
    // 10 candidates with 7 images give 3 missing, a number that includes images dropped as
    // unusable. It is not kept up to date by itself, so this has to run after lookupResult
    // changes.
    const int missing = int(lookupResult.images.entries.size()) - lookupResult.images.downloadedCount();
    downloadLabel->setText(formatValidationMessage(ValidationMessage(
        0,
        upperCaseFirst(
            QStringLiteral("%1 <a href='.'>%2</a>")
                .arg(textForCount(missing, DbTaggerImagesMissingOneTextId, DbTaggerImagesMissingTextId)
                         .arg(missing),
                     textForId(DbTaggerDownloadLinkTextId))),
        true)));
    downloadLabel->setVisible(missing > 0);
}

void DbTaggerImageSelectionPage::onItemClicked(QListWidgetItem *item)
{
    const int index = item->data(Qt::UserRole).toInt();
    if (index < 0 || index >= checkedFlags.size())
        return;
    // Toggles this entry alone: several pictures of one type may be checked, or none.
    checkedFlags[index] = !checkedFlags[index];
    item->setData(Qt::DecorationRole,
                  thumbnail(lookupResult.images.entries[index].downloaded.bytes(), checkedFlags[index]));
}

void DbTaggerImageSelectionPage::onDownloadLinkClicked()
{
    QObject owner;
    BufferedLogger log;
    // The thread works on a copy, so a canceled run leaves the page as it was.
    auto *thread = new DbTaggerImageSelectionDownloadThread(lookupResult, &owner);
    if (!runProgressThread(thread, true, this)) {
        // Nothing fetched for want of a thread: the user learns why.
        if (thread->failedToStart())
            showLogMessageDialog(&log, this);
        return; // canceled: the thread has been detached and goes with what it fetched
    }
    // Taken after the run has ended, as takeResult() gives an empty result while the thread runs.
    // The thread fills entries in place, so checkedFlags still fits: earlier choices stay and new
    // pictures come unchecked.
    lookupResult = thread->takeResult();
    // Rebuilding deletes the tabs and the current index with them, so it is remembered here.
    const int current = tabWidget->currentIndex();
    rebuildTabs();
    tabWidget->setCurrentIndex(current);
    updateDownloadLabel();
    // validate() now has the failures of this attempt to report.
    Q_EMIT updateDialogGui();
}

// setLookupResult() clears the failures, so those reported here come from a later download on this
// page.
ValidationResult DbTaggerImageSelectionPage::validate()
{
    return imageFailureValidation(lookupResult.images.failures);
}

ArtworkTagItem *DbTaggerImageSelectionPage::createArtworkItem(int index, QObject *parent) const
{
    const DbImageLookupEntry &entry = lookupResult.images.entries[index];
    return new ArtworkTagItem(entry.downloaded, entry.image.pictureType(), entry.image.comment, parent);
}

ModelUpdateOperation *DbTaggerImageSelectionPage::createOperation(QObject *parent)
{
    QList<int> checked;
    // Flags are set just for entries with an image, by the preselection or by a click on a shown
    // item, so createArtworkItem() gets no empty picture.
    for (int i = 0; i < checkedFlags.size(); ++i) {
        if (checkedFlags[i])
            checked.append(i);
    }
    // Null stands for no change; the preview page accepts it and shows its note.
    if (checked.isEmpty())
        return nullptr;
    IAppMainWindow *window = IAppMainWindow::instance();
    const AudioFileSelection selection =
        window && window->selection() ? *window->selection() : AudioFileSelection();
    auto *operation = new ModelUpdateOperation(selection, parent);
    // Owns the template items until the method returns. They are gone after that, so the working
    // tag of each file gets clones of its own.
    QObject temporary;
    QList<ArtworkTagItem *> items;
    for (int index : std::as_const(checked))
        items.append(createArtworkItem(index, &temporary));
    for (AudioFile *file : std::as_const(wizard->audioFiles)) {
        AudioTag *tag = operation->workingTag(file);
        QList<TagItem *> clones;
        for (const ArtworkTagItem *item : std::as_const(items))
            clones.append(item->clone(tag));
        tag->setItems(TagItemType::Artwork, clones);
    }
    return operation;
}
