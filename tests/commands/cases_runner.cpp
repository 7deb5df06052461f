// cases_runner TLW_CMD FILE.cases — runs one file of command-level cases against a fresh tlw-cmd in
// a fresh temporary directory and reports every answer that differs from the expected line.
//
//   # text           comment
//   > {"cmd":...}    request ($TMP replaced by the temporary directory)
//   < {"ok":...}     exact expected answer;  <~ REGEX  whole-line regular expression
//   $ command        /bin/sh -c with TMP set; must exit 0; following "| text" lines are its exact stdout
//   @env NAME=VALUE  environment of tlw-cmd from its next start
//   @restart         a fresh tlw-cmd on the same directory
//   @test-commands   start tlw-cmd with --test-commands
//   @process NAME    send the following requests to the tlw-cmd named NAME ("main" at the start),
//                    started on the same directory at its first request and running beside the others
//   @kill            end the current tlw-cmd with SIGKILL; its next request starts a fresh one
//
// With TLW_CASES_ANSWERS=DIR set, every answer is also written to a file of DIR named after the
// cases file (its path with "/" as "_"), one "LINE: answer" a request, the temporary directory
// written back as $TMP: two builds' answers compare with `diff -r`, whatever the expected lines
// let pass.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) {
        s.replace(pos, from.size(), to);
    }
    return s;
}

// std::regex matches by recursion, about one frame per character of the answer, so a pattern with
// ".*" over a long answer (a search through the built-in palette) overflows the main thread's stack.
// The match runs on a thread of its own with a stack large enough for any answer a case holds.
struct RegexJob {
    const std::string* text;
    const std::string* pattern;
    bool matched = false;
};

bool regex_matches(const std::string& text, const std::string& pattern) {
    RegexJob job{&text, &pattern};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::size_t{1} << 30);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        auto* j = static_cast<RegexJob*>(arg);
        j->matched = std::regex_match(*j->text, std::regex(*j->pattern));
        return nullptr;
    };
    if (pthread_create(&thread, &attr, run, &job) != 0) {
        pthread_attr_destroy(&attr);
        return std::regex_match(text, std::regex(pattern));
    }
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return job.matched;
}

// What every tlw-cmd of a file starts with.
struct Options {
    std::map<std::string, std::string> env;
    bool test_commands = false;
};

class Runner {
public:
    Runner(std::string exe, std::string tmp, const Options& options)
        : exe_(std::move(exe)), tmp_(std::move(tmp)), options_(&options) {}
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;
    ~Runner() { stop(); }

