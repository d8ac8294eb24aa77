// Data built into the executable: the stored form descriptions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrel::platform {

// The stored description of the form class `className`, nothing when there is none.
std::optional<std::string> FormDescription(std::string_view className);

}  // namespace tavrel::platform
