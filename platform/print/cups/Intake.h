// How much a connection of the printing module has received, as the kernel counts it.
#pragma once

#include <cstdint>
#include <optional>

namespace tavrel::platform::print {

// The bytes the TCP connection `fd` has received since it was made; nothing for any other kind of
// descriptor.
std::optional<std::uint64_t> BytesReceived(int fd) noexcept;

}  // namespace tavrel::platform::print
