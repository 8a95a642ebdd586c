// Stored layouts: the text format, loading through setters, binding, and errors.
#include <gtest/gtest.h>

#include <climits>

#include "about/AboutBox.h"
#include "app/Flonk_U.h"
#include "components/C_AMate.h"
#include "platform/headless/headless.h"
#include "platform/menus.h"
#include "platform/streaming.h"
#include "tests/common/picture.h"

namespace {

// Properties and children keep the order of the text, so the checks below can go by index. The
// parser sorts values by how they are written; the names and classes used here need not exist.
TEST(LayoutText, ParsesEveryKindOfValue) {
  const LayoutObject o = ParseLayout(R"(object F: TF
  Count = -42
  Hex = $FF000000
  Flag = True
  Text = 'it''s'#30'ok'
  Empty = ''
  Icons = [biSystemMenu, biMinimize]
  NoIcons = []
  Lines.Strings = ( 'one' 'two' )
  object Child: TLabel
  end
end
)");
  EXPECT_EQ(o.Name, "F");
  EXPECT_EQ(o.ClassName, "TF");
  ASSERT_EQ(o.Properties.size(), 8u);
  EXPECT_EQ(o.Properties[0].Value.Int, -42);
  // 0xFF000000 is 4278190080, too large for a signed 32-bit number. The value must be held wider
  // than that, or it would come back as -16777216.
  EXPECT_EQ(o.Properties[1].Value.Int, 0xFF000000);
  // True arrives as a plain identifier. Turning it into a boolean is left to whoever applies the
  // property.
  EXPECT_EQ(o.Properties[2].Value.kind, LayoutValue::Kind::Ident);
  // Quoted pieces and character codes that touch form one string. The doubled quote gives a single
  // one, #30 is decimal and gives the byte 0x1E, and the last piece follows. The C++ escape ends
  // after 1E because o is no hex digit.
  EXPECT_EQ(o.Properties[3].Value.Text, "it's\x1Eok");
  EXPECT_EQ(o.Properties[4].Value.Text, "");
  // Without the outer parentheses the preprocessor would split the braced list at its comma and
  // hand the macro too many arguments.
  EXPECT_EQ(o.Properties[5].Value.Items, (std::vector<AnsiString>{"biSystemMenu", "biMinimize"}));
  EXPECT_TRUE(o.Properties[6].Value.Items.empty());
  EXPECT_EQ(o.Properties[7].Name, "Lines.Strings");
  EXPECT_EQ(o.Properties[7].Value.Items, (std::vector<AnsiString>{"one", "two"}));
  ASSERT_EQ(o.Children.size(), 1u);
  EXPECT_EQ(o.Children[0].ClassName, "TLabel");
  EXPECT_EQ(o.Properties[3].Line, 5);
}

TEST(LayoutText, WritesWhatItReads) {
  const AnsiString text =
      "object F: TF\n  A = 'x''y'#0#200\n  B = [a, b]\n  C = ( 'p' '' )\n  D = -7\n"
      "  object G: TH\n    E = Ident\n  end\nend\n";
  const LayoutObject o = ParseLayout(text);
  EXPECT_EQ(ParseLayout(WriteLayout(o)), o);
}

TEST(LayoutText, MalformedTextIsAnErrorNamingTheLine) {
  // Each message is a piece of the expected text. #300 lies above 255, the largest byte, and the
  // twenty-digit number is beyond a 64-bit integer. Text that stops too early is an error as well,
  // even when it is empty.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "'object' expected"},
      {"object F: TF\n  A = 1\n", "'end' expected"},
      {"object F TF\nend", "':' expected"},
      {"object F: TF\n  A 1\nend", "'=' expected"},
      {"object F: TF\n  A = 'open\nend", "unterminated string"},
      {"object F: TF\n  A = #300\nend", "bad character code"},
      {"object F: TF\n  A = 99999999999999999999\nend", "number too large"},
      {"object F: TF\n  A = 12ab\nend", "bad number"},
      {"object F: TF\n  A = [a,\nend", "']' expected"},
      {"object F: TF\n  A = [,]\nend", "name expected"},
      {"object F: TF\nend\nobject G: TG\nend", "text after the last 'end'"},
      {"object F: TF\n  A = ( 'x'\n", "')' expected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseLayout(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message.find(c.message), std::string::npos) << e.Message;
      // rfind with a start of 0 can match at the very beginning only, which makes this a test for
      // the prefix.
      EXPECT_EQ(e.Message.rfind("Layout line ", 0), 0u) << e.Message;
    }
  }
}

