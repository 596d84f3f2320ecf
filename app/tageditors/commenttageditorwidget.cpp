/*
 * Adds a description and a language to the multi-line text editor as detail fields. detailValue
 * and setDetailValue move them between a CommentTagItem and plain variants by field id, and
 * isItemChanged makes a new language count as a change.
 */
#include "app/tageditors/commenttageditorwidget.h"

#include "app/tageditors/tageditordetailsdialog.h"
#include "libcore/locale/localetables.h"
#include "libtagging/model/commenttagitem.h"

CommentTagEditorWidget::CommentTagEditorWidget(int mode, QWidget *parent)
    : MultiLineStringTagEditorWidget(TagItemType::Comment, mode, parent)
{
    setDetailsVisible(true);
}

QList<int> CommentTagEditorWidget::detailFields() const
{
    return {TagEditorDetailsDialog::DescriptionDetail, TagEditorDetailsDialog::LanguageDetail};
}

QVariant CommentTagEditorWidget::detailValue(const TagItem *item, int field) const
{
    const auto *comment = dynamic_cast<const CommentTagItem *>(item);
    // An item of another class, or null, yields an invalid variant; setDetailValue leaves such an
    // item untouched.
    if (!comment)
        return QVariant();
    if (field == TagEditorDetailsDialog::DescriptionDetail)
        return comment->description;
    // The language travels as its code, which setDetailValue looks up again to restore the whole
    // record.
    if (field == TagEditorDetailsDialog::LanguageDetail)
        return comment->language.iso639_2T;
    return QVariant();
}

void CommentTagEditorWidget::setDetailValue(TagItem *item, int field, const QVariant &value)
{
    auto *comment = dynamic_cast<CommentTagItem *>(item);
    if (!comment)
        return;
    if (field == TagEditorDetailsDialog::DescriptionDetail)
        comment->description = value.toString();
    else if (field == TagEditorDetailsDialog::LanguageDetail)
        comment->language = languageByCode(value.toString()); // an unknown code: the empty record
}

bool CommentTagEditorWidget::isItemChanged(const TagItem *entry, const TagItem *existing) const
{
    // The item's own comparison leaves the language out; a new language is a change here.
    const auto *a = dynamic_cast<const CommentTagItem *>(entry);
    const auto *b = dynamic_cast<const CommentTagItem *>(existing);
    // The same text with "deu" in one and "eng" in the other is a change. Unless both are
    // comments, equals() alone decides.
    return !entry->equals(existing) || (a && b && a->language.iso639_2T != b->language.iso639_2T);
}
