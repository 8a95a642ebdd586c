// Showing the mate's frames: what each mode asks of the window system, the previous
// frame's control, the index bound, outlines and pictures, and the form's drawn picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "components/C_AMate.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/headless/headless.h"

namespace {

// Appends the low 32 bits of v, lowest byte first. The cast wraps, so a negative value comes out
// in two's complement: 64 gives 40 00 00 00 and -1 gives four bytes FF.
void Put32(std::vector<std::uint8_t>& b, std::int64_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// A region block holding `rects`, as a "REGION" resource stores it.
std::vector<std::uint8_t> Block(const std::vector<TRect>& rects) {
  std::vector<std::uint8_t> b;
  // The length counts what follows it, not itself. Two rectangles give 32 + 2 * 16 = 64, and the
  // whole block is 68 bytes long.
  Put32(b, 32 + 16 * static_cast<std::int64_t>(rects.size()));
  // The 32-byte header: its own size, the type 1, the number of rectangles, their size in bytes,
  // and the bounds. The bounds can stay zero because the tests compare only the rectangles.
  for (std::int64_t v :
       {32, 1, static_cast<int>(rects.size()), 16 * static_cast<int>(rects.size()), 0, 0, 0, 0})
    Put32(b, v);
  for (const TRect& r : rects)
    for (std::int32_t v : {r.Left, r.Top, r.Right, r.Bottom}) Put32(b, v);
  return b;
}

DibImage Picture(std::int32_t w, std::int32_t hgt, std::uint32_t colour) {
  // The product is formed in 32 bits before the cast, which is enough for the few pixels used
  // here.
  return {w, hgt, std::vector<std::uint32_t>(static_cast<std::size_t>(w * hgt), colour)};
}

// The two outlines differ in number of rectangles as well as in place, so both the byte count in
// the log and the window's region tell which one was loaded.
const std::vector<TRect> kOutlineA{{0, 0, 10, 5}, {2, 5, 8, 9}};
const std::vector<TRect> kOutlineB{{1, 1, 3, 3}};

class Frames : public ::testing::Test {
 protected:
  // Reset once for each test, before SetUp. Renew does not come back here, so whatever the backend
  // collects carries over from one table row to the next unless it is cleared by hand.
  HeadlessWidgetset& h = (ResetHeadless(), Headless());
  void SetUp() override {
    Application = new TApplication(nullptr);
    mate = new TJOTAnimMate(Application);
    // Renew runs SetUp again on the same backend. The check keeps the two resources from being
    // added a second time.
    if (h.ExtraResources.empty()) {
      h.ExtraResources.push_back({"OUTLINE_A", "REGION", Block(kOutlineA)});
      h.ExtraResources.push_back({"OUTLINE_B", "REGION", Block(kOutlineB)});
    }
  }
  void TearDown() override {
    TComponent::Free(Application);
    Application = nullptr;
  }
  // A fresh start for the next case of a table.
  void Renew() {
    // Both calls are virtual, so a derived fixture rebuilds its own forms and tables too. Pointers
    // taken before Renew are dead afterwards and must be fetched again from the members. Beeps are
    // not cleared here.
    TearDown();
    SetUp();
    h.Log.clear();
    h.Boxes.clear();
  }

  TForm* Form(TRect bounds, bool visible = false) {
    auto* f = new TForm(Application);
    f->SetBorderStyle(TFormBorderStyle::bsNone);
    f->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    // Creating the window now means that later moves reach the window system and show up in the
    // log; a form without a window would change its bounds silently.
    f->Handle();
    if (visible) f->Show();
    return f;
  }
  TControl* Control(std::int32_t w, std::int32_t hgt) {
    auto* c = new TControl(Application);
    c->SetBounds(0, 0, w, hgt);
    return c;
  }
  // The log lines about windows, regions and boxes, less those for the application window.
  std::vector<std::string> Calls() const {
    const std::string app = std::to_string(Application->Handle());
    std::vector<std::string> out;
    for (const std::string& l : h.Log) {
      const std::size_t space = l.find(' ');
      const std::string call = l.substr(0, space);
      // The second word of the line, normally the window's handle. When no second space follows,
      // find returns npos and the huge count is cut off by substr at the end of the line.
      const std::string first = l.substr(space + 1, l.find(' ', space + 1) - space - 1);
      const bool kept = call == "PlaceWindow" || call == "ExtCreateRegion" ||
                        call == "SetWindowRgn" || call == "ShowWindow" || call == "MessageBox";
      if (kept && first != app) out.push_back(l);
    }
    return out;
  }
  static std::string Pos(const TForm* f, TRect r) {
    // Handle() is not const, since it may have to create the window, hence the cast.
    return "PlaceWindow " + std::to_string(const_cast<TForm*>(f)->Handle()) + " " +
           Describe(Placement{TPoint{r.Left, r.Top}, TSize{r.Width(), r.Height()}});
  }
  static std::string Show(TForm* f, ShowCommand cmd) {
    return "ShowWindow " + std::to_string(f->Handle()) + " " + Describe(cmd);
  }
  std::string Rgn(TForm* f) const {
    // A region handed to the form's window; the region's handle follows.
    return "SetWindowRgn " + std::to_string(f->Handle()) + " ";
  }
  std::optional<std::vector<TRect>> Outline(TForm* f) {
    const HeadlessWindow& w = h.Window(f->Handle());
    // Both a window never given a region and one whose region was taken away end up as nullopt. A
    // test that must tell them apart has to look at RegionSet as well.
    if (!w.RegionSet || !w.Region) return std::nullopt;
    return w.Region->Rects;
  }
  static bool Same(const DibImage* a, const DibImage& b) {
    return a && a->Width == b.Width && a->Height == b.Height && a->Pixels == b.Pixels;
  }

  TJOTAnimMate* mate = nullptr;
};

// Mode 0: frame 1 names control 4, whose entry names the outline.
class FormMode : public Frames {
 protected:
  // The entries hold decoys. Entry 1 names OUTLINE_B, control 1 is 20 x 20 and picture 1 is a
  // single pixel, so taking the frame's own index for the control, outline or picture gives a
  // visibly different result.
  void SetUp() override {
    Frames::SetUp();
    form = Form({0, 0, 10, 10});
    mate->MateForm = form;
    mate->FrameControls[1] = Control(20, 20);
    mate->FrameControls[4] = Control(60, 40);
    mate->Frames[1] = {4, 7, "OUTLINE_B"};
    mate->Frames[4] = {0, 1, "OUTLINE_A"};
    mate->FrameGraphics[1] = &pictureOne;
    mate->FrameGraphics[7] = &pictureSeven;
    mate->SetFrameCount(5);
    h.Log.clear();
  }
  TForm* form = nullptr;
  // The mate's table holds plain pointers to these pictures. As members of the fixture they
  // outlive the mate, which TearDown frees, and they survive Renew.
  DibImage pictureOne = Picture(1, 1, 0x111111);
  DibImage pictureSeven = Picture(3, 2, 0x777777);
};

TEST_F(FormMode, SizesMovesOutlinesDrawsAndShowsTheForm) {
  mate->ShowFrame(100, 50, 1);
  const std::vector<std::string> calls = Calls();
  // Size and place are set one property at a time, so the 10 x 10 form reaches 60 x 40 at (100,
  // 50) in four placements. Creating the region, setting it and showing the form make seven calls.
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0], Pos(form, {0, 0, 60, 10})) << "width";
  EXPECT_EQ(calls[1], Pos(form, {0, 0, 60, 40})) << "height";
  EXPECT_EQ(calls[2], Pos(form, {100, 0, 160, 40})) << "left";
  EXPECT_EQ(calls[3], Pos(form, {100, 50, 160, 90})) << "top";
  EXPECT_EQ(calls[4], "ExtCreateRegion " + std::to_string(32 + 16 * kOutlineA.size()));
  // Only the beginning can be compared, as the handle of the new region is not known to the test;
  // the final 1 is checked separately.
  EXPECT_EQ(calls[5].rfind(Rgn(form), 0), 0u) << calls[5];
  EXPECT_EQ(calls[5].back(), '1') << "redrawn";
  EXPECT_EQ(calls[6], Show(form, ShowCommand::Show));
  EXPECT_EQ(Outline(form), kOutlineA) << "the outline of entry 4, the control's, not entry 1's";
  EXPECT_TRUE(Same(form->Canvas()->Picture(), pictureSeven));
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(mate->Visible());
  EXPECT_TRUE(mate->RegionApplied);
  EXPECT_EQ(mate->CurrentFrame, 1);
  EXPECT_EQ(mate->X(), 0) << "ShowFrame's place is not stored";
  EXPECT_EQ(mate->Y(), 0);
  EXPECT_TRUE(h.Boxes.empty());
  EXPECT_TRUE(h.Regions.empty()) << "the window owns the region";

