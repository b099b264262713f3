#pragma once
// A listening socket on 127.0.0.1 that nobody accepts from: a client's
// connection completes and its first request waits for an answer that
// never comes, as with a server that hangs.
#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace avgcost::test {

class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("no loopback socket");
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { Close(); }
  // Going away ends every waiting connection.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  // Whether a client connected (and waits) within `limit`.
  bool ClientWaiting(std::chrono::milliseconds limit) const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(limit.count())) == 1;
  }
  // The waiting client's connection is taken and closed: its request ends
  // unanswered, as when a server goes away.
  void DropWaitingClient() {
    const int client = accept(fd_, nullptr, nullptr);
    if (client >= 0) close(client);
  }
  std::string Database(const std::string& path) const { return "127.0.0.1/" + std::to_string(port_) + ":" + path; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace avgcost::test
