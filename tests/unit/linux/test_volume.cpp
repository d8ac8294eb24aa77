// Tests of the Linux volume serial: mounts without a device, real file systems made in image
// files, and (when run as root) the same file systems mounted.
#include "app/Commands.h"
#include "fingerprint/Fingerprint.h"
#include "platform/formats/Mounts.h"
#include "platform/os/linux/FileSystemRules.h"
#include "platform/os/Volume.h"
#include "platform/os/linux/SerialReaders.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/linux/TempDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tavrel::platform {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Mounts without a device

// A mount whose device number names no device gives no serial, and says why in one line, by the
// kind of file system: a bind mount has the type of what it binds. (Seen failing against the
// reading before, which said nothing of why.)
TEST(VolumeId, MountsWithoutDeviceSayWhy) {
  const std::string none = ", with no device to read a serial from";
  const struct {
    const char* line;
    std::string whyNot;
  } cases[] = {
      {"36 25 0:50 / /home/user/remote rw - fuse.sshfs user@host:/srv rw",
       "fuse.sshfs is a FUSE file system, served by a program" + none},
      {"37 25 0:50 /docs /srv/docs rw - fuse.sshfs user@host:/srv rw",  // a bind mount of it
       "fuse.sshfs is a FUSE file system, served by a program" + none},
      {"38 25 0:51 / /mnt/share rw - nfs4 server:/export rw",
       "nfs4 is a network file system, whose disk is on another computer" + none},
      {"39 25 0:52 / /mnt/win rw - cifs //server/share rw",
       "cifs is a network file system, whose disk is on another computer" + none},
      {"40 25 0:30 / /tmp rw - tmpfs tmpfs rw", "tmpfs keeps its files in memory" + none},
      {"41 1 0:31 / / rw - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w",
       "overlay is layered over other folders" + none},
      {"42 25 0:53 / /mnt/odd rw - oddfs none rw", "oddfs has no device to read a serial from"},
      // mountinfo can leave the type field empty: the line still names what it is about.
      {"44 25 0:54 / /mnt/blank rw -  none rw",
       "the file system has no device to read a serial from"},
      {"43 25 8:99 / /nonexistent/tavrel rw - xfs /nonexistent/tavrel-disk rw",
       "no link in /dev/disk/by-uuid leads to its device 8:99, and mountinfo names no device "
       "file for it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto mounts = ParseMountInfo(c.line);
    ASSERT_EQ(mounts.size(), 1u);
    const VolumeReading reading = ReadMountedVolume(mounts[0], mounts[0].mountPoint);
    EXPECT_EQ(reading.serial, 0u);
    EXPECT_EQ(reading.method, "");
    EXPECT_EQ(reading.whyNot, c.whyNot);
  }
}

// ---------------------------------------------------------------------------------------------
// Real file systems in image files

// The folders the images and mounts lie in: searchable by everyone, for the check that runs as an
// unprivileged user.
constexpr mode_t kSearchable = 0755;

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs a shell command with the administration tools on PATH (an ordinary user's PATH lacks
// /usr/sbin, where the mkfs tools live), capturing what it prints.
CommandResult RunShell(const std::string& command, const std::string& logFile) {
  const std::string line =
      "PATH=/usr/sbin:/sbin:$PATH; export PATH; (" + command + ") >'" + logFile + "' 2>&1";
  CommandResult result;
  result.status = std::system(line.c_str());
  std::ifstream log(logFile);
  result.output.assign(std::istreambuf_iterator<char>(log), {});
  return result;
}

// `pattern` with every "{}" replaced by the quoted image path.
std::string WithImage(std::string pattern, const std::string& image) {
  const std::string quoted = "'" + image + "'";
  for (auto at = pattern.find("{}"); at != std::string::npos; at = pattern.find("{}", at))
    pattern.replace(at, 2, quoted), at += quoted.size();
  return pattern;
}

struct ImageCase {
  const char* name;
  const char* make;  // shell command making a file system in the file "{}"
  const char* mountType;
  std::uint32_t serial;
};

// Serials with leading zeros, with letters, with a zero middle byte, and zero itself.
const ImageCase kImageCases[] = {
    {"FAT12", "mkfs.vfat -i 0A1B2C3D -C {} 1440", "vfat", 0x0A1B2C3Du},
    {"FAT16", "mkfs.vfat -F 16 -i 0000ABCD -C {} 20480", "vfat", 0x0000ABCDu},
    {"FAT32", "mkfs.vfat -F 32 -i FEDC0012 -C {} 40960", "vfat", 0xFEDC0012u},
    {"FAT, serial 0", "mkfs.vfat -i 00000000 -C {} 1440", "vfat", 0},
    {"exFAT", "truncate -s 8M {} && mkfs.exfat {} && tune.exfat -I 0x00C0FFEE {}", "exfat",
     0x00C0FFEEu},
    {"ext4", "truncate -s 8M {} && mkfs.ext4 -q -U 0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3 {}", "ext4",
     0x0A0A0808u},
    {"ext2", "truncate -s 4M {} && mkfs.ext2 -q -U f00dfeed-0000-1111-0000-000000c0ffee {}", "ext2",
     0x1210CDF0u},
    {"btrfs", "truncate -s 128M {} && mkfs.btrfs -q -U 00000000-1111-2222-3333-444455556666 {}",
     "btrfs", 0x00007777u},
    // XFS has no driver query of its own: mounted, only FS_IOC_GETFSUUID tells its UUID
    // without privilege. (xfsprogs 6 makes nothing smaller than 300 MB; the file stays sparse.)
    {"XFS", "truncate -s 300M {} && mkfs.xfs -q -m uuid=12345678-9abc-def0-1122-334455667788 {}",
     "xfs", 0x44CCCCCCu},
};

class VolumeImage : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()) << "no temporary folder"; }

  std::string PathOf(const std::string& name) const { return dir_.path() + "/" + name; }

  // Makes the image; a missing tool or a failing one fails the test.
  void Make(const std::string& image, const std::string& pattern) {
    const auto result = RunShell(WithImage(pattern, image), image + ".log");
    ASSERT_EQ(result.status, 0) << WithImage(pattern, image) << "\n" << result.output;
  }

  TempDir dir_{"tavrel-volume", kSearchable};
};

