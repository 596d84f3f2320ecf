/*
 * Fills the two factory tables of TagEditorWidget, one keyed by item type and one by data type.
 * registerTagEditors first enters the editors made for one item type, then the general editors for
 * the Boolean, DateTime, Integer and String data types, and last the artwork editor. The tables
 * keep plain pointers to the factories, which are therefore static objects. findFactory asks the
 * item type table first, so the order of these steps has no influence on which editor is chosen.
 */
#include "app/tageditors/tageditorregistration.h"

#include "app/artwork/artworktageditorwidget.h"
#include "app/tageditors/booleantageditorwidget.h"
#include "app/tageditors/commenttageditorwidget.h"
#include "app/tageditors/filetypetageditorwidget.h"
#include "app/tageditors/involvedpeoplelisttageditorwidget.h"
#include "app/tageditors/genretageditorwidget.h"
#include "app/tageditors/languagetageditorwidget.h"
#include "app/tageditors/licensetageditorwidget.h"
#include "app/tageditors/lyricstageditorwidget.h"
#include "app/tageditors/mediatypetageditorwidget.h"
#include "app/tageditors/ratingtageditorwidget.h"
#include "app/tageditors/releasecountrytageditorwidget.h"
#include "app/tageditors/releasestatustageditorwidget.h"
#include "app/tageditors/releasetypetageditorwidget.h"
#include "app/tageditors/scripttageditorwidget.h"
#include "app/tageditors/datetimetageditorwidget.h"
#include "app/tageditors/integertageditorwidget.h"
#include "app/tageditors/stringtageditorwidget.h"
#include "app/tageditors/userdefinedlinktageditorwidget.h"
#include "app/tageditors/userdefinedtexttageditorwidget.h"
#include "app/tageditors/tageditorwidget.h"
#include "libtagging/model/tagitem.h"

namespace {

// Editors of one fixed item type take only the mode.
template<class Editor>
class FixedItemTypeFactory : public TagEditorWidget::AbstractFactory
{
public:
    TagEditorWidget *create(int itemType, int mode, QWidget *parent) const override
    {
        Q_UNUSED(itemType)
        return new Editor(mode, parent);
    }
};

// There is one static factory per Editor class, not per call. An editor class may therefore be
// registered for one item type only: a second call would share the factory and overwrite its
// inline and dock flags.
template<class Editor>
void registerFixed(int itemType, bool inlineEditor, bool dockEditor)
{
    static FixedItemTypeFactory<Editor> factory;
    TagEditorWidget::registerTagEditorFactory(true, itemType, &factory, inlineEditor, dockEditor);
}

void registerItemTypeEditors()
{
    // The first flag allows an editor inside a table cell, the second one in a dock; the other
    // modes are open to every registered editor. With true and false, Genre is offered in
    // InlineMode, SingleValueMode, AppendMode and MultiValueMode but not in DockMode.
    registerFixed<GenreTagEditorWidget>(TagItemType::Genre, true, false);
    registerFixed<FileTypeTagEditorWidget>(TagItemType::FileType, true, false);
    registerFixed<MediaTypeTagEditorWidget>(TagItemType::MediaType, true, false);
    registerFixed<ReleaseStatusTagEditorWidget>(TagItemType::ReleaseStatus, true, false);
    registerFixed<ReleaseTypeTagEditorWidget>(TagItemType::ReleaseType, true, false);
    registerFixed<LanguageTagEditorWidget>(TagItemType::Language, true, false);
    registerFixed<ReleaseCountryTagEditorWidget>(TagItemType::ReleaseCountry, true, false);
    registerFixed<ScriptTagEditorWidget>(TagItemType::Script, true, false);
    registerFixed<CommentTagEditorWidget>(TagItemType::Comment, true, false);
    // From here on the editors are not offered inside a cell, so hasEditor returns false for
    // InlineMode.
    registerFixed<LicenseTagEditorWidget>(TagItemType::License, false, false);
    registerFixed<RatingTagEditorWidget>(TagItemType::Rating, false, false);
    registerFixed<LyricsTagEditorWidget>(TagItemType::Lyrics, false, false);
    registerFixed<UserDefinedLinkTagEditorWidget>(TagItemType::UserDefinedLink, false, false);
    registerFixed<UserDefinedTextTagEditorWidget>(TagItemType::UserDefinedText, false, false);
    registerFixed<InvolvedPeopleListTagEditorWidget>(TagItemType::InvolvedPeopleList, false, false);
}

} // namespace

void registerTagEditors()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work starts, so a call that arrives during registration returns at once.
    registered = true;

    registerItemTypeEditors();

    static TagEditorWidget::DataTypeTagEditorFactory<BooleanTagEditorWidget> booleanFactory;
    static TagEditorWidget::DataTypeTagEditorFactory<DateTimeTagEditorWidget> dateTimeFactory;
    static TagEditorWidget::DataTypeTagEditorFactory<IntegerTagEditorWidget> integerFactory;
    static TagEditorWidget::DataTypeTagEditorFactory<StringTagEditorWidget> stringFactory;
    TagEditorWidget::registerTagEditorFactory(false, TagItemDataType::Boolean, &booleanFactory, true, false);
    TagEditorWidget::registerTagEditorFactory(false, TagItemDataType::DateTime, &dateTimeFactory, true,
                                              false);
    TagEditorWidget::registerTagEditorFactory(false, TagItemDataType::Integer, &integerFactory, true, false);
    TagEditorWidget::registerTagEditorFactory(false, TagItemDataType::String, &stringFactory, true, false);
    // Artwork has no in-place cell editor but an editor of its own for the artwork dock.
    static TagEditorWidget::ItemTypeTagEditorFactory<ArtworkTagEditorWidget> artworkFactory;
    // With these flags isAvailable refuses InlineMode and accepts DockMode as well as the three
    // remaining modes.
    TagEditorWidget::registerTagEditorFactory(true, TagItemType::Artwork, &artworkFactory, false, true);
}
