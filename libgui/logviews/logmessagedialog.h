#pragma once

#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "libcore/log/bufferedlogger.h"
#include "libgui/dialogs/commondialog.h"
#include "libgui/logviews/logmessagewidget.h"

// A message box over a logger: the icon and text of the newest warning or error (or of the
// newest info message when that is the newest of all) with a link that unfolds the table
// of every message.
class LogMessageDialog : public CommonDialog
{
    Q_OBJECT
public:
    explicit LogMessageDialog(BufferedLogger *logger, QWidget *parent = nullptr);

    LogMessageWidget *messageWidget;
    QLabel *iconLabel;
    QLabel *textLabel;

protected:
    void showEvent(QShowEvent *event) override;

private Q_SLOTS:
    void onToggleShowTableLinkClicked();

private:
    QRect firstGeometry;
};

// Runs a LogMessageDialog over the logger modally and deletes it.
void showLogMessageDialog(BufferedLogger *logger, QWidget *parent);

// Where a dialog goes when it unfolds its details: at least the content's size hint (at
// most two thirds of the screen's available area), at most the area less the frame and 32
// pixels, its frame centred in the area. frameExtra is the frame's size less the client's.
struct DetailsGeometry {
    QSize minimum;
    QSize maximum;
    QPoint frameTopLeft;
};
DetailsGeometry unfoldedDetailsGeometry(const QRect &available, const QSize &frameExtra,
                                        const QSize &contentHint, const QSize &currentSize);

// A hint with a check box to stop showing it; showAgain() is false once it is ticked. It may
// show without the keyboard, over the window the user works in: while it shows, Return there
// closes it as OK does and Escape as Cancel would, and neither reaches that window; only a
// field being edited, the menu bar in its keyboard mode and the ribbon's tabs and buttons with
// the focus keep the keys they act on.
class DidYouKnowDialog : public CommonDialog
{
    Q_OBJECT
public:
    explicit DidYouKnowDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    void setText(const QString &text);
    bool showAgain() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

    QLabel *textLabel;
    class QCheckBox *showAgainCheckBox;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};
