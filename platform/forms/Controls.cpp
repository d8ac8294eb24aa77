// The visual components and the loading of stored form descriptions.
#include "platform/forms/Controls.h"

#include "platform/base/Error.h"
#include "platform/base/Text.h"
#include "platform/formats/Description.h"
#include "platform/forms/Application.h"
#include "platform/forms/Backend.h"

#include <algorithm>
#include <climits>

namespace tavrel::platform {
namespace {

struct NamedColor {
  const char* name;
  Color color;
};

constexpr NamedColor kColors[] = {
    {"clBtnFace", {Color::Role::ButtonFace, 0}}, {"clWindowText", {Color::Role::WindowText, 0}},
    {"clWindow", {Color::Role::Window, 0}},      {"clBlack", {Color::Role::Rgb, 0x000000}},
    {"clWhite", {Color::Role::Rgb, 0xFFFFFF}},   {"clBlue", {Color::Role::Rgb, 0x0000FF}},
    {"clRed", {Color::Role::Rgb, 0xFF0000}},     {"clGreen", {Color::Role::Rgb, 0x008000}},
    {"clNavy", {Color::Role::Rgb, 0x000080}},    {"clGray", {Color::Role::Rgb, 0x808080}},
};

std::vector<std::string> ColorNames() {
  std::vector<std::string> names;
  for (const auto& c : kColors) names.emplace_back(c.name);
  return names;
}

std::string ColorName(Color color) {
  for (const auto& c : kColors)
    if (c.color == color) return c.name;
  return "clBlack";
}

Color ColorNamed(const std::string& name) {
  for (const auto& c : kColors)
    if (name == c.name) return c.color;
  throw InvalidArgument("unknown colour '" + name + "'");
}

struct NamedCharset {
  const char* name;
  int value;
};
constexpr NamedCharset kCharsets[] = {{"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}};

// Properties over one field of a control's font.
PropertyInfo FontProperty(std::string name, PropertyType type, std::vector<std::string> names,
                          PropertyValue (*get)(const Font&),
                          void (*set)(Font&, const PropertyValue&)) {
  return {std::move(name),
          type,
          true,
          std::move(names),
          [get](const TComponent& c) { return get(static_cast<const TControl&>(c).GetFont()); },
          [set](TComponent& c, const PropertyValue& v) {
            auto& control = static_cast<TControl&>(c);
            Font font = control.GetFont();
            set(font, v);
            control.SetFont(font);
          }};
}

std::vector<PropertyInfo> ControlProperties() {
  std::vector<std::string> charsetNames;
  for (const auto& c : kCharsets) charsetNames.emplace_back(c.name);
  return {
      IntegerProperty<TControl>("Left", &TControl::Left, &TControl::SetLeft),
      IntegerProperty<TControl>("Top", &TControl::Top, &TControl::SetTop),
      IntegerProperty<TControl>("Width", &TControl::Width, &TControl::SetWidth),
      IntegerProperty<TControl>("Height", &TControl::Height, &TControl::SetHeight),
      IntegerProperty<TControl>("TabOrder", &TControl::TabOrder, &TControl::SetTabOrder),
      {"Color", PropertyType::Enum, true, ColorNames(),
       [](const TComponent& c) -> PropertyValue {
         return ColorName(static_cast<const TControl&>(c).GetColor());
       },
       [](TComponent& c, const PropertyValue& v) {
         static_cast<TControl&>(c).SetColor(ColorNamed(std::get<std::string>(v)));
       }},
      {"Cursor",
       PropertyType::Enum,
       true,
       {"crDefault", "crHandPoint"},
       [](const TComponent& c) -> PropertyValue {
         return static_cast<const TControl&>(c).GetCursor() == Cursor::HandPoint ? "crHandPoint"
                                                                                 : "crDefault";
       },
       [](TComponent& c, const PropertyValue& v) {
         static_cast<TControl&>(c).SetCursor(
             std::get<std::string>(v) == "crHandPoint" ? Cursor::HandPoint : Cursor::Default);
       }},
      FontProperty(
          "Font.Name", PropertyType::String, {},
          [](const Font& f) -> PropertyValue { return f.name; },
          [](Font& f, const PropertyValue& v) { f.name = std::get<std::string>(v); }),
      FontProperty(
          "Font.Height", PropertyType::Integer, {},
          [](const Font& f) -> PropertyValue { return std::int64_t{f.height}; },
          [](Font& f, const PropertyValue& v) {
            f.height = static_cast<int>(std::get<std::int64_t>(v));
          }),
      FontProperty(
          "Font.Charset", PropertyType::Enum, charsetNames,
          [](const Font& f) -> PropertyValue {
            for (const auto& c : kCharsets)
              if (c.value == f.charset) return std::string(c.name);
            return std::string("DEFAULT_CHARSET");
          },
          [](Font& f, const PropertyValue& v) {
            for (const auto& c : kCharsets)
              if (std::get<std::string>(v) == c.name) f.charset = c.value;
          }),
      FontProperty(
          "Font.Color", PropertyType::Enum, ColorNames(),
          [](const Font& f) -> PropertyValue { return ColorName(f.color); },
          [](Font& f, const PropertyValue& v) { f.color = ColorNamed(std::get<std::string>(v)); }),
      FontProperty(
          "Font.Style", PropertyType::Set, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"},
          [](const Font& f) -> PropertyValue {
            std::vector<std::string> style;
            if (f.bold) style.emplace_back("fsBold");
            if (f.italic) style.emplace_back("fsItalic");
            if (f.underline) style.emplace_back("fsUnderline");
            if (f.strikeOut) style.emplace_back("fsStrikeOut");
            return style;
          },
          [](Font& f, const PropertyValue& v) {
            const auto& style = std::get<std::vector<std::string>>(v);
            const auto has = [&](const char* n) {
              return std::ranges::find(style, n) != style.end();
            };
            f.bold = has("fsBold");
            f.italic = has("fsItalic");
            f.underline = has("fsUnderline");
            f.strikeOut = has("fsStrikeOut");
          }),
      {"OnClick",
       PropertyType::Event,
       true,
       {},
       [](const TComponent& c) -> PropertyValue {
         return static_cast<const TControl&>(c).OnClickName();
       },
       [](TComponent& c, const PropertyValue& v) {
         static_cast<TControl&>(c).SetOnClickName(std::get<std::string>(v));
       }},
  };
}

PropertyInfo CaptionProperty() {
  return StringProperty<TControl>("Caption", &TControl::Caption, &TControl::SetCaption);
}

// Turns an exception from a property's setter into a fault of the description line.
void Assign(TComponent& component, const DescriptionProperty& property, const std::string& source) {
  const PropertyInfo* info = component.Class().FindProperty(property.name);
  if (!info || !info->set)
    throw DescriptionError(source, property.line,
                           "unknown property '" + property.name + "' of " + component.Name());
  if (!info->stored)
    throw DescriptionError(source, property.line, "property '" + property.name + "' is not stored");
  const DescriptionValue& v = property.value;
  PropertyValue value;
  using Kind = DescriptionValue::Kind;
  switch (info->type) {
    case PropertyType::Integer:
      if (v.kind != Kind::Integer || v.integer < INT_MIN || v.integer > INT_MAX)
        throw DescriptionError(source, property.line, "'" + property.name + "' takes a number");
      value = v.integer;
      break;
    case PropertyType::String:
      if (v.kind != Kind::String)
        throw DescriptionError(source, property.line, "'" + property.name + "' takes a string");
      value = v.text;
      break;
    case PropertyType::Enum:
      if (v.kind != Kind::Identifier || std::ranges::find(info->names, v.text) == info->names.end())
        throw DescriptionError(source, property.line,
                               "unknown value '" + v.text + "' for '" + property.name + "'");
      value = v.text;
      break;
    case PropertyType::Set:
      if (v.kind != Kind::Set)
        throw DescriptionError(source, property.line, "'" + property.name + "' takes a set");
      for (const auto& n : v.names)
        if (std::ranges::find(info->names, n) == info->names.end())
          throw DescriptionError(source, property.line,
                                 "unknown value '" + n + "' for '" + property.name + "'");
      value = v.names;
      break;
    case PropertyType::Reference:
      if (v.kind != Kind::Identifier)
        throw DescriptionError(source, property.line,
                               "'" + property.name + "' takes a component name");
      value = v.text;
      break;
    case PropertyType::Event:
      if (v.kind != Kind::Identifier)
        throw DescriptionError(source, property.line,
                               "'" + property.name + "' takes a handler name");
      value = v.text;
      break;
  }
  try {
    info->set(component, value);
  } catch (const InvalidArgument& error) {
    throw DescriptionError(source, property.line, error.what());
  }
}

// The controls every stored description may use.
void RegisterBuiltInControls() {
  static const bool registered = [] {
    for (const ClassInfo* info :
         {&TLabel::StaticClass(), &TEdit::StaticClass(), &TButton::StaticClass()})
      RegisterClass(*info);
    return true;
  }();
  (void)registered;
}

}  // namespace

// ---- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}
TControl::~TControl() = default;

const ClassInfo& TControl::StaticClass() {
  static const ClassInfo info{"TControl", &TComponent::StaticClass(), ControlProperties(), {}};
  return info;
}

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

int TControl::TabOrder() const {
  if (!parent_) return -1;
  const auto& order = parent_->focusOrder_;
  const auto it = std::ranges::find(order, this);
  return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

void TControl::SetTabOrder(int position) {
  if (parent_ && Focusable()) parent_->SetTabPosition(*this, position);
}

std::unique_ptr<WidgetPeer> TControl::CreatePeer(FormPeer&) {
  return {};
}

bool TControl::CanFocus() const {
  return Focusable();
}

void TControl::SetOnClickName(const std::string& name) {
  TForm* form = parent_ ? parent_ : dynamic_cast<TForm*>(this);
  auto handler = form ? form->FindHandler(name) : nullptr;
  if (!handler) throw InvalidArgument("unknown handler '" + name + "'");
  OnClick = std::move(handler);
  onClickName_ = name;
  if (peer_) peer_->SetClickable(true);
}

void TControl::Click() {
  if (OnClick) Application().Guard(OnClick);
}

void TControl::SetPeer(std::unique_ptr<WidgetPeer> peer) {
  peer_ = std::move(peer);
  if (!peer_) return;  // a component the toolkit does not draw
  peer_->onClick = [this] { Click(); };
  peer_->SetFont(font_);
  peer_->SetColor(color_);
  peer_->SetCursor(cursor_);
  peer_->SetBounds(bounds_);
  if (OnClick) peer_->SetClickable(true);
}

void TControl::Join(TForm& parent) {
  parent_ = &parent;
  font_ = parent.GetFont();  // a control starts with its form's font
  if (Focusable()) parent.focusOrder_.push_back(this);
}

// ---- TLabel, TButton, TEdit

const ClassInfo& TLabel::StaticClass() {
  static const ClassInfo info{
      "TLabel",
      &TControl::StaticClass(),
      {CaptionProperty(),
       {"FocusControl",
        PropertyType::Reference,
        true,
        {},
        [](const TComponent& c) -> PropertyValue {
          const TControl* control = static_cast<const TLabel&>(c).FocusControl();
          return control ? control->Name() : std::string();
        },
        [](TComponent& c, const PropertyValue& v) {
          auto& label = static_cast<TLabel&>(c);
          const std::string& name = std::get<std::string>(v);
          TComponent* found =
              name.empty() || !label.Owner() ? nullptr : label.Owner()->FindComponent(name);
          auto* control = dynamic_cast<TControl*>(found);
          if (!name.empty() && !control) throw InvalidArgument("no control named '" + name + "'");
          label.SetFocusControl(control);
        }}},
      [](TComponent* owner) { return std::make_unique<TLabel>(owner); }};
  return info;
}

void TLabel::SetFocusControl(TControl* control) {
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

const ClassInfo& TButton::StaticClass() {
  static const ClassInfo info{
      "TButton", &TControl::StaticClass(), {CaptionProperty()}, [](TComponent* owner) {
        return std::make_unique<TButton>(owner);
      }};
  return info;
}

std::unique_ptr<WidgetPeer> TButton::CreatePeer(FormPeer& parent) {
  auto peer = parent.CreateButton();
  peer->SetText(Caption());
  return peer;
}

TEdit::TEdit(TComponent* owner) : TControl(owner) {
  SetColor(Color{Color::Role::Window});
}

const ClassInfo& TEdit::StaticClass() {
  static const ClassInfo info{"TEdit",
                              &TControl::StaticClass(),
                              {StringProperty<TEdit>("Text", &TEdit::Text, &TEdit::SetText)},
                              [](TComponent* owner) { return std::make_unique<TEdit>(owner); }};
  return info;
}

std::unique_ptr<WidgetPeer> TEdit::CreatePeer(FormPeer& parent) {
  auto peer = parent.CreateEdit();
  peer->SetText(text_);
  return peer;
}

std::string TEdit::Text() const {
  return Peer() ? Peer()->Text() : text_;
}

void TEdit::SetText(const std::string& text) {
  text_ = text;
  if (Peer()) Peer()->SetText(text);
}

int TEdit::SelStart() const {
  return Peer() ? static_cast<EditPeer*>(Peer())->SelStart() : 0;
}
int TEdit::SelLength() const {
  return Peer() ? static_cast<EditPeer*>(Peer())->SelLength() : 0;
}

void TEdit::SetSelection(int start, int length) {
  if (Peer()) static_cast<EditPeer*>(Peer())->SetSelection(start, length);
}

void TEdit::SelectAll() {
  SetSelection(0, static_cast<int>(Utf16Length(Text())));
}

void TEdit::CopyToClipboard() {
  if (Peer()) static_cast<EditPeer*>(Peer())->CopyToClipboard();
}

// ---- TForm

TForm::TForm(TComponent* owner) : TControl(owner) {}

TForm::~TForm() {
  // Controls go before the window that holds them.
  DestroyComponents();
}

const ClassInfo& TForm::StaticClass() {
  static const ClassInfo info{
      "TForm",
      &TControl::StaticClass(),
      {CaptionProperty(),
       {"Position",
        PropertyType::Enum,
        true,
        {"poDesigned", "poScreenCenter"},
        [](const TComponent& c) -> PropertyValue {
          return static_cast<const TForm&>(c).GetPosition() == Position::ScreenCenter
                     ? "poScreenCenter"
                     : "poDesigned";
        },
        [](TComponent& c, const PropertyValue& v) {
          static_cast<TForm&>(c).SetPosition(std::get<std::string>(v) == "poScreenCenter"
                                                 ? Position::ScreenCenter
                                                 : Position::Designed);
        }},
       {"OnCreate",
        PropertyType::Event,
        true,
        {},
        [](const TComponent& c) -> PropertyValue {
          return static_cast<const TForm&>(c).OnCreateName();
        },
        [](TComponent& c, const PropertyValue& v) {
          static_cast<TForm&>(c).SetOnCreateName(std::get<std::string>(v));
        }}},
      {}};
  return info;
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

FormPeer* TForm::Peer() const {
  return static_cast<FormPeer*>(TControl::Peer());
}

void TForm::EnsurePeer() {
  if (TControl::Peer()) return;
  WindowBackend* backend = Application().Backend();
  if (!backend) throw Error("no window can be shown");
  auto peer = backend->CreateForm();
  peer->onClosed = [this] {
    if (OnClose) OnClose();
  };
  SetPeer(std::move(peer));
  Peer()->SetText(Caption());
  Peer()->SetApplicationTitle(Application().Title());
}

void TForm::PublishHandler(std::string name, std::function<void()> handler) {
  handlers_.emplace_back(std::move(name), std::move(handler));
}

std::function<void()> TForm::FindHandler(std::string_view handlerName) const {
  for (const auto& [name, handler] : handlers_)
    if (name == handlerName) return handler;
  return {};
}

void TForm::SetTabPosition(TControl& control, int position) {
  auto it = std::ranges::find(focusOrder_, &control);
  if (it != focusOrder_.end()) focusOrder_.erase(it);
  // Inserting at a position moves the controls from there on along, as the platform does.
  const auto at = std::clamp<std::ptrdiff_t>(position, 0, std::ssize(focusOrder_));
  focusOrder_.insert(focusOrder_.begin() + at, &control);
}

void TForm::LoadDescription(const std::string& text, const std::string& source) {
  RegisterBuiltInControls();
  const auto objects = ParseDescription(text, source);
  const DescriptionObject& root = objects.front();
  // References may name components described further down: they are assigned last.
  std::vector<std::pair<TComponent*, const DescriptionProperty*>> references;
  if (root.className != Class().name)
    throw DescriptionError(source, root.line,
                           "describes " + root.className + ", not " + Class().name);
  SetName(root.name);
  // Every stored property is read before a native window or control is made, so each is made
  // once, with its final bounds, font and colours.
  for (const auto& property : root.properties) Assign(*this, property, source);
  EnsurePeer();

  for (std::size_t i = 1; i < objects.size(); ++i) {
    const DescriptionObject& object = objects[i];
    const ClassInfo* info = FindClass(object.className);
    if (!info || !info->create)
      throw DescriptionError(source, object.line, "unknown class '" + object.className + "'");
    if (FindComponent(object.name) || object.name == Name())
      throw DescriptionError(source, object.line, "a second component named " + object.name);
    auto created = info->create(this);
    created->SetName(object.name);
    TComponent& component = *created;
    AdoptComponent(std::move(created));
    auto* control = dynamic_cast<TControl*>(&component);
    if (control) control->Join(*this);
    for (const Field& field : fields_)
      if (field.name == object.name && !field.bind(component))
        throw DescriptionError(source, object.line,
                               object.name + " is not of the class the form declares");
    for (const auto& property : object.properties) {
      const PropertyInfo* info = component.Class().FindProperty(property.name);
      if (info && info->type == PropertyType::Reference)
        references.emplace_back(&component, &property);
      else
        Assign(component, property, source);
    }
    if (control) control->SetPeer(control->CreatePeer(*Peer()));
  }
  for (const Field& field : fields_)
    if (!FindComponent(field.name))
      throw DescriptionError(source, root.line, "the form's " + field.name + " is not described");

  std::vector<WidgetPeer*> order;
  for (TControl* control : focusOrder_) order.push_back(control->TControl::Peer());
  Peer()->SetFocusOrder(order);
  for (const auto& [component, property] : references) Assign(*component, *property, source);

  if (OnCreate) Application().Guard(OnCreate);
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
