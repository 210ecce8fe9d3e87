// CFxTransitionsHostBase: the custom views of hosts that show them, the
// option strip (Info, Help) and the preset list view.
#include "HostSDK/FxPlug/FxParameterRetrievalAPI.h"
#include "Plugins/TransitionsFx/FxHostBase.h"

namespace {

// Both the option strip and the preset list view use this 150 by 22 frame.
constexpr NSRect kStripFrame = {0, 0, 150, 22};
constexpr int kSmallSquareBezel = 10;
// The system font of the mini control size.
constexpr double kMiniFontSize = 9;

std::shared_ptr<NSButton> MiniButton(const char* title, const NSRect& frame, NSAction action) {
  auto button = std::make_shared<NSButton>(frame);
  button->setTitle(title);
  button->setBezelStyle(kSmallSquareBezel);
  button->setControlSize(NSControlSizeMini);
  button->setFontSize(kMiniFontSize);
  button->setAction(std::move(action));
  return button;
}

// The defaults give a plain entry with tag 0 and no action of its own; the preset names are added
// this way, so the popup's action handles them.
NSMenuItem Item(std::string title, int tag = 0, NSAction action = {}) {
  NSMenuItem item;
  item.title = std::move(title);
  item.tag = tag;
  item.action = std::move(action);
  return item;
}

}  // namespace

// Only the two custom parameters get a view; any other id gets null.
std::shared_ptr<NSView> CFxTransitionsHostBase::createViewForParm(FxParameterId parmId) {
  if (parmId == kFxPresetViewParamId) return createPresetListView();
  if (parmId == kFxOptionsParamId) return createOptionsStripView();
  return nullptr;
}

std::shared_ptr<NSView> CFxTransitionsHostBase::createOptionsStripView() {
  auto strip = std::make_shared<NSView>(kStripFrame);
  // The button actions capture this, so the strip calls back into the instance that made it; that
  // instance also keeps the strip in m_pOptionsView.
  strip->addSubview(MiniButton("Info", NSRect{2, 2, 44, 18}, [this](NSView*) { onInfoButton(); }));
  strip->addSubview(MiniButton("Help", NSRect{52, 2, 44, 18}, [this](NSView*) { onHelpButton(); }));
  m_pOptionsView = strip;
  return strip;
}

std::shared_ptr<NSView> CFxTransitionsHostBase::createPresetListView() {
  auto view = std::make_shared<NSView>(kStripFrame);
  auto popup = std::make_shared<NSPopUpButton>(NSRect{2, 2, 148, 18});
  // The popup's tag is the parameter id, and its action passes the sender on as a popup, or null
  // when there is no sender.
  popup->setTag(static_cast<int>(kFxPresetViewParamId));
  popup->setControlSize(NSControlSizeMini);
  popup->setFontSize(kMiniFontSize);
  popup->setAction([this](NSView* sender) { onPresetList(sender != nullptr ? sender->asPopUpButton() : nullptr); });
  const std::vector<std::string> names = getPresetListNames();
  for (const std::string& name : names) popup->addItem(Item(name));
  // Indices follow item order: with names A and B the list is A 0, B 1, separator 2, None 3,
  // separator 4, Save 5, Load 6; with no names the first separator is left out and None is 0.
  if (!names.empty()) popup->addItem(NSMenuItem::separatorItem());
  popup->addItem(Item("None", kFxNonePresetTag));
  popup->addItem(NSMenuItem::separatorItem());
  popup->addItem(Item("Save preset...", 0, [this](NSView*) { onPresetSave(); }));
  popup->addItem(Item("Load preset...", 0, [this](NSView*) { onPresetLoad(); }));

  FxCustomParameterValue value;
  auto* read = FxAPIFor<FxParameterRetrievalAPI>(m_apiManager);
  // The saved custom value is used as an item index only when it holds a double; a missing API, a
  // failed read or another type leaves the popup's default selection. In the example above, 3
  // selects None.
  if (read != nullptr && read->getCustomParameterValue(&value, kFxPresetViewParamId)) {
    if (const double* number = std::get_if<double>(&value)) popup->selectItemAtIndex(static_cast<int>(*number));
  }
  view->addSubview(popup);
  m_pPresetView = view;
  return view;
}