  const std::vector<DrawOp> ops = h.Paint(form->Handle());
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].Kind, "fill");
  EXPECT_EQ(ops[1].Kind, "bitmap");
  EXPECT_EQ(ops[1].Rect.Left, 0);
  EXPECT_EQ(ops[1].Rect.Top, 0);
}

TEST_F(FormMode, FormWithoutAWindowGetsOneForItsOutline) {
  auto* fresh = new TForm(Application);
  fresh->SetBorderStyle(TFormBorderStyle::bsNone);
  mate->MateForm = fresh;
  mate->ShowFrame(5, 6, 1);
  ASSERT_TRUE(fresh->HandleAllocated());
  // Control 4 is 60 x 40, so from (5, 6) the form reaches (65, 46). The bounds were set before
  // there was a window, which is why no placement is logged below.
  EXPECT_EQ(h.Window(fresh->Handle()).Bounds, (TRect{5, 6, 65, 46}));
  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].rfind("ExtCreateRegion", 0), 0u);
  EXPECT_EQ(calls[1].rfind(Rgn(fresh), 0), 0u);
  EXPECT_EQ(calls[2], Show(fresh, ShowCommand::Show));
  EXPECT_EQ(Outline(fresh), kOutlineA);
}

TEST_F(FormMode, FirstFrameZeroLoadsItsOutlineThoughItIsAlreadyCurrent) {
  mate->Frames[0] = {1, 1, "OUTLINE_B"};
  // A new mate already has 0 as its current frame, so comparing indexes alone would skip the
  // outline here. It has to be loaded as long as none has been applied.
  ASSERT_EQ(mate->CurrentFrame, 0);
  mate->ShowFrame(0, 0, 0);
  const std::vector<std::string> calls = Calls();
  // Only five calls: control 1 makes the form 20 x 20, but the place (0, 0) is the one it already
  // has, so left and top ask nothing of the window system.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], Pos(form, {0, 0, 20, 10}));
  EXPECT_EQ(calls[1], Pos(form, {0, 0, 20, 20}));
  EXPECT_EQ(calls[2], "ExtCreateRegion " + std::to_string(32 + 16 * kOutlineB.size()));
  EXPECT_EQ(calls[3].rfind(Rgn(form), 0), 0u);
  EXPECT_EQ(calls[4], Show(form, ShowCommand::Show));
  EXPECT_EQ(Outline(form), kOutlineB) << "entry 1's: frame 0 shows control 1";
  EXPECT_TRUE(Same(form->Canvas()->Picture(), pictureOne));
}

