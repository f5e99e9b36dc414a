/*
 * Asks the desktop's file chooser portal over D-Bus where to save, and turns its answer into a
 * local path. SaveFileThroughPortal opens a private session-bus connection, subscribes to the
 * Response signal on the request path it predicts from its unique name and a fresh token, sends
 * SaveFile, then pumps the connection until the reply and then the signal arrive, polling the
 * caller's waiting callback between short waits. The filter writes into a TResponse on the stack,
 * so every return after the filter is added goes through giveUp, which removes it.
 */
#include "viewer/printing/save_portal.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/log.h"

namespace viv {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalObject = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// The call returns the request at once; a portal started for it may take a while.
constexpr int kCallTimeoutMs = 10000;
// Each dispatch waits at most this long, so the waiting callback is polled about fifty times a
// second while the bus is quiet.
constexpr int kWaitMs = 20;

// With the process id, this counter gives each request its own handle_token and so its own request
// path.
std::atomic<int> gTokens{0};

// The session bus's address: the environment's, else the user's bus where
// systemd keeps it. Never a bus launched for the asking.
std::string SessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  if (runtime && *runtime && std::filesystem::exists(std::string(runtime) + "/bus", error))
    return std::string("unix:path=") + runtime + "/bus";
  return {};
}

class TBus {
 public:
  explicit TBus(const std::string& address) {
    dbus_error_init(&fError);
    fConnection = dbus_connection_open_private(address.c_str(), &fError);
    if (!fConnection) return;
    // A dropped bus then makes read_write_dispatch return false, which the loops treat as the end,
    // instead of ending the process.
    dbus_connection_set_exit_on_disconnect(fConnection, FALSE);
    // Registering sends Hello and gives the connection the unique name the request path is built
    // from; a failed registration leaves no connection.
    if (!dbus_bus_register(fConnection, &fError)) Close();
  }
  ~TBus() {
    Close();
    dbus_error_free(&fError);
  }
  TBus(const TBus&) = delete;
  TBus& operator=(const TBus&) = delete;
  DBusConnection* Connection() const { return fConnection; }
  DBusError& Error() { return fError; }
  std::string ErrorText() const {
    return dbus_error_is_set(&fError) ? std::string(fError.message ? fError.message : "")
                                      : std::string();
  }

 private:
  void Close() {
    if (!fConnection) return;
    // A private connection is closed before its last reference is dropped, as libdbus requires.
    dbus_connection_close(fConnection);
    dbus_connection_unref(fConnection);
    fConnection = nullptr;
  }
  DBusConnection* fConnection = nullptr;
  DBusError fError;
};

// What the Response signal of the request brought.
struct TResponse {
  std::string Path;  // the request's object path
  bool Arrived = false;
  // 2 stands for no usable answer; only 0 is taken as a chosen file.
  uint32_t Code = 2;
  std::string FirstUri;
};

// Appends one {sv} entry whose variant holds a single basic value; value points at the value, so
// for a string it is a pointer to the const char*.
void AppendEntry(DBusMessageIter& dict, const char* key, int type, const void* value) {
  DBusMessageIter entry, variant;
  char signature[2] = {static_cast<char>(type), 0};
  dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
  dbus_message_iter_append_basic(&variant, type, value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(&dict, &entry);
}

// "current_folder" is a byte array ending in a NUL.
void AppendFolder(DBusMessageIter& dict, const std::string& folder) {
  DBusMessageIter entry, variant, bytes;
  const char* key = "current_folder";
  std::vector<unsigned char> data(folder.begin(), folder.end());
  // Example: /home becomes six bytes, the last a NUL.
  data.push_back(0);
  const unsigned char* pointer = data.data();
  dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "ay", &variant);
  dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "y", &bytes);
  dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &pointer,
                                       static_cast<int>(data.size()));
  dbus_message_iter_close_container(&variant, &bytes);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(&dict, &entry);
}

