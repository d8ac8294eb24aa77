// Components: ownership, the class registry and property access by name.
#include "platform/forms/Component.h"

#include "platform/base/Error.h"

#include <algorithm>
#include <map>

namespace tavrel::platform {
namespace {

// Looks up classes, their properties and owned components by name. Each ClassInfo links to its
// parent, so GetProperty and SetProperty start at the object's own class and climb until a
// property matches, then call that property's accessor. Classes are found through one process-wide
// registry, which RegisterClass must fill before FindClass can answer. Components belong to their
// owner's list, which AdoptComponent extends and DestroyComponents empties.
std::map<std::string, const ClassInfo*, std::less<>>& Registry() {
  static std::map<std::string, const ClassInfo*, std::less<>> registry;
  return registry;
}

// Runs before a setter because setters unpack the variant with std::get, which throws
// bad_variant_access on the wrong alternative. Events and references travel as strings.
bool KindFits(const PropertyInfo& info, const PropertyValue& value) {
  switch (info.type) {
    case PropertyType::Integer:
      return std::holds_alternative<std::int64_t>(value);
    case PropertyType::String:
    case PropertyType::Event:
    case PropertyType::Reference:
      return std::holds_alternative<std::string>(value);
    case PropertyType::Enum:
      return std::holds_alternative<std::string>(value) &&
             std::ranges::find(info.names, std::get<std::string>(value)) != info.names.end();
    case PropertyType::Set:
      // An empty set passes, as all_of holds for no elements; one unknown name rejects the whole
      // set.
      return std::holds_alternative<std::vector<std::string>>(value) &&
             std::ranges::all_of(std::get<std::vector<std::string>>(value), [&](const auto& n) {
               return std::ranges::find(info.names, n) != info.names.end();
             });
  }
  return false;
}

}  // namespace

// The nearest class wins, so a derived class can redeclare an inherited property. The pointer
// leads into the ClassInfo itself.
const PropertyInfo* ClassInfo::FindProperty(std::string_view propertyName) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    for (const PropertyInfo& p : c->properties)
      if (p.name == propertyName) return &p;
  return nullptr;
}

// Compares addresses, not names; a class counts as inheriting from itself.
bool ClassInfo::InheritsFrom(const ClassInfo& other) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    if (c == &other) return true;
  return false;
}

void RegisterClass(const ClassInfo& info) {
  // Only the address is kept, so `info` must outlive the registry's use; a second class of the
  // same name replaces the first.
  Registry()[info.name] = &info;
}

const ClassInfo* FindClass(std::string_view className) {
  const auto& registry = Registry();
  const auto it = registry.find(className);
  return it == registry.end() ? nullptr : it->second;
}

// Takes the design state from the owner but does not join its list; AdoptComponent does that.
TComponent::TComponent(TComponent* owner)
    : owner_(owner), designing_(owner && owner->Designing()) {}

TComponent::~TComponent() {
  DestroyComponents();
}

void TComponent::DestroyComponents() {
  // Last created first, as a form's controls may refer to earlier ones.
  while (!components_.empty()) components_.pop_back();
}

const ClassInfo& TComponent::StaticClass() {
  static const ClassInfo info{
      "TComponent",
      nullptr,
      {{"Name",
        PropertyType::String,
        false,
        {},
        [](const TComponent& c) -> PropertyValue { return c.Name(); },
        [](TComponent& c, const PropertyValue& v) { c.SetName(std::get<std::string>(v)); }}},
      {}};
  return info;
}

void TComponent::AdoptComponent(std::unique_ptr<TComponent> component) {
  component->owner_ = this;
  components_.push_back(std::move(component));
}

// Searches direct children only, not their own components; the first exact match wins.
TComponent* TComponent::FindComponent(std::string_view componentName) const {
  for (const auto& c : components_)
    if (c->Name() == componentName) return c.get();
  return nullptr;
}

PropertyValue TComponent::GetProperty(std::string_view propertyName) const {
  const PropertyInfo* info = Class().FindProperty(propertyName);
  if (!info || !info->get)
    throw InvalidArgument("unknown property '" + std::string(propertyName) + "'");
  return info->get(*this);
}

void TComponent::SetProperty(std::string_view propertyName, const PropertyValue& value) {
  const PropertyInfo* info = Class().FindProperty(propertyName);
  // A property without a setter is reported as unknown too.
  if (!info || !info->set)
    throw InvalidArgument("unknown property '" + std::string(propertyName) + "'");
  if (!KindFits(*info, value))
    throw InvalidArgument("unsuitable value for property '" + info->name + "'");
  info->set(*this, value);
}

// Knows no handlers here: the result is empty, and calling it would throw bad_function_call, so
// test it first.
std::function<void()> TComponent::FindHandler(std::string_view) const {
  return {};
}

}  // namespace tavrel::platform
