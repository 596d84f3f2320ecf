/*
 * Cuts the names of the selected files into parts, lets the user give the parts item types and
 * writes them to the tags on acceptance. A change of method, text or mode leads to updateGui(),
 * which computes the parts, grows the assignment lists and refreshes pages and table. Names,
 * parts, failures and painted brushes are indexed by the file's position in m_files; table rows
 * have their own order, kept in m_rowFiles. Types come from one interpretation per column or, in
 * paint mode, from a brush index per file and part. validate() and accept() use the results of the
 * last update.
 */
#include "app/dialogs/filetaggerdialog.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/dialogs/filenamesplitting.h"
#include "app/dialogs/modeldatatypecombobox.h"
#include "app/dialogs/modeldatatypetreeview.h"
#include "app/dialogs/regexppopup.h"
#include "app/dialogs/tagscriptpopup.h"
#include "app/model/modeldatatype.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/services/iappmainwindow.h"
#include "libgui/icons/icons.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/edits/contentassistlineedit.h"
#include "libgui/itemviews/colors.h"
#include "libgui/layout/layoututil.h"
#include "libgui/progress/dialogsizehints.h"
#include "libgui/tables/exttablewidget.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

namespace {

QString label(quint32 textId)
{
    return upperCaseFirst(textForId(textId));
}

// One generator for all dialogs, seeded on its first use. seedBrushColors() resets it, which makes
// the random colours repeatable.
QRandomGenerator &brushRandom()
{
    static QRandomGenerator generator(QRandomGenerator::global()->generate());
    return generator;
}

// The picker of new brushes: a plain dialog around a checkable data type tree.
class AddBrushesDialog : public CommonDialog
{
public:
    AddBrushesDialog(const QList<ModelDataType> &types, QWidget *parent)
        : CommonDialog(parent)
    {
        setWindowIcon(loadIcon(QStringLiteral("add")));
        setWindowTitle(label(AddBrushesTitleTextId));
        view = new ModelDataTypeTreeView(ModelDataTypeTreeView::Checkable, 0);
        view->setMinimumSize(500, 500);
        view->setDataTypes(types);
        setContentWidget(view);
    }
    // Public so that the caller can read the selection after exec(), while the dialog still
    // exists.
    ModelDataTypeTreeView *view;
};

// Both tests are needed: a widget without a cursor of its own reports its parent's, and one of its
// own may be a resize shape. A cursor made from a pixmap has the shape BitmapCursor.
bool isBrushCursor(const QWidget *widget)
{
    return widget->testAttribute(Qt::WA_SetCursor) && widget->cursor().shape() == Qt::BitmapCursor;
}

} // namespace

void FileTaggerDialog::seedBrushColors(quint32 seed)
{
    brushRandom().seed(seed);
}

