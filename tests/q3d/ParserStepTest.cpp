#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nme/events/Event.h"
#include "q3d/loaders/parsers/ParserBase.h"
#include "rt/Dynamic.h"
#include "rt/Function.h"
#include "rt/Reflect.h"

namespace {

using q3d::loaders::parsers::ParserBase;

// A parser whose every step counts itself and tells its listeners, as a
// real one does when it announces an asset: done after `length` steps.
class CountedParser : public ParserBase {
 public:
  explicit CountedParser(int length) : ParserBase("plainText"), length_(length) {}
  int steps = 0;

  bool proceedParsing() override {
    ++steps;
    dispatchEvent(std::make_shared<nme::events::Event>("step"));
    return steps >= length_;
  }

 private:
  int length_;
};

// The step as a script calls it, by name.
bool stepByName(const std::shared_ptr<ParserBase>& p) {
  return rt::Reflect::field(rt::Dynamic::fromObject(p), "proceedParsing")().asBool();
}

// A step asked for from within a step (here by a listener of the event the
// step dispatches) does nothing and says there is more to parse; the step
// under way goes on and counts once.
TEST(ParserStep, AStepAskedForWithinAStepDoesNothing) {
  auto p = std::make_shared<CountedParser>(3);
  std::vector<bool> inner;
  bool asking = false;
  p->addEventListener("step", rt::makeFunction([&](rt::DynamicArgs) {
                        // Not from the inner step's own event: a step that ran
                        // would ask again for ever.
                        if (asking) return rt::Dynamic();
                        asking = true;
                        inner.push_back(stepByName(p));
                        asking = false;
                        return rt::Dynamic();
                      }));
  EXPECT_FALSE(stepByName(p));
  EXPECT_EQ(p->steps, 1);
  EXPECT_EQ(inner, std::vector<bool>{ParserBase::MORE_TO_PARSE});
  // Outside a step, steps run again.
  EXPECT_FALSE(stepByName(p));
  EXPECT_EQ(p->steps, 2);
  EXPECT_EQ(inner.size(), 2u);
}

// Once the parse has completed, a further step, by name or by the
// slice's listener, does nothing: it reports the parse done, and no
// second completion follows.
TEST(ParserStep, AStepAfterTheParseCompletedDoesNothing) {
  auto p = std::make_shared<CountedParser>(1);
  int completions = 0;
  p->addEventListener("parseComplete", rt::makeFunction([&](rt::DynamicArgs) {
                        ++completions;
                        return rt::Dynamic();
                      }));
  const rt::Dynamic self = rt::Dynamic::fromObject(p);
  const rt::Dynamic tick = rt::Dynamic::fromObject(std::make_shared<nme::events::Event>("timer"));
  rt::Reflect::field(self, "onInterval")(tick);
  EXPECT_EQ(p->steps, 1);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(p->get_parsingComplete());

  EXPECT_EQ(stepByName(p), ParserBase::PARSING_DONE);
  rt::Reflect::field(self, "onInterval")(tick);
  EXPECT_EQ(p->steps, 1) << "no step ran after the completion";
  EXPECT_EQ(completions, 1);

  // finishParsing called by hand ends the parse the same way.
  auto q = std::make_shared<CountedParser>(5);
  EXPECT_FALSE(stepByName(q));
  rt::Reflect::field(rt::Dynamic::fromObject(q), "finishParsing")();
  EXPECT_EQ(stepByName(q), ParserBase::PARSING_DONE);
  EXPECT_EQ(q->steps, 1);
}

}  // namespace
