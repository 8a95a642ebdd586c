#pragma once
// Errors, text routines and the pseudo-random generator of the class library.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/types.h"

// The platform's exceptions: everything the program raises or catches derives from it.
class Exception {
 public:
  explicit Exception(AnsiString message) : Message(std::move(message)) {}
  virtual ~Exception() = default;
  AnsiString Message;
};
class EResNotFound : public Exception {
  using Exception::Exception;
};
class EReadError : public Exception {
  using Exception::Exception;
};
class EWriteError : public Exception {
  using Exception::Exception;
};
class EInvalidOperation : public Exception {
  using Exception::Exception;
};

// ASCII-only upper-casing: bytes a..z become A..Z, every other byte stays.
AnsiString UpperCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);  // ASCII letters ignore case

// The low 32 bits as a signed number: screen arithmetic wraps as the window system's does.
constexpr std::int32_t Wrap32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// ParamStr(0) is the executable's full path; the program takes no other arguments.
AnsiString ParamStr(int index);

// Seeds from the clock, or from FLONKIE_TEST_SEED where a test set it; the only seeding the
// program does. Equal seeds give equal draws.
void Randomize();
// A seed as FLONKIE_TEST_SEED gives it: decimal digits only, within 64 bits.
std::optional<std::uint64_t> ParseSeed(std::string_view text);
// A uniform integer in 0 .. range - 1 for a positive range, else 0.
std::int32_t Random(std::int32_t range);
