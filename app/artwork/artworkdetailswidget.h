#pragma once

#include <QWidget>

class ArtworkTagEditorWidget;
class ExtComboBox;
class ExtLineEdit;
class QGridLayout;
class QLabel;
class QToolButton;
struct ArtworkRowState;

// The properties of the artwork editor's current row besides the image: picture type and
// description to edit (or to make common to all files), the image's size, storage, format
// and quality to read. Works on the editor's row state; holds no state of its own.
class ArtworkDetailsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ArtworkDetailsWidget(ArtworkTagEditorWidget *editor, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    void updateGui();
    void readInputValues();
    ArtworkRowState *currentRowState() const;

    ExtComboBox *typeCombo = nullptr;
    QToolButton *typeEditButton = nullptr;
    QToolButton *typeUndoButton = nullptr;
    ExtLineEdit *descriptionEdit = nullptr;
    QToolButton *descriptionEditButton = nullptr;
    QToolButton *descriptionUndoButton = nullptr;
    QLabel *widthLabel = nullptr;
    QLabel *heightLabel = nullptr;
    QLabel *byteSizeLabel = nullptr;
    QLabel *linkedFileLabel = nullptr;
    QLabel *formatLabel = nullptr;
    QLabel *qualityLabel = nullptr;

public Q_SLOTS:
    void onTypeUniformStateChanged();
    void onDescriptionUniformStateChanged();

private:
    void setupGui();
    void addEditButtons(QGridLayout *grid, int column, QToolButton **edit, QToolButton **undo);
    QLabel *addValueRow(QGridLayout *grid, quint32 titleId);

    ArtworkTagEditorWidget *m_editor;
};
