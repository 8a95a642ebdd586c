#pragma once
// Running the whole program on the headless backend, with helpers to act as the user.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "about/AboutBox.h"
#include "app/Flonk_U.h"
#include "app/VarConst.h"
#include "platform/headless/headless.h"

class ProgramTest : public ::testing::Test {
 protected:
  HeadlessWidgetset& h = (ResetHeadless(), Headless());

  // Runs the program; `steps` are what happens in the message loop, in order.
  int Run(std::vector<std::function<void()>> steps) {
    for (auto& s : steps) h.Script.push_back(std::move(s));
    return RunHeadlessProgram();
  }
  WindowHandle Mascot() const { return h.Find("TF_Flonkie"); }
  WindowHandle About() const { return h.Find("TF_About"); }
  WindowEvents& Events(WindowHandle w) { return *h.Window(w).Events; }
  // A right-click on the character, choosing a menu entry by its caption as shown (or by
  // index: -1 for none).
  void Choose(HeadlessWidgetset::MenuChoice entry) {
    h.MenuChoices.push_back(std::move(entry));
    Events(Mascot()).WsMouseDown(TMouseButton::mbRight, {ssRight}, 100, 100);
    Events(Mascot()).WsMouseUp(TMouseButton::mbRight, {}, 100, 100);
  }
  // Whether a menu as shown has the check mark on the entry of that caption ('&' included);
  // an entry that is not there fails the test.
  static bool CheckedIn(const std::vector<MenuEntry>& menu, const AnsiString& caption) {
    const auto entry = std::find_if(menu.begin(), menu.end(), [&](const MenuEntry& e) {
      return !e.Separator && e.Caption == caption;
    });
    EXPECT_NE(entry, menu.end()) << "no entry " << caption;
    return entry != menu.end() && entry->Checked;
  }
  // One drift tick of the virtual clock: the mascot's timer interval as loaded.
  void Tick() { h.Advance(F_Flonkie->Timer->Interval()); }
  std::size_t CountLog(std::string_view prefix) const {
    return static_cast<std::size_t>(std::count_if(
        h.Log.begin(), h.Log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
  // The run value as stored, or nothing.
  const RegValue* RunValue() const {
    const auto key = h.Registry.find("HKCU\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN");
    if (key == h.Registry.end()) return nullptr;
    const auto v = key->second.find("FLONKIE");
    return v == key->second.end() ? nullptr : &v->second;
  }
  void SetRunValue(std::uint32_t type, const std::string& bytes) {
    h.Registry["HKCU\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN"]["FLONKIE"] =
        RegValue{type, {bytes.begin(), bytes.end()}};
  }
};
