/*
 * Lets cells of the file table be edited in place and turns a changed editor into a
 * ModelUpdateOperation on the operation queue. An edit gets there in one of two ways. Either the
 * view hands the editor to setModelData, which applies it at once, or takeOpenEditor closes it in
 * the view, keeps the widget with its cells, files, paths and text, and leaves applyTakenEditor to
 * run from the event loop. A taken edit is applied only if its files are all still loaded;
 * otherwise a warning names the missing ones.
 */
#include "app/shell/audiofiletabledelegate.h"

#include <QAbstractItemView>
#include <QDir>
#include <QLineEdit>
#include <QObject>
#include <QSet>

#include "app/model/iaudiofilemodel.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/modeldatatype.h"
#include "app/services/iappmainwindow.h"
#include "app/shell/shelltextids.h"
#include "app/shell/tageditorrouting.h"
#include "libcore/log/logmessage.h"
#include "libcore/text/joinedlist.h"
#include "libcore/log/bufferedlogger.h"
#include "libtagging/model/audiofile.h"

namespace {
AudioFileSelection cellOf(IAudioFileModel *model, const QModelIndex &index)
{
    return model->cellSelection(QItemSelection(index, index));
}
} // namespace

AudioFileTableDelegate::AudioFileTableDelegate(OperationQueue *operationQueue, IAudioFileModel *model,
                                               QObject *parent)
    : ExtItemDelegate(parent),
      operationQueue(operationQueue),
      model(model)
{
}

void AudioFileTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    // Selected cells keep the active colours while the table has no focus.
    QStyleOptionViewItem active(option);
    active.state |= QStyle::State_Active;
    QStyledItemDelegate::paint(painter, active, index);
}

QWidget *AudioFileTableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    Q_UNUSED(option)
    QWidget *editor = nullptr;
    // A cell that cannot be edited gives null, so no editor opens; setEditor is told of that null
    // as well.
    if (model->isEditable(index))
        editor = TagEditorRouting::createInPlaceEditor(model->dataType(index).id, parent,
                                                       const_cast<AudioFileTableDelegate *>(this));
    setEditor(editor);
    return editor;
}

void AudioFileTableDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // Remembered because standingEditor and takeOpenEditor are given no index of their own.
    m_editorIndex = index;
    TagEditorRouting::setEditorSelection(editor, cellOf(model, index));
}

void AudioFileTableDelegate::setModelData(QWidget *editor, QAbstractItemModel *itemModel,
                                          const QModelIndex &index) const
{
    Q_UNUSED(itemModel)
    if (!TagEditorRouting::isEditorModified(editor))
        return;
    // Goes out of scope on return and deletes whatever is still its child by then.
    QObject owner;
    auto *operation = new ModelUpdateOperation(cellOf(model, index), &owner);
    TagEditorRouting::applyEditor(editor, operation);
    operationQueue->apply(operation);
}

void AudioFileTableDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // A taken editor lives on until its edit is applied.
    if (editor && editor == m_takenEditor)
        return;
    ExtItemDelegate::destroyEditor(editor, index);
}

// The recorded editor counts only while the view still shows it at the remembered index. One that
// was closed but not yet deleted fails the indexWidget comparison and gives null.
QWidget *AudioFileTableDelegate::standingEditor() const
{
    QWidget *open = editor();
    const auto *view = qobject_cast<const QAbstractItemView *>(parent());
    if (!open || !view || !m_editorIndex.isValid() || view->indexWidget(m_editorIndex) != open)
        return nullptr;
    return open;
}

// False means the input was refused: the user has been told why and the editor stays open. With no
// editor open there is nothing to commit, and the result is true.
bool AudioFileTableDelegate::commitOpenEditor()
{
    QWidget *open = standingEditor();
    if (!open)
        return true;
    if (TagEditorRouting::explainRefusedInput(open))
        return false;
    acceptEditor();
    return true;
}

void AudioFileTableDelegate::takeOpenEditor()
{
    QWidget *open = standingEditor();
    if (!open)
        return;
    // Only the event loop, which applies a taken edit first, lets the user open another
    // editor: there is never more than one taken edit.
    if (!m_takenEditor && TagEditorRouting::isEditorModified(open)) {
        // Must be set before closeEditor is emitted below, since destroyEditor spares only the
        // widget recorded here.
        m_takenEditor = open;
        m_takenCells = cellOf(model, m_editorIndex);
        m_takenFiles.clear();
        m_takenPaths.clear();
        for (AudioFile *file : m_takenCells.dataTypesByFile().keys()) {
            m_takenFiles.append(file);
            // The path is copied now because the file may be gone when the edit is applied, and
            // the warning still has to name it.
            m_takenPaths.append(QDir::toNativeSeparators(file->filePath()));
        }
        // findChild looks only at children, so an editor without a line edit inside leaves the
        // text empty.
        const auto *line = open->findChild<QLineEdit *>();
        m_takenText = line ? line->text() : QString();
        QMetaObject::invokeMethod(
            this, [this] { applyTakenEditor(); }, Qt::QueuedConnection);
    }
    // Through the signal, so that a late end reported by the editor itself finds it ended.
    Q_EMIT closeEditor(open, NoHint);
}

void AudioFileTableDelegate::applyTakenEditor()
{
    QWidget *taken = m_takenEditor;
    if (!taken)
        return;
    // Cleared before applying, so destroyEditor no longer spares this widget and another edit can
    // be taken.
    m_takenEditor = nullptr;
    const QSet<AudioFile *> loaded = model->modelData()->loadedFiles();
    QStringList gone;
    // One missing file drops the whole edit: with three files taken and one unloaded since, gone
    // holds one path and the other two stay unchanged too.
    for (int i = 0; i < m_takenFiles.size(); ++i) {
        if (!m_takenFiles.at(i) || !loaded.contains(m_takenFiles.at(i)))
            gone.append(m_takenPaths.at(i));
    }
    if (gone.isEmpty()) {
        QObject owner;
        auto *operation = new ModelUpdateOperation(m_takenCells, &owner);
        TagEditorRouting::applyEditor(taken, operation);
        operationQueue->apply(operation);
    } else {
        BufferedLogger logger;
        const QList<ModelDataType> types = m_takenCells.filesByDataType().keys();
        Logger::warning(InPlaceEditNotSetTextId,
                        {types.isEmpty() ? QString() : dataTypeDisplayName(types.first()), m_takenText,
                         joinedWithin(gone, LogMessage::MaxArgumentLength)});
        if (IAppMainWindow *window = IAppMainWindow::instance())
            window->showLogMessages(&logger);
    }
    m_takenCells = AudioFileSelection();
    m_takenFiles.clear();
    m_takenPaths.clear();
    m_takenText.clear();
    // destroyEditor skipped this widget, so its deletion is made up for here, on both outcomes.
    taken->deleteLater();
}