TEST(LayoutText, DeepNestingIsRefusedNotOverflowed) {
  std::string text;
  // None of the 5000 blocks is closed, so the parser meets a new level on every line before it
  // could miss an 'end'. Recursion without a limit could use up the stack here and take the whole
  // test program down.
  for (int i = 0; i < 5000; ++i) text += "object A: B\n";
  EXPECT_THROW(ParseLayout(text), EReadError);
}

// A form with fields and handlers of its own, to load layouts into.
class TTestForm : public TForm {
 public:
  using TForm::TForm;
  // The name must equal the class in the root line that Load writes, because the loader refuses a
  // layout made for another class.
  static const ClassInfo& Class() {
    static const ClassInfo info{"TTestForm", &TForm::Class(), nullptr, {}};
    return info;
  }
  const ClassInfo& ClassType() const override { return Class(); }
  TJotScootle* Lab = nullptr;
  TTimer* Tick = nullptr;
  int ticks = 0;
  void OnTick(TObject*) { ++ticks; }
  // Tells the loader which members to fill. An object named like an entry is stored in that member
  // and must be of its class, otherwise the load fails. Objects without an entry are still
  // created, such as Menu below, and can be found by name.
  void PublishedFields(std::vector<FieldEntry>& f) override {
    f.push_back(Field("Lab", Lab));
    f.push_back(Field("Tick", Tick));
  }
  // The layout's OnTimer = OnTick is looked up in this list. A handler name that is not found is
  // an error; it is not skipped.
  void PublishedMethods(std::vector<MethodEntry>& m) override {
    m.push_back(Method("OnTick", this, &TTestForm::OnTick));
  }
};

class Loading : public ::testing::Test {
 protected:
  // The comma runs ResetHeadless first and then binds the backend. Member initialisers run before
  // SetUp, so the reset is done before Application and the form are created.
  HeadlessWidgetset& h = (ResetHeadless(), Headless());
  void SetUp() override {
    Application = new TApplication(nullptr);
    form = new TTestForm(Application);
  }
  void TearDown() override {
    TComponent::Free(Application);
    Application = nullptr;
  }
  void Load(const std::string& body) {
    LoadLayout(*form, ParseLayout("object TestForm: TTestForm\n" + body + "end\n"));
  }
  TTestForm* form = nullptr;
};

