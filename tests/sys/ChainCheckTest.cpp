#include <gtest/gtest.h>

#include <string>

#include "sys/ssl/ChainCheck.h"

namespace {

// Names within a DNS subtree end at a label's edge, whatever their case;
// a leading dot leaves out the subtree's own name.
TEST(ChainCheck, DnsSubtreesHoldWholeLabels) {
  struct Case {
    const char* name;
    const char* subtree;
    bool within;
  };
  const Case cases[] = {
      {"example.test", "example.test", true},     {"a.b.Example.TEST", "example.test", true},
      {"badexample.test", "example.test", false}, {"example.test", ".example.test", false},
      {"a.example.test", ".example.test", true},  {"example.tes", "example.test", false},
      {"anything", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(sys::ssl::dnsWithin(c.name, c.subtree), c.within) << c.name << " in " << c.subtree;
}

// A wildcard meets a subtree when one of the names it stands for lies in
// it, and lies within one only when all of them do.
TEST(ChainCheck, AWildcardMeetsTheSubtreesOfTheNamesItStandsFor) {
  struct Case {
    const char* name;
    const char* subtree;
    bool meets, within;
  };
  const Case cases[] = {
      {"*.example.test", "bad.example.test", true, false},  {"*.example.test", "Bad.Example.Test", true, false},
      {"*.example.test", "example.test", true, true},       {"*.example.test", ".example.test", true, true},
      {"*.example.test", "test", true, true},               {"*.example.test", "a.bad.example.test", false, false},
      {"*.example.test", ".bad.example.test", false, false}, {"*.example.test", "other.test", false, false},
      {"*.example.test", "xexample.test", false, false},    {"a.example.test", "bad.example.test", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sys::ssl::dnsMeets(c.name, c.subtree), c.meets) << c.name << " meets " << c.subtree;
    EXPECT_EQ(sys::ssl::dnsWithin(c.name, c.subtree), c.within) << c.name << " in " << c.subtree;
  }
  sys::ssl::NameConstraints nc;
  nc.excludedDns = {"bad.example.test"};
  sys::ssl::AltNames names;
  names.dnsNames = {"*.example.test"};
  EXPECT_EQ(sys::ssl::constraintViolation(names, nc),
            "the name *.example.test is in an excluded subtree (excluded subtree violation)");
}

// A name names a host whatever its case; a wildcard stands for one whole
// label, over a remainder that is no public suffix.
TEST(ChainCheck, NamesMatchHostsAsBrowsersMatchThem) {
  struct Case {
    const char* name;
    const char* host;
    bool matches;
  };
  const Case cases[] = {
      {"Example.TEST", "example.test", true},    {"example.test", "a.example.test", false},
      {"*.example.test", "a.example.test", true}, {"*.Example.Test", "A.example.test", true},
      {"*.example.test", "example.test", false}, {"*.example.test", "b.a.example.test", false},
      {"*.example.test", ".example.test", false}, {"*.test", "example.test", false},
      {"*.co.uk", "a.co.uk", false},             {"*.kawasaki.jp", "a.kawasaki.jp", false},
      {"*.a.co.uk", "b.a.co.uk", true},          {"a*.example.test", "ab.example.test", false},
      {"", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(sys::ssl::dnsNameMatches(c.name, c.host), c.matches) << c.name << " for " << c.host;
}

// An address lies within a subtree of its own family whose masked bits it shares.
TEST(ChainCheck, AddressSubtreesCompareTheMaskedBits) {
  const std::string v4(std::string("\x7f\x00\x00\x01", 4));
  const std::string net127 = std::string("\x7f\x00\x00\x00", 4) + std::string("\xff\x00\x00\x00", 4);
  const std::string net10 = std::string("\x0a\x00\x00\x00", 4) + std::string("\xff\x00\x00\x00", 4);
  const std::string v6 = std::string(15, '\0') + '\x01';
  const std::string v6Loopback = v6 + std::string(16, '\xff');
  EXPECT_TRUE(sys::ssl::addressWithin(v4, net127));
  EXPECT_FALSE(sys::ssl::addressWithin(v4, net10));
  EXPECT_FALSE(sys::ssl::addressWithin(v6, net127)) << "another family";
  EXPECT_TRUE(sys::ssl::addressWithin(v6, v6Loopback));
  EXPECT_FALSE(sys::ssl::addressWithin(v4, v6Loopback));

  sys::ssl::NameConstraints nc;
  nc.permittedIp = {net10};
  sys::ssl::AltNames names;
  names.addresses = {v4};
  EXPECT_EQ(sys::ssl::constraintViolation(names, nc),
            "the address 127.0.0.1 is outside the permitted subtrees (permitted subtree violation)");
  nc.permittedIp = {net127};
  EXPECT_EQ(sys::ssl::constraintViolation(names, nc), "");
}

// A handshake's bytes with the server's Certificate message cut across
// records give its certificates; a message cut short gives none.
TEST(ChainCheck, TheServersCertificatesComeFromTheHandshakeRecords) {
  std::string body = std::string("\x00\x00\x0a", 3) + std::string("\x00\x00\x02", 3) + "AB" +
                     std::string("\x00\x00\x02", 3) + "CD";
  std::string message = std::string("\x0b\x00\x00", 3) + static_cast<char>(body.size()) + body;
  auto record = [](const std::string& fragment) {
    return std::string("\x16\x03\x03\x00", 4) + static_cast<char>(fragment.size()) + fragment;
  };
  std::string hello = std::string("\x02\x00\x00\x01", 4) + "h";
  std::string received = record(hello + message.substr(0, 7)) + record(message.substr(7));
  EXPECT_EQ(sys::ssl::serverCertificates(received), (std::vector<std::string>{"AB", "CD"}));
  EXPECT_TRUE(sys::ssl::serverCertificates(received.substr(0, received.size() - 1)).empty());
}

}  // namespace
