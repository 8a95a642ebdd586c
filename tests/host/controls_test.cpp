// The class library's controls: setting what is already set, and caption text.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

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
  // Ampersands pair up from the left: in "&&&x" the first two give one "&" and the third marks the
  // x. One with nothing after it has nothing to mark and is shown.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(DisplayText(c.caption), c.shown);
  }
}

// A picture from a resource holds no pixels until asked for them: what it reads is the
// picture all the same, and a resource that is no bitmap is refused when it is set.
TEST(Picture, ReadsTheResourcesPixelsWhetherOrNotItHoldsThem) {
  ResetHeadless();
  Application = new TApplication(nullptr);
  auto* image = new TImage(Application);
  image->SetPicture("ABOUT");
  // The expected pixels are decoded straight from the resource's bytes, not taken from the image
  // under test.
  const std::optional<DibImage> expected = DecodeBmp(*WS().ResourceData("ABOUT", "BMP"));
  ASSERT_TRUE(expected);
  const auto at = [&](std::int32_t x, std::int32_t y) {
    return static_cast<TColor>(expected->Pixel(x, y));
  };
  // The RGB literal at 1,1 pins one pixel independently of DecodeBmp, which supplies the other
  // expected colours. Points outside the picture read as clBlack; 160 and 124 are the first column
  // and row past its edges.
  const struct {
    std::int32_t x, y;
    TColor color;
  } cases[] = {{0, 0, at(0, 0)},     {1, 1, RGB(227, 229, 212)}, {159, 123, at(159, 123)},
               {80, 60, at(80, 60)}, {-1, 0, clBlack},           {160, 0, clBlack},
               {0, 124, clBlack}};
  for (const char* when : {"before its pixels are decoded", "once they are"}) {
    SCOPED_TRACE(when);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
      EXPECT_EQ(image->Pixel(c.x, c.y), c.color);
    }
    // Bitmap is first asked for here, after the pixel reads. Calling it any earlier would leave
    // the first round no undecoded picture to read from.
    ASSERT_NE(image->Bitmap(), nullptr);
    EXPECT_EQ(image->Bitmap()->Pixels, expected->Pixels);
    EXPECT_EQ(image->Bitmap()->Width, 160);
  }

  // The bytes start with the right magic but end long before a full header, so the resource is
  // found and it is the decoding that fails.
  Headless().ExtraResources.push_back({"NOTABITMAP", "BMP", {'B', 'M', 0, 0, 0, 0}});
  EXPECT_THROW(image->SetPicture("NOTABITMAP"), EReadError);
  EXPECT_EQ(image->Picture(), "ABOUT") << "the picture it had stays";
  EXPECT_EQ(image->Bitmap()->Pixels, expected->Pixels);
  TComponent::Free(Application);
  // Clearing the global keeps later code from reaching the freed object through it.
  Application = nullptr;
}

// Every setter given the value it already holds must ask nothing of the window system.
class SameValue : public ::testing::Test {
 protected:
  // The comma runs the reset before the reference is bound. As a member initialiser this happens
  // for each test's new fixture object, ahead of SetUp.
  HeadlessWidgetset& h = (ResetHeadless(), Headless());
  void SetUp() override {
    Application = new TApplication(nullptr);
    form = new TForm(Application);
    // Without a border the client area is as wide as the form, which is why the table can give 300
    // as the client width too.
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(100, 200, 300, 150);
    label = new TLabel(form);
    label->SetParent(form);
    // With auto-size on, the caption could change the label's size, and the bounds in the table
    // would no longer be those it holds.
    label->SetAutoSize(false);
    label->SetBounds(10, 20, 50, 16);
    label->SetCaption("Hello");
    timer = new TTimer(form);
    timer->SetInterval(100);
    timer->SetOnTimer({[this](TObject*) { ++ticks; }, {}});
    form->Show();
    h.Advance(60);  // part way into the timer's interval
    // Clearing comes last, so that creating and showing the form does not count as traffic caused
    // by a setter.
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
  // The literals repeat what SetUp assigned; change one there and the setter here is given a new
  // value, so the case no longer tests what it says.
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
  // The records are not cleared between cases, so one setter that does log makes the cases after
  // it fail as well; the first trace names the culprit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    EXPECT_EQ(h.Log, std::vector<std::string>{});
    EXPECT_TRUE(h.PosCalls.empty());
  }
}

TEST_F(SameValue, TimerKeepsItsPhase) {
  timer->SetInterval(100);
  // 60 ms have passed in SetUp, so 40 more reach 100. A restarted timer would be due only at 160,
  // leaving ticks at 0.
  h.Advance(40);
  EXPECT_EQ(ticks, 1) << "due at 100 ms from its start, not restarted at 60";
}

}  // namespace
