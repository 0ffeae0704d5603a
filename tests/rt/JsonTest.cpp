/*
 * Pins down the JSON reader and writer: which values a text becomes, the exact text a value
 * becomes, and the exact message and position for malformed input. Most tests are tables of cases
 * run through one loop, with the input streamed into the failure message. Others feed written text
 * back to the parser, or let a replacer callback watch or disturb the walk. Tests that build a
 * container holding itself must empty it again, since shared pointers in a cycle never free each
 * other.
 */
#include "rt/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/List.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "support/TestUtil.h"

using rt::Dynamic;
using rt::Json;
using rt::Kind;

namespace {

// Takes the text to parse, unlike qntest::errorOf, which takes a callable. A text that is wrongly
// accepted yields "(no error)" and so shows up as a plain mismatch in the table.
std::string errorOf(std::string_view text) {
  try {
    Json::parse(text);
  } catch (const rt::Error& e) {
    return e.message();
  }
  return "(no error)";
}

// The depth counts arrays, the innermost being empty: nested(2) is "[[]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A program class seen through reflection: fields in declaration order, no
// properties or methods in the output.
class JsonProbe : public rt::Object {
  QN_OBJECT(JsonProbe)
 public:
  int id = 7;
  std::string title = "probe";
  Dynamic extra = rt::makeArray({Dynamic(1), Dynamic("two")});
  int get_size() const { return 99; }
  int twice(int v) const { return v * 2; }
};

// size and twice are registered on purpose: the stringify case for this class can show that they
// are left out only if reflection knows them.
QN_REGISTER_CLASS(JsonProbe, "test.JsonProbe", rt::Object) {
  c.ctor<>()
      .field("id", &JsonProbe::id)
      .field("title", &JsonProbe::title)
      .field("extra", &JsonProbe::extra)
      .prop("size", &JsonProbe::get_size)
      .method("twice", &JsonProbe::twice);
}

}  // namespace

TEST(Json, NumbersBecomeIntOnlyWhenIntegralAndIn32Bits) {
  struct Case {
    const char* text;
    Kind kind;
    double value;
  };
  // The spelling matters as well as the value: 1.0 and 1e2 are whole numbers, but their fraction
  // or exponent makes them Float. 2147483647 is the largest Int and one more becomes Float. "-0"
  // is Float because an int has no negative zero.
  const Case cases[] = {
      {"0", Kind::Int, 0},
      {"-0", Kind::Float, -0.0},
      {"42", Kind::Int, 42},
      {"2147483647", Kind::Int, 2147483647.0},
      {"-2147483648", Kind::Int, -2147483648.0},
      {"2147483648", Kind::Float, 2147483648.0},
      {"-2147483649", Kind::Float, -2147483649.0},
      {"12345678901234567890", Kind::Float, 12345678901234567890.0},
      {"1.0", Kind::Float, 1},
      {"1e2", Kind::Float, 100},
      {"-2.5E-3", Kind::Float, -0.0025},
      {"1e400", Kind::Float, std::numeric_limits<double>::infinity()},
      {"1e-400", Kind::Float, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Dynamic v = Json::parse(c.text);
    EXPECT_EQ(v.kind(), c.kind);
    // Exact comparison works for both kinds, since a double holds every 32-bit int exactly. It
    // also treats -0.0 and 0.0 as equal, so for "-0" the kind is the telling check; signs are
    // compared in EveryDoubleReadsBackAsItself.
    EXPECT_EQ(v.asFloat(), c.value);
  }
}

TEST(Json, ReadsStringsAndLiterals) {
  EXPECT_TRUE(Json::parse(" null ").isNull());
  EXPECT_EQ(Json::parse("true"), Dynamic(true));
  EXPECT_EQ(Json::parse("false"), Dynamic(false));
  struct Case {
    const char* text;
    const char* value;
  };
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u00e9\u20AC")", "\xC3\xA9\xE2\x82\xAC"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\ud800x")", "\xEF\xBF\xBDx"},          // a lone surrogate cannot be UTF-8
      {"\"\xC3\xA9t\xC3\xA9\"", "\xC3\xA9t\xC3\xA9"},  // UTF-8 passes through
      {"\xEF\xBB\xBF\"bom\"", "bom"},
  };
  for (const Case& c : cases) EXPECT_EQ(Json::parse(c.text), Dynamic(c.value)) << c.text;
}

