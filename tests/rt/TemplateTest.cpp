/*
 * Checks the template engine from text and context to output or error message. Most tests go
 * through two helpers: one compiles and executes a text in a single step, the other turns a thrown
 * rt::Error into its message so that it can be compared. Tables of cases pin down the same rules
 * from several sides: which text stays literal, how expressions evaluate, which values count as
 * true, and where an error is said to be. The shared context record supplies a value of each kind
 * the expressions need, including a reflected object.
 */
#include "rt/Template.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "rt/Array.h"
#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/Xml.h"
#include "support/TestUtil.h"

using rt::Dynamic;
using rt::Template;
using rt::makeArray;
using rt::makeRecord;

namespace {

std::string run(std::string_view text, const Dynamic& context = Dynamic()) { return Template(text).execute(context); }

// Only rt::Error is caught, so an exception of another type still fails the test on its own.
// Without an error it returns a fixed marker, which shows up in the failed comparison instead of
// an empty text.
std::string errorOf(std::string_view text, const Dynamic& context = Dynamic()) {
  try {
    run(text, context);
  } catch (const rt::Error& e) {
    return e.message();
  }
  return "(no error)";
}

// The qntest:: qualifier matters: a bare readFixture here would call this function itself without
// end.
std::string readFixture(const std::string& name) { return qntest::readFixture("rt/fmt/" + name); }

class TemplateProbe : public rt::Object {
  QN_OBJECT(TemplateProbe)
 public:
  std::string label = "probe";
  int get_weight() const { return 12; }
};

// Registration is what lets a template reach the object by name. label is read as a plain field
// and weight through its getter, so ::probe.label::/::probe.weight:: covers both ways and gives
// probe/12.
QN_REGISTER_CLASS(TemplateProbe, "test.TemplateProbe", rt::Object) {
  c.field("label", &TemplateProbe::label).prop("weight", &TemplateProbe::get_weight);
}

// Builds a new record and a new probe on each call. none is present but null, while names such as
// missing are absent altogether; the cases show that both print as null.
Dynamic context() {
  return makeRecord({{"name", Dynamic("Quarnel")},
                     {"count", Dynamic(3)},
                     {"zero", Dynamic(0)},
                     {"price", Dynamic(2.5)},
                     {"flag", Dynamic(true)},
                     {"off", Dynamic(false)},
                     {"none", Dynamic()},
                     {"list", makeArray({Dynamic("x"), Dynamic("y"), Dynamic("z")})},
                     {"nested", makeRecord({{"a", makeRecord({{"b", Dynamic("deep")}})}})},
                     {"probe", Dynamic::fromObject(std::make_shared<TemplateProbe>())}});
}

}  // namespace

TEST(Template, TextWithoutPlaceholdersIsUnchanged) {
  // Each text must come out as it went in. In the CSS line the first pair of markers encloses
  // "before { content: '", which is no expression, so it stays text; stylesheets can therefore
  // stand in a template without escaping.
  const char* texts[] = {
      "",
      "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0L10 10\" fill=\"#F4E578\"/></svg>",
      "li::before { content: '::'; } a::after{}",
      "a :: b :: c",
      "::::",
      ":: ::",
      "one ::\ntwo::",
      "ends with ::",
      "::{x}::",
  };
  for (const char* t : texts) EXPECT_EQ(run(t, context()), t);
}

