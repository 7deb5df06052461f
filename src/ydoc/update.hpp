#pragma once
// The two steps of loading one version 1 update into an empty document. Decoding
// (update_decode.cpp) reads every struct and the delete set into the store's arenas; integration
// (update_integrate.cpp) then places the structs into the document's types and applies the
// deletions. Only the ydoc module includes this header.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ydoc/lib0_reader.hpp"
#include "ydoc/store.hpp"

namespace tlw::ydoc::detail {

/// The decoded structs of one client, in clock order, and how far integration has taken them.
struct ClientRefs {
    size_t i = 0;
    std::vector<Item*> refs;
    bool removed = false;
};

struct DeleteRange {
    uint64_t clock;
    uint64_t len;
};

/// An update as read from the wire: structs by client (ascending ids) and the delete set.
struct DecodedUpdate {
    std::map<uint64_t, ClientRefs> clients;
    std::vector<std::pair<uint64_t, std::vector<DeleteRange>>> deletes;
};

/// Reads the structs and the delete set; each struct becomes an item of `s`, not yet placed.
/// Throws DecodeFailure.
DecodedUpdate decode_update(Lib0Reader& r, Store& s);

/// Thrown while integrating; the message follows "Failed to apply Y.Doc update: ".
struct ApplyFailure {
    std::string message;
};

/// Places the decoded structs into the document and applies the delete set. Throws ApplyFailure.
void integrate_update(DecodedUpdate& u, Store& s);

}  // namespace tlw::ydoc::detail