FileTaggerDialog::FileTaggerDialog(QWidget *parent, Qt::WindowFlags flags)
    : CommonDialog(parent, flags)
{
    // The hot spot (2, 31) lies at the lower left of the 32 by 32 pixmap.
    m_brushCursor =
        QCursor(loadIcon(QStringLiteral("brush")).pixmap(32, 32, QIcon::Normal, QIcon::Off), 2, 31);
    // The files come first, as the automatic parts need m_files and, for their fallback,
    // m_nameLevels.
    loadFiles();
    computeAutomaticParts();
    setWindowTitle(label(FileTaggerTitleTextId));
    setWindowIcon(loadIcon(QStringLiteral("fileTag")));

    auto *grid = new QGridLayout;
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 2);
    setContentLayout(grid);

    // How names are split.
    auto *splitBox = new QGroupBox(label(SplitTitleTextId));
    auto *splitLayout = new QVBoxLayout(splitBox);
    separatorEdit = new ExtLineEdit(QStringLiteral("-"));
    patternEdit = new ContentAssistLineEdit;
    patternEdit->setContentAssistPopup(new TagScriptPopup(1));
    patternEdit->setAssistOnEdit(true);
    splitExpressionEdit = new ContentAssistLineEdit;
    splitExpressionEdit->setContentAssistPopup(new RegExpPopup);
    matchExpressionEdit = new ContentAssistLineEdit;
    matchExpressionEdit->setContentAssistPopup(new RegExpPopup);
    // The order must follow FileNameSplitMethod: method() returns the index of the checked button,
    // and updateGui() finds buttons by these ids. The automatic method has no edit.
    const QList<QPair<quint32, QLineEdit *>> methods{{SplitAutomaticTextId, nullptr},
                                                     {SplitSeparatorTextId, separatorEdit},
                                                     {SplitPatternTextId, patternEdit},
                                                     {SplitExpressionTextId, splitExpressionEdit},
                                                     {MatchExpressionTextId, matchExpressionEdit}};
    for (const auto &[textId, edit] : methods) {
        auto *button = new QRadioButton(label(textId));
        splitLayout->addWidget(button);
        // clicked is emitted for the user's action but not by setChecked(), so code can check a
        // button without starting another update.
        connect(button, &QRadioButton::clicked, this, &FileTaggerDialog::updateGui);
        methodButtons.append(button);
        if (edit) {
            auto *indent = new QVBoxLayout;
            indent->setContentsMargins(radioButtonIndent());
            indent->addWidget(edit);
            splitLayout->addLayout(indent);
            connect(edit, &QLineEdit::textChanged, this, &FileTaggerDialog::updateGui);
        }
    }
    methodButtons.first()->setChecked(true);
    splitLayout->addStretch();
    grid->addWidget(splitBox, 0, 0);

    // How parts become item types.
    auto *assignBox = new QGroupBox(label(AssignmentTitleTextId));
    auto *assignLayout = new QVBoxLayout(assignBox);
    auto *modeRow = new QHBoxLayout;
    // The two mode buttons get assignBox as their parent and the brushes have m_brushPage. Radio
    // buttons exclude each other per parent, so choosing a brush does not change the mode.
    interpretationModeButton = new QRadioButton(label(InterpretationModeTextId));
    interpretationModeButton->setChecked(true);
    paintModeButton = new QRadioButton(label(PaintModeTextId));
    modeRow->addWidget(interpretationModeButton, 0, Qt::AlignLeft | Qt::AlignVCenter);
    modeRow->addWidget(paintModeButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    connect(interpretationModeButton, &QRadioButton::clicked, this, &FileTaggerDialog::updateGui);
    connect(paintModeButton, &QRadioButton::clicked, this, &FileTaggerDialog::updateGui);
    assignLayout->addLayout(modeRow);
    assignLayout->addSpacing(10);
    m_scrollArea = new QScrollArea;
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    pageStackWidget = new QStackedWidget;
    m_scrollArea->setWidget(pageStackWidget);
    assignLayout->addWidget(m_scrollArea);

    m_interpretationPage = new QWidget;
    auto *pageLayout = new QVBoxLayout(m_interpretationPage);
    m_interpretationGrid = new QGridLayout;
    m_interpretationGrid->setColumnStretch(0, 1);
    m_interpretationGrid->setColumnStretch(1, 3);
    pageLayout->addLayout(m_interpretationGrid);
    pageLayout->addStretch();
    pageStackWidget->addWidget(m_interpretationPage);

    m_brushPage = new QWidget;
    pageLayout = new QVBoxLayout(m_brushPage);
    addBrushButton = new QToolButton;
    addBrushButton->setIcon(loadIcon(QStringLiteral("add")));
    addBrushButton->setText(label(AddBrushesTextId));
    addBrushButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(addBrushButton, &QToolButton::clicked, this, &FileTaggerDialog::onAddButtonClicked);
    pageLayout->addWidget(addBrushButton);
    m_brushGrid = new QGridLayout;
    // The eraser takes row 0 of the grid, and addTypeBrush() puts each brush in a row below.
    eraserButton = new QRadioButton(label(EraserTextId), m_brushPage);
    m_brushGrid->addWidget(eraserButton, 0, 0);
    pageLayout->addLayout(m_brushGrid);
    pageLayout->addStretch();
    pageStackWidget->addWidget(m_brushPage);
    grid->addWidget(assignBox, 0, 1);

    // The starting brushes cover category 0; more can be added through onAddButtonClicked().
    for (int type : TagItem::typesOfCategory(0))
        addTypeBrush(type, nextBrushColor());
    if (!m_brushes.isEmpty())
        m_brushes.first().radioButton->setChecked(true);

    auto *previewBox = new QGroupBox(label(PreviewTitleTextId));
    previewTable = new ExtTableWidget;
    previewTable->setSelectionMode(QAbstractItemView::NoSelection);
    // Without tracking, moves arrive only while a button is held, and eventFilter() could not
    // change the cursor on hovering.
    previewTable->horizontalHeader()->viewport()->setMouseTracking(true);
    previewTable->viewport()->setMouseTracking(true);
    // Mouse events go to the viewports, so the filter is installed there and not on the table or
    // its header.
    previewTable->horizontalHeader()->viewport()->installEventFilter(this);
    previewTable->viewport()->installEventFilter(this);
    connect(previewTable->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &FileTaggerDialog::onSectionClicked);
    previewBox->setLayout(wrapInLayout(previewTable));
    grid->addWidget(previewBox, 1, 0, 1, 2);

    // Comes last because it uses the edits, both pages, the brushes and the table.
    updateGui();
}

