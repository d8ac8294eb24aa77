// Tests of the component and form framework on the null window backend: loading, focus order,
// error text.
#include "platform/base/Error.h"
#include "platform/formats/Description.h"
#include "platform/forms/Application.h"
#include "platform/forms/null/NullBackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrel::platform {
namespace {

// A full stop is added when the last byte is greater than "." (0x2E). "/" is 0x2F and gets one,
// "-" is 0x2D and does not. The accented letter ends in byte 0xA9, which has to be compared as
// unsigned: as a signed char it would be negative and get none.
TEST(Application, ExceptionDisplayText) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"There is no default printer currently selected",
       "There is no default printer currently selected."},
      {"", ""},                         // empty: nothing appended
      {"Done.", "Done."},               // already ends in "."
      {"What?", "What?."},              // "?" comes after "." in character order
      {"Stop!", "Stop!"},               // "!" comes before "."
      {"Line 4)", "Line 4)"},           // ")" comes before "."
      {"Ends with -", "Ends with -"},   // "-" comes before "."
      {"Ends with /", "Ends with /."},  // "/" comes right after "."
      {"Caf\u00E9", "Caf\u00E9."},      // UTF-8 characters count as above "."
  };
  for (const auto& c : cases) EXPECT_EQ(ExceptionDisplayText(c.message), c.shown) << c.message;
}

// A small form for loading tests, with one field, two handlers and a handler that throws.
class TTestForm : public TForm {
 public:
  // The names are registered during construction, because LoadDescription looks up fields and
  // handlers by the text in the description. The handlers capture this, so they must not outlive
  // the form.
  explicit TTestForm(TComponent* owner) : TForm(owner) {
    PublishField("Edit1", Edit1);
    // Records what the handler saw when it ran: empty means it never ran, "(none)" that it ran
    // before Edit1 was set, and "loaded" that it ran after the properties were in place.
    PublishHandler("FormCreate", [this] { createdWith = Edit1 ? Edit1->Text() : "(none)"; });
    PublishHandler("Clicked", [this] { ++clicks; });
    PublishHandler("Fails", [] { throw std::runtime_error("Broken"); });
  }
  // The name here is what the first object line of a description must give; a description of
  // TOther is refused.
  static const ClassInfo& StaticClass() {
    static const ClassInfo info{"TTestForm", &TForm::StaticClass(), {}, {}};
    return info;
  }
  const ClassInfo& Class() const override { return StaticClass(); }

  // Null until a description with an Edit1 has been loaded. Loading fails if the description
  // leaves it out or gives it another class.
  TEdit* Edit1 = nullptr;
  std::string createdWith;
  int clicks = 0;
};

class FormLoading : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(Application().Initialize()); }
  // The application takes over the form and the returned reference stays usable while it keeps it.
  // Tests with several cases ask for a new form each time, so nothing left by one load, such as a
  // component named Edit1, can disturb the next.
  TTestForm& NewForm() { return Application().Adopt(std::make_unique<TTestForm>(&Application())); }
};

// OnCreate comes before Edit1 is described, so a loader that ran the handler on reading that line
// would find no field yet.
constexpr char kGoodForm[] =
    "object Test: TTestForm\n"
    "  Caption = \"Test\"\n"
    "  OnCreate = FormCreate\n"
    "object Edit1: TEdit\n"
    "  Text = \"loaded\"\n"
    "  TabOrder = 0\n"
    "object Button1: TButton\n"
    "  OnClick = Clicked\n";

// A handler's failure shows in the error box; one the user called off shows nothing.
TEST_F(FormLoading, GuardShowsFailuresButNotCancellations) {
  const struct {
    const char* name;
    std::function<void()> handler;
    // The texts expected in the boxes, as displayed: "Broken" ends in a letter, so it is shown as
    // "Broken.".
    std::vector<std::string> boxes;
  } cases[] = {
      {"a failure",
       [] { throw Error("The print server 127.0.0.1:631 does not answer"); },
       {"The print server 127.0.0.1:631 does not answer."}},
      {"a library's failure", [] { throw std::runtime_error("Broken"); }, {"Broken."}},
      {"a cancellation", [] { throw Cancelled(); }, {}},
      {"no failure", [] {}, {}},
  };
  for (const auto& c : cases) {
    // The list of boxes is shared and keeps growing. Without this, the second row would still see
    // the first row's box.
    NullErrorBoxes().clear();
    // Guard has to stop the exception itself, a cancellation included; one that got through would
    // end the test here.
    Application().Guard(c.handler);
    EXPECT_EQ(NullErrorBoxes(), c.boxes) << c.name;
  }
}

