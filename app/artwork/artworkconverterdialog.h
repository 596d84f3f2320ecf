#pragma once

#include <QList>
#include <QStringList>

#include "libgui/dialogs/commondialog.h"

class ArtworkTagEditorWidget;
class QGroupBox;
class QRadioButton;
class SliderSelector;

// Re-encodes the artwork of the editor's current row, in every selected file, in a chosen
// image format and quality. Changes only the row state; the command finishes the edit.
class ArtworkConverterDialog : public CommonDialog
{
    Q_OBJECT
public:
    ArtworkConverterDialog(ArtworkTagEditorWidget *editor, Qt::WindowFlags flags = {});
    ~ArtworkConverterDialog() override;

    ValidationResult validate() override;
    QPushButton *acceptButton() const { return okButton; }
    // The formats offered: those of the preferred ones and WebP that the installed image
    // writers can write.
    static QStringList offeredFormats();
    // The file suffix of a format name ("jpg" for JPEG).
    static QString formatSuffix(const QString &format);

    QRadioButton *keepFormatButton = nullptr;
    QList<QRadioButton *> formatButtons;
    QGroupBox *qualityBox = nullptr;
    QRadioButton *keepQualityButton = nullptr;
    QRadioButton *defaultQualityButton = nullptr;
    QRadioButton *customQualityButton = nullptr;
    SliderSelector *qualitySelector = nullptr;

public Q_SLOTS:
    void accept() override;

private Q_SLOTS:
    void refresh();

private:
    QString selectedFormat() const;

    ArtworkTagEditorWidget *m_editor;
    bool qualitySupported = false;
    QString countMessage;
    QString formatMessage;
};