FileTaggerDialog::~FileTaggerDialog() = default;

QSize FileTaggerDialog::sizeHint() const
{
    return largeDialogSizeHint();
}

// The position of the checked button serves as the method id, which holds only while methodButtons
// follows the order of FileNameSplitMethod.
int FileTaggerDialog::method() const
{
    for (int i = 0; i < methodButtons.size(); ++i) {
        if (methodButtons.at(i)->isChecked())
            return i;
    }
    return FileNameSplitMethod::Automatic;
}

bool FileTaggerDialog::isPaintMode() const
{
    return paintModeButton->isChecked();
}

void FileTaggerDialog::loadFiles()
{
    IAppMainWindow *window = IAppMainWindow::instance();
    const AudioFileSelection *selection = window ? window->selection() : nullptr;
    // Without a window or a selection the list stays empty, and the table gets no rows.
    if (selection)
        m_files = selection->dataTypesByFile().keys();
    std::stable_sort(m_files.begin(), m_files.end(), [](AudioFile *a, AudioFile *b) {
        return QString::localeAwareCompare(a->filePath(), b->filePath()) < 0;
    });
    // Built after the sort, so that one index serves both lists. Reordering m_files later would
    // give files the names of others.
    m_nameLevels.clear();
    for (AudioFile *file : std::as_const(m_files))
        m_nameLevels.append(fileNameLevels(file->filePath()));
}

void FileTaggerDialog::computeAutomaticParts()
{
    // The parts are computed once, since m_files is set only by the constructor. A fallback result
    // has the full size too, so a failed run is not repeated.
    if (m_automaticParts.size() == m_files.size() && !m_files.isEmpty())
        return;
    try {
        m_automaticParts = automaticFileNameParts(m_files);
    } catch (const Exception &) {
        // The identification stages logged it; the names stay unsplit.
        m_automaticParts.clear();
        // The base name becomes the only part. A file without levels still gets an entry, which
        // keeps the sizes equal.
        for (const QStringList &levels : std::as_const(m_nameLevels))
            m_automaticParts.append(levels.isEmpty() ? QStringList() : QStringList{levels.first()});
    }
}

// Rebuilds all that depends on the method and its text: parts, pattern types, failures, part count
// and row order. m_currentParts and m_matchFailures end with one entry per file, which the table
// and accept() rely on when they index them.
void FileTaggerDialog::computeParts()
{
    m_currentParts.clear();
    m_patternItemTypes.clear();
    // The default entry means no failure and stays as it is for the methods that only split.
    m_matchFailures = QList<NameMatchFailure>(m_files.size());
    switch (method()) {
    case FileNameSplitMethod::Separator:
    case FileNameSplitMethod::SplitExpression: {
        const QString expression = method() == FileNameSplitMethod::Separator
            ? separatorExpression(separatorEdit->text())
            : splitExpressionEdit->text();
        for (const QStringList &levels : std::as_const(m_nameLevels))
            m_currentParts.append(splitNameLevels(levels, expression));
        break;
    }
    case FileNameSplitMethod::Pattern:
    case FileNameSplitMethod::MatchExpression: {
        QStringList expressions;
        if (method() == FileNameSplitMethod::Pattern) {
            const FileNamePattern pattern = fileNamePattern(patternEdit->text());
            expressions = pattern.levelExpressions;
            // Only a pattern names its types; for the other methods the list stays empty.
            m_patternItemTypes = pattern.itemTypes;
        } else {
            expressions = matchExpressionLevels(matchExpressionEdit->text());
        }
        // An invalid expression gives each file no parts and no failure, so these files do not
        // count as unmatched. validate() reports the expression instead.
        for (int i = 0; i < m_nameLevels.size(); ++i)
            m_currentParts.append(matchNameLevels(m_nameLevels.at(i), expressions, &m_matchFailures[i]));
        break;
    }
    default:
        computeAutomaticParts();
        // A copy, so the trimming below leaves m_automaticParts as it was computed.
        m_currentParts = m_automaticParts;
        break;
    }
    m_partCount = trimFileNameParts(m_currentParts);

    // Files whose names do not fit come first, so that none hides among hundreds of rows.
    m_rowFiles.clear();
    // The first pass takes the files that failed, the second the others, each in the order of
    // m_files. If only file 1 of three fails, m_rowFiles becomes 1, 0, 2.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < m_files.size(); ++i) {
            if ((m_matchFailures.at(i).kind != NameMatchFailure::None) == (pass == 0))
                m_rowFiles.append(i);
        }
    }
}

