#pragma once

#include <QPointer>
#include <QWidget>

// The wait cursor on a widget for the lifetime of the object.
class DbTaggerWaitCursor
{
public:
    explicit DbTaggerWaitCursor(QWidget *widget)
        : m_widget(widget)
    {
        m_widget->setCursor(Qt::WaitCursor);
    }
    ~DbTaggerWaitCursor()
    {
        if (m_widget)
            m_widget->unsetCursor();
    }
    DbTaggerWaitCursor(const DbTaggerWaitCursor &) = delete;
    DbTaggerWaitCursor &operator=(const DbTaggerWaitCursor &) = delete;

private:
    QPointer<QWidget> m_widget;
};