TEST_F(FormMode, SameFrameAgainKeepsTheOutlineAndLoadsNothing) {
  mate->ShowFrame(100, 50, 1);
  form->Hide();
  // The control's size and the picture are changed behind the mate's back. Both must be picked up
  // when the same frame is shown again, while the outline stays as it is.
  mate->FrameControls[4]->SetBounds(0, 0, 70, 45);
  DibImage other = Picture(2, 2, 0xABCDEF);
  mate->FrameGraphics[7] = &other;
  h.Log.clear();

  mate->ShowFrame(300, 200, 1);
  // The form starts at (100, 50) with 60 x 40. Width 70 moves the right edge to 170, height 45 the
  // bottom to 95, then left and top follow.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         Pos(form, {100, 50, 170, 90}), Pos(form, {100, 50, 170, 95}),
                         Pos(form, {300, 50, 370, 95}), Pos(form, {300, 200, 370, 245}),
                         Show(form, ShowCommand::Show)}))
      << "resized, moved and shown; no region loaded or set";
  EXPECT_EQ(Outline(form), kOutlineA);
  EXPECT_TRUE(Same(form->Canvas()->Picture(), other));
  EXPECT_TRUE(form->Visible());
}

TEST_F(FormMode, EachChangeOfFrameLoadsTheOutlineAgain) {
  mate->Frames[2] = {1, 1, "OUTLINE_A"};  // shows control 1, whose entry names OUTLINE_B
  const struct {
    std::uint8_t index;
    std::size_t loads;
    std::vector<TRect> outline;
  } steps[] = {{1, 1, kOutlineA}, {2, 1, kOutlineB}, {2, 0, kOutlineB}, {1, 1, kOutlineA}};
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "frame " << int{s.index});
    h.Log.clear();
    mate->ShowFrame(0, 0, s.index);
    const std::vector<std::string> calls = Calls();
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(),
                      [](const std::string& l) { return l.rfind("ExtCreateRegion", 0) == 0; }),
        static_cast<std::ptrdiff_t>(s.loads));
    EXPECT_EQ(Outline(form), s.outline);
  }
}

