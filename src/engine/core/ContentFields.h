#pragma once
// A component's settings that content descriptions may give, listed once: each key with the
// field (or the setter) it sets. A key that is absent leaves the field as it is; a field is read
// with its own value as the default, a three-number field as readVec3 reads it, and a value of
// another type is the JSON error the scene builder reports with the component's type.
//
//   void WheelCollider::configure(const nlohmann::json& s) {
//     static const engine::ContentFields<WheelCollider> fields{
//         {"radius", &WheelCollider::radius, 0.01f},      // at least 0.01
//         {"forceAppPointDistance", &WheelCollider::forceAppPointDistance}};
//     fields.read(s, *this);
//   }
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"

namespace engine {

template <class Owner>
class ContentFields {
 public:
  struct Field {
    // Sets the field from the key.
    template <class T, class Base>
    Field(const char* key, T Base::*member) : key(key), read([key, member](const nlohmann::json& s, Owner& o) {
      o.*member = value(s, key, o.*member);
    }) {
      static_assert(std::is_base_of_v<Base, Owner>);
    }
    // The same, held at `minimum` or above (also when the key is absent).
    template <class T, class Base>
    Field(const char* key, T Base::*member, std::type_identity_t<T> minimum)
        : key(key), read([key, member, minimum](const nlohmann::json& s, Owner& o) {
            o.*member = std::max(minimum, value(s, key, o.*member));
          }) {
      static_assert(std::is_base_of_v<Base, Owner>);
    }
    // Calls the setter with the key's value, when the key is there.
    template <class T, class Base>
    Field(const char* key, void (Base::*setter)(T)) : key(key), read([key, setter](const nlohmann::json& s, Owner& o) {
      using V = std::remove_cvref_t<T>;
      if (s.contains(key)) (o.*setter)(value(s, key, V{}));
    }) {
      static_assert(std::is_base_of_v<Base, Owner>);
    }

    const char* key;
    std::function<void(const nlohmann::json&, Owner&)> read;
  };

  ContentFields(std::initializer_list<Field> fields) : fields_(fields) {}

  void read(const nlohmann::json& settings, Owner& owner) const {
    for (const Field& f : fields_) f.read(settings, owner);
  }

 private:
  template <class T>
  static T value(const nlohmann::json& s, const char* key, const T& fallback) {
    if constexpr (std::is_same_v<T, Vec3>) return readVec3(s, key, fallback);
    else return s.value(key, fallback);
  }

  std::vector<Field> fields_;
};

}  // namespace engine
