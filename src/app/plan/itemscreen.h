#pragma once

#include <atomic>
#include <memory>

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QThread>

#include "plan/plan.h"

// What a machine shows after an item: the item's operation is run against a
// simulated machine in memory (the very frames a send would put on the line,
// answered as the machine answers), and the simulated screen is painted from
// what the machine then holds. The machine starts as a fresh one would.
// Runs the operation's line pauses: call it off the GUI thread.
QImage RenderItemScreen(const Plan& plan, const PlanItem& item);

// The plan window's thumbnails, made on a thread of their own. A new batch
// makes the one still running stop after its current item.
class ItemScreens : public QObject {
    Q_OBJECT
public:
    explicit ItemScreens(QObject* parent = nullptr);
    ~ItemScreens() override;

    // A sixth of the machine's screen: the text of a caption still reads.
    static QSize thumbnailSize();
    // Renders every item of plan; made() comes for each, in order, tagged with batch.
    void render(const Plan& plan, int batch);

signals:
    // On the GUI thread: the thumbnail of item row of the given batch.
    void made(int batch, int row, const QImage& screen);

private:
    std::shared_ptr<std::atomic<bool>> m_cancel;
    // The batches still drawing: they stop at the next item and are waited
    // for when the window goes, so that none is left drawing with fonts
    // while the application ends.
    QList<QPointer<QThread>> m_threads;
};
