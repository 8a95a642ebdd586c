// The popup menu and every way the program ends, on the headless backend.
#include "tests/host/program.h"

namespace {

using Menu = ProgramTest;

// The menu lists the items as loaded, in their order. Among them, whatever else is added, are
// the program's six in the order it promises, from its title to Exit.
TEST_F(Menu, RightClickOpensTheItemsAtTheCursor) {
  TRect at;
  std::vector<std::pair<AnsiString, AnsiString>> items;  // name, caption
  // Run plays its steps in order inside the program's own loop and returns the exit code. Names
  // and captions are copied during the step, while the menu exists.
  Run({[&] {
    at = h.Window(Mascot()).Bounds;
    for (const TMenuItem* item : F_Flonkie->PopM1->Items()->Items())
      items.push_back({item->Name(), item->Caption()});
    Choose(-1);
  }});
  ASSERT_EQ(h.Menus.size(), 1u);
  const auto& m = h.Menus[0];
  ASSERT_EQ(m.size(), items.size());
  const std::vector<std::pair<AnsiString, AnsiString>> promised{{"M_TITLE", "Flonkie v1.05"},
                                                                {"M_URL", "Go to Web Page"},
                                                                {"M_N2", "-"},
                                                                {"m_lww", "Load with Windows"},
                                                                {"M_N1", "-"},
                                                                {"M_Exit", "E&xit"}};
  // Keeps only the promised names but in menu order, so extra items in between are tolerated while
  // a missing or swapped one is noticed.
  std::vector<std::pair<AnsiString, AnsiString>> own;
  for (std::size_t i = 0; i < m.size(); ++i) {
    SCOPED_TRACE(items[i].first);
    EXPECT_EQ(m[i].Caption, items[i].second);
    EXPECT_EQ(m[i].Separator, items[i].second == "-");
    EXPECT_FALSE(m[i].Checked);
    if (std::any_of(promised.begin(), promised.end(),
                    [&](const auto& p) { return p.first == items[i].first; }))
      own.push_back(items[i]);
  }
  EXPECT_EQ(own, promised);
  EXPECT_EQ(items.front(), promised.front()) << "the title comes first";
  EXPECT_EQ(items.back(), promised.back()) << "Exit comes last";
  // The mascot's window has no border, so a client point is simply an offset from its corner: a
  // click at 100, 100 is logged as the window's left and top plus 100.
  EXPECT_EQ(CountLog("TrackPopupMenu " + std::to_string(at.Left + 100) + " " +
                     std::to_string(at.Top + 100)),
            1u);
}

TEST_F(Menu, EntryNotInTheMenuIsNoChoice) {
  Run({[&] { Choose("Exit"); }});  // the caption shows an access key: "E&xit"
  EXPECT_EQ(CountLog("TrackPopupMenu has no entry Exit"), 1u);
  EXPECT_TRUE(h.Boxes.empty());
}

TEST_F(Menu, ExitStopsHidesShowsAboutAndEndsWithOneOnlyWhenItCloses) {
  // Each of these starts with a value other than the expected result, so a step that did not run
  // cannot pass unnoticed.
  bool mascotVisible = true, aboutVisible = false;
  std::size_t timers = 99;
  std::vector<std::string> before;
  WindowHandle mascot = 0, about = 0;
  const int code = Run({[&] {
                          mascot = Mascot();
                          h.Log.clear();
                          Choose("E&xit");
                        },
                        [&] {  // runs inside the About box's modal loop
                          about = About();
                          before = h.Log;
                          mascotVisible = h.Window(mascot).Visible;
                          aboutVisible = h.Window(about).Visible;
                          timers = h.RunningTimers();
                          Events(about).WsCloseRequest();
                        }});
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(mascotVisible);
  EXPECT_TRUE(aboutVisible);
  EXPECT_EQ(timers, 1u) << "only the hover label's poll still runs";
  // Gives the index of the first matching line, or before.size() if there is none.
  const auto at = [&](const std::string& l) {
    return std::find(before.begin(), before.end(), l) - before.begin();
  };
  const std::size_t stop = at("StopTimer");
  const std::size_t hide = at("ShowWindow " + std::to_string(mascot) + " hide");
  const std::size_t show = at("ShowWindow " + std::to_string(about) + " show");
  EXPECT_LT(stop, hide);
  EXPECT_LT(hide, show);
  // This upper bound makes the comparisons prove that all three lines exist: a missing one would
  // sit at before.size(), which is not below anything that follows it.
  EXPECT_LT(show, before.size());
  EXPECT_EQ(std::count(before.begin(), before.end(), "EndProcess 1"), 0)
      << "nothing ends before the box closes";
  EXPECT_EQ(h.Log.back(), "EndProcess 1");
}

TEST_F(Menu, TitleItemPausesTheDriftAndResumesFromTheSamePlace) {
  TRect before, during, after;
  Run({[&] {
         before = h.Window(Mascot()).Bounds;
         Choose(ProgramTitle);
       },
       [&] {
         // This step runs inside the box's modal loop. The layout stores an interval of 100, so
         // ten ticks would fit into 1000 and move the mascot if the drift were not paused.
         h.Advance(1000);
         during = h.Window(Mascot()).Bounds;
         EXPECT_TRUE(h.Window(About()).Visible);
         EXPECT_FALSE(h.Window(Mascot()).Enabled) << "disabled while the box is modal";
         Events(About()).WsCloseRequest();
       },
       [&] {
         EXPECT_TRUE(h.Window(Mascot()).Enabled);
         EXPECT_EQ(h.Active, Mascot());
         EXPECT_FALSE(h.Window(Application->Handle()).Visible) << "taskbar button hidden again";
         Tick();
         after = h.Window(Mascot()).Bounds;
       }});
  EXPECT_EQ(during, before);
  // One tick moves the mascot right and up by Speed. Measured from the old place, this also shows
  // that no ticks were saved up while the box was open.
  EXPECT_EQ(after.Left, before.Left + Speed);
  EXPECT_EQ(after.Top, before.Top - Speed);
}

TEST_F(Menu, AboutBoxKeepsItsPlaceBetweenShowings) {
  TRect first, second;
  Run({[&] { Choose(ProgramTitle); },
       [&] {
         first = h.Window(About()).Bounds;
         // The user drags the box by its caption.
         h.Window(About()).Bounds = {10, 20, 10 + first.Width(), 20 + first.Height()};
         // Writing Bounds moves the window in the backend only; WsMoved is what tells the program,
         // as after a real drag.
         Events(About()).WsMoved(h.Window(About()).Bounds);
         Events(About()).WsCloseRequest();
       },
       [&] { Choose(ProgramTitle); },
       [&] {
         second = h.Window(About()).Bounds;
         Events(About()).WsCloseRequest();
       }});
  EXPECT_EQ(first.Left, (1024 - first.Width()) / 2) << "centred on the desktop the first time";
  EXPECT_EQ(first.Top, (768 - first.Height()) / 2);
  EXPECT_EQ(second.Left, 10);
  EXPECT_EQ(second.Top, 20);
}

TEST_F(Menu, WebPageItemOpensTheUrlAndTheDriftGoesOn) {
  std::size_t timers = 0;
  Run({[&] {
    Choose("Go to Web Page");
    // Read in the same step, once the choice has been handled. The count of two shows that this
    // item, unlike the title item, leaves the drift running.
    timers = h.RunningTimers();
  }});
  EXPECT_EQ(h.Opened, std::vector<AnsiString>{FLONKIE_PROGRAM_URL});
  EXPECT_EQ(timers, 2u) << "drift and hover poll";
}

TEST_F(Menu, CloseRequestAndSessionEndRunTheExitSequence) {
  for (bool session : {false, true}) {
    SCOPED_TRACE(session ? "end of session" : "close request");
    // The program runs twice in this test, so the backend is reset and fetched again for each run.
    // The steps look windows up by class only when they are played, because no window exists yet
    // while the script is being filled.
    ResetHeadless();
    HeadlessWidgetset& m = Headless();
    bool aboutShown = false;
    m.Script.push_back([&] {
      if (session)
        m.Window(m.Find("TF_Flonkie")).Events->WsQueryEndSession();
      else
        m.Window(m.Find("TF_Flonkie")).Events->WsCloseRequest();
    });
    m.Script.push_back([&] {
      aboutShown = m.Window(m.Find("TF_About")).Visible;
      m.Window(m.Find("TF_About")).Events->WsCloseRequest();
    });
    EXPECT_EQ(RunHeadlessProgram(), 1);
    EXPECT_TRUE(aboutShown);
  }
}

TEST_F(Menu, CloseRequestToTheApplicationWindowAsksTheMascot) {
  bool mascotHidden = false, aboutShown = false;
  // The request goes to the application's window, not the mascot's, yet the same sequence follows:
  // the mascot is hidden and the About box comes up.
  const int code = Run({[&] { Events(Application->Handle()).WsCloseRequest(); },
                        [&] {
                          mascotHidden = !h.Window(Mascot()).Visible;
                          aboutShown = h.Window(About()).Visible;
                          Events(About()).WsCloseRequest();
                        }});
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(mascotHidden);
  EXPECT_TRUE(aboutShown);
}

TEST_F(Menu, CloseRequestWhileTheBoxIsOpenEndsWhenThatBoxCloses) {
  // The title item's box, and the Exit sequence's own.
  for (const AnsiString& item : {ProgramTitle, AnsiString("E&xit")}) {
    SCOPED_TRACE(item);
    ResetHeadless();
    HeadlessWidgetset& m = Headless();
    bool stillOpen = false;
    m.Script.push_back([&] {
      // The choice is queued before the click, because the popup takes it while the click is being
      // handled.
      m.MenuChoices.push_back(item);
      WindowEvents& w = *m.Window(m.Find("TF_Flonkie")).Events;
      w.WsMouseDown(TMouseButton::mbRight, {}, 5, 5);
      w.WsMouseUp(TMouseButton::mbRight, {}, 5, 5);
    });
    m.Script.push_back([&] {
      // Neither request closes the open box. The query answers false, and the end of the program
      // waits until the box is closed in the next step.
      EXPECT_FALSE(m.Window(m.Find("TF_Flonkie")).Events->WsQueryEndSession());
      m.Window(m.Find("TF_Flonkie")).Events->WsCloseRequest();
    });
    m.Script.push_back([&] {
      stillOpen = m.Window(m.Find("TF_About")).Visible;
      m.Window(m.Find("TF_About")).Events->WsCloseRequest();
    });
    // Must not be reached. After the title item alone, closing the box would go back to the drift
    // and play this step; the request made earlier ends the program there instead.
    m.Script.push_back([&] { ADD_FAILURE() << "the program should have ended"; });
    EXPECT_EQ(RunHeadlessProgram(), 1);
    EXPECT_TRUE(stillOpen) << "the box stays until the user closes it";
    EXPECT_TRUE(m.Boxes.empty()) << "no refusal to show a visible window";
  }
}

TEST_F(Menu, AboutBoxBackgroundClickOpensThePageAndClosesIt) {
  bool closedAfter = false;
  Run({[&] { Choose(ProgramTitle); },
       [&] {
         WindowEvents& a = Events(About());
         // In the stored layout the picture spans 8 to 168 across and 8 to 132 down, so the point
         // 5, 140 falls on the box itself.
         a.WsMouseDown(TMouseButton::mbLeft, {ssLeft}, 5, 140);  // below the picture
         a.WsMouseUp(TMouseButton::mbLeft, {}, 5, 140);
       },
       [&] { closedAfter = !h.Window(About()).Visible; }});
  EXPECT_TRUE(closedAfter);
  EXPECT_EQ(h.Opened, std::vector<AnsiString>{FLONKIE_PROGRAM_URL});
}

TEST_F(Menu, UrlLabelClickOpensThePageAndTheBoxStaysOpen) {
  bool open = false;
  Run({[&] { Choose(ProgramTitle); },
       [&] {
         const TRect url = F_About->AL_URL->BoundsRect();
         WindowEvents& a = Events(About());
         a.WsMouseDown(TMouseButton::mbLeft, {ssLeft}, url.Left + 2, url.Top + 2);
         a.WsMouseUp(TMouseButton::mbLeft, {}, url.Left + 2, url.Top + 2);
         // Read before the close request, which would hide the box in any case.
         open = h.Window(About()).Visible;
         Events(About()).WsCloseRequest();
       }});
  EXPECT_TRUE(open);
  EXPECT_EQ(h.Opened.size(), 1u);
}

TEST_F(Menu, QuitMessageDuringTheBoxEndsWithOne) {
  // The quit arrives while the box's own loop is running, not the main one. It has to end both,
  // and the program still returns 1.
  EXPECT_EQ(Run({[&] { Choose(ProgramTitle); }, [&] { h.PostQuit(); }}), 1);
}

TEST_F(Menu, ChoiceOutsideTheItemsDoesNothing) {
  std::size_t timers = 0;
  bool checked = true;
  Run({[&] {
    const int items = static_cast<int>(F_Flonkie->PopM1->Items()->Items().size());
    // Indices start at 0, so the item count is the first one past the end. With six items the
    // choices are 6, 7, 1000 and -2, the last one below the -1 that means no choice.
    for (int choice : {items, items + 1, 1000, -2}) Choose(choice);
    timers = h.RunningTimers();
    checked = F_Flonkie->m_lww->Checked();
  }});
  EXPECT_EQ(h.Menus.size(), 4u);
  EXPECT_TRUE(h.Opened.empty());
  EXPECT_TRUE(h.Boxes.empty());
  EXPECT_EQ(timers, 2u) << "no About box, no Exit sequence";
  EXPECT_FALSE(checked);
  EXPECT_EQ(RunValue(), nullptr);
}

TEST_F(Menu, AboutBoxBackgroundReleasedOutsideTheBoxIsNoClick) {
  std::vector<std::pair<TPoint, bool>> seen;  // release point, box still open
  Run({[&] { Choose(ProgramTitle); },
       [&] {
         WindowEvents& a = Events(About());
         const std::int32_t w = F_About->ClientWidth(), hgt = F_About->ClientHeight();
         // Inside runs from 0 to w - 1 and from 0 to hgt - 1, so the first four points lie just
         // past one edge each. The press is inside every time, so the release alone decides.
         for (TPoint at :
              {TPoint{-1, 140}, TPoint{w, 140}, TPoint{5, -1}, TPoint{5, hgt}, TPoint{-400, 900}}) {
           a.WsMouseDown(TMouseButton::mbLeft, {ssLeft}, 5, 140);
           a.WsMouseUp(TMouseButton::mbLeft, {}, at.X, at.Y);
           seen.push_back({at, h.Window(About()).Visible});
         }
         Events(About()).WsCloseRequest();
       }});
  for (const auto& [at, open] : seen) EXPECT_TRUE(open) << "released at " << at.X << "," << at.Y;
  EXPECT_TRUE(h.Opened.empty());
}

}  // namespace
