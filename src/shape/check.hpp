#pragma once
#include <ostream>
#include <string>

#include "replay.hpp"
namespace shape {
class CheckReport {
 public:
  CheckReport(std::string name, std::ostream& out)
      : name(std::move(name)), out(out) {}
  void echo(const LineSeen&, int) {}
  void applied(const LineSeen&, const BSTSET&, int&) {}
  void rejected(const LineSeen&, int) {}
  void stuck(const LineSeen&, char) {}
  bool stopped() const { return out.fail(); }
  void finish() {}
  unsigned long long warnings() const { return 0; }

 private:
  std::string name;
  std::ostream& out;
};
}  // namespace shape
