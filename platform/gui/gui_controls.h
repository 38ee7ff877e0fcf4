// Components, controls and forms over the toolkit's widgets, with their properties under VCL names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

class TGuiAction;
class TGuiForm;
class TGuiMenu;

// Something with a name that an owner frees (controls, menus, actions,
// timers, forms). An owner frees the components it owns with itself, last
// first; a component without an owner belongs to whoever made it. Freeing a
// component takes it out of its owner's list.
class TGuiComponent {
public:
  TGuiComponent();
  virtual ~TGuiComponent();
  TGuiComponent(const TGuiComponent&) = delete;
  TGuiComponent& operator=(const TGuiComponent&) = delete;

  const std::string& GetName() const { return FName; }
  void SetName(const std::string& value) { FName = value; }
  TGuiComponent* GetOwner() const { return FOwner; }
  // Moves the component from its present owner's list into the given one's
  // (nullptr: no owner).
  void SetOwner(TGuiComponent* owner);
  // The owned component of that name (ASCII case ignored), or nullptr.
  TGuiComponent* FindComponent(std::string_view name) const;
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TGuiComponent* Component(int index) const { return FComponents[static_cast<size_t>(index)]; }

  // The cell a weak reference watches: it reads nullptr once the component is freed.
  std::weak_ptr<TGuiComponent*> Cell() const { return FCell; }

protected:
  // Frees the owned components (descendants call it first in their destructors).
  void FreeComponents();

private:
  std::string FName;
  TGuiComponent* FOwner = nullptr;
  std::vector<TGuiComponent*> FComponents;
  std::shared_ptr<TGuiComponent*> FCell;
};

// A reference to a component that reads nullptr once the component is freed.
template <class T> class TGuiRef {
public:
  TGuiRef() = default;
  TGuiRef(T* component) { *this = component; }
  TGuiRef& operator=(T* component) {
    FCell = component ? component->Cell() : std::weak_ptr<TGuiComponent*>();
    return *this;
  }
  T* Get() const {
    auto cell = FCell.lock();
    return cell && *cell ? static_cast<T*>(*cell) : nullptr;
  }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

private:
  std::weak_ptr<TGuiComponent*> FCell;
};

// A component with a widget of the toolkit: position and size in pixels.
// SetBounds decides what a change does beyond moving the widget.
class TGuiWidgetComponent : public TGuiComponent {
public:
  int32_t GetLeft() const;
  void SetLeft(int32_t value) { SetBounds(value, GetTop(), GetWidth(), GetHeight()); }
  int32_t GetTop() const;
  void SetTop(int32_t value) { SetBounds(GetLeft(), value, GetWidth(), GetHeight()); }
  int32_t GetWidth() const;
  void SetWidth(int32_t value) { SetBounds(GetLeft(), GetTop(), value, GetHeight()); }
  int32_t GetHeight() const;
  void SetHeight(int32_t value) { SetBounds(GetLeft(), GetTop(), GetWidth(), value); }
  virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  // The toolkit's widget (for the windowing library only).
  void* NativeWidget() const { return FWidget; }

protected:
  void* FWidget = nullptr; // owned by the descendant
};

enum class TGuiAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
const std::vector<std::string>& GuiAlignNames();

// Anchor bits.
enum : uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

enum class TGuiControlKind : uint8_t {
  Panel,      // a windowed container
  Label,      // static text; no window of its own, so it cannot be a parent
  Edit,       // one line of text
  Button,     // a push button
  CheckBox,   // a check box
  ToolBar,    // a row of tool buttons
  StatusBar,  // one simple panel of text
  ControlBar, // a container of bands
  Animation,  // an animation's place
  Frame,      // a frame: a container of its own design
};

// One control with its widget. Its properties are the VCL control's:
// position and size in the parent, alignment, anchors, caption, hint,
// colour, font. The control places itself in a form's client area or in a
// windowed control; aligned controls are laid out by their parent.
class TGuiControl : public TGuiWidgetComponent {
public:
  explicit TGuiControl(TGuiControlKind kind);
  ~TGuiControl() override;

