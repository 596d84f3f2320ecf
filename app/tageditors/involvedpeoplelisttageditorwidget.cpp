/*
 * Shows the people lists of the selected files in two tables, one for each record kind, and
 * rebuilds a list for each file from them. updateGui splits the working records by kind and
 * fillPeopleTable merges them cell by cell. On the way back, isRowEmpty and writeRow both go
 * through readPeople, which reads the tables against the file's loaded records. An invalid cell
 * means that the files differ and their own texts stay, while a valid empty string is real, blank
 * content. The whole list is a single item, so row 0 is the one row that counts.
 */
#include "app/tageditors/involvedpeoplelisttageditorwidget.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>

#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/util/commonvariantvalue.h"
#include "libcore/util/variants.h"
#include "libgui/layout/layoututil.h"
#include "libgui/tables/tableeditorwidget.h"
#include "libtagging/model/involvedpeoplelisttagitem.h"

namespace {

// Merges one cell over the files: the first disagreement gives an invalid variant. If nothing but
// unset values came in, the result is a valid empty string, because an invalid one would be read
// back as differing files.
QVariant commonCell(const QVariantList &values)
{
    CommonVariantValue common;
    for (const QVariant &value : values) {
        if (common.add(value))
            return QVariant();
    }
    return isUnsetVariant(common.representative) ? QVariant(QString()) : common.representative;
}

QList<InvolvedPerson> ofKind(const QList<InvolvedPerson> &people, qint8 kind)
{
    QList<InvolvedPerson> result;
    for (const InvolvedPerson &person : people) {
        if (person.kind == kind)
            result.append(person);
    }
    return result;
}

QList<InvolvedPerson> peopleOf(const TagItem *item)
{
    // The cast gives null for a missing item as well as for one of another type, and both read as
    // an empty list.
    const auto *list = dynamic_cast<const InvolvedPeopleListTagItem *>(item);
    return list ? list->people : QList<InvolvedPerson>();
}

TableEditorWidget *addGroup(QGridLayout *layout, int row, quint32 title, quint32 name, quint32 role)
{
    // The group box is created without a parent; adding it to the grid layout below hands it to
    // the layout's widget.
    auto *group = new QGroupBox(upperCaseFirst(textForId(title)));
    auto *groupLayout = new QHBoxLayout(group);
    auto *table = new TableEditorWidget(group);
    groupLayout->addWidget(table);
    table->setColumns({upperCaseFirst(textForId(name)), upperCaseFirst(textForId(role))});
    layout->addWidget(group, row, 0);
    return table;
}

} // namespace

void fillPeopleTable(TableEditorWidget *table, const QList<QList<InvolvedPerson>> &lists)
{
    // The table becomes as long as the longest list. With lists of 2 and 1 records it gets 2 rows,
    // and for row 1 the shorter list supplies unset values.
    int rows = 0;
    for (const QList<InvolvedPerson> &list : lists)
        rows = qMax(rows, int(list.size()));
    table->setRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        QVariantList names;
        QVariantList roles;
        for (const QList<InvolvedPerson> &list : lists) {
            names.append(i < list.size() ? QVariant(list.at(i).name) : QVariant());
            roles.append(i < list.size() ? QVariant(list.at(i).role) : QVariant());
        }
        table->setValue(i, 0, commonCell(names));
        table->setValue(i, 1, commonCell(roles));
    }
}

QList<InvolvedPerson> readPeopleTable(const TableEditorWidget *table, const QList<InvolvedPerson> &loaded,
                                      qint8 kind)
{
    QList<InvolvedPerson> result;
    for (int i = 0; i < table->rowCount(); ++i) {
        QVariant name = table->value(i, 0);
        QVariant role = table->value(i, 1);
        // The origin is the row's index in the loaded list, or -1 if it has none. If the cell for
        // the name is invalid and the role was changed to "violin", a loaded record (Ann, piano)
        // comes back as (Ann, violin).
        const int source = table->rowOrigins.value(i, -1);
        if (source != -1 && source < loaded.size()) {
            if (!name.isValid())
                name = loaded.at(source).name;
            if (!role.isValid())
                role = loaded.at(source).role;
        } else if (!name.isValid() && !role.isValid()) {
            // Nothing was entered and this file has no record to fall back on, as when it holds 1
            // record and the table shows 2 rows. Without this check the invalid cells would be
            // turned into texts first.
            continue;
        }
        const InvolvedPerson person(kind, name.toString(), role.toString());
        // One filled cell is enough to keep the record; a name without a role stays.
        if (!person.name.trimmed().isEmpty() || !person.role.trimmed().isEmpty())
            result.append(person);
    }
    return result;
}

InvolvedPeopleListTagEditorWidget::InvolvedPeopleListTagEditorWidget(int mode, QWidget *parent)
    : TagEditorWidget(TagItemType::InvolvedPeopleList, mode, parent)
{
    gridLayout->setContentsMargins(layoutMargins());
    performerTable = addGroup(gridLayout, 0, PerformersGroupTextId, PerformerNameTextId, PerformerRoleTextId);
    involvedPeopleTable = addGroup(gridLayout, 1, InvolvedPeopleGroupTextId, InvolvedPersonNameTextId,
                                   InvolvedPersonRoleTextId);
}

void InvolvedPeopleListTagEditorWidget::updateGui()
{
    TagEditorWidget::updateGui();
    if (rowCount() == 0)
        return;
    QList<QList<InvolvedPerson>> performers;
    QList<QList<InvolvedPerson>> others;
    for (AudioFile *file : files()) {
        const QList<InvolvedPerson> people = peopleOf(workingItem(file, 0));
        performers.append(ofKind(people, InvolvedPerson::Musician));
        others.append(ofKind(people, InvolvedPerson::Involvement));
    }
    fillPeopleTable(performerTable, performers);
    fillPeopleTable(involvedPeopleTable, others);
    performerTable->resizeColumnsToContents();
    involvedPeopleTable->resizeColumnsToContents();
}

// Row 0 counts as modified whether or not a cell was touched, so the outcome rests on isRowEmpty
// and writeRow, which compute each file's list from the tables.
bool InvolvedPeopleListTagEditorWidget::isRowModified(AudioFile *file, int row) const
{
    Q_UNUSED(file)
    return row == 0;
}

bool InvolvedPeopleListTagEditorWidget::isRowEmpty(AudioFile *file, int row) const
{
    if (row != 0)
        return false;
    // Rows that all read blank leave no record: no item rather than an empty one.
    return readPeople(file).isEmpty();
}

QList<InvolvedPerson> InvolvedPeopleListTagEditorWidget::readPeople(AudioFile *file) const
{
    // The loaded list is split by kind before reading because row origins count within one table.
    // If a file holds two musicians and then one other person, that person is row 0 of the second
    // table, not row 2.
    const QList<InvolvedPerson> loaded = peopleOf(loadedItem(file, 0));
    return readPeopleTable(performerTable, ofKind(loaded, InvolvedPerson::Musician), InvolvedPerson::Musician)
        + readPeopleTable(involvedPeopleTable, ofKind(loaded, InvolvedPerson::Involvement),
                          InvolvedPerson::Involvement);
}

void InvolvedPeopleListTagEditorWidget::writeRow(TagItem *item, AudioFile *file, int row)
{
    auto *list = dynamic_cast<InvolvedPeopleListTagItem *>(item);
    if (!list || row != 0)
        return;
    list->people = readPeople(file);
}