TEST(Template, ValuesAndExpressions) {
  struct Case {
    const char* text;
    const char* out;
  };
  // Four colons in a row are the end of one placeholder and the start of the next, as in the 'a' +
  // count case. Division gives a fraction (3 / 2 is 1.5), but a whole result prints without a
  // decimal point (2.5 * 2 is 5). Subtraction groups from the left: 10 - 2 - 3 is 5. An ordering
  // between text and number, or with null, is false.
  const Case cases[] = {
      {"Hello ::name::!", "Hello Quarnel!"},
      {"::nested.a.b::", "deep"},
      {"::missing::|::missing.x::|::none::", "null|null|null"},
      {"::count + 1::,::count - 5::,::price * 2::,::count / 2::,::count % 2::", "4,-2,5,1.5,1"},
      {"::'a' + count::::\"b\" + price::", "a3b2.5"},
      {"::list.length::/::name.length::", "3/7"},
      {"::(count > 2) && flag::,::count > 2 && off::,::off || flag::", "true,false,true"},
      {"::!none::,::!zero::,::-count::,::-(price)::", "true,false,-3,-2.5"},
      {"::count == 3.0::,::name != 'Quarnel'::,::'b' < 'c'::,::count <= 2::,::price >= 2.5::", "true,false,true,false,true"},
      {"::name < 3::,::none < 1::", "false,false"},
      {"::probe.label::/::probe.weight::", "probe/12"},
      {"::2 + 3 * 4::,::(2 + 3) * 4::,::10 - 2 - 3::,::1.25::", "14,20,5,1.25"},
      {"::true::,::null::,::false == off::", "true,null,true"},
      {"::  spaced  ::|:: count::", "::  spaced  ::|:: count::"},  // a leading blank makes plain text
      {"::name.::|::count +::|::a b::", "::name.::|::count +::|::a b::"},  // not expressions
  };
  Dynamic ctx = context();
  for (const Case& c : cases) EXPECT_EQ(run(c.text, ctx), c.out) << c.text;
}

TEST(Template, RemainderOfTheSmallestIntByMinusOneIsZero) {
  // The machine division traps on this pair; data from outside must not crash the run.
  Dynamic ctx = makeRecord({{"low", Dynamic(INT32_MIN)}, {"m", Dynamic(-1)}, {"z", Dynamic(0)}});
  // The remainder takes the sign of the left side: -2147483648 is 7 * -306783378 - 2, hence -2. A
  // zero divisor gives NaN, not an error.
  EXPECT_EQ(run("::low % m::|::low % 7::|::low % z::", ctx), "0|-2|NaN");
}

TEST(Template, ConditionsPickOneBranch) {
  struct Case {
    const char* text;
    const char* out;
  };
  // Null and false fail a condition, while the number 0 passes, unlike in C++. An ::else:: belongs
  // to the innermost open block: in the nested case flag holds, off does not, so the inner else
  // prints the name. Line breaks beside the tags are kept, which is why the last case ends in two
  // of them.
  const Case cases[] = {
      {"::if flag::yes::else::no::end::", "yes"},
      {"::if off::yes::else::no::end::", "no"},
      {"::if none::a::elseif count > 2::b::else::c::end::", "b"},
      {"::if none::a::elseif off::b::else::c::end::", "c"},
      {"::if none::a::elseif off::b::end::.", "."},
      {"::if zero::zero counts as true::end::", "zero counts as true"},
      {"::if(count == 3)::three::end::", "three"},
      {"<::if flag::::if off::x::else::::name::::end::::end::>", "<Quarnel>"},
      {"::if flag::\n  line\n::end::\n", "\n  line\n\n"},
  };
  Dynamic ctx = context();
  for (const Case& c : cases) EXPECT_EQ(run(c.text, ctx), c.out) << c.text;
}

