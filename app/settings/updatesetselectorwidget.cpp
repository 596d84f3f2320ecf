/*
 * Offers two ways to choose an update set, each on its own page of a stack: a list of the stored
 * sets or a tree of data types. The radio buttons switch the page, and the page shown, not the
 * button, decides what updateSet returns. List rows carry the id of their set, and the set itself
 * is looked up anew at each call. Changes from the buttons, the list and the tree all end in
 * selectionChanged.
 */
#include "app/settings/updatesetselectorwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/dialogs/modeldatatypetreeview.h"
#include "app/tageditors/updatesetconfigdialog.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"

namespace {
constexpr int SectionSpacing = 14;
// The page numbers are the order in which the constructor adds the pages to the stack.
constexpr int StoredPage = 0;
constexpr int CustomPage = 1;
} // namespace

UpdateSetSelectorWidget::UpdateSetSelectorWidget(int viewOptions, int modelOptions, QWidget *parent)
    : QWidget(parent)
{
    const QSize iconSize(defaultIconSize(), defaultIconSize());
    storedButton = new QRadioButton(upperCaseFirst(textForId(UpdateSetSelectorStoredTextId)));
    // Matches the stack, which starts on its first page. The two buttons exclude each other
    // because they share this widget as parent.
    storedButton->setChecked(true);
    customButton = new QRadioButton(upperCaseFirst(textForId(UpdateSetSelectorCustomTextId)));

    setList = new QListWidget;
    setList->setIconSize(iconSize);
    // The target "." only makes the text a link; the click arrives as linkActivated and the
    // address is not used.
    configureLink = new QLabel(QStringLiteral("<img src='%1'/> <a href='.'>%2</a>")
                                   .arg(iconUrl(QStringLiteral("automatic"), defaultIconSize()),
                                        upperCaseFirst(textForId(UpdateSetSelectorConfigureTextId))));
    configureLink->setContextMenuPolicy(Qt::NoContextMenu);
    auto *storedPage = new QWidget;
    auto *storedLayout = new QVBoxLayout(storedPage);
    storedLayout->setContentsMargins(0, 0, 0, 0);
    storedLayout->addWidget(setList);
    storedLayout->addWidget(configureLink);

    customTree = new ModelDataTypeTreeView(viewOptions | ModelDataTypeTreeView::Checkable, modelOptions);
    selectAll = new QPushButton(upperCaseFirst(textForId(UpdateSetSelectorSelectAllTextId)));
    unselectAll = new QPushButton(upperCaseFirst(textForId(UpdateSetSelectorUnselectAllTextId)));
    auto *customPage = new QWidget;
    auto *customLayout = new QVBoxLayout(customPage);
    customLayout->setContentsMargins(0, 0, 0, 0);
    customLayout->addWidget(customTree);
    auto *buttons = new QHBoxLayout;
    buttons->setAlignment(Qt::AlignLeft);
    buttons->addWidget(selectAll);
    buttons->addWidget(unselectAll);
    customLayout->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(storedButton);
    layout->addWidget(customButton);
    layout->addSpacing(SectionSpacing);
    // The stored page must be added first, as StoredPage is 0 and CustomPage is 1.
    stack = new QStackedLayout;
    stack->addWidget(storedPage);
    stack->addWidget(customPage);
    layout->addLayout(stack);

    // clicked comes from the user alone and not from setChecked, so code that checks a button must
    // also switch the page itself.
    connect(storedButton, &QRadioButton::clicked, this, &UpdateSetSelectorWidget::onRadioButtonClicked);
    connect(customButton, &QRadioButton::clicked, this, &UpdateSetSelectorWidget::onRadioButtonClicked);
    connect(setList, &QListWidget::currentRowChanged, this, &UpdateSetSelectorWidget::selectionChanged);
    connect(customTree, &ModelDataTypeTreeView::selectionChanged, this,
            &UpdateSetSelectorWidget::selectionChanged);
    connect(configureLink, &QLabel::linkActivated, this, &UpdateSetSelectorWidget::onConfigureLinkClicked);
    connect(selectAll, &QPushButton::clicked, this, &UpdateSetSelectorWidget::onSelectAllButtonClicked);
    connect(unselectAll, &QPushButton::clicked, this, &UpdateSetSelectorWidget::onUnselectAllButtonClicked);
    // Fills the list at once, so that loadSetting finds rows even before the widget is first
    // shown.
    refreshSets();
}

