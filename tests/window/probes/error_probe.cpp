// Test driver for the default exception display: a small window whose buttons' click handlers
// throw, so the tests can see the error box the application shows and that the window carries on.
#include "platform/forms/Application.h"
#include "platform/forms/Controls.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

using tavrel::platform::Application;

// The window's layout, in the stored-description format; client pixels at 96 dots per inch.
constexpr char kDescription[] = R"(object Probe: TProbeForm
  Width = 376
  Height = 130
  Caption = "Error probe"
  Position = poScreenCenter
object Button1: TButton
  Left = 16
  Top = 24
  Width = 100
  Height = 25
  Caption = "Broken"
  TabOrder = 0
  OnClick = ThrowBare
object Button2: TButton
  Left = 132
  Top = 24
  Width = 100
  Height = 25
  Caption = "Stopped."
  TabOrder = 1
  OnClick = ThrowEndingInDot
object Button3: TButton
  Left = 248
  Top = 24
  Width = 100
  Height = 25
  Caption = "Close"
  TabOrder = 2
  OnClick = CloseClick
object Button4: TButton
  Left = 16
  Top = 60
  Width = 100
  Height = 25
  Caption = "Markup"
  TabOrder = 3
  OnClick = ThrowMarkup
)";

class TProbeForm : public tavrel::platform::TForm {
 public:
  explicit TProbeForm(tavrel::platform::TComponent* owner) : TForm(owner) {
    PublishHandler("ThrowBare", [] { throw std::runtime_error("Broken"); });
    PublishHandler("ThrowEndingInDot", [] { throw std::runtime_error("Stopped."); });
    PublishHandler("CloseClick", [this] { Close(); });
    // A message quoting text from outside, which must show as it is, not as markup.
    PublishHandler("ThrowMarkup", [] { throw std::runtime_error("<b>Bold</b> &amp; text."); });
  }
  static const tavrel::platform::ClassInfo& StaticClass() {
    static const tavrel::platform::ClassInfo info{"TProbeForm", &TForm::StaticClass(), {}, {}};
    return info;
  }
  const tavrel::platform::ClassInfo& Class() const override { return StaticClass(); }
};

}  // namespace

int main() {
  if (!Application().Initialize()) return EXIT_FAILURE;
  Application().SetTitle("Tavrel");
  TProbeForm* form = nullptr;
  Application().CreateForm(form, kDescription);
  Application().Run();
  Application().Finish();
  return EXIT_SUCCESS;
}
