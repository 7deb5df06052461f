/*
 * Runs commands by name: it looks up the registry entry, checks that the shared states its spec
 * lists are present, decodes the payload into the declared argument kinds and calls the handler.
 * The reply or the failure becomes an Outcome, so a caller gets errors as data. A reply may carry
 * an engine step, a further part of the work; dispatch runs such steps to the end, while
 * dispatch_until_engine leaves them to its caller. Bad input raises Error, whereas a wrong
 * registration or a request for an undeclared argument panics.
 */
#include "lib/dispatcher.hpp"

#include <limits>

#include "base/errors.hpp"
#include "base/panic.hpp"
#include "lib/record_decoders.hpp"

namespace tlw {

// Gives the "found" half of type errors. Scalars are shown with their value, such as integer `7`,
// while arrays and maps are only named, so a large payload does not end up in the message.
std::string describe_json_value(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "integer `" + to_json_text(v) + "`";
        case json::value_t::number_float: return "floating point `" + v.dump() + "`";
        case json::value_t::string: return "string " + to_json_text(v);
        case json::value_t::binary:
        case json::value_t::array: return "a sequence";
        case json::value_t::object: return "a map";
        default: return "an unexpected value";
    }
}

namespace {

std::string expected_text(ArgKind k) {
    switch (k) {
        case ArgKind::Integer: return "a signed 64-bit integer";
        case ArgKind::Unsigned: return "an unsigned 64-bit integer";
        case ArgKind::Number: return "a number";
        case ArgKind::Boolean: return "a boolean";
        case ArgKind::String: return "a string";
        case ArgKind::Bytes: return "a sequence of bytes (0 to 255)";
        case ArgKind::IntegerList: return "a sequence of integers";
        case ArgKind::StringList: return "a sequence of strings";
        case ArgKind::Json: return "any JSON value";
        case ArgKind::Record: return "a map";
        case ArgKind::Rows: return "a sequence of rows";
    }
    return "a value";
}

// Being noreturn, it can end a case in decode_scalar without a break or return. The string "x"
// given for a boolean reads: invalid type: string "x", expected a boolean.
[[noreturn]] void mismatch(const json& found, const std::string& expected) {
    throw Error("invalid type: " + describe_json_value(found) + ", expected " + expected);
}

// Accepts scalar kinds only; lists, rows and records must be taken apart by their own decoders
// first, or the default case panics.
json decode_scalar(ArgKind kind, const json& v) {
    switch (kind) {
        case ArgKind::Integer:
            // is_number_integer is also true for unsigned values, so the second test leaves just
            // those stored as signed.
            if (v.is_number_integer() && !v.is_number_unsigned()) {
                return v;
            }
            if (v.is_number_unsigned()) {
                // The largest accepted value is 9223372036854775807; one more would not fit the
                // signed type and is refused before the cast.
                if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                    throw Error("invalid value: integer `" + to_json_text(v) + "` out of range, expected " +
                                expected_text(kind));
                }
                // Storing the value as signed gives handlers one integer type, however the parser
                // stored it.
                return json(static_cast<std::int64_t>(v.get<std::uint64_t>()));
            }
            mismatch(v, expected_text(kind));
        case ArgKind::Unsigned:
            if (v.is_number_unsigned()) {
                return v;
            }
            // The JSON parser stores non-negative integers as unsigned, so a parsed integer that
            // arrives here is negative: -1 is reported as out of range, not as a wrong type.
            if (v.is_number_integer()) {
                throw Error("invalid value: integer `" + to_json_text(v) + "` out of range, expected " +
                            expected_text(kind));
            }
            mismatch(v, expected_text(kind));
        case ArgKind::Number:
            if (v.is_number()) {
                // Integers are accepted too and become doubles, so 3 turns into 3.0; beyond 2^53
                // not every integer keeps its exact value.
                return json(v.get<double>());
            }
            mismatch(v, expected_text(kind));
        case ArgKind::Boolean:
            if (v.is_boolean()) {
                return v;
            }
            mismatch(v, expected_text(kind));
        case ArgKind::String:
            if (v.is_string()) {
                return v;
            }
            mismatch(v, expected_text(kind));
        default: panic("scalar decoding asked for a compound kind");
    }
}