void UpdateSetSelectorWidget::setDataTypes(const QList<ModelDataType> &dataTypes)
{
    customTree->setDataTypes(dataTypes);
}

bool UpdateSetSelectorWidget::isCustomShown() const
{
    return stack->currentIndex() == CustomPage;
}

UpdateSet UpdateSetSelectorWidget::updateSet() const
{
    // The custom tree counts only while its page is shown; checks made there are ignored on the
    // stored page.
    if (isCustomShown())
        return customTree->toUpdateSet();
    if (QListWidgetItem *item = setList->currentItem())
        return UpdateSet::all().value(item->data(Qt::UserRole).toInt(), UpdateSet::defaultSet());
    UpdateSet empty;
    empty.id = UpdateSet::UnstoredSetId;
    return empty;
}

void UpdateSetSelectorWidget::loadSetting(const QString &key)
{
    // A negative id stands for a custom selection, any other for a stored set.
    const UpdateSet set = UpdateSet::fromSetting(key);
    {
        // Blocks this widget's own signals, since changing the tree or the row would pass on
        // selectionChanged halfway through. The block ends before the single signal below.
        const QSignalBlocker blocker(this);
        if (set.id < 0) {
            customButton->setChecked(true);
            customTree->setUpdateSet(set);
            stack->setCurrentIndex(CustomPage);
        } else {
            // Finds the row of the wanted set and, in case that set was deleted, the row of the
            // default set. If the setting names set 7 and no row carries 7, row stays -1 and
            // defaultRow is used. If neither is found, -1 leaves no row current and updateSet
            // returns an empty set.
            int row = -1;
            int defaultRow = -1;
            for (int i = 0; i < setList->count(); ++i) {
                const int id = setList->item(i)->data(Qt::UserRole).toInt();
                if (id == set.id && row < 0)
                    row = i;
                if (id == UpdateSet::DefaultSetId && defaultRow < 0)
                    defaultRow = i;
            }
            setList->setCurrentRow(row >= 0 ? row : defaultRow);
            storedButton->setChecked(true);
            stack->setCurrentIndex(StoredPage);
        }
    }
    Q_EMIT selectionChanged();
}

void UpdateSetSelectorWidget::storeSetting(const QString &key) const
{
    updateSet().writeSetting(key);
}

void UpdateSetSelectorWidget::refreshSets()
{
    {
        // Here the list is silenced, because clearing and filling it moves the current row several
        // times; one signal follows at the end.
        const QSignalBlocker blocker(setList);
        const QListWidgetItem *current = setList->currentItem();
        // Read before clear, which deletes the items and leaves the pointer dangling.
        const int previousId = current ? current->data(Qt::UserRole).toInt() : -1;
        setList->clear();
        static const QIcon icon = loadIcon(QStringLiteral("editTag"));
        int row = -1;
        const QMap<int, UpdateSet> &sets = UpdateSet::all();
        for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
            auto *item = new QListWidgetItem(icon, it->name);
            // The id ties the row to its set; names need not be unique for this to work.
            item->setData(Qt::UserRole, it.key());
            setList->addItem(item);
            if (it.key() == previousId)
                row = setList->count() - 1;
        }
        // The set chosen before keeps its place by id even if its row moved; if it is gone, the
        // first row takes over.
        if (setList->count() > 0)
            setList->setCurrentRow(row >= 0 ? row : 0);
    }
    Q_EMIT selectionChanged();
}

void UpdateSetSelectorWidget::onRadioButtonClicked()
{
    if (storedButton->isChecked())
        stack->setCurrentIndex(StoredPage);
    else if (customButton->isChecked())
        stack->setCurrentIndex(CustomPage);
    Q_EMIT selectionChanged();
}

void UpdateSetSelectorWidget::onConfigureLinkClicked()
{
    UpdateSetConfigDialog dialog(this);
    // A cancelled dialog leaves the list and the current row as they are.
    if (dialog.exec() == QDialog::Accepted)
        refreshSets();
}

void UpdateSetSelectorWidget::onSelectAllButtonClicked()
{
    customTree->setAllChecked(true);
}

void UpdateSetSelectorWidget::onUnselectAllButtonClicked()
{
    customTree->setAllChecked(false);
}

void UpdateSetSelectorWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Emits selectionChanged at every show, also when no set has changed, so receivers must cope
    // with a signal without a change.
    refreshSets();
}
