#pragma once
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace eng {

// A number naming one thing of one kind. Each kind has a tag of its own, so an id of one kind
// passed where another kind is wanted does not compile. The default, 0, names nothing.
template <class Tag>
struct Id {
  uint64_t value = 0;

  constexpr Id() = default;
  constexpr explicit Id(uint64_t v) : value(v) {}
  constexpr bool valid() const { return value != 0; }
  constexpr explicit operator bool() const { return value != 0; }
  constexpr bool operator==(const Id&) const = default;
  constexpr auto operator<=>(const Id&) const = default;
};

}  // namespace eng

template <class Tag>
struct std::hash<eng::Id<Tag>> {
  size_t operator()(eng::Id<Tag> id) const noexcept { return std::hash<uint64_t>{}(id.value); }
};
