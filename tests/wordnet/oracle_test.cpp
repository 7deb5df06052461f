// The model of the carried files against Debian's `wn` reading the same files: for lemmas sampled
// evenly over each index file, the senses in order and each sense's words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "wordnet/wordnet.hpp"

namespace tlw::wordnet {
namespace {

// One `wn` process is started for each sampled lemma, so the run time grows with this number. The
// test also asserts that each part yields exactly this many lemmas.
constexpr std::size_t kPerPart = 250;

// Ties together the spellings of one part of speech: the key the model uses, the index file to
// sample, the search option given to `wn`, and the heading by which its answer is recognised.
struct Part {
    char pos;
    const char* index_file;
    const char* option;
    const char* heading;  // the word `wn` writes for the part of speech
};

const Part kParts[] = {
    {'n', "index.noun", "-synsn", "noun"},
    {'v', "index.verb", "-synsv", "verb"},
    {'a', "index.adj", "-synsa", "adj"},
    {'r', "index.adv", "-synsr", "adv"},
};

// Without the environment variable the path is relative to the working directory, so the test then
// has to run from the source root.
std::string data_dir() {
    const char* source = std::getenv("TLW_SOURCE_DIR");
    return std::string(source ? source : ".") + "/src/data/wordnet";
}

std::string spaced(std::string text) {
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 have where char is signed.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

/// Every kPerPart-th share of the index's lemmas, as written.
std::vector<std::string> sample_lemmas(const Part& part) {
    std::ifstream in(data_dir() + "/" + part.index_file);
    std::vector<std::string> lemmas;
    for (std::string line; std::getline(in, line);) {
        // Licence lines start with two spaces; on the others the lemma ends at the first space.
        if (!line.empty() && !line.starts_with("  ")) lemmas.push_back(line.substr(0, line.find(' ')));
    }
    std::vector<std::string> sample;
    for (std::size_t i = 0; i < kPerPart && !lemmas.empty(); ++i) {
        // Multiplying before dividing spreads the picks evenly: 1000 lemmas give indexes 0, 4, 8
        // up to 996. The index stays below the size, and a list shorter than kPerPart repeats
        // lemmas rather than running out.
        sample.push_back(lemmas[i * lemmas.size() / kPerPart]);
    }
    return sample;
}

std::string run_wn(const std::string& lemma, const char* option) {
    std::string quoted = "'";
    for (char c : lemma) {
        // Nothing can be escaped inside single quotes in a shell, so an apostrophe closes the
        // quote, adds an escaped one and reopens it: 'hood is passed as ''\''hood'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    quoted += "'";
    const std::string command = "wn " + quoted + " " + option + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

/// The senses `wn` lists for the lemma itself (not for base forms it also finds), each as its words.
std::vector<std::vector<std::string>> wn_senses(const std::string& output, const Part& part, const std::string& lemma) {
    std::vector<std::vector<std::string>> senses;
    const std::string marker = std::string(" of ") + part.heading + " ";
    std::istringstream in(output);
    bool ours = false;
    for (std::string line; std::getline(in, line);) {
        if (const std::size_t at = line.find(marker); at != std::string::npos && line.find("Sense ") != 0) {
            // Each heading switches collecting on or off for the senses below it. Both sides are
            // folded to lower case and spaces, so the spelling `wn` echoes does not matter.
            ours = lower(spaced(line.substr(at + marker.size()))) == lower(spaced(lemma));
            continue;
        }
        if (!ours || !line.starts_with("Sense ")) continue;
        std::string words;
        // The words stand on the line right after "Sense N"; reading it here also keeps the outer
        // loop from seeing it.
        std::getline(in, words);
        std::vector<std::string> sense;
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = words.find(", ", start);
            std::string word = words.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            // Markers and antonyms follow the word in parentheses: "galore(postnominal)",
            // "unpredictable (vs. predictable)".
            word = word.substr(0, word.find('('));
            while (!word.empty() && word.back() == ' ') word.pop_back();
            sense.push_back(word);
            if (comma == std::string::npos) break;
            start = comma + 2;
        }
        senses.push_back(sense);
    }
    return senses;
}

std::vector<std::vector<std::string>> model_senses(const WordNet& model, char pos, const std::string& lemma) {
    std::vector<std::vector<std::string>> senses;
    for (std::uint64_t offset : model.offsets(pos, lower(spaced(lemma)))) {
        std::vector<std::string> sense;
        // An offset without a synset still adds an empty sense, so later senses keep their
        // positions and the comparison fails at the right one.
        if (const auto synset = model.synset({pos, offset})) {
            for (const std::string& word : synset->words) sense.push_back(spaced(word));
        }
        senses.push_back(sense);
    }
    return senses;
}

TEST(WordnetOracle, SensesMatchWn) {
    // Set before any `wn` starts, since the child processes inherit it; it makes them read the
    // same files as the samples.
    setenv("WNSEARCHDIR", data_dir().c_str(), 1);
    const WordNet model = load_bundled();
    for (const Part& part : kParts) {
        const std::vector<std::string> lemmas = sample_lemmas(part);
        ASSERT_EQ(lemmas.size(), kPerPart);
        // `wn` starts slowly; run a few at a time.
        constexpr std::size_t kBatch = 8;
        std::vector<std::string> texts(lemmas.size());
        for (std::size_t i = 0; i < lemmas.size(); i += kBatch) {
            std::vector<std::future<std::string>> batch;
            for (std::size_t j = i; j < std::min(i + kBatch, lemmas.size()); ++j) {
                // The async policy gives each call its own thread; the default policy could defer
                // them all and run them one after another.
                batch.push_back(std::async(std::launch::async, run_wn, lemmas[j], part.option));
            }
            // Waiting on every future ends the batch before the next begins, and i + j puts each
            // output beside its lemma. With 250 lemmas the last batch holds two.
            for (std::size_t j = 0; j < batch.size(); ++j) texts[i + j] = batch[j].get();
        }
        for (std::size_t i = 0; i < lemmas.size(); ++i) {
            const auto expected = wn_senses(texts[i], part, lemmas[i]);
            ASSERT_FALSE(expected.empty()) << part.heading << " " << lemmas[i] << " (is wn installed?)";
            EXPECT_EQ(model_senses(model, part.pos, lemmas[i]), expected) << part.heading << " " << lemmas[i];
        }
    }
}

}  // namespace
}  // namespace tlw::wordnet
