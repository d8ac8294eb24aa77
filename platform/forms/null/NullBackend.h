// The null window backend: it makes no windows and records what the framework asks of each one,
// so the framework's tests run without a display.
#pragma once

#include "platform/forms/Values.h"

#include <memory>
#include <string>
#include <vector>

namespace tavrel::platform {

// What the framework did to one native window or control.
struct NullPeerRecord {
  std::string kind;  // "form", "label", "button" or "edit"
  int boundsCalls = 0;
  int fontCalls = 0;
  Bounds bounds;
  Font font;
  std::string text;
};

// Every window and control the null backend has made, in the order they were made.
const std::vector<std::shared_ptr<NullPeerRecord>>& NullPeers();
void ClearNullPeers();

// The text of every error box the framework has asked for, in order; the test may clear it.
std::vector<std::string>& NullErrorBoxes();

}  // namespace tavrel::platform
