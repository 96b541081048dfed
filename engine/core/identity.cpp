/*
 * Holds the names in a function-local static, built on first use and default-constructed until
 * set_identity assigns it.
 */
#include "engine/core/identity.h"

namespace eng {

namespace {

Identity& current() {
  static Identity id;
  return id;
}

}  // namespace

const Identity& identity() { return current(); }

void set_identity(const Identity& id) { current() = id; }

std::string log_prefix() { return current().program.empty() ? "" : current().program + ": "; }

}  // namespace eng