TEST(Json, ObjectsKeepMemberOrder) {
  Dynamic v = Json::parse(R"({"z":1,"a":{"y":[true,null],"b":"x"},"m":2,"z":3})");
  ASSERT_TRUE(v.isRecord());
  EXPECT_EQ(v.asRecord()->keys(), (std::vector<std::string>{"z", "a", "m"}));
  EXPECT_EQ(v.get("z"), Dynamic(3));  // a repeated member keeps its place, the last value wins
  Dynamic a = v.get("a");
  EXPECT_EQ(a.asRecord()->keys(), (std::vector<std::string>{"y", "b"}));
  EXPECT_EQ(a.get("y").asArray()->length(), 2u);
  // The writer follows the record's key order, so z is written first although its value 3 was read
  // last.
  EXPECT_EQ(Json::stringify(v), R"({"z":3,"a":{"y":[true,null],"b":"x"},"m":2})");
}

TEST(Json, WritesCompactText) {
  auto self = std::make_shared<rt::Record>();
  struct Case {
    Dynamic value;
    const char* text;
  };
  // A whole double is written without a fraction, so 3.0 comes out as "3" and would read back as
  // Int: the number survives, its kind does not. NaN and infinity have no JSON form and become
  // null. A function also becomes null, but its member name stays in the record.
  const Case cases[] = {
      {Dynamic(), "null"},
      {Dynamic(false), "false"},
      {Dynamic(-17), "-17"},
      {Dynamic(3.0), "3"},
      {Dynamic(0.1), "0.1"},
      // The shortest text that reads back as the same double.
      {Dynamic(1.0 / 3.0), "0.3333333333333333"},
      {Dynamic(0.1 + 0.2), "0.30000000000000004"},
      {Dynamic(1234567890123456.0), "1234567890123456"},
      {Dynamic(std::numeric_limits<double>::max()), "1.7976931348623157e+308"},
      {Dynamic(5e-324), "5e-324"},
      {Dynamic(-0.0), "-0"},
      {Dynamic(1e21), "1e+21"},
      {Dynamic(-2.5e-7), "-2.5e-07"},
      {Dynamic(std::nan("")), "null"},
      {Dynamic(-std::numeric_limits<double>::infinity()), "null"},
      {Dynamic("q\"b\\s/\n\r\t\b\f\x01\x1f\xC3\xA9"), R"("q\"b\\s/\n\r\t\b\f\u0001\u001f)" "\xC3\xA9\""},
      {rt::makeArray(), "[]"},
      {rt::makeRecord(), "{}"},
      {rt::makeArray({Dynamic(1), rt::makeArray({Dynamic("a")}), rt::makeRecord({{"k", Dynamic()}})}), R"([1,["a"],{"k":null}])"},
      {rt::makeRecord({{"f", rt::makeFunction([](rt::DynamicArgs) { return Dynamic(); })}}), R"({"f":null})"},
      {Dynamic::fromObject(std::make_shared<JsonProbe>()), R"({"id":7,"title":"probe","extra":[1,"two"]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(Json::stringify(c.value), c.text);
}

TEST(Json, UploadMetadataIsExactAndEscaped) {
  Dynamic meta = rt::makeRecord({{"@name.conflictBehavior", Dynamic("replace")},
                                 {"@content.sourceUrl", Dynamic("cid:content")},
                                 {"file", rt::makeRecord()},
                                 {"name", Dynamic("my \"report\"\\v2.txt")}});
  std::string text = Json::stringify(meta);
  // The whole text is compared, so a change in member order or escaping fails here even if the
  // result would still parse to an equal record.
  EXPECT_EQ(text,
            R"({"@name.conflictBehavior":"replace","@content.sourceUrl":"cid:content","file":{},)"
            R"("name":"my \"report\"\\v2.txt"})");
  EXPECT_EQ(Json::parse(text).get("name"), Dynamic("my \"report\"\\v2.txt"));
}

TEST(Json, IndentsOneCopyOfSpacePerLevel) {
  Dynamic v = Json::parse(R"({"error":{"code":400,"list":[1,{}],"none":[]},"ok":false})");
  // Indented text also puts a space after each colon, which compact text does not have. Empty
  // containers stay on one line at whatever level they stand, as {} and [] do here.
  EXPECT_EQ(Json::stringify(v, Dynamic(), " "),
            "{\n"
            " \"error\": {\n"
            "  \"code\": 400,\n"
            "  \"list\": [\n"
            "   1,\n"
            "   {}\n"
            "  ],\n"
            "  \"none\": []\n"
            " },\n"
            " \"ok\": false\n"
            "}");
  EXPECT_EQ(Json::stringify(rt::makeRecord(), Dynamic(), " "), "{}");
  EXPECT_EQ(Json::stringify(rt::makeArray({Dynamic(1)}), Dynamic(), "\t"), "[\n\t1\n]");
}

TEST(Json, ReplacerSeesEveryKeyAndValue) {
  std::vector<std::string> seen;
  // Receives the key in a[0] and the value in a[1]; what it returns is written in the value's
  // place. Containers are returned as they came, so the walk goes on into them and reaches the
  // ints inside.
  Dynamic replacer = rt::makeFunction([&](rt::DynamicArgs a) {
    seen.push_back(a[0].toString());
    return a[1].isInt() ? Dynamic(a[1].asInt() * 10) : a[1];
  });
  Dynamic v = Json::parse(R"({"a":1,"b":[2,3]})");
  EXPECT_EQ(Json::stringify(v, replacer), R"({"a":10,"b":[20,30]})");
  // The first call has an empty key and the whole value. After that a parent is seen before its
  // children, and array items come with their index as key.
  EXPECT_EQ(seen, (std::vector<std::string>{"", "a", "b", "0", "1"}));
}

// A replacer is a script's function: it may change the list, array or
// record being written. What is written is each container as it was when
// its turn came.
TEST(Json, AReplacerThatChangesWhatIsWrittenLeavesTheWalkWhole) {
  auto record = [](int n) { return rt::makeRecord({{"n", Dynamic(n)}}); };
  auto list = std::make_shared<rt::List>();
  auto cleared = std::make_shared<rt::Array>(), grown = std::make_shared<rt::Array>();
  // Each container gets records of its own, and the cases below capture the same shared pointers
  // that the written values hold, so a change reaches the container while it is being walked.
  for (int i = 1; i <= 3; ++i) {
    list->add(record(i));
    cleared->push(record(i));
    grown->push(record(i));
  }
  auto fields = std::make_shared<rt::Record>();
  for (const char* name : {"a", "b", "c"}) fields->set(name, record(0));

  struct Case {
    const char* what;
    Dynamic value;
    std::function<void()> change;  // run when the replacer sees the first item
    const char* written;
  };
  const Case cases[] = {
      {"a list cleared", Dynamic::fromObject(list), [&] { list->clear(); }, R"([{"n":1},{"n":2},{"n":3}])"},
      {"an array cleared", Dynamic::fromObject(cleared), [&] { cleared->items.clear(); },
       R"([{"n":1},{"n":2},{"n":3}])"},
      {"an array grown", Dynamic::fromObject(grown), [&] { for (int i = 0; i < 1000; ++i) grown->push(record(9)); },
       R"([{"n":1},{"n":2},{"n":3}])"},
      {"a record grown and emptied", Dynamic::fromObject(fields),
       [&] {
         // Growing by a thousand members and then removing them, the original three included,
         // would upset a walk that read the live record instead of what it held when its turn
         // came.
         for (int i = 0; i < 1000; ++i) fields->set("x" + std::to_string(i), Dynamic(i));
         for (int i = 0; i < 1000; ++i) fields->remove("x" + std::to_string(i));
         for (const char* name : {"a", "b", "c"}) fields->remove(name);
       },
       R"({"a":{"n":0},"b":{"n":0},"c":{"n":0}})"},
  };
  for (const Case& c : cases) {
    bool changed = false;
    Dynamic replacer = rt::makeFunction([&](rt::DynamicArgs args) {
      // The container itself comes first under an empty key and the inner records use the key "n",
      // so this matches just the first item, by index or by name. The flag keeps the change to a
      // single run.
      bool first = args[0] == Dynamic(0) || args[0] == Dynamic("a");
      if (first && !changed) {
        changed = true;
        c.change();
      }
      return args[1];
    });
    EXPECT_EQ(Json::stringify(c.value, replacer), c.written) << c.what;
    // Without this a case could pass simply because the replacer never met the first item and
    // nothing was changed.
    EXPECT_TRUE(changed) << c.what;
  }
}

TEST(Json, EveryDoubleReadsBackAsItself) {
  // A fixed nonzero seed makes each run try the same values, so a failure can be repeated. The
  // xorshift steps below never turn a nonzero state into zero.
  uint64_t bits = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    bits ^= bits << 13, bits ^= bits >> 7, bits ^= bits << 17;
    double d;
    // The bits are copied, not converted, so the doubles spread over the whole exponent range,
    // very small and very large ones included.
    std::memcpy(&d, &bits, sizeof d);
    // Infinities and NaNs are written as null and cannot come back. They need all 11 exponent bits
    // set, about one pattern in 2048, so roughly ten of the 20000 are skipped.
    if (!std::isfinite(d)) continue;
    Dynamic back = Json::parse(Json::stringify(Dynamic(d)));
    ASSERT_EQ(back.asFloat(), d) << Json::stringify(Dynamic(d));
    // Equality cannot tell -0.0 from 0.0, so the sign is compared separately. The random bits are
    // unlikely to hit a zero, hence the explicit case after the loop.
    ASSERT_EQ(std::signbit(back.asFloat()), std::signbit(d));
  }
  EXPECT_TRUE(std::signbit(Json::parse(Json::stringify(Dynamic(-0.0))).asFloat()));
}