// A byte argument is a byte array from here on, wherever its value goes.
json decode_bytes(const json& v) {
    // Bytes may arrive as a binary value or as an array of numbers; both end as the same
    // bytes_value.
    if (v.is_binary()) {
        return bytes_value(v.get_binary());
    }
    if (!v.is_array()) {
        mismatch(v, expected_text(ArgKind::Bytes));
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(v.size());
    for (const auto& item : v) {
        if (item.is_number_unsigned() && item.get<std::uint64_t>() <= 255) {
            bytes.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
        } else if (item.is_number_integer()) {
            throw Error("invalid value: integer `" + to_json_text(item) + "`, expected a byte (0 to 255)");
        } else {
            mismatch(item, "a byte (0 to 255)");
        }
    }
    return bytes_value(std::move(bytes));
}

// The element kind must be scalar; list_kind serves just the error text. One bad element fails the
// whole list, and an empty list is valid.
json decode_list(ArgKind element, const json& v, ArgKind list_kind) {
    json plain = plain_json(v);
    if (!plain.is_array()) {
        mismatch(v, expected_text(list_kind));
    }
    json out = json::array();
    for (const auto& item : plain) {
        out.push_back(decode_scalar(element, item));
    }
    return out;
}

json decode_rows(const ArgSpec& arg, const json& v) {
    json plain = plain_json(v);
    if (!plain.is_array()) {
        mismatch(v, expected_text(ArgKind::Rows));
    }
    json out = json::array();
    for (const auto& row : plain) {
        if (!row.is_array()) {
            mismatch(row, "a row of " + std::to_string(arg.row.size()) + " elements");
        }
        // This check must come before the loop, which indexes arg.row by the row's own length.
        // With three declared columns, a row of two fails with "invalid length 2, expected a row
        // of 3 elements".
        if (row.size() != arg.row.size()) {
            throw Error("invalid length " + std::to_string(row.size()) + ", expected a row of " +
                        std::to_string(arg.row.size()) + " elements");
        }
        json decoded = json::array();
        for (std::size_t i = 0; i < row.size(); ++i) {
            decoded.push_back(decode_scalar(arg.row[i], row[i]));
        }
        out.push_back(std::move(decoded));
    }
    return out;
}

json decode_value(const ArgSpec& arg, const json& v) {
    switch (arg.kind) {
        case ArgKind::Bytes: return decode_bytes(v);
        case ArgKind::IntegerList: return decode_list(ArgKind::Integer, v, arg.kind);
        case ArgKind::StringList: return decode_list(ArgKind::String, v, arg.kind);
        case ArgKind::Json: return plain_json(v);
        case ArgKind::Rows: return decode_rows(arg, v);
        case ArgKind::Record:
            // A record type with its own decoder is left entirely to it. Without one, only the
            // outer shape is checked, and the fields pass through as they came.
            if (RecordDecoder decoder = find_record_decoder(arg.type_text)) {
                return decoder(v);
            }
            if (!v.is_object()) {
                mismatch(v, "a map (" + arg.type_text + ")");
            }
            return plain_json(v);
        default: return decode_scalar(arg.kind, v);
    }
}

// The names appear in the error for an absent state. App, palette and library share the default
// "state", so that message alone does not tell them apart.
const char* state_param_name(StateKind k) {
    switch (k) {
        case StateKind::Spell: return "spell";
        case StateKind::Format: return "formatState";
        case StateKind::Synonym: return "synState";
        case StateKind::Handle: return "app";
        default: return "state";
    }
}

bool state_registered(const States& s, StateKind k) {
    switch (k) {
        case StateKind::App: return s.app;
        case StateKind::Palette: return s.palette;
        case StateKind::Library: return s.library;
        case StateKind::Spell: return s.spell;
        case StateKind::Format: return s.format;
        case StateKind::Synonym: return s.synonym;
        case StateKind::Handle: return s.handle;
    }
    return false;
}

}  // namespace

Reply Reply::raw_bytes(std::vector<std::uint8_t> bytes) {
    Reply r;
    r.is_raw = true;
    r.raw = std::move(bytes);
    return r;
}

Reply Reply::json_text(std::string text) {
    Reply r;
    r.is_text = true;
    r.text = std::move(text);
    return r;
}

std::string not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

// Decodes one argument, putting the key and command name in front of any Error. A raw payload has
// no keys, so it fails here even for an optional argument; a command without arguments never gets
// this far.
json decode_argument(const CommandSpec& spec, const ArgSpec& arg, const Payload& payload) {
    const std::string prefix = "invalid args `" + arg.key + "` for command `" + spec.name + "`: ";
    if (payload.is_raw) {
        throw Error(prefix + "command " + spec.name + " expected a value for key " + arg.key +
                    " but the IPC call used a bytes payload");
    }
    const json* found = nullptr;
    // A payload that is not an object counts as having no keys: optional arguments become null and
    // required ones are reported missing.
    if (payload.value.is_object()) {
        auto it = payload.value.find(arg.key);
        if (it != payload.value.end()) {
            found = &*it;
        }
    }
    // For an optional argument an explicit null equals an absent key. For a required one, null
    // goes on to decoding, where an integer refuses it but the Json kind takes it.
    if (!found || (arg.optional && found->is_null())) {
        if (arg.optional) {
            return json(nullptr);
        }
        throw Error(prefix + "command " + spec.name + " missing required key " + arg.key);
    }
    try {
        return decode_value(arg, *found);
    } catch (const Error& e) {
        throw Error(prefix + e.what());
    }
}

