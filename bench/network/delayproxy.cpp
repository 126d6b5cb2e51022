/*
 * Forwards TCP connections to a local port and holds back what it reads for a fixed time, all on
 * one background thread. Each connection has two one-way queues; run() polls every socket, stamps
 * what it reads with a due time, sends what is due and sleeps until the next due time or event.
 * The connections belong to that thread alone, and only the turn counter is shared with callers,
 * as an atomic. The destructor stops the loop through a pipe.
 */
#include "delayproxy.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace lumo::bench {

namespace {
using Clock = std::chrono::steady_clock;

// What one read returned. The delay is the same for all and the clock is steady, so due times rise
// along a queue and only its front needs checking.
struct Chunk {
    Clock::time_point due;
    std::string bytes;
    // Above 0 after a partial send; run() then waits for room in the socket instead of for a time.
    size_t written = 0;
};

// One way of one connection: what came in on `from`, waiting to go out on `to`.
struct Way {
    int from = -1;
    int to = -1;
    std::deque<Chunk> queue;
    bool ended = false;    // `from` reached its end
    bool shutDown = false; // the end was passed on to `to`
};

// Owns both sockets. The two ways hold the same pair crossed over, so the destructor closes up's
// descriptors only; closing down's as well would close each twice.
struct Connection {
    Way up;   // client to server
    Way down; // server to client
    // Starts true so that a client that sends first counts as a turn.
    bool serverSpokeLast = true;
    bool broken = false;
    ~Connection()
    {
        ::close(up.from);
        ::close(up.to);
    }
};

// Without TCP_NODELAY small writes could be held back for an acknowledgement, adding to the set
// delay. Non-blocking mode is needed because readInto() reads until nothing is left, and a
// blocking read would stall every connection.
void noDelay(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Returns a connected socket the caller must close, or -1 with nothing left open.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Reads what `w.from` has; false when the connection is to be dropped.
bool readInto(Way &w, std::chrono::microseconds delay)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(w.from, buf, sizeof buf);
        if (n > 0) {
            // Each block is stamped as it is read, so a large answer becomes several chunks with
            // their own due times.
            w.queue.push_back({Clock::now() + delay, std::string(buf, size_t(n))});
            continue;
        }
        if (n == 0) {
            w.ended = true;
            return true;
        }
        // Nothing more to read for now, or an interrupted read that the next poll reports again;
        // other errors drop the connection.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
}

// Writes the chunks that are due; false when the connection is to be dropped.
bool writeDue(Way &w, Clock::time_point now)
{
    while (!w.queue.empty() && w.queue.front().due <= now) {
        Chunk &c = w.queue.front();
        // MSG_NOSIGNAL turns a write to a closed peer into an error here instead of a SIGPIPE that
        // would end the process.
        const ssize_t n = ::send(w.to, c.bytes.data() + c.written, c.bytes.size() - c.written, MSG_NOSIGNAL);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        c.written += size_t(n);
        if (c.written < c.bytes.size())
            return true; // the socket is full: the rest when it drains
        w.queue.pop_front();
    }
    // The end is passed on only after the last queued byte, or the tail would be lost. Only the
    // sending side is shut, so an answer can still come back the other way.
    if (w.ended && w.queue.empty() && !w.shutDown) {
        ::shutdown(w.to, SHUT_WR);
        w.shutDown = true;
    }
    return true;
}
} // namespace

// The bind address leaves the port 0, so the system picks a free one and getsockname() reads it
// back for port().
DelayProxy::DelayProxy(int targetPort, std::chrono::microseconds oneWay) : m_target(targetPort), m_oneWay(oneWay)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len) != 0 || ::pipe(m_wake) != 0) {
        // A throwing constructor runs no destructor, so the socket is closed here. The pipe is
        // made last and needs no closing if it fails.
        if (m_listen >= 0)
            ::close(m_listen);
        throw std::runtime_error("delay proxy: cannot listen on 127.0.0.1");
    }
    m_port = ntohs(a.sin_port);
    ::fcntl(m_listen, F_SETFL, ::fcntl(m_listen, F_GETFL) | O_NONBLOCK);
    // Started last, since run() uses the descriptors set up above.
    m_thread = std::thread([this] { run(); });
}

