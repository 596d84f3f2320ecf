/*
 * Puts a row for the root folder at the top of both the simple and the advanced editor and keeps
 * the two rows showing the same path. m_rootPath is the one stored value; the edits or labels are
 * copies of it in native form. Typing and browsing update the path, then the widgets, then emit
 * patternChanged(), while setRootPath() updates them silently.
 */
#include "app/dialogs/folderpatterneditorwidget.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QToolButton>

#include "app/dialogs/advancedpatterneditorwidget.h"
#include "app/dialogs/simplepatterneditorwidget.h"
#include "libgui/icons/icons.h"
#include "libcore/io/paths.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/edits/extlineedit.h"

namespace {

// Brings typed or chosen paths to the stored form: "D:\Music\" first becomes "D:/Music/", then
// loses its last slash.
QString cleanRoot(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return withoutTrailingSlash(path);
}

} // namespace

FolderPatternEditorWidget::FolderPatternEditorWidget(bool editableRoot, QWidget *parent)
    : CombinedPatternEditorWidget(true, parent),
      m_editableRoot(editableRoot)
{
    setIndent(14);
    setIcon(loadIcon(QStringLiteral("folder")));
    // The constructor adds the root to both halves before the ordinary row, so that it stays on
    // top.
    addRootRow(simpleEditor());
    addRootRow(advancedEditor());
    addRow();
}

FolderPatternEditorWidget::~FolderPatternEditorWidget() = default;

void FolderPatternEditorWidget::addRootRow(PatternEditorWidget *editor)
{
    if (m_editableRoot) {
        auto *edit = new ExtLineEdit(m_rootPath);
        edit->setInactiveText(upperCaseFirst(textForId(PatternRootFolderTextId)));
        connect(edit, &QLineEdit::textEdited, this, &FolderPatternEditorWidget::onLineEditTextEdited);
        m_rootLineEdits.append(edit);
        auto *button = new QToolButton;
        button->setIcon(loadIcon(QStringLiteral("open")));
        button->setToolTip(upperCaseFirst(textForId(PatternBrowseRootTextId)));
        connect(button, &QToolButton::clicked, this, &FolderPatternEditorWidget::onBrowseButtonClicked);
        editor->addFixedRow(edit, {button});
    } else {
        auto *label = new QLabel(m_rootPath);
        // Plain text keeps a folder name that looks like markup from being rendered as such.
        label->setTextFormat(Qt::PlainText);
        m_rootLabels.append(label);
        editor->addFixedRow(label, {});
    }
}

void FolderPatternEditorWidget::setRootPath(const QString &path)
{
    // The path is stored as given, without cleanRoot(). Labels show it through visibleName(), but
    // edits get the bare path because their text is read back.
    m_rootPath = path;
    const QString shown = QDir::toNativeSeparators(path);
    for (QLabel *label : std::as_const(m_rootLabels))
        label->setText(visibleName(shown));
    for (ExtLineEdit *edit : std::as_const(m_rootLineEdits))
        edit->setText(shown);
}

void FolderPatternEditorWidget::onLineEditTextEdited(const QString &text)
{
    m_rootPath = cleanRoot(text);
    for (ExtLineEdit *edit : std::as_const(m_rootLineEdits)) {
        // The edit being typed in is skipped, since setText() would move its cursor to the end.
        // setText() does not emit textEdited, so the copying cannot loop.
        if (edit->text() != text)
            edit->setText(text);
    }
    Q_EMIT patternChanged();
}

void FolderPatternEditorWidget::onBrowseButtonClicked()
{
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QString(), m_rootPath, QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty string; the root then stays and no signal goes out.
    if (chosen.isEmpty())
        return;
    m_rootPath = cleanRoot(chosen);
    for (ExtLineEdit *edit : std::as_const(m_rootLineEdits))
        edit->setText(QDir::toNativeSeparators(m_rootPath));
    Q_EMIT patternChanged();
}