TEST_F(FormLoading, CreatesComponentsThenRunsTheCreationHandler) {
  TTestForm& form = NewForm();
  form.LoadDescription(kGoodForm, "test");
  ASSERT_NE(form.Edit1, nullptr);
  EXPECT_EQ(form.createdWith, "loaded");  // fields and properties were in place before OnCreate
  EXPECT_EQ(form.Caption(), "Test");
  auto* button = dynamic_cast<TButton*>(form.FindComponent("Button1"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Owner(), &form);
  button->Click();
  EXPECT_EQ(form.clicks, 1);
  // An event property reads back as the handler's name from the description, not as something
  // callable.
  EXPECT_EQ(std::get<std::string>(button->GetProperty("OnClick")), "Clicked");
}

// Each window and control is made once every stored property of it has been read: one bounds and
// one font call each, with the final values, whatever order and number of lines set them.
// (Against a loader that made each control before reading its properties: up to five bounds and
// four font calls each.)
TEST_F(FormLoading, MakesEachControlOnceWithItsStoredProperties) {
  // The list of peers is shared between tests and is compared by position below, so it must be
  // empty before this form is made.
  ClearNullPeers();
  TTestForm& form = NewForm();
  // Font parts come in a different order for the form and the label, and are mixed with other
  // properties. Edit1 sets just a height, so it should end with the form's Arial at its own -20;
  // the button sets none and should end with Arial at -12.
  form.LoadDescription(
      "object Test: TTestForm\n  Left = 1\n  Top = 2\n  Width = 300\n  Height = 200\n"
      "  Font.Name = \"Arial\"\n  Font.Height = -12\n  Caption = \"T\"\n"
      "object L: TLabel\n  Left = 8\n  Top = 9\n  Width = 100\n  Height = 16\n"
      "  Font.Height = -13\n  Font.Style = [fsBold]\n  Font.Name = \"Courier New\"\n"
      "  Caption = \"Code:\"\n"
      "object Edit1: TEdit\n  Font.Height = -20\n  Left = 8\n  Top = 30\n  Width = 80\n"
      "  Height = 24\n  Text = \"N/A\"\n"
      "object B: TButton\n  Left = 100\n  Top = 30\n  Width = 75\n  Height = 25\n",
      "test");
  struct Expected {
    const char* kind;
    Bounds bounds;
    const char* face;
    int height;
    bool bold;
    const char* text;
  };
  // Rows follow the order of the description, the form first, since peers are matched by index.
  const Expected expected[] = {
      {"form", {1, 2, 300, 200}, "Arial", -12, false, "T"},
      {"label", {8, 9, 100, 16}, "Courier New", -13, true, "Code:"},
      {"edit", {8, 30, 80, 24}, "Arial", -20, false, "N/A"},  // the form's face
      {"button", {100, 30, 75, 25}, "Arial", -12, false, ""},
  };
  const auto& peers = NullPeers();
  // Fatal, because the loop indexes expected by the number of peers.
  ASSERT_EQ(peers.size(), std::size(expected));
  for (std::size_t i = 0; i < peers.size(); ++i) {
    const auto& peer = *peers[i];
    const auto& want = expected[i];
    SCOPED_TRACE(want.kind);
    EXPECT_EQ(peer.kind, want.kind);
    // Checking the final values alone would miss a control that was made early and then corrected;
    // the counts catch that.
    EXPECT_EQ(peer.boundsCalls, 1);
    EXPECT_EQ(peer.fontCalls, 1);
    EXPECT_EQ(peer.bounds, want.bounds);
    EXPECT_EQ(peer.font.name, want.face);
    EXPECT_EQ(peer.font.height, want.height);
    EXPECT_EQ(peer.font.bold, want.bold);
    EXPECT_EQ(peer.text, want.text);
  }
}

TEST_F(FormLoading, RejectsFaultsWithTheirLine) {
  // Each text is meant to hold a single fault, which is why the FocusControl rows still describe
  // Edit1 afterwards. 4294967296 is 2 to the 32nd: cut to 32 bits it would pass as 0, so it must
  // be refused. A missing Edit1 has no line of its own and is reported at the form's line, 1.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"object Test: TOther\n", "test:1: describes TOther, not TTestForm"},
      {"object Test: TTestForm\nobject Edit1: TEdit\nobject X: TNoSuchClass\n",
       "test:3: unknown class 'TNoSuchClass'"},
      {"object Test: TTestForm\nobject Edit1: TEdit\n  Colour = clBlue\n",
       "test:3: unknown property 'Colour' of Edit1"},
      {"object Test: TTestForm\nobject Edit1: TEdit\n  Color = clPurpleHaze\n",
       "test:3: unknown value 'clPurpleHaze' for 'Color'"},
      {"object Test: TTestForm\nobject Edit1: TEdit\n  Font.Style = [fsBlink]\n",
       "test:3: unknown value 'fsBlink' for 'Font.Style'"},
      {"object Test: TTestForm\nobject Edit1: TEdit\n  OnClick = NoSuchHandler\n",
       "test:3: unknown handler 'NoSuchHandler'"},
      {"object Test: TTestForm\nobject Edit1: TEdit\n  Left = \"ten\"\n",
       "test:3: 'Left' takes a number"},
      {"object Test: TTestForm\nobject Edit1: TEdit\n  Left = 4294967296\n",
       "test:3: 'Left' takes a number"},
      {"object Test: TTestForm\nobject Edit1: TEdit\n  Name = \"Other\"\n",
       "test:3: property 'Name' is not stored"},
      {"object Test: TTestForm\nobject Edit1: TLabel\n",
       "test:2: Edit1 is not of the class the form declares"},
      {"object Test: TTestForm\nobject Edit1: TEdit\nobject Edit1: TEdit\n",
       "test:3: a second component named Edit1"},
      {"object Test: TTestForm\n", "test:1: the form's Edit1 is not described"},
      {"object Test: TTestForm\nobject L: TLabel\n  FocusControl = Nobody\nobject Edit1: TEdit\n",
       "test:3: no control named 'Nobody'"},
      {"object Test: TTestForm\nobject L: TLabel\n  FocusControl = L\nobject Edit1: TEdit\n",
       "test:3: a label names a control of its own form"},
      {"object Test: TTestForm\nobject L: TLabel\n  FocusControl = \"Edit1\"\nobject Edit1: "
       "TEdit\n",
       "test:3: 'FocusControl' takes a component name"},
  };
  for (const auto& c : cases) {
    TTestForm& form = NewForm();
    try {
      form.LoadDescription(c.text, "test");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const DescriptionError& error) {
      // The whole message is compared here, not just its beginning.
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

// A label may name a control described after it; naming it changes no focus order.
TEST_F(FormLoading, LabelNamesAControlDescribedLater) {
  TTestForm& form = NewForm();
  form.LoadDescription(
      "object Test: TTestForm\nobject L: TLabel\n  Caption = \"Code:\"\n  FocusControl = Edit1\n"
      "object Edit1: TEdit\n  TabOrder = 0\n",
      "test");
  auto* label = dynamic_cast<TLabel*>(form.FindComponent("L"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->FocusControl(), form.Edit1);
  EXPECT_EQ(std::get<std::string>(label->GetProperty("FocusControl")), "Edit1");
  // The label itself takes no place in the focus order.
  EXPECT_EQ(form.FocusOrder(), std::vector<TControl*>{form.Edit1});
}

TEST_F(FormLoading, TabPositionsInsertAndMoveTheRestAlong) {
  const struct {
    // Each control enters the order as it is loaded, at its stored position or at the end if that
    // is past it. For 4, 3, 2, 1, 0, the first three are appended as Edit1, B1, B2; B3 goes in at
    // 1, giving Edit1, B3, B1, B2; B4 goes in at 0, before them all. In the first row B3 takes
    // position 2 and pushes B2 to 3.
    std::vector<int> positions;  // stored TabOrder of Edit1, B1, B2, B3, B4 in load order
    std::vector<std::string> order;
  } cases[] = {
      {{0, 1, 2, 2, 4}, {"Edit1", "B1", "B3", "B2", "B4"}},
      {{0, 1, 2, 3, 4}, {"Edit1", "B1", "B2", "B3", "B4"}},
      {{4, 3, 2, 1, 0}, {"B4", "Edit1", "B3", "B1", "B2"}},
      {{0, 0, 0, 0, 0}, {"B4", "B3", "B2", "B1", "Edit1"}},
      {{9, 9, 9, 9, 9}, {"Edit1", "B1", "B2", "B3", "B4"}},  // past the end: appended
  };
  for (const auto& c : cases) {
    std::string text = "object Test: TTestForm\n";
    const char* names[] = {"Edit1", "B1", "B2", "B3", "B4"};
    // The first object is a TEdit because the form declares Edit1 as one; the others are buttons.
    for (int i = 0; i < 5; ++i)
      text += std::string("object ") + names[i] + (i ? ": TButton\n" : ": TEdit\n") +
              "  TabOrder = " + std::to_string(c.positions[i]) + "\n";
    TTestForm& form = NewForm();
    form.LoadDescription(text, "test");
    std::vector<std::string> order;
    for (const TControl* control : form.FocusOrder()) order.push_back(control->Name());
    EXPECT_EQ(order, c.order);
  }
}

}  // namespace
}  // namespace tavrel::platform