// A file without a failure gives an empty text, which updateTableItems() reads as no warning.
QString FileTaggerDialog::matchFailureText(int file) const
{
    const NameMatchFailure &failure = m_matchFailures.at(file);
    switch (failure.kind) {
    case NameMatchFailure::MissingLevel:
        // Levels count from 0 in the code and from 1 in the message: missing level 1 is shown as
        // 2.
        return textForId(MissingLevelTextId).arg(failure.level + 1);
    case NameMatchFailure::NoMatch:
        return textForId(LevelMismatchTextId).arg(visibleName(m_nameLevels.at(file).value(failure.level)));
    default:
        return QString();
    }
}

int FileTaggerDialog::unmatchedFileCount() const
{
    return int(std::count_if(m_matchFailures.cbegin(), m_matchFailures.cend(), [](const NameMatchFailure &f) {
        return f.kind != NameMatchFailure::None;
    }));
}

// computeParts() has to run before the lists are grown, as they follow its counts, and the lists
// have to be long enough before pages and table read them.
void FileTaggerDialog::updateGui()
{
    const bool pattern = method() == FileNameSplitMethod::Pattern;
    separatorEdit->setEnabled(methodButtons.at(FileNameSplitMethod::Separator)->isChecked());
    patternEdit->setEnabled(pattern);
    splitExpressionEdit->setEnabled(methodButtons.at(FileNameSplitMethod::SplitExpression)->isChecked());
    matchExpressionEdit->setEnabled(methodButtons.at(FileNameSplitMethod::MatchExpression)->isChecked());

    computeParts();
    // Rows are added but not removed, so a choice for part 5 survives a time with only 3 parts,
    // unless a pattern overwrites it. The pattern's types count as well: if no file matches,
    // m_partCount is 0 while the pattern may still name two types.
    while (m_interpretations.size() < qMax(m_partCount, int(m_patternItemTypes.size())))
        addInterpretation(UnassignedItemType);
    if (pattern) {
        // The pattern's variables say what each part is.
        for (int k = 0; k < m_interpretations.size(); ++k) {
            FileNameInterpretation &row = m_interpretations[k];
            // Rows past the pattern's captures are reset: with two captures and four rows, indexes
            // 2 and 3 become unassigned.
            row.itemType = m_patternItemTypes.value(k, UnassignedItemType);
            row.comboBox->setCurrentDataType(row.itemType == UnassignedItemType
                                                 ? ModelDataType()
                                                 : ModelDataType(TagItemType::Id(row.itemType)));
        }
    }
    for (int i = 0; i < m_files.size(); ++i) {
        // Indexed by file and not by table row, so painting stays with its file when failures
        // change the row order. An entry of -1 means no brush, and entries past the current parts
        // are kept for when the parts return.
        if (m_paintTable.size() == i)
            m_paintTable.append(QList<int>());
        QList<int> &row = m_paintTable[i];
        while (row.size() < m_currentParts.at(i).size())
            row.append(-1);
    }

    updatePages();
    updateTable();
    updateDialogGui();
}

void FileTaggerDialog::updatePages()
{
    const bool pattern = method() == FileNameSplitMethod::Pattern;
    // A pattern decides the types itself, so painting is barred, and the mode is switched back
    // before isPaintMode() is asked below.
    paintModeButton->setEnabled(!pattern);
    if (pattern)
        interpretationModeButton->setChecked(true);
    // Undone at the end of the method, so a return in between would leave the viewport concealed.
    setWidgetConcealed(m_scrollArea->viewport(), true);
    const bool paint = isPaintMode();
    pageStackWidget->setCurrentIndex(paint ? 1 : 0);
    // Surplus rows are hidden, not deleted. In paint mode they can wait, since a change of mode
    // comes back here through updateGui().
    if (!paint) {
        for (int i = 0; i < m_interpretations.size(); ++i) {
            m_interpretations.at(i).label->setVisible(i < m_partCount);
            m_interpretations.at(i).comboBox->setVisible(i < m_partCount);
            m_interpretations.at(i).comboBox->setEnabled(!pattern);
        }
    }
    QWidget *shown = paint ? m_brushPage : m_interpretationPage;
    QWidget *other = paint ? m_interpretationPage : m_brushPage;
    // A stacked widget asks for enough space for its largest page. Ignored takes the hidden page
    // out of that, so the scroll range fits the page in view.
    shown->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    other->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setWidgetConcealed(m_scrollArea->viewport(), false);
}

