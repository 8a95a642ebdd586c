// The class library's controls: setting what is already set, and caption text.
#include <gtest/gtest.h>

#include <functional>

#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/headless/headless.h"
#include "platform/stdctrls.h"

namespace {

TEST(DisplayText, AmpersandMarksTheAccessKeyAndDoubledIsOne) {
  const struct {
    const char* caption;
    const char* shown;
  } cases[] = {
      {"E&xit", "Exit"}, {"Save && Quit", "Save & Quit"},
      {"&&&x", "&x"},    {"a&&&&b", "a&&b"},
      {"end&", "end&"},  {"&", "&"},
      {"", ""},          {"plain", "plain"},
      {"&&", "&"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(DisplayText(c.caption), c.shown);
  }
}

// Every setter given the value it already holds must ask nothing of the window system.
class SameValue : public ::testing::Test {
 protected:
  HeadlessWidgetset& h = (ResetHeadless(), Headless());
  void SetUp() override {
    Application = new TApplication(nullptr);
    form = new TForm(Application);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(100, 200, 300, 150);
    label = new TLabel(form);
    label->SetParent(form);
    label->SetAutoSize(false);
    label->SetBounds(10, 20, 50, 16);
    label->SetCaption("Hello");
    timer = new TTimer(form);
    timer->SetInterval(100);
    timer->SetOnTimer({[this](TObject*) { ++ticks; }, {}});
    form->Show();
    h.Advance(60);  // part way into the timer's interval
    h.Log.clear();
    h.PosCalls.clear();
  }
  void TearDown() override {
    TComponent::Free(Application);
    Application = nullptr;
  }
  TForm* form = nullptr;
  TLabel* label = nullptr;
  TTimer* timer = nullptr;
  int ticks = 0;
};

TEST_F(SameValue, SettersDoNothing) {
  const struct {
    const char* what;
    std::function<void()> set;
  } cases[] = {
      {"form bounds", [&] { form->SetBounds(100, 200, 300, 150); }},
      {"form left", [&] { form->SetLeft(100); }},
      {"form client width", [&] { form->SetClientWidth(300); }},
      {"label bounds", [&] { label->SetBounds(10, 20, 50, 16); }},
      {"label caption", [&] { label->SetCaption("Hello"); }},
      {"label colour", [&] { label->SetColor(label->Color()); }},
      {"label visible", [&] { label->SetVisible(true); }},
      {"timer interval", [&] { timer->SetInterval(100); }},
      {"timer enabled", [&] { timer->SetEnabled(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    EXPECT_EQ(h.Log, std::vector<std::string>{});
    EXPECT_TRUE(h.PosCalls.empty());
  }
}

TEST_F(SameValue, TimerKeepsItsPhase) {
  timer->SetInterval(100);
  h.Advance(40);
  EXPECT_EQ(ticks, 1) << "due at 100 ms from its start, not restarted at 60";
}

}  // namespace
