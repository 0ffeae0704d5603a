/*
 * Provides a drawing sink for tests that turns each command into one text entry in call order.
 * Gradients and line styles appear in the log by command name alone; the objects themselves are
 * kept in parallel lists, in the order they came. Tests compare joined() or parse single entries,
 * so the exact spelling of an entry is relied on elsewhere.
 */
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "format/gfx/Gfx.h"
#include "format/gfx/LineStyle.h"
#include "format/svg/element/Gradient.h"
#include "rt/NumberText.h"

namespace qntest {

// A sink that writes down every command it receives, numbers rounded to
// 1e-9 so that tests can compare texts.
class Recorder : public format::gfx::Gfx {
 public:
  static std::string n(double v) {
    // A tiny negative value such as -1e-12 rounds to negative zero. The comparison below replaces
    // it with plain 0, so that the sign cannot show up in the text.
    double r = std::round(v * 1e9) / 1e9;
    return rt::NumberText::floatToString(r == 0 ? 0 : r);
  }

  void size(double w, double h) override { log.push_back("size(" + n(w) + "," + n(h) + ")"); }
  void beginGradientFill(const std::shared_ptr<format::svg::element::Gradient>& g) override {
    grads.push_back(g);
    log.push_back("beginGradientFill");
  }
  void beginFill(int c, double a) override { log.push_back("beginFill(" + std::to_string(c) + "," + n(a) + ")"); }
  void endFill() override { log.push_back("endFill"); }
  void lineStyle(const std::shared_ptr<format::gfx::LineStyle>& s) override {
    styles.push_back(s);
    log.push_back("lineStyle");
  }
  void endLineStyle() override { log.push_back("endLineStyle"); }
  void moveTo(double x, double y) override { log.push_back("moveTo(" + n(x) + "," + n(y) + ")"); }
  void lineTo(double x, double y) override { log.push_back("lineTo(" + n(x) + "," + n(y) + ")"); }
  void curveTo(double cx, double cy, double x, double y) override {
    log.push_back("curveTo(" + n(cx) + "," + n(cy) + "," + n(x) + "," + n(y) + ")");
  }
  void eof() override { log.push_back("eof"); }

  std::string joined() const {
    std::string s;
    // The blank goes in front of every entry but the first, and an empty log gives an empty
    // string.
    for (const auto& e : log) s += (s.empty() ? "" : " ") + e;
    return s;
  }

  std::vector<std::string> log;
  std::vector<std::shared_ptr<format::svg::element::Gradient>> grads;
  std::vector<std::shared_ptr<format::gfx::LineStyle>> styles;
};

}  // namespace qntest
