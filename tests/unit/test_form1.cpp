// Tests of the program's main window as its stored description makes it, on the null window
// backend.
#include "platform/forms/Application.h"
#include "ui/Form1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel::platform {
namespace {

TEST(Form1, ShippedDescriptionsLoad) {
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
