#pragma once
// The resources that backends without executable resources compile in.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/sysutils.h"

struct EmbeddedResource {
  std::string_view Name;
  std::string_view Type;
  std::span<const std::uint8_t> Bytes;
};

std::span<const EmbeddedResource> EmbeddedResources();

// The bytes of the resource of that name and type, letter case aside, as Windows finds
// its executable's.
inline std::optional<std::span<const std::uint8_t>> FindEmbeddedResource(std::string_view name,
                                                                         std::string_view type) {
  for (const EmbeddedResource& r : EmbeddedResources())
    if (SameText(r.Name, name) && SameText(r.Type, type)) return r.Bytes;
  return std::nullopt;
}
