/*
 * Resolves Lottie slots in an animation's JSON using cJSON, and checks and applies slot overrides.
 * SlotDocument keeps the parsed animation unchanged. resolved_text works on a deep copy: resolve
 * finds each property whose "sid" names a slot with a value, assign rewrites that property, and
 * the copy is printed. overridden checks an override object against the document's "slots". Only
 * when every entry passes does it build a new document with those entries replaced, leaving the
 * original untouched.
 */
#include "lottie_slots.h"

#include <array>

namespace lottie {

namespace {

constexpr const char* kSlots = "slots";
constexpr const char* kSlotId = "sid";
constexpr const char* kSlotValue = "p";

// A failed parse and a non-object root both give null. The unique_ptr frees a parsed tree that was
// not an object.
Json parse_object(std::string_view text) {
    Json root(cJSON_ParseWithLength(text.data(), text.size()));
    if(!root || !cJSON_IsObject(root.get())) return nullptr;
    return root;
}

// Null unless the slot exists, is an object and has "p". For example, slots {"c":{"p":5}} with id
// "c" give 5.
const cJSON* slot_value(const cJSON* slots, const char* id) {
    const cJSON* slot = cJSON_GetObjectItemCaseSensitive(slots, id);
    return cJSON_IsObject(slot) ? cJSON_GetObjectItemCaseSensitive(slot, kSlotValue) : nullptr;
}

// The property keeps its "sid" and takes the slot's value in place of what
// it held: an object's members, or anything else as a static value.
void assign(cJSON* property, const cJSON* value) {
    // next is saved before detaching, because deleting a child ends its links. Members without a
    // name are removed as well.
    cJSON* child = property->child;
    while(child) {
        cJSON* next = child->next;
        if(!child->string || std::string_view(child->string) != kSlotId)
            cJSON_Delete(cJSON_DetachItemViaPointer(property, child));
        child = next;
    }
    if(cJSON_IsObject(value)) {
        for(const cJSON* member = value->child; member; member = member->next)
            cJSON_AddItemToObject(property, member->string, cJSON_Duplicate(member, true));
        return;
    }
    // Example: {"sid":"c","a":1,"k":[1,0,0]} with slot value [0,1,0] becomes
    // {"sid":"c","a":0,"k":[0,1,0]}.
    cJSON_AddItemToObject(property, "a", cJSON_CreateNumber(0));
    cJSON_AddItemToObject(property, "k", cJSON_Duplicate(value, true));
}

// The parser limits nesting, so the recursion is bounded.
void resolve(cJSON* item, const cJSON* slots) {
    if(cJSON_IsObject(item)) {
        const cJSON* id = cJSON_GetObjectItemCaseSensitive(item, kSlotId);
        if(cJSON_IsString(id)) {
            const cJSON* value = slot_value(slots, id->valuestring);
            if(value) assign(item, value);
        }
    }
    // Scalars end the walk. Objects and arrays carry on into each of their children, so properties
    // are found at any depth.
    if(!cJSON_IsObject(item) && !cJSON_IsArray(item)) return;
    for(cJSON* child = item->child; child; child = child->next) {
        // The slot table itself is left as it is.
        if(child != slots) resolve(child, slots);
    }
}

}  // namespace

// Indexed by the status value, so the texts must follow SlotOverride's order.
const char* slot_override_text(SlotOverride status) {
    static constexpr std::array kTexts = {"accepted", "not a JSON object", "unknown slot",
                                          "slot without a value"};
    return kTexts[static_cast<size_t>(status)];
}

std::optional<SlotDocument> SlotDocument::parse(std::string_view text) {
    Json root = parse_object(text);
    if(!root) return std::nullopt;
    return SlotDocument(std::move(root));
}

bool SlotDocument::has_slots() const {
    const cJSON* slots = cJSON_GetObjectItemCaseSensitive(root_.get(), kSlots);
    return cJSON_IsObject(slots) && slots->child;
}

std::string SlotDocument::resolved_text() const {
    // Resolution works on a copy, so the stored document keeps its "sid" properties and can be
    // resolved again after later overrides. A failed print gives an empty string.
    Json copy(cJSON_Duplicate(root_.get(), true));
    const cJSON* slots = cJSON_GetObjectItemCaseSensitive(copy.get(), kSlots);
    if(cJSON_IsObject(slots)) resolve(copy.get(), slots);
    char* printed = cJSON_PrintUnformatted(copy.get());
    std::string text = printed ? printed : "";
    cJSON_free(printed);
    return text;
}

SlotOverride SlotDocument::overridden(std::string_view text,
                                      std::optional<SlotDocument>& out) const {
    Json changes = parse_object(text);
    // Example with slots {"c":{"p":1}}: "{"c":{"p":2}}" is accepted, "{"d":{"p":2}}" gives
    // UnknownSlot, "{"c":{}}" gives NoValue, and "[]" or "{}" give NotAnObject.
    if(!changes || !changes->child) return SlotOverride::NotAnObject;
    const cJSON* slots = cJSON_GetObjectItemCaseSensitive(root_.get(), kSlots);
    for(const cJSON* entry = changes->child; entry; entry = entry->next) {
        if(!cJSON_IsObject(slots) || !cJSON_GetObjectItemCaseSensitive(slots, entry->string))
            return SlotOverride::UnknownSlot;
        if(!slot_value(changes.get(), entry->string)) return SlotOverride::NoValue;
    }
    Json copy(cJSON_Duplicate(root_.get(), true));
    cJSON* copy_slots = cJSON_GetObjectItemCaseSensitive(copy.get(), kSlots);
    for(const cJSON* entry = changes->child; entry; entry = entry->next) {
        // The whole entry replaces the slot, not just its "p", so any other members the entry
        // carries come along with it.
        cJSON_ReplaceItemInObjectCaseSensitive(copy_slots, entry->string,
                                               cJSON_Duplicate(entry, true));
    }
    out.emplace(SlotDocument(std::move(copy)));
    return SlotOverride::Accepted;
}

}  // namespace lottie
