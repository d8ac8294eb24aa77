// The data-control messages the clipboard keeper describes by hand, checked against the
// interfaces wayland-scanner generates from the protocol's own file, where the system has it.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include <cstdlib>
#include <string>

#include "platform/forms/qt/DataControl.h"

extern "C" {
extern const wl_interface ext_data_control_manager_v1_interface;
extern const wl_interface ext_data_control_device_v1_interface;
extern const wl_interface ext_data_control_source_v1_interface;
extern const wl_interface ext_data_control_offer_v1_interface;
}

namespace {

using tavrel::platform::DataControl;

// "name(signature: type type)" for each message of version 1, in order, for a readable
// difference. (A message of a later version starts its signature with that version.)
std::string Describe(const wl_message* messages, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const wl_message& m = messages[i];
    if (std::atoi(m.signature) > 1) continue;
    text += std::string(m.name) + "(" + m.signature + ":";
    int arg = 0;
    for (const char* c = m.signature; *c; ++c) {
      if (*c == '?' || (*c >= '0' && *c <= '9')) continue;
      const wl_interface* type = m.types[arg++];
      text += std::string(" ") + (type ? type->name : "-");
    }
    text += ")\n";
  }
  return text;
}

TEST(DataControl, MatchesTheProtocolFile) {
  const DataControl described("ext_data_control");
  // Each row: the keeper's interface | the protocol's.
  const struct {
    const wl_interface& ours;
    const wl_interface& protocol;
  } interfaces[] = {
      {described.manager, ext_data_control_manager_v1_interface},
      {described.device, ext_data_control_device_v1_interface},
      {described.source, ext_data_control_source_v1_interface},
      {described.offer, ext_data_control_offer_v1_interface},
  };
  for (const auto& row : interfaces) {
    SCOPED_TRACE(row.protocol.name);
    EXPECT_STREQ(row.ours.name, row.protocol.name);
    // The keeper binds version 1; the protocol's version may be newer.
    EXPECT_LE(row.ours.version, row.protocol.version);
    EXPECT_EQ(Describe(row.ours.methods, row.ours.method_count),
              Describe(row.protocol.methods, row.protocol.method_count));
    EXPECT_EQ(Describe(row.ours.events, row.ours.event_count),
              Describe(row.protocol.events, row.protocol.event_count));
  }
}

}  // namespace
