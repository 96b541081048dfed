#pragma once
// State that belongs to one run of the game: each type has at most one value, made on first use
// and destroyed with the run, newest first, so nothing carries over into the next run.
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

namespace eng {

class RunLocals {
 public:
  RunLocals() = default;
  RunLocals(const RunLocals&) = delete;
  RunLocals& operator=(const RunLocals&) = delete;
  ~RunLocals() { clear(); }

  // The run's T, made on first use.
  template <typename T>
  T& get() {
    if (T* found = find<T>()) return *found;
    auto made = std::make_shared<T>();
    T& ref = *made;
    values_.emplace_back(std::type_index(typeid(T)), std::move(made));
    return ref;
  }
  // The run's T, or nullptr when none was made.
  template <typename T>
  T* find() const {
    for (const auto& [type, value] : values_)
      if (type == std::type_index(typeid(T))) return static_cast<T*>(value.get());
    return nullptr;
  }
  // Destroys every value, newest first.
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
