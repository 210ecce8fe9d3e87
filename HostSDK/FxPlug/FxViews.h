// A small view model standing in for NSView, NSButton and NSPopUpButton:
// what a plug-in builds for a custom parameter and a host shows, clicks and
// draws. Views are shared: the plug-in keeps one reference, the host the
// other. Actions are callables the plug-in sets; they may reach the
// plug-in instance, so a host drops its views before the instance.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct NSRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

enum NSControlSize : int { NSControlSizeRegular = 0, NSControlSizeSmall = 1, NSControlSizeMini = 2 };

class NSView;
class NSButton;
class NSPopUpButton;
// A target and action: called with the control that sent it.
using NSAction = std::function<void(NSView* sender)>;

class NSView {
 public:
  explicit NSView(const NSRect& frame) : m_frame(frame) {}
  virtual ~NSView() = default;

  const NSRect& frame() const { return m_frame; }
  void addSubview(std::shared_ptr<NSView> view) { m_subviews.push_back(std::move(view)); }
  const std::vector<std::shared_ptr<NSView>>& subviews() const { return m_subviews; }
  // What kind of control the view is (isKindOfClass:), null when it is not one.
  virtual NSButton* asButton() { return nullptr; }
  virtual NSPopUpButton* asPopUpButton() { return nullptr; }

  int tag() const { return m_tag; }
  void setTag(int tag) { m_tag = tag; }
  // The first view of this tree (this one included) with `tag`, or null.
  NSView* viewWithTag(int tag) {
    if (m_tag == tag) return this;
    for (const auto& view : m_subviews) {
      if (NSView* found = view->viewWithTag(tag)) return found;
    }
    return nullptr;
  }

 private:
  NSRect m_frame;
  std::vector<std::shared_ptr<NSView>> m_subviews;
  int m_tag = 0;
};

// Common to buttons and pop-ups.
class NSControl : public NSView {
 public:
  using NSView::NSView;
  void setAction(NSAction action) { m_action = std::move(action); }
  const NSAction& action() const { return m_action; }
  void setControlSize(NSControlSize size) { m_controlSize = size; }
  NSControlSize controlSize() const { return m_controlSize; }
  void setFontSize(double points) { m_fontSize = points; }
  double fontSize() const { return m_fontSize; }

 private:
  NSAction m_action;
  NSControlSize m_controlSize = NSControlSizeRegular;
  double m_fontSize = 13;
};

class NSButton : public NSControl {
 public:
  using NSControl::NSControl;
  NSButton* asButton() override { return this; }
  void setTitle(std::string title) { m_title = std::move(title); }
  const std::string& title() const { return m_title; }
  void setBezelStyle(int style) { m_bezelStyle = style; }
  int bezelStyle() const { return m_bezelStyle; }
  // What a click does: the action, with the button as sender.
  void performClick() {
    if (action()) action()(this);
  }

 private:
  std::string m_title;
  int m_bezelStyle = 0;
};

struct NSMenuItem {
  std::string title;
  int tag = 0;
  bool separator = false;
  NSAction action;  // when empty, choosing the item sends the pop-up's action
  std::string keyEquivalent;

  static NSMenuItem separatorItem() {
    NSMenuItem item;
    item.separator = true;
    return item;
  }
};

class NSPopUpButton : public NSControl {
 public:
  using NSControl::NSControl;
  NSPopUpButton* asPopUpButton() override { return this; }
  void addItem(NSMenuItem item) { m_items.push_back(std::move(item)); }
  const std::vector<NSMenuItem>& itemArray() const { return m_items; }
  int numberOfItems() const { return static_cast<int>(m_items.size()); }
  // -1 when nothing is selected.
  int indexOfSelectedItem() const { return m_selected; }
  // An index outside the items selects nothing.
  void selectItemAtIndex(int index) { m_selected = index >= 0 && index < numberOfItems() ? index : -1; }
  bool selectItemWithTag(int tag) {
    for (int i = 0; i < numberOfItems(); ++i) {
      if (!m_items[static_cast<size_t>(i)].separator && m_items[static_cast<size_t>(i)].tag == tag) {
        m_selected = i;
        return true;
      }
    }
    return false;
  }
  // What the user choosing item `index` does: selects it and sends its
  // action, or the pop-up's. Separators and indexes outside the items
  // cannot be chosen (false).
  bool chooseItemAtIndex(int index) {
    if (index < 0 || index >= numberOfItems() || m_items[static_cast<size_t>(index)].separator) return false;
    m_selected = index;
    const NSAction& itemAction = m_items[static_cast<size_t>(index)].action;
    if (itemAction) {
      itemAction(this);
    } else if (action()) {
      action()(this);
    }
    return true;
  }

 private:
  std::vector<NSMenuItem> m_items;
  int m_selected = -1;
};