  TGuiControlKind GetKind() const { return FKind; }
  // Every kind but a label has a window and can hold other controls.
  bool IsWindowed() const { return FKind != TGuiControlKind::Label; }
  // Places the control in the form's client area.
  void SetParentForm(TGuiForm* form);
  // Places the control inside another; false, and nothing changes, when
  // that control has no window (or is this one).
  bool SetParentControl(TGuiControl* control);
  bool HasParent() const;
  // Takes the control out of its parent into a small floating window of its
  // own at the same screen place (as a tool bar dragged off its dock).
  void Float();
  // Floats the control as Float does, its top-left corner at the screen
  // point and its size kept; a floating control just moves there.
  void FloatAt(int32_t screenX, int32_t screenY);
  bool GetFloating() const;
  TGuiForm* GetParentForm() const { return FParentForm.Get(); }
  TGuiControl* GetParentControl() const { return FParentControl.Get(); }

  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  // Visible as set (the widget shows once its window shows).
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool value);
  bool GetEnabled() const;
  void SetEnabled(bool value);
  // Gives the control (or its first part that takes the keyboard) the focus.
  void SetFocus();
  TGuiAlign GetAlign() const { return FAlign; }
  void SetAlign(TGuiAlign value);
  uint8_t GetAnchors() const { return FAnchors; }
  void SetAnchors(uint8_t value) { FAnchors = value; }
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value) { FAutoSize = value; }
  std::string GetCaption() const;
  void SetCaption(const std::string& value);
  // The width the caption needs in the control's font (a label, check box or
  // button); 0 for the other kinds.
  int32_t CaptionWidth() const;
  std::string GetHint() const;
  void SetHint(const std::string& value);
  bool GetShowHint() const { return FShowHint; }
  void SetShowHint(bool value) { FShowHint = value; }
  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t value);
  int32_t GetTabOrder() const { return FTabOrder; }
  void SetTabOrder(int32_t value) { FTabOrder = value; }
  // False: the Tab key passes the control (and its parts) by; a click still
  // gives it the focus.
  bool GetTabStop() const { return FTabStop; }
  void SetTabStop(bool value);
  int32_t GetTag() const { return FTag; }
  void SetTag(int32_t value) { FTag = value; }

  std::string GetFontName() const;
  void SetFontName(const std::string& value);
  int32_t GetFontSize() const;
  void SetFontSize(int32_t value);
  // Pixels; negative: character height without internal leading.
  int32_t GetFontHeight() const;
  void SetFontHeight(int32_t value);
  // Bits: fsBold 1, fsItalic 2, fsUnderline 4, fsStrikeOut 8.
  uint8_t GetFontStyle() const;
  void SetFontStyle(uint8_t value);
  int32_t GetFontColor() const { return FFontColor; }
  void SetFontColor(int32_t value) { FFontColor = value; }
  int32_t GetFontCharset() const { return FFontCharset; }
  void SetFontCharset(int32_t value) { FFontCharset = value; }
  // Whether the control's font is installed (the windowing system puts no
  // other in its place) and has a glyph of its own for every character of
  // the text.
  bool FontDrawsText(const std::string& text) const;

  // The control's published properties under their VCL names, as text
  // ("Left", "Hint", "TabOrder", "Font.Name" ...; names without regard to
  // ASCII case). False for a name that the control does not publish.
  bool GetProperty(std::string_view name, std::string& value) const;
  bool SetProperty(std::string_view name, const std::string& value);

  // Files dropped on a container control while it accepts them, in the
  // order the desktop gives them.
  bool GetAcceptDrops() const;
  void SetAcceptDrops(bool value);
  std::function<void(const std::vector<std::string>& paths)> OnFilesDropped;

  // Lays out the aligned controls inside this one.
  void Realign();

  // The menu whose submenu pops up where the user right-clicks the control
  // (nullptr: none). Not owned; a freed menu pops up nothing.
  void SetPopupMenu(TGuiMenu* menu, int submenu = 0);
  TGuiMenu* GetPopupMenu() const;
  // Pops the popup menu up at a screen point, as a right click does; false
  // without one.
  bool PopupAt(int32_t screenX, int32_t screenY);

protected:
  // The widget that holds children (the control's own for containers; a
  // scroll box gives its scrolled area).
  virtual void* containerWidget() const;
  // A child control has just been placed into this one (its widget given);
  // a kind of control that lays out its children itself takes it in here.
  virtual void childPlaced(void* /*widget*/) {}
  // The published properties a kind of control adds, tried before the
  // common ones; false for a name it does not publish.
  virtual bool GetOwnProperty(std::string_view, std::string&) const { return false; }
  virtual bool SetOwnProperty(std::string_view, const std::string&) { return false; }

private:
  void attach(void* parentWidget);

  TGuiControlKind FKind;
  TGuiRef<TGuiForm> FParentForm;
  TGuiRef<TGuiControl> FParentControl;
  TGuiRef<TGuiMenu> FPopupMenu;
  int FPopupSubmenu = 0;
  TGuiAlign FAlign = TGuiAlign::alNone;
  uint8_t FAnchors = akLeft | akTop;
  bool FVisible = true;
  bool FAutoSize = false;
  bool FShowHint = false;
  int32_t FColor = 0;
  int32_t FTabOrder = -1;
  bool FTabStop = true;
  int32_t FTag = 0;
  int32_t FFontColor = 0;
  int32_t FFontCharset = 1;
  int32_t FFontHeight = -11;
};

