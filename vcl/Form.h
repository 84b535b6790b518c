// TForm: a top-level window with a single, fixed border (the user cannot resize it) and a title
// bar with system menu, minimise and maximise buttons. Every control on it draws in the form's
// font. A form is made hidden; Show shows it, Close hides it, and closing the application's main
// form, by Close or from the title bar, ends the application's loop.
#pragma once

#include <string>
#include <utility>

#include "rtl/Object.h"
#include "vcl/Control.h"
#include "vcl/Font.h"

namespace vcl {

class TForm : public TWinControl {
 public:
  explicit TForm(rtl::TComponent* AOwner);
  // Destroys the controls and components the form owns before the form itself.
  ~TForm() override;

  std::string Caption() const;
  void SetCaption(const std::string& Value);
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientSize(int AWidth, int AHeight);
  // The top left corner of the window's frame, on the screen.
  void SetPosition(int ALeft, int ATop);
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& Value);

  const rtl::TNotifyEvent& OnCreate() const { return FOnCreate; }
  void SetOnCreate(rtl::TNotifyEvent Value) { FOnCreate = std::move(Value); }

  // Makes the focus follow the tab order of the form's controls; call it after changing them.
  void UpdateTabOrder();

  void Show();
  bool Visible() const;
  void Close();

 protected:
  // Runs OnCreate; a derived form calls it once its controls and components are made.
  void DoCreate();

 private:
  TFont FFont;
  rtl::TNotifyEvent FOnCreate;
};

}  // namespace vcl
