// Tests of the component and form framework on the null window backend: descriptions, loading,
// focus order, error text.
#include "platform/forms/Application.h"
#include "platform/base/Text.h"
#include "platform/formats/Description.h"
#include "platform/forms/null/NullBackend.h"
#include "platform/os/Resources.h"
#include "ui/Form1.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavrel::platform {
namespace {

// The toolkit must come down before the exit handlers run.
class FinishApplication : public testing::Environment {
 public:
  void TearDown() override { Application().Finish(); }
};
const auto* const kFinish = testing::AddGlobalTestEnvironment(new FinishApplication);

TEST(Framework, ExceptionDisplayText) {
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

TEST(Framework, TextConversions) {
  EXPECT_EQ(AnsiToUtf8("C\xF3"
                       "digo \x80"),
            "C\xC3\xB3"
            "digo \xE2\x82\xAC");
  EXPECT_EQ(Utf8ToAnsi("C\xC3\xB3"
                       "digo \xE2\x82\xAC"),
            "C\xF3"
            "digo \x80");
  EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD"), std::nullopt);  // a character code page 1252 lacks
  EXPECT_EQ(Utf8ToAnsi("\xC3"), std::nullopt);          // truncated sequence
  EXPECT_EQ(Utf8ToAnsi("\xFF"), std::nullopt);          // not UTF-8
}

// The program's UTF-8 text and the UTF-16 of Windows' Unicode calls and of version blocks, in
// every language. (Checked against a Utf8ToUtf16 that cut characters past U+FFFF to one unit and
// a Utf16ToUtf8 that passed a lone surrogate through: the emoji and surrogate rows fail.)
TEST(Framework, Utf16Conversions) {
  const struct {
    const char* utf8;
    std::u16string utf16;
  } both[] = {
      {"Generador de C\u00F3digos", u"Generador de C\u00F3digos"},
      {"\u0413\u0435\u043D\u0435\u0440\u0430\u0442\u043E\u0440",
       u"\u0413\u0435\u043D\u0435\u0440\u0430\u0442\u043E\u0440"},
      {"\u0393\u03B5\u03BD\u03BD\u03AE\u03C4\u03C1\u03B9\u03B1",
       u"\u0393\u03B5\u03BD\u03BD\u03AE\u03C4\u03C1\u03B9\u03B1"},
      {"\u540D\u524D \u20AC", u"\u540D\u524D \u20AC"},
      {"\U0001F600!", u"\xD83D\xDE00!"},  // past U+FFFF: a surrogate pair
      {"", u""},
  };
  for (const auto& c : both) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    EXPECT_EQ(Utf16Length(c.utf8), c.utf16.size()) << c.utf8;
  }
  // What is not text becomes U+FFFD, one for each byte or unit.
  EXPECT_EQ(Utf8ToUtf16("C\xF3"
                        "digo"),
            u"C\uFFFDdigo");
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t{0xD800}, u'b'}), "a\uFFFDb");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t{0xDE00}, char16_t{0xD83D}}), "\uFFFD\uFFFD");
}

