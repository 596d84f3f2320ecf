#pragma once

#include <QEvent>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include "app/operations/audiofileselection.h"

class AudioFile;
class ModelUpdateOperation;
class QGridLayout;
class TagItem;

enum TagEditorWidgetTextId : quint32 {
    MixedValuesTextId = 2197803791u, // shown where the selected files hold different values
};

// The base of every tag editor: edits the items of one tag item type for all files of a
// selection at once. Per selected file there is one working entry per value row (an item
// of the file's combined tag, never changed, or an item the editor owns, a child of the
// editor); they are written into the working tags of a ModelUpdateOperation. Entries are
// read from the files' tags until an edit changes one: only the files an edit touched keep
// a list of their own, so a large selection costs no memory per file.
//
// Editors are made only through createEditor; each class registers a factory by item type
// or by item data type (registerTagEditors, always linked). GUI thread only.
//
// Host's road: createEditor -> setSelection(selection) -> the user edits -> on
// editingFinished: isModified; when true, a ModelUpdateOperation over the selection,
// applyTo, OperationQueue::apply. The editor keeps its own items after applyTo (the
// operation gets copies), so it may be applied again or given a new selection.
class TagEditorWidget : public QWidget
{
    Q_OBJECT
public:
    enum Mode : int {
        InlineMode = 0,      // the file table's in-place cell editor
        SingleValueMode = 1, // dialogs and docks, item types with one value
        AppendMode = 2,      // no rows; first after the last item
        MultiValueMode = 3,  // dialogs, every value of multi-value item types
        DockMode = 4,        // docks that prefer it (the artwork dock)
    };

    class AbstractFactory
    {
    public:
        virtual ~AbstractFactory() = default;
        virtual TagEditorWidget *create(int itemType, int mode, QWidget *parent) const = 0;
        // Mode 0 needs inlineEditor, mode 4 dockEditor; every other mode is served.
        bool isAvailable(int mode) const;

        bool inlineEditor = false;
        bool dockEditor = false;
    };

    template<class Editor>
    class ItemTypeTagEditorFactory : public AbstractFactory
    {
    public:
        TagEditorWidget *create(int itemType, int mode, QWidget *parent) const override
        {
            return new Editor(itemType, mode, parent);
        }
    };

    template<class Editor>
    class DataTypeTagEditorFactory : public AbstractFactory
    {
    public:
        TagEditorWidget *create(int itemType, int mode, QWidget *parent) const override
        {
            return new Editor(itemType, mode, parent);
        }
    };

    // Enters the factory (which must live for the whole process) under the key, by item type
    // or by item data type; a second registration of a key is ignored. Also tells the
    // toolkit's editor registry, which the file table asks.
    static void registerTagEditorFactory(bool byItemType, int key, AbstractFactory *factory,
                                         bool inlineEditor, bool dockEditor);

    static AbstractFactory *findFactory(int itemType);
    static bool hasEditor(int itemType, int mode);
    // Null unless hasEditor; the fresh editor has had updateGui once (so it is disabled).
    static TagEditorWidget *createEditor(int itemType, int mode, QWidget *parent);
    static bool isMultiValueItemType(int itemType);
    // The largest number of items of the type over the selection's files.
    static int maxItemCount(int itemType, const AudioFileSelection &selection);
    // Enables the input, or disables it and shows the mixed-values placeholder.
    static void setInputWidgetEnabled(QWidget *input, bool enabled);

    static QEvent::Type editingStartedEventType();
    static QEvent::Type editingFinishedEventType();
    // A "started" or "finished" posted for one visit of the user to an editor (numbered by
    // the event filter): it may arrive after that visit is over, the user back in the editor.
    class VisitEvent : public QEvent
    {
    public:
        VisitEvent(Type type, quint64 visit)
            : QEvent(type),
              visit(visit)
        {
        }
        const quint64 visit;
    };

    TagEditorWidget(int itemType, int mode, QWidget *parent = nullptr);
    ~TagEditorWidget() override;

