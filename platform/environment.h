#pragma once
// The one place the program reads its environment. Every name asked for here is listed in
// the README ("What it reads from the environment"), and a test holds the two together.

// The variable's value, or nullptr when it is not set.
const char* EnvironmentValue(const char* name);
