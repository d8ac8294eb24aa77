// The null window backend, linked into the framework's tests instead of a system's backend.
#include "platform/forms/null/NullBackend.h"

#include "platform/forms/Backend.h"

namespace tavrel::platform {
namespace {

// Built on first use and shared by all peers; entries pile up across tests until ClearNullPeers
// runs.
std::vector<std::shared_ptr<NullPeerRecord>>& Records() {
  static std::vector<std::shared_ptr<NullPeerRecord>> records;
  return records;
}

// One recorder serves plain controls, edits and forms alike: Base picks the interface, and the
// overrides here write to the record.
template <class Base>
class NullPeer : public Base {
 public:
  explicit NullPeer(const char* kind) : record_(std::make_shared<NullPeerRecord>()) {
    record_->kind = kind;
    // The list shares ownership, so a test can still read the record after the framework has
    // destroyed the peer.
    Records().push_back(record_);
  }
  void SetBounds(const Bounds& bounds) override {
    // Counts repeats too: setting the same bounds twice gives 2, which lets a test catch redundant
    // calls.
    ++record_->boundsCalls;
    record_->bounds = bounds;
  }
  void SetText(const std::string& text) override { record_->text = text; }
  std::string Text() const override { return record_->text; }
  void SetFont(const Font& font) override {
    ++record_->fontCalls;
    record_->font = font;
  }
  void SetColor(Color) override {}
  void SetCursor(Cursor) override {}
  void Focus() override {}
  bool Focused() const override { return false; }

 private:
  std::shared_ptr<NullPeerRecord> record_;
};

class NullEdit final : public NullPeer<EditPeer> {
 public:
  NullEdit() : NullPeer("edit") {}
  int SelStart() const override { return 0; }
  int SelLength() const override { return 0; }
  void SetSelection(int, int) override {}
  void CopyToClipboard() override {}
};

class NullForm final : public NullPeer<FormPeer> {
 public:
  // The form is recorded before its controls: a form given a label and then an edit lists "form",
  // "label", "edit".
  NullForm() : NullPeer("form") {}
  std::unique_ptr<WidgetPeer> CreateLabel() override {
    return std::make_unique<NullPeer<WidgetPeer>>("label");
  }
  std::unique_ptr<WidgetPeer> CreateButton() override {
    return std::make_unique<NullPeer<WidgetPeer>>("button");
  }
  std::unique_ptr<EditPeer> CreateEdit() override { return std::make_unique<NullEdit>(); }
  void SetFocusOrder(const std::vector<WidgetPeer*>&) override {}
  void Show(bool) override { visible_ = true; }
  void Close() override {
    // Cleared before the handler runs, so onClosed already sees Visible() as false. A second Close
    // calls the handler again.
    visible_ = false;
    if (onClosed) onClosed();
  }
  bool Visible() const override { return visible_; }

 private:
  bool visible_ = false;
};

class NullBackend final : public WindowBackend {
 public:
  bool Initialize() override { return true; }
  std::unique_ptr<FormPeer> CreateForm() override { return std::make_unique<NullForm>(); }
  // Returns at once, so the caller goes on without any QuitMessageLoop.
  void RunMessageLoop() override {}
  void QuitMessageLoop() override {}
  void ShowErrorBox(const std::string&, const std::string& text) override {
    NullErrorBoxes().push_back(text);
  }
  void OpenWebAddress(const std::string&) override {}
  void Shutdown() override {}
};

}  // namespace

std::vector<std::string>& NullErrorBoxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

WindowBackend* ConnectWindowBackend() {
  static NullBackend backend;
  return &backend;
}

WindowBackend* ConnectKeeperBackend() {
  return ConnectWindowBackend();
}

// The reference is to the live list: peers made later appear in it, and ClearNullPeers empties it
// under the holder.
const std::vector<std::shared_ptr<NullPeerRecord>>& NullPeers() {
  return Records();
}

void ClearNullPeers() {
  // A peer still alive keeps writing to its own record, but that record is not listed again.
  Records().clear();
}

}  // namespace tavrel::platform
