// The version blocks the tests read, compiled by windres and extracted at build time: the
// program's own and the scripts in tests/data, with the answers their queries must give.
#pragma once

#include "BuildSettings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::test {

inline constexpr std::uint8_t kProgramBlock[] = {
#include "version.inc"
};
inline constexpr std::uint8_t kCp04B0Block[] = {
#include "fixtures/version_cp04b0.inc"
};
inline constexpr std::uint8_t kCpFDE9Block[] = {
#include "fixtures/version_cpfde9.inc"
};
inline constexpr std::uint8_t kTwoTranslationsBlock[] = {
#include "fixtures/version_two_translations.inc"
};
inline constexpr std::uint8_t kNoTranslationBlock[] = {
#include "fixtures/version_no_translation.inc"
};

struct VersionFixture {
  const char* name;  // the Windows tests load it from fixture_<name>.dll
  std::span<const std::uint8_t> block;
};

inline constexpr VersionFixture kVersionFixtures[] = {
    {"program", kProgramBlock},
    {"version_cp04b0", kCp04B0Block},
    {"version_cpfde9", kCpFDE9Block},
    {"version_two_translations", kTwoTranslationsBlock},
    {"version_no_translation", kNoTranslationBlock},
};

// The build-time settings in the version resource, which gives them back as they were set.
inline std::string ProgramCompanyName() {
  return settings::kCompanyName;
}
inline std::string ProgramLegalCopyright() {
  return settings::kLegalCopyright;
}

enum class Answer { kText, kBytes };

struct VersionQuery {
  const char* fixture;
  std::string subBlock;
  Answer kind;  // a text answer is compared as the zero-terminated text it holds
  std::optional<std::string> expected;
};

using namespace std::string_literals;

// The fixed part (VS_FIXEDFILEINFO) of file and product version 1.0.0.12, flags mask 3F,
// OS 4 (32-bit Windows), type 1 (application).
inline const std::string kProgramFixedPart =
    "\xBD\x04\xEF\xFE\x00\x00\x01\x00"                    // signature, structure version 1.0
    "\x00\x00\x01\x00\x0C\x00\x00\x00"                    // file version 1.0 . 0.12
    "\x00\x00\x01\x00\x0C\x00\x00\x00"                    // product version 1.0 . 0.12
    "\x3F\x00\x00\x00\x00\x00\x00\x00"                    // flags mask, flags
    "\x04\x00\x00\x00\x01\x00\x00\x00"                    // OS, type
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"s;  // subtype, date

inline std::vector<VersionQuery> VersionQueries() {
  const std::string table = "StringFileInfo\\040904E4\\";
  return {
      {"program", "\\", Answer::kBytes, kProgramFixedPart},
      {"program", "\\VarFileInfo\\Translation", Answer::kBytes, "\x09\x04\xE4\x04"s},
      {"program", "VarFileInfo\\Translation", Answer::kBytes, "\x09\x04\xE4\x04"s},
      {"program", table + "CompanyName", Answer::kText, ProgramCompanyName()},
      {"program", table + "FileDescription", Answer::kText, "Generador de c\u00F3digos "},
      {"program", table + "LegalCopyright", Answer::kText, ProgramLegalCopyright()},
      {"program", table + "Comments", Answer::kText, "Freeware"},
      {"program", table + "FileVersion", Answer::kText, std::nullopt},
      {"program", table + "InternalName", Answer::kText, std::nullopt},
      {"program", table + "LegalTradeMarks", Answer::kText, std::nullopt},
      {"program", table + "OriginalFileName", Answer::kText, std::nullopt},
      {"program", table + "ProductName", Answer::kText, std::nullopt},
      {"program", table + "ProductVersion", Answer::kText, std::nullopt},
      // Keys compare without regard to case; empty components name nothing.
      {"program", "\\stringfileinfo\\040904e4\\COMMENTS\\", Answer::kText, "Freeware"},
      {"program", "StringFileInfo\\\\040904E4\\\\Comments", Answer::kText, "Freeware"},
      {"program", "StringFileInfo\\040904E4", Answer::kText, ""},
      {"program", "StringFileInfo\\040904B0\\Comments", Answer::kText, std::nullopt},
      {"program", table + "Comment", Answer::kText, std::nullopt},
      {"program", table + "Comments\\More", Answer::kText, std::nullopt},

      {"version_cp04b0", "\\VarFileInfo\\Translation", Answer::kBytes, "\x09\x04\xB0\x04"s},
      {"version_cp04b0", "\\", Answer::kBytes,
       "\xBD\x04\xEF\xFE\x00\x00\x01\x00"
       "\x03\x00\x02\x00\x05\x00\x04\x00"  // file version 2.3 . 4.5
       "\x03\x00\x02\x00\x00\x00\x00\x00"  // product version 2.3 . 0.0
       "\x3F\x00\x00\x00\x00\x00\x00\x00"
       "\x04\x00\x04\x00\x02\x00\x00\x00"  // OS 40004 (NT, 32-bit Windows), type 2 (DLL)
       "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"s},
      {"version_cp04b0", "StringFileInfo\\040904B0\\CompanyName", Answer::kText, "Acme Unicode"},
      // Every character comes back, whatever its language.
      {"version_cp04b0", "StringFileInfo\\040904B0\\FileDescription", Answer::kText,
       "Precio: 5 \u20AC \u2014 \u00BFs\u00ED?"},
      {"version_cp04b0", "StringFileInfo\\040904B0\\InternalName", Answer::kText, "\u540D\u524D"},
      {"version_cp04b0", "StringFileInfo\\040904B0\\Comments", Answer::kText, ""},
      {"version_cp04b0", "StringFileInfo\\040904B0\\ProductName", Answer::kText, std::nullopt},

      {"version_cpfde9", "\\VarFileInfo\\Translation", Answer::kBytes, "\x0A\x0C\xE9\xFD"s},
      {"version_cpfde9", "StringFileInfo\\0C0AFDE9\\CompanyName", Answer::kText,
       "Ediciones \u00D1and\u00FA"},
      {"version_cpfde9", "StringFileInfo\\0c0afde9\\productname", Answer::kText, "Generador"},

      {"version_two_translations", "\\VarFileInfo\\Translation", Answer::kBytes,
       "\x07\x04\xE4\x04\x09\x04\xB0\x04"s},
      {"version_two_translations", "StringFileInfo\\040704E4\\CompanyName", Answer::kText, "First"},
      {"version_two_translations", "StringFileInfo\\040904B0\\CompanyName", Answer::kText,
       "Second"},

      {"version_no_translation", "\\VarFileInfo\\Translation", Answer::kBytes, std::nullopt},
      {"version_no_translation", "VarFileInfo", Answer::kText, std::nullopt},
      {"version_no_translation", "StringFileInfo\\040904E4\\CompanyName", Answer::kText, "Nobody"},
  };
}

}  // namespace tavrel::test