// Arguments are the parent window handle, the title and an options dictionary with the token,
// modality, suggested name and, if given, the start folder. Returns null when the message cannot
// be made.
DBusMessage* SaveFileCall(const TPortalSaveRequest& request, const std::string& token) {
  DBusMessage* call =
      dbus_message_new_method_call(kPortalName, kPortalObject, kFileChooser, "SaveFile");
  if (!call) return nullptr;
  DBusMessageIter args, dict;
  dbus_message_iter_init_append(call, &args);
  const char* parent = request.ParentWindow.c_str();
  const char* title = request.Title.c_str();
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parent);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &title);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
  const char* handle = token.c_str();
  dbus_bool_t modal = TRUE;
  const char* name = request.Name.c_str();
  AppendEntry(dict, "handle_token", DBUS_TYPE_STRING, &handle);
  AppendEntry(dict, "modal", DBUS_TYPE_BOOLEAN, &modal);
  AppendEntry(dict, "current_name", DBUS_TYPE_STRING, &name);
  if (!request.Folder.empty()) AppendFolder(dict, request.Folder);
  dbus_message_iter_close_container(&args, &dict);
  return call;
}

// The first string of the "uris" entry of the results (a{sv}).
std::string FirstUri(DBusMessageIter& results) {
  if (dbus_message_iter_get_arg_type(&results) != DBUS_TYPE_ARRAY) return {};
  DBusMessageIter dict;
  dbus_message_iter_recurse(&results, &dict);
  // Entries whose key is not a string or not uris, or whose value is not a non-empty array of
  // strings, are skipped; the first fitting entry gives the answer.
  for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&dict)) {
    DBusMessageIter entry, variant, uris;
    dbus_message_iter_recurse(&dict, &entry);
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    if (!key || std::string(key) != "uris" || !dbus_message_iter_next(&entry) ||
        dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
      continue;
    dbus_message_iter_recurse(&entry, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) continue;
    dbus_message_iter_recurse(&variant, &uris);
    if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING) continue;
    const char* uri = nullptr;
    dbus_message_iter_get_basic(&uris, &uri);
    return uri ? uri : "";
  }
  return {};
}

DBusHandlerResult ResponseFilter(DBusConnection*, DBusMessage* message, void* data) {
  auto* response = static_cast<TResponse*>(data);
  // Messages other than this request's Response signal are left for other handlers.
  if (!dbus_message_is_signal(message, kRequest, "Response")) {
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }
  const char* path = dbus_message_get_path(message);
  if (!path || response->Path != path) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  DBusMessageIter args;
  // The signal's arguments are the response code and a results dictionary; without a leading
  // uint32 the code stays 2 and no file is taken, though Arrived is still set.
  if (dbus_message_iter_init(message, &args) &&
      dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_UINT32) {
    dbus_uint32_t code = 2;
    dbus_message_iter_get_basic(&args, &code);
    response->Code = code;
    if (dbus_message_iter_next(&args)) response->FirstUri = FirstUri(args);
  }
  response->Arrived = true;
  return DBUS_HANDLER_RESULT_HANDLED;
}

