#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QWidget>

#include "app/operations/audiofileselection.h"

class ModelUpdateOperation;
class QLayout;
class QScrollArea;
class QTabWidget;
class TagEditorWidget;

enum MultiTagEditorWidgetTextId : quint32 {
    InvolvedPeopleTabTextId = 2200575943u,
    NumberCountSeparatorTextId = 3381213730u,
};

// The tag editors of whole item categories, one tab per category (a label and an editor per
// item type) plus tabs of their own for the large editors.
class MultiTagEditorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MultiTagEditorWidget(QWidget *parent = nullptr);

    void addCategory(int category);
    // Off by default. When on, a new selection goes only to the editors of the current tab;
    // the others hold no files until their tab is shown, when they load it. A dock that
    // follows the table's selection loads a handful of editors instead of dozens for every
    // selection and every update.
    void setLoadsCurrentTabOnly(bool on) { m_loadsCurrentTabOnly = on; }
    void setSelection(const AudioFileSelection &selection);
    // An update replaced the tags of the loaded files, changing these item types: editors
    // that show none of them keep their load until the selection that follows, the others
    // are emptied. Tells whether any editor still holds files.
    bool releaseItems(const QSet<int> &changedItemTypes);
    void setCategorySelection(int category, const AudioFileSelection &selection);
    bool isModified();
    // Whether an editor holds a value it cannot take: its tab comes to the front and the
    // editor says why.
    bool explainRefusedInput();
    bool isCategoryModified(int category);
    // Writes only the editors that change something, so an OK that changed one field leaves
    // every other field of every file as it was loaded.
    void applyTo(ModelUpdateOperation *operation);
    void applyCategoryTo(int category, ModelUpdateOperation *operation);

    QTabWidget *tabs() const { return tabWidget; }
    const QList<TagEditorWidget *> &tagEditors() const { return editors; }
    QList<TagEditorWidget *> categoryEditors(int category) const { return editorsByCategory.value(category); }

Q_SIGNALS:
    void editingFinished(TagEditorWidget *editor);
    void editingCanceled(TagEditorWidget *editor);

private:
    QScrollArea *addTab(QLayout *layout, const QString &title);
    QScrollArea *addEditorTab(QWidget *editor, const QString &title);
    void loadEditors(const QList<TagEditorWidget *> &group, const AudioFileSelection &selection);
    void loadTab(int index);

    QTabWidget *tabWidget = nullptr;
    QList<TagEditorWidget *> editors;
    QMap<int, QList<TagEditorWidget *>> editorsByCategory;
    QHash<QWidget *, QList<TagEditorWidget *>> editorsByTab;
    bool m_loadsCurrentTabOnly = false;
    // The selection the tabs not yet shown load.
    AudioFileSelection m_selection;
    QSet<QWidget *> m_staleTabs;
};
