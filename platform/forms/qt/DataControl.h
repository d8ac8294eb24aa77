// The data-control protocol's interfaces as the clipboard keeper describes them to libwayland,
// by hand, as the system's protocol files are not there to generate them from at build time.
#pragma once

#include <wayland-client.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavrel::platform {

// The data-control protocol's interfaces, described to libwayland by their messages. Two
// families carry it: wlroots' "zwlr_data_control_…_v1" and the standard "ext_data_control_…_v1"
// that succeeded it, with the same messages in the same order; version 1 of either is all the
// keeper uses. A description points into itself, so it stays where it was made.
class DataControl {
 public:
  // `family` is "zwlr_data_control" or "ext_data_control".
  explicit DataControl(std::string_view family) {
    for (std::size_t i = 0; i < names_.size(); ++i)
      names_[i] = std::string(family) + "_" + kParts[i] + "_v1";
    // Requests: create_data_source(new source), get_data_device(new device, seat), destroy.
    managerRequests_ = {{{"create_data_source", "n", sourceType_.data()},
                         {"get_data_device", "no", deviceAndSeat_.data()},
                         {"destroy", "", noTypes_.data()}}};
    // Requests: set_selection(source or null), destroy, set_primary_selection(source or null).
    // Events: data_offer(new offer), selection(offer or null), finished,
    // primary_selection(offer or null).
    deviceRequests_ = {{{"set_selection", "?o", sourceType_.data()},
                        {"destroy", "", noTypes_.data()},
                        {"set_primary_selection", "?o", sourceType_.data()}}};
    deviceEvents_ = {{{"data_offer", "n", offerType_.data()},
                      {"selection", "?o", offerType_.data()},
                      {"finished", "", noTypes_.data()},
                      {"primary_selection", "?o", offerType_.data()}}};
    // Requests: offer(mime type), destroy. Events: send(mime type, fd), cancelled.
    sourceRequests_ = {{{"offer", "s", noTypes_.data()}, {"destroy", "", noTypes_.data()}}};
    sourceEvents_ = {{{"send", "sh", noTypes_.data()}, {"cancelled", "", noTypes_.data()}}};
    // Requests: receive(mime type, fd), destroy. Events: offer(mime type).
    offerRequests_ = {{{"receive", "sh", noTypes_.data()}, {"destroy", "", noTypes_.data()}}};
    offerEvents_ = {{{"offer", "s", noTypes_.data()}}};
    manager = Interface(0, managerRequests_, {});
    device = Interface(1, deviceRequests_, deviceEvents_);
    source = Interface(2, sourceRequests_, sourceEvents_);
    offer = Interface(3, offerRequests_, offerEvents_);
    sourceType_ = {&source};
    offerType_ = {&offer};
    deviceAndSeat_ = {&device, &wl_seat_interface};
  }
  DataControl(const DataControl&) = delete;
  DataControl& operator=(const DataControl&) = delete;

  wl_interface manager{}, device{}, source{}, offer{};

  // The requests' numbers, as the protocol orders them.
  enum : uint32_t { kCreateDataSource = 0, kGetDataDevice = 1 };
  enum : uint32_t { kSetSelection = 0 };
  enum : uint32_t { kOffer = 0 };
  enum : uint32_t { kDestroyOffer = 1 };

 private:
  static constexpr const char* kParts[] = {"manager", "device", "source", "offer"};

  wl_interface Interface(std::size_t part, std::span<const wl_message> requests,
                         std::span<const wl_message> events) const {
    return {names_[part].c_str(),
            1,
            static_cast<int>(requests.size()),
            requests.data(),
            static_cast<int>(events.size()),
            events.empty() ? nullptr : events.data()};
  }

  std::array<std::string, 4> names_;
  std::array<const wl_interface*, 1> sourceType_{}, offerType_{};
  std::array<const wl_interface*, 2> deviceAndSeat_{}, noTypes_{};
  std::array<wl_message, 3> managerRequests_{}, deviceRequests_{};
  std::array<wl_message, 4> deviceEvents_{};
  std::array<wl_message, 2> sourceRequests_{}, sourceEvents_{}, offerRequests_{};
  std::array<wl_message, 1> offerEvents_{};
};

}  // namespace tavrel::platform
