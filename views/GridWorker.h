// Grids that take long are computed off the window's thread: the window keeps
// answering while a thread of its own (with helpers on the other cores)
// computes them from a copy of what they depend on, and the status bar
// follows its progress. A newer request (another grid size, another model)
// supersedes the one running, which stops at its next dimension; grids whose
// request no longer stands when they are done are thrown away.
#pragma once

#include "analysis/HMMLook.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QTimer;
class QWidget;

class CGridWorker : public QObject {
public:
    // finished is called on the window's thread with the grids of a request
    // that ran to its end (whether it still stands is for it to find out).
    using Finished = std::function<void(CGridTables&& tables, const CGridRequest& request)>;
    explicit CGridWorker(Finished finished);
    // Stops the computation running and waits for its threads.
    ~CGridWorker() override;

    // Grids of more density evaluations than this are computed off the
    // window's thread (about 20 ms of one core).
    static double s_backgroundEvaluations;

    // Readies the grids of look's current model at its grid size: true when
    // they can be drawn now (held already, computed here at once because
    // they are quick, or refused, which the page then says); false while a
    // computation for them runs, which this call starts unless one for the
    // same request runs already. Progress texts go to statusTarget's status
    // bar as status tips. A component vector shorter than the vector size
    // throws, as ComputeGrid does.
    bool Prepare(CHMMLook& look, QWidget* statusTarget);
    // A computation runs.
    bool IsBusy() const { return m_job != nullptr; }
    // Its grid size; 0 when none runs.
    int PendingGridSize() const;
    // Stops the computation running, if any; its grids are never delivered.
    void Cancel();
    // Waits until no computation runs (the last one delivered); tests only.
    void WaitIdle();

    // "Computing the grids: 40%", or empty.
    QString ProgressText() const;

private:
    struct CJob {
        CGridRequest request;
        CGridTables tables;
        std::atomic<bool> cancel{false};
        std::atomic<int> done{0};
        std::atomic<bool> finished{false};
        bool ok = false;
        std::thread thread;
    };

    void Poll();
    void ShowStatus(const QString& text);

    Finished m_finished;
    std::unique_ptr<CJob> m_job;                    // the request that stands
    std::vector<std::unique_ptr<CJob>> m_stopping;  // superseded, still running
    QTimer* m_timer = nullptr;
    QPointer<QWidget> m_statusTarget;
    QString m_shownStatus;
};
