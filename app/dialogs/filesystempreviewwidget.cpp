/*
 * Shows relative paths as a tree and finds the rows of a path again to colour them. setPaths()
 * stores its input and rebuild() makes the rows, recording them in m_itemIndex under keys from
 * keyOf(). setPathColor() looks up with the same keys, so spellings that differ only in case meet
 * where the folder folds case. The index holds plain pointers to items the tree owns, so the two
 * are emptied together in clear().
 */
#include "app/dialogs/filesystempreviewwidget.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "libgui/icons/icons.h"
#include "libcore/image/codedimage.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/io/paths.h"
#include "libcore/text/formatting.h"
#include "libcore/text/textmatching.h"
#include "libgui/itemviews/colors.h"
#include "libtagging/model/filetype.h"

namespace {

QIcon fileIcon(const QString &name)
{
    // Filled on the first call and kept from then on. Suffixes are lower-cased on both sides, so
    // "A.FLAC" and "a.flac" get the same icon.
    static QSet<QString> audio;
    static QSet<QString> images;
    if (audio.isEmpty()) {
        for (const QString &suffix : FileType::allSuffixes())
            audio.insert(suffix.toLower());
        for (const QString &suffix : supportedImageReaderFormats())
            images.insert(suffix.toLower());
    }
    const QString suffix = QFileInfo(withoutTrailingSlash(name)).suffix().toLower();
    if (audio.contains(suffix))
        return loadIcon(QStringLiteral("audioFile"));
    if (images.contains(suffix))
        return loadIcon(QStringLiteral("image"));
    return loadIcon(QStringLiteral("file"));
}

} // namespace

FileSystemPreviewWidget::FileSystemPreviewWidget(QWidget *parent)
    : ExtTreeWidget(parent),
      m_caseRules(std::make_unique<FolderCaseRules>())
{
    setColumnCount(1);
}

FileSystemPreviewWidget::~FileSystemPreviewWidget() = default;

QString FileSystemPreviewWidget::keyOf(const QString &path)
{
    return m_caseRules->key(m_root.isEmpty() ? path : withTrailingSlash(m_root) + path);
}

void FileSystemPreviewWidget::setPaths(const QStringList &paths, const QString &root,
                                       std::unique_ptr<FolderCaseRules> rules)
{
    // Returning here leaves the present rows with their colours and their expansion.
    if (paths == m_paths && root == m_root)
        return;
    // Has to come before the given rules are taken over, because clear() replaces m_caseRules.
    clear();
    // What the computation of the paths asked of the disk is not asked again here, in the
    // window's thread.
    if (rules)
        m_caseRules = std::move(rules);
    m_paths = paths;
    m_root = root;
    rebuild();
}

void FileSystemPreviewWidget::clear()
{
    m_paths.clear();
    m_root.clear();
    // The pointers go before the tree deletes the items they refer to.
    m_itemIndex.clear();
    m_caseRules = std::make_unique<FolderCaseRules>();
    // Qualified, as the plain name would call this method again.
    QTreeWidget::clear();
}

void FileSystemPreviewWidget::rebuild()
{
    const QIcon folderIcon = loadIcon(QStringLiteral("folder"));
    QTreeWidgetItem *top = invisibleRootItem();
    if (!m_root.isEmpty()) {
        top = new QTreeWidgetItem(this, {visiblePath(m_root)});
        top->setIcon(0, folderIcon);
    }
    // Folder items by the key of their path, so that wide folders are not searched row by row.
    QHash<QString, QTreeWidgetItem *> folders;
    for (const QString &path : std::as_const(m_paths)) {
        const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        QTreeWidgetItem *current = top;
        QString prefix;
        // For "a/b/c.mp3" prefix becomes "a" and then "a/b"; the last part is left to the leaf
        // below.
        for (int i = 0; i + 1 < parts.size(); ++i) {
            const QString &name = parts.at(i);
            prefix = prefix.isEmpty() ? name : withTrailingSlash(prefix) + name;
            const QString key = keyOf(prefix);
            // Writing through the reference stores a new item in the hash. It stays valid because
            // nothing else is inserted while it is in use.
            QTreeWidgetItem *&child = folders[key];
            if (!child) {
                child = new QTreeWidgetItem(current, {visibleName(name)});
                child->setIcon(0, folderIcon);
            }
            current = child;
            m_itemIndex[key].append(current);
        }
        // Leaves are made without a lookup, so two paths with the same key give two rows, and both
        // are coloured together.
        auto *leaf = new QTreeWidgetItem(current, {visibleName(parts.last())});
        leaf->setIcon(0, fileIcon(parts.last()));
        m_itemIndex[keyOf(path)].append(leaf);
    }
    sortItems(0, Qt::AscendingOrder);
    // Above 100 paths the folders that hold nothing but files stay closed.
    if (m_paths.size() > 100)
        expandFolders(this, invisibleRootItem());
    else
        expandAll();
}

void FileSystemPreviewWidget::setPathColor(const QString &path, const QColor &color)
{
    const auto it = m_itemIndex.constFind(keyOf(path));
    if (it == m_itemIndex.constEnd())
        return;
    const QBrush background(color, Qt::SolidPattern);
    const QBrush foreground(contrastColor(color));
    for (QTreeWidgetItem *item : it.value()) {
        item->setData(0, Qt::BackgroundRole, background);
        item->setData(0, Qt::ForegroundRole, foreground);
    }
}

void FileSystemPreviewWidget::clearItemColors(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // An invalid value takes the colour off, and the view falls back to its own.
    item->setData(0, Qt::BackgroundRole, QVariant());
    item->setData(0, Qt::ForegroundRole, QVariant());
    for (int i = 0; i < item->childCount(); ++i)
        clearItemColors(item->child(i));
}

// Expands the grandparent of each item that has one, so a folder opens only if something lies two
// levels below it. For "a/b/c.mp3" the file opens "a", while "b" stays closed.
void FileSystemPreviewWidget::expandFolders(QTreeWidget *tree, QTreeWidgetItem *item)
{
    for (int i = 0; i < item->childCount(); ++i)
        expandFolders(tree, item->child(i));
    if (item->parent() && item->parent()->parent())
        tree->expandItem(item->parent()->parent());
}
