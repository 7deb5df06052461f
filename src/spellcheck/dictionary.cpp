/*
 * Builds a spell checker from affix and word-list texts held in memory. Hunspell loads from file
 * paths, so build_dictionary puts each text in an anonymous file and passes the two /proc paths.
 * The files need to last only through Hunspell's constructor, which reads them.
 */
#include "spellcheck/dictionary.hpp"

#include <sys/mman.h>
#include <unistd.h>
#include <hunspell/hunspell.hxx>

#include <cerrno>

namespace tlw::spellcheck {
namespace {

// An anonymous in-memory file holding one text, closed when it goes out of scope.
class MemoryFile {
public:
    MemoryFile(const char* name, std::string_view bytes) : fd_(::memfd_create(name, MFD_CLOEXEC)) {
        std::size_t done = 0;
        while (fd_ >= 0 && done < bytes.size()) {
            // A write may take fewer bytes than asked, so the next one resumes at done.
            ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                ::close(fd_);
                // Makes ok() false and keeps the destructor from closing the descriptor twice.
                fd_ = -1;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    ~MemoryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool ok() const { return fd_ >= 0; }
    // Opening this path opens the file afresh, reading from its start.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

}  // namespace

Dictionary::Dictionary(std::unique_ptr<Hunspell> hunspell) : hunspell_(std::move(hunspell)) {}
// Moving leaves the source without a Hunspell object, so check and suggest must not be called on
// it afterwards.
Dictionary::Dictionary(Dictionary&&) noexcept = default;
Dictionary& Dictionary::operator=(Dictionary&&) noexcept = default;
Dictionary::~Dictionary() = default;

bool Dictionary::check(const std::string& word) const { return hunspell_->spell(word); }

std::vector<std::string> Dictionary::suggest(const std::string& word) const { return hunspell_->suggest(word); }

std::optional<Dictionary> build_dictionary(std::string_view affix, std::string_view words,
                                           const std::string& known_word) {
    MemoryFile aff("tlw-affix", affix);
    MemoryFile dic("tlw-words", words);
    if (!aff.ok() || !dic.ok()) {
        return std::nullopt;
    }
    Dictionary dictionary(std::make_unique<Hunspell>(aff.path().c_str(), dic.path().c_str()));
    // Hunspell's constructor returns no status, so a failed load shows only when a word that must
    // be present is rejected.
    if (!dictionary.check(known_word)) {
        return std::nullopt;
    }
    return dictionary;
}

}  // namespace tlw::spellcheck
