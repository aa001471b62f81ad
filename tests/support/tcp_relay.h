#pragma once
// A TCP relay on the loopback address between a client under test and a real server, that can go
// silent as a host dropping every packet looks to the client: connections stay open, nothing sent
// either way arrives, and new connections are taken but never answered. Brought back, it drops the
// silenced connections (as both ends would have given them up) and relays new ones again. Runs on a
// thread of its own; stopped when it goes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace testing_support {

class TcpRelay {
public:
    // Relays to 127.0.0.1:`upstreamPort`; listens on a free loopback port (port(), 0 on failure).
    explicit TcpRelay(int upstreamPort) : upstreamPort_(upstreamPort) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 64) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~TcpRelay() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        for (const Pair& pair : pairs_) closePair(pair);
        for (int fd : unanswered_) ::close(fd);
        if (listener_ >= 0) ::close(listener_);
    }
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return port_; }
    void silence() { silent_ = true; }
    void restore() { restoring_ = true; }

private:
    struct Pair {
        int client;
        int server;
    };
    static sockaddr_in loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    static void closePair(const Pair& pair) {
        ::close(pair.client);
        ::close(pair.server);
    }

    void run() {
        char buffer[65536];
        while (!stopping_) {
            if (restoring_.exchange(false)) {
                for (const Pair& pair : pairs_) closePair(pair);
                pairs_.clear();
                for (int fd : unanswered_) ::close(fd);
                unanswered_.clear();
                silent_ = false;
            }
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const Pair& pair : pairs_) {
                fds.push_back({pair.client, POLLIN, 0});
                fds.push_back({pair.server, POLLIN, 0});
            }
            for (int fd : unanswered_) fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
            std::vector<Pair> kept;
            for (std::size_t i = 0; i < pairs_.size(); ++i) {
                const Pair& pair = pairs_[i];
                bool open = true;
                for (int side = 0; side < 2 && open; ++side) {
                    if (!(fds[1 + 2 * i + side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    const int from = side == 0 ? pair.client : pair.server;
                    const int to = side == 0 ? pair.server : pair.client;
                    const ssize_t n = ::read(from, buffer, sizeof buffer);
                    if (n <= 0) {
                        open = false;
                    } else if (!silent_) {
                        open = ::send(to, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
                    }
                }
                if (open) {
                    kept.push_back(pair);
                } else {
                    closePair(pair);
                }
            }
            // What an unanswered client sends is read and dropped, so it waits on its answer alone.
            const std::size_t first = 1 + 2 * pairs_.size();
            std::vector<int> waiting;
            for (std::size_t i = 0; i < unanswered_.size(); ++i) {
                const int fd = unanswered_[i];
                if ((fds[first + i].revents & (POLLIN | POLLHUP | POLLERR)) &&
                    ::read(fd, buffer, sizeof buffer) <= 0) {
                    ::close(fd);
                    continue;
                }
                waiting.push_back(fd);
            }
            pairs_ = kept;
            unanswered_ = waiting;
            if (fds[0].revents & POLLIN) accept();
        }
    }

    void accept() {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        if (silent_) {
            unanswered_.push_back(client);
            return;
        }
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(upstreamPort_);
        if (server < 0 ||
            ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            if (server >= 0) ::close(server);
            return;
        }
        pairs_.push_back({client, server});
    }

    int upstreamPort_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> silent_{false};
    std::atomic<bool> restoring_{false};
    std::vector<Pair> pairs_;      // on the relay's thread
    std::vector<int> unanswered_;  // on the relay's thread
};

}  // namespace testing_support