// A top-level window. It sees key events before its controls (key
// preview): an enabled action it owns answers its shortcut, other keys go
// to OnKeyDown. Files dropped on it while AcceptDrops is on go to
// OnFilesDropped in the order the desktop gives them. A move or resize that
// happens while a mouse button is held starts a size-move, which ends when
// the button is released. The close box asks OnCloseQuery (none: allowed);
// an allowed close hides the window. A form docked into another fills that
// form's client area and its events are its own.
class TGuiForm : public TGuiWidgetComponent {
public:
  TGuiForm();
  ~TGuiForm() override;

  std::string GetCaption() const;
  void SetCaption(const std::string& value);
  // The name of the control that has (or last had) the keyboard focus in
  // the window; empty when none has.
  std::string ActiveControlName() const;
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  bool GetVisible() const;
  void SetVisible(bool value);
  // Moves the form to the centre of the screen's work area, its size kept.
  void CentreOnScreen();
  // The close box: OnCloseQuery decides; an allowed close hides the form.
  // True when the form closed.
  bool Close();
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value) { FAutoSize = value; }
  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t value);
  bool GetAlphaBlend() const { return FAlphaBlend; }
  void SetAlphaBlend(bool value);
  int32_t GetAlphaBlendValue() const { return FAlphaBlendValue; }
  void SetAlphaBlendValue(int32_t value);
  bool GetTransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(bool value) { FTransparentColor = value; }
  int32_t GetTransparentColorValue() const { return FTransparentColorValue; }
  void SetTransparentColorValue(int32_t value) { FTransparentColorValue = value; }
  // Popup mode explicit: the form stays above the main window.
  bool GetStayOnTop() const { return FStayOnTop; }
  void SetStayOnTop(bool value);
  int32_t GetModalResult() const { return FModalResult; }
  void SetModalResult(int32_t value) { FModalResult = value; }
  bool GetAcceptDrops() const;
  void SetAcceptDrops(bool value);
  bool GetSizeMove() const { return FSizeMove; }
  // The screen cursor shown over the form (0: the default).
  int32_t GetCursorNumber() const { return FCursor; }
  void SetCursorNumber(int32_t value);

  // Puts the form into the host's client area, filling it; nullptr or the
  // form itself does nothing. The form stays a component of its owner.
  void DockInto(TGuiForm* host);
  // Makes the form a window of its own again.
  void Undock();
  TGuiForm* GetHost() const { return FHost.Get(); }
  // Lays out the aligned controls and a docked form.
  void Realign();

  std::function<void(uint16_t key, uint32_t shift)> OnKeyDown;
  // Mouse input: the input message number (67 down, 68 up, 69 move, 70
  // wheel up, 71 wheel down), the button (0 left, 1 right, 2 middle), the
  // shift state and the position in the client area.
  std::function<void(int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y)> OnMouse;
  std::function<void(const std::vector<std::string>& paths)> OnFilesDropped;
  std::function<void()> OnStartSizeMove;
  std::function<void()> OnEndSizeMove;
  std::function<bool()> OnCloseQuery;
  std::function<bool(int32_t& width, int32_t& height)> OnCanResize;
  std::function<void()> OnConstrainedResize;
  std::function<void()> OnResize;
  std::function<void()> OnShow;
  // The window stopped being the active one.
  std::function<void()> OnDeactivate;

  // The window's client area (for the windowing library only).
  void* ClientWidget() const;

  // Used by the window: the key preview (true when an action took the key),
  // the size-move notifications.
  bool PreviewKey(uint16_t key, uint32_t shift);
  void BeginSizeMove();
  void FinishSizeMove();

private:
  TGuiRef<TGuiForm> FHost;
  TGuiRef<TGuiForm> FDocked;
  bool FAutoSize = false;
  bool FAlphaBlend = false;
  bool FTransparentColor = false;
  bool FStayOnTop = false;
  bool FSizeMove = false;
  int32_t FColor = 0;
  int32_t FAlphaBlendValue = 255;
  int32_t FTransparentColorValue = 0;
  int32_t FModalResult = 0;
  int32_t FCursor = 0;
};

// Gives the control to the window as its owner, names it, places it in the
// window (or in the parent control) at the given bounds, and returns it.
TGuiControl* PlaceControl(TGuiControl* control, TGuiForm* window, TGuiControl* parent,
                          const std::string& name, int32_t left, int32_t top, int32_t width,
                          int32_t height);

// Makes every label of the window as wide as its caption needs in the
// window's fonts (a design laid out for a smaller font cuts captions off).
// Labels one above the other at the same place are a column and grow
// together; the controls of the same parent that stand right of a column
// within its rows move right by as much, and the window grows to hold them.
void FitLabelsToCaptions(TGuiForm& window);

// Screen cursor n (n >= 1) from a cursor or picture file; false when the
// file cannot be read (the default cursor then stands for it).
bool LoadGuiCursor(int32_t number, const std::string& path);
// Shows screen cursor n (0: the default) over a widget of the toolkit (for
// the windowing library only).
void ShowGuiCursorOn(void* widget, int32_t number);

} // namespace kuv
