// The information component.
#include "exeinfo/ExeInfo.h"

#include "exeinfo/OsName.h"
#include "platform/formats/OsRelease.h"
#include "platform/os/System.h"
#include "platform/os/VersionInfo.h"

#include <array>
#include <memory>
#include <optional>

namespace tavrel {
namespace {

// Gives a component the program's version strings, read once when it is constructed, and facts
// about the computer, asked of the platform layer on each read. The constructor puts the
// placeholder below in ten fields and, outside design, lets ReadVersionInfo replace them. The live
// getters keep nothing: they convert system text to UTF-8 where needed and leave the naming and
// directory rules to OsName. StaticClass publishes both kinds as named string properties and
// supplies the factory that makes the component.
constexpr char kNotRead[] = "Updated at run-time";

// A directory the system named, as the program's UTF-8 text.
std::optional<std::string> FromSystem(const std::optional<std::string>& directory) {
  // An absent directory stays absent instead of becoming empty text, so DirectoryWithSeparator can
  // return an empty string for it and not a lone backslash.
  if (!directory) return std::nullopt;
  return platform::TextFromSystem(*directory);
}

}  // namespace

TExeInfo::TExeInfo(platform::TComponent* owner) : TComponent(owner) {
  // The placeholders go in first because ReadVersionInfo may return without touching the fields.
  for (std::string* s :
       {&companyName_, &fileDescription_, &fileVersion_, &internalName_, &legalCopyright_,
        &legalTradeMark_, &originalFileName_, &productName_, &productVersion_, &comments_})
    *s = kNotRead;
  // Named in full: while this constructor runs the object is a TExeInfo, so a derived class's
  // reading could not be the one called anyway.
  if (!Designing()) TExeInfo::ReadVersionInfo();
}

// Version() formats whatever this returns, so an override changes the Version property too.
std::uint32_t TExeInfo::VersionNumber() const {
  return 0x01010000;
}

void TExeInfo::ReadVersionInfo() {
  // Pairs each resource key with the field it fills. The keys are the resource's own spelling, so
  // "LegalTradeMarks" is plural here though the property is LegalTradeMark.
  const std::array<std::pair<const char*, std::string*>, 10> keys = {{
      {"CompanyName", &companyName_},
      {"FileDescription", &fileDescription_},
      {"FileVersion", &fileVersion_},
      {"InternalName", &internalName_},
      {"LegalCopyright", &legalCopyright_},
      {"LegalTradeMarks", &legalTradeMark_},
      {"OriginalFileName", &originalFileName_},
      {"ProductName", &productName_},
      {"ProductVersion", &productVersion_},
      {"Comments", &comments_},
  }};
  const std::string path = platform::ExecutablePath();
  const std::uint32_t size = platform::FileVersionInfoSize(path);
  // With no version resource the fields keep what they held, which during construction is the
  // placeholder.
  if (size == 0) return;
  std::vector<std::uint8_t> block = platform::FileVersionInfo(path, size);
  // Only the first language and code page pair is used; strings under other translations are not
  // looked up.
  const auto translation =
      platform::FirstTranslation(platform::QueryVersionValue(block, "\\VarFileInfo\\Translation"));
  // Without a translation table there is no string table to name: every key reads as missing.
  const std::string blockName =
      translation ? platform::TranslationBlockName(translation->language, translation->codePage)
                  : std::string();
  // From here all ten fields are overwritten, so no placeholder survives. With a block name of
  // 040904E4 the first path is StringFileInfo\040904E4\CompanyName; with no translation each field
  // becomes empty.
  for (const auto& [key, field] : keys) {
    *field = translation ? platform::VersionText(platform::QueryVersionValue(
                               block, "StringFileInfo\\" + blockName + "\\" + key))
                         : std::string();
  }
}

std::string TExeInfo::ReadComputerName() const {
  return platform::ComputerName();
}

// No field holds the name: a later read of ComputerName asks the system again.
void TExeInfo::WriteComputerName(const std::string& name) {
  platform::RenameComputer(name);
}

std::string TExeInfo::ReadOsName() const {
  // Missing release text is parsed as empty, which leaves LinuxOsName to fall back on the kernel
  // release.
  if (platform::RunningOsFamily() == platform::OsFamily::Linux)
    return LinuxOsName(ParseOsRelease(platform::OsReleaseText().value_or("")),
                       platform::KernelRelease());
  const auto version = platform::OsVersion();
  // The same word OsNameFor gives for a version it does not recognise.
  if (!version) return "Unknown";
  return OsNameFor(version->platformId, version->major, version->minor,
                   platform::TextFromSystem(version->csdVersion));
}

// The conversion must come before the separator step, which counts UTF-8 characters to cut at 255
// and then appends a backslash.
std::string TExeInfo::WindowsDir() const {
  return DirectoryWithSeparator(FromSystem(platform::WindowsDirectory()));
}

std::string TExeInfo::SystemDir() const {
  return DirectoryWithSeparator(FromSystem(platform::SystemDirectory()));
}

// Unlike the two directories above, this text gets no added separator and no cut; a failed query
// gives an empty string.
std::string TExeInfo::TempDir() const {
  return FromSystem(platform::TempPath()).value_or("");
}

std::string TExeInfo::Version() const {
  const std::uint32_t n = VersionNumber();
  return std::to_string(n >> 24) + "." + std::to_string((n >> 16) & 0xFF) + "." +
         std::to_string((n >> 8) & 0xFF) + "." + std::to_string(n & 0xFF);
}

const platform::ClassInfo& TExeInfo::StaticClass() {
  using platform::StringProperty;
  // Built on the first call and shared afterwards; the parent's description is obtained first, as
  // its address is stored here. A component made by the factory at the end runs the full
  // constructor, including the version read.
  static const platform::ClassInfo info{
      "TExeInfo",
      &TComponent::StaticClass(),
      {
          StringProperty<TExeInfo>("CompanyName", &TExeInfo::CompanyName, &TExeInfo::SetCompanyName,
                                   false),
          StringProperty<TExeInfo>("FileDescription", &TExeInfo::FileDescription,
                                   &TExeInfo::SetFileDescription, false),
          StringProperty<TExeInfo>("FileVersion", &TExeInfo::FileVersion, &TExeInfo::SetFileVersion,
                                   false),
          StringProperty<TExeInfo>("InternalName", &TExeInfo::InternalName,
                                   &TExeInfo::SetInternalName, false),
          StringProperty<TExeInfo>("LegalCopyright", &TExeInfo::LegalCopyright,
                                   &TExeInfo::SetLegalCopyright, false),
          StringProperty<TExeInfo>("LegalTradeMark", &TExeInfo::LegalTradeMark,
                                   &TExeInfo::SetLegalTradeMark, false),
          StringProperty<TExeInfo>("OriginalFileName", &TExeInfo::OriginalFileName,
                                   &TExeInfo::SetOriginalFileName, false),
          StringProperty<TExeInfo>("ProductName", &TExeInfo::ProductName, &TExeInfo::SetProductName,
                                   false),
          StringProperty<TExeInfo>("ProductVersion", &TExeInfo::ProductVersion,
                                   &TExeInfo::SetProductVersion, false),
          StringProperty<TExeInfo>("Comments", &TExeInfo::Comments, &TExeInfo::SetComments, false),
          StringProperty<TExeInfo>("ComputerName", &TExeInfo::ComputerName,
                                   &TExeInfo::SetComputerName, false),
          StringProperty<TExeInfo>("OSName", &TExeInfo::OSName, &TExeInfo::SetOSName, false),
          StringProperty<TExeInfo>("WindowsDir", &TExeInfo::WindowsDir, &TExeInfo::SetWindowsDir,
                                   false),
          StringProperty<TExeInfo>("SystemDir", &TExeInfo::SystemDir, &TExeInfo::SetSystemDir,
                                   false),
          StringProperty<TExeInfo>("TempDir", &TExeInfo::TempDir, &TExeInfo::SetTempDir, false),
          StringProperty<TExeInfo>("Version", &TExeInfo::Version, &TExeInfo::SetVersion, true),
      },
      [](platform::TComponent* owner) { return std::make_unique<TExeInfo>(owner); }};
  return info;
}

}  // namespace tavrel