// The byte wakes the poll and run() returns, closing its connections and dropping unsent bytes.
// The descriptors are closed only after the join, because the loop still polls them until then.
DelayProxy::~DelayProxy()
{
    const char stop = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &stop, 1);
    m_thread.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void DelayProxy::run()
{
    // Wake-ups within a few microseconds of the due time, not the default 50.
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    std::vector<std::unique_ptr<Connection>> conns;
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        fds.push_back({m_wake[0], POLLIN, 0});
        fds.push_back({m_listen, POLLIN, 0});
        Clock::time_point next = Clock::time_point::max();
        for (const auto &c : conns) {
            for (Way *w : {&c->up, &c->down}) {
                // A socket at its end stays readable, so asking for POLLIN again would wake the
                // loop at once.
                fds.push_back({w->from, short(w->ended ? 0 : POLLIN), 0});
                short out = 0;
                if (!w->queue.empty()) {
                    if (w->queue.front().written > 0)
                        out = POLLOUT; // waiting for room, not for time
                    else
                        next = std::min(next, w->queue.front().due);
                }
                // Added even with nothing to wait for: the reading below counts on four entries
                // per connection.
                fds.push_back({w->to, out, 0});
            }
        }
        timespec wait{};
        timespec *timeout = nullptr;
        if (next != Clock::time_point::max()) {
            // A due time already past gives 0, so the poll returns at once. 500 µs gives 0 s and
            // 500,000 ns, finer than poll()'s milliseconds.
            const auto ns =
                std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(next - Clock::now()).count());
            wait.tv_sec = time_t(ns / 1000000000);
            wait.tv_nsec = long(ns % 1000000000);
            timeout = &wait;
        }
        if (::ppoll(fds.data(), fds.size(), timeout, nullptr) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        if (fds[1].revents & POLLIN) {
            for (;;) {
                const int client = ::accept(m_listen, nullptr, nullptr);
                if (client < 0)
                    break;
                // Still a blocking connect; the sockets become non-blocking only afterwards.
                const int server = connectTo(m_target);
                if (server < 0) {
                    ::close(client);
                    continue;
                }
                noDelay(client);
                noDelay(server);
                auto c = std::make_unique<Connection>();
                c->up.from = client;
                c->up.to = server;
                c->down.from = server;
                c->down.to = client;
                conns.push_back(std::move(c));
            }
        }
        // The descriptors of the connections polled above, in the same order (new ones last).
        size_t at = 2;
        // Connections accepted just now have no entries yet: with two polled, 10 entries give 2,
        // and a third waits for the next pass.
        const size_t polled = (fds.size() - 2) / 4;
        for (size_t i = 0; i < polled; ++i) {
            Connection &c = *conns[i];
            const short upIn = fds[at].revents, downIn = fds[at + 2].revents;
            at += 4;
            if (upIn & (POLLIN | POLLHUP | POLLERR)) {
                const size_t before = c.up.queue.size();
                c.broken |= !readInto(c.up, m_oneWay);
                // A longer queue means bytes came, not just the end. Three sends in a row before
                // an answer count as one turn.
                if (c.up.queue.size() > before && c.serverSpokeLast) {
                    // Counted before the bytes are forwarded, so a client that has its answer
                    // finds the turn already in turns().
                    m_turns.fetch_add(1);
                    c.serverSpokeLast = false;
                }
            }
            if (downIn & (POLLIN | POLLHUP | POLLERR)) {
                const size_t before = c.down.queue.size();
                c.broken |= !readInto(c.down, m_oneWay);
                if (c.down.queue.size() > before)
                    c.serverSpokeLast = true;
            }
        }
        const Clock::time_point now = Clock::now();
        for (auto &c : conns) {
            c->broken |= !writeDue(c->up, now);
            c->broken |= !writeDue(c->down, now);
        }
        // Removed only at the end of the pass, since erasing earlier would shift the connections
        // against their poll entries.
        conns.erase(std::remove_if(conns.begin(), conns.end(),
                                   [](const std::unique_ptr<Connection> &c) {
                                       return c->broken || (c->up.shutDown && c->down.shutDown);
                                   }),
                    conns.end());
    }
}

} // namespace lumo::bench
