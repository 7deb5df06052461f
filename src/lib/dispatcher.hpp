#pragma once
// dispatcher — the one road from the page to the back end: selects a command by its exact name,
// decodes the arguments by their camelCase keys as the command table types them, fetches the shared
// states the command takes, calls the command function and answers once, with JSON or an error text.
// Nothing the page sends can crash it: decoding failures and command errors become answers, and a
// panic inside a command is reported and answered as an error.
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_io.hpp"
#include "lib/command_table.hpp"
#include "lib/states.hpp"

namespace tlw {

/// The decoded arguments of one call, one value per argument in table order. A table command
/// receives the typed record made from them (lib/command_args.hpp); a command described outside the
/// table (test builds) reads them as plain JSON by key.
class Args {
public:
    Args(const CommandSpec& spec, std::vector<json> values) : spec_(&spec), values_(std::move(values)) {}

    /// The decoded values, for a typed record to take over.
    std::vector<json>& values() { return values_; }
    /// One decoded value as JSON (null when an optional one is absent); panics for a key the
    /// command does not have.
    const json& value(std::string_view key) const;

private:
    const CommandSpec* spec_;
    std::vector<json> values_;
};

/// What a command answers: a JSON value (bytes inside it are written as arrays of numbers), JSON
/// already written as text, a raw byte body, or an engine step that makes the answer later.
struct Reply {
    json value;
    bool is_raw = false;
    std::vector<std::uint8_t> raw;
    bool is_text = false;
    std::string text;
    /// Work for the typesetting engine, run after the command has returned and let go of every
    /// lock: in the shell on the engine's own thread, behind the engine steps posted before it, so
    /// that the commands waiting behind this one need not wait for the engine; elsewhere at once.
    /// Its answer (or error) is the command's. It must take no lock that the command held for what
    /// it read, except afresh.
    std::function<Reply()> engine_step;

    Reply() = default;
    Reply(json v) : value(std::move(v)) {}
    /// A raw byte body instead of JSON.
    static Reply raw_bytes(std::vector<std::uint8_t> bytes);
    /// An answer written as compact JSON text by the command itself (holding no byte values),
    /// passed on as it stands: a large answer then never exists as a JSON tree, which takes several
    /// times the memory of its text.
    static Reply json_text(std::string text);
    /// The answer is made by `step` on the engine's thread.
    static Reply on_engine(std::function<Reply()> step);
};

/// A command function over the decoded arguments (a function taking `const Args&` fits as well).
using CommandFn = std::function<Reply(const States&, Args&)>;

/// A typed argument record generated from the command table: the command it belongs to and how it
/// takes over the decoded values.
template <class A>
concept ArgRecord = requires(std::vector<json>& values) {
    { A::from(values) } -> std::same_as<A>;
    { A::command } -> std::convertible_to<std::string_view>;
};

/// Panics when a typed command function is registered under another command's name.
void check_record_command(std::string_view name, std::string_view record_command);

/// The request payload: normally a JSON value, or a raw byte body.
struct Payload {
    json value = json::object();
    bool is_raw = false;
};

/// The answer to one request.
struct Outcome {
    enum class Kind { NotFound, Ok, Err };
    Kind kind = Kind::NotFound;
    json value;  // Ok, unless is_raw
    bool is_raw = false;
    std::vector<std::uint8_t> raw;  // Ok and is_raw
    std::string error;              // Err
    bool is_text = false;
    std::string text;  // Ok and is_text: the answer as compact JSON text
    /// When set, the answer is still to be made by this engine step (Reply::engine_step), which
    /// never throws: its failure comes back as an Err outcome.
    std::function<Outcome()> engine_step;
};

/// Command functions by name. Only built commands are added; an unknown name answers not found.
class CommandRegistry {
public:
    /// Adds a command of the table, whose function takes its typed argument record
    /// (`const args::AddAlias& a`); panics when the name is not in the table, is already added or
    /// is not the record's command.
    template <ArgRecord A>
    void add(std::string_view name, Reply (*fn)(const States&, const A&)) {
        check_record_command(name, A::command);
        add_fn(name, CommandFn([fn](const States& s, Args& a) { return fn(s, A::from(a.values())); }));
    }
    /// Adds a command under a name of its own that decodes like a table command (test builds).
    void add_with_spec(std::string name, const CommandSpec& spec, CommandFn fn);
    struct Entry {
        const CommandSpec* spec;
        CommandFn fn;
    };
    const Entry* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    void add_fn(std::string_view name, CommandFn fn);
    std::map<std::string, Entry, std::less<>> entries_;
    std::vector<std::unique_ptr<CommandSpec>> own_specs_;
};

/// How a decoding error names a value it found: "null", "string \"x\"", "integer `5`", "a map".
std::string describe_json_value(const json& v);

/// Decodes one argument; returns the decoded JSON or throws Error with the full "invalid args" text.
json decode_argument(const CommandSpec& spec, const ArgSpec& arg, const Payload& payload);

/// Handles one request: not found, or the command's answer or error, its engine step (if any) run
/// at once on the calling thread.
Outcome dispatch(const CommandRegistry& registry, const States& states, std::string_view name, const Payload& payload);

/// Handles one request up to its engine step, which the outcome then carries for the caller to run
/// where it chooses (the shell's engine queue).
Outcome dispatch_until_engine(const CommandRegistry& registry, const States& states, std::string_view name,
                              const Payload& payload);

/// Runs the engine step an outcome carries, if any, and answers the final outcome.
Outcome finish_outcome(Outcome out);

/// The refusal text for a name no command bears.
std::string not_found_text(std::string_view name);

/// Registers every built command.
void register_all_commands(CommandRegistry& registry);

}  // namespace tlw
