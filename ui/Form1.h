// The main window: the machine code, and the buttons to copy it, print it or leave.
#pragma once

#include "exeinfo/ExeInfo.h"
#include "platform/forms/Controls.h"

namespace tavrel {

class TForm1 : public platform::TForm {
 public:
  explicit TForm1(platform::TComponent* owner);
  static const platform::ClassInfo& StaticClass();
  const platform::ClassInfo& Class() const override { return StaticClass(); }

  platform::TEdit* Edit1 = nullptr;
  platform::TLabel* Label1 = nullptr;
  platform::TButton* Button1 = nullptr;
  platform::TButton* Button2 = nullptr;
  platform::TButton* Button3 = nullptr;
  platform::TButton* Button4 = nullptr;
  platform::TLabel* Label2 = nullptr;
  platform::TLabel* Label3 = nullptr;
  platform::TLabel* Label4 = nullptr;
  platform::TLabel* Label5 = nullptr;
  TExeInfo* ExeInfo1 = nullptr;

  void Button1Click();
  void Label5Click();
  void FormCreate();
  void Button4Click();
  void Button2Click();
};

extern TForm1* Form1;

}  // namespace tavrel
