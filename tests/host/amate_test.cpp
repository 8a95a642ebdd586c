// The animated mate's own state: defaults, setters and where they hand values on,
// stored layouts, the mouse hooks and its WM_MOUSEMOVE handling, the blank mate form.
#include <gtest/gtest.h>

#include <functional>

#include "app/Flonk_U.h"
#include "components/C_AMate.h"
#include "components/C_AmateF.h"
#include "platform/extctrls.h"
#include "platform/forms.h"
#include "platform/headless/headless.h"
#include "platform/menus.h"
#include "platform/streaming.h"
#include "tests/common/picture.h"

namespace {

// Exercises one animated mate on a headless widget set, covering its setters, its stored layouts
// and its mouse hooks. Each test starts with a fresh Application and a mate owned by it. Tests
// attach forms, timers and controls by hand, then compare what reaches them with the mate's own
// state and with the headless call log. Layout tests send a component through SaveComponent,
// WriteLayout, ParseLayout and LoadLayout and check what survives. The Application has to exist
// before anything is created with it as owner, and TearDown frees it.
class Mate : public ::testing::Test {
 protected:
  // The comma expression resets the headless state before the reference is taken. As a member
  // initialiser it runs ahead of SetUp, so the Application is built on a cleared widget set.
  HeadlessWidgetset& h = (ResetHeadless(), Headless());
  void SetUp() override {
    Application = new TApplication(nullptr);
    mate = new TJOTAnimMate(Application);
  }
  void TearDown() override {
    // Components created with Application as owner go with it, which is why the tests drop their
    // pointers without deleting anything.
    TComponent::Free(Application);
    Application = nullptr;
  }
  TControl* Control() { return new TControl(Application); }
  // The names of the properties a written layout holds, in written order.
  static std::vector<AnsiString> Written(const TComponent& c) {
    std::vector<AnsiString> names;
    for (const LayoutProperty& p : SaveComponent(c).Properties) names.push_back(p.Name);
    return names;
  }
  TJOTAnimMate* mate = nullptr;
};

TEST_F(Mate, NewComponentDefaults) {
  // Values are widened to 64 bits so that colours, flags, cursors and counts fit one table, and
  // c.what names the row that fails.
  const struct {
    const char* what;
    std::int64_t value, expected;
  } cases[] = {
      {"Interval", mate->Interval(), 1000},
      {"Color", mate->Color(), 0},
      {"MateMode", mate->MateMode(), 0},
      {"FrameCount", mate->FrameCount(), 0},
      {"Visible", mate->Visible(), false},
      {"CurrentFrame", mate->CurrentFrame, 0},
      {"X", mate->X(), 0},
      {"Y", mate->Y(), 0},
      {"MoveVar", mate->MoveVar(), 0},
      {"AlwaysOnTop", mate->AlwaysOnTop(), false},
      {"Cursor", mate->Cursor(), crDefault},
      {"MoveStyle", mate->MoveStyle, 0},
      {"RegionApplied", mate->RegionApplied, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;
  EXPECT_EQ(mate->PopupMenu(), nullptr);
  EXPECT_EQ(mate->MateTimer, nullptr);
  EXPECT_EQ(mate->MateForm, nullptr);
  // The events convert to bool, so this one expectation fails as soon as a single handler is set.
  EXPECT_FALSE(mate->OnMouseDown() || mate->OnMouseMove() || mate->OnMouseUp());
  // The index runs over Frames but also reads FrameControls and FrameGraphics, so both must be at
  // least as long as Frames.
  for (std::size_t i = 0; i < mate->Frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mate->Frames[i].ControlIndex, 0);
    EXPECT_EQ(mate->Frames[i].GraphicIndex, 0);
    EXPECT_EQ(mate->Frames[i].RegionName, "");
    EXPECT_EQ(mate->FrameControls[i], nullptr);
    EXPECT_EQ(mate->FrameGraphics[i], nullptr);
  }
}

TEST_F(Mate, IntervalReachesTheTimerWhenThereIsOne) {
  // Zero and the largest 32-bit value are included to show that an interval is kept as given,
  // without clamping.
  const std::uint32_t values[] = {0, 1, 250, 0xFFFFFFFF};
  // The pass without a timer comes first: SetInterval must accept a null MateTimer and still store
  // the value. The second pass repeats the values with a timer that must follow each one.
  for (bool withTimer : {false, true}) {
    TTimer* timer = withTimer ? new TTimer(Application) : nullptr;
    mate->MateTimer = timer;
    for (std::uint32_t v : values) {
      SCOPED_TRACE(testing::Message() << "timer " << withTimer << ", interval " << v);
      mate->SetInterval(v);
      EXPECT_EQ(mate->Interval(), v);
      if (timer) {
        EXPECT_EQ(timer->Interval(), v);
      }
    }
  }
}

TEST_F(Mate, TimerTakesOnlyLaterIntervals) {
  auto* timer = new TTimer(Application);
  // 40 differs from the mate's own default of 1000, so an assignment that pushed the mate's
  // interval into the timer would show.
  timer->SetInterval(40);
  mate->MateTimer = timer;
  EXPECT_EQ(timer->Interval(), 40u) << "assigning the timer leaves its interval alone";
  mate->SetInterval(70);
  EXPECT_EQ(timer->Interval(), 70u);
}

TEST_F(Mate, XAndYWhileInvisibleOnlyStore) {
  auto* form = new TForm(Application);
  form->SetBorderStyle(TFormBorderStyle::bsNone);
  // Asking for the handle creates the window now, before the log is cleared, so that its creation
  // cannot be mistaken for an effect of SetX or SetY.
  form->Handle();
  mate->MateForm = form;
  // A form, a 50 by 50 control and one frame are all in place, which leaves invisibility as the
  // only reason for the setters to touch nothing.
  mate->FrameControls[0] = Control();
  mate->FrameControls[0]->SetBounds(0, 0, 50, 50);
  mate->SetFrameCount(1);
  h.Log.clear();
  // The last pair holds the 32-bit limits: while the mate is invisible the coordinates are only
  // stored, so no sum of place and size may alter them.
  const std::pair<std::int32_t, std::int32_t> values[] = {
      {30, 40}, {-5, 7}, {INT32_MIN, INT32_MAX}};
  for (const auto& [x, y] : values) {
    mate->SetX(x);
    mate->SetY(y);
    EXPECT_EQ(mate->X(), x);
    EXPECT_EQ(mate->Y(), y);
  }
  EXPECT_TRUE(h.Log.empty());
  EXPECT_FALSE(mate->Visible());
  // The form keeps the empty rectangle it started with. Had the frame been shown, it would have
  // taken the control's 50 by 50 size.
  EXPECT_EQ(form->BoundsRect(), (TRect{0, 0, 0, 0}));
}

TEST_F(Mate, XAndYWhileVisibleShowTheCurrentFrameAtTheStoredPlace) {
  auto* form = new TForm(Application);
  form->SetBorderStyle(TFormBorderStyle::bsNone);
  mate->MateForm = form;
  mate->FrameControls[0] = Control();
  // This size decides every rectangle below. Frame 1 is shown, but its ControlIndex is still the
  // default 0, so it takes its 50 by 40 from control 0: at (300, 200) the form spans to 350 and
  // 240.
  mate->FrameControls[0]->SetBounds(0, 0, 50, 40);
  mate->SetFrameCount(2);
  mate->ShowFrame(300, 200, 1);  // ShowFrame's place is not the X/Y properties
  ASSERT_EQ(form->BoundsRect(), (TRect{300, 200, 350, 240}));
  h.Log.clear();

  // Setting X shows the frame again at the stored pair, not at the place last given to ShowFrame.
  // The top therefore jumps from 200 to 0, and the right edge is 77 + 50 = 127.
  mate->SetX(77);
  EXPECT_EQ(form->BoundsRect(), (TRect{77, 0, 127, 40})) << "Y still holds its stored 0";
  mate->SetY(-9);
  // Negative places are kept: the top is -9 and the bottom is -9 + 40 = 31, while X stays at the
  // 77 stored before.
  EXPECT_EQ(form->BoundsRect(), (TRect{77, -9, 127, 31}));
  EXPECT_EQ(mate->CurrentFrame, 1);
  // rfind with position 0 returns 0 only if the line starts with the given text, so these checks
  // say that no logged call begins with either region function.
  for (const std::string& line : h.Log) {
    EXPECT_NE(line.rfind("ExtCreateRegion", 0), 0u) << "moving loads no region";
    EXPECT_NE(line.rfind("SetWindowRgn", 0), 0u);
  }
}

// The mode picks the receiver. In mode 0 the value goes to the mate form if there is one; in the
// other modes tried here it goes to the first FrameCount controls and the form is left alone. The
// mate stores the value in every case, even when nothing can receive it.
TEST_F(Mate, CursorAndPopupMenuAreStoredThenHandedOn) {
  auto* menu = new TPopupMenu(Application);
  struct Case {
    const char* what;
    std::uint8_t mode;
    bool withForm;
    std::uint8_t frameCount;
    std::vector<bool> controlsGet;  // controls 0, 1, 2
    bool formGets;
  };
  const Case cases[] = {
      {"mode 0 with its form", 0, true, 2, {false, false, false}, true},
      {"mode 0 without a form", 0, false, 2, {false, false, false}, false},
      {"mode 3, two frames", 3, true, 2, {true, true, false}, false},
      {"mode 1, no frames", 1, true, 0, {false, false, false}, false},
  };
  // Both properties follow the same rules, so each brings its own setter, a probe for a receiving
  // control and a probe for the mate. The form goes through the same probe as the controls because
  // it is a TControl too.
  const struct {
    const char* what;
    std::function<void(TJOTAnimMate&)> set;
    std::function<bool(const TControl&)> got;
    std::function<bool(const TJOTAnimMate&)> stored;
  } props[] = {
      {"Cursor", [](TJOTAnimMate& m) { m.SetCursor(crHandPoint); },
       [](const TControl& c) { return c.Cursor() == crHandPoint; },
       [](const TJOTAnimMate& m) { return m.Cursor() == crHandPoint; }},
      {"PopupMenu", [&](TJOTAnimMate& m) { m.SetPopupMenu(menu); },
       [&](const TControl& c) { return c.PopupMenu() == menu; },
       [&](const TJOTAnimMate& m) { return m.PopupMenu() == menu; }},
  };
  for (const auto& p : props) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << p.what << ", " << c.what);
      // A mate without an owner lives on the stack and starts from defaults, so no case inherits a
      // cursor or menu from the one before.
      TJOTAnimMate m(nullptr);
      auto* form = new TForm(Application);
      TControl* controls[3] = {Control(), Control(), Control()};
      for (int k = 0; k < 3; ++k) {
        m.FrameControls[static_cast<std::size_t>(k)] = controls[k];
        // With two frames both entries name control 2, yet controls 0 and 1 must receive the value
        // and control 2 must not. Following the entries would give the opposite result.
        m.Frames[static_cast<std::size_t>(k)].ControlIndex = 2;  // positions, not entries, count
      }
      m.SetMateMode(c.mode);
      m.SetFrameCount(c.frameCount);
      // The form exists in each case but is attached only here, so a row that expects it to get
      // nothing checks a real, untouched form.
      if (c.withForm) m.MateForm = form;
      p.set(m);
      EXPECT_TRUE(p.stored(m));
      EXPECT_EQ(p.got(*form), c.formGets);
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(p.got(*controls[k]), c.controlsGet[k]) << "control " << k;
    }
  }
}

