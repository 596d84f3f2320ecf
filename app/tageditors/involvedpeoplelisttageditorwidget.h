#pragma once

#include <QList>

#include "app/tageditors/tageditorwidget.h"
#include "libtagging/model/involvedperson.h"

class TableEditorWidget;

enum InvolvedPeopleTagEditorTextId : quint32 {
    PerformersGroupTextId = 407646855u,
    PerformerNameTextId = 4269705354u,
    PerformerRoleTextId = 1295837462u,
    InvolvedPeopleGroupTextId = 2404669227u,
    InvolvedPersonNameTextId = 3178311440u,
    InvolvedPersonRoleTextId = 593250364u,
};

// Shows one record list per file in the table: a cell where the files differ has no content.
void fillPeopleTable(TableEditorWidget *table, const QList<QList<InvolvedPerson>> &lists);
// One file's records of the kind as the table now gives them: cells without content keep the
// file's own texts (followed through moves by the rows' origins); blank rows are dropped.
QList<InvolvedPerson> readPeopleTable(const TableEditorWidget *table, const QList<InvolvedPerson> &loaded,
                                      qint8 kind);

// The involved people of the selected files in two tables: musicians and their parts, and
// everybody else with their role. Each file's list is rebuilt from both tables on commit,
// musicians first.
class InvolvedPeopleListTagEditorWidget : public TagEditorWidget
{
    Q_OBJECT
public:
    explicit InvolvedPeopleListTagEditorWidget(int mode, QWidget *parent = nullptr);

    TableEditorWidget *performers() const { return performerTable; }
    TableEditorWidget *involvedPeople() const { return involvedPeopleTable; }

protected:
    void updateGui() override;
    bool isRowModified(AudioFile *file, int row) const override;
    bool isRowEmpty(AudioFile *file, int row) const override;
    void writeRow(TagItem *item, AudioFile *file, int row) override;

private:
    // The file's records as both tables now give them, musicians first.
    QList<InvolvedPerson> readPeople(AudioFile *file) const;

    TableEditorWidget *performerTable = nullptr;
    TableEditorWidget *involvedPeopleTable = nullptr;
};
