// The whole updater against a loopback HTTPS server with a test certificate authority: check,
// download, verification and installation, and the failures the update flow must tell apart.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>

#include "base/errors.hpp"
#include "fixtures.hpp"
#include "updater/updater.hpp"

using namespace updater_fixtures;
namespace up = tlw::updater;

namespace {

// Runs the update flow over loopback HTTPS. publish puts a package and latest.json into the served
// folder, check_for_update turns the manifest into a record, and download_and_install uses that
// record to replace the file made by installed. The folder, the server process and both key pairs
// are shared by the whole suite, and latest.json is overwritten by each publish, so a test has to
// publish before it checks. Failures arrive as tlw::Error; failure_of takes the text and class_of
// sorts it into the classes the tests compare.
class UpdateServer : public ::testing::Test {
protected:
    // Static because gtest builds a new fixture object for each test, while these must last from
    // SetUpTestSuite to TearDownTestSuite.
    static inline TempDir* tmp = nullptr;
    static inline KeyPair* keys = nullptr;
    static inline KeyPair* other_keys = nullptr;
    static inline FILE* server = nullptr;
    static inline std::string base;

    // The order matters: the server gets the certificate and key paths on its command line, so
    // those files come first, and base can only be set once the server has printed its port.
    static void SetUpTestSuite() {
        tmp = new TempDir();
        auto d = tmp->path().string();
        std::filesystem::create_directories(tmp->path() / "www");
        // A throwaway authority and a server certificate for 127.0.0.1.
        sh("cd '" + d +
           "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj '/CN=Tallowby Test "
           "CA'"
           " && openssl req -newkey rsa:2048 -nodes -keyout srv.key -out srv.csr -subj '/CN=127.0.0.1'"
           " && printf 'subjectAltName=IP:127.0.0.1\\n' > ext.cnf"
           " && openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem -days 2 -extfile "
           "ext.cnf");
        keys = new KeyPair(tmp->path(), "release");
        other_keys = new KeyPair(tmp->path(), "intruder");
        // TLW_SOURCE_DIR must be set to the source root, because a std::string cannot be built
        // from the null pointer getenv returns otherwise.
        std::string script = std::string(std::getenv("TLW_SOURCE_DIR")) + "/tests/updater/https_server.py";
        server = popen(("python3 '" + script + "' '" + d + "/www' '" + d + "/srv.pem' '" + d + "/srv.key' 120").c_str(),
                       "r");
        // The first line of the server's output is its port. fgets blocks until that line arrives,
        // so no test starts before the server has reported, and strcspn cuts off the newline.
        char line[32] = {};
        ASSERT_TRUE(fgets(line, sizeof line, server));
        base = "https://127.0.0.1:" + std::string(line, strcspn(line, "\n"));
    }

    static void TearDownTestSuite() {
        // pclose waits for the server to exit, so it has to be stopped first. The pattern is the
        // www path from its command line, which names this suite's own folder.
        sh("pkill -f '" + tmp->path().string() + "/www'");
        pclose(server);
        delete keys;
        delete other_keys;
        delete tmp;
    }

    // Returns a fresh copy each time, so a test can spoil one field without touching the others.
    // The throwaway authority is given as ca_file because the server's certificate is signed by
    // it.
    up::UpdaterSettings settings() const {
        up::UpdaterSettings s;
        s.endpoints = {base + "/latest.json"};
        s.pubkey = keys->pub;
        s.fetch.ca_file = (tmp->path() / "ca.pem").string();
        s.fetch.timeout_s = 10;
        return s;
    }

    // Publishes a package and a manifest that points at `path_prefix` + its name.
    std::string publish(const std::string& name, const std::string& content, const std::string& signature,
                        const std::string& version = "0.1.24", const std::string& path_prefix = "/") const {
        // The signature is taken as given and not compared with the content, which lets a test
        // publish a pair that does not match. path_prefix changes only the URL: with "/cut/" the
        // manifest points to /cut/pkg-retry while the file still lies at www/pkg-retry.
        write_file(tmp->path() / "www" / name, content);
        tlw::json manifest = {
            {"version", version},
            {"notes", "Faster saves"},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms", {{"linux-x86_64", {{"url", base + path_prefix + name}, {"signature", signature}}}}}};
        write_file(tmp->path() / "www" / "latest.json", manifest.dump());
        return content;
    }

    // minisign signs files, so the content goes through a scratch file that each call overwrites.
    // The signature covers the bytes and the fixed trusted comment, not the file name, so it also
    // fits a package published under another name.
    std::string signed_by(const KeyPair& kp, const std::string& content) const {
        auto f = tmp->path() / "to-sign";
        write_file(f, content);
        return kp.sign(f);
    }

    std::filesystem::path installed(const std::string& content) const {
        auto target = tmp->path() / "install" / "tallowby";
        std::filesystem::create_directories(target.parent_path());
        write_file(target, content);
        return target;
    }
};

// An empty result means that nothing was thrown. Only tlw::Error is caught; another exception
// escapes and fails the test.
std::string failure_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const tlw::Error& e) {
        return e.what();
    }
    return "";
}

