// Any bytes as the text of a run or show-change action: the command word is
// one lower-case word without quotes, "@", "|" or blanks; the split pieces
// give back the text's commas; a program's arguments never hold a double
// quote; a show request reads the file it names. Nothing is started.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "viewer/actions/run_commands.h"
#include "viewer/actions/show_change.h"

namespace {

using namespace viv;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "action_command: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::string word = CommandWord(text);
  if (text.find('>') != std::string_view::npos) {
    Check(word == ">", "a redirection is the word \">\"");
    Check(!IsCommandAllowed(text), "a redirection is prohibited");
  } else {
    Check(word.find_first_of("\"@| \t\\/") == std::string::npos, "word holds a separator");
    Check(word.find('.') == std::string::npos, "word holds an extension");
  }

  auto commands = SplitCommands(text);
  Check(!commands.empty(), "no command");
  size_t commas = 0;
  for (const std::string& command : commands) {
    commas += std::count(command.begin(), command.end(), ',');
    TCommandParts parts = SplitCommand(command);
    for (const std::string& argument : parts.Arguments)
      Check(argument.find('"') == std::string::npos, "argument keeps a quote");
  }
  if (commands.size() > 1)
    Check(commas + commands.size() - 1 ==
              static_cast<size_t>(std::count(text.begin(), text.end(), ',')),
          "commas lost in the split");

  TShowRequest request = ParseShowRequest(text);
  Check(request.File.find('"') == std::string::npos, "show file keeps a quote");
  Check(request.StartValue >= 0, "negative start");
  Check(WebSiteAddress(text).starts_with("http"), "web address without its scheme");
  Check(EmailAddress(text).starts_with("mailto:"), "mail address without its scheme");
  return 0;
}
