// Handing a web address to the user's browser.
#pragma once

#include <string>

namespace tavrel::platform {

// Opens the address with the system's default handler; failures pass silently.
void OpenWebAddress(const std::string& address);

}  // namespace tavrel::platform
