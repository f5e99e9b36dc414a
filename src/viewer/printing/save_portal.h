// The desktop's own save dialog through the XDG desktop portal: the
// FileChooser's SaveFile over the session bus (libdbus-1), where a portal
// answers. The portal's dialog asks before replacing a file itself.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace viv {

struct TPortalSaveRequest {
  std::string ParentWindow;  // "x11:" and the window's id in hexadecimal; may be empty
  std::string Title;
  std::string Folder;  // proposed
  std::string Name;    // proposed
};

enum class TPortalOutcome { NoPortal, Cancelled, Chosen };

struct TPortalAnswer {
  TPortalOutcome Outcome = TPortalOutcome::NoPortal;
  std::string Path;  // chosen
};

// Asks the portal for a file to save into. waiting is called about every
// 20 ms while the portal's dialog is up (the caller's window stays alive);
// when it returns true the request is given up as cancelled. NoPortal when
// no session bus or no portal with a file chooser answers.
TPortalAnswer SaveFileThroughPortal(const TPortalSaveRequest& request,
                                    const std::function<bool()>& waiting);

// The object path of a portal request: the caller's unique bus name without
// its ':' and with '_' for every '.', and the token, under
// /org/freedesktop/portal/desktop/request/.
std::string PortalRequestPath(const std::string& uniqueName, const std::string& token);

// The path of a "file://" URI, percent-decoded; none for any other URI, a
// remote host or a path with a NUL in it.
std::optional<std::string> FileUriPath(const std::string& uri);

}  // namespace viv
