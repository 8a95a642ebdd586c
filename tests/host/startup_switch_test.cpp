// "Load with Windows" against the system's own switch for the Run entry, through the whole
// program.
#include <optional>

#include "app/startup_switch.h"
#include "tests/host/program.h"

namespace {

constexpr std::uint32_t REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4;
const AnsiString kSwitchKey =
    "HKCU\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\EXPLORER\\STARTUPAPPROVED\\RUN";

// As Task Manager writes it: a flag word, then the time it was turned off (zero when on).
RegValue Switch(std::uint8_t flag) {
  RegValue v{REG_BINARY, std::vector<std::uint8_t>(12, 0)};
  v.Data[0] = flag;
  if (flag & 1) v.Data[4] = 0x5a;
  return v;
}

TEST(StartupSwitch, SwitchesOffTable) {
  const struct {
    const char* what;
    std::optional<RegValue> value;
    bool off;
  } cases[] = {
      {"no value", std::nullopt, false},
      {"on, as Task Manager writes it", Switch(2), false},
      {"off, as Task Manager writes it", Switch(3), true},
      {"off, with another odd flag", Switch(7), true},
      {"on, with another even flag", Switch(6), false},
      {"off, and longer", RegValue{REG_BINARY, {3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, true},
      {"short", RegValue{REG_BINARY, {3, 0, 0, 0}}, false},
      {"empty", RegValue{REG_BINARY, {}}, false},
      {"a number", RegValue{REG_DWORD, {3, 0, 0, 0}}, false},
      {"a string", RegValue{REG_SZ, {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SwitchesOff(c.value), c.off);
  }
}

using StartupSwitchProgram = ProgramTest;

// From each state of the switch, with the Run value ours or not there: the check mark shown,
// then a click and another, and both values after each.
TEST_F(StartupSwitchProgram, TickAndUntickFromEachState) {
  const struct {
    const char* what;
    std::optional<RegValue> stored;
  } switches[] = {
      {"no switch value", std::nullopt},
      {"switched on", Switch(2)},
      {"switched off", Switch(3)},
      {"short", RegValue{REG_BINARY, {3}}},
      {"of another type", RegValue{REG_DWORD, {3, 0, 0, 0}}},
  };
  for (const auto& s : switches) {
    const bool off = SwitchesOff(s.stored);
    for (const bool ours : {true, false}) {
      SCOPED_TRACE(std::string(s.what) + (ours ? ", the Run value ours" : ", no Run value"));
      ResetHeadless();
      if (ours) SetRunValue(REG_SZ, h.ExePath + std::string(2, '\0'));
      if (s.stored) h.Registry[kSwitchKey]["FLONKIE"] = *s.stored;
      const auto switchNow = [&]() -> std::optional<RegValue> {
        const auto key = h.Registry.find(kSwitchKey);
        if (key == h.Registry.end() || !key->second.count("FLONKIE")) return std::nullopt;
        return key->second.at("FLONKIE");
      };
      bool checkedAtStart = false, checkedAfterFirst = false, checkedAfterSecond = false;
      std::optional<RegValue> runAfterFirst, switchAfterFirst, runAfterSecond, switchAfterSecond;
      Run({[&] {
        checkedAtStart = F_Flonkie->m_lww->Checked();
        Choose("Load with Windows");
        checkedAfterFirst = F_Flonkie->m_lww->Checked();
        runAfterFirst = RunValue() ? std::optional(*RunValue()) : std::nullopt;
        switchAfterFirst = switchNow();
        Choose("Load with Windows");
        checkedAfterSecond = F_Flonkie->m_lww->Checked();
        runAfterSecond = RunValue() ? std::optional(*RunValue()) : std::nullopt;
        switchAfterSecond = switchNow();
      }});
      EXPECT_TRUE(h.Boxes.empty());
      const bool starts = ours && !off;
      EXPECT_EQ(checkedAtStart, starts) << "ticked only when it starts at log-in";
      ASSERT_EQ(h.Menus.size(), 2u);
      EXPECT_EQ(CheckedIn(h.Menus[0], "Load with Windows"), starts) << "the menu shows it";
      EXPECT_EQ(CheckedIn(h.Menus[1], "Load with Windows"), !starts);
      EXPECT_EQ(checkedAfterFirst, !starts);
      EXPECT_EQ(checkedAfterSecond, starts);
      const AnsiString path = RunValueFor(h.ExePath);
      const RegValue written{REG_SZ, {path.begin(), path.end()}};
      const auto withNuls = [](RegValue v) {
        v.Data.insert(v.Data.end(), 2, 0);
        return v;
      };
      if (starts) {
        // Untick: the Run value goes, the switch stays as it was; tick again writes it.
        EXPECT_EQ(runAfterFirst, std::nullopt);
        EXPECT_EQ(switchAfterFirst, s.stored);
        EXPECT_EQ(runAfterSecond, withNuls(written));
        EXPECT_EQ(switchAfterSecond, s.stored);
      } else {
        // Tick: the Run value written and a mark that turns it off cleared; untick removes the
        // Run value only.
        EXPECT_EQ(runAfterFirst, withNuls(written));
        EXPECT_EQ(switchAfterFirst, off ? std::nullopt : s.stored);
        EXPECT_EQ(runAfterSecond, std::nullopt);
        EXPECT_EQ(switchAfterSecond, off ? std::nullopt : s.stored);
      }
    }
  }
}

TEST_F(StartupSwitchProgram, AMarkThatWillNotGoLeavesTheItemUnticked) {
  h.Registry[kSwitchKey]["FLONKIE"] = Switch(3);
  h.FailRegDeletes = true;
  bool checked = true;
  Run({[&] {
    Choose("Load with Windows");
    checked = F_Flonkie->m_lww->Checked();
  }});
  EXPECT_FALSE(checked) << "it would still not start at log-in";
  ASSERT_EQ(h.Boxes.size(), 1u);
  EXPECT_EQ(h.Boxes[0].Text, "Failed to delete value 'Flonkie'");
  EXPECT_EQ(h.Registry[kSwitchKey]["FLONKIE"], Switch(3));
}

}  // namespace