// The update flow's classes: what the page shows is decided by these pieces of the error text.
std::string class_of(std::string text) {
    // The pieces below are in lower case, so the text is lowered first. The cast is needed because
    // std::tolower is undefined for a negative char.
    for (auto& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // These pieces are tried before the signature ones, so a text with both "connection" and
    // "signature" counts as interrupted.
    for (const char* piece : {"decoding response body", "incomplete", "truncat", "transfer closed", "connection",
                              "timed out", "timeout", "sending request", "reset", "dns", "network", "unreachable"}) {
        if (text.find(piece) != std::string::npos) {
            return "interrupted";
        }
    }
    for (const char* piece : {"signature", "pubkey", "verify", "minisign", "untrusted"}) {
        if (text.find(piece) != std::string::npos) {
            return "not verified";
        }
    }
    return "failed";
}

TEST_F(UpdateServer, ChecksOfferOnlyNewerReleases) {
    publish("pkg", "v2", signed_by(*keys, "v2"));
    auto offered = up::check_for_update(settings(), "0.1.23");
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->version, "0.1.24");
    EXPECT_EQ(offered->notes, "Faster saves");
    // The published version is 0.1.24, so a program that already has it is offered nothing.
    EXPECT_FALSE(up::check_for_update(settings(), "0.1.24"));

    auto plain = settings();
    plain.endpoints = {"http://127.0.0.1:1/latest.json"};
    std::string err = failure_of([&] { up::check_for_update(plain, "0.1.23"); });
    // The exact text shows that the address was refused for its scheme and not after a failed
    // connection to port 1.
    EXPECT_EQ(err, "insecure update address refused: http://127.0.0.1:1/latest.json");

    // The server answers but has no such file, which must not be taken for a broken connection.
    auto missing = settings();
    missing.endpoints = {base + "/nothing.json"};
    EXPECT_EQ(class_of(failure_of([&] { up::check_for_update(missing, "0.1.23"); })), "failed");
}

TEST_F(UpdateServer, SignedPackageIsInstalledWithProgress) {
    std::string content(300 * 1024, 'n');
    publish("pkg-good", content, signed_by(*keys, content));
    auto target = installed("old");
    auto record = up::check_for_update(settings(), "0.1.23");
    ASSERT_TRUE(record);
    std::optional<std::uint64_t> total;
    std::size_t received = 0;
    bool finished = false;
    // The callbacks receive the total size, the size of each part and the end of the download. The
    // parts are added up and must reach 300 * 1024 = 307200 bytes, the same as the announced
    // total.
    up::download_and_install(
        settings(), *record, target,
        {[&](auto t) { total = t; }, [&](std::size_t n) { received += n; }, [&] { finished = true; }});
    EXPECT_EQ(read_file(target), content);
    EXPECT_EQ(total, content.size());
    EXPECT_EQ(received, content.size());
    EXPECT_TRUE(finished);
    struct stat st {};
    stat(target.c_str(), &st);
    // The new file has to be executable. The mask drops the file type bits of st_mode and leaves
    // only the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // No temporary file is left beside the installation.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.parent_path()), {}), 1);
}

TEST_F(UpdateServer, RefusalsLeaveTheInstallationAlone) {
    // Each row spoils one thing: the content, the key, the signature or the transfer. The cut row
    // carries a correct signature, so only the broken transfer can make it fail.
    struct Row {
        const char* name;
        std::string content;
        std::string signature;
        std::string path_prefix;
        std::string expected_class;
    } rows[] = {
        {"tampered package", "evil", signed_by(*keys, "good"), "/", "not verified"},
        {"signed with another key", "good", signed_by(*other_keys, "good"), "/", "not verified"},
        {"unsigned package", "good", "", "/", "not verified"},
        {"connection cut mid-download", std::string(200 * 1024, 'c'), signed_by(*keys, std::string(200 * 1024, 'c')),
         "/cut/", "interrupted"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        publish("pkg-refused", row.content, row.signature, "0.1.24", row.path_prefix);
        // Written anew for each row, so "old" at the end shows that this row's attempt replaced
        // nothing.
        auto target = installed("old");
        auto record = up::check_for_update(settings(), "0.1.23");
        ASSERT_TRUE(record);
        std::string err = failure_of([&] { up::download_and_install(settings(), *record, target, {}); });
        EXPECT_EQ(class_of(err), row.expected_class) << err;
        EXPECT_EQ(read_file(target), "old");
    }
}

TEST_F(UpdateServer, AnInterruptedDownloadSucceedsOnTheNextAttempt) {
    std::string content(200 * 1024, 'r');
    std::string sig = signed_by(*keys, content);
    publish("pkg-retry", content, sig, "0.1.24", "/cut/");
    auto target = installed("old");
    auto first = up::check_for_update(settings(), "0.1.23");
    EXPECT_EQ(class_of(failure_of([&] { up::download_and_install(settings(), *first, target, {}); })), "interrupted");
    // Same package and signature, but a plain URL. The URL is part of the record, so the manifest
    // has to be read again before the second attempt.
    publish("pkg-retry", content, sig);
    auto second = up::check_for_update(settings(), "0.1.23");
    up::download_and_install(settings(), *second, target, {});
    EXPECT_EQ(read_file(target), content);
}

TEST_F(UpdateServer, UnwritableInstallationFails) {
    std::string content = "new";
    publish("pkg-w", content, signed_by(*keys, content));
    auto record = up::check_for_update(settings(), "0.1.23");
    // The package is signed correctly and only the folder is absent, so the failure belongs to the
    // installation step.
    auto target = tmp->path() / "no-such-dir" / "tallowby";
    std::string err = failure_of([&] { up::download_and_install(settings(), *record, target, {}); });
    // rfind with position 0 looks only at the start, so this is a prefix check that leaves the
    // rest of the message open.
    EXPECT_EQ(err.rfind("update failed: the installation at ", 0), 0u) << err;
    EXPECT_EQ(class_of(err), "failed");
}

}  // namespace
