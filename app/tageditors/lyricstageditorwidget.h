#pragma once

#include <QVariant>

#include "app/tageditors/uniformtageditorwidget.h"

class QAction;
class QPlainTextEdit;

enum LyricsTagEditorWidgetTextId : quint32 {
    OpenLyricsTextId = 967204526u,
    OpenLyricsHelpTextId = 192388972u,
    SaveLyricsTextId = 1578288586u,
    SaveLyricsHelpTextId = 2957594214u,
    EditLyricsTextId = 89773677u,
    UndoLyricsTextId = 1511911974u,
    LyricsDetailsTextId = 1485487688u,
    ReplaceLyricsQuestionTextId = 2689340869u,
    LyricsTextFilesTextId = 1760542118u,        // shared: "text files"
    LyricsLoadedDescriptionTextId = 405775231u, // [files caption]
    LyricsFileTooLargeTextId = 1083911633u,     // [path, size, largest size]
    LyricsFileNotTextTextId = 1344708973u,      // [path]
};

// The unsynchronised lyrics of all selected files in one text box, with commands to open
// a text file, save the text to one, open a mixed row for editing, undo that, and edit
// the description and language of every file's lyrics at once.
class LyricsTagEditorWidget : public UniformTagEditorWidget
{
    Q_OBJECT
public:
    // Lyrics files larger than this are refused: no lyrics text comes near it.
    static constexpr qint64 MaximumFileSize = 1024 * 1024;

    explicit LyricsTagEditorWidget(int mode, QWidget *parent = nullptr);

    // The text of a lyrics file, its encoding detected, line ends as line feeds. Throws (logged)
    // for a file that cannot be read, is larger than MaximumFileSize or holds no text.
    static QString readLyricsFile(const QString &path);

    QPlainTextEdit *textBox() const { return textEdit; }
    QAction *openCommand() const { return openAction; }
    QAction *saveCommand() const { return saveAction; }
    QAction *editCommand() const { return editAction; }
    QAction *undoCommand() const { return undoAction; }
    QAction *detailsCommand() const { return detailsAction; }
    QVariant pendingDescriptionValue() const { return pendingDescription; }
    QVariant pendingLanguageValue() const { return pendingLanguage; }

private Q_SLOTS:
    void onOpen();
    void onSave();
    void onEdit();
    void onUndo();
    void onEditDetails();
    void updateActions();

protected:
    void updateGui() override;
    bool isRowModified(AudioFile *file, int row) const override;
    bool isRowEmpty(AudioFile *file, int row) const override;
    void writeRow(TagItem *item, AudioFile *file, int row) override;
    void toggleRowEditing(int row) override;
    bool isItemChanged(const TagItem *entry, const TagItem *existing) const override;

private:
    bool isEditing() const { return isRowEditing(0); }

    QAction *openAction = nullptr;
    QAction *saveAction = nullptr;
    QAction *editAction = nullptr;
    QAction *undoAction = nullptr;
    QAction *detailsAction = nullptr;
    QPlainTextEdit *textEdit = nullptr;
    QVariant pendingDescription;
    QVariant pendingLanguage;
    bool loadedUniform = true;
    int itemFileCount = 0;
};
