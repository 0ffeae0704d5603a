/*
 * Makes the two input form strings readable by name through the class record, under a
 * main-thread-only rule.
 */
#include "q3d/loaders/parsers/ParserDataFormat.h"

#include "rt/Bind.h"

namespace q3d::loaders::parsers {

QN_REGISTER_CLASS(ParserDataFormat, "q3d.loaders.parsers.ParserDataFormat", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.constants({{"BINARY", ParserDataFormat::BINARY}, {"PLAIN_TEXT", ParserDataFormat::PLAIN_TEXT}});
}

}  // namespace q3d::loaders::parsers
