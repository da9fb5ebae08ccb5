#include "instruments/GpibBus.h"

#include <QMetaObject>

GpibBus::GpibBus(std::string libraryPath, QObject* parent) : QObject(parent)
{
    m_session.libraryPath = std::move(libraryPath);
    m_thread.setObjectName("GPIB bus");
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

GpibBus::~GpibBus()
{
    // The quit is one more job, so the ones before it still run.
    QThread* thread = &m_thread;
    QMetaObject::invokeMethod(m_worker, [thread] { thread->quit(); }, Qt::QueuedConnection);
    m_thread.wait();
    // The worker was deleted with the thread's last events; nothing of the
    // session is touched after the thread ended.
}

void GpibBus::enqueue(std::function<void(GpibSession&)> job, std::function<void()> done)
{
    if (m_outstanding++ == 0)
        emit busyChanged(true);
    GpibSession* session = &m_session;
    QMetaObject::invokeMethod(
        m_worker,
        [this, session, job = std::move(job), done = std::move(done)]() mutable {
            job(*session);
            // Back on the owner's thread; dropped when the owner is gone.
            QMetaObject::invokeMethod(
                this,
                [this, done = std::move(done)] {
                    done();
                    if (--m_outstanding == 0)
                        emit busyChanged(false);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
