#pragma once
// Values keyed by their type, at most one of each, destroyed newest first: a run's modules keep
// their state in the run's bag, a scene's modules theirs in the scene's.
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace eng {

class TypeBag {
 public:
  TypeBag() = default;
  TypeBag(const TypeBag&) = delete;
  TypeBag& operator=(const TypeBag&) = delete;
  ~TypeBag() { clear(); }

  // The bag's T, made on first use.
  template <typename T>
  T& get() {
    if (T* found = find<T>()) return *found;
    return add<T>();
  }
  // A new T made from args; one already there goes first.
  template <typename T, typename... Args>
  T& add(Args&&... args) {
    remove<T>();
    auto made = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *made;
    values_.emplace_back(std::type_index(typeid(T)), std::move(made));
    return ref;
  }
  // The bag's T, or nullptr when none was made.
  template <typename T>
  T* find() const {
    for (const auto& [type, value] : values_)
      if (type == std::type_index(typeid(T))) return static_cast<T*>(value.get());
    return nullptr;
  }
  template <typename T>
  void remove() {
    for (auto it = values_.begin(); it != values_.end(); ++it) {
      if (it->first != std::type_index(typeid(T))) continue;
      auto gone = std::move(it->second);
      values_.erase(it);
      gone.reset();
      return;
    }
  }
  bool empty() const { return values_.empty(); }
  // Destroys every value, newest first; a value's destructor may still find the older ones.
  void clear() {
    while (!values_.empty()) {
      auto last = std::move(values_.back().second);
      values_.pop_back();
      last.reset();
    }
  }

 private:
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> values_;
};

}  // namespace eng
