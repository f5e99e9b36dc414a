// A TCP listener on 127.0.0.1 that accepts connections and never answers
// them: it counts them and hangs up, so a client that should never have
// connected shows up without blocking the test.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace viv::test {

class TLoopbackListener {
 public:
  TLoopbackListener();
  ~TLoopbackListener();
  TLoopbackListener(const TLoopbackListener&) = delete;
  TLoopbackListener& operator=(const TLoopbackListener&) = delete;

  bool Listening() const { return fSocket >= 0; }
  // "http://127.0.0.1:port" followed by path.
  std::string Url(const std::string& path) const;
  // Connections accepted so far, waiting first for any the kernel already
  // completed but the listener has not yet taken.
  int Connections();

 private:
  void AcceptLoop();
  int TakePending();

  int fSocket = -1;
  int fPort = 0;
  std::atomic<bool> fStop{false};
  std::atomic<int> fConnections{0};
  std::thread fThread;
};

}  // namespace viv::test
