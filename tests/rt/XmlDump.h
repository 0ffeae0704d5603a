#pragma once

#include <cstddef>
#include <string>

#include "rt/Xml.h"

namespace qntest {

// Every node's kind, name or value and attributes, raw, from child `from`
// of a container on: two trees that dump alike are the same tree.
inline std::string dump(const rt::Xml& n, std::size_t from = 0) {
  std::string out = std::to_string(n.get_nodeType()) + "[";
  if (n.type() == rt::XmlType::Element) {
    out += n.get_nodeName();
    for (const std::string& a : n.attributes()) out += " " + a + "=" + *n.get(a);
  } else if (n.type() != rt::XmlType::Document) {
    out += n.get_nodeValue();
  }
  if (n.type() == rt::XmlType::Element || n.type() == rt::XmlType::Document) {
    const auto& kids = n.children();
    for (std::size_t i = from; i < kids.size(); ++i) out += dump(*kids[i]);
  }
  return out + "]";
}

}  // namespace qntest
