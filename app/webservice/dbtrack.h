#pragma once

#include <QObject>
#include <QString>

class DbMedium;

// One track of a medium; a QObject child of its medium.
class DbTrack : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The longest length taken from the service; a longer one counts as none.
    static constexpr int MaximumLengthMs = 24 * 60 * 60 * 1000;

    DbMedium *medium = nullptr;
    int id = -1;
    QString artistCredit;
    int position = 0;
    QString title;
    int length = 0; // milliseconds; 0 when the service gives none
};
