// The hover link label: the hover test, its colours by polling while its form is shown,
// and its click.
#include <gtest/gtest.h>

#include "components/C_ActLab.h"
#include "platform/forms.h"
#include "platform/headless/headless.h"

namespace {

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
  HeadlessWidgetset& h = (ResetHeadless(), Headless());
  void SetUp() override {
    Application = new TApplication(nullptr);
    form = new TForm(Application);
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
    form->Show();
  }
  void TearDown() override {
    TComponent::Free(Application);
    Application = nullptr;
  }
  void CursorAt(std::int32_t x, std::int32_t y) {  // label client coordinates
    h.Cursor = {100 + 10 + x, 200 + 20 + y};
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
  for (const auto& c : cases) {
    CursorAt(c.at.X, c.at.Y);
    EXPECT_EQ(label->Font().Color, c.font);
    EXPECT_EQ(label->Color(), c.back);
  }
}

TEST_F(ActiveLabel, UnchangedColoursRepaintNothing) {
  CursorAt(5, 5);
  EXPECT_EQ(label->Font().Color, clBlue);
  h.Log.clear();
  CursorAt(6, 6);
  EXPECT_TRUE(h.Log.empty()) << "same colours: no repaint";
  CursorAt(-5, -5);
  EXPECT_EQ(h.Log, (std::vector<std::string>{"Invalidate " + std::to_string(form->Handle())}));
}

// Nothing on a hidden form can be seen to change: no poll, no timer to wake the loop.
// Shown again, the form has the colours of the moment at once, then every 100 ms.
TEST_F(ActiveLabel, OnlyAShownFormPolls) {
  CursorAt(5, 5);
  form->Hide();
  EXPECT_EQ(h.RunningTimers(), 0u);
  const std::size_t queries = h.CursorQueries;
  CursorAt(-5, -5);
  h.Advance(1000);
  EXPECT_EQ(h.CursorQueries, queries) << "hidden: no poll";
  EXPECT_EQ(label->Font().Color, clBlue) << "and no colour changed unseen";
  form->Show();
  EXPECT_EQ(h.CursorQueries, queries + 1);
  EXPECT_EQ(label->Font().Color, clWindowText) << "right as the form comes up";
  h.Advance(100);
  EXPECT_EQ(h.CursorQueries, queries + 2);
}

TEST_F(ActiveLabel, HiddenLabelStillSwitches) {
  form->Show();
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
  EXPECT_EQ(Headless().RunningTimers(), 0u) << "on no form it does not poll";
  auto* form = new TForm(Application);
  label->SetParent(form);
  form->Show();
  EXPECT_EQ(Headless().RunningTimers(), 1u) << "on a shown form it does";
  TComponent::Free(Application);
  Application = nullptr;
  EXPECT_EQ(Headless().RunningTimers(), 0u) << "and stops with the label";
}

}  // namespace
