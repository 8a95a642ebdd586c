// The hover link label: the hover test, its colours by polling, and its click.
#include <gtest/gtest.h>

#include "components/C_ActLab.h"
#include "platform/forms.h"
#include "platform/headless/headless.h"

namespace {

// For a size of 54 x 16 the point (54, 16) still counts as over, so the hover area is one pixel
// wider and higher than the label: 55 x 17 points.
TEST(HoverTest, EdgesAreInclusive) {
  const struct {
    TPoint p;
    bool over;
  } cases[] = {
      {{0, 0}, true},   {{54, 16}, true}, {{55, 16}, false}, {{54, 17}, false},
      {{-1, 5}, false}, {{5, -1}, false}, {{27, 8}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.p.X) + "," + std::to_string(c.p.Y));
    EXPECT_EQ(CursorOver(c.p, 54, 16), c.over);
  }
}

class ActiveLabel : public ::testing::Test {
 protected:
  // A member initialiser runs before SetUp, so the backend is already reset when the application,
  // form and label are created on it.
  HeadlessWidgetset& h = (ResetHeadless(), Headless());
  void SetUp() override {
    Application = new TApplication(nullptr);
    form = new TForm(Application);
    // Without a border the client area starts at the form's own corner, which is what lets
    // CursorAt add up plain offsets.
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(100, 200, 300, 100);
    label = new TJotActiveLabel(form);
    label->SetParent(form);
    label->SetAutoSize(false);
    label->SetBounds(10, 20, 54, 16);
    label->SetActiveColor(clBlue);
    label->SetNotActiveColor(clWindowText);
    label->SetActiveBKColor(clBlack);
    label->SetNotActiveBKColor(clBtnFace);
  }
  void TearDown() override {
    // The application owns the form and the form owns the label, so this one call frees all three
    // and stops the label's poll.
    TComponent::Free(Application);
    Application = nullptr;
  }
  void CursorAt(std::int32_t x, std::int32_t y) {  // label client coordinates
    // Label point (54, 16) becomes screen point (164, 236). The numbers repeat the bounds given in
    // SetUp and must change with them.
    h.Cursor = {100 + 10 + x, 200 + 20 + y};
    // One poll interval, so exactly one tick sees the new position before the caller checks.
    h.Advance(100);
  }
  TForm* form = nullptr;
  TJotActiveLabel* label = nullptr;
};

TEST_F(ActiveLabel, PollingSwitchesColoursAtTheEdges) {
  const struct {
    TPoint at;
    TColor font, back;
  } cases[] = {
      {{54, 16}, clBlue, clBlack},
      {{-1, 3}, clWindowText, clBtnFace},
      {{3, 17}, clWindowText, clBtnFace},
      {{0, 0}, clBlue, clBlack},
  };
  // The rows share one label and run in order: on, off, still off, on again. Each change of state
  // therefore starts from the colours the row before left behind.
  for (const auto& c : cases) {
    CursorAt(c.at.X, c.at.Y);
    EXPECT_EQ(label->Font().Color, c.font);
    EXPECT_EQ(label->Color(), c.back);
  }
}

TEST_F(ActiveLabel, HiddenFormStillSwitchesAndUnchangedColoursRepaintNothing) {
  EXPECT_FALSE(form->Visible());
  CursorAt(5, 5);
  EXPECT_EQ(label->Font().Color, clBlue);
  // Asking for the handle creates the window, without which a repaint would have nothing to
  // invalidate; clearing the log afterwards drops the lines from creating it.
  form->Handle();
  h.Log.clear();
  CursorAt(6, 6);
  EXPECT_TRUE(h.Log.empty()) << "same colours: no repaint";
  CursorAt(-5, -5);
  // Font and background both change on leaving, yet the log holds a single invalidation, and it
  // names the form's window because the label has none of its own.
  EXPECT_EQ(h.Log, (std::vector<std::string>{"Invalidate " + std::to_string(form->Handle())}));
}

