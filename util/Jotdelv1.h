#pragma once
// The maker's utility unit: registry values, repeated characters, the Windows
// directory, upper-casing, and start-up tables.
#include <array>
#include <cstdint>

#include "platform/program.h"
#include "platform/types.h"

extern AnsiString IniFileName;
extern std::array<double, 361> SinTable;
extern std::array<double, 361> CosTable;

// Each opens Key under Root (creating what is missing), acts and closes it again.
AnsiString ReadRegValue(std::uintptr_t Root, AnsiString Key, AnsiString ValueName,
                        AnsiString Default);
void WriteRegValue(std::uintptr_t Root, AnsiString Key, AnsiString ValueName, AnsiString Value);
void DeleteRegValue(std::uintptr_t Root, AnsiString Key, AnsiString ValueName);

AnsiString RepeatChar(std::uint8_t Count, char Ch);
// The Windows directory with a trailing backslash; empty when there is none.
AnsiString GetWinDir();
AnsiString UpperStr(AnsiString S);

namespace Jotdelv1 {
UnitWork Unit();  // start-up: the ini path and the tables; shut-down: the ini path emptied
}