TEST(Json, WritesOnlyValidUtf8) {
  EXPECT_EQ(qntest::errorOf([] { Json::stringify(Dynamic("a\xFF")); }),
            "Json: cannot write a text that is not valid UTF-8");
  EXPECT_EQ(qntest::errorOf([] { Json::stringify(rt::makeRecord({{"\xC3", Dynamic(1)}})); }),
            "Json: cannot write a text that is not valid UTF-8");
  EXPECT_EQ(Json::stringify(Dynamic("\xF0\x9F\x98\x80")), "\"\xF0\x9F\x98\x80\"");
}

TEST(Json, RoundTripsWhatItWrites) {
  const char* texts[] = {
      R"([0,-1,2147483647,2147483648,0.5,1e+100,"",{"":[]}])",
      R"({"name":"x","items":[{"id":1,"tags":["a","b"]},{"id":2,"tags":[]}],"ratio":0.125})",
      R"(["\u0000 \u001f \\ \" é"])",
  };
  for (const char* t : texts) {
    std::string once = Json::stringify(Json::parse(t));
    // Compared with the first written text and not with the source, because a source may spell the
    // same value in another way. The indented pass then shows that added whitespace does not alter
    // the value.
    EXPECT_EQ(Json::stringify(Json::parse(once)), once) << t;
    EXPECT_EQ(Json::stringify(Json::parse(Json::stringify(Json::parse(once), Dynamic(), "  "))), once);
  }
}

