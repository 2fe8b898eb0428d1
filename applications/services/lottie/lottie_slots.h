#pragma once

// Lottie slots, resolved before the renderer sees the animation (rlottie
// knows none). A property object that carries "sid": "<id>" takes its value
// from the animation's top-level "slots": {"<id>": {"p": <value>}}. An
// override is a JSON object of the same shape as "slots" whose entries
// replace those slot values. Pure: no firmware runtime, so that the fuzzer
// and the benchmark link it alone.

#include <cjson/cJSON.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lottie {

struct JsonDelete {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using Json = std::unique_ptr<cJSON, JsonDelete>;

enum class SlotOverride {
    Accepted,
    NotAnObject,  // not JSON, or JSON but not an object, or an empty one
    UnknownSlot,  // names a slot the animation does not have
    NoValue,      // an entry without "p"
};

const char* slot_override_text(SlotOverride status);

class SlotDocument {
public:
    // The animation's JSON text; nullopt unless it is a JSON object.
    static std::optional<SlotDocument> parse(std::string_view text);

    bool has_slots() const;
    // The animation with every slot property given its slot's value.
    std::string resolved_text() const;
    // Checks every entry of `text` first: either all are taken into `out`
    // (a copy of this document) or none is.
    SlotOverride overridden(std::string_view text, std::optional<SlotDocument>& out) const;

private:
    explicit SlotDocument(Json root) : root_(std::move(root)) {}

    Json root_;
};

}  // namespace lottie
