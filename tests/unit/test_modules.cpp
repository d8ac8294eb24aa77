// The module loader's rules: which folders modules come from, which modules are refused, and
// what the user is told.
#include "platform/base/Error.h"
#include "platform/forms/Backend.h"
#include "platform/forms/WindowModule.h"
#include "platform/module/Module.h"
#include "platform/module/linux/ModuleLoader.h"
#include "platform/os/linux/UniqueFd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {
namespace {

// Checks the decisions made before a module is used: where to look, who may own the file, whether
// its build and its ELF image fit, and how a refusal is worded. The first tests are tables over
// functions that get paths, owners, modes and header bytes as plain arguments, so no such file has
// to exist. A refusal comes back as an optional sentence, with nullopt meaning accepted.
// LibraryHead makes the images that the ModuleImageFault rows then damage. The last two tests go
// through calls that throw Error, and look for the same kind of sentence inside its text.
TEST(ModuleFolders, OnlyAbsoluteFoldersOfTheProgramsOwnInstallation) {
  struct Case {
    const char* executable;
    const char* relative;
    std::vector<std::string> folders;
  };
  // The program's own folder comes first, then the relative path resolved against it with "." and
  // ".." removed: "/a/./b/../bin" becomes "/a/bin", and "../lib/tavrel" from there gives
  // "/a/lib/tavrel". An absolute second path is taken as it stands, with or without a bin folder.
  // When both come to the same folder, as with ".", it is listed once.
  const Case cases[] = {
      {"/usr/bin/tavrel", "../lib/tavrel", {"/usr/bin", "/usr/lib/tavrel"}},
      {"/opt/t/bin/tavrel",
       "../lib/x86_64-linux-gnu/tavrel",
       {"/opt/t/bin", "/opt/t/lib/x86_64-linux-gnu/tavrel"}},
      // The install's folder only beside a bin folder: a copy in /tmp/x1 must not look in
      // /tmp/lib, which anyone can create.
      {"/work/build/linux/tavrel", "../lib/tavrel", {"/work/build/linux"}},
      {"/tmp/x1/tavrel", "../lib/x86_64-linux-gnu/tavrel", {"/tmp/x1"}},
      {"/opt/cabin/tavrel", "../lib/tavrel", {"/opt/cabin"}},
      {"/a/./b/../bin/tavrel", "../lib/tavrel", {"/a/bin", "/a/lib/tavrel"}},
      {"/bin/tavrel", "../lib/tavrel", {"/bin", "/lib/tavrel"}},
      {"/tavrel", "../lib/tavrel", {"/"}},
      {"/tmp/x1/tavrel", "/usr/lib/tavrel", {"/tmp/x1", "/usr/lib/tavrel"}},
      {"/usr/bin/tavrel", "/usr/lib/tavrel", {"/usr/bin", "/usr/lib/tavrel"}},
      {"/usr/bin/tavrel", ".", {"/usr/bin"}},
      {"/usr/bin/tavrel", "", {"/usr/bin"}},
      // Never relative to the current folder: no folder at all.
      {"tavrel", "../lib/tavrel", {}},
      {"./bin/tavrel", "../lib/tavrel", {}},
      {"", "../lib/tavrel", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ModuleFolders(c.executable, c.relative), c.folders)
        << c.executable << " with " << c.relative;
}

// Who may have put a module or a folder on its way there: root or the user who runs the program,
// and nobody else may be able to write it, but for a sticky folder such as /tmp.
TEST(OwnershipRefusal, OnlyRootOrTheUserAndNoOneElseWriting) {
  // Modes are octal as stat reports them, with the file type in the high bits. The type has to be
  // there because the sticky bit 01000 excuses a folder but not a file.
  constexpr std::uint32_t kFile = 0100000, kFolder = 0040000, kUser = 1000;
  struct Case {
    std::uint32_t owner;
    std::uint32_t mode;
    std::optional<std::string> refusal;
  };
  // The owner is judged before the mode: user 1001's 01777 folder is refused for its owner
  // although the sticky bit would excuse the mode. Where both group and others may write, as in
  // 0777, the text names "anyone", the wider of the two.
  const Case cases[] = {
      {0, kFile | 0644, std::nullopt},
      {kUser, kFile | 0755, std::nullopt},
      {0, kFolder | 0755, std::nullopt},
      {0, kFolder | 01777, std::nullopt},      // /tmp
      {kUser, kFolder | 01770, std::nullopt},  // sticky: others cannot replace its entries
      {1001, kFile | 0644,
       "/p belongs to user 1001, not to root or to user 1000 who runs the program"},
      {1001, kFolder | 01777,
       "/p belongs to user 1001, not to root or to user 1000 who runs the program"},
      {0, kFile | 0664, "/p can be written by its group"},
      {kUser, kFolder | 0775, "/p can be written by its group"},
      {0, kFolder | 0777, "/p can be written by anyone"},
      {0, kFile | 0646, "/p can be written by anyone"},
      {0, kFile | 01666, "/p can be written by anyone"},  // the sticky bit guards folders only
  };
  for (const auto& c : cases)
    EXPECT_EQ(OwnershipRefusal("/p", {c.owner, c.mode}, kUser), c.refusal)
        << c.owner << " " << std::oct << c.mode;
  // Root runs the program: only root's files pass.
  EXPECT_EQ(OwnershipRefusal("/p", {0, kFile | 0644}, 0), std::nullopt);
  // With user 0 running the program the two permitted owners are the same one, so any other owner
  // is refused even with a harmless mode such as 0644.
  EXPECT_NE(OwnershipRefusal("/p", {65534, kFile | 0644}, 0), std::nullopt);
}

TEST(ModuleRefusal, AcceptsOnlyTheSameInterfaceAndBuild) {
  const std::string own = "1.0.0.12+0123456789ab";
  struct Case {
    std::uint32_t version;
    // May be null, which is reported as "no stamp" and refused like a stamp that differs.
    const char* stamp;
    bool hasBackend;
    std::optional<std::string> refusal;
  };
  // The order of the checks shows in the third row: version 0, no stamp and no backend, yet only
  // the version is named. The stamp is compared next, and a difference on either side of the "+"
  // refuses it. The backend is looked at last, once version and stamp both match.
  const Case cases[] = {
      {kModuleInterfaceVersion, "1.0.0.12+0123456789ab", true, std::nullopt},
      {kModuleInterfaceVersion + 1, "1.0.0.12+0123456789ab", true,
       "it was built for interface version " + std::to_string(kModuleInterfaceVersion + 1) +
           ", this program needs version " + std::to_string(kModuleInterfaceVersion)},
      {0, nullptr, false,
       "it was built for interface version 0, this program needs version " +
           std::to_string(kModuleInterfaceVersion)},
      {kModuleInterfaceVersion, "1.0.0.11+0123456789ab", true,
       "it belongs to another build of the program (1.0.0.11+0123456789ab, this program is "
       "1.0.0.12+0123456789ab)"},
      {kModuleInterfaceVersion, "1.0.0.12+ffffffffffff", true,
       "it belongs to another build of the program (1.0.0.12+ffffffffffff, this program is "
       "1.0.0.12+0123456789ab)"},
      {kModuleInterfaceVersion, nullptr, true,
       "it belongs to another build of the program (no stamp, this program is "
       "1.0.0.12+0123456789ab)"},
      {kModuleInterfaceVersion, "1.0.0.12+0123456789ab", false, "it provides nothing"},
  };
  // Streaming a null const char* is not allowed, so the row without a stamp needs the substitute
  // text.
  for (const auto& c : cases)
    EXPECT_EQ(ModuleRefusal(c.version, c.stamp, c.hasBackend, own), c.refusal)
        << c.version << " " << (c.stamp ? c.stamp : "(null)");
}

TEST(ModuleErrorText, NamesTheModuleAndTheReason) {
  // The reason is put after the colon unchanged, which is why the refusals in the tables around
  // this test start in lower case with "it" and have no full stop.
  EXPECT_EQ(ModuleErrorText("window", "/usr/lib/tavrel/tavrel-window.so", "it is missing"),
            "the window module /usr/lib/tavrel/tavrel-window.so cannot be loaded: it is missing");
}

// A shared library's ELF header and two segments, the second ending at byte 9000.
std::string LibraryHead(const std::function<void(ElfW(Ehdr) &, ElfW(Phdr) *)>& change = {}) {
  // ElfW picks the 32-bit or 64-bit structure of this build. The braces zero the fields not set
  // below, among them the first segment's offset.
  ElfW(Ehdr) header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  // Word size and byte order are taken from the machine that compiles the test, so an unchanged
  // head is accepted on whichever one runs it.
  header.e_ident[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
  header.e_ident[EI_DATA] = std::endian::native == std::endian::big ? ELFDATA2MSB : ELFDATA2LSB;
  header.e_type = ET_DYN;
  header.e_phoff = sizeof header;
  header.e_phentsize = sizeof(ElfW(Phdr));
  header.e_phnum = 2;
  ElfW(Phdr) segments[2]{};
  segments[0].p_type = PT_LOAD;
  segments[0].p_filesz = 4096;
  segments[1].p_type = PT_LOAD;
  segments[1].p_offset = 8192;
  // 8192 + 808 = 9000, the size a whole file must have at least. The first segment ends at 4096,
  // so the furthest end decides, not the sum of the sizes.
  segments[1].p_filesz = 808;
  // Runs before the copy below, or the changes would not reach the returned bytes. The default
  // argument is an empty function, and calling that would throw.
  if (change) change(header, segments);
  // Only the header and the segment table are returned, with none of the segments' contents; the
  // file's size is given to ModuleImageFault separately.
  std::string bytes(sizeof header + sizeof segments, '\0');
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + sizeof header, segments, sizeof segments);
  return bytes;
}

TEST(ModuleImageFault, RefusesFilesTheLoaderWouldMapBroken) {
  using Change = std::function<void(ElfW(Ehdr)&, ElfW(Phdr)*)>;
  struct Case {
    const char* what;
    std::string head;
    // The size claimed for the whole file, independent of how many bytes head holds.
    std::uint64_t size;
    std::optional<std::string> fault;
  };
  // The two 2^64 rows guard against sums that wrap. With 64-bit fields, a table of two 56-byte
  // entries starting at 2^64 - 56 would seem to end at 56, and a segment at 8192 with 2^64 - 1
  // bytes at 8191, both inside the file. In the last row 9000 + 4096 = 13096, so a dynamic segment
  // counts towards the needed size just as a loaded one does.
  const Case cases[] = {
      {"whole", LibraryHead(), 9000, std::nullopt},
      {"longer than its segments", LibraryHead(), 20000, std::nullopt},
      {"cut short", LibraryHead(), 4096, "it is cut short: 4096 of its 9000 bytes are there"},
      {"cut inside the header", LibraryHead().substr(0, 20), 20, "it is too short to be a library"},
      {"text", std::string(100, 'x'), 100, "it is not a library"},
      {"an executable", LibraryHead(Change([](auto& h, auto*) { h.e_type = ET_EXEC; })), 9000,
       "it is not a library of this program's kind"},
      {"other word size",
       LibraryHead(Change([](auto& h, auto*) { h.e_ident[EI_CLASS] = ELFCLASSNONE; })), 9000,
       "it is not a library of this program's kind"},
      // A library of the other byte order, its type written in that order.
      {"other byte order", LibraryHead(Change([](auto& h, auto*) {
         h.e_ident[EI_DATA] = h.e_ident[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB;
         // ET_DYN is 3, so the shift gives 0x0300, which is how a 3 stored in the other byte order
         // reads here. The shift yields an int, hence the cast back to the field's type.
         h.e_type = static_cast<decltype(h.e_type)>(ET_DYN << 8);
       })),
       9000, "it is not a library of this program's kind"},
      {"no byte order", LibraryHead(Change([](auto& h, auto*) { h.e_ident[EI_DATA] = 0; })), 9000,
       "it is not a library of this program's kind"},
      {"odd header entries", LibraryHead(Change([](auto& h, auto*) { h.e_phentsize = 7; })), 9000,
       "its program headers are damaged"},
      {"header table past the bytes read",
       LibraryHead(Change([](auto& h, auto*) { h.e_phnum = 200; })), 9000,
       "its program headers are damaged"},
      {"header table end past 2^64",
       LibraryHead(Change([](auto& h, auto*) { h.e_phoff = -sizeof(ElfW(Phdr)); })), 9000,
       "its program headers are damaged"},
      {"no segments", LibraryHead(Change([](auto& h, auto*) { h.e_phnum = 0; })), 9000,
       "its program headers are damaged"},
      {"segment end past 2^64",
       LibraryHead(Change([](auto&, auto* s) { s[1].p_filesz = ~decltype(s[1].p_filesz){0}; })),
       9000, "its program headers are damaged"},
      {"cut short in its dynamic section",
       LibraryHead(Change([](auto&, auto* s) { s[0].p_type = PT_DYNAMIC, s[0].p_offset = 9000; })),
       9000, "it is cut short: 9000 of its 13096 bytes are there"},
  };
  for (const auto& c : cases) EXPECT_EQ(ModuleImageFault(c.head, c.size), c.fault) << c.what;
}

TEST(UseWindowModule, RefusesALinkedInBackendOfAnotherInterface) {
  const WindowModuleInfo stale{kModuleInterfaceVersion + 1, "", nullptr};
  try {
    UseWindowModule(stale);
    // FAIL also returns from the test, so the check after the catch runs only when the call threw.
    FAIL() << "accepted";
  } catch (const Error& error) {
    // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
    // version numbers out of the comparison.
    EXPECT_EQ(std::string(error.what())
                  .rfind("the window module (linked in) cannot be loaded: "
                         "it was built for interface version ",
                         0),
              0u)
        << error.what();
  }
  // A refused module must not stay behind as the loaded one. The call takes no argument and so
  // reads state shared by the whole process: a test that loads a window module earlier in the same
  // run would make this fail.
  EXPECT_EQ(LoadedWindowModule(), nullptr);
}

// A keeper loads the window module its window hands over on a descriptor, never one found by
// path; what no window would hand over is refused before the loader opens it.
TEST(OpenHandedModule, RefusesWhatNoWindowWouldHandOver) {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char folder[] = "/tmp/tavrel-handed.XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/tavrel-window.so";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is opened below. 100 bytes are more than an ELF header, so the content is refused as
  // no library and not as too short.
  std::ofstream(file) << std::string(100, 'x');
  struct Case {
    const char* what;
    std::string path;
    mode_t mode;
    const char* reason;
  };
  // Three rows share one file and differ in its mode, set by chmod for each because the umask
  // could strip write bits at creation. In the last row chmod and open both fail, and the
  // resulting -1 is what gets handed over.
  const Case cases[] = {
      {"a file its group may write", file, 0664, "can be written by its group"},
      {"a file anyone may write", file, 0646, "can be written by anyone"},
      {"a folder", folder, 0700, "it is not a file"},
      {"a file that is no library", file, 0644, "it is not a library"},
      {"no descriptor", std::string(folder) + "/missing", 0, "Bad file descriptor"},
  };
  for (const auto& c : cases) {
    ::chmod(c.path.c_str(), c.mode);
    const UniqueFd handed(::open(c.path.c_str(), O_RDONLY | O_CLOEXEC));
    try {
      OpenHandedModule("window", handed.get());
      // Unlike FAIL this does not return, so the remaining rows still run and the file and folder
      // are removed at the end.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const Error& error) {
      // The reason may stand anywhere in the message, since the text around it is not under test
      // here.
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
          << c.what << ": " << error.what();
    }
  }
  ::unlink(file.c_str());
  ::rmdir(folder);
}

}  // namespace
}  // namespace tavrel::platform