// Matches only the Response signal of one request path, so the bus forwards nothing else of the
// portal's.
std::string MatchRule(const std::string& path) {
  return std::string("type='signal',interface='") + kRequest + "',member='Response',path='" + path +
         "'";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PortalRequestPath(const std::string& uniqueName, const std::string& token) {
  // Example: unique name :1.42 with token viv100_1 gives .../request/1_42/viv100_1; the leading
  // colon is dropped and dots become underscores.
  std::string sender = uniqueName.rfind(':', 0) == 0 ? uniqueName.substr(1) : uniqueName;
  for (char& c : sender)
    if (c == '.') c = '_';
  return "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
}

std::optional<std::string> FileUriPath(const std::string& uri) {
  // "file:///path" or "file://localhost/path".
  std::string rest;
  for (const char* prefix : {"file://localhost/", "file:///"})
    if (uri.rfind(prefix, 0) == 0) rest = "/" + uri.substr(std::string(prefix).size());
  if (rest.empty()) return std::nullopt;
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // Both digits must exist and be hex: a%20b becomes a b, while %zz or an escape cut short
    // rejects the whole URI.
    int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
    int low = i + 2 < rest.size() ? HexValue(rest[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    char c = static_cast<char>(high * 16 + low);
    // An escaped NUL cannot be part of a path, so %00 rejects the URI.
    if (c == 0) return std::nullopt;
    path += c;
    i += 2;
  }
  return path;
}

TPortalAnswer SaveFileThroughPortal(const TPortalSaveRequest& request,
                                    const std::function<bool()>& waiting) {
  TPortalAnswer answer;
  std::string address = SessionBusAddress();
  if (address.empty()) return answer;
  TBus bus(address);
  DBusConnection* connection = bus.Connection();
  if (!connection) {
    LogLine("No session bus for the file chooser: " + bus.ErrorText());
    return answer;
  }
  const char* unique = dbus_bus_get_unique_name(connection);
  std::string token = "viv" + std::to_string(getpid()) + "_" + std::to_string(++gTokens);
  TResponse response;
  // Listening before asking: the answer may come before the call's reply.
  response.Path = PortalRequestPath(unique ? unique : "", token);
  // Without this match the bus would not route the portal's signal to this connection.
  dbus_bus_add_match(connection, MatchRule(response.Path).c_str(), nullptr);
  if (!dbus_connection_add_filter(connection, ResponseFilter, &response, nullptr)) return answer;

  DBusMessage* call = SaveFileCall(request, token);
  DBusPendingCall* pending = nullptr;
  // sent needs both a queued message and a pending call; the local reference to the message is
  // dropped whether or not it was sent.
  bool sent = call && dbus_connection_send_with_reply(connection, call, &pending, kCallTimeoutMs) &&
              pending;
  if (call) dbus_message_unref(call);
  auto giveUp = [&](TPortalOutcome outcome) {
    dbus_connection_remove_filter(connection, ResponseFilter, &response);
    answer.Outcome = outcome;
    return answer;
  };
  if (!sent) return giveUp(TPortalOutcome::NoPortal);
  bool stopped = false;
  // Filters run inside read_write_dispatch, so the Response signal may already have arrived when
  // this loop ends. A false return means the connection was lost.
  while (!dbus_pending_call_get_completed(pending) && !stopped) {
    if (!dbus_connection_read_write_dispatch(connection, kWaitMs)) break;
    stopped = waiting && waiting();
  }
  // An unfinished call is cancelled before its reply is taken; after a lost connection or a stop
  // there may be no reply.
  if (!dbus_pending_call_get_completed(pending)) dbus_pending_call_cancel(pending);
  DBusMessage* reply = dbus_pending_call_steal_reply(pending);
  dbus_pending_call_unref(pending);
  if (stopped) {
    if (reply) dbus_message_unref(reply);
    return giveUp(TPortalOutcome::Cancelled);
  }
  if (!reply || dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN) {
    // No portal, or one without a file chooser: the player's own dialog asks.
    if (reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR)
      LogLine(std::string("No file chooser portal: ") +
              (dbus_message_get_error_name(reply) ? dbus_message_get_error_name(reply) : ""));
    if (reply) dbus_message_unref(reply);
    return giveUp(TPortalOutcome::NoPortal);
  }
  const char* handle = nullptr;
  // The reply carries the request's object path; the subscription moves to it only when it differs
  // and the signal has not come yet.
  if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID) &&
      handle && response.Path != handle && !response.Arrived) {
    // Portals older than the handle token answer on a path of their own.
    dbus_bus_remove_match(connection, MatchRule(response.Path).c_str(), nullptr);
    response.Path = handle;
    dbus_bus_add_match(connection, MatchRule(response.Path).c_str(), nullptr);
  }
  dbus_message_unref(reply);
  // Loops until the signal arrives, the bus is lost, or the waiting callback asks to stop; the
  // last two leave Arrived false.
  while (!response.Arrived) {
    // A portal gone from the bus answers no more: as cancelled.
    if (!dbus_connection_read_write_dispatch(connection, kWaitMs) || (waiting && waiting())) break;
  }
  // A nonzero code (the portal uses 1 for a cancelled dialog and 2 for other endings) also ends as
  // cancelled.
  if (!response.Arrived || response.Code != 0) return giveUp(TPortalOutcome::Cancelled);
  std::optional<std::string> path = FileUriPath(response.FirstUri);
  if (!path) {
    LogLine("The file chooser gave no local file: " + response.FirstUri);
    return giveUp(TPortalOutcome::Cancelled);
  }
  answer.Path = *path;
  return giveUp(TPortalOutcome::Chosen);
}

}  // namespace viv