TEST(Template, ForeachRunsOncePerItemWithItsFieldsFirst) {
  Dynamic ctx = makeRecord({{"path", Dynamic("docs/")},
                            {"files", makeArray({makeRecord({{"name", Dynamic("a.txt")}, {"size", Dynamic(12)}}),
                                                 makeRecord({{"name", Dynamic("b.bin")}, {"path", Dynamic("own")}})})},
                            {"tags", makeArray({Dynamic("x"), Dynamic(2)})},
                            {"grid", makeArray({makeArray({Dynamic(1), Dynamic(2)}), makeArray({Dynamic(3)})})},
                            {"empty", makeArray()},
                            {"text", Dynamic("abc")}});
  // Names are looked up in the item first and then in the surrounding context. The first file has
  // no path and gets docs/ from outside, the second uses its own; its size is found in neither
  // place and prints as null.
  EXPECT_EQ(run("::foreach files::[::name:: ::size:: ::path::]::end::", ctx), "[a.txt 12 docs/][b.bin null own]");
  EXPECT_EQ(run("::foreach tags::<::__current__::>::end::", ctx), "<x><2>");
  // The inner loop's list is the outer __current__, a row of the grid; inside the inner body the
  // same name means one number of that row. Rows 1, 2 and 3 thus give (12)(3).
  EXPECT_EQ(run("::foreach grid::(::foreach __current__::::__current__::::end::)::end::", ctx), "(12)(3)");
  // An empty list and a missing one both run the body zero times. Any other value that is no array
  // is an error, as the next check shows with a text.
  EXPECT_EQ(run("a::foreach empty::x::end::b::foreach missing::y::end::c", ctx), "abc");
  EXPECT_EQ(errorOf("::foreach text::x::end::", ctx), "Template error: ::foreach:: over abc, which is no array");
}

TEST(Template, ListingPageFromAFixture) {
  Template page(readFixture("listing.html"));
  // size is a number for one file and a ready text for the other: the page must print "12 bytes"
  // for the first but "3MB" unchanged for the second.
  Dynamic ctx = makeRecord(
      {{"address", Dynamic("Lua Server 127.0.0.1:2000")},
       {"path", Dynamic("docs/")},
       {"dirs", makeArray({makeRecord({{"modified", Dynamic("2024-05-02 14:03:09")},
                                       {"name", Dynamic("sub")},
                                       {"path", Dynamic("sub")},
                                       {"items", Dynamic(2)}})})},
       {"files", makeArray({makeRecord({{"modified", Dynamic("x")}, {"name", Dynamic("a.txt")}, {"path", Dynamic("a.txt")}, {"size", Dynamic(12)}}),
                            makeRecord({{"modified", Dynamic("y")}, {"name", Dynamic("big.bin")}, {"path", Dynamic("big.bin")}, {"size", Dynamic("3MB")}})})}});
  EXPECT_EQ(page.execute(ctx),
            "<!DOCTYPE html>\n"
            "<html><head><title>docs/</title>\n"
            "<style>li.dir::before { content: \"> \"; } a:hover::after { content: \" <\"; }</style></head>\n"
            "<body><h1>Lua Server 127.0.0.1:2000</h1>\n"
            "<ul>\n"
            "<li class=\"dir\"><a href=\"sub/\">sub</a> 2 items, 2024-05-02 14:03:09</li>\n"
            "<li><a href=\"a.txt\">a.txt</a> 12 bytes</li>\n"
            "<li><a href=\"big.bin\">big.bin</a> 3MB</li>\n"
            "</ul>\n"
            "</body></html>\n");
  Dynamic empty = makeRecord({{"address", Dynamic("S")}, {"path", Dynamic("")}, {"dirs", makeArray()}, {"files", makeArray()}});
  EXPECT_NE(page.execute(empty).find("<p>Empty folder</p>"), std::string::npos);
  // One template serves many requests.
  EXPECT_EQ(page.execute(ctx), page.execute(ctx));
}

// The second check replaces the placeholder by its own source text, so the output must equal the
// whole file; any other change to the SVG, such as to its entities, would show.
TEST(Template, IconTemplateFeedsTheXmlParser) {
  std::string icon = readFixture("entities.svg");
  auto doc = rt::Xml::parse(Template(icon).execute(makeRecord({{"color", Dynamic("#F4E578")}})));
  auto g = doc->firstElement()->elementsNamed("g").at(0);
  EXPECT_EQ(g->get("fill"), "#F4E578");
  // Everything but the placeholder comes through unchanged.
  EXPECT_EQ(Template(icon).execute(makeRecord({{"color", Dynamic("::color::")}})), icon);
}

