#pragma once
// Byte streams: the resource stream the region loader reads from, and a memory stream.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/types.h"

// A list of text lines.
class TStrings {
 public:
  std::vector<AnsiString> Lines;
  std::size_t Count() const { return Lines.size(); }
};

class TStream {
 public:
  virtual ~TStream() = default;
  // Copies at most the bytes that remain; returns how many it copied.
  std::int32_t Read(void* buffer, std::int32_t count);
  std::int64_t Position() const { return position_; }
  void SetPosition(std::int64_t p) { position_ = p < 0 ? 0 : p; }
  std::int64_t Size() const { return static_cast<std::int64_t>(Bytes().size()); }
  std::int64_t Remaining() const { return Size() > position_ ? Size() - position_ : 0; }

 protected:
  virtual std::span<const std::uint8_t> Bytes() const = 0;

 private:
  std::int64_t position_ = 0;
};

class TMemoryStream : public TStream {
 public:
  explicit TMemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

 protected:
  std::span<const std::uint8_t> Bytes() const override { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A read-only stream over one of the program's own resources; names and types
// compare without regard to case. Raises EResNotFound when there is none.
class TResourceStream : public TStream {
 public:
  TResourceStream(const AnsiString& name, const AnsiString& type);

 protected:
  std::span<const std::uint8_t> Bytes() const override { return bytes_; }

 private:
  std::span<const std::uint8_t> bytes_;
};
