// The parse step of the parser base: a step that raises ends the parse.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "q3d/loaders/parsers/ParserBase.h"

namespace {

// A parser whose first step fails half-way.
class FailingParser : public q3d::loaders::parsers::ParserBase {
 public:
  int steps = 0;
  bool proceedParsing() override {
    ++steps;
    throw std::runtime_error("broken input");
  }
};

TEST(ParserBase, AStepThatRaisesEndsTheParse) {
  auto parser = std::make_shared<FailingParser>();
  EXPECT_ANY_THROW(parser->parseStep());
  ASSERT_EQ(parser->steps, 1);
  // The parser stopped part-way through a step: nothing runs it again.
  for (int i = 0; i < 3; ++i) {
    try {
      parser->parseStep();
    } catch (...) {
    }
  }
  EXPECT_EQ(parser->steps, 1) << "a step ran after one that raised";
  EXPECT_FALSE(parser->get_parsingComplete());
}

}  // namespace
