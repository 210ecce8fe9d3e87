// What happened between the host and a plug-in instance, one line per event
// in order: undo groups, actions, the plug-in's parameter writes, the host's
// refusals. Tests and fxhost read it; nothing in the host acts on it.
#pragma once

#include <string>
#include <vector>

namespace FxEmulation {

class HostJournal {
 public:
  void Record(std::string line) { m_lines.push_back(std::move(line)); }
  // A value or call of the plug-in's that the host did not take.
  void Refuse(const std::string& why) {
    m_refusals.push_back(why);
    Record("refused: " + why);
  }
  const std::vector<std::string>& Lines() const { return m_lines; }
  const std::vector<std::string>& Refusals() const { return m_refusals; }
  void Clear() {
    m_lines.clear();
    m_refusals.clear();
  }

 private:
  std::vector<std::string> m_lines;
  std::vector<std::string> m_refusals;
};

}  // namespace FxEmulation