TEST(Template, MalformedTemplatesNameThePosition) {
  struct Case {
    const char* text;
    const char* message;
  };
  // A position names the place just after the opening colons, so a tag at the start of a line is
  // at column 3. Errors inside an expression point at the spot where reading failed: in "::if a
  // +::" the missing value is at column 9. A bad expression is an error only in a block tag; in a
  // plain placeholder it stays text. An ::end:: closes the innermost block, so with ::foreach::
  // inside ::if:: the outer one is reported as unclosed.
  const Case cases[] = {
      {"a\n::if flag::b", "Template error: unclosed ::if::, no ::end:: follows at line 2, column 3"},
      {"::foreach list::b", "Template error: unclosed ::foreach::, no ::end:: follows at line 1, column 3"},
      {"::if a::::foreach b::::end::", "Template error: unclosed ::if::, no ::end:: follows at line 1, column 3"},
      {"x::end::", "Template error: ::end:: without an open ::if:: or ::foreach:: at line 1, column 4"},
      {"::else::", "Template error: ::else:: outside ::if:: at line 1, column 3"},
      {"::foreach l::::elseif a::::end::", "Template error: ::elseif:: outside ::if:: at line 1, column 16"},
      {"::if a::::else::::elseif b::::end::", "Template error: ::elseif:: after ::else:: at line 1, column 19"},
      {"::if a::::else::::else::::end::", "Template error: second ::else:: at line 1, column 19"},
      {"::if a +::x::end::", "Template error: bad expression in ::if::: missing value at line 1, column 9"},
      {"::if (a::x::end::", "Template error: bad expression in ::if::: missing ')' at line 1, column 8"},
      {"::foreach a b::x::end::", "Template error: bad expression in ::foreach::: unexpected 'b' at line 1, column 13"},
      {"::if 'a::x::end::", "Template error: bad expression in ::if::: unclosed text at line 1, column 6"},
      {"::if::x::end::", "Template error: ::if:: needs an expression at line 1, column 3"},
      {"::if a::::else x::::end::", "Template error: unexpected text after ::else:: at line 1, column 15"},
      {"::if a::::end now::", "Template error: unexpected text after ::end:: at line 1, column 14"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.text), c.message) << c.text;

  std::string deep;
  for (int i = 0; i < 101; ++i) deep += "::if a::";
  // Each tag is 8 characters long, so column 803 is 100 * 8 + 3, the 101st tag: a hundred open
  // blocks are still accepted, and the depth limit is reported before the missing ends.
  EXPECT_EQ(errorOf(deep), "Template error: blocks nested too deeply at line 1, column 803");
  // The parentheses start at column 6, so column 107 is the 102nd of the 200: the parser gives up
  // there and does not recurse through the rest.
  EXPECT_EQ(errorOf("::if " + std::string(200, '(') + "a" + std::string(200, ')') + "::x::end::"),
            "Template error: bad expression in ::if::: expression nested too deeply at line 1, column 107");
}

TEST(Template, ScriptsCreateAndRunTemplatesByName) {
  const rt::ClassInfo* cls = rt::ClassInfo::byName("Template");
  ASSERT_NE(cls, nullptr);
  // The argument vector takes the place of the constructor's parameters. The new object is wrapped
  // in a Dynamic because Reflect::field works on values, and the field it returns can be called
  // directly.
  Dynamic t = Dynamic::fromObject(cls->createInstance(std::vector<Dynamic>{Dynamic("<h1>::content::</h1>")}));
  Dynamic html = rt::Reflect::field(t, "execute")(makeRecord({{"content", Dynamic("<b>404</b>")}}));
  // The markup in content arrives as it is: values are inserted without HTML escaping.
  EXPECT_EQ(html, Dynamic("<h1><b>404</b></h1>"));
}