TEST_F(FormMode, MissingOutlineResourceTellsTheUserAndRemovesTheOutline) {
  // An outline is put on first, so that its removal can be seen further down.
  mate->ShowFrame(0, 0, 1);
  ASSERT_EQ(Outline(form), kOutlineA);
  mate->Frames[1].ControlIndex = 2;
  mate->FrameControls[2] = Control(5, 5);
  mate->Frames[2].RegionName = "NO_SUCH_OUTLINE";
  // Frame 3 shows control 2, so the name looked up is entry 2's, which no resource has; the
  // frame's own empty name plays no part.
  mate->Frames[3] = {2, 1, ""};
  h.Log.clear();

  mate->ShowFrame(0, 0, 3);
  ASSERT_EQ(h.Boxes.size(), 1u);
  EXPECT_EQ(h.Boxes[0].Text, "Resouce NOT found: NO_SUCH_OUTLINE");
  // Together these two lines say that the region was set, and set to none. The log line below
  // shows the same call with handle 0 and redraw 1.
  EXPECT_TRUE(h.Window(form->Handle()).RegionSet);
  EXPECT_FALSE(Outline(form)) << "no outline: the whole rectangle";
  EXPECT_NE(std::find(h.Log.begin(), h.Log.end(), Rgn(form) + "0 1"), h.Log.end());
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(mate->RegionApplied);
}

