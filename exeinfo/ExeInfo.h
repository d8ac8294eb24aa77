// The information component: the program's version strings and live facts about the computer.
#pragma once

#include "platform/forms/Component.h"

#include <cstdint>
#include <string>

namespace tavrel {

class TExeInfo : public platform::TComponent {
 public:
  // Fills the ten version strings from the running program's version resource, unless the
  // component is being designed; until then, and when there is no resource, they read
  // "Updated at run-time".
  explicit TExeInfo(platform::TComponent* owner);
  static const platform::ClassInfo& StaticClass();
  const platform::ClassInfo& Class() const override { return StaticClass(); }

  // The component's own version, packed as major, minor, release and build bytes.
  virtual std::uint32_t VersionNumber() const;
  // Reads the version resource into the ten strings; called only by the constructor.
  virtual void ReadVersionInfo();
  virtual std::string ReadComputerName() const;
  virtual void WriteComputerName(const std::string& name);
  virtual std::string ReadOsName() const;

  // The version-resource strings: read once, at creation; writes replace the held value.
  std::string CompanyName() const { return companyName_; }
  void SetCompanyName(const std::string& v) { companyName_ = v; }
  std::string FileDescription() const { return fileDescription_; }
  void SetFileDescription(const std::string& v) { fileDescription_ = v; }
  std::string FileVersion() const { return fileVersion_; }
  void SetFileVersion(const std::string& v) { fileVersion_ = v; }
  std::string InternalName() const { return internalName_; }
  void SetInternalName(const std::string& v) { internalName_ = v; }
  std::string LegalCopyright() const { return legalCopyright_; }
  void SetLegalCopyright(const std::string& v) { legalCopyright_ = v; }
  std::string LegalTradeMark() const { return legalTradeMark_; }
  void SetLegalTradeMark(const std::string& v) { legalTradeMark_ = v; }
  std::string OriginalFileName() const { return originalFileName_; }
  void SetOriginalFileName(const std::string& v) { originalFileName_ = v; }
  std::string ProductName() const { return productName_; }
  void SetProductName(const std::string& v) { productName_ = v; }
  std::string ProductVersion() const { return productVersion_; }
  void SetProductVersion(const std::string& v) { productVersion_ = v; }
  std::string Comments() const { return comments_; }
  void SetComments(const std::string& v) { comments_ = v; }

  // Live properties: every read asks the system now. All the component's text is UTF-8: what the
  // system answers in its own code page is converted as it is read.
  std::string ComputerName() const { return ReadComputerName(); }
  void SetComputerName(const std::string& name) { WriteComputerName(name); }
  std::string OSName() const { return ReadOsName(); }
  std::string WindowsDir() const;
  std::string SystemDir() const;
  std::string TempDir() const;
  // Writes to these four are accepted and held, and nothing reads them back.
  void SetOSName(const std::string& v) { heldOsName_ = v; }
  void SetWindowsDir(const std::string& v) { heldWindowsDir_ = v; }
  void SetSystemDir(const std::string& v) { heldSystemDir_ = v; }
  void SetTempDir(const std::string& v) { heldTempDir_ = v; }
  // Always "1.1.0.0"; writes are ignored.
  std::string Version() const;
  void SetVersion(const std::string&) {}

 private:
  std::string companyName_, fileDescription_, fileVersion_, internalName_, legalCopyright_,
      legalTradeMark_, originalFileName_, productName_, productVersion_, comments_;
  std::string heldOsName_, heldWindowsDir_, heldSystemDir_, heldTempDir_;
};

}  // namespace tavrel
