// Components: ownership, names, the design state and published properties readable by name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrel::platform {

class TComponent;

// The value of a published property: a number, a text (strings, enum, handler and component
// names) or a set of names.
using PropertyValue = std::variant<std::int64_t, std::string, std::vector<std::string>>;

// A Reference names another component of the same form; the loader assigns references once every
// component of the description exists.
enum class PropertyType { Integer, String, Enum, Set, Event, Reference };

struct PropertyInfo {
  std::string name;
  PropertyType type = PropertyType::String;
  bool stored = true;              // written to and read from stored form descriptions
  std::vector<std::string> names;  // the members an Enum or Set property accepts
  std::function<PropertyValue(const TComponent&)> get;
  std::function<void(TComponent&, const PropertyValue&)> set;
};

// What the loader needs to know of a class: its name, its properties (its own and those of its
// ancestors) and how to make an instance.
struct ClassInfo {
  std::string name;
  const ClassInfo* parent = nullptr;
  std::vector<PropertyInfo> properties;
  std::function<std::unique_ptr<TComponent>(TComponent* owner)> create;  // empty: abstract

  const PropertyInfo* FindProperty(std::string_view propertyName) const;
  bool InheritsFrom(const ClassInfo& other) const;
};

// Makes a class known to the stored-description loader; the built-in controls always are.
void RegisterClass(const ClassInfo& info);
const ClassInfo* FindClass(std::string_view className);

class TComponent {
 public:
  // A component is created with its owner, which destroys it; `owner` may be null for roots.
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  static const ClassInfo& StaticClass();
  virtual const ClassInfo& Class() const { return StaticClass(); }

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Set while the component is being edited in a designer rather than running; owned
  // components inherit it from their owner when they are created.
  bool Designing() const { return designing_; }
  void SetDesigning(bool designing) { designing_ = designing; }

  // Takes ownership of a component created with this one as its owner.
  template <class T>
  T& Adopt(std::unique_ptr<T> component) {
    T& ref = *component;
    AdoptComponent(std::move(component));
    return ref;
  }
  void AdoptComponent(std::unique_ptr<TComponent> component);
  const std::vector<std::unique_ptr<TComponent>>& Components() const { return components_; }
  TComponent* FindComponent(std::string_view componentName) const;

  // Published properties by name; both throw InvalidArgument for an unknown name or a
  // value of the wrong kind.
  PropertyValue GetProperty(std::string_view propertyName) const;
  void SetProperty(std::string_view propertyName, const PropertyValue& value);

  // The event handler the stored description names, looked up on the component that owns the
  // description (a form); empty when there is none.
  virtual std::function<void()> FindHandler(std::string_view handlerName) const;

 protected:
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::string name_;
  bool designing_ = false;
  std::vector<std::unique_ptr<TComponent>> components_;  // destroyed last-created first
};

// Helpers for declaring properties over member functions of a class `C`.
template <class C>
PropertyInfo StringProperty(std::string name, std::string (C::*get)() const,
                            void (C::*set)(const std::string&), bool stored = true) {
  return {std::move(name),
          PropertyType::String,
          stored,
          {},
          [get](const TComponent& c) -> PropertyValue { return (static_cast<const C&>(c).*get)(); },
          [set](TComponent& c, const PropertyValue& v) {
            (static_cast<C&>(c).*set)(std::get<std::string>(v));
          }};
}

template <class C>
PropertyInfo IntegerProperty(std::string name, int (C::*get)() const, void (C::*set)(int)) {
  return {std::move(name),
          PropertyType::Integer,
          true,
          {},
          [get](const TComponent& c) -> PropertyValue {
            return std::int64_t{(static_cast<const C&>(c).*get)()};
          },
          [set](TComponent& c, const PropertyValue& v) {
            (static_cast<C&>(c).*set)(static_cast<int>(std::get<std::int64_t>(v)));
          }};
}

}  // namespace tavrel::platform