TEST_F(FormMode, MissingObjectsAreSkipped) {
  const struct {
    const char* what;
    std::function<void()> remove;
    TRect bounds;
    bool picture;
  } cases[] = {
      {"no control: the form keeps its size",
       [&] { mate->FrameControls[4] = nullptr; },
       {7, 8, 17, 18},
       true},
      {"no picture: nothing drawn",
       [&] { mate->FrameGraphics[7] = nullptr; },
       {7, 8, 67, 48},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Renew has to come first, since SetUp fills the tables again. The removers reach the mate
    // through the fixture, so they act on the new one.
    Renew();
    c.remove();
    // Without a control the form keeps 10 x 10 and ends at (17, 18); with only the picture gone it
    // still takes 60 x 40 and ends at (67, 48).
    mate->ShowFrame(7, 8, 1);
    EXPECT_EQ(form->BoundsRect(), c.bounds);
    EXPECT_EQ(form->Canvas()->Picture() != nullptr, c.picture);
    EXPECT_EQ(Outline(form), kOutlineA);
    EXPECT_TRUE(form->Visible());
  }
}

// The mate's own state moves on even with no form to show: it counts as visible and frame 1
// becomes current.
TEST_F(FormMode, NoFormNothingHappensButTheFrameIsCurrent) {
  mate->MateForm = nullptr;
  mate->ShowFrame(7, 8, 1);
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(h.Boxes.empty());
  EXPECT_TRUE(mate->Visible());
  EXPECT_EQ(mate->CurrentFrame, 1);
  EXPECT_FALSE(form->Visible());
}

// Modes 1 and 2: each frame's control is a form of its own, 30 x 20.
class ControlModes : public Frames {
 protected:
  void SetUp() override {
    Frames::SetUp();
    for (int i = 0; i < 4; ++i) {
      // Each form starts at a different place, form 2 at (20, 10) and form 3 at (30, 15), so a
      // half-finished move still shows the old coordinate in the log.
      forms[i] = Form({10 * i, 5 * i, 10 * i + 30, 5 * i + 20}, true);
      mate->FrameControls[static_cast<std::size_t>(i)] = forms[i];
    }
    mate->Frames[0].ControlIndex = 2;
    // Frames 1 and 2 share control 3. Going from one to the other must not put away the control
    // that has just been shown.
    mate->Frames[1].ControlIndex = 3;
    mate->Frames[2].ControlIndex = 3;
    mate->SetFrameCount(3);
    h.Log.clear();
  }
  TForm* forms[4] = {};
};

TEST_F(ControlModes, MoveOnlyMovesWithEitherStyleAndParksThePrevious) {
  struct Step {
    std::uint8_t index;
    std::int32_t x, y;
    std::vector<std::pair<int, TRect>> moves;  // form, its new bounds, in order
  };
  const struct {
    const char* what;
    std::uint8_t moveStyle;
    std::vector<Step> steps;
  } cases[] = {
      {"left then top",
       1,
       {{0, 100, 50, {{2, {100, 10, 130, 30}}, {2, {100, 50, 130, 70}}}},
        {1, 7, 8, {{3, {7, 15, 37, 35}}, {3, {7, 8, 37, 28}}, {2, {10000, 50, 10030, 70}}}},
        {2, 9, 9, {{3, {9, 8, 39, 28}}, {3, {9, 9, 39, 29}}}}}},
      {"one bounds change",
       0,
       {{0, 100, 50, {{2, {100, 50, 130, 70}}}},
        {1, 7, 8, {{3, {7, 8, 37, 28}}, {2, {10000, 50, 10030, 70}}}},
        {2, 9, 9, {{3, {9, 9, 39, 29}}}},
        {0, 100, 50, {{2, {100, 50, 130, 70}}, {3, {10000, 9, 10030, 29}}}}}},
  };
  // In style 1 the first step sets left and then top, so form 2 passes through (100, 10). Step two
  // parks it at left 10000 with its top still 50. Step three parks nothing, since frames 1 and 2
  // share form 3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Renew();
    mate->SetMateMode(1);
    mate->MoveStyle = c.moveStyle;
    for (const Step& s : c.steps) {
      SCOPED_TRACE(testing::Message() << "frame " << int{s.index});
      h.Log.clear();
      mate->ShowFrame(s.x, s.y, s.index);
      std::vector<std::string> expected;
      for (const auto& [i, r] : s.moves) expected.push_back(Pos(forms[i], r));
      EXPECT_EQ(Calls(), expected);
      EXPECT_EQ(mate->CurrentFrame, s.index);
    }
    for (TForm* f : forms) EXPECT_TRUE(f->Visible()) << "mode 1 never shows or hides";
    EXPECT_FALSE(mate->RegionApplied);
  }
}

TEST_F(ControlModes, FirstFrameParksEntryZerosControlUnlessItIsTheSame) {
  const struct {
    const char* what;
    std::uint8_t entryZeroControl;
    std::vector<std::string> calls;
  } cases[] = {
      {"entry 0 shows another control",
       2,
       {Pos(forms[3], {1, 2, 31, 22}), Pos(forms[2], {10000, 10, 10030, 30})}},
      {"entry 0 shows the same control", 3, {Pos(forms[3], {1, 2, 31, 22})}},
  };
  // The expected lines were built from the handles of the present forms, so Renew must not be used
  // here. Each row gets its own mate instead, which has no owner and only borrows the forms.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TJOTAnimMate m(nullptr);
    m.SetMateMode(1);
    for (int i = 0; i < 4; ++i) m.FrameControls[static_cast<std::size_t>(i)] = forms[i];
    m.Frames[0].ControlIndex = c.entryZeroControl;
    m.Frames[1].ControlIndex = 3;
    m.SetFrameCount(2);
    h.Log.clear();
    // No frame has been shown yet, but the current index is already 0, so entry 0's control is
    // treated as the previous one and parked unless it is the one being shown.
    m.ShowFrame(1, 2, 1);
    EXPECT_EQ(Calls(), c.calls);
    // Back to the places SetUp gave them, so the next row starts from the same bounds.
    forms[2]->SetBounds(20, 10, 30, 20);
    forms[3]->SetBounds(30, 15, 30, 20);
  }
}

