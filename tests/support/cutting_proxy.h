#pragma once
// A loopback relay in front of the private server that can lose an answer:
// once armed, the next request a client sends is passed on, and the answer
// to it never arrives; the connection is cut instead, as when a network
// fails just after a request left. Every other connection is relayed as is.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace avgcost::test {

class CuttingProxy {
 public:
  explicit CuttingProxy(int serverPort) : serverPort_(serverPort) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("no loopback socket");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Relay(); });
  }
  ~CuttingProxy() {
    ending_.store(true);
    thread_.join();
    for (const Pair& p : pairs_) Close(p);
    close(listener_);
  }
  CuttingProxy(const CuttingProxy&) = delete;
  CuttingProxy& operator=(const CuttingProxy&) = delete;

  std::string Database(const std::string& path) const { return "127.0.0.1/" + std::to_string(port_) + ":" + path; }
  // The next request of any client goes through; its answer is dropped.
  void CutAfterNextRequest() { armed_.store(true); }
  bool Cut() const { return cut_.load(); }

 private:
  struct Pair {
    int client, server;
    bool requestPassed = false;  // the armed request went through
  };

  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
  }
  static void Close(const Pair& p) {
    close(p.client);
    close(p.server);
  }
  static bool Pass(int from, int to) {
    char buffer[65536];
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n <= 0) return false;
    for (ssize_t sent = 0; sent < n;) {
      const ssize_t w = write(to, buffer + sent, static_cast<std::size_t>(n - sent));
      if (w <= 0) return false;
      sent += w;
    }
    return true;
  }

  void Relay() {
    while (!ending_.load()) {
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (const Pair& p : pairs_) {
        fds.push_back({p.client, POLLIN, 0});
        fds.push_back({p.server, POLLIN, 0});
      }
      if (poll(fds.data(), fds.size(), 100) <= 0) continue;
      // The pairs polled first: a new pair's sockets were not polled yet.
      for (std::size_t i = 0; i < pairs_.size();) {
        Pair& p = pairs_[i];
        const short fromClient = fds[1 + 2 * i].revents, fromServer = fds[2 + 2 * i].revents;
        bool open = true;
        if (fromClient) {
          const bool cutThis = armed_.load() && !p.requestPassed;
          open = Pass(p.client, p.server);
          if (cutThis) {
            armed_.store(false);
            p.requestPassed = true;
          }
        }
        if (open && fromServer) {
          if (p.requestPassed) {
            // The server has the request and answers: let it finish what it
            // was asked, then cut without passing the answer on.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            cut_.store(true);
            open = false;
          } else {
            open = Pass(p.server, p.client);
          }
        }
        if (open) {
          ++i;
        } else {
          Close(p);
          pairs_.erase(pairs_.begin() + static_cast<std::ptrdiff_t>(i));
          fds.erase(fds.begin() + 1 + 2 * static_cast<std::ptrdiff_t>(i),
                    fds.begin() + 3 + 2 * static_cast<std::ptrdiff_t>(i));
        }
      }
      if (fds[0].revents & POLLIN) Accept();
    }
  }

  void Accept() {
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(serverPort_);
    if (server < 0 || connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close(client);
      if (server >= 0) close(server);
      return;
    }
    pairs_.push_back({client, server});
  }

  int serverPort_;
  int listener_ = -1;
  int port_ = 0;
  std::vector<Pair> pairs_;
  std::atomic<bool> armed_{false}, cut_{false}, ending_{false};
  std::thread thread_;
};

}  // namespace avgcost::test
