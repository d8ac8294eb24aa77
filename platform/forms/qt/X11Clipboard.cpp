// The X11 clipboard keeper's server, which owns the CLIPBOARD selection from a window that is
// never mapped and answers other clients' requests for the text; and the clipboard manager's check.
#include "platform/forms/qt/X11Clipboard.h"

#include "platform/base/Text.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tavrel::platform {
namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeReply>;
using XcbConnection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

XcbConnection Connect(int* screen = nullptr) {
  XcbConnection connection(xcb_connect(nullptr, screen), &xcb_disconnect);
  if (xcb_connection_has_error(connection.get())) connection.reset();
  return connection;
}

// The atom named `name`; XCB_ATOM_NONE when it does not exist yet and `onlyIfExists` is set.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name, bool onlyIfExists = false) {
  const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, onlyIfExists, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t SelectionOwner(xcb_connection_t* connection, xcb_atom_t selection) {
  const XcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, selection), nullptr));
  return reply ? reply->owner : XCB_NONE;
}

// The owner's side of the X selection protocol for one text: answers requests for the text as
// UTF8_STRING, STRING or TEXT, and for the targets it has.
class SelectionServer {
 public:
  SelectionServer(xcb_connection_t* connection, xcb_window_t window, const std::string& text)
      : connection_(connection), window_(window), utf8_(text), latin1_(Utf8ToLatin1(text)) {
    clipboard_ = Atom(connection, "CLIPBOARD");
    targets_ = Atom(connection, "TARGETS");
    timestamp_ = Atom(connection, "TIMESTAMP");
    utf8String_ = Atom(connection, "UTF8_STRING");
    textTarget_ = Atom(connection, "TEXT");
    // Every answer is one ChangeProperty request: its header takes 24 bytes.
    maxBytes_ = std::size_t{xcb_get_maximum_request_length(connection)} * 4 - 24;
  }

  // Takes the clipboard; false when the display gave it to no one or to another client.
  bool Own() {
    if (clipboard_ == XCB_ATOM_NONE || targets_ == XCB_ATOM_NONE) return false;
    since_ = ServerTime();
    if (since_ == XCB_CURRENT_TIME) return false;
    xcb_set_selection_owner(connection_, window_, clipboard_, since_);
    return SelectionOwner(connection_, clipboard_) == window_;
  }

  // Serves until another client takes the clipboard or the display connection ends.
  void Serve() {
    while (const XcbReply<xcb_generic_event_t> event{xcb_wait_for_event(connection_)}) {
      switch (event->response_type & 0x7F) {
        case XCB_SELECTION_CLEAR:
          if (reinterpret_cast<xcb_selection_clear_event_t*>(event.get())->selection == clipboard_)
            return;
          break;
        case XCB_SELECTION_REQUEST:
          Answer(*reinterpret_cast<xcb_selection_request_event_t*>(event.get()));
          break;
      }
    }
  }

 private:
  // The server's time now: a selection is owned from a real time, which the server gives in the
  // notice of a change to a property (an empty append to the window's own).
  xcb_timestamp_t ServerTime() {
    xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection_);
    while (const XcbReply<xcb_generic_event_t> event{xcb_wait_for_event(connection_)}) {
      if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY)
        return reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
    }
    return XCB_CURRENT_TIME;
  }

  // Puts the requested form of the text on the requestor's property; false when there is none.
  bool Store(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target) {
    const auto put = [&](xcb_atom_t type, uint8_t format, std::size_t count, const void* data) {
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, type, format,
                          static_cast<uint32_t>(count), data);
    };
    if (target == targets_) {
      const xcb_atom_t offered[] = {targets_, timestamp_, utf8String_, XCB_ATOM_STRING,
                                    textTarget_};
      put(XCB_ATOM_ATOM, 32, std::size(offered), offered);
      return true;
    }
    if (target == timestamp_) {
      put(XCB_ATOM_INTEGER, 32, 1, &since_);
      return true;
    }
    // TEXT lets the owner choose the encoding: UTF-8, the one that loses nothing.
    const bool utf8 = target == utf8String_ || target == textTarget_;
    const std::string& bytes = utf8 ? utf8_ : latin1_;
    if ((!utf8 && target != XCB_ATOM_STRING) || bytes.size() > maxBytes_) return false;
    put(utf8 ? utf8String_ : xcb_atom_t{XCB_ATOM_STRING}, 8, bytes.size(), bytes.data());
    return true;
  }

  void Answer(const xcb_selection_request_event_t& request) {
    // A client from before the current conventions names no property: it means the target's.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    // A request timed before the keeper took the clipboard was meant for an earlier owner. (The
    // server's clock is 32 bits of milliseconds and wraps, so times compare by their difference.)
    const bool current =
        request.time == XCB_CURRENT_TIME || static_cast<int32_t>(request.time - since_) >= 0;
    const bool stored = request.selection == clipboard_ && current &&
                        Store(request.requestor, property, request.target);
    xcb_selection_notify_event_t notice{};
    notice.response_type = XCB_SELECTION_NOTIFY;
    notice.time = request.time;
    notice.requestor = request.requestor;
    notice.selection = request.selection;
    notice.target = request.target;
    notice.property = stored ? property : XCB_NONE;
    xcb_send_event(connection_, false, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notice));
    xcb_flush(connection_);
  }

  xcb_connection_t* connection_;
  xcb_window_t window_;
  std::string utf8_;
  std::string latin1_;
  xcb_atom_t clipboard_, targets_, timestamp_, utf8String_, textTarget_;
  std::size_t maxBytes_;
  xcb_timestamp_t since_ = XCB_CURRENT_TIME;
};

}  // namespace

bool ClipboardManagerRuns() {
  const XcbConnection connection = Connect();
  if (!connection) return false;
  const xcb_atom_t manager = Atom(connection.get(), "CLIPBOARD_MANAGER", true);
  return manager != XCB_ATOM_NONE && SelectionOwner(connection.get(), manager) != XCB_NONE;
}

bool ServeX11Clipboard(const std::string& text, const std::function<bool()>& owned) {
  int screenNumber = 0;
  const XcbConnection connection = Connect(&screenNumber);
  if (!connection) return false;
  xcb_connection_t* c = connection.get();
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (; screens.rem && screenNumber > 0; --screenNumber) xcb_screen_next(&screens);
  if (!screens.rem) return false;
  // An input-only window that is never mapped: the selection's owner has to be a window.
  const xcb_window_t owner = xcb_generate_id(c);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, screens.data->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
  SelectionServer server(c, owner, text);
  if (!server.Own() || !owned()) return false;
  server.Serve();
  return true;
}

}  // namespace tavrel::platform