TEST_F(ControlModes, FormPerFrameShowsTheNewAndHidesTheOld) {
  // SetUp leaves the forms visible, and showing a visible form logs nothing, so they are hidden
  // first to make each ShowWindow appear.
  for (TForm* f : forms) f->Hide();
  mate->SetMateMode(2);
  h.Log.clear();
  mate->ShowFrame(100, 50, 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Pos(forms[2], {100, 50, 130, 70}),
                                               Show(forms[2], ShowCommand::Show)}));
  h.Log.clear();
  mate->ShowFrame(7, 8, 1);
  // The new form is moved and shown before the old one is hidden, so there is no moment with
  // neither on the screen.
  EXPECT_EQ(Calls(), (std::vector<std::string>{Pos(forms[3], {7, 8, 37, 28}),
                                               Show(forms[3], ShowCommand::Show),
                                               Show(forms[2], ShowCommand::Hide)}));
  EXPECT_EQ(forms[2]->BoundsRect(), (TRect{100, 50, 130, 70})) << "hidden, not moved";
  h.Log.clear();
  mate->ShowFrame(9, 9, 2);
  EXPECT_EQ(Calls(), (std::vector<std::string>{Pos(forms[3], {9, 9, 39, 29})}))
      << "same form: already visible, nothing hidden";
  EXPECT_TRUE(forms[3]->Visible());
  EXPECT_FALSE(forms[2]->Visible());
  EXPECT_FALSE(forms[0]->Visible() || forms[1]->Visible());
}

TEST_F(ControlModes, PlainControlsMoveLikeForms) {
  auto* parent = Form({0, 0, 200, 200}, true);
  // An image has no window of its own and so leaves no placement in the log. Its bounds and
  // visibility are checked directly instead.
  TImage* images[2] = {new TImage(parent), new TImage(parent)};
  for (int i = 0; i < 2; ++i) {
    images[i]->SetParent(parent);
    images[i]->SetBounds(0, 0, 16, 12);
    mate->FrameControls[static_cast<std::size_t>(i)] = images[i];
    mate->Frames[static_cast<std::size_t>(i)].ControlIndex = static_cast<std::uint8_t>(i);
  }
  mate->SetFrameCount(2);
  for (std::uint8_t mode : {1, 2}) {
    SCOPED_TRACE(int{mode});
    mate->SetMateMode(mode);
    // Hidden beforehand, so that its visibility afterwards tells whether the mode shows controls
    // or only moves them.
    images[1]->SetVisible(false);
    mate->ShowFrame(100, 50, 0);
    mate->ShowFrame(40, 30, 1);
    EXPECT_EQ(images[1]->BoundsRect(), (TRect{40, 30, 56, 42}));
    EXPECT_EQ(images[1]->Visible(), mode == 2) << "only mode 2 shows";
    if (mode == 1) {
      EXPECT_EQ(images[0]->BoundsRect(), (TRect{10000, 50, 10016, 62}));
      EXPECT_TRUE(images[0]->Visible());
    } else {
      EXPECT_EQ(images[0]->BoundsRect(), (TRect{100, 50, 116, 62}));
      EXPECT_FALSE(images[0]->Visible());
    }
    // Mode 2 has hidden this image; it is made visible again for a further pass.
    images[0]->SetVisible(true);
  }
}

TEST_F(ControlModes, MissingControlsAreSkipped) {
  for (std::uint8_t mode : {1, 2}) {
    SCOPED_TRACE(int{mode});
    Renew();
    mate->SetMateMode(mode);
    // Frame 0 shows control 2, so the first call finds nothing to move and the second nothing to
    // put away. Frame 1 must still move form 3 and become current.
    mate->FrameControls[2] = nullptr;
    mate->ShowFrame(5, 5, 0);
    mate->ShowFrame(6, 6, 1);  // would park or hide control 2
    EXPECT_EQ(forms[3]->BoundsRect(), (TRect{6, 6, 36, 26}));
    EXPECT_EQ(mate->CurrentFrame, 1);
  }
}

