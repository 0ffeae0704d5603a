#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sys::net {

// The name by which a host is looked up, sent and checked against its
// certificate: a name with bytes outside ASCII is read as UTF-8 and given
// as its A-labels (IDNA 2008 with the mapping browsers apply: lower case,
// composed form), so "bücher.example" is "xn--bcher-kva.example". A name
// in ASCII is given as it stands. Nothing when the name is no valid
// international name (why says what is wrong).
std::optional<std::string> asciiHostName(std::string_view name, std::string* why = nullptr);

// Whether the name holds a byte outside ASCII.
bool isInternationalName(std::string_view name);

// Where names are looked up: the system's resolver, or in its place one
// of a test's own, which gives the numeric address a name stands for or
// nothing for a name it does not know. Null puts the system's back.
using NameResolver = std::function<std::optional<std::string>(const std::string& name)>;
void setNameResolver(NameResolver resolver);
// The resolver set in place of the system's, if any.
NameResolver nameResolver();

}  // namespace sys::net
