// The visual components: forms, labels, edit boxes and buttons over their native peers.
#include "platform/forms/Controls.h"

#include "platform/base/Error.h"
#include "platform/forms/Backend.h"

#include <algorithm>

namespace tavrel::platform {

// ---- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}
// Defined here because the header only forward-declares WidgetPeer, and destroying the unique_ptr
// needs the full type.
TControl::~TControl() = default;

// The four bounds setters work alike: they store the value, and pass the whole rectangle on if a
// native control exists. Before that the value just waits for SetPeer.
void TControl::SetLeft(int v) {
  bounds_.left = v;
  if (peer_) peer_->SetBounds(bounds_);
}
void TControl::SetTop(int v) {
  bounds_.top = v;
  if (peer_) peer_->SetBounds(bounds_);
}
void TControl::SetWidth(int v) {
  bounds_.width = v;
  if (peer_) peer_->SetBounds(bounds_);
}
void TControl::SetHeight(int v) {
  bounds_.height = v;
  if (peer_) peer_->SetBounds(bounds_);
}

// SetPeer does not send the caption, so whoever creates the peer must set its text.
void TControl::SetCaption(const std::string& caption) {
  caption_ = caption;
  if (peer_) peer_->SetText(caption);
}

void TControl::SetFont(const Font& font) {
  font_ = font;
  if (peer_) peer_->SetFont(font);
}

void TControl::SetColor(Color color) {
  color_ = color;
  if (peer_) peer_->SetColor(color);
}

void TControl::SetCursor(Cursor cursor) {
  cursor_ = cursor;
  if (peer_) peer_->SetCursor(cursor);
}

// The position is the index in the form's focus list; -1 means no form, or a control that does not
// take the focus.
int TControl::TabOrder() const {
  if (!parent_) return -1;
  const auto& order = parent_->focusOrder_;
  const auto it = std::ranges::find(order, this);
  return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

// Does nothing for a control without a form or one that cannot take the focus, such as a label.
void TControl::SetTabOrder(int position) {
  if (parent_ && Focusable()) parent_->SetTabPosition(*this, position);
}

// The base control has no native counterpart; SetPeer accepts the null result.
std::unique_ptr<WidgetPeer> TControl::CreatePeer(FormPeer&) {
  return {};
}

void TControl::SetOnClickName(const std::string& name) {
  // A form has no parent and looks handlers up on itself. A control not yet joined to a form finds
  // none and throws below, before the old binding is touched.
  TForm* form = parent_ ? parent_ : dynamic_cast<TForm*>(this);
  auto handler = form ? form->FindHandler(name) : nullptr;
  if (!handler) throw InvalidArgument("unknown handler '" + name + "'");
  OnClick = std::move(handler);
  onClickName_ = name;
  if (peer_) peer_->SetClickable(true);
}

void TControl::Click() {
  const TForm* form = parent_ ? parent_ : dynamic_cast<TForm*>(this);
  if (!OnClick) return;
  if (form)
    form->RunHandler(OnClick);
  else
    OnClick();
}

void TControl::SetPeer(std::unique_ptr<WidgetPeer> peer) {
  peer_ = std::move(peer);
  if (!peer_) return;  // a component the toolkit does not draw
  // Goes through Click rather than copying OnClick, so a handler bound later is still found and
  // runs in the host's guard.
  peer_->onClick = [this] { Click(); };
  peer_->SetFont(font_);
  peer_->SetColor(color_);
  peer_->SetCursor(cursor_);
  peer_->SetBounds(bounds_);
  // Covers a handler bound before the peer existed, when SetOnClickName had nothing to mark.
  if (OnClick) peer_->SetClickable(true);
}

// Must run before stored properties are assigned: it overwrites the font, and handlers and tab
// positions need `parent_`. Later changes to the form's font are not passed on.
void TControl::Join(TForm& parent) {
  parent_ = &parent;
  font_ = parent.GetFont();  // a control starts with its form's font
  if (Focusable()) parent.focusOrder_.push_back(this);
}

// ---- TLabel, TButton, TEdit

void TLabel::SetFocusControl(TControl* control) {
  // Null is allowed and clears the link. The last test is needed because two controls without a
  // form have equal, null parents.
  if (control && (control == this || control->Parent() != Parent() || !Parent()))
    throw InvalidArgument("a label names a control of its own form");
  focusControl_ = control;
  if (control && Peer() && control->Peer())
    Parent()->Peer()->SetLabelFor(*Peer(), *control->Peer());
}

std::unique_ptr<WidgetPeer> TLabel::CreatePeer(FormPeer& parent) {
  auto peer = parent.CreateLabel();
  peer->SetText(Caption());
  return peer;
}

std::unique_ptr<WidgetPeer> TButton::CreatePeer(FormPeer& parent) {
  auto peer = parent.CreateButton();
  peer->SetText(Caption());
  return peer;
}

// Replaces the button-face default of TControl; a stored Color can still override it.
TEdit::TEdit(TComponent* owner) : TControl(owner) {
  SetColor(Color{Color::Role::Window});
}

std::unique_ptr<WidgetPeer> TEdit::CreatePeer(FormPeer& parent) {
  auto peer = parent.CreateEdit();
  peer->SetText(text_);
  return peer;
}

// Once the native box exists it holds what the user typed, and `text_` may be out of date.
std::string TEdit::Text() const {
  return Peer() ? Peer()->Text() : text_;
}

void TEdit::SetText(const std::string& text) {
  text_ = text;
  if (Peer()) Peer()->SetText(text);
}

// The cast relies on CreatePeer having made the peer with CreateEdit. Without a peer the selection
// reads as 0.
int TEdit::SelStart() const {
  return Peer() ? static_cast<EditPeer*>(Peer())->SelStart() : 0;
}
int TEdit::SelLength() const {
  return Peer() ? static_cast<EditPeer*>(Peer())->SelLength() : 0;
}

void TEdit::SetSelection(int start, int length) {
  if (Peer()) static_cast<EditPeer*>(Peer())->SetSelection(start, length);
}

void TEdit::CopyToClipboard() {
  if (Peer()) static_cast<EditPeer*>(Peer())->CopyToClipboard();
}

// ---- TForm

TForm::TForm(TComponent* owner) : TControl(owner), host_(dynamic_cast<FormHost*>(owner)) {}

// Left to the base destructors, `peer_` in TControl would be destroyed before the components held
// by TComponent.
TForm::~TForm() {
  // Controls go before the window that holds them.
  DestroyComponents();
}

std::string TForm::Caption() const {
  return TControl::Caption();
}
void TForm::SetCaption(const std::string& caption) {
  TControl::SetCaption(caption);
}

void TForm::SetOnCreateName(const std::string& name) {
  auto handler = FindHandler(name);
  if (!handler) throw InvalidArgument("unknown handler '" + name + "'");
  OnCreate = std::move(handler);
  onCreateName_ = name;
}

// EnsurePeer fills a form's peer from CreateForm, which is what makes this cast valid.
FormPeer* TForm::Peer() const {
  return static_cast<FormPeer*>(TControl::Peer());
}

// Does nothing when the window exists, so both LoadDescription and Show can call it. A form
// without a host, or whose host has no backend, throws.
void TForm::EnsurePeer() {
  if (TControl::Peer()) return;
  WindowBackend* backend = host_ ? host_->Backend() : nullptr;
  if (!backend) throw Error("no window can be shown");
  auto peer = backend->CreateForm();
  peer->onClosed = [this] {
    // OnClose is read when the window closes, so it may be set after the window is made.
    if (OnClose) OnClose();
  };
  SetPeer(std::move(peer));
  Peer()->SetText(Caption());
  Peer()->SetApplicationTitle(host_->Title());
}

void TForm::RunHandler(const std::function<void()>& handler) const {
  if (host_)
    host_->Guard(handler);
  else
    handler();
}

void TForm::PublishHandler(std::string name, std::function<void()> handler) {
  handlers_.emplace_back(std::move(name), std::move(handler));
}

// Matches the exact name; if one was published twice, the first wins.
std::function<void()> TForm::FindHandler(std::string_view handlerName) const {
  for (const auto& [name, handler] : handlers_)
    if (name == handlerName) return handler;
  return {};
}

// The position counts after the control is taken out, and is clamped. With A, B, C, moving A to 1
// gives B, A, C; moving it to 9 gives B, C, A, and a negative position puts it first.
void TForm::SetTabPosition(TControl& control, int position) {
  auto it = std::ranges::find(focusOrder_, &control);
  if (it != focusOrder_.end()) focusOrder_.erase(it);
  // Inserting at a position moves the controls from there on along, as the platform does.
  const auto at = std::clamp<std::ptrdiff_t>(position, 0, std::ssize(focusOrder_));
  focusOrder_.insert(focusOrder_.begin() + at, &control);
}

void TForm::Show() {
  EnsurePeer();
  Peer()->Show(position_ == Position::ScreenCenter);
}

void TForm::Close() {
  if (Peer()) Peer()->Close();
}

bool TForm::Visible() const {
  return Peer() && Peer()->Visible();
}

}  // namespace tavrel::platform
