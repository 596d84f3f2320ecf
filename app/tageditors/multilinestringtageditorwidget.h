#pragma once

#include <QChar>

#include "app/tageditors/linetageditorwidget.h"

// Edits texts that may span several lines: a plain-text box in the docks and dialogs; inside
// the file table a one-line edit where each line break shows as a return symbol (U+23CE),
// so a multi-line value fits in one line and a typed symbol becomes a line break.
class MultiLineStringTagEditorWidget : public LineTagEditorWidget
{
    Q_OBJECT
public:
    static constexpr QChar LineBreakSymbol = QChar(0x23CE);

    MultiLineStringTagEditorWidget(int itemType, int mode, QWidget *parent = nullptr);

    // The one-line form and back.
    static QString toOneLine(const QString &text);
    static QString fromOneLine(const QString &line);

protected:
    QWidget *createInputWidget(QWidget *parent) override;
    void setInputItems(QWidget *input, const QList<TagItem *> &items, bool uniform) override;
    bool isInputEmpty(QWidget *input) const override;
    void writeInput(TagItem *item, QWidget *input) override;

private:
    QString inputText(const QWidget *input) const;
};