    std::string ask(const std::string& request) {
        if (pid_ <= 0) {
            start();
        }
        std::string line = request + "\n";
        if (::write(to_child_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return "<write to tlw-cmd failed>";
        }
        std::string answer;
        char c;
        while (true) {
            ssize_t n = ::read(from_child_, &c, 1);
            if (n <= 0) {
                return answer.empty() ? "<tlw-cmd ended without an answer>" : answer;
            }
            if (c == '\n') {
                return answer;
            }
            answer += c;
        }
    }

    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            stop();
        }
    }

    void stop() {
        if (pid_ > 0) {
            ::close(to_child_);
            ::close(from_child_);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    void start() {
        int in[2], out[2];
        // Close-on-exec, so that a second tlw-cmd never keeps the first one's input open.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            std::perror("pipe");
            std::exit(2);
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::setenv("XDG_DATA_HOME", (tmp_ + "/data").c_str(), 1);
            ::setenv("XDG_CACHE_HOME", (tmp_ + "/cache").c_str(), 1);
            ::setenv("TMPDIR", tmp_.c_str(), 1);
            ::setenv("HOME", tmp_.c_str(), 1);
            for (const auto& [k, v] : options_->env) {
                ::setenv(k.c_str(), v.c_str(), 1);
            }
            if (options_->test_commands) {
                ::execl(exe_.c_str(), exe_.c_str(), "--test-commands", static_cast<char*>(nullptr));
            } else {
                ::execl(exe_.c_str(), exe_.c_str(), static_cast<char*>(nullptr));
            }
            std::perror("exec tlw-cmd");
            std::_Exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_child_ = in[1];
        from_child_ = out[0];
    }

    std::string exe_;
    std::string tmp_;
    const Options* options_;
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
};

std::pair<int, std::vector<std::string>> run_shell(const std::string& command, const std::string& tmp) {
    std::string full = "TMP='" + tmp + "' && export TMP && " + command;
    FILE* p = ::popen(full.c_str(), "r");
    std::vector<std::string> lines;
    if (!p) {
        return {-1, lines};
    }
    std::string current;
    int c;
    while ((c = std::fgetc(p)) != EOF) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(c);
        }
    }
    if (!current.empty()) {
        lines.push_back(current);
    }
    int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, lines};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: cases_runner TLW_CMD FILE.cases\n";
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    std::ifstream in(argv[2]);
    if (!in) {
        std::cerr << "cannot read " << argv[2] << "\n";
        return 2;
    }
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        lines.push_back(l);
    }
    char tmpl[] = "/tmp/tlw-cases-XXXXXX";
    std::string tmp = ::mkdtemp(tmpl);
    Options options;
    std::map<std::string, std::unique_ptr<Runner>> runners;
    Runner* runner = nullptr;
    auto use = [&](const std::string& name) {
        auto& slot = runners[name];
        if (!slot) {
            slot = std::make_unique<Runner>(argv[1], tmp, options);
        }
        runner = slot.get();
    };
    use("main");
    std::ofstream answers;
    if (const char* dir = std::getenv("TLW_CASES_ANSWERS"); dir && *dir) {
        answers.open(std::string(dir) + "/" + replace_all(argv[2], "/", "_"));
    }
    int failures = 0;
    std::string last_answer;
    std::string last_request;
    auto fail = [&](size_t i, const std::string& what) {
        ++failures;
        std::cerr << argv[2] << ":" << (i + 1) << ": " << what << "\n";
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.rfind("> ", 0) == 0) {
            last_request = replace_all(line.substr(2), "$TMP", tmp);
            last_answer = runner->ask(last_request);
            if (answers.is_open()) {
                answers << (i + 1) << ": " << replace_all(last_answer, tmp, "$TMP") << "\n";
            }
        } else if (line.rfind("<~ ", 0) == 0) {
            std::string pattern = replace_all(line.substr(3), "$TMP", tmp);
            if (!regex_matches(last_answer, pattern)) {
                fail(i, "answer\n    " + last_answer + "\n  does not match\n    " + pattern);
            }
        } else if (line.rfind("< ", 0) == 0) {
            std::string expected = replace_all(line.substr(2), "$TMP", tmp);
            if (last_answer != expected) {
                fail(i, "answer\n    " + last_answer + "\n  expected\n    " + expected);
            }
        } else if (line.rfind("$ ", 0) == 0) {
            auto [status, out] = run_shell(line.substr(2), tmp);
            std::vector<std::string> expected;
            while (i + 1 < lines.size() && lines[i + 1].rfind("| ", 0) == 0) {
                expected.push_back(replace_all(lines[++i].substr(2), "$TMP", tmp));
            }
            if (status != 0) {
                fail(i, "shell command exited with " + std::to_string(status) + ": " + line.substr(2));
            } else if (!expected.empty() && out != expected) {
                std::string got;
                for (const auto& o : out) {
                    got += "\n    " + o;
                }
                fail(i, "shell output differs; got:" + got);
            }
        } else if (line.rfind("@env ", 0) == 0) {
            auto eq = line.find('=');
            options.env[line.substr(5, eq - 5)] = replace_all(line.substr(eq + 1), "$TMP", tmp);
        } else if (line == "@restart") {
            runner->stop();
        } else if (line == "@test-commands") {
            options.test_commands = true;
            runner->stop();
        } else if (line.rfind("@process ", 0) == 0) {
            use(line.substr(9));
        } else if (line == "@kill") {
            runner->kill();
        } else {
            fail(i, "unknown line: " + line);
        }
    }
    runners.clear();
    if (failures == 0) {
        std::error_code ec;
        std::filesystem::remove_all(tmp, ec);
        return 0;
    }
    std::cerr << failures << " failure(s); files kept in " << tmp << "\n";
    return 1;
}
