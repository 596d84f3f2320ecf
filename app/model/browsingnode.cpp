/*
 * Keeps a tree of named nodes in which each node holds its children twice: in a list that gives
 * their order and in a map that finds them by name. Adding and clearing change both, sorting only
 * the list.
 */
#include "app/model/browsingnode.h"

#include <algorithm>

BrowsingNode::BrowsingNode(const QString &name, const QString &displayText, const QIcon &icon,
                           QObject *parent)
    : QObject(parent),
      m_name(name),
      m_displayText(displayText),
      m_icon(icon)
{
}

void BrowsingNode::addChild(BrowsingNode *child)
{
    if (!child || m_children.contains(child))
        return;
    m_children.append(child);
    m_childrenByName.insert(child->name(), child);
    child->setParent(this);
}

BrowsingNode *BrowsingNode::descendant(const QStringList &names) const
{
    const BrowsingNode *node = this;
    for (const QString &name : names) {
        node = node->m_childrenByName.value(name);
        if (!node)
            return nullptr;
    }
    return const_cast<BrowsingNode *>(node);
}

QStringList BrowsingNode::path() const
{
    QStringList result;
    // The topmost node's own name comes first in the path, whereas descendant() starts with a
    // child's name, so that first name must be dropped before the topmost node can follow the
    // rest.
    if (const auto *parentNode = qobject_cast<const BrowsingNode *>(parent()))
        result = parentNode->path();
    result.append(m_name);
    return result;
}

void BrowsingNode::clearChildren()
{
    // Both containers are emptied before the deletion starts, so neither holds a pointer to a
    // deleted child.
    const QList<BrowsingNode *> children = m_children;
    m_children.clear();
    m_childrenByName.clear();
    qDeleteAll(children);
}

void BrowsingNode::sortChildren(bool recursive)
{
    std::stable_sort(m_children.begin(), m_children.end(), [](const BrowsingNode *a, const BrowsingNode *b) {
        return a->m_displayText.localeAwareCompare(b->m_displayText) < 0;
    });
    if (recursive) {
        for (BrowsingNode *child : std::as_const(m_children))
            child->sortChildren(true);
    }
}