// Outside bytes are shown as valid UTF-8 and with every control character escaped, so a value
// can neither forge a line nor reach the terminal as a command. (Checked against a ValidUtf8 that
// passed bytes through, and an EscapeControls that let C1 through: both rows fail.)
TEST(Framework, OutsideTextShownSafely) {
  struct Case {
    const char* in;
    const char* valid;
    const char* escaped;
  };
  const Case cases[] = {
      {"se\xC3\xB1or-pc", "se\xC3\xB1or-pc", "se\xC3\xB1or-pc"},             // UTF-8 kept as it is
      {"Disco A\xF1o", "Disco A\xEF\xBF\xBDo", "Disco A\xEF\xBF\xBDo"},      // Latin-1 byte
      {"\xC3", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},                              // cut sequence
      {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                      // a surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // beyond U+FFFF
      {"/tmp\n Serial: DEAD-BEEF", "/tmp\n Serial: DEAD-BEEF", "/tmp\\n Serial: DEAD-BEEF"},
      {"a\tb\rc", "a\tb\rc", "a\\tb\\rc"},
      {"\x1B]0;x\x07", "\x1B]0;x\x07", "\\x1B]0;x\\x07"},  // C0: ESC, BEL
      {"del\x7F", "del\x7F", "del\\x7F"},
      {"osc\xC2\x9D", "osc\xC2\x9D", "osc\\u009D"},      // C1 as UTF-8
      {"nbsp\xC2\xA0", "nbsp\xC2\xA0", "nbsp\xC2\xA0"},  // the first printable after C1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValidUtf8(c.in), c.valid) << c.in;
    EXPECT_EQ(EscapeControls(c.in), c.escaped) << c.in;
  }
}

TEST(Framework, ParsesValuesOfEveryKind) {
  const auto objects = ParseDescription(
      "# a comment\n"
      "object Form9: TForm9\n"
      "  Caption = \"Say \\\"C\xC3\xB3"
      "digo\\\" \\\\ done \xE4\xB8\xAD\"\n"
      "\n"
      "  Left = -12\n"
      "object Label1: TLabel\n"
      "  Font.Style = [fsBold, fsUnderline]\n"
      "  Font.Style = []\n"
      "  OnClick = Label1Click\n",
      "test");
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].name, "Form9");
  EXPECT_EQ(objects[0].className, "TForm9");
  // Strings stay UTF-8, any character included.
  EXPECT_EQ(objects[0].properties[0].value.text, "Say \"C\u00F3digo\" \\ done \u4E2D");
  EXPECT_EQ(objects[0].properties[1].value.integer, -12);
  EXPECT_EQ(objects[0].properties[1].line, 5);
  EXPECT_EQ(objects[1].properties[0].value.names,
            (std::vector<std::string>{"fsBold", "fsUnderline"}));
  EXPECT_TRUE(objects[1].properties[1].value.names.empty());
  EXPECT_EQ(objects[1].properties[2].value.kind, DescriptionValue::Kind::Identifier);
}

TEST(Framework, MalformedDescriptionsNameTheLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "test:0: the description is empty"},
      {"  Left = 1\n", "test:1: property outside an object"},
      {"object Form1 TForm1\n", "test:1: expected 'object Name: Class'"},
      {"object Form1: TForm1\n  Left 1\n", "test:2: expected 'Property = value'"},
      {"object Form1: TForm1\n  Left = 1x\n", "test:2: malformed number '1x'"},
      {"object Form1: TForm1\n  Left = 99999999999999999999\n", "test:2: malformed number"},
      {"object Form1: TForm1\n  Caption = \"open\n", "test:2: unterminated string"},
      {"object Form1: TForm1\n  Caption = \"a\\n\"\n", "test:2: unknown escape in string"},
      {"object Form1: TForm1\n  Caption = \"C\xF3"
       "digo\"\n",
       "test:2: string is not UTF-8 text"},
      {"object Form1: TForm1\n  Caption = \"\xE4\xB8\"\n", "test:2: string is not UTF-8 text"},
      // Overlong forms (found by fuzzing): a zero, "A" and "/" spelt with more bytes than needed.
      {"object Form1: TForm1\n  Caption = \"\xC0\x80\"\n", "test:2: string is not UTF-8"},
      {"object Form1: TForm1\n  Caption = \"\xC1\x81\"\n", "test:2: string is not UTF-8"},
      {"object Form1: TForm1\n  Caption = \"\xE0\x80\xAF\"\n", "test:2: string is not UTF-8"},
      {"object Form1: TForm1\n  Caption = \"\xF0\x80\x81\x81\"\n", "test:2: string is not UTF-8"},
      {"object Form1: TForm1\n  Font.Style = [fsBold,]\n", "test:2: a set must not end"},
      {"object Form1: TForm1\n  Font.Style = [fsBold\n", "test:2: a set must end with ']'"},
      {"object Form1: TForm1\n  Font..Name = \"x\"\n", "test:2: malformed property name"},
      {"object Form1: TForm1\n  Left = @\n", "test:2: malformed value '@'"},
  };
  for (const auto& c : cases) {
    try {
      ParseDescription(c.text, "test");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const DescriptionError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
          << error.what() << " for " << c.text;
    }
  }
}

