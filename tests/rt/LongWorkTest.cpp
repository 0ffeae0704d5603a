// Long work of a script's call on what the call holds alone (parse, hash,
// code, convert a long text) runs without the turn: another thread's calls
// go on meanwhile, and the result is what the work in the turn gave.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rt/Array.h"
#include "rt/Base64.h"
#include "rt/Bytes.h"
#include "rt/ClassInfo.h"
#include "rt/Digest.h"
#include "rt/EReg.h"
#include "rt/Error.h"
#include "rt/Json.h"
#include "rt/List.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/StringTools.h"
#include "rt/Turn.h"
#include "rt/Xml.h"
#include "support/TurnStall.h"

using rt::Dynamic;

namespace {

// A static of a class as a script calls it: through its registration.
Dynamic callStatic(const rt::ClassInfo& cls, std::string_view name, std::vector<Dynamic> args) {
  return rt::Reflect::field(cls.value(), name).call(args);
}

Dynamic callMethod(const Dynamic& object, std::string_view name, std::vector<Dynamic> args) {
  return rt::Reflect::field(object, name).call(args);
}

std::string jsonText(int records) {
  std::string text = "[";
  for (int i = 0; i < records; ++i) {
    if (i) text += ',';
    text += R"({"id":)" + std::to_string(i) + R"(,"name":"record \u00e9 )" + std::to_string(i) +
            R"(","tags":["a","b",1.5,true,null],"nested":{"x":)" + std::to_string(i % 97) + "}}";
  }
  return text + "]";
}

std::string xmlText(int elements) {
  std::string text = "<root>";
  for (int i = 0; i < elements; ++i)
    text += R"(<item id=")" + std::to_string(i) + R"(" kind="k">text &amp; more <b>)" + std::to_string(i) +
            "</b></item>";
  return text + "</root>";
}

std::shared_ptr<rt::Bytes> bytesOf(std::size_t n) {
  auto b = std::make_shared<rt::Bytes>(n);
  for (std::size_t i = 0; i < n; ++i) b->data[i] = static_cast<std::uint8_t>(i * 7 + (i >> 13));
  return b;
}

struct LongCall {
  const char* name;
  std::function<Dynamic()> call;
};

}  // namespace

// Instrumented code runs several times slower: there the same second of
// work is a fraction of the data.
#if defined(__SANITIZE_ADDRESS__)
constexpr int WORK_SHARE = 8;
#else
constexpr int WORK_SHARE = 1;
#endif

// Each call takes about a second on one core; the thread beside must never
// stand still for half of it (in the turn it stands still for all of it).
TEST(LongWork, AnotherThreadsCallsGoOnWhileACallWorksOnItsOwnCopy) {
  const Dynamic json(jsonText(400000 / WORK_SHARE));
  const Dynamic parsed = rt::Json::parse(json.asString());
  const Dynamic xml(xmlText(500000 / WORK_SHARE));
  const auto bytes = bytesOf((std::size_t(160) << 20) / WORK_SHARE);
  const Dynamic bytesValue = Dynamic::fromObject(bytes);
  const Dynamic text(std::string((std::size_t(120) << 20) / WORK_SHARE, 'x'));
  const Dynamic base64 = callStatic(rt::Base64::staticClass(), "encode", {bytesValue});
  std::string words;
  for (int i = 0; i < 2000000 / WORK_SHARE; ++i) words += "word" + std::to_string(i % 1000) + " ";
  const Dynamic spaced(words);
  const Dynamic ereg = Dynamic::fromObject(std::make_shared<rt::EReg>("(\\w+)o(\\w*)", "g"));
  const std::vector<LongCall> calls = {
      {"Json.parse", [&] { return callStatic(rt::Json::staticClass(), "parse", {json}); }},
      {"Json.stringify", [&] { return callStatic(rt::Json::staticClass(), "stringify", {parsed, Dynamic(), " "}); }},
      {"Xml.parse", [&] { return callStatic(rt::Xml::staticClass(), "parse", {xml}); }},
      {"Sha256.make", [&] { return callStatic(rt::Sha256::staticClass(), "make", {bytesValue}); }},
      {"Md5.encode", [&] { return callStatic(rt::Md5::staticClass(), "encode", {text}); }},
      {"Base64.encode", [&] { return callStatic(rt::Base64::staticClass(), "encode", {bytesValue}); }},
      {"Base64.decode", [&] { return callStatic(rt::Base64::staticClass(), "decode", {base64}); }},
      {"Bytes.getString", [&] { return callMethod(bytesValue, "getString", {0, static_cast<int>(bytes->length())}); }},
      {"Bytes.ofString", [&] { return callStatic(rt::Bytes::staticClass(), "ofString", {text}); }},
      {"Bytes.alloc", [&] { return callStatic(rt::Bytes::staticClass(), "alloc", {(600 << 20) / WORK_SHARE}); }},
      {"EReg.replace", [&] { return callMethod(ereg, "replace", {spaced, "$2$1"}); }},
      {"EReg.split", [&] { return callMethod(ereg, "split", {spaced}); }},
      {"StringTools.urlEncode", [&] { return callStatic(rt::StringTools::staticClass(), "urlEncode", {spaced}); }},
  };
  for (const LongCall& c : calls) {
    qntest::TurnStall stall = qntest::measureTurnStall(c.call);
    EXPECT_LT(stall.longest, stall.work / 2)
        << c.name << ": the other thread stood still " << stall.longest.count() << " ms of the call's "
        << stall.work.count() << " ms";
  }
}

