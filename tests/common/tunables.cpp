// Prints what the black boxes and the benchmarks must agree with the program on, as the
// program itself has it, run on the in-memory backend built by the same compiler:
//   speed MIN MAX       the drift's step range in pixels per tick
//   tick MS             the drift timer's interval as loaded
//   seed SPEED N        a FLONKIE_TEST_SEED that starts the program at that speed
//   item NAME CAPTION   the menu's entries as it shows them, in order ('-' a rule)
//   picture W H         the mascot's picture as loaded, in the program's pixels
#include <cstdio>
#include <utility>
#include <vector>

#include "app/Flonk_U.h"
#include "app/VarConst.h"
#include "platform/environment.h"
#include "platform/headless/headless.h"

namespace {

struct Seen {
  int speed = 0;
  std::uint32_t tick = 0;
  TSize picture;
  std::vector<std::pair<AnsiString, AnsiString>> menu;  // name, caption
};

// One start of the program on a clock that gives `seed`, with one right-click.
Seen Start(std::uint64_t seed) {
  ResetHeadless();
  HeadlessWidgetset& h = Headless();
  h.Seed = seed;
  Seen seen;
  std::vector<AnsiString> names;
  h.Script.push_back([&] {
    seen.speed = Speed;
    seen.tick = F_Flonkie->Timer->Interval();
    if (const DibImage* picture = F_Flonkie->Img->Bitmap())
      seen.picture = {picture->Width, picture->Height};
    for (const TMenuItem* item : F_Flonkie->PopM1->Items()->Items()) names.push_back(item->Name());
    h.MenuChoices.push_back(-1);
    WindowEvents& w = *h.Window(h.Find("TF_Flonkie")).Events;
    w.WsMouseDown(TMouseButton::mbRight, {ssRight}, 5, 5);
    w.WsMouseUp(TMouseButton::mbRight, {}, 5, 5);
  });
  RunHeadlessProgram();
  if (h.Menus.size() == 1 && h.Menus[0].size() == names.size())
    for (std::size_t i = 0; i < names.size(); ++i)
      seen.menu.push_back({names[i], h.Menus[0][i].Caption});
  return seen;
}

}  // namespace

int main() {
  if (EnvironmentValue("FLONKIE_TEST_SEED")) {
    std::fputs("tunables: FLONKIE_TEST_SEED is set; it would stand in for every seed tried\n",
               stderr);
    return 2;
  }
  const Seen first = Start(1);
  if (first.menu.empty()) {
    std::fputs("tunables: the right-click showed no menu of the mascot's items\n", stderr);
    return 1;
  }
  if (first.picture.cx <= 0 || first.picture.cy <= 0) {
    std::fputs("tunables: the mascot loaded no picture\n", stderr);
    return 1;
  }
  std::printf("speed %d %d\ntick %u\npicture %d %d\n", MinSpeed, MaxSpeed, first.tick,
              first.picture.cx, first.picture.cy);
  for (int speed = MinSpeed; speed <= MaxSpeed; ++speed) {
    std::uint64_t seed = 1;
    while (seed <= 10000 && Start(seed).speed != speed) ++seed;
    if (seed > 10000) {
      std::fprintf(stderr, "tunables: no seed up to 10000 starts at speed %d\n", speed);
      return 1;
    }
    std::printf("seed %d %llu\n", speed, static_cast<unsigned long long>(seed));
  }
  for (const auto& [name, caption] : first.menu)
    std::printf("item %s %s\n", name.c_str(), caption.c_str());
  return 0;
}
