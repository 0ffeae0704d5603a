#pragma once

// A test CA made at test time, with a "localhost" server certificate it
// signed and a second CA that signed nothing the server shows.

#include <gtest/gtest.h>

#include <string>

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/pk.h>
#include <mbedtls/x509_crt.h>

namespace qntest {

// Random numbers for key and certificate generation in the test.
struct Rng {
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;
  Rng() {
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
  }
  ~Rng() {
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
  }
};

inline Rng& rng() {
  static Rng r;
  return r;
}

struct Key {
  mbedtls_pk_context pk;
  Key() {
    mbedtls_pk_init(&pk);
    mbedtls_pk_setup(&pk, mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY));
    EXPECT_EQ(mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec(pk), mbedtls_ctr_drbg_random, &rng().drbg), 0);
  }
  ~Key() { mbedtls_pk_free(&pk); }
  std::string pem() {
    unsigned char buf[2048] = {};
    EXPECT_EQ(mbedtls_pk_write_key_pem(&pk, buf, sizeof(buf)), 0);
    return reinterpret_cast<char*>(buf);
  }
};

// A PEM certificate for subject, signed by issuerKey as issuer.
inline std::string certificate(Key& subjectKey, const char* subject, Key& issuerKey, const char* issuer, bool isCa) {
  static int serialNumber = 1;
  mbedtls_x509write_cert crt;
  mbedtls_x509write_crt_init(&crt);
  mbedtls_x509write_crt_set_version(&crt, MBEDTLS_X509_CRT_VERSION_3);
  mbedtls_x509write_crt_set_md_alg(&crt, MBEDTLS_MD_SHA256);
  mbedtls_x509write_crt_set_subject_key(&crt, &subjectKey.pk);
  mbedtls_x509write_crt_set_issuer_key(&crt, &issuerKey.pk);
  EXPECT_EQ(mbedtls_x509write_crt_set_subject_name(&crt, subject), 0);
  EXPECT_EQ(mbedtls_x509write_crt_set_issuer_name(&crt, issuer), 0);
  mbedtls_mpi serial;
  mbedtls_mpi_init(&serial);
  mbedtls_mpi_lset(&serial, serialNumber++);
  mbedtls_x509write_crt_set_serial(&crt, &serial);
  mbedtls_x509write_crt_set_validity(&crt, "20200101000000", "20491231235959");
  mbedtls_x509write_crt_set_basic_constraints(&crt, isCa ? 1 : 0, isCa ? 0 : -1);
  if (isCa) mbedtls_x509write_crt_set_key_usage(&crt, MBEDTLS_X509_KU_KEY_CERT_SIGN | MBEDTLS_X509_KU_CRL_SIGN);
  unsigned char buf[4096] = {};
  EXPECT_EQ(mbedtls_x509write_crt_pem(&crt, buf, sizeof(buf), mbedtls_ctr_drbg_random, &rng().drbg), 0);
  mbedtls_mpi_free(&serial);
  mbedtls_x509write_crt_free(&crt);
  return reinterpret_cast<char*>(buf);
}

// A test CA and a "localhost" server certificate it signed, plus a second CA
// that signed nothing the server shows.
struct Pki {
  Key caKey, serverKey, otherKey;
  std::string caPem = certificate(caKey, "CN=Quarnel Test CA", caKey, "CN=Quarnel Test CA", true);
  std::string serverPem = certificate(serverKey, "CN=localhost", caKey, "CN=Quarnel Test CA", false);
  std::string serverKeyPem = serverKey.pem();
  std::string otherCaPem = certificate(otherKey, "CN=Other CA", otherKey, "CN=Other CA", true);
};

inline Pki& pki() {
  static Pki p;
  return p;
}

}  // namespace qntest
