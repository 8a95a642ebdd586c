#pragma once
// The resources that backends without executable resources compile in.
#include <cstdint>
#include <span>
#include <string_view>

struct EmbeddedResource {
  std::string_view Name;
  std::string_view Type;
  std::span<const std::uint8_t> Bytes;
};

std::span<const EmbeddedResource> EmbeddedResources();
