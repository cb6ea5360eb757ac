#include <gtest/gtest.h>

#include <string>

#include "Base64.h"
#include "SignatureVerifier.h"
#include "SigningKey.h"
#include "TestSupport.h"

namespace {

using zeva::SignatureVerifier;
using zeva::SigningKey;

std::string NewKey(SigningKey& key) {
    std::string error;
    EXPECT_EQ(key.Generate(error), 0) << error;
    return key.PublicKeyBase64();
}

std::string SignOf(const SigningKey& key, const std::string& data) {
    std::string sig;
    std::string error;
    EXPECT_EQ(key.Sign(data, sig, error), 0) << error;
    return sig;
}

TEST(Base64, StrictDecodingAcceptsOnlyCanonicalText) {
    struct Case {
        std::string text;
        bool ok;
        std::string bytes;
    };
    for (const Case& c : {
             Case{"YWJj", true, "abc"}, Case{"YWI=", true, "ab"}, Case{"YQ==", true, "a"},
             Case{"  YWJj\r\n", true, "abc"}, Case{"", false, ""}, Case{"YW Jj", false, ""},
             Case{"YWJ", false, ""}, Case{"YQ=a", false, ""}, Case{"Y===", false, ""},
             Case{"YR==", false, ""},  // unused bits set: not the canonical form of "a"
             Case{"YWJj!", false, ""}, Case{"-_8=", false, ""},  // the URL alphabet is not ours
         }) {
        SCOPED_TRACE(c.text);
        std::string out;
        EXPECT_EQ(zeva::Base64Decode(c.text, out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.bytes);
        }
    }
    EXPECT_EQ(zeva::Base64Encode(std::string("\0\xff", 2)), "AP8=");
}

TEST(Signature, VerifiesOnlyTheExactBytesWithAConfiguredKey) {
    SigningKey key;
    SigningKey other;
    const std::string pub = NewKey(key);
    const std::string otherPub = NewKey(other);
    const std::string catalog = "[Version]\r\nVERSION=2.0\r\n[FILES]\r\na.dll=\r\n";
    const std::string sig = SignOf(key, catalog);
    std::string changed = catalog;
    changed[12] ^= 0x01;

    struct Case {
        const char* what;
        std::string keys;
        std::string data;
        std::string sig;
        bool ok;
    };
    const std::string otherSig = SignOf(other, catalog);
    std::string shortSig;
    std::string error;
    zeva::Base64Decode(sig, shortSig);
    shortSig.pop_back();
    for (const Case& c : {
             Case{"signed bytes", pub, catalog, sig, true},
             Case{"signature file with a line end", pub, catalog, sig + "\r\n", true},
             Case{"one byte changed", pub, changed, sig, false},
             Case{"one byte more", pub, catalog + "\n", sig, false},
             Case{"signed by another key", pub, catalog, otherSig, false},
             Case{"rotated: new key second", pub + "," + otherPub, catalog, otherSig, true},
             Case{"rotated: new key first", otherPub + " , " + pub, catalog, sig, true},
             Case{"empty signature", pub, catalog, "", false},
             Case{"not base64", pub, catalog, "this is not a signature!", false},
             Case{"63 bytes", pub, catalog, zeva::Base64Encode(shortSig), false},
         }) {
        SCOPED_TRACE(c.what);
        SignatureVerifier verifier;
        ASSERT_EQ(verifier.SetPublicKeys(c.keys, error), 0) << error;
        error.clear();
        EXPECT_EQ(verifier.Verify(c.data, c.sig, error), c.ok ? 0 : -1);
        EXPECT_EQ(error.empty(), c.ok) << error;
    }
}

TEST(Signature, UnusablePublicKeysAreRefusedWithTheirText) {
    SigningKey key;
    const std::string pub = NewKey(key);
    for (const std::string& keys :
         {std::string(""), std::string("abc"), pub + ",", "," + pub,
          pub.substr(0, 40) + "AAAA=", zeva::Base64Encode(std::string(31, 'k'))}) {
        SCOPED_TRACE(keys);
        SignatureVerifier verifier;
        std::string error;
        EXPECT_EQ(verifier.SetPublicKeys(keys, error), -1);
        EXPECT_NE(error.find("public key"), std::string::npos);
        EXPECT_EQ(verifier.KeyCount(), 0u);
        EXPECT_EQ(verifier.Verify("x", SignOf(key, "x"), error), -1);
    }
}

std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Keys of small order verify forged signatures (R = a small-order point,
// S = 0) for a good share of all messages; encodings with y >= p are not what
// any key generator writes. Both are refused, like any other malformed key.
TEST(Signature, SmallOrderAndNonCanonicalKeysAreRefused) {
    const std::string zero = std::string(64, '0');
    const std::string ones = "ff" + std::string(60, 'f');
    struct Case {
        const char* what;
        std::string hex;
        const char* reason;
    };
    const char* small = "small order";
    const char* canonical = "canonical";
    for (const Case& c : {
             Case{"all zero bytes (y = 0, order 4)", zero, small},
             Case{"y = 0 with the sign bit (order 4)", std::string(62, '0') + "80", small},
             Case{"identity", "01" + std::string(62, '0'), small},
             Case{"identity with the sign bit", "01" + std::string(60, '0') + "80", small},
             Case{"order 2 (y = p - 1)", "ec" + std::string(60, 'f') + "7f", small},
             Case{"order 2 with the sign bit", "ec" + std::string(60, 'f') + "ff", small},
             Case{"order 8, first",
                  "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05", small},
             Case{"order 8, first, negated",
                  "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85", small},
             Case{"order 8, second",
                  "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a", small},
             Case{"order 8, second, negated",
                  "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa", small},
             Case{"y = p", "ed" + std::string(60, 'f') + "7f", canonical},
             Case{"y = p + 1", "ee" + std::string(60, 'f') + "7f", canonical},
             Case{"y = 2^255 - 1", ones.substr(0, 62) + "7f", canonical},
             Case{"y = 2^255 - 1 with the sign bit", ones.substr(0, 62) + "ff", canonical},
         }) {
        SCOPED_TRACE(c.what);
        const std::string raw = FromHex(c.hex);
        ASSERT_EQ(raw.size(), 32u);
        std::string reason;
        EXPECT_EQ(SignatureVerifier::CheckPublicKey(raw, reason), -1);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        SigningKey real;
        const std::string text = NewKey(real) + "," + zeva::Base64Encode(raw);
        SignatureVerifier verifier;
        std::string error;
        EXPECT_EQ(verifier.SetPublicKeys(text, error), -1);
        EXPECT_EQ(verifier.KeyCount(), 0u) << "one bad key refuses the whole setting";
        EXPECT_NE(error.find(zeva::Base64Encode(raw)), std::string::npos) << error;
    }
    // The placeholder as an installer writes it.
    SignatureVerifier verifier;
    std::string error;
    EXPECT_EQ(verifier.SetPublicKeys("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", error), -1);
    EXPECT_NE(error.find("small order"), std::string::npos) << error;
    // Real keys pass.
    for (int i = 0; i < 8; ++i) {
        SigningKey key;
        std::string raw;
        ASSERT_TRUE(zeva::Base64Decode(NewKey(key), raw));
        std::string reason;
        EXPECT_EQ(SignatureVerifier::CheckPublicKey(raw, reason), 0) << reason;
    }
    // The largest canonical y is not taken for a non-canonical one.
    std::string reason;
    EXPECT_EQ(
        SignatureVerifier::CheckPublicKey(FromHex("ec" + std::string(60, 'f') + "7e"), reason), 0)
        << reason;
}

TEST(SigningKeyFile, SavedPrivateKeyIsNeverOverwrittenAndLoadsBack) {
    zeva::test::TempDir dir;
    const auto path = dir / "release.key";
    SigningKey key;
    const std::string pub = NewKey(key);
    EXPECT_EQ(pub.size(), 44u);
    std::string error;
    ASSERT_EQ(key.Save(path, error), 0) << error;
    EXPECT_NE(zeva::test::ReadFile(path).find("-----BEGIN PRIVATE KEY-----"), std::string::npos);

    SigningKey second;
    NewKey(second);
    EXPECT_EQ(second.Save(path, error), -1);
    EXPECT_NE(error.find("not overwritten"), std::string::npos) << error;

    SigningKey loaded;
    ASSERT_EQ(loaded.Load(path, error), 0) << error;
    EXPECT_EQ(loaded.PublicKeyBase64(), pub);
    SignatureVerifier verifier;
    ASSERT_EQ(verifier.SetPublicKeys(pub, error), 0);
    EXPECT_EQ(verifier.Verify("data", SignOf(loaded, "data"), error), 0) << error;

    zeva::test::WriteFile(dir / "not-a-key", "hello");
    EXPECT_EQ(loaded.Load(dir / "not-a-key", error), -1);
    EXPECT_EQ(loaded.Load(dir / "missing", error), -1);
    EXPECT_EQ(SigningKey().Save(dir / "empty.key", error), -1);  // no key made yet
}

// A key file and a signature made once by OpenSSL's command line on Linux:
// every build reads the same PEM, signs to the same bytes (Ed25519 is
// deterministic) and accepts the signature.
TEST(SigningKeyFile, KeyAndSignatureFromAnotherBuildAreTheSameEverywhere) {
    const std::string pem =
        "-----BEGIN PRIVATE KEY-----\n"
        "MC4CAQAwBQYDK2VwBCIEIN3lNzAjTNwITND9NgrGCkvk28Jfl17VIMPTuQ6LCMK7\n"
        "-----END PRIVATE KEY-----\n";
    const std::string publicKey = "4I138rOXRX8Fw2laH4JwImhm1g95ml++vU6yjAbMwng=";
    const std::string data =
        "[Version]\r\nVERSION=2.0\r\nSEQUENCE=7\r\n[FILES]\r\n"
        "plug\\a.dll=900150983cd24fb0d6963f7d28e17f72\r\n";
    const std::string signature =
        "AiuukuzjXT1lDXL3IxXAEAuMipXLdWAMl1MkRirkqXW04U/IQHSvuHYccrNVCCgwnbwNj8pP2CffC7ukMGI0DQ==";
    zeva::test::TempDir dir;
    zeva::test::WriteFile(dir / "release.key", pem);
    SigningKey key;
    std::string error;
    ASSERT_EQ(key.Load(dir / "release.key", error), 0) << error;
    EXPECT_EQ(key.PublicKeyBase64(), publicKey);
    EXPECT_EQ(SignOf(key, data), signature);
    SignatureVerifier verifier;
    ASSERT_EQ(verifier.SetPublicKeys(publicKey, error), 0) << error;
    EXPECT_EQ(verifier.Verify(data, signature, error), 0) << error;
    EXPECT_EQ(verifier.Verify(data + " ", signature, error), -1);
}

}  // namespace
