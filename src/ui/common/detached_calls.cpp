#include "detached_calls.h"

#include <QObject>

#include <mutex>
#include <thread>

namespace tavrino {

struct DetachedCalls::Owner {
    std::mutex mutex;
    QObject* object = nullptr;
};

DetachedCalls::DetachedCalls(QObject* owner) : m_owner(std::make_shared<Owner>()) {
    m_owner->object = owner;
}

DetachedCalls::~DetachedCalls() {
    const std::lock_guard<std::mutex> lock(m_owner->mutex);
    m_owner->object = nullptr;
}

void DetachedCalls::start(std::function<void()> work, std::function<void()> done) {
    std::thread([owner = m_owner, work = std::move(work), done = std::move(done)]() mutable {
        work();
        const std::lock_guard<std::mutex> lock(owner->mutex);
        // Posted with the owner as context: dropped, too, if the owner goes
        // before it is delivered.
        if (owner->object)
            QMetaObject::invokeMethod(owner->object, std::move(done), Qt::QueuedConnection);
    }).detach();
}

} // namespace tavrino