    int itemType() const { return m_itemType; }
    int mode() const { return m_mode; }
    const AudioFileSelection &selection() const { return m_selection; }
    int rowCount() const { return m_rowCount; }
    int first() const { return m_first; }
    int count() const { return m_count; }
    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }

    // Loads the working rows (-1, -1: first and count chosen by the mode); discards edits.
    void setSelection(const AudioFileSelection &selection, int first = -1, int count = -1);
    // Per file (in load order) the entry at the row; null for a missing entry.
    QList<TagItem *> itemsAtRow(int row) const;
    // The selected files in the order they were loaded.
    const QList<AudioFile *> &files() const { return m_files; }

    // An update that changed these item types of the loaded files has replaced their tags:
    // whether the editor keeps its load until the selection that follows, which a new load
    // would show alike. Not when the update changed its item type, it holds entries of its
    // own (which may point into a replaced tag) or the user has been in it since the load:
    // the caller then empties it. The editor reads the files' tags anew whenever it asks.
    // While an edit of a dock's editor is applied, the editors of other fields the user has
    // opened or typed into keep what they show as well (none of their own entries provided):
    // the click that left the edited field may just have opened one of them.
    virtual bool keepLoadAcrossUpdate(const QSet<int> &changedItemTypes);
    static bool isApplyingDockEdit() { return s_dockEdits > 0; }
    // Marks the application of an edit made in a dock, for keepLoadAcrossUpdate.
    class DockEditScope
    {
    public:
        DockEditScope() { ++s_dockEdits; }
        ~DockEditScope() { --s_dockEdits; }
        DockEditScope(const DockEditScope &) = delete;
        DockEditScope &operator=(const DockEditScope &) = delete;
    };
    // After keepLoadAcrossUpdate: takes the selection over without reading the files again
    // when it holds the files loaded and nothing touched the editor meanwhile. False, with
    // nothing changed, otherwise: the caller loads it with setSelection.
    bool resumeKeptLoad(const AudioFileSelection &selection);

    // The working entry at the row for a selected file; null for none.
    TagItem *workingItem(AudioFile *file, int row) const;
    // The item of the file's tag the row held when the selection was loaded; null for rows
    // added since and for files outside the selection.
    const TagItem *loadedItem(AudioFile *file, int row) const;
    // The same for a file known to be selected.
    const TagItem *tagItemAtRow(AudioFile *file, int row) const;

    // Turns the input widgets into working items.
    void commitInput();
    // Commits, then tells whether applying would change any file.
    bool isModified();
    // Commits and writes the rows into the operation's working tags: only files whose
    // values change get a working tag. The operation gets copies of the editor's items.
    void applyTo(ModelUpdateOperation *operation);

    // A click on an input that shows different values: opens the input's row for typing,
    // with the focus in it; false when the widget is no such input.
    virtual bool openMixedRowAt(QWidget *widget);
    // The input that holds a value the editor cannot take (an impossible date), or null; the
    // base has no such input.
    virtual QWidget *refusedInput() const;
    // Whether an input holds such a value: then it takes the focus and says why, as Return
    // in it does, and what would end the editor does not.
    bool explainRefusedInput();

    bool event(QEvent *event) override;

Q_SIGNALS:
    void editingFinished(TagEditorWidget *editor);
    void editingCanceled(TagEditorWidget *editor);

protected:
    virtual void updateGui();
    virtual void insertRow(const TagItem *item, int row);
    virtual void onRowMoved(int from, int to);
    virtual void onRowRemoved(int row);
    virtual void readInputValues();
    virtual bool isRowModified(AudioFile *file, int row) const = 0;
    virtual bool isRowEmpty(AudioFile *file, int row) const = 0;
    virtual void writeRow(TagItem *item, AudioFile *file, int row) = 0;
    virtual void onEditingStarted(QEvent *event);
    // Tells why the input, the one refusedInput names, refused what it holds.
    virtual void showInputRefusal(QWidget *input);
    virtual void finishEditing(QEvent *event);

    bool ownsItem(const TagItem *item) const;
    // workingItem for a file of files(), without looking the file up in the selection: for
    // walks over every selected file, which run for thousands after each update.
    TagItem *selectedFileItem(AudioFile *file, int row) const;
    // Whether the working entry would change the file's item; editors whose details the
    // item's comparison leaves out (a language) compare those too.
    virtual bool isItemChanged(const TagItem *entry, const TagItem *existing) const;
    // Whether applying would change the file.
    bool isFileModified(AudioFile *file) const;
    // Something of the editor changed since its load (an input, a row, a detail).
    void markTouched() { m_touched = true; }
    // Emits editingFinished once the event being delivered is over: the owner applies the
    // edit and loads the editor again, which may replace the widgets that event is still
    // being delivered to (a completer's popup, a row's input or button).
    void finishEditingLater();

    int m_itemType;
    int m_mode;
    AudioFileSelection m_selection;
    int m_rowCount = 0;
    int m_first = 0;
    int m_count = 0;
    QString m_description;
    QGridLayout *gridLayout = nullptr;

private:
    void clearItems();
    // The file's own list of working entries, made from the loaded ones on first use.
    QList<TagItem *> &changedItems(AudioFile *file);
    void setWorkingItem(AudioFile *file, int row, TagItem *item);

    QList<AudioFile *> m_files;
    // Per row, the index (from m_first) of the tag item it was loaded from; -1 for rows
    // added since. Rows are added, moved and removed for all files alike.
    QList<int> m_loadedRows;
    // The working entries, every row, of the files whose entries differ from the loaded ones.
    QHash<AudioFile *, QList<TagItem *>> m_changedItems;
    // Since the load: the user was in the editor or something of it changed.
    bool m_touched = false;
    bool m_loadKept = false;
    // Kept through a dock's edit although the user had been in the editor.
    bool m_keptThroughDockEdit = false;
    static inline int s_dockEdits = 0;
};
