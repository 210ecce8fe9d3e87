/*
 * Builds the text that fxhost prints: the class list, a parameter dump, a tree of custom views and
 * the journal. ParameterText writes a header of host and properties, then one tab-separated line
 * per parameter, indented two spaces per group level; Depth finds that level by walking group ids
 * through the store. DescribeView recurses through a view's subviews with the same indentation.
 * Each function returns a string and prints nothing.
 */
#include "Hosts/FxPlug/ParamText.h"

#include <cstdio>
#include <map>
#include <sstream>

namespace FxEmulation {
namespace {

std::string Flags(unsigned int flags) {
  char text[16];
  // For example, flags 5 print as 0x05; the 16-byte buffer holds any unsigned int written in hex.
  std::snprintf(text, sizeof text, "0x%02X", flags);
  return text;
}

std::string Details(const HostParam& param) {
  std::ostringstream text;
  // Sliders show their range as [min, max] and pop-ups their entries as {a | b | c}. Every other
  // kind gets empty details, which leaves that column empty.
  switch (param.kind) {
    case ParamKind::FloatSlider:
    case ParamKind::AngleSlider:
    case ParamKind::IntSlider:
      text << "[" << param.min << ", " << param.max << "]";
      break;
    case ParamKind::Popup: {
      text << "{";
      for (size_t i = 0; i < param.entries.size(); ++i) text << (i ? " | " : "") << param.entries[i];
      text << "}";
      break;
    }
    default:
      break;
  }
  return text.str();
}

int Depth(const ParameterStore& store, const HostParam& param) {
  int depth = 0;
  // Follows parent groups until group 0. A group id that is not in the store ends the chain, and
  // the limit of 64 stops a chain that loops. For example, a parameter in a group nested in a
  // top-level group has depth 2.
  for (FxParameterId group = param.group; group != 0 && depth < 64; ++depth) {
    const HostParam* parent = store.Find(group);
    group = parent != nullptr ? parent->group : 0;
  }
  return depth;
}

void DescribeView(NSView& view, int depth, std::ostringstream& text) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  // Only buttons and pop-ups produce lines. Other views print nothing themselves, but their
  // subviews are still visited one level deeper.
  if (NSButton* button = view.asButton()) {
    text << indent << "button \"" << button->title() << "\"\n";
  } else if (NSPopUpButton* popup = view.asPopUpButton()) {
    text << indent << "pop-up tag " << popup->tag() << "\n";
    for (int i = 0; i < popup->numberOfItems(); ++i) {
      const NSMenuItem& item = popup->itemArray()[static_cast<size_t>(i)];
      // The selected item is marked with "* ", and separators print as ----.
      text << indent << (i == popup->indexOfSelectedItem() ? "* " : "  ") << i << " "
           << (item.separator ? "----" : item.title) << "\n";
    }
  }
  for (const auto& subview : view.subviews()) DescribeView(*subview, depth + 1, text);
}

}  // namespace

std::string ClassListText(const std::vector<PlugInClass>& classes) {
  std::ostringstream text;
  for (const PlugInClass& entry : classes) {
    text << entry.className << "\t" << entry.displayName << "\t" << entry.group << "\t" << entry.effectFamily << " "
         << entry.effectId << "\t" << entry.uniqueId << "\n";
  }
  return text.str();
}

std::string ParameterText(const PlugInInstance& instance, double time) {
  std::ostringstream text;
  text << "host " << ApplicationKey(instance.Config().application) << ", addParameters "
       << (instance.ParametersAdded() ? "YES" : "NO") << "\n";
  text << "properties";
  for (const auto& [key, value] : instance.Properties()) text << " " << key << "=" << (value ? "YES" : "NO");
  text << "\n";
  const ParameterStore& store = instance.Parameters();
  for (const HostParam& param : store.All()) {
    // Custom parameters print their custom value. Other parameters print their value at `time`, or
    // a default-constructed ParamValue when Get returns none.
    const std::string value = param.kind == ParamKind::Custom
                                  ? CustomText(param.custom)
                                  : ValueText(param.kind, store.Get(param.id, param.kind, time).value_or(ParamValue{}));
    text << std::string(static_cast<size_t>(Depth(store, param)) * 2, ' ') << param.id << "\t" << KindName(param.kind)
         << "\t" << param.name << "\t" << value << "\t" << Details(param) << "\tflags " << Flags(param.flags) << "\n";
  }
  return text.str();
}

std::string ViewText(const PlugInInstance& instance) {
  std::ostringstream text;
  for (const auto& [id, view] : instance.Views()) {
    text << "view of " << id << "\n";
    // Views start at depth 1, so their contents are indented under their "view of" line.
    DescribeView(*view, 1, text);
  }
  return text.str();
}

std::string JournalText(const HostJournal& journal) {
  std::string text;
  for (const std::string& line : journal.Lines()) text += line + "\n";
  return text;
}

}  // namespace FxEmulation
