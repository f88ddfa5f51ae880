/*
 * Runs queued jobs on helper threads started lazily by the first start(), all sharing one
 * mutex-guarded deque that urgent jobs enter at the front. Each helper loops in help(), taking
 * jobs under the lock and running them without it, and counts running jobs so waitForDone() can
 * wait for an empty queue with none running. When no helper starts, each start() posts one
 * runOneHere() to the owner's event loop instead. The destructor drops waiting jobs, wakes every
 * helper and joins them.
 */
#include "platform/mapinfo/helperthreads.h"

#include <system_error>

HelperThreads::HelperThreads(int most, QObject *parent)
    : QObject(parent)
    , m_most(most)
{
}

HelperThreads::~HelperThreads()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Waiting jobs are dropped here, not run.
        m_jobs.clear();
    }
    m_jobArrived.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

int HelperThreads::threads() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_threads.size());
}

// As many as can be started, up to the most asked for.
void HelperThreads::startThreads()
{
    // Set before trying, so a refused thread is not tried again with each later job.
    m_started = true;
    try {
        while (int(m_threads.size()) < m_most)
            m_threads.emplace_back([this] { help(); });
    } catch (const std::system_error &) {
        // The system refuses another thread: those started do the work, or the owner's.
    }
}

void HelperThreads::start(std::function<void()> job, bool urgent)
{
    bool here = false;
    {
        const std::lock_guard lock(m_mutex);
        if (urgent)
            m_jobs.push_front(std::move(job));
        else
            m_jobs.push_back(std::move(job));
        if (!m_started)
            startThreads();
        // Read under the lock, where startThreads() just ran.
        here = m_threads.empty();
    }
    // One queued call per job, so each call runs exactly one.
    if (here)
        QMetaObject::invokeMethod(this, &HelperThreads::runOneHere, Qt::QueuedConnection);
    else
        m_jobArrived.notify_one();
}

void HelperThreads::help()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_jobArrived.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        // Checked before the queue, so destruction ends a helper even if jobs remain.
        if (m_stopping)
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_running;
        // Unlocked while the job runs, so other helpers and start() can use the queue meanwhile.
        lock.unlock();
        job();
        lock.lock();
        --m_running;
        // This is waitForDone()'s condition.
        if (m_jobs.empty() && m_running == 0)
            m_allDone.notify_all();
    }
}

void HelperThreads::runOneHere()
{
    std::function<void()> job;
    {
        const std::lock_guard lock(m_mutex);
        // Empty when waitForDone() already ran the job this call was posted for.
        if (m_jobs.empty())
            return;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
    }
    job();
}

void HelperThreads::waitForDone()
{
    std::unique_lock lock(m_mutex);
    // With no helpers, the queued calls need the event loop this call blocks, so the jobs run
    // here.
    if (m_threads.empty()) {
        while (!m_jobs.empty()) {
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
        return;
    }
    m_allDone.wait(lock, [this] { return m_jobs.empty() && m_running == 0; });
}
