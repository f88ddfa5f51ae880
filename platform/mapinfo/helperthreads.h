#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs jobs on a few helper threads of its own, urgent ones first. It owns its threads: they
// are started with the first job and joined when it is destroyed, after the job each is
// running; the jobs still waiting are dropped. Where no thread can be started (a process
// limit), the jobs run on the thread that owns it, one each time its event loop comes round:
// slower, never stalled.
class HelperThreads : public QObject
{
public:
    explicit HelperThreads(int most, QObject *parent = nullptr);
    ~HelperThreads() override;
    HelperThreads(const HelperThreads &) = delete;
    HelperThreads &operator=(const HelperThreads &) = delete;

    void start(std::function<void()> job, bool urgent = false);
    // Returns once every job started has run: on the owner's thread, it runs them itself when
    // there are no helpers.
    void waitForDone();
    // How many helper threads run; 0 when none could be started.
    int threads() const;

private:
    void startThreads();
    void help();
    void runOneHere();

    const int m_most;
    mutable std::mutex m_mutex;
    std::condition_variable m_jobArrived;
    std::condition_variable m_allDone;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_started = false;
    bool m_stopping = false;
    int m_running = 0;
};
