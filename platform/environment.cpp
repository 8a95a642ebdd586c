/*
 * Hands back getenv's own pointer, which callers must not free or modify.
 */
#include "platform/environment.h"

#include <cstdlib>

const char* EnvironmentValue(const char* name) { return std::getenv(name); }