TEST_F(Loading, CreatesInOrderAppliesSettersBindsFieldsAndHandlers) {
  Load(R"(  BorderStyle = bsNone
  ClientWidth = 300
  object Lab: TJotScootle
    Left = 3
    AutoSize = False
    Width = 40
    PopupMenu = Menu
  end
  object Tick: TTimer
    Interval = 50
    OnTimer = OnTick
  end
  object Menu: TPopupMenu
    object Item: TMenuItem
      Caption = 'E&xit'
    end
  end
)");
  ASSERT_NE(form->Lab, nullptr);
  ASSERT_NE(form->Tick, nullptr);
  EXPECT_EQ(form->Name(), "TestForm");
  EXPECT_EQ(form->ClientWidth(), 300);
  EXPECT_EQ(form->Lab->Left(), 3);
  EXPECT_EQ(form->Lab->Width(), 40);
  EXPECT_EQ(form->Lab->Parent(), form);
  // Menu has no published field, so it is reached by name. The lower-case spelling also shows that
  // the lookup ignores case.
  auto* menu = dynamic_cast<TPopupMenu*>(form->FindComponent("menu"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(form->Lab->PopupMenu(), menu) << "a forward reference is fixed up";
  ASSERT_EQ(menu->Items()->Items().size(), 1u);
  EXPECT_EQ(menu->Items()->Items()[0]->Caption(), "E&xit");
  std::vector<AnsiString> order;
  for (TComponent* c : form->Components()) order.push_back(c->Name());
  // Item sits inside Menu, yet the form lists it among its own components. The list follows the
  // order of creation, with a parent before its children.
  EXPECT_EQ(order, (std::vector<AnsiString>{"Lab", "Tick", "Menu", "Item"}));
  // With an interval of 50 the timer is due at 50 and again at 100, the end of the step included,
  // hence 2 ticks.
  h.Advance(100);
  EXPECT_EQ(form->ticks, 2);
}

TEST_F(Loading, ErrorsNameTheObjectPropertyAndLine) {
  const struct {
    const char* body;
    const char* message;
  } cases[] = {
      {"  Bogus = 1\n",
       "Error reading TestForm.Bogus (layout line 2): Property Bogus does not exist"},
      {"  object X: TNoSuchClass\n  end\n", "Class TNoSuchClass not found"},
      {"  BorderStyle = bsRound\n", "Invalid property value"},
      {"  ClientWidth = 'wide'\n", "Invalid property value"},
      {"  Caption = 12\n", "Invalid property value"},
      {"  object Tick: TTimer\n    Interval = -1\n  end\n", "Invalid property value"},
      {"  OnCreate = NoSuchMethod\n", "no method NoSuchMethod"},
      {"  object Lab: TTimer\n  end\n", "Field Lab is not of class TJotScootle"},
      {"  object A: TTimer\n  end\n  object A: TTimer\n  end\n", "already exists"},
      {"  object Lab: TJotScootle\n    PopupMenu = Nowhere\n  end\n", "no component Nowhere"},
      {"  object Tick: TTimer\n    object L: TLabel\n    end\n  end\n",
       "TTimer cannot hold TLabel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // A load that fails halfway can leave components behind: in the row with two objects A, the
    // first exists when the second is refused. A fresh form keeps that from affecting the next
    // row.
    TComponent::Free(form);
    form = new TTestForm(Application);
    try {
      Load(c.body);
      ADD_FAILURE() << "accepted";
    } catch (const EReadError& e) {
      EXPECT_NE(e.Message.find(c.message), std::string::npos) << e.Message;
    }
  }
}

TEST_F(Loading, EveryErrorSaysWhereInFull) {
  // A reference can only be settled once later objects exist, yet its error still gives the line
  // where the reference stands. In the second row Tick does exist but is no menu, so the message
  // stops at the invalid value. Names clash regardless of case, as A and a do, and the root's own
  // name counts as taken.
  const struct {
    const char* body;
    const char* message;
  } cases[] = {
      {"  object Lab: TJotScootle\n    PopupMenu = Nowhere\n  end\n",
       "Error reading Lab.PopupMenu (layout line 3): Invalid property value: no component Nowhere"},
      {"  object Lab: TJotScootle\n    PopupMenu = Tick\n  end\n  object Tick: TTimer\n  end\n",
       "Error reading Lab.PopupMenu (layout line 3): Invalid property value"},
      {"  object Lab: TTimer\n  end\n",
       "Error reading Lab (layout line 2): Field Lab is not of class TJotScootle"},
      {"  object I: TImage\n    Picture = 'NoSuchPicture'\n  end\n",
       "Error reading I.Picture (layout line 3): Resource NoSuchPicture not found"},
      {"  Color = clRed\n  object X: TNoSuchClass\n  end\n",
       "Error reading X (layout line 3): Class TNoSuchClass not found"},
      {"  object A: TTimer\n  end\n  object a: TLabel\n  end\n",
       "Error reading a (layout line 4): A component named a already exists"},
      {"  object TestForm: TLabel\n  end\n",
       "Error reading TestForm (layout line 2): A component named TestForm already exists"},
      {"  object Tick: TTimer\n    object L: TLabel\n    end\n  end\n",
       "Error reading L (layout line 3): TTimer cannot hold TLabel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    TComponent::Free(form);
    form = new TTestForm(Application);
    try {
      Load(c.body);
      ADD_FAILURE() << "accepted";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
}

TEST_F(Loading, WrongRootClassIsRefused) {
  try {
    // Goes around Load, whose root line always carries the right class. The name X is not what is
    // refused; the message complains of the class alone.
    LoadLayout(*form, ParseLayout("object X: TOther\nend\n"));
    ADD_FAILURE() << "accepted";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message,
              "Error reading X (layout line 1): Layout is of class TOther, not TTestForm");
  }
}

TEST(LayoutText, MostNegativeNumberReadsBackAndOneBeyondIsRefused) {
  // The magnitude of the smallest value, 9223372036854775808, is one more than the largest
  // positive value. A reader that collects the digits first and applies the sign afterwards must
  // accept it behind a minus and refuse it without one.
  LayoutObject o{"F",
                 "TF",
                 {{"A", {LayoutValue::Kind::Integer, INT64_MIN, {}, {}}, 0},
                  {"B", {LayoutValue::Kind::Integer, INT64_MAX, {}, {}}, 0}},
                 {},
                 0};
  EXPECT_EQ(ParseLayout(WriteLayout(o)), o);
  for (const char* number : {"-9223372036854775809", "9223372036854775808"}) {
    SCOPED_TRACE(number);
    EXPECT_THROW(ParseLayout("object F: TF\n  A = " + std::string(number) + "\nend\n"), EReadError);
  }
}

TEST(LayoutText, WriterRefusesWhatItsReaderWouldNotReadBack) {
  const auto object = [](AnsiString name, std::vector<LayoutProperty> props) {
    return LayoutObject{std::move(name), "TF", std::move(props), {}, 0};
  };
  const auto ident = [](AnsiString text) {
    return LayoutValue{LayoutValue::Kind::Ident, 0, std::move(text), {}};
  };
  // 'End' is refused although the format writes it in small letters, so the keyword is recognised
  // regardless of case; read back, such a property would close its block. In the set a valid item
  // stands before the empty one, so a look at the first item alone would not be enough.
  const struct {
    const char* what;
    LayoutObject o;
    const char* message;
  } cases[] = {
      {"an unnamed component", object("", {}),
       "Cannot write a component of class TF without a name"},
      {"a name with a space", object("my form", {}),
       "Cannot write component 'my form': not a name"},
      {"a handler without a name", object("T", {{"OnTimer", ident(""), 0}}),
       "Cannot write T.OnTimer: it names nothing"},
      {"a value that is no name", object("T", {{"Mode", ident("two words"), 0}}),
       "Cannot write T.Mode: 'two words' is not a name"},
      {"a set item without a name",
       object("T", {{"Icons", {LayoutValue::Kind::Set, 0, {}, {"biSystemMenu", ""}}, 0}}),
       "Cannot write T.Icons: it names nothing"},
      {"a property the reader takes for the block's end", object("T", {{"End", ident("x"), 0}}),
       "Cannot write T: 'End' is not a property name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      WriteLayout(c.o);
      ADD_FAILURE() << "written";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message.rfind(c.message, 0), 0u) << e.Message;
    }
  }
  LayoutObject parent = object("P", {});
  // The parent has a proper name, so the refusal can only come from the child.
  parent.Children.push_back(object("", {}));
  EXPECT_THROW(WriteLayout(parent), EWriteError) << "a nested one too";
}

TEST(SavedComponents, WithoutNamesAreRefusedNotWrittenUnreadable) {
  ResetHeadless();
  Application = new TApplication(nullptr);
  auto* mate = new TJOTAnimMate(Application);
  EXPECT_THROW(WriteLayout(SaveComponent(*mate)), EWriteError) << "an unnamed component";
  mate->SetName("PAM");
  EXPECT_EQ(ParseLayout(WriteLayout(SaveComponent(*mate))), SaveComponent(*mate));
  auto* label = new TJotScootle(Application);
  label->SetName("PAL");
  // The reference is saved as the menu's name, and this menu has none. The label itself is named,
  // so the message points at the property and not at the component.
  label->SetPopupMenu(new TPopupMenu(Application));
  try {
    WriteLayout(SaveComponent(*label));
    ADD_FAILURE() << "a reference to an unnamed menu was written";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message.rfind("Cannot write PAL.PopupMenu: it names nothing", 0), 0u) << e.Message;
  }
  TComponent::Free(Application);
  Application = nullptr;
}

TEST(ShippedLayout, MascotWindowHoldsItsStoredValues) {
  ResetHeadless();
  Application = new TApplication(nullptr);
  auto* f = new TF_Flonkie(Application);
  LoadLayoutResource(*f);
  EXPECT_EQ(f->Name(), "F_Flonkie");
  EXPECT_EQ(f->BorderStyle(), TFormBorderStyle::bsNone);
  EXPECT_EQ(f->FormStyle(), TFormStyle::fsStayOnTop);
  EXPECT_EQ(f->Caption(), "Flonkie");
  EXPECT_EQ(f->Left(), 258);
  EXPECT_EQ(f->Top(), 356);
  EXPECT_EQ(f->ClientWidth(), 236);
  EXPECT_EQ(f->ClientHeight(), 279);
  EXPECT_EQ(f->Color(), clBtnFace);
  EXPECT_FALSE(f->Visible());
  EXPECT_EQ(f->Img->Left(), 8);
  EXPECT_EQ(f->Img->Top(), 8);
  EXPECT_EQ(f->Img->Width(), kPicture.cx);
  EXPECT_EQ(f->Img->Height(), kPicture.cy);
  ASSERT_NE(f->Img->Bitmap(), nullptr);
  EXPECT_EQ(f->Img->Pixel(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(f->PAL->Caption(), "PAL");
  EXPECT_EQ(f->PAL->BoundsRect(), (TRect{40, 232, 88, 261}));
  EXPECT_TRUE(f->PAL->Transparent());
  EXPECT_FALSE(f->Timer->Enabled());
  EXPECT_EQ(f->Timer->Interval(), 100u);
  EXPECT_TRUE(f->Timer->OnTimer());
  EXPECT_EQ(f->PAM->MateMode(), 0);
  EXPECT_EQ(f->PAM->Interval(), 0u) << "stored explicitly, so not the default 1000";
  EXPECT_EQ(f->PAM->X(), 0);
  EXPECT_EQ(f->PAM->Cursor(), crDefault);
  EXPECT_FALSE(f->PAM->AlwaysOnTop());
  // Timer has an interval and a handler but is stored disabled, so loading the window alone must
  // not set anything running.
  EXPECT_EQ(Headless().RunningTimers(), 0u);
  f->OnDestroy = {};  // it would end the process
  TComponent::Free(Application);
  Application = nullptr;
}

// The About box as its layout loads it, before InitAll changes texts, colours and sizes.
TEST(ShippedLayout, AboutBoxHoldsItsStoredValues) {
  ResetHeadless();
  Application = new TApplication(nullptr);
  auto* a = new TF_About(Application);
  LoadLayoutResource(*a);
  EXPECT_EQ(a->Name(), "F_About");
  EXPECT_EQ(a->Caption(), "About");
  EXPECT_EQ(a->BorderStyle(), TFormBorderStyle::bsToolWindow);
  EXPECT_EQ(a->BorderIcons(), biSystemMenu | biMinimize);
  EXPECT_EQ(a->Position(), TPosition::poDesktopCenter);
  EXPECT_EQ(a->Cursor(), crHandPoint);
  EXPECT_EQ(a->Color(), clBtnFace);
  // Still the stored place, although Position asks for the centre of the desktop. Loading does not
  // centre the box; that comes later, by the time it is first shown.
  EXPECT_EQ(a->Left(), 435);
  EXPECT_EQ(a->Top(), 378);
  EXPECT_EQ(a->ClientWidth(), 391);
  EXPECT_EQ(a->ClientHeight(), 176);
  EXPECT_EQ(a->Font(), (TFont{{"MS Sans Serif", -11, 1, false, false, false}, clWindowText}));
  EXPECT_TRUE(a->OnClick) << "Send2Url";
  EXPECT_FALSE(a->Visible());

  EXPECT_EQ(a->IMG->BoundsRect(), (TRect{8, 8, 168, 132}));
  EXPECT_EQ(a->IMG->Cursor(), crHandPoint);
  ASSERT_NE(a->IMG->Bitmap(), nullptr);
  EXPECT_EQ(a->IMG->Pixel(1, 1), RGB(227, 229, 212));
  EXPECT_TRUE(a->IMG->OnClick);

  // Verdana 13 pixels high, bold, ANSI_CHARSET, in the window text colour.
  const TFont label{{"Verdana", -13, 0, true, false, false}, clWindowText};
  const struct {
    TLabel* control;
    const char* caption;
    TPoint at;
  } labels[] = {{a->L_TITLE, "L_TITLE", {176, 8}},
                {a->L_1, "by", {176, 24}},
                {a->L_AUTHOR, "L_AUTHOR", {200, 24}},
                {a->AL_URL, "AL_URL", {176, 40}}};
  for (const auto& l : labels) {
    SCOPED_TRACE(l.caption);
    EXPECT_EQ(l.control->Caption(), l.caption);
    EXPECT_EQ((TPoint{l.control->Left(), l.control->Top()}), l.at);
    EXPECT_EQ(l.control->Height(), 16);
    EXPECT_TRUE(l.control->AutoSize()) << "its width follows its caption";
    EXPECT_EQ(l.control->Font(), label);
    EXPECT_FALSE(l.control->ParentFont());
    EXPECT_TRUE(l.control->Transparent());
  }
  EXPECT_EQ(a->AL_URL->Cursor(), crHandPoint);
  EXPECT_EQ(a->AL_URL->Color(), clBtnFace);
  // The colour is the same as the form's, so only this flag tells a colour set on the label from
  // one taken over from the form.
  EXPECT_FALSE(a->AL_URL->ParentColor());
  EXPECT_EQ(a->AL_URL->ActiveColor(), clBlue) << "the link's colour under the pointer";
  EXPECT_EQ(a->AL_URL->NotActiveColor(), clWindowText);
  EXPECT_EQ(a->AL_URL->ActiveBKColor(), clBlack);
  EXPECT_EQ(a->AL_URL->NotActiveBKColor(), clBtnFace);
  EXPECT_EQ(a->AL_URL->CmdExec(), "");

  EXPECT_EQ(a->M->BoundsRect(), (TRect{176, 64, 385, 137}));
  EXPECT_FALSE(a->M->Enabled());
  EXPECT_TRUE(a->M->ReadOnly());
  EXPECT_TRUE(a->M->ParentFont());
  EXPECT_EQ(a->M->Font(), a->Font()) << "the memo uses the form's font";
  EXPECT_EQ(a->M->Lines().Count(), 5u);
  EXPECT_EQ(a->B_OK->BoundsRect(), (TRect{144, 144, 219, 169}));
  EXPECT_EQ(a->B_OK->Caption(), "&OK");
  EXPECT_FALSE(a->B_OK->Visible());
  EXPECT_TRUE(a->B_OK->OnClick) << "ExitProc";
  TComponent::Free(Application);
  Application = nullptr;
}

}  // namespace
