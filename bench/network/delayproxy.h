#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace lumo::bench {

// A TCP proxy on 127.0.0.1 standing for a school's network: every byte is forwarded in order to
// the target port, each way `oneWay` later than it arrived, so a request and its answer take
// twice that longer than on loopback. It also counts the request/answer turns: a turn begins
// when a client sends after its server last spoke (or sends first), which is one round trip.
// Linux only (the benchmarks' machine).
class DelayProxy {
public:
    DelayProxy(int targetPort, std::chrono::microseconds oneWay);
    ~DelayProxy();
    DelayProxy(const DelayProxy &) = delete;
    DelayProxy &operator=(const DelayProxy &) = delete;

    int port() const { return m_port; }
    long turns() const { return m_turns.load(); }

private:
    void run();

    int m_target;
    std::chrono::microseconds m_oneWay;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::atomic<long> m_turns{0};
    std::thread m_thread;
};

} // namespace lumo::bench
