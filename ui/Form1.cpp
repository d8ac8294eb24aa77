// The main window's handlers.
#include "ui/Form1.h"

#include "BuildSettings.h"
#include "fingerprint/Fingerprint.h"
#include "platform/forms/Application.h"
#include "platform/os/System.h"
#include "platform/print/Printer.h"
#include "ui/Report.h"

namespace tavrel {

// Ties the main window's controls and handlers to published names, fills the edit box with the
// machine code, and lets clicks copy it, print it, open a web page or close the window. The
// handlers keep no separate copy of the code: copying and printing take what the box holds at that
// moment.
TForm1* Form1 = nullptr;

TForm1::TForm1(platform::TComponent* owner) : TForm(owner) {
  platform::RegisterClass(TExeInfo::StaticClass());
  // The members start null and the handlers dereference them unchecked, so they must be filled
  // before a handler runs.
  PublishField("Edit1", Edit1);
  PublishField("Label1", Label1);
  PublishField("Button1", Button1);
  PublishField("Button2", Button2);
  PublishField("Button3", Button3);
  PublishField("Button4", Button4);
  PublishField("Label2", Label2);
  PublishField("Label3", Label3);
  PublishField("Label4", Label4);
  PublishField("Label5", Label5);
  PublishField("ExeInfo1", ExeInfo1);
  // The lambdas hold a bare this, so they must not be called once the form is gone.
  PublishHandler("Button1Click", [this] { Button1Click(); });
  PublishHandler("Label5Click", [this] { Label5Click(); });
  PublishHandler("FormCreate", [this] { FormCreate(); });
  PublishHandler("Button4Click", [this] { Button4Click(); });
  PublishHandler("Button2Click", [this] { Button2Click(); });
}

const platform::ClassInfo& TForm1::StaticClass() {
  static const platform::ClassInfo info{"TForm1", &TForm::StaticClass(), {}, {}};
  return info;
}

void TForm1::FormCreate() {
  Edit1->SetText(GetMachineFingerprint());
  // Print uses the printing of the program that started, not of one installed since.
  platform::PreparePrinting();
}

void TForm1::Button1Click() {
  Edit1->CopyToClipboard();
}

void TForm1::Button2Click() {
  Close();
}

void TForm1::Label5Click() {
  platform::Application().OpenWebAddress(settings::kWebAddress);
}

void TForm1::Button4Click() {
  platform::Printer printer;  // aborts the job if anything below fails
  // If reading a value throws inside the lambda, the exception leaves through PrintReport and
  // unwinds printer.
  PrintReport(printer, [this] {
    return BuildReport({ExeInfo1->ComputerName(), ExeInfo1->CompanyName(), ExeInfo1->OSName(),
                        platform::RunningOsFamily(), Edit1->Text()});
  });
}

}  // namespace tavrel
