#pragma once
#include <cstdint>

#include "engine/core/errors.h"
#include "engine/core/lifetime.h"
#include "engine/core/type_bag.h"

namespace eng {

// Everything of one run of the game: its errors, its owners and their releases, and its modules'
// state (the bag). The engine is one; a test of a service alone makes a bare one. While it lives
// it is the current run, the program's one pointer to run state; made while another is current
// it stands in for that one until it goes. Nothing of it outlives it: the next run starts with
// no errors, no owners and an empty bag, and owner ids never repeat across runs.
class RunContext {
 public:
  RunContext();
  virtual ~RunContext();
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // The current run; `get` throws std::logic_error outside one.
  static RunContext* find();
  static RunContext& get();
  // The run with this serial while it lives (the current one or one it stands in for), else nullptr.
  static RunContext* find(uint64_t serial);
  // The run this one stands in for, nullptr for the outermost.
  RunContext* outer() const { return previous_; }

  // Never the same for two runs of the program, never 0.
  uint64_t serial() const { return serial_; }

  Errors errors;
  Lifetimes lifetimes;
  // Modules' own state for this run, made on first use.
  TypeBag locals;

 protected:
  // Set by an engine while every member of it lives (Engine::get).
  bool engine_running_ = false;
  friend class Engine;

 private:
  RunContext* previous_;
  uint64_t serial_;
};

}  // namespace eng
