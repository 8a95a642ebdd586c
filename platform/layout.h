#pragma once
// Stored layouts: a small readable text format, one object per block, properties
// in stored order, handlers and component references named.
//
//   object F_Flonkie: TF_Flonkie
//     Caption = 'Flonkie'
//     BorderIcons = [biSystemMenu, biMinimize]
//     object Timer: TTimer
//       OnTimer = TimeProc
//     end
//   end
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/types.h"

struct LayoutValue {
  enum class Kind { Integer, Ident, String, Set, Strings };
  Kind kind = Kind::Integer;
  std::int64_t Int = 0;
  AnsiString Text;                // Ident or String
  std::vector<AnsiString> Items;  // Set or Strings
  bool operator==(const LayoutValue&) const = default;
};

struct LayoutProperty {
  AnsiString Name;  // may be dotted: Font.Name
  LayoutValue Value;
  int Line = 0;
  bool operator==(const LayoutProperty& o) const { return Name == o.Name && Value == o.Value; }
};

struct LayoutObject {
  AnsiString Name;
  AnsiString ClassName;
  std::vector<LayoutProperty> Properties;
  std::vector<LayoutObject> Children;
  int Line = 0;
  bool operator==(const LayoutObject& o) const {
    return Name == o.Name && ClassName == o.ClassName && Properties == o.Properties &&
           Children == o.Children;
  }
};

// Throws EReadError naming the line for anything malformed.
LayoutObject ParseLayout(std::string_view text);
// What it writes, ParseLayout reads back equal; it throws EWriteError for what it cannot
// (a component without a name, a value that names nothing).
AnsiString WriteLayout(const LayoutObject& object);
