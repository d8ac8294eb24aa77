// A clipboard manager for the window tests: it holds the X display's CLIPBOARD_MANAGER selection
// (printing "ready" once it does), and when the clipboard's owner asks it to save the clipboard
// as it leaves (the SAVE_TARGETS conversion), it reads the text, takes the clipboard over,
// prints "saved TEXT" and serves the text from then on, until it is stopped.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// xcb hands over replies and events as malloc'ed memory that the caller owns, hence std::free and
// not delete.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* c = nullptr;
xcb_window_t window = 0;

// Waits for the server's answer. The 0 lets the server create a name it does not know yet, so
// XCB_ATOM_NONE comes back only when the request itself fails.
xcb_atom_t Atom(const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Ends a conversion by telling the requestor which property holds the answer; XCB_NONE there means
// refused. Call it after the property is written, since the requestor may read it as soon as this
// arrives.
void Notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
  xcb_selection_notify_event_t notice{};
  notice.response_type = XCB_SELECTION_NOTIFY;
  notice.time = request.time;
  notice.requestor = request.requestor;
  notice.selection = request.selection;
  notice.target = request.target;
  notice.property = property;
  // With an empty event mask the server sends the event to the client that created the requestor's
  // window.
  xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&notice));
  xcb_flush(c);
}

// The clipboard's text as UTF8_STRING, asked of its owner; empty when it gave none.
std::string ClipboardText(xcb_atom_t clipboard, xcb_atom_t utf8, xcb_atom_t property) {
  // The owner answers by writing the text to `property` on our window and then sending a
  // SelectionNotify.
  xcb_convert_selection(c, window, clipboard, utf8, property, XCB_CURRENT_TIME);
  xcb_flush(c);
  while (const Reply<xcb_generic_event_t> event{xcb_wait_for_event(c)}) {
    // The top bit marks events sent by another client, as this answer is, so it is masked off
    // before comparing.
    if ((event->response_type & 0x7F) != XCB_SELECTION_NOTIFY) continue;
    if (reinterpret_cast<xcb_selection_notify_event_t*>(event.get())->property == XCB_NONE)
      return {};
    // The 1 deletes the property once it has been read to its end. The length counts 32-bit units,
    // so 1 << 20 allows 4 MiB.
    const Reply<xcb_get_property_reply_t> value(xcb_get_property_reply(
        c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
        nullptr));
    if (!value) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(value.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(value.get())));
  }
  return {};
}

}  // namespace

int main() {
  c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 1;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  window = xcb_generate_id(c);
  // This window is never mapped; it exists to own selections and to receive the property with the
  // text.
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  const xcb_atom_t manager = Atom("CLIPBOARD_MANAGER"), clipboard = Atom("CLIPBOARD"),
                   save = Atom("SAVE_TARGETS"), utf8 = Atom("UTF8_STRING"),
                   targets = Atom("TARGETS"), property = Atom("_TAVREL_SAVED");
  xcb_set_selection_owner(c, window, manager, XCB_CURRENT_TIME);
  // Taking a selection returns no result, so ownership is confirmed by asking the server who holds
  // it now.
  const Reply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, manager), nullptr));
  if (!owner || owner->owner != window) return 1;
  std::printf("ready\n");
  std::fflush(stdout);

  std::string saved;
  while (const Reply<xcb_generic_event_t> event{xcb_wait_for_event(c)}) {
    if ((event->response_type & 0x7F) != XCB_SELECTION_REQUEST) continue;
    const auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event.get());
    if (request.selection == manager && request.target == save) {
      // The text must be read before the next line takes the clipboard, because from then on this
      // window is the owner that would be asked. The notice comes last, as the old owner may leave
      // once it has it.
      saved = ClipboardText(clipboard, utf8, property);
      xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
      Notify(request, request.property);
      std::printf("saved %s\n", saved.c_str());
      std::fflush(stdout);
    } else if (request.selection == clipboard && request.target == targets) {
      const xcb_atom_t offered[] = {targets, utf8, XCB_ATOM_STRING};
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                          XCB_ATOM_ATOM, 32, 3, offered);
      Notify(request, request.property);
    } else if (request.selection == clipboard &&
               (request.target == utf8 || request.target == XCB_ATOM_STRING)) {
      // Format 8 makes the length a count of bytes, so the text needs no terminating NUL.
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                          request.target, 8, static_cast<uint32_t>(saved.size()), saved.data());
      Notify(request, request.property);
    } else {
      // Anything else is refused explicitly, so the requestor is not left waiting for an answer.
      Notify(request, XCB_NONE);
    }
  }
  xcb_disconnect(c);
  return 0;
}
