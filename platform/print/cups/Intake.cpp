// The kernel's count of what a TCP connection received. Kept apart from the libcups code: the
// kernel's tcp_info, which has the count, clashes with the C library's, which libcups includes.
#include "platform/print/cups/Intake.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

namespace tavrel::platform::print {

std::optional<std::uint64_t> BytesReceived(int fd) noexcept {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return std::nullopt;
  // A kernel older than the count (Linux 4.1) fills less of the structure.
  if (length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
    return std::nullopt;
  return info.tcpi_bytes_received;
}

}  // namespace tavrel::platform::print
