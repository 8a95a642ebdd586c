// Framed windows under a window manager (openbox): the frame it really draws, and
// moves it makes reported back to the form.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/widgetset.h"
#include "tests/common/recording_events.h"
#include "tests/x11/observer.h"
#include "tests/x11/pump.h"

namespace {

class Managed : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(watch_.display(), nullptr);
    ASSERT_FALSE(watch_.Longs(watch_.Root(), "_NET_SUPPORTING_WM_CHECK").empty())
        << "runs under a window manager";
    ASSERT_TRUE(WindowManagerAnswers()) << "the window manager did not answer in time";
    app_ = WS().CreateAppWindow("Managed test", nullptr);
    params_.ClassName = "TManagedForm";
    params_.Caption = "About";
    params_.Frame = true;
    params_.ToolWindow = true;
    params_.SystemMenu = true;
    params_.Bounds = {200, 150, 420, 300};
    params_.Owner = app_;
    form_ = WS().CreateFormWindow(params_, &events_);
  }
  void TearDown() override {
    WS().DestroyWindow(form_);
    WS().DestroyWindow(app_);
    Settle();
  }

  // A window manager that has only just started may name itself before it answers
  // requests; the backend asks it only once, so wait until it answers ours.
  bool WindowManagerAnswers() {
    Display* d = watch_.display();
    const Window probe = XCreateSimpleWindow(d, watch_.Root(), 0, 0, 10, 10, 0, 0, 0);
    bool answered = false;
    // One that is still starting drops requests instead of answering late: ask again.
    for (int i = 0; i < 500 && !answered; ++i) {  // up to about 10 s
      if (i % 10 == 0) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = probe;
        e.xclient.message_type = watch_.Intern("_NET_REQUEST_FRAME_EXTENTS");
        e.xclient.format = 32;
        XSendEvent(d, watch_.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(d);
      }
      answered = watch_.Longs(probe, "_NET_FRAME_EXTENTS").size() == 4;
      if (!answered) usleep(20000);
    }
    XDestroyWindow(d, probe);
    XFlush(d);
    return answered;
  }

  // The X window once the window manager framed it and said how.
  Window Framed() {
    Window found = 0;
    PumpUntil([&] {
      for (Window w : watch_.ByRole("TManagedForm"))
        if (watch_.Viewable(w) && watch_.Longs(w, "_NET_FRAME_EXTENTS").size() == 4) found = w;
      return found != 0;
    });
    return found;
  }

  Observer watch_;
  RecordingEvents events_;
  WindowParams params_;
  WindowHandle app_ = 0, form_ = 0;
};

TEST_F(Managed, TheInsetsAreTheFrameTheWindowManagerDraws) {
  const TRect insets = WS().FrameInsets(params_);
  WS().ShowWindow(form_, ShowCommand::Show);
  const Window x = Framed();
  ASSERT_NE(x, 0u);
  const std::vector<long> e = watch_.Longs(x, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
  EXPECT_EQ(insets, (TRect{static_cast<std::int32_t>(e[0]), static_cast<std::int32_t>(e[2]),
                           static_cast<std::int32_t>(e[1]), static_cast<std::int32_t>(e[3])}));
  EXPECT_TRUE(watch_.AtomNames(x, "_NET_WM_STATE").count("_NET_WM_STATE_SKIP_TASKBAR"));
}

TEST_F(Managed, AMoveByTheWindowManagerIsReportedAsTheNewFrame) {
  const TRect insets = WS().FrameInsets(params_);
  WS().ShowWindow(form_, ShowCommand::Show);
  const Window x = Framed();
  ASSERT_NE(x, 0u);
  // What a pager or a keyboard move asks of the window manager.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = x;
  e.xclient.message_type = watch_.Intern("_NET_MOVERESIZE_WINDOW");
  e.xclient.format = 32;
  e.xclient.data.l[0] = StaticGravity | (1 << 8) | (1 << 9) | (2 << 12);
  e.xclient.data.l[1] = 321;
  e.xclient.data.l[2] = 234;
  XSendEvent(watch_.display(), watch_.Root(), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(watch_.display());
  ASSERT_TRUE(PumpUntil([&] {
    return !events_.Moves.empty() && events_.Moves.back().Left == 321 - insets.Left &&
           events_.Moves.back().Top == 234 - insets.Top;
  })) << (events_.Moves.empty() ? TRect{} : events_.Moves.back()).Left;
  EXPECT_EQ(events_.Moves.back().Width(), params_.Bounds.Width()) << "the size stays";
  EXPECT_EQ(watch_.Geometry(x).Left, 321);
}

}  // namespace