TEST_F(Frames, UnknownModeBeepsOnceAndOnlyMakesTheFrameCurrent) {
  for (std::uint8_t mode : {3, 5, 255}) {
    SCOPED_TRACE(int{mode});
    Renew();
    TForm* f = Form({0, 0, 30, 20});
    mate->MateForm = f;
    mate->FrameControls[0] = f;
    // Form, control and outline are all in place, so an unknown mode treated as one of the known
    // ones would leave calls in the log or move the form.
    mate->Frames[2] = {0, 0, "OUTLINE_A"};
    mate->SetFrameCount(3);
    mate->SetMateMode(mode);
    h.Log.clear();
    mate->ShowFrame(40, 50, 2);
    EXPECT_EQ(h.Beeps, std::vector<std::uint32_t>{0});
    EXPECT_TRUE(mate->Visible());
    EXPECT_EQ(mate->CurrentFrame, 2);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(f->BoundsRect(), (TRect{0, 0, 30, 20}));
    EXPECT_FALSE(mate->RegionApplied);
    // Renew leaves the beeps alone, and the next row again expects exactly one.
    h.Beeps.clear();
  }
}

TEST_F(Frames, IndexPastTheLastFrameChangesNothing) {
  const struct {
    std::uint8_t count, index;
    bool shown;
  } cases[] = {
      {0, 0, false}, {0, 1, false},   {0, 255, false},  {3, 0, true},      {3, 2, true},
      {3, 3, false}, {3, 255, false}, {255, 254, true}, {255, 255, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << int{c.count} << ", index " << int{c.index});
    Renew();
    TForm* f = Form({0, 0, 30, 20});
    // Each slot holds the same form, so whichever control an entry names, an accepted index moves
    // this form.
    for (auto& control : mate->FrameControls) control = f;
    mate->SetMateMode(1);
    mate->SetFrameCount(c.count);
    h.Log.clear();
    mate->ShowFrame(40, 50, c.index);
    // Index 0 and a refused index both leave the current frame at 0, so visibility and bounds are
    // what tell the two apart.
    EXPECT_EQ(mate->Visible(), c.shown);
    EXPECT_EQ(mate->CurrentFrame, c.shown ? c.index : 0);
    EXPECT_EQ(f->BoundsRect(), (c.shown ? TRect{40, 50, 70, 70} : TRect{0, 0, 30, 20}));
    EXPECT_EQ(Calls().empty(), !c.shown);
    EXPECT_TRUE(h.Beeps.empty());
  }
}

TEST_F(Frames, RefusedIndexKeepsTheShownFrame) {
  TForm* f = Form({0, 0, 30, 20});
  mate->FrameControls[0] = f;
  mate->SetMateMode(1);
  mate->SetFrameCount(2);
  mate->ShowFrame(40, 50, 1);
  h.Log.clear();
  mate->ShowFrame(1, 1, 2);
  EXPECT_EQ(mate->CurrentFrame, 1);
  // The whole log is checked, not just the filtered calls, so a refused index causes no repaint
  // either.
  EXPECT_TRUE(h.Log.empty());
}

TEST_F(Frames, DrawnPictureStaysUnderTheControlsAndInvalidates) {
  TForm* f = Form({0, 0, 100, 100}, true);
  auto* image = new TImage(f);
  image->SetParent(f);
  image->SetPicture("FLONKIE");
  image->SetBounds(30, 40, 10, 10);
  const DibImage first = Picture(4, 4, 0x010203);
  const DibImage second = Picture(2, 3, 0x040506);
  h.Log.clear();

  f->Canvas()->Draw(5, 6, &first);
  EXPECT_EQ(h.Log, std::vector<std::string>{"Invalidate " + std::to_string(f->Handle())});
  f->Canvas()->Draw(7, 8, &second);
  // A null picture is ignored and does not wipe the one drawn before it.
  f->Canvas()->Draw(9, 9, nullptr);
  EXPECT_TRUE(Same(f->Canvas()->Picture(), second)) << "the last drawn, a null draws nothing";

  const std::vector<DrawOp> ops = h.Paint(f->Handle());
  // Three operations: the background, one drawn picture and the image control. The first picture
  // is gone, since the canvas keeps a single one.
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].Kind, "fill");
  EXPECT_EQ(ops[1].Kind, "bitmap");
  // The backend records only where a bitmap goes, so right and bottom repeat left and top whatever
  // the picture's size.
  EXPECT_EQ(ops[1].Rect, (TRect{7, 8, 7, 8}));
  EXPECT_EQ(ops[2].Kind, "bitmap");
  EXPECT_EQ(ops[2].Rect, (TRect{30, 40, 30, 40})) << "the control lies above the picture";
  EXPECT_EQ(h.Paint(f->Handle()).size(), 3u) << "kept for every repaint";
}

}  // namespace
