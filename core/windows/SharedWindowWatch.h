#pragma once

#include "core/windows/WindowWatch.h"

#include <memory>
#include <vector>

namespace vantrel::core {

// One window watch for several receivers: each `client` is a watch of its own, started and stopped
// on its own; the real watch runs while at least one client is started.
class SharedWindowWatch {
public:
    explicit SharedWindowWatch(WindowWatch& watch);
    ~SharedWindowWatch();
    SharedWindowWatch(const SharedWindowWatch&) = delete;
    SharedWindowWatch& operator=(const SharedWindowWatch&) = delete;

    // A new receiver; it must not outlive this object.
    std::unique_ptr<WindowWatch> client();

private:
    class Client;
    void changed();
    void update();

    WindowWatch& watch_;
    std::vector<Client*> clients_;
    bool running_ = false;
};

} // namespace vantrel::core