// The poll goes on whatever becomes of the form: showing it asks nothing by itself, and
// hiding it again stops nothing.
TEST_F(ActiveLabel, ShowingOrHidingTheFormNeitherStopsNorHastensThePoll) {
  CursorAt(5, 5);
  // The screen's corner lies well outside the label, whose own corner is at (110, 220). The clock
  // is not advanced here, so the label cannot have noticed yet.
  h.Cursor = {0, 0};
  form->Show();
  EXPECT_EQ(label->Font().Color, clBlue) << "until the next tick";
  h.Advance(100);
  EXPECT_EQ(label->Font().Color, clWindowText);
  form->Hide();
  CursorAt(5, 5);
  EXPECT_EQ(label->Font().Color, clBlue) << "hidden again, it still polls";
  EXPECT_EQ(h.RunningTimers(), 1u);
}

TEST_F(ActiveLabel, HiddenLabelStillSwitches) {
  form->Show();
  // The poll tests only the cursor's place against the label's size, so a label that is not drawn
  // keeps switching and has the right colours when it is shown again.
  label->SetVisible(false);
  CursorAt(5, 5);
  EXPECT_EQ(label->Font().Color, clBlue);
  EXPECT_EQ(label->Color(), clBlack);
  CursorAt(-5, 5);
  EXPECT_EQ(label->Font().Color, clWindowText);
  EXPECT_EQ(label->Color(), clBtnFace);
}

TEST_F(ActiveLabel, NewColourShowsAtTheNextTick) {
  CursorAt(5, 5);
  label->SetActiveColor(RGB(1, 2, 3));
  EXPECT_EQ(label->Font().Color, clBlue) << "writing it repaints nothing by itself";
  h.Advance(100);
  EXPECT_EQ(label->Font().Color, RGB(1, 2, 3));
}

TEST_F(ActiveLabel, ClickHandsTheCommandToTheShellExactly) {
  label->Click();
  EXPECT_TRUE(h.Opened.empty()) << "no command, no call";
  label->SetCmdExec("https://example.org/x");
  label->Click();
  // Through the shell's default open, which refuses any other arguments.
  EXPECT_EQ(h.Opened, std::vector<AnsiString>{"https://example.org/x"});
}

TEST_F(ActiveLabel, AssignedOnClickReplacesTheLink) {
  label->SetCmdExec("x");
  int clicks = 0;
  // The handler takes the place of the built-in click action instead of running before it, so the
  // command set above is never opened.
  label->OnClick = {[&](TObject*) { ++clicks; }, "Mine"};
  label->Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(h.Opened.empty());
}

TEST(ActiveLabelDefaults, CodeBuiltLabelKeepsItsFontColourAndBlackBackgrounds) {
  ResetHeadless();
  Application = new TApplication(nullptr);
  auto* label = new TJotActiveLabel(Application);
  EXPECT_EQ(label->ActiveColor(), label->Font().Color);
  EXPECT_EQ(label->NotActiveColor(), label->Font().Color);
  EXPECT_EQ(label->ActiveBKColor(), clBlack);
  EXPECT_EQ(label->NotActiveBKColor(), clBlack);
  EXPECT_EQ(Headless().RunningTimers(), 1u) << "its poll runs from construction on";
  TComponent::Free(Application);
  Application = nullptr;
  EXPECT_EQ(Headless().RunningTimers(), 0u) << "and stops with the label";
}

// Until its first tick, one interval after construction, a label shows the colours it was
// built with, even with the cursor over it.
TEST(ActiveLabelDefaults, FirstPollComesOneIntervalAfterConstruction) {
  ResetHeadless();
  HeadlessWidgetset& h = Headless();
  Application = new TApplication(nullptr);
  auto* form = new TForm(Application);
  form->SetBorderStyle(TFormBorderStyle::bsNone);
  form->SetBounds(100, 200, 300, 100);
  form->Show();
  // With the form at (100, 200) and the label at its corner, this is label point (5, 5), inside
  // from the start.
  h.Cursor = {105, 205};
  auto* label = new TJotActiveLabel(form);
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 54, 16);
  const TColor built = label->Font().Color;
  label->SetActiveColor(clBlue);
  label->SetParent(form);  // onto a shown form, under the cursor
  // 99 and then 1 make up one interval of 100, pinning the first tick to its exact moment: neither
  // parenting nor the cursor's presence brings it forward.
  h.Advance(99);
  EXPECT_EQ(label->Font().Color, built);
  h.Advance(1);
  EXPECT_EQ(label->Font().Color, clBlue);
  TComponent::Free(Application);
  Application = nullptr;
}

}  // namespace