TEST_F(Mate, WrittenLayoutLeavesOutDefaultsUnassignedAndReadOnlyValues) {
  // The comparison covers order as well as names. These six are written even at their default
  // values, unlike Interval and Color.
  EXPECT_EQ(Written(*mate),
            (std::vector<AnsiString>{"MateMode", "MoveVar", "X", "Y", "AlwaysOnTop", "Cursor"}))
      << "always written, Interval 1000 and Color 0 left out";

  auto* menu = new TPopupMenu(Application);
  // A layout refers to another component by its name, so the menu needs one before the PopupMenu
  // property can be written.
  menu->SetName("PopM");
  const auto handler = [](TObject*, TMouseButton, TShiftState, std::int32_t, std::int32_t) {};
  const struct {
    const char* what;
    std::function<void()> change;
    // What the layout gains beyond the six properties that are always written. Interval is left
    // out only at 1000, so 0 and 1001 are both written.
    std::vector<AnsiString> added;
  } cases[] = {
      {"Interval 0", [&] { mate->SetInterval(0); }, {"Interval"}},
      {"Interval 1001", [&] { mate->SetInterval(1001); }, {"Interval"}},
      {"Color", [&] { mate->SetColor(0x0000FF); }, {"Color"}},
      {"Tag", [&] { mate->SetTag(5); }, {"Tag"}},
      {"PopupMenu", [&] { mate->SetPopupMenu(menu); }, {"PopupMenu"}},
      {"named handler",
       [&] {
         // An event is stored as the name of its method. A handler with a name is written, while
         // one with an empty name, as in the next case, leaves nothing to write.
         mate->SetOnMouseDown({handler, "Press"});
       },
       {"OnMouseDown"}},
      {"unnamed handler",
       [&] {
         mate->SetOnMouseUp({handler, ""});
       },
       {}},
      {"frames and a shown frame",
       [&] {
         // MateMode is among the names filtered out below, so the empty result shows that the
         // frame count, the visible state and the current frame add nothing.
         mate->SetMateMode(9);
         mate->SetFrameCount(3);
         mate->ShowFrame(0, 0, 2);
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting again from a new mate keeps each change apart. Storing it in the member lets the
    // change lambdas, which reach it through the fixture, act on the new object.
    TComponent::Free(mate);
    mate = new TJOTAnimMate(Application);
    c.change();
    std::vector<AnsiString> names = Written(*mate);
    // Removes the six constant names so that only what the change added is compared. The remaining
    // names keep their written order.
    std::erase_if(names, [](const AnsiString& n) {
      for (const char* always : {"MateMode", "MoveVar", "X", "Y", "AlwaysOnTop", "Cursor"})
        if (n == always) return true;
      return false;
    });
    EXPECT_EQ(names, c.added);
  }
}

TEST_F(Mate, WrittenValuesReadBackTheSame) {
  struct Values {
    std::uint8_t mode;
    std::uint32_t interval;
    std::int32_t moveVar, x, y;
    TColor color;
    bool onTop;
    TCursor cursor;
    std::int32_t tag;
  };
  // The second row matters because of the default: an Interval of 0 that was left out of the text
  // would read back as 1000. The last row takes the numbers to the limits of their types.
  const Values cases[] = {
      {0, 1000, 0, 0, 0, 0, false, crDefault, 0},
      {0, 0, 0, 0, 0, 0, false, crDefault, 0},
      {1, 1, -3, -100, 200, clBtnFace, true, crHandPoint, 7},
      {255, 0xFFFFFFFF, INT32_MIN, INT32_MAX, INT32_MIN, 0x123456, false, -7, -1},
  };
  for (const Values& v : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int{v.mode} << ", interval " << v.interval);
    TJOTAnimMate written(nullptr);
    written.SetName("PAM");
    written.SetMateMode(v.mode);
    written.SetInterval(v.interval);
    written.SetMoveVar(v.moveVar);
    written.SetX(v.x);
    written.SetY(v.y);
    written.SetColor(v.color);
    written.SetAlwaysOnTop(v.onTop);
    written.SetCursor(v.cursor);
    written.SetTag(v.tag);
    // Properties missing from the text keep this new mate's defaults, so the round trip works only
    // if the writer omits exactly the values a new mate already has.
    TJOTAnimMate read(nullptr);
    LoadLayout(read, ParseLayout(WriteLayout(SaveComponent(written))));
    EXPECT_EQ(read.Name(), "PAM");
    EXPECT_EQ(read.MateMode(), v.mode);
    EXPECT_EQ(read.Interval(), v.interval);
    EXPECT_EQ(read.MoveVar(), v.moveVar);
    EXPECT_EQ(read.X(), v.x);
    EXPECT_EQ(read.Y(), v.y);
    EXPECT_EQ(read.Color(), v.color);
    EXPECT_EQ(read.AlwaysOnTop(), v.onTop);
    EXPECT_EQ(read.Cursor(), v.cursor);
    EXPECT_EQ(read.Tag(), v.tag);
    EXPECT_FALSE(read.Visible());
    // Comparing the saved forms also covers any stored property that has no check of its own
    // above.
    EXPECT_EQ(SaveComponent(read), SaveComponent(written));
  }
}

// A form that holds a mate and a menu, with handlers the mate's events bind to.
class MateHost : public TForm {
 public:
  explicit MateHost(TComponent* owner) : TForm(owner) {}
  // The function-local static gives the class one description, which names TForm's as its parent.
  static const ClassInfo& Class() {
    static const ClassInfo info{"TMateHost", &TForm::Class(), nullptr, {}};
    return info;
  }
  const ClassInfo& ClassType() const override { return Class(); }
  // Ties the object names in a layout to these two pointers. Loading fills them in, which is how
  // the second host below gets its own PAM and Menu.
  void PublishedFields(std::vector<FieldEntry>& fields) override {
    fields.push_back(Field("PAM", PAM));
    fields.push_back(Field("Menu", Menu));
  }
  // Handler names in a layout are looked up here. Each entry is bound to this instance, so a
  // loaded mate calls the form that it was loaded into.
  void PublishedMethods(std::vector<MethodEntry>& methods) override {
    methods.push_back(Method("Press", this, &MateHost::Press));
    methods.push_back(Method("Drag", this, &MateHost::Drag));
    methods.push_back(Method("Release", this, &MateHost::Release));
  }
  // Only x is recorded, which is enough to tell the calls apart when the test passes a different
  // number to each.
  void Press(TObject*, TMouseButton, TShiftState, std::int32_t x, std::int32_t) {
    calls.push_back("Press " + std::to_string(x));
  }
  void Drag(TObject*, TShiftState, std::int32_t x, std::int32_t) {
    calls.push_back("Drag " + std::to_string(x));
  }
  void Release(TObject*, TMouseButton, TShiftState, std::int32_t x, std::int32_t) {
    calls.push_back("Release " + std::to_string(x));
  }
  TJOTAnimMate* PAM = nullptr;
  TPopupMenu* Menu = nullptr;
  std::vector<std::string> calls;
};

TEST_F(Mate, MenuAndHandlersReadBackBoundToTheNewForm) {
  auto* first = new MateHost(Application);
  first->SetName("Host");
  first->PAM = new TJOTAnimMate(first);
  first->PAM->SetName("PAM");
  first->Menu = new TPopupMenu(first);
  first->Menu->SetName("Menu");
  first->PAM->SetPopupMenu(first->Menu);
  std::vector<MethodEntry> methods;
  first->PublishedMethods(methods);
  // Looks up a published method by name and fills the event with both the callable and that name,
  // since the name is what gets written. std::get throws if the method's signature does not match
  // the event's type.
  const auto bind = [&](std::string_view name, auto& slot) {
    for (const MethodEntry& m : methods)
      if (m.Name == name) slot = {std::get<decltype(slot.Fn)>(m.Method), AnsiString(name)};
  };
  TMouseEvent down, up;
  TMouseMoveEvent move;
  bind("Press", down);
  bind("Drag", move);
  bind("Release", up);
  first->PAM->SetOnMouseDown(down);
  first->PAM->SetOnMouseMove(move);
  first->PAM->SetOnMouseUp(up);

  // The mate and the menu are passed along explicitly so that their blocks are written inside the
  // form's.
  const AnsiString text = WriteLayout(SaveComponent(*first, {first->PAM, first->Menu}));
  auto* second = new MateHost(Application);
  LoadLayout(*second, ParseLayout(text));
  ASSERT_NE(second->PAM, nullptr);
  EXPECT_EQ(second->PAM->PopupMenu(), second->Menu);
  EXPECT_EQ(WriteLayout(SaveComponent(*second->PAM)), WriteLayout(SaveComponent(*first->PAM)));
  // Distinct x values of 1, 2 and 3 show that each hook reaches its own handler.
  second->PAM->MouseDown(TMouseButton::mbLeft, {}, 1, 0);
  second->PAM->MouseMove({}, 2, 0);
  second->PAM->MouseUp(TMouseButton::mbLeft, {}, 3, 0);
  EXPECT_EQ(second->calls, (std::vector<std::string>{"Press 1", "Drag 2", "Release 3"}));
  // The handlers were found again by name on the second form; a binding carried over from the
  // first would have recorded its calls here.
  EXPECT_TRUE(first->calls.empty());
}

TEST_F(Mate, ReadOnlyPropertiesInALayoutAreAnError) {
  for (const char* name : {"FrameCount", "Visible"}) {
    SCOPED_TRACE(name);
    TJOTAnimMate m(nullptr);
    // Both names get the value 3, which does not suit the boolean Visible, so the read-only
    // complaint has to come before any about the value's type.
    const AnsiString text = "object M: TJOTAnimMate\n  " + AnsiString(name) + " = 3\nend\n";
    try {
      LoadLayout(m, ParseLayout(text));
      // Reached only if loading did not throw. An exception of another type passes the catch below
      // and fails the test as well.
      ADD_FAILURE() << "loaded";
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message.find("read-only"), AnsiString::npos) << e.Message;
    }
    EXPECT_EQ(m.FrameCount(), 0);
  }
}

