/*
 * Copies bytes out of a stream's backing data while advancing its position, and points a resource
 * stream at the bytes of a named resource.
 */
#include "platform/classes.h"

#include <algorithm>
#include <cstring>

#include "platform/sysutils.h"
#include "platform/widgetset.h"

std::int32_t TStream::Read(void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  // Remaining is zero for a position past the end, so such a read copies nothing and leaves the
  // position alone.
  const std::int64_t n = std::min<std::int64_t>(count, Remaining());
  if (n > 0) std::memcpy(buffer, Bytes().data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return static_cast<std::int32_t>(n);
}

TResourceStream::TResourceStream(const AnsiString& name, const AnsiString& type) {
  const auto bytes = WS().ResourceData(name, type);
  if (!bytes) throw EResNotFound("Resource " + name + " not found");
  bytes_ = *bytes;
}