// A small form for loading tests, with one field, two handlers and a handler that throws.
class TTestForm : public TForm {
 public:
  explicit TTestForm(TComponent* owner) : TForm(owner) {
    PublishField("Edit1", Edit1);
    PublishHandler("FormCreate", [this] { createdWith = Edit1 ? Edit1->Text() : "(none)"; });
    PublishHandler("Clicked", [this] { ++clicks; });
    PublishHandler("Fails", [] { throw std::runtime_error("Broken"); });
  }
  static const ClassInfo& StaticClass() {
    static const ClassInfo info{"TTestForm", &TForm::StaticClass(), {}, {}};
    return info;
  }
  const ClassInfo& Class() const override { return StaticClass(); }

  TEdit* Edit1 = nullptr;
  std::string createdWith;
  int clicks = 0;
};

class FormLoading : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(Application().Initialize()); }
  TTestForm& NewForm() { return Application().Adopt(std::make_unique<TTestForm>(&Application())); }
};

constexpr char kGoodForm[] =
    "object Test: TTestForm\n"
    "  Caption = \"Test\"\n"
    "  OnCreate = FormCreate\n"
    "object Edit1: TEdit\n"
    "  Text = \"loaded\"\n"
    "  TabOrder = 0\n"
    "object Button1: TButton\n"
    "  OnClick = Clicked\n";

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
  EXPECT_EQ(std::get<std::string>(button->GetProperty("OnClick")), "Clicked");
}

// Each window and control is made once every stored property of it has been read: one bounds and
// one font call each, with the final values, whatever order and number of lines set them.
// (Against a loader that made each control before reading its properties: up to five bounds and
// four font calls each.)
TEST_F(FormLoading, MakesEachControlOnceWithItsStoredProperties) {
  ClearNullPeers();
  TTestForm& form = NewForm();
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
  const Expected expected[] = {
      {"form", {1, 2, 300, 200}, "Arial", -12, false, "T"},
      {"label", {8, 9, 100, 16}, "Courier New", -13, true, "Code:"},
      {"edit", {8, 30, 80, 24}, "Arial", -20, false, "N/A"},  // the form's face
      {"button", {100, 30, 75, 25}, "Arial", -12, false, ""},
  };
  const auto& peers = NullPeers();
  ASSERT_EQ(peers.size(), std::size(expected));
  for (std::size_t i = 0; i < peers.size(); ++i) {
    const auto& peer = *peers[i];
    const auto& want = expected[i];
    SCOPED_TRACE(want.kind);
    EXPECT_EQ(peer.kind, want.kind);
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
  EXPECT_EQ(form.FocusOrder(), std::vector<TControl*>{form.Edit1});
}

TEST_F(FormLoading, TabPositionsInsertAndMoveTheRestAlong) {
  const struct {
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

TEST(Framework, ShippedDescriptionsLoad) {
  ASSERT_TRUE(Application().Initialize());
  TForm1* form = nullptr;
  Application().CreateForm(form);  // throws DescriptionError with the line of any fault
  ASSERT_NE(form, nullptr);
  std::vector<std::string> order;
  for (const TControl* control : form->FocusOrder()) order.push_back(control->Name());
  EXPECT_EQ(order, (std::vector<std::string>{"Edit1", "Button1", "Button3", "Button2", "Button4"}));
  EXPECT_EQ(form->Caption(), "Generador de C\u00F3digos");
  EXPECT_EQ(form->Edit1->Text().size(), 6u);  // FormCreate replaced "N/A" with the code
  EXPECT_EQ(form->Label5->GetCursor(), Cursor::HandPoint);
  EXPECT_TRUE(form->Label1->GetFont().bold);
  EXPECT_EQ(form->Label1->FocusControl(), form->Edit1);  // a screen reader's name for the code
  EXPECT_EQ(form->Button4->GetFont(), form->GetFont());  // buttons use the window's font
  ASSERT_NE(form->ExeInfo1, nullptr);
  EXPECT_EQ(form->ExeInfo1->Owner(), form);
  EXPECT_EQ(form->ExeInfo1->Version(), "1.1.0.0");
}

}  // namespace
}  // namespace tavrel::platform