TEST(Json, MalformedTextNamesLineAndColumn) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "Json parse error: no value in the text at line 1, column 1"},
      {"  \n ", "Json parse error: no value in the text at line 2, column 2"},
      {"{", "Json parse error: unclosed object at line 1, column 2"},
      {"{\"a\":1", "Json parse error: unclosed object at line 1, column 7"},
      {"{\"a\" 1}", "Json parse error: expected ':' after the member name at line 1, column 6"},
      {"{'a':1}", "Json parse error: expected a member name in double quotes at line 1, column 2"},
      {"{\"a\":1,}", "Json parse error: expected a member name in double quotes at line 1, column 8"},
      {"{\"a\":1 \"b\":2}", "Json parse error: expected ',' or '}' in an object at line 1, column 8"},
      {"[1,]", "Json parse error: unexpected character ']' at line 1, column 4"},
      {"[1 2]", "Json parse error: expected ',' or ']' in an array at line 1, column 4"},
      {"[1,\n 2", "Json parse error: unclosed array at line 2, column 3"},
      {"\"abc", "Json parse error: unclosed string at line 1, column 1"},
      {"\"a\nb\"", "Json parse error: control character in a string at line 1, column 3"},
      {"\"\\x\"", "Json parse error: bad escape \\x at line 1, column 3"},
      {"\"\\u12G4\"", "Json parse error: bad \\u escape at line 1, column 4"},
      {"01", "Json parse error: unexpected text after the value at line 1, column 2"},
      {"1.", "Json parse error: bad number at line 1, column 1"},
      {"-", "Json parse error: bad number at line 1, column 1"},
      {"1e+", "Json parse error: bad number at line 1, column 1"},
      {".5", "Json parse error: unexpected character '.' at line 1, column 1"},
      {"NaN", "Json parse error: unexpected character 'N' at line 1, column 1"},
      {"tru", "Json parse error: unexpected character 't' at line 1, column 1"},
      {"nulls", "Json parse error: unexpected text after the value at line 1, column 5"},
      {"[\xC3\xA9]", "Json parse error: unexpected byte 0xC3 at line 1, column 2"},
      {"{\"\xC3\xA9\":x}", "Json parse error: unexpected character 'x' at line 1, column 6"},
      {"<html>", "Json parse error: unexpected character '<' at line 1, column 1"},
      // Strings are UTF-8: stray, overlong, surrogate and cut-off sequences are refused.
      {"[\"a\xFF" "b\"]", "Json parse error: invalid UTF-8 in a string at line 1, column 4"},
      {"\"\xC0\xAF\"", "Json parse error: invalid UTF-8 in a string at line 1, column 2"},
      {"\"\xED\xA0\x80\"", "Json parse error: invalid UTF-8 in a string at line 1, column 2"},
      {"\"\\n\xE2\x82\"", "Json parse error: invalid UTF-8 in a string at line 1, column 4"},
      {"{\"k\x80\":1}", "Json parse error: invalid UTF-8 in a string at line 1, column 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.text), c.message) << c.text;
}

