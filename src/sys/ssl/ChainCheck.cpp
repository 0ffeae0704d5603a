/*
 * Reads the alternative names and name constraints out of a certificate's DER and judges the names
 * by them, which lets a caller refuse a chain whose library check does not cover this. altNamesOf
 * and readNameConstraints both find their extension through findExtension, and constraintViolation
 * weighs the result of the first against that of the second. Host matching goes through
 * dnsNameMatches, which shares its wildcard and suffix helpers with the constraint tests. For a
 * chain the library will not parse, serverCertificates recovers the DER from the captured
 * handshake bytes and parseChainKeepingNameConstraints parses it again. The one state kept between
 * calls is the public suffix list.
 */
#include "sys/ssl/ChainCheck.h"

#include <arpa/inet.h>
#include <cstring>
#include <sys/socket.h>

#include <libpsl.h>
#include <mbedtls/asn1.h>
#include <mbedtls/oid.h>

namespace sys::ssl {

namespace {

// The content bytes alone, without tag and length, since findExtension compares after the tag has
// been read. The first byte joins two numbers: 2 * 40 + 5 = 85 = 0x55.
const unsigned char SAN_OID[] = {0x55, 0x1D, 0x11};              // 2.5.29.17
const unsigned char NAME_CONSTRAINTS_OID[] = {0x55, 0x1D, 0x1E};  // 2.5.29.30

// GeneralName tags as they stand in the DER: 0x80 | 2 = 0x82 for a DNS name and 0x80 | 7 = 0x87
// for an address. The constructed bit is clear because both hold plain bytes.
constexpr unsigned char DNS_NAME = MBEDTLS_ASN1_CONTEXT_SPECIFIC | 2;
constexpr unsigned char IP_ADDRESS = MBEDTLS_ASN1_CONTEXT_SPECIFIC | 7;

// The value (the DER inside the OCTET STRING) of the certificate's
// extension with the OID. 0 found, 1 not there, -1 the extensions are damaged.
int findExtension(const mbedtls_x509_crt& crt, const unsigned char* oid, std::size_t oidSize, unsigned char*& value,
                  std::size_t& valueLen) {
  // Extensions ::= SEQUENCE OF Extension ::= SEQUENCE { extnID OID,
  // critical BOOLEAN DEFAULT FALSE, extnValue OCTET STRING }.
  unsigned char* p = crt.v3_ext.p;
  if (!p || crt.v3_ext.len == 0) return 1;
  const unsigned char* end = p + crt.v3_ext.len;
  std::size_t len = 0;
  if (mbedtls_asn1_get_tag(&p, end, &len, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0) return -1;
  // Narrowed to the sequence itself. The library's tag reader has checked that len fits, so p +
  // len stays inside the certificate here and below.
  end = p + len;
  while (p < end) {
    if (mbedtls_asn1_get_tag(&p, end, &len, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0) return -1;
    unsigned char* const extEnd = p + len;
    std::size_t idLen = 0;
    if (mbedtls_asn1_get_tag(&p, extEnd, &idLen, MBEDTLS_ASN1_OID) != 0) return -1;
    bool wanted = idLen == oidSize && std::memcmp(p, oid, oidSize) == 0;
    p += idLen;
    int critical = 0;
    // DER leaves a FALSE flag out, so the BOOLEAN is read only if it is there. Its value is not
    // used: an extension counts whether critical or not.
    if (p < extEnd && *p == MBEDTLS_ASN1_BOOLEAN && mbedtls_asn1_get_bool(&p, extEnd, &critical) != 0) return -1;
    std::size_t len2 = 0;
    if (mbedtls_asn1_get_tag(&p, extEnd, &len2, MBEDTLS_ASN1_OCTET_STRING) != 0) return -1;
    if (wanted) {
      // Points into crt's own memory, so value is good only as long as the certificate is.
      value = p;
      valueLen = len2;
      return 0;
    }
    p = extEnd;
  }
  return 1;
}

std::string subjectOf(const mbedtls_x509_crt& crt) {
  char buf[512] = {};
  if (mbedtls_x509_dn_gets(buf, sizeof(buf), &crt.subject) < 0) return "(unnamed)";
  return buf;
}

// ASCII letters only and independent of the locale, which is enough for host names given as
// A-labels.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool endsWithNoCase(std::string_view text, std::string_view end) {
  if (end.size() > text.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i)
    if (lower(text[text.size() - end.size() + i]) != lower(end[i])) return false;
  return true;
}

// Reads GeneralSubtrees ::= SEQUENCE OF GeneralSubtree ::= SEQUENCE { base
// GeneralName, minimum [0] INTEGER DEFAULT 0, maximum [1] INTEGER OPTIONAL }
// from p to end into dns and ip.
bool readSubtrees(unsigned char* p, const unsigned char* end, std::vector<std::string>& dns, std::vector<std::string>& ip,
                  std::string& why) {
  while (p < end) {
    std::size_t len = 0;
    if (mbedtls_asn1_get_tag(&p, end, &len, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0) {
      why = "a subtree is damaged";
      return false;
    }
    unsigned char* const subtreeEnd = p + len;
    // The tag byte below is read without a bounds check of its own, so an empty subtree has to end
    // here.
    if (p == subtreeEnd) {
      why = "a subtree is empty";
      return false;
    }
    unsigned char tag = *p++;
    std::size_t baseLen = 0;
    if (mbedtls_asn1_get_len(&p, subtreeEnd, &baseLen) != 0) {
      why = "a subtree's name is damaged";
      return false;
    }
    std::string base(reinterpret_cast<const char*>(p), baseLen);
    p += baseLen;
    // A minimum of 0 is the default, which DER omits, so bytes left after the base mean a bound
    // that the checks here could not apply.
    if (p != subtreeEnd) {
      why = "a subtree has a minimum or maximum, which is not allowed";
      return false;
    }
    if (tag == DNS_NAME) {
      dns.push_back(base);
    } else if (tag == IP_ADDRESS) {
      // An IPv4 subtree is 4 + 4 = 8 bytes and an IPv6 one 16 + 16 = 32; addressWithin relies on
      // this halving.
      if (base.size() != 8 && base.size() != 32) {
        why = "an IP subtree is " + std::to_string(base.size()) + " bytes long, not an address and a mask";
        return false;
      }
      ip.push_back(base);
    }
  }
  return true;
}

}  // namespace

AltNames altNamesOf(const mbedtls_x509_crt& crt) {
  AltNames out;
  unsigned char* value = nullptr;
  std::size_t valueLen = 0;
  int found = findExtension(crt, SAN_OID, sizeof SAN_OID, value, valueLen);
  if (found != 0) {
    // A missing extension (1) is readable with no names; a damaged one (-1) is not readable.
    out.readable = found > 0;
    return out;
  }
  unsigned char* q = value;
  const unsigned char* valueEnd = value + valueLen;
  std::size_t namesLen = 0;
  if (mbedtls_asn1_get_tag(&q, valueEnd, &namesLen, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0) {
    out.readable = false;
    return out;
  }
  const unsigned char* namesEnd = q + namesLen;
  while (q < namesEnd) {
    unsigned char tag = *q++;
    std::size_t nameLen = 0;
    if (mbedtls_asn1_get_len(&q, namesEnd, &nameLen) != 0) {
      // Names read before the damage stay in out, so a caller has to look at readable as well as
      // at the lists.
      out.readable = false;
      return out;
    }
    std::string name(reinterpret_cast<const char*>(q), nameLen);
    if (tag == DNS_NAME) out.dnsNames.push_back(name);
    if (tag == IP_ADDRESS) out.addresses.push_back(name);
    q += nameLen;
  }
  return out;
}

// Three outcomes: false with why set when unreadable, true with out empty when the CA has no
// constraints, true with out filled otherwise.
bool readNameConstraints(const mbedtls_x509_crt& ca, std::optional<NameConstraints>& out, std::string& why) {
  out.reset();
  unsigned char* value = nullptr;
  std::size_t valueLen = 0;
  int found = findExtension(ca, NAME_CONSTRAINTS_OID, sizeof NAME_CONSTRAINTS_OID, value, valueLen);
  auto fail = [&](const std::string& reason) {
    why = "the name constraints of " + subjectOf(ca) + " cannot be read: " + reason;
    return false;
  };
  if (found < 0) return fail("its extensions are damaged");
  if (found > 0) return true;
  // NameConstraints ::= SEQUENCE { permittedSubtrees [0] GeneralSubtrees
  // OPTIONAL, excludedSubtrees [1] GeneralSubtrees OPTIONAL }
  unsigned char* p = value;
  const unsigned char* end = value + valueLen;
  std::size_t len = 0;
  // A length that stops short of the value's end means trailing bytes, which are refused rather
  // than ignored.
  if (mbedtls_asn1_get_tag(&p, end, &len, MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE) != 0 || p + len != end)
    return fail("they are not a sequence");
  NameConstraints nc;
  int last = -1;
  while (p < end) {
    int which = *p == (MBEDTLS_ASN1_CONTEXT_SPECIFIC | MBEDTLS_ASN1_CONSTRUCTED | 0)   ? 0
                : *p == (MBEDTLS_ASN1_CONTEXT_SPECIFIC | MBEDTLS_ASN1_CONSTRUCTED | 1) ? 1
                                                                                       : -1;
    // The parts must come in rising order. With last at -1 an unknown tag (-1) fails at once, and
    // after the excluded part (1) neither a permitted (0) nor a second excluded one passes.
    if (which <= last) return fail("an unknown or repeated part");
    last = which;
    ++p;
    if (mbedtls_asn1_get_len(&p, end, &len) != 0) return fail("a list of subtrees is damaged");
    std::string reason;
    bool ok = which == 0 ? readSubtrees(p, p + len, nc.permittedDns, nc.permittedIp, reason)
                         : readSubtrees(p, p + len, nc.excludedDns, nc.excludedIp, reason);
    if (!ok) return fail(reason);
    p += len;
  }
  // Set only once the whole extension has been read, so a failure never leaves half the
  // constraints in out.
  out = std::move(nc);
  return true;
}

bool dnsWithin(std::string_view name, std::string_view subtree) {
  if (subtree.empty()) return true;
  if (subtree.front() == '.') return name.size() > subtree.size() && endsWithNoCase(name, subtree);
  if (name.size() == subtree.size()) return endsWithNoCase(name, subtree);
  // The character before the matching end must be a dot: "x.a.b" lies within "a.b", while "xa.b"
  // ends alike but does not.
  return name.size() > subtree.size() && name[name.size() - subtree.size() - 1] == '.' && endsWithNoCase(name, subtree);
}

namespace {

bool isWildcard(std::string_view name) { return name.size() > 2 && name[0] == '*' && name[1] == '.'; }

bool equalsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && endsWithNoCase(a, b); }

// The public suffix list of the system's data, or the library's own where
// that is older; kept for the process.
const psl_ctx_t* suffixes() {
  static const psl_ctx_t* list = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  return list;
}

}  // namespace

// Differs from dnsWithin for wildcards only: "*.a.b" is not within "x.a.b", yet it can stand for
// that very name, so an exclusion of "x.a.b" has to catch it.
bool dnsMeets(std::string_view name, std::string_view subtree) {
  if (!isWildcard(name)) return dnsWithin(name, subtree);
  // "*.rest" stands for "x.rest" for any one label x: within the subtree
  // when rest is (or is the subtree's own name, for ".rest"), or when the
  // subtree is itself one label before rest.
  std::string_view rest = name.substr(2);
  if (subtree.empty()) return true;
  if (subtree.front() == '.') return equalsNoCase(rest, subtree.substr(1)) || dnsWithin(rest, subtree);
  if (dnsWithin(rest, subtree)) return true;
  std::size_t dot = subtree.find('.');
  // Just the first label is cut off, as a wildcard covers one label: "*.a.b" meets "x.a.b" but not
  // "y.x.a.b".
  return dot != std::string_view::npos && dot > 0 && equalsNoCase(subtree.substr(dot + 1), rest);
}

bool wildcardAllowed(std::string_view name) {
  if (!isWildcard(name)) return true;
  std::string rest(name.substr(2));
  // The suffix lookup expects lower case.
  for (char& c : rest) c = lower(c);
  // Refuses a rest of one label; a dot at either end would otherwise let "test." pass as two
  // labels.
  if (rest.find('.') == std::string::npos || rest.front() == '.' || rest.back() == '.') return false;
  const psl_ctx_t* list = suffixes();
  // Without a list no wildcard is allowed. The ICANN type leaves out the list's private section,
  // so a suffix found only there does not stop a wildcard.
  return list && !psl_is_public_suffix2(list, rest.c_str(), PSL_TYPE_ICANN);
}

bool dnsNameMatches(std::string_view name, std::string_view host) {
  if (!isWildcard(name)) return !name.empty() && equalsNoCase(name, host);
  std::size_t dot = host.find('.');
  // The host loses exactly one label: "x.a.example" leaves "a.example" and matches "*.a.example",
  // while "y.x.a.example" leaves "x.a.example" and does not. A host that starts with a dot has no
  // label to stand in for the star.
  if (dot == std::string_view::npos || dot == 0 || !equalsNoCase(host.substr(dot + 1), name.substr(2))) return false;
  return wildcardAllowed(name);
}

bool addressWithin(std::string_view address, std::string_view subtree) {
  // Also keeps the families apart: a 4-byte address never lies within a 32-byte IPv6 subtree.
  if (subtree.size() != address.size() * 2) return false;
  for (std::size_t i = 0; i < address.size(); ++i) {
    unsigned char mask = static_cast<unsigned char>(subtree[address.size() + i]);
    if ((static_cast<unsigned char>(address[i]) & mask) != (static_cast<unsigned char>(subtree[i]) & mask)) return false;
  }
  return true;
}

std::string addressText(std::string_view address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.size() == 4) ::inet_ntop(AF_INET, address.data(), text, sizeof(text));
  else if (address.size() == 16) ::inet_ntop(AF_INET6, address.data(), text, sizeof(text));
  // Empty for an address of any length other than 4 or 16.
  return text;
}

std::string constraintViolation(const AltNames& names, const NameConstraints& nc) {
  // A kind with permitted subtrees admits only names within one of them;
  // no name of either kind may lie within an excluded one.
  for (const std::string& name : names.dnsNames) {
    // No permitted subtree of this kind means no bound on it, so a CA that permits DNS names alone
    // leaves addresses free.
    bool permitted = nc.permittedDns.empty();
    // A permitted wildcard must lie within the subtree for all its names, hence dnsWithin; one
    // possible name in an excluded subtree is enough to refuse it, hence dnsMeets below.
    for (const std::string& s : nc.permittedDns) permitted = permitted || dnsWithin(name, s);
    if (!permitted) return "the name " + name + " is outside the permitted subtrees (permitted subtree violation)";
    for (const std::string& s : nc.excludedDns)
      if (dnsMeets(name, s)) return "the name " + name + " is in an excluded subtree (excluded subtree violation)";
  }
  for (const std::string& address : names.addresses) {
    bool permitted = nc.permittedIp.empty();
    for (const std::string& s : nc.permittedIp) permitted = permitted || addressWithin(address, s);
    std::string shown = addressText(address);
    if (!permitted) return "the address " + shown + " is outside the permitted subtrees (permitted subtree violation)";
    for (const std::string& s : nc.excludedIp)
      if (addressWithin(address, s))
        return "the address " + shown + " is in an excluded subtree (excluded subtree violation)";
  }
  return {};
}

std::vector<std::string> serverCertificates(std::string_view received) {
  // Records: type, version (2), length (2), fragment. Handshake messages
  // (type 22) may span records; the clear part ends with ChangeCipherSpec.
  std::string handshake;
  std::size_t p = 0;
  while (received.size() - p >= 5) {
    unsigned char type = static_cast<unsigned char>(received[p]);
    std::size_t len = (static_cast<unsigned char>(received[p + 3]) << 8) | static_cast<unsigned char>(received[p + 4]);
    // A record cut off by the end of the capture ends the scan; the whole records before it are
    // still searched. This check also keeps p within received, so the unsigned subtraction above
    // cannot wrap.
    if (received.size() - p - 5 < len) break;
    if (type == 20) break;
    if (type == 22) handshake.append(received.substr(p + 5, len));
    p += 5 + len;
  }
  auto u24 = [](std::string_view b, std::size_t at) {
    return (std::size_t(static_cast<unsigned char>(b[at])) << 16) | (std::size_t(static_cast<unsigned char>(b[at + 1])) << 8) |
           static_cast<unsigned char>(b[at + 2]);
  };
  // Taken only after the last append, which could have moved the string's bytes.
  std::string_view h = handshake;
  std::size_t q = 0;
  while (h.size() - q >= 4) {
    unsigned char type = static_cast<unsigned char>(h[q]);
    std::size_t len = u24(h, q + 1);
    if (h.size() - q - 4 < len) break;
    if (type == 11) {  // Certificate: a 3-byte length, then certificates of 3-byte lengths
      std::string_view body = h.substr(q + 4, len);
      std::vector<std::string> out;
      // The list's length must fill the message exactly; any mismatch gives an empty result, not a
      // partial chain.
      if (body.size() < 3 || u24(body, 0) != body.size() - 3) return {};
      // With certificates of 500 and 700 bytes the body is 3 + 503 + 703 = 1209 bytes, and c goes
      // from 3 to 506 to 1209, where the loop ends.
      for (std::size_t c = 3; c < body.size();) {
        if (body.size() - c < 3) return {};
        std::size_t n = u24(body, c);
        if (body.size() - c - 3 < n) return {};
        out.emplace_back(body.substr(c + 3, n));
        c += 3 + n;
      }
      return out;
    }
    q += 4 + len;
  }
  return {};
}

namespace {

int keepNameConstraints(void*, const mbedtls_x509_crt*, const mbedtls_x509_buf* oid, int, const unsigned char*,
                        const unsigned char*) {
  // Read by readNameConstraints from the certificate's extensions; any
  // other extension the library does not know stays refused.
  return oid->len == sizeof NAME_CONSTRAINTS_OID && std::memcmp(oid->p, NAME_CONSTRAINTS_OID, oid->len) == 0 ? 0 : -1;
}

}  // namespace

// Adds to chain in the order of der, so the server's own certificate stays first. The caller
// initialises chain and frees it, also after an error, when the certificates before the failing
// one remain in it.
int parseChainKeepingNameConstraints(mbedtls_x509_crt* chain, const std::vector<std::string>& der) {
  for (const std::string& c : der) {
    // The 1 makes the library copy the DER, so chain does not depend on der afterwards and
    // findExtension can still read from it.
    int rc = mbedtls_x509_crt_parse_der_with_ext_cb(chain, reinterpret_cast<const unsigned char*>(c.data()), c.size(), 1,
                                                    &keepNameConstraints, nullptr);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace sys::ssl
