#pragma once
// A fresh Ed25519 key pair for a test: signs bytes, gives the public key as the configuration
// holds it (Base64 of the 32 raw bytes) and writes the private key as PEM for the story tool.
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "framework/core/Codecs.h"

namespace vedra::testsupport {

struct Ed25519Key {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");

  ~Ed25519Key() { EVP_PKEY_free(key); }
  Ed25519Key() = default;
  Ed25519Key(const Ed25519Key&) = delete;
  Ed25519Key& operator=(const Ed25519Key&) = delete;

  std::string publicKeyBase64() const {
    unsigned char raw[32];
    size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(key, raw, &size);
    return fw::codecs::base64Encode(std::string_view(reinterpret_cast<char*>(raw), size));
  }
  // The 64 raw bytes of the signature.
  std::string sign(std::string_view data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char sig[64];
    size_t size = sizeof sig;
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(ctx, sig, &size, reinterpret_cast<const unsigned char*>(data.data()),
                   data.size());
    EVP_MD_CTX_free(ctx);
    return std::string(reinterpret_cast<char*>(sig), size);
  }
  void writePrivateKey(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "w");
    PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
  }
};

}  // namespace vedra::testsupport