TEST(Json, NestingIsLimitedBothWays) {
  EXPECT_TRUE(Json::parse(nested(Json::MAX_DEPTH)).isArray());
  // The depth error points at the bracket that goes one level too far, the 1001st.
  EXPECT_EQ(errorOf(nested(Json::MAX_DEPTH + 1)),
            "Json parse error: nesting deeper than 1000 levels at line 1, column 1001");
  // Braces fail earlier than the depth limit: after the first one a member name must follow, so
  // the second brace is already an error.
  EXPECT_EQ(errorOf(std::string(100000, '{')), "Json parse error: expected a member name in double quotes at line 1, column 2");
  EXPECT_EQ(errorOf(std::string(100000, '[')), "Json parse error: nesting deeper than 1000 levels at line 1, column 1001");

  auto loop = std::make_shared<rt::Record>();
  loop->set("self", Dynamic::fromObject(loop));
  // The walk has no natural end here, so the writer has to stop it with an error.
  EXPECT_THROW(Json::stringify(Dynamic::fromObject(loop)), rt::Error);
  loop->remove("self");  // break the cycle so the record is released

  // The same record twice side by side is no cycle.
  Dynamic shared = rt::makeRecord({{"v", Dynamic(1)}});
  // Only a container met again inside itself may be refused; remembering every container already
  // written would wrongly reject this one.
  EXPECT_EQ(Json::stringify(rt::makeArray({shared, shared})), R"([{"v":1},{"v":1}])");
}

