/*
 * Turns the option words that follow a file name into a list of changes, makes them on the file's
 * merged tag and tells which values the written file does not hold. Bad options, unknown item
 * types and unusable pictures are refused while parsing, so the later steps work on checked edits.
 * Saving reads the tags, applies the edits to tag 0 in their given order, writes, and only then
 * compares the tag with what the file holds. An exception from an edit leaves before the write.
 */
#include "tools/tagtool/tagedit.h"

#include <QDir>

#include "app/model/audiofileloading.h"
#include "app/model/audiofilewriterthread.h"
#include "app/model/datatypevalues.h"
#include "libcore/image/codedimage.h"
#include "libcore/io/wholefile.h"
#include "libcore/log/exception.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/taggingsettings.h"
#include "tools/tagtool/tagtooltextids.h"

namespace {
// A negative type means that no item type has this key. It is refused here, so that no edit from
// the command line carries a type the tag cannot look up.
int itemTypeOf(const QString &key)
{
    const int type = TagItem::typeByKey(key);
    if (type < 0)
        throw Exception(TagToolUnknownItemTypeTextId, {key}, false);
    return type;
}
} // namespace

QList<TagEdit> TagEdit::parse(const QStringList &arguments)
{
    QList<TagEdit> edits;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        TagEdit edit;
        if (option == u"--set")
            edit.kind = Set;
        else if (option == u"--add")
            edit.kind = Add;
        else if (option == u"--clear")
            edit.kind = Clear;
        else if (option == u"--picture")
            edit.kind = Picture;
        else
            throw Exception(TagToolUnknownOptionTextId, {option}, false);
        // Each round consumes two words, and the second is taken as the argument whatever it looks
        // like: in `--set --clear` the word `--clear` is the argument, and it then fails for
        // having no equals sign.
        if (++i >= arguments.size())
            throw Exception(TagToolMissingArgumentTextId, {option}, false);
        const QString &argument = arguments.at(i);

        if (edit.kind == Set || edit.kind == Add) {
            const qsizetype equals = argument.indexOf(u'=');
            // The search answers -1 without an equals sign and 0 when nothing stands before it;
            // both are refused. Only the first sign splits: `a=b=c` gives the key `a` and the
            // value `b=c`, and `a=` gives an empty value.
            if (equals <= 0)
                throw Exception(TagToolNotAnAssignmentTextId, {argument}, false);
            edit.itemType = itemTypeOf(argument.left(equals));
            edit.value = argument.mid(equals + 1);
        } else if (edit.kind == Clear) {
            edit.itemType = itemTypeOf(argument);
        } else {
            edit.itemType = ArtworkTagItem::Type;
            edit.picture = readFile(argument);
            // An empty format code means the bytes are no picture format that CodedImage knows.
            // Checking now reports the path, which the edit itself does not keep.
            if (CodedImage(edit.picture).formatCode().isEmpty())
                throw Exception(TagToolNotAPictureTextId, {argument}, false);
        }
        edits.append(edit);
    }
    return edits;
}

void TagEdit::applyAll(const QList<TagEdit> &edits, AudioTag *tag)
{
    for (const TagEdit &edit : edits) {
        // Stays true for Clear and Picture, which have no value to convert and so cannot fail this
        // way.
        bool applied = true;
        switch (edit.kind) {
        case Set:
            applied = tag->setItemValues(edit.itemType, {edit.value}, false);
            break;
        case Add:
            applied = tag->addItemValue(edit.itemType, edit.value);
            break;
        case Clear:
            tag->removeItems(edit.itemType);
            break;
        case Picture:
            // The picture becomes the file's only one, as its front cover.
            tag->removeItems(ArtworkTagItem::Type);
            tag->addItem(new ArtworkTagItem(CodedImage(edit.picture), ArtworkTagItem::FrontCover, QString()));
            break;
        }
        if (!applied)
            throw Exception(TagToolUnsuitableValueTextId, {TagItem::typeKey(edit.itemType), edit.value},
                            false);
    }
}

QSet<int> TagEdit::setItemTypes(const QList<TagEdit> &edits)
{
    QSet<int> types;
    for (const TagEdit &edit : edits) {
        // A cleared type has no value the file should hold. For `--set a=1 --add a=2 --clear b`
        // the set holds only the type of `a`.
        if (edit.kind != Clear)
            types.insert(edit.itemType);
    }
    return types;
}

QList<LogMessage> TagEdit::save(const QString &path, const QList<TagEdit> &edits)
{
    AudioFile file(path);
    file.taggingSettings = TaggingSettings::defaults();
    file.readTags(0);
    // Must stay before writeTags: a value that does not convert throws here, and the half-edited
    // tag is dropped with the local file object.
    applyAll(edits, file.tag(0));
    file.writeTags(0);
    QList<LogMessage> notStored;
    const QSet<int> asked = setItemTypes(edits);
    const auto texts = [](const QList<TagItem *> &items) {
        QStringList values;
        for (const TagItem *item : items)
            values.append(tagItemValue(*item, Qt::DisplayRole).toString());
        return quotedValueTexts(values);
    };
    const QString native = QDir::toNativeSeparators(path);
    try {
        compareWithFileHeld(file, [&](int type, const QList<TagItem *> &lost, const QList<TagItem *> &held) {
            QVariantList arguments{TagItem::typeKey(type), native, texts(lost)};
            // The fourth argument goes in only when the file holds something of this type, in step
            // with the text chosen below: the text for none held takes three arguments.
            if (!held.isEmpty())
                arguments.append(texts(held));
            notStored.append(
                LogMessage(held.isEmpty() ? TagToolValuesNotStoredNoneTextId : TagToolValuesNotStoredTextId,
                           asked.contains(type) ? LogLevel::Error : LogLevel::Warning, arguments));
        });
    } catch (const Exception &) {
        // Written all the same: what it holds could not be read back to tell.
    }
    // Messages gathered before a failed comparison are still returned. An empty list therefore
    // means that no loss was found, not that the comparison ran to its end.
    return notStored;
}
