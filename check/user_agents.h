#pragma once

#include <string>

// Identification strings of real desktop Chrome browsers, one taken at random
// for each check request.
namespace user_agents {

const std::string& random();
int count();
const std::string& at(int index);

} // namespace user_agents