// The results are those of the same calls in the turn, and the EReg's last
// match is the one its call made.
TEST(LongWork, WhatAWorkWithoutTheTurnGivesIsWhatTheTurnGave) {
  rt::shareObjects();
  std::string text = jsonText(20000);
  const auto bytes = bytesOf(std::size_t(1) << 20);
  const Dynamic bytesValue = Dynamic::fromObject(bytes);
  rt::TurnUse use;
  EXPECT_EQ(rt::Json::stringify(callStatic(rt::Json::staticClass(), "parse", {text})), rt::Json::stringify(rt::Json::parse(text)));
  auto digest = callStatic(rt::Sha256::staticClass(), "make", {bytesValue}).as<rt::Bytes>();
  ASSERT_TRUE(digest);
  EXPECT_EQ(digest->data, rt::Sha256::make(bytes->data));
  EXPECT_EQ(callMethod(bytesValue, "getString", {5, 900000}).asString(), bytes->getString(5, 900000));
  EXPECT_EQ(callStatic(rt::Base64::staticClass(), "decode", {callStatic(rt::Base64::staticClass(), "encode", {bytesValue})})
                .as<rt::Bytes>()
                ->data,
            bytes->data);
  std::string haystack(200000, 'a');
  haystack += "needle-7-end";
  auto ereg = std::make_shared<rt::EReg>("needle-(\\d)", "");
  EXPECT_TRUE(callMethod(Dynamic::fromObject(ereg), "match", {haystack}).asBool());
  EXPECT_EQ(ereg->matched(1).value_or(""), "7");
  EXPECT_EQ(ereg->matchedRight(), "-end");
  EXPECT_EQ(ereg->matchedPos().pos, 200000);
  // A search that fails leaves no match behind, as in the turn.
  auto runaway = std::make_shared<rt::EReg>("^(\\w+\\s?)*$", "");
  EXPECT_TRUE(callMethod(Dynamic::fromObject(runaway), "match", {"ab cd"}).asBool());
  EXPECT_THROW(callMethod(Dynamic::fromObject(runaway), "match", {std::string(40, 'a') + "!" + std::string(70000, 'x')}),
               rt::Error);
  EXPECT_THROW(runaway->matched(0), rt::Error);
}

// Without a replacer the text is written without the turn: over a value
// the call holds alone at once, over one that others hold from the values
// a walk took in the turn. The text, and the first failure in the order of
// the value, are those the write in one walk gives.
TEST(LongWork, StringifyWithoutTheTurnWritesWhatOneWalkWrites) {
  rt::shareObjects();
  std::vector<Dynamic> cycles;  // freed at the end
  auto cyclic = [&] {
    Dynamic c = rt::makeArray({Dynamic(1)});
    c.asArray()->items.push_back(rt::makeRecord({{"back", c}}));
    cycles.push_back(c);
    return c;
  };
  const std::vector<std::function<Dynamic()>> values = {
      [] {
        auto list = std::make_shared<rt::List>();
        list->add(Dynamic(1));
        list->add(rt::makeRecord({{"in", rt::makeArray()}, {"empty", rt::makeRecord()}}));
        Dynamic shared = rt::makeArray({Dynamic("shared"), Dynamic(-0.0)});
        return rt::makeRecord({{"a", rt::makeArray({Dynamic(1), Dynamic(2.5), Dynamic(true), Dynamic()})},
                               {"text", "line\nquote\" tab\t \u00e9 \x01"},
                               {"list", Dynamic::fromObject(list)},
                               {"twice", rt::makeArray({shared, shared})},
                               {"bytes", Dynamic::fromObject(rt::Bytes::ofString("raw"))},
                               {"bulk", std::string(80000, 'q')},
                               {"nan", std::nan("")}});
      },
      [&] { return rt::makeArray({Dynamic(std::string("\xff bad")), cyclic()}); },
      [&] { return rt::makeArray({cyclic(), Dynamic(std::string("\xff bad"))}); },
      [&] { return rt::makeArray({Dynamic(std::string(70000, 'x')), rt::makeArray({cyclic()})}); },
      [] {
        Dynamic deep;
        for (int i = 0; i < rt::Json::MAX_DEPTH + 5; ++i) deep = rt::makeArray({deep});
        return deep;
      },
  };
  auto outcome = [](auto&& write) {
    try {
      return write();
    } catch (const rt::Error& e) {
      return "error: " + e.message();
    }
  };
  // As a script's call gives it: the value is held by the arguments alone
  // unless the caller holds it too.
  auto asAScriptCalls = [&](Dynamic value, const char* space) {
    std::vector<Dynamic> args;
    args.push_back(std::move(value));
    args.push_back(Dynamic());
    args.push_back(Dynamic(space));
    rt::TurnUse use;
    return outcome([&] { return rt::Reflect::field(rt::Json::staticClass().value(), "stringify").call(args).asString(); });
  };
  std::vector<std::string> first;
  for (const auto& make : values) {
    for (const char* space : {"", "  "}) {
      Dynamic held = make();
      std::string inOneWalk = outcome([&] { return rt::Json::stringify(held, Dynamic(), space); });
      EXPECT_EQ(asAScriptCalls(held, space), inOneWalk) << "held by the caller too; space \"" << space << "\"";
      EXPECT_EQ(asAScriptCalls(make(), space), inOneWalk) << "the call's own; space \"" << space << "\"";
      if (!*space) first.push_back(inOneWalk);
    }
  }
  EXPECT_NE(first[1], first[2]) << "the two orders fail differently";
  for (Dynamic& c : cycles) c.asArray()->items.clear();
}
