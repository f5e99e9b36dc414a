// File sources and the accessor: file maps, orientations, disk names, path
// modifiers, the disk prefix and the accessor's hooks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/player_path.h"
#include "container/disk_path.h"
#include "container/file_accessor.h"
#include "container/file_source.h"
#include "container/load_callback.h"
#include "container/package_writer.h"
#include "container/path_modifiers.h"
#include "container_test_support.h"
#include "project/ini_tree.h"

namespace viv {
namespace {

using test::ReadAll;
using test::TScratchFolder;

// Opened returns this when OpenStream gives no stream, so a case expects a missing file the same
// way it expects bytes; an existing empty file reads as an empty string instead.
constexpr const char* kNone = "(none)";

// Opens the name through the accessor's whole lookup, hooks included, and reads the stream to its
// end.
std::string Opened(TFileAccessor& accessor, std::string_view name) {
  auto stream = accessor.OpenStream(name);
  return stream ? ReadAll(*stream) : kNone;
}

// A disk path as a show writes it: drive letter and backslashes.
std::string WindowsName(std::string path) {
  // Each slash becomes a backslash and a drive letter goes in front, so "/tmp/s/y.jpg" becomes
  // "Z:\tmp\s\y.jpg", which the cases expect to open the same file.
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

// The tests pass FindSection's result straight on, so each section they name must be in the text.
TRef<TIniFile> Project(std::string_view text) {
  auto project = MakeRef<TIniFile>();
  project->LoadFromText(text);
  return project;
}

// Path modifiers, the player's path and XDG_DATA_HOME are process-wide; tests
// that change them put them back.
class ProcessStateGuard {
 public:
  // Records XDG_DATA_HOME only when it is set, so the destructor can tell an unset variable from
  // one set to an empty value.
  ProcessStateGuard() {
    if (const char* data = std::getenv("XDG_DATA_HOME")) fDataHome = data;
  }
  ~ProcessStateGuard() {
    // A variable that was unset is unset again rather than set to empty.
    if (fDataHome)
      ::setenv("XDG_DATA_HOME", fDataHome->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    // The player path, path modifiers and load callback mode go back to the empty path, the
    // standard modifiers and Idle, not to what they held before the guard was made.
    SetPlayerFilePath({});
    SetPathModifiers(StandardPathModifiers());
    SetLoadCallbackMode(TLoadCallbackMode::Idle);
  }

 private:
  std::optional<std::string> fDataHome;
};

// --- file map

TEST(FileMapLine, SplitsAtTheFirstEqualsOutsideQuotes) {
  // Only cases with Ok true check the two halves; a failing case's From and To are not compared.
  struct TCase {
    std::string Line;
    bool Ok;
    std::string From, To;
  } cases[] = {
      {R"("C:\A\x.jpg"="D:\B\y.jpg")", true, R"(C:\A\x.jpg)", R"(D:\B\y.jpg)"},
      {"a = b", true, "a", "b"},
      {R"(  "a"  =  "b c"  )", true, "a", "b c"},
      {R"("a=b"=c)", true, "a=b", "c"},
      {"a=b=c", true, "a", "b=c"},
      {R"(""=x)", false, "", "x"},
      {"a=", false, "a", ""},
      {"=b", false, "", "b"},
      {"no equals sign", false, "", ""},
      {R"("a=b")", false, "", ""},
  };
  // Quotes and the spaces around them are removed from each side. An equals sign inside quotes
  // does not split, and the split is at the first bare one, so "a=b=c" gives a and b=c. An empty
  // side or no bare equals sign fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    std::string from, to;
    EXPECT_EQ(SplitFileMapLine(c.Line, from, to), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(from, c.From);
      EXPECT_EQ(to, c.To);
    }
  }
}

// Lines with and without a leading semicolon both map. Of the two lines for C:\A\x.jpg, the first
// one's target is opened, written with a drive letter and backslashes. The line without an equals
// sign is skipped.
TEST(FileMap, MapsEveryLetterCaseOfANameToItsFirstTarget) {
  TScratchFolder folder;
  std::string y = folder.Write("B/y.jpg", "mapped bytes");
  std::string k = folder.Write("k.txt", "key line target");
  std::string other = folder.Write("other.jpg", "second target");
  auto project = Project(
      "[FileMap]\r\n"
      ";\"C:\\A\\x.jpg\"=\"" +
      WindowsName(y) +
      "\"\r\n"
      ";\"C:\\A\\x.jpg\"=\"" +
      other +
      "\"\r\n"
      "\"k.txt\"=\"" +
      k +
      "\"\r\n"
      ";no equals sign here\r\n");
  auto source = MakeRef<TMappedFileSource>();
  source->LoadFileMap(*project->FindSection("FileMap"));
  auto accessor = MakeRef<TFileAccessor>(source, folder.Path());
  // Any letter case of a mapped name finds its target. A name absent from the map opens nothing,
  // although the base folder is the scratch folder.
  struct TCase {
    const char* Name;
    const char* Bytes;
  } cases[] = {
      {"C:\\A\\x.jpg", "mapped bytes"},
      {"c:\\a\\X.JPG", "mapped bytes"},
      {"K.TXT", "key line target"},
      {"C:\\A\\z.jpg", kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(Opened(*accessor, c.Name), c.Bytes) << c.Name;
}

// --- disk names

TEST(DiskNames, PipeSuffixOpensTheFileBeforeIt) {
  TScratchFolder folder;
  std::string path = folder.Write("movie.avi", "movie bytes");
  // Both source kinds get the same cases, each through an accessor with no base folder.
  TRef<TFileSource> sources[] = {MakeRef<TRealFileSource>(), MakeRef<TMappedFileSource>()};
  struct TCase {
    std::string Name;
    const char* Bytes;
  } cases[] = {
      {path + "|3", "movie bytes"},
      {path + "|", "movie bytes"},
      {path + "|1|2", "movie bytes"},
      {folder / "absent.avi|3", kNone},
      {"|3", kNone},
  };
  // Everything from the first pipe on is dropped, so "|1|2" still opens the file. An absent file,
  // or a name that is only "|3", opens nothing.
  for (auto& source : sources) {
    auto accessor = MakeRef<TFileAccessor>(source, "");
    for (const auto& c : cases) EXPECT_EQ(Opened(*accessor, c.Name), c.Bytes) << c.Name;
  }
}

// A project on disk: relative names are its own files, found in its folder
// whatever the working folder is; nothing else about a name changes.
TEST(DiskNames, RelativeNamesOfAProjectStartInItsFolder) {
  TScratchFolder folder;
  folder.Write("proj/Images/a.txt", "in the project");
  folder.Write("shared/b.txt", "beside the project");
  std::string absolute = folder.Write("elsewhere/c.txt", "absolute");
  folder.Write("stray.txt", "working folder");
  // The working folder holds a file of the same name as one the project asks for.
  struct TWorkingFolder {
    // Switches the process's working folder for this test and switches back when the test body's
    // scope ends.
    explicit TWorkingFolder(const std::string& path) : Saved(std::filesystem::current_path()) {
      std::filesystem::current_path(path);
    }
    ~TWorkingFolder() { std::filesystem::current_path(Saved); }
    std::filesystem::path Saved;
  } working(folder.Path());
  // The source and the base folder are both the project folder, which the relative cases resolve
  // against.
  auto accessor =
      MakeRef<TFileAccessor>(MakeRef<TMappedFileSource>(folder / "proj"), folder / "proj");
  // stray.txt exists only in the working folder, so its miss shows that relative names never fall
  // back there. Backslashes, letter case, a leading .\, .. and a pipe suffix are all handled.
  struct TCase {
    std::string Name;
    const char* Bytes;
  } cases[] = {
      {"Images\\a.txt", "in the project"},
      {"images/A.TXT", "in the project"},
      {".\\Images\\a.txt|2", "in the project"},
      {"..\\shared\\b.txt", "beside the project"},
      {WindowsName(absolute), "absolute"},
      {absolute, "absolute"},
      {"stray.txt", kNone},
      // The disk prefix keeps its own rules: the name as the working folder sees it.
      {"LoadFromDisk:stray.txt", "working folder"},
  };
  for (const auto& c : cases) EXPECT_EQ(Opened(*accessor, c.Name), c.Bytes) << c.Name;
}

// An exact name wins when it exists, so File.TXT and file.txt each open their own bytes. Only a
// missing name is matched ignoring case, folder parts included.
TEST(DiskNames, LetterCaseIsIgnoredWhenTheExactNameIsMissing) {
  TScratchFolder folder;
  folder.Write("Dir/Sub/File.TXT", "upper");
  folder.Write("Dir/Sub/file.txt", "lower");
  folder.Write("Dir/Sub/Only.txt", "only");
  auto accessor = NewDiskAccessor("");
  struct TCase {
    std::string Name;
    const char* Bytes;
  } cases[] = {
      {folder / "Dir/Sub/File.TXT", "upper"},
      {folder / "Dir/Sub/file.txt", "lower"},
      {folder / "dir/SUB/only.TXT", "only"},
      {WindowsName(folder.Path()) + "\\DIR\\sub\\ONLY.txt", "only"},
      {folder / "Dir/Sub/Other.txt", kNone},
      {folder / "Dir/Nope/Only.txt", kNone},
      // A folder is no file.
      {folder / "dir/sub", kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(Opened(*accessor, c.Name), c.Bytes) << c.Name;
}

// FindDiskFile returns the path it settled on. It tries the name as given, then the name with
// modifiers applied, then the name's last component in the base folder. C:\Elsewhere\b.txt does
// not exist, so b.txt comes from base.
TEST(DiskNames, FindDiskFileTriesNameModifiersThenBaseFolder) {
  ProcessStateGuard guard;
  TScratchFolder folder;
  std::string here = folder.Write("here.txt", "");
  std::string modified = folder.Write("mods/m.txt", "");
  folder.Write("base/here.txt", "");
  std::string inBase = folder.Write("base/b.txt", "");
  // One modifier maps %tok% to the mods folder; the cases show it matches in any letter case.
  SetPathModifiers({{"%tok%", folder / "mods", false}});
  auto accessor = NewDiskAccessor(folder / "base");
  struct TCase {
    std::string Name;
    std::optional<std::string> Found;
  } cases[] = {
      {here, here},  // the name itself wins over the base folder's file
      {"%tok%\\m.txt", modified},
      {"%TOK%\\m.txt", modified},
      {"C:\\Elsewhere\\b.txt", inBase},
      {"%tok%\\b.txt", inBase},  // not in the modifier's folder
      {"C:\\Elsewhere\\none.txt", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(accessor->FindDiskFile(c.Name), c.Found) << c.Name;
}

TEST(PathModifiers, StylesPreferThePlayersThemesFolder) {
  ProcessStateGuard guard;
  TScratchFolder folder;
  SetPlayerFilePath(folder / "player/vivviewer");
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  // This is set after the player path and XDG_DATA_HOME, so the standard modifiers are built while
  // the test's folders are in place.
  SetPathModifiers(StandardPathModifiers());
  std::string themesOne = folder.Write("player/All/Themes/one.ini", "themes one");
  folder.Write("data/Quorvane/Styles/one.ini", "user one");
  std::string userTwo = folder.Write("data/Quorvane/Styles/two.ini", "user two");
  std::string effect = folder.Write("player/All/Effects/fx.ini", "effect");
  auto accessor = NewDiskAccessor("");
  // one.ini exists both beside the player and in the per-user styles folder, and the player's
  // Themes copy is the one found. two.ini exists only per user, and three.ini exists nowhere.
  struct TCase {
    const char* Name;
    std::optional<std::string> Found;
    const char* Bytes;
  } cases[] = {
      {"%styles%\\one.ini", themesOne, "themes one"},
      {"%STYLES%\\two.ini", userTwo, "user two"},
      {"%effects%\\fx.ini", effect, "effect"},
      {"%styles%\\three.ini", std::nullopt, kNone},
  };
  // Each case checks both the path FindDiskFile picks and the bytes OpenStream reads from it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(accessor->FindDiskFile(c.Name), c.Found);
    EXPECT_EQ(Opened(*accessor, c.Name), c.Bytes);
  }
  // Where no candidate exists the per-user folder stands.
  EXPECT_EQ(DiskPathOf(ApplyPathModifiers("%styles%\\three.ini")),
            folder / "data/Quorvane/Styles/three.ini");
}

// --- orientations

TEST(RotationState, AcceptsOnlyQuotedNamesWithExifCodes) {
  // A kept line starts with a semicolon, quotes the name and gives 1, 3, 6 or 8. Codes 2, 9 and x,
  // the unquoted h2.jpg and h.jpg without its semicolon all read back as 1. A quoted name may hold
  // an equals sign.
  auto project = Project(
      "[RotationState]\r\n"
      ";\"a.jpg\"=1\r\n;\"b.jpg\"=3\r\n;\"C:\\Pics\\c.jpg\"=6\r\n;\"d.jpg\"=8\r\n"
      ";\"e.jpg\"=2\r\n;\"f.jpg\"=9\r\n;\"g.jpg\"=x\r\n"
      "\"h.jpg\"=6\r\n;h2.jpg=6\r\n;\"i=j.jpg\"=3\r\n");
  auto source = MakeRef<TMappedFileSource>();
  source->LoadOrientations(*project->FindSection("RotationState"));
  struct TCase {
    const char* Name;
    int Code;
  } cases[] = {
      {"a.jpg", 1}, {"B.JPG", 3}, {"c:\\pics\\C.jpg", 6}, {"d.jpg", 8},  {"e.jpg", 1},
      {"f.jpg", 1}, {"g.jpg", 1}, {"h.jpg", 1},           {"h2.jpg", 1}, {"i=j.jpg", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(source->Orientation(c.Name), c.Code) << c.Name;

  // A section whose every line is rejected leaves the source with no orientation hook at all.
  auto rejected = Project("[RotationState]\r\n;\"e.jpg\"=2\r\n\"h.jpg\"=6\r\n");
  auto plain = MakeRef<TMappedFileSource>();
  plain->LoadOrientations(*rejected->FindSection("RotationState"));
  EXPECT_FALSE(plain->OrientationHook());
}

// --- the accessor's stream path

TEST(AccessorStreams, DiskPrefixReadsFromDiskWhateverTheSource) {
  // A packed source resolves plain names only inside the package, and the LoadFromDisk: prefix
  // always goes to disk. So a bare disk path misses, and a prefixed package name misses too.
  TScratchFolder folder;
  std::string disk = folder.Write("disk.txt", "from disk");
  std::string packagePath = folder / "show.vxshow";
  WritePackage(packagePath, {{"inside.txt", "", std::string("from package"), TPackMethod::Stored}},
               {});
  auto package = MakeRef<TVivUnpack>(packagePath);
  ASSERT_TRUE(package->IsOpen());
  // With this base folder, a prefixed path that is not on disk is still found by its last
  // component there.
  auto accessor = MakeRef<TFileAccessor>(MakeRef<TPackedFileSource>(package), folder.Path());
  struct TCase {
    std::string Name;
    const char* Bytes;
  } cases[] = {
      {"inside.txt", "from package"},
      {"LoadFromDisk:" + disk, "from disk"},
      {disk, kNone},
      {"LoadFromDisk:inside.txt", kNone},
      // Not where it says, but in the base folder.
      {"LoadFromDisk:C:\\Nowhere\\disk.txt", "from disk"},
  };
  for (const auto& c : cases) EXPECT_EQ(Opened(*accessor, c.Name), c.Bytes) << c.Name;
}

// The filter runs only on streams the source actually opened. It may return another stream, pass
// this one on, or return null. Both a missing file and a dropped stream go to the fallback opener.
TEST(AccessorStreams, FilterMayReplaceAndFallbackFillsIn) {
  TScratchFolder folder;
  for (const char* name : {"a.txt", "b.txt", "d.txt"})
    folder.Write(name, std::string("disk ") + name);
  auto accessor = NewDiskAccessor("");
  std::vector<std::string> filtered;
  // Names arrive as the full disk path, so only the last component is compared.
  accessor->SetStreamFilter([&](std::string_view name, TRef<TStream> stream) -> TRef<TStream> {
    std::string last = LastComponent(std::string(name));
    filtered.push_back(last);
    if (last == "a.txt") return MakeRef<TMemoryStream>(std::string("filtered"));
    if (last == "d.txt") return nullptr;
    return stream;
  });
  accessor->SetFallbackOpener([](std::string_view name) -> TRef<TStream> {
    return MakeRef<TMemoryStream>("fallback " + LastComponent(std::string(name)));
  });
  struct TCase {
    const char* Name;
    const char* Bytes;
  } cases[] = {
      {"a.txt", "filtered"},
      {"b.txt", "disk b.txt"},
      {"c.txt", "fallback c.txt"},  // never reaches the filter
      {"d.txt", "fallback d.txt"},  // the filter dropped it
  };
  for (const auto& c : cases) EXPECT_EQ(Opened(*accessor, folder / c.Name), c.Bytes) << c.Name;
  // c.txt is absent from this record because no stream was opened for it.
  EXPECT_EQ(filtered, (std::vector<std::string>{"a.txt", "b.txt", "d.txt"}));
}

// Each package method and a plain disk file must honour the load callback mode; the guard sets it
// back to Idle afterwards.
TEST(AccessorStreams, LoadCallbackStopEndsAReadAfterOnePiece) {
  ProcessStateGuard guard;
  TScratchFolder folder;
  std::string bytes(1000, 'b');
  std::string disk = folder.Write("disk.bin", bytes);
  std::string packagePath = folder / "show.vxshow";
  WritePackage(packagePath,
               {{"stored", "", bytes, TPackMethod::Stored},
                {"deflated", "", bytes, TPackMethod::Deflated},
                {"scrambled", "", bytes, TPackMethod::Scrambled}},
               {});
  auto package = MakeRef<TVivUnpack>(packagePath);
  ASSERT_TRUE(package->IsOpen());
  auto packed = MakeRef<TFileAccessor>(MakeRef<TPackedFileSource>(package), "");
  auto onDisk = NewDiskAccessor("");
  struct TCase {
    TFileAccessor* Accessor;
    std::string Name;
  } cases[] = {{packed.Get(), "stored"},
               {packed.Get(), "deflated"},
               {packed.Get(), "scrambled"},
               {onDisk.Get(), disk}};
  // With a callback, reads go in pieces of at most 256 bytes; "stop" ends the
  // read after the first.
  for (auto [mode, expected] : {std::pair{TLoadCallbackMode::Stop, size_t{256}},
                                std::pair{TLoadCallbackMode::Idle, size_t{1000}}}) {
    // In Stop mode the first 256-byte piece is read and the read ends there, so 256 of the 1000
    // bytes arrive; Idle reads all 1000.
    SetLoadCallbackMode(mode);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Name);
      auto stream = c.Accessor->OpenStream(c.Name);
      ASSERT_TRUE(stream);
      std::string buffer(1000, '\0');
      // The read asks for the whole file at once, so the returned count shows where it stopped.
      EXPECT_EQ(stream->Read(buffer.data(), buffer.size()), expected);
      EXPECT_EQ(buffer.substr(0, expected), bytes.substr(0, expected));
    }
  }
}

}  // namespace
}  // namespace viv
