// The property tables of the visual components: what a stored description may set on each
// control, and how each property reads and writes it.
#include "platform/forms/Controls.h"

#include "platform/base/Error.h"

#include <algorithm>
#include <cstdint>

namespace tavrel::platform {
namespace {

// Ties the property names of a stored description to the getters and setters of the visual
// classes. The loader finds an entry by name, checks the value against its type and names, then
// calls `set`; `get` goes the other way, from the control's state back to names and numbers.
// ControlProperties holds what TControl hands down, and each StaticClass method links to its
// parent's table and adds its own entries. The casts in the accessors are unchecked, so an entry
// may only be used on an instance of the class that lists it or of one derived from it.
struct NamedColor {
  const char* name;
  Color color;
};

// Color and Font.Color both read and write through this table, so a row added here is accepted by
// both. Names and colours should stay distinct: the lookups stop at the first match, and a second
// row with an equal colour would never be the name read back.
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

// A colour without a row reads as "clBlack", so the result is always one of ColorNames. Rgb
// 0x123456, for example, matches nothing and comes back as "clBlack"; reading a property and
// writing it back would then change the colour.
std::string ColorName(Color color) {
  for (const auto& c : kColors)
    if (c.color == color) return c.name;
  return "clBlack";
}

// Unlike ColorName this has no fallback: a name without a row throws, and the match is exact,
// including case.
Color ColorNamed(const std::string& name) {
  for (const auto& c : kColors)
    if (name == c.name) return c.color;
  throw InvalidArgument("unknown colour '" + name + "'");
}

struct NamedCharset {
  const char* name;
  int value;
};
// Feeds both the names Font.Charset accepts and the conversion each way, so a new charset needs
// only a row here.
constexpr NamedCharset kCharsets[] = {{"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", 1}};

// Properties over one field of a control's font.
PropertyInfo FontProperty(std::string name, PropertyType type, std::vector<std::string> names,
                          PropertyValue (*get)(const Font&),
                          void (*set)(Font&, const PropertyValue&)) {
  // `get` and `set` are plain function pointers, so the lambdas passed in must not capture
  // anything; the wrappers copy the pointers and stay valid after this call.
  return {std::move(name),
          type,
          true,
          std::move(names),
          [get](const TComponent& c) { return get(static_cast<const TControl&>(c).GetFont()); },
          [set](TComponent& c, const PropertyValue& v) {
            auto& control = static_cast<TControl&>(c);
            // The setter changes a copy and hands the whole font to SetFont, which also passes it
            // to the native control. If `set` throws, as for an unknown colour, the control keeps
            // its old font.
            Font font = control.GetFont();
            set(font, v);
            control.SetFont(font);
          }};
}

// Called once, when TControl's static table is first built. The font appears as separate dotted
// properties, each changing one part of it and leaving the others as they were.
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
         // Any text but "crHandPoint" gives the default cursor; misspelt names are stopped
         // earlier, by the loader's check against the list above.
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
            // A charset value without a row is reported under this name, so the getter always
            // returns a name that the property accepts.
            return std::string("DEFAULT_CHARSET");
          },
          [](Font& f, const PropertyValue& v) {
            // A name without a row leaves the charset as it was instead of throwing; the loader
            // has checked the name by then.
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
            // All four flags are assigned, so a style left out of the set is switched off:
            // {"fsBold"} on an italic font gives bold without italic, and an empty set clears
            // everything.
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
         // Throws when the control's form has published no such handler, so the control must be on
         // its form before this runs.
         static_cast<TControl&>(c).SetOnClickName(std::get<std::string>(v));
       }},
  };
}

// Listed by label, button and form rather than by TControl, which keeps it out of TEdit's table,
// where the content is "Text". The member pointers are to virtual functions, so a form's own
// overrides are called.
PropertyInfo CaptionProperty() {
  return StringProperty<TControl>("Caption", &TControl::Caption, &TControl::SetCaption);
}

}  // namespace

const ClassInfo& TControl::StaticClass() {
  // Built on the first call and kept until the program ends, so the `parent` pointers of derived
  // classes stay valid. The empty last member marks the class as one that cannot be created by
  // name.
  static const ClassInfo info{"TControl", &TComponent::StaticClass(), ControlProperties(), {}};
  return info;
}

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
          // The name is looked up among the owner's components, so the target must already exist;
          // the loader assigns references last for that reason. An empty name or a label without
          // an owner gives null.
          TComponent* found =
              name.empty() || !label.Owner() ? nullptr : label.Owner()->FindComponent(name);
          auto* control = dynamic_cast<TControl*>(found);
          // A component that is not a control fails the cast and is reported like a missing one.
          // An empty name passes and clears the link.
          if (!name.empty() && !control) throw InvalidArgument("no control named '" + name + "'");
          label.SetFocusControl(control);
        }}},
      [](TComponent* owner) { return std::make_unique<TLabel>(owner); }};
  return info;
}

const ClassInfo& TButton::StaticClass() {
  static const ClassInfo info{
      "TButton", &TControl::StaticClass(), {CaptionProperty()}, [](TComponent* owner) {
        return std::make_unique<TButton>(owner);
      }};
  return info;
}

const ClassInfo& TEdit::StaticClass() {
  static const ClassInfo info{"TEdit",
                              &TControl::StaticClass(),
                              {StringProperty<TEdit>("Text", &TEdit::Text, &TEdit::SetText)},
                              [](TComponent* owner) { return std::make_unique<TEdit>(owner); }};
  return info;
}

const ClassInfo& TForm::StaticClass() {
  // `create` is left empty, so the loader refuses a form as a component inside another form's
  // description.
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
          // The handler must be published before the description is loaded, otherwise this throws.
          static_cast<TForm&>(c).SetOnCreateName(std::get<std::string>(v));
        }}},
      {}};
  return info;
}

}  // namespace tavrel::platform
