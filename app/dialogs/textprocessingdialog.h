/*
 * Declares a dialog whose mode is fixed at construction and decides which group boxes are shown
 * and how their settings combine. Each selected cell passes from accept through processCell to
 * processText, which only computes a string and changes no tag. updateGui renews the clipboard
 * data that validation and text processing share.
 */
#pragma once

#include <QItemSelection>

#include "app/operations/audiofileselection.h"
#include "libgui/dialogs/commondialog.h"

class AudioFile;
class HowToRemoveGroupBox;
class ModelUpdateOperation;
class OperationQueue;
class QMimeData;
class WhatToInsertGroupBox;
class WhatToRemoveGroupBox;
class WhereToInsertGroupBox;

namespace TextProcessingMode {
// The constructor uses these values as indexes into its icon and title tables, so a changed number
// needs the tables changed with it.
enum Id : int {
    Insert = 0,
    Overwrite = 1,
    Remove = 2,
};
}

enum TextProcessingTextId : quint32 {
    InsertTextActionTextId = 3218031371u,
    OverwriteTextActionTextId = 4262627492u,
    RemoveTextActionTextId = 3750954001u,
    WhatToOverwriteTitleTextId = 3898762490u,
    WhatToRemoveInRemoveModeTitleTextId = 1975459395u,
};

// Inserts, overwrites or removes text in every selected text cell at once; OK applies one
// update operation (none when nothing changes). Positions count code points.
class TextProcessingDialog : public CommonDialog
{
    Q_OBJECT
public:
    // The selection is copied. The queue is only pointed to and may be null, in which case accept
    // applies nothing.
    TextProcessingDialog(TextProcessingMode::Id mode, const AudioFileSelection &selection,
                         OperationQueue *queue, QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~TextProcessingDialog() override;

    // Removing is valid at once; the other modes ask the insert box.
    ValidationResult validate() override;

    WhereToInsertGroupBox *whereToInsertBox() const { return m_whereToInsert; }
    HowToRemoveGroupBox *howToRemoveBox() const { return m_howToRemove; }
    WhatToRemoveGroupBox *whatToRemoveBox() const { return m_whatToRemove; }
    WhatToInsertGroupBox *whatToInsertBox() const { return m_whatToInsert; }

    // The new text of one value.
    QString processText(const QString &text, AudioFile *file, int rowOffset, int columnOffset) const;

public Q_SLOTS:
    void updateGui();
    void accept() override;

private:
    // Does nothing for a cell without a file, a textual tag item or a working tag.
    void processCell(const QModelIndex &index, int rowOffset, int columnOffset,
                     ModelUpdateOperation *operation);
    // The table's selected cells as few rectangles.
    QItemSelection cellRanges() const;

    TextProcessingMode::Id m_mode;
    AudioFileSelection m_selection;
    OperationQueue *m_queue;
    // Replaced on each updateGui call, so no copy of the pointer may be kept across one.
    QMimeData *m_clipboardData = nullptr;
    WhereToInsertGroupBox *m_whereToInsert = nullptr;
    HowToRemoveGroupBox *m_howToRemove = nullptr;
    WhatToRemoveGroupBox *m_whatToRemove = nullptr;
    WhatToInsertGroupBox *m_whatToInsert = nullptr;
};
