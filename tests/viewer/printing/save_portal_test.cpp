// What the file chooser portal is asked and what its answers mean.
#include "viewer/printing/save_portal.h"

#include <gtest/gtest.h>

namespace viv {
namespace {

TEST(SavePortal, RequestPathsFollowTheSendersName) {
  EXPECT_EQ(PortalRequestPath(":1.42", "viv7_1"),
            "/org/freedesktop/portal/desktop/request/1_42/viv7_1");
}

TEST(SavePortal, OnlyLocalFileUrisGiveAPath) {
  const struct {
    const char* Uri;
    std::optional<std::string> Path;
  } cases[] = {
      {"file:///home/a/Slide2.bmp", "/home/a/Slide2.bmp"},
      {"file://localhost/home/a/b.png", "/home/a/b.png"},
      {"file:///home/a/My%20Slide%c3%a9.bmp", "/home/a/My Slide\xC3\xA9.bmp"},
      {"file://server/home/a/b.png", std::nullopt},
      {"https://example.com/a.bmp", std::nullopt},
      {"file:///a%2", std::nullopt},
      {"file:///a%zz", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Uri);
    EXPECT_EQ(FileUriPath(c.Uri), c.Path);
  }
}

// Without a session bus there is no portal to ask: the player's own dialog
// asks instead.
TEST(SavePortal, NoBusNoPortal) {
  const char* kept = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::string saved = kept ? kept : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/viv-test-bus", 1);
  int waits = 0;
  TPortalAnswer answer = SaveFileThroughPortal({"", "Save", "/tmp", "Slide1.bmp"}, [&] {
    ++waits;
    return false;
  });
  EXPECT_EQ(answer.Outcome, TPortalOutcome::NoPortal);
  EXPECT_EQ(waits, 0);
  if (kept)
    setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace viv