TEST_F(VolumeImage, SerialOfEachFileSystem) {
  for (const auto& c : kImageCases) {
    SCOPED_TRACE(c.name);
    const std::string image = PathOf(std::string("image-") + std::to_string(&c - kImageCases));
    ASSERT_NO_FATAL_FAILURE(Make(image, c.make));
    const VolumeReading reading = ReadVolumeSource(image);
    EXPECT_EQ(reading.serial, c.serial);
    // Read, also where the serial is 0.
    EXPECT_TRUE(reading.method.starts_with("read from the device " + image))
        << reading.method << reading.whyNot;
  }
}

// The 64-bit NTFS serial, as libblkid prints it (16 hex digits).
std::uint64_t NtfsSerialFromBlkid(const std::string& image) {
  const auto result = RunShell("blkid -p -s UUID -o value '" + image + "'", image + ".blkid");
  EXPECT_EQ(result.status, 0) << result.output;
  return std::strtoull(result.output.c_str(), nullptr, 16);
}

// The 64-bit serial in the NTFS boot sector, little-endian at offset 0x48.
std::uint64_t NtfsSerialFromBootSector(const std::string& image) {
  std::ifstream file(image, std::ios::binary);
  unsigned char bytes[8] = {};
  file.seekg(0x48);
  file.read(reinterpret_cast<char*>(bytes), sizeof(bytes));
  std::uint64_t serial = 0;
  for (int i = 7; i >= 0; --i) serial = serial << 8 | bytes[i];
  return serial;
}

TEST_F(VolumeImage, NtfsGivesLowHalfOfItsSerial) {
  const std::string image = PathOf("ntfs.img");
  // mkntfs picks a random serial; -F because an image file is not a block device.
  ASSERT_NO_FATAL_FAILURE(Make(image, "truncate -s 8M {} && mkntfs -F -Q -q {}"));
  const std::uint64_t serial = NtfsSerialFromBootSector(image);
  ASSERT_NE(serial, 0u);
  EXPECT_EQ(NtfsSerialFromBlkid(image), serial);
  EXPECT_EQ(ReadVolumeSource(image).serial, static_cast<std::uint32_t>(serial));
}

