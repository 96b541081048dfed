#pragma once
// Finding an object on the screen by the name a dump shows for it, as a test reading the screen
// would; the game itself holds its objects by type.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene/node.h"

namespace tavimo::testing {

// The one node named `name` in the tree under `root`, nullptr for none or one of another type.
// Two of one name fail the test: the name would not tell them apart.
template <typename T = eng::Node>
std::shared_ptr<T> named(eng::Node& root, const std::string& name) {
  eng::NodePtr found;
  eng::visit(root, [&](eng::Node& n) {
    if (n.name != name) return;
    if (found) ADD_FAILURE() << "two objects named " << name;
    found = n.ptr();
  });
  return std::dynamic_pointer_cast<T>(found);
}

}  // namespace tavimo::testing