// Only stores the step; nothing runs until the outcome built from this reply is finished.
Reply Reply::on_engine(std::function<Reply()> step) {
    Reply r;
    r.engine_step = std::move(step);
    return r;
}

namespace {

// The outcome of a reply, or of the failure that ended a command or its engine step.
template <class Make>
Outcome outcome_of(Make&& make) {
    // Both commands and engine steps pass through here, so an exception from either becomes an Err
    // outcome.
    Outcome out;
    try {
        Reply reply = make();
        out.kind = Outcome::Kind::Ok;
        out.is_raw = reply.is_raw;
        out.raw = std::move(reply.raw);
        out.is_text = reply.is_text;
        out.text = std::move(reply.text);
        out.value = std::move(reply.value);
        if (reply.engine_step) {
            // The step is wrapped in outcome_of again, so its own failure is caught as well and
            // its reply may hold yet another step.
            out.engine_step = [step = std::move(reply.engine_step)] { return outcome_of(step); };
        }
    } catch (const Error& e) {
        out.kind = Outcome::Kind::Err;
        out.error = e.what();
    } catch (...) {
        out.kind = Outcome::Kind::Err;
        out.error = handle_caught_panic();
    }
    return out;
}

}  // namespace

Outcome finish_outcome(Outcome out) {
    while (out.engine_step) {
        // The step is moved to a local first, because the assignment below replaces the outcome
        // that held it. A reply with two chained steps takes two rounds; a failed step returns an
        // outcome without a further one, which ends the loop.
        auto step = std::move(out.engine_step);
        out = step();
    }
    return out;
}

Outcome dispatch(const CommandRegistry& registry, const States& states, std::string_view name, const Payload& payload) {
    return finish_outcome(dispatch_until_engine(registry, states, name, payload));
}

Outcome dispatch_until_engine(const CommandRegistry& registry, const States& states, std::string_view name,
                              const Payload& payload) {
    // An unknown name gets its own kind, NotFound, so callers can tell it from a command that ran
    // and failed.
    const auto* entry = registry.find(name);
    if (!entry) {
        Outcome out;
        out.kind = Outcome::Kind::NotFound;
        out.error = not_found_text(name);
        return out;
    }
    return outcome_of([&] {
        // States are checked before any argument is decoded, so an absent state is reported even
        // when the arguments are wrong too.
        for (StateKind k : entry->spec->states) {
            if (!state_registered(states, k)) {
                throw Error(std::string("shared state `") + state_param_name(k) + "` for command `" +
                            entry->spec->name + "` is not registered");
            }
        }
        // Values are stored in the order of the spec's arguments; Args::value relies on equal
        // positions.
        std::vector<json> values;
        values.reserve(entry->spec->args.size());
        for (const auto& arg : entry->spec->args) {
            values.push_back(decode_argument(*entry->spec, arg, payload));
        }
        Args args(*entry->spec, std::move(values));
        return entry->fn(states, args);
    });
}

// Guards against registering a handler under one name with the argument record of another command,
// which would decode the wrong keys.
void check_record_command(std::string_view name, std::string_view record_command) {
    if (name != record_command) {
        panic("command " + std::string(name) + " registered with the arguments of " + std::string(record_command));
    }
}

void CommandRegistry::add_fn(std::string_view name, CommandFn fn) {
    const CommandSpec* spec = find_command_spec(name);
    if (!spec) {
        panic("command " + std::string(name) + " is not in the command table");
    }
    // A second registration panics here, whereas add_with_spec replaces the entry.
    if (entries_.count(name)) {
        panic("command " + std::string(name) + " registered twice");
    }
    entries_.emplace(std::string(name), Entry{spec, std::move(fn)});
}

void CommandRegistry::add_with_spec(std::string name, const CommandSpec& spec, CommandFn fn) {
    // The registry keeps its own copy of the spec, since entries hold plain pointers and the
    // caller's object may not live as long.
    auto own = std::make_unique<CommandSpec>(spec);
    own->name = name;
    entries_.insert_or_assign(std::move(name), Entry{own.get(), std::move(fn)});
    // Moving the unique_ptr does not move the spec itself, so the pointer stored in the entry
    // stays valid. A replaced entry's spec stays in own_specs_ as well.
    own_specs_.push_back(std::move(own));
}

const CommandRegistry::Entry* CommandRegistry::find(std::string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [name, entry] : entries_) {
        out.push_back(name);
    }
    return out;
}

// ---- Args ----

const json& Args::value(std::string_view key) const {
    // The position of the key in the spec is the position of its value. An absent optional
    // argument is found here as null; only a key the spec does not declare reaches the panic.
    for (std::size_t i = 0; i < spec_->args.size(); ++i) {
        if (spec_->args[i].key == key) {
            return values_[i];
        }
    }
    panic("command " + spec_->name + " has no argument " + std::string(key));
}

}  // namespace tlw
