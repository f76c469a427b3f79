#pragma once

#include <functional>
#include <memory>

class QObject;

namespace tavrino {

// Work that can hang for as long as a network share does (a look at a file
// or a save on a share that stopped answering) runs on a thread of its own
// that is never joined: the window keeps answering, and the program can
// end, meanwhile. Its end runs on the owner's thread, unless the owner is
// gone by then. Work and end share only what they capture by value.
class DetachedCalls {
public:
    explicit DetachedCalls(QObject* owner);
    // Ends that come later are dropped; work still hanging is left.
    ~DetachedCalls();
    DetachedCalls(const DetachedCalls&) = delete;
    DetachedCalls& operator=(const DetachedCalls&) = delete;

    void start(std::function<void()> work, std::function<void()> done);

private:
    struct Owner;
    std::shared_ptr<Owner> m_owner;
};

} // namespace tavrino