TEST_F(Mate, MainWindowsMateLoadsWithEveryFieldZero) {
  auto* f = new TF_Flonkie(Application);
  LoadLayoutResource(*f);
  const TJOTAnimMate& pam = *f->PAM;
  const struct {
    const char* what;
    std::int64_t value;
  } fields[] = {
      {"MoveStyle", pam.MoveStyle},
      {"MateMode", pam.MateMode()},
      {"Color", pam.Color()},
      {"Interval", pam.Interval()},
      {"X", pam.X()},
      {"Y", pam.Y()},
      {"MoveVar", pam.MoveVar()},
      {"RegionApplied", pam.RegionApplied},
      {"Visible", pam.Visible()},
      {"AlwaysOnTop", pam.AlwaysOnTop()},
      {"Cursor", pam.Cursor()},
      {"CurrentFrame", pam.CurrentFrame},
      {"FrameCount", pam.FrameCount()},
      {"Tag", pam.Tag()},
  };
  // Interval is 0 here although a new mate starts at 1000, so the stored layout must set it
  // explicitly.
  for (const auto& field : fields) EXPECT_EQ(field.value, 0) << field.what;
  EXPECT_EQ(pam.MateTimer, nullptr);
  EXPECT_EQ(pam.MateForm, nullptr);
  EXPECT_EQ(pam.PopupMenu(), nullptr);
  EXPECT_FALSE(pam.OnMouseDown() || pam.OnMouseMove() || pam.OnMouseUp());
  // Written back, the block is the stored one less the designer's Left and Top.
  EXPECT_EQ(WriteLayout(SaveComponent(pam)),
            "object PAM: TJOTAnimMate\n  MateMode = 0\n  Interval = 0\n  MoveVar = 0\n  X = 0\n"
            "  Y = 0\n  AlwaysOnTop = False\n  Cursor = crDefault\nend\n");
  f->OnDestroy = {};  // it would end the process
}

