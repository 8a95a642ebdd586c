// The About box: its layout arithmetic and what InitAll makes of the stored layout.
#include "tests/host/program.h"

namespace {

TEST(AboutLayoutMath, Table) {
  // The memo supplies two numbers used in each row: its left edge 176 is taken from the widest
  // right edge to give the memo's width, and its bottom 137 plus the margin 8 gives the client
  // height 145.
  const TRect memo{176, 64, 385, 137};
  const struct {
    const char* what;
    TRect title, author, url;
    AboutLayout out;
  } cases[] = {
      {"title widest",
       {176, 8, 300, 24},
       {200, 24, 204, 40},
       {176, 40, 290, 56},
       {124, 308, 145, 8, 292}},
      {"author widest",
       {176, 8, 200, 24},
       {200, 24, 350, 40},
       {176, 40, 290, 56},
       {174, 358, 145, 8, 342}},
      {"a URL wider than the title widens box and memo",
       {176, 8, 300, 24},
       {200, 24, 204, 40},
       {176, 40, 500, 56},
       {324, 508, 145, 8, 492}},
      {"edges add up modulo 65536",
       {176, 8, 65536 + 10, 24},
       {200, 24, 204, 40},
       {176, 40, 290, 56},
       {114, 298, 145, 8, 282}},
  };
  // First row worked through: the rightmost edge is the title's 300, so the memo is 300 - 176 =
  // 124 wide, the client 300 + 8 = 308 and the button 308 - 2 * 8 = 292. In the last row 65546
  // wraps to 10, so the URL's 290 wins and the memo is 114 wide.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const AboutLayout got = LayOutAbout(c.title, c.author, c.url, memo, 8);
    EXPECT_EQ(got.MemoWidth, c.out.MemoWidth);
    EXPECT_EQ(got.ClientWidth, c.out.ClientWidth);
    EXPECT_EQ(got.ClientHeight, c.out.ClientHeight);
    EXPECT_EQ(got.ButtonLeft, c.out.ButtonLeft);
    EXPECT_EQ(got.ButtonWidth, c.out.ButtonWidth);
  }
}

using AboutBox = ProgramTest;

TEST_F(AboutBox, InitAllSetsTextsColoursAndLayout) {
  Run({[&] {
    TF_About& a = *F_About;
    EXPECT_FALSE(a.Visible());
    EXPECT_EQ(a.Color(), RGB(227, 229, 212)) << "the picture's pixel (1, 1)";
    EXPECT_EQ(a.M->Color(), a.Color());
    EXPECT_EQ(a.M->BorderStyle(), TBorderStyle::bsNone);
    EXPECT_EQ(a.Caption(), "About");
    EXPECT_EQ(a.L_TITLE->Caption(), "Flonkie v1.05");
    EXPECT_EQ(a.L_AUTHOR->Caption(), "");
    EXPECT_GT(a.L_AUTHOR->Width(), 0) << "an empty label measures as a space";
    EXPECT_EQ(a.L_1->Caption(), std::string(30, '-'));
    EXPECT_EQ(a.AL_URL->Caption(), FLONKIE_PROGRAM_URL);
    EXPECT_EQ(a.AL_URL->CmdExec(), FLONKIE_PROGRAM_URL);
    // Worked out from the labels as they were measured, so the checks below hold whatever widths
    // the backend gives the texts. The rule L_1 takes no part in the maximum.
    const std::int32_t right =
        std::max({a.L_TITLE->Left() + a.L_TITLE->Width(), a.L_AUTHOR->Left() + a.L_AUTHOR->Width(),
                  a.AL_URL->Left() + a.AL_URL->Width()});
    EXPECT_EQ(a.M->Left() + a.M->Width(), right);
    EXPECT_EQ(a.ClientWidth(), right + 8);
    EXPECT_EQ(a.ClientHeight(), 145);
    EXPECT_EQ(a.B_OK->Left(), 8);
    EXPECT_EQ(a.B_OK->Width(), right - 8);
    EXPECT_FALSE(a.B_OK->Visible());
    EXPECT_EQ(a.BorderStyle(), TFormBorderStyle::bsToolWindow);
    EXPECT_EQ(a.M->Lines().Count(), 5u);
  }});
}

TEST_F(AboutBox, RuleWiderThanTheTextsIsCutAtTheEdge) {
  Run({[&] {
    TF_About& a = *F_About;
    EXPECT_GT(a.L_1->Left() + a.L_1->Width(), a.ClientWidth()) << "the rule does not widen the box";
  }});
}

TEST_F(AboutBox, PaintsPictureTextsAndCredits) {
  std::vector<DrawOp> ops;
  // The operations are copied out during the run, so the checks can follow once Run has returned.
  Run({[&] { ops = h.Paint(F_About->Handle()); }});
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops[0].Kind, "fill");
  EXPECT_EQ(ops[0].Color, RGB(227, 229, 212));
  // The author's label is empty and the OK button hidden, so neither adds a text to the count.
  const auto texts =
      std::count_if(ops.begin(), ops.end(), [](auto& o) { return o.Kind == "text"; });
  EXPECT_EQ(texts, 3 + 5) << "title, rule, URL and five lines of credits";
  EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](auto& o) { return o.Kind == "bitmap"; }), 1);
}

}  // namespace