void FileTaggerDialog::updateTable()
{
    previewTable->setRowCount(int(m_files.size()));
    // Column 0 holds the file name, so the part with index j sits in column j + 1.
    previewTable->setColumnCount(m_partCount + 1);
    updateTableHeaders();
    updateTableItems();
}

void FileTaggerDialog::updateTableHeaders()
{
    const bool paint = isPaintMode();
    for (int c = 0; c <= m_partCount; ++c) {
        auto *item = new QTableWidgetItem;
        if (c == 0) {
            item->setText(upperCaseFirst(filePropertyDisplayName(FileProperty::fileName)));
        } else {
            const int type = m_interpretations.value(c - 1).itemType;
            // In paint mode types belong to single cells, so the column shows only its part
            // number, as an unassigned one does.
            if (!paint && type != UnassignedItemType) {
                item->setText(upperCaseFirst(TagItem::typeName(type)));
                QFont font = item->font();
                font.setWeight(QFont::Bold);
                item->setData(Qt::FontRole, font);
            } else {
                item->setText(label(PartHeaderTextId).arg(c));
            }
        }
        // The table takes ownership and deletes the header item this one replaces.
        previewTable->setHorizontalHeaderItem(c, item);
    }
    // A type name in bold is wider than the part label it replaces.
    fitViewColumnsToContents(previewTable);
}

void FileTaggerDialog::updateTableItems()
{
    const bool paint = isPaintMode();
    // A new item carries the default brushes, used below to take a colour off a reused cell.
    const QTableWidgetItem fresh;
    static const QIcon warningIcon = standardMessageIcon(LogLevel::Warning);
    for (int row = 0; row < m_rowFiles.size(); ++row) {
        // The lists read below need this file index; the row serves only to address table cells.
        const int file = m_rowFiles.at(row);
        QTableWidgetItem *nameItem = previewTable->item(row, 0);
        if (!nameItem) {
            nameItem = new QTableWidgetItem;
            previewTable->setItem(row, 0, nameItem);
        }
        nameItem->setText(visibleName(QFileInfo(withoutTrailingSlash(m_files.at(file)->filePath())).fileName()));
        const QString failure = matchFailureText(file);
        nameItem->setIcon(failure.isEmpty() ? QIcon() : warningIcon);
        nameItem->setToolTip(failure.isEmpty() ? QString() : literalText(label(UnmatchedFileTextId) + u' ' + failure));
        const QStringList &parts = m_currentParts.at(file);
        for (int c = 1; c <= m_partCount; ++c) {
            // Cells past the file's parts are removed, not blanked, so itemAt() finds nothing
            // there to paint. takeItem() hands over ownership, hence the delete, which does
            // nothing on null.
            if (c > parts.size()) {
                delete previewTable->takeItem(row, c);
                continue;
            }
            QTableWidgetItem *item = previewTable->item(row, c);
            if (!item) {
                item = new QTableWidgetItem;
                previewTable->setItem(row, c, item);
            }
            item->setText(parts.at(c - 1));
            // Outside paint mode -1 selects the default colours: the cells lose their paint while
            // m_paintTable keeps it for the way back.
            const int brush = paint ? m_paintTable.at(file).value(c - 1, -1) : -1;
            if (brush >= 0 && brush < m_brushes.size()) {
                const TypeBrush &b = m_brushes.at(brush);
                item->setToolTip(upperCaseFirst(TagItem::typeName(b.itemType)));
                item->setBackground(QBrush(b.color));
                item->setForeground(QBrush(b.textColor));
            } else {
                item->setToolTip(QString());
                item->setBackground(fresh.background());
                item->setForeground(fresh.foreground());
            }
        }
    }
    fitViewColumnsToContents(previewTable);
}