TEST(Json, ScriptsReachParseAndStringifyByName) {
  const rt::ClassInfo* cls = rt::ClassInfo::byName("Json");
  ASSERT_NE(cls, nullptr);
  Dynamic json = cls->value();
  // Goes through the registered class value, as a script's call does, so the names and arguments
  // of the registration are tested and not just the C++ functions.
  Dynamic v = rt::Reflect::field(json, "parse")(R"({"a":[1,2]})");
  EXPECT_EQ(v.get("a").asArray()->get(1), Dynamic(2));
  EXPECT_EQ(rt::Reflect::field(json, "stringify")(v), Dynamic(R"({"a":[1,2]})"));
  // The null in the middle stands for no replacer, so that the indent can be given as the third
  // argument.
  EXPECT_EQ(rt::Reflect::field(json, "stringify")(v, Dynamic(), " "), Dynamic("{\n \"a\": [\n  1,\n  2\n ]\n}"));
}

// A list is written as the array of its items, nested or indented like one;
// one that holds itself is refused as an array that holds itself is.
TEST(Json, ListsWriteAsArrays) {
  auto list = std::make_shared<rt::List>();
  EXPECT_EQ(Json::stringify(Dynamic::fromObject(list)), "[]");
  list->add(Dynamic(1));
  list->add(Dynamic("two"));
  auto inner = std::make_shared<rt::List>();
  inner->add(rt::makeRecord({{"k", Dynamic(true)}}));
  list->add(Dynamic::fromObject(inner));
  // On a List push puts the item in front while add appends, so the null added last is written
  // first.
  list->push(Dynamic());
  EXPECT_EQ(Json::stringify(Dynamic::fromObject(list)), R"([null,1,"two",[{"k":true}]])");
  EXPECT_EQ(Json::stringify(rt::makeRecord({{"l", Dynamic::fromObject(inner)}}), Dynamic(), " "),
            "{\n \"l\": [\n  {\n   \"k\": true\n  }\n ]\n}");
  // The replacer sees the items by index, as an array's.
  std::vector<std::string> keys;
  Dynamic replacer = rt::makeFunction([&](rt::DynamicArgs a) {
    keys.push_back(a[0].toString());
    return a[1];
  });
  // The returned text does not matter here; the call is made for the keys the replacer records.
  Json::stringify(Dynamic::fromObject(inner), replacer);
  EXPECT_EQ(keys, (std::vector<std::string>{"", "0", "k"}));

  auto array = std::make_shared<rt::Array>();
  array->items.push_back(Dynamic::fromObject(array));
  std::string arrayError = qntest::errorOf([&] { Json::stringify(Dynamic::fromObject(array)); });
  // Emptied before the checks, so the cycle is broken and the array can be freed whatever they
  // find.
  array->items.clear();
  // This cycle takes two steps: list already holds inner, and inner now holds list. It must give
  // the same message as the array that directly holds itself.
  inner->add(Dynamic::fromObject(list));
  std::string listError = qntest::errorOf([&] { Json::stringify(Dynamic::fromObject(list)); });
  inner->clear();
  EXPECT_EQ(listError, "Json: cannot write a value that contains itself");
  EXPECT_EQ(listError, arrayError);
}
