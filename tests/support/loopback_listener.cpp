/*
 * Runs a TCP listener on a loopback port chosen by the kernel, which accepts each connection,
 * closes it at once and counts it. The constructor binds and starts a thread that polls every 20
 * ms. Connections stops that thread and drains whatever is still queued before it returns the
 * total. If setup fails, the socket stays -1 and no thread starts.
 */
#include "support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace viv::test {
namespace {
constexpr int kPollMs = 20;
}

TLoopbackListener::TLoopbackListener() {
  fSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fSocket < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(fSocket, 16) != 0 ||
      ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fSocket);
    fSocket = -1;
    return;
  }
  // Port 0 was bound, so getsockname reads back the port the kernel picked.
  fPort = ntohs(address.sin_port);
  fThread = std::thread([this] { AcceptLoop(); });
}

TLoopbackListener::~TLoopbackListener() {
  fStop = true;
  if (fThread.joinable()) fThread.join();
  if (fSocket >= 0) ::close(fSocket);
}

std::string TLoopbackListener::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(fPort) + path;
}

int TLoopbackListener::TakePending() {
  int taken = 0;
  for (;;) {
    // The socket is non-blocking, so accept4 fails once the queue is empty, and the loop ends.
    int client = ::accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return taken;
    ::close(client);  // hung up without a word
    ++taken;
  }
}

void TLoopbackListener::AcceptLoop() {
  while (!fStop.load()) {
    pollfd wait{fSocket, POLLIN, 0};
    if (::poll(&wait, 1, kPollMs) > 0) fConnections += TakePending();
  }
}

int TLoopbackListener::Connections() {
  // A connect completes in the kernel before any accept; take those too.
  fStop = true;
  if (fThread.joinable()) fThread.join();
  fConnections += TakePending();
  return fConnections.load();
}

}  // namespace viv::test