TEST_F(Mate, DestroyingTheMateLeavesWhatItRefersTo) {
  auto* form = new TForm(Application);
  // Creates the window so that there is one that could be destroyed; its handle is looked up again
  // after the mate is gone.
  const WindowHandle wnd = form->Handle();
  auto* timer = new TTimer(Application);
  // The timer needs a handler to count as running, which the RunningTimers check at the end
  // depends on.
  timer->SetOnTimer({[](TObject*) {}, ""});
  auto* image = new TImage(Application);
  image->SetPicture("FLONKIE");
  mate->MateForm = form;
  mate->MateTimer = timer;
  mate->FrameControls[0] = image;
  // The mate only borrows the image's bitmap. It must still be usable through the image after the
  // mate is freed.
  mate->FrameGraphics[0] = image->Bitmap();
  mate->SetFrameCount(1);
  mate->ShowFrame(1, 2, 0);
  h.Log.clear();
  const std::size_t components = Application->Components().size();

  TComponent::Free(mate);
  // Application has already dropped the mate from its components, so TearDown does not free it
  // twice. Clearing the pointer keeps a stale one from being used.
  mate = nullptr;
  EXPECT_TRUE(h.Log.empty()) << "no window destroyed, no timer stopped";
  EXPECT_EQ(Application->Components().size(), components - 1);
  EXPECT_TRUE(h.Windows.count(wnd));
  EXPECT_EQ(h.RunningTimers(), 1u);
  ASSERT_NE(image->Bitmap(), nullptr);
  EXPECT_EQ(image->Bitmap()->Width, kPicture.cx);
}

