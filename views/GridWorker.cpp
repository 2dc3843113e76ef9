#include "views/GridWorker.h"

#include <QCoreApplication>
#include <QStatusTipEvent>
#include <QTimer>
#include <QWidget>

#include <system_error>

namespace {

// How often the window's thread looks at the computation, ms.
constexpr int kPollInterval = 40;

}  // namespace

double CGridWorker::s_backgroundEvaluations = 8.0e6;

CGridWorker::CGridWorker(Finished finished) : m_finished(std::move(finished))
{
    m_timer = new QTimer(this);
    m_timer->setInterval(kPollInterval);
    connect(m_timer, &QTimer::timeout, this, [this] { Poll(); });
}

CGridWorker::~CGridWorker()
{
    m_statusTarget = nullptr;  // the windows may be going too
    Cancel();
    for (auto& job : m_stopping)
        job->thread.join();
}

bool CGridWorker::Prepare(CHMMLook& look, QWidget* statusTarget)
{
    CGridRequest request = look.MakeGridRequest();
    if (request.m_model < 0) {
        // No such model or refused grids: ComputeGrid empties or keeps the
        // grids held as it always does, and the page says why.
        Cancel();
        look.ComputeGrid();
        return true;
    }
    if (look.GridsCurrent()) {
        Cancel();  // a computation for other grids is no longer wanted
        return true;
    }
    if (m_job != nullptr && m_job->request.SameInputs(request)) {
        m_statusTarget = statusTarget;
        return false;
    }
    Cancel();
    if (request.Evaluations() <= s_backgroundEvaluations) {
        look.ComputeGrid();
        return true;
    }
    auto job = std::make_unique<CJob>();
    job->request = std::move(request);
    const int threads = look.m_gridThreads;
    CJob* raw = job.get();
    try {
        job->thread = std::thread([raw, threads] {
            try {
                raw->ok = ComputeGridTables(raw->request, threads, &raw->tables, &raw->cancel, &raw->done);
            } catch (const std::exception&) {
                raw->ok = false;
            }
            raw->finished.store(true);
        });
    } catch (const std::system_error&) {
        look.ComputeGrid();  // no thread to be had: here, as before
        return true;
    }
    m_job = std::move(job);
    m_statusTarget = statusTarget;
    m_timer->start();
    ShowStatus(ProgressText());
    return false;
}

int CGridWorker::PendingGridSize() const
{
    return m_job != nullptr ? m_job->request.m_gridSize : 0;
}

void CGridWorker::Cancel()
{
    if (m_job == nullptr)
        return;
    m_job->cancel.store(true);
    m_stopping.push_back(std::move(m_job));
    ShowStatus(QString());
}

void CGridWorker::WaitIdle()
{
    while (m_job != nullptr || !m_stopping.empty()) {
        if (m_job != nullptr)
            m_job->thread.join();
        for (auto& job : m_stopping)
            job->thread.join();
        Poll();
    }
}

QString CGridWorker::ProgressText() const
{
    if (m_job == nullptr)
        return QString();
    const int dims = std::max(1, m_job->request.m_vecSize);
    const int percent = 100 * m_job->done.load() / dims;
    return QStringLiteral("Computing the grids (%1 points): %2%").arg(m_job->request.m_gridSize).arg(percent);
}

void CGridWorker::Poll()
{
    for (auto it = m_stopping.begin(); it != m_stopping.end();) {
        if ((*it)->finished.load()) {
            if ((*it)->thread.joinable())
                (*it)->thread.join();
            it = m_stopping.erase(it);
        } else {
            ++it;
        }
    }
    if (m_job != nullptr && m_job->finished.load()) {
        std::unique_ptr<CJob> job = std::move(m_job);
        if (job->thread.joinable())
            job->thread.join();
        ShowStatus(QString());
        if (job->ok && m_finished)
            m_finished(std::move(job->tables), job->request);
    } else if (m_job != nullptr) {
        ShowStatus(ProgressText());
    }
    if (m_job == nullptr && m_stopping.empty())
        m_timer->stop();
}

void CGridWorker::ShowStatus(const QString& text)
{
    if (text == m_shownStatus || m_statusTarget == nullptr)
        return;
    m_shownStatus = text;
    // A status tip travels up to the main window, which shows it (an empty
    // one brings back the idle text).
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(m_statusTarget, &tip);
}
