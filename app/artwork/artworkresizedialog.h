#pragma once

#include "libgui/dialogs/commondialog.h"

class ArtworkTagEditorWidget;
class ExtSpinBox;
class QCheckBox;
class QRadioButton;

// Changes the pixel size of the artwork of the editor's current row in every selected file:
// to a size in pixels or by a percentage, keeping the aspect ratio or not, optionally only
// shrinking. Each image keeps its format and quality; the pixels always come from the image
// as loaded. Changes only the row state; the command finishes the edit.
class ArtworkResizeDialog : public CommonDialog
{
    Q_OBJECT
public:
    ArtworkResizeDialog(ArtworkTagEditorWidget *editor, Qt::WindowFlags flags = {});

    ValidationResult validate() override;
    QPushButton *acceptButton() const { return okButton; }
    // The size an image of the given size gets from the dialog's choice; never below 1 x 1.
    QSize targetSize(const QSize &size) const;

    QRadioButton *absoluteButton = nullptr;
    QRadioButton *relativeButton = nullptr;
    QCheckBox *shrinkOnlyBox = nullptr;
    QCheckBox *keepAspectRatioBox = nullptr;
    QLabel *widthLabel = nullptr;
    QLabel *heightLabel = nullptr;
    ExtSpinBox *widthInput = nullptr;
    ExtSpinBox *heightInput = nullptr;

public Q_SLOTS:
    void accept() override;

private Q_SLOTS:
    void resizeModeChanged();
    void inputValueChanged();

private:
    // The dialog's choice as values, for the workers that resize.
    struct Choice {
        bool absolute = false;
        bool relative = false;
        bool sameSize = false;
        bool keepAspectRatio = false;
        bool shrinkOnly = false;
        int width = 0;
        int height = 0;
    };
    Choice choice() const;
    static QSize targetSize(const Choice &choice, const QSize &size);

    ArtworkTagEditorWidget *m_editor;
    int maxWidth = -1;
    int maxHeight = -1;
    bool sameSize = false;
    bool updating = false;
    QString countMessage;
};
