// Signature checks against signatures made by the minisign tool itself, both forms, and every way a
// package or its signature can be wrong.
#include <gtest/gtest.h>

#include <vector>

#include "base/errors.hpp"
#include "fixtures.hpp"
#include "updater/minisign.hpp"

using namespace updater_fixtures;
using tlw::updater::parse_public_key;
using tlw::updater::verify_signature;

namespace {

// Checks signatures made by the real minisign tool. A key text goes through parse_public_key, and
// verify_signature then either returns the trusted comment or throws tlw::Error. error_of turns
// the throw into its text and gives an empty string when nothing was thrown, so an error that
// fails to appear also fails the search for its message. The words "signature" and "pubkey" are
// required in the messages because class_of in install_flow_test.cpp sorts failures by them.
std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const tlw::Error& e) {
        return e.what();
    }
    return "";
}

TEST(Minisign, AcceptsBothFormsAndRefusesEveryTampering) {
    TempDir tmp;
    KeyPair good(tmp.path(), "good");
    KeyPair other(tmp.path(), "other");
    // sh() discards the tool's error output, so a failed key generation shows up here. 152 base64
    // characters are 38 groups of four, for a key file of 112 to 114 bytes.
    ASSERT_EQ(good.pub.size(), 152u);
    auto key = parse_public_key(good.pub);
    const std::string content = "the new executable\n";
    write_file(tmp.path() / "pkg", content);
    // Each sign call writes to the same pkg.minisig, so the text is kept in a string before the
    // next call replaces the file.
    std::string prehashed = good.sign(tmp.path() / "pkg");
    std::string legacy = good.sign(tmp.path() / "pkg", true);
    std::string by_other = other.sign(tmp.path() / "pkg");

    EXPECT_EQ(verify_signature(key, bytes(content), prehashed), "tallowby test release");
    EXPECT_EQ(verify_signature(key, bytes(content), legacy), "tallowby test release");
    // base64 of the whole signature file, as a manifest may carry it
    EXPECT_NO_THROW(verify_signature(key, bytes(content), sh("printf %s '" + prehashed + "' | base64 -w0")));

    std::string altered_comment = prehashed;
    // Swaps the eight letters "tallowby" for eight others. The package and its own signature still
    // match, so only the second signature, which covers the trusted comment, can reveal the
    // change.
    altered_comment.replace(altered_comment.find("tallowby test release"), 8, "evilcorp");
    struct Row {
        const char* name;
        std::string data;
        std::string signature;
        const char* expected_piece;
    } rows[] = {
        {"tampered package", content + "x", prehashed, "signature verification failed"},
        {"tampered package, legacy form", "The new executable\n", legacy, "signature verification failed"},
        {"other key", content, by_other, "key id mismatch"},
        {"altered trusted comment", content, altered_comment, "trusted comment was altered"},
        {"no signature", content, "", "signature is missing"},
        {"garbage", content, "untrusted comment: x\n!!!\ntrusted comment: y\n???\n", "signature is not valid base64"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string err = error_of([&] { verify_signature(key, bytes(row.data), row.signature); });
        EXPECT_NE(err.find(row.expected_piece), std::string::npos) << err;
        EXPECT_NE(err.find("signature"), std::string::npos) << "falls in the not-verified class: " << err;
    }
}

TEST(Minisign, PublicKeyForms) {
    TempDir tmp;
    KeyPair kp(tmp.path(), "k");
    std::string file = read_file(kp.dir / "k.pub");
    auto a = parse_public_key(kp.pub);
    auto b = parse_public_key(file);
    // Skips the comment line and leaves the bare key line, the third accepted form beside the file
    // text and its base64.
    auto c = parse_public_key(file.substr(file.find('\n') + 1));
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.key, c.key);
    EXPECT_EQ(a.key_id, c.key_id);
    // The last one is well-formed base64, but its two bytes are too short for a key.
    for (const char* bad : {"", "not base64 !", "RWQ="}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(error_of([&] { parse_public_key(bad); }).find("pubkey"), std::string::npos);
    }
}

}  // namespace
