// PropertyTable is the per-class table that lets connectors reach a target by name: in-port
// operations (a member taking one ValueChangedEvent) and properties (a getter with a setter),
// names matched without regard to case. A class builds its table once (usually a function-local
// static, starting from its base class's table) and answers it from
// ConnectionTarget::getPropertyTable(); connectors resolve a name once, when they are made, so a
// delivery is a direct call. Tables are immutable after construction: any thread may read them.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/dataflow/color.h"
#include "engine/dataflow/dataflow_errors.h"
#include "engine/dataflow/value_changed_event.h"

namespace corvane::dataflow {

class ConnectionTarget;

// What a property's getter answers: integers of up to 32 bits widen to int32_t, floats to double.
using PropertyValue = std::variant<bool, int32_t, int64_t, double, std::string, ValueObjectPtr, Color>;

// A resolved in-port, called with the target it was resolved for.
using InPortCall = std::function<void(ConnectionTarget&, const ValueChangedEvent&)>;

namespace detail {

[[noreturn]] void throwNullPropertyValue(const ValueChangedEvent& event);

// The event's value as a setter of type T takes it.
template <typename T>
T eventValueAs(const ValueChangedEvent& event) {
  const ValueObjectPtr& value = event.getValueObject();
  if (!value) throwNullPropertyValue(event);
  if constexpr (std::same_as<T, bool>) {
    return value->getBoolValue();
  } else if constexpr (std::integral<T>) {
    return static_cast<T>(value->getLongValue());
  } else if constexpr (std::floating_point<T>) {
    return static_cast<T>(value->getDoubleValue());
  } else if constexpr (std::same_as<T, std::string>) {
    return value->getStringValue();
  } else if constexpr (std::same_as<T, Color>) {
    std::optional<Color> color = value->getColor();
    if (!color) throwNullPropertyValue(event);
    return *color;
  } else {
    // A value-object property, of the interface or of one kind.
    using Kind = typename T::element_type;
    static_assert(std::derived_from<Kind, ValueObjectInterface>, "unsupported property type");
    auto kind = std::dynamic_pointer_cast<Kind>(value);
    if (!kind) throwNullPropertyValue(event);
    return kind;
  }
}

template <typename T>
PropertyValue toPropertyValue(T value) {
  if constexpr (std::same_as<T, bool> || std::same_as<T, int64_t> || std::same_as<T, std::string> ||
                std::same_as<T, Color>) {
    return value;
  } else if constexpr (std::integral<T>) {
    static_assert(sizeof(T) <= 4 || std::is_signed_v<T>, "unsupported property type");
    if constexpr (sizeof(T) <= 4) {
      return static_cast<int32_t>(value);
    } else {
      return static_cast<int64_t>(value);
    }
  } else if constexpr (std::floating_point<T>) {
    return static_cast<double>(value);
  } else {
    return ValueObjectPtr(std::move(value));
  }
}

}  // namespace detail

class PropertyTable {
 public:
  struct Entry {
    std::string name;
    // The parameter type of the operation or setter, for callers that must know it.
    std::type_index parameterType;
    // An in-port operation, or the setter of a property fed from the event; null for a
    // property that can only be read.
    InPortCall call;
    // Properties only.
    std::function<PropertyValue(const ConnectionTarget&)> getter;

    bool isOperation() const { return !getter; }
  };

  PropertyTable() = default;

  template <class Owner>
  PropertyTable& addInPort(std::string name, void (Owner::*operation)(const ValueChangedEvent&)) {
    InPortCall call = [operation](ConnectionTarget& target, const ValueChangedEvent& event) {
      (static_cast<Owner&>(target).*operation)(event);
    };
    return add(Entry{std::move(name), typeid(ValueChangedEvent), std::move(call), nullptr});
  }

  template <class Owner, class Get, class Set>
  PropertyTable& addProperty(std::string name, Get (Owner::*getter)() const, void (Owner::*setter)(Set)) {
    using Value = std::remove_cvref_t<Set>;
    static_assert(std::is_convertible_v<Get, Value>, "getter and setter disagree on the type");
    InPortCall call = [setter](ConnectionTarget& target, const ValueChangedEvent& event) {
      (static_cast<Owner&>(target).*setter)(detail::eventValueAs<Value>(event));
    };
    auto get = [getter](const ConnectionTarget& target) {
      return detail::toPropertyValue<Value>((static_cast<const Owner&>(target).*getter)());
    };
    return add(Entry{std::move(name), typeid(Value), std::move(call), std::move(get)});
  }

  // A property that can only be read: a connector cannot feed it.
  template <class Owner, class Get>
  PropertyTable& addGetter(std::string name, Get (Owner::*getter)() const) {
    using Value = std::remove_cvref_t<Get>;
    auto get = [getter](const ConnectionTarget& target) {
      return detail::toPropertyValue<Value>((static_cast<const Owner&>(target).*getter)());
    };
    return add(Entry{std::move(name), typeid(Value), nullptr, std::move(get)});
  }

  // The in-port operation or property of that name; nothing when there is none.
  const Entry* find(std::string_view name) const;
  // The names of the in-port operations, in the order they were added.
  std::vector<std::string> inPortNames() const;
  // The present value of a property; nothing for an unknown name or an operation.
  std::optional<PropertyValue> read(const ConnectionTarget& target, std::string_view name) const;

 private:
  // A later entry of the same name (a subclass's) replaces the earlier one.
  PropertyTable& add(Entry entry);

  std::vector<Entry> entries_;
};

}  // namespace corvane::dataflow