// A mate that records what reaches its overridable hooks.
class RecordingMate : public TJOTAnimMate {
 public:
  using TJOTAnimMate::TJOTAnimMate;
  // Does not call the inherited method, so the arguments are recorded exactly as the message
  // handling produced them and no event fires.
  void MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y) override {
    moves.push_back({Shift, X, Y});
  }
  void DefaultHandler(TMessage& Message) override { defaults.push_back(Message.Msg); }
  struct Move {
    TShiftState shift;
    std::int32_t x, y;
  };
  std::vector<Move> moves;
  std::vector<std::uint32_t> defaults;
};

TEST_F(Mate, MouseMoveMessageBecomesShiftStateAndSignedPoint) {
  constexpr std::uint32_t kMouseMove = 512;
  // In the first position row lParam is 0x00140010: the low half 0x10 gives x = 16 and the high
  // half 0x14 gives y = 20. Halves are signed, so FFFF reads as -1 and 8000 as -32768. Alt is not
  // among the key bits and comes from the keyboard state instead.
  const struct {
    const char* what;
    std::uintptr_t keys;
    std::intptr_t lParam;
    bool alt;
    std::uint8_t shift;
    std::int32_t x, y;
  } cases[] = {
      {"nothing held", 0, 0, false, 0, 0, 0},
      {"left with shift, Alt down", 1 | 4, 0x00140010, true, ssShift | ssAlt | ssLeft, 16, 20},
      {"control", 8, 0, false, ssCtrl, 0, 0},
      {"right", 2, 0, false, ssRight, 0, 0},
      {"middle", 16, 0, false, ssMiddle, 0, 0},
      {"everything", 0x1F, 0, true, ssShift | ssAlt | ssCtrl | ssLeft | ssRight | ssMiddle, 0, 0},
      {"Alt alone", 0, 0, true, ssAlt, 0, 0},
      {"keys above the low 16 bits are ignored", 0x10020, 0, false, 0, 0, 0},
      {"x half FFFF", 0, 0x0005FFFF, false, 0, -1, 5},
      {"y half FFFF", 0, static_cast<std::intptr_t>(0xFFFF0005u), false, 0, 5, -1},
      {"16-bit limits", 0, static_cast<std::intptr_t>(0x80007FFFu), false, 0, 32767, -32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    h.Alt = c.alt;
    RecordingMate m(nullptr);
    TMessage message{kMouseMove, c.keys, c.lParam, 0};
    m.Dispatch(message);
    EXPECT_EQ(m.defaults, std::vector<std::uint32_t>{kMouseMove}) << "inherited handling first";
    // Stops here unless exactly one move arrived, since the lines below index the first entry.
    ASSERT_EQ(m.moves.size(), 1u);
    EXPECT_EQ(m.moves[0].shift, TShiftState{c.shift});
    EXPECT_EQ(m.moves[0].x, c.x);
    EXPECT_EQ(m.moves[0].y, c.y);
  }
}

TEST_F(Mate, OtherMessagesGoToTheDefaultHandlerOnly) {
  RecordingMate m(nullptr);
  // 511 and 513 sit on either side of the mouse-move message 512, so a match on a range instead of
  // the exact number would show.
  for (std::uint32_t msg : {0u, 15u, 511u, 513u, 0x20Au}) {
    TMessage message{msg, 1, 0x00010001, 0};
    m.Dispatch(message);
  }
  EXPECT_EQ(m.defaults, (std::vector<std::uint32_t>{0, 15, 511, 513, 0x20A}));
  EXPECT_TRUE(m.moves.empty());
}

TEST_F(Mate, MouseHooksCallTheirEventsWithTheMateAsSender) {
  std::vector<std::string> calls;
  const auto record = [&](const char* what, TObject* sender, TShiftState s, std::int32_t x,
                          std::int32_t y) {
    EXPECT_EQ(sender, mate);
    calls.push_back(std::string(what) + " " + std::to_string(s.Bits) + " " + std::to_string(x) +
                    " " + std::to_string(y));
  };
  mate->SetOnMouseDown(
      {[&](TObject* o, TMouseButton b, TShiftState s, std::int32_t x, std::int32_t y) {
         // The down and up handlers expect different buttons, so a fixed or swapped button
         // argument would fail.
         EXPECT_EQ(b, TMouseButton::mbRight);
         record("down", o, s, x, y);
       },
       ""});
  mate->SetOnMouseMove({[&](TObject* o, TShiftState s, std::int32_t x, std::int32_t y) {
                          record("move", o, s, x, y);
                        },
                        ""});
  mate->SetOnMouseUp(
      {[&](TObject* o, TMouseButton b, TShiftState s, std::int32_t x, std::int32_t y) {
         EXPECT_EQ(b, TMouseButton::mbMiddle);
         record("up", o, s, x, y);
       },
       ""});
  mate->MouseDown(TMouseButton::mbRight, {ssRight}, 1, 2);
  // Key bit 4 means Shift, which is recorded as 1, and 0x00040003 splits into x = 3 and y = 4.
  // This gives "move 1 3 4" through the message path, where the other two hooks are called
  // directly.
  TMessage message{512, 4, 0x00040003, 0};
  mate->Dispatch(message);
  mate->MouseUp(TMouseButton::mbMiddle, {}, -5, -6);
  EXPECT_EQ(calls, (std::vector<std::string>{"down 16 1 2", "move 1 3 4", "up 0 -5 -6"}));
}

TEST_F(Mate, WithoutHandlersMouseOperationsDoNothing) {
  h.Log.clear();
  mate->MouseDown(TMouseButton::mbLeft, {ssLeft}, 1, 2);
  mate->MouseMove({}, 3, 4);
  mate->MouseUp(TMouseButton::mbLeft, {}, 5, 6);
  TMessage message{512, 1, 0x00020001, 0};
  mate->Dispatch(message);
  // Even a dispatched mouse move with no handler set leaves the result at zero.
  EXPECT_EQ(message.Result, 0);
  EXPECT_TRUE(h.Log.empty());
  EXPECT_TRUE(h.Boxes.empty());
  EXPECT_FALSE(mate->Visible());
}

TEST_F(Mate, BlankMateFormBuildsFromItsLayout) {
  auto* form = new TJotAMForm(Application);
  form->InitInstance();
  EXPECT_EQ(form->Name(), "JotAMForm");
  // The layout gives a place and a size, so the right and bottom edges are 235 + 696 = 931 and 180
  // + 480 = 660.
  EXPECT_EQ(form->BoundsRect(), (TRect{235, 180, 235 + 696, 180 + 480}));
  EXPECT_EQ(form->Caption(), "JotAMForm");
  EXPECT_EQ(form->Color(), clBtnFace);
  EXPECT_EQ(form->Font().Spec, TFontSpec{});
  EXPECT_EQ(form->Font().Color, clWindowText);
  EXPECT_EQ(form->BorderStyle(), TFormBorderStyle::bsSizeable);
  EXPECT_TRUE(form->Controls().empty());
  EXPECT_TRUE(form->Components().empty());
  EXPECT_FALSE(form->OnCreate || form->OnActivate || form->OnCloseQuery || form->OnDestroy);
  EXPECT_FALSE(form->Visible());
}

TEST_F(Mate, ApplicationCreatesTheBlankMateForm) {
  // CreateForm stores the new form in the variable it is given, and the first form created becomes
  // the main form.
  Application->CreateForm(JotAMForm);
  ASSERT_NE(JotAMForm, nullptr);
  EXPECT_EQ(Application->MainForm(), JotAMForm);
  const WindowHandle wnd = h.Find("TJotAMForm");
  ASSERT_NE(wnd, 0u);
  EXPECT_EQ(h.Window(wnd).Text, "JotAMForm");
  EXPECT_EQ(h.Window(wnd).Bounds, (TRect{235, 180, 931, 660}));
  // Application owns the form and frees it in TearDown, so the global must not go on pointing at
  // it in later tests.
  JotAMForm = nullptr;
}

}  // namespace