void FileTaggerDialog::addInterpretation(int itemType)
{
    // The index of the new row is also its grid row, while its label counts from 1.
    const int n = int(m_interpretations.size());
    FileNameInterpretation row;
    row.itemType = itemType;
    row.label = new QLabel(label(PartHeaderTextId).arg(n + 1));
    row.comboBox = new ModelDataTypeComboBox(dataTypesOfCategories({ModelDataType::CategoryTagItem}), 1);
    row.comboBox->setFrame(false);
    row.comboBox->setCurrentDataType(
        itemType == UnassignedItemType ? ModelDataType() : ModelDataType(TagItemType::Id(itemType)));
    // activated follows a choice by the user, so a type set from code does not run the slot.
    connect(row.comboBox, &QComboBox::activated, this, &FileTaggerDialog::onInterpretationComboBoxChanged);
    m_interpretationGrid->addWidget(row.label, n, 0);
    m_interpretationGrid->addWidget(row.comboBox, n, 1);
    m_interpretations.append(row);
}

// Finds its row through sender(), so it does nothing useful unless called as a slot of one of the
// combo boxes.
void FileTaggerDialog::onInterpretationComboBoxChanged()
{
    for (FileNameInterpretation &row : m_interpretations) {
        if (row.comboBox != sender())
            continue;
        const ModelDataType type = row.comboBox->currentDataType();
        if (type.isTagItem()) {
            // An item type belongs to one part at most.
            for (FileNameInterpretation &other : m_interpretations) {
                // If part 1 holds the type now chosen for part 3, part 1 becomes unassigned. Both
                // itemType and the combo box are reset, because accept() reads the first and the
                // user sees the second.
                if (&other != &row && other.itemType == type.id) {
                    other.itemType = UnassignedItemType;
                    other.comboBox->setCurrentDataType(ModelDataType());
                }
            }
            row.itemType = type.id;
        } else {
            row.itemType = UnassignedItemType;
        }
    }
    // Outside paint mode the cells look the same for any type, so the headers are all that
    // changes.
    updateTableHeaders();
}

// Takes the first standard colour that no brush has, and a random one once all are in use.
QColor FileTaggerDialog::nextBrushColor() const
{
    for (const QColor &color : standardColors()) {
        const bool used = std::any_of(m_brushes.cbegin(), m_brushes.cend(),
                                      [&color](const TypeBrush &brush) { return brush.color == color; });
        if (!used)
            return color;
    }
    QRandomGenerator &random = brushRandom();
    return QColor(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256)));
}

// Gives the button the look of the cells it paints. It has to be called again whenever color or
// textColor changes.
void FileTaggerDialog::updateBrushStyle(const TypeBrush &brush)
{
    brush.radioButton->setStyleSheet(QStringLiteral("QRadioButton { color: %1; background-color: %2; }")
                                         .arg(brush.textColor.name(), brush.color.name()));
}

void FileTaggerDialog::addTypeBrush(int itemType, const QColor &color)
{
    // A grid layout reports one row even when empty, so that case is asked separately. With the
    // eraser in row 0, the first brush goes to row 1.
    const int row = m_brushGrid->count() == 0 ? 0 : m_brushGrid->rowCount();
    TypeBrush brush;
    brush.itemType = itemType;
    brush.color = color;
    brush.textColor = contrastColor(color);
    // One parent for every brush and the eraser, so that they exclude each other.
    brush.radioButton = new QRadioButton(upperCaseFirst(TagItem::typeName(itemType)), m_brushPage);
    updateBrushStyle(brush);
    m_brushGrid->addWidget(brush.radioButton, row, 0);
    auto *buttons = new QHBoxLayout;
    brush.colorButton = new QToolButton;
    brush.colorButton->setIcon(loadIcon(QStringLiteral("color")));
    brush.colorButton->setToolTip(label(BrushColorTipTextId).arg(TagItem::typeName(itemType)));
    connect(brush.colorButton, &QToolButton::clicked, this, &FileTaggerDialog::onColorButtonClicked);
    buttons->addWidget(brush.colorButton);
    m_brushGrid->addLayout(buttons, row, 1);
    // Appending leaves the index of each earlier brush unchanged. m_paintTable stores these
    // indexes, so removing or reordering brushes would change the types of painted parts.
    m_brushes.append(brush);
}

void FileTaggerDialog::onColorButtonClicked()
{
    for (TypeBrush &brush : m_brushes) {
        if (brush.colorButton != sender())
            continue;
        const QColor color = QColorDialog::getColor(brush.color, this);
        // Cancelling the colour dialog gives an invalid colour, and the brush stays as it was.
        if (!color.isValid())
            return;
        brush.color = color;
        brush.textColor = contrastColor(color);
        updateBrushStyle(brush);
        // m_paintTable holds brush indexes, not colours, so filling the cells again gives those
        // painted with this brush the new colour.
        updateTableItems();
        return;
    }
}

