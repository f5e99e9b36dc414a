/*
 * Maps command codes to and from their lower-case names through one table that both lookups scan,
 * and cuts a description's path down to its folder.
 */
#include "nav/nav_bar.h"

#include <array>
#include <utility>

#include "base/text.h"

namespace viv {
namespace {

constexpr std::array<std::pair<TNavCommand, std::string_view>, 7> kCommandNames = {{
    {TNavCommand::Exit, "exit"},
    {TNavCommand::Backward, "backward"},
    {TNavCommand::Forward, "forward"},
    {TNavCommand::Help, "help"},
    {TNavCommand::Pause, "pause"},
    {TNavCommand::Print, "print"},
    {TNavCommand::Home, "home"},
}};

// Only spaces and tabs count as blanks here; an all-blank name gives an empty view, which matches
// no table entry and so reads as None.
std::string_view Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

TNavCommand NavCommandFromName(std::string_view name) {
  std::string lower = LowerCase(Trimmed(name));
  for (const auto& [command, text] : kCommandNames)
    if (lower == text) return command;
  return TNavCommand::None;
}

std::string_view NavCommandName(TNavCommand command) {
  for (const auto& [code, text] : kCommandNames)
    if (code == command) return text;
  return {};
}

// Keeps the separator, so "Bars/Blue/NavBar.ini" gives "Bars/Blue/" and texture names can be
// appended directly; a bare name gives an empty folder.
std::string TextureFolder(std::string_view descriptionName) {
  size_t slash = descriptionName.find_last_of("\\/");
  if (slash == std::string_view::npos) return {};
  return std::string(descriptionName.substr(0, slash + 1));
}

}  // namespace viv