TEST_F(VolumeImage, NothingReadableSaysWhy) {
  const std::string empty = PathOf("empty.img");
  std::ofstream(empty).close();
  const std::string garbage = PathOf("garbage.img");
  {
    std::string bytes(1u << 20, '\0');
    std::uint32_t state = 2463534242u;  // xorshift: no file system signature by chance
    for (auto& byte : bytes) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      byte = static_cast<char>(state);
    }
    std::ofstream(garbage, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // opening it for reading would block forever

  // Each source is not read, and says why in its own terms.
  const std::string notDevice = " is no block device or file";
  const struct {
    std::string source;
    std::string whyNot;
  } cases[] = {
      {"", "no device is named"},
      {"/no/such/image", "the device /no/such/image cannot be reached: No such file or directory"},
      {"/dev/null", "the device /dev/null" + notDevice},
      {"/dev/zero", "the device /dev/zero" + notDevice},
      {"/proc", "the device /proc" + notDevice},
      {fifo, "the device " + fifo + notDevice},
      {dir_.path(), "the device " + dir_.path() + notDevice},
      {empty, "the device " + empty + " holds no file system libblkid knows"},
      {garbage, "the device " + garbage + " holds no file system libblkid knows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const VolumeReading reading = ReadVolumeSource(c.source);
    EXPECT_EQ(reading.serial, 0u);
    EXPECT_EQ(reading.method, "");
    EXPECT_EQ(reading.whyNot, c.whyNot);
  }
}

// ---------------------------------------------------------------------------------------------
// The running system

// Runs `what` in a child process as the unprivileged user "nobody" and gives back its number;
// nothing when the child could not become nobody or failed.
template <typename Function>
std::optional<std::uint32_t> AsNobody(Function what) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const std::uint32_t value = what();
    const bool written = ::write(pipeEnds[1], &value, sizeof(value)) == sizeof(value);
    ::_exit(written ? 0 : 3);
  }
  ::close(pipeEnds[1]);
  std::uint32_t value = 0;
  const bool read = child > 0 && ::read(pipeEnds[0], &value, sizeof(value)) == sizeof(value);
  ::close(pipeEnds[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return value;
}

TEST(VolumeDetails, SaysWhyAFolderGaveNoVolume) {
  TempDir dir{"tavrel-volume", kSearchable};
  ASSERT_FALSE(dir.path().empty());
  const std::string locked = dir.path() + "/locked";
  ASSERT_EQ(::mkdir(locked.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((locked + "/WINDOWS").c_str(), 0700), 0);
  std::ofstream(dir.path() + "/file").close();

  const struct {
    std::string folder;
    FolderProblem problem;
  } cases[] = {
      {"/", FolderProblem::kNone},
      {dir.path() + "/missing/WINDOWS", FolderProblem::kMissing},
      {dir.path() + "/file/WINDOWS", FolderProblem::kMissing},  // a file where a folder must be
      {"/" + std::string(5000, 'W'), FolderProblem::kOther},    // too long a name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.substr(0, 80));
    const VolumeDetails details = DescribeVolume(c.folder);
    EXPECT_EQ(details.problem, c.problem);
    EXPECT_EQ(details.problemText.empty(), c.problem != FolderProblem::kOther);
    if (c.problem != FolderProblem::kNone) {
      EXPECT_EQ(details.fileSystem, "");
    }
  }
  // A folder on the way that cannot be entered: root enters every folder, nobody does not.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a check as another user";
  const auto problem = AsNobody(
      [&] { return static_cast<std::uint32_t>(DescribeVolume(locked + "/WINDOWS").problem); });
  EXPECT_EQ(problem,
            std::optional<std::uint32_t>(static_cast<std::uint32_t>(FolderProblem::kDenied)));
}

TEST(VolumeDetails, RelativeFolderIsShownResolved) {
  TempDir dir{"tavrel-volume", kSearchable};
  ASSERT_FALSE(dir.path().empty());
  ASSERT_EQ(::mkdir((dir.path() + "/WINDOWS").c_str(), 0755), 0);
  const auto before = fs::current_path();
  fs::current_path(dir.path());
  const VolumeDetails relative = DescribeVolume("WINDOWS/./");
  const VolumeDetails absolute = DescribeVolume(dir.path() + "/WINDOWS");
  fs::current_path(before);
  EXPECT_EQ(relative.resolvedFolder, dir.path() + "/WINDOWS/");
  EXPECT_EQ(relative.serial, absolute.serial);
  EXPECT_EQ(relative.volume, absolute.volume);
  EXPECT_EQ(absolute.resolvedFolder, "");
}

// No such directory, and file systems without a device: nothing stable to name them by. The
// folders are in those file systems only where they are mounted: in a chroot, /proc and /sys may
// be plain folders of the root's disk, whose serial they rightly give.
TEST(VolumeSerial, NoVolumeGivesZero) {
  const struct {
    const char* root;
    __fsword_t fileSystem;  // statfs's f_type where it must be one without a device, else 0
  } cases[] = {{"", 0},
               {"/no/such/directory", 0},
               {"/proc", PROC_SUPER_MAGIC},
               {"/proc/self", PROC_SUPER_MAGIC},
               {"/sys", SYSFS_MAGIC},
               {"/dev/shm", TMPFS_MAGIC}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root);
    struct statfs info {};
    if (c.fileSystem != 0 && (::statfs(c.root, &info) != 0 || info.f_type != c.fileSystem)) {
      std::printf("[   NOTE   ] %s is no mount of its file system here\n", c.root);
      continue;
    }
    EXPECT_EQ(VolumeSerial(c.root), 0u);
  }
}

// The first block device node in /dev, to point links at; none in some containers.
std::optional<std::string> SomeBlockDevice() {
  for (const auto& entry :
       fs::directory_iterator("/dev", fs::directory_options::skip_permission_denied)) {
    if (entry.is_block_file() && !entry.is_symlink()) return entry.path().string();
  }
  return std::nullopt;
}

TEST(VolumeSerial, LinksAreMatchedByTheDeviceTheyLeadTo) {
  const auto device = SomeBlockDevice();
  if (!device) GTEST_SKIP() << "no block device node in /dev";
  struct stat info {};
  ASSERT_EQ(::stat(device->c_str(), &info), 0);

  TempDir links{"tavrel-volume", kSearchable};
  ASSERT_FALSE(links.path().empty());
  fs::create_symlink(*device, links.path() + "/ABCD-1234");
  fs::create_symlink("/no/such/device", links.path() + "/0000-0001");  // stale
  fs::create_symlink("/dev/null", links.path() + "/0000-0002");        // not a block device
  fs::create_symlink(*device, links.path() + "/.hidden");

  EXPECT_EQ(VolumeIdFromLinks(links.path(), info.st_rdev), "ABCD-1234");
  EXPECT_EQ(VolumeIdFromLinks(links.path(), makedev(4095, 4095)), "");
  EXPECT_EQ(VolumeIdFromLinks("/no/such/folder", info.st_rdev), "");
}

TEST(VolumeSerial, WindirNamesTheDirectory) {
  // Without a Windows directory the root directory's volume is used.
  const std::string rootCode = FingerprintFromSerial(VolumeSerial("/"));
  {
    const test::ScopedEnvironment windir("windir", nullptr);
    EXPECT_EQ(GetMachineFingerprint(), rootCode);
  }
  {
    const test::ScopedEnvironment windir("windir", "");
    EXPECT_EQ(GetMachineFingerprint(), rootCode);
  }
  {
    const test::ScopedEnvironment windir("windir", "/no/such/WINDOWS");
    EXPECT_EQ(GetMachineFingerprint(), "000000");
  }
  {
    const test::ScopedEnvironment windir("windir", "/proc");
    EXPECT_EQ(GetMachineFingerprint(), "000000");
  }
}

// ---------------------------------------------------------------------------------------------
// Mounted volumes (needs root to mount; skipped otherwise)

// VolumeSerial(path) computed by a child process running as the unprivileged user "nobody".
std::optional<std::uint32_t> SerialAsNobody(const std::string& path) {
  return AsNobody([&] { return VolumeSerial(path); });
}

// Loop-mounts an image, read-only unless `options` says otherwise, for one scope.
class LoopMount {
 public:
  LoopMount(const std::string& image, const std::string& mountPoint, const std::string& type,
            const std::string& options = "loop,ro")
      : mountPoint_(mountPoint) {
    fs::create_directories(mountPoint);
    const auto result =
        RunShell("mount -t " + type + " -o " + options + " '" + image + "' '" + mountPoint + "'",
                 image + ".mount");
    mounted_ = result.status == 0;
    output_ = result.output;
  }
  ~LoopMount() {
    if (mounted_) RunShell("umount '" + mountPoint_ + "'", mountPoint_ + ".umount");
  }
  LoopMount(const LoopMount&) = delete;
  LoopMount& operator=(const LoopMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& output() const { return output_; }

 private:
  std::string mountPoint_;
  bool mounted_ = false;
  std::string output_;
};

TEST_F(VolumeImage, MountedVolumeGivesTheImageSerialToEveryone) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting images needs root";
  int mountedCount = 0;
  for (const auto& c : kImageCases) {
    SCOPED_TRACE(c.name);
    const std::string image = PathOf(std::string("mounted-") + std::to_string(&c - kImageCases));
    ASSERT_NO_FATAL_FAILURE(Make(image, c.make));
    // A space in the mount point: mountinfo writes it as \040.
    const std::string mountPoint = image + " mount point";
    const LoopMount mount(image, mountPoint, c.mountType);
    if (!mount.mounted()) {
      std::printf("[   NOTE   ] %s not mounted here: %s", c.name, mount.output().c_str());
      continue;
    }
    ++mountedCount;
    EXPECT_EQ(VolumeSerial(mountPoint), c.serial);
    EXPECT_EQ(VolumeSerial(mountPoint + "/../" + fs::path(mountPoint).filename().string()),
              c.serial);
    // No udev links here and no read access to the loop device for "nobody": the driver's
    // own answer has to do, and it has to be the same number.
    EXPECT_EQ(SerialAsNobody(mountPoint), std::optional<std::uint32_t>(c.serial));
    // The file system's UUID, asked of the kernel, gives the number the device gives.
    if (FileSystemUuidGivesSerial(c.mountType)) {
      if (const auto serial = FileSystemUuidSerial(mountPoint, mountPoint))
        EXPECT_EQ(*serial, c.serial);
      else
        std::printf("[   NOTE   ] this kernel tells no UUID of %s (FS_IOC_GETFSUUID)\n", c.name);
    }
    const test::ScopedEnvironment windir("windir", mountPoint.c_str());
    EXPECT_EQ(GetMachineFingerprint(), FingerprintFromSerial(c.serial));
  }
  if (mountedCount == 0) GTEST_SKIP() << "this kernel mounts none of the file systems";
}

// A mount point is outside text: --details shows it on its one line, its controls escaped.
TEST_F(VolumeImage, MountPointWithControlsStaysOneLine) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting images needs root";
  const std::string image = PathOf("controls.img");
  ASSERT_NO_FATAL_FAILURE(Make(image, kImageCases[5].make));  // ext4
  const std::string mountPoint = PathOf("a\nSerial:       DEAD-BEEF\x1B[2J\xC2\x9B");
  const LoopMount mount(image, mountPoint, "ext4");
  if (!mount.mounted()) GTEST_SKIP() << "ext4 not mounted here: " << mount.output();
  const VolumeDetails details = DescribeVolume(mountPoint);
  EXPECT_EQ(details.volume, mountPoint);
  EXPECT_EQ(details.serial, kImageCases[5].serial);
  const std::string text = DetailsText(mountPoint, details);
  EXPECT_EQ(text.find('\x1B'), std::string::npos) << text;
  EXPECT_EQ(text.find("\xC2\x9B"), std::string::npos) << text;
  EXPECT_EQ(text.find("\nSerial:"), text.rfind("\nSerial:")) << text;
  EXPECT_NE(text.find("/a\\nSerial:       DEAD-BEEF\\x1B[2J\\u009B"), std::string::npos) << text;
}

TEST_F(VolumeImage, BtrfsSubvolumeHasTheFileSystemSerial) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting images needs root";
  const std::string image = PathOf("btrfs.img");
  ASSERT_NO_FATAL_FAILURE(Make(
      image, "truncate -s 128M {} && mkfs.btrfs -q -U 0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3 {}"));
  const std::string top = PathOf("top");
  const std::string subvolume = PathOf("subvolume");
  {
    fs::create_directories(top);
    const auto made = RunShell("mount -t btrfs -o loop '" + image + "' '" + top +
                                   "' && btrfs subvolume create '" + top + "/home' && mkdir '" +
                                   top + "/home/user'; umount '" + top + "'",
                               image + ".subvolume");
    if (made.status != 0) GTEST_SKIP() << "btrfs not mounted here: " << made.output;
  }
  const LoopMount topMount(image, top, "btrfs");
  ASSERT_TRUE(topMount.mounted()) << topMount.output();
  // The same file system a second time, as only its subvolume: its files have an st_dev of
  // their own, and statfs's f_fsid there differs from the top's.
  fs::create_directories(subvolume);
  const auto mounted =
      RunShell("mount -t btrfs -o loop,ro,subvol=home '" + image + "' '" + subvolume + "'",
               image + ".mount-subvolume");
  ASSERT_EQ(mounted.status, 0) << mounted.output;
  for (const auto& path : {top, top + "/home/user", subvolume, subvolume + "/user"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(VolumeSerial(path), 0x0A0A0808u);
    EXPECT_EQ(SerialAsNobody(path), std::optional<std::uint32_t>(0x0A0A0808u));
  }
  RunShell("umount '" + subvolume + "'", image + ".umount-subvolume");
}

// A read-only loop device over an image, for one scope: a block device node that mountinfo can
// name as a mount's source.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& image) {
    const auto result = RunShell("losetup -f --show -r '" + image + "'", image + ".losetup");
    if (result.status == 0 && result.output.starts_with("/dev/"))
      path_ = result.output.substr(0, result.output.find('\n'));
    output_ = result.output;
  }
  ~LoopDevice() {
    if (!path_.empty()) RunShell("losetup -d '" + path_ + "'", "/dev/null");
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  const std::string& path() const { return path_; }  // "" when none was set up
  const std::string& output() const { return output_; }

 private:
  std::string path_;
  std::string output_;
};