void FileTaggerDialog::onAddButtonClicked()
{
    QList<ModelDataType> types;
    // Offers only the types without a brush, so that no type gets a second one.
    for (int type = 0; type < TagItemType::Count; ++type) {
        const bool has = std::any_of(m_brushes.cbegin(), m_brushes.cend(),
                                     [type](const TypeBrush &brush) { return brush.itemType == type; });
        if (!has)
            types.append(ModelDataType(TagItemType::Id(type)));
    }
    auto *dialog = new AddBrushesDialog(types, this);
    if (dialog->exec() == QDialog::Accepted) {
        for (const ModelDataType &type : dialog->view->selectedDataTypes()) {
            if (type.isTagItem())
                addTypeBrush(type.id, nextBrushColor());
        }
    }
    // Without this the dialog would live on as a child of this window after each use.
    delete dialog;
}

// Paints or erases one part with the checked button. It changes the cell itself instead of filling
// the table again, as it runs for each mouse move of a drag, so the cell's look and its entry in
// m_paintTable have to be changed together.
void FileTaggerDialog::paintItem(QTableWidgetItem *item)
{
    // A cell without a part has no item, and column 0 is the file name; neither can be painted.
    if (!item || item->tableWidget() != previewTable || item->column() < 1)
        return;
    // From here on row is the index of the file, not of the table row. A cell in column 3 belongs
    // to part index 2.
    const int row = m_rowFiles.value(item->row(), -1), part = item->column() - 1;
    if (row < 0 || row >= m_paintTable.size() || part >= m_paintTable.at(row).size())
        return;
    for (int i = 0; i < m_brushes.size(); ++i) {
        const TypeBrush &brush = m_brushes.at(i);
        // The buttons exclude each other, so at most one brush gets past this test.
        if (!brush.radioButton->isChecked())
            continue;
        item->setToolTip(upperCaseFirst(TagItem::typeName(brush.itemType)));
        item->setBackground(QBrush(brush.color));
        item->setForeground(QBrush(brush.textColor));
        m_paintTable[row][part] = i;
        return;
    }
    // Reached only when no brush is checked.
    if (eraserButton->isChecked()) {
        const QTableWidgetItem fresh;
        item->setToolTip(QString());
        item->setBackground(fresh.background());
        item->setForeground(fresh.foreground());
        m_paintTable[row][part] = -1;
    }
}

// Paints a whole column at once. paintItem() turns down column 0 and the cells that files with
// fewer parts do not have.
void FileTaggerDialog::onSectionClicked(int index)
{
    if (!isPaintMode())
        return;
    for (int row = 0; row < previewTable->rowCount(); ++row)
        paintItem(previewTable->item(row, index));
}

// Shows the brush cursor over parts in paint mode and turns presses and drags on cells into
// painting. The header and the cells need different handling, because the header sets cursors of
// its own.
bool FileTaggerDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The event sent on below passes through this filter again; the flag lets it reach the header
    // instead of being sent once more.
    if (m_forwarding)
        return QDialog::eventFilter(watched, event);
    QHeaderView *header = previewTable ? previewTable->horizontalHeader() : nullptr;
    if (header && watched == header->viewport() && event->type() == QEvent::MouseMove) {
        // Takes back the brush cursor set on an earlier move, so that a flag found after the
        // header has handled this move stands for a cursor of its own.
        if (isBrushCursor(header))
            header->setAttribute(Qt::WA_SetCursor, false);
        // The header first, so that it can show its own cursor over a section border.
        m_forwarding = true;
        event->setAccepted(true);
        QCoreApplication::sendEvent(header->viewport(), event);
        m_forwarding = false;
        // The header has had the event and shows its own cursor, which the brush must not replace.
        if (header->testAttribute(Qt::WA_SetCursor))
            return true;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // columnAt() gives -1 past the last column and 0 for the file name, so only part columns
        // pass.
        if (isPaintMode() && previewTable->columnAt(int(mouse->position().x())) > 0) {
            if (header->cursor().shape() == Qt::BitmapCursor)
                header->setAttribute(Qt::WA_SetCursor, true);
            else
                header->setCursor(m_brushCursor);
        } else {
            header->unsetCursor();
        }
        // The header already got the event through sendEvent(); letting it continue would deliver
        // it twice.
        return true;
    }
    if (previewTable && watched == previewTable->viewport()
        && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        QTableWidgetItem *item = previewTable->itemAt(mouse->position().toPoint());
        QWidget *viewport = previewTable->viewport();
        if (event->type() == QEvent::MouseMove) {
            if (item && isPaintMode() && item->column() > 0) {
                if (!viewport->testAttribute(Qt::WA_SetCursor))
                    viewport->setCursor(m_brushCursor);
            } else if (viewport->testAttribute(Qt::WA_SetCursor)) {
                viewport->unsetCursor();
            }
        }
        // buttons() includes the button just pressed, so a click paints one cell and a drag goes
        // on painting where the moves arrive. The event still continues to the table.
        if (isPaintMode() && (mouse->buttons() & Qt::LeftButton))
            paintItem(item);
    }
    return QDialog::eventFilter(watched, event);
}

