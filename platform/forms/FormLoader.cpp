// Loading a stored form description: the components it names, made in stored order, their
// properties checked against each class's table and assigned, then the form's creation handler.
#include "platform/forms/Controls.h"

#include "platform/base/Error.h"
#include "platform/formats/Description.h"
#include "platform/forms/Backend.h"

#include <algorithm>
#include <climits>

namespace tavrel::platform {
namespace {

// Turns an exception from a property's setter into a fault of the description line.
void Assign(TComponent& component, const DescriptionProperty& property, const std::string& source) {
  // Searched through the component's actual class, so inherited properties are found too.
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
      // The range check matters because IntegerProperty's setter narrows to int: 3000000000 is
      // refused here instead of being changed by the cast.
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
      // Checked here because some setters do not refuse an unlisted name: Cursor and Position
      // would quietly take their default.
      if (v.kind != Kind::Identifier || std::ranges::find(info->names, v.text) == info->names.end())
        throw DescriptionError(source, property.line,
                               "unknown value '" + v.text + "' for '" + property.name + "'");
      value = v.text;
      break;
    case PropertyType::Set:
      if (v.kind != Kind::Set)
        throw DescriptionError(source, property.line, "'" + property.name + "' takes a set");
      // An empty set passes and, for Font.Style, clears every style.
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
      // Only the form of the value is checked here; whether the component exists is for the setter
      // to find out.
      value = v.text;
      break;
    case PropertyType::Event:
      if (v.kind != Kind::Identifier)
        throw DescriptionError(source, property.line,
                               "'" + property.name + "' takes a handler name");
      value = v.text;
      break;
  }
  // Setters know nothing of lines, so their InvalidArgument gets the source and line here. Other
  // exceptions pass through unchanged.
  try {
    info->set(component, value);
  } catch (const InvalidArgument& error) {
    throw DescriptionError(source, property.line, error.what());
  }
}

// The controls every stored description may use.
void RegisterBuiltInControls() {
  // The initialiser of a local static runs once, so later loads skip the registration; the bool
  // exists only to trigger it.
  static const bool registered = [] {
    for (const ClassInfo* info :
         {&TLabel::StaticClass(), &TEdit::StaticClass(), &TButton::StaticClass()})
      RegisterClass(*info);
    return true;
  }();
  (void)registered;
}

}  // namespace

// Handlers and fields must be published before this is called. A fault stops the load where it is
// found, and components already adopted stay with the form.
void TForm::LoadDescription(const std::string& text, const std::string& source) {
  RegisterBuiltInControls();
  // Must outlive the whole load, since `references` keeps pointers to properties inside it.
  const auto objects = ParseDescription(text, source);
  const DescriptionObject& root = objects.front();
  // References may name components described further down: they are assigned last.
  std::vector<std::pair<TComponent*, const DescriptionProperty*>> references;
  if (root.className != Class().name)
    throw DescriptionError(source, root.line,
                           "describes " + root.className + ", not " + Class().name);
  // Set before the properties, because Assign uses the component's name in its messages.
  SetName(root.name);
  // Every stored property is read before a native window or control is made, so each is made
  // once, with its final bounds, font and colours.
  for (const auto& property : root.properties) Assign(*this, property, source);
  // The window has to exist before the loop, as each control creates its peer on it.
  EnsurePeer();

  // Object 0 is the form itself.
  for (std::size_t i = 1; i < objects.size(); ++i) {
    const DescriptionObject& object = objects[i];
    const ClassInfo* classInfo = FindClass(object.className);
    if (!classInfo || !classInfo->create)
      throw DescriptionError(source, object.line, "unknown class '" + object.className + "'");
    // Names must be unique, the form's own included, because references and fields find components
    // by name.
    if (FindComponent(object.name) || object.name == Name())
      throw DescriptionError(source, object.line, "a second component named " + object.name);
    auto created = classInfo->create(this);
    created->SetName(object.name);
    // Taken before the pointer is moved away; the form owns the object from the next line on.
    TComponent& component = *created;
    AdoptComponent(std::move(created));
    auto* control = dynamic_cast<TControl*>(&component);
    // Comes before the properties so that a stored font overrides the form's and OnClick can find
    // its handler. A TabOrder sees only the controls joined so far: a first button with TabOrder 2
    // lands at 0, and later ones are added behind it.
    if (control) control->Join(*this);
    // Binding fills the derived form's pointer and fails if the component is of another type.
    for (const Field& field : fields_)
      if (field.name == object.name && !field.bind(component))
        throw DescriptionError(source, object.line,
                               object.name + " is not of the class the form declares");
    for (const auto& property : object.properties) {
      // An unknown name gives null here and goes on to Assign, which reports it.
      const PropertyInfo* propertyInfo = component.Class().FindProperty(property.name);
      if (propertyInfo && propertyInfo->type == PropertyType::Reference)
        references.emplace_back(&component, &property);
      else
        Assign(component, property, source);
    }
    // Components that are not controls get no peer.
    if (control) control->SetPeer(control->CreatePeer(*Peer()));
  }
  // Catches the opposite mismatch: a field the form publishes but the description lacks, whose
  // pointer nothing would have filled.
  for (const Field& field : fields_)
    if (!FindComponent(field.name))
      throw DescriptionError(source, root.line, "the form's " + field.name + " is not described");

  std::vector<WidgetPeer*> order;
  // Read only now, when all TabOrder moves are done and the peers have been made.
  for (TControl* control : focusOrder_) order.push_back(control->TControl::Peer());
  Peer()->SetFocusOrder(order);
  // By now the native controls exist too, so a label's FocusControl can also be linked between the
  // peers.
  for (const auto& [component, property] : references) Assign(*component, *property, source);

  // Runs last, so the handler finds its fields bound and its references set. With a host, an
  // exception from it stays in the guard and does not reach the caller of the load.
  if (OnCreate) RunHandler(OnCreate);
}

}  // namespace tavrel::platform