// A volume whose serial is 0 was read, and says so; one whose device gave nothing says why, in
// its own words, not a guess about privilege. The volume is seen as a mount whose driver cannot
// be asked, so only its device tells: libblkid names no volume ID that is all zeros. (Seen
// failing before: a FAT or NTFS serial of 0 "gave no volume ID (reading a device mostly needs
// root)", as root.)
TEST_F(VolumeImage, SerialOfZeroIsReadFromTheDevice) {
  if (::geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  const struct {
    const char* name;
    const char* make;
    const char* type;
    const char* whyNot;  // nullptr: read, serial 0
  } cases[] = {
      {"FAT, serial 0", kImageCases[3].make, "vfat", nullptr},
      {"NTFS, serial 0",
       "truncate -s 8M {} && mkntfs -F -Q -q {} && "
       "dd if=/dev/zero of={} bs=1 seek=72 count=8 conv=notrunc status=none",
       "ntfs3", nullptr},
      {"ext4, UUID words that cancel out",
       "truncate -s 8M {} && mkfs.ext4 -q -U 01234567-89ab-cdef-0123-456789abcdef {}", "ext4",
       nullptr},
      {"ext4, nil UUID", "truncate -s 8M {} && mkfs.ext4 -q -U clear {}", "ext4", nullptr},
      {"no file system", "truncate -s 1M {}", "ext4", "holds no file system libblkid knows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string image = PathOf(std::string("zero-") + std::to_string(&c - cases));
    ASSERT_NO_FATAL_FAILURE(Make(image, c.make));
    const LoopDevice device(image);
    ASSERT_FALSE(device.path().empty()) << device.output();
    struct stat info {};
    ASSERT_EQ(::stat(device.path().c_str(), &info), 0);
    const std::string line =
        "50 25 " + std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev)) +
        " / /nonexistent/tavrel-zero rw - " + c.type + " " + device.path() + " ro";
    const auto mounts = ParseMountInfo(line);
    ASSERT_EQ(mounts.size(), 1u);
    const VolumeReading reading = ReadMountedVolume(mounts[0], mounts[0].mountPoint);
    EXPECT_EQ(reading.serial, 0u);
    VolumeDetails details;
    details.serial = reading.serial;
    details.method = reading.method;
    details.whyNot = reading.whyNot;
    const std::string text = DetailsText("", details);
    if (!c.whyNot) {
      EXPECT_NE(reading.method, "") << reading.whyNot;
      EXPECT_EQ(reading.whyNot, "");
      EXPECT_NE(text.find("Note: the serial number of this volume is 0"), std::string::npos)
          << text;
    } else {
      EXPECT_EQ(reading.method, "");
      EXPECT_NE(reading.whyNot.find(c.whyNot), std::string::npos) << reading.whyNot;
      EXPECT_EQ(reading.whyNot.find("root"), std::string::npos) << reading.whyNot;
      EXPECT_NE(text.find("Note: no serial number could be read"), std::string::npos) << text;
    }
  }
}

