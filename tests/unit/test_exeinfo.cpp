// Tests of the information component: its version strings, its live properties, its storage.
#include "exeinfo/ExeInfo.h"

#include "BuildSettings.h"
#include "platform/base/Text.h"
#include "platform/os/System.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel {
namespace {

using platform::PropertyValue;

std::string Read(const TExeInfo& info, const char* property) {
  return std::get<std::string>(info.GetProperty(property));
}

// This test program carries the program's own version resource.
TEST(ExeInfo, ReadsTheProgramsVersionResource) {
  const TExeInfo info(nullptr);
  const struct {
    const char* property;
    std::string value;
  } cases[] = {
      // The component's text is UTF-8, as the settings are, whatever the system's code page.
      {"CompanyName", settings::kCompanyName},
      {"FileDescription", "Generador de c\u00F3digos "},
      {"LegalCopyright", settings::kLegalCopyright},
      {"Comments", "Freeware"},
      {"FileVersion", ""},  // the fixed part carries a version, but no string does
      {"InternalName", ""},
      {"LegalTradeMark", ""},
      {"OriginalFileName", ""},
      {"ProductName", ""},
      {"ProductVersion", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(info, c.property), c.value) << c.property;
}

TEST(ExeInfo, DesignStateReadsNothing) {
  platform::TComponent designer(nullptr);
  designer.SetDesigning(true);
  const TExeInfo info(&designer);
  EXPECT_TRUE(info.Designing());
  for (const char* property :
       {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
        "LegalTradeMark", "OriginalFileName", "ProductName", "ProductVersion", "Comments"})
    EXPECT_EQ(Read(info, property), "Updated at run-time") << property;
}

TEST(ExeInfo, WritesKeepOrIgnoreAsDeclared) {
  TExeInfo info(nullptr);
  info.SetProperty("CompanyName", std::string("Someone Else"));
  EXPECT_EQ(Read(info, "CompanyName"), "Someone Else");
  info.SetProperty("Version", std::string("9.9.9.9"));
  EXPECT_EQ(Read(info, "Version"), "1.1.0.0");
  // Held but never read back: reads keep answering the live value.
  const std::string live[] = {Read(info, "OSName"), Read(info, "WindowsDir"),
                              Read(info, "SystemDir"), Read(info, "TempDir")};
  const char* held[] = {"OSName", "WindowsDir", "SystemDir", "TempDir"};
  for (int i = 0; i < 4; ++i) {
    info.SetProperty(held[i], std::string("written"));
    EXPECT_EQ(Read(info, held[i]), live[i]) << held[i];
  }
}

// The component's whole property table, in declaration order (the order a form description's
// reader and the property editor list them), and Version the one property a form stores.
// (Seen failing with two names of the list swapped.)
TEST(ExeInfo, PropertyTableInDeclarationOrder) {
  const std::vector<std::string> names = {
      "CompanyName",    "FileDescription", "FileVersion",      "InternalName",
      "LegalCopyright", "LegalTradeMark",  "OriginalFileName", "ProductName",
      "ProductVersion", "Comments",        "ComputerName",     "OSName",
      "WindowsDir",     "SystemDir",       "TempDir",          "Version"};
  std::vector<std::string> table;
  for (const auto& property : TExeInfo::StaticClass().properties) {
    table.push_back(property.name);
    EXPECT_EQ(property.stored, property.name == "Version") << property.name;
  }
  EXPECT_EQ(table, names);
}

TEST(ExeInfo, LivePropertiesAskTheSystem) {
  const TExeInfo info(nullptr);
  EXPECT_EQ(Read(info, "ComputerName"), platform::ComputerName());
  const std::string temp = Read(info, "TempDir");
  ASSERT_FALSE(temp.empty());
  EXPECT_TRUE(temp.back() == '\\' || temp.back() == '/') << temp;
}

}  // namespace
}  // namespace tavrel