// An invalid expression makes the result invalid, while unmatched files add a warning and leave
// result.valid alone.
ValidationResult FileTaggerDialog::validate()
{
    ValidationResult result;
    const auto invalidExpression = [&result](const QString &text) {
        const QRegularExpression expression(text, QRegularExpression::UseUnicodePropertiesOption);
        if (!expression.isValid()) {
            result.messages.append(ValidationMessage(
                LogLevel::Error, label(InvalidSplitExpressionTextId).arg(expression.errorString())));
            result.valid = false;
        }
    };
    switch (method()) {
    // The pattern needs no check of its own: fileNamePattern() escapes literal text and writes the
    // groups itself.
    case FileNameSplitMethod::Pattern:
        result.messages.append(
            ValidationMessage(LogLevel::Info, label(LevelSeparatorInfoTextId).arg(QDir::separator())));
        break;
    case FileNameSplitMethod::SplitExpression:
        invalidExpression(splitExpressionEdit->text());
        break;
    case FileNameSplitMethod::MatchExpression: {
        // A backslash is the escape character of expressions, so where it separates folders the
        // hint shows it doubled, the form at which matchExpressionLevels() cuts.
        const QString separator =
            QDir::separator() == u'\\' ? QStringLiteral("\\\\") : QString(QDir::separator());
        result.messages.append(
            ValidationMessage(LogLevel::Info, label(LevelSeparatorInfoTextId).arg(separator)));
        result.messages.append(ValidationMessage(LogLevel::Info, label(GroupsInfoTextId)));
        // Checked level by level, as matchNameLevels() compiles them. Each invalid level adds a
        // message.
        for (const QString &level : matchExpressionLevels(matchExpressionEdit->text()))
            invalidExpression(level);
        break;
    }
    default:
        break;
    }
    if (isPaintMode())
        result.messages.append(ValidationMessage(LogLevel::Info, label(PaintInfoTextId)));
    // Counts the failures left by the last computeParts(), so it is as current as the last
    // updateGui().
    if (const int unmatched = unmatchedFileCount())
        result.messages.append(ValidationMessage(
            LogLevel::Warning, unmatched == 1 ? label(UnmatchedOneFileTextId) : label(UnmatchedFilesTextId).arg(unmatched)));
    return result;
}

// Closes the dialog first and then writes the parts of the last update. Without a window or
// selection it closes and writes nothing.
void FileTaggerDialog::accept()
{
    QDialog::accept();
    IAppMainWindow *window = IAppMainWindow::instance();
    if (!window || !window->selection())
        return;
    try {
        // Given to the operation as its owner, it lasts until the end of the try block, past the
        // call of apply().
        QObject owner;
        auto *operation = new ModelUpdateOperation(*window->selection(), &owner);
        operation->selectChangedCells = true;
        const bool paint = isPaintMode();
        for (int i = 0; i < m_files.size(); ++i) {
            const QStringList &parts = m_currentParts.at(i);
            // A file may have fewer parts than there are columns: with 2 of 4, j stops at 2. A
            // file that did not match has none, so nothing is written for it.
            for (int j = 0; j < m_partCount && j < parts.size(); ++j) {
                int type = UnassignedItemType;
                if (paint) {
                    // The same lookup and range check as in updateTableItems(), so the type
                    // written is that of the brush shown on the cell.
                    const int brush = m_paintTable.value(i).value(j, -1);
                    if (brush >= 0 && brush < m_brushes.size())
                        type = m_brushes.at(brush).itemType;
                } else {
                    type = m_interpretations.value(j).itemType;
                }
                // Nothing is set for an unassigned part.
                if (type != UnassignedItemType)
                    operation->workingTag(m_files.at(i))->setItemValue(type, parts.at(j), 0);
            }
        }
        // If no cell has changed, nothing is handed to the queue.
        if (!operation->changedCells().isEmpty() && window->operationQueue())
            window->operationQueue()->apply(operation);
    } catch (const Exception &) {
        // Logged where it was raised.
    }
}