// What --details prints for the folder "/" in a child process whose root is `jail` (chroot), in a
// mount namespace of its own, with proc mounted at the jail's /proc when `withProc`; nothing when
// the child could not get there.
std::optional<std::string> DetailsInChroot(const std::string& jail, bool withProc) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    // The namespace, and the proc mount in it, end with the child.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        (withProc && ::mount("proc", (jail + "/proc").c_str(), "proc", 0, nullptr) != 0) ||
        ::chroot(jail.c_str()) != 0 || ::chdir("/") != 0)
      ::_exit(2);
    const std::string text = DetailsText("", DescribeVolume("/"));
    const bool written =
        ::write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 3);
  }
  ::close(pipeEnds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; child > 0 && (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(pipeEnds[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  if (child <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// In a chroot the mount table shows no mount above the new root, or cannot be read at all when
// the chroot has no /proc: the folder's file system, as statfs tells of the folder itself, gives
// the serial by the rules of a mounted one. (Seen failing before: 000000, "no mounted volume
// holds the folder".)
TEST_F(VolumeImage, ChrootWithoutMountEntryReadsTheFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting images and chroot need root";
  struct Case {
    const ImageCase& image;
    const char* fileSystem;  // as statfs names it
  };
  const Case cases[] = {{kImageCases[1], "vfat"},
                        {kImageCases[5], "ext4"},
                        {kImageCases[6], "ext4"},  // ext2: statfs cannot tell it from ext4
                        {kImageCases[7], "btrfs"},
                        {kImageCases[8], "xfs"}};
  int mountedCount = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image.name);
    const std::string image = PathOf(std::string("chroot-") + std::to_string(&c - cases));
    ASSERT_NO_FATAL_FAILURE(Make(image, c.image.make));
    const std::string mountPoint = image + ".mnt";
    const LoopMount mount(image, mountPoint, c.image.mountType, "loop");
    if (!mount.mounted()) {
      std::printf("[   NOTE   ] %s not mounted here: %s", c.image.name, mount.output().c_str());
      continue;
    }
    ++mountedCount;
    // XFS tells its UUID without its device only through FS_IOC_GETFSUUID.
    if (std::string_view(c.image.mountType) == "xfs" &&
        !FileSystemUuidSerial(mountPoint, mountPoint)) {
      std::printf("[   NOTE   ] this kernel tells no UUID of %s (FS_IOC_GETFSUUID)\n",
                  c.image.name);
      continue;
    }
    for (const bool withProc : {false, true}) {
      SCOPED_TRACE(withProc ? "a mount table without the root" : "no /proc");
      const std::string jail = mountPoint + "/jail" + (withProc ? "-proc" : "");
      fs::create_directories(withProc ? jail + "/proc" : jail);
      const auto text = DetailsInChroot(jail, withProc);
      ASSERT_TRUE(text) << "the child could not chroot to " << jail;
      for (const std::string& line :
           {std::string("Volume:       / (windir is not set)\n"),
            "File system:  " + std::string(c.fileSystem) +
                " (as statfs tells of the folder: no mount entry holds it)\n",
            "Serial:       " + SerialText(c.image.serial) + "\n",
            "Machine code: " + FingerprintFromSerial(c.image.serial) + " "})
        EXPECT_NE(text->find(line), std::string::npos) << line << "not in\n" << *text;
    }
  }
  if (mountedCount == 0) GTEST_SKIP() << "this kernel mounts none of the file systems";
}

}  // namespace
}  // namespace tavrel::platform
