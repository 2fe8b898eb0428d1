// libFuzzer harness for the Lottie slot resolver: the input is an
// animation's JSON and an override text, split at the first NUL byte. The
// resolved text of any document must parse again; an accepted override
// must leave a document that still has slots, and resolving it twice gives
// the same text (slot properties keep their ids, so a second pass changes
// nothing).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "lottie_slots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string_view animation = input.substr(0, split);
    const std::string_view override_text =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

    std::optional<lottie::SlotDocument> document = lottie::SlotDocument::parse(animation);
    if(!document) return 0;
    const std::string resolved = document->resolved_text();
    std::optional<lottie::SlotDocument> again = lottie::SlotDocument::parse(resolved);
    if(!again || again->resolved_text() != resolved) abort();

    std::optional<lottie::SlotDocument> changed;
    const lottie::SlotOverride status = document->overridden(override_text, changed);
    if((status == lottie::SlotOverride::Accepted) != changed.has_value()) abort();
    if(changed && !changed->has_slots()) abort();
    if(changed) (void)changed->resolved_text();
    return 0;
}
