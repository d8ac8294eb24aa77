// The visual components: forms, labels, edit boxes and buttons, over a per-platform peer.
#pragma once

#include "platform/forms/Component.h"
#include "platform/forms/Values.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavrel::platform {

class WidgetPeer;
class FormPeer;
class WindowBackend;

// What a form asks of the application that owns it: the window backend its native window comes
// from, the program's title, and the guard that keeps a handler's exception from the toolkit.
// The form's controls reach it through their form.
class FormHost {
 public:
  virtual WindowBackend* Backend() const = 0;
  virtual const std::string& Title() const = 0;
  virtual void Guard(const std::function<void()>& action) noexcept = 0;

 protected:
  ~FormHost() = default;
};

class TForm;

// A component with a place on a form: bounds, font, colour, cursor, caption and a click.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;
  static const ClassInfo& StaticClass();
  const ClassInfo& Class() const override { return StaticClass(); }

  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.width; }
  int Height() const { return bounds_.height; }
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  const Bounds& GetBounds() const { return bounds_; }

  virtual std::string Caption() const { return caption_; }
  virtual void SetCaption(const std::string& caption);
  const Font& GetFont() const { return font_; }
  void SetFont(const Font& font);
  Color GetColor() const { return color_; }
  void SetColor(Color color);
  Cursor GetCursor() const { return cursor_; }
  void SetCursor(Cursor cursor);
  int TabOrder() const;
  void SetTabOrder(int position);

  std::function<void()> OnClick;
  const std::string& OnClickName() const { return onClickName_; }
  // Binds OnClick to the form's published handler of that name; throws for an unknown one.
  void SetOnClickName(const std::string& name);
  // Runs the click handler as the user's click does, errors going to the form's host (without
  // one, to the caller).
  void Click();

  TForm* Parent() const { return parent_; }
  WidgetPeer* Peer() const { return peer_.get(); }

 protected:
  // Creates the native control on the parent form, with the control's text; called once, after
  // every stored property has been read.
  virtual std::unique_ptr<WidgetPeer> CreatePeer(FormPeer& parent);
  virtual bool Focusable() const { return false; }
  void SetPeer(std::unique_ptr<WidgetPeer> peer);

 private:
  friend class TForm;
  // Places the control on `parent`, with the form's font; its native control comes later.
  void Join(TForm& parent);

  TForm* parent_ = nullptr;
  std::unique_ptr<WidgetPeer> peer_;
  Bounds bounds_;
  std::string caption_;
  Font font_;
  Color color_{Color::Role::ButtonFace};
  Cursor cursor_ = Cursor::Default;
  std::string onClickName_;
};

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner) : TControl(owner) {}
  static const ClassInfo& StaticClass();
  const ClassInfo& Class() const override { return StaticClass(); }

  // The control this label names, for screen readers; null when it names none.
  TControl* FocusControl() const { return focusControl_; }
  // Names a control of the same form; throws InvalidArgument for any other.
  void SetFocusControl(TControl* control);

 protected:
  std::unique_ptr<WidgetPeer> CreatePeer(FormPeer& parent) override;

 private:
  TControl* focusControl_ = nullptr;
};

class TButton : public TControl {
 public:
  explicit TButton(TComponent* owner) : TControl(owner) {}
  static const ClassInfo& StaticClass();
  const ClassInfo& Class() const override { return StaticClass(); }

 protected:
  std::unique_ptr<WidgetPeer> CreatePeer(FormPeer& parent) override;
  bool Focusable() const override { return true; }
};

class TEdit : public TControl {
 public:
  explicit TEdit(TComponent* owner);
  static const ClassInfo& StaticClass();
  const ClassInfo& Class() const override { return StaticClass(); }

  std::string Text() const;
  void SetText(const std::string& text);
  // The selection, in UTF-16 units from the start of the text (one per character, two for a
  // character past U+FFFF), as the native edit boxes count it.
  int SelStart() const;
  int SelLength() const;
  void SetSelection(int start, int length);
  // Puts the current selection on the clipboard as text.
  void CopyToClipboard();

 protected:
  std::unique_ptr<WidgetPeer> CreatePeer(FormPeer& parent) override;
  bool Focusable() const override { return true; }

 private:
  std::string text_;  // held until the native control exists
};

enum class Position { Designed, ScreenCenter };

// A window. Its layout comes from the stored description named after its class; its handlers
// are published by the derived class with PublishHandler and its fields with PublishField.
// The members are in Controls.cpp, the loader in FormLoader.cpp and every class's property
// table in ControlProperties.cpp.
class TForm : public TControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;
  static const ClassInfo& StaticClass();
  const ClassInfo& Class() const override { return StaticClass(); }

  std::string Caption() const override;
  void SetCaption(const std::string& caption) override;
  Position GetPosition() const { return position_; }
  void SetPosition(Position position) { position_ = position; }

  std::function<void()> OnCreate;
  const std::string& OnCreateName() const { return onCreateName_; }
  void SetOnCreateName(const std::string& name);

  // Loads the stored description `text` (from `source`, for messages): creates the components in
  // stored order, assigns their properties, binds handlers and fields, then runs OnCreate.
  // Throws DescriptionError naming the line of the first fault.
  void LoadDescription(const std::string& text, const std::string& source);

  void Show();
  void Close();
  bool Visible() const;

  // The controls that take the focus, in focus order.
  const std::vector<TControl*>& FocusOrder() const { return focusOrder_; }
  void SetTabPosition(TControl& control, int position);

  std::function<void()> FindHandler(std::string_view handlerName) const override;
  std::function<void()> OnClose;  // set by the application for its main form
  FormPeer* Peer() const;
  // The application that owns the form; null for a form owned by anything else.
  FormHost* Host() const { return host_; }

 protected:
  void PublishHandler(std::string name, std::function<void()> handler);
  template <class T>
  void PublishField(std::string name, T*& field) {
    fields_.push_back({std::move(name), [&field](TComponent& c) {
                         field = dynamic_cast<T*>(&c);
                         return field != nullptr;
                       }});
  }

 private:
  friend class TControl;
  void EnsurePeer();
  // Runs a handler in the host's guard, or directly where there is no host.
  void RunHandler(const std::function<void()>& handler) const;

  struct Field {
    std::string name;
    std::function<bool(TComponent&)> bind;
  };
  FormHost* host_;
  std::vector<std::pair<std::string, std::function<void()>>> handlers_;
  std::vector<Field> fields_;
  std::vector<TControl*> focusOrder_;
  Position position_ = Position::Designed;
  std::string onCreateName_;
  bool peerCreated_ = false;
};

}  // namespace tavrel::platform
